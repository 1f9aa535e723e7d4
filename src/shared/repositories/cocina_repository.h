#pragma once
// One company's kitchen rows: the open tables (cocina_mesas), the open take-away and
// eat-in orders (cocina_pedidos) and the print jobs for a print station
// (tickets_comandero), with the backend steps of charging a table or an order.
//
// Two devices may hold the same table. A row is made only when it is absent (otherwise
// the row that is there comes back, for the device to load); a save or a charge names
// the version of the row the device holds, and a row that has changed meanwhile is
// reported, never overwritten. Every statement is confined to the company.

#include "core/backend/backend.h"
#include "shared/models/tpv.h"
#include "shared/repositories/flujo.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// What a device writes of a table or an order: the whole content as it holds it.
struct ContenidoCocina {
    std::vector<LineaTPV> lineas;
    bool impreso = true;  // false: the kitchen must print this version
    // The kitchen note. Counter saves leave the stored note as it is (`escribirNota`
    // false); waiter saves write it, trimmed, null when blank.
    bool escribirNota = false;
    std::optional<std::string> nota;

    // Sum of price × quantity over the lines, not rounded.
    double total() const;
};

// The outcome of a save of a table or an order.
enum class ResultadoGuardado {
    Guardado,      // written; `actual` is the row as it now stands
    Ocupada,       // a new one found a row already there (another device opened it):
                   // nothing written; `actual` is that row, to be loaded
    Modificada,    // the row changed on another device since it was loaded: nothing
                   // written; `actual` is the row as it now stands, to be reloaded
    Desaparecida,  // the loaded row is gone (charged, released or cancelled elsewhere)
};

template <typename T> struct Guardado {
    ResultadoGuardado resultado = ResultadoGuardado::Guardado;
    std::optional<T> actual;
};

// The answer of a claim before charging.
enum class Reclamo {
    Concedido,  // this device charges it; the row is gone
    YaCobrada,  // charged (or removed) from another device: nothing to charge
};

// A line of a waiter bill.
struct LineaComandero {
    std::string nombre;
    double cantidad = 1;
    double precio = 0;
    std::optional<std::string> observacion;
    std::vector<std::string> opciones;  // names of the chosen modifiers

    double total() const { return precio * cantidad; }
    // {nombre, cantidad, precio, total, observacion}, and opciones when there are any.
    Json toMap() const;
    // The bill's line of a sale line: its name, quantity, price, remark and modifiers.
    static LineaComandero deLinea(const LineaTPV &l);
};

// A print job for a print station: a waiter bill or a test page.
struct TicketComandero {
    std::string id;                        // given by the backend
    std::optional<std::string> destinoId;  // the station's device row; none: every station
    std::string contexto;                  // heading ("Mesa 4 · Terraza", the order's name...)
    std::vector<LineaComandero> lineas;
    std::optional<std::string> nota;  // trimmed; none when blank
    bool impreso = false;

    double total() const;
    static TicketComandero fromRow(const Json &fila);
    // The printer settings screen's test page, for `destinoId` (none: every station).
    static TicketComandero prueba(std::optional<std::string> destinoId, bool remota);
};

class CocinaRepository {
public:
    CocinaRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // Logs a plain save ("guardar") of a table or an order in the operation log, without
    // waiting: {"mesa": label, "total"} on cocina_mesas, {"nombre", "total"} on
    // cocina_pedidos.
    void registrarGuardado(const MesaTPV &mesa, double total);
    void registrarGuardado(const PedidoTPV &pedido, double total);

    // ------------------------------------------------------------ tables
    // Makes the table's row when it has none (a first save, or the row written back
    // when a charge could not make its ticket). Ocupada with the stored row otherwise.
    QCoro::Task<Guardado<MesaEnCocina>> abrirMesa(MesaTPV mesa, ContenidoCocina contenido);
    // Saves a loaded table over the version it was loaded at.
    QCoro::Task<Guardado<MesaEnCocina>> guardarMesa(MesaTPV mesa, ContenidoCocina contenido,
                                                    std::string version);
    // Removes the table's row (released or cancelled), only at `version` when given.
    // True when a row was removed. Failures reach the caller.
    QCoro::Task<bool> borrarMesa(std::string docId,
                                 std::optional<std::string> version = std::nullopt);
    QCoro::Task<std::optional<MesaEnCocina>> mesa(std::string docId, bool conNota = true);
    QCoro::Task<std::vector<MesaEnCocina>> mesas(bool conNota = true);

    // ------------------------------------------------------------ orders
    QCoro::Task<Guardado<PedidoEnCocina>> abrirPedido(PedidoTPV pedido, ContenidoCocina contenido);
    QCoro::Task<Guardado<PedidoEnCocina>> guardarPedido(PedidoTPV pedido, ContenidoCocina contenido,
                                                        std::string version);
    QCoro::Task<bool> borrarPedido(std::string pedidoId,
                                   std::optional<std::string> version = std::nullopt);
    QCoro::Task<std::optional<PedidoEnCocina>> pedido(std::string pedidoId, bool conNota = true);
    // Oldest first.
    QCoro::Task<std::vector<PedidoEnCocina>> pedidos(bool conNota = true);

    // ------------------------------------------------------------ live lists
    // The company's open tables / orders (orders oldest first), again after every
    // change. Without a company: one empty list, and no subscription.
    std::unique_ptr<Flujo<std::vector<MesaEnCocina>>> streamMesas(bool conNota);
    std::unique_ptr<Flujo<std::vector<PedidoEnCocina>>> streamPedidos(bool conNota);

    // ------------------------------------------------------------ charging
    // Claims a table (by `MesaTPV::docId`) or an order for this device's charge.
    // `version`: the version of the row the sale was loaded from; none for a table
    // picked as free or an order just made, which had no row. The claim removes the
    // row in the same step. A row at another version is refused with an error (the
    // table changed on another device: reload it); every failure reaches the caller and
    // is no claim.
    QCoro::Task<Reclamo> reclamarMesa(std::string docId, std::optional<std::string> version);
    QCoro::Task<Reclamo> reclamarPedido(std::string pedidoId, std::optional<std::string> version);

    // ------------------------------------------------------------ print jobs
    QCoro::Task<void> enviarTicket(TicketComandero ticket);
    // The jobs the station `dispositivoId` still has to print: those addressed to it
    // and those without destination; every job when the station does not know its id.
    QCoro::Task<std::vector<TicketComandero>>
    ticketsPendientes(std::optional<std::string> dispositivoId);
    // Marks a printed row: tables and orders only at the version that was printed, so
    // a newer version sent meanwhile stays to be printed. True when a row was marked.
    QCoro::Task<bool> marcarMesaImpresa(std::string id, std::string version);
    QCoro::Task<bool> marcarPedidoImpreso(std::string id, std::string version);
    QCoro::Task<bool> marcarTicketImpreso(std::string id);

    // ------------------------------------------------------------ print station
    // The rows still to print, as stored: the company's tables, its orders (oldest
    // first) and its print jobs.
    QCoro::Task<Json> filasMesasSinImprimir();
    QCoro::Task<Json> filasPedidosSinImprimir();
    QCoro::Task<Json> filasTicketsSinImprimir();
    // The realtime channel "cocina_" + company id (not yet subscribed), and its removal.
    std::shared_ptr<RealtimeChannel> canalCocina();
    QCoro::Task<void> quitarCanal(std::shared_ptr<RealtimeChannel> canal);

    const std::string &empresaId() const { return empresaId_; }

private:
    QCoro::Task<Reclamo> reclamar(const char *rpc, const char *parametro, std::string clave,
                                  std::optional<std::string> version);
    Json filaMesa(const MesaTPV &mesa, const ContenidoCocina &c, const std::string &version) const;
    Json filaPedido(const PedidoTPV &pedido, const ContenidoCocina &c,
                    const std::string &version) const;
    void exigirEmpresa() const;

    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx
