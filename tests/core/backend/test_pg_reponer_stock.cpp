// Restocking as one backend step, alike on both engines: the hosted database's
// reponer_stock (PostgreSQL 15, as a company's account) and the embedded engine's answer
// the same stock before and after, store the same stock and record the same movement
// for each case; a quantity that is not above zero is refused with 22023 by both.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

using qx::Json;
using namespace qxtest::pg;

namespace {

const QString BDPgReponerStock = QStringLiteral("quexal");
// A fixed id lets each data row write the same product, and lets both engines be asked about it
// without reading an id back.
const std::string PRPgReponerStock = "9a000000-0000-4000-8000-000000000001";

}  // namespace

// Each case runs on one PostgreSQL server kept for the whole class and on a new in-memory
// SqliteBackend. The server keeps its rows from case to case, so igualEnAmbos empties the two
// stock tables first, while the embedded side needs no cleaning.
class TestPgReponerStock : public QObject {
    Q_OBJECT

    ServidorPg servidor_;
    qx::sqlite::Esquema esquema_;

private Q_SLOTS:
    void initTestCase() {
        const Json filas = filasEmpresas();
        QXTEST_PG_COMPROBAR_ARRANQUE(arrancar(servidor_, BDPgReponerStock, false, esquema_, filas));
    }
    void cleanupTestCase() { servidor_.detener(); }

    // A row either carries an error code or a movement, not both. The amounts (7.25 + 2.5 = 9.75)
    // have exact binary values, so their text form is the same on both sides and can be compared
    // as strings.
    void igualEnAmbos_data() {
        QTest::addColumn<double>("inicial");
        QTest::addColumn<bool>("controlStock");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<QString>("error");       // the code both refuse with, or empty
        QTest::addColumn<QString>("movimiento");  // tipo|cantidad|antes|después
        QTest::newRow("unidades") << 10.0 << true << 5.0 << ""
                                  << "reposicion|5|10|15";
        QTest::newRow("decimales") << 7.25 << true << 2.5 << ""
                                   << "reposicion|2.5|7.25|9.75";
        // Without stock control the restock still counts and is still recorded: 0 + 3 = 3, with a
        // movement like the others.
        QTest::newRow("sin control de stock") << 0.0 << false << 3.0 << ""
                                              << "reposicion|3|0|3";
        // Zero is the edge of the refusal: the quantity must be above zero, not merely not
        // negative.
        QTest::newRow("cero") << 10.0 << true << 0.0 << "22023"
                              << "";
        QTest::newRow("negativa") << 10.0 << true << -3.0 << "22023"
                                  << "";
    }
    void igualEnAmbos() {
        QFETCH(double, inicial);
        QFETCH(bool, controlStock);
        QFETCH(double, cantidad);
        QFETCH(QString, error);
        QFETCH(QString, movimiento);
        // The first arg call fills %1 to %3 together, and the second puts inicial into the lowest
        // marker left, %4, so 7.25 is written as 7.25.
        const QString producto =
            QStringLiteral("INSERT INTO productos (id, empresa_id, nombre, "
                           "control_stock, stock_actual) VALUES ('%1', '%2', "
                           "'Agua', %3, %4);")
                .arg(qs(PRPgReponerStock), qs(kEmpresaA), controlStock ? "true" : "false")
                .arg(inicial);
        // The old rows must go first: the insert reuses one product id, and the checks below read
        // both tables without a filter, expecting one movement and one product.
        auto r = servidor_.ejecutar(
            BDPgReponerStock,
            QStringLiteral("DELETE FROM stock_movimientos; DELETE FROM productos; ") + producto);
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // Run as company A's account, not as the session that prepared the rows. The result is not
        // checked here because the refusal rows expect it to fail; r.codigo or r.ok is read once
        // the case is known.
        r = servidor_.ejecutar(BDPgReponerStock,
                               qs("SELECT stock_antes, stock_despues FROM public.reponer_stock("
                                  "p_empresa_id => '" +
                                  kEmpresaA + "', p_producto_id => '" + PRPgReponerStock +
                                  "', p_cantidad => ") +
                                   QString::number(cantidad) + ");",
                               Sesion::cuenta(qs(kCuentaA)));

        qx::SqliteBackend sqlite(qxtest::opcionesEnMemoria());
        sqlite.insertar("empresas", Json{{"id", kEmpresaA}, {"nombre", "Alfa"}}, false);
        sqlite.insertar("productos",
                        Json{{"id", PRPgReponerStock},
                             {"empresa_id", kEmpresaA},
                             {"nombre", "Agua"},
                             {"control_stock", controlStock},
                             {"stock_actual", inicial}},
                        false);
        // When the call does not throw, codigo stays empty, which is how success is told from
        // refusal below.
        Json respuesta;
        QString codigo;
        try {
            respuesta = qxtest::esperar(
                sqlite.rpc("reponer_stock", Json{{"p_empresa_id", kEmpresaA},
                                                 {"p_producto_id", PRPgReponerStock},
                                                 {"p_cantidad", cantidad}}));
        } catch (const qx::BackendError &e) {
            codigo = QString::fromStdString(e.code());
        }
        // Refusal rows end here. Their movimiento is empty, and splitting it would give a single
        // part, so the indexes 1 to 3 used below would be out of range.
        if (!error.isEmpty()) {
            QCOMPARE(r.codigo, error);
            QCOMPARE(codigo, error);
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QVERIFY(codigo.isEmpty());
        // For "reposicion|2.5|7.25|9.75" the parts are the type, 2.5 added, 7.25 before and 9.75
        // after; the hosted answer must then read "7.25|9.75".
        const QStringList partes = movimiento.split('|');
        QCOMPARE(r.valor(), partes[2] + "|" + partes[3]);
        QCOMPARE(respuesta.at(0).at("stock_antes").get<double>(), partes[2].toDouble());
        QCOMPARE(respuesta.at(0).at("stock_despues").get<double>(), partes[3].toDouble());
        r = servidor_.ejecutar(
            BDPgReponerStock,
            QStringLiteral(
                "SELECT tipo, cantidad, stock_antes, stock_despues FROM stock_movimientos;"));
        // Comparing the whole list of lines also fails if the call recorded a second movement.
        QCOMPARE(r.lineas(), QStringList{movimiento});
        const Json mov = sqlite.seleccionar(qx::Query("stock_movimientos"));
        QCOMPARE(mov.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(mov.at(0).at("tipo").get<std::string>()), partes[0]);
        QCOMPARE(mov.at(0).at("cantidad").get<double>(), partes[1].toDouble());
        QCOMPARE(mov.at(0).at("stock_despues").get<double>(), partes[3].toDouble());
        r = servidor_.ejecutar(BDPgReponerStock,
                               QStringLiteral("SELECT stock_actual FROM productos;"));
        QCOMPARE(r.valor(), partes[3]);
        const Json fila = sqlite.seleccionar(qx::Query("productos").eq("id", PRPgReponerStock));
        QCOMPARE(fila.at(0).at("stock_actual").get<double>(), partes[3].toDouble());
    }

    // Another company's product: refused by the hosted database, untouched by both.
    void otraEmpresa() {
        // The account belongs to company A but names company B, so the hosted database refuses
        // with 42501.
        const auto r = servidor_.ejecutar(
            BDPgReponerStock,
            qs("SELECT * FROM public.reponer_stock(p_empresa_id => '" + kEmpresaB +
               "', p_producto_id => '" + PRPgReponerStock + "', p_cantidad => 1);"),
            Sesion::cuenta(qs(kCuentaA)));
        QVERIFY(!r.ok);
        QCOMPARE(r.codigo, QStringLiteral("42501"));
        qx::SqliteBackend sqlite(qxtest::opcionesEnMemoria());
        sqlite.insertar("empresas", Json{{"id", kEmpresaA}}, false);
        sqlite.insertar("empresas", Json{{"id", kEmpresaB}}, false);
        sqlite.insertar(
            "productos",
            Json{{"id", PRPgReponerStock}, {"empresa_id", kEmpresaA}, {"stock_actual", 4}}, false);
        // The embedded engine does not throw here: it answers with no rows, because the product is
        // company A's and the call names B. The stock must still be 4 afterwards, not 5.
        const Json vacio =
            qxtest::esperar(sqlite.rpc("reponer_stock", Json{{"p_empresa_id", kEmpresaB},
                                                             {"p_producto_id", PRPgReponerStock},
                                                             {"p_cantidad", 1}}));
        QVERIFY(vacio.empty());
        QCOMPARE(sqlite.seleccionar(qx::Query("productos")).at(0).at("stock_actual").get<double>(),
                 4.0);
    }
};

// The guiless main runs the tests under a QCoreApplication, so no display is needed. The moc
// include after it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPgReponerStock)
#include "test_pg_reponer_stock.moc"
