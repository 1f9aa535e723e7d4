// The employee selection page inside the whole program on the embedded backend: the
// way in for each role with and without a PIN, the warning for administrators and
// managers without one, plain PINs rewritten in stored form (also when that write
// fails), a PIN changed elsewhere after the tap, the list's states and live changes,
// the grid, and signing the company out.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/pin_almacenado.h"
#include "core/util/uuid.h"
#include "features/auth/seleccion_usuario_screen.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/pin_entry_widget.h"
#include "support/dialogo_abierto.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

using namespace qx;

namespace {

// Keeps a copy of each query that goes through update() on empleados, taken before the base class
// runs it, so a write that later fails is still counted. Other tables pass straight through. Tests
// that play another device call SqliteBackend::update by its qualified name, which skips this
// override and leaves the record to the page's own writes.
class BackendPruebaSeleccionUsuario : public SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    std::vector<Query> actualizaciones;  // of empleados

    QCoro::Task<Json> update(Query where, Json values,
                             Returning returning = Returning::Minimal) override {
        // The copy has to be made here, because the next line moves `where` into the base call.
        if (where.table == "empleados") actualizaciones.push_back(where);
        co_return co_await SqliteBackend::update(std::move(where), std::move(values), returning);
    }
};

UserRole rolDe(const QString &t) { return userRoleDesdeTexto(t.toStdString()); }

// "" no PIN; "claro:1234" plain digits; "1234" stored form of 1234.
Json pinDe(const QString &p) {
    // nullptr becomes JSON null in the pin column, which is how an employee without a PIN is
    // stored.
    if (p.isEmpty()) return nullptr;
    // The prefix is six characters long, so "claro:2468" stores the bare digits "2468".
    if (p.startsWith(QLatin1String("claro:"))) return p.mid(6).toStdString();
    return qxtest::pinGuardado(p.toStdString());
}

}  // namespace

// Each test adds its employees to the fresh database made by init(), calls entrarEnLaPagina() and
// then works the page through real clicks and keys. Results are read from three places: the
// router's location, the session's active employee and the rows or queries held by the backend.
class TestSeleccionUsuario : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendPruebaSeleccionUsuario> backend_;
    // The app receives the preferences and the backend by reference, so both must exist before it
    // is built and outlive it.
    std::unique_ptr<PreferenciasMemoria> prefs_;
    std::unique_ptr<QuexalApp> app_;
    // Replaced by init() for each test; its company id goes into every row that empleado()
    // inserts.
    EmpresaCreada bar_;

    // Inserts a row directly and returns its new id. It does not go through update(), so the
    // record in `actualizaciones` stays empty until something writes to an existing row. The `pin`
    // text uses the notation of pinDe().
    std::string empleado(const QString &nombre, const QString &rol, const QString &pin,
                         bool activo = true) {
        const std::string id = nuevoUuid();
        Json fila = Json::object();
        fila["id"] = id;
        fila["empresa_id"] = bar_.empresaId;
        fila["nombre"] = nombre.toStdString();
        fila["rol"] = rol.toStdString();
        fila["pin"] = pinDe(pin);
        fila["activo"] = activo;
        backend_->insertar("empleados", fila, false);
        return id;
    }
    // Reads the row as it is in the database now, not as the page holds it. The employee must
    // exist, since the first result is taken without checking for an empty one.
    Json filaEmpleado(const std::string &id) {
        return backend_->seleccionar(Query("empleados").eq("id", id)).at(0);
    }
    // The backend answers as one without comprobar_pin_empleado (a hosted database not
    // yet updated): the device checks the PIN it read.
    void sinProcedimientoDePin() {
        // The count of 1000 is far above the few PIN checks a test makes, so the failure lasts for
        // the whole test.
        backend_->fallos().fallarSiguientes(
            "comprobar_pin_empleado", 1000,
            qx::BackendError(qx::codigos::funcionDesconocida, "no existe"));
    }
    // Brings the app up to the point where a test can tap a card. The waiting macros return only
    // from this helper when they fail; the calling test then carries on, so later failures may
    // just follow from one in here.
    void entrarEnLaPagina() {
        app_ = std::make_unique<QuexalApp>(*backend_, *prefs_, AjustesArranque{});
        app_->ventana().resize(900, 600);
        app_->ventana().show();
        app_->iniciar();
        // The sign-in comes after iniciar(), so the running router has to react to the new session
        // and move to the selection page by itself.
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        QVERIFY(pagina());
        // Waits for the first answer of the employee flow. Tests that overwrite the flow's state
        // or inject failures on empleados do so after this, when the initial load can no longer
        // use them up.
        QTRY_VERIFY(!app_->flujos().empleados.estado.value().cargando);
    }
    // The cast gives null when another page is current, for example once an employee has entered,
    // and pad() relies on that.
    SeleccionUsuarioScreen *pagina() {
        return qobject_cast<SeleccionUsuarioScreen *>(app_->router().paginaActual());
    }
    // Returns the cards in reading order. Cards are counted unless they were hidden themselves; a
    // card inside a hidden parent is still listed, so tests that need it on screen also ask
    // isVisible().
    QList<QAbstractButton *> tarjetas() {
        QList<QAbstractButton *> r;
        for (auto *t : pagina()->findChildren<QAbstractButton *>("tarjetaUsuario"))
            if (!t->property("empleadoId").isNull() && t->parentWidget() &&
                !t->testAttribute(Qt::WA_WState_Hidden))
                r << t;
        // Compares y first and x second: a card at x 174, y 0 comes before one at x 0, y 196,
        // because (0, 174) is less than (196, 0).
        std::sort(r.begin(), r.end(), [](QWidget *a, QWidget *b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        return r;
    }
    // Matches the accessible name, which holds the full name even where the label is shortened.
    // Null means no such card yet, so the call can be repeated inside QTRY_VERIFY until the list
    // catches up.
    QAbstractButton *tarjeta(const QString &nombre) {
        for (auto *t : tarjetas())
            if (t->accessibleName() == nombre) return t;
        return nullptr;
    }
    // Finds the pad even if it is not showing, so null means that the page has no pad at all. A
    // test that needs it in view must check isVisible() too.
    PinEntryWidget *pad() {
        return pagina() ? pagina()->findChild<PinEntryWidget *>("pinEntry") : nullptr;
    }
    // Sends the keys to the window and not to the pad, so they must find their way there as a
    // user's typing would. The key is computed from the digit, '7' giving Key_0 + 7 = Key_7, so
    // the text may hold digits only.
    void teclear(const QString &digitos) {
        for (QChar c : digitos)
            QTest::keyClick(app_->ventana().windowHandle(), Qt::Key(Qt::Key_0 + c.digitValue()));
    }
    QDialog *dialogo(const char *nombre) {
        return qxtest::dialogoAbierto(QLatin1String(nombre), &app_->ventana());
    }
    // Gives the name of the employee in the session, or an empty string while nobody has entered.
    QString activo() {
        const auto u = app_->sesion().usuarioActivo.value();
        return u ? QString::fromStdString(u->nombre) : QString();
    }

private Q_SLOTS:
    // Runs before every data row as well as every plain test, so no employee, failure or recorded
    // query carries over from one row to the next.
    void init() {
        backend_ = std::make_unique<BackendPruebaSeleccionUsuario>(qxtest::opcionesEnMemoria());
        prefs_ = std::make_unique<PreferenciasMemoria>();
        bar_ = crearEmpresa(*backend_, "ana@bar.es", "secreto123", "Bar Ana");
        // The account's own row stays out of the way: an administrator with a PIN.
        qxtest::nombrarEmpleado(*backend_, bar_.usuarioId, "Cuenta", "9999");
    }
    void cleanup() {
        // The app goes first because it still refers to the backend and the preferences.
        app_.reset();
        backend_.reset();
        prefs_.reset();
    }

    // None of the rows is an administrator or manager without a PIN, as those get the warning
    // tested in avisoSinPin(). The wrong PINs have as many digits as the right one: the pad checks
    // by itself once it is full, so a shorter entry would show no error.
    void entradaSegunRolYPin_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("longitud");  // 0: no PIN view
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("destino");  // "" stays on the PIN view
        QTest::newRow("camarero sin PIN") << "camarero"
                                          << "" << 0 << ""
                                          << "/";
        QTest::newRow("fichaje sin PIN") << "fichaje"
                                         << "" << 0 << ""
                                         << "/control-horario";
        QTest::newRow("fichaje con PIN") << "fichaje"
                                         << "1234" << 4 << "1234"
                                         << "/control-horario";
        QTest::newRow("encargado con PIN de 5") << "encargado"
                                                << "56789" << 5 << "56789"
                                                << "/";
        QTest::newRow("admin con PIN de 6") << "admin"
                                            << "135790" << 6 << "135790"
                                            << "/";
        QTest::newRow("camarero con PIN en claro") << "camarero"
                                                   << "claro:2468" << 4 << "2468"
                                                   << "/";
        QTest::newRow("PIN equivocado") << "admin"
                                        << "1234" << 4 << "4321"
                                        << "";
        QTest::newRow("PIN en claro equivocado") << "encargado"
                                                 << "claro:1234" << 4 << "1243"
                                                 << "";
    }
    // Follows one tap to its end: straight in when `longitud` is 0, otherwise through the pad,
    // which either lets the employee in or shows its error and stays.
    void entradaSegunRolYPin() {
        QFETCH(QString, rol);
        QFETCH(QString, pin);
        QFETCH(int, longitud);
        QFETCH(QString, tecleado);
        QFETCH(QString, destino);
        const std::string id = empleado(QStringLiteral("Eva"), rol, pin);
        entrarEnLaPagina();
        QTRY_VERIFY(tarjeta("Eva"));
        QTest::mouseClick(tarjeta("Eva"), Qt::LeftButton);
        QVERIFY(!dialogo("dialogoSinPin"));
        if (longitud > 0) {
            QVERIFY(pad() && pad()->isVisible());
            // The pad takes its length from the employee's PIN, also when that is in stored form:
            // "56789" needs five digits and "135790" six.
            QCOMPARE(pad()->longitud(), longitud);
            QCOMPARE(pagina()->elegido()->id, id);
            // Choosing a card only marks the employee on the page; the session gets an active
            // employee after the right PIN.
            QVERIFY(activo().isEmpty());
            teclear(tecleado);
        }
        if (destino.isEmpty()) {
            // Once the error is visible the check has finished, so the location and the empty
            // session below are final results and not just early ones.
            QTRY_VERIFY(pad()->hayError());
            QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
            QVERIFY(activo().isEmpty());
            // A wrong plain PIN is not rewritten.
            QCOMPARE(backend_->actualizaciones.size(), std::size_t(0));
            return;
        }
        // An employee with the role fichaje lands on /control-horario, the other roles on the
        // start page.
        QTRY_COMPARE(app_->router().ubicacion(), destino);
        QCOMPARE(activo(), QStringLiteral("Eva"));
        QCOMPARE(app_->sesion().usuarioActivo.value()->rol, rolDe(rol));
    }

    void pinEnClaroSeGuardaProtegido_data() {
        QTest::addColumn<bool>("falla");
        QTest::newRow("se guarda") << false;
        QTest::newRow("la escritura falla y se entra igual") << true;
    }
    // The device compares the typed digits with the plain PIN, lets the employee in and writes the
    // stored form over it. The failing row shows that entry does not depend on that write.
    void pinEnClaroSeGuardaProtegido() {
        QFETCH(bool, falla);
        const std::string id = empleado(QStringLiteral("Luis"), QStringLiteral("camarero"),
                                        QStringLiteral("claro:2468"));
        entrarEnLaPagina();
        // A backend without the PIN procedure: the device checks and rewrites.
        sinProcedimientoDePin();
        QTRY_VERIFY(tarjeta("Luis"));
        QTest::mouseClick(tarjeta("Luis"), Qt::LeftButton);
        // Set after the list has loaded and the card was tapped, so the single failure falls on
        // the write of the PIN and not on a read of the list.
        if (falla) backend_->fallos().fallarSiguientes("empleados", 1);
        teclear("2468");
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kInicio));
        QCOMPARE(activo(), QStringLiteral("Luis"));
        // One attempt is expected in both rows, because the recorder notes the query before the
        // base class fails it.
        QTRY_COMPARE(backend_->actualizaciones.size(), std::size_t(1));
        // The query is recorded before its write is done; this gives the event loop time to finish
        // it before the row is read back.
        QTest::qWait(20);
        // Filtered by the employee and by the company.
        const Query &q = backend_->actualizaciones.front();
        QCOMPARE(q.filters.size(), std::size_t(2));
        // Keyed by column so that the order of the filters does not matter. With exactly two
        // filters, both compared below, there is no room for a repeated or additional column.
        std::map<std::string, Json> filtros;
        for (const auto &f : q.filters) {
            QCOMPARE(f.op, FilterOp::Eq);
            filtros[f.column] = f.value;
        }
        QVERIFY(filtros["id"] == Json(id));
        QVERIFY(filtros["empresa_id"] == Json(bar_.empresaId));
        const std::string guardado = filaEmpleado(id)["pin"].get<std::string>();
        // After the failed write the row keeps its digits, so the employee can still enter with
        // 2468 next time.
        if (falla) {
            QCOMPARE(guardado, std::string("2468"));
            return;
        }
        QVERIFY(!esPinEnClaro(guardado));
        QVERIFY(verificarPin(guardado, "2468").correcto);
        // The length must be readable from the stored form, since the pad needs to know it before
        // anything is typed.
        QCOMPARE(longitudPin(guardado), 4);
    }

    // Covers both roles that get the warning and the three ways to answer it. `principio` is the
    // start of the text, the part that differs between administrators and managers.
    void avisoSinPin_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("respuesta");  // "entrar", "cancelar", "fuera"
        QTest::addColumn<QString>("principio");
        QTest::newRow("admin entra igualmente") << "admin"
                                                << "entrar"
                                                << "Los admins deberían";
        QTest::newRow("admin cancela") << "admin"
                                       << "cancelar"
                                       << "Los admins deberían";
        QTest::newRow("encargado entra igualmente") << "encargado"
                                                    << "entrar"
                                                    << "Los encargados deberían";
        QTest::newRow("encargado pulsa fuera") << "encargado"
                                               << "fuera"
                                               << "Los encargados deberían";
    }
    // The warning stands between the tap and the entry: only accepting it makes the employee
    // active, while cancelling and clicking outside both lead back to the list.
    void avisoSinPin() {
        QFETCH(QString, rol);
        QFETCH(QString, respuesta);
        QFETCH(QString, principio);
        empleado(QStringLiteral("Marta"), rol, QString());
        entrarEnLaPagina();
        QTRY_VERIFY(tarjeta("Marta"));
        // The open lock marks a role that ought to have a PIN and has none; the card shows it
        // before any tap.
        QCOMPARE(tarjeta("Marta")->findChild<QWidget *>("candado")->property("tipo").toString(),
                 QStringLiteral("abierto"));
        QTest::mouseClick(tarjeta("Marta"), Qt::LeftButton);
        QTRY_VERIFY(dialogo("dialogoSinPin"));
        QDialog *d = dialogo("dialogoSinPin");
        QCOMPARE(d->findChild<QLabel *>("tituloDialogo")->text(),
                 QStringLiteral("Sin PIN configurado"));
        const QString texto = d->findChild<QLabel *>("textoDialogo")->text();
        QVERIFY2(texto.startsWith(principio), qPrintable(texto));
        QVERIFY(texto.endsWith(
            QStringLiteral(" un PIN. Configúralo en Opciones → Usuarios para mayor seguridad.")));
        QCOMPARE(d->findChild<QPushButton *>("botonAceptar")->text(),
                 QStringLiteral("Entrar igualmente"));
        // The dialog alone must not let anyone in, so the session is still empty while the
        // question is open.
        QVERIFY(activo().isEmpty());
        if (respuesta == QLatin1String("entrar")) {
            QTest::mouseClick(d->findChild<QPushButton *>("botonAceptar"), Qt::LeftButton);
            QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kInicio));
            QCOMPARE(activo(), QStringLiteral("Marta"));
            return;
        }
        // For "fuera" the click goes to the main window at (5, 5), a corner away from the dialog,
        // and has to dismiss it just as the cancel button does.
        if (respuesta == QLatin1String("cancelar"))
            QTest::mouseClick(d->findChild<QPushButton *>("botonCancelar"), Qt::LeftButton);
        else
            QTest::mouseClick(app_->ventana().windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!dialogo("dialogoSinPin"));
        // Leaves time for a late navigation to happen, so that the checks below would notice an
        // entry that came after the dialog closed.
        QTest::qWait(20);
        QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        QVERIFY(activo().isEmpty());
        QVERIFY(tarjeta("Marta") && tarjeta("Marta")->isVisible());
        // Without a PIN there is nothing to type, so the page must not have made a pad at any
        // point.
        QVERIFY(!pad());
    }

    // The PIN goes from 1111 to 2222 while the pad is open. The pad refuses 2222 because it still
    // holds the employee as tapped, and a second tap picks up the row that the list has received
    // since.
    void pinCambiadoEnOtroEquipoTrasTocar() {
        const std::string id =
            empleado(QStringLiteral("Rosa"), QStringLiteral("encargado"), QStringLiteral("1111"));
        entrarEnLaPagina();
        // Where the device checks (a backend without the PIN procedure; the backend's own
        // check always reads the PIN in force).
        sinProcedimientoDePin();
        QTRY_VERIFY(tarjeta("Rosa"));
        QTest::mouseClick(tarjeta("Rosa"), Qt::LeftButton);
        QVERIFY(pad());
        Json cambio = Json::object();
        // The new PIN has four digits like the old one, so typing it fills the open pad and
        // triggers the check.
        cambio["pin"] = formatoPin("2222");
        qxtest::esperar(backend_->SqliteBackend::update(Query("empleados").eq("id", id), cambio));
        // The pad checks the PIN as it was at the tap.
        teclear("2222");
        QTRY_VERIFY(pad()->hayError());
        QVERIFY(activo().isEmpty());
        // Back to the list and a new tap take the new PIN.
        QTest::mouseClick(pagina()->findChild<QAbstractButton *>("botonAtras"), Qt::LeftButton);
        // Going back must drop the chosen employee, otherwise the next tap could still work with
        // the old PIN.
        QVERIFY(!pagina()->elegido());
        QTRY_VERIFY(tarjeta("Rosa") && tarjeta("Rosa")->isVisible());
        QTest::mouseClick(tarjeta("Rosa"), Qt::LeftButton);
        teclear("2222");
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kInicio));
        QCOMPARE(activo(), QStringLiteral("Rosa"));
    }

    void cancelarDelPadVuelveALaLista() {
        empleado(QStringLiteral("Rosa"), QStringLiteral("camarero"), QStringLiteral("1111"));
        entrarEnLaPagina();
        QTRY_VERIFY(tarjeta("Rosa"));
        QTest::mouseClick(tarjeta("Rosa"), Qt::LeftButton);
        QPushButton *cancelar = nullptr;
        // The button is looked up by its text among the pad's children; the check after the loop
        // stops the test before a click on null.
        for (auto *b : pad()->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Cancelar")) cancelar = b;
        QVERIFY(cancelar);
        QTest::mouseClick(cancelar, Qt::LeftButton);
        QVERIFY(!pagina()->elegido());
        QTRY_VERIFY(tarjeta("Rosa") && tarjeta("Rosa")->isVisible());
        QVERIFY(activo().isEmpty());
    }

    // The cards in the provider's order, each with its role and lock mark; the list
    // follows changes made elsewhere.
    void tarjetasYCambiosEnVivo() {
        empleado(QStringLiteral("Bea"), QStringLiteral("encargado"), QStringLiteral("1234"));
        empleado(QStringLiteral("Carlos"), QStringLiteral("camarero"), QString());
        empleado(QStringLiteral("Dani"), QStringLiteral("fichaje"), QStringLiteral("claro:4321"));
        empleado(QStringLiteral("Fede"), QStringLiteral("fichaje"), QString());
        empleado(QStringLiteral("Gema"), QStringLiteral("admin"), QString());
        // Stored as inactive, so it must be missing from both the flow and the cards.
        empleado(QStringLiteral("Inactivo"), QStringLiteral("admin"), QString(), false);
        entrarEnLaPagina();
        QCOMPARE(pagina()->findChild<QLabel *>("nombreEmpresa")->text(), QStringLiteral("Bar Ana"));
        QCOMPARE(pagina()->findChild<QLabel *>("quienEres")->text(),
                 QStringLiteral("¿Quién eres?"));
        // The expected order is read from the flow itself, so this test fixes that the page keeps
        // that order, not what the order is.
        QStringList esperado;
        for (const QXUser &u : *app_->flujos().empleados.estado.value().valor)
            esperado << QString::fromStdString(u.nombre);
        // Five active employees from this test plus "Cuenta", the account's own row made in
        // init().
        QCOMPARE(esperado.size(), 6);
        QVERIFY(!esperado.contains("Inactivo"));
        QTRY_COMPARE(tarjetas().size(), 6);
        QStringList vistos;
        for (auto *t : tarjetas()) vistos << t->accessibleName();
        QCOMPARE(vistos, esperado);

        // Each name maps to the role label and the lock type. Dani's plain PIN counts as a PIN, so
        // his lock is closed. Carlos and Fede have none and show no lock, as their roles do not
        // call for one, while Gema is an administrator without a PIN and gets the open lock.
        const QMap<QString, QPair<QString, QString>> porNombre{
            {"Cuenta", {"Admin", "cerrado"}}, {"Bea", {"Encargado", "cerrado"}},
            {"Carlos", {"Empleado", ""}},     {"Dani", {"Fichaje", "cerrado"}},
            {"Fede", {"Fichaje", ""}},        {"Gema", {"Admin", "abierto"}}};
        for (auto *t : tarjetas()) {
            const auto e = porNombre.value(t->accessibleName());
            QCOMPARE(t->findChild<QLabel *>("rolEmpleado")->text(), e.first);
            auto *candado = t->findChild<QWidget *>("candado");
            // A card without a lock widget yields an empty string, which matches the empty entries
            // of the table.
            QCOMPARE(candado ? candado->property("tipo").toString() : QString(), e.second);
        }

        // Added once the page is showing, so the card can only come from a live change in the
        // flow.
        const std::string nuevo =
            empleado(QStringLiteral("Hugo"), QStringLiteral("camarero"), QString());
        QTRY_VERIFY(tarjeta("Hugo"));
        // Deactivating the row must be enough to remove the card; the row itself stays in the
        // database.
        Json baja = Json::object();
        baja["activo"] = false;
        qxtest::esperar(backend_->SqliteBackend::update(Query("empleados").eq("id", nuevo), baja));
        QTRY_VERIFY(!tarjeta("Hugo"));
        QCOMPARE(tarjetas().size(), 6);
    }

    void estadosDeLaLista_data() {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("visible");  // object name of the body shown
        QTest::addColumn<QString>("texto");
        QTest::newRow("vacía") << "vacia"
                               << "sinEmpleados"
                               << "No hay empleados configurados";
        QTest::newRow("error") << "error"
                               << "errorEmpleados"
                               << "Error: Sin conexión con el servidor";
        QTest::newRow("cargando") << "cargando"
                                  << "cargandoEmpleados"
                                  << "";
    }
    // The empty state is reached through the database, the other two by setting the flow's state
    // directly, which needs no failing or stalled connection.
    void estadosDeLaLista() {
        QFETCH(QString, estado);
        QFETCH(QString, visible);
        QFETCH(QString, texto);
        entrarEnLaPagina();
        if (estado == QLatin1String("vacia")) {
            // The filter is the company, so the account's own row is deactivated along with the
            // rest and no active employee remains.
            Json baja = Json::object();
            baja["activo"] = false;
            qxtest::esperar(backend_->SqliteBackend::update(
                Query("empleados").eq("empresa_id", bar_.empresaId), baja));
        } else if (estado == QLatin1String("error")) {
            // Not loading, no value, and a message: the page puts "Error: " in front of that
            // message.
            app_->flujos().empleados.estado = EstadoFlujo<std::vector<QXUser>>{
                false, std::nullopt, "Sin conexión con el servidor"};
        } else {
            // A default state, with neither value nor error, has to appear as loading.
            app_->flujos().empleados.estado = EstadoFlujo<std::vector<QXUser>>{};
        }
        QWidget *cuerpo = pagina()->findChild<QWidget *>(visible);
        QTRY_VERIFY(cuerpo->isVisible());
        // Cards of the earlier list may still exist behind the other body, so it is enough that
        // they are not visible.
        QVERIFY(tarjetas().isEmpty() || !tarjetas().first()->isVisible());
        if (!texto.isEmpty()) {
            QStringList textos;
            // findChildren() leaves out the widget it is called on, so the body is added
            // separately for the case where it is a label itself.
            for (auto *l : cuerpo->findChildren<QLabel *>()) textos << l->text();
            if (auto *l = qobject_cast<QLabel *>(cuerpo)) textos << l->text();
            QVERIFY2(textos.contains(texto), qPrintable(textos.join('|')));
        }
        // Signing out stays possible.
        auto *salir = pagina()->findChild<QAbstractButton *>("botonCerrarSesion");
        QVERIFY(salir->isVisible() && salir->isEnabled());
        QCOMPARE(salir->toolTip(), QStringLiteral("Cerrar sesión de empresa"));
    }

    void cerrarSesion_data() {
        QTest::addColumn<bool>("confirmar");
        QTest::newRow("confirmado") << true;
        QTest::newRow("cancelado") << false;
    }
    // Both answers start from the same dialog. Cancelling must leave the session and the page as
    // they were; accepting must end the session and clear what the app kept about the company.
    void cerrarSesion() {
        QFETCH(bool, confirmar);
        entrarEnLaPagina();
        QTest::mouseClick(pagina()->findChild<QAbstractButton *>("botonCerrarSesion"),
                          Qt::LeftButton);
        QTRY_VERIFY(dialogo("dialogoCerrarSesion"));
        QDialog *d = dialogo("dialogoCerrarSesion");
        QCOMPARE(d->findChild<QLabel *>("tituloDialogo")->text(), QStringLiteral("Cerrar sesión"));
        QCOMPARE(
            d->findChild<QLabel *>("textoDialogo")->text(),
            QStringLiteral(
                "¿Quieres cerrar la sesión de empresa?\nTendrás que volver a iniciar sesión."));
        QCOMPARE(d->findChild<QPushButton *>("botonAceptar")->text(),
                 QStringLiteral("Cerrar sesión"));
        QTest::mouseClick(d->findChild<QPushButton *>(confirmar ? "botonAceptar" : "botonCancelar"),
                          Qt::LeftButton);
        if (!confirmar) {
            QTRY_VERIFY(!dialogo("dialogoCerrarSesion"));
            // A short wait so that a sign-out started in spite of the cancel would show up in the
            // checks below.
            QTest::qWait(20);
            QVERIFY(backend_->currentSession());
            QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
            return;
        }
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kLogin));
        // The sign-out has to reach the backend's session as well as the app's own state,
        // including the active employee and the loaded device.
        QVERIFY(!backend_->currentSession());
        QVERIFY(!app_->sesion().currentUser.value());
        QVERIFY(!app_->sesion().usuarioActivo.value());
        QVERIFY(!app_->sesion().dispositivoCargado.value());
        // The company name returns to the default, so "Bar Ana" is no longer held after leaving.
        QCOMPARE(app_->sesion().tenantConfig.value().nombreEmpresa, std::string("Mi negocio"));
    }

    // Tiles at most 160 wide, 14 apart, 0.88 wide for 1 high, the grid at most 640 wide
    // and centred, a short row as well; a short grid is centred vertically, a tall one
    // scrolls.
    void rejilla_data() {
        QTest::addColumn<int>("empleados");
        QTest::addColumn<bool>("desplaza");
        QTest::newRow("pocos") << 2 << false;
        QTest::newRow("muchos") << 23 << true;
    }
    // Measures the cards as laid out in the 900 by 600 window instead of asking the layout, so the
    // rules hold for what is really shown.
    void rejilla() {
        QFETCH(int, empleados);
        QFETCH(bool, desplaza);
        // Starts at 1 because "Cuenta" already takes one card: for 23 employees the loop adds 22.
        for (int i = 1; i < empleados; ++i)
            empleado(QStringLiteral("Empleado con un nombre largo %1").arg(i),
                     QStringLiteral("camarero"), QString());
        entrarEnLaPagina();
        QTRY_COMPARE(tarjetas().size(), empleados);
        QTest::qWait(20);
        const auto ts = tarjetas();
        QWidget *panel = ts.first()->parentWidget();
        // The outer box of all cards, in the coordinates of their common parent. QRect::right()
        // and bottom() name the last pixel inside, hence the + 1 to get the edge.
        int izquierda = INT_MAX, derecha = 0, arriba = INT_MAX, abajo = 0;
        for (auto *t : ts) {
            QVERIFY(t->width() <= 160);
            // A tile 160 wide is about 182 high: 160 / 182 = 0.879, well within the tolerance for
            // rounding to whole pixels.
            QVERIFY(qAbs(t->width() / double(t->height()) - 0.88) < 0.02);
            izquierda = std::min(izquierda, t->x());
            derecha = std::max(derecha, t->geometry().right() + 1);
            arriba = std::min(arriba, t->y());
            abajo = std::max(abajo, t->geometry().bottom() + 1);
        }
        // Four tiles of 160 with three gaps of 14 would need 682, so a grid of four columns has to
        // use narrower tiles.
        QVERIFY(derecha - izquierda <= 640);
        // The cards are centred, also a row with fewer cards than the grid has columns.
        QVERIFY2(
            qAbs(izquierda - (panel->width() - derecha)) <= 2,
            qPrintable(
                QStringLiteral("%1 | %2 | %3").arg(izquierda).arg(derecha).arg(panel->width())));
        // The cards are sorted by row, so the last one is in the bottom row and its y picks out
        // that row. One pass is enough, hence the break.
        for (auto *t : ts)
            if (t->y() == ts.last()->y()) {
                // The last row on its own is centred too.
                int filaIzquierda = INT_MAX, filaDerecha = 0;
                for (auto *u : ts)
                    if (u->y() == t->y()) {
                        filaIzquierda = std::min(filaIzquierda, u->x());
                        filaDerecha = std::max(filaDerecha, u->geometry().right() + 1);
                    }
                QVERIFY(qAbs(filaIzquierda - (panel->width() - filaDerecha)) <= 2);
                break;
            }
        // With the first card at x 0 and 160 wide, right() is 159 and the second card starts at
        // 174: 174 - 159 - 1 - 14 = 0. One pixel of rounding is accepted.
        if (ts.size() > 1 && ts[1]->y() == ts[0]->y())
            QVERIFY(qAbs(ts[1]->x() - ts[0]->geometry().right() - 1 - 14) <= 1);
        auto *scroll = pagina()->findChild<QScrollArea *>("desplazableEmpleados");
        // The maximum stays at 0 as long as the content fits the view, so it tells whether the
        // grid scrolls.
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, desplaza);
        if (!desplaza) QVERIFY(qAbs(arriba - (panel->height() - abajo)) <= 2);
        // A long first name is cut with an ellipsis.
        if (empleados > 2) {
            // The card is found by its full accessible name although its label shows the shortened
            // one.
            auto *nombre =
                tarjeta("Empleado con un nombre largo 1")->findChild<QLabel *>("nombreEmpleado");
            QVERIFY(nombre->text().endsWith(QChar(0x2026)));
        }
    }
};

// Creates the QApplication that the widgets need and runs the private slots, each test once per
// row of its _data slot.
QTEST_MAIN(TestSeleccionUsuario)
#include "sesion/router/rutas.h"
#include "test_seleccion_usuario.moc"
