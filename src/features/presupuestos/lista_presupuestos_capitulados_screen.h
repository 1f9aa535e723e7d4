#pragma once
// The chaptered budgets of one period at "/gestion/presupuestos-capitulados" and
// "/informes/presupuestos-capitulados": a search over the loaded budgets, the period
// panel, one card per budget (open, print, edit, delete), "Nuevo presupuesto", the BC3
// import and the PDF report of the budgets shown.

#include "features/presupuestos/lista_presupuestos_controlador.h"
#include "sesion/contexto_app.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace qx {

class FiltroPeriodoWidget;

class ListaPresupuestosCapituladosScreen : public QWidget {
    Q_OBJECT
public:
    // `rutaVolver`: where the back arrow goes when there is no page to go back to.
    ListaPresupuestosCapituladosScreen(ContextoApp &app, QString rutaVolver,
                                       QWidget *parent = nullptr);
    // A BC3 file still being read when the screen goes is not imported.
    ~ListaPresupuestosCapituladosScreen() override;

    ListaPresupuestosControlador &controlador() { return *ctl_; }
    FiltroPeriodoWidget *filtro() const { return filtro_; }
    QLineEdit *buscador() const { return buscador_; }
    QPushButton *botonPdf() const { return pdf_; }
    QPushButton *botonBc3() const { return bc3_; }
    QPushButton *botonNuevo() const { return nuevo_; }
    const QString &rutaVolver() const { return rutaVolver_; }
    bool importando() const { return importando_; }
    // The budgets the list shows (after the search) and the period caption.
    std::vector<PresupuestoCapitulado> filtrados() const;
    QString tituloFiltro() const;

    // The screen's actions (also for tests).
    QCoro::Task<void> importarBc3();
    QCoro::Task<void> exportarPdf();
    QCoro::Task<void> nuevo();
    QCoro::Task<void> borrar(PresupuestoCapitulado p);
    QCoro::Task<void> imprimir(PresupuestoCapitulado p);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *construirCabecera();
    QWidget *construirPeriodo();
    QWidget *construirListas();
    QCoro::Task<void> abrir();
    void recargar();
    void pintar();
    void pintarImportacion();
    void pintarLista();
    void avisar(const QString &texto);
    void editar(const std::string &id);

    ContextoApp &app_;
    QString rutaVolver_;
    ListaPresupuestosControlador *ctl_;
    FiltroPeriodoWidget *filtro_ = nullptr;
    QLineEdit *buscador_ = nullptr;
    QPushButton *pdf_ = nullptr;
    QWidget *spinPdf_ = nullptr;
    QPushButton *bc3_ = nullptr;
    QWidget *spinBc3_ = nullptr;
    QProgressBar *progresoBc3_ = nullptr;
    QPushButton *cancelarBc3_ = nullptr;
    std::shared_ptr<ProcesoImportacionBc3::Estado> estadoBc3_;  // the import under way
    QStackedWidget *pila_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *lista_ = nullptr;
    QPushButton *nuevo_ = nullptr;
    bool importando_ = false;
    bool exportando_ = false;
    bool creando_ = false;
};

}  // namespace qx
