// The company's certificate in the embedded backend: the private key is stored only
// encrypted with the installation's key (kept in the installation's preferences, 0600),
// so neither the database file nor the preferences hold its PEM text; it decrypts only
// for the company it was stored for and only with that installation's key; a database
// from before the encryption has its clear keys encrypted when it opens. The
// installation's key lives in the user's credential store (a private D-Bus session with a
// GNOME keyring, started by the test): a copy of the data folder in another home opens
// nothing (nor the saved sessions, nor the saved accounts' device key); a key found in the
// folder moves into the store once one answers.

#include "core/backend/llavero_prueba.h"
#include "core/backend/sesion_guardada.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/platform/almacen_credenciales.h"
#include "core/platform/claves_carpeta_datos.h"
#include "core/platform/preferencias.h"
#include "core/util/cifrado_gcm.h"
#include "core/util/uuid.h"
#include "support/soporte.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFloat16>
#include <QTest>

#include <sys/stat.h>

using qx::Json;

namespace {

const std::string clavePemSqliteCertificados =
    "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC"
    "CLAVE-PRIVADA-DE-PRUEBA\n-----END PRIVATE KEY-----\n";
const std::string lineaSecreta = "CLAVE-PRIVADA-DE-PRUEBA";
const std::string certPemSqliteCertificados =
    "-----BEGIN CERTIFICATE-----\nCERT\n-----END CERTIFICATE-----\n";

std::string esquema() {
    QFile f(qxtest::archivoEsquema());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// An embedded backend on quexal.db of `carpetaDb`, whose installation lives in
// `carpetaInstalacion` (its preferences file holds the installation's key).
std::unique_ptr<qx::SqliteBackend>
abrirSqliteCertificados(const QString &carpetaDb, const QString &carpetaInstalacion,
                        const std::string &ddl = esquema(),
                        std::shared_ptr<qx::AlmacenCredenciales> almacen = nullptr) {
    qx::SqliteBackendOptions o;
    o.almacenCredenciales = std::move(almacen);
    o.rutaBaseDatos = QDir(carpetaDb).filePath("quexal.db").toStdString();
    o.esquemaDdl = ddl;
    o.carpetaDatos = carpetaInstalacion.toStdString();
    o.restaurarSesion = false;
    return std::make_unique<qx::SqliteBackend>(o);
}

QByteArray contenido(const QString &ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of the folder that holds the secret's text.
QStringList archivosConSecreto(const QString &carpeta) {
    QStringList con;
    for (const QString &n : QDir(carpeta).entryList(QDir::Files))
        if (contenido(carpeta + "/" + n).contains(QByteArray::fromStdString(lineaSecreta)))
            con << n;
    return con;
}

int modoSqliteCertificados(const QString &ruta) {
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

void alta(qx::SqliteBackend &b, const std::string &empresa) {
    qxtest::esperar(b.insert("empresas", Json{{"id", empresa}}));
}

Json guardar(qx::SqliteBackend &b, const std::string &empresa, const std::string &cert,
             const std::string &clave) {
    return qxtest::esperar(
        b.rpc("guardar_verifactu_certs",
              Json{{"p_empresa_id", empresa}, {"p_cert_pem", cert}, {"p_key_pem", clave}}));
}

Json leerSqliteCertificados(qx::SqliteBackend &b, const std::string &empresa) {
    return qxtest::esperar(b.rpc("get_verifactu_certs", Json{{"p_empresa_id", empresa}}));
}

// The error a call gives (code and text), or "ok".
template <class F> QString errorDe(F &&f) {
    try {
        f();
        return "ok";
    } catch (const qx::BackendError &e) {
        return QString::fromStdString(e.code() + " " + e.message());
    }
}

// The installation's key as its preferences file holds it, if it does.
std::optional<std::string> claveEnPreferencias(const QString &carpeta) {
    return qx::PreferenciasArchivo(qx::archivoPreferencias(carpeta))
        .leerTexto(qx::sqlite::claveCertificadosInstalacion);
}

void copiarCarpeta(const QString &desde, const QString &hacia) {
    QDir().mkpath(hacia);
    for (const QString &n : QDir(desde).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(desde + "/" + n, hacia + "/" + n);
}

// The saved accounts' device key and the hosted backend's kept session, as the program
// keeps them: through the data folder's keys with the system's store.
const QString claveDispositivo = QStringLiteral("qx_cipher_key_v1");
qx::SesionGuardada sesionAlojada(const QString &carpeta, qx::ClavesCarpetaDatos &claves) {
    return qx::SesionGuardada(carpeta, QStringLiteral("sesion_supabase.bin"),
                              QStringLiteral("clave_sesion_supabase.bin"), &claves);
}

// `--certificado guardar|leer CARPETA EMPRESA`: a process of its own (its own home and
// credential store, as another computer would have) opens that data folder with the
// system's store, as the program does. "guardar" stores the company's certificate, signs
// in (a session kept on the device), keeps a hosted session and makes the saved accounts'
// device key, and prints "guardado" and the key in hex. "leer" prints what came back:
// "sesion=guardada|ninguna", "alojada=guardada|ninguna", "dispositivo=<hex>|ninguna", then
// "clave=<PEM>" or "error=<code text>". The test's own process never talks to a store:
// GLib ends a process whose session bus goes away.
int hijoCertificado(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString carpeta = a.at(3);
    const std::string empresa = a.at(4).toStdString();
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = QDir(carpeta).filePath("quexal.db").toStdString();
    o.esquemaDdl = esquema();
    o.carpetaDatos = carpeta.toStdString();
    o.almacenCredenciales = qx::almacenCredencialesDelSistema();
    qx::SqliteBackend b(o);
    qx::ClavesCarpetaDatos claves(carpeta, qx::almacenCredencialesDelSistema());
    const bool guardando = a.at(2) == "guardar";
    const std::optional<QByteArray> dispositivo = claves.clave(claveDispositivo, guardando);
    if (guardando) {
        const QString r = errorDe([&] {
            alta(b, empresa);
            guardar(b, empresa, certPemSqliteCertificados, clavePemSqliteCertificados);
            b.crearCuenta("caja@bar.es", "secreto-largo");
            qxtest::esperar(b.signInWithPassword("caja@bar.es", "secreto-largo"));
            sesionAlojada(carpeta, claves).guardar(Json{{"refresh_token", "alojado"}});
        });
        std::printf("%s\n", r == "ok" ? "guardado" : qPrintable("error=" + r));
        std::printf("dispositivo=%s\n", dispositivo ? dispositivo->toHex().constData() : "ninguna");
        return 0;
    }
    std::printf("sesion=%s\n", b.currentSession() ? "guardada" : "ninguna");
    std::printf("alojada=%s\n", sesionAlojada(carpeta, claves).cargar() ? "guardada" : "ninguna");
    std::printf("dispositivo=%s\n", dispositivo ? dispositivo->toHex().constData() : "ninguna");
    const QString r = errorDe([&] {
        const Json filas = leerSqliteCertificados(b, empresa);
        std::printf("clave=%s\n", filas.at(0).value("key_pem", "").c_str());
    });
    if (r != "ok") std::printf("error=%s\n", qPrintable(r));
    return 0;
}

QString enOtroProceso(const char *modo, const QString &carpeta, const std::string &empresa,
                      const QProcessEnvironment &entorno) {
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {"--certificado", modo, carpeta, QString::fromStdString(empresa)});
    const bool acabo = p.waitForFinished(60000);
    const QString salida = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // A child that did not end with exit 0 (a crash, a sanitizer's report) fails the test
    // that compares what it printed.
    if (!acabo || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("proceso hijo fallido (%1, código %2)\n")
                   .arg(acabo ? QStringLiteral("terminó") : QStringLiteral("no terminó"))
                   .arg(p.exitCode()) +
               salida;
    return salida;
}

}  // namespace

class TestSqliteCertificados : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guardaCifradoYDevuelveLaClave() {
        const QString carpeta = qxtest::carpetaTemporal() + "/instalacion";
        const std::string empresa = qx::nuevoUuid(), otra = qx::nuevoUuid();
        {
            auto b = abrirSqliteCertificados(carpeta, carpeta);
            alta(*b, empresa);
            alta(*b, otra);
            guardar(*b, empresa, certPemSqliteCertificados, clavePemSqliteCertificados);

            const Json filas = leerSqliteCertificados(*b, empresa);
            QCOMPARE(filas.size(), 1u);
            QCOMPARE(filas.at(0).value("cert_pem", ""), certPemSqliteCertificados);
            QCOMPARE(filas.at(0).value("key_pem", ""), clavePemSqliteCertificados);
            QCOMPARE(leerSqliteCertificados(*b, otra), Json::array());

            // The row holds only the encrypted form.
            const Json fila = qxtest::esperar(
                b->select(qx::Query("verifactu_certificados").eq("empresa_id", empresa)));
            const std::string cifrada = fila.at(0).value("key_pem_cifrada", "");
            QVERIFY(QString::fromStdString(cifrada).startsWith("gcm1."));
            QVERIFY(fila.dump().find(lineaSecreta) == std::string::npos);
            QVERIFY(fila.at(0).find("key_pem") == fila.at(0).end());

            // Replaced, not added: storing again gives the new pair.
            guardar(*b, empresa, certPemSqliteCertificados, clavePemSqliteCertificados + "\n");
            QCOMPARE(leerSqliteCertificados(*b, empresa).at(0).value("key_pem", ""),
                     clavePemSqliteCertificados + "\n");

            // Moved to another company's row, the value does not decrypt there.
            qxtest::esperar(
                b->insert("verifactu_certificados", Json{{"empresa_id", otra},
                                                         {"cert_pem", certPemSqliteCertificados},
                                                         {"key_pem_cifrada", cifrada}}));
            const QString error = errorDe([&] { leerSqliteCertificados(*b, otra); });
            QVERIFY2(error.startsWith("P0001 "), qPrintable(error));
            QVERIFY(!error.contains(QString::fromStdString(lineaSecreta)));
        }
        // Neither the database (with its journal files) nor the preferences hold the key.
        QCOMPARE(archivosConSecreto(carpeta), QStringList());
        const QString prefs = qx::archivoPreferencias(carpeta);
        QCOMPARE(modoSqliteCertificados(prefs), 0600);
        qx::PreferenciasArchivo p(prefs);
        const auto guardada = p.leerTexto(qx::sqlite::claveCertificadosInstalacion);
        QVERIFY(guardada);
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(*guardada)).size(), 32);

        // The same database opened by another installation (another key) gives no key.
        const QString ajena = qxtest::carpetaTemporal() + "/otra";
        auto b = abrirSqliteCertificados(carpeta, ajena);
        QVERIFY(errorDe([&] { leerSqliteCertificados(*b, empresa); }).startsWith("P0001 "));
        // ... and the installation that stored it still does, after reopening.
        auto propia = abrirSqliteCertificados(carpeta, carpeta);
        QCOMPARE(leerSqliteCertificados(*propia, empresa).at(0).value("key_pem", ""),
                 clavePemSqliteCertificados + "\n");
    }

    // The key lives in the user's credential store: the data folder keeps none, and a copy
    // of the folder taken to another place and another home (with no store, or with a
    // store of its own) opens nothing, while the store's own user still opens it.
    void claveEnElAlmacenDelSistema() {
        qxtest::LlaveroPrueba llavero;
        QVERIFY2(llavero.listo(), "no arrancó el llavero de prueba (dbus-daemon, gnome-keyring)");
        const QString carpeta = qxtest::carpetaTemporal() + "/tienda";
        const std::string empresa = qx::nuevoUuid();
        const QString guardado = enOtroProceso("guardar", carpeta, empresa, llavero.entorno());
        QVERIFY2(guardado.startsWith("guardado\ndispositivo="), qPrintable(guardado));
        const QString dispositivo = guardado.section('\n', 1);
        QCOMPARE(dispositivo.size(), int(QStringLiteral("dispositivo=").size() + 64));
        QCOMPARE(claveEnPreferencias(carpeta), std::nullopt);
        QCOMPARE(
            qx::PreferenciasArchivo(qx::archivoPreferencias(carpeta)).leerTexto(claveDispositivo),
            std::nullopt);
        QVERIFY(QFile::exists(carpeta + "/sesion.bin"));
        QVERIFY(QFile::exists(carpeta + "/sesion_supabase.bin"));
        QVERIFY(!QFile::exists(carpeta + "/clave_sesion.bin"));
        QVERIFY(!QFile::exists(carpeta + "/clave_sesion_supabase.bin"));
        QCOMPARE(archivosConSecreto(carpeta), QStringList());
        // The store's own user opens it (and gets both saved sessions and the device key back).
        QCOMPARE(enOtroProceso("leer", carpeta, empresa, llavero.entorno()),
                 QString::fromStdString("sesion=guardada\nalojada=guardada\n" +
                                        dispositivo.toStdString() +
                                        "\nclave=" + clavePemSqliteCertificados)
                     .trimmed());

        const QString copia = qxtest::carpetaTemporal() + "/copia-de-la-tienda";
        copiarCarpeta(carpeta, copia);
        const QString nada = "sesion=ninguna\nalojada=ninguna\ndispositivo=ninguna\n"
                             "error=P0001 Esta instalación no tiene la clave";
        QTemporaryDir otraCasa;
        QProcessEnvironment sinAlmacen = QProcessEnvironment::systemEnvironment();
        sinAlmacen.insert("HOME", otraCasa.path());
        sinAlmacen.insert("XDG_DATA_HOME", otraCasa.filePath("share"));
        sinAlmacen.insert("XDG_RUNTIME_DIR", otraCasa.path());
        sinAlmacen.remove("DBUS_SESSION_BUS_ADDRESS");
        sinAlmacen.remove("DISPLAY");
        const QString sinNada = enOtroProceso("leer", copia, empresa, sinAlmacen);
        QVERIFY2(sinNada.startsWith(nada), qPrintable(sinNada));
        qxtest::LlaveroPrueba otroLlavero;
        QVERIFY(otroLlavero.listo());
        const QString conOtro = enOtroProceso("leer", copia, empresa, otroLlavero.entorno());
        QVERIFY2(conOtro.startsWith(nada), qPrintable(conOtro));
        QVERIFY(!conOtro.contains(QString::fromStdString(lineaSecreta)));
    }

    // A key kept in the folder (made where no store answered, or by an earlier version)
    // moves into the store once one answers; while the store is silent afterwards no second
    // key is made in the folder, and the certificate opens again when it answers.
    void claveDeLaCarpetaPasaAlAlmacen() {
        const QString carpeta = qxtest::carpetaTemporal() + "/migrada";
        const std::string empresa = qx::nuevoUuid();
        auto almacen = std::make_shared<qx::AlmacenCredencialesMemoria>();
        almacen->disponible = false;
        {
            auto b = abrirSqliteCertificados(carpeta, carpeta, esquema(), almacen);
            alta(*b, empresa);
            guardar(*b, empresa, certPemSqliteCertificados, clavePemSqliteCertificados);
        }
        const std::optional<std::string> enCarpeta = claveEnPreferencias(carpeta);
        QVERIFY(enCarpeta);
        almacen->disponible = true;
        auto leerCon = [&] {
            auto b = abrirSqliteCertificados(carpeta, carpeta, esquema(), almacen);
            return errorDe([&] {
                QCOMPARE(leerSqliteCertificados(*b, empresa).at(0).value("key_pem", ""),
                         clavePemSqliteCertificados);
            });
        };
        QCOMPARE(leerCon(), QString("ok"));
        QCOMPARE(claveEnPreferencias(carpeta), std::nullopt);
        QCOMPARE(almacen->entradas().size(), 1u);
        QCOMPARE(almacen->entradas().begin()->second,
                 QByteArray::fromBase64(QByteArray::fromStdString(*enCarpeta)));

        almacen->disponible = false;
        {
            auto b = abrirSqliteCertificados(carpeta, carpeta, esquema(), almacen);
            QVERIFY(errorDe([&] { leerSqliteCertificados(*b, empresa); }).startsWith("P0001 "));
            QVERIFY(errorDe([&] {
                        guardar(*b, empresa, certPemSqliteCertificados, "OTRA");
                    }).startsWith("P0001 "));
        }
        QCOMPARE(claveEnPreferencias(carpeta), std::nullopt);
        almacen->disponible = true;
        QCOMPARE(leerCon(), QString("ok"));
    }

    void parametrosObligatorios_data() {
        QTest::addColumn<QString>("cert");
        QTest::addColumn<QString>("clave");
        QTest::newRow("sin certificado") << ""
                                         << "CLAVE";
        QTest::newRow("sin clave") << "CERT"
                                   << "";
    }
    void parametrosObligatorios() {
        QFETCH(QString, cert);
        QFETCH(QString, clave);
        const QString carpeta = qxtest::carpetaTemporal();
        auto b = abrirSqliteCertificados(carpeta, carpeta);
        const std::string empresa = qx::nuevoUuid();
        alta(*b, empresa);
        QVERIFY(errorDe([&] {
                    guardar(*b, empresa, cert.toStdString(), clave.toStdString());
                }).startsWith("23502 "));
        QCOMPARE(leerSqliteCertificados(*b, empresa), Json::array());
    }

    // A file written when the key was a clear column: opening it encrypts the key.
    void claveEnClaroDeUnArchivoAnterior() {
        const std::string actual = esquema();
        std::string antiguo = actual;
        const std::string nueva = "key_pem_cifrada text", vieja = "key_pem text";
        const auto pos = antiguo.find(nueva);
        QVERIFY(pos != std::string::npos);
        antiguo.replace(pos, nueva.size(), vieja);

        const QString carpeta = qxtest::carpetaTemporal() + "/anterior";
        const std::string empresa = qx::nuevoUuid();
        {
            auto b = abrirSqliteCertificados(carpeta, carpeta, antiguo);
            alta(*b, empresa);
            qxtest::esperar(
                b->insert("verifactu_certificados", Json{{"empresa_id", empresa},
                                                         {"cert_pem", certPemSqliteCertificados},
                                                         {"key_pem", clavePemSqliteCertificados}}));
        }
        auto b = abrirSqliteCertificados(carpeta, carpeta);
        QCOMPARE(leerSqliteCertificados(*b, empresa).at(0).value("key_pem", ""),
                 clavePemSqliteCertificados);
        b.reset();
        auto limpio = abrirSqliteCertificados(carpeta, carpeta, antiguo);
        const Json fila = qxtest::esperar(limpio->select(qx::Query("verifactu_certificados")));
        QCOMPARE(fila.at(0).value("key_pem", Json()), Json());
    }
};

int main(int argc, char **argv) {
    if (argc >= 5 && QByteArray(argv[1]) == "--certificado") return hijoCertificado(argc, argv);
    QCoreApplication app(argc, argv);
    TestSqliteCertificados prueba;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prueba, argc, argv);
}
#include "test_sqlite_certificados.moc"
