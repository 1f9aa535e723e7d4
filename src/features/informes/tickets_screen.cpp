/*
 * Shows a period's tickets page by page, with filters, a count and a PDF export. A change of
 * search, period or series starts a fresh first page under a new turn number, and answers that
 * come back under an older turn are dropped. The filter and turn of the tickets on show are kept
 * apart from what the widgets say, so further pages, the count and the export all follow the list
 * shown. Coroutines resume on a screen that may be gone, hence the guarded pointer checked after
 * waiting. Flags keep page reads and exports from overlapping.
 */
#include "features/informes/tickets_screen.h"
#include "features/informes/ticket_card.h"

#include "core/platform/clock.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/barra_pagina.h"
#include "features/informes/dialog_detalle_ticket.h"
#include "features/informes/dialog_pdf.h"
#include "features/informes/entorno_informes.h"
#include "shared/printing/informes_caja.h"
#include "shared/widgets/desplazamiento_paginado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/lista_tarjetas.h"
#include "shared/widgets/pila_estados.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCoro/QCoroTimer>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

TicketsScreen::TicketsScreen(ContextoApp &app, QString rutaVolver, QWidget *parent)
    : QWidget(parent), app_(app), rutaVolver_(std::move(rutaVolver)) {
    setObjectName(QStringLiteral("TicketsScreen"));
    const auto [barra, v] = crearCabecera(this, app.router, rutaVolver_, QString());
    barra->inicio();
    buscar_ = barra->buscador(QStringLiteral("Buscar por número…"), QStringLiteral("buscarTicket"));
    pdf_ = barra->botonTexto(QStringLiteral("PDF"), QStringLiteral("botonPdf"),
                             [this] { sinEsperar(exportarPdf()); });

    filtro_ = new FiltroPeriodoWidget(this);
    v->addWidget(
        new GrupoFiltro(QStringLiteral("PERÍODO"), QColor::fromRgba(colores::azul), filtro_, this));
    series_ = new GrupoSeries(this);
    grupoSeries_ = new GrupoFiltro(QStringLiteral("SERIE"), QColor(0x0891B2), series_, this);
    // Stays hidden until cargarSeries() finds more than one series to choose from.
    grupoSeries_->hide();
    v->addWidget(grupoSeries_);

    auto *contenedor = new QWidget;
    auto *cv = new QVBoxLayout(contenedor);
    cuenta_ = new QLabel(contenedor);
    cuenta_->setObjectName(QStringLiteral("cuenta"));
    // Keeps the height of one text line while the label is blank, so the cards do not jump when
    // the count appears.
    cuenta_->setMinimumHeight(cuenta_->fontMetrics().height());
    cv->addWidget(cuenta_);
    QScrollArea *scroll = crearDesplazamiento(contenedor, nullptr);
    scroll_ = scroll;
    lista_ = new ListaTarjetas(
        scroll, [this](int fila, QWidget *padre) { return crearTarjeta(fila, padre); }, contenedor);
    lista_->fijarEspaciado(8);
    cv->addWidget(lista_);
    cv->addStretch(1);
    auto *vacio =
        new QLabel(QStringLiteral("Sin resultados\nPrueba con otro número o cambia el filtro"));
    vacio->setObjectName(QStringLiteral("vacio"));
    vacio->setAlignment(Qt::AlignCenter);
    pila_ = new PilaEstados(vacio, scroll, this);
    pila_->mostrarVacio();
    v->addWidget(pila_, 1);

    // The search runs over the whole period: each keystroke reads the first page again.
    connect(buscar_, &QLineEdit::textChanged, this, [this] { sinEsperar(cargar()); });
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { quizaCargarMas(); });
    // The range changes when cards are added or the window is resized, which can leave room for
    // another page without a scroll.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { quizaCargarMas(); });
    connect(filtro_, &FiltroPeriodoWidget::cambiado, this, [this] { sinEsperar(cargar()); });
    connect(series_, &GrupoSeries::cambiada, this, [this] { sinEsperar(cargar()); });
    // Draws the empty state first, with the PDF button set from hayEnPeriodo_; the widgets it
    // touches must all exist by now.
    pintarLista();
    sinEsperar(iniciar());
}

std::string TicketsScreen::empresa() const { return app_.sesion.empresaId.value(); }

// Both reads are started before either is awaited, so they overlap; the first page is asked for
// once the two have finished.
QCoro::Task<void> TicketsScreen::iniciar() {
    QPointer<TicketsScreen> yo(this);
    auto a = cargarAnios();
    auto s = cargarSeries();
    co_await std::move(a);
    co_await std::move(s);
    // The guard lives in the coroutine's own frame, so it can be asked even after the screen has
    // been destroyed.
    if (!yo) co_return;
    co_await cargar();
}

QCoro::Task<void> TicketsScreen::cargarAnios() {
    const std::string e = empresa();
    if (e.empty()) co_return;
    QPointer<TicketsScreen> yo(this);
    HistorialTicketsRepository s = app_.repositorios.historialTickets(e);
    // The current local year goes along with the request, taken from the program's clock.
    const std::vector<int> anios = co_await s.anios(momentoActual().toLocalTime().date().year());
    if (yo) filtro_->fijarAnios(anios);
}

QCoro::Task<void> TicketsScreen::cargarSeries() {
    const std::string e = empresa();
    if (e.empty()) co_return;
    QPointer<TicketsScreen> yo(this);
    try {
        HistorialTicketsRepository s = app_.repositorios.historialTickets(e);
        const std::vector<std::string> series = co_await s.series();
        if (!yo) co_return;
        std::vector<QString> qs;
        for (const auto &x : series) qs.push_back(QString::fromStdString(x));
        series_->fijarSeries(qs);
        // One series leaves nothing to choose, so the group appears from two upwards.
        grupoSeries_->setVisible(qs.size() > 1);
    } catch (const std::exception &) {
        // The series offered stay as they were.
    }
}

// Gathers the widgets into one filter; none when the period has no limits to give. The search text
// is trimmed, so " 12 " looks for "12" and blanks alone mean no search.
std::optional<FiltroLista> TicketsScreen::filtroActual() const {
    const std::optional<LimitesPeriodo> limites = filtro_->filtro().limites();
    if (!limites) return std::nullopt;
    FiltroLista f{*limites, std::nullopt, buscar_->text().trimmed().toStdString()};
    if (series_->serie()) f.serie = series_->serie()->toStdString();
    return f;
}

QCoro::Task<void> TicketsScreen::cargar() {
    const std::string e = empresa();
    if (e.empty()) co_return;
    // Taken before anything is awaited: from here on, reads begun under earlier turns find
    // themselves out of date, even if this load ends up with no filter.
    const std::uint64_t turno = turnos_.nueva();
    const std::optional<FiltroLista> filtro = filtroActual();
    // Work still running for the previous list no longer counts; its answers fail the turn check,
    // so its flags are lowered here.
    cargandoMas_ = false;
    contando_ = false;
    // Without limits there is nothing to read: the list empties at once, and the missing filter
    // also stops paging and export.
    if (!filtro) {
        tickets_.clear();
        siguiente_.reset();
        filtroMostrado_.reset();
        turnoMostrado_ = turno;
        cantidad_ = 0;
        hayEnPeriodo_ = false;
        cargando_ = false;
        pintarLista();
        co_return;
    }
    cargando_ = true;
    pintarLista();
    QPointer<TicketsScreen> yo(this);
    try {
        HistorialTicketsRepository s = app_.repositorios.historialTickets(e);
        auto lectura = s.pagina(*filtro, std::nullopt);
        PaginaLista<Ticket> p = co_await std::move(lectura);
        if (!yo || !turnos_.vigente(turno)) co_return;  // an older answer: dropped
        tickets_ = std::move(p.filas);
        siguiente_ = std::move(p.siguiente);
        // Until the count arrives: what the page tells.
        cantidad_ = static_cast<long long>(tickets_.size());
        // An empty page under a search says nothing about the period, so the earlier answer stands
        // until contarPeriodo() settles it. Without a search, an empty page means an empty period.
        hayEnPeriodo_ = !tickets_.empty() || (!filtro->busqueda.empty() && hayEnPeriodo_);
        filtroMostrado_ = filtro;
        turnoMostrado_ = turno;
        // A count is needed only if the page leaves a doubt. Seven tickets and no next page are
        // the total already; with a next page, or a search that found nothing, the database is
        // asked.
        contando_ = siguiente_.has_value() || (tickets_.empty() && !filtro->busqueda.empty());
    } catch (const std::exception &) {
        // The failure of an outdated read must not end the loading state that belongs to the newer
        // one.
        if (!yo || !turnos_.vigente(turno)) co_return;
        // The tickets loaded before stay.
    }
    cargando_ = false;
    pintarLista();
    // The count of the whole period follows once the first page is drawn.
    if (contando_) QTimer::singleShot(0, this, [this, turno] { sinEsperar(contarPeriodo(turno)); });
}

// Replaces the provisional count by the real one and settles whether the PDF button shows. It
// changes neither the tickets nor the cards, so the scroll position is kept.
QCoro::Task<void> TicketsScreen::contarPeriodo(std::uint64_t turno) {
    if (!filtroMostrado_) co_return;
    // Copied because a new load may replace the filter on show while the queries are awaited.
    const FiltroLista filtro = *filtroMostrado_;
    QPointer<TicketsScreen> yo(this);
    try {
        HistorialTicketsRepository s = app_.repositorios.historialTickets(empresa());
        auto cuenta = s.contar(filtro);
        const long long n = co_await std::move(cuenta);
        bool hay = n > 0;
        // A search without hits asks again without its text, for a single ticket: if one comes
        // back, the count is 0 yet the button stays visible.
        if (!hay && !filtro.busqueda.empty()) {
            // The "PDF" button follows the period's tickets, not the search's.
            FiltroLista sinBuscar = filtro;
            sinBuscar.busqueda.clear();
            auto base = s.pagina(std::move(sinBuscar), std::nullopt, 1);
            const PaginaLista<Ticket> p = co_await std::move(base);
            hay = !p.filas.empty();
        }
        if (!yo || !turnos_.vigente(turno)) co_return;
        cantidad_ = n;
        hayEnPeriodo_ = hay;
    } catch (const std::exception &) {
        if (!yo || !turnos_.vigente(turno)) co_return;
        // The count stays as the pages tell it.
    }
    // Reached after a failure too: the label then shows the number known from the first page.
    contando_ = false;
    pintarCuenta();
    pdf_->setVisible(hayEnPeriodo_);
}

// Reads the page after the last one and appends it. It needs a position to go on from and a filter
// on show, and gives way to a load or page read already under way.
QCoro::Task<void> TicketsScreen::cargarMas() {
    const std::string e = empresa();
    if (e.empty() || !siguiente_ || !filtroMostrado_ || cargando_ || cargandoMas_) co_return;
    const std::uint64_t turno = turnoMostrado_;
    // The tickets on show must belong to the newest turn; otherwise pages of two different filters
    // could end up in one list.
    if (!turnos_.vigente(turno)) co_return;
    // Raised before the first wait, so a burst of scroll signals cannot ask for the same page
    // twice.
    cargandoMas_ = true;
    QPointer<TicketsScreen> yo(this);
    try {
        HistorialTicketsRepository s = app_.repositorios.historialTickets(e);
        auto lectura = s.pagina(*filtroMostrado_, siguiente_);
        PaginaLista<Ticket> p = co_await std::move(lectura);
        if (!yo || !turnos_.vigente(turno)) co_return;  // the list was loaded again
        tickets_.insert(tickets_.end(), std::make_move_iterator(p.filas.begin()),
                        std::make_move_iterator(p.filas.end()));
        siguiente_ = std::move(p.siguiente);
        cargandoMas_ = false;
        anadirTarjetas();
    } catch (const std::exception &) {
        // The next scroll tries again.
        if (yo) cargandoMas_ = false;
    }
}

// Called on each scroll, range change and batch of cards, so the cheap tests come first. The list
// must also be the state on view: a hidden list's scroll bar says nothing about what the user has
// reached.
void TicketsScreen::quizaCargarMas() {
    if (!siguiente_ || cargando_ || cargandoMas_ || pintando_ ||
        pila_->estado() != PilaEstados::Estado::lista)
        return;
    if (pideSiguientePagina(scroll_)) sinEsperar(cargarMas());
}

std::vector<TicketCard *> TicketsScreen::tarjetas() const {
    std::vector<TicketCard *> r;
    for (QWidget *w : lista_->tarjetas())
        if (auto *t = qobject_cast<TicketCard *>(w)) r.push_back(t);
    return r;
}

// Serves both the first drawing and the later count: the label goes from blank to its number
// without the list being rebuilt.
void TicketsScreen::pintarCuenta() {
    if (contando_) {
        // Only the whole period's count is shown, never the pages read so far.
        cuenta_->clear();
        return;
    }
    cuenta_->setText(QString::number(cantidad_) +
                     (cantidad_ == 1 ? QStringLiteral(" ticket") : QStringLiteral(" tickets")));
}

QWidget *TicketsScreen::crearTarjeta(int fila, QWidget *padre) {
    const Ticket &t = tickets_[size_t(fila)];
    auto *c = new TicketCard(t, padre);
    // The handler captures a copy of the ticket, not the reference into tickets_, whose elements
    // move or vanish when pages are added or the list is reloaded.
    connect(c, &TicketCard::pulsada, this, [this, t] { sinEsperar(abrirDetalle(t)); });
    return c;
}

void TicketsScreen::anadirTarjetas() {
    // No page is read while the cards are being made (a scroll signal on the way).
    const QScopedValueRollback<bool> pintando(pintando_, true);
    // Takes the total number of rows, not the new ones: 50 on show and 50 more read make 100.
    lista_->fijarFilas(int(tickets_.size()));
    // A page that does not fill the screen brings the next one.
    QTimer::singleShot(0, this, [this] { quizaCargarMas(); });
}

// Rebuilds the view from the fields, so they must be set before the call. The old cards go first,
// because they show tickets that may have been replaced.
void TicketsScreen::pintarLista() {
    lista_->vaciar();
    pdf_->setVisible(hayEnPeriodo_);
    // Tested before emptiness, or the first load would show "Sin resultados" while still reading.
    if (cargando_) {
        pila_->mostrarCargando();
        return;
    }
    if (tickets_.empty()) {
        pila_->mostrarVacio();
        return;
    }
    pintarCuenta();
    anadirTarjetas();
    // Comes before the check queued by anadirTarjetas() runs, which would otherwise find another
    // state on view and read nothing.
    pila_->mostrarLista();
}

// Names the period and, if one is chosen, the series, as in "… · Serie A". The export uses it both
// as the report's title and in the proposed file name.
QString TicketsScreen::tituloFiltro() const {
    const FiltroPeriodo &f = filtro_->filtro();
    QString t = f.leyenda();
    if (f.tipo() == TipoPeriodo::porMes) t = capitalizar(t);
    if (series_->serie()) t += QStringLiteral(" · Serie ") + *series_->serie();
    return t;
}

QCoro::Task<void> TicketsScreen::abrirDetalle(Ticket ticket) {
    QPointer<TicketsScreen> yo(this);
    auto *d = new DialogDetalleTicket(app_, std::move(ticket), this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> vivo(d);
    DialogDetalleTicket::TrasCerrar tras;
    // The dialog deletes itself on closing, so what should follow is fetched on this signal, while
    // it still exists.
    connect(d, &QDialog::finished, this, [d, &tras] { tras = d->trasCerrar(); });
    d->abrir();
    co_await esperarCierre(vivo);
    if (!yo) co_return;
    // Reloaded whatever was done in the dialog; it is not awaited, so the follow-up action starts
    // without waiting for the list.
    sinEsperar(cargar());
    if (tras) co_await tras();
}

// One button starts and cancels: a tap during an export only raises the flag, which both the
// reading and the writing look at, so it still works under "Generando…".
QCoro::Task<void> TicketsScreen::exportarPdf() {
    if (exportando_) {
        // The button says "Cancelar" meanwhile.
        cancelarPdf_->store(true);
        co_return;
    }
    if (tickets_.empty() || !filtroMostrado_) co_return;
    QPointer<TicketsScreen> yo(this);
    exportando_ = true;
    // Each export has a flag of its own, shared with the report's thread, so it outlives the
    // screen if need be and an old cancellation cannot touch a new export.
    cancelarPdf_ = std::make_shared<std::atomic<bool>>(false);
    const auto cancelado = cancelarPdf_;
    pdf_->setText(QStringLiteral("Cancelar"));
    // Fixed before the first wait, so filters changed during the export do not alter the title.
    const QString titulo = tituloFiltro();
    // The report holds every ticket of the period the list shows, not only the pages
    // read so far; they are read a slice at a time, the window free between slices, and
    // only what the report prints of each is kept.
    std::shared_ptr<const RenglonesInformeTickets> v;
    try {
        v = co_await leerParaInforme(*filtroMostrado_, cancelado);
    } catch (const std::exception &e) {
        if (!yo) co_return;
        mostrarAviso(this, QStringLiteral("Error al generar PDF: ") + QString::fromUtf8(e.what()),
                     4000);
    }
    if (!yo) co_return;
    if (!cancelado->load() && v && !v->empty()) {
        pdf_->setText(QStringLiteral("Generando…"));
        // Runs on another thread, so it carries only the rows, the title and the flag, and touches
        // no widget.
        auto generar = [v, titulo, cancelado](QIODevice &destino, const QString &empresa) mutable {
            // Laid out and written page by page; cancelled on the way, nothing is offered
            // for saving.
            return escribirTicketsPdf(destino, empresa, std::move(v), titulo,
                                      [cancelado] { return !cancelado->load(); });
        };
        // Gives up this coroutine's share of the rows, which would otherwise stay in memory until
        // the save dialog had closed.
        v.reset();
        co_await exportarInforme(this, app_, QStringLiteral("Guardar informe de tickets"),
                                 nombreArchivoPeriodo(QStringLiteral("tickets_"), titulo),
                                 std::move(generar));
        if (!yo) co_return;
    }
    // Success, failure, cancellation and an empty reading all pass here while the screen lives,
    // and the button starts exports again.
    exportando_ = false;
    pdf_->setText(QStringLiteral("PDF"));
    pdf_->setEnabled(true);
}

// Takes the filter by value, so reloading the list midway does not change what is being read.
// Answers null when cancelled or when the screen has gone; a failed read reaches exportarPdf() as
// an exception.
QCoro::Task<std::shared_ptr<const RenglonesInformeTickets>>
TicketsScreen::leerParaInforme(FiltroLista filtro, std::shared_ptr<std::atomic<bool>> cancelado) {
    QPointer<TicketsScreen> yo(this);
    HistorialTicketsRepository s = app_.repositorios.historialTickets(empresa());
    // At least 1, as it divides the percentage below. It is only an estimate: until the count
    // arrives, cantidad_ covers just the first page.
    const long long total = std::max(cantidad_, 1LL);
    auto r = std::make_shared<RenglonesInformeTickets>();
    r->reservar(size_t(std::max(cantidad_, 0LL)));
    std::optional<PosicionLista> tras;
    do {
        // Slices short enough that reading one never holds the window for long.
        auto lectura = s.renglones(filtro, tras, 100);
        PaginaLista<RenglonInformeTickets> p = co_await std::move(lectura);
        for (const RenglonInformeTickets &renglon : p.filas) r->agregar(renglon);
        // The place to go on from; none after the last slice, which ends the loop.
        tras = std::move(p.siguiente);
        // The window paints and takes taps (among them "Cancelar") between slices.
        QTimer pausa;
        pausa.setSingleShot(true);
        pausa.start(0);
        co_await pausa;
        if (!yo || cancelado->load()) co_return std::shared_ptr<const RenglonesInformeTickets>();
        // With 250 tickets, 100 rows give 40 %, 200 give 80 % and 250 give 100 %. The cap covers a
        // low estimate: 100 rows against 50 would read 200 %.
        pdf_->setText(QStringLiteral("Cancelar (%1 %)")
                          .arg(std::min<long long>(100, 100 * (long long)r->size() / total)));
    } while (tras);
    co_return r;
}

}  // namespace qx
