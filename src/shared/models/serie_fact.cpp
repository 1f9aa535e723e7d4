/*
 * Maps a numbering series to and from its JSON row and previews its next number. toRow takes the
 * company from its caller because the struct does not hold it.
 */
#include "shared/models/serie_fact.h"

#include "core/util/json_lectura.h"
#include "shared/models/filas.h"
#include "shared/models/numeracion.h"

namespace qx {

std::string SerieFact::ejemplo() const {
    // The method is const: a preview leaves siguienteNumero as it was.
    return formarNumero(prefijo, siguienteNumero, momentoActual());
}

SerieFact SerieFact::fromRow(const Json &row) {
    SerieFact s;
    s.id = idDeFila(row);
    s.nombre = leerTexto(row, "nombre", "");
    s.prefijo = leerTexto(row, "prefijo", "");
    s.tipoDoc = leerTexto(row, "tipo_doc", "factura");
    s.siguienteNumero = leerEntero(row, "siguiente_numero", 1);
    s.activa = leerBool(row, "activa", true);
    return s;
}

Json SerieFact::toRow(const std::string &empresaId) const {
    Json fila = Json::object();
    fila["empresa_id"] = empresaId;
    fila["nombre"] = nombre;
    fila["prefijo"] = prefijo;
    fila["tipo_doc"] = tipoDoc;
    fila["siguiente_numero"] = siguienteNumero;
    fila["activa"] = activa;
    return fila;
}

}  // namespace qx
