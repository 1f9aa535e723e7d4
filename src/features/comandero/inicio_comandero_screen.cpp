/*
 * Draws the start page of the waiter mode: a fixed top bar with the waiter chip and the leave
 * button, over a scrolling body of large cards. The constructor builds the bar and an empty body,
 * subscribes to three session properties and draws once. After that, a change of the chosen
 * waiter, the tenant settings or the current device runs pintar(), which empties the body and
 * builds it anew from the session. The cards keep no state of their own: a tap calls back into
 * ComanderoScreen or into a workshop hook reached through the session.
 */
#include "features/comandero/inicio_comandero_screen.h"

#include "features/comandero/piezas_comandero.h"
#include "features/comun/selector_camarero.h"
#include "features/comun/texto_legible.h"
#include "features/tpv/tpv_screen.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

InicioComanderoScreen::InicioComanderoScreen(ComanderoScreen &pantalla, QWidget *parent)
    : QWidget(parent), pantalla_(pantalla) {
    setObjectName(QStringLiteral("inicioComandero"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *barra = new BarraSuperior(this);
    barra->setObjectName(QStringLiteral("barraComandero"));
    QHBoxLayout *filaBarra = barra->fila();
    barra->titulo(QStringLiteral("Comandero"), QStringLiteral("tituloComandero"));
    chip_ = new QPushButton(barra);
    chip_->setObjectName(QStringLiteral("chipCamarero"));
    chip_->setCursor(Qt::PointingHandCursor);
    chip_->setFixedHeight(BarraSuperior::kLadoBoton);
    connect(chip_, &QPushButton::clicked, this, [this] { pantalla_.mostrarCamarero(); });
    filaBarra->addWidget(chip_);
    // Leaving the waiter mode shows a log-out sign in the error colour; otherwise a house.
    salir_ = barra->boton(
        [this](QPainter &p, const QRectF &r, const QColor &c) {
            // The mode is read at each painting, not when the button is made, so the same button
            // changes its symbol once pintar() asks it to repaint.
            if (pantalla_.modoComandero())
                pintarIcono(p, Icono::Salir, r, QXTheme::de(this).colores().error);
            else
                pintarIcono(p, Icono::Casa, r, c);
        },
        QStringLiteral("Inicio"), QStringLiteral("botonSalirComandero"),
        [this] { pantalla_.accionSalirInicio(); });
    col->addWidget(barra);
    auto *scroll = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    cuerpo_ = new QWidget(scroll);
    // The layout must be in place before the first pintar(), which fetches it back from cuerpo_
    // and casts it without a check.
    new QVBoxLayout(cuerpo_);
    scroll->setWidget(cuerpo_);
    col->addWidget(scroll, 1);

    Sesion &s = pantalla_.app().sesion;
    // Each notifier has to be stored, because its subscription ends when it is destroyed. As
    // members they end with this widget, so no callback reaches a page that is gone.
    subs_[0] = s.camareroComandero.addNotifier([this] { pintar(); });
    subs_[1] = s.tenantConfig.addNotifier([this] { pintar(); });
    subs_[2] = s.dispositivoActual.addNotifier([this] { pintar(); });
    // A notifier reports only later changes, so the first drawing has to be asked for here, once
    // all the widgets it touches exist.
    pintar();
}

// Builds one card: symbol, two lines of text and a chevron, laid out inside a real button so that
// the whole surface is clickable. An inactive card is faded by scaling its opacities and is also
// disabled, so alTocar never runs from a click on it and needs no check of its own for a chosen
// waiter.
QPushButton *InicioComanderoScreen::botonGrande(const QString &nombre, const QString &glifo,
                                                const QString &titulo, const QString &subtitulo,
                                                const QColor &color, bool activo,
                                                std::function<void()> alTocar) {
    const EsquemaColores &c = QXTheme::de(this).colores();
    // This factor multiplies the card's own opacities. The border, for example, is drawn at 0.35
    // when active and at 0.35 * 0.35 = 0.1225 when not.
    const qreal op = activo ? 1.0 : 0.35;
    auto *b = new QPushButton(cuerpo_);
    b->setObjectName(nombre);
    b->setEnabled(activo);
    b->setCursor(activo ? Qt::PointingHandCursor : Qt::ArrowCursor);
    b->setMinimumHeight(96);
    b->setMaximumWidth(560);
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;border:1px solid %2;"
                       "border-radius:16px}")
            .arg(cssColor(conOpacidad(color, 0.07 * op)), cssColor(conOpacidad(color, 0.35 * op))));
    auto *fila = new QHBoxLayout(b);
    fila->setContentsMargins(16, 12, 16, 12);
    fila->setSpacing(14);
    auto *icono = crearEtiqueta(glifo, 26, true, b);
    icono->setFixedSize(56, 56);
    icono->setAlignment(Qt::AlignCenter);
    icono->setStyleSheet(
        QStringLiteral("background:%1;color:%2;border-radius:14px")
            .arg(cssColor(conOpacidad(color, 0.15 * op)), cssColor(conOpacidad(color, op))));
    // The labels lie on top of the button, so they let mouse events through; the button then gets
    // the press, the release and the pointer's shape wherever the card is touched.
    icono->setAttribute(Qt::WA_TransparentForMouseEvents);
    fila->addWidget(icono);
    auto *textos = new QVBoxLayout;
    // The title in the card's colour, made to read on its tint over the page.
    const QColor tinta = activo ? textoSobreTinte(color, 0.07, c.fondo) : conOpacidad(color, op);
    auto *t = crearEtiqueta(titulo, 20, true, b);
    t->setStyleSheet(QStringLiteral("color:%1;background:transparent").arg(cssColor(tinta)));
    auto *s = crearEtiqueta(subtitulo, 13, false, b);
    s->setStyleSheet(
        QStringLiteral("color:%1;background:transparent")
            .arg(cssColor(activo ? c.onSurfaceVariant : conOpacidad(c.onSurface, 0.6 * op))));
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    textos->addWidget(t);
    textos->addWidget(s);
    // The texts take all the spare width, which keeps the chevron at the right edge whatever the
    // length of the title.
    fila->addLayout(textos, 1);
    auto *chev = crearEtiqueta(QStringLiteral("›"), 28, false, b);
    chev->setStyleSheet(QStringLiteral("color:%1;background:transparent").arg(cssColor(tinta)));
    chev->setAttribute(Qt::WA_TransparentForMouseEvents);
    fila->addWidget(chev);
    connect(b, &QPushButton::clicked, this, [alTocar] { alTocar(); });
    return b;
}

// Brings the bar up to date in place and rebuilds the body from scratch. It can run any number of
// times, since all it reads comes from the session and the waiter screen, and it clears the old
// body before adding to it.
void InicioComanderoScreen::pintar() {
    Sesion &s = pantalla_.app().sesion;
    const EsquemaColores &c = QXTheme::de(this).colores();
    const std::optional<QXUser> camarero = s.camareroComandero.value();
    const TenantConfig config = s.tenantConfig.value();
    const bool modo = pantalla_.modoComandero();
    const bool hay = camarero.has_value();

    chip_->setText(QStringLiteral("👤  ") +
                   (hay ? primerNombre(*camarero) : QStringLiteral("Camarero")));
    chip_->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;border:none;border-radius:10px;"
                       "padding:0 14px;color:%2;font-weight:600}")
            .arg(cssColor(c.surfaceContainerHighest),
                 cssColor(hay ? conOpacidad(c.onSurface, 0.9) : c.onSurfaceVariant)));
    salir_->setToolTip(modo ? QStringLiteral("Salir del modo comandero")
                            : QStringLiteral("Inicio"));
    // The button shows only a symbol, so assistive tools need a name; taking it from the tooltip
    // keeps the two the same in both modes.
    salir_->setAccessibleName(salir_->toolTip());
    // The symbol depends on the mode but is chosen while painting, so a repaint is requested
    // explicitly.
    salir_->update();

    auto *col = static_cast<QVBoxLayout *>(cuerpo_->layout());
    // takeAt() hands over the layout item but not its widget, so both are disposed of; stretches
    // and spacings are items with no widget. The widgets are deleted later rather than at once,
    // because this may run inside the click of one of these very buttons. Hiding them first keeps
    // the old cards from showing under the new ones until then.
    while (QLayoutItem *it = col->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);
    // This stretch and the equal one at the end share the spare height, so the content sits in the
    // middle of the page.
    col->addStretch(1);
    if (!hay) {
        QFrame *banda = bandaSinCamarero();
        col->addWidget(banda, 0, Qt::AlignHCenter);
        banda->setFixedWidth(520);
    }
    // The cards' callbacks copy this pointer to the waiter screen, not a pointer to the local
    // variable, so they stay valid after this method returns.
    ComanderoScreen *p = &pantalla_;
    // Empty when no waiter is chosen; the workshop cards that pass the name on are disabled in
    // that case, so the empty name is not sent from them.
    const QString nombre = hay ? primerNombre(*camarero) : QString();
    QString pista;
    QList<QPushButton *> botones;
    // The workshop mode replaces the table and order cards altogether. Otherwise the orders card
    // is always there and the tables card depends on the settings: with tpvMesas false and a
    // waiter chosen, the page shows a single enabled card.
    if (config.modoApp == "qxtaller") {
        botones = botonesTaller(nombre, hay);
        pista = QStringLiteral("Alta de reparación / pedido o consulta de historial");
    } else {
        if (config.tpvMesas)
            botones << botonGrande(QStringLiteral("grandeMesas"), QStringLiteral("🍽"),
                                   QStringLiteral("Mesas"),
                                   QStringLiteral("Selecciona o abre una mesa"), kAzulMesa, hay,
                                   [p] { p->mostrarMesas(); });
        botones << botonGrande(QStringLiteral("grandePedidos"), QStringLiteral("🛍"),
                               QStringLiteral("Pedidos"), QStringLiteral("Para llevar y recogidas"),
                               kNaranjaPedido, hay, [p] { p->mostrarPedidos(); });
        pista = hay ? QStringLiteral("Elige cómo quieres empezar")
                    : QStringLiteral("Selecciona un camarero para empezar");
    }
    // A fixed width overrides the maximum set by botonGrande(), so the cards line up at 520
    // pixels, the same as the notice above them.
    for (QPushButton *b : botones) {
        b->setFixedWidth(520);
        col->addWidget(b, 0, Qt::AlignHCenter);
    }
    auto *lp = crearEtiqueta(pista, 13, false, cuerpo_, QStringLiteral("pistaComandero"));
    lp->setStyleSheet(
        QStringLiteral("color:%1").arg(cssColor(QXTheme::actual().colores().onSurfaceVariant)));
    col->addSpacing(8);
    col->addWidget(lp, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

// "Selecciona un camarero antes de continuar", with the button that opens the choice.
QFrame *InicioComanderoScreen::bandaSinCamarero() {
    const EsquemaColores &c = QXTheme::de(this).colores();
    auto *banda = new QFrame(cuerpo_);
    banda->setObjectName(QStringLiteral("bandaSinCamarero"));
    banda->setMaximumWidth(560);
    // The rule names the object, so the border and background stay on the band; a bare QFrame rule
    // would also apply to the labels inside it, as QLabel is a QFrame.
    banda->setStyleSheet(QStringLiteral("QFrame#bandaSinCamarero{background:%1;border:1px solid "
                                        "%2;border-radius:12px}")
                             .arg(cssColor(conOpacidad(kAmbarAviso, 0.12)),
                                  cssColor(conOpacidad(kAmbarAviso, 0.5))));
    auto *fila = new QHBoxLayout(banda);
    fila->setContentsMargins(14, 8, 8, 8);
    auto *t =
        crearEtiqueta(QStringLiteral("Selecciona un camarero antes de continuar"), 14, true, banda);
    // The 0.12 has to match the background's opacity above, since the text colour is worked out
    // against that tint over the page.
    t->setStyleSheet(QStringLiteral("color:%1;background:transparent")
                         .arg(cssColor(textoSobreTinte(kAmbarAviso, 0.12, c.fondo))));
    fila->addWidget(t, 1);
    auto *b = botonComandero(QStringLiteral("botonSeleccionarCamarero"),
                             QStringLiteral("Seleccionar"), kAmbarAviso, banda, true);
    connect(b, &QPushButton::clicked, this, [this] { pantalla_.mostrarCamarero(); });
    fila->addWidget(b);
    return banda;
}

// Workshop: new repair, new order or appointment, and the history.
QList<QPushButton *> InicioComanderoScreen::botonesTaller(const QString &nombre, bool hay) {
    ComanderoScreen *p = &pantalla_;
    QList<QPushButton *> botones;
    // The callbacks keep a pointer to the hooks and test each one when the card is tapped, not
    // when it is drawn. A hook set after the drawing therefore works without a redraw, and a hook
    // not set gives a notice instead. The hooks must outlive the cards.
    GanchosTpv &g = ganchosTpv(pantalla_.app().sesion);
    GanchosTpv *gp = &g;
    // The waiter's name is copied into the callback at drawing time; it stays current because a
    // change of waiter redraws the cards.
    botones << botonGrande(
        QStringLiteral("grandeReparacion"), QStringLiteral("🔧"), QStringLiteral("Alta reparación"),
        QStringLiteral("Registrar nuevo dispositivo"), kAzulMesa, hay, [p, gp, nombre] {
            if (gp->nuevaReparacion)
                gp->nuevaReparacion(p, nombre.toStdString());
            else
                mostrarError(p, QStringLiteral("Esta función no está "
                                               "disponible en esta versión"));
        });
    botones << botonGrande(QStringLiteral("grandePedidoCita"), QStringLiteral("📅"),
                           QStringLiteral("Alta pedido / cita"),
                           QStringLiteral("Registrar nuevo pedido o reserva de cita"),
                           kNaranjaPedido, hay, [p, gp, nombre] {
                               if (gp->nuevoPedidoCita)
                                   gp->nuevoPedidoCita(p, nombre.toStdString());
                               else
                                   mostrarError(p, QStringLiteral("Esta función no está "
                                                                  "disponible en esta versión"));
                           });
    // Active even with no waiter chosen: looking up the history passes no name to its hook, unlike
    // the two cards above.
    botones << botonGrande(QStringLiteral("grandeConsultas"), QStringLiteral("🔍"),
                           QStringLiteral("Consultas"),
                           QStringLiteral("Historial de reparaciones y pedidos"),
                           QColor::fromRgba(0xFF6A1B9A), true, [p, gp] {
                               if (gp->consultasTaller)
                                   gp->consultasTaller(p);
                               else
                                   mostrarError(p, QStringLiteral("Esta función no está "
                                                                  "disponible en esta versión"));
                           });
    return botones;
}

}  // namespace qx
