#pragma once
// The counter's ticket zone: the sale's lines with its table or order banners, and the
// buttons that save or release it, print a gift ticket and charge it. It follows the
// sale's holders and rebuilds what it shows when they change.

#include "features/tpv/tpv_screen.h"
#include "shared/models/producto.h"
#include "shared/models/venta_tpv.h"

#include <QPushButton>

class QLabel;
class QScrollArea;

namespace qx {

// Writes the table's row (a table goes before an order) or the order's: over the version
// it was loaded at, or as a new row when it had none.
QCoro::Task<ResultadoGuardado> escribirCocina(CocinaRepository &repo, std::optional<MesaTPV> mesa,
                                              std::optional<PedidoTPV> pedido,
                                              std::optional<std::string> version,
                                              ContenidoCocina contenido);
// The user's text for a save that wrote nothing.
QString mensajeGuardado(ResultadoGuardado r);

class ZonaTicket : public QWidget {
    Q_OBJECT
public:
    ZonaTicket(ContextoApp &app, EstadoMostrador &estado, QWidget *parent = nullptr);

    // The save or release button's action (also run by tests).
    QCoro::Task<void> guardarOLiberar();
    void editarLinea(std::size_t indice);
    void abrirRegalo();
    // "Cobrar": the payment dialog; a sale charged (here or, first, on another device) is
    // cleared, a cancelled one stays.
    QCoro::Task<void> cobrar();

private:
    void reconstruir();
    QFrame *crearBanner(const QString &nombre, const QColor &color, const QString &icono,
                        QLabel *&titulo, QLabel *&detalle, std::function<void()> cerrar);
    void mostrarBanners(bool pedido, bool mesa);
    void mostrarLineas(const std::vector<LineaTPV> &lineas);
    QCoro::Task<void> guardar();
    // Stores the table's or the order's lines in the kitchen row and clears the sale;
    // true when stored.
    QCoro::Task<bool> escribirVenta();
    QCoro::Task<void> liberar();

    ContextoApp &app_;
    EstadoMostrador &estado_;
    QWidget *bannerPedido_ = nullptr;
    QLabel *pedidoNombre_ = nullptr;
    QLabel *pedidoDetalle_ = nullptr;
    QWidget *bannerMesa_ = nullptr;
    QLabel *mesaNombre_ = nullptr;
    QLabel *mesaZona_ = nullptr;
    QLabel *titulo_;
    QPushButton *vaciar_;
    QScrollArea *area_ = nullptr;
    QLabel *vacio_;
    QLabel *cuenta_;
    QLabel *total_;
    QPushButton *guardar_;
    QPushButton *regalo_;
    QPushButton *cobrar_;
    SeriesEnVivo *series_;  // kept with the sale
    QPropertyNotifier subs_[4];
};

}  // namespace qx
