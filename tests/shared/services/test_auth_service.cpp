// Signing in and loading the account: the employee row with its company and settings,
// the device's printers merged in, the support account, the time limits and the texts
// of every failure.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "shared/services/alta_empresa.h"
#include "shared/services/auth_service.h"
#include "support/backend_memoria.h"
#include "support/reloj_instalado.h"
#include "support/soporte.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

using namespace qx;

namespace {

// The embedded backend with calls that can be made to hang for a moment of real time.
// Under the FakeClock the time limits end at once, so a call that really suspends
// always runs out of time, and one that answers at once never does.
class BackendLento : public SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    // Holds every select on "empleados" for 20 ms of real time before it runs, so the call
    // suspends and the service's limit wins.
    bool empleadosLento = false;
    bool loginLento = false;
    // A copy is thrown in place of the sign-in's answer, so while this is set every sign-in on
    // this backend fails the same way.
    std::optional<BackendError> falloLogin;
    // Set: the employee read answers only when this is cut, whatever the time.
    CorteEspera *puertaEmpleados = nullptr;
    // Counts reads that have finished, not those started: it is still 0 while a read is held at
    // the gate or in the pause.
    int empleadosLeidos = 0;

    QCoro::Task<Json> select(Query q) override {
        // Worked out before q is moved into the base call, because the count after that call needs
        // it again.
        const bool empleados = q.table == "empleados";
        if (empleadosLento && empleados) co_await pausa();
        // The coroutine stays suspended on the gate's signal, so the gate has to outlive the read.
        // No time limit is applied here.
        if (puertaEmpleados && empleados) co_await qCoro(puertaEmpleados, &CorteEspera::cortada);
        Json filas = co_await SqliteBackend::select(std::move(q));
        if (empleados) ++empleadosLeidos;
        co_return filas;
    }
    // The order matters: the pause comes first, then the simulated failure, and only then the real
    // sign-in. With both set, the call would hang and then throw.
    QCoro::Task<AuthSession> signInWithPassword(std::string email, std::string password) override {
        if (loginLento) co_await pausa();
        if (falloLogin) throw *falloLogin;
        co_return co_await SqliteBackend::signInWithPassword(std::move(email), std::move(password));
    }
    // A call the time limit left behind goes on after the test has its answer, and reads
    // this backend when it wakes.
    static QCoro::Task<void> pausa() { return qxtest::pausaReal(20); }
};

// A fresh database in memory for each call, so no row of one test is seen by the next.
std::unique_ptr<BackendLento> nuevoBackend() {
    SqliteBackendOptions o = qxtest::opcionesEnMemoria();
    return std::make_unique<BackendLento>(std::move(o));
}

// Loses the writes of the device's printer name and passes the other keys on. Nothing is thrown,
// so a caller can only notice by reading the key back.
class PreferenciasQueFallan : public PreferenciasMemoria {
public:
    void escribir(const QString &clave, const QVariant &valor) override {
        if (clave.startsWith(QLatin1String("lc_tickets_nombre_"))) return;  // the write is lost
        PreferenciasMemoria::escribir(clave, valor);
    }
};

const char *kSoporte = "Soporte@Quexal.example";

}  // namespace

// Every test starts from its own fake clock, backend, preferences and company "Bar Ana", all put
// in place by init(). A test then sets the backend's delays or failures before it calls the
// service, and cleanup() waits for calls that outlived their limit.
class TestAuthService : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::RelojInstalado> reloj_;
    std::unique_ptr<BackendLento> backend_;
    PreferenciasMemoria prefs_;
    EmpresaCreada bar_;

    // Uses backend_, so it can be called only after init(). The preferences come as a parameter so
    // that a test can pass the ones that lose writes.
    AuthService servicio(Preferencias &p) {
        return AuthService(*backend_, p, CuentaSoporte{kSoporte, "Soporte"});
    }

private Q_SLOTS:
    // The clock goes in before the backend and comes out after it in cleanup(), so the backend
    // lives entirely under the fake clock.
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>();
        backend_ = nuevoBackend();
        // The test object is the same for all tests, so keys written by one would otherwise still
        // be there in the next.
        prefs_ = PreferenciasMemoria();
        bar_ = crearEmpresa(*backend_, "ana@bar.es", "secreto123", "Bar Ana");
        // Only the name and type of the ticket printer are set. Values such as the "pdf" expected
        // for the kitchen printer therefore do not come from this update.
        backend_->actualizar(Query("config").eq("empresa_id", bar_.empresaId),
                             Json{{"impresora_nombre", "EPSON"}, {"impresora_tipo", "termica"}},
                             false);
    }
    void cleanup() {
        // The backend goes only when no call left behind still runs on it, as the program's.
        QVERIFY(esperarLlamadasAbandonadas(std::chrono::minutes(1)));
        backend_.reset();
        reloj_.reset();
    }

    void loginCargaCuentaYEmpresa() {
        // Both remote-printing keys are planted so that their absence after the login proves a
        // removal and not just that they never existed.
        prefs_.escribir("lc_remota_modo_" + QString::fromStdString(bar_.empresaId),
                        QStringLiteral("remoto"));
        prefs_.escribir("lc_remota_destino_id_" + QString::fromStdString(bar_.empresaId),
                        QStringLiteral("d1"));
        auto s = servicio(prefs_);
        // The spaces around the email must not stop the sign-in, and the user comes back with the
        // email without them.
        const LoginResult r = qxtest::esperar(s.login("  ana@bar.es ", "secreto123"));
        QVERIFY(!r.error);
        QVERIFY(r.user && r.tenantConfig);
        QCOMPARE(r.user->id, bar_.usuarioId);
        QCOMPARE(r.user->empresaId, bar_.empresaId);
        QCOMPARE(r.user->email, std::string("ana@bar.es"));
        QCOMPARE(r.user->rol, UserRole::admin);
        QVERIFY(!r.user->esProveedor);
        QCOMPARE(r.tenantConfig->nombreEmpresa, std::string("Bar Ana"));
        QCOMPARE(r.tenantConfig->impresoraNombre, std::optional<std::string>("EPSON"));
        // First sign-in on this device: the company's printers are copied to it and
        // the remote-printing keys go.
        LocalConfigService local(prefs_, bar_.empresaId);
        const auto l = local.cargar();
        QCOMPARE(l.ticketsTipo, std::optional<std::string>("termica"));
        QCOMPARE(l.ticketsNombre, std::optional<std::string>("EPSON"));
        QCOMPARE(l.comandaTipo, std::optional<std::string>("pdf"));
        QCOMPARE(l.remotaModo, std::nullopt);
        QCOMPARE(l.remotaDestinoId, std::nullopt);
    }

    // A device that has a printer type of its own but no name. The merge takes the printer values
    // as a group from the device, so the missing name comes out empty instead of being filled from
    // the company.
    void dispositivoSinNombreDeImpresora() {
        const QString e = QString::fromStdString(bar_.empresaId);
        // "normal" differs from the company's "termica", so the result shows which of the two won.
        prefs_.escribir("lc_tickets_tipo_" + e, QStringLiteral("normal"));
        auto s = servicio(prefs_);
        const LoginResult r = qxtest::esperar(s.login("ana@bar.es", "secreto123"));
        QCOMPARE(r.tenantConfig->impresoraTipo, std::string("normal"));
        QCOMPARE(r.tenantConfig->impresoraNombre,
                 std::nullopt);  // the company's "EPSON" is not kept
        QCOMPARE(r.tenantConfig->impresoraComandaTipo, std::string("pdf"));
        QCOMPARE(r.tenantConfig->tpvCajon, false);
    }

    // Copying the printers to the device is secondary to signing in: when it fails, the login
    // still gives the user and the company's own "EPSON", and the failure ends as one row in
    // logs_errores.
    void impresorasQueNoSeGuardanNoQuitanLaEmpresa() {
        PreferenciasQueFallan prefs;
        auto s = servicio(prefs);
        const LoginResult r = qxtest::esperar(s.login("ana@bar.es", "secreto123"));
        QVERIFY(!r.error);
        QCOMPARE(r.user->empresaId, bar_.empresaId);
        QVERIFY(r.tenantConfig);
        QCOMPARE(r.tenantConfig->impresoraNombre, std::optional<std::string>("EPSON"));
        // The log row may be written after the login has answered, so the check is repeated while
        // events run. Exactly one row is accepted.
        QTRY_COMPARE(
            backend_->seleccionar(Query("logs_errores").eq("operacion", "impresoras_locales"))
                .size(),
            size_t(1));
    }

    // The slow case uses the right password, so its error can come only from the time limit. The
    // network case shows the backend's own message appended to a fixed prefix.
    void erroresDeLogin_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("lento");
        QTest::addColumn<bool>("redCaida");
        QTest::addColumn<QString>("error");
        QTest::newRow("contraseña") << "mala" << false << false << "Email o contraseña incorrectos";
        QTest::newRow("15 s") << "secreto123" << true << false
                              << "Sin respuesta del servidor. Comprueba tu conexión.";
        QTest::newRow("otro fallo")
            << "secreto123" << false << true << "Error de conexión: Fallo de red simulado";
    }
    void erroresDeLogin() {
        QFETCH(QString, password);
        QFETCH(bool, lento);
        QFETCH(bool, redCaida);
        QFETCH(QString, error);
        backend_->loginLento = lento;
        if (redCaida) backend_->falloLogin = BackendError(codigos::red, "Fallo de red simulado");
        auto s = servicio(prefs_);
        const LoginResult r = qxtest::esperar(s.login("ana@bar.es", password.toStdString()));
        QVERIFY(!r.user && !r.tenantConfig);
        // A login that wrongly reports no error becomes an empty text here, which matches no row
        // of the table.
        QCOMPARE(QString::fromStdString(r.error.value_or("")), error);
        // The fake clock records the waits asked of it, so the 15 s limit is checked without
        // spending that time.
        if (lento) QCOMPARE(reloj_->esperas().back(), std::chrono::milliseconds(15000));
    }

    // Messages are matched by a piece of their text, and one that matches nothing comes back
    // unchanged.
    void traducirError_data() {
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("texto");
        QTest::newRow("invalid") << "Invalid login credentials"
                                 << "Email o contraseña incorrectos";
        QTest::newRow("confirmar") << "Email not confirmed"
                                   << "Email pendiente de confirmar";
        QTest::newRow("red") << "network request failed"
                             << "Sin conexión a internet";
        QTest::newRow("registrado") << "User already registered"
                                    << "Este email ya está registrado. Inicia sesión.";
        // The search for "network" respects case: with a capital N the message is not recognised
        // and is returned as it came.
        QTest::newRow("mayúsculas") << "Network down"
                                    << "Network down";
        // The message contains the marks of two errors, a wrong login and the network; the login's
        // text has to win.
        QTest::newRow("primero gana") << "Invalid login over network"
                                      << "Email o contraseña incorrectos";
    }
    void traducirError() {
        QFETCH(QString, mensaje);
        QFETCH(QString, texto);
        QCOMPARE(QString::fromStdString(AuthService::traducirError(mensaje.toStdString())), texto);
    }

    // Having nobody signed in is a normal start, not a failure: user, configuration and error are
    // all empty.
    void sinSesionResultadoVacio() {
        auto s = servicio(prefs_);
        const LoginResult r = qxtest::esperar(s.cargarSesionActiva());
        QVERIFY(!r.user && !r.tenantConfig && !r.error);
    }

    // The same lack of an answer ends in two ways: an ordinary account gets an error and no user,
    // while the support account still gets in, without a company.
    void empleadoQueNoResponde_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("soporte");
        QTest::newRow("cuenta corriente") << "ana@bar.es" << false;
        QTest::newRow("soporte") << "soporte@quexal.example" << true;
    }
    void empleadoQueNoResponde() {
        QFETCH(QString, email);
        QFETCH(bool, soporte);
        // Gives the support account an employee row in a real company, so the empty company
        // checked below proves that the row was not used.
        if (soporte) crearEmpresa(*backend_, email.toStdString(), "secreto123", "Quexal");
        auto s = servicio(prefs_);
        // Signs in on the backend directly, so the call under test starts from an existing session
        // and its last wait is that of the employee read.
        qxtest::esperar(backend_->signInWithPassword(email.toStdString(), "secreto123"));
        backend_->empleadosLento = true;
        const LoginResult r = qxtest::esperar(s.cargarSesionActiva());
        // The employee read has a limit of 10 s, shorter than the 15 s of the sign-in.
        QCOMPARE(reloj_->esperas().back(), std::chrono::milliseconds(10000));
        if (!soporte) {
            QVERIFY(!r.user);
            QCOMPARE(r.error, std::optional<std::string>(
                                  "Sin respuesta del servidor. Comprueba tu conexión."));
            return;
        }
        QVERIFY(!r.error && !r.tenantConfig);
        QCOMPARE(r.user->nombre, std::string("Soporte"));
        QCOMPARE(r.user->empresaId, std::string());
        QCOMPARE(r.user->rol, UserRole::admin);
        QVERIFY(r.user->esProveedor);
        QCOMPARE(r.user->email, email.toStdString());
    }

    // The employee read answers after the limit: the sign-in has already reported no
    // answer, the late row reaches nobody, and the call counts as left behind until it
    // ends, so that the backend can wait for it before it goes.
    void respuestaTardiaNoLlegaANadie() {
        auto s = servicio(prefs_);
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        // Has to live until the held read ends; the wait further down sees to that before this
        // scope closes.
        CorteEspera puerta;
        backend_->puertaEmpleados = &puerta;
        int respuestas = 0;
        LoginResult r;
        // The lambda captures nothing: the service, the result and the counter come in as
        // references kept by the coroutine, so these locals must outlive it.
        auto cargar = [](AuthService &s, LoginResult &r, int &n) -> QCoro::Task<void> {
            r = co_await s.cargarSesionActiva();
            ++n;
        };
        // Started without waiting. Under the fake clock the limit ends at once, so the answer is
        // already there when this returns, with the read still held at the gate.
        sinEsperar(cargar(s, r, respuestas));
        QCOMPARE(respuestas, 1);
        QCOMPARE(r.error,
                 std::optional<std::string>("Sin respuesta del servidor. Comprueba tu conexión."));
        QCOMPARE(llamadasAbandonadas(), 1);
        QCOMPARE(backend_->empleadosLeidos, 0);

        // The row arrives while the owner of the backend waits for the calls left behind.
        QTimer::singleShot(0, &puerta, &CorteEspera::cortar);
        // This wait runs the event loop, which fires the timer, cuts the gate and lets the read
        // finish; the count of calls left behind then drops from 1 to 0.
        QVERIFY(esperarLlamadasAbandonadas(std::chrono::minutes(1)));
        QCOMPARE(backend_->empleadosLeidos, 1);
        QCOMPARE(llamadasAbandonadas(), 0);
        // Still 1: the late row neither resumed the caller a second time nor changed the result it
        // had.
        QCOMPARE(respuestas, 1);
        QVERIFY(!r.user);
    }

    // An account that exists but has no employee row yet signs in without error, as admin with an
    // empty company and no configuration.
    void cuentaSinEmpleado() {
        backend_->crearCuenta("nuevo@ejemplo.es", "secreto123");
        auto s = servicio(prefs_);
        const LoginResult r = qxtest::esperar(s.login("nuevo@ejemplo.es", "secreto123"));
        QVERIFY(!r.error && !r.tenantConfig);
        QCOMPARE(r.user->empresaId, std::string());
        QCOMPARE(r.user->rol, UserRole::admin);
        QVERIFY(!r.user->esProveedor);
        QCOMPARE(r.user->email, std::string("nuevo@ejemplo.es"));
    }

    // Again no employee row, but the email alone makes it the support account, with the name given
    // to the service.
    void soporteSinEmpleadoEntraConNombreFijo() {
        backend_->crearCuenta("soporte@quexal.example", "secreto123");
        auto s = servicio(prefs_);
        const LoginResult r = qxtest::esperar(s.login("soporte@quexal.example", "secreto123"));
        QVERIFY(r.user->esProveedor);
        QCOMPARE(r.user->nombre, std::string("Soporte"));
    }

    // Either the role "proveedor" or the support email is enough to be a provider, and the flag is
    // separate from the role: "encargado" is kept beside it. Role texts without a match, such as
    // "jefe", become camarero.
    void proveedorPorRolYPorEmail_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("proveedor");
        QTest::addColumn<int>("rolEsperado");
        QTest::newRow("rol proveedor") << "proveedor"
                                       << "p@ejemplo.es" << true << int(UserRole::camarero);
        QTest::newRow("email en otra caja")
            << "encargado"
            << "SOPORTE@quexal.EXAMPLE" << true << int(UserRole::encargado);
        QTest::newRow("corriente") << "fichaje"
                                   << "f@ejemplo.es" << false << int(UserRole::fichaje);
        QTest::newRow("rol raro") << "jefe"
                                  << "j@ejemplo.es" << false << int(UserRole::camarero);
    }
    void proveedorPorRolYPorEmail() {
        QFETCH(QString, rol);
        QFETCH(QString, email);
        QFETCH(bool, proveedor);
        QFETCH(int, rolEsperado);
        // The employee row takes the account's id, which is what ties the two together at sign-in.
        const std::string id = backend_->crearCuenta(email.toStdString(), "secreto123");
        backend_->insertar("empleados",
                           Json{{"id", id},
                                {"empresa_id", bar_.empresaId},
                                {"nombre", "Eva"},
                                {"rol", rol.toStdString()}},
                           false);
        auto s = servicio(prefs_);
        const LoginResult r = qxtest::esperar(s.login(email.toStdString(), "secreto123"));
        QVERIFY(r.user && r.tenantConfig);
        QCOMPARE(r.user->esProveedor, proveedor);
        QCOMPARE(int(r.user->rol), rolEsperado);
        QCOMPARE(r.user->empresaId, bar_.empresaId);
    }

    // With no support email configured, an empty email must not match the empty setting, or an
    // account without an email would become a provider.
    void soporteVacioNoCoincideConNada() {
        AuthService s(*backend_, prefs_, CuentaSoporte{"", ""});
        QVERIFY(!s.esCuentaSoporte(""));
        QVERIFY(!s.esCuentaSoporte("ana@bar.es"));
    }

    void logoutCierraLaSesion() {
        auto s = servicio(prefs_);
        qxtest::esperar(s.login("ana@bar.es", "secreto123"));
        QVERIFY(backend_->currentSession());
        qxtest::esperar(s.logout());
        QVERIFY(!backend_->currentSession());
    }
};

// Makes a QCoreApplication without a GUI; the timers and suspended coroutines of these tests need
// its event loop.
QTEST_GUILESS_MAIN(TestAuthService)
#include "test_auth_service.moc"
