#pragma once
// The records of the VeriFactu chain: the company's setup (SifConfig), the latest
// record of its chain (HuellaAnterior) and a newly computed record (VerifactuData).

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

// A computed registration record, copied by the caller into its invoice or ticket.
struct VerifactuData {
    std::string huella;
    std::optional<std::string> huellaAnterior;  // none for the first record
    bool esPrimera = false;
    QDateTime fechaHoraGen;   // local, full precision
    std::string husoHorario;  // "+01:00"
    // The texts the fingerprint was computed with, for the record's row: its issue date
    // (dd-MM-yyyy) and, when chained, the previous record's number and issue date as that
    // record's own fingerprint had them (none when the previous row was not found).
    std::string fechaExpedicion;
    std::optional<std::string> numSerieAnterior;
    std::optional<std::string> fechaExpedicionAnterior;
    // The amounts fingerprinted (two decimals) and the environment the record goes to.
    std::string cuotaTotal;
    std::string importeTotal;
    std::string entorno;
    std::string tipoFactura;  // F1, R1, F2, R5
    bool esRectificativa = false;
    EstadoEnvio estadoEnvio = EstadoEnvio::pendiente;
    bool bloqueada = true;

    // Writes the link of the chain and the texts fingerprinted into `r`: the fingerprint,
    // first-record flag, generation time and offset, issue dates, previous number, amounts
    // and environment. The previous fingerprint, record type and rectifying flag are left
    // to the caller.
    void escribirEnlace(RegistroVerifactu &r) const {
        r.huella = huella;
        r.esPrimera = esPrimera;
        r.fechaHoraGen = fechaHoraGen;
        r.husoHorario = husoHorario;
        r.fechaExpedicion = fechaExpedicion;
        r.numSerieAnterior = numSerieAnterior;
        r.fechaExpedicionAnterior = fechaExpedicionAnterior;
        r.cuotaTotal = cuotaTotal;
        r.importeTotal = importeTotal;
        r.entorno = entorno;
    }
};

}  // namespace qx
