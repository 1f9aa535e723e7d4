#pragma once
// Whether one window writes numbers in two forms: the Spanish one ("1.234,56", "26,50 €",
// "0,347") next to the point one ("26.50 €", "0.347"). Every visible label, button, field
// and combo box of the window is read; a number with a comma before its decimals is
// Spanish, one with a point before one or two decimals (or a zero, a point and three
// decimals) is the point form. "1.234" alone says nothing (a thousand, or a point and
// three decimals) and dotted runs such as versions or addresses ("2.1.0") are left alone.
// The gallery runs it on every window it photographs (support/textos_que_caben.h); the
// screens that show money check that they show it in the Spanish form (faltaFormaEspanola).

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QWidget>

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
inline QString numeroConPunto(const QString &texto) {
    static const QRegularExpression re(
        QStringLiteral("(?<![\\d.,])(?:\\d+\\.\\d{1,2}|0\\.\\d{3,})(?![\\d.,])"));
    const auto m = re.match(texto);
    return m.hasMatch() ? m.captured(0) : QString();
}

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

}  // namespace qxtest
