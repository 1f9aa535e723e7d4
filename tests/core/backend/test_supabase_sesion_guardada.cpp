// The encrypted session file kept on the device.

#include "core/backend/sesion_guardada.h"
#include "support/soporte.h"

#include <QDir>
#include <QFile>
#include <QTest>

using qx::Json;

namespace {

// Tokens and email are long, distinctive strings, so idaYVueltaCifrada can search the raw file for
// them; the other tests compare against or rewrite the same object.
const Json kDatos{{"access_token", "acceso-secreto-0123456789"},
                  {"refresh_token", "refresco-secreto-0123456789"},
                  {"expires_at", 1735732800},
                  {"user", Json{{"id", "u1"}, {"email", "caja@bar.es"}}}};

// A file that is missing or cannot be opened gives the same empty array as an empty file, so tests
// that care about presence ask QFile::exists.
QByteArray leerSupabaseSesionGuardada(const QString &ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file. It has to return void because QVERIFY leaves the function with a bare
// return when it fails.
void escribirSupabaseSesionGuardada(const QString &ruta, const QByteArray &bytes) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

class TestSupabaseSesionGuardada : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void idaYVueltaCifrada() {
        // The test creates neither of these two levels itself; guardar has to work from a path
        // like this.
        const QString carpeta = qxtest::carpetaTemporal() + "/datos/nuevos";
        qx::SesionGuardada s(carpeta);
        s.guardar(kDatos);
        const QByteArray primero = leerSupabaseSesionGuardada(s.rutaArchivo());
        s.guardar(kDatos);
        const QByteArray segundo = leerSupabaseSesionGuardada(s.rutaArchivo());
        // A new IV every time: the same content never gives the same file.
        QVERIFY(primero != segundo);
        // The closing quote in u1" matches how the id ends in JSON, and a three-byte pattern is
        // less likely than two to turn up by chance in encrypted bytes.
        for (const QByteArray &b : {primero, segundo})
            for (const char *secreto :
                 {"acceso-secreto", "refresco-secreto", "caja@bar.es", "u1\""})
                QVERIFY2(!b.contains(secreto), secreto);

        // Another instance on the same folder reads it (same key).
        const auto leido = qx::SesionGuardada(carpeta).cargar();
        QVERIFY(leido);
        QVERIFY(*leido == kDatos);

        QCOMPARE(leerSupabaseSesionGuardada(s.rutaClave()).size(), 32);
        // The mask drops the owner's bits, so only access by group or others can make the result
        // differ from the empty set.
        QCOMPARE(QFile::permissions(s.rutaClave()) &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                      QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(s.rutaArchivo()) &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void archivoIlegible_data() {
        QTest::addColumn<QString>("dano");
        QTest::newRow("cabecera") << "cabecera";
        QTest::newRow("vector inicial") << "iv";
        QTest::newRow("contenido") << "contenido";
        QTest::newRow("etiqueta") << "etiqueta";
        QTest::newRow("truncado") << "truncado";
        QTest::newRow("vacío") << "vacio";
        QTest::newRow("texto claro") << "claro";
        QTest::newRow("otra clave") << "clave";
        QTest::newRow("sin clave") << "sinClave";
    }
    void archivoIlegible() {
        QFETCH(QString, dano);
        qx::SesionGuardada s(qxtest::carpetaTemporal());
        s.guardar(kDatos);
        QByteArray b = leerSupabaseSesionGuardada(s.rutaArchivo());
        // XOR with 0x20 flips one bit, so the byte always changes (0x61 becomes 0x41) while the
        // length stays the same. The capture by reference makes the damage land in b.
        auto voltear = [&b](int i) { b[i] = char(b[i] ^ 0x20); };
        if (dano == "cabecera") voltear(0);
        if (dano == "iv") voltear(6);
        if (dano == "contenido") voltear(b.size() / 2);
        if (dano == "etiqueta") voltear(b.size() - 1);
        if (dano == "truncado") b.chop(3);
        if (dano == "vacio") b.clear();
        // Well-formed JSON with the right data must still be refused when it is not encrypted.
        if (dano == "claro") b = QByteArray::fromStdString(kDatos.dump());
        // For the two key rows b is untouched, so this puts back the same bytes and only the key
        // differs.
        escribirSupabaseSesionGuardada(s.rutaArchivo(), b);
        // The wrong key has the normal 32 bytes, so its length alone cannot give it away.
        if (dano == "clave") escribirSupabaseSesionGuardada(s.rutaClave(), QByteArray(32, 'k'));
        if (dano == "sinClave") QFile::remove(s.rutaClave());

        // Unlike leer, cargar also deletes a file it cannot use, so this call must come before the
        // existence check.
        QVERIFY(!s.cargar());
        QVERIFY(!QFile::exists(s.rutaArchivo()));
        // Writing works again afterwards.
        s.guardar(kDatos);
        QVERIFY(s.cargar());
    }

    // Reading removes nothing; a removal after the read spares a copy written meanwhile.
    void borrarSoloLaCopiaLeida() {
        qx::SesionGuardada s(qxtest::carpetaTemporal());
        QVERIFY(!s.leer().existe);
        s.guardar(kDatos);
        escribirSupabaseSesionGuardada(s.rutaArchivo(), "basura");
        const auto ilegible = s.leer();
        QVERIFY(ilegible.existe);
        // existe with empty datos tells an unreadable file from a missing one, where existe is
        // false.
        QVERIFY(!ilegible.datos);
        QCOMPARE(ilegible.contenido, QByteArray("basura"));
        QVERIFY(QFile::exists(s.rutaArchivo()));

        // Another process writes a fresh copy before the removal: it stays.
        s.guardar(kDatos);
        // The file no longer holds "basura", the bytes passed here, so the removal must leave it
        // alone.
        s.borrarSiSigue(ilegible.contenido);
        const auto fresca = s.leer();
        QVERIFY(fresca.datos);
        QVERIFY(*fresca.datos == kDatos);
        // The copy that was read is removed.
        s.borrarSiSigue(fresca.contenido);
        QVERIFY(!QFile::exists(s.rutaArchivo()));
    }

    void borrarConservaLaClave() {
        qx::SesionGuardada s(qxtest::carpetaTemporal());
        s.guardar(kDatos);
        const QByteArray clave = leerSupabaseSesionGuardada(s.rutaClave());
        s.borrar();
        QVERIFY(!QFile::exists(s.rutaArchivo()));
        QVERIFY(!s.cargar());
        s.guardar(kDatos);
        // An equal key shows that borrar left it in place and that the next guardar reused it
        // instead of making another.
        QCOMPARE(leerSupabaseSesionGuardada(s.rutaClave()), clave);
    }

    void sinCarpetaNoGuardaNada() {
        // Braces are needed: with parentheses, s(QString()) would declare a function instead of an
        // object.
        qx::SesionGuardada s{QString()};
        QVERIFY(!s.activa());
        s.guardar(kDatos);
        QVERIFY(!s.cargar());
        QVERIFY(s.rutaArchivo().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSupabaseSesionGuardada)
#include "test_supabase_sesion_guardada.moc"
