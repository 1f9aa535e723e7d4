#pragma once
// "/control-horario": the time clock. One card per active employee with the clock
// flag, showing whether they are at work; tapping a card opens the clock dialog. The
// "Informes" button opens the hours report on top.

#include "features/control_horario/fichaje_card.h"
#include "sesion/contexto_app.h"
#include "shared/models/qx_user.h"
#include "shared/widgets/pila_estados.h"

#include <QFrame>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <vector>

namespace qx {

class MonigoteWidget;

class ControlHorarioScreen : public QWidget {
    Q_OBJECT
public:
    explicit ControlHorarioScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~ControlHorarioScreen() override;

    using Vista = PilaEstados::Estado;
    Vista vista() const { return pila_->estado(); }
    QList<FichajeCard *> tarjetas() const;
    // Opens the clock dialog of `empleado` (what a tap on its card does).
    void abrirDialogo(const QXUser &empleado);

    // The employees on the clock, and those still clocked in after leaving it.
    static std::vector<QXUser> conFichaje(const std::vector<QXUser> &empleados);

private:
    void mostrar();

    ContextoApp &app_;
    std::shared_ptr<void> observacion_;
    QPropertyNotifier sub_;
    PilaEstados *pila_;
    QWidget *rejilla_;
};

}  // namespace qx
