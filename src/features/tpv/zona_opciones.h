#pragma once
// The counter's options zone: the grid of actions beside the ticket (kitchen order,
// tables, orders, the waiter, the workshop's own), rebuilt when the sale changes.

#include "features/tpv/tpv_screen.h"
#include "shared/models/producto.h"
#include "shared/models/venta_tpv.h"
#include "shared/repositories/flujo_empresa.h"

#include <QPushButton>

class QVBoxLayout;

namespace qx {

class ZonaOpciones : public QWidget {
    Q_OBJECT
public:
    ZonaOpciones(ContextoApp &app, EstadoMostrador &estado, QWidget *parent = nullptr);

    // "Comanda": the sale to the kitchen. The sale is cleared only once the kitchen row
    // is written; otherwise it stays, with the error shown.
    QCoro::Task<void> imprimirComanda();
    void mostrarCambiarCamarero();
    // How many tables are open, as far as the list read so far tells (0 before it arrives).
    int mesasAbiertas() const { return cuentasAbiertas().first; }

private:
    using FilasBotones = std::vector<std::vector<QPushButton *>>;

    void reconstruir();
    void vaciarFilas();
    FilasBotones filasTaller();
    FilasBotones filasMostrador(const TenantConfig &config);
    QPushButton *botonCamarero(const QString &porDefecto);
    void noDisponible();
    QPushButton *boton(const QString &nombre, const QString &texto, QColor color, int fila,
                       std::function<void()> accion, int insignia = 0);
    // Whether the ticket's lines are those stored for its table or order.
    bool lineasGuardadas() const;
    // How many tables and orders are open (as far as read).
    std::pair<int, int> cuentasAbiertas() const;

    ContextoApp &app_;
    EstadoMostrador &estado_;
    // The open tables and orders, kept with the sale.
    FlujoEmpresa<std::vector<MesaEnCocina>> *mesas_;
    FlujoEmpresa<std::vector<PedidoEnCocina>> *pedidos_;
    QVBoxLayout *filas_;
    bool enviando_ = false;
    std::pair<int, int> cuentasMostradas_{0, 0};
    std::vector<QPropertyNotifier> subs_;
};

}  // namespace qx
