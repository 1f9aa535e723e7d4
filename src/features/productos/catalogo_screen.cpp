/*
 * Shows the product catalogue as a searchable list with family chips, a product count and a
 * floating button for new products. Products and families arrive through two observable flows;
 * when one changes, its notifier repaints from the state it holds, and typing or picking a chip
 * repaints the same way. Rows are rebuilt from scratch each time, and mostrados_ keeps the
 * products on show for the edit dialog. Creating, editing and deleting are coroutines that may
 * outlive the screen, so they hold a QPointer to it and test it after each wait before touching
 * the screen.
 */
#include "features/productos/catalogo_screen.h"

#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "core/util/texto.h"
#include "features/productos/dialog_producto.h"
#include "features/productos/piezas_productos.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/marco_redondeado.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

using namespace productos;

namespace {

QToolButton *botonFilaCatalogo(Icono i, const QColor &color, const QString &nombre,
                               QWidget *padre) {
    auto *b = new QToolButton(padre);
    b->setObjectName(nombre);
    b->setIcon(icono(i, color, 18));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

CatalogoScreen::CatalogoScreen(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("CatalogoScreen"));
    // The codes in the rows' rich text name the figures' family, not asked through fuente().
    registrarFamilia(familias::dmMono);
    // The search term lives outside the screen and would survive from an earlier visit, while the
    // new field starts empty; resetting it keeps the two in step.
    busquedaProducto() = std::string();
    CabeceraProductos cabecera = cabeceraProductos(app_, QStringLiteral("Catálogo"),
                                                   QStringLiteral("busquedaProductos"), this);
    QVBoxLayout *raiz = cabecera.raiz;
    BarraProductos barra = cabecera.barra;
    conteo_ = crearEtiqueta(QString(), 12, true, barra.barra);
    conteo_->setObjectName(QStringLiteral("conteoProductos"));
    conteo_->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px; padding: 3px 10px;")
            .arg(conOpacidad(QXTheme::de(this).colores().onSurface, 0.08).name(QColor::HexArgb)));
    // Stays hidden until contar has a number to show.
    conteo_->hide();
    barra.acciones->addWidget(conteo_);

    QWidget *caja = cabecera.caja;
    QVBoxLayout *v = cabecera.columna;
    busqueda_ = cabecera.busqueda;
    busqueda_->addAction(icono(Icono::Lupa, QXTheme::de(this).colores().onSurfaceVariant),
                         QLineEdit::LeadingPosition);
    connect(busqueda_, &QLineEdit::textChanged, this, [this](const QString &t) {
        // The shared term has to be written before repainting, since pintarLista filters by it and
        // not by the field's text.
        busquedaProducto() = t.toStdString();
        pintarLista();
    });
    chips_ = new QWidget(caja);
    filaChips_ = new QHBoxLayout(chips_);
    filaChips_->setContentsMargins(0, 6, 0, 0);
    filaChips_->setSpacing(6);
    auto *deslizar = crearDesplazamiento(nullptr, caja, Desplazamiento::libre);
    deslizar->setObjectName(QStringLiteral("chipsFamilias"));
    // The scroll area puts chips_ inside its viewport, so the area itself is two parents up;
    // pintarChips relies on that to hide the whole strip.
    deslizar->setWidget(chips_);
    deslizar->setFixedHeight(50);
    deslizar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(deslizar);

    // The bottom margin of 80 lets the last row scroll clear of the floating button, which sits
    // over the list.
    lista_ =
        listaDesplazable(raiz, QStringLiteral("listaProductos"), QMargins(16, 8, 16, 80), 6, this);

    nuevo_ = botonFlotante(QStringLiteral("Nuevo producto"), icono(Icono::Mas, Qt::white),
                           QColor::fromRgba(0xFFB07D04), this);
    nuevo_->setObjectName(QStringLiteral("botonNuevoProducto"));
    connect(nuevo_, &QPushButton::clicked, this, [this] { abrirNuevo(); });

    productos_ = flujoProductos(app_);
    familias_ = flujoFamilias(app_);
    // The subscriptions are held in members because a property notifier stops calling back once
    // its handle is destroyed. They last exactly as long as the screen.
    subProductos_ = productos_->estado.addNotifier([this] { pintarLista(); });
    // Families affect both the chips and the rows, whose subtitle and colour come from the family,
    // so both are repainted.
    subFamilias_ = familias_->estado.addNotifier([this] {
        pintarChips();
        pintarLista();
    });
    // Notifiers report later changes only, so whatever the flows already hold has to be painted
    // once by hand.
    pintarChips();
    pintarLista();
    // Not awaited: the count is asked for in the background and appears when it arrives.
    contar();
}

CatalogoScreen::~CatalogoScreen() = default;

// Gives 0 both for an empty catalogue and for one with no value yet, so it cannot tell the two
// apart.
std::size_t CatalogoScreen::productosLeidos() const {
    const auto &e = productos_->estado.value();
    return e.valor ? e.valor->size() : 0;
}

std::size_t CatalogoScreen::familiasLeidas() const {
    const auto &e = familias_->estado.value();
    return e.valor ? e.valor->size() : 0;
}

// Asks the repository for the number of active products instead of counting the loaded list, so
// the label does not depend on the flow or the filter. A failure only hides the label, and the
// rest of the screen carries on.
QCoro::Task<void> CatalogoScreen::contar() {
    QPointer<CatalogoScreen> yo(this);
    ProductoRepository repo = app_.repositorios.productos(app_.sesion.empresaId.value());
    try {
        const int n = co_await repo.contarActivos();
        // The screen may have been closed during the wait; conteo_ would then be gone with it.
        if (!yo) co_return;
        conteo_->setText(contado(n, QStringLiteral("producto"), QStringLiteral("productos")));
        conteo_->show();
    } catch (const std::exception &) {
        if (yo) conteo_->hide();
    }
}

// Picking the family already chosen drops the filter, as does passing no id. Choosing a different
// family also empties the search, whereas dropping the filter leaves the typed text in force.
void CatalogoScreen::elegirFamilia(std::optional<std::string> id) {
    if (id && familia_ == id) {
        familia_.reset();
    } else if (id) {
        // Set before the field is cleared, because clearing a non-empty field fires textChanged,
        // which repaints the list at once and must already see the new family.
        familia_ = id;
        busqueda_->clear();
        // Needed even after the clear: a field that was already empty emits no signal, so the
        // shared term would not be reset through it.
        busquedaProducto() = std::string();
    } else {
        familia_.reset();
    }
    pintarChips();
    pintarLista();
}

// Rebuilds the row of chips from the families' current state. With no families loaded, or none at
// all, the strip is hidden so that it takes up no height.
void CatalogoScreen::pintarChips() {
    vaciarProductos(filaChips_);
    // A copy of the state, so the loops below read a fixed set of families even if the flow moves
    // on.
    const auto e = familias_->estado.value();
    if (!e.valor || e.valor->empty()) {
        chips_->parentWidget()->parentWidget()->setVisible(false);
        return;
    }
    chips_->parentWidget()->parentWidget()->setVisible(true);
    const QColor texto = conOpacidad(QXTheme::de(this).colores().onSurface, 0.75);
    // One style sheet on the row for every family's chip, set before the chips are made.
    QList<QColor> colores{texto};
    for (const Familia &f : *e.valor) colores << f.colorValue();
    prepararFilaChips(chips_, colores, FormaChip::tenida);
    auto *todas = crearChipDeFila(QStringLiteral("Todas"), chips_, texto, !familia_);
    todas->setObjectName(QStringLiteral("chipTodas"));
    connect(todas, &QPushButton::clicked, this, [this] { elegirFamilia(std::nullopt); });
    filaChips_->addWidget(todas);
    for (const Familia &f : *e.valor) {
        auto *c = crearChipDeFila(QString::fromStdString(f.nombre), chips_, f.colorValue(),
                                  familia_ == f.id);
        c->setObjectName(QStringLiteral("chip_") + QString::fromStdString(f.id));
        // The id is copied into the handler because `f` refers to a local that ends with this
        // method, long before a click.
        connect(c, &QPushButton::clicked, this, [this, id = f.id] { elegirFamilia(id); });
        filaChips_->addWidget(c);
    }
    filaChips_->addStretch();
}

// Clears the list and then settles on one of five outcomes, in this order: loading, error, nothing
// to show, the first products, or every match. The early returns keep them exclusive, and
// mostrados_ is emptied at the start so that it never describes rows no longer on screen.
void CatalogoScreen::pintarLista() {
    vaciarProductos(lista_);
    mostrados_.clear();
    const auto &ep = productos_->estado.value();
    const auto &ef = familias_->estado.value();
    const auto centrado = [this](QWidget *w) {
        lista_->addStretch();
        lista_->addWidget(w, 0, Qt::AlignCenter);
        lista_->addStretch();
    };
    const auto error = [this, &centrado](const std::string &t) {
        auto *l = new QLabel(QStringLiteral("Error: ") + QString::fromStdString(t), this);
        l->setObjectName(QStringLiteral("errorLista"));
        centrado(l);
    };
    // Once products are there, the families are waited for too, since rows need them for name and
    // colour. If the products are neither loading nor present, the method goes on to the error
    // checks below.
    if (ep.cargando || (ep.valor && ef.cargando)) return centrado(new IndicadorCircular(28, this));
    if (ep.error) return error(*ep.error);
    if (ef.error) return error(*ef.error);
    // The unfiltered catalogue shows its first products and invites a search; a search or
    // a family lists every match. Only the products shown are copied out of the catalogue.
    const bool sinFiltro = busqueda_->text().isEmpty() && !familia_;
    static const std::vector<Producto> ninguno;
    // A missing value is treated as an empty catalogue, which leads to the empty notice below. The
    // largest size_t stands for "no limit" when a filter is active.
    mostrados_ =
        filtrarCatalogo(ep.valor ? *ep.valor : ninguno, familia_, busquedaProducto().value(),
                        sinFiltro ? kPrimeros : std::numeric_limits<std::size_t>::max());
    const QColor tenue = conOpacidad(QXTheme::de(this).colores().onSurface, 0.35);
    if (mostrados_.empty()) {
        const bool filtro = !busqueda_->text().isEmpty() || familia_;
        lista_->addWidget(
            filtro ? estadoVacio(icono(Icono::Lupa, tenue, 48), QStringLiteral("Sin resultados"),
                                 QStringLiteral("Prueba con otro término o cambia el filtro"), this)
                   : estadoVacio(icono(Icono::Caja, tenue, 48),
                                 QStringLiteral("Sin productos todavía"),
                                 QStringLiteral("Crea tu primer producto para empezar"), this),
            1);
        return;
    }
    const bool recortar = sinFiltro && mostrados_.size() >= kPrimeros;
    QWidget *cuerpo = lista_->parentWidget();
    // Painting is held back while the rows go in, so a long list appears in one go and not row by
    // row. Nothing between here and the matching call below returns early, which would leave the
    // list frozen.
    cuerpo->setUpdatesEnabled(false);
    for (const Producto &p : mostrados_) lista_->addWidget(fila(p, *ef.valor));
    if (recortar) {
        auto *pie = crearEtiqueta(QStringLiteral("Mostrando los 20 primeros · Busca para ver más"),
                                  12, false, cuerpo);
        pie->setObjectName(QStringLiteral("pieLista"));
        pie->setAlignment(Qt::AlignCenter);
        pie->setStyleSheet(QStringLiteral("color: %1;").arg(tenue.name(QColor::HexArgb)));
        lista_->addWidget(pie);
    }
    lista_->addStretch();
    cuerpo->setUpdatesEnabled(true);
}

// Builds the widget for one product. `familias` is only read while building; the handlers that run
// later carry their own copy of the product.
QWidget *CatalogoScreen::fila(const Producto &p, const std::vector<Familia> &familias) {
    const auto &c = QXTheme::de(this).colores();
    const Familia *fam = familiaDe(familias, p.familiaId);
    // A product without a family, or with one that is not in the list, takes a neutral grey for
    // its thumbnail.
    const QColor color = fam ? fam->colorValue() : QColor(0x9E, 0x9E, 0x9E);
    auto *w = new MarcoRedondeado(c.surface, conOpacidad(c.onSurface, 0.12), 12, this);
    w->setObjectName(QStringLiteral("fila_") + QString::fromStdString(p.id));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(10, 8, 6, 8);
    h->setSpacing(10);
    h->addWidget(miniatura(app_, p.imagenUrl, color, 40, w));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(crearEtiqueta(QString::fromStdString(p.nombre), 14, true, w));
    // The subtitle appears only when there is something to put in it, and the separator dot only
    // when both parts exist.
    if (fam || p.codigo) {
        QString sub;
        // The label shows rich text, so names and codes are escaped: a family called "A<B" would
        // otherwise be taken for markup.
        if (fam)
            sub = QStringLiteral("<span style='color:%1'>%2</span>")
                      .arg(legibleSobre(color, c.surfaceContainerHighest).name(),
                           QString::fromStdString(fam->nombre).toHtmlEscaped());
        if (fam && p.codigo) sub += QStringLiteral("  ·  ");
        if (p.codigo)
            sub += QStringLiteral("▥ <span style='font-family:\"DM Mono\",monospace'>%1</span>")
                       .arg(QString::fromStdString(*p.codigo).toHtmlEscaped());
        auto *l = crearEtiqueta(sub, 12, false, w);
        l->setObjectName(QStringLiteral("subtitulo"));
        textos->addWidget(l);
    }
    h->addLayout(textos, 1);
    auto *precios = new QVBoxLayout;
    precios->setSpacing(0);
    // Both painted in the look's colours by themselves: no style sheet for each row.
    auto *precio = new EtiquetaTema(
        formatearEuros(p.precio) + QLatin1Char('/') + unidadCorta(p.unidadMedida),
        [](const QXTheme &t) { return t.colores().primaryTexto; }, w);
    precio->setObjectName(QStringLiteral("precio"));
    precio->setFont(fuenteEtiqueta(precio->font(), 14, true));
    precio->setAlignment(Qt::AlignRight);
    precios->addWidget(precio);
    // A product's price is its selling price, VAT included.
    auto *iva = new EtiquetaTema(QStringLiteral("IVA %1% incluido").arg(qint64(p.iva)),
                                 EtiquetaTema::secundario(), w);
    iva->setObjectName(QStringLiteral("ivaPrecio"));
    iva->setFont(fuenteEtiqueta(iva->font(), 11, false));
    iva->setAlignment(Qt::AlignRight);
    precios->addWidget(iva);
    h->addLayout(precios);
    auto *editar = botonFilaCatalogo(Icono::Lapiz, c.onSurfaceVariant, QStringLiteral("editar"), w);
    // The product is captured by value. A repaint clears mostrados_, and a reference into it would
    // dangle.
    connect(editar, &QToolButton::clicked, this, [this, p] { abrirEditar(p); });
    auto *borrarB = botonFilaCatalogo(Icono::Papelera, c.error, QStringLiteral("borrar"), w);
    connect(borrarB, &QToolButton::clicked, this, [this, p] { borrar(p); });
    h->addWidget(editar);
    h->addWidget(borrarB);
    return w;
}

// Opens the dialog and returns it without waiting; saving happens in the callback handed to it.
// The callback has no try block, so a failed save reaches whoever awaits it and neither the count
// nor the confirmation runs.
DialogProducto *CatalogoScreen::abrirNuevo() {
    QPointer<CatalogoScreen> yo(this);
    ContextoApp *app = &app_;
    // Company and context are taken now and not through the screen, so a save still completes, in
    // the company the dialog was opened for, when the screen has been closed meanwhile.
    const std::string empresa = app_.sesion.empresaId.value();
    auto *d = new DialogProducto(
        this, app_, std::nullopt, [yo, app, empresa](Producto p, bool) -> QCoro::Task<void> {
            ProductoRepository repo = app->repositorios.productos(empresa);
            co_await repo.crear(p);
            if (!yo) co_return;
            // Only the count is refreshed by hand; the list repaints when the products flow
            // reports a change.
            yo->contar();
            mostrarConfirmacion(
                yo, QStringLiteral("Producto \"%1\" creado").arg(QString::fromStdString(p.nombre)));
        });
    d->abrir();
    return d;
}

DialogProducto *CatalogoScreen::abrirEditar(const Producto &p) {
    int indice = 0;
    // Finds the product's place among those on screen, which the dialog receives together with the
    // whole list. If a repaint has since removed it, the index stays at 0.
    for (std::size_t i = 0; i < mostrados_.size(); ++i)
        if (mostrados_[i].id == p.id) indice = int(i);
    QPointer<CatalogoScreen> yo(this);
    ContextoApp *app = &app_;
    const std::string empresa = app_.sesion.empresaId.value();
    auto *d = new DialogProducto(
        this, app_, p,
        [yo, app, empresa](Producto prod, bool stockTocado) -> QCoro::Task<void> {
            ProductoRepository repo = app->repositorios.productos(empresa);
            co_await repo.actualizar(prod);
            // Stock is written by its own call and only when the user touched it. It comes after
            // the main update, so if that one throws the stock is left alone.
            if (stockTocado) co_await repo.actualizarStock(prod.id, prod.stockActual);
            if (!yo) co_return;
            mostrarConfirmacion(yo, QStringLiteral("Producto \"%1\" actualizado")
                                        .arg(QString::fromStdString(prod.nombre)));
        },
        mostrados_, indice);
    d->abrir();
    return d;
}

// Takes the product by value because the coroutine runs on after the click handler has returned.
// Nothing is removed from the list here: after a successful delete only the count is asked for
// again.
QCoro::Task<void> CatalogoScreen::borrar(Producto p) {
    QPointer<CatalogoScreen> yo(this);
    const bool si = co_await confirmarBorrado(
        this, QStringLiteral("Borrar producto"),
        QStringLiteral("¿Seguro que quieres borrar \"%1\"?").arg(QString::fromStdString(p.nombre)));
    // The screen can disappear while the question is open, and app_ is reached through it on the
    // next line.
    if (!si || !yo) co_return;
    ProductoRepository repo = app_.repositorios.productos(app_.sesion.empresaId.value());
    try {
        co_await repo.borrar(p.id);
        if (yo) contar();
    } catch (const std::exception &e) {
        // The error is shown only while the screen exists; after that there is nowhere to show it
        // and the failure ends here.
        if (yo) mostrarError(yo, QStringLiteral("Error al borrar: ") + QString::fromUtf8(e.what()));
    }
}

// Keeps the floating button in the bottom right corner, 20 pixels from both edges. In a 1000 × 700
// screen, a button of 180 × 48 goes to (800, 632). A null event is accepted and only skips the
// base handler, so the button can be placed without a real resize.
void CatalogoScreen::resizeEvent(QResizeEvent *event) {
    if (event) QWidget::resizeEvent(event);
    // Must come before the move, which uses the button's width and height.
    nuevo_->adjustSize();
    nuevo_->move(width() - nuevo_->width() - 20, height() - nuevo_->height() - 20);
    // The button is in no layout and overlaps the list, so it has to be lifted above its siblings
    // to stay visible and clickable.
    nuevo_->raise();
}

}  // namespace qx
