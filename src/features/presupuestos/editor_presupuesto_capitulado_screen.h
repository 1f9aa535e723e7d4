#pragma once
// The chaptered budget editor at "/gestion/presupuestos-capitulados/:id": the top bar
// (back, number, title, save state, "Facturar", "BC3"), the client row, the chapter
// cards, "Añadir capítulo", the conditions and notes, the invoicing selection bar and
// the total without VAT. There is no save button: the controller stores every change.
// A budget that cannot be opened shows why, with a way back.

#include "features/presupuestos/capitulo_widget.h"
#include "features/presupuestos/editor_presupuesto_controlador.h"
#include "sesion/contexto_app.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace qx {

class EditorPresupuestoCapituladoScreen : public QWidget {
    Q_OBJECT
public:
    EditorPresupuestoCapituladoScreen(ContextoApp &app, QString id, QWidget *parent = nullptr);

    const QString &id() const { return id_; }
    EditorPresupuestoControlador &controlador() { return *ctl_; }
    // The card of a chapter (null when it has none).
    CapituloWidget *tarjeta(const std::string &capituloId) const;

protected:
    // Escape goes back as the back button does (asking first while marks wait).
    void keyPressEvent(QKeyEvent *event) override;

private:
    EditorPresupuestoControlador::Entorno entorno();
    QCoro::Task<void> generarPdf();
    void alCambiarCarga();
    QWidget *construirFallo();
    QWidget *construirEditor();
    QWidget *construirBarra(QWidget *padre);
    QWidget *construirIndicador(QWidget *padre);
    QWidget *construirCuerpo(QWidget *padre);
    QWidget *construirNotas(QWidget *padre);
    QWidget *construirSeleccion(QWidget *padre);
    QWidget *construirTotales(QWidget *padre);
    void alCambiar(EditorPresupuestoControlador::Alcance alcance);
    void pintarCliente();
    void pintarCapitulos();
    void pintarBarras();
    void pintarGuardado();
    void ajustarNotas();
    CapituloWidget::Acciones accionesDe(const std::string &capituloId);

    ContextoApp &app_;
    QString id_;
    EditorPresupuestoControlador *ctl_ = nullptr;
    QStackedLayout *pila_ = nullptr;
    QLabel *textoFallo_ = nullptr;
    QWidget *editor_ = nullptr;
    QLabel *numero_ = nullptr;
    QLineEdit *titulo_ = nullptr;
    QWidget *guardando_ = nullptr;
    QPushButton *noGuardado_ = nullptr;
    QPushButton *facturar_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *bloqueCliente_ = nullptr;
    QPointer<QWidget> filaCliente_;
    QLabel *pista_ = nullptr;
    QVBoxLayout *capitulos_ = nullptr;
    std::map<std::string, CapituloWidget *> tarjetas_;
    QPlainTextEdit *notas_ = nullptr;
    QWidget *seleccion_ = nullptr;
    QLabel *chip_ = nullptr;
    QLabel *totalSeleccion_ = nullptr;
    QPushButton *crearFactura_ = nullptr;
    QLabel *total_ = nullptr;
};

}  // namespace qx
