#pragma once
// An on/off switch: a rounded track with a round thumb, the track in `colorActivo`
// while on. Checkable; a tap toggles it. Disabled, it is drawn faint and ignores taps.

#include <QAbstractButton>
#include <QColor>

namespace qx {

class Interruptor : public QAbstractButton {
    Q_OBJECT
public:
    explicit Interruptor(const QColor &colorActivo, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {46, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colorActivo_;
};

}  // namespace qx
