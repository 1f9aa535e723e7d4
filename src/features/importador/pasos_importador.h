#pragma once
// The importer's seven import steps: what each one reads, how it looks and the columns
// it expects, in import order (clients first, so that invoices find them).

#include "shared/importacion/lectores_importacion.h"
#include "shared/widgets/iconos.h"

#include <QColor>
#include <QString>

#include <vector>

namespace qx {

struct ColInfo {
    QString cabecera;
    bool requerida = false;
    QString pista;
};

struct InfoPaso {
    TipoImportacion tipo;
    QString titulo;
    QString descripcion;
    Icono icono;
    QColor color;
    QString clave;      // key of the step's result in the summary
    QString etiqueta;   // short name under the progress bar
    QString subtitulo;  // the line of the welcome step's import order
    std::vector<ColInfo> columnas{};
};

// Steps 1 to 7, in order (index 0 is step 1).
const std::vector<InfoPaso> &pasosImportacion();

inline constexpr int kPasosImportacion = 7;

}  // namespace qx
