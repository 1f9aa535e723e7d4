// Benchmarks of the counter sales screen:
//  1. the code lookup as the scanner does it (trimmed code, company, active) through the
//     catalogue repository on the embedded backend, in a catalogue of 50,000 products,
//     against the same indexed select made with raw SQLite calls (goal: at most 2×);
//  2. opening the counter screen with 5,000 products in 40 families until its product
//     page is drawn, against the same work with bare widgets: what the screen shows read
//     with raw SQLite on every opening (the families, the count of the products and the
//     first page's rows), and the product and family tiles the screen drew by the end of
//     its figure and as many bare widgets as its other panels hold (ticket, options, code
//     field, navigator...), with the texts and emoji the screen's own show, built and
//     drawn (goal: at most 1.5×). The program keeps the counter's catalogue from one
//     opening to the next and reads it again only when the products change; the
//     reference reads every time. It prints where the time goes, and how much later the
//     live list of families brings their tiles when they were not there yet.

#include "app/programa.h"
#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "features/tpv/tpv_screen.h"
#include "shared/repositories/catalogo_repository.h"
#include "shared/services/alta_empresa.h"
#include "soporte_bench.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using qx::Json;

std::string codigoDe(int i) { return "84" + std::to_string(10000000 + i); }

void busqueda(const QString &carpeta) {
    const QString ruta = carpeta + "/busqueda.db";
    const auto b = qxbench::abrirBackend(ruta, carpeta + "/datos");
    qx::SqliteBackend &backend = *b;
    const std::string empresa = qx::nuevoUuid(), otra = qx::nuevoUuid();
    for (const auto &e : {empresa, otra}) {
        qxtest::esperar(backend.insert("empresas", Json{{"id", e}}));
    }
    {
        Json filas = Json::array();
        for (int i = 0; i < 50000; ++i) {
            qx::Producto p;
            p.id = qx::nuevoUuid();
            p.nombre = "Producto " + std::to_string(i);
            p.precio = 1 + i % 50;
            p.codigo = codigoDe(i);
            p.activo = i % 10 != 0;
            filas.push_back(p.toRow(i % 7 == 0 ? otra : empresa));
            if (filas.size() == 5000) {
                qxtest::esperar(backend.insert("productos", filas));
                filas = Json::array();
            }
        }
    }
    std::mt19937 rng(7);
    std::vector<std::string> codigos;
    for (int i = 0; i < 3000; ++i) codigos.push_back(codigoDe(int(rng() % 50000)));

    qx::ProductoRepository repo(backend, empresa);
    QElapsedTimer t;
    int encontrados = 0;
    t.start();
    for (const auto &c : codigos) {
        const std::string conBlancos = "  " + c + " ";
        if (qxtest::esperar(repo.buscarPorCodigo(conBlancos))) ++encontrados;
    }
    const double integrado = t.nsecsElapsed() / 1e6 / codigos.size();

    const qxbench::SqliteCrudo conexionCruda(ruta.toStdString());
    sqlite3 *db = conexionCruda.db();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT * FROM productos WHERE empresa_id = ? AND activo = 1 AND "
                       "codigo = ? LIMIT 1",
                       -1, &st, nullptr);
    int crudos = 0;
    t.restart();
    for (const auto &c : codigos) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, empresa.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, c.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            // The row read into JSON, column by column, as the backend hands rows over.
            Json fila = Json::object();
            for (int k = 0; k < sqlite3_column_count(st); ++k) {
                const char *nombre = sqlite3_column_name(st, k);
                switch (sqlite3_column_type(st, k)) {
                case SQLITE_INTEGER:
                    fila[nombre] = sqlite3_column_int64(st, k);
                    break;
                case SQLITE_FLOAT:
                    fila[nombre] = sqlite3_column_double(st, k);
                    break;
                case SQLITE_NULL:
                    fila[nombre] = nullptr;
                    break;
                default:
                    fila[nombre] = reinterpret_cast<const char *>(sqlite3_column_text(st, k));
                }
            }
            if (!fila.empty()) ++crudos;
        }
    }
    const double crudo = t.nsecsElapsed() / 1e6 / codigos.size();
    sqlite3_finalize(st);
    // The same select prepared on every lookup, as the embedded backend does today.
    t.restart();
    for (const auto &c : codigos) {
        sqlite3_stmt *una = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT * FROM productos WHERE empresa_id = ? AND activo = 1 AND "
                           "codigo = ? LIMIT 1",
                           -1, &una, nullptr);
        sqlite3_bind_text(una, 1, empresa.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(una, 2, c.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(una) == SQLITE_ROW)
            for (int k = 0; k < sqlite3_column_count(una); ++k) sqlite3_column_text(una, k);
        sqlite3_finalize(una);
    }
    const double preparando = t.nsecsElapsed() / 1e6 / codigos.size();
    if (encontrados != crudos)
        std::printf("¡distinto número de hallazgos! %d %d\n", encontrados, crudos);
    qxbench::informarFrenteA("búsqueda por código en 50.000 productos", integrado, crudo, 2.0);
    qxbench::informarFrenteA("  (referencia preparando la sentencia cada vez)", integrado,
                             preparando, 2.0);
}

qint64 mediana(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The three measured steps, kept out of line so that a profile tells them apart.
[[gnu::noinline]] QWidget *pasoRutaTpv(qx::QuexalApp &app) {
    app.router().go(QStringLiteral("/ventas/tpv"));
    return app.router().paginaActual();
}

[[gnu::noinline]] void pasoBaldosasTpv(QWidget *pantalla, const QRegularExpression &deProducto) {
    while (pantalla->findChildren<QPushButton *>(deProducto).isEmpty())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

[[gnu::noinline]] bool pasoRepintadoTpv(QWidget *pantalla) {
    pantalla->repaint();
    return pantalla->isVisible();
}

// The reference: the same work with bare widgets. What the screen shows read with raw
// SQLite: the company's families in order, how many products the catalogue holds and the
// first page's names and prices, in the order and with the filter the screen reads them.
// Then the tiles one page shows (as many as the screen drew, with the product's name and
// price) and a button for each family tile the screen drew by the end of its figure on a
// plain grid, and as many bare buttons as the screen's other panels hold widgets (its
// ticket, options, code field and navigator: what any counter screen shows beside the
// catalogue) on a grid of their own, with the texts the screen's own show (emoji and all,
// which cost as much to draw the first time in either), shown and drawn once. The
// connection is opened and the schema read when it is made, as the program's backend is
// open and its schema read before it opens the counter; the statements are prepared by the
// first build, inside its clock, as the screen's repository prepares its own.
class ReferenciaTpv {
public:
    ReferenciaTpv(const std::string &ruta, std::string empresa)
        : conexion_(ruta), empresa_(std::move(empresa)) {
        sqlite3_finalize(conexion_.preparar("SELECT 1 FROM productos LIMIT 0"));
    }
    void preparar() {
        if (familias_) return;
        familias_ = conexion_.preparar(
            "SELECT id, nombre FROM familias WHERE empresa_id = ? ORDER BY orden");
        cuenta_ = conexion_.preparar(
            "SELECT count(*) FROM productos WHERE empresa_id = ? AND activo = 1 AND "
            "coalesce(tipo, 'producto') = 'producto'");
        productos_ = conexion_.preparar(
            "SELECT nombre, precio FROM productos WHERE +empresa_id = ? AND "
            "activo = 1 AND coalesce(tipo, 'producto') = 'producto' ORDER BY rowid LIMIT ?");
    }
    ~ReferenciaTpv() {
        sqlite3_finalize(familias_);
        sqlite3_finalize(cuenta_);
        sqlite3_finalize(productos_);
    }
    ReferenciaTpv(const ReferenciaTpv &) = delete;
    ReferenciaTpv &operator=(const ReferenciaTpv &) = delete;

    // One build, for as many tiles and other widgets as the screen drew, the other widgets
    // with the texts the screen's own show (`textos`, in the screen's order, the emoji of
    // its option buttons with them); nanoseconds.
    qint64 construir(int tiles, int tilesFamilia, int otros, const QStringList &textos) {
        QElapsedTimer tr;
        tr.start();
        preparar();
        std::vector<QString> familias;
        sqlite3_reset(familias_);
        sqlite3_bind_text(familias_, 1, empresa_.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(familias_) == SQLITE_ROW) familias.push_back(texto(familias_, 1));
        long long cantidad = 0;
        sqlite3_reset(cuenta_);
        sqlite3_bind_text(cuenta_, 1, empresa_.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(cuenta_) == SQLITE_ROW) cantidad = sqlite3_column_int64(cuenta_, 0);
        std::vector<std::pair<QString, double>> productos;
        sqlite3_reset(productos_);
        sqlite3_bind_text(productos_, 1, empresa_.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(productos_, 2, tiles);
        while (sqlite3_step(productos_) == SQLITE_ROW)
            productos.emplace_back(texto(productos_, 0), sqlite3_column_double(productos_, 1));
        QWidget w;
        w.resize(1920, 1080);
        auto *g = new QGridLayout(&w);
        for (int i = 0; i < std::min(tiles, int(productos.size())); ++i)
            g->addWidget(new QPushButton(productos[size_t(i)].first + "\n" +
                                         QString::number(productos[size_t(i)].second, 'f', 2) +
                                         " €"),
                         1 + i / 3, i % 3);
        for (int f = 0; f < std::min(tilesFamilia, int(familias.size())); ++f)
            g->addWidget(new QPushButton(familias[size_t(f)]), 0, f);
        auto *panel = new QWidget;
        auto *gp = new QGridLayout(panel);
        // The first one says the page's place among all of them, as the navigator does.
        const long long paginas = (cantidad + tiles - 1) / std::max(1, tiles);
        for (int i = 0; i < otros; ++i) {
            const QString texto = i == 0               ? QStringLiteral("1 / %1").arg(paginas)
                                  : i <= textos.size() ? textos[i - 1]
                                                       : QStringLiteral("Opción %1").arg(i);
            gp->addWidget(new QPushButton(texto), i / 6, i % 6);
        }
        g->addWidget(panel, 1 + (tiles + 2) / 3, 0, 1, 3);
        w.show();
        w.repaint();
        return tr.nsecsElapsed();
    }

private:
    static QString texto(sqlite3_stmt *st, int columna) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, columna)));
    }

    qxbench::SqliteCrudo conexion_;
    std::string empresa_;
    sqlite3_stmt *familias_ = nullptr, *cuenta_ = nullptr, *productos_ = nullptr;
};

// What the screen's widgets other than its tiles show, in the screen's order: the texts of
// its visible buttons and labels, each on one line.
QStringList textosDeLaPantalla(QWidget *pantalla, const QRegularExpression &deTiles) {
    QStringList textos;
    for (QWidget *w : pantalla->findChildren<QWidget *>()) {
        if (!w->isVisible() || deTiles.match(w->objectName()).hasMatch()) continue;
        QString texto;
        if (auto *b = qobject_cast<QAbstractButton *>(w)) texto = b->text();
        if (auto *l = qobject_cast<QLabel *>(w)) texto = l->text();
        texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!texto.trimmed().isEmpty()) textos += texto;
    }
    return textos;
}

QString archivoTextos(const QString &carpeta) {
    return carpeta + QStringLiteral("/textos-tpv.txt");
}

QStringList leerTextos(const QString &carpeta) {
    QFile f(archivoTextos(carpeta));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The cold opening, in a process of its own: the program started its own way, signed in
// and on the home screen, opens the counter for the first time (its catalogue never read).
int hijoPantallaEnFrio(const QString &carpeta, const std::string &empresa,
                       const std::string &usuario) {
    qxtest::EntornoPantalla::Opciones op;
    op.backend = qxbench::abrirBackend(carpeta + "/apertura.db", carpeta + "/datos-frio");
    op.empresa = qx::EmpresaCreada{empresa, usuario};
    qxtest::EntornoPantalla entorno(std::move(op));
    entorno.entrarAdministrador("d1", false);
    qx::TenantConfig c = qx::TenantConfig::porDefecto();
    c.id = empresa;
    c.tpvCodigoBusqueda = true;
    entorno.sesion().tenantConfig = c;
    entorno.mostrar(1920, 1080);
    qx::QuexalApp &app = *entorno.app;
    app.router().go(QStringLiteral("/"));
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    QWidget *pantalla = pasoRutaTpv(app);
    pasoBaldosasTpv(pantalla, QRegularExpression("^producto_"));
    pasoRepintadoTpv(pantalla);
    std::printf("%lld\n", t.nsecsElapsed());
    std::fflush(stdout);
    std::_Exit(0);
}

// Its reference in a process of its own: a bare window shown first (as the program's home
// screen is) and the connection opened with its schema read (as the program's backend is,
// signed in), then the statements prepared, the reads and the widgets, all inside the clock.
int hijoReferenciaEnFrio(const QString &carpeta, const std::string &empresa, int tiles,
                         int tilesFamilia, int otros) {
    QWidget inicio;
    inicio.resize(1920, 1080);
    auto *l = new QLabel(QStringLiteral("Inicio"), &inicio);
    l->move(100, 100);
    inicio.show();
    inicio.repaint();
    QApplication::processEvents();
    // The texts are the program's own, known before it opens the screen.
    const QStringList textos = leerTextos(carpeta);
    ReferenciaTpv cruda((carpeta + "/apertura.db").toStdString(), empresa);
    QElapsedTimer t;
    t.start();
    cruda.construir(tiles, tilesFamilia, otros, textos);
    std::printf("%lld\n", t.nsecsElapsed());
    std::fflush(stdout);
    std::_Exit(0);
}

// Nanoseconds a child run of this program printed; negative when it failed.
qint64 correrHijo(const QStringList &argumentos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), argumentos);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return -1;
    bool ok = false;
    const qint64 ns = p.readAllStandardOutput().trimmed().split('\n').last().toLongLong(&ok);
    return ok ? ns : -1;
}

// The first opening after start: eleven fresh processes of each side, in turns; each figure
// is the median of its eleven. Both sides take 15 to 35 ms and vary by several milliseconds
// from process to process, so fewer runs leave the ratio at the mercy of one slow start.
void aperturaEnFrio(const QString &carpeta, const qx::EmpresaCreada &e, int tiles, int tilesFamilia,
                    int otros) {
    std::vector<qint64> pantalla, referencia;
    const QString empresa = QString::fromStdString(e.empresaId);
    for (int i = 0; i < 11; ++i) {
        const qint64 a =
            correrHijo({"--frio-pantalla", carpeta, empresa, QString::fromStdString(e.usuarioId)});
        const qint64 b = correrHijo({"--frio-referencia", carpeta, empresa, QString::number(tiles),
                                     QString::number(tilesFamilia), QString::number(otros)});
        if (a < 0 || b < 0) {
            std::printf("abrir el TPV por primera vez: un proceso falló\n");
            return;
        }
        pantalla.push_back(a);
        referencia.push_back(b);
    }
    std::printf("(frío, cada lado en su proceso: la conexión abierta y el esquema leído antes del "
                "reloj; dentro, las sentencias preparadas, las familias, la cuenta y %d productos "
                "leídos y %d baldosas, %d familias y %d controles dibujados; servicios: los del "
                "entorno de pruebas, ninguno en segundo plano)\n",
                tiles, tiles, tilesFamilia, otros);
    qxbench::informarFrenteA("abrir el TPV por primera vez tras arrancar (frío)",
                             mediana(pantalla) / 1e6, mediana(referencia) / 1e6, 2.0);
}

void apertura(const QString &carpeta) {
    qxtest::EntornoPantalla::Opciones op;
    op.backend = qxbench::abrirBackend(carpeta + "/apertura.db", carpeta + "/datos2");
    qx::SqliteBackend &backend = *op.backend;
    op.empresa = qx::crearEmpresa(backend, op.email, "secreto123", op.nombreEmpresa);
    const qx::EmpresaCreada e = *op.empresa;
    qxbench::sembrarCatalogo(backend, e.empresaId);
    // The company's administrator signed in on a device of the company.
    qxtest::EntornoPantalla entorno(std::move(op));
    entorno.entrarAdministrador("d1", false);
    qx::TenantConfig c = qx::TenantConfig::porDefecto();
    c.id = e.empresaId;
    c.tpvCodigoBusqueda = true;
    entorno.sesion().tenantConfig = c;
    entorno.mostrar(1920, 1080);
    qx::QuexalApp &app = *entorno.app;
    {
        // Part of the figure: the first page's read as the screen asks for it (all the
        // families, nine tiles, with the count of the whole list).
        qx::ProductoRepository repo(backend, e.empresaId);
        QElapsedTimer tl;
        tl.start();
        for (int i = 0; i < 50; ++i) qxtest::esperar(repo.paginaCatalogo(std::nullopt, 0, 9));
        std::printf("  lectura de la primera página: %.3f ms\n", tl.nsecsElapsed() / 1e6 / 50);
    }

    // More openings while profiling: QUEXAL_BENCH_VECES.
    const int veces = std::max(10, qEnvironmentVariableIntValue("QUEXAL_BENCH_VECES"));
    QElapsedTimer t;
    // Each opening's time: the figure is their median, so that a pause of the machine in
    // one of them does not move it.
    std::vector<qint64> aperturas;
    // The reference: the same work with bare widgets. What the screen shows read with raw
    // SQLite, each statement prepared once: the company's families in order, how many
    // products the catalogue holds and the first page's names and prices, in the order
    // and with the filter the screen reads them. Then the tiles one page shows (as many as
    // the screen drew, with the product's name and price) and a button for each family
    // tile the screen drew by the end of its figure on a plain grid, and as many bare
    // buttons as the screen's other panels hold widgets (its ticket, options, code field
    // and navigator: what any counter screen shows beside the catalogue), with the texts
    // the screen's own show, on a grid of their own, shown and drawn once.
    ReferenciaTpv crudaCaliente((carpeta + "/apertura.db").toStdString(), e.empresaId);
    std::vector<qint64> referencias;
    int tiles = 0, tilesFamilia = 0, otros = 0;
    QStringList textos;
    auto referencia = [&] { return crudaCaliente.construir(tiles, tilesFamilia, otros, textos); };
    // While profiling the screen, the reference can be left out (built once).
    const bool conReferencia = qEnvironmentVariableIsEmpty("QUEXAL_BENCH_SIN_REFERENCIA");

    // The breakdown: the route built and shown, the product page placed, the one repaint;
    // and, out of the figure, how much later the live list brings the family tiles.
    qint64 mostrar = 0, baldosas = 0, pintar = 0, familias = 0;
    const QRegularExpression deProducto("^producto_"), deFamilia("^familia_");
    // One opening first, out of the figure, as the reference gets one: the first in the
    // process also loads fonts, draws glyphs and reads the schema once for all. The screen
    // and its reference take turns, so that both meet the machine in the same state.
    for (int v = -1; v < veces; ++v) {
        app.router().go(QStringLiteral("/"));
        QApplication::processEvents();
        // The pages left are deleted as soon as the event loop runs; this loop is run by
        // hand, so it deletes them here, before the clock starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        t.restart();
        QWidget *pantalla = pasoRutaTpv(app);
        const qint64 t1 = t.nsecsElapsed();
        pasoBaldosasTpv(pantalla, deProducto);
        const qint64 t2 = t.nsecsElapsed();
        pasoRepintadoTpv(pantalla);
        const qint64 t3 = t.nsecsElapsed();
        if (v >= 0) {
            aperturas.push_back(t3);
            mostrar += t1;
            baldosas += t2 - t1;
            pintar += t3 - t2;
        }
        tiles = int(pantalla->findChildren<QPushButton *>(deProducto).size());
        // The family tiles drawn by the end of the figure (none while their list is read).
        tilesFamilia = int(pantalla->findChildren<QPushButton *>(deFamilia).size());
        otros = int(pantalla->findChildren<QWidget *>().size()) - tiles - tilesFamilia;
        textos = textosDeLaPantalla(pantalla, QRegularExpression("^(producto|familia)_"));
        QElapsedTimer tf;
        tf.start();
        while (pantalla->findChildren<QPushButton *>(deFamilia).isEmpty() && tf.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (v >= 0) familias += tf.nsecsElapsed();
        if (conReferencia || v < 1) {
            const qint64 r = referencia();
            if (v >= 0) referencias.push_back(r);
        }
    }
    std::printf("  desglose: ruta construida y mostrada %.3f ms, página de productos %.3f ms, "
                "repintado %.3f ms; las baldosas de familia llegan %.3f ms después\n",
                mostrar / 1e6 / veces, baldosas / 1e6 / veces, pintar / 1e6 / veces,
                familias / 1e6 / veces);
    const double integrado = mediana(aperturas) / 1e6;

    std::printf("(la pantalla dibuja %d baldosas de productos, una página, %d de familia y %d "
                "controles más)\n",
                tiles, tilesFamilia, otros);
    const double crudo = mediana(referencias) / 1e6;
    qxbench::informarFrenteA(("abrir el TPV otra vez (caliente), " +
                              qxbench::conPuntos(qxbench::productosCatalogo()) + " productos")
                                 .c_str(),
                             integrado, crudo, 1.5);
    app.router().go(QStringLiteral("/"));
    QFile f(archivoTextos(carpeta));
    if (!f.open(QIODevice::WriteOnly) || f.write(textos.join(QLatin1Char('\n')).toUtf8()) < 0)
        std::printf("no se pueden guardar los textos de la pantalla en %s\n",
                    qPrintable(f.fileName()));
    f.close();
    aperturaEnFrio(carpeta, e, tiles, tilesFamilia, otros);
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QApplication app(argc, argv);
    qx::prepararAplicacion();
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--frio-pantalla")
        return hijoPantallaEnFrio(args[2], args[3].toStdString(), args[4].toStdString());
    if (args.size() == 7 && args[1] == "--frio-referencia")
        return hijoReferenciaEnFrio(args[2], args[3].toStdString(), args[4].toInt(),
                                    args[5].toInt(), args[6].toInt());
    QTemporaryDir dir;
    // While profiling the opening, the code lookup can be left out.
    if (qgetenv("QUEXAL_BENCH_SOLO_APERTURA").isEmpty()) busqueda(dir.path());
    apertura(dir.path());
    return 0;
}
