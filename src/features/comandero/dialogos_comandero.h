#pragma once
// The waiter screen's dialogs: the options as full-width bars, answered before closing;
// and the line editor with the kitchen observation and, for an editable price, the price
// (none when it does not read; 0 or below is refused and the dialog stays open).

#include "shared/models/producto.h"
#include "shared/models/tpv.h"

#include <QDialog>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qx {

QDialog *mostrarDialogoOpcionesComandero(QWidget *contexto, const Producto &producto,
                                         std::function<void(std::vector<std::size_t>)> alAnadir);
QDialog *mostrarDialogoEditarLineaComandero(
    QWidget *contexto, const LineaTPV &linea,
    std::function<void(std::optional<std::string>, std::optional<double>)> alGuardar);

}  // namespace qx
