#pragma once
// "Crear factura parcial": the items to invoice with their amounts, the client (asked
// for when the editor has none chosen), the VAT rate and the invoice's totals. The
// totals are those the invoice will carry: the document's own VAT breakdown of the
// lines it will have. It must be answered (a click outside does nothing): the client
// and the rate, or nothing.

#include "features/presupuestos/editor_presupuesto_controlador.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qx {

class DialogFacturarPartes : public DialogRedondeado {
    Q_OBJECT
public:
    using ElegirCliente = std::function<QCoro::Task<std::optional<Cliente>>()>;

    // The VAT rates offered: 0, 4, 10 and 21 (the one chosen at start).
    static const std::vector<std::pair<QString, double>> &tipos();

    DialogFacturarPartes(QWidget *padre, std::vector<Partida> partidas,
                         std::optional<Cliente> cliente, ElegirCliente elegirCliente);

    const std::optional<Cliente> &cliente() const { return cliente_; }
    double iva() const { return iva_; }
    QComboBox *selectorIva() const { return selectorIva_; }
    QPushButton *botonCrear() const { return crear_; }
    // Base, VAT and total as shown.
    QString textoBase() const;
    QString textoIva() const;
    QString textoTotal() const;
    QString rotuloIva() const;

    QCoro::Task<void> cambiarCliente();

private:
    QWidget *construirPartidas();
    QWidget *construirTotales();
    void pintarCliente();
    void refrescar();

    std::vector<Partida> partidas_;
    std::optional<Cliente> cliente_;
    ElegirCliente elegirCliente_;
    double iva_ = 21;
    QVBoxLayout *bloqueCliente_ = nullptr;
    QWidget *cajaCliente_ = nullptr;
    QComboBox *selectorIva_ = nullptr;
    QLabel *base_ = nullptr;
    QLabel *rotuloIva_ = nullptr;
    QLabel *cuota_ = nullptr;
    QLabel *total_ = nullptr;
    QPushButton *crear_ = nullptr;
};

// Opens the dialog; the client and the rate, or none.
QCoro::Task<std::optional<EditorPresupuestoControlador::Facturacion>>
mostrarDialogoFacturarPartes(QWidget *padre, std::vector<Partida> partidas,
                             std::optional<Cliente> cliente,
                             DialogFacturarPartes::ElegirCliente elegirCliente);

}  // namespace qx
