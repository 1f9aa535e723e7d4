/*
 * Lists the invoices of a chosen period by month, with totals, a search box and PDF export, and
 * opens one to record its collection, print it or issue a corrective invoice. Filter changes make
 * ListadoControlador load; its cambiado signal runs pintar, which redraws from the controller's
 * documents, while the search narrows them in memory. A card opens FacturaDetalleSheet, which
 * keeps its own collection state and emits recargar after a change. DialogoEstadoCobro gathers a
 * choice and saves nothing itself. The coroutines check a QPointer after waiting, because their
 * widget may be gone by then.
 */
#include "features/listados/informe_facturas_screen.h"

#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "shared/models/desglose_iva.h"
#include "shared/printing/informes_pdf.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/filtro_periodo.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_progreso.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace qx {

using namespace listado;

namespace {

// Opaque accents shared by the screen and the sheet. The violet is also written out as #7864C8 in
// the strong totals row, and the amber as #D97706 in the corrective invoice warning, so a change
// here has to be repeated there.
const QColor kVioleta(0x7864C8);
const QColor kCian(0x0891B2);
const QColor kCoral(0xE8533A);
const QColor kAmbar(0xD97706);

QString euros(double v) { return formatearNumero(v) + QStringLiteral(" €"); }

// Wording for the sheet's collection panel; the cards take theirs from etiquetaEstado. The default
// branch serves pendiente and would also catch a state added to the enum later, which needs its
// own case to get its own text.
QString etiquetaEstadoHoja(EstadoCobro e) {
    switch (e) {
    case EstadoCobro::cobrado:
        return QStringLiteral("Cobrada");
    case EstadoCobro::parcial:
        return QStringLiteral("Pago parcial");
    case EstadoCobro::devuelta:
        return QStringLiteral("Devuelta");
    default:
        return QStringLiteral("Pendiente de cobro");
    }
}

// Either the explicit flag or an origin that is itself an invoice marks a corrective one. Having
// an origin is not enough: an invoice made from another type of document has documentoOrigenId set
// too, and must still count as an ordinary invoice.
bool esRectificativa(const Documento &d) {
    return d.verifactuEsRectificativa ||
           (d.documentoOrigenId && d.tipoOrigen == TipoDocumento::factura);
}

// Outlined button whose disabled state uses the same colour at 40% opacity.
// FacturaDetalleSheet::pintarBotones relies on that to show that printing or rectifying is under
// way.
QPushButton *botonContorno(const QString &texto, const QColor &color, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1;"
                                    " border: 1px solid %1; border-radius: 10px; padding: 8px;"
                                    " font-weight: 700; }"
                                    " QPushButton:disabled { color: %2; border-color: %2; }")
                         .arg(color.name(), rgba(color, 0.4)));
    return b;
}

// Filled button. It has no :disabled rule, unlike botonContorno; the buttons made with it here
// stay enabled, so a caller that disables one should add the rule.
QPushButton *botonLleno(const QString &texto, const QColor &color, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                    " border-radius: 10px; padding: 8px 14px; font-weight: 700; }")
                         .arg(color.name()));
    return b;
}

// Tinted notice box: the same colour gives the fill at 8% and the border at 40%. Word wrap lets a
// long notice grow downwards instead of widening the sheet.
QLabel *caja(const QString &texto, const QColor &color, QWidget *padre) {
    auto *l = etiqueta(texto, padre, 12, 500,
                       QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px;"
                                      " padding: 10px;")
                           .arg(rgba(color, 0.08), rgba(color, 0.4)));
    l->setWordWrap(true);
    return l;
}

// One invoice of the report.
QWidget *tarjetaFactura(const Documento &d, QWidget *padre) {
    // The result is declared as QWidget but is always a ZonaPulsable. pintarLista casts it back
    // with static_cast to connect its click, so returning another class from here would break that
    // cast without a compile error.
    const QXTheme &t = QXTheme::de(padre);
    const QColor tinta = t.colores().onSurface;
    auto *w = new ZonaPulsable(padre);
    w->setObjectName(QStringLiteral("factura_") + QString::fromStdString(d.numero));
    // A plain QWidget subclass does not paint a stylesheet background unless this attribute is
    // set. In the selector below, Qt writes the namespace separator :: as --, and naming the class
    // keeps the border off the labels inside the card.
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setCursor(Qt::PointingHandCursor);
    w->setStyleSheet(
        QStringLiteral("qx--listado--ZonaPulsable { background: %1; border: 1px solid %2;"
                       " border-radius: 12px; }")
            .arg(t.colores().surface.name(), rgba(t.colores().outline, 1)));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    auto *f = etiqueta(QStringLiteral("F"), w, 14, 800,
                       QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                           .arg(kVioleta.name(), rgba(kVioleta, 0.12)));
    f->setFixedSize(34, 34);
    f->setAlignment(Qt::AlignCenter);
    h->addWidget(f);
    auto *numero = new QVBoxLayout;
    numero->setSpacing(1);
    auto *num = etiqueta(QString::fromStdString(d.numero), w, 13, 700);
    num->setMinimumWidth(110);
    numero->addWidget(num);
    numero->addWidget(etiqueta(formatearFecha(d.fecha), w, 11, 400,
                               QStringLiteral("color: %1;").arg(rgba(tinta, 0.55))));
    h->addLayout(numero);
    auto *cliente = etiqueta(QString::fromStdString(d.clienteNombre), w, 13, 500);
    cliente->setMinimumWidth(60);
    // Ignored drops the name's own width from the layout, so a long customer name cannot push the
    // amounts out of the card. It takes whatever the other columns leave, down to the 60 pixel
    // minimum.
    cliente->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(cliente, 1);
    auto *bi = new QVBoxLayout;
    bi->setSpacing(1);
    auto *base = etiqueta(QStringLiteral("Base: ") + euros(d.subtotal), w, 11, 400,
                          QStringLiteral("color: %1;").arg(rgba(tinta, 0.6)));
    base->setAlignment(Qt::AlignRight);
    auto *iva = etiqueta(QStringLiteral("IVA: ") + euros(d.totalIva), w, 11, 400,
                         QStringLiteral("color: %1;").arg(rgba(tinta, 0.6)));
    iva->setAlignment(Qt::AlignRight);
    bi->addWidget(base);
    bi->addWidget(iva);
    h->addLayout(bi);
    auto *der = new QVBoxLayout;
    der->setSpacing(3);
    auto *total =
        etiqueta(euros(d.total), w, 15, 800, QStringLiteral("color: %1;").arg(kVioleta.name()));
    total->setAlignment(Qt::AlignRight);
    der->addWidget(total);
    // A part payment also shows the amount already collected in brackets, so the card tells how
    // far the collection has got without opening the sheet.
    QString estado = etiquetaEstado(d.estadoCobro);
    if (d.estadoCobro == EstadoCobro::parcial)
        estado += QStringLiteral(" (") + euros(d.montoCobrado) + QStringLiteral(")");
    auto *pill = insignia(estado, colorEstado(d.estadoCobro), w, 11);
    pill->setObjectName(QStringLiteral("estadoFactura"));
    der->addWidget(pill, 0, Qt::AlignRight);
    h->addLayout(der);
    return w;
}

}  // namespace

// --- the report ------------------------------------------------------------------------

InformesFacturasScreen::InformesFacturasScreen(ContextoApp &app, AccionesListado acciones,
                                               QWidget *parent)
    : QWidget(parent), app_(app), acciones_(std::move(acciones)),
      controlador_(
          new ListadoControlador(app.repositorios, app.sesion, TipoDocumento::factura, this)) {
    // Builds the whole tree once; later updates change texts, visibility and the list rows, not
    // the structure. The first pintar() call needs the widgets it touches to exist, so it stays
    // after their creation.
    setObjectName(QStringLiteral("InformesFacturasScreen"));
    const QXTheme &t = QXTheme::de(this);
    const QColor tinta = t.colores().onSurface;
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *cabecera = new QWidget(this);
    auto *h = new QHBoxLayout(cabecera);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(8);
    auto *atras = new QPushButton(cabecera);
    atras->setObjectName(QStringLiteral("atrasInforme"));
    atras->setIcon(icono(Icono::Atras, tinta));
    atras->setProperty("qxVariante", QStringLiteral("tenue"));
    atras->setFixedSize(32, 32);
    connect(atras, &QPushButton::clicked, this, [this] { app_.router.volver(); });
    h->addWidget(atras);
    buscador_ = new QLineEdit(cabecera);
    buscador_->setObjectName(QStringLiteral("buscadorInforme"));
    buscador_->setPlaceholderText(QStringLiteral("Buscar por número o cliente…"));
    buscador_->setClearButtonEnabled(true);
    buscador_->setMinimumHeight(36);
    // Typing redraws the list from documents already loaded and does not query again. The summary
    // strip is left alone, as it covers the whole period and series rather than the search result.
    connect(buscador_, &QLineEdit::textChanged, this, [this] { pintarLista(); });
    h->addWidget(buscador_, 1);
    h->addWidget(insignia(QStringLiteral("Facturas"), kVioleta, cabecera));
    pdf_ = botonTexto(QStringLiteral("PDF"), kVioleta, cabecera);
    pdf_->setObjectName(QStringLiteral("botonPdf"));
    pdf_->setIcon(iconoPdf(kVioleta));
    // The slot cannot await, so sinEsperar starts the coroutine and lets it go on by itself.
    // exportarPdf therefore handles its own errors and repeated clicks.
    connect(pdf_, &QPushButton::clicked, this, [this] { sinEsperar(exportarPdf()); });
    h->addWidget(pdf_);
    auto *spin = new IndicadorCircular(18, cabecera);
    spin->setColor(kVioleta);
    exportando_ = spin;
    exportando_->hide();
    h->addWidget(exportando_);
    v->addWidget(cabecera);
    v->addWidget(divisor(this));

    auto *filtros = new QWidget(this);
    auto *fv = new QVBoxLayout(filtros);
    fv->setContentsMargins(12, 6, 12, 6);
    fv->setSpacing(6);
    filtro_ = new FiltroPeriodoWidget;
    fv->addWidget(new GrupoFiltro(QStringLiteral("PERÍODO"), kVioleta, filtro_, filtros));
    series_ = new GrupoSeries;
    grupoSeries_ = new GrupoFiltro(QStringLiteral("SERIE"), kCian, series_, filtros);
    // Stays hidden until abrir knows how many series exist.
    grupoSeries_->hide();
    fv->addWidget(grupoSeries_);
    // Period and series limit what is loaded, so changing either goes back to the controller,
    // unlike the search text.
    connect(filtro_, &FiltroPeriodoWidget::cambiado, this, [this] { recargar(); });
    connect(series_, &GrupoSeries::cambiada, this, [this] { recargar(); });
    v->addWidget(filtros);
    v->addWidget(divisor(this));

    auto *scrollResumen = new QScrollArea(this);
    scrollResumen->setObjectName(QStringLiteral("resumenInforme"));
    scrollResumen->setFrameShape(QFrame::NoFrame);
    scrollResumen->setWidgetResizable(true);
    // The strip has a fixed height of 58 pixels and no vertical bar, so on a narrow window it
    // scrolls sideways instead of wrapping or squeezing the figures.
    scrollResumen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollResumen->setFixedHeight(58);
    auto *tiras = new QWidget(scrollResumen);
    auto *th = new QHBoxLayout(tiras);
    th->setContentsMargins(12, 6, 12, 6);
    th->setSpacing(18);
    // The order matters: pintar fills the values by position from its own list of six texts.
    // Adding, removing or moving a tile means making the same change there.
    const std::vector<std::pair<QString, QColor>> tiles{
        {QStringLiteral("Total facturado"), kVioleta},
        {QStringLiteral("Facturas"), QColor(0x1A916E)},
        {QStringLiteral("Cobrado"), QColor(0x059669)},
        {QStringLiteral("Pendiente"), kAmbar},
        {QStringLiteral("Base imponible"), kCoral},
        {QStringLiteral("IVA"), conOpacidad(tinta, 0.5)}};
    for (const auto &[caption, color] : tiles) {
        auto *tile = new QVBoxLayout;
        tile->setSpacing(0);
        // HexArgb keeps the alpha channel. The last tile's colour is half transparent, and a plain
        // name() would drop that and draw it at full strength.
        auto *valor = etiqueta(QString(), tiras, 13, 800,
                               QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
        valor->setObjectName(QStringLiteral("resumen_") + caption);
        valores_.push_back(valor);
        tile->addWidget(valor);
        tile->addWidget(
            etiqueta(caption, tiras, 10, 400, QStringLiteral("color: %1;").arg(rgba(tinta, 0.55))));
        th->addLayout(tile);
    }
    th->addStretch();
    scrollResumen->setWidget(tiras);
    resumen_ = scrollResumen;
    v->addWidget(resumen_);

    // Pages are chosen by number in pintar and pintarLista: 0 is the loading spinner, 1 the list
    // and 2 the empty notice. The order of the addWidget calls below fixes those numbers.
    pila_ = new QStackedWidget(this);
    auto *cargando = new QWidget(pila_);
    auto *cl = new QVBoxLayout(cargando);
    auto *sp = new IndicadorCircular(32, cargando);
    sp->setColor(kVioleta);
    cl->addWidget(sp, 0, Qt::AlignCenter);
    pila_->addWidget(cargando);
    auto *scroll = new QScrollArea(pila_);
    scroll->setObjectName(QStringLiteral("listaFacturas"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *interior = new QWidget(scroll);
    lista_ = new QVBoxLayout(interior);
    // The 80 pixels at the bottom let the last card scroll clear of the "Nueva factura" button,
    // which floats over the list.
    lista_->setContentsMargins(16, 10, 16, 80);
    lista_->setSpacing(8);
    scroll->setWidget(interior);
    pila_->addWidget(scroll);
    auto *vacio = new QWidget(pila_);
    vacio->setObjectName(QStringLiteral("vacioInforme"));
    auto *vl = new QVBoxLayout(vacio);
    vl->addStretch();
    auto *ic = new QLabel(vacio);
    ic->setPixmap(icono(Icono::Documento, conOpacidad(tinta, 0.25), 64).pixmap(64));
    vl->addWidget(ic, 0, Qt::AlignCenter);
    vl->addWidget(etiqueta(QStringLiteral("Sin facturas en este periodo"), vacio, 15, 700), 0,
                  Qt::AlignCenter);
    vl->addStretch();
    pila_->addWidget(vacio);
    v->addWidget(pila_, 1);

    // Kept out of the layouts on purpose of position: resizeEvent places it over the bottom right
    // corner.
    nueva_ = botonLleno(QStringLiteral("+  Nueva factura"), kVioleta, this);
    nueva_->setObjectName(QStringLiteral("nuevaFactura"));
    connect(nueva_, &QPushButton::clicked, this, [this] {
        // Set before the push, so the flag is already there if the router signals the change of
        // location during the call.
        esperandoEditor_ = true;
        app_.router.push(QStringLiteral("/documento/nuevo/factura"));
    });
    // Back from the editor opened here: the report reloads.
    connect(&app_.router, &AppRouter::ubicacionCambiada, this, [this] {
        // Both tests are needed. The flag leaves out navigation that did not start from the
        // button, and the page check waits until this screen is the current one again. Clearing
        // the flag makes it one reload per visit to the editor.
        if (esperandoEditor_ && app_.router.paginaActual() == this) {
            esperandoEditor_ = false;
            recargar();
        }
    });

    // Single route from the data to the screen: loads are started elsewhere and not awaited there,
    // and their results arrive through this signal.
    connect(controlador_, &ListadoControlador::cambiado, this, [this] { pintar(); });
    pintar();
    // A zero timer runs abrir from the event loop, after the constructor has returned. The
    // pintar() above gives the widgets a consistent state until then.
    QTimer::singleShot(0, this, [this] { sinEsperar(abrir()); });
}

// Places the floating button 20 pixels from the right and bottom edges. Its size is settled first
// because the position depends on it: in a 1000 pixel wide screen, a 140 pixel button goes to x =
// 1000 - 140 - 20 = 840. raise() keeps it above the list.
void InformesFacturasScreen::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    nueva_->adjustSize();
    nueva_->move(width() - nueva_->width() - 20, height() - nueva_->height() - 20);
    nueva_->raise();
}

// First load: fills the year and series choices, then asks for the invoices. The current year is
// passed along when asking for the years.
QCoro::Task<void> InformesFacturasScreen::abrir() {
    QPointer<InformesFacturasScreen> yo(this);
    const int anio = momentoActual().toLocalTime().date().year();
    // QCoro tasks start running when called, so both requests are under way before the first
    // co_await and the second need not wait for the first to finish.
    auto anios = controlador_->anios(anio);
    auto series = controlador_->cargarSeries();
    std::vector<int> lista = co_await std::move(anios);
    co_await std::move(series);
    // The screen may have been closed during the waits; from here on members are used, so this
    // test has to come first.
    if (!yo) co_return;
    filtro_->fijarAnios(std::move(lista));
    std::vector<QString> s;
    for (const auto &x : controlador_->series()) s.push_back(QString::fromStdString(x));
    // With a single series there is nothing to choose, so the group appears from two upwards. The
    // size is read before the vector is moved away on the next line.
    grupoSeries_->setVisible(s.size() > 1);
    series_->fijarSeries(std::move(s));
    recargar();
}

// Loads with the filters as they stand now. With no series chosen, serie stays empty and no series
// is named to the controller. The result comes back through cambiado, so callers must not expect
// new documents on return.
void InformesFacturasScreen::recargar() {
    std::optional<std::string> serie;
    if (series_->serie()) serie = series_->serie()->toStdString();
    sinEsperar(controlador_->cargar(filtro_->filtro().limites(), std::move(serie)));
}

// The loaded documents that match the search text. Both the list and the PDF use it, which keeps
// the exported report equal to what is on screen.
std::vector<Documento> InformesFacturasScreen::filtrados() const {
    return listados::filtrar(controlador_->documentos(), buscador_->text());
}

// Caption of the period; the PDF uses it both as its title and as part of the proposed file name.
QString InformesFacturasScreen::tituloFiltro() const { return filtro_->filtro().leyenda(); }

// Redraws everything that depends on the controller or on a running export. It reads state and
// starts no load, so it can be called at any time after construction.
void InformesFacturasScreen::pintar() {
    const auto &docs = controlador_->documentos();
    // The PDF button and its spinner take turns: while exportandoPdf_ is set the spinner stands in
    // for the button. With no documents loaded the button is hidden, as there is nothing to
    // export.
    pdf_->setVisible(!docs.empty() && !exportandoPdf_);
    exportando_->setVisible(exportandoPdf_);
    resumen_->setVisible(!docs.empty());
    // Computed over all loaded documents, not over filtrados(), so the figures keep describing the
    // full period while the user searches.
    const listados::TotalesInforme t = listados::totalesInforme(docs);
    const std::vector<QString> textos{euros(t.facturado), QString::number(t.facturas),
                                      euros(t.cobrado),   euros(t.pendiente),
                                      euros(t.base),      euros(t.iva)};
    // Pairs by position with the tiles made in the constructor. The loop runs over valores_, so
    // textos must have at least as many entries.
    for (size_t i = 0; i < valores_.size(); ++i) valores_[i]->setText(textos[i]);
    if (controlador_->cargando()) {
        pila_->setCurrentIndex(0);
        return;
    }
    pintarLista();
}

// Rebuilds the list from scratch: one header per month followed by its cards. It returns early
// during a load so that typing in the search box cannot replace the spinner with a list about to
// change.
void InformesFacturasScreen::pintarLista() {
    if (controlador_->cargando()) return;
    // takeAt hands over the layout item but not its widget, so each is released separately. The
    // stretch added at the end of the last redraw is also an item here and has no widget, hence
    // the test. deleteLater postpones the widget's end until control is back in the event loop.
    while (QLayoutItem *item = lista_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const std::vector<Documento> docs = filtrados();
    // Reached both when the period has no invoices and when the search matches none; the old rows
    // are already gone by now.
    if (docs.empty()) {
        pila_->setCurrentIndex(2);
        return;
    }
    QWidget *interior = lista_->parentWidget();
    const QColor tinta = QXTheme::de(this).colores().onSurface;
    for (const listados::GrupoMes &g : listados::gruposPorMes(docs)) {
        auto *cab = new QWidget(interior);
        cab->setObjectName(QStringLiteral("grupoMes"));
        auto *ch = new QHBoxLayout(cab);
        ch->setContentsMargins(2, 8, 2, 2);
        ch->addWidget(
            etiqueta(g.titulo(), cab, 12, 800,
                     QStringLiteral("color: %1; letter-spacing: 0.6px;").arg(kVioleta.name())));
        auto *regla = divisor(cab);
        ch->addWidget(regla, 1);
        auto *res =
            etiqueta(g.resumen(), cab, 11, 600, QStringLiteral("color: %1;").arg(rgba(tinta, 0.6)));
        res->setObjectName(QStringLiteral("resumenMes"));
        ch->addWidget(res);
        lista_->addWidget(cab);
        for (const Documento &d : g.documentos) {
            QWidget *tarjeta = tarjetaFactura(d, interior);
            // The lambda copies the invoice. d belongs to the groups built for this loop, which
            // are gone long before the user clicks, so capturing it by reference would leave it
            // dangling.
            connect(static_cast<ZonaPulsable *>(tarjeta), &ZonaPulsable::pulsada, this,
                    [this, d] { abrirDetalle(d); });
            lista_->addWidget(tarjeta);
        }
    }
    // Holds the cards at the top when they do not fill the view. It is added again on each redraw
    // because the clearing loop removes it.
    lista_->addStretch();
    pila_->setCurrentIndex(1);
}

// The sheet is parented to the window, not to this screen, and frees itself on closing. Its
// recargar signal is what brings a new collection state or a new corrective invoice into the list
// behind it.
void InformesFacturasScreen::abrirDetalle(const Documento &d) {
    auto *hoja = new FacturaDetalleSheet(d, *controlador_, acciones_, window());
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    connect(hoja, &FacturaDetalleSheet::recargar, this, [this] { recargar(); });
    hoja->abrir();
}

// Exports the invoices now listed, search included. The copy in docs fixes the content at the
// click, so later typing or reloading does not alter a report being written.
QCoro::Task<void> InformesFacturasScreen::exportarPdf() {
    QPointer<InformesFacturasScreen> yo(this);
    const std::vector<Documento> docs = filtrados();
    // The button can be visible with nothing to export, since its visibility follows the loaded
    // documents and not the search. The flag stops a second export while the first is waiting for
    // the file dialog.
    if (docs.empty() || exportandoPdf_) co_return;
    exportandoPdf_ = true;
    pintar();
    QString error;
    try {
        const QString empresa =
            QString::fromStdString(app_.sesion.tenantConfig.value().nombreEmpresa).trimmed();
        const QString titulo = tituloFiltro();
        // A company name that is blank after trimming, such as one made of spaces, is replaced by
        // "Mi empresa" so that the heading is not left empty.
        const QByteArray pdf =
            generarFacturasPdf(docs, empresa.isEmpty() ? QStringLiteral("Mi empresa") : empresa,
                               titulo, momentoActual());
        const QString propuesto = nombreArchivoPeriodo(QStringLiteral("facturas_"), titulo);
        const QString tituloDialogo = QStringLiteral("Guardar informe de facturas");
        QString elegida;
        // The callback is optional, so it is tested before being called.
        if (acciones_.elegirRuta) {
            QCoro::Task<QString> dialogo = acciones_.elegirRuta(this, tituloDialogo, propuesto);
            elegida = co_await std::move(dialogo);
        }
        // Receives the QPointer and not this, because the screen may have been destroyed while the
        // file dialog was open.
        guardarExportacion(yo, elegida, pdf);
    } catch (const std::exception &e) {
        // The message is kept and shown further down, after the check that the screen still
        // exists, because the notice needs a living widget.
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    if (!error.isEmpty())
        mostrarAviso(this, QStringLiteral("Error al generar PDF: ") + error, 4000);
    // Reached after success, failure and a cancelled dialog alike, so the button always comes back
    // while the screen lives.
    exportandoPdf_ = false;
    pintar();
}

// --- the detail sheet -------------------------------------------------------------------

FacturaDetalleSheet::FacturaDetalleSheet(const Documento &factura, ListadoControlador &controlador,
                                         AccionesListado acciones, QWidget *parent)
    : DialogoRedondeado(parent, 18), factura_(factura), controlador_(controlador),
      acciones_(std::move(acciones)), estado_(factura.estadoCobro), monto_(factura.montoCobrado),
      fecha_(factura.fechaCobro), metodo_(factura.metodoCobro) {
    // Starts from the invoice as listed. estado_, monto_, fecha_ and metodo_ are separate from
    // factura_, so the panel can follow a saved collection while factura_ keeps the values the
    // sheet was opened with.
    setObjectName(QStringLiteral("detalleFactura"));
    const QXTheme &t = QXTheme::de(this);
    const QColor tinta = t.colores().onSurface;
    const Documento &d = factura_;
    auto *c = contenido();

    auto *cab = new QHBoxLayout;
    cab->addWidget(insignia(QString::fromStdString(d.numero), kVioleta, this, 13));
    // The corrective mark wins: an invoice that is both corrective and convertido gets the first
    // badge and not the second. The amber notice further down follows the same rule.
    if (esRectificativa(d))
        cab->addWidget(insignia(QStringLiteral("Rectificativa"), kCoral, this, 11));
    else if (d.convertido)
        cab->addWidget(insignia(QStringLiteral("Rectificada"), kAmbar, this, 11));
    cab->addStretch();
    cab->addWidget(etiqueta(formatearFecha(d.fecha), this, 12, 400,
                            QStringLiteral("color: %1;").arg(rgba(tinta, 0.6))));
    // The sheet opens dialogs of its own (collection, confirmation), so it is closed with
    // this button or Escape rather than by a click outside it.
    auto *cerrar = new QPushButton(QStringLiteral("✕"), this);
    cerrar->setObjectName(QStringLiteral("cerrarDetalle"));
    cerrar->setProperty("qxVariante", QStringLiteral("tenue"));
    cerrar->setFixedSize(30, 30);
    cerrar->setToolTip(QStringLiteral("Cerrar"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    cab->addWidget(cerrar);
    c->addLayout(cab);
    c->addWidget(etiqueta(QString::fromStdString(d.clienteNombre), this, 15, 700));
    if (d.clienteNif && !d.clienteNif->empty())
        c->addWidget(etiqueta(QStringLiteral("NIF: ") + QString::fromStdString(*d.clienteNif), this,
                              12, 400, QStringLiteral("color: %1;").arg(rgba(tinta, 0.65))));
    if (d.clienteDireccion && !d.clienteDireccion->empty())
        c->addWidget(etiqueta(QString::fromStdString(*d.clienteDireccion), this, 12, 400,
                              QStringLiteral("color: %1;").arg(rgba(tinta, 0.65))));
    c->addWidget(divisor(this));

    // The minimum size set below follows the parent's window. For 1000 x 800 the width is min(912,
    // 720) = 720 and the height max(160, 704 - 230) = 474. For 700 x 400 it is 612 wide, and the
    // height would be 122, so the floor of 160 applies.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *cuerpo = new QWidget(scroll);
    cuerpo->setObjectName(QStringLiteral("cuerpoHoja"));
    // Selecting by object name keeps this background on the body itself; without a selector, the
    // labels and boxes inside would inherit it.
    cuerpo->setStyleSheet(QStringLiteral("QWidget#cuerpoHoja { background: %1; }")
                              .arg(QXTheme::de(this).colores().surface.name()));
    // The sheet takes its size from its content: the scrolling part sets it.
    if (parent)
        scroll->setMinimumSize(qMin(parent->window()->width() - 88, 720),
                               qMax(160, int(parent->window()->height() * 0.88) - 230));
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 4, 0, 4);
    v->addWidget(
        etiqueta(QStringLiteral("LÍNEAS"), cuerpo, 10, 800,
                 QStringLiteral("color: %1; letter-spacing: 0.8px;").arg(rgba(tinta, 0.6))));
    auto *tabla = new QGridLayout;
    tabla->setHorizontalSpacing(12);
    const QString gris = QStringLiteral("color: %1;").arg(rgba(tinta, 0.55));
    const std::vector<std::pair<QString, Qt::Alignment>> cols{
        {QStringLiteral("CONCEPTO"), Qt::AlignLeft},
        {QStringLiteral("UD"), Qt::AlignHCenter},
        {QStringLiteral("P/UD"), Qt::AlignRight},
        {QStringLiteral("IVA"), Qt::AlignHCenter},
        {QStringLiteral("TOTAL"), Qt::AlignRight}};
    for (int i = 0; i < int(cols.size()); ++i)
        tabla->addWidget(etiqueta(cols[i].first, cuerpo, 10, 800, gris), 0, i, cols[i].second);
    // Row 0 holds the column headings. The cells below repeat the alignments given in cols, so a
    // change of alignment belongs in both places.
    int fila = 1;
    for (const LineaDocumento &l : d.lineas) {
        auto *concepto = new QVBoxLayout;
        concepto->setSpacing(0);
        concepto->addWidget(etiqueta(QString::fromStdString(l.nombre), cuerpo, 13, 600));
        if (l.descripcion && !l.descripcion->empty())
            concepto->addWidget(
                etiqueta(QString::fromStdString(*l.descripcion), cuerpo, 11, 400, gris));
        tabla->addLayout(concepto, fila, 0);
        // Whole quantities are shown without decimals and others with two: 3.0 gives "3", while
        // 2.5 goes through formatearFijo with two decimals.
        const QString cantidad = l.cantidad == std::floor(l.cantidad)
                                     ? QString::number(qint64(l.cantidad))
                                     : formatearFijo(l.cantidad, 2);
        tabla->addWidget(etiqueta(cantidad, cuerpo, 12), fila, 1, Qt::AlignHCenter);
        tabla->addWidget(etiqueta(euros(l.precio), cuerpo, 12), fila, 2, Qt::AlignRight);
        tabla->addWidget(etiqueta(QString::number(qRound(l.iva)) + QStringLiteral("%"), cuerpo, 12),
                         fila, 3, Qt::AlignHCenter);
        tabla->addWidget(etiqueta(euros(l.total()), cuerpo, 12, 700), fila, 4, Qt::AlignRight);
        ++fila;
    }
    tabla->setColumnStretch(0, 1);
    v->addLayout(tabla);
    v->addWidget(divisor(cuerpo));

    // VAT by rate, in the order the rates first appear.
    std::vector<std::pair<double, double>> desglose;
    for (const GrupoDesgloseIva &g : DesgloseIva::deDocumento(d.lineas).grupos)
        desglose.emplace_back(g.tipo, g.cuota);
    // The breakdown and the totals share the row in equal parts. Without VAT groups the left box
    // is not created and the totals take the full width.
    auto *cajas = new QHBoxLayout;
    if (!desglose.empty()) {
        auto *dw = new QWidget(cuerpo);
        dw->setObjectName(QStringLiteral("desgloseIva"));
        auto *dl = new QVBoxLayout(dw);
        dl->addWidget(etiqueta(QStringLiteral("DESGLOSE IVA"), dw, 10, 800, gris));
        for (const auto &[tipo, cuota] : desglose) {
            auto *r = new QHBoxLayout;
            r->addWidget(etiqueta(QStringLiteral("IVA ") + QString::number(qRound(tipo)) +
                                      QStringLiteral("%"),
                                  dw, 12));
            r->addStretch();
            r->addWidget(etiqueta(euros(cuota), dw, 12, 600));
            dl->addLayout(r);
        }
        cajas->addWidget(dw, 1);
    }
    auto *tw = new QWidget(cuerpo);
    auto *tl = new QVBoxLayout(tw);
    // Adds one caption and amount row to the totals box; fuerte gives the larger violet style of
    // the final total.
    auto fila2 = [tw, tl](const QString &a, const QString &b, bool fuerte) {
        auto *r = new QHBoxLayout;
        r->addWidget(etiqueta(a, tw, fuerte ? 15 : 12, fuerte ? 800 : 400,
                              fuerte ? QStringLiteral("color: #7864C8;") : QString()));
        r->addStretch();
        r->addWidget(etiqueta(b, tw, fuerte ? 15 : 12, fuerte ? 800 : 600,
                              fuerte ? QStringLiteral("color: #7864C8;") : QString()));
        tl->addLayout(r);
    };
    fila2(QStringLiteral("Base imponible"), euros(d.subtotal), false);
    fila2(QStringLiteral("IVA"), euros(d.totalIva), false);
    tl->addWidget(divisor(tw));
    fila2(QStringLiteral("TOTAL"), euros(d.total), true);
    cajas->addWidget(tw, 1);
    v->addLayout(cajas);

    auto *panel = new ZonaPulsable(cuerpo);
    panel_ = panel;
    panel->setObjectName(QStringLiteral("panelCobro"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    auto *ph = new QHBoxLayout(panel);
    auto *pv = new QVBoxLayout;
    panelEstado_ = etiqueta(QString(), panel, 13, 800);
    panelLinea_ = etiqueta(QString(), panel, 12, 400);
    panelMetodo_ = etiqueta(QString(), panel, 12, 400);
    pv->addWidget(panelEstado_);
    pv->addWidget(panelLinea_);
    pv->addWidget(panelMetodo_);
    ph->addLayout(pv, 1);
    panelIcono_ = etiqueta(QString(), panel, 15, 700);
    ph->addWidget(panelIcono_);
    // The click is connected whatever the state is. editarCobro itself turns away closed invoices,
    // and the arrow cursor set by pintarPanel is no more than a hint.
    connect(panel, &ZonaPulsable::pulsada, this, [this] { sinEsperar(editarCobro()); });
    v->addWidget(panel);

    // Created even when it does not apply, and hidden, because comprobar may have to show it once
    // the invoice has been read again.
    avisoRectificada_ =
        caja(QStringLiteral("ⓘ  Esta factura ha sido rectificada. Existe una factura "
                            "rectificativa asociada que la anula económicamente."),
             kAmbar, cuerpo);
    avisoRectificada_->setObjectName(QStringLiteral("avisoRectificada"));
    avisoRectificada_->setVisible(d.convertido && !esRectificativa(d));
    v->addWidget(avisoRectificada_);
    if (esRectificativa(d) && d.observaciones && !d.observaciones->empty())
        v->addWidget(
            caja(QStringLiteral("🔗  ") + QString::fromStdString(*d.observaciones), kCoral, cuerpo));
    v->addStretch();
    scroll->setWidget(cuerpo);
    c->addWidget(scroll, 1);

    auto *botones = new QHBoxLayout;
    imprimir_ = botonContorno(QStringLiteral("Imprimir"), kVioleta, this);
    imprimir_->setObjectName(QStringLiteral("imprimirFactura"));
    connect(imprimir_, &QPushButton::clicked, this, [this] { sinEsperar(imprimir()); });
    rectificar_ = botonContorno(QStringLiteral("Rectificar"), kCoral, this);
    rectificar_->setObjectName(QStringLiteral("rectificarFactura"));
    connect(rectificar_, &QPushButton::clicked, this, [this] { sinEsperar(crearRectificativa()); });
    botones->addWidget(imprimir_, 1);
    botones->addWidget(rectificar_, 1);
    c->addLayout(botones);
    pintarPanel();
    pintarBotones();
    // Must stay last. The coroutine begins running inside this call, up to its first real wait,
    // and it then works on the notice and the buttons, which have to exist.
    sinEsperar(comprobar());
}

// Reads the invoice again, since the listed copy may be out of date, and decides from the fresh
// one whether it can be rectified. "Rectificar" depends on this result and not on the copy the
// sheet was opened with.
QCoro::Task<void> FacturaDetalleSheet::comprobar() {
    QPointer<FacturaDetalleSheet> yo(this);
    std::optional<Documento> leida;
    try {
        auto lectura = controlador_.releer(factura_.id);
        leida = co_await std::move(lectura);
    } catch (const std::exception &) {
        // Unknown: "Rectificar" stays hidden; the claim would refuse a second one anyway.
    }
    if (!yo) co_return;
    comprobada_ = true;
    // Needs a successful read of an invoice that is neither corrective itself nor already
    // rectified. A failed read leaves leida empty and so gives false.
    puedeRectificar_ = leida && !esRectificativa(*leida) && !leida->convertido;
    // Can reveal the notice but does not hide it: if the listed copy already said the invoice was
    // rectified, that stays on view even when the read fails.
    if (leida && leida->convertido && !esRectificativa(*leida)) avisoRectificada_->show();
    pintarBotones();
}

// Redraws the collection panel from the sheet's working state. editarCobro calls it before and
// after saving, so the guardando_ mark appears and goes away with it.
void FacturaDetalleSheet::pintarPanel() {
    const QColor c = colorEstado(estado_);
    panel_->setStyleSheet(QStringLiteral("qx--listado--ZonaPulsable#panelCobro { background: %1;"
                                         " border-radius: 10px; }")
                              .arg(rgba(c, 0.1)));
    panelEstado_->setText(etiquetaEstadoHoja(estado_));
    panelEstado_->setStyleSheet(
        QStringLiteral("font-size: 13px; font-weight: 800; color: %1;").arg(c.name()));
    QString linea;
    // What is pending is worked out here and not stored: with a total of 121 and 50 collected, the
    // line shows 50 collected and 71 pending. Fully collected invoices show the date if there is
    // one; otherwise the line is empty and hidden.
    if (estado_ == EstadoCobro::parcial)
        linea = QStringLiteral("Cobrado: ") + formatearNumero(monto_) +
                QStringLiteral(" €  ·  Pendiente: ") + formatearNumero(factura_.total - monto_) +
                QStringLiteral(" €");
    else if (estado_ == EstadoCobro::cobrado && fecha_)
        linea = QStringLiteral("Cobrado el ") + formatearFecha(*fecha_);
    panelLinea_->setText(linea);
    panelLinea_->setVisible(!linea.isEmpty());
    panelMetodo_->setText(metodo_ ? QStringLiteral("Método: ") + QString::fromStdString(*metodo_)
                                  : QString());
    panelMetodo_->setVisible(metodo_.has_value() && !metodo_->empty());
    // Collected and returned invoices are closed to editing. editarCobro tests the same two
    // states, so the padlock and the actual block have to be changed together.
    const bool cerrado = estado_ == EstadoCobro::cobrado || estado_ == EstadoCobro::devuelta;
    // Saving takes precedence over the state, so the ellipsis is shown until the controller
    // answers.
    panelIcono_->setText(guardando_ ? QStringLiteral("…")
                                    : (cerrado ? QStringLiteral("🔒") : QStringLiteral("✎")));
    panelIcono_->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(c.name()));
    panel_->setCursor(cerrado ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// Visibility and availability mean different things for "Rectificar": it is hidden when the
// invoice does not allow it, and disabled while a request is running.
void FacturaDetalleSheet::pintarBotones() {
    imprimir_->setEnabled(!imprimiendo_);
    imprimir_->setText(imprimiendo_ ? QStringLiteral("Imprimiendo…") : QStringLiteral("Imprimir"));
    rectificar_->setVisible(puedeRectificar_);
    rectificar_->setEnabled(!rectificando_);
    rectificar_->setText(rectificando_ ? QStringLiteral("Rectificando…")
                                       : QStringLiteral("Rectificar"));
}

// Asks for the new collection state, saves it through the controller and then updates the panel.
// Closed invoices and clicks made during a save are ignored.
QCoro::Task<void> FacturaDetalleSheet::editarCobro() {
    if (guardando_ || estado_ == EstadoCobro::cobrado || estado_ == EstadoCobro::devuelta)
        co_return;
    QPointer<FacturaDetalleSheet> yo(this);
    DialogoEstadoCobro::Eleccion inicial;
    inicial.estado = estado_;
    const double monto = estado_ == EstadoCobro::cobrado ? factura_.total : monto_;
    // A zero amount is passed as blank text, so the field shows its "0,00" placeholder and the
    // user need not delete a zero before typing.
    inicial.importe = monto > 0 ? formatearFijo(monto, 2) : QString();
    // An invoice without a collection date or method starts from the present moment and
    // "efectivo".
    inicial.fecha = fecha_.value_or(momentoActual());
    inicial.metodo = metodo_.value_or("efectivo");
    QPointer<DialogoEstadoCobro> d = new DialogoEstadoCobro(factura_.total, inicial, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    DialogoEstadoCobro::Eleccion eleccion;
    // The choice is copied when the dialog is accepted because WA_DeleteOnClose may have destroyed
    // it by the time the wait ends. eleccion can be captured by reference, as it lives in the
    // coroutine's frame and survives the suspension.
    connect(d, &QDialog::accepted, this, [d, &eleccion] { eleccion = d->eleccion(); });
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    if (!yo || r != QDialog::Accepted) co_return;
    guardando_ = true;
    pintarPanel();
    QString error;
    const QString prefijo = QStringLiteral("Error al actualizar cobro: ");
    // The amount travels as the text the user typed; it is not parsed here. A failure comes back
    // as an empty result, with the message written to error.
    auto tarea = controlador_.registrarCobro(factura_, eleccion.estado, eleccion.importe,
                                             eleccion.fecha, eleccion.metodo, prefijo, &error);
    const std::optional<documentos::Cobro> cobro = co_await std::move(tarea);
    if (!yo) co_return;
    guardando_ = false;
    if (cobro) {
        // Taken from what the controller returns and not from the dialog's choice, so the panel
        // shows the recorded values. A result without a method leaves the previous one in place.
        estado_ = cobro->estado;
        monto_ = cobro->importe;
        fecha_ = cobro->fecha;
        if (cobro->metodo) metodo_ = cobro->metodo;
        pintarPanel();
        // Reloads the report behind while the sheet stays open with its panel already updated.
        Q_EMIT recargar();
        co_return;
    }
    // After a failure the state fields have not been touched, so this simply brings back the panel
    // as it was before saving.
    pintarPanel();
    mostrarAviso(this, error, 4000);
}

// Confirms with the user, has the controller create the corrective invoice and closes the sheet if
// that works. The guard covers a repeated click and a sheet that has not been cleared by
// comprobar.
QCoro::Task<void> FacturaDetalleSheet::crearRectificativa() {
    if (rectificando_ || !puedeRectificar_) co_return;
    QPointer<FacturaDetalleSheet> yo(this);
    QPointer<DialogoRedondeado> d = new DialogoRedondeado(this, 16);
    d->setObjectName(QStringLiteral("confirmarRectificativa"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(440);
    d->contenido()->addWidget(etiqueta(QStringLiteral("Crear factura rectificativa"), d, 17, 800));
    auto *texto =
        etiqueta(QStringLiteral("Se emitirá una nueva factura con los mismos conceptos pero "
                                "con importes negativos, anulando económicamente a ") +
                     QString::fromStdString(factura_.numero) + QStringLiteral("."),
                 d, 13);
    texto->setWordWrap(true);
    d->contenido()->addWidget(texto);
    auto *aviso =
        etiqueta(QStringLiteral("⚠  Conforme a Verifactu, la factura original quedará marcada "
                                "como rectificada y no podrá modificarse. Esta acción es "
                                "irreversible."),
                 d, 12, 500,
                 QStringLiteral("background: #FFF3CD; border: 1px solid #D97706;"
                                " color: #92400E; border-radius: 8px; padding: 10px;"));
    aviso->setWordWrap(true);
    d->contenido()->addWidget(aviso);
    auto *fila = new QHBoxLayout;
    fila->addStretch();
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), d);
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    cancelar->setObjectName(QStringLiteral("cancelarRectificativa"));
    connect(cancelar, &QPushButton::clicked, d, &QDialog::reject);
    auto *crear = botonLleno(QStringLiteral("Crear rectificativa"), kCoral, d);
    crear->setObjectName(QStringLiteral("crearRectificativa"));
    connect(crear, &QPushButton::clicked, d, &QDialog::accept);
    fila->addWidget(cancelar);
    fila->addWidget(crear);
    d->contenido()->addLayout(fila);
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    if (!yo || r != QDialog::Accepted) co_return;
    // Set after the confirmation, so cancelling the dialog leaves the button as it was.
    rectificando_ = true;
    pintarBotones();
    // Taken before the wait because the success notice is shown on the parent: the sheet closes
    // first and could not display it. The QPointer covers the parent disappearing too.
    QPointer<QWidget> informe = parentWidget();
    QString error;
    std::optional<Documento> nueva;
    try {
        auto tarea = controlador_.rectificar(factura_);
        nueva = co_await std::move(tarea);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    if (nueva) {
        // The report is told to reload while the sheet is still open; accept() then closes it,
        // which also leads to its deletion.
        Q_EMIT recargar();
        accept();
        if (informe)
            mostrarAviso(informe,
                         QStringLiteral("Rectificativa ") + QString::fromStdString(nueva->numero) +
                             QStringLiteral(" creada"),
                         4000);
        co_return;
    }
    // The sheet stays open after a failure and the button is enabled again, so the user can retry.
    rectificando_ = false;
    pintarBotones();
    mostrarAviso(this, QStringLiteral("Error al crear rectificativa: ") + error, 4000);
}

// Hands the invoice to the print callback and blocks the button until it ends. Without a callback
// the click does nothing, and an error is reported on the sheet, which stays open.
QCoro::Task<void> FacturaDetalleSheet::imprimir() {
    if (imprimiendo_ || !acciones_.imprimir) co_return;
    QPointer<FacturaDetalleSheet> yo(this);
    imprimiendo_ = true;
    pintarBotones();
    QString error;
    try {
        QCoro::Task<void> impresion = acciones_.imprimir(this, factura_);
        co_await std::move(impresion);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    imprimiendo_ = false;
    pintarBotones();
    if (!error.isEmpty()) mostrarAviso(this, QStringLiteral("Error al imprimir: ") + error, 4000);
}

// --- the collection dialog ------------------------------------------------------------------

DialogoEstadoCobro::DialogoEstadoCobro(double total, Eleccion inicial, QWidget *parent)
    : DialogoRedondeado(parent, 16), total_(total), e_(std::move(inicial)) {
    // e_ is the single state of the dialog: the chips and fields write to it, and pintar shows it.
    // The caller reads it on acceptance, so cancelling needs nothing undone.
    setObjectName(QStringLiteral("dialogoEstadoCobro"));
    setMinimumWidth(420);
    auto *c = contenido();
    c->addWidget(etiqueta(QStringLiteral("Estado de cobro"), this, 17, 800));
    auto *estados = new QHBoxLayout;
    // The states a user may set by hand; devuelta is not offered. The sheet does not open this
    // dialog for a returned invoice either.
    const std::vector<std::pair<EstadoCobro, QString>> opciones{
        {EstadoCobro::pendiente, QStringLiteral("Pendiente")},
        {EstadoCobro::parcial, QStringLiteral("Parcial")},
        {EstadoCobro::cobrado, QStringLiteral("Cobrado")}};
    for (const auto &[e, nombre] : opciones) {
        auto *b = chip(nombre, colorEstado(e), e == e_.estado, this);
        b->setObjectName(QStringLiteral("estado_") + QString::fromUtf8(texto(e).data()));
        // A plain copy for the lambda, since C++17 does not allow capturing a structured binding.
        const EstadoCobro estado = e;
        connect(b, &QPushButton::clicked, this, [this, estado] {
            e_.estado = estado;
            // "Cobrado" fills in the full total and "Pendiente" empties the amount. "Parcial"
            // leaves it as it is, so an amount typed earlier is still there when the field
            // appears.
            if (estado == EstadoCobro::cobrado) {
                e_.importe = formatearFijo(total_, 2);
                e_.fecha = momentoActual();
            } else if (estado == EstadoCobro::pendiente) {
                e_.importe.clear();
            }
            // importe_ is created further down, but this code runs on a click, when the
            // constructor has long finished.
            importe_->setText(e_.importe);
            pintar();
        });
        chipsEstado_.emplace_back(e, b);
        estados->addWidget(b, 1);
    }
    c->addLayout(estados);

    parcial_ = new QWidget(this);
    auto *pv = new QVBoxLayout(parcial_);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->addWidget(etiqueta(QStringLiteral("Importe cobrado"), parcial_, 12, 800));
    auto *fila = new QHBoxLayout;
    importe_ = new QLineEdit(e_.importe, parcial_);
    importe_->setObjectName(QStringLiteral("importeCobro"));
    importe_->setPlaceholderText(QStringLiteral("0,00"));
    importe_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited reports typing by the user and not setText, so the chips can write the field
    // without this handler running in turn.
    connect(importe_, &QLineEdit::textEdited, this, [this](const QString &t) { e_.importe = t; });
    fila->addWidget(importe_, 1);
    fila->addWidget(etiqueta(QStringLiteral("€"), parcial_, 14, 700));
    pv->addLayout(fila);
    pv->addWidget(etiqueta(QStringLiteral("Total factura: ") + euros(total), parcial_, 11, 400));
    c->addWidget(parcial_);

    metodos_ = new QWidget(this);
    auto *mv = new QVBoxLayout(metodos_);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->addWidget(etiqueta(QStringLiteral("Método de pago"), metodos_, 12, 800));
    auto *mh = new QHBoxLayout;
    for (const char *m : {"efectivo", "tarjeta", "transferencia"}) {
        // The key is what is stored in e_.metodo; etiquetaMetodo supplies the text the user sees.
        auto *b = chip(etiquetaMetodo(m), kVioleta, e_.metodo == m, metodos_);
        b->setObjectName(QStringLiteral("metodo_") + QString::fromLatin1(m));
        const std::string clave = m;
        connect(b, &QPushButton::clicked, this, [this, clave] {
            e_.metodo = clave;
            pintar();
        });
        chipsMetodo_.emplace_back(clave, b);
        mh->addWidget(b, 1);
    }
    mv->addLayout(mh);
    c->addWidget(metodos_);

    fecha_ = new QWidget(this);
    auto *fv = new QVBoxLayout(fecha_);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->addWidget(etiqueta(QStringLiteral("Fecha de cobro"), fecha_, 12, 800));
    auto *fe = new QDateEdit(e_.fecha.toLocalTime().date(), fecha_);
    fe->setObjectName(QStringLiteral("fechaCobro"));
    fe->setCalendarPopup(true);
    fe->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    fe->setMinimumDate(QDate(2020, 1, 1));
    // The latest date allowed is tomorrow: at 15:00 on 10 June, adding 24 hours gives 11 June.
    fe->setMaximumDate(momentoActual().addSecs(24 * 3600).toLocalTime().date());
    // The picker handles days, so the time already in e_.fecha is carried over: choosing 3 June
    // when it held 10 June 15:30 gives 3 June 15:30.
    connect(fe, &QDateEdit::dateChanged, this,
            [this](const QDate &dia) { e_.fecha = QDateTime(dia, e_.fecha.toLocalTime().time()); });
    fv->addWidget(fe);
    c->addWidget(fecha_);

    auto *botones = new QHBoxLayout;
    botones->addStretch();
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelarCobro"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    auto *guardar = botonLleno(QStringLiteral("Guardar"), QColor(0x059669), this);
    guardar->setObjectName(QStringLiteral("guardarCobro"));
    connect(guardar, &QPushButton::clicked, this, &QDialog::accept);
    botones->addWidget(cancelar);
    botones->addWidget(guardar);
    c->addLayout(botones);
    // Called at the end because it hides or shows the three blocks built above.
    pintar();
}

// Setting each chip from e_ makes the choice exclusive: the chosen one is checked and the others
// are cleared, whatever the click itself did to the button.
void DialogoEstadoCobro::pintar() {
    for (auto &[e, b] : chipsEstado_) b->setChecked(e == e_.estado);
    for (auto &[m, b] : chipsMetodo_) b->setChecked(m == e_.metodo);
    // Part payments ask for amount and method, full ones for method and date, and pending ones for
    // nothing more. adjustSize then fits the dialog to the blocks left visible.
    parcial_->setVisible(e_.estado == EstadoCobro::parcial);
    metodos_->setVisible(e_.estado != EstadoCobro::pendiente);
    fecha_->setVisible(e_.estado == EstadoCobro::cobrado);
    adjustSize();
}

}  // namespace qx
