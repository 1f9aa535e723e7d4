/*
 * Opens, closes and reads a company's till through backend calls, and copies openings and closings
 * to the local journal. abrir and cerrar work alike: they gather the parameters, await the
 * procedure, turn the answered row into a model, and then write the journal line if this device
 * keeps one. An exception from the backend leaves the coroutine before the journal step, so a
 * refused operation leaves no line. No till state is kept between calls.
 */
#include "shared/services/caja_service.h"

#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/services/caja_log_local.h"

namespace qx {

namespace {

bool llevaDiario(const std::optional<Dispositivo> &dispositivo) {
    return CajaLogLocal::registraEn(dispositivo ? &*dispositivo : nullptr);
}

}  // namespace

CajaService::CajaService(Backend &backend, QString carpetaDiario)
    : backend_(backend), carpetaDiario_(std::move(carpetaDiario)) {}

QCoro::Task<CajaState> CajaService::abrir(Apertura a) {
    // The shift id is made here and not by the backend, so the answer can be matched against it
    // and the till can be rebuilt when the answer does not fit.
    const std::string turno = nuevoUuid();
    Json params = Json::object();
    params["p_empresa_id"] = a.empresaId;
    params["p_caja_session_id"] = turno;
    params["p_abierta_en"] = fechaIsoUtc(a.abiertaEn);
    params["p_efectivo_inicial"] = a.efectivoInicial;
    params["p_operador_uid"] = a.operadorUid;
    params["p_operador_nombre"] = a.operadorNombre;
    const Json fila = co_await backend_.rpc("abrir_caja", std::move(params));
    CajaState abierta = CajaState::fromRow(fila);
    if (!abierta.abierta || abierta.cajaSessionId != turno) {
        // The procedure answers the row it wrote; anything else is no answer of this
        // opening, which the procedure did record.
        abierta = CajaState::cerrada();
        abierta.abierta = true;
        abierta.cajaSessionId = turno;
        // Kept in UTC, the form in which the moment was sent to the backend.
        abierta.abiertaEn = a.abiertaEn.toUTC();
        abierta.efectivoInicial = a.efectivoInicial;
        abierta.operadorUid = a.operadorUid;
        abierta.operadorNombre = a.operadorNombre;
    }
    if (llevaDiario(a.dispositivo)) {
        CajaLogLocal::Apertura linea;
        // Converted because the journal would write a UTC moment with "Z" instead of the
        // wall-clock time.
        linea.abiertaEn = enHoraLocal(a.abiertaEn);
        linea.cajaId = turno;
        linea.efectivoInicial = a.efectivoInicial;
        linea.operadorNombre = a.operadorNombre;
        CajaLogLocal(carpetaDiario_).apertura(linea);
    }
    co_return abierta;
}

QCoro::Task<CierreCaja> CajaService::cerrar(Cierre c) {
    Json params = Json::object();
    params["p_empresa_id"] = c.empresaId;
    // Without a shift id the parameter is sent as JSON null, not left out.
    params["p_caja_session_id"] = c.cajaSessionId ? Json(*c.cajaSessionId) : Json();
    params["p_cierre_id"] = nuevoUuid();
    params["p_cerrada_en"] = fechaIsoUtc(c.cerradaEn);
    params["p_cierre_nombre"] = c.cierreNombre.value_or(std::string());
    params["p_tipo_cierre"] = c.tipoCierre.empty() ? std::string("turno") : c.tipoCierre;
    const Json fila = co_await backend_.rpc("cerrar_caja", std::move(params));
    CierreCaja cierre = CierreCaja::fromRow(fila);
    // A missing name was sent as empty text, so the row cannot tell it from an empty one; the
    // reset gives the caller back "none".
    if (!c.cierreNombre) cierre.cierreNombre.reset();
    if (llevaDiario(c.dispositivo)) {
        CajaLogLocal::Cierre linea;
        linea.cajaId = c.cajaSessionId;
        linea.cerradaEn = enHoraLocal(c.cerradaEn);
        linea.cierreNombre = c.cierreNombre.value_or(std::string());
        // The figures come from the row the backend answered, while the shift id, name and time
        // come from the request.
        linea.numTickets = cierre.numTickets;
        for (const auto &[m, n] : cierre.ticketsPorMetodo)
            linea.ticketsPorMetodo.emplace_back(m, n);
        for (const auto &[m, v] : cierre.totalesPorMetodo)
            linea.totalesPorMetodo.emplace_back(m, v);
        linea.totalVentas = cierre.totalVentas;
        CajaLogLocal(carpetaDiario_).cierre(linea);
    }
    co_return cierre;
}

QCoro::Task<CajaState> CajaService::leer(std::string empresaId) {
    // Answered without a query, as an empty id names no company.
    if (empresaId.empty()) co_return CajaState::cerrada();
    Query donde("cajas");
    donde.eq("empresa_id", empresaId).limitTo(1);
    const Json filas = co_await backend_.select(std::move(donde));
    co_return filas.is_array() && !filas.empty() ? CajaState::fromRow(filas.at(0))
                                                 : CajaState::cerrada();
}

}  // namespace qx
