/*
 * Builds a page of tappable cards under a bar with a back button. A grid inside a scroll area
 * makes one self-painting button per card description. Sizes flow downwards: the grid turns its
 * own height into a row height through the page's static helpers, and each card derives its
 * square, icon and text from the height it receives. A tap runs the card's stored action, while
 * the bar's buttons use a callback or the navigation signal.
 */
#include "shared/widgets/menu_screen.h"

#include "core/platform/fuentes.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace qx {

namespace detalle {

// One option card: a rounded card with the coloured square, the title and subtitle,
// and a chevron; the whole card is the tap area.
class MenuCardWidget : public QAbstractButton {
public:
    MenuCardWidget(const MenuCard &card, QWidget *parent) : QAbstractButton(parent), card_(card) {
        setCursor(Qt::PointingHandCursor);
        // Hover makes Qt repaint the card when the pointer enters or leaves; without it the
        // underMouse() tint in paintEvent could go stale.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(card.titulo);
        setText(card.titulo);
        connect(this, &QAbstractButton::clicked, this, [this] {
            const auto onTap = card_.onTap;  // it may navigate away and delete the page
            if (onTap) onTap();
        });
    }

    // The coloured square's side for a row of height h.
    static qreal lado(qreal h) { return qBound(44.0, 0.55 * h, 72.0); }

protected:
    void paintEvent(QPaintEvent *) override {
        const QXTheme &tema = QXTheme::de(this);
        const EsquemaColores &c = tema.colores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The half-pixel inset keeps the 1-wide outline inside the widget and on whole pixels, so
        // it is neither cut nor blurred.
        const QRectF caja = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(c.outline, 1));
        p.setBrush(c.surface);
        p.drawRoundedRect(caja, 14, 14);
        if (isDown() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(conOpacidad(c.onSurface, isDown() ? 0.08 : 0.035));
            p.drawRoundedRect(caja, 14, 14);
        }

        // The side follows the row within limits: a height of 80 gives 44, 100 gives 55, and 200
        // gives 72 instead of 110.
        const qreal s = lado(height());
        const QRectF cuadro(20, (height() - s) / 2.0, s, s);
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(card_.color, 0.13));
        p.drawRoundedRect(cuadro, 0.28 * s, 0.28 * s);
        pintarIconoTenido(p, cuadro, 0.54 * s);

        // Chevron at the end.
        const qreal chevron = 20;
        const QRectF zonaChevron(width() - 20 - chevron, (height() - chevron) / 2.0, chevron,
                                 chevron);
        pintarIcono(p, Icono::Chevron, zonaChevron, conOpacidad(c.onSurface, 0.35));

        // Title (one line) over subtitle (at most two), as a block centred vertically.
        const qreal x = cuadro.right() + 16;
        // The text gets what lies between the square and the chevron. In a card of 400 by 100 the
        // square ends at 75, so x is 91, the chevron starts at 360 and 257 remain. A very narrow
        // card gives 0, not a negative width, and then has no subtitle lines.
        const qreal ancho = qMax(0.0, zonaChevron.left() - 12 - x);
        const QFont fTitulo = fuenteTitulo(16, 700);
        const QFont fSub = tema.fuente(EstiloTexto::BodyMedium);
        const QFontMetricsF mT(fTitulo);
        const QFontMetricsF mS(fSub);
        const QStringList lineas = lineasSubtitulo(fSub, ancho);
        // The gap of 4 counts only when there are subtitle lines, so a title alone is centred by
        // its own height.
        const qreal altoBloque =
            mT.height() + (lineas.isEmpty() ? 0 : 4 + lineas.size() * mS.lineSpacing());
        qreal y = (height() - altoBloque) / 2.0;
        p.setFont(fTitulo);
        p.setPen(c.onSurface);
        p.drawText(QRectF(x, y, ancho, mT.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   mT.elidedText(card_.titulo, Qt::ElideRight, ancho));
        y += mT.height() + 4;
        p.setFont(fSub);
        p.setPen(tema.colorTexto(EstiloTexto::BodyMedium));
        for (const QString &linea : lineas) {
            p.drawText(QRectF(x, y, ancho, mS.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                       linea);
            y += mS.lineSpacing();
        }
    }

private:
    // The icon drawn in the card's colour, whatever colours the QIcon has.
    void pintarIconoTenido(QPainter &p, const QRectF &cuadro, qreal tam) {
        if (card_.icono.isNull()) return;
        const qreal dpr = devicePixelRatioF();
        const int px = qMax(1, qRound(tam));
        // The image is sized in device pixels but drawn on in logical ones: a 30-pixel icon at
        // ratio 2 gets a 60 by 60 buffer, which keeps it sharp on dense screens.
        QImage img(QSize(px, px) * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::SmoothPixmapTransform);
            // Scaled to the square's share even when the icon only has smaller pictures.
            ip.drawPixmap(QRect(0, 0, px, px), card_.icono.pixmap(QSize(px, px), dpr));
            // SourceIn keeps the alpha already in the image and replaces its colour, so the fill
            // takes the icon's shape. This needs the separate transparent image: on the card
            // itself, already opaque there, the fill would cover a whole rectangle.
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(QRect(0, 0, px, px), card_.color);
        }
        p.drawImage(QPointF(cuadro.center().x() - px / 2.0, cuadro.center().y() - px / 2.0), img);
    }

    // The subtitle laid out in at most two lines; the second ends with "…" when cut.
    QStringList lineasSubtitulo(const QFont &fuente, qreal ancho) const {
        QStringList lineas;
        if (card_.subtitulo.isEmpty() || ancho <= 0) return lineas;
        QTextLayout layout(card_.subtitulo, fuente);
        QTextOption opcion;
        opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opcion);
        layout.beginLayout();
        while (true) {
            // The line is invalid once the text is used up, so a short subtitle leaves the loop
            // with one entry. A valid line needs its width set before its start and length are
            // read.
            QTextLine linea = layout.createLine();
            if (!linea.isValid()) break;
            linea.setLineWidth(ancho);
            if (lineas.size() == 1) {
                // The last line takes the rest of the text, elided.
                const QString resto = card_.subtitulo.mid(linea.textStart());
                lineas << QFontMetricsF(fuente).elidedText(resto.simplified(), Qt::ElideRight,
                                                           ancho);
                break;
            }
            lineas << card_.subtitulo.mid(linea.textStart(), linea.textLength()).trimmed();
        }
        layout.endLayout();
        return lineas;
    }

    MenuCard card_;
};

// The cards, two per row, the block centred vertically.
class MenuGrid : public QWidget {
public:
    MenuGrid(const QList<MenuCard> &cards, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("menuGrid"));
        for (int i = 0; i < cards.size(); ++i) {
            auto *w = new MenuCardWidget(cards[i], this);
            w->setObjectName(QStringLiteral("menuCard_%1").arg(i));
            cards_ << w;
        }
        // An odd card takes a row of its own: 5 cards make 3 rows, and the minimum height is 40 +
        // 240 + 28 = 308.
        const int filas = MenuScreen::filas(cards_.size());
        // Below this the rows keep 80 and the page scrolls.
        setMinimumHeight(2 * MenuScreen::margen + filas * 80 +
                         MenuScreen::separacion * qMax(0, filas - 1));
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        const int n = cards_.size();
        if (!n) return;
        const int m = MenuScreen::margen;
        const int sep = MenuScreen::separacion;
        const int filas = MenuScreen::filas(n);
        const int alto = MenuScreen::altoFila(n, height() - 2 * m);
        const int bloque = filas * alto + sep * (filas - 1);
        // Spare height is split above and below the rows. With 4 cards in a height of 600, two
        // rows of 200 and a gap make 414 of the 560 available, so the first row starts at 20 + 73
        // = 93. When nothing is spare it starts at the margin.
        const int arriba = m + qMax(0, (height() - 2 * m - bloque) / 2);
        const int anchoUtil = width() - 2 * m;
        const int anchoCard = (anchoUtil - sep) / 2;
        for (int i = 0; i < n; ++i) {
            const int fila = i / 2;
            const int col = i % 2;
            // The second column is placed from the right edge, so a pixel lost in halving widens
            // the gap instead of the right margin.
            const int x = m + col * (anchoUtil - anchoCard);
            cards_[i]->setGeometry(x, arriba + fila * (alto + sep), anchoCard, alto);
        }
    }

private:
    QList<MenuCardWidget *> cards_;
};

}  // namespace detalle

// Shares the height left after the gaps, then holds it between 80 and 200: 3 cards in 300 pixels
// make 2 rows of (300 - 14) / 2 = 143. The early return for no rows also avoids dividing by zero.
int MenuScreen::altoFila(int cards, int altoDisponible) {
    const int n = filas(cards);
    if (n <= 0) return 0;
    const int alto = (altoDisponible - separacion * (n - 1)) / n;
    return qBound(80, alto, 200);
}

// The arguments are moved into the members, so the body must read titulo_, cards_ and the route
// members, not the emptied parameters.
MenuScreen::MenuScreen(QString titulo, QList<MenuCard> cards, QString rutaVolver,
                       QString rutaInicio, QWidget *parent)
    : QWidget(parent), titulo_(std::move(titulo)), cards_(std::move(cards)),
      rutaVolver_(std::move(rutaVolver)), rutaInicio_(std::move(rutaInicio)) {
    setObjectName(QStringLiteral("menuScreen"));
    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);

    // Top bar.
    auto *barra = new BarraSuperior(this);
    barra->setObjectName(QStringLiteral("menuTopBar"));
    // atras() looks at volver_ when the button is pressed, so setVolver may be called after
    // construction.
    barra->volver([this] { atras(); }, QStringLiteral("botonAtras"));
    if (rutaVolver_ != rutaInicio_)
        barra->boton(Icono::Casa, QStringLiteral("Inicio"), QStringLiteral("botonInicio"),
                     [this] { Q_EMIT navegar(rutaInicio_); });
    barra->titulo(titulo_, QStringLiteral("tituloMenu"));
    barra->colocar(columna);

    auto *desplazable = crearDesplazamiento(nullptr, this);
    desplazable->viewport()->setAutoFillBackground(false);
    auto *rejilla = new detalle::MenuGrid(cards_, desplazable);
    rejilla->setAutoFillBackground(false);
    desplazable->setWidget(rejilla);
    columna->addWidget(desplazable, 1);
}

void MenuScreen::atras() {
    if (volver_) {
        volver_();
        return;
    }
    Q_EMIT navegar(rutaVolver_);
}

}  // namespace qx
