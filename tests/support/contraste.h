#pragma once
// The legibility check of the gallery: every visible text of a grabbed screen measured
// against the background it is drawn on, in the picture itself. A text widget's
// background is the commonest colour on the edge of its box (the text rarely touches
// it); its text colour is the pixel inside the box that stands out most from that
// background. The ratio is WCAG's: 4.5:1 for text, 3:1 for large text (24 px, or 18.7 px
// bold). Disabled controls and empty texts are left out, as WCAG leaves them out (a field
// that shows data is read even when disabled), and so are a window dimmed behind a dialog,
// a widget faded out whole or covered by another laid over it, and a text made of colour
// emoji only (a picture in its own colours).
//
// Every picture of the gallery is taken with fotoLegible(), which logs the texts that
// fall short as warnings under the picture's name and fails the running test when it is
// one of the strict gallery tests (galeriaEstricta()); exigirLegibles() fails any test when
// a text inside the named widgets falls short:
//
//   const QImage img = qxtest::fotoLegible(ventana);
//   qxtest::exigirLegibles(ventana, img, {QStringLiteral("chip_*")});
//
// The picture's pixels make a thin text read a little fainter than its colour: the
// measure errs on the strict side.
//
// A few pairs of the program's fixed brand look stay below the ratio on purpose and are
// not counted (paresDeMarca()).
//
// A window with dialogs over it is taken with fotoConDialogos(), which draws each dialog
// where it stands and fails the test when a rounded dialog is neither centred over its
// window nor anchored across its bottom.
//
// Every picture of a gallery test also checks, after it is taken, that a wheel notch over
// each combo, spin box, calendar and slider of the window changes no value
// (support/rueda_quieta.h), and that a dialog holding a field to keep is in the registry
// of sheets the guard test leaves by each way out (support/hojas_galeria.h).
//
// No picture is taken half-way through a change of look: fotoLegible() first waits (for a
// state, not for a time) until every animation of the grabbed widget's window has stopped
// (esperarAnimaciones(): each QAbstractAnimation among the window's descendants, such as a
// page fading in through a QGraphicsOpacityEffect, a chip's ValorAnimado, a shaken PIN
// pad). Endless ones (loopCount() -1, a spinner) are not waited for. A picture taken with
// a plain grab() waits for them the same way first.

#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/qx_theme.h"
#include "support/campos_editables.h"
#include "support/disposicion_asentada.h"
#include "support/hojas_galeria.h"
#include "support/rueda_quieta.h"
#include "support/soporte.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStringList>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qxtest {

namespace contraste {

// The commonest colour on the edge of `r` in `img` (RGB32), and how many of the edge's
// pixels have it.
inline QPair<QRgb, double> colorDelBorde(const QImage &img, const QRect &r) {
    QHash<QRgb, int> cuenta;
    int total = 0;
    const auto contar = [&](int x, int y) {
        ++cuenta[img.pixel(x, y) | 0xFF000000u];
        ++total;
    };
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
    return {mejor, total ? double(n) / total : 0.0};
}

// The background a text in `r` is drawn on: the commonest colour on the edge of its box,
// unless a shape of another colour fills the box under the text (a round badge, a pill),
// which shows as another colour owning a ring a sixth of the way in.
inline QRgb fondoDelBorde(const QImage &img, const QRect &r) {
    const QRgb borde = colorDelBorde(img, r).first;
    const int dx = r.width() / 6, dy = r.height() / 6;
    if (dx < 3 || dy < 3) return borde;
    const auto [dentro, parte] = colorDelBorde(img, r.adjusted(dx, dy, -dx, -dy));
    return dentro != borde && parte >= 0.6 ? dentro : borde;
}

// Whether two colours are the same but for rounding.
inline bool igual(QRgb a, QRgb b, int tolerancia = 2) {
    return std::abs(qRed(a) - qRed(b)) <= tolerancia &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerancia &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerancia;
}

// `arriba` at `alfa` over the opaque `abajo`.
inline QRgb sobre(QRgb abajo, QRgb arriba, double alfa) {
    const auto canal = [alfa](int a, int b) { return int(std::lround(a + (b - a) * alfa)); };
    return qRgb(canal(qRed(abajo), qRed(arriba)), canal(qGreen(abajo), qGreen(arriba)),
                canal(qBlue(abajo), qBlue(arriba)));
}

// The pairs the program's fixed brand look sets below the ratio, and why. Each names its
// text and its background exactly; a tint is its colour at 5–20 % over one of the looks'
// surfaces, windows or raised fills.
struct ParDeMarca {
    enum Forma {
        BlancoSobre,     // white text on the colour's fill
        SobreSuTinte,    // the colour's text on its own faint tint
        EtiquetaPequena  // the small-label style (11 px): the text colour at 40 % on the page
    };
    Forma forma;
    QRgb color;
    const char *motivo;
};

inline const QList<ParDeMarca> &paresDeMarca() {
    static const QList<ParDeMarca> pares = {
        {ParDeMarca::BlancoSobre, qx::colores::acento, "raised buttons: white on the accent"},
        {ParDeMarca::BlancoSobre, qx::colores::secundario, "white on the secondary colour"},
        {ParDeMarca::BlancoSobre, qx::colores::error, "white on the error colour"},
        // Role colours (admin violet, manager accent, employee green, clock-in amber) and
        // the home cards' module colours, on the badges and icon tiles tinted with them.
        {ParDeMarca::SobreSuTinte, 0xFFE8533A, "role and module colour: accent"},
        {ParDeMarca::SobreSuTinte, 0xFF1A916E, "role and module colour: green"},
        {ParDeMarca::SobreSuTinte, 0xFF7864C8, "role and module colour: violet"},
        {ParDeMarca::SobreSuTinte, 0xFFB07D04, "role and module colour: amber"},
        {ParDeMarca::SobreSuTinte, 0xFF0D9488, "module colour: teal"},
        {ParDeMarca::SobreSuTinte, 0xFF5C6BC0, "module colour: indigo"},
        {ParDeMarca::SobreSuTinte, 0xFF0891B2, "module colour: cyan"},
        {ParDeMarca::EtiquetaPequena, 0, "small labels: the text colour at 40 %"},
    };
    return pares;
}

// Whether `texto` on `fondo`, drawn in `w`, is one of paresDeMarca().
inline bool esDeMarca(QRgb texto, QRgb fondo, const QWidget *w) {
    QList<QRgb> bases;
    for (const qx::QXTheme *t : {&qx::QXTheme::light(), &qx::QXTheme::dark()})
        for (const QColor &c :
             {t->colores().surface, t->colores().fondo, t->colores().surfaceContainerHighest})
            bases << c.rgb();
    const auto tinte = [&bases](QRgb color, QRgb f) {
        for (const QRgb b : std::as_const(bases))
            for (int pc = 5; pc <= 20; ++pc)
                if (igual(f, sobre(b, color, pc / 100.0))) return true;
        return false;
    };
    for (const ParDeMarca &p : paresDeMarca()) {
        switch (p.forma) {
        case ParDeMarca::BlancoSobre:
            if (igual(texto, 0xFFFFFFFF) && igual(fondo, p.color)) return true;
            break;
        case ParDeMarca::SobreSuTinte:
            if (igual(texto, p.color, 3) && tinte(p.color, fondo)) return true;
            break;
        case ParDeMarca::EtiquetaPequena:
            if (QFontInfo(w->font()).pixelSize() > 11) break;
            for (const qx::QXTheme *t : {&qx::QXTheme::light(), &qx::QXTheme::dark()})
                if (bases.contains(fondo | 0xFF000000u) &&
                    igual(texto, sobre(fondo, t->colores().onSurface.rgb(), 0.40), 3))
                    return true;
            break;
        }
    }
    return false;
}

struct Medida {
    double razon = 21;
    QRgb fondo = 0;
    QRgb texto = 0;
};

// The text's contrast inside `r`: the farthest pixel from the edge's colour, measured
// by the look's own ratio (each colour once: a text box holds few).
inline Medida medirEn(const QImage &img, const QRect &zona, QRgb colorFondo) {
    Medida m;
    m.fondo = colorFondo;
    const QColor fondo = QColor::fromRgb(m.fondo);
    QHash<QRgb, double> razones;
    double mejor = 1;
    for (int y = zona.top(); y <= zona.bottom(); ++y) {
        const auto *fila = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = zona.left(); x <= zona.right(); ++x) {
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

// The text is looked for a little inside the box: the corners of a rounded fill show what
// lies around it, which is not the text.
inline QRect zonaDelTexto(const QRect &r) {
    const int dentro = std::min(r.width(), r.height()) / 4;
    return r.adjusted(dentro, dentro, -dentro, -dentro);
}

// Whether a band's ink is a symbol in one of the program's role or module colours (the
// icons of cards and badges): a graphic, held to WCAG's 3:1 for graphics, not to a text's.
inline bool esIcono(const Medida &m) {
    if (m.razon < 3.0) return false;
    for (const ParDeMarca &p : paresDeMarca())
        if (p.forma == ParDeMarca::SobreSuTinte && igual(m.texto, p.color, 3)) return true;
    return false;
}

// The rows of `zona` that hold ink (a pixel other than `fondo`), in bands of consecutive
// rows: one band for each line of text the box draws.
inline QList<QRect> franjasConTinta(const QImage &img, const QRect &zona, QRgb fondo) {
    QList<QRect> franjas;
    int desde = -1;
    const auto cerrar = [&](int hasta) {
        if (desde >= 0) franjas << QRect(zona.left(), desde, zona.width(), hasta - desde);
        desde = -1;
    };
    for (int y = zona.top(); y <= zona.bottom(); ++y) {
        const auto *fila = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        bool tinta = false;
        for (int x = zona.left(); x <= zona.right() && !tinta; ++x)
            tinta = !igual(fila[x] | 0xFF000000u, fondo, 8);
        if (tinta && desde < 0) desde = y;
        if (!tinta) cerrar(y);
    }
    cerrar(zona.bottom() + 1);
    return franjas;
}

// The contrast of the faintest line of text in the box `r`: a widget that draws two lines
// itself (a bold label over a faint second line) is measured by each, not by its
// strongest ink alone. A band lower than a small letter's body (a rule, an underline's
// fringe) or taller than `altoLinea` (a picture, an icon's tile) is not a line of text,
// nor is one that differs from the background in hue alone.
inline Medida medir(const QImage &img, const QRect &r, int altoLinea = 0) {
    const QRgb fondo = fondoDelBorde(img, r);
    const QRect zona = zonaDelTexto(r);
    Medida peor = medirEn(img, zona, fondo);
    if (altoLinea <= 0) return peor;
    constexpr int kAltoMinimoLinea = 5;
    constexpr double kSoloTono = 1.1;
    for (const QRect &f : franjasConTinta(img, zona, fondo)) {
        if (f.height() < kAltoMinimoLinea || f.height() > altoLinea) continue;
        const Medida m = medirEn(img, f, fondo);
        if (m.razon >= kSoloTono && m.razon < peor.razon && !esIcono(m)) peor = m;
    }
    return peor;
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

// Whether `w` is faded out whole (an opacity effect at 0 on it or on a parent up to
// `raiz`): nothing of it is drawn, nothing is read.
inline bool desvanecido(const QWidget *w, const QWidget *raiz) {
    for (; w; w = w->parentWidget()) {
        const auto *e = qobject_cast<const QGraphicsOpacityEffect *>(w->graphicsEffect());
        if (e && e->isEnabled() && e->opacity() <= 0.0) return true;
        if (w == raiz) break;
    }
    return false;
}

// A colour emoji (a pictograph beyond the basic plane, or the joiners and selector that
// build one): a picture drawn in its own colours, not text in the widget's colour.
inline bool esPictograma(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || c == 0xFE0F || c == 0x200D;
}

// How a text is made: of pictographs only (an icon, not read as text), of letters only,
// or of both.
enum class Hechura { Letras, Pictogramas, Mezcla };
inline Hechura hechura(const QString &texto) {
    bool letras = false, pictos = false;
    for (const char32_t c : texto.toUcs4()) {
        if (QChar::isSpace(c)) continue;
        (esPictograma(c) ? pictos : letras) = true;
    }
    return pictos ? (letras ? Hechura::Mezcla : Hechura::Pictogramas) : Hechura::Letras;
}

// The contrast of a text that mixes a colour emoji with letters: the letters' alone, the
// columns the leading (or trailing) emoji takes left out (the emoji's own darkest or lightest
// pixel says nothing about whether the words read).
inline Medida medirLetras(const QImage &img, const QRect &r, const QWidget *w,
                          const QString &texto) {
    const QList<uint> letras = texto.trimmed().toUcs4();
    int delante = 0, detras = 0;
    while (delante < letras.size() &&
           (esPictograma(letras[delante]) || QChar::isSpace(letras[delante])))
        ++delante;
    while (detras < letras.size() && (esPictograma(letras[letras.size() - 1 - detras]) ||
                                      QChar::isSpace(letras[letras.size() - 1 - detras])))
        ++detras;
    const QFontMetrics fm(w->font());
    const auto ancho = [&](int desde, int n) {
        return fm.horizontalAdvance(
            QString::fromUcs4(reinterpret_cast<const char32_t *>(letras.constData() + desde), n));
    };
    const QRgb fondo = fondoDelBorde(img, r);
    const QRect zona = zonaDelTexto(r);
    // Where the drawn text begins and ends: the first and last columns that hold a pixel
    // other than the background.
    const auto columnaConTinta = [&](int x) {
        for (int y = zona.top(); y <= zona.bottom(); ++y)
            if (!igual(img.pixel(x, y) | 0xFF000000u, fondo, 8)) return true;
        return false;
    };
    int izq = zona.left(), der = zona.right();
    while (izq < der && !columnaConTinta(izq)) ++izq;
    while (der > izq && !columnaConTinta(der)) --der;
    if (delante)
        izq += ancho(0, delante);
    else if (detras)
        der -= ancho(letras.size() - detras, detras);
    if (der - izq < 2) return medir(img, r);
    return medirEn(img, QRect(QPoint(izq, zona.top()), QPoint(der, zona.bottom())), fondo);
}

// Whether what `raiz` shows at `punto` (its coordinates) is another widget laid over `w`
// (a notice floating over the page), not `w`, a part of it or what holds it.
inline bool tapado(QWidget *raiz, const QWidget *w, const QPoint &punto) {
    const QWidget *arriba = raiz->childAt(punto);
    if (!arriba) return false;
    return !w->isAncestorOf(arriba) && !arriba->isAncestorOf(w) && arriba != w;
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
// falls short. Without `sinTintaEsFalta` a box that shows no ink at all (a field whose
// text is laid out again after a resize) is left out.
inline QList<FaltaContraste> faltasDeContraste(QWidget *raiz, const QImage &imagen,
                                               bool sinTintaEsFalta = true) {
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
        if (w->window() != raiz->window() || !w->isVisibleTo(raiz) || (!w->isEnabled() && !campo) ||
            contraste::desvanecido(w, raiz))
            continue;
        const QRect visible = w->visibleRegion().boundingRect();
        for (const contraste::TextoVisible &t : contraste::textosDe(w)) {
            const QRect caja = t.caja.intersected(visible);
            const QRect r =
                QRect(w->mapTo(raiz, caja.topLeft()), caja.size()).intersected(img.rect());
            if (r.width() < 4 || r.height() < 4) continue;
            const contraste::Hechura hecho = contraste::hechura(t.texto);
            if (hecho == contraste::Hechura::Pictogramas) continue;
            // A box cut by what hides it (scrolled half out of view) may show none of its
            // text: a part of one colour, or one that hides the middle of the box, where its
            // text stands, holds nothing to read.
            const QRect entera(w->mapTo(raiz, t.caja.topLeft()), t.caja.size());
            const QRect medio(entera.center() - QPoint(entera.width(), entera.height()) / 4,
                              entera.size() / 2);
            if (r.size() != t.caja.size() && !r.contains(medio)) continue;
            // Nor does a box under a notice laid over it: the notice is read, not the box.
            if (contraste::tapado(raiz, w, r.center())) continue;
            // A line of text is no taller than one and a half of the widget's lines.
            const int altoLinea = QFontMetrics(w->font()).height() * 3 / 2;
            const contraste::Medida m = hecho == contraste::Hechura::Mezcla
                                            ? contraste::medirLetras(img, r, w, t.texto)
                                            : contraste::medir(img, r, altoLinea);
            if ((r.size() != t.caja.size() || !sinTintaEsFalta) && m.razon <= 1.0) continue;
            const double minimo = contraste::esGrande(w) ? 3.0 : 4.5;
            if (m.razon + 0.005 < minimo && !contraste::esDeMarca(m.texto, m.fondo, w))
                faltas.append({w, QStringLiteral("%1 «%2» (%3): %4:1, texto %5 sobre %6")
                                      .arg(QString::fromLatin1(w->metaObject()->className()),
                                           t.texto.simplified().left(40), w->objectName(),
                                           QString::number(m.razon, 'f', 2), QColor(m.texto).name(),
                                           QColor(m.fondo).name())});
        }
    }
    return faltas;
}

// The outlines of `raiz`'s check boxes and radio buttons (grabbed as `imagen`) that fall
// short of WCAG's 3:1 for the parts of a control: the farthest pixel of the indicator from
// what lies around it. An unchecked box is nothing but its outline.
inline QList<FaltaContraste> faltasDeContorno(QWidget *raiz, const QImage &imagen) {
    const auto *velo = raiz->window()->findChild<QWidget *>(QStringLiteral("veloDialogo"),
                                                            Qt::FindDirectChildrenOnly);
    if (velo && velo->isVisible()) return {};
    const QImage img = imagen.convertToFormat(QImage::Format_RGB32);
    QList<FaltaContraste> faltas;
    for (QAbstractButton *b : raiz->findChildren<QAbstractButton *>()) {
        const bool casilla = qobject_cast<QCheckBox *>(b);
        if ((!casilla && !qobject_cast<QRadioButton *>(b)) || !b->isVisibleTo(raiz) ||
            !b->isEnabled() || b->window() != raiz->window() || contraste::desvanecido(b, raiz))
            continue;
        QStyleOptionButton op;
        op.initFrom(b);
        const QRect indicador = b->style()->subElementRect(
            casilla ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &op, b);
        const QRect r =
            QRect(b->mapTo(raiz, indicador.topLeft()), indicador.size()).intersected(img.rect());
        if (r.width() < 6 || r.height() < 6 || contraste::tapado(raiz, b, r.center())) continue;
        const QRgb fondo = contraste::colorDelBorde(img, r.adjusted(-2, -2, 2, 2)).first;
        const contraste::Medida m = contraste::medirEn(img, r, fondo);
        if (m.razon + 0.005 < 3.0)
            faltas.append({b, QStringLiteral("%1 «%2» (%3): contorno %4:1, %5 sobre %6")
                                  .arg(QString::fromLatin1(b->metaObject()->className()),
                                       b->text().simplified().left(40), b->objectName(),
                                       QString::number(m.razon, 'f', 2), QColor(m.texto).name(),
                                       QColor(m.fondo).name())});
    }
    return faltas;
}

// Whether every text of `raiz` reads in its picture `img`, and every check box and radio
// button shows its outline; what does not is logged under `nombre`.
inline bool legible(QWidget *raiz, const QImage &img, const QString &nombre) {
    const QList<FaltaContraste> faltas = faltasDeContraste(raiz, img) + faltasDeContorno(raiz, img);
    for (const FaltaContraste &f : faltas)
        qWarning().noquote() << QStringLiteral("Contraste: %1: %2").arg(nombre, f.linea);
    return faltas.isEmpty();
}

// The gallery tests (by program test name) whose pictures must all be legible: a text
// below its ratio fails them. Every gallery test is now held to it; the list names those
// that were before the rest.
inline constexpr bool todaLaGaleriaEstricta = true;
inline bool galeriaEstricta() {
    // clang-format off
    static const QStringList estrictas = {
        QStringLiteral("test_galeria_acceso"),
        QStringLiteral("test_galeria_clientes"),
        QStringLiteral("test_galeria_componentes"),
        QStringLiteral("test_galeria_documentos"),
        QStringLiteral("test_galeria_home"),
        QStringLiteral("test_galeria_importador"),
        QStringLiteral("test_galeria_informes"),
        QStringLiteral("test_galeria_presupuestos"),
        QStringLiteral("test_galeria_productos"),
        QStringLiteral("test_galeria_seguimiento"),
        QStringLiteral("test_galeria_sesion"),
        QStringLiteral("test_galeria_strip"),
        QStringLiteral("test_galeria_verifactu"),
    };
    // clang-format on
    const QString prueba = qEnvironmentVariable("QUEXAL_PRUEBA");
    return prueba.startsWith(QLatin1String("test_galeria_")) &&
           (todaLaGaleriaEstricta || estrictas.contains(prueba));
}

// Whether an animation of `w`'s window that ends on its own is still running.
inline bool animacionEnCurso(const QWidget *w) {
    const auto animaciones = w->window()->findChildren<QAbstractAnimation *>();
    return std::any_of(animaciones.begin(), animaciones.end(), [](const QAbstractAnimation *a) {
        return a->state() == QAbstractAnimation::Running && a->loopCount() != -1;
    });
}

// Processes events until every animation of `w`'s window that ends on its own has ended;
// fails the running test when one is still running after a minute.
inline void esperarAnimaciones(const QWidget *w) {
    if (!hasta([w] { return !animacionEnCurso(w); }, 60000))
        QTest::qFail("una animación no terminó antes de la foto", __FILE__, __LINE__);
}
// A dialog photographed that holds a field to keep and is not in the gallery's registry of
// sheets (support/hojas_galeria.h), so that no test leaves it by its ways out with a change
// typed: what it is, or an empty text.
inline QString dialogoSinRegistrar(QWidget *w) {
    // The program's own dialogs; the system's (print, files) are not its work.
    auto *d = qobject_cast<qx::DialogRedondeado *>(w);
    if (!d || d->objectName() == QLatin1String(qx::GuardaCambios::kNombrePregunta)) return {};
    QWidget *campo = primerCampo(d);
    if (!campo || hojaRegistrada(d->objectName())) return {};
    return QStringLiteral("%1 «%2» (su campo %3 «%4»)")
        .arg(QString::fromLatin1(d->metaObject()->className()), d->objectName(),
             QString::fromLatin1(campo->metaObject()->className()), campo->objectName());
}

// The client area of the program's smallest window: 900 × 600 with its frame, less a
// desk's title bar and borders.
inline constexpr QSize kAreaVentanaMinima{884, 561};

// What of the rounded dialog `w` does not fit over the program's smallest window: shown
// over a window, its place, inside that window; shown over none, the least its content can
// be, against the smallest window's client area. An empty text when it fits (or is no
// rounded dialog).
inline QString dialogoQueNoCabe(QWidget *w) {
    auto *d = qobject_cast<qx::DialogRedondeado *>(w);
    if (!d) return {};
    const QString nombre = QStringLiteral("%1 «%2»").arg(
        QString::fromLatin1(d->metaObject()->className()), d->objectName());
    const auto texto = [](QSize s) {
        return QStringLiteral("%1×%2").arg(s.width()).arg(s.height());
    };
    QWidget *ventana = d->parentWidget() ? d->parentWidget()->window() : nullptr;
    // A question over a sheet stands over the program's window behind the sheet.
    while (qobject_cast<qx::DialogRedondeado *>(ventana))
        ventana = ventana->parentWidget() ? ventana->parentWidget()->window() : nullptr;
    if (d->isVisible() && ventana && ventana->isVisible()) {
        const QRect zona(ventana->mapToGlobal(QPoint(0, 0)), ventana->size());
        const QRect mio(d->mapToGlobal(QPoint(0, 0)), d->size());
        if (zona.contains(mio)) return {};
        return QStringLiteral("%1 en %2,%3 %4 sobre su ventana de %5")
            .arg(nombre)
            .arg(mio.x() - zona.x())
            .arg(mio.y() - zona.y())
            .arg(texto(mio.size()), texto(zona.size()));
    }
    // A content of a set size asks for its size hint, though its layout may squeeze it.
    QLayout *caja = d->layout();
    if (caja) caja->activate();
    const QSize minimo = caja && caja->sizeConstraint() == QLayout::SetFixedSize
                             ? caja->totalMinimumSize()
                             : d->minimumSize();
    if (minimo.width() <= kAreaVentanaMinima.width() &&
        minimo.height() <= kAreaVentanaMinima.height())
        return {};
    return QStringLiteral("%1 mide al menos %2, más que %3")
        .arg(nombre, texto(minimo), texto(kAreaVentanaMinima));
}

// The picture of `w` once its window's animations have ended and its layouts are applied
// (support/disposicion_asentada.h), its texts checked as legible() does, named after `w`;
// in a strict gallery test a text that falls short fails it.
inline QImage fotoLegible(QWidget *w) {
    esperarAnimaciones(w);
    if (!esperarDisposicion(w))
        QTest::qFail("la disposición no se asentó antes de la foto", __FILE__, __LINE__);
    const QImage img = w->grab().toImage();
    const QString nombre = QString::fromLatin1(w->metaObject()->className());
    if (!legible(w, img, nombre) && galeriaEstricta())
        QTest::qFail(qPrintable(QStringLiteral("poco contraste en ") + nombre), __FILE__, __LINE__);
    // Every dialog the gallery shows that edits is left by its ways out in the guard test.
    if (const QString d = galeriaEstricta() ? dialogoSinRegistrar(w) : QString(); !d.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("diálogo que edita sin registrar en "
                                               "support/hojas_galeria.h: ") +
                                d),
                     __FILE__, __LINE__);
    // Every rounded dialog the gallery shows fits over the program's smallest window.
    if (const QString d = galeriaEstricta() ? dialogoQueNoCabe(w) : QString(); !d.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("diálogo que no cabe en la ventana: ") + d),
                     __FILE__, __LINE__);
    // Every control the gallery shows keeps its value under the wheel.
    if (galeriaEstricta()) {
        const QStringList cambios = ruedaQueCambia(w);
        if (!cambios.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("la rueda cambió un valor en %1: %2")
                                        .arg(nombre, cambios.join(QStringLiteral("; ")))),
                         __FILE__, __LINE__);
    }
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
    if (!ventana || !d->isVisible() || !d->inherits("qx::DialogRedondeado")) return {};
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

// Where a shown rounded dialog's rounded edge leaves its rectangle: the corners through
// which what stands behind it (the page, or the sheet under it, as dimmed there) shows. A
// sheet anchored across its window's bottom has square corners there. None for another
// dialog.
inline QList<QPoint> esquinasRedondeadas(QWidget *d) {
    QWidget *ventana = d->parentWidget() ? d->parentWidget()->window() : nullptr;
    if (!ventana || !d->isVisible() || !d->inherits("qx::DialogRedondeado")) return {};
    const int abajoVentana = ventana->mapToGlobal(QPoint(0, ventana->height() - 1)).y();
    const bool anclada = d->mapToGlobal(QPoint(0, d->height() - 1)).y() == abajoVentana;
    QList<QPoint> esquinas{QPoint(0, 0), QPoint(d->width() - 1, 0)};
    if (!anclada) esquinas << QPoint(0, d->height() - 1) << QPoint(d->width() - 1, d->height() - 1);
    return esquinas;
}

// Draws `foto`, the picture of dialog `d`, at `donde` in `img`; a text that tells the first
// rounded corner (esquinasRedondeadas) where the picture no longer shows what it showed
// before, but a square of another shade, or an empty one.
inline QString dibujarSinEsquinaAjena(QPainter &p, QImage &img, QWidget *d, const QImage &foto,
                                      const QPoint &donde) {
    QList<QPair<QPoint, QRgb>> detras;
    for (const QPoint &q : esquinasRedondeadas(d))
        if (img.rect().contains(donde + q)) detras.append({q, img.pixel(donde + q)});
    p.drawImage(donde, foto);
    for (const auto &[q, antes] : detras) {
        const QRgb vista = img.pixel(donde + q);
        if (!contraste::igual(antes, vista, 2))
            return QStringLiteral("%1 «%2»: su esquina %3,%4 es %5 sobre %6")
                .arg(QString::fromLatin1(d->metaObject()->className()), d->objectName())
                .arg(q.x())
                .arg(q.y())
                .arg(QColor(vista).name(), QColor(antes).name());
    }
    return {};
}

// What shows at the rounded corners of the shown dialog `d`, against the pixel just beside
// each one, outside the dialog, on what stands behind it: a text naming the first corner
// that differs, else an empty one. On X11 the screen itself is read, as the window system
// composes it; elsewhere (offscreen) the picture of the window behind with the dialog drawn
// over it where it stands.
inline QString esquinaEnPantalla(QWidget *d) {
    QWidget *ventana = d->parentWidget() ? d->parentWidget()->window() : nullptr;
    if (!ventana) return QStringLiteral("sin ventana detrás");
    const QRect zona(d->mapToGlobal(QPoint(-1, 0)), d->size() + QSize(2, 0));
    QImage img;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        img = d->screen()->grabWindow(0, zona.x(), zona.y(), zona.width(), zona.height()).toImage();
    } else {
        img = ventana->grab(QRect(ventana->mapFromGlobal(zona.topLeft()), zona.size())).toImage();
        QPainter p(&img);
        p.drawImage(1, 0, d->grab().toImage());
    }
    if (img.size() != zona.size()) return QStringLiteral("la pantalla no se pudo leer");
    for (const QPoint &q : esquinasRedondeadas(d)) {
        const QPoint en = q + QPoint(1, 0);
        const QPoint junto = en + QPoint(q.x() == 0 ? -1 : 1, 0);
        if (!contraste::igual(img.pixel(en), img.pixel(junto), 2))
            return QStringLiteral("%1 «%2»: su esquina %3,%4 es %5 junto a %6")
                .arg(QString::fromLatin1(d->metaObject()->className()), d->objectName())
                .arg(q.x())
                .arg(q.y())
                .arg(QColor(img.pixel(en)).name(), QColor(img.pixel(junto)).name());
    }
    return {};
}

// The picture of `ventana` as the user sees it, with `dialogos` drawn over it where they
// stand (one not shown, centred), every text checked as fotoLegible() checks it. The page
// is dimmed once: by the veil a shown dialog lays over its window, which the window's
// picture holds, or, for dialogs grabbed without being shown, here. Fails the running
// test when a shown rounded dialog is out of its place (see fueraDeSitio) or shows a
// colour of its own at its corners (see dibujarSinEsquinaAjena).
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
        const QString esquina = dibujarSinEsquinaAjena(p, img, d, foto, donde);
        const QString mal = fueraDeSitio(d);
        if (!mal.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("diálogo fuera de sitio: ") + mal), __FILE__,
                         __LINE__);
        if (!esquina.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("esquina ajena: ") + esquina), __FILE__,
                         __LINE__);
    }
    return img;
}

}  // namespace qxtest
