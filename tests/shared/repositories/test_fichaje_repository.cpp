// The time clock on the embedded backend: clocking in marks the employee, clocking out
// writes the period and clears the mark in one step; a failure of the period's insert
// leaves the employee clocked in with the entry time intact; repeating a lost exit
// writes nothing twice; the report reads whole local days; and every write of the staff
// repository stays inside its company.

#include "support/dos_empresas.h"

#include "core/util/fechas.h"
#include "core/util/pin_almacenado.h"
#include "shared/repositories/empleado_repository.h"
#include "shared/repositories/fichaje_repository.h"

#include <QTest>

#include <ctime>

using namespace qxtest;
using qx::Json;

namespace {

const std::string EA = "e0000000-0000-4000-8000-0000000000a1";  // an employee of A
const std::string EB = "e0000000-0000-4000-8000-0000000000b1";  // an employee of B
const std::string F1 = "f1000000-0000-4000-8000-000000000001";

QDateTime utcFichajeRepository(const char *iso) { return *qx::leerFechaIso(iso); }

void alta(DosEmpresas &d, const std::string &id, const std::string &empresa,
          const std::string &nombre, Json extra = Json::object()) {
    Json f = {{"id", id}, {"empresa_id", empresa}, {"nombre", nombre}, {"rol", "camarero"}};
    for (auto &[k, v] : extra.items()) f[k] = v;
    esperar(d.backend.insert("empleados", f));
}

qx::QXUser leido(DosEmpresas &d, const std::string &id) {
    return qx::QXUser::fromRow(d.fila("empleados", "id", id));
}

// Keeps the texts of the instants the repository sends, before the engine sees them.
class BackendQueAnotaInstantes : public qx::SqliteBackend {
public:
    using qx::SqliteBackend::SqliteBackend;
    std::vector<std::string> enviados;
    QCoro::Task<Json> update(qx::Query q, Json valores,
                             qx::Returning r = qx::Returning::Minimal) override {
        if (valores.contains("fichado_desde"))
            enviados.push_back(valores.at("fichado_desde").get<std::string>());
        co_return co_await qx::SqliteBackend::update(std::move(q), std::move(valores), r);
    }
    QCoro::Task<Json> rpc(std::string nombre, Json params = Json::object()) override {
        if (params.contains("p_salida"))
            enviados.push_back(params.at("p_salida").get<std::string>());
        co_return co_await qx::SqliteBackend::rpc(std::move(nombre), std::move(params));
    }
};

}  // namespace

class TestFichajeRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entradaYSalida() {
        DosEmpresas d;
        alta(d, EA, d.a, "Ana", {{"apellidos", "Gil Soto"}});
        qx::FichajeRepository repo(d.backend, d.a);
        esperar(repo.registrarEntrada(EA, utcFichajeRepository("2025-06-10T07:30:00Z")));
        qx::QXUser u = leido(d, EA);
        QVERIFY(u.fichado);
        QCOMPARE(u.fichadoDesde.value_or(QDateTime()),
                 utcFichajeRepository("2025-06-10T07:30:00Z"));

        const auto fila =
            esperar(repo.registrarSalida(u, utcFichajeRepository("2025-06-10T15:00:00Z"), F1));
        QVERIFY(fila);
        QCOMPARE(fila->empleadoNombre, std::string("Ana Gil Soto"));
        QCOMPARE(fila->entrada.value_or(QDateTime()), utcFichajeRepository("2025-06-10T07:30:00Z"));
        QCOMPARE(fila->salida.value_or(QDateTime()), utcFichajeRepository("2025-06-10T15:00:00Z"));
        u = leido(d, EA);
        QVERIFY(!u.fichado);
        QVERIFY(!u.fichadoDesde);
        const Json guardada = d.fila("fichajes", "id", F1);
        QVERIFY(guardada.at("tipo") == Json("salida"));
        QVERIFY(guardada.at("entrada") == Json("2025-06-10T07:30:00.000Z"));
        QVERIFY(guardada.at("empresa_id") == Json(d.a));

        // The answer was lost and the exit is pressed again: the same row, nothing new.
        const auto otra =
            esperar(repo.registrarSalida(u, utcFichajeRepository("2025-06-10T15:01:00Z"), F1));
        QVERIFY(otra);
        QCOMPARE(otra->salida.value_or(QDateTime()), utcFichajeRepository("2025-06-10T15:00:00Z"));
        QCOMPARE(d.backend.seleccionar(qx::Query("fichajes")).size(), std::size_t(1));
        // A new exit of someone who is not clocked in writes nothing.
        QVERIFY(!esperar(repo.registrarSalida(u, utcFichajeRepository("2025-06-10T16:00:00Z"),
                                              qx::nuevoUuid())));
        QCOMPARE(d.backend.seleccionar(qx::Query("fichajes")).size(), std::size_t(1));
    }

    // The repository sends the instants it is given (the device's local time) as UTC
    // text, whichever engine takes them.
    void instantesEnviadosEnUtc() {
        BackendQueAnotaInstantes b(qxtest::opcionesEnMemoria());
        const std::string empresa = qx::nuevoUuid();
        esperar(b.insert("empresas", Json{{"id", empresa}}));
        esperar(
            b.insert("empleados", Json{{"id", EA}, {"empresa_id", empresa}, {"nombre", "Ana"}}));
        qx::FichajeRepository repo(b, empresa);
        const QDateTime entrada(QDate(2025, 6, 10), QTime(9, 30), Qt::LocalTime);
        const QDateTime salida(QDate(2025, 12, 10), QTime(0, 15), Qt::LocalTime);
        esperar(repo.registrarEntrada(EA, entrada));
        qx::QXUser u = qx::QXUser::fromRow(b.seleccionar(qx::Query("empleados")).at(0));
        QVERIFY(esperar(repo.registrarSalida(u, salida, F1)));
        const std::vector<std::string> utc = {"2025-06-10T07:30:00.000Z",
                                              "2025-12-09T23:15:00.000Z"};
        QCOMPARE(b.enviados, utc);
    }

    // The period's insert fails: the employee stays clocked in since the same time, and
    // pressing again closes the period with its original entry.
    void fallaElInsertNoPierdeTiempo() {
        DosEmpresas d;
        alta(d, EA, d.a, "Ana", {{"fichado", true}, {"fichado_desde", "2025-06-10T07:00:00Z"}});
        qx::FichajeRepository repo(d.backend, d.a);
        // The row cannot be written (its id is taken): the whole exit is undone.
        esperar(d.backend.insert("fichajes", Json{{"id", F1}, {"empresa_id", d.b}}));
        bool fallo = false;
        try {
            esperar(repo.registrarSalida(leido(d, EA), utcFichajeRepository("2025-06-10T15:00:00Z"),
                                         F1));
        } catch (const qx::BackendError &) {
            fallo = true;
        }
        QVERIFY(fallo);
        qx::QXUser u = leido(d, EA);
        QVERIFY(u.fichado);
        QCOMPARE(u.fichadoDesde.value_or(QDateTime()),
                 utcFichajeRepository("2025-06-10T07:00:00Z"));
        QVERIFY(d.backend.seleccionar(qx::Query("fichajes").eq("empresa_id", d.a)).empty());
        const auto fila = esperar(
            repo.registrarSalida(u, utcFichajeRepository("2025-06-10T15:02:00Z"), qx::nuevoUuid()));
        QVERIFY(fila);
        QCOMPARE(fila->entrada.value_or(QDateTime()), utcFichajeRepository("2025-06-10T07:00:00Z"));
    }

    // Clocked in without a start time: the period is written with no entry.
    void sinHoraDeEntrada() {
        DosEmpresas d;
        alta(d, EA, d.a, "Ana", {{"fichado", true}});
        qx::FichajeRepository repo(d.backend, d.a);
        const auto fila = esperar(
            repo.registrarSalida(leido(d, EA), utcFichajeRepository("2025-06-10T15:00:00Z"), F1));
        QVERIFY(fila);
        QVERIFY(!fila->entrada);
        QVERIFY(!fila->valido());
    }

    // B's repository cannot clock A's employee in or out.
    void otraEmpresa() {
        DosEmpresas d;
        alta(d, EA, d.a, "Ana", {{"fichado", true}, {"fichado_desde", "2025-06-10T07:00:00Z"}});
        qx::FichajeRepository deB(d.backend, d.b);
        bool rechazado = false;
        try {
            esperar(deB.registrarSalida(leido(d, EA), utcFichajeRepository("2025-06-10T15:00:00Z"),
                                        F1));
        } catch (const qx::BackendError &) {
            rechazado = true;
        }
        QVERIFY(rechazado);
        esperar(deB.registrarEntrada(EA, utcFichajeRepository("2025-06-10T09:00:00Z")));
        QCOMPARE(leido(d, EA).fichadoDesde.value_or(QDateTime()),
                 utcFichajeRepository("2025-06-10T07:00:00Z"));
        QVERIFY(d.backend.seleccionar(qx::Query("fichajes")).empty());
    }

    // The report's days: an entry at 00:00 local of the next day is outside; one at
    // 23:59 of the last day is inside; the latest ten come by entry, newest first.
    void lecturaPorDias() {
        DosEmpresas d;
        const char *entradas[] = {"2025-06-14T22:00:00Z",   // 15 June 00:00 local: next day
                                  "2025-06-14T21:59:00Z",   // 14 June 23:59 local
                                  "2025-06-13T22:00:00Z",   // 14 June 00:00 local
                                  "2025-06-13T21:59:59Z"};  // 13 June 23:59:59 local
        for (const char *e : entradas)
            esperar(d.backend.insert("fichajes", Json{{"empresa_id", d.a},
                                                      {"empleado_nombre", "Ana"},
                                                      {"entrada", e},
                                                      {"salida", e}}));
        esperar(d.backend.insert("fichajes", Json{{"empresa_id", d.b},
                                                  {"empleado_nombre", "Berta"},
                                                  {"entrada", "2025-06-14T10:00:00Z"}}));
        qx::FichajeRepository repo(d.backend, d.a);
        const auto l = qx::limitesHorario(qx::PeriodoHorario::personalizado, QDate(2025, 6, 20),
                                          QDate(2025, 6, 14), QDate(2025, 6, 14));
        const auto filas = esperar(repo.entre(l->desde, l->hasta));
        QCOMPARE(filas.size(), std::size_t(2));
        QCOMPARE(filas[0].entrada.value_or(QDateTime()),
                 utcFichajeRepository("2025-06-14T21:59:00Z"));
        QCOMPARE(filas[1].entrada.value_or(QDateTime()),
                 utcFichajeRepository("2025-06-13T22:00:00Z"));
        const auto ultimos = esperar(repo.ultimos(3));
        QCOMPARE(ultimos.size(), std::size_t(3));
        QCOMPARE(ultimos[0].entrada.value_or(QDateTime()),
                 utcFichajeRepository("2025-06-14T22:00:00Z"));
    }

    // Staff writes: only rows of the repository's company; PINs of 4 to 6 digits,
    // stored hashed; an edit keeps, replaces or removes the PIN; apellidos and dni stay.
    void escriturasDePersonal() {
        DosEmpresas d;
        alta(d, EB, d.b, "Berta");
        qx::EmpleadoRepository repoA(d.backend, d.a);
        qx::QXUser u;
        u.id = EA;
        u.nombre = "Ana";
        u.rol = qx::UserRole::fichaje;
        esperar(repoA.crear(u, std::string("1234")));
        Json fila = d.fila("empleados", "id", EA);
        QVERIFY(fila.at("empresa_id") == Json(d.a));
        QVERIFY(fila.at("tiene_fichaje") == Json(true));
        QVERIFY(qx::verificarPin(fila.at("pin").get<std::string>(), "1234").correcto);
        QVERIFY(fila.at("pin").get<std::string>().find("1234") == std::string::npos);

        esperar(d.backend.update(qx::Query("empleados").eq("id", EA),
                                 Json{{"apellidos", "Gil"}, {"dni", "1X"}}));
        u.nombre = "Ana María";
        esperar(repoA.actualizar(u, qx::EmpleadoRepository::CambioPin::mantener()));
        fila = d.fila("empleados", "id", EA);
        QVERIFY(fila.at("nombre") == Json("Ana María"));
        QVERIFY(fila.at("apellidos") == Json("Gil"));
        QVERIFY(fila.at("dni") == Json("1X"));
        QVERIFY(qx::verificarPin(fila.at("pin").get<std::string>(), "1234").correcto);
        esperar(repoA.actualizar(u, qx::EmpleadoRepository::CambioPin::quitar()));
        QVERIFY(d.fila("empleados", "id", EA).at("pin").is_null());

        for (const char *malo : {"123", "1234567", "12a4"}) {
            bool rechazado = false;
            try {
                esperar(repoA.actualizar(u, qx::EmpleadoRepository::CambioPin::nuevo(malo)));
            } catch (const std::invalid_argument &) {
                rechazado = true;
            }
            QVERIFY2(rechazado, malo);
        }

        // A's repository cannot touch B's employee.
        qx::QXUser ajena = leido(d, EB);
        ajena.nombre = "Cambiada";
        esperar(repoA.actualizar(ajena, qx::EmpleadoRepository::CambioPin::nuevo("9999")));
        esperar(repoA.cambiarActivo(EB, false));
        esperar(repoA.eliminar(EB));
        fila = d.fila("empleados", "id", EB);
        QVERIFY(fila.is_object());
        QVERIFY(fila.at("nombre") == Json("Berta"));
        QVERIFY(fila.at("activo") == Json(true));
        QVERIFY(fila.at("pin").is_null());
        esperar(repoA.eliminar(EA));
        QVERIFY(d.fila("empleados", "id", EA).is_null());
    }
};

int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCoreApplication app(argc, argv);
    TestFichajeRepository t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_fichaje_repository.moc"
