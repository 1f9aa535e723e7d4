// The gallery of the print station: the kitchen order (eat-in, with options and notes,
// and a plain table), the waiter bill, and the devices and printer settings pages in
// both looks, saved as PNG files under the build folder's galeria/.

#include "core/util/uuid.h"
#include "features/home/entorno_home.h"
#include "features/opciones/dispositivos_screen.h"
#include "features/opciones/impresora_screen.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/comanda_printer.h"
#include "shared/repositories/impresoras_publicadas_repository.h"
#include "shared/services/local_config_service.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/galeria.h"
#include "support/pdf_galeria.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QTest>

using namespace qx;
using qxtest::esperar;

namespace {

// Returns false, without drawing or saving anything, unless the PDF has exactly one page, because
// the page count is tested before the page is rendered. A kitchen order that spills onto a second
// page therefore fails the caller's QVERIFY. Page 0 is drawn at scale 4.
bool guardarPdf(const QByteArray &pdf, const QString &nombre) {
    qxtest::PdfGaleria doc(pdf);
    return doc.paginas() == 1 && qxtest::guardarEnGaleria(doc.pagina(0, 4), nombre);
}

// A fixed moment passed to the three PDF generators, so the printed date and time don't change
// from run to run. It is local time, so the wall clock reads 21:05 in whichever zone the test
// runs.
const QDateTime kMomento(QDate(2025, 3, 1), QTime(21, 5), Qt::LocalTime);

}  // namespace

// The orders and the bill need no window: their PDF bytes are generated, then drawn. The settings
// pages run once per theme row, each time in a new environment whose devices, session and printers
// are filled in before the page that shows them is built. A QVERIFY that fails inside the
// `guardar` helper leaves only the helper; the failure is recorded and the calling test carries
// on.
class TestGaleriaEstacion : public QObject {
    Q_OBJECT

    void guardar(QWidget *w, const QString &nombre) {
        // Keeps the event loop running for 150 ms so that pending layout and painting, such as
        // after a resize, are done before the picture is taken.
        QTest::qWait(150);
        const QImage img = qxtest::fotoLegible(w);
        QVERIFY(qxtest::guardarEnGaleria(img, nombre));
    }

private Q_SLOTS:
    void comandas() {
        TenantConfig c;
        c.nombreEmpresa = "Bar Ana";
        ComandaPrinter p({});
        // Three shapes of line: a long name with options and a note, a plain line, and a
        // fractional quantity of 0.5.
        std::vector<ComandaLinea> lineas = {{"Hamburguesa completa con patatas fritas caseras",
                                             2,
                                             {"Sin cebolla", "Al punto"},
                                             std::string("Una sin pan")},
                                            {"Caña", 3, {}, std::nullopt},
                                            {"Ración de bravas", 0.5, {}, std::nullopt}};
        QVERIFY(guardarPdf(esperar(p.generarPdfComanda(true, c, "Ana · 600 123 456", lineas,
                                                       std::string("Salen todos juntos"), kMomento))
                               .pdf,
                           "impresion_comanda_comer_aqui"));
        // Takes only the two lines without options or notes and passes no general note, so the
        // plain layout is what gets drawn.
        QVERIFY(
            guardarPdf(esperar(p.generarPdfComanda(false, c, "Mesa 4 · Terraza",
                                                   {lineas[1], lineas[2]}, std::nullopt, kMomento))
                           .pdf,
                       "impresion_comanda_mesa"));
        // The third value is the amount of the whole line, not a unit price: 25 + 14.5 + 4.5 = 44,
        // the total passed below. Change both together.
        std::vector<TicketComanderoLinea> cuenta = {
            {"Menú del día", 2, 25, std::nullopt, {}},
            {"Vino de la casa (botella)", 1, 14.5, std::string("Tinto"), {}},
            {"Café con leche", 3, 4.5, std::nullopt, {"Descafeinado", "Leche de avena"}}};
        QVERIFY(
            guardarPdf(esperar(p.generarPdfTicket(c, "Mesa 4 · Terraza", cuenta,
                                                  std::string("Pagan con tarjeta"), 44, kMomento))
                           .pdf,
                       "impresion_cuenta"));
    }

    void pantallas_data() { qxtest::filasTemas(); }
    void pantallas() {
        QFETCH(bool, oscuro);
        qxtest::EntornoHome e(qxtest::EntornoHome::EnTema{oscuro});
        const QString sufijo = qxtest::sufijoTema(oscuro);
        // Devices.
        const QDateTime ahora = QDateTime::currentDateTimeUtc();
        // One row per device. `hace` is how many seconds ago it was last seen, subtracted from
        // `ahora`: 60 is a minute, 2 * 3600 two hours and 3 * 86400 three days, so the ages stay
        // the same on whatever day the test runs.
        struct D {
            const char *dev, *nombre, *rol, *plataforma, *creado;
            bool principal;
            int hace;
        };
        for (const D &d :
             {D{"inst-1", "PC caja", "tpv", "escritorio", "2025-01-03T10:00:00Z", true, 60},
              D{"inst-2", "Tablet terraza", "comandero", "movil", "2025-01-02T10:00:00Z", false,
                2 * 3600},
              D{"inst-3", "Portátil oficina", "gestion", "web", "2025-01-01T10:00:00Z", false,
                3 * 86400}}) {
            Json f = {
                {"id", nuevoUuid()},
                {"empresa_id", e.empresa.empresaId},
                {"device_id", d.dev},
                {"nombre", d.nombre},
                {"rol", d.rol},
                {"es_principal", d.principal},
                {"plataforma", d.plataforma},
                {"creado_en", d.creado},
                {"ultimo_acceso", ahora.addSecs(-d.hace).toString(Qt::ISODate).toStdString()}};
            e.backend->insertar("dispositivos", f, false);
        }
        // This device is tied to the first row by `deviceId` "inst-1", since the rows get random
        // ids. Its own fixed id is used again below for the published station "PC caja".
        Dispositivo yo;
        yo.id = "5b0e7c1a-3f55-4c1e-9a57-3d2f1c0b9e11";
        yo.deviceId = "inst-1";
        yo.nombre = "PC caja";
        e.sesion().dispositivoActual = yo;
        e.app->ventana().resize(1000, 760);
        e.app->ventana().show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.app->ventana()));
        e.sesion().opcionesDesbloqueadas = true;  // as the home screen's options gate does
        e.app->router().go(qx::rutas::kOpcionesDispositivos);
        // The cast gives null until the router shows this page, so this wait must come before the
        // next one, which dereferences the result.
        QTRY_VERIFY(qobject_cast<DispositivosScreen *>(e.app->router().paginaActual()));
        QTRY_VERIFY(qobject_cast<DispositivosScreen *>(e.app->router().paginaActual())->estado() ==
                    DispositivosScreen::Estado::lista);
        guardar(&e.app->ventana(), "opciones_dispositivos" + sufijo);

        // Printers: two stations published, this device local (light) or remote (dark).
        ImpresorasPublicadasRepository pub(*e.backend, e.empresa.empresaId);
        esperar(pub.publicar("5b0e7c1a-3f55-4c1e-9a57-3d2f1c0b9e11", "PC caja",
                             std::string("Cocina"), "termica"));
        esperar(pub.publicar("6c1f8d2b-4a66-4d2f-8b68-4e3a2d1c0f22", "Barra", std::nullopt, "pdf"));
        LocalConfigService lc(*e.prefs, e.empresa.empresaId);
        ImpresorasLocales v;
        v.remotaModo = oscuro ? "remoto" : "local";
        if (oscuro) v.remotaDestinoId = "5b0e7c1a-3f55-4c1e-9a57-3d2f1c0b9e11";
        lc.guardar(v);
        // The configuration is copied, changed and put back before the printer screen is built. It
        // must already be present in the session when `value()` is called.
        TenantConfig c = e.sesion().tenantConfig.value();
        c.impresoraTipo = "termica";
        c.impresoraNombre = "Barra";
        c.tpvCajon = true;
        c.impresoraComandaTipo = "termica";
        c.impresoraComandaNombre = "Cocina";
        e.sesion().tenantConfig = c;
        // A fixed list in place of the machine's own printers, so the picture doesn't depend on
        // where the test runs. "Barra" and "Cocina" match the names set in the configuration
        // above.
        auto sistema = std::make_shared<qxtest::impresion::ImpresorasGrabadas>();
        sistema->instaladas = {{"Barra", false}, {"Cocina", true}, {"Oficina", false}};
        // Built by hand rather than through the router so that it can be given the fixed printer
        // list. The page stack becomes its parent, so it isn't deleted here.
        auto *s = new ImpresoraScreen(e.contexto(), sistema);
        e.app->ventana().pilaPaginas()->addWidget(s);
        e.app->ventana().pilaPaginas()->setCurrentWidget(s);
        // The installed and the published printers load separately; both must have finished or the
        // picture would show a page still loading.
        QTRY_VERIFY(!s->cargandoImpresoras() && !s->cargandoPublicadas());
        e.app->ventana().resize(1000, 1500);
        guardar(&e.app->ventana(), "opciones_impresora" + sufijo);
    }
};

QTEST_MAIN(TestGaleriaEstacion)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_estacion.moc"
