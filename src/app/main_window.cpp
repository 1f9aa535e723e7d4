#include "app/main_window.h"

#include <QLabel>

namespace qx {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quexal"));
    setMinimumSize(900, 600);
    auto *marcador = new QLabel(QStringLiteral("Quexal"), this);
    marcador->setObjectName(QStringLiteral("marcadorRouter"));
    marcador->setAlignment(Qt::AlignCenter);
    setCentralWidget(marcador);
}

}  // namespace qx
