#pragma once
// Pieces the workshop screens and sheets share: the kind colours, the icon of a device
// type and of an order's state, the state tile and badge, the search field, the
// deletion question and the deletion itself, and the hooks to what lies outside this
// area (the detail sheet, opening a link).

#include "sesion/contexto_app.h"
#include "shared/models/taller.h"
#include "shared/widgets/iconos.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPixmap;
class QLineEdit;
class QMouseEvent;
class QPaintEvent;
class QTimer;

namespace qx::taller {

inline const QColor kColorReparaciones = QColor::fromRgba(0xFF0D9488);
inline const QColor kColorPedidos = QColor::fromRgba(0xFF8B5CF6);
inline const QColor kRojoTaller = QColor::fromRgba(0xFFDC2626);
inline const QColor kNaranjaTodos = QColor::fromRgba(0xFFE8533A);

// The device type lower-cased and compared whole; anything unknown gets the spanner.
Icono iconoDispositivo(const std::string &tipo);
Icono iconoEstadoPedido(EstadoPedidoCita estado);

// The square tile with `icono` in `color` on a tint of it, bordered in it.
QWidget *azulejoTaller(Icono icono, const QColor &color, int lado, QWidget *padre);
// The state's badge (crearInsignia) named "insigniaEstado", for the tests.
QLabel *insigniaEstado(const QString &texto, const QColor &color, QWidget *padre);
// The text colour of the look at `opacidad`, as a style sheet rule; never fainter than
// the look's secondary text.
QString estiloTenueTaller(qreal opacidad);
// A search box with a magnifier in front and a clear button while it holds text.
QLineEdit *campoBusquedaTaller(const QString &pista, QWidget *padre);
// Whether `texto` (lower case) is inside any of the present fields (lower-cased).
bool contieneEnCampos(const QString &texto, std::initializer_list<const std::string *> campos);

// The deletion question: true only for "Eliminar".
QCoro::Task<bool> confirmarEliminarTaller(QWidget *padre, QString titulo, QString texto);
QString textoEliminarReparacion(const Reparacion &r);
QString textoEliminarPedidoCita(const PedidoCita &p);
// Asks and deletes; a failure shows "Error al eliminar: …" while `vista` lives; `hecho`
// runs after a deletion while `vista` lives.
QCoro::Task<void> eliminarReparacionConfirmada(QPointer<QWidget> vista, ContextoApp *app,
                                               Reparacion r, std::function<void()> hecho);
QCoro::Task<void> eliminarPedidoCitaConfirmado(QPointer<QWidget> vista, ContextoApp *app,
                                               PedidoCita p, std::function<void()> hecho);

// What the workshop calls outside itself. Empty members are functions not available
// on this program yet, and the screens say so.
struct GanchosTaller {
    std::function<void(QWidget *contexto, const Reparacion &)> detalleReparacion;
    std::function<void(QWidget *contexto, const PedidoCita &)> detallePedidoCita;
    // Asks the system whether it can open the link and opens it; false when it cannot.
    std::function<QCoro::Task<bool>(QUrl)> abrirEnlace;
    // Several pictures picked by the user (none when cancelled).
    std::function<QCoro::Task<std::vector<ArchivoFoto>>(QWidget *contexto)> elegirFotos;
    // The reception ticket on this device's ticket printer, and the work order; `fila`
    // is the record's row form with its id. Empty: printing not available yet.
    std::function<QCoro::Task<void>(QWidget *contexto, bool esReparacion, Json fila)>
        imprimirTicket;
    std::function<QCoro::Task<void>(QWidget *contexto, bool esReparacion, Json fila)> imprimirParte;
};
GanchosTaller &ganchosTaller(QObject &ambito);
// Opens `url` through `abrir` when nothing waits for the answer.
QCoro::Task<void> abrirSinEsperar(std::function<QCoro::Task<bool>(QUrl)> abrir, QUrl url);

// A photo full-screen on black over the window of `contexto`: the wheel zooms, dragging
// pans, a tap closes it.
void abrirVisorFoto(QWidget *contexto, const QPixmap &foto);

void abrirDetalle(QWidget *contexto, ContextoApp &app, const Reparacion &r);
void abrirDetalle(QWidget *contexto, ContextoApp &app, const PedidoCita &p);

// A card that reports a click and a long press or right click.
class TallerCard : public QWidget {
    Q_OBJECT
public:
    TallerCard(QWidget *padre);

Q_SIGNALS:
    void pulsada();
    void menuPedido();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    bool largo_ = false;
    QTimer *temporizador_ = nullptr;
};

}  // namespace qx::taller
