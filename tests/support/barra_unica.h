#pragma once
// The one look of the top bars, checked on what the gallery photographs: every visible
// bar (a widget with the `qxBarra` property) is BarraSuperior::kAlto high, its back and
// home buttons are the bar's rounded squares (BotonBarra) of BarraSuperior::kLadoBoton,
// and the bar's text buttons («Inicio», «Cancelar») are as high as those squares. A page that
// builds its bar of another height, with a flat arrow or a home button of its own, fails.

#include "shared/widgets/barra_superior.h"

#include <QAbstractButton>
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
    for (QString t : {b->toolTip(), b->text()}) {
        t.remove(QChar(0x2302)).remove(QChar(0x2190)).remove(QChar(0x00D7));
        t = t.trimmed();
        if (t == QLatin1String("Volver") || t == QLatin1String("Atrás") ||
            t == QLatin1String("Inicio"))
            return true;
    }
    return false;
}

inline void boton(const QAbstractButton *b, QStringList &faltas) {
    constexpr int lado = qx::BarraSuperior::kLadoBoton;
    const bool cuadrado = dynamic_cast<const qx::BotonBarra *>(b) != nullptr;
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

}  // namespace barra

// The faults of the visible top bars under `raiz` (itself included).
inline QStringList barrasDeOtraForma(QWidget *raiz) {
    QStringList faltas;
    QList<QWidget *> barras = raiz->findChildren<QWidget *>();
    barras.prepend(raiz);
    for (QWidget *w : barras) {
        if (!w->property("qxBarra").toBool() || !w->isVisible()) continue;
        if (w->height() != qx::BarraSuperior::kAlto)
            faltas << QStringLiteral("barra de %1 px de alto (no %2): %3")
                          .arg(w->height())
                          .arg(qx::BarraSuperior::kAlto)
                          .arg(barra::quien(w));
        for (const QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->isVisible()) barra::boton(b, faltas);
    }
    return faltas;
}

}  // namespace qxtest
