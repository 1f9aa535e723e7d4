#pragma once
// A line of text led by an icon character (a colour emoji or a symbol), drawn as drawText
// would draw the whole string, with the icon taken from a picture made once per process.
// Colour emoji are bitmaps that the font engine decodes again every time a string holding
// one is measured or drawn; screens rebuilt often (the counter's buttons) pay for it once.

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QRectF>
#include <QString>

class QPainter;

namespace qx {

// The icon `icono` in font `fuente` at device pixel ratio `dpr`: its advance and line
// metrics and, for a colour picture (an emoji, which ignores the pen), the picture itself.
struct PinturaIcono {
    QImage imagen;
    bool aColor = false;
    qreal avance = 0;
    qreal ascenso = 0;
    qreal descenso = 0;
};
const PinturaIcono &pinturaIcono(const QString &icono, const QFont &fuente, qreal dpr);

// The width of `icono` followed by `texto` on one line in `fuente`.
qreal anchoIconoYTexto(const QString &icono, const QString &texto, const QFont &fuente);

// Draws `icono` followed by `texto` on one line centred in `r`, in the painter's font and
// pen colour; clipped to `r`.
void pintarIconoYTexto(QPainter &p, const QRectF &r, const QString &icono, const QString &texto);

// A one-line label whose text may start with an icon: set with fijar(icono, texto), it is
// measured and drawn through the picture cache; plain setText() makes it a QLabel again.
class EtiquetaConIcono : public QLabel {
public:
    using QLabel::QLabel;
    void fijar(const QString &icono, const QString &texto);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int ancho) const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    bool conIcono() const;
    QString icono_;
    QString texto_;
};

}  // namespace qx
