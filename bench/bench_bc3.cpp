// The BC3 import of one file, as the budget list runs it (ProcesoImportacionBc3): read,
// checked and stored in the embedded backend (the program's schema, on a file). Prints the
// time it took on the clock and in processor time, the most memory the process held and
// the longest stretch the window's thread went without turning its event loop (a 5 ms
// timer ticking through the import), and what the import ended in: the chapters, items
// and total stored (read back after the figures are taken), or the refusal's text. One
// file a run (the memory peak is the process's): quexal_bench_bc3 archivo.bc3; without a
// file, a budget of the usual shape made here: 100 chapters of 1,000 items each (100,000
// items, every one with its unit, price, measurement and a text of its own).
// Then the budget stored is loaded and saved again as the budget editor saves it
// (GuardadoPresupuesto, over the version read), a few times with one price changed each
// time: the longest stretch the window's thread went without turning its event loop
// during any of those saves, and whether the budget read back is the one saved.
// Goals for the generated budget: stored exactly, under 600 MB, the window's thread never
// held over 100 ms, while importing or saving.

#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/procesos/guardado_presupuesto.h"
#include "shared/procesos/proceso_importacion_bc3.h"
#include "shared/repositories/presupuesto_capitulado_repository.h"
#include "soporte_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The generated budget: item i of chapter c costs 5 + (7i mod 300) euros and (13i mod 100)
// cents, and measures 1 + (i mod 50) units and (i mod 100) hundredths.
QByteArray obraGenerada() {
    const QByteArray texto("Demolición con medios manuales, incluso retirada de escombros a "
                           "pie de carga y limpieza final.");
    QByteArray t = "~V|GEN|FIEBDC-3/2016|Gen||ANSI|\r\n~K|\\2\\2\\3\\2\\2\\2\\2\\EUR\\|0|\r\n"
                   "~C|OBRA##||Obra grande|0|010124|0|\r\n~D|OBRA##|";
    const auto num = [](int n, int ancho) {
        return QByteArray::number(n).rightJustified(ancho, '0');
    };
    for (int c = 0; c < 100; ++c) t += "C" + num(c, 3) + "#\\1\\1\\";
    t += "|\r\n";
    for (int c = 0; c < 100; ++c) {
        const QByteArray cap = "C" + num(c, 3);
        t += "~C|" + cap + "#||Capítulo " + QByteArray::number(c) + "|0|010124|0|\r\n~D|" + cap +
             "#|";
        for (int i = 0; i < 1000; ++i)
            t += "E" + num(c, 3) + num(i, 4) + "\\1\\" + QByteArray::number(1 + i % 50) + "." +
                 num(i % 100, 2) + "\\";
        t += "|\r\n";
        for (int i = 0; i < 1000; ++i) {
            const QByteArray codigo = "E" + num(c, 3) + num(i, 4);
            t += "~C|" + codigo + "|m2|Partida " + QByteArray::number(c) + "." +
                 QByteArray::number(i) + " de demolición y albañilería|" +
                 QByteArray::number(5 + (i * 7) % 300) + "." + num((i * 13) % 100, 2) +
                 "|010124|0|\r\n~T|" + codigo + "|" + texto + "|\r\n";
        }
    }
    return t;
}

// The generated budget's total, added here as the file states it.
double totalGenerado() {
    double total = 0;
    for (int c = 0; c < 100; ++c)
        for (int i = 0; i < 1000; ++i)
            total +=
                (5 + (i * 7) % 300 + ((i * 13) % 100) / 100.0) * (1 + i % 50 + (i % 100) / 100.0);
    return total;
}

// The window's thread watched by a 5 ms timer: the longest stretch it went without
// turning its event loop while `trabajo` ran.
template <typename Trabajo> qint64 huecoMaximoDurante(Trabajo &&trabajo) {
    QElapsedTimer tic;
    qint64 hueco = 0;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, [&] { hueco = std::max(hueco, tic.restart()); });
    latido.start(5);
    tic.start();
    trabajo();
    return std::max(hueco, tic.elapsed());
}

// Saves of the budget `id`, as the editor makes them, each with one more price changed.
struct Guardados {
    int pasadas = 0;
    qint64 hueco = 0;  // the longest over all of them, ms
    double segundos = 0;
    QString resultado;
};
Guardados medirGuardados(qx::PresupuestoCapituladoRepository &repo, const std::string &id) {
    constexpr int kPasadas = 3;
    Guardados g;
    auto p = qxtest::esperar(repo.cargar(id));
    if (!p || p->capitulos.empty()) {
        g.resultado = QStringLiteral("no se pudo cargar el presupuesto");
        return g;
    }
    qx::GuardadoPresupuesto guardado(repo, id);
    guardado.partirDe(p->version);
    QElapsedTimer reloj;
    for (; g.pasadas < kPasadas; ++g.pasadas) {
        qx::Capitulo &c = p->capitulos[std::size_t(g.pasadas) % p->capitulos.size()];
        if (!c.partidas.empty()) c.partidas.front().precioUnitario += 1;
        qx::PresupuestoCapitulado copia = *p;  // the editor's own copy, made before the save
        bool ok = false;
        reloj.start();
        g.hueco = std::max(g.hueco, huecoMaximoDurante([&] {
                               ok = qxtest::esperar(guardado.guardarYEsperar(std::move(copia)));
                           }));
        g.segundos += reloj.elapsed() / 1000.0;
        if (!ok) {
            g.resultado = QStringLiteral("no se guardó: ") + guardado.ultimoError();
            return g;
        }
    }
    const auto leido = qxtest::esperar(repo.cargar(id));
    const bool igual = leido && leido->capitulos == p->capitulos;
    g.resultado = QStringLiteral("%1, %2 €")
                      .arg(igual ? QStringLiteral("leído como se guardó")
                                 : QStringLiteral("✗ leído distinto de lo guardado"))
                      .arg(leido ? leido->totalSinIva() : 0.0, 0, 'f', 2);
    return g;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    qxbench::comoElPrograma();
    QTemporaryDir dir;
    const bool generado = argc < 2;
    const QString ruta =
        generado ? dir.filePath(QStringLiteral("obra.bc3")) : QString::fromLocal8Bit(argv[1]);
    if (generado) {
        QFile g(ruta);
        if (!g.open(QIODevice::WriteOnly) || g.write(obraGenerada()) < 0) return 2;
    }
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    QByteArray bytes = f.readAll();
    f.close();
    auto backend = qxbench::abrirBackend(dir.filePath("integrado.db"), dir.filePath("datos"));
    const std::string empresa = qx::nuevoUuid();
    qxtest::esperar(backend->insert("empresas", qx::Json{{"id", empresa}}));
    qx::PresupuestoCapituladoRepository repo(*backend, empresa);
    const long antes = qxbench::memoriaMaximaMiB();
    const double cpuAntes = qxbench::segundosDeCpu();

    QElapsedTimer reloj, tic;
    qint64 hueco = 0;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, [&] { hueco = std::max(hueco, tic.restart()); });
    latido.start(5);
    reloj.start();
    tic.start();
    QString resultado;
    std::string id;
    double segundos = -1, cpu = -1;
    long memoria = -1;
    try {
        auto estado = std::make_shared<qx::ProcesoImportacionBc3::Estado>();
        const qx::ProcesoImportacionBc3::Importado hecho =
            qxtest::esperar(qx::ProcesoImportacionBc3::importar(repo, std::move(bytes),
                                                                QFileInfo(f).fileName(), estado));
        // The import is over: what follows is the bench's own check.
        hueco = std::max(hueco, tic.elapsed());
        latido.stop();
        segundos = reloj.elapsed() / 1000.0;
        cpu = qxbench::segundosDeCpu() - cpuAntes;
        memoria = qxbench::memoriaMaximaMiB();
        id = hecho.id;
        resultado = QStringLiteral("importado %1").arg(QString::fromStdString(hecho.id));
        const auto p = qxtest::esperar(repo.cargar(hecho.id));
        std::size_t partidas = 0;
        for (const qx::Capitulo &c : p->capitulos) partidas += c.partidas.size();
        resultado += QStringLiteral(": %1 capítulos, %2 partidas, %3 €")
                         .arg(p->capitulos.size())
                         .arg(partidas)
                         .arg(p->totalSinIva(), 0, 'f', 2);
        if (generado)
            resultado += QStringLiteral(" (el archivo: 100 capítulos, 100000 partidas, %1 €)")
                             .arg(totalGenerado(), 0, 'f', 2);
    } catch (const std::exception &e) {
        resultado = QStringLiteral("rechazado: ") + QString::fromUtf8(e.what());
    }
    if (segundos < 0) {
        hueco = std::max(hueco, tic.elapsed());
        segundos = reloj.elapsed() / 1000.0;
        cpu = qxbench::segundosDeCpu() - cpuAntes;
        memoria = qxbench::memoriaMaximaMiB();
    }
    std::printf("%s: %.2f s (%.2f s de CPU), %ld MiB de memoria máxima (%ld antes), hilo de la "
                "ventana parado como mucho %lld ms\n  %s\n",
                generado ? "obra generada de 100.000 partidas" : argv[1], segundos, cpu, memoria,
                antes, static_cast<long long>(hueco), qPrintable(resultado.left(300)));
    Guardados guardados;
    if (!id.empty()) {
        guardados = medirGuardados(repo, id);
        std::printf("guardado del presupuesto editado, %d veces: %.2f s en total, hilo de la "
                    "ventana parado como mucho %lld ms\n  %s\n",
                    guardados.pasadas, guardados.segundos, static_cast<long long>(guardados.hueco),
                    qPrintable(guardados.resultado));
    }
    if (generado)
        std::printf("  objetivos: memoria <= 600 MiB %s, hilo de la ventana <= 100 ms al "
                    "importar %s y al guardar %s\n",
                    memoria <= 600 ? "✓ cumple" : "✗ no cumple",
                    hueco <= 100 ? "✓ cumple" : "✗ no cumple",
                    guardados.hueco <= 100 ? "✓ cumple" : "✗ no cumple");
    return 0;
}
