// The companies' certificates on the hosted database (a real PostgreSQL 15): the private
// key is stored encrypted and decrypted only by get_verifactu_certs for the company of
// the signed-in account, never for a company the caller names; no API role reaches the
// table or the encryption key; a database whose key column was clear is encrypted by the
// migration.

#include "core/backend/pg/base_quexal.h"
#include "support/soporte.h"

#include <QFloat16>
#include <QTest>

using qx::Json;
using namespace qxtest::pg;

namespace {

const QString BDPgCertificados = QStringLiteral("quexal");
const std::string UXPgCertificados =
    "0c000000-0000-4000-8000-0000000000c1";  // account without employee row

std::string clavePem(const std::string &quien) {
    return "-----BEGIN PRIVATE KEY-----\nCLAVE-SECRETA-DE-" + quien +
           "\n-----END PRIVATE KEY-----\n";
}
std::string certPem(const std::string &quien) {
    return "-----BEGIN CERTIFICATE-----\nCERT-" + quien + "\n-----END CERTIFICATE-----\n";
}

}  // namespace

class TestPgCertificados : public QObject {
    Q_OBJECT

    ServidorPg servidor_;
    qx::sqlite::Esquema esquema_;

    // guardar_verifactu_certs as `sesion`; the error code, or empty.
    QString guardar(const std::string &empresa, const std::string &quien, const Sesion &sesion,
                    const QString &bd = BDPgCertificados) {
        const auto r = servidor_.ejecutar(
            bd, QStringLiteral("SELECT public.guardar_verifactu_certs(:'e', :'c', :'k');"), sesion,
            {{QStringLiteral("e"), qs(empresa)},
             {QStringLiteral("c"), qs(certPem(quien))},
             {QStringLiteral("k"), qs(clavePem(quien))}});
        return r.ok ? QString() : r.codigo;
    }

    QString valor(const QString &sql, const Sesion &s = Sesion::propietario()) {
        const auto r = servidor_.ejecutar(BDPgCertificados, sql, s);
        if (!r.ok) return QStringLiteral("error ") + r.codigo;
        return r.salida.trimmed();
    }

private Q_SLOTS:
    void initTestCase() {
        const Json base = {
            {"empresas",
             {{{"id", kEmpresaA}, {"nombre", "Alfa"}}, {{"id", kEmpresaB}, {"nombre", "Beta"}}}},
            {"empleados",
             {{{"id", kCuentaA}, {"empresa_id", kEmpresaA}, {"nombre", "Ana"}, {"rol", "admin"}},
              {{"id", kCuentaB}, {"empresa_id", kEmpresaB}, {"nombre", "Bea"}, {"rol", "admin"}}}}};
        QXTEST_PG_COMPROBAR_ARRANQUE(arrancar(servidor_, BDPgCertificados, false, esquema_, base));
        // A stores its own through the API; B's is loaded by the operator (service role).
        QCOMPARE(guardar(kEmpresaA, "A", Sesion::cuenta(qs(kCuentaA))), QString());
        QCOMPARE(guardar(kEmpresaB, "B", Sesion::servicio()), QString());
    }
    void cleanupTestCase() { servidor_.detener(); }

    // Who gets which certificate: only an account, only its own company's, whatever
    // company it names.
    void lectura_data() {
        QTest::addColumn<int>("rol");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("cuerpo");
        QTest::addColumn<QString>("esperado");  // the company whose pair comes back, or the error
        const int cuenta = int(Sesion::Rol::Autenticado), servicio = int(Sesion::Rol::Servicio),
                  anonimo = int(Sesion::Rol::Anonimo);
        const QString deA = qs(Json{{"p_empresa_id", kEmpresaA}}.dump());
        const QString deB = qs(Json{{"p_empresa_id", kEmpresaB}}.dump());
        QTest::newRow("A lee lo suyo") << cuenta << qs(kCuentaA) << deA << "A";
        QTest::newRow("B lee lo suyo") << cuenta << qs(kCuentaB) << deB << "B";
        QTest::newRow("A sin nombrar empresa") << cuenta << qs(kCuentaA) << "{}"
                                               << "A";
        QTest::newRow("A nombra la de B") << cuenta << qs(kCuentaA) << deB << "error 42501";
        QTest::newRow("B nombra la de A") << cuenta << qs(kCuentaB) << deA << "error 42501";
        QTest::newRow("cuenta sin empresa")
            << cuenta << qs(UXPgCertificados) << deA << "error 42501";
        QTest::newRow("servicio") << servicio << "" << deA << "error 42501";
        QTest::newRow("anónimo") << anonimo << "" << deA << "error 42501";
    }
    void lectura() {
        QFETCH(int, rol);
        QFETCH(QString, uid);
        QFETCH(QString, cuerpo);
        QFETCH(QString, esperado);
        LlamadasRpc rpc(servidor_, BDPgCertificados);
        const auto r = rpc.llamar("get_verifactu_certs", Json::parse(cuerpo.toStdString()),
                                  Sesion{static_cast<Sesion::Rol>(rol), uid});
        if (esperado.startsWith("error")) {
            QCOMPARE(QStringLiteral("error ") + r.codigo, esperado);
            return;
        }
        QVERIFY2(r.codigo.isEmpty(), qPrintable(r.mensaje));
        const std::string quien = esperado.toStdString();
        QCOMPARE(r.valores.size(), 1u);
        QCOMPARE(r.valores.at(0),
                 (Json{{"cert_pem", certPem(quien)}, {"key_pem", clavePem(quien)}}));
    }

    // The table keeps only the encrypted key, and neither the table nor the encryption
    // key is reachable by an API role; storing for another company is refused.
    void guardadoCifradoYCerrado() {
        const QString filas =
            valor("SELECT string_agg(key_pem_cifrada, ',') FROM verifactu_certificados;");
        QVERIFY(!filas.isEmpty() && !filas.startsWith("error"));
        QVERIFY(!filas.contains("CLAVE-SECRETA"));
        QCOMPARE(valor("SELECT count(*) FROM pg_attribute WHERE attrelid = "
                       "'public.verifactu_certificados'::regclass AND attname = 'key_pem' AND NOT "
                       "attisdropped;"),
                 QStringLiteral("0"));
        QCOMPARE(valor("SELECT octet_length(valor) FROM qx_privado.claves;"), QStringLiteral("32"));
        for (const Sesion &s :
             {Sesion::cuenta(qs(kCuentaA)), Sesion::servicio(), Sesion::anonimo()}) {
            QCOMPARE(valor("SELECT count(*) FROM qx_privado.claves;", s),
                     QStringLiteral("error 42501"));
            QCOMPARE(valor("SELECT qx_privado.frase_certificados('" + qs(kEmpresaA) + "');", s),
                     QStringLiteral("error 42501"));
        }
        QCOMPARE(
            valor("SELECT count(*) FROM verifactu_certificados;", Sesion::cuenta(qs(kCuentaA))),
            QStringLiteral("error 42501"));

        QCOMPARE(guardar(kEmpresaB, "A", Sesion::cuenta(qs(kCuentaA))), QStringLiteral("42501"));
        QCOMPARE(guardar(kEmpresaA, "A", Sesion::anonimo()), QStringLiteral("42501"));
        // A's encrypted key moved into B's row does not decrypt for B.
        const QString mover = valor(
            "UPDATE verifactu_certificados SET key_pem_cifrada = (SELECT key_pem_cifrada FROM "
            "verifactu_certificados WHERE empresa_id = '" +
            qs(kEmpresaA) + "') WHERE empresa_id = '" + qs(kEmpresaB) + "';");
        QVERIFY(!mover.startsWith("error"));
        LlamadasRpc rpc(servidor_, BDPgCertificados);
        const auto b =
            rpc.llamar("get_verifactu_certs", Json::object(), Sesion::cuenta(qs(kCuentaB)));
        QVERIFY(!b.codigo.isEmpty());
        QVERIFY(!b.mensaje.contains("CLAVE-SECRETA"));
        QCOMPARE(guardar(kEmpresaB, "B", Sesion::cuenta(qs(kCuentaB))), QString());
    }

    // A database made when the key column was clear: the migrations encrypt its keys and
    // drop the clear column.
    void claveEnClaroAnterior() {
        const QString bd = QStringLiteral("anterior");
        // Apply everything, then put the table back as it was and apply the new file again.
        QString error = prepararBase(servidor_, bd, false);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto r = servidor_.ejecutar(
            bd,
            QStringLiteral(
                "INSERT INTO empresas (id, nombre) VALUES (:'a', 'Alfa');\n"
                "INSERT INTO empleados (id, empresa_id, nombre) VALUES (:'ua', :'a', 'Ana');\n"
                "ALTER TABLE verifactu_certificados DROP COLUMN key_pem_cifrada;\n"
                "ALTER TABLE verifactu_certificados ADD COLUMN key_pem text;\n"
                "INSERT INTO verifactu_certificados (empresa_id, cert_pem, key_pem) VALUES "
                "(:'a', 'CERT', :'clave');\n"),
            Sesion::propietario(),
            {{QStringLiteral("a"), qs(kEmpresaA)},
             {QStringLiteral("ua"), qs(kCuentaA)},
             {QStringLiteral("clave"), qs(clavePem("A"))}});
        QVERIFY2(r.ok, qPrintable(r.describir()));
        const auto m = servidor_.ejecutarArchivo(
            bd, carpetaMigraciones() + QStringLiteral("/0010_certificados_cifrados.sql"));
        QVERIFY2(m.ok, qPrintable(m.errores));
        const auto fila = servidor_.ejecutar(
            bd, QStringLiteral("SELECT to_jsonb(c) FROM verifactu_certificados c;"));
        QVERIFY(fila.ok);
        QVERIFY(!fila.salida.contains("CLAVE-SECRETA"));
        QVERIFY(!fila.salida.contains("\"key_pem\""));
        LlamadasRpc rpc(servidor_, bd);
        const auto leida =
            rpc.llamar("get_verifactu_certs", Json::object(), Sesion::cuenta(qs(kCuentaA)));
        QVERIFY2(leida.codigo.isEmpty(), qPrintable(leida.mensaje));
        QCOMPARE(leida.valores.at(0).value("key_pem", ""), clavePem("A"));
    }
};

QTEST_GUILESS_MAIN(TestPgCertificados)
#include "test_pg_certificados.moc"
