#pragma once
// A BC3 file's text made writable in Windows-1252, the code page the file declares
// ("ANSI"). Every character the page has is written as it is ("€", "–", typographic
// quotes, "…"); characters it lacks that have a plain equivalent are replaced by it
// (other dashes and the minus sign by "-", "≤" by "<=", a letter with a mark outside the
// page by its letter without the mark); any other character is named in the error, and
// nothing is written.

#include <QByteArray>
#include <QString>

#include <optional>

namespace qx {

class TransliteracionBc3 {
public:
    struct Resultado {
        std::optional<QByteArray> bytes;  // none when a character cannot be written
        QString caracter;                 // that character
        QString error() const;            // the Spanish text naming it ("" when written)
    };

    // `texto` with the replacements made (characters without one are left as they are).
    static QString transliterar(const QString &texto);
    // The Windows-1252 bytes of transliterar(texto), or the first character left outside.
    static Resultado codificar(const QString &texto);
};

}  // namespace qx
