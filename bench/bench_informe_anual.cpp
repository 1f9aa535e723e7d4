// The whole year's ticket report at 100,000 tickets, made from the ticket history as a user
// makes it ("PDF", then the file chosen), against a bare QPdfWriter that reads the same rows
// with raw SQLite (the columns the report prints and the count of lines) and writes them,
// one line each, as many lines a page as make the program's number of pages. Each side runs
// in a process of its own, started as the program starts (the program's side: signed in,
// the history open on the whole year); it prints:
//  - both sides' number of pages;
//  - the longest time the event loop went without turning while the report was made,
//    measured by a 10 ms timer (goal: at most 100 ms), and what the PDF button said then;
//  - the process's peak memory (goal: at most 200 MB);
//  - the time from "PDF" to the file written, against the bare writer's (goal: at most
//    1.5×).
// The database (100,000 tickets of this year) is built once and kept beside this program.

#include "app/programa.h"
#include "app/quexal_app.h"
#include "core/platform/clock.h"
#include "features/informes/tickets_screen.h"
#include "sesion/entorno_impresion.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/filtro_periodo.h"
#include "soporte_bench.h"
#include "support/entorno_pantalla.h"
#include "support/historial_masivo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTickets = 100000;

struct Base {
    QString ruta;
    std::string empresaId, usuarioId;
};

// The file of 100,000 tickets of this year, built when missing (its company in a file
// beside it).
Base preparar() {
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/datos_informe"));
    dir.mkpath(QStringLiteral("."));
    const int anio = qx::momentoActual().toUTC().date().year();
    Base b;
    b.ruta = dir.filePath(QStringLiteral("informe_%1.db").arg(anio));
    QFile ids(b.ruta + QStringLiteral(".ids"));
    if (QFile::exists(b.ruta) && ids.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> l = ids.readAll().split('\n');
        if (l.size() >= 2) {
            b.empresaId = l[0].toStdString();
            b.usuarioId = l[1].toStdString();
            return b;
        }
    }
    QFile::remove(b.ruta);
    auto backend = qxbench::abrirBackend(b.ruta, b.ruta + QStringLiteral(".datos"));
    const qx::EmpresaCreada e = qx::crearEmpresa(*backend, "ana@bar.es", "secreto123", "Bar Ana");
    qxtest::sembrarTicketsSql(*backend, e.empresaId, kTickets,
                              QDateTime(QDate(anio, 1, 1), QTime(8, 0), Qt::UTC),
                              qx::momentoActual().toUTC().addSecs(-3600));
    b.empresaId = e.empresaId;
    b.usuarioId = e.usuarioId;
    ids.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ids.write(QByteArray::fromStdString(b.empresaId + "\n" + b.usuarioId + "\n"));
    return b;
}

// The longest gap between two turns of the event loop, and what the PDF button said
// then (how far the report had gone).
struct VigiaBucle {
    QElapsedTimer ultimo, desde;
    qint64 peor = 0, cuando = 0;
    QString durante;
    QTimer timer;
    explicit VigiaBucle(const QAbstractButton *boton) {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, boton] {
            const qint64 espera = ultimo.elapsed();
            if (espera > peor) {
                peor = espera;
                cuando = desde.elapsed();
                durante = boton->text();
            }
            ultimo.restart();
        });
        ultimo.start();
        desde.start();
        timer.start();
    }
};

// The pages of a PDF written by QPdfWriter: its page objects.
int paginasPdf(const QString &ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = f.readAll();
    int n = 0;
    for (qsizetype i = bytes.indexOf("/Type /Page"); i >= 0;
         i = bytes.indexOf("/Type /Page", i + 1))
        if (i + 11 < bytes.size() && bytes[i + 11] != 's') ++n;
    return n;
}

int hijoPrograma(const Base &b, const QString &salida) {
    auto impresion = std::make_shared<qx::EntornoImpresion>();
    bool elegido = false;
    impresion->guardarComo = [&](QWidget *, QString,
                                 QString) -> QCoro::Task<std::optional<QString>> {
        elegido = true;
        co_return salida;
    };
    qxtest::EntornoPantalla::Opciones op;
    op.backend = qxbench::abrirBackend(b.ruta, b.ruta + QStringLiteral(".datos"));
    op.empresa = qx::EmpresaCreada{b.empresaId, b.usuarioId};
    op.impresion = impresion;
    qxtest::EntornoPantalla entorno(std::move(op));
    entorno.entrarAdministrador("d1", false);
    qx::TenantConfig c = qx::TenantConfig::porDefecto();
    c.id = b.empresaId;
    c.nombreEmpresa = "Bar Ana";
    entorno.sesion().tenantConfig = c;
    entorno.mostrar(1280, 900);
    qx::QuexalApp &app = *entorno.app;
    app.router().go(QStringLiteral("/informes/tickets"));
    auto *t = qobject_cast<qx::TicketsScreen *>(app.router().paginaActual());
    while (t->cargando()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    t->filtroPeriodo()->chipTipo(qx::TipoPeriodo::porAnio)->click();
    while (t->cargando()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QFile::remove(salida);
    QElapsedTimer reloj;
    reloj.start();
    VigiaBucle vigia(t->botonPdf());
    t->botonPdf()->click();
    // The event loop sleeps between events as the program's does (processEvents with a
    // time limit never waits: it would spin and take a core from the report's thread); the
    // watch's timer wakes it at least every 10 ms.
    while (!(elegido && QFile::exists(salida) && t->botonPdf()->text() == QStringLiteral("PDF")) &&
           reloj.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const double ms = reloj.nsecsElapsed() / 1e6;
    std::printf("programa %.3f %lld %.1f %lld\n", ms, vigia.peor, qxbench::memoriaMb("VmHWM"),
                QFileInfo(salida).size());
    std::fprintf(
        stderr,
        "  programa: peor espera %lld ms, acabada a los %.1f s de %.1f, con el botón en «%s»\n",
        vigia.peor, vigia.cuando / 1e3, ms / 1e3, qPrintable(vigia.durante));
    std::fflush(stdout);
    std::_Exit(0);
}

// The bare side: the year's rows read with raw SQLite (what the report prints: number,
// time, method, state, total and the count of lines) and written by QPdfWriter,
// `porPagina` rows a page, so that it writes as many pages as the program's report.
int hijoReferencia(const Base &b, const QString &salida, int porPagina) {
    QElapsedTimer reloj;
    reloj.start();
    const qxbench::SqliteCrudo db(b.ruta.toStdString());
    sqlite3_stmt *st = db.preparar(
        "SELECT numero, fecha_hora, metodo_pago, estado, total, json_array_length(lineas) "
        "FROM tickets WHERE empresa_id = ? ORDER BY fecha_hora DESC, numero DESC");
    sqlite3_bind_text(st, 1, b.empresaId.c_str(), -1, SQLITE_TRANSIENT);
    QPdfWriter pdf(salida);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    QPainter p(&pdf);
    p.setFont(QFont(QStringLiteral("Noto Sans"), 8));
    const int alto = pdf.height() / (porPagina + 3);
    const int columna = pdf.width() / 6;
    int fila = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (fila == porPagina) {
            pdf.newPage();
            fila = 0;
        }
        const int y = (fila + 2) * alto;
        auto texto = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
        };
        p.drawText(0, y, texto(0));
        p.drawText(columna, y, texto(1).left(16));
        p.drawText(2 * columna, y, texto(2));
        p.drawText(3 * columna, y, texto(3));
        p.drawText(4 * columna, y, QString::number(sqlite3_column_int(st, 5)));
        p.drawText(5 * columna, y, QString::number(sqlite3_column_double(st, 4), 'f', 2));
        ++fila;
    }
    sqlite3_finalize(st);
    p.end();
    std::printf("referencia %.3f 0 %.1f %lld\n", reloj.nsecsElapsed() / 1e6,
                qxbench::memoriaMb("VmHWM"), QFileInfo(salida).size());
    std::fflush(stdout);
    std::_Exit(0);
}

struct Medida {
    double ms = -1, pico = 0;
    long long bloqueo = 0;
    int paginas = 0;
};

Medida enHijo(const char *lado, const QString &salida, int porPagina = 0) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(lado), salida, QString::number(porPagina)});
    Medida m;
    if (!p.waitForFinished(1200000) || p.exitCode() != 0) return m;
    for (const QByteArray &linea : p.readAllStandardOutput().split('\n')) {
        char nombre[32];
        long long bytes = 0;
        if (std::sscanf(linea.constData(), "%31s %lf %lld %lf %lld", nombre, &m.ms, &m.bloqueo,
                        &m.pico, &bytes) == 5) {
            m.paginas = paginasPdf(salida);
            return m;
        }
    }
    return Medida{};
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QApplication app(argc, argv);
    qx::prepararAplicacion();
    if (argc > 2 && std::strcmp(argv[1], "--programa") == 0)
        return hijoPrograma(preparar(), argv[2]);
    if (argc > 3 && std::strcmp(argv[1], "--referencia") == 0)
        return hijoReferencia(preparar(), argv[2], std::max(1, std::atoi(argv[3])));
    preparar();
    QTemporaryDir dir;
    std::vector<double> tp, tr, pico;
    std::vector<double> bloqueo;
    for (int i = 0; i < 3; ++i) {
        const Medida a = enHijo("--programa", dir.filePath("programa.pdf"));
        // As many pages as the program's report: its rows spread evenly over them.
        const int porPagina = a.paginas > 0 ? (kTickets + a.paginas - 1) / a.paginas : 45;
        const Medida b = enHijo("--referencia", dir.filePath("referencia.pdf"), porPagina);
        if (a.ms < 0 || b.ms < 0) {
            std::printf("informe del año: un proceso falló\n");
            return 1;
        }
        if (i == 0)
            std::printf("%-58s páginas: Quexal %d, referencia %d (%d renglones por página)\n",
                        "informe del año, 100.000 tickets", a.paginas, b.paginas, porPagina);
        tp.push_back(a.ms);
        tr.push_back(b.ms);
        pico.push_back(a.pico);
        bloqueo.push_back(double(a.bloqueo));
    }
    qxbench::informarFrenteA("informe del año, 100.000 tickets (tiempo)", qxbench::mediana(tp),
                             qxbench::mediana(tr), 1.5);
    std::printf("%-58s peor espera del bucle %6.0f ms (meta ≤ 100)\n",
                "informe del año, 100.000 tickets (ventana)", qxbench::mediana(bloqueo));
    std::printf("%-58s pico de memoria %7.1f MB (meta ≤ 200)\n",
                "informe del año, 100.000 tickets (memoria)", qxbench::mediana(pico));
    return 0;
}
