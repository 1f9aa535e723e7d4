/*
 * Reads an amount typed the Spanish way into a double, or into an error with a message to show.
 * leerImporte strips blanks, the euro sign and one leading sign, splits whole part from decimals,
 * checks both as plain digits and only then converts.
 */
#include "core/util/importe_tecleado.h"

#include "core/util/texto.h"

#include <QStringList>

namespace qx {

namespace {

bool soloDigitos(QStringView s) {
    if (s.isEmpty()) return false;
    // Compares with '0' to '9' because digits of other scripts must not pass.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// "1.234.567" -> "1234567": a first group of 1 to 3 digits, then groups of exactly 3.
bool quitarMillares(const QString &entero, QString &limpio) {
    const QStringList grupos = entero.split(QLatin1Char('.'));
    if (grupos.size() < 2) {
        limpio = entero;
        // An empty whole part is accepted here so that ",5" can be read; leerImporte later turns
        // it into "0".
        return entero.isEmpty() || soloDigitos(entero);
    }
    if (grupos.front().size() > 3 || !soloDigitos(grupos.front())) return false;
    for (qsizetype i = 1; i < grupos.size(); ++i)
        if (grupos[i].size() != 3 || !soloDigitos(grupos[i])) return false;
    limpio = grupos.join(QString());
    return true;
}

}  // namespace

QString LecturaImporte::mensaje() const {
    switch (error) {
    case ErrorImporte::Ninguno:
        return {};
    case ErrorImporte::Vacio:
        return QStringLiteral("Escribe un importe");
    case ErrorImporte::NoEsNumero:
        return QStringLiteral("Importe no válido (por ejemplo 12,50)");
    case ErrorImporte::Negativo:
        return QStringLiteral("El importe no puede ser negativo");
    case ErrorImporte::DemasiadosDecimales:
        return maxDecimales == 0 ? QStringLiteral("El importe no admite decimales")
                                 : QStringLiteral("Como mucho ") +
                                       contado(maxDecimales, QStringLiteral("decimal"),
                                               QStringLiteral("decimales"));
    }
    return {};
}

LecturaImporte leerImporte(QStringView texto, OpcionesImporte opciones) {
    LecturaImporte r;
    // Kept in the result so that mensaje can state the limit later.
    r.maxDecimales = opciones.maxDecimales;
    QString t = texto.toString().trimmed();
    if (t.endsWith(QChar(0x20AC))) t = t.chopped(1).trimmed();
    if (t.isEmpty()) {
        // Blank input counts as empty, but a lone euro sign is something typed that is not a
        // number.
        r.error = texto.trimmed().isEmpty() ? ErrorImporte::Vacio : ErrorImporte::NoEsNumero;
        return r;
    }
    bool negativo = false;
    // Takes the hyphen or the Unicode minus sign. Only one sign is removed, so "--5" and "- 5"
    // fail the digit checks below.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QChar(0x2212))) {
        negativo = true;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t = t.mid(1);
    }
    const auto fallo = [&r](ErrorImporte e) {
        r.error = e;
        r.valor = 0.0;
        return r;
    };

    QString entero;
    QString decimales;
    const qsizetype comas = t.count(QLatin1Char(','));
    const qsizetype puntos = t.count(QLatin1Char('.'));
    if (comas > 1) return fallo(ErrorImporte::NoEsNumero);
    if (comas == 1) {
        // The comma is the decimal mark; points before it group thousands.
        const qsizetype c = t.indexOf(QLatin1Char(','));
        decimales = t.mid(c + 1);
        if (decimales.contains(QLatin1Char('.'))) return fallo(ErrorImporte::NoEsNumero);
        if (!quitarMillares(t.left(c), entero)) return fallo(ErrorImporte::NoEsNumero);
    } else if (puntos == 1) {
        // A single point is the decimal mark, not a thousands mark: "1.234" has three decimals and
        // is refused when two are allowed, while "1.234,00" and "1.234.567" read as grouped
        // thousands.
        const qsizetype p = t.indexOf(QLatin1Char('.'));
        entero = t.left(p);
        decimales = t.mid(p + 1);
    } else if (!quitarMillares(t, entero)) {
        return fallo(ErrorImporte::NoEsNumero);
    }
    if (entero.isEmpty() && decimales.isEmpty()) return fallo(ErrorImporte::NoEsNumero);
    if (!decimales.isEmpty() && !soloDigitos(decimales)) return fallo(ErrorImporte::NoEsNumero);
    // ",5" and "5," read as 0,5 and 5 as people mean them; "," alone is nothing.
    if (entero.isEmpty()) entero = QStringLiteral("0");
    // Needed for the single-point case, whose whole part has not been through quitarMillares.
    if (!soloDigitos(entero)) return fallo(ErrorImporte::NoEsNumero);
    if (decimales.size() > opciones.maxDecimales) return fallo(ErrorImporte::DemasiadosDecimales);
    if (entero.size() > 12) return fallo(ErrorImporte::NoEsNumero);  // beyond any amount

    bool ok = false;
    double v = (decimales.isEmpty() ? entero : entero + QLatin1Char('.') + decimales).toDouble(&ok);
    if (!ok) return fallo(ErrorImporte::NoEsNumero);
    // "-0" is accepted as plain zero even where negatives are not allowed.
    if (negativo && v != 0.0) {
        if (!opciones.permitirNegativo) return fallo(ErrorImporte::Negativo);
        v = -v;
    }
    r.valor = v;
    return r;
}

}  // namespace qx
