// Benchmark of the catalogue screen: opening it through the program's composition with
// 5,000 products (QUEXAL_BENCH_PRODUCTOS) in 40 families until its list is drawn, against
// the same reads with raw SQLite and as many bare rows as the screen drew, built and drawn
// on a plain layout, both inside the clock (goal: at most 1.5×).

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
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>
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
    // The screen's stream holds the company's whole catalogue.
    const size_t pantallaLeidos =
        backend.seleccionar(qx::Query("productos", "id").eq("empresa_id", e.empresaId)).size();

    // The reference, inside its clock: the rows the screen reads (every product of the
    // company, all its columns, the families in order and the count of active products) read
    // with raw SQLite on a connection opened before the clock (as the program's is), and as
    // many rows as the screen drew built and drawn as bare widgets: name, code and price.
    const qxbench::SqliteCrudo crudo((carpeta + "/catalogo.db").toStdString());
    sqlite3_finalize(crudo.preparar("SELECT 1 FROM productos LIMIT 0"));
    const std::string empresa = e.empresaId;
    auto texto = [](sqlite3_stmt *st, int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
    };
    qint64 totalRef = 0;
    size_t leidos = 0, familias = 0;
    for (int v = 0; v < veces; ++v) {
        t.restart();
        sqlite3_stmt *fam =
            crudo.preparar("SELECT id, nombre FROM familias WHERE empresa_id = ? ORDER BY orden");
        sqlite3_bind_text(fam, 1, empresa.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::pair<QString, QString>> fs;
        while (sqlite3_step(fam) == SQLITE_ROW) fs.emplace_back(texto(fam, 0), texto(fam, 1));
        sqlite3_finalize(fam);
        sqlite3_stmt *cuenta =
            crudo.preparar("SELECT count(*) FROM productos WHERE empresa_id = ? AND activo = 1");
        sqlite3_bind_text(cuenta, 1, empresa.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(cuenta);
        const long long activos = sqlite3_column_int64(cuenta, 0);
        sqlite3_finalize(cuenta);
        sqlite3_stmt *st =
            crudo.preparar("SELECT * FROM productos WHERE empresa_id = ? ORDER BY nombre");
        sqlite3_bind_text(st, 1, empresa.c_str(), -1, SQLITE_TRANSIENT);
        const int columnas = sqlite3_column_count(st);
        int cNombre = 0, cCodigo = 0, cPrecio = 0;
        for (int i = 0; i < columnas; ++i) {
            const std::string n = sqlite3_column_name(st, i);
            if (n == "nombre") cNombre = i;
            if (n == "codigo") cCodigo = i;
            if (n == "precio") cPrecio = i;
        }
        std::vector<QStringList> filasLeidas;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList fila;
            for (int i = 0; i < columnas; ++i) fila << texto(st, i);
            filasLeidas.push_back(std::move(fila));
        }
        sqlite3_finalize(st);
        QWidget w;
        w.resize(960, 1080);
        auto *l = new QVBoxLayout(&w);
        l->addWidget(new QLabel(QStringLiteral("%1 productos").arg(activos)));
        for (size_t i = 0; i < std::min(filas, filasLeidas.size()); ++i) {
            const QStringList &f = filasLeidas[i];
            auto *fila = new QFrame;
            auto *h = new QHBoxLayout(fila);
            h->addWidget(new QLabel(f[cNombre]));
            h->addWidget(new QLabel(f[cCodigo]));
            h->addWidget(new QLabel(f[cPrecio] + QStringLiteral(" €")));
            l->addWidget(fila);
        }
        w.show();
        w.repaint();
        totalRef += t.nsecsElapsed();
        leidos = filasLeidas.size();
        familias = fs.size();
    }
    std::printf("(los dos lados dentro del reloj: el catálogo lee %zu productos y %zu familias y "
                "dibuja %zu filas; la referencia lee %zu productos con todas sus columnas y %zu "
                "familias y dibuja %zu filas; conexión abierta antes del reloj en los dos)\n",
                pantallaLeidos, familias, filas, leidos, familias, filas);
    qxbench::informarFrenteA(
        ("abrir el catálogo con " + qxbench::conPuntos(leidos) + " productos en 40 familias")
            .c_str(),
        integrado, totalRef / 1e6 / veces, 1.5);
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
