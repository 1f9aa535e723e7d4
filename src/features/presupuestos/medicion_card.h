#pragma once
// One measurement line of the budget line dialog being typed: width, height and, for
// volumes, depth in metres, with the result in m² or m³ and its "Quitar medición" button.
// An unreadable dimension is ringed in red.

#include "core/util/importe_tecleado.h"
#include "shared/models/presupuesto_capitulado.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {

class MedicionCard : public QFrame {
    Q_OBJECT
public:
    MedicionCard(Medicion medicion, int numero, bool cubico, QWidget *parent = nullptr);

    void setNumero(int numero);
    void setQuitable(bool quitable);
    const Medicion &medicion() const { return medicion_; }
    // Every field reads (an empty one counts as 0).
    bool valida() const;
    QLineEdit *campo(int i) const { return campos_[i]; }  // ancho, alto, fondo
    QLabel *resultado() const { return resultado_; }

Q_SIGNALS:
    void cambiada();
    void quitar();

private:
    void leer();
    LecturaImporte lectura(int i) const;

    Medicion medicion_;
    bool cubico_;
    QLabel *numero_ = nullptr;
    QLabel *resultado_ = nullptr;
    QPushButton *quitar_ = nullptr;
    QLineEdit *campos_[3] = {};
    struct Inicial {
        QString texto;
        double valor = 0;
    };
    Inicial iniciales_[3];
};

}  // namespace qx
