// Chaptered budgets: the number text, the units, the totals, the JSON of the chapters
// (keys, order, optional keys, defaults), the row written and read back, the reads that
// must fail as a whole, and the copy rules.

#include "shared/models/presupuesto_capitulado.h"

#include "core/util/dinero.h"
#include "core/util/json_lectura.h"
#include "core/util/uuid.h"
#include "support/reloj_instalado.h"

#include <QFloat16>
#include <QTest>

using qx::Capitulo;
using qx::Json;
using qx::Medicion;
using qx::Partida;
using qx::PresupuestoCapitulado;

namespace {

// Each call takes a new id from nuevoUuid, so a test that compares exact JSON text must overwrite
// the id first, as mapaDeLaPartida does. Without the last argument the item has no measurement
// lines.
Partida partida(std::string unidad, double precio, double cantidad,
                std::vector<Medicion> mediciones = {}) {
    Partida p;
    p.id = qx::nuevoUuid();
    p.nombre = "Partida";
    p.unidadMedida = std::move(unidad);
    p.precioUnitario = precio;
    p.cantidad = cantidad;
    p.mediciones = std::move(mediciones);
    return p;
}

// Leaving out `fondo` means no depth at all, which is not a depth of zero: 4 × 2.5 without depth
// counts 10 units, while a zero would wipe out the line.
Medicion medicion(double ancho, double alto, std::optional<double> fondo = std::nullopt) {
    Medicion m;
    m.id = qx::nuevoUuid();
    m.ancho = ancho;
    m.alto = alto;
    m.fondo = fondo;
    return m;
}

// A budget with a bit of everything: a measured item with and without depth, an
// invoiced item, a client and notes.
PresupuestoCapitulado completo() {
    // The values differ from the defaults a sparse row reads as (number 0, state "borrador", no
    // client or notes), so a field lost on the way through the row shows up as a difference.
    PresupuestoCapitulado p;
    p.id = qx::nuevoUuid();
    p.numero = 12;
    p.titulo = "Reforma baño";
    p.clienteId = qx::nuevoUuid();
    p.clienteNombre = "Ñandú, S.L.";
    // The instant is fixed in UTC and then held in local time. At 23:30 UTC, zones to the east are
    // already on 6 March, so writing the local clock without converting it would change the day in
    // the row.
    p.fecha = QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC).toLocalTime();
    p.estado = "enviado";
    p.notas = "Plazo: 2 semanas\nPago a 30 días";
    Capitulo c;
    c.id = qx::nuevoUuid();
    c.titulo = "Demoliciones";
    c.orden = 0;
    // The lines give 4 × 2.5 = 10 and 2 × 2.5 × 0.1 = 0.5, so 10.5 units at 12.5 make 131.25. The
    // quantity of 1 plays no part because m2 is a measured unit.
    c.partidas.push_back(partida("m2", 12.5, 1, {medicion(4, 2.5), medicion(2, 2.5, 0.1)}));
    // Counted by quantity: 2 × 80 = 160, which brings the chapter to 291.25.
    Partida facturada = partida("unidad", 80, 2);
    facturada.facturada = true;
    facturada.facturaId = qx::nuevoUuid();
    facturada.facturaNumero = "F2024/0007";
    facturada.descripcion = "Con contenedor";
    c.partidas.push_back(facturada);
    // A chapter without items must survive the row as an empty list and add nothing to the
    // budget's total.
    Capitulo vacio;
    vacio.id = qx::nuevoUuid();
    vacio.titulo = "Albañilería";
    vacio.orden = 1;
    p.capitulos = {c, vacio};
    return p;
}

}  // namespace

// Each test runs under a fixed clock, because a budget row without a readable date takes the
// current time and the expected value has to be known beforehand.
class TestPresupuestoCapitulado : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row. The instant set
    // here is the one filaConFaltas expects as "now".
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC));
    }
    // The clock is released here so that the next init does not build a new one while the old one
    // is still installed; the assignment there would destroy the old one last.
    void cleanup() { reloj_.reset(); }

    // Four digits is a minimum width, not a limit: 7 is padded to PC-0007, while 56789 is written
    // whole.
    void numeroStr_data() {
        QTest::addColumn<qint64>("numero");
        QTest::addColumn<QString>("texto");
        QTest::newRow("7") << qint64(7) << "PC-0007";
        QTest::newRow("0") << qint64(0) << "PC-0000";
        QTest::newRow("123") << qint64(123) << "PC-0123";
        QTest::newRow("56789") << qint64(56789) << "PC-56789";
    }
    void numeroStr() {
        QFETCH(qint64, numero);
        QFETCH(QString, texto);
        PresupuestoCapitulado p;
        p.numero = numero;
        QCOMPARE(QString::fromStdString(p.numeroStr()), texto);
    }

    // Units: which are measured, their labels, and what an item then totals.
    void unidadesYTotales_data() {
        QTest::addColumn<QString>("unidad");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<bool>("medida");
        // In the measured rows the quantity is 9, which matches neither 10.5 nor 0, so a total
        // taken from the quantity by mistake cannot pass.
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<bool>("conLineas");
        QTest::addColumn<double>("unidades");
        // Lines: 4 × 2.5 and 2 × 2.5 × 0.1 (depth counts under either measured unit).
        QTest::newRow("m2 con líneas") << "m2"
                                       << "m²" << true << 9.0 << true << 10.5;
        QTest::newRow("m3 con líneas") << "m3"
                                       << "m³" << true << 9.0 << true << 10.5;
        // A measured unit without lines totals zero; it does not fall back to its quantity of 9.
        QTest::newRow("m2 sin líneas") << "m2"
                                       << "m²" << true << 9.0 << false << 0.0;
        // The opposite case: a counted unit ignores the lines it carries and totals its quantity,
        // 3 and not 10.5.
        QTest::newRow("unidad con líneas") << "unidad"
                                           << "ud" << false << 3.0 << true << 3.0;
        QTest::newRow("peso") << "peso"
                              << "kg" << false << 2.5 << false << 2.5;
        QTest::newRow("hora") << "hora"
                              << "h" << false << 8.0 << false << 8.0;
        // A unit kept as a BC3 file writes it is its own label, and counts its quantity.
        QTest::newRow("M2 mayúscula") << "M2"
                                      << "M2" << false << 4.0 << true << 4.0;
        // A negative quantity is kept as it is, so at the price of 3 this item totals -6.
        QTest::newRow("otra") << "pa"
                              << "pa" << false << -2.0 << false << -2.0;
        QTest::newRow("toneladas") << "t"
                                   << "t" << false << 5.0 << false << 5.0;
        // An empty unit behaves like "unidad": same label, and its quantity is what counts.
        QTest::newRow("vacía") << ""
                               << "ud" << false << 1.0 << false << 1.0;
    }
    void unidadesYTotales() {
        QFETCH(QString, unidad);
        QFETCH(QString, etiqueta);
        QFETCH(bool, medida);
        QFETCH(double, cantidad);
        QFETCH(bool, conLineas);
        QFETCH(double, unidades);
        std::vector<Medicion> lineas;
        if (conLineas) lineas = {medicion(4, 2.5), medicion(2, 2.5, 0.1)};
        const Partida p = partida(unidad.toStdString(), 3, cantidad, lineas);
        QCOMPARE(QString::fromStdString(qx::etiquetaUnidad(p.unidadMedida)), etiqueta);
        QCOMPARE(p.usaMediciones(), medida);
        QCOMPARE(p.totalUnidades(), unidades);
        // The price is 3, so the measured rows with lines come to 31.5. QCOMPARE allows doubles a
        // tiny relative difference, but an expected 0 is matched only by 0.
        QCOMPARE(p.totalSinIva(), unidades * 3);
    }

    // Adding 0.1 three times in binary doubles gives slightly more than 0.3, so the sum is
    // compared as formatted text with two decimals.
    void totalesSonSumasExactas() {
        Capitulo c;
        for (int i = 0; i < 3; ++i) c.partidas.push_back(partida("unidad", 0.1, 1));
        QCOMPARE(qx::formatearNumero(c.totalSinIva()), QStringLiteral("0,30"));
        PresupuestoCapitulado p = completo();
        // 10.5 measured units at 12.5 plus the invoiced 160, which is 291.25: being invoiced does
        // not take an item out of the total.
        QCOMPARE(p.capitulos[0].totalSinIva(), 10.5 * 12.5 + 160);
        // The second chapter is empty, so the budget equals its first chapter.
        QCOMPARE(p.totalSinIva(), 10.5 * 12.5 + 160);
    }

    // The JSON of the chapters: keys in order, optional keys only when set, numbers as
    // reals (the order as an integer).
    void mapaDeLaPartida() {
        // The whole numbers 12, 1, 4 and 2 are chosen to show that reals keep their decimal part
        // in the text, as in 12.0. The random ids are replaced so that the text is predictable.
        Partida p = partida("m2", 12, 1, {medicion(4, 2)});
        p.id = "p1";
        p.mediciones[0].id = "m1";
        QCOMPARE(
            QString::fromStdString(p.toMap().dump()),
            QStringLiteral(R"({"id":"p1","nombre":"Partida","descripcion":"","unidadMedida":"m2",)"
                           R"("precioUnitario":12.0,"cantidad":1.0,"mediciones":[{"id":"m1",)"
                           R"("descripcion":"","ancho":4.0,"alto":2.0}],"facturada":false})"));
        // Now the optional keys are set: the two invoice keys and the depth, which were absent
        // from the text above, must appear.
        p.facturada = true;
        p.facturaId = "f1";
        p.facturaNumero = "F2025/0001";
        p.mediciones[0].fondo = 0.5;
        const Json m = p.toMap();
        QCOMPARE(m.at("facturaId"), Json("f1"));
        QCOMPARE(m.at("facturaNumero"), Json("F2025/0001"));
        QCOMPARE(m.at("mediciones").at(0).at("fondo"), Json(0.5));
        Capitulo c;
        c.id = "c1";
        // The order is written as 3 and not 3.0. That matters on the way back, since the read
        // refuses a real there.
        c.orden = 3;
        QCOMPARE(QString::fromStdString(c.toMap().dump()),
                 QStringLiteral(R"({"id":"c1","titulo":"","orden":3,"partidas":[]})"));
    }

    void partidaSoloConNombre() {
        // The same map is read twice to show that a missing id is filled with a new one on each
        // read, not with a fixed or empty value.
        const Partida a = Partida::fromMap(Json{{"nombre", "Pintura"}});
        const Partida b = Partida::fromMap(Json{{"nombre", "Pintura"}});
        QCOMPARE(a.unidadMedida, std::string("unidad"));
        QCOMPARE(a.precioUnitario, 0.0);
        QCOMPARE(a.cantidad, 1.0);
        QVERIFY(a.mediciones.empty());
        QVERIFY(!a.facturada && !a.facturaId && !a.facturaNumero);
        QVERIFY(qx::esUuid(a.id));
        QVERIFY(a.id != b.id);
        // Integers read as reals; null optional keys as none.
        const Partida c = Partida::fromMap(Json{
            {"precioUnitario", 7},
            {"cantidad", 2},
            {"facturaId", nullptr},
            {"mediciones", Json::array({Json{{"ancho", 2}, {"alto", 3}, {"fondo", nullptr}}})}});
        QCOMPARE(c.precioUnitario, 7.0);
        // The null depth is left out of the product: 2 × 3 = 6. Read as zero, it would have given
        // 0.
        QCOMPARE(c.mediciones.at(0).unidades(), 6.0);
        QVERIFY(!c.mediciones.at(0).fondo && !c.facturaId);
    }

    // The whole budget through its row and back is the same budget.
    void filaIdaYVuelta() {
        const PresupuestoCapitulado p = completo();
        Json fila = p.toRow("e1");
        QStringList claves;
        for (const auto &[k, v] : fila.items()) claves << QString::fromStdString(k);
        // The joined text checks the set of columns and their order together. There is no
        // created_at among them, so writing a budget does not send that column.
        QCOMPARE(claves.join(','), QStringLiteral("id,empresa_id,numero,titulo,cliente_id,"
                                                  "cliente_nombre,fecha,estado,notas,capitulos"));
        QCOMPARE(fila.at("fecha"), Json("2024-03-05T23:30:00.000Z"));
        // Added by hand because toRow does not write it. The single fraction digit must read as
        // 500 milliseconds, and "+00:00" must mean the same as "Z".
        fila["created_at"] = "2024-03-05T23:30:01.5+00:00";
        PresupuestoCapitulado leido = PresupuestoCapitulado::fromRow(fila);
        QVERIFY(leido.createdAt.has_value());
        QCOMPARE(*leido.createdAt, QDateTime(QDate(2024, 3, 5), QTime(23, 30, 1, 500), Qt::UTC));
        // The budget from completo has no creation time, so the one read must be cleared before
        // the two can compare equal.
        leido.createdAt.reset();
        QVERIFY(leido == p);
        // Read back in local time, as documents are.
        QCOMPARE(leido.fecha.timeSpec(), Qt::LocalTime);

        // An empty change set already drops the client and the notes. Their columns must still be
        // present as nulls: at() would throw on a missing key.
        PresupuestoCapitulado sinCliente = p.copyWith({});
        const Json f2 = sinCliente.toRow("e1");
        QVERIFY(f2.at("cliente_id").is_null() && f2.at("cliente_nombre").is_null() &&
                f2.at("notas").is_null());
    }

    void filaConFaltas_data() {
        QTest::addColumn<QString>("fila");
        // Tells whether the date should be the installed clock's time or the one given in the row.
        QTest::addColumn<bool>("fechaAhora");
        QTest::newRow("vacía") << R"({"id":"x"})" << true;
        QTest::newRow("nulos") << R"({"id":"x","numero":null,"titulo":null,"fecha":null,)"
                                  R"("estado":null,"capitulos":null,"created_at":null})"
                               << true;
        // Text that is not a date does not fail the read: `fecha` becomes the current time and
        // `created_at` stays unset.
        QTest::newRow("fecha ilegible")
            << R"({"id":"x","fecha":"ayer","created_at":"nunca"})" << true;
        // Midnight at +01:00 is 23:00 UTC on the day before, hence the expected 31 December 2023.
        QTest::newRow("fecha con zona")
            << R"({"id":"x","fecha":"2024-01-01T00:00:00+01:00"})" << false;
    }
    void filaConFaltas() {
        QFETCH(QString, fila);
        QFETCH(bool, fechaAhora);
        const PresupuestoCapitulado p =
            PresupuestoCapitulado::fromRow(Json::parse(fila.toStdString()));
        QCOMPARE(p.id, std::string("x"));
        QCOMPARE(p.numero, std::int64_t(0));
        QCOMPARE(p.estado, std::string("borrador"));
        QVERIFY(p.capitulos.empty() && !p.clienteId && !p.notas && !p.createdAt);
        // QDateTime compares instants, so the expected values can be in UTC although the model
        // holds local time.
        if (fechaAhora)
            QCOMPARE(p.fecha, QDateTime(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC));
        else
            QCOMPARE(p.fecha, QDateTime(QDate(2023, 12, 31), QTime(23, 0), Qt::UTC));
    }

    // A value of the wrong kind anywhere: the whole read fails.
    void lecturasQueFallan_data() {
        QTest::addColumn<QString>("fila");
        QTest::newRow("sin id") << R"({"titulo":"a"})";
        QTest::newRow("id numérico") << R"({"id":5})";
        // A whole value written as a real is still refused for an integer field, while the price
        // and quantity do accept integers.
        QTest::newRow("numero real") << R"({"id":"x","numero":2.0})";
        QTest::newRow("titulo numérico") << R"({"id":"x","titulo":3})";
        QTest::newRow("capítulo no objeto") << R"({"id":"x","capitulos":[1]})";
        QTest::newRow("orden real") << R"({"id":"x","capitulos":[{"orden":1.0}]})";
        QTest::newRow("partida texto") << R"({"id":"x","capitulos":[{"partidas":["a"]}]})";
        QTest::newRow("precio texto")
            << R"({"id":"x","capitulos":[{"partidas":[{"precioUnitario":"12"}]}]})";
        QTest::newRow("facturada número")
            << R"({"id":"x","capitulos":[{"partidas":[{"facturada":1}]}]})";
        // Null is accepted for a whole field, such as `capitulos`, but not as an element of a
        // list.
        QTest::newRow("medición no objeto")
            << R"({"id":"x","capitulos":[{"partidas":[{"mediciones":[null]}]}]})";
        // Even an empty object is refused where a list is expected; only null or a missing key
        // reads as no chapters.
        QTest::newRow("capitulos objeto") << R"({"id":"x","capitulos":{}})";
    }
    void lecturasQueFallan() {
        QFETCH(QString, fila);
        // All these texts are valid JSON, so the error must come from the read and not from the
        // parser, whose exception is of another type and would fail the test.
        QVERIFY_THROWS_EXCEPTION(qx::ErrorTipo,
                                 PresupuestoCapitulado::fromRow(Json::parse(fila.toStdString())));
    }

    // A list of rows keeps the good ones.
    void filaMalaSeSalta() {
        // The middle row has text for its number. It is dropped alone, and the others keep their
        // order.
        const Json filas = Json::parse(
            R"([{"id":"a","numero":1},{"id":"b","numero":"dos"},{"id":"c","numero":3}])");
        const auto lista = PresupuestoCapitulado::fromRows(filas);
        QCOMPARE(lista.size(), size_t(2));
        QCOMPARE(lista[0].id, std::string("a"));
        QCOMPARE(lista[1].id, std::string("c"));
    }

    void copias() {
        // Copying a budget follows two rules. Title, number, state and chapters stay when not
        // given, but the client and the notes are cleared, so a caller who wants to keep them must
        // pass them again, as the second copy does.
        const PresupuestoCapitulado p = completo();
        // Only new chapters: the client and the notes go.
        const PresupuestoCapitulado a = p.copyWith({.capitulos = std::vector<Capitulo>{}});
        QVERIFY(a.capitulos.empty() && !a.clienteId && !a.clienteNombre && !a.notas);
        QCOMPARE(a.titulo, p.titulo);
        QCOMPARE(a.numero, p.numero);
        QCOMPARE(a.estado, p.estado);
        // Only a new title: the chapters stay.
        const PresupuestoCapitulado b = p.copyWith({.titulo = "Otro",
                                                    .clienteId = p.clienteId,
                                                    .clienteNombre = p.clienteNombre,
                                                    .notas = p.notas});
        QCOMPARE(b.titulo, std::string("Otro"));
        QVERIFY(b.capitulos == p.capitulos && b.clienteId == p.clienteId && b.notas == p.notas);

        const Partida f = p.capitulos[0].partidas[1];
        const Partida g = f.copyWith({.precioUnitario = 90.0});
        QCOMPARE(g.precioUnitario, 90.0);
        QCOMPARE(g.facturaId, f.facturaId);  // never cleared by a copy
        // A chapter's copy is still the same chapter: it keeps its id and its items when only the
        // title changes.
        const Capitulo c = p.capitulos[0].copyWith({.titulo = "Nuevo"});
        QCOMPARE(c.partidas.size(), size_t(2));
        QCOMPARE(c.id, p.capitulos[0].id);

        const Medicion m = medicion(1, 2, 3);
        // The depth has three outcomes: left out, it stays at 3; given, it becomes 6; with the
        // final flag true it is cleared, even though 6 is passed too.
        QCOMPARE(m.copyWith("d", 4, 5).fondo, std::optional<double>(3));
        QCOMPARE(m.copyWith("d", 4, 5, 6.0).fondo, std::optional<double>(6));
        QVERIFY(!m.copyWith("d", 4, 5, 6.0, true).fondo);
        QCOMPARE(m.copyWith("d", 4, 5).id, m.id);
    }
};

QTEST_GUILESS_MAIN(TestPresupuestoCapitulado)
#include "test_presupuesto_capitulado.moc"
