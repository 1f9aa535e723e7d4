#pragma once
// Whether the texts a screen shows fit the room they have: every visible label, push
// button, chip, check box, combo box (its text and its open list) and the placeholder
// of an empty field, measured in the widget's own font against the rectangle the style
// gives its text; elided texts whose whole text is at hand; and counts written with the
// wrong number ("1 líneas"), and characters none of the program's fonts has
// (support/fuentes_cubiertas.h). The gallery calls it on each picture it takes, so a screen
// is checked where it is already drawn: at the size photographed, and laid out again at
// each window size the program runs at (900 × 600 with the window's frame, 1366 × 768,
// 1920 × 1080). A text that what holds it cuts short (a page laid out past the window's
// bottom with nothing to scroll it) is a fault too.

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QtMath>

#include "support/barra_unica.h"
#include "support/contraste.h"
#include "support/disposicion_asentada.h"
#include "support/formas_de_dinero.h"
#include "support/fuentes_cubiertas.h"
#include "support/soporte.h"
#include "support/sumas_a_la_vista.h"

namespace qxtest {

namespace textos {

inline QString quien(const QWidget *w) {
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) n += QLatin1Char('#') + w->objectName();
    return n;
}

// Whether a count is written with the wrong number: "1" with a plural noun, or another
// number with a singular one that has a plural form among the texts seen ("1 líneas",
// "1 facturas importadas", "Nuevo factura").
inline QString numeroMalEscrito(const QString &texto) {
    static const QRegularExpression uno(
        QStringLiteral("(?<![\\d.,:/])\\b1 ([a-záéíóúñ]{3,}(?:es|s))\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    // Words ending in "s" that are singular, or fine after "1".
    static const QStringList singulares{
        QStringLiteral("mes"),     QStringLiteral("más"),       QStringLiteral("lunes"),
        QStringLiteral("martes"),  QStringLiteral("miércoles"), QStringLiteral("jueves"),
        QStringLiteral("viernes"), QStringLiteral("país"),      QStringLiteral("gas"),
        QStringLiteral("menos"),   QStringLiteral("análisis"),  QStringLiteral("autobús"),
        QStringLiteral("interés"), QStringLiteral("compás"),    QStringLiteral("cortés"),
        QStringLiteral("inglés"),  QStringLiteral("francés"),   QStringLiteral("atrás"),
        QStringLiteral("después"), QStringLiteral("veces")};
    for (auto it = uno.globalMatch(texto.toLower()); it.hasNext();) {
        const QString palabra = it.next().captured(1);
        if (palabra == QLatin1String("veces")) return texto;  // "1 veces"
        if (!singulares.contains(palabra)) return texto;
    }
    static const QRegularExpression nuevo(
        QStringLiteral("\\bNuev[oa] (factura|presupuesto|albarán|proforma)\\b"));
    if (const auto m = nuevo.match(texto); m.hasMatch()) {
        const bool femenino =
            m.captured(1) == QLatin1String("factura") || m.captured(1) == QLatin1String("proforma");
        if (femenino != m.captured(0).startsWith(QLatin1String("Nueva"))) return texto;
    }
    return {};
}

// An internal name or id written where staff read it: a record's UUID, or a field's name
// in code ("nombreComercial", "cliente_id"). Addresses, mail and paths are left alone.
inline QString nombreInterno(const QString &texto) {
    static const QRegularExpression uuid(QStringLiteral(
        "\\b[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\b"));
    if (const auto m = uuid.match(texto); m.hasMatch()) return m.captured(0);
    static const QRegularExpression campo(
        QStringLiteral("^[a-z]+(?:[A-Z][a-z]+)+$|^[a-z]+_[a-z_]+$"));
    static const QRegularExpression bordes(QStringLiteral("^[\\p{P}`]+|[\\p{P}`]+$"));
    for (QString palabra :
         texto.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (palabra.contains(QLatin1Char('@')) || palabra.contains(QLatin1Char('/')) ||
            palabra.contains(QLatin1Char('.')))
            continue;
        palabra.remove(bordes);
        if (campo.match(palabra).hasMatch()) return palabra;
    }
    return {};
}

// A value as the records store it, shown as the whole text (or after a caption's colon)
// where staff read it: a printer type, an employee's role, a way of payment or a collection
// state in lower case ("termica", "admin", "Método: efectivo") instead of its label. A
// widget that shows the stored value on purpose says so with the property
// "qxValorGuardado".
inline QString valorGuardado(const QString &linea) {
    static const QStringList valores{
        QStringLiteral("termica"),   QStringLiteral("normal"),        QStringLiteral("admin"),
        QStringLiteral("encargado"), QStringLiteral("camarero"),      QStringLiteral("fichaje"),
        QStringLiteral("proveedor"), QStringLiteral("efectivo"),      QStringLiteral("tarjeta"),
        QStringLiteral("bizum"),     QStringLiteral("transferencia"), QStringLiteral("pendiente"),
        QStringLiteral("cobrado"),   QStringLiteral("parcial"),       QStringLiteral("devuelta")};
    QString valor = linea.trimmed();
    if (const qsizetype dos = valor.lastIndexOf(QStringLiteral(": ")); dos >= 0)
        valor = valor.mid(dos + 2).trimmed();
    return valores.contains(valor) ? valor : QString();
}

// The room of a line edit's text (its placeholder, when empty) as QLineEdit lays it out.
inline QRect salaDeCampo(const QLineEdit *e) {
    QStyleOptionFrame o;
    o.initFrom(e);
    o.rect = e->contentsRect();
    o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
    o.midLineWidth = 0;
    o.state |= QStyle::State_Sunken;
    o.features = QStyleOptionFrame::None;
    QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e);
    r = r.marginsRemoved(e->textMargins());
    return r.adjusted(2, 1, -2, -1);  // QLineEdit's own inner margins
}

inline int anchoTexto(const QFontMetrics &fm, const QString &texto) {
    int ancho = 0;
    for (const QString &l : texto.split(QLatin1Char('\n')))
        ancho = std::max(ancho, fm.horizontalAdvance(l));
    return ancho;
}

inline void etiqueta(const QLabel *l, QStringList &faltas) {
    if (l->text().isEmpty() || !l->pixmap().isNull()) return;
    // A label naming a field's shortcut draws "&F" as an underlined "F".
    QString texto = l->text();
    if (l->buddy()) texto.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    const QRect sala = l->contentsRect().adjusted(l->margin() + std::max(0, l->indent()),
                                                  l->margin(), -l->margin(), -l->margin());
    const QFontMetrics fm(l->font());
    QSize necesita;
    if (l->textFormat() == Qt::RichText ||
        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
        QTextDocument d;
        d.setDefaultFont(l->font());
        d.setDocumentMargin(0);
        d.setHtml(texto);
        if (l->wordWrap()) d.setTextWidth(sala.width());
        necesita = QSize(qCeil(d.idealWidth()), qCeil(d.size().height()));
        if (l->wordWrap()) necesita.setWidth(0);
    } else if (l->wordWrap()) {
        // As QLabel wraps: between words, a longer word overflowing its line (inside words
        // too where the label says it breaks them).
        QTextLayout t(QString(l->text()).replace(QLatin1Char('\n'), QChar::LineSeparator),
                      l->font());
        QTextOption o;
        o.setWrapMode(l->property("qxPartirPalabras").toBool()
                          ? QTextOption::WrapAtWordBoundaryOrAnywhere
                          : QTextOption::WordWrap);
        t.setTextOption(o);
        qreal alto = 0, ancho = 0;
        t.beginLayout();
        for (QTextLine linea = t.createLine(); linea.isValid(); linea = t.createLine()) {
            linea.setLineWidth(sala.width());
            alto += linea.height();
            ancho = std::max(ancho, linea.naturalTextWidth());
        }
        t.endLayout();
        necesita = QSize(qCeil(ancho), qCeil(alto));
    } else {
        necesita =
            QSize(anchoTexto(fm, texto), fm.height() * int(texto.count(QLatin1Char('\n')) + 1));
    }
    if (necesita.width() > sala.width() + 1 || necesita.height() > sala.height() + 1)
        faltas << QStringLiteral("%1 «%2»: necesita %3×%4, tiene %5×%6")
                      .arg(quien(l), l->text().left(60))
                      .arg(necesita.width())
                      .arg(necesita.height())
                      .arg(sala.width())
                      .arg(sala.height());
}

// Whether a push button paints its own label (the till's tiles and page arrows, which
// say so with `qxPintaSolo`): its text is drawn across its whole rectangle, not within the
// room the style sheet's padding leaves. A subclass that leaves the painting to the style
// is measured as any other button.
inline bool pintaSolo(const QAbstractButton *b) {
    return qobject_cast<const QPushButton *>(b) && b->property("qxPintaSolo").toBool();
}

// The rectangle a push button's style (the theme's padding and border) leaves for its
// text and icon.
inline QRect salaDelBoton(const QPushButton *p) {
    QStyleOptionButton o;
    o.initFrom(p);
    o.text = p->text();
    o.icon = p->icon();
    o.iconSize = p->iconSize();
    if (p->isFlat()) o.features |= QStyleOptionButton::Flat;
    return p->style()->subElementRect(QStyle::SE_PushButtonContents, &o, p);
}

// The height a button's text is drawn in: a push button's contents rect as its style
// (the theme's padding and border) gives it, or its whole height when it paints itself; a
// tool button's height less what its style adds around contents; a check or radio box's
// whole height.
inline int altoDeSala(const QAbstractButton *b) {
    if (pintaSolo(b)) return b->height();
    if (auto *p = qobject_cast<const QPushButton *>(b)) return salaDelBoton(p).height();
    if (auto *t = qobject_cast<const QToolButton *>(b)) {
        QStyleOptionToolButton o;
        o.initFrom(t);
        o.text = t->text();
        o.toolButtonStyle = t->toolButtonStyle();
        o.subControls = QStyle::SC_ToolButton;
        // Measured on a tall content so that a minimum height does not count as padding.
        constexpr int kAlto = 1000;
        const int marco =
            t->style()->sizeFromContents(QStyle::CT_ToolButton, &o, QSize(0, kAlto), t).height() -
            kAlto;
        return t->height() - marco;
    }
    return b->height();
}

// The width a button's text and icon are drawn in: a push button's contents rect as its
// style (the style sheet's padding and border) gives it; a whole button otherwise.
inline int anchoDeSala(const QAbstractButton *b) {
    if (pintaSolo(b)) return b->width();
    if (auto *p = qobject_cast<const QPushButton *>(b)) return salaDelBoton(p).width();
    return b->width();
}

// The font a checked button's text is drawn in: its style sheet may set a heavier weight
// under ":checked" (a chosen chip in bold), which the style draws with but the widget's
// font and its size hint do not know.
inline QFont fuenteDibujada(const QAbstractButton *b) {
    QFont f = b->font();
    if (!b->isChecked()) return f;
    static const QRegularExpression peso(
        QStringLiteral(":checked[^{]*\\{[^}]*font-weight\\s*:\\s*(bold|\\d+)"));
    for (const QWidget *w = b; w; w = w->parentWidget()) {
        const auto m = peso.match(w->styleSheet());
        if (!m.hasMatch()) continue;
        const int valor = m.captured(1) == QLatin1String("bold") ? 700 : m.captured(1).toInt();
        if (valor > f.weight()) f.setWeight(QFont::Weight(valor));
        break;
    }
    return f;
}

// Buttons drawn by the style (push buttons, tool buttons, check boxes, radio buttons, and
// chips made of them): the text and its icon within the room the style leaves for them.
inline void boton(const QAbstractButton *b, QStringList &faltas) {
    if (b->text().isEmpty()) return;
    const char *clase = b->metaObject()->className();
    const bool delEstilo = qstrcmp(clase, "QPushButton") == 0 ||
                           qstrcmp(clase, "QToolButton") == 0 || qstrcmp(clase, "QCheckBox") == 0 ||
                           qstrcmp(clase, "QRadioButton") == 0;
    if (!delEstilo) return;
    if (auto *t = qobject_cast<const QToolButton *>(b);
        t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    const QFontMetrics fm(fuenteDibujada(b));
    int ancho = anchoTexto(fm, QString(b->text()).remove(QLatin1Char('&')));
    int alto = fm.height() * int(b->text().count(QLatin1Char('\n')) + 1);
    // A tool button with its text under its icon stacks them: the icon adds height, not
    // width.
    const auto *herramienta = qobject_cast<const QToolButton *>(b);
    if (!b->icon().isNull() && herramienta &&
        herramienta->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
        ancho = std::max(ancho, b->iconSize().width());
        alto += b->iconSize().height();
    } else if (!b->icon().isNull()) {
        ancho += b->iconSize().width() + 4;
    }
    if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b))
        ancho += b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) + 4;
    const QSize sala(anchoDeSala(b), altoDeSala(b));
    if (ancho > sala.width() + 1 || alto > sala.height() + 1)
        faltas << QStringLiteral("%1 «%2»: necesita %3×%4, tiene %5×%6")
                      .arg(quien(b), b->text().left(60))
                      .arg(ancho)
                      .arg(alto)
                      .arg(sala.width())
                      .arg(sala.height());
}

inline void campo(const QLineEdit *e, QStringList &faltas) {
    const QString texto = e->text().isEmpty() ? e->placeholderText() : QString();
    if (texto.isEmpty()) return;
    const QRect sala = salaDeCampo(e);
    const QFontMetrics fm(e->font());
    if (fm.height() > sala.height())
        faltas << QStringLiteral("%1 «%2»: el texto de ayuda necesita %3 de alto, tiene %4")
                      .arg(quien(e), texto.left(60))
                      .arg(fm.height())
                      .arg(sala.height());
}

// The combo's own text, and its list open: every entry of the first page shown whole.
inline void combo(QComboBox *c, QStringList &faltas, bool lista = true) {
    if (c->count() == 0) return;
    QStyleOptionComboBox o;
    o.initFrom(c);
    o.editable = c->isEditable();
    o.frame = c->hasFrame();
    const QRect sala =
        c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
    const QFontMetrics fm(c->font());
    const int ancho = fm.horizontalAdvance(c->currentText()) +
                      (c->itemIcon(c->currentIndex()).isNull() ? 0 : c->iconSize().width() + 4);
    if (ancho > sala.width() + 1 || fm.height() > sala.height() + 1)
        faltas << QStringLiteral("%1 «%2»: necesita %3×%4, tiene %5×%6")
                      .arg(quien(c), c->currentText())
                      .arg(ancho)
                      .arg(fm.height())
                      .arg(sala.width())
                      .arg(sala.height());
    if (!lista || qEnvironmentVariableIsSet("QX_SIN_POPUP")) return;
    c->showPopup();
    QAbstractItemView *v = c->view();
    const QRect vista = v->viewport()->rect();
    const int filas = std::min(c->count(), c->maxVisibleItems());
    for (int i = 0; i < filas; ++i) {
        const QRect r = v->visualRect(c->model()->index(i, c->modelColumn(), c->rootModelIndex()));
        const int ancho = fm.horizontalAdvance(c->itemText(i));
        if (r.top() < vista.top() || r.bottom() > vista.bottom() || ancho > vista.width()) {
            faltas << QStringLiteral("%1: la lista abierta corta «%2» (fila %3 de %4: %5 de alto "
                                     "desde %6, %7 de ancho; la lista %8×%9)")
                          .arg(quien(c), c->itemText(i))
                          .arg(i + 1)
                          .arg(filas)
                          .arg(r.height())
                          .arg(r.top())
                          .arg(ancho)
                          .arg(vista.width())
                          .arg(vista.height());
            break;
        }
    }
    c->hidePopup();
}

// An elided text ("Bocadil…") whose whole text the widget also carries. A line that says it
// is cut on purpose (its whole text in the property "textoCompleto" and its tooltip: the
// one-line names of employee tiles and workshop cards) is as designed.
inline void elidido(const QWidget *w, const QString &texto, QStringList &faltas) {
    if (!texto.endsWith(QChar(0x2026))) return;
    if (w->property("textoCompleto").toString() == w->toolTip() && !w->toolTip().isEmpty()) return;
    const QString raiz = texto.chopped(1);
    for (const QString &entero : {w->toolTip(), w->accessibleName()})
        if (entero.size() > raiz.size() && entero.startsWith(raiz)) {
            faltas << QStringLiteral("%1 «%2»: recortado de «%3»").arg(quien(w), texto, entero);
            return;
        }
}

// The text `w` shows of its own (what the checks here read); empty for other widgets.
inline QString textoPropio(const QWidget *w) {
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->pixmap().isNull() ? l->text() : QString();
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text().isEmpty() ? e->placeholderText() : e->text();
    if (auto *c = qobject_cast<const QComboBox *>(w)) return c->currentText();
    return {};
}

// A text widget that the widgets holding it cut short, up to its window: laid out past
// the window's edge (a page taller than the window, with no scroll bar to reach the rest)
// or past a parent's. Inside a scroll area's viewport what is cut is reached by scrolling,
// and a parent still growing in (or collapsed) shows nothing yet. An empty text when it
// shows whole.
inline QString cortado(const QWidget *w) {
    const QString texto = textoPropio(w);
    if (texto.isEmpty()) return {};
    QRect r = w->rect();
    const QWidget *hijo = w;
    for (const QWidget *p = w->parentWidget(); p && !hijo->isWindow();
         hijo = p, p = p->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
            area && area->viewport() == p)
            return {};
        if (p->width() < 4 || p->height() < 4) return {};
        r = r.translated(hijo->pos()).intersected(p->rect());
        if (r.isEmpty()) return {};
    }
    // Wholly out of view it was placed away on purpose, or is not laid out yet; a page
    // too big for its window is told by paginaApretada.
    if (r.isEmpty() || (r.width() >= w->width() - 1 && r.height() >= w->height() - 1)) return {};
    return QStringLiteral("%1 «%2»: se ve %3×%4 de %5×%6, cortado por lo que lo contiene")
        .arg(quien(w), texto.left(60))
        .arg(std::max(0, r.width()))
        .arg(std::max(0, r.height()))
        .arg(w->width())
        .arg(w->height());
}

// The page a window shows (the current page of the program's page stack, else its central
// widget) when its layout needs more room than the window gives it: its rows are squeezed
// below their size or laid out past the window's edge, with no scroll bar to reach them.
// An empty text when it fits.
inline QString paginaApretada(QWidget *ventana) {
    auto *mw = qobject_cast<QMainWindow *>(ventana);
    if (!mw || !mw->centralWidget()) return {};
    QWidget *pagina = mw->centralWidget();
    if (auto *pila = mw->findChild<QStackedWidget *>(QStringLiteral("pilaPaginas"));
        pila && pila->currentWidget())
        pagina = pila->currentWidget();
    const QSize necesita = pagina->minimumSizeHint().expandedTo(pagina->minimumSize());
    if (!pagina->isVisible() ||
        (necesita.width() <= pagina->width() && necesita.height() <= pagina->height()))
        return {};
    return QStringLiteral("%1: la página necesita %2×%3, la ventana le da %4×%5")
        .arg(quien(pagina))
        .arg(necesita.width())
        .arg(necesita.height())
        .arg(pagina->width())
        .arg(pagina->height());
}

// A hidden error line or banner (a line «error…», as the forms name theirs, or a red banner
// above a form's buttons, «avisoError…»: a label with "error" in its name) laid out among
// what is shown without keeping its room: when it appears it pushes down what lies under
// it, where the user was about to tap (crearEtiquetaError and conservarSitio keep it).
inline QString lineaDeErrorQueEmpuja(const QWidget *w) {
    const auto *l = qobject_cast<const QLabel *>(w);
    if (!l || !l->isHidden() ||
        !l->objectName().contains(QLatin1String("error"), Qt::CaseInsensitive))
        return {};
    const QWidget *padre = l->parentWidget();
    // A page of a stack (a failure page) takes the stack's room whichever page shows.
    if (!padre || !padre->isVisible() || !padre->layout() ||
        qobject_cast<const QStackedLayout *>(padre->layout()))
        return {};
    if (l->sizePolicy().retainSizeWhenHidden()) return {};
    return QStringLiteral("%1: línea de error que al aparecer empuja lo que tiene debajo")
        .arg(quien(l));
}

}  // namespace textos

// What does not fit under `raiz` once its window's layouts have been applied
// (support/disposicion_asentada.h), one line per fault. Without `listas`, the combo
// boxes' open lists are not opened.
inline QStringList textosQueNoCaben(QWidget *raiz, bool listas = true) {
    QStringList faltas;
    if (!esperarDisposicion(raiz))
        faltas << QStringLiteral("%1: su disposición no se asienta (cada vez que se aplica "
                                 "pide otra)")
                      .arg(textos::quien(raiz));
    QList<QWidget *> todos = raiz->findChildren<QWidget *>();
    todos.prepend(raiz);
    for (QWidget *w : todos) {
        if (const QString e = textos::lineaDeErrorQueEmpuja(w); !e.isEmpty()) faltas << e;
        // A row still growing in (or collapsed) shows no text yet.
        if (!w->isVisible() || w->width() < 4 || w->height() < 4) continue;
        if (w != raiz && w->window() == raiz->window())
            if (const QString c = textos::cortado(w); !c.isEmpty()) faltas << c;
        // Only what is on screen: a widget scrolled out of its viewport is not read.
        if (w != raiz && w->visibleRegion().isEmpty()) continue;
        QString texto;
        if (auto *l = qobject_cast<QLabel *>(w)) {
            textos::etiqueta(l, faltas);
            texto = l->text();
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            textos::boton(b, faltas);
            texto = b->text();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            textos::campo(e, faltas);
            texto = e->text().isEmpty() ? e->placeholderText() : e->text();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            textos::combo(c, faltas, listas);
            for (int i = 0; i < c->count(); ++i) texto += c->itemText(i) + QLatin1Char('\n');
        }
        if (texto.isEmpty()) continue;
        textos::elidido(w, texto, faltas);
        if (const QStringList sin = caracteresSinFuente(texto); !sin.isEmpty())
            faltas << QStringLiteral("%1: %2 en ninguna fuente del programa, en «%3»")
                          .arg(textos::quien(w), sin.join(QStringLiteral(", ")),
                               texto.simplified().left(60));
        for (const QString &linea : texto.split(QLatin1Char('\n'))) {
            if (const QString mal = textos::numeroMalEscrito(linea); !mal.isEmpty())
                faltas << QStringLiteral("%1: número mal concordado en «%2»")
                              .arg(textos::quien(w), mal);
            if (const QString n = textos::nombreInterno(linea); !n.isEmpty())
                faltas << QStringLiteral("%1: nombre interno «%2» en «%3»")
                              .arg(textos::quien(w), n, linea.left(60));
            if (const QString v = textos::valorGuardado(linea);
                !v.isEmpty() && !w->property("qxValorGuardado").toBool())
                faltas << QStringLiteral("%1: valor guardado «%2» en lugar de su nombre, en «%3»")
                              .arg(textos::quien(w), v, linea.left(60));
        }
    }
    faltas.removeDuplicates();
    return faltas;
}

// What a window's frame takes around its contents: a desktop window's title bar and
// resize borders (Windows 10 and 11 at 100 %: 8 each side and below, a 31 high title bar
// over a top border of 8; the 8 at the sides and below are drawn outside the window but
// count in its size).
inline QSize marcoDeVentana() { return {16, 39}; }

// The window sizes every screen is checked at besides the one it is photographed at: the
// smallest the program allows, frame included (what is left inside it), a laptop's and a
// desktop's.
inline const QList<QSize> &tamanosDeVentana() {
    static const QList<QSize> t{QSize(900, 600) - marcoDeVentana(), {1366, 768}, {1920, 1080}};
    return t;
}

// Whether a window shown is a screen to lay out at the other sizes: the program's window or
// a page photographed on its own at a window's size, not a dialog, popup or lone component.
// A sample sheet of components a test lays out (property "qxMuestrario") is no screen.
inline bool esPantalla(const QWidget *w) {
    return !qobject_cast<const QDialog *>(w) && !w->inherits("QMenu") &&
           !w->property("qxMuestrario").toBool() && w->windowType() == Qt::Window &&
           w->width() >= 800 && w->height() >= 500;
}

// What does not fit in the screen `w` laid out at each window size, its open lists left
// closed (they were opened at the size photographed), and the texts whose contrast falls
// short in its picture at that size (support/contraste.h), those in `yaVistas` left out;
// `w` is given back its size after. Nothing is painted on screen meanwhile.
inline QStringList textosQueNoCabenATamanos(QWidget *w, const QStringList &yaVistas) {
    QStringList faltas;
    w->setUpdatesEnabled(false);
    const QSize antes = w->size(), minimo = w->minimumSize(), maximo = w->maximumSize();
    // The program's window takes the screen's size whatever its page needs; a page shown
    // on its own by a test is no smaller than its layout.
    const QSize suelo = qobject_cast<QMainWindow *>(w) || !w->layout()
                            ? QSize(0, 0)
                            : w->layout()->totalMinimumSize();
    for (const QSize &t : tamanosDeVentana()) {
        if (t == antes) continue;
        w->setMinimumSize(suelo);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->resize(t);
        QStringList aqui = textosQueNoCaben(w, false);
        if (const QString f = textos::paginaApretada(w); !f.isEmpty()) aqui.prepend(f);
        // A page shown on its own is laid out no smaller than its layout: one that needs
        // more than the window gives would be squeezed or cut in the program's window.
        if (suelo.width() > t.width() || suelo.height() > t.height())
            aqui.prepend(QStringLiteral("%1: la página necesita %2×%3")
                             .arg(textos::quien(w))
                             .arg(suelo.width())
                             .arg(suelo.height()));
        // The texts' contrast, in the picture of the screen at this size.
        w->setUpdatesEnabled(true);
        const QImage img = w->grab().toImage();
        w->setUpdatesEnabled(false);
        for (const FaltaContraste &f : faltasDeContraste(w, img, false))
            aqui << QStringLiteral("poco contraste: ") + f.linea;
        for (const QString &f : std::as_const(aqui))
            if (!yaVistas.contains(f))
                faltas << QStringLiteral("a %1×%2: %3").arg(t.width()).arg(t.height()).arg(f);
    }
    w->setMinimumSize(minimo);
    w->setMaximumSize(maximo);
    w->resize(antes);
    esperarDisposicion(w);
    w->setUpdatesEnabled(true);
    return faltas;
}

// The check of what the gallery photographs: every window shown, its texts and its top
// bars (support/barra_unica.h), the form of its numbers (support/formas_de_dinero.h,
// support/numeros_mal_escritos.h) and its sums (support/sumas_a_la_vista.h).
// The faults found are
// written out and the test fails (once; the walk goes on, so one run lists every fault).
inline void comprobarTextosALaVista() {
    QStringList faltas;
    // Measured as laid out: a check made before a layout request is handled would read
    // sizes the widgets do not have yet.
    if (!esperarDisposicion())
        faltas << QStringLiteral("la disposición de las ventanas no se asienta");
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->inherits("QComboBoxPrivateContainer") &&
            !w->inherits("QTipLabel")) {
            const QStringList aqui = textosQueNoCaben(w);
            faltas += aqui;
            if (esPantalla(w)) faltas += textosQueNoCabenATamanos(w, aqui);
        }
    faltas.removeDuplicates();
    for (const QString &f : faltas) qWarning("texto que no cabe o mal escrito: %s", qPrintable(f));
    if (!faltas.isEmpty() && !QTest::currentTestFailed())
        QTest::qFail(
            qPrintable(
                QStringLiteral("%1 textos no caben o están mal escritos").arg(faltas.size())),
            __FILE__, __LINE__);
    QStringList barras;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) barras += barrasDeOtraForma(w);
    barras.removeDuplicates();
    for (const QString &f : barras) qWarning("barra superior de otra forma: %s", qPrintable(f));
    if (!barras.isEmpty() && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(QStringLiteral("%1 barras superiores de otra forma: %2")
                                    .arg(barras.size())
                                    .arg(barras.first())),
                     __FILE__, __LINE__);
    // One form of numbers per window (support/formas_de_dinero.h).
    QStringList formas;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->inherits("QComboBoxPrivateContainer"))
            if (const QString f = dosFormasDeNumero(w); !f.isEmpty()) formas << f;
    for (const QString &f : formas) qWarning("dos formas de número: %s", qPrintable(f));
    if (!formas.isEmpty() && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(QStringLiteral("dos formas de número: ") + formas.first()),
                     __FILE__, __LINE__);
    // Numbers and words written wrong (support/numeros_mal_escritos.h), and rows that do
    // not add up to their total (support/sumas_a_la_vista.h).
    QStringList mal, sumas;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->inherits("QComboBoxPrivateContainer") &&
            !w->inherits("QTipLabel")) {
            mal += textosMalEscritos(w);
            sumas += sumasQueNoCuadran(w);
            sumas += totalesSinMarca(w);
        }
    mal.removeDuplicates();
    sumas.removeDuplicates();
    for (const QString &f : mal) qWarning("texto mal escrito: %s", qPrintable(f));
    for (const QString &f : sumas) qWarning("filas que no suman su total: %s", qPrintable(f));
    if (!mal.isEmpty() && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(QStringLiteral("texto mal escrito: ") + mal.first()), __FILE__,
                     __LINE__);
    if (!sumas.isEmpty() && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(QStringLiteral("filas que no suman su total: ") + sumas.first()),
                     __FILE__, __LINE__);
}

// Set once for the program: the gallery asks for its folder as it saves each picture.
inline const bool revisionTextosFijada = (fijarRevisionGaleria(&comprobarTextosALaVista), true);

}  // namespace qxtest
