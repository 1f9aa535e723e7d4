/*
 * Passes one backend to each RPC family's registrar in turn, so a new family needs its call here.
 */
#include "core/backend/sqlite/sqlite_rpc.h"

namespace qx::sqlite {

void registrarRpcsIncorporadas(SqliteBackend &backend) {
    registrarRpcsNumeracion(backend);
    registrarRpcsCaja(backend);
    registrarRpcsVerifactu(backend);
    registrarRpcsStock(backend);
    registrarRpcsCocina(backend);
    // cobrar_ticket calls the other families' procedures directly as C++ functions, not by
    // registered name, so its place in this order is free.
    registrarRpcsCobro(backend);
    registrarRpcsFichajes(backend);
    registrarRpcsSeguimiento(backend);
    registrarRpcsTaller(backend);
    registrarRpcsHistorial(backend);
    registrarRpcsCatalogo(backend);
    registrarRpcsPin(backend);
}

}  // namespace qx::sqlite
