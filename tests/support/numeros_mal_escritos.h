#pragma once
// What a person reads written the wrong way, in any text the program shows or prints: an
// amount or quantity in the point form ("-10.10 €", "3.5 kg", "85.00 EUR") where the
// program writes numbers in the Spanish form ("10,10 €", "3,50 kg"); a price or quantity
// printed with zeros it does not have ("18,7500" for 18,75); and a word missing its accent
// ("Pagina", "automaticamente" in the reports' footer); and "de el", "a el" for "del", "al". The
// gallery reads every window, question and notice it shows with it (support/formas_de_dinero.h),
// and every test program every PDF it makes (support/lanzador_pruebas.cpp).
//
// "1.234" alone says nothing (a thousand, or a point and three decimals), and dotted runs
// such as versions, dates or addresses ("2.1.0", "18.12.2026") are left alone.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qxtest {

namespace escritura {

// The first number in `texto` written with a decimal point, or empty. An item's number
// in a chaptered budget at the head of its line ("1.10 Alicatado") is a number of
// chapter and item, not a decimal.
inline QString numeroConPunto(const QString &texto) {
    static const QRegularExpression re(
        QStringLiteral("(?<![\\d.,])(?:\\d+\\.\\d{1,2}|0\\.\\d{3,})(?![\\d.,])"));
    static const QRegularExpression partida(QStringLiteral("^\\s*\\d+\\.\\d+\\s+\\p{Lu}\\p{Ll}"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const auto p = partida.match(texto);
    const auto m = re.match(texto, p.hasMatch() ? p.capturedEnd(0) : 0);
    return m.hasMatch() ? m.captured(0) : QString();
}

// The first number in `texto` in the Spanish form with zeros after its second decimal that
// the number does not have ("18,7500", "0,250"), or empty.
inline QString cerosDeMas(const QString &texto) {
    static const QRegularExpression re(
        QStringLiteral("(?<![\\d.,])\\d{1,3}(?:\\.\\d{3})*,\\d{2}\\d*0(?![\\d.,])|(?<![\\d.,])"
                       "\\d+,\\d{2}\\d*0(?![\\d.,])"));
    const auto m = re.match(texto);
    return m.hasMatch() ? m.captured(0) : QString();
}

// The first word of `texto` that is written without the accent it takes, or empty.
inline QString sinTilde(const QString &texto) {
    static const QRegularExpression re(QStringLiteral("\\b(automaticamente|pagina|paginas)\\b"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(texto);
    return m.hasMatch() ? m.captured(0) : QString();
}

// The first "de el" or "a el" of `texto`, which Spanish writes "del" and "al" (a name that
// begins with "El", as «de El Prat», keeps its capital and is left alone), or empty.
inline QString sinContraer(const QString &texto) {
    static const QRegularExpression re(QStringLiteral("\\b(de|a|De|A) el\\b"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(texto);
    return m.hasMatch() ? m.captured(0) : QString();
}

}  // namespace escritura

// What is written wrong in one line of text, one fault each ("número con punto «3.5» en
// «Stock: 3.5 kg»"); empty when nothing is. With `conPunto`, numbers with a point are as
// designed there (the sales screens write their amounts so).
inline QStringList malEscrito(const QString &linea, bool conPunto = false) {
    QStringList r;
    const QString corta = linea.simplified().left(80);
    if (!conPunto)
        if (const QString n = escritura::numeroConPunto(linea); !n.isEmpty())
            r << QStringLiteral("número con punto «%1» en «%2»").arg(n, corta);
    if (const QString n = escritura::cerosDeMas(linea); !n.isEmpty())
        r << QStringLiteral("ceros de más «%1» en «%2»").arg(n, corta);
    if (const QString n = escritura::sinTilde(linea); !n.isEmpty())
        r << QStringLiteral("palabra sin tilde «%1» en «%2»").arg(n, corta);
    if (const QString n = escritura::sinContraer(linea); !n.isEmpty())
        r << QStringLiteral("sin contraer «%1» en «%2»").arg(n, corta);
    return r;
}

}  // namespace qxtest
