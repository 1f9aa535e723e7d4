// Start-up: from starting the program (as main starts it, with its own data folder) to the
// first painted frame of its sign-in screen, against a bare Qt Widgets program
// (ventana_desnuda.cpp) that loads the same shared libraries the program has loaded at its
// first frame (the list is taken from the program's warm-up run) and then shows one window
// with a label until its first painted frame. A second line compares the bare window with
// and without the libraries of the modules the program loads later (the network stack and
// the PDF viewer): what deferring them saves at each start.
// Both are child processes timed from their start to their exit, which each makes right
// after that first frame; the first run of each is a warm-up (the program's database made,
// files cached), and then they take turns. Prints the medians and their ratio (goal: at
// most 1.5) on the platform of the environment (QT_QPA_PLATFORM: offscreen by default,
// xcb under scripts/en-x11.sh).

#include "app/quexal_main.h"
#include "features/auth/login_screen.h"
#include "soporte_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Writes to the file named by QUEXAL_BENCH_BIBLIOTECAS, when set, the shared libraries mapped
// into this process, one path a line, this program's own file left out.
void escribirBibliotecasCargadas() {
    const QByteArray destino = qgetenv("QUEXAL_BENCH_BIBLIOTECAS");
    if (destino.isEmpty()) return;
    QFile mapas(QStringLiteral("/proc/self/maps"));
    if (!mapas.open(QIODevice::ReadOnly)) return;
    QStringList rutas;
    QSet<QString> vistas;
    const QString propio = QCoreApplication::applicationFilePath();
    for (const QByteArray &linea : mapas.readAll().split('\n')) {
        const int barra = linea.indexOf('/');
        if (barra < 0) continue;
        const QString ruta = QString::fromLocal8Bit(linea.mid(barra)).trimmed();
        if (!ruta.contains(QStringLiteral(".so")) || ruta == propio || vistas.contains(ruta))
            continue;
        vistas.insert(ruta);
        rutas << ruta;
    }
    QFile salida(QString::fromLocal8Bit(destino));
    if (salida.open(QIODevice::WriteOnly)) salida.write(rutas.join('\n').toLocal8Bit());
}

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
                    escribirBibliotecasCargadas();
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
double unaVez(const QString &programa, const QStringList &argumentos, const QString &casa,
              const QString &listaBibliotecas = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!listaBibliotecas.isEmpty()) env.insert("QUEXAL_BENCH_BIBLIOTECAS", listaBibliotecas);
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

struct Medianas {
    double a = -1, b = -1;
};

// The medians of `veces` runs of each of two programs, after a warm-up of each, taken in
// turns: a change in the machine's load meanwhile weighs on both alike. Negative when one of
// them fails.
Medianas medianasAlternadas(const std::function<double()> &a, const std::function<double()> &b,
                            int veces) {
    if (a() < 0 || b() < 0) return {};
    std::vector<double> ta, tb;
    for (int i = 0; i < veces; ++i) {
        ta.push_back(a());
        tb.push_back(b());
        if (ta.back() < 0 || tb.back() < 0) return {};
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    return {ta[ta.size() / 2], tb[tb.size() / 2]};
}

// Runs of each side after its warm-up. A start-up varies by a third from one process to the
// next on a quiet machine (the bare window against itself gave 34 and 48 ms in one run): with
// seven each, one run in three put the program's ratio past its goal with nothing changed.
constexpr int kProcesos = 15;

void informar(const QString &nombre, const char *a, double ta, const char *b, double tb) {
    std::printf("%-58s %s %9.3f ms  %s %9.3f ms  proporción %5.2f (meta ≤ 1.5) %s\n",
                qPrintable(nombre), a, ta, b, tb, ta / tb, qxbench::cumple(ta / tb, 1.5));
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
    const QString lista = casa.filePath(QStringLiteral("bibliotecas.txt"));
    const QString desnuda = aqui + QStringLiteral("/quexal_ventana_desnuda");
    // The warm-up of the program also writes the list of libraries it has loaded.
    if (unaVez(QCoreApplication::applicationFilePath(), {"--hijo-quexal"}, casa.path(), lista) < 0)
        return 1;
    auto programa = [&] {
        return unaVez(QCoreApplication::applicationFilePath(), {"--hijo-quexal"}, casa.path());
    };
    auto referencia = [&] { return unaVez(desnuda, {lista}, casa.path()); };
    auto conModulos = [&] {
        return unaVez(desnuda, {lista, QStringLiteral("--con-modulos")}, casa.path());
    };
    const Medianas m = medianasAlternadas(programa, referencia, kProcesos);
    const QString plataforma = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
    if (m.a < 0) {
        std::printf("arranque (%s): no se llegó al primer fotograma\n", qPrintable(plataforma));
        return 1;
    }
    std::printf("(del inicio del proceso a su primer fotograma pintado; %d procesos de cada lado "
                "tras uno de calentamiento, por turnos, la mediana)\n",
                kProcesos);
    informar(QStringLiteral("arranque hasta la pantalla de acceso (%1)").arg(plataforma), "Quexal",
             m.a, "referencia", m.b);
    const Medianas d = medianasAlternadas(conModulos, referencia, kProcesos);
    if (d.a > 0)
        std::printf("%-58s con ellas %9.3f ms  sin ellas %9.3f ms  ahorro %7.3f ms (informativo)\n",
                    qPrintable(QStringLiteral("  bibliotecas de red y visor de PDF diferidas (%1)")
                                   .arg(plataforma)),
                    d.a, d.b, d.a - d.b);
    return 0;
}
