#include "core/backend/sqlite/sqlite_realtime.h"

// Placeholder: the real implementation replaces this file.
namespace qx::sqlite {
struct SqliteRealtime::Impl {};
SqliteRealtime::SqliteRealtime(SqliteBackend &, BaseDatos &, const Esquema &, std::chrono::milliseconds, QObject *parent)
    : QObject(parent), d_(std::make_unique<Impl>()) {}
SqliteRealtime::~SqliteRealtime() = default;
void SqliteRealtime::instalar() {}
std::unique_ptr<RowStream> SqliteRealtime::stream(StreamSpec) { return std::make_unique<RowStream>(); }
std::shared_ptr<RealtimeChannel> SqliteRealtime::channel(std::string) { return nullptr; }
void SqliteRealtime::quitarCanal(const std::shared_ptr<RealtimeChannel> &) {}
void SqliteRealtime::sondear() {}
void SqliteRealtime::escrituraLocal() {}
}  // namespace qx::sqlite
