#pragma once
// The gallery's wheel check: in every window it photographs, each combo, spin box (dates
// and times included), calendar and slider is given the focus as a tap gives it, then a
// wheel notch up and a notch down pass over its centre; neither may change what it shows.
// The page is put back where it was scrolled and the focus where it stood, so the test goes
// on as if nothing had been checked.

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>

namespace qxtest {

namespace rueda {

// What a control shows of its value, or an empty text for a widget that holds none.
inline QString valorDe(QWidget *w) {
    if (qobject_cast<QScrollBar *>(w)) return {};
    if (auto *c = qobject_cast<QComboBox *>(w))
        return QString::number(c->currentIndex()) + u'|' + c->currentText();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) return u'«' + s->text() + u'»';
    if (auto *k = qobject_cast<QCalendarWidget *>(w))
        return k->selectedDate().toString(Qt::ISODate) + u'|' + QString::number(k->yearShown()) +
               u'-' + QString::number(k->monthShown());
    if (auto *d = qobject_cast<QAbstractSlider *>(w)) return QString::number(d->value());
    return {};
}

// One wheel notch over `w`'s centre, sent to the innermost widget there as the window system
// sends it.
inline void muesca(QWidget *w, int angulo) {
    const QPoint centro = w->rect().center();
    QWidget *destino = w->childAt(centro);
    if (!destino) destino = w;
    const QPoint local = destino->mapFrom(w, centro);
    QWheelEvent e(QPointF(local), QPointF(destino->mapToGlobal(local)), QPoint(), QPoint(0, angulo),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(destino, &e);
}

// Every scroll bar of `raiz`'s window with its value, to put them back.
inline QList<QPair<QPointer<QScrollBar>, int>> barrasDe(QWidget *raiz) {
    QList<QPair<QPointer<QScrollBar>, int>> barras;
    for (QScrollBar *b : raiz->window()->findChildren<QScrollBar *>())
        barras.append({QPointer<QScrollBar>(b), b->value()});
    return barras;
}

}  // namespace rueda

// The controls of `raiz` whose value a wheel notch changed after a tap gave them the focus,
// one line each («QComboBox#rol: 1|Empleado → 2|Fichaje»).
inline QStringList ruedaQueCambia(QWidget *raiz) {
    QStringList cambios;
    const QPointer<QWidget> foco = QApplication::focusWidget();
    const auto barras = rueda::barrasDe(raiz);
    QList<QWidget *> controles = raiz->findChildren<QWidget *>();
    controles.prepend(raiz);
    for (QWidget *w : controles) {
        const QString antes = rueda::valorDe(w);
        if (antes.isEmpty() || !w->isVisible() || !w->isEnabled()) continue;
        w->setFocus(Qt::MouseFocusReason);
        for (int angulo : {120, -120}) {
            rueda::muesca(w, angulo);
            const QString despues = rueda::valorDe(w);
            if (despues == antes) continue;
            cambios << QStringLiteral("%1#%2: %3 → %4")
                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                antes, despues);
            break;
        }
    }
    for (const auto &[barra, valor] : barras)
        if (barra) barra->setValue(valor);
    if (foco) foco->setFocus(Qt::OtherFocusReason);
    return cambios;
}

}  // namespace qxtest
