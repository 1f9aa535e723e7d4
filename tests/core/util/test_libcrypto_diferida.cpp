// libcrypto is loaded the first time the program calls it, not when the program starts, and
// the calls reach the library's own functions with their arguments in place: a secret
// sealed elsewhere (AES-256-GCM of a fixed key and nonce, by another implementation) opens.

#include "core/util/aleatorio.h"
#include "core/util/cifrado_gcm.h"

#include <QFile>
#include <QTest>

namespace {

bool libcryptoCargadaEnElProceso() {
    QFile mapas(QStringLiteral("/proc/self/maps"));
    if (!mapas.open(QIODevice::ReadOnly)) return false;
    return mapas.readAll().contains("/libcrypto.so");
}

}  // namespace

class TestLibcryptoDiferida : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seCargaAlPrimerUso() {
        QVERIFY(!libcryptoCargadaEnElProceso());
        const QByteArray a = qx::bytesAleatorios(32), b = qx::bytesAleatorios(32);
        QCOMPARE(a.size(), 32);
        QVERIFY(a != b);
        QVERIFY(libcryptoCargadaEnElProceso());
    }

    void abreUnSecretoSelladoPorOtraImplementacion() {
        QByteArray clave;
        for (int i = 0; i < 32; ++i) clave.append(char(i));
        const std::string sellado =
            "gcm1.ZGVmZ2hpamtsbW5v.O369FBydOb5aB3+YqBAPnyMiCAaQX2eAJxZHA2BdiIMe";
        QCOMPARE(qx::descifrarAesGcm(clave, sellado, "empresa-1"),
                 std::string("secreto de prueba"));
        QVERIFY_THROWS_EXCEPTION(qx::ErrorCifradoGcm,
                                 qx::descifrarAesGcm(clave, sellado, "empresa-2"));
    }
};

QTEST_MAIN(TestLibcryptoDiferida)
#include "test_libcrypto_diferida.moc"
