/*
 * Turns JSON rows into the VeriFactu configuration and the data of a preceding record. Both
 * readers start from a default-built object and fill it key by key, sharing one rule for dates: a
 * missing one is accepted, an unreadable one raises ErrorTipo, so no half-read object is returned.
 */
#include "shared/services/verifactu/verifactu_modelos.h"

#include "core/util/json_lectura.h"

namespace qx {

namespace {

// A date-time key that must parse when it is there.
std::optional<QDateTime> fechaObligada(const Json &map, std::string_view clave) {
    // Checked first so that an absent date gives none, and only a text that is there can fail
    // below.
    if (!leerTexto(map, clave)) return std::nullopt;
    auto fecha = leerFecha(map, clave);
    if (!fecha || !fecha->isValid())
        throw ErrorTipo(std::string(clave), "Fecha no válida en '" + std::string(clave) + "'");
    return fecha;
}

}  // namespace

SifConfig SifConfig::fromRow(const Json &map) {
    SifConfig c;
    // The member's own initial value is passed as the fallback, so the defaults stay in the struct
    // alone.
    c.productorNif = leerTexto(map, "productor_nif", c.productorNif);
    c.productorNombre = leerTexto(map, "productor_nombre", c.productorNombre);
    c.sistemaNombre = leerTexto(map, "sistema_nombre", c.sistemaNombre);
    c.sistemaId = leerTexto(map, "sistema_id", c.sistemaId);
    c.sistemaVersion = leerTexto(map, "sistema_version", c.sistemaVersion);
    c.numeroInstalacion = leerTexto(map, "numero_instalacion", c.numeroInstalacion);
    c.verifactuActivo = leerBool(map, "verifactu_activo", c.verifactuActivo);
    c.modoSoloVerifactu = leerBool(map, "modo_solo_verifactu", c.modoSoloVerifactu);
    c.entornoAeat = leerTexto(map, "entorno_aeat", c.entornoAeat);
    // Certificate and key have no fallback.
    c.certPem = leerTexto(map, "cert_pem");
    c.keyPem = leerTexto(map, "key_pem");
    c.fechaActivacion = fechaObligada(map, "fecha_activacion");
    c.ultimoEnvio = fechaObligada(map, "ultimo_envio");
    return c;
}

HuellaAnterior HuellaAnterior::fromRow(const Json &map) {
    HuellaAnterior h;
    // Without a fingerprint this is an empty text, while the other three fields can stay unset.
    h.huella = leerTexto(map, "huella", "");
    h.numSerie = leerTexto(map, "num_serie");
    h.fechaExpedicion = fechaObligada(map, "fecha_expedicion");
    h.nifEmisor = leerTexto(map, "nif_emisor");
    return h;
}

}  // namespace qx
