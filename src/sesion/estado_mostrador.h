#pragma once
// The sale in progress at the counter, held for the whole run of the program: made the
// first time it is asked for within a scope (the program's session object) and kept
// there, so that leaving the counter screen keeps its sale, its table or order, the
// assistant, the family filter and the printer switch. The screen's zones talk to each
// other only through these holders. Each change of the lines stores a new list.
//
// `lineasInyectadas` is how another module hands lines over to the counter (the
// workshop puts a repair's line there and opens the counter screen): empty when nothing
// is waiting; the counter takes a non-empty list over and empties it.

#include "shared/models/qx_user.h"
#include "shared/models/tenant_config.h"
#include "shared/models/tpv.h"
#include "shared/repositories/catalogo_en_vivo.h"
#include "shared/repositories/flujo_empresa.h"

#include <QObject>
#include <QProperty>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// A plain QObject child of its scope (no meta-object: this layer runs no moc).
class EstadoMostrador : public QObject {
public:
    explicit EstadoMostrador(QObject *ambito) : QObject(ambito) {}

    // The holders of `ambito`, made on the first call.
    static EstadoMostrador &de(QObject &ambito);

    QProperty<std::vector<LineaTPV>> lineas;
    QProperty<std::optional<MesaTPV>> mesa;
    QProperty<std::optional<PedidoTPV>> pedido;
    // The version of the kitchen row the table or order was loaded from; none for a table
    // picked free or an order just made (no row yet).
    QProperty<std::optional<std::string>> versionCocina;
    QProperty<std::optional<QXUser>> camarero;
    QProperty<std::optional<std::string>> familia;  // none: every family
    QProperty<std::vector<LineaTPV>> lineasInyectadas;

    // Whether a charged sale is printed. Its first value is taken, on the first read, from
    // the ticket printer name of `config` (set and not empty); later only the switch
    // changes it.
    bool impresoraActiva(const TenantConfig &config);
    void fijarImpresoraActiva(bool activa) { impresora_ = activa; }
    QProperty<std::optional<bool>> &impresora() { return impresora_; }

    // Table or order chosen, with the lines they bring (a copy), in one step.
    void servirMesa(MesaTPV m, std::vector<LineaTPV> l, std::optional<std::string> version);
    void servirPedido(PedidoTPV p, std::vector<LineaTPV> l, std::optional<std::string> version);
    // No table, no order, no lines.
    void limpiarVenta();
    // The table's or the order's lines differ from those it was served with: closing it
    // now would lose them.
    bool ventaCambiada() const {
        return (mesa.value() || pedido.value()) && lineas.value() != lineasServidas_;
    }
    // Takes over the waiting lines, when there are any: they replace the sale's lines and
    // the waiting list is emptied. True when it did.
    bool tomarInyectadas();

    // The counter's catalogue of the session's company, made on the first call and kept
    // with the sale: a counter screen opened again shows the page it read last, unless
    // the products changed meanwhile. Let go (soltarCatalogo) before the repositories it
    // reads through end.
    CatalogoPorPaginas &catalogo(Repositorios &repositorios, QProperty<std::string> &empresaId);
    // The company's series, and its open tables and orders, live, made on the first call and
    // kept with the sale as the catalogue is: a counter screen opened again has them at
    // once (its charge waits for no series, its buttons show their counts from the start)
    // and reads none of them again. Let go with the catalogue.
    SeriesEnVivo &series(Repositorios &repositorios, QProperty<std::string> &empresaId);
    FlujoEmpresa<std::vector<MesaEnCocina>> &mesasAbiertas(Repositorios &repositorios,
                                                           QProperty<std::string> &empresaId);
    FlujoEmpresa<std::vector<PedidoEnCocina>> &pedidosAbiertos(Repositorios &repositorios,
                                                               QProperty<std::string> &empresaId);
    // Lets go of the catalogue, the series and the open tables and orders.
    void soltarCatalogo();

private:
    QProperty<std::optional<bool>> impresora_;
    std::vector<LineaTPV> lineasServidas_;
    std::unique_ptr<CatalogoPorPaginas> catalogo_;
    std::unique_ptr<SeriesEnVivo> series_;
    std::unique_ptr<FlujoEmpresa<std::vector<MesaEnCocina>>> mesas_;
    std::unique_ptr<FlujoEmpresa<std::vector<PedidoEnCocina>>> pedidos_;
};

}  // namespace qx
