// Growth benchmarks of the long histories: the program started as `main` starts it
// (programa_demo.h: `Programa` with its preferences file, its start-up settings and its
// background services) on two machines, each a data folder made by scripts/crear-demo.sh
// with a history seeded in the demo bar's company: a small shop's (1,000 tickets and 200
// invoices of its last 30 days) and a busy bar's year (100,000 tickets and 20,000
// invoices; QUEXAL_BENCH_TICKETS and QUEXAL_BENCH_FACTURAS give other sizes), every record
// fingerprinted and chained as the charges leave them. Signed in through its screens and on
// its home screen, the program opens the lists as a user does. Each figure is printed at
// both sizes with the ratio of the large one to the small one (goal: at most 1.5):
//  1. the ticket history opened until its first page of cards is drawn (this month): the
//     first opening in the process (cold: a fresh process and a fresh connection, nothing
//     read from the history before) and again (warm); its first page for the whole year
//     read again and drawn; that page, the year's count and the series list read without
//     a screen;
//  2. the invoices list, the same way, in processes of its own (its cold opening is the
//     first thing the process reads after signing in, not after the ticket history);
//  3. the memory of the process after scrolling through 2,000 records of each list against
//     after the year's first page (goal: at most 1.3×), on the large machine.
// The machines are built once (bulk inserts in one transaction) and kept beside this
// program, in datos_historial/, for the next runs. Each list at each size is measured in
// processes of its own, as a shop's program opens one database; the sizes take turns,
// three processes each: each time is the median of its three, each ratio the median of the
// turns' own ratios, and the memory's the worst process (its goal is a ceiling). The small shop's
// records fall in its last 30 days (of this year), so that its month fills a page of each
// list as the bar's does: the first pages compared are the same pages, at two sizes of the
// database. When a month still holds less than a page at either size (the first days of a
// month), that line is printed without a goal.

#include "app/backend_embebido.h"
#include "app/programa.h"
#include "app/quexal_app.h"
#include "core/platform/clock.h"
#include "core/util/tareas.h"
#include "features/informes/tickets_screen.h"
#include "features/listados/documento_card.h"
#include "features/listados/lista_documentos_screen.h"
#include "programa_demo.h"
#include "shared/repositories/historial_tickets_repository.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "soporte_bench.h"
#include "support/historial_masivo.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The bar's year: 100,000 tickets and 20,000 invoices unless the environment says otherwise.
int ticketsGrande() { return qxbench::tamano("QUEXAL_BENCH_TICKETS", 100000); }
int facturasGrande() { return qxbench::tamano("QUEXAL_BENCH_FACTURAS", 20000); }

// The folder of the machine with `tickets` tickets and `facturas` invoices of this year,
// made when missing or left half made: the demo bar of scripts/crear-demo.sh, its history
// seeded, this computer registered by a first sign-in. Its name holds the sizes, the day the
// history starts and the digest of what it is made from (qxbench::resumenSiembra), so that a
// machine of another day, schema or seed is never taken.
QString prepararMaquina(int tickets, int facturas) {
    const int anio = qx::momentoActual().toUTC().date().year();
    const QDateTime hasta = qx::momentoActual().toUTC().addSecs(-3600);
    const QDateTime inicioAnio(QDate(anio, 1, 1), QTime(8, 0), Qt::UTC);
    // The small shop's records in its last 30 days, the bar's over the whole year.
    const QDateTime desde = tickets > 1000 ? inicioAnio : std::max(inicioAnio, hasta.addDays(-30));
    const QString resumen = qxbench::resumenSiembra();
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/datos_historial"));
    const QString raiz = dir.filePath(QStringLiteral("maquina_%1_%2_%3_%4_%5")
                                          .arg(anio)
                                          .arg(tickets)
                                          .arg(facturas)
                                          .arg(desde.date().dayOfYear())
                                          .arg(resumen));
    const QString hecha = raiz + QStringLiteral("/hecha");
    if (QFile::exists(hecha)) return raiz;
    QDir(raiz).removeRecursively();
    QDir().mkpath(raiz);
    QElapsedTimer t;
    t.start();
    qxbench::maquinaEn(raiz);
    const std::string empresa = qxbench::crearDemo();
    {
        const auto b = qx::abrirBackendEmbebido(false);
        qxtest::SiembraHistorial s;
        s.tickets = tickets;
        s.facturas = facturas;
        s.desde = desde;
        s.hasta = hasta;
        s.cadena = true;
        s.series = {"T", "T", "T", "B"};
        qxtest::sembrarHistorial(*b, empresa, s);
        // The change log a running program prunes after a minute: a year of sales leaves
        // none of it behind, the bulk write above would leave all of it.
        b->baseDatos().ejecutar("DELETE FROM _qx_cambios");
        b->baseDatos().ejecutar("VACUUM");
    }
    // The first sign-in on this computer registers it, as a shop's first day does.
    qxbench::registrarEsteEquipo(raiz);
    std::printf("(máquina de la demo con %d tickets y %d facturas más creada en %.1f s)\n", tickets,
                facturas, t.elapsed() / 1000.0);
    QFile marca(hecha);
    marca.open(QIODevice::WriteOnly);
    return raiz;
}

// What a process measured of one list (the other list's fields stay at zero): the first
// opening in the process (cold), the median of the openings after it (warm), the year's
// first page again, the reads without a screen, the memory after the year's first page and
// after scrolling through 2,000 records (MB), and the rows the first page read and drew.
struct Medidas {
    double historialMes = 0, historialAnio = 0, series = 0, facturasMes = 0, facturasAnio = 0;
    double cuentaAnio = 0, paginaAnio = 0;
    double historialFrio = 0, facturasFrio = 0;
    double memTicketsPagina = 0, memTickets2000 = 0, memFacturasPagina = 0, memFacturas2000 = 0;
    long long tarjetasTickets = 0, tarjetasFacturas = 0, leidosTickets = 0, leidosFacturas = 0;
};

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
        qxbench::esperarA([&] { return !ocupado(); }, "la página siguiente");
        // What the list dropped is freed as the program's own event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cuantos() == antes) return;
    }
}

// Milliseconds of the median round of `paso`, over `veces` rounds after a first one;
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

// Back on the home screen, the page left deleted (this loop is run by hand).
void alInicio(qxbench::ProgramaComoMain &p) {
    p.app().router().go(QStringLiteral("/"));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

constexpr int kVeces = 10;

// The ticket history in a process that has just signed in: its first opening (cold), ten
// more, the reads without a screen, the whole year's first page, and the scroll.
Medidas medirTickets(qxbench::ProgramaComoMain &p) {
    Medidas m;
    qx::TicketsScreen *tickets = nullptr;
    auto ticketsListos = [&] {
        qxbench::esperarA([&] { return !tickets->cargando(); }, "el historial cargado");
    };
    m.historialMes = cronometrar(
        kVeces,
        [&] {
            p.app().router().go(QStringLiteral("/informes/tickets"));
            tickets = qobject_cast<qx::TicketsScreen *>(p.pagina());
            qxbench::esperarA(
                [&] { return tickets->primeraPaginaLista() && !tickets->tarjetas().empty(); },
                "la primera página del historial");
            tickets->repaint();
        },
        [&] { alInicio(p); }, ticketsListos, &m.historialFrio);
    m.tarjetasTickets = static_cast<long long>(tickets->tarjetas().size());
    m.leidosTickets = static_cast<long long>(tickets->tickets().size());
    qx::HistorialTicketsRepository repo(p.backend(), p.app().sesion().empresaId.value());
    m.series = cronometrar(200, [&] { qxtest::esperar(repo.series()); });
    const int anio = qx::momentoActual().toLocalTime().date().year();
    const qx::FiltroLista f{*qx::limitesPeriodo(qx::TipoPeriodo::porAnio, anio, 1, 1, std::nullopt),
                            std::nullopt, ""};
    m.cuentaAnio = cronometrar(50, [&] { qxtest::esperar(repo.contar(f)); });
    m.paginaAnio = cronometrar(50, [&] { qxtest::esperar(repo.pagina(f, std::nullopt)); });
    tickets->filtroPeriodo()->chipTipo(qx::TipoPeriodo::porAnio)->click();
    ticketsListos();
    m.memTicketsPagina = qxbench::memoriaMb();
    desplazarHasta(
        tickets->desplazamiento(), [&] { return tickets->tickets().size(); }, 2000,
        [&] { return tickets->cargando(); });
    m.memTickets2000 = qxbench::memoriaMb();
    m.historialAnio = cronometrar(
        kVeces,
        [&] {
            qx::sinEsperar(tickets->cargar());
            qxbench::esperarA(
                [&] { return tickets->primeraPaginaLista() && !tickets->tarjetas().empty(); },
                "la primera página del año");
            tickets->repaint();
        },
        {}, ticketsListos);
    return m;
}

// The invoices list in a process that has just signed in: its first opening (cold), ten
// more, the whole year's first page, and the scroll.
Medidas medirFacturas(qxbench::ProgramaComoMain &p) {
    Medidas m;
    qx::ListaDocumentosScreen *facturas = nullptr;
    auto hayTarjetas = [&] {
        return !facturas->controlador().cargando() &&
               !facturas->findChildren<qx::DocumentoCard *>().isEmpty();
    };
    auto facturasListas = [&] {
        qxbench::esperarA([&] { return !facturas->controlador().cargandoMas(); },
                          "las facturas cargadas");
    };
    m.facturasMes = cronometrar(
        kVeces,
        [&] {
            p.app().router().go(QStringLiteral("/documentos/facturas"));
            facturas = qobject_cast<qx::ListaDocumentosScreen *>(p.pagina());
            qxbench::esperarA(hayTarjetas, "la primera página de facturas");
            facturas->repaint();
        },
        [&] { alInicio(p); }, facturasListas, &m.facturasFrio);
    m.tarjetasFacturas = facturas->findChildren<qx::DocumentoCard *>().size();
    m.leidosFacturas = static_cast<long long>(facturas->filtrados().size());
    facturas->filtro()->chipTipo(qx::TipoPeriodo::porAnio)->click();
    qxbench::esperarA([&] { return !facturas->controlador().cargando(); }, "las facturas del año");
    m.memFacturasPagina = qxbench::memoriaMb();
    desplazarHasta(
        facturas->desplazamiento(), [&] { return facturas->filtrados().size(); }, 2000,
        [&] {
            return facturas->controlador().cargando() || facturas->controlador().cargandoMas();
        });
    m.memFacturas2000 = qxbench::memoriaMb();
    m.facturasAnio = cronometrar(
        kVeces,
        [&] {
            qxtest::esperar(facturas->controlador().cargarPrimera(
                facturas->filtro()->filtro().limites(), std::nullopt, std::string()));
            facturas->repaint();
        },
        {}, facturasListas);
    return m;
}

// The fields of Medidas in the order a child prints them and its parent reads them.
constexpr double Medidas::*kTiempos[] = {
    &Medidas::historialMes,     &Medidas::historialAnio,  &Medidas::series,
    &Medidas::facturasMes,      &Medidas::facturasAnio,   &Medidas::cuentaAnio,
    &Medidas::paginaAnio,       &Medidas::historialFrio,  &Medidas::facturasFrio,
    &Medidas::memTicketsPagina, &Medidas::memTickets2000, &Medidas::memFacturasPagina,
    &Medidas::memFacturas2000};
constexpr long long Medidas::*kCuentas[] = {&Medidas::tarjetasTickets, &Medidas::tarjetasFacturas,
                                            &Medidas::leidosTickets, &Medidas::leidosFacturas};

QByteArray comoLinea(const Medidas &m) {
    QByteArray l("medidas");
    for (auto c : kTiempos) l += ' ' + QByteArray::number(m.*c, 'f', 4);
    for (auto c : kCuentas) l += ' ' + QByteArray::number(m.*c);
    return l;
}

std::optional<Medidas> deLinea(const QByteArray &linea) {
    const QList<QByteArray> v = linea.trimmed().split(' ');
    const size_t n = std::size(kTiempos) + std::size(kCuentas);
    if (v.size() != qsizetype(n + 1) || v[0] != "medidas") return std::nullopt;
    Medidas m;
    size_t i = 1;
    for (auto c : kTiempos) m.*c = v[qsizetype(i++)].toDouble();
    for (auto c : kCuentas) m.*c = v[qsizetype(i++)].toLongLong();
    return m;
}

// A child: the program started as main starts it on the machine (whose folders the parent
// put in the environment), signed in, on its home screen; then `lista` measured, its first
// opening the first read of that list in the process.
[[noreturn]] void medirEnHijo(qxbench::AntesDeLaVentana antes, const char *lista) {
    qxbench::ProgramaComoMain p(std::move(antes));
    p.entrar(qxbench::CuentaDemo());
    const Medidas m = std::strcmp(lista, "tickets") == 0 ? medirTickets(p) : medirFacturas(p);
    std::printf("%s\n", comoLinea(m).constData());
    std::fflush(stdout);
    std::_Exit(0);
}

std::optional<Medidas> unHijo(const QString &raiz, const char *lista) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--medir"), QString::fromLatin1(lista), raiz});
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitCode() != 0) return std::nullopt;
    for (const QByteArray &linea : p.readAllStandardOutput().split('\n'))
        if (const auto m = deLinea(linea)) return m;
    return std::nullopt;
}

// What the processes of one machine measured, both lists together (each process fills
// only its own list's fields).
Medidas juntas(const Medidas &t, const Medidas &f) {
    Medidas r = t;
    for (auto c : kTiempos) r.*c += f.*c;
    for (auto c : kCuentas) r.*c += f.*c;
    return r;
}

// The turns measured: in each, the small machine's processes and then the large one's, so
// a turn's two figures were taken under the same load of the machine.
struct Vueltas {
    std::vector<Medidas> pequenas, grandes;

    std::vector<double> de(const std::vector<Medidas> &v, double Medidas::*campo) const {
        std::vector<double> r;
        for (const Medidas &m : v) r.push_back(m.*campo);
        return r;
    }
};

// A time at both sizes: each size's median shown, and against the goal the median of each
// turn's own ratio (a ratio of two medians could pair one turn's small machine with another
// turn's large one).
void informar(const char *nombre, const Vueltas &v, double Medidas::*campo, double meta) {
    std::vector<double> proporciones;
    for (size_t i = 0; i < v.pequenas.size(); ++i) {
        const double a = v.pequenas[i].*campo, b = v.grandes[i].*campo;
        proporciones.push_back(a > 0 ? b / a : 0.0);
    }
    const double proporcion = qxbench::mediana(proporciones);
    std::printf("%-52s pequeña %8.3f ms  grande %8.3f ms  proporción %5.2f "
                "(meta ≤ %.1f) %s\n",
                nombre, qxbench::mediana(v.de(v.pequenas, campo)),
                qxbench::mediana(v.de(v.grandes, campo)), proporcion, meta,
                qxbench::cumple(proporcion, meta));
    std::printf("%-52s   proporción de cada vuelta:", "");
    for (const double p : proporciones) std::printf(" %.2f", p);
    std::printf(" (la mediana de estas cuenta)\n");
    std::fflush(stdout);
}

void informarSinMeta(const char *nombre, const Vueltas &v, double Medidas::*campo,
                     const char *porque) {
    std::printf("%-52s pequeña %8.3f ms  grande %8.3f ms  (%s; sin meta)\n", nombre,
                qxbench::mediana(v.de(v.pequenas, campo)), qxbench::mediana(v.de(v.grandes, campo)),
                porque);
    std::fflush(stdout);
}

// Memory after scrolling through 2,000 records against after the first page, on the
// large machine (goal: at most 1.3×). A ceiling: the worst process counts.
void informarMemoria(const char *lista, const Vueltas &v, double Medidas::*pagina,
                     double Medidas::*tras2000) {
    double peor = 0, enPagina = 0, enTras = 0;
    for (const Medidas &m : v.grandes) {
        const double proporcion = m.*pagina > 0 ? m.*tras2000 / m.*pagina : 0.0;
        if (proporcion < peor) continue;
        peor = proporcion;
        enPagina = m.*pagina;
        enTras = m.*tras2000;
    }
    std::printf("%-52s primera página %7.1f MB  tras 2.000 registros %7.1f MB  proporción %5.2f "
                "(meta ≤ 1.3; el peor proceso) %s\n",
                (std::string(lista) + ": memoria al desplazarse").c_str(), enPagina, enTras, peor,
                qxbench::cumple(peor, 1.3));
    std::fflush(stdout);
}

constexpr int kProcesos = 3;

void describir(const Medidas &a, const Medidas &b) {
    std::printf(
        "(el programa arrancado como main, con sus preferencias y sus servicios en segundo "
        "plano, sobre la demo de crear-demo con 1.000 tickets y 200 facturas más (base pequeña) "
        "o %s tickets y %s facturas más (base grande), con la sesión abierta por sus pantallas y "
        "en el inicio; cada lista en procesos propios: su primera apertura (frío) es la primera "
        "lectura de esa lista en un proceso y una conexión recién abiertos; %d procesos por lista "
        "y base, por turnos; cada tiempo, la mediana; cada proporción, la mediana de las de cada "
        "turno)\n",
        qxbench::conPuntos(ticketsGrande()).c_str(), qxbench::conPuntos(facturasGrande()).c_str(),
        kProcesos);
    std::printf("(primera página: la base pequeña lee %lld tickets y dibuja %lld tarjetas, lee "
                "%lld facturas y dibuja %lld tarjetas; la grande lee %lld y dibuja %lld, lee "
                "%lld y dibuja %lld)\n",
                a.leidosTickets, a.tarjetasTickets, a.leidosFacturas, a.tarjetasFacturas,
                b.leidosTickets, b.tarjetasTickets, b.leidosFacturas, b.tarjetasFacturas);
}

void informarTodo(const Vueltas &v) {
    const Medidas &a = v.pequenas.front(), &b = v.grandes.front();
    describir(a, b);
    const std::string facturas = "facturas (200 / " + qxbench::conPuntos(facturasGrande()) + ")";
    const bool mismasFacturas = a.tarjetasFacturas == b.tarjetasFacturas;
    informar("historial de tickets: primera página (este mes)", v, &Medidas::historialMes, 1.5);
    informar("historial de tickets: primera página (todo el año)", v, &Medidas::historialAnio, 1.5);
    informar("historial de tickets: leer la primera página del año", v, &Medidas::paginaAnio, 1.5);
    informar("historial de tickets: lista de series", v, &Medidas::series, 1.5);
    informarSinMeta("historial de tickets: cuenta del año entero", v, &Medidas::cuentaAnio,
                    "llega tras la primera página");
    if (mismasFacturas)
        informar((facturas + ": primera página (este mes)").c_str(), v, &Medidas::facturasMes, 1.5);
    else
        informarSinMeta((facturas + ": primera página (este mes)").c_str(), v,
                        &Medidas::facturasMes, "páginas de tarjetas distintas");
    informar((facturas + ": primera página (todo el año)").c_str(), v, &Medidas::facturasAnio, 1.5);
    informar("historial de tickets: primera apertura del proceso (frío)", v,
             &Medidas::historialFrio, 1.5);
    if (mismasFacturas)
        informar("facturas: primera apertura del proceso (frío, este mes)", v,
                 &Medidas::facturasFrio, 1.5);
    else
        informarSinMeta("facturas: primera apertura del proceso (frío, este mes)", v,
                        &Medidas::facturasFrio, "páginas de tarjetas distintas");
    informarMemoria("historial de tickets", v, &Medidas::memTicketsPagina,
                    &Medidas::memTickets2000);
    informarMemoria("facturas", v, &Medidas::memFacturasPagina, &Medidas::memFacturas2000);
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    const QString orden = argc > 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (orden == QLatin1String("--medir") && argc > 3) {
        qxbench::maquinaEn(QString::fromLocal8Bit(argv[3]));
        qxbench::AntesDeLaVentana antes = qxbench::antesDeLaVentana();
        QApplication app(argc, argv);
        medirEnHijo(std::move(antes), argv[2]);
    }
    if (orden == QLatin1String("--primer-acceso")) return qxbench::primerAcceso(argc, argv);
    QApplication app(argc, argv);
    qx::prepararAplicacion();
    const QString pequena = prepararMaquina(1000, 200);
    const QString grande = prepararMaquina(ticketsGrande(), facturasGrande());
    Vueltas v;
    for (int vuelta = 0; vuelta < kProcesos; ++vuelta) {
        const auto at = unHijo(pequena, "tickets"), bt = unHijo(grande, "tickets");
        const auto af = unHijo(pequena, "facturas"), bf = unHijo(grande, "facturas");
        if (!at || !bt || !af || !bf) {
            std::printf("historial: una medida no terminó\n");
            return 1;
        }
        v.pequenas.push_back(juntas(*at, *af));
        v.grandes.push_back(juntas(*bt, *bf));
    }
    informarTodo(v);
    return 0;
}
