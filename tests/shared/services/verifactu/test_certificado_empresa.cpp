// Reading the company's certificate as the user loads it: PKCS#12 with its password,
// PEM with the key in the same file or apart (also encrypted), and the files refused.

#include "shared/services/verifactu/agencia_prueba.h"
#include "shared/services/verifactu/certificado_empresa.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QTest>

using namespace qx;

class TestCertificadoEmpresa : public QObject {
    Q_OBJECT

    qxtest::CertificadosPrueba c_;
    QByteArray p12_, claveCifrada_;

    QByteArray leer(const QString &n) {
        return qxtest::CertificadosPrueba::leer(c_.carpeta + "/" + n);
    }

private Q_SLOTS:
    void initTestCase() {
        c_ = qxtest::CertificadosPrueba::crear();
        if (!c_.ok) QSKIP(qPrintable(c_.error));
        QString e;
        QVERIFY2(qxtest::CertificadosPrueba::openssl(
                     c_.carpeta,
                     {"pkcs12", "-export", "-in", "cliente.crt", "-inkey", "cliente.key",
                      "-certfile", "ca.crt", "-out", "c.p12", "-passout", "pass:clave 1"},
                     e),
                 qPrintable(e));
        QVERIFY2(
            qxtest::CertificadosPrueba::openssl(c_.carpeta,
                                                {"pkey", "-in", "cliente.key", "-aes256", "-out",
                                                 "cifrada.key", "-passout", "pass:clave 1"},
                                                e),
            qPrintable(e));
        p12_ = leer("c.p12");
        claveCifrada_ = leer("cifrada.key");
    }

    // Each accepted form gives the client's certificate (first) and its own key.
    void aceptados_data() {
        QTest::addColumn<int>("forma");
        QTest::addColumn<int>("certificados");
        QTest::newRow("pkcs12 con su cadena") << 0 << 2;
        QTest::newRow("pem y clave juntos") << 1 << 1;
        QTest::newRow("pem y clave aparte") << 2 << 1;
        QTest::newRow("clave cifrada aparte") << 3 << 1;
    }
    void aceptados() {
        QFETCH(int, forma);
        QFETCH(int, certificados);
        QByteArray archivo, clave;
        QString contrasena;
        switch (forma) {
        case 0:
            archivo = p12_;
            contrasena = "clave 1";
            break;
        case 1:
            archivo = c_.clientePem + c_.clienteClavePem;
            break;
        case 2:
            archivo = c_.clientePem;
            clave = c_.clienteClavePem;
            break;
        default:
            archivo = c_.clientePem;
            clave = claveCifrada_;
            contrasena = "clave 1";
            break;
        }
        const CertificadoEmpresa r =
            leerCertificadoEmpresa(archivo, clave, contrasena, QDateTime::currentDateTimeUtc());
        const auto cadena = QSslCertificate::fromData(QByteArray::fromStdString(r.certPem));
        QCOMPARE(cadena.size(), certificados);
        QCOMPARE(cadena.first(), QSslCertificate(c_.clientePem));
        QVERIFY(QString::fromStdString(r.keyPem).startsWith("-----BEGIN PRIVATE KEY-----"));
        QCOMPARE(QSslKey(QByteArray::fromStdString(r.keyPem), QSsl::Rsa).toPem(),
                 QSslKey(c_.clienteClavePem, QSsl::Rsa).toPem());
        QCOMPARE(r.datos.titular, QStringLiteral("cliente"));
        QCOMPARE(r.datos.caducidad, cadena.first().expiryDate().toUTC());
    }

    void rechazados_data() {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QByteArray>("clave");
        QTest::addColumn<QString>("contrasena");
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QString>("error");
        const QDateTime hoy = QDateTime::currentDateTimeUtc();
        QTest::newRow("contraseña del p12") << p12_ << QByteArray() << "otra" << hoy
                                            << "La contraseña del certificado no es correcta";
        QTest::newRow("clave de otro") << c_.clientePem << c_.ajenoClavePem << "" << hoy
                                       << "La clave privada no corresponde al certificado";
        QTest::newRow("sin clave") << c_.clientePem << QByteArray() << "" << hoy
                                   << "Falta la clave privada del certificado";
        QTest::newRow("clave cifrada sin contraseña")
            << c_.clientePem << claveCifrada_ << "" << hoy
            << "No se pudo leer la clave privada: revisa la contraseña del certificado";
        QTest::newRow("no es un certificado")
            << QByteArray("hola") << QByteArray() << "" << hoy
            << "El archivo no contiene un certificado (se admiten .p12, .pfx y .pem)";
        QTest::newRow("caducado")
            << p12_ << QByteArray() << "clave 1" << hoy.addDays(30)
            << "El certificado caducó el " +
                   QSslCertificate(c_.clientePem).expiryDate().toLocalTime().toString("dd/MM/yyyy");
    }
    void rechazados() {
        QFETCH(QByteArray, archivo);
        QFETCH(QByteArray, clave);
        QFETCH(QString, contrasena);
        QFETCH(QDateTime, ahora);
        QFETCH(QString, error);
        try {
            leerCertificadoEmpresa(archivo, clave, contrasena, ahora);
            QFAIL("se esperaba un error");
        } catch (const ErrorCertificado &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void describir() {
        const auto d = describirCertificado(c_.clientePem.toStdString());
        QVERIFY(d);
        QCOMPARE(d->titular, QStringLiteral("cliente"));
        QVERIFY(!describirCertificado("nada"));
    }
};

QTEST_GUILESS_MAIN(TestCertificadoEmpresa)
#include "test_certificado_empresa.moc"
