#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QStringList>

#include <functional>

namespace qx {

// The program's one window: titled "Quexal", never smaller than 900 × 600 with its frame
// (title bar and borders) included, opened maximised. Its central area is the page stack where the
// router shows the screens.
//
// Going back works the same on every page: Alt+Left always, and Escape when nothing in
// the page takes the key for itself (a field, list or popup that handles Escape keeps
// it). Both call the action given to setVolver (the router's).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    // The smallest the window may be, its frame included.
    static constexpr QSize kMinimoConMarco{900, 600};
    QStackedWidget *pilaPaginas() const { return pila_; }

    // Notices that stay above every page until they are taken away (the print station's
    // jobs that do not print); none hides the bar.
    void setAvisosFijos(const QStringList &avisos);

    // What going back does; returns whether it navigated.
    void setVolver(std::function<bool()> volver) { volver_ = std::move(volver); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Closing the window with typed work in a page or a dialog asks its guard first.
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Keeps the minimum of the contents at kMinimoConMarco less the frame the window
    // system draws around them, once it is known (none before the window is shown).
    void ajustarMinimo();

    QStackedWidget *pila_;
    QLabel *avisos_;
    std::function<bool()> volver_;
};

}  // namespace qx
