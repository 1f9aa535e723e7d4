#include "app/main_window.h"

namespace qx {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quexal"));
    setMinimumSize(900, 600);
    pila_ = new QStackedWidget(this);
    pila_->setObjectName(QStringLiteral("pilaPaginas"));
    setCentralWidget(pila_);
}

}  // namespace qx
