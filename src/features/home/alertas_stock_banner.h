#pragma once
// The low-stock banner of the home screen: how many of the company's stock-controlled
// products are at or below a positive minimum, and the first names, counted by the backend
// (no product row is read) and counted again whenever the company's products change while
// the banner exists. Empty, it is only an 8-high gap; otherwise an amber strip that says
// how many products are short and which, and opens the stock screen when tapped.

#include "sesion/contexto_app.h"
#include "shared/models/producto.h"
#include "shared/repositories/producto_repository.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

namespace qx {

struct TextosAlertaStock {
    QString titulo;   // "3 productos bajo el mínimo de stock"
    QString nombres;  // "Agua, Pan y 1 más"
};
TextosAlertaStock textosAlertaStock(const AlertaStock &alerta);

class AlertasStockBanner : public QAbstractButton {
    Q_OBJECT
public:
    explicit AlertasStockBanner(ContextoApp &app, QWidget *parent = nullptr);

    ~AlertasStockBanner() override;

    // What is shown: how many products are short, and the first names.
    const AlertaStock &alerta() const { return alerta_; }
    const TextosAlertaStock &textos() const { return textos_; }
    // Shows this count (none hides the strip).
    void mostrar(AlertaStock alerta);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void escucharEmpresa();
    void soltarCanal();
    void contar();
    static QCoro::Task<void> leer(QPointer<AlertasStockBanner> yo);

    ContextoApp &app_;
    std::string empresa_;
    std::shared_ptr<RealtimeChannel> canal_;
    QTimer cambios_;  // changes told together are counted once
    bool leyendo_ = false;
    bool otraVez_ = false;
    AlertaStock alerta_;
    TextosAlertaStock textos_;
    QPropertyNotifier empresaSub_;
};

}  // namespace qx
