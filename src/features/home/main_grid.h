#pragma once
// The module cards in the middle of the home screen. Which cards show, in which order
// and with which subtitles follows the employee working on the device (admin when none
// is picked), the company's application mode and its time-clock and ticket switches.
// Every card pushes its route over the home screen; the point-of-sale card first looks
// at the company's till and, when it is closed, offers to open it instead. On a dedicated
// waiter device that card opens the waiter screen.

#include "features/home/nav_card.h"
#include "sesion/contexto_app.h"
#include "shared/models/caja_state.h"
#include "shared/models/qx_user.h"
#include "shared/models/tenant_config.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;

namespace qx {

// The cards for the employee's role (none picked: admin) and the company settings. On a
// dedicated waiter device (`equipoComandero`) the sales card is the waiter screen's: the
// device takes orders at the tables and never charges at the counter.
std::vector<ModuloCard> tarjetasModulos(std::optional<UserRole> rol, const TenantConfig &config,
                                        bool equipoComandero = false);

// Where the cards go for `n` cards in an area of `area`: two per row, rows 14 apart
// between 70 and 200 high, the block centred vertically; an odd last card on the left.
struct DisposicionRejilla {
    int filas = 0;
    qreal altoFila = 0;
    std::vector<QRectF> celdas;
};
DisposicionRejilla disponerRejilla(int n, const QSizeF &area);

// What the grid calls outside itself; tests replace them.
struct GanchosModulos {
    // Opens the till-opening dialog over the screen (mostrarDialogoAbrirCaja by default).
    std::function<void(QWidget *contexto)> abrirCaja;
};

// The grid of module cards. Follows the employee and the settings; watches the
// company's till stream while it exists, so that the point-of-sale card knows the
// latest till state at the tap.
class MainGrid : public QWidget {
    Q_OBJECT
public:
    explicit MainGrid(ContextoApp &app, GanchosModulos ganchos = {}, QWidget *parent = nullptr);

    const std::vector<ModuloCard> &tarjetas() const { return tarjetas_; }
    QList<NavCard *> cards() const;
    // The point-of-sale card's tap.
    void cardTPV();
    // The latest till state the stream delivered (none before the first).
    const std::optional<CajaState> &cajaConocida() const { return caja_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void reconstruir();
    void colocar();
    void pulsar(const ModuloCard &t);

    ContextoApp &app_;
    GanchosModulos ganchos_;
    std::vector<ModuloCard> tarjetas_;
    QList<QPointer<NavCard>> cards_;
    std::shared_ptr<void> vigilanciaCaja_;
    std::optional<CajaState> caja_;
    QPropertyNotifier usuarioSub_, configSub_, dispositivoSub_, cajaSub_;
};

// The closed-till dialog: closes on a click outside or on "Cerrar"; "Abrir caja" closes
// it and then calls `abrirCaja`. Returns at once with the dialog shown.
QDialog *mostrarDialogoCajaRequerida(QWidget *contexto, std::function<void()> abrirCaja);

}  // namespace qx
