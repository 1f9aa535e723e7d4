#include "app/quexal_main.h"

#include "core/backend/sqlite/alta_empresa.h"
#include "app/backend_embebido.h"
#include "app/main_window.h"
#include "app/quexal_app.h"
#include "shared/models/tenant_config.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <exception>

namespace qx {

namespace {

void ayuda() {
    std::puts(
        "Uso:\n"
        "  quexal                                   abre el programa\n"
        "  quexal crear-empresa EMAIL CONTRASEÑA NOMBRE\n"
        "                                           crea una empresa en la base de datos local\n"
        "                                           (cuenta, empresa, configuración y administrador)\n"
        "  quexal existe-cuenta EMAIL               termina con 0 si la cuenta existe en la base local\n"
        "La carpeta de datos es $QUEXAL_DATA_DIR o la carpeta de datos del usuario.");
}

int herramienta(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quexal"));
    const QStringList args = app.arguments();
    const QString orden = args.value(1);
    try {
        if (orden == QLatin1String("crear-empresa")) {
            if (args.size() != 5) { ayuda(); return 2; }
            auto backend = abrirBackendEmbebido(false);
            auto creada = crearEmpresa(*backend, args[2].toStdString(), args[3].toStdString(), args[4].toStdString());
            std::printf("Empresa creada: %s\n", creada.empresaId.c_str());
            return 0;
        }
        if (orden == QLatin1String("existe-cuenta")) {
            if (args.size() != 3) { ayuda(); return 2; }
            auto backend = abrirBackendEmbebido(false);
            return backend->existeCuenta(args[2].toStdString()) ? 0 : 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        return 1;
    }
    ayuda();
    return 2;
}

}  // namespace

int quexalMain(int argc, char **argv) {
    if (argc > 1) {
        if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) { ayuda(); return 0; }
        return herramienta(argc, argv);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quexal"));
    QApplication::setApplicationVersion(QStringLiteral(QUEXAL_VERSION));
    const AjustesArranque ajustes = AjustesArranque::cargar();
    std::unique_ptr<Backend> backend;
    try {
        backend = abrirBackend(ajustes);
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, QStringLiteral("Quexal"),
                              QStringLiteral("No se puede abrir la base de datos: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    fijarPinAdminPorDefecto(ajustes.pinAdminPorDefecto.toStdString());
    PreferenciasArchivo preferencias(archivoPreferencias(carpetaDatosEmbebida()));
    QuexalApp raiz(*backend, preferencias, ajustes);
    raiz.iniciar();
    raiz.ventana().showMaximized();
    return app.exec();
}

}  // namespace qx
