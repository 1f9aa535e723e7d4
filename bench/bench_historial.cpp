// Growth benchmarks of the long histories, on database files of a small shop (1,000
// tickets and 200 invoices) and of a busy bar's year (100,000 tickets and 20,000
// invoices; QUEXAL_BENCH_TICKETS and QUEXAL_BENCH_FACTURAS give other sizes to the bar's),
// all in this year, every record fingerprinted and chained as the charges
// leave them. Each figure is printed at both sizes with the ratio of the large one to
// the small one (goal: at most 1.5):
//  1. the ticket history opened through the program's composition until its first page
//     of cards is drawn (this month), and its first page read again and drawn for the
//     whole year;
//  2. the series list of the history;
//  3. the invoices list opened until its first page is drawn (this month), and its first
//     page for the whole year read again and drawn.
// The files are built once (bulk inserts in one transaction) and kept beside this
// program, in datos_historial/, for the next runs. Each size is measured in a process of
// its own, as a shop's program opens one database: a run after the other size's would
// inherit its heap and caches. The sizes take turns, three processes each, and every
// figure is the median of its three. The small shop's records fall in its last 30 days
// (of this year), so that its month fills a page of each list as the bar's does: the
// first pages compared are the same pages, at two sizes of the database. When a month
// still holds less than a page at either size (the first days of a month), that line is
// printed without a goal.

#include "app/programa.h"
#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/tareas.h"
#include "features/informes/tickets_screen.h"
#include "features/listados/documento_card.h"
#include "features/listados/lista_documentos_screen.h"
#include "shared/repositories/historial_tickets_repository.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "soporte_bench.h"
#include "support/entorno_pantalla.h"
#include "support/historial_masivo.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct BaseHistorial {
    QString ruta;
    std::string empresaId, usuarioId;
    int tickets = 0, facturas = 0;
};

// The file of `tickets` tickets and `facturas` invoices of this year, built when missing.
BaseHistorial preparar(int tickets, int facturas) {
    const int anio = qx::momentoActual().toUTC().date().year();
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/datos_historial"));
    dir.mkpath(QStringLiteral("."));
    BaseHistorial b;
    b.tickets = tickets;
    b.facturas = facturas;
    const QDateTime hasta = qx::momentoActual().toUTC().addSecs(-3600);
    const QDateTime inicioAnio(QDate(anio, 1, 1), QTime(8, 0), Qt::UTC);
    // The small shop's records in its last 30 days, the bar's over the whole year.
    const QDateTime desde = tickets > 1000 ? inicioAnio : std::max(inicioAnio, hasta.addDays(-30));
    const QString nombre = QStringLiteral("historial_%1_%2_%3_%4")
                               .arg(anio)
                               .arg(tickets)
                               .arg(facturas)
                               .arg(desde.date().dayOfYear());
    b.ruta = dir.filePath(nombre + QStringLiteral(".db"));
    QFile datos(dir.filePath(nombre + QStringLiteral(".json")));
    if (QFile::exists(b.ruta) && datos.open(QIODevice::ReadOnly)) {
        const QJsonObject o = QJsonDocument::fromJson(datos.readAll()).object();
        b.empresaId = o.value(QStringLiteral("empresa")).toString().toStdString();
        b.usuarioId = o.value(QStringLiteral("usuario")).toString().toStdString();
        if (!b.empresaId.empty()) return b;
    }
    QFile::remove(b.ruta);
    QElapsedTimer t;
    t.start();
    auto backend = qxbench::abrirBackend(b.ruta, b.ruta + QStringLiteral(".datos"));
    const qx::EmpresaCreada e = qx::crearEmpresa(*backend, "ana@bar.es", "secreto123", "Bar Ana");
    qxtest::SiembraHistorial s;
    s.tickets = tickets;
    s.facturas = facturas;
    s.desde = desde;
    s.hasta = hasta;
    s.cadena = true;
    s.series = {"T", "T", "T", "B"};
    qxtest::sembrarHistorial(*backend, e.empresaId, s);
    // The change log a running program prunes after a minute: a year of sales leaves
    // none of it behind, the bulk write above would leave all of it.
    backend->baseDatos().ejecutar("DELETE FROM _qx_cambios");
    backend->baseDatos().ejecutar("VACUUM");
    const qx::Json enlaces =
        backend->seleccionar(qx::Query("verifactu_cadena", "id").eq("empresa_id", e.empresaId));
    std::printf("(base de %d tickets y %d facturas creada en %.1f s; %zu registros encadenados)\n",
                tickets, facturas, t.elapsed() / 1000.0, enlaces.size());
    b.empresaId = e.empresaId;
    b.usuarioId = e.usuarioId;
    datos.open(QIODevice::WriteOnly | QIODevice::Truncate);
    datos.write(
        QJsonDocument(QJsonObject{{QStringLiteral("empresa"), QString::fromStdString(b.empresaId)},
                                  {QStringLiteral("usuario"), QString::fromStdString(b.usuarioId)}})
            .toJson());
    return b;
}

struct Medidas {
    double historialMes = 0, historialAnio = 0, series = 0, facturasMes = 0, facturasAnio = 0;
    double cuentaAnio = 0, paginaAnio = 0;
    // The first opening of each list in the process (cold), and the memory of the process
    // after the year's first page and after scrolling through 2,000 records (MB).
    double historialFrio = 0, facturasFrio = 0;
    double memTicketsPagina = 0, memTickets2000 = 0, memFacturasPagina = 0, memFacturas2000 = 0;
    long long tarjetasTickets = 0, tarjetasFacturas = 0;
};

void esperarHasta(const std::function<bool()> &listo) {
    while (!listo()) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Scrolls `area` to its end, as a user does, until `cuantos` reaches `n` or nothing more
// comes; `ocupado` tells a page on its way.
void desplazarHasta(QScrollArea *area, const std::function<size_t()> &cuantos, size_t n,
                    const std::function<bool()> &ocupado) {
    QScrollBar *barra = area->verticalScrollBar();
    for (int vuelta = 0; cuantos() < n && vuelta < 500; ++vuelta) {
        const size_t antes = cuantos();
        QElapsedTimer t;
        t.start();
        while (cuantos() == antes && t.elapsed() < 3000) {
            barra->setValue(barra->maximum());
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        esperarHasta([&] { return !ocupado(); });
        // What the list dropped is freed as the program's own event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cuantos() == antes) return;
    }
}

// Milliseconds of the median round of `paso`, over `veces` rounds after one to warm up;
// `antes` and `despues` run around each round, untimed. The median, not the mean: a round
// the machine took away from this process (another program's burst, a page the kernel
// reclaimed) would otherwise weigh on the figure as much as all the others together.
// `primera`, when given, gets the first round's.
double cronometrar(int veces, const std::function<void()> &paso,
                   const std::function<void()> &antes = {},
                   const std::function<void()> &despues = {}, double *primera = nullptr) {
    std::vector<double> rondas;
    for (int i = 0; i <= veces; ++i) {
        if (antes) antes();
        QElapsedTimer t;
        t.start();
        paso();
        const double ms = t.nsecsElapsed() / 1e6;
        if (i > 0) rondas.push_back(ms);
        if (i == 0 && primera) *primera = ms;
        if (despues) despues();
    }
    return qxbench::mediana(std::move(rondas));
}

void alInicio(qx::QuexalApp &app) {
    app.router().go(QStringLiteral("/"));
    QApplication::processEvents();
}

Medidas medir(const BaseHistorial &b) {
    Medidas m;
    qxtest::EntornoPantalla::Opciones op;
    op.backend = qxbench::abrirBackend(b.ruta, b.ruta + QStringLiteral(".datos"));
    op.empresa = qx::EmpresaCreada{b.empresaId, b.usuarioId};
    qx::SqliteBackend *backend = op.backend.get();

    // The company's administrator signed in on a device of the company.
    qxtest::EntornoPantalla entorno(std::move(op));
    entorno.entrarAdministrador("d1", false);
    qx::TenantConfig c = qx::TenantConfig::porDefecto();
    c.id = b.empresaId;
    entorno.sesion().tenantConfig = c;
    entorno.mostrar(1280, 900);
    qx::QuexalApp &app = *entorno.app;
    const int veces = 10;
    qx::TicketsScreen *tickets = nullptr;
    auto ticketsListos = [&] { esperarHasta([&] { return !tickets->cargando(); }); };
    m.historialMes = cronometrar(
        veces,
        [&] {
            app.router().go(QStringLiteral("/informes/tickets"));
            tickets = qobject_cast<qx::TicketsScreen *>(app.router().paginaActual());
            esperarHasta(
                [&] { return tickets->primeraPaginaLista() && !tickets->tarjetas().empty(); });
            tickets->repaint();
            m.tarjetasTickets = static_cast<long long>(tickets->tarjetas().size());
        },
        [&] { alInicio(app); }, ticketsListos, &m.historialFrio);
    // The reads without a screen after the first opening: that one is cold, the process's
    // and the connection's first read of the history.
    qx::HistorialTicketsRepository repo(*backend, b.empresaId);
    m.series = cronometrar(200, [&] { qxtest::esperar(repo.series()); });
    {
        const int anio = qx::momentoActual().toLocalTime().date().year();
        const qx::FiltroLista f{
            *qx::limitesPeriodo(qx::TipoPeriodo::porAnio, anio, 1, 1, std::nullopt), std::nullopt,
            ""};
        m.cuentaAnio = cronometrar(50, [&] { qxtest::esperar(repo.contar(f)); });
        m.paginaAnio = cronometrar(50, [&] { qxtest::esperar(repo.pagina(f, std::nullopt)); });
    }
    tickets->filtroPeriodo()->chipTipo(qx::TipoPeriodo::porAnio)->click();
    ticketsListos();
    m.memTicketsPagina = qxbench::memoriaMb();
    desplazarHasta(
        tickets->desplazamiento(), [&] { return tickets->tickets().size(); }, 2000,
        [&] { return tickets->cargando(); });
    m.memTickets2000 = qxbench::memoriaMb();
    m.historialAnio = cronometrar(
        veces,
        [&] {
            qx::sinEsperar(tickets->cargar());
            esperarHasta(
                [&] { return tickets->primeraPaginaLista() && !tickets->tarjetas().empty(); });
            tickets->repaint();
        },
        {}, ticketsListos);

    qx::ListaDocumentosScreen *facturas = nullptr;
    auto hayTarjetas = [&] {
        return !facturas->controlador().cargando() &&
               !facturas->findChildren<qx::DocumentoCard *>().isEmpty();
    };
    auto facturasListas = [&] {
        esperarHasta([&] { return !facturas->controlador().cargandoMas(); });
    };
    m.facturasMes = cronometrar(
        veces,
        [&] {
            app.router().go(QStringLiteral("/documentos/facturas"));
            facturas = qobject_cast<qx::ListaDocumentosScreen *>(app.router().paginaActual());
            esperarHasta(hayTarjetas);
            facturas->repaint();
            m.tarjetasFacturas = facturas->findChildren<qx::DocumentoCard *>().size();
        },
        [&] { alInicio(app); }, facturasListas, &m.facturasFrio);
    facturas->filtro()->chipTipo(qx::TipoPeriodo::porAnio)->click();
    esperarHasta([&] { return !facturas->controlador().cargando(); });
    m.memFacturasPagina = qxbench::memoriaMb();
    desplazarHasta(
        facturas->desplazamiento(), [&] { return facturas->filtrados().size(); }, 2000,
        [&] {
            return facturas->controlador().cargando() || facturas->controlador().cargandoMas();
        });
    m.memFacturas2000 = qxbench::memoriaMb();
    m.facturasAnio = cronometrar(
        veces,
        [&] {
            qxtest::esperar(facturas->controlador().cargarPrimera(
                facturas->filtro()->filtro().limites(), std::nullopt, std::string()));
            facturas->repaint();
        },
        {}, facturasListas);
    app.router().go(QStringLiteral("/"));
    return m;
}

void informar(const char *nombre, double pequena, double grande, double meta) {
    const double proporcion = pequena > 0 ? grande / pequena : 0.0;
    std::printf("%-52s pequeña %8.3f ms  grande %8.3f ms  proporción %5.2f "
                "(meta ≤ %.1f) %s\n",
                nombre, pequena, grande, proporcion, meta, qxbench::cumple(proporcion, meta));
    std::fflush(stdout);
}

void informarSinMeta(const char *nombre, double pequena, double grande, const char *porque) {
    std::printf("%-52s pequeña %8.3f ms  grande %8.3f ms  (%s; sin meta)\n", nombre, pequena,
                grande, porque);
    std::fflush(stdout);
}

// Memory after scrolling through 2,000 records against after the first page, on the
// large base (goal: at most 1.3×).
void informarMemoria(const char *lista, double pagina, double tras2000) {
    const double proporcion = pagina > 0 ? tras2000 / pagina : 0.0;
    std::printf("%-52s primera página %7.1f MB  tras 2.000 registros %7.1f MB  proporción %5.2f "
                "(meta ≤ 1.3) %s\n",
                (std::string(lista) + ": memoria al desplazarse").c_str(), pagina, tras2000,
                proporcion, qxbench::cumple(proporcion, 1.3));
    std::fflush(stdout);
}

constexpr const char *kArgumentoHijo = "--medir-base";

// The bar's year: 100,000 tickets and 20,000 invoices unless the environment says otherwise.
int ticketsGrande() { return qxbench::tamano("QUEXAL_BENCH_TICKETS", 100000); }
int facturasGrande() { return qxbench::tamano("QUEXAL_BENCH_FACTURAS", 20000); }

// The child: one round to warm the program up (fonts, styles, the first screens), then
// the measured one, printed as one line for the parent.
int medirEnHijo(const char *cual) {
    const BaseHistorial b = std::strcmp(cual, "grande") == 0
                                ? preparar(ticketsGrande(), facturasGrande())
                                : preparar(1000, 200);
    const Medidas primera = medir(b);
    Medidas m = medir(b);
    m.historialFrio = primera.historialFrio;
    m.facturasFrio = primera.facturasFrio;
    std::printf("medidas %f %f %f %f %f %f %f %lld %lld %f %f %f %f %f %f\n", m.historialMes,
                m.historialAnio, m.series, m.facturasMes, m.facturasAnio, m.cuentaAnio,
                m.paginaAnio, m.tarjetasTickets, m.tarjetasFacturas, m.historialFrio,
                m.facturasFrio, m.memTicketsPagina, m.memTickets2000, m.memFacturasPagina,
                m.memFacturas2000);
    return 0;
}

std::optional<Medidas> unHijo(const char *cual) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(kArgumentoHijo), QString::fromLatin1(cual)});
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitCode() != 0) return std::nullopt;
    for (const QByteArray &linea : p.readAllStandardOutput().split('\n')) {
        Medidas m;
        if (std::sscanf(linea.constData(),
                        "medidas %lf %lf %lf %lf %lf %lf %lf %lld %lld %lf %lf %lf %lf %lf %lf",
                        &m.historialMes, &m.historialAnio, &m.series, &m.facturasMes,
                        &m.facturasAnio, &m.cuentaAnio, &m.paginaAnio, &m.tarjetasTickets,
                        &m.tarjetasFacturas, &m.historialFrio, &m.facturasFrio, &m.memTicketsPagina,
                        &m.memTickets2000, &m.memFacturasPagina, &m.memFacturas2000) == 15)
            return m;
        if (!linea.isEmpty()) std::printf("%s\n", linea.constData());  // the file's making
    }
    return std::nullopt;
}

// Each figure the median of its runs.
Medidas mediana(std::vector<Medidas> v) {
    Medidas r = v.front();
    auto campo = [&v](double Medidas::*c) {
        std::vector<double> x;
        for (const Medidas &m : v) x.push_back(m.*c);
        std::sort(x.begin(), x.end());
        return x[x.size() / 2];
    };
    for (double Medidas::*c :
         {&Medidas::historialMes, &Medidas::historialAnio, &Medidas::series, &Medidas::facturasMes,
          &Medidas::facturasAnio, &Medidas::cuentaAnio, &Medidas::paginaAnio,
          &Medidas::historialFrio, &Medidas::facturasFrio, &Medidas::memTicketsPagina,
          &Medidas::memTickets2000, &Medidas::memFacturasPagina, &Medidas::memFacturas2000})
        r.*c = campo(c);
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QApplication app(argc, argv);
    qx::prepararAplicacion();
    if (argc > 2 && std::strcmp(argv[1], kArgumentoHijo) == 0) return medirEnHijo(argv[2]);
    std::vector<Medidas> pequenas, grandes;
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        const auto a = unHijo("pequena");
        const auto b = unHijo("grande");
        if (!a || !b) {
            std::printf("historial: una medida no terminó\n");
            return 1;
        }
        pequenas.push_back(*a);
        grandes.push_back(*b);
    }
    const Medidas a = mediana(pequenas), b = mediana(grandes);
    std::printf("(bases: 1.000 tickets y 200 facturas frente a %s tickets y %s facturas; cada "
                "proceso abre su conexión y lo mide en frío la primera vez)\n",
                qxbench::conPuntos(ticketsGrande()).c_str(),
                qxbench::conPuntos(facturasGrande()).c_str());
    const std::string facturas = "facturas (200 / " + qxbench::conPuntos(facturasGrande()) + ")";
    std::printf("(tarjetas dibujadas en la primera página: %lld tickets, %lld facturas con la "
                "base pequeña; %lld y %lld con la grande)\n",
                a.tarjetasTickets, a.tarjetasFacturas, b.tarjetasTickets, b.tarjetasFacturas);
    informar("historial de tickets: primera página (este mes)", a.historialMes, b.historialMes,
             1.5);
    informar("historial de tickets: primera página (todo el año)", a.historialAnio, b.historialAnio,
             1.5);
    informar("historial de tickets: leer la primera página del año", a.paginaAnio, b.paginaAnio,
             1.5);
    informar("historial de tickets: lista de series", a.series, b.series, 1.5);
    informarSinMeta("historial de tickets: cuenta del año entero", a.cuentaAnio, b.cuentaAnio,
                    "llega tras la primera página");
    if (a.tarjetasFacturas == b.tarjetasFacturas)
        informar((facturas + ": primera página (este mes)").c_str(), a.facturasMes, b.facturasMes,
                 1.5);
    else
        informarSinMeta((facturas + ": primera página (este mes)").c_str(), a.facturasMes,
                        b.facturasMes, "páginas de tarjetas distintas");
    informar((facturas + ": primera página (todo el año)").c_str(), a.facturasAnio, b.facturasAnio,
             1.5);
    informar("historial de tickets: primera apertura del proceso (frío)", a.historialFrio,
             b.historialFrio, 1.5);
    if (a.tarjetasFacturas == b.tarjetasFacturas)
        informar("facturas: primera apertura del proceso (frío, este mes)", a.facturasFrio,
                 b.facturasFrio, 1.5);
    else
        informarSinMeta("facturas: primera apertura del proceso (frío, este mes)", a.facturasFrio,
                        b.facturasFrio, "páginas de tarjetas distintas");
    informarMemoria("historial de tickets", b.memTicketsPagina, b.memTickets2000);
    informarMemoria("facturas", b.memFacturasPagina, b.memFacturas2000);
    return 0;
}
