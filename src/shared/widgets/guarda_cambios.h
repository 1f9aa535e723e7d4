#pragma once
// The guard of typed work. A screen, sheet or dialog that edits something gives it two
// things: whether it holds changes not yet stored, and how to store them. Every way out of
// it (the back arrow, «✕», «Cancelar», Escape, a tap outside, a navigation of the router,
// closing the window) goes through salir(): with nothing to lose the way out goes on at
// once; otherwise the question «Cambios sin guardar» is asked over it:
//   «Guardar»          stores the changes and then goes on (stays when storing fails);
//                      not offered by a guard given no way to store them
//   «Descartar»        goes on without them
//   «Seguir editando»  (or Escape) stays, with everything as it was typed
//
// A rounded dialog asks its own guard on every way out by itself (DialogRedondeado::reject);
// the router asks the guards of the page it leaves, the main window those under it. The
// guard is a child of what it watches: de() finds a widget's own guard, pendiente() the
// first guard with changes among the widgets shown under one.
//
//   new GuardaCambios(this, [this] { return formulario() != guardado_; },
//                     [this] { return guardar(); }, QStringLiteral("el cliente"));

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractButton;
class QWidget;

namespace qx {

class GuardaCambios : public QObject {
    Q_OBJECT
public:
    using Guardar = std::function<QCoro::Task<bool>()>;

    // Watches `vigilado`; `que` names what is edited in the question ("la reparación").
    GuardaCambios(QWidget *vigilado, std::function<bool()> hayCambios, Guardar guardar,
                  QString que);

    static inline const char *const kNombrePregunta = "dialogoCambiosSinGuardar";

    // The guard of `w` itself (none when it has none).
    static GuardaCambios *de(const QWidget *w);
    // The first guard with changes on `raiz` or a widget under it, shown or not hidden
    // by its own choice (a page kept under another counts); none when nothing would be lost.
    static GuardaCambios *pendiente(const QWidget *raiz);

    // What the editable fields under `raiz` hold (texts, choices, switches), in their
    // order: a form's changes are this read again against what it read when filled. The
    // fields marked as no work to keep (marcarSinEdicion) are left out.
    static QStringList valoresCampos(const QWidget *raiz);

    // The guard of a form dialog that stores through its own main button `accion`: its
    // changes are its fields (valoresCampos) against what they held when it was first
    // shown, or when tomarOriginal() last read them (a form filled once it is shown, or
    // one that goes through steps). «Guardar» presses `accion` (pulsarAccion). With no
    // `accion`, what is typed is kept only by acting on it (a charge, not a save): the
    // question then offers no «Guardar».
    static GuardaCambios *deFormulario(QDialog *dialogo, QAbstractButton *accion, QString que);
    // The same for a form that lays its buttons out again: `accion` is its object name.
    static GuardaCambios *deFormulario(QDialog *dialogo, const QString &accion, QString que);
    // Reads again what the form holds as the state to compare with (a guard deFormulario).
    void tomarOriginal();
    // Presses `accion`, a form's main button, as «Guardar»: true when that closed `dialogo`
    // and the way out may go on; a form that refuses what was typed (its error line says
    // why), or stores in the background and closes itself once stored, stays open.
    static QCoro::Task<bool> pulsarAccion(QPointer<QDialog> dialogo,
                                          QPointer<QAbstractButton> accion);

    // Asked only by the ways out of what it watches, not by leaving the page or closing
    // the window: for work that outlives the page (a counter's sale is kept when the
    // counter is left).
    void soloSalidasPropias() { soloPropias_ = true; }

    QWidget *vigilado() const { return vigilado_; }
    // Changes that a way out would lose (none while a way out already chosen goes on).
    bool hayCambios() const;
    // The question is shown (once answered it is hidden at once, deleted only later).
    bool preguntando() const { return pregunta_ && pregunta_->isVisible(); }
    QDialog *pregunta() const { return pregunta_; }

    // Runs `salida` at once when nothing would be lost and returns true; otherwise asks
    // and returns false, and runs `salida` once the changes are stored or dropped. A way
    // out tried while the question is shown is ignored. `salida` runs with the guard
    // open: the way out it takes again is not asked about.
    bool salir(std::function<void()> salida);
    // The same for a way out that awaits the answer: true when it may go on (nothing to
    // lose, stored, or dropped), false when the user stays.
    QCoro::Task<bool> permitirSalida();
    // The question's text in place of "¿Guardar los cambios de <que> antes de salir?".
    void fijarTexto(std::function<QString()> texto) { texto_ = std::move(texto); }

private:
    static GuardaCambios *deFormulario(QDialog *dialogo, std::function<QAbstractButton *()> accion,
                                       QString que);
    QCoro::Task<void> preguntar(std::function<void()> salida);
    QDialog *crearPregunta();
    void pasar(const std::function<void()> &salida);

    bool eventFilter(QObject *objeto, QEvent *evento) override;

    QWidget *vigilado_;
    std::function<bool()> hayCambios_;
    Guardar guardar_;
    QString que_;
    std::function<QString()> texto_;
    QPointer<QDialog> pregunta_;
    bool guardando_ = false;
    bool abierta_ = false;
    bool soloPropias_ = false;
    // What a form guard's fields held to begin with (deFormulario); none before it is shown.
    std::optional<QStringList> original_;
};

// Marks a field whose content is no work to keep (a search, a filter, a code typed to find
// something): leaving loses nothing with it, and no guard counts it.
void marcarSinEdicion(QWidget *campo);
bool sinEdicion(const QWidget *campo);

}  // namespace qx
