// Benchmarks of the counter sales screen:
//  1. the code lookup as the scanner does it (trimmed code, company, active) through the
//     catalogue repository on the embedded backend, in a catalogue of 50,000 products,
//     against the same indexed select made with raw SQLite calls (goal: at most 2×);
//  2. opening the counter screen with 5,000 products (QUEXAL_BENCH_PRODUCTOS) in 40
//     families added to the demo bar that scripts/crear-demo.sh makes, until its product
//     page is drawn: the program started as `main` starts it (programa_demo.h), signed in
//     and on its home screen, in a fresh process for each first opening (cold, goal: at most
//     2×) and the openings after it in that process (warm, goal: at most 1.5×), against the
//     same work with bare widgets in fresh processes of their own: what the screen shows
//     read with raw SQLite on every opening (the families, the count of the products and
//     the first page's rows), and the product and family tiles the screen drew by the end
//     of its figure and as many bare widgets as its other panels hold (ticket, options,
//     code field, navigator...), with the texts and emoji the screen's own showed in that
//     opening (the first one also shows that the catalogue is being read), in the program's
//     lettering, built and drawn. The program keeps the counter's catalogue from one opening to the
//     next and reads it again only when the products change; the reference keeps what it read
//     too, so the warm openings of both sides read the same (nothing). It prints where the
//     first opening's time goes.

#include "app/programa.h"
#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/fuentes.h"
#include "core/util/uuid.h"
#include "features/tpv/tpv_screen.h"
#include "programa_demo.h"
#include "shared/repositories/producto_repository.h"
#include "soporte_bench.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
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
#include <memory>
#include <random>

namespace {

using qx::Json;

std::string codigoDe(int i) { return "84" + std::to_string(10000000 + i); }

// The products of the code lookup's catalogue: 50,000 unless QUEXAL_BENCH_PRODUCTOS_BUSQUEDA
// says otherwise.
int productosBusqueda() {
    static const int n = qxbench::tamano("QUEXAL_BENCH_PRODUCTOS_BUSQUEDA", 50000);
    return n;
}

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
        for (int i = 0; i < productosBusqueda(); ++i) {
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
        if (!filas.empty()) qxtest::esperar(backend.insert("productos", filas));
    }
    std::mt19937 rng(7);
    std::vector<std::string> codigos;
    for (int i = 0; i < 3000; ++i)
        codigos.push_back(codigoDe(int(rng() % unsigned(productosBusqueda()))));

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
    const std::string nombre =
        "búsqueda por código en " + qxbench::conPuntos(productosBusqueda()) + " productos";
    qxbench::informarFrenteA(nombre.c_str(), integrado, crudo, 2.0);
    qxbench::informarFrenteA("  (referencia preparando la sentencia cada vez)", integrado,
                             preparando, 2.0);
}

// The three measured steps, kept out of line so that a profile tells them apart.
[[gnu::noinline]] QWidget *pasoRutaTpv(qx::QuexalApp &app) {
    app.router().go(QStringLiteral("/ventas/tpv"));
    return app.router().paginaActual();
}

[[gnu::noinline]] void pasoBaldosasTpv(QWidget *pantalla, const QRegularExpression &deProducto) {
    while (pantalla->findChildren<QAbstractButton *>(deProducto).isEmpty())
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
// which cost as much to draw the first time in either), shown and drawn once, as a page of the
// window already shown. The connection is opened and the schema read when it is made, as the
// program's backend is open and its schema read before it opens the counter; the statements are
// prepared by the first build, inside its clock, as the screen's repository prepares its own.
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
    qint64 construir(QWidget *ventana, int tiles, int tilesFamilia, int otros,
                     const QStringList &textos, int &pintadas) {
        const qxbench::Pintadas pintado;
        QElapsedTimer tr;
        tr.start();
        // Read once and kept, as the program keeps the counter's catalogue from one opening
        // to the next (nothing changes the products meanwhile): both sides read the same.
        if (tilesLeidos_ != tiles) leer(tiles);
        const std::vector<QString> &familias = familias_leidas_;
        const long long cantidad = cantidad_;
        const std::vector<std::pair<QString, double>> &productos = productos_leidos_;
        // A page of the window already shown, as the program's screen is one of its window.
        const std::unique_ptr<QWidget> w = std::make_unique<QWidget>(ventana);
        w->setGeometry(ventana->rect());
        auto *g = new QGridLayout(w.get());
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
        w->show();
        w->repaint();
        const qint64 ns = tr.nsecsElapsed();
        pintadas = pintado.cuantas();
        return ns;
    }

private:
    // The families, the count and the first `tiles` products, read with raw SQLite.
    void leer(int tiles) {
        preparar();
        familias_leidas_.clear();
        sqlite3_reset(familias_);
        sqlite3_bind_text(familias_, 1, empresa_.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(familias_) == SQLITE_ROW)
            familias_leidas_.push_back(texto(familias_, 1));
        cantidad_ = 0;
        sqlite3_reset(cuenta_);
        sqlite3_bind_text(cuenta_, 1, empresa_.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(cuenta_) == SQLITE_ROW) cantidad_ = sqlite3_column_int64(cuenta_, 0);
        productos_leidos_.clear();
        sqlite3_reset(productos_);
        sqlite3_bind_text(productos_, 1, empresa_.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(productos_, 2, tiles);
        while (sqlite3_step(productos_) == SQLITE_ROW)
            productos_leidos_.emplace_back(texto(productos_, 0),
                                           sqlite3_column_double(productos_, 1));
        tilesLeidos_ = tiles;
    }

    static QString texto(sqlite3_stmt *st, int columna) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, columna)));
    }

    qxbench::SqliteCrudo conexion_;
    std::string empresa_;
    sqlite3_stmt *familias_ = nullptr, *cuenta_ = nullptr, *productos_ = nullptr;
    // What the last read gave (for a page of `tilesLeidos_` tiles; -1: nothing read yet).
    int tilesLeidos_ = -1;
    std::vector<QString> familias_leidas_;
    long long cantidad_ = 0;
    std::vector<std::pair<QString, double>> productos_leidos_;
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

// The texts of the first opening's screen and of the next ones' (while its catalogue is
// read, the first shows a notice the next ones do not), one file each.
QString archivoTextos(bool frio) {
    return QDir(qx::carpetaDatosEmbebida())
        .filePath(frio ? QStringLiteral("textos-tpv-frio.txt")
                       : QStringLiteral("textos-tpv-caliente.txt"));
}

QStringList leerTextos(bool frio) {
    QFile f(archivoTextos(frio));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Keeps the texts for the reference (once per machine: see hijoPrograma).
void guardarTextos(bool frio, const QStringList &textos) {
    QFile f(archivoTextos(frio));
    // Flushed and closed here: the process ends with _Exit, which would leave QFile's
    // buffer unwritten.
    if (!f.open(QIODevice::WriteOnly) || f.write(textos.join(QLatin1Char('\n')).toUtf8()) < 0 ||
        !f.flush())
        qxbench::abandonar(QStringLiteral("no se pueden guardar los textos en ") + f.fileName());
    f.close();
}

// What the screen drew by the end of a figure: product tiles, family tiles, other widgets.
struct Dibujado {
    int tiles = 0, familias = 0, otros = 0;
    // The paint events the widgets got inside the clock (not passed to the reference).
    int pintadas = 0;
};

// What one side measured in its process: the first opening after start, the median of the
// openings after it, and what the screen drew in each (the program's side).
struct Medida {
    qint64 frio = 0, caliente = 0;
    Dibujado dibujoFrio, dibujoCaliente;
    // The program's first opening step by step: the route built and shown, the product
    // page placed, the one repaint.
    qint64 mostrar = 0, baldosas = 0, pintar = 0;
};

constexpr int kVueltas = 10;

// One opening of the counter from the home screen; nanoseconds, and what it drew.
qint64 abrirTpv(qxbench::ProgramaComoMain &p, Dibujado &d, qint64 pasos[3] = nullptr,
                QStringList *textos = nullptr) {
    const QRegularExpression deProducto("^producto_"), deFamilia("^familia_");
    p.app().router().go(QStringLiteral("/"));
    QApplication::processEvents();
    // The pages left are deleted as soon as the event loop runs; this loop is run by hand,
    // so it deletes them here, before the clock starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    const qxbench::Pintadas pintado;
    QElapsedTimer t;
    t.start();
    QWidget *pantalla = pasoRutaTpv(p.app());
    const qint64 t1 = t.nsecsElapsed();
    pasoBaldosasTpv(pantalla, deProducto);
    const qint64 t2 = t.nsecsElapsed();
    pasoRepintadoTpv(pantalla);
    const qint64 t3 = t.nsecsElapsed();
    d.pintadas = pintado.cuantas();
    if (pasos) {
        pasos[0] = t1;
        pasos[1] = t2 - t1;
        pasos[2] = t3 - t2;
    }
    d.tiles = int(pantalla->findChildren<QAbstractButton *>(deProducto).size());
    // The family tiles drawn by the end of the figure (none while their list is read).
    d.familias = int(pantalla->findChildren<QAbstractButton *>(deFamilia).size());
    d.otros = int(pantalla->findChildren<QWidget *>().size()) - d.tiles - d.familias;
    if (textos) *textos = textosDeLaPantalla(pantalla, QRegularExpression("^(producto|familia)_"));
    // Before the next opening, the families' tiles come (out of the figure).
    qxbench::esperarA(
        [&] { return !pantalla->findChildren<QAbstractButton *>(deFamilia).isEmpty(); },
        "las baldosas de familia");
    return t3;
}

void imprimir(const Medida &m) {
    std::printf("%lld %lld %d %d %d %d %d %d %lld %lld %lld %d %d\n", m.frio, m.caliente,
                m.dibujoFrio.tiles, m.dibujoFrio.familias, m.dibujoFrio.otros,
                m.dibujoCaliente.tiles, m.dibujoCaliente.familias, m.dibujoCaliente.otros,
                m.mostrar, m.baldosas, m.pintar, m.dibujoFrio.pintadas, m.dibujoCaliente.pintadas);
    std::fflush(stdout);
}

// The program's side, in a fresh process: started as main starts it, signed in and on its
// home screen, it opens the counter for the first time (its catalogue never read), then
// kVueltas more times. The first process leaves the texts of the screen's other widgets
// for the reference.
int hijoPrograma(qxbench::AntesDeLaVentana antes) {
    qxbench::ProgramaComoMain p(std::move(antes));
    p.entrar(qxbench::CuentaDemo());
    Medida m;
    qint64 pasos[3] = {};
    // The screen's texts are read only while the machine keeps none of them yet.
    QStringList textosFrio, textosCaliente;
    QStringList *frio = QFile::exists(archivoTextos(true)) ? nullptr : &textosFrio;
    QStringList *caliente = QFile::exists(archivoTextos(false)) ? nullptr : &textosCaliente;
    m.frio = abrirTpv(p, m.dibujoFrio, pasos, frio);
    m.mostrar = pasos[0];
    m.baldosas = pasos[1];
    m.pintar = pasos[2];
    std::vector<double> vueltas;
    for (int v = 0; v < kVueltas; ++v)
        vueltas.push_back(
            double(abrirTpv(p, m.dibujoCaliente, nullptr, v + 1 == kVueltas ? caliente : nullptr)));
    m.caliente = qint64(qxbench::mediana(vueltas));
    if (frio) guardarTextos(true, *frio);
    if (caliente) guardarTextos(false, *caliente);
    imprimir(m);
    std::_Exit(0);
}

// Its reference in a process of its own: a bare window shown first (as the program's home
// screen is) and the connection opened with its schema read (as the program's backend is,
// signed in), then the statements prepared, the reads and the widgets, built as a page of
// that window, all inside the clock: first as much as the program drew on its first
// opening, then kVueltas times as much as it drew on the next ones.
int hijoReferencia(const std::string &empresa, Dibujado frio, Dibujado caliente) {
    QWidget inicio;
    qxbench::mostrarInicioDesnudo(inicio, 13);
    // The texts are the program's own, known before it opens the screen.
    const QStringList textosFrio = leerTextos(true), textosCaliente = leerTextos(false);
    ReferenciaTpv cruda(QDir(qx::carpetaDatosEmbebida()).filePath("quexal.db").toStdString(),
                        empresa);
    Medida m;
    m.frio = cruda.construir(&inicio, frio.tiles, frio.familias, frio.otros, textosFrio,
                             m.dibujoFrio.pintadas);
    std::vector<double> vueltas;
    for (int v = 0; v < kVueltas; ++v) {
        // What the last build left (its page deleted) is done with before the clock, as
        // the program's side does before each opening.
        QApplication::processEvents();
        vueltas.push_back(
            double(cruda.construir(&inicio, caliente.tiles, caliente.familias, caliente.otros,
                                   textosCaliente, m.dibujoCaliente.pintadas)));
    }
    m.caliente = qint64(qxbench::mediana(vueltas));
    imprimir(m);
    std::_Exit(0);
}

// What a child run of this program measured; nothing when it failed.
std::optional<Medida> correrHijo(const QStringList &argumentos) {
    const auto campos = qxbench::camposDeHijo(argumentos, 13);
    if (!campos) return std::nullopt;
    const QList<QByteArray> &v = *campos;
    Medida m;
    m.frio = v[0].toLongLong();
    m.caliente = v[1].toLongLong();
    m.dibujoFrio = {v[2].toInt(), v[3].toInt(), v[4].toInt()};
    m.dibujoCaliente = {v[5].toInt(), v[6].toInt(), v[7].toInt()};
    m.mostrar = v[8].toLongLong();
    m.baldosas = v[9].toLongLong();
    m.pintar = v[10].toLongLong();
    m.dibujoFrio.pintadas = v[11].toInt();
    m.dibujoCaliente.pintadas = v[12].toInt();
    return m;
}

QStringList argumentos(const Dibujado &d) {
    return {QString::number(d.tiles), QString::number(d.familias), QString::number(d.otros)};
}

// The first opening after start and the openings after it: eleven fresh processes of each
// side, in turns; each figure is the median of its eleven. Both sides vary by several
// milliseconds from process to process, so fewer runs leave the ratio at the mercy of one
// slow start.
void apertura(const std::string &empresa) {
    std::vector<double> frio, caliente, frioRef, calienteRef, mostrar, baldosas, pintar;
    Medida prog, ref;
    for (int i = 0; i < 11; ++i) {
        const auto a = correrHijo({QStringLiteral("--programa")});
        if (!a) qxbench::abandonar(QStringLiteral("el proceso del programa falló"));
        const auto b = correrHijo(
            QStringList{QStringLiteral("--referencia"), QString::fromStdString(empresa)} +
            argumentos(a->dibujoFrio) + argumentos(a->dibujoCaliente));
        if (!b) qxbench::abandonar(QStringLiteral("el proceso de la referencia falló"));
        // A side that drew nothing inside its clock measured something else.
        for (const Medida *m : {&*a, &*b})
            if (m->dibujoFrio.pintadas == 0 || m->dibujoCaliente.pintadas == 0)
                qxbench::abandonar(QStringLiteral("un lado no pintó nada dentro del reloj"));
        prog = *a;
        ref = *b;
        frio.push_back(double(a->frio));
        caliente.push_back(double(a->caliente));
        mostrar.push_back(double(a->mostrar));
        baldosas.push_back(double(a->baldosas));
        pintar.push_back(double(a->pintar));
        frioRef.push_back(double(b->frio));
        calienteRef.push_back(double(b->caliente));
    }
    std::printf("  desglose de la primera apertura (medianas): ruta construida y mostrada %.3f "
                "ms, página de productos %.3f ms, repintado %.3f ms\n",
                qxbench::mediana(mostrar) / 1e6, qxbench::mediana(baldosas) / 1e6,
                qxbench::mediana(pintar) / 1e6);
    std::printf(
        "(el programa arrancado como main sobre la demo de crear-demo más %s productos, con sus "
        "preferencias y sus servicios en segundo plano, con la sesión abierta y en el inicio; "
        "la referencia, con una ventana sencilla mostrada y la conexión abierta y el esquema "
        "leído antes del reloj, prepara y hace dentro de él las mismas lecturas (familias, "
        "cuenta y %d productos) y dibuja con widgets sencillos, en una página de esa ventana, "
        "lo que dibujó la pantalla: en frío %d baldosas, %d de familia y %d controles más; en "
        "caliente %d, %d y %d; con los textos y emoji que mostró la pantalla en cada caso, en "
        "su letra (DM Sans); widgets pintados dentro del reloj: el programa %d en frío y %d en "
        "caliente, la referencia %d y %d; el programa conserva el catálogo del mostrador "
        "entre aperturas y la referencia también guarda lo que leyó (en caliente ninguno lee); "
        "11 procesos de cada lado, por turnos; la proporción, la mediana de las de cada par)\n",
        qxbench::conPuntos(qxbench::productosCatalogo()).c_str(), prog.dibujoFrio.tiles,
        prog.dibujoFrio.tiles, prog.dibujoFrio.familias, prog.dibujoFrio.otros,
        prog.dibujoCaliente.tiles, prog.dibujoCaliente.familias, prog.dibujoCaliente.otros,
        prog.dibujoFrio.pintadas, prog.dibujoCaliente.pintadas, ref.dibujoFrio.pintadas,
        ref.dibujoCaliente.pintadas);
    const auto enMs = [](std::vector<double> v) {
        for (double &x : v) x /= 1e6;
        return v;
    };
    qxbench::informarFrenteAPorPasadas("abrir el TPV por primera vez tras arrancar (frío)",
                                       enMs(frio), enMs(frioRef), 2.0);
    qxbench::informarFrenteAPorPasadas(("abrir el TPV otra vez (caliente), " +
                                        qxbench::conPuntos(qxbench::productosCatalogo()) +
                                        " productos")
                                           .c_str(),
                                       enMs(caliente), enMs(calienteRef), 1.5);
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    const QString orden = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (orden == QLatin1String("--programa") || orden == QLatin1String("--primer-acceso")) {
        // The machine and its data folder are the parent's, in the environment.
        qxbench::AntesDeLaVentana antes = qxbench::antesDeLaVentana();
        QApplication app(argc, argv);
        if (orden == QLatin1String("--programa")) return hijoPrograma(std::move(antes));
        qxbench::ProgramaComoMain p(std::move(antes));
        p.entrar(qxbench::CuentaDemo());
        return 0;
    }
    QApplication app(argc, argv);
    qx::prepararAplicacion();
    const QStringList args = app.arguments();
    if (args.size() == 9 && args[1] == QLatin1String("--referencia"))
        return hijoReferencia(args[2].toStdString(),
                              {args[3].toInt(), args[4].toInt(), args[5].toInt()},
                              {args[6].toInt(), args[7].toInt(), args[8].toInt()});
    QTemporaryDir dir;
    // While profiling the opening, the code lookup can be left out.
    if (qgetenv("QUEXAL_BENCH_SOLO_APERTURA").isEmpty()) busqueda(dir.path());
    // The counter on the demo bar with productosCatalogo() products more, in 40 families.
    // To profile one side afterwards: QUEXAL_BENCH_CONSERVAR=1 keeps the machine's folder.
    if (qEnvironmentVariableIsSet("QUEXAL_BENCH_CONSERVAR")) {
        dir.setAutoRemove(false);
        std::printf("(máquina del banco en %s)\n", qPrintable(dir.path()));
    }
    qxbench::maquinaEn(dir.path() + QStringLiteral("/maquina"));
    const std::string empresa = qxbench::crearDemo();
    {
        const auto b = qx::abrirBackendEmbebido(false);
        qxbench::sembrarCatalogo(*b, empresa);
    }
    // The first sign-in on this computer registers it, as a shop's first day does.
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {"--primer-acceso"}) != 0)
        qxbench::abandonar(QStringLiteral("el primer acceso falló"));
    apertura(empresa);
    return 0;
}
