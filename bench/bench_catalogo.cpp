// Benchmark of the catalogue screen with 5,000 products (QUEXAL_BENCH_PRODUCTOS) in 40
// families added to the demo bar that scripts/crear-demo.sh makes: the program started as
// `main` starts it (programa_demo.h), signed in and on its home screen, opens the catalogue
// until its list is drawn; the reference, in a process of its own with a bare window shown
// and its SQLite connection opened before the clock, reads with raw SQLite the rows the
// screen reads and builds, as a page of that window, and draws, with bare widgets in the
// program's fonts, what the screen drew: its header, family chips and rows. Both inside the clock
// (goal: at most 1.5×), the first opening in fresh processes (cold) and the opening again (warm).

#include "app/programa.h"
#include "core/platform/fuentes.h"
#include "features/productos/catalogo_screen.h"
#include "programa_demo.h"
#include "soporte_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kRuta = QStringLiteral("/productos/catalogo");

// What one side did in its process: the first opening, the median of the openings after
// it, and the rows it read and drew.
struct Medida {
    qint64 frio = 0, caliente = 0;
    long long leidos = 0, familias = 0, filas = 0, chips = 0;
    // The paint events the widgets got inside the clock: the first opening, the last.
    int pintadasFrio = 0, pintadasCaliente = 0;
};

void imprimir(const Medida &m) {
    std::printf("%lld %lld %lld %lld %lld %lld %d %d\n", m.frio, m.caliente, m.leidos, m.familias,
                m.filas, m.chips, m.pintadasFrio, m.pintadasCaliente);
    std::fflush(stdout);
}

constexpr int kVueltas = 10;

// The program's side, in a fresh process: started as main starts it, signed in, on its
// home screen; the catalogue opened for the first time, then kVueltas more times.
[[gnu::noinline]] qint64 abrirCatalogo(qxbench::ProgramaComoMain &p, qx::CatalogoScreen *&c,
                                       int &pintadas) {
    p.app().router().go(QStringLiteral("/"));
    QApplication::processEvents();
    // The page left is deleted when the event loop runs; this loop is run by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    const qxbench::Pintadas pintado;
    QElapsedTimer t;
    t.start();
    p.app().router().go(kRuta);
    c = nullptr;
    while (!(c = qobject_cast<qx::CatalogoScreen *>(p.pagina())) || c->mostrados().empty())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    c->repaint();
    const qint64 ns = t.nsecsElapsed();
    pintadas = pintado.cuantas();
    return ns;
}

int hijoPrograma(qxbench::AntesDeLaVentana antes) {
    qxbench::ProgramaComoMain p(std::move(antes));
    p.entrar(qxbench::CuentaDemo());
    Medida m;
    qx::CatalogoScreen *c = nullptr;
    m.frio = abrirCatalogo(p, c, m.pintadasFrio);
    std::vector<double> vueltas;
    for (int v = 0; v < kVueltas; ++v)
        vueltas.push_back(double(abrirCatalogo(p, c, m.pintadasCaliente)));
    m.caliente = qint64(qxbench::mediana(vueltas));
    m.leidos = qint64(c->productosLeidos());
    m.familias = qint64(c->familiasLeidas());
    m.filas = qint64(c->mostrados().size());
    m.chips = c->findChildren<QPushButton *>(QRegularExpression("^chip")).size();
    imprimir(m);
    std::_Exit(0);
}

// The reference's reads: the families in order, the count of active products and every
// product of the company with all its columns, as the screen's stream reads them.
struct Lectura {
    std::vector<std::pair<QString, QString>> familias;  // id, name
    long long activos = 0;
    std::vector<QStringList> productos;
    int cNombre = 0, cCodigo = 0, cPrecio = 0, cFamilia = 0, cIva = 0;
};

QString texto(sqlite3_stmt *st, int i) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
}

Lectura leer(const qxbench::SqliteCrudo &db, const std::string &empresa) {
    Lectura l;
    sqlite3_stmt *fam =
        db.preparar("SELECT id, nombre FROM familias WHERE empresa_id = ? ORDER BY orden");
    sqlite3_bind_text(fam, 1, empresa.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(fam) == SQLITE_ROW) l.familias.emplace_back(texto(fam, 0), texto(fam, 1));
    sqlite3_finalize(fam);
    sqlite3_stmt *cuenta =
        db.preparar("SELECT count(*) FROM productos WHERE empresa_id = ? AND activo = 1");
    sqlite3_bind_text(cuenta, 1, empresa.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(cuenta);
    l.activos = sqlite3_column_int64(cuenta, 0);
    sqlite3_finalize(cuenta);
    sqlite3_stmt *st =
        db.preparar("SELECT * FROM productos WHERE empresa_id = ? AND activo = 1 ORDER BY nombre");
    sqlite3_bind_text(st, 1, empresa.c_str(), -1, SQLITE_TRANSIENT);
    const int columnas = sqlite3_column_count(st);
    for (int i = 0; i < columnas; ++i) {
        const std::string n = sqlite3_column_name(st, i);
        if (n == "nombre") l.cNombre = i;
        if (n == "codigo") l.cCodigo = i;
        if (n == "precio") l.cPrecio = i;
        if (n == "familia_id") l.cFamilia = i;
        if (n == "iva") l.cIva = i;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList fila;
        fila.reserve(columnas);
        for (int i = 0; i < columnas; ++i) fila << texto(st, i);
        l.productos.push_back(std::move(fila));
    }
    sqlite3_finalize(st);
    return l;
}

// One of the screen's rows as bare widgets: a coloured square, the name, the family and
// code, the price and its VAT, and two tool buttons.
QFrame *filaDesnuda(const Lectura &l, const QStringList &f, const QIcon &icono) {
    QString familia;
    for (const auto &[id, nombre] : l.familias)
        if (id == f[l.cFamilia]) familia = nombre;
    auto *fila = new QFrame;
    auto *h = new QHBoxLayout(fila);
    auto *cuadro = new QLabel;
    cuadro->setFixedSize(40, 40);
    cuadro->setAutoFillBackground(true);
    h->addWidget(cuadro);
    auto *textos = new QVBoxLayout;
    auto *nombre = new QLabel(f[l.cNombre]);
    nombre->setFont(qx::fuenteTexto(14, 600));
    textos->addWidget(nombre);
    auto *sub = new QLabel(QStringLiteral("<span>%1</span>  ·  ▥ <span style='font-family:\"DM "
                                          "Mono\",monospace'>%2</span>")
                               .arg(familia.toHtmlEscaped(), f[l.cCodigo].toHtmlEscaped()));
    sub->setFont(qx::fuenteTexto(12));
    textos->addWidget(sub);
    h->addLayout(textos, 1);
    auto *precios = new QVBoxLayout;
    auto *precio =
        new QLabel(QString::number(f[l.cPrecio].toDouble(), 'f', 2) + QStringLiteral(" €/ud"));
    precio->setFont(qx::fuenteTexto(14, 600));
    precios->addWidget(precio);
    auto *iva = new QLabel(QStringLiteral("IVA %1% incluido").arg(f[l.cIva].toInt()));
    iva->setFont(qx::fuenteTexto(11));
    precios->addWidget(iva);
    h->addLayout(precios);
    for (int b = 0; b < 2; ++b) {
        auto *boton = new QToolButton;
        boton->setIcon(icono);
        boton->setIconSize(QSize(18, 18));
        h->addWidget(boton);
    }
    return fila;
}

// One build of the reference inside its clock: the reads, then the header (title, search
// field, count), the chips and the rows the screen drew, shown and drawn; nanoseconds.
qint64 construirReferencia(QWidget *ventana, const qxbench::SqliteCrudo &db,
                           const std::string &empresa, int filas, Medida &m, int &pintadas) {
    const qxbench::Pintadas pintado;
    QElapsedTimer t;
    t.start();
    // The program's screen registers its figures' family as it opens.
    qx::registrarFamilia(qx::familias::dmMono);
    const Lectura l = leer(db, empresa);
    // A page of the window already shown, as the program's screen is one of its window.
    const std::unique_ptr<QWidget> w = std::make_unique<QWidget>(ventana);
    w->setGeometry(ventana->rect());
    auto *raiz = new QVBoxLayout(w.get());
    auto *titulo = new QLabel(QStringLiteral("Catálogo"));
    titulo->setFont(qx::fuenteTitulo(20));
    raiz->addWidget(titulo);
    raiz->addWidget(new QLineEdit);
    raiz->addWidget(new QLabel(QStringLiteral("%1 productos").arg(l.activos)));
    auto *chips = new QWidget;
    auto *filaChips = new QHBoxLayout(chips);
    filaChips->addWidget(new QPushButton(QStringLiteral("Todas")));
    for (const auto &f : l.familias) filaChips->addWidget(new QPushButton(f.second));
    auto *deslizar = new QScrollArea;
    deslizar->setWidget(chips);
    deslizar->setWidgetResizable(true);
    deslizar->setFixedHeight(50);
    raiz->addWidget(deslizar);
    QPixmap px(18, 18);
    px.fill(Qt::gray);
    const QIcon icono(px);
    for (int i = 0; i < std::min(filas, int(l.productos.size())); ++i)
        raiz->addWidget(filaDesnuda(l, l.productos[size_t(i)], icono));
    raiz->addWidget(new QLabel(QStringLiteral("Mostrando los 20 primeros · Busca para ver más")));
    raiz->addWidget(new QPushButton(QStringLiteral("Nuevo producto")));
    w->show();
    w->repaint();
    const qint64 ns = t.nsecsElapsed();
    pintadas = pintado.cuantas();
    m.leidos = qint64(l.productos.size());
    m.familias = qint64(l.familias.size());
    m.filas = std::min(filas, int(l.productos.size()));
    m.chips = qint64(l.familias.size()) + 1;
    return ns;
}

// The reference's side, in a fresh process: a bare window shown first (as the program's
// home screen is), the program's screen fonts registered and the connection opened with
// its schema read (as the program's are, signed in), then the first build and kVueltas more.
int hijoReferencia(const QString &base, const std::string &empresa, int filas) {
    QWidget inicio;
    qxbench::mostrarInicioDesnudo(inicio, 14);
    const qxbench::SqliteCrudo db(base.toStdString());
    sqlite3_finalize(db.preparar("SELECT 1 FROM productos LIMIT 0"));
    Medida m;
    m.frio = construirReferencia(&inicio, db, empresa, filas, m, m.pintadasFrio);
    std::vector<double> vueltas;
    for (int v = 0; v < kVueltas; ++v) {
        // What the last build left (its page deleted) is done with before the clock, as
        // the program's side does before each opening.
        QApplication::processEvents();
        vueltas.push_back(
            double(construirReferencia(&inicio, db, empresa, filas, m, m.pintadasCaliente)));
    }
    m.caliente = qint64(qxbench::mediana(vueltas));
    imprimir(m);
    std::_Exit(0);
}

// A child run of this program and what it measured; nothing when it failed.
std::optional<Medida> correrHijo(const QStringList &argumentos) {
    const auto campos = qxbench::camposDeHijo(argumentos, 8);
    if (!campos) return std::nullopt;
    const QList<QByteArray> &v = *campos;
    return Medida{v[0].toLongLong(), v[1].toLongLong(), v[2].toLongLong(), v[3].toLongLong(),
                  v[4].toLongLong(), v[5].toLongLong(), v[6].toInt(),      v[7].toInt()};
}

constexpr int kProcesos = 7;

void comparar(const QString &base, const std::string &empresa) {
    std::vector<double> frio, caliente, frioRef, calienteRef;
    Medida prog, ref;
    for (int i = 0; i < kProcesos; ++i) {
        const auto a = correrHijo({QStringLiteral("--programa")});
        if (!a) qxbench::abandonar(QStringLiteral("el proceso del programa falló"));
        const auto b = correrHijo({QStringLiteral("--referencia"), base,
                                   QString::fromStdString(empresa), QString::number(a->filas)});
        if (!b) qxbench::abandonar(QStringLiteral("el proceso de la referencia falló"));
        // A side that drew nothing inside its clock measured something else.
        for (const Medida *m : {&*a, &*b})
            if (m->pintadasFrio == 0 || m->pintadasCaliente == 0)
                qxbench::abandonar(QStringLiteral("un lado no pintó nada dentro del reloj"));
        prog = *a;
        ref = *b;
        frio.push_back(double(a->frio));
        caliente.push_back(double(a->caliente));
        frioRef.push_back(double(b->frio));
        calienteRef.push_back(double(b->caliente));
    }
    std::printf(
        "(el programa arrancado como main sobre la demo de crear-demo, con sus preferencias y "
        "sus servicios en segundo plano, con la sesión abierta y en el inicio; lee %lld "
        "productos y %lld familias y dibuja %lld filas y %lld chips; la referencia lee %lld "
        "productos con todas sus columnas, %lld familias y la cuenta, y dibuja %lld filas y "
        "%lld chips con widgets sencillos, en una página de su ventana ya mostrada; los dos en "
        "DM Sans, Space Grotesk y DM Mono, la conexión abierta antes del reloj; widgets "
        "pintados dentro del reloj: el programa %d en frío y %d en caliente, la referencia %d "
        "y %d; %d procesos de cada lado, por turnos; la proporción, la mediana de las de cada "
        "par)\n",
        prog.leidos, prog.familias, prog.filas, prog.chips, ref.leidos, ref.familias, ref.filas,
        ref.chips, prog.pintadasFrio, prog.pintadasCaliente, ref.pintadasFrio, ref.pintadasCaliente,
        kProcesos);
    const std::string n = qxbench::conPuntos(ref.leidos);
    const auto enMs = [](std::vector<double> v) {
        for (double &x : v) x /= 1e6;
        return v;
    };
    qxbench::informarFrenteAPorPasadas(("abrir el catálogo con " + n + " productos (frío)").c_str(),
                                       enMs(frio), enMs(frioRef), 1.5);
    qxbench::informarFrenteAPorPasadas(
        ("abrir el catálogo con " + n + " productos (caliente)").c_str(), enMs(caliente),
        enMs(calienteRef), 1.5);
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
    if (args.size() == 5 && args[1] == QLatin1String("--referencia"))
        return hijoReferencia(args[2], args[3].toStdString(), args[4].toInt());
    QTemporaryDir dir;
    // To profile one side afterwards: QUEXAL_BENCH_CONSERVAR=1 keeps the machine's folder
    // and says where it is.
    if (qEnvironmentVariableIsSet("QUEXAL_BENCH_CONSERVAR")) {
        dir.setAutoRemove(false);
        std::printf("(máquina del banco en %s)\n", qPrintable(dir.path()));
    }
    qxbench::maquinaEn(dir.path());
    const std::string empresa = qxbench::crearDemo();
    {
        const auto b = qx::abrirBackendEmbebido(false);
        qxbench::sembrarCatalogo(
            *b, empresa, [](qx::Familia &fam) { fam.iconId = "cafe"; },
            [](qx::Producto &p, int n) { p.precio = 1 + n % 125 % 20; });
    }
    // The first sign-in on this computer registers it, as a shop's first day does.
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {"--primer-acceso"}) != 0)
        qxbench::abandonar(QStringLiteral("el primer acceso falló"));
    comparar(QDir(qx::carpetaDatosEmbebida()).filePath(QStringLiteral("quexal.db")), empresa);
    return 0;
}
