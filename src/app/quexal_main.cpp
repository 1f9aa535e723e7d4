#include "app/quexal_main.h"

#include "app/programa.h"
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
    QApplication app(argc, argv);
    prepararAplicacion();
    std::unique_ptr<Programa> programa;
    try {
        programa = std::make_unique<Programa>(AjustesArranque::cargar());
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
