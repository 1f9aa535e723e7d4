#include "app/main_window.h"

#include <QKeyEvent>
#include <QShortcut>

namespace qx {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quexal"));
    setMinimumSize(900, 600);
    pila_ = new QStackedWidget(this);
    pila_->setObjectName(QStringLiteral("pilaPaginas"));
    setCentralWidget(pila_);
    auto *atras = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    atras->setObjectName(QStringLiteral("atajoVolver"));
    connect(atras, &QShortcut::activated, this, [this] {
        if (volver_) volver_();
    });
}

void MainWindow::keyPressEvent(QKeyEvent *event) {
    // Escape reaches the window only when the page did not take it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && volver_) {
        if (volver_()) {
            event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace qx
