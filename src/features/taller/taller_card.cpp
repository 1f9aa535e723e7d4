/*
 * Supplies the shared parts of the workshop views: icon choice, tiles and badges, a search field,
 * confirmed deletion, a photo viewer and the clickable card. The card only turns mouse input into
 * signals, and what follows is up to whoever connects to them. Deletion runs as a coroutine that
 * asks first, then calls the repository, and runs the caller's callback only if the view still
 * exists. Opening a detail page or a link and picking photos go through replaceable hooks kept on
 * a scope object, which the detail openers look up on the session.
 */
#include "features/taller/taller_card.h"

#include "core/platform/escritorio.h"
#include "core/util/tareas.h"
#include "features/comun/texto_legible.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QDialog>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <array>

namespace qx::taller {

namespace {

// A photo shown full-screen on black: the wheel zooms, dragging pans, a tap closes it.
class VisorFotoTaller : public QGraphicsView {
public:
    // The scroll bars are hidden but still hold the view's position, so hand dragging keeps
    // working without them. Anchoring under the mouse keeps the point below the cursor in place
    // while the wheel zooms.
    VisorFotoTaller(const QPixmap &foto, QWidget *padre) : QGraphicsView(padre) {
        setObjectName(QStringLiteral("visorFoto"));
        setScene(new QGraphicsScene(this));
        scene()->addPixmap(foto);
        setBackgroundBrush(Qt::black);
        setFrameShape(QFrame::NoFrame);
        setDragMode(QGraphicsView::ScrollHandDrag);
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    // The fit waits for the show event because the view has no final size in the constructor.
    // Showing the view again adjusts the photo to it again.
    void showEvent(QShowEvent *e) override {
        QGraphicsView::showEvent(e);
        fitInView(sceneRect(), Qt::KeepAspectRatio);
    }
    void wheelEvent(QWheelEvent *e) override {
        // The factors are reciprocal (1.25 × 0.8 = 1), so one step in and one step out return to
        // the starting scale. The base handler is not called, as it would scroll the view as well.
        const qreal f = e->angleDelta().y() > 0 ? 1.25 : 0.8;
        scale(f, f);
    }
    void mousePressEvent(QMouseEvent *e) override {
        inicio_ = e->position().toPoint();
        QGraphicsView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        QGraphicsView::mouseReleaseEvent(e);
        // Tells a tap from a pan by the distance between press and release. A move of (3, 2)
        // measures 5 and closes the window, while (4, 2) measures 6 and counts as a drag.
        if ((e->position().toPoint() - inicio_).manhattanLength() < 6) window()->close();
    }

private:
    QPoint inicio_;
};

struct PalabrasIcono {
    std::initializer_list<const char *> palabras;
    Icono icono;
};

// Being a QObject, the holder can hang from the scope as a child and is destroyed along with it.
class PortaGanchosTaller : public QObject {
public:
    using QObject::QObject;
    GanchosTaller ganchos;
};

}  // namespace

// Compares the whole lowercased text, not a part of it: "Tablet" gives the tablet icon, but
// "tablet 10" falls through to the wrench, as does an empty type. Accents are not stripped, so
// both spellings of a word need their own entry.
Icono iconoDispositivo(const std::string &tipo) {
    static const std::array<PalabrasIcono, 6> kTabla{{
        {{"movil", "móvil", "telefono", "teléfono"}, Icono::Movil},
        {{"ordenador", "portatil", "portátil", "laptop"}, Icono::Portatil},
        {{"tablet"}, Icono::Tablet},
        {{"coche", "vehiculo", "vehículo", "moto"}, Icono::Coche},
        {{"nevera", "frigorifico", "frigorífico", "lavadora", "electrodomestico",
          "electrodoméstico"},
         Icono::Electrodomestico},
        {{"television", "televisión", "tv"}, Icono::Television},
    }};
    const QString t = QString::fromStdString(tipo).toLower();
    for (const PalabrasIcono &fila : kTabla)
        for (const char *p : fila.palabras)
            if (t == QString::fromUtf8(p)) return fila.icono;
    return Icono::Llave;
}

// The switch has no default, so compiler warnings can point out an enumerator added later without
// an icon. The return after it covers values outside the enumeration.
Icono iconoEstadoPedido(EstadoPedidoCita estado) {
    switch (estado) {
    case EstadoPedidoCita::recibido:
        return Icono::Bandeja;
    case EstadoPedidoCita::pendienteGestion:
        return Icono::Portapapeles;
    case EstadoPedidoCita::pendienteCita:
        return Icono::CalendarioCruz;
    case EstadoPedidoCita::citaFijada:
        return Icono::CalendarioMarca;
    case EstadoPedidoCita::pendienteEntrega:
        return Icono::Camion;
    case EstadoPedidoCita::completado:
        return Icono::MarcaCirculo;
    case EstadoPedidoCita::cancelado:
        return Icono::CruzCirculo;
    }
    return Icono::Bandeja;
}

// Radius and icon scale with the side in whole numbers: a side of 40 gives a radius of 10 and an
// icon of 22. The multiplication by 11 must come before the division, since 11 / 20 alone is 0.
// The style is tied to the object name, so it stays off the icon inside; renaming one means
// renaming the other.
QWidget *azulejoTaller(Icono icono, const QColor &color, int lado, QWidget *padre) {
    auto *marco = new QFrame(padre);
    marco->setObjectName(QStringLiteral("azulejoTaller"));
    marco->setFixedSize(lado, lado);
    marco->setStyleSheet(QStringLiteral("#azulejoTaller { background: %1; border: 1px solid %2;"
                                        " border-radius: %3px; }")
                             .arg(conOpacidad(color, 0.12).name(QColor::HexArgb),
                                  conOpacidad(color, 0.45).name(QColor::HexArgb))
                             .arg(lado / 4));
    auto *l = new QVBoxLayout(marco);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(vistaIcono(icono, color, lado * 11 / 20, marco), 0, Qt::AlignCenter);
    return marco;
}

QLabel *insigniaEstado(const QString &texto, const QColor &color, QWidget *padre) {
    QLabel *l = crearInsignia(texto, color, padre);
    l->setObjectName(QStringLiteral("insigniaEstado"));
    return l;
}

QString estiloTenueTaller(qreal opacidad) {
    // Never fainter than the look's secondary text, the faintest that reads on every fill.
    return QStringLiteral("color: %1;")
        .arg(QXTheme::actual().textoAtenuado(opacidad).name(QColor::HexArgb));
}

QLineEdit *campoBusquedaTaller(const QString &pista, QWidget *padre) {
    auto *e = new QLineEdit(padre);
    e->setObjectName(QStringLiteral("busquedaTaller"));
    marcarSinEdicion(e);
    e->setPlaceholderText(pista);
    e->setClearButtonEnabled(true);
    // The icon takes its tint from the theme in force when the field is built.
    e->addAction(icono(Icono::Lupa, conOpacidad(QXTheme::actual().colores().onSurface, 0.5)),
                 QLineEdit::LeadingPosition);
    e->setMinimumHeight(38);
    return e;
}

// Only the fields are lowercased here, so the caller must pass texto already in lower case: "Ana"
// would never match. Null pointers are skipped, and an empty texto matches as soon as one field is
// not null.
bool contieneEnCampos(const QString &texto, std::initializer_list<const std::string *> campos) {
    for (const std::string *c : campos)
        if (c && QString::fromStdString(*c).toLower().contains(texto)) return true;
    return false;
}

// The texts are taken by value because the coroutine outlives the call that starts it. Only an
// accepted dialog yields true; any other way of closing counts as a no.
QCoro::Task<bool> confirmarEliminarTaller(QWidget *padre, QString titulo, QString texto) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoEliminarTaller"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto *t = new QLabel(titulo, d);
    t->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    d->contenido()->addWidget(t);
    auto *l = new QLabel(texto, d);
    l->setWordWrap(true);
    d->contenido()->addWidget(l);
    auto *no = crearBoton(QStringLiteral("Cancelar"), TipoBoton::secundario, d);
    no->setObjectName(QStringLiteral("cancelarEliminar"));
    auto *si = crearBoton(QStringLiteral("Eliminar"), kRojoTaller, d);
    si->setObjectName(QStringLiteral("confirmarEliminar"));
    QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(d->contenido(), d, no, si);
    d->setMinimumWidth(400);
    d->abrir();
    // The dialog deletes itself on closing, so nothing after this line may touch it; the answer
    // travels in the returned code.
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    co_return r == QDialog::Accepted;
}

QString textoEliminarReparacion(const Reparacion &r) {
    return QStringLiteral("¿Eliminar la reparación de ") +
           QString::fromStdString(r.dispositivoLabel()) + QStringLiteral(" para ") +
           QString::fromStdString(r.clienteNombre) +
           QStringLiteral("?\n\nEsta acción no se puede deshacer.");
}

QString textoEliminarPedidoCita(const PedidoCita &p) {
    return QStringLiteral("¿Eliminar el registro de ") +
           QString::fromStdString(p.nombreRegistro()) +
           QStringLiteral("?\n\nEsta acción no se puede deshacer.");
}

// The record and the callback are copies, so they survive while the question is open. The view may
// be destroyed meanwhile, which the QPointer reveals by turning null. The app is a plain pointer
// and must outlive the whole operation.
QCoro::Task<void> eliminarReparacionConfirmada(QPointer<QWidget> vista, ContextoApp *app,
                                               Reparacion r, std::function<void()> hecho) {
    const bool confirmado = co_await confirmarEliminarTaller(
        vista, QStringLiteral("Eliminar reparación"), textoEliminarReparacion(r));
    if (!confirmado) co_return;
    try {
        // Preparing the repository inside the try means that a standard exception raised while
        // reading the company id is reported just like a failed deletion.
        TallerRepository repo = app->repositorios.taller(app->sesion.empresaId.value());
        co_await repo.eliminarReparacion(r.id);
        // The view is checked again after the wait, since it may have closed while the deletion
        // ran.
        if (vista && hecho) hecho();
    } catch (const std::exception &e) {
        if (vista)
            mostrarError(vista,
                         QStringLiteral("Error al eliminar: ") + QString::fromUtf8(e.what()));
    }
}

// Follows the same steps as the deletion of a repair: ask, delete, then notify, with the same
// demands on the lifetime of the view and the app.
QCoro::Task<void> eliminarPedidoCitaConfirmado(QPointer<QWidget> vista, ContextoApp *app,
                                               PedidoCita p, std::function<void()> hecho) {
    const bool confirmado = co_await confirmarEliminarTaller(
        vista, QStringLiteral("Eliminar pedido / cita"), textoEliminarPedidoCita(p));
    if (!confirmado) co_return;
    try {
        TallerRepository repo = app->repositorios.taller(app->sesion.empresaId.value());
        co_await repo.eliminarPedidoCita(p.id);
        if (vista && hecho) hecho();
    } catch (const std::exception &e) {
        if (vista)
            mostrarError(vista,
                         QStringLiteral("Error al eliminar: ") + QString::fromUtf8(e.what()));
    }
}

// Owns its copy of the function for as long as the wait lasts, because a coroutine lambda reads
// its captures from the function object. The result is dropped, so a link that fails to open goes
// unreported here.
QCoro::Task<void> abrirSinEsperar(std::function<QCoro::Task<bool>(QUrl)> abrir, QUrl url) {
    co_await abrir(std::move(url));
}

// Finds the hooks attached to the scope, or creates them on first use with defaults for links and
// photos. The detail hooks get no default and must be set elsewhere. Later calls with the same
// scope return the same object, so a replaced hook stays in place; the reference is valid while
// the scope lives.
GanchosTaller &ganchosTaller(QObject &ambito) {
    // The holder has no meta-object of its own: findChild would take any child of the
    // scope for it, so it is told apart by its C++ type.
    PortaGanchosTaller *p = nullptr;
    for (QObject *hijo : ambito.children())
        if ((p = dynamic_cast<PortaGanchosTaller *>(hijo))) break;
    if (!p) {
        p = new PortaGanchosTaller(&ambito);
        p->ganchos.abrirEnlace = [](QUrl url) -> QCoro::Task<bool> {
            const bool puede = co_await escritorio().puedeAbrir(url);
            co_return puede &&escritorio().abrir(url);
        };
        p->ganchos.elegirFotos = [](QWidget *contexto) -> QCoro::Task<std::vector<ArchivoFoto>> {
            std::vector<ArchivoElegido> elegidos = co_await elegirArchivos(
                contexto, QStringLiteral("Añadir fotos"),
                QStringLiteral("Imágenes (*.jpg *.jpeg *.png *.webp *.heic *.heif)"),
                TallerRepository::maxBytesFoto + 1);
            std::vector<ArchivoFoto> fotos;
            // The bytes are moved rather than copied, as photos can be large and the picked list
            // is not used again. With nothing picked the result is an empty list.
            for (ArchivoElegido &a : elegidos)
                fotos.push_back(ArchivoFoto{a.nombre.toStdString(), std::move(a.bytes)});
            co_return fotos;
        };
    }
    return p->ganchos;
}

void abrirDetalle(QWidget *contexto, ContextoApp &app, const Reparacion &r) {
    // The hook is looked up on every call, so one installed later takes effect at once. It must be
    // set on this same session object to be found.
    GanchosTaller &g = ganchosTaller(app.sesion);
    if (g.detalleReparacion)
        g.detalleReparacion(contexto, r);
    else
        mostrarError(contexto, QStringLiteral("Esta función no está disponible en esta versión"));
}

void abrirDetalle(QWidget *contexto, ContextoApp &app, const PedidoCita &p) {
    GanchosTaller &g = ganchosTaller(app.sesion);
    if (g.detallePedidoCita)
        g.detallePedidoCita(contexto, p);
    else
        mostrarError(contexto, QStringLiteral("Esta función no está disponible en esta versión"));
}

TallerCard::TallerCard(QWidget *padre) : QWidget(padre) {
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    temporizador_ = new QTimer(this);
    temporizador_->setSingleShot(true);
    // Holding for 550 ms only marks the press as long; the release decides what to emit. Within
    // the card, a left release after 300 ms emits pulsada, and one after 600 ms emits menuPedido.
    temporizador_->setInterval(550);
    connect(temporizador_, &QTimer::timeout, this, [this] { largo_ = true; });
}

// The deletion question opens once the button is up: a dialog opened while it is held
// would receive its release as a click outside it.
void TallerCard::mousePressEvent(QMouseEvent *e) {
    // Clears the mark of an earlier press, so that each press is timed afresh.
    largo_ = false;
    if (e->button() == Qt::LeftButton) temporizador_->start();
}

void TallerCard::mouseReleaseEvent(QMouseEvent *e) {
    // Stopped before anything else, so a short press cannot turn into a long one after the button
    // is up.
    temporizador_->stop();
    const bool dentro = rect().contains(e->position().toPoint());
    // A right click or a short left click counts only if released over the card, so sliding off
    // cancels it. The long mark is tested before the plain click, which keeps a held press from
    // also emitting pulsada.
    if (e->button() == Qt::RightButton && dentro)
        Q_EMIT menuPedido();
    else if (e->button() == Qt::LeftButton && largo_)
        Q_EMIT menuPedido();
    else if (e->button() == Qt::LeftButton && dentro)
        Q_EMIT pulsada();
    // This still touches the card after the signals, so a slot that wants it gone must use
    // deleteLater instead of deleting it directly.
    largo_ = false;
}

void TallerCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const EsquemaColores &c = QXTheme::actual().colores();
    p.setPen(QPen(conOpacidad(c.outline, 0.6), 1));
    p.setBrush(c.surface);
    // The half-pixel inset puts the centre of the 1-pixel outline on the middle of the edge
    // pixels. For a card 200 wide the frame runs from 0.5 to 199.5, so it is neither clipped nor
    // blurred over two pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// Returns at once, since open() does not wait for the dialog. Closing the viewer closes the
// dialog, which then deletes itself and the view with it. The context must not be null; its window
// is the parent and also gives the size and position to cover.
void abrirVisorFoto(QWidget *contexto, const QPixmap &foto) {
    auto *d = new QDialog(contexto->window(), Qt::FramelessWindowHint);
    d->setObjectName(QStringLiteral("dialogoVisorFoto"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setStyleSheet(QStringLiteral("background: black;"));
    auto *l = new QVBoxLayout(d);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new VisorFotoTaller(foto, d));
    d->setGeometry(contexto->window()->geometry());
    d->open();
}

}  // namespace qx::taller
