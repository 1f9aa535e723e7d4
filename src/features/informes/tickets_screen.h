#pragma once
// "/ventas/tickets" and "/informes/tickets": the history of the company's tickets of one
// period (and series), newest first, searched by number, exported as an A4 report; a
// card opens the ticket's detail (reprint, PDF, rectification, conversion into an
// invoice), and the list reloads when the detail closes. Only the answer to the latest
// load is shown. The tickets come a page at a time: the next page is read as the list is
// scrolled near its end, and the count and the report cover the whole period.

#include "core/util/turno_cargas.h"
#include "features/informes/ticket_card.h"
#include "sesion/contexto_app.h"
#include "shared/models/ticket.h"
#include "shared/printing/informes_caja.h"
#include "shared/repositories/historial_tickets_repository.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qx {

class PilaEstados;

class FiltroPeriodoWidget;
class GrupoFiltro;
class GrupoSeries;
class ListaTarjetas;

class TicketsScreen : public QWidget {
    Q_OBJECT
public:
    TicketsScreen(ContextoApp &app, QString rutaVolver, QWidget *parent = nullptr);

    QString rutaVolver() const { return rutaVolver_; }
    // The tickets read so far (the pages shown, already narrowed by the search); only the
    // cards near the screen are made.
    const std::vector<Ticket> &tickets() const { return tickets_; }
    std::vector<Ticket> visibles() const { return tickets_; }
    // How many tickets the period holds under the filters and the search (counted after
    // the first page is shown).
    long long cantidad() const { return cantidad_; }
    // Whether the first page is shown (the count and further pages may still come).
    bool primeraPaginaLista() const { return !cargando_; }
    // Whether more pages follow the ones read.
    bool hayMas() const { return siguiente_.has_value(); }
    bool cargando() const { return cargando_ || cargandoMas_ || contando_; }
    QScrollArea *desplazamiento() const { return scroll_; }
    FiltroPeriodoWidget *filtroPeriodo() const { return filtro_; }
    GrupoSeries *grupoSeries() const { return series_; }
    QLineEdit *buscador() const { return buscar_; }
    QPushButton *botonPdf() const { return pdf_; }
    // The cards made (those near the screen), in the list's order.
    std::vector<TicketCard *> tarjetas() const;
    // The title of the period and series ("Marzo 2025 · Serie T").
    QString tituloFiltro() const;

    QCoro::Task<void> cargar();
    // Reads the page after the ones shown (nothing when there is none or one is coming).
    QCoro::Task<void> cargarMas();
    QCoro::Task<void> abrirDetalle(Ticket ticket);
    // Exports the whole period as an A4 report; while it is read and made, the "PDF"
    // button says how far it went and cancels it.
    QCoro::Task<void> exportarPdf();

private:
    QCoro::Task<void> iniciar();
    QCoro::Task<void> cargarAnios();
    QCoro::Task<void> cargarSeries();
    void pintarLista();
    void anadirTarjetas();
    QWidget *crearTarjeta(int fila, QWidget *padre);
    void pintarCuenta();
    // Reads the next page when the list is scrolled near its end or does not fill it.
    void quizaCargarMas();
    // Counts the period shown (after its first page) and shows the count.
    QCoro::Task<void> contarPeriodo(std::uint64_t turno);
    std::optional<FiltroLista> filtroActual() const;
    // What the report prints of every ticket of `filtro`, read a slice at a time; null
    // when cancelled.
    QCoro::Task<std::shared_ptr<const RenglonesInformeTickets>>
    leerParaInforme(FiltroLista filtro, std::shared_ptr<std::atomic<bool>> cancelado);
    std::string empresa() const;

    ContextoApp &app_;
    QString rutaVolver_;
    TurnoCargas turnos_;
    std::vector<Ticket> tickets_;
    std::optional<PosicionLista> siguiente_;
    std::optional<FiltroLista> filtroMostrado_;
    std::uint64_t turnoMostrado_ = 0;
    long long cantidad_ = 0;
    bool hayEnPeriodo_ = false;  // the period holds tickets, whatever the search
    bool cargandoMas_ = false;
    bool contando_ = false;
    bool pintando_ = false;
    bool cargando_ = false;
    bool exportando_ = false;
    std::shared_ptr<std::atomic<bool>> cancelarPdf_;
    FiltroPeriodoWidget *filtro_;
    GrupoSeries *series_;
    GrupoFiltro *grupoSeries_;
    QLineEdit *buscar_;
    QPushButton *pdf_;
    PilaEstados *pila_;
    QScrollArea *scroll_;
    ListaTarjetas *lista_;
    QLabel *cuenta_;
};

}  // namespace qx
