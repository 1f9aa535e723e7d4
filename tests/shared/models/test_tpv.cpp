/*
 * Checks how JSON maps and rows turn into the line, order and kitchen types, what they write back,
 * and which key is named when the input is malformed. Most tests are pairs: a _data slot fills a
 * table of JSON texts and expected results, and the slot of the same name runs once per row,
 * fetching the columns by name. Lines and orders are compared through their own toMap(), kitchen
 * rows through the vistaTpv() helpers, and rejected input through claveRechazada(). The expected
 * local times depend on the zone set in initTestCase(), and the ones that fall back to the current
 * time on a fake clock installed for that test.
 */
#include "core/platform/clock.h"
#include "shared/models/apoyo_filas.h"
#include "shared/models/tpv.h"

#include <QTest>

using qx::Json;
using qx::LineaTPV;
using qx::MesaEnCocina;
using qx::MesaTPV;
using qx::PedidoEnCocina;
using qx::PedidoTPV;
using namespace qxtest;

namespace {

// Starts from an explicit array so that an empty vector comes out as [], which the expected texts
// contain, and keeps the order of the vector.
Json lineas(const std::vector<LineaTPV> &ls) {
    Json a = Json::array();
    for (const auto &l : ls) a.push_back(l.toMap());
    return a;
}

// Flattens the row type, with its nested mesa, into one JSON value so a single comparison covers
// every field the test cares about. An empty note becomes null instead of a missing key; both arms
// of the conditional are Json because they need a common type.
Json vistaTpv(const MesaEnCocina &m) {
    return {{"mesaNumero", m.mesa.mesaNumero},
            {"mesaZona", m.mesa.mesaZona},
            {"lineas", lineas(m.lineas)},
            {"total", m.total},
            {"notaCocina", m.notaCocina ? Json(*m.notaCocina) : Json(nullptr)}};
}

// The order's counterpart. The creation time goes through momento(), whose text ends in "local" in
// the expected values, so a time left in UTC would not match even at the same instant.
Json vistaTpv(const PedidoEnCocina &p) {
    return {{"pedidoInfo", p.pedidoInfo.toMap()},
            {"items", lineas(p.items)},
            {"total", p.total},
            {"createdAt", momento(p.createdAt)},
            {"notaCocina", p.notaCocina ? Json(*p.notaCocina) : Json(nullptr)}};
}

}  // namespace

// Qt Test finds the tests through the meta-object: a slot must stay in the private Q_SLOTS section
// to run, and a _data slot must carry the exact name of its test plus the suffix.
class TestTpv : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all the tests. Without a fixed zone the expected local hours, such as 11:00
    // for 10:00 UTC in March, would depend on the machine.
    void initTestCase() { zonaMadrid(); }

    // Each row pairs the map to read with the map expected after reading and writing, defaults
    // included.
    void lineaLeida_data() {
        QTest::addColumn<QString>("mapa");
        QTest::addColumn<QString>("esperado");
        // Fixes the defaults for missing keys: quantity 1 and iva 21, not 0, while the price is 0
        // and the observation null.
        QTest::newRow("vacia")
            << "{}"
            << "{\"id\":\"\",\"nombre\":\"\",\"precio\":0.0,\"cantidad\":1.0,\"observacion\":null,"
               "\"precioEditable\":false,\"descripcionEditable\":false,\"iva\":21.0,\"opciones\":[]"
               "}";
        // A null counts as a missing key, so the result is the same as for the empty map; even the
        // null list of options becomes [].
        QTest::newRow("nulos")
            << "{\"id\":null,\"precio\":null,\"cantidad\":null,\"iva\":null,\"opciones\":null,"
               "\"precioEditable\":null}"
            << "{\"id\":\"\",\"nombre\":\"\",\"precio\":0.0,\"cantidad\":1.0,\"observacion\":null,"
               "\"precioEditable\":false,\"descripcionEditable\":false,\"iva\":21.0,\"opciones\":[]"
               "}";
        // Whole numbers are accepted on input but come out as reals: 2 is written as 2.0 and 10 as
        // 10.0.
        QTest::newRow("cantidad entera")
            << "{\"id\":\"p1_1735689600000\",\"nombre\":\"Caña\",\"precio\":2,"
               "\"cantidad\":2,\"iva\":10,\"opciones\":[\"Con limón\"]}"
            << "{\"id\":\"p1_1735689600000\",\"nombre\":\"Caña\",\"precio\":2.0,"
               "\"cantidad\":2.0,\"observacion\":null,\"precioEditable\":false,"
               "\"descripcionEditable\":false,\"iva\":10.0,\"opciones\":[\"Con limón\"]}";
        // Both editable flags are kept when true, and the missing quantity and iva still take
        // their defaults of 1 and 21.
        QTest::newRow("taller")
            << "{\"id\":\"taller-r1\",\"nombre\":\"Reparación R-0007\",\"precio\":45.5,"
               "\"observacion\":\"Pantalla\",\"precioEditable\":true,\"descripcionEditable\":true}"
            << "{\"id\":\"taller-r1\",\"nombre\":\"Reparación R-0007\",\"precio\":45.5,"
               "\"cantidad\":1.0,\"observacion\":\"Pantalla\",\"precioEditable\":true,"
               "\"descripcionEditable\":true,\"iva\":21.0,\"opciones\":[]}";
    }
    // Read, then written back: all nine keys, in order, numbers as reals.
    void lineaLeida() {
        QFETCH(QString, mapa);
        QFETCH(QString, esperado);
        const LineaTPV l = LineaTPV::fromMap(json(mapa));
        const Json escrita = l.toMap();
        // The dumped texts are compared, not the values, so that 2 and 2.0 count as different.
        QCOMPARE(QString::fromStdString(escrita.dump()),
                 QString::fromStdString(json(esperado).dump()));
        // The written form must be readable again without loss: what toMap() gives has to produce
        // an equal line.
        QVERIFY(LineaTPV::fromMap(escrita) == l);
    }

    // Each row holds a malformed map and the key that the rejection must name. Unlike a null, a
    // value of the wrong type is never replaced by the default.
    void lineaErronea_data() {
        QTest::addColumn<QString>("mapa");
        QTest::addColumn<QString>("clave");
        QTest::newRow("precio texto") << "{\"precio\":\"2\"}"
                                      << "precio";
        // A boolean is not taken as the number 1.
        QTest::newRow("cantidad flag") << "{\"cantidad\":true}"
                                       << "cantidad";
        // A wrong element is reported under the key of its list, with no index.
        QTest::newRow("opcion numero") << "{\"opciones\":[1]}"
                                       << "opciones";
        QTest::newRow("editable texto") << "{\"precioEditable\":\"no\"}"
                                        << "precioEditable";
        // Here the whole value has the wrong shape, so there is no single member to blame.
        QTest::newRow("no es objeto") << "[1]"
                                      << "";
    }
    void lineaErronea() {
        QFETCH(QString, mapa);
        QFETCH(QString, clave);
        // The read is passed as a lambda so that it runs inside the helper, which hands back the
        // key of the rejection; the line itself is discarded.
        QCOMPARE(claveRechazada([&] { LineaTPV::fromMap(json(mapa)); }), clave);
    }

    // Price times quantity, 2.5 × 3 = 7.5. No iva is added on top.
    void lineaTotal() {
        LineaTPV l;
        l.precio = 2.5;
        l.cantidad = 3;
        QCOMPARE(l.total(), 7.5);
    }

    // The label uses the number alone, the document id joins number and zone with an underscore,
    // and the zone label depends on the zone alone.
    void mesa_data() {
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("zona");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("docId");
        QTest::addColumn<QString>("zonaLabel");
        QTest::newRow("terraza") << 12 << "terraza"
                                 << "Mesa 12"
                                 << "12_terraza"
                                 << "Terraza";
        QTest::newRow("interior") << 4 << "interior"
                                  << "Mesa 4"
                                  << "4_interior"
                                  << "Interior";
        // A zone other than "terraza" is shown as Interior, yet the id keeps the real text:
        // 3_patio, not 3_interior.
        QTest::newRow("otra zona") << 3 << "patio"
                                   << "Mesa 3"
                                   << "3_patio"
                                   << "Interior";
        // The zone is matched with its exact case: "Terraza" with a capital falls back to
        // Interior, and the capital stays in the id.
        QTest::newRow("mayusculas") << 1 << "Terraza"
                                    << "Mesa 1"
                                    << "1_Terraza"
                                    << "Interior";
    }
    void mesa() {
        QFETCH(int, numero);
        QFETCH(QString, zona);
        QFETCH(QString, label);
        QFETCH(QString, docId);
        QFETCH(QString, zonaLabel);
        MesaTPV m;
        m.mesaNumero = numero;
        m.mesaZona = zona.toStdString();
        // The results are converted because the table columns are QString and QCOMPARE needs both
        // sides to be of one type.
        QCOMPARE(QString::fromStdString(m.label()), label);
        QCOMPARE(QString::fromStdString(m.docId()), docId);
        QCOMPARE(QString::fromStdString(m.zonaLabel()), zonaLabel);
    }

    // Each row gives the map to read, the time as shown on screen and the map written back.
    // Missing hours and minutes read as 0, so an empty order shows 00:00.
    void pedido_data() {
        QTest::addColumn<QString>("mapa");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("escrito");
        QTest::newRow("vacio") << "{}"
                               << "00:00"
                               << "{\"id\":\"\",\"nombre\":\"\",\"telefono\":null,\"horaH\":0,"
                                  "\"horaM\":0,\"comerAqui\":false}";
        // Hour 9 and minute 5 are padded to 09:05 in the text, but are written back as the plain
        // integers 9 and 5.
        QTest::newRow("recogida")
            << "{\"id\":\"o1\",\"nombre\":\"Luis\",\"telefono\":\"600\",\"horaH\":9,\"horaM\":5}"
            << "09:05"
            << "{\"id\":\"o1\",\"nombre\":\"Luis\",\"telefono\":\"600\",\"horaH\":9,\"horaM\":5,"
               "\"comerAqui\":false}";
        QTest::newRow("tarde") << "{\"horaH\":14,\"horaM\":30,\"comerAqui\":true}"
                               << "14:30"
                               << "{\"id\":\"\",\"nombre\":\"\",\"telefono\":null,\"horaH\":14,"
                                  "\"horaM\":30,\"comerAqui\":true}";
        // The highest values allowed for hour and minute; one more of either is refused in
        // pedidoErroneo_data().
        QTest::newRow("ultimo minuto") << "{\"horaH\":23,\"horaM\":59}"
                                       << "23:59"
                                       << "{\"id\":\"\",\"nombre\":\"\",\"telefono\":null,"
                                          "\"horaH\":23,\"horaM\":59,\"comerAqui\":false}";
        // Only an exact true means eating in.
        QTest::newRow("comer aqui texto") << "{\"comerAqui\":\"true\"}"
                                          << "00:00"
                                          << "{\"id\":\"\",\"nombre\":\"\",\"telefono\":null,"
                                             "\"horaH\":0,\"horaM\":0,\"comerAqui\":false}";
        // The number 1 reads as false without an error, whereas the line's editable flags refuse a
        // text.
        QTest::newRow("comer aqui uno") << "{\"comerAqui\":1}"
                                        << "00:00"
                                        << "{\"id\":\"\",\"nombre\":\"\",\"telefono\":null,"
                                           "\"horaH\":0,\"horaM\":0,\"comerAqui\":false}";
        // Null hours read as 0, like missing ones, and are written back as 0 instead of null.
        QTest::newRow("horas nulas") << "{\"horaH\":null,\"horaM\":null}"
                                     << "00:00"
                                     << "{\"id\":\"\",\"nombre\":\"\",\"telefono\":null,\"horaH\":"
                                        "0,\"horaM\":0,\"comerAqui\":false}";
    }
    void pedido() {
        QFETCH(QString, mapa);
        QFETCH(QString, hora);
        QFETCH(QString, escrito);
        const PedidoTPV p = PedidoTPV::fromMap(json(mapa));
        QCOMPARE(QString::fromStdString(p.horaStr()), hora);
        QCOMPARE(QString::fromStdString(p.toMap().dump()),
                 QString::fromStdString(json(escrito).dump()));
        // Reading what was written must give an equal order, even when the first map lacked keys.
        QVERIFY(PedidoTPV::fromMap(p.toMap()) == p);
    }

    void pedidoErroneo_data() {
        QTest::addColumn<QString>("mapa");
        QTest::addColumn<QString>("clave");
        // The hour must be a JSON integer: 9.0 is refused although its value is whole. The table
        // number of a kitchen row is more lenient and gets truncated.
        QTest::newRow("hora real") << "{\"horaH\":9.0}"
                                   << "horaH";
        QTest::newRow("hora texto") << "{\"horaH\":\"9\"}"
                                    << "horaH";
        QTest::newRow("minuto real") << "{\"horaM\":5.5}"
                                     << "horaM";
        // Hours run from 0 to 23 and minutes from 0 to 59. Values outside are rejected, neither
        // clamped nor wrapped round to the next day.
        QTest::newRow("hora 24") << "{\"horaH\":24}"
                                 << "horaH";
        QTest::newRow("hora negativa") << "{\"horaH\":-1}"
                                       << "horaH";
        QTest::newRow("minuto 60") << "{\"horaM\":60}"
                                   << "horaM";
        // The phone is text or null; a number is not converted to text.
        QTest::newRow("telefono numero") << "{\"telefono\":600}"
                                         << "telefono";
    }
    void pedidoErroneo() {
        QFETCH(QString, mapa);
        QFETCH(QString, clave);
        // Only the key is compared, so the wording of the error can change without breaking these
        // rows.
        QCOMPARE(claveRechazada([&] { PedidoTPV::fromMap(json(mapa)); }), clave);
    }

    // The conNota column is the second argument of fromRow(): it decides whether the kitchen note
    // is taken from the row.
    void mesaEnCocina_data() {
        QTest::addColumn<QString>("fila");
        QTest::addColumn<bool>("conNota");
        QTest::addColumn<QString>("esperado");
        // Null columns fall back to number 0, zone "interior", no lines and total 0.0. The flag is
        // true here, so the null note comes from the row itself.
        QTest::newRow("nulos")
            << "{\"id\":\"x\",\"mesa_numero\":null,\"mesa_zona\":null,\"lineas\":null,"
               "\"total\":null,\"nota_cocina\":null}"
            << true
            << "{\"mesaNumero\":0,\"mesaZona\":\"interior\",\"lineas\":[],\"total\":0.0,"
               "\"notaCocina\":null}";
        QTest::newRow("sin columnas") << "{}" << false
                                      << "{\"mesaNumero\":0,\"mesaZona\":\"interior\",\"lineas\":[]"
                                         ",\"total\":0.0,\"notaCocina\":null}";
        // With the flag set the note gets through. The lines use the same defaults as
        // LineaTPV::fromMap(): only id and quantity are given, and the rest is filled in.
        QTest::newRow("camarero lee la nota")
            << "{\"mesa_numero\":4,\"mesa_zona\":\"terraza\",\"total\":12,\"nota_cocina\":"
               "\"Alergia\","
               "\"lineas\":[{\"id\":\"p\",\"cantidad\":2}]}"
            << true
            << "{\"mesaNumero\":4,\"mesaZona\":\"terraza\",\"lineas\":[{\"id\":\"p\",\"nombre\":"
               "\"\",\"precio\":0.0,"
               "\"cantidad\":2.0,\"observacion\":null,\"precioEditable\":false,"
               "\"descripcionEditable\":false,"
               "\"iva\":21.0,\"opciones\":[]}],\"total\":12.0,\"notaCocina\":\"Alergia\"}";
        // The row does carry a note, but with the flag off the result has none.
        QTest::newRow("mostrador no la lee")
            << "{\"mesa_numero\":4,\"nota_cocina\":\"Alergia\"}" << false
            << "{\"mesaNumero\":4,\"mesaZona\":\"interior\",\"lineas\":[],\"total\":0.0,"
               "\"notaCocina\":null}";
        // A real table number loses its fraction: 7.9 gives 7, not 8.
        QTest::newRow("numero real se trunca")
            << "{\"mesa_numero\":7.9}" << false
            << "{\"mesaNumero\":7,\"mesaZona\":\"interior\",\"lineas\":[],\"total\":0.0,"
               "\"notaCocina\":null}";
    }
    void mesaEnCocina() {
        QFETCH(QString, fila);
        QFETCH(bool, conNota);
        QFETCH(QString, esperado);
        QCOMPARE_JSON(vistaTpv(MesaEnCocina::fromRow(json(fila), conNota)), json(esperado));
    }

    // The tabla column chooses which type reads the row, so both share one table. The expected key
    // is the name used in the row, such as mesa_numero, not that of the C++ member.
    void cocinaErronea_data() {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("clave");
        QTest::newRow("numero texto") << "mesas"
                                      << "{\"mesa_numero\":\"4\"}"
                                      << "mesa_numero";
        // 1e30 is a valid JSON number but does not fit in an int, so it has to be refused before
        // the truncation that 7.9 goes through.
        QTest::newRow("numero enorme") << "mesas"
                                       << "{\"mesa_numero\":1e30}"
                                       << "mesa_numero";
        QTest::newRow("zona numero") << "mesas"
                                     << "{\"mesa_zona\":1}"
                                     << "mesa_zona";
        QTest::newRow("linea no objeto") << "mesas"
                                         << "{\"lineas\":[\"Caña\"]}"
                                         << "lineas";
        QTest::newRow("total texto") << "mesas"
                                     << "{\"total\":\"12\"}"
                                     << "total";
        // A list in place of the header is an error, while a null header gives a default one, as
        // pedidoEnCocinaCompleto() checks.
        QTest::newRow("cabecera lista") << "pedidos"
                                        << "{\"pedido_info\":[]}"
                                        << "pedido_info";
        // An error inside the nested header is reported under the inner key, horaH, not under
        // pedido_info.
        QTest::newRow("hora real") << "pedidos"
                                   << "{\"pedido_info\":{\"horaH\":9.5}}"
                                   << "horaH";
        QTest::newRow("item no objeto") << "pedidos"
                                        << "{\"items\":[3]}"
                                        << "items";
        QTest::newRow("nota numero") << "pedidos"
                                     << "{\"nota_cocina\":3}"
                                     << "nota_cocina";
    }
    void cocinaErronea() {
        QFETCH(QString, tabla);
        QFETCH(QString, fila);
        QFETCH(QString, clave);
        // Any text other than "mesas" goes to the order type. Both branches ask for the note,
        // since the row with a numeric note is about reading it.
        if (tabla == QLatin1String("mesas"))
            QCOMPARE(claveRechazada([&] { MesaEnCocina::fromRow(json(fila), true); }), clave);
        else
            QCOMPARE(claveRechazada([&] { PedidoEnCocina::fromRow(json(fila), true); }), clave);
    }

    // The order's creation time: read in local time, or now when it is missing or
    // not a date.
    void pedidoEnCocina_data() {
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("creado");
        // In winter the zone is one hour ahead, so 10:00 becomes 11:00, and the microseconds are
        // cut to milliseconds: .123456 gives .123.
        QTest::newRow("fecha del backend")
            << "{\"created_at\":\"2025-03-01T10:00:00.123456+00:00\"}"
            << "2025-03-01T11:00:00.123 local";
        // In summer the zone is two hours ahead: 08:00 UTC reads as 10:00.
        QTest::newRow("fecha sqlite") << "{\"created_at\":\"2025-07-01T08:00:00.000Z\"}"
                                      << "2025-07-01T10:00:00.000 local";
        // The fallback is the fake clock's 03:02:01 UTC on 4 May, which is 05:02:01 in summer
        // time.
        QTest::newRow("sin fecha") << "{}"
                                   << "2025-05-04T05:02:01.000 local";
        QTest::newRow("fecha nula") << "{\"created_at\":null}"
                                    << "2025-05-04T05:02:01.000 local";
        QTest::newRow("no es fecha") << "{\"created_at\":\"ayer\"}"
                                     << "2025-05-04T05:02:01.000 local";
        // A number is not taken as seconds since 1970. It counts as no date and, unlike other
        // columns of the wrong type, does not reject the row.
        QTest::newRow("numero") << "{\"created_at\":1735689600}"
                                << "2025-05-04T05:02:01.000 local";
    }
    void pedidoEnCocina() {
        QFETCH(QString, fila);
        QFETCH(QString, creado);
        // The clock is declared before the object that installs it because locals are destroyed in
        // reverse order: the installed pointer must not outlive the clock.
        qx::FakeClock reloj(QDateTime(QDate(2025, 5, 4), QTime(3, 2, 1), Qt::UTC));
        qx::Clock::Instalado instalado(&reloj);
        const PedidoEnCocina p = PedidoEnCocina::fromRow(json(fila), false);
        QCOMPARE_JSON(momento(p.createdAt), creado.toStdString());
    }

    // One full row read with and without the note, then a row whose header is null.
    void pedidoEnCocinaCompleto() {
        const Json fila =
            json("{\"id\":\"o1\",\"pedido_info\":{\"id\":\"o1\",\"nombre\":\"Luis\",\"horaH\":21,"
                 "\"horaM\":15,\"comerAqui\":true},\"items\":[{\"id\":\"p\",\"precio\":3}],"
                 "\"total\":3,\"impreso\":false,\"nota_cocina\":\"Rápido\","
                 "\"created_at\":\"2025-01-01T12:00:00Z\"}");
        // The header lacks a phone and the line a quantity, so they come out as null and 1.0. Noon
        // UTC in January reads as 13:00 local.
        const Json esperadoCamarero = json("{\"pedidoInfo\":{\"id\":\"o1\",\"nombre\":\"Luis\","
                                           "\"telefono\":null,\"horaH\":21,\"horaM\":15,"
                                           "\"comerAqui\":true},\"items\":[{\"id\":\"p\","
                                           "\"nombre\":\"\",\"precio\":3.0,\"cantidad\":1.0,"
                                           "\"observacion\":null,\"precioEditable\":false,"
                                           "\"descripcionEditable\":false,\"iva\":21.0,"
                                           "\"opciones\":[]}],\"total\":3.0,\"createdAt\":\"2025-"
                                           "01-01T13:00:00.000 local\",\"notaCocina\":\"Rápido\"}");
        QCOMPARE_JSON(vistaTpv(PedidoEnCocina::fromRow(fila, true)), esperadoCamarero);
        // The same row without the flag: the note is gone although the row still has it.
        QCOMPARE_JSON(vistaTpv(PedidoEnCocina::fromRow(fila, false))["notaCocina"], nullptr);
        // A null header must equal a default-constructed order, so the expected value is built
        // from the type instead of being spelled out.
        QCOMPARE_JSON(
            vistaTpv(PedidoEnCocina::fromRow(json("{\"pedido_info\":null}"), true))["pedidoInfo"],
            PedidoTPV().toMap());
    }

    // A stream's list keeps the good rows when one is malformed.
    void listasSaltanFilasMalas() {
        // Must come before the call that logs. It also works as a check: the test fails if no
        // warning matches, and the pattern requires both the source and the offending key.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Fila descartada de .*cocina_mesas.*'lineas'"));
        const auto mesas = MesaEnCocina::fromRows(
            json(
                "[{\"doc_id\":\"1_interior\",\"mesa_numero\":1},{\"mesa_numero\":2,\"lineas\":[1]},"
                "{\"mesa_numero\":3}]"),
            true);
        // Three rows go in and the second has a number as a line, so two remain.
        QCOMPARE(mesas.size(), size_t(2));
        // The good rows close up and keep their order: index 1 now holds table 3.
        QCOMPARE(mesas[1].mesa.mesaNumero, 3);
        // For orders the warning must also give the id of the dropped row, here o2, and the inner
        // key that failed.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("^Fila descartada de .*cocina_pedidos.*id o2.*'horaH'"));
        const auto pedidos = PedidoEnCocina::fromRows(
            json("[{\"id\":\"o1\"},{\"id\":\"o2\",\"pedido_info\":{\"horaH\":\"x\"}}]"), false);
        QCOMPARE(pedidos.size(), size_t(1));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTpv)
#include "test_tpv.moc"
