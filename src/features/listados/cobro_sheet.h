/*
 * Declares a dialog that holds the collection being edited in its own fields until it is saved
 * through the list's controller.
 */
#pragma once
// "Registrar cobro": state, amount, method and date of an invoice's collection.

#include "features/listados/listado_screen.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace qx {

class CobroSheet : public DialogRedondeado {
    Q_OBJECT
public:
    CobroSheet(const Documento &d, ListadoControlador &controlador, QWidget *parent);
    QLineEdit *importe() const { return importe_; }
    QPushButton *guardar() const { return guardar_; }
    QCoro::Task<void> guardarCobro();

private:
    void pintar();

    Documento doc_;
    // Held by reference and not owned: it must outlive the sheet.
    ListadoControlador &controlador_;
    EstadoCobro estado_;
    std::string metodo_;
    QDateTime fecha_;
    // True from the start of a save until it fails; it blocks repeated saves and disables the
    // button.
    bool guardando_ = false;
    QWidget *detalle_;
    QLineEdit *importe_;
    QDateEdit *fechaEdit_;
    QPushButton *guardar_;
    // Pairs a value with its chip, so pintar() can check the one that matches.
    std::vector<std::pair<EstadoCobro, QPushButton *>> chipsEstado_;
    std::vector<std::pair<std::string, QPushButton *>> chipsMetodo_;
};

}  // namespace qx
