#pragma once
// The invoice report: the invoices of one period and series with what was invoiced,
// collected and is pending, grouped by month, searched by number or client, exported
// as PDF; an invoice opens its detail sheet (FacturaDetalleSheet).

#include "features/listados/listado_controlador.h"
#include "features/listados/piezas_listado.h"
#include "sesion/contexto_app.h"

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
    QWidget *construirFiltros();
    QWidget *construirResumen();
    QWidget *construirPila();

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

}  // namespace qx
