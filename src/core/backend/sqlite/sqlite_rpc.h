#pragma once
// The RPCs the embedded backend offers from the start, one file per family; their
// arguments are read through Parametros (sqlite_rpc_parametros.h).

namespace qx {
class SqliteBackend;
}

namespace qx::sqlite {

// Registers every family below.
void registrarRpcsIncorporadas(SqliteBackend &backend);

void registrarRpcsNumeracion(SqliteBackend &backend);  // sqlite_rpc_numeracion.cpp
void registrarRpcsCaja(SqliteBackend &backend);        // sqlite_rpc_caja.cpp
// The VeriFactu chain's triggers and procedures (sqlite_rpc_verifactu.cpp).
void registrarRpcsVerifactu(SqliteBackend &backend);
// The preference, in the installation's preferences file of the data folder, that holds
// the key of the certificates' private keys (32 random bytes in Base64).
inline constexpr const char *claveCertificadosInstalacion = "qx_certificados_key_v1";
void registrarRpcsStock(SqliteBackend &backend);     // sqlite_rpc_stock.cpp
void registrarRpcsCocina(SqliteBackend &backend);    // sqlite_rpc_cocina.cpp
void registrarRpcsFichajes(SqliteBackend &backend);  // sqlite_rpc_fichajes.cpp

}  // namespace qx::sqlite
