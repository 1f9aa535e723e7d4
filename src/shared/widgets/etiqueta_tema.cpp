/*
 * Makes labels in two ways. EtiquetaTema asks its colour function for a colour at each paint,
 * while the crearEtiqueta functions give a plain QLabel its font or style sheet once, when it is
 * made. The overloads that take a colour call the ones that do not and add to their result. Badges
 * first work out a pair of fill and text colours and then hand them on as CSS.
 */
#include "shared/widgets/etiqueta_tema.h"

#include <QPainter>
#include <QStyle>

#include <utility>

namespace qx {

EtiquetaTema::EtiquetaTema(const QString &texto, Color color, QWidget *parent)
    : QLabel(texto, parent), color_(std::move(color)) {}

void EtiquetaTema::reservarLinea() {
    reservarLinea_ = true;
    QSizePolicy p = sizePolicy();
    // A layout normally gives away the room of a hidden widget; this flag keeps it. It does not
    // help a label that is shown but empty, which is why the size hints are raised as well.
    p.setRetainSizeWhenHidden(true);
    setSizePolicy(p);
    updateGeometry();
}

QSize EtiquetaTema::conLineaReservada(QSize s) const {
    if (!reservarLinea_) return s;
    const QMargins m = contentsMargins();
    // With a line spacing of 16, contents margins of 2 above and below and a margin() of 1, the
    // height is at least 16 + 4 + 2 = 22. A taller hint, such as that of wrapped text, stays as it
    // is.
    s.setHeight(
        qMax(s.height(), fontMetrics().lineSpacing() + m.top() + m.bottom() + 2 * margin()));
    return s;
}

QSize EtiquetaTema::sizeHint() const { return conLineaReservada(QLabel::sizeHint()); }

QSize EtiquetaTema::minimumSizeHint() const { return conLineaReservada(QLabel::minimumSizeHint()); }

EtiquetaTema::Color EtiquetaTema::texto(qreal opacidad) {
    // The opacity is captured by value because the function is kept and called long after this
    // call has returned.
    return [opacidad](const QXTheme &t) { return t.textoAtenuado(opacidad); };
}

EtiquetaTema::Color EtiquetaTema::secundario() {
    return [](const QXTheme &t) { return t.colores().onSurfaceVariant; };
}

EtiquetaTema::Color EtiquetaTema::error() {
    // The error colour as text: the shade of it that reads on every page colour.
    return [](const QXTheme &t) {
        return legibleSobre(t.colores().error, t.colores().surfaceContainerHighest);
    };
}

void EtiquetaTema::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The colour goes into a copy of the palette, so the label's own palette never holds a colour
    // of an earlier look. QLabel::paintEvent is not called: the text is drawn here as plain
    // characters.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colorActual());
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) |
                      (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&p, contentsRect(), flags, pal, isEnabled(), text(),
                          QPalette::WindowText);
}

QFont fuenteEtiqueta(QFont base, int px, bool negrita) {
    // QFont takes pixel sizes above zero, so 0 or less keeps the size `base` came with.
    if (px > 0) base.setPixelSize(px);
    base.setBold(negrita);
    return base;
}

QLabel *crearEtiqueta(const QString &texto, const QFont &fuente, QWidget *padre,
                      const QString &nombre) {
    auto *l = new QLabel(texto, padre);
    l->setFont(fuente);
    if (!nombre.isEmpty()) l->setObjectName(nombre);
    return l;
}

QLabel *crearEtiqueta(const QString &texto, int px, bool negrita, QWidget *padre,
                      const QString &nombre) {
    auto *l = new QLabel(texto, padre);
    l->setFont(fuenteEtiqueta(l->font(), px, negrita));
    if (!nombre.isEmpty()) l->setObjectName(nombre);
    return l;
}

QLabel *crearEtiqueta(const QString &texto, const QFont &fuente, const QColor &color,
                      QWidget *padre, const QString &nombre) {
    QLabel *l = crearEtiqueta(texto, fuente, padre, nombre);
    // HexArgb keeps the transparency: red with alpha 128 is written #80ff0000, while a plain
    // name() would give #ff0000.
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                         .arg(color.name(QColor::HexArgb)));
    return l;
}

QLabel *crearEtiqueta(const QString &texto, int px, bool negrita, const QColor &color,
                      QWidget *padre, const QString &nombre) {
    QLabel *l = crearEtiqueta(texto, px, negrita, padre, nombre);
    // An invalid QColor still has a name, that of black, so without this test the label would turn
    // black.
    if (color.isValid())
        l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                             .arg(color.name(QColor::HexArgb)));
    return l;
}

QLabel *crearEtiqueta(const QString &texto, int px, QFont::Weight peso, const QColor &color,
                      QWidget *padre, const QString &nombre) {
    // Made as not bold first; the weight is then set on a copy of the label's font, which keeps
    // the size given by `px`.
    QLabel *l = crearEtiqueta(texto, px, false, color, padre, nombre);
    QFont f = l->font();
    f.setWeight(peso);
    l->setFont(f);
    return l;
}

QLabel *crearEtiquetaTenue(const QString &texto, QWidget *padre, bool ajustar) {
    // Coloured by the theme's secondary-text rule, so it follows a change of look.
    QLabel *l = crearEtiqueta(texto, padre, QStringLiteral("font-size: 12px;"));
    l->setProperty("qxSecundario", true);
    l->setWordWrap(ajustar);
    return l;
}

QLabel *crearEtiquetaError(QWidget *padre, const QString &nombre, int px) {
    auto *l = new EtiquetaTema(QString(), EtiquetaTema::error(), padre);
    l->setObjectName(nombre);
    if (px > 0) l->setFont(fuenteEtiqueta(l->font(), px, false));
    l->setWordWrap(true);
    l->reservarLinea();
    // A widget hidden explicitly stays hidden when its parent is shown, so the line waits for its
    // own show().
    l->hide();
    return l;
}

void conservarSitio(QWidget *caja, int alto) {
    QSizePolicy p = caja->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    caja->setSizePolicy(p);
    if (alto > 0) caja->setMinimumHeight(alto);
}

QLabel *crearEtiqueta(const QString &texto, QWidget *padre, const QString &css) {
    auto *l = new QLabel(texto, padre);
    if (!css.isEmpty()) l->setStyleSheet(css);
    return l;
}

QLabel *crearEtiqueta(const QString &texto, QWidget *padre, int px, int peso, const QString &css) {
    // `css` is placed last, so a size or weight repeated in it wins over the ones before it. It is
    // also the last arg(), so a % mark inside it is not taken for a placeholder.
    return crearEtiqueta(
        texto, padre,
        QStringLiteral("font-size: %1px; font-weight: %2; %3").arg(px).arg(peso).arg(css));
}

namespace {

// The badge's fill and text colours over the look `padre` is drawn in.
std::pair<QColor, QColor> coloresInsignia(const QColor &color, const QWidget *padre,
                                          RellenoInsignia relleno) {
    if (relleno == RellenoInsignia::Lleno) return {rellenoBajoBlanco(color), QColor(Qt::white)};
    // The tint is joined with the surface first, because the text shade has to be worked out
    // against the colour it will really lie on.
    const QColor tinte =
        pintadoSobre(QXTheme::de(padre).colores().surface, conOpacidad(color, 0.14));
    return {tinte, legibleSobre(color, tinte, 6.0)};
}

}  // namespace

QLabel *crearInsignia(const QString &texto, const QColor &color, QWidget *padre, int px,
                      RellenoInsignia relleno) {
    // Both colours are read from the look in force at this call and written into the style sheet
    // as fixed values.
    const auto [fondo, tinta] = coloresInsignia(color, padre, relleno);
    QLabel *l = crearEtiqueta(texto, padre, px, 700,
                              QStringLiteral("color: %1; background: %2; border-radius: 8px;"
                                             " padding: 2px 8px;")
                                  .arg(tinta.name(), fondo.name()));
    // Maximum stops a layout from stretching the badge past its size hint, and Fixed holds its
    // height.
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

QLabel *crearInsigniaCuadrada(const QString &texto, const QColor &color, int lado, QWidget *padre) {
    const auto [fondo, tinta] = coloresInsignia(color, padre, RellenoInsignia::Tinte);
    // Integer division: a side of 28 gives letters of 14 px, and so does a side of 29.
    QLabel *l = crearEtiqueta(texto, padre, lado / 2, 800,
                              QStringLiteral("color: %1; background: %2; border-radius: 10px;")
                                  .arg(tinta.name(), fondo.name()));
    l->setFixedSize(lado, lado);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace qx
