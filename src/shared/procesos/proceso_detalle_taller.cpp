#include "shared/procesos/proceso_detalle_taller.h"

namespace qx {

namespace {

Json numeroONuloTaller(const std::optional<double> &v) { return v ? Json(*v) : Json(nullptr); }
Json textoONuloDetalle(const std::optional<std::string> &v) { return v ? Json(*v) : Json(nullptr); }

std::optional<double> numeroDeFilaTaller(const Json &v) {
    return v.is_number() ? std::optional<double>(v.get<double>()) : std::nullopt;
}
std::optional<std::string> textoDeFilaTaller(const Json &v) {
    return v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt;
}

}  // namespace

ValoresTaller ValoresTaller::de(const Reparacion &r) {
    return {infoEstado(r.estado).dbKey, r.presupuesto, {}, r.notas, r.fotos};
}

ValoresTaller ValoresTaller::de(const PedidoCita &p) {
    std::optional<std::string> notas = p.notas;
    if (notas && notas->empty()) notas.reset();
    return {infoEstado(p.estado).dbKey, p.presupuesto, p.descripcion, notas, p.fotos};
}

ProcesoDetalleTaller::ProcesoDetalleTaller(TallerRepository repositorio, bool esReparacion,
                                           std::string id, ValoresTaller inicial)
    : repositorio_(std::move(repositorio)), esReparacion_(esReparacion), id_(std::move(id)),
      guardado_(std::move(inicial)) {}

std::string ProcesoDetalleTaller::bloqueObservacion(const QDateTime &ahora,
                                                    const std::string &observacion) {
    return "--- " + ahora.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString() + " ---\n" +
           observacion;
}

std::vector<CambioColumnaTaller> ProcesoDetalleTaller::cambios(const EdicionTaller &e) const {
    std::vector<CambioColumnaTaller> c;
    if (e.estado != guardado_.estado) c.push_back({"estado", guardado_.estado, e.estado});
    if (e.presupuesto != guardado_.presupuesto)
        c.push_back({"presupuesto", numeroONuloTaller(guardado_.presupuesto),
                     numeroONuloTaller(e.presupuesto)});
    if (esReparacion_) return c;
    if (e.descripcion != guardado_.descripcion)
        c.push_back({"descripcion", guardado_.descripcion, e.descripcion});
    if (e.notas != guardado_.notas)
        c.push_back({"notas", textoONuloDetalle(guardado_.notas), textoONuloDetalle(e.notas)});
    return c;
}

bool ProcesoDetalleTaller::difiere(const EdicionTaller &e) const {
    return !cambios(e).empty() || (esReparacion_ && !e.observacion.empty());
}

void ProcesoDetalleTaller::tomarFila(const Json &fila, const std::vector<CambioColumnaTaller> &c) {
    for (const CambioColumnaTaller &cambio : c) {
        const Json v = fila.value(cambio.columna, Json());
        if (cambio.columna == "estado")
            guardado_.estado = v.is_string() ? v.get<std::string>() : std::string();
        else if (cambio.columna == "presupuesto")
            guardado_.presupuesto = numeroDeFilaTaller(v);
        else if (cambio.columna == "descripcion")
            guardado_.descripcion = textoDeFilaTaller(v).value_or("");
        else if (cambio.columna == "notas")
            guardado_.notas = textoDeFilaTaller(v);
    }
    if (!esReparacion_ && guardado_.notas && guardado_.notas->empty()) guardado_.notas.reset();
}

std::vector<std::string> ProcesoDetalleTaller::fotosDe(const Json &listas) {
    std::vector<std::string> r;
    for (const Json &f : listas.value("fotos", Json::array()))
        if (f.is_string()) r.push_back(f.get<std::string>());
    return r;
}

QCoro::Task<void> ProcesoDetalleTaller::guardar(EdicionTaller e, QDateTime ahora) {
    // Only the columns this save changes take the stored values: a column changed
    // elsewhere and not here keeps, as last saved, what this sheet saw, so the sheet
    // never writes it back.
    const std::vector<CambioColumnaTaller> c = cambios(e);
    if (!c.empty()) {
        try {
            tomarFila(co_await repositorio_.actualizarColumnas(esReparacion_, id_, c), c);
        } catch (const ConflictoTaller &conflicto) {
            tomarFila(conflicto.fila, c);
            throw;
        }
    }
    if (esReparacion_ && !e.observacion.empty()) {
        const Json listas =
            co_await repositorio_.editarListas(true, id_, bloqueObservacion(ahora, e.observacion),
                                               std::vector<std::string>(), std::nullopt);
        guardado_.notas = textoDeFilaTaller(listas.value("notas", Json()));
    }
}

QCoro::Task<std::vector<std::string>>
ProcesoDetalleTaller::anadirFotos(std::vector<ArchivoFoto> archivos) {
    guardado_.fotos =
        co_await repositorio_.anadirFotos(esReparacion_, id_, guardado_.fotos, std::move(archivos));
    co_return guardado_.fotos;
}

QCoro::Task<std::vector<std::string>> ProcesoDetalleTaller::quitarFoto(std::string direccion) {
    guardado_.fotos = fotosDe(co_await repositorio_.editarListas(
        esReparacion_, id_, std::nullopt, std::vector<std::string>(), std::move(direccion)));
    co_return guardado_.fotos;
}

}  // namespace qx
