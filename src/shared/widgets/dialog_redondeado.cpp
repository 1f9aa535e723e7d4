#include "shared/widgets/dialog_redondeado.h"

#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/qx_theme.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCoro/QCoroSignal>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <utility>

#if QT_CONFIG(xcb) && defined(QUEXAL_CON_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace qx {

namespace {

constexpr qint64 kMsTrasCierreEncima = 500;
// How long after showing a dialog a move by the window system is taken back, and where
// the dialog was last put.
constexpr qint64 kMsColocacion = 1500;
constexpr const char *kPropiedadSitio = "qxSitio";

// A window manager may place a new window itself as it maps it, after the dialog was put
// in its place (Openbox at the screen's top-left corner, over the window's top bar): the
// dialog goes back to its place then. Not while a button is held: a sheet dragged down
// moves itself.
//
// The move may also reach the window's handle alone: the window system then reports the
// window where the manager first framed it while the dialog still holds its own place, and
// moving the dialog to where it thinks it stands does nothing. The handle is looked at a
// few times while the manager places the window, and sent back to the place when it
// strays.
class SitioFijo : public QObject {
public:
    explicit SitioFijo(QWidget *dialogo) : QObject(dialogo), dialogo_(dialogo) {
        revision_.setInterval(kMsRevision);
        connect(&revision_, &QTimer::timeout, this, [this] {
            if (mostrado_.elapsed() >= kMsColocacion) revision_.stop();
            volver();
        });
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Show) {
            mostrado_.start();
            revision_.start();
        } else if (e->type() == QEvent::Hide) {
            revision_.stop();
        } else if (e->type() == QEvent::Move && mostrado_.isValid() &&
                   mostrado_.elapsed() < kMsColocacion) {
            volver();
        }
        return false;
    }

private:
    static constexpr int kMsRevision = 100;

    void volver() {
        const QVariant sitio = dialogo_->property(kPropiedadSitio);
        if (!sitio.isValid() || QGuiApplication::mouseButtons() != Qt::NoButton) return;
        const QPoint p = sitio.toPoint();
        if (p != dialogo_->pos()) {
            dialogo_->move(p);
        } else if (QWindow *ventana = dialogo_->windowHandle();
                   ventana && dialogo_->isVisible() && ventana->position() != p) {
            ventana->setPosition(p);
        }
    }

    QWidget *dialogo_;
    QElapsedTimer mostrado_;
    QTimer revision_;
};

// Relays the end of a dialog. It is not owned by the dialog, so a waiting coroutine is
// resumed even when the dialog is deleted together with its parent.
class AvisoCierre : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Only the first end counts (a dialog may finish and then be destroyed).
    void avisar(int resultado) {
        if (avisado_) return;
        avisado_ = true;
        Q_EMIT cerrado(resultado);
    }
Q_SIGNALS:
    void cerrado(int resultado);

private:
    bool avisado_ = false;
};

#if QT_CONFIG(xcb) && defined(QUEXAL_CON_XCB)
// An X11 compositor owns the selection _NET_WM_CM_S<screen> while it runs.
bool hayCompositorX11() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const QByteArray nombre = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t *atomo = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(nombre.size()), nombre.constData()), nullptr);
    if (!atomo) return false;
    const xcb_atom_t a = atomo->atom;
    std::free(atomo);
    if (a == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t *dueno =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    if (!dueno) return false;
    const bool hay = dueno->owner != XCB_WINDOW_NONE;
    std::free(dueno);
    return hay;
}
#else
bool hayCompositorX11() { return false; }
#endif

}  // namespace

bool ventanasTranslucidas(QStringView plataforma, bool compositorX11) {
    if (plataforma == u"xcb") return compositorX11;
    return plataforma.startsWith(u"wayland") || plataforma == u"windows" ||
           plataforma == u"cocoa" || plataforma == u"ios" || plataforma == u"android";
}

bool ventanasTranslucidas() {
    const QString plataforma = QGuiApplication::platformName();
    return ventanasTranslucidas(plataforma,
                                plataforma == QLatin1String("xcb") && hayCompositorX11());
}

namespace {

// A window of its own opened from a popup counts as outside it: the popup closes, and
// the window with it, at the first click on it. A dialog opened from a popup is therefore
// a popup itself, stacked over it as a submenu is over its menu: clicks on it reach it,
// and a click outside it closes it alone, as a cancel.
bool dentroDePopup(QWidget *parent) {
    return parent && parent->window()->windowType() == Qt::Popup;
}

// The veil: a child of the window behind, over all of it, that lets no click through
// (the dialog is modal anyway) and follows the window's size. A window has one veil
// however many dialogs stand over it (a sheet and a question opened from the page): each
// dialog takes it while shown and lets it go on hiding, and the last one removes it, so
// the page is dimmed once.
class VeloDialog : public QWidget {
public:
    static VeloDialog *tomar(QWidget *ventana) {
        auto *v = ventana->findChild<VeloDialog *>(QStringLiteral("veloDialogo"),
                                                   Qt::FindDirectChildrenOnly);
        if (!v) v = new VeloDialog(ventana);
        ++v->usos_;
        v->raise();
        v->show();
        return v;
    }
    void soltar() {
        if (--usos_ <= 0) delete this;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (o == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
    // Over a rounded sheet (a question opened from it) only the sheet is dimmed, not its
    // corners: through them shows the page, under a veil of its own.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QColor color = QColor::fromRgba(kColorVelo);
        const auto *hoja = qobject_cast<const DialogRedondeado *>(parentWidget());
        if (!hoja) {
            p.fillRect(rect(), color);
        } else if (hoja->esquinasTranslucidas()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(hoja->marco(), color);
        } else {
            p.setClipRegion(hoja->forma());
            p.fillRect(rect(), color);
        }
    }

private:
    explicit VeloDialog(QWidget *ventana) : QWidget(ventana) {
        setObjectName(QStringLiteral("veloDialogo"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(ventana->rect());
        ventana->installEventFilter(this);
    }

    int usos_ = 0;
};

}  // namespace

QWidget *asaArrastre(QWidget *padre) {
    auto *asa = new QFrame(padre);
    asa->setObjectName(QStringLiteral("asa"));
    asa->setFixedSize(40, 4);
    asa->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;")
            .arg(conOpacidad(QXTheme::de(padre).colores().onSurface, 0.25).name(QColor::HexArgb)));
    return asa;
}

void DialogRedondeado::ponerAsa() {
    contenido_->insertWidget(0, asaArrastre(this), 0, Qt::AlignHCenter);
}

// The dialog window is owned by its opener's window: a style sheet cascades to every
// child, windows included, and one set on the opener or on what holds it is no part of the
// dialog's look. It still goes with its opener, as a child would.
DialogRedondeado::DialogRedondeado(QWidget *parent, qreal radio, bool cerrableFuera)
    : QDialog(parent ? parent->window() : nullptr), abridor_(parent), radio_(radio),
      cerrableFuera_(cerrableFuera || dentroDePopup(parent)), translucida_(ventanasTranslucidas()) {
    if (parent && parent != parentWidget()) {
        QPointer<DialogRedondeado> yo(this);
        connect(parent, &QObject::destroyed, this, [yo] { delete yo.data(); });
    }
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    flags |= cerrableFuera_ ? Qt::Popup : Qt::Dialog;
    setWindowFlags(flags);
    // Without translucency nothing is painted outside forma(): no background either, so
    // that the window's picture is see-through there.
    setAttribute(translucida_ ? Qt::WA_TranslucentBackground : Qt::WA_NoSystemBackground);
    // A themed parent passes its look on to the dialog window.
    setAttribute(Qt::WA_WindowPropagation);
    setProperty("qxRedondeado", true);
    contenido_ = new QVBoxLayout(this);
    contenido_->setContentsMargins(24, 24, 24, 20);
    contenido_->setSpacing(0);
    contenido_->setSizeConstraint(QLayout::SetFixedSize);
    installEventFilter(new SitioFijo(this));
}

DialogRedondeado::~DialogRedondeado() { soltarVelo(); }

void DialogRedondeado::soltarVelo() {
    if (velo_) static_cast<VeloDialog *>(velo_.data())->soltar();
    velo_ = nullptr;
}

void DialogRedondeado::abrir() {
    if (cerrableFuera_) {
        show();  // a popup is already modal to the rest of the program
    } else {
        open();  // window-modal; returns at once
    }
    centrar();
}

// A popup stacked over another, as it closes, may leave the program without an active
// window for a moment; the toolkit takes that for the user leaving the program and
// closes every popup, the one beneath too (a deletion asked inside a sheet closed the
// whole sheet). The one beneath is told, and ignores such a close for a short while.
void DialogRedondeado::done(int resultado) {
    QPointer<DialogRedondeado> debajo =
        dentroDePopup(parentWidget()) ? qobject_cast<DialogRedondeado *>(parentWidget()->window())
                                      : nullptr;
    if (debajo) debajo->cierreEncima_.start();
    QDialog::done(resultado);
}

void DialogRedondeado::reject() {
    GuardaCambios *guarda = GuardaCambios::de(this);
    if (!guarda) {
        QDialog::reject();
        return;
    }
    QPointer<DialogRedondeado> yo(this);
    guarda->salir([yo] {
        // Stored by «Guardar», a sheet may have closed itself already.
        if (yo && yo->isVisible()) yo->QDialog::reject();
    });
}

namespace {

// A press and a release at `global` on the widget shown there, once the events already
// posted (the popup going away) have run.
void tocarEn(QPoint global, Qt::MouseButton boton) {
    QTimer::singleShot(0, qApp, [global, boton] {
        QPointer<QWidget> w = QApplication::widgetAt(global);
        if (!w || QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
        for (const QEvent::Type tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            if (!w) return;
            const QPointF local = w->mapFromGlobal(QPointF(global));
            QMouseEvent e(tipo, local, local, QPointF(global), boton,
                          tipo == QEvent::MouseButtonPress ? boton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        }
    });
}

}  // namespace

void DialogRedondeado::mousePressEvent(QMouseEvent *event) {
    const bool fuera = windowType() == Qt::Popup && !rect().contains(event->position().toPoint());
    const QPoint global = event->globalPosition().toPoint();
    QDialog::mousePressEvent(event);  // a popup closes on a press outside it
    if (fuera && pasaToqueFuera_ && !isVisible()) tocarEn(global, event->button());
}

void DialogRedondeado::sostenerBajo(QWidget *encima) {
    if (windowType() != Qt::Popup || !isVisible() || !encima) return;
    // Made a popup again once `encima` closed, the sheet would be closed in turn as the
    // program's windows take their turns to be active: it stays a dialog.
    const QPoint donde = pos();
    setWindowFlags(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::Dialog);
    setWindowModality(Qt::WindowModal);  // the window behind takes no taps
    move(donde);
    show();  // changing the flags hid it
}

QWidget *padreDeVentanaPropia(QWidget *padre) {
    auto esHoja = [](QWidget *w) {
        auto *hoja = w ? qobject_cast<DialogRedondeado *>(w->window()) : nullptr;
        return hoja && hoja->isVisible() && hoja->windowType() == Qt::Popup;
    };
    if (esHoja(padre)) return padre;
    QWidget *popup = QApplication::activePopupWidget();
    return esHoja(popup) ? popup : padre;
}

void sostenerHojaBajo(QDialog *encima) {
    QWidget *padre = encima ? encima->parentWidget() : nullptr;
    if (auto *hoja = padre ? qobject_cast<DialogRedondeado *>(padre->window()) : nullptr)
        hoja->sostenerBajo(encima);
}

namespace {

// The window of its own being shown from `hoja` at this moment, if any: the toolkit closes
// every popup as another window shows, before that window is on the screen. A window
// counts when it is shown to the program but not yet to the platform, and stands over the
// sheet (the sheet or a widget in it is its parent).
QWidget *ventanaAbriendoseDesde(const QWidget *hoja) {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == hoja || !w->isVisible()) continue;
        const Qt::WindowType tipo = w->windowType();
        if (tipo == Qt::Popup || tipo == Qt::Tool || tipo == Qt::ToolTip) continue;
        if (w->windowHandle() && w->windowHandle()->isVisible()) continue;
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (p->window() == hoja) return w;
    }
    return nullptr;
}

}  // namespace

void DialogRedondeado::closeEvent(QCloseEvent *event) {
    // Any window of its own opened from this sheet (a photo, the system's file or print
    // dialog) finds it still open under it, whoever opened it.
    if (windowType() == Qt::Popup) {
        if (QWidget *encima = ventanaAbriendoseDesde(this)) {
            event->ignore();
            sostenerBajo(encima);
            return;
        }
    }
    // A popup is closed this way by a tap outside it; its buttons and Escape finish it
    // through done() instead.
    if (exigeRespuesta_ && windowType() == Qt::Popup) {
        event->ignore();
        return;
    }
    const bool trasCierreEncima =
        cierreEncima_.isValid() && cierreEncima_.elapsed() < kMsTrasCierreEncima;
    if (cerrableFuera_ && trasCierreEncima &&
        QGuiApplication::applicationState() != Qt::ApplicationActive) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QPainterPath DialogRedondeado::marco() const {
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Anchored at the bottom, the lower edge runs under the window's edge.
    if (anchoAnclado_ > 0) r.adjust(0, 0, 0, radio_);
    QPainterPath camino;
    camino.addRoundedRect(r, radio_, radio_);
    return camino;
}

// The shape is the outline and what it holds as painted without smoothing: each pixel
// whose centre it covers.
void DialogRedondeado::recortar() {
    QImage dibujo(size(), QImage::Format_ARGB32_Premultiplied);
    dibujo.fill(Qt::transparent);
    QPainter p(&dibujo);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    p.drawPath(marco());
    p.end();
    forma_ = QRegion(QBitmap::fromImage(dibujo.createAlphaMask()));
    // Only a window system that draws windows over each other cuts them; offscreen the
    // corners are left unpainted, and see-through in the window's picture.
    if (!translucida_ && QGuiApplication::platformName() == QLatin1String("xcb")) setMask(forma_);
}

void DialogRedondeado::paintEvent(QPaintEvent *) {
    const QXTheme &tema = QXTheme::de(this);
    const QColor relleno = relleno_.isValid() ? relleno_ : tema.colores().surface;
    QPainter p(this);
    if (!translucida_) {
        // Nothing outside the shape, and all of it opaque: the pixels the smoothed edge
        // only partly covers stand on the fill, not on an earlier picture.
        if (forma_.isEmpty()) recortar();
        p.setClipRegion(forma_);
        p.fillRect(rect(), relleno);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tema.colores().outline, 1));
    p.setBrush(relleno);
    p.drawPath(marco());
}

void DialogRedondeado::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    recortar();
    // The sheet keeps its centre when its content grows or shrinks.
    if (isVisible()) centrar();
}

namespace {

// Runs `alCambiar` when the window it watches changes size.
class TamanoVentana : public QObject {
public:
    TamanoVentana(QObject *dueno, std::function<void()> alCambiar)
        : QObject(dueno), alCambiar_(std::move(alCambiar)) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Resize) alCambiar_();
        return false;
    }

private:
    std::function<void()> alCambiar_;
};

}  // namespace

void DialogRedondeado::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    QWidget *ventana = parentWidget() ? parentWidget()->window() : nullptr;
    if (ventana && !velo_) velo_ = VeloDialog::tomar(ventana);
    // The window it stands over may change size under it: it is placed and capped again.
    if (ventana && !tamanoVentana_) {
        tamanoVentana_ = new TamanoVentana(this, [this] {
            if (isVisible()) centrar();
        });
        ventana->installEventFilter(tamanoVentana_);
    }
    centrar();
}

void DialogRedondeado::hideEvent(QHideEvent *event) {
    soltarVelo();
    delete tamanoVentana_.data();
    QDialog::hideEvent(event);
}

// A content of a set size (its layout fixes the dialog's size) keeps it: squeezed, its
// rows would be cut. Only a dialog whose content gives way (a view that shrinks, a list
// that scrolls) is capped, never below what its content needs.
void DialogRedondeado::limitarA(const QSize &zona) {
    if (zona.isEmpty() || contenido_->sizeConstraint() == QLayout::SetFixedSize) return;
    const auto cabe = [&zona](QSize s) {
        return s.width() <= zona.width() && s.height() <= zona.height();
    };
    // Its own sizes: those it had before it was first capped (the window may have grown).
    const Limites propios = limitesPropios_.value_or(
        Limites{minimumSize(), maximumSize(), sizeHint().expandedTo(size())});
    if (cabe(propios.minimo) && cabe(propios.tamano)) {
        // The window has room again (or always had): its own sizes are given back.
        if (const std::optional<Limites> antes = std::exchange(limitesPropios_, std::nullopt)) {
            setMinimumSize(antes->minimo);
            setMaximumSize(antes->maximo);
            resize(antes->tamano);
        }
        return;
    }
    if (!limitesPropios_) limitesPropios_ = propios;
    const QSize tope = zona.expandedTo(contenido_->totalMinimumSize());
    setMinimumSize(propios.minimo.boundedTo(tope));
    setMaximumSize(propios.maximo.boundedTo(tope));
    resize(propios.tamano.boundedTo(tope).expandedTo(minimumSize()));
}

void DialogRedondeado::anclarAbajo(int anchoMaximo) {
    anchoAnclado_ = anchoMaximo;
    recortar();
    // The width follows the window, not the content.
    contenido_->setSizeConstraint(QLayout::SetDefaultConstraint);
    if (isVisible()) centrar();
}

void DialogRedondeado::centrar() {
    if (colocando_) return;
    QWidget *ventana = parentWidget() ? parentWidget()->window() : nullptr;
    if (anchoAnclado_ > 0 && ventana) {
        colocando_ = true;
        const QRect zona(ventana->mapToGlobal(QPoint(0, 0)), ventana->size());
        limitarA(zona.size());
        const int ancho = qMin(zona.width(), anchoAnclado_);
        setFixedWidth(ancho);
        const int paraAncho = contenido_->totalHeightForWidth(ancho);
        const int alto = qMin(zona.height(), paraAncho > 0 ? paraAncho : sizeHint().height());
        resize(ancho, alto);
        const QPoint p(zona.center().x() - ancho / 2, zona.bottom() + 1 - alto);
        setProperty(kPropiedadSitio, p);
        move(p);
        colocando_ = false;
        return;
    }
    QRect zona;
    QScreen *pantalla = QGuiApplication::primaryScreen();
    if (ventana && ventana->isVisible()) {
        zona = QRect(ventana->mapToGlobal(QPoint(0, 0)), ventana->size());
        if (ventana->screen()) pantalla = ventana->screen();
    } else if (pantalla) {
        zona = pantalla->availableGeometry();
    } else {
        return;
    }
    // No larger than the program's window it stands over (the screen's free area without
    // one); a question over a sheet may be wider than the sheet.
    QWidget *programa = ventana;
    while (auto *hoja = qobject_cast<DialogRedondeado *>(programa))
        programa = hoja->parentWidget() ? hoja->parentWidget()->window() : nullptr;
    limitarA(programa && programa->isVisible() ? programa->size() : zona.size());
    const QSize tam = sizeHint().expandedTo(size()).boundedTo(maximumSize());
    QPoint p = zona.topLeft() +
               QPoint((zona.width() - tam.width()) / 2, (zona.height() - tam.height()) / 2);
    if (pantalla) {
        // Centred over a small owner a large dialog would stick out of the screen: it
        // stays inside the screen that shows its owner, its top row (with the close
        // button) first when it is taller than the screen. An owner larger than the
        // screen's free area (or partly off it) keeps the dialog centred over it: pushed
        // into the screen's corner it would sit over the owner's top bar.
        const QRect dentro = pantalla->availableGeometry().united(zona);
        p.setX(qMax(dentro.left(), qMin(p.x(), dentro.x() + dentro.width() - tam.width())));
        p.setY(qMax(dentro.top(), qMin(p.y(), dentro.y() + dentro.height() - tam.height())));
    }
    setProperty(kPropiedadSitio, p);
    move(p);
}

QCoro::Task<int> esperarCierre(QPointer<QDialog> dialogo) {
    if (!dialogo) co_return QDialog::Rejected;
    auto *aviso = new AvisoCierre;
    QObject::connect(dialogo.data(), &QDialog::finished, aviso, &AvisoCierre::avisar);
    QObject::connect(dialogo.data(), &QObject::destroyed, aviso,
                     [aviso] { aviso->avisar(QDialog::Rejected); });
    const int resultado = co_await qCoro(aviso, &AvisoCierre::cerrado);
    aviso->deleteLater();
    co_return resultado;
}

QHBoxLayout *filaPie(QBoxLayout *caja, QDialog *dialogo, QPushButton *cancelar,
                     QPushButton *accion) {
    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    if (dialogo) QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    fila->addWidget(cancelar);
    if (accion) fila->addWidget(accion);
    caja->addLayout(fila);
    return fila;
}

BotonesPie botonesPie(QBoxLayout *caja, const QString &accion, const QString &nombre,
                      QWidget *padre) {
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), padre);
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    cancelar->setAutoDefault(false);
    auto *boton = new QPushButton(accion, padre);
    boton->setObjectName(nombre);
    filaPie(caja, nullptr, cancelar, boton);
    return {cancelar, boton};
}

}  // namespace qx

#include "dialog_redondeado.moc"
