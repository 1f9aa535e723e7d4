#pragma once
// The client picker: any screen that needs one of the company's clients opens it with
// mostrarSelectorCliente and receives the client chosen, the one created on the spot
// with the quick form, or none when the sheet is dismissed.
//
//   SelectorClienteSheet      the search box, "Nuevo" and the live list
//   DialogoNuevoClienteRapido  the quick form: six fields, "Crear y seleccionar"
//
// Opening the picker empties the shared search text and switches the suppliers-only
// flag off, so its first list is the unfiltered one (the first 20 by name).

#include "sesion/contexto_app.h"
#include "shared/models/cliente.h"
#include "shared/repositories/clientes_estado.h"
#include "shared/widgets/dialogo_redondeado.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

// Opens the picker over `sobre`'s window; completes with the client as stored (its id is
// that of the stored row, also when the quick form brought a removed client back), or
// none when the sheet is closed any other way.
QCoro::Task<std::optional<Cliente>> mostrarSelectorCliente(QWidget *sobre, ContextoApp &app);

class SelectorClienteSheet : public DialogoRedondeado {
    Q_OBJECT
public:
    SelectorClienteSheet(QWidget *padre, ContextoApp &app);

    QLineEdit *busqueda() const { return busqueda_; }
    // "Nuevo": the quick form over the sheet; a client created passes to clienteElegido.
    void mostrarDialogoNuevoCliente();

Q_SIGNALS:
    void clienteElegido(const qx::Cliente &cliente);

private:
    QCoro::Task<void> nuevoCliente();
    void pintarLista();
    QWidget *fila(const Cliente &c);

    ContextoApp &app_;
    QLineEdit *busqueda_ = nullptr;
    QVBoxLayout *lista_ = nullptr;
    std::unique_ptr<ClientesEnVivo> clientes_;
    QPropertyNotifier subClientes_;
};

class DialogoNuevoClienteRapido : public DialogoRedondeado {
    Q_OBJECT
public:
    DialogoNuevoClienteRapido(QWidget *padre, ContextoApp &app);

    // nombre, comercial, nif, telefono, email, direccion
    QLineEdit *campo(int i) const { return campos_[i]; }
    QPushButton *botonCrear() const { return crear_; }
    QString errorNif() const;
    // The client as stored, once "Crear y seleccionar" has succeeded.
    const std::optional<Cliente> &creado() const { return creado_; }

    // The record the form makes (a new id, trimmed texts, blanks as none).
    Cliente clienteDelFormulario() const;

private:
    void validar();
    QCoro::Task<void> guardar();

    ContextoApp &app_;
    QLineEdit *campos_[6] = {};
    QLabel *errorNif_ = nullptr;
    QPushButton *crear_ = nullptr;
    QWidget *anillo_ = nullptr;
    bool guardando_ = false;
    std::optional<Cliente> creado_;
};

}  // namespace qx
