#pragma once
// Whether what the program draws is in the fonts it ships (the bundled families of
// core/platform/fuentes.h) or installs (the colour emoji font of scripts/install-deps.sh):
// a character none of them has is drawn in whatever font the machine happens to have, or
// as an empty box. Screens are read by their texts, printouts by the fonts their PDF embeds.

#include "core/platform/fuentes.h"

#include <QByteArray>
#include <QChar>
#include <QFont>
#include <QList>
#include <QRawFont>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qxtest {

// The families the program ships or installs: the bundled ones, and the two the
// dependency script installs, colour emoji and DejaVu Sans (the signs the bundled
// families lack: ✓ ✕ ✎ ▾ ⇄).
inline const QStringList &familiasDelPrograma() {
    static const QStringList f{qx::familias::nunito,         qx::familias::notoSans,
                               qx::familias::spaceGrotesk,   qx::familias::dmSans,
                               qx::familias::dmMono,         qx::familias::emoji,
                               QStringLiteral("DejaVu Sans")};
    return f;
}

// Each of those families as a font file, those the machine has.
inline const QList<QRawFont> &fuentesDelPrograma() {
    static const QList<QRawFont> fuentes = [] {
        qx::registrarFuentes();
        QList<QRawFont> r;
        for (const QString &familia : familiasDelPrograma()) {
            const QRawFont f = QRawFont::fromFont(QFont(familia));
            if (f.isValid() && f.familyName() == familia) r << f;
        }
        return r;
    }();
    return fuentes;
}

// The characters of `texto` that no font of the program has, each once, as "«c» U+XXXX".
// Spaces, line breaks and the invisible joiners and selectors of emoji draw nothing.
inline QStringList caracteresSinFuente(const QString &texto) {
    QStringList faltan;
    for (const char32_t c : texto.toUcs4()) {
        if (QChar::isSpace(c) || c < 0x20 || c == 0x200D || c == 0xFE0F || c == 0x00AD ||
            c == 0x2028 || c == 0x2029)
            continue;
        bool esta = false;
        for (const QRawFont &f : fuentesDelPrograma())
            if ((esta = f.supportsCharacter(c))) break;
        const QString dicho =
            QStringLiteral("«%1» U+%2")
                .arg(QString::fromUcs4(&c, 1),
                     QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        if (!esta && !faltan.contains(dicho)) faltan << dicho;
    }
    return faltan;
}

// The fonts a PDF embeds that are none of the program's (a subset's tag "ABCDEF+" left out,
// spaces and styles ignored: "DMSans-Bold" is DM Sans).
inline QStringList fuentesAjenasDelPdf(const QByteArray &pdf) {
    static const QRegularExpression base(
        QStringLiteral("/BaseFont\\s*/(?:[A-Z]{6}\\+)?([^\\s/\\[<>()]+)"));
    QStringList propias;
    for (const QString &f : familiasDelPrograma()) propias << QString(f).remove(QLatin1Char(' '));
    QStringList ajenas;
    const QString texto = QString::fromLatin1(pdf);
    for (auto it = base.globalMatch(texto); it.hasNext();) {
        const QString nombre = it.next().captured(1);
        bool propia = false;
        for (const QString &p : std::as_const(propias))
            if ((propia = nombre.startsWith(p))) break;
        if (!propia && !ajenas.contains(nombre)) ajenas << nombre;
    }
    return ajenas;
}

}  // namespace qxtest
