/*
 * Builds the card of one registered device and runs the edit and delete dialogs started from it.
 * The card works on the copy of the device it was built with and does not refresh itself: after a
 * change it emits a signal, and DispositivosScreen reloads the list and builds new cards. Both
 * tasks are coroutines that suspend while their dialog is open, and a reload may delete the card
 * meanwhile, so each keeps a QPointer to it and checks it once the dialog has closed. When the
 * card stands for this device, an edit also updates the session's copy.
 */
#include "features/opciones/dispositivo_card.h"

#include "features/opciones/dialog_editar_dispositivo.h"
#include "features/opciones/dialog_eliminar_equipo.h"
#include "features/opciones/dispositivos_screen.h"

#include "core/platform/clock.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/opciones/piezas_opciones.h"
#include "shared/services/log_service.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

const QColor kAmbarDispositivos(0xFF, 0xA0, 0x00);

// Whether the session may change this device list; if not, `w` says so.
bool administra(QWidget *w, const ContextoApp &app) {
    // Asked again at the start of both tasks, because the buttons' enabled state is fixed when the
    // card is built and editar() and eliminar() can also be called directly.
    if (opciones::sesionAdministrador(app)) return true;
    mostrarError(w, QString::fromUtf8(opciones::kSoloAdministrador));
    return false;
}

}  // namespace

// Coordinates are fractions of the rectangle given to the drawing function, so the figure scales
// with it. The platform is captured by copy, which keeps the drawing independent of the caller's
// string.
QIcon iconoPlataforma(const std::string &plataforma, const QColor &color) {
    // A phone, a globe or a laptop, drawn in `color`.
    return iconoDibujado(
        [plataforma](QPainter &p, const QRectF &r, const QColor &c) {
            prepararRejilla(p, r, c, 1.8);
            // The body spans 0.3 to 0.7 of the width and 0.12 to 0.88 of the height, so the dot at
            // 0.8 falls inside it, near the lower edge.
            if (plataforma == "movil") {
                p.drawRoundedRect(
                    QRectF(r.width() * 0.3, r.height() * 0.12, r.width() * 0.4, r.height() * 0.76),
                    3, 3);
                p.drawPoint(QPointF(r.width() * 0.5, r.height() * 0.8));
            } else if (plataforma == "web") {
                const QRectF e(r.width() * 0.15, r.height() * 0.15, r.width() * 0.7,
                               r.height() * 0.7);
                p.drawEllipse(e);
                // Taking 28% of the width off each side leaves an ellipse 44% as wide as the
                // circle and equally tall, which reads as a meridian; the line after it is the
                // equator.
                p.drawEllipse(e.adjusted(e.width() * 0.28, 0, -e.width() * 0.28, 0));
                p.drawLine(QPointF(e.left(), e.center().y()), QPointF(e.right(), e.center().y()));
            } else {
                // The screen ends at 0.22 + 0.42 = 0.64 of the height, so the base at 0.74 stays
                // clear of it, and it is wider: 0.1 to 0.9 against 0.2 to 0.8.
                p.drawRoundedRect(
                    QRectF(r.width() * 0.2, r.height() * 0.22, r.width() * 0.6, r.height() * 0.42),
                    2, 2);
                p.drawLine(QPointF(r.width() * 0.1, r.height() * 0.74),
                           QPointF(r.width() * 0.9, r.height() * 0.74));
            }
        },
        color, 28);
}

// The parameter `d` is moved into d_, so the body must read d_. Texts, badges and button states
// are computed once here; "Hace 12 min" does not advance while the card lives.
DispositivoCard::DispositivoCard(ContextoApp &app, Dispositivo d, bool esEste, QWidget *parent)
    : QFrame(parent), app_(app), d_(std::move(d)), esEste_(esEste) {
    setObjectName(QStringLiteral("tarjetaDispositivo"));
    const bool comandero = d_.rol == RolDispositivo::comandero;
    const QColor colorEste = comandero ? QColor(colores::acento) : QColor(colores::secundario);
    if (esEste_) {
        const QColor tinte = conOpacidad(colorEste, 0.06);
        // The selector carries the object name because a QLabel is a QFrame too: without it the
        // border and background would also reach the labels inside. Each arg() fills the lowest
        // marker left, so the calls must follow the order %1 to %5.
        setStyleSheet(QStringLiteral("QFrame#tarjetaDispositivo { border: 1.5px solid %1; "
                                     "border-radius: 14px; background: rgba(%2,%3,%4,%5); }")
                          .arg(colorEste.name())
                          .arg(tinte.red())
                          .arg(tinte.green())
                          .arg(tinte.blue())
                          .arg(tinte.alphaF()));
    } else {
        setProperty("qxCard", true);
    }
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(14, 12, 10, 12);
    fila->setSpacing(12);
    auto *icono = new QLabel(this);
    icono->setObjectName(QStringLiteral("iconoPlataforma"));
    const QColor colorIcono =
        comandero ? QColor(colores::acento) : QXTheme::actual().colorTexto(EstiloTexto::LabelSmall);
    icono->setPixmap(iconoPlataforma(d_.plataforma, colorIcono).pixmap(28, 28));
    fila->addWidget(icono, 0, Qt::AlignTop);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(4);
    auto *primera = new QHBoxLayout;
    primera->setSpacing(6);
    auto *nombre = new QLabel(q(d_.nombre), this);
    nombre->setObjectName(QStringLiteral("nombreDispositivo"));
    nombre->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    primera->addWidget(nombre);
    // Badges are gathered before being placed, so the list fixes their order in the row and
    // insignias() can read the texts back from the same labels.
    if (esEste_) insignias_ << crearInsignia(QStringLiteral("Este equipo"), colorEste, this);
    if (comandero)
        insignias_ << crearInsignia(QStringLiteral("🍴 Comandero"), QColor(colores::acento), this);
    if (d_.esPrincipal)
        insignias_ << crearInsignia(QStringLiteral("★ Principal"), kAmbarDispositivos, this);
    for (auto *i : insignias_) primera->addWidget(i);
    primera->addStretch(1);
    textos->addLayout(primera);
    QString segunda = DispositivosScreen::etiquetaPlataforma(d_.plataforma);
    if (d_.ultimoAcceso)
        segunda += QStringLiteral(" · ") +
                   DispositivosScreen::textoUltimoAcceso(*d_.ultimoAcceso, Clock::actual().now());
    secundaria_ = new QLabel(segunda, this);
    secundaria_->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    textos->addWidget(secundaria_);
    fila->addLayout(textos, 1);
    const bool admin = opciones::sesionAdministrador(app_);
    auto *editar = new QToolButton(this);
    editar->setObjectName(QStringLiteral("botonEditarDispositivo"));
    editar->setIcon(qx::icono(Icono::Lapiz, QXTheme::actual().colores().onSurface));
    editar->setAutoRaise(true);
    auto *eliminar = new QToolButton(this);
    eliminar->setObjectName(QStringLiteral("botonEliminarDispositivo"));
    eliminar->setIcon(qx::icono(Icono::Papelera, QXTheme::actual().colores().error));
    eliminar->setAutoRaise(true);
    editar->setToolTip(admin ? QStringLiteral("Editar")
                             : QString::fromUtf8(opciones::kSoloAdministrador));
    eliminar->setToolTip(admin ? QStringLiteral("Eliminar")
                               : QString::fromUtf8(opciones::kSoloAdministrador));
    editar->setEnabled(admin);
    eliminar->setEnabled(admin);
    connect(editar, &QToolButton::clicked, this, &DispositivoCard::editar);
    connect(eliminar, &QToolButton::clicked, this, &DispositivoCard::eliminar);
    fila->addWidget(editar, 0, Qt::AlignVCenter);
    fila->addWidget(eliminar, 0, Qt::AlignVCenter);
    editar_ = editar;
    eliminar_ = eliminar;
}

QStringList DispositivoCard::insignias() const {
    QStringList r;
    for (auto *i : insignias_) r << i->text();
    return r;
}

QString DispositivoCard::lineaSecundaria() const { return secundaria_->text(); }

// A slot returns nothing, so the task is handed to sinEsperar; the click handler gets control back
// when the task first suspends.
void DispositivoCard::editar() { sinEsperar(editarTarea()); }
void DispositivoCard::eliminar() { sinEsperar(eliminarTarea()); }

namespace {
// Coroutines of the dialogs' actions: their values live in their own frames.
QCoro::Task<void> guardarDispositivo(ContextoApp *app, bool esEste, Dispositivo editado) {
    // The session's copy changes after the update has succeeded. If actualizar throws, the
    // exception leaves from here and the session keeps the previous device.
    co_await app->dispositivos.actualizar(editado);
    if (esEste) app->sesion.dispositivoActual = editado;
}
QCoro::Task<void> eliminarDispositivo(ContextoApp *app, std::string id) {
    co_await app->dispositivos.eliminar(std::move(id));
}
}  // namespace

// Two kinds of change come out of the dialog. Edited data is stored by the callback while the
// dialog is open, so just the signal remains to be sent; a switch of waiter mode is only reported
// by the dialog and is stored here after it closes.
QCoro::Task<void> DispositivoCard::editarTarea() {
    QPointer<DispositivoCard> yo(this);
    if (!administra(this, app_)) co_return;
    ContextoApp *app = &app_;
    const bool esEste = esEste_;
    // Captures the context pointer and the flag instead of `this`, so saving from the dialog does
    // not depend on the card still existing.
    DialogEditarDispositivo::Guardar guardar = [app, esEste](Dispositivo d) {
        return guardarDispositivo(app, esEste, std::move(d));
    };
    // The parent is the window, not the card: a reload that deletes the card would otherwise take
    // the open dialog with it.
    auto *dialogo = new DialogEditarDispositivo(d_, esEste_, std::move(guardar), window());
    QPointer<QDialog> guarda(dialogo);
    dialogo->abrir();
    co_await esperarCierre(guarda);
    AccionEdicion accion = AccionEdicion::ninguna;
    if (guarda) {
        // The action has to be read before the dialog is released, and the cast is needed because
        // the guard is typed as QDialog.
        accion = static_cast<DialogEditarDispositivo *>(guarda.data())->accion();
        guarda->deleteLater();
    }
    if (!yo) co_return;
    if (accion == AccionEdicion::guardado) {
        Q_EMIT cambiado();
        co_return;
    }
    if (accion != AccionEdicion::activarComandero && accion != AccionEdicion::desactivarComandero)
        co_return;
    const RolDispositivo rol = accion == AccionEdicion::activarComandero ? RolDispositivo::comandero
                                                                         : RolDispositivo::gestion;
    std::exception_ptr fallo;
    try {
        co_await app->dispositivos.actualizarRol(d_.id, rol);
    } catch (...) {
        fallo = std::current_exception();
    }
    if (fallo) {
        if (yo)
            mostrarError(this, QStringLiteral("Error al guardar: ") +
                                   QString::fromStdString(textoDeError(fallo)));
        co_return;
    }
    if (esEste) {
        Dispositivo::Cambios c;
        c.rol = rol;
        const auto &actual = app->sesion.dispositivoActual.value();
        app->sesion.dispositivoActual = (actual ? *actual : d_).copyWith(c);
    }
    if (yo) Q_EMIT cambiado();
}

QCoro::Task<void> DispositivoCard::eliminarTarea() {
    QPointer<DispositivoCard> yo(this);
    if (!administra(this, app_)) co_return;
    ContextoApp *app = &app_;
    // Copied out of the card so that the callback can delete the registration without reading d_
    // while the dialog is open.
    const std::string id = d_.id;
    DialogEliminarEquipo::Eliminar eliminar = [app, id] { return eliminarDispositivo(app, id); };
    auto *dialogo = new DialogEliminarEquipo(q(d_.nombre), std::move(eliminar), window());
    QPointer<QDialog> guarda(dialogo);
    dialogo->abrir();
    const int r = co_await esperarCierre(guarda);
    if (guarda) guarda->deleteLater();
    if (!yo || r != QDialog::Accepted) co_return;
    // Emitted as the last step: the screen reloads on this signal, and the reload deletes the
    // cards, this one included.
    Q_EMIT eliminado(esEste_);
}

}  // namespace qx
