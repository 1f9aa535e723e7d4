// Returning to the home screen (from the management menu) until it is drawn and its
// low-stock banner has its count, on the demo bar of scripts/crear-demo.sh with 5,000 products
// more (QUEXAL_BENCH_PRODUCTOS) in 40 families against the demo bar alone (goal: at most
// 1.2×). Each size runs in processes of their own, the program started as `main` starts it
// (programa_demo.h) and signed in, on a machine and data folder of its own; the
// sizes take turns, five processes each, and every figure is the median of the five
// medians. The banner shows nothing at either size (no product is short), so both sides
// draw the same page.

#include "app/programa.h"
#include "app/quexal_app.h"
#include "features/home/home_screen.h"
#include "programa_demo.h"
#include "soporte_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char *kArgumentoHijo = "--hijo-inicio";

// Milliseconds of one return home: the route built and shown, what it reads delivered,
// and the page drawn once.
double unaVuelta(qx::QuexalApp &app) {
    app.router().go(QStringLiteral("/gestion"));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return qxbench::ms([&] {
        app.router().go(QStringLiteral("/"));
        QWidget *pagina = app.router().paginaActual();
        // The banner's count (or the product list the banner streams) arrives queued.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        pagina->repaint();
    });
}

// In the child, on the machine under `raiz`: the program started as main starts it, signed
// in, its home shown; prints the median of 15 returns home after three to warm up.
int medirEnHijo(qxbench::AntesDeLaVentana antes) {
    qxbench::ProgramaComoMain p(std::move(antes));
    p.entrar(qxbench::CuentaDemo());
    std::vector<double> t;
    for (int i = -3; i < 15; ++i) {
        const double v = unaVuelta(p.app());
        if (i >= 0) t.push_back(v);
    }
    std::printf("%.4f\n", qxbench::mediana(t));
    std::fflush(stdout);
    std::_Exit(0);
}

int correr(const QString &orden, const QString &raiz, QByteArray *salida = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {orden, raiz});
    if (!p.waitForFinished(300000)) return -1;
    if (salida) *salida = p.readAllStandardOutput();
    return p.exitCode();
}

double enHijo(const QString &raiz) {
    QByteArray salida;
    if (correr(QString::fromLatin1(kArgumentoHijo), raiz, &salida) != 0) return -1;
    return salida.trimmed().split('\n').last().toDouble();
}

// A machine under `raiz` with the demo bar of scripts/crear-demo.sh and `productos`
// products more (a few under stock control, none short), this computer registered.
void prepararMaquina(const QString &raiz, int productos) {
    qxbench::maquinaEn(raiz);
    const std::string empresa = qxbench::crearDemo();
    if (productos > 0) {
        const auto b = qx::abrirBackendEmbebido(false);
        qxbench::sembrarCatalogo(*b, empresa, {}, [](qx::Producto &p, int n) {
            p.controlStock = n % 50 == 0;
            p.stockActual = 20;
            p.stockMinimo = 5;
        });
    }
    if (correr(QStringLiteral("--primer-acceso"), raiz) != 0)
        qxbench::abandonar(QStringLiteral("el primer acceso falló"));
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    const QString orden = argc > 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (orden == QLatin1String(kArgumentoHijo) || orden == QLatin1String("--primer-acceso")) {
        qxbench::maquinaEn(QString::fromLocal8Bit(argv[2]));
        qxbench::AntesDeLaVentana antes = qxbench::antesDeLaVentana();
        QApplication app(argc, argv);
        if (orden == QLatin1String(kArgumentoHijo)) return medirEnHijo(std::move(antes));
        qxbench::ProgramaComoMain p(std::move(antes));
        p.entrar(qxbench::CuentaDemo());
        return 0;
    }
    QApplication app(argc, argv);
    qx::prepararAplicacion();
    QTemporaryDir dir;
    const QString conProductos = dir.filePath(QStringLiteral("con")),
                  sinProductos = dir.filePath(QStringLiteral("sin"));
    prepararMaquina(conProductos, qxbench::productosCatalogo());
    prepararMaquina(sinProductos, 0);
    std::vector<double> con, sin;
    // Five processes a side: one return home is a few milliseconds, most of them painting,
    // and a busy machine moves a single process's median by more than the goal allows.
    for (int i = 0; i < 5; ++i) {
        con.push_back(enHijo(conProductos));
        sin.push_back(enHijo(sinProductos));
        if (con.back() < 0 || sin.back() < 0) {
            std::printf("volver al inicio: un proceso falló\n");
            return 1;
        }
    }
    std::printf("(el programa arrancado como main sobre la demo de crear-demo, con sus "
                "preferencias y sus servicios en segundo plano, con la sesión abierta: una "
                "máquina con %s productos más y otra sin ellos; 5 procesos por máquina)\n",
                qxbench::conPuntos(qxbench::productosCatalogo()).c_str());
    qxbench::informarFrenteAPorPasadas(("volver al inicio con " +
                                        qxbench::conPuntos(qxbench::productosCatalogo()) +
                                        " productos (frente a ninguno)")
                                           .c_str(),
                                       con, sin, 1.2);
    return 0;
}
