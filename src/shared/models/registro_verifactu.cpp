/*
 * Copies the VeriFactu fields between a record and the verifactu_ columns of its holder's row.
 * leerFila lays a row over the values the object already has, and escribirFila leaves out the
 * fields that are none; the three flags are written on each call, as a bool has no none. Both
 * methods must name the same columns, or a field would be written and not read back.
 */
#include "shared/models/registro_verifactu.h"

#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"

namespace qx {

namespace {

// Assigns only when something was read; a plain assignment would replace the holder's start value
// with none.
template <typename T> void siHay(std::optional<T> &destino, std::optional<T> leido) {
    if (leido) destino = std::move(leido);
}

}  // namespace

// Needs a fresh object for each record: read into a used one, a row without verifactu_error_envio
// would leave the previous record's error in place.
void RegistroVerifactu::leerFila(const Json &fila) {
    siHay(huella, leerTexto(fila, "verifactu_huella"));
    siHay(huellaAnterior, leerTexto(fila, "verifactu_huella_anterior"));
    // Passing the current value as the default does for a bool what siHay does for the optionals.
    esPrimera = leerBool(fila, "verifactu_es_primera", esPrimera);
    siHay(fechaHoraGen, leerFecha(fila, "verifactu_fecha_hora_gen"));
    siHay(husoHorario, leerTexto(fila, "verifactu_huso_horario"));
    siHay(fechaExpedicion, leerTexto(fila, "verifactu_fecha_expedicion"));
    siHay(numSerieAnterior, leerTexto(fila, "verifactu_num_serie_anterior"));
    siHay(fechaExpedicionAnterior, leerTexto(fila, "verifactu_fecha_expedicion_anterior"));
    siHay(cuotaTotal, leerTexto(fila, "verifactu_cuota_total"));
    siHay(importeTotal, leerTexto(fila, "verifactu_importe_total"));
    siHay(entorno, leerTexto(fila, "verifactu_entorno"));
    siHay(estadoEnvio, leerEstado<EstadoEnvio>(fila, "verifactu_estado_envio"));
    siHay(tipoFactura, leerTexto(fila, "verifactu_tipo_factura"));
    esRectificativa = leerBool(fila, "verifactu_es_rectificativa", esRectificativa);
    bloqueada = leerBool(fila, "verifactu_bloqueada", bloqueada);
    siHay(csvAeat, leerTexto(fila, "verifactu_csv_aeat"));
    siHay(errorEnvio, leerTexto(fila, "verifactu_error_envio"));
}

void RegistroVerifactu::escribirFila(Json &fila) const {
    ponerSiHay(fila, "verifactu_huella", huella);
    ponerSiHay(fila, "verifactu_huella_anterior", huellaAnterior);
    fila["verifactu_es_primera"] = esPrimera;
    ponerSiHay(fila, "verifactu_fecha_hora_gen", fechaHoraGen);
    ponerSiHay(fila, "verifactu_huso_horario", husoHorario);
    ponerSiHay(fila, "verifactu_fecha_expedicion", fechaExpedicion);
    ponerSiHay(fila, "verifactu_num_serie_anterior", numSerieAnterior);
    ponerSiHay(fila, "verifactu_fecha_expedicion_anterior", fechaExpedicionAnterior);
    ponerSiHay(fila, "verifactu_cuota_total", cuotaTotal);
    ponerSiHay(fila, "verifactu_importe_total", importeTotal);
    ponerSiHay(fila, "verifactu_entorno", entorno);
    // The enum goes in as its text, not as a number.
    if (estadoEnvio) fila["verifactu_estado_envio"] = texto(*estadoEnvio);
    ponerSiHay(fila, "verifactu_tipo_factura", tipoFactura);
    fila["verifactu_es_rectificativa"] = esRectificativa;
    fila["verifactu_bloqueada"] = bloqueada;
    ponerSiHay(fila, "verifactu_csv_aeat", csvAeat);
    ponerSiHay(fila, "verifactu_error_envio", errorEnvio);
}

}  // namespace qx
