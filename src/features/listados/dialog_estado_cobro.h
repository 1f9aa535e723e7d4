#pragma once
// The collection dialog of an invoice of the report.

#include "shared/models/documento.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QDateTime>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QPushButton;

namespace qx {

// "Estado de cobro": the state chips, the amount of a partial collection, the method
// and the date; answers the choice or none when cancelled.
class DialogEstadoCobro : public DialogRedondeado {
    Q_OBJECT
public:
    struct Eleccion {
        EstadoCobro estado = EstadoCobro::pendiente;
        QString importe;
        std::string metodo;
        QDateTime fecha;
    };
    DialogEstadoCobro(double total, Eleccion inicial, QWidget *parent);
    const Eleccion &eleccion() const { return e_; }
    QLineEdit *importe() const { return importe_; }

private:
    void pintar();

    double total_;
    Eleccion e_;
    QWidget *parcial_;
    QWidget *metodos_;
    QWidget *fecha_;
    QLineEdit *importe_;
    std::vector<std::pair<EstadoCobro, QPushButton *>> chipsEstado_;
    std::vector<std::pair<std::string, QPushButton *>> chipsMetodo_;
};

}  // namespace qx
