#pragma once
// The clock dialog: the employee types their PIN on the keypad and registers their
// entry or their exit, as their card showed them (at work: exit; out: entry).
//
// An employee without a PIN is not clocked by any digits: the dialog asks for the
// administrator PIN instead (and says so), and with no administrator PIN either it
// refuses. Wrong PINs are logged and, after a few, the dialog makes the employee wait
// (the session's LimiteIntentosPin). An exit goes through the backend procedure that
// writes the period before clearing the clock state; a failed exit keeps the dialog
// open and pressing again repeats the same exit (same row id), never a second row.

#include "sesion/contexto_app.h"
#include "shared/models/qx_user.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace qx {

class IndicadorCircular;
class MonigoteWidget;
class TecladoPin;

namespace detalle {
class IndicadorPinFichaje;
}

class DialogFichaje : public DialogRedondeado {
    Q_OBJECT
public:
    DialogFichaje(ContextoApp &app, QXUser empleado, std::string empresaId,
                  QWidget *parent = nullptr);

    static constexpr int duracionAgitacionMs = 400;
    static constexpr int borradoTrasErrorMs = 500;

    // Keypad and button entry points.
    void tecla(const QString &digito);
    void borrar();
    void confirmar();

    QString digitos() const { return digitos_; }
    QString error() const { return error_; }
    bool ocupado() const { return ocupado_; }
    int limite() const { return limite_; }
    bool esSalida() const { return empleado_.fichado; }
    // Whether the typed digits are checked against the administrator PIN.
    bool pideAdmin() const { return pideAdmin_; }

    // The sideways offset of the digit display at elastic progress t.
    static qreal desplazamiento(qreal t);

private:
    void construirTitulo();
    void construirPie();
    void refrescar();
    void fijarError(const QString &texto);
    QCoro::Task<void> confirmarTarea();
    QCoro::Task<bool> comprobar(QString tecleado);
    QCoro::Task<void> fichar();
    void agitar();

    ContextoApp &app_;
    QXUser empleado_;
    std::string empresaId_;
    std::string clave_;  // the key of this pad's wrong tries
    bool pideAdmin_ = false;
    int limite_ = 4;
    QString digitos_;
    QString error_;
    bool ocupado_ = false;
    std::optional<std::string> idSalida_;  // kept across retries of one exit

    detalle::IndicadorPinFichaje *indicador_;
    QLabel *textoError_;
    TecladoPin *teclado_;
    QPushButton *principal_;
    IndicadorCircular *girando_;
    QVariantAnimation *agitacion_;
};

// Opens the dialog for `empleado` over `contexto`'s window; completes when it closes.
QCoro::Task<void> mostrarDialogoFichaje(QWidget *contexto, ContextoApp &app, QXUser empleado);

}  // namespace qx
