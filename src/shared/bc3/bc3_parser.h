#pragma once
// Reads the text of a FIEBDC-3 (BC3) file into a new chaptered budget: the root concept
// is the budget, its children the chapters, their children the items (two levels, no
// deeper). Lenient: any text gives a budget; what cannot be used is skipped and numbers
// that do not read count as 0. Pure: no file, backend or screen.
//
// Records read: ~C (concept: code, unit, summary, price), ~D (decomposition: parent and
// its children with factor and quantity), ~T (long text); every other record is
// ignored. A record runs from a line beginning with "~" up to the next such line: the
// programs that write BC3 wrap long records over several lines, and those line breaks
// carry no meaning (a line ending in "\" keeps its "\", the separator it is).

#include "shared/models/presupuesto_capitulado.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace qx {

class Bc3Parser {
public:
    // The budget read from `texto` (already decoded); `nombreArchivo` (the file's name
    // without extension) titles it when the root has no concept.
    static PresupuestoCapitulado parsear(const QString &texto, const QString &nombreArchivo);

    // The budget and the price the file states for its root concept (none when the root
    // has no concept or its price is 0), which the chapters read should add up to.
    struct Lectura {
        PresupuestoCapitulado presupuesto;
        std::optional<double> precioRaiz;
    };
    static Lectura leer(const QString &texto, const QString &nombreArchivo);

    // Text to number: "," read as ".", blanks around ignored; empty, unreadable or not
    // finite gives 0.
    static double parseDouble(const QString &texto);
    // BC3 unit to the budget's unit: m2/m²→"m2", m3/m³→"m3", m/ml→"m", kg/t/tm/tn→"peso",
    // h/hora/horas→"hora", anything else "unidad" (case and blanks ignored).
    static std::string mapearUnidad(const QString &unidad);
    // The text's records: each from a line beginning with "~" (blanks before it
    // allowed) joined with the lines up to the next one, without separator; carriage
    // returns and end-of-file marks (0x1A) dropped; each trimmed. Lines before the first
    // record are not part of any.
    static QStringList normalizarLineas(const QString &texto);

private:
    struct Concepto {
        QString unidad;
        QString resumen;
        double precio = 0;
    };
    struct Componente {
        QString codigo;
        double cantidad = 0;
    };

    void leerRegistros(const QStringList &registros);
    void procesarC(const QString &registro);
    void procesarD(const QString &registro);
    void procesarT(const QString &registro);
    std::optional<QString> resolverCodigo(const QString &codigo) const;
    std::optional<QString> resolverDescomp(const QString &codigo) const;
    std::optional<QString> raiz() const;
    Capitulo capitulo(const QString &codigo, int posicion, const QString &raiz) const;
    std::optional<Partida> partida(const Componente &componente) const;
    PresupuestoCapitulado construir(const QString &nombreArchivo) const;
    std::optional<double> precioRaiz() const;

    // Each table keeps the order in which its codes first appeared.
    QHash<QString, Concepto> conceptos_;
    QStringList ordenConceptos_;
    QHash<QString, QVector<Componente>> descomposiciones_;
    QStringList ordenDescomposiciones_;
    QHash<QString, QString> textos_;
};

}  // namespace qx
