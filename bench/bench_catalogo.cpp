// Benchmark of the catalogue screen: opening it through the program's composition with
// 5,000 products in 40 families until its list is drawn, against building and drawing
// 5,000 bare rows (a label each) on a plain layout (goal: at most 1.5×).

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "features/productos/catalogo_screen.h"
#include "shared/services/alta_empresa.h"
#include "support/soporte.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using qx::Json;

void informarCatalogo(const char *nombre, double integrado, double crudo, double meta) {
    std::printf("%-58s Quexal %9.3f ms  referencia %9.3f ms  proporción %5.2f (meta ≤ %.1f)\n",
                nombre, integrado, crudo, crudo > 0 ? integrado / crudo : 0.0, meta);
    std::fflush(stdout);
}

void aperturaCatalogo(const QString &carpeta) {
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = (carpeta + "/catalogo.db").toStdString();
    o.rutaEsquema = qxtest::archivoEsquema().toStdString();
    o.carpetaDatos = (carpeta + "/datos").toStdString();
    o.restaurarSesion = false;
    qx::SqliteBackend backend(std::move(o));
    qx::PreferenciasMemoria prefs;
    const qx::EmpresaCreada e = qx::crearEmpresa(backend, "ana@bar.es", "secreto123", "Bar Ana");
    for (int f = 0; f < 40; ++f) {
        qx::Familia fam;
        fam.id = qx::nuevoUuid();
        fam.nombre = "Familia " + std::to_string(f);
        fam.orden = f;
        fam.iconId = "cafe";
        backend.insertar("familias", fam.toRow(e.empresaId), false);
        Json filas = Json::array();
        for (int i = 0; i < 125; ++i) {
            qx::Producto p;
            p.id = qx::nuevoUuid();
            p.nombre = "Producto " + std::to_string(f * 125 + i);
            p.familiaId = fam.id;
            p.precio = 1 + i % 20;
            p.codigo = "84" + std::to_string(10000000 + f * 125 + i);
            filas.push_back(p.toRow(e.empresaId));
        }
        qxtest::esperar(backend.insert("productos", filas));
    }
    qx::QuexalApp app(backend, prefs, qx::AjustesArranque{});
    qx::Sesion &s = app.sesion();
    s.authState = qx::UsuarioSesion{e.usuarioId, "ana@bar.es"};
    qx::QXUser cuenta;
    cuenta.id = e.usuarioId;
    cuenta.empresaId = e.empresaId;
    cuenta.nombre = "Ana";
    cuenta.rol = qx::UserRole::admin;
    s.currentUser = cuenta;
    qx::TenantConfig c = qx::TenantConfig::porDefecto();
    c.id = e.empresaId;
    s.tenantConfig = c;
    qx::Dispositivo d;
    d.id = "d1";
    d.empresaId = e.empresaId;
    s.dispositivoActual = d;
    s.dispositivoCargado = true;
    s.usuarioActivo = cuenta;
    app.ventana().resize(1920, 1080);
    app.ventana().show();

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
    informarCatalogo("abrir el catálogo con 5.000 productos en 40 familias", integrado,
                     totalRef / 1e6 / veces, 1.5);
    app.router().go(QStringLiteral("/"));
    QStackedWidget *pila = app.ventana().pilaPaginas();
    while (pila->count() > 0) delete pila->widget(0);
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    aperturaCatalogo(dir.path());
    return 0;
}
