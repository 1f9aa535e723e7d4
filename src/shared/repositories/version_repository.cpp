/*
 * Fetches the most recent app_version row by created_at, in a free coroutine that holds just the
 * backend reference, so a pending read never touches the repository object.
 */
#include "shared/repositories/version_repository.h"

namespace qx {

namespace {

QCoro::Task<std::optional<AppVersion>> leerUltima(Backend &backend) {
    Query consulta("app_version");
    consulta.orderBy("created_at", false).limitTo(1);
    const Json filas = co_await backend.select(std::move(consulta));
    if (!filas.is_array() || filas.empty()) co_return std::nullopt;
    co_return AppVersion::fromRow(filas.front());
}

}  // namespace

QCoro::Task<std::optional<AppVersion>> VersionRepository::ultima() { return leerUltima(backend_); }

}  // namespace qx
