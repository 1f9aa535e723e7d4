#pragma once
// The invoice report: the invoices of one period and series with what was invoiced,
// collected and is pending, grouped by month, searched by number or client, exported
// as PDF; an invoice opens its detail sheet (collection and rectifying invoice).

#include "features/listados/listado_controlador.h"
#include "features/listados/piezas_listado.h"
#include "sesion/contexto_app.h"
#include "shared/widgets/dialogo_redondeado.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace qx {

class FiltroPeriodoWidget;
class GrupoFiltro;
class GrupoSeries;

class InformesFacturasScreen : public QWidget {
    Q_OBJECT
public:
    InformesFacturasScreen(ContextoApp &app, AccionesListado acciones, QWidget *parent = nullptr);

    ListadoControlador &controlador() { return *controlador_; }
    FiltroPeriodoWidget *filtro() const { return filtro_; }
    GrupoSeries *series() const { return series_; }
    QLineEdit *buscador() const { return buscador_; }
    QPushButton *botonPdf() const { return pdf_; }
    std::vector<Documento> filtrados() const;
    QString tituloFiltro() const;

    QCoro::Task<void> exportarPdf();
    void abrirDetalle(const Documento &d);
    void recargar();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> abrir();
    void pintar();
    void pintarLista();

    ContextoApp &app_;
    AccionesListado acciones_;
    ListadoControlador *controlador_;
    FiltroPeriodoWidget *filtro_;
    GrupoSeries *series_;
    GrupoFiltro *grupoSeries_;
    QLineEdit *buscador_;
    QPushButton *pdf_;
    QWidget *exportando_;
    QWidget *resumen_;
    std::vector<QLabel *> valores_;
    QStackedWidget *pila_;
    QVBoxLayout *lista_;
    QPushButton *nueva_;
    bool exportandoPdf_ = false;
    bool esperandoEditor_ = false;
};

// One invoice of the report in its sheet: lines, VAT breakdown, totals, collection
// panel, and "Imprimir" / "Rectificar". The invoice is read again when the sheet opens:
// "Rectificar" is offered only when the stored invoice is still not rectified.
class FacturaDetalleSheet : public DialogoRedondeado {
    Q_OBJECT
public:
    FacturaDetalleSheet(const Documento &factura, ListadoControlador &controlador,
                        AccionesListado acciones, QWidget *parent);

    bool puedeRectificar() const { return puedeRectificar_; }
    QPushButton *botonRectificar() const { return rectificar_; }
    QWidget *panelCobro() const { return panel_; }
    // Whether the sheet has read the stored invoice.
    bool comprobada() const { return comprobada_; }

    QCoro::Task<void> editarCobro();
    QCoro::Task<void> crearRectificativa();
    QCoro::Task<void> imprimir();

Q_SIGNALS:
    // A collection was stored or a rectifying invoice made: the report reloads.
    void recargar();

private:
    QCoro::Task<void> comprobar();
    void pintarPanel();
    void pintarBotones();

    Documento factura_;
    ListadoControlador &controlador_;
    AccionesListado acciones_;
    EstadoCobro estado_;
    double monto_;
    std::optional<QDateTime> fecha_;
    std::optional<std::string> metodo_;
    bool imprimiendo_ = false;
    bool rectificando_ = false;
    bool guardando_ = false;
    bool comprobada_ = false;
    bool puedeRectificar_ = false;
    QWidget *panel_;
    QLabel *panelEstado_;
    QLabel *panelLinea_;
    QLabel *panelMetodo_;
    QLabel *panelIcono_;
    QWidget *avisoRectificada_;
    QPushButton *imprimir_;
    QPushButton *rectificar_;
};

// "Estado de cobro": the state chips, the amount of a partial collection, the method
// and the date; answers the choice or none when cancelled.
class DialogoEstadoCobro : public DialogoRedondeado {
    Q_OBJECT
public:
    struct Eleccion {
        EstadoCobro estado = EstadoCobro::pendiente;
        QString importe;
        std::string metodo;
        QDateTime fecha;
    };
    DialogoEstadoCobro(double total, Eleccion inicial, QWidget *parent);
    const Eleccion &eleccion() const { return e_; }
    QLineEdit *importe() const { return importe_; }

private:
    void pintar();

    double total_;
    Eleccion e_;
    QWidget *parcial_;
    QWidget *metodos_;
    QWidget *fecha_;
    QLineEdit *importe_;
    std::vector<std::pair<EstadoCobro, QPushButton *>> chipsEstado_;
    std::vector<std::pair<std::string, QPushButton *>> chipsMetodo_;
};

}  // namespace qx
