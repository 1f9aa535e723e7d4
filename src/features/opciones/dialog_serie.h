#pragma once
// The dialog that creates or edits one numbering series: type, name, prefix and start
// number, with a preview of the first number and a warning when a new series takes a
// prefix that documents already carry. It saves through the series repository, whose
// checks (prefix characters, one active prefix per type, a start above every number
// already handed out) stand whatever the dialog shows; a refused or failed save keeps
// the dialog open with the input and shows the reason in red for 6 s.

#include "sesion/contexto_app.h"
#include "shared/models/serie_fact.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <set>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qx {

class IndicadorCircular;

class DialogSerie : public DialogRedondeado {
    Q_OBJECT
public:
    // The upper-cased prefixes of the detected series, read at each redraw.
    using PrefijosDetectados = std::function<std::set<std::string>()>;

    DialogSerie(ContextoApp &app, std::optional<SerieFact> serie,
                std::optional<SerieFact> prerellenar, PrefijosDetectados detectados,
                QWidget *padre);

    bool esNuevo() const { return !serie_.has_value(); }
    bool valido() const;
    bool colisionDetectada() const;
    bool guardando() const { return guardando_; }
    // The bold part of the preview: "A2025/0007", or "—" without a prefix.
    QString primerDocumento() const;
    // The type chosen ("factura", "ticket", …).
    std::string tipo() const;

    // Controls by object name: "comboTipo", "campoNombre", "campoPrefijo",
    // "campoInicio", "avisoColision", "vistaPrimerDocumento", "botonCancelar",
    // "botonPrincipal", "avisoError".
    template <typename T> T *control(const QString &nombre) const { return findChild<T *>(nombre); }

    QCoro::Task<void> guardar();

private:
    void construirCampos();
    void construirAvisos();
    void construirBotones();
    void refrescar();
    void marcarGuardando(bool si);
    void mostrarFallo(const QString &texto);

    ContextoApp &app_;
    std::optional<SerieFact> serie_;
    bool prerellenado_;
    PrefijosDetectados detectados_;
    bool guardando_ = false;

    QComboBox *tipo_ = nullptr;
    QLineEdit *nombre_ = nullptr;
    QLineEdit *prefijo_ = nullptr;
    QLineEdit *inicio_ = nullptr;
    QWidget *colision_ = nullptr;
    QLabel *previo_ = nullptr;
    QPushButton *principal_ = nullptr;
    IndicadorCircular *anillo_ = nullptr;
    QLabel *fallo_ = nullptr;
    QTimer *temporizadorFallo_ = nullptr;
};

// Opens the series dialog over `contexto` and returns at once: editing `serie`, or
// creating one from `prerellenar`, or from blank fields. A click outside closes it
// without saving.
DialogSerie *mostrarDialogoSerie(QWidget *contexto, ContextoApp &app,
                                 DialogSerie::PrefijosDetectados detectados,
                                 std::optional<SerieFact> serie = std::nullopt,
                                 std::optional<SerieFact> prerellenar = std::nullopt);

// The label of a series type: "Factura", "Ticket TPV", "Albarán", "Presupuesto",
// "Proforma" (the value itself for any other).
QString etiquetaTipoSerie(const std::string &tipo);

}  // namespace qx
