/*
 * Rounds doubles as decimal numbers and writes them as text. Most formatting cuts the value into a
 * Decimal with descomponer and redondearDigitos, then joins the parts with the wanted separators;
 * redondear first tries whole-number arithmetic in redondearRapido and takes the digit route when
 * that declines. Below 1e13 both routes start from the same 15 significant digits, so a rounded
 * value and its printed form agree. Non-finite values are dealt with before descomponer, which
 * expects digits. The quantity and price functions compare rounded results to pick a number of
 * places.
 */
#include "core/util/dinero.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace qx {

namespace {

constexpr int kMaxDecimales = 15;
// From here on a number has at least 14 integer digits, so 15 significant ones would leave one
// decimal at most.
constexpr double kLimiteDigitosSignificativos = 1e13;

// A decimal number cut into its parts, already rounded.
struct Decimal {
    bool negativo = false;
    std::string entero;    // at least one digit, no leading zeros
    std::string fraccion;  // exactly the requested number of places
};

// Rounds the magnitude given by `digitos` (ASCII digits) with the decimal point after
// `enteros` of them (which may be <= 0 or beyond the end), half away from zero.
Decimal redondearDigitos(bool negativo, std::string digitos, int enteros, int decimales) {
    // A point before the first digit gets zeros in front: 0.05 arrives as "5000..." with enteros
    // -1, takes two zeros and becomes "005000..." with enteros 1.
    if (enteros < 1) {
        digitos.insert(0, size_t(1 - enteros), '0');
        enteros = 1;
    }
    const size_t corte = size_t(enteros + decimales);
    // Pads so that digitos[corte], the first dropped digit, exists; it alone decides the rounding.
    if (digitos.size() < corte + 1) digitos.append(corte + 1 - digitos.size(), '0');
    const bool subir = digitos[corte] >= '5';
    digitos.resize(corte);
    // Carries leftwards over nines. 9.995 to two places keeps "999", which turns into "000"; the
    // carry runs off the front, giving "1000" with enteros 2, that is 10.00.
    if (subir) {
        int i = int(corte) - 1;
        for (; i >= 0; --i) {
            if (digitos[size_t(i)] == '9') {
                digitos[size_t(i)] = '0';
            } else {
                ++digitos[size_t(i)];
                break;
            }
        }
        if (i < 0) {
            digitos.insert(0, 1, '1');
            ++enteros;
        }
    }
    Decimal d;
    d.entero = digitos.substr(0, size_t(enteros));
    d.fraccion = digitos.substr(size_t(enteros));
    const size_t primero = d.entero.find_first_not_of('0');
    d.entero = primero == std::string::npos ? "0" : d.entero.substr(primero);
    // The sign goes when no digit but zero is left: -0.004 to two places is 0.00.
    d.negativo = negativo && digitos.find_first_not_of('0') != std::string::npos;
    return d;
}

// The decimal digits of |valor| to 15 significant digits (exact ones for huge values).
Decimal descomponer(double valor, int decimales) {
    decimales = std::clamp(decimales, 0, kMaxDecimales);
    const bool negativo = std::signbit(valor);
    const double magnitud = std::fabs(valor);
    char buffer[1500];  // up to 309 integer digits, the point and 1100 places
    if (magnitud >= kLimiteDigitosSignificativos) {
        // Enough places for every digit of the binary fraction of any value that can
        // reach a rounding boundary; beyond them only zeros follow.
        auto r =
            std::to_chars(buffer, buffer + sizeof buffer, magnitud, std::chars_format::fixed, 1100);
        const std::string texto(buffer, r.ptr);
        const size_t punto = texto.find('.');
        std::string digitos = texto.substr(0, punto) + texto.substr(punto + 1);
        return redondearDigitos(negativo, std::move(digitos), int(punto), decimales);
    }
    // "d.dddddddddddddde±XX"
    auto r =
        std::to_chars(buffer, buffer + sizeof buffer, magnitud, std::chars_format::scientific, 14);
    const std::string texto(buffer, r.ptr);
    const size_t e = texto.find('e');
    // Drops the point; the exponent plus one is then its position: 1234.5 has e+03, so four
    // integer digits.
    std::string digitos = texto.substr(0, 1) + texto.substr(2, e - 2);
    int exponente = 0;
    std::from_chars(texto.data() + e + 1 + (texto[e + 1] == '+' ? 1 : 0),
                    texto.data() + texto.size(), exponente);
    return redondearDigitos(negativo, std::move(digitos), exponente + 1, decimales);
}

QString noFinito(double valor) {
    char buffer[8];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, valor);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

QString conPunto(const Decimal &d) {
    std::string s;
    if (d.negativo) s += '-';
    s += d.entero;
    if (!d.fraccion.empty()) s += '.' + d.fraccion;
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString espaniol(const Decimal &d) {
    std::string s;
    if (d.negativo) s += '-';
    const size_t n = d.entero.size();
    for (size_t i = 0; i < n; ++i) {
        // A point goes before a digit when a multiple of three remain from it on: 1234567 gets one
        // at i = 1 and i = 4.
        if (i > 0 && (n - i) % 3 == 0) s += '.';
        s += d.entero[i];
    }
    if (!d.fraccion.empty()) s += ',' + d.fraccion;
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

}  // namespace

namespace {

constexpr double kPotencias10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The same rounding on the 15 digits as a whole number, without texts: for the amounts of
// every day (below 1e13, a result of at most 15 digits). None outside that range.
std::optional<double> redondearRapido(double valor, int decimales) {
    const double magnitud = std::fabs(valor);
    if (magnitud >= kLimiteDigitosSignificativos || decimales < 0 || decimales > kMaxDecimales)
        return std::nullopt;
    if (magnitud == 0) return 0.0;
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitud, std::chars_format::scientific,
                           14);  // "d.dddddddddddddde±XX"
    const char *e = std::find(buffer, r.ptr, 'e');
    int exponente = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, exponente);
    const int enteros = exponente + 1;
    if (enteros + decimales > 15) return std::nullopt;  // the whole number would not be exact
    // 1.005 to two places: enteros 1 keeps 3 digits and drops 12, so n is 100 and redondeo 5,
    // which gives 101 and then 1.01. With 0.007 all 15 are dropped, n stays 0 and the 7 rounds it
    // up to 1, or 0.01.
    const int descartadas = 15 - (enteros + decimales);
    long long n = 0;
    int redondeo = 0;
    int posicion = 0;
    for (const char *c = buffer; c != e; ++c) {
        if (*c == '.') continue;
        if (posicion < 15 - descartadas)
            n = n * 10 + (*c - '0');
        else if (posicion == 15 - descartadas)
            redondeo = *c - '0';
        ++posicion;
    }
    if (descartadas > 15) redondeo = 0;  // the first dropped digit is a leading zero
    if (redondeo >= 5) ++n;
    if (n == 0) return 0.0;
    // Numerator and power are both exact in a double, so the one division yields the double
    // nearest to the decimal result.
    const double r2 = double(n) / kPotencias10[decimales];
    return std::signbit(valor) ? -r2 : r2;
}

}  // namespace

double redondear(double valor, int decimales) {
    if (!std::isfinite(valor)) return valor;
    // Declines, for instance, when 15 digits do not suffice, as for 1234567890.5 to 6 places (10 +
    // 6), or when decimales is out of range, which descomponer then clamps.
    if (const auto r = redondearRapido(valor, decimales)) return *r;
    const Decimal d = descomponer(valor, decimales);
    // The extra zero keeps a digit after the point when decimales is 0.
    const std::string texto = d.entero + "." + d.fraccion + "0";
    double r = 0;
    std::from_chars(texto.data(), texto.data() + texto.size(), r);
    return d.negativo ? -r : r;
}

double redondear2(double valor) { return redondear(valor, 2); }

QString formatearFijo(double valor, int decimales) {
    if (!std::isfinite(valor)) return noFinito(valor);
    return conPunto(descomponer(valor, decimales));
}

QString formatearFijoComa(double valor, int decimales) {
    return formatearFijo(valor, decimales).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString formatearNumero(double valor, int decimales) {
    if (!std::isfinite(valor)) return noFinito(valor);
    return espaniol(descomponer(valor, decimales));
}

QString formatearCifraCompleta(double valor, int minimoDecimales) {
    if (!std::isfinite(valor)) return noFinito(valor);
    const double magnitud = std::fabs(valor);
    // Integer digits plus places make 15: 28.9256 has 2 and is written with 13 places, then loses
    // its trailing zeros. Below 1 one integer digit is counted.
    const int enteros = magnitud < 1 ? 1 : int(std::floor(std::log10(magnitud))) + 1;
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, valor, std::chars_format::fixed,
                                 std::max(0, 15 - enteros));
    std::string s(buffer, r.ptr);
    const size_t punto = s.find('.');
    // Without a point the zeros belong to the number itself, so they stay.
    if (punto != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // Left by -0.0 and by negatives too small for the places written.
    if (s == "-0") s = "0";
    const size_t coma = s.find('.');
    if (coma == std::string::npos) return QString::fromLatin1(s.data(), qsizetype(s.size()));
    s[coma] = ',';
    const size_t decimales = s.size() - coma - 1;
    if (decimales < size_t(std::max(minimoDecimales, 0)))
        s.append(size_t(minimoDecimales) - decimales, '0');
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString formatearEuros(double valor) { return formatearNumero(valor, 2) + QStringLiteral(" €"); }

QString formatearMoneda(double valor, QStringView simbolo) {
    QString texto = formatearNumero(valor, 2);
    texto += QChar(0x00A0);
    texto += simbolo;
    return texto;
}

bool esCifraValida(double valor) { return std::isfinite(valor) && std::fabs(valor) < 1e9; }

int decimalesCantidad(double cantidad) {
    if (!std::isfinite(cantidad)) return 0;
    // Equal decimals give the same double from redondear, so the == tests hold: 2.0004 counts as 2
    // and takes none, 0.347 differs from 0.35 and takes 3.
    const double tres = redondear(cantidad, 3);
    if (tres == std::trunc(tres)) return 0;
    return redondear(tres, 2) == tres ? 2 : 3;
}

QString formatearCantidadNumero(double cantidad) {
    return formatearNumero(cantidad, decimalesCantidad(cantidad));
}

QString formatearCantidadComa(double cantidad, int decimales) {
    const double tres = redondear(cantidad, 3);
    return formatearNumero(cantidad, tres == std::trunc(tres) ? 0 : decimales);
}

int decimalesPrecioUnitario(double precio, double cantidad, double importe, double descuento) {
    if (!std::isfinite(precio) || !std::isfinite(cantidad)) return 2;
    const double impresa = redondear(cantidad, decimalesCantidad(cantidad));
    const double objetivo = redondear2(importe);
    // Never more places than the price has to four: no zeros it does not have.
    int propios = 2;
    while (propios < 4 && redondear(precio, propios) != redondear(precio, 4)) ++propios;
    // Tries from two places up: price 1.2345, quantity 2, amount 2.47 gives 2.46 with 1.23, then
    // 2.47 with 1.235, so 3. When none of these fits, propios is the answer without a test of its
    // own.
    for (int d = 2; d < propios; ++d) {
        const double bruto = redondear(precio, d) * impresa;
        if (redondear2(descuento == 0 ? bruto : bruto * (1 - descuento / 100)) == objetivo)
            return d;
    }
    return propios;
}

}  // namespace qx
