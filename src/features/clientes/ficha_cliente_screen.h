#pragma once
// "/clientes/nuevo" (with "?proveedor=true" for a supplier) and "/clientes/ficha/:id":
// one client or supplier with all its fields. An existing record opens read-only
// (empty fields hidden) and "Editar" makes it editable; a new one opens editable. The
// tax number is checked as it is typed, refused when another record of the company
// (removed ones included) already holds it, and stored in its canonical form. Removing
// marks the record inactive.

#include "sesion/contexto_app.h"
#include "shared/models/cliente.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

class GuardaCambios;

class FichaClienteScreen : public QWidget {
    Q_OBJECT
public:
    // The eleven text fields, in screen order.
    enum Campo {
        Nombre,
        Comercial,
        Nif,
        Telefono,
        Telefono2,
        Email,
        Direccion,
        Cp,
        Poblacion,
        Provincia,
        Notas,
        NumCampos
    };

    FichaClienteScreen(ContextoApp &app, std::optional<std::string> clienteId, bool proveedor,
                       QWidget *parent = nullptr);

    bool esNuevo() const { return !clienteId_.has_value(); }
    bool editando() const { return editando_; }
    bool valido() const;
    QString errorNif() const { return errorNif_; }
    const std::optional<Cliente> &cargado() const { return cargado_; }

    // The field's editor (a QLineEdit, or the QPlainTextEdit of the notes) and its text.
    QWidget *editor(Campo c) const { return editores_[c]; }
    QString texto(Campo c) const;
    void setTexto(Campo c, const QString &texto);
    QAbstractButton *interruptorProveedor() const;

    // The record saving writes.
    Cliente clienteDelFormulario() const;

private:
    QWidget *construirBarra();
    QWidget *construirFormulario();
    QWidget *campo(Campo c, const QString &etiqueta, const QString &pista = {});
    QWidget *filaProveedor();
    QWidget *historial();
    void seccion(const QString &titulo);

    void refrescar();
    void validarNif();
    QCoro::Task<void> cargarCliente();
    QCoro::Task<void> guardar();
    // Saves as "Guardar" does; true once stored.
    QCoro::Task<bool> guardarAlSalir();
    QCoro::Task<void> confirmarEliminar();
    // Leaves an edit of a stored client, back to what is stored; false when not editing one.
    bool dejarEdicion();
    void cancelar();
    void salir();

    ContextoApp &app_;
    std::optional<std::string> clienteId_;
    bool editando_;
    bool guardando_ = false;
    bool guardadoOk_ = false;  // the last save stored the client
    bool proveedor_;
    QWidget *formulario_ = nullptr;
    QStringList guardados_;  // the form's fields as loaded or last stored
    GuardaCambios *guarda_ = nullptr;
    std::optional<Cliente> cargado_;
    QString errorNif_;

    QLabel *titulo_ = nullptr;
    QPushButton *cancelar_ = nullptr;
    QPushButton *guardar_ = nullptr;
    QWidget *anillo_ = nullptr;
    QAbstractButton *eliminar_ = nullptr;
    QPushButton *editar_ = nullptr;
    QVBoxLayout *form_ = nullptr;
    QWidget *editores_[NumCampos] = {};
    QWidget *contenedores_[NumCampos] = {};
    QLabel *errorNifEtiqueta_ = nullptr;
    QCheckBox *proveedorSwitch_ = nullptr;
    QWidget *filaProveedor_ = nullptr;
    QLabel *proveedorTitulo_ = nullptr;
    QLabel *proveedorLinea_ = nullptr;
    QLabel *proveedorIcono_ = nullptr;
};

}  // namespace qx
