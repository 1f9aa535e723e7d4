#pragma once
// The take-away and eat-in orders dialog of the sales screens: the open orders, taking one
// up again, and a new order (type, customer, phone, pick-up time). It goes through three
// steps (list, type, form; the dialog's property "paso" holds int(FormularioPedido::Paso)).
// Every outcome calls one callback and closes the dialog; closing it otherwise (its
// "Cerrar"/"Cancelar" or a click outside) calls none. A new order reaches the kitchen rows
// only when the screen saves it.
//
// Counter: follows the company's open orders live; a card's "Cobrar" takes it up, its
// "Cancelar" asks and then deletes it; the phone is typed on the on-screen keypad (at most
// 12 characters); the first pick-up time is the next whole hour. Waiter: the orders as the
// caller last received them, a tap on a card takes it up, no deletion; a free phone field;
// the first pick-up time is now and an eat-in order gets 00:00.
//
// Object names for screens and tests: the dialog "dialogoPedidos"; buttons "botonNuevo",
// "botonCerrar", "botonCancelar", "botonParaLlevar", "botonComerAqui", "botonVolver",
// "botonAtras", "botonCrear", "botonHora"; fields "campoNombre", "campoTelefono" (waiter),
// the counter's phone box "textoTelefono" and its keypad (TecladoTelefono); each card
// "pedido_<id>" with, on the counter, "botonCobrar" and "botonEliminar" inside it; the
// confirmation "confirmarBorrado" with "botonNo" and "botonBorrar".

#include "shared/models/tpv.h"
#include "shared/repositories/cocina_repository.h"

#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace qx {

using AlCrearPedido = std::function<void(const PedidoTPV &)>;
using AlSeleccionarPedido = std::function<void(const PedidoEnCocina &)>;
using AlEliminarPedido = std::function<void(const PedidoEnCocina &)>;

// Opens the counter's dialog over `contexto` and returns at once. It reads the open orders
// through `cocina` (a live list of its own, ended when it closes) and deletes through it:
// a confirmed deletion removes the order's row at the version listed and waits for the
// answer. Once the row is gone it calls `onEliminado` (when given) and closes; a failure
// shows "Error al eliminar: …" and keeps the dialog open with the order listed; an order
// changed on another device meanwhile is not deleted, the user is told and the list shows
// it as it now stands.
QDialog *abrirDialogoPedidosMostrador(QWidget *contexto, CocinaRepository cocina,
                                      AlCrearPedido onCrear, AlSeleccionarPedido onSeleccionar,
                                      AlEliminarPedido onEliminado = {});

// Opens the waiter's dialog over `contexto` with `pedidos` as the caller last received them;
// returns at once.
QDialog *abrirDialogoPedidosComandero(QWidget *contexto, std::vector<PedidoEnCocina> pedidos,
                                      AlCrearPedido onCrear, AlSeleccionarPedido onSeleccionar);

}  // namespace qx
