/*
 * Turns a PIN into salted hash text and checks typed PINs against what is stored. verificarPin and
 * longitudPin first ask esPinEnClaro whether the stored value is digits only, and hand other
 * values to leerForma, which splits them into length, salt and hash or gives none. formatoPin and
 * verificarPin share huella, so salt and PIN are joined the same way when writing and when
 * checking.
 */
#include "shared/models/pin_almacenado.h"

#include "core/util/aleatorio.h"
#include "core/util/hash.h"

#include <optional>
#include <stdexcept>

namespace qx {

namespace {

constexpr std::size_t bytesSal = 16;
constexpr std::size_t digitosMaximos = 2;  // the length field: "4" … "99"

bool soloCifras(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

bool esHexMinusculas(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The two views point into the text given to leerForma, so that text must outlive this value.
struct FormaAlmacenada {
    int longitud = 0;
    std::string_view sal;
    std::string_view huella;
};

std::optional<FormaAlmacenada> leerForma(std::string_view t) {
    const auto p1 = t.find('$');
    if (p1 == std::string_view::npos) return std::nullopt;
    const auto p2 = t.find('$', p1 + 1);
    // Exactly two "$" are accepted; a third makes the text malformed.
    if (p2 == std::string_view::npos || t.find('$', p2 + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view longitud = t.substr(0, p1);
    FormaAlmacenada f;
    f.sal = t.substr(p1 + 1, p2 - p1 - 1);
    f.huella = t.substr(p2 + 1);
    // Tested before the loop below, which then adds up two digits at most and cannot overflow:
    // "12" gives 1, then 1 * 10 + 2 = 12.
    if (!soloCifras(longitud) || longitud.size() > digitosMaximos || !esHexMinusculas(f.sal) ||
        f.huella.size() != 64 || !esHexMinusculas(f.huella))
        return std::nullopt;
    for (char c : longitud) f.longitud = f.longitud * 10 + (c - '0');
    if (f.longitud == 0) return std::nullopt;
    return f;
}

// Equal texts, in a time that depends on the lengths only.
bool igualesEnTiempoConstante(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diferencia = 0;
    // Differences are gathered with OR and no early exit, so a mismatch in the first character
    // costs as much as one in the last.
    for (std::size_t i = 0; i < a.size(); ++i)
        diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

std::string huella(std::string_view salHex, std::string_view pin) {
    std::string texto;
    texto.reserve(salHex.size() + pin.size());
    texto.append(salHex).append(pin);
    return sha256Hex(texto);
}

}  // namespace

std::string formatoPin(std::string_view pin) {
    // 99 is the longest PIN whose length fits the two digits leerForma accepts; the narrower range
    // of pinAdmisible is not applied here.
    if (!soloCifras(pin) || pin.size() > 99)
        throw std::invalid_argument("El PIN debe tener solo cifras");
    const std::string sal = bytesAleatorios(int(bytesSal)).toHex().toStdString();
    return std::to_string(pin.size()) + "$" + sal + "$" + huella(sal, pin);
}

VerificacionPin verificarPin(std::string_view almacenado, std::string_view tecleado) {
    VerificacionPin r;
    if (tecleado.empty()) return r;
    if (esPinEnClaro(almacenado)) {
        r.correcto = igualesEnTiempoConstante(almacenado, tecleado);
        r.requiereMigrar = r.correcto;
        return r;
    }
    const auto forma = leerForma(almacenado);
    if (!forma) return r;
    const std::string calculada = huella(forma->sal, tecleado);
    // A length field that disagrees with the typed PIN refuses it even when the hash matches.
    const bool mismaLongitud = std::size_t(forma->longitud) == tecleado.size();
    r.correcto = igualesEnTiempoConstante(calculada, forma->huella) && mismaLongitud;
    return r;
}

int longitudPin(std::string_view almacenado) {
    if (esPinEnClaro(almacenado)) return int(almacenado.size());
    const auto forma = leerForma(almacenado);
    return forma ? forma->longitud : 0;
}

bool esPinEnClaro(std::string_view almacenado) { return soloCifras(almacenado); }

bool pinAdmisible(std::string_view pin) {
    return soloCifras(pin) && int(pin.size()) >= longitudMinimaPin &&
           int(pin.size()) <= longitudMaximaPin;
}

}  // namespace qx
