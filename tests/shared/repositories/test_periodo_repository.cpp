// The period filter against a real embedded backend: the years offered come from the
// company's own oldest row of the list's type, a failed read offers five years, and the
// bounds of a period pick exactly the rows of that local month.

#include "core/util/uuid.h"
#include "shared/repositories/periodo_repository.h"
#include "support/dos_empresas.h"

#include <QTest>

#include <ctime>

using namespace qx;
using namespace qxtest;

namespace {

Json documentoPeriodoRepository(const std::string &empresa, const char *tipo, const char *numero,
                                const char *fecha) {
    return Json{{"id", nuevoUuid()}, {"empresa_id", empresa}, {"tipo", tipo},
                {"numero", numero},  {"cliente_nombre", "C"}, {"fecha", fecha},
                {"total", 10.0}};
}

PeriodoRepository::Tabla facturas() {
    return {"documentos", "fecha", Filter{"tipo", FilterOp::Eq, "factura"}};
}

}  // namespace

class TestPeriodoRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        tzset();
    }

    void aniosDeLaEmpresaYDelTipo() {
        DosEmpresas d;
        PeriodoRepository r(d.backend, d.a, facturas());
        QCOMPARE(esperar(r.anios(2025)), std::vector<int>{2025});  // no rows
        esperar(
            d.backend.insert("documentos", documentoPeriodoRepository(d.a, "factura", "F1",
                                                                      "2023-04-01T10:00:00.000Z")));
        // Older rows of another company or another type do not count.
        esperar(
            d.backend.insert("documentos", documentoPeriodoRepository(d.b, "factura", "F0",
                                                                      "2019-04-01T10:00:00.000Z")));
        esperar(
            d.backend.insert("documentos", documentoPeriodoRepository(d.a, "presupuesto", "P0",
                                                                      "2018-04-01T10:00:00.000Z")));
        QCOMPARE(esperar(r.anios(2025)), (std::vector<int>{2025, 2024, 2023}));
    }

    void lecturaFallidaOfreceCincoAnios() {
        DosEmpresas d;
        PeriodoRepository r(d.backend, d.a, facturas());
        d.backend.fallos().fallarSiguientes("documentos", 1);
        QCOMPARE(esperar(r.anios(2025)), (std::vector<int>{2025, 2024, 2023, 2022, 2021}));
    }

    void limitesDelMesLocal() {
        DosEmpresas d;
        // 00:30 of 1 March in Madrid is still February in UTC; 00:30 of 1 April is April.
        const char *fechas[][2] = {{"F1", "2025-02-28T22:59:59.999Z"},
                                   {"F2", "2025-02-28T23:00:00.000Z"},
                                   {"F3", "2025-03-15T12:00:00.000Z"},
                                   {"F4", "2025-03-31T21:59:59.999Z"},
                                   {"F5", "2025-03-31T22:00:00.000Z"}};
        for (const auto &f : fechas)
            esperar(d.backend.insert("documentos",
                                     documentoPeriodoRepository(d.a, "factura", f[0], f[1])));
        esperar(
            d.backend.insert("documentos", documentoPeriodoRepository(d.b, "factura", "B1",
                                                                      "2025-03-10T12:00:00.000Z")));
        PeriodoRepository r(d.backend, d.a, facturas());
        FiltroPeriodo filtro(QDate(2025, 3, 20));
        Query q("documentos", "numero");
        r.acotar(q, *filtro.limites());
        const Json filas = esperar(d.backend.select(q));
        QStringList numeros;
        for (const auto &f : filas)
            numeros << QString::fromStdString(f["numero"].get<std::string>());
        QCOMPARE(numeros, (QStringList{"F4", "F3", "F2"}));  // newest first
    }
};

QTEST_GUILESS_MAIN(TestPeriodoRepository)
#include "test_periodo_repository.moc"
