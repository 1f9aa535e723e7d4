// The BC3 import of one file, as the budget list runs it (ProcesoImportacionBc3): read,
// checked and stored in the embedded backend (the program's schema, on a file). Prints the
// time it took on the clock and in processor time, the most memory the process held and
// the longest stretch the window's thread went without turning its event loop (a 5 ms
// timer ticking through the import), and what the import ended in: the chapters, items
// and total stored (read back after the figures are taken), or the refusal's text. One
// file a run (the memory peak is the process's): quexal_bench_bc3 archivo.bc3

#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/procesos/proceso_importacion_bc3.h"
#include "shared/repositories/presupuesto_capitulado_repository.h"
#include "soporte_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

long memoriaMaximaMiB() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss / 1024;
}

// Processor time of every thread of the process so far, in seconds: unlike the time on the
// clock, it does not grow when other programs load the machine.
double segundosDeCpu() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const auto s = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return s(uso.ru_utime) + s(uso.ru_stime);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    qxbench::comoElPrograma();
    if (argc < 2) {
        std::fprintf(stderr, "uso: quexal_bench_bc3 archivo.bc3\n");
        return 2;
    }
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly)) return 2;
    QByteArray bytes = f.readAll();
    f.close();
    QTemporaryDir dir;
    auto backend = qxbench::abrirBackend(dir.filePath("integrado.db"), dir.filePath("datos"));
    const std::string empresa = qx::nuevoUuid();
    qxtest::esperar(backend->insert("empresas", qx::Json{{"id", empresa}}));
    qx::PresupuestoCapituladoRepository repo(*backend, empresa);
    const long antes = memoriaMaximaMiB();
    const double cpuAntes = segundosDeCpu();

    QElapsedTimer reloj, tic;
    qint64 hueco = 0;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, [&] { hueco = std::max(hueco, tic.restart()); });
    latido.start(5);
    reloj.start();
    tic.start();
    QString resultado;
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
        cpu = segundosDeCpu() - cpuAntes;
        memoria = memoriaMaximaMiB();
        resultado = QStringLiteral("importado %1").arg(QString::fromStdString(hecho.id));
        const auto p = qxtest::esperar(repo.cargar(hecho.id));
        std::size_t partidas = 0;
        for (const qx::Capitulo &c : p->capitulos) partidas += c.partidas.size();
        resultado += QStringLiteral(": %1 capítulos, %2 partidas, %3 €")
                         .arg(p->capitulos.size())
                         .arg(partidas)
                         .arg(p->totalSinIva(), 0, 'f', 2);
    } catch (const std::exception &e) {
        resultado = QStringLiteral("rechazado: ") + QString::fromUtf8(e.what());
    }
    if (segundos < 0) {
        hueco = std::max(hueco, tic.elapsed());
        segundos = reloj.elapsed() / 1000.0;
        cpu = segundosDeCpu() - cpuAntes;
        memoria = memoriaMaximaMiB();
    }
    std::printf("%s: %.2f s (%.2f s de CPU), %ld MiB de memoria máxima (%ld antes), hilo de la "
                "ventana parado como mucho %lld ms\n  %s\n",
                argv[1], segundos, cpu, memoria, antes, static_cast<long long>(hueco),
                qPrintable(resultado.left(300)));
    return 0;
}
