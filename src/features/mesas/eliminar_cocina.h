#pragma once
// Removing an open order or releasing a table from a sales screen, waited for and told to
// the user: a failure shows "Error al eliminar: " and the error and leaves the row; a row
// that changed on another device since it was loaded is not removed, the user is told and
// the caller gets the row as it now stands to reload it. A row that is already gone counts
// as removed.

#include "shared/models/tpv.h"
#include "shared/repositories/cocina_repository.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

class QWidget;

namespace qx {

enum class ResultadoEliminar {
    Eliminado,  // the row is gone
    Fallo,      // the backend failed: the row stays (told as "Error al eliminar: …")
    Cambiado,   // changed on another device: not removed, `actual` holds it (told)
};

template <typename T> struct Eliminacion {
    ResultadoEliminar resultado = ResultadoEliminar::Eliminado;
    std::optional<T> actual;
};

// The order's row at the version it was listed with (`pedido.version`).
QCoro::Task<Eliminacion<PedidoEnCocina>>
eliminarPedidoEnCocina(QWidget *avisos, CocinaRepository cocina, PedidoEnCocina pedido);

// The table's row at `version`, the version this device loaded it at; none for a table
// picked as free, which this device never saved: a row that another device has made for it
// meanwhile is then reported as Cambiado and left.
QCoro::Task<Eliminacion<MesaEnCocina>> liberarMesaEnCocina(QWidget *avisos, CocinaRepository cocina,
                                                           MesaTPV mesa,
                                                           std::optional<std::string> version);

}  // namespace qx
