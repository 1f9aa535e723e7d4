/*
 * Paints three kinds of strip button by hand and measures them with the same paddings, gaps and
 * fonts helpers, so the size hints fit what is drawn. Setters store new data and ask for a
 * repaint; the paint code then reads the state again through the getters for lines and colours.
 * Theme colours and fonts are looked up at each use rather than kept, so a change of look needs
 * nothing updated here. The till chip also owns a timer that repaints it while the till is open,
 * because its elapsed time changes without new data.
 */
#include "features/home/strip_action_btn.h"

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "core/util/duracion.h"
#include "core/util/fechas.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace qx::strip {

namespace {

constexpr qreal kRadioStripComponentes = 10.0;
constexpr qreal kBorde = 2.5;
constexpr int kRellenoH = 12;
constexpr int kRellenoV = 8;
constexpr int kIcono = 14;
constexpr int kSeparacionIcono = 6;
constexpr int kEntreLineas = 2;

// Shared by both size hints and paintEvent of StripActionBtn; measuring with another font than the
// one drawn would cut labels that were given enough room.
QFont fuenteEtiqueta() { return fuenteTexto(12, 700); }

// The second line of every piece: the theme's secondary text, which reads at 4.5:1 on
// the strip's surface in both looks (the small-label style's 40 % would not).
QColor colorSegundaLinea(const QXTheme &t) { return t.colores().onSurfaceVariant; }

// The rounded frame every piece of the strip is drawn in.
void pintarMarco(QPainter &p, const QRectF &r, const QColor &fondo, const QColor &borde) {
    // A pen is centred on its path, so the path is moved in by half its width, 1.25 px on each
    // side. Drawn on `r` itself, the outer half of the border would fall outside the widget and be
    // clipped.
    const QRectF dentro = r.adjusted(kBorde / 2, kBorde / 2, -kBorde / 2, -kBorde / 2);
    p.setPen(QPen(borde, kBorde));
    p.setBrush(fondo);
    p.drawRoundedRect(dentro, kRadioStripComponentes, kRadioStripComponentes);
}

// Two lines of text stacked and centred vertically inside `r` (already without the
// padding): the first drawn by `primera`, the second in the small label style.
int altoDosLineas(const QFont &primera, const QFont &segunda) {
    // Leaves out the vertical padding: the size hints add 2 * kRellenoV to it, while the paint
    // code subtracts it from the real height to centre the lines.
    return QFontMetrics(primera).height() + kEntreLineas + QFontMetrics(segunda).height();
}

// The text cut with an ellipsis only when it does not fit (elidedText also cuts a text
// exactly as wide as the room).
QString recortar(const QFontMetrics &m, const QString &texto, int ancho) {
    if (m.horizontalAdvance(texto) <= ancho) return texto;
    return m.elidedText(texto, Qt::ElideRight, ancho);
}

}  // namespace

// secsTo compares instants, so the two times may be in different time zones. The difference is
// negative when `desde` is ahead and goes on unclamped, so formatearDuracion has to deal with it.
QString tiempoTranscurrido(const QDateTime &desde, const QDateTime &ahora) {
    return formatearDuracion(desde.secsTo(ahora), FormaDuracion::Reloj);
}

// ---------------------------------------------------------------- StripActionBtn

StripActionBtn::StripActionBtn(Icono icono, const QString &etiqueta, const QString &subetiqueta,
                               std::optional<QColor> color, QWidget *parent)
    : QAbstractButton(parent), icono_(icono), subetiqueta_(subetiqueta), color_(color) {
    // The label is kept only as the button's own text, which etiqueta() and the painting read
    // back, so there is no second copy to keep in step.
    setText(etiqueta);
    setCursor(Qt::PointingHandCursor);
    // The height stays at the hint, while the width may shrink down to minimumSizeHint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StripActionBtn::setTextos(const QString &etiqueta, const QString &subetiqueta) {
    // Equal texts end here, so callers may repeat the same values without causing a new layout or
    // repaint.
    if (etiqueta == text() && subetiqueta == subetiqueta_) return;
    setText(etiqueta);
    subetiqueta_ = subetiqueta;
    // Both texts count in sizeHint, so the layout has to ask for it again; update() alone would
    // repaint in the old width.
    updateGeometry();
    update();
}

QColor StripActionBtn::colorContenido() const {
    const EsquemaColores &c = QXTheme::de(this).colores();
    // A colour of its own is drawn in the shade of it that reads on the surface.
    return color_ ? legibleSobre(*color_, c.surfaceContainerHighest) : c.onSurface;
}

QColor StripActionBtn::colorBorde() const {
    // The border takes the raw colour, not the legible shade used for icon and label.
    return color_ ? conOpacidad(*color_, 0.60)
                  : conOpacidad(QXTheme::de(this).colores().onSurface, 0.25);
}

// The wider of the two rows decides the width. With a label of 60 px and a second line of 90 px,
// the first row is 14 + 6 + 60 = 80, so the width is 90 + 24 = 114. With font heights of 15 and 13
// the height is 15 + 2 + 13 + 16 = 46.
QSize StripActionBtn::sizeHint() const {
    const QXTheme &t = QXTheme::de(this);
    const QFontMetrics fe(fuenteEtiqueta());
    const QFontMetrics fs(t.fuente(EstiloTexto::LabelSmall));
    const int fila = kIcono + kSeparacionIcono + fe.horizontalAdvance(text());
    const int ancho = qMax(fila, fs.horizontalAdvance(subetiqueta_)) + 2 * kRellenoH;
    const int alto = qMax(kIcono, fe.height()) + kEntreLineas + fs.height() + 2 * kRellenoV;
    return {ancho, alto};
}

// Room for the icon and the whole label; only the second line may be cut. In the sizeHint example
// that is 80 + 24 = 104 instead of 114.
QSize StripActionBtn::minimumSizeHint() const {
    const QSize s = sizeHint();
    const QFontMetrics fe(fuenteEtiqueta());
    return {
        qMin(s.width(), kIcono + kSeparacionIcono + fe.horizontalAdvance(text()) + 2 * kRellenoH),
        s.height()};
}

void StripActionBtn::paintEvent(QPaintEvent *) {
    const QXTheme &t = QXTheme::de(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    pintarMarco(p, rect(), t.colores().surface, colorBorde());

    const QFont fe = fuenteEtiqueta();
    const QFont fs = t.fuente(EstiloTexto::LabelSmall);
    const QFontMetrics me(fe);
    const QFontMetrics ms(fs);
    const QRect area = rect().adjusted(kRellenoH, 0, -kRellenoH, 0);
    const int altoFila = qMax(kIcono, me.height());
    // Centred in the real height, so a taller button keeps its text in the middle. At the hinted
    // height of 46, with rows of 15 and 13, this gives (46 - 30) / 2 = 8, which is kRellenoV.
    const int arriba = (height() - (altoFila + kEntreLineas + ms.height())) / 2;

    const QColor c = colorContenido();
    pintarIcono(p, icono_, QRectF(area.left(), arriba + (altoFila - kIcono) / 2.0, kIcono, kIcono),
                c);
    p.setFont(fe);
    p.setPen(c);
    const QRect rEtiqueta(area.left() + kIcono + kSeparacionIcono, arriba,
                          area.width() - kIcono - kSeparacionIcono, altoFila);
    p.drawText(rEtiqueta, Qt::AlignLeft | Qt::AlignVCenter,
               recortar(me, text(), rEtiqueta.width()));

    p.setFont(fs);
    p.setPen(colorSegundaLinea(t));
    const QRect rSub(area.left(), arriba + altoFila + kEntreLineas, area.width(), ms.height());
    p.drawText(rSub, Qt::AlignLeft | Qt::AlignVCenter, recortar(ms, subetiqueta_, rSub.width()));
}

// ---------------------------------------------------------------- CajaChip

CajaChip::CajaChip(const CajaState &caja, QWidget *parent)
    : QAbstractButton(parent), caja_(caja), refresco_(new QTimer(this)) {
    setCursor(Qt::PointingHandCursor);
    refresco_->setInterval(kRefrescoMs);
    // QWidget::update has several overloads; qOverload<>() picks the one without arguments, which
    // the timeout signal needs.
    connect(refresco_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // setCaja starts the timer only on a change from closed to open, so a chip created with an
    // open till has to start it here.
    if (caja_.abierta) refresco_->start();
}

void CajaChip::setCaja(const CajaState &caja) {
    // Read before caja_ is replaced, or the change of state could not be seen.
    const bool antes = caja_.abierta;
    caja_ = caja;
    if (!antes && caja_.abierta) {
        refresco_->stop();
        refresco_->start();
    } else if (antes && !caja_.abierta) {
        refresco_->stop();
    }
    // Repaints even when open or closed stays the same, since the opening time may have changed.
    update();
}

QString CajaChip::lineaPrincipal() const {
    return caja_.abierta ? QStringLiteral("Abierta") : QStringLiteral("Cerrada");
}

QString CajaChip::transcurrido() const {
    // conHora() must come first: the next line dereferences the optional opening time, which an
    // open till may lack.
    if (!conHora()) return {};
    return tiempoTranscurrido(*caja_.abiertaEn, Clock::actual().now());
}

QString CajaChip::lineaSecundaria() const {
    if (!conHora()) return QStringLiteral("Caja");
    return QStringLiteral("Caja · desde ") +
           caja_.abiertaEn->toLocalTime().toString(QStringLiteral("HH:mm"));
}

QColor CajaChip::colorEstado() const {
    const auto &c = QXTheme::de(this).colores();
    return caja_.abierta ? c.secondary : c.error;
}

QColor CajaChip::colorBorde() const {
    const auto &c = QXTheme::de(this).colores();
    // A closed till has its text in the error colour but a neutral frame.
    return caja_.abierta ? conOpacidad(c.secondary, 0.70) : c.outline;
}

QSize CajaChip::sizeHint() const {
    // The width is fixed at 220 whatever the texts say, so long lines are cut when painted. The
    // two fonts must match the first and second lines of paintEvent.
    const QXTheme &t = QXTheme::de(this);
    return {220, altoDosLineas(fuenteTitulo(15, 700), t.fuente(EstiloTexto::LabelSmall)) +
                     2 * kRellenoV};
}

void CajaChip::paintEvent(QPaintEvent *) {
    const QXTheme &t = QXTheme::de(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    pintarMarco(p, rect(), t.colores().surface, colorBorde());

    const QFont f1 = fuenteTitulo(15, 700);
    const QFont f2 = fuenteTitulo(11, 600);
    const QFont fs = t.fuente(EstiloTexto::LabelSmall);
    const QFontMetrics m1(f1);
    const QFontMetrics m2(f2);
    const QFontMetrics ms(fs);
    const QRect area = rect().adjusted(kRellenoH, 0, -kRellenoH, 0);
    const int arriba = (height() - altoDosLineas(f1, fs)) / 2;

    const QColor c = colorEstado();
    const QString estado = lineaPrincipal();
    p.setFont(f1);
    p.setPen(c);
    const QRect r1(area.left(), arriba, area.width(), m1.height());
    p.drawText(r1, Qt::AlignLeft | Qt::AlignVCenter, estado);
    const QString t2 = transcurrido();
    if (!t2.isEmpty()) {
        // The elapsed time begins 6 px after the state. In a chip 220 wide with a state text of 60
        // px, x is 12 + 60 + 6 = 78 and the room left is 207 - 78 = 129. In a very narrow chip the
        // difference could be negative, hence the qMax below.
        const int x = area.left() + m1.horizontalAdvance(estado) + 6;
        p.setFont(f2);
        p.setPen(conOpacidad(c, 0.70));
        // On the first line's baseline.
        p.drawText(QPointF(x, arriba + m1.ascent()), recortar(m2, t2, qMax(0, area.right() - x)));
    }

    p.setFont(fs);
    p.setPen(colorSegundaLinea(t));
    const QRect rs(area.left(), arriba + m1.height() + kEntreLineas, area.width(), ms.height());
    p.drawText(rs, Qt::AlignLeft | Qt::AlignVCenter, recortar(ms, lineaSecundaria(), rs.width()));
}

// ---------------------------------------------------------------- PeriodoChip

PeriodoChip::PeriodoChip(std::optional<QDateTime> ultimoCierre, QWidget *parent)
    : QAbstractButton(parent), ultimo_(std::move(ultimoCierre)) {
    setCursor(Qt::PointingHandCursor);
}

void PeriodoChip::setUltimoCierre(std::optional<QDateTime> ultimoCierre) {
    ultimo_ = std::move(ultimoCierre);
    // No updateGeometry() here, because the hint does not depend on the date.
    update();
}

QString PeriodoChip::lineaPrincipal() const {
    if (!ultimo_) return QStringLiteral("Sin cierres");
    return QStringLiteral("Último cierre: ") + formatearFecha(*ultimo_, FormaFecha::DiaCorto);
}

QString PeriodoChip::lineaSecundaria() const {
    if (!ultimo_) return QStringLiteral("Toca para ver resumen");
    // The current period is taken to begin at the last closing, so both lines show the same date.
    return QStringLiteral("Periodo · desde ") + formatearFecha(*ultimo_, FormaFecha::DiaCorto);
}

QSize PeriodoChip::sizeHint() const {
    const QXTheme &t = QXTheme::de(this);
    // Measured with the 15-point title font although paintEvent uses 13, which gives this chip the
    // same hint as the till chip; the slightly shorter text is centred in it.
    return {220, altoDosLineas(fuenteTitulo(15, 700), t.fuente(EstiloTexto::LabelSmall)) +
                     2 * kRellenoV};
}

void PeriodoChip::paintEvent(QPaintEvent *) {
    const QXTheme &t = QXTheme::de(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor sec = t.colores().secondary;
    pintarMarco(p, rect(), t.colores().surface, conOpacidad(sec, 0.70));

    const QFont f1 = fuenteTitulo(13, 700);
    const QFont fs = t.fuente(EstiloTexto::LabelSmall);
    const QFontMetrics m1(f1);
    const QFontMetrics ms(fs);
    const QRect area = rect().adjusted(kRellenoH, 0, -kRellenoH, 0);
    const int arriba = (height() - altoDosLineas(f1, fs)) / 2;

    p.setFont(f1);
    p.setPen(sec);
    const QRect r1(area.left(), arriba, area.width(), m1.height());
    p.drawText(r1, Qt::AlignLeft | Qt::AlignVCenter, recortar(m1, lineaPrincipal(), r1.width()));
    p.setFont(fs);
    p.setPen(colorSegundaLinea(t));
    const QRect rs(area.left(), arriba + m1.height() + kEntreLineas, area.width(), ms.height());
    p.drawText(rs, Qt::AlignLeft | Qt::AlignVCenter, recortar(ms, lineaSecundaria(), rs.width()));
}

}  // namespace qx::strip
