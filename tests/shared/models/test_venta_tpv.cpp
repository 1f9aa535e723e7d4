// The counter sale's rules: amount and quantity texts, quantity steps, adding by tap, by
// code and with options, the line editor's price, and the code field's states.

#include "shared/models/venta_tpv.h"

#include "core/util/uuid.h"

#include <QTest>

using qx::EntradaCodigo;
using qx::LineaTPV;
using qx::OpcionProducto;
using qx::Producto;

namespace {

// Fixed price and fixed description unless asked otherwise. The iva is 10 instead of the default
// 21 that a line read from an empty map gets, so a test can tell that it was copied from the
// product.
Producto producto(const std::string &id, double precio, bool precioEd = false,
                  bool descEd = false) {
    Producto p;
    p.id = id;
    p.nombre = "Producto " + id;
    p.precio = precio;
    p.iva = 10;
    p.precioEditable = precioEd;
    p.descripcionEditable = descEd;
    return p;
}

// The extra may be zero or negative; opciones() uses both to check which ones count and which are
// shown.
OpcionProducto opcion(const std::string &id, const std::string &nombre, double extra) {
    OpcionProducto o;
    o.id = id;
    o.nombre = nombre;
    o.precioExtra = extra;
    return o;
}

}  // namespace

// Each test builds its own list or code field, so nothing carries over from one to the next and
// they can be run singly.
class TestVentaTpv : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Amounts take a decimal point, two decimals and the euro sign after a space, unlike the
    // editor's text, which uses a comma.
    void importes_data() {
        QTest::addColumn<double>("importe");
        QTest::addColumn<QString>("texto");
        QTest::newRow("doce y medio") << 12.5 << "12.50 €";
        QTest::newRow("miles sin separador") << 1234.5 << "1234.50 €";
        QTest::newRow("cero") << 0.0 << "0.00 €";
        // In binary 1.005 is stored slightly below its written value, so plain formatting to two
        // decimals would give 1.00. The half cent must still round up.
        QTest::newRow("medio céntimo hacia arriba") << 1.005 << "1.01 €";
        // 3.30 + 0.10 + 1.00 = 4.40, computed in floating point so that the small errors of a real
        // sum reach the formatter.
        QTest::newRow("suma de tres líneas") << (1.10 * 3 + 0.10 * 1 + 2.00 * 0.5) << "4.40 €";
        QTest::newRow("negativo") << -3.5 << "-3.50 €";
    }
    void importes() {
        QFETCH(double, importe);
        QFETCH(QString, texto);
        QCOMPARE(qx::textoImporteTpv(importe), texto);
    }

    // A whole quantity shows no decimals and any other shows exactly two: 3 stays "3", while 0.1
    // becomes "0.10".
    void cantidades_data() {
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<QString>("texto");
        QTest::newRow("entera") << 3.0 << "3";
        QTest::newRow("decimal") << 2.5 << "2.50";
        QTest::newRow("mínima") << 0.1 << "0.10";
        QTest::newRow("máxima") << 999.0 << "999";
    }
    void cantidades() {
        QFETCH(double, cantidad);
        QFETCH(QString, texto);
        QCOMPARE(qx::textoCantidadTpv(cantidad), texto);
    }

    // Steps: −1 on 1 or less removes; the result stays within 0.1..999.
    void pasos_data() {
        // Removal depends on the quantity before the step, not on the result: 1.5 goes down to 0.5
        // and stays, but 1 and 0.5 are removed.
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<int>("paso");
        QTest::addColumn<double>("resultado");  // -1: the line goes
        QTest::newRow("más sobre 1") << 1.0 << 1 << 2.0;
        QTest::newRow("menos sobre 3") << 3.0 << -1 << 2.0;
        QTest::newRow("menos sobre 1 quita") << 1.0 << -1 << -1.0;
        QTest::newRow("1.5 menos da 0.5") << 1.5 << -1 << 0.5;
        QTest::newRow("0.5 menos quita") << 0.5 << -1 << -1.0;
        // 1.05 is above 1, so the line is kept; 0.05 would fall below the minimum and is raised to
        // 0.1.
        QTest::newRow("1.05 menos da el mínimo") << 1.05 << -1 << 0.1;
        // 999.5 would pass the maximum, so it is cut to 999 instead of the step being refused.
        QTest::newRow("998.5 más da 999") << 998.5 << 1 << 999.0;
        QTest::newRow("999 más se queda") << 999.0 << 1 << 999.0;
    }
    void pasos() {
        QFETCH(double, cantidad);
        QFETCH(int, paso);
        QFETCH(double, resultado);
        const auto r = qx::pasoCantidad(cantidad, paso);
        // The negative marker in the table stands for an empty result, which is how pasoCantidad()
        // says that the line goes.
        if (resultado < 0) {
            QVERIFY(!r);
        } else {
            QVERIFY(r);
            // A subtraction such as 1.5 − 1 is compared with a tolerance so that rounding in the
            // last digits does not matter.
            QVERIFY2(qAbs(*r - resultado) < 1e-9, qPrintable(QString::number(*r)));
        }
        // Through the list: the step changes the line in place or removes it.
        std::vector<LineaTPV> l(2);
        // The step is applied to the second of two lines, which shows that the index is respected:
        // line "a" must still be first afterwards.
        l[0].id = "a";
        l[1].id = "b";
        l[1].cantidad = cantidad;
        // The changed list is the return value: two lines after a normal step, one after a
        // removal.
        const auto d = qx::aplicarPaso(l, 1, paso);
        QCOMPARE(d.size(), resultado < 0 ? std::size_t(1) : std::size_t(2));
        QCOMPARE(d[0].id, std::string("a"));
    }

    // The line editor's price: comma or point, refused when it does not read or is ≤ 0.
    void precios_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("precio");  // 0: refused
        QTest::newRow("coma") << "12,5" << 12.5;
        QTest::newRow("punto") << "12.50" << 12.5;
        QTest::newRow("con euro y blancos") << " 3,20 € " << 3.2;
        // When both signs appear, the point groups the thousands and the comma marks the decimals,
        // giving 1234.56.
        QTest::newRow("miles y decimales") << "1.234,56" << 1234.56;
        QTest::newRow("cero") << "0" << 0.0;
        QTest::newRow("cero con decimales") << "0,00" << 0.0;
        QTest::newRow("negativo") << "-3" << 0.0;
        QTest::newRow("vacío") << "" << 0.0;
        QTest::newRow("letras") << "abc" << 0.0;
        // Qt's own number parsing accepts "nan" and "1e3", so these two rows make sure the price
        // reader is stricter than a plain conversion.
        QTest::newRow("nan") << "nan" << 0.0;
        QTest::newRow("exponente") << "1e3" << 0.0;
    }
    void precios() {
        QFETCH(QString, texto);
        QFETCH(double, precio);
        const auto r = qx::leerPrecioLinea(texto);
        // Zero can mark a refusal in the table because no accepted price is ever 0. The value_or()
        // only feeds the failure message.
        if (precio == 0.0) {
            QVERIFY2(!r, qPrintable(QString::number(r.value_or(0))));
        } else {
            QVERIFY(r);
            // QCOMPARE on doubles is a fuzzy comparison, so the last binary digits do not matter.
            QCOMPARE(*r, precio);
        }
    }
    // The waiter's editor: what does not read leaves the price, 0 or below is refused.
    void preciosComandero_data() {
        // There are three outcomes: accepted with a price, accepted without one, and refused. Text
        // such as "abc" is accepted here, while leerPrecioLinea() refuses it.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceptado");
        QTest::addColumn<double>("precio");  // -1: none (the line keeps its price)
        QTest::newRow("punto") << "12.50" << true << 12.5;
        QTest::newRow("coma") << "12,5" << true << 12.5;
        QTest::newRow("letras") << "abc" << true << -1.0;
        QTest::newRow("vacío") << "" << true << -1.0;
        QTest::newRow("cero") << "0" << false << -1.0;
        QTest::newRow("negativo") << "-2" << false << -1.0;
    }
    void preciosComandero() {
        QFETCH(QString, texto);
        QFETCH(bool, aceptado);
        QFETCH(double, precio);
        const auto r = qx::leerPrecioComandero(texto);
        QCOMPARE(r.aceptado, aceptado);
        // A refusal and an accepted text without a price both show −1, so the flag checked above
        // is what tells them apart.
        QCOMPARE(r.precio.value_or(-1), precio);
    }
    void precioEditable() {
        // The text placed in the editor has a comma, two decimals and no euro sign.
        QCOMPARE(qx::textoPrecioEditable(12.5), QStringLiteral("12,50"));
        // What the editor shows must read back as the same price, so opening and confirming
        // without changes leaves the line as it was.
        QCOMPARE(*qx::leerPrecioLinea(qx::textoPrecioEditable(7.1)), 7.1);
    }

    // A tap on a fixed product counts its line up; an editable one gets a new line each
    // time; a quantity of 0 (a multiplier 0) adds nothing.
    void agregar() {
        std::vector<LineaTPV> l;
        const Producto cafe = producto("cafe", 1.2);
        QVERIFY(qx::agregarProducto(l, cafe, 1));
        QVERIFY(qx::agregarProducto(l, producto("te", 1.5), 1));
        // The coffee is found again although the tea was added after it: 1 + 5 = 6 on the first
        // line, and no third line appears.
        QVERIFY(qx::agregarProducto(l, cafe, 5));
        QCOMPARE(l.size(), std::size_t(2));
        QCOMPARE(l[0].cantidad, 6.0);
        QCOMPARE(l[0].iva, 10.0);
        // A quantity of 0 returns false both for a product already in the list and for a new one,
        // and the next checks confirm that the list is untouched.
        QVERIFY(!qx::agregarProducto(l, cafe, 0));
        QVERIFY(!qx::agregarProducto(l, producto("nuevo", 2), 0));
        QCOMPARE(l.size(), std::size_t(2));
        QCOMPARE(l[0].cantidad, 6.0);
        // Only the price is editable here, and that is enough to get separate lines: two taps take
        // the list from 2 to 4. Its price of 0 does not prevent adding it.
        const Producto libre = producto("libre", 0, true);
        QVERIFY(qx::agregarProducto(l, libre, 1));
        QVERIFY(qx::agregarProducto(l, libre, 1));
        QCOMPARE(l.size(), std::size_t(4));
        QVERIFY(l[2].precioEditable);
    }

    // Options are known by their position: two options of one name stay two, the extras
    // are those of the options chosen, names in the product's order, the id a uuid suffix.
    void opciones() {
        Producto p = producto("burger", 8);
        // Options 0 and 2 share a name but not a price, so looking them up by name could charge
        // the wrong extra.
        p.opciones = {opcion("o1", "Extra", 1.5), opcion("o2", "Sin cebolla", 0),
                      opcion("o3", "Extra", 2.0), opcion("o4", "Sin pan", -0.5)};
        std::vector<LineaTPV> l;
        // The positions are given in reverse on purpose. The price is 8 + 2.0 − 0.5 = 9.5, and the
        // names still follow the product's order.
        qx::agregarConOpciones(l, p, {3, 2});
        QCOMPARE(l.size(), std::size_t(1));
        QCOMPARE(l[0].precio, 8 + 2.0 - 0.5);
        QCOMPARE(l[0].opciones, (std::vector<std::string>{"Extra", "Sin pan"}));
        QVERIFY(l[0].id.rfind("burger_", 0) == 0);
        // "burger_" has 7 characters, so the rest of the id must be the uuid.
        QVERIFY(qx::esUuid(l[0].id.substr(7)));
        qx::agregarConOpciones(l, p, {0});
        // The first "Extra" gives 8 + 1.5 = 9.5, the same price as the line before, yet it becomes
        // a line of its own with a different id.
        QCOMPARE(l[1].precio, 9.5);
        QVERIFY(l[1].id != l[0].id);
        // Only extras above zero are summed: 1.5 + 2.0 = 3.5, leaving out the −0.5 that did lower
        // the line's price.
        QCOMPARE(qx::extrasPositivos(p, {0, 2, 3}), 3.5);
        // Nothing chosen: the plain line, counted up, even for an editable product.
        p.precioEditable = true;
        // With no options the line keeps the bare product id, so the second call finds it and
        // raises it to 2. This differs from agregarProducto(), which gives an editable product a
        // new line each time.
        qx::agregarConOpciones(l, p, {});
        qx::agregarConOpciones(l, p, {});
        QCOMPARE(l.size(), std::size_t(3));
        QCOMPARE(l[2].id, std::string("burger"));
        QCOMPARE(l[2].cantidad, 2.0);
        // The extra is shown, with a comma, only when it is positive; zero and negative ones leave
        // just the name.
        QCOMPARE(qx::etiquetaOpcion(p.opciones[0]), QStringLiteral("Extra (+1,50 €)"));
        QCOMPARE(qx::etiquetaOpcion(p.opciones[1]), QStringLiteral("Sin cebolla"));
        QCOMPARE(qx::etiquetaOpcion(p.opciones[3]), QStringLiteral("Sin pan"));
    }

    // Ticket lines take over the line's values as they are; the whole line id, suffix included,
    // goes into productoId.
    void lineasDeTicket() {
        LineaTPV l;
        l.id = "x_1";
        l.nombre = "Caña";
        l.precio = 2.2;
        l.cantidad = 3;
        l.iva = 10;
        l.observacion = "bien fría";
        l.opciones = {"Limón"};
        l.precioEditable = true;
        const auto t = qx::lineasTicket({l});
        QCOMPARE(t.size(), std::size_t(1));
        QCOMPARE(t[0].productoId, std::string("x_1"));
        QCOMPARE(t[0].precio * t[0].cantidad, 2.2 * 3);
        QCOMPARE(t[0].observacion, std::optional<std::string>("bien fría"));
        QCOMPARE(t[0].opciones, l.opciones);
    }

    // The code field, one submission after another.
    void entradaCodigo_data() {
        // Each row is a sequence of submissions to one field, with one letter per submission in
        // acciones, so both must have the same length.
        QTest::addColumn<QStringList>("envios");
        QTest::addColumn<QString>("acciones");    // per submission: N nothing, M multiplier, B code
        QTest::addColumn<QString>("cantidades");  // quantities of the B submissions
        QTest::addColumn<int>("multiplicador");   // pending at the end, -1 none
        QTest::newRow("vacío y blancos") << QStringList{"", "   "} << "NN"
                                         << "" << -1;
        QTest::newRow("5 con blancos") << QStringList{" 5 ", "8410001"} << "MB"
                                       << "5" << -1;
        // A 1 still counts as a multiplier entry, but it clears the pending 7 instead of storing
        // 1: nothing is pending and the next code gets quantity 1.
        QTest::newRow("1 borra") << QStringList{"7", "1", "8410001"} << "MMB"
                                 << "1" << -1;
        // A 0 is kept as a real multiplier, distinct from none, so the code comes out with
        // quantity 0, which agregarProducto() then declines to add.
        QTest::newRow("0 se anota") << QStringList{"0", "8410001"} << "MB"
                                    << "0" << -1;
        QTest::newRow("00 se anota") << QStringList{"00"} << "M"
                                     << "" << 0;
        // One or two digits make a multiplier in these rows; three digits are already a code.
        QTest::newRow("123 es código") << QStringList{"123"} << "B"
                                       << "1" << -1;
        // The first code takes the 3 and the second goes back to 1, hence "3,1".
        QTest::newRow("se gasta una vez") << QStringList{"3", "A1", "A2"} << "MBB"
                                          << "3,1" << -1;
        QTest::newRow("pendiente") << QStringList{"12"} << "M"
                                   << "" << 12;
        QTest::newRow("código con blancos") << QStringList{"  ABC-1 "} << "B"
                                            << "1" << -1;
    }
    void entradaCodigo() {
        QFETCH(QStringList, envios);
        QFETCH(QString, acciones);
        QFETCH(QString, cantidades);
        QFETCH(int, multiplicador);
        EntradaCodigo e;
        QStringList cant;
        for (int i = 0; i < envios.size(); ++i) {
            const auto r = e.enviar(envios[i]);
            const QChar a = r.accion == EntradaCodigo::Accion::Nada            ? 'N'
                            : r.accion == EntradaCodigo::Accion::Multiplicador ? 'M'
                                                                               : 'B';
            QCOMPARE(a, acciones[i]);
            if (a == 'B') {
                QCOMPARE(QString::fromStdString(r.codigo), envios[i].trimmed());
                cant << QString::number(r.cantidad);
                // Each lookup is ended before the next submission; otherwise the field would still
                // be busy at the final check.
                e.terminar(r.lookup, EntradaCodigo::Resultado::Encontrado);
            }
        }
        QCOMPARE(cant.join(','), cantidades);
        // The −1 separates no multiplier from a pending 0, which the "00" row leaves behind.
        QCOMPARE(e.multiplicador().value_or(-1), multiplicador);
        QVERIFY(!e.ocupado());
    }

    // Hints, escape, busy and error states.
    void estadosCodigo() {
        // One field goes through all the states in sequence, so each step depends on what the
        // earlier ones left and the order cannot be changed.
        EntradaCodigo e;
        QCOMPARE(e.pista(), QStringLiteral("Escanea o escribe un código..."));
        // Escape returns whether there was something to clear: false on a fresh field, true once
        // the 5 is pending, which it also drops.
        QVERIFY(!e.escape());
        e.enviar("5");
        QCOMPARE(e.pista(), QStringLiteral("×5 · Escanea el producto..."));
        QVERIFY(e.escape());
        QVERIFY(!e.multiplicador());

        // Not found: red until its 1500 ms pass; a failed lookup: red until the next one.
        auto a = e.enviar("X1");
        QVERIFY(e.ocupado());
        e.terminar(a.lookup, EntradaCodigo::Resultado::NoEncontrado);
        QVERIFY(!e.ocupado());
        QVERIFY(e.error());
        // The test calls the expiry itself instead of waiting, naming the lookup whose error is to
        // end.
        e.caducarError(a.lookup);
        QVERIFY(!e.error());
        auto b = e.enviar("X2");
        e.terminar(b.lookup, EntradaCodigo::Resultado::Fallo);
        // The same expiry call has no effect after a failed lookup, so the error stays.
        e.caducarError(b.lookup);
        QVERIFY(e.error());
        auto c = e.enviar("X3");
        // Submitting a new code clears the error at once, before its answer arrives.
        QVERIFY(!e.error());
        // Two lookups at once: busy until both end; the older answer does not colour it.
        auto d = e.enviar("X4");
        // The lookup for X3 ends while the newer X4 is still running, so its "not found" leaves no
        // error and the field stays busy.
        e.terminar(c.lookup, EntradaCodigo::Resultado::NoEncontrado);
        QVERIFY(e.ocupado());
        QVERIFY(!e.error());
        e.terminar(d.lookup, EntradaCodigo::Resultado::Encontrado);
        QVERIFY(!e.ocupado());
        // The multiplier is spent by a lookup that finds nothing.
        e.enviar("4");
        auto f = e.enviar("NADA");
        // The multiplier passes to the lookup on submission, so the quantity is already 4 before
        // any answer. A miss does not give it back.
        QCOMPARE(f.cantidad, 4);
        e.terminar(f.lookup, EntradaCodigo::Resultado::NoEncontrado);
        QVERIFY(!e.multiplicador());
    }
};

// The sale rules are tested without widgets, so a console application is enough. The moc include
// must stay below the class it describes.
QTEST_GUILESS_MAIN(TestVentaTpv)
#include "test_venta_tpv.moc"
