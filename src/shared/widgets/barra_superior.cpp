/*
 * Builds a page's top bar out of pieces added to one horizontal row, so the order in which a page
 * calls the makers is the order of the pieces from left to right. Each maker parents its widget to
 * the bar, which owns it, and returns it so the page can go on changing it. An event filter on the
 * bar centres the pieces later, including those a page adds through fila() by itself. Square
 * buttons paint themselves from the theme, while the other pieces carry properties and object
 * names that style sheets and look-ups can match.
 */
#include "shared/widgets/barra_superior.h"

#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/qx_theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

// The help text doubles as the accessible name, because the button shows only a drawing and has no
// text for a screen reader to speak.
BarraBtn::BarraBtn(DibujoIcono dibujo, const QString &ayuda, Medidas medidas, QWidget *parent)
    : QAbstractButton(parent), dibujo_(std::move(dibujo)), medidas_(medidas) {
    setToolTip(ayuda);
    setAccessibleName(ayuda);
    setFixedSize(medidas_.lado, medidas_.lado);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves; paintEvent depends on that
    // for its hover shade.
    setAttribute(Qt::WA_Hover);
}

BarraBtn::BarraBtn(Icono icono, const QString &ayuda, QWidget *parent)
    : BarraBtn(
          [icono](QPainter &p, const QRectF &r, const QColor &c) { pintarIcono(p, icono, r, c); },
          ayuda, Medidas{}, parent) {}

void BarraBtn::paintEvent(QPaintEvent *) {
    // The colours are read at each paint and not stored, so a repaint is enough to pick up other
    // theme colours.
    const EsquemaColores &c = QXTheme::de(this).colores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceContainerHighest);
    p.drawRoundedRect(QRectF(rect()), medidas_.radio, medidas_.radio);
    // A translucent layer of the icon's colour over the base square: 12 % while pressed, 5 % while
    // only hovered. Pressed wins when both hold.
    if (isDown() || underMouse()) {
        p.setBrush(conOpacidad(c.onSurface, isDown() ? 0.12 : 0.05));
        p.drawRoundedRect(QRectF(rect()), medidas_.radio, medidas_.radio);
    }
    // The margin that centres the icon: with the default measures, (38 - 20) / 2 = 9 pixels on
    // each side.
    const qreal borde = (medidas_.lado - medidas_.icono) / 2.0;
    dibujo_(p, QRectF(borde, borde, medidas_.icono, medidas_.icono), c.onSurface);
}

namespace {

// Centres on the bar's line every piece a page put on it without an alignment of its
// own, so a badge or a pill keeps its own height instead of filling the bar's.
void centrarEnLaFila(QLayout *fila) {
    // Goes down into nested layouts, such as the title with its subtitle, and skips spacers, which
    // are neither layout nor widget. Setting an alignment invalidates the layout and brings
    // another LayoutRequest, so passing over widgets that already have one is what ends the cycle.
    for (int i = 0; i < fila->count(); ++i) {
        QLayoutItem *item = fila->itemAt(i);
        if (QLayout *dentro = item->layout())
            centrarEnLaFila(dentro);
        else if (item->widget() && item->alignment() == Qt::Alignment())
            fila->setAlignment(item->widget(), Qt::AlignVCenter);
    }
}

// Repeats the centring whenever the bar is shown or its layout changes, since the pieces arrive
// after the bar's constructor has run. It is a child of the bar and does not own the row.
class CentradoEnBarra : public QObject {
public:
    CentradoEnBarra(QLayout *fila, QObject *padre) : QObject(padre), fila_(fila) {}

    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest) centrarEnLaFila(fila_);
        // Never consumes the event: the bar must still handle it as usual.
        return false;
    }

private:
    QLayout *fila_;
};

}  // namespace

BarraSuperior::BarraSuperior(QWidget *parent) : QWidget(parent) {
    setProperty("qxBarra", true);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kAlto);
    fila_ = new QHBoxLayout(this);
    fila_->setContentsMargins(12, 0, 16, 0);
    fila_->setSpacing(8);
    installEventFilter(new CentradoEnBarra(fila_, this));
}

BarraBtn *BarraSuperior::volver(std::function<void()> alPulsar, const QString &nombre,
                                const QString &ayuda) {
    auto *b = new BarraBtn(Icono::Atras, ayuda, this);
    b->setObjectName(nombre);
    b->setProperty("qxVolver", true);  // the page's way back, whatever its name
    // The callback lives in the connection, with the bar as its context, so it goes when the bar
    // or the button does. An empty one is skipped, because calling an empty std::function throws.
    QObject::connect(b, &QAbstractButton::clicked, this, [alPulsar = std::move(alPulsar)] {
        if (alPulsar) alPulsar();
    });
    fila_->addWidget(b);
    return b;
}

BarraBtn *BarraSuperior::boton(Icono icono, const QString &ayuda, const QString &nombre,
                               std::function<void()> alPulsar) {
    return boton(
        [icono](QPainter &p, const QRectF &r, const QColor &c) { pintarIcono(p, icono, r, c); },
        ayuda, nombre, std::move(alPulsar));
}

BarraBtn *BarraSuperior::boton(DibujoIcono dibujo, const QString &ayuda, const QString &nombre,
                               std::function<void()> alPulsar) {
    auto *b = new BarraBtn(std::move(dibujo), ayuda, BarraBtn::Medidas{}, this);
    b->setObjectName(nombre);
    QObject::connect(b, &QAbstractButton::clicked, this, [alPulsar = std::move(alPulsar)] {
        if (alPulsar) alPulsar();
    });
    fila_->addWidget(b);
    return b;
}

QPushButton *BarraSuperior::botonTexto(const QString &texto, const QString &nombre,
                                       std::function<void()> alPulsar, std::optional<Icono> icono) {
    auto *b = new QPushButton(texto, this);
    b->setObjectName(nombre);
    b->setProperty("qxVariante", QStringLiteral("barra"));
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(kLadoBoton);
    // The icon takes the theme's colour once, here, unlike a BarraBtn, which looks it up each time
    // it paints.
    if (icono) b->setIcon(qx::icono(*icono, QXTheme::de(this).colores().onSurface, 18));
    QObject::connect(b, &QPushButton::clicked, this, [alPulsar = std::move(alPulsar)] {
        if (alPulsar) alPulsar();
    });
    fila_->addWidget(b);
    return b;
}

QLineEdit *BarraSuperior::buscador(const QString &pista, const QString &nombre) {
    auto *campo = new QLineEdit(this);
    campo->setObjectName(nombre);
    campo->setPlaceholderText(pista);
    campo->setClearButtonEnabled(true);
    marcarSinEdicion(campo);
    // Stretch 1 takes the width the other pieces leave; next to a title, which has the same
    // stretch, the spare room is shared.
    fila_->addWidget(campo, 1);
    return campo;
}

QLabel *BarraSuperior::insignia(const QString &nombre) {
    auto *l = new QLabel(this);
    l->setObjectName(nombre);
    l->setProperty("qxSecundario", true);
    l->setStyleSheet(QStringLiteral("font-size: 13px;"));
    fila_->addWidget(l);
    return l;
}

QLabel *BarraSuperior::titulo(const QString &texto, const QString &nombre) {
    auto *t = new QLabel(texto, this);
    t->setObjectName(nombre);
    t->setProperty("qxTituloBarra", true);
    fila_->addWidget(t, 1);
    return t;
}

QLabel *BarraSuperior::tituloConSubtitulo(const QString &texto, const QString &subtitulo) {
    auto *textos = new QVBoxLayout;
    textos->setSpacing(0);
    auto *t = new QLabel(texto, this);
    t->setProperty("qxTituloBarra", true);
    t->setObjectName(QStringLiteral("tituloPagina"));
    textos->addWidget(t);
    if (!subtitulo.isEmpty()) {
        QLabel *s = crearEtiquetaTenue(subtitulo, this, false);
        s->setObjectName(QStringLiteral("subtituloPagina"));
        textos->addWidget(s);
    }
    fila_->addLayout(textos, 1);
    // Only the title label is returned; the subtitle, when there is one, can be found by its
    // object name.
    return t;
}

void BarraSuperior::colocar(QVBoxLayout *caja, bool conDivisor) {
    caja->addWidget(this);
    // The divider is made without a parent and gets one from the layout it joins.
    if (conDivisor) caja->addWidget(divisor());
}

QFrame *BarraSuperior::divisor(QWidget *padre) {
    auto *d = new QFrame(padre);
    d->setProperty("qxDivisor", true);
    d->setFrameShape(QFrame::NoFrame);
    d->setFixedHeight(1);
    return d;
}

}  // namespace qx
