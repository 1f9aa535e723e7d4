/*
 * Turns a chaptered budget into BC3 text in one pass over its chapters and items. Each item's
 * concept is written as it is met, while its code and quantity are kept for the chapter's ~D
 * record, which can only follow once the items are done. The chapters are gathered the same way
 * for the root, so the root closes the text. The code width is worked out from the whole budget
 * before the first item, and prices, quantities and totals all pass through one number writer.
 */
#include "shared/bc3/bc3_exporter.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// Pads on the left and cuts nothing: 7 in two digits is "07", 123 in two digits stays "123".
QString conCeros(qsizetype n, int ancho) {
    return QStringLiteral("%1").arg(n, ancho, 10, QLatin1Char('0'));
}

QString texto(const std::string &s) { return QString::fromStdString(s); }

// "~C|code|unit|summary|price|date|0|"; the price already written.
QString registroC(const QString &codigo, const QString &unidad, const QString &resumen,
                  const QString &precio, const QString &fecha) {
    // One arg() call fills all the markers at once, so a "%1" typed in a summary stays as text.
    // Only the summary is escaped here: the other fields must come without "|" or line breaks.
    return QStringLiteral("~C|%1|%2|%3|%4|%5|0|\n")
        .arg(codigo, unidad, Bc3Exporter::escapar(resumen), precio, fecha);
}

// "~D|parent|child\1\quantity\child\1\quantity\|"
QString registroD(const QString &padre, const QStringList &hijos) {
    // The join puts "\" between children and the template closes the last one: "P01001\1\2" and
    // "P01002\1\3" give "P01001\1\2\P01002\1\3\|".
    return QStringLiteral("~D|%1|%2\\|\n").arg(padre, hijos.join(QLatin1Char('\\')));
}

}  // namespace

QString Bc3Exporter::numero(double valor, int maxDecimales, int minDecimales) {
    if (!std::isfinite(valor)) return QStringLiteral("0");
    const double r = redondear(valor, maxDecimales);
    // Negative zero also compares equal to 0, so no "-0" is written.
    if (r == 0) return QStringLiteral("0");
    if (r == std::trunc(r)) return QString::number(r, 'f', 0);
    QString t = formatearFijo(r, maxDecimales);
    // A whole number has already returned, so there is a point to find. Zeros are dropped from the
    // end down to minDecimales: with six and two decimals, "12.500000" stops at "12.50".
    const qsizetype punto = t.indexOf(QLatin1Char('.'));
    qsizetype fin = t.size();
    while (fin > punto + 1 + minDecimales && t.at(fin - 1) == QLatin1Char('0')) --fin;
    t.truncate(fin);
    return t;
}

QString Bc3Exporter::precio(double valor) { return numero(valor, kDecimalesPrecio, 2); }

QString Bc3Exporter::cantidad(double valor) { return numero(valor, kDecimalesCantidad, 0); }

QString Bc3Exporter::importe(double valor) { return numero(valor, kDecimalesImporte, 2); }

QString Bc3Exporter::escapar(const QString &t) {
    QString r = t;
    for (QChar &c : r)
        if (c == u'|' || c == u'\n' || c == u'\r') c = u' ';
    return r.trimmed();
}

QString Bc3Exporter::sanitizarCodigo(const QString &titulo) {
    QString stem;
    // Other letters are dropped, not replaced by a plain one: "Baño 2" gives "BAO2".
    for (const QChar c : titulo.toUpper()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) stem += c;
        if (stem.size() == 12) break;
    }
    return stem.isEmpty() ? QStringLiteral("PRES") : stem;
}

QString Bc3Exporter::unidad(const std::string &u) {
    if (u == "peso") return QStringLiteral("kg");
    if (u == "m2") return QStringLiteral("m2");
    if (u == "m3") return QStringLiteral("m3");
    if (u == "hora") return QStringLiteral("h");
    if (u == "m") return QStringLiteral("m");
    // A unit the program does not have (one read from a file: t, l, pa, mes) goes back
    // as it came.
    const QString propia = escapar(texto(u));
    // A unit made only of blanks or bars ends up empty after escapar and is written "ud" too.
    return u == "unidad" || propia.isEmpty() ? QStringLiteral("ud") : propia;
}

QString Bc3Exporter::fecha(const QDateTime &f) {
    // The local day is taken before the digits are cut: 5 March 2024 gives "050324".
    const QDate d = enHoraLocal(f).date();
    const QString anio = QString::number(d.year());
    return conCeros(d.day(), 2) + conCeros(d.month(), 2) + anio.mid(2);
}

QString Bc3Exporter::coeficientes() {
    // DN \ DD \ DS \ DR \ DI \ DP \ DC \ DM \ currency: equal parts, dimensions and
    // subtotals of measurements, yields (quantities), the amount of yield × price, the
    // sum of direct costs, a concept's price, the amount of measurement × price.
    const QString q = QString::number(kDecimalesCantidad);
    const QString i = QString::number(kDecimalesImporte);
    const QString p = QString::number(kDecimalesPrecio);
    // The leading 2 is DN, and the list holds the other seven: with the present constants the
    // record reads "~K|2\6\6\6\2\6\6\2\EUR\|0|".
    return QStringLiteral("~K|2\\") + QStringList{q, q, q, i, p, p, i}.join(QLatin1Char('\\')) +
           QStringLiteral("\\EUR\\|0|\n");
}

int Bc3Exporter::cifrasPartida(const PresupuestoCapitulado &p) {
    std::size_t partidas = 0;
    for (const Capitulo &c : p.capitulos) partidas = std::max(partidas, c.partidas.size());
    // The width is the length of the largest count as text: 999 items give three digits, 1000 give
    // four, and then item 1 of chapter 1 is P010001.
    return std::max(3, int(QString::number(qulonglong(partidas)).size()));
}

QString Bc3Exporter::exportar(const PresupuestoCapitulado &p) {
    const QString dia = fecha(p.fecha);
    const int cifras = cifrasPartida(p);
    QString out = QStringLiteral("~V|Quexal|FIEBDC-3/2002|Quexal||ANSI|\n") + coeficientes();
    QStringList capitulos;
    double total = 0;
    for (qsizetype n = 1; n <= qsizetype(p.capitulos.size()); ++n) {
        const Capitulo &c = p.capitulos[std::size_t(n - 1)];
        const QString codigo = u'C' + conCeros(n, 2) + u'#';
        QStringList hijos;
        // Totals are added up as totalSinIva gives them and rounded only when written: two
        // chapters of 10.004 are written as "10" each and their root as "20.01".
        double totalCapitulo = 0;
        for (qsizetype m = 1; m <= qsizetype(c.partidas.size()); ++m) {
            const Partida &it = c.partidas[std::size_t(m - 1)];
            const QString codigoPartida = u'P' + conCeros(n, 2) + conCeros(m, cifras);
            out += registroC(codigoPartida, unidad(it.unidadMedida), texto(it.nombre),
                             precio(it.precioUnitario), dia);
            hijos << codigoPartida + QStringLiteral("\\1\\") + cantidad(it.totalUnidades());
            totalCapitulo += it.totalSinIva();
        }
        out += registroC(codigo, QString(), texto(c.titulo), importe(totalCapitulo), dia);
        // A chapter without items gets a concept with price 0 and no ~D record, but the root still
        // lists it.
        if (!hijos.isEmpty()) out += registroD(codigo, hijos);
        capitulos << codigo + QStringLiteral("\\1\\1");
        total += totalCapitulo;
    }
    const QString raiz = sanitizarCodigo(texto(p.titulo)) + QStringLiteral("##");
    out += registroC(raiz, QString(), texto(p.titulo), importe(total), dia);
    if (!capitulos.isEmpty()) out += registroD(raiz, capitulos);
    return out;
}

}  // namespace qx
