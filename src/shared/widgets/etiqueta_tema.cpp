#include "shared/widgets/etiqueta_tema.h"

#include <QPainter>
#include <QStyle>

namespace qx {

EtiquetaTema::EtiquetaTema(const QString &texto, Color color, QWidget *parent)
    : QLabel(texto, parent), color_(std::move(color)) {}

EtiquetaTema::Color EtiquetaTema::texto(qreal opacidad) {
    return [opacidad](const QXTheme &t) { return conOpacidad(t.colores().onSurface, opacidad); };
}

EtiquetaTema::Color EtiquetaTema::error() {
    return [](const QXTheme &t) { return t.colores().error; };
}

void EtiquetaTema::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colorActual());
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) |
                      (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&p, contentsRect(), flags, pal, isEnabled(), text(),
                          QPalette::WindowText);
}

}  // namespace qx
