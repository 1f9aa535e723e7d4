// The company settings through the real composition: the options gate and the router's
// rule behind it, the hub's cards, the business data with the logo in storage, the
// modules, the VERI*FACTU activation and the company's certificate.

#include "core/util/fechas.h"
#include "core/util/pin_almacenado.h"
#include "features/home/dialog_pin_admin.h"
#include "features/home/entorno_home.h"
#include "features/home/home_screen.h"
#include "features/home/stats_strip.h"
#include "features/informes/informes_screen.h"
#include "features/opciones/mi_negocio_screen.h"
#include "features/opciones/modulos_screen.h"
#include "features/opciones/opciones_screen.h"
#include "features/verifactu/dialog_certificado.h"
#include "shared/services/verifactu/agencia_prueba.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/interruptor.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"
#include "support/entorno_app.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSslKey>
#include <QTest>

using namespace qx;
using qxtest::esperar;

namespace {

// Encodes a 48 by 32 image of one colour in memory. The bytes really are of the type named in
// `formato`, so a test can give them a file name of another type and see whether the content is
// looked at.
QByteArray imagenOpciones(const char *formato, QColor color) {
    QImage img(48, 32, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    // The buffer writes into `bytes` through a pointer, so `bytes` is declared first and outlives
    // it.
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato);
    return bytes;
}

// Writes the file under the temporary folder, replacing one of the same name, and gives back its
// full path. The QFile closes as it goes out of scope, so the content is complete on disk before
// the caller hands the path to a dialog.
QString escribirOpciones(const QString &nombre, const QByteArray &bytes) {
    const QString ruta = QDir(qxtest::carpetaTemporal()).filePath(nombre);
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return ruta;
}

// Answers the toolkit's open dialog with `ruta`.
bool responderAbrir(const QString &ruta) {
    QFileDialog *d = nullptr;
    // The dialog may appear some time after the click that asked for it, so it is looked for up to
    // 300 times, 10 ms apart, which is about three seconds. The event loop runs in between, and
    // without that the dialog could not open.
    for (int i = 0; i < 300 && !d; ++i) {
        d = qxtest::dialogoAbierto<QFileDialog>(QString::fromLatin1(kNombreDialogoAbrir));
        if (!d) QTest::qWait(10);
    }
    if (!d) return false;
    d->selectFile(ruta);
    // QFileDialog::accept is protected, so it is called by name through the meta-object, which
    // closes the dialog as its Open button would.
    QMetaObject::invokeMethod(d, "accept");
    return true;
}

}  // namespace

// Tests the options pages by driving the whole application: a test opens a page through the
// router, works its controls or calls its save, and then compares three places that must agree,
// the backend's row, the session's settings in memory and the notices on screen. `abrir` skips the
// gate for tests about a page, while the gate's own tests press the home button. A new environment
// is built for each test, so rows, files and the unlock do not pass from one to the next.
class TestOpciones : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoHome> e_;

    AppRouter &router() { return e_->app->router(); }
    QWidget *ventana() { return &e_->app->ventana(); }
    Json config() { return e_->filaConfig(); }
    // Puts the administrator PIN in the backend's row and in the session's copy, since pages read
    // the settings from memory. An empty `pin` means none was ever set: null in the row, an empty
    // string in memory.
    void ponerPinAdmin(const std::string &pin) {
        Json c = Json::object();
        c["pin_admin"] = pin.empty() ? Json(nullptr) : Json(qxtest::pinGuardado(pin));
        e_->backend->actualizar(Query("config").eq("empresa_id", e_->empresa.empresaId), c, false);
        TenantConfig t = e_->sesion().tenantConfig.value();
        // Taken from the value just written instead of being hashed again, so row and memory hold
        // the same string.
        t.pinAdmin = pin.empty() ? std::string() : c["pin_admin"].get<std::string>();
        e_->sesion().tenantConfig = t;
    }
    // Goes home and waits up to about a second (100 tries of 10 ms) for the strip, giving null if
    // it does not come. Going home also locks the options again, so a test that needs them open
    // has to unlock them after this call.
    StatsStrip *strip() {
        router().go(QString(qx::rutas::kInicio));
        StatsStrip *s = nullptr;
        for (int i = 0; i < 100 && !s; ++i) {
            s = router().paginaActual()->findChild<StatsStrip *>();
            if (!s) QTest::qWait(10);
        }
        return s;
    }
    // Opens an options page without passing the gate and returns it, or null when the router ended
    // on a page of another type. The unlock has to be set before the navigation, because the
    // router sends a locked session back to the home page.
    template <typename T> T *abrir(const char *ruta) {
        e_->sesion().opcionesDesbloqueadas = true;
        // The hub goes under the page, so a page that closes itself after saving has the hub to
        // return to. Inside the options this step is skipped and the new page goes on top of the
        // current one.
        if (!esRutaOpciones(router().ubicacion())) router().go(QString(qx::rutas::kOpciones));
        router().push(QString::fromLatin1(ruta));
        return qobject_cast<T *>(router().paginaActual());
    }
    // The VeriFactu switch of `s` pressed and its confirmation answered with the button
    // named `boton`; false when the confirmation does not open.
    static bool responderActivacion(ModulosScreen *s, const char *boton) {
        QTest::mouseClick(s->control<Interruptor>(QStringLiteral("switchVerifactu")),
                          Qt::LeftButton);
        QDialog *conf = nullptr;
        // On a timeout QTRY_VERIFY records the failure and leaves with a bare `return`, which a
        // function returning bool cannot contain. The lambda takes that return, and `conf` stays
        // null for the check that follows.
        [&] {
            QTRY_VERIFY((
                conf = qxtest::dialogoAbierto<QDialog>(QStringLiteral("dialogoActivarVerifactu"))));
        }();
        if (!conf) return false;
        QTest::mouseClick(conf->findChild<QPushButton *>(QLatin1String(boton)), Qt::LeftButton);
        return true;
    }
    // The folder on disk where the backend keeps this company's logo. Tests look in it for the
    // uploaded file, and one blocks it to make an upload fail.
    std::string carpetaLogos() {
        return e_->backend->opciones().carpetaDatos + "/storage/logos/" + e_->empresa.empresaId;
    }

private Q_SLOTS:
    void init() {
        e_ = std::make_unique<qxtest::EntornoHome>();
        e_->abrirComoAdministrador(1100, 760);
    }
    void cleanup() {
        e_.reset();
        // The version belongs to the whole process, not to `e_`. `certificadoYActivacion` sets it,
        // and cleanup runs after a failed test too, so it is emptied here and later tests do not
        // inherit it.
        QCoreApplication::setApplicationVersion(QString());
    }

    // ---------------------------------------------------------------- gate and hub

    // No path reaches the options without the unlock, whatever the role; the home
    // button gives it to an administrator, the hub leads to every page, and leaving the
    // options locks them again.
    void guardiaYMenu() {
        // With a PIN already stored, the options button takes the administrator straight to the
        // hub. Without one it would open the dialog that creates the PIN.
        ponerPinAdmin("2468");
        router().go(QString(qx::rutas::kOpcionesUsuarios));
        QCOMPARE(router().ubicacion(), QString(qx::rutas::kInicio));
        router().go(QString(qx::rutas::kOpciones));
        QCOMPARE(router().ubicacion(), QString(qx::rutas::kInicio));

        QTest::mouseClick(strip()->botonOpciones(), Qt::LeftButton);
        // Checked with no wait: for an administrator the click has already put the hub on top of
        // the home page, with no PIN asked.
        QCOMPARE(router().pilaUbicaciones(), (QStringList{"/", "/opciones"}));
        auto *hub = qobject_cast<OpcionesScreen *>(router().paginaActual());
        QVERIFY(hub);
        QStringList titulos;
        for (const MenuCard &c : hub->cards()) titulos << c.titulo;
        // Compares the order as well as the words. The loop below joins the cards,
        // `OpcionesScreen::destinos()` and `pantallas` by index alone, so a card that is added or
        // moved must change in the three lists alike.
        QCOMPARE(titulos, (QStringList{"Mi negocio", "Módulos", "Usuarios", "Importador",
                                       "Impresoras", "Series y Cobros", "Dispositivos", "Diseño"}));
        const QStringList pantallas{"MiNegocioScreen",    "ModulosScreen",       "UsuariosScreen",
                                    "ImportadorScreen",   "ImpresoraScreen",     "SeriesCobro",
                                    "DispositivosScreen", "DisenoFacturasScreen"};
        // For every card the full stack is compared, not just the top, which proves that the page
        // was pushed over the hub. Going back then uncovers the same hub, so the `hub` pointer
        // still holds for the next round.
        for (int i = 0; i < hub->cards().size(); ++i) {
            hub->cards()[i].onTap();
            QCOMPARE(router().pilaUbicaciones(),
                     (QStringList{"/", "/opciones",
                                  QString::fromLatin1(OpcionesScreen::destinos()[i].ruta)}));
            QCOMPARE(router().paginaActual()->objectName(), pantallas[i]);
            QVERIFY(router().volver());
            QCOMPARE(router().ubicacion(), QString(qx::rutas::kOpciones));
        }
        // The declaration is reached from the modules page.
        hub->cards()[1].onTap();
        // Card 1 is "Módulos" in the list checked above, so this cast finds its page.
        auto *modulos = qobject_cast<ModulosScreen *>(router().paginaActual());
        QTest::mouseClick(modulos->control<QPushButton>(QStringLiteral("filaDeclaracion")),
                          Qt::LeftButton);
        QCOMPARE(router().paginaActual()->objectName(),
                 QStringLiteral("DeclaracionResponsableScreen"));

        // Back home: locked again.
        router().go(QString(qx::rutas::kInicio));
        // Both halves matter: the flag is down, and the router refuses a page that it opened a
        // moment ago.
        QVERIFY(!e_->sesion().opcionesDesbloqueadas.value());
        router().go(QString(qx::rutas::kOpcionesUsuarios));
        QCOMPARE(router().ubicacion(), QString(qx::rutas::kInicio));
    }

    // Another employee on the device while the options are open: out of them at once.
    void cambioDeEmpleadoCierraLasOpciones() {
        ponerPinAdmin("2468");
        QTest::mouseClick(strip()->botonOpciones(), Qt::LeftButton);
        router().push(QString(qx::rutas::kOpcionesNegocio));
        QCOMPARE(router().ubicacion(), QString(qx::rutas::kOpcionesNegocio));
        // Only the id changes and the role stays the same, so what closes the options here is the
        // change of person, not a loss of rights.
        QXUser otro = *e_->sesion().usuarioActivo.value();
        otro.id = "empleado-2";
        e_->sesion().usuarioActivo = otro;
        // No wait is used: the router has to react within the assignment itself, or the new
        // employee would have the page in view for a while.
        QCOMPARE(router().ubicacion(), QString(qx::rutas::kInicio));
        QVERIFY(!e_->sesion().opcionesDesbloqueadas.value());
    }

    // A manager who types the administrator PIN gets in (and only then).
    void encargadoConPin() {
        ponerPinAdmin("13579");
        e_->elegir(UserRole::encargado);
        // A manager is turned away from the direct path just like the others; the way in is the
        // button and its PIN.
        router().go(QString(qx::rutas::kOpcionesNegocio));
        QCOMPARE(router().ubicacion(), QString(qx::rutas::kInicio));
        QTest::mouseClick(strip()->botonOpciones(), Qt::LeftButton);
        QDialog *d = nullptr;
        PinEntryWidget *pad = nullptr;
        // Both lookups are repeated on every try. The `&&` keeps the second from running while `d`
        // is still null, and the pad may appear later than its dialog.
        QTRY_VERIFY((d = qxtest::dialogoAbierto()) && (pad = d->findChild<PinEntryWidget *>()));
        // The pad expects as many digits as the stored PIN has, here the five of 13579. The fifth
        // key completes the entry, so the test presses no accept button.
        QCOMPARE(pad->longitud(), 5);
        for (QChar c : QStringLiteral("13579")) pad->tecla(QString(c));
        // Waited for, because the check of the PIN and the navigation may end after the last key
        // has returned.
        QTRY_COMPARE(router().ubicacion(), QString(qx::rutas::kOpciones));
        QVERIFY(e_->sesion().opcionesDesbloqueadas.value());
    }

    // A company that never set an administrator PIN: no default opens it. The
    // administrator sets one, typed twice, at the first use; anyone else is told to
    // ask an administrator.
    void primerUsoCreaElPin() {
        ponerPinAdmin("");
        e_->elegir(UserRole::camarero);
        QTest::mouseClick(strip()->botonOpciones(), Qt::LeftButton);
        // A waiter gets the notice and stays on the home page; the dialog that creates a PIN is
        // for the administrator.
        QTRY_VERIFY(qxtest::textosAvisos(ventana()).contains(StatsStrip::textoSinPinAdmin()));
        QCOMPARE(router().ubicacion(), QString(qx::rutas::kInicio));

        e_->elegir(UserRole::admin);
        QTest::mouseClick(strip()->botonOpciones(), Qt::LeftButton);
        DialogPinAdmin *d = nullptr;
        QTRY_VERIFY(
            (d = qxtest::dialogoAbierto<DialogPinAdmin>(QStringLiteral("dialogoPinAdmin"))));
        // The two entries match, so the length is the one thing wrong: three digits, where four to
        // six are required.
        d->campoPin()->setText(QStringLiteral("123"));
        d->campoRepetir()->setText(QStringLiteral("123"));
        QTest::mouseClick(d->botonGuardar(), Qt::LeftButton);
        QCOMPARE(d->etiquetaError()->text(), QStringLiteral("El PIN debe tener de 4 a 6 cifras"));
        // Now both have six digits and differ in the last one, which leaves the comparison as the
        // rule that stops the save.
        d->campoPin()->setText(QStringLiteral("864200"));
        d->campoRepetir()->setText(QStringLiteral("864201"));
        QTest::mouseClick(d->botonGuardar(), Qt::LeftButton);
        QCOMPARE(d->etiquetaError()->text(), QStringLiteral("Los dos PIN no coinciden"));
        // Only the repetition is typed again, so the first field must have kept 864200 after the
        // error.
        d->campoRepetir()->setText(QStringLiteral("864200"));
        QTest::mouseClick(d->botonGuardar(), Qt::LeftButton);
        QTRY_COMPARE(router().ubicacion(), QString(qx::rutas::kOpciones));
        const std::string guardado = config()["pin_admin"].get<std::string>();
        // The row must not hold the digits themselves, must still verify against them, and must be
        // the same string as in memory, because later checks in this session use the memory copy.
        QVERIFY(!esPinEnClaro(guardado));
        QVERIFY(verificarPin(guardado, "864200").correcto);
        QCOMPARE(e_->sesion().tenantConfig.value().pinAdmin, guardado);
    }

    // ---------------------------------------------------------------- each business

    // What each kind of business is offered: the reports hub's cards, the till chip of the
    // home's strip and the repair-order conditions in "Mi negocio". A bar sees neither a
    // workshop's nor an office's papers unless it switched their module on; an office has
    // no till.
    void cadaNegocioVeLoSuyo_data() {
        QTest::addColumn<QString>("modo");
        // One flag stands for three module switches. It is off in the workshop and office rows,
        // which shows that those businesses get the papers through their mode and not through the
        // switches.
        QTest::addColumn<bool>("modulos");  // delivery notes, pro formas, chaptered budgets on
        QTest::addColumn<QStringList>("informes");
        QTest::addColumn<bool>("chipCaja");
        QTest::addColumn<bool>("condicionesPartes");
        // The full list in the order of the reports hub. The other rows are written out in that
        // same order, since the comparison of two lists depends on it.
        const QStringList todos{"Cierres",
                                "Tickets TPV",
                                "Facturas",
                                "Albaranes",
                                "Presupuestos",
                                "Proformas",
                                "Presupuestos capitulados",
                                "Informes técnicos"};
        QTest::newRow("bar") << "qxtpv" << false
                             << QStringList{"Cierres", "Tickets TPV", "Facturas", "Presupuestos"}
                             << true << false;
        QTest::newRow("tienda con módulos") << "qxtpv" << true
                                            << QStringList{"Cierres",
                                                           "Tickets TPV",
                                                           "Facturas",
                                                           "Albaranes",
                                                           "Presupuestos",
                                                           "Proformas",
                                                           "Presupuestos capitulados"}
                                            << true << false;
        // The workshop sees the eight cards but has no till chip, so its access to the "Cierres"
        // card does not depend on that chip.
        QTest::newRow("taller") << "qxtaller" << false << todos << false << true;
        QTest::newRow("oficina") << "qxfacturacion" << false
                                 << QStringList{"Facturas",
                                                "Albaranes",
                                                "Presupuestos",
                                                "Proformas",
                                                "Presupuestos capitulados",
                                                "Informes técnicos"}
                                 << false << false;
    }
    void cadaNegocioVeLoSuyo() {
        QFETCH(QString, modo);
        QFETCH(bool, modulos);
        QFETCH(QStringList, informes);
        QFETCH(bool, chipCaja);
        QFETCH(bool, condicionesPartes);
        // The session's settings alone are changed and the backend's row is left as it was, so
        // what the screens offer must follow from the settings in memory.
        TenantConfig t = e_->sesion().tenantConfig.value();
        t.modoApp = modo.toStdString();
        t.moduloAlbaranes = t.moduloProformas = t.moduloPresupuestosCapitulados = modulos;
        e_->sesion().tenantConfig = t;

        StatsStrip *s = strip();
        QVERIFY(s);
        // The strip gives null for the chip when the business has no till, so presence is compared
        // and not visibility.
        QCOMPARE(s->chipCaja() != nullptr, chipCaja);

        router().push(QString(qx::rutas::kInformes));
        auto *hub = qobject_cast<InformesScreen *>(router().paginaActual());
        QVERIFY(hub);
        QStringList titulos;
        for (const MenuCard &c : hub->cards()) titulos << c.titulo;
        QCOMPARE(titulos, informes);

        auto *negocio = abrir<MiNegocioScreen>("/opciones/negocio");
        QVERIFY(negocio);
        // The section is expected to exist for every kind of business and to be merely hidden,
        // which is why the result of findChild is used directly. isVisibleTo asks whether it would
        // show within its page.
        QCOMPARE(negocio->findChild<QWidget *>(QStringLiteral("seccion_textoLegalPartes"))
                     ->isVisibleTo(negocio),
                 condicionesPartes);
    }

    // ---------------------------------------------------------------- business data

    // Every field to its column (blank optional ones as null), the PIN stored hashed, a
    // logo picked in the open dialog uploaded under its fixed name; a replacement of
    // another type and a removal delete the earlier object.
    void miNegocioConLogo() {
        auto *s = abrir<MiNegocioScreen>("/opciones/negocio");
        QVERIFY(s);
        QCOMPARE(s->campo("nombre")->text(), QStringLiteral("Bar Ana"));
        // The spaces around the name must go, leaving "Bar Ana S.L.", while the trade name made of
        // three spaces must count as empty and reach the row as null.
        s->campo("nombre")->setText(QStringLiteral("  Bar Ana S.L.  "));
        s->campo("nombreComercial")->setText(QStringLiteral("   "));
        s->campo("cif")->setText(QStringLiteral("B12345674"));
        s->campo("poblacion")->setText(QStringLiteral("Sevilla"));
        // 150 characters go in and the field keeps `maxMensaje` of them. The row checked further
        // down holds 120, so the text is cut in the field and what is stored is what the user saw.
        s->texto("mensajeTicket")->setPlainText(QString(150, QLatin1Char('x')));
        QCOMPARE(s->texto("mensajeTicket")->toPlainText().size(), MiNegocioScreen::maxMensaje);
        s->campo("pinAdmin")->setText(QStringLiteral("4321"));
        s->campo("pinRepetido")->setText(QStringLiteral("4321"));

        const QByteArray png = imagenOpciones("PNG", Qt::red);
        QTest::mouseClick(s->botonLogo(), Qt::LeftButton);
        // The extension is in capitals on purpose: it has to be accepted, and the stored object
        // still gets the lower-case name logo.png.
        QVERIFY(responderAbrir(escribirOpciones(QStringLiteral("Logo.PNG"), png)));
        QTRY_COMPARE(s->nombreLogoElegido(), QStringLiteral("Logo.PNG"));

        QTest::mouseClick(s->botonGuardar(), Qt::LeftButton);
        // A complete save closes the page and returns to the hub. Waiting for that also guarantees
        // that the row and the upload can be checked now.
        QTRY_COMPARE(router().ubicacion(), QString(qx::rutas::kOpciones));
        QVERIFY(qxtest::textosAvisos(ventana()).contains(
            QStringLiteral("Datos guardados correctamente")));
        Json c = config();
        QVERIFY(c["nombre_empresa"] == Json("Bar Ana S.L."));
        QVERIFY(c["nombre_comercial"].is_null());
        QVERIFY(c["cif"] == Json("B12345674"));
        QCOMPARE(c["mensaje_ticket"].get<std::string>().size(), size_t(120));
        QVERIFY(verificarPin(c["pin_admin"].get<std::string>(), "4321").correcto);
        const std::string url = c["logo_url"].get<std::string>();
        QVERIFY(QString::fromStdString(url).endsWith(
            QString::fromStdString(e_->empresa.empresaId + "/logo.png")));
        // Reads the object from disk and compares it byte for byte with the picked file, so the
        // logo must be stored without being encoded again.
        QFile subido(QString::fromStdString(carpetaLogos() + "/logo.png"));
        QVERIFY(subido.open(QIODevice::ReadOnly));
        QCOMPARE(subido.readAll(), png);
        const TenantConfig t = e_->sesion().tenantConfig.value();
        QCOMPARE(t.nombreEmpresa, std::string("Bar Ana S.L."));
        // The address and the hashed PIN in memory must be the very strings of the row; otherwise
        // the session would work with other data than a later start.
        QCOMPARE(t.logoUrl, std::optional(url));
        QCOMPARE(t.pinAdmin, c["pin_admin"].get<std::string>());

        // A JPEG replaces it: the PNG object goes.
        s = abrir<MiNegocioScreen>("/opciones/negocio");
        // Gives the image straight to the page, without the dialog, which the first part of the
        // test has already covered.
        QVERIFY(s->elegirLogo(QStringLiteral("foto.jpg"), imagenOpciones("JPEG", Qt::blue)));
        esperar(s->guardar());
        QVERIFY(QFile::exists(QString::fromStdString(carpetaLogos() + "/logo.jpg")));
        // The object's name carries its type, so logo.jpg does not overwrite logo.png. The old one
        // has to be deleted expressly, or it would stay in storage with nothing pointing to it.
        QVERIFY(!QFile::exists(QString::fromStdString(carpetaLogos() + "/logo.png")));
        QVERIFY(QString::fromStdString(config()["logo_url"].get<std::string>())
                    .endsWith(QStringLiteral("/logo.jpg")));

        // Removed: the row forgets it and the object goes; the PIN is left as it was.
        const Json pinAntes = config()["pin_admin"];
        s = abrir<MiNegocioScreen>("/opciones/negocio");
        QVERIFY(s->botonEliminarLogo()->isVisible());
        QTest::mouseClick(s->botonEliminarLogo(), Qt::LeftButton);
        // The button goes away at the click, while the row and the file are examined after the
        // save.
        QVERIFY(!s->botonEliminarLogo()->isVisible());
        esperar(s->guardar());
        QVERIFY(config()["logo_url"].is_null());
        // Both PIN fields were left empty in this save. Empty means "keep the stored one", so the
        // hash must come out unchanged and not as null.
        QVERIFY(config()["pin_admin"] == pinAntes);
        QVERIFY(!e_->sesion().tenantConfig.value().logoUrl);
        QVERIFY(!QFile::exists(QString::fromStdString(carpetaLogos() + "/logo.jpg")));
    }

    // Only the listed image types, with content that is what the name says.
    void logoRechazado_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("aviso");
        // A genuine JPEG under a PNG name: it would decode as an image, so the refusal must come
        // from comparing the content with the type in the name.
        QTest::newRow("jpeg con nombre png") << "logo.png" << imagenOpciones("JPEG", Qt::green)
                                             << "El archivo no es una imagen PNG válida";
        QTest::newRow("svg") << "logo.svg" << QByteArray("<svg xmlns='x'/>")
                             << "El logo debe ser una imagen PNG, JPEG, GIF o WebP";
        QTest::newRow("sin extensión") << "logo" << imagenOpciones("PNG", Qt::green)
                                       << "El logo debe ser una imagen PNG, JPEG, GIF o WebP";
        // The text starts with the letters GIF but lacks the version that completes the signature,
        // so looking at the first three bytes would not be enough.
        QTest::newRow("texto con nombre gif")
            << "a.gif" << QByteArray("GIF no") << "El archivo no es una imagen GIF válida";
        // The eight bytes are the correct PNG signature and what follows is plain text, so this
        // row passes a signature check and must be stopped by the decoding.
        QTest::newRow("png que no se decodifica")
            << "logo.png" << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("no es una imagen")
            << "El archivo no es una imagen PNG válida";
        // The first 40 bytes hold the signature (8) and the whole header chunk (25), 33 in all,
        // and then the file breaks off. Size and type can be read from it, but the picture cannot.
        QTest::newRow("png cortado") << "logo.png" << imagenOpciones("PNG", Qt::green).left(40)
                                     << "El archivo no es una imagen PNG válida";
        // The signature plus 2 × 1024 × 1024 bytes is 8 bytes over the limit. The content is no
        // valid PNG either, so getting the size message shows that the size is judged before the
        // image is decoded.
        QTest::newRow("demasiado grande")
            << "grande.png" << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2 * 1024 * 1024, 'x')
            << "El logo no puede ocupar más de 2 MB";
    }
    void logoRechazado() {
        QFETCH(QString, nombre);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, aviso);
        auto *s = abrir<MiNegocioScreen>("/opciones/negocio");
        QVERIFY(!s->elegirLogo(nombre, bytes));
        QVERIFY(qxtest::textosAvisos(ventana()).contains(aviso));
        // A refused file leaves no name behind, so a later save has no logo to upload.
        QVERIFY(s->nombreLogoElegido().isEmpty());
    }

    // The upload fails after the row was saved: the warning, no success message, the
    // page stays with the picked image, and the row keeps its previous logo.
    void subidaFallidaNoCierra() {
        // A file where the company's folder would go: the upload cannot write.
        QDir().mkpath(
            QString::fromStdString(e_->backend->opciones().carpetaDatos + "/storage/logos"));
        // The parent folder was made just above, and now a plain file takes the name of the
        // company's folder. The backend cannot create a folder there, which makes the upload fail
        // without touching the database.
        QFile bloqueo(QString::fromStdString(carpetaLogos()));
        QVERIFY(bloqueo.open(QIODevice::WriteOnly));
        bloqueo.close();
        auto *s = abrir<MiNegocioScreen>("/opciones/negocio");
        s->campo("cif")->setText(QStringLiteral("B99999999"));
        QVERIFY(s->elegirLogo(QStringLiteral("logo.png"), imagenOpciones("PNG", Qt::red)));
        esperar(s->guardar());
        QCOMPARE(router().paginaActual(), s);
        const QStringList a = qxtest::textosAvisos(ventana());
        // Checked before `first()`, which needs a list that is not empty.
        QVERIFY(!a.isEmpty());
        // Compares just the beginning, because the rest is the reason given for the failure.
        QVERIFY(a.first().startsWith(QStringLiteral("Datos guardados. Error al subir el logo: ")));
        QVERIFY(!a.contains(QStringLiteral("Datos guardados correctamente")));
        // The new tax number is in the row and the logo address is still null, so the data is
        // written apart from the address, which has to wait for a successful upload.
        QVERIFY(config()["cif"] == Json("B99999999"));
        QVERIFY(config()["logo_url"].is_null());
        QCOMPARE(e_->sesion().tenantConfig.value().cif, std::optional<std::string>("B99999999"));
        // The picked image and the enabled button let the user press save again without choosing
        // the file a second time.
        QCOMPARE(s->nombreLogoElegido(), QStringLiteral("logo.png"));
        QVERIFY(s->botonGuardar()->isEnabled());
    }

    // An update that changes no row is a failure: the page stays, memory unchanged.
    void sinFilaDeConfiguracion() {
        auto *s = abrir<MiNegocioScreen>("/opciones/negocio");
        // Deleted after the page has opened, so the form is loaded as usual and the save is the
        // first step to find no row.
        e_->backend->borrar(Query("config").eq("empresa_id", e_->empresa.empresaId), false);
        const TenantConfig antes = e_->sesion().tenantConfig.value();
        s->campo("cif")->setText(QStringLiteral("B11111111"));
        esperar(s->guardar());
        QCOMPARE(router().paginaActual(), s);
        QVERIFY(qxtest::textosAvisos(ventana()).contains(
            QStringLiteral("Error: No se encontró la configuración de la empresa")));
        // Compares the whole settings, so not even the edited tax number may reach memory when
        // nothing was stored.
        QVERIFY(e_->sesion().tenantConfig.value() == antes);
    }

    // The PIN is 4 to 6 digits typed twice; a blank razón social stops the save.
    void validacion_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("repetido");
        // An empty text here means that the error label must stay hidden.
        QTest::addColumn<QString>("errorPin");
        QTest::addColumn<bool>("errorNombre");
        QTest::newRow("nombre en blanco") << "   "
                                          << ""
                                          << ""
                                          << "" << true;
        QTest::newRow("pin corto") << "Bar"
                                   << "123"
                                   << "123"
                                   << "El PIN debe tener de 4 a 6 cifras" << false;
        QTest::newRow("pin distinto") << "Bar"
                                      << "1234"
                                      << "1235"
                                      << "Los dos PIN no coinciden" << false;
        // A PIN typed in the second field alone must not pass for "no change", which is what two
        // empty fields mean. The message is the one about length, so the first field's length is
        // judged before the two are compared.
        QTest::newRow("solo la repetición") << "Bar"
                                            << ""
                                            << "1234"
                                            << "El PIN debe tener de 4 a 6 cifras" << false;
    }
    void validacion() {
        QFETCH(QString, nombre);
        QFETCH(QString, pin);
        QFETCH(QString, repetido);
        QFETCH(QString, errorPin);
        QFETCH(bool, errorNombre);
        const Json antes = config();
        auto *s = abrir<MiNegocioScreen>("/opciones/negocio");
        s->campo("nombre")->setText(nombre);
        s->campo("pinAdmin")->setText(pin);
        s->campo("pinRepetido")->setText(repetido);
        esperar(s->guardar());
        QCOMPARE(router().paginaActual(), s);
        // The row as a whole must be untouched: one wrong field stops the save of the others too.
        QVERIFY(config() == antes);
        auto *ep = s->findChild<QLabel *>(QStringLiteral("errorPin"));
        QCOMPARE(ep->isVisibleTo(s), !errorPin.isEmpty());
        if (!errorPin.isEmpty()) QCOMPARE(ep->text(), errorPin);
        bool vistoNombre = false;
        // These labels are looked up by their text, and a hidden one does not count, since a label
        // may exist before its error is shown.
        for (auto *l : s->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("Campo obligatorio") && l->isVisibleTo(s))
                vistoNombre = true;
        QCOMPARE(vistoNombre, errorNombre);
    }

    // ---------------------------------------------------------------- modules

    void modulosGuardan() {
        auto *s = abrir<ModulosScreen>("/opciones/modulos");
        QVERIFY(s);
        auto *menos = s->control<QPushButton>(QStringLiteral("menosInterior"));
        // The steppers belong to the tables switch and start hidden, because the switch is off in
        // a new company.
        QVERIFY(!menos->isVisibleTo(s));
        QTest::mouseClick(s->control<Interruptor>(QStringLiteral("switchMesas")), Qt::LeftButton);
        QVERIFY(menos->isVisibleTo(s));
        // At zero tables the minus button is disabled, so the count cannot go below zero.
        QVERIFY(!menos->isEnabled());
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(s->control<QPushButton>(QStringLiteral("masInterior")),
                              Qt::LeftButton);
        // Three additions and this subtraction leave 2 inside; the terrace gets one addition and
        // ends at 1. The order matters, as a click on the disabled button would do nothing.
        QTest::mouseClick(menos, Qt::LeftButton);
        QTest::mouseClick(s->control<QPushButton>(QStringLiteral("masTerraza")), Qt::LeftButton);
        QTest::mouseClick(s->control<Interruptor>(QStringLiteral("switchControlHorario")),
                          Qt::LeftButton);
        // Hidden steppers are still saved.
        QTest::mouseClick(s->control<Interruptor>(QStringLiteral("switchMesas")), Qt::LeftButton);
        esperar(s->guardar());
        const Json c = config();
        QVERIFY(c["modulo_control_horario"] == Json(true));
        // The switch went on and off again, so it is stored as off, yet the counts 2 and 1 are
        // kept for the day it is turned on.
        QVERIFY(c["tpv_mesas"] == Json(false));
        QCOMPARE(c["mesas_interior"].get<int>(), 2);
        QCOMPARE(c["mesas_terraza"].get<int>(), 1);
        QVERIFY(c["tpv_codigo_busqueda"] == Json(false));
        const TenantConfig t = e_->sesion().tenantConfig.value();
        QVERIFY(t.moduloControlHorario);
        QCOMPARE(t.mesasInterior, 2);
        QVERIFY(qxtest::textosAvisos(ventana()).contains(QStringLiteral("Configuración guardada")));
        // Unlike the business data page, this one stays open after a successful save.
        QCOMPARE(router().paginaActual(), s);
    }

    // The certificate loaded from a PKCS#12 file (a wrong password first), stored with
    // its key encrypted; then the activation in production with the program's version.
    void certificadoYActivacion() {
        const auto certs = qxtest::CertificadosPrueba::crear();
        // Making the test certificates may fail on a machine without the needed tool; the test is
        // then skipped with the reason and not counted as failed.
        if (!certs.ok) QSKIP(qPrintable(certs.error));
        QString error;
        // Packs the client's certificate and key into one PKCS#12 file protected by the password
        // that the second try below uses.
        QVERIFY2(qxtest::CertificadosPrueba::openssl(certs.carpeta,
                                                     {"pkcs12", "-export", "-in", "cliente.crt",
                                                      "-inkey", "cliente.key", "-out",
                                                      "cliente.p12", "-passout", "pass:secreta"},
                                                     error),
                 qPrintable(error));
        // Set before the page opens, because the page takes the version from the application and
        // the activation stores it.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.4.5"));
        auto *s = abrir<ModulosScreen>("/opciones/modulos");
        // The activation state, the version and the certificate's text may arrive at different
        // moments, so each is waited for before anything is pressed.
        QTRY_VERIFY(!s->cargandoVerifactu());
        QTRY_VERIFY(!s->version().isEmpty());
        QTRY_VERIFY(s->control<QLabel>(QStringLiteral("textoCertificado"))
                        ->text()
                        .startsWith(QStringLiteral("Sin certificado")));

        QTest::mouseClick(s->control<QPushButton>(QStringLiteral("botonCertificado")),
                          Qt::LeftButton);
        DialogCertificado *d = nullptr;
        QTRY_VERIFY(
            (d = qxtest::dialogoAbierto<DialogCertificado>(QStringLiteral("dialogoCertificado"))));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("botonArchivoCertificado")),
                          Qt::LeftButton);
        QVERIFY(responderAbrir(certs.carpeta + QStringLiteral("/cliente.p12")));
        d->campoContrasena()->setText(QStringLiteral("otra"));
        // The button shows the file's name once the dialog has taken the file in. Saving earlier
        // could test a missing file in place of a wrong password.
        QTRY_VERIFY(
            d->findChild<QPushButton *>(QStringLiteral("botonArchivoCertificado"))->text() ==
            QStringLiteral("cliente.p12"));
        esperar(d->guardar());
        QCOMPARE(d->etiquetaError()->text(),
                 QStringLiteral("La contraseña del certificado no es correcta"));
        // The dialog stayed open with the file still chosen, so only the password is corrected.
        d->campoContrasena()->setText(QStringLiteral("secreta"));
        QTest::mouseClick(d->botonGuardar(), Qt::LeftButton);
        QTRY_VERIFY(s->control<QLabel>(QStringLiteral("textoCertificado"))
                        ->text()
                        .startsWith(QStringLiteral("cliente · válido hasta el ")));
        const Json guardado = esperar(
            e_->backend->rpc("get_verifactu_certs", Json{{"p_empresa_id", e_->empresa.empresaId}}));
        // Compares parsed certificates and not their texts, so a difference in line breaks or in
        // extra text around the PEM block does not matter.
        QCOMPARE(
            QSslCertificate(QByteArray::fromStdString(guardado[0]["cert_pem"].get<std::string>())),
            QSslCertificate(certs.clientePem));
        // Both keys are parsed and written out again by the same code, which brings them to one
        // format before the comparison. It also shows that this call returns the key readable
        // again.
        QCOMPARE(
            QSslKey(QByteArray::fromStdString(guardado[0]["key_pem"].get<std::string>()), QSsl::Rsa)
                .toPem(),
            QSslKey(certs.clienteClavePem, QSsl::Rsa).toPem());
        // Reads the table directly, without the call that decrypts, to see what is really stored.
        // A PEM key in clear would contain the words searched for here.
        const Json fila = e_->backend->seleccionar(
            Query("verifactu_certificados").eq("empresa_id", e_->empresa.empresaId))[0];
        QVERIFY(fila["key_pem_cifrada"].get<std::string>().find("PRIVATE KEY") ==
                std::string::npos);

        // Production, then the confirmation.
        QVERIFY(s->activacionOfrecida());
        QTest::mouseClick(s->control<QPushButton>(QStringLiteral("chipProduccion")),
                          Qt::LeftButton);
        QCOMPARE(s->entornoElegido(), std::string("produccion"));
        // One second of margin, so that a date stored with fewer decimals than the clock does not
        // seem to be earlier than the click.
        const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
        QVERIFY(responderActivacion(s, "botonActivarVerifactu"));
        QTRY_VERIFY(s->verifactu().activo);
        const Json vf = e_->backend->seleccionar(
            Query("verifactu_sif_config").eq("empresa_id", e_->empresa.empresaId))[0];
        QVERIFY(vf["verifactu_activo"] == Json(true));
        QVERIFY(vf["entorno_aeat"] == Json("produccion"));
        // The version set at the start of the test must reach the row, and the installation number
        // is the company's own id.
        QVERIFY(vf["sistema_version"] == Json("3.4.5"));
        QVERIFY(vf["numero_instalacion"] == Json(e_->empresa.empresaId));
        QVERIFY(vf["sistema_nombre"] == Json("Quexal"));
        QVERIFY(vf["sistema_id"] == Json("QZ"));
        const std::string fecha = vf["fecha_activacion"].get<std::string>();
        QVERIFY(QString::fromStdString(fecha).endsWith(QLatin1Char('Z')));
        const auto leida = leerFechaIso(fecha);
        // The `&&` tests that the date could be read before its value is used; it must then fall
        // between the moment before the click and now.
        QVERIFY(leida && *leida >= antes && *leida <= QDateTime::currentDateTimeUtc());
        QVERIFY(qxtest::textosAvisos(ventana()).contains(
            QStringLiteral("VERI*FACTU activado correctamente")));
        QCOMPARE(s->control<QLabel>(QStringLiteral("textoActivoDesde"))->text(),
                 QStringLiteral("Activo desde ") + formatearFecha(*leida));
        // Once active, the switch is disabled, so the activation cannot be undone from this page.
        QVERIFY(!s->control<Interruptor>(QStringLiteral("switchVerifactu"))->isEnabled());
    }

    // Cancelling the confirmation writes nothing.
    void activacionCancelada() {
        auto *s = abrir<ModulosScreen>("/opciones/modulos");
        QTRY_VERIFY(s->activacionOfrecida());
        QVERIFY(responderActivacion(s, "botonCancelarActivar"));
        // The dialog must be gone before looking for traces; checked earlier, the missing row
        // would prove nothing.
        QTRY_VERIFY(!qxtest::dialogoAbierto<QDialog>(QStringLiteral("dialogoActivarVerifactu")));
        QVERIFY(!s->verifactu().activo);
        // No row at all, not one marked inactive: opening the page and asking for the confirmation
        // must not create it.
        QVERIFY(
            e_->backend
                ->seleccionar(Query("verifactu_sif_config").eq("empresa_id", e_->empresa.empresaId))
                .empty());
    }

    // Another device activated first: its date and environment stay.
    void activacionNoPisaOtra() {
        auto *s = abrir<ModulosScreen>("/opciones/modulos");
        // The page must have read "not active" before the row is inserted below. In the opposite
        // order it would find the company active and there would be nothing to confirm.
        QTRY_VERIFY(s->activacionOfrecida());
        Json fila = Json::object();
        fila["empresa_id"] = e_->empresa.empresaId;
        fila["verifactu_activo"] = true;
        fila["fecha_activacion"] = "2025-03-05T09:00:00.000Z";
        fila["entorno_aeat"] = "preproduccion";
        e_->backend->insertar("verifactu_sif_config", fila, false);
        // Chosen to differ from the stored environment, so that overwriting the other device's row
        // would show in the checks.
        s->elegirEntorno("produccion");
        QVERIFY(responderActivacion(s, "botonActivarVerifactu"));
        // The page ends up active as well, by taking over the stored row, and so it shows that
        // row's date and not today's.
        QTRY_VERIFY(s->verifactu().activo);
        const Json vf = e_->backend->seleccionar(
            Query("verifactu_sif_config").eq("empresa_id", e_->empresa.empresaId))[0];
        QVERIFY(vf["fecha_activacion"] == Json("2025-03-05T09:00:00.000Z"));
        QVERIFY(vf["entorno_aeat"] == Json("preproduccion"));
        QVERIFY(qxtest::textosAvisos(ventana()).contains(
            QStringLiteral("VERI*FACTU ya estaba activado en esta empresa")));
        QCOMPARE(s->control<QLabel>(QStringLiteral("textoActivoDesde"))->text(),
                 QStringLiteral("Activo desde 05/03/2025"));
    }

    // A failed read offers no activation (it could hide an active company).
    void lecturaFallidaNoOfreceActivar() {
        // Prepared before the page opens, because the page reads this table as it loads; one
        // failure is enough to spoil that read.
        e_->backend->fallos().fallarSiguientes("verifactu_sif_config", 1);
        auto *s = abrir<ModulosScreen>("/opciones/modulos");
        QTRY_VERIFY(!s->cargandoVerifactu());
        // Having finished loading and having read correctly are separate states. After a failure
        // the page must not take "no data" for "not active".
        QVERIFY(!s->lecturaVerifactuCorrecta());
        QVERIFY(!s->activacionOfrecida());
        QVERIFY(!s->control<Interruptor>(QStringLiteral("switchVerifactu"))->isEnabled());
        QVERIFY(s->control<QLabel>(QStringLiteral("avisoLecturaVerifactu")));
        // The test environment stays marked and production cannot be chosen, so a page that does
        // not know the company's state does not lead towards a real activation.
        QVERIFY(s->control<QPushButton>(QStringLiteral("chipPreproduccion"))->isChecked());
        QVERIFY(!s->control<QPushButton>(QStringLiteral("chipProduccion"))->isEnabled());
    }
};

// Provides main with a QApplication, which the widgets need, and runs the private slots as tests,
// with init and cleanup around each one and once per row where a matching _data slot exists.
QTEST_MAIN(TestOpciones)
#include "sesion/router/rutas.h"
#include "test_opciones.moc"
