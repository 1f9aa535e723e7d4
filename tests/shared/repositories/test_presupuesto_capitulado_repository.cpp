// A new chaptered budget: the company's next number, empty and in draft, one row per call
// even when the write is retried; another company's budgets do not count.

#include "shared/repositories/presupuesto_capitulado_repository.h"

#include "banco.h"
#include "support/reloj_instalado.h"

#include <QTest>

using qx::Json;
using qx::PresupuestoCapituladoRepository;
using qx::Query;
using qxtest::Banco;
using qxtest::esperar;

class TestPresupuestoCapituladoRepository : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC));
    }
    void cleanup() { reloj_.reset(); }

    void crearNumeraVacio() {
        Banco b;
        Banco otra;
        PresupuestoCapituladoRepository ajeno(otra.backend, otra.empresa);
        esperar(ajeno.crear());
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        const std::string primero = esperar(repo.crear());
        b.backend.fallos().perderRespuestaTrasConfirmar("presupuestos_capitulados", 1);
        const std::string segundo = esperar(repo.crear());
        const Json filas = esperar(b.backend.select(
            Query("presupuestos_capitulados").eq("empresa_id", b.empresa).orderBy("numero")));
        QCOMPARE(filas.size(), size_t(2));
        QCOMPARE(filas.at(0).at("id").get<std::string>(), primero);
        QCOMPARE(filas.at(0).at("numero").get<int>(), 1);
        QCOMPARE(filas.at(1).at("id").get<std::string>(), segundo);
        QCOMPARE(filas.at(1).at("numero").get<int>(), 2);
        QCOMPARE(filas.at(1).at("titulo").get<std::string>(), std::string());
        QCOMPARE(filas.at(1).at("estado").get<std::string>(), std::string("borrador"));
        QVERIFY(filas.at(1).at("capitulos").empty());
        QCOMPARE(filas.at(1).at("fecha").get<std::string>(),
                 std::string("2026-02-03T09:00:00.000Z"));
    }
};

QTEST_GUILESS_MAIN(TestPresupuestoCapituladoRepository)
#include "test_presupuesto_capitulado_repository.moc"
