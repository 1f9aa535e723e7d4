// The VeriFactu chain of the hosted database on a real PostgreSQL 15: writing a
// fingerprint into an invoice or ticket row, as a company's account does through the
// REST interface, writes the row's link in the same transaction; a second record after
// the same fingerprint is refused with the chain's unique key and leaves nothing.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

using qx::Json;
using namespace qxtest::pg;

namespace {

// Runs statements as company A's account and then reads the tables back to see what the database
// recorded by itself. The chain tests write fingerprints into invoices and tickets and compare the
// resulting links; the stock tests call a procedure and compare its answer with the movement and
// the product it leaves. One of them repeats the calls on the embedded SQLite engine and expects
// equal answers. The chain, invoices and tickets are emptied before each test, while the stock
// tests clear their own tables.
const QString BDPgCadena = QStringLiteral("quexal");

}  // namespace

class TestPgCadena : public QObject {
    Q_OBJECT

    ServidorPg servidor_;
    qx::sqlite::Esquema esquema_;

    // Statements under test go through here, with an account's rights; seeding, cleaning and
    // reading back call servidor_ directly, without naming a session.
    Resultado comoCuenta(const QString &sql) {
        return servidor_.ejecutar(BDPgCadena, sql, Sesion::cuenta(qs(kCuentaA)));
    }
    // One string per link in chain order, with its columns joined by bars, so a whole chain can be
    // compared as a list. An empty previous fingerprint shows as two bars together.
    QStringList enlaces() {
        const auto r = servidor_.ejecutar(
            BDPgCadena, QStringLiteral("SELECT orden, huella_anterior, huella, "
                                       "num_serie, nif_emisor FROM verifactu_cadena "
                                       "ORDER BY orden;"));
        return r.lineas();
    }

private Q_SLOTS:
    void initTestCase() {
        Json filas = filasEmpresas();
        // The spaces around the number are deliberate: the links are expected to carry it without
        // them, as insercionYActualizacion checks.
        filas["config"] = {{{"empresa_id", kEmpresaA}, {"cif", " B98765430 "}}};
        QXTEST_PG_COMPROBAR_ARRANQUE(arrancar(servidor_, BDPgCadena, false, esquema_, filas));
    }
    void cleanupTestCase() { servidor_.detener(); }
    void init() {
        // Qt runs this before every test function and every data row, so each starts with an empty
        // chain and can expect its first link to have order 1.
        const auto r = servidor_.ejecutar(
            // Fingerprinted rows are kept by their trigger; only an administrator who turns
            // triggers off for the session clears them.
            BDPgCadena,
            QStringLiteral(
                "SET session_replication_role = replica;\n"
                "DELETE FROM verifactu_cadena; DELETE FROM documentos; DELETE FROM tickets;"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
    }

    // An invoice inserted with its fingerprint, then a ticket fingerprinted by an update
    // (twice, as a repeated request would): one link each, in order.
    void insercionYActualizacion() {
        // No previous fingerprint is given, so this becomes the first link, with an empty
        // huella_anterior.
        auto r = comoCuenta(
            qs("INSERT INTO documentos (id, empresa_id, numero, fecha, verifactu_huella) VALUES "
               "(gen_random_uuid(), '" +
               kEmpresaA + "', 'F2025/0001', now(), 'H1');"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // Inserted without a fingerprint, so it must add no link yet; the list at the end has only
        // two.
        r = comoCuenta(qs("INSERT INTO tickets (id, empresa_id, numero, fecha_hora) VALUES "
                          "('7a000000-0000-4000-8000-000000000001', '" +
                          kEmpresaA + "', 'T2025/0001', now());"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // The second pass writes the values the row already has. It must succeed without a new
        // link, though another record naming H1 as its predecessor would be refused.
        for (int vez = 0; vez < 2; ++vez) {
            r = comoCuenta(
                qs("UPDATE tickets SET verifactu_huella = 'H2', verifactu_huella_anterior = 'H1' "
                   "WHERE id = '7a000000-0000-4000-8000-000000000001' AND empresa_id = '" +
                   kEmpresaA + "';"));
            QVERIFY2(r.ok, qPrintable(r.describir()));
        }
        // The invoice is link 1 with nothing before it, and the ticket is link 2 with H1 before
        // it. The issuer's number appears without the spaces stored in config.
        QCOMPARE(enlaces(), QStringList({QStringLiteral("1||H1|F2025/0001|B98765430"),
                                         QStringLiteral("2|H1|H2|T2025/0001|B98765430")}));
    }

    void segundoTrasLaMismaHuella_data() {
        QTest::addColumn<QString>("sql");
        // The two cases cover both ways of writing a fingerprint: with a new row, and by updating
        // the ticket T2025/0002 that the test leaves without one.
        QTest::newRow("factura") << qs(
            "INSERT INTO documentos (id, empresa_id, numero, fecha, verifactu_huella, "
            "verifactu_huella_anterior) VALUES (gen_random_uuid(), '" +
            kEmpresaA + "', 'F2025/0002', now(), 'H3', 'H1');");
        QTest::newRow("ticket") << qs(
            "UPDATE tickets SET verifactu_huella = 'H3', verifactu_huella_anterior = 'H1' "
            "WHERE numero = 'T2025/0002';");
    }
    // Another record already follows H1: refused with the chain's key; neither the row's
    // change nor a link stays.
    void segundoTrasLaMismaHuella() {
        QFETCH(QString, sql);
        // Prepares a chain of H1 followed by H2, so the place after H1 is taken, plus a ticket
        // with no fingerprint for the update case.
        auto r = comoCuenta(qs(
            "INSERT INTO documentos (id, empresa_id, numero, fecha, verifactu_huella) VALUES "
            "(gen_random_uuid(), '" +
            kEmpresaA +
            "', 'F2025/0001', now(), 'H1');"
            "INSERT INTO tickets (id, empresa_id, numero, fecha_hora, verifactu_huella, "
            "verifactu_huella_anterior) VALUES (gen_random_uuid(), '" +
            kEmpresaA +
            "', 'T2025/0001', now(), 'H2', 'H1');"
            "INSERT INTO tickets (id, empresa_id, numero, fecha_hora) VALUES (gen_random_uuid(), "
            "'" +
            kEmpresaA + "', 'T2025/0002', now());"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        r = comoCuenta(sql);
        QVERIFY(!r.ok);
        // 23505 is unique_violation; the constraint name checked next tells the chain's key apart
        // from any other unique key on these tables.
        QCOMPARE(r.codigo, QStringLiteral("23505"));
        QVERIFY2(r.mensaje.contains(QStringLiteral("verifactu_cadena_empresa_anterior_key")),
                 qPrintable(r.mensaje));
        // Only the links of H1 and H2 remain.
        QCOMPARE(enlaces().size(), 2);
        // Adds up both tables, so one check serves the invoice case and the ticket case: the
        // insert must be gone and the ticket must have kept its old value.
        const auto h3 = servidor_.ejecutar(
            BDPgCadena,
            QStringLiteral(
                "SELECT (SELECT count(*) FROM documentos WHERE verifactu_huella = 'H3') + "
                "(SELECT count(*) FROM tickets WHERE verifactu_huella = 'H3');"));
        QCOMPARE(h3.valor(), QStringLiteral("0"));
    }

    // The stock procedure, called as a company's account: a sale, a return and a new
    // stock, each recorded from the stock it found under the lock (10 before every call).
    void moverStock_data() {
        QTest::addColumn<QString>("argumentos");
        QTest::addColumn<QString>("movimiento");  // tipo|cantidad|antes|despues
        // Selling 12 from a stock of 10 records the full 12 but stops the stock at 0, not at -2.
        QTest::newRow("venta por debajo de cero") << "p_cantidad => 12"
                                                  << "venta|12|10|0";
        QTest::newRow("devolución") << "p_cantidad => 2, p_restaurar => true"
                                    << "rectificativa|2|10|12";
        // A new stock is recorded as a difference: 25 - 10 gives 15, and in the next case 4 - 10
        // gives -6.
        QTest::newRow("nuevo stock") << "p_stock_nuevo => 25"
                                     << "reposicion|15|10|25";
        QTest::newRow("nuevo stock menor") << "p_stock_nuevo => 4"
                                           << "reposicion|-6|10|4";
    }
    void moverStock() {
        QFETCH(QString, argumentos);
        QFETCH(QString, movimiento);
        const std::string producto = "9a000000-0000-4000-8000-000000000001";
        // init does not touch these tables, so each case removes what the one before it left and
        // starts again from a stock of 10.
        auto r = servidor_.ejecutar(BDPgCadena,
                                    qs("DELETE FROM stock_movimientos; DELETE FROM productos; "
                                       "INSERT INTO productos (id, empresa_id, "
                                       "nombre, control_stock, stock_actual) VALUES ('" +
                                       producto + "', '" + kEmpresaA + "', 'Café', true, 10);"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // The case's arguments are appended to the call by name, so each case passes only those it
        // needs and the procedure's defaults cover the rest.
        r = comoCuenta(
            qs("SELECT stock_antes, stock_despues FROM public.mover_stock(p_empresa_id => '" +
               kEmpresaA + "', p_producto_id => '" + producto + "', ") +
            argumentos + ");");
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // The expected movement also supplies the other checks: parts 2 and 3 are the stock before
        // and after. For "venta|12|10|0" the call must answer "10|0" and the product must end at
        // 0.
        const QStringList partes = movimiento.split('|');
        QCOMPARE(r.valor(), partes[2] + "|" + partes[3]);
        r = servidor_.ejecutar(
            BDPgCadena,
            QStringLiteral(
                "SELECT tipo, cantidad, stock_antes, stock_despues FROM stock_movimientos;"));
        QCOMPARE(r.lineas(), QStringList{movimiento});
        r = servidor_.ejecutar(BDPgCadena, QStringLiteral("SELECT stock_actual FROM productos;"));
        QCOMPARE(r.valor(), partes[3]);
    }

    // A return keyed by its record (p_referencia) moves the stock once, in both engines:
    // the second call of the same record answers the first movement and changes nothing;
    // another record moves it again.
    void moverStockUnaVezPorRegistro() {
        const std::string producto = "9a000000-0000-4000-8000-000000000002";
        const std::string r1 = "7b000000-0000-4000-8000-000000000001";
        const std::string r2 = "7b000000-0000-4000-8000-000000000002";
        auto r = servidor_.ejecutar(BDPgCadena,
                                    qs("DELETE FROM stock_movimientos; DELETE FROM productos; "
                                       "INSERT INTO productos (id, empresa_id, nombre, "
                                       "control_stock, stock_actual) VALUES ('" +
                                       producto + "', '" + kEmpresaA + "', 'Café', true, 10);"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // An in-memory database given the same company and product, so both engines start from a
        // stock of 10.
        qx::SqliteBackend sqlite(qxtest::opcionesEnMemoria());
        sqlite.insertar("empresas", Json{{"id", kEmpresaA}}, false);
        sqlite.insertar("productos",
                        Json{{"id", producto},
                             {"empresa_id", kEmpresaA},
                             {"nombre", "Café"},
                             {"control_stock", true},
                             {"stock_actual", 10}},
                        false);
        QStringList pg, embebido;
        // The first reference is sent twice and then a different one, always returning 2 units.
        for (const std::string &ref : {r1, r1, r2}) {
            r = comoCuenta(qs("SELECT stock_antes, stock_despues FROM public.mover_stock("
                              "p_empresa_id => '" +
                              kEmpresaA + "', p_producto_id => '" + producto +
                              "', p_cantidad => 2, p_restaurar => true, p_referencia => '" + ref +
                              "');"));
            QVERIFY2(r.ok, qPrintable(r.describir()));
            pg << r.valor();
            const Json f =
                qxtest::esperar(sqlite.rpc("mover_stock", Json{{"p_empresa_id", kEmpresaA},
                                                               {"p_producto_id", producto},
                                                               {"p_cantidad", 2},
                                                               {"p_restaurar", true},
                                                               {"p_referencia", ref}}));
            // The numbers are formatted without decimals when whole, so 10.0 becomes "10" and can
            // be compared with PostgreSQL's text.
            embebido << QString::number(f.at(0).at("stock_antes").get<double>()) + "|" +
                            QString::number(f.at(0).at("stock_despues").get<double>());
        }
        // The first call goes from 10 to 12, the repeat gives that same answer, and the new
        // reference goes from 12 to 14. Had the repeat moved the stock, the second answer would be
        // "12|14".
        QCOMPARE(pg, QStringList({"10|12", "10|12", "12|14"}));
        QCOMPARE(embebido, pg);
        r = servidor_.ejecutar(BDPgCadena, QStringLiteral("SELECT stock_actual FROM productos;"));
        QCOMPARE(r.valor(), QStringLiteral("14"));
        r = servidor_.ejecutar(BDPgCadena,
                               QStringLiteral("SELECT count(*) FROM stock_movimientos;"));
        // Three calls leave two movements, one per reference; the embedded engine must agree.
        QCOMPARE(r.valor(), QStringLiteral("2"));
        QCOMPARE(sqlite.seleccionar(qx::Query("stock_movimientos")).size(), 2u);
    }

    // The chain table itself stays read-only for accounts: links come only with rows.
    void sinEscrituraDirecta() {
        // The chain is empty at this point, so order 1 with no predecessor does not clash with an
        // existing link.
        const auto r = comoCuenta(
            qs("INSERT INTO verifactu_cadena (empresa_id, orden, huella, huella_anterior) "
               "VALUES ('" +
               kEmpresaA + "', 1, 'X', '');"));
        QVERIFY(!r.ok);
        // The code shows that the account lacks the right to write, as opposed to the row breaking
        // a constraint.
        QCOMPARE(r.codigo, QStringLiteral("42501"));
    }
};

QTEST_GUILESS_MAIN(TestPgCadena)
#include "test_pg_cadena.moc"
