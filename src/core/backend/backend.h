#pragma once
// The backend client: the one door through which the program reads and writes the
// company's data. Shaped like the hosted service's REST interface (tables, RPCs, auth,
// realtime, storage). Two implementations: SqliteBackend (embedded, default, and the
// test double) and SupabaseBackend (hosted).

#include "core/backend/backend_error.h"
#include "core/backend/query.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------- writes

enum class Returning { Minimal, Representation };

struct UpsertOptions {
    std::vector<std::string> onConflict;  // conflict columns; empty = primary key
    bool ignoreDuplicates = false;        // true: keep the existing row untouched
    Returning returning = Returning::Minimal;
};

// ---------------------------------------------------------------- auth

struct AuthUser {
    std::string id;  // uuid
    std::string email;
};

struct AuthSession {
    std::string accessToken;
    std::string refreshToken;
    QDateTime expiresAt;  // UTC
    AuthUser user;
};

enum class AuthEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated };

struct AuthChange {
    AuthEvent event = AuthEvent::InitialSession;
    std::optional<AuthSession> session;
};

// ---------------------------------------------------------------- realtime

enum class ChangeType { Insert, Update, Delete };

// One row change, as a change feed delivers it.
struct RowChange {
    ChangeType type = ChangeType::Insert;
    std::string table;
    Json newRecord = Json::object();  // empty object for deletes
    Json oldRecord = Json::object();  // empty object for inserts
};

// Which changes a channel listens to: one table, some change types, optionally
// only rows whose `column` equals `value`.
struct ChangeFilter {
    std::string table;
    std::vector<ChangeType> types;      // empty = all
    std::optional<std::string> column;  // equality filter
    Json value;
};

// A row stream: the whole current list of a table's matching rows, emitted once on
// subscription and again after every change that touches the table.
struct StreamSpec {
    std::string table;
    std::vector<std::string> primaryKey{"id"};
    std::optional<std::string> eqColumn;
    Json eqValue;
    std::optional<OrderBy> order;  // texts in code-point order
};

// What one change did to a stream's list, when the stream can tell: first the rows at
// `quitadas` left (positions in the previous list, highest first), then each row of
// `puestas` entered at its position (in the list as it stands at that moment), in order.
// A row that changed leaves and enters again.
struct CambioFilas {
    std::vector<size_t> quitadas;
    std::vector<std::pair<size_t, Json>> puestas;
};

class RowStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RowStream() override = default;
Q_SIGNALS:
    // Emitted just before the `datos` of a list brought up to date row by row, so that a
    // consumer may apply the change instead of reading the whole list again. A `datos`
    // without it is a whole new list.
    void cambio(const qx::CambioFilas &cambio);
    void datos(const qx::Json &rows);  // array of rows
    void error(const qx::BackendError &error);
};

enum class ChannelStatus { Closed, Joining, Subscribed, Errored };

class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(const RowChange &)>;
    using BroadcastHandler = std::function<void(const Json &payload)>;

    explicit RealtimeChannel(std::string name, QObject *parent = nullptr)
        : QObject(parent), nombre_(std::move(name)) {}
    ~RealtimeChannel() override = default;

    const std::string &nombre() const { return nombre_; }

    // Register before subscribe().
    RealtimeChannel &onPostgresChanges(ChangeFilter filter, ChangeHandler handler) {
        changeHandlers_.push_back({std::move(filter), std::move(handler)});
        return *this;
    }
    RealtimeChannel &onBroadcast(std::string event, BroadcastHandler handler) {
        broadcastHandlers_.push_back({std::move(event), std::move(handler)});
        return *this;
    }

    virtual QCoro::Task<void> subscribe() = 0;
    // Sends a broadcast to the other subscribers of the channel (not to itself).
    virtual QCoro::Task<void> sendBroadcast(std::string event, Json payload) = 0;
    virtual ChannelStatus status() const = 0;

Q_SIGNALS:
    void statusChanged(qx::ChannelStatus status);

protected:
    struct ChangeSub {
        ChangeFilter filter;
        ChangeHandler handler;
    };
    struct BroadcastSub {
        std::string event;
        BroadcastHandler handler;
    };
    // Runs the handlers that match; used by implementations.
    void despacharCambio(const RowChange &change);
    void despacharBroadcast(const std::string &event, const Json &payload);
    const std::vector<ChangeSub> &changeSubs() const { return changeHandlers_; }

private:
    std::string nombre_;
    std::vector<ChangeSub> changeHandlers_;
    std::vector<BroadcastSub> broadcastHandlers_;
};

// Whether every number in `v`, at any depth, is finite. JSON has no NaN or infinity: a
// writer would send them as null, a price or quantity lost unseen.
bool numerosFinitos(const Json &v);

// True when `row` passes the filter's equality condition (if any).
bool cumpleFiltro(const ChangeFilter &filter, const RowChange &change);

// ---------------------------------------------------------------- the client

class Backend : public QObject {
    Q_OBJECT
public:
    explicit Backend(QObject *parent = nullptr) : QObject(parent) {}
    ~Backend() override = default;

    // Tables. Results are JSON arrays of row objects unless said otherwise.
    virtual QCoro::Task<Json> select(Query query) = 0;
    // Exactly one row, else BackendError with code "PGRST116".
    QCoro::Task<Json> single(Query query);
    // Zero or one row (null when none), else "PGRST116".
    QCoro::Task<std::optional<Json>> maybeSingle(Query query);

    // `rows` is one object or an array of objects.
    virtual QCoro::Task<Json> insert(std::string table, Json rows,
                                     Returning returning = Returning::Minimal) = 0;
    virtual QCoro::Task<Json> upsert(std::string table, Json rows, UpsertOptions options = {}) = 0;
    // Many rows that each carry the table's primary key, in one request: the rows whose key
    // is stored already are left untouched, the others are written. Answers the rows
    // written (at least their primary key columns), in the order given. By default an
    // upsert that ignores duplicates; the embedded backend writes the batch in one
    // transaction with one prepared statement per set of columns. `rows` is read, never
    // kept or changed: the caller awaits the call at once and still holds the rows after
    // it (a refused batch is written again row by row).
    virtual QCoro::Task<Json> insertNew(std::string table, const Json &rows);
    // How many rows one insertNew request of a long write takes: the hosted service's
    // requests stay a sane size; the embedded backend, whose request is one local
    // transaction, takes more at once.
    virtual int filasPorInsercionNueva() const { return 1000; }
    // Updates the rows that match the query's filters (columns, order and limit unused).
    virtual QCoro::Task<Json> update(Query where, Json values,
                                     Returning returning = Returning::Minimal) = 0;
    virtual QCoro::Task<Json> remove(Query where, Returning returning = Returning::Minimal) = 0;

    virtual QCoro::Task<Json> rpc(std::string name, Json params = Json::object()) = 0;

    // Auth. A failed sign-in raises AuthError with the service's message
    // ("Invalid login credentials", ...).
    virtual QCoro::Task<AuthSession> signInWithPassword(std::string email,
                                                        std::string password) = 0;
    virtual QCoro::Task<void> signOut() = 0;
    virtual std::optional<AuthSession> currentSession() const = 0;
    // Calls `handler` (queued, on the UI thread) with the latest state at once and then
    // with every change, until `context` is destroyed or the connection is disconnected.
    QMetaObject::Connection onAuthStateChange(QObject *context,
                                              std::function<void(const AuthChange &)> handler);

    // Realtime.
    virtual std::unique_ptr<RowStream> stream(StreamSpec spec) = 0;
    virtual std::shared_ptr<RealtimeChannel> channel(std::string name) = 0;
    virtual QCoro::Task<void> removeChannel(std::shared_ptr<RealtimeChannel> channel) = 0;

    // Storage. Returns the object's path inside the bucket. `cacheMaxAgeSeconds` (0: the
    // service's default) is how long viewers may keep the object cached.
    virtual QCoro::Task<std::string> upload(std::string bucket, std::string path, QByteArray data,
                                            std::string contentType, bool upsert = false,
                                            int cacheMaxAgeSeconds = 0) = 0;
    virtual std::string publicUrl(const std::string &bucket, const std::string &path) const = 0;
    // How to read, with this session's rights, the object at `direccion` (an address
    // publicUrl gave): a private bucket's objects are read this way. Nothing for an address
    // that is not this storage's, or for a storage read from its local folder.
    struct LecturaObjeto {
        std::string direccion;
        std::vector<std::pair<std::string, std::string>> cabeceras;
    };
    virtual std::optional<LecturaObjeto> lecturaConSesion(const std::string &direccion) const {
        (void)direccion;
        return std::nullopt;
    }
    // Deletes the objects at `paths`; a path with no object is not an error.
    virtual QCoro::Task<void> removeObjects(std::string bucket, std::vector<std::string> paths) = 0;

Q_SIGNALS:
    void authStateChanged(const qx::AuthChange &change);

protected:
    // Implementations call this on every auth change; it records the latest state for
    // new listeners and emits authStateChanged.
    void publicarAuth(AuthChange change);

private:
    AuthChange ultimoAuth_{AuthEvent::InitialSession, std::nullopt};
};

}  // namespace qx

Q_DECLARE_METATYPE(qx::Json)
Q_DECLARE_METATYPE(qx::AuthChange)
Q_DECLARE_METATYPE(qx::ChannelStatus)
