// This installation's device rows: the installation id, lookup that tells "not
// registered" from "could not look", registration that never makes a second row, the
// principal flag per role, and the last access.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/uuid.h"
#include "shared/services/alta_empresa.h"
#include "shared/services/dispositivo_service.h"
#include "support/backend_memoria.h"
#include "support/reloj_instalado.h"
#include "support/soporte.h"

#include <QTest>

using namespace qx;

namespace {

// A new backend for each call, so no test can see rows left by another.
std::unique_ptr<SqliteBackend> nuevoBackendDispositivoService() {
    SqliteBackendOptions o = qxtest::opcionesEnMemoria();
    return std::make_unique<SqliteBackend>(std::move(o));
}

// Reads the rows straight from the backend, past the service, so a test can check what is stored
// even where the service would hide or reinterpret it.
Json filasDispositivos(SqliteBackend &b, const std::string &empresa) {
    return b.seleccionar(Query("dispositivos").eq("empresa_id", empresa));
}

}  // namespace

// Qt Test runs init before and cleanup after each test function, on one and the same object. Every
// test builds its own service over the shared backend and preferences, which is how one
// installation with two companies is played out.
class TestDispositivoService : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::RelojInstalado> reloj_;
    // Declared after the clock, so it is destroyed first even if cleanup does not run.
    std::unique_ptr<SqliteBackend> backend_;
    PreferenciasMemoria prefs_;
    std::string empresaA_, empresaB_;

private Q_SLOTS:
    void init() {
        // Installed before anything is written, so every stamp counts from 12:00 UTC. The 12:05
        // and 13:00 expected further down are this time plus the advance made in each test.
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC));
        backend_ = nuevoBackendDispositivoService();
        // The object outlives each test, so the store must be replaced by an empty one. Otherwise
        // the installation id kept by an earlier test would still be there and the first-load test
        // would fail.
        prefs_ = PreferenciasMemoria();
        empresaA_ = crearEmpresa(*backend_, "a@ejemplo.es", "secreto123", "Bar A").empresaId;
        empresaB_ = crearEmpresa(*backend_, "b@ejemplo.es", "secreto123", "Taller B").empresaId;
    }
    void cleanup() {
        // Reverse order of init: the clock stays installed until the backend has closed.
        backend_.reset();
        reloj_.reset();
    }

    void primeraCargaCreaElIdentificador() {
        DispositivoService s(*backend_, prefs_);
        // Building the service stores nothing; the id appears with the first lookup.
        QVERIFY(!prefs_.leer(QStringLiteral("quexal_device_id")));
        auto r = qxtest::esperar(s.cargar(empresaA_));
        // Finding no row is an ordinary answer with its own state, not an exception, and it comes
        // without a device.
        QCOMPARE(r.estado, BusquedaDispositivo::Estado::NoRegistrado);
        QVERIFY(!r.dispositivo);
        const auto id = prefs_.leerTexto(QStringLiteral("quexal_device_id"));
        QVERIFY(id && esUuid(*id) && id->size() == 36);
        QCOMPARE(s.getDeviceId(), *id);  // never changes afterwards
    }

    void registrarYCargar() {
        DispositivoService s(*backend_, prefs_);
        // Only company and name are passed in; the role, the platform and the unset principal flag
        // checked below are what registrar fills in.
        const Dispositivo d = qxtest::esperar(s.registrar(empresaA_, "Caja 1"));
        QCOMPARE(d.rol, RolDispositivo::gestion);
        QVERIFY(!d.esPrincipal);
        QCOMPARE(d.plataforma, std::string("escritorio"));
        QCOMPARE(d.nombre, std::string("Caja 1"));
        QCOMPARE(d.deviceId, s.getDeviceId());
        QVERIFY(d.ultimoAcceso);
        QCOMPARE(*d.ultimoAcceso, d.creadoEn);
        QCOMPARE(d.creadoEn, reloj_->now());

        // Without this step the new access would equal the one stamped at registration, and the
        // check below could not tell whether cargar updated it.
        reloj_->avanzar(std::chrono::minutes(5));
        auto r = qxtest::esperar(s.cargar(empresaA_));
        QVERIFY(r.registrado());
        QCOMPARE(r.dispositivo->id, d.id);
        // The last access moves forward (without the lookup waiting for it).
        QTRY_COMPARE(
            filasDispositivos(*backend_, empresaA_).at(0).at("ultimo_acceso").get<std::string>(),
            std::string("2025-01-01T12:05:00.000Z"));
    }

    void dosEmpresasMismaInstalacion() {
        DispositivoService s(*backend_, prefs_);
        const auto a = qxtest::esperar(s.registrar(empresaA_, "Mostrador"));
        const auto b = qxtest::esperar(s.registrar(empresaB_, "Oficina"));
        // One preferences store means one installation id, so a device row is identified by
        // company and device id together, not by device id alone.
        QCOMPARE(a.deviceId, b.deviceId);
        // A lookup by device id alone could return the other company's row; the names tell the two
        // apart.
        QCOMPARE(qxtest::esperar(s.cargar(empresaA_)).dispositivo->nombre,
                 std::string("Mostrador"));
        QCOMPARE(qxtest::esperar(s.cargar(empresaB_)).dispositivo->nombre, std::string("Oficina"));
    }

    void busquedaFallidaNoEsNoRegistrado() {
        DispositivoService s(*backend_, prefs_);
        // The row really exists, so answering NoRegistrado here would be false and would invite a
        // second registration.
        qxtest::esperar(s.registrar(empresaA_, "Caja"));
        // Armed after registering, because the fault is spent on the next call to the table and
        // would otherwise hit registrar.
        backend_->fallos().fallarSiguientes("dispositivos", 1);
        auto r = qxtest::esperar(s.cargar(empresaA_));
        QCOMPARE(r.estado, BusquedaDispositivo::Estado::Fallida);
        QVERIFY(!r.dispositivo);
        QVERIFY(!r.error.empty());
    }

    void registrarTrasBusquedaFallidaNoDuplica() {
        // The lookup failed, the screen offers registration, the user accepts: the row
        // already there comes back, and the company still has one row for us.
        DispositivoService s(*backend_, prefs_);
        const auto primero = qxtest::esperar(s.registrar(empresaA_, "Caja"));
        // A different name on purpose: the answer still says "Caja", so the second call neither
        // inserts a row nor renames the old one.
        const auto segundo = qxtest::esperar(s.registrar(empresaA_, "Caja otra vez"));
        QCOMPARE(segundo.id, primero.id);
        QCOMPARE(segundo.nombre, std::string("Caja"));
        QCOMPARE(filasDispositivos(*backend_, empresaA_).size(), size_t(1));
    }

    void registroQueFallaLlegaAlLlamador() {
        DispositivoService s(*backend_, prefs_);
        backend_->fallos().fallarSiguientes("dispositivos", 1);
        QVERIFY_THROWS_EXCEPTION(BackendError, qxtest::esperar(s.registrar(empresaA_, "Caja")));
        // The failed attempt leaves no row behind.
        QCOMPARE(filasDispositivos(*backend_, empresaA_).size(), size_t(0));
    }

    void filaMalFormadaEsFallida() {
        DispositivoService s(*backend_, prefs_);
        const auto d = qxtest::esperar(s.registrar(empresaA_, "Caja"));
        // Written behind the backend's back: the embedded backend refuses such a value.
        auto st =
            backend_->baseDatos().preparar("UPDATE dispositivos SET creado_en = 'no es fecha'");
        // The UPDATE has no WHERE clause, which is harmless here because the table holds just the
        // row registered above.
        st.paso();
        // A row that exists but cannot be read counts as a failed lookup, never as NoRegistrado.
        QCOMPARE(qxtest::esperar(s.cargar(empresaA_)).estado, BusquedaDispositivo::Estado::Fallida);
    }

    void principalPorRol() {
        DispositivoService s(*backend_, prefs_);
        // Inserts directly because registrar gives the gestion role without the principal flag,
        // and this test needs other combinations. The device id doubles as the name to keep the
        // rows recognisable.
        auto fila = [&](const char *id, const char *rol, bool principal) {
            backend_->insertar("dispositivos",
                               Json{{"id", nuevoUuid()},
                                    {"empresa_id", empresaA_},
                                    {"device_id", id},
                                    {"nombre", id},
                                    {"rol", rol},
                                    {"es_principal", principal}},
                               false);
        };
        // Two principals at once are valid when their roles differ: one tpv and one gestion.
        fila("tpv-viejo", "tpv", true);
        fila("gestion", "gestion", true);
        fila("tpv-nuevo", "tpv", false);
        auto lista = qxtest::esperar(s.listarPorEmpresa(empresaA_));
        Dispositivo nuevo;
        for (const auto &d : lista)
            if (d.deviceId == "tpv-nuevo") nuevo = d;
        Dispositivo::Cambios c;
        c.nombre = "TPV principal";
        Dispositivo principal = nuevo.copyWith(c);
        // The flag is set on the copy itself; the change set above only carries the name.
        principal.esPrincipal = true;
        // Saving a tpv as principal takes the flag from the other tpv: "tpv-viejo" goes from true
        // to false, while "gestion" keeps its own because its role is different.
        qxtest::esperar(s.actualizar(principal));
        std::map<std::string, bool> flags;
        for (const auto &d : qxtest::esperar(s.listarPorEmpresa(empresaA_)))
            flags[d.deviceId] = d.esPrincipal;
        QCOMPARE(flags["tpv-nuevo"], true);
        QCOMPARE(flags["tpv-viejo"], false);
        QCOMPARE(flags["gestion"], true);
    }

    void listarRecientesPrimeroSinFechaAlFinal() {
        DispositivoService s(*backend_, prefs_);
        auto fila = [&](const char *id, Json creado) {
            backend_->insertar("dispositivos",
                               Json{{"id", nuevoUuid()},
                                    {"empresa_id", empresaA_},
                                    {"device_id", id},
                                    {"creado_en", creado}},
                               false);
        };
        // The insertion order viejo, sin, nuevo matches the expected order neither forwards nor
        // backwards, so only real sorting by date can pass.
        fila("viejo", "2024-01-01T00:00:00.000Z");
        fila("sin", nullptr);
        fila("nuevo", "2024-06-01T00:00:00.000Z");
        QStringList orden;
        for (const auto &d : qxtest::esperar(s.listarPorEmpresa(empresaA_)))
            orden << QString::fromStdString(d.deviceId);
        QCOMPARE(orden, (QStringList{"nuevo", "viejo", "sin"}));
    }

    void rolYEliminar() {
        DispositivoService s(*backend_, prefs_);
        const auto d = qxtest::esperar(s.registrar(empresaA_, "Caja"));
        // Moves the clock to 13:00 to show that changing the role also refreshes the last access.
        reloj_->avanzar(std::chrono::hours(1));
        qxtest::esperar(s.actualizarRol(d.id, RolDispositivo::comandero));
        const auto f = filasDispositivos(*backend_, empresaA_).at(0);
        QCOMPARE(f.at("rol").get<std::string>(), std::string("comandero"));
        QCOMPARE(f.at("ultimo_acceso").get<std::string>(), std::string("2025-01-01T13:00:00.000Z"));
        qxtest::esperar(s.eliminar(d.id));
        // The installation id survives the deletion, but its row is gone, so the device may
        // register again.
        QCOMPARE(qxtest::esperar(s.cargar(empresaA_)).estado,
                 BusquedaDispositivo::Estado::NoRegistrado);
    }
};

// Runs on a QCoreApplication, without a display, and still provides the event loop that the
// awaited tasks need.
QTEST_GUILESS_MAIN(TestDispositivoService)
#include "test_dispositivo_service.moc"
