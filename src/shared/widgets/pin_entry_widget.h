#pragma once
// The PIN pad: a header, a title, a row of dots, a feedback line and a TecladoPin.
// It never sees a stored PIN: the caller passes `verificar`, which answers whether the
// typed text is right, and decides what a right PIN means (`onExito`).
//
// As soon as `longitud` digits are typed the pad waits 80 ms and then verifies what is
// typed, provided it still has that length: one restartable timer, so a deletion in
// between cancels the check and a digit typed again restarts the wait (one check, on
// the full entry, never two). A check that fails with an exception counts as a wrong
// PIN (and is logged as a warning under qx.pin). While `verificar` runs, and after a
// right PIN, the pad is busy and ignores keys and "Cancelar". A wrong PIN shakes the
// dots for 380 ms, then empties the pad and shows "PIN incorrecto" until the next
// digit (or the caller's own text, see Parametros::mensajeError). The pad itself sets
// no limit on attempts: a caller that slows guessing down refuses in `verificar`. A check
// that throws PinBloqueado (the backend locked the PIN after too many wrong ones) shakes
// too, and shows that refusal's text, which says how long to wait.
//
// `showPinDialog` shows the pad in a rounded dialog that a click outside does not close.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QLabel;
class QPushButton;
class QTimer;
class QVariantAnimation;

namespace qx {

class TecladoPin;
class IndicadorCircular;

// Answers whether a typed PIN is right. It may wait (a backend call, a hash).
using VerificarPin = std::function<QCoro::Task<bool>(QString pin)>;

// Wraps a check that answers at once.
VerificarPin verificacionInmediata(std::function<bool(const QString &)> comprobar);

namespace detalle {
class PuntosPin;
class LineaEstadoPin;
}  // namespace detalle

class PinEntryWidget : public QWidget {
    Q_OBJECT
public:
    struct Parametros {
        int longitud = 4;                  // digits of the PIN (dots shown, length verified)
        QString titulo;                    // bold title line
        std::optional<QString> subtitulo;  // faint line under the title
        QWidget *cabecera = nullptr;       // shown above the title; the pad takes it
        VerificarPin verificar;            // decides whether the typed PIN is right
        std::function<void()> onExito;     // run after a right PIN
        std::function<void()> onCancelar;  // when given, a "Cancelar" link runs it
        // Shorter lengths at which the entry is also checked, for a pad that accepts PINs
        // of several lengths: a wrong answer there waits for more digits instead of failing.
        std::vector<int> longitudesPrevias;
        // The text shown after a wrong PIN, asked each time; "PIN incorrecto" when not
        // given or empty (a pad that makes the user wait says so here).
        std::function<QString()> mensajeError;
    };

    explicit PinEntryWidget(Parametros parametros, QWidget *parent = nullptr);
    ~PinEntryWidget() override;

    int longitud() const { return longitud_; }
    QString texto() const { return texto_; }
    bool hayError() const { return error_; }
    bool ocupado() const { return ocupado_; }
    // The text of the feedback line after the last wrong PIN.
    QString mensajeError() const;

    // Keypad entry points: a digit ("0" … "9") and a deletion.
    void tecla(const QString &digito);
    void borrar();

    // How long the pad waits after the last digit before verifying, and the shake.
    static constexpr int esperaVerificacionMs = 80;
    static constexpr int duracionAgitacionMs = 380;
    // The shake's horizontal offset, as a fraction of the dots row's width, at a point
    // 0…1 of its (already eased) time.
    static qreal desplazamientoAgitacion(qreal t);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> verificar();
    void alVencerEspera();
    bool esLongitudPrevia(qsizetype n) const;
    void agitar();
    void alTerminarAgitacion();
    void refrescar();
    void aplicarColores();

    Parametros p_;
    int longitud_;
    QString texto_;
    bool error_ = false;
    bool ocupado_ = false;
    QString rechazo_;  // the text of a PinBloqueado, shown after the next shake

    QTimer *espera_;
    QVariantAnimation *agitacion_;
    QLabel *titulo_;
    QLabel *subtitulo_ = nullptr;
    detalle::PuntosPin *puntos_;
    detalle::LineaEstadoPin *estado_;
    TecladoPin *teclado_;
    QPushButton *cancelar_ = nullptr;
};

struct ParametrosDialogPin {
    QWidget *cabecera = nullptr;
    QString titulo;
    std::optional<QString> subtitulo;
    VerificarPin verificar;
    // Runs while the dialog is still open, given the dialog: the caller closes it
    // (accept() or reject()) when it is done.
    std::function<void(QDialog *dialogo)> onExito;
    int longitud = 4;
    std::vector<int> longitudesPrevias;     // as PinEntryWidget::Parametros
    std::function<QString()> mensajeError;  // as PinEntryWidget::Parametros
};

// Opens the PIN pad, 280 wide, in a dialog with corners of radius 20 over `contexto`'s
// window. The pad's "Cancelar" (and Escape, while the pad is not busy) closes it; a
// click outside does not. Completes when the dialog closes.
QCoro::Task<void> showPinDialog(QWidget *contexto, ParametrosDialogPin parametros);

}  // namespace qx
