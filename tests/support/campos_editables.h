#pragma once
// The fields of a page or a dialog that a person types in, picks from or switches and that
// are meant to be kept (a search or a code typed to find something is not: marcarSinEdicion),
// read and changed as a person would. The guard test changes the first of them before each
// way out; the gallery asks every dialog it photographs that holds one to be registered in
// support/hojas_galeria.h, so that the guard test leaves it by each of its ways out.

#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/interruptor.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace qxtest {

// A field shown (within `raiz`, when given: a dialog photographed without being shown) and
// enabled, meant to be kept.
inline bool campoEditable(QWidget *w, const QWidget *raiz = nullptr) {
    if (!(raiz ? w->isVisibleTo(raiz) : w->isVisible()) || !w->isEnabled() || qx::sinEdicion(w))
        return false;
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qx::sinEdicion(p)) return false;
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // The line of an editable list is read through the list.
        return !e->isReadOnly() && !qobject_cast<QComboBox *>(e->parentWidget()) &&
               !qobject_cast<QAbstractSpinBox *>(e->parentWidget());
    }
    if (auto *t = qobject_cast<QPlainTextEdit *>(w)) return !t->isReadOnly();
    if (auto *t = qobject_cast<QTextEdit *>(w)) return !t->isReadOnly();
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->count() > 1;
    if (auto *n = qobject_cast<QAbstractSpinBox *>(w)) return !n->isReadOnly();
    return qobject_cast<qx::Interruptor *>(w) || qobject_cast<QCheckBox *>(w);
}

// The first such field under `raiz` (in its window: a dialog opened over it is not searched
// through it), or null.
inline QWidget *primerCampo(QWidget *raiz) {
    if (!raiz) return nullptr;
    for (QWidget *w : raiz->findChildren<QWidget *>())
        if (w->window() == raiz->window() && campoEditable(w, raiz)) return w;
    return nullptr;
}

inline QString valorCampo(QWidget *w) {
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
    if (auto *t = qobject_cast<QPlainTextEdit *>(w)) return t->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(w)) return t->toPlainText();
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText();
    if (auto *n = qobject_cast<QAbstractSpinBox *>(w)) return n->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w)) return QString::number(b->isChecked());
    return {};
}

// Changes the field as a person would: a digit typed at the end (it passes a number's
// validator too), the next entry of a list, the switch turned.
inline void cambiarCampo(QWidget *w) {
    w->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->end(false);
        QTest::keyClicks(e, QStringLiteral("7"));
    } else if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) {
        QTest::keyClicks(w, QStringLiteral("7"));
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        c->setCurrentIndex((c->currentIndex() + 1) % c->count());
    } else if (auto *n = qobject_cast<QAbstractSpinBox *>(w)) {
        n->stepBy(1);
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        QTest::mouseClick(b, Qt::LeftButton);
    }
}

}  // namespace qxtest
