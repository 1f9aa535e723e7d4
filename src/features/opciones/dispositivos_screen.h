#pragma once
// "/opciones/dispositivos": the devices registered for the company, this one marked,
// with their waiter mode and principal flag. An administrator renames a device,
// switches it into or out of waiter mode and deletes its registration; every failure
// is shown and no dialog is left spinning.

#include "features/opciones/dispositivo_card.h"
#include "sesion/contexto_app.h"
#include "shared/models/dispositivo.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/pila_estados.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

class IndicadorCircular;

class DispositivosScreen : public QWidget {
    Q_OBJECT
public:
    explicit DispositivosScreen(ContextoApp &app, QWidget *parent = nullptr);

    using Estado = PilaEstados::Estado;
    Estado estado() const { return pila_->estado(); }
    QString textoError() const;
    QList<DispositivoCard *> cards() const;
    void recargar();

    // "Ahora mismo", "Hace 12 min", "Hace 3 h", "dd/MM · HH:mm" (local time).
    static QString textoUltimoAcceso(const QDateTime &ultimo, const QDateTime &ahora);
    static QString etiquetaPlataforma(const std::string &plataforma);

private:
    QCoro::Task<void> cargar();
    void mostrar(const std::vector<Dispositivo> &lista);

    ContextoApp &app_;
    int generacion_ = 0;
    PilaEstados *pila_;
    QWidget *lista_;
    QVBoxLayout *cajaLista_;
};

}  // namespace qx
