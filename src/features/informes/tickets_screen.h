#pragma once
// "/ventas/tickets" and "/informes/tickets": the history of the company's tickets of one
// period (and series), newest first, searched by number, exported as an A4 report; a
// card opens the ticket's detail (reprint, PDF, rectification, conversion into an
// invoice), and the list reloads when the detail closes. Only the answer to the latest
// load is shown.

#include "core/util/turno_cargas.h"
#include "sesion/contexto_app.h"
#include "shared/models/ticket.h"
#include "shared/repositories/historial_tickets_repository.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace qx {

class FiltroPeriodoWidget;
class GrupoFiltro;
class GrupoSeries;

// One ticket of the list.
class TarjetaTicket : public QFrame {
    Q_OBJECT
public:
    TarjetaTicket(const Ticket &ticket, QWidget *parent = nullptr);
    const Ticket &ticket() const { return ticket_; }

Q_SIGNALS:
    void pulsada();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Ticket ticket_;
};

class TicketsScreen : public QWidget {
    Q_OBJECT
public:
    TicketsScreen(ContextoApp &app, QString rutaVolver, QWidget *parent = nullptr);

    QString rutaVolver() const { return rutaVolver_; }
    const std::vector<Ticket> &tickets() const { return tickets_; }
    std::vector<Ticket> visibles() const;
    bool cargando() const { return cargando_; }
    FiltroPeriodoWidget *filtroPeriodo() const { return filtro_; }
    GrupoSeries *grupoSeries() const { return series_; }
    QLineEdit *buscador() const { return buscar_; }
    QPushButton *botonPdf() const { return pdf_; }
    std::vector<TarjetaTicket *> tarjetas() const;
    // The title of the period and series ("Marzo 2025 · Serie T").
    QString tituloFiltro() const;

    QCoro::Task<void> cargar();
    QCoro::Task<void> abrirDetalle(Ticket ticket);
    QCoro::Task<void> exportarPdf();

private:
    QCoro::Task<void> iniciar();
    QCoro::Task<void> cargarAnios();
    QCoro::Task<void> cargarSeries();
    void pintarLista();
    std::string empresa() const;

    ContextoApp &app_;
    QString rutaVolver_;
    TurnoCargas turnos_;
    std::vector<Ticket> tickets_;
    bool cargando_ = false;
    bool exportando_ = false;
    FiltroPeriodoWidget *filtro_;
    GrupoSeries *series_;
    GrupoFiltro *grupoSeries_;
    QLineEdit *buscar_;
    QPushButton *pdf_;
    QStackedWidget *pila_;
    QVBoxLayout *lista_;
    QLabel *cuenta_;
};

}  // namespace qx
