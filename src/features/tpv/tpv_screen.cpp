#include "features/tpv/tpv_screen.h"

#include "features/tpv/zona_familias.h"
#include "features/tpv/zona_opciones.h"
#include "features/tpv/zona_productos.h"
#include "features/tpv/zona_ticket.h"
#include "shared/widgets/qx_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

namespace {

class PortaGanchos : public QObject {
public:
    explicit PortaGanchos(QObject *padre) : QObject(padre) {}
    GanchosTpv ganchos;
};

// A one-pixel line between the zones, in the outline colour. Copied from a picture made
// once rather than filled: the raster engine spreads a fill of a thousand rows over its
// threads, and waking them costs more than the line.
class DivisorTpv : public QFrame {
public:
    DivisorTpv(Qt::Orientation o, QWidget *padre)
        : QFrame(padre), color_(QXTheme::actual().colores().outline) {
        setObjectName(QStringLiteral("divisorTpv"));
        if (o == Qt::Vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (imagen_.size() != size()) {
            imagen_ = QPixmap(size());
            imagen_.fill(color_);
        }
        QPainter(this).drawPixmap(0, 0, imagen_);
    }

private:
    QColor color_;
    QPixmap imagen_;
};

QFrame *divisor(Qt::Orientation o, QWidget *padre) { return new DivisorTpv(o, padre); }

}  // namespace

GanchosTpv &ganchosTpv(QObject &ambito) {
    // The holder has no meta-object of its own: findChild would take any child of the
    // scope for it, so it is told apart by its C++ type.
    PortaGanchos *p = nullptr;
    for (QObject *hijo : ambito.children())
        if ((p = dynamic_cast<PortaGanchos *>(hijo))) break;
    if (!p) p = new PortaGanchos(&ambito);
    return p->ganchos;
}

TpvScreen::TpvScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app), estado_(EstadoMostrador::de(app.sesion)),
      catalogo_(estado_.catalogo(app.repositorios, app.sesion.empresaId)) {
    setObjectName(QStringLiteral("TpvScreen"));
    catalogo_.tomar();
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);

    auto *izquierda = new QVBoxLayout;
    izquierda->setSpacing(0);
    ticket_ = new ZonaTicket(app_, estado_, this);
    opciones_ = new ZonaOpciones(app_, estado_, this);
    izquierda->addWidget(ticket_, 1);
    izquierda->addWidget(opciones_, 0);

    auto *derecha = new QVBoxLayout;
    derecha->setSpacing(0);
    familias_ = new ZonaFamilias(app_, estado_, catalogo_, this);
    productos_ = new ZonaProductos(app_, estado_, catalogo_, this);
    derecha->addWidget(familias_, 1);
    derecha->addWidget(divisor(Qt::Horizontal, this));
    derecha->addWidget(productos_, 1);

    fila->addLayout(izquierda, 1);
    fila->addWidget(divisor(Qt::Vertical, this));
    fila->addLayout(derecha, 1);

    inyectadasSub_ = estado_.lineasInyectadas.addNotifier([this] {
        if (abierta_ && isVisible()) estado_.tomarInyectadas();
    });
}

TpvScreen::~TpvScreen() {
    // The zones watch the catalogue: they go first.
    delete ticket_;
    delete opciones_;
    delete familias_;
    delete productos_;
    catalogo_.soltar();
}

void TpvScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (abierta_) return;
    QPointer<TpvScreen> yo(this);
    QTimer::singleShot(0, this, [yo] {
        if (yo) yo->abrir();
    });
}

void TpvScreen::abrir() {
    if (abierta_) return;
    abierta_ = true;
    estado_.tomarInyectadas();
    if (QWidget *w = window(); w && w->isWindow() && w != this) w->showMaximized();
    if (!estado_.camarero.value() && app_.sesion.usuarioActivo.value())
        estado_.camarero = app_.sesion.usuarioActivo.value();
}

}  // namespace qx
