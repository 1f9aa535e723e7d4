#pragma once
// The till dialog's class, shared by its flow (dialogo_caja.cpp) and its step views
// (vistas_caja.cpp). Nothing outside the till folder includes it.

#include "features/caja/mostrar_dialogo_caja.h"
#include "sesion/contexto_app.h"
#include "shared/models/caja_state.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QColor>
#include <QPointer>
#include <QProperty>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {
class GuardaCambios;
}

namespace qx::caja {

class DialogCaja : public DialogRedondeado {
public:
    DialogCaja(QWidget *parent, ContextoApp &app, bool apertura, CajaState caja);

    PasoCaja paso() const { return paso_; }

private:
    QColor acento() const;
    void alCambiarEmpleados();
    void mostrarPaso(PasoCaja paso);

    // One view per step.
    QWidget *construirCargando();
    QWidget *construirSeleccion();
    QWidget *construirSinUsuarios();
    QWidget *construirPin();
    QWidget *construirAbrir();
    QWidget *construirCerrar();

    // The opening form: reads the typed cash, shows its error under the field and
    // enables the button only when it reads.
    std::optional<double> efectivoLeido() const;
    void revisarEfectivo();

    void setGuardando(bool guardando);
    static void avisarFallo(QPointer<DialogCaja> yo, const QString &prefijo,
                            const std::exception_ptr &error);
    static QCoro::Task<void> confirmarAbrir(QPointer<DialogCaja> yo);
    static QCoro::Task<void> preguntarCierre(QPointer<DialogCaja> yo);
    // What stays open and uncharged at closing: "Terraza 2 (9,60 €), Pedido de Ana
    // (4,00 €)", "" when nothing, or why it could not be read.
    static QCoro::Task<QString> abiertoSinCobrar(ContextoApp &app);
    static QCoro::Task<void> confirmarCerrar(QPointer<DialogCaja> yo);

    ContextoApp &app_;
    bool apertura_;
    CajaState caja_;
    PasoCaja paso_ = PasoCaja::Cargando;
    std::vector<QXUser> elegibles_;
    std::optional<QXUser> elegido_;
    std::optional<QXUser> verificado_;
    bool guardando_ = false;
    std::shared_ptr<void> vigilancia_;
    QPropertyNotifier empleadosSub_;
    QPointer<QWidget> vista_;
    GuardaCambios *guarda_ = nullptr;  // a child of the dialog
    QLineEdit *efectivo_ = nullptr;
    QLabel *errorEfectivo_ = nullptr;
    QPointer<QPushButton> botonAccion_;
};

}  // namespace qx::caja
