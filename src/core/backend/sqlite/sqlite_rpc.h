#pragma once
// The RPCs the embedded backend offers from the start, one file per family; their
// arguments are read through Parametros (sqlite_rpc_parametros.h).

#include <nlohmann/json.hpp>

namespace qx {
class SqliteBackend;
using Json = nlohmann::ordered_json;
}  // namespace qx

namespace qx::sqlite {

class BaseDatos;
class Esquema;

// Registers every family below.
void registrarRpcsIncorporadas(SqliteBackend &backend);

void registrarRpcsNumeracion(SqliteBackend &backend);  // sqlite_rpc_numeracion.cpp
void registrarRpcsCaja(SqliteBackend &backend);        // sqlite_rpc_caja.cpp
// The VeriFactu chain's procedures (sqlite_rpc_verifactu.cpp).
void registrarRpcsVerifactu(SqliteBackend &backend);
// The chain's triggers: made where missing or different (nothing written when all are
// as they should be); none for a schema without the chain's tables.
void instalarCadena(BaseDatos &db, const Esquema &esquema);
// Numbers only go up (sqlite_rpc_numeracion.cpp): triggers that refuse lowering a counter
// or a series and deleting a counter, and the unique keys of the numbers of tickets,
// documents and chapter budgets (left out, with a warning that lists them, while the
// file holds repeated numbers); and the index that reads a budget's version without its
// chapters.
void instalarNumeracion(BaseDatos &db, const Esquema &esquema);
// A workshop job lets go of the ticket that charged it only once that ticket has been
// refunded (sqlite_rpc_cobro.cpp): triggers on the repairs and the orders.
void instalarCobroTaller(BaseDatos &db, const Esquema &esquema);
// The preference, in the installation's preferences file of the data folder, that holds
// the key of the certificates' private keys (32 random bytes in Base64).
inline constexpr const char *claveCertificadosInstalacion = "qx_certificados_key_v1";
void registrarRpcsStock(SqliteBackend &backend);     // sqlite_rpc_stock.cpp
void registrarRpcsCocina(SqliteBackend &backend);    // sqlite_rpc_cocina.cpp
void registrarRpcsCobro(SqliteBackend &backend);     // sqlite_rpc_cobro.cpp
void registrarRpcsFichajes(SqliteBackend &backend);  // sqlite_rpc_fichajes.cpp
// The public tracking page's two procedures (sqlite_rpc_seguimiento.cpp).
void registrarRpcsSeguimiento(SqliteBackend &backend);
void registrarRpcsTaller(SqliteBackend &backend);  // sqlite_rpc_taller.cpp
// The pages and series of the long histories (sqlite_rpc_historial.cpp).
void registrarRpcsHistorial(SqliteBackend &backend);
// The counter's catalogue, a page at a time (sqlite_rpc_catalogo.cpp).
void registrarRpcsCatalogo(SqliteBackend &backend);
// The PIN checks, with their count of wrong PINs (sqlite_rpc_pin.cpp).
void registrarRpcsPin(SqliteBackend &backend);
// Replaces the older stored PINs (plain digits, one SHA-256) of employees and the
// administrator by their derived or wrapped forms (formaMejorada).
void mejorarPinesGuardados(BaseDatos &db, const Esquema &esquema);

// Procedures called by another one (cobrar_ticket), inside its transaction; the same
// functions as the RPCs of the same name.
Json rpcCobrarMesa(SqliteBackend &b, const Json &params);           // cobrar_mesa
Json rpcCobrarPedido(SqliteBackend &b, const Json &params);         // cobrar_pedido
Json rpcIncrementarCaja(SqliteBackend &b, const Json &params);      // incrementar_caja
Json rpcConsumirNumero(SqliteBackend &b, const Json &params);       // consumir_numero
Json rpcConsumirNumeroSerie(SqliteBackend &b, const Json &params);  // consumir_numero_serie
Json rpcMoverStock(SqliteBackend &b, const Json &params);           // mover_stock

}  // namespace qx::sqlite
