#include "app/quexal_main.h"
#include "app/main_window.h"

#include <QApplication>

namespace qx {

int quexalMain(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quexal"));
    MainWindow ventana;
    ventana.showMaximized();
    return app.exec();
}

}  // namespace qx
