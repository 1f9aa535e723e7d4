/*
 * Writes, reads and checks the text kept for a PIN. A check first asks whether the value is plain
 * digits; otherwise leerForma splits it into a FormaAlmacenada, huellaDe repeats the derivation
 * that form was made with, and the two digests are compared as hex text. An unreadable value
 * yields no form and so matches nothing. formatoPin and formaMejorada write what leerFormaKdf
 * reads, so the field order and the prefixes must change together. Nothing is stored here: callers
 * write the new text themselves.
 */
#include "core/util/pin_almacenado.h"

#include "core/util/aleatorio.h"
#include "core/util/hash.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qx {

namespace {

// Written as 32 hex digits, hence the 2 * bytesSal in leerFormaKdf.
constexpr std::size_t bytesSal = 16;
constexpr std::size_t digitosMaximos = 2;  // the length field: "4" … "99"
// The prefixes end in "$" for writing; leerFormaKdf cuts it off, since camposPin has already
// removed the separators.
constexpr std::string_view prefijoKdf = "pbkdf2_sha256$";
constexpr std::string_view prefijoEnvuelto = "pbkdf2_sha256_sha256$";
constexpr std::string_view prefijoServidor = "servidor$";
// Bounds for a count read from the stored text: it decides how long a check takes, so a corrupt
// value must not keep the program busy.
constexpr int iteracionesMinimas = 1000;
constexpr int iteracionesMaximas = 10'000'000;

bool soloCifras(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// Capitals are refused because digests are compared as text and toHex writes lowercase.
bool esHexMinusculas(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The views point into the stored text, which must outlive this struct.
struct FormaAlmacenada {
    int longitud = 0;
    std::string_view sal;
    std::string_view huella;
    int iteraciones = 0;      // 0: the older form, one SHA-256
    std::string_view salSha;  // the wrapped form: the older form's salt
};

// A positive number of at most `maximo` digits, or 0.
int numeroCorto(std::string_view t, std::size_t maximo) {
    if (!soloCifras(t) || t.size() > maximo) return 0;
    int n = 0;
    for (char c : t) n = n * 10 + (c - '0');
    return n;
}

// The fields of `t` between its "$".
std::vector<std::string_view> camposPin(std::string_view t) {
    std::vector<std::string_view> campos;
    for (;;) {
        const auto p = t.find('$');
        // Empty fields are kept, so "a$b$" gives "a", "b" and "", and the count of fields tells
        // the forms apart.
        campos.push_back(t.substr(0, p));
        if (p == std::string_view::npos) return campos;
        t.remove_prefix(p + 1);
    }
}

// "pbkdf2_sha256$<iterations>$<length>$<salt>$<hash>", or the wrapped
// "pbkdf2_sha256_sha256$<iterations>$<length>$<salt>$<older salt>$<hash>".
std::optional<FormaAlmacenada> leerFormaKdf(std::string_view t) {
    const std::vector<std::string_view> c = camposPin(t);
    const bool envuelto =
        c.size() == 6 && c[0] == prefijoEnvuelto.substr(0, prefijoEnvuelto.size() - 1);
    if (!envuelto && !(c.size() == 5 && c[0] == prefijoKdf.substr(0, prefijoKdf.size() - 1)))
        return std::nullopt;
    FormaAlmacenada f;
    // Eight digits hold iteracionesMaximas and cannot overflow an int; an unreadable count reads
    // as 0 and falls below the minimum.
    f.iteraciones = numeroCorto(c[1], 8);
    if (f.iteraciones < iteracionesMinimas || f.iteraciones > iteracionesMaximas)
        return std::nullopt;
    f.longitud = numeroCorto(c[2], digitosMaximos);
    f.sal = c[3];
    f.salSha = envuelto ? c[4] : std::string_view();
    f.huella = c.back();
    if (f.longitud == 0 || f.sal.size() != 2 * bytesSal || !esHexMinusculas(f.sal) ||
        f.huella.size() != 64 || !esHexMinusculas(f.huella) ||
        (envuelto && !esHexMinusculas(f.salSha)))
        return std::nullopt;
    return f;
}

std::optional<FormaAlmacenada> leerForma(std::string_view t) {
    // The older form has exactly two "$", so a damaged derived form, with four or five, is not
    // mistaken for it. "servidor$4" has one and gives no form, which is why nothing typed matches
    // it.
    if (auto kdf = leerFormaKdf(t)) return kdf;
    const auto p1 = t.find('$');
    if (p1 == std::string_view::npos) return std::nullopt;
    const auto p2 = t.find('$', p1 + 1);
    if (p2 == std::string_view::npos || t.find('$', p2 + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view longitud = t.substr(0, p1);
    FormaAlmacenada f;
    f.sal = t.substr(p1 + 1, p2 - p1 - 1);
    f.huella = t.substr(p2 + 1);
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
    for (std::size_t i = 0; i < a.size(); ++i)
        diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

// The older form's digest: SHA-256 of the salt's hex text followed by the PIN.
std::string huella(std::string_view salHex, std::string_view pin) {
    std::string texto;
    texto.reserve(salHex.size() + pin.size());
    texto.append(salHex).append(pin);
    return sha256Hex(texto);
}

// PBKDF2-HMAC-SHA256 of the PIN with the salt's bytes, as hex.
std::string huellaKdf(std::string_view salHex, std::string_view pin, int iteraciones) {
    const QByteArray sal = QByteArray::fromHex(QByteArray(salHex.data(), qsizetype(salHex.size())));
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(pin.data(), int(pin.size()),
                          reinterpret_cast<const unsigned char *>(sal.constData()), int(sal.size()),
                          iteraciones, EVP_sha256(), int(sizeof out), out) != 1)
        throw std::runtime_error("No se pudo calcular la huella del PIN");
    return QByteArray(reinterpret_cast<const char *>(out), int(sizeof out)).toHex().toStdString();
}

std::string huellaDe(const FormaAlmacenada &f, std::string_view pin) {
    // The wrapped form also has a count, so it must be tested first. Its derivation takes the
    // older digest's hex text in place of the PIN.
    if (!f.salSha.empty()) return huellaKdf(f.sal, huella(f.salSha, pin), f.iteraciones);
    return f.iteraciones ? huellaKdf(f.sal, pin, f.iteraciones) : huella(f.sal, pin);
}

}  // namespace

std::string formatoPin(std::string_view pin) {
    // The limit of 99 comes from the two-digit length field; the 4 to 6 digits of a settable PIN
    // are checked by pinAdmisible.
    if (!soloCifras(pin) || pin.size() > 99)
        throw std::invalid_argument("El PIN debe tener solo cifras");
    const std::string sal = bytesAleatorios(int(bytesSal)).toHex().toStdString();
    return std::string(prefijoKdf) + std::to_string(iteracionesPin) + "$" +
           std::to_string(pin.size()) + "$" + sal + "$" + huellaKdf(sal, pin, iteracionesPin);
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
    const std::string calculada = huellaDe(*forma, tecleado);
    // The length field must agree with the typed PIN too, although the digest does not cover it.
    // It is checked after the derivation, so a wrong length takes no shortcut.
    const bool mismaLongitud = std::size_t(forma->longitud) == tecleado.size();
    r.correcto = igualesEnTiempoConstante(calculada, forma->huella) && mismaLongitud;
    // The older form has a count of 0 and so is below iteracionesPin; a wrapped one may already
    // have the full count, so its older salt flags it. Raising iteracionesPin makes earlier values
    // migrate at their next match.
    r.requiereMigrar =
        r.correcto && (forma->iteraciones < iteracionesPin || !forma->salSha.empty());
    return r;
}

int longitudPin(std::string_view almacenado) {
    if (esPinEnClaro(almacenado)) return int(almacenado.size());
    // "servidor$4" gives 4; "servidor$" or a longer number gives 0.
    if (almacenado.substr(0, prefijoServidor.size()) == prefijoServidor) {
        const std::string_view cifras = almacenado.substr(prefijoServidor.size());
        return numeroCorto(cifras, 2);
    }
    const auto forma = leerForma(almacenado);
    return forma ? forma->longitud : 0;
}

std::optional<std::string> formaMejorada(std::string_view almacenado) {
    if (esPinEnClaro(almacenado)) return formatoPin(almacenado);
    const auto forma = leerForma(almacenado);
    // A derived or wrapped value has a count above 0 and is left alone; verificarPin flags it at a
    // match if it needs replacing.
    if (!forma || forma->iteraciones != 0) return std::nullopt;
    const std::string sal = bytesAleatorios(int(bytesSal)).toHex().toStdString();
    // The stored digest is derived as if it were the PIN, and the older salt is kept beside the
    // new one. huellaDe needs both to repeat the two steps from a typed PIN.
    return std::string(prefijoEnvuelto) + std::to_string(iteracionesPin) + "$" +
           std::to_string(forma->longitud) + "$" + sal + "$" + std::string(forma->sal) + "$" +
           huellaKdf(sal, forma->huella, iteracionesPin);
}

std::string textoEsperaPin(int segundos) {
    // Adding 59 before the division rounds up: 60 gives 1 min., 61 gives 2 min.
    const std::string espera = segundos < 60 ? std::to_string(segundos) + " s."
                                             : std::to_string((segundos + 59) / 60) + " min.";
    return "Demasiados intentos. Espera " + espera;
}

// Length does not matter here: a run of digits outside the 4 to 6 range still counts as a plain
// PIN.
bool esPinEnClaro(std::string_view almacenado) { return soloCifras(almacenado); }

bool pinAdmisible(std::string_view pin) {
    return soloCifras(pin) && int(pin.size()) >= longitudMinimaPin &&
           int(pin.size()) <= longitudMaximaPin;
}

}  // namespace qx
