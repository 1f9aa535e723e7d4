/*
 * Exercises the logic behind the table and order pickers of the point of sale as plain values,
 * without any window. Free functions turn open rows, table counts, lines and times into tiles,
 * zones and display texts, while FormularioPedido and SelectorHora hold state that the tests drive
 * as a user would, one call after another. A variant value, counter or waiter's, selects the
 * differing rules, and many tests run the same steps with both. The tests share no state: each
 * builds its own rows, form and picker, and passes in a clock where the time matters.
 */
#include "core/platform/clock.h"
#include "core/util/uuid.h"
#include "shared/models/selectores_tpv.h"

#include <QTest>

#include <set>

using namespace qx;

// Lets the variants travel as columns of QTest data tables. The declarations have to come before
// the first addColumn or QFETCH that uses these types.
Q_DECLARE_METATYPE(qx::VarianteMesas)
Q_DECLARE_METATYPE(qx::VariantePedidos)

namespace {

// "5_terraza:12.5,2_interior" → open rows of those tables with those totals (0 when absent).
std::vector<MesaEnCocina> filas(const QString &texto) {
    std::vector<MesaEnCocina> r;
    // Skipping empty parts makes an empty text give no rows at all, instead of one row without a
    // table.
    for (const QString &f : texto.split(',', Qt::SkipEmptyParts)) {
        const QStringList partes = f.split(':');
        // Each item needs both number and zone. "5_terraza:12.5" splits at the colon into
        // "5_terraza" and "12.5", and the first part splits here into 5 and "terraza".
        const QStringList mesa = partes[0].split('_');
        MesaEnCocina m;
        m.mesa = MesaTPV{mesa[0].toInt(), mesa[1].toStdString()};
        if (partes.size() > 1) m.total = partes[1].toDouble();
        r.push_back(m);
    }
    return r;
}

// "3:12.5 5:0" for the occupied tiles of a zone, in order.
QString ocupadas(const std::vector<BaldosaMesa> &baldosas) {
    // Only occupied tiles are written, since fila is dereferenced and points to a row only for
    // those. Two occupied tiles with totals 12.5 and 0 give "3:12.5 5:0".
    QStringList r;
    for (const auto &b : baldosas)
        if (b.ocupada()) r << QStringLiteral("%1:%2").arg(b.mesa.mesaNumero).arg(b.fila->total);
    return r.join(' ');
}

// Converted to a QStringList so that it can be compared directly with the lists in the data
// tables.
QStringList comoLista(const std::vector<std::string> &v) {
    QStringList r;
    for (const auto &s : v) r << QString::fromStdString(s);
    return r;
}

// Fills in only what the line texts depend on; the other fields keep their defaults.
LineaTPV linea(double cantidad, const std::string &nombre, std::vector<std::string> opciones = {}) {
    LineaTPV l;
    l.cantidad = cantidad;
    l.nombre = nombre;
    l.opciones = std::move(opciones);
    return l;
}

// Builds a local time on one fixed day, so the results do not depend on the day the tests run.
QDateTime local(int h, int m, int s = 0) { return QDateTime(QDate(2025, 3, 10), QTime(h, m, s)); }

}  // namespace

class TestSelectoresTpv : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which tiles a zone has and which of them are occupied by which row.
    void baldosas_data() {
        QTest::addColumn<QString>("zona");
        QTest::addColumn<int>("cantidad");
        QTest::addColumn<QString>("abiertas");
        QTest::addColumn<QString>("esperado");

        QTest::newRow("sin filas") << "interior" << 4 << ""
                                   << "";
        // A zone with no tables has no tiles, even when a row is open for one of its numbers.
        QTest::newRow("zona sin mesas") << "interior" << 0 << "1_interior:3"
                                        << "";
        // A table is identified by number and zone together. Interior tile 5 exists here and has
        // to stay free although terrace 5 is open.
        QTest::newRow("la terraza 5 no marca la interior 5")
            << "interior" << 6 << "5_terraza:9,2_interior:4"
            << "2:4";
        QTest::newRow("la terraza 5 en su zona") << "terraza" << 6 << "5_terraza:9,2_interior:4"
                                                 << "5:9";
        // Tiles run from 1 to the configured count, so with three tables the row of table 7 has no
        // tile to occupy and is left out.
        QTest::newRow("fila por encima del número de mesas")
            << "interior" << 3 << "3_interior:1,7_interior:2"
            << "3:1";
        // With two rows for the same table the earlier one in the list wins, so the total is 5 and
        // not 8.
        QTest::newRow("la primera fila de la mesa")
            << "interior" << 2 << "2_interior:5,2_interior:8"
            << "2:5";
        // The last number is included, and the order is that of the tiles: the rows arrive as 10
        // and 1 but come out as 1 and 10.
        QTest::newRow("la última mesa") << "terraza" << 10 << "10_terraza:1,1_terraza:2"
                                        << "1:2 10:1";
    }
    void baldosas() {
        QFETCH(QString, zona);
        QFETCH(int, cantidad);
        QFETCH(QString, abiertas);
        QFETCH(QString, esperado);

        const auto b = baldosasZona(zona.toStdString(), cantidad, filas(abiertas));
        // A count below zero would be expected to give an empty list, not a failure.
        QCOMPARE(int(b.size()), std::max(cantidad, 0));
        for (int i = 0; i < int(b.size()); ++i) {
            // Tables are numbered from 1 while the vector starts at 0, so tile i belongs to table
            // i + 1.
            QCOMPARE(b[i].mesa.mesaNumero, i + 1);
            QCOMPARE(QString::fromStdString(b[i].mesa.mesaZona), zona);
        }
        QCOMPARE(ocupadas(b), esperado);
    }

    // What each picker lays out for the company's table counts.
    void zonas_data() {
        QTest::addColumn<VarianteMesas>("variante");
        QTest::addColumn<int>("interior");
        QTest::addColumn<int>("terraza");
        QTest::addColumn<QStringList>("zonas");
        QTest::addColumn<bool>("pestanas");
        QTest::addColumn<bool>("sinMesas");

        // The counter variant lists only zones that have tables. With none in either zone the list
        // is empty and the picker reports that no tables are configured.
        QTest::newRow("mostrador sin mesas")
            << kMesasMostrador << 0 << 0 << QStringList{} << false << true;
        QTest::newRow("mostrador solo interior")
            << kMesasMostrador << 6 << 0 << QStringList{"interior"} << false << false;
        QTest::newRow("mostrador solo terraza")
            << kMesasMostrador << 0 << 4 << QStringList{"terraza"} << false << false;
        QTest::newRow("mostrador ambas")
            << kMesasMostrador << 6 << 4 << QStringList{"interior", "terraza"} << false << false;
        // The waiter's variant keeps the interior zone even with zero tables, and so does not
        // report a lack of tables.
        QTest::newRow("comandero sin mesas")
            << kMesasComandero << 0 << 0 << QStringList{"interior"} << false << false;
        QTest::newRow("comandero solo interior")
            << kMesasComandero << 6 << 0 << QStringList{"interior"} << false << false;
        // The terrace is added after the interior, which stays although it has no tables, and
        // having two zones here brings in the tabs.
        QTest::newRow("comandero solo terraza")
            << kMesasComandero << 0 << 4 << QStringList{"interior", "terraza"} << true << false;
    }
    void zonas() {
        QFETCH(VarianteMesas, variante);
        QFETCH(int, interior);
        QFETCH(int, terraza);
        QFETCH(QStringList, zonas);
        QFETCH(bool, pestanas);
        QFETCH(bool, sinMesas);

        QCOMPARE(comoLista(zonasMesas(variante, interior, terraza)), zonas);
        // Only the terrace count is passed: the interior count plays no part in whether there are
        // tabs.
        QCOMPARE(hayPestanasMesas(variante, terraza), pestanas);
        QCOMPARE(sinMesasConfiguradas(variante, interior, terraza), sinMesas);
    }

    void textosDeTitulo_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("mesas");
        QTest::addColumn<QString>("pedidos");

        // Zero gives an empty text, not "0 ocupadas", so the title shows nothing extra.
        QTest::newRow("ninguno") << 0 << ""
                                 << "";
        // Only the text for tables changes between singular and plural; "en cocina" is the same
        // for one and for many.
        QTest::newRow("uno") << 1 << "1 ocupada"
                             << "1 en cocina";
        QTest::newRow("dos") << 2 << "2 ocupadas"
                             << "2 en cocina";
        QTest::newRow("doce") << 12 << "12 ocupadas"
                              << "12 en cocina";
    }
    void textosDeTitulo() {
        QFETCH(int, n);
        QFETCH(QString, mesas);
        QFETCH(QString, pedidos);
        QCOMPARE(textoMesasOcupadas(n), mesas);
        QCOMPARE(textoPedidosEnCocina(n), pedidos);
    }

    // The waiting time, with the creation time in local time and "now" in UTC as the clock
    // gives it.
    void espera_data() {
        QTest::addColumn<qint64>("msDesdeCreacion");
        QTest::addColumn<QString>("esperado");

        QTest::newRow("recién creado") << qint64(0) << "Ahora";
        QTest::newRow("59 s") << qint64(59'000) << "Ahora";
        // Minutes are cut, not rounded: one millisecond short of a minute is still "Ahora", and
        // 119 seconds is still "1 min".
        QTest::newRow("59,999 s") << qint64(59'999) << "Ahora";
        QTest::newRow("60 s") << qint64(60'000) << "1 min";
        QTest::newRow("119 s") << qint64(119'000) << "1 min";
        // The text has no hours or days, so 75 minutes stay 75 and a whole day reads as 1440.
        QTest::newRow("pasada la hora") << qint64(75 * 60'000) << "75 min";
        QTest::newRow("un día") << qint64(24 * 60 * 60'000) << "1440 min";
        // A creation time ahead of the clock gives a negative wait, which reads as "Ahora" and not
        // as negative minutes.
        QTest::newRow("creado en el futuro") << qint64(-5 * 60'000) << "Ahora";
        QTest::newRow("30 s en el futuro") << qint64(-30'000) << "Ahora";
    }
    void espera() {
        QFETCH(qint64, msDesdeCreacion);
        QFETCH(QString, esperado);
        // Starting at 23:50 makes the longer waits cross midnight: 75 minutes later it is 01:05 on
        // the next day. Subtracting times of day instead of instants would fail here.
        const QDateTime creado = local(23, 50);
        const QDateTime ahora = creado.addMSecs(msDesdeCreacion).toUTC();
        QCOMPARE(textoEspera(creado, ahora), esperado);
    }

    void lineasDeTarjeta_data() {
        QTest::addColumn<int>("cuantas");
        QTest::addColumn<QStringList>("esperado");

        QTest::newRow("sin líneas") << 0 << QStringList{};
        QTest::newRow("tres") << 3 << QStringList{"1× L1", "2× L2", "3× L3"};
        // At most three lines are shown, and a last entry counts the others: 4 - 3 = 1 here and 5
        // - 3 = 2 in the next row. Exactly three lines get no such entry.
        QTest::newRow("cuatro") << 4 << QStringList{"1× L1", "2× L2", "3× L3", "+ 1 más..."};
        QTest::newRow("cinco") << 5 << QStringList{"1× L1", "2× L2", "3× L3", "+ 2 más..."};
    }
    void lineasDeTarjeta() {
        QFETCH(int, cuantas);
        QFETCH(QStringList, esperado);
        std::vector<LineaTPV> items;
        // Quantity and name both carry the position, so a line out of order or with another line's
        // quantity would show in the text.
        for (int i = 1; i <= cuantas; ++i) items.push_back(linea(i, "L" + std::to_string(i)));
        QCOMPARE(lineasTarjetaPedido(items), esperado);
    }

    void textoDeLinea_data() {
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QString>("esperado");

        // A whole quantity is written without decimals and a fractional one with a decimal comma:
        // 2.0 gives "2×" and 1.5 gives "1,5×".
        QTest::newRow("entera") << 2.0 << QStringList{} << "2× Café";
        QTest::newRow("media y una") << 1.5 << QStringList{} << "1,5× Café";
        QTest::newRow("por debajo de uno") << 0.5 << QStringList{} << "0,5× Café";
        // Options follow the name in one pair of parentheses, separated by commas. Without options
        // there are no parentheses.
        QTest::newRow("con opciones")
            << 1.0 << QStringList{"Leche", "Sin azúcar"} << "1× Café (Leche, Sin azúcar)";
        QTest::newRow("una opción") << 3.0 << QStringList{"Grande"} << "3× Café (Grande)";
    }
    void textoDeLinea() {
        QFETCH(double, cantidad);
        QFETCH(QStringList, opciones);
        QFETCH(QString, esperado);
        std::vector<std::string> ops;
        for (const auto &o : opciones) ops.push_back(o.toStdString());
        QCOMPARE(textoLineaPedido(linea(cantidad, "Café", ops)), esperado);
    }

    void recogidaYTotal() {
        PedidoTPV p;
        p.hora = QTime(9, 5);
        QCOMPARE(textoRecogida(p), QStringLiteral("Recogida 09:05"));
        // An empty phone counts as no phone, so neither it nor the separator appears.
        p.telefono = "";
        QCOMPARE(textoRecogida(p), QStringLiteral("Recogida 09:05"));
        p.telefono = "+34600123123";
        QCOMPARE(textoRecogida(p), QStringLiteral("+34600123123  ·  Recogida 09:05"));

        // The two variants format amounts differently. For 1234.5 the counter writes a point for
        // thousands and a decimal comma, while the waiter's variant writes a decimal point and no
        // grouping. Both keep two decimals.
        QCOMPARE(textoTotalPedido(kPedidosMostrador, 1234.5), QStringLiteral("1.234,50 €"));
        QCOMPARE(textoTotalPedido(kPedidosComandero, 12.5), QStringLiteral("12.50 €"));
        QCOMPARE(textoTotalPedido(kPedidosComandero, 1234.5), QStringLiteral("1234.50 €"));
    }

    // The form's first pick-up time, read from the clock when the dialog opens.
    void horaInicial_data() {
        QTest::addColumn<VariantePedidos>("variante");
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QTime>("esperada");

        // The counter starts at the next full hour, so 10:05 gives 11:00.
        QTest::newRow("mostrador 10:05") << kPedidosMostrador << local(10, 5) << QTime(11, 0);
        QTest::newRow("mostrador 23:40 pasa a medianoche")
            << kPedidosMostrador << local(23, 40) << QTime(0, 0);
        // An exact hour also moves on to the next one, and hour 24 wraps to 00:00. The result is a
        // bare time, so the change of day is not recorded in it.
        QTest::newRow("mostrador 23:00") << kPedidosMostrador << local(23, 0) << QTime(0, 0);
        QTest::newRow("mostrador 00:00") << kPedidosMostrador << local(0, 0) << QTime(1, 0);
        QTest::newRow("mostrador 12:00 en punto")
            << kPedidosMostrador << local(12, 0) << QTime(13, 0);
        // The waiter's variant starts at the current time. Seconds are dropped without rounding,
        // so 23:59:59 stays at 23:59.
        QTest::newRow("comandero 10:05") << kPedidosComandero << local(10, 5) << QTime(10, 5);
        QTest::newRow("comandero sin segundos")
            << kPedidosComandero << local(23, 59, 59) << QTime(23, 59);
    }
    void horaInicial() {
        QFETCH(VariantePedidos, variante);
        QFETCH(QDateTime, ahora);
        QFETCH(QTime, esperada);
        FakeClock reloj;
        // Has to be set before the form below is built, because its first time comes from this
        // clock.
        reloj.fijar(ahora);  // the clock keeps UTC; the form works in local time
        QCOMPARE(FormularioPedido(variante, reloj).hora(), esperada);
    }

    // The steps, and what going back or cancelling keeps, per variant.
    void pasos_data() {
        QTest::addColumn<VariantePedidos>("variante");
        QTest::addColumn<bool>("volverVacia");
        QTest::addColumn<bool>("cancelarSigueAbierto");

        QTest::newRow("mostrador") << kPedidosMostrador << true << true;
        QTest::newRow("comandero") << kPedidosComandero << false << false;
    }
    void pasos() {
        QFETCH(VariantePedidos, variante);
        QFETCH(bool, volverVacia);
        QFETCH(bool, cancelarSigueAbierto);
        FakeClock reloj;
        // Fixing the clock at 10:05 keeps the form's initial time different from the 14:30 set
        // later, so a time reset on going back would be noticed.
        reloj.fijar(local(10, 5));
        FormularioPedido f(variante, reloj);
        QCOMPARE(f.paso(), FormularioPedido::Lista);

        f.nuevoPedido();
        QCOMPARE(f.paso(), FormularioPedido::Tipo);
        // The choice of type both sets the eat-here flag and moves on to the form.
        f.elegirTipo(true);
        QCOMPARE(f.paso(), FormularioPedido::Formulario);
        QVERIFY(f.comerAqui());

        f.fijarNombre("Ana");
        f.fijarTelefono("600");
        f.fijarHora(QTime(14, 30));
        f.volverAlTipo();
        QCOMPARE(f.paso(), FormularioPedido::Tipo);
        // Name and phone are cleared together or kept together, depending on the variant.
        QCOMPARE(f.nombre().isEmpty(), volverVacia);
        QCOMPARE(f.telefono().isEmpty(), volverVacia);
        QCOMPARE(f.hora(), QTime(14, 30));  // the time stays in both

        f.elegirTipo(false);  // the flag is set again at every choice
        QVERIFY(!f.comerAqui());
        QCOMPARE(f.hora(), QTime(14, 30));

        f.volverAlTipo();
        // The result tells whether the picker stays open. The step is checked only in that case,
        // where cancelling returns to the list.
        QCOMPARE(f.cancelarTipo(), cancelarSigueAbierto);
        if (cancelarSigueAbierto) QCOMPARE(f.paso(), FormularioPedido::Lista);
    }

    // The counter's keypad phone: at most 12 characters, "+" typed like a digit.
    void telefonoPorTeclado() {
        FormularioPedido f(kPedidosMostrador, Clock::actual());
        // Deleting from an empty phone does nothing.
        f.borrarTelefono();
        QCOMPARE(f.telefono(), QString());
        for (const QString &t : QStringList{"6", "+", "0"}) f.teclaTelefono(t);
        QCOMPARE(f.telefono(), QStringLiteral("6+0"));
        // "6+0" has three characters and the keys 0 to 8 add nine, which reaches the limit of
        // twelve exactly.
        for (int i = 0; i < 9; ++i) f.teclaTelefono(QString::number(i));
        QCOMPARE(f.telefono(), QStringLiteral("6+0012345678"));
        f.teclaTelefono("9");  // the thirteenth key is ignored
        QCOMPARE(f.telefono(), QStringLiteral("6+0012345678"));
        // Deleting takes off the last character, the 8. That leaves eleven, so the next key is
        // accepted again.
        f.borrarTelefono();
        f.teclaTelefono("9");
        QCOMPARE(f.telefono(), QStringLiteral("6+0012345679"));
    }

    void teclado() {
        const auto &t = teclasTelefono();
        QCOMPARE(int(t.size()), 4);
        QCOMPARE(t[0], (QStringList{"1", "2", "3"}));
        // The bottom row holds "+" and the delete key on either side of 0. Delete is compared by
        // its constant, so changing its label does not break this test.
        QCOMPARE(t[3], (QStringList{"+", "0", kTeclaBorrar}));
    }

    // The new order each variant builds from the form.
    void crear_data() {
        QTest::addColumn<VariantePedidos>("variante");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("telefono");
        QTest::addColumn<bool>("comerAqui");
        QTest::addColumn<bool>("creado");
        QTest::addColumn<QString>("nombreGuardado");
        QTest::addColumn<QString>("telefonoGuardado");  // "<null>" for none
        QTest::addColumn<QTime>("horaGuardada");

        const QTime h(14, 30);
        // The name is stored without its outer blanks, and a phone never typed is stored as none
        // and not as an empty text.
        QTest::newRow("mostrador nombre recortado, sin teléfono")
            << kPedidosMostrador << "  Ana López "
            << "" << false << true << "Ana López"
            << "<null>" << h;
        QTest::newRow("mostrador con teléfono") << kPedidosMostrador << "Ana"
                                                << "+34600" << false << true << "Ana"
                                                << "+34600" << h;
        QTest::newRow("mostrador comer aquí guarda la hora") << kPedidosMostrador << "Ana"
                                                             << "" << true << true << "Ana"
                                                             << "<null>" << h;
        // A name made only of blanks counts as empty, so no order is created.
        QTest::newRow("mostrador nombre en blanco") << kPedidosMostrador << "   "
                                                    << "" << false << false << ""
                                                    << "" << QTime();
        QTest::newRow("comandero teléfono de espacios") << kPedidosComandero << "Luis"
                                                        << "   " << false << true << "Luis"
                                                        << "<null>" << h;
        // Outer blanks go and inner ones stay. The sixteen characters left exceed the twelve that
        // the keypad accepts, which shows that the limit does not apply to this variant.
        QTest::newRow("comandero teléfono recortado sin límite")
            << kPedidosComandero << "Luis"
            << " 0034 600 123 123 " << false << true << "Luis"
            << "0034 600 123 123" << h;
        // The form is set to 14:30 like in the other rows, but an eat-here order of this variant
        // stores 00:00. The counter stores the chosen time in the same case.
        QTest::newRow("comandero comer aquí a las 00:00") << kPedidosComandero << "Luis"
                                                          << "" << true << true << "Luis"
                                                          << "<null>" << QTime(0, 0);
        QTest::newRow("comandero nombre vacío") << kPedidosComandero << ""
                                                << "" << true << false << ""
                                                << "" << QTime();
    }
    void crear() {
        QFETCH(VariantePedidos, variante);
        QFETCH(QString, nombre);
        QFETCH(QString, telefono);
        QFETCH(bool, comerAqui);
        QFETCH(bool, creado);
        QFETCH(QString, nombreGuardado);
        QFETCH(QString, telefonoGuardado);
        QFETCH(QTime, horaGuardada);

        FormularioPedido f(variante, Clock::actual());
        f.nuevoPedido();
        f.elegirTipo(comerAqui);
        f.fijarNombre(nombre);
        // The phone goes in the way each variant offers: key by key, which applies the keypad's
        // limit, or as one whole text.
        if (variante.telefonoPorTeclado) {
            for (const QChar c : telefono) f.teclaTelefono(QString(c));
        } else {
            f.fijarTelefono(telefono);
        }
        f.fijarHora(QTime(14, 30));

        // valido() and crear() have to agree: a form reported as valid gives an order, and any
        // other gives none.
        QCOMPARE(f.valido(), creado);
        const auto p = f.crear();
        QCOMPARE(p.has_value(), creado);
        // A rejected form has no order to inspect, so the stored values in those data rows are
        // never compared.
        if (!p) return;
        QCOMPARE(QString::fromStdString(p->nombre), nombreGuardado);
        QCOMPARE(p->telefono ? QString::fromStdString(*p->telefono) : QStringLiteral("<null>"),
                 telefonoGuardado);
        QCOMPARE(p->hora, horaGuardada);
        QCOMPARE(p->comerAqui, comerAqui);
        QVERIFY(esUuid(p->id));
        // In the text form of a UUID, eight digits, a hyphen, four digits and another hyphen fill
        // positions 0 to 13, so the version digit is at 14.
        QCOMPARE(p->id[14], '4');  // version 4
        // The form can create again from the same data, and each of the two orders gets its own
        // id.
        QVERIFY(f.crear()->id != p->id);
    }

    // The pick-up time picker: a start time, taps (h+ h- m+ m- and :NN for a chip) and the
    // time and highlighted chip shown after them.
    void selectorHora_data() {
        QTest::addColumn<QTime>("inicial");
        QTest::addColumn<QString>("toques");
        QTest::addColumn<QTime>("esperada");
        QTest::addColumn<int>("chip");

        // Hours wrap from 23 to 0 and leave the minutes alone. The chip is -1 because 55 matches
        // none of them.
        QTest::newRow("23:55 hora arriba") << QTime(23, 55) << "h+" << QTime(0, 55) << -1;
        // Minutes move in steps of five and wrap within the hour: 55 + 5 gives 0, and the hour
        // stays at 23 instead of moving on.
        QTest::newRow("23:55 minutos arriba") << QTime(23, 55) << "m+" << QTime(23, 0) << 0;
        QTest::newRow("00:00 hora abajo") << QTime(0, 0) << "h-" << QTime(23, 0) << 0;
        QTest::newRow("00:00 minutos abajo") << QTime(0, 0) << "m-" << QTime(0, 55) << -1;
        QTest::newRow("10:37 sin tocar") << QTime(10, 37) << "" << QTime(10, 37) << -1;
        // A chip sets the minutes outright, whatever they were, and becomes the highlighted one.
        QTest::newRow("10:37 chip :30") << QTime(10, 37) << ":30" << QTime(10, 30) << 30;
        QTest::newRow("10:37 chip :30 y minutos arriba")
            << QTime(10, 37) << ":30 m+" << QTime(10, 35) << -1;
        // The arrows add five without first moving to a multiple of five: 37, 42, 47, 52, 57 and
        // then 62, which wraps to 2. The hour is still 10.
        QTest::newRow("37 sin redondear hacia arriba")
            << QTime(10, 37) << "m+ m+ m+ m+ m+" << QTime(10, 2) << -1;
        QTest::newRow("37 sin redondear hacia abajo")
            << QTime(10, 37) << "m- m-" << QTime(10, 27) << -1;
        // Repeating leaves a blank at the end, which is trimmed. Twenty-four steps up bring the
        // hour back to 5.
        QTest::newRow("vuelta completa de horas")
            << QTime(5, 10) << QString("h+ ").repeated(24).trimmed() << QTime(5, 10) << -1;
        // The highlight depends on the minutes and not on how they were reached: 5, 10, 15 with
        // the arrows lights the chip for 15.
        QTest::newRow("a un cuarto con flechas") << QTime(8, 5) << "m+ m+" << QTime(8, 15) << 15;
        QTest::newRow("chip :45 y :00") << QTime(8, 5) << ":45 :00" << QTime(8, 0) << 0;
    }
    void selectorHora() {
        QFETCH(QTime, inicial);
        QFETCH(QString, toques);
        QFETCH(QTime, esperada);
        QFETCH(int, chip);

        SelectorHora s(inicial);
        // Empty parts are skipped, so an empty text means no taps. Whatever is not one of the four
        // arrows is taken as a chip, and its minutes are read after dropping the colon.
        for (const QString &t : toques.split(' ', Qt::SkipEmptyParts)) {
            if (t == "h+")
                s.subirHora();
            else if (t == "h-")
                s.bajarHora();
            else if (t == "m+")
                s.subirMinutos();
            else if (t == "m-")
                s.bajarMinutos();
            else
                s.fijarMinutos(t.mid(1).toInt());
        }
        QCOMPARE(s.hora(), esperada);
        QCOMPARE(s.chipResaltado(), chip);
    }

    void chips() {
        QStringList textos;
        // The chip values are plain minutes, and the text pads them to two digits, so 0 becomes
        // ":00".
        for (int c : SelectorHora::chips()) textos << SelectorHora::textoChip(c);
        QCOMPARE(textos, (QStringList{":00", ":15", ":30", ":45"}));
    }
};

// No widget is created, so a main function without a GUI application is enough.
QTEST_GUILESS_MAIN(TestSelectoresTpv)
#include "test_selectores_tpv.moc"
