#pragma once
// Reading the first sheet of an XLSX workbook (a zip of XML parts) as text cells.
//
// Any workbook, whoever wrote it: shared strings or inline strings (rich text runs
// joined, phonetic guides left out), the 1900 or 1904 date system, parts named by the
// workbook's relationships.
//
// Every cell is given as text, trimmed, as the spreadsheet shows it: a text cell as
// typed; a whole number as its digits ("23"), with the leading zeros its number format
// shows ("08001" under "00000"); another number in its shortest decimal form with a
// point ("121.5"); a percentage as shown ("21%"); a boolean as "true" or "false"; a cell
// with a date format as its local wall-clock value in ISO form ("2024-03-15",
// "2024-03-15T14:30:00.000", no zone; also a time the clocks skip or repeat), a time-only
// cell as "14:30:00"; a date cell stored as ISO text as that text; a formula by the
// result the spreadsheet stored with it. A formula stored without its result (as some
// writers leave them, to be computed when opened) reads "" and is marked as such. Every
// cell of a merged range reads as its first cell. A cell without a value reads "".
//
// A cell holding an error value (#N/A, #DIV/0!, #REF!…, written or left by a formula)
// reads "" and is marked with its error, never read as text.
//
// Anything that is not such a workbook (an old .xls, a damaged or truncated file, a zip
// of something else) throws ErrorLecturaXlsx with «No se pudo leer el archivo (solo
// .xlsx)». A workbook past the reader's bounds (kLimitesXlsx: a part's unpacked size,
// cells, shared texts, the characters of text kept, cells of merged ranges and their
// number, a text's length, a number format's length) throws ErrorLecturaXlsx with a
// message that names the bound, before it takes the time or the memory that reading it
// would: a part's declared size is checked before it is unpacked (and its real size
// while it is), the cells and shared texts are counted before they are read, and what
// the sheet keeps is bounded by its characters (a shared text counts once however many
// cells show it, a number by the text it is shown as).

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qx {

class ErrorLecturaXlsx : public std::runtime_error {
public:
    ErrorLecturaXlsx();
    explicit ErrorLecturaXlsx(const QString &mensaje);
};

// What the reader takes from one workbook. Spreadsheets themselves allow no longer texts
// (32,767 characters) nor number formats (255).
struct LimitesXlsx {
    qint64 parte = 64LL * 1024 * 1024;  // bytes of one part, unpacked
    qint64 celdas = 2000000;            // cells of the sheet, and as many shared texts
    qint64 caracteres = 40000000;       // of the texts kept: shared ones once, cells' own
    qint64 celdasCombinadas = 1000000;  // cells covered by merged ranges, all added
    int rangosCombinados = 20000;
    int largoTexto = 32767;
    int largoFormato = 255;
};
inline constexpr LimitesXlsx kLimitesXlsx{};

class HojaXlsx {
public:
    QString nombre;
    // Number of rows up to the last one holding a cell (row indexes start at 0).
    int filas() const { return filas_; }
    // "" when the cell has no value or lies outside the sheet.
    QString celda(int fila, int columna) const;
    // Number of columns up to the last one holding a cell.
    int columnas() const { return columnas_; }
    // Whether the cell held a number (not a text, a date or a boolean).
    bool esNumero(int fila, int columna) const;
    // Whether the cell holds a formula stored without its result.
    bool sinValorCalculado(int fila, int columna) const;
    // The error value the cell holds ("#N/A", "#DIV/0!"…); "" when it holds none.
    QString error(int fila, int columna) const;

    // One cell as the four readers above give it.
    struct CeldaLeida {
        QString texto;
        QString error;
        bool numero = false;
        bool sinValor = false;
    };
    // The cells of row `fila` at `columnas`, in their order, into `celdas`: the row is
    // found once for all of them. A column outside the sheet (-1) reads as an empty cell.
    void leerFila(int fila, const std::vector<int> &columnas,
                  std::vector<CeldaLeida> &celdas) const;

    void poner(int fila, int columna, const QString &texto, bool numero = false);
    void marcarSinValor(int fila, int columna);
    void marcarError(int fila, int columna, const QString &codigo);
    // Room for that many cells, when the reader knows how many it will put.
    void reservar(qsizetype celdas);

    static constexpr int kColumnasHoja = 16384;

private:
    // A cell with a value, by row × kColumnasHoja + column; an empty text is a cell
    // whose value was taken away.
    struct Celda {
        Celda(qint64 c, QString t, bool n) : clave(quint64(c)), numero(n), texto(std::move(t)) {}
        quint64 clave : 63;  // never negative
        quint64 numero : 1;
        QString texto;
    };
    const Celda *buscar(qint64 clave) const;
    // The cell among [desde, hasta) of the cells in order, or one put aside.
    const Celda *buscar(qint64 clave, const Celda *desde, const Celda *hasta) const;
    Celda *buscar(qint64 clave);

    // The cells as a sheet is written, each after the one before it, kept in order and
    // found by halving; the few put before an earlier one (merged ranges) aside.
    std::vector<Celda> enOrden_;
    QHash<qint64, Celda> aparte_;
    QSet<qint64> sinValor_;
    QHash<qint64, QString> errores_;
    int filas_ = 0;
    int columnas_ = 0;
};

// `progreso` (optional) is called often, while the shared texts are read as while the
// sheet is, with the share of the reading done, 0 to 1, never falling; what it throws
// stops the reading and reaches the caller.
HojaXlsx leerPrimeraHoja(const QByteArray &xlsx, const std::function<void(double)> &progreso = {},
                         const LimitesXlsx &limites = kLimitesXlsx);

}  // namespace qx
