/*
 * Draws employee avatars and lets the user choose one. A stored identifier is looked up in a fixed
 * list of presets; a match gives an emoji, while no identifier or an unknown one makes the avatar
 * fall back to the initial of the name. The picker keeps its own current choice, opens a dialog on
 * a click or key press, and takes the result back through callbacks that store it, repaint and
 * then notify the owner. The emoji font used by both widgets is corrected by a factor measured
 * once, so drawing needs the GUI application to be running.
 */
#include "shared/widgets/avatar_empleado.h"

#include "core/platform/fuentes.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/dialog_selector_avatar.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace qx {

namespace {

// Spelling emoji as code points keeps their invisible parts in view: 0x200D joins the neighbouring
// pictures into one, and 0xFE0F asks for the emoji form of the sign before it. Code points above
// 0xFFFF become two UTF-16 units, so the first preset is five units long.
QString puntos(std::initializer_list<char32_t> codigos) {
    const std::u32string s(codigos);
    return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// The colour emoji font at a font size of `px`. The emoji font is made of bitmaps, and
// Qt scales them to the pixel size asked for, while its em is smaller than its glyphs
// (an emoji advances 1.245 em). The pixel size is corrected so that an emoji "of font
// size px" has the size it has in any text engine that measures by the em.
QFont fuenteEmoji(qreal px) {
    // Measured on the first call and reused for every later size.
    static const qreal correccion = [] {
        QFont referencia(familias::emoji);
        referencia.setPixelSize(100);
        const qreal avance =
            QFontMetricsF(referencia).horizontalAdvance(QString::fromUcs4(U"\U0001F600", 1));
        // At 100 px the wanted advance is 1.245 × 100 = 124.5. A measured 100 gives a factor of
        // 1.245; a measured 200 would give 0.62 and is held at 0.8. A font that reports no advance
        // is left uncorrected, which also avoids dividing by zero.
        return avance > 0 ? qBound(0.8, 124.5 / avance, 1.5) : 1.0;
    }();
    QFont f(familias::emoji);
    // Qt takes only whole pixel sizes above zero, hence the rounding and the minimum of 1.
    f.setPixelSize(qMax(1, qRound(px * correccion)));
    return f;
}

// The ids are what employee records store, so renaming one makes the records that hold it show the
// initial instead. The labels can change freely.
const QList<EmpleadoAvatar> &EmpleadoAvatarRegistry::avatares() {
    static const QList<EmpleadoAvatar> lista = {
        {QStringLiteral("peluquera"), puntos({0x1F487, 0x200D, 0x2640, 0xFE0F}),
         QStringLiteral("Peluquera")},
        {QStringLiteral("peluquero"), puntos({0x1F487, 0x200D, 0x2642, 0xFE0F}),
         QStringLiteral("Peluquero")},
        {QStringLiteral("tecnica"), puntos({0x1F469, 0x200D, 0x1F4BB}),
         QStringLiteral("Técnica IT")},
        {QStringLiteral("tecnico"), puntos({0x1F468, 0x200D, 0x1F4BB}),
         QStringLiteral("Técnico IT")},
        {QStringLiteral("mecanica"), puntos({0x1F469, 0x200D, 0x1F527}),
         QStringLiteral("Mecánica")},
        {QStringLiteral("mecanico"), puntos({0x1F468, 0x200D, 0x1F527}),
         QStringLiteral("Mecánico")},
        {QStringLiteral("directiva"), puntos({0x1F469, 0x200D, 0x1F4BC}),
         QStringLiteral("Directiva")},
        {QStringLiteral("directivo"), puntos({0x1F468, 0x200D, 0x1F4BC}),
         QStringLiteral("Directivo")},
        {QStringLiteral("camarera"), puntos({0x1F469, 0x200D, 0x1F373}),
         QStringLiteral("Camarera")},
        {QStringLiteral("camarero"), puntos({0x1F468, 0x200D, 0x1F373}),
         QStringLiteral("Camarero")},
    };
    return lista;
}

// An id that matches no preset gives the same answer as no id, so callers need no separate case
// for outdated values.
std::optional<QString> EmpleadoAvatarRegistry::emojiPara(const std::optional<QString> &id) {
    if (!id) return std::nullopt;
    for (const EmpleadoAvatar &a : avatares())
        if (a.id == *id) return a.emoji;
    return std::nullopt;
}

QLabel *avatarInicial(const QString &nombre, const QColor &color, int lado, QWidget *padre,
                      bool circulo) {
    auto *a = new QLabel(AvatarEmpleado::inicial(nombre), padre);
    a->setFixedSize(lado, lado);
    a->setAlignment(Qt::AlignCenter);
    // Lets clicks through to the widget underneath, so a clickable row or card still reacts when
    // its avatar is pressed.
    a->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The background is written as #AARRGGBB because the plain colour name would drop the 12 %
    // opacity. With lado 40 the circle has radius 20 and the letter is 16 px; lado must be at
    // least 10 for the font size to stay above zero.
    a->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px;"
                                    " font-weight: 700; font-size: %4px; }")
                         .arg(conOpacidad(color, 0.12).name(QColor::HexArgb), color.name())
                         .arg(circulo ? lado / 2 : 10)
                         .arg(lado / 2 - 4));
    return a;
}

// ---------------------------------------------------------------------------------------
// AvatarEmpleado

AvatarEmpleado::AvatarEmpleado(std::optional<QString> avatarId, QString nombre, QColor color,
                               qreal radius, QWidget *parent)
    : QWidget(parent), avatarId_(std::move(avatarId)), nombre_(std::move(nombre)), color_(color),
      radius_(radius) {
    // Rounded up so that a fractional radius is not clipped: 17.3 needs 34.6 px and gets 35.
    const int lado = qCeil(2 * radius_);
    setFixedSize(lado, lado);
}

QString AvatarEmpleado::inicial(const QString &nombre) {
    const QString n = nombre.trimmed();
    if (n.isEmpty()) return QStringLiteral("?");
    // The first character as the user sees it: an emoji written with two UTF-16 units or
    // joined from several, a letter followed by its combining accent.
    QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, n);
    // The boundary is a position in UTF-16 units. If none is found the result is -1, and the first
    // unit is taken.
    const qsizetype fin = letras.toNextBoundary();
    // Composing last turns a letter plus a combining accent into one character where Unicode has
    // it, so "e" with a separate acute accent ends as a single "É".
    return n.left(fin > 0 ? fin : 1).toUpper().normalized(QString::NormalizationForm_C);
}

// Makes the same choice as paintEvent, which repeats the lookup because the font and the tint also
// depend on it.
QString AvatarEmpleado::contenido() const {
    if (const auto emoji = EmpleadoAvatarRegistry::emojiPara(avatarId_)) return *emoji;
    return inicial(nombre_);
}

void AvatarEmpleado::setColor(const QColor &color) {
    // The tint and text colour are derived from color_ at each paint, so storing it and asking for
    // a repaint is enough.
    color_ = color;
    update();
}

QSize AvatarEmpleado::sizeHint() const {
    const int lado = qCeil(2 * radius_);
    return {lado, lado};
}

void AvatarEmpleado::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centred with the exact radius, not the rounded widget size: radius 17.3 in a 35 px widget
    // starts at 0.2 and is 34.6 wide.
    const QRectF circulo(QPointF(width() / 2.0 - radius_, height() / 2.0 - radius_),
                         QSizeF(2 * radius_, 2 * radius_));
    const auto emoji = EmpleadoAvatarRegistry::emojiPara(avatarId_);
    p.setPen(Qt::NoPen);
    p.setBrush(conOpacidad(color_, emoji ? 0.06 : 0.12));
    p.drawEllipse(circulo);
    if (emoji) {
        p.setFont(fuenteEmoji(0.88 * radius_));
        // The pen was switched off for the disc, and text is not drawn without one.
        p.setPen(color_);
        p.drawText(circulo, Qt::AlignCenter, *emoji);
    } else {
        p.setFont(fuenteTitulo(0.77 * radius_, 700));
        p.setPen(color_);
        p.drawText(circulo, Qt::AlignCenter, inicial(nombre_));
    }
}

// ---------------------------------------------------------------------------------------
// AvatarEmpleadoPicker

AvatarEmpleadoPicker::AvatarEmpleadoPicker(std::optional<QString> avatarId, OnChanged onChanged,
                                           QWidget *parent)
    : QWidget(parent), seleccionado_(std::move(avatarId)), onChanged_(std::move(onChanged)) {
    setFixedSize(80, 80);
    setCursor(Qt::PointingHandCursor);
    // Lets the field take focus by Tab as well as by click; without focus keyPressEvent would not
    // be reached.
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Elegir avatar"));
}

void AvatarEmpleadoPicker::paintEvent(QPaintEvent *) {
    const EsquemaColores &c = QXTheme::de(this).colores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moved in by half the 1 px pen, so the outline fills the edge pixels and is not cut off.
    const QRectF circulo = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(conOpacidad(c.primary, 0.30), 1));
    p.setBrush(conOpacidad(c.onSurface, 0.05));
    p.drawEllipse(circulo);

    if (const auto emoji = EmpleadoAvatarRegistry::emojiPara(seleccionado_)) {
        p.setFont(fuenteEmoji(42));
        p.setPen(c.onSurface);
        p.drawText(rect(), Qt::AlignCenter, *emoji);
    } else {
        const QColor tenue = c.onSurfaceVariant;
        // Fixed positions for the 80 px field: 26 + 28 + 26 centres the face, and the caption
        // starts at 46, just below the icon's end at 44.
        pintarIcono(p, Icono::Cara, QRectF(26, 16, 28, 28), tenue);
        p.setPen(tenue);
        p.setFont(fuenteTexto(11, 500));
        p.drawText(QRectF(0, 46, width(), 16), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("Avatar"));
    }

    // The pencil badge at the lower right.
    const QRectF insignia(width() - 26, height() - 26, 26, 26);
    // A ring in the surface colour separates the badge from the circle it overlaps.
    p.setPen(QPen(c.surface, 2));
    p.setBrush(c.primary);
    // Inset by half the 2 px pen, so the ring's outer edge stays within the 26 px badge and the
    // widget.
    p.drawEllipse(insignia.adjusted(1, 1, -1, -1));
    // Seven pixels off each side leave a 12 px pencil.
    pintarIcono(p, Icono::Lapiz, insignia.adjusted(7, 7, -7, -7), Qt::white);
}

void AvatarEmpleadoPicker::mouseReleaseEvent(QMouseEvent *event) {
    // Acts on release, so sliding off the field before letting go cancels the click. The test uses
    // the whole 80 px square, corners included.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        mostrarGrid();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AvatarEmpleadoPicker::keyPressEvent(QKeyEvent *event) {
    // Return is the main key and Enter the keypad one. Other keys go on to the base class, so the
    // surrounding form can still handle them.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        mostrarGrid();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The new choice is stored before the callback runs, so an owner that calls seleccionado() from it
// sees the new value. An empty id means the avatar was removed. Choosing the current preset again
// also notifies.
void AvatarEmpleadoPicker::elegir(std::optional<QString> id) {
    seleccionado_ = std::move(id);
    update();
    if (onChanged_) onChanged_(seleccionado_);
}

void AvatarEmpleadoPicker::mostrarGrid() {
    // The callbacks hold a guarded pointer because the field may be destroyed before they run; the
    // choice is then dropped.
    QPointer<AvatarEmpleadoPicker> yo(this);
    auto *dialogo = new DialogSelectorAvatar(
        this, seleccionado_,
        [yo](const QString &id) {
            if (yo) yo->elegir(id);
        },
        [yo] {
            if (yo) yo->elegir(std::nullopt);
        });
    // The dialog deletes itself when closed, so its pointer must not be kept beyond this method.
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->abrir();
}

}  // namespace qx
