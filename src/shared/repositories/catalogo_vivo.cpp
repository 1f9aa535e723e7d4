/*
 * Joins the live families and products of the current company into one state, and keeps the
 * company's series live beside it. A change in either list's state runs combinar, which works out
 * `estado` again from both. The repositories are captured by reference, so they must outlive these
 * objects.
 */
#include "shared/repositories/catalogo_vivo.h"

namespace qx {

EstadoFlujo<CatalogoData> combinarCatalogo(const EstadoFlujo<std::vector<Familia>> &familias,
                                           const EstadoFlujo<std::vector<Producto>> &productos) {
    if (familias.cargando || productos.cargando) return {};
    if (familias.error) return {false, std::nullopt, familias.error};
    if (productos.error) return {false, std::nullopt, productos.error};
    // A list with neither error nor value counts as still loading, so both optionals hold a value
    // when dereferenced below.
    if (!familias.valor || !productos.valor) return {};
    return {false, CatalogoData{*familias.valor, *productos.valor}, std::nullopt};
}

CatalogoEnVivo::CatalogoEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId)
    : familias_(empresaId,
                [&repositorios](const std::string &empresa) {
                    return repositorios.familias(empresa).streamFamilias();
                }),
      productos_(empresaId, [&repositorios](const std::string &empresa) {
          return repositorios.productos(empresa).streamProductos();
      }) {
    subFamilias_ = familias_.estado.addNotifier([this] { combinar(); });
    subProductos_ = productos_.estado.addNotifier([this] { combinar(); });
    // The notifiers run only on later changes, so the first state is worked out here.
    combinar();
}

void CatalogoEnVivo::combinar() {
    estado = combinarCatalogo(familias_.estado.value(), productos_.estado.value());
}

SeriesEnVivo::SeriesEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId)
    : FlujoEmpresa<std::vector<SerieFact>>(empresaId, [&repositorios](const std::string &e) {
          return repositorios.series(e).stream();
      }) {}

}  // namespace qx
