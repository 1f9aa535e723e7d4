#pragma once
// Reads the text of a FIEBDC-3 (BC3) file into a new chaptered budget: the root concept
// is the budget, its children the chapters, their children the items (two levels, no
// deeper). Pure: no file, backend or screen.
//
// What the file says is kept as it says it: names and titles as written (only the blanks
// around them trimmed), prices as written, each item's quantity the factor times the
// yield of its ~D entry, its unit the program's own when the file's maps to one without
// changing any number (M2. is m2, H. is h, Ud is ud) and otherwise the file's unit text
// (t, l, pa, mes). A chapter whose stated price differs from its items' sum is not
// changed: the difference is told in `Lectura::avisos`.
//
// Lenient with what it does not use (records of other types are skipped, numbers that do
// not read count as 0), strict with a file that is not whole: it throws
// std::runtime_error, with a Spanish text naming the record and its line, for a file
// that ends inside a record or has a record that does not close with "|", a record that
// holds a NUL character (no store keeps it), and an amount that is not a finite number
// (an entry whose factor × yield, or an item whose price × quantity, overflows, a
// chapter or budget whose total does). It is bounded by what it builds as well as by
// what it reads: the chapters and items it would build, each listing counted however
// often the file repeats it (a chapter listed thousands of times, each with its
// thousands of items, one item listed hundreds of thousands of times), are counted
// before any is built and refused past kMaxCapitulos and kMaxPartidas (a single ~D list
// longer than either is refused before its entries are read); the concepts (~C records)
// past kMaxConceptos, counted before any is kept; the characters of titles, names, units
// and long texts of what it builds past kMaxCaracteresPartidas (a long text shared by
// thousands of items is copied into each of them), counted before each copy.
//
// Records read: ~C (concept: code, unit, summary, price), ~D (decomposition: parent and
// its children with factor and yield), ~T (long text). A record runs from a line
// beginning with "~" up to the next such line: the programs that write BC3 wrap long
// records over several lines, and those line breaks carry no meaning (a line ending in
// "\" keeps its "\", the separator it is).

#include "shared/models/presupuesto_capitulado.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace qx {

class Bc3Parser {
public:
    // Characters of names, units and long texts that the items of one file may carry
    // together: 16 MiB of text, far beyond any budget typed or exchanged, and well within
    // what the store and the editor keep in one row.
    static constexpr qsizetype kMaxCaracteresPartidas = 16 * 1024 * 1024;
    // Items one file may give: five times the largest budgets exchanged as BC3, what the
    // store and the editor carry in one budget.
    static constexpr qsizetype kMaxPartidas = 100000;
    // Chapters one file may give: far more than any budget is divided into.
    static constexpr qsizetype kMaxCapitulos = 10000;
    // Concepts (~C records) one file may hold: items, chapters and the resources other
    // programs decompose items into, three times kMaxPartidas.
    static constexpr qsizetype kMaxConceptos = 300000;
    // The bounds one reading keeps (the constants above unless a caller, a test, asks for
    // smaller ones).
    struct Limites {
        qsizetype partidas = kMaxPartidas;
        qsizetype capitulos = kMaxCapitulos;
        qsizetype conceptos = kMaxConceptos;
        qsizetype caracteres = kMaxCaracteresPartidas;
    };

    // Told how far the reading has gone, from 0 to 1, every few thousand records; what it
    // throws stops the reading and reaches the caller.
    using Avance = std::function<void(double parte)>;

    // The budget read from `texto` (already decoded); `nombreArchivo` (the file's name
    // without extension) titles it when the root has no concept.
    static PresupuestoCapitulado parsear(const QString &texto, const QString &nombreArchivo);

    // The budget, the price the file states for its root concept (none when the root has
    // no concept or its price is 0), which the chapters read should add up to, and one
    // sentence for each chapter whose stated price is not what its items add up to.
    struct Lectura {
        PresupuestoCapitulado presupuesto;
        std::optional<double> precioRaiz;
        QStringList avisos;
    };
    static Lectura leer(const QString &texto, const QString &nombreArchivo,
                        const Avance &avance = {});
    static Lectura leer(const QString &texto, const QString &nombreArchivo, const Avance &avance,
                        const Limites &limites);

    // Text to number: "," read as ".", blanks around ignored; empty, unreadable or not
    // finite gives 0.
    static double parseDouble(const QString &texto);
    // BC3 unit to the budget's unit, case, blanks and one final "." ignored: m2/m²→"m2",
    // m3/m³→"m3", m/ml→"m", kg→"peso", h/hora/horas→"hora", empty/u/ud/uds/un/und/
    // unidad/unidades→"unidad"; any other unit is kept as the file writes it (blanks
    // around trimmed): "t", "Tm", "l", "pa", "mes".
    static std::string mapearUnidad(const QString &unidad);

    // One record and the line (from 1) of the file where it begins.
    struct Registro {
        QString texto;
        qsizetype linea = 0;
    };
    // The text's records: each from a line beginning with "~" (blanks before it
    // allowed) joined with the lines up to the next one, without separator; carriage
    // returns and end-of-file marks (0x1A) dropped; each trimmed. Lines before the first
    // record are not part of any.
    static QVector<Registro> registros(const QString &texto);
    // The texts of registros(texto).
    static QStringList normalizarLineas(const QString &texto);

private:
    struct Concepto {
        QString unidad;
        QString resumen;
        double precio = 0;
        qsizetype linea = 0;  // of its ~C record
    };
    struct Componente {
        QString codigo;
        double cantidad = 0;
    };

    // Calls `visitar` with each record of `texto` as registros() makes them, one at a
    // time, and `avance` every few thousand lines.
    static void recorrerRegistros(const QString &texto,
                                  const std::function<void(Registro &&)> &visitar,
                                  const Avance &avance);
    void leerRegistro(const Registro &registro);
    void procesarC(const Registro &registro);
    void procesarD(const Registro &registro);
    void procesarT(const QString &registro);
    std::optional<QString> resolverCodigo(const QString &codigo) const;
    std::optional<QString> resolverDescomp(const QString &codigo) const;
    std::optional<QString> raiz() const;
    Capitulo capitulo(const QString &codigo, int posicion, const QString &raiz);
    // A chapter built already: where it is among the budget's chapters, the characters
    // it counted, and the notice its stated price gave ("" for none).
    struct Hecho {
        std::size_t indice = 0;
        qsizetype caracteres = 0;
        QString aviso;
    };
    // The chapter `primero` listed again at `posicion`: counted and noticed as it was,
    // with new ids.
    Capitulo repetido(const Capitulo &primero, const Hecho &hecho, int posicion);
    std::optional<Partida> partida(const Componente &componente);
    void contar(qsizetype caracteres);
    void contarPartidas(const QVector<Componente> &capitulos, const QString &raiz) const;
    void revisarTotal(const Capitulo &capitulo, const QString &codigo) const;
    void revisarPrecio(const Capitulo &capitulo, double precio);
    PresupuestoCapitulado construir(const QString &nombreArchivo);
    std::optional<double> precioRaiz() const;

    // Each table keeps the order in which its codes first appeared.
    QHash<QString, Concepto> conceptos_;
    QStringList ordenConceptos_;
    QHash<QString, QVector<Componente>> descomposiciones_;
    QStringList ordenDescomposiciones_;
    QHash<QString, QString> textos_;
    qsizetype caracteres_ = 0;  // of the chapters and items built so far
    Avance avance_;             // while the chapters are built
    Limites limites_;
    QStringList avisos_;
};

}  // namespace qx
