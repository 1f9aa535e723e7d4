#pragma once
// The dialog that offers a newer version, downloads its installer and starts it once its
// signature is verified (UpdateService opens it).

#include "features/update/update_service.h"
#include "shared/models/app_version.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qx {

class DialogActualizacion : public DialogRedondeado {
public:
    enum class Estado { esperando, descargando, listo };

    DialogActualizacion(QWidget *parent, QString instalada, AppVersion version,
                        EntornoActualizacion entorno, QString editor);

protected:
    // The dialog closes only through its buttons.
    void keyPressEvent(QKeyEvent *e) override;
    void reject() override {}

private:
    void fijarEstado(Estado e);
    void fijarError(const QString &texto);
    void fijarProgreso(double v);
    void refrescar();

    static QCoro::Task<void> actualizar(QPointer<DialogActualizacion> yo);

    QString instalada_;
    AppVersion version_;
    EntornoActualizacion entorno_;
    QString editor_;
    Estado estado_ = Estado::esperando;
    double progreso_ = 0;

    QWidget *zonaDescarga_;
    QProgressBar *barra_;
    QLabel *porcentaje_;
    QWidget *zonaListo_;
    QLabel *error_;
    QPushButton *ahoraNo_;
    QPushButton *descargar_;
    QPushButton *cerrar_;
};

}  // namespace qx
