/*
 * Computes the next record of a company's fingerprint chain and reads what that needs from the
 * backend. calcular leads: it takes the setup, then the tax number, then the latest record of the
 * chain, and only then stamps the time and computes the fingerprint. Nothing is written here, so
 * the result holds only while that latest record stays the latest; a writer tells a lost place
 * from other failures with esConflictoCadena. Failures that could wrongly switch VeriFactu off or
 * restart the chain are thrown, not turned into an empty result.
 */
#include "shared/services/verifactu/verifactu_service.h"

#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/json_lectura.h"
#include "shared/services/verifactu/verifactu_hash_generator.h"
#include "shared/services/verifactu/verifactu_xml_builder.h"

#include <QDebug>
#include <QString>

namespace qx {

SinCifVerifactu::SinCifVerifactu() : std::runtime_error(VerifactuService::mensajeSinCif) {}

VerifactuService::VerifactuService(Backend &backend, std::string empresaId)
    : backend_(backend), empresaId_(std::move(empresaId)) {}

ErrorConfigVerifactu::ErrorConfigVerifactu(const std::string &detalle)
    : std::runtime_error("No se pudo leer la configuración VeriFactu de la empresa: " + detalle) {}

QCoro::Task<std::optional<SifConfig>> VerifactuService::obtenerConfig() {
    try {
        // The co_await has to stay inside the try: returning the task itself would let its
        // exception escape this catch.
        co_return co_await leerConfig();
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<SifConfig>> VerifactuService::leerConfig() {
    try {
        Query consulta = Query("verifactu_sif_config").eq("empresa_id", empresaId_).limitTo(1);
        const Json filas = co_await backend_.select(std::move(consulta));
        // Only an empty array means that the company has no setup. A reply of another shape throws
        // below, so it is not mistaken for VeriFactu being off.
        if (filas.is_array() && filas.empty()) co_return std::nullopt;
        if (!filas.is_array() || !filas.at(0).is_object())
            throw ErrorTipo("verifactu_sif_config", "Respuesta no válida");
        Json copia = filas.at(0);
        // This inner try keeps a certificate failure apart from the outer catch, which would turn
        // it into ErrorConfigVerifactu.
        try {
            Json params = Json::object();
            params["p_empresa_id"] = empresaId_;
            const Json certs = co_await backend_.rpc("get_verifactu_certs", std::move(params));
            if (certs.is_array() && !certs.empty() && certs.at(0).is_object()) {
                const Json &fila = certs.at(0);
                // A missing key becomes null, which fromRow reads as no certificate.
                copia["cert_pem"] = fila.value("cert_pem", Json());
                copia["key_pem"] = fila.value("key_pem", Json());
            }
        } catch (...) {
            // The setup still counts; it only comes without certificate.
        }
        co_return SifConfig::fromRow(copia);
    } catch (const std::exception &e) {
        throw ErrorConfigVerifactu(e.what());
    }
}

QCoro::Task<std::optional<std::string>> VerifactuService::obtenerNifEmisor() {
    try {
        Query consulta = Query("config", "cif").eq("empresa_id", empresaId_).limitTo(1);
        const Json filas = co_await backend_.select(std::move(consulta));
        if (!filas.is_array() || filas.empty()) co_return std::nullopt;
        co_return leerTexto(filas.at(0), "cif");
    } catch (...) {
        // A failed query and a missing tax number look the same to the caller; calcular answers
        // both with SinCifVerifactu.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<HuellaAnterior>> VerifactuService::obtenerHuellaAnterior() {
    Json params = Json::object();
    params["p_empresa_id"] = empresaId_;
    const Json filas = co_await backend_.rpc("obtener_huella_anterior", std::move(params));
    // Null and an empty array both mean that the chain has not started. Any other unexpected shape
    // throws, since taking it for an empty chain would make the next record a first one.
    if (filas.is_null() || (filas.is_array() && filas.empty())) co_return std::nullopt;
    if (!filas.is_array() || !filas.at(0).is_object())
        throw ErrorTipo("huella", "Respuesta no válida de obtener_huella_anterior");
    co_return HuellaAnterior::fromRow(filas.at(0));
}

QCoro::Task<VerifactuService::TextosAnterior> VerifactuService::textosRegistro(std::string huella) {
    TextosAnterior t;
    // Invoices are searched first and tickets only when no invoice has the fingerprint.
    for (int k = 0; k < 2; ++k) {
        const bool enDocs = k == 0;
        Query consulta(enDocs ? "documentos" : "tickets",
                       std::string("numero, ") + (enDocs ? "fecha" : "fecha_hora") +
                           ", verifactu_huso_horario, verifactu_fecha_expedicion");
        consulta.eq("empresa_id", empresaId_).eq("verifactu_huella", huella).limitTo(1);
        const Json filas = co_await backend_.select(std::move(consulta));
        if (!filas.is_array() || filas.empty()) continue;
        const Json &p = filas.at(0);
        t.numero = leerTexto(p, "numero");
        const std::optional<std::string> guardada = leerTexto(p, "verifactu_fecha_expedicion");
        if (guardada && !guardada->empty()) {
            t.fecha = guardada;
        } else {
            const std::optional<std::string> textoFecha =
                leerTexto(p, enDocs ? "fecha" : "fecha_hora");
            const std::optional<QDateTime> momento =
                textoFecha ? leerFechaIso(*textoFecha) : std::nullopt;
            // Without a stored date text, both the number and a readable date are required; with
            // one, a missing number is left to the caller.
            if (!t.numero || !momento)
                throw RegistroVerifactuInvalido(
                    "El registro anterior de la cadena no se puede leer");
            // The offset decides the day: 23:30 UTC on 31 December is already 1 January at +01:00.
            t.fecha = VerifactuXmlBuilder::fechaDelRegistro(*momento,
                                                            leerTexto(p, "verifactu_huso_horario"));
        }
        co_return t;
    }
    co_return t;
}

bool VerifactuService::esConflictoCadena(const std::exception &e) {
    const auto *b = dynamic_cast<const BackendError *>(&e);
    // The unique-violation code alone is not enough: another unique constraint may have failed,
    // and computing the record again would not cure that. The error text must also name
    // verifactu_cadena.
    if (!b || b->code() != codigos::unico) return false;
    const std::string texto = b->message() + " " + b->details();
    return texto.find("verifactu_cadena") != std::string::npos;
}

// Lets a coroutine keep the exception and decide after its catch block, as co_await is not allowed
// inside a handler. A null pointer is no conflict.
bool VerifactuService::esConflictoCadena(const std::exception_ptr &e) {
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return esConflictoCadena(x);
    } catch (...) {
        return false;
    }
}

QCoro::Task<std::optional<RegistroVerifactu>> VerifactuService::calcular(QDateTime fecha,
                                                                         std::string numero,
                                                                         double importeTotal,
                                                                         double cuotaTotal) {
    Opciones opciones;
    co_return co_await calcular(std::move(fecha), std::move(numero), importeTotal, cuotaTotal,
                                std::move(opciones));
}

QCoro::Task<std::optional<RegistroVerifactu>>
VerifactuService::calcular(QDateTime fecha, std::string numero, double importeTotal,
                           double cuotaTotal, Opciones opciones) {
    const std::optional<SifConfig> config = co_await leerConfig();
    // Leaving here, before the tax number is read, means a company with VeriFactu off needs none.
    if (!config || !config->verifactuActivo) co_return std::nullopt;

    const std::optional<std::string> nifLeido = co_await obtenerNifEmisor();
    // Trimmed first, so a tax number of blanks counts as missing and the fingerprint uses the
    // trimmed text.
    const std::string nif =
        nifLeido ? QString::fromStdString(*nifLeido).trimmed().toStdString() : std::string();
    if (nif.empty()) throw SinCifVerifactu();

    // An explicit type wins over the rectifying flag: "R5" with esRectificativa set gives R5, not
    // R1, and the flag is still kept on the record.
    const std::string tipo = opciones.tipoFacturaOverride ? *opciones.tipoFacturaOverride
                             : opciones.esRectificativa   ? std::string("R1")
                                                          : std::string("F1");
    // These three texts are formatted once and used both on the record and in the fingerprint, so
    // the two cannot differ.
    const std::string fechaExpedicion = VerifactuHashGenerator::formatearFechaDDMMAAAA(fecha);
    const std::string cuota = VerifactuHashGenerator::formatearImporte(cuotaTotal);
    const std::string importe = VerifactuHashGenerator::formatearImporte(importeTotal);

    const std::optional<HuellaAnterior> anterior = co_await obtenerHuellaAnterior();

    RegistroVerifactu d;
    // Being first depends on there being no previous row, not on an empty fingerprint: a row with
    // an empty one leaves this false and skips the lookup below.
    d.esPrimera = !anterior.has_value();
    d.fechaExpedicion = fechaExpedicion;
    d.cuotaTotal = cuota;
    d.importeTotal = importe;
    // Any setting other than "produccion" is stored as "preproduccion", the same split
    // direccionQrDeEntorno makes.
    d.entorno = config->entornoAeat == "produccion" ? "produccion" : "preproduccion";
    if (anterior) d.huellaAnterior = anterior->huella;
    if (anterior && !anterior->huella.empty()) {
        // Kept with the record now, so its XML never has to look the previous one up.
        const TextosAnterior textos = co_await textosRegistro(anterior->huella);
        // The number on the record's own row is preferred; the one returned with the chain's
        // latest record is the fallback.
        d.numSerieAnterior = textos.numero ? textos.numero : anterior->numSerie;
        d.fechaExpedicionAnterior = textos.fecha;
    }
    // The clock is read once, so the stored instant, its offset and the fingerprinted timestamp
    // agree even around a daylight-saving change.
    const QDateTime generado = Clock::actual().now().toLocalTime();
    const std::string huso = VerifactuHashGenerator::formatearHusoHorario(generado.offsetFromUtc());
    d.fechaHoraGen = generado;
    d.husoHorario = huso;
    d.tipoFactura = tipo;
    d.esRectificativa = opciones.esRectificativa;
    d.estadoEnvio = EstadoEnvio::pendiente;
    d.bloqueada = true;
    const std::string marca = VerifactuHashGenerator::formatearIso8601ConHuso(generado, huso);
    const std::string previa = anterior ? anterior->huella : std::string();
    // A first record is computed with an empty previous fingerprint. The caller must write the row
    // with this same numero, and changing a fingerprinted field of d afterwards would leave huella
    // no longer matching it.
    d.huella = VerifactuHashGenerator::calcularHuellaAlta(nif, numero, fechaExpedicion, tipo, cuota,
                                                          importe, previa, marca);
    co_return d;
}

}  // namespace qx
