#pragma once
// The client picker: any screen that needs one of the company's clients opens it with
// mostrarSelectorCliente and receives the client chosen, the one created on the spot
// with the quick form, or none when the sheet is dismissed.
//
//   SelectorClienteSheet      the search box, "Nuevo" and the live list
//   DialogNuevoClienteRapido  the quick form: six fields, "Crear y seleccionar"
//
// Opening the picker empties the shared search text and switches the suppliers-only
// flag off, so its first list is the unfiltered one (the first 20 by name).

#include "sesion/contexto_app.h"
#include "shared/models/cliente.h"
#include "shared/repositories/estado_clientes.h"
#include "shared/widgets/dialog_redondeado.h"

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

class SelectorClienteSheet : public DialogRedondeado {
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

}  // namespace qx
