#pragma once
// The submission of a company's VeriFactu records to the tax agency, and the pass that
// submits the records still waiting.
//
// One submission: the company's setup is checked (active, certificate, tax number, the
// agency's address); the record is then claimed on its row with a conditional state
// change ("pendiente" or "reintentando" → "enviando", filtered by id and company), so two
// devices, or a creation-time submission and a pass, never send one record at once. The
// envelope is built from the row as stored (not from the caller's copy), exchanged
// through the transport, and the reply's state, CSV, error and the attempt are written
// on the row, only while this claim still holds it. Every exchange leaves one
// `verifactu_envios_log` row, which holds the request and reply but nothing of the
// certificate or its key.
//
// A record left in "enviando" longer than the longest exchange (the program ended during
// one) is taken back by the pass. A record that cannot be read or built is given back to
// its waiting state with the error on its row; the pass logs it and goes on, as it does
// when the company's `ultimo_envio` cannot be written.

#include "core/backend/backend.h"
#include "shared/models/documento.h"
#include "shared/models/ticket.h"
#include "shared/services/verifactu/envio_verifactu.h"
#include "shared/services/verifactu/transporte_verifactu.h"
#include "shared/services/verifactu/verifactu_xml_builder.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

// The agency's two SOAP services, each as scheme and host ("https://host[:port]"); the
// fixed path is added to them.
struct DireccionesAeat {
    std::string preproduccion;
    std::string produccion;

    static constexpr const char *ruta = "/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP";
    // The address of `entorno` ("produccion", else pre-production); "" when not set.
    std::string endpoint(const std::string &entorno) const;
};

struct EnvioResult {
    bool exito = false;  // the record was accepted
    std::optional<std::string> csv;
    std::optional<std::string> error;
    std::optional<int> httpStatus;  // 0 when the exchange failed; none when nothing was sent

    std::string texto() const;
};

class VerifactuEnvioService {
public:
    static constexpr const char *mensajeNoActivo = "VeriFactu no activo para esta empresa";
    static constexpr const char *mensajeSinHuellaDoc = "El documento no tiene huella VeriFactu";
    static constexpr const char *mensajeSinHuellaTicket = "El ticket no tiene huella VeriFactu";
    static constexpr const char *mensajeSinCertificado =
        "Certificado FNMT no configurado. Carga el certificado de la empresa y su clave privada "
        "en el servidor para poder enviar los registros a la AEAT.";
    static constexpr const char *mensajeSinCif = "No se pudo leer el CIF de la empresa";
    static constexpr const char *mensajeSinDireccion =
        "Dirección del servicio VeriFactu de la AEAT no configurada";
    static constexpr const char *mensajeOcupado = "El registro ya se está enviando o ya se envió";
    static constexpr const char *mensajeSinCsv = "Respuesta sin CSV";
    // Records per table and pass.
    static constexpr int limitePorTabla = 1000;
    // The longest exchange (30 s + 60 s + 30 s) and a margin for the writes around it:
    // a record "enviando" for longer was left by an exchange that ended without an answer.
    static constexpr std::chrono::seconds plazoEnviando{180};
    // A transient failure (no connection, time-out, a fault of the agency's side) is
    // tried again within the same submission: at most this many exchanges, waiting
    // esperaInicial, then twice as long each time, never more than esperaMaxima. Every
    // exchange renews the claim, so the waits and exchanges may outlast plazoEnviando.
    static constexpr int intentosTransitorios = 4;
    static constexpr std::chrono::seconds esperaInicial{10};
    static constexpr std::chrono::seconds esperaMaxima{30};
    // The wait before exchange `intento` + 1.
    static std::chrono::milliseconds esperaTransitoria(int intento);
    // A submission that still ends in a fault of the agency's side counts against the
    // record (`verifactu_fallos_servidor`; any other outcome puts it back to 0). After
    // `n` such submissions the pass leaves the record alone for esperaEntrePasadas(n)
    // (`verifactu_proximo_intento`): one hour, twice as long each time up to
    // topeFallosServidor of them; from then on the wait stays at its longest, so the
    // record is never held for good. Meanwhile it stays "reintentando" with its error on
    // the row, which its sheet shows (avisoDeEnvio). enviar / enviarTicket themselves are
    // held back by no wait.
    static constexpr int topeFallosServidor = 5;
    static constexpr std::chrono::hours esperaPasadaInicial{1};
    static std::chrono::seconds esperaEntrePasadas(int fallos);
    // What a record's sheet says of a record the agency has not registered: the error of
    // its latest submission, in a Spanish sentence; none when there is nothing to say.
    static std::optional<std::string> avisoDeEnvio(EstadoEnvio estado,
                                                   const std::optional<std::string> &error);

    VerifactuEnvioService(Backend &backend, std::string empresaId, DireccionesAeat direcciones,
                          std::shared_ptr<TransporteVerifactu> transporte);

    // Submit the stored record of this invoice / ticket (by id). Never throw.
    QCoro::Task<EnvioResult> enviar(Documento documento);
    QCoro::Task<EnvioResult> enviarTicket(Ticket ticket);

    // Submits the company's waiting records ("pendiente", "reintentando", and "enviando"
    // left past plazoEnviando), except those whose wait after a fault of the agency's side
    // has not passed; at most limitePorTabla of
    // each table, one at a time,
    // oldest generation moment first (none first; documents before tickets on a tie).
    // Throws only when the waiting records cannot be listed.
    QCoro::Task<std::vector<EnvioResult>> procesarPendientes();

    // The record of a ticket as the envelope takes it: a simplified invoice without
    // recipient, its lines at their prices without VAT.
    static Documento documentoDeTicket(const Ticket &ticket);

private:
    struct Contexto;
    enum class Tabla { documentos, tickets };
    QCoro::Task<std::optional<EnvioResult>> prepararContexto(Contexto &c);
    QCoro::Task<EnvioResult> enviarFila(const Contexto &c, Tabla tabla, std::string id,
                                        bool recuperar);
    QCoro::Task<void> fijarUltimoEnvio();
    // The exchange's outcome on the row, only while `donde` (the claim) still holds it.
    // `fallosServidor`: the record's count of faults of the agency's side before this one.
    QCoro::Task<void> anotarResultado(bool esDoc, const std::string &id, std::int64_t intentos,
                                      std::int64_t fallosServidor, const LecturaRespuesta &lectura,
                                      Query donde);
    // The conditional claim of the row; the claimed rows (none when another holds it).
    QCoro::Task<Json> reclamar(Tabla tabla, const std::string &id, bool recuperar);
    // The record of a claimed row and its envelope; throws when it cannot be built.
    QCoro::Task<std::pair<Documento, std::string>> construirEnvio(const Contexto &c, Tabla tabla,
                                                                  const Json &fila);
    QCoro::Task<ResultadoIntercambio> intercambiar(const Contexto &c, bool esDoc,
                                                   const std::string &id, const std::string &xml);
    QCoro::Task<void> guardarLog(const std::string &id, const std::string &xml,
                                 const ResultadoIntercambio &intercambio,
                                 const LecturaRespuesta &lectura);
    // Whether this same request already went out for record `id` (earlier in this
    // submission, or in one logged before), so an agency's duplicate is this record.
    QCoro::Task<bool> yaEnviado(const std::string &id, const std::string &xml, bool enEsteEnvio);
    // The number and issue date of the invoice or ticket `id` of this company, which a
    // rectifying record names; none when it is not found.
    QCoro::Task<std::optional<VerifactuXmlBuilder::Rectificada>> rectificada(Tabla tabla,
                                                                             std::string id);

    Backend &backend_;
    std::string empresaId_;
    DireccionesAeat direcciones_;
    std::shared_ptr<TransporteVerifactu> transporte_;
};

// The program's sender: each record is submitted by a VerifactuEnvioService of its own,
// started without waiting.
FabricaEnvioVerifactu fabricaEnvioReal(DireccionesAeat direcciones,
                                       std::shared_ptr<TransporteVerifactu> transporte);

}  // namespace qx
