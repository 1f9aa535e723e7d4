#pragma once
// A label whose text colour comes from the look in force (for instance the text colour
// at 45 % for faint lines, or the error colour). It follows a switch of look without
// holding a palette of its own, which the style sheet would keep from the old look.

#include "shared/widgets/qx_theme.h"

#include <QLabel>

#include <functional>

namespace qx {

class EtiquetaTema : public QLabel {
    Q_OBJECT
public:
    using Color = std::function<QColor(const QXTheme &)>;

    EtiquetaTema(const QString &texto, Color color, QWidget *parent = nullptr);

    QColor colorActual() const {
        return color_ ? color_(QXTheme::de(this)) : QXTheme::de(this).colores().onSurface;
    }

    // Common colours.
    static Color texto(qreal opacidad = 1.0);
    static Color error();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Color color_;
};

}  // namespace qx
