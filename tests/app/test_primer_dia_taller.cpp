// A repair shop's first day through the program as `main` builds it, starting from the
// workshop demo company that `quexal crear-demo-taller` makes (QUEXAL_DEMO=taller), with a
// private CUPS scheduler holding a ticket queue (the default one) and the queue of the
// workshop's print station, whose network printers are listeners of this test. Nothing is
// written by the test but through the screens (clicks and typed keys); rows are read back
// only to check:
//
//   1. sign-in, the administrator with the PIN, this computer registered; the home screen
//      is the workshop's;
//   2. the ticket printer and this computer as the workshop's print station;
//   3. a phone taken in for repair for a new client, its budget pending acceptance: the
//      station prints its reception ticket;
//   4. the reception ticket printed again from the repair's detail;
//   5. the client accepts the budget on the tracking page of the link they were sent, from
//      their own device (a second backend on the same database file, nobody signed in);
//   6. the repair moved through its states with a remark at each step, its work order
//      printed;
//   7. the repair invoiced at its accepted budget.
//
// Each step leaves its picture in galeria/primer_dia_taller/.

#include "app/backend_embebido.h"
#include "app/demo_taller.h"
#include "core/util/fechas.h"
#include "features/documentos/editor_documento_screen.h"
#include "features/home/dialog_pin_admin.h"
#include "features/home/stats_strip.h"
#include "features/opciones/impresora_screen.h"
#include "features/taller/detalle_taller_sheet.h"
#include "features/taller/nueva_reparacion_sheet.h"
#include "features/taller/seguimiento_reparacion_screen.h"
#include "features/taller/taller_screen.h"
#include "support/contraste.h"
#include "support/formas_de_dinero.h"
#include "support/jornada_programa.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrlQuery>

using qx::Json;
using qx::Query;
using qxtest::JornadaPrograma;
using qxtest::lineasJuntas;
using qxtest::textoDeFila;
using qxtest::visibleEnVentana;

namespace {

constexpr const char *kEmailTaller = "taller@quexal.local";
constexpr const char *kPasswordTaller = "demo1234";
constexpr const char *kPinTaller = "1234";
constexpr const char *kPinOpcionesTaller = "2580";
constexpr const char *kWebTaller = "https://seguimiento.taller.example";

// The new client and the phone they bring.
constexpr const char *kClienteTaller = "Jorge Martín Sanz";
constexpr const char *kNifClienteTaller = "12345678Z";
constexpr const char *kTelefonoClienteTaller = "655 44 33 22";
constexpr const char *kMarcaTaller = "Xiaomi";
constexpr const char *kModeloTaller = "Redmi Note 12";
constexpr const char *kSerieTaller = "861234567890123";
constexpr const char *kAveriaTaller = "No carga; el conector USB-C está flojo";
constexpr const char *kPresupuestoTecleado = "59,90";
constexpr double kPresupuestoTaller = 59.90;
// The remarks of each step of the repair, in order.
constexpr const char *kNotaEnReparacion = "Conector USB-C pedido al proveedor";
constexpr const char *kNotaParaEntregar = "Conector cambiado; carga probada una hora";

// The text of the visible label `nombre` under `raiz`, or empty.
QString textoVisibleTaller(QWidget *raiz, const QString &nombre) {
    QLabel *l = visibleEnVentana<QLabel>(raiz, nombre);
    return l ? l->text() : QString();
}

int tarjetasVisiblesTaller(QWidget *panel) {
    int n = 0;
    for (QWidget *t : panel->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")))
        n += t->isVisible();
    return n;
}

}  // namespace

class TestPrimerDiaTaller : public QObject, public JornadaPrograma {
    Q_OBJECT

    qxtest::cups::ServidorCups cups_;
    qxtest::cups::Receptor tickets_, estacion_;
    QString error_;
    bool listo_ = false;

    std::string empresa_;
    std::string reparacion_;  // the id of the repair of the day
    QString numero_;          // its number
    QString enlace_;          // the tracking link the client was sent

public:
    TestPrimerDiaTaller() : JornadaPrograma(QStringLiteral("primer_dia_taller")) {}

private:
    Json filas(const char *tabla) { return filasDe(tabla, empresa_); }
    Json reparacion() {
        for (const Json &r : filas("reparaciones"))
            if (textoDeFila(r, "id") == reparacion_) return r;
        return {};
    }

    // The workshop screen's card of the repair of the day.
    QWidget *tarjetaReparacion() {
        auto *taller = qobject_cast<qx::TallerScreen *>(pagina());
        if (!taller) return nullptr;
        for (QWidget *t : taller->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")))
            if (t->isVisible())
                for (QLabel *n : t->findChildren<QLabel *>(QStringLiteral("numeroTaller")))
                    if (n->text() == numero_) return t;
        return nullptr;
    }
    QString estadoEnTarjeta() {
        QWidget *t = tarjetaReparacion();
        auto *insignia = t ? t->findChild<QLabel *>(QStringLiteral("insigniaEstado")) : nullptr;
        return insignia ? insignia->text() : QString();
    }
    // The repair's detail, opened from its card.
    qx::DetalleTallerSheet *abrirDetalle() {
        QWidget *t = nullptr;
        [&] { QTRY_VERIFY((t = tarjetaReparacion())); }();
        if (!t) return nullptr;
        QTest::mouseClick(t, Qt::LeftButton);
        qx::DetalleTallerSheet *d = nullptr;
        [&] { QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DetalleTallerSheet>())); }();
        return d;
    }
    static void cerrarDetalle(QDialog *d) {
        QPointer<QDialog> vivo(d);
        if (d->isVisible()) pulsarEn(d, QStringLiteral("cerrarDetalle"));
        QTRY_VERIFY(!vivo || !vivo->isVisible());
    }
    // A remark typed in the detail and the state picked in its menu, saved.
    void moverEstado(qx::DetalleTallerSheet *d, const QString &estado, const char *nota) {
        elegirEnMenu(visibleEnVentana<QAbstractButton>(d, QStringLiteral("selectorEstado")),
                     estado);
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("chipEstadoDetalle"))->text(), estado);
        auto *obs = d->findChild<QPlainTextEdit *>(QStringLiteral("nuevaObservacion"));
        QVERIFY(obs);
        obs->setFocus();
        teclearTexto(obs, QString::fromUtf8(nota));
        pulsarEn(d, QStringLiteral("guardarCambios"));
        QTRY_VERIFY(obs->toPlainText().isEmpty());
    }

    void acceso();
    void opciones();
    void recepcion();
    void ticketDeNuevo();
    void aceptacionDelCliente();
    void reparacionYParte();
    void factura();

private Q_SLOTS:
    void initTestCase() {
        qunsetenv("QUEXAL_SUPABASE_URL");
        qunsetenv("QUEXAL_SUPABASE_KEY");
        qunsetenv("QUEXAL_PIN_ADMIN");
        // The shop's tracking page: where the links it sends and prints lead.
        qputenv("QUEXAL_WEB_APP", kWebTaller);
        if (!qxtest::cups::ServidorCups::motivoParaNoPoder().isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            return;
        listo_ = cups_.iniciar(error_) && tickets_.escuchar() && estacion_.escuchar() &&
                 cups_.anadirCola(QStringLiteral("Tickets"), tickets_.puerto(), error_, true) &&
                 cups_.anadirCola(QStringLiteral("Taller"), estacion_.puerto(), error_);
    }

    void primerDiaTaller() {
        QXTEST_CUPS_REQUERIDO();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("Falta pdftotext (poppler-utils)");
        QVERIFY2(listo_, qPrintable(error_));
        QElapsedTimer reloj;
        reloj.start();
        for (void (TestPrimerDiaTaller::*paso)() :
             {&TestPrimerDiaTaller::acceso, &TestPrimerDiaTaller::opciones,
              &TestPrimerDiaTaller::recepcion, &TestPrimerDiaTaller::ticketDeNuevo,
              &TestPrimerDiaTaller::aceptacionDelCliente, &TestPrimerDiaTaller::reparacionYParte,
              &TestPrimerDiaTaller::factura}) {
            (this->*paso)();
            if (QTest::currentTestFailed()) return;
        }
        QVERIFY(tickets_.nadaMas(300));
        QVERIFY(estacion_.nadaMas(0));
        qInfo("El día del taller: %lld ms", reloj.elapsed());
    }
    void cleanup() { terminar(); }
};

// 1. The workshop demo company as scripts/crear-demo.sh makes it with QUEXAL_DEMO=taller;
// sign-in, the administrator with the PIN, this computer registered.
void TestPrimerDiaTaller::acceso() {
    maquinaNueva();
    {
        auto backend = qx::abrirBackendEmbebido(false);
        empresa_ =
            qx::crearTallerDemo(*backend, kEmailTaller, kPasswordTaller, "Taller Demo", kPinTaller)
                .empresaId;
    }
    arrancar(false);
    entrar(QLatin1String(kEmailTaller), QLatin1String(kPasswordTaller), QLatin1String(kPinTaller),
           QStringLiteral("PC del mostrador"));
    if (QTest::currentTestFailed()) return;
    QCOMPARE(app().sesion().tenantConfig.value().modoApp, std::string("qxtaller"));
    // The shop meets its workshop on the home screen.
    QTRY_VERIFY([&] {
        for (auto *c : pagina()->findChildren<qx::NavCard *>())
            if (c->tarjeta().ruta == QString(qx::rutas::kTaller) && c->isVisible()) return true;
        return false;
    }());
    captura(QStringLiteral("1c_inicio"));
}

// 2. The options: a PIN for them (first use), the ticket printer, invoices and work orders
// through the print dialog, and this computer as the workshop's print station.
void TestPrimerDiaTaller::opciones() {
    abrirOpcionesPrimeraVez(QLatin1String(kPinOpcionesTaller));
    if (QTest::currentTestFailed()) return;

    // This computer is the station: it prints every repair taken in on the orders' printer.
    impresorasDeEsteEquipo(QStringLiteral("Tickets"), QStringLiteral("Taller"),
                           QStringLiteral("2_impresoras"));
    if (QTest::currentTestFailed()) return;
    const qx::TenantConfig t = app().sesion().tenantConfig.value();
    QCOMPARE(t.impresoraNombre, std::optional<std::string>("Tickets"));
    QCOMPARE(t.impresoraComandaNombre, std::optional<std::string>("Taller"));
    QCOMPARE(app().sesion().impresoraLocalModo.value(), std::optional<std::string>("local"));
    aInicio();
    // Back home, the station listens for the company's new records.
    QTRY_VERIFY(app().servicios().taller() != nullptr);
}

// 3. A phone taken in for a new client from the workshop screen, its budget pending the
// client's acceptance; the confirmation carries the tracking link; the station prints the
// reception ticket.
void TestPrimerDiaTaller::recepcion() {
    tarjetaDeInicio(QString(qx::rutas::kTaller));
    qx::TallerScreen *taller = nullptr;
    QTRY_VERIFY((taller = qobject_cast<qx::TallerScreen *>(pagina())));
    QWidget *panel = taller->findChild<QWidget *>(QStringLiteral("panelReparaciones"));
    // The demo's five repairs, all of them under way.
    QTRY_COMPARE(tarjetasVisiblesTaller(panel), 5);
    captura(QStringLiteral("3a_taller"));
    pulsarEn(panel, QStringLiteral("botonNuevo"));
    qx::NuevaReparacionSheet *hoja = nullptr;
    QTRY_VERIFY((hoja = qxtest::dialogoAbierto<qx::NuevaReparacionSheet>()));

    // The client, new, through the picker's quick form.
    QWidget *cajaCliente = visibleEnVentana(hoja, QStringLiteral("clienteSelector"));
    QVERIFY(cajaCliente);
    QTest::mouseClick(cajaCliente, Qt::LeftButton);
    QDialog *selector = nullptr;
    QTRY_VERIFY(
        (selector = visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorClienteSheet"))));
    pulsarEn(selector, QStringLiteral("nuevoCliente"));
    QDialog *nuevo = nullptr;
    QTRY_VERIFY(
        (nuevo = visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogNuevoClienteRapido"))));
    for (QLineEdit *campo : nuevo->findChildren<QLineEdit *>()) {
        const QString p = campo->placeholderText();
        if (p.startsWith(QStringLiteral("Nombre completo")))
            teclear(campo, QString::fromUtf8(kClienteTaller));
        else if (p.startsWith(QStringLiteral("NIF")))
            teclear(campo, QLatin1String(kNifClienteTaller));
        else if (p == QStringLiteral("Teléfono"))
            teclear(campo, QLatin1String(kTelefonoClienteTaller));
    }
    pulsarEn(nuevo, QStringLiteral("crearCliente"));
    QTRY_VERIFY(!visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorClienteSheet")));
    QTRY_COMPARE(textoVisibleTaller(hoja, QStringLiteral("nombreCliente")),
                 QString::fromUtf8(kClienteTaller));

    // The device: a type the shop already repairs, make, model, serial number and fault.
    pulsarEn(hoja, QStringLiteral("tipoDispositivo"));
    QDialog *tipos = nullptr;
    QTRY_VERIFY(
        (tipos = visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoTipoDispositivo"))));
    pulsarEn(tipos, QStringLiteral("tipo_Móvil"));
    QTRY_VERIFY(!visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoTipoDispositivo")));
    teclear(visibleEnVentana<QLineEdit>(hoja, QStringLiteral("marca")),
            QLatin1String(kMarcaTaller));
    teclear(visibleEnVentana<QLineEdit>(hoja, QStringLiteral("modelo")),
            QLatin1String(kModeloTaller));
    teclear(visibleEnVentana<QLineEdit>(hoja, QStringLiteral("numeroSerie")),
            QLatin1String(kSerieTaller));
    auto *averia = visibleEnVentana<QPlainTextEdit>(hoja, QStringLiteral("descripcion"));
    QVERIFY(averia);
    averia->setFocus();
    teclearTexto(averia, QString::fromUtf8(kAveriaTaller));
    teclear(visibleEnVentana<QLineEdit>(hoja, QStringLiteral("presupuesto")),
            QLatin1String(kPresupuestoTecleado));
    // The budget waits for the client: the initial state picked from its list.
    QComboBox *estado = visibleEnVentana<QComboBox>(hoja, QStringLiteral("estadoInicial"));
    QVERIFY(estado);
    const int pendiente = estado->findText(QStringLiteral("Pdte. aceptar ppto."));
    QVERIFY(pendiente > 0);
    estado->showPopup();
    QAbstractItemView *vista = estado->view();
    QTRY_VERIFY(vista->isVisible());
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {},
                      vista->visualRect(vista->model()->index(pendiente, 0)).center());
    QTRY_COMPARE(estado->currentIndex(), pendiente);
    captura(QStringLiteral("3b_nueva_reparacion"));
    QTRY_VERIFY(
        visibleEnVentana<QAbstractButton>(hoja, QStringLiteral("guardarSheet"))->isEnabled());
    pulsarEn(hoja, QStringLiteral("guardarSheet"));

    // The confirmation to send: the budget and where to accept it.
    QDialog *wa = nullptr;
    QTRY_VERIFY((wa = visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoWhatsApp"))));
    const QString mensaje = wa->findChild<QLabel *>(QStringLiteral("mensajeWhatsApp"))->text();
    captura(QStringLiteral("3c_confirmacion"));
    pulsarEn(wa, QStringLiteral("omitirWhatsApp"));
    QTRY_VERIFY(!qxtest::dialogoAbierto<qx::NuevaReparacionSheet>());

    const Json reps = filas("reparaciones");
    QCOMPARE(int(reps.size()), 6);
    Json r;
    for (const Json &x : reps)
        if (textoDeFila(x, "marca") == kMarcaTaller) r = x;
    QVERIFY2(!r.is_null(), reps.dump().c_str());
    reparacion_ = textoDeFila(r, "id");
    numero_ = QString::fromStdString(textoDeFila(r, "numero_reparacion"));
    // The demo took R-0001 to R-0005.
    QCOMPARE(numero_, QStringLiteral("R-0006"));
    QCOMPARE(textoDeFila(r, "estado"), std::string("pendienteAceptacion"));
    QCOMPARE(r["presupuesto"].get<double>(), kPresupuestoTaller);
    QCOMPARE(textoDeFila(r, "cliente_nombre"), std::string(kClienteTaller));
    QCOMPARE(textoDeFila(r, "cliente_telefono"), std::string(kTelefonoClienteTaller));
    QCOMPARE(textoDeFila(r, "dispositivo_tipo"), std::string("Móvil"));
    QCOMPARE(textoDeFila(r, "numero_serie"), std::string(kSerieTaller));
    Json cliente;
    for (const Json &c : filas("clientes"))
        if (textoDeFila(c, "nif") == kNifClienteTaller) cliente = c;
    QVERIFY(!cliente.is_null());
    QCOMPARE(textoDeFila(r, "cliente_id"), textoDeFila(cliente, "id"));

    enlace_ =
        QLatin1String(kWebTaller) + QStringLiteral("/?r=") + QString::fromStdString(reparacion_);
    QVERIFY2(mensaje.startsWith(QStringLiteral("💰 *Presupuesto listo — ") + numero_) &&
                 mensaje.contains(QStringLiteral("💶 *Presupuesto:* 59.90 € (IVA incl.)")) &&
                 mensaje.contains(QStringLiteral("👇 *Acepte el presupuesto aquí:*\n") + enlace_),
             qPrintable(mensaje));

    // The station printed the reception ticket on its own printer.
    const QStringList t = trabajo(estacion_, "el ticket de entrada de la estación");
    const QString todo = lineasJuntas(t);
    QVERIFY2(
        t.contains(QStringLiteral("ENTRADA TALLER")) && t.contains(numero_) &&
            todo.contains(QStringLiteral("Cliente: ") + QString::fromUtf8(kClienteTaller)) &&
            todo.contains(QStringLiteral("Dispositivo: %1 %2")
                              .arg(QLatin1String(kMarcaTaller), QLatin1String(kModeloTaller))) &&
            todo.contains(QStringLiteral("serie: ") + QLatin1String(kSerieTaller)) &&
            todo.contains(QStringLiteral("Presupuesto: 59,90 EUR (IVA incl.)")) &&
            todo.contains(QStringLiteral("Estado: Pdte. aceptar ppto.")),
        qPrintable(todo));
    // Its card, among the active ones.
    QTRY_COMPARE(estadoEnTarjeta(), QStringLiteral("Pdte. aceptar ppto."));
}

// 4. The reception ticket printed again from the repair's detail, on the ticket printer.
void TestPrimerDiaTaller::ticketDeNuevo() {
    qx::DetalleTallerSheet *d = abrirDetalle();
    QVERIFY(d);
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("numeroDetalle"))->text(), numero_);
    captura(QStringLiteral("4_detalle"));
    pulsarEn(d, QStringLiteral("botonTicket"));
    const QStringList t = trabajo(tickets_, "el ticket de entrada desde el detalle");
    const QString todo = lineasJuntas(t);
    QVERIFY2(
        t.contains(QStringLiteral("ENTRADA TALLER")) && t.contains(numero_) &&
            todo.contains(QStringLiteral("Cliente: ") + QString::fromUtf8(kClienteTaller)) &&
            todo.contains(QStringLiteral("Teléfono: ") + QLatin1String(kTelefonoClienteTaller)) &&
            todo.contains(QStringLiteral("Dispositivo: %1 %2")
                              .arg(QLatin1String(kMarcaTaller), QLatin1String(kModeloTaller))),
        qPrintable(todo));
    cerrarDetalle(d);
}

// 5. The client opens the link on their own device, proves their phone and accepts the
// budget; the workshop's card follows.
void TestPrimerDiaTaller::aceptacionDelCliente() {
    const QUrl url(enlace_);
    QCOMPARE(url.toString(QUrl::RemoveQuery), QLatin1String(kWebTaller) + QStringLiteral("/"));
    const QString id = QUrlQuery(url).queryItemValue(QStringLiteral("r"));
    {
        auto backend = qx::abrirBackendEmbebido(false);
        qx::PreferenciasMemoria prefs;
        qx::AjustesArranque ajustes;
        ajustes.webApp = QLatin1String(kWebTaller);
        qx::QuexalApp movil(*backend, prefs, ajustes);
        movil.ventana().resize(420, 760);
        movil.ventana().show();
        movil.router().go(QStringLiteral("/r/") + id);
        qx::SeguimientoReparacionScreen *p = nullptr;
        QTRY_VERIFY(
            (p = qobject_cast<qx::SeguimientoReparacionScreen *>(movil.router().paginaActual())) &&
            !p->cargando());
        QVERIFY2(!p->error(), qPrintable(p->error().value_or(QString())));
        // The phone as the client writes it, with the country's prefix.
        teclear(p->campoTelefono(), QStringLiteral("+34 655443322"));
        pulsarEn(p, QStringLiteral("continuarSeguimiento"));
        QTRY_VERIFY(p->verificado());
        QTRY_COMPARE(textoVisibleTaller(p, QStringLiteral("textoEstado")),
                     QStringLiteral("Estado: Pdte. aceptar ppto."));
        QCOMPARE(textoVisibleTaller(p, QStringLiteral("numeroRegistro")), numero_);
        QCOMPARE(textoVisibleTaller(p, QStringLiteral("importePresupuesto")),
                 qxtest::eurosImpresos(kPresupuestoTaller));
        pulsarEn(p, QStringLiteral("aceptarPresupuesto"));
        QDialog *confirmar = nullptr;
        QTRY_VERIFY((confirmar = visibleEnVentana<QDialog>(
                         nullptr, QStringLiteral("dialogoAceptarPresupuesto"))));
        pulsarEn(confirmar, QStringLiteral("confirmarAceptacion"));
        QTRY_VERIFY(p->aceptado());
        QTRY_VERIFY(visibleEnVentana(p, QStringLiteral("bannerExito")));
        qxtest::esperarAnimaciones(&movil.ventana());
        QImage img = movil.ventana().grab().toImage();
        QDir(qxtest::carpetaGaleria()).mkpath(QStringLiteral("primer_dia_taller"));
        img.save(QDir(qxtest::carpetaGaleria())
                     .filePath(QStringLiteral("primer_dia_taller/5a_seguimiento_claro.png")));
    }
    QCOMPARE(textoDeFila(reparacion(), "estado"), std::string("presupuestoAceptado"));
    ventana().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ventana()));
    // The workshop sees it on its screen without reloading.
    QTRY_COMPARE_WITH_TIMEOUT(estadoEnTarjeta(), QStringLiteral("Presupuesto aceptado"), 10000);
    captura(QStringLiteral("5b_aceptado_en_taller"));
}

// 6. The repair under way and then ready, a remark at each step; its work order printed,
// carrying the state, the history and the tracking link.
void TestPrimerDiaTaller::reparacionYParte() {
    qx::DetalleTallerSheet *d = abrirDetalle();
    QVERIFY(d);
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("chipEstadoDetalle"))->text(),
             QStringLiteral("Presupuesto aceptado"));
    moverEstado(d, QStringLiteral("En reparación"), kNotaEnReparacion);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(textoDeFila(reparacion(), "estado"), std::string("pendientePieza"));
    moverEstado(d, QStringLiteral("Pdte. entrega"), kNotaParaEntregar);
    if (QTest::currentTestFailed()) return;
    const Json r = reparacion();
    QCOMPARE(textoDeFila(r, "estado"), std::string("pendienteEntrega"));
    // One block per remark, in order, each under its time stamp.
    const QString notas = QString::fromStdString(textoDeFila(r, "notas"));
    static const QRegularExpression bloques(QStringLiteral(
        "^--- \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d ---\\n(.*)\\n\\n--- \\d\\d/\\d\\d/\\d{4} "
        "\\d\\d:\\d\\d ---\\n(.*)$"));
    const QRegularExpressionMatch m = bloques.match(notas);
    QVERIFY2(m.hasMatch(), qPrintable(notas));
    QCOMPARE(m.captured(1), QString::fromUtf8(kNotaEnReparacion));
    QCOMPARE(m.captured(2), QString::fromUtf8(kNotaParaEntregar));
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("historialNotas"))->text(), notas);
    captura(QStringLiteral("6a_reparada"));

    // The work order, through the print dialog on the default printer.
    QPointer<QDialog> vivo(d);
    pulsarEn(d, QStringLiteral("botonParte"));
    const QStringList t = aceptarImpresion(tickets_, "el parte de reparación");
    const QString todo = lineasJuntas(t);
    QVERIFY2(t.contains(QStringLiteral("PARTE DE REPARACIÓN")) && todo.contains(numero_) &&
                 todo.contains(QString::fromUtf8(kClienteTaller)) &&
                 todo.contains(QStringLiteral("%1 %2").arg(QLatin1String(kMarcaTaller),
                                                           QLatin1String(kModeloTaller))) &&
                 todo.contains(QLatin1String(kSerieTaller)) &&
                 todo.contains(QStringLiteral("Pdte. entrega")) &&
                 todo.contains(QString::fromUtf8(kNotaEnReparacion)) &&
                 todo.contains(QString::fromUtf8(kNotaParaEntregar)) &&
                 todo.contains(QStringLiteral("Seguimiento: ") + enlace_),
             qPrintable(todo));
    // The print dialog opens over the sheet it was asked from: the sheet is still open.
    QVERIFY2(vivo && vivo->isVisible(), "el parte cerró la ficha de la reparación");
    cerrarDetalle(d);
}

// 7. The repair invoiced at the budget the client accepted: VAT included, the invoice's
// total is the budget.
void TestPrimerDiaTaller::factura() {
    qx::DetalleTallerSheet *d = abrirDetalle();
    QVERIFY(d);
    pulsarEn(d, QStringLiteral("botonCobrar"));
    QDialog *cobro = nullptr;
    QTRY_VERIFY(
        (cobro = visibleEnVentana<QDialog>(nullptr, QStringLiteral("facturarTallerSheet"))));
    const QString total = qxtest::eurosImpresos(kPresupuestoTaller);
    QCOMPARE(cobro->findChild<QLineEdit *>(QStringLiteral("importeCobro"))->text(),
             QLatin1String(kPresupuestoTecleado));
    auto *generar = cobro->findChild<QPushButton *>(QStringLiteral("botonGenerarFactura"));
    QTRY_COMPARE(generar->text(), QStringLiteral("Generar factura  —  ") + total);
    QCOMPARE(qxtest::faltaFormaEspanola(cobro), QString());
    captura(QStringLiteral("7a_cobrar"));
    pulsar(generar);
    // The invoice opens in the document editor.
    QTRY_VERIFY(qobject_cast<qx::EditorDocumentoScreen *>(pagina()));
    const Json docs = filas("documentos");
    QCOMPARE(int(docs.size()), 1);
    const Json &f = docs[0];
    QCOMPARE(ubicacion(),
             QStringLiteral("/documento/") + QString::fromStdString(textoDeFila(f, "id")));
    QCOMPARE(textoDeFila(f, "tipo"), std::string("factura"));
    // The budget was agreed with VAT (21 %) included: the base is what is left of it.
    const double base = qx::redondear2(kPresupuestoTaller / 1.21);
    QCOMPARE(qx::redondear2(f["total"].get<double>()), kPresupuestoTaller);
    QCOMPARE(qx::redondear2(f["subtotal"].get<double>()), base);
    QCOMPARE(qx::redondear2(f["total_iva"].get<double>()),
             qx::redondear2(kPresupuestoTaller - base));
    QCOMPARE(textoDeFila(f, "cliente_nombre"), std::string(kClienteTaller));
    QCOMPARE(textoDeFila(f, "cliente_nif"), std::string(kNifClienteTaller));
    QVERIFY2(textoDeFila(f, "notas").find("Generada desde reparación " + numero_.toStdString()) !=
                 std::string::npos,
             f.dump().c_str());
    // The repair points to its invoice and keeps its state.
    const Json r = reparacion();
    QCOMPARE(textoDeFila(r, "factura_id"), textoDeFila(f, "id"));
    QCOMPARE(textoDeFila(r, "estado"), std::string("pendienteEntrega"));
    QCOMPARE(qxtest::faltaFormaEspanola(pagina()), QString());
    captura(QStringLiteral("7b_factura"));
}

QTEST_MAIN(TestPrimerDiaTaller)
#include "sesion/router/rutas.h"
#include "test_primer_dia_taller.moc"
