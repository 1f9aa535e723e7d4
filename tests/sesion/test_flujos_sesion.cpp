// The employee list and the till as stream holders: empty without company, kept current
// from the company's rows, closed when nobody watches, reopened for a new company.

#include "core/backend/sqlite/sqlite_backend.h"
#include "sesion/flujos_sesion.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

using namespace qx;

namespace {

// Tests the employee and till streams of FlujosSesion against a SQLite backend held in memory.
// Each test builds a backend, preferences, a session and the streams, then keeps the handle
// returned by observar; while that handle lives, the stream's estado follows the rows of the
// current user's company. Changes of currentUser and of the tables are made directly, and the QTRY
// macros run the event loop until the result arrives. The backend and session are declared before
// the streams, so they are destroyed after them.
std::unique_ptr<SqliteBackend> nuevoBackend() {
    SqliteBackendOptions o = qxtest::opcionesEnMemoria();
    return std::make_unique<SqliteBackend>(std::move(o));
}

QXUser cuenta(const std::string &empresa) {
    QXUser u;
    u.id = "u";
    u.empresaId = empresa;
    return u;
}

// Gives an empty list both when no value has arrived and when the value has no employees, so it
// can be polled while the stream is still loading.
QStringList nombres(const EstadoFlujo<std::vector<QXUser>> &e) {
    QStringList l;
    if (e.valor)
        for (const auto &u : *e.valor) l << QString::fromStdString(u.nombre);
    return l;
}

}  // namespace

class TestFlujosSesion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // currentUser is never set, so there is no company to read. The values are checked without
    // waiting: an empty list and a closed till must be there as soon as the streams are observed.
    void sinEmpresaValoresVacios() {
        auto b = nuevoBackend();
        PreferenciasMemoria p;
        Sesion s(p);
        FlujosSesion f(*b, s);
        // The handles are not used again but must stay in scope, since dropping the last one
        // closes the stream and puts it back to loading.
        auto h1 = f.empleados.observar();
        auto h2 = f.caja.observar();
        QVERIFY(!f.empleados.estado.value().cargando);
        QCOMPARE(f.empleados.estado.value().valor, std::optional(std::vector<QXUser>{}));
        QCOMPARE(f.caja.estado.value().valor, std::optional(CajaState::cerrada()));
    }

    void empleadosActivosDeLaEmpresa() {
        auto b = nuevoBackend();
        const auto bar = crearEmpresa(*b, "ana@bar.es", "secreto123", "Bar");
        const auto otra = crearEmpresa(*b, "luis@otra.es", "secreto123", "Otra");
        // The three rows cover activo as false, null and true; only the true one may be listed.
        // Eva also carries a dni and the role "proveedor" to check how a row is turned into a
        // user.
        b->insertar("empleados",
                    Json::array({Json{{"id", "00000000-0000-4000-8000-000000000001"},
                                      {"empresa_id", bar.empresaId},
                                      {"nombre", "Inactiva"},
                                      {"activo", false}},
                                 Json{{"id", "00000000-0000-4000-8000-000000000002"},
                                      {"empresa_id", bar.empresaId},
                                      {"nombre", "Nula"},
                                      {"activo", nullptr}},
                                 Json{{"id", "00000000-0000-4000-8000-000000000003"},
                                      {"empresa_id", bar.empresaId},
                                      {"nombre", "Eva"},
                                      {"rol", "proveedor"},
                                      {"activo", true},
                                      {"dni", "1X"}}}),
                    false);
        PreferenciasMemoria p;
        Sesion s(p);
        FlujosSesion f(*b, s);
        s.currentUser = cuenta(bar.empresaId);
        auto h = f.empleados.observar();
        QTRY_VERIFY(!f.empleados.estado.value().cargando);
        // crearEmpresa already leaves one employee, so the count is that one plus Eva; the false
        // and null rows are left out.
        QCOMPARE(nombres(f.empleados.estado.value()).size(), 2);  // Administrador and Eva
        QVERIFY(nombres(f.empleados.estado.value()).contains("Eva"));
        for (const auto &u : *f.empleados.estado.value().valor) {
            QCOMPARE(u.empresaId, bar.empresaId);
            // Eva's row has a dni, yet the listed user must not carry it. Her role "proveedor"
            // must come out as camarero, with esProveedor false.
            QVERIFY(!u.dni && !u.esProveedor);
            if (u.nombre == "Eva") QCOMPARE(u.rol, UserRole::camarero);
        }
        // A change is delivered; another company's rows are not.
        b->insertar("empleados",
                    Json{{"id", "00000000-0000-4000-8000-000000000004"},
                         {"empresa_id", otra.empresaId},
                         {"nombre", "Ajeno"},
                         {"activo", true}},
                    false);
        // Setting Nula active takes the list from two names to three. Ajeno, inserted just before
        // for the other company, would make it four if rows were not filtered by company.
        b->actualizar(Query("empleados").eq("nombre", "Nula"), Json{{"activo", true}}, false);
        QTRY_COMPARE(nombres(f.empleados.estado.value()).size(), 3);
        QVERIFY(!nombres(f.empleados.estado.value()).contains("Ajeno"));
        // Another company: the stream follows it.
        s.currentUser = cuenta(otra.empresaId);
        // The same handle is still held; changing currentUser alone must make the stream reopen
        // for the new company, where Ajeno belongs.
        QTRY_VERIFY(nombres(f.empleados.estado.value()).contains("Ajeno"));
        // Nobody watching: closed, back to loading.
        h.reset();
        // Releasing the only handle closes the stream at once, so these checks do not wait for the
        // event loop.
        QVERIFY(!f.empleados.abierto());
        QVERIFY(f.empleados.estado.value().cargando);
    }

    // A company without a row in cajas must read as a closed till. Inserting an open one then has
    // to reach the stream that is already being observed.
    void cajaDeLaEmpresa() {
        auto b = nuevoBackend();
        const auto bar = crearEmpresa(*b, "ana@bar.es", "secreto123", "Bar");
        PreferenciasMemoria p;
        Sesion s(p);
        FlujosSesion f(*b, s);
        s.currentUser = cuenta(bar.empresaId);
        auto h = f.caja.observar();
        QTRY_COMPARE(f.caja.estado.value().valor, std::optional(CajaState::cerrada()));
        b->insertar("cajas",
                    Json{{"id", "00000000-0000-4000-8000-0000000000c1"},
                         {"empresa_id", bar.empresaId},
                         {"abierta", true},
                         {"total_ventas", 42.5}},
                    false);
        // valor is tested before it is dereferenced because this condition is polled and may run
        // while no value is present. Once it holds, the total can be compared directly.
        QTRY_VERIFY(f.caja.estado.value().valor && f.caja.estado.value().valor->abierta);
        QCOMPARE(f.caja.estado.value().valor->totalVentas, 42.5);
    }
};

QTEST_GUILESS_MAIN(TestFlujosSesion)
#include "test_flujos_sesion.moc"
