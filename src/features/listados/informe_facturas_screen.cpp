#include "features/listados/informe_facturas_screen.h"

#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "features/listados/factura_detalle_sheet.h"
#include "shared/printing/informes_pdf.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/filtro_periodo.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_progreso.h"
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

#include <algorithm>
#include <cmath>
#include <map>

namespace qx {

using namespace listado;

namespace {

const QColor kCian(0x0891B2);

// One invoice of the report.
QWidget *tarjetaFactura(const Documento &d, QWidget *padre) {
    const QXTheme &t = QXTheme::de(padre);
    const QColor tinta = t.colores().onSurface;
    auto *w = new ZonaPulsable(padre);
    w->setObjectName(QStringLiteral("factura_") + QString::fromStdString(d.numero));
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
    cliente->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(cliente, 1);
    auto *bi = new QVBoxLayout;
    bi->setSpacing(1);
    auto *base = etiqueta(QStringLiteral("Base: ") + formatearEuros(d.subtotal), w, 11, 400,
                          QStringLiteral("color: %1;").arg(rgba(tinta, 0.6)));
    base->setAlignment(Qt::AlignRight);
    auto *iva = etiqueta(QStringLiteral("IVA: ") + formatearEuros(d.totalIva), w, 11, 400,
                         QStringLiteral("color: %1;").arg(rgba(tinta, 0.6)));
    iva->setAlignment(Qt::AlignRight);
    bi->addWidget(base);
    bi->addWidget(iva);
    h->addLayout(bi);
    auto *der = new QVBoxLayout;
    der->setSpacing(3);
    auto *total = etiqueta(formatearEuros(d.total), w, 15, 800,
                           QStringLiteral("color: %1;").arg(kVioleta.name()));
    total->setAlignment(Qt::AlignRight);
    der->addWidget(total);
    QString estado = etiquetaEstado(d.estadoCobro);
    if (d.estadoCobro == EstadoCobro::parcial)
        estado += QStringLiteral(" (") + formatearEuros(d.montoCobrado) + QStringLiteral(")");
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
    connect(buscador_, &QLineEdit::textChanged, this, [this] { pintarLista(); });
    h->addWidget(buscador_, 1);
    h->addWidget(insignia(QStringLiteral("Facturas"), kVioleta, cabecera));
    pdf_ = botonTexto(QStringLiteral("PDF"), kVioleta, cabecera);
    pdf_->setObjectName(QStringLiteral("botonPdf"));
    pdf_->setIcon(iconoPdf(kVioleta));
    connect(pdf_, &QPushButton::clicked, this, [this] { sinEsperar(exportarPdf()); });
    h->addWidget(pdf_);
    auto *spin = new IndicadorCircular(18, cabecera);
    spin->setColor(kVioleta);
    exportando_ = spin;
    exportando_->hide();
    h->addWidget(exportando_);
    v->addWidget(cabecera);
    v->addWidget(divisor(this));

    v->addWidget(construirFiltros());
    v->addWidget(divisor(this));

    v->addWidget(construirResumen());

    v->addWidget(construirPila(), 1);

    nueva_ = botonLleno(QStringLiteral("+  Nueva factura"), kVioleta, this);
    nueva_->setObjectName(QStringLiteral("nuevaFactura"));
    connect(nueva_, &QPushButton::clicked, this, [this] {
        esperandoEditor_ = true;
        app_.router.push(QStringLiteral("/documento/nuevo/factura"));
    });
    // Back from the editor opened here: the report reloads.
    connect(&app_.router, &AppRouter::ubicacionCambiada, this, [this] {
        if (esperandoEditor_ && app_.router.paginaActual() == this) {
            esperandoEditor_ = false;
            recargar();
        }
    });

    connect(controlador_, &ListadoControlador::cambiado, this, [this] { pintar(); });
    pintar();
    QTimer::singleShot(0, this, [this] { sinEsperar(abrir()); });
}

// The period and, with more than one, the series.
QWidget *InformesFacturasScreen::construirFiltros() {
    auto *filtros = new QWidget(this);
    auto *fv = new QVBoxLayout(filtros);
    fv->setContentsMargins(12, 6, 12, 6);
    fv->setSpacing(6);
    filtro_ = new FiltroPeriodoWidget;
    fv->addWidget(new GrupoFiltro(QStringLiteral("PERÍODO"), kVioleta, filtro_, filtros));
    series_ = new GrupoSeries;
    grupoSeries_ = new GrupoFiltro(QStringLiteral("SERIE"), kCian, series_, filtros);
    grupoSeries_->hide();
    fv->addWidget(grupoSeries_);
    connect(filtro_, &FiltroPeriodoWidget::cambiado, this, [this] { recargar(); });
    connect(series_, &GrupoSeries::cambiada, this, [this] { recargar(); });
    return filtros;
}

// The totals of the period in a strip that scrolls sideways.
QWidget *InformesFacturasScreen::construirResumen() {
    const QColor tinta = QXTheme::de(this).colores().onSurface;
    auto *scrollResumen = new QScrollArea(this);
    scrollResumen->setObjectName(QStringLiteral("resumenInforme"));
    scrollResumen->setFrameShape(QFrame::NoFrame);
    scrollResumen->setWidgetResizable(true);
    scrollResumen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollResumen->setFixedHeight(58);
    auto *tiras = new QWidget(scrollResumen);
    auto *th = new QHBoxLayout(tiras);
    th->setContentsMargins(12, 6, 12, 6);
    th->setSpacing(18);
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
    return resumen_;
}

// Loading, the invoices by month, or the empty state.
QWidget *InformesFacturasScreen::construirPila() {
    const QColor tinta = QXTheme::de(this).colores().onSurface;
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
    return pila_;
}

void InformesFacturasScreen::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    nueva_->adjustSize();
    nueva_->move(width() - nueva_->width() - 20, height() - nueva_->height() - 20);
    nueva_->raise();
}

QCoro::Task<void> InformesFacturasScreen::abrir() {
    QPointer<InformesFacturasScreen> yo(this);
    const int anio = momentoActual().toLocalTime().date().year();
    auto anios = controlador_->anios(anio);
    auto series = controlador_->cargarSeries();
    std::vector<int> lista = co_await std::move(anios);
    co_await std::move(series);
    if (!yo) co_return;
    filtro_->fijarAnios(std::move(lista));
    std::vector<QString> s;
    for (const auto &x : controlador_->series()) s.push_back(QString::fromStdString(x));
    grupoSeries_->setVisible(s.size() > 1);
    series_->fijarSeries(std::move(s));
    recargar();
}

void InformesFacturasScreen::recargar() {
    std::optional<std::string> serie;
    if (series_->serie()) serie = series_->serie()->toStdString();
    sinEsperar(controlador_->cargar(filtro_->filtro().limites(), std::move(serie)));
}

std::vector<Documento> InformesFacturasScreen::filtrados() const {
    return listados::filtrar(controlador_->documentos(), buscador_->text());
}

QString InformesFacturasScreen::tituloFiltro() const { return filtro_->filtro().leyenda(); }

void InformesFacturasScreen::pintar() {
    const auto &docs = controlador_->documentos();
    pdf_->setVisible(!docs.empty() && !exportandoPdf_);
    exportando_->setVisible(exportandoPdf_);
    resumen_->setVisible(!docs.empty());
    const listados::TotalesInforme t = listados::totalesInforme(docs);
    const std::vector<QString> textos{formatearEuros(t.facturado), QString::number(t.facturas),
                                      formatearEuros(t.cobrado),   formatearEuros(t.pendiente),
                                      formatearEuros(t.base),      formatearEuros(t.iva)};
    for (size_t i = 0; i < valores_.size(); ++i) valores_[i]->setText(textos[i]);
    if (controlador_->cargando()) {
        pila_->setCurrentIndex(0);
        return;
    }
    pintarLista();
}

void InformesFacturasScreen::pintarLista() {
    if (controlador_->cargando()) return;
    while (QLayoutItem *item = lista_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const std::vector<Documento> docs = filtrados();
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
            connect(static_cast<ZonaPulsable *>(tarjeta), &ZonaPulsable::pulsada, this,
                    [this, d] { abrirDetalle(d); });
            lista_->addWidget(tarjeta);
        }
    }
    lista_->addStretch();
    pila_->setCurrentIndex(1);
}

void InformesFacturasScreen::abrirDetalle(const Documento &d) {
    auto *hoja = new FacturaDetalleSheet(d, *controlador_, acciones_, window());
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    connect(hoja, &FacturaDetalleSheet::recargar, this, [this] { recargar(); });
    hoja->abrir();
}

QCoro::Task<void> InformesFacturasScreen::exportarPdf() {
    QPointer<InformesFacturasScreen> yo(this);
    const std::vector<Documento> docs = filtrados();
    if (docs.empty() || exportandoPdf_) co_return;
    exportandoPdf_ = true;
    pintar();
    QString error;
    try {
        const QString empresa =
            QString::fromStdString(app_.sesion.tenantConfig.value().nombreEmpresa).trimmed();
        const QString titulo = tituloFiltro();
        const QByteArray pdf =
            generarFacturasPdf(docs, empresa.isEmpty() ? QStringLiteral("Mi empresa") : empresa,
                               titulo, momentoActual());
        const QString propuesto = nombreArchivoPeriodo(QStringLiteral("facturas_"), titulo);
        const QString tituloDialogo = QStringLiteral("Guardar informe de facturas");
        QString elegida;
        if (acciones_.elegirRuta) {
            QCoro::Task<QString> dialogo = acciones_.elegirRuta(this, tituloDialogo, propuesto);
            elegida = co_await std::move(dialogo);
        }
        guardarExportacion(yo, elegida, pdf);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    if (!error.isEmpty())
        mostrarAviso(this, QStringLiteral("Error al generar PDF: ") + error, 4000);
    exportandoPdf_ = false;
    pintar();
}

}  // namespace qx
