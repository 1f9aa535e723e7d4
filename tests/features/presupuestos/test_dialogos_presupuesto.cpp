// The item dialog and the partial-invoice dialog as tables of what is typed and what
// they show and answer: live units and totals, validity (a number that does not read
// is an error, never 0), measurement cards that keep their own lines, a unit change;
// and the invoice's base, VAT and total for each rate.

#include "features/presupuestos/dialog_facturar_partes.h"
#include "features/presupuestos/dialog_partida.h"

#include "core/util/uuid.h"
#include "shared/widgets/qx_theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qx;

namespace {

// A missing label gives an empty string instead of a crash, so a comparison with a non-empty text
// fails cleanly. Comparing with an empty text could not tell a blank label from an absent one.
QString textoPresupuesto(QWidget *raiz, const char *nombre) {
    auto *l = raiz->findChild<QLabel *>(QLatin1String(nombre));
    return l ? l->text() : QString();
}

// An item with its own fresh id and no measurement lines; fields not given here keep their
// defaults.
Partida partidaDe(std::string nombre, std::string unidad, double precio, double cantidad) {
    Partida p;
    p.id = nuevoUuid();
    p.nombre = std::move(nombre);
    p.unidadMedida = std::move(unidad);
    p.precioUnitario = precio;
    p.cantidad = cantidad;
    return p;
}

}  // namespace

// Dialogs live on the stack and are driven through their fields without being run modally. Checks
// follow each setText or click with no wait, so they also require the dialog to update its totals
// and its save button within that same call.
class TestDialogosPresupuesto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the height check measures the dialog with the theme
    // applied.
    void initTestCase() { QXTheme::light().aplicar(); }

    // Measured in m² over the smallest window the program runs at (900 × 600 with its
    // frame): the dialog, its foot included, fits inside the window.
    void partidaMedidaCabeEnLaVentana() {
        QWidget ventana;
        ventana.resize(884, 561);
        DialogPartida d(&ventana, std::nullopt);
        // Choosing a measured unit brings up a measurement card and makes the dialog taller; the
        // check below confirms the card is there, or the height of the shorter form would be
        // measured.
        d.elegirUnidad(QStringLiteral("m2"));
        QVERIFY(!d.tarjetas().empty());
        // Checked apart from the real height because adjustSize limits a top-level window to a
        // share of the screen, which could hide a layout that asks for too much.
        QVERIFY2(d.sizeHint().height() <= ventana.height(),
                 qPrintable(QString::number(d.sizeHint().height())));
        d.adjustSize();
        QVERIFY(d.height() <= ventana.height());
    }

    // Each row goes from what is typed to what is shown and then to what is stored. The last two
    // columns are compared only in valid rows; in the others they are fillers.
    void nuevaPartida_data() {
        QTest::addColumn<QString>("unidad");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("precio");
        QTest::addColumn<QString>("cantidad");
        QTest::addColumn<QStringList>("dimensiones");  // ancho, alto, fondo of one line
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("resultado");  // the card's "= …" ("" without cards)
        QTest::addColumn<bool>("valido");
        QTest::addColumn<double>("precioGuardado");
        QTest::addColumn<double>("cantidadGuardada");
        QTest::newRow("nueva vacía") << "unidad"
                                     << ""
                                     << ""
                                     << "1" << QStringList() << "0,00 €"
                                     << "" << false << 0.0 << 1.0;
        QTest::newRow("precio con coma") << "unidad"
                                         << "Puerta"
                                         << "12,5"
                                         << "3" << QStringList() << "37,50 €"
                                         << "" << true << 12.5 << 3.0;
        // The dot groups thousands and the comma marks decimals, so "2.750,5" reads as 2750.5 and
        // not 2.7505.
        QTest::newRow("precio con miles") << "unidad"
                                          << "Puerta"
                                          << "2.750,5"
                                          << "1" << QStringList() << "2.750,50 €"
                                          << "" << true << 2750.5 << 1.0;
        QTest::newRow("precio en blanco") << "unidad"
                                          << "Puerta"
                                          << "   "
                                          << "1" << QStringList() << "0,00 €"
                                          << "" << false << 0.0 << 1.0;
        QTest::newRow("precio que no se lee") << "unidad"
                                              << "Puerta"
                                              << "abc"
                                              << "1" << QStringList() << "0,00 €"
                                              << "" << false << 0.0 << 1.0;
        // An empty quantity shows a total of zero but blocks saving; it does not fall back to the
        // 1 the field started with.
        QTest::newRow("cantidad vacía") << "unidad"
                                        << "Puerta"
                                        << "10"
                                        << "" << QStringList() << "0,00 €"
                                        << "" << false << 10.0 << 1.0;
        // A name of blanks blocks saving on its own: the price and quantity are good and the total
        // still shows 10 × 1.
        QTest::newRow("nombre de blancos") << "unidad"
                                           << "  "
                                           << "10"
                                           << "1" << QStringList() << "10,00 €"
                                           << "" << false << 10.0 << 1.0;
        // 2 × 3,5 = 7 m², and 7 × 10 = 70,00 €. The quantity field is empty and the item is still
        // valid, because the cards replace it; the stored quantity stays at 1.
        QTest::newRow("superficie") << "m2"
                                    << "Alicatado"
                                    << "10"
                                    << "" << QStringList{"2", "3,5"} << "70,00 €"
                                    << "= 7 m²" << true << 10.0 << 1.0;
        // A blank depth counts as zero, so 2 × 3 × 0 = 0 m³, yet the item can be saved. Compare
        // the last row, where a dimension that cannot be read also shows zero but blocks saving.
        QTest::newRow("volumen sin fondo") << "m3"
                                           << "Zanja"
                                           << "10"
                                           << "" << QStringList{"2", "3", ""} << "0,00 €"
                                           << "= 0 m³" << true << 10.0 << 1.0;
        QTest::newRow("volumen con fondo") << "m3"
                                           << "Zanja"
                                           << "10"
                                           << "" << QStringList{"2", "3", "0,5"} << "30,00 €"
                                           << "= 3 m³" << true << 10.0 << 1.0;
        QTest::newRow("dimensión que no se lee") << "m2"
                                                 << "Zanja"
                                                 << "10"
                                                 << "" << QStringList{"2", "x"} << "0,00 €"
                                                 << "= 0 m²" << false << 10.0 << 1.0;
    }
    void nuevaPartida() {
        QFETCH(QString, unidad);
        QFETCH(QString, nombre);
        QFETCH(QString, precio);
        QFETCH(QString, cantidad);
        QFETCH(QStringList, dimensiones);
        QFETCH(QString, total);
        QFETCH(QString, resultado);
        QFETCH(bool, valido);
        QFETCH(double, precioGuardado);
        QFETCH(double, cantidadGuardada);
        DialogPartida d(nullptr, std::nullopt);
        QCOMPARE(textoPresupuesto(&d, "tituloDialogoPartida"), QStringLiteral("Nueva partida"));
        // A new item starts with quantity 1 and cannot be saved until a name and a price are
        // typed.
        QCOMPARE(d.cantidad()->text(), QStringLiteral("1"));
        QVERIFY(!d.botonGuardar()->isEnabled());
        // The dialog already opens in "unidad". Another unit has to be chosen before the
        // dimensions are typed, since that choice creates the card they go into.
        if (unidad != QLatin1String("unidad")) d.elegirUnidad(unidad);
        d.nombre()->setText(nombre);
        d.precio()->setText(precio);
        d.cantidad()->setText(cantidad);
        // A measured unit starts with exactly one card and a counted one with none; the rows mark
        // measured units by having dimensions.
        QCOMPARE(d.tarjetas().size(), size_t(dimensiones.isEmpty() ? 0 : 1));
        // Fields go by position: 0 ancho, 1 alto, 2 fondo. Square metres fill only the first two.
        for (int i = 0; i < dimensiones.size(); ++i)
            d.tarjetas()[0]->campo(i)->setText(dimensiones[i]);
        QCOMPARE(d.total()->text(), total);
        const QString sufijo =
            QStringLiteral("€/") + QString::fromStdString(etiquetaUnidad(unidad.toStdString()));
        // The suffix label is searched by its text among all the labels, so the test does not
        // depend on its object name.
        bool conSufijo = false;
        for (QLabel *l : d.findChildren<QLabel *>()) conSufijo |= l->text() == sufijo;
        QVERIFY2(conSufijo, qPrintable(sufijo));
        if (!resultado.isEmpty()) QCOMPARE(d.tarjetas()[0]->resultado()->text(), resultado);
        QCOMPARE(d.botonGuardar()->isEnabled(), valido);
        // The stored item is asked for only when saving is allowed; nothing is checked about what
        // an invalid dialog would return.
        if (!valido) return;
        const Partida p = d.partida();
        QCOMPARE(p.nombre, nombre.trimmed().toStdString());
        QCOMPARE(p.unidadMedida, unidad.toStdString());
        QCOMPARE(p.precioUnitario, precioGuardado);
        QCOMPARE(p.cantidad, cantidadGuardada);
        QCOMPARE(p.mediciones.size(), size_t(dimensiones.isEmpty() ? 0 : 1));
        // Cubic metres store a depth even when it was left blank, as in the row without one, and
        // square metres store none at all, so code reading the item can tell the two apart.
        if (unidad == QLatin1String("m3")) QVERIFY(p.mediciones[0].fondo.has_value());
        if (unidad == QLatin1String("m2")) QVERIFY(!p.mediciones[0].fondo.has_value());
        // The dialog was opened without an item, so it had to give the new one an id itself.
        QVERIFY(!p.facturada && !p.id.empty());
    }

    // An item in a unit read from a BC3 file that the program does not have (tonnes):
    // the dialog shows it as it is, beside its quantity and price, and keeps it.
    void unidadDeUnArchivo() {
        DialogPartida d(nullptr, partidaDe("Canon de vertido", "t", 30, 5));
        QCOMPARE(d.findChild<QComboBox *>("unidadPartida")->currentText(), QStringLiteral("t"));
        QCOMPARE(d.insigniaUnidades()->text(), QStringLiteral("5 t"));
        QCOMPARE(d.total()->text(), QStringLiteral("150,00 €"));
        bool conSufijo = false;
        for (QLabel *l : d.findChildren<QLabel *>()) conSufijo |= l->text() == u"€/t";
        QVERIFY(conSufijo);
        // Read back with nothing touched: opening and saving must not swap the unknown unit for
        // one from the program's list.
        const Partida guardada = d.partida();
        QCOMPARE(guardada.unidadMedida, std::string("t"));
        QCOMPARE(guardada.cantidad, 5.0);
        QCOMPARE(guardada.precioUnitario, 30.0);
    }

    // An m² item with two lines: two cards numbered 1 and 2 with their values; removing
    // the first leaves the second with its own values and no remove button; changing
    // to units drops the lines and saves the quantity field's value.
    void editarMedida() {
        // The item's own quantity of 4 plays no part while it has lines: 2 × 3 + 4 × 1 = 10 m²,
        // and 10 × 12,5 = 125,00 €.
        Partida p = partidaDe("Solado", "m2", 12.5, 4);
        for (auto [a, h] : {std::pair{2.0, 3.0}, std::pair{4.0, 1.0}}) {
            Medicion m;
            // Ids of their own let the test tell later which line survived, beyond its values.
            m.id = nuevoUuid();
            m.ancho = a;
            m.alto = h;
            p.mediciones.push_back(m);
        }
        DialogPartida d(nullptr, p);
        QCOMPARE(textoPresupuesto(&d, "tituloDialogoPartida"), QStringLiteral("Editar partida"));
        // Prices show at least two decimals, while the dimensions below show one: 12.5 becomes
        // "12,50" and 4 becomes "4,0".
        QCOMPARE(d.precio()->text(), QStringLiteral("12,50"));
        QCOMPARE(d.tarjetas().size(), size_t(2));
        QCOMPARE(d.insigniaUnidades()->text(), QStringLiteral("10 m²"));
        QCOMPARE(d.total()->text(), QStringLiteral("125,00 €"));
        QCOMPARE(d.tarjetas()[1]->campo(0)->text(), QStringLiteral("4,0"));
        QCOMPARE(d.tarjetas()[1]->findChild<QLabel *>("numeroMedicion")->text(),
                 QStringLiteral("2"));
        // Children of a window that was never shown report themselves as not visible, so without
        // this the first visibility check would fail and the later negative one would prove
        // nothing.
        d.show();
        QVERIFY(d.tarjetas()[0]->findChild<QPushButton *>("quitarMedicion")->isVisible());
        d.tarjetas()[0]->findChild<QPushButton *>("quitarMedicion")->click();
        // Cards are asked for again after the click instead of keeping a pointer, since the
        // removed card may no longer exist.
        QCOMPARE(d.tarjetas().size(), size_t(1));
        QCOMPARE(d.tarjetas()[0]->campo(0)->text(), QStringLiteral("4,0"));
        QCOMPARE(d.tarjetas()[0]->findChild<QLabel *>("numeroMedicion")->text(),
                 QStringLiteral("1"));
        QVERIFY(!d.tarjetas()[0]->findChild<QPushButton *>("quitarMedicion")->isVisible());
        // The surviving line keeps its id although its card is now number 1: numbers follow
        // position, ids do not.
        QCOMPARE(d.partida().mediciones.at(0).id, p.mediciones[1].id);

        d.elegirUnidad(QStringLiteral("unidad"));
        QVERIFY(d.tarjetas().empty());
        QCOMPARE(d.cantidad()->text(), QStringLiteral("4,0"));
        // Editing keeps the item's id, so the result stands for the same item and not a new one.
        const Partida r = d.partida();
        QCOMPARE(r.id, p.id);
        QVERIFY(r.mediciones.empty());
        QCOMPARE(r.cantidad, 4.0);
        QCOMPARE(r.unidadMedida, std::string("unidad"));
    }

    // The invoice's totals as the document will carry them: per rate, the base, the
    // VAT rounded once and the total.
    void totalesFactura_data() {
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("iva");
        QTest::addColumn<QString>("total");
        QTest::newRow("exento") << 0 << "IVA 0%"
                                << "0,00 €"
                                << "187,85 €";
        QTest::newRow("superreducido") << 1 << "IVA 4%"
                                       << "7,51 €"
                                       << "195,36 €";
        QTest::newRow("reducido") << 2 << "IVA 10%"
                                  << "18,79 €"
                                  << "206,64 €";
        QTest::newRow("general") << 3 << "IVA 21%"
                                 << "39,45 €"
                                 << "227,30 €";
    }
    void totalesFactura() {
        QFETCH(int, indice);
        QFETCH(QString, rotulo);
        QFETCH(QString, iva);
        QFETCH(QString, total);
        Partida a;
        a.nombre = "Alicatado";
        a.unidadMedida = "m2";
        a.precioUnitario = 12.5;
        // This line makes the first item 6 × 2,5 = 15 m², or 187,50 €. The second sets no quantity
        // and counts as one, adding 0,35 € for the base of 187,85 €.
        Medicion m;
        m.ancho = 6;
        m.alto = 2.5;
        a.mediciones = {m};
        Partida b;
        b.nombre = "Tornillería";
        b.precioUnitario = 0.35;
        Cliente c;
        c.id = nuevoUuid();
        c.nombre = "Bazar Luna";
        DialogFacturarPartes d(nullptr, {a, b}, c, {});
        // The dialog opens at 21%, so the "general" row selects what is already selected and
        // checks the figures computed at opening; the other rows check the recalculation.
        QCOMPARE(d.rotuloIva(), QStringLiteral("IVA 21%"));
        QVERIFY(d.botonCrear()->isEnabled());
        d.selectorIva()->setCurrentIndex(indice);
        // Changing the rate must leave the base alone, so the same figure is expected in every
        // row.
        QCOMPARE(d.textoBase(), QStringLiteral("187,85 €"));
        QCOMPARE(d.rotuloIva(), rotulo);
        QCOMPARE(d.textoIva(), iva);
        QCOMPARE(d.textoTotal(), total);
    }

    // Without a client the invoice cannot be created, but the button to choose one has to exist,
    // or the dialog would be a dead end.
    void facturaSinCliente() {
        Partida a;
        a.nombre = "Puerta";
        DialogFacturarPartes d(nullptr, {a}, std::nullopt, {});
        QVERIFY(!d.botonCrear()->isEnabled());
        QVERIFY(d.findChild<QPushButton *>("seleccionarClienteFactura"));
    }
};

// Supplies a main with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestDialogosPresupuesto)
#include "test_dialogos_presupuesto.moc"
