#pragma once
// The waiter's order in progress and the steps that write it. The holders outlive the
// waiter screen (one set per program, kept by the session object): leaving the screen
// keeps the order, the next visit opens on the start view and the order is saved the
// next time a table or an order is picked.
//
// Saving: a table goes before an order; the first save of a new table or order makes
// its kitchen row, later saves write over the version this device holds. Two devices
// writing the same table: the last save wins. A row that is gone (charged at the
// counter, or cancelled) is reported and never made again.

#include "shared/models/producto.h"
#include "shared/models/tpv.h"
#include "shared/models/venta_tpv.h"
#include "shared/repositories/cocina_repository.h"
#include "shared/repositories/impresoras_publicadas_repository.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QProperty>

#include <optional>
#include <string>
#include <vector>

namespace qx {

class EstadoComandero : public QObject {
    Q_OBJECT
public:
    explicit EstadoComandero(QObject *parent = nullptr) : QObject(parent) {}
    // The holders of the program whose scope is `ambito` (made on first use).
    static EstadoComandero &de(QObject &ambito);

    QProperty<std::vector<LineaTPV>> lineas;
    QProperty<std::optional<MesaTPV>> mesa;
    QProperty<std::optional<PedidoTPV>> pedido;
    QProperty<std::string> notaCocina;
    // The lines as loaded from the kitchen row (JSON text of their maps), "[]" for new.
    QProperty<std::string> lineasOriginales{std::string("[]")};
    // No kitchen row yet: the next save makes it.
    QProperty<bool> esNuevo{true};
    // The version of the kitchen row this device last loaded or wrote.
    QProperty<std::optional<std::string>> version;

    bool hayDestino() const { return mesa.value() || pedido.value(); }
    void limpiar();
    void cargarMesaLibre(const MesaTPV &m);
    void cargarMesa(const MesaEnCocina &m);
    void cargarPedidoNuevo(const PedidoTPV &p);
    void cargarPedido(const PedidoEnCocina &p);
};

// The outcome of one save of the waiter's order.
enum class Persistencia {
    nada,         // nothing to write (no lines, or no table or order)
    creada,       // the row was made
    actualizada,  // the row was written over
    yaCobrada,    // the row to write over is gone: nothing written
    sinEmpresa,   // lines for a table or order but no company: nothing written
    error,        // the backend failed; `mensaje` says why
};

struct ResultadoPersistencia {
    Persistencia resultado = Persistencia::nada;
    std::string mensaje;
};

// Saves the order held in `estado` with `impreso` (false: the kitchen prints it).
// Changes the holders only on success (the is-new flag and the row's version).
QCoro::Task<ResultadoPersistencia> persistirComanda(EstadoComandero &estado,
                                                    CocinaRepository cocina, bool impreso);

// ------------------------------------------------------------ lines

// Adds a product: with option names a new line each time, priced with the options'
// extras; without, one more of the product's line without options, or a new line.
std::vector<LineaTPV> agregarProductoComandero(std::vector<LineaTPV> lineas,
                                               const Producto &producto,
                                               const std::vector<std::string> &opciones);
// The line at `indice` with `paso` more; removed when that leaves 0 or less.
std::vector<LineaTPV> pasoCantidadComandero(std::vector<LineaTPV> lineas, std::size_t indice,
                                            double paso);

// ------------------------------------------------------------ the bill

// The bill of the order held in `estado`, addressed to `destinoId`; none when there are
// no lines or neither a table nor an order.
std::optional<TicketComandero> ticketDeComanda(const EstadoComandero &estado,
                                               std::string destinoId);

// Where this device's bills go: its own device on a print station ("local" mode, none
// when not registered), else the station chosen in its printer settings, else the most
// recently published one.
struct DestinoTicket {
    std::optional<std::string> id;
    bool local = false;  // this device is the print station
};
QCoro::Task<DestinoTicket> resolverDestinoTicket(std::optional<std::string> modoRemota,
                                                 std::optional<std::string> destinoElegido,
                                                 std::optional<std::string> dispositivoPropio,
                                                 ImpresorasPublicadasRepository publicadas);

}  // namespace qx
