#pragma once
// The legibility check of the gallery: every visible text of a grabbed screen measured
// against the background it is drawn on, in the picture itself. A text widget's
// background is the commonest colour on the edge of its box (the text rarely touches
// it); its text colour is the pixel inside the box that stands out most from that
// background. The ratio is WCAG's: 4.5:1 for text, 3:1 for large text (24 px, or 18.7 px
// bold). Disabled controls and empty texts are left out, as WCAG leaves them out (a field
// that shows data is read even when disabled), and so is a window dimmed behind a dialog.
//
// Every picture of the gallery is taken with fotoLegible(), which logs the texts that
// fall short as warnings under the picture's name (the gallery's report of what is left
// to mend); exigirLegibles() fails the running test when a text inside the named widgets
// falls short (the screens whose faults were mended, kept from coming back):
//
//   const QImage img = qxtest::fotoLegible(ventana);
//   qxtest::exigirLegibles(ventana, img, {QStringLiteral("chip_*")});
//
// The picture's pixels make a thin text read a little fainter than its colour: the
// measure errs on the strict side.
//
// A window with dialogs over it is taken with fotoConDialogos(), which draws each dialog
// where it stands and fails the test when a rounded dialog is neither centred over its
// window nor anchored across its bottom.

#include "shared/widgets/qx_theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDebug>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace qxtest {

namespace contraste {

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

// The text's contrast inside `r`: the farthest pixel from the edge's colour, measured
// by the look's own ratio (each colour once: a text box holds few).
inline Medida medir(const QImage &img, const QRect &r) {
    Medida m;
    m.fondo = fondoDelBorde(img, r);
    const QColor fondo = QColor::fromRgb(m.fondo);
    QHash<QRgb, double> razones;
    double mejor = 1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *fila = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            auto it = razones.constFind(fila[x]);
            if (it == razones.cend())
                it = razones.insert(fila[x], qx::razonContraste(QColor::fromRgb(fila[x]), fondo));
            if (*it > mejor) {
                mejor = *it;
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
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
        if (!p->toPlainText().isEmpty()) t.append({p->toPlainText(), p->viewport()->geometry()});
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

// One text that falls short.
struct FaltaContraste {
    QWidget *widget;
    QString linea;
};

// The texts of `raiz` (grabbed as `img`, at one device pixel per pixel) whose contrast
// falls short.
inline QList<FaltaContraste> faltasDeContraste(QWidget *raiz, const QImage &imagen) {
    // A window dimmed behind a dialog is not read: the dialog is, on its own picture.
    const auto *velo = raiz->window()->findChild<QWidget *>(QStringLiteral("veloDialogo"),
                                                            Qt::FindDirectChildrenOnly);
    if (velo && velo->isVisible()) return {};
    const QImage img = imagen.convertToFormat(QImage::Format_RGB32);
    QList<FaltaContraste> faltas;
    QList<QWidget *> widgets = raiz->findChildren<QWidget *>();
    widgets.prepend(raiz);
    for (QWidget *w : std::as_const(widgets)) {
        // A disabled control is left out, but not a field that shows data.
        const bool campo = qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
        if (w->window() != raiz->window() || !w->isVisibleTo(raiz) || (!w->isEnabled() && !campo))
            continue;
        const QRect visible = w->visibleRegion().boundingRect();
        for (const contraste::TextoVisible &t : contraste::textosDe(w)) {
            const QRect caja = t.caja.intersected(visible);
            const QRect r =
                QRect(w->mapTo(raiz, caja.topLeft()), caja.size()).intersected(img.rect());
            if (r.width() < 4 || r.height() < 4) continue;
            const contraste::Medida m = contraste::medir(img, r);
            const double minimo = contraste::esGrande(w) ? 3.0 : 4.5;
            if (m.razon + 0.005 < minimo)
                faltas.append({w, QStringLiteral("%1 «%2» (%3): %4:1, texto %5 sobre %6")
                                      .arg(QString::fromLatin1(w->metaObject()->className()),
                                           t.texto.simplified().left(40), w->objectName(),
                                           QString::number(m.razon, 'f', 2), QColor(m.texto).name(),
                                           QColor(m.fondo).name())});
        }
    }
    return faltas;
}

// Whether every text of `raiz` reads in its picture `img`; the texts that do not are
// logged under `nombre`.
inline bool legible(QWidget *raiz, const QImage &img, const QString &nombre) {
    const QList<FaltaContraste> faltas = faltasDeContraste(raiz, img);
    for (const FaltaContraste &f : faltas)
        qWarning().noquote() << QStringLiteral("Contraste: %1: %2").arg(nombre, f.linea);
    return faltas.isEmpty();
}

// The picture of `w`, its texts checked as legible() does, named after `w`.
inline QImage fotoLegible(QWidget *w) {
    const QImage img = w->grab().toImage();
    legible(w, img, QString::fromLatin1(w->metaObject()->className()));
    return img;
}

// Fails the running test when a text inside a widget named in `nombres` (or inside one
// of its descendants) falls short. A name ending in "*" stands for every name that begins
// so.
inline void exigirLegibles(QWidget *raiz, const QImage &img, const QStringList &nombres) {
    const auto nombrado = [&nombres](const QWidget *w) {
        for (; w; w = w->parentWidget())
            for (const QString &n : nombres)
                if (n.endsWith(QLatin1Char('*')) ? w->objectName().startsWith(n.chopped(1))
                                                 : w->objectName() == n)
                    return true;
        return false;
    };
    QStringList malas;
    for (const FaltaContraste &f : faltasDeContraste(raiz, img))
        if (nombrado(f.widget)) malas << f.linea;
    if (!malas.isEmpty())
        QTest::qFail(
            qPrintable(QStringLiteral("poco contraste:\n  ") + malas.join(QStringLiteral("\n  "))),
            __FILE__, __LINE__);
}

// Where a shown rounded dialog stands, against where it should: centred over its window,
// or across the window's bottom when it is an anchored sheet (a dialog taller or wider
// than the screen is kept inside it and not judged). An empty text when it is in place.
inline QString fueraDeSitio(QWidget *d) {
    QWidget *ventana = d->parentWidget() ? d->parentWidget()->window() : nullptr;
    if (!ventana || !d->isVisible() || !d->inherits("qx::DialogoRedondeado")) return {};
    const QRect zona(ventana->mapToGlobal(QPoint(0, 0)), ventana->size());
    const QRect mio(d->mapToGlobal(QPoint(0, 0)), d->size());
    const QRect pantalla = d->screen() ? d->screen()->availableGeometry() : QRect();
    if (!pantalla.contains(
            QRect(zona.center() - QPoint(mio.width(), mio.height()) / 2, mio.size())))
        return {};
    const bool centradoH = std::abs(mio.center().x() - zona.center().x()) <= 1;
    const bool centradoV = std::abs(mio.center().y() - zona.center().y()) <= 1;
    const bool anclada = mio.bottom() == zona.bottom();
    if (centradoH && (centradoV || anclada)) return {};
    return QStringLiteral("%1 «%2» en %3,%4 %5×%6 sobre su ventana en %7,%8 %9×%10")
        .arg(QString::fromLatin1(d->metaObject()->className()), d->objectName())
        .arg(mio.x() - zona.x())
        .arg(mio.y() - zona.y())
        .arg(mio.width())
        .arg(mio.height())
        .arg(zona.x())
        .arg(zona.y())
        .arg(zona.width())
        .arg(zona.height());
}

// The picture of `ventana` as the user sees it, with `dialogos` drawn over it where they
// stand (one not shown, centred), every text checked as fotoLegible() checks it. The page
// is dimmed once: by the veil a shown dialog lays over its window, which the window's
// picture holds, or, for dialogs grabbed without being shown, here. Fails the running
// test when a shown rounded dialog is out of its place (see fueraDeSitio).
inline QImage fotoConDialogos(QWidget *ventana, std::initializer_list<QWidget *> dialogos) {
    QImage img = fotoLegible(ventana);
    const auto *velo = ventana->window()->findChild<QWidget *>(QStringLiteral("veloDialogo"),
                                                               Qt::FindDirectChildrenOnly);
    bool atenuada = velo && velo->isVisible();
    QPainter p(&img);
    for (QWidget *d : dialogos) {
        if (!atenuada) p.fillRect(img.rect(), QColor(0, 0, 0, 0x5A));
        atenuada = true;
        const QImage foto = fotoLegible(d);
        const QPoint donde = d->isVisible()
                                 ? ventana->mapFromGlobal(d->mapToGlobal(QPoint(0, 0)))
                                 : QPoint((img.width() - foto.width()) / 2,
                                          std::max(0, (img.height() - foto.height()) / 2));
        p.drawImage(donde, foto);
        const QString mal = fueraDeSitio(d);
        if (!mal.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("diálogo fuera de sitio: ") + mal), __FILE__,
                         __LINE__);
    }
    return img;
}

}  // namespace qxtest
