#pragma once
// The detail sheet of one invoice of the report.

#include "features/listados/listado_controlador.h"
#include "features/listados/piezas_listado.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QDateTime>

#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qx {

// One invoice of the report in its sheet: lines, VAT breakdown, totals, collection
// panel, and "Imprimir" / "Rectificar". The invoice is read again when the sheet opens:
// "Rectificar" is offered only when the stored invoice is still not rectified, and a
// VeriFactu record the agency has not registered shows the error of its latest submission.
class FacturaDetalleSheet : public DialogRedondeado {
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
    void construirCabecera(QVBoxLayout *c);
    void construirLineas(QWidget *cuerpo, QVBoxLayout *v);
    void construirTotales(QWidget *cuerpo, QVBoxLayout *v);
    void construirCobro(QWidget *cuerpo, QVBoxLayout *v);
    void construirBotones(QVBoxLayout *c);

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
    QLabel *avisoVerifactu_;
    QPushButton *imprimir_;
    QPushButton *rectificar_;
};

}  // namespace qx
