#pragma once
// A dialog drawn as a rounded sheet on the surface colour, without the window frame,
// centred over the window it belongs to (or, for a sheet anchored with anclarAbajo(),
// across its bottom edge), with that window dimmed behind it while it is shown (a veil
// over the page, taken away when the dialog hides; one veil however many dialogs stand
// over the window, so the page is dimmed once; over a sheet it covers the sheet's shape
// alone, not its corners). Sheets put the grab handle at their top with ponerAsa().
// Dialogs that must be answered are not closed by a click outside them (as any Qt
// dialog); dialogs made `cerrableFuera` close when
// the user clicks anywhere outside them, like a popup. A dialog opened from such a popup
// is a popup itself, stacked over it: a click outside it closes it alone, as a cancel.
//
// Its corners show what stands behind them, the dimmed page (or the sheet under a
// question), as the window system draws it. Where it blends windows (a compositor runs)
// the corners are translucent and the rounded edge is smooth; elsewhere (X11 without a
// compositor) translucent pixels would show black, so the window is cut to its rounded
// shape instead (a hard edge) and paints nothing outside it: its own picture (grab()) is
// see-through there, as offscreen too.
//
// The dialog window belongs to the window of the widget that opens it, not to that widget:
// a style sheet set on the opener or on what holds it (a banner's white text) never reaches
// the dialog, which keeps the program's look whoever opens it. It still goes away with its
// opener (abridor()).
//
// A dialog whose content gives way (its layout does not fix its size) is never larger than
// the program's window it stands over (the screen's free area without one): asked for
// more, it is capped there and its flexible part (a list, a document's view) shrinks. A
// content of a set size is kept whole; it must hold its own scrolling part to fit.
//
// `esperarCierre` lets a coroutine wait for a dialog to close without a nested event
// loop: it resumes when the dialog finishes or is destroyed, whichever comes first.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegion>

#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QPainterPath;
class QPushButton;
class QVBoxLayout;

namespace qx {

class DialogRedondeado : public QDialog {
    Q_OBJECT
public:
    DialogRedondeado(QWidget *parent, qreal radio, bool cerrableFuera = false);
    ~DialogRedondeado() override;

    qreal radio() const { return radio_; }
    // The widget that opened the dialog (its parent is that widget's window).
    QWidget *abridor() const { return abridor_; }
    // Whether the corners are drawn translucent (see ventanasTranslucidas); otherwise the
    // window is cut to forma().
    bool esquinasTranslucidas() const { return translucida_; }
    // The pixels the sheet covers: its rounded rectangle (only the top corners rounded
    // when anchored at the bottom). Outside it the window shows what is behind.
    QRegion forma() const { return forma_; }
    // The outline of the sheet in its own coordinates, as it is painted smoothed.
    QPainterPath marco() const;
    bool cerrableFuera() const { return cerrableFuera_; }
    // A question that must be answered by one of its buttons (or Escape): a tap outside it
    // does nothing, even when it is a popup (opened from a sheet that is one).
    void exigirRespuesta() { exigeRespuesta_ = true; }
    // The sheet's content; its margins are the inner padding of the dialog.
    QVBoxLayout *contenido() const { return contenido_; }
    // Puts the grab handle of a sheet first in contenido().
    void ponerAsa();
    // A fill of its own in place of the look's surface, for a dialog over a page that
    // keeps a look of its own.
    void fijarRelleno(const QColor &relleno) { relleno_ = relleno; }
    // The veil over the window behind while the dialog is shown (null otherwise).
    QWidget *velo() const { return velo_; }
    // Places the sheet across the bottom of its window, centred and at most `anchoMaximo`
    // wide, as tall as its content (at most the window), with its top corners rounded
    // and its lower edge on the window's edge.
    void anclarAbajo(int anchoMaximo);
    bool anclada() const { return anchoAnclado_ > 0; }

    // Shows the dialog window-modal (or as a popup when it closes on an outside click)
    // and places it over its window (centred, or across its bottom when anchored).
    void abrir();

    void done(int resultado) override;
    // Every way out that does not answer it (its «✕» and «Cancelar», Escape, a tap outside
    // it) goes through its guard of typed work when it has one (GuardaCambios).
    void reject() override;

    // A popup whose outside tap is not lost: the tap closes it (as «Cancelar») and then
    // reaches what it fell on in the window behind, as if the popup had not been there.
    void pasarToqueFuera() { pasaToqueFuera_ = true; }

    // A window of its own (the system's print or file dialog, a photo) opened over a sheet
    // that is a popup would close it, as any new window closes the popups: the sheet
    // becomes a window-modal dialog in the same place before `encima` opens, and stays one
    // (closed by its own buttons and Escape). Nothing to do over a sheet that is not a
    // popup. A window opened from the sheet without this call is held as it shows.
    void sostenerBajo(QWidget *encima);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void centrar();
    // Caps the dialog at `zona`'s size (the window it stands over), lowering its minimum
    // and maximum sizes where they ask for more; gives them back once it fits again.
    void limitarA(const QSize &zona);
    void soltarVelo();
    // Takes forma() again for the present size, and cuts the window to it where windows
    // cannot be translucent.
    void recortar();

    // The sizes a dialog capped by limitarA had of its own, given back when its window
    // has room again.
    struct Limites {
        QSize minimo, maximo, tamano;
    };
    std::optional<Limites> limitesPropios_;
    QPointer<QWidget> abridor_;
    qreal radio_;
    bool cerrableFuera_;
    bool exigeRespuesta_ = false;
    bool pasaToqueFuera_ = false;
    // When a popup stacked over this one last closed (see closeEvent).
    QElapsedTimer cierreEncima_;
    bool translucida_;
    QVBoxLayout *contenido_;
    QPointer<QWidget> velo_;
    // Watches the size of the window behind while the dialog is shown.
    QPointer<QObject> tamanoVentana_;
    QColor relleno_;
    QRegion forma_;
    int anchoAnclado_ = 0;
    bool colocando_ = false;
};

// The dimming laid over a window behind a dialog, and the grab handle of a sheet (a short
// rounded bar, to be centred at the sheet's top), for the few dialogs that draw their
// own frame.
inline constexpr QRgb kColorVelo = 0x5A000000;
QWidget *asaArrastre(QWidget *padre);

// Whether windows of this run can be translucent: on Wayland, Windows and macOS always;
// on X11 only while a compositor runs; never offscreen or on bare framebuffers.
bool ventanasTranslucidas();
// The same rule for a platform name (QGuiApplication::platformName()) and, for X11,
// whether a compositor runs.
bool ventanasTranslucidas(QStringView plataforma, bool compositorX11);

// The window a dialog of its own (print, files) is opened over: the sheet being shown
// as a popup, when there is one (held open by sostenerHojaBajo); else `padre`.
QWidget *padreDeVentanaPropia(QWidget *padre);
void sostenerHojaBajo(QDialog *encima);

// The foot of a dialog, added to `caja`: a row at the right with `cancelar`, then `accion`
// when there is one; the caller adds any further button to the row returned. `cancelar`
// closes `dialogo` unanswered (rejected) when a dialog is given; without one, the caller
// says what it does. `accion` does what its caller connects.
QHBoxLayout *filaPie(QBoxLayout *caja, QDialog *dialogo, QPushButton *cancelar,
                     QPushButton *accion = nullptr);

// The foot of a form dialog, added to `caja` with filaPie: a faint "Cancelar", which
// Return does not press, and the main button `accion` named `nombre`.
struct BotonesPie {
    QPushButton *cancelar;
    QPushButton *accion;
};
BotonesPie botonesPie(QBoxLayout *caja, const QString &accion, const QString &nombre,
                      QWidget *padre);

// Waits until `dialogo` finishes (its result) or is destroyed (QDialog::Rejected).
QCoro::Task<int> esperarCierre(QPointer<QDialog> dialogo);

}  // namespace qx
