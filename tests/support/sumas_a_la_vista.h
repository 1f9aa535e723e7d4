#pragma once
// Whether the rows of a document, invoice or ticket add up to its total as the screen
// shows them. A screen names what takes part in its sum with the property "qxSuma": "fila"
// on each row's amount, "total" on the amount the rows make (both with VAT, or both
// without). The rows of one total are those under the same dialog or window; rows scrolled
// out of view count (a person scrolls to them), hidden ones do not. The gallery runs it on
// every window it photographs (support/textos_que_caben.h).

#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace qxtest {

namespace sumas {

// An amount as shown, in cents: "1.234,56 €", "-3,50 €", "−12.50 €" (the sales screens'
// point form); none when it is not one.
inline std::optional<std::int64_t> centimos(QString t) {
    t.remove(QChar(0x00A0)).remove(QLatin1Char(' ')).remove(QChar(0x20AC));
    t.replace(QChar(0x2212), QLatin1Char('-'));
    static const QRegularExpression es(
        QStringLiteral("^(-?)(\\d{1,3}(?:\\.\\d{3})*|\\d+),(\\d{2})$"));
    static const QRegularExpression punto(QStringLiteral("^(-?)(\\d+)\\.(\\d{2})$"));
    auto m = es.match(t);
    if (!m.hasMatch()) m = punto.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const std::int64_t v =
        QString(m.captured(2)).remove(QLatin1Char('.')).toLongLong() * 100 + m.captured(3).toInt();
    return m.captured(1).isEmpty() ? v : -v;
}

// The dialog or window `w` is shown in.
inline const QWidget *hoja(const QWidget *w) {
    while (w && !w->isWindow() && !qobject_cast<const QDialog *>(w)) w = w->parentWidget();
    return w;
}

inline QString euros(std::int64_t c) {
    return QStringLiteral("%1%2,%3")
        .arg(c < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(c) / 100)
        .arg(std::abs(c) % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace sumas

// Each total under `raiz` whose rows do not add up to it as shown, one line each
// («TOTAL 159,89 €» bajo filas que suman 159,90 en …); empty when all do.
inline QStringList sumasQueNoCuadran(QWidget *raiz) {
    QList<QLabel *> etiquetas = raiz->findChildren<QLabel *>();
    if (auto *l = qobject_cast<QLabel *>(raiz)) etiquetas.prepend(l);
    QStringList faltas;
    for (const QLabel *total : std::as_const(etiquetas)) {
        if (total->property("qxSuma").toString() != QLatin1String("total")) continue;
        if (!total->isVisibleTo(raiz)) continue;
        const QWidget *suya = sumas::hoja(total);
        std::int64_t suma = 0;
        int filas = 0;
        QStringList sinLeer;
        for (const QLabel *f : std::as_const(etiquetas)) {
            if (f->property("qxSuma").toString() != QLatin1String("fila") ||
                !f->isVisibleTo(raiz) || sumas::hoja(f) != suya)
                continue;
            ++filas;
            if (const auto c = sumas::centimos(f->text()))
                suma += *c;
            else
                sinLeer << f->text();
        }
        const auto t = sumas::centimos(total->text());
        const QString donde =
            QString::fromLatin1(suya->metaObject()->className()) +
            (suya->objectName().isEmpty() ? QString() : QLatin1Char('#') + suya->objectName());
        if (!t || !sinLeer.isEmpty())
            faltas << QStringLiteral("%1: importes que no se leen: «%2»")
                          .arg(donde, (t ? sinLeer : QStringList{total->text()}).join(u"», «"));
        else if (filas > 0 && suma != *t)
            faltas << QStringLiteral("%1: «%2» bajo %3 filas que suman %4")
                          .arg(donde, total->text())
                          .arg(filas)
                          .arg(sumas::euros(suma));
    }
    return faltas;
}

}  // namespace qxtest
