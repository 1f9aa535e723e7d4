#pragma once
// The program as the screen benches run it: started as `main` starts it (`Programa` with
// this machine's preferences file, its start-up settings and its background services, the
// database file opened on a thread of its own while the window system starts and the
// system's fonts read on another), on a data folder made by scripts/crear-demo.sh, and
// signed in the way the shop's staff does it (the account's e-mail and password, the
// administrator's card and PIN, this computer registered the first time; the fields filled
// and the buttons clicked as their own signals, not measured).
//
// A bench that measures a first opening ("cold") starts a fresh process of itself for
// each one: the program's backend then opens a fresh connection, as after a real start.

#include "app/backend_embebido.h"
#include "app/main_window.h"
#include "app/programa.h"
#include "app/quexal_app.h"
#include "core/platform/fuentes.h"
#include "features/auth/login_screen.h"
#include "features/home/dialog_registro_dispositivo.h"
#include "sesion/router/rutas.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace qxbench {

// The demo bar's account as scripts/crear-demo.sh creates it by default.
struct CuentaDemo {
    QString email = QStringLiteral("demo@quexal.local");
    QString password = QStringLiteral("demo1234");
    QString pin = QStringLiteral("1234");
};

// This process (and the processes it starts) on a machine whose home, settings and data
// folders are under `raiz`; the agency's test service is a closed port, so that the
// submission service finds nobody to talk to instead of the real agency.
inline void maquinaEn(const QString &raiz) {
    const QDir r(raiz);
    qputenv("HOME", r.filePath(QStringLiteral("casa")).toUtf8());
    qputenv("XDG_CONFIG_HOME", r.filePath(QStringLiteral("casa/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", r.filePath(QStringLiteral("casa/.local/share")).toUtf8());
    qputenv("QUEXAL_DATA_DIR", r.filePath(QStringLiteral("datos")).toUtf8());
    qputenv("QUEXAL_AEAT_PREPRODUCCION", "https://127.0.0.1:9/");
    qputenv("QUEXAL_CONFIG", r.filePath(QStringLiteral("casa/.config/Quexal/quexal.ini")).toUtf8());
}

// Stops the bench with `motivo` on stderr: a bench that cannot set itself up has no figure.
[[noreturn]] inline void abandonar(const QString &motivo) {
    std::fprintf(stderr, "banco: %s\n", qPrintable(motivo));
    std::fflush(stderr);
    std::_Exit(1);
}

// Runs the event loop until `listo` holds; the bench stops when it takes over a minute
// (something failed: this is a wait for a state, not a measure).
inline void esperarA(const std::function<bool()> &listo, const char *que) {
    QElapsedTimer limite;
    limite.start();
    while (!listo()) {
        if (limite.elapsed() > 60000) abandonar(QStringLiteral("no se llega a: ") + que);
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The demo bar created in this machine's data folder by scripts/crear-demo.sh, with the
// program built beside the bench; its company's id.
inline std::string crearDemo() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUEXAL_BUILD_DIR"), QStringLiteral(QUEXAL_BINARY_DIR));
    env.insert(QStringLiteral("QUEXAL_DEMO"), QStringLiteral("bar"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"), {QStringLiteral(QUEXAL_SOURCE_DIR "/scripts/crear-demo.sh")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        abandonar(QStringLiteral("scripts/crear-demo.sh falló"));
    const QString salida = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Empresa creada: (\\S+)")).match(salida);
    if (!m.hasMatch()) abandonar(QStringLiteral("crear-demo no dijo qué empresa creó: ") + salida);
    return m.captured(1).toStdString();
}

// Counts the paint events the widgets get while it lives: what a side of a figure really
// drew. A window shown for the first time is drawn only once the window system has exposed
// it, after the event loop has run: a widget built in a new window and repainted at once
// draws nothing.
class Pintadas : public QObject {
public:
    Pintadas() { QCoreApplication::instance()->installEventFilter(this); }
    ~Pintadas() override { QCoreApplication::instance()->removeEventFilter(this); }
    Pintadas(const Pintadas &) = delete;
    Pintadas &operator=(const Pintadas &) = delete;
    int cuantas() const { return n_; }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) ++n_;
        return false;
    }

private:
    int n_ = 0;
};

// A screen bench's reference, before its clock: the program's screen families registered
// and its body text (`pxLetra`) as the application's font, as the program has them before it
// opens a screen, and a bare 1920 × 1080 window with one label standing for the program's
// home screen, shown, exposed by the window system and drawn. The reference builds its page
// in it, as the program builds its screens in its own window.
inline void mostrarInicioDesnudo(QWidget &inicio, int pxLetra) {
    qx::registrarFamilia(qx::familias::dmSans);
    qx::registrarFamilia(qx::familias::spaceGrotesk);
    QApplication::setFont(qx::fuenteTexto(pxLetra));
    inicio.resize(1920, 1080);
    auto *l = new QLabel(QStringLiteral("Inicio"), &inicio);
    l->move(100, 100);
    inicio.show();
    if (!QTest::qWaitForWindowExposed(&inicio))
        abandonar(QStringLiteral("la ventana de la referencia no se muestra"));
    inicio.repaint();
    QApplication::processEvents();
}

// The digest (12 hex digits) of what a seeded demo machine is made from: the schema, the
// code that seeds the history and scripts/crear-demo.sh. A machine kept under a name holding
// it is made again when any of them changes.
inline QString resumenSiembra() {
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString &ruta :
         {qxtest::archivoEsquema(),
          QStringLiteral(QUEXAL_SOURCE_DIR "/tests/support/historial_masivo.h"),
          QStringLiteral(QUEXAL_SOURCE_DIR "/scripts/crear-demo.sh")}) {
        QFile f(ruta);
        if (!f.open(QIODevice::ReadOnly)) abandonar(QStringLiteral("no se puede leer ") + ruta);
        h.addData(f.readAll());
    }
    return QString::fromLatin1(h.result().toHex().left(12));
}

// The fields (split at spaces) of the last line a child run of this bench, started with
// `argumentos`, printed; nothing when it failed or printed other than `campos` fields.
inline std::optional<QList<QByteArray>> camposDeHijo(const QStringList &argumentos, int campos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), argumentos);
    if (!p.waitForFinished(180000) || p.exitCode() != 0) return std::nullopt;
    QList<QByteArray> v = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (v.size() != campos) return std::nullopt;
    return v;
}

// What main does before the application object exists: the start-up settings read and
// the database file opened on a thread of its own.
struct AntesDeLaVentana {
    qx::AjustesArranque ajustes;
    std::shared_ptr<qx::sqlite::AperturaAnticipada> apertura;
};

inline AntesDeLaVentana antesDeLaVentana() {
    qx::prepararAplicacion();
    AntesDeLaVentana a{qx::AjustesArranque::cargar(), {}};
    a.apertura = qx::abrirBaseAntes(a.ajustes);
    return a;
}

// The program started as main starts it, once the application object exists: the fonts
// read meanwhile, `Programa`, its start and its window (1920 × 1080, a shop's screen: the
// offscreen platform's own screen is smaller than any till's).
class ProgramaComoMain {
public:
    explicit ProgramaComoMain(AntesDeLaVentana antes) {
        fuentes_ = qx::leerFuentesDelSistemaAntes();
        programa_ =
            std::make_unique<qx::Programa>(std::move(antes.ajustes), std::move(antes.apertura));
        app().iniciar();
        ventana().resize(1920, 1080);
        ventana().show();
    }

    qx::QuexalApp &app() { return programa_->app(); }
    qx::Backend &backend() { return programa_->backend(); }
    QWidget &ventana() { return app().ventana(); }
    QString ubicacion() { return app().router().ubicacion(); }
    QWidget *pagina() { return app().router().paginaActual(); }

    // Signed in as the shop's staff does it, up to the home screen drawn: the form (when
    // the account is not remembered), the administrator's card and PIN, and this computer
    // registered as `equipo` when the program asks.
    void entrar(const CuentaDemo &cuenta, const QString &equipo = QStringLiteral("Caja 1")) {
        esperarA(
            [&] {
                auto *login = qobject_cast<qx::LoginScreen *>(pagina());
                return ubicacion() == qx::rutas::kSeleccionUsuario ||
                       (login && login->vista() == qx::LoginScreen::Vista::Formulario);
            },
            "la pantalla de acceso");
        if (auto *login = qobject_cast<qx::LoginScreen *>(pagina())) {
            login->campoEmail()->setText(cuenta.email);
            login->campoPassword()->setText(cuenta.password);
            login->botonEntrar()->click();
        }
        QAbstractButton *tarjeta = nullptr;
        esperarA(
            [&] {
                if (ubicacion() != qx::rutas::kSeleccionUsuario) return false;
                for (auto *t :
                     pagina()->findChildren<QAbstractButton *>(QStringLiteral("tarjetaUsuario")))
                    if (t->accessibleName() == QStringLiteral("Administrador") && t->isVisible())
                        tarjeta = t;
                return tarjeta != nullptr;
            },
            "la tarjeta del administrador");
        tarjeta->click();
        QWidget *pad = nullptr;
        esperarA(
            [&] {
                for (auto *w : pagina()->findChildren<QWidget *>(QStringLiteral("pinEntry")))
                    if (w->isVisible()) pad = w;
                return pad != nullptr;
            },
            "el teclado del PIN");
        for (QChar c : cuenta.pin)
            pad->findChild<QAbstractButton *>(QStringLiteral("tecla_") + c)->click();
        esperarA([&] { return ubicacion() == qx::rutas::kInicio; }, "el inicio");
        registrarEquipo(equipo);
        QApplication::processEvents();
        ventana().repaint();
    }

private:
    // The first sign-in on this computer asks for its name; later ones do not.
    void registrarEquipo(const QString &equipo) {
        const bool registrado = app().sesion().dispositivoActual.value().has_value();
        if (registrado) return;
        qx::DialogRegistroDispositivo *registro = nullptr;
        esperarA(
            [&] {
                if (app().sesion().dispositivoActual.value().has_value()) return true;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<qx::DialogRegistroDispositivo *>(w);
                        d && d->isVisible())
                        registro = d;
                for (auto *d : ventana().findChildren<qx::DialogRegistroDispositivo *>())
                    if (d->isVisible()) registro = d;
                return registro != nullptr;
            },
            "el registro de este equipo");
        if (registro) {
            registro->campoNombre()->setText(equipo);
            registro->boton()->click();
        }
        esperarA([&] { return app().sesion().dispositivoActual.value().has_value(); },
                 "este equipo registrado");
    }

    std::future<void> fuentes_;
    std::unique_ptr<qx::Programa> programa_;
};

// The first sign-in on the machine under `raiz`, in a child run of this bench started with
// "--primer-acceso" and `raiz`: this computer registered, as a shop's first day does.
inline void registrarEsteEquipo(const QString &raiz) {
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--primer-acceso"), raiz}) != 0)
        abandonar(QStringLiteral("el primer acceso falló"));
}

// That child: `argv` is this bench's, "--primer-acceso" and the machine's folder.
inline int primerAcceso(int argc, char **argv) {
    maquinaEn(QString::fromLocal8Bit(argv[2]));
    AntesDeLaVentana antes = antesDeLaVentana();
    QApplication app(argc, argv);
    ProgramaComoMain p(std::move(antes));
    p.entrar(CuentaDemo());
    return 0;
}

}  // namespace qxbench
