#pragma once
// The registration envelope sent to the tax agency: a SOAP 1.1 envelope holding one
// RegFactuSistemaFacturacion request with one RegistroAlta, written with QXmlStreamWriter
// from one fingerprinted record given as a Documento (tickets are converted first).
//
// The dates and the generation time carry the texts the fingerprint was computed with:
// the issue date and the previous record's number and date as kept on the record when
// it was chained; for a record chained before they were kept, the stored UTC instants
// shown at the record's own stored offset (`verifactuHusoHorario`), never through this
// machine's time zone. Codes read back
// from rows (record type, fingerprints, offset) are checked against their fixed sets
// before anything is built. Every text taken from the record or the setup is stripped of
// characters XML 1.0 does not allow and cut on whole characters to the schema's length;
// the writer escapes it.

#include "shared/models/desglose_iva.h"
#include "shared/models/documento.h"
#include "shared/services/verifactu/verifactu_modelos.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace qx {

// A record whose stored codes cannot be sent as they are.
class RegistroVerifactuInvalido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VerifactuXmlBuilder {
public:
    static constexpr const char *nsSoap = "http://schemas.xmlsoap.org/soap/envelope/";
    static constexpr const char *nsLR =
        "https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/"
        "es/aeat/tike/cont/ws/SuministroLR.xsd";
    static constexpr const char *nsSF =
        "https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/"
        "es/aeat/tike/cont/ws/SuministroInformacion.xsd";

    // The previous record of the chain as the fingerprint of this one named it: its
    // number and its issue date text (dd-MM-yyyy); either may be missing when it was not
    // found.
    struct Anterior {
        std::optional<std::string> numero;
        std::optional<std::string> fecha;
    };

    // The invoice or ticket a rectifying record (R1 to R5) corrects: its number and its
    // issue date text (dd-MM-yyyy), as its own record has them.
    struct Rectificada {
        std::string numero;
        std::string fecha;
    };
    // What the record's row alone does not say.
    struct Complementos {
        // The record's VAT breakdown. A record that keeps its fingerprinted amounts
        // (verifactuCuotaTotal / verifactuImporteTotal) is sent with this breakdown, the
        // one of its own lines when not given (a ticket's must be given: its standing-in
        // document carries net prices). A record without them is sent as it was
        // fingerprinted: its stored totals and the plain sums of its lines.
        std::optional<DesgloseIva> desglose;
        std::optional<Rectificada> rectificada;
    };

    // The envelope. `cif` and `nombre` are the company's tax id and legal name. Throws
    // RegistroVerifactuInvalido when a stored code is outside its set.
    static std::string buildSoap(const std::string &cif, const SifConfig &config,
                                 const Documento &doc, const Anterior &anterior,
                                 const std::string &nombre,
                                 const Complementos &complementos = Complementos());

    // The record's checks alone (the same as buildSoap's); throws RegistroVerifactuInvalido.
    static void comprobarRegistro(const Documento &doc);

    // dd-MM-yyyy of `momento` at the offset `huso` ("+01:00"); at this machine's local
    // time when `huso` is none. Throws RegistroVerifactuInvalido on a malformed offset.
    static std::string fechaDelRegistro(const QDateTime &momento,
                                        const std::optional<std::string> &huso);
    // yyyy-MM-ddTHH:mm:ss+hh:mm of `momento` at the offset `huso` ("+00:00" when none).
    static std::string marcaGeneracion(const QDateTime &momento,
                                       const std::optional<std::string> &huso);

    // Characters XML 1.0 does not allow removed, cut to `maximo` characters (code points,
    // never half a pair); not escaped.
    static std::string texto(const std::string &valor, int maximo);
    // The operation description: observations, else the first three line names, else
    // "Prestación de servicios"; at most 500 characters, not escaped.
    static std::string descripcionOperacion(const Documento &doc);

    // A dd-MM-yyyy text naming a real day.
    static bool esFechaValida(const std::string &fecha);
    // The record keeps the previous record's number and issue date as its fingerprint
    // was chained to them; buildSoap then uses them rather than `anterior`.
    static bool guardaTextosAnterior(const Documento &doc);

    static bool esTipoValido(const std::string &tipo);
    static bool esHuellaValida(const std::string &huella);
};

}  // namespace qx
