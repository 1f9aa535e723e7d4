#pragma once
// One registered device of the devices screen: platform icon, name, the badges "Este
// equipo", waiter mode and principal, and the edit and delete buttons. Editing opens the
// edit dialog; deleting asks first; both report back through its signals.

#include "sesion/contexto_app.h"
#include "shared/models/dispositivo.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;

namespace qx {

// The platform of a device as a line icon drawn in `color`: a phone ("movil"), a globe
// ("web") or a laptop (anything else).
QIcon iconoPlataforma(const std::string &plataforma, const QColor &color);

class DispositivoCard : public QFrame {
    Q_OBJECT
public:
    DispositivoCard(ContextoApp &app, Dispositivo d, bool esEste, QWidget *parent = nullptr);

    const Dispositivo &dispositivo() const { return d_; }
    bool esEste() const { return esEste_; }
    QAbstractButton *botonEditar() const { return editar_; }
    QAbstractButton *botonEliminar() const { return eliminar_; }
    QStringList insignias() const;
    QString lineaSecundaria() const;

    void editar();
    void eliminar();

Q_SIGNALS:
    void cambiado();
    void eliminado(bool eraEste);

private:
    QCoro::Task<void> editarTarea();
    QCoro::Task<void> eliminarTarea();

    ContextoApp &app_;
    Dispositivo d_;
    bool esEste_;
    QAbstractButton *editar_;
    QAbstractButton *eliminar_;
    QLabel *secundaria_;
    QList<QLabel *> insignias_;
};

}  // namespace qx
