// The importer against a raw SQLite bulk insert of the same rows: a few thousand rows of
// each kind (clients, articles, delivery notes, quotes, invoices, tickets, closings)
// imported through the import process into the embedded backend (the program's schema,
// its change-log triggers, synchronous=FULL), and the same rows inserted by raw SQLite
// statements prepared once, in one transaction, into a database with the same tables and
// no triggers. Three runs; prints each run, then min/median/max of the speed ratio (raw
// time / import time: 0.5 means the import takes twice as long). A second import of the
// same rows (nothing written) is timed apart.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "shared/procesos/proceso_importacion.h"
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

constexpr int kFilasPorTipo = 3000;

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
    for (int i = 0; i < kFilasPorTipo; ++i) {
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

void enlazar(sqlite3_stmt *st, int i, const Json &v) {
    if (v.is_null())
        sqlite3_bind_null(st, i);
    else if (v.is_boolean())
        sqlite3_bind_int(st, i, v.get<bool>() ? 1 : 0);
    else if (v.is_number_integer())
        sqlite3_bind_int64(st, i, v.get<long long>());
    else if (v.is_number())
        sqlite3_bind_double(st, i, v.get<double>());
    else if (v.is_string())
        sqlite3_bind_text(st, i, v.get_ref<const std::string &>().c_str(), -1, SQLITE_TRANSIENT);
    else
        sqlite3_bind_text(st, i, v.dump().c_str(), -1, SQLITE_TRANSIENT);
}

// Raw SQLite: one statement per table, prepared once; every row in one transaction.
double insertarCrudo(const std::string &ruta, const std::map<std::string, std::vector<Json>> &m) {
    sqlite3 *db = nullptr;
    sqlite3_open(ruta.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                 nullptr);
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
            if (!st) {
                const std::string sql =
                    "INSERT INTO \"" + tabla + "\" (" + cols + ") VALUES (" + marcas + ")";
                if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
                    std::abort();
            }
            int i = 1;
            for (auto it = f.begin(); it != f.end(); ++it) enlazar(st, i++, it.value());
            if (sqlite3_step(st) != SQLITE_DONE) std::abort();
            sqlite3_reset(st);
        }
        for (auto &[c, st] : sentencias) sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

// The same tables, without the program's triggers.
void quitarDisparadores(const std::string &ruta) {
    sqlite3 *db = nullptr;
    sqlite3_open(ruta.c_str(), &db);
    std::vector<std::string> nombres;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        nombres.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const auto &n : nombres)
        sqlite3_exec(db, ("DROP TRIGGER \"" + n + "\"").c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::unique_ptr<qx::SqliteBackend> abrirBench(const QString &ruta, const QString &carpeta) {
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = ruta.toStdString();
    o.rutaEsquema = qxtest::archivoEsquema().toStdString();
    o.carpetaDatos = carpeta.toStdString();
    o.restaurarSesion = false;
    return std::make_unique<qx::SqliteBackend>(std::move(o));
}

void crearEmpresa(qx::SqliteBackend &b, const std::string &empresa) {
    qxtest::esperar(b.insert("empresas", Json{{"id", empresa}}));
}

struct Vuelta {
    double importacion = 0, repeticion = 0, crudo = 0;
};

Vuelta vuelta(int n) {
    QTemporaryDir dir;
    const std::string empresa = qx::nuevoUuid();
    const auto filas = filasBench();
    Vuelta v;
    {
        auto backend = abrirBench(dir.filePath("integrado.db"), dir.filePath("datos"));
        crearEmpresa(*backend, empresa);
        qx::Repositorios repos(*backend);
        qx::ProcesoImportacion proceso(repos, empresa);
        QElapsedTimer t;
        t.start();
        for (const auto &r : filas)
            if (!qxtest::esperar(proceso.importar(r)).startsWith(QStringLiteral("✓"))) std::abort();
        v.importacion = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        for (const auto &r : filas) qxtest::esperar(proceso.importar(r));
        v.repeticion = double(t.nsecsElapsed()) / 1e6;
    }
    const QString crudo = dir.filePath("crudo.db");
    {
        auto otro = abrirBench(crudo, dir.filePath("datos2"));
        crearEmpresa(*otro, empresa);
    }
    quitarDisparadores(crudo.toStdString());
    v.crudo = insertarCrudo(crudo.toStdString(), filasCrudas(filas, empresa));
    std::printf("vuelta %d: importación de %d filas %9.1f ms  SQLite directo %9.1f ms  "
                "proporción %5.2f  (repetida, sin escribir nada: %7.1f ms)\n",
                n, 7 * kFilasPorTipo, v.importacion, v.crudo, v.crudo / v.importacion,
                v.repeticion);
    std::fflush(stdout);
    return v;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::vector<double> proporciones;
    for (int i = 1; i <= 3; ++i) {
        const Vuelta v = vuelta(i);
        proporciones.push_back(v.crudo / v.importacion);
    }
    std::sort(proporciones.begin(), proporciones.end());
    std::printf("importación frente a SQLite directo (>= 0.50): mín %.2f  mediana %.2f  máx %.2f\n",
                proporciones[0], proporciones[1], proporciones[2]);
    return 0;
}
