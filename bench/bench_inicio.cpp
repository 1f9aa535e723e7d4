// Returning to the home screen (from the management menu) until it is drawn and its
// low-stock banner has its count, with a catalogue of 5,000 products (QUEXAL_BENCH_PRODUCTOS) in 40
// families against the same with no product at all (goal: at most 1.2×). Each size runs in a
// process of its own, started as the program starts, on a database file of its own; the
// sizes take turns, five processes each, and every figure is the median of the five
// medians. The banner shows nothing at either size (no product is short), so both sides
// draw the same page.

#include "app/programa.h"
#include "app/quexal_app.h"
#include "features/home/home_screen.h"
#include "shared/services/alta_empresa.h"
#include "soporte_bench.h"
#include "support/entorno_pantalla.h"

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

// In the child: a company with `productos` products, signed in, its home shown; prints the
// median of 15 returns home after three to warm up.
int medirEnHijo(int productos) {
    QTemporaryDir dir;
    qxtest::EntornoPantalla::Opciones op;
    op.backend = qxbench::abrirBackend(dir.filePath("inicio.db"), dir.filePath("datos"));
    qx::SqliteBackend &backend = *op.backend;
    op.empresa = qx::crearEmpresa(backend, op.email, "secreto123", op.nombreEmpresa);
    if (productos > 0)
        qxbench::sembrarCatalogo(backend, op.empresa->empresaId, {}, [](qx::Producto &p, int n) {
            // A few under stock control, none short.
            p.controlStock = n % 50 == 0;
            p.stockActual = 20;
            p.stockMinimo = 5;
        });
    qxtest::EntornoPantalla entorno(std::move(op));
    entorno.entrarAdministrador("d1", false);
    entorno.mostrar(1920, 1080);
    qx::QuexalApp &app = *entorno.app;
    std::vector<double> t;
    for (int i = -3; i < 15; ++i) {
        const double v = unaVuelta(app);
        if (i >= 0) t.push_back(v);
    }
    std::printf("%.4f\n", qxbench::mediana(t));
    std::fflush(stdout);
    std::_Exit(0);
}

double enHijo(int productos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(kArgumentoHijo), QString::number(productos)});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) return -1;
    return p.readAllStandardOutput().trimmed().split('\n').last().toDouble();
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QApplication app(argc, argv);
    qx::prepararAplicacion();
    if (argc > 2 && std::strcmp(argv[1], kArgumentoHijo) == 0)
        return medirEnHijo(std::atoi(argv[2]));
    std::vector<double> con, sin;
    // Five processes a side: one return home is a few milliseconds, most of them painting,
    // and a busy machine moves a single process's median by more than the goal allows.
    for (int i = 0; i < 5; ++i) {
        con.push_back(enHijo(qxbench::productosCatalogo()));
        sin.push_back(enHijo(0));
        if (con.back() < 0 || sin.back() < 0) {
            std::printf("volver al inicio: un proceso falló\n");
            return 1;
        }
    }
    qxbench::informarFrenteA(("volver al inicio con " +
                              qxbench::conPuntos(qxbench::productosCatalogo()) +
                              " productos (frente a ninguno)")
                                 .c_str(),
                             qxbench::mediana(con), qxbench::mediana(sin), 1.2);
    return 0;
}
