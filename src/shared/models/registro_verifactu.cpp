#include "shared/models/registro_verifactu.h"

#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"

namespace qx {

namespace {

template <typename T> void siHay(std::optional<T> &destino, std::optional<T> leido) {
    if (leido) destino = std::move(leido);
}

}  // namespace

void RegistroVerifactu::leerMapa(const Json &map) {
    siHay(huella, leerTexto(map, "verifactuHuella"));
    siHay(huellaAnterior, leerTexto(map, "verifactuHuellaAnterior"));
    esPrimera = leerBool(map, "verifactuEsPrimera", esPrimera);
    siHay(fechaHoraGen, leerFecha(map, "verifactuFechaHoraGen"));
    siHay(husoHorario, leerTexto(map, "verifactuHusoHorario"));
    siHay(fechaExpedicion, leerTexto(map, "verifactuFechaExpedicion"));
    siHay(numSerieAnterior, leerTexto(map, "verifactuNumSerieAnterior"));
    siHay(fechaExpedicionAnterior, leerTexto(map, "verifactuFechaExpedicionAnterior"));
    siHay(cuotaTotal, leerTexto(map, "verifactuCuotaTotal"));
    siHay(importeTotal, leerTexto(map, "verifactuImporteTotal"));
    siHay(entorno, leerTexto(map, "verifactuEntorno"));
    siHay(estadoEnvio, leerEstado<EstadoEnvio>(map, "verifactuEstadoEnvio"));
    siHay(tipoFactura, leerTexto(map, "verifactuTipoFactura"));
    esRectificativa = leerBool(map, "verifactuEsRectificativa", esRectificativa);
    bloqueada = leerBool(map, "verifactuBloqueada", bloqueada);
    siHay(csvAeat, leerTexto(map, "verifactuCsvAeat"));
    siHay(errorEnvio, leerTexto(map, "verifactuErrorEnvio"));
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
    if (estadoEnvio) fila["verifactu_estado_envio"] = texto(*estadoEnvio);
    ponerSiHay(fila, "verifactu_tipo_factura", tipoFactura);
    fila["verifactu_es_rectificativa"] = esRectificativa;
    fila["verifactu_bloqueada"] = bloqueada;
    ponerSiHay(fila, "verifactu_csv_aeat", csvAeat);
    ponerSiHay(fila, "verifactu_error_envio", errorEnvio);
}

}  // namespace qx
