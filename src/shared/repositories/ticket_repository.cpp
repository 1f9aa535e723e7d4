#include "shared/repositories/ticket_repository.h"

#include "core/backend/error_transitorio.h"

#include "core/util/categorias_log.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/models/desglose_iva.h"
#include "shared/services/log_service.h"
#include "shared/services/oplog_service.h"
#include "shared/services/verifactu/envio_verifactu.h"
#include "shared/services/write_verifier.h"

#include "core/platform/clock.h"
#include "core/util/json_lectura.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>

namespace qx {

QCoro::Task<bool> TicketRepository::filaConHuella(std::string id, std::string huella) {
    try {
        Query q = porId(id);
        q.select("id, verifactu_huella").limitTo(1);
        const Json filas = co_await backend_.select(std::move(q));
        co_return !filas.empty() && filas.at(0).value("verifactu_huella", Json()) == Json(huella);
    } catch (...) {
        co_return false;
    }
}

namespace {

// Attempts at a ticket's record while other devices keep taking its place in the chain
// or the database stays busy; the waits between them grow (with some spread, so that
// devices that collided do not collide again), from 25 ms to 1 s: under three seconds
// in all before the sale goes on and leaves the record to the recovery pass.
constexpr int kIntentosHuella = 8;

std::chrono::milliseconds esperaHuella(int intento) {
    const int base = std::min(1000, 25 << std::min(intento - 1, 6));
    return std::chrono::milliseconds(base / 2 + QRandomGenerator::global()->bounded(base / 2 + 1));
}

// A failure worth trying again: another record took the place, a busy or unreachable
// backend, or the setup read failing for one of those.
bool huellaReintentable(const std::exception &e) {
    if (VerifactuService::esConflictoCadena(e)) return true;
    if (const auto *b = dynamic_cast<const BackendError *>(&e)) return errorTransitorio(*b);
    return dynamic_cast<const ErrorConfigVerifactu *>(&e) != nullptr;
}

// The fingerprinted texts of a record computed by VerifactuService, as its row takes
// them.
Json valoresRegistro(const RegistroVerifactu &d, const std::string &tipo, bool rectificativa) {
    Json valores = Json::object();
    valores["verifactu_huella"] = d.huella.value_or("");
    if (d.huellaAnterior) valores["verifactu_huella_anterior"] = *d.huellaAnterior;
    valores["verifactu_es_primera"] = d.esPrimera;
    if (d.fechaHoraGen) valores["verifactu_fecha_hora_gen"] = fechaIsoUtc(*d.fechaHoraGen);
    valores["verifactu_huso_horario"] = d.husoHorario.value_or("");
    // The texts fingerprinted, in the same write as the fingerprint: once it is set the
    // row refuses changing them.
    valores["verifactu_fecha_expedicion"] = d.fechaExpedicion.value_or("");
    if (d.numSerieAnterior) valores["verifactu_num_serie_anterior"] = *d.numSerieAnterior;
    if (d.fechaExpedicionAnterior)
        valores["verifactu_fecha_expedicion_anterior"] = *d.fechaExpedicionAnterior;
    valores["verifactu_cuota_total"] = d.cuotaTotal.value_or("");
    valores["verifactu_importe_total"] = d.importeTotal.value_or("");
    valores["verifactu_entorno"] = d.entorno.value_or("");
    valores["verifactu_estado_envio"] = texto(EstadoEnvio::pendiente);
    valores["verifactu_tipo_factura"] = tipo;
    if (rectificativa) valores["verifactu_es_rectificativa"] = true;
    valores["verifactu_bloqueada"] = true;
    return valores;
}

// The ticket carrying the computed record `d`. What the computation leaves unset stays
// as the ticket had it: the previous fingerprint when there is none, the rectifying
// flag unless `rectificativa`, the tax agency's CSV and the submission error.
Ticket conRegistro(const Ticket &t, const RegistroVerifactu &d, const std::string &tipo,
                   bool rectificativa) {
    RegistroVerifactu registro = d;
    if (!d.huellaAnterior) registro.huellaAnterior = t.verifactu.huellaAnterior;
    registro.tipoFactura = tipo;
    registro.esRectificativa = rectificativa || t.verifactu.esRectificativa;
    registro.csvAeat = t.verifactu.csvAeat;
    registro.errorEnvio = t.verifactu.errorEnvio;
    return t.copyWith(registro);
}

}  // namespace

QCoro::Task<Ticket> TicketRepository::fingerprint(Ticket ticket, std::string tipo,
                                                  bool rectificativa, std::string textoError) {
    // The amounts of the ticket's breakdown, as its receipt prints them.
    const double cuota = DesgloseIva::deTicket(ticket.lineas).cuota;
    const Ticket sinRegistro = ticket;
    VerifactuService servicio(backend_, empresaId_);
    for (int intento = 1;; ++intento) {
        bool reintentar = false;
        try {
            VerifactuService::Opciones opciones;
            opciones.tipoFacturaOverride = tipo;
            const std::optional<RegistroVerifactu> d =
                co_await servicio.calcular(sinRegistro.fechaHora, sinRegistro.numero,
                                           sinRegistro.total, cuota, std::move(opciones));
            if (!d) co_return sinRegistro;
            // The record goes on the ticket before its row is asked to take it, so the
            // ticket given back carries whatever the row may hold.
            ticket = conRegistro(sinRegistro, *d, tipo, rectificativa);
            // The row and the ticket's link of the chain are written together; a
            // conflict means another record took this place first: computed again.
            std::exception_ptr fallo;
            try {
                co_await backend_.update(porId(ticket.id),
                                         valoresRegistro(*d, tipo, rectificativa));
            } catch (...) {
                fallo = std::current_exception();
            }
            // The answer may have been lost after the row took the record: the row says.
            if (fallo) {
                const bool guardado = co_await filaConHuella(ticket.id, d->huella.value_or(""));
                if (!guardado) std::rethrow_exception(fallo);
            }
            crearEnvioVerifactu(backend_, empresaId_)->enviarTicket(ticket);
            co_return ticket;
        } catch (const std::exception &e) {
            reintentar = huellaReintentable(e) && intento < kIntentosHuella;
            if (reintentar)
                qCInfo(lcVerifactu).noquote()
                    << "Registro VeriFactu de" << QString::fromStdString(sinRegistro.numero)
                    << "aplazado; se repite:" << QString::fromUtf8(e.what());
            else
                qCWarning(lcVerifactu).noquote()
                    << QString::fromStdString(textoError + sinRegistro.numero + ": ") +
                           QString::fromUtf8(e.what());
        }
        if (!reintentar) break;
        co_await Clock::actual().esperar(esperaHuella(intento));
    }
    // Not made now: the ticket, already sold, stays waiting ("pendiente") where the
    // recovery pass and the lists find it.
    co_await dejarPendiente(sinRegistro);
    if (!ticket.verifactu.huella) ticket.verifactu.estadoEnvio = EstadoEnvio::pendiente;
    co_return ticket;
}

QCoro::Task<void> TicketRepository::dejarPendiente(const Ticket &ticket) {
    for (int intento = 1; intento <= 3; ++intento) {
        try {
            Json valores = Json::object();
            valores["verifactu_estado_envio"] = texto(EstadoEnvio::pendiente);
            Query donde = porId(ticket.id);
            donde.is("verifactu_huella", Json());
            co_await backend_.update(std::move(donde), std::move(valores));
            co_return;
        } catch (const std::exception &e) {
            qCWarning(lcVerifactu).noquote()
                << "No se pudo dejar pendiente el ticket" << QString::fromStdString(ticket.numero)
                << ":" << QString::fromUtf8(e.what());
        }
        co_await Clock::actual().esperar(esperaHuella(intento + 3));
    }
}

namespace {

// Nothing is sent that the backend could not store as it is (NaN travels as null): the
// sale is refused before a number is taken.
void comprobarImportes(const Ticket &t) {
    if (const std::string error = t.errorImportes(); !error.empty())
        throw std::invalid_argument(error);
}

void comprobarImportes(const TicketRepository::Venta &v) {
    Ticket t;
    t.lineas = v.lineas;
    t.total = v.total;
    t.efectivoEntregado = v.efectivoEntregado;
    t.cambio = v.cambio;
    comprobarImportes(t);
}

}  // namespace

QCoro::Task<TicketRepository::Cobrado> TicketRepository::cobrar(Cobro cobro, std::string id) {
    const QDateTime ahora = momentoActual();
    Ticket t;
    t.id = id;
    t.fechaHora = ahora;
    t.serie = cobro.venta.serie ? cobro.venta.serie->prefijo : std::string("T");
    t.lineas = std::move(cobro.venta.lineas);
    t.metodoPago = std::move(cobro.venta.metodoPago);
    t.total = cobro.venta.total;
    t.efectivoEntregado = cobro.venta.efectivoEntregado;
    t.cambio = cobro.venta.cambio;
    t.cajaId = std::move(cobro.venta.cajaId);
    t.operadorNombre = std::move(cobro.venta.operadorNombre);
    comprobarImportes(t);
    // The number's text without its four digits: prefix, local year and "/".
    std::string prefijo = formarNumero(t.serie, 0, ahora);
    prefijo.resize(prefijo.size() - 4);

    Json params = Json::object();
    params["p_empresa_id"] = empresaId_;
    Json fila = t.toRow(empresaId_);
    for (const char *c : {"numero", "numero_correlativo", "empresa_id"}) fila.erase(c);
    params["p_ticket"] = std::move(fila);
    params["p_prefijo_numero"] = prefijo;
    params["p_serie_id"] = cobro.venta.serie ? Json(cobro.venta.serie->id) : Json();
    params["p_mesa_doc_id"] = cobro.mesaDocId ? Json(*cobro.mesaDocId) : Json();
    params["p_pedido_id"] = cobro.pedidoId ? Json(*cobro.pedidoId) : Json();
    params["p_version"] = cobro.version ? Json(*cobro.version) : Json();
    params["p_dispositivo"] = OplogService::sistemaOperativo();
    const Json r = co_await backend_.rpc("cobrar_ticket", std::move(params));
    Cobrado c;
    if (!r.is_object()) throw ErrorTipo("cobrar_ticket", "Respuesta no válida");
    c.yaCobrada = r.value("ya_cobrada", Json(false)) == Json(true);
    const Json fila2 = r.value("ticket", Json());
    if (!c.yaCobrada) {
        if (!fila2.is_object()) throw ErrorTipo("cobrar_ticket", "Respuesta sin ticket");
        c.ticket = Ticket::fromRow(fila2);
    }
    co_return c;
}

QCoro::Task<Ticket> TicketRepository::sellar(Ticket t) {
    if (t.verifactu.huella) co_return t;
    const bool rectificativa = t.ticketRectificadoId.has_value();
    std::string tipo = rectificativa ? "R5" : "F2";
    std::string textoError = rectificativa ? "Error calculando huella para rectificativo "
                                           : "Error calculando huella para ticket ";
    co_return co_await fingerprint(std::move(t), std::move(tipo), rectificativa,
                                   std::move(textoError));
}

QCoro::Task<int> TicketRepository::completarPendientes() {
    Query q("tickets");
    q.eq("empresa_id", empresaId_)
        .eq("verifactu_estado_envio", std::string(texto(EstadoEnvio::pendiente)))
        .is("verifactu_huella", Json())
        .orderBy("fecha_hora", true)
        .orderBy("numero_correlativo", true)
        .limitTo(1000);
    const Json filas = co_await backend_.select(std::move(q));
    int hechos = 0;
    for (const Json &f : filas) {
        const Ticket t = co_await sellar(Ticket::fromRow(f));
        if (t.verifactu.huella) ++hechos;
    }
    if (!filas.empty())
        qCInfo(lcVerifactu).noquote()
            << "Recuperación de tickets sin registro:" << hechos << "de" << filas.size();
    co_return hechos;
}

QCoro::Task<Ticket> TicketRepository::crearTicket(Venta venta) {
    comprobarImportes(venta);
    Ticket t = co_await numerar(std::move(venta), nuevoUuid());
    t = co_await guardar(std::move(t));
    t = co_await sellar(std::move(t));
    registrarCobro(t);
    co_await descontarStock(t);
    co_return t;
}

QCoro::Task<Ticket> TicketRepository::numerar(Venta venta, std::string id) {
    Ticket t;
    const QDateTime ahora = momentoActual();
    // The number is taken against the ticket's id: a repeated call for the same ticket
    // (its first answer lost) gets the same number back.
    if (venta.serie) {
        t.numeroCorrelativo = co_await consumirNumeroSerie(backend_, venta.serie->id, id);
        t.numero = formarNumero(venta.serie->prefijo, t.numeroCorrelativo, ahora);
        t.serie = venta.serie->prefijo;
    } else {
        t.numeroCorrelativo = co_await consumirNumero(backend_, empresaId_, "tickets", id);
        t.numero = formatearNumero(t.numeroCorrelativo, ahora);
        t.serie = "T";
    }
    t.id = std::move(id);
    t.fechaHora = ahora;
    t.lineas = std::move(venta.lineas);
    t.metodoPago = std::move(venta.metodoPago);
    // The stored total is the breakdown's: the sum of the rounded line amounts.
    t.total = DesgloseIva::deTicket(t.lineas).total;
    t.efectivoEntregado = venta.efectivoEntregado;
    t.cambio = venta.cambio;
    t.cajaId = std::move(venta.cajaId);
    t.operadorNombre = std::move(venta.operadorNombre);
    co_return t;
}

QCoro::Task<Ticket> TicketRepository::guardar(Ticket t) {
    // An upsert that ignores duplicates: a retried write never makes a second row.
    const Json fila = t.toRow(empresaId_);
    Backend *b = &backend_;
    const Query consulta =
        Query("tickets", "id, total").eq("id", t.id).eq("empresa_id", empresaId_).limitTo(1);
    const double total = t.total;
    WriteVerifier::Escritura escribir = [b, fila]() -> QCoro::Task<void> {
        UpsertOptions o;
        o.ignoreDuplicates = true;
        Json copia = fila;
        co_await b->upsert("tickets", std::move(copia), o);
    };
    WriteVerifier::Verificacion verificar = WriteVerifier::porTotal(backend_, consulta, total);
    co_await WriteVerifier::ejecutar(backend_, "tpv", empresaId_, "tickets", t.id,
                                     std::move(escribir), std::move(verificar));
    co_return t;
}

QCoro::Task<std::optional<Ticket>> TicketRepository::buscar(std::string id) {
    Query q = porId(id);
    q.limitTo(1);
    const Json filas = co_await backend_.select(std::move(q));
    if (filas.empty()) co_return std::nullopt;
    co_return Ticket::fromRow(filas.at(0));
}

void TicketRepository::registrarCobro(const Ticket &t) {
    EntradaOplog op{
        .empresaId = empresaId_, .operacion = "cobrar", .registroId = t.id, .tabla = "tickets"};
    op.datosExtra["numero"] = t.numero;
    op.datosExtra["total"] = t.total;
    op.datosExtra["metodo_pago"] = t.metodoPago;
    OplogService::registrar(backend_, std::move(op));
}

QCoro::Task<bool> TicketRepository::anotarRectificacion(const Ticket &r, std::string originalId) {
    EntradaOplog op{
        .empresaId = empresaId_, .operacion = "rectificar", .registroId = r.id, .tabla = "tickets"};
    op.datosExtra["numero"] = r.numero;
    op.datosExtra["ticket_original"] = std::move(originalId);
    op.datosExtra["total"] = r.total;
    const bool hecho = co_await OplogService::registrarUnaVez(backend_, std::move(op));
    co_return hecho;
}

QCoro::Task<void> TicketRepository::descontarStock(const Ticket &t) {
    std::map<std::string, double> vendidas = lineasAcantidades(t.lineas);
    co_await actualizarStockPorVenta(backend_, std::move(vendidas), empresaId_);
}

QCoro::Task<void> TicketRepository::reclamarRectificacion(std::string idOriginal,
                                                          std::string idRectificativo) {
    // Only a charged ticket changes to rectified, in one conditional write that records
    // who claimed it: of two sheets or devices, one wins.
    Json valores = Json::object();
    valores["estado"] = texto(EstadoTicket::rectificado);
    valores["rectificacion_id"] = idRectificativo;
    Query donde = porId(idOriginal);
    donde.eq("estado", texto(EstadoTicket::cobrado));
    std::exception_ptr fallo;
    try {
        const Json filas = co_await backend_.update(std::move(donde), std::move(valores),
                                                    Returning::Representation);
        if (filas.is_array() && !filas.empty()) co_return;
    } catch (...) {
        fallo = std::current_exception();
    }
    // No row changed, or the answer was lost: the stored row says whose claim holds.
    Query q = porId(idOriginal);
    q.select("id, estado, rectificacion_id").limitTo(1);
    Json filas;
    try {
        filas = co_await backend_.select(std::move(q));
    } catch (...) {
        if (fallo) std::rethrow_exception(fallo);
        throw;
    }
    if (!filas.empty() && filas.at(0).value("rectificacion_id", Json()) == Json(idRectificativo))
        co_return;  // this rectification's own claim (an earlier attempt)
    if (fallo) std::rethrow_exception(fallo);
    if (!filas.empty() &&
        filas.at(0).value("estado", Json()) == Json(texto(EstadoTicket::rectificado)))
        throw TicketYaRectificado();
    throw VerificacionFallida("tickets", idOriginal,
                              "No se pudo marcar el ticket como rectificado.");
}

namespace {

// Undoes this rectification's claim (rectified under `idRectificativo` -> charged) when
// its rectifying ticket is not stored. A row that is there after all keeps the claim.
// Failures are only logged: the claim then stays, and a retry with the same id finishes.
QCoro::Task<void> devolverRectificacion(Backend &backend, std::string empresaId,
                                        std::string idOriginal, std::string idRectificativo) {
    try {
        Query guardado =
            Query("tickets", "id").eq("id", idRectificativo).eq("empresa_id", empresaId).limitTo(1);
        const Json ya = co_await backend.select(std::move(guardado));
        if (!ya.empty()) co_return;
        Json valores = Json::object();
        valores["estado"] = texto(EstadoTicket::cobrado);
        valores["rectificacion_id"] = nullptr;
        Query donde = Query("tickets")
                          .eq("id", idOriginal)
                          .eq("empresa_id", empresaId)
                          .eq("estado", texto(EstadoTicket::rectificado))
                          .eq("rectificacion_id", idRectificativo);
        co_await backend.update(std::move(donde), std::move(valores));
    } catch (const std::exception &e) {
        qCWarning(lcInformes) << "no se pudo devolver el ticket" << idOriginal.c_str()
                              << "tras un rectificativo fallido:" << e.what();
    }
}

}  // namespace

QCoro::Task<Ticket>
TicketRepository::crearTicketRectificativo(std::optional<std::string> observaciones,
                                           Ticket original, std::optional<std::string> id) {
    const std::string idNuevo = id ? *id : nuevoUuid();
    co_await reclamarRectificacion(original.id, idNuevo);

    // A retry finds the rectifying ticket an earlier attempt stored and finishes it:
    // every step below is done only where it is still missing.
    std::optional<Ticket> guardado = co_await buscar(idNuevo);
    Ticket r;
    if (guardado) {
        r = std::move(*guardado);
    } else {
        // Numbered against its own id: a retry after a failed write takes no second number.
        r.numeroCorrelativo = co_await consumirNumero(backend_, empresaId_, "tickets", idNuevo);
        r.fechaHora = momentoActual();
        r.numero = formatearNumero(r.numeroCorrelativo, r.fechaHora);
        r.id = idNuevo;
        r.serie = "T";
        for (const auto &l : original.lineas) {
            LineaTicket n = l;
            n.precio = -l.precio;
            r.lineas.push_back(std::move(n));
        }
        r.metodoPago = original.metodoPago;
        // The breakdown of the negated lines: the exact negation of the original's.
        r.total = DesgloseIva::deTicket(r.lineas).total;
        r.estado = EstadoTicket::cobrado;
        r.ticketRectificadoId = original.id;
        // A rectifying ticket, with or without a VeriFactu record: its receipt reads
        // "Abono" whenever it is printed again.
        r.verifactu.esRectificativa = true;
        r.verifactu.tipoFactura = "R5";
        r.clienteId = original.clienteId;
        r.observaciones = std::move(observaciones);

        Backend *b = &backend_;
        const std::string empresa = empresaId_;
        const Json fila = r.toRow(empresaId_);
        // An insert whose row is already there (an earlier attempt reached the backend
        // and lost its answer) goes on.
        WriteVerifier::Escritura insertar = [b, fila, idNuevo, empresa]() -> QCoro::Task<void> {
            std::exception_ptr duplicado;
            try {
                Json copia = fila;
                co_await b->insert("tickets", std::move(copia));
            } catch (const BackendError &e) {
                if (e.code() != codigos::unico) throw;
                duplicado = std::current_exception();
            }
            if (duplicado) {
                Query q =
                    Query("tickets", "id").eq("id", idNuevo).eq("empresa_id", empresa).limitTo(1);
                const Json ya = co_await b->select(std::move(q));
                if (ya.empty()) std::rethrow_exception(duplicado);
            }
        };
        const Query consulta =
            Query("tickets", "id, total").eq("id", idNuevo).eq("empresa_id", empresaId_).limitTo(1);
        WriteVerifier::Verificacion verificar =
            WriteVerifier::porTotal(backend_, consulta, r.total);
        std::exception_ptr fallo;
        try {
            co_await WriteVerifier::ejecutar(backend_, "tpv", empresaId_, "tickets", r.id,
                                             std::move(insertar), std::move(verificar));
        } catch (...) {
            fallo = std::current_exception();
        }
        if (fallo) {
            // Not stored: the ticket goes back to charged, so it is not left reading
            // "rectificado" with no rectifying ticket, and may be rectified again.
            co_await devolverRectificacion(backend_, empresaId_, original.id, idNuevo);
            std::rethrow_exception(fallo);
        }
    }

    if (!r.verifactu.huella) {
        std::string tipoR5 = "R5";
        std::string textoR5 = "Error calculando huella para rectificativo ";
        r = co_await fingerprint(std::move(r), std::move(tipoR5), true, std::move(textoR5));
    }

    // Awaited and written once: a repetition or the recovery pass writes it when a stop
    // lost it, and never a second time.
    co_await anotarRectificacion(r, original.id);

    // Keyed by the rectifying ticket's id: a retry gives back only what did not go back.
    std::map<std::string, double> devueltas = lineasAcantidades(original.lineas);
    co_await moverStockDeRegistro(backend_, std::move(devueltas), empresaId_, r.id, true);
    co_return r;
}

QCoro::Task<void> TicketRepository::marcarConFactura(std::string ticketId, std::string facturaId) {
    Json valores = Json::object();
    valores["factura_id"] = facturaId;
    Query donde = porId(ticketId);
    co_await backend_.update(std::move(donde), std::move(valores));
}

}  // namespace qx
