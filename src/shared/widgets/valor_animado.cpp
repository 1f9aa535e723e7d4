/*
 * Moves a number towards a target with a QVariantAnimation and passes each step to a callback, or
 * repaints the owner when there is none. Animated steps and immediate jumps both go through fijar,
 * which stores the value before telling anyone, so valor() is already current inside the callback.
 * opacidadAnimada builds on this to drive a graphics effect, while mezclarColor is a separate
 * blend that keeps no state.
 */
#include "shared/widgets/valor_animado.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace qx {

ValorAnimado::ValorAnimado(QWidget *dueno, int milisegundos, double inicial,
                           std::function<void(double)> alCambiar)
    : QObject(dueno), dueno_(dueno), ms_(milisegundos), valor_(inicial), destino_(inicial),
      alCambiar_(std::move(alCambiar)) {
    animacion_ = new QVariantAnimation(this);
    animacion_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animacion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { fijar(v.toDouble()); });
}

bool ValorAnimado::enMarcha() const { return animacion_->state() == QAbstractAnimation::Running; }

void ValorAnimado::ir(double destino) {
    // Asking again for the target already being approached must not restart the clock, or repeated
    // calls would keep postponing the end.
    if (destino == destino_ && (enMarcha() || valor_ == destino)) return;
    destino_ = destino;
    animacion_->stop();
    if (!dueno_ || !dueno_->isVisible() || ms_ <= 0) {
        fijar(destino);
        return;
    }
    // From where it stands: a turn while moving makes no jump.
    animacion_->setStartValue(valor_);
    animacion_->setEndValue(destino);
    animacion_->setDuration(ms_);
    animacion_->start();
}

void ValorAnimado::fijar(double v) {
    valor_ = v;
    if (alCambiar_)
        alCambiar_(v);
    else if (dueno_)
        dueno_->update();
}

ValorAnimado *opacidadAnimada(QWidget *w, int milisegundos, double inicial) {
    auto *efecto = new QGraphicsOpacityEffect(w);
    efecto->setOpacity(inicial);
    w->setGraphicsEffect(efecto);
    // Giving the widget another graphics effect deletes this one, so the callback holds a QPointer
    // that becomes null instead of dangling.
    QPointer<QGraphicsOpacityEffect> vivo(efecto);
    return new ValorAnimado(w, milisegundos, inicial, [vivo](double v) {
        if (vivo) vivo->setOpacity(v);
    });
}

QColor mezclarColor(const QColor &a, const QColor &b, double t) {
    // Keeps each blended channel between its two ends: from 0.2 to 0.6 with t = 0.25 gives 0.3.
    t = std::clamp(t, 0.0, 1.0);
    const auto canal = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(canal(a.redF(), b.redF())), float(canal(a.greenF(), b.greenF())),
                            float(canal(a.blueF(), b.blueF())),
                            float(canal(a.alphaF(), b.alphaF())));
}

}  // namespace qx
