/*
 * Builds the frame of a document list screen and drives it from the controller's signal. The
 * constructor stacks header, filters and a three-page stack, then schedules abrir, which fills the
 * filters and calls the subclass's recargar. From there cambiado leads to pintar, which shows the
 * loading page or hands over to the subclass's pintarLista. exportarPdf runs beside this, using
 * exportandoPdf_ to swap the button for a spinner and to refuse a second export.
 */
#include "features/listados/listado_screen.h"

#include "features/comun/barra_pagina.h"

#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

using namespace listado;

namespace {

const QColor kCianListado(0x0891B2);

}  // namespace

ListadoScreen::ListadoScreen(ContextoApp &app, TipoDocumento tipo, AccionesListado acciones,
                             MarcoListado marco, QWidget *parent)
    : QWidget(parent), app_(app), acciones_(std::move(acciones)),
      controlador_(new ListadoControlador(app.repositorios, app.sesion, tipo, this)),
      marco_(std::move(marco)) {
    // The construir functions read marco_ and add their widgets in this order; anadirSobreLista
    // counts on the resulting positions.
    columna_ = new QVBoxLayout(this);
    columna_->setContentsMargins(0, 0, 0, 0);
    columna_->setSpacing(0);
    columna_->addWidget(construirCabecera());
    columna_->addWidget(divisor(this));
    columna_->addWidget(construirFiltros());
    columna_->addWidget(divisor(this));
    columna_->addWidget(construirPila(), 1);
    connect(controlador_, &ListadoControlador::cambiado, this, [this] { pintar(); });
    // abrir ends in recargar, which is pure virtual here. Waiting for the event loop lets the
    // subclass's constructor finish first, and having this as context cancels the call if the
    // screen is destroyed before then.
    QTimer::singleShot(0, this, [this] { sinEsperar(abrir()); });
}

// Back, the search, the type's badge, "PDF" and the export's progress.
QWidget *ListadoScreen::construirCabecera() {
    auto *cabecera = new BarraPagina(app_.router, this);
    QHBoxLayout *h = cabecera->fila();
    cabecera->atras(QStringLiteral("atras") + marco_.nombre);
    buscador_ = cabecera->buscador(QStringLiteral("Buscar por número o cliente…"),
                                   QStringLiteral("buscador") + marco_.nombre);
    buscador_->setMinimumHeight(36);
    // A slimmer field than the forms' own, so its text and hint fit the header's height.
    buscador_->setStyleSheet(QStringLiteral("QLineEdit { padding: 4px 12px; } "
                                            "QLineEdit:focus { padding: 3px 11px; }"));
    // Runs on every change of the text, including one made by code, with no delay added here.
    connect(buscador_, &QLineEdit::textChanged, this, [this] { buscar(); });
    h->addWidget(buscador_, 1);
    h->addWidget(crearInsignia(marco_.insignia, marco_.color, cabecera, 12));
    pdf_ = botonTexto(QStringLiteral("PDF"), marco_.color, cabecera);
    pdf_->setObjectName(QStringLiteral("botonPdf"));
    pdf_->setIcon(iconoPdf(marco_.color));
    connect(pdf_, &QPushButton::clicked, this, [this] { sinEsperar(exportarPdf()); });
    h->addWidget(pdf_);
    auto *spin = new IndicadorCircular(18, cabecera);
    spin->setColor(marco_.color);
    exportando_ = spin;
    exportando_->hide();
    h->addWidget(exportando_);
    return cabecera;
}

// The period and the series.
QWidget *ListadoScreen::construirFiltros() {
    auto *filtros = new QWidget(this);
    auto *fv = new QVBoxLayout(filtros);
    fv->setContentsMargins(12, 6, 12, 6);
    fv->setSpacing(6);
    filtro_ = new FiltroPeriodoWidget(filtros);
    series_ = new GrupoSeries(filtros);
    // grupoSeries_ is created only in the captioned form and stays null otherwise, so its users
    // must test it.
    if (marco_.filtrosConTitulo) {
        fv->addWidget(new GrupoFiltro(QStringLiteral("PERÍODO"), marco_.color, filtro_, filtros));
        grupoSeries_ = new GrupoFiltro(QStringLiteral("SERIE"), kCianListado, series_, filtros);
        // Hidden until abrir knows how many series there are.
        grupoSeries_->hide();
        fv->addWidget(grupoSeries_);
    } else {
        fv->addWidget(filtro_);
        fv->addWidget(series_);
    }
    connect(filtro_, &FiltroPeriodoWidget::cambiado, this, [this] { recargar(); });
    connect(series_, &GrupoSeries::cambiada, this, [this] { recargar(); });
    return filtros;
}

// Loading, the list, or the empty state.
QWidget *ListadoScreen::construirPila() {
    // The pages must be added in the order of Vista: loading 0, list 1, empty 2. mostrar and vista
    // convert between the enum and the index by a plain cast.
    pila_ = new QStackedWidget(this);
    auto *cargando = new QWidget(pila_);
    auto *cl = new QVBoxLayout(cargando);
    auto *sp = new IndicadorCircular(32, cargando);
    sp->setColor(marco_.color);
    cl->addWidget(sp, 0, Qt::AlignCenter);
    pila_->addWidget(cargando);
    scroll_ = crearDesplazamiento(nullptr, pila_, Desplazamiento::libre);
    scroll_->setObjectName(marco_.nombreLista);
    auto *interior = new QWidget(scroll_);
    lista_ = new QVBoxLayout(interior);
    // The 80 pixels at the bottom let the last card scroll clear of the floating button, which
    // sits 20 pixels above the edge, as long as the button is no taller than 60.
    lista_->setContentsMargins(16, marco_.margenLista, 16, 80);
    lista_->setSpacing(8);
    scroll_->setWidget(interior);
    pila_->addWidget(scroll_);
    pila_->addWidget(construirVacio(pila_));
    return pila_;
}

QWidget *ListadoScreen::construirVacio(QWidget *padre) {
    const QColor tinta = QXTheme::de(this).colores().onSurface;
    auto *vacio = new QWidget(padre);
    vacio->setObjectName(QStringLiteral("vacio") + marco_.nombre);
    auto *vl = new QVBoxLayout(vacio);
    // This stretch and the one at the end share the spare height, which keeps the icon and texts
    // centred vertically.
    vl->addStretch();
    auto *ic = new QLabel(vacio);
    ic->setPixmap(icono(Icono::Documento, conOpacidad(tinta, 0.25), 64).pixmap(64));
    vl->addWidget(ic, 0, Qt::AlignCenter);
    vl->addWidget(crearEtiqueta(marco_.vacio, vacio, marco_.pxVacio, 700), 0, Qt::AlignCenter);
    if (!marco_.pieVacio.isEmpty())
        vl->addWidget(crearEtiqueta(marco_.pieVacio, vacio, 13, 400,
                                    QStringLiteral("color: %1;")
                                        .arg(QXTheme::actual().colores().onSurfaceVariant.name())),
                      0, Qt::AlignCenter);
    vl->addStretch();
    return vacio;
}

// The column holds header 0, rule 1, filters 2, rule 3 and stack 4, so the widget takes index 4
// and pushes the stack to 5. A second call places its widget above the first one. Adding a row to
// the constructor means changing this number.
void ListadoScreen::anadirSobreLista(QWidget *w) { columna_->insertWidget(4, w); }

// Only sizes and raises the button; its place comes from the next resizeEvent. The button must be
// a child of this screen, since that position is in the screen's coordinates.
void ListadoScreen::fijarBotonNuevo(QPushButton *b) {
    nuevo_ = b;
    nuevo_->adjustSize();
    nuevo_->raise();
}

void ListadoScreen::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    if (!nuevo_) return;
    nuevo_->adjustSize();
    // A button 120 wide in a screen 400 wide goes to x = 400 - 120 - 20 = 260.
    nuevo_->move(width() - nuevo_->width() - 20, height() - nuevo_->height() - 20);
    nuevo_->raise();
}

QCoro::Task<void> ListadoScreen::abrir() {
    QPointer<ListadoScreen> yo(this);
    // The year is taken in local time: 23:30 UTC on 31 December already belongs to the next year
    // in a UTC+1 zone.
    const int anio = momentoActual().toLocalTime().date().year();
    // QCoro tasks start when called, so both queries are under way before the first wait and
    // overlap instead of running one after the other.
    auto anios = controlador_->anios(anio);
    auto series = controlador_->cargarSeries();
    std::vector<int> lista = co_await std::move(anios);
    co_await std::move(series);
    // One test after both waits is enough, because nothing between them touches the screen.
    if (!yo) co_return;
    filtro_->fijarAnios(std::move(lista));
    std::vector<QString> s;
    for (const auto &x : controlador_->series()) s.push_back(QString::fromStdString(x));
    // A single series leaves nothing to choose: with "A" alone the box stays hidden, with "A" and
    // "B" it shows. Counted before s is moved away below.
    if (grupoSeries_) grupoSeries_->setVisible(s.size() > 1);
    series_->fijarSeries(std::move(s));
    recargar();
}

// Runs on every cambiado and at both ends of an export, so it must be cheap to repeat and rely
// only on current state.
void ListadoScreen::pintar() {
    pdf_->setVisible(hayDocumentos() && !exportandoPdf_);
    exportando_->setVisible(exportandoPdf_);
    if (controlador_->cargando()) {
        mostrar(Vista::cargando);
        return;
    }
    // Nothing in this class leaves the loading page, so pintarLista has to call mostrar with the
    // list or the empty page.
    pintarLista();
}

// takeAt hands over the layout item, which is deleted here; that does not delete its widget.
// Hiding the widget at once keeps old cards from showing among new ones until deleteLater takes
// effect. Only widgets placed directly in lista_ are handled, so a card should be one widget, not
// a bare nested layout.
void ListadoScreen::vaciarLista() {
    while (QLayoutItem *item = lista_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void ListadoScreen::mostrar(Vista v) { pila_->setCurrentIndex(static_cast<int>(v)); }

ListadoScreen::Vista ListadoScreen::vista() const {
    return static_cast<Vista>(pila_->currentIndex());
}

QCoro::Task<void> ListadoScreen::exportarPdf() {
    QPointer<ListadoScreen> yo(this);
    // The flag is tested and set with no wait in between, so a second click cannot start another
    // export.
    if (filtrados().empty() || exportandoPdf_) co_return;
    exportandoPdf_ = true;
    pintar();
    QString error;
    try {
        auto lectura = documentosDelInforme();
        const std::vector<Documento> docs = co_await std::move(lectura);
        if (!yo) co_return;
        // A name made only of spaces trims to nothing and gets the fallback title below.
        const QString empresa =
            QString::fromStdString(app_.sesion.tenantConfig.value().nombreEmpresa).trimmed();
        // The report is generated before the dialog opens, so an error in it is shown without
        // first asking for a path.
        const QString titulo = tituloFiltro();
        const QByteArray pdf = generarInforme(
            docs, empresa.isEmpty() ? QStringLiteral("Mi empresa") : empresa, titulo);
        const QString propuesto = nombreArchivoPeriodo(marco_.prefijoArchivo, titulo);
        QString elegida;
        if (acciones_.elegirRuta) {
            QCoro::Task<QString> dialogo =
                acciones_.elegirRuta(this, marco_.tituloGuardar, propuesto);
            elegida = co_await std::move(dialogo);
        }
        // Passes yo instead of this, since the screen may have been destroyed while the dialog was
        // open; yo is null then.
        guardarExportacion(yo, elegida, pdf);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Success and failure both come through here, so the flag is cleared and the button returns
    // after an error too. The test must come first, as the notice and the repaint need a living
    // screen.
    if (!yo) co_return;
    if (!error.isEmpty())
        mostrarAviso(this, QStringLiteral("Error al generar PDF: ") + error, 4000);
    exportandoPdf_ = false;
    pintar();
}

}  // namespace qx
