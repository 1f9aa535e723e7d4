// The router over the session: page stacks, going back, the redirect re-run by the
// notifier only when a watched key changes, and the suppress flag.

#include "sesion/router/app_router.h"
#include "sesion/router/router_notifier.h"
#include "sesion/sesion.h"
#include "shared/widgets/guarda_cambios.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <memory>

using namespace qx;

namespace {

// Serves for the signed-in account and for the employee at the device alike. An empty `empresa`
// stands for an account with no company yet, which the redirect treats apart.
QXUser cuenta(const std::string &id, const std::string &empresa, UserRole rol = UserRole::admin) {
    QXUser u;
    u.id = id;
    u.empresaId = empresa;
    u.rol = rol;
    return u;
}

Dispositivo dispositivo(const std::string &id) {
    Dispositivo d;
    d.id = id;
    d.empresaId = "e1";
    d.deviceId = "inst";
    return d;
}

// Calls `alVer` on each event of type `tipo` of the widget it watches.
class ContadorEventos : public QObject {
public:
    // The watched widget is passed as parent, so the counter dies with it. Making one is not
    // enough: the caller must also install it with installEventFilter.
    ContadorEventos(QObject *padre, QEvent::Type tipo, std::function<void()> alVer)
        : QObject(padre), tipo_(tipo), alVer_(std::move(alVer)) {}
    // Returning false lets the event go on to the widget, so counting does not change what is
    // counted.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == tipo_) alVer_();
        return false;
    }

private:
    QEvent::Type tipo_;
    std::function<void()> alVer_;
};

}  // namespace

// Each test drives a real router over a session held in memory: it changes session fields or calls
// go, push, pop and volver, then reads the location, the stack of locations and the page on show.
// Session changes reach the router through the notifier, with no call from the test. Screens with
// no registered factory still give a page that bears the screen's name, so most tests need
// register nothing.
class TestAppRouter : public QObject {
    Q_OBJECT

    std::unique_ptr<PreferenciasMemoria> prefs_;
    // Each object from here on is built from the ones before it: session from preferences,
    // notifier from session, router from notifier and stack. That order must hold when building
    // and be reversed when destroying.
    std::unique_ptr<Sesion> sesion_;
    std::unique_ptr<RouterNotifier> notifier_;
    std::unique_ptr<QStackedWidget> pila_;
    std::unique_ptr<AppRouter> router_;

    // The object name of the page on show, or an empty string when there is none, so that a
    // comparison fails instead of crashing.
    QString pantalla() const {
        return router_->paginaActual() ? router_->paginaActual()->objectName() : QString();
    }
    // Fills what the redirect looks at for a user fully inside: account, company, ended device
    // lookup and active employee. The role goes to the employee only; the account is an admin
    // whatever `rol` says.
    void entrar(UserRole rol) {
        sesion_->authState = UsuarioSesion{"u1", "a@b.es"};
        sesion_->currentUser = cuenta("u1", "e1");
        sesion_->dispositivoCargado = true;
        sesion_->usuarioActivo = cuenta("emp1", "e1", rol);
    }

private Q_SLOTS:
    void init() {
        prefs_ = std::make_unique<PreferenciasMemoria>();
        sesion_ = std::make_unique<Sesion>(*prefs_);
        notifier_ = std::make_unique<RouterNotifier>(*sesion_);
        pila_ = std::make_unique<QStackedWidget>();
        router_ = std::make_unique<AppRouter>(*notifier_, pila_.get());
    }
    // Taken down from the router backwards, so nothing outlives what it was built from. The
    // preferences stay until the next init replaces them, by which time the session is gone.
    void cleanup() {
        router_.reset();
        pila_.reset();
        notifier_.reset();
        sesion_.reset();
    }

    // Going straight to a nested path puts its parent under it, so one pop leads to /ventas. With
    // a single page left, pop returns false.
    void anidadaApilaYVuelve() {
        entrar(UserRole::admin);
        router_->go(QStringLiteral("/ventas/tickets"));
        QCOMPARE(router_->pilaUbicaciones(), (QStringList{"/ventas", "/ventas/tickets"}));
        QCOMPARE(pantalla(), QStringLiteral("TicketsScreen"));
        QCOMPARE(pila_->currentWidget(), router_->paginaActual());
        QVERIFY(router_->pop());
        QCOMPARE(router_->ubicacion(), QStringLiteral("/ventas"));
        QCOMPARE(pantalla(), QStringLiteral("VentasScreen"));
        QVERIFY(!router_->pop());
    }

    // A route with a parent page keeps it under the top one, built (and shown) only when
    // the user goes back to it, whatever the stack held before.
    void paginaDebajoSinMostrar_data() {
        QTest::addColumn<QString>("antes");
        QTest::newRow("pila vacía") << QString();
        QTest::newRow("desde inicio") << QStringLiteral("/");
        QTest::newRow("desde la misma ruta") << QStringLiteral("/ventas/tickets");
    }
    void paginaDebajoSinMostrar() {
        QFETCH(QString, antes);
        entrar(UserRole::admin);
        // Each page counts the times it is built and shown.
        auto mostradas = std::make_shared<QMap<QString, int>>();
        // The tallies are shared pointers copied into the factories, since the router keeps those
        // after this function has returned and its locals are gone.
        auto construidas = std::make_shared<QMap<QString, int>>();
        for (const QString &nombre : {QStringLiteral("HomeScreen"), QStringLiteral("VentasScreen"),
                                      QStringLiteral("TicketsScreen")})
            router_->registrar(nombre, [mostradas, construidas, nombre](const PaginaRuta &) {
                ++(*construidas)[nombre];
                auto *w = new QWidget;
                w->setObjectName(nombre);
                auto *f = new ContadorEventos(w, QEvent::Show,
                                              [mostradas, nombre] { ++(*mostradas)[nombre]; });
                w->installEventFilter(f);
                return w;
            });
        pila_->resize(300, 200);
        // The stack must be visible, or its pages would get no show event and the counts below
        // would stay at zero.
        pila_->show();
        if (!antes.isEmpty()) router_->go(antes);
        // Cleared after the first navigation, so only the second one is counted; the factories
        // hold the same maps and go on adding to them.
        mostradas->clear();
        construidas->clear();
        router_->go(QStringLiteral("/ventas/tickets"));
        // Two locations are stacked but the widget stack holds one page: the parent exists as a
        // location only until someone goes back to it.
        QCOMPARE(pila_->count(), 1);
        QCOMPARE(pila_->currentWidget(), router_->paginaActual());
        QCOMPARE(router_->pilaUbicaciones(),
                 QStringList({QStringLiteral("/ventas"), QStringLiteral("/ventas/tickets")}));
        QCOMPARE(mostradas->value(QStringLiteral("TicketsScreen")), 1);
        QCOMPARE(construidas->value(QStringLiteral("VentasScreen")), 0);
        QVERIFY(router_->pop());
        QCOMPARE(pantalla(), QStringLiteral("VentasScreen"));
        QCOMPARE(pila_->count(), 1);
        QCOMPARE(pila_->currentWidget(), router_->paginaActual());
        QVERIFY(router_->paginaActual()->isVisible());
        // Going back is what builds the parent, once, and shows it once.
        QCOMPARE(construidas->value(QStringLiteral("VentasScreen")), 1);
        QCOMPARE(mostradas->value(QStringLiteral("VentasScreen")), 1);
        QVERIFY(!router_->pop());
    }

    // Back from each kind of page: down the stack, to the route's back argument, home,
    // or nowhere from the places one starts from.
    void volver_data() {
        QTest::addColumn<int>("rol");
        QTest::addColumn<QStringList>("camino");  // first by go, the rest by push
        QTest::addColumn<QString>("siNoHay");     // where the page asks to go with none below
        QTest::addColumn<bool>("navega");
        QTest::addColumn<QString>("despues");
        const int admin = int(UserRole::admin);
        const QString nada;
        // The row goes to / and pushes the sales screen, so there is a page below and going back
        // just uncovers it.
        QTest::newRow("apilada") << admin << QStringList{"/", "/ventas/tpv"} << nada << true << "/";
        // The screen's own answer is used only when nothing lies below; here /informes is ignored.
        QTest::newRow("apilada, la pantalla no cuenta")
            << admin << QStringList{"/", "/ventas/tpv"} << "/informes" << true << "/";
        QTest::newRow("hija de su padre")
            << admin << QStringList{"/ventas/tickets"} << nada << true << "/ventas";
        // Nothing lies below and the screen names no place, so the route's own back argument
        // decides.
        QTest::newRow("con argumento volver")
            << admin << QStringList{"/documentos/albaranes"} << nada << true << "/informes";
        // Same route as the row before, but the place the screen names wins over the route's
        // argument.
        QTest::newRow("la pantalla dice a donde")
            << admin << QStringList{"/documentos/albaranes"} << "/documentos/facturas" << true
            << "/documentos/facturas";
        // With no page below, no argument and no word from the screen, the way back is home.
        QTest::newRow("sin nada debajo")
            << admin << QStringList{"/consultar"} << nada << true << "/";
        QTest::newRow("inicio") << admin << QStringList{"/"} << nada << false << "/";
        QTest::newRow("inicio aunque la pantalla diga otra")
            << admin << QStringList{"/"} << "/informes" << false << "/";
        QTest::newRow("seleccion de usuario")
            << admin << QStringList{"/seleccion-usuario"} << nada << false << "/seleccion-usuario";
        // A clock-in employee lives on the time clock: home would send them straight back.
        QTest::newRow("fichaje en su reloj")
            << int(UserRole::fichaje) << QStringList{"/control-horario"} << nada << false
            << "/control-horario";
    }
    void volver() {
        QFETCH(int, rol);
        QFETCH(QStringList, camino);
        QFETCH(QString, siNoHay);
        QFETCH(bool, navega);
        QFETCH(QString, despues);
        entrar(UserRole(rol));
        router_->go(camino.first());
        for (qsizetype i = 1; i < camino.size(); ++i) router_->push(camino[i]);
        // The return value says whether there was a place to go; when it is false the location
        // must be unchanged, which the next check covers.
        QCOMPARE(router_->volver(siNoHay), navega);
        QCOMPARE(router_->ubicacion(), despues);
    }

    // A waiter may not open /opciones and is sent to /. The redirected page is pushed like any
    // other: the stack becomes /, /ventas/tpv, / and so is 3 deep, not cut back to the first page.
    void pushPasaPorLaRedireccion() {
        entrar(UserRole::camarero);
        router_->go(QStringLiteral("/"));
        router_->push(QStringLiteral("/ventas/tpv"));
        QCOMPARE(router_->pilaUbicaciones(), (QStringList{"/", "/ventas/tpv"}));
        router_->push(QStringLiteral("/opciones"));
        QCOMPARE(router_->ubicacion(), QStringLiteral("/"));
        QCOMPARE(router_->profundidad(), 3);
    }

    // A location no route matches and a screen with no factory are told, each by name;
    // the table's screens without a factory are listed once each.
    void rutaDesconocida() {
        entrar(UserRole::admin);
        QStringList avisos;
        router_->setAlDesconocer([&avisos](const QString &n) { avisos << n; });
        router_->go(QStringLiteral("/no-existe"));
        QCOMPARE(pantalla(), QString::fromLatin1(AppRouter::kNombrePaginaNoEncontrada));
        router_->registrar(QStringLiteral("ConsultarScreen"), [](const PaginaRuta &) {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("ConsultarScreen"));
            return w;
        });
        router_->go(QStringLiteral("/consultar"));
        router_->push(QStringLiteral("/taller"));
        // The first notice carries the location, as no route matched, and the second the screen's
        // name, as the route exists but lacks a factory. /consultar gives none because its factory
        // was registered just before.
        QCOMPARE(avisos, (QStringList{"/no-existe", "TallerScreen"}));
        // TallerScreen appears twice, once as a child and once at the top, and must be listed
        // once. The result follows the order of first appearance, children included, and leaves
        // out the registered ConsultarScreen.
        const std::vector<Ruta> tabla{
            {"/a", "ConsultarScreen", {}, {{"b", "TallerScreen", {}, {}}}},
            {"/c", "TallerScreen", {}, {}},
            {"/d", "HomeScreen", {}, {}}};
        QCOMPARE(router_->pantallasSinFabrica(tabla), (QStringList{"TallerScreen", "HomeScreen"}));
    }

    // The factory copies the page data it is given, so the test can check that the query after the
    // question mark arrives split into names and values.
    void fabricaRegistradaRecibeArgumentos() {
        entrar(UserRole::admin);
        PaginaRuta vista;
        router_->registrar(QStringLiteral("FichaClienteScreen"), [&](const PaginaRuta &p) {
            vista = p;
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("ficha"));
            return w;
        });
        router_->go(QStringLiteral("/clientes/nuevo?proveedor=true"));
        QCOMPARE(pantalla(), QStringLiteral("ficha"));
        QCOMPARE(vista.query.value(QStringLiteral("proveedor")), QStringLiteral("true"));
    }

    // A page is built as a child of the stack that shows it, by go, push or going back to
    // the page under it: the stack never takes it over from nowhere, which would style
    // again everything it holds (a style-change event for each widget, and each widget
    // already polished polished again).
    void paginaNaceEnLaPila_data() {
        QTest::addColumn<QString>("como");
        QTest::newRow("go") << QStringLiteral("go");
        QTest::newRow("push") << QStringLiteral("push");
        QTest::newRow("volver a la de debajo") << QStringLiteral("pop");
    }
    void paginaNaceEnLaPila() {
        QFETCH(QString, como);
        entrar(UserRole::admin);
        const QString hojaAntes = qApp->styleSheet();
        // Put back however the test ends: the other tests of the process run under it.
        const auto restaurar = qScopeGuard([&] { qApp->setStyleSheet(hojaAntes); });
        // With a style sheet on the application, moving a finished widget under a new parent would
        // style it again, and that is what the counter detects.
        qApp->setStyleSheet(QStringLiteral("QPushButton { padding: 3px; }"));
        pila_->show();
        QWidget *padreAlNacer = nullptr;
        int cambiosDeEstilo = 0;
        QPointer<QPushButton> boton;
        router_->registrar(QStringLiteral("VentasScreen"), [&](const PaginaRuta &p) {
            auto *w = new QWidget(p.padre);
            w->setObjectName(QStringLiteral("ventas"));
            padreAlNacer = w->parentWidget();
            boton = new QPushButton(QStringLiteral("Cobrar"), w);
            boton->sizeHint();  // polished while the page is built, as screens do
            // Installed after the button has been polished, so its first styling is not counted
            // and any event seen is a repeated one.
            boton->installEventFilter(
                new ContadorEventos(boton, QEvent::StyleChange, [&] { ++cambiosDeEstilo; }));
            return w;
        });
        if (como == QLatin1String("go")) router_->go(QStringLiteral("/ventas"));
        if (como == QLatin1String("push")) router_->push(QStringLiteral("/ventas"));
        if (como == QLatin1String("pop")) {
            router_->go(QStringLiteral("/ventas/tickets"));
            // The button does not exist yet: /ventas lies under the tickets page, but its factory
            // has not run. The pop below is what runs it.
            QVERIFY(!boton);
            QVERIFY(router_->pop());
        }
        QCOMPARE(pantalla(), QStringLiteral("ventas"));
        QCOMPARE(padreAlNacer, pila_.get());
        QVERIFY(boton && boton->isVisible());
        QCOMPARE(cambiosDeEstilo, 0);
    }

    void notificaSoloCambiosDeClave() {
        sesion_->authState = UsuarioSesion{"u1", "a@b.es"};  // before the notifier: no signal
        // A notifier of its own, made when the session already has an account, so that the account
        // counts as its starting point and not as a change.
        RouterNotifier n(*sesion_);
        QSignalSpy spy(&n, &RouterNotifier::cambio);
        sesion_->authState = UsuarioSesion{"u1", "otro@b.es"};  // same id
        QCOMPARE(spy.count(), 0);
        sesion_->currentUser = cuenta("u1", "e1");
        QCOMPARE(spy.count(), 1);
        QXUser mismo = cuenta("u1", "e1");
        mismo.nombre = "Ana";
        sesion_->currentUser = mismo;  // same company
        QCOMPARE(spy.count(), 1);
        sesion_->dispositivoActual = dispositivo("d1");
        sesion_->dispositivoCargado = true;
        sesion_->usuarioActivo = cuenta("emp", "e1");
        // Device, end of lookup and employee are three separate keys, each giving one signal: 1 +
        // 3 = 4.
        QCOMPARE(spy.count(), 4);
        Dispositivo renombrado = dispositivo("d1");
        renombrado.nombre = "Caja";
        sesion_->dispositivoActual = renombrado;
        QCOMPARE(spy.count(), 4);
        n.setSuppressRedirect(true);
        QCOMPARE(spy.count(), 4);
        n.setSuppressRedirect(false);
        // Lifting the suppression signals once by itself, even though no key changed while it was
        // on, so a redirect held back is not lost.
        QCOMPARE(spy.count(), 5);
        // After dispose the notifier no longer answers to the session: signing out changes a
        // watched key, yet the count stays at 5.
        n.dispose();
        sesion_->authState = std::nullopt;
        QCOMPARE(spy.count(), 5);
    }

    // Follows a sign-in step by step with no navigation after the first: each change of the
    // session alone moves the router, forward to the user selection and back to the login on
    // signing out.
    void redireccionAlCambiarLaSesion() {
        router_->go(QStringLiteral("/"));
        QCOMPARE(router_->ubicacion(), QStringLiteral("/login"));
        sesion_->authState = UsuarioSesion{"u1", "a@b.es"};
        sesion_->currentUser = cuenta("u1", "e1");
        QCOMPARE(router_->ubicacion(), QStringLiteral("/login"));  // device lookup not ended
        sesion_->dispositivoCargado = true;
        QCOMPARE(router_->ubicacion(), QStringLiteral("/seleccion-usuario"));
        QCOMPARE(pantalla(), QStringLiteral("SeleccionUsuarioScreen"));
        sesion_->authState = std::nullopt;
        QCOMPARE(router_->ubicacion(), QStringLiteral("/login"));
    }

    // While suppressed, the half-finished sign-in moves nothing. Once lifted, the redirect judges
    // the final state, an account with an empty company, and goes to the company registration.
    void supresionRetieneYAplicaAlFinal() {
        router_->go(QStringLiteral("/login"));
        notifier_->setSuppressRedirect(true);
        sesion_->authState = UsuarioSesion{"u1", "a@b.es"};
        sesion_->currentUser = cuenta("u1", "");
        QCOMPARE(router_->ubicacion(), QStringLiteral("/login"));
        notifier_->setSuppressRedirect(false);
        QCOMPARE(router_->ubicacion(), QStringLiteral("/registro-empresa"));
    }

    // A redirect the session makes by itself (the employee leaves the device) over a page
    // holding typed work asks first: dropped, the redirect goes on; kept editing, the page
    // stays with its work, and the redirect runs at the next navigation.
    void redireccionForzadaPregunta_data() {
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<QString>("destino");
        QTest::newRow("descartar") << "descartarCambios"
                                   << "/seleccion-usuario";
        QTest::newRow("seguir editando") << "seguirEditando"
                                         << "/clientes/nuevo";
    }
    void redireccionForzadaPregunta() {
        QFETCH(QString, respuesta);
        QFETCH(QString, destino);
        QWidget ventana;
        // The stack is put inside a window so that the question can be looked up among that
        // window's children.
        pila_->setParent(&ventana);
        // The stack is owned by pila_, but the window would delete it too as its child. Declared
        // after `ventana`, this guard runs first on leaving and takes the stack out, even when a
        // check fails midway.
        auto soltar = qScopeGuard([this] { pila_->setParent(nullptr); });
        ventana.show();
        entrar(UserRole::admin);
        QPointer<QLineEdit> campo;
        router_->registrar(QStringLiteral("FichaClienteScreen"), [&](const PaginaRuta &) {
            auto *w = new QWidget;
            campo = new QLineEdit(w);
            // The page counts as holding work while its field has text. The save step does nothing
            // and reports success, as neither row chooses to save.
            new GuardaCambios(
                w, [&] { return campo && !campo->text().isEmpty(); },
                []() -> QCoro::Task<bool> { co_return true; }, QStringLiteral("el cliente"));
            return w;
        });
        router_->go(QStringLiteral("/clientes/nuevo"));
        campo->setText(QStringLiteral("Lucía"));
        // With no active employee the redirect wants the user selection; this assignment alone
        // sets it off.
        sesion_->usuarioActivo = std::nullopt;
        QDialog *pregunta = nullptr;
        QTRY_VERIFY((pregunta = ventana.findChild<QDialog *>(GuardaCambios::kNombrePregunta)) &&
                    pregunta->isVisible());
        // While the question is open the router has not moved.
        QCOMPARE(router_->ubicacion(), QStringLiteral("/clientes/nuevo"));
        pregunta->findChild<QAbstractButton *>(respuesta)->click();
        QTRY_COMPARE(router_->ubicacion(), destino);
        // The field lives in the page, so a null pointer means the page was destroyed: expected
        // after dropping the changes, not after choosing to keep editing.
        QCOMPARE(campo.isNull(), destino != QLatin1String("/clientes/nuevo"));
        if (campo) {
            QCOMPARE(campo->text(), QStringLiteral("Lucía"));
            campo->clear();  // nothing left to lose: the next navigation redirects
            router_->go(QStringLiteral("/clientes/nuevo"));
            QCOMPARE(router_->ubicacion(), QStringLiteral("/seleccion-usuario"));
        }
    }

    // The account has no company, like the one in the suppression test that ends at the company
    // registration, but esProveedor exempts it. It stays at the login, with the device lookup not
    // yet ended.
    void soporteSinEmpresaNoVaARegistro() {
        router_->go(QStringLiteral("/login"));
        sesion_->authState = UsuarioSesion{"u1", "s@q.es"};
        QXUser soporte = cuenta("u1", "");
        soporte.esProveedor = true;
        sesion_->currentUser = soporte;
        QCOMPARE(router_->ubicacion(), QStringLiteral("/login"));
    }
};

QTEST_MAIN(TestAppRouter)
#include "test_app_router.moc"
