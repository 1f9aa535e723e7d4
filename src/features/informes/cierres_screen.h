#pragma once
// "/ventas/cierres" and "/informes/cierres": the company's till and workshop closings of
// one period, grouped by month with each month's totals, exported as an A4 report. Each
// closing is a card that opens its detail and reprints it through the Z printout. A
// malformed row is left out (and logged); a failed load keeps the list and says so.

#include "core/util/turno_cargas.h"
#include "features/informes/dialog_detalle_cierre.h"
#include "features/informes/tarjeta_cierre.h"
#include "sesion/contexto_app.h"
#include "shared/models/cierre_caja.h"
#include "shared/repositories/historial_cierres_repository.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

#include <chrono>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qx {

class FiltroPeriodoWidget;

// "45min", "2h 5min", "1h 0min", "-30min".
QString textoDuracion(std::chrono::milliseconds d);
// "<n> cierres · <total> · <tickets> tickets".
QString resumenGrupo(const std::vector<CierreCaja> &cierres);
// The closings grouped by "MMMM yyyy" of their closing time ("Sin fecha"), in order.
std::vector<std::pair<QString, std::vector<CierreCaja>>>
gruposPorMes(const std::vector<CierreCaja> &cierres);

class DialogDetalleCierre;

class CierresScreen : public QWidget {
    Q_OBJECT
public:
    CierresScreen(ContextoApp &app, QString rutaVolver, QWidget *parent = nullptr);

    const std::vector<CierreCaja> &cierres() const { return cierres_; }
    bool cargando() const { return cargando_; }
    FiltroPeriodoWidget *filtroPeriodo() const { return filtro_; }
    QPushButton *botonPdf() const { return pdf_; }
    std::vector<TarjetaCierre *> tarjetas() const;
    QString tituloFiltro() const;

    QCoro::Task<void> cargar();
    QCoro::Task<void> imprimir(CierreCaja cierre);
    QCoro::Task<void> mostrarDetalle(CierreCaja cierre);
    QCoro::Task<void> exportarPdf();

private:
    QCoro::Task<void> iniciar();
    void pintarLista();

    ContextoApp &app_;
    QString rutaVolver_;
    TurnoCargas turnos_;
    std::vector<CierreCaja> cierres_;
    bool cargando_ = false;
    bool exportando_ = false;
    FiltroPeriodoWidget *filtro_;
    QPushButton *pdf_;
    QStackedWidget *pila_;
    QVBoxLayout *lista_;
};

}  // namespace qx
