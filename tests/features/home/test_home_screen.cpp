// The home screen: the spinner while no company is loaded, the top bar (date, logo or
// name, theme switch, sign-out), the low-stock banner over the live product list, the
// background services, and the reaction to the device lookup's result (update check
// 2 s later once per lookup, registration prompt for an unregistered installation).

#include "core/platform/clock.h"
#include "features/home/alertas_stock_banner.h"
#include "features/home/entorno_home.h"
#include "features/home/home_screen.h"
#include "support/contraste.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>

using namespace qx;
using namespace std::chrono_literals;

namespace {

// Counts the rows SQLite hands out of statements that read the products table.
struct FilasDeProductos {
    // SQLite keeps this object's address as the callback's context, so the object must stay where
    // it is. A connection holds a single trace callback: registering this one replaces any other.
    explicit FilasDeProductos(sqlite3 *db) : db_(db) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_ROW, &FilasDeProductos::fila, this);
    }
    // An empty mask with a null callback ends the tracing; without it SQLite would go on calling
    // fila() with the address of a destroyed object.
    ~FilasDeProductos() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    // For a row event SQLite passes the context first and the running statement second. It calls
    // once per row produced, so a query returning three rows adds three.
    static int fila(unsigned, void *yo, void *sentencia, void *) {
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(sentencia));
        // Matches the table name with or without an opening quote, in upper or lower case. The
        // closing word boundary keeps out longer names such as productos_x. Being static, the
        // expression is compiled once and not per row.
        static const QRegularExpression deProductos(QStringLiteral("\\bfrom\\s+\"?productos\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
        if (sql && deProductos.match(QString::fromUtf8(sql)).hasMatch())
            ++static_cast<FilasDeProductos *>(yo)->filas;
        return 0;
    }
    // Borrowed from the backend, which must outlive this counter.
    sqlite3 *db_;
    int filas = 0;
};

// A plain filled picture: the logo tests compare only sizes, so its content does not matter.
QImage imagen(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::red);
    return img;
}

}  // namespace

// init() gives each case a new session environment, the test sets the session's holders, and
// construir() then builds the screen on them. The update check and the logo loading go through
// ganchos(), which records the calls in the members below instead of doing real work.
class TestHomeScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoHome> e_;
    // Built on the context of e_, so it has to go first. Declaring it after e_ gives that order on
    // destruction too, and cleanup() follows it.
    std::unique_ptr<HomeScreen> home_;
    // Update checks started through the hook since init().
    int comprobaciones_ = 0;
    QStringList logosPedidos_;
    // What the image hook hands back, so it must be set before construir(). A null image stands
    // for a logo that could not be loaded.
    QImage logo_;

    // Set the session, the clock and logo_ before calling this when the first build should see
    // them. The size is fixed before showing so that the layout does not depend on the desktop.
    void construir() {
        home_ = std::make_unique<HomeScreen>(e_->contexto(), ganchos());
        home_->resize(1000, 700);
        home_->show();
    }
    // The hooks capture the test object, which outlives the screens it builds. Their coroutines
    // end without suspending, so a counter has changed as soon as its hook has been called.
    GanchosHome ganchos() {
        GanchosHome g;
        g.comprobarActualizacion = [this](QWidget *) -> QCoro::Task<void> {
            ++comprobaciones_;
            co_return;
        };
        g.abrirCaja = [](QWidget *) {};
        g.cargarImagen = [this](QString direccion) -> QCoro::Task<QImage> {
            logosPedidos_ << direccion;
            co_return logo_;
        };
        return g;
    }
    // Searches the whole widget tree and counts hidden dialogs too, so a prompt that was closed
    // but not yet deleted would still show up here.
    int dialogosRegistro() const {
        return int(home_->findChildren<DialogRegistroDispositivo *>().size());
    }

private Q_SLOTS:
    // QTest runs this before each data row as well as before each test function, so counters and
    // session start fresh in both.
    void init() {
        e_ = std::make_unique<qxtest::EntornoHome>();
        comprobaciones_ = 0;
        logosPedidos_.clear();
        logo_ = QImage();
    }
    // The screen is dropped while the session and context it was built on still exist.
    void cleanup() {
        home_.reset();
        e_.reset();
    }

    // ------------------------------------------------------------ page states

    void sinEmpresaSoloSpinner() {
        // Settings and employee loaded, but no company id yet.
        e_->sesion().authState = UsuarioSesion{e_->empresa.usuarioId, "ana@bar.es"};
        // entrar() is not used yet because it would also sign the account in with its company.
        // These holders are filled one by one to show that together they are not enough for the
        // full page.
        e_->sesion().tenantConfig = e_->config();
        e_->elegir(UserRole::admin);
        e_->sesion().dispositivoCargado = true;
        construir();
        QVERIFY(!home_->paginaCompleta());
        QVERIFY(!home_->barra());
        QVERIFY(!home_->rejilla());
        QVERIFY(!e_->app->servicios().observando());
        // The company arrives: the full page, and the services start.
        e_->entrar();
        // There is no wait between entrar() and these checks: the screen and the services must
        // react within the assignment itself.
        QVERIFY(home_->paginaCompleta());
        QVERIFY(home_->barra() && home_->banner() && home_->rejilla());
        QVERIFY(e_->app->servicios().observando());
        // Signed out again: back to the spinner.
        e_->sesion().currentUser = std::nullopt;
        // Clearing currentUser alone is enough, although the settings, the employee and the device
        // lookup are still set.
        QVERIFY(!home_->paginaCompleta());
    }

    // ------------------------------------------------------------ device lookup

    void finDeBusquedaDelDispositivo_data() {
        // The first and third columns are dispositivoCargado before and after construir(): false
        // then true is a lookup ending under a visible screen, true twice one that ended earlier.
        // The last two columns are the expected number of update checks and whether the prompt
        // opens.
        QTest::addColumn<bool>("cargadoAlConstruir");
        QTest::addColumn<bool>("atendidoAntes");
        QTest::addColumn<bool>("cargadoDespues");
        QTest::addColumn<bool>("conFila");
        QTest::addColumn<bool>("fallida");
        QTest::addColumn<int>("comprobaciones");
        QTest::addColumn<bool>("registro");
        // The router keeps the device on the employee selection until the lookup has
        // ended, so the screen is usually built after it: it acts when shown.
        QTest::newRow("ya terminada al construir, sin fila")
            << true << false << true << false << false << 1 << true;
        QTest::newRow("ya terminada al construir, con fila")
            << true << false << true << true << false << 1 << false;
        // Another home screen after the first one acted: no second update check, but the
        // prompt again while the installation has no row.
        QTest::newRow("ya atendida, sin fila")
            << true << true << true << false << false << 0 << true;
        QTest::newRow("ya atendida, con fila")
            << true << true << true << true << false << 0 << false;
        QTest::newRow("termina sin fila") << false << false << true << false << false << 1 << true;
        QTest::newRow("termina con fila") << false << false << true << true << false << 1 << false;
        // A lookup that could not ask the backend does not mean "not registered".
        QTest::newRow("termina sin poder consultar")
            << false << false << true << false << true << 1 << false;
        // With the lookup still running, neither reaction may start, and it must not be marked as
        // attended.
        QTest::newRow("sin terminar") << false << false << false << false << false << 0 << false;
    }
    // Sets the session as the row says, builds the screen, then moves dispositivoCargado to its
    // final value and looks at the effects once before and once after the event loop runs.
    void finDeBusquedaDelDispositivo() {
        QFETCH(bool, cargadoAlConstruir);
        QFETCH(bool, atendidoAntes);
        QFETCH(bool, cargadoDespues);
        QFETCH(bool, conFila);
        QFETCH(bool, fallida);
        QFETCH(int, comprobaciones);
        QFETCH(bool, registro);
        // Installed before the screen is built so that its 2 s delay goes to this clock, which
        // records it in esperas() and lets the check run within the short wait below.
        FakeClock reloj;
        Clock::Instalado instalado(&reloj);
        // Signs in with the lookup unfinished and no device, leaving those holders for the row to
        // fill in.
        e_->entrar(false);
        e_->elegir(UserRole::admin);
        if (conFila) {
            Dispositivo d;
            d.id = "d1";
            d.nombre = "Caja 1";
            e_->sesion().dispositivoActual = d;
        }
        // The failure and attended marks are set before dispositivoCargado, since that is the
        // change the screen reacts to and it needs the others in place by then.
        e_->sesion().dispositivoBusquedaFallida = fallida;
        e_->sesion().dispositivoAtendido = atendidoAntes;
        e_->sesion().dispositivoCargado = cargadoAlConstruir;
        construir();
        // In the rows that were already loaded this assigns the same value again, which must not
        // cause a second reaction.
        e_->sesion().dispositivoCargado = cargadoDespues;
        // Nothing before the next frame.
        QCOMPARE(comprobaciones_, 0);
        QCOMPARE(dialogosRegistro(), 0);
        QTest::qWait(30);
        QCOMPARE(comprobaciones_, comprobaciones);
        QCOMPARE(dialogosRegistro(), registro ? 1 : 0);
        if (registro) QVERIFY(home_->dialogoRegistro()->isVisible());
        const auto &esperas = reloj.esperas();
        // Ties the delay to the check: a 2000 ms wait is on record exactly when a check is
        // expected. An attended lookup therefore has no check and no wait for one.
        QCOMPARE(std::count(esperas.begin(), esperas.end(), 2000ms) > 0, comprobaciones > 0);
        // An ended lookup is left marked as attended even if it failed, as in "termina sin poder
        // consultar". Only "sin terminar" leaves the mark false.
        QCOMPARE(e_->sesion().dispositivoAtendido.value(), cargadoDespues);
    }

    // Showing the screen again (back from a page above it) neither repeats the update
    // check nor opens a second prompt.
    void mostrarDeNuevoNoRepite() {
        FakeClock reloj;
        Clock::Instalado instalado(&reloj);
        // Lookup ended and installation unregistered: the one state in which both the check and
        // the prompt are due, so a repeat of either would show.
        e_->entrar(true, "qxtpv", false);
        construir();
        QTRY_COMPARE(dialogosRegistro(), 1);
        QTRY_COMPARE(comprobaciones_, 1);
        // Hiding and showing sends the same widget a second show event, as returning from another
        // page does.
        home_->hide();
        home_->show();
        QTest::qWait(30);
        QCOMPARE(comprobaciones_, 1);
        QCOMPARE(dialogosRegistro(), 1);
    }

    // A home screen built and dropped at once (the sign-in goes to "/" while the
    // redirect is held back) leaves the reaction to the one that stays.
    void pantallaDescartadaDejaLaReaccionALaSiguiente() {
        FakeClock reloj;
        Clock::Instalado instalado(&reloj);
        e_->entrar(true, "qxtpv", false);
        {
            // Destroyed at the end of the block before the event loop has run, so its reaction is
            // still pending. Had it already marked the lookup as attended, the next screen would
            // make 0 checks instead of 1.
            HomeScreen descartada(e_->contexto(), ganchos());
            descartada.show();
        }
        construir();
        QTest::qWait(30);
        QCOMPARE(comprobaciones_, 1);
        QCOMPARE(dialogosRegistro(), 1);
    }

    void registroSeAbreUnaSolaVez() {
        e_->entrar(false);
        construir();
        e_->sesion().dispositivoCargado = true;
        QTRY_COMPARE(dialogosRegistro(), 1);
        // Simulates a second lookup ending while the first prompt is still open: the change from
        // false to true happens again, but no second dialog may appear.
        e_->sesion().dispositivoCargado = false;
        e_->sesion().dispositivoCargado = true;
        QTest::qWait(30);
        QCOMPARE(dialogosRegistro(), 1);
    }

    // No FakeClock is installed, so the delay really runs. The wait of 2200 ms outlasts the 2000
    // ms delay, so a check that survived the screen would be counted.
    void comprobacionNoCorreSiLaPantallaSeFue() {
        e_->entrar(false);
        construir();
        e_->sesion().dispositivoCargado = true;
        // Runs the pending events once, so that the reaction can begin before the screen is
        // destroyed.
        QTest::qWait(0);
        home_.reset();  // gone before the 2 s have passed (real clock)
        QTest::qWait(2200);
        QCOMPARE(comprobaciones_, 0);
    }

    void registroDesdeInicioGuardaElDispositivo() {
        e_->entrar(false);
        construir();
        e_->sesion().dispositivoCargado = true;
        QTRY_VERIFY(home_->dialogoRegistro() && home_->dialogoRegistro()->isVisible());
        DialogRegistroDispositivo *d = home_->dialogoRegistro();
        // Its rounded corners show the home page behind, dimmed as beside them.
        QTRY_VERIFY2(qxtest::esquinaEnPantalla(d).isEmpty(),
                     qPrintable(qxtest::esquinaEnPantalla(d)));
        // The spaces at both ends are typed on purpose: the name must be stored as "TPV barra".
        // Return submits the dialog without a click.
        QTest::keyClicks(d->campoNombre(), QStringLiteral(" TPV barra "));
        QTest::keyClick(d->campoNombre(), Qt::Key_Return);
        QTRY_VERIFY(e_->sesion().dispositivoActual.value().has_value());
        const Dispositivo disp = *e_->sesion().dispositivoActual.value();
        QCOMPARE(disp.nombre, std::string("TPV barra"));
        QCOMPARE(disp.rol, RolDispositivo::gestion);
        QCOMPARE(disp.empresaId, e_->empresa.empresaId);
        QTRY_VERIFY(!home_->dialogoRegistro());
        // Reads the table as well as the session: there must be exactly one row for the company,
        // with the same id as the session's device.
        Json filas = qxtest::esperar(
            e_->backend->select(Query("dispositivos").eq("empresa_id", e_->empresa.empresaId)));
        QCOMPARE(int(filas.size()), 1);
        QCOMPARE(filas[0]["id"].get<std::string>(), disp.id);
    }

    // ------------------------------------------------------------ top bar

    void fechaEnEspanol_data() {
        // Noon UTC falls on the same calendar day in zones from UTC-12 to just under UTC+12, so
        // the expected weekday hardly depends on the machine's zone.
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QString>("texto");
        QTest::newRow("lunes") << QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC)
                               << "lunes 14 de diciembre";
        // A single-digit day is written without a leading zero, and the weekday keeps its accent.
        QTest::newRow("sabado") << QDateTime(QDate(2026, 1, 3), QTime(12, 0), Qt::UTC)
                                << "sábado 3 de enero";
    }
    void fechaEnEspanol() {
        QFETCH(QDateTime, ahora);
        QFETCH(QString, texto);
        FakeClock reloj(ahora);
        Clock::Instalado instalado(&reloj);
        e_->entrar();
        construir();
        QCOMPARE(home_->barra()->chipFecha()->text(), texto);
    }

    // A logo is shrunk to 36 pixels high with its proportions kept: 400×100 is scaled by 0.36 to
    // 144×36, and 50×72 by 0.5 to 25×36. A 40×20 logo already fits and is not enlarged.
    void logoONombre_data() {
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<QImage>("imagen");
        QTest::addColumn<QSize>("tamLogo");  // empty: the name shows
        // An image is ready here although there is no address, so a logo appearing would mean the
        // loader was called when it should not be.
        QTest::newRow("sin logo") << "" << imagen(10, 10) << QSize();
        QTest::newRow("logo grande se encaja")
            << "https://cdn.example/logo.png" << imagen(400, 100) << QSize(144, 36);
        QTest::newRow("logo alto se encaja")
            << "https://cdn.example/logo.png" << imagen(50, 72) << QSize(25, 36);
        QTest::newRow("logo pequeno tal cual")
            << "https://cdn.example/logo.png" << imagen(40, 20) << QSize(40, 20);
        QTest::newRow("logo que no carga") << "https://cdn.example/roto.png" << QImage() << QSize();
    }
    void logoONombre() {
        QFETCH(QString, direccion);
        QFETCH(QImage, imagen);
        QFETCH(QSize, tamLogo);
        logo_ = imagen;
        e_->entrar();
        TenantConfig c = e_->config();
        if (!direccion.isEmpty()) c.logoUrl = direccion.toStdString();
        e_->sesion().tenantConfig = c;
        construir();
        // Gives the loading coroutine and the bar a turn of the event loop before looking at the
        // result.
        QTest::qWait(10);
        TopBar *barra = home_->barra();
        // The loader is asked once with the exact address, or not at all when the settings have
        // none.
        QCOMPARE(logosPedidos_, direccion.isEmpty() ? QStringList{} : QStringList{direccion});
        // A default QSize is -1×-1 and so not valid; that is how a row says that the name is
        // expected instead of a logo.
        if (tamLogo.isValid()) {
            QVERIFY(barra->logo()->isVisible());
            QVERIFY(!barra->nombre()->isVisible());
            QCOMPARE(barra->logo()->pixmap().size(), tamLogo);
        } else {
            QVERIFY(!barra->logo()->isVisible());
            QVERIFY(barra->nombre()->isVisible());
            QCOMPARE(barra->nombre()->text(), QStringLiteral("Bar Ana"));
        }
    }

    // The bar was built with "Bar Ana". Replacing the settings must change the label at once, with
    // no rebuild and no wait.
    void nombreSigueLosAjustes() {
        e_->entrar();
        construir();
        TenantConfig c = e_->config();
        c.nombreEmpresa = "Taller Pepe";
        e_->sesion().tenantConfig = c;
        QCOMPARE(home_->barra()->nombre()->text(), QStringLiteral("Taller Pepe"));
    }

    // The chip names the look that a click would switch to, not the current one: "Oscuro" while
    // light, "Claro" while dark. Two clicks bring back the starting state.
    void chipDeTema() {
        e_->entrar();
        construir();
        TopChip *chip = home_->barra()->chipTema();
        QCOMPARE(chip->text(), QStringLiteral("Oscuro"));
        QCOMPARE(chip->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(e_->sesion().themeMode.value());
        QCOMPARE(chip->text(), QStringLiteral("Claro"));
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(!e_->sesion().themeMode.value());
        QCOMPARE(chip->text(), QStringLiteral("Oscuro"));
    }

    void salir_data() {
        QTest::addColumn<bool>("falla");
        QTest::newRow("cierra la sesion") << false;
        QTest::newRow("fallo no toca nada") << true;
    }
    // Uses the whole application instead of construir(), because leaving for the login page is the
    // work of the router and the session together. iniciar() has to come before the sign-in so
    // that the application follows it.
    void salir() {
        QFETCH(bool, falla);
        QuexalApp &app = *e_->app;
        app.iniciar();
        qxtest::esperar(e_->backend->signInWithPassword("ana@bar.es", "secreto123"));
        // Signing in leads to the employee selection; only after elegir() can the start route be
        // opened.
        QTRY_COMPARE(app.router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        e_->elegir(UserRole::admin);
        app.router().go(QString(qx::rutas::kInicio));
        // This page belongs to the router, so it is not stored in home_, which stays null in this
        // test.
        auto *home = qobject_cast<HomeScreen *>(app.router().paginaActual());
        QVERIFY(home);
        // Set after the sign-in. The double throws before reaching the real signOut(), so the
        // backend's session stays as it was.
        e_->backend->fallarSalida = falla;
        QTest::mouseClick(home->barra()->chipSalir(), Qt::LeftButton);
        if (falla) {
            // Nothing is expected to change, so there is no condition to wait for; the pause gives
            // a wrong redirect time to happen.
            QTest::qWait(50);
            QCOMPARE(app.router().ubicacion(), QString(qx::rutas::kInicio));
            QVERIFY(app.sesion().currentUser.value().has_value());
            QVERIFY(e_->backend->currentSession().has_value());
        } else {
            QTRY_COMPARE(app.router().ubicacion(), QString(qx::rutas::kLogin));
            QVERIFY(!app.sesion().currentUser.value());
            QVERIFY(!e_->backend->currentSession());
        }
    }

    // ------------------------------------------------------------ low stock

    void textosDelBanner_data() {
        // Up to three names are listed in full. From four on, two are shown and the rest counted,
        // so the number is the total minus two: 4 gives "y 2 más" and 5 gives "y 3 más".
        QTest::addColumn<QStringList>("nombres");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("lista");
        QTest::newRow("uno") << QStringList{"Agua"} << "1 producto bajo el mínimo de stock"
                             << "Agua";
        QTest::newRow("dos") << QStringList{"Agua", "Pan"} << "2 productos bajo el mínimo de stock"
                             << "Agua, Pan";
        QTest::newRow("tres") << QStringList{"Agua", "Pan", "Sal"}
                              << "3 productos bajo el mínimo de stock"
                              << "Agua, Pan, Sal";
        QTest::newRow("cuatro") << QStringList{"Agua", "Pan", "Sal", "Té"}
                                << "4 productos bajo el mínimo de stock"
                                << "Agua, Pan y 2 más";
        QTest::newRow("cinco") << QStringList{"Agua", "Pan", "Sal", "Té", "Vino"}
                               << "5 productos bajo el mínimo de stock"
                               << "Agua, Pan y 3 más";
    }
    void textosDelBanner() {
        QFETCH(QStringList, nombres);
        QFETCH(QString, titulo);
        QFETCH(QString, lista);
        // The backend hands the count and at most the first three names.
        AlertaStock a;
        // The count is the full total while the names are cut to three. In "cinco" the remainder
        // must therefore come from 5 and not from the three names present.
        a.cantidad = nombres.size();
        for (const QString &n : nombres.mid(0, 3)) a.nombres.push_back(n.toStdString());
        const TextosAlertaStock t = textosAlertaStock(a);
        QCOMPARE(t.titulo, titulo);
        QCOMPARE(t.nombres, lista);
    }

    // A product is low when it is active, has stock control, has a minimum above zero and its
    // stock is at or under that minimum. Café (5 of 5), Agua (2 of 5) and Montaje (0 of 1)
    // qualify, and are listed by name rather than in insertion order.
    void bannerSigueElStockDeLaEmpresa() {
        e_->producto("Pan", true, 10, 5);         // enough
        e_->producto("Café", true, 5, 5);         // at the minimum: low
        e_->producto("Agua", true, 2, 5);         // low
        e_->producto("Leche", false, 0, 5);       // no stock control
        e_->producto("Sal", true, 0, 0);          // no minimum
        e_->producto("Zumo", true, 0, 5, false);  // inactive
        // A service with stock control counts like any other product: the type does not exclude
        // it.
        e_->producto("Montaje", true, 0, 1, true, "servicio");
        e_->entrar();
        e_->elegir(UserRole::admin);
        construir();
        AlertasStockBanner *b = home_->banner();
        QTRY_COMPARE(b->textos().titulo, QStringLiteral("3 productos bajo el mínimo de stock"));
        QCOMPARE(b->textos().nombres, QStringLiteral("Agua, Café, Montaje"));
        // An empty banner is 8 pixels high, so anything taller means it has opened up.
        QVERIFY(b->height() > 8);
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);

        // A sale takes Pan under its minimum: the list follows.
        e_->backend->actualizar(Query("productos").eq("nombre", "Pan"), Json{{"stock_actual", 1}},
                                false);
        // Pan drops from 10 to 1 with a minimum of 5 and becomes the fourth. With four the text
        // shortens, so Café is the last one named.
        QTRY_COMPARE(b->textos().titulo, QStringLiteral("4 productos bajo el mínimo de stock"));
        QCOMPARE(b->textos().nombres, QStringLiteral("Agua, Café y 2 más"));

        // A tap opens the stock screen over the home screen.
        e_->app->router().go(QString(qx::rutas::kInicio));
        // home_ is not the router's own page, so the go() above first puts the start route on the
        // stack for the tap to push onto.
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(e_->app->router().pilaUbicaciones(), (QStringList{"/", "/gestion/stock"}));
    }

    // Coming back home with a large catalogue counts the short products where they are
    // stored: SQLite hands out the count and the names shown, not the catalogue's rows.
    void volverAInicioNoLeeElCatalogo() {
        // Stock is 10 throughout. Only the first six have a minimum of 20, and only even numbers
        // have stock control, which leaves 0, 2 and 4 as low. The odd ones among the six check
        // that stock control still matters.
        for (int i = 0; i < 300; ++i)
            e_->producto("Producto " + std::to_string(i), i % 2 == 0, 10, i < 6 ? 20 : 5);
        e_->entrar();
        e_->elegir(UserRole::admin);
        construir();
        // Lets the first visit finish its reading before the counter exists, so that only the
        // return to the screen is measured.
        QTRY_COMPARE(home_->banner()->alerta().cantidad, 3);
        home_.reset();
        // Created while no screen is alive. As a local it ends its tracing before cleanup()
        // destroys the backend that owns the connection.
        FilasDeProductos lectura(e_->backend->baseDatos().handle());
        construir();
        AlertasStockBanner *b = home_->banner();
        QTRY_COMPARE(b->textos().titulo, QStringLiteral("3 productos bajo el mínimo de stock"));
        QCOMPARE(b->textos().nombres, QStringLiteral("Producto 0, Producto 2, Producto 4"));
        // Leaves time for a late read of the catalogue to be counted before the total is checked.
        QTest::qWait(20);
        // Four leaves room for one row with the count and three with names; reading the catalogue
        // itself would give hundreds.
        QVERIFY2(lectura.filas <= 4, qPrintable(QString::number(lectura.filas)));
        // Still followed: a restock takes one off the list.
        e_->backend->actualizar(Query("productos").eq("nombre", "Producto 2"),
                                Json{{"stock_actual", 50}}, false);
        // A stock of 50 is above the minimum of 20, so Producto 2 leaves the list and two names
        // remain.
        QTRY_COMPARE(b->textos().nombres, QStringLiteral("Producto 0, Producto 4"));
    }

    void bannerVacioEsUnHueco() {
        e_->producto("Pan", true, 10, 5);
        e_->entrar();
        construir();
        // Waits for the query to have had its chance: a count of 0 read straight after building
        // could just mean that no result had arrived.
        QTest::qWait(50);
        AlertasStockBanner *b = home_->banner();
        QCOMPARE(b->alerta().cantidad, 0);
        QCOMPARE(b->height(), 8);
        e_->app->router().go(QString(qx::rutas::kInicio));
        QTest::mouseClick(b, Qt::LeftButton);
        // A depth of 1 means that the click on the empty gap pushed no page over the start route.
        QCOMPARE(e_->app->router().profundidad(), 1);
    }
};

// QTEST_MAIN creates the QApplication these widgets need. The .moc below must follow the class,
// whose Q_OBJECT is in this .cpp.
QTEST_MAIN(TestHomeScreen)
#include "sesion/router/rutas.h"
#include "test_home_screen.moc"
