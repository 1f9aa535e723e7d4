#include "core/backend/sqlite/sqlite_backend.h"

#include "core/backend/error_transitorio.h"

#include "core/backend/sqlite/espera_acotada.h"
#include "core/backend/sqlite/sqlite_auth.h"
#include "core/backend/sqlite/sqlite_consulta.h"
#include "core/backend/sqlite/sqlite_realtime.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_storage.h"
#include "core/platform/clock.h"
#include "core/platform/permisos.h"
#include "core/util/categorias_log.h"
#include "core/util/hilo_fijo.h"
#include "core/util/json_escritura.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <QCoro/QCoroFuture>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <thread>

namespace qx {

using namespace sqlite;

// ---------------------------------------------------------------- fault injection

void FallosSimulados::fallarSiguientes(const std::string &clave, int n, BackendError error) {
    if (n <= 0)
        fallos_.erase(clave);
    else
        fallos_.insert_or_assign(clave, std::make_pair(n, std::move(error)));
}

void FallosSimulados::perderRespuestaTrasConfirmar(const std::string &clave, int n) {
    if (n <= 0)
        perdidas_.erase(clave);
    else
        perdidas_[clave] = n;
}

void FallosSimulados::limpiar() {
    fallos_.clear();
    perdidas_.clear();
    llamadas_.clear();
    retraso_ = std::chrono::milliseconds(0);
}

std::optional<BackendError> FallosSimulados::tomarFallo(const std::string &clave) {
    auto it = fallos_.find(clave);
    if (it == fallos_.end()) return std::nullopt;
    BackendError error = it->second.second;
    if (--it->second.first <= 0) fallos_.erase(it);
    return error;
}

bool FallosSimulados::tomarPerdida(const std::string &clave) {
    auto it = perdidas_.find(clave);
    if (it == perdidas_.end()) return false;
    if (--it->second <= 0) perdidas_.erase(it);
    return true;
}

int FallosSimulados::llamadas(const std::string &clave) const {
    auto it = llamadas_.find(clave);
    return it == llamadas_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- set-up

namespace {

Esquema cargarEsquema(const SqliteBackendOptions &o) {
    try {
        return o.esquemaDdl.empty() ? Esquema::desdeArchivo(o.rutaEsquema)
                                    : Esquema::desdeDdl(o.esquemaDdl);
    } catch (const BackendError &) {
        throw;
    } catch (const std::exception &e) {
        throw BackendError("XX000",
                           std::string("Esquema de la base de datos no válido: ") + e.what());
    }
}

bool empiezaPor(const std::string &s, const char *prefijo) { return s.rfind(prefijo, 0) == 0; }

// Creates the tables, completes tables made by an older schema with the columns they
// lack, and then creates the indexes (which may name those columns).
void prepararTablas(BaseDatos &db, const Esquema &esquema) {
    BaseDatos::Transaccion tx(db);
    const auto sentencias = esquema.sentenciasSqlite();
    for (const auto &s : sentencias)
        if (empiezaPor(s, "CREATE TABLE")) db.ejecutar(s);
    for (const auto &t : esquema.tablas()) {
        std::set<std::string> existentes;
        Sentencia info = db.preparar("SELECT name FROM pragma_table_info(?)");
        info.enlazar(1, t.nombre);
        while (info.paso()) existentes.insert(info.texto(0));
        for (const auto &c : t.columnas)
            if (!existentes.count(c.nombre))
                db.ejecutar("ALTER TABLE " + citar(t.nombre) + " ADD COLUMN " +
                            Esquema::definicionSqlite(c, true));
    }
    for (const auto &s : sentencias)
        if (!empiezaPor(s, "CREATE TABLE")) db.ejecutar(s);
    tx.confirmar();
}

// What a file prepared by this program for `esquema` holds: the schema's tables and
// indexes, and the program itself (its file's path, size and time), which writes the
// accounts' tables, the change log, the chain and their triggers. A new build of the
// program prepares each file once again.
std::string definicionEsquema(const Esquema &esquema) {
    std::string s;
    for (const auto &sentencia : esquema.sentenciasSqlite()) {
        s += sentencia;
        s += ";\n";
    }
    const QFileInfo programa(QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                          : QStringLiteral("/proc/self/exe"));
    s += programa.absoluteFilePath().toStdString() + "\n" + std::to_string(programa.size()) + "\n" +
         std::to_string(programa.lastModified().toMSecsSinceEpoch());
    return s;
}

// The mark a file keeps in its user_version once prepared: the definition it was
// prepared for and the schema_version it had then (which SQLite changes with any change
// to the schema, from this program or any other), folded into 31 bits (FNV-1a).
int marcaEsquema(const std::string &definicion, long long versionEsquema) {
    std::uint32_t h = 2166136261u;
    auto mezclar = [&h](std::string_view texto) {
        for (unsigned char c : texto) {
            h ^= c;
            h *= 16777619u;
        }
    };
    mezclar(definicion);
    mezclar("\n#");
    mezclar(std::to_string(versionEsquema));
    return static_cast<int>(h & 0x7fffffffu);
}

// The file's schema_version and user_version, read at once.
std::pair<long long, long long> versionesArchivo(BaseDatos &db) {
    Sentencia s = db.preparar("SELECT schema_version, user_version FROM pragma_schema_version, "
                              "pragma_user_version");
    s.paso();
    return {s.entero(0), s.entero(1)};
}

constexpr const char *kSinAbrir = "No se pudo abrir la base de datos local";

// Commits a write and tells the realtime feed this device wrote; `out` is its answer.
Json confirmarEscritura(BaseDatos::Transaccion &tx, SqliteRealtime *realtime, Json out) {
    tx.confirmar();
    if (realtime) realtime->escrituraLocal();
    return out;
}

// An upsert whose conflict columns hold no unique constraint, refused as the hosted
// service refuses it.
[[noreturn]] void sinRestriccionUnica() {
    throw BackendError(
        "42P10",
        "there is no unique or exclusion constraint matching the ON CONFLICT specification");
}

// The rows given: the elements of a list, or the one object given, seen where they are
// (the row of a budget of thousands of items is not copied to be written).
std::span<const Json> comoLista(const Json &filas) {
    if (filas.is_object()) return {&filas, 1};
    if (filas.is_array()) {
        for (const auto &f : filas)
            if (!f.is_object())
                throw BackendError("PGRST102", "All object keys must match",
                                   "Se esperaba una lista de objetos");
        return filas.get_ref<const Json::array_t &>();
    }
    throw BackendError("PGRST102", "Empty or invalid json",
                       "Se esperaba un objeto o una lista de objetos");
}

// The columns a row gives, checked against the table, with their converted values.
struct ColumnasDeFila {
    std::vector<const Columna *> columnas;
    std::vector<Valor> valores;
};

const Columna &columnaDeClave(const Tabla &t, const std::string &clave) {
    const Columna *c = t.columna(clave);
    if (!c) comprobarTextosCuerpo(Json(clave), "clave de la fila");
    if (!c)
        throw BackendError(codigos::columnaDesconocida, "column \"" + clave + "\" of relation \"" +
                                                            t.nombre + "\" does not exist");
    return *c;
}

// The columns of the rows of one write, one row after another in the same buffers (what
// `leer` answers holds until the next row is read). The rows of a batch mostly give the
// same keys in the same order, so each key is first compared with the previous row's
// column at its place, and only searched in the table when it differs.
class ColumnasDeLote {
public:
    explicit ColumnasDeLote(const Tabla &t) : t_(t) {}
    const ColumnasDeFila &leer(const Json &fila) {
        fila_.valores.clear();
        size_t i = 0;
        for (auto it = fila.begin(); it != fila.end(); ++it, ++i) {
            const std::string &clave = it.key();
            const bool igual = i < fila_.columnas.size() && fila_.columnas[i]->nombre == clave;
            const Columna *c = igual ? fila_.columnas[i] : &columnaDeClave(t_, clave);
            if (i < fila_.columnas.size())
                fila_.columnas[i] = c;
            else
                fila_.columnas.push_back(c);
            fila_.valores.push_back(codificar(*c, it.value()));
        }
        fila_.columnas.resize(i);
        return fila_;
    }

private:
    const Tabla &t_;
    ColumnasDeFila fila_;
};

// The columns not given take the schema's defaults. They are written out here rather
// than left to the table's own: a column added to an older file by ALTER TABLE cannot
// carry a default such as now(), and the schema is what counts.
std::string sqlInsert(const Tabla &t, const std::vector<const Columna *> &cols) {
    std::string nombres, valores;
    auto anadir = [&](const Columna &c, const std::string &valor) {
        nombres += (nombres.empty() ? "" : ", ") + citar(c.nombre);
        valores += (valores.empty() ? "" : ", ") + valor;
    };
    for (const auto *c : cols) anadir(*c, "?");
    for (const auto &c : t.columnas) {
        if (std::find(cols.begin(), cols.end(), &c) != cols.end()) continue;
        if (auto defecto = Esquema::defectoSqlite(c)) anadir(c, *defecto);
    }
    if (nombres.empty()) return "INSERT INTO " + citar(t.nombre) + " DEFAULT VALUES";
    return "INSERT INTO " + citar(t.nombre) + " (" + nombres + ") VALUES (" + valores + ")";
}

// Prepared statements of one write call, by SQL text (rows with the same keys share one).
class Sentencias {
public:
    explicit Sentencias(BaseDatos &db) : db_(db) {}
    Sentencia &de(const std::string &sql) {
        auto it = cache_.find(sql);
        if (it == cache_.end()) it = cache_.emplace(sql, db_.preparar(sql)).first;
        it->second.reiniciar();
        return it->second;
    }

private:
    BaseDatos &db_;
    std::map<std::string, Sentencia> cache_;
};

// Binds `valores` to `s` without copying them (a budget's chapters are a text of
// megabytes) and resets `s` when it goes, before the values do.
class EnlaceSinCopia {
public:
    EnlaceSinCopia(Sentencia &s, const std::vector<Valor> &valores) : s_(s) {
        s_.enlazarSinCopiar(valores);
    }
    ~EnlaceSinCopia() { s_.reiniciar(); }
    EnlaceSinCopia(const EnlaceSinCopia &) = delete;
    EnlaceSinCopia &operator=(const EnlaceSinCopia &) = delete;

private:
    Sentencia &s_;
};

// Runs a statement ending in "RETURNING rowid"; the rowid, if a row was written.
std::optional<long long> ejecutarDevolviendoRowid(Sentencia &s, const std::vector<Valor> &valores) {
    const EnlaceSinCopia enlace(s, valores);
    std::optional<long long> rowid;
    while (s.paso())
        if (!rowid) rowid = s.entero(0);
    return rowid;
}

// Writes each row of `rows` (one object or a list of them) in one transaction, with the
// statement `sql` makes for the row's columns (with " RETURNING rowid" added); the rows
// written when `devolver`, else [].
// `ligera`: the rows written are logged lightly (table and rowid) rather than whole by
// the triggers.
Json escribirFilas(BaseDatos &db, SqliteRealtime *realtime, const Tabla &t, const Json &rows,
                   bool devolver, const std::function<std::string(const ColumnasDeFila &)> &sql,
                   SqliteRealtime::EscrituraMasiva *ligera = nullptr) {
    const std::span<const Json> lista = comoLista(rows);
    BaseDatos::Transaccion tx(db);
    Sentencias sentencias(db);
    std::vector<long long> rowids;
    ColumnasDeLote columnas(t);
    for (const auto &fila : lista) {
        const ColumnasDeFila &c = columnas.leer(fila);
        if (auto id =
                ejecutarDevolviendoRowid(sentencias.de(sql(c) + " RETURNING rowid"), c.valores)) {
            rowids.push_back(*id);
            if (ligera) ligera->anotar(*id);
        }
    }
    if (ligera) ligera->registrar();
    Json out = devolver ? filasPorRowid(db, t, rowids) : Json::array();
    return confirmarEscritura(tx, realtime, std::move(out));
}

// The insert of one set of columns in a bulk write: a row whose key is stored already is
// left alone. When the columns hold the whole primary key, the key of a row written is
// the one bound (SQLite's count of changed rows tells whether it was), and the statement
// returns nothing; else it returns the key the defaults made.
struct InsercionNueva {
    Sentencia sentencia;
    std::vector<size_t> clave;  // the place of each key column among the columns given
};

InsercionNueva insercionNueva(BaseDatos &db, const Tabla &t,
                              const std::vector<const Columna *> &cols,
                              const std::vector<const Columna *> &clavePrimaria) {
    std::string clave;
    std::vector<size_t> lugares;
    for (const Columna *k : clavePrimaria) {
        clave += (clave.empty() ? "" : ", ") + citar(k->nombre);
        const auto lugar = std::find(cols.begin(), cols.end(), k);
        if (lugar != cols.end()) lugares.push_back(size_t(lugar - cols.begin()));
    }
    const bool claveDada = lugares.size() == clavePrimaria.size();
    std::string sql = sqlInsert(t, cols) + " ON CONFLICT (" + clave + ") DO NOTHING";
    if (!claveDada) sql += " RETURNING " + clave;
    return {db.preparar(sql), claveDada ? std::move(lugares) : std::vector<size_t>()};
}

Json comoJson(const Valor &v) {
    if (const auto *e = std::get_if<long long>(&v)) return *e;
    if (const auto *d = std::get_if<double>(&v)) return *d;
    if (const auto *s = std::get_if<std::string>(&v)) return *s;
    return nullptr;
}

// Writes one row; its primary key when it was written.
std::optional<Json> escribirNueva(BaseDatos &db, InsercionNueva &ins,
                                  const std::vector<Valor> &valores,
                                  const std::vector<const Columna *> &clavePrimaria) {
    Sentencia &s = ins.sentencia;
    const EnlaceSinCopia enlace(s, valores);
    Json escrita = objetoPara(clavePrimaria.size());
    if (ins.clave.empty()) {
        // A row left alone by DO NOTHING returns nothing.
        if (!s.paso()) return std::nullopt;
        for (size_t k = 0; k < clavePrimaria.size(); ++k)
            anadirNueva(escrita, clavePrimaria[k]->nombre,
                        decodificar(*clavePrimaria[k], s, int(k)));
        while (s.paso()) {
        }
        return escrita;
    }
    while (s.paso()) {
    }
    if (db.cambios() == 0) return std::nullopt;
    for (size_t k = 0; k < clavePrimaria.size(); ++k)
        anadirNueva(escrita, clavePrimaria[k]->nombre,
                    decodificar(*clavePrimaria[k], comoJson(valores[ins.clave[k]])));
    return escrita;
}

// Whether the trigger whose stored statement is `sql` fires only on the events named
// ("UPDATE ", "DELETE "...).
bool disparaSoloAl(const std::string &nombre, const std::string &sql,
                   std::initializer_list<const char *> eventos) {
    std::string resto = sql;
    const size_t n = resto.find(nombre);
    if (n == std::string::npos) return false;
    resto.erase(0, n + nombre.size());
    std::string palabras;  // upper case, one blank between words, quotes dropped
    for (char c : resto) {
        if (c == '"' || c == '`' || c == ']') continue;
        const bool blanco = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (blanco && (palabras.empty() || palabras.back() == ' ')) continue;
        palabras += blanco ? ' ' : char(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const char *evento : eventos)
        for (const char *momento : {"", "BEFORE ", "AFTER ", "INSTEAD OF "})
            if (palabras.rfind(std::string(momento) + evento, 0) == 0) return true;
    return false;
}

// The triggers of `t` (of the schema and temporary), name and stored statement.
std::vector<std::pair<std::string, std::string>> disparadoresDe(BaseDatos &db, const Tabla &t) {
    Sentencia s = db.preparar("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND "
                              "tbl_name = ?1 COLLATE NOCASE UNION ALL SELECT name, sql FROM "
                              "sqlite_temp_master WHERE type = 'trigger' AND tbl_name = ?1 "
                              "COLLATE NOCASE");
    s.enlazar(1, t.nombre);
    std::vector<std::pair<std::string, std::string>> r;
    while (s.paso()) r.emplace_back(s.texto(0), s.texto(1));
    return r;
}

// Whether the updates of `t` may run with the connection's triggers off because the
// change log's is the only one that fires on an update: its writer then logs them.
bool actualizacionesMudas(BaseDatos &db, const Tabla &t) {
    const std::string registro = "_qx_rt_" + t.nombre + "_upd";
    bool conRegistro = false;
    for (const auto &[nombre, sql] : disparadoresDe(db, t)) {
        if (nombre == registro) {
            conRegistro = true;
            continue;
        }
        if (!disparaSoloAl(nombre, sql, {"INSERT ", "DELETE "})) return false;
    }
    return conRegistro;
}

// Whether a fingerprint is given in `fila` (the chain's trigger then adds its link).
bool conHuella(const Json &fila) {
    const auto it = fila.find("verifactu_huella");
    if (it == fila.end() || it->is_null()) return false;
    return !it->is_string() || !it->get_ref<const std::string &>().empty();
}

// Whether the inserts of a bulk write of `lista` into `t` may run with the connection's
// triggers off, because none of the table's insert triggers would do anything for them:
// the change log's is silent during a bulk write (the writer logs the rows itself), and
// the fingerprint chain's acts only on a row with a fingerprint. Any other trigger that
// may fire on an insert keeps them on.
bool disparadoresMudos(BaseDatos &db, const Tabla &t, std::span<const Json> lista) {
    const std::string registro = "_qx_rt_" + t.nombre + "_ins";
    const std::string cadena = "_qx_vf_cadena_" + t.nombre + "_ins";
    bool conCadena = false;
    for (const auto &[nombre, sql] : disparadoresDe(db, t)) {
        if (nombre == registro) continue;
        if (nombre == cadena) {
            conCadena = true;
            continue;
        }
        if (!disparaSoloAl(nombre, sql, {"UPDATE ", "DELETE "})) return false;
    }
    return !conCadena || std::none_of(lista.begin(), lista.end(), conHuella);
}

// The connection's triggers off while it lives, when asked; as they were afterwards.
// Switching them expires the connection's prepared statements, which SQLite prepares
// again on their next use.
class SinDisparadores {
public:
    SinDisparadores(sqlite3 *db, bool apagar) : db_(apagar ? db : nullptr) {
        // The value written back is the setting after the call: -1 reads it unchanged.
        int ahora = 0;
        if (db_ &&
            (sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &antes_) != SQLITE_OK ||
             sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &ahora) != SQLITE_OK))
            db_ = nullptr;
    }
    ~SinDisparadores() {
        int ahora = 0;
        if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, antes_, &ahora);
    }
    SinDisparadores(const SinDisparadores &) = delete;
    SinDisparadores &operator=(const SinDisparadores &) = delete;

private:
    sqlite3 *db_;
    int antes_ = 1;
};

// Runs `f`: a failure of the JSON library (a text it cannot write, a value of another
// type than expected) reaches the caller as the engine's own error, never as the
// library's text.
template <class F> auto sinFallosDeJson(F &&f) -> decltype(f()) {
    try {
        return f();
    } catch (const nlohmann::json::type_error &e) {
        if (e.id == 316) throw BackendError("22021", "invalid byte sequence for encoding \"UTF8\"");
        throw BackendError(codigos::valorInvalido, "invalid input syntax for type json");
    } catch (const nlohmann::json::exception &) {
        throw BackendError(codigos::valorInvalido, "invalid input syntax for type json");
    }
}

}  // namespace

// The connection the reading RPCs use off the window's thread: opened on first use, on
// one thread of its own kept for the backend's life, that runs the reads one after
// another (a year's report reads hundreds of slices: none starts or joins a thread), with
// the schema copied so nothing of the backend is read there.
struct SqliteBackend::Lector {
    std::string ruta;
    sqlite::Esquema esquema;
    std::unique_ptr<BaseDatos> db;  // used on `hilo` only
    std::string *masiva = nullptr;  // its bulk-write slot, alive as long as `db`
    HiloFijo hilo;                  // last: gone first, with the read under way ended

    Json leer(const FuncionLectura &funcion, const Json &params) {
        if (!db) {
            db = std::make_unique<BaseDatos>(ruta);
            registrarFunciones(*db);
        }
        return funcion(*db, esquema, params);
    }
};

namespace {

// Whether `ruta` names a database with no file of its own to open a second connection to.
bool sinArchivoPropio(const std::string &ruta) {
    return ruta.empty() || ruta == ":memory:" || ruta.rfind("file:", 0) == 0;
}

// What a read or a write run on a thread of the backend gives back, owned with the work:
// the frame that asked for it may go before it ends.
struct Encargo {
    Json resultado;
    std::exception_ptr fallo;
    bool hecho = false;

    // Runs `trabajo` keeping what it gives or throws.
    template <class F> void correr(F &&trabajo) {
        try {
            resultado = sinFallosDeJson(trabajo);
        } catch (...) {
            fallo = std::current_exception();
        }
        hecho = true;
    }
    // What the work gave, once awaited.
    Json tomar() {
        if (fallo) std::rethrow_exception(fallo);
        // Not run: the backend closed before its turn came.
        if (!hecho) throw BackendError("57P01", "La base de datos se ha cerrado");
        return std::move(resultado);
    }
};

// The writing connection the thread runs an RPC apart on, and the backend it belongs to;
// none on any other thread.
thread_local const SqliteBackend *backendAparte = nullptr;
thread_local BaseDatos *conexionAparte = nullptr;
// The bulk-write slot of that connection (SqliteRealtime::prepararConexion).
thread_local std::string *masivaAparte = nullptr;

}  // namespace

// The connection the RPCs registered apart write with off the window's thread: opened on
// first use, on one thread of its own kept for the backend's life, that runs them one
// after another. Another process's writes wait for its transaction, and it for theirs,
// as the file's lock says.
struct SqliteBackend::Escritor {
    std::string ruta;
    std::unique_ptr<BaseDatos> db;  // used on `hilo` only
    std::string *masiva = nullptr;  // its bulk-write slot, alive as long as `db`
    HiloFijo hilo;                  // last: gone first, with the write under way ended

    Json ejecutar(SqliteBackend &backend, const FuncionRpcAparte &funcion, Json &params,
                  const std::string &uid) {
        if (!db) {
            auto nueva = std::make_unique<BaseDatos>(ruta);
            registrarFunciones(*nueva);
            masiva = SqliteRealtime::prepararConexion(*nueva);
            db = std::move(nueva);
        }
        struct EnEsteHilo {
            EnEsteHilo(const SqliteBackend &b, BaseDatos &c, std::string *m) {
                backendAparte = &b;
                conexionAparte = &c;
                masivaAparte = m;
            }
            ~EnEsteHilo() {
                backendAparte = nullptr;
                conexionAparte = nullptr;
                masivaAparte = nullptr;
            }
        } enEsteHilo(backend, *db, masiva);
        BaseDatos::Transaccion tx(*db);
        Json r = funcion(backend, params, uid);
        tx.confirmar();
        return r;
    }
};

BaseDatos &SqliteBackend::conexion() {
    return backendAparte == this && conexionAparte ? *conexionAparte : *db_;
}

SqliteRealtime *SqliteBackend::realtimeAqui() {
    return backendAparte == this ? nullptr : realtime_.get();
}

SqliteBackend::SqliteBackend(SqliteBackendOptions opciones, QObject *parent)
    : Backend(parent), opciones_(std::move(opciones)), esquema_(cargarEsquema(opciones_)) {
    if (!opciones_.carpetaDatos.empty())
        asegurarCarpetaPrivada(QString::fromStdString(opciones_.carpetaDatos));
    claves_ = std::make_unique<ClavesCarpetaDatos>(QString::fromStdString(opciones_.carpetaDatos),
                                                   opciones_.almacenCredenciales);
    // Other processes may be writing the file (or preparing it) meanwhile: each step
    // that writes waits for them, within a bound.
    if (opciones_.aperturaAnticipada &&
        opciones_.aperturaAnticipada->ruta() == opciones_.rutaBaseDatos)
        db_ = opciones_.aperturaAnticipada->tomar();
    const std::function<void()> &alEsperar = opciones_.alEsperarArchivo;
    if (!db_)
        conEsperaAcotada([this] { db_ = std::make_unique<BaseDatos>(opciones_.rutaBaseDatos); },
                         alEsperar, kSinAbrir);
    registrarFunciones(*db_);
    auth_ = std::make_unique<SqliteAuth>(*db_, opciones_.carpetaDatos, claves_.get());
    realtime_ =
        std::make_unique<SqliteRealtime>(*this, *db_, esquema_, opciones_.intervaloSondeo, this);
    conEsperaAcotada([this] { prepararEsquema(); }, alEsperar, kSinAbrir);
    storage_ = std::make_unique<SqliteStorage>(opciones_.carpetaDatos);
    registrarRpcsIncorporadas(*this);

    if (opciones_.restaurarSesion) {
        try {
            // It writes (the refresh token is used once): it waits for the other
            // programs' writes as the steps above do.
            conEsperaAcotada([this] { auth_->restaurar(); }, alEsperar, kSinAbrir);
        } catch (const std::exception &e) {
            qCWarning(lcBackendAuth) << "No se pudo restaurar la sesión guardada:" << e.what();
        }
    }
    publicarAuth({AuthEvent::InitialSession, auth_->sesion()});
}

void SqliteBackend::prepararEsquema() {
    BaseDatos &db = *db_;
    const std::string definicion = definicionEsquema(esquema_);
    {
        const auto [version, marca] = versionesArchivo(db);
        if (marca == marcaEsquema(definicion, version)) {
            realtime_->instalar(true);
            return;
        }
    }
    // One write transaction: nobody changes the schema between the steps and the mark,
    // so the mark never vouches for a schema this version did not check.
    BaseDatos::Transaccion tx(db);
    prepararTablas(db, esquema_);
    auth_->instalar();
    realtime_->instalar();
    instalarCadena(db, esquema_);
    instalarNumeracion(db, esquema_);
    instalarCobroTaller(db, esquema_);
    mejorarPinesGuardados(db, esquema_);
    const long long version = versionesArchivo(db).first;
    db.ejecutar("PRAGMA user_version = " + std::to_string(marcaEsquema(definicion, version)));
    tx.confirmar();
}

SqliteBackend::~SqliteBackend() {
    cerrado_ = true;
    finBackend_.cortar();
    // The write under way apart ends before anything it reads goes.
    escritor_.reset();
    // The realtime part holds timers and streams that read through this object: it
    // goes first.
    realtime_.reset();
}

const Tabla &SqliteBackend::tablaOError(const std::string &nombre) const {
    return sqlite::tablaOError(esquema_, nombre);
}

// ---------------------------------------------------------------- calls

QCoro::Task<void> SqliteBackend::antesDeLlamar(const std::string &clave) {
    if (cerrado_) throw BackendError("57P01", "La base de datos se ha cerrado");
    fallos_.contarLlamada(clave);
    if (fallos_.retraso().count() > 0) {
        co_await Clock::actual().esperar(fallos_.retraso(), &finBackend_);
        if (cerrado_) throw BackendError("57P01", "La base de datos se ha cerrado");
    }
    if (auto error = fallos_.tomarFallo(clave)) throw *error;
}

void SqliteBackend::despuesDeEscribir(const std::string &clave) {
    if (realtime_) realtime_->escrituraLocal();
    if (fallos_.tomarPerdida(clave))
        throw BackendError(codigos::red, "Se perdió la respuesta del servidor");
}

QCoro::Task<Json> SqliteBackend::select(Query query) {
    co_await antesDeLlamar(query.table);
    co_return sinFallosDeJson([&] { return seleccionar(query); });
}

QCoro::Task<Json> SqliteBackend::insert(std::string table, Json rows, Returning returning) {
    co_await antesDeLlamar(table);
    Json out = sinFallosDeJson(
        [&] { return insertar(table, rows, returning == Returning::Representation); });
    despuesDeEscribir(table);
    co_return out;
}

QCoro::Task<Json> SqliteBackend::upsert(std::string table, Json rows, UpsertOptions options) {
    co_await antesDeLlamar(table);
    Json out = sinFallosDeJson([&] { return upsertar(table, rows, options); });
    despuesDeEscribir(table);
    co_return out;
}

QCoro::Task<Json> SqliteBackend::insertNew(std::string table, const Json &rows) {
    co_await antesDeLlamar(table);
    Json out = sinFallosDeJson([&] { return insertarNuevas(table, rows); });
    despuesDeEscribir(table);
    co_return out;
}

QCoro::Task<Json> SqliteBackend::update(Query where, Json values, Returning returning) {
    co_await antesDeLlamar(where.table);
    Json out = sinFallosDeJson(
        [&] { return actualizar(where, values, returning == Returning::Representation); });
    despuesDeEscribir(where.table);
    co_return out;
}

QCoro::Task<Json> SqliteBackend::remove(Query where, Returning returning) {
    co_await antesDeLlamar(where.table);
    Json out =
        sinFallosDeJson([&] { return borrar(where, returning == Returning::Representation); });
    despuesDeEscribir(where.table);
    co_return out;
}

QCoro::Task<Json> SqliteBackend::leer(FuncionLectura funcion, Json params) {
    const std::string &ruta = opciones_.rutaBaseDatos;
    if (sinArchivoPropio(ruta))
        co_return sinFallosDeJson([&] { return funcion(*db_, esquema_, params); });
    if (!lector_) {
        lector_ = std::make_unique<Lector>();
        lector_->ruta = ruta;
        lector_->esquema = esquema_;
    }
    auto lectura = std::make_shared<Encargo>();
    const QFuture<void> fin =
        lector_->hilo.encargar([lector = lector_.get(), lectura, funcion = std::move(funcion),
                                params = std::move(params)] {
            lectura->correr([&] { return lector->leer(funcion, params); });
        });
    co_await fin;
    co_return lectura->tomar();
}

QCoro::Task<Json> SqliteBackend::rpc(std::string name, Json params) {
    co_await antesDeLlamar(name);
    if (auto lectura = lecturas_.find(name); lectura != lecturas_.end()) {
        const FuncionLectura funcion = lectura->second;
        comprobarTextosCuerpo(params, "argumentos de ", name);
        auto llamada = leer(funcion, std::move(params));
        co_return co_await std::move(llamada);
    }
    FuncionRpcAparte funcion;
    const auto aparte = apartes_.find(name);
    if (aparte != apartes_.end()) {
        funcion = aparte->second;
    } else if (const auto it = rpcs_.find(name); it != rpcs_.end()) {
        funcion = it->second;
    } else {
        throw BackendError(codigos::funcionDesconocida,
                           "Could not find the function public." + name + " in the schema cache");
    }
    // On a database without a file of its own, it runs here as any other.
    if (aparte != apartes_.end() && !sinArchivoPropio(opciones_.rutaBaseDatos)) {
        const QPointer<SqliteBackend> vivo(this);
        // Counted until its caller is answered, whatever the answer.
        ++llamadasAparte_;
        const auto contada = qScopeGuard([vivo] {
            if (vivo) --vivo->llamadasAparte_;
        });
        auto llamada = ejecutarAparte(name, funcion, std::move(params));
        Json resultado = co_await std::move(llamada);
        if (!vivo) throw BackendError("57P01", "La base de datos se ha cerrado");
        despuesDeEscribir(name);
        co_return resultado;
    }
    // The arguments come as one JSON body, as the hosted engine takes them.
    comprobarTextosCuerpo(params, "argumentos de ", name);
    Json resultado = sinFallosDeJson([&] {
        BaseDatos::Transaccion tx(*db_);
        Json r = funcion(*this, params, auth_->uid());
        tx.confirmar();
        return r;
    });
    despuesDeEscribir(name);
    co_return resultado;
}

// ---------------------------------------------------------------- synchronous table operations

Json SqliteBackend::seleccionar(const Query &query) {
    return ejecutarSeleccion(conexion(), esquema_, query);
}

Json SqliteBackend::insertar(const std::string &table, const Json &rows, bool devolver) {
    const Tabla &t = tablaOError(table);
    // Only the keys given: the other columns take their defaults.
    const auto sql = [&t](const ColumnasDeFila &c) { return sqlInsert(t, c.columnas); };
    // On the writing connection of the RPCs run apart (a budget of thousands of items),
    // the rows are logged lightly, as bulk writes are: the triggers would copy each whole
    // row into the log, twice its size in memory while it is written, and the window's
    // thread would read that copy through again to prune it.
    std::optional<SqliteRealtime::EscrituraMasiva> ligera;
    if (backendAparte == this && masivaAparte) ligera.emplace(conexion(), masivaAparte, t.nombre);
    return escribirFilas(conexion(), realtimeAqui(), t, rows, devolver, sql,
                         ligera ? &*ligera : nullptr);
}

Json SqliteBackend::upsertar(const std::string &table, const Json &rows,
                             const UpsertOptions &options) {
    const Tabla &t = tablaOError(table);
    const std::vector<std::string> conflicto =
        options.onConflict.empty() ? t.clavePrimaria : options.onConflict;
    for (const auto &c : conflicto) columnaOError(t, c);
    if (conflicto.empty() || !t.esUnica(conflicto)) sinRestriccionUnica();
    std::string destino;
    for (const auto &c : conflicto) destino += (destino.empty() ? "" : ", ") + citar(c);

    const auto sentencia = [&](const ColumnasDeFila &c) {
        std::string sql = sqlInsert(t, c.columnas);
        const bool conColumnas =
            !c.columnas.empty() ||
            std::any_of(t.columnas.begin(), t.columnas.end(),
                        [](const Columna &col) { return col.defecto.has_value(); });
        // An upsert clause needs a column list ("DEFAULT VALUES" takes none).
        if (conColumnas) {
            sql += " ON CONFLICT (" + destino + ") DO ";
            if (options.ignoreDuplicates) {
                sql += "NOTHING";
            } else {
                // Merge: the columns given overwrite, the others keep their values.
                std::string asignaciones;
                for (const auto *col : c.columnas)
                    asignaciones += (asignaciones.empty() ? "" : ", ") + citar(col->nombre) +
                                    " = excluded." + citar(col->nombre);
                sql += "UPDATE SET " + asignaciones;
            }
        }
        return sql;
    };
    // Rows left alone by DO NOTHING return nothing, as the hosted service answers.
    return escribirFilas(conexion(), realtimeAqui(), t, rows,
                         options.returning == Returning::Representation, sentencia);
}

Json SqliteBackend::insertarNuevas(const std::string &table, const Json &rows) {
    const Tabla &t = tablaOError(table);
    if (t.clavePrimaria.empty()) sinRestriccionUnica();
    std::vector<const Columna *> clavePrimaria;
    for (const auto &c : t.clavePrimaria) clavePrimaria.push_back(&columnaDeClave(t, c));
    const std::span<const Json> lista = comoLista(rows);

    BaseDatos &db = conexion();
    BaseDatos::Transaccion tx(db);
    std::optional<SqliteRealtime::EscrituraMasiva> masiva;
    if (SqliteRealtime *rt = realtimeAqui()) masiva.emplace(*rt, t.nombre);
    // A table with triggers makes SQLite keep a statement journal for each insert, a copy
    // of every page the row touches: the bulk write of a few thousand rows took half its
    // time there. The triggers go off only when all of them would stay silent.
    const SinDisparadores sinDisparadores(db.handle(),
                                          masiva.has_value() && disparadoresMudos(db, t, lista));
    // One statement per set of columns (rows of one batch mostly share theirs), found
    // without writing its SQL again for every row.
    std::map<std::vector<const Columna *>, InsercionNueva> sentencias;
    ColumnasDeLote columnas(t);
    Json out = Json::array();
    for (const auto &fila : lista) {
        const ColumnasDeFila &c = columnas.leer(fila);
        auto it = sentencias.find(c.columnas);
        if (it == sentencias.end())
            it = sentencias.emplace(c.columnas, insercionNueva(db, t, c.columnas, clavePrimaria))
                     .first;
        if (auto escrita = escribirNueva(db, it->second, c.valores, clavePrimaria)) {
            out.push_back(std::move(*escrita));
            if (masiva) masiva->anotar(db.ultimoId());
        }
    }
    if (masiva) masiva->registrar();
    masiva.reset();
    return confirmarEscritura(tx, realtimeAqui(), std::move(out));
}

Json SqliteBackend::actualizar(const Query &where, const Json &values, bool devolver) {
    const Tabla &t = tablaOError(where.table);
    if (where.filters.empty()) throw BackendError("21000", "UPDATE requires a WHERE clause");
    if (!values.is_object())
        throw BackendError("PGRST102", "Empty or invalid json", "Se esperaba un objeto");
    ColumnasDeLote columnas(t);
    const ColumnasDeFila &c = columnas.leer(values);

    BaseDatos &db = conexion();
    BaseDatos::Transaccion tx(db);
    // On the writing connection of the RPCs run apart the rows are logged lightly, as
    // its inserts are: the trigger would copy the whole row, before and after, into the
    // log (a budget of thousands of items twice), for the window's thread to go through.
    // Only when no other trigger acts on the updates, as the triggers go off meanwhile.
    std::optional<SqliteRealtime::EscrituraMasiva> ligera;
    if (backendAparte == this && masivaAparte && !c.columnas.empty() && actualizacionesMudas(db, t))
        ligera.emplace(db, masivaAparte, t.nombre, ChangeType::Update);
    const SinDisparadores sinDisparadores(db.handle(), ligera.has_value());
    const std::vector<long long> coinciden = rowidsQueCumplen(db, t, where.filters);
    std::vector<long long> rowids;
    if (c.columnas.empty()) {
        rowids = coinciden;
    } else {
        std::string asignaciones;
        for (const auto *col : c.columnas)
            asignaciones += (asignaciones.empty() ? "" : ", ") + citar(col->nombre) + " = ?";
        Sentencia s = db.preparar("UPDATE " + citar(t.nombre) + " SET " + asignaciones +
                                  " WHERE rowid = ? RETURNING rowid");
        std::vector<Valor> valores = c.valores;
        valores.emplace_back(0LL);
        for (long long id : coinciden) {
            valores.back() = id;
            s.reiniciar();
            if (auto nuevo = ejecutarDevolviendoRowid(s, valores)) {
                rowids.push_back(*nuevo);
                if (ligera) ligera->anotar(*nuevo);
            }
        }
    }
    if (ligera) ligera->registrar();
    ligera.reset();
    Json out = devolver ? filasPorRowid(db, t, rowids) : Json::array();
    return confirmarEscritura(tx, realtimeAqui(), std::move(out));
}

Json SqliteBackend::borrar(const Query &where, bool devolver) {
    const Tabla &t = tablaOError(where.table);
    if (where.filters.empty()) throw BackendError("21000", "DELETE requires a WHERE clause");

    BaseDatos &db = conexion();
    BaseDatos::Transaccion tx(db);
    const std::vector<long long> rowids = rowidsQueCumplen(db, t, where.filters);
    Json out = devolver ? filasPorRowid(db, t, rowids) : Json::array();
    Sentencia s = db.preparar("DELETE FROM " + citar(t.nombre) + " WHERE rowid = ?");
    for (long long id : rowids) {
        s.reiniciar();
        s.enlazar(1, id);
        while (s.paso()) {
        }
    }
    return confirmarEscritura(tx, realtimeAqui(), std::move(out));
}

void SqliteBackend::registrarRpc(const std::string &nombre, FuncionRpc funcion) {
    apartes_.erase(nombre);
    rpcs_[nombre] = std::move(funcion);
}

void SqliteBackend::registrarRpcAparte(const std::string &nombre, FuncionRpcAparte funcion) {
    rpcs_.erase(nombre);
    apartes_[nombre] = std::move(funcion);
}

QCoro::Task<Json> SqliteBackend::ejecutarAparte(std::string nombre, FuncionRpcAparte funcion,
                                                Json params) {
    const std::string uid = auth_->uid();
    if (!escritor_) {
        escritor_ = std::make_unique<Escritor>();
        escritor_->ruta = opciones_.rutaBaseDatos;
    }
    // The arguments are released on the writing thread too (a large row takes a while).
    auto escritura = std::make_shared<Encargo>();
    auto argumentos = std::make_shared<Json>(std::move(params));
    const QFuture<void> fin =
        escritor_->hilo.encargar([escritor = escritor_.get(), yo = this, escritura, nombre,
                                  funcion = std::move(funcion), argumentos, uid] {
            escritura->correr([&] {
                comprobarTextosCuerpo(*argumentos, "argumentos de ", nombre);
                return escritor->ejecutar(*yo, funcion, *argumentos, uid);
            });
            *argumentos = Json();
        });
    argumentos.reset();
    co_await fin;
    co_return escritura->tomar();
}

void SqliteBackend::registrarRpcLectura(const std::string &nombre, FuncionLectura funcion) {
    lecturas_[nombre] = std::move(funcion);
}

SqliteBackend::FuncionRpc SqliteBackend::funcionRpc(const std::string &nombre) const {
    const auto it = rpcs_.find(nombre);
    return it == rpcs_.end() ? FuncionRpc{} : it->second;
}

SqliteBackend::FuncionRpcAparte SqliteBackend::funcionRpcAparte(const std::string &nombre) const {
    const auto it = apartes_.find(nombre);
    return it == apartes_.end() ? FuncionRpcAparte{} : it->second;
}

SqliteBackend::FuncionLectura SqliteBackend::funcionLectura(const std::string &nombre) const {
    const auto it = lecturas_.find(nombre);
    return it == lecturas_.end() ? FuncionLectura{} : it->second;
}

// ---------------------------------------------------------------- auth, realtime, storage

QCoro::Task<AuthSession> SqliteBackend::signInWithPassword(std::string email,
                                                           std::string password) {
    // Its write waits for the other programs' writes as the opening's steps do (the
    // password is checked again on each try: it may have changed meanwhile).
    AuthSession sesion;
    conEsperaAcotada([&] { sesion = auth_->iniciarSesion(email, password); },
                     opciones_.alEsperarArchivo, "No se pudo iniciar sesión");
    publicarAuth({AuthEvent::SignedIn, sesion});
    co_return sesion;
}

QCoro::Task<void> SqliteBackend::signOut() {
    auth_->cerrarSesion();
    publicarAuth({AuthEvent::SignedOut, std::nullopt});
    co_return;
}

std::optional<AuthSession> SqliteBackend::currentSession() const { return auth_->sesion(); }

std::string SqliteBackend::crearCuenta(const std::string &email, const std::string &password) {
    return auth_->crearCuenta(email, password);
}

std::string SqliteBackend::crearCuenta(const CuentaNueva &cuenta) {
    return auth_->crearCuenta(cuenta);
}

bool SqliteBackend::existeCuenta(const std::string &email) { return auth_->existeCuenta(email); }

std::unique_ptr<RowStream> SqliteBackend::stream(StreamSpec spec) {
    return realtime_->stream(std::move(spec));
}

std::shared_ptr<RealtimeChannel> SqliteBackend::channel(std::string name) {
    return realtime_->channel(std::move(name));
}

QCoro::Task<void> SqliteBackend::removeChannel(std::shared_ptr<RealtimeChannel> channel) {
    realtime_->quitarCanal(channel);
    co_return;
}

QCoro::Task<std::string> SqliteBackend::upload(std::string bucket, std::string path,
                                               QByteArray data, std::string contentType,
                                               bool upsert, int) {
    // Files under the data folder are read straight from disk: nothing caches them.
    co_return storage_->subir(bucket, path, data, contentType, upsert);
}

QCoro::Task<void> SqliteBackend::removeObjects(std::string bucket, std::vector<std::string> paths) {
    for (const std::string &p : paths) storage_->borrar(bucket, p);
    co_return;
}

std::string SqliteBackend::publicUrl(const std::string &bucket, const std::string &path) const {
    return storage_->urlPublica(bucket, path);
}

void SqliteBackend::sondear() { realtime_->sondear(); }

}  // namespace qx
