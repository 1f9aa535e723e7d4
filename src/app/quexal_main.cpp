#include "app/quexal_main.h"

#include "app/backend_embebido.h"
#include "app/programa.h"
#include "core/platform/fuentes.h"
#include "core/util/fechas.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <exception>
#include <memory>

namespace qx {

int quexalMain(int argc, char **argv) {
    fijarZonaLocal();
    if (argc > 1) {
        // Command-line orders (see --help): no window.
        QCoreApplication app(argc, argv);
        prepararAplicacion();
        return ejecutarOrden(app.arguments());
    }
    // The local database is opened on a thread of its own while the window system starts:
    // its path needs only the application's name and the start-up settings.
    prepararAplicacion();
    AjustesArranque ajustes = AjustesArranque::cargar();
    std::shared_ptr<sqlite::AperturaAnticipada> apertura = abrirBaseAntes(ajustes);
    QApplication app(argc, argv);
    // The system's fonts, which the first screen's text waits for, are read meanwhile too.
    const std::future<void> fuentes = leerFuentesDelSistemaAntes();
    std::unique_ptr<Programa> programa;
    try {
        programa = std::make_unique<Programa>(std::move(ajustes), std::move(apertura));
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, QStringLiteral("Quexal"),
                              QStringLiteral("No se puede abrir la base de datos: %1")
                                  .arg(QString::fromUtf8(e.what())));
        return 1;
    }
    programa->app().iniciar();
    programa->app().ventana().showMaximized();
    return app.exec();
}

}  // namespace qx
