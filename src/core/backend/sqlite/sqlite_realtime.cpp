#include "core/backend/sqlite/sqlite_realtime.h"

#include "core/util/categorias_log.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QMetaObject>
#include <QPointer>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

namespace qx::sqlite {

namespace {

// json_object() takes at most 127 arguments in this SQLite: wider tables are logged as
// an array of objects of at most this many columns each, merged back when read.
constexpr size_t columnasPorTramo = 60;
// Log rows older than this are removed, at most once per `intervaloPoda`.
constexpr const char *retencion = "-60 seconds";
constexpr std::chrono::seconds intervaloPoda{5};
constexpr const char *ahoraSql = "strftime('%Y-%m-%dT%H:%M:%fZ','now')";
constexpr const char *prefijoDisparador = "_qx_rt_";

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

std::map<std::string, std::string> disparadoresDeseados(const Esquema &esquema) {
    std::map<std::string, std::string> out;
    struct Op { const char *sufijo; const char *evento; const char *tipo; bool nuevo; bool anterior; };
    static const Op ops[] = {{"ins", "INSERT", "INSERT", true, false},
                             {"upd", "UPDATE", "UPDATE", true, true},
                             {"del", "DELETE", "DELETE", false, true}};
    for (const auto &t : esquema.tablas()) {
        if (t.columnas.empty()) continue;
        for (const auto &op : ops) {
            const std::string nombre = prefijoDisparador + t.nombre + "_" + op.sufijo;
            // Written exactly as SQLite keeps it in sqlite_master, so an unchanged trigger
            // is recognised and left alone.
            out[nombre] = "CREATE TRIGGER " + citar(nombre) + " AFTER " + op.evento + " ON " + citar(t.nombre) +
                          " BEGIN INSERT INTO _qx_cambios (tabla, tipo, nuevo, anterior, creado) VALUES (" +
                          literal(t.nombre) + ", '" + op.tipo + "', " +
                          (op.nuevo ? objetoFila(t, "NEW") : std::string("NULL")) + ", " +
                          (op.anterior ? objetoFila(t, "OLD") : std::string("NULL")) + ", " + ahoraSql + "); END";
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

long long maximoSeq(BaseDatos &db, const char *tabla) {
    auto s = db.preparar(std::string("SELECT coalesce(max(seq), 0) FROM ") + tabla);
    s.paso();
    return s.entero(0);
}

template <typename F>
void protegido(const char *que, F &&f) {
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

    // Reads the current list and emits it (or the failure).
    void releer();
    // True when the logged change `seq` may alter this stream's list.
    bool afectadoPor(long long seq, const RowChange &change) const {
        // Not read yet, or already part of the last full read.
        if (leidoHasta_ < 0 || seq <= leidoHasta_) return false;
        if (change.table != spec_.table) return false;
        if (!spec_.eqColumn) return true;
        ChangeFilter f{spec_.table, {}, spec_.eqColumn, spec_.eqValue};
        // A row that enters the filtered set (new values) or leaves it (old values).
        if (change.type != ChangeType::Delete && cumpleFiltro(f, change)) return true;
        RowChange anterior{ChangeType::Delete, change.table, Json::object(), change.oldRecord};
        return change.type != ChangeType::Insert && cumpleFiltro(f, anterior);
    }

    Nucleo *nucleo_;
    StreamSpec spec_;
    // The log position at the first read: changes up to it are already in the first list.
    long long leidoHasta_ = -1;
};

class CanalSqlite final : public RealtimeChannel, public std::enable_shared_from_this<CanalSqlite> {
public:
    CanalSqlite(Nucleo *nucleo, std::string nombre) : RealtimeChannel(std::move(nombre)), nucleo_(nucleo) {}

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
            if (!s.filter.types.empty() &&
                std::find(s.filter.types.begin(), s.filter.types.end(), change.type) == s.filter.types.end())
                continue;
            if (!cumpleFiltro(s.filter, change)) continue;
            QPointer<CanalSqlite> yo(this);
            protegido("un manejador de cambios", [&] { s.handler(change); });
            if (!vigia || !yo || estado_ != ChannelStatus::Subscribed) return;
        }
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
        : self(self), backend(backend), db(db), esquema(esquema), intervalo(intervalo), origen(nuevoUuid()) {}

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
    bool sondeoEnCola = false;
    bool pendiente = false;   // a look was asked for and could not run yet
    bool entregando = false;
    bool repetir = false;
    std::chrono::steady_clock::time_point ultimaPoda{};

    std::vector<FlujoSqlite *> flujos;
    std::vector<std::shared_ptr<CanalSqlite>> canales;  // registered (not removed) channels
    std::vector<std::weak_ptr<CanalSqlite>> creados;    // every channel handed out

    void olvidar(FlujoSqlite *f) { flujos.erase(std::remove(flujos.begin(), flujos.end(), f), flujos.end()); }
    void podar();
};

FlujoSqlite::~FlujoSqlite() {
    if (nucleo_) nucleo_->olvidar(this);
}

void FlujoSqlite::releer() {
    if (!nucleo_) return;
    Query q(spec_.table);
    if (spec_.eqColumn) q.eq(*spec_.eqColumn, spec_.eqValue);
    if (spec_.order) q.order.push_back(*spec_.order);
    Json filas;
    try {
        if (leidoHasta_ < 0) leidoHasta_ = maximoSeq(nucleo_->db, "_qx_cambios");
        filas = nucleo_->backend.seleccionar(q);
    } catch (const BackendError &e) {
        Q_EMIT error(e);
        return;
    } catch (const std::exception &e) {
        Q_EMIT error(BackendError("XX000", e.what()));
        return;
    }
    Q_EMIT datos(filas);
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
    nucleo_->db.ejecutar(std::string("INSERT INTO _qx_difusion (canal, evento, carga, origen, creado) "
                                     "VALUES (?, ?, ?, ?, ") + ahoraSql + ")",
                         {nombre(), event, payload.dump(), nucleo_->origen});
    nucleo_->self->escrituraLocal();
    co_return;
}

void Nucleo::podar() {
    const auto ahora = std::chrono::steady_clock::now();
    if (ahora - ultimaPoda < intervaloPoda) return;
    if (sqlite3_get_autocommit(db.handle()) == 0) return;
    ultimaPoda = ahora;
    // Never wait for another process's lock here: the next round will do it.
    long long espera = 0;
    {
        auto s = db.preparar("PRAGMA busy_timeout");
        if (s.paso()) espera = s.entero(0);
    }
    sqlite3_busy_timeout(db.handle(), 0);
    try {
        const std::string limite = std::string("strftime('%Y-%m-%dT%H:%M:%fZ','now','") + retencion + "')";
        db.ejecutar("DELETE FROM _qx_cambios WHERE creado < " + limite + "; DELETE FROM _qx_difusion WHERE creado < " +
                    limite);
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

void SqliteRealtime::instalar() {
    auto &d = *d_;
    {
        BaseDatos::Transaccion tx(d.db);
        d.db.ejecutar(
            "CREATE TABLE IF NOT EXISTS _qx_cambios (seq INTEGER PRIMARY KEY AUTOINCREMENT, tabla TEXT NOT NULL, "
            "tipo TEXT NOT NULL, nuevo TEXT, anterior TEXT, creado TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS _qx_difusion (seq INTEGER PRIMARY KEY AUTOINCREMENT, canal TEXT NOT NULL, "
            "evento TEXT NOT NULL, carga TEXT, origen TEXT NOT NULL, creado TEXT NOT NULL)");

        const auto deseados = disparadoresDeseados(d.esquema);
        std::map<std::string, std::string> existentes;
        {
            auto s = d.db.preparar("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, ?) = ?");
            s.enlazar(1, static_cast<long long>(std::string(prefijoDisparador).size()));
            s.enlazar(2, std::string(prefijoDisparador));
            while (s.paso()) existentes[s.texto(0)] = s.texto(1);
        }
        for (const auto &[nombre, sql] : existentes)
            if (!deseados.count(nombre)) d.db.ejecutar("DROP TRIGGER IF EXISTS " + citar(nombre));
        for (const auto &[nombre, sql] : deseados) {
            auto it = existentes.find(nombre);
            if (it != existentes.end() && it->second == sql) continue;
            d.db.ejecutar("DROP TRIGGER IF EXISTS " + citar(nombre));
            d.db.ejecutar(sql);
        }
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
    creados.erase(std::remove_if(creados.begin(), creados.end(), [](const auto &w) { return w.expired(); }),
                  creados.end());
    creados.push_back(canal);
    d_->canales.push_back(canal);
    return canal;
}

void SqliteRealtime::quitarCanal(const std::shared_ptr<RealtimeChannel> &canal) {
    auto *propio = dynamic_cast<CanalSqlite *>(canal.get());
    if (!propio || propio->nucleo_ != d_.get()) return;
    auto &lista = d_->canales;
    lista.erase(std::remove_if(lista.begin(), lista.end(), [&](const auto &c) { return c.get() == propio; }),
                lista.end());
    propio->fijarEstado(ChannelStatus::Closed);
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

        struct Cambio { long long seq; RowChange cambio; };
        struct Difusion { long long seq; std::string canal, evento, origen; Json carga; };
        std::vector<Cambio> cambios;
        std::vector<Difusion> difusiones;
        try {
            auto s = d.db.preparar("SELECT seq, tabla, tipo, nuevo, anterior FROM _qx_cambios WHERE seq > ? ORDER BY seq");
            s.enlazar(1, d.ultimoCambio);
            while (s.paso()) {
                const long long seq = s.entero(0);
                d.ultimoCambio = std::max(d.ultimoCambio, seq);
                const Tabla *t = d.esquema.tabla(s.texto(1));
                auto tipo = tipoCambio(s.texto(2));
                if (!t || !tipo) continue;
                RowChange c;
                c.type = *tipo;
                c.table = t->nombre;
                if (!s.esNulo(3)) c.newRecord = decodificarFila(*t, s.texto(3));
                if (!s.esNulo(4)) c.oldRecord = decodificarFila(*t, s.texto(4));
                cambios.push_back({seq, std::move(c)});
            }
            auto b = d.db.preparar("SELECT seq, canal, evento, carga, origen FROM _qx_difusion WHERE seq > ? ORDER BY seq");
            b.enlazar(1, d.ultimaDifusion);
            while (b.paso()) {
                const long long seq = b.entero(0);
                d.ultimaDifusion = std::max(d.ultimaDifusion, seq);
                Json carga = b.esNulo(3) ? Json(nullptr) : Json::parse(b.texto(3), nullptr, false);
                if (carga.is_discarded()) carga = nullptr;
                difusiones.push_back({seq, b.texto(1), b.texto(2), b.texto(4), std::move(carga)});
            }
        } catch (const std::exception &e) {
            qCWarning(lcTiempoReal, "no se pudo leer el registro de cambios: %s", e.what());
            d.pendiente = true;
            break;
        }

        // 1. Change feeds of the subscribed channels.
        if (!cambios.empty()) {
            const auto canales = d.canales;
            for (const auto &c : cambios)
                for (const auto &canal : canales) {
                    if (canal->estado_ != ChannelStatus::Subscribed || c.seq <= canal->desdeCambio_) continue;
                    canal->entregarCambio(c.cambio, vigia);
                    if (!yo) return;
                }
        }
        // 2. Row streams: one fresh list per stream, however many changes touched it.
        if (!cambios.empty()) {
            std::vector<QPointer<FlujoSqlite>> afectados;
            for (auto *f : d.flujos)
                if (std::any_of(cambios.begin(), cambios.end(), [f](const Cambio &c) { return f->afectadoPor(c.seq, c.cambio); }))
                    afectados.emplace_back(f);
            for (const auto &f : afectados) {
                if (!f) continue;
                protegido("un flujo de filas", [&] { f->releer(); });
                if (!yo) return;
            }
        }
        // 3. Broadcasts, except this instance's own.
        for (const auto &b : difusiones) {
            if (b.origen == d.origen) continue;
            const auto canales = d.canales;
            for (const auto &canal : canales) {
                if (canal->nombre() != b.canal || canal->estado_ != ChannelStatus::Subscribed ||
                    b.seq <= canal->desdeDifusion_)
                    continue;
                canal->entregarDifusion(b.evento, b.carga);
                if (!yo) return;
            }
        }
    } while (d.repetir);
    d.entregando = false;
}

}  // namespace qx::sqlite
