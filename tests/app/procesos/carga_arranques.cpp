// Program starts on a busy data folder: tills selling counter sales on one embedded data
// folder while the program starts again and again on the same folder, each start a new
// process running the program's own main up to its sign-in screen. A start refused (the
// program's "No se puede abrir la base de datos" box) or one that never reaches the screen
// counts as refused.
//   carga_arranques [CAJAS VENTAS CADA_MS PAUSA_MS]
// CAJAS processes sell VENTAS sales each, PAUSA_MS apart (6 300 1500 1000 by default);
// a program starts every CADA_MS while any of them sells, as long as fewer than
// kArranquesALaVez starts are still under way (a slow machine, or a build with sanitizers,
// waits for one to end instead of piling up processes): at most CAJAS + kArranquesALaVez
// children run at once. CTest runs a short version;
// scripts/contencion.sh the whole one. Prints the starts, the refused ones (with the
// program's message), the longest and the median wait of a start, and the sales made;
// exits 1 when a start was refused or a till could not sell.

#include "app/backend_embebido.h"
#include "app/quexal_main.h"
#include "core/util/fechas.h"
#include "features/auth/login_screen.h"
#include "shared/procesos/proceso_cobro.h"
#include "shared/repositories/banco.h"
#include "shared/services/alta_empresa.h"
#include "support/soporte.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Ends the child program at the first paint of its sign-in screen (exit 0), or when it
// shows a message box instead (exit 4, the box's text on standard output).
class VigiaArranque : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() != QEvent::Paint && e->type() != QEvent::Show) return false;
        if (auto *caja = dynamic_cast<QMessageBox *>(o)) {
            std::printf("rechazado: %s\n", qPrintable(caja->text()));
            std::fflush(stdout);
            std::_Exit(4);
        }
        if (e->type() == QEvent::Paint && dentroDeAcceso(o)) {
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

private:
    static bool dentroDeAcceso(QObject *o) {
        for (; o; o = o->parent())
            if (dynamic_cast<qx::LoginScreen *>(o)) return true;
        return false;
    }
};

void instalarVigia() {
    qApp->installEventFilter(new VigiaArranque(qApp));
    // A start that shows neither the screen nor a box within two minutes is refused too.
    QTimer::singleShot(120000, [] {
        std::printf("rechazado: sin pantalla de acceso en 120 s\n");
        std::fflush(stdout);
        std::_Exit(5);
    });
}

// `--vender EMPRESA VENTAS SEMILLA PAUSA_MS`: counter sales one after another on the data folder of
// QUEXAL_DATA_DIR, opened as the program opens it; each sale tried again as an assistant
// would. Prints the sales made and the attempts that failed.
int vender(const QStringList &a) {
    auto backend = qx::abrirBackendEmbebido(false);
    const std::string empresa = a.at(0).toStdString();
    const int ventas = a.at(1).toInt();
    std::mt19937 g(a.at(2).toUInt());
    const int pausa = a.at(3).toInt();
    const qx::Repositorios repos(*backend);
    int hechas = 0, fallidas = 0;
    for (int i = 0; i < ventas; ++i) {
        if (i > 0 && pausa > 0) QThread::msleep(pausa);
        qx::LineaTPV l;
        l.id = "p";
        l.nombre = "Caña";
        l.precio = std::uniform_int_distribution<int>(100, 900)(g) / 100.0;
        l.cantidad = 1;
        l.iva = 10;
        qx::VentaCobro v;
        v.lineas = {l};
        v.total = l.precio;
        qx::EntornoCobro e;
        e.repositorios = &repos;
        e.empresaId = empresa;
        qx::ProcesoCobro p(e, v);
        for (int intento = 0; intento < 20; ++intento) {
            try {
                qxtest::esperar(p.cobrar(qx::EleccionCobro{}));
                ++hechas;
                break;
            } catch (const std::exception &ex) {
                ++fallidas;
                std::printf("fallo: %s\n", ex.what());
            }
        }
    }
    std::printf("ventas=%d intentos_fallidos=%d\n", hechas, fallidas);
    return hechas == ventas ? 0 : 1;
}

QProcess *lanzar(const QStringList &args, const QString &casa) {
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", casa);
    env.insert("XDG_DATA_HOME", casa + "/datos");
    env.insert("XDG_CONFIG_HOME", casa + "/config");
    env.insert("XDG_CACHE_HOME", casa + "/cache");
    env.insert("QUEXAL_DATA_DIR", casa + "/quexal");
    if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), args);
    return p;
}

// Without an event loop a process's state is only brought up to date by a wait.
bool terminado(QProcess *p) { return p->state() == QProcess::NotRunning || p->waitForFinished(0); }

// The starts under way at most: the next waits for one of them to end.
constexpr std::size_t kArranquesALaVez = 4;

struct Arranque {
    QProcess *proceso;
    QElapsedTimer reloj;
};

int padre(int cajas, int ventas, int cadaMs, int pausaMs) {
    QTemporaryDir casa;
    qputenv("QUEXAL_DATA_DIR", (casa.path() + "/quexal").toLocal8Bit());
    std::string empresa;
    {
        auto b = qx::abrirBackendEmbebido(false);
        empresa = qx::crearEmpresa(*b, "caja@bar.es", "secreto-largo", "Bar de prueba",
                                   std::nullopt, "qxtpv")
                      .empresaId;
    }
    std::vector<QProcess *> tills;
    for (int i = 0; i < cajas; ++i)
        tills.push_back(
            lanzar({"--vender", QString::fromStdString(empresa), QString::number(ventas),
                    QString::number(100 + i), QString::number(pausaMs)},
                   casa.path()));
    std::vector<Arranque> enCurso;
    std::vector<double> esperas;
    int rechazados = 0;
    QStringList motivos;
    auto recoger = [&](bool todos) {
        for (auto it = enCurso.begin(); it != enCurso.end();) {
            if (!todos && !terminado(it->proceso)) {
                ++it;
                continue;
            }
            it->proceso->waitForFinished(-1);
            esperas.push_back(double(it->reloj.elapsed()));
            if (it->proceso->exitStatus() != QProcess::NormalExit || it->proceso->exitCode() != 0) {
                ++rechazados;
                motivos << QString::fromLocal8Bit(it->proceso->readAll()).trimmed();
            }
            delete it->proceso;
            it = enCurso.erase(it);
        }
    };
    auto vendiendo = [&] {
        return std::any_of(tills.begin(), tills.end(), [](QProcess *p) { return !terminado(p); });
    };
    QElapsedTimer total;
    total.start();
    std::size_t aLaVez = 0;  // the most starts seen under way together
    while (vendiendo()) {
        Arranque a{lanzar({"--arrancar"}, casa.path()), {}};
        a.reloj.start();
        enCurso.push_back(a);
        aLaVez = std::max(aLaVez, enCurso.size());
        // The next start after CADA_MS, once fewer than the ceiling are under way.
        QElapsedTimer t;
        t.start();
        while ((t.elapsed() < cadaMs || enCurso.size() >= kArranquesALaVez) && vendiendo()) {
            QThread::msleep(20);
            recoger(false);
        }
    }
    recoger(true);
    int ventasHechas = 0;
    bool tillsBien = true;
    for (QProcess *p : tills) {
        p->waitForFinished(-1);
        const QString salida = QString::fromLocal8Bit(p->readAll());
        const int i = salida.indexOf("ventas=");
        if (i >= 0) ventasHechas += salida.mid(i + 7).section(' ', 0, 0).toInt();
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            tillsBien = false;
            std::printf("caja con fallos: %s\n", qPrintable(salida.right(400)));
        }
        delete p;
    }
    std::sort(esperas.begin(), esperas.end());
    const double mayor = esperas.empty() ? 0 : esperas.back();
    const double mediana = esperas.empty() ? 0 : esperas[esperas.size() / 2];
    std::printf("cajas=%d ventas=%d (hechas %d) arranques=%zu (a la vez %zu de %zu como mucho) "
                "rechazados=%d espera_mayor=%.0f ms espera_mediana=%.0f ms duracion=%.1f s\n",
                cajas, cajas * ventas, ventasHechas, esperas.size(), aLaVez, kArranquesALaVez,
                rechazados, mayor, mediana, total.elapsed() / 1000.0);
    for (const QString &m : motivos) std::printf("  %s\n", qPrintable(m));
    return rechazados == 0 && tillsBien && ventasHechas == cajas * ventas ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--arrancar") == 0) {
        qAddPreRoutine(instalarVigia);
        return qx::quexalMain(1, argv);
    }
    qx::fijarZonaLocal();
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.value(1) == QLatin1String("--vender")) return vender(a.mid(2));
    const int cajas = a.size() > 1 ? a[1].toInt() : 6;
    const int ventas = a.size() > 2 ? a[2].toInt() : 300;
    const int cada = a.size() > 3 ? a[3].toInt() : 1500;
    const int pausa = a.size() > 4 ? a[4].toInt() : 1000;
    return padre(std::max(cajas, 1), std::max(ventas, 1), std::max(cada, 10), std::max(pausa, 0));
}
