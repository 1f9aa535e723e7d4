#pragma once
// The dialogs and sheets of the document editor: the series chooser, the delete
// confirmation, the product sheet and the collection sheet. Each opens over the
// editor, is answered through a coroutine and reaches data only through the editor's
// controller. The client comes from the client picker (features/clientes).

#include "features/documentos/editor_documento_controlador.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/filtro_periodo_widget.h"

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

// "Registrar cobro" of a stored invoice.
class CobroModalSheet : public DialogRedondeado {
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

}  // namespace qx
