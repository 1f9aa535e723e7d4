#pragma once
// How the document search shows a result: the type's label and colour, the page a
// tapped result opens, and the count line under the filters.

#include "shared/repositories/busqueda_documentos.h"

#include <QColor>
#include <QString>

namespace qx::consulta {

QString etiquetaTipo(const DocItem &item);
QColor colorTipo(const DocItem &item);
QString rutaDestino(const DocItem &item);

QString lineaRecuento(int resultados, bool cargando);

}  // namespace qx::consulta
