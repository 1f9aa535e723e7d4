#pragma once
// A control's change of look drawn over a short time: a value (0 to 1 for "how selected"
// or "how enabled", or any other number) that moves to its new target over a fixed
// duration, telling its owner on every step so that it repaints or restyles. A hidden
// owner takes the new value at once: there is nothing to see move.

#include <QColor>
#include <QObject>
#include <QPointer>

#include <functional>

class QVariantAnimation;
class QWidget;

namespace qx {

class ValorAnimado : public QObject {
public:
    // `alCambiar` runs on every step (by default the owner's update()).
    ValorAnimado(QWidget *dueno, int milisegundos, double inicial,
                 std::function<void(double)> alCambiar = {});

    // Starts moving to `destino` from where the value stands now; a change of target
    // while it moves turns it round without a jump.
    void ir(double destino);
    double valor() const { return valor_; }
    double destino() const { return destino_; }
    bool enMarcha() const;
    int duracion() const { return ms_; }

private:
    void fijar(double v);

    QPointer<QWidget> dueno_;
    int ms_;
    double valor_;
    double destino_;
    std::function<void(double)> alCambiar_;
    QVariantAnimation *animacion_ = nullptr;
};

// The opacity of `w` as a value animated over `milisegundos` (a QGraphicsOpacityEffect
// on `w`); the value belongs to `w`.
ValorAnimado *opacidadAnimada(QWidget *w, int milisegundos, double inicial = 1.0);

// The colour `t` of the way from `a` to `b` (each channel and the alpha).
QColor mezclarColor(const QColor &a, const QColor &b, double t);

}  // namespace qx
