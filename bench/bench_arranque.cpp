// Start-up: from starting the program (as main starts it, with its own data folder) to the
// first painted frame of its sign-in screen, against a bare Qt Widgets program
// (ventana_desnuda.cpp) that shows one window with a label until its first painted frame.
// Both are child processes timed from their start to their exit, which each makes right
// after that first frame; the first run of each is a warm-up (the program's database made,
// files cached), and then they take turns. Prints the medians and their ratio (goal: at
// most 1.5) on the platform of the environment (QT_QPA_PLATFORM: offscreen by default,
// xcb under scripts/en-x11.sh).

#include "app/quexal_main.h"
#include "features/auth/login_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Ends the process right after the first paint of the sign-in screen, without running
// any teardown.
class VigiaPrimerFotograma : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint && !visto_ && o->isWidgetType()) {
            if (dentroDeAcceso(o)) {
                visto_ = true;
                QTimer::singleShot(0, [] {
                    std::fflush(stdout);
                    std::_Exit(0);
                });
            }
        }
        return false;
    }

private:
    // A widget of the sign-in screen (the screen itself paints nothing of its own).
    static bool dentroDeAcceso(QObject *o) {
        for (; o; o = o->parent())
            if (dynamic_cast<qx::LoginScreen *>(o)) return true;
        return false;
    }
    bool visto_ = false;
};

// Runs when the application object is made: the watch, and a limit in case the screen
// never shows.
void instalarVigia() {
    qApp->installEventFilter(new VigiaPrimerFotograma(qApp));
    QTimer::singleShot(30000, [] { std::_Exit(3); });
}

// Milliseconds from starting `programa` (with `argumentos`) to its exit; negative on failure.
double unaVez(const QString &programa, const QStringList &argumentos, const QString &casa) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", casa);
    env.insert("XDG_DATA_HOME", casa + "/datos");
    env.insert("XDG_CONFIG_HOME", casa + "/config");
    env.insert("XDG_CACHE_HOME", casa + "/cache");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer r;
    r.start();
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    return double(r.nsecsElapsed()) / 1e6;
}

// The median start-ups of the program and of the bare window, `veces` runs each after a
// warm-up of each, taken in turns: a change in the machine's load meanwhile weighs on both
// alike. Negative when one of them fails.
std::pair<double, double> medianasAlternadas(const QString &programa, const QStringList &argumentos,
                                             const QString &desnuda, const QString &casa,
                                             int veces) {
    if (unaVez(programa, argumentos, casa) < 0 || unaVez(desnuda, {}, casa) < 0) return {-1, -1};
    std::vector<double> t, r;
    for (int i = 0; i < veces; ++i) {
        const double ms = unaVez(programa, argumentos, casa);
        const double ref = unaVez(desnuda, {}, casa);
        if (ms < 0 || ref < 0) return {-1, -1};
        t.push_back(ms);
        r.push_back(ref);
    }
    std::sort(t.begin(), t.end());
    std::sort(r.begin(), r.end());
    return {t[t.size() / 2], r[r.size() / 2]};
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--hijo-quexal") == 0) {
        qAddPreRoutine(instalarVigia);
        return qx::quexalMain(1, argv);
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir casa;
    const QString aqui = QCoreApplication::applicationDirPath();
    const auto [quexal, desnudo] =
        medianasAlternadas(QCoreApplication::applicationFilePath(), {"--hijo-quexal"},
                           aqui + "/quexal_ventana_desnuda", casa.path(), 7);
    const QByteArray plataforma = qgetenv("QT_QPA_PLATFORM");
    if (quexal < 0 || desnudo < 0) {
        std::printf("arranque (%s): no se llegó al primer fotograma\n", plataforma.constData());
        return 1;
    }
    std::printf("%-58s Quexal %9.3f ms  referencia %9.3f ms  proporción %5.2f (meta ≤ 1.5)\n",
                qPrintable(QStringLiteral("arranque hasta la pantalla de acceso (%1)")
                               .arg(QString::fromLatin1(plataforma))),
                quexal, desnudo, quexal / desnudo);
    return 0;
}
