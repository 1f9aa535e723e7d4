// The waiter screen through the real composition: the start view, who is serving, the
// exit of a dedicated waiter device, an order taken at table 4 that the counter (another
// device on the same database) sees and charges, the bill sent to a print station, and
// saves that fail.

#include "features/comandero/entorno_comandero.h"
#include "sesion/verificacion_pin.h"
#include "shared/procesos/proceso_cobro.h"
#include "shared/repositories/repositorios.h"
#include "shared/services/local_config_service.h"

#include <QAbstractButton>
#include <QRegularExpression>

using namespace qxtest;
using qx::Json;

namespace {

// Every row a test adds takes its id from uuidDe with its own number: catalogue rows here,
// employees in the 50s and 60s, print stations from 70 on. A new row needs a number not yet used
// in the same test, or two rows would share an id.
const std::string BEBIDAS = uuidDe(1);
const std::string COMIDA = uuidDe(2);
const std::string CANA = uuidDe(10);
const std::string AGUA = uuidDe(11);
const std::string BURGER = uuidDe(12);
const std::string VARIOS = uuidDe(13);

// Waits up to 30 seconds for a visible button called `nombre` under `raiz`, then clicks it. A
// button that never shows records the failure, but QVERIFY2 returns from this helper only, so the
// calling test runs on to its next check. The wait also covers buttons that appear once data has
// loaded.
void pulsarComandero(QWidget *raiz, const QString &nombre) {
    QAbstractButton *b = nullptr;
    QVERIFY2(QTest::qWaitFor([&] { return (b = visible<QAbstractButton>(raiz, nombre)); }, 30000),
             qPrintable(nombre));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Builds the object name of a widget that stands for one row, such as "producto_" followed by the
// product's id. The prefix must match the one the screen gives its widgets, or the lookup finds
// nothing.
QString id(const char *prefijo, const std::string &x) {
    return QString::fromLatin1(prefijo) + QString::fromStdString(x);
}

}  // namespace

// Drives the screen by clicking widgets found by object name, then checks three places: what is
// shown, the session and order holders, and the rows in the backend. Each test follows the same
// order: `preparar` builds a fresh environment, employees and company settings are added, `entrar`
// signs in with those settings, a waiter is chosen if needed, and `abrir` shows the screen. Much
// of the work ends later in the event loop, so results are awaited with QTRY checks before plain
// ones read them.
class TestComanderoScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<EntornoComandero> e_;

    // Replaces the environment with a new one holding two families and three products. A test that
    // opens a second SqliteBackend on `opciones` must pass true, so that both backends work on the
    // same file.
    void preparar(bool enArchivo = false) {
        e_ = std::make_unique<EntornoComandero>(enArchivo);
        e_->familia(BEBIDAS, "Bebidas", 2, 0xFF1E88E5);
        e_->familia(COMIDA, "Comida", 1, 0xFF43A047);
        e_->producto(CANA, "Caña", 2.0, BEBIDAS);
        e_->producto(AGUA, "Agua", 1.5, BEBIDAS);
        // Built field by field because it carries options, which `producto` has no argument for.
        // Tapping it opens the options dialog, while the two drinks go straight into the order.
        qx::Producto burger;
        burger.id = BURGER;
        burger.nombre = "Hamburguesa";
        burger.precio = 8;
        burger.familiaId = COMIDA;
        // The first element names std::tuple so that the list has a type; the second brace list is
        // then converted to it. The extras add to the base price of 8: cheese alone gives 9, both
        // options give 10.5.
        for (auto [oid, nombre, extra] : {std::tuple{"o1", "Queso", 1.0}, {"o2", "Bacon", 1.5}}) {
            qx::OpcionProducto o;
            o.id = oid;
            o.nombre = nombre;
            o.precioExtra = extra;
            burger.opciones.push_back(o);
        }
        e_->guardar(burger);
    }

    // Opens table 4 of the interior from the start view or the order entry.
    void abrirMesa4(qx::ComanderoScreen *c, const char *boton_ = "grandeMesas") {
        // `boton_` lets a caller reach the table picker from another button than the start view's.
        // `elegirMesa` waits until the order entry is shown, so a product can be tapped right
        // after this returns.
        pulsarComandero(c, QString::fromLatin1(boton_));
        EntornoComandero::elegirMesa(c);
    }
    // Opens the waiter picker with `abre` and taps the waiter `empleado`; the picker.
    QDialog *tocarCamarero(qx::ComanderoScreen *c, const char *abre, const std::string &empleado) {
        pulsarComandero(c, QString::fromLatin1(abre));
        QDialog *d = nullptr;
        const QString fila = id("camarero_", empleado);
        // Waits for the dialog and for the employee's row inside it, as the row may come later
        // than the dialog. Null tells the caller that either one never came, so callers wrap the
        // call in QVERIFY.
        if (!QTest::qWaitFor(
                [&] { return (d = dialogoAbierto("dialogoCamarero")) && boton(d, fila, 0); }))
            return nullptr;
        QTest::mouseClick(boton(d, fila), Qt::LeftButton);
        return d;
    }
    // A product without options becomes a line at once, and a second tap on it raises that line's
    // quantity instead of adding a line. One with options adds nothing until its dialog is
    // accepted.
    void tocarProducto(qx::ComanderoScreen *c, const std::string &p) {
        pulsarComandero(c, id("producto_", p));
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // returned early, so no window or database is carried into the next one.
    void cleanup() { e_.reset(); }

    // The start view: what it offers by business and whether a waiter is chosen.
    void vistaInicio_data() {
        // `inactivos` and `ausentes` are different promises: the first must exist but be disabled,
        // the second must not be found at all. A button in none of the three lists is not checked
        // for that row.
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("mesas");
        QTest::addColumn<bool>("camarero");
        QTest::addColumn<QStringList>("activos");
        QTest::addColumn<QStringList>("inactivos");
        QTest::addColumn<QStringList>("ausentes");
        QTest::addColumn<QString>("pista");
        // Without a waiter the two ways to start an order are still shown, only disabled, and the
        // hint says what is missing.
        QTest::newRow("sin camarero")
            << "qxtpv" << true << false << QStringList{}
            << QStringList{"grandeMesas", "grandePedidos"} << QStringList{"grandeConsultas"}
            << "Selecciona un camarero para empezar";
        QTest::newRow("con camarero")
            << "qxtpv" << true << true << QStringList{"grandeMesas", "grandePedidos"}
            << QStringList{} << QStringList{"botonSeleccionarCamarero"}
            << "Elige cómo quieres empezar";
        // Turning tables off removes the table button rather than disabling it, even with a waiter
        // chosen; orders without a table stay available.
        QTest::newRow("sin mesas")
            << "qxtpv" << false << true << QStringList{"grandePedidos"} << QStringList{}
            << QStringList{"grandeMesas"} << "Elige cómo quieres empezar";
        // In workshop mode the bar's buttons give way to repair and appointment ones. Looking up
        // the history needs no waiter, so it is enabled while the two that create something are
        // not.
        QTest::newRow("taller sin camarero")
            << "qxtaller" << true << false << QStringList{"grandeConsultas"}
            << QStringList{"grandeReparacion", "grandePedidoCita"}
            << QStringList{"grandeMesas", "grandePedidos"}
            << "Alta de reparación / pedido o consulta de historial";
    }
    void vistaInicio() {
        QFETCH(QString, modo);
        QFETCH(bool, mesas);
        QFETCH(bool, camarero);
        QFETCH(QStringList, activos);
        QFETCH(QStringList, inactivos);
        QFETCH(QStringList, ausentes);
        QFETCH(QString, pista);
        preparar();
        // The settings have to be in place before `entrar`, which is the call that hands `config`
        // to the session.
        e_->config.modoApp = modo.toStdString();
        e_->config.tpvMesas = mesas;
        e_->entrar();
        if (camarero) e_->elegirCamarero();
        qx::ComanderoScreen *c = e_->abrir();
        QVERIFY(c);
        QCOMPARE(c->vista(), qx::ComanderoScreen::Vista::inicio);
        for (const QString &n : activos)
            QVERIFY2(boton(c, n) && boton(c, n)->isEnabled(), qPrintable(n));
        for (const QString &n : inactivos)
            QVERIFY2(boton(c, n) && !boton(c, n)->isEnabled(), qPrintable(n));
        for (const QString &n : ausentes) QVERIFY2(!boton(c, n, 0), qPrintable(n));
        QTRY_COMPARE(c->findChild<QLabel *>("pistaComandero")->text(), pista);
        // One comparison covers both cases: the chip must show the name when a waiter was chosen
        // and must not show it otherwise. "Marta" comes from the default name in `elegirCamarero`.
        QCOMPARE(boton(c, "chipCamarero")->text().contains("Marta"), camarero);
    }

    // The waiter identifies: one without a PIN in a tap, one with a five-digit PIN on a
    // five-digit pad; "Continuar sin seleccionar" keeps who was chosen.
    void identificacion() {
        preparar();
        // No stored PIN, so tapping this employee is enough: the dialog closes by itself and no
        // pad is used. The other employee has a five-digit PIN and goes through the pad.
        e_->empleado(uuidDe(50), "Eva Ruiz", "camarero", std::nullopt);
        e_->empleado(uuidDe(51), "Pablo Gil", "camarero", qxtest::pinGuardado("24680"));
        e_->entrar();
        qx::ComanderoScreen *c = e_->abrir();
        QVERIFY(c);
        QDialog *d = nullptr;
        QVERIFY((d = tocarCamarero(c, "botonSeleccionarCamarero", uuidDe(50))));
        QTRY_VERIFY(!dialogoAbierto("dialogoCamarero"));
        QCOMPARE(e_->sesion().camareroComandero.value()->id, uuidDe(50));
        // The chip shows only the first word of the name, "Eva" out of "Eva Ruiz".
        QTRY_COMPARE(boton(c, "chipCamarero")->text(), QStringLiteral("👤  Eva"));
        QTRY_VERIFY(boton(c, "grandeMesas")->isEnabled());

        // From here on the picker is opened from the chip, because "botonSeleccionarCamarero" is
        // gone once a waiter is chosen.
        QVERIFY((d = tocarCamarero(c, "chipCamarero", uuidDe(51))));
        qx::PinEntryWidget *pad = nullptr;
        QTRY_VERIFY((pad = d->findChild<qx::PinEntryWidget *>("pinCamarero")));
        QCOMPARE(pad->longitud(), 5);
        // Nothing is pressed after the digits: the fifth one completes the entry and starts the
        // check. That is why the pad's length has to match the employee's PIN.
        for (QChar k : QStringLiteral("24680")) pad->tecla(QString(k));
        QTRY_VERIFY(!dialogoAbierto("dialogoCamarero"));
        QCOMPARE(e_->sesion().camareroComandero.value()->id, uuidDe(51));

        pulsarComandero(c, "chipCamarero");
        QTRY_VERIFY((d = dialogoAbierto("dialogoCamarero")));
        QTest::mouseClick(boton(d, "botonSinSeleccionar"), Qt::LeftButton);
        QTRY_VERIFY(!dialogoAbierto("dialogoCamarero"));
        QCOMPARE(e_->sesion().camareroComandero.value()->id, uuidDe(51));
    }

    // The picker's PIN is the server's to judge (through the repository), not the
    // device's copy of the stored form: a PIN the server takes is taken, one it refuses is
    // refused; a server that does not answer says so and costs no try; wrong PINs in a row
    // make the employee wait, and the pad says how long.
    void identificacionConPinDelServidor_data() {
        // Each string in `tecleos` is a whole PIN, typed one after another on the same pad.
        // `llamadas` counts the checks that got to the handler, which is what tells a refused PIN
        // from one that was never asked about.
        QTest::addColumn<QString>("servidor");  // "acierta 13579" | "caido"
        QTest::addColumn<QStringList>("tecleos");
        QTest::addColumn<bool>("elegido");
        QTest::addColumn<QString>("mensaje");  // after the last entry ("" when chosen)
        QTest::addColumn<int>("llamadas");     // checks that reached the server
        const QString acierta = QStringLiteral("acierta 13579");
        const QString espera =
            qx::LimiteIntentosPin::textoEspera(qx::LimiteIntentosPin::esperaInicialSeg);
        QTest::newRow("el servidor lo acepta")
            << acierta << QStringList{"13579"} << true << "" << 1;
        QTest::newRow("el servidor rechaza el que el equipo aceptaría")
            << acierta << QStringList{"24680"} << false << "PIN incorrecto" << 1;
        QTest::newRow("sin conexión con el servidor")
            << "caido" << QStringList{"24680"} << false << qx::textoPinSinComprobar() << 1;
        // Compare with the row of three wrong PINs: here four entries in a row all reach the
        // handler and the message stays the same, since an unanswered check does not count towards
        // the wait.
        QTest::newRow("sin conexión no gasta intentos")
            << "caido" << QStringList{"24680", "24680", "24680", "24680"} << false
            << qx::textoPinSinComprobar() << 4;
        // The first two failures leave the employee free to try again; the third is still sent to
        // the server, and its refusal is what starts the wait and replaces the message.
        QTest::newRow("tres fallos: a esperar")
            << acierta << QStringList{"11111", "22222", "33333"} << false << espera << 3;
        // The fourth entry is the PIN the server would accept, yet the count stays at 3 because
        // the wait stops it before any call. The message is left empty since the time it names may
        // have moved on, so only its beginning is checked.
        QTest::newRow("durante la espera ni el bueno entra")
            << acierta << QStringList{"11111", "22222", "33333", "13579"} << false << "" << 3;
    }
    void identificacionConPinDelServidor() {
        QFETCH(QString, servidor);
        QFETCH(QStringList, tecleos);
        QFETCH(bool, elegido);
        QFETCH(QString, mensaje);
        QFETCH(int, llamadas);
        preparar();
        e_->empleado(uuidDe(51), "Pablo Gil", "camarero", qxtest::pinGuardado("24680"));
        // Shared with the handler below, which the backend keeps until `cleanup`, later than the
        // end of this function. A plain local captured by reference would be gone by then.
        auto hechas = std::make_shared<int>(0);
        const bool caido = servidor == QStringLiteral("caido");
        // Takes the place of the server's check. It accepts only 13579 for Pablo, while the form
        // stored on the device is made from 24680, so a result taken from the device's copy would
        // differ from the one expected here.
        e_->backend->registrarRpc(
            "comprobar_pin_empleado",
            [hechas, caido](qx::SqliteBackend &, const Json &p, const std::string &) -> Json {
                // Counted before the throw, so that a check lost to the network is included in
                // `llamadas`.
                ++*hechas;
                if (caido) throw qx::BackendError(qx::codigos::red, "sin conexión");
                return p.value("p_empleado_id", std::string()) == uuidDe(51) &&
                       p.value("p_pin", std::string()) == "13579";
            });
        e_->entrar();
        qx::ComanderoScreen *c = e_->abrir();
        QVERIFY(c);
        QDialog *d = nullptr;
        QVERIFY((d = tocarCamarero(c, "botonSeleccionarCamarero", uuidDe(51))));
        // A guarded pointer, because an accepted PIN closes the dialog and the pad may be
        // destroyed with it. It then turns null, which the loop below treats as the end of the
        // typing.
        QPointer<qx::PinEntryWidget> pad;
        QTRY_VERIFY((pad = d->findChild<qx::PinEntryWidget *>("pinCamarero")));
        for (const QString &pin : tecleos) {
            // The previous entry must be cleared and its check finished before new digits go in;
            // otherwise they could be mixed with the old ones or reach a busy pad.
            QTRY_VERIFY(!pad || (pad->texto().isEmpty() && !pad->ocupado()));
            if (!pad) break;
            for (QChar k : pin) pad->tecla(QString(k));
            // An entry is over in one of three ways: the pad is gone, it shows an error, or the
            // picker has closed.
            QTRY_VERIFY(!pad || pad->hayError() || dialogoAbierto("dialogoCamarero") == nullptr);
        }
        if (elegido) {
            QTRY_VERIFY(!dialogoAbierto("dialogoCamarero"));
            QCOMPARE(e_->sesion().camareroComandero.value()->id, uuidDe(51));
            return;
        }
        // A refusal for whatever reason leaves the picker open and no waiter set, so the employee
        // can try again or leave.
        QVERIFY(dialogoAbierto("dialogoCamarero"));
        QVERIFY(!e_->sesion().camareroComandero.value());
        if (mensaje.isEmpty())
            QVERIFY2(pad->mensajeError().startsWith(QStringLiteral("Demasiados intentos")),
                     qPrintable(pad->mensajeError()));
        else
            QCOMPARE(pad->mensajeError(), mensaje);
        // A wait asks the server nothing.
        QCOMPARE(*hechas, llamadas);
    }

    // Leaving waiter mode: the PIN of an administrator or manager at its own length (4 or
    // 6 digits), or the company's administrator PIN; a wrong one keeps the device a
    // waiter device.
    void salidaConPin_data() {
        // The PINs typed belong to the people set up in the test below. "5555" is a real PIN but a
        // waiter's, so it must not open the exit; "000000" belongs to nobody.
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<bool>("sale");
        QTest::newRow("encargado 4 cifras") << "4321" << true;
        QTest::newRow("administrador 6 cifras") << "987654" << true;
        QTest::newRow("pin de la empresa") << "1111" << true;
        QTest::newRow("equivocado") << "000000" << false;
        QTest::newRow("pin de camarero") << "5555" << false;
    }
    void salidaConPin() {
        QFETCH(QString, tecleado);
        QFETCH(bool, sale);
        preparar();
        e_->empleado(uuidDe(60), "Rosa", "encargado", qxtest::pinGuardado("4321"));
        e_->empleado(uuidDe(61), "Jefe", "admin", qxtest::pinGuardado("987654"));
        e_->empleado(uuidDe(62), "Eva", "camarero", qxtest::pinGuardado("5555"));
        // The environment starts with an empty administrator PIN. It is set before `entrar` so
        // that "1111" counts as the company's own, apart from any employee's.
        e_->config.pinAdmin = qxtest::pinGuardado("1111");
        e_->entrar(qx::RolDispositivo::comandero);
        qx::ComanderoScreen *c = e_->abrir();
        QVERIFY(c);
        // The exit accepts the PINs of these employees, so the three added must have arrived
        // before it is pressed. Pressing sooner could open it with an incomplete list.
        QTRY_VERIFY(e_->app->flujos().empleados.estado.value().valor.has_value() &&
                    e_->app->flujos().empleados.estado.value().valor->size() >= 3);
        QCOMPARE(visible<QAbstractButton>(c, "botonSalirComandero")->toolTip(),
                 QStringLiteral("Salir del modo comandero"));
        pulsarComandero(c, "botonSalirComandero");
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("dialogoPin")));
        auto *pad = d->findChild<qx::PinEntryWidget *>("pinEntry");
        // Six is the length of the longest PIN accepted here. The pad still has to take "4321" and
        // "1111" at their fourth digit, without waiting for two more.
        QCOMPARE(pad->longitud(), 6);
        for (QChar k : tecleado) pad->tecla(QString(k));
        if (sale) {
            QTRY_VERIFY(!dialogoAbierto("dialogoPin"));
            // Leaving changes two things: the device takes the `gestion` role and the router goes
            // to the home route. Both are awaited because they follow the closing of the dialog.
            QTRY_COMPARE(e_->sesion().dispositivoActual.value()->rol, qx::RolDispositivo::gestion);
            QTRY_COMPARE(e_->app->router().ubicacion(), QString(qx::rutas::kInicio));
        } else {
            // A six-digit entry that matches nothing fails; four digits wait for more.
            if (tecleado.size() == 6)
                QTRY_VERIFY(pad->hayError());
            else
                QTest::qWait(300);
            // A failed six-digit entry is wiped, so the pad holds 0 digits. "5555" is not judged
            // as an entry yet and its 4 digits stay. The short wait above gives a wrongly accepted
            // PIN time to close the dialog.
            QCOMPARE(pad->texto().size(), tecleado.size() == 6 ? 0 : 4);
            QVERIFY(dialogoAbierto("dialogoPin"));
            QCOMPARE(e_->sesion().dispositivoActual.value()->rol, qx::RolDispositivo::comandero);
            // The dialog is still open in these rows, so it is closed by hand before the
            // environment is taken down.
            d->reject();
        }
    }

    // Nobody to ask a PIN of: a confirmation, and "/" is reached through the router's
    // rules for the employee at work. On an ordinary device the exit goes to "/" at once.
    void salidaSinPin() {
        preparar();
        // The only employee added is a waiter without a PIN, and the company's administrator PIN
        // is empty, so the exit has nobody to ask and falls back to a confirmation.
        e_->empleado(uuidDe(62), "Eva", "camarero", std::nullopt);
        e_->entrar(qx::RolDispositivo::comandero);
        qx::ComanderoScreen *c = e_->abrir();
        QVERIFY(c);
        pulsarComandero(c, "botonSalirComandero");
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("confirmarSalida")));
        // Cancelling must leave both the role and the route untouched; the second press then shows
        // that the question is asked again.
        QTest::mouseClick(boton(d, "botonCancelar"), Qt::LeftButton);
        QTRY_VERIFY(!dialogoAbierto("confirmarSalida"));
        QCOMPARE(e_->sesion().dispositivoActual.value()->rol, qx::RolDispositivo::comandero);
        QCOMPARE(e_->app->router().ubicacion(), QString(qx::rutas::kComandero));
        pulsarComandero(c, "botonSalirComandero");
        QTRY_VERIFY((d = dialogoAbierto("confirmarSalida")));
        QTest::mouseClick(boton(d, "botonSalir"), Qt::LeftButton);
        QTRY_COMPARE(e_->app->router().ubicacion(), QString(qx::rutas::kInicio));
        QCOMPARE(e_->sesion().dispositivoActual.value()->rol, qx::RolDispositivo::gestion);

        // An employee who may not use "/" is sent where the rules say.
        qx::QXUser fichaje;
        fichaje.id = "empleado-2";
        fichaje.empresaId = e_->empresa.empresaId;
        fichaje.nombre = "Pepe";
        fichaje.rol = qx::UserRole::fichaje;
        // The exit just made turned the device into an ordinary one. A copy with the role set back
        // is put in the holder, so that the screen is again that of a dedicated waiter device.
        qx::Dispositivo dev = *e_->sesion().dispositivoActual.value();
        dev.rol = qx::RolDispositivo::comandero;
        e_->sesion().dispositivoActual = dev;
        e_->app->router().go(QString(qx::rutas::kComandero));
        QTRY_VERIFY((c = qobject_cast<qx::ComanderoScreen *>(e_->app->router().paginaActual())));
        // No button is pressed here: changing the active employee is enough for the router to
        // apply its rules and move away from the screen.
        e_->sesion().usuarioActivo = fichaje;
        QTRY_VERIFY(e_->app->router().ubicacion().startsWith(QString(qx::rutas::kControlHorario)));
    }

    // On an ordinary device the exit goes to "/" at once, and the order entry's "Salir"
    // leaves the order in the holders for the next visit.
    void salidaEquipoNormal() {
        preparar();
        e_->entrar();
        e_->elegirCamarero();
        qx::ComanderoScreen *c = e_->abrir();
        QVERIFY(c);
        abrirMesa4(c);
        tocarProducto(c, CANA);
        pulsarComandero(c, "botonSalirEntrada");
        QTRY_COMPARE(e_->app->router().ubicacion(), QString(qx::rutas::kInicio));
        // The line lives in the holders, not in the screen, so it outlasts the change of page.
        // Nothing has been written to `cocina_mesas` either: this exit does not save.
        QCOMPARE(e_->estado().lineas.value().size(), std::size_t(1));
        QCOMPARE(e_->backend->seleccionar(qx::Query("cocina_mesas")).size(), std::size_t(0));
        e_->app->router().go(QString(qx::rutas::kComandero));
        // The page is taken from the router again, as the earlier pointer may belong to a screen
        // that no longer exists. The new one opens on the start view even though an order is still
        // held.
        QTRY_VERIFY((c = qobject_cast<qx::ComanderoScreen *>(e_->app->router().paginaActual())));
        QCOMPARE(c->vista(), qx::ComanderoScreen::Vista::inicio);
        QCOMPARE(visible<QAbstractButton>(c, "botonSalirComandero")->toolTip(),
                 QStringLiteral("Inicio"));
        pulsarComandero(c, "botonSalirComandero");
        QTRY_COMPARE(e_->app->router().ubicacion(), QString(qx::rutas::kInicio));
        QVERIFY(!dialogoAbierto("confirmarSalida") && !dialogoAbierto("dialogoPin"));
    }

    // Two devices on one database: the waiter takes table 4, the counter sees it live and
    // charges it, and the waiter's next save is told the table was charged.
    void mesa4EntreDosEquipos() {
        preparar(true);
        e_->entrar();
        e_->elegirCamarero();
        // Opened on the same options, and so on the same file, as the environment's backend. It is
        // declared before the repositories and the stream that use it, so it is destroyed after
        // them.
        qx::SqliteBackend caja(e_->opciones);
        qx::Repositorios reposCaja(caja);
        qx::CocinaRepository cocinaCaja = reposCaja.cocina(e_->empresa.empresaId);
        auto enCaja = cocinaCaja.streamMesas(true);

        qx::ComanderoScreen *c = e_->abrir();
        QVERIFY(c);
        abrirMesa4(c);
        QCOMPARE(c->findChild<QLabel *>("tituloComanda")->text(),
                 QStringLiteral("Mesa 4 · Interior"));
        tocarProducto(c, CANA);
        tocarProducto(c, CANA);
        pulsarComandero(c, "familia_" + QString::fromStdString(COMIDA));
        tocarProducto(c, BURGER);
        QDialog *op = nullptr;
        QTRY_VERIFY((op = dialogoAbierto("dialogoOpcionesComandero")));
        // Both options, then add.
        QTest::mouseClick(boton(op, "opcion_0"), Qt::LeftButton);
        QTest::mouseClick(boton(op, "opcion_1"), Qt::LeftButton);
        QTest::mouseClick(boton(op, "botonGuardar"), Qt::LeftButton);
        // Three taps on products give two lines: the beer once with quantity 2, and the burger at
        // 8 + 1 + 1.5 = 10.5. The total is 2 × 2.0 + 10.5 = 14.50.
        QTRY_COMPARE(e_->estado().lineas.value().size(), std::size_t(2));
        QCOMPARE(e_->estado().lineas.value()[0].cantidad, 2.0);
        QCOMPARE(e_->estado().lineas.value()[1].precio, 10.5);
        QTRY_COMPARE(c->findChild<QLabel *>("totalComanda")->text(), QStringLiteral("14.50 €"));
        auto *nota = c->findChild<QLineEdit *>("notaCocina");
        // The spaces around the note are there on purpose: the counter must receive it trimmed, as
        // "sin hielo".
        QTest::keyClicks(nota, "  sin hielo ");
        pulsarComandero(c, "accionComanda");
        QTRY_COMPARE(c->vista(), qx::ComanderoScreen::Vista::inicio);
        QVERIFY(e_->estado().lineas.value().empty());

        // The counter sees it live.
        QTRY_VERIFY(enCaja->estado.value().valor && enCaja->estado.value().valor->size() == 1);
        // A copy, not a reference into the stream, whose list becomes empty once the table is
        // charged. It keeps the lines, the total and the version that the sale below is built
        // from.
        const qx::MesaEnCocina vista = enCaja->estado.value().valor->at(0);
        QCOMPARE(vista.mesa.docId(), std::string("4_interior"));
        QCOMPARE(vista.lineas.size(), std::size_t(2));
        QCOMPARE(vista.total, 14.5);
        QCOMPARE(vista.notaCocina, std::optional<std::string>("sin hielo"));

        // The waiter continues table 4 and adds a water.
        abrirMesa4(c);
        QCOMPARE(e_->estado().lineas.value().size(), std::size_t(2));
        QCOMPARE(c->findChild<QLineEdit *>("notaCocina")->text(), QStringLiteral("sin hielo"));
        // This water is only in the waiter's holders. The counter charges without it, which leaves
        // the waiter with unsaved changes on a table that is about to disappear.
        tocarProducto(c, AGUA);

        // The counter charges table 4 at the version it sees.
        qx::EntornoCobro ec;
        ec.repositorios = &reposCaja;
        ec.empresaId = e_->empresa.empresaId;
        const qx::TenantConfig cfg = e_->config;
        ec.config = [cfg] { return cfg; };
        qx::VentaCobro venta;
        venta.lineas = vista.lineas;
        venta.total = vista.total;
        venta.mesa = vista.mesa;
        // The charge is tied to the version of the row the counter was looking at, so what is
        // charged is the 14.50 shown there.
        venta.versionCocina = vista.version;
        qx::ProcesoCobro cobro(ec, venta);
        const qx::ResultadoCobro r = esperar(cobro.cobrar(qx::EleccionCobro{}));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QTRY_VERIFY(enCaja->estado.value().valor && enCaja->estado.value().valor->empty());

        // The waiter's next save: told, cleared, nothing made again.
        pulsarComandero(c, "accionGuardar");
        QTRY_VERIFY(e_->avisos().contains(
            QStringLiteral("Esta mesa ya se cobró en caja; no se puede reenviar.")));
        QTRY_COMPARE(c->vista(), qx::ComanderoScreen::Vista::inicio);
        QVERIFY(e_->estado().lineas.value().empty());
        QVERIFY(!e_->estado().mesa.value());
        // Leaves time for a late write to show up. After it there must be no table row, which
        // would mean the charged table had been opened again, and exactly one ticket.
        QTest::qWait(100);
        QCOMPARE(caja.seleccionar(qx::Query("cocina_mesas")).size(), std::size_t(0));
        QCOMPARE(caja.seleccionar(qx::Query("tickets")).size(), std::size_t(1));
    }

    // The bill: to the most recently published station; a chosen station no longer
    // published is not written to, the user picks another; none at all is told.
    void ticketALaEstacion() {
        preparar();
        e_->entrar();
        e_->elegirCamarero();
        qx::Repositorios repos(*e_->backend);
        auto publicadas = repos.impresorasPublicadas(e_->empresa.empresaId);
        qx::ComanderoScreen *c = e_->abrir();
        QVERIFY(c);
        abrirMesa4(c);
        tocarProducto(c, CANA);
        tocarProducto(c, AGUA);
        // A note made only of spaces counts as no note: the row written further down must hold
        // null, not an empty text.
        c->findChild<QLineEdit *>("notaCocina")->setText("   ");
        // No station is published yet, so the press ends in a notice and writes no row. The order
        // stays on screen, and the same two lines are sent by the next press.
        pulsarComandero(c, "accionTicket");
        QTRY_VERIFY(e_->avisos().contains(
            QStringLiteral("Sin impresora configurada. Ve a Opciones → Impresoras.")));
        QCOMPARE(e_->backend->seleccionar(qx::Query("tickets_comandero")).size(), std::size_t(0));

        esperar(publicadas.publicar(uuidDe(70), "Barra", std::string("TM-T20"), "termica"));
        // Separates the two publications in time, so that "most recent" has one clear answer:
        // station 71, published last.
        QTest::qWait(20);
        esperar(publicadas.publicar(uuidDe(71), "Cocina", std::string("TM-T88"), "termica"));
        pulsarComandero(c, "accionTicket");
        QTRY_COMPARE(e_->backend->seleccionar(qx::Query("tickets_comandero")).size(),
                     std::size_t(1));
        Json fila = e_->backend->seleccionar(qx::Query("tickets_comandero")).at(0);
        QCOMPARE(fila.at("destino_id").get<std::string>(), uuidDe(71));
        QCOMPARE(fila.at("contexto").get<std::string>(), std::string("Mesa 4 · Interior"));
        // One beer and one water: 2.0 + 1.5 = 3.5. The row starts with `impreso` false, and
        // sending the bill does not leave the order entry.
        QCOMPARE(fila.at("total").get<double>(), 3.5);
        QVERIFY(fila.at("nota").is_null());
        QVERIFY(fila.at("impreso") == Json(false));
        QCOMPARE(fila.at("lineas").size(), std::size_t(2));
        QTRY_VERIFY(e_->avisos().contains(QStringLiteral("Ticket enviado a imprimir")));
        QCOMPARE(c->vista(), qx::ComanderoScreen::Vista::comandero);

        // The station chosen in the printer settings is no longer published.
        e_->prefs->escribir(QString::fromLatin1(qx::LocalConfigService::kRemotaDestinoId) +
                                QString::fromStdString(e_->empresa.empresaId),
                            QString::fromStdString(uuidDe(99)));
        // The preference was written with a key put together by hand, from the constant and the
        // company's id. Reading it back through the service proves that the key is the one the
        // screen's settings use.
        QCOMPARE(qx::LocalConfigService(*e_->prefs, e_->empresa.empresaId).leerRemotaDestinoId(),
                 std::optional<std::string>(uuidDe(99)));
        c->findChild<QLineEdit *>("notaCocina")->setText("  mesa del fondo ");
        pulsarComandero(c, "accionTicket");
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("elegirImpresora")));
        // Still one row: while the picker is open nothing has been sent, neither to the missing
        // station 99 nor to a substitute.
        QCOMPARE(e_->backend->seleccionar(qx::Query("tickets_comandero")).size(), std::size_t(1));
        QTest::mouseClick(boton(d, id("impresora_", uuidDe(70))), Qt::LeftButton);
        QTRY_COMPARE(e_->backend->seleccionar(qx::Query("tickets_comandero")).size(),
                     std::size_t(2));
        // The rows are searched by destination because the query asks for no order, so the new one
        // cannot be assumed to be the last.
        bool hallada = false;
        for (const Json &f : e_->backend->seleccionar(qx::Query("tickets_comandero")))
            if (f.at("destino_id").get<std::string>() == uuidDe(70)) {
                hallada = true;
                QCOMPARE(f.at("nota").get<std::string>(), std::string("mesa del fondo"));
            }
        QVERIFY(hallada);
    }

    // A save that fails: "Comanda" keeps the order; the way back keeps it too and asks,
    // and the waiter leaves only after a save that worked or «Descartar».
    void guardadoFallido() {
        preparar();
        e_->entrar();
        e_->elegirCamarero();
        qx::ComanderoScreen *c = e_->abrir();
        QVERIFY(c);
        abrirMesa4(c);
        tocarProducto(c, CANA);
        // Arms a single failure on the table's rows. It is set right before each press that has to
        // fail, and being used up by it, it lets a later save go through.
        e_->backend->fallos().fallarSiguientes("cocina_mesas", 1);
        pulsarComandero(c, "accionComanda");
        QTRY_VERIFY(!e_->avisos().isEmpty() &&
                    e_->avisos().first().startsWith(QStringLiteral("Error al guardar.")));
        QCOMPARE(c->vista(), qx::ComanderoScreen::Vista::comandero);
        QCOMPARE(e_->estado().lineas.value().size(), std::size_t(1));

        e_->backend->fallos().fallarSiguientes("cocina_mesas", 1);
        pulsarComandero(c, "botonAtras");
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("errorGuardado")));
        // Staying must leave everything as it was: the order entry, its one line and table 4,
        // ready for another try.
        QTest::mouseClick(boton(d, "botonSeguir"), Qt::LeftButton);
        QTRY_VERIFY(!dialogoAbierto("errorGuardado"));
        QCOMPARE(c->vista(), qx::ComanderoScreen::Vista::comandero);
        QCOMPARE(e_->estado().lineas.value().size(), std::size_t(1));
        QCOMPARE(e_->estado().mesa.value()->mesaNumero, 4);

        e_->backend->fallos().fallarSiguientes("cocina_mesas", 1);
        pulsarComandero(c, "botonAtras");
        QTRY_VERIFY((d = dialogoAbierto("errorGuardado")));
        QTest::mouseClick(boton(d, "botonDescartar"), Qt::LeftButton);
        QTRY_COMPARE(c->vista(), qx::ComanderoScreen::Vista::inicio);
        QVERIFY(e_->estado().lineas.value().empty());
        // All three saves failed, so discarding has to leave no row behind, only empty holders.
        QCOMPARE(e_->backend->seleccionar(qx::Query("cocina_mesas")).size(), std::size_t(0));

        // Without a failure the way back saves and leaves.
        abrirMesa4(c);
        tocarProducto(c, AGUA);
        pulsarComandero(c, "botonAtras");
        QTRY_COMPARE(c->vista(), qx::ComanderoScreen::Vista::inicio);
        QVERIFY(!dialogoAbierto("errorGuardado"));
        const Json filas = e_->backend->seleccionar(qx::Query("cocina_mesas"));
        QCOMPARE(filas.size(), std::size_t(1));
        QVERIFY(filas.at(0).at("impreso") == Json(true));
    }

    // Cancelling a table continued from its row whose lines were all removed.
    void cancelarMesa() {
        preparar();
        e_->entrar();
        e_->elegirCamarero();
        qx::ComanderoScreen *c = e_->abrir();
        QVERIFY(c);
        abrirMesa4(c);
        tocarProducto(c, CANA);
        // The cancel button is absent while the order has lines. It is offered only when the table
        // came from a saved row and its lines have all been removed, which the steps below reach
        // one condition at a time.
        QVERIFY(!boton(c, "accionCancelar", 0));
        pulsarComandero(c, "quitar");
        QTRY_VERIFY(e_->estado().lineas.value().empty());
        QVERIFY(!boton(c, "accionCancelar", 0));  // a new table: nothing to cancel
        tocarProducto(c, CANA);
        pulsarComandero(c, "accionGuardar");
        QTRY_COMPARE(c->vista(), qx::ComanderoScreen::Vista::inicio);
        QTRY_COMPARE(e_->backend->seleccionar(qx::Query("cocina_mesas")).size(), std::size_t(1));
        // Gives the saved row time to come back to the screen's live list, so that picking table 4
        // continues it instead of starting a new one.
        QTest::qWait(50);
        abrirMesa4(c);
        QCOMPARE(e_->estado().lineas.value().size(), std::size_t(1));
        // The line has quantity 1, so taking one away removes it. The row in the database still
        // has it until the cancellation is confirmed.
        pulsarComandero(c, "menos");
        QTRY_VERIFY(e_->estado().lineas.value().empty());
        pulsarComandero(c, "accionCancelar");
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("confirmarCancelar")));
        QTest::mouseClick(boton(d, "botonCancelarMesa"), Qt::LeftButton);
        QTRY_COMPARE(c->vista(), qx::ComanderoScreen::Vista::inicio);
        QTRY_COMPARE(e_->backend->seleccionar(qx::Query("cocina_mesas")).size(), std::size_t(0));
    }

    // Two devices on one file: the counter adds a line to table 4 after the waiter loaded
    // it. "Cancelar mesa" deletes nothing: the waiter is told and sees the counter's line;
    // cancelled again at the version now held, the row goes.
    void cancelarMesaCambiadaEnOtroEquipo() {
        preparar(true);
        e_->entrar();
        e_->elegirCamarero();
        qx::SqliteBackend mostrador(e_->opciones);
        qx::CocinaRepository cocina(*e_->backend, e_->empresa.empresaId);
        qx::CocinaRepository enMostrador(mostrador, e_->empresa.empresaId);
        qx::LineaTPV cafe;
        cafe.id = "cafe-mostrador";
        cafe.nombre = "Café";
        cafe.precio = 1.2;
        qx::ContenidoCocina c;
        c.lineas = {cafe};
        // Table 4 is saved before the screen opens, with one coffee. The row returned in `actual`
        // carries the version that the counter's later save has to present.
        const qx::MesaEnCocina guardada =
            *esperar(cocina.abrirMesa(qx::MesaTPV{4, "interior"}, c)).actual;
        qx::ComanderoScreen *pantalla = e_->abrir();
        QVERIFY(pantalla);
        QTest::qWait(50);
        abrirMesa4(pantalla);
        QCOMPARE(e_->estado().lineas.value().size(), std::size_t(1));
        // Empties the order only on the waiter's screen. The stored row and its version do not
        // change, which is why the counter's save below is still accepted.
        pulsarComandero(pantalla, "menos");
        QTRY_VERIFY(e_->estado().lineas.value().empty());

        // A copy of the coffee with its own id and name, so the two stay separate lines.
        qx::LineaTPV agua = cafe;
        agua.id = "agua-mostrador";
        agua.nombre = "Agua";
        c.lineas = {cafe, agua};
        // Saving at the version first stored succeeds and moves the row on. The waiter's screen
        // still holds the older version, and that mismatch is what the cancellation has to notice.
        QCOMPARE(esperar(enMostrador.guardarMesa(guardada.mesa, c, guardada.version)).resultado,
                 qx::ResultadoGuardado::Guardado);

        pulsarComandero(pantalla, "accionCancelar");
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("confirmarCancelar")));
        QTest::mouseClick(boton(d, "botonCancelarMesa"), Qt::LeftButton);
        // The two lines now held come from the counter's row: the waiter's emptied order is
        // replaced by what is stored, and the screen stays on the order entry.
        QTRY_COMPARE(e_->estado().lineas.value().size(), std::size_t(2));
        QCOMPARE(pantalla->vista(), qx::ComanderoScreen::Vista::comandero);
        Json filas = mostrador.seleccionar(qx::Query("cocina_mesas"));
        QCOMPARE(filas.size(), std::size_t(1));
        QCOMPARE(filas.at(0).at("lineas").size(), std::size_t(2));

        QTest::qWait(50);
        // One press for each of the two lines, the coffee and the water. The order is then empty
        // again, but this time on top of the row's current version, so the second cancellation
        // deletes it.
        pulsarComandero(pantalla, "menos");
        pulsarComandero(pantalla, "menos");
        QTRY_VERIFY(e_->estado().lineas.value().empty());
        pulsarComandero(pantalla, "accionCancelar");
        QTRY_VERIFY((d = dialogoAbierto("confirmarCancelar")));
        QTest::mouseClick(boton(d, "botonCancelarMesa"), Qt::LeftButton);
        QTRY_COMPARE(pantalla->vista(), qx::ComanderoScreen::Vista::inicio);
        QTRY_VERIFY(mostrador.seleccionar(qx::Query("cocina_mesas")).empty());
    }
};

// Supplies `main`, with the application object that widgets need, and runs the slots above. The
// `.moc` include that follows is needed because a class with Q_OBJECT is defined in this source
// and not in a header.
QTEST_MAIN(TestComanderoScreen)
#include "sesion/router/rutas.h"
#include "support/entorno_app.h"
#include "test_comandero_screen.moc"
