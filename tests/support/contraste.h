#pragma once
// The legibility check of the gallery: every visible text of a grabbed screen measured
// against the background it is drawn on, in the picture itself. A text widget's
// background is the commonest colour on the edge of its box (the text rarely touches
// it); its text colour is the pixel inside the box that stands out most from that
// background. The ratio is WCAG's: 4.5:1 for text, 3:1 for large text (24 px, or 18.7 px
// bold). Disabled widgets and empty texts are left out, as WCAG leaves them out, and so is
// a window dimmed behind a dialog.
//
//   const QImage img = w->grab().toImage();
//   QVERIFY(qxtest::legible(w, img, nombre));

#include <QAbstractButton>
#include <QComboBox>
#include <QDebug>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace qxtest {

namespace contraste {

// The relative luminance of an sRGB colour.
inline double luminancia(QRgb c) {
    static const std::array<double, 256> lineal = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return 0.2126 * lineal[qRed(c)] + 0.7152 * lineal[qGreen(c)] + 0.0722 * lineal[qBlue(c)];
}

inline double razon(double l1, double l2) {
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// The commonest colour on the edge of `r` in `img` (RGB32).
inline QRgb fondoDelBorde(const QImage &img, const QRect &r) {
    QHash<QRgb, int> cuenta;
    const auto contar = [&](int x, int y) { ++cuenta[img.pixel(x, y) | 0xFF000000u]; };
    for (int x = r.left(); x <= r.right(); ++x) {
        contar(x, r.top());
        contar(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        contar(r.left(), y);
        contar(r.right(), y);
    }
    QRgb mejor = 0;
    int n = -1;
    for (auto it = cuenta.cbegin(); it != cuenta.cend(); ++it)
        if (it.value() > n) {
            n = it.value();
            mejor = it.key();
        }
    return mejor;
}

struct Medida {
    double razon = 21;
    QRgb fondo = 0;
    QRgb texto = 0;
};

// The text's contrast inside `r`: the farthest pixel from the edge's colour.
inline Medida medir(const QImage &img, const QRect &r) {
    Medida m;
    m.fondo = fondoDelBorde(img, r);
    const double lf = luminancia(m.fondo);
    double mejor = 1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *fila = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            const double k = razon(lf, luminancia(fila[x]));
            if (k > mejor) {
                mejor = k;
                m.texto = fila[x];
            }
        }
    }
    m.razon = mejor;
    return m;
}

// The text a widget shows and the box it is drawn in (widget coordinates); an empty
// text for widgets that show none or are not measured.
struct TextoVisible {
    QString texto;
    QRect caja;
};

inline QList<TextoVisible> textosDe(QWidget *w) {
    QList<TextoVisible> t;
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->pixmap().isNull() && !l->text().trimmed().isEmpty())
            t.append({l->text(), l->contentsRect()});
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        if (!b->text().trimmed().isEmpty()) t.append({b->text(), b->rect()});
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (!e->text().isEmpty()) t.append({e->text(), e->rect()});
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (!c->currentText().isEmpty()) t.append({c->currentText(), c->rect()});
    } else if (auto *tb = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < tb->count(); ++i)
            if (tb->isTabEnabled(i)) t.append({tb->tabText(i), tb->tabRect(i)});
    }
    return t;
}

inline bool esGrande(const QWidget *w) {
    const QFontInfo f(w->font());
    return f.pixelSize() >= 24 || (f.bold() && f.pixelSize() >= 19);
}

}  // namespace contraste

// The texts of `raiz` (grabbed as `img`, at one device pixel per pixel) whose contrast
// falls short, one line each.
inline QStringList faltasDeContraste(QWidget *raiz, const QImage &imagen) {
    // A window dimmed behind a dialog is not read: the dialog is, on its own picture.
    const auto *velo = raiz->window()->findChild<QWidget *>(QStringLiteral("veloDialogo"),
                                                            Qt::FindDirectChildrenOnly);
    if (velo && velo->isVisible()) return {};
    const QImage img = imagen.convertToFormat(QImage::Format_RGB32);
    QStringList faltas;
    QList<QWidget *> widgets = raiz->findChildren<QWidget *>();
    widgets.prepend(raiz);
    for (QWidget *w : std::as_const(widgets)) {
        if (w->window() != raiz->window() || !w->isVisibleTo(raiz) || !w->isEnabled()) continue;
        const QRect visible = w->visibleRegion().boundingRect();
        for (const contraste::TextoVisible &t : contraste::textosDe(w)) {
            const QRect caja = t.caja.intersected(visible);
            const QRect r =
                QRect(w->mapTo(raiz, caja.topLeft()), caja.size()).intersected(img.rect());
            if (r.width() < 4 || r.height() < 4) continue;
            const contraste::Medida m = contraste::medir(img, r);
            const double minimo = contraste::esGrande(w) ? 3.0 : 4.5;
            if (m.razon + 0.005 < minimo)
                faltas << QStringLiteral("%1 «%2» (%3): %4:1, texto %5 sobre %6")
                              .arg(QString::fromLatin1(w->metaObject()->className()),
                                   t.texto.simplified().left(40), w->objectName(),
                                   QString::number(m.razon, 'f', 2), QColor(m.texto).name(),
                                   QColor(m.fondo).name());
        }
    }
    return faltas;
}

// Whether every text of `raiz` reads in its picture `img`. The texts that do not fail the
// running test function under the picture's name; the caller may go on with its walk.
inline bool legible(QWidget *raiz, const QImage &img, const QString &nombre) {
    const QStringList faltas = faltasDeContraste(raiz, img);
    if (faltas.isEmpty()) return true;
    const QString texto =
        nombre + QStringLiteral(": poco contraste\n  ") + faltas.join(QStringLiteral("\n  "));
    if (qEnvironmentVariableIsSet("QX_CONTRASTE_SOLO_AVISO")) {
        qWarning().noquote() << texto;
        return true;
    }
    QTest::qFail(qPrintable(texto), __FILE__, __LINE__);
    return false;
}

// The same, naming the picture after the grabbed widget.
inline bool legible(QWidget *raiz, const QImage &img) {
    return legible(raiz, img,
                   QString::fromLatin1(raiz->metaObject()->className()) + QLatin1Char(' ') +
                       raiz->objectName());
}

// The picture of `w`, its texts checked as legible() does.
inline QImage fotoLegible(QWidget *w) {
    const QImage img = w->grab().toImage();
    legible(w, img);
    return img;
}

}  // namespace qxtest
