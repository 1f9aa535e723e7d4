#include "app/programa.h"

#include "app/backend_embebido.h"
#include "app/demo_bar.h"
#include "app/demo_taller.h"
#include "app/fabricas_programa.h"
#include "core/platform/almacen_credenciales.h"
#include "core/platform/claves_carpeta_datos.h"
#include "core/util/locale_del_sistema.h"
#include "shared/models/tenant_config.h"
#include "shared/services/alta_empresa.h"
#include "shared/services/auth_service.h"
#include "shared/services/verifactu/verifactu_envio_service.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <exception>

namespace qx {

namespace {

// How long the program, closing, waits for the calls its time limits left behind.
constexpr std::chrono::milliseconds kEsperaLlamadasAbandonadas{3000};

// The few texts of Qt's file and print dialogs that the distribution's Spanish file leaves
// in English or says in words a Spanish shop would not use («Set de páginas»). Asked before
// that file: what it names here wins.
class TextosQtQueFaltan : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *contexto, const char *texto, const char *, int) const override {
        static const struct {
            const char *contexto, *texto, *traduccion;
        } kTabla[] = {
            {"QAbstractFileIconProvider", "Folder", "Carpeta"},
            {"QAbstractFileIconProvider", "Drive", "Unidad"},
            {"QAbstractFileIconProvider", "File", "Archivo"},
            {"QAbstractFileIconProvider", "%1 File", "Archivo %1"},
            {"QAbstractFileIconProvider", "File Folder", "Carpeta"},
            {"QAbstractFileIconProvider", "Alias", "Alias"},
            {"QAbstractFileIconProvider", "Shortcut", "Acceso directo"},
            {"QPrintSettingsOutput", "Pages", "Páginas"},
            {"QPrintSettingsOutput", "Page Set:", "Páginas que imprimir:"},
            {"QPrintSettingsOutput", "Double Sided Printing", "Impresión a doble cara"},
            {"QPrintSettingsOutput", "Off", "No"},
            {"QPrintSettingsOutput", "Long side binding", "Encuadernado por el lado largo"},
            {"QPrintSettingsOutput", "Short side binding", "Encuadernado por el lado corto"},
        };
        for (const auto &t : kTabla)
            if (qstrcmp(contexto, t.contexto) == 0 && qstrcmp(texto, t.texto) == 0)
                return QString::fromUtf8(t.traduccion);
        return {};
    }
};

}  // namespace

void prepararAplicacion() {
    leerLocaleDelSistemaEnEspanol();
    QCoreApplication::setApplicationName(QStringLiteral("Quexal"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUEXAL_VERSION));
    // Dates, sizes and numbers that Qt's own dialogs write, as in Spain ("17 dic", "1,5 KiB").
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Qt's own dialogs (print, file) in Spanish, once per application: the distribution's
    // translation (qt6-translations-l10n), and over it the texts it lacks or says oddly (the
    // translator installed last is asked first).
    auto *app = QCoreApplication::instance();
    if (app && !app->findChild<QTranslator *>(QStringLiteral("qx_traduccion_qt"))) {
        auto *traductor = new QTranslator(app);
        traductor->setObjectName(QStringLiteral("qx_traduccion_qt"));
        if (traductor->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"),
                            QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(traductor);
        auto *faltan = new TextosQtQueFaltan(app);
        faltan->setObjectName(QStringLiteral("qx_traduccion_qt_faltan"));
        QCoreApplication::installTranslator(faltan);
    }
}

Programa::Programa(AjustesArranque ajustes, std::shared_ptr<sqlite::AperturaAnticipada> apertura) {
    prepararAplicacion();
    backend_ = abrirBackend(ajustes, nullptr, std::move(apertura));
    const QString carpeta = carpetaDatosEmbebida();
    preferencias_ = std::make_unique<PreferenciasArchivo>(archivoPreferencias(carpeta));
    // The saved accounts' device key, in the system's credential store.
    auto claves = std::make_shared<ClavesCarpetaDatos>(carpeta, almacenCredencialesDelSistema());
    // Records written from now on are submitted to the agency of the settings.
    auto transporte = std::make_shared<TransporteMtls>();
    envio_ = std::make_unique<EnvioVerifactuInstalado>(
        fabricaEnvioReal(direccionesAeat(ajustes), transporte));
    // One printing environment for the screens, the print stations and the closing
    // printout; the root app fills it with the system's own.
    auto impresion = std::make_shared<EntornoImpresion>();
    FabricasServicios servicios =
        fabricasDelPrograma(*backend_, direccionesAeat(ajustes), transporte, impresion);
    const QString webPie = ajustes.webPie;
    app_ =
        std::make_unique<QuexalApp>(*backend_, *preferencias_, std::move(ajustes),
                                    std::move(servicios), QString(), impresion, std::move(claves));
    cierreAnterior_ = CierrePrinter::establecer(std::make_shared<CierrePrinterRollo>(
        CierrePrinterRollo::Entorno{impresion->dialogo, impresion->logos, webPie}));
}

Programa::~Programa() {
    CierrePrinter::establecer(cierreAnterior_);
    // The root app goes before the preferences and the backend it uses.
    app_.reset();
    preferencias_.reset();
    // A call a time limit left behind (a sign-in, a check for updates) wakes into the
    // backend when it ends: the backend waits for them a moment.
    esperarLlamadasAbandonadas(kEsperaLlamadasAbandonadas);
    backend_.reset();
}

namespace {

void ayudaOrdenes() {
    std::puts(
        "Uso:\n"
        "  quexal                                   abre el programa\n"
        "  quexal crear-empresa EMAIL CONTRASEÑA NOMBRE [PIN] [--tipo=TIPO]\n"
        "                                           crea una empresa en la base de datos local\n"
        "                                           (cuenta, empresa, configuración y "
        "administrador;\n"
        "                                           con PIN, el administrador entra con ese PIN\n"
        "                                           de 4 a 6 cifras); TIPO es tienda o bar (TPV,\n"
        "                                           el de siempre), taller o facturacion\n"
        "  quexal crear-demo-bar EMAIL CONTRASEÑA NOMBRE PIN\n"
        "                                           lo mismo, y la prepara como un bar (mesas,\n"
        "                                           datos del negocio y una carta de ejemplo)\n"
        "  quexal crear-demo-taller EMAIL CONTRASEÑA NOMBRE PIN\n"
        "                                           lo mismo, como un taller (clientes, "
        "reparaciones\n"
        "                                           y pedidos en varios estados)\n"
        "  quexal existe-cuenta EMAIL               termina con 0 si la cuenta existe en la base "
        "local\n"
        "La carpeta de datos es $QUEXAL_DATA_DIR o la carpeta de datos del usuario.");
}

}  // namespace

namespace {

// The business type of `crear-empresa` (--tipo=TIPO or --tipo TIPO), taken out of `args`:
// the mode it names, the point of sale when none is given, none when the word is unknown.
std::optional<std::string> tomarTipo(QStringList &args) {
    QString tipo = QStringLiteral("tienda");
    for (qsizetype i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--tipo") && i + 1 < args.size()) {
            tipo = args[i + 1];
            args.remove(i, 2);
            break;
        }
        if (args[i].startsWith(QLatin1String("--tipo="))) {
            tipo = args[i].mid(7);
            args.remove(i);
            break;
        }
    }
    return modoDeTipoNegocio(tipo.trimmed().toLower().toStdString());
}

}  // namespace

int ejecutarOrden(const QStringList &argumentos) {
    QStringList args = argumentos;
    const QString orden = args.value(1);
    try {
        if (orden == QLatin1String("crear-empresa")) {
            const std::optional<std::string> modo = tomarTipo(args);
            if (!modo) {
                std::fputs("Error: el tipo de negocio es tienda, bar, taller o facturacion\n",
                           stderr);
                return 2;
            }
            if (args.size() != 5 && args.size() != 6) {
                ayudaOrdenes();
                return 2;
            }
            std::optional<std::string> pin;
            if (args.size() == 6) pin = args[5].toStdString();
            auto backend = abrirBackendEmbebido(false);
            auto creada = crearEmpresa(*backend, args[2].toStdString(), args[3].toStdString(),
                                       args[4].toStdString(), pin, *modo);
            std::printf("Empresa creada: %s\n", creada.empresaId.c_str());
            std::fflush(stdout);
            return 0;
        }
        if (orden == QLatin1String("crear-demo-bar") ||
            orden == QLatin1String("crear-demo-taller")) {
            if (args.size() != 6) {
                ayudaOrdenes();
                return 2;
            }
            auto backend = abrirBackendEmbebido(false);
            const auto crear =
                orden == QLatin1String("crear-demo-bar") ? &crearBarDemo : &crearTallerDemo;
            auto creada = crear(*backend, args[2].toStdString(), args[3].toStdString(),
                                args[4].toStdString(), args[5].toStdString());
            std::printf("Empresa creada: %s\n", creada.empresaId.c_str());
            std::fflush(stdout);
            return 0;
        }
        if (orden == QLatin1String("existe-cuenta")) {
            if (args.size() != 3) {
                ayudaOrdenes();
                return 2;
            }
            auto backend = abrirBackendEmbebido(false);
            return backend->existeCuenta(args[2].toStdString()) ? 0 : 1;
        }
        if (orden == QLatin1String("--help") || orden == QLatin1String("-h")) {
            ayudaOrdenes();
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        return 1;
    }
    ayudaOrdenes();
    return 2;
}

}  // namespace qx
