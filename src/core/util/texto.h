#pragma once
// Small conversions between the standard strings of the data layer and Qt's texts.

#include <QString>

#include <optional>
#include <string>

namespace qx {

// A UTF-8 standard string as a QString.
inline QString q(const std::string &s) { return QString::fromStdString(s); }

// Whether an optional text holds something other than the empty text.
inline bool conTexto(const std::optional<std::string> &s) { return s && !s->empty(); }

// The text in lower case, by Unicode rules (accents included).
inline std::string minusculas(const std::string &s) {
    return QString::fromStdString(s).toLower().toStdString();
}

// The text without its accents and other combining marks ("Número" → "Numero"; "ñ" is
// an "n" with a mark too).
inline QString sinMarcas(const QString &texto) {
    const QString d = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) r += c;
    return r;
}

// A count with its noun in the right number: "1 línea", "2 líneas", "0 líneas".
inline QString contado(long long n, const QString &singular, const QString &plural) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

}  // namespace qx
