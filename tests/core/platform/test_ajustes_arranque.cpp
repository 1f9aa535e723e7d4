/*
 * Checks that the start-up settings come from an INI file and from environment variables, with the
 * variables taking precedence. The tests hand cargar a path and their own QProcessEnvironment, so
 * the variables under test are set on that object and not in the process. Where a value has both
 * sources, it is loaded first with an empty environment, to prove the file is read, and then again
 * with the variable inserted while the file stays in place.
 */
#include "core/platform/ajustes_arranque.h"
#include "support/soporte.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestAjustesArranque : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One file with three groups is loaded twice. The second load adds two variables, and the
    // values they replace are different strings in the file, so a match can only come from the
    // environment.
    void archivoYEntorno() {
        const QString ruta = QDir(qxtest::carpetaTemporal()).filePath(QStringLiteral("quexal.ini"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[backend]\nurl=https://ejemplo.supabase.co\nclave_publica=clave-del-archivo\n"
                "[soporte]\nemail=soporte@ejemplo.es\nnombre=Soporte\n"
                "[verifactu]\naeat_preproduccion=https://pre.aeat.ejemplo\naeat_produccion=https://"
                "aeat.ejemplo\n");
        // Closing flushes the text to disk; cargar opens the file by its path and could otherwise
        // read it incomplete.
        f.close();

        QProcessEnvironment entorno;
        auto a = qx::AjustesArranque::cargar(ruta, entorno);
        QCOMPARE(a.supabaseUrl, QStringLiteral("https://ejemplo.supabase.co"));
        QCOMPARE(a.supabaseClave, QStringLiteral("clave-del-archivo"));
        QCOMPARE(a.soporteEmail, QStringLiteral("soporte@ejemplo.es"));
        QCOMPARE(a.aeatPreproduccion, QStringLiteral("https://pre.aeat.ejemplo"));
        QVERIFY(a.usaSupabase());

        // The environment wins over the file.
        entorno.insert(QStringLiteral("QUEXAL_SUPABASE_KEY"), QStringLiteral("clave-del-entorno"));
        entorno.insert(QStringLiteral("QUEXAL_AEAT_PRODUCCION"),
                       QStringLiteral("https://aeat.entorno"));
        a = qx::AjustesArranque::cargar(ruta, entorno);
        QCOMPARE(a.aeatProduccion, QStringLiteral("https://aeat.entorno"));
        QCOMPARE(a.supabaseClave, QStringLiteral("clave-del-entorno"));
    }

    void sinAjustesSeUsaElServidorIntegrado() {
        // A path that does not exist is no error: loading still returns settings, just without a
        // usable server.
        const auto a = qx::AjustesArranque::cargar(QStringLiteral("/no/existe/quexal.ini"),
                                                   QProcessEnvironment());
        QVERIFY(!a.usaSupabase());
        // An address without a key is not enough.
        QProcessEnvironment e;
        e.insert(QStringLiteral("QUEXAL_SUPABASE_URL"), QStringLiteral("https://x.supabase.co"));
        QVERIFY(!qx::AjustesArranque::cargar(QStringLiteral("/no/existe"), e).usaSupabase());
    }

    // The producer's data of the responsible declaration: each from its file key, and
    // its variable over it.
    void declaracion_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("variable");
        // The index of the expected member in the campos table of declaracion(). A new row needs
        // its member added there at the same position.
        QTest::addColumn<int>("campo");
        QTest::newRow("nombre") << "productor_nombre"
                                << "QUEXAL_PRODUCTOR_NOMBRE" << 0;
        QTest::newRow("nif") << "productor_nif"
                             << "QUEXAL_PRODUCTOR_NIF" << 1;
        QTest::newRow("dirección 1") << "productor_direccion1"
                                     << "QUEXAL_PRODUCTOR_DIRECCION1" << 2;
        QTest::newRow("dirección 2") << "productor_direccion2"
                                     << "QUEXAL_PRODUCTOR_DIRECCION2" << 3;
        QTest::newRow("fecha y lugar") << "fecha_lugar"
                                       << "QUEXAL_DECLARACION_FECHA_LUGAR" << 4;
        QTest::newRow("web") << "web"
                             << "QUEXAL_PRODUCTOR_WEB" << 5;
        QTest::newRow("email") << "email"
                               << "QUEXAL_PRODUCTOR_EMAIL" << 6;
    }
    void declaracion() {
        QFETCH(QString, clave);
        QFETCH(QString, variable);
        QFETCH(int, campo);
        // Pointers to members let one test body read a different field in each row: with campo 1,
        // a.*campos[campo] is a.productorNif.
        static const QString qx::AjustesArranque::*const campos[] = {
            &qx::AjustesArranque::productorNombre,       &qx::AjustesArranque::productorNif,
            &qx::AjustesArranque::productorDireccion1,   &qx::AjustesArranque::productorDireccion2,
            &qx::AjustesArranque::declaracionFechaLugar, &qx::AjustesArranque::productorWeb,
            &qx::AjustesArranque::productorEmail};
        const QString ruta =
            QDir(qxtest::carpetaTemporal()).filePath(QStringLiteral("declaracion.ini"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The blanks around the value are deliberate: "productor_nif= del archivo " must load as
        // "del archivo", trimmed at both ends. Opening with WriteOnly truncates, so the file holds
        // just this row's key.
        f.write(("[declaracion]\n" + clave + "= del archivo \n").toUtf8());
        f.close();
        QProcessEnvironment entorno;
        auto a = qx::AjustesArranque::cargar(ruta, entorno);
        QCOMPARE(a.*campos[campo], QStringLiteral("del archivo"));
        entorno.insert(variable, QStringLiteral("del entorno"));
        a = qx::AjustesArranque::cargar(ruta, entorno);
        QCOMPARE(a.*campos[campo], QStringLiteral("del entorno"));
    }

    void archivoIndicadoPorVariable() {
        QProcessEnvironment e;
        // The file is not created here: the path in the variable comes back unchanged.
        e.insert(QStringLiteral("QUEXAL_CONFIG"), QStringLiteral("/tmp/otro.ini"));
        QCOMPARE(qx::AjustesArranque::archivoPorDefecto(e), QStringLiteral("/tmp/otro.ini"));
    }
};

QTEST_GUILESS_MAIN(TestAjustesArranque)
#include "test_ajustes_arranque.moc"
