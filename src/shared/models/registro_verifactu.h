#pragma once
// The VeriFactu record of an invoice or a ticket: its link of the chain (fingerprint,
// the previous one, first-record flag, generation time and offset), the texts the
// fingerprint was computed with, and where its submission to the tax agency stands.
// Held by Ticket and Documento as `verifactu`; each holder gives the fields it starts
// with (a ticket is an F2 with no submission state until it has a record, a document's
// submission state is noAplica).

#include "core/util/json.h"
#include "shared/models/estados.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace qx {

struct RegistroVerifactu {
    std::optional<std::string> huella;
    std::optional<std::string> huellaAnterior;
    bool esPrimera = false;
    std::optional<QDateTime> fechaHoraGen;
    std::optional<std::string> husoHorario;
    // The texts the fingerprint was computed with, kept when the record is chained: its
    // own issue date (dd-MM-yyyy) and the previous record's number and issue date (its
    // fingerprint is huellaAnterior). None on records chained before they were kept.
    std::optional<std::string> fechaExpedicion;
    std::optional<std::string> numSerieAnterior;
    std::optional<std::string> fechaExpedicionAnterior;
    // The amounts fingerprinted (CuotaTotal and ImporteTotal, two decimals) and the tax
    // agency environment the record goes to. None on records chained before they were
    // kept: their amounts are the stored totals.
    std::optional<std::string> cuotaTotal;
    std::optional<std::string> importeTotal;
    std::optional<std::string> entorno;
    std::optional<EstadoEnvio> estadoEnvio;
    std::optional<std::string> tipoFactura;  // F1, F2, R1, R5 ...
    bool esRectificativa = false;
    bool bloqueada = false;
    std::optional<std::string> csvAeat;
    std::optional<std::string> errorEnvio;

    // Reads the fields from a record's row (columns "verifactu_huella" ...). A field the
    // row lacks, or holds as null, keeps the value it has, so the holder's own start
    // values stand for the absent ones.
    void leerFila(const Json &fila);
    // Writes the fields into a record's row (columns "verifactu_huella" ...); a field
    // that is none is left out, so an update with the row keeps what is stored.
    void escribirFila(Json &fila) const;

    bool operator==(const RegistroVerifactu &) const = default;
};

}  // namespace qx
