#pragma once
// The invoice report: the invoices of one period and series with what was invoiced,
// collected and is pending, grouped by month, searched by number or client, exported
// as PDF; an invoice opens its detail sheet (FacturaDetalleSheet).

#include "features/listados/listado_screen.h"

class QLabel;

namespace qx {

class InformesFacturasScreen : public ListadoScreen {
    Q_OBJECT
public:
    InformesFacturasScreen(ContextoApp &app, AccionesListado acciones, QWidget *parent = nullptr);

    std::vector<Documento> filtrados() const override;
    QString tituloFiltro() const override;

    void abrirDetalle(const Documento &d);
    void recargar() override;

private:
    void buscar() override { pintarLista(); }
    void pintar() override;
    void pintarLista() override;
    bool hayDocumentos() const override { return !controlador_->documentos().empty(); }
    QCoro::Task<std::vector<Documento>> documentosDelInforme() override;
    QByteArray generarInforme(const std::vector<Documento> &docs, const QString &empresa,
                              const QString &titulo) const override;
    QWidget *construirResumen();
    void anadirGrupo(const listados::GrupoMes &g);

    QWidget *resumen_;
    std::vector<QLabel *> valores_;
    bool esperandoEditor_ = false;
};

}  // namespace qx
