#pragma once
// The low-stock banner of the home screen: the company's stock-controlled products at
// or below a positive minimum, read from the realtime product list while the banner
// exists. Empty, it is only an 8-high gap; otherwise an amber strip that says how many
// products are short and which, and opens the stock screen when tapped.

#include "sesion/contexto_app.h"
#include "shared/models/producto.h"
#include "shared/repositories/catalogo_repository.h"

#include <QAbstractButton>
#include <QString>

#include <memory>
#include <vector>

namespace qx {

struct TextosAlertaStock {
    QString titulo;   // "3 productos bajo el mínimo de stock"
    QString nombres;  // "Agua, Pan y 1 más"
};
TextosAlertaStock textosAlertaStock(const std::vector<Producto> &bajoMinimo);

class AlertasStockBanner : public QAbstractButton {
    Q_OBJECT
public:
    explicit AlertasStockBanner(ContextoApp &app, QWidget *parent = nullptr);

    // The low-stock products shown, in the order the stock list gives them.
    const std::vector<Producto> &productos() const { return productos_; }
    const TextosAlertaStock &textos() const { return textos_; }
    // Shows these products (an empty list hides the strip).
    void mostrar(std::vector<Producto> bajoMinimo);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void escucharEmpresa();

    ContextoApp &app_;
    std::unique_ptr<Flujo<std::vector<Producto>>> flujo_;
    std::vector<Producto> productos_;
    TextosAlertaStock textos_;
    QPropertyNotifier empresaSub_;
};

}  // namespace qx
