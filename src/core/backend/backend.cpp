/*
 * Supplies the parts of the backend client that work the same over any implementation. Row reads
 * and insertNew are built on the virtual select and upsert, so an implementation gets them by
 * providing those two. A channel implementation hands incoming changes and broadcasts to the
 * dispatchers, which run the matching handlers in registration order. Auth changes enter through
 * publicarAuth, which keeps the latest one so that onAuthStateChange can replay it to a late
 * listener.
 */
#include "core/backend/backend.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace qx {

const char *nombreOperador(FilterOp op) {
    switch (op) {
    case FilterOp::Eq:
        return "eq";
    case FilterOp::Neq:
        return "neq";
    case FilterOp::Gt:
        return "gt";
    case FilterOp::Gte:
        return "gte";
    case FilterOp::Lt:
        return "lt";
    case FilterOp::Lte:
        return "lte";
    case FilterOp::In:
        return "in";
    case FilterOp::Is:
        return "is";
    case FilterOp::Ilike:
        return "ilike";
    }
    // Reached only by a value outside the cases above.
    return "eq";
}

void RealtimeChannel::despacharCambio(const RowChange &change) {
    // Copy: a handler may register or remove others.
    const auto subs = changeHandlers_;
    // The loop walks the copy, so a handler registered during it first sees the next change.
    for (const auto &s : subs) {
        if (s.filter.table != change.table) continue;
        if (!s.filter.types.empty() && std::find(s.filter.types.begin(), s.filter.types.end(),
                                                 change.type) == s.filter.types.end())
            continue;
        if (!cumpleFiltro(s.filter, change)) continue;
        s.handler(change);
    }
}

void RealtimeChannel::despacharBroadcast(const std::string &event, const Json &payload) {
    const auto subs = broadcastHandlers_;
    for (const auto &s : subs)
        if (s.event == event) s.handler(payload);
}

bool numerosFinitos(const Json &v) {
    // Only floating-point values can be NaN or infinite; integers, texts, flags and nulls pass,
    // and so do empty containers.
    if (v.is_number_float()) return std::isfinite(v.get<double>());
    if (v.is_array() || v.is_object())
        for (const auto &x : v)
            if (!numerosFinitos(x)) return false;
    return true;
}

bool cumpleFiltro(const ChangeFilter &filter, const RowChange &change) {
    if (!filter.column) return true;
    // A delete has an empty new record, so its old row is tested. An update is tested on its new
    // values alone: with a filter of 5, a row going from 5 to 6 is not delivered.
    const Json &row = change.type == ChangeType::Delete ? change.oldRecord : change.newRecord;
    auto it = row.find(*filter.column);
    if (it == row.end()) return false;
    // Text "5" matches the number 5, whose dump is "5", but not 5.0, which dumps as "5.0".
    if (*it == filter.value) return true;
    // A filter value given as text matches a number or flag written the same way.
    if (filter.value.is_string() && !it->is_string() && !it->is_null())
        return it->dump() == filter.value.get<std::string>();
    return false;
}

QCoro::Task<Json> Backend::insertNew(std::string table, const Json &rows) {
    UpsertOptions o;
    o.ignoreDuplicates = true;
    o.returning = Returning::Representation;
    co_return co_await upsert(std::move(table), rows, std::move(o));
}

QCoro::Task<Json> Backend::single(Query query) {
    Json rows = co_await select(std::move(query));
    if (rows.size() != 1)
        throw BackendError(codigos::filaUnica,
                           "JSON object requested, multiple (or no) rows returned",
                           "The result contains " + std::to_string(rows.size()) + " rows");
    co_return rows.at(0);
}

QCoro::Task<std::optional<Json>> Backend::maybeSingle(Query query) {
    Json rows = co_await select(std::move(query));
    if (rows.empty()) co_return std::nullopt;
    // Several rows are an error rather than a silent choice of the first.
    if (rows.size() > 1)
        throw BackendError(codigos::filaUnica,
                           "JSON object requested, multiple (or no) rows returned",
                           "The result contains " + std::to_string(rows.size()) + " rows");
    co_return rows.at(0);
}

QMetaObject::Connection
Backend::onAuthStateChange(QObject *context, std::function<void(const AuthChange &)> handler) {
    // Replay the latest state, queued like every later delivery, so the listener sees
    // the current session whenever it subscribes.
    QPointer<QObject> guard(context);
    AuthChange actual = ultimoAuth_;
    // A sign-in or refresh that happened before subscribing is replayed as the initial session; a
    // sign-out keeps its own event.
    if (actual.event == AuthEvent::SignedIn || actual.event == AuthEvent::TokenRefreshed)
        actual.event = AuthEvent::InitialSession;
    QTimer::singleShot(0, context, [guard, handler, actual] {
        if (guard) handler(actual);
    });
    return connect(
        this, &Backend::authStateChanged, context, [handler](const AuthChange &c) { handler(c); },
        Qt::QueuedConnection);
}

void Backend::publicarAuth(AuthChange change) {
    // Stored before emitting, so a listener that subscribes while the signal is being delivered
    // replays this change and not the previous one.
    ultimoAuth_ = change;
    Q_EMIT authStateChanged(change);
}

}  // namespace qx
