#pragma once
// The seven import templates: one workbook per kind of record, with a header row, a row
// of notes and a row of examples; the data rows of a filled template start at row 4.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace qx {

struct ColumnaPlantilla {
    double ancho = 10;
    QString cabecera;
    QString ejemplo;  // "" leaves the cell without a value
    QString nota;     // "" leaves the cell without a value
    bool req = false;
};

struct PlantillaDef {
    QString archivo;
    QString titulo;                   // also the name of the workbook's only sheet
    std::uint32_t colorCabecera = 0;  // ARGB, the header of optional columns
    std::vector<ColumnaPlantilla> columnas;
};

// The seven templates in import order (clients, articles, delivery notes, quotes,
// invoices, point-of-sale tickets, till closings).
const std::vector<PlantillaDef> &definicionesPlantillas();

// The workbook of one template as XLSX bytes. Throws std::runtime_error with a Spanish
// text when the workbook cannot be built.
QByteArray construirXlsx(const PlantillaDef &plantilla);

// "Plantillas_Quexal" under the user's downloads folder, as the platform names it;
// created with its parents when missing. Throws std::runtime_error when the platform
// knows no downloads folder or the folder cannot be created.
QString carpetaPlantillas();

// Writes the seven workbooks into `carpeta`, replacing files of the same names, and
// returns their paths in writing order. Stops at the first failure with a Spanish
// std::runtime_error; files written before it stay.
QStringList escribirPlantillas(const QString &carpeta);

}  // namespace qx
