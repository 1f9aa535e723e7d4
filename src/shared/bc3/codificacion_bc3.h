#pragma once
// The bytes of a BC3 file and its text.
//
// Reading: a file that is valid UTF-8 is read as UTF-8 (an initial byte-order mark is
// dropped). Any other file is read in the code page its ~V record declares: "850" and
// "437" are the DOS code pages of those numbers, "ANSI" (and a file that declares
// nothing or anything else) is Windows-1252, the ANSI code page of Spanish Windows, of
// which ISO 8859-1 is a part. Reading never fails: every byte becomes a character.
//
// Writing: Windows-1252, one byte per character, the code page the ~V record written
// declares ("ANSI"), so a file read in it is written back with the same bytes ("–" is
// 0x96, "€" 0x80). A character outside it (such as "≤" or a Greek letter) cannot be
// written: the text is refused as a whole, and nothing is half written.

#include <QByteArray>
#include <QString>

#include <optional>

namespace qx {

class CodificacionBc3 {
public:
    enum class PaginaCodigos { Windows1252, Cp850, Cp437 };

    // The text of the file's bytes, as described above.
    static QString decodificar(const QByteArray &bytes);

    // The code page the ~V record of `bytes` declares (Windows-1252 when none).
    static PaginaCodigos paginaDeclarada(const QByteArray &bytes);

    // Every byte of `bytes` as the character it stands for in `pagina`.
    static QString decodificarPagina(const QByteArray &bytes, PaginaCodigos pagina);

    // The Windows-1252 byte of `c`, none when it has none. The five bytes the page leaves
    // unassigned are the C1 controls they read as.
    static std::optional<char> byteWindows1252(QChar c);
    // The Windows-1252 bytes of `texto`; none when a character has no byte there.
    static std::optional<QByteArray> codificar(const QString &texto);
};

}  // namespace qx
