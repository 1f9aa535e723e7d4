/*
 * Submits stored invoice and ticket records to the tax agency and writes the outcome on their
 * rows. A submission checks the company's configuration, claims the row by moving it to
 * "enviando", builds the XML from the claimed row, exchanges it with a few retries and writes the
 * result. The row's state and last-attempt time act as a lock between submitters, so later writes
 * are filtered by both. A single record enters through enviar or enviarTicket, while
 * procesarPendientes works through the waiting and the abandoned ones; all three end in
 * enviarFila.
 */
#include "shared/services/verifactu/verifactu_envio_service.h"

#include "core/platform/clock.h"
#include "core/util/categorias_log.h"
#include "core/util/fechas.h"
#include "core/util/json_lectura.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "shared/services/verifactu/verifactu_respuesta.h"
#include "shared/services/verifactu/verifactu_service.h"
#include "shared/services/verifactu/verifactu_xml_builder.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>

namespace qx {

namespace {

std::string ahoraUtc() { return fechaIsoUtc(Clock::actual().now()); }

EnvioResult fallo(std::string error) {
    EnvioResult r;
    r.error = std::move(error);
    return r;
}

// Whether the record's wait after a fault of the agency's side has not passed yet.
bool enEspera(const Json &fila) {
    // A missing or unreadable time counts as no wait, so a bad value cannot hold a record back for
    // good.
    const std::optional<std::string> proximo = leerTexto(fila, "verifactu_proximo_intento");
    const std::optional<QDateTime> momento = proximo ? leerFechaIso(*proximo) : std::nullopt;
    return momento && *momento > Clock::actual().now();
}

// Shared by the queue's query and the claim, so that the states listed as waiting are the same
// ones that can be claimed.
Json estadosEnEspera() {
    Json estados = Json::array();
    estados.push_back(std::string(texto(EstadoEnvio::pendiente)));
    estados.push_back(std::string(texto(EstadoEnvio::reintentando)));
    return estados;
}

}  // namespace

// Just the exact text "produccion" selects the production base; other values, an empty one
// included, select preproduction. Slashes at the end of the base are dropped before `ruta` is
// added, so "base//" and "base" give the same endpoint. An unset base gives an empty text, which
// callers refuse to send to.
std::string DireccionesAeat::endpoint(const std::string &entorno) const {
    const std::string &base = entorno == "produccion" ? produccion : preproduccion;
    if (base.empty()) return {};
    std::string sinBarra = base;
    while (!sinBarra.empty() && sinBarra.back() == '/') sinBarra.pop_back();
    return sinBarra + ruta;
}

std::string EnvioResult::texto() const {
    if (exito) return "EnvioResult(OK, csv: " + csv.value_or("null") + ")";
    return "EnvioResult(ERROR: " + error.value_or("null") +
           ", http: " + (httpStatus ? std::to_string(*httpStatus) : std::string("null")) + ")";
}

// What a submission needs to know about the company. prepararContexto fills it once, and a pass
// shares it between its rows.
struct VerifactuEnvioService::Contexto {
    SifConfig config;
    std::string cif;
    std::string nombre;
    std::string endpoint;
};

VerifactuEnvioService::VerifactuEnvioService(Backend &backend, std::string empresaId,
                                             DireccionesAeat direcciones,
                                             std::shared_ptr<TransporteVerifactu> transporte)
    : backend_(backend), empresaId_(std::move(empresaId)), direcciones_(std::move(direcciones)),
      transporte_(std::move(transporte)) {}

// Shapes a ticket as an invoice so that both kinds go through the same XML builder. Amounts are
// recomputed from the lines, but the total is the ticket's own.
Documento VerifactuEnvioService::documentoDeTicket(const Ticket &t) {
    Documento d;
    d.id = t.id;
    d.tipo = TipoDocumento::factura;
    d.numero = t.numero;
    d.serie = t.serie;
    d.numeroCorrelativo = t.numeroCorrelativo;
    d.fecha = t.fechaHora;
    d.clienteId = t.clienteId;
    d.clienteNombre = "Consumidor Final";
    d.observaciones = t.observaciones;
    double subtotal = 0;
    double iva = 0;
    for (const LineaTicket &l : t.lineas) {
        LineaDocumento ld;
        ld.productoId = l.productoId;
        ld.nombre = l.nombre;
        ld.cantidad = l.cantidad;
        ld.iva = l.iva;
        // Ticket prices include VAT and document lines do not: 12.10 at 21 % becomes 12.10 / 1.21
        // = 10.00.
        ld.precio = l.precio / (1 + l.iva / 100);
        d.lineas.push_back(std::move(ld));
        subtotal += l.baseImponible();
        iva += l.cuotaIva();
    }
    if (t.verifactu.cuotaTotal) {
        // A record that keeps its amounts is the ticket's breakdown.
        const DesgloseIva desglose = DesgloseIva::deTicket(t.lineas);
        subtotal = desglose.base;
        iva = desglose.cuota;
    }
    d.subtotal = subtotal;
    d.totalIva = iva;
    d.total = t.total;
    // The ticket's record, without its agency reply: the submission reads it again.
    d.verifactu = t.verifactu;
    d.verifactu.estadoEnvio = t.verifactu.estadoEnvio.value_or(EstadoEnvio::pendiente);
    // The "R" at the start of this type is what makes construirEnvio look up the rectified ticket.
    if (t.verifactu.esRectificativa) d.verifactu.tipoFactura = "R5";
    d.verifactu.csvAeat.reset();
    d.verifactu.errorEnvio.reset();
    return d;
}

// Returns nothing when `c` is complete, or else the failure the caller should hand on. The checks
// go from the configuration to the certificate, the tax id and the address, and the first that
// fails decides the message. No row is touched here, so a record refused at this stage keeps its
// state. Errors from leerConfig other than ErrorConfigVerifactu pass through to the caller.
QCoro::Task<std::optional<EnvioResult>> VerifactuEnvioService::prepararContexto(Contexto &c) {
    VerifactuService servicio(backend_, empresaId_);
    std::optional<SifConfig> config;
    try {
        config = co_await servicio.leerConfig();
    } catch (const ErrorConfigVerifactu &e) {
        // Not "inactive": the record keeps waiting, with the real reason in the result.
        co_return fallo(e.what());
    }
    if (!config || !config->verifactuActivo) co_return fallo(mensajeNoActivo);
    if (!config->tieneCertificado()) co_return fallo(mensajeSinCertificado);
    c.config = *config;
    // A failed query gives the same message as a missing tax id, since neither lets the XML be
    // built.
    try {
        Query consulta = Query("config", "cif, nombre_empresa, nombre_fiscal")
                             .eq("empresa_id", empresaId_)
                             .limitTo(1);
        const Json filas = co_await backend_.select(std::move(consulta));
        if (!filas.is_array() || filas.empty()) co_return fallo(mensajeSinCif);
        const Json &f = filas.at(0);
        c.cif = q(leerTexto(f, "cif", "")).trimmed().toStdString();
        // The fiscal name wins; the trade name is used when it is missing or empty.
        const std::string fiscal = leerTexto(f, "nombre_fiscal", "");
        c.nombre = !fiscal.empty() ? fiscal : leerTexto(f, "nombre_empresa", "");
    } catch (...) {
        co_return fallo(mensajeSinCif);
    }
    if (c.cif.empty()) co_return fallo(mensajeSinCif);
    // This is the endpoint of the company's present setting; enviarFila replaces it when the row
    // names its own environment.
    c.endpoint = direcciones_.endpoint(c.config.entornoAeat);
    if (c.endpoint.empty()) co_return fallo(mensajeSinDireccion);
    co_return std::nullopt;
}

// From `documento` just the id, the number for the log and the presence of the hash are used; the
// content sent is read from the row when it is claimed. The final `false` means that a row already
// in "enviando" is not taken over. Standard exceptions become a failed result.
QCoro::Task<EnvioResult> VerifactuEnvioService::enviar(Documento documento) {
    try {
        Contexto c;
        const std::optional<EnvioResult> guardia = co_await prepararContexto(c);
        if (guardia) {
            qCInfo(lcVerifactu).noquote()
                << "[VF] enviar" << q(documento.numero) << "|" << q(*guardia->error);
            co_return *guardia;
        }
        if (!documento.verifactu.huella) co_return fallo(mensajeSinHuellaDoc);
        co_return co_await enviarFila(c, Tabla::documentos, documento.id, false);
    } catch (const std::exception &e) {
        co_return fallo(e.what());
    }
}

// Same path as enviar, on the tickets table: the ticket passed in identifies the row and does not
// supply the content.
QCoro::Task<EnvioResult> VerifactuEnvioService::enviarTicket(Ticket ticket) {
    try {
        Contexto c;
        const std::optional<EnvioResult> guardia = co_await prepararContexto(c);
        if (guardia) {
            qCInfo(lcVerifactu).noquote()
                << "[VF] enviarTicket" << q(ticket.numero) << "|" << q(*guardia->error);
            co_return *guardia;
        }
        if (!ticket.verifactu.huella) co_return fallo(mensajeSinHuellaTicket);
        co_return co_await enviarFila(c, Tabla::tickets, ticket.id, false);
    } catch (const std::exception &e) {
        co_return fallo(e.what());
    }
}

// Finds the number and issue date of the record that a rectification corrects. The issue date kept
// on that row is preferred; without it the date is worked out from the row's moment and its own
// time zone. A missing row, an unreadable moment, an empty number or an invalid date gives none.
QCoro::Task<std::optional<VerifactuXmlBuilder::Rectificada>>
VerifactuEnvioService::rectificada(Tabla tabla, std::string id) {
    const bool esDoc = tabla == Tabla::documentos;
    const std::string columnaFecha = esDoc ? "fecha" : "fecha_hora";
    Query consulta(esDoc ? "documentos" : "tickets",
                   "numero, " + columnaFecha +
                       ", verifactu_huso_horario, verifactu_fecha_expedicion");
    consulta.eq("id", id).eq("empresa_id", empresaId_).limitTo(1);
    const Json filas = co_await backend_.select(std::move(consulta));
    if (!filas.is_array() || filas.empty()) co_return std::nullopt;
    const Json &f = filas.at(0);
    VerifactuXmlBuilder::Rectificada r;
    r.numero = leerTexto(f, "numero", "");
    const std::optional<std::string> guardada = leerTexto(f, "verifactu_fecha_expedicion");
    if (guardada && !guardada->empty()) {
        r.fecha = *guardada;
    } else {
        const std::optional<std::string> texto = leerTexto(f, columnaFecha);
        const std::optional<QDateTime> momento = texto ? leerFechaIso(*texto) : std::nullopt;
        if (!momento) co_return std::nullopt;
        r.fecha =
            VerifactuXmlBuilder::fechaDelRegistro(*momento, leerTexto(f, "verifactu_huso_horario"));
    }
    if (r.numero.empty() || !VerifactuXmlBuilder::esFechaValida(r.fecha)) co_return std::nullopt;
    co_return r;
}

// A failure is just logged: by the time this runs the submission is over, and its result must
// still reach the caller.
QCoro::Task<void> VerifactuEnvioService::fijarUltimoEnvio() {
    try {
        Query donde = Query("verifactu_sif_config").eq("empresa_id", empresaId_);
        Json valores = Json::object();
        valores["ultimo_envio"] = ahoraUtc();
        co_await backend_.update(std::move(donde), std::move(valores));
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote() << "[VF] no se pudo anotar ultimo_envio:" << e.what();
    }
}

// Doubles the wait per attempt up to a cap. If esperaInicial were 2 s and esperaMaxima 10 s,
// attempts 1 to 4 would wait 2, 4, 8 and 10 s. The loop stops once the cap is reached, so a high
// attempt number cannot overflow the value.
std::chrono::milliseconds VerifactuEnvioService::esperaTransitoria(int intento) {
    std::chrono::milliseconds espera = esperaInicial;
    for (int i = 1; i < intento && espera < esperaMaxima; ++i) espera *= 2;
    return std::min(espera, std::chrono::milliseconds(esperaMaxima));
}

// Doubles per failure in a row: 1 gives esperaPasadaInicial, 2 twice that, 3 four times. The count
// is limited to topeFallosServidor, which also bounds the longest wait. Zero gives the same wait
// as 1.
std::chrono::seconds VerifactuEnvioService::esperaEntrePasadas(int fallos) {
    std::chrono::seconds espera = esperaPasadaInicial;
    for (int i = 1; i < std::min(fallos, topeFallosServidor); ++i) espera *= 2;
    return espera;
}

// Text to show the user, or none. A record accepted as a duplicate also carries an error text, but
// its state falls in the default branch and raises no notice.
std::optional<std::string>
VerifactuEnvioService::avisoDeEnvio(EstadoEnvio estado, const std::optional<std::string> &error) {
    if (!error || error->empty()) return std::nullopt;
    switch (estado) {
    case EstadoEnvio::rechazada:
        return "VeriFactu: la AEAT rechazó el registro. " + *error;
    case EstadoEnvio::pendiente:
    case EstadoEnvio::reintentando:
    case EstadoEnvio::enviando:
        return "VeriFactu: registro aún no enviado a la AEAT. Último error: " + *error;
    default:
        return std::nullopt;
    }
}

// Runs one attempt and times it. The certificate and key must be set, as both are dereferenced
// here; prepararContexto has turned away configurations without a certificate.
QCoro::Task<ResultadoIntercambio> VerifactuEnvioService::intercambiar(const Contexto &c, bool esDoc,
                                                                      const std::string &id,
                                                                      const std::string &xml) {
    qCInfo(lcVerifactu).noquote() << (esDoc ? "[VF] → SOAP a" : "[VF] → SOAP ticket a")
                                  << q(c.endpoint) << q(id);
    QElapsedTimer reloj;
    reloj.start();
    ResultadoIntercambio intercambio;
    try {
        intercambio = co_await transporte_->intercambiar(c.endpoint, xml, *c.config.certPem,
                                                         *c.config.keyPem);
    } catch (const std::exception &e) {
        // Starts from an empty result, so that an exception is read like any other transport
        // failure.
        intercambio = ResultadoIntercambio{};
        intercambio.errorTransporte = e.what();
    }
    intercambio.duracionMs = reloj.elapsed();
    if (intercambio.errorTransporte)
        qCInfo(lcVerifactu).noquote() << (esDoc ? "[VF] ✗ excepcion:" : "[VF] ✗ excepcion ticket:")
                                      << q(*intercambio.errorTransporte);
    else
        qCInfo(lcVerifactu).noquote() << "[VF] ← HTTP" << intercambio.httpStatus << "|"
                                      << intercambio.cuerpo.size() << "bytes";
    co_return intercambio;
}

// The request text saved here is what yaEnviado searches in later submissions. If the insert fails
// the submission goes on, but that attempt cannot be recognised afterwards.
QCoro::Task<void> VerifactuEnvioService::guardarLog(const std::string &id, const std::string &xml,
                                                    const ResultadoIntercambio &intercambio,
                                                    const LecturaRespuesta &lectura) {
    try {
        Json log = filaLogEnvio(empresaId_, id, xml, intercambio, lectura, intercambio.duracionMs);
        co_await backend_.insert("verifactu_envios_log", std::move(log));
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote() << "[VerifactuEnvio] Error guardando log:" << e.what();
    }
}

QCoro::Task<bool> VerifactuEnvioService::yaEnviado(const std::string &id, const std::string &xml,
                                                   bool enEsteEnvio) {
    // This same request went out before (in this submission, or in one whose answer never
    // came): the agency's duplicate is this record.
    if (enEsteEnvio) co_return true;
    // The comparison is on the exact XML text, so it depends on the same row producing the same
    // bytes again. If the log cannot be read the answer is no, and the duplicate keeps the state
    // the reply gave it.
    try {
        Query consulta("verifactu_envios_log", "request_xml");
        consulta.eq("empresa_id", empresaId_).eq("documento_id", id);
        const Json filas = co_await backend_.select(std::move(consulta));
        for (const Json &f : filas)
            if (f.is_object() && f.value("request_xml", Json()) == Json(xml)) co_return true;
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote()
            << "[VF] no se pudo leer el registro de envíos:" << e.what();
    }
    co_return false;
}

// Tests the state and changes it in one update, then returns the rows changed. An empty answer
// means that the row was not in a claimable state, for instance because another submitter took it
// first.
QCoro::Task<Json> VerifactuEnvioService::reclamar(Tabla tabla, const std::string &id,
                                                  bool recuperar) {
    const std::string enviando(texto(EstadoEnvio::enviando));
    Query reserva = Query(tabla == Tabla::documentos ? "documentos" : "tickets")
                        .eq("id", id)
                        .eq("empresa_id", empresaId_);
    if (recuperar) {
        // Recovery takes rows left in "enviando" by a submission that did not finish: their last
        // attempt must be older than plazoEnviando. A running one stays out of reach by renewing
        // that time before its retries.
        const QDateTime limite = Clock::actual().now().addSecs(-plazoEnviando.count());
        reserva.eq("verifactu_estado_envio", enviando)
            .lt("verifactu_ultimo_intento", fechaIsoUtc(limite));
    } else {
        reserva.in("verifactu_estado_envio", estadosEnEspera());
    }
    Json marca = Json::object();
    marca["verifactu_estado_envio"] = enviando;
    // This time also identifies the claim; mientrasReservada compares it in later writes.
    marca["verifactu_ultimo_intento"] = ahoraUtc();
    co_return co_await backend_.update(std::move(reserva), std::move(marca),
                                       Returning::Representation);
}

// Builds the record and its SOAP text from the claimed row. It throws when the record cannot be
// sent, and enviarFila then gives the row back with the reason.
QCoro::Task<std::pair<Documento, std::string>>
VerifactuEnvioService::construirEnvio(const Contexto &c, Tabla tabla, const Json &fila) {
    const bool esDoc = tabla == Tabla::documentos;
    Documento doc;
    VerifactuXmlBuilder::Complementos complementos;
    std::optional<std::string> origen;
    if (esDoc) {
        doc = Documento::fromRow(fila);
        origen = doc.documentoOrigenId;
    } else {
        const Ticket ticket = Ticket::fromRow(fila);
        doc = documentoDeTicket(ticket);
        // The VAT breakdown comes from the ticket's own lines, before their prices were converted
        // for the document.
        complementos.desglose = DesgloseIva::deTicket(ticket.lineas);
        origen = ticket.ticketRectificadoId;
    }
    const std::string tipo = doc.verifactu.tipoFactura.value_or("F1");
    // Needs both a type starting with "R" and the id of the original. With a missing type, "F1" is
    // assumed and no lookup is made.
    const bool rectifica = !tipo.empty() && tipo[0] == 'R' && origen && !origen->empty();
    if (rectifica) {
        std::optional<VerifactuXmlBuilder::Rectificada> r = co_await rectificada(tabla, *origen);
        complementos.rectificada = std::move(r);
    }
    // Repeated here because the earlier check looked at the caller's copy or at the queue's query,
    // not at the row now claimed.
    if (!doc.verifactu.huella)
        throw RegistroVerifactuInvalido(esDoc ? mensajeSinHuellaDoc : mensajeSinHuellaTicket);
    // Stays empty for the first record of the chain, for one without a previous hash, and for one
    // that keeps the previous record's texts itself.
    VerifactuXmlBuilder::Anterior anterior;
    if (!doc.verifactu.esPrimera && doc.verifactu.huellaAnterior &&
        !doc.verifactu.huellaAnterior->empty()) {
        // The texts kept on the record when it was chained; a record chained before
        // they were kept looks its previous record up.
        if (!VerifactuXmlBuilder::guardaTextosAnterior(doc)) {
            VerifactuService servicio(backend_, empresaId_);
            const VerifactuService::TextosAnterior textos =
                co_await servicio.textosRegistro(*doc.verifactu.huellaAnterior);
            // Without both texts the link to the previous record would be incomplete, so the
            // record is not sent.
            if (!textos.numero || !textos.fecha)
                throw RegistroVerifactuInvalido(
                    "No se encuentra el registro anterior de la cadena");
            anterior.numero = textos.numero;
            anterior.fecha = textos.fecha;
        }
    }
    std::string xml =
        VerifactuXmlBuilder::buildSoap(c.cif, c.config, doc, anterior, c.nombre, complementos);
    co_return std::make_pair(std::move(doc), std::move(xml));
}

// Writes the final state, which also releases the claim by leaving "enviando". `donde` must be the
// claim's filter, so that a submitter that lost the row cannot overwrite the new holder's state.
QCoro::Task<void> VerifactuEnvioService::anotarResultado(bool esDoc, const std::string &id,
                                                         std::int64_t intentos,
                                                         std::int64_t fallosServidor,
                                                         const LecturaRespuesta &lectura,
                                                         Query donde) {
    const bool exito = lectura.estado == EstadoEnvio::aceptada;
    try {
        Json valores = Json::object();
        // Only a fault of the agency's side counts; any other outcome starts again.
        const bool delServidor = !exito && lectura.transitorio;
        // With 2 failures on the row, another transient one stores 3 and sets the next attempt 4
        // times esperaPasadaInicial from now, if topeFallosServidor allows it. Success or a
        // definite rejection stores 0 and clears the wait.
        const std::int64_t fallos = delServidor ? fallosServidor + 1 : 0;
        valores["verifactu_fallos_servidor"] = fallos;
        if (delServidor)
            valores["verifactu_proximo_intento"] = fechaIsoUtc(Clock::actual().now().addSecs(
                esperaEntrePasadas(
                    static_cast<int>(std::min<std::int64_t>(fallos, topeFallosServidor)))
                    .count()));
        else
            valores["verifactu_proximo_intento"] = nullptr;
        valores["verifactu_estado_envio"] = std::string(texto(lectura.estado));
        valores["verifactu_ultimo_intento"] = ahoraUtc();
        // Written just when the reply brings one, so a code already on the row is not erased.
        if (lectura.csv) valores["verifactu_csv_aeat"] = *lectura.csv;
        if (lectura.error)
            valores["verifactu_error_envio"] = *lectura.error;
        else if (!exito)
            valores["verifactu_error_envio"] = std::string(mensajeSinCsv);
        if (esDoc) valores["verifactu_intentos"] = intentos;
        // Asking for the changed rows shows whether the claim still held: none back means that
        // nothing was written.
        const Json escritas = co_await backend_.update(std::move(donde), std::move(valores),
                                                       Returning::Representation);
        if (!escritas.is_array() || escritas.empty())
            qCWarning(lcVerifactu).noquote()
                << "[VF] el registro" << q(id) << "ya no estaba reservado; estado no escrito";
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote()
            << "[VF] no se pudo escribir el estado de" << q(id) << ":" << e.what();
    }
}

// Submits one row from claim to result, in an order that matters: no XML is built before the row
// is claimed, and nothing is sent before the XML is ready. `recuperar` tells whether to claim a
// waiting row or an abandoned one. `c` is held by reference across suspensions, so the caller must
// keep it alive until the task ends.
QCoro::Task<EnvioResult> VerifactuEnvioService::enviarFila(const Contexto &c, Tabla tabla,
                                                           std::string id, bool recuperar) {
    const bool esDoc = tabla == Tabla::documentos;
    const std::string nombreTabla = esDoc ? "documentos" : "tickets";
    const std::string enviando(texto(EstadoEnvio::enviando));

    // The claim: only one submitter moves the row into "enviando".
    Json reservadas;
    try {
        reservadas = co_await reclamar(tabla, id, recuperar);
    } catch (const std::exception &e) {
        co_return fallo(e.what());
    }
    if (!reservadas.is_array() || reservadas.empty()) co_return fallo(mensajeOcupado);
    const Json fila = reservadas.at(0);

    // Later writes reach the row only while this claim still holds it.
    Json momentoReserva = fila.value("verifactu_ultimo_intento", Json());
    // Builds a new filter per write. It captures `momentoReserva` by reference, so it follows the
    // renewals made in the retry loop; with the old time it would no longer match our own row.
    auto mientrasReservada = [&] {
        Query qy = Query(nombreTabla)
                       .eq("id", id)
                       .eq("empresa_id", empresaId_)
                       .eq("verifactu_estado_envio", enviando);
        if (momentoReserva.is_string()) qy.eq("verifactu_ultimo_intento", momentoReserva);
        return qy;
    };

    // The record goes to the agency environment it was made for, kept on its row (as its
    // QR names it), not to the one the company's setting names now.
    Contexto propio = c;
    // Just the copy `propio` is changed, because a pass shares `c` with its other rows. A row
    // without an environment keeps the company's endpoint.
    if (const std::optional<std::string> entorno = leerTexto(fila, "verifactu_entorno");
        entorno && !entorno->empty())
        propio.endpoint = direcciones_.endpoint(*entorno);

    Documento doc;
    std::string xml;
    // Carries the failure out of the catch block, since C++ does not allow co_await inside a
    // handler and giving the row back needs one.
    std::optional<std::string> errorPrevio;
    if (propio.endpoint.empty()) errorPrevio = mensajeSinDireccion;
    if (!errorPrevio) try {
            std::pair<Documento, std::string> envio = co_await construirEnvio(propio, tabla, fila);
            doc = std::move(envio.first);
            xml = std::move(envio.second);
        } catch (const std::exception &e) {
            errorPrevio = e.what();
        }
    if (errorPrevio) {
        // Given back to wait for the next pass, with the reason on the row.
        qCWarning(lcVerifactu).noquote()
            << "[VF] registro no enviable" << q(nombreTabla) << q(id) << ":" << q(*errorPrevio);
        try {
            Json valores = Json::object();
            // "reintentando" is one of the states in estadosEnEspera, so a later pass can claim
            // the row again. Left in "enviando", it would have to wait for plazoEnviando to run
            // out.
            valores["verifactu_estado_envio"] = std::string(texto(EstadoEnvio::reintentando));
            valores["verifactu_error_envio"] = *errorPrevio;
            Query donde = mientrasReservada();
            co_await backend_.update(std::move(donde), std::move(valores));
        } catch (const std::exception &e) {
            qCWarning(lcVerifactu).noquote() << "[VF] no se pudo devolver el registro:" << e.what();
        }
        co_return fallo(*errorPrevio);
    }

    // Saved before sending, so the row already shows the request if the process stops during the
    // exchange. A failure here does not stop the submission.
    try {
        Json valores = Json::object();
        valores["verifactu_xml"] = xml;
        Query donde = mientrasReservada();
        co_await backend_.update(std::move(donde), std::move(valores));
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote() << "[VF] no se pudo guardar el XML:" << e.what();
    }

    // A transient failure is tried again at once, after growing waits up to a cap; what
    // is still failing then waits for the next pass. The claim is renewed before each
    // try, so no pass takes the record back meanwhile.
    ResultadoIntercambio intercambio;
    LecturaRespuesta lectura;
    for (int intento = 1;; ++intento) {
        // From the second try on, this same XML has already gone out, which lets yaEnviado answer
        // without reading the log.
        const bool otraVez = intento > 1;
        intercambio = co_await intercambiar(propio, esDoc, id, xml);
        lectura = leerRespuesta(intercambio);
        bool esteMismo = false;
        // A duplicate that the agency holds as "Anulada" is left as the reply read it, because a
        // cancelled record does not prove this one was accepted.
        if (lectura.duplicado && lectura.estadoDuplicado != std::string("Anulada"))
            esteMismo = co_await yaEnviado(id, xml, otraVez);
        if (esteMismo) {
            // The agency holds this very record from an attempt whose answer was lost.
            lectura.estado = EstadoEnvio::aceptada;
            lectura.error = "Registro ya presentado en la AEAT: " + lectura.error.value_or("");
        }
        // Must come after yaEnviado: logged earlier, this very attempt would be found there and a
        // first-time duplicate would pass for our own. Failed attempts are logged too.
        co_await guardarLog(id, xml, intercambio, lectura);
        // intentosTransitorios counts the tries in total, the first included, so the last one ends
        // without a further wait.
        if (!lectura.transitorio || intento >= intentosTransitorios) break;
        co_await Clock::actual().esperar(esperaTransitoria(intento));
        Json renovada = Json::object();
        renovada["verifactu_ultimo_intento"] = ahoraUtc();
        Query donde = mientrasReservada();
        // Stays null if the renewal throws, and the test below then ends the retries as if the
        // claim were lost: without a renewed time another pass could take the row meanwhile.
        Json escritas;
        try {
            escritas =
                co_await backend_.update(std::move(donde), renovada, Returning::Representation);
        } catch (const std::exception &e) {
            qCWarning(lcVerifactu).noquote() << "[VF] no se pudo renovar la reserva:" << e.what();
        }
        if (!escritas.is_array() || escritas.empty()) break;  // no longer ours
        // Changed once the row has the new time, not before, so that the filter keeps matching
        // what is stored.
        momentoReserva = renovada["verifactu_ultimo_intento"];
    }

    const bool exito = lectura.estado == EstadoEnvio::aceptada;
    // The counts come from the row as it was claimed, and the attempt number goes up by one per
    // submission, not per try inside the loop. If the claim was lost during the retries, the
    // filter matches nothing and the new holder's state stays.
    co_await anotarResultado(esDoc, id, leerEntero(fila, "verifactu_intentos", 0) + 1,
                             leerEntero(fila, "verifactu_fallos_servidor", 0), lectura,
                             mientrasReservada());
    co_await fijarUltimoEnvio();

    EnvioResult r;
    r.exito = exito;
    r.csv = lectura.csv;
    // May be set on success too, when the record was accepted as a duplicate; callers must go by
    // `exito`.
    r.error = lectura.error;
    r.httpStatus = intercambio.httpStatus;
    qCInfo(lcVerifactu).noquote() << (esDoc ? "[VF] resultado" : "[VF] resultado ticket")
                                  << q(doc.numero) << ":" << q(r.texto());
    co_return r;
}

// Gathers the waiting and the abandoned records of both tables into one queue, ordered by
// generation time, and submits them one after another. It returns one result per queued record, in
// that order. Errors in the queries that build the queue are not caught here and reach the caller.
QCoro::Task<std::vector<EnvioResult>> VerifactuEnvioService::procesarPendientes() {
    struct Pendiente {
        Tabla tabla;
        std::string id;
        std::optional<QDateTime> momento;  // none sorts first
        bool recuperar;
        bool conHuella;
    };
    std::vector<Pendiente> cola;
    int numDocs = 0;
    int numTickets = 0;
    const QDateTime limite = Clock::actual().now().addSecs(-plazoEnviando.count());
    for (int t = 0; t < 2; ++t) {
        const Tabla tabla = t == 0 ? Tabla::documentos : Tabla::tickets;
        const std::string nombreTabla = tabla == Tabla::documentos ? "documentos" : "tickets";
        // The first round lists the waiting rows, the second those stuck in "enviando" for longer
        // than plazoEnviando. The limit applies to each query, so one table can give up to twice
        // limitePorTabla.
        for (int r = 0; r < 2; ++r) {
            const bool recuperar = r == 1;
            Query consulta(nombreTabla, "id, verifactu_huella, verifactu_fecha_hora_gen, "
                                        "verifactu_proximo_intento");
            consulta.eq("empresa_id", empresaId_);
            if (recuperar)
                consulta.eq("verifactu_estado_envio", std::string(texto(EstadoEnvio::enviando)))
                    .lt("verifactu_ultimo_intento", fechaIsoUtc(limite));
            else
                consulta.in("verifactu_estado_envio", estadosEnEspera());
            consulta.orderBy("verifactu_fecha_hora_gen", true).limitTo(limitePorTabla);
            const Json filas = co_await backend_.select(std::move(consulta));
            for (const Json &f : filas) {
                const std::optional<std::string> id =
                    f.is_object() ? leerTexto(f, "id") : std::nullopt;
                if (!id) {
                    qCWarning(lcVerifactu).noquote() << "[VF] fila sin id en" << q(nombreTabla);
                    continue;
                }
                // Only waiting rows respect the agency-fault delay; an abandoned one is taken back
                // as soon as its claim is too old.
                if (!recuperar && enEspera(f)) continue;
                const std::optional<std::string> gen = leerTexto(f, "verifactu_fecha_hora_gen");
                const std::optional<QDateTime> momento = gen ? leerFechaIso(*gen) : std::nullopt;
                const std::optional<std::string> huella = leerTexto(f, "verifactu_huella");
                // The row is noted here but not claimed, so another submitter may take it first;
                // enviarFila then answers mensajeOcupado.
                cola.push_back({tabla, *id, momento, recuperar, huella && !huella->empty()});
                (tabla == Tabla::documentos ? numDocs : numTickets)++;
            }
        }
    }
    qCInfo(lcVerifactu).noquote() << "[VF] procesarPendientes:" << numDocs << "docs +" << numTickets
                                  << "tickets en cola";
    // The rows arrive grouped by table and state, so they are sorted again as a whole. Times
    // 10:05, none and 10:01 end as none, 10:01, 10:05. Two without a time compare as equal, which
    // the sort requires, and keep the order in which they were read.
    std::stable_sort(cola.begin(), cola.end(), [](const Pendiente &a, const Pendiente &b) {
        if (!a.momento || !b.momento) return !a.momento && b.momento;
        return *a.momento < *b.momento;
    });

    std::vector<EnvioResult> resultados;
    // With nothing queued, the configuration is not read at all.
    if (cola.empty()) co_return resultados;
    Contexto c;
    // Prepared once for the whole queue. If it fails, its result is repeated for the queued
    // records and their rows stay as they are.
    const std::optional<EnvioResult> guardia = co_await prepararContexto(c);
    for (const Pendiente &p : cola) {
        if (guardia) {
            resultados.push_back(*guardia);
            continue;
        }
        if (!p.conHuella) {
            resultados.push_back(
                fallo(p.tabla == Tabla::documentos ? mensajeSinHuellaDoc : mensajeSinHuellaTicket));
            continue;
        }
        // One record's failure becomes its own result and the loop goes on. Each submission is
        // awaited before the next begins, which keeps the generation order.
        try {
            resultados.push_back(co_await enviarFila(c, p.tabla, p.id, p.recuperar));
        } catch (const std::exception &e) {
            qCWarning(lcVerifactu).noquote() << "[VF] fallo enviando" << q(p.id) << ":" << e.what();
            resultados.push_back(fallo(e.what()));
        }
    }
    co_return resultados;
}

namespace {

// Sender that starts a submission and returns without waiting for it. It passes copies of its
// members and of the record, so the task does not depend on this object.
class EnvioReal : public EnvioVerifactu {
public:
    EnvioReal(Backend &backend, std::string empresaId, DireccionesAeat direcciones,
              std::shared_ptr<TransporteVerifactu> transporte)
        : backend_(backend), empresaId_(std::move(empresaId)), direcciones_(std::move(direcciones)),
          transporte_(std::move(transporte)) {}

    void enviar(const Documento &documento) override {
        sinEsperar(
            lanzar(&backend_, empresaId_, direcciones_, transporte_, documento, std::nullopt));
    }
    void enviarTicket(const Ticket &ticket) override {
        sinEsperar(lanzar(&backend_, empresaId_, direcciones_, transporte_, std::nullopt, ticket));
    }

private:
    // Static and with parameters by value, so that the coroutine's frame owns what it uses even
    // after the sender is destroyed. The backend is the exception: it is a plain pointer and must
    // outlive the task. Nobody awaits the result, so standard exceptions are logged here. The
    // callers set just one of the two records.
    static QCoro::Task<void> lanzar(Backend *backend, std::string empresaId,
                                    DireccionesAeat direcciones,
                                    std::shared_ptr<TransporteVerifactu> transporte,
                                    std::optional<Documento> documento,
                                    std::optional<Ticket> ticket) {
        try {
            VerifactuEnvioService servicio(*backend, std::move(empresaId), std::move(direcciones),
                                           std::move(transporte));
            if (documento)
                co_await servicio.enviar(std::move(*documento));
            else if (ticket)
                co_await servicio.enviarTicket(std::move(*ticket));
        } catch (const std::exception &e) {
            qCWarning(lcVerifactu).noquote() << "[VF] envío sin terminar:" << e.what();
        }
    }

    Backend &backend_;
    std::string empresaId_;
    DireccionesAeat direcciones_;
    std::shared_ptr<TransporteVerifactu> transporte_;
};

}  // namespace

// Gives the factory to install through EnvioVerifactuInstalado. The senders it makes get their own
// copy of the addresses but share one transport, which the shared_ptr keeps alive while a
// submission still uses it.
FabricaEnvioVerifactu fabricaEnvioReal(DireccionesAeat direcciones,
                                       std::shared_ptr<TransporteVerifactu> transporte) {
    return [direcciones = std::move(direcciones), transporte = std::move(transporte)](
               Backend &backend, const std::string &empresaId) -> std::unique_ptr<EnvioVerifactu> {
        return std::make_unique<EnvioReal>(backend, empresaId, direcciones, transporte);
    };
}

}  // namespace qx
