#include "core/backend/sqlite/sqlite_db.h"

#include "core/backend/backend.h"
#include "core/platform/permisos.h"
#include "core/util/categorias_log.h"
#include "core/util/uuid.h"

#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <list>
#include <unordered_map>

namespace qx::sqlite {

// ---------------------------------------------------------------- errors

void lanzarError(sqlite3 *db, int rc, const std::string &contexto) {
    const int extendido = db ? sqlite3_extended_errcode(db) : rc;
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!contexto.empty()) msg += " [" + contexto + "]";
    switch (extendido) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        throw BackendError(codigos::unico, "duplicate key value violates unique constraint", msg);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        throw BackendError(codigos::claveAjena, "insert or update violates foreign key constraint",
                           msg);
    case SQLITE_CONSTRAINT_NOTNULL:
        throw BackendError(codigos::noNulo, "null value violates not-null constraint", msg);
    case SQLITE_CONSTRAINT_CHECK:
        throw BackendError("23514", "new row violates check constraint", msg);
    case SQLITE_CONSTRAINT_TRIGGER: {
        // The engine's own triggers raise "SQLSTATE|message".
        const std::string propio = db ? sqlite3_errmsg(db) : std::string();
        if (propio.size() > 6 && propio[5] == '|')
            throw BackendError(propio.substr(0, 5), propio.substr(6), contexto);
        throw BackendError("P0001", propio, contexto);
    }
    default:
        break;
    }
    if ((extendido & 0xff) == SQLITE_BUSY || (extendido & 0xff) == SQLITE_LOCKED)
        throw BackendError("55P03", "La base de datos está ocupada por otro proceso", msg);
    throw BackendError("XX000", "Error de la base de datos local: " + msg);
}

// ---------------------------------------------------------------- statement cache

// The prepared statements of one connection that are not in use, by their exact SQL
// text, the most recently used first. Not thread-safe: the connection is used from one
// thread, as it is opened without SQLite's own mutex.
class CacheSentencias {
public:
    explicit CacheSentencias(size_t limite) : limite_(limite) {}
    ~CacheSentencias() { vaciar(); }
    CacheSentencias(const CacheSentencias &) = delete;
    CacheSentencias &operator=(const CacheSentencias &) = delete;

    // The kept statement for `sql`, taken out of the cache, or nullptr.
    sqlite3_stmt *tomar(const std::string &sql) {
        auto it = indice_.find(sql);
        if (it == indice_.end()) return nullptr;
        sqlite3_stmt *st = it->second->second;
        lista_.erase(it->second);
        indice_.erase(it);
        return st;
    }

    // Keeps `st` for `sql`, reset and with its bindings cleared (so it holds no read
    // transaction open and no copy of the values). When the cache already holds one for
    // that text (the same SQL was in use twice at once) or keeps nothing, `st` is
    // finalised.
    void devolver(std::string sql, sqlite3_stmt *st) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (limite_ == 0 || indice_.count(sql)) {
            sqlite3_finalize(st);
            return;
        }
        lista_.emplace_front(std::move(sql), st);
        indice_.emplace(lista_.front().first, lista_.begin());
        recortar();
    }

    void vaciar() {
        for (auto &[sql, st] : lista_) sqlite3_finalize(st);
        lista_.clear();
        indice_.clear();
    }

    size_t limite() const { return limite_; }
    void fijarLimite(size_t limite) {
        limite_ = limite;
        recortar();
    }
    size_t tamano() const { return lista_.size(); }

private:
    void recortar() {
        while (lista_.size() > limite_) {
            sqlite3_finalize(lista_.back().second);
            indice_.erase(lista_.back().first);
            lista_.pop_back();
        }
    }

    using Lista = std::list<std::pair<std::string, sqlite3_stmt *>>;
    size_t limite_;
    Lista lista_;
    std::unordered_map<std::string, Lista::iterator> indice_;
};

// ---------------------------------------------------------------- statements

Sentencia::Sentencia(sqlite3 *db, const std::string &sql) : db_(db), sql_(sql) {
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) lanzarError(db, rc, sql);
}

Sentencia::Sentencia(sqlite3 *db, sqlite3_stmt *stmt, std::string sql,
                     std::weak_ptr<CacheSentencias> cache)
    : db_(db), stmt_(stmt), sql_(std::move(sql)), cache_(std::move(cache)) {}

Sentencia::~Sentencia() {
    if (!stmt_) return;
    // A statement whose step failed is not kept: the next caller gets a fresh one.
    if (!fallida_)
        if (auto cache = cache_.lock()) {
            cache->devolver(std::move(sql_), stmt_);
            return;
        }
    sqlite3_finalize(stmt_);
}

Sentencia::Sentencia(Sentencia &&o) noexcept
    : db_(o.db_), stmt_(o.stmt_), sql_(std::move(o.sql_)), cache_(std::move(o.cache_)),
      fallida_(o.fallida_) {
    o.stmt_ = nullptr;
}

namespace {

int enlazarValor(sqlite3_stmt *st, int i, const Valor &v, sqlite3_destructor_type texto) {
    if (std::holds_alternative<std::monostate>(v)) return sqlite3_bind_null(st, i);
    if (auto *e = std::get_if<long long>(&v)) return sqlite3_bind_int64(st, i, *e);
    if (auto *d = std::get_if<double>(&v)) return sqlite3_bind_double(st, i, *d);
    const auto &s = std::get<std::string>(v);
    return sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), texto);
}

}  // namespace

Sentencia &Sentencia::enlazarSinCopiar(const std::vector<Valor> &valores) {
    for (size_t i = 0; i < valores.size(); ++i) {
        const int rc = enlazarValor(stmt_, static_cast<int>(i + 1), valores[i], SQLITE_STATIC);
        if (rc != SQLITE_OK) lanzarError(db_, rc, sql_);
    }
    return *this;
}

Sentencia &Sentencia::enlazar(int i, const Valor &v) {
    const int rc = enlazarValor(stmt_, i, v, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) lanzarError(db_, rc, sql_);
    return *this;
}

Sentencia &Sentencia::enlazarTodos(const std::vector<Valor> &valores) {
    for (size_t i = 0; i < valores.size(); ++i) enlazar(static_cast<int>(i + 1), valores[i]);
    return *this;
}

bool Sentencia::paso() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fallida_ = true;
    lanzarError(db_, rc, sql_);
}

void Sentencia::reiniciar() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Sentencia::columnas() const { return sqlite3_column_count(stmt_); }
std::string Sentencia::nombreColumna(int i) const { return sqlite3_column_name(stmt_, i); }
bool Sentencia::esNulo(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
long long Sentencia::entero(int i) const { return sqlite3_column_int64(stmt_, i); }
double Sentencia::real(int i) const { return sqlite3_column_double(stmt_, i); }
std::string Sentencia::texto(int i) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, i));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
}

Json Sentencia::crudo(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL:
        return nullptr;
    case SQLITE_INTEGER:
        return entero(i);
    case SQLITE_FLOAT:
        return real(i);
    default:
        return texto(i);
    }
}

// ---------------------------------------------------------------- database

BaseDatos::BaseDatos(const std::string &ruta) : ruta_(ruta) {
    // The company's data is the user's alone: the file is made 0600 (or put back so),
    // and so are its journal files that exist.
    const bool enArchivo = ruta != ":memory:" && ruta.rfind("file:", 0) != 0 && !ruta.empty();
    if (enArchivo) asegurarArchivoPrivado(QString::fromStdString(ruta));
    int rc =
        sqlite3_open_v2(ruta.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        throw BackendError("XX000",
                           "No se puede abrir la base de datos local " + ruta + ": " + msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    if (enArchivo)
        for (const char *sufijo : {"-wal", "-shm", "-journal"})
            restringirArchivoExistente(QString::fromStdString(ruta + sufijo));
    try {
        if (ruta != ":memory:") ejecutar("PRAGMA journal_mode=WAL");
        // FULL: a commit is on disk before it is answered, so a power cut never undoes a
        // ticket or a number already printed (NORMAL may lose the last commits in WAL
        // mode).
        // temp_store MEMORY: the statement journals of writes inside a transaction (every
        // write fires the change-log triggers, so each one keeps such a journal) stay in
        // memory instead of a file written page by page under the temporary folder.
        ejecutar("PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL; PRAGMA temp_store=MEMORY");
    } catch (...) {
        // Another process holds the file: the connection is closed, the caller may retry.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
    cache_ = std::make_shared<CacheSentencias>(limitePorDefecto);
}

BaseDatos::~BaseDatos() {
    // The kept statements are finalised before the connection closes (one still in use
    // is finalised when it ends; close_v2 waits for it).
    cache_.reset();
    if (db_) sqlite3_close_v2(db_);
}

namespace {

// Whether `sql` may change the schema: it names CREATE, ALTER or DROP (a false alarm only
// costs re-preparing the kept statements).
bool cambiaEsquema(const std::string &sql) {
    std::string m;
    m.reserve(sql.size());
    for (char c : sql) m += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return m.find("CREATE") != std::string::npos || m.find("ALTER") != std::string::npos ||
           m.find("DROP") != std::string::npos;
}

}  // namespace

void BaseDatos::ejecutar(const std::string &sql) {
    if (cache_ && cambiaEsquema(sql)) cache_->vaciar();
    char *err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) lanzarError(db_, rc, sql);
}

Sentencia BaseDatos::preparar(const std::string &sql) {
    if (cache_)
        if (sqlite3_stmt *st = cache_->tomar(sql)) return Sentencia(db_, st, sql, cache_);
    sqlite3_stmt *st = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) lanzarError(db_, rc, sql);
    return Sentencia(db_, st, sql, cache_);
}

size_t BaseDatos::limiteSentencias() const { return cache_->limite(); }
void BaseDatos::fijarLimiteSentencias(size_t limite) { cache_->fijarLimite(limite); }
size_t BaseDatos::sentenciasGuardadas() const { return cache_->tamano(); }

long long BaseDatos::ejecutar(const std::string &sql, const std::vector<Valor> &valores) {
    Sentencia s = preparar(sql);
    s.enlazarTodos(valores);
    while (s.paso()) {
    }
    return cambios();
}

long long BaseDatos::cambios() const { return sqlite3_changes64(db_); }
long long BaseDatos::ultimoId() const { return sqlite3_last_insert_rowid(db_); }

long long BaseDatos::versionDatos() {
    Sentencia s = preparar("PRAGMA data_version");
    s.paso();
    return s.entero(0);
}

BaseDatos::Transaccion::Transaccion(BaseDatos &db) : db_(db), anidada_(db.profundidad_ > 0) {
    if (anidada_) {
        punto_ = "qx_sp" + std::to_string(db_.profundidad_);
        db_.ejecutar("SAVEPOINT " + punto_);
    } else {
        db_.ejecutar("BEGIN IMMEDIATE");
    }
    ++db_.profundidad_;
}

BaseDatos::Transaccion::~Transaccion() {
    if (hecha_) return;
    --db_.profundidad_;
    try {
        if (anidada_)
            db_.ejecutar("ROLLBACK TO " + punto_ + "; RELEASE " + punto_);
        else
            db_.ejecutar("ROLLBACK");
    } catch (...) {
    }
}

void BaseDatos::Transaccion::confirmar() {
    if (hecha_) return;
    if (anidada_)
        db_.ejecutar("RELEASE " + punto_);
    else
        db_.ejecutar("COMMIT");
    hecha_ = true;
    --db_.profundidad_;
}

// ---------------------------------------------------------------- values

std::optional<double> decimalDeTexto(const std::string &texto) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    const QString t = QString::fromStdString(texto);
    if (!re.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

namespace {

[[noreturn]] void valorInvalido(const Columna &c, const std::string &tipo, const Json &v) {
    throw BackendError(codigos::valorInvalido,
                       "invalid input syntax for type " + tipo + ": \"" +
                           (v.is_string() ? v.get<std::string>() : v.dump()) + "\"",
                       "columna " + c.nombre);
}

// ASCII letters only (what uuids and booleans are read from), whatever the process's locale.
std::string minus(std::string s) {
    for (auto &ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

}  // namespace

namespace {

// Well-formed UTF-8 without NUL: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool esUtf8(const std::string &texto) {
    const auto *p = reinterpret_cast<const unsigned char *>(texto.data());
    const size_t n = texto.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t largo;
        unsigned minimo, cp;
        if ((c & 0xE0) == 0xC0)
            largo = 2, minimo = 0x80, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            largo = 3, minimo = 0x800, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            largo = 4, minimo = 0x10000, cp = c & 0x07;
        else
            return false;
        if (i + largo > n) return false;
        for (size_t j = 1; j < largo; ++j) {
            if ((p[i + j] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + j] & 0x3F);
        }
        if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += largo;
    }
    return true;
}

}  // namespace

void comprobarUtf8(const std::string &texto, std::string_view que, std::string_view nombre) {
    if (!esUtf8(texto))
        throw BackendError("22021", "invalid byte sequence for encoding \"UTF8\"",
                           std::string(que) + std::string(nombre));
}

namespace {

// A text of a JSON body: 22021 when it is not UTF-8, 22P05 when it is but holds NUL.
void comprobarTextoCuerpo(const std::string &texto, std::string_view que, std::string_view nombre) {
    if (esUtf8(texto)) return;
    std::string sinNul = texto;
    sinNul.erase(std::remove(sinNul.begin(), sinNul.end(), '\0'), sinNul.end());
    if (!esUtf8(sinNul)) comprobarUtf8(texto, que, nombre);
    throw BackendError("22P05", "unsupported Unicode escape sequence",
                       "\\u0000 cannot be converted to text. " + std::string(que) +
                           std::string(nombre));
}

template <class Comprobar> void recorrerTextos(const Json &v, const Comprobar &comprobar) {
    if (v.is_string()) {
        comprobar(v.get_ref<const std::string &>());
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            comprobar(it.key());
            recorrerTextos(it.value(), comprobar);
        }
    } else if (v.is_array()) {
        for (const Json &e : v) recorrerTextos(e, comprobar);
    }
}

}  // namespace

void comprobarTextosParametro(const Json &v, std::string_view que, std::string_view nombre) {
    recorrerTextos(v, [&](const std::string &t) { comprobarUtf8(t, que, nombre); });
}

void comprobarTextosJson(const Json &v, std::string_view que, std::string_view nombre) {
    recorrerTextos(v, [&](const std::string &t) {
        if (t.find('\0') == std::string::npos) return comprobarUtf8(t, que, nombre);
        std::string sinNul = t;
        sinNul.erase(std::remove(sinNul.begin(), sinNul.end(), '\0'), sinNul.end());
        comprobarUtf8(sinNul, que, nombre);
    });
}

void comprobarTextosCuerpo(const Json &v, std::string_view que, std::string_view nombre) {
    recorrerTextos(v, [&](const std::string &t) { comprobarTextoCuerpo(t, que, nombre); });
}

Json filasDeSentencia(const Tabla &t, Sentencia &s, bool ilegiblesNulos) {
    Json filas = Json::array();
    while (s.paso()) {
        Json fila = Json::object();
        for (int i = 0; i < s.columnas(); ++i) {
            const std::string nombre = s.nombreColumna(i);
            const Columna *c = t.columna(nombre);
            if (!c) continue;
            if (!ilegiblesNulos) {
                fila[nombre] = decodificar(*c, s, i);
                continue;
            }
            try {
                Json valor = decodificar(*c, s, i);
                const bool numero = c->tipo == TipoColumna::Entero || c->tipo == TipoColumna::Real;
                if (numero && valor.is_string())
                    throw BackendError(codigos::valorInvalido,
                                       "La columna «" + c->nombre + "» guarda texto: \"" +
                                           valor.get<std::string>() + "\"",
                                       "columna " + c->nombre);
                fila[nombre] = std::move(valor);
            } catch (const BackendError &e) {
                qCWarning(lcModelos, "%s (tabla %s): se lee sin valor", e.what(), t.nombre.c_str());
                fila[nombre] = nullptr;
            }
        }
        filas.push_back(std::move(fila));
    }
    return filas;
}

Disparadores disparadoresConPrefijo(BaseDatos &db, const std::string &prefijo) {
    Disparadores r;
    Sentencia s = db.preparar(
        "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, ?) = ?");
    s.enlazar(1, static_cast<long long>(prefijo.size()));
    s.enlazar(2, prefijo);
    while (s.paso()) r[s.texto(0)] = s.texto(1);
    return r;
}

void rehacerDisparadores(BaseDatos &db, const Disparadores &deseados,
                         const Disparadores &existentes) {
    for (const auto &[nombre, sql] : deseados) {
        const auto it = existentes.find(nombre);
        if (it != existentes.end() && it->second == sql) continue;
        db.ejecutar("DROP TRIGGER IF EXISTS " + citar(nombre));
        db.ejecutar(sql);
    }
}

namespace {

// True when `t` is already the canonical form of a valid instant
// ("2025-02-28T23:00:00.000Z"), as the program itself writes them.
bool esInstanteCanonico(const std::string &t) {
    static constexpr std::string_view molde = "0000-00-00T00:00:00.000Z";
    if (t.size() != molde.size()) return false;
    for (size_t i = 0; i < molde.size(); ++i) {
        const bool digito = t[i] >= '0' && t[i] <= '9';
        if (molde[i] == '0' ? !digito : t[i] != molde[i]) return false;
    }
    auto numero = [&t](size_t desde, size_t n) {
        int v = 0;
        for (size_t i = desde; i < desde + n; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    return QDate::isValid(numero(0, 4), numero(5, 2), numero(8, 2)) && numero(11, 2) < 24 &&
           numero(14, 2) < 60 && numero(17, 2) < 60;
}

// The range of an integer column's declared type: integer 32 bits, smallint 16, bigint 64.
struct RangoEntero {
    long long minimo;
    long long maximo;
    const char *nombre;
};
RangoEntero rangoEntero(const Columna &c) {
    if (c.tipoPg == "bigint")
        return {std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(),
                "bigint"};
    if (c.tipoPg == "smallint") return {-32768, 32767, "smallint"};
    return {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "integer"};
}

}  // namespace

std::optional<std::string> normalizarInstante(const std::string &texto) {
    if (esInstanteCanonico(texto)) return texto;
    QString t = QString::fromStdString(texto).trimmed();
    if (t.isEmpty()) return std::nullopt;
    t.replace(' ', 'T');
    // PostgreSQL writes "+00" for a whole-hour offset; Qt wants "+00:00".
    static const QRegularExpression horaCorta(QStringLiteral("([+-]\\d\\d)$"));
    t.replace(horaCorta, QStringLiteral("\\1:00"));
    // Qt reads at most milliseconds: cut longer fractions.
    static const QRegularExpression fraccion(QStringLiteral("(\\.\\d{3})\\d+"));
    t.replace(fraccion, QStringLiteral("\\1"));
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) {
        QDate soloFecha = QDate::fromString(t, Qt::ISODate);
        if (!soloFecha.isValid()) return std::nullopt;
        d = QDateTime(soloFecha, QTime(0, 0), Qt::UTC);
    }
    if (d.timeSpec() == Qt::LocalTime) d.setTimeSpec(Qt::UTC);
    return d.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

namespace {

// The characters `texto` takes in JSON text, quoted and escaped as dump() writes it.
std::size_t longitudDeTexto(const std::string &texto) {
    std::size_t n = 2;
    for (const char c : texto) {
        const auto u = static_cast<unsigned char>(c);
        n += c == '"' || c == '\\' ? 2 : u < 0x20 ? 6 : 1;
    }
    return n;
}

// The characters `v` takes in JSON text as dump() writes it, or a few more: a number is
// given the most any number takes.
std::size_t longitudDeJson(const Json &v) {
    constexpr std::size_t kNumero = 32;
    switch (v.type()) {
    case Json::value_t::object: {
        std::size_t n = 2 + (v.empty() ? 0 : v.size() - 1);
        for (const auto &[clave, valor] : v.items())
            n += longitudDeTexto(clave) + 1 + longitudDeJson(valor);
        return n;
    }
    case Json::value_t::array: {
        std::size_t n = 2 + (v.empty() ? 0 : v.size() - 1);
        for (const Json &x : v) n += longitudDeJson(x);
        return n;
    }
    case Json::value_t::string:
        return longitudDeTexto(v.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return 5;
    case Json::value_t::null:
        return 4;
    default:
        return kNumero;
    }
}

// `v` as dump() writes it, into a text given its room beforehand: the chapters of a
// budget of thousands of items are megabytes, and a text growing as it is written
// copies itself over and over.
std::string volcar(const Json &v) {
    std::string texto;
    texto.reserve(longitudDeJson(v));
    nlohmann::detail::serializer<Json> escritor(nlohmann::detail::output_adapter<char>(texto), ' ');
    escritor.dump(v, false, false, 0);
    return texto;
}

}  // namespace

Valor codificar(const Columna &c, const Json &v) {
    if (v.is_null()) return std::monostate{};
    // Every text given is checked first, whatever the column's type: the messages below
    // quote it, and JSON is written only from valid UTF-8.
    if (v.is_string()) comprobarTextoCuerpo(v.get_ref<const std::string &>(), "columna ", c.nombre);
    switch (c.tipo) {
    case TipoColumna::Texto:
        if (v.is_string()) return v.get_ref<const std::string &>();
        if (v.is_number() || v.is_boolean()) return v.dump();
        valorInvalido(c, "text", v);
    case TipoColumna::Uuid:
        if (v.is_string() && qx::esUuid(v.get_ref<const std::string &>()))
            return minus(v.get_ref<const std::string &>());
        valorInvalido(c, "uuid", v);
    case TipoColumna::Entero: {
        std::optional<long long> n;
        bool fuera = false;
        if (v.is_number_unsigned()) {
            if (v.get<unsigned long long>() >
                static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                fuera = true;
            else
                n = static_cast<long long>(v.get<unsigned long long>());
        } else if (v.is_number_integer()) {
            n = v.get<long long>();
        } else if (v.is_number_float()) {
            const double d = v.get<double>();
            if (!std::isfinite(d) || d != std::trunc(d)) valorInvalido(c, "integer", v);
            // PostgreSQL rounds a real given for an integer; these are whole already.
            if (std::fabs(d) >= 9.2e18)
                fuera = true;
            else
                n = static_cast<long long>(d);
        } else if (v.is_string()) {
            const std::string &t = v.get_ref<const std::string &>();
            try {
                size_t fin = 0;
                const long long leido = std::stoll(t, &fin);
                if (fin == t.size()) n = leido;
            } catch (const std::out_of_range &) {
                fuera = true;
            } catch (...) {
            }
        }
        if (!n && !fuera) valorInvalido(c, "integer", v);
        const RangoEntero rango = rangoEntero(c);
        if (fuera || *n < rango.minimo || *n > rango.maximo)
            throw BackendError("22003",
                               "value \"" + (v.is_string() ? v.get<std::string>() : v.dump()) +
                                   "\" is out of range for type " + rango.nombre,
                               "columna " + c.nombre);
        return *n;
    }
    case TipoColumna::Real: {
        // SQLite would keep NaN as null: a value that is not a finite number is refused,
        // and a text is read only as a plain decimal ("0x10" is not 16).
        std::optional<double> d;
        if (v.is_number()) d = v.get<double>();
        if (v.is_string()) d = decimalDeTexto(v.get<std::string>());
        if (d && std::isfinite(*d)) return *d;
        if (v.is_number())
            throw BackendError(codigos::valorInvalido,
                               "invalid input for type double precision: not a finite number",
                               "columna " + c.nombre);
        valorInvalido(c, "double precision", v);
    }
    case TipoColumna::Booleano:
        if (v.is_boolean()) return static_cast<long long>(v.get<bool>() ? 1 : 0);
        if (v.is_string()) {
            std::string s = minus(v.get<std::string>());
            if (s == "true" || s == "t") return 1LL;
            if (s == "false" || s == "f") return 0LL;
        }
        valorInvalido(c, "boolean", v);
    case TipoColumna::Json:
        // Empty lists and objects are common in rows and need no serializer.
        if (v.empty() && v.is_array()) return std::string("[]");
        if (v.empty() && v.is_object()) return std::string("{}");
        comprobarTextosCuerpo(v, "columna ", c.nombre);
        // JSON would write NaN and infinity as null: a price or quantity lost unseen.
        if (!numerosFinitos(v))
            throw BackendError(codigos::valorInvalido,
                               "invalid input for type json: not a finite number",
                               "columna " + c.nombre);
        return volcar(v);
    case TipoColumna::Instante:
        if (v.is_string())
            if (auto n = normalizarInstante(v.get<std::string>())) return *n;
        throw BackendError("22007",
                           "invalid input syntax for type timestamp with time zone: " + v.dump(),
                           "columna " + c.nombre);
    case TipoColumna::Fecha:
        if (v.is_string()) {
            QString s = QString::fromStdString(v.get<std::string>()).left(10);
            QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid()) return d.toString(Qt::ISODate).toStdString();
        }
        throw BackendError("22007", "invalid input syntax for type date: " + v.dump(),
                           "columna " + c.nombre);
    }
    return std::monostate{};
}

namespace {

// `crudo` as a message quotes it (JSON has no infinite number to write).
std::string textoGuardado(const Json &crudo) {
    if (crudo.is_string()) return "\"" + crudo.get<std::string>() + "\"";
    if (crudo.is_number_float() && !std::isfinite(crudo.get<double>()))
        return std::isnan(crudo.get<double>()) ? "NaN" : (crudo.get<double>() > 0 ? "+∞" : "−∞");
    return crudo.dump();
}

// A stored value the column's type cannot hold: a file written by another program may
// keep anything in any column. Refused as PostgreSQL refuses such a value, naming the
// column, never converted into another number.
[[noreturn]] void guardadoIlegible(const Columna &c, const char *que, const Json &crudo) {
    throw BackendError(std::string_view(que) == "texto" ? codigos::valorInvalido : "22003",
                       "La columna «" + c.nombre + "» guarda " + que + ": " + textoGuardado(crudo),
                       "columna " + c.nombre);
}

// The whole number a stored number stands for (a real is truncated). One outside the
// 64-bit range (or not finite) is an error, never a conversion the language leaves
// undefined.
long long enteroGuardado(const Columna &c, const Json &crudo) {
    if (crudo.is_number_integer()) return crudo.get<long long>();
    const double d = crudo.get<double>();
    constexpr double kLimite = 9223372036854775808.0;  // 2^63
    if (!(d >= -kLimite && d < kLimite))
        guardadoIlegible(c, "un número que no cabe en un entero", crudo);
    return static_cast<long long>(d);
}

// The same, within the range of the integer column's declared type.
long long enteroEnRango(const Columna &c, const Json &crudo) {
    const long long n = enteroGuardado(c, crudo);
    const RangoEntero rango = rangoEntero(c);
    if (n < rango.minimo || n > rango.maximo)
        guardadoIlegible(c, "un número fuera del rango de su tipo", crudo);
    return n;
}

}  // namespace

Json decodificar(const Columna &c, const Json &crudo) {
    if (crudo.is_null()) return nullptr;
    switch (c.tipo) {
    case TipoColumna::Entero:
        if (crudo.is_number()) return enteroEnRango(c, crudo);
        guardadoIlegible(c, "texto", crudo);
    case TipoColumna::Real:
        if (!crudo.is_number()) guardadoIlegible(c, "texto", crudo);
        if (!std::isfinite(crudo.get<double>()))
            guardadoIlegible(c, "un número que no es finito", crudo);
        return crudo.get<double>();
    case TipoColumna::Booleano:
        if (crudo.is_number()) return enteroGuardado(c, crudo) != 0;
        break;
    case TipoColumna::Json:
        if (crudo.is_string()) {
            // The empty list or object most rows keep, without a parser for each row.
            const std::string &texto = crudo.get_ref<const std::string &>();
            if (texto == "[]") return Json::array();
            if (texto == "{}") return Json::object();
            auto j = Json::parse(texto, nullptr, false);
            if (!j.is_discarded()) return j;
        }
        return crudo;
    default:
        if (crudo.is_string()) return crudo;
        return crudo.dump();
    }
    return crudo;
}

Json decodificar(const Columna &c, const Sentencia &s, int i) {
    Json crudo = s.crudo(i);
    switch (c.tipo) {
    case TipoColumna::Entero:
    case TipoColumna::Real:
        // A text where a number belongs is handed over as read: the reader of the row
        // refuses that row alone, and a list keeps its other rows.
        if (crudo.is_string()) return crudo;
        return decodificar(c, crudo);
    case TipoColumna::Booleano:
    case TipoColumna::Json:
        return decodificar(c, crudo);
    default:
        // A text is handed over as read, not copied.
        if (crudo.is_string()) return crudo;
        return decodificar(c, crudo);
    }
}

}  // namespace qx::sqlite
