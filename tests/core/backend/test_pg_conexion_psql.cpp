// The PostgreSQL tests' server answers each call as a session of its own would, though
// one psql serves them all: nothing a call sets (role, settings, an open transaction,
// temporary tables, psql variables) reaches the next one, a call stops at its first
// error with that error's SQLSTATE, and its output comes back as psql wrote it.

#include "core/backend/pg/servidor_pg.h"

#include <QTest>

using namespace qxtest::pg;

namespace {

const QString BDPgConexion = QStringLiteral("conexion");

}  // namespace

class TestPgConexionPsql : public QObject {
    Q_OBJECT

    ServidorPg servidor_;

private Q_SLOTS:
    void initTestCase() {
        const QString motivo = ServidorPg::motivoParaNoPoder();
        if (!motivo.isEmpty())
            QSKIP(qPrintable(QStringLiteral("Sin PostgreSQL para probar: ") + motivo));
        QString error;
        QVERIFY2(servidor_.iniciar(error), qPrintable(error));
        const auto r = servidor_.ejecutar(QStringLiteral("postgres"),
                                          QStringLiteral("CREATE DATABASE :\"bd\";"), {},
                                          {{QStringLiteral("bd"), BDPgConexion}});
        QVERIFY2(r.ok, qPrintable(r.describir()));
    }
    void cleanupTestCase() { servidor_.detener(); }

    // What the first call leaves, and what the second sees.
    void nadaPasaALaSiguiente_data() {
        QTest::addColumn<QString>("primera");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<QString>("salida");
        QTest::newRow("rol") << "SET ROLE pg_read_all_data;"
                             << "SELECT current_user;"
                             << "postgres\n";
        QTest::newRow("ajuste") << "SET statement_timeout = '5s';"
                                << "SHOW statement_timeout;"
                                << "0\n";
        QTest::newRow("transacción abierta") << "BEGIN; CREATE TABLE a_medias (a int);"
                                             << "SELECT to_regclass('public.a_medias') IS NULL;"
                                             << "t\n";
        QTest::newRow("tabla temporal") << "CREATE TEMP TABLE temporal (a int);"
                                        << "SELECT to_regclass('temporal') IS NULL;"
                                        << "t\n";
        QTest::newRow("cerrojo") << "SELECT pg_advisory_lock(77);"
                                 << "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory';"
                                 << "0\n";
    }
    void nadaPasaALaSiguiente() {
        QFETCH(QString, primera);
        QFETCH(QString, segunda);
        QFETCH(QString, salida);
        const auto r1 = servidor_.ejecutar(BDPgConexion, primera);
        QVERIFY2(r1.ok, qPrintable(r1.describir()));
        const auto r2 = servidor_.ejecutar(BDPgConexion, segunda);
        QVERIFY2(r2.ok, qPrintable(r2.describir()));
        QCOMPARE(r2.salida, salida);
    }

    // A variable of one call is unknown to the next: psql leaves `:'v'` as it stands.
    void variablesDeUnaSolaLlamada() {
        const QString valor = QStringLiteral("l'eau \\ Ñ\nsegunda línea");
        auto r = servidor_.ejecutar(BDPgConexion, QStringLiteral("SELECT :'v';"), {},
                                    {{QStringLiteral("v"), valor}});
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QCOMPARE(r.salida, valor + QLatin1Char('\n'));
        r = servidor_.ejecutar(BDPgConexion, QStringLiteral("SELECT :'v';"));
        QCOMPARE(r.codigo, QStringLiteral("42601"));
    }

    // The statements after a failing one do not run; the next call runs as usual.
    void paraEnElPrimerError() {
        auto r = servidor_.ejecutar(
            BDPgConexion, QStringLiteral("CREATE TABLE contada (a int);\nSELECT 1;\n"
                                         "SELECT 1 / 0;\nINSERT INTO contada VALUES (1);"));
        QVERIFY(!r.ok);
        QCOMPARE(r.codigo, QStringLiteral("22012"));
        QCOMPARE(r.salida, QStringLiteral("1\n"));
        r = servidor_.ejecutar(BDPgConexion, QStringLiteral("SELECT count(*) FROM contada"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QCOMPARE(r.salida, QStringLiteral("0\n"));
    }

    // A null answer is an empty line, also the first one.
    void salidaComoLaEscribePsql() {
        const auto r =
            servidor_.ejecutar(BDPgConexion, QStringLiteral("SELECT NULL;\nSELECT 'a', NULL;"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QCOMPARE(r.salida, QStringLiteral("\na|\n"));
    }
};

QTEST_GUILESS_MAIN(TestPgConexionPsql)
#include "test_pg_conexion_psql.moc"
