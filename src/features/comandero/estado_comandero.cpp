/*
 * Keeps the order in progress and turns it into what the kitchen stores and what the print station
 * receives. The load functions fill one shared state, and persistirComanda() copies it, creates or
 * updates the row, and on success writes the new version back so that the next save starts from
 * it. The line functions touch no state: they take a list and return the changed one for the
 * caller to store. The bill is built from the same state without altering it, and its destination
 * is worked out separately.
 */
#include "features/comandero/estado_comandero.h"

#include "features/tpv/zona_ticket.h"

#include <QUuid>

#include <cmath>
#include <exception>

namespace qx {

namespace {

// An empty list gives "[]", the same text that limpiar() sets, so a cleared order and one loaded
// without lines have equal originals.
std::string lineasComoTexto(const std::vector<LineaTPV> &lineas) {
    Json lista = Json::array();
    for (const LineaTPV &l : lineas) lista.push_back(l.toMap());
    return lista.dump();
}

std::optional<std::string> notaLimpia(const std::string &nota) {
    const QString t = QString::fromStdString(nota).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

}  // namespace

// The state is a direct child of the given object, created on first use. Asking again with the
// same object returns the same order, and the order lives exactly as long as that object, unless
// it is deleted earlier.
EstadoComandero &EstadoComandero::de(QObject &ambito) {
    auto *e = ambito.findChild<EstadoComandero *>(QString(), Qt::FindDirectChildrenOnly);
    if (!e) e = new EstadoComandero(&ambito);
    return *e;
}

void EstadoComandero::limpiar() {
    lineas = std::vector<LineaTPV>{};
    mesa = std::nullopt;
    pedido = std::nullopt;
    notaCocina = std::string();
    lineasOriginales = std::string("[]");
    // A new order has no version; either condition alone makes guardarFila() create the row
    // instead of updating it.
    esNuevo = true;
    version = std::nullopt;
}

void EstadoComandero::cargarMesaLibre(const MesaTPV &m) {
    // Clearing first keeps the lines, note and version of the previous order from passing to this
    // table.
    limpiar();
    mesa = m;
}

void EstadoComandero::cargarMesa(const MesaEnCocina &m) {
    const std::string originales = lineasComoTexto(m.lineas);
    lineas = m.lineas;
    mesa = m.mesa;
    // The load functions leave at most one of mesa and pedido set. This matters because saving and
    // billing look at mesa first and would ignore an order left beside it.
    pedido = std::nullopt;
    notaCocina = m.notaCocina.value_or(std::string());
    lineasOriginales = originales;
    esNuevo = false;
    // The version read with the lines is what the next save presents, so a change made elsewhere
    // since then can be detected.
    version = m.version;
}

void EstadoComandero::cargarPedidoNuevo(const PedidoTPV &p) {
    limpiar();
    pedido = p;
}

void EstadoComandero::cargarPedido(const PedidoEnCocina &p) {
    const std::string originales = lineasComoTexto(p.items);
    lineas = p.items;
    mesa = std::nullopt;
    pedido = p.pedidoInfo;
    notaCocina = p.notaCocina.value_or(std::string());
    lineasOriginales = originales;
    esNuevo = false;
    version = p.version;
}

// ---------------------------------------------------------------- saving

namespace {

// Carries the result along with the path taken, so that concluir() can tell a row created from one
// updated.
template <typename T> struct PasoGuardado {
    Guardado<T> g;
    bool nuevo = false;
};

// One save of a table or an order: make the row only when absent, else write over the
// version held. A row another device made or changed meanwhile is never written over
// (its lines would be lost): the save reports it and the waiter opens the table again.
template <typename T, typename Abrir, typename Guardar>
QCoro::Task<PasoGuardado<T>> guardarFila(bool esNuevo, std::optional<std::string> version,
                                         Abrir abrir, Guardar guardar) {
    PasoGuardado<T> r;
    // Without a version there is nothing to compare against, so the row is opened as new even if
    // the state says it is not. Opening does not overwrite a row that already exists.
    if (esNuevo || !version) {
        r.nuevo = true;
        r.g = co_await abrir();
    } else {
        r.g = co_await guardar(*version);
    }
    co_return r;
}

template <typename T>
ResultadoPersistencia concluir(EstadoComandero &estado, const PasoGuardado<T> &p) {
    switch (p.g.resultado) {
    case ResultadoGuardado::Guardado:
        estado.esNuevo = false;
        // Suppose the order was loaded at version A and this save produced B: the next save must
        // present B, since A would now look like somebody else's change.
        if (p.g.actual) estado.version = p.g.actual->version;
        return {p.nuevo ? Persistencia::creada : Persistencia::actualizada, {}};
    // The row no longer exists, which is reported as charged at the counter. The state is left
    // alone; the caller decides when to clear it.
    case ResultadoGuardado::Desaparecida:
        return {Persistencia::yaCobrada, {}};
    // Both refusals end as an error with a message for the waiter, and the lines, esNuevo and
    // version stay as they were.
    case ResultadoGuardado::Modificada:
    case ResultadoGuardado::Ocupada:
        break;
    }
    return {Persistencia::error, mensajeGuardado(p.g.resultado).toStdString()};
}

}  // namespace

QCoro::Task<ResultadoPersistencia> persistirComanda(EstadoComandero &estado,
                                                    CocinaRepository cocina, bool impreso) {
    // Everything is copied before the first wait, so edits made while the save is running do not
    // mix into it. The state is touched again only in concluir(), so it has to outlive the whole
    // save.
    const std::vector<LineaTPV> lineas = estado.lineas.value();
    const std::optional<MesaTPV> mesa = estado.mesa.value();
    const std::optional<PedidoTPV> pedido = estado.pedido.value();
    const bool esNuevo = estado.esNuevo.value();
    const std::optional<std::string> version = estado.version.value();
    // With no lines, or with neither table nor order, nothing is sent and the stored row is not
    // touched.
    if (lineas.empty() || (!mesa && !pedido)) co_return ResultadoPersistencia{};
    if (cocina.empresaId().empty())
        co_return ResultadoPersistencia{Persistencia::sinEmpresa, "No hay empresa seleccionada"};

    ContenidoCocina contenido;
    contenido.lineas = lineas;
    contenido.impreso = impreso;
    contenido.escribirNota = true;
    // The note is marked for writing even when blank, so a note the waiter erased is sent as none
    // instead of being left out.
    contenido.nota = notaLimpia(estado.notaCocina.value());
    // The repository was taken by value and lives in this coroutine, so the pointer stays good
    // across the waits below.
    CocinaRepository *repo = &cocina;
    try {
        if (mesa) {
            const MesaTPV m = *mesa;
            auto abrir = [repo, m, contenido]() { return repo->abrirMesa(m, contenido); };
            auto guardar = [repo, m, contenido](std::string v) {
                return repo->guardarMesa(m, contenido, std::move(v));
            };
            const PasoGuardado<MesaEnCocina> p =
                co_await guardarFila<MesaEnCocina>(esNuevo, version, abrir, guardar);
            co_return concluir(estado, p);
        }
        const PedidoTPV pe = *pedido;
        auto abrir = [repo, pe, contenido]() { return repo->abrirPedido(pe, contenido); };
        auto guardar = [repo, pe, contenido](std::string v) {
            return repo->guardarPedido(pe, contenido, std::move(v));
        };
        const PasoGuardado<PedidoEnCocina> p =
            co_await guardarFila<PedidoEnCocina>(esNuevo, version, abrir, guardar);
        co_return concluir(estado, p);
    } catch (const std::exception &e) {
        co_return ResultadoPersistencia{Persistencia::error, e.what()};
    } catch (...) {
        co_return ResultadoPersistencia{Persistencia::error, "error desconocido"};
    }
}

// ---------------------------------------------------------------- lines

std::vector<LineaTPV> agregarProductoComandero(std::vector<LineaTPV> lineas,
                                               const Producto &producto,
                                               const std::vector<std::string> &opciones) {
    // Adds the supplement of the first option with each name; a name the product does not have
    // adds nothing. A product at 8.00 with supplements of 0.50 and 1.00 gives a line at 9.50.
    double extra = 0;
    for (const std::string &nombre : opciones) {
        for (const OpcionProducto &o : producto.opciones) {
            if (o.nombre == nombre) {
                extra += o.precioExtra;
                break;
            }
        }
    }
    // Only plain lines are joined: a second tap on the same product turns quantity 1 into 2 and
    // keeps the rest of that line. A product with options gets a line of its own every time.
    if (opciones.empty()) {
        for (LineaTPV &l : lineas) {
            if (l.id == producto.id && l.opciones.empty()) {
                l.cantidad += 1;
                return lineas;
            }
        }
    }
    LineaTPV l;
    // The random suffix keeps ids distinct between lines of one product with options, and keeps
    // the plain id free for the line that collects plain taps.
    l.id = opciones.empty() ? producto.id
                            : producto.id + "_" +
                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    l.nombre = producto.nombre;
    l.precio = producto.precio + extra;
    l.cantidad = 1;
    l.precioEditable = producto.precioEditable;
    l.descripcionEditable = producto.descripcionEditable;
    l.iva = producto.iva;
    l.opciones = opciones;
    lineas.push_back(std::move(l));
    return lineas;
}

std::vector<LineaTPV> pasoCantidadComandero(std::vector<LineaTPV> lineas, std::size_t indice,
                                            double paso) {
    if (indice >= lineas.size()) return lineas;
    const double nueva = lineas[indice].cantidad + paso;
    // A line that reaches 0 or less is removed: 1 with a step of -1 disappears, while 1.5 with the
    // same step stays at 0.5.
    if (nueva > 0)
        lineas[indice].cantidad = nueva;
    else
        lineas.erase(lineas.begin() + std::ptrdiff_t(indice));
    return lineas;
}

// ---------------------------------------------------------------- the bill

std::optional<TicketComandero> ticketDeComanda(const EstadoComandero &estado,
                                               std::string destinoId) {
    const std::vector<LineaTPV> lineas = estado.lineas.value();
    const std::optional<MesaTPV> mesa = estado.mesa.value();
    const std::optional<PedidoTPV> pedido = estado.pedido.value();
    // The same test as when saving: no lines, or neither table nor order, means there is no bill.
    if (lineas.empty() || (!mesa && !pedido)) return std::nullopt;
    TicketComandero t;
    t.destinoId = std::move(destinoId);
    if (mesa)
        t.contexto = "Mesa " + std::to_string(mesa->mesaNumero) + " · " + mesa->zonaLabel();
    else
        t.contexto = pedido->nombre.empty() ? std::string("Pedido") : pedido->nombre;
    for (const LineaTPV &l : lineas) t.lineas.push_back(LineaComandero::deLinea(l));
    t.nota = notaLimpia(estado.notaCocina.value());
    t.impreso = false;
    return t;
}

// Picks the destination in a fixed order: local mode first, then the one chosen, then the one the
// published printers resolve to. Local mode wins even when a destination was chosen, and its id
// stays empty if this device has none. The repository is asked only when the first two give no
// answer.
QCoro::Task<DestinoTicket> resolverDestinoTicket(std::optional<std::string> modoRemota,
                                                 std::optional<std::string> destinoElegido,
                                                 std::optional<std::string> dispositivoPropio,
                                                 ImpresorasPublicadasRepository publicadas) {
    DestinoTicket d;
    if (modoRemota && *modoRemota == "local") {
        d.local = true;
        if (dispositivoPropio && !dispositivoPropio->empty()) d.id = dispositivoPropio;
        co_return d;
    }
    if (destinoElegido && !destinoElegido->empty()) {
        d.id = destinoElegido;
        co_return d;
    }
    d.id = co_await publicadas.resolverDestino();
    co_return d;
}

}  // namespace qx
