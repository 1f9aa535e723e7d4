/*
 * Works out what the sheet changed against guardado_, the values last seen in storage, and writes
 * just that. guardar() takes the list from cambios(), sends it with the old values as guards and
 * lets tomarFila() copy the answer into guardado_, so the next comparison starts from what is
 * stored. A repair's remark and the photos go through separate repository calls, whose answers
 * also refresh guardado_. esReparacion_ decides what is compared: an order's description and notes
 * are columns, while a repair's notes grow by remarks.
 */
#include "shared/procesos/proceso_detalle_taller.h"
#include "core/util/fechas.h"

#include "core/util/fechas.h"
namespace qx {
#include "core/util/fechas.h"

#include "core/util/fechas.h"
namespace {
#include "core/util/fechas.h"

#include "core/util/fechas.h"
Json numeroONuloTaller(const std::optional<double> &v) { return v ? Json(*v) : Json(nullptr); }
#include "core/util/fechas.h"
Json textoONuloDetalle(const std::optional<std::string> &v) { return v ? Json(*v) : Json(nullptr); }
#include "core/util/fechas.h"

#include "core/util/fechas.h"
// Null or a value of another type reads as none instead of throwing.
std::optional<double> numeroDeFilaTaller(const Json &v) {
#include "core/util/fechas.h"
    return v.is_number() ? std::optional<double>(v.get<double>()) : std::nullopt;
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"
std::optional<std::string> textoDeFilaTaller(const Json &v) {
#include "core/util/fechas.h"
    return v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt;
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
}  // namespace
#include "core/util/fechas.h"

#include "core/util/fechas.h"
ValoresTaller ValoresTaller::de(const Reparacion &r) {
#include "core/util/fechas.h"
    // The empty braces are the description, which is not used for a repair: cambios() returns
    // before comparing it.
    return {infoEstado(r.estado).dbKey, r.presupuesto, {}, r.notas, r.fotos};
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
ValoresTaller ValoresTaller::de(const PedidoCita &p) {
#include "core/util/fechas.h"
    std::optional<std::string> notas = p.notas;
#include "core/util/fechas.h"
    // The sheet gives empty notes as none. Without this, stored notes of "" would differ from none
    // and an untouched order would count as edited.
    if (notas && notas->empty()) notas.reset();
#include "core/util/fechas.h"
    return {infoEstado(p.estado).dbKey, p.presupuesto, p.descripcion, notas, p.fotos};
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
ProcesoDetalleTaller::ProcesoDetalleTaller(TallerRepository repositorio, bool esReparacion,
#include "core/util/fechas.h"
                                           std::string id, ValoresTaller inicial)
#include "core/util/fechas.h"
    : repositorio_(std::move(repositorio)), esReparacion_(esReparacion), id_(std::move(id)),
#include "core/util/fechas.h"
      guardado_(std::move(inicial)) {
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
std::string ProcesoDetalleTaller::bloqueObservacion(const QDateTime &ahora,
#include "core/util/fechas.h"
                                                    const std::string &observacion) {
#include "core/util/fechas.h"
    return "--- " + formatearCamposFecha(ahora, FormaFecha::DiaHora).toStdString() + " ---\n" +
#include "core/util/fechas.h"
           observacion;
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
// Pairs each differing column with its last saved value, which is the guard, and the new one. With
// 100 saved and 120 in the sheet the entry is {"presupuesto", 100, 120}; an unchanged column gives
// no entry.
std::vector<CambioColumnaTaller> ProcesoDetalleTaller::cambios(const EdicionTaller &e) const {
#include "core/util/fechas.h"
    std::vector<CambioColumnaTaller> c;
#include "core/util/fechas.h"
    if (e.estado != guardado_.estado) c.push_back({"estado", guardado_.estado, e.estado});
#include "core/util/fechas.h"
    // None and 0 are different values here: going from 0 to no budget is a change and writes null.
    if (e.presupuesto != guardado_.presupuesto)
#include "core/util/fechas.h"
        c.push_back({"presupuesto", numeroONuloTaller(guardado_.presupuesto),
#include "core/util/fechas.h"
                     numeroONuloTaller(e.presupuesto)});
#include "core/util/fechas.h"
    // A repair stops here: its notes change through the remark, so notes or a description in the
    // edition are ignored.
    if (esReparacion_) return c;
#include "core/util/fechas.h"
    if (e.descripcion != guardado_.descripcion)
#include "core/util/fechas.h"
        c.push_back({"descripcion", guardado_.descripcion, e.descripcion});
#include "core/util/fechas.h"
    if (e.notas != guardado_.notas)
#include "core/util/fechas.h"
        c.push_back({"notas", textoONuloDetalle(guardado_.notas), textoONuloDetalle(e.notas)});
#include "core/util/fechas.h"
    return c;
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
bool ProcesoDetalleTaller::difiere(const EdicionTaller &e) const {
#include "core/util/fechas.h"
    return !cambios(e).empty() || (esReparacion_ && !e.observacion.empty());
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
// Serves both the answer of a save and the row of a conflict; columns present in the row but not
// in `c` are skipped.
void ProcesoDetalleTaller::tomarFila(const Json &fila, const std::vector<CambioColumnaTaller> &c) {
#include "core/util/fechas.h"
    for (const CambioColumnaTaller &cambio : c) {
#include "core/util/fechas.h"
        const Json v = fila.value(cambio.columna, Json());
#include "core/util/fechas.h"
        if (cambio.columna == "estado")
#include "core/util/fechas.h"
            guardado_.estado = v.is_string() ? v.get<std::string>() : std::string();
#include "core/util/fechas.h"
        else if (cambio.columna == "presupuesto")
#include "core/util/fechas.h"
            guardado_.presupuesto = numeroDeFilaTaller(v);
#include "core/util/fechas.h"
        else if (cambio.columna == "descripcion")
#include "core/util/fechas.h"
            guardado_.descripcion = textoDeFilaTaller(v).value_or("");
#include "core/util/fechas.h"
        else if (cambio.columna == "notas")
#include "core/util/fechas.h"
            guardado_.notas = textoDeFilaTaller(v);
#include "core/util/fechas.h"
    }
#include "core/util/fechas.h"
    // Same rule as in ValoresTaller::de for orders: empty notes are held as none, or the next
    // difiere() would report a change.
    if (!esReparacion_ && guardado_.notas && guardado_.notas->empty()) guardado_.notas.reset();
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
std::vector<std::string> ProcesoDetalleTaller::fotosDe(const Json &listas) {
#include "core/util/fechas.h"
    std::vector<std::string> r;
#include "core/util/fechas.h"
    for (const Json &f : listas.value("fotos", Json::array()))
#include "core/util/fechas.h"
        if (f.is_string()) r.push_back(f.get<std::string>());
#include "core/util/fechas.h"
    return r;
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
QCoro::Task<void> ProcesoDetalleTaller::guardar(EdicionTaller e, QDateTime ahora) {
#include "core/util/fechas.h"
    // Only the columns this save changes take the stored values: a column changed
#include "core/util/fechas.h"
    // elsewhere and not here keeps, as last saved, what this sheet saw, so the sheet
#include "core/util/fechas.h"
    // never writes it back.
#include "core/util/fechas.h"
    const std::vector<CambioColumnaTaller> c = cambios(e);
#include "core/util/fechas.h"
    if (!c.empty()) {
#include "core/util/fechas.h"
        try {
#include "core/util/fechas.h"
            // guardado_ moves on once the answer is here. An error other than a conflict leaves it
            // as it was, so a retry works out the same changes with the same guards.
            tomarFila(co_await repositorio_.actualizarColumnas(esReparacion_, id_, c), c);
#include "core/util/fechas.h"
        } catch (const ConflictoTaller &conflicto) {
#include "core/util/fechas.h"
            // Example: guardado_ has 100, the sheet 120 and the row now 150. guardado_ becomes
            // 150, so a second save still finds 120 different and sends it guarded by 150. The
            // rethrow ends this save before the remark, which stays unsent.
            tomarFila(conflicto.fila, c);
#include "core/util/fechas.h"
            throw;
#include "core/util/fechas.h"
        }
#include "core/util/fechas.h"
    }
#include "core/util/fechas.h"
    // The columns go first and are already in guardado_ at this point: if the append fails, saving
    // the same edition again finds them stored and has the remark left to send.
    if (esReparacion_ && !e.observacion.empty()) {
#include "core/util/fechas.h"
        const Json listas =
#include "core/util/fechas.h"
            co_await repositorio_.editarListas(true, id_, bloqueObservacion(ahora, e.observacion),
#include "core/util/fechas.h"
                                               std::vector<std::string>(), std::nullopt);
#include "core/util/fechas.h"
        // Taken from the answer, because the append works on the stored notes, which may hold
        // remarks this sheet has not seen.
        guardado_.notas = textoDeFilaTaller(listas.value("notas", Json()));
#include "core/util/fechas.h"
    }
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
QCoro::Task<std::vector<std::string>>
#include "core/util/fechas.h"
ProcesoDetalleTaller::anadirFotos(std::vector<ArchivoFoto> archivos) {
#include "core/util/fechas.h"
    guardado_.fotos =
#include "core/util/fechas.h"
        co_await repositorio_.anadirFotos(esReparacion_, id_, guardado_.fotos, std::move(archivos));
#include "core/util/fechas.h"
    co_return guardado_.fotos;
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
QCoro::Task<std::vector<std::string>> ProcesoDetalleTaller::quitarFoto(std::string direccion) {
#include "core/util/fechas.h"
    // No remark and no photos to add are passed, so the removal is the one edit made. The returned
    // list replaces the held one whole, and may bring in changes from other devices.
    guardado_.fotos = fotosDe(co_await repositorio_.editarListas(
#include "core/util/fechas.h"
        esReparacion_, id_, std::nullopt, std::vector<std::string>(), std::move(direccion)));
#include "core/util/fechas.h"
    co_return guardado_.fotos;
#include "core/util/fechas.h"
}
#include "core/util/fechas.h"

#include "core/util/fechas.h"
}  // namespace qx
