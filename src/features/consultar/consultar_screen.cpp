/*
 * Runs the document search page: the controls write into one set of filters, and a search reads it
 * and repaints the count, the list or the empty state. Chips, dates and the clear buttons change
 * filtros_, call pintarFiltros and then lanzarBusqueda, while typing goes through the pausa_ timer
 * first. buscar is a coroutine, so several can be waiting at once, and generacion_ decides which
 * one may store its answer. Both painting methods use the widgets directly, so construir has to
 * run before either.
 */
#include "features/consultar/consultar_screen.h"

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "features/comun/barra_pagina.h"
#include "features/consultar/doc_card.h"
#include "features/consultar/selector_fecha.h"
#include "shared/models/estados.h"
#include "shared/services/log_service.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

constexpr QRgb kNaranja = 0xFFE8533A;

// The icon drawn once at twice its size, as this screen shows it.
QPixmap pixmap(Icono d, const QColor &color, int px) {
    // For px = 20 the pixmap holds 40 x 40 device pixels. The ratio is set before the painter
    // opens, so the drawing below still works in 0 to 20 coordinates.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(px, px) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    pintarIcono(p, d, QRectF(0, 0, px, px), color);
    return pm;
}

QIcon iconoDibujo(Icono d, const QColor &color, int px = 20) { return QIcon(pixmap(d, color, px)); }

// A colour for a Qt style sheet, where an integer alpha runs from 0 to 255, not from 0 to 1 as in
// CSS.
QString rgba(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// A date bound: its icon, "Desde"/"Hasta" or the date, in orange once set.
void pintarBotonFecha(QPushButton *b, Icono dibujo, const QString &nombre,
                      const std::optional<QDate> &fecha) {
    const QXTheme &tema = QXTheme::de(b);
    const QColor color = fecha ? QColor::fromRgba(kNaranja) : tema.colores().onSurface;
    b->setText(fecha ? formatearDia(*fecha) : nombre);
    b->setIcon(iconoDibujo(dibujo, color, 18));
    // The whole sheet is replaced on each call, so a bound that is cleared goes back to the plain
    // border and weight with nothing left over from its orange state.
    b->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: 1px solid %3; "
            "border-radius: 10px; padding: 8px 12px; text-align: left; font-weight: %4; }")
            .arg(rgba(tema.rellenoCampo()), rgba(color),
                 rgba(fecha ? conOpacidad(color, 0.6) : tema.colores().outline),
                 fecha ? QStringLiteral("600") : QStringLiteral("400")));
}

}  // namespace

// Built once and kept for the whole run. The order matters beyond the display: pintarFiltros pairs
// entry i with botonesChip_[i].
const std::vector<ConsultarScreen::Chip> &ConsultarScreen::chips() {
    static const std::vector<Chip> lista{
        {"Todos", std::nullopt},   {"Facturas", "factura"},
        {"Albaranes", "albaran"},  {"Presupuestos", "presupuesto"},
        {"Proformas", "proforma"}, {"P. capitulados", "capitulado"},
    };
    return lista;
}

// The text field is connected last, so nothing done to it while building can start the typing
// pause. The first search goes out with empty filters and puts the page in its loading state
// before any answer arrives.
ConsultarScreen::ConsultarScreen(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("ConsultarScreen"));
    pausa_.setSingleShot(true);
    pausa_.setInterval(kPausaMs);
    connect(&pausa_, &QTimer::timeout, this, &ConsultarScreen::lanzarBusqueda);
    construir();
    pintarFiltros();
    pintarResultados();
    lanzarBusqueda();
    connect(campo_, &QLineEdit::textChanged, this, &ConsultarScreen::alCambiarTexto);
}

ConsultarScreen::~ConsultarScreen() { pausa_.stop(); }

void ConsultarScreen::construir() {
    const QXTheme &tema = QXTheme::de(this);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    // Header.
    auto *barra = new BarraPagina(app_.router, this);
    barra->atras(QStringLiteral("volver"));
    barra->titulo(QStringLiteral("Consultar documentos"), QStringLiteral("titulo"));
    spinner_ = new IndicadorCircular(20, barra);
    spinner_->setObjectName(QStringLiteral("spinner"));
    spinner_->setColor(QColor::fromRgba(kNaranja));
    barra->fila()->addWidget(spinner_);
    barra->colocar(raiz, false);

    auto *cuerpo = new QWidget(this);
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(16, 12, 16, 0);
    col->setSpacing(10);

    // Type chips, one scrolling row.
    col->addWidget(construirChips(cuerpo));

    // Search field.
    col->addWidget(construirBusqueda(cuerpo));

    // Date row.
    col->addLayout(construirFechas(cuerpo));

    recuento_ = new QLabel(cuerpo);
    recuento_->setObjectName(QStringLiteral("recuento"));
    recuento_->setFont(fuenteTexto(12));
    recuento_->setStyleSheet(
        QStringLiteral("color: %1;").arg(rgba(tema.colores().onSurfaceVariant)));
    col->addWidget(recuento_);

    // Results or the empty state.
    col->addWidget(construirResultados(cuerpo), 1);
    raiz->addWidget(cuerpo, 1);
}

// The type chips in a row that scrolls sideways.
QWidget *ConsultarScreen::construirChips(QWidget *cuerpo) {
    auto *filaChips = new QWidget;
    auto *chipsLayout = new QHBoxLayout(filaChips);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    chipsLayout->setSpacing(8);
    for (const Chip &c : chips()) {
        auto *b = crearChip(QString::fromUtf8(c.label), filaChips, QColor::fromRgba(kNaranja));
        b->setObjectName(QStringLiteral("chip_") +
                         QString::fromStdString(c.tipo.value_or("todos")));
        const auto tipo = c.tipo;
        connect(b, &QPushButton::clicked, this, [this, tipo] { elegirTipo(tipo); });
        chipsLayout->addWidget(b);
        botonesChip_.push_back(b);
    }
    chipsLayout->addStretch();
    auto *scrollChips = crearDesplazamiento(nullptr, cuerpo, Desplazamiento::libre);
    // The row was created without a parent; the scroll area takes ownership of it here.
    scrollChips->setWidget(filaChips);
    scrollChips->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollChips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured after the chips are in: with its zero margins, an empty row would give no height to
    // fix.
    scrollChips->setFixedHeight(filaChips->sizeHint().height() + 4);
    scrollChips->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    filaChips->setStyleSheet(QStringLiteral("background: transparent;"));
    return scrollChips;
}

// The text field with its clear button inside.
QWidget *ConsultarScreen::construirBusqueda(QWidget *cuerpo) {
    const QXTheme &tema = QXTheme::de(this);
    campo_ = new QLineEdit(cuerpo);
    campo_->setObjectName(QStringLiteral("busqueda"));
    marcarSinEdicion(campo_);
    campo_->setPlaceholderText(QStringLiteral("Buscar por cliente o número de documento…"));
    campo_->addAction(iconoDibujo(Icono::Lupa, tema.colores().onSurfaceVariant),
                      QLineEdit::LeadingPosition);
    campo_->setMinimumHeight(44);
    campo_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px; "
                       "padding: 0 8px; font-size: 14px; }")
            .arg(rgba(tema.rellenoCampo()), rgba(tema.colores().outline)));
    limpiarTexto_ = new QToolButton(campo_);
    limpiarTexto_->setObjectName(QStringLiteral("limpiarTexto"));
    limpiarTexto_->setIcon(iconoDibujo(Icono::Cerrar, tema.colores().onSurfaceVariant, 16));
    limpiarTexto_->setAutoRaise(true);
    limpiarTexto_->setCursor(Qt::PointingHandCursor);
    limpiarTexto_->setToolTip(QStringLiteral("Borrar"));
    // Clearing searches at once, so a pause still running from earlier typing is stopped or it
    // would launch a second search. The blocker keeps textChanged from starting a new pause, which
    // means alCambiarTexto does not run and the filter text and the button's visibility have to be
    // updated here.
    connect(limpiarTexto_, &QToolButton::clicked, this, [this] {
        pausa_.stop();
        {
            const QSignalBlocker bloqueo(campo_);
            campo_->clear();
        }
        filtros_.texto.clear();
        pintarFiltros();
        lanzarBusqueda();
    });
    // A layout set on the field itself: the stretch pushes the clear button to the right edge,
    // inside the border.
    auto *campoFila = new QHBoxLayout(campo_);
    campoFila->setContentsMargins(0, 0, 8, 0);
    campoFila->addStretch();
    campoFila->addWidget(limpiarTexto_);
    return campo_;
}

// From and to date buttons and the button that clears them.
QHBoxLayout *ConsultarScreen::construirFechas(QWidget *cuerpo) {
    const QXTheme &tema = QXTheme::de(this);
    auto *filaFechas = new QHBoxLayout;
    filaFechas->setSpacing(8);
    desde_ = new QPushButton(cuerpo);
    desde_->setObjectName(QStringLiteral("fechaDesde"));
    hasta_ = new QPushButton(cuerpo);
    hasta_->setObjectName(QStringLiteral("fechaHasta"));
    for (QPushButton *b : {desde_, hasta_}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(40);
        filaFechas->addWidget(b, 1);
    }
    connect(desde_, &QPushButton::clicked, this, [this] { sinEsperar(elegirFecha(true)); });
    connect(hasta_, &QPushButton::clicked, this, [this] { sinEsperar(elegirFecha(false)); });
    limpiarFechas_ = new QToolButton(cuerpo);
    limpiarFechas_->setObjectName(QStringLiteral("limpiarFechas"));
    limpiarFechas_->setIcon(iconoDibujo(Icono::Cerrar, tema.colores().error, 18));
    limpiarFechas_->setAutoRaise(true);
    limpiarFechas_->setToolTip(QStringLiteral("Quitar fechas"));
    connect(limpiarFechas_, &QToolButton::clicked, this, &ConsultarScreen::limpiarFechas);
    filaFechas->addWidget(limpiarFechas_);
    return filaFechas;
}

// The results list and the empty state, stacked.
QWidget *ConsultarScreen::construirResultados(QWidget *cuerpo) {
    const QXTheme &tema = QXTheme::de(this);
    // Page 0 is the scrolling list and page 1 the empty state; pintarResultados selects the list
    // by its index, so it has to be added first.
    cuerpo_ = new QStackedWidget(cuerpo);
    auto *scroll = crearDesplazamiento(nullptr, cuerpo_);
    scroll->setObjectName(QStringLiteral("listaResultados"));
    lista_ = new QWidget;
    lista_->setStyleSheet(QStringLiteral("background: transparent;"));
    listaLayout_ = new QVBoxLayout(lista_);
    listaLayout_->setContentsMargins(0, 0, 0, 16);
    listaLayout_->setSpacing(6);
    // This stretch stays as the last item for the life of the list. It keeps a few cards at the
    // top, and pintarResultados counts on it when it clears and refills the layout.
    listaLayout_->addStretch();
    scroll->setWidget(lista_);
    cuerpo_->addWidget(scroll);

    vacio_ = new QWidget(cuerpo_);
    vacio_->setObjectName(QStringLiteral("estadoVacio"));
    auto *v = new QVBoxLayout(vacio_);
    v->addStretch();
    vacioIcono_ = new QLabel(vacio_);
    vacioIcono_->setAlignment(Qt::AlignCenter);
    v->addWidget(vacioIcono_);
    vacioTitulo_ = crearEtiqueta(QString(), fuenteTexto(16, 600), tema.colores().onSurface, vacio_);
    vacioTitulo_->setObjectName(QStringLiteral("vacioTitulo"));
    vacioTitulo_->setAlignment(Qt::AlignCenter);
    v->addWidget(vacioTitulo_);
    vacioSubtitulo_ =
        crearEtiqueta(QString(), fuenteTexto(13), tema.colores().onSurfaceVariant, vacio_);
    vacioSubtitulo_->setObjectName(QStringLiteral("vacioSubtitulo"));
    vacioSubtitulo_->setAlignment(Qt::AlignCenter);
    v->addWidget(vacioSubtitulo_);
    v->addStretch(2);
    cuerpo_->addWidget(vacio_);
    return cuerpo_;
}

// Brings the filter controls in line with filtros_ and the text field. It starts no search, so
// callers that change a filter follow it with lanzarBusqueda.
void ConsultarScreen::pintarFiltros() {
    for (size_t i = 0; i < botonesChip_.size(); ++i) {
        const bool elegido = chips()[i].tipo == filtros_.tipo;
        QPushButton *b = botonesChip_[i];
        b->setProperty("elegido", elegido);
        b->setChecked(elegido);
    }
    limpiarTexto_->setVisible(!campo_->text().isEmpty());
    pintarBotonFecha(desde_, Icono::Calendario, QStringLiteral("Desde"), filtros_.desde);
    pintarBotonFecha(hasta_, Icono::Evento, QStringLiteral("Hasta"), filtros_.hasta);
    limpiarFechas_->setVisible(filtros_.desde || filtros_.hasta);
}

// Rebuilds the cards from resultados_ each time, also when a search starts, so the earlier results
// stay on view under the spinner until the new answer replaces them.
void ConsultarScreen::pintarResultados() {
    spinner_->setVisible(cargando_);
    const int n = int(resultados_.size());
    recuento_->setText(consulta::lineaRecuento(n, cargando_));

    // Stops at one item, the trailing stretch. takeAt hands over the layout item but does not
    // delete its widget, so both are deleted.
    while (listaLayout_->count() > 1) {
        QLayoutItem *item = listaLayout_->takeAt(0);
        delete item->widget();  // no card is on the call stack here
        delete item;
    }
    for (int i = 0; i < n; ++i) {
        // The route is worked out now and copied into the callback, so a tap does not depend on
        // resultados_, which a later search replaces.
        const QString ruta = consulta::rutaDestino(resultados_[size_t(i)]);
        auto *card = new DocCard(
            resultados_[size_t(i)], [this, ruta] { app_.router.push(ruta); }, lista_);
        // Inserting at i keeps the cards in result order and above the stretch: with three results
        // they take places 0, 1 and 2 and the stretch ends at 3.
        listaLayout_->insertWidget(i, card);
    }

    // While loading with nothing to show, the blank list stays up, because saying there are no
    // documents would be premature.
    if (n > 0 || cargando_) {
        cuerpo_->setCurrentIndex(0);
        return;
    }
    cuerpo_->setCurrentWidget(vacio_);
    const QColor tenue = conOpacidad(QXTheme::de(this).colores().onSurface, 0.35);
    // Looks at the field rather than filtros_.texto. Without any filter, an empty answer means
    // there is nothing to list, so the message changes and the advice about filters is hidden.
    const bool conFiltros =
        !campo_->text().isEmpty() || filtros_.tipo || filtros_.desde || filtros_.hasta;
    if (conFiltros) {
        vacioIcono_->setPixmap(pixmap(Icono::LupaTachada, tenue, 56));
        vacioTitulo_->setText(QStringLiteral("Sin resultados con esos filtros"));
        vacioSubtitulo_->setText(QStringLiteral("Prueba a cambiar o quitar los filtros"));
        vacioSubtitulo_->show();
    } else {
        vacioIcono_->setPixmap(icono(Icono::Documento, tenue, 56).pixmap(56, 56));
        vacioTitulo_->setText(QStringLiteral("Aún no hay documentos"));
        vacioSubtitulo_->clear();
        vacioSubtitulo_->hide();
    }
}

void ConsultarScreen::lanzarBusqueda() { sinEsperar(buscar()); }

// Takes a number, shows the loading state, waits for the repository and stores the answer only if
// no later search has started. If search 2 starts while 1 is waiting, generacion_ is 2: when 1
// returns it finds 1 != 2 and leaves the results and the spinner to search 2, whichever of them
// ends first.
QCoro::Task<void> ConsultarScreen::buscar() {
    // The page can be destroyed during the wait; this pointer turns null then, and it is checked
    // before any member is touched again.
    QPointer<ConsultarScreen> yo(this);
    const std::uint64_t generacion = ++generacion_;
    cargando_ = true;
    pintarResultados();

    // Needs a session with a company, since value() throws without one. The repository is a local
    // of the coroutine, so it lives through the wait.
    DocumentoRepository documentos = app_.repositorios.documentos(app_.sesion.empresaId.value());
    // Stays empty when the search fails, which tells a failure (keep the old results) from a
    // search that found nothing (an empty vector replaces them).
    std::optional<std::vector<DocItem>> nuevos;
    try {
        nuevos = co_await documentos.buscar(filtros_);
    } catch (...) {
        // A failed search keeps what is shown; nobody is told.
    }
    if (!yo) co_return;
    // Counted before the generation check, so searches whose answer is dropped count as ended too.
    ++terminadas_;
    if (generacion != generacion_) co_return;  // a newer search owns the page
    cargando_ = false;
    if (nuevos) resultados_ = std::move(*nuevos);
    pintarResultados();
}

// The filter takes the text at once and only the search waits, so a chip tapped during the pause
// already searches with the new text.
void ConsultarScreen::alCambiarTexto() {
    filtros_.texto = campo_->text();
    limpiarTexto_->setVisible(!campo_->text().isEmpty());
    // Starting a running timer begins its interval again: with keys at 0, 300 and 600 ms, the
    // search goes out at 1000 ms.
    pausa_.start();
}

void ConsultarScreen::elegirTipo(const std::optional<std::string> &tipo) {
    filtros_.tipo = tipo;
    pintarFiltros();
    lanzarBusqueda();
}

// Opens the calendar for one of the two bounds and waits for it to close. Cancelling leaves the
// filter as it was and starts no search.
QCoro::Task<void> ConsultarScreen::elegirFecha(bool desde) {
    QPointer<ConsultarScreen> yo(this);
    // Today in local time, from the program's clock. It is the last day the calendar lets be
    // picked, and the day it opens on when the bound is not set.
    const QDate hoy = enHoraLocal(Clock::actual().now()).date();
    const std::optional<QDate> actual = desde ? filtros_.desde : filtros_.hasta;
    auto *selector = new SelectorFecha(this, actual.value_or(hoy), hoy);
    // The dialog is a child of the page and goes with it, so it may be gone after the wait; its
    // date is read only while this pointer still holds.
    QPointer<QDialog> dialogo(selector);
    selector->abrir();
    const int resultado = co_await esperarCierre(dialogo);
    std::optional<QDate> elegida;
    if (dialogo) {
        if (resultado == QDialog::Accepted)
            elegida = static_cast<SelectorFecha *>(dialogo.data())->calendario->selectedDate();
        // Deleted here, after its date has been read, through the event loop rather than on the
        // spot.
        dialogo->deleteLater();
    }
    if (!yo || !elegida) co_return;
    (desde ? filtros_.desde : filtros_.hasta) = *elegida;
    pintarFiltros();
    lanzarBusqueda();
}

// Clears both bounds together, so one search is enough.
void ConsultarScreen::limpiarFechas() {
    filtros_.desde.reset();
    filtros_.hasta.reset();
    pintarFiltros();
    lanzarBusqueda();
}

}  // namespace qx
