/*
 * Moves the shared fields between JSON and a record of either kind, through two templates that
 * need just matching member names. The overloads of leerEn and ponerEn absorb the one difference
 * between record types: the declared type of a field, plain or optional, picks the overload at
 * compile time. The two directions use different keys, camelCase when leer reads a map and
 * snake_case when escribir fills a row, so the output of escribir is not input for leer.
 */
#pragma once
// The VeriFactu fields that invoices and tickets share, read from a record's map and
// written into its row alike. A field that a record keeps as a plain value (with a
// default of its own) keeps that default when the map lacks it; one kept as optional
// reads as none.

#include "core/util/json.h"
#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "shared/models/estados.h"

#include <optional>
#include <string>

namespace qx::campos_verifactu {

// Overwrites whatever destino held, so no earlier value survives a missing key.
inline void leerEn(std::optional<std::string> &destino, const Json &map, const char *clave) {
    destino = leerTexto(map, clave);
}
// The current value of destino is passed as the fallback, so it must hold the record's default
// before the call.
inline void leerEn(std::string &destino, const Json &map, const char *clave) {
    destino = leerTexto(map, clave, destino);
}
inline void ponerEn(Json &fila, const char *clave, const std::optional<std::string> &valor) {
    ponerSiHay(fila, clave, valor);
}
inline void ponerEn(Json &fila, const char *clave, const std::string &valor) {
    fila[clave] = valor;
}
// The enum type is spelled out because this call has no fallback argument to deduce it from.
inline void leerEn(std::optional<EstadoEnvio> &destino, const Json &map, const char *clave) {
    destino = leerEstado<EstadoEnvio>(map, clave);
}
inline void leerEn(EstadoEnvio &destino, const Json &map, const char *clave) {
    destino = leerEstado(map, clave, destino);
}
// Without a value the key is not touched: no null is written, and a column already in fila stays
// as it was.
inline void ponerEn(Json &fila, const char *clave, const std::optional<EstadoEnvio> &valor) {
    if (valor) fila[clave] = texto(*valor);
}
inline void ponerEn(Json &fila, const char *clave, EstadoEnvio valor) {
    fila[clave] = texto(valor);
}

// `r` is a freshly built record: its own defaults stand for the absent fields.
template <typename R> void leer(R &r, const Json &map) {
    // Fields assigned directly, like this one, must accept the reader's result in every record
    // type; the two read through leerEn may be plain or optional.
    r.verifactuHuella = leerTexto(map, "verifactuHuella");
    r.verifactuHuellaAnterior = leerTexto(map, "verifactuHuellaAnterior");
    // The flags fall back to false given here, not to a start value of the record.
    r.verifactuEsPrimera = leerBool(map, "verifactuEsPrimera", false);
    r.verifactuFechaHoraGen = leerFecha(map, "verifactuFechaHoraGen");
    r.verifactuHusoHorario = leerTexto(map, "verifactuHusoHorario");
    r.verifactuFechaExpedicion = leerTexto(map, "verifactuFechaExpedicion");
    r.verifactuNumSerieAnterior = leerTexto(map, "verifactuNumSerieAnterior");
    r.verifactuFechaExpedicionAnterior = leerTexto(map, "verifactuFechaExpedicionAnterior");
    r.verifactuCuotaTotal = leerTexto(map, "verifactuCuotaTotal");
    r.verifactuImporteTotal = leerTexto(map, "verifactuImporteTotal");
    r.verifactuEntorno = leerTexto(map, "verifactuEntorno");
    leerEn(r.verifactuEstadoEnvio, map, "verifactuEstadoEnvio");
    leerEn(r.verifactuTipoFactura, map, "verifactuTipoFactura");
    r.verifactuEsRectificativa = leerBool(map, "verifactuEsRectificativa", false);
    r.verifactuBloqueada = leerBool(map, "verifactuBloqueada", false);
    r.verifactuCsvAeat = leerTexto(map, "verifactuCsvAeat");
    r.verifactuErrorEnvio = leerTexto(map, "verifactuErrorEnvio");
}

// Adds to fila and leaves its other columns alone. A field added here needs its counterpart in
// leer, or it is written and not read back.
template <typename R> void escribir(const R &r, Json &fila) {
    ponerSiHay(fila, "verifactu_huella", r.verifactuHuella);
    ponerSiHay(fila, "verifactu_huella_anterior", r.verifactuHuellaAnterior);
    // Flags are written in every case, so false appears in the row as a value of its own.
    fila["verifactu_es_primera"] = r.verifactuEsPrimera;
    ponerSiHay(fila, "verifactu_fecha_hora_gen", r.verifactuFechaHoraGen);
    ponerSiHay(fila, "verifactu_huso_horario", r.verifactuHusoHorario);
    ponerSiHay(fila, "verifactu_fecha_expedicion", r.verifactuFechaExpedicion);
    ponerSiHay(fila, "verifactu_num_serie_anterior", r.verifactuNumSerieAnterior);
    ponerSiHay(fila, "verifactu_fecha_expedicion_anterior", r.verifactuFechaExpedicionAnterior);
    ponerSiHay(fila, "verifactu_cuota_total", r.verifactuCuotaTotal);
    ponerSiHay(fila, "verifactu_importe_total", r.verifactuImporteTotal);
    ponerSiHay(fila, "verifactu_entorno", r.verifactuEntorno);
    // A plain state is written every time, an optional one just when it is set.
    ponerEn(fila, "verifactu_estado_envio", r.verifactuEstadoEnvio);
    ponerEn(fila, "verifactu_tipo_factura", r.verifactuTipoFactura);
    fila["verifactu_es_rectificativa"] = r.verifactuEsRectificativa;
    fila["verifactu_bloqueada"] = r.verifactuBloqueada;
    ponerSiHay(fila, "verifactu_csv_aeat", r.verifactuCsvAeat);
    ponerSiHay(fila, "verifactu_error_envio", r.verifactuErrorEnvio);
}

}  // namespace qx::campos_verifactu
