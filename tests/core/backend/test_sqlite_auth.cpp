/*
 * These tests sign in, sign out and restart an embedded backend on one device folder, and check
 * what stays on disk. A sign-in leaves a row of token hashes in the database and an encrypted copy
 * of the session in the data folder. The next backend opened on that folder restores the session
 * from the copy, using the key file beside it, and rotates its tokens. Restarts are played by
 * destroying one backend and opening another on the same Dispositivo. Several tests change the
 * copy, the key or the database between the two, and then expect no session and no copy left
 * behind.
 */
#include "core/backend/sqlite/sqlite_auth.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/hash.h"
#include "core/util/uuid.h"
#include "support/soporte.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sqlite3.h>

#include <memory>

using qx::AuthChange;
using qx::AuthError;
using qx::AuthEvent;
using qx::SqliteBackend;

namespace {

// A minimal schema of the program's own. The account and session tables the tests query,
// _qx_cuentas and _qx_sesiones, are not in it: the backend adds them when it opens the file.
const char *ddlSqliteAuth = "CREATE TABLE empresas (id uuid PRIMARY KEY, nombre text);";

// One device: a database file and a data folder that several backends can open in turn.
struct Dispositivo {
    // Taken once, when the object is built, so each abrir() on the same Dispositivo meets the
    // files the earlier backends left there.
    QString carpeta = qxtest::carpetaTemporal();
    std::string baseDatos() const { return (carpeta + "/quexal.db").toStdString(); }
    QString sesion() const { return carpeta + "/sesion.bin"; }
    // The key that opens sesion.bin. Removing it, replacing it or shortening it makes the saved
    // session useless, as copiaDanadaNoDaSesion checks.
    QString clave() const { return carpeta + "/clave_sesion.bin"; }

    // Any restore happens while the backend is being constructed, so currentSession() can be
    // checked as soon as this returns. With conCarpeta false the backend gets an empty data
    // folder, but its database still lies in carpeta, so a later backend finds the same accounts.
    std::unique_ptr<SqliteBackend> abrir(bool restaurar = true, bool conCarpeta = true) const {
        qx::SqliteBackendOptions o;
        o.rutaBaseDatos = baseDatos();
        o.esquemaDdl = ddlSqliteAuth;
        o.carpetaDatos = conCarpeta ? carpeta.toStdString() : std::string();
        o.restaurarSesion = restaurar;
        return std::make_unique<SqliteBackend>(o);
    }
};

// A file that is missing or cannot be opened gives an empty array, the same as an empty file.
// Tests that need a real copy therefore check that it is not empty before relying on it.
QByteArray leer(const QString &ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. The file is closed when f goes out of scope, so a backend opened
// after this call reads the new bytes.
void escribir(const QString &ruta, const QByteArray &datos) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(datos);
}

// Expects a statement that gives a row with a number in its first column, such as a count(*); the
// result of paso() is not looked at.
long long contarAuth(SqliteBackend &b, const std::string &sql) {
    auto s = b.baseDatos().preparar(sql);
    s.paso();
    return s.entero(0);
}

}  // namespace

// Each test works on its own Dispositivo. Qt Test runs a slot that has a twin ending in _data once
// for each row of that twin, and the slot reads its columns by name with QFETCH.
class TestSqliteAuth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inicioDeSesion_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("correcto");
        QTest::newRow("tal cual") << "ana@bar.es"
                                  << "secreta-1" << true;
        QTest::newRow("mayúsculas y espacios") << "  Ana@BAR.es "
                                               << "secreta-1" << true;
        QTest::newRow("contraseña errónea") << "ana@bar.es"
                                            << "secreta-2" << false;
        QTest::newRow("contraseña en otra caja") << "ana@bar.es"
                                                 << "SECRETA-1" << false;
        QTest::newRow("contraseña con espacio") << "ana@bar.es"
                                                << "secreta-1 " << false;
        QTest::newRow("contraseña vacía") << "ana@bar.es"
                                          << "" << false;
        QTest::newRow("email desconocido") << "luis@bar.es"
                                           << "secreta-1" << false;
        QTest::newRow("email vacío") << ""
                                     << "secreta-1" << false;
    }
    void inicioDeSesion() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, correcto);
        // The fixed clock is installed before the backend opens, so that the expiry checked below
        // is an exact time. Locals are destroyed in reverse order, so the backend goes first and
        // the clock outlives both it and its installation.
        qx::FakeClock reloj(QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC));
        qx::Clock::Instalado instalado(&reloj);
        Dispositivo d;
        auto b = d.abrir();
        // Created with mixed case on purpose: the session must later report the address in lower
        // case.
        const std::string id = b->crearCuenta("Ana@Bar.es", "secreta-1");
        QVERIFY(qx::esUuid(id));

        if (!correcto) {
            try {
                qxtest::esperar(b->signInWithPassword(email.toStdString(), password.toStdString()));
                QFAIL("se aceptaron credenciales incorrectas");
            } catch (const AuthError &e) {
                // The same answer whether the e-mail exists or not.
                QCOMPARE(e.message(), std::string("Invalid login credentials"));
                QCOMPARE(e.status(), 400);
            }
            QVERIFY(!b->currentSession());
            // A refused sign-in must also leave nothing on disk that a later start could try to
            // restore.
            QVERIFY(!QFile::exists(d.sesion()));
            return;
        }
        const qx::AuthSession s =
            qxtest::esperar(b->signInWithPassword(email.toStdString(), password.toStdString()));
        QCOMPARE(s.user.id, id);
        QCOMPARE(s.user.email, std::string("ana@bar.es"));
        static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
        QVERIFY(hex64.match(QString::fromStdString(s.accessToken)).hasMatch());
        QVERIFY(hex64.match(QString::fromStdString(s.refreshToken)).hasMatch());
        // Access and refresh tokens are separate values, each of 64 lower-case hexadecimal digits,
        // which is 32 bytes.
        QVERIFY(s.accessToken != s.refreshToken);
        // A session lasts one hour: the clock stands at 9:30, so it expires at 10:30.
        QCOMPARE(s.expiresAt, QDateTime(QDate(2025, 3, 1), QTime(10, 30), Qt::UTC));
        QVERIFY(b->currentSession());
        QCOMPARE(b->currentSession()->accessToken, s.accessToken);
    }

    void altaDeCuentaRechazada_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("ya existe en otra caja") << " ANA@bar.es"
                                                << "otra-clave"
                                                << "User already registered";
        QTest::newRow("contraseña corta") << "luis@bar.es"
                                          << "12345"
                                          << "Password should be at least 6 characters";
        QTest::newRow("sin arroba") << "luis.bar.es"
                                    << "secreta-1"
                                    << "Unable to validate email address: invalid format";
        QTest::newRow("sin dominio") << "luis@"
                                     << "secreta-1"
                                     << "Unable to validate email address: invalid format";
        QTest::newRow("vacío") << ""
                               << "secreta-1"
                               << "Unable to validate email address: invalid format";
    }
    void altaDeCuentaRechazada() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, mensaje);
        Dispositivo d;
        auto b = d.abrir();
        b->crearCuenta("ana@bar.es", "secreta-1");
        try {
            b->crearCuenta(email.toStdString(), password.toStdString());
            QFAIL("se creó una cuenta que debía rechazarse");
        } catch (const AuthError &e) {
            QCOMPARE(QString::fromStdString(e.message()), mensaje);
        }
        // The refused call must add no row, so only the account made at the start of the test
        // remains.
        QCOMPARE(contarAuth(*b, "SELECT count(*) FROM _qx_cuentas"), 1LL);
        // The first account still signs in with its own password.
        qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
    }

    // Only salted hashes of passwords and tokens reach the database.
    void baseDeDatosSinSecretos() {
        Dispositivo d;
        auto b = d.abrir();
        b->crearCuenta("ana@bar.es", "misma-clave");
        // Both accounts share one password, so only a different salt can make their stored hashes
        // differ.
        b->crearCuenta("luis@bar.es", "misma-clave");
        const auto s = qxtest::esperar(b->signInWithPassword("ana@bar.es", "misma-clave"));

        std::vector<std::string> hashes;
        auto q = b->baseDatos().preparar("SELECT hash FROM _qx_cuentas ORDER BY email");
        while (q.paso()) hashes.push_back(q.texto(0));
        QCOMPARE(hashes.size(), size_t(2));
        // The stored text has four fields split by dollar signs: scheme, iteration count, salt and
        // hash. In base64, 22 characters plus "==" are 16 bytes of salt, and 43 plus "=" are a
        // 32-byte hash.
        static const QRegularExpression formato(
            QStringLiteral("^pbkdf2_sha256\\$(\\d+)\\$[A-Za-z0-9+/]{22}==\\$[A-Za-z0-9+/]{43}=$"));
        for (const auto &h : hashes) {
            const auto m = formato.match(QString::fromStdString(h));
            QVERIFY2(m.hasMatch(), h.c_str());
            // A lower bound, not an exact value: the iteration count may be raised without
            // touching this test, but not reduced below 210000.
            QVERIFY(m.captured(1).toInt() >= 210000);
        }
        QVERIFY(hashes[0] != hashes[1]);  // each with its own salt

        auto t = b->baseDatos().preparar(
            "SELECT token_hash, refresco_hash, usuario_id FROM _qx_sesiones");
        QVERIFY(t.paso());
        // Unlike the password hashes, these can be recomputed from the token alone, so the test
        // compares them for equality.
        QCOMPARE(t.texto(0), qx::sha256Hex(s.accessToken));
        QCOMPARE(t.texto(1), qx::sha256Hex(s.refreshToken));
        QCOMPARE(t.texto(2), s.user.id);
        // One sign-in makes exactly one session row.
        QVERIFY(!t.paso());

        b.reset();
        const QByteArray archivo = leer(QString::fromStdString(d.baseDatos()));
        // Recent writes may still be in the write-ahead log, so it is searched as well. If the log
        // is gone after closing, leer gives an empty array and its checks pass.
        const QByteArray wal = leer(QString::fromStdString(d.baseDatos()) + "-wal");
        for (const QByteArray &secreto :
             {QByteArray("misma-clave"), QByteArray::fromStdString(s.accessToken),
              QByteArray::fromStdString(s.refreshToken)}) {
            QVERIFY(!archivo.contains(secreto));
            QVERIFY(!wal.contains(secreto));
        }
    }

    void sesionRestauradaPorOtraInstancia() {
        Dispositivo d;
        qx::AuthSession primera;
        {
            auto b = d.abrir();
            b->crearCuenta("ana@bar.es", "secreta-1");
            primera = qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
        }
        QVERIFY(QFile::exists(d.sesion()));
        // Kept from before the restart, to be put back at the end once the tokens it holds have
        // been rotated away.
        const QByteArray copiaAntigua = leer(d.sesion());

        auto b2 = d.abrir();
        const auto s2 = b2->currentSession();
        QVERIFY(s2);
        QCOMPARE(s2->user.id, primera.user.id);
        QCOMPARE(s2->user.email, std::string("ana@bar.es"));
        // Restoring rotates both tokens; the old pair is gone from the database.
        QVERIFY(s2->refreshToken != primera.refreshToken);
        QVERIFY(s2->accessToken != primera.accessToken);
        // Rotation replaces the row instead of adding one, so restarts do not pile up sessions.
        QCOMPARE(contarAuth(*b2, "SELECT count(*) FROM _qx_sesiones"), 1LL);
        QVERIFY(leer(d.sesion()) != copiaAntigua);

        // The rotated copy works at the next start...
        b2.reset();
        auto b3 = d.abrir();
        QVERIFY(b3->currentSession());
        QCOMPARE(b3->currentSession()->user.id, primera.user.id);
        b3.reset();
        // ...but a copy taken before a rotation cannot be replayed.
        escribir(d.sesion(), copiaAntigua);
        // Two restores have rotated the tokens since copiaAntigua was read, so the start gives no
        // session and also deletes the file.
        auto b4 = d.abrir();
        QVERIFY(!b4->currentSession());
        QVERIFY(!QFile::exists(d.sesion()));
    }

    void sinRestaurarNoSeTocaLaCopia() {
        Dispositivo d;
        {
            auto b = d.abrir();
            b->crearCuenta("ana@bar.es", "secreta-1");
            qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
        }
        const QByteArray copia = leer(d.sesion());
        auto b = d.abrir(/*restaurar=*/false);
        QVERIFY(!b->currentSession());
        // Starting without a restore neither rotates nor removes the copy: it must stay the same
        // byte for byte.
        QCOMPARE(leer(d.sesion()), copia);
    }

    void cierreDeSesion() {
        Dispositivo d;
        auto b = d.abrir();
        b->crearCuenta("ana@bar.es", "secreta-1");
        qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
        // Read before signOut(), which deletes the file; it is put back further down.
        const QByteArray copia = leer(d.sesion());
        QVERIFY(!copia.isEmpty());

        qxtest::esperar(b->signOut());
        QVERIFY(!b->currentSession());
        QVERIFY(!QFile::exists(d.sesion()));
        QCOMPARE(contarAuth(*b, "SELECT count(*) FROM _qx_sesiones"), 0LL);
        b.reset();

        // The backend here is a temporary, destroyed at the end of the statement, so it is closed
        // before the old copy is written back.
        QVERIFY(!d.abrir()->currentSession());
        // A copy kept from before the sign-out is refused too, and removed.
        escribir(d.sesion(), copia);
        QVERIFY(!d.abrir()->currentSession());
        QVERIFY(!QFile::exists(d.sesion()));
    }

    void cuentaBorradaNoSeRestaura() {
        Dispositivo d;
        {
            auto b = d.abrir();
            b->crearCuenta("ana@bar.es", "secreta-1");
            qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
            // With foreign keys off the delete touches _qx_cuentas alone and nothing follows it
            // into _qx_sesiones. The restore then has to notice by itself that the session's
            // account is gone.
            b->baseDatos().ejecutar(
                "PRAGMA foreign_keys=OFF; DELETE FROM _qx_cuentas; PRAGMA foreign_keys=ON");
        }
        QVERIFY(!d.abrir()->currentSession());
        QVERIFY(!QFile::exists(d.sesion()));
    }

    // The rows cover damage to the copy itself, in each part of its layout, and damage to the key
    // while the copy stays whole.
    void copiaDanadaNoDaSesion_data() {
        QTest::addColumn<QString>("dano");
        QTest::newRow("basura") << "basura";
        QTest::newRow("vacío") << "vacio";
        QTest::newRow("cortado") << "cortado";
        QTest::newRow("byte cambiado en el cifrado") << "cifrado";
        QTest::newRow("byte cambiado en la etiqueta") << "etiqueta";
        QTest::newRow("byte cambiado en el vector") << "vector";
        QTest::newRow("sin clave") << "sin-clave";
        QTest::newRow("otra clave") << "otra-clave";
        QTest::newRow("clave corta") << "clave-corta";
    }
    void copiaDanadaNoDaSesion() {
        QFETCH(QString, dano);
        Dispositivo d;
        {
            auto b = d.abrir();
            b->crearCuenta("ana@bar.es", "secreta-1");
            qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
        }
        QByteArray copia = leer(d.sesion());
        // Makes the fixed positions below fall in the intended parts. With the smallest accepted
        // size, 41, the ciphertext takes bytes 16 to 24 and the tag bytes 25 to 40, so byte 20 is
        // ciphertext and byte 38, three from the end, is tag.
        QVERIFY(copia.size() > 40);
        if (dano == "basura")
            copia = QByteArray(200, 'x');
        else if (dano == "vacio")
            copia.clear();
        else if (dano == "cortado")
            copia.truncate(copia.size() - 5);
        // Layout: "QXS1" | IV (12) | ciphertext | tag (16).
        else if (dano == "cifrado")
            copia[20] = char(copia[20] ^ 0x01);
        else if (dano == "etiqueta")
            copia[copia.size() - 3] = char(copia[copia.size() - 3] ^ 0x80);
        else if (dano == "vector")
            copia[5] = char(copia[5] ^ 0x01);
        else if (dano == "sin-clave")
            QVERIFY(QFile::remove(d.clave()));
        else if (dano == "otra-clave")
            escribir(d.clave(), QByteArray(32, 'k'));
        else if (dano == "clave-corta")
            escribir(d.clave(), QByteArray(16, 'k'));
        // Written back in every case. In the three key cases the bytes are unchanged, so the key
        // is the only thing wrong.
        escribir(d.sesion(), copia);

        auto b = d.abrir();
        QVERIFY(!b->currentSession());
        QVERIFY(!QFile::exists(d.sesion()));
        // The device still works: a new sign-in is kept and restored again.
        qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
        b.reset();
        QVERIFY(d.abrir()->currentSession());
    }

    // A restore that meets a busy database says so (the start waits and tries again) and
    // keeps the device's copy.
    void baseOcupadaConservaLaCopia() {
        Dispositivo d;
        {
            auto b = d.abrir();
            b->crearCuenta("ana@bar.es", "secreta-1");
            qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
        }
        const QByteArray copia = leer(d.sesion());
        QVERIFY(!copia.isEmpty());
        {
            qx::sqlite::BaseDatos otra(d.baseDatos());
            // Holds the write lock from a second connection until the block ends. Declared after
            // otra, it is released before its connection closes, and the file is free again for
            // the last start.
            qx::sqlite::BaseDatos::Transaccion bloqueo(otra);
            qx::sqlite::BaseDatos db(d.baseDatos());
            // Shortens the wait for the lock to 50 ms, so the busy error arrives quickly.
            sqlite3_busy_timeout(db.handle(), 50);
            // SqliteAuth is used directly because the start of a whole backend waits for a busy
            // file, and here this same thread holds the lock.
            qx::sqlite::SqliteAuth auth(db, d.carpeta.toStdString());
            QString codigo;
            try {
                auth.restaurar();
            } catch (const qx::BackendError &e) {
                codigo = QString::fromStdString(e.code());
            }
            // The SQLSTATE for a lock that is not available. Had restaurar() not thrown, codigo
            // would be empty and this would fail.
            QCOMPARE(codigo, QStringLiteral("55P03"));
            QVERIFY(!auth.sesion());
            // The copy must be neither rotated nor deleted: it is still good, and the start after
            // the block restores from it.
            QCOMPARE(leer(d.sesion()), copia);
        }
        QVERIFY(d.abrir()->currentSession());
    }

    void copiaSinTextoEnClaro() {
        Dispositivo d;
        auto b = d.abrir();
        const std::string id = b->crearCuenta("ana.garcia@bar.es", "secreta-1");
        const auto s = qxtest::esperar(b->signInWithPassword("ana.garcia@bar.es", "secreta-1"));
        const QByteArray copia = leer(d.sesion());
        QVERIFY(!copia.isEmpty());
        // Each value is searched for as it is, in base64 and in hexadecimal, so a copy that was
        // merely encoded would fail too. The copy is lowered for the last search because toHex()
        // writes lower-case digits.
        for (const std::string &claro :
             {s.accessToken, s.refreshToken, std::string("ana.garcia@bar.es"),
              std::string("ana.garcia"), id, std::string("secreta-1")}) {
            const QByteArray x = QByteArray::fromStdString(claro);
            QVERIFY2(!copia.contains(x), claro.c_str());
            QVERIFY2(!copia.contains(x.toBase64()), claro.c_str());
            QVERIFY2(!copia.toLower().contains(x.toHex()), claro.c_str());
        }
        const auto soloDueno = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto otros = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                           QFileDevice::ReadOther | QFileDevice::WriteOther;
        // The owner must have both read and write on the key, while group and others must have
        // neither on the key or the copy.
        QVERIFY((QFile::permissions(d.clave()) & soloDueno) == soloDueno);
        QCOMPARE(QFile::permissions(d.clave()) & otros, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(d.sesion()) & otros, QFileDevice::Permissions());
        // A new write of the session uses a fresh nonce: same content, other bytes.
        qxtest::esperar(b->signOut());
        qxtest::esperar(b->signInWithPassword("ana.garcia@bar.es", "secreta-1"));
        // Bytes 4 to 15 are the vector, right after the four-byte mark. Repeating one under the
        // same key would weaken the encryption.
        QVERIFY(leer(d.sesion()).mid(4, 12) != copia.mid(4, 12));
    }

    void sinCarpetaLaSesionSoloViveEnMemoria() {
        Dispositivo d;
        auto b = d.abrir(true, /*conCarpeta=*/false);
        b->crearCuenta("ana@bar.es", "secreta-1");
        qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
        QVERIFY(b->currentSession());
        b.reset();
        // Neither the session nor the key may be written, even into the folder that holds the
        // database.
        QCOMPARE(QDir(d.carpeta).entryList({"*.bin"}, QDir::Files), QStringList());
        QVERIFY(!d.abrir(true, false)->currentSession());
    }

    // A listener that connects after the sign-in still learns the current session.
    void estadoDeSesionSeRepite() {
        Dispositivo d;
        auto b = d.abrir();
        b->crearCuenta("ana@bar.es", "secreta-1");
        const auto s = qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));

        QObject contexto;
        std::vector<AuthChange> vistos;
        b->onAuthStateChange(&contexto, [&](const AuthChange &c) { vistos.push_back(c); });
        QVERIFY(vistos.empty());  // delivered from the event loop, not inside the call
        // Runs the event loop until the first notice arrives or the time limit passes; a plain
        // comparison here would still find none.
        QTRY_COMPARE(vistos.size(), size_t(1));
        QCOMPARE(vistos[0].event, AuthEvent::InitialSession);
        QVERIFY(vistos[0].session);
        QCOMPARE(vistos[0].session->user.id, s.user.id);

        qxtest::esperar(b->signOut());
        QTRY_COMPARE(vistos.size(), size_t(2));
        // The second notice is the sign-out, so the initial session was told only once, and the
        // notice carries no session.
        QCOMPARE(vistos[1].event, AuthEvent::SignedOut);
        QVERIFY(!vistos[1].session);

        // A backend that restored the session at start reports it to its first listener.
        qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
        b.reset();
        auto b2 = d.abrir();
        // A separate variable, because vistos belongs to the listener of the previous backend and
        // already holds its notices.
        std::optional<AuthChange> inicial;
        b2->onAuthStateChange(&contexto, [&](const AuthChange &c) { inicial = c; });
        QTRY_VERIFY(inicial.has_value());
        QCOMPARE(inicial->event, AuthEvent::InitialSession);
        QVERIFY(inicial->session);
        QCOMPARE(inicial->session->user.email, std::string("ana@bar.es"));
    }
};

// Needs no display, yet still provides the application object and event loop on which the listener
// notices depend.
QTEST_GUILESS_MAIN(TestSqliteAuth)
#include "test_sqlite_auth.moc"
