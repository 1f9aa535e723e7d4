#pragma once
// The dialogs the counter opens: a product's options, the line editor and the gift
// ticket.

#include "features/tpv/tpv_screen.h"
#include "shared/models/producto.h"
#include "shared/models/venta_tpv.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

namespace qx {

// The options of a product; answers the indexes of the chosen ones, in the product's order.
QDialog *mostrarDialogoOpciones(QWidget *contexto, const Producto &producto,
                                std::function<void(std::vector<std::size_t>)> alAnadir);
// The counter's line editor: answers the price and the description (or none).
QDialog *
mostrarDialogoEditarLinea(QWidget *contexto, const LineaTPV &linea,
                          std::function<void(double, std::optional<std::string>)> alGuardar);
// The gift ticket's preview and print button.
QDialog *mostrarDialogoTicketRegalo(QWidget *contexto, std::vector<LineaTicket> lineas,
                                    TenantConfig config, GanchosTpv ganchos);

}  // namespace qx
