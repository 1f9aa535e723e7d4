// The editor's arithmetic and texts as tables: quantities, amounts and the price texts
// of the fields; item, measurement and chapter totals as the rows show them; the
// chapter tick over invoiced, reserved and free items; prices typed in a chapter; the
// proposed BC3 file name.

#include "features/presupuestos/reglas_presupuesto.h"

#include "core/util/uuid.h"

#include <QTest>

using namespace qx;
using namespace qx::presupuestos;

namespace {

// "ancho×alto×fondo;..." (fondo 0: none).
std::vector<Medicion> mediciones(const QString &texto) {
    std::vector<Medicion> r;
    // Skipping empty parts turns "" into no measurements at all, which the items without lines
    // rely on. Otherwise "" would give one empty piece with no d[1] to read.
    for (const QString &l : texto.split(';', Qt::SkipEmptyParts)) {
        const QStringList d = l.split('x');
        Medicion m;
        m.id = nuevoUuid();
        m.ancho = d[0].toDouble();
        m.alto = d[1].toDouble();
        // A missing depth and a depth of 0 both leave fondo as constructed, so "2x3" and "2x3x0"
        // build the same measurement.
        if (d.size() > 2 && d[2].toDouble() != 0) m.fondo = d[2].toDouble();
        r.push_back(m);
    }
    return r;
}

// Builds an item with a fresh id, so items can be told apart by id even when all their other
// values match. The default state 'l' leaves both invoice fields untouched.
Partida partida(const QString &unidad, double precio, double cantidad, const QString &lineas,
                char estado = 'l') {
    Partida p;
    p.id = nuevoUuid();
    p.nombre = "Partida";
    p.unidadMedida = unidad.toStdString();
    p.precioUnitario = precio;
    p.cantidad = cantidad;
    p.mediciones = mediciones(lineas);
    // Every state but 'l' gets an invoice id, and only 'f' also gets the flag. A reserved item is
    // therefore one with facturaId set and facturada left alone.
    if (estado != 'l') p.facturaId = nuevoUuid();
    if (estado == 'f') p.facturada = true;
    return p;
}

}  // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row,
// so the two must keep matching names and column types. nuevoCapitulo has no table and runs once.
class TestReglasPresupuesto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textos_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("cantidad");
        QTest::addColumn<QString>("importe");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("dialogo");
        // One value shows the four minimum forms: a quantity drops its decimals, an amount and a
        // price field keep two, and the dialog text keeps one.
        QTest::newRow("entero") << 2.0 << "2"
                                << "2,00 €"
                                << "2,00"
                                << "2,0";
        QTest::newRow("medio") << 2.5 << "2,5"
                               << "2,50 €"
                               << "2,50"
                               << "2,5";
        // Only the quantity and the amount group thousands and round to two decimals. The two
        // editable texts keep the third decimal and leave out the grouping dot.
        QTest::newRow("miles") << 9876.543 << "9.876,54"
                               << "9.876,54 €"
                               << "9876,543"
                               << "9876,543";
        // Half a cent goes up in the shown texts, 2750.505 to 2.750,51, while the editable ones
        // keep all three decimals.
        QTest::newRow("precio con medio céntimo") << 2750.505 << "2.750,51"
                                                  << "2.750,51 €"
                                                  << "2750,505"
                                                  << "2750,505";
        // Prices keep the decimals they hold: four typed, six read from BC3.
        QTest::newRow("cuatro decimales") << 0.1234 << "0,12"
                                          << "0,12 €"
                                          << "0,1234"
                                          << "0,1234";
        QTest::newRow("seis decimales") << 1.234567 << "1,23"
                                        << "1,23 €"
                                        << "1,234567"
                                        << "1,234567";
        QTest::newRow("negativo") << -1.5 << "-1,5"
                                  << "-1,50 €"
                                  << "-1,50"
                                  << "-1,5";
        QTest::newRow("cero") << 0.0 << "0"
                              << "0,00 €"
                              << "0,00"
                              << "0,0";
    }
    // QCOMPARE on doubles allows a tiny relative difference, about one part in 10^12, so the
    // values read back need not match bit for bit. For the zero row that leaves no margin: the
    // result must be exactly 0.
    void textos() {
        QFETCH(double, valor);
        QFETCH(QString, cantidad);
        QFETCH(QString, importe);
        QFETCH(QString, campo);
        QFETCH(QString, dialogo);
        QCOMPARE(textoCantidad(valor), cantidad);
        QCOMPARE(textoImporte(valor), importe);
        QCOMPARE(textoPrecioCampo(valor), campo);
        QCOMPARE(textoDecimalDialogo(valor), dialogo);
        // A price field holds the whole price: read back, it is the same number.
        QCOMPARE(leerPrecio(campo).valor, valor);
        // The dialog's price text has no column of its own; only its round trip through leerPrecio
        // is checked, not how it looks.
        QCOMPARE(leerPrecio(textoPrecioDialogo(valor)).valor, valor);
        // What the dialog writes reads back as the same number.
        QCOMPARE(leerCantidad(dialogo).valor, valor);
    }

    // An item's units and total, its row's quantity line and first measurement line,
    // and the chapter's total over three copies of it.
    void totales_data() {
        QTest::addColumn<QString>("unidad");
        QTest::addColumn<double>("precio");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<QString>("lineas");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("lineaCantidad");
        QTest::addColumn<QString>("lineaMedicion");
        QTest::addColumn<QString>("capitulo");
        QTest::newRow("unidades") << "unidad" << 0.1 << 1.0 << ""
                                  << "0,10 €"
                                  << "1 ud  ×  0,10 €/ud"
                                  << ""
                                  << "0,30 €";
        // The measured area replaces the typed quantity of 1: 4 × 2.5 + 1 × 2.5 = 12.5, times 20
        // is 250, and three copies make 750.
        QTest::newRow("m2 medido") << "m2" << 20.0 << 1.0 << "4x2.5;1x2.5"
                                   << "250,00 €"
                                   << "12,5 m²  ×  20,00 €/m²"
                                   << "  4 × 2,5 = 10 m²"
                                   << "750,00 €";
        // A measured unit without lines counts as 0; it does not fall back on the typed quantity
        // of 9.
        QTest::newRow("m2 sin líneas") << "m2" << 20.0 << 9.0 << ""
                                       << "0,00 €"
                                       << "0 m²  ×  20,00 €/m²"
                                       << ""
                                       << "0,00 €";
        QTest::newRow("m3 con fondo") << "m3" << 10.0 << 1.0 << "2x3x0.5"
                                      << "30,00 €"
                                      << "3 m³  ×  10,00 €/m³"
                                      << "  2 × 3 × 0,5 = 3 m³"
                                      << "90,00 €";
        // Without a depth the line is just width by height, 2 × 3 = 6, instead of dropping to 0,
        // and the text leaves out the third factor.
        QTest::newRow("m3 sin fondo cuenta la superficie") << "m3" << 10.0 << 1.0 << "2x3"
                                                           << "60,00 €"
                                                           << "6 m³  ×  10,00 €/m³"
                                                           << "  2 × 3 = 6 m³"
                                                           << "180,00 €";
        // A depth multiplies whatever the unit says: 2 × 3 × 2 = 12, still labelled m².
        QTest::newRow("fondo en m2 también cuenta") << "m2" << 1.0 << 1.0 << "2x3x2"
                                                    << "12,00 €"
                                                    << "12 m²  ×  1,00 €/m²"
                                                    << "  2 × 3 × 2 = 12 m²"
                                                    << "36,00 €";
        // Lines left on an item whose unit is not measured are ignored: the total is 2 × 5, not 16
        // × 5.
        QTest::newRow("unidad con líneas viejas") << "unidad" << 5.0 << 2.0 << "4x4"
                                                  << "10,00 €"
                                                  << "2 ud  ×  5,00 €/ud"
                                                  << ""
                                                  << "30,00 €";
        // The unit is matched by case. "M2" is not "m2", so the typed quantity counts and the unit
        // is printed as it was written.
        QTest::newRow("M2 no se mide") << "M2" << 5.0 << 2.0 << "4x4"
                                       << "10,00 €"
                                       << "2 M2  ×  5,00 €/M2"
                                       << ""
                                       << "30,00 €";
        // Rounding happens only in the text. 32.5 × 2.25 = 73.125 shows as 73,13, but the chapter
        // adds the exact values, 219.375, and shows 219,38; adding the rounded totals would give
        // 219,39.
        QTest::newRow("horas con decimales") << "hora" << 32.5 << 2.25 << ""
                                             << "73,13 €"
                                             << "2,25 h  ×  32,50 €/h"
                                             << ""
                                             << "219,38 €";
        // The quantity is rounded for display only. 9876.543 × 1.99 gives 19.654,32, while the
        // displayed 9.876,54 would give 19.654,31.
        QTest::newRow("kilos") << "peso" << 1.99 << 9876.543 << ""
                               << "19.654,32 €"
                               << "9.876,54 kg  ×  1,99 €/kg"
                               << ""
                               << "58.962,96 €";
    }
    void totales() {
        QFETCH(QString, unidad);
        QFETCH(double, precio);
        QFETCH(double, cantidad);
        QFETCH(QString, lineas);
        QFETCH(QString, total);
        QFETCH(QString, lineaCantidad);
        QFETCH(QString, lineaMedicion);
        QFETCH(QString, capitulo);
        const Partida p = partida(unidad, precio, cantidad, lineas);
        QCOMPARE(textoImporte(p.totalUnidades() * p.precioUnitario), total);
        // The namespace is spelled out because the fetched local of the same name hides the
        // function.
        QCOMPARE(presupuestos::lineaCantidad(p), lineaCantidad);
        // An empty expected text marks the rows without a line to check. Some of them have no
        // measurements, and at(0) would throw there.
        if (!lineaMedicion.isEmpty())
            QCOMPARE(presupuestos::lineaMedicion(p.mediciones.at(0), p), lineaMedicion);
        Capitulo c;
        c.partidas = {p, p, p};
        QCOMPARE(textoImporte(c.totalSinIva()), capitulo);
        PresupuestoCapitulado pc;
        pc.capitulos = {c, c};
        // The budget total is compared as a number against twice the chapter, so it must add the
        // chapters without rounding them to cents first.
        QCOMPARE(pc.totalSinIva(), 2 * c.totalSinIva());
    }

    // The chapter tick counts only the items that can still be invoiced; ticking it
    // selects them all, or takes them all out when all were in.
    void seleccion_data() {
        // The three strings are read by position, one character per item, so within a row they
        // must have the same length.
        QTest::addColumn<QString>("estados");     // per item: l free, f invoiced, r reserved
        QTest::addColumn<QString>("elegidas");    // per item: 1 selected
        QTest::addColumn<int>("marca");           // 0 ninguna, 1 algunas, 2 todas
        QTest::addColumn<QString>("trasPulsar");  // the selection after a tap
        QTest::newRow("nada elegido") << "lll"
                                      << "000" << 0 << "111";
        // A partial selection is completed by a tap, not cleared; only a full one is emptied.
        QTest::newRow("algunas") << "lll"
                                 << "010" << 1 << "111";
        QTest::newRow("todas") << "lll"
                               << "111" << 2 << "000";
        QTest::newRow("facturada primero") << "fll"
                                           << "000" << 0 << "011";
        QTest::newRow("libres todas elegidas") << "fll"
                                               << "011" << 2 << "000";
        QTest::newRow("reservada no cuenta") << "rll"
                                             << "011" << 2 << "000";
        // With nothing left to invoice the mark is 0, not 2, even though no free item is
        // unselected, and a tap selects nothing.
        QTest::newRow("todas facturadas") << "ff"
                                          << "00" << 0 << "00";
        QTest::newRow("sin partidas") << ""
                                      << "" << 0 << "";
    }
    void seleccion() {
        QFETCH(QString, estados);
        QFETCH(QString, elegidas);
        QFETCH(int, marca);
        QFETCH(QString, trasPulsar);
        Capitulo c;
        std::set<std::string> sel;
        for (int i = 0; i < estados.size(); ++i) {
            c.partidas.push_back(partida("unidad", 1, 1, "", estados[i].toLatin1()));
            if (elegidas[i] == '1') sel.insert(c.partidas.back().id);
        }
        // The mark has to be read before the tap, because alternarCapitulo changes sel in place.
        // The cast ties the enum's values to the 0, 1 and 2 of the table.
        QCOMPARE(int(marcaCapitulo(c, sel)), marca);
        alternarCapitulo(c, sel);
        QString tras;
        // Walking the items gives the result in chapter order; the set itself is sorted by id,
        // which says nothing about position.
        for (const Partida &p : c.partidas) tras += sel.count(p.id) ? '1' : '0';
        QCOMPARE(tras, trasPulsar);
    }

    // Leaving a chapter's price-edit mode: readable prices apply, an invoiced item
    // keeps its price, one field that does not read changes nothing.
    void precios_data() {
        // The last column is the first item's price afterwards. Rows that do not read expect
        // 2750.5, the price it started with.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("lee");
        QTest::addColumn<double>("precio");
        QTest::newRow("coma") << "99,9" << true << 99.9;
        // A lone point followed by two digits is taken as the decimal mark, whereas in "2.750,75"
        // the point before the comma only groups thousands.
        QTest::newRow("punto") << "12.50" << true << 12.5;
        QTest::newRow("miles") << "2.750,75" << true << 2750.75;
        QTest::newRow("negativo") << "-5" << true << -5.0;
        QTest::newRow("euro detrás") << "7,5 €" << true << 7.5;
        // An empty field is an error, not a price of 0.
        QTest::newRow("vacío") << "" << false << 2750.5;
        QTest::newRow("letras") << "abc" << false << 2750.5;
        QTest::newRow("dos comas") << "1,2,3" << false << 2750.5;
    }
    void precios() {
        QFETCH(QString, texto);
        QFETCH(bool, lee);
        QFETCH(double, precio);
        const Partida libre = partida("unidad", 2750.5, 1, "");
        const Partida otra = partida("unidad", 3, 1, "");
        const Partida facturada = partida("unidad", 2750.5, 1, "", 'f');
        // Texts are matched to items by id. The invoiced item gets a perfectly readable "1", so
        // its unchanged price comes from its state and not from a failed reading.
        const std::map<std::string, QString> textos{
            {libre.id, texto}, {otra.id, QStringLiteral("4")}, {facturada.id, QStringLiteral("1")}};
        const PreciosEditados r = aplicarPrecios({libre, otra, facturada}, textos);
        QCOMPARE(r.erroneos.empty(), lee);
        QCOMPARE(r.partidas[0].precioUnitario, precio);
        // The second item's "4" always reads, yet it applies only when the first item's text reads
        // too: the edit is all or nothing.
        QCOMPARE(r.partidas[1].precioUnitario, lee ? 4.0 : 3.0);
        QCOMPARE(r.partidas[2].precioUnitario, 2750.5);
    }

    void nombreArchivo_data() {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("nombre");
        // The ñ and the space become one underscore each. The title is stored as UTF-8, where ñ
        // takes two bytes, so the replacement goes by character and not by byte.
        QTest::newRow("con eñe") << "Baño 2" << 7 << "PC-0007_Ba_o_2.bc3";
        QTest::newRow("sin título") << "" << 7 << "PC-0007_.bc3";
        // Dots and slashes are replaced as well, so a title cannot add folders to the name: "../"
        // gives three underscores after the fixed one, four in a row.
        QTest::newRow("con barras") << "../obra/1" << 12 << "PC-0012____obra_1.bc3";
        QTest::newRow("reforma") << "Reforma baño" << 12 << "PC-0012_Reforma_ba_o.bc3";
    }
    void nombreArchivo() {
        QFETCH(QString, titulo);
        QFETCH(int, numero);
        QFETCH(QString, nombre);
        PresupuestoCapitulado p;
        p.titulo = titulo.toStdString();
        p.numero = numero;
        QCOMPARE(nombreArchivoBc3(p), nombre);
    }

    // New chapters are named by how many there are.
    void nuevoCapitulo() {
        PresupuestoCapitulado p;
        // The chapter is built from the budget before it is added, so the third one sees two: its
        // orden is 2, counted from 0, and its title says 3.
        for (int i = 0; i < 3; ++i) p.capitulos.push_back(presupuestos::nuevoCapitulo(p));
        QCOMPARE(p.capitulos[2].titulo, std::string("Capítulo 3"));
        QCOMPARE(p.capitulos[2].orden, std::int64_t(2));
        // Removing the first of three leaves two, so the next title is "Capítulo 3" again, the
        // same as one still there. Titles can repeat; chapters are told apart by id.
        p = sinCapitulo(p, p.capitulos[0].id);
        QCOMPARE(presupuestos::nuevoCapitulo(p).titulo, std::string("Capítulo 3"));
        QVERIFY(p.capitulos[0].id != p.capitulos[1].id);
    }
};

QTEST_GUILESS_MAIN(TestReglasPresupuesto)
#include "test_reglas_presupuesto.moc"
