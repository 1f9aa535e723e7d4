#pragma once
// A dialog drawn as a rounded sheet on the surface colour, without the window frame,
// centred over the window it belongs to. Dialogs that must be answered are not closed
// by a click outside them (as any Qt dialog); dialogs made `cerrableFuera` close when
// the user clicks anywhere outside them, like a popup. A dialog opened from such a popup
// is a popup itself, stacked over it: a click outside it closes it alone, as a cancel.
//
// Its corners are translucent only where the window system blends windows (a compositor
// runs); elsewhere (offscreen, X11 without a compositor) translucent pixels would show
// black, so the corners are filled with the colour of the window behind instead.
//
// `esperarCierre` lets a coroutine wait for a dialog to close without a nested event
// loop: it resumes when the dialog finishes or is destroyed, whichever comes first.

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QVBoxLayout;

namespace qx {

class DialogoRedondeado : public QDialog {
    Q_OBJECT
public:
    DialogoRedondeado(QWidget *parent, qreal radio, bool cerrableFuera = false);

    qreal radio() const { return radio_; }
    // Whether the corners are drawn translucent (see ventanasTranslucidas).
    bool esquinasTranslucidas() const { return translucida_; }
    bool cerrableFuera() const { return cerrableFuera_; }
    // The sheet's content; its margins are the inner padding of the dialog.
    QVBoxLayout *contenido() const { return contenido_; }

    // Shows the dialog window-modal (or as a popup when it closes on an outside click)
    // and centres it over its window.
    void abrir();

    void done(int resultado) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void centrar();

    qreal radio_;
    bool cerrableFuera_;
    // When a popup stacked over this one last closed (see closeEvent).
    QElapsedTimer cierreEncima_;
    bool translucida_;
    QVBoxLayout *contenido_;
};

// Whether windows of this run can be translucent: on Wayland, Windows and macOS always;
// on X11 only while a compositor runs; never offscreen or on bare framebuffers.
bool ventanasTranslucidas();
// The same rule for a platform name (QGuiApplication::platformName()) and, for X11,
// whether a compositor runs.
bool ventanasTranslucidas(QStringView plataforma, bool compositorX11);

// Waits until `dialogo` finishes (its result) or is destroyed (QDialog::Rejected).
QCoro::Task<int> esperarCierre(QPointer<QDialog> dialogo);

}  // namespace qx
