// The whole year's ticket report at 100,000 tickets (QUEXAL_BENCH_TICKETS=N for another size),
// made from the ticket history as a user makes it ("PDF", then the file chosen), against a
// bare QPdfWriter that reads the same rows with raw SQLite (the columns the report prints and
// the count of lines) and writes what the report shows of them (the same texts, the page's
// header and footer, stripes and rules), one line each, as many lines a page as make the
// program's number of pages. Each side runs in a fresh process of its own (cold): the
// program started as `main` starts it (programa_demo.h: `Programa` with its preferences, its
// start-up settings and its background services) on a data folder made by
// scripts/crear-demo.sh with the year's tickets seeded in the demo bar's company, signed in
// through its screens, the history opened on the whole year; it prints:
//  - both sides' number of pages;
//  - the longest time the event loop went without turning while the report was made,
//    measured by a 10 ms timer (goal: at most 100 ms), and what the PDF button said then;
//  - the process's peak memory (goal: at most 200 MB);
//  - the time from "PDF" to the file written, against the bare writer's (goal: at most
//    1.5×).
// The tickets (this year's, varied as a shop's: three payment methods, three states, one to
// five lines, amounts from 3 to 50 euros) are seeded once for each size, in a data folder
// kept beside this program.

#include "app/programa.h"
#include "app/quexal_app.h"
#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "features/informes/tickets_screen.h"
#include "programa_demo.h"
#include "sesion/entorno_impresion.h"
#include "shared/printing/qx_pdf_fonts.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "soporte_bench.h"
#include "support/historial_masivo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// How long a side may take: a million tickets on a machine busy with builds takes over ten
// minutes.
constexpr qint64 kLimiteMs = 40 * 60 * 1000;

// The tickets of the year: 100,000 unless QUEXAL_BENCH_TICKETS says otherwise.
int tickets() {
    static const int n = qxbench::tamano("QUEXAL_BENCH_TICKETS", 100000);
    return n;
}

// The demo bar's name, as scripts/crear-demo.sh gives it: the report's header shows it.
const QString kEmpresaDemo = QStringLiteral("Bar Demo");

struct Base {
    QString raiz;  // the machine's folder (qxbench::maquinaEn)
    QString ruta;  // its database file
    std::string empresaId;
};

// The machine of tickets() tickets of this year, made when missing or left half made: the
// demo bar of scripts/crear-demo.sh with the tickets seeded in its company and this
// computer registered by a first sign-in. Its name holds the year, the size and the digest
// of what it is made from (qxbench::resumenSiembra), so that a machine of another year, or
// one made by another schema or seed, is never taken.
Base preparar() {
    const int anio = qx::momentoActual().toUTC().date().year();
    const QString resumen = qxbench::resumenSiembra();
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/datos_informe"));
    Base b;
    b.raiz = dir.filePath(QStringLiteral("maquina_%1_%2_%3").arg(anio).arg(tickets()).arg(resumen));
    b.ruta = b.raiz + QStringLiteral("/datos/quexal.db");
    QFile ids(b.raiz + QStringLiteral("/empresa"));
    if (ids.open(QIODevice::ReadOnly)) {
        b.empresaId = ids.readAll().trimmed().toStdString();
        if (!b.empresaId.empty()) return b;
    }
    QDir(b.raiz).removeRecursively();
    QDir().mkpath(b.raiz);
    qxbench::maquinaEn(b.raiz);
    b.empresaId = qxbench::crearDemo();
    {
        const auto backend = qx::abrirBackendEmbebido(false);
        qxtest::sembrarTicketsSql(*backend, b.empresaId, tickets(),
                                  QDateTime(QDate(anio, 1, 1), QTime(8, 0), Qt::UTC),
                                  qx::momentoActual().toUTC().addSecs(-3600));
    }
    // The first sign-in on this computer registers it, as a shop's first day does.
    qxbench::registrarEsteEquipo(b.raiz);
    ids.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ids.write(QByteArray::fromStdString(b.empresaId + "\n"));
    return b;
}

// The longest gap between two turns of the event loop, and what the PDF button said
// then (how far the report had gone); and, by phase (reading the slices while the button
// says "Cancelar (N %)", laying out and painting while it says "Generando…", the rest), how
// many turns, the worst gap and the time the window's thread spent past the timer's 10 ms.
// For the longest gap it also keeps what the window's thread did meanwhile: the processor
// time it used (near the gap: it was working; near nothing: it waited for a lock, the disk
// or a core), the pages it had to read from disk and the times it was taken off a core.
struct VigiaBucle {
    struct Hilo {
        qint64 cpuUs = 0, fallosDisco = 0, desalojos = 0;
        static Hilo ahora() {
            rusage u{};
            getrusage(RUSAGE_THREAD, &u);
            const auto us = [](const timeval &t) { return qint64(t.tv_sec) * 1000000 + t.tv_usec; };
            return {us(u.ru_utime) + us(u.ru_stime), u.ru_majflt, u.ru_nivcsw};
        }
    };
    Hilo antes, enLaPeor;
    struct Fase {
        qint64 vueltas = 0, peor = 0, retenido = 0;
    };
    QElapsedTimer ultimo, desde;
    qint64 peor = 0, cuando = 0;
    QString durante;
    Fase lectura, maquetacion, resto;
    QTimer timer;
    explicit VigiaBucle(const QAbstractButton *boton) {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, boton] {
            const qint64 espera = ultimo.elapsed();
            const Hilo hilo = Hilo::ahora();
            const QString texto = boton->text();
            if (espera > peor) {
                peor = espera;
                cuando = desde.elapsed();
                durante = texto;
                enLaPeor = {hilo.cpuUs - antes.cpuUs, hilo.fallosDisco - antes.fallosDisco,
                            hilo.desalojos - antes.desalojos};
            }
            Fase &f = texto.startsWith(QStringLiteral("Cancelar (")) ? lectura
                      : texto == QStringLiteral("Generando…")        ? maquetacion
                                                                     : resto;
            ++f.vueltas;
            f.peor = std::max(f.peor, espera);
            f.retenido += std::max<qint64>(0, espera - 10);
            antes = Hilo::ahora();
            ultimo.restart();
        });
        antes = Hilo::ahora();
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

// The program's side, in a fresh process on the machine (whose folders the parent put in
// the environment): started as main starts it, signed in, the history opened on the whole
// year; the file chosen when it asks is `salida`.
int hijoPrograma(qxbench::AntesDeLaVentana antes, const QString &salida) {
    qxbench::ProgramaComoMain p(std::move(antes));
    bool elegido = false;
    p.app().impresion().guardarComo = [&](QWidget *, QString,
                                          QString) -> QCoro::Task<std::optional<QString>> {
        elegido = true;
        co_return salida;
    };
    p.entrar(qxbench::CuentaDemo());
    p.app().router().go(QStringLiteral("/informes/tickets"));
    auto *t = qobject_cast<qx::TicketsScreen *>(p.pagina());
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
           reloj.elapsed() < kLimiteMs)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (t->botonPdf()->text() != QStringLiteral("PDF")) {
        std::fprintf(stderr, "  programa: el informe no acabó en %lld minutos\n",
                     kLimiteMs / 60000);
        std::_Exit(1);
    }
    const double ms = reloj.nsecsElapsed() / 1e6;
    std::printf("programa %.3f %lld %.1f %lld\n", ms, vigia.peor, qxbench::memoriaMb("VmHWM"),
                QFileInfo(salida).size());
    std::fprintf(
        stderr,
        "  programa: peor espera %lld ms, acabada a los %.1f s de %.1f, con el botón en «%s»\n",
        vigia.peor, vigia.cuando / 1e3, ms / 1e3, qPrintable(vigia.durante));
    std::fprintf(stderr,
                 "  programa, en la peor espera el hilo de la ventana: %.1f ms de procesador, "
                 "%lld páginas leídas del disco, %lld veces sacado de su núcleo\n",
                 vigia.enLaPeor.cpuUs / 1e3, vigia.enLaPeor.fallosDisco, vigia.enLaPeor.desalojos);
    const auto fase = [](const char *nombre, const VigiaBucle::Fase &f) {
        std::fprintf(stderr,
                     "  programa, %s: %lld vueltas del bucle, peor espera %lld ms, %lld ms "
                     "retenido más allá de los 10 ms\n",
                     nombre, f.vueltas, f.peor, f.retenido);
    };
    fase("leyendo las tandas", vigia.lectura);
    fase("maquetando y pintando", vigia.maquetacion);
    fase("el resto", vigia.resto);
    std::fprintf(stderr,
                 "  programa: %lld tickets leídos e impresos, fuente «%s», escrito a un archivo "
                 "temporal página a página y copiado al elegido; el programa arrancado como "
                 "main sobre la demo de crear-demo, con sus servicios en segundo plano\n",
                 t->cantidad(), qPrintable(QFontInfo(qx::QxPdfFonts::load().regular()).family()));
    std::fflush(stdout);
    std::_Exit(0);
}

// Money as the report prints it ("1.234,50", a no-break space, "€ "), written by hand.
QString dineroReferencia(double importe) {
    char cifras[32];
    std::snprintf(cifras, sizeof cifras, "%.2f", std::fabs(importe));
    const int enteros = int(std::strchr(cifras, '.') - cifras);
    QString r;
    if (importe < 0) r += QLatin1Char('-');
    for (int i = 0; i < enteros; ++i) {
        if (i > 0 && (enteros - i) % 3 == 0) r += QLatin1Char('.');
        r += QLatin1Char(cifras[i]);
    }
    r += QLatin1Char(',');
    r += QLatin1String(cifras + enteros + 1);
    r += QStringLiteral("\u00a0€ ");
    return r;
}

// "efectivo" -> "Efectivo", "cobrado" -> "Cobrado".
QString capital(const unsigned char *texto) {
    QString r = QString::fromUtf8(reinterpret_cast<const char *>(texto));
    if (!r.isEmpty()) r[0] = r[0].toUpper();
    return r;
}

// The bare side: the year's rows read with raw SQLite and written by QPdfWriter straight
// into the file, `porPagina` rows a page, so that it writes as many pages as the program's
// report, in the program's bundled Noto Sans (registered inside the clock, as the program
// registers it when it first prints). It prints what a reader of the program's report sees,
// without its layout: on every page the header (title, company and period, "Generado el"
// and the time, a rule, the box of figures, the column bar with its labels) and the footer
// (a rule, its text and "Pagina X de Y"); each payment method's bar and subtotal, in the
// program's order of methods; and each row's texts as the report prints them (number,
// local date and time, method, state, count of lines, money), on stripes every other row
// with a rule under each. The figures come from one aggregate query before the rows.
int hijoReferencia(const Base &b, const QString &salida, int porPagina) {
    QElapsedTimer reloj;
    reloj.start();
    qx::registrarFamilia(qx::familias::notoSans);
    const qxbench::SqliteCrudo db(b.ruta.toStdString());
    const char *orden = "CASE metodo_pago WHEN 'efectivo' THEN 0 WHEN 'tarjeta' THEN 1 "
                        "WHEN 'bizum' THEN 2 WHEN 'transferencia' THEN 3 ELSE 4 END";
    sqlite3_stmt *suma = db.preparar(
        std::string("SELECT metodo_pago, count(*), total(total) FROM tickets WHERE empresa_id = ? "
                    "GROUP BY metodo_pago ORDER BY ") +
        orden);
    sqlite3_bind_text(suma, 1, b.empresaId.c_str(), -1, SQLITE_TRANSIENT);
    struct Grupo {
        QString etiqueta;
        long long n = 0;
        double suma = 0;
    };
    std::vector<Grupo> grupos;
    long long cuantos = 0;
    double total = 0;
    while (sqlite3_step(suma) == SQLITE_ROW) {
        grupos.push_back({capital(sqlite3_column_text(suma, 0)), sqlite3_column_int64(suma, 1),
                          sqlite3_column_double(suma, 2)});
        cuantos += grupos.back().n;
        total += grupos.back().suma;
    }
    sqlite3_finalize(suma);
    sqlite3_stmt *st = db.preparar(
        std::string("SELECT numero, strftime('%d/%m/%Y %H:%M', fecha_hora, 'localtime'), "
                    "metodo_pago, estado, total, json_array_length(lineas) FROM tickets WHERE "
                    "empresa_id = ? ORDER BY ") +
        orden + ", fecha_hora DESC, numero DESC");
    sqlite3_bind_text(st, 1, b.empresaId.c_str(), -1, SQLITE_TRANSIENT);
    QFile archivo(salida);
    if (!archivo.open(QIODevice::WriteOnly)) return 1;
    QPdfWriter pdf(&archivo);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(72);
    QPainter p(&pdf);
    auto fuente = [](double puntos, bool negrita) {
        QFont f(qx::familias::notoSans);
        f.setPointSizeF(puntos);
        f.setBold(negrita);
        return f;
    };
    const QFont titulo = fuente(20, true), once = fuente(11, false), ocho = fuente(8, false),
                negrita8 = fuente(8, true), doce = fuente(12, true), siete = fuente(7, false),
                normal9 = fuente(9, false), negrita9 = fuente(9, true);
    const QColor tinta(0x111827), gris(0x6B7280), palido(0x9CA3AF), linea(0xE5E7EB),
        panel(0xF9FAFB), franja(0xF3F4F6), azul(0x2563EB), verde(0x059669);
    const int ancho = pdf.width(), alto = pdf.height();
    const int paginas = int((cuantos + porPagina - 1) / porPagina);
    const QString periodo =
        (kEmpresaDemo + QStringLiteral("  ·  Año %1")).arg(QDate::currentDate().year());
    const QString generado = QDateTime::currentDateTime().toString(u"dd/MM/yyyy HH:mm");
    const QStringList columnas{QStringLiteral("NÚMERO"), QStringLiteral("FECHA"),
                               QStringLiteral("MÉTODO"), QStringLiteral("ESTADO"),
                               QStringLiteral("LÍNEAS"), QStringLiteral("TOTAL")};
    std::vector<std::pair<QString, QString>> cifras{
        {dineroReferencia(total), QStringLiteral("Total ventas")},
        {QString::number(cuantos), QStringLiteral("Tickets")}};
    for (const Grupo &g : grupos) cifras.emplace_back(dineroReferencia(g.suma), g.etiqueta);
    const int columna = ancho / 6, arriba = 190, renglon = (alto - arriba - 40) / (porPagina + 2);
    const int hueco = ancho / int(cifras.size());
    auto marco = [&](int pagina) {
        p.setPen(tinta);
        p.setFont(titulo);
        p.drawText(0, 20, QStringLiteral("Informe de Tickets"));
        p.setPen(gris);
        p.setFont(once);
        p.drawText(0, 40, periodo);
        p.setFont(ocho);
        p.drawText(ancho - 100, 28, QStringLiteral("Generado el"));
        p.drawText(ancho - 100, 40, generado);
        p.fillRect(0, 56, ancho, 1, linea);
        p.setPen(linea);
        p.setBrush(panel);
        p.drawRoundedRect(QRectF(0, 72, ancho, 60), 6, 6);
        for (size_t i = 0; i < cifras.size(); ++i) {
            p.setPen(i == 0 ? verde : i == 1 ? azul : tinta);
            p.setFont(doce);
            p.drawText(12 + int(i) * hueco, 96, cifras[i].first);
            p.setPen(palido);
            p.setFont(ocho);
            p.drawText(12 + int(i) * hueco, 116, cifras[i].second);
        }
        p.fillRect(0, 144, ancho, 22, azul);
        p.setPen(Qt::white);
        p.setFont(negrita8);
        for (int i = 0; i < 6; ++i) p.drawText(8 + i * columna, 158, columnas[i]);
        p.fillRect(0, alto - 24, ancho, 1, linea);
        p.setPen(gris);
        p.setFont(siete);
        p.drawText(0, alto - 8, QStringLiteral("Quexal - Informe generado automaticamente"));
        p.drawText(ancho - 80, alto - 8,
                   QStringLiteral("Pagina %1 de %2").arg(pagina).arg(paginas));
    };
    int fila = 0, pagina = 1;
    auto siguiente = [&] {
        if (fila == porPagina) {
            pdf.newPage();
            marco(++pagina);
            fila = 0;
        }
        return arriba + (++fila) * renglon;
    };
    auto barra = [&](const QString &izquierda, const QString &derecha) {
        const int y = siguiente();
        p.fillRect(0, y - renglon + 4, ancho, renglon, azul);
        p.setPen(Qt::white);
        p.setFont(negrita9);
        p.drawText(8, y, izquierda);
        p.drawText(ancho - 160, y, derecha);
    };
    marco(1);
    for (const Grupo &g : grupos) {
        barra(g.etiqueta.toUpper(),
              QStringLiteral("%1 tickets  ").arg(g.n) + dineroReferencia(g.suma));
        for (long long k = 0; k < g.n && sqlite3_step(st) == SQLITE_ROW; ++k) {
            const int y = siguiente();
            if (k % 2) p.fillRect(0, y - renglon + 4, ancho, renglon, franja);
            p.fillRect(0, y + 4, ancho, 1, linea);
            p.setPen(tinta);
            p.setFont(negrita9);
            p.drawText(
                8, y,
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
            p.setFont(normal9);
            p.drawText(
                8 + columna, y,
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
            p.drawText(8 + 2 * columna, y, capital(sqlite3_column_text(st, 2)));
            p.drawText(8 + 4 * columna, y, QString::number(sqlite3_column_int(st, 5)));
            p.setPen(verde);
            p.drawText(8 + 3 * columna, y, capital(sqlite3_column_text(st, 3)));
            p.setPen(tinta);
            p.setFont(negrita9);
            p.drawText(8 + 5 * columna, y, dineroReferencia(sqlite3_column_double(st, 4)));
        }
        barra(QStringLiteral("Subtotal ") + g.etiqueta, dineroReferencia(g.suma));
    }
    sqlite3_finalize(st);
    p.end();
    archivo.close();
    const double ms = reloj.nsecsElapsed() / 1e6;
    std::printf("referencia %.3f 0 %.1f %lld\n", ms, qxbench::memoriaMb("VmHWM"),
                QFileInfo(salida).size());
    std::fprintf(stderr,
                 "  referencia: %lld filas leídas y dibujadas en %zu grupos, fuente «%s», "
                 "escrita en el archivo página a página\n",
                 cuantos, grupos.size(), qPrintable(QFontInfo(normal9).family()));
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
    if (!p.waitForFinished(int(kLimiteMs) + 60000) || p.exitCode() != 0) return m;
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
    if (argc > 2 && std::strcmp(argv[1], "--programa") == 0) {
        // The machine and its data folder are the parent's, in the environment.
        qxbench::AntesDeLaVentana antes = qxbench::antesDeLaVentana();
        QApplication app(argc, argv);
        return hijoPrograma(std::move(antes), QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 2 && std::strcmp(argv[1], "--primer-acceso") == 0)
        return qxbench::primerAcceso(argc, argv);
    QApplication app(argc, argv);
    qx::prepararAplicacion();
    if (argc > 3 && std::strcmp(argv[1], "--referencia") == 0)
        return hijoReferencia(preparar(), argv[2], std::max(1, std::atoi(argv[3])));
    // The children run on this machine.
    qxbench::maquinaEn(preparar().raiz);
    QTemporaryDir dir;
    const std::string nombre = "informe del año, " + qxbench::conPuntos(tickets()) + " tickets";
    std::vector<double> tp, tr, pico;
    std::vector<double> bloqueo;
    for (int i = 0; i < 3; ++i) {
        const Medida a = enHijo("--programa", dir.filePath("programa.pdf"));
        // As many pages as the program's report: its rows spread evenly over them.
        const int porPagina = a.paginas > 0 ? (tickets() + a.paginas - 1) / a.paginas : 45;
        const Medida b = enHijo("--referencia", dir.filePath("referencia.pdf"), porPagina);
        if (a.ms < 0 || b.ms < 0) {
            std::printf("informe del año: un proceso falló\n");
            return 1;
        }
        if (i == 0)
            std::printf("%-58s páginas: Quexal %d, referencia %d (%d renglones por página)\n",
                        nombre.c_str(), a.paginas, b.paginas, porPagina);
        // QUEXAL_BENCH_INFORME_PDF=<file>: the program's report kept there (to compare
        // its text between two builds).
        const QString guardar = qEnvironmentVariable("QUEXAL_BENCH_INFORME_PDF");
        if (i == 0 && !guardar.isEmpty()) {
            QFile::remove(guardar);
            if (QFile::copy(dir.filePath("programa.pdf"), guardar))
                std::printf("informe del programa guardado en %s\n", qPrintable(guardar));
        }
        tp.push_back(a.ms);
        tr.push_back(b.ms);
        pico.push_back(a.pico);
        bloqueo.push_back(double(a.bloqueo));
    }
    std::printf("%-58s cada pasada: Quexal %.1f / %.1f / %.1f s, referencia %.1f / %.1f / %.1f s, "
                "peor espera %.0f / %.0f / %.0f ms, pico %.1f / %.1f / %.1f MB\n",
                nombre.c_str(), tp[0] / 1e3, tp[1] / 1e3, tp[2] / 1e3, tr[0] / 1e3, tr[1] / 1e3,
                tr[2] / 1e3, bloqueo[0], bloqueo[1], bloqueo[2], pico[0], pico[1], pico[2]);
    // The time against the reference pass by pass; the wait and the memory are maxima:
    // the worst pass is the figure.
    qxbench::informarFrenteAPorPasadas((nombre + " (tiempo)").c_str(), tp, tr, 1.5);
    const double esperaPeor = qxbench::peor(bloqueo), picoPeor = qxbench::peor(pico);
    std::printf("%-58s peor espera del bucle %6.0f ms, la peor de %zu pasadas (meta ≤ 100) %s\n",
                (nombre + " (ventana)").c_str(), esperaPeor, bloqueo.size(),
                esperaPeor <= 100 ? "✓ cumple" : "✗ no cumple");
    std::printf("%-58s pico de memoria %7.1f MB, el mayor de %zu pasadas (meta ≤ 200) %s\n",
                (nombre + " (memoria)").c_str(), picoPeor, pico.size(),
                qxbench::cumple(picoPeor, 200));
    return 0;
}
