/*
 * Shows the sale in progress as a ticket of lines with its total, and takes it on to saving,
 * freeing a table, charging or a gift ticket. The sale lives in the shared EstadoMostrador: rows
 * and buttons assign new values to its properties, and the notifiers on lines, table, order and
 * settings run reconstruir, which repaints the zone from them. Saving, freeing and charging are
 * coroutines during which the zone may be destroyed, so they test a QPointer or touch only what
 * outlives it. The kitchen row's version travels with the sale and decides whether a save opens a
 * row or updates one.
 */
#include "features/tpv/zona_ticket.h"
#include "features/comun/texto_legible.h"
#include "features/tpv/dialogos_tpv.h"
#include "features/tpv/linea_tpv_widget.h"

#include "core/util/dinero.h"
#include "core/util/texto.h"
#include "features/mesas/eliminar_cocina.h"

#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

namespace {

// Keeps the alpha: the name comes out as #AARRGGBB, which Qt style sheets accept, so the orange
// below gives #ffff8a00. The HexRgb form would lose the opacity set with conOpacidad.
QString cssZonaTicket(const QColor &c) { return c.name(QColor::HexArgb); }

// `fondo` invalid: the caller gives the button its sheet.
QPushButton *botonLleno(const QString &nombre, const QString &texto, const QColor &fondo, int alto,
                        QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setFixedHeight(alto);
    b->setCursor(Qt::PointingHandCursor);
    if (!fondo.isValid()) return b;
    // The disabled look has to be spelled out: a background fixed by a style sheet applies in
    // every state, and the button would look the same enabled or not.
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;"
                                    "border-radius:10px;font-weight:700;font-size:15px}"
                                    "QPushButton:disabled{background:%2;color:%3}")
                         .arg(cssZonaTicket(fondo), cssZonaTicket(conOpacidad(fondo, 0.3)),
                              cssZonaTicket(conOpacidad(Qt::white, 0.8))));
    return b;
}

// A one-pixel line in the outline colour, painted here: a style sheet of its own would
// give every line a style of its own to build.
class LineaZonaTicket : public QFrame {
public:
    explicit LineaZonaTicket(QWidget *padre)
        : QFrame(padre), color_(conOpacidad(QXTheme::actual().colores().outline, 0.6)) {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color_); }

private:
    // Read once, when the line is built; paintEvent does not look at the theme again.
    QColor color_;
};

QFrame *linea(QWidget *padre) { return new LineaZonaTicket(padre); }

// A flat button with a single character as its icon. A caller that sets another sheet replaces
// this one whole, so it must repeat the transparent background, the border and the padding.
QPushButton *iconoTexto(const QString &nombre, const QString &texto, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(28, 28);
    b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;padding:0;"
                                    "color:%1;font-size:16px;font-weight:700}")
                         .arg(cssZonaTicket(QXTheme::actual().colores().onSurface)));
    return b;
}

// Orange marks the order's banner and a line's options, blue the table's banner and saving, red
// the freeing of a table.
const QColor kNaranjaZonaTicket(0xFF, 0x8A, 0x00);
const QColor kAzulZonaTicket(0x1E, 0x88, 0xE5);
const QColor kRojoZonaTicket(0xE5, 0x39, 0x35);

}  // namespace

// Two questions pick one of four calls: table or order, and version known or not. With a version
// the existing row is updated against it; without one a row is opened, so an order with no version
// goes to abrirPedido. The table is tested first, and where there is none `pedido` must hold a
// value, as it is dereferenced unchecked. `repo` is a reference used across the suspension: the
// caller keeps it alive until the task ends.
QCoro::Task<ResultadoGuardado> escribirCocina(CocinaRepository &repo, std::optional<MesaTPV> mesa,
                                              std::optional<PedidoTPV> pedido,
                                              std::optional<std::string> version,
                                              ContenidoCocina contenido) {
    if (mesa) {
        if (version) {
            auto g = co_await repo.guardarMesa(*mesa, std::move(contenido), *version);
            co_return g.resultado;
        }
        auto g = co_await repo.abrirMesa(*mesa, std::move(contenido));
        co_return g.resultado;
    }
    if (version) {
        auto g = co_await repo.guardarPedido(*pedido, std::move(contenido), *version);
        co_return g.resultado;
    }
    auto g = co_await repo.abrirPedido(*pedido, std::move(contenido));
    co_return g.resultado;
}

// The text follows «Error al guardar: », hence the lower case. Guardado gives an empty string,
// which escribirVenta takes to mean that nothing failed, so a new outcome added to the enum needs
// its own text here or it would count as saved.
QString mensajeGuardado(ResultadoGuardado r) {
    switch (r) {
    case ResultadoGuardado::Ocupada:
        return QStringLiteral("la mesa o el pedido ya está abierto en otro equipo");
    case ResultadoGuardado::Modificada:
        return QStringLiteral("la mesa o el pedido ha cambiado en otro equipo; ábrelo de nuevo");
    case ResultadoGuardado::Desaparecida:
        return QStringLiteral("la mesa o el pedido ya se cobró o se liberó en otro equipo");
    case ResultadoGuardado::Guardado:
        break;
    }
    return {};
}

namespace {}  // namespace

// ---------------------------------------------------------------- line row

LineaTPVWidget::LineaTPVWidget(const LineaTPV &linea, std::function<void()> quitar,
                               std::function<void(int)> cantidad, std::function<void()> editar,
                               QWidget *parent)
    : QFrame(parent) {
    // A row is a snapshot of the line it was given and has no way to refresh itself. Its buttons
    // just run the callbacks; these change the sale, and ZonaTicket then builds new rows in place
    // of this one.
    setObjectName(QStringLiteral("lineaTpv"));
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(8, 6, 8, 6);
    fila->setSpacing(6);
    auto *menos = iconoTexto(QStringLiteral("menos"), QStringLiteral("−"), this);
    auto *mas = iconoTexto(QStringLiteral("mas"), QStringLiteral("+"), this);
    // Smaller than the 28 pixels of iconoTexto, and with a sheet of their own below that draws the
    // outlined box.
    menos->setFixedSize(24, 24);
    mas->setFixedSize(24, 24);
    const EsquemaColores &c = QXTheme::actual().colores();
    const QString estiloCuadro =
        QStringLiteral("QPushButton{background:transparent;border:1px solid %1;border-radius:4px;"
                       "padding:0;color:%2;font-size:15px;font-weight:700}")
            .arg(cssZonaTicket(c.outline), cssZonaTicket(c.onSurface));
    menos->setStyleSheet(estiloCuadro);
    mas->setStyleSheet(estiloCuadro);
    // The callback takes a step, not the new quantity: the sum is done on the sale's lines, by
    // aplicarPaso in mostrarLineas.
    connect(menos, &QPushButton::clicked, this, [cantidad] { cantidad(-1); });
    connect(mas, &QPushButton::clicked, this, [cantidad] { cantidad(1); });
    auto *cant = crearEtiqueta(formatearCantidadNumero(linea.cantidad), 14, true, this,
                               QStringLiteral("cantidadLinea"));
    // Short quantities take the same width, so the «+» buttons line up from row to row.
    cant->setMinimumWidth(30);
    cant->setAlignment(Qt::AlignCenter);
    fila->addWidget(menos);
    fila->addWidget(cant);
    fila->addWidget(mas);

    auto *texto = new QVBoxLayout;
    texto->setSpacing(1);
    auto *nombre = crearEtiqueta(QString::fromStdString(linea.nombre), 14, true, this,
                                 QStringLiteral("nombreLinea"));
    nombre->setWordWrap(true);
    texto->addWidget(nombre);
    if (!linea.opciones.empty()) {
        QStringList o;
        for (const auto &n : linea.opciones) o << QString::fromStdString(n);
        auto *op = crearEtiqueta(o.join(QStringLiteral(" · ")), 12, false, this,
                                 QStringLiteral("opcionesLinea"));
        op->setWordWrap(true);
        // Room for two lines of text and two pixels more: with a line spacing of 17 the label
        // stops at 36, and a longer list of options is cut instead of stretching the row.
        op->setMaximumHeight(op->fontMetrics().lineSpacing() * 2 + 2);
        op->setStyleSheet(
            QStringLiteral("color:%1").arg(cssZonaTicket(textoSobreFondo(kNaranjaZonaTicket))));
        texto->addWidget(op);
    }
    if (linea.observacion) {
        auto *obs = crearEtiqueta(QString::fromStdString(*linea.observacion), 12, false, this,
                                  QStringLiteral("observacionLinea"));
        obs->setWordWrap(true);
        obs->setStyleSheet(QStringLiteral("color:%1;font-style:italic")
                               .arg(cssZonaTicket(QXTheme::actual().colores().onSurfaceVariant)));
        texto->addWidget(obs);
    }
    // The text takes the width the rest leaves, which pushes the amounts and the buttons to the
    // right edge.
    fila->addLayout(texto, 1);
    // Each line's amount is a row of the ticket's TOTAL.
    auto *importe = crearEtiqueta(formatearEuros(linea.total()), 14, true, this,
                                  QStringLiteral("importeLinea"));
    importe->setProperty("qxSuma", QStringLiteral("fila"));
    fila->addWidget(importe);
    // An empty function means that neither the price nor the description of this line can be
    // edited, and the row gets no pencil.
    if (editar) {
        auto *lapiz = iconoTexto(QStringLiteral("editar"), QStringLiteral("✎"), this);
        connect(lapiz, &QPushButton::clicked, this, [editar] { editar(); });
        fila->addWidget(lapiz);
    }
    auto *x = iconoTexto(QStringLiteral("quitar"), QStringLiteral("✕"), this);
    connect(x, &QPushButton::clicked, this, [quitar] { quitar(); });
    fila->addWidget(x);
}

// ---------------------------------------------------------------- ticket zone

ZonaTicket::ZonaTicket(ContextoApp &app, EstadoMostrador &estado, QWidget *parent)
    : QWidget(parent), app_(app), estado_(estado) {
    setObjectName(QStringLiteral("zonaTicket"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(0);

    // The table's and the order's banners are built when first needed, over the rest.
    auto *cab = new QHBoxLayout;
    cab->setContentsMargins(12, 8, 12, 8);
    titulo_ =
        crearEtiqueta(QStringLiteral("Ticket"), 18, true, this, QStringLiteral("tituloTicket"));
    cab->addWidget(titulo_, 1);
    // «Vaciar» empties the lines and nothing else: a table or an order stays loaded. With just a
    // table, reconstruir then turns the save button into «Liberar mesa».
    vaciar_ = new QPushButton(QStringLiteral("Vaciar"), this);
    vaciar_->setObjectName(QStringLiteral("botonVaciar"));
    vaciar_->setFlat(true);
    // Its sheet comes when it is first shown (reconstruir): hidden, it needs none.
    connect(vaciar_, &QPushButton::clicked, this,
            [this] { estado_.lineas = std::vector<LineaTPV>{}; });
    cab->addWidget(vaciar_);
    col->addLayout(cab);
    col->addWidget(linea(this));

    // The lines' scroll area comes with the first line (mostrarLineas), in this place.
    vacio_ = crearEtiqueta(QStringLiteral("Añade productos"), 15, false, this,
                           QStringLiteral("ticketVacio"));
    vacio_->setAlignment(Qt::AlignCenter);
    // mostrarLineas looks this label up in the layout to place the scroll area, so it has to stay
    // a direct item of `col`.
    col->addWidget(vacio_, 1);

    col->addWidget(linea(this));
    auto *tot = new QHBoxLayout;
    tot->setContentsMargins(12, 8, 12, 8);
    cuenta_ = crearEtiqueta({}, 13, false, this, QStringLiteral("cuentaLineas"));
    tot->addWidget(cuenta_);
    tot->addStretch(1);
    tot->addWidget(crearEtiqueta(QStringLiteral("TOTAL"), 14, true, this));
    tot->addSpacing(10);  // «TOTAL» and the amount never touch
    total_ = crearEtiqueta({}, 26, true, this, QStringLiteral("totalTicket"));
    total_->setProperty("qxSuma", QStringLiteral("total"));
    tot->addWidget(total_);
    col->addLayout(tot);

    auto *botones = new QVBoxLayout;
    botones->setContentsMargins(12, 0, 12, 0);
    botones->setSpacing(6);
    // Its colours follow the sale: set by reconstruir.
    guardar_ =
        botonLleno(QStringLiteral("botonGuardar"), QStringLiteral("Guardar"), QColor(), 44, this);
    // A QCoro task starts running at the call, so the handler can drop the value returned; the
    // same goes for cobrar below.
    connect(guardar_, &QPushButton::clicked, this, [this] { guardarOLiberar(); });
    regalo_ = new QPushButton(QStringLiteral("🎁  Ticket regalo"), this);
    regalo_->setObjectName(QStringLiteral("botonTicketRegalo"));
    regalo_->setFixedHeight(42);
    // Its sheet comes when it is first shown (reconstruir): hidden, it needs none.
    connect(regalo_, &QPushButton::clicked, this, [this] { abrirRegalo(); });
    // Created without text: reconstruir writes «Cobrar» and the amount.
    cobrar_ = crearBoton(QString(), TipoBoton::principal, this);
    cobrar_->setObjectName(QStringLiteral("botonCobrar"));
    cobrar_->setFixedHeight(48);
    connect(cobrar_, &QPushButton::clicked, this, [this] { cobrar(); });
    // The state owns the series and this is a pointer into it; cobrar waits on its `cargando`
    // flag.
    series_ = &estado_.series(app_.repositorios, app_.sesion.empresaId);
    botones->addWidget(guardar_);
    botones->addWidget(regalo_);
    botones->addWidget(cobrar_);
    col->addLayout(botones);

    // A notifier lasts as long as its handle, so keeping them in subs_ ties the captured `this` to
    // the life of the zone. versionCocina has none here, since reconstruir paints nothing from it.
    subs_[0] = estado_.lineas.addNotifier([this] { reconstruir(); });
    subs_[1] = estado_.mesa.addNotifier([this] { reconstruir(); });
    subs_[2] = estado_.pedido.addNotifier([this] { reconstruir(); });
    subs_[3] = app_.sesion.tenantConfig.addNotifier([this] { reconstruir(); });
    // The notifiers fire on later changes only, so the first paint is asked for here. It has to
    // come last: reconstruir uses the widgets made above without testing them, and tests just the
    // banners and the scroll area, which are built on demand.
    reconstruir();
}

// A banner over the ticket (the table's or the order's): icon, title and detail in white
// on `color`, and a close button.
QFrame *ZonaTicket::crearBanner(const QString &nombre, const QColor &color, const QString &icono,
                                QLabel *&titulo, QLabel *&detalle, std::function<void()> cerrar) {
    // `nombre` does more than name the frame. It prefixes the names of the parts (bannerMesa gives
    // bannerMesaTitulo, bannerMesaDetalle and bannerMesaCerrar), it keeps the background rule off
    // the labels, as a QLabel is a QFrame too, and it picks the wording of the closing question. A
    // banner renamed in mostrarBanners needs the comparison below changed as well.
    auto *b = new QFrame(this);
    b->setObjectName(nombre);
    // The banner keeps its colour's hue, dark enough for its white text.
    b->setStyleSheet(QStringLiteral("QFrame#%1{background:%2}QLabel{color:white}")
                         .arg(nombre, cssZonaTicket(rellenoBajoBlanco(color))));
    auto *f = new QHBoxLayout(b);
    f->setContentsMargins(12, 8, 8, 8);
    f->addWidget(crearEtiqueta(icono, 20, false, b));
    auto *t = new QVBoxLayout;
    t->setSpacing(0);
    // Handed back through the reference parameters and left empty: reconstruir writes both texts
    // on every pass that has the table or the order.
    titulo = crearEtiqueta({}, 15, true, b, nombre + QStringLiteral("Titulo"));
    detalle = crearEtiqueta({}, 12, false, b, nombre + QStringLiteral("Detalle"));
    t->addWidget(titulo);
    t->addWidget(detalle);
    f->addLayout(t, 1);
    auto *x = iconoTexto(nombre + QStringLiteral("Cerrar"), QStringLiteral("✕"), b);
    x->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;padding:0;"
                                    "color:white;font-size:16px}"));
    // Closing the table or the order with lines added since it was served asks first;
    // «Guardar» there stores them as the ticket's «Guardar» does. Leaving the counter keeps
    // the sale, and asks nothing.
    auto *guarda = new GuardaCambios(
        b, [this] { return estado_.ventaCambiada(); }, [this] { return escribirVenta(); },
        nombre == QLatin1String("bannerMesa") ? QStringLiteral("la mesa")
                                              : QStringLiteral("el pedido"));
    guarda->soloSalidasPropias();
    // `cerrar` is handed to the guard instead of being called here, so that the question can come
    // before the sale is dropped.
    connect(x, &QPushButton::clicked, this, [guarda, cerrar] { guarda->salir(cerrar); });
    f->addWidget(x);
    return b;
}

// Shows the order's and the table's banners as the sale has them, building them the first
// time one is shown.
void ZonaTicket::mostrarBanners(bool pedido, bool mesa) {
    // The cast holds because the constructor gives this widget a QVBoxLayout; mostrarLineas relies
    // on the same.
    auto *col = static_cast<QVBoxLayout *>(layout());
    if (pedido && !bannerPedido_) {
        bannerPedido_ = crearBanner(QStringLiteral("bannerPedido"), kNaranjaZonaTicket,
                                    QStringLiteral("🧾"), pedidoNombre_, pedidoDetalle_, [this] {
                                        // The version leaves with its order: left behind, it would
                                        // make the next save update a row where it should open
                                        // one. Clearing the order and clearing the lines each set
                                        // off a reconstruir, which therefore has to cope with the
                                        // state in between, lines without an order. The table's
                                        // banner below works alike.
                                        estado_.pedido = std::nullopt;
                                        estado_.versionCocina = std::nullopt;
                                        estado_.lineas = std::vector<LineaTPV>{};
                                    });
        col->insertWidget(0, bannerPedido_);
    }
    if (mesa && !bannerMesa_) {
        bannerMesa_ = crearBanner(QStringLiteral("bannerMesa"), kAzulZonaTicket,
                                  QStringLiteral("🪑"), mesaNombre_, mesaZona_, [this] {
                                      estado_.mesa = std::nullopt;
                                      estado_.versionCocina = std::nullopt;
                                      estado_.lineas = std::vector<LineaTPV>{};
                                  });
        // Keeps the order's banner on top whichever is built first. If the order's exists, the
        // table's goes in at 1; if the table's came first at 0, the order's later goes in at 0 and
        // pushes it down.
        col->insertWidget(bannerPedido_ ? 1 : 0, bannerMesa_);
    }
    // Once built, a banner is hidden rather than destroyed, so the label pointers that crearBanner
    // filled in stay valid.
    if (bannerPedido_) bannerPedido_->setVisible(pedido);
    if (bannerMesa_) bannerMesa_->setVisible(mesa);
}

// The ticket's lines, one row each, in their scroll area (built with the first line).
void ZonaTicket::mostrarLineas(const std::vector<LineaTPV> &lineas) {
    if (!area_) {
        area_ = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
        area_->setObjectName(QStringLiteral("lineasTicket"));
        auto *columna = static_cast<QVBoxLayout *>(layout());
        // Just before the «Añade productos» label and with the same stretch: whichever of the two
        // is visible fills the space between the dividing lines.
        columna->insertWidget(columna->indexOf(vacio_), area_, 1);
    }
    auto *lista = new QWidget;
    auto *col = new QVBoxLayout(lista);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The callbacks hold the line's index, which stays right because a change of the lines builds
    // all the rows anew. With three lines, removing the one at 1 gives the last a new row whose
    // index is 1, not 2.
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        const LineaTPV &l = lineas[i];
        std::function<void()> editar;
        if (l.precioEditable || l.descripcionEditable) editar = [this, i] { editarLinea(i); };
        auto *fila = new LineaTPVWidget(
            l,
            [this, i] {
                // The removal is done on a copy and assigned whole, since it is the assignment
                // that notifies and redraws. The bounds test covers an index that the list no
                // longer reaches.
                std::vector<LineaTPV> v = estado_.lineas.value();
                if (i < v.size()) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                estado_.lineas = std::move(v);
            },
            [this, i](int paso) { estado_.lineas = aplicarPaso(estado_.lineas.value(), i, paso); },
            editar, lista);
        col->addWidget(fila);
        col->addWidget(linea(lista));
    }
    // Takes the spare height, so that a few lines stay together at the top.
    col->addStretch(1);
    // The old rows go later: one of them may be running the click that changed the lines.
    if (QWidget *antigua = area_->takeWidget()) {
        antigua->hide();
        antigua->deleteLater();
    }
    // QScrollArea::setWidget deletes at once the widget it still holds, which is why the old list
    // was taken out first.
    area_->setWidget(lista);
    area_->setVisible(!lineas.empty());
    // The newest line, at the end, in sight.
    if (!lineas.empty())
        QTimer::singleShot(0, area_, [a = area_] {
            // Left for the event loop because the bar's maximum may still be that of the old rows
            // right after setWidget. With the area as context, the call is dropped if the area is
            // destroyed first.
            a->verticalScrollBar()->setValue(a->verticalScrollBar()->maximum());
        });
}

// Repaints the zone from the sale and the settings without knowing which of them changed, so that
// any notifier can call it. It works on copies and assigns none of the properties it listens to:
// doing so would make it call itself.
void ZonaTicket::reconstruir() {
    const std::vector<LineaTPV> lineas = estado_.lineas.value();
    const auto mesa = estado_.mesa.value();
    const auto pedido = estado_.pedido.value();
    const TenantConfig config = app_.sesion.tenantConfig.value();
    const double total = totalLineas(lineas);

    // Has to come before the texts: it creates the labels they are written to.
    mostrarBanners(pedido.has_value(), mesa.has_value());
    if (pedido) {
        pedidoNombre_->setText(QString::fromStdString(pedido->nombre));
        QString d;
        if (pedido->telefono && !pedido->telefono->empty())
            d = QString::fromStdString(*pedido->telefono) + QStringLiteral("  ·  ");
        pedidoDetalle_->setText(d + QStringLiteral("Recogida ") +
                                QString::fromStdString(pedido->horaStr()));
    }
    if (mesa) {
        mesaNombre_->setText(QString::fromStdString(mesa->label()));
        mesaZona_->setText(QString::fromStdString(mesa->zonaLabel()));
    }
    // Where both an order and a table are loaded, the order gives the ticket its title.
    titulo_->setText(pedido ? QStringLiteral("Pedido")
                     : mesa ? QString::fromStdString(mesa->label())
                            : QStringLiteral("Ticket"));
    if (!lineas.empty() && vaciar_->styleSheet().isEmpty())
        vaciar_->setStyleSheet(
            QStringLiteral("QPushButton{background:transparent;border:none;"
                           "padding:4px 8px;color:%1;font-weight:700}")
                .arg(cssZonaTicket(textoSobreFondo(QXTheme::actual().colores().error))));
    vaciar_->setVisible(!lineas.empty());

    // With no lines and no area there is nothing to clear. Once the area exists, an empty sale
    // still has to go through mostrarLineas, which removes the old rows and hides it.
    if (!lineas.empty() || area_) mostrarLineas(lineas);
    vacio_->setVisible(lineas.empty());

    cuenta_->setText(
        contado(qsizetype(lineas.size()), QStringLiteral("línea"), QStringLiteral("líneas")));
    total_->setText(formatearEuros(total));

    guardar_->setVisible(mesa || pedido);
    const bool liberarMesa = lineas.empty() && mesa;
    guardar_->setText(liberarMesa ? QStringLiteral("🪑  Liberar mesa")
                                  : QStringLiteral("💾  Guardar"));
    // Red for a table with no lines, which is to be freed; blue at 0.3 opacity for an order with
    // no lines, where guardarOLiberar does nothing; full blue once there are lines to save.
    const QColor fondoGuardar = liberarMesa      ? rellenoBajoBlanco(kRojoZonaTicket)
                                : lineas.empty() ? conOpacidad(kAzulZonaTicket, 0.3)
                                                 : rellenoBajoBlanco(kAzulZonaTicket);
    // The lettering of the theme's main button, as «Cobrar» under it.
    const QString hojaGuardar =
        QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:10px;"
                       "padding:0 12px}")
            .arg(cssZonaTicket(fondoGuardar));
    // A new sheet restyles the button: only when it changes, and only while it is shown.
    if ((mesa || pedido) && guardar_->styleSheet() != hojaGuardar)
        guardar_->setStyleSheet(hojaGuardar);
    // Done once, the first time the module is found on. The arguments follow the numbers, not
    // their place in the sheet: %1 the border, %2 the disabled colour, %3 the text.
    if (config.moduloTicketRegalo && regalo_->styleSheet().isEmpty())
        regalo_->setStyleSheet(
            QStringLiteral("QPushButton{background:transparent;color:%3;border:1.5px solid %1;"
                           "border-radius:10px;padding:0 12px;font-weight:600}"
                           "QPushButton:disabled{background:transparent;color:%2;border-color:%2}")
                .arg(cssZonaTicket(QXTheme::actual().colores().outline),
                     cssZonaTicket(conOpacidad(QXTheme::actual().colores().onSurface, 0.35)),
                     cssZonaTicket(QXTheme::actual().colores().onSurface)));
    regalo_->setVisible(config.moduloTicketRegalo);
    regalo_->setEnabled(!lineas.empty());
    cobrar_->setText(QStringLiteral("Cobrar ") + formatearEuros(total));
    cobrar_->setEnabled(!lineas.empty());
}

// Decides from the sale as it is at the click, not from the button's text. Lines with a table or
// an order are saved, a table alone without lines is freed, and any other combination does
// nothing.
QCoro::Task<void> ZonaTicket::guardarOLiberar() {
    const bool hayLineas = !estado_.lineas.value().empty();
    if (hayLineas && (estado_.mesa.value() || estado_.pedido.value())) {
        co_await guardar();
    } else if (!hayLineas && estado_.mesa.value() && !estado_.pedido.value()) {
        co_await liberar();
    }
}

namespace {

// A question with two answers; true when the second was chosen.
QCoro::Task<bool> preguntar(QWidget *contexto, QString nombre, QString icono, QString titulo,
                            QString texto, QString no, QString si, QColor colorSi) {
    auto *d = new DialogRedondeado(contexto->window(), 16, true);
    d->exigirRespuesta();  // a tap beside it must not drop the table's sale unsaid
    d->setObjectName(nombre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedWidth(380);
    auto *cab = new QHBoxLayout;
    cab->addWidget(crearEtiqueta(icono, 20, false, d));
    auto *t = crearEtiqueta(titulo, 17, true, d);
    t->setWordWrap(true);
    cab->addWidget(t, 1);
    d->contenido()->addLayout(cab);
    auto *cuerpo = crearEtiqueta(texto, 14, false, d, QStringLiteral("textoPregunta"));
    cuerpo->setWordWrap(true);
    d->contenido()->addWidget(cuerpo);
    QPushButton *bNo = crearBoton(no, TipoBoton::secundario, d);
    bNo->setObjectName(QStringLiteral("botonNo"));
    auto *bSi = botonLleno(QStringLiteral("botonSi"), si, colorSi, 38, d);
    bSi->setMinimumWidth(120);
    QObject::connect(bSi, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(d->contenido(), d, bNo, bSi);
    d->abrir();
    // Suspends until the dialog closes. The dialog deletes itself on closing, hence the QPointer,
    // and `d` is not used again after this. Accepted comes from `bSi`; a close with any other
    // result counts as a no.
    const int r = co_await esperarCierre(QPointer<QDialog>(d));
    co_return r == QDialog::Accepted;
}

}  // namespace

QCoro::Task<void> ZonaTicket::guardar() {
    // The question may still be open when the counter is left; `yo` turns null if the zone is
    // destroyed meanwhile.
    QPointer<ZonaTicket> yo(this);
    const auto mesa = estado_.mesa.value();
    const auto pedido = estado_.pedido.value();
    // Without an order the table is dereferenced unchecked, so one of the two must be loaded;
    // guardarOLiberar sees to that. An order named X reads «¿Guardar el pedido de X sin enviar
    // comanda?».
    const std::string descripcion =
        pedido ? "pedido de " + pedido->nombre : "mesa " + mesa->label();
    // Named first: no temporaries inside the awaited call.
    const QString nombre = QStringLiteral("confirmarGuardar"), icono = QStringLiteral("💾"),
                  titulo = QStringLiteral("Guardar pedido"),
                  texto = QStringLiteral("¿Guardar el ") + QString::fromStdString(descripcion) +
                          QStringLiteral(" sin enviar comanda?"),
                  no = QStringLiteral("Cancelar"), si_ = QStringLiteral("Guardar");
    const bool si =
        co_await preguntar(this, nombre, icono, titulo, texto, no, si_, kAzulZonaTicket);
    if (!si || !yo) co_return;
    // The result can be dropped: escribirVenta shows its own error, and clears the sale only when
    // it was stored.
    co_await escribirVenta();
}

// Stores the sale under its table or order and then clears the counter. True means stored, or that
// there is neither a table nor an order to store it under. False means that the save was refused
// or threw, or that the zone was destroyed during the write. The guard of the banners and guardar
// share it.
QCoro::Task<bool> ZonaTicket::escribirVenta() {
    QPointer<ZonaTicket> yo(this);
    const auto mesa = estado_.mesa.value();
    const auto pedido = estado_.pedido.value();
    if (!mesa && !pedido) co_return true;
    ContenidoCocina contenido;
    contenido.lineas = estado_.lineas.value();
    // Marked as printed: guardar's question has told the user that no «comanda» is sent.
    contenido.impreso = true;
    const auto version = estado_.versionCocina.value();
    // Lives in this coroutine's frame, because escribirCocina holds a reference to it while it is
    // suspended.
    CocinaRepository repo = app_.repositorios.cocina(app_.sesion.empresaId.value());
    QString fallo;
    try {
        const ResultadoGuardado r =
            co_await escribirCocina(repo, mesa, pedido, version, std::move(contenido));
        if (r != ResultadoGuardado::Guardado) fallo = mensajeGuardado(r);
    } catch (const std::exception &e) {
        fallo = QString::fromUtf8(e.what());
    }
    // Has to come before the error message and the total, as both use the zone.
    if (!yo) co_return false;
    if (!fallo.isEmpty()) {
        mostrarError(this, QStringLiteral("Error al guardar: ") + fallo);
        co_return false;
    }
    // Added up before limpiarVenta, while the lines are still there.
    const double total = totalLineas(estado_.lineas.value());
    if (pedido)
        repo.registrarGuardado(*pedido, total);
    else
        repo.registrarGuardado(*mesa, total);
    estado_.limpiarVenta();
    co_return true;
}

QCoro::Task<void> ZonaTicket::liberar() {
    QPointer<ZonaTicket> yo(this);
    // A copy, so that the question and the deletion speak of the same table even if the counter's
    // changes meanwhile. It is dereferenced unchecked: guardarOLiberar calls this only with a
    // table loaded.
    const MesaTPV mesa = *estado_.mesa.value();
    const QString nombre = QStringLiteral("confirmarLiberar"), icono = QStringLiteral("🪑"),
                  titulo = QStringLiteral("¿Liberar ") + QString::fromStdString(mesa.label()) +
                           QStringLiteral("?"),
                  texto = QStringLiteral(
                      "La mesa quedará libre y se eliminarán los artículos guardados."),
                  no = QStringLiteral("Volver"), si_ = QStringLiteral("Liberar mesa");
    const bool si =
        co_await preguntar(this, nombre, icono, titulo, texto, no, si_, kRojoZonaTicket);
    if (!si || !yo) co_return;
    const std::string empresa = app_.sesion.empresaId.value();
    // Without a company no repository is asked, and the table is just dropped from the counter.
    if (!empresa.empty()) {
        // Only the row at the version this counter loaded: a table that a waiter has
        // filled meanwhile is not deleted but brought back to the ticket.
        CocinaRepository repo = app_.repositorios.cocina(empresa);
        const std::optional<std::string> version = estado_.versionCocina.value();
        const Eliminacion<MesaEnCocina> r =
            co_await liberarMesaEnCocina(this, std::move(repo), mesa, version);
        if (!yo) co_return;
        if (r.resultado == ResultadoEliminar::Fallo) co_return;  // stays active, no lines
        // The ticket takes the table as it was found, version included, so the next save or
        // freeing is compared with that row. A Cambiado that brings no row goes on to clear the
        // sale, as a successful deletion does.
        if (r.resultado == ResultadoEliminar::Cambiado && r.actual) {
            estado_.servirMesa(r.actual->mesa, r.actual->lineas, r.actual->version);
            co_return;
        }
    }
    if (!yo) co_return;
    estado_.limpiarVenta();
}

void ZonaTicket::editarLinea(std::size_t indice) {
    const std::vector<LineaTPV> lineas = estado_.lineas.value();
    if (indice >= lineas.size()) return;
    QPointer<ZonaTicket> yo(this);
    // The dialog answers through a callback, when the lines may be others, so the line's id is
    // kept along with its index.
    const std::string id = lineas[indice].id;
    mostrarDialogoEditarLinea(this, lineas[indice],
                              [yo, indice, id](double precio, std::optional<std::string> desc) {
                                  if (!yo) return;
                                  std::vector<LineaTPV> v = yo->estado_.lineas.value();
                                  if (indice >= v.size() || v[indice].id != id) return;
                                  v[indice].precio = precio;
                                  v[indice].observacion = std::move(desc);
                                  yo->estado_.lineas = std::move(v);
                              });
}

QCoro::Task<void> ZonaTicket::cobrar() {
    const std::vector<LineaTPV> lineas = estado_.lineas.value();
    if (lineas.empty()) co_return;
    // A copy in the coroutine's frame, so that the function object lives until the charge it
    // started has ended.
    std::function<QCoro::Task<ResultadoCobro>(QWidget *, VentaCobro, std::vector<SerieFact>)>
        abrir = ganchosTpv(app_.sesion).abrirCobro;
    if (!abrir) {
        mostrarError(this, QStringLiteral("El cobro no está disponible en esta versión"));
        co_return;
    }
    // Filled before the first wait: the charge gets the lines, total, table, order and version as
    // they were at the click.
    VentaCobro venta;
    venta.lineas = lineas;
    venta.total = totalLineas(lineas);
    const std::optional<MesaTPV> mesa = estado_.mesa.value();
    const std::optional<PedidoTPV> pedido = estado_.pedido.value();
    venta.mesa = mesa;
    venta.pedido = pedido;
    venta.versionCocina = estado_.versionCocina.value();
    venta.impresoraActiva = estado_.impresoraActiva(app_.sesion.tenantConfig.value());
    // The series are read when the counter first opens: a charge asked for before they
    // arrive waits for them (a few seconds at most), rather than going on without the
    // company's series.
    QPointer<ZonaTicket> yo(this);
    // At most 300 waits of 10 ms, about three seconds, and none if the series are already in. The
    // zone is tested after each wait because the loop's condition reads series_ through it.
    for (int i = 0; i < 300 && series_->estado.value().cargando; ++i) {
        QTimer espera;
        espera.setSingleShot(true);
        espera.start(10);
        co_await espera;
        if (!yo) co_return;
    }
    // Where no value has arrived, the charge goes ahead with an empty list of series.
    std::vector<SerieFact> series =
        series_->estado.value().valor.value_or(std::vector<SerieFact>{});
    // The sale's holders outlive this zone: the outcome is applied to them even if the
    // screen was left meanwhile.
    EstadoMostrador *estado = &estado_;
    QCoro::Task<ResultadoCobro> tarea = abrir(this, std::move(venta), std::move(series));
    // After this wait only the frame's own variables are used, never `this`, as the zone may be
    // gone.
    const ResultadoCobro r = co_await std::move(tarea);
    // Any ending but Cancelado finishes the sale and clears it. A cancelled charge hands back the
    // row's version, which is taken only while the same table and order are loaded: with another
    // table there by then, it would be the version of the wrong row.
    if (r.fin != ResultadoCobro::Fin::Cancelado) {
        estado->limpiarVenta();
    } else if (estado->mesa.value() == mesa && estado->pedido.value() == pedido) {
        // A failed attempt may have written the row back under a new version.
        estado->versionCocina = r.versionCocina;
    }
}

// Neither waits nor changes the sale: the dialog gets the current lines, converted by
// lineasTicket, and the settings. With no lines it does not open, in step with the disabled
// button.
void ZonaTicket::abrirRegalo() {
    const std::vector<LineaTPV> lineas = estado_.lineas.value();
    if (lineas.empty()) return;
    mostrarDialogoTicketRegalo(this, lineasTicket(lineas), app_.sesion.tenantConfig.value(),
                               ganchosTpv(app_.sesion));
}

}  // namespace qx
