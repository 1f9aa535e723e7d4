// Benchmark of the catalogue screen: opening it through the program's composition with
// 5,000 products in 40 families until its list is drawn, against building and drawing
// 5,000 bare rows (a label each) on a plain layout (goal: at most 1.5×).

#include "app/programa.h"
#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "features/productos/catalogo_screen.h"
#include "shared/services/alta_empresa.h"
#include "soporte_bench.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using qx::Json;

void aperturaCatalogo(const QString &carpeta) {
    qxtest::EntornoPantalla::Opciones op;
    op.backend = qxbench::abrirBackend(carpeta + "/catalogo.db", carpeta + "/datos");
    qx::SqliteBackend &backend = *op.backend;
    op.empresa = qx::crearEmpresa(backend, op.email, "secreto123", op.nombreEmpresa);
    const qx::EmpresaCreada e = *op.empresa;
    qxbench::sembrarCatalogo(
        backend, e.empresaId, [](qx::Familia &fam) { fam.iconId = "cafe"; },
        [](qx::Producto &p, int n) { p.precio = 1 + n % 125 % 20; });
    // The company's administrator signed in on a device of the company.
    qxtest::EntornoPantalla entorno(std::move(op));
    entorno.entrarAdministrador("d1", false);
    qx::TenantConfig c = qx::TenantConfig::porDefecto();
    c.id = e.empresaId;
    entorno.sesion().tenantConfig = c;
    entorno.mostrar(1920, 1080);
    qx::QuexalApp &app = *entorno.app;

    const int veces = 10;
    QElapsedTimer t;
    qint64 total = 0;
    std::size_t filas = 0;
    for (int v = 0; v < veces; ++v) {
        app.router().go(QStringLiteral("/"));
        QApplication::processEvents();
        t.restart();
        app.router().go(QStringLiteral("/productos/catalogo"));
        auto *pantalla = qobject_cast<qx::CatalogoScreen *>(app.router().paginaActual());
        while (!pantalla || pantalla->mostrados().empty()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            pantalla = qobject_cast<qx::CatalogoScreen *>(app.router().paginaActual());
        }
        pantalla->repaint();
        total += t.nsecsElapsed();
        filas = pantalla->mostrados().size();
    }
    const double integrado = total / 1e6 / veces;

    const std::vector<qx::Producto> productos = qx::Producto::fromRows(
        backend.seleccionar(qx::Query("productos").eq("empresa_id", e.empresaId)));
    qint64 totalRef = 0;
    for (int v = 0; v < veces; ++v) {
        t.restart();
        QWidget w;
        w.resize(960, 1080);
        auto *l = new QVBoxLayout(&w);
        for (const qx::Producto &p : productos)
            l->addWidget(new QLabel(QString::fromStdString(p.nombre)));
        w.show();
        w.repaint();
        totalRef += t.nsecsElapsed();
    }
    std::printf("(el catálogo dibuja %zu filas de %zu productos)\n", filas, productos.size());
    qxbench::informarFrenteA("abrir el catálogo con 5.000 productos en 40 familias", integrado,
                             totalRef / 1e6 / veces, 1.5);
    app.router().go(QStringLiteral("/"));
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QApplication app(argc, argv);
    qx::prepararAplicacion();
    QTemporaryDir dir;
    aperturaCatalogo(dir.path());
    return 0;
}
