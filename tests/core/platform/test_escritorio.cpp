// Whether the system can open a link: web addresses always; another scheme when
// xdg-mime names a handler for it, asked while the event loop goes on (a slow answer
// does not hold the screen) and given up after two seconds. A stand-in xdg-mime first
// in PATH answers as the real one does: the desktop file's name, or nothing. The slow
// stand-in answers only once the event loop has turned while it runs (a timer of the
// test leaves it a mark), and the one that does not answer in time answers later with
// a handler, which must not count.

#include "core/platform/escritorio.h"
#include "support/soporte.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestEscritorio : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QByteArray path_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        path_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + path_);
    }
    void cleanupTestCase() { qputenv("PATH", path_); }

    // An appointment for the calendar is written into the user's documents, under
    // «Quexal/Citas», not into a temporary folder.
    void citaEnLaCarpetaDelUsuario() {
        QStandardPaths::setTestModeEnabled(true);
        const QString documentos =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(qx::carpetaCitas(), QDir(documentos).filePath(QStringLiteral("Quexal/Citas")));
        const QString ruta = qx::escribirCita({QStringLiteral("Cita"),
                                               {},
                                               {},
                                               QDateTime(QDate(2026, 5, 6), QTime(17, 30)),
                                               QDateTime(QDate(2026, 5, 6), QTime(18, 30)),
                                               false},
                                              qx::carpetaCitas());
        QVERIFY(ruta.startsWith(qx::carpetaCitas() + QLatin1Char('/') + QStringLiteral("cita_")));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("BEGIN:VCALENDAR"));
        f.remove();
        QStandardPaths::setTestModeEnabled(false);
    }

    void puedeAbrir_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("respuesta");  // the stand-in's script body
        QTest::addColumn<bool>("puede");
        QTest::addColumn<bool>("preguntado");
        QTest::newRow("web sin preguntar")
            << "https://wa.me/34600123456" << QByteArray("exit 1") << true << false;
        QTest::newRow("con manejador")
            << "whatsapp://send?phone=34600123456"
            << QByteArray("while [ ! -e SEGUIR ]; do sleep 0.02; done; echo whatsapp.desktop")
            << true << true;
        QTest::newRow("sin manejador")
            << "whatsapp://send?phone=34600123456" << QByteArray("") << false << true;
        QTest::newRow("falla") << "tel:600123456" << QByteArray("echo x; exit 4") << false << true;
        QTest::newRow("no contesta")
            << "tel:600123456" << QByteArray("sleep 30; echo tel.desktop") << false << true;
        QTest::newRow("no valida") << "" << QByteArray("echo x") << false << false;
    }
    void puedeAbrir() {
        QFETCH(QString, url);
        QFETCH(QByteArray, respuesta);
        QFETCH(bool, puede);
        QFETCH(bool, preguntado);
        const QString marca = dir_.filePath(QStringLiteral("preguntado"));
        QFile::remove(marca);
        QFile f(dir_.filePath(QStringLiteral("xdg-mime")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QString seguir = dir_.filePath(QStringLiteral("seguir"));
        QFile::remove(seguir);
        respuesta.replace("SEGUIR", "'" + QFile::encodeName(seguir) + "'");
        f.write("#!/bin/sh\necho \"$*\" > '" + QFile::encodeName(marca) + "'\n" + respuesta + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        // The event loop's first turn while the answer is awaited leaves the mark the slow
        // stand-in waits for.
        QTimer latido;
        latido.setSingleShot(true);
        connect(&latido, &QTimer::timeout, this, [&] {
            QFile m(seguir);
            QVERIFY(m.open(QIODevice::WriteOnly));
        });
        latido.start(0);
        QCOMPARE(qxtest::esperar(qx::escritorio().puedeAbrir(QUrl(url))), puede);
        QCOMPARE(QFile::exists(marca), preguntado);
        if (!preguntado) return;
        QFile m(marca);
        QVERIFY(m.open(QIODevice::ReadOnly));
        QCOMPARE(m.readAll().trimmed(),
                 "query default x-scheme-handler/" + QUrl(url).scheme().toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestEscritorio)
#include "test_escritorio.moc"
