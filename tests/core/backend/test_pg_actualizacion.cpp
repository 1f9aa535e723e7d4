// A hosted database made by an earlier release and brought up to date with aplicar.sh,
// on a real PostgreSQL 15: each earlier release's backend folder is taken from the
// repository's history, applied with that release's own aplicar.sh and given a shop's
// rows (an administrator, a table open in the kitchen, VeriFactu on, a certificate whose
// key that release kept in the clear, a ticket); then today's aplicar.sh runs over it.
// The result must be what a new database gets (tables, columns, keys, indexes,
// functions, policies, grants, triggers, buckets), keep the rows, hold no key in the
// clear in the certificates' table file, charge the open table and chain a ticket, and
// take two documents of one type that have no number yet.

#include "core/backend/pg/base_quexal.h"
#include "support/soporte.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using qx::Json;
using namespace qxtest::pg;

namespace {

const QString EActualizacion = QStringLiteral("aaaaaaaa-0000-4000-8000-00000000000a");
const QString UActualizacion = QStringLiteral("0a000000-0000-4000-8000-0000000000a1");
const QString ClaveEnClaro = QStringLiteral("-----CLAVE-PRIVADA-DE-PRUEBA-EN-CLARO-----");
const QString FRESCA = QStringLiteral("fresca");

// The rows of a shop, written as the owner into whatever tables that release had.
const QString FILAS_ANTIGUAS = QStringLiteral(
    "INSERT INTO auth.users (id) VALUES (:'u');\n"
    "INSERT INTO empresas (id, nombre) VALUES (:'e', 'Bar de siempre');\n"
    "INSERT INTO config (empresa_id, cif) VALUES (:'e', 'B12345678');\n"
    "INSERT INTO empleados (id, empresa_id, nombre, rol) VALUES (:'u', :'e', 'Ana', 'admin');\n"
    "INSERT INTO verifactu_sif_config (empresa_id, verifactu_activo) VALUES (:'e', true);\n"
    "INSERT INTO cocina_mesas (empresa_id, doc_id, mesa_numero, mesa_zona, lineas)"
    " VALUES (:'e', '3_interior', 3, 'interior', '[]');\n"
    "INSERT INTO tickets (id, empresa_id, numero, serie, total)"
    " VALUES ('71000000-0000-4000-8000-000000000001', :'e', 'T2025/0001', 'T', 3);\n"
    "SELECT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_name ="
    " 'verifactu_certificados' AND column_name = 'key_pem') AS con_clave_en_claro \\gset\n"
    "\\if :con_clave_en_claro\n"
    "INSERT INTO verifactu_certificados (empresa_id, cert_pem, key_pem) VALUES (:'e', 'CERT',"
    " :'clave');\n"
    "\\else\n"
    "INSERT INTO verifactu_certificados (empresa_id, cert_pem) VALUES (:'e', 'CERT');\n"
    "\\endif\n"
    "CHECKPOINT;\n");

Variables variablesActualizacion() {
    return {{QStringLiteral("e"), EActualizacion},
            {QStringLiteral("u"), UActualizacion},
            {QStringLiteral("clave"), ClaveEnClaro}};
}

QString archivoCatalogo() { return archivoPrueba("catalogo.sql"); }
const QString BUCKETS = QStringLiteral(
    "SELECT 'bucket ' || id || ' public=' || public FROM storage.buckets ORDER BY id;");

}  // namespace

class TestPgActualizacion : public QObject {
    Q_OBJECT

    ServidorPg servidor_;
    QString catalogoFresco_;

    QString catalogo(const QString &bd) {
        const auto c = servidor_.ejecutarArchivo(bd, archivoCatalogo());
        const auto b = servidor_.ejecutar(bd, BUCKETS);
        if (!c.ok || !b.ok) return QStringLiteral("¡error! ") + c.describir() + b.describir();
        return c.salida + b.salida;
    }

    // The lines of `a` not in `b`, and those of `b` not in `a`, marked "-" and "+".
    static QString diferencias(const QString &a, const QString &b) {
        const QStringList la = a.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                          lb = b.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString out;
        for (const QString &l : la)
            if (!lb.contains(l)) out += QStringLiteral("- ") + l + QLatin1Char('\n');
        for (const QString &l : lb)
            if (!la.contains(l)) out += QStringLiteral("+ ") + l + QLatin1Char('\n');
        return out;
    }

    // The backend folder of `commit`, extracted from the repository into `carpeta`.
    static QString extraer(const QString &commit, const QString &carpeta) {
        QProcess git, tar;
        git.setStandardOutputProcess(&tar);
        tar.setWorkingDirectory(carpeta);
        git.start(QStringLiteral("git"),
                  {QStringLiteral("-C"), QStringLiteral(QUEXAL_SOURCE_DIR),
                   QStringLiteral("archive"), commit, QStringLiteral("backend")});
        tar.start(QStringLiteral("tar"), {QStringLiteral("-x")});
        git.waitForFinished(60000);
        tar.waitForFinished(60000);
        if (git.exitCode() != 0 || tar.exitCode() != 0)
            return QString::fromUtf8(git.readAllStandardError()) + tar.readAllStandardError();
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        qx::sqlite::Esquema esquema;
        QXTEST_PG_COMPROBAR_ARRANQUE(arrancar(servidor_, FRESCA, true, esquema));
        catalogoFresco_ = catalogo(FRESCA);
        QVERIFY2(!catalogoFresco_.startsWith(QStringLiteral("¡error!")),
                 qPrintable(catalogoFresco_));
    }
    void cleanupTestCase() { servidor_.detener(); }

    // The four earliest hosted releases, and the one whose numbering and till tables
    // had other primary keys.
    void desdeUnaVersionAnterior_data() {
        QTest::addColumn<QString>("commit");
        QTest::newRow("primera base alojada") << QStringLiteral("6af1b0d");
        QTest::newRow("caja") << QStringLiteral("73644f9");
        QTest::newRow("registros fiscales") << QStringLiteral("f607f28");
        QTest::newRow("referencias de empresa") << QStringLiteral("11e8b35");
        QTest::newRow("reintentos seguros") << QStringLiteral("ec605d7");
        // Its number keys were UNIQUE constraints over every row, under the names the
        // partial keys have now.
        QTest::newRow("claves de número completas") << QStringLiteral("4457e43");
    }
    void desdeUnaVersionAnterior() {
        QFETCH(QString, commit);
        QTemporaryDir carpeta;
        QVERIFY(carpeta.isValid());
        const QString error = extraer(commit, carpeta.path());
        if (!error.isEmpty())
            QSKIP(qPrintable(QStringLiteral("Sin el historial del repositorio: ") + error));
        const QString bd = QStringLiteral("desde_") + commit;
        auto r = servidor_.ejecutar(QStringLiteral("postgres"),
                                    QStringLiteral("CREATE DATABASE :\"bd\";"), {},
                                    {{QStringLiteral("bd"), bd}});
        QVERIFY2(r.ok, qPrintable(r.describir()));
        for (const char *a : {"supabase_minimo.sql", "storage_minimo.sql"}) {
            r = servidor_.ejecutarArchivo(bd, archivoPrueba(a));
            QVERIFY2(r.ok, qPrintable(r.describir()));
        }
        r = servidor_.ejecutarGuionShell(
            carpeta.path() + QStringLiteral("/backend/supabase/aplicar.sh"), bd);
        QVERIFY2(r.ok, qPrintable(r.describir()));
        r = servidor_.ejecutar(bd, FILAS_ANTIGUAS, {}, variablesActualizacion());
        QVERIFY2(r.ok, qPrintable(r.describir()));

        r = servidor_.ejecutarGuionShell(guionAplicar(), bd);
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // Two documents of one type without a number yet.
        r = servidor_.ejecutar(
            bd,
            QStringLiteral("INSERT INTO documentos (id, empresa_id, tipo, numero) VALUES "
                           "(gen_random_uuid(), :'e', 'factura', ''), "
                           "(gen_random_uuid(), :'e', 'factura', '');"),
            Sesion::cuenta(UActualizacion), variablesActualizacion());
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QCOMPARE(diferencias(catalogoFresco_, catalogo(bd)), QString());

        // The rows are all there, and the key is readable only decrypted.
        r = servidor_.ejecutar(
            bd,
            QStringLiteral("SELECT (SELECT count(*) FROM tickets) || ' ' || (SELECT "
                           "count(*) FROM cocina_mesas) || ' ' || (SELECT count(*) "
                           "FROM verifactu_certificados);\n"
                           "CHECKPOINT;\n"
                           "SELECT position(convert_to(:'clave', 'UTF8') IN "
                           "pg_read_binary_file(pg_relation_filepath("
                           "'verifactu_certificados')));"),
            {}, variablesActualizacion());
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QCOMPARE(r.lineas(), (QStringList{QStringLiteral("1 1 1"), QStringLiteral("0")}));

        // The open table is charged, and the new ticket's record chains after nothing.
        Json ticket = {{"id", "71000000-0000-4000-8000-000000000002"},
                       {"fecha_hora", "2026-01-02T10:00:00.000Z"},
                       {"serie", "T"},
                       {"metodo_pago", "efectivo"},
                       {"total", 2.5},
                       {"lineas", Json::array({{{"productoId", "libre"},
                                                {"nombre", "Caña"},
                                                {"precio", 2.5},
                                                {"cantidad", 1}}})}};
        // The table's version, as the device that shows it reads it.
        const QString version =
            servidor_.ejecutar(bd, QStringLiteral("SELECT version FROM cocina_mesas;")).valor();
        QVERIFY(!version.isEmpty());
        LlamadasRpc rpc(servidor_, bd);
        const auto cobro = rpc.llamar("cobrar_ticket",
                                      {{"p_empresa_id", EActualizacion.toStdString()},
                                       {"p_ticket", ticket},
                                       {"p_prefijo_numero", "T2026/"},
                                       {"p_mesa_doc_id", "3_interior"},
                                       {"p_version", version.toStdString()},
                                       {"p_dispositivo", "linux"}},
                                      Sesion::cuenta(UActualizacion));
        QVERIFY2(cobro.codigo.isEmpty(),
                 qPrintable(cobro.codigo + QLatin1Char(' ') + cobro.mensaje));
        r = servidor_.ejecutar(
            bd,
            QStringLiteral("UPDATE tickets SET verifactu_huella = 'H1' WHERE id = "
                           "'71000000-0000-4000-8000-000000000002';\n"
                           "SELECT (SELECT count(*) FROM cocina_mesas) || ' ' || (SELECT "
                           "string_agg(huella || '<' || huella_anterior, ',') FROM "
                           "verifactu_cadena);"),
            Sesion::cuenta(UActualizacion));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QCOMPARE(r.valor(), QStringLiteral("0 H1<"));
    }
};

QTEST_GUILESS_MAIN(TestPgActualizacion)
#include "test_pg_actualizacion.moc"
