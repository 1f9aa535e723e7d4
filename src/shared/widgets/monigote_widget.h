#pragma once
// A small cartoon figure of a person (head and shoulders, dark glasses, a smile) in two
// colours, drawn from vector shapes scaled to a square. Used where an employee has no
// photograph (time clock, administrator PIN).

#include <QColor>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace qx {

class MonigoteWidget : public QWidget {
    Q_OBJECT
public:
    // `color` fills body and head; `colorBorde` outlines them and draws the smile.
    MonigoteWidget(qreal size, QColor color, QColor colorBorde, QWidget *parent = nullptr);

    QColor color() const { return color_; }
    QColor colorBorde() const { return colorBorde_; }
    // A colour equal to the current one does not cause a new drawing.
    void setColor(const QColor &color);
    void setColorBorde(const QColor &colorBorde);
    void setColores(const QColor &color, const QColor &colorBorde);
    void setSize(qreal size);

    // Paints the figure on a canvas of `tam` from the top-left corner of the painter.
    static void pintar(QPainter &p, const QSizeF &tam, const QColor &color,
                       const QColor &colorBorde);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
    QColor colorBorde_;
};

}  // namespace qx
