// The importer against a raw SQLite bulk insert of the same rows: a few thousand rows of
// each kind (clients, articles, delivery notes, quotes, invoices, tickets, closings)
// imported through the import process into the embedded backend (the program's schema,
// its change-log triggers, synchronous=FULL), and the same rows inserted by raw SQLite
// statements prepared once into a database with the same tables and no triggers, under the
// same durability: WAL and synchronous=FULL, and as many transactions (each one flushed to
// disk as it commits) as the import committed, the rows spread evenly over them. Three
// runs; prints each run, then min/median/max of the speed ratio (raw time / import time:
// 0.5 means the import takes twice as long). A second import of the same rows (nothing
// written) is timed apart.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/procesos/proceso_importacion.h"
#include "soporte_bench.h"
#include "support/soporte.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using qx::Json;

// Rows of each kind: 3,000 unless QUEXAL_BENCH_FILAS_IMPORTACION says otherwise.
int filasPorTipo() {
    static const int n = qxbench::tamano("QUEXAL_BENCH_FILAS_IMPORTACION", 3000);
    return n;
}

QDateTime diaBench(int i) {
    return QDateTime(QDate(2024, 1, 1).addDays(i % 360), QTime(9, 0).addSecs(i % 3600));
}

std::string numeroBench(const char *serie, int i) {
    return std::string(serie) + "2024/" +
           QString::number(i + 1).rightJustified(4, '0').toStdString();
}

std::vector<qx::ResultadoParseado> filasBench() {
    using namespace qx;
    std::vector<ResultadoParseado> r(7);
    r[0].tipo = TipoImportacion::clientes;
    r[1].tipo = TipoImportacion::articulos;
    r[2].tipo = TipoImportacion::albaranes;
    r[3].tipo = TipoImportacion::presupuestos;
    r[4].tipo = TipoImportacion::facturas;
    r[5].tipo = TipoImportacion::ticketsTpv;
    r[6].tipo = TipoImportacion::cierres;
    for (int i = 0; i < filasPorTipo(); ++i) {
        Cliente c;
        c.nombre = "Cliente " + std::to_string(i);
        c.nif = "B" + std::to_string(10000000 + i);
        c.id = *idClienteImportado("e", QString::fromStdString(*c.nif));
        c.email = "cliente" + std::to_string(i) + "@correo.es";
        r[0].clientes.push_back(c);
        FilaArticulo a;
        a.nombre = "Artículo " + std::to_string(i);
        a.precio = 1.5 + i % 20;
        a.familia = "Familia " + std::to_string(i % 12);
        r[1].articulos.push_back(a);
        FilaAlbaran al;
        al.numero = numeroBench("A", i);
        al.serie = "A";
        al.numeroCorrelativo = i + 1;
        al.fecha = diaBench(i);
        al.total = 121;
        al.baseImponible = 100;
        r[2].albaranes.push_back(al);
        FilaPresupuesto p;
        p.numero = numeroBench("P", i);
        p.serie = "P";
        p.numeroCorrelativo = i + 1;
        p.fecha = diaBench(i);
        p.total = 242;
        r[3].presupuestos.push_back(p);
        FilaFactura f;
        f.numero = numeroBench("F", i);
        f.serie = "F";
        f.numeroCorrelativo = i + 1;
        f.fecha = diaBench(i);
        f.total = 60.5;
        f.clienteNombre = c.nombre;
        f.clienteNif = *c.nif;
        r[4].facturas.push_back(f);
        FilaTicketTPV t;
        t.numero = numeroBench("T", i);
        t.serie = "T";
        t.numeroCorrelativo = i + 1;
        t.fechaHora = diaBench(i);
        t.total = 4.4;
        r[5].tickets.push_back(t);
        FilaCierre ci;
        ci.cerradaEn = QDateTime(QDate(2010, 1, 1).addDays(i), QTime(23, 0));
        ci.totalVentas = 900;
        ci.efectivo = 400;
        ci.tarjeta = 500;
        ci.numTickets = 40;
        r[6].cierres.push_back(ci);
    }
    return r;
}

// The rows as the import writes them, per table, for the raw side.
std::map<std::string, std::vector<Json>> filasCrudas(const std::vector<qx::ResultadoParseado> &r,
                                                     const std::string &empresa) {
    using P = qx::ProcesoImportacion;
    std::map<std::string, std::vector<Json>> m;
    for (const auto &c : r[0].clientes) m["clientes"].push_back(c.toRow(empresa));
    for (const auto &a : r[1].articulos) {
        qx::Producto p;
        p.id = qx::nuevoUuid();
        p.nombre = a.nombre;
        p.precio = a.precio;
        m["productos"].push_back(p.toRow(empresa));
    }
    for (const auto &f : r[2].albaranes) m["documentos"].push_back(P::filaAlbaran(f, empresa));
    for (const auto &f : r[3].presupuestos)
        m["documentos"].push_back(P::filaPresupuesto(f, empresa));
    for (const auto &f : r[4].facturas) m["documentos"].push_back(P::filaFactura(f, empresa));
    for (const auto &f : r[5].tickets) m["tickets"].push_back(P::filaTicket(f, empresa));
    for (const auto &f : r[6].cierres) m["cierres"].push_back(P::filaCierre(f, empresa));
    return m;
}

// Raw SQLite: one statement per table, prepared once; the rows in `transacciones`
// transactions of about the same size.
double insertarCrudo(const std::string &ruta, const std::map<std::string, std::vector<Json>> &m,
                     int transacciones) {
    const qxbench::SqliteCrudo crudo(ruta, true);
    sqlite3 *db = crudo.db();
    size_t total = 0;
    for (const auto &[tabla, filas] : m) total += filas.size();
    const size_t porTransaccion = std::max<size_t>(
        1, (total + size_t(std::max(1, transacciones)) - 1) / size_t(std::max(1, transacciones)));
    size_t enEsta = 0;
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto &[tabla, filas] : m) {
        std::map<std::string, sqlite3_stmt *> sentencias;  // by column list
        for (const Json &f : filas) {
            std::string cols, marcas;
            for (auto it = f.begin(); it != f.end(); ++it) {
                cols += (cols.empty() ? "\"" : ", \"") + it.key() + "\"";
                marcas += marcas.empty() ? "?" : ", ?";
            }
            sqlite3_stmt *&st = sentencias[cols];
            if (!st)
                st = crudo.preparar("INSERT INTO \"" + tabla + "\" (" + cols + ") VALUES (" +
                                    marcas + ")");
            int i = 1;
            for (auto it = f.begin(); it != f.end(); ++it) qxbench::enlazar(st, i++, it.value());
            if (sqlite3_step(st) != SQLITE_DONE) std::abort();
            sqlite3_reset(st);
            if (++enEsta == porTransaccion) {
                sqlite3_exec(db, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
                enEsta = 0;
            }
        }
        for (auto &[c, st] : sentencias) sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return double(t.nsecsElapsed()) / 1e6;
}

void crearEmpresa(qx::SqliteBackend &b, const std::string &empresa) {
    qxtest::esperar(b.insert("empresas", Json{{"id", empresa}}));
}

// Counts the transactions committed on a connection while it lives.
class CommitsContados {
public:
    explicit CommitsContados(sqlite3 *db) : db_(db) {
        sqlite3_commit_hook(
            db_,
            [](void *n) {
                ++*static_cast<int *>(n);
                return 0;
            },
            &cuantos_);
    }
    ~CommitsContados() { sqlite3_commit_hook(db_, nullptr, nullptr); }
    CommitsContados(const CommitsContados &) = delete;
    CommitsContados &operator=(const CommitsContados &) = delete;
    int cuantos() const { return cuantos_; }

private:
    sqlite3 *db_;
    int cuantos_ = 0;
};

struct Vuelta {
    double importacion = 0, repeticion = 0, crudo = 0;
    int transacciones = 0;        // committed by the first import (and so by the raw side)
    std::vector<double> porTipo;  // the first import, kind by kind
};

constexpr const char *kNombresTipo[] = {"clientes", "artículos", "albaranes", "presupuestos",
                                        "facturas", "tickets",   "cierres"};

Vuelta vuelta(int n) {
    QTemporaryDir dir;
    const std::string empresa = qx::nuevoUuid();
    const auto filas = filasBench();
    Vuelta v;
    {
        auto backend = qxbench::abrirBackend(dir.filePath("integrado.db"), dir.filePath("datos"));
        crearEmpresa(*backend, empresa);
        qx::Repositorios repos(*backend);
        qx::ProcesoImportacion proceso(repos, empresa);
        QElapsedTimer t;
        {
            const CommitsContados commits(backend->baseDatos().handle());
            t.start();
            for (const auto &r : filas) {
                const qint64 antes = t.nsecsElapsed();
                if (!qxtest::esperar(proceso.importar(r)).startsWith(QStringLiteral("✓")))
                    std::abort();
                v.porTipo.push_back(double(t.nsecsElapsed() - antes) / 1e6);
            }
            v.importacion = double(t.nsecsElapsed()) / 1e6;
            v.transacciones = commits.cuantos();
        }
        t.restart();
        for (const auto &r : filas) qxtest::esperar(proceso.importar(r));
        v.repeticion = double(t.nsecsElapsed()) / 1e6;
    }
    const QString crudo = dir.filePath("crudo.db");
    {
        auto otro = qxbench::abrirBackend(crudo, dir.filePath("datos2"));
        crearEmpresa(*otro, empresa);
    }
    qxbench::quitarDisparadores(crudo.toStdString());
    v.crudo = insertarCrudo(crudo.toStdString(), filasCrudas(filas, empresa), v.transacciones);
    std::printf("vuelta %d: importación de %d filas %9.1f ms  SQLite directo %9.1f ms  "
                "proporción %5.2f  (%d transacciones cada lado, WAL y synchronous=FULL; "
                "repetida, sin escribir nada: %7.1f ms)\n",
                n, 7 * filasPorTipo(), v.importacion, v.crudo, v.crudo / v.importacion,
                v.transacciones, v.repeticion);
    std::printf("         por tipo:");
    for (size_t i = 0; i < v.porTipo.size(); ++i)
        std::printf(" %s %.1f ms%s", kNombresTipo[i], v.porTipo[i],
                    i + 1 < v.porTipo.size() ? " ·" : "\n");
    std::fflush(stdout);
    return v;
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QCoreApplication app(argc, argv);
    std::vector<double> proporciones;
    for (int i = 1; i <= 3; ++i) {
        const Vuelta v = vuelta(i);
        proporciones.push_back(v.crudo / v.importacion);
    }
    std::sort(proporciones.begin(), proporciones.end());
    std::printf(
        "importación frente a SQLite directo (meta ≥ 0.50): mín %.2f  mediana %.2f  máx %.2f "
        "%s\n",
        proporciones[0], proporciones[1], proporciones[2],
        qxbench::cumple(proporciones[1], 0.5, true));
    return 0;
}
