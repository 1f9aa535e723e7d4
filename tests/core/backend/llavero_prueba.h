#pragma once
// A credential store of its own for a test: a private D-Bus session (dbus-daemon) with a
// GNOME keyring daemon on it, its login keyring made and unlocked with a known password,
// in a home folder of its own. `entorno()` is what a process needs to use it.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace qxtest {

class LlaveroPrueba {
public:
    LlaveroPrueba() {
        QDir(casa_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(casa_.filePath(QStringLiteral("run")), QFileDevice::ReadOwner |
                                                                         QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner);
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            return;
        bus_.setProgram(QStringLiteral("dbus-daemon"));
        bus_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
        bus_.start();
        while (direccion_.isEmpty() && bus_.waitForReadyRead(5000))
            direccion_ = QString::fromUtf8(bus_.readLine()).trimmed();
        if (direccion_.isEmpty()) return;
        llavero_.setProcessEnvironment(entorno());
        llavero_.setProgram(QStringLiteral("gnome-keyring-daemon"));
        llavero_.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")});
        llavero_.start();
        if (!llavero_.waitForStarted(5000)) return;
        llavero_.write("clave-del-llavero");
        llavero_.closeWriteChannel();
        listo_ = esperarServicio();
    }
    ~LlaveroPrueba() {
        for (QProcess *p : {&llavero_, &bus_}) {
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(3000);
        }
    }

    // Whether the keyring answers on the bus.
    bool listo() const { return listo_; }
    QString casa() const { return casa_.path(); }
    QString direccion() const { return direccion_; }

    // The environment of a process of this home and this store.
    QProcessEnvironment entorno() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), casa_.path());
        e.insert(QStringLiteral("XDG_DATA_HOME"), casa_.filePath(QStringLiteral("share")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), casa_.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), casa_.filePath(QStringLiteral("run")));
        e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), direccion_);
        e.remove(QStringLiteral("DISPLAY"));
        return e;
    }

private:
    // The keyring owns its name on the bus once it is ready; before that a call would
    // start another one through D-Bus activation, locked.
    bool esperarServicio() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && llavero_.state() == QProcess::Running) {
            QProcess consulta;
            consulta.setProcessEnvironment(entorno());
            consulta.start(QStringLiteral("dbus-send"),
                           {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                            QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                            QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                            QStringLiteral("string:org.freedesktop.secrets")});
            consulta.waitForFinished(3000);
            if (consulta.readAllStandardOutput().contains("boolean true")) return true;
            llavero_.waitForFinished(20);
        }
        return false;
    }

    QTemporaryDir casa_;
    QProcess bus_;
    QProcess llavero_;
    QString direccion_;
    bool listo_ = false;
};

}  // namespace qxtest
