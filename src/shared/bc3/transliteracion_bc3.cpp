/*
 * Turns text into Windows-1252 bytes for a BC3 file, swapping characters the page lacks for plain
 * ones where it can. Encoding first runs the replacement pass, then checks its output code point
 * by code point and stops at the first one still without a byte. The result then holds either the
 * bytes or that character, from which the error text is built.
 */
#include "shared/bc3/transliteracion_bc3.h"

#include "shared/bc3/codificacion_bc3.h"

#include <QHash>

namespace qx {

namespace {

// Ł, Đ and ı are listed because Unicode gives them no decomposition, so sinMarcas could not reduce
// them. The zero-width space maps to an empty string and so disappears.
const QHash<char32_t, QString> &equivalencias() {
    static const QHash<char32_t, QString> tabla{
        {U'\u201B', QStringLiteral("'")},
        {U'\u2032', QStringLiteral("'")},
        {U'\u2033', QStringLiteral("\"")},
        {U'\u2010', QStringLiteral("-")},
        {U'\u2011', QStringLiteral("-")},
        {U'\u2012', QStringLiteral("-")},
        {U'\u2212', QStringLiteral("-")},
        {U'\u2009', QStringLiteral(" ")},
        {U'\u202F', QStringLiteral(" ")},
        {U'\u2007', QStringLiteral(" ")},
        {U'\u200B', QString()},
        {U'\u2264', QStringLiteral("<=")},
        {U'\u2265', QStringLiteral(">=")},
        {U'\u0141', QStringLiteral("L")},
        {U'\u0142', QStringLiteral("l")},
        {U'\u0110', QStringLiteral("D")},
        {U'\u0111', QStringLiteral("d")},
        {U'\u0131', QStringLiteral("i")},
    };
    return tabla;
}

// A letter with marks whose plain letter is in the page: that letter; otherwise none.
std::optional<QString> sinMarcas(const QString &caracter) {
    // "ő" decomposes into "o" and U+030B, and only "o" is kept.
    const QString d = caracter.normalized(QString::NormalizationForm_D);
    QString base;
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) base += c;
    // An empty base is a mark standing alone; an unchanged one had no mark to drop.
    if (base.isEmpty() || base == caracter) return std::nullopt;
    for (QChar c : base)
        if (!CodificacionBc3::byteWindows1252(c)) return std::nullopt;
    return base;
}

}  // namespace

QString TransliteracionBc3::Resultado::error() const {
    if (bytes) return {};
    // α gives 3b1, shown as U+03B1.
    const char32_t cp = caracter.toUcs4().value(0);
    return QStringLiteral("El fichero BC3 no admite el carácter «%1» (U+%2): cámbialo y vuelve a "
                          "exportar")
        .arg(caracter)
        .arg(QString::number(cp, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString TransliteracionBc3::transliterar(const QString &texto) {
    QString r;
    r.reserve(texto.size());
    const QList<uint> puntos = texto.toUcs4();
    for (uint cp : puntos) {
        const QString caracter = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        // The bound comes before the cast to 16 bits, which would turn U+10041 into "A".
        if (cp <= 0xFFFF && CodificacionBc3::byteWindows1252(QChar(char16_t(cp)))) {
            r += caracter;
        } else if (auto it = equivalencias().constFind(char32_t(cp));
                   it != equivalencias().constEnd()) {
            r += *it;
        } else if (auto base = sinMarcas(caracter)) {
            r += *base;
        } else {
            r += caracter;
        }
    }
    return r;
}

TransliteracionBc3::Resultado TransliteracionBc3::codificar(const QString &texto) {
    const QString limpio = transliterar(texto);
    Resultado r;
    for (uint cp : limpio.toUcs4()) {
        if (cp > 0xFFFF || !CodificacionBc3::byteWindows1252(QChar(char16_t(cp)))) {
            r.caracter = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
            return r;
        }
    }
    r.bytes = CodificacionBc3::codificar(limpio);
    return r;
}

}  // namespace qx
