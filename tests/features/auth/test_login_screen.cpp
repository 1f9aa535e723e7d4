// The sign-in page inside the whole program on the embedded backend: the form and its
// errors, remembering an account through the role and PIN dialogs, the saved-company
// cards with their quick sign-in, the removal of a card, and the page's layouts.

#include "app/quexal_app.h"
#include "core/backend/backend_error.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/platform/escritorio.h"
#include "features/auth/dialog_crear_pin.h"
#include "features/auth/dialog_tipo_dispositivo.h"
#include "features/auth/dialogos_acceso.h"
#include "features/auth/login_screen.h"
#include "features/auth/tarjeta_empresa.h"
#include "shared/services/alta_empresa.h"
#include "shared/services/device_accounts_service.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"
#include "support/avisos.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace qx;

namespace {

// How the next sign-ins behave: the real one, a network error from the backend, an answer that
// comes late, or an exception that is not an AuthError. The page has a different text for each
// failure.
enum class ModoAcceso { Normal, SinRed, SinRespuesta, Excepcion };

// The in-memory SQLite backend with a sign-in that can be made to fail or lag. In Normal mode
// accounts and passwords are really checked, so a wrong password needs no mode of its own.
class BackendPruebaLogin : public qxtest::BackendConPausas {
public:
    using BackendConPausas::BackendConPausas;
    ModoAcceso modo = ModoAcceso::Normal;
    QStringList accesos;  // "email|password" of every sign-in asked for

    QCoro::Task<AuthSession> signInWithPassword(std::string email, std::string password) override {
        // Noted before any failure, so the list counts attempts, not successes. The bar between
        // the two makes a lost or added space in either part show up in a comparison.
        accesos << QString::fromStdString(email + "|" + password);
        if (modo == ModoAcceso::SinRed) throw AuthError("network request failed");
        if (modo == ModoAcceso::Excepcion) throw std::runtime_error("socket cerrado");
        // A real pause of 40 ms, which a FakeClock does not shorten. Under a FakeClock the page's
        // time limit therefore ends first; with the real clock the sign-in simply goes through a
        // little later.
        if (modo == ModoAcceso::SinRespuesta) co_await qxtest::pausaReal(40);
        // The arguments came by value, so the coroutine still owns them after the pause and can
        // move them on.
        co_return co_await SqliteBackend::signInWithPassword(std::move(email), std::move(password));
    }
};

CuentaGuardada cuentaGuardada(const std::string &email, const std::string &nombre,
                              RolDispositivo rol, std::optional<std::string> logo = std::nullopt) {
    // The company id is made up from the e-mail and never matches the one the backend gave. A test
    // that later finds the real id knows that the account was saved anew.
    CuentaGuardada c;
    c.email = email;
    c.empresaId = "e-" + email;
    c.nombreEmpresa = nombre;
    c.logoUrl = std::move(logo);
    c.rol = rol;
    return c;
}

// Flattens the accounts to "email|company" in their stored order, so that one comparison checks
// content and order together.
QStringList correos(const std::vector<CuentaGuardada> &cs) {
    QStringList r;
    for (const auto &c : cs) r << QString::fromStdString(c.email + "|" + c.nombreEmpresa);
    return r;
}

}  // namespace

// Each test runs the whole program on a fresh backend and fresh preferences. The usual course is
// to put remembered accounts in place, call abrir, work the page with real clicks and keys, and
// then read the outcome from the router, the session, the backend's list of attempts and the
// stored preferences.
class TestLoginScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendPruebaLogin> backend_;
    std::unique_ptr<PreferenciasMemoria> prefs_;
    // Holds references to the backend and the preferences, so it must go before them. It is
    // declared after both, which makes the default destruction order right as well.
    std::unique_ptr<QuexalApp> app_;
    EmpresaCreada bar_;

    // --- fixture ----------------------------------------------------------------------

    void abrir(const QString &webRegistro = QStringLiteral("https://alta.quexal.example")) {
        // Whatever the page should find at start, such as remembered accounts or a broken key, has
        // to be in the preferences before this runs. Everything after it is what the user sees.
        AjustesArranque a;
        a.soporteEmail = QStringLiteral("soporte@quexal.example");
        a.soporteNombre = QStringLiteral("Soporte");
        a.webRegistro = webRegistro;
        app_ = std::make_unique<QuexalApp>(*backend_, *prefs_, a);
        app_->iniciar();
        app_->ventana().resize(1000, 700);
        app_->ventana().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app_->ventana()));
        // The page reads its accounts asynchronously; until that has ended it is not settled
        // whether cards or the form will show.
        QTRY_VERIFY(pagina() && !pagina()->cargando());
    }
    // Null as soon as the router shows another page, so it must not be used after a sign-in has
    // moved on. That is also why abrir tests it for null while polling.
    LoginScreen *pagina() const {
        return qobject_cast<LoginScreen *>(app_->router().paginaActual());
    }
    QWidget *ventana() const { return &app_->ventana(); }
    // A new service on the same preferences. What it reads was therefore really stored by the
    // page, not kept in some object's memory.
    DeviceAccountsService cuentas() { return DeviceAccountsService(*prefs_); }
    // Stores an account as an earlier use of the device would have, without opening any dialog.
    // The order of the calls becomes the order of the cards.
    void recordar(const CuentaGuardada &c, const std::string &password, const std::string &pin) {
        auto s = cuentas();
        qxtest::esperar(s.guardarCuenta(c, password));
        qxtest::esperar(s.guardarPin(c.email, pin));
    }
    QStringList clavesGuardadas() const {
        QStringList r;
        // Keeps only the keys starting with "qx_", which are the ones this feature writes, so that
        // other settings of the program do not disturb the comparisons.
        for (const auto &[k, v] : prefs_->valores())
            if (k.startsWith("qx_")) r << k;
        return r;
    }
    void escribir(const QString &email, const QString &password) {
        pagina()->campoEmail()->setText(email);
        pagina()->campoPassword()->setText(password);
    }
    void marcarRecordar() {
        // Clicks 4 pixels from the right end of the row, far from its left side, to show that the
        // whole row reacts. It is a toggle, so call it once, on a row that is not ticked yet.
        auto *fila = pagina()->findChild<QWidget *>("filaRecordar");
        QTest::mouseClick(fila, Qt::LeftButton, {}, QPoint(fila->width() - 4, fila->height() / 2));
        QVERIFY(pagina()->recordar());
    }
    template <typename T> T *esperarDialogo(const char *nombre) {
        // QTRY_VERIFY leaves through a plain return, which does not compile in a function that
        // returns a pointer; the inner lambda returns nothing and so can hold it. It waits until
        // the dialog both exists and is visible, since keys sent earlier could be lost.
        T *d = nullptr;
        [&] {
            QTRY_VERIFY((d = ventana()->findChild<T *>(QLatin1String(nombre))) && d->isVisible());
        }();
        return d;
    }
    static void teclear(QDialog *d, const QString &digitos) {
        for (QChar c : digitos)
            QTest::keyClick(d->windowHandle(), Qt::Key(Qt::Key_0 + c.digitValue()));
    }
    QStringList avisos() const { return qxtest::textosAvisos(ventana()); }
    QList<TarjetaEmpresa *> tarjetas() const { return pagina()->findChildren<TarjetaEmpresa *>(); }
    TarjetaEmpresa *tarjeta(const std::string &email) const {
        // Hidden cards are passed over, because a card taken off the page may exist for a while
        // before it is deleted.
        for (auto *t : tarjetas())
            if (t->cuenta().email == email && t->isVisible()) return t;
        return nullptr;
    }

private Q_SLOTS:
    // QTest calls this before every test function and again before every data row, so rows cannot
    // affect each other.
    void init() {
        QXTheme::light().aplicar();
        backend_ = [] {
            SqliteBackendOptions o = qxtest::opcionesEnMemoria();
            return std::make_unique<BackendPruebaLogin>(std::move(o));
        }();
        prefs_ = std::make_unique<PreferenciasMemoria>();
        // The password ends in a space on purpose: any step that trimmed it on the way to the
        // backend or the store would make the sign-in fail.
        bar_ = crearEmpresa(*backend_, "ana@bar.es", "clave con espacio ", "Bar Ana");
        // The version belongs to the application object, which outlives the test, so the value set
        // by one row is cleared here.
        QCoreApplication::setApplicationVersion(QString());
    }
    // Runs after each row, also when it failed half way, which is why the program may not exist
    // yet.
    void cleanup() {
        if (app_) {
            // Leave the signed-in pages before the program goes, as a sign-out does.
            if (backend_->currentSession()) qxtest::esperar(app_->auth().logout());
            QTest::qWait(20);
            // Carries out the deletions queued with deleteLater now, while the program, the
            // backend and the preferences that those objects may use are still there.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The program goes first because it refers to the other two.
        app_.reset();
        backend_.reset();
        prefs_.reset();
    }

    // --- form ----------------------------------------------------------------------------

    void formularioSinCuentas_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("pie");
        QTest::newRow("sin versión") << ""
                                     << "Quexal v · by Fendral";
        QTest::newRow("con versión") << "3.2.1"
                                     << "Quexal v3.2.1 · by Fendral";
    }
    void formularioSinCuentas() {
        QFETCH(QString, version);
        QFETCH(QString, pie);
        QCoreApplication::setApplicationVersion(version);
        abrir();
        LoginScreen *p = pagina();
        QCOMPARE(p->vista(), LoginScreen::Vista::Formulario);
        QVERIFY(!p->findChild<QPushButton *>("botonVolver")->isVisible());
        // Focus arrives only once the window is active, so it is waited for. With no cards the
        // e-mail field gets it at once.
        QTRY_COMPARE(ventana()->focusWidget(), p->campoEmail());
        QVERIFY(!p->recordar());
        QVERIFY(!p->findChild<QWidget *>("cajaError")->isVisible());
        QCOMPARE(p->campoPassword()->echoMode(), QLineEdit::Password);
        QCOMPARE(p->findChild<QLabel *>("pieVersion")->text(), pie);
        // The eye shows the password and hides it again.
        auto *ojo = p->findChild<QAction *>("accionOjo");
        ojo->trigger();
        QCOMPARE(p->campoPassword()->echoMode(), QLineEdit::Normal);
        ojo->trigger();
        QCOMPARE(p->campoPassword()->echoMode(), QLineEdit::Password);
    }

    // The link's colour is written into the label's rich text, where a palette change does not
    // reach it. The page has to rebuild the text when the theme changes, and this test fails if it
    // does not.
    void sigueElCambioDeAspecto() {
        abrir();
        auto *registro = pagina()->findChild<QLabel *>("enlaceRegistro");
        auto colorTexto = [](const QXTheme &t) { return t.colores().onSurfaceVariant.name(); };
        QVERIFY(registro->text().contains(colorTexto(QXTheme::light())));
        QXTheme::dark().aplicar();
        // On failure the message shows the label's text, and with it the colour that was really
        // there.
        QTRY_VERIFY2(registro->text().contains(colorTexto(QXTheme::dark())),
                     qPrintable(registro->text()));
        QXTheme::light().aplicar();
    }

    // A bare site gets the registration path with exactly one slash, with or without one at its
    // end. An address that already has the path stays as it is, and an empty setting gives an
    // empty URL instead of a bare path.
    void direccionRegistro_data() {
        QTest::addColumn<QString>("ajuste");
        QTest::addColumn<QString>("url");
        QTest::newRow("sitio") << "https://www.quexal.example"
                               << "https://www.quexal.example/registro";
        QTest::newRow("sitio con barra") << "https://www.quexal.example/"
                                         << "https://www.quexal.example/registro";
        QTest::newRow("página completa") << "https://alta.quexal.example/registro"
                                         << "https://alta.quexal.example/registro";
        QTest::newRow("sin ajuste") << ""
                                    << "";
    }
    void direccionRegistro() {
        QFETCH(QString, ajuste);
        QFETCH(QString, url);
        QCOMPARE(LoginScreen::direccionRegistro(ajuste).toString(), url);
    }

    // With no registration page set, "Regístrate" tells where accounts come from.
    void registroSinDireccionRemiteASoporte() {
        abrir(QString());
        auto *registro = pagina()->findChild<QLabel *>("enlaceRegistro");
        QVERIFY(registro);
        // Nothing has been announced before the click, so the notice below can only come from the
        // link.
        QVERIFY(avisos().isEmpty());
        // Raises the signal that QLabel sends when a link is clicked, which saves finding the
        // link's position inside the rich text.
        Q_EMIT registro->linkActivated(QStringLiteral("registro"));
        QTRY_COMPARE(avisos(), QStringList{QString::fromUtf8(LoginScreen::kSinRegistro)});
    }

    // "Regístrate" opens the registration page in the browser; where the system has none
    // to open it with, the page's address is told instead.
    void registroAbreElNavegador_data() {
        QTest::addColumn<bool>("abre");
        QTest::newRow("con navegador") << true;
        QTest::newRow("sin navegador") << false;
    }
    void registroAbreElNavegador() {
        QFETCH(bool, abre);
        // Stands in for the desktop services: it notes each address asked for and answers as the
        // row says, so no real browser opens during the tests.
        struct Navegador : Escritorio {
            bool abre = true;
            QList<QUrl> pedidas;
            QCoro::Task<bool> puedeAbrir(QUrl) override { co_return abre; }
            bool abrir(const QUrl &url) override {
                pedidas << url;
                return abre;
            }
            QString anadirAlCalendario(const EventoCalendario &) override { return {}; }
            void copiarTexto(const QString &) override {}
        };
        auto propio = std::make_unique<Navegador>();
        // Ownership passes to the installed desktop below; this plain pointer serves to read the
        // record and is valid only until the former desktop is put back.
        Navegador *navegador = propio.get();
        navegador->abre = abre;
        // Installed before the program starts and kept until the end; the former one is returned
        // so that it can be restored.
        std::unique_ptr<Escritorio> antes = instalarEscritorio(std::move(propio));
        abrir();
        auto *registro = pagina()->findChild<QLabel *>("enlaceRegistro");
        QVERIFY(registro);
        Q_EMIT registro->linkActivated(QStringLiteral("registro"));
        // Compared without waiting: the address is opened within the signal itself. The path has
        // been added to the bare site that abrir sets by default.
        QCOMPARE(navegador->pedidas,
                 QList<QUrl>{QUrl(QStringLiteral("https://alta.quexal.example/registro"))});
        if (abre) {
            QVERIFY(avisos().isEmpty());  // notices are shown at once
        } else {
            QTRY_COMPARE(avisos(), QStringList{QStringLiteral(
                                       "No se pudo abrir el navegador. La página de registro es "
                                       "https://alta.quexal.example/registro")});
        }
        instalarEscritorio(std::move(antes));
    }

    void camposIncompletosNoHacenNada_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("sin email") << ""
                                   << "x";
        QTest::newRow("email de espacios") << "   "
                                           << "x";
        QTest::newRow("sin contraseña") << "ana@bar.es"
                                        << "";
    }
    void camposIncompletosNoHacenNada() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        abrir();
        escribir(email, password);
        // Tries the three ways to submit: the button and the Return key in either field. A check
        // made only in the button would miss the other two.
        QTest::mouseClick(pagina()->botonEntrar(), Qt::LeftButton);
        QTest::keyClick(pagina()->campoEmail(), Qt::Key_Return);
        QTest::keyClick(pagina()->campoPassword(), Qt::Key_Return);
        // Gives an attempt that was wrongly started time to reach the backend before its absence
        // is checked.
        QTest::qWait(20);
        QVERIFY(backend_->accesos.isEmpty());
        QVERIFY(!pagina()->ocupado());
        QCOMPARE(pagina()->error(), std::nullopt);
    }

    // In each row the account exists; what varies is the password or how the backend answers. The
    // text of the last row carries the exception's own message after the colon.
    void erroresDeAcceso_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("contraseña incorrecta")
            << "otra" << int(ModoAcceso::Normal) << "Email o contraseña incorrectos";
        QTest::newRow("sin red") << "clave con espacio " << int(ModoAcceso::SinRed)
                                 << "Sin conexión a internet";
        QTest::newRow("sin respuesta") << "clave con espacio " << int(ModoAcceso::SinRespuesta)
                                       << "Sin respuesta del servidor. Comprueba tu conexión.";
        QTest::newRow("fallo inesperado") << "clave con espacio " << int(ModoAcceso::Excepcion)
                                          << "Error de conexión: socket cerrado";
    }
    void erroresDeAcceso() {
        QFETCH(QString, password);
        QFETCH(int, modo);
        QFETCH(QString, texto);
        FakeClock reloj;  // the 15 s limit ends at once; the hanging sign-in really waits
        // Installed before the program opens. Declared after the clock it points to, so it is
        // undone first when the test ends.
        Clock::Instalado instalado(&reloj);
        abrir();
        // Set once the page is up, so that only the sign-in is affected.
        backend_->modo = ModoAcceso(modo);
        escribir(QStringLiteral("ana@bar.es"), password);
        QTest::keyClick(pagina()->campoPassword(), Qt::Key_Return);
        QTRY_COMPARE(pagina()->error(), std::optional<QString>(texto));
        QVERIFY(!pagina()->ocupado());
        QVERIFY(pagina()->botonEntrar()->isEnabled());
        QCOMPARE(pagina()->botonEntrar()->text(), QStringLiteral("Entrar"));
        auto *caja = pagina()->findChild<QWidget *>("cajaError");
        QVERIFY(caja->isVisible());
        QCOMPARE(caja->findChild<QLabel *>("textoError")->text(), texto);
        // A failed attempt has to undo everything it started: the redirect is free again, nobody
        // is signed in and the page has not changed. A redirect left suppressed would hold up the
        // next, good sign-in.
        QVERIFY(!app_->notifier().suppressRedirect());
        QVERIFY(!app_->sesion().currentUser.value());
        QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kLogin));
        // The next attempt clears the box and goes on.
        backend_->modo = ModoAcceso::Normal;
        escribir(QStringLiteral("ana@bar.es"), QStringLiteral("clave con espacio "));
        QTest::mouseClick(pagina()->botonEntrar(), Qt::LeftButton);
        // The second attempt uses the same page, so reaching the user selection also shows that no
        // state of the failed one was left behind.
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
    }

    // The late answer keeps the first attempt open while the others are tried.
    void unAccesoCadaVez() {
        abrir();
        backend_->modo = ModoAcceso::SinRespuesta;
        escribir(QStringLiteral("ana@bar.es"), QStringLiteral("clave con espacio "));
        QTest::mouseClick(pagina()->botonEntrar(), Qt::LeftButton);
        QVERIFY(pagina()->ocupado());
        QVERIFY(!pagina()->botonEntrar()->isEnabled());
        // While busy the button gives up its text for the indicator, and takes it back when the
        // attempt ends.
        QCOMPARE(pagina()->botonEntrar()->text(), QString());
        QVERIFY(pagina()->findChild<QWidget *>("indicadorEntrar")->isVisible());
        QTest::keyClick(pagina()->campoPassword(), Qt::Key_Return);
        // Calls the slot directly, past the disabled button: the guard against a second sign-in
        // has to be in login itself.
        pagina()->login();
        QCOMPARE(backend_->accesos.size(), 1);
        // The first attempt is not harmed by the refused ones. No FakeClock is installed here, so
        // the 40 ms pause stays well within the limit and the sign-in completes.
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
    }

    void cuentaDeProveedorSinEmpresa() {
        // This account has no company, and its address is the one abrir sets as soporteEmail. It
        // goes to the company registration instead of the user selection.
        backend_->crearCuenta("soporte@quexal.example", "soporte-1");
        abrir();
        escribir(QStringLiteral("soporte@quexal.example"), QStringLiteral("soporte-1"));
        QTest::mouseClick(pagina()->botonEntrar(), Qt::LeftButton);
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kRegistroEmpresa));
        QVERIFY(app_->sesion().currentUser.value()->esProveedor);
    }

    // --- remembering an account ------------------------------------------------------

    void recordarRechazado_data() {
        QTest::addColumn<bool>("omitirRol");
        QTest::newRow("Omitir en el rol") << true;
        QTest::newRow("Cancelar en el PIN") << false;
    }
    void recordarRechazado() {
        QFETCH(bool, omitirRol);
        abrir();
        escribir(QStringLiteral("ana@bar.es"), QStringLiteral("clave con espacio "));
        marcarRecordar();
        QTest::mouseClick(pagina()->botonEntrar(), Qt::LeftButton);
        auto *rol = esperarDialogo<DialogTipoDispositivo>("dialogoTipoDispositivo");
        // Signed in already; the redirect waits for the dialogs.
        QVERIFY(app_->sesion().currentUser.value());
        // Without this hold the router would leave the page as soon as the user was signed in, and
        // the dialogs would go with it.
        QVERIFY(app_->notifier().suppressRedirect());
        if (omitirRol) {
            QTest::mouseClick(rol->findChild<QPushButton *>("botonOmitir"), Qt::LeftButton);
        } else {
            QTest::mouseClick(rol->findChild<QAbstractButton *>("botonTipo_tpv"), Qt::LeftButton);
            auto *pin = esperarDialogo<DialogCrearPin>("dialogoCrearPin");
            QTest::mouseClick(pin->pad()->findChild<QPushButton *>("botonCancelar"),
                              Qt::LeftButton);
        }
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        QCOMPARE(ventana()->findChild<DialogCrearPin *>("dialogoCrearPin"), nullptr);
        // Not even the encryption key has been made, since nothing got as far as being stored.
        QCOMPARE(clavesGuardadas(), QStringList{});
        // The hold has to be lifted on this path too, although nothing was saved.
        QVERIFY(!app_->notifier().suppressRedirect());
    }

    void recordarGuardaLaCuenta() {
        // Ana is already remembered (first) with an old role and PIN; Luis after her.
        recordar(cuentaGuardada("ana@bar.es", "Bar Ana", RolDispositivo::comandero), "vieja",
                 "1111");
        // Before the sign-in the order is Ana, Luis. Saving Ana again has to move her behind Luis,
        // which the comparison of the list checks below.
        recordar(cuentaGuardada("luis@taller.es", "Taller Luis", RolDispositivo::tpv), "luis",
                 "2222");
        abrir();
        QCOMPARE(pagina()->vista(), LoginScreen::Vista::Tarjetas);
        QTest::mouseClick(pagina()->findChild<QPushButton *>("botonAnadirEmpresa"), Qt::LeftButton);
        QCOMPARE(pagina()->vista(), LoginScreen::Vista::Formulario);
        QVERIFY(pagina()->findChild<QPushButton *>("botonVolver")->isVisible());
        // A leading space in the e-mail goes; the password keeps its trailing space.
        escribir(QStringLiteral("  ana@bar.es"), QStringLiteral("clave con espacio "));
        marcarRecordar();
        QTest::mouseClick(pagina()->botonEntrar(), Qt::LeftButton);
        auto *rol = esperarDialogo<DialogTipoDispositivo>("dialogoTipoDispositivo");
        QTest::mouseClick(rol->findChild<QAbstractButton *>("botonTipo_gestion"), Qt::LeftButton);
        auto *pin = esperarDialogo<DialogCrearPin>("dialogoCrearPin");
        QCOMPARE(pin->pad()->findChild<QLabel *>("subtituloPin")->text(),
                 QStringLiteral("Se usará para acceso rápido a \"Bar Ana\""));
        teclear(pin, "2468");
        // The second entry must wait for the confirmation step; typed earlier, its digits could
        // fall on the pad that is going away.
        QTRY_COMPARE(pin->paso(), 2);
        teclear(pin, "2468");
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        // The password is sent to the backend once; the dialogs that follow do not sign in again.
        QCOMPARE(backend_->accesos, QStringList{"ana@bar.es|clave con espacio "});

        auto s = cuentas();
        const auto lista = qxtest::esperar(s.getCuentas());
        QCOMPARE(correos(lista), (QStringList{"luis@taller.es|Taller Luis", "ana@bar.es|Bar Ana"}));
        QCOMPARE(lista.back().rol, RolDispositivo::gestion);
        // The real company id has replaced the made-up one that cuentaGuardada gave.
        QCOMPARE(lista.back().empresaId, bar_.empresaId);
        QCOMPARE(qxtest::esperar(s.getPassword("ana@bar.es")),
                 std::optional<std::string>("clave con espacio "));
        QVERIFY(qxtest::esperar(s.verificarPin("ana@bar.es", "2468")));
        // The new PIN replaces the old one; the two do not both work.
        QVERIFY(!qxtest::esperar(s.verificarPin("ana@bar.es", "1111")));
        // Stored encrypted, never in clear.
        QCOMPARE(prefs_->valores().at("qx_pin_ana@bar.es").toString().size(), 49);
        // Searches for the first word of the password, so a value that was only partly hidden
        // would be caught too.
        QVERIFY(!prefs_->valores().at("qx_pwd_ana@bar.es").toString().contains("clave"));
    }

    void errorAlRecordarNoDejaTarjetaInservible() {
        // Puts an unusable encryption key in place before the program starts. The sign-in needs no
        // key and succeeds; the failure comes later, when the account is to be saved after both
        // dialogs.
        prefs_->escribir(QString::fromLatin1(DeviceAccountsService::kClave),
                         QStringLiteral("no-es-una-clave"));
        // The device lookup ends after the error shows.
        const auto consulta = backend_->retenerSelect("dispositivos");
        abrir();
        escribir(QStringLiteral("ana@bar.es"), QStringLiteral("clave con espacio "));
        marcarRecordar();
        QTest::mouseClick(pagina()->botonEntrar(), Qt::LeftButton);
        QTest::mouseClick(esperarDialogo<DialogTipoDispositivo>("dialogoTipoDispositivo")
                              ->findChild<QAbstractButton *>("botonTipo_tpv"),
                          Qt::LeftButton);
        auto *pin = esperarDialogo<DialogCrearPin>("dialogoCrearPin");
        teclear(pin, "1357");
        QTRY_COMPARE(pin->paso(), 2);
        teclear(pin, "1357");
        QTRY_COMPARE(
            pagina()->error(),
            std::optional<QString>(
                "Error al iniciar sesión: La clave de cifrado del dispositivo no es válida"));
        QVERIFY(!pagina()->ocupado());
        QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kLogin));
        QVERIFY(app_->sesion().currentUser.value());  // the sign-in itself stands
        // Saving has to be all or nothing: a card without its password or PIN could never sign in.
        // The only key left is the broken one written above, which is not replaced.
        QCOMPARE(correos(qxtest::esperar(cuentas().getCuentas())), QStringList{});
        QCOMPARE(clavesGuardadas(), QStringList{"qx_cipher_key_v1"});
        // Once the device is known the redirect moves the signed-in account on.
        consulta->abrir();
        // The error did not leave the redirect suppressed, so the session goes on without another
        // click.
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
    }

    // --- cards and quick sign-in -----------------------------------------------------

    void accesoRapido() {
        recordar(cuentaGuardada("luis@taller.es", "Taller Luis", RolDispositivo::tpv), "luis",
                 "2222");
        // Stored with an outdated name and a logo file that does not exist, to see which of the
        // two a successful sign-in refreshes.
        recordar(cuentaGuardada("ana@bar.es", "Nombre viejo", RolDispositivo::comandero,
                                "file:///no/existe.png"),
                 "clave con espacio ", "8080");
        abrir();
        QCOMPARE(pagina()->vista(), LoginScreen::Vista::Tarjetas);
        QCOMPARE(tarjetas().size(), 2);
        QTest::mouseClick(tarjeta("ana@bar.es"), Qt::LeftButton);
        auto *d = esperarDialogo<QDialog>("dialogoPin");
        QCOMPARE(d->findChild<QLabel *>("tituloPin")->text(), QStringLiteral("Nombre viejo"));
        QCOMPARE(d->findChild<LogoOInicial *>()->width(), 52);
        // Wrong PINs (Luis's among them) keep the dialog open, without limit.
        for (const char *malo : {"2222", "0000", "8081"}) {
            teclear(d, malo);
            QTRY_VERIFY(d->findChild<PinEntryWidget *>()->hayError());
            // Checking runs asynchronously. Typing goes on only when the pad is idle again, so
            // that no digit of the next PIN is lost.
            QTRY_VERIFY(!d->findChild<PinEntryWidget *>()->ocupado());
        }
        // PINs are checked on the device. A wrong one never causes a sign-in at the backend.
        QVERIFY(backend_->accesos.isEmpty());
        teclear(d, "8080");
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        // The right PIN releases the stored password, which reaches the backend with its trailing
        // space intact.
        QCOMPARE(backend_->accesos, QStringList{"ana@bar.es|clave con espacio "});
        QVERIFY(!app_->notifier().suppressRedirect());
        QCOMPARE(app_->sesion().currentUser.value()->empresaId, bar_.empresaId);
        // The card takes the company's current name in its old place; the role stays,
        // and settings without a logo keep the card's logo.
        const auto lista = qxtest::esperar(cuentas().getCuentas());
        // Unlike a sign-in with the form and "recordar", the quick one updates the card where it
        // stands: Ana is still second.
        QCOMPARE(correos(lista), (QStringList{"luis@taller.es|Taller Luis", "ana@bar.es|Bar Ana"}));
        QCOMPARE(lista[1].rol, RolDispositivo::comandero);
        QCOMPARE(lista[1].logoUrl, std::optional<std::string>("file:///no/existe.png"));
        QVERIFY(qxtest::esperar(cuentas().verificarPin("ana@bar.es", "8080")));
    }

    void accesoRapidoSinExito_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("PIN cancelado") << "cancelar"
                                       << "";
        QTest::newRow("contraseña borrada")
            << "sinPassword"
            << "No se encontró la contraseña guardada. Inicia sesión manualmente.";
        QTest::newRow("credenciales rechazadas")
            << "rechazada"
            << "No se pudo conectar con las credenciales guardadas.\n"
               "Usa \"Añadir otra empresa\" para volver a iniciar sesión.";
        QTest::newRow("sin red") << "sinRed"
                                 << "No se pudo conectar con las credenciales guardadas.\n"
                                    "Usa \"Añadir otra empresa\" para volver a iniciar sesión.";
    }
    void accesoRapidoSinExito() {
        QFETCH(QString, caso);
        QFETCH(QString, aviso);
        // For "rechazada" the store holds a password the backend does not accept, as if it had
        // been changed elsewhere. The other rows store the right one.
        recordar(cuentaGuardada("ana@bar.es", "Bar Ana", RolDispositivo::tpv),
                 caso == "rechazada" ? "ya no vale" : "clave con espacio ", "4321");
        if (caso == "sinPassword") prefs_->quitar(QStringLiteral("qx_pwd_ana@bar.es"));
        if (caso == "sinRed") backend_->modo = ModoAcceso::SinRed;
        // Taken after the row's own changes, so the comparison at the end sees only what the page
        // did.
        const auto antes = prefs_->valores();
        abrir();
        QTest::mouseClick(tarjeta("ana@bar.es"), Qt::LeftButton);
        auto *d = esperarDialogo<QDialog>("dialogoPin");
        if (caso == "cancelar")
            QTest::mouseClick(d->findChild<QPushButton *>("botonCancelar"), Qt::LeftButton);
        else
            teclear(d, "4321");
        // The PIN dialog closes in every row, also when the sign-in after it fails: the PIN itself
        // was right, so asking again would not help.
        QTRY_COMPARE(ventana()->findChild<QDialog *>("dialogoPin"), nullptr);
        if (aviso.isEmpty()) {
            // The absence of a notice cannot be waited for, so the page is given a moment in which
            // a wrong one would appear.
            QTest::qWait(30);
            QCOMPARE(avisos(), QStringList{});
        } else {
            QTRY_COMPARE(avisos(), QStringList{aviso});
        }
        // One attempt where a stored password was sent, none where the PIN was cancelled or the
        // password was missing.
        QCOMPARE(backend_->accesos.size(), caso == "rechazada" || caso == "sinRed" ? 1 : 0);
        // Back on the cards, nothing signed in, nothing changed.
        QTRY_VERIFY(!pagina()->ocupado());
        QCOMPARE(pagina()->vista(), LoginScreen::Vista::Tarjetas);
        QVERIFY(tarjeta("ana@bar.es"));
        QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kLogin));
        QVERIFY(!app_->notifier().suppressRedirect());
        // Compares the whole store, so a failed sign-in may not drop the card, touch its password
        // or leave a counter behind.
        QCOMPARE(prefs_->valores(), antes);
    }

    // Wrong PINs on a card: three are free, each further one makes the pad wait (no PIN,
    // not even the right one, is checked meanwhile), and the eighth locks the PIN: the
    // dialog gives way to the form, e-mail filled in, and the kept password is gone.
    // Only the full password signs in again, and it gives the card its PIN back.
    void pinConLimiteYLuegoContrasena() {
        // Waits of minutes, and later a whole day, pass at once, and only when the test moves the
        // clock.
        FakeClock reloj;
        Clock::Instalado instalado(&reloj);
        recordar(cuentaGuardada("ana@bar.es", "Bar Ana", RolDispositivo::tpv), "clave con espacio ",
                 "8080");
        abrir();
        QTest::mouseClick(tarjeta("ana@bar.es"), Qt::LeftButton);
        // The dialog is destroyed when the PIN locks. QPointer turns null then, which is how the
        // loops below notice it.
        QPointer<QDialog> d = esperarDialogo<QDialog>("dialogoPin");
        QPointer<PinEntryWidget> pad = d->findChild<PinEntryWidget *>();
        const QString libre = QStringLiteral("PIN incorrecto");
        auto espera = [](const char *t) {
            return QStringLiteral("Demasiados intentos. Espera ") + t;
        };
        // Each wrong PIN in a row and the wait it imposes, worked out by hand.
        const QStringList esperado{
            libre,           libre, libre, espera("30 s."), espera("1 min."), espera("2 min."),
            espera("4 min.")};
        // Pairs with the messages by index, and index i belongs to wrong PIN number i + 1: index 3
        // is the fourth one, with 30 s, and each wait after that is twice the one before.
        const std::vector<int> segundos{0, 0, 0, 30, 60, 120, 240};
        auto probar = [&](const QString &pin) {
            teclear(d, pin);
            // Ends in one of two ways: the dialog has gone, or the pad shows its error and is
            // idle. Waiting for the error alone would hang on the PIN that locks.
            QTRY_VERIFY(!d || (pad->hayError() && !pad->ocupado()));
        };
        int tecleados = 0;
        for (size_t i = 0; i < esperado.size(); ++i) {
            // Gives 1000 to 1006, all different from the right PIN, 8080.
            probar(QStringLiteral("%1").arg(1000 + int(i)));
            ++tecleados;
            QCOMPARE(pad->mensajeError(), esperado[i]);
            if (segundos[i] == 0) continue;
            // While it waits, the right PIN is not even checked, and costs no try.
            reloj.avanzar(std::chrono::seconds(segundos[i] - 1));
            probar(QStringLiteral("8080"));
            // After the fourth wrong PIN the clock has moved 29 of the 30 s, so 1 s remains. That
            // trying 8080 here costs nothing shows in the next wrong PIN, which gets the 1 min.
            // step and not a later one.
            QCOMPARE(pad->mensajeError(), espera("1 s."));
            // Ends the wait exactly, so the next wrong PIN is checked and counted.
            reloj.avanzar(std::chrono::seconds(1));
        }
        QVERIFY(backend_->accesos.isEmpty());
        // The eighth wrong one in a row: no more PINs, the password instead.
        while (d && tecleados < 20) {
            // Seven wrong PINs are counted by now, so one more should close the dialog. The limit
            // of 20 in the loop only keeps the test from running forever if it never does.
            probar(QStringLiteral("4321"));
            ++tecleados;
        }
        QCOMPARE(tecleados, 8);
        QTRY_COMPARE(pagina()->vista(), LoginScreen::Vista::Formulario);
        QCOMPARE(pagina()->campoEmail()->text(), QStringLiteral("ana@bar.es"));
        QCOMPARE(pagina()->error(), std::optional<QString>(LoginScreen::kPinBloqueado));
        // Removing the password, not just refusing the PIN, means that the device holds nothing
        // more with which to sign in for this account.
        QVERIFY(!prefs_->valores().contains("qx_pwd_ana@bar.es"));
        QVERIFY(!qxtest::esperar(cuentas().getPassword("ana@bar.es")));
        QVERIFY(backend_->accesos.isEmpty());
        // Time does not unlock it: the card leads to the form again.
        reloj.avanzar(std::chrono::hours(24));
        QTest::mouseClick(pagina()->findChild<QPushButton *>("botonVolver"), Qt::LeftButton);
        QTest::mouseClick(tarjeta("ana@bar.es"), Qt::LeftButton);
        QTRY_COMPARE(pagina()->vista(), LoginScreen::Vista::Formulario);
        // A locked card skips the pad altogether.
        QCOMPARE(ventana()->findChild<QDialog *>("dialogoPin"), nullptr);
        // The password signs in, and the card's PIN serves again.
        pagina()->campoPassword()->setText(QStringLiteral("clave con espacio "));
        QTest::mouseClick(pagina()->botonEntrar(), Qt::LeftButton);
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        // The only sign-in of the whole test. The e-mail was filled in by the card; only the
        // password was typed.
        QCOMPARE(backend_->accesos, QStringList{"ana@bar.es|clave con espacio "});
        QCOMPARE(qxtest::esperar(cuentas().getPassword("ana@bar.es")),
                 std::optional<std::string>("clave con espacio "));
        // The count of wrong PINs goes with the successful sign-in, so the next mistake starts
        // again from the free ones.
        QVERIFY(!prefs_->valores().contains("qx_intentos_pin_ana@bar.es"));
        // Signing in through the form has refreshed the existing card and not added a second one.
        QCOMPARE(correos(qxtest::esperar(cuentas().getCuentas())),
                 QStringList{"ana@bar.es|Bar Ana"});
    }

    void eliminarTarjetas() {
        recordar(cuentaGuardada("ana@bar.es", "Bar Ana", RolDispositivo::tpv), "a", "1111");
        recordar(cuentaGuardada("luis@taller.es", "Taller Luis", RolDispositivo::gestion), "l",
                 "2222");
        abrir();
        // Opens the removal dialog with a right click, presses the given button and waits until
        // the dialog is gone, so that the next call cannot find the old one.
        auto borrar = [this](const std::string &email, const char *boton) {
            QTest::mouseClick(tarjeta(email), Qt::RightButton);
            auto *d = esperarDialogo<QDialog>("dialogoEliminarEmpresa");
            QTest::mouseClick(d->findChild<QPushButton *>(boton), Qt::LeftButton);
            QTRY_COMPARE(ventana()->findChild<QDialog *>("dialogoEliminarEmpresa"), nullptr);
        };
        // Cancels first, to show that the dialog alone removes nothing.
        borrar("ana@bar.es", "botonCancelarEliminar");
        QTest::qWait(20);
        QCOMPARE(correos(pagina()->cuentas()),
                 (QStringList{"ana@bar.es|Bar Ana", "luis@taller.es|Taller Luis"}));
        borrar("ana@bar.es", "botonEliminar");
        QTRY_COMPARE(correos(pagina()->cuentas()), QStringList{"luis@taller.es|Taller Luis"});
        QCOMPARE(pagina()->vista(), LoginScreen::Vista::Tarjetas);
        QTRY_VERIFY(!tarjeta("ana@bar.es"));
        QVERIFY(tarjeta("luis@taller.es"));
        // Ana's PIN and password go with her card. The encryption key has to stay, since Luis's
        // entries still depend on it.
        QCOMPARE(clavesGuardadas(),
                 (QStringList{"qx_cipher_key_v1", "qx_device_accounts_v1", "qx_pin_luis@taller.es",
                              "qx_pwd_luis@taller.es"}));
        // Removing the last card, even from a long press, leaves the form without "Volver".
        auto *ultima = tarjeta("luis@taller.es");
        // Press and release are sent apart because mouseClick would release at once. The extra 100
        // ms lets the long-press timer run out before the button comes up.
        QTest::mousePress(ultima, Qt::LeftButton);
        QTest::qWait(TarjetaEmpresa::kPulsacionLargaMs + 100);
        QTest::mouseRelease(ultima, Qt::LeftButton);
        auto *d = esperarDialogo<QDialog>("dialogoEliminarEmpresa");
        QVERIFY(ventana()->findChild<QDialog *>("dialogoPin") == nullptr);  // the press did not tap
        QTest::mouseClick(d->findChild<QPushButton *>("botonEliminar"), Qt::LeftButton);
        QTRY_COMPARE(pagina()->vista(), LoginScreen::Vista::Formulario);
        QVERIFY(!pagina()->findChild<QPushButton *>("botonVolver")->isVisible());
        // The account list keeps its key even with no cards left, and so does the encryption key.
        QCOMPARE(clavesGuardadas(), (QStringList{"qx_cipher_key_v1", "qx_device_accounts_v1"}));
    }

    void volverDelFormularioALasTarjetas() {
        recordar(cuentaGuardada("ana@bar.es", "Bar Ana", RolDispositivo::tpv), "a", "1111");
        abrir();
        // With cards on show the hidden form must not take the focus, or typing would go into a
        // field nobody sees.
        QVERIFY(ventana()->focusWidget() != pagina()->campoEmail());
        QTest::mouseClick(pagina()->findChild<QPushButton *>("botonAnadirEmpresa"), Qt::LeftButton);
        QCOMPARE(pagina()->vista(), LoginScreen::Vista::Formulario);
        QTest::mouseClick(pagina()->findChild<QPushButton *>("botonVolver"), Qt::LeftButton);
        QCOMPARE(pagina()->vista(), LoginScreen::Vista::Tarjetas);
        QVERIFY(tarjeta("ana@bar.es"));
    }

    // --- layout and logo tile ----------------------------------------------------------

    void rejillaSegunAncho_data() {
        QTest::addColumn<int>("ancho");
        QTest::addColumn<bool>("rejilla");
        // The two rows sit on both sides of the limit: the grid needs more than 700 pixels, so 700
        // itself still gets the wrapped rows.
        QTest::newRow("701") << 701 << true;
        QTest::newRow("700") << 700 << false;
    }
    void rejillaSegunAncho() {
        QFETCH(int, ancho);
        QFETCH(bool, rejilla);
        for (int i = 0; i < 5; ++i)
            recordar(cuentaGuardada("c" + std::to_string(i) + "@x.es",
                                    "Empresa " + std::to_string(i), RolDispositivo::tpv),
                     "p", "1111");
        abrir();
        // A second page outside the main window, which can take any width exactly. It uses the
        // program's context and lives on the stack, so it goes before cleanup ends the program.
        LoginScreen suelta(app_->contexto(), app_->notifier());
        // Starts on the other side of the limit, 500 for the row that ends at 701 and 1000 for the
        // one that ends at 700. The layout must then switch on the resize and cannot be right just
        // from the start.
        suelta.resize(ancho == 701 ? 500 : 1000, 600);  // cross the limit on the way
        suelta.show();
        QVERIFY(QTest::qWaitForWindowExposed(&suelta));
        QTRY_COMPARE(suelta.vista(), LoginScreen::Vista::Tarjetas);
        suelta.resize(ancho, 600);
        QTRY_COMPARE(suelta.tarjetasEnRejilla(), rejilla);
        QTRY_VERIFY(suelta.findChildren<TarjetaEmpresa *>().size() == 5 &&
                    suelta.findChild<QWidget *>("rejillaTarjetas")->layout());
        QTest::qWait(20);
        // The cast is not checked at run time: it relies on the widget "rejillaTarjetas" having a
        // DisposicionTarjetas as its layout.
        auto *lay = static_cast<DisposicionTarjetas *>(
            suelta.findChild<QWidget *>("rejillaTarjetas")->layout());
        QCOMPARE(lay->rejilla(), rejilla);
        QList<QRect> rects;
        for (auto *t : suelta.findChildren<TarjetaEmpresa *>())
            if (t->isVisible()) rects << t->geometry();
        QCOMPARE(rects.size(), 5);
        if (rejilla) {
            for (const QRect &r : rects) {
                QCOMPARE(r.height(), 180);
                QVERIFY2(r.width() <= 220, qPrintable(QString::number(r.width())));
            }
            // QRect::right is left + width - 1, hence the extra 1. A card at 0 with width 220 has
            // right 219; with the next one at 236 the gap is 236 - 219 - 1 = 16.
            QCOMPARE(rects[1].left() - rects[0].right() - 1, 16);
        } else {
            QCOMPARE(rects[1].left() - rects[0].right() - 1, 12);
            // Wrapped rows inside a column of at most 460.
            QVERIFY(rects.last().top() > rects.first().top());
        }
    }

    void inicial_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("inicial");
        QTest::newRow("ñ minúscula") << "ñandú"
                                     << "Ñ";
        QTest::newRow("vacío") << ""
                               << "?";
        QTest::newRow("número") << "3 Hermanos"
                                << "3";
        // This character takes two UTF-16 units in a QString, so taking the first QChar would show
        // half of it.
        QTest::newRow("emoji entero") << "\U0001F355 Pizzería"
                                      << "\U0001F355";
    }
    void inicial() {
        QFETCH(QString, nombre);
        QFETCH(QString, inicial);
        QCOMPARE(AvatarEmpleado::inicial(nombre), inicial);
    }

    void logoOInicial_data() {
        QTest::addColumn<bool>("existe");
        QTest::newRow("logo que carga") << true;
        QTest::newRow("logo que falla") << false;
    }
    void logoOInicial() {
        QFETCH(bool, existe);
        // For "falta.png" nothing is written, so that row loads from a path where no file was
        // made.
        const QString ruta =
            QDir(qxtest::carpetaTemporal()).filePath(existe ? "logo.png" : "falta.png");
        if (existe) {
            // Twice as wide as high, while the tile is square, so the result shows how the picture
            // is fitted.
            QImage img(40, 20, QImage::Format_ARGB32);
            img.fill(Qt::blue);
            QVERIFY(img.save(ruta));
        }
        auto c = cuentaGuardada("a@a.es", "bar", RolDispositivo::tpv,
                                QUrl::fromLocalFile(ruta).toString().toStdString());
        LogoOInicial logo(c, 64);
        // Attached right after construction, before the event loop runs, so the signal cannot be
        // missed.
        QSignalSpy fin(&logo, &LogoOInicial::cargaTerminada);
        QVERIFY(!logo.tieneLogo());  // the initial while it loads
        // The signal comes after a failed load as well; without that the second row would wait out
        // the 2 s and fail.
        QVERIFY(fin.wait(2000));
        QCOMPARE(logo.tieneLogo(), existe);
        QXTheme::light().aplicar();
        QImage pintado(logo.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; without clearing them the check of the corner would
        // mean nothing.
        pintado.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which is on by default and would
        // fill the rounded corners.
        logo.render(&pintado, QPoint(), QRegion(), QWidget::DrawChildren);
        // Taken at the top middle, not in the centre, where the letter of the initial could be. It
        // also tells the fitting: drawn whole, the 40 by 20 picture would be 64 by 32 with 16
        // clear pixels above, so blue at height 5 means that it fills the tile and is cropped at
        // the sides.
        const QColor centro = pintado.pixelColor(pintado.width() / 2, 5);
        QCOMPARE(centro, existe ? QColor(Qt::blue) : QColor::fromRgba(colores::acento));
        // Rounded corners: the very corner stays clear.
        QCOMPARE(pintado.pixelColor(0, 0).alpha(), 0);
    }
};

QTEST_MAIN(TestLoginScreen)
#include "sesion/router/rutas.h"
#include "test_login_screen.moc"
