// The till totals a charge raises.

#include "shared/repositories/caja_repository.h"

#include "support/dos_empresas.h"
#include "support/soporte.h"

#include <QTest>

using qx::Json;
using qxtest::esperar;

class TestCajaRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The till totals of a charged sale, per method, from a company without till row.
    void sumarVenta() {
        qxtest::DosEmpresas d;
        qx::CajaRepository repo(d.backend, d.a);
        esperar(repo.sumarVenta(10.5, "efectivo"));
        esperar(repo.sumarVenta(2.25, "tarjeta"));
        esperar(repo.sumarVenta(1, "efectivo"));
        const Json caja = d.fila("cajas", "empresa_id", d.a);
        QCOMPARE(caja.at("total_ventas").get<double>(), 13.75);
        QCOMPARE(caja.at("num_tickets").get<int>(), 3);
        QCOMPARE(caja.at("totales_por_metodo").at("efectivo").get<double>(), 11.5);
        QCOMPARE(caja.at("tickets_por_metodo").at("efectivo").get<int>(), 2);
        QCOMPARE(caja.at("tickets_por_metodo").at("tarjeta").get<int>(), 1);
        QVERIFY(d.fila("cajas", "empresa_id", d.b).is_null());
    }
};

QTEST_GUILESS_MAIN(TestCajaRepository)
#include "test_caja_repository.moc"
