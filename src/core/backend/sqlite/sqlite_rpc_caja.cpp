// The till RPCs of the embedded backend, with the same contracts as the hosted
// engine's (backend/supabase/migrations/0006_caja.sql):
//
//   abrir_caja(p_empresa_id, p_caja_session_id, p_abierta_en, p_efectivo_inicial,
//              p_operador_uid, p_operador_nombre)
//       opens the company's till for a new shift, only when it is closed, with zero
//       totals; the till row is made when the company has none. Returns the till row.
//       Calling it again with the shift that is already open answers that row
//       (a retry whose first answer was lost); any other open shift is refused. An
//       opening cash that is not a finite number below 1e9 is refused (22023,
//       0074_cifras_finitas.sql).
//   cerrar_caja(p_empresa_id, p_caja_session_id, p_cierre_id, p_cerrada_en,
//               p_cierre_nombre, p_tipo_cierre)
//       closes the shift that is open: writes its cierres row from the till row as it
//       stands (so every sale charged and every refund handed back until now is in it)
//       and resets the till, in one step. Returns the cierres row. A shift that is not the open one
//       is refused: one closing per shift, whoever asks and however often.
//
// Each runs inside the RPC's immediate transaction, so two processes sharing the file
// take turns and the second sees what the first wrote.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/util/dinero.h"
#include "core/util/uuid.h"

namespace qx::sqlite {

namespace {

Json cajaDe(SqliteBackend &b, const std::string &empresaId) {
    const Json filas = b.seleccionar(Query("cajas").eq("empresa_id", empresaId).limitTo(1));
    return filas.empty() ? Json() : filas.at(0);
}

// The shift's running totals started again: no sales, no returns, nothing by method.
void contadoresACero(Json &valores) {
    valores["total_ventas"] = 0.0;
    valores["num_tickets"] = 0;
    valores["total_devoluciones"] = 0.0;
    valores["num_devoluciones"] = 0;
    valores["totales_por_metodo"] = Json::object();
    valores["tickets_por_metodo"] = Json::object();
}

bool abierta(const Json &caja) {
    return caja.is_object() && caja.value("abierta", Json()) == Json(true);
}

Json columna(const Json &fila, const char *clave, Json porDefecto = Json()) {
    auto it = fila.find(clave);
    return it == fila.end() || it->is_null() ? porDefecto : *it;
}

Json abrirCaja(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const std::string empresaId = p.uuid("p_empresa_id");
    const std::string turno = p.uuid("p_caja_session_id");
    const std::string abiertaEn = p.instanteOAhora("p_abierta_en");
    const double efectivo = p.realOpcional("p_efectivo_inicial").value_or(0.0);
    const auto operadorUid = p.uuidOpcional("p_operador_uid");
    const auto operadorNombre = p.textoOpcional("p_operador_nombre");
    if (!esCifraValida(efectivo))
        throw BackendError(codigos::importeNoValido, "Efectivo inicial no válido");

    const Json caja = cajaDe(b, empresaId);
    if (abierta(caja)) {
        if (columna(caja, "caja_session_id") == Json(turno)) return caja;
        throw BackendError(codigos::lanzadoPorRpc, "La caja ya está abierta",
                           "turno " + columna(caja, "caja_session_id", "").get<std::string>());
    }
    Json valores = Json::object();
    valores["abierta"] = true;
    valores["caja_session_id"] = turno;
    valores["abierta_en"] = abiertaEn;
    valores["cerrada_en"] = nullptr;
    valores["efectivo_inicial"] = efectivo;
    contadoresACero(valores);
    valores["operador_uid"] = operadorUid ? Json(*operadorUid) : Json();
    valores["operador_nombre"] = operadorNombre ? Json(*operadorNombre) : Json();
    if (caja.is_null()) {
        Json fila = valores;
        fila["id"] = nuevoUuid();
        fila["empresa_id"] = empresaId;
        b.insertar("cajas", fila, false);
    } else {
        b.actualizar(Query("cajas").eq("empresa_id", empresaId), valores, false);
    }
    return cajaDe(b, empresaId);
}

Json cerrarCaja(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const std::string empresaId = p.uuid("p_empresa_id");
    const auto turno = p.uuidOpcional("p_caja_session_id");
    const std::string cierreId = p.uuidOpcional("p_cierre_id").value_or(nuevoUuid());
    const std::string cerradaEn = p.instanteOAhora("p_cerrada_en");
    const auto cierreNombre = p.textoOpcional("p_cierre_nombre");
    const std::string tipo = p.textoOpcional("p_tipo_cierre").value_or("turno");

    const Json caja = cajaDe(b, empresaId);
    const Json turnoCaja = caja.is_object() ? columna(caja, "caja_session_id") : Json();
    if (!abierta(caja) || turnoCaja != (turno ? Json(*turno) : Json())) {
        if (turno && !b.seleccionar(Query("cierres", "id")
                                        .eq("empresa_id", empresaId)
                                        .eq("caja_id", *turno)
                                        .limitTo(1))
                          .empty())
            throw BackendError(codigos::lanzadoPorRpc, "Este turno de caja ya está cerrado");
        throw BackendError(codigos::lanzadoPorRpc, "El turno de caja no está abierto");
    }

    Json cierre = Json::object();
    cierre["id"] = cierreId;
    cierre["empresa_id"] = empresaId;
    cierre["caja_id"] = turnoCaja;
    cierre["abierta_en"] = columna(caja, "abierta_en");
    cierre["cerrada_en"] = cerradaEn;
    cierre["efectivo_inicial"] = columna(caja, "efectivo_inicial", 0.0);
    cierre["total_ventas"] = columna(caja, "total_ventas", 0.0);
    cierre["num_tickets"] = columna(caja, "num_tickets", 0);
    cierre["total_devoluciones"] = columna(caja, "total_devoluciones", 0.0);
    cierre["num_devoluciones"] = columna(caja, "num_devoluciones", 0);
    cierre["operador_nombre"] = columna(caja, "operador_nombre");
    cierre["cierre_nombre"] = cierreNombre ? Json(*cierreNombre) : Json();
    cierre["tipo_cierre"] = tipo;
    const Json totales = columna(caja, "totales_por_metodo", Json::object());
    const Json tickets = columna(caja, "tickets_por_metodo", Json::object());
    cierre["totales_por_metodo"] = totales.is_object() ? totales : Json::object();
    cierre["tickets_por_metodo"] = tickets.is_object() ? tickets : Json::object();
    b.insertar("cierres", cierre, false);

    Json valores = Json::object();
    valores["abierta"] = false;
    valores["cerrada_en"] = cerradaEn;
    contadoresACero(valores);
    b.actualizar(Query("cajas").eq("empresa_id", empresaId), valores, false);

    const Json escrito = b.seleccionar(Query("cierres").eq("id", cierreId));
    return escrito.empty() ? cierre : escrito.at(0);
}

}  // namespace

void registrarRpcsCaja(SqliteBackend &backend) {
    backend.registrarRpc("abrir_caja", abrirCaja);
    backend.registrarRpc("cerrar_caja", cerrarCaja);
}

}  // namespace qx::sqlite
