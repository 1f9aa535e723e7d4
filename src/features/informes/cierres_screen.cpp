/*
 * Shows the closings of a chosen period as cards under month headings, and opens, reprints or
 * exports them. The constructor builds a stack of three pages (waiting, list, empty); iniciar then
 * gives the filter its years and calls cargar, which asks the repository for the period and leaves
 * the rows in cierres_. pintarLista redraws the screen from cierres_, cargando_ and exportando_,
 * so it must run after cargar changes them. The coroutines that use the screen after a co_await
 * hold a QPointer to it and test it first, since the screen may have been closed in the meantime.
 */
#include "features/informes/cierres_screen.h"
#include "features/informes/dialog_detalle_cierre.h"
#include "features/informes/tarjeta_cierre.h"

#include "core/platform/clock.h"
#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/duracion.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/barra_pagina.h"
#include "features/informes/dialog_pdf.h"
#include "features/informes/entorno_informes.h"
#include "shared/printing/cierre_printer.h"
#include "shared/printing/informes_caja.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace qx {

// The cast to seconds drops the fraction, towards zero: 7,500,900 ms counts as 7,500 s, which
// reads "2h 5min".
QString textoDuracion(std::chrono::milliseconds d) {
    return formatearDuracion(std::chrono::duration_cast<std::chrono::seconds>(d).count(),
                             FormaDuracion::MinutosJuntos);
}

// Adds up sales and tickets over the group: closings of 100.50 and 49.50 with 10 tickets and 1
// ticket give a total of 150.00 and 11 tickets. An empty group gives zeros.
QString resumenGrupo(const std::vector<CierreCaja> &cierres) {
    double total = 0;
    int tickets = 0;
    for (const CierreCaja &c : cierres) {
        total += c.totalVentas;
        tickets += c.numTickets;
    }
    return contado(qsizetype(cierres.size()), QStringLiteral("cierre"), QStringLiteral("cierres")) +
           QStringLiteral(" · ") + formatearMoneda(total) + QStringLiteral(" · ") +
           contado(tickets, QStringLiteral("ticket"), QStringLiteral("tickets"));
}

// Groups keep the order in which their month first appears, and closings keep their order inside a
// group. Rows of March, February and March again give two groups, March with two closings and then
// February. A sorted map would order the months by their text instead.
std::vector<std::pair<QString, std::vector<CierreCaja>>>
gruposPorMes(const std::vector<CierreCaja> &cierres) {
    std::vector<std::pair<QString, std::vector<CierreCaja>>> g;
    for (const CierreCaja &c : cierres) {
        // The year is part of the key, so the same month of two years stays apart. Closings
        // without a closing time share one group.
        const QString clave = c.cerradaEn ? es().toString(*c.cerradaEn, QStringLiteral("MMMM yyyy"))
                                          : QStringLiteral("Sin fecha");
        auto it = std::find_if(g.begin(), g.end(), [&](const auto &p) { return p.first == clave; });
        if (it == g.end()) {
            g.push_back({clave, {}});
            // push_back may move the vector's storage and leaves the old end iterator invalid, so
            // the iterator is taken again from the new last group.
            it = std::prev(g.end());
        }
        it->second.push_back(c);
    }
    return g;
}

CierresScreen::CierresScreen(ContextoApp &app, QString rutaVolver, QWidget *parent)
    : QWidget(parent), app_(app), rutaVolver_(std::move(rutaVolver)) {
    setObjectName(QStringLiteral("CierresScreen"));
    const auto [barra, v] =
        crearCabecera(this, app.router, rutaVolver_, QStringLiteral("Cierres de caja"));
    QHBoxLayout *cab = barra->fila();
    cab->addWidget(
        crearInsignia(QStringLiteral("Historial Z"), QColor::fromRgba(colores::violeta), this, 12));
    cab->addStretch(1);
    pdf_ = new QPushButton(QStringLiteral("PDF"), this);
    pdf_->setObjectName(QStringLiteral("botonPdf"));
    cab->addWidget(pdf_);
    filtro_ = new FiltroPeriodoWidget(this);
    // The chosen kind in the accent, month in green and quarter in violet.
    filtro_->fijarColores(QColor(), QColor::fromRgba(colores::secundario),
                          QColor::fromRgba(colores::violeta));
    v->addWidget(filtro_);
    // The order in which pages are added fixes their index: 0 waiting, 1 list, 2 empty.
    // pintarLista selects them by these numbers, so a page added in between shifts them.
    pila_ = new QStackedWidget(this);
    auto *espera = new QLabel(QStringLiteral("Cargando…"), pila_);
    espera->setAlignment(Qt::AlignCenter);
    pila_->addWidget(espera);
    auto *scroll = crearDesplazamiento(nullptr, pila_);
    auto *contenedor = new QWidget(scroll);
    auto *cv = new QVBoxLayout(contenedor);
    // The cards have a layout of their own, so pintarLista can empty it without taking away the
    // stretch below, which keeps a short list at the top.
    lista_ = new QVBoxLayout;
    lista_->setSpacing(8);
    cv->addLayout(lista_);
    cv->addStretch(1);
    scroll->setWidget(contenedor);
    pila_->addWidget(scroll);
    auto *vacio =
        new QLabel(QStringLiteral("Sin cierres en este periodo\n\nLos cierres aparecerán "
                                  "aquí cuando\ncierres la caja desde el panel principal."),
                   pila_);
    vacio->setObjectName(QStringLiteral("vacio"));
    vacio->setAlignment(Qt::AlignCenter);
    pila_->addWidget(vacio);
    pila_->setCurrentIndex(2);
    v->addWidget(pila_, 1);
    connect(filtro_, &FiltroPeriodoWidget::cambiado, this, [this] { sinEsperar(cargar()); });
    connect(pdf_, &QPushButton::clicked, this, [this] { sinEsperar(exportarPdf()); });
    // Drawn once before loading, so that the empty page and the disabled PDF button are in place
    // even when there is no company and iniciar returns at once.
    pintarLista();
    sinEsperar(iniciar());
}

QCoro::Task<void> CierresScreen::iniciar() {
    const std::string e = app_.sesion.empresaId.value();
    if (e.empty()) co_return;
    QPointer<CierresScreen> yo(this);
    HistorialCierresRepository s = app_.repositorios.historialCierres(e);
    const std::vector<int> anios = co_await s.anios(momentoActual().toLocalTime().date().year());
    if (!yo) co_return;
    filtro_->fijarAnios(anios);
    co_await cargar();
}

QCoro::Task<void> CierresScreen::cargar() {
    const std::string e = app_.sesion.empresaId.value();
    if (e.empty()) co_return;
    // The turn is taken before the limits are checked, so a filter without limits also outdates a
    // load still under way. If the user picks March and then April, March's late answer holds an
    // old turn and is dropped.
    const std::uint64_t turno = turnos_.nueva();
    const std::optional<LimitesPeriodo> limites = filtro_->filtro().limites();
    if (!limites) {
        cierres_.clear();
        cargando_ = false;
        pintarLista();
        co_return;
    }
    cargando_ = true;
    pintarLista();
    QPointer<CierresScreen> yo(this);
    // The error text is kept until after the try, so that success and failure both pass through
    // the reset of cargando_ and the redraw before any notice.
    QString fallo;
    try {
        HistorialCierresRepository s = app_.repositorios.historialCierres(e);
        HistorialCierresRepository::Carga carga = co_await s.cargar(*limites);
        if (!yo || !turnos_.vigente(turno)) co_return;  // an older answer: dropped
        cierres_ = std::move(carga.cierres);
    } catch (const std::exception &ex) {
        // A failure of an outdated load is dropped like its answer: the newer load decides what is
        // shown.
        if (!yo || !turnos_.vigente(turno)) co_return;
        fallo = QString::fromUtf8(ex.what());
    }
    cargando_ = false;
    pintarLista();
    if (!fallo.isEmpty())
        mostrarAviso(this, QStringLiteral("No se pudieron cargar los cierres: ") + fallo, 4000);
}

// Found by walking the widget tree rather than kept in a list, so there are no pointers to go
// stale when pintarLista deletes the cards.
std::vector<TarjetaCierre *> CierresScreen::tarjetas() const {
    std::vector<TarjetaCierre *> r;
    for (TarjetaCierre *t : findChildren<TarjetaCierre *>()) r.push_back(t);
    return r;
}

void CierresScreen::pintarLista() {
    // takeAt hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted here. Without the first delete the old cards would stay on the
    // page.
    while (QLayoutItem *it = lista_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    // Set before the early returns below, so the button is right whichever page is shown.
    pdf_->setEnabled(!cierres_.empty() && !exportando_);
    if (cargando_) {
        pila_->setCurrentIndex(0);
        return;
    }
    if (cierres_.empty()) {
        pila_->setCurrentIndex(2);
        return;
    }
    for (const auto &[mes, grupo] : gruposPorMes(cierres_)) {
        auto *cab = new QLabel(mes.toUpper() + QStringLiteral("   ") + resumenGrupo(grupo));
        cab->setObjectName(QStringLiteral("cabeceraMes"));
        cab->setStyleSheet(estiloAtenuado() + QStringLiteral("font-weight:700;border-bottom:1px "
                                                             "solid palette(mid);padding:4px 0;"));
        lista_->addWidget(cab);
        for (const CierreCaja &c : grupo) {
            auto *t = new TarjetaCierre(c);
            // The closing is captured by copy: the groups are a temporary that ends with this
            // loop, while the card can be clicked long after.
            connect(t, &TarjetaCierre::pulsada, this, [this, c] { sinEsperar(mostrarDetalle(c)); });
            connect(t, &TarjetaCierre::imprimirPulsado, this,
                    [this, c] { sinEsperar(imprimir(c)); });
            lista_->addWidget(t);
        }
    }
    pila_->setCurrentIndex(1);
}

QCoro::Task<void> CierresScreen::imprimir(CierreCaja cierre) {
    QPointer<CierresScreen> yo(this);
    // The closing is completed with its tax breakdown before it goes to the printer. It is a
    // parameter taken by value, so it lives in the coroutine and not in the card that was clicked.
    cierre = co_await app_.repositorios.caja(app_.sesion.empresaId.value())
                 .conDesgloseIva(std::move(cierre));
    if (!yo) co_return;
    try {
        std::shared_ptr<CierrePrinter> p = CierrePrinter::actual();
        co_await p->imprimir(std::move(cierre), app_.sesion.tenantConfig.value());
    } catch (const std::exception &e) {
        AvisoImpresion::avisarFallo(yo, e);
    }
}

QCoro::Task<void> CierresScreen::mostrarDetalle(CierreCaja cierre) {
    // crear returns a plain QWidget pointer, but the object is a DialogRedondeado, which makes
    // both downcasts valid. They must change if crear ever builds another type.
    auto *d = static_cast<QDialog *>(DialogDetalleCierre::crear(cierre, this));
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing, so the wait is given a guarded pointer that turns null
    // rather than dangle.
    QPointer<QDialog> vivo(d);
    static_cast<DialogRedondeado *>(d)->abrir();
    co_await esperarCierre(vivo);
}

QString CierresScreen::tituloFiltro() const {
    const FiltroPeriodo &f = filtro_->filtro();
    return f.tipo() == TipoPeriodo::porMes ? capitalizar(f.leyenda()) : f.leyenda();
}

QCoro::Task<void> CierresScreen::exportarPdf() {
    if (cierres_.empty() || exportando_) co_return;
    QPointer<CierresScreen> yo(this);
    // Set before the first co_await, so a second call made while the save is under way returns at
    // the check above.
    exportando_ = true;
    pdf_->setEnabled(false);
    const QString titulo = tituloFiltro();
    // The closings and the title are copied into the lambda, so a change of period during the
    // export cannot mix two periods in one report.
    auto generar = [cierres = cierres_, titulo](QIODevice &destino, const QString &empresa) {
        const QByteArray pdf = generarCierresPdf(cierres, empresa, titulo);
        // write returns the bytes it took, or -1. If 600 of 1,000 are taken, the export fails
        // instead of passing off a cut file as a finished one.
        if (destino.write(pdf) != pdf.size())
            throw std::runtime_error("No se pudo escribir el informe.");
        return true;
    };
    co_await exportarInforme(this, app_, QStringLiteral("Guardar informe de cierres"),
                             nombreArchivoPeriodo(QStringLiteral("cierres_"), titulo), generar);
    if (!yo) co_return;
    exportando_ = false;
    // Worked out again from cierres_ rather than simply switched on, since a load may have emptied
    // the list during the export.
    pdf_->setEnabled(!cierres_.empty());
}

}  // namespace qx
