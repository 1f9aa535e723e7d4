/*
 * Removes an order's or a table's row through the repository and turns what happened into one of
 * three results. Both coroutines take the same path: delete at the known version and, if nothing
 * was removed, read the row again to tell one that is gone from one that was saved anew. An
 * exception from the repository is held until the try block is left, then shown to the user and
 * returned as Fallo, so it does not reach the caller.
 */
#include "features/mesas/eliminar_cocina.h"

#include "shared/widgets/qx_snack.h"

#include <QPointer>
#include <QWidget>

#include <exception>

namespace qx {

namespace {

constexpr int kDuracionAviso = 4000;

// Rethrows the stored exception to get at its text; one not derived from std::exception keeps
// "error desconocido". `e` must hold an exception, as rethrowing a null pointer is undefined.
void avisarFallo(QPointer<QWidget> avisos, const std::exception_ptr &e) {
    QString texto = QStringLiteral("error desconocido");
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        texto = QString::fromUtf8(ex.what());
    } catch (...) {
    }
    if (avisos) mostrarError(avisos, QStringLiteral("Error al eliminar: ") + texto);
}

}  // namespace

QCoro::Task<Eliminacion<PedidoEnCocina>>
eliminarPedidoEnCocina(QWidget *avisos, CocinaRepository cocina, PedidoEnCocina pedido) {
    // The screen may be destroyed while the repository answers. The pointer then turns null and
    // the notice is skipped, but the result is still returned.
    QPointer<QWidget> yo(avisos);
    std::exception_ptr fallo;
    Eliminacion<PedidoEnCocina> r;
    try {
        std::optional<std::string> version;
        if (!pedido.version.empty()) version = pedido.version;
        const bool borrado = co_await cocina.borrarPedido(pedido.pedidoInfo.id, version);
        if (!borrado) {
            // Gone already (charged or removed elsewhere), or saved anew meanwhile.
            r.actual = co_await cocina.pedido(pedido.pedidoInfo.id, false);
            // `resultado` starts as Eliminado, so a row that the second read does not find counts
            // as removed.
            if (r.actual) r.resultado = ResultadoEliminar::Cambiado;
        }
    } catch (...) {
        fallo = std::current_exception();
    }
    if (fallo) {
        avisarFallo(yo, fallo);
        // A fresh result is returned, so nothing half filled in `r` before the exception reaches
        // the caller.
        co_return Eliminacion<PedidoEnCocina>{ResultadoEliminar::Fallo, std::nullopt};
    }
    if (r.resultado == ResultadoEliminar::Cambiado && yo)
        mostrarAviso(yo,
                     QStringLiteral("El pedido ha cambiado en otro equipo y no se ha eliminado. "
                                    "Revisa la lista."),
                     kDuracionAviso);
    co_return r;
}

QCoro::Task<Eliminacion<MesaEnCocina>> liberarMesaEnCocina(QWidget *avisos, CocinaRepository cocina,
                                                           MesaTPV mesa,
                                                           std::optional<std::string> version) {
    QPointer<QWidget> yo(avisos);
    std::exception_ptr fallo;
    Eliminacion<MesaEnCocina> r;
    try {
        bool borrado = false;
        // A table this device never saved has no row of its own to remove: one that is
        // there now was opened by another device.
        if (version) borrado = co_await cocina.borrarMesa(mesa.docId(), version);
        // Without a version `borrado` is still false here, so nothing has been deleted and the
        // read alone decides: no row gives Eliminado, a row gives Cambiado with that row in
        // `actual`.
        if (!borrado) {
            r.actual = co_await cocina.mesa(mesa.docId(), false);
            if (r.actual) r.resultado = ResultadoEliminar::Cambiado;
        }
    } catch (...) {
        fallo = std::current_exception();
    }
    if (fallo) {
        avisarFallo(yo, fallo);
        co_return Eliminacion<MesaEnCocina>{ResultadoEliminar::Fallo, std::nullopt};
    }
    if (r.resultado == ResultadoEliminar::Cambiado && yo)
        mostrarAviso(yo,
                     QString::fromStdString(mesa.label()) +
                         QStringLiteral(" ha cambiado en otro equipo y no se ha liberado. Se ha "
                                        "recargado."),
                     kDuracionAviso);
    co_return r;
}

}  // namespace qx
