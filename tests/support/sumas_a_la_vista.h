#pragma once
// Whether the rows of a document, invoice or ticket add up to its total as the screen
// shows them. A screen names what takes part in a sum with the property "qxSuma": "fila"
// on each row's amount, "total" on the amount the rows make (both with VAT, or both
// without). A screen with two sums names them: "fila:desglose", "total:desglose"; one
// label may take part in two ("total fila:desglose": the net subtotal of the lines, and a
// row of base plus VAT). A total the rows shown do not make (a figure of records not
// listed, or made from a subtotal) is "aparte". The rows of one total are those under the
// same dialog or window; rows scrolled out of view count (a person scrolls to them),
// hidden ones do not.
//
// Screens are found by what they show, not by their marks: an amount named "Total…" (by
// the caption at its left on its row, or right above it, or in its own text) that says
// nothing of what it sums is a fault, so a new screen with a total cannot pass unseen;
// and a total that is not zero with no rows of its own shown is one too (its rows were
// left unmarked). The gallery runs it on every window it photographs
// (support/textos_que_caben.h).

#include <QDialog>
#include <QLabel>
#include <QPoint>
#include <QRect>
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

namespace sumas {

// The marks of `w`: its "qxSuma" property, split at spaces.
inline QStringList marcas(const QWidget *w) {
    return w->property("qxSuma").toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// `w`'s rectangle in the coordinates of `hoja`.
inline QRect en(const QWidget *w, const QWidget *hoja) {
    return QRect(w->mapTo(hoja, QPoint(0, 0)), w->size());
}

// The caption that names `valor` on screen: the nearest shown label of its sheet at its
// left on its row or, when there is none, the one right above it; none when neither is.
inline const QLabel *rotulo(const QLabel *valor, const QList<QLabel *> &etiquetas,
                            const QWidget *raiz) {
    const QWidget *suya = hoja(valor);
    const QRect v = en(valor, suya);
    const QLabel *izquierda = nullptr, *encima = nullptr;
    int dIzquierda = 0, dEncima = 0;
    for (const QLabel *c : etiquetas) {
        if (c == valor || !c->isVisibleTo(raiz) || hoja(c) != suya) continue;
        const QRect r = en(c, suya);
        if (r.right() < v.left() && r.top() <= v.center().y() && v.center().y() <= r.bottom()) {
            const int d = v.left() - r.right();
            if (!izquierda || d < dIzquierda) izquierda = c, dIzquierda = d;
        } else if (r.bottom() < v.top() && r.left() <= v.right() && v.left() <= r.right()) {
            const int d = v.top() - r.bottom();
            if (d <= v.height() && (!encima || d < dEncima)) encima = c, dEncima = d;
        }
    }
    return izquierda ? izquierda : encima;
}

// Whether `texto` names a total: «TOTAL», «Total:», «TOTAL FACTURA», «Total neto»…
inline bool nombraTotal(const QString &texto) {
    static const QRegularExpression re(QStringLiteral("^\\s*total\\b"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    return re.match(texto).hasMatch();
}

// Whether `texto` is a total with its amount in one label: «Total factura: 12,50 €».
inline bool totalConImporte(const QString &texto) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*total\\b[^\\d]*[:\\s](-?[\\d.,]+\\s*€)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(texto);
    return m.hasMatch() && centimos(m.captured(1)).has_value();
}

inline QString donde(const QWidget *suya) {
    return QString::fromLatin1(suya->metaObject()->className()) +
           (suya->objectName().isEmpty() ? QString() : QLatin1Char('#') + suya->objectName());
}

}  // namespace sumas

// Each amount under `raiz` named a total that says nothing of what it sums, one line each
// («TOTAL» 12,50 € sin marca de suma en …); empty when there is none.
inline QStringList totalesSinMarca(QWidget *raiz) {
    QList<QLabel *> etiquetas = raiz->findChildren<QLabel *>();
    if (auto *l = qobject_cast<QLabel *>(raiz)) etiquetas.prepend(l);
    QStringList faltas;
    for (const QLabel *l : std::as_const(etiquetas)) {
        if (!l->isVisibleTo(raiz) || !sumas::marcas(l).isEmpty()) continue;
        QString nombre;
        if (sumas::totalConImporte(l->text())) {
            nombre = l->text().simplified();
        } else if (sumas::centimos(l->text())) {
            const QLabel *r = sumas::rotulo(l, etiquetas, raiz);
            if (!r || !sumas::nombraTotal(r->text())) continue;
            nombre = QStringLiteral("«%1» %2").arg(r->text().simplified(), l->text());
        } else {
            continue;
        }
        faltas << QStringLiteral("%1: %2 no dice qué suma (qxSuma)")
                      .arg(sumas::donde(sumas::hoja(l)), nombre);
    }
    return faltas;
}

// Each total under `raiz` whose rows do not add up to it as shown, one line each
// («TOTAL 159,89 €» bajo filas que suman 159,90 en …); empty when all do.
inline QStringList sumasQueNoCuadran(QWidget *raiz) {
    QList<QLabel *> etiquetas = raiz->findChildren<QLabel *>();
    if (auto *l = qobject_cast<QLabel *>(raiz)) etiquetas.prepend(l);
    QStringList faltas;
    for (const QLabel *total : std::as_const(etiquetas)) {
        if (!total->isVisibleTo(raiz)) continue;
        for (const QString &marca : sumas::marcas(total)) {
            if (!marca.startsWith(QLatin1String("total"))) continue;
            const QString fila = QStringLiteral("fila") + marca.mid(5);
            const QWidget *suya = sumas::hoja(total);
            std::int64_t suma = 0;
            int filas = 0;
            QStringList sinLeer;
            for (const QLabel *f : std::as_const(etiquetas)) {
                if (!sumas::marcas(f).contains(fila) || !f->isVisibleTo(raiz) ||
                    sumas::hoja(f) != suya)
                    continue;
                ++filas;
                if (const auto c = sumas::centimos(f->text()))
                    suma += *c;
                else
                    sinLeer << f->text();
            }
            const auto t = sumas::centimos(total->text());
            const QString donde = sumas::donde(suya);
            if (!t || !sinLeer.isEmpty())
                faltas << QStringLiteral("%1: importes que no se leen: «%2»")
                              .arg(donde, (t ? sinLeer : QStringList{total->text()}).join(u"», «"));
            else if (suma != *t)
                faltas << QStringLiteral("%1: «%2» bajo %3 filas que suman %4")
                              .arg(donde, total->text())
                              .arg(filas)
                              .arg(sumas::euros(suma));
        }
    }
    return faltas;
}

}  // namespace qxtest
