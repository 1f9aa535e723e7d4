#include "core/backend/sqlite/sqlite_realtime.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_consulta.h"
#include "core/platform/clock.h"
#include "core/util/categorias_log.h"
#include "core/util/uuid.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QMetaObject>
#include <QPointer>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace qx::sqlite {

namespace {

// json_object() takes at most 127 arguments in this SQLite: wider tables are logged as
// an array of objects of at most this many columns each, merged back when read.
constexpr size_t columnasPorTramo = 60;
// Log rows older than this are removed, at most once per `intervaloPoda`, at most
// `filasPorPoda` rows a round: the next round (one tick later) goes on with the rest.
constexpr std::chrono::seconds retencion{60};
constexpr std::chrono::seconds intervaloPoda{5};
constexpr int filasPorPoda = 200;
constexpr const char *ahoraSql = "strftime('%Y-%m-%dT%H:%M:%fZ','now')";
constexpr const char *prefijoDisparador = "_qx_rt_";
// qx_escritura_masiva(tabla): true on a connection while it writes `tabla` in bulk; the
// trigger then logs nothing, and the writer logs the rows itself (EscrituraMasiva).
constexpr const char *funcionMasiva = "qx_escritura_masiva";
// Rows read per statement when light log entries are completed from their tables.
constexpr size_t filasPorLecturaLigera = 500;

std::string literal(const std::string &s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// json_object('a', NEW."a", ...) of a table's columns (or an array of such objects).
std::string objetoFila(const Tabla &t, const char *fila) {
    std::vector<std::string> tramos;
    for (size_t i = 0; i < t.columnas.size(); i += columnasPorTramo) {
        std::string s = "json_object(";
        for (size_t j = i; j < std::min(t.columnas.size(), i + columnasPorTramo); ++j) {
            if (j > i) s += ", ";
            s += literal(t.columnas[j].nombre) + ", " + fila + "." + citar(t.columnas[j].nombre);
        }
        tramos.push_back(s + ")");
    }
    if (tramos.size() == 1) return tramos.front();
    std::string s = "json_array(";
    for (size_t i = 0; i < tramos.size(); ++i) s += (i ? ", " : "") + tramos[i];
    return s + ")";
}

Disparadores disparadoresDeseados(const Esquema &esquema) {
    Disparadores out;
    struct Op {
        const char *sufijo;
        const char *evento;
        const char *tipo;
        bool nuevo;
        bool anterior;
    };
    static const Op ops[] = {{"ins", "INSERT", "INSERT", true, false},
                             {"upd", "UPDATE", "UPDATE", true, true},
                             {"del", "DELETE", "DELETE", false, true}};
    for (const auto &t : esquema.tablas()) {
        if (t.columnas.empty()) continue;
        auto nuevo = [&t](const Op &op) -> std::string {
            return op.nuevo ? objetoFila(t, "NEW") : std::string("NULL");
        };
        // The inserts of a bulk write of the table are logged by the writer, in one go.
        auto cuando = [&t](const Op &op) -> std::string {
            if (!op.nuevo || op.anterior) return {};
            return std::string(" WHEN NOT ") + funcionMasiva + "(" + literal(t.nombre) + ")";
        };
        for (const auto &op : ops) {
            const std::string nombre = prefijoDisparador + t.nombre + "_" + op.sufijo;
            // Written exactly as SQLite keeps it in sqlite_master, so an unchanged trigger
            // is recognised and left alone.
            out[nombre] = "CREATE TRIGGER " + citar(nombre) + " AFTER " + op.evento + " ON " +
                          citar(t.nombre) + cuando(op) +
                          " BEGIN INSERT INTO _qx_cambios (tabla, tipo, fila, nuevo, anterior, "
                          "creado) VALUES (" +
                          literal(t.nombre) + ", '" + op.tipo + "', " + (op.nuevo ? "NEW" : "OLD") +
                          ".rowid, " + nuevo(op) + ", " +
                          (op.anterior ? objetoFila(t, "OLD") : std::string("NULL")) + ", " +
                          ahoraSql + "); END";
        }
    }
    return out;
}

// A logged row (raw SQLite values as JSON) → a record decoded by the columns' types.
Json decodificarFila(const Tabla &t, const std::string &texto) {
    Json crudo = Json::parse(texto, nullptr, false);
    if (crudo.is_discarded()) return Json::object();
    if (crudo.is_array()) {
        Json unido = Json::object();
        for (const auto &parte : crudo)
            if (parte.is_object())
                for (auto it = parte.begin(); it != parte.end(); ++it) unido[it.key()] = it.value();
        crudo = std::move(unido);
    }
    if (!crudo.is_object()) return Json::object();
    Json fila = Json::object();
    for (const auto &c : t.columnas) {
        auto it = crudo.find(c.nombre);
        fila[c.nombre] = it == crudo.end() ? Json(nullptr) : decodificar(c, *it);
    }
    return fila;
}

std::optional<ChangeType> tipoCambio(const std::string &s) {
    if (s == "INSERT") return ChangeType::Insert;
    if (s == "UPDATE") return ChangeType::Update;
    if (s == "DELETE") return ChangeType::Delete;
    return std::nullopt;
}

// The last position handed out in a log table: its AUTOINCREMENT counter, which never
// goes back, even when pruning has emptied the table.
long long maximoSeq(BaseDatos &db, const char *tabla) {
    auto s = db.preparar(
        std::string("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?), 0), "
                    "coalesce((SELECT max(seq) FROM ") +
        tabla + "), 0))");
    s.enlazar(1, std::string(tabla));
    s.paso();
    return s.entero(0);
}

// qx_escritura_masiva(tabla): whether `tabla` is the table the connection writes in bulk
// now, its user data (empty when none).
void funcionEscrituraMasiva(sqlite3_context *ctx, int, sqlite3_value **args) {
    const auto *tabla = static_cast<const std::string *>(sqlite3_user_data(ctx));
    const auto *nombre = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    sqlite3_result_int(ctx, tabla && nombre && !tabla->empty() && *tabla == nombre ? 1 : 0);
}

// Registers qx_escritura_masiva on the connection; the table name it reads lives as long
// as the connection does.
std::string *registrarEscrituraMasiva(BaseDatos &db) {
    auto *tabla = new std::string();
    const int rc =
        sqlite3_create_function_v2(db.handle(), funcionMasiva, 1, SQLITE_UTF8 | SQLITE_INNOCUOUS,
                                   tabla, funcionEscrituraMasiva, nullptr, nullptr,
                                   [](void *p) { delete static_cast<std::string *>(p); });
    if (rc != SQLITE_OK) lanzarError(db.handle(), rc, funcionMasiva);
    return tabla;
}

// A read transaction, when none is open: what is read inside sees one state of the file.
class LecturaUnica {
public:
    explicit LecturaUnica(BaseDatos &db)
        : db_(db), propia_(sqlite3_get_autocommit(db.handle()) != 0) {
        if (propia_) db_.ejecutar("BEGIN");
    }
    ~LecturaUnica() {
        if (!propia_) return;
        try {
            db_.ejecutar("COMMIT");
        } catch (...) {
        }
    }
    LecturaUnica(const LecturaUnica &) = delete;
    LecturaUnica &operator=(const LecturaUnica &) = delete;

private:
    BaseDatos &db_;
    bool propia_;
};

// SQLite's order of two stored values of one column (NULLs are placed by the caller):
// numbers (and booleans, stored as 0/1) before texts, texts byte by byte.
int compararValores(const Json &a, const Json &b) {
    auto clase = [](const Json &v) { return v.is_string() ? 2 : 1; };
    if (clase(a) != clase(b)) return clase(a) < clase(b) ? -1 : 1;
    if (a.is_string()) {
        const int c = a.get_ref<const std::string &>().compare(b.get_ref<const std::string &>());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    auto numero = [](const Json &v) {
        return v.is_boolean() ? (v.get<bool>() ? 1.0 : 0.0) : v.get<double>();
    };
    if (a.is_number_integer() && b.is_number_integer()) {
        const long long x = a.get<long long>(), y = b.get<long long>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = numero(a), y = numero(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

template <typename F> void protegido(const char *que, F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        qCWarning(lcTiempoReal, "fallo en %s: %s", que, e.what());
    } catch (...) {
        qCWarning(lcTiempoReal, "fallo desconocido en %s", que);
    }
}

struct Nucleo;

class FlujoSqlite final : public RowStream {
public:
    FlujoSqlite(Nucleo *nucleo, StreamSpec spec) : nucleo_(nucleo), spec_(std::move(spec)) {}
    ~FlujoSqlite() override;

    // Reads the whole current list and emits it (or the failure).
    void releer();
    // True when the logged change `seq` of `tabla` is not in the list yet.
    bool afectadoPor(long long seq, const std::string &tabla) const {
        // Not read yet, or already part of the last full read.
        return leidoHasta_ >= 0 && seq > leidoHasta_ && tabla == spec_.table;
    }
    // Brings the list up to date with the rows `rowids` as they stand now (each may have
    // entered, changed, left the filter or gone) and emits the whole list when it
    // changed. Falls back to a full read when the rows cannot be placed.
    void actualizarFilas(std::vector<long long> rowids);

    Nucleo *nucleo_;
    StreamSpec spec_;
    // The log position of the last full read: changes up to it are in the list.
    long long leidoHasta_ = -1;

private:
    std::vector<Filter> filtros() const {
        std::vector<Filter> f;
        if (spec_.eqColumn) f.push_back(Filter{*spec_.eqColumn, FilterOp::Eq, spec_.eqValue});
        return f;
    }
    // True when row `a` (with rowid `ra`) comes before row `b` in the list.
    bool antes(const Json &a, long long ra, const Json &b, long long rb) const;

    // The list as last emitted, with each row's rowid.
    Json filas_ = Json::array();
    std::vector<long long> rowids_;
};

class CanalSqlite final : public RealtimeChannel, public std::enable_shared_from_this<CanalSqlite> {
public:
    CanalSqlite(Nucleo *nucleo, std::string nombre)
        : RealtimeChannel(std::move(nombre)), nucleo_(nucleo) {}

    QCoro::Task<void> subscribe() override;
    QCoro::Task<void> sendBroadcast(std::string event, Json payload) override;
    ChannelStatus status() const override { return estado_; }

    void fijarEstado(ChannelStatus e) {
        if (estado_ == e) return;
        estado_ = e;
        Q_EMIT statusChanged(e);
    }

    // Runs the matching change handlers one by one: a handler that throws does not keep
    // the others from running.
    void entregarCambio(const RowChange &change, const QPointer<QObject> &vigia) {
        const auto subs = changeSubs();
        for (const auto &s : subs) {
            if (s.filter.table != change.table) continue;
            if (!s.filter.types.empty() && std::find(s.filter.types.begin(), s.filter.types.end(),
                                                     change.type) == s.filter.types.end())
                continue;
            if (!cumpleFiltro(s.filter, change)) continue;
            QPointer<CanalSqlite> yo(this);
            protegido("un manejador de cambios", [&] { s.handler(change); });
            if (!vigia || !yo || estado_ != ChannelStatus::Subscribed) return;
        }
    }
    // True when some handler listens to changes of `tabla`.
    bool escucha(const std::string &tabla) const {
        const auto &subs = changeSubs();
        return std::any_of(subs.begin(), subs.end(),
                           [&](const ChangeSub &s) { return s.filter.table == tabla; });
    }
    void entregarDifusion(const std::string &evento, const Json &carga) {
        protegido("un manejador de difusión", [&] { despacharBroadcast(evento, carga); });
    }

    Nucleo *nucleo_;
    ChannelStatus estado_ = ChannelStatus::Closed;
    // Log positions at subscription: older entries are not delivered to this channel.
    long long desdeCambio_ = 0;
    long long desdeDifusion_ = 0;
};

struct Nucleo {
    Nucleo(SqliteRealtime *self, SqliteBackend &backend, BaseDatos &db, const Esquema &esquema,
           std::chrono::milliseconds intervalo)
        : self(self), backend(backend), db(db), esquema(esquema), intervalo(intervalo),
          origen(nuevoUuid()) {}

    SqliteRealtime *self;
    SqliteBackend &backend;
    BaseDatos &db;
    const Esquema &esquema;
    std::chrono::milliseconds intervalo;
    std::string origen;  // tells this instance's broadcasts apart from other senders'
    QTimer temporizador;

    long long ultimoCambio = 0;
    long long ultimaDifusion = 0;
    long long version = -1;
    bool instalado = false;
    // The table the connection writes in bulk now, empty when none (owned by the
    // connection).
    std::string *masiva = nullptr;
    bool sondeoEnCola = false;
    bool pendiente = false;  // a look was asked for and could not run yet
    bool entregando = false;
    bool repetir = false;
    QDateTime ultimaPoda;

    std::vector<FlujoSqlite *> flujos;
    std::vector<std::shared_ptr<CanalSqlite>> canales;  // registered (not removed) channels
    std::vector<std::weak_ptr<CanalSqlite>> creados;    // every channel handed out

    void olvidar(FlujoSqlite *f) {
        flujos.erase(std::remove(flujos.begin(), flujos.end(), f), flujos.end());
    }
    void podar();
};

FlujoSqlite::~FlujoSqlite() {
    if (nucleo_) nucleo_->olvidar(this);
}

void FlujoSqlite::releer() {
    if (!nucleo_) return;
    const Tabla *t = nucleo_->esquema.tabla(spec_.table);
    try {
        if (!t) tablaOError(nucleo_->esquema, spec_.table);
        std::vector<OrderBy> orden;
        if (spec_.order) orden.push_back(*spec_.order);
        std::vector<long long> rowids;
        Json filas;
        {
            LecturaUnica lectura(nucleo_->db);
            leidoHasta_ = maximoSeq(nucleo_->db, "_qx_cambios");
            filas = filasConRowid(nucleo_->db, *t, filtros(), orden, rowids);
        }
        filas_ = std::move(filas);
        rowids_ = std::move(rowids);
    } catch (const BackendError &e) {
        Q_EMIT error(e);
        return;
    } catch (const std::exception &e) {
        Q_EMIT error(BackendError("XX000", e.what()));
        return;
    }
    Q_EMIT datos(filas_);
}

bool FlujoSqlite::antes(const Json &a, long long ra, const Json &b, long long rb) const {
    if (spec_.order) {
        const OrderBy &o = *spec_.order;
        const Json &x = a.contains(o.column) ? a.at(o.column) : Json();
        const Json &y = b.contains(o.column) ? b.at(o.column) : Json();
        const bool nulosPrimero = o.nullsFirst.value_or(!o.ascending);
        if (x.is_null() != y.is_null()) return x.is_null() == nulosPrimero;
        if (!x.is_null()) {
            const int c = compararValores(x, y);
            if (c != 0) return o.ascending ? c < 0 : c > 0;
        }
    }
    return ra < rb;
}

void FlujoSqlite::actualizarFilas(std::vector<long long> rowids) {
    if (!nucleo_ || leidoHasta_ < 0) return;
    const Tabla *t = nucleo_->esquema.tabla(spec_.table);
    const Columna *columnaOrden = t && spec_.order ? t->columna(spec_.order->column) : nullptr;
    // A list ordered by a JSON column is read whole: its stored text is what SQLite orders.
    constexpr size_t maximoPorLectura = 500;
    if (!t || (spec_.order && (!columnaOrden || columnaOrden->tipo == TipoColumna::Json)) ||
        rowids.size() > maximoPorLectura) {
        releer();
        return;
    }
    std::sort(rowids.begin(), rowids.end());
    rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
    std::vector<long long> leidos;
    Json filas;
    try {
        filas = filasConRowid(nucleo_->db, *t, filtros(), {}, leidos, &rowids);
    } catch (const std::exception &) {
        releer();
        return;
    }
    CambioFilas cambio;
    // Out with the rows' old versions...
    for (size_t i = rowids_.size(); i-- > 0;) {
        if (!std::binary_search(rowids.begin(), rowids.end(), rowids_[i])) continue;
        filas_.erase(filas_.begin() + static_cast<std::ptrdiff_t>(i));
        rowids_.erase(rowids_.begin() + static_cast<std::ptrdiff_t>(i));
        cambio.quitadas.push_back(i);
    }
    // ...and in with the current ones, each at its place.
    for (size_t j = 0; j < leidos.size(); ++j) {
        size_t bajo = 0, alto = rowids_.size();
        while (bajo < alto) {
            const size_t medio = (bajo + alto) / 2;
            if (antes(filas_[medio], rowids_[medio], filas[j], leidos[j]))
                bajo = medio + 1;
            else
                alto = medio;
        }
        cambio.puestas.emplace_back(bajo, filas[j]);
        filas_.insert(filas_.begin() + static_cast<std::ptrdiff_t>(bajo), std::move(filas[j]));
        rowids_.insert(rowids_.begin() + static_cast<std::ptrdiff_t>(bajo), leidos[j]);
    }
    if (cambio.quitadas.empty() && cambio.puestas.empty()) return;
    QPointer<FlujoSqlite> vivo(this);
    Q_EMIT this->cambio(cambio);
    if (vivo) Q_EMIT datos(filas_);
}

QCoro::Task<void> CanalSqlite::subscribe() {
    if (estado_ == ChannelStatus::Subscribed) co_return;
    if (!nucleo_) throw BackendError("realtime", "El canal ya no tiene conexión");
    desdeCambio_ = maximoSeq(nucleo_->db, "_qx_cambios");
    desdeDifusion_ = maximoSeq(nucleo_->db, "_qx_difusion");
    auto &lista = nucleo_->canales;
    if (std::none_of(lista.begin(), lista.end(), [this](const auto &c) { return c.get() == this; }))
        lista.push_back(shared_from_this());
    fijarEstado(ChannelStatus::Subscribed);
}

QCoro::Task<void> CanalSqlite::sendBroadcast(std::string event, Json payload) {
    if (!nucleo_) throw BackendError("realtime", "El canal ya no tiene conexión");
    comprobarTextosParametro(Json(event), "evento de ", nombre());
    // The payload is JSON: "\u0000" is valid there, bytes that are not UTF-8 are not.
    comprobarTextosJson(payload, "difusión de ", nombre());
    nucleo_->db.ejecutar(
        std::string("INSERT INTO _qx_difusion (canal, evento, carga, origen, creado) "
                    "VALUES (?, ?, ?, ?, ") +
            ahoraSql + ")",
        {nombre(), event, payload.dump(), nucleo_->origen});
    nucleo_->self->escrituraLocal();
    co_return;
}

void Nucleo::podar() {
    // "Now" comes from the injectable clock, so tests can make an instance sleep past
    // the retention.
    const QDateTime ahora = Clock::actual().now();
    if (ultimaPoda.isValid() &&
        ultimaPoda.msecsTo(ahora) < std::chrono::milliseconds(intervaloPoda).count() &&
        ultimaPoda <= ahora)
        return;
    if (sqlite3_get_autocommit(db.handle()) == 0) return;
    ultimaPoda = ahora;
    // Never wait for another process's lock here: the next round will do it. Nor for the
    // disk: this runs on the window's thread, and a commit flushed to disk may hold it for
    // tens of milliseconds on a busy machine. A prune a power cut undoes is done again by
    // the next round, so it is committed without the flush (the next flushed commit
    // carries it; in WAL mode that never harms the file).
    long long espera = 0, sincronia = 0;
    std::string diario;
    {
        auto s = db.preparar("PRAGMA busy_timeout");
        if (s.paso()) espera = s.entero(0);
        auto t = db.preparar("PRAGMA synchronous");
        if (t.paso()) sincronia = t.entero(0);
        auto j = db.preparar("PRAGMA journal_mode");
        if (j.paso()) diario = j.texto(0);
    }
    sqlite3_busy_timeout(db.handle(), 0);
    const bool aflojar = sincronia > 1 && diario == "wal";  // above NORMAL, in WAL mode
    try {
        if (aflojar) db.ejecutar("PRAGMA synchronous=NORMAL");
        const std::string limite = ahora.addSecs(-retencion.count())
                                       .toUTC()
                                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
                                       .toStdString();
        // A round at a time: what is left goes in the next round, a tick later.
        long long borradas = 0;
        for (const char *tabla : {"_qx_cambios", "_qx_difusion"}) {
            db.ejecutar(std::string("DELETE FROM ") + tabla + " WHERE seq IN (SELECT seq FROM " +
                            tabla + " WHERE creado < ? ORDER BY creado LIMIT " +
                            std::to_string(filasPorPoda) + ")",
                        {limite});
            borradas = std::max(borradas, db.cambios());
        }
        if (borradas >= filasPorPoda) ultimaPoda = QDateTime();
    } catch (const std::exception &) {
    }
    try {
        if (aflojar) db.ejecutar("PRAGMA synchronous=" + std::to_string(sincronia));
    } catch (const std::exception &) {
    }
    sqlite3_busy_timeout(db.handle(), static_cast<int>(espera));
}

}  // namespace

struct SqliteRealtime::Impl : Nucleo {
    using Nucleo::Nucleo;
};

SqliteRealtime::SqliteRealtime(SqliteBackend &backend, BaseDatos &db, const Esquema &esquema,
                               std::chrono::milliseconds intervalo, QObject *parent)
    : QObject(parent), d_(std::make_unique<Impl>(this, backend, db, esquema, intervalo)) {
    d_->temporizador.setTimerType(Qt::PreciseTimer);
    d_->temporizador.setInterval(intervalo);
    connect(&d_->temporizador, &QTimer::timeout, this, [this] {
        try {
            const long long v = d_->db.versionDatos();
            if (v != d_->version || d_->pendiente) {
                d_->version = v;
                d_->pendiente = false;
                sondear();
            }
            d_->podar();
        } catch (const std::exception &e) {
            qCWarning(lcTiempoReal, "no se pudo consultar la base de datos: %s", e.what());
        }
    });
}

SqliteRealtime::~SqliteRealtime() {
    d_->temporizador.stop();
    for (auto *f : d_->flujos) f->nucleo_ = nullptr;
    for (auto &w : d_->creados)
        if (auto c = w.lock()) {
            c->nucleo_ = nullptr;
            c->fijarEstado(ChannelStatus::Closed);
        }
}

namespace {

constexpr const char *ddlTablasRegistro =
    "CREATE TABLE IF NOT EXISTS _qx_cambios (seq INTEGER PRIMARY KEY AUTOINCREMENT, tabla "
    "TEXT NOT NULL, "
    "tipo TEXT NOT NULL, fila INTEGER, nuevo TEXT, anterior TEXT, creado TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS _qx_difusion (seq INTEGER PRIMARY KEY AUTOINCREMENT, canal "
    "TEXT NOT NULL, "
    "evento TEXT NOT NULL, carga TEXT, origen TEXT NOT NULL, creado TEXT NOT NULL);"
    // Pruning finds the old rows by their time without reading the rows themselves: a
    // row's time comes after its records, which for a large row fill many pages.
    "CREATE INDEX IF NOT EXISTS _qx_cambios_creado ON _qx_cambios (creado);"
    "CREATE INDEX IF NOT EXISTS _qx_difusion_creado ON _qx_difusion (creado)";

}  // namespace

std::string *SqliteRealtime::prepararConexion(BaseDatos &db) {
    return registrarEscrituraMasiva(db);
}

void SqliteRealtime::instalar(bool esquemaAlDia) {
    auto &d = *d_;
    // Before the triggers that call it.
    if (!d.masiva) d.masiva = registrarEscrituraMasiva(d.db);
    if (!esquemaAlDia) {
        BaseDatos::Transaccion tx(d.db);
        d.db.ejecutar(ddlTablasRegistro);
        {
            // The changed row's rowid; a log made by an older version lacks the column.
            auto s = d.db.preparar(
                "SELECT count(*) FROM pragma_table_info('_qx_cambios') WHERE name = 'fila'");
            s.paso();
            const bool tiene = s.entero(0) > 0;
            if (!tiene) d.db.ejecutar("ALTER TABLE _qx_cambios ADD COLUMN fila INTEGER");
        }

        const auto deseados = disparadoresDeseados(d.esquema);
        const Disparadores existentes = disparadoresConPrefijo(d.db, prefijoDisparador);
        for (const auto &[nombre, sql] : existentes)
            if (!deseados.count(nombre)) d.db.ejecutar("DROP TRIGGER IF EXISTS " + citar(nombre));
        rehacerDisparadores(d.db, deseados, existentes);
        tx.confirmar();
    }
    // Only what happens from now on is delivered.
    d.ultimoCambio = maximoSeq(d.db, "_qx_cambios");
    d.ultimaDifusion = maximoSeq(d.db, "_qx_difusion");
    d.version = d.db.versionDatos();
    d.instalado = true;
    d.temporizador.start();
}

std::unique_ptr<RowStream> SqliteRealtime::stream(StreamSpec spec) {
    auto flujo = std::make_unique<FlujoSqlite>(d_.get(), std::move(spec));
    d_->flujos.push_back(flujo.get());
    // The first list is sent from the event loop, so the caller can connect first.
    FlujoSqlite *f = flujo.get();
    QTimer::singleShot(0, f, [f] { f->releer(); });
    return flujo;
}

std::shared_ptr<RealtimeChannel> SqliteRealtime::channel(std::string name) {
    auto canal = std::make_shared<CanalSqlite>(d_.get(), std::move(name));
    auto &creados = d_->creados;
    creados.erase(
        std::remove_if(creados.begin(), creados.end(), [](const auto &w) { return w.expired(); }),
        creados.end());
    creados.push_back(canal);
    d_->canales.push_back(canal);
    return canal;
}

void SqliteRealtime::quitarCanal(const std::shared_ptr<RealtimeChannel> &canal) {
    auto *propio = dynamic_cast<CanalSqlite *>(canal.get());
    if (!propio || propio->nucleo_ != d_.get()) return;
    auto &lista = d_->canales;
    lista.erase(std::remove_if(lista.begin(), lista.end(),
                               [&](const auto &c) { return c.get() == propio; }),
                lista.end());
    propio->fijarEstado(ChannelStatus::Closed);
}

SqliteRealtime::EscrituraMasiva::EscrituraMasiva(SqliteRealtime &realtime, std::string tabla)
    : EscrituraMasiva(realtime.d_->db, realtime.d_->masiva, std::move(tabla)) {}

SqliteRealtime::EscrituraMasiva::EscrituraMasiva(BaseDatos &db, std::string *masiva,
                                                 std::string tabla, ChangeType tipo)
    : db_(db), masiva_(tipo == ChangeType::Insert ? masiva : nullptr), tabla_(std::move(tabla)),
      tipo_(tipo) {
    if (masiva_) {
        antes_ = *masiva_;
        *masiva_ = tabla_;
    }
}

SqliteRealtime::EscrituraMasiva::~EscrituraMasiva() {
    if (masiva_) *masiva_ = antes_;
}

void SqliteRealtime::EscrituraMasiva::registrar() {
    if (filas_.empty()) return;
    std::string lista = "[";
    for (size_t i = 0; i < filas_.size(); ++i) {
        if (i) lista += ',';
        lista += std::to_string(filas_[i]);
    }
    lista += ']';
    // Light log rows, table and rowid, in the order written.
    db_.ejecutar(std::string("INSERT INTO _qx_cambios (tabla, tipo, fila, nuevo, anterior, creado) "
                             "SELECT ?, ?, value, NULL, NULL, ") +
                     ahoraSql + " FROM json_each(?) ORDER BY key",
                 {tabla_, std::string(tipo_ == ChangeType::Update ? "UPDATE" : "INSERT"), lista});
    filas_.clear();
}

void SqliteRealtime::escrituraLocal() {
    if (d_->sondeoEnCola) return;
    d_->sondeoEnCola = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            d_->sondeoEnCola = false;
            sondear();
        },
        Qt::QueuedConnection);
}

namespace {

struct CambioLeido {
    long long seq;
    std::optional<long long> fila;
    RowChange cambio;
    // An insert or update logged by a bulk write: its row is read from the table when a
    // channel listens; one that is gone by then is not delivered (its deletion is, later).
    bool sinFila = false;
};
struct DifusionLeida {
    long long seq;
    std::string canal, evento, origen;
    Json carga;
};
// The log rows after the last ones seen.
struct LecturaRegistro {
    std::vector<CambioLeido> cambios;
    std::vector<DifusionLeida> difusiones;
    // Log rows this instance never read were pruned meanwhile (it slept past the
    // retention): what they said is lost, so every list is read whole again and
    // the channels are told, as after a reconnection.
    bool hueco = false;
};

// The rows of the inserts logged by bulk writes, read from their tables (in the caller's
// read transaction) for the tables some subscribed channel listens to.
void completarFilasLigeras(Nucleo &d, std::vector<CambioLeido> &cambios) {
    std::map<std::string, std::vector<CambioLeido *>> porTabla;
    for (auto &c : cambios)
        if (c.sinFila) porTabla[c.cambio.table].push_back(&c);
    for (auto &[tabla, pendientes] : porTabla) {
        const bool escuchada = std::any_of(d.canales.begin(), d.canales.end(), [&](const auto &c) {
            return c->estado_ == ChannelStatus::Subscribed && c->escucha(tabla);
        });
        if (!escuchada) continue;
        const Tabla &t = *d.esquema.tabla(tabla);
        for (size_t i = 0; i < pendientes.size(); i += filasPorLecturaLigera) {
            const size_t fin = std::min(pendientes.size(), i + filasPorLecturaLigera);
            std::vector<long long> buscar;
            for (size_t j = i; j < fin; ++j) buscar.push_back(*pendientes[j]->fila);
            std::vector<long long> rowids;
            Json filas = filasConRowid(d.db, t, {}, {}, rowids, &buscar);
            std::map<long long, Json *> leidas;
            for (size_t k = 0; k < rowids.size(); ++k) leidas[rowids[k]] = &filas[k];
            for (size_t j = i; j < fin; ++j) {
                auto it = leidas.find(*pendientes[j]->fila);
                if (it == leidas.end()) continue;
                RowChange &cambio = pendientes[j]->cambio;
                cambio.newRecord = *it->second;
                // An update's old record: its primary key, which an update leaves alone.
                if (cambio.type == ChangeType::Update)
                    for (const auto &c : t.clavePrimaria)
                        cambio.oldRecord[c] = cambio.newRecord.value(c, Json());
                pendientes[j]->sinFila = false;
            }
        }
    }
}

// Whether some channel (subscribed or about to be) listens to the changes of `tabla`.
bool escuchada(const Nucleo &d, const std::string &tabla) {
    return std::any_of(d.canales.begin(), d.canales.end(),
                       [&](const auto &c) { return c->escucha(tabla); });
}

// Reads the new change and broadcast rows and moves the positions past them. Throws
// when the log cannot be read.
LecturaRegistro leerRegistro(Nucleo &d) {
    LecturaRegistro l;
    LecturaUnica lectura(d.db);
    const long long esperado = d.ultimoCambio + 1;
    // The rows logged are read only for the channels (a large row, a budget of thousands
    // of items, is not even loaded on this thread when none listens to its table): here
    // only whether there are any (typeof() reads a value's type without loading it).
    auto s = d.db.preparar("SELECT seq, tabla, tipo, fila, typeof(nuevo) = 'null', "
                           "typeof(anterior) = 'null' FROM _qx_cambios WHERE seq > ? ORDER BY "
                           "seq");
    s.enlazar(1, d.ultimoCambio);
    std::optional<Sentencia> registros;
    bool primero = true;
    while (s.paso()) {
        const long long seq = s.entero(0);
        if (primero && seq != esperado) l.hueco = true;
        primero = false;
        d.ultimoCambio = std::max(d.ultimoCambio, seq);
        const Tabla *t = d.esquema.tabla(s.texto(1));
        auto tipo = tipoCambio(s.texto(2));
        if (!t || !tipo) continue;
        RowChange c;
        c.type = *tipo;
        c.table = t->nombre;
        const bool sinNuevo = s.entero(4) != 0, sinAnterior = s.entero(5) != 0;
        if ((!sinNuevo || !sinAnterior) && escuchada(d, t->nombre)) {
            if (!registros)
                registros.emplace(
                    d.db.preparar("SELECT nuevo, anterior FROM _qx_cambios WHERE seq = ?"));
            registros->reiniciar();
            registros->enlazar(1, seq);
            if (registros->paso()) {
                if (!registros->esNulo(0)) c.newRecord = decodificarFila(*t, registros->texto(0));
                if (!registros->esNulo(1)) c.oldRecord = decodificarFila(*t, registros->texto(1));
            }
        }
        const bool ligero = c.type != ChangeType::Delete && sinNuevo && sinAnterior && !s.esNulo(3);
        l.cambios.push_back({seq,
                             s.esNulo(3) ? std::nullopt : std::optional<long long>(s.entero(3)),
                             std::move(c), ligero});
    }
    completarFilasLigeras(d, l.cambios);
    if (primero) {
        const long long ultimo = maximoSeq(d.db, "_qx_cambios");
        if (ultimo > d.ultimoCambio) {
            l.hueco = true;
            d.ultimoCambio = ultimo;
        }
    }
    auto b = d.db.preparar("SELECT seq, canal, evento, carga, origen FROM _qx_difusion "
                           "WHERE seq > ? ORDER BY seq");
    b.enlazar(1, d.ultimaDifusion);
    while (b.paso()) {
        const long long seq = b.entero(0);
        d.ultimaDifusion = std::max(d.ultimaDifusion, seq);
        Json carga = b.esNulo(3) ? Json(nullptr) : Json::parse(b.texto(3), nullptr, false);
        if (carga.is_discarded()) carga = nullptr;
        l.difusiones.push_back({seq, b.texto(1), b.texto(2), b.texto(4), std::move(carga)});
    }
    return l;
}

// The steps below deliver to handlers that may destroy the realtime object (`yo`):
// each answers false once it is gone, and the caller stops at once.

// After a gap: the channels go through a reconnection (their listeners read again what
// they show), and every stream reads its list whole.
bool reconectarTrasHueco(Nucleo &d, const std::vector<CambioLeido> &cambios,
                         const QPointer<SqliteRealtime> &yo) {
    qWarning("Tiempo real: se perdieron cambios de otro proceso; se releen las listas");
    const auto canales = d.canales;
    for (const auto &canal : canales) {
        if (canal->estado_ != ChannelStatus::Subscribed) continue;
        canal->fijarEstado(ChannelStatus::Errored);
        if (!yo) return false;
        canal->desdeCambio_ = cambios.empty() ? d.ultimoCambio : cambios.front().seq - 1;
        canal->fijarEstado(ChannelStatus::Subscribed);
        if (!yo) return false;
    }
    std::vector<QPointer<FlujoSqlite>> todos(d.flujos.begin(), d.flujos.end());
    for (const auto &f : todos) {
        if (!f || f->leidoHasta_ < 0) continue;
        protegido("un flujo de filas", [&] { f->releer(); });
        if (!yo) return false;
    }
    return true;
}

// Change feeds of the subscribed channels.
bool entregarCambios(Nucleo &d, const std::vector<CambioLeido> &cambios,
                     const QPointer<SqliteRealtime> &yo, const QPointer<QObject> &vigia) {
    const auto canales = d.canales;
    for (const auto &c : cambios)
        for (const auto &canal : canales) {
            if (c.sinFila || canal->estado_ != ChannelStatus::Subscribed ||
                c.seq <= canal->desdeCambio_)
                continue;
            canal->entregarCambio(c.cambio, vigia);
            if (!yo) return false;
        }
    return true;
}

// Row streams: the rows the changes touched are read again and put in their place; each
// stream emits its whole list once, however many changes touched it.
bool actualizarFlujos(Nucleo &d, const std::vector<CambioLeido> &cambios,
                      const QPointer<SqliteRealtime> &yo) {
    struct Afectado {
        QPointer<FlujoSqlite> flujo;
        std::vector<long long> filas;
        bool entera = false;
    };
    std::vector<Afectado> afectados;
    for (auto *f : d.flujos) {
        Afectado a{f, {}, false};
        for (const auto &c : cambios) {
            if (!f->afectadoPor(c.seq, c.cambio.table)) continue;
            if (c.fila)
                a.filas.push_back(*c.fila);
            else
                a.entera = true;  // logged by an older version, without its rowid
        }
        if (a.entera || !a.filas.empty()) afectados.push_back(std::move(a));
    }
    for (auto &a : afectados) {
        if (!a.flujo) continue;
        protegido("un flujo de filas", [&] {
            if (a.entera)
                a.flujo->releer();
            else
                a.flujo->actualizarFilas(std::move(a.filas));
        });
        if (!yo) return false;
    }
    return true;
}

// Broadcasts, except this instance's own.
bool entregarDifusiones(Nucleo &d, const std::vector<DifusionLeida> &difusiones,
                        const QPointer<SqliteRealtime> &yo) {
    for (const auto &b : difusiones) {
        if (b.origen == d.origen) continue;
        const auto canales = d.canales;
        for (const auto &canal : canales) {
            if (canal->nombre() != b.canal || canal->estado_ != ChannelStatus::Subscribed ||
                b.seq <= canal->desdeDifusion_)
                continue;
            canal->entregarDifusion(b.evento, b.carga);
            if (!yo) return false;
        }
    }
    return true;
}

}  // namespace

void SqliteRealtime::sondear() {
    auto &d = *d_;
    if (!d.instalado) return;
    if (d.entregando) {
        // Asked from inside a handler: run again once this round ends.
        d.repetir = true;
        return;
    }
    if (sqlite3_get_autocommit(d.db.handle()) == 0) {
        // Inside an open transaction the log may still roll back: the timer looks later.
        d.pendiente = true;
        return;
    }
    QPointer<SqliteRealtime> yo(this);
    QPointer<QObject> vigia(this);
    d.entregando = true;
    do {
        d.repetir = false;
        LecturaRegistro l;
        try {
            l = leerRegistro(d);
        } catch (const std::exception &e) {
            qCWarning(lcTiempoReal, "no se pudo leer el registro de cambios: %s", e.what());
            d.pendiente = true;
            break;
        }

        // 0. After a gap.
        if (l.hueco && !reconectarTrasHueco(d, l.cambios, yo)) return;
        // 1. Change feeds.
        if (!l.cambios.empty() && !entregarCambios(d, l.cambios, yo, vigia)) return;
        // 2. Row streams.
        if (!l.cambios.empty() && !actualizarFlujos(d, l.cambios, yo)) return;
        // 3. Broadcasts.
        if (!entregarDifusiones(d, l.difusiones, yo)) return;
    } while (d.repetir);
    d.entregando = false;
}

}  // namespace qx::sqlite
