#pragma once
// The records the VeriFactu chain is computed from: the company's setup (SifConfig) and
// the latest record of its chain (HuellaAnterior). A newly computed record is a
// RegistroVerifactu, the same type its invoice or ticket holds.

#include "core/util/json.h"
#include "shared/models/estados.h"
#include "shared/models/registro_verifactu.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace qx {

// The company's VeriFactu setup: its `verifactu_sif_config` row, with `cert_pem` and
// `key_pem` merged in from get_verifactu_certs.
struct SifConfig {
    std::string productorNif;
    std::string productorNombre = "Quexal by Fendral";
    std::string sistemaNombre = "Quexal";
    std::string sistemaId = "QZ";
    std::string sistemaVersion = "2.1.0";
    std::string numeroInstalacion;
    bool verifactuActivo = false;
    bool modoSoloVerifactu = true;
    // The program keeps each company's records apart, so one installation may keep the
    // books of several taxpayers: what the XML sends as TipoUsoPosibleMultiOT and the
    // responsible declaration states in its item f). Not read from the company's row.
    bool usoVariosObligados = true;
    std::string entornoAeat = "preproduccion";
    std::optional<std::string> certPem;
    std::optional<std::string> keyPem;
    std::optional<QDateTime> fechaActivacion;
    std::optional<QDateTime> ultimoEnvio;

    bool tieneCertificado() const {
        return certPem && !certPem->empty() && keyPem && !keyPem->empty();
    }

    // Missing and null keys take the defaults above. A value of the wrong type, or a
    // `fecha_activacion` / `ultimo_envio` that is not an ISO-8601 date-time, raises.
    static SifConfig fromRow(const Json &map);
};

// The latest record of the company's chain (a row of obtener_huella_anterior).
struct HuellaAnterior {
    std::string huella;
    std::optional<std::string> numSerie;
    std::optional<QDateTime> fechaExpedicion;
    std::optional<std::string> nifEmisor;

    // `fecha_expedicion`, when present, must be an ISO-8601 date-time.
    static HuellaAnterior fromRow(const Json &map);
};

}  // namespace qx
