#pragma once

#include <QMainWindow>
#include <QStackedWidget>

namespace qx {

// The program's one window: titled "Quexal", never smaller than 900 × 600, opened
// maximised. Its central area is the page stack where the router shows the screens.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    QStackedWidget *pilaPaginas() const { return pila_; }

private:
    QStackedWidget *pila_;
};

}  // namespace qx
