// AES-256-GCM of short secrets: the text comes back only with the same key and the same
// associated data, and any altered byte or malformed text is refused without the secret
// in the message.

#include "core/util/aleatorio.h"
#include "core/util/cifrado_gcm.h"

#include <QTest>

namespace {
const std::string secreto = "-----BEGIN PRIVATE KEY-----\nSECRETO\n-----END PRIVATE KEY-----\n";
}

class TestCifradoGcm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void idaYVuelta() {
        const QByteArray clave = qx::bytesAleatorios(32);
        const std::string a = qx::cifrarAesGcm(clave, secreto, "empresa-1");
        const std::string b = qx::cifrarAesGcm(clave, secreto, "empresa-1");
        QVERIFY(a != b);  // a fresh nonce each time
        QVERIFY(a.find("SECRETO") == std::string::npos);
        QCOMPARE(qx::descifrarAesGcm(clave, a, "empresa-1"), secreto);
        QCOMPARE(qx::descifrarAesGcm(clave, qx::cifrarAesGcm(clave, "", "x"), "x"), std::string());
    }

    void rechazos_data() {
        QTest::addColumn<QString>("caso");
        for (const char *c : {"otra clave", "otra empresa", "byte cambiado", "etiqueta cortada",
                              "sin prefijo", "base64 roto", "clave corta"})
            QTest::newRow(c) << QString(c);
    }
    void rechazos() {
        QFETCH(QString, caso);
        QByteArray clave = qx::bytesAleatorios(32);
        std::string cifrado = qx::cifrarAesGcm(clave, secreto, "empresa-1");
        std::string asociado = "empresa-1";
        if (caso == "otra clave") clave = qx::bytesAleatorios(32);
        if (caso == "otra empresa") asociado = "empresa-2";
        if (caso == "byte cambiado") {
            char &c = cifrado[cifrado.size() - 30];
            c = c == 'A' ? 'B' : 'A';
        }
        if (caso == "etiqueta cortada") cifrado.resize(cifrado.rfind('.') + 5);
        if (caso == "sin prefijo") cifrado = cifrado.substr(5);
        if (caso == "base64 roto") cifrado += "*";
        if (caso == "clave corta") clave.chop(1);
        try {
            qx::descifrarAesGcm(clave, cifrado, asociado);
            QFAIL("debía fallar");
        } catch (const qx::ErrorCifradoGcm &e) {
            QVERIFY(std::string(e.what()).find("SECRETO") == std::string::npos);
        }
    }
};

QTEST_GUILESS_MAIN(TestCifradoGcm)
#include "test_cifrado_gcm.moc"
