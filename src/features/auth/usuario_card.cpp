/*
 * Builds and paints one employee's button. The constructor stacks avatar, name, role pill and lock
 * mark in a centred column, taking colour and label from the role style and the lock from whether
 * the employee has a PIN. The children only display: mouse events pass through them, so the button
 * underneath handles clicks and paints its own hover, press and focus looks.
 */
#include "features/auth/usuario_card.h"

#include "features/auth/seleccion_usuario_screen.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/etiqueta_recortada.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qx {

UsuarioCard::UsuarioCard(const QXUser &u, QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("tarjetaUsuario"));
    setProperty("empleadoId", QString::fromStdString(u.id));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on pointer enter and leave; paintEvent reads underMouse() and would
    // otherwise show a stale tint.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromStdString(u.nombre));
    const QXTheme &tema = QXTheme::de(this);
    const auto estilo = SeleccionUsuarioScreen::estiloRol(u.rol);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 12, 10, 12);
    col->setSpacing(6);
    col->addStretch();
    const std::optional<QString> avatar =
        u.avatarId ? std::optional<QString>(QString::fromStdString(*u.avatarId)) : std::nullopt;
    auto *av = new AvatarEmpleado(avatar, QString::fromStdString(u.nombre), estilo.color, 30, this);
    av->setObjectName(QStringLiteral("avatarEmpleado"));
    col->addWidget(av, 0, Qt::AlignHCenter);

    auto *nombre = new EtiquetaRecortada(QString::fromStdString(u.nombre), this);
    // A tiny minimum lets the layout squeeze a long name instead of widening the card.
    nombre->setMinimumWidth(10);
    nombre->setObjectName(QStringLiteral("nombreEmpleado"));
    QFont fn = tema.fuente(EstiloTexto::TitleMedium);
    fn.setBold(true);
    nombre->setFont(fn);
    nombre->setAlignment(Qt::AlignCenter);
    col->addWidget(nombre);

    auto *rol = new QLabel(estilo.etiqueta, this);
    rol->setObjectName(QStringLiteral("rolEmpleado"));
    rol->setFont(tema.fuente(EstiloTexto::LabelSmall));
    const QColor fondo = conOpacidad(estilo.color, 0.12);
    rol->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 8px;"
                       " padding: 2px 10px; }")
            .arg(estilo.color.name())
            .arg(fondo.red())
            .arg(fondo.green())
            .arg(fondo.blue())
            .arg(fondo.alphaF(), 0, 'f', 3));
    col->addWidget(rol, 0, Qt::AlignHCenter);

    const bool conPin = SeleccionUsuarioScreen::tienePin(u);
    // An admin or encargado without a PIN gets the amber open lock; other roles without one get an
    // empty square of the same size.
    const bool exigePin = u.rol == UserRole::admin || u.rol == UserRole::encargado;
    if (conPin || exigePin) {
        auto *candado = vistaIcono(
            conPin ? Icono::CandadoLleno : Icono::CandadoLlenoAbierto,
            conPin ? conOpacidad(tema.colores().onSurface, 0.4) : QColor(colores::ambar), 14, this);
        candado->setObjectName(QStringLiteral("candado"));
        candado->setProperty("tipo",
                             conPin ? QStringLiteral("cerrado") : QStringLiteral("abierto"));
        col->addWidget(candado, 0, Qt::AlignHCenter);
    } else {
        auto *hueco = new QWidget(this);  // keeps the cards' contents level
        hueco->setFixedSize(14, 14);
        col->addWidget(hueco, 0, Qt::AlignHCenter);
    }
    col->addStretch();
    // Must stay last: it reaches only children that already exist, and a widget added later could
    // take the hover and clicks meant for the button.
    for (QWidget *w : findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void UsuarioCard::paintEvent(QPaintEvent *) {
    const EsquemaColores &c = QXTheme::de(this).colores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1-pixel border centred on this outline falls inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? QColor(colores::acento) : conOpacidad(c.onSurface, 0.12),
                  hasFocus() ? 2 : 1));
    p.setBrush(c.surface);
    p.drawRoundedRect(r, 14, 14);
    // The tint goes over the finished card, and pressed (0.08) wins over hovered (0.04).
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(c.onSurface, isDown() ? 0.08 : 0.04));
        p.drawRoundedRect(r, 14, 14);
    }
}

void UsuarioCard::keyPressEvent(QKeyEvent *e) {
    // The base class clicks on Space but not on these two keys.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

}  // namespace qx
