#pragma once
// "/productos/stock" and "/gestion/stock": the stock of the company's stock-controlled
// products, the low ones first; restocking (one backend step that also records the
// movement) and the latest movements of a product.

#include "sesion/contexto_app.h"
#include "shared/repositories/flujo_empresa.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

class StockScreen : public QWidget {
    Q_OBJECT
public:
    explicit StockScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~StockScreen() override;

    QLineEdit *busqueda() const { return busqueda_; }
    void setSoloBajos(bool solo);
    // The restock dialog: "Reponer" adds the typed quantity.
    QDialog *abrirReposicion(const Producto &p);
    QDialog *abrirHistorial(const Producto &p);

private:
    void pintar();
    QWidget *tarjeta(const Producto &p, const std::vector<Familia> &familias);
    QCoro::Task<void> reponer(QDialog *d, Producto p, QString texto);
    QCoro::Task<void> cargarHistorial(QVBoxLayout *cuerpo, Producto p);

    ContextoApp &app_;
    bool soloBajos_ = false;
    QLabel *insignia_ = nullptr;
    QLineEdit *busqueda_ = nullptr;
    QPushButton *todos_ = nullptr;
    QPushButton *bajos_ = nullptr;
    QVBoxLayout *lista_ = nullptr;
    std::unique_ptr<FlujoEmpresa<std::vector<Producto>>> productos_;
    std::unique_ptr<FlujoEmpresa<std::vector<Familia>>> familias_;
    QPropertyNotifier subProductos_, subFamilias_;
};

}  // namespace qx
