#pragma once
// A private CUPS scheduler for the printing tests (scripts/cups-test-server.sh): every
// folder and its only socket in a temporary folder, CUPS_SERVER pointed at it for this
// process, so lp, lpadmin and Qt print support talk to it and to nothing else. Queues
// deliver to a listener of the test on 127.0.0.1, as a network receipt printer would.
// The scheduler is stopped and its folder removed when the object goes.
//
// CUPS_SERVER must be set before this process first asks CUPS anything (the library
// keeps the server it first used), so start the scheduler in initTestCase.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace qxtest::cups {

inline QString guion() { return QStringLiteral(QUEXAL_SOURCE_DIR "/scripts/cups-test-server.sh"); }

// Runs a program with an argument list; returns its exit code (-1 when it did not run).
inline int ejecutar(const QString &programa, const QStringList &argumentos,
                    QString *salida = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForStarted(5000)) return -1;
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    if (salida) *salida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class ServidorCups {
public:
    ServidorCups() = default;
    ServidorCups(const ServidorCups &) = delete;
    ServidorCups &operator=(const ServidorCups &) = delete;
    ~ServidorCups() {
        if (!carpeta_.isEmpty())
            ejecutar(QStringLiteral("bash"), {guion(), QStringLiteral("parar"), carpeta_});
    }

    // Why the scheduler cannot run here, or empty when it can.
    static QString motivoParaNoPoder() {
#ifndef Q_OS_UNIX
        return QStringLiteral("el planificador CUPS de pruebas solo se arranca en Linux");
#else
        if (!QFileInfo(QStringLiteral("/usr/sbin/cupsd")).isExecutable() &&
            QStandardPaths::findExecutable(QStringLiteral("cupsd")).isEmpty())
            return QStringLiteral("falta cupsd (paquete cups)");
        for (const char *p : {"lp", "lpadmin"})
            if (QStandardPaths::findExecutable(QLatin1String(p)).isEmpty() &&
                QStandardPaths::findExecutable(QLatin1String(p), {QStringLiteral("/usr/sbin")})
                    .isEmpty())
                return QStringLiteral("falta %1 (paquetes cups-client, cups)")
                    .arg(QLatin1String(p));
        if (::geteuid() != 0)
            return QStringLiteral("cupsd de pruebas necesita root (se ejecuta como lp)");
        if (!::getpwnam("lp")) return QStringLiteral("no existe el usuario lp");
        return {};
#endif
    }

    bool iniciar(QString &error) {
        QString salida;
        if (ejecutar(QStringLiteral("bash"), {guion(), QStringLiteral("iniciar")}, &salida) != 0) {
            error = QStringLiteral("cupsd no arrancó: ") + salida;
            return false;
        }
        const QStringList lineas = salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lineas.size() < 2 || !lineas.at(1).startsWith(QLatin1String("CUPS_SERVER="))) {
            error = QStringLiteral("respuesta inesperada del guion: ") + salida;
            return false;
        }
        carpeta_ = lineas.at(0).trimmed();
        socket_ = lineas.at(1).mid(12).trimmed();
        qputenv("CUPS_SERVER", socket_.toLocal8Bit());
        return true;
    }

    // A queue `nombre` delivering to 127.0.0.1:`puerto`.
    bool anadirCola(const QString &nombre, quint16 puerto, QString &error,
                    bool predeterminada = false) {
        QString salida;
        const QString lpadmin = programa(QStringLiteral("lpadmin"));
        if (ejecutar(lpadmin,
                     {QStringLiteral("-p"), nombre, QStringLiteral("-v"),
                      QStringLiteral("socket://127.0.0.1:%1").arg(puerto), QStringLiteral("-E")},
                     &salida) != 0) {
            error = QStringLiteral("lpadmin falló: ") + salida;
            return false;
        }
        if (predeterminada && ejecutar(lpadmin, {QStringLiteral("-d"), nombre}, &salida) != 0) {
            error = QStringLiteral("lpadmin -d falló: ") + salida;
            return false;
        }
        return true;
    }

    QString carpeta() const { return carpeta_; }

    static QString programa(const QString &nombre) {
        QString r = QStandardPaths::findExecutable(nombre);
        if (r.isEmpty()) r = QStandardPaths::findExecutable(nombre, {QStringLiteral("/usr/sbin")});
        return r;
    }

private:
    QString carpeta_;
    QString socket_;
};

// A network printer stand-in: keeps what each connection sent, one job per connection.
class Receptor : public QObject {
public:
    bool escuchar() {
        QObject::connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = servidor_.nextPendingConnection()) {
                auto *datos = new QByteArray;
                QObject::connect(s, &QTcpSocket::readyRead, s,
                                 [s, datos] { *datos += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, this, [this, s, datos] {
                    *datos += s->readAll();
                    trabajos_.push_back(*datos);
                    delete datos;
                    s->deleteLater();
                });
            }
        });
        return servidor_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 puerto() const { return servidor_.serverPort(); }
    const std::vector<QByteArray> &trabajos() const { return trabajos_; }
    // Waits up to `ms` for the next job (one more than already taken); empty on timeout.
    QByteArray esperarTrabajo(int ms = 15000) {
        const size_t previo = tomados_;
        QElapsedTimer t;
        t.start();
        while (trabajos_.size() <= previo && t.elapsed() < ms) QTest::qWait(20);
        if (trabajos_.size() <= previo) return {};
        return trabajos_[tomados_++];
    }
    // Nothing more arrives within `ms`.
    bool nadaMas(int ms = 1500) {
        QTest::qWait(ms);
        return trabajos_.size() == tomados_;
    }

private:
    QTcpServer servidor_;
    std::vector<QByteArray> trabajos_;
    size_t tomados_ = 0;
};

// Skips the test case when there is no scheduler outside CI, fails it in CI.
#define QXTEST_CUPS_REQUERIDO()                                                                    \
    do {                                                                                           \
        const QString motivo_ = qxtest::cups::ServidorCups::motivoParaNoPoder();                   \
        if (!motivo_.isEmpty()) {                                                                  \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL(qPrintable(QStringLiteral("Sin planificador CUPS en CI: ") + motivo_));      \
            QSKIP(qPrintable(QStringLiteral("Sin planificador CUPS para probar: ") + motivo_));    \
        }                                                                                          \
    } while (false)

}  // namespace qxtest::cups
