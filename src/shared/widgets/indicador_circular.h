#pragma once
// A small spinning arc that says "working on it".

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace qx {

class IndicadorCircular : public QWidget {
    Q_OBJECT
public:
    // `diametro` in logical pixels; the arc is drawn in `color` (the accent by default).
    explicit IndicadorCircular(int diametro = 18, QWidget *parent = nullptr);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor color_;
    QVariantAnimation *giro_;
};

}  // namespace qx
