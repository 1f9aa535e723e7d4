#include "features/consultar/consultar_screen.h"

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "features/comun/barra_pagina.h"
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
    const qreal dpr = 2.0;
    QPixmap pm(QSize(px, px) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    pintarIcono(p, d, QRectF(0, 0, px, px), color);
    return pm;
}

QIcon iconoDibujo(Icono d, const QColor &color, int px = 20) { return QIcon(pixmap(d, color, px)); }

QString rgba(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// One result: a tap pushes its route.
class DocCard : public QFrame {
public:
    DocCard(const DocItem &item, std::function<void()> alPulsar, QWidget *parent)
        : QFrame(parent), alPulsar_(std::move(alPulsar)) {
        const QXTheme &tema = QXTheme::de(this);
        const QColor color = consulta::colorTipo(item);
        // The type's colour as text: the shade of it that reads on its tint and the card.
        const QColor tinta = legibleSobre(
            color, pintadoSobre(tema.colores().surfaceContainerHighest, conOpacidad(color, 0.13)));
        setObjectName(QStringLiteral("docCard"));
        setProperty("docId", QString::fromStdString(item.id));
        setProperty("qxCard", true);
        setCursor(Qt::PointingHandCursor);
        auto *fila = new QHBoxLayout(this);
        fila->setContentsMargins(12, 10, 12, 10);
        fila->setSpacing(12);

        auto *cuadro =
            crearEtiqueta(consulta::etiquetaTipo(item).left(1), fuenteTitulo(18, 700), tinta, this);
        cuadro->setObjectName(QStringLiteral("inicial"));
        cuadro->setAlignment(Qt::AlignCenter);
        cuadro->setFixedSize(42, 42);
        cuadro->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px;")
                                  .arg(rgba(tinta), rgba(conOpacidad(color, 0.13))));
        fila->addWidget(cuadro);

        auto *centro = new QVBoxLayout;
        centro->setSpacing(2);
        auto *lineaNumero = new QHBoxLayout;
        lineaNumero->setSpacing(8);
        auto *numero = crearEtiqueta(item.numero, fuenteTexto(15, 700), tinta, this);
        numero->setObjectName(QStringLiteral("numero"));
        lineaNumero->addWidget(numero);
        auto *tipo = crearInsignia(consulta::etiquetaTipo(item), color, this);
        tipo->setObjectName(QStringLiteral("tipo"));
        lineaNumero->addWidget(tipo);
        lineaNumero->addStretch();
        centro->addLayout(lineaNumero);

        const QString textoCliente =
            item.cliente.isEmpty() ? QStringLiteral("Sin cliente") : item.cliente;
        auto *cliente =
            crearEtiqueta(textoCliente, fuenteTexto(13), tema.colores().onSurface, this);
        cliente->setObjectName(QStringLiteral("cliente"));
        cliente->setMinimumWidth(40);
        cliente->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        centro->addWidget(cliente);

        auto *lineaFecha = new QHBoxLayout;
        lineaFecha->setSpacing(8);
        auto *fecha = crearEtiqueta(formatearFecha(item.fecha), fuenteTexto(12),
                                    tema.colores().onSurfaceVariant, this);
        fecha->setObjectName(QStringLiteral("fecha"));
        lineaFecha->addWidget(fecha);
        if (item.tipo == "factura" && item.estadoCobro) {
            QString texto = QStringLiteral("Pendiente");
            QColor c = QColor::fromRgba(0xFF6B7280);
            if (*item.estadoCobro == qx::texto(EstadoCobro::cobrado)) {
                texto = QStringLiteral("Cobrada");
                c = QColor::fromRgba(0xFF10B981);
            } else if (*item.estadoCobro == qx::texto(EstadoCobro::parcial)) {
                texto = QStringLiteral("Parcial");
                c = QColor::fromRgba(0xFFF59E0B);
            }
            auto *cobro = crearInsignia(texto, c, this);
            cobro->setObjectName(QStringLiteral("cobro"));
            lineaFecha->addWidget(cobro);
        }
        lineaFecha->addStretch();
        centro->addLayout(lineaFecha);
        fila->addLayout(centro, 1);

        if (item.total) {
            auto *total = crearEtiqueta(formatearNumero(*item.total) + QStringLiteral(" €"),
                                        fuenteTexto(15, 700), tema.colores().onSurface, this);
            total->setObjectName(QStringLiteral("total"));
            fila->addWidget(total);
        }
        auto *chevron = new QLabel(this);
        chevron->setPixmap(
            icono(Icono::Chevron, conOpacidad(tema.colores().onSurface, 0.4), 18).pixmap(18, 18));
        fila->addWidget(chevron);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
            e->accept();
            if (alPulsar_) alPulsar_();
            return;
        }
        QFrame::mouseReleaseEvent(e);
    }

private:
    std::function<void()> alPulsar_;
};

// A date bound: its icon, "Desde"/"Hasta" or the date, in orange once set.
void pintarBotonFecha(QPushButton *b, Icono dibujo, const QString &nombre,
                      const std::optional<QDate> &fecha) {
    const QXTheme &tema = QXTheme::de(b);
    const QColor color = fecha ? QColor::fromRgba(kNaranja) : tema.colores().onSurface;
    b->setText(fecha ? formatearDia(*fecha) : nombre);
    b->setIcon(iconoDibujo(dibujo, color, 18));
    b->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: 1px solid %3; "
            "border-radius: 10px; padding: 8px 12px; text-align: left; font-weight: %4; }")
            .arg(rgba(tema.rellenoCampo()), rgba(color),
                 rgba(fecha ? conOpacidad(color, 0.6) : tema.colores().outline),
                 fecha ? QStringLiteral("600") : QStringLiteral("400")));
}

// The calendar of the date picker. Days after today cannot be picked, so they are drawn
// faint; the month arrows are the program's own chevrons, drawn again whenever the look
// or the layout direction changes (the calendar puts the platform's arrows back then).
class CalendarioTema : public QCalendarWidget {
public:
    CalendarioTema(const QDate &hoy, QWidget *parent) : QCalendarWidget(parent), hoy_(hoy) {
        setMinimumDate(QDate(2020, 1, 1));
        setMaximumDate(hoy);
        setFirstDayOfWeek(Qt::Monday);
        setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
        aplicarTema();
    }

protected:
    bool event(QEvent *e) override {
        const bool r = QCalendarWidget::event(e);
        if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::StyleChange ||
            e->type() == QEvent::PaletteChange)
            aplicarTema();
        return r;
    }

private:
    void aplicarTema() {
        const EsquemaColores &c = QXTheme::de(this).colores();
        // The page shows at most six weeks, so no later day can be on it.
        QTextCharFormat futuro;
        futuro.setForeground(conOpacidad(c.onSurface, 0.3));
        for (QDate d = hoy_.addDays(1); d <= hoy_.addDays(42); d = d.addDays(1))
            setDateTextFormat(d, futuro);
        // The arrows sit on the month bar, drawn in the highlight colour: its text colour.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor tinta = palette().color(QPalette::HighlightedText);
        flecha(QStringLiteral("qt_calendar_prevmonth"), !rtl, tinta);
        flecha(QStringLiteral("qt_calendar_nextmonth"), rtl, tinta);
    }
    void flecha(const QString &nombre, bool izquierda, const QColor &color) {
        auto *b = findChild<QToolButton *>(nombre);
        if (!b) return;
        b->setIcon(iconoDibujado(
            [izquierda](QPainter &p, const QRectF &r, const QColor &col) {
                p.save();
                if (izquierda) {
                    // The chevron points right: mirrored about the rect's centre.
                    p.translate(r.center());
                    p.scale(-1, 1);
                    p.translate(-r.center());
                }
                pintarIcono(p, Icono::Chevron, r, col);
                p.restore();
            },
            color, 20));
        b->setIconSize(QSize(20, 20));
    }

    QDate hoy_;
};

// The date picker: a calendar between 1 January 2020 and today.
class SelectorFecha : public DialogRedondeado {
public:
    SelectorFecha(QWidget *parent, const QDate &inicial, const QDate &hoy)
        : DialogRedondeado(parent, 16) {
        setObjectName(QStringLiteral("selectorFecha"));
        calendario = new CalendarioTema(hoy, this);
        calendario->setObjectName(QStringLiteral("calendario"));
        calendario->setSelectedDate(inicial);
        contenido()->addWidget(calendario);
        contenido()->addSpacing(12);
        auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
        cancelar->setObjectName(QStringLiteral("cancelar"));
        cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
        auto *aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
        aceptar->setObjectName(QStringLiteral("aceptar"));
        filaPie(contenido(), this, cancelar, aceptar);
        connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
        connect(calendario, &QCalendarWidget::activated, this, &QDialog::accept);
    }
    QCalendarWidget *calendario;
};

}  // namespace

const std::vector<ConsultarScreen::Chip> &ConsultarScreen::chips() {
    static const std::vector<Chip> lista{
        {"Todos", std::nullopt},   {"Facturas", "factura"},
        {"Albaranes", "albaran"},  {"Presupuestos", "presupuesto"},
        {"Proformas", "proforma"}, {"P. capitulados", "capitulado"},
    };
    return lista;
}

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
    scrollChips->setWidget(filaChips);
    scrollChips->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollChips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    cuerpo_ = new QStackedWidget(cuerpo);
    auto *scroll = crearDesplazamiento(nullptr, cuerpo_);
    scroll->setObjectName(QStringLiteral("listaResultados"));
    lista_ = new QWidget;
    lista_->setStyleSheet(QStringLiteral("background: transparent;"));
    listaLayout_ = new QVBoxLayout(lista_);
    listaLayout_->setContentsMargins(0, 0, 0, 16);
    listaLayout_->setSpacing(6);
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

void ConsultarScreen::pintarResultados() {
    spinner_->setVisible(cargando_);
    const int n = int(resultados_.size());
    recuento_->setText(consulta::lineaRecuento(n, cargando_));

    while (listaLayout_->count() > 1) {
        QLayoutItem *item = listaLayout_->takeAt(0);
        delete item->widget();  // no card is on the call stack here
        delete item;
    }
    for (int i = 0; i < n; ++i) {
        const QString ruta = consulta::rutaDestino(resultados_[size_t(i)]);
        auto *card = new DocCard(
            resultados_[size_t(i)], [this, ruta] { app_.router.push(ruta); }, lista_);
        listaLayout_->insertWidget(i, card);
    }

    if (n > 0 || cargando_) {
        cuerpo_->setCurrentIndex(0);
        return;
    }
    cuerpo_->setCurrentWidget(vacio_);
    const QColor tenue = conOpacidad(QXTheme::de(this).colores().onSurface, 0.35);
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

QCoro::Task<void> ConsultarScreen::buscar() {
    QPointer<ConsultarScreen> yo(this);
    const std::uint64_t generacion = ++generacion_;
    cargando_ = true;
    pintarResultados();

    DocumentoRepository documentos = app_.repositorios.documentos(app_.sesion.empresaId.value());
    std::optional<std::vector<DocItem>> nuevos;
    try {
        nuevos = co_await documentos.buscar(filtros_);
    } catch (...) {
        // A failed search keeps what is shown; nobody is told.
    }
    if (!yo) co_return;
    ++terminadas_;
    if (generacion != generacion_) co_return;  // a newer search owns the page
    cargando_ = false;
    if (nuevos) resultados_ = std::move(*nuevos);
    pintarResultados();
}

void ConsultarScreen::alCambiarTexto() {
    filtros_.texto = campo_->text();
    limpiarTexto_->setVisible(!campo_->text().isEmpty());
    pausa_.start();
}

void ConsultarScreen::elegirTipo(const std::optional<std::string> &tipo) {
    filtros_.tipo = tipo;
    pintarFiltros();
    lanzarBusqueda();
}

QCoro::Task<void> ConsultarScreen::elegirFecha(bool desde) {
    QPointer<ConsultarScreen> yo(this);
    const QDate hoy = enHoraLocal(Clock::actual().now()).date();
    const std::optional<QDate> actual = desde ? filtros_.desde : filtros_.hasta;
    auto *selector = new SelectorFecha(this, actual.value_or(hoy), hoy);
    QPointer<QDialog> dialogo(selector);
    selector->abrir();
    const int resultado = co_await esperarCierre(dialogo);
    std::optional<QDate> elegida;
    if (dialogo) {
        if (resultado == QDialog::Accepted)
            elegida = static_cast<SelectorFecha *>(dialogo.data())->calendario->selectedDate();
        dialogo->deleteLater();
    }
    if (!yo || !elegida) co_return;
    (desde ? filtros_.desde : filtros_.hasta) = *elegida;
    pintarFiltros();
    lanzarBusqueda();
}

void ConsultarScreen::limpiarFechas() {
    filtros_.desde.reset();
    filtros_.hasta.reset();
    pintarFiltros();
    lanzarBusqueda();
}

}  // namespace qx
