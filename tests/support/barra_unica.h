#pragma once
// The one look of the top bars, checked on what the gallery photographs: every visible
// bar (a widget with the `qxBarra` property) is BarraSuperior::kAlto high and, on a page,
// runs from the window's left edge to its right one; its back and home buttons are the
// bar's rounded squares (BarraBtn) of BarraSuperior::kLadoBoton, and the bar's text
// buttons («Inicio», «Cancelar») are as high as those squares. A back or home arrow
// anywhere else (a dialog's step back) is that same square too. A page that builds its
// bar of another height, inside the page's margins, with a flat arrow or a home button of
// its own fails; so does a row of its own at the top of a window with the divider under
// it, the place of the top bar, that is not the shared bar.

#include "shared/widgets/barra_superior.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLayout>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace qxtest {

namespace barra {

inline QString quien(const QWidget *w) {
    QStringList camino;
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty()) camino.prepend(w->objectName());
    return camino.join(QLatin1Char('/'));
}

// Whether `b` leaves the page (back) or goes to the start page (home).
inline bool vaAtrasOAlInicio(const QAbstractButton *b) {
    for (QString t : {b->toolTip(), b->text(), b->accessibleName()}) {
        t.remove(QChar(0x2302)).remove(QChar(0x2190)).remove(QChar(0x00D7));
        t = t.trimmed();
        if (t == QStringLiteral("Volver") || t == QStringLiteral("Atrás") ||
            t == QStringLiteral("Inicio"))
            return true;
    }
    return false;
}

inline void boton(const QAbstractButton *b, QStringList &faltas) {
    constexpr int lado = qx::BarraSuperior::kLadoBoton;
    const bool cuadrado = dynamic_cast<const qx::BarraBtn *>(b) != nullptr;
    if (cuadrado && b->size() != QSize(lado, lado))
        faltas << QStringLiteral("botón de barra de %1×%2 (no %3×%3): %4")
                      .arg(b->width())
                      .arg(b->height())
                      .arg(lado)
                      .arg(quien(b));
    const bool conTexto = qobject_cast<const QPushButton *>(b) && !b->text().isEmpty();
    const bool deBarra = b->property("qxVariante").toString() == QLatin1String("barra");
    if (conTexto && (deBarra || vaAtrasOAlInicio(b)) && b->height() != lado)
        faltas << QStringLiteral("botón de texto de barra de %1 px de alto (no %2): %3")
                      .arg(b->height())
                      .arg(lado)
                      .arg(quien(b));
    if (!cuadrado && !conTexto && vaAtrasOAlInicio(b))
        faltas << QStringLiteral("volver o inicio que no es el cuadrado de la barra (%1): %2")
                      .arg(QString::fromLatin1(b->metaObject()->className()), quien(b));
}

inline bool esBarra(const QWidget *w) { return w->property("qxBarra").toBool(); }

inline bool dentroDeBarra(const QWidget *w) {
    for (w = w->parentWidget(); w; w = w->parentWidget())
        if (esBarra(w)) return true;
    return false;
}

inline bool enDialogo(const QWidget *w) {
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QDialog *>(w)) return true;
    return false;
}

// `w`'s rectangle in its window.
inline QRect enVentana(const QWidget *w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// Whether `w` runs from its window's left edge to its right one.
inline bool deLadoALado(const QWidget *w) {
    const QRect r = enVentana(w);
    return r.left() == 0 && r.width() == w->window()->width();
}

// A back or home arrow without a text is the bar's square, inside a bar or not.
inline void flechaSuelta(const QAbstractButton *b, QStringList &faltas) {
    if (!b->text().isEmpty() || !vaAtrasOAlInicio(b)) return;
    if (!dynamic_cast<const qx::BarraBtn *>(b))
        faltas << QStringLiteral("volver o inicio que no es el cuadrado de la barra (%1): %2")
                      .arg(QString::fromLatin1(b->metaObject()->className()), quien(b));
}

// The layout item just before `w` in the layout that holds it (nested ones included).
inline QWidget *anteriorEn(QLayout *caja, const QWidget *w) {
    for (int i = 0; i < caja->count(); ++i) {
        QLayoutItem *item = caja->itemAt(i);
        if (item->widget() == w) return i > 0 ? caja->itemAt(i - 1)->widget() : nullptr;
        if (QLayout *dentro = item->layout())
            if (QWidget *antes = anteriorEn(dentro, w)) return antes;
    }
    return nullptr;
}

// The widget a divider closes at the top of its window, when it is not the shared bar:
// a row of its own in the top bar's place.
inline void barraPropia(const QWidget *divisor, QStringList &faltas) {
    QWidget *padre = divisor->parentWidget();
    if (!padre || !padre->layout()) return;
    QWidget *antes = anteriorEn(padre->layout(), divisor);
    if (!antes || !antes->isVisible() || esBarra(antes) || !deLadoALado(antes)) return;
    const QRect r = enVentana(antes);
    if (r.top() != 0 || r.bottom() + 1 != enVentana(divisor).top()) return;
    for (const QWidget *dentro : antes->findChildren<QWidget *>())
        if (esBarra(dentro)) return;
    faltas << QStringLiteral("barra propia (%1) en lugar de la barra superior: %2")
                  .arg(QString::fromLatin1(antes->metaObject()->className()), quien(antes));
}

}  // namespace barra

// The faults of the visible top bars under `raiz` (itself included).
inline QStringList barrasDeOtraForma(QWidget *raiz) {
    QStringList faltas;
    QList<QWidget *> widgets = raiz->findChildren<QWidget *>();
    widgets.prepend(raiz);
    for (QWidget *w : widgets) {
        if (!w->isVisible()) continue;
        if (w->property("qxDivisor").toBool()) barra::barraPropia(w, faltas);
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && !barra::dentroDeBarra(b))
            barra::flechaSuelta(b, faltas);
        if (!barra::esBarra(w)) continue;
        if (w->height() != qx::BarraSuperior::kAlto)
            faltas << QStringLiteral("barra de %1 px de alto (no %2): %3")
                          .arg(w->height())
                          .arg(qx::BarraSuperior::kAlto)
                          .arg(barra::quien(w));
        if (!barra::enDialogo(w) && !barra::deLadoALado(w))
            faltas << QStringLiteral("barra de x %1 y %2 px de ancho en una ventana de %3: %4")
                          .arg(barra::enVentana(w).left())
                          .arg(w->width())
                          .arg(w->window()->width())
                          .arg(barra::quien(w));
        for (const QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->isVisible()) barra::boton(b, faltas);
    }
    return faltas;
}

}  // namespace qxtest
