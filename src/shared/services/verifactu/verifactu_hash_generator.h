#pragma once
// The VeriFactu registration-record fingerprint and the date and offset texts that the
// record, the registration XML and the QR link share. Stateless.

#include <QDateTime>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace qx {

class VerifactuHashGenerator {
public:
    // The fingerprint of a registration record from its eight values, already formatted:
    // 64 upper-case hexadecimal characters.
    static std::string
    calcularHuellaAlta(const std::string &idEmisorFactura, const std::string &numSerieFactura,
                       const std::string &fechaExpedicionFactura, const std::string &tipoFactura,
                       const std::string &cuotaTotal, const std::string &importeTotal,
                       const std::string &huellaAnterior,
                       const std::string &fechaHoraHusoGenRegistro);

    // name=value pairs joined by "&", each value stripped of surrounding white space
    // (Unicode White_Space and U+FEFF). No other escaping.
    static std::string
    construirCadena(const std::vector<std::pair<std::string, std::string>> &pares);

    // SHA-256 of the text's UTF-8 bytes, upper-case hexadecimal.
    static std::string sha256Hex(const std::string &texto);

    // yyyy-MM-ddTHH:mm:ss of the date-time's own calendar fields, then `huso`.
    static std::string formatearIso8601ConHuso(const QDateTime &momento, const std::string &huso);
    // dd-MM-yyyy of the date-time's own calendar fields (the year without leading zeros).
    static std::string formatearFechaDDMMAAAA(const QDateTime &momento);
    // An offset from UTC in seconds as a sign and hh:mm: 3600 -> "+01:00", -1800 -> "-00:30".
    static std::string formatearHusoHorario(int segundos);

    // Amounts of the fingerprint: fixed notation, two decimals, rounded as every money
    // text is (core/util/dinero.h), so the record shows the printed amounts.
    static std::string formatearImporte(double valor);
};

}  // namespace qx
