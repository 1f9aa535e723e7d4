#pragma once
// The "¿Cómo cobrar?" sheet of a workshop record: the amount, always what the customer
// pays with VAT included (the budget when there is one), the VAT rate that splits it, and
// the two ways of charging it: a line handed to the counter ("Ticket de caja") or an
// invoice made at once ("Generar factura", see ProcesoFacturaTaller). It closes with the
// new invoice's id, with "__tpv__" after handing the line over, or with nothing.

#include "sesion/contexto_app.h"
#include "shared/models/cliente.h"
#include "shared/procesos/proceso_factura_taller.h"
#include "shared/repositories/flujo.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {

// What the detail sheet hands over.
struct DatosFacturarTaller {
    ProcesoFacturaTaller::Registro registro;
    std::string clienteNombre;
    std::optional<std::string> clienteId;
    std::optional<double> presupuesto;  // VAT included
};

class FacturarTallerSheet : public DialogRedondeado {
    Q_OBJECT
public:
    static constexpr const char *kResultadoTpv = "__tpv__";

    FacturarTallerSheet(QWidget *padre, ContextoApp &app, DatosFacturarTaller datos);
    ~FacturarTallerSheet() override;

    // The text result (empty when closed without one).
    const QString &resultado() const { return resultado_; }
    double iva() const { return iva_; }
    void fijarIva(double iva);
    ImportesCobroTaller importes() const;
    bool valido() const;
    QPushButton *botonTpv() const { return tpv_; }
    QPushButton *botonFactura() const { return factura_; }
    QLineEdit *campoImporte() const { return importe_; }

private:
    QWidget *cabecera();
    QWidget *cuerpo();
    QWidget *filaIva(QWidget *padre);
    QWidget *resumen(QWidget *padre);
    void actualizar();
    void cargarEnTpv();
    QCoro::Task<void> cargarCliente();
    QCoro::Task<void> generarFactura();
    std::optional<double> leido(QString *error) const;

    ContextoApp &app_;
    DatosFacturarTaller datos_;
    std::shared_ptr<ProcesoFacturaTaller> proceso_;
    std::unique_ptr<Flujo<std::vector<SerieFact>>> series_;
    std::optional<Cliente> cliente_;
    double iva_ = 21;
    bool generando_ = false;
    QString resultado_;
    QLineEdit *importe_ = nullptr;
    QLabel *errorImporte_ = nullptr, *nif_ = nullptr, *cargando_ = nullptr;
    QLabel *base_ = nullptr, *cuota_ = nullptr, *total_ = nullptr, *tituloIva_ = nullptr;
    QLabel *aviso_ = nullptr;
    std::vector<QPushButton *> chips_;
    QPushButton *tpv_ = nullptr, *factura_ = nullptr;
};

}  // namespace qx
