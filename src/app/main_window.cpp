/*
 * Builds the window as a notice bar above the page stack, and handles going back, closing and the
 * minimum size. The back action is looked up at each key press, so it can be set or replaced after
 * construction, and while there is none the keys do nothing of their own.
 */
#include "app/main_window.h"

#include "shared/widgets/guarda_cambios.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace qx {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quexal"));
    setMinimumSize(kMinimoConMarco);
    auto *centro = new QWidget(this);
    auto *caja = new QVBoxLayout(centro);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(0);
    avisos_ = new QLabel(centro);
    avisos_->setObjectName(QStringLiteral("avisosFijos"));
    avisos_->setWordWrap(true);
    avisos_->setStyleSheet(
        QStringLiteral("QLabel#avisosFijos { background: #B71C1C; color: white; font-weight: 600; "
                       "padding: 6px 12px; }"));
    avisos_->hide();
    caja->addWidget(avisos_);
    pila_ = new QStackedWidget(centro);
    pila_->setObjectName(QStringLiteral("pilaPaginas"));
    // The stretch of 1 gives the pages all the height the notice bar does not use.
    caja->addWidget(pila_, 1);
    setCentralWidget(centro);
    auto *atras = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    atras->setObjectName(QStringLiteral("atajoVolver"));
    connect(atras, &QShortcut::activated, this, [this] {
        if (volver_) volver_();
    });
}

void MainWindow::setAvisosFijos(const QStringList &avisos) {
    avisos_->setText(avisos.join(QLatin1Char('\n')));
    avisos_->setVisible(!avisos.isEmpty());
}

bool MainWindow::event(QEvent *event) {
    const bool r = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        ajustarMinimo();
        break;
    default:
        break;
    }
    return r;
}

void MainWindow::ajustarMinimo() {
    const QSize marco = frameGeometry().size() - geometry().size();
    // A frame adding 2 pixels of width and 30 of height leaves 898 × 570 for the contents;
    // expandedTo keeps a very large frame from giving a negative size.
    const QSize minimo = (kMinimoConMarco - marco).expandedTo(QSize(0, 0));
    // Setting a minimum can resize the window and lead back here through event(); the comparison
    // ends that loop.
    if (minimumSize() != minimo) setMinimumSize(minimo);
}

void MainWindow::keyPressEvent(QKeyEvent *event) {
    // Escape reaches the window only when the page did not take it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && volver_) {
        // When nothing was navigated, the key goes on to the base class.
        if (volver_()) {
            event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // The close is refused at once and the guard receives the way to resume it. That second
    // close() passes through here again, so the window closes only when no guard is pending. The
    // QPointer covers a window destroyed before the answer comes.
    if (GuardaCambios *guarda = GuardaCambios::pendiente(this)) {
        event->ignore();
        QPointer<MainWindow> yo(this);
        guarda->salir([yo] {
            if (yo) yo->close();
        });
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace qx
