/*
 * Builds a popup that shows the registry's avatars as a grid of clickable tiles, above a row with
 * a cancel button and, when a selection was passed in, a remove button. The constructor assembles
 * everything once, and the outcome leaves through two callbacks rather than through a stored
 * value. Clicking a tile or the remove button runs its callback first, with the dialog still open,
 * and then accepts; cancelling rejects without running either. The tile marked as chosen is fixed
 * at construction, since a click ends the dialog instead of moving the mark.
 */
#include "shared/widgets/dialog_selector_avatar.h"

#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace qx {

namespace {

// One preset: a rounded square of 52 with the emoji at 28 and its label as tooltip.
class TileAvatar : public QAbstractButton {
public:
    static constexpr int lado = 52;

    // The chosen state is also published as a dynamic property, readable through QObject by code
    // that cannot name this file-local type. WA_Hover makes Qt repaint on enter and leave, which
    // paintEvent needs for its underMouse() fill to stay current.
    TileAvatar(const EmpleadoAvatar &avatar, bool elegido, QWidget *parent)
        : QAbstractButton(parent), emoji_(avatar.emoji), elegido_(elegido) {
        setObjectName(QStringLiteral("avatar_") + avatar.id);
        setProperty("elegido", elegido);
        setToolTip(avatar.etiqueta);
        setFixedSize(lado, lado);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    bool elegido() const { return elegido_; }

protected:
    void paintEvent(QPaintEvent *) override {
        const EsquemaColores &c = QXTheme::de(this).colores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QRectF r = QRectF(rect());
        // The outline is inset by half its pen width, because a stroke straddles its path: with
        // the 2-wide pen the path runs from 1 to 51 and the stroke fills 0 to 52, so nothing is
        // clipped at the widget's edge.
        if (elegido_) {
            r.adjust(1, 1, -1, -1);
            p.setPen(QPen(c.primary, 2));
            p.setBrush(conOpacidad(c.primary, 0.10));
        } else {
            r.adjust(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(conOpacidad(c.onSurface, 0.12), 1));
            p.setBrush(underMouse() ? conOpacidad(c.onSurface, 0.05) : QColor(Qt::transparent));
        }
        p.drawRoundedRect(r, 12, 12);
        p.setFont(fuenteEmoji(28));
        p.setPen(c.onSurface);
        p.drawText(rect(), Qt::AlignCenter, emoji_);
    }

private:
    QString emoji_;
    bool elegido_;
};

}  // namespace

// `onSeleccionar` must be callable, as an empty std::function throws when invoked; `onQuitar` is
// needed only when `seleccionado` holds a value.
DialogSelectorAvatar::DialogSelectorAvatar(QWidget *parent,
                                           const std::optional<QString> &seleccionado,
                                           std::function<void(const QString &)> onSeleccionar,
                                           std::function<void()> onQuitar)
    : DialogRedondeado(parent, 20, true) {
    setObjectName(QStringLiteral("dialogoSelectorAvatar"));
    const QXTheme &tema = QXTheme::de(parent);
    auto *titulo = new QLabel(QStringLiteral("Elige un avatar"), this);
    titulo->setObjectName(QStringLiteral("tituloSelectorAvatar"));
    titulo->setFont(tema.fuente(EstiloTexto::TitleLarge));
    contenido()->addWidget(titulo);
    contenido()->addSpacing(18);

    constexpr int ancho = 300;
    constexpr int hueco = 10;
    // Five per row: (300 + 10) / (52 + 10) = 5, and 5 tiles with 4 gaps fill exactly 300. The
    // extra gap in the dividend makes up for the last tile having none after it.
    const int porFila = (ancho + hueco) / (TileAvatar::lado + hueco);
    auto *cuerpo = new QWidget(this);
    cuerpo->setObjectName(QStringLiteral("rejillaAvatares"));
    cuerpo->setFixedWidth(ancho);
    auto *rejilla = new QGridLayout(cuerpo);
    rejilla->setContentsMargins(0, 0, 0, 0);
    rejilla->setHorizontalSpacing(hueco);
    rejilla->setVerticalSpacing(hueco);
    rejilla->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const auto &avatares = EmpleadoAvatarRegistry::avatares();
    for (int i = 0; i < avatares.size(); ++i) {
        const EmpleadoAvatar &a = avatares[i];
        // An id that matches no avatar leaves every tile unmarked, yet the remove button still
        // appears.
        auto *tile = new TileAvatar(a, seleccionado && *seleccionado == a.id, cuerpo);
        const QString id = a.id;
        connect(tile, &QAbstractButton::clicked, this, [this, onSeleccionar, id] {
            // The callback may destroy the dialog, so accept() is reached through a QPointer,
            // which turns null in that case.
            QPointer<QDialog> yo(this);
            onSeleccionar(id);
            if (yo) yo->accept();
        });
        // Fills row by row: index 7 lands in row 1, column 2.
        rejilla->addWidget(tile, i / porFila, i % porFila);
    }
    contenido()->addWidget(cuerpo);
    contenido()->addSpacing(20);

    auto *botones = new QHBoxLayout;
    botones->setSpacing(8);
    botones->addStretch(1);
    if (seleccionado) {
        auto *quitar = new QPushButton(QStringLiteral("Quitar avatar"), this);
        quitar->setObjectName(QStringLiteral("botonQuitarAvatar"));
        quitar->setProperty("qxVariante", QStringLiteral("texto"));
        quitar->setIcon(icono(Icono::Papelera, tema.colores().error, 18));
        // The error colour wins over the text button's accent.
        quitar->setStyleSheet(
            QStringLiteral("color: %1;")
                .arg(legibleSobre(tema.colores().error, tema.colores().surfaceContainerHighest)
                         .name()));
        // Same order and same guard as the tiles: callback first, then accept() if the dialog
        // survived it.
        connect(quitar, &QPushButton::clicked, this, [this, onQuitar] {
            QPointer<QDialog> yo(this);
            onQuitar();
            if (yo) yo->accept();
        });
        botones->addWidget(quitar);
    }
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("botonCancelar"));
    cancelar->setProperty("qxVariante", QStringLiteral("texto"));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    botones->addWidget(cancelar);
    contenido()->addLayout(botones);
}

}  // namespace qx
