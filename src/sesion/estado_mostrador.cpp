/*
 * Holds the counter's sale as observable properties and builds its live data on first use. A
 * scope's holder is found or created by de; the servir methods, limpiarVenta and tomarInyectadas
 * then replace the sale's lines as a whole. The kitchen streams keep a reference to the
 * repositories, so soltarCatalogo must run before those end.
 */
#include "sesion/estado_mostrador.h"

namespace qx {

namespace {

// The stream kept in `f`, made on the first call.
template <typename T>
FlujoEmpresa<T> &guardado(std::unique_ptr<FlujoEmpresa<T>> &f, QProperty<std::string> &empresaId,
                          typename FlujoEmpresa<T>::Fabrica fabrica) {
    // Only the first call's company property and factory are used; later calls get the kept stream
    // and their arguments have no effect.
    if (!f) f = std::make_unique<FlujoEmpresa<T>>(empresaId, std::move(fabrica));
    return *f;
}

}  // namespace

EstadoMostrador &EstadoMostrador::de(QObject &ambito) {
    // Searched with dynamic_cast because Qt's own findChild relies on the meta-object this class
    // does not have.
    for (QObject *hijo : ambito.children())
        if (auto *e = dynamic_cast<EstadoMostrador *>(hijo)) return *e;
    return *new EstadoMostrador(&ambito);
}

CatalogoPorPaginas &EstadoMostrador::catalogo(Repositorios &repositorios,
                                              QProperty<std::string> &empresaId) {
    if (!catalogo_) catalogo_ = std::make_unique<CatalogoPorPaginas>(repositorios, empresaId);
    return *catalogo_;
}

SeriesEnVivo &EstadoMostrador::series(Repositorios &repositorios,
                                      QProperty<std::string> &empresaId) {
    if (!series_) series_ = std::make_unique<SeriesEnVivo>(repositorios, empresaId);
    return *series_;
}

FlujoEmpresa<std::vector<MesaEnCocina>> &
EstadoMostrador::mesasAbiertas(Repositorios &repositorios, QProperty<std::string> &empresaId) {
    return guardado(mesas_, empresaId, [&repositorios](const std::string &e) {
        return repositorios.cocina(e).streamMesas(false);
    });
}

FlujoEmpresa<std::vector<PedidoEnCocina>> &
EstadoMostrador::pedidosAbiertos(Repositorios &repositorios, QProperty<std::string> &empresaId) {
    return guardado(pedidos_, empresaId, [&repositorios](const std::string &e) {
        return repositorios.cocina(e).streamPedidos(false);
    });
}

void EstadoMostrador::soltarCatalogo() {
    catalogo_.reset();
    series_.reset();
    mesas_.reset();
    pedidos_.reset();
}

bool EstadoMostrador::impresoraActiva(const TenantConfig &config) {
    if (!impresora_.value())
        impresora_ = config.impresoraNombre.has_value() && !config.impresoraNombre->empty();
    return *impresora_.value();
}

void EstadoMostrador::servirMesa(MesaTPV m, std::vector<LineaTPV> l,
                                 std::optional<std::string> version) {
    // The order is emptied before the table is set, so nobody watching sees both at once.
    pedido = std::nullopt;
    mesa = std::move(m);
    versionCocina = std::move(version);
    // Stored before lineas notifies, so a watcher that calls ventaCambiada compares with the lines
    // just served and not with those of the sale before.
    lineasServidas_ = l;
    lineas = std::move(l);
}

void EstadoMostrador::servirPedido(PedidoTPV p, std::vector<LineaTPV> l,
                                   std::optional<std::string> version) {
    mesa = std::nullopt;
    pedido = std::move(p);
    versionCocina = std::move(version);
    lineasServidas_ = l;
    lineas = std::move(l);
}

void EstadoMostrador::limpiarVenta() {
    mesa = std::nullopt;
    pedido = std::nullopt;
    versionCocina = std::nullopt;
    lineasServidas_.clear();
    lineas = std::vector<LineaTPV>{};
}

bool EstadoMostrador::tomarInyectadas() {
    std::vector<LineaTPV> l = lineasInyectadas.value();
    if (l.empty()) return false;
    // The table or order and lineasServidas_ stay as they were, so at a served table the lines
    // taken over count as a change when they differ.
    lineas = std::move(l);
    lineasInyectadas = std::vector<LineaTPV>{};
    return true;
}

}  // namespace qx
