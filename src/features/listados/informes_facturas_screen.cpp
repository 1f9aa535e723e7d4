/*
 * Shows the invoices of one period as month groups of clickable cards under a strip of totals, on
 * the frame that ListadoScreen supplies. recargar() hands the period limits and the chosen series
 * to the controller; pintar() then writes the totals from the controller's documents and passes on
 * to the base class, while pintarLista() rebuilds the cards from filtrados(). A search repaints
 * only the list, so the totals keep describing the whole period, and the PDF takes the searched
 * rows. The strip must exist before the first pintar(), which reads its labels.
 */
#include "features/listados/informes_facturas_screen.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "features/listados/factura_detalle_sheet.h"
#include "sesion/router/rutas.h"
#include "shared/printing/informes_pdf.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/qx_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace qx {

using namespace listado;

namespace {

// One invoice of the report.
QWidget *tarjetaFactura(const Documento &d, QWidget *padre) {
    const QXTheme &t = QXTheme::de(padre);
    auto *w = new ZonaPulsable(padre);
    w->setObjectName(QStringLiteral("factura_") + QString::fromStdString(d.numero));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setCursor(Qt::PointingHandCursor);
    // Qt style sheets write the namespace separator "::" as "--". Naming the class in the selector
    // keeps the border and the radius off the labels inside the card.
    w->setStyleSheet(
        QStringLiteral("qx--listado--ZonaPulsable { background: %1; border: 1px solid %2;"
                       " border-radius: 12px; }")
            .arg(t.colores().surface.name(), rgba(t.colores().outline, 1)));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    // The badge background is violet at 12% opacity, so the letter's contrast is worked out
    // against that tint blended over the card's surface, which is the colour really seen behind
    // it.
    auto *f =
        crearEtiqueta(QStringLiteral("F"), w, 14, 800,
                      QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                          .arg(legibleSobre(kVioleta, pintadoSobre(t.colores().surface,
                                                                   conOpacidad(kVioleta, 0.12)))
                                   .name(),
                               rgba(kVioleta, 0.12)));
    f->setFixedSize(34, 34);
    f->setAlignment(Qt::AlignCenter);
    h->addWidget(f);
    auto *numero = new QVBoxLayout;
    numero->setSpacing(1);
    auto *num = crearEtiqueta(QString::fromStdString(d.numero), w, 13, 700);
    num->setMinimumWidth(110);
    numero->addWidget(num);
    numero->addWidget(crearEtiqueta(
        formatearFecha(d.fecha), w, 11, 400,
        QStringLiteral("color: %1;").arg(QXTheme::actual().colores().onSurfaceVariant.name())));
    h->addLayout(numero);
    auto *cliente = crearEtiqueta(QString::fromStdString(d.clienteNombre), w, 13, 500);
    cliente->setMinimumWidth(60);
    // The Ignored policy drops the name's own width from the layout's reckoning, so a long client
    // name cannot widen the card. The label takes what the other columns leave, through its
    // stretch of 1, and does not go below 60 pixels.
    cliente->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(cliente, 1);
    auto *bi = new QVBoxLayout;
    bi->setSpacing(1);
    auto *base = crearEtiqueta(
        QStringLiteral("Base: ") + formatearEuros(d.subtotal), w, 11, 400,
        QStringLiteral("color: %1;").arg(QXTheme::actual().colores().onSurfaceVariant.name()));
    base->setAlignment(Qt::AlignRight);
    auto *iva = crearEtiqueta(
        QStringLiteral("IVA: ") + formatearEuros(d.totalIva), w, 11, 400,
        QStringLiteral("color: %1;").arg(QXTheme::actual().colores().onSurfaceVariant.name()));
    iva->setAlignment(Qt::AlignRight);
    bi->addWidget(base);
    bi->addWidget(iva);
    h->addLayout(bi);
    auto *der = new QVBoxLayout;
    der->setSpacing(3);
    auto *total =
        crearEtiqueta(formatearEuros(d.total), w, 15, 800,
                      QStringLiteral("color: %1;")
                          .arg(legibleSobre(kVioleta, t.colores().surfaceContainerHighest).name()));
    total->setAlignment(Qt::AlignRight);
    der->addWidget(total);
    // A partly collected invoice also shows how much has come in: with 40 collected out of 100,
    // the state's label is followed by the 40 formatted as euros in parentheses. Other states show
    // the label alone.
    QString estado = etiquetaEstado(d.estadoCobro);
    if (d.estadoCobro == EstadoCobro::parcial)
        estado += QStringLiteral(" (") + formatearEuros(d.montoCobrado) + QStringLiteral(")");
    auto *pill = crearInsignia(estado, colorEstado(d.estadoCobro), w, 11);
    pill->setObjectName(QStringLiteral("estadoFactura"));
    der->addWidget(pill, 0, Qt::AlignRight);
    h->addLayout(der);
    return w;
}

}  // namespace

// --- the report ------------------------------------------------------------------------

namespace {

MarcoListado marcoInforme() {
    MarcoListado m;
    m.nombre = QStringLiteral("Informe");
    m.nombreLista = QStringLiteral("listaFacturas");
    m.insignia = QStringLiteral("Facturas");
    m.color = kVioleta;
    m.filtrosConTitulo = true;
    m.margenLista = 10;
    m.vacio = QStringLiteral("Sin facturas en este periodo");
    m.pxVacio = 15;
    m.prefijoArchivo = QStringLiteral("facturas_");
    m.tituloGuardar = QStringLiteral("Guardar informe de facturas");
    return m;
}

}  // namespace

// The order matters: construirResumen() fills resumen_ and valores_, which the closing pintar()
// uses. That first paint belongs here and not in the base constructor, because a virtual call made
// there would not reach this class's overrides.
InformesFacturasScreen::InformesFacturasScreen(ContextoApp &app, AccionesListado acciones,
                                               QWidget *parent)
    : ListadoScreen(app, TipoDocumento::factura, std::move(acciones), marcoInforme(), parent) {
    setObjectName(QStringLiteral("InformesFacturasScreen"));
    anadirSobreLista(construirResumen());
    auto *nueva = crearBoton(QStringLiteral("+  Nueva factura"), kVioleta, this);
    nueva->setObjectName(QStringLiteral("nuevaFactura"));
    connect(nueva, &QPushButton::clicked, this, [this] {
        // Raised before the push, so the flag is already set if the router signals the change
        // during the call.
        esperandoEditor_ = true;
        app_.router.push(rutas::con(rutas::kDocumentoNuevo, QStringLiteral("factura")));
    });
    fijarBotonNuevo(nueva);
    // Back from the editor opened here: the report reloads.
    connect(&app_.router, &AppRouter::ubicacionCambiada, this, [this] {
        // Both conditions are needed. While another page is current the flag stays up, so going to
        // the editor does not use it up; and a return from some page not opened by this button
        // finds it down and does not reload. It is lowered before recargar(), so one visit to the
        // editor gives one reload.
        if (esperandoEditor_ && app_.router.paginaActual() == this) {
            esperandoEditor_ = false;
            recargar();
        }
    });
    pintar();
}

// The totals of the period in a strip that scrolls sideways.
QWidget *InformesFacturasScreen::construirResumen() {
    // The height is fixed and the vertical bar is off, so a narrow window can only move the strip
    // sideways and the list below keeps its place.
    auto *scrollResumen = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    scrollResumen->setObjectName(QStringLiteral("resumenInforme"));
    scrollResumen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollResumen->setFixedHeight(58);
    auto *tiras = new QWidget(scrollResumen);
    auto *th = new QHBoxLayout(tiras);
    th->setContentsMargins(12, 6, 12, 6);
    th->setSpacing(18);
    // The order of these tiles is a contract with pintar(), which pairs its texts with the labels
    // by index. A tile added, removed or moved here needs the same change there.
    const std::vector<std::pair<QString, QColor>> tiles{
        {QStringLiteral("Total facturado"), kVioleta},
        {QStringLiteral("Facturas"), QColor(0x1A916E)},
        {QStringLiteral("Cobrado"), QColor(0x059669)},
        {QStringLiteral("Pendiente"), kAmbar},
        {QStringLiteral("Base imponible"), kCoral},
        {QStringLiteral("IVA"), QXTheme::de(this).colores().onSurfaceVariant}};
    const QColor fondoTiras = QXTheme::de(this).colores().surfaceContainerHighest;
    for (const auto &[caption, color] : tiles) {
        auto *tile = new QVBoxLayout;
        tile->setSpacing(0);
        // Created empty: the figures arrive with pintar(). The tile's colour is adjusted to stay
        // readable on the strip's background.
        auto *valor =
            crearEtiqueta(QString(), tiras, 13, 800,
                          QStringLiteral("color: %1;").arg(legibleSobre(color, fondoTiras).name()));
        valor->setObjectName(QStringLiteral("resumen_") + caption);
        valores_.push_back(valor);
        tile->addWidget(valor);
        tile->addWidget(crearEtiqueta(
            caption, tiras, 10, 400,
            QStringLiteral("color: %1;").arg(QXTheme::de(this).colores().onSurfaceVariant.name())));
        th->addLayout(tile);
    }
    // Takes up the spare width, so the tiles stay together at the left when the strip is wider
    // than they are.
    th->addStretch();
    scrollResumen->setWidget(tiras);
    resumen_ = scrollResumen;
    return resumen_;
}

// With no series chosen the optional stays empty. The search text is not sent, since filtrados()
// applies it in memory. The load is started without being awaited, so code after this call cannot
// count on the new documents being there.
void InformesFacturasScreen::recargar() {
    std::optional<std::string> serie;
    if (series_->serie()) serie = series_->serie()->toStdString();
    sinEsperar(controlador_->cargar(filtro_->filtro().limites(), std::move(serie)));
}

// Filters what the controller already holds and returns copies, so typing in the search box needs
// no new read.
std::vector<Documento> InformesFacturasScreen::filtrados() const {
    return listados::filtrar(controlador_->documentos(), buscador_->text());
}

QString InformesFacturasScreen::tituloFiltro() const { return filtro_->filtro().leyenda(); }

void InformesFacturasScreen::pintar() {
    const auto &docs = controlador_->documentos();
    // Hidden only when the period itself has no invoices; a search without matches leaves the
    // strip in view with the period's totals.
    resumen_->setVisible(!docs.empty());
    const listados::TotalesInforme t = listados::totalesInforme(docs);
    const std::vector<QString> textos{formatearEuros(t.facturado), QString::number(t.facturas),
                                      formatearEuros(t.cobrado),   formatearEuros(t.pendiente),
                                      formatearEuros(t.base),      formatearEuros(t.iva)};
    // The loop is bounded by the labels, so textos must have at least as many entries as there are
    // tiles: index 0 is the invoiced total, index 5 the IVA.
    for (size_t i = 0; i < valores_.size(); ++i) valores_[i]->setText(textos[i]);
    ListadoScreen::pintar();
}

void InformesFacturasScreen::pintarLista() {
    // During a load the list is left as it is, so it neither flashes the empty view nor shows
    // documents about to be replaced.
    if (controlador_->cargando()) return;
    vaciarLista();
    const std::vector<Documento> docs = filtrados();
    // Reached both when the period has no invoices and when the search matches none.
    if (docs.empty()) {
        mostrar(Vista::vacia);
        return;
    }
    for (const listados::GrupoMes &g : listados::gruposPorMes(docs)) anadirGrupo(g);
    // Absorbs the leftover height, so a few cards stay at the top instead of spreading out.
    lista_->addStretch();
    mostrar(Vista::lista);
}

// A month's heading with its count and total, then its invoices.
void InformesFacturasScreen::anadirGrupo(const listados::GrupoMes &g) {
    QWidget *interior = lista_->parentWidget();
    auto *cab = new QWidget(interior);
    cab->setObjectName(QStringLiteral("grupoMes"));
    auto *ch = new QHBoxLayout(cab);
    ch->setContentsMargins(2, 8, 2, 2);
    ch->addWidget(
        crearEtiqueta(g.titulo(), cab, 12, 800,
                      QStringLiteral("color: %1; letter-spacing: 0.6px;")
                          .arg(legibleSobre(kVioleta, QXTheme::actual().colores().fondo).name())));
    ch->addWidget(divisor(cab), 1);
    auto *res = crearEtiqueta(
        g.resumen(), cab, 11, 600,
        QStringLiteral("color: %1;").arg(QXTheme::actual().colores().onSurfaceVariant.name()));
    res->setObjectName(QStringLiteral("resumenMes"));
    ch->addWidget(res);
    lista_->addWidget(cab);
    for (const Documento &d : g.documentos) {
        QWidget *tarjeta = tarjetaFactura(d, interior);
        // The cast relies on tarjetaFactura() building a ZonaPulsable, although it returns a
        // QWidget. The invoice is captured by value because the group it comes from is a temporary
        // of pintarLista(), gone long before a click.
        connect(static_cast<ZonaPulsable *>(tarjeta), &ZonaPulsable::pulsada, this,
                [this, d] { abrirDetalle(d); });
        lista_->addWidget(tarjeta);
    }
}

// The sheet deletes itself on closing, so no pointer to it is kept. It works on this screen's
// controller and asks for a fresh read through its recargar signal.
void InformesFacturasScreen::abrirDetalle(const Documento &d) {
    auto *hoja = new FacturaDetalleSheet(d, *controlador_, acciones_, window());
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    connect(hoja, &FacturaDetalleSheet::recargar, this, [this] { recargar(); });
    hoja->abrir();
}

// Nothing is awaited here, as the period's invoices are already in memory; the report therefore
// holds the rows left by the search at the moment of exporting.
QCoro::Task<std::vector<Documento>> InformesFacturasScreen::documentosDelInforme() {
    co_return filtrados();
}

QByteArray InformesFacturasScreen::generarInforme(const std::vector<Documento> &docs,
                                                  const QString &empresa,
                                                  const QString &titulo) const {
    // The moment is taken when the PDF is generated, not when the documents were loaded.
    return generarFacturasPdf(docs, empresa, titulo, momentoActual());
}

}  // namespace qx
