#pragma once
// Whether one window writes numbers in two forms: the Spanish one ("1.234,56", "26,50 €",
// "0,347") next to the point one ("26.50 €", "0.347"). Every visible label, button, field
// and combo box of the window is read; a number with a comma before its decimals is
// Spanish, one with a point before one or two decimals (or a zero, a point and three
// decimals) is the point form. "1.234" alone says nothing (a thousand, or a point and
// three decimals) and dotted runs such as versions or addresses ("2.1.0") are left alone.
// The gallery runs it on every window it photographs (support/textos_que_caben.h); the
// screens that show money check that they show it in the Spanish form (faltaFormaEspanola).
// And what a window, question or notice writes wrong (support/numeros_mal_escritos.h):
// the gallery reads each as it is shown (VigiaDeTextos) and each window it photographs.

#include "shared/widgets/qx_snack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include "support/numeros_mal_escritos.h"

namespace qxtest {

namespace formas {

// The first number in `texto` written in the Spanish form, or empty.
inline QString numeroConComa(const QString &texto) {
    static const QRegularExpression re(
        QStringLiteral("(?<![\\d.,])\\d{1,3}(?:\\.\\d{3})*,\\d+(?![\\d.,])|(?<![\\d.,])\\d+,\\d+("
                       "?![\\d.,])"));
    const auto m = re.match(texto);
    return m.hasMatch() ? m.captured(0) : QString();
}

// The first number in `texto` written with a decimal point, or empty.
inline QString numeroConPunto(const QString &texto) { return escritura::numeroConPunto(texto); }

// A label's rich text as the reader sees it.
inline QString textoVisible(const QLabel *l) {
    if (!Qt::mightBeRichText(l->text())) return l->text();
    QTextDocument d;
    d.setHtml(l->text());
    return d.toPlainText();
}

}  // namespace formas

// The first number of each form the window `raiz` shows, each named with its widget
// («26.50» en QLabel#total); empty where it shows none of that form.
struct NumerosALaVista {
    QString coma;
    QString punto;
};
inline NumerosALaVista numerosALaVista(QWidget *raiz) {
    QList<QWidget *> todos = raiz->findChildren<QWidget *>();
    todos.prepend(raiz);
    NumerosALaVista r;
    for (QWidget *w : todos) {
        if (!w->isVisible() || (w != raiz && w->visibleRegion().isEmpty())) continue;
        QString texto;
        if (auto *l = qobject_cast<QLabel *>(w))
            texto = formas::textoVisible(l);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            texto = b->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            texto = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            texto = c->currentText();
        if (texto.isEmpty()) continue;
        const QString quien =
            QString::fromLatin1(w->metaObject()->className()) +
            (w->objectName().isEmpty() ? QString() : QLatin1Char('#') + w->objectName());
        if (r.coma.isEmpty())
            if (const QString n = formas::numeroConComa(texto); !n.isEmpty())
                r.coma = QStringLiteral("«%1» en %2").arg(n, quien);
        if (r.punto.isEmpty())
            if (const QString n = formas::numeroConPunto(texto); !n.isEmpty())
                r.punto = QStringLiteral("«%1» en %2").arg(n, quien);
    }
    return r;
}

// One line naming both forms when the window `raiz` shows numbers in both, else empty.
inline QString dosFormasDeNumero(QWidget *raiz) {
    const NumerosALaVista n = numerosALaVista(raiz);
    if (n.coma.isEmpty() || n.punto.isEmpty()) return {};
    return QStringLiteral("%1: números con coma (%2) y con punto (%3)")
        .arg(QString::fromLatin1(raiz->metaObject()->className()), n.coma, n.punto);
}

// Empty when the window `raiz` shows its amounts in the Spanish form: some number with a
// decimal comma and none with a decimal point. Else what it shows instead.
inline QString faltaFormaEspanola(QWidget *raiz) {
    const NumerosALaVista n = numerosALaVista(raiz);
    const QString quien =
        QString::fromLatin1(raiz->metaObject()->className()) +
        (raiz->objectName().isEmpty() ? QString() : QLatin1Char('#') + raiz->objectName());
    if (!n.punto.isEmpty()) return QStringLiteral("%1: número con punto %2").arg(quien, n.punto);
    if (n.coma.isEmpty()) return QStringLiteral("%1: ningún número con coma a la vista").arg(quien);
    return {};
}

// Whether the numbers `w` shows are written with a point by design: the sales screens
// (their amounts "12.50 €"), which say so on themselves or a widget holding them with the
// property "qxNumerosConPunto".
inline bool conPuntoPorDiseno(const QWidget *w) {
    for (; w; w = w->parentWidget())
        if (w->property("qxNumerosConPunto").toBool()) return true;
    return false;
}

// The texts `w` shows of its own, one a line: a label's as read, a button's, a field's
// (its placeholder when empty), a combo box's entries, a plain or rich text box's.
inline QStringList textosDe(const QWidget *w) {
    QString t;
    if (auto *l = qobject_cast<const QLabel *>(w))
        t = l->pixmap().isNull() ? formas::textoVisible(l) : QString();
    else if (auto *b = qobject_cast<const QAbstractButton *>(w))
        t = b->text();
    else if (auto *e = qobject_cast<const QLineEdit *>(w))
        t = e->text().isEmpty() ? e->placeholderText() : e->text();
    else if (auto *c = qobject_cast<const QComboBox *>(w))
        for (int i = 0; i < c->count(); ++i) t += c->itemText(i) + QLatin1Char('\n');
    else if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        t = p->toPlainText().isEmpty() ? p->placeholderText() : p->toPlainText();
    else if (auto *x = qobject_cast<const QTextEdit *>(w))
        t = x->toPlainText();
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

// What the widgets under `raiz` that are shown (or will be with it) write wrong
// (support/numeros_mal_escritos.h), one line per fault naming its widget.
inline QStringList textosMalEscritos(QWidget *raiz) {
    QList<QWidget *> todos = raiz->findChildren<QWidget *>();
    todos.prepend(raiz);
    QStringList faltas;
    for (QWidget *w : todos) {
        if (w != raiz && !w->isVisibleTo(raiz)) continue;
        const bool conPunto = conPuntoPorDiseno(w);
        for (const QString &linea : textosDe(w))
            for (const QString &f : malEscrito(linea, conPunto))
                faltas << QStringLiteral("%1: %2").arg(
                    QString::fromLatin1(w->metaObject()->className()) +
                        (w->objectName().isEmpty() ? QString()
                                                   : QLatin1Char('#') + w->objectName()),
                    f);
    }
    faltas.removeDuplicates();
    return faltas;
}

// Reads every window, dialog (a question too) and notice as it is shown, in the runs that
// check the gallery's texts (QUEXAL_GALERIA_TEXTOS): one that writes a number or word
// wrong fails the test running, whether or not a picture is taken of it.
class VigiaDeTextos : public QObject {
public:
    using QObject::QObject;
    static void instalar() {
        if (!qEnvironmentVariableIsSet("QUEXAL_GALERIA_TEXTOS")) return;
        static VigiaDeTextos *vigia = nullptr;
        if (vigia) return;
        vigia = new VigiaDeTextos(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(vigia);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(o);
        const bool aviso = w->objectName() == QLatin1String(qx::snack::nombreBarra);
        if (!aviso && !w->isWindow() && !qobject_cast<QDialog *>(w)) return false;
        if (w->inherits("QComboBoxPrivateContainer") || w->inherits("QTipLabel")) return false;
        const QStringList faltas = textosMalEscritos(w);
        for (const QString &f : faltas) qWarning("texto mal escrito: %s", qPrintable(f));
        if (!faltas.isEmpty() && !QTest::currentTestFailed())
            QTest::qFail(qPrintable(QStringLiteral("texto mal escrito: ") + faltas.first()),
                         __FILE__, __LINE__);
        return false;
    }
};

// Set once for the program, as its application starts.
inline const bool vigiaDeTextosFijada = (qAddPreRoutine(&VigiaDeTextos::instalar), true);

}  // namespace qxtest
