#pragma once

#include <QMainWindow>

namespace qx {

// The program's one window: titled "Quexal", never smaller than 900 × 600, opened
// maximised. Its central area is where the router shows the current screen.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

}  // namespace qx
