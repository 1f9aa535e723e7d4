// Benchmarks of the embedded backend against the same work done with raw SQLite calls.
// Each line prints the embedded time, the raw time and their ratio; the last one prints
// the embedded backend's insert under synchronous=FULL (its setting) in the first
// column and under NORMAL in the second, so its ratio is what durability costs.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "support/soporte.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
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

struct Raw {
    sqlite3 *db = nullptr;
    explicit Raw(const std::string &ruta) {
        sqlite3_open(ruta.c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
        // The same durability as the embedded backend, so the ratio is the layer's cost.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                     nullptr);
    }
    ~Raw() { sqlite3_close(db); }
    void insertar(const Json &f) {
        static const char *sql =
            "INSERT INTO tickets (id, empresa_id, numero, serie, numero_correlativo, fecha, "
            "lineas, total, "
            "metodo_pago, entregado, cambio, operador, verifactu_huella, verifactu_estado_envio) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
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
        sqlite3_finalize(st);
    }
    // Reads every column of the matching rows, as the backend does, into JSON rows.
    Json leer(const char *sql, const std::string &param) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, param.c_str(), -1, SQLITE_TRANSIENT);
        Json filas = Json::array();
        while (sqlite3_step(st) == SQLITE_ROW) {
            Json fila = Json::object();
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const char *nombre = sqlite3_column_name(st, c);
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    fila[nombre] = sqlite3_column_int64(st, c);
                    break;
                case SQLITE_FLOAT:
                    fila[nombre] = sqlite3_column_double(st, c);
                    break;
                case SQLITE_NULL:
                    fila[nombre] = nullptr;
                    break;
                default:
                    fila[nombre] = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                }
            }
            filas.push_back(std::move(fila));
        }
        sqlite3_finalize(st);
        return filas;
    }
};

double medir(int veces, const std::function<void(int)> &trabajo) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < veces; ++i) trabajo(i);
    return static_cast<double>(t.nsecsElapsed()) / 1e6 / veces;  // ms per operation
}

void informar(const char *nombre, double integrado, double crudo) {
    std::printf("%-52s integrado %9.3f ms  SQLite directo %9.3f ms  proporción %6.2f\n", nombre,
                integrado, crudo, crudo > 0 ? integrado / crudo : 0.0);
    std::fflush(stdout);
}

std::unique_ptr<qx::SqliteBackend> abrir(const QString &ruta, const QString &carpeta) {
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = ruta.toStdString();
    o.esquemaDdl = kDdl;
    o.carpetaDatos = carpeta.toStdString();
    o.restaurarSesion = false;
    return std::make_unique<qx::SqliteBackend>(std::move(o));
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString rutaA = dir.filePath("integrado.db"), rutaB = dir.filePath("crudo.db");
    auto backend = abrir(rutaA, dir.filePath("datos"));
    {
        auto otro = abrir(rutaB, dir.filePath("datos2"));  // same tables for the raw side
    }
    Raw raw(rutaB.toStdString());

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
        informar("insertar y releer un ticket", a, b);
    }

    // 2. Select by id among 100,000 rows.
    std::vector<std::string> ids;
    {
        auto &db = backend->baseDatos();
        qx::sqlite::BaseDatos::Transaccion t(db);
        for (int i = 0; i < 98000; ++i) {
            Json f = filaTicket(10000 + i);
            backend->insertar("tickets", f, false);
            if (i % 97 == 0) ids.push_back(f["id"].get<std::string>());
        }
        t.confirmar();
        sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < 98000; ++i) raw.insertar(filaTicket(10000 + i));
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
        informar("leer por id entre 100 000 filas", a, b);
    }

    // 3. A row stream over 10,000 rows refreshed after one change.
    {
        const std::string empresa2 = "0b9a4c36-7c44-4a53-9a36-2f3a1f1c0e02";
        {
            qx::sqlite::BaseDatos::Transaccion t(backend->baseDatos());
            for (int i = 0; i < 10000; ++i) {
                Json f = filaTicket(i);
                f["empresa_id"] = empresa2;
                backend->insertar("tickets", f, false);
            }
            t.confirmar();
            sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
            for (int i = 0; i < 10000; ++i) {
                Json f = filaTicket(i);
                f["empresa_id"] = empresa2;
                raw.insertar(f);
            }
            sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
        }
        qx::StreamSpec spec;
        spec.table = "tickets";
        spec.eqColumn = "empresa_id";
        spec.eqValue = empresa2;
        auto flujo = backend->stream(spec);
        int emisiones = 0;
        QObject::connect(flujo.get(), &qx::RowStream::datos, [&](const Json &filas) {
            if (filas.size() >= 10000) ++emisiones;
        });
        QElapsedTimer espera;
        espera.start();
        while (emisiones < 1 && espera.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int n = 20;
        double a = medir(n, [&](int i) {
            const int antes = emisiones;
            Json f = filaTicket(50000 + i);
            f["empresa_id"] = empresa2;
            qxtest::esperar(backend->insert("tickets", f));
            QElapsedTimer t;
            t.start();
            while (emisiones == antes && t.elapsed() < 10000)
                QCoreApplication::processEvents(
                    QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        });
        double b = medir(n, [&](int i) {
            Json f = filaTicket(50000 + i);
            f["empresa_id"] = empresa2;
            raw.insertar(f);
            Json r = raw.leer("SELECT * FROM tickets WHERE empresa_id = ?", empresa2);
            if (r.size() < 10000) std::abort();
        });
        informar("flujo de 10 000 filas tras un cambio", a, b);
    }
    // 4. What synchronous=FULL costs a commit: the embedded backend inserting one ticket
    // per call as it runs (FULL), against the same with the connection set to NORMAL.
    {
        const int n = 500;
        auto insertar = [&](int base) {
            return medir(n, [&](int i) {
                qxtest::esperar(backend->insert("tickets", filaTicket(base + i)));
            });
        };
        const double completo = insertar(200000);
        backend->baseDatos().ejecutar("PRAGMA synchronous=NORMAL");
        const double normal = insertar(300000);
        backend->baseDatos().ejecutar("PRAGMA synchronous=FULL");
        informar("insertar un ticket: synchronous FULL frente a NORMAL", completo, normal);
    }
    return 0;
}
