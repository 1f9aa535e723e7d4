// The gallery of the search and workshop pages: the document search with results, the
// products-and-clients menu, and the period summary sheet over its window, in the light
// and the dark look, saved as PNG files under the build folder's galeria/.

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "core/util/uuid.h"
#include "features/consultar/consultar_screen.h"
#include "features/consultar/entorno_pantallas.h"
#include "features/home/resumen_periodo_taller.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/galeria.h"

#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <time.h>

using namespace qx;

namespace {

// QVERIFY returns from the function it stands in, so a failed save marks the row as failed but
// only leaves this helper; the test that called it goes on to its next picture.
void guardarGaleriaConsulta(const QImage &img, const QString &nombre, bool oscuro) {
    QVERIFY(qxtest::guardarEnGaleria(img, nombre, oscuro));
}

// The client comes as Json and not as text so that a caller can pass nullptr, which is stored as a
// JSON null: the quote P2026/00008 has no client name that way.
Json documentoGaleria(const std::string &empresa, const char *tipo, const char *numero,
                      const Json &cliente, const char *fecha, double total, const char *cobro) {
    Json f = Json::object();
    f["id"] = nuevoUuid();
    f["empresa_id"] = empresa;
    f["tipo"] = tipo;
    f["numero"] = numero;
    f["cliente_nombre"] = cliente;
    f["fecha"] = fecha;
    f["total"] = total;
    f["estado_cobro"] = cobro;
    return f;
}

}  // namespace

class TestGaleriaConsulta : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The zone has to be set before the first local time is worked out, and tzset() makes the
        // C library read it again. The period start below, 1 May at 09:30 local time, is then
        // 07:30 UTC on every machine.
        qputenv("TZ", "Europe/Madrid");
        tzset();
        registrarFuentes();
    }
    // The theme is shared by the whole process, so the dark row would otherwise leave it set after
    // the last picture.
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    void pantallas_data() { qxtest::filasTemas(); }
    void pantallas() {
        QFETCH(bool, oscuro);
        // Applied before the environment exists, so its widgets are built with the row's look
        // already in place.
        QXTheme::segun(oscuro).aplicar();
        // The clock stands at 1 June 2026, 12:00 in Madrid, after every date stored below. The
        // order of these three declarations matters: locals are destroyed in reverse, so the
        // screens go first, then the installed clock, then the object it points to.
        FakeClock reloj(QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC));
        Clock::Instalado instalado(&reloj);
        qxtest::EntornoPantallas e;
        const std::string id = e.empresa.empresaId;
        Json docs = Json::array();
        docs.push_back(documentoGaleria(id, "factura", "F2026/00042",
                                        "Construcciones García e Hijos, S.L.",
                                        "2026-05-30T10:00:00.000Z", 1234.5, "cobrado"));
        docs.push_back(documentoGaleria(id, "factura", "F2026/00041", "Talleres del Norte",
                                        "2026-05-28T10:00:00.000Z", 310.2, "parcial"));
        docs.push_back(documentoGaleria(id, "albaran", "A2026/00017", "Pinturas Lucía",
                                        "2026-05-27T10:00:00.000Z", 88, "pendiente"));
        docs.push_back(documentoGaleria(id, "presupuesto", "P2026/00008", nullptr,
                                        "2026-05-25T10:00:00.000Z", 2500, "pendiente"));
        docs.push_back(documentoGaleria(id, "proforma", "PF2026/00003", "Eva Martín",
                                        "2026-05-20T10:00:00.000Z", 45.9, "pendiente"));
        docs.push_back(documentoGaleria(id, "informeTecnico", "IT2026/00005", "Luis Pérez",
                                        "2026-05-18T10:00:00.000Z", 0, "pendiente"));
        docs.push_back(documentoGaleria(id, "factura", "F2026/00040", "Bar Central",
                                        "2026-05-15T10:00:00.000Z", 19.95, "pendiente"));
        e.backend->insertar("documentos", docs, false);
        // The chaptered budget goes into a table of its own, with a plain number, no total and a
        // null client. It is the eighth result, next to the seven documents above.
        Json pc = Json::object();
        pc["id"] = nuevoUuid();
        pc["empresa_id"] = id;
        pc["numero"] = 7;
        pc["titulo"] = "Reforma de cocina";
        pc["cliente_nombre"] = nullptr;
        pc["fecha"] = "2026-05-22T10:00:00.000Z";
        e.backend->insertar("presupuestos_capitulados", pc, false);

        e.pila->resize(1000, 700);
        e.pila->setAutoFillBackground(true);
        e.pila->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.pila.get()));
        e.router->go(QString(qx::rutas::kConsultar));
        // The cast gives null when the router has landed on any other page, which the check after
        // it turns into a failure.
        auto *s = qobject_cast<ConsultarScreen *>(e.paginaActual());
        QVERIFY(s);
        // Both halves are needed: before the first search starts the screen is not loading either,
        // so !cargando() alone could pass with an empty list.
        QTRY_VERIFY(s->busquedasTerminadas() > 0 && !s->cargando());
        // Seven rows from documentos and one from presupuestos_capitulados.
        QCOMPARE(int(s->resultados().size()), 8);
        QTest::qWait(100);
        guardarGaleriaConsulta(qxtest::fotoLegible(e.pila.get()),
                               QStringLiteral("consulta_documentos"), oscuro);

        // The date picker: days after today faint, the program's arrows.
        QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("fechaDesde")),
                          Qt::LeftButton);
        // The pointer is assigned inside the condition, so each retry looks the dialog up again
        // until it exists and is visible.
        QDialog *selector = nullptr;
        QTRY_VERIFY(
            (selector = s->window()->findChild<QDialog *>(QStringLiteral("selectorFecha"))) &&
            selector->isVisible());
        QTest::qWait(100);
        guardarGaleriaConsulta(qxtest::fotoLegible(selector),
                               QStringLiteral("consulta_selector_fecha"), oscuro);
        selector->reject();
        // The dialog may be deleted or only hidden after reject(), and either will do. Without
        // this wait it could still be open when the page changes.
        QTRY_VERIFY(
            !s->window()->findChild<QDialog *>(QStringLiteral("selectorFecha")) ||
            !s->window()->findChild<QDialog *>(QStringLiteral("selectorFecha"))->isVisible());

        e.router->go(QString(qx::rutas::kGestion));
        QTest::qWait(100);
        guardarGaleriaConsulta(qxtest::fotoLegible(e.pila.get()),
                               QStringLiteral("consulta_menu_gestion"), oscuro);

        // The period summary over the window, as the monthly prompt.
        Json tickets = Json::array();
        // The methods pair up by index with the amounts below, and the loop bound of 7 must follow
        // both arrays. Cash appears twice (45.5 + 12.3 = 57.8), card twice (120 + 64.9 = 184.9),
        // and one ticket has no method; all seven add up to 305.7.
        const char *metodos[] = {"efectivo", "tarjeta", "efectivo",   "bizum",
                                 nullptr,    "tarjeta", "Vale regalo"};
        const double importes[] = {45.5, 120, 12.3, 30, 8, 64.9, 25};
        for (int i = 0; i < 7; ++i) {
            Json t = Json::object();
            t["id"] = nuevoUuid();
            t["empresa_id"] = id;
            t["created_at"] = "2026-05-10T10:00:00.000Z";
            // A null pointer can't be turned into a JSON string, so the ticket without a method
            // gets an explicit JSON null.
            t["metodo_pago"] = metodos[i] ? Json(metodos[i]) : Json(nullptr);
            t["total"] = importes[i];
            e.backend->insertar("tickets", t, false);
        }
        // The tickets, all of 10 May, fall between this start and the installed clock's 1 June.
        const QDateTime inicio = QDateTime(QDate(2026, 5, 1), QTime(9, 30), Qt::LocalTime);
        mostrarResumenPeriodoTaller(e.pila.get(), *e.app, id, inicio, true);
        QDialog *hoja = e.pila->findChild<QDialog *>(QStringLiteral("resumenPeriodo"));
        QVERIFY(hoja);
        // isVisibleTo(hoja) asks whether the content is shown inside the sheet, whatever the state
        // of the sheet's own window, so this waits until the sheet has revealed its figures.
        QTRY_VERIFY(hoja->findChild<QWidget *>(QStringLiteral("contenido"))->isVisibleTo(hoja));
        QTest::qWait(100);
        const QImage fondo = qxtest::fotoConDialogos(e.pila.get(), {hoja});
        guardarGaleriaConsulta(fondo, QStringLiteral("consulta_resumen_periodo"), oscuro);
        hoja->close();
    }
};

QTEST_MAIN(TestGaleriaConsulta)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_consulta.moc"
