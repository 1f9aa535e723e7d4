#pragma once
// The dialogs and sheets of the document editor: the series chooser, the delete
// confirmation, the product sheet, the client search with its quick client, and the
// collection sheet. Each opens over the editor, is answered through a coroutine and
// reaches data only through the editor's controller.

#include "features/documentos/editor_documento_controlador.h"
#include "shared/widgets/dialogo_redondeado.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

// "¿Con qué serie?": the series tapped, or none for "Cancelar". It must be answered.
QCoro::Task<std::optional<SerieFact>> preguntarSerie(QWidget *padre, std::vector<SerieFact> series);
// A yes/no confirmation with a red "Eliminar"; a click outside counts as no.
QCoro::Task<bool> confirmarEliminacion(QWidget *padre, QString titulo, QString texto);

// "Añadir línea": a catalogue product or a manual line; none when closed.
QCoro::Task<std::optional<LineaEditable>> elegirLinea(QWidget *padre,
                                                      EditorDocumentoControlador &editor);

// The client search: its own search text (empty at start) and its own suppliers switch
// (off at start), the live list, and "Nuevo" (the quick client).
class BuscadorClienteSheet : public DialogoRedondeado {
    Q_OBJECT
public:
    BuscadorClienteSheet(QWidget *padre, EditorDocumentoControlador &editor);
    QLineEdit *busqueda() const { return busqueda_; }
    bool soloProveedores() const { return soloProveedores_; }
    void setSoloProveedores(bool solo);
    void mostrarDialogoNuevoCliente();

Q_SIGNALS:
    void clienteElegido(const qx::Cliente &cliente);

private:
    void suscribir();
    void pintarLista();

    EditorDocumentoControlador &editor_;
    QLineEdit *busqueda_ = nullptr;
    QVBoxLayout *lista_ = nullptr;
    bool soloProveedores_ = false;
    std::unique_ptr<Flujo<std::vector<Cliente>>> flujo_;
};

// "Nuevo cliente": the basic data; "Crear y seleccionar" stores it and closes with the
// client as stored.
class DialogNuevoCliente : public DialogoRedondeado {
    Q_OBJECT
public:
    DialogNuevoCliente(QWidget *padre, EditorDocumentoControlador &editor);
    const std::optional<Cliente> &creado() const { return creado_; }
    QLineEdit *campo(int i) const { return campos_[i]; }  // nombre, comercial, nif, tel, email, dir

private:
    void actualizar();
    QCoro::Task<void> guardar();

    EditorDocumentoControlador &editor_;
    QLineEdit *campos_[6] = {};
    QLabel *errorNif_ = nullptr;
    QPushButton *crear_ = nullptr;
    bool guardando_ = false;
    std::optional<Cliente> creado_;
};

// "Registrar cobro" of a stored invoice.
class CobroModalSheet : public DialogoRedondeado {
    Q_OBJECT
public:
    CobroModalSheet(QWidget *padre, EditorDocumentoControlador &editor);

private:
    void pintar();
    QCoro::Task<void> guardar();

    EditorDocumentoControlador &editor_;
    QVBoxLayout *cuerpo_ = nullptr;
    EstadoCobro estado_;
    std::string metodo_;
    QDateTime fecha_;
    QString importe_;
    bool guardando_ = false;
};

// A selectable pill of a collection state or payment method.
QAbstractButton *crearChip(const QString &texto, const QColor &color, bool seleccionado,
                           QWidget *padre);

}  // namespace qx
