/*
 * Shows the catalogue as a table grouped by family, where price, VAT rate and active switch are
 * edited in place and saved together. Per-product state in filas_ holds the pending values; edits
 * go through marcar(), which records ids in cambiados_, and the rows are thrown away and rebuilt
 * from both by pintarTabla(). Notifiers on the product and family flows trigger those repaints,
 * and registrar() must have seen a product before its row is built. Saving reads all the changed
 * values first, then writes them one product at a time, with retocados_ remembering what was
 * edited again meanwhile.
 */
#include "features/productos/editor_rapido_screen.h"

#include "core/util/dinero.h"
#include "core/util/importe_tecleado.h"
#include "features/productos/piezas_productos.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/interruptor.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qx {

using namespace productos;

namespace {

// Written as 0xAARRGGBB, so it is opaque. It serves for fills and row borders; text takes the
// adjusted shade from colorTextoRapido() instead.
const QColor kAcentoRapido = QColor::fromRgba(0xFFB07D04);

// The amber as text: the shade of it that reads on the look's surfaces, and on a price
// field's fill laid over them (a shade darker: hence the margin over 4.5:1).
QString colorTextoRapido() {
    constexpr double kConMargen = 4.8;
    return legibleSobre(kAcentoRapido, QXTheme::actual().colores().surfaceContainerHighest,
                        kConMargen)
        .name();
}

}  // namespace

EditorRapidoScreen::EditorRapidoScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("EditorRapidoScreen"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    BarraProductos barra = barraProductos(app_, QStringLiteral("Editor de precios"), this);
    subtitulo_ = crearEtiqueta(QString(), 12, true, barra.barra);
    subtitulo_->setObjectName(QStringLiteral("cambiosSinGuardar"));
    subtitulo_->setStyleSheet(QStringLiteral("color: %1;").arg(colorTextoRapido()));
    barra.acciones->addWidget(subtitulo_);
    barra.acciones->addWidget(crearEtiqueta(QStringLiteral("Rápido"), 11, false, barra.barra));
    raiz->addWidget(barra.barra);
    auto *tiraChips = new QWidget(this);
    tiraChips->setFixedHeight(48);
    chips_ = new QHBoxLayout(tiraChips);
    chips_->setContentsMargins(16, 6, 16, 6);
    raiz->addWidget(tiraChips);
    auto *cab = new QWidget(this);
    auto *hc = new QHBoxLayout(cab);
    // The 24 at each side matches the table's 16 plus the 8 of a row's own margin, so the titles
    // sit over their columns.
    hc->setContentsMargins(24, 4, 24, 4);
    hc->addWidget(crearEtiqueta(QStringLiteral("PRODUCTO"), 11, true, cab), 1);
    // These widths repeat the fixed widths of the price field, the VAT button and the switch built
    // in registrar() and fila(); change them together.
    const std::pair<const char *, int> columnas[] = {
        {"PVP (c/IVA)", 100}, {"IVA", 58}, {"ACT.", 44}};
    for (const auto &[t, ancho] : columnas) {
        auto *l = crearEtiqueta(QString::fromUtf8(t), 11, true, cab);
        l->setFixedWidth(ancho);
        hc->addWidget(l);
    }
    raiz->addWidget(cab);
    tabla_ =
        listaDesplazable(raiz, QStringLiteral("tablaPrecios"), QMargins(16, 0, 16, 90), 0, this);
    guardar_ = botonFlotante(QString(), icono(Icono::Guardar, Qt::white), kAcentoRapido, this);
    guardar_->setObjectName(QStringLiteral("guardarCambios"));
    // The returned task is dropped and the coroutine runs on without it, so guardar() has to find
    // out by itself whether the screen still exists after each wait.
    connect(guardar_, &QPushButton::clicked, this, [this] { guardar(); });
    // The first function tells whether there are unsaved edits; the second saves them and reports
    // whether none are left.
    new GuardaCambios(
        this, [this] { return !cambiados_.empty(); }, [this] { return guardarCambios(); },
        QStringLiteral("los precios"));

    productos_ = flujoProductos(app_);
    familias_ = flujoFamilias(app_);
    // The notifier object must be kept: destroying it ends the subscription.
    subProductos_ = productos_->estado.addNotifier([this] { pintarTabla(); });
    // The table is repainted as well as the chips, because the group headings take their name and
    // colour from the families.
    subFamilias_ = familias_->estado.addNotifier([this] {
        pintarChips();
        pintarTabla();
    });
    // A notifier fires on later changes only, so whatever the flows already hold has to be painted
    // once by hand.
    pintarChips();
    pintarTabla();
    pintarCambios();
}

EditorRapidoScreen::~EditorRapidoScreen() = default;

// Gives null for a product that no snapshot has brought yet. The field stays owned by the widget
// tree, so callers must not delete it.
QLineEdit *EditorRapidoScreen::campoPrecio(const std::string &id) const {
    const auto it = filas_.find(id);
    return it == filas_.end() ? nullptr : it->second.precio;
}

// Creates the editing state the first time a product appears. On later snapshots only copia is
// replaced, so a reload does not wipe a typed price or a pending rate or switch.
void EditorRapidoScreen::registrar(const std::vector<Producto> &productos) {
    for (const Producto &p : productos) {
        Fila &f = filas_[p.id];
        f.copia = p;
        if (f.precio) continue;
        f.precio = new QLineEdit(formatearNumero(p.precio), this);
        // Until fila() places it in a row, the field is a direct child of the screen and would
        // otherwise show in its top corner.
        f.precio->hide();
        f.precio->setObjectName(QStringLiteral("precio_") + QString::fromStdString(p.id));
        f.precio->setAlignment(Qt::AlignRight);
        f.precio->setFixedWidth(100);
        // This filters characters only: "1,2,3" or an empty field gets through, and leerCambios()
        // decides later whether the text is an amount.
        f.precio->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[\\d,.]*")), f.precio));
        f.iva = p.iva;
        f.activo = p.activo;
        // textEdited fires for the user's typing and not for setText(), so filling the field from
        // code never marks the product as changed.
        connect(f.precio, &QLineEdit::textEdited, this, [this, id = p.id] { marcar(id); });
    }
}

void EditorRapidoScreen::marcar(const std::string &id) {
    // Done before the duplicate check, since a product being saved is normally in cambiados_
    // already and its new edit would go unnoticed.
    if (guardando_) retocados_.insert(id);
    if (std::find(cambiados_.begin(), cambiados_.end(), id) == cambiados_.end()) {
        cambiados_.push_back(id);
        // The row is marked in place: rebuilding it would take the focus from its field.
        const auto it = filas_.find(id);
        if (it != filas_.end() && it->second.precio) {
            it->second.precio->setStyleSheet(QStringLiteral("color: %1;").arg(colorTextoRapido()));
            // A field outside any row has the screen as its parent, and the name check keeps the
            // screen's own style untouched.
            if (QWidget *fila = it->second.precio->parentWidget();
                fila && fila->objectName().startsWith(QStringLiteral("fila_")))
                fila->setStyleSheet(fila->styleSheet().replace(
                    QStringLiteral("border-left: 3px solid transparent"),
                    QStringLiteral("border-left: 3px solid ") + kAcentoRapido.name()));
        }
    }
    pintarCambios();
}

void EditorRapidoScreen::elegirIva(const std::string &id, double iva) {
    // Indexing filas_ with an unknown id would create an entry with no price field, so such ids
    // are turned away first.
    if (!filas_.count(id)) return;
    filas_[id].iva = iva;
    marcar(id);
    pintarTabla();
}

void EditorRapidoScreen::cambiarActivo(const std::string &id, bool activo) {
    if (!filas_.count(id)) return;
    filas_[id].activo = activo;
    marcar(id);
    pintarTabla();
}

// No value means all families. The filter only hides rows: changes to products out of view stay in
// cambiados_ and are still saved.
void EditorRapidoScreen::elegirFamilia(std::optional<std::string> id) {
    familia_ = std::move(id);
    pintarChips();
    pintarTabla();
}

// To be called after each change to cambiados_ or guardando_, as the counter and the button are
// derived from them. One change gives "Guardar 1 cambio", three give "Guardar 3 cambios".
void EditorRapidoScreen::pintarCambios() {
    const auto n = cambiados_.size();
    subtitulo_->setVisible(n > 0);
    subtitulo_->setText(QStringLiteral("%1 producto%2 con cambios sin guardar")
                            .arg(n)
                            .arg(n == 1 ? QString() : QStringLiteral("s")));
    guardar_->setVisible(n > 0);
    guardar_->setEnabled(!guardando_);
    guardar_->setText(guardando_ ? QStringLiteral("Guardando...")
                                 : QStringLiteral("Guardar %1 cambio%2")
                                       .arg(n)
                                       .arg(n == 1 ? QString() : QStringLiteral("s")));
    // The new text changes the button's width, so it is placed again; the null event skips the
    // base class handling.
    resizeEvent(nullptr);
}

void EditorRapidoScreen::pintarChips() {
    vaciarProductos(chips_);
    const auto e = familias_->estado.value();
    if (!e.valor) return;
    auto *todas =
        crearChip(QStringLiteral("Todas"), this, QXTheme::de(this).colores().onSurface, !familia_);
    todas->setObjectName(QStringLiteral("chipTodas"));
    connect(todas, &QPushButton::clicked, this, [this] { elegirFamilia(std::nullopt); });
    chips_->addWidget(todas);
    for (const Familia &f : *e.valor) {
        // With no filter set, the comparison is false for each family and only "Todas" is
        // highlighted.
        const bool sel = familia_ == f.id;
        auto *c =
            crearChip((sel ? QStringLiteral("● ") : QString()) + QString::fromStdString(f.nombre),
                      this, f.colorValue(), sel);
        c->setObjectName(QStringLiteral("chip_") + QString::fromStdString(f.id));
        connect(c, &QPushButton::clicked, this, [this, id = f.id] { elegirFamilia(id); });
        chips_->addWidget(c);
    }
    chips_->addStretch();
}

void EditorRapidoScreen::pintarTabla() {
    // The price fields outlive the rows: they hold what was typed.
    for (auto &[id, f] : filas_)
        if (f.precio) {
            f.precio->hide();
            f.precio->setParent(this);
        }
    // The fields must have left their rows by now: one destroyed along with its row would leave a
    // dangling pointer in filas_.
    vaciarProductos(tabla_);
    const auto ep = productos_->estado.value();
    // Loading and error are ruled out first because the value is dereferenced below without a
    // further check.
    if (ep.cargando) {
        tabla_->addWidget(new IndicadorCircular(28, this), 0, Qt::AlignCenter);
        return;
    }
    if (ep.error) {
        tabla_->addWidget(
            crearEtiqueta(QStringLiteral("Error: ") + QString::fromStdString(*ep.error), 14, false,
                          this),
            0, Qt::AlignCenter);
        return;
    }
    registrar(*ep.valor);
    const std::vector<Familia> familias =
        familias_->estado.value().valor.value_or(std::vector<Familia>{});
    // The map sorts by family id, so orden keeps the order of first appearance: products of
    // families B, A, B give the groups B, A.
    std::vector<std::string> orden;
    std::map<std::string, std::vector<Producto>> grupos;
    for (const Producto &p : *ep.valor) {
        if (familia_ && p.familiaId != *familia_) continue;
        if (!grupos.count(p.familiaId)) orden.push_back(p.familiaId);
        grupos[p.familiaId].push_back(p);
    }
    if (orden.empty()) {
        tabla_->addWidget(crearEtiqueta(QStringLiteral("Sin productos"), 14, false, this), 0,
                          Qt::AlignCenter);
        return;
    }
    for (const std::string &g : orden) {
        tabla_->addWidget(cabeceraGrupo(familiaDe(familias, g), int(grupos[g].size())));
        // The striping restarts in each group: its first row is plain, the second tinted.
        bool par = false;
        for (const Producto &p : grupos[g]) {
            tabla_->addWidget(fila(p, par));
            par = !par;
        }
    }
    tabla_->addStretch();
}

QWidget *EditorRapidoScreen::cabeceraGrupo(const Familia *f, int n) {
    const QColor color =
        f ? f->colorValue() : conOpacidad(QXTheme::de(this).colores().onSurface, 0.4);
    auto *w = new QWidget(this);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(8, 14, 8, 6);
    auto *punto = crearEtiqueta(QStringLiteral("●"), 12, false, w);
    punto->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(legibleSobre(color, QXTheme::de(this).colores().surfaceContainerHighest).name()));
    h->addWidget(punto);
    h->addWidget(crearEtiqueta(
        (f ? QString::fromStdString(f->nombre) : QStringLiteral("Sin familia")).toUpper(), 12, true,
        w));
    h->addWidget(crearEtiqueta(QString::number(n), 11, false, w));
    h->addStretch();
    return w;
}

// Name and code come from the product, but rate, switch and price come from filas_, so pending
// edits survive a rebuild. registrar() must have run for this product, since its price field is
// used unchecked.
QWidget *EditorRapidoScreen::fila(const Producto &p, bool par) {
    Fila &f = filas_[p.id];
    const bool cambiado = std::find(cambiados_.begin(), cambiados_.end(), p.id) != cambiados_.end();
    const auto &c = QXTheme::de(this).colores();
    auto *w = new QFrame(this);
    w->setObjectName(QStringLiteral("fila_") + QString::fromStdString(p.id));
    // The selector names this one frame, so the border and background do not spread to the widgets
    // inside it.
    w->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-left: 3px solid %3; }")
                         .arg(w->objectName(),
                              par ? conOpacidad(c.onSurface, 0.03).name(QColor::HexArgb)
                                  : QStringLiteral("transparent"),
                              cambiado ? kAcentoRapido.name() : QStringLiteral("transparent")));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(8, 4, 8, 4);
    auto *v = new QVBoxLayout;
    v->setSpacing(0);
    auto *nombre = crearEtiqueta(QString::fromStdString(p.nombre), 13, cambiado, w);
    if (!f.activo)
        nombre->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    v->addWidget(nombre);
    if (p.codigo && !p.codigo->empty())
        v->addWidget(crearEtiqueta(QString::fromStdString(*p.codigo), 10, false, w));
    h->addLayout(v, 1);
    f.precio->setParent(w);
    f.precio->setStyleSheet(cambiado ? QStringLiteral("color: %1;").arg(colorTextoRapido())
                                     : QString());
    // setParent() hides a widget, so it has to be shown again after each move.
    f.precio->show();
    h->addWidget(f.precio);
    auto *iva = new QPushButton(QStringLiteral("%1% ▾").arg(qint64(f.iva)), w);
    iva->setObjectName(QStringLiteral("iva"));
    iva->setFixedWidth(58);
    iva->setStyleSheet(
        QStringLiteral("QPushButton { padding: 4px 2px; background: transparent;"
                       " border: 1px solid %1; border-radius: 8px; color: %2; }")
            .arg(conOpacidad(c.onSurface, 0.2).name(QColor::HexArgb), c.onSurface.name()));
    // The id and the rate are captured by value because the row, and the product it was built
    // from, do not last until the click.
    connect(iva, &QPushButton::clicked, this, [this, iva, id = p.id, actual = f.iva] {
        QMenu menu(iva);
        for (double r : {0.0, 4.0, 10.0, 21.0}) {
            QAction *a = menu.addAction(QStringLiteral("%1%").arg(qint64(r)));
            QFont fa = a->font();
            fa.setBold(r == actual);
            a->setFont(fa);
            a->setData(r);
        }
        // Closing the menu without choosing returns null and changes nothing.
        if (QAction *a = menu.exec(iva->mapToGlobal(QPoint(0, iva->height()))))
            elegirIva(id, a->data().toDouble());
    });
    h->addWidget(iva);
    auto *act = new Interruptor(QColor::fromRgba(0xFF1A916E), w);
    act->setObjectName(QStringLiteral("activo"));
    act->setCheckable(true);
    // Set before the signal is connected, so that painting an active product does not count as an
    // edit.
    act->setChecked(f.activo);
    act->setFixedWidth(44);
    connect(act, &QAbstractButton::toggled, this, [this, id = p.id](bool on) {
        // Queued because cambiarActivo() rebuilds the table and with it this very switch, which is
        // still emitting its signal.
        QMetaObject::invokeMethod(
            this, [this, id, on] { cambiarActivo(id, on); }, Qt::QueuedConnection);
    });
    h->addWidget(act);
    return w;
}

std::optional<std::vector<EditorRapidoScreen::Cambio>> EditorRapidoScreen::leerCambios() {
    // Every changed price must read as an amount: an empty or unreadable one is never saved
    // as 0. The values are read here once; the save writes exactly these.
    std::vector<Cambio> cambios;
    // The first unreadable price stops the reading with no value, and as this runs before any
    // write, nothing is saved in that case.
    for (const std::string &id : cambiados_) {
        const auto it = filas_.find(id);
        if (it == filas_.end() || !it->second.precio) continue;
        const LecturaImporte l = leerImporte(it->second.precio->text());
        if (!l.ok()) {
            mostrarError(this,
                         QStringLiteral("Precio de \"%1\": %2")
                             .arg(QString::fromStdString(it->second.copia.nombre), l.mensaje()));
            return std::nullopt;
        }
        cambios.push_back({id, l.valor, it->second.iva, it->second.activo});
    }
    return cambios;
}

// True only if the screen still exists and no edit is pending. A rejected price, a failed write, a
// save already under way or an edit made during the save all give false.
QCoro::Task<bool> EditorRapidoScreen::guardarCambios() {
    QPointer<EditorRapidoScreen> yo(this);
    co_await guardar();
    co_return yo &&cambiados_.empty();
}

QCoro::Task<void> EditorRapidoScreen::guardar() {
    if (cambiados_.empty() || guardando_) co_return;
    // Read before guardando_ is set, so a rejected price leaves the screen ready for another try.
    const std::optional<std::vector<Cambio>> cambios = leerCambios();
    if (!cambios) co_return;
    QPointer<EditorRapidoScreen> yo(this);
    guardando_ = true;
    // Cleared at the start so that it holds only the edits made during this save.
    retocados_.clear();
    pintarCambios();
    ProductoRepository repo = app_.repositorios.productos(app_.sesion.empresaId.value());
    std::vector<std::string> escritos;
    try {
        for (const Cambio &c : *cambios) {
            // The screen may have been destroyed during the previous wait; the loop then stops
            // before the next write.
            if (!yo) break;
            co_await repo.actualizarPrecios(c.id, c.precio, c.iva, c.activo);
            escritos.push_back(c.id);
        }
    } catch (const std::exception &e) {
        // Members can be touched only while the screen exists. After a failure all the marks stay,
        // including those of products already written, so a retry sends the whole set again.
        if (!yo) co_return;
        guardando_ = false;
        pintarCambios();
        mostrarAviso(this, QStringLiteral("Error: ") + QString::fromUtf8(e.what()), 4000);
        co_return;
    }
    if (!yo) co_return;
    guardando_ = false;
    // A product edited again while its values were being written keeps its mark: what
    // is on screen now is not what was saved.
    std::erase_if(cambiados_, [this, &escritos](const std::string &id) {
        return std::find(escritos.begin(), escritos.end(), id) != escritos.end() &&
               !retocados_.count(id);
    });
    retocados_.clear();
    pintarCambios();
    pintarTabla();
    mostrarConfirmacion(this, QStringLiteral("Cambios guardados"));
}

void EditorRapidoScreen::resizeEvent(QResizeEvent *event) {
    // pintarCambios() calls this with no event just to place the button again.
    if (event) QWidget::resizeEvent(event);
    if (!guardar_) return;
    guardar_->adjustSize();
    // Keeps the button 20 pixels from the right and bottom edges: 160 wide in a 400 wide screen,
    // it starts at 220.
    guardar_->move(width() - guardar_->width() - 20, height() - guardar_->height() - 20);
    guardar_->raise();
}

}  // namespace qx
