#include "shared/widgets/regla_de_la_rueda.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace qx {

namespace {

bool esControlConValor(const QWidget *w) {
    // A scroll bar is the scrolling itself, not a setting.
    if (qobject_cast<const QScrollBar *>(w)) return false;
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QCalendarWidget *>(w);
}

// The scrolling page around `w`: the nearest scroll area whose viewport holds it.
QAbstractScrollArea *paginaConScroll(QWidget *w) {
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *a = qobject_cast<QAbstractScrollArea *>(p))
            if (a->viewport()->isAncestorOf(w)) return a;
    return nullptr;
}

}  // namespace

void ReglaDeLaRueda::instalar() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<ReglaDeLaRueda *>(QString(), Qt::FindDirectChildrenOnly)) return;
    app->installEventFilter(new ReglaDeLaRueda(app));
}

QWidget *ReglaDeLaRueda::controlDe(QWidget *w) {
    // A spin box's own field, a combo's editor or a calendar's grid (its viewport, inside
    // its view) passes the wheel to its control.
    for (int i = 0; w && i < 3; ++i, w = w->parentWidget()) {
        if (esControlConValor(w)) return w;
        if (w->isWindow()) break;
    }
    return nullptr;
}

bool ReglaDeLaRueda::eventFilter(QObject *objeto, QEvent *evento) {
    if (evento->type() == QEvent::Polish && objeto->isWidgetType()) {
        // Qt gives these controls the focus on the wheel itself: only taps and Tab do here.
        auto *w = static_cast<QWidget *>(objeto);
        if (esControlConValor(w) && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (evento->type() != QEvent::Wheel || !objeto->isWidgetType()) return false;
    QWidget *control = controlDe(static_cast<QWidget *>(objeto));
    // A list the control opened is moved through by the wheel: a combo's list is a window of
    // its own (not found above), a date's calendar is the pop-up window of its date edit.
    if (!control || control->window()->inherits("QCalendarPopup")) return false;
    QAbstractScrollArea *pagina = paginaConScroll(control);
    // In a dialog with nothing to scroll the wheel passing over a setting does nothing.
    if (!pagina) return true;
    // The page scrolls as if the control were not there.
    auto *rueda = static_cast<QWheelEvent *>(evento);
    QWidget *vista = pagina->viewport();
    const QPointF enVista = vista->mapFromGlobal(rueda->globalPosition());
    QWheelEvent copia(enVista, rueda->globalPosition(), rueda->pixelDelta(), rueda->angleDelta(),
                      rueda->buttons(), rueda->modifiers(), rueda->phase(), rueda->inverted(),
                      rueda->source(), rueda->pointingDevice());
    QCoreApplication::sendEvent(vista, &copia);
    return true;
}

}  // namespace qx
