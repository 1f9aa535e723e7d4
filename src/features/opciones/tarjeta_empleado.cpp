/*
 * Builds one employee's card from a copy of the user taken at construction: dimmed avatar if
 * inactive, name with role badge, a row of hints, and the controls. The constructor lays out the
 * row and leaves the text column to construirTextos, which also fills pistas_ for later reading.
 * The controls change no data themselves; they are forwarded as the card's signals, and whoever
 * listens does the work. The card has no refresh, so showing changed data takes a new card.
 */
#include "features/opciones/tarjeta_empleado.h"

#include "core/platform/fuentes.h"
#include "core/util/tareas.h"
#include "features/comun/texto_legible.h"
#include "features/opciones/dialog_usuario.h"
#include "features/opciones/piezas_opciones.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

constexpr QRgb kAmbarUsuarios = 0xFFB07D04;

QToolButton *botonIcono(Icono i, const QColor &color, const QString &ayuda, QWidget *padre) {
    auto *b = new QToolButton(padre);
    b->setIcon(icono(i, color));
    b->setAutoRaise(true);
    b->setToolTip(ayuda);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

TarjetaEmpleado::TarjetaEmpleado(const QXUser &empleado, QWidget *parent)
    : QFrame(parent), empleado_(empleado) {
    setObjectName(QStringLiteral("tarjetaEmpleado"));
    setProperty("qxCard", true);
    // The selector names this object, so the paler border stays off the labels inside, which are
    // QFrames too.
    if (!empleado_.activo)
        setStyleSheet(
            QStringLiteral("QFrame#tarjetaEmpleado { border-color: rgba(128,128,128,0.25); }"));
    const EstiloRolEmpleado &rol = estiloRolEmpleado(empleado_.rol);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(14, 10, 10, 10);
    h->setSpacing(12);
    const std::optional<QString> avatarId =
        empleado_.avatarId ? std::optional<QString>(QString::fromStdString(*empleado_.avatarId))
                           : std::nullopt;
    auto *avatar =
        new AvatarEmpleado(avatarId, QString::fromStdString(empleado_.nombre), rol.color, 22, this);
    avatar->setObjectName(QStringLiteral("avatar"));
    // Only the picture fades here; construirTextos lowers the name's opacity to 0.4 by itself,
    // while the badge, hints and buttons keep full strength.
    if (!empleado_.activo) {
        auto *efecto = new QGraphicsOpacityEffect(avatar);
        efecto->setOpacity(0.35);
        avatar->setGraphicsEffect(efecto);
    }
    h->addWidget(avatar);
    h->addWidget(construirTextos(), 1);
    const EsquemaColores &c = QXTheme::actual().colores();
    editar_ = botonIcono(Icono::Lapiz, c.onSurface, QStringLiteral("Editar"), this);
    editar_->setObjectName(QStringLiteral("botonEditar"));
    connect(editar_, &QToolButton::clicked, this, &TarjetaEmpleado::editarPulsado);
    h->addWidget(editar_);
    activo_ = new QCheckBox(this);
    activo_->setObjectName(QStringLiteral("interruptorActivo"));
    activo_->setChecked(empleado_.activo);
    activo_->setToolTip(QStringLiteral("Activo"));
    // clicked is emitted for a user's action and not for setChecked(), so setting the switch from
    // code does not raise activoCambiado. By then the box has already flipped, but empleado_ still
    // holds the old value: the listener reads the new one from interruptorActivo().
    connect(activo_, &QCheckBox::clicked, this, &TarjetaEmpleado::activoCambiado);
    h->addWidget(activo_);
    eliminar_ = botonIcono(Icono::Papelera, c.error, QStringLiteral("Eliminar"), this);
    eliminar_->setObjectName(QStringLiteral("botonEliminar"));
    connect(eliminar_, &QToolButton::clicked, this, &TarjetaEmpleado::eliminarPulsado);
    h->addWidget(eliminar_);
}

QWidget *TarjetaEmpleado::construirTextos() {
    const EstiloRolEmpleado &rol = estiloRolEmpleado(empleado_.rol);
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(8);
    auto *nombre = new EtiquetaTema(QString::fromStdString(empleado_.nombre),
                                    EtiquetaTema::texto(empleado_.activo ? 1.0 : 0.4), w);
    nombre->setObjectName(QStringLiteral("nombreEmpleado"));
    nombre->setFont(fuenteTitulo(15, 700));
    fila->addWidget(nombre);
    auto *insignia = crearInsignia(rol.etiqueta, rol.color, w);
    insignia->setObjectName(QStringLiteral("insigniaRol"));
    fila->addWidget(insignia);
    fila->addStretch();
    v->addLayout(fila);
    auto *pistas = new QHBoxLayout;
    pistas->setSpacing(12);
    // A PIN that is present but empty counts as not set.
    const bool tienePin = empleado_.pin && !empleado_.pin->empty();
    // Both branches have to yield the same pair type, which is why the green is wrapped in a
    // QColor. The PIN hint is there in either case and comes first: an employee with a PIN, a role
    // that opens the till and tieneFichaje gets three hints, one with none of these just "Sin
    // PIN".
    std::vector<std::pair<QString, QColor>> lineas{
        tienePin
            ? std::pair{QStringLiteral("🔒 PIN configurado"), QColor(kVerdeUsuarios)}
            : std::pair{QStringLiteral("🔓 Sin PIN"), QXTheme::actual().colores().onSurfaceVariant}};
    if (rol.abreCaja)
        lineas.emplace_back(QStringLiteral("Puede abrir caja"), QColor(kVerdeUsuarios));
    if (empleado_.tieneFichaje)
        lineas.emplace_back(QStringLiteral("Ficha"), QColor(kAmbarUsuarios));
    for (const auto &[texto, color] : lineas) {
        // The labels belong to w; pistas_ only refers to them, in display order, so that pistas()
        // can read their texts back.
        pistas_ << crearEtiqueta(texto, 12, false, textoSobreSuperficie(color), w,
                                 QStringLiteral("pista"));
        pistas->addWidget(pistas_.last());
    }
    pistas->addStretch();
    v->addLayout(pistas);
    return w;
}

QStringList TarjetaEmpleado::pistas() const {
    QStringList out;
    for (QLabel *l : pistas_) out << l->text();
    return out;
}

}  // namespace qx
