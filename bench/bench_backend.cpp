// Benchmarks of the embedded backend against the same work done with raw SQLite calls.
// Each line prints the embedded time, the raw time and their ratio; the last one prints
// the embedded backend's insert under synchronous=FULL (its setting) in the first
// column and under NORMAL in the second, so its ratio is what durability costs. Two lines
// give how soon a second instance on the same file sees a row and hears a broadcast.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "shared/models/ticket.h"
#include "shared/repositories/flujo.h"
#include "soporte_bench.h"
#include "support/soporte.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

using qx::Json;

const char *kDdl = R"(
CREATE TABLE tickets (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL,
  numero text NOT NULL,
  serie text,
  numero_correlativo integer,
  fecha timestamptz NOT NULL,
  lineas jsonb NOT NULL DEFAULT '[]'::jsonb,
  total double precision NOT NULL DEFAULT 0,
  metodo_pago text,
  entregado double precision,
  cambio double precision,
  caja_id uuid,
  operador text,
  estado text DEFAULT 'cobrado',
  cliente_id uuid,
  verifactu_huella text,
  verifactu_huella_anterior text,
  verifactu_estado_envio text,
  created_at timestamptz DEFAULT now()
);
CREATE INDEX tickets_empresa ON tickets (empresa_id);
)";

const std::string kEmpresa = "0b9a4c36-7c44-4a53-9a36-2f3a1f1c0e01";

Json filaTicket(int n) {
    Json lineas = Json::array();
    for (int i = 0; i < 6; ++i)
        lineas.push_back({{"productoId", qx::nuevoUuid()},
                          {"nombre", "Caña de cerveza " + std::to_string(i)},
                          {"cantidad", 2},
                          {"precio", 2.5},
                          {"iva", 10}});
    return {{"id", qx::nuevoUuid()},
            {"empresa_id", kEmpresa},
            {"numero", "T2025/" + std::to_string(n)},
            {"serie", "T"},
            {"numero_correlativo", n},
            {"fecha", "2025-03-01T10:00:00.000Z"},
            {"lineas", lineas},
            {"total", 30.0},
            {"metodo_pago", "efectivo"},
            {"entregado", 50.0},
            {"cambio", 20.0},
            {"operador", "Ana"},
            {"verifactu_huella", std::string(64, 'A')},
            {"verifactu_estado_envio", "pendiente"}};
}

// Raw SQLite on a file with the same table and indexes but none of the program's change-log
// triggers, each statement prepared once and reset between calls, as the backend keeps its
// prepared statements.
struct Raw {
    // The same durability as the embedded backend, so the ratio is the layer's cost.
    qxbench::SqliteCrudo conexion;
    sqlite3 *db = conexion.db();
    std::map<std::string, sqlite3_stmt *> sentencias;
    // The columns a raw program of this schema knows as JSON and as booleans.
    std::set<std::string> columnasJson, columnasBooleanas;
    explicit Raw(const std::string &ruta) : conexion(ruta, true) { sqlite3_busy_timeout(db, 5000); }
    ~Raw() {
        for (auto &[sql, st] : sentencias) sqlite3_finalize(st);
    }
    sqlite3_stmt *sentencia(const char *sql) {
        sqlite3_stmt *&st = sentencias[sql];
        if (!st) {
            sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        } else {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
        return st;
    }
    void insertar(const Json &f) {
        sqlite3_stmt *st = sentencia(
            "INSERT INTO tickets (id, empresa_id, numero, serie, numero_correlativo, fecha, "
            "lineas, total, "
            "metodo_pago, entregado, cambio, operador, verifactu_huella, verifactu_estado_envio) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        int i = 1;
        for (const char *k : {"id", "empresa_id", "numero", "serie"}) {
            auto s = f[k].get<std::string>();
            sqlite3_bind_text(st, i++, s.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(st, i++, f["numero_correlativo"].get<long long>());
        sqlite3_bind_text(st, i++, f["fecha"].get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, i++, f["lineas"].dump().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, i++, f["total"].get<double>());
        sqlite3_bind_text(st, i++, f["metodo_pago"].get<std::string>().c_str(), -1,
                          SQLITE_TRANSIENT);
        sqlite3_bind_double(st, i++, f["entregado"].get<double>());
        sqlite3_bind_double(st, i++, f["cambio"].get<double>());
        for (const char *k : {"operador", "verifactu_huella", "verifactu_estado_envio"}) {
            auto s = f[k].get<std::string>();
            sqlite3_bind_text(st, i++, s.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    // Reads every column of the matching rows, as the backend does, into JSON rows (JSON
    // columns parsed, booleans as booleans).
    Json leer(const char *sql, const std::string &param) {
        sqlite3_stmt *st = sentencia(sql);
        sqlite3_bind_text(st, 1, param.c_str(), -1, SQLITE_TRANSIENT);
        Json filas = Json::array();
        while (sqlite3_step(st) == SQLITE_ROW) filas.push_back(filaJson(st));
        sqlite3_reset(st);
        return filas;
    }
    // The JSON and boolean columns of the tickets table, as the backend's schema knows
    // them: without them the raw side would hand the lines over as unparsed text.
    void conocerTipos(qx::SqliteBackend &b) {
        for (const auto &c : b.esquema().tabla("tickets")->columnas) {
            if (c.tipo == qx::sqlite::TipoColumna::Json) columnasJson.insert(c.nombre);
            if (c.tipo == qx::sqlite::TipoColumna::Booleano) columnasBooleanas.insert(c.nombre);
        }
    }
    Json filaJson(sqlite3_stmt *st) const {
        Json fila = Json::object();
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const char *nombre = sqlite3_column_name(st, c);
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                if (columnasBooleanas.count(nombre))
                    fila[nombre] = sqlite3_column_int64(st, c) != 0;
                else
                    fila[nombre] = sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                fila[nombre] = sqlite3_column_double(st, c);
                break;
            case SQLITE_NULL:
                fila[nombre] = nullptr;
                break;
            default: {
                const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                if (columnasJson.count(nombre))
                    fila[nombre] = Json::parse(t, nullptr, false);
                else
                    fila[nombre] = t;
            }
            }
        }
        return fila;
    }
};

// A copy of the backend's file for the raw side: the same tables, indexes and data, with
// the change-log triggers of the embedded realtime dropped.
void copiaSinDisparadores(qx::SqliteBackend &b, const QString &destino) {
    QFile::remove(destino);
    b.baseDatos().ejecutar("VACUUM INTO '" + destino.toStdString() + "'");
    qxbench::quitarDisparadores(destino.toStdString(), "\\_qx\\_rt\\_%");
}

double medir(int veces, const std::function<void(int)> &trabajo) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < veces; ++i) trabajo(i);
    return static_cast<double>(t.nsecsElapsed()) / 1e6 / veces;  // ms per operation
}

void informar(const char *nombre, double integrado, double crudo, double meta = 0) {
    std::printf("%-52s integrado %9.3f ms  SQLite directo %9.3f ms  proporción %6.2f", nombre,
                integrado, crudo, crudo > 0 ? integrado / crudo : 0.0);
    if (meta > 0)
        std::printf(" (meta ≤ %.1f) %s", meta,
                    qxbench::cumple(crudo > 0 ? integrado / crudo : 0.0, meta));
    std::printf("\n");
    std::fflush(stdout);
}

// The sizes: the tickets the read by id looks among (QUEXAL_BENCH_TICKETS, 100,000) and
// the tickets of the live list (QUEXAL_BENCH_TICKETS_LISTA, 10,000).
int ticketsLectura() {
    static const int n = qxbench::tamano("QUEXAL_BENCH_TICKETS", 100000);
    return n;
}
int ticketsLista() {
    static const int n = qxbench::tamano("QUEXAL_BENCH_TICKETS_LISTA", 10000);
    return n;
}

// A live list of ticketsLista() tickets on the program's schema, as a screen holds it (a list of
// Ticket records kept by the repositories' stream wrapper): the time from writing one
// new ticket until the list holds it, against the same write on the raw file followed by
// a read of the new row, its conversion into a Ticket and its insertion in the list.
void listaViva(const QString &carpeta) {
    const auto backend = qxbench::abrirBackend(carpeta + "/viva.db", carpeta + "/datos-viva");
    qx::SqliteBackend &b = *backend;
    const std::string empresa = "0b9a4c36-7c44-4a53-9a36-2f3a1f1c0e03";
    b.insertar("empresas", Json{{"id", empresa}}, false);
    auto ticketNuevo = [&](int i) {
        qx::Ticket t;
        t.id = qx::nuevoUuid();
        t.numero = "T2025/" + std::to_string(i);
        t.numeroCorrelativo = i;
        t.fechaHora = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC).addSecs(i);
        for (int k = 0; k < 4; ++k) {
            qx::LineaTicket l;
            l.nombre = "Caña de cerveza " + std::to_string(k);
            l.cantidad = 2;
            l.precio = 2.5;
            l.iva = 10;
            t.lineas.push_back(l);
        }
        t.total = 20;
        t.metodoPago = "efectivo";
        return t.toRow(empresa);
    };
    {
        qx::sqlite::BaseDatos::Transaccion t(b.baseDatos());
        for (int i = 0; i < ticketsLista(); ++i) b.insertar("tickets", ticketNuevo(i), false);
        t.confirmar();
    }
    const QString rutaCruda = carpeta + "/viva-cruda.db";
    copiaSinDisparadores(b, rutaCruda);
    Raw raw(rutaCruda.toStdString());
    raw.conocerTipos(b);

    qx::StreamSpec spec;
    spec.table = "tickets";
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresa;
    using Lista = std::vector<qx::Ticket>;
    qx::Flujo<Lista> flujo(b.stream(spec), qx::Flujo<Lista>::ConversionFila(
                                               [](const Json &f) -> std::optional<qx::Ticket> {
                                                   return qx::Ticket::fromRow(f);
                                               }));
    auto enLista = [&] {
        const auto &e = flujo.estado.value();
        return e.valor ? e.valor->size() : size_t(0);
    };
    auto esperarLista = [&](size_t n) {
        QElapsedTimer t;
        t.start();
        while (enLista() < n && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            1);
        if (enLista() < n) std::abort();
    };
    esperarLista(size_t(ticketsLista()));
    // The raw side's list, converted once beforehand as the screen's was.
    Lista crudaLista =
        qx::Ticket::fromRows(raw.leer("SELECT * FROM tickets WHERE empresa_id = ?", empresa));
    const char *porId = "SELECT * FROM tickets WHERE id = ?";
    // The raw insert of any row, its columns bound by their JSON type.
    auto insertarCrudo = [&](const Json &fila) {
        std::string cols, marcas;
        for (auto it = fila.begin(); it != fila.end(); ++it) {
            cols += (cols.empty() ? "" : ", ") + it.key();
            marcas += marcas.empty() ? "?" : ", ?";
        }
        const std::string sql = "INSERT INTO tickets (" + cols + ") VALUES (" + marcas + ")";
        sqlite3_stmt *st = raw.sentencia(sql.c_str());
        int i = 1;
        for (auto it = fila.begin(); it != fila.end(); ++it) qxbench::enlazar(st, i++, it.value());
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    std::vector<double> tQuexal, tCrudo;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer r;
        const size_t antes = enLista();
        Json f = ticketNuevo(2 * ticketsLista() + i);
        r.start();
        qxtest::esperar(b.insert("tickets", f));
        esperarLista(antes + 1);
        tQuexal.push_back(double(r.nsecsElapsed()) / 1e6);
        Json g = ticketNuevo(3 * ticketsLista() + i);
        const std::string id = g["id"].get<std::string>();
        r.restart();
        insertarCrudo(g);
        const Json filas = raw.leer(porId, id);
        crudaLista.push_back(qx::Ticket::fromRow(filas.at(0)));
        tCrudo.push_back(double(r.nsecsElapsed()) / 1e6);
    }
    std::sort(tQuexal.begin(), tQuexal.end());
    std::sort(tCrudo.begin(), tCrudo.end());
    const std::string nombre =
        "lista viva de " + qxbench::conPuntos(ticketsLista()) + " tickets: un alta hasta la lista";
    informar(nombre.c_str(), tQuexal[tQuexal.size() / 2], tCrudo[tCrudo.size() / 2], 1.5);
}

// Two instances of the embedded backend on one file, as two windows of the program: the
// time from one writing a row until the other's live list holds it, and from one sending a
// broadcast until the other hears it (each the median of 40; goal: at most 200 ms). The
// tests only check that both arrive; how soon is this figure.
void entreInstancias(const QString &carpeta) {
    const QString ruta = carpeta + "/compartida.db";
    const auto escritor = qxbench::abrirBackend(ruta, carpeta + "/datos-escritor", kDdl);
    const auto lector = qxbench::abrirBackend(ruta, carpeta + "/datos-lector", kDdl);
    qx::StreamSpec spec;
    spec.table = "tickets";
    spec.eqColumn = "empresa_id";
    spec.eqValue = kEmpresa;
    auto flujo = lector->stream(spec);
    size_t enLista = 0;
    bool leida = false;
    QObject::connect(flujo.get(), &qx::RowStream::datos, [&](const Json &filas) {
        enLista = filas.size();
        leida = true;
    });
    int oidas = 0;
    auto oye = lector->channel("taller_tickets_bench");
    oye->onBroadcast("reimprimir", [&](const Json &) { ++oidas; });
    qxtest::esperar(oye->subscribe());
    auto habla = escritor->channel("taller_tickets_bench");
    qxtest::esperar(habla->subscribe());
    auto esperarA = [](const std::function<bool()> &hecho) {
        QElapsedTimer t;
        t.start();
        while (!hecho() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            1);
        if (!hecho()) std::abort();
    };
    esperarA([&] { return leida; });
    std::vector<double> filas, difusiones;
    for (int i = 0; i < 40; ++i) {
        const size_t antes = enLista;
        QElapsedTimer r;
        r.start();
        qxtest::esperar(escritor->insert("tickets", filaTicket(500000 + i)));
        esperarA([&] { return enLista > antes; });
        filas.push_back(double(r.nsecsElapsed()) / 1e6);
        const int oidasAntes = oidas;
        r.restart();
        qxtest::esperar(habla->sendBroadcast("reimprimir", Json{{"n", i}}));
        esperarA([&] { return oidas > oidasAntes; });
        difusiones.push_back(double(r.nsecsElapsed()) / 1e6);
    }
    std::sort(filas.begin(), filas.end());
    std::sort(difusiones.begin(), difusiones.end());
    for (const auto &[nombre, v] :
         {std::pair{"otra instancia: un alta hasta su lista viva", filas[filas.size() / 2]},
          std::pair{"otra instancia: una difusión hasta oírla", difusiones[difusiones.size() / 2]}})
        std::printf("%-52s %9.3f ms (meta ≤ 200) %s\n", nombre, v, qxbench::cumple(v, 200));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString rutaA = dir.filePath("integrado.db"), rutaB = dir.filePath("crudo.db");
    auto backend = qxbench::abrirBackend(rutaA, dir.filePath("datos"), kDdl);
    copiaSinDisparadores(*backend, rutaB);
    Raw raw(rutaB.toStdString());
    raw.conocerTipos(*backend);

    // 1. Insert a ticket-sized row and read it back by id.
    {
        const int n = 2000;
        std::vector<Json> filas, filasRaw;
        for (int i = 0; i < n; ++i) {
            filas.push_back(filaTicket(i));
            filasRaw.push_back(filaTicket(i));
        }
        double a = medir(n, [&](int i) {
            qxtest::esperar(backend->insert("tickets", filas[i]));
            Json r = qxtest::esperar(backend->select(
                qx::Query("tickets").eq("empresa_id", kEmpresa).eq("id", filas[i]["id"])));
            if (r.size() != 1) std::abort();
        });
        double b = medir(n, [&](int i) {
            raw.insertar(filasRaw[i]);
            Json r = raw.leer("SELECT * FROM tickets WHERE id = ?",
                              filasRaw[i]["id"].get<std::string>());
            if (r.size() != 1) std::abort();
        });
        informar("insertar y releer un ticket", a, b, 2.0);
    }

    // 2. Select by id among ticketsLectura() rows (the 2,000 above and the rest).
    std::vector<std::string> ids;
    const int resto = std::max(0, ticketsLectura() - 2000);
    {
        auto &db = backend->baseDatos();
        qx::sqlite::BaseDatos::Transaccion t(db);
        for (int i = 0; i < resto; ++i) {
            Json f = filaTicket(10000 + i);
            backend->insertar("tickets", f, false);
            if (i % 97 == 0) ids.push_back(f["id"].get<std::string>());
        }
        t.confirmar();
        sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < resto; ++i) raw.insertar(filaTicket(10000 + i));
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
        Json crudos =
            raw.leer("SELECT id FROM tickets WHERE numero_correlativo % 97 = 0 AND serie = ?", "T");
        std::vector<std::string> idsRaw;
        for (auto &f : crudos) idsRaw.push_back(f["id"].get<std::string>());
        const int n = 1000;
        double a = medir(n, [&](int i) {
            Json r = qxtest::esperar(
                backend->select(qx::Query("tickets").eq("id", ids[i % ids.size()])));
            if (r.size() != 1) std::abort();
        });
        double b = medir(n, [&](int i) {
            Json r = raw.leer("SELECT * FROM tickets WHERE id = ?", idsRaw[i % idsRaw.size()]);
            if (r.size() != 1) std::abort();
        });
        const std::string nombre =
            "leer por id entre " + qxbench::conPuntos(2000 + resto) + " filas";
        informar(nombre.c_str(), a, b, 2.0);
    }

    // 3. A live list of tickets: one new ticket until the consumer's list holds it.
    listaViva(dir.path());
    // 3b. Another instance on the same file: a row until its list holds it, a broadcast.
    entreInstancias(dir.path());
    // 4. What synchronous=FULL costs a commit: the embedded backend inserting one ticket
    // per call as it runs (FULL), against the same with the connection set to NORMAL.
    {
        const int n = 500;
        auto insertar = [&](int base) {
            return medir(n, [&](int i) {
                qxtest::esperar(backend->insert("tickets", filaTicket(base + i)));
            });
        };
        const double completo = insertar(10000 + resto + 100000);
        backend->baseDatos().ejecutar("PRAGMA synchronous=NORMAL");
        const double normal = insertar(10000 + resto + 200000);
        backend->baseDatos().ejecutar("PRAGMA synchronous=FULL");
        informar("insertar un ticket: synchronous FULL frente a NORMAL", completo, normal);
    }
    return 0;
}
