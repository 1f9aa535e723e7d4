/*
 * Lists the products with their stock, and lets the user add units to one or look at its
 * movements. Two live flows, products and families, together with the search field and the two
 * chips, lead to pintar, which filters in memory and rebuilds the cards. The dialogs work on the
 * copy of the product taken when its card was painted. Adding units goes to the repository, and
 * the cards follow through the product flow. Both coroutines here hold QPointers, because a dialog
 * or the screen may be closed while they wait.
 */
#include "features/productos/stock_screen.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/importe_tecleado.h"
#include "features/productos/piezas_productos.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

namespace qx {

using namespace productos;

namespace {

// Red and green deep enough for white text on them.
const QColor kRojoStock = QColor::fromRgba(0xFFB91C1C);
// The red and this green are used as they are for fills under white text; as text colours they go
// through textoStock first.
const QColor kVerdeStock = QColor::fromRgba(0xFF047857);

// A stock colour as text: the shade of it that reads on the look's surfaces.
QColor textoStock(const QColor &c) {
    // Takes the theme in force instead of a widget's, so it can be called before the label exists.
    return legibleSobre(c, QXTheme::actual().colores().surfaceContainerHighest);
}
constexpr int kTransicionChipStockMs = 150;
// The chosen filter chip's own colour.
const QColor kVerdeChipStock = QColor::fromRgba(0xFF059669);
const QColor kRojoChipStock = QColor::fromRgba(0xFFDC2626);

// How a stock movement is shown. The sign is kept as text because it comes from the kind of
// movement and is put in front of the formatted quantity.
struct TipoMovimiento {
    QString etiqueta;
    QColor color;
    QString signo;
};

TipoMovimiento tipoMovimiento(const std::string &tipo, const QColor &texto) {
    if (tipo == "venta") return {QStringLiteral("Venta"), kRojoStock, QStringLiteral("−")};
    if (tipo == "rectificativa")
        return {QStringLiteral("Devolución"), kVerdeStock, QStringLiteral("+")};
    if (tipo == "reposicion")
        return {QStringLiteral("Reposición"), kVerdeStock, QStringLiteral("+")};
    if (tipo == "ajuste")
        return {QStringLiteral("Ajuste"), QColor::fromRgba(0xFF7864C8), QStringLiteral("+")};
    // A kind not listed above still gets a row: its stored name serves as the label, in the
    // caller's plain text colour.
    return {QString::fromStdString(tipo), texto, QStringLiteral("+")};
}

}  // namespace

StockScreen::StockScreen(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("StockScreen"));
    CabeceraProductos cabecera =
        cabeceraProductos(app_, QStringLiteral("Stock"), QStringLiteral("busquedaStock"), this);
    QVBoxLayout *raiz = cabecera.raiz;
    insignia_ = crearEtiqueta(QString(), 13, true, textoStock(kRojoStock), cabecera.barra.barra);
    insignia_->setObjectName(QStringLiteral("insigniaBajos"));
    // Stays hidden until pintar has products to count.
    insignia_->hide();
    cabecera.barra.acciones->addWidget(insignia_);
    QWidget *caja = cabecera.caja;
    QVBoxLayout *v = cabecera.columna;
    busqueda_ = cabecera.busqueda;
    // Typing filters the products already held; no new query is made.
    connect(busqueda_, &QLineEdit::textChanged, this, [this] { pintar(); });
    auto *chips = new QHBoxLayout;
    todos_ = crearChip(QStringLiteral("Todos"), caja, kVerdeChipStock, true, FormaChip::relleno,
                       kTransicionChipStockMs);
    todos_->setObjectName(QStringLiteral("chipTodos"));
    bajos_ = crearChip(QStringLiteral("⚠ Bajo mínimo"), caja, kRojoChipStock, false,
                       FormaChip::relleno, kTransicionChipStockMs);
    bajos_->setObjectName(QStringLiteral("chipBajos"));
    connect(todos_, &QPushButton::clicked, this, [this] { setSoloBajos(false); });
    connect(bajos_, &QPushButton::clicked, this, [this] { setSoloBajos(true); });
    chips->addWidget(todos_);
    chips->addWidget(bajos_);
    chips->addStretch();
    v->addLayout(chips);
    lista_ = listaDesplazable(raiz, QStringLiteral("listaStock"), QMargins(16, 8, 16, 16), 8, this);

    productos_ = flujoProductos(app_, {std::string("todos"), {}, {}});
    familias_ = flujoFamilias(app_);
    // pintar reads both flows, so both must exist before the first notifier is set or pintar is
    // called.
    subProductos_ = productos_->estado.addNotifier([this] { pintar(); });
    subFamilias_ = familias_->estado.addNotifier([this] { pintar(); });
    pintar();
}

StockScreen::~StockScreen() = default;

// Sets both chips by hand so that one is checked at a time. A click on the chip already chosen
// would switch it off; this switches it back on. setChecked does not emit clicked, so the handlers
// do not call each other.
void StockScreen::setSoloBajos(bool solo) {
    soloBajos_ = solo;
    todos_->setChecked(!solo);
    bajos_->setChecked(solo);
    pintar();
}

// Clears the column and then shows one of four things: the spinner, the error, a message for an
// empty result, or the cards. The badge is worked out on the way, before the filters are applied.
void StockScreen::pintar() {
    vaciarProductos(lista_);
    const auto ep = productos_->estado.value();
    const auto ef = familias_->estado.value();
    const auto centrado = [this](QWidget *w) {
        lista_->addStretch();
        lista_->addWidget(w, 0, Qt::AlignCenter);
        lista_->addStretch();
    };
    // Products that have arrived wait for the families, which give the cards their names and
    // colours. A product error does not wait: with no value the second half is false, and the
    // error shows below even if families are still loading.
    if (ep.cargando || (ep.valor && ef.cargando)) {
        insignia_->hide();
        return centrado(new IndicadorCircular(28, this));
    }
    if (ep.error) {
        auto *l = new QLabel(
            QStringLiteral("Error cargando stock: ") + QString::fromStdString(*ep.error), this);
        l->setObjectName(QStringLiteral("errorLista"));
        return centrado(l);
    }
    const std::vector<Producto> todos = ordenarPorStock(*ep.valor);
    // Without families, for example after that flow has failed, the cards are still shown, just
    // with no family name and in a neutral colour.
    const std::vector<Familia> familias = ef.valor.value_or(std::vector<Familia>{});
    // Counted over the whole list, so the badge does not move with the search: with 3 products low
    // and 1 of them matching the text, it still says 3.
    const auto n = soloStockBajo(todos).size();
    insignia_->setText(QStringLiteral("⚠ %1 bajo mínimo").arg(n));
    insignia_->setVisible(n > 0);
    const QString texto = busqueda_->text().toLower();
    std::vector<Producto> lista;
    for (const Producto &p : todos) {
        // The chip and the search add up: a product must pass both. The search looks at name and
        // code, and one without a code can match by name alone.
        if (soloBajos_ && !stockBajo(p)) continue;
        if (!texto.isEmpty() && !QString::fromStdString(p.nombre).toLower().contains(texto) &&
            !(p.codigo && QString::fromStdString(*p.codigo).toLower().contains(texto)))
            continue;
        lista.push_back(p);
    }
    if (lista.empty()) {
        auto *l = new QLabel(
            soloBajos_      ? QStringLiteral("No hay artículos bajo mínimo 🎉")
            : todos.empty() ? QStringLiteral("Sin artículos con control de stock.\nActívalo en "
                                             "la ficha de cada producto.")
                            : QStringLiteral("Sin resultados para la búsqueda."),
            this);
        l->setObjectName(QStringLiteral("mensajeStock"));
        l->setAlignment(Qt::AlignCenter);
        return centrado(l);
    }
    for (const Producto &p : lista) lista_->addWidget(tarjeta(p, familias));
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    lista_->addStretch();
}

// `fam` points into `familias`, which lives as long as pintar's call, so it is used while building
// and not captured by the buttons.
QWidget *StockScreen::tarjeta(const Producto &p, const std::vector<Familia> &familias) {
    const auto &c = QXTheme::de(this).colores();
    const Familia *fam = familiaDe(familias, p.familiaId);
    const QColor color = fam ? fam->colorValue() : conOpacidad(c.onSurface, 0.3);
    const bool bajo = stockBajo(p);
    const QString u = unidadCorta(p.unidadMedida);
    auto *w = new QFrame(this);
    w->setObjectName(QStringLiteral("stock_") + QString::fromStdString(p.id));
    // Bound to this card's own name, so the border does not reach the labels inside, which are
    // QFrames as well.
    w->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3;"
                                    " border-radius: 12px; }")
                         .arg(w->objectName(), c.surface.name(),
                              conOpacidad(c.onSurface, 0.12).name(QColor::HexArgb)));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(10, 8, 10, 8);
    h->addWidget(miniatura(app_, p.imagenUrl, color, 44, w));
    auto *v = new QVBoxLayout;
    v->setSpacing(2);
    v->addWidget(crearEtiqueta(QString::fromStdString(p.nombre), 14, true, QColor(), w));
    if (fam)
        v->addWidget(
            crearEtiqueta(QString::fromStdString(fam->nombre), 12, false, textoStock(color), w));
    if (bajo)
        v->addWidget(crearEtiqueta(
            QStringLiteral("⚠ Bajo mínimo (≥ %1 %2)").arg(formatearFijo(p.stockMinimo, 0), u), 12,
            false, textoStock(kRojoStock), w));
    h->addLayout(v, 1);
    auto *der = new QVBoxLayout;
    auto *pildora = crearEtiqueta(formatearCantidadComa(p.stockActual, 1) + QLatin1Char(' ') + u,
                                  13, true, Qt::white, w);
    // The pill's fill repeats the low stock test as red or green, in step with the warning line on
    // the left.
    pildora->setObjectName(QStringLiteral("pildoraStock"));
    pildora->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 10px;"
                                          " padding: 3px 10px;")
                               .arg((bajo ? kRojoStock : kVerdeStock).name()));
    pildora->setAlignment(Qt::AlignCenter);
    der->addWidget(pildora);
    auto *botones = new QHBoxLayout;
    auto *reponerB = crearBoton(QStringLiteral("Reponer"), kVerdeStock, w);
    reponerB->setIcon(icono(Icono::Mas, Qt::white));
    reponerB->setObjectName(QStringLiteral("reponer"));
    // The button keeps its own copy of the product, since `p` refers to a list that ends with
    // pintar. A change in the flow rebuilds the card, and with it the copy.
    connect(reponerB, &QPushButton::clicked, this, [this, p] { abrirReposicion(p); });
    auto *historial = new QPushButton(icono(Icono::Historial, c.onSurface, 18), QString(), w);
    historial->setObjectName(QStringLiteral("historial"));
    historial->setToolTip(QStringLiteral("Historial"));
    historial->setMinimumHeight(34);
    historial->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: 1px solid"
                       " %1; border-radius: 10px; padding: 0 10px; }")
            .arg(conOpacidad(c.onSurface, 0.2).name(QColor::HexArgb)));
    connect(historial, &QPushButton::clicked, this, [this, p] { abrirHistorial(p); });
    botones->addWidget(reponerB);
    botones->addWidget(historial);
    der->addLayout(botones);
    h->addLayout(der);
    return w;
}

// Asks for the units to add, not for the new total. The dialog deletes itself on closing, so
// callers should not keep the returned pointer past that.
QDialog *StockScreen::abrirReposicion(const Producto &p) {
    auto *d = new DialogRedondeado(this, 16, true);
    d->setObjectName(QStringLiteral("dialogoReposicion"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    const bool bajo = stockBajo(p);
    const QString u = unidadCorta(p.unidadMedida);
    QVBoxLayout *v = d->contenido();
    v->addWidget(crearEtiqueta(QStringLiteral("+ ") + QString::fromStdString(p.nombre), 18, true,
                               QColor(), d));
    auto *actual = crearEtiqueta(
        QStringLiteral("Stock actual:  %1 %2").arg(formatearCantidadComa(p.stockActual, 2), u), 14,
        true, textoStock(bajo ? kRojoStock : kVerdeStock), d);
    actual->setObjectName(QStringLiteral("stockActual"));
    v->addWidget(actual);
    // A minimum of 0 is treated as none set, and the line is left out.
    if (p.stockMinimo > 0)
        v->addWidget(crearEtiqueta(
            QStringLiteral("Mínimo configurado: %1 %2").arg(formatearFijo(p.stockMinimo, 0), u), 12,
            false, QColor(), d));
    auto *campo = new QLineEdit(d);
    campo->setObjectName(QStringLiteral("cantidadReponer"));
    campo->setPlaceholderText(QStringLiteral("ej: 50"));
    campo->setToolTip(QStringLiteral("Añadir unidades (") + u + QLatin1Char(')'));
    campo->setMinimumWidth(300);
    v->addWidget(crearEtiqueta(QStringLiteral("Añadir unidades (") + u + QLatin1Char(')'), 12,
                               false, QColor(), d));
    v->addWidget(campo);
    v->addWidget(
        crearEtiqueta(QStringLiteral("Se sumará al stock actual."), 11, false, QColor(), d));
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), d);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    auto *ok = crearBoton(QStringLiteral("Reponer"), kVerdeStock, d);
    ok->setIcon(icono(Icono::Marca, Qt::white));
    ok->setObjectName(QStringLiteral("confirmarReponer"));
    // Not connected to accept: reponer closes the dialog itself once the write has succeeded, so a
    // failure leaves it open with the text still there. The field is read at the click.
    connect(ok, &QPushButton::clicked, d, [this, d, p, campo] { reponer(d, p, campo->text()); });
    filaPie(v, d, cancelar, ok);
    GuardaCambios::deFormulario(d, ok, QStringLiteral("la reposición"));
    d->abrir();
    campo->setFocus();
    return d;
}

// The product and the text are taken by value because the coroutine goes on after the click
// handler has returned.
QCoro::Task<void> StockScreen::reponer(QDialog *dialogo, Producto p, QString texto) {
    const LecturaImporte l = leerImporte(texto, OpcionesImporte{3, false});
    // Text that does not read, zero and negative amounts end here with nothing written and the
    // dialog still open.
    if (!l.ok() || l.valor <= 0) co_return;
    // Both are taken before the first wait, as the dialog and the screen can each disappear during
    // it.
    QPointer<QDialog> d(dialogo);
    QPointer<StockScreen> yo(this);
    // A second click during the write would add the units again: 50 would become 100. Cancelar is
    // disabled too, as it is also a QPushButton of the dialog.
    for (QPushButton *b : d->findChildren<QPushButton *>()) b->setEnabled(false);
    ProductoRepository repo = app_.repositorios.productos(app_.sesion.empresaId.value());
    try {
        const Reposicion r = co_await repo.reponerStock(p.id, l.valor);
        if (d) d->accept();
        // The total shown comes from the repository's answer; `p` holds the stock as it was when
        // the card was painted.
        if (yo)
            mostrarConfirmacion(yo,
                                QStringLiteral("Stock actualizado: %1 %2")
                                    .arg(formatearFijo(r.despues, 0), unidadCorta(p.unidadMedida)));
    } catch (const std::exception &e) {
        // Gives the buttons back so the user can try again with the same text.
        if (d)
            for (QPushButton *b : d->findChildren<QPushButton *>()) b->setEnabled(true);
        // Shown over the dialog while it is open, otherwise over the screen; with the screen gone
        // there is nowhere to show it.
        if (yo)
            mostrarError(d ? static_cast<QWidget *>(d.data()) : yo.data(),
                         QStringLiteral("Error al actualizar: ") + QString::fromUtf8(e.what()));
    }
}

// Opens at once with a spinner in the scrolling body; cargarHistorial then replaces it with the
// rows.
QDialog *StockScreen::abrirHistorial(const Producto &p) {
    auto *d = new DialogRedondeado(this, 16, true);
    d->setObjectName(QStringLiteral("dialogoHistorial"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->contenido()->addWidget(
        crearEtiqueta(QString::fromStdString(p.nombre), 18, true, QColor(), d));
    auto *scroll = crearDesplazamiento(nullptr, d, Desplazamiento::libre);
    scroll->setFixedSize(360, 400);
    auto *cuerpo = new QWidget(scroll);
    auto *v = new QVBoxLayout(cuerpo);
    v->addWidget(new IndicadorCircular(28, cuerpo), 0, Qt::AlignCenter);
    scroll->setWidget(cuerpo);
    d->contenido()->addWidget(scroll);
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), d);
    connect(cerrar, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(d->contenido(), nullptr, cerrar);
    d->abrir();
    // The task is not awaited: it goes on by itself while the dialog is already in use.
    cargarHistorial(v, p);
    return d;
}

// Uses the screen's members before the wait and none after it, so what it needs alive from then on
// is the body, watched through `w`.
QCoro::Task<void> StockScreen::cargarHistorial(QVBoxLayout *cuerpo, Producto p) {
    QPointer<QWidget> w(cuerpo->parentWidget());
    ProductoRepository repo = app_.repositorios.productos(app_.sesion.empresaId.value());
    std::vector<MovimientoStock> movs;
    bool fallo = false;
    try {
        movs = co_await repo.movimientos(p.id, 50);
    } catch (const std::exception &) {
        // The exception's text is dropped; the flag is kept so that a failed load does not read as
        // a product with no movements.
        fallo = true;
    }
    // The layout dies with its widget, so this must come before `cuerpo` is touched. Closing the
    // dialog early ends the work here.
    if (!w) co_return;
    vaciarProductos(cuerpo);
    const QColor texto = QXTheme::de(w).colores().onSurface;
    if (fallo || movs.empty()) {
        auto *l = new QLabel(fallo ? QStringLiteral("No se pudo cargar el historial.")
                                   : QStringLiteral("Sin movimientos registrados"),
                             w);
        l->setObjectName(QStringLiteral("mensajeHistorial"));
        l->setAlignment(Qt::AlignCenter);
        cuerpo->addWidget(l, 1);
        co_return;
    }
    const QString u = unidadCorta(p.unidadMedida);
    for (const MovimientoStock &m : movs) {
        const TipoMovimiento t = tipoMovimiento(m.tipo, texto);
        auto *fila = new QWidget(w);
        fila->setObjectName(QStringLiteral("movimiento"));
        auto *h = new QHBoxLayout(fila);
        auto *col = new QVBoxLayout;
        QString primera = t.etiqueta;
        // With a reference the first line reads like "Venta · REF"; without one it is the label
        // alone.
        if (m.referencia) primera += QStringLiteral(" · ") + QString::fromStdString(*m.referencia);
        col->addWidget(crearEtiqueta(primera, 13, true, textoStock(t.color), fila));
        // Tests that both values were recorded, not that they differ from zero: a movement that
        // ends at 0 still shows its line.
        if (m.stockAntes && m.stockDespues)
            col->addWidget(crearEtiqueta(QStringLiteral("%1 → %2 %3")
                                             .arg(formatearCantidadComa(*m.stockAntes, 1),
                                                  formatearCantidadComa(*m.stockDespues, 1), u),
                                         12, false, QColor(), fila));
        if (m.creadoEn) {
            const QDateTime dt =
                QDateTime::fromString(QString::fromStdString(*m.creadoEn), Qt::ISODateWithMs);
            // A date that does not parse is left out, and the rest of the row is still shown.
            if (dt.isValid())
                col->addWidget(crearEtiqueta(formatearFecha(dt, FormaFecha::DiaCortoHora), 11,
                                             false, QColor(), fila));
        }
        h->addLayout(col, 1);
        // The sign comes from the kind of movement, so a sale has the minus put in front of its
        // quantity here.
        auto *cant = crearEtiqueta(t.signo + formatearCantidadComa(m.cantidad, 1), 14, true,
                                   textoStock(t.color), fila);
        cant->setObjectName(QStringLiteral("cantidad"));
        h->addWidget(cant);
        cuerpo->addWidget(fila);
    }
    cuerpo->addStretch();
}

}  // namespace qx
