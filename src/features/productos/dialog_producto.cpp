/*
 * Builds the form that creates or edits one product, keeps the prices with and without IVA in
 * step, and hands the finished product to the save action given by the caller. cargar fills the
 * widgets from a product, instantanea reads them back as a baseline, and hayCambios compares the
 * two when the user wants to move on. guardarActual drives a save: construirProducto uploads a
 * pending photo and gathers the fields, then the action runs and a new baseline is taken. The work
 * is asynchronous, so each coroutine that goes on using the dialog after a wait holds a QPointer
 * and checks it first.
 */
#include "features/productos/dialog_producto.h"

#include "core/util/dinero.h"
#include "core/util/importe_tecleado.h"
#include "core/util/uuid.h"
#include "features/productos/piezas_productos.h"
#include "shared/widgets/dialog_familia.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/interruptor.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/valor_animado.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qx {

using namespace productos;

// A photo chosen but not uploaded yet. It stays in memory until a save succeeds, the photo is
// removed or another product is loaded.
struct DialogProducto::Foto {
    QString nombre;
    QByteArray bytes;
};

// The form's values at one moment, compared field by field through the defaulted operator==.
// Numbers typed by the user are kept as text, so "5" and "5,0" count as different. The price
// without IVA is absent because the PVP is the price that gets saved.
struct DialogProducto::Instantanea {
    QString nombre, pvp, codigo, descripcion, stockActual, stockMinimo;
    std::optional<std::string> familia, foto;
    double iva = 21;
    std::string unidad;
    bool precioEditable = false, descripcionEditable = false, controlStock = false;
    bool operator==(const Instantanea &) const = default;
};

namespace {

constexpr int kTransicionFlechaMs = 200;
// Opacity of a disabled arrow; an enabled one goes to 1.0.
constexpr double kFlechaApagada = 0.35;

// The rate is stored as a double beside each label, so cargar can find a product's row by its iva
// value. A rate outside these four has no row and leaves the combo at index -1, which instantanea
// and construirProducto handle apart.
const std::pair<const char *, double> kIvasProducto[] = {
    {"21% — General", 21}, {"10% — Reducido", 10}, {"4% — Superreducido", 4}, {"0% — Exento", 0}};
// The second text is the value written to the product's unidadMedida; the first is only shown. The
// first row is also the fallback for a unit that is not listed.
const std::pair<const char *, const char *> kUnidadesProducto[] = {
    {"Unidad — precio por ud", "unidad"},
    {"Peso — precio por kg", "peso"},
    {"Superficie — precio por m²", "m2"},
    {"Volumen — precio por m³", "m3"}};

// The hint doubles as the tooltip, so it can still be read once typed text hides the placeholder.
// For the two price fields refrescar later replaces the tooltip with the unit, such as €/ud.
QLineEdit *campoProducto(const QString &marca, const QString &nombre, QWidget *padre) {
    auto *c = new QLineEdit(padre);
    c->setObjectName(nombre);
    c->setPlaceholderText(marca);
    c->setToolTip(marca);
    c->setMinimumHeight(38);
    return c;
}

// Puts the label and the field in a wrapper that becomes the field's parent. pintarFamilias relies
// on this: hiding the field's parentWidget() hides its label too.
QWidget *conRotulo(const QString &rotulo, QWidget *campo, QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto *l = new QLabel(rotulo, w);
    l->setStyleSheet(QStringLiteral("font-size: 12px;"));
    v->addWidget(l);
    v->addWidget(campo);
    return w;
}

// A typed number of the editor: the one amount reader; none when empty or unreadable.
std::optional<double> leerNumeroProducto(const QString &texto, int decimales = 2,
                                         bool negativo = false) {
    // Passes on how many decimals are accepted and whether a minus sign is. Prices use the
    // defaults, two decimals and no negatives; the current stock asks for three decimals and
    // allows negatives.
    const LecturaImporte l = leerImporte(texto, OpcionesImporte{decimales, negativo});
    if (!l.ok()) return std::nullopt;
    return l.valor;
}

// Takes over the switch: it arrives without a parent and belongs to the row from here on.
QWidget *filaInterruptor(const QString &titulo, const QString &nota, Interruptor *i,
                         QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto *v = new QVBoxLayout;
    v->setSpacing(0);
    v->addWidget(new QLabel(titulo, w));
    auto *n = new QLabel(nota, w);
    n->setStyleSheet(QStringLiteral("font-size: 11px; color: gray;"));
    v->addWidget(n);
    h->addLayout(v, 1);
    i->setParent(w);
    i->setCheckable(true);
    h->addWidget(i);
    return w;
}

}  // namespace

// The order matters. The widgets must exist before the family stream can paint into them, and the
// baseline is taken after the product is loaded and a family preselected, so that an untouched
// form has no changes. A missing product means a new one.
DialogProducto::DialogProducto(QWidget *parent, ContextoApp &app, std::optional<Producto> producto,
                               Guardar guardar, std::vector<Producto> lista, int indice)
    : DialogRedondeado(parent, 16, true), app_(app), accion_(std::move(guardar)),
      lista_(std::move(lista)), indice_(indice), esNuevo_(!producto) {
    setObjectName(QStringLiteral("DialogoProducto"));
    construir();
    familias_ = flujoFamilias(app_);
    subFamilias_ = familias_->estado.addNotifier([this] { pintarFamilias(); });
    cargar(producto);
    // A new product starts in the first family if the list is already there. This comes before the
    // baseline, so the preselection does not count as a change by the user.
    if (esNuevo_) {
        const auto e = familias_->estado.value();
        if (e.valor && !e.valor->empty()) familiaId_ = e.valor->front().id;
    }
    pintarFamilias();
    original_ = std::make_unique<Instantanea>(instantanea());
    nombre_->setFocus();
    refrescar();
    // The guard asks through these callbacks whether there are changes and how to save them;
    // navegarA waits for its answer before it replaces the form.
    guarda_ = new GuardaCambios(
        this, [this] { return hayCambios(); }, [this] { return guardarActual(); },
        QStringLiteral("el producto"));
    // The text is built when asked for, so it carries the name typed at that moment and not the
    // one loaded.
    guarda_->fijarTexto([this] {
        return QStringLiteral("¿Qué quieres hacer con los cambios en \"%1\"?")
            .arg(nombre_->text().trimmed());
    });
}

// Defined here because Foto and Instantanea are complete only in this file, and the unique_ptr
// members need the full types to delete them.
DialogProducto::~DialogProducto() = default;

// Creates the widgets and connects them. Some signals fire while this runs, for instance when the
// first unit is added to its combo; refrescar ignores them until guardar_ exists, which is why
// that button is made last, after everything refrescar touches.
void DialogProducto::construir() {
    auto *scroll = crearDesplazamiento(nullptr, this);
    auto *cuerpo = new QWidget(scroll);
    cuerpo->setFixedWidth(360);
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    titulo_ = new QLabel(
        esNuevo_ ? QStringLiteral("Nuevo producto") : QStringLiteral("Editar producto"), cuerpo);
    titulo_->setObjectName(QStringLiteral("tituloDialogo"));
    QFont ft = titulo_->font();
    ft.setPixelSize(20);
    ft.setBold(true);
    titulo_->setFont(ft);
    v->addWidget(titulo_);
    v->addWidget(construirCabecera());
    nombre_ = campoProducto(QStringLiteral("Nombre"), QStringLiteral("nombreProducto"), cuerpo);
    connect(nombre_, &QLineEdit::textChanged, this, [this] { refrescar(); });
    v->addWidget(conRotulo(QStringLiteral("Nombre"), nombre_, cuerpo));
    codigo_ = campoProducto(QStringLiteral("ej: repvar, 8412345678905"),
                            QStringLiteral("codigoProducto"), cuerpo);
    codigo_->addAction(icono(Icono::CodigoBarras, QColor(0x88, 0x88, 0x88)),
                       QLineEdit::LeadingPosition);
    v->addWidget(conRotulo(QStringLiteral("Código (interno o EAN)"), codigo_, cuerpo));
    v->addWidget(construirPrecios());
    descripcion_ = campoProducto(QStringLiteral("Descripción (opcional)"),
                                 QStringLiteral("descripcionProducto"), cuerpo);
    v->addWidget(conRotulo(QStringLiteral("Descripción (opcional)"), descripcion_, cuerpo));
    v->addWidget(construirFamilia());
    iva_ = new QComboBox(cuerpo);
    iva_->setObjectName(QStringLiteral("ivaProducto"));
    for (const auto &[t, val] : kIvasProducto) iva_->addItem(QString::fromUtf8(t), val);
    // activated fires only when the user picks a row, so cargar can select a product's rate
    // without the net price being worked out again.
    connect(iva_, &QComboBox::activated, this, [this] { recalcularConNuevoIva(); });
    v->addWidget(conRotulo(QStringLiteral("IVA"), iva_, cuerpo));
    unidad_ = new QComboBox(cuerpo);
    unidad_->setObjectName(QStringLiteral("unidadProducto"));
    for (const auto &[t, val] : kUnidadesProducto)
        unidad_->addItem(QString::fromUtf8(t), QString::fromLatin1(val));
    // Unlike activated, this also fires when the code changes the row, so the €/unit tooltips
    // follow a newly loaded product.
    connect(unidad_, &QComboBox::currentIndexChanged, this, [this] { refrescar(); });
    v->addWidget(conRotulo(QStringLiteral("Unidad de medida"), unidad_, cuerpo));
    const QColor verde = QColor::fromRgba(0xFF1A916E);
    // Made without a parent; filaInterruptor gives each one its row as parent.
    precioEditable_ = new Interruptor(verde);
    descripcionEditable_ = new Interruptor(verde);
    controlStock_ = new Interruptor(verde);
    controlStock_->setObjectName(QStringLiteral("controlStock"));
    v->addWidget(filaInterruptor(QStringLiteral("Precio editable por línea"),
                                 QStringLiteral("Para talleres y servicios"), precioEditable_,
                                 cuerpo));
    v->addWidget(filaInterruptor(QStringLiteral("Descripción editable por línea"),
                                 QStringLiteral("Para añadir observaciones"), descripcionEditable_,
                                 cuerpo));
    v->addWidget(filaInterruptor(QStringLiteral("Control de stock"),
                                 QStringLiteral("Activa el seguimiento de unidades disponibles"),
                                 controlStock_, cuerpo));
    // The stock box follows the switch through refrescar, whether the user or setControlStock
    // moves it.
    connect(controlStock_, &QAbstractButton::toggled, this, [this] { refrescar(); });
    v->addWidget(construirStock());
    v->addWidget(construirOpciones());
    scroll->setWidget(cuerpo);
    scroll->setMinimumWidth(380);
    scroll->setMinimumHeight(480);
    contenido()->addWidget(scroll, 1);

    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    guardar_ = new QPushButton(QStringLiteral("Guardar"), this);
    guardar_->setObjectName(QStringLiteral("guardarProducto"));
    guardar_->setMinimumWidth(110);
    // The QPointer lives in the coroutine's frame and so outlasts the dialog. It has to be checked
    // before accept(), since the dialog may be gone when the save ends. A failed save leaves the
    // dialog open with the user's input in place.
    connect(guardar_, &QPushButton::clicked, this, [this]() -> QCoro::Task<void> {
        QPointer<DialogProducto> yo(this);
        const bool ok = co_await guardarActual();
        if (ok && yo) accept();
    });
    filaPie(contenido(), this, cancelar, guardar_);
}

// Holds the photo tile between the two arrows, with the upload notice below. The arrows ask for
// the neighbour of indice_ as it is at the click, so they stay right after each step.
QWidget *DialogProducto::construirCabecera() {
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto *h = new QHBoxLayout;
    const auto flecha = [w](const QString &t, const QString &nombre) {
        auto *b = new QToolButton(w);
        b->setText(t);
        b->setObjectName(nombre);
        b->setAutoRaise(true);
        b->setMinimumSize(36, 36);
        QFont f = b->font();
        f.setPixelSize(26);
        b->setFont(f);
        return b;
    };
    anterior_ = flecha(QStringLiteral("‹"), QStringLiteral("anterior"));
    siguiente_ = flecha(QStringLiteral("›"), QStringLiteral("siguiente"));
    // A disabled arrow is dimmed, the change drawn over 200 ms.
    brilloAnterior_ = opacidadAnimada(anterior_, kTransicionFlechaMs);
    brilloSiguiente_ = opacidadAnimada(siguiente_, kTransicionFlechaMs);
    // Clicking only starts the coroutine: a QCoro::Task begins to run at once and carries on after
    // the returned task is dropped.
    connect(anterior_, &QToolButton::clicked, this, [this] { navegarA(indice_ - 1); });
    connect(siguiente_, &QToolButton::clicked, this, [this] { navegarA(indice_ + 1); });
    foto_ = new QPushButton(w);
    foto_->setObjectName(QStringLiteral("fotoProducto"));
    foto_->setFixedSize(90, 90);
    // A tile: its icon and word take the whole square, not the raised button's padding.
    foto_->setProperty("qxTecla", true);
    const QColor tenue = QXTheme::de(this).colores().onSurfaceVariant;
    foto_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px dashed %2;"
                       " border-radius: 12px; color: %2; padding: 0px; }")
            .arg(conOpacidad(QXTheme::de(this).colores().onSurface, 0.05).name(QColor::HexArgb),
                 tenue.name(QColor::HexArgb)));
    connect(foto_, &QPushButton::clicked, this, [this] { elegirFoto(); });
    // A child of the photo button and not of the layout, so it floats over the tile. Its right
    // edge is at 66 + 22 = 88, 2 px inside the 90 px square, the same gap as at the top.
    quitarFoto_ = new QToolButton(foto_);
    quitarFoto_->setObjectName(QStringLiteral("quitarFoto"));
    quitarFoto_->setText(QStringLiteral("×"));
    quitarFoto_->setGeometry(66, 2, 22, 22);
    connect(quitarFoto_, &QToolButton::clicked, this, [this] { quitarFoto(); });
    h->addStretch();
    h->addWidget(anterior_);
    h->addWidget(foto_);
    h->addWidget(siguiente_);
    h->addStretch();
    v->addLayout(h);
    progreso_ = new QLabel(QStringLiteral("Subiendo foto…"), w);
    progreso_->setAlignment(Qt::AlignCenter);
    // Shown by construirProducto while a photo is being uploaded.
    progreso_->hide();
    v->addWidget(progreso_);
    return w;
}

QWidget *DialogProducto::construirPrecios() {
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto *h = new QHBoxLayout;
    sinIva_ = campoProducto(QStringLiteral("Precio sin IVA"), QStringLiteral("precioSinIva"), w);
    conIva_ = campoProducto(QStringLiteral("PVP con IVA"), QStringLiteral("precioConIva"), w);
    // textEdited fires for typing and not for setText. Each field can therefore write the other
    // one without setting off the opposite calculation and changing what the user is typing.
    connect(sinIva_, &QLineEdit::textEdited, this, [this] { alCambiarSinIva(); });
    connect(conIva_, &QLineEdit::textEdited, this, [this] { alCambiarConIva(); });
    // textChanged fires for setText as well, so the error line and the save button also follow a
    // PVP worked out from the net price.
    connect(conIva_, &QLineEdit::textChanged, this, [this] { refrescar(); });
    h->addWidget(conRotulo(QStringLiteral("Precio sin IVA"), sinIva_, w));
    h->addWidget(conRotulo(QStringLiteral("PVP con IVA"), conIva_, w));
    v->addLayout(h);
    errorPrecio_ = crearEtiquetaError(w, QStringLiteral("errorPrecio"), 11);
    v->addWidget(errorPrecio_);
    return w;
}

// Two fields share the same place: the combo when there are families, and a read-only hint when
// there are none. pintarFamilias shows one or the other.
QWidget *DialogProducto::construirFamilia() {
    auto *w = new QWidget(this);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    familia_ = new QComboBox(w);
    familia_->setObjectName(QStringLiteral("familiaProducto"));
    // familiaId_ holds the choice and the combo only displays it, so the choice survives the combo
    // being emptied and filled again.
    connect(familia_, &QComboBox::activated, this, [this](int i) {
        familiaId_ = familia_->itemData(i).toString().toStdString();
        refrescar();
    });
    sinFamilias_ = new QLineEdit(QStringLiteral("Sin familias — crea una →"), w);
    sinFamilias_->setReadOnly(true);
    sinFamilias_->setObjectName(QStringLiteral("sinFamilias"));
    auto *nueva = new QToolButton(w);
    nueva->setObjectName(QStringLiteral("nuevaFamilia"));
    nueva->setToolTip(QStringLiteral("Nueva familia"));
    nueva->setIcon(icono(Icono::Mas, QColor::fromRgba(0xFF7864C8)));
    connect(nueva, &QToolButton::clicked, this, [this] { crearFamilia(); });
    h->addWidget(conRotulo(QStringLiteral("Familia"), familia_, w), 1);
    h->addWidget(conRotulo(QStringLiteral("Familia"), sinFamilias_, w), 1);
    h->addWidget(nueva, 0, Qt::AlignBottom);
    return w;
}

QWidget *DialogProducto::construirStock() {
    // refrescar shows this box only while stock control is on. Hidden fields keep their text and
    // are still read when the product is built.
    cajaStock_ = new QWidget(this);
    auto *v = new QVBoxLayout(cajaStock_);
    v->setContentsMargins(0, 0, 0, 0);
    auto *h = new QHBoxLayout;
    stockActual_ =
        campoProducto(QStringLiteral("Stock actual"), QStringLiteral("stockActual"), cajaStock_);
    stockMinimo_ =
        campoProducto(QStringLiteral("0 = sin alerta"), QStringLiteral("stockMinimo"), cajaStock_);
    connect(stockActual_, &QLineEdit::textChanged, this, [this] { refrescar(); });
    connect(stockMinimo_, &QLineEdit::textChanged, this, [this] { refrescar(); });
    h->addWidget(conRotulo(QStringLiteral("Stock actual"), stockActual_, cajaStock_));
    h->addWidget(conRotulo(QStringLiteral("Mínimo (alerta)"), stockMinimo_, cajaStock_));
    v->addLayout(h);
    auto *nota = new QLabel(QStringLiteral("Cuando el stock llegue al mínimo recibirás una alerta "
                                           "en el panel de stock."),
                            cajaStock_);
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("font-size: 11px; color: gray;"));
    v->addWidget(nota);
    return cajaStock_;
}

QWidget *DialogProducto::construirOpciones() {
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto *t = new QLabel(QStringLiteral("Modificadores"), w);
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    v->addWidget(t);
    auto *n = new QLabel(QStringLiteral("Cambios sobre el producto estándar (sin queso, sin "
                                        "cebolla…)"),
                         w);
    n->setWordWrap(true);
    n->setStyleSheet(QStringLiteral("font-size: 11px; color: gray;"));
    v->addWidget(n);
    // Kept as a member because pintarOpciones empties and refills just this part.
    opcionesLista_ = new QVBoxLayout;
    v->addLayout(opcionesLista_);
    auto *h = new QHBoxLayout;
    opcionNombre_ =
        campoProducto(QStringLiteral("Nombre opción"), QStringLiteral("opcionNombre"), w);
    opcionPrecio_ = campoProducto(QStringLiteral("+ Precio"), QStringLiteral("opcionPrecio"), w);
    opcionPrecio_->setText(QStringLiteral("0,00"));
    h->addWidget(opcionNombre_, 2);
    h->addWidget(opcionPrecio_, 1);
    v->addLayout(h);
    auto *h2 = new QHBoxLayout;
    opcionPorDefecto_ = new QCheckBox(QStringLiteral("Seleccionado por defecto"), w);
    auto *anadir = new QPushButton(icono(Icono::Mas, QColor::fromRgba(0xFF1A916E)),
                                   QStringLiteral("Añadir"), w);
    anadir->setObjectName(QStringLiteral("anadirOpcion"));
    connect(anadir, &QPushButton::clicked, this, [this] {
        anadirOpcion(opcionNombre_->text(), opcionPrecio_->text(), opcionPorDefecto_->isChecked());
    });
    h2->addWidget(opcionPorDefecto_, 1);
    h2->addWidget(anadir);
    v->addLayout(h2);
    return w;
}

// Fills the whole form for a product, or with the defaults of a new one: 21% IVA, unit "unidad",
// stock 0. navegarA reuses the same widgets, so every field has to be set here, also when the
// product has no value for it; otherwise the previous product's text would stay. It does not take
// the baseline: the caller must do so afterwards.
void DialogProducto::cargar(const std::optional<Producto> &p) {
    // Holds off the two price handlers while both prices are written. refrescar still runs through
    // the textChanged connections.
    enlazando_ = true;
    nombre_->setText(p ? QString::fromStdString(p->nombre) : QString());
    conIva_->setText(p ? formatearFijoComa(p->precio) : QString());
    // The stored price includes IVA, so the net one is derived: 12,10 at 21% gives 12.10 / 1.21 =
    // 10,00. At 0% both are the same.
    sinIva_->setText(
        !p ? QString()
           : formatearFijoComa(p->iva > 0 ? p->precio / (1 + p->iva / 100) : p->precio));
    descripcion_->setText(p ? QString::fromStdString(p->descripcion.value_or("")) : QString());
    codigo_->setText(p ? QString::fromStdString(p->codigo.value_or("")) : QString());
    familiaId_ = p ? std::optional<std::string>(p->familiaId) : std::nullopt;
    const double iva = p ? p->iva : 21;
    // findData gives -1 for a rate that is not in the list, which leaves the combo with no row
    // selected.
    iva_->setCurrentIndex(iva_->findData(iva));
    const int u = unidad_->findData(QString::fromStdString(p ? p->unidadMedida : "unidad"));
    // An unknown unit falls back to the first row, "unidad", and that is what a later save writes.
    unidad_->setCurrentIndex(u < 0 ? 0 : u);
    precioEditable_->setChecked(p && p->precioEditable);
    descripcionEditable_->setChecked(p && p->descripcionEditable);
    controlStock_->setChecked(p && p->controlStock);
    // Spanish form without grouping, as the price fields: what is shown reads back.
    const double actual = p ? p->stockActual : 0, minimo = p ? p->stockMinimo : 0;
    stockActual_->setText(formatearFijoComa(actual, decimalesCantidad(actual)));
    stockMinimo_->setText(formatearFijoComa(minimo, decimalesCantidad(minimo)));
    fotoGuardada_ = p ? p->imagenUrl : std::nullopt;
    // A photo chosen for the previous product must not pass to this one.
    fotoPendiente_.reset();
    opciones_ = p ? p->opciones : std::vector<OpcionProducto>{};
    // Without an id, construirProducto makes one when saving.
    id_ = p ? std::optional<std::string>(p->id) : std::nullopt;
    enlazando_ = false;
    // Options, photo and families have no widget signal that would repaint them, so they are
    // painted by hand; pintarFamilias ends in refrescar.
    pintarOpciones();
    pintarFoto();
    pintarFamilias();
}

// Texts are trimmed, so a space added at either end does not count as a change.
DialogProducto::Instantanea DialogProducto::instantanea() const {
    Instantanea s;
    s.nombre = nombre_->text().trimmed();
    s.pvp = conIva_->text().trimmed();
    s.codigo = codigo_->text().trimmed();
    s.descripcion = descripcion_->text().trimmed();
    s.stockActual = stockActual_->text().trimmed();
    s.stockMinimo = stockMinimo_->text().trimmed();
    s.familia = familiaId_;
    s.foto = fotoGuardada_;
    // -1 marks a rate that is not in the list. It keeps that case apart from a real 0%, because an
    // empty combo would also read as 0.
    s.iva = iva_->currentIndex() < 0 ? -1 : iva_->currentData().toDouble();
    s.unidad = unidad_->currentData().toString().toStdString();
    s.precioEditable = precioEditable_->isChecked();
    s.descripcionEditable = descripcionEditable_->isChecked();
    s.controlStock = controlStock_->isChecked();
    return s;
}

// A pending photo counts as a change by itself: the snapshot only knows the stored one, and that
// is not updated until the save.
bool DialogProducto::hayCambios() const { return fotoPendiente_ || !(instantanea() == *original_); }

// A product needs a name, a readable PVP and a family. The price is tested for being present and
// not for its value, so one that reads as 0 passes.
bool DialogProducto::valido() const {
    return !nombre_->text().trimmed().isEmpty() && leerNumeroProducto(conIva_->text()) &&
           familiaId_.has_value();
}

// Derives the state of the form from the fields and flags: error line, save button, stock box,
// tooltips, arrows and title. It changes no product data, so it can be called at any time and as
// often as needed.
void DialogProducto::refrescar() {
    // Signals reach this method while construir is still making widgets; the save button is
    // missing until the rest exists.
    if (!guardar_) return;
    const LecturaImporte l = leerImporte(conIva_->text());
    // An empty price disables saving without showing an error; only text that cannot be read gets
    // the message.
    errorPrecio_->setVisible(!l.ok() && !conIva_->text().trimmed().isEmpty());
    errorPrecio_->setText(l.mensaje());
    guardar_->setEnabled(!guardando_ && valido());
    guardar_->setText(guardando_ ? QStringLiteral("Guardando…") : QStringLiteral("Guardar"));
    cajaStock_->setVisible(controlStock_->isChecked());
    const QString u = unidadCorta(unidad_->currentData().toString().toStdString());
    sinIva_->setToolTip(QStringLiteral("€/") + u);
    conIva_->setToolTip(QStringLiteral("€/") + u);
    // With three products, index 0 turns off the left arrow and index 2 the right one. With one
    // product or none, both are off.
    const bool nav = lista_.size() > 1;
    anterior_->setEnabled(nav && indice_ > 0);
    siguiente_->setEnabled(nav && indice_ < int(lista_.size()) - 1);
    brilloAnterior_->ir(anterior_->isEnabled() ? 1.0 : kFlechaApagada);
    brilloSiguiente_->ir(siguiente_->isEnabled() ? 1.0 : kFlechaApagada);
    titulo_->setText(esNuevo_ ? QStringLiteral("Nuevo producto")
                              : QStringLiteral("Editar producto"));
}

// Runs on each change of the family stream, after loading a product and after creating a family.
// It rebuilds the combo and selects familiaId_ again.
void DialogProducto::pintarFamilias() {
    const auto e = familias_ ? familias_->estado.value() : EstadoFlujo<std::vector<Familia>>{};
    const bool hay = e.valor && !e.valor->empty();
    familia_->parentWidget()->setVisible(hay);
    sinFamilias_->parentWidget()->setVisible(!hay);
    familia_->clear();
    if (hay) {
        for (const Familia &f : *e.valor) {
            QPixmap punto(12, 12);
            punto.fill(f.colorValue());
            familia_->addItem(QIcon(punto), QString::fromStdString(f.nombre),
                              QString::fromStdString(f.id));
        }
        // Adding the first item to an empty combo selects it, so the row is set after the loop; -1
        // shows no family instead of one nobody chose. A family that is not in the list yet also
        // gives -1 and is selected when the stream brings it.
        familia_->setCurrentIndex(
            familiaId_ ? familia_->findData(QString::fromStdString(*familiaId_)) : -1);
    }
    refrescar();
}

// Rebuilds all the rows from opciones_, so each change to the vector has to be followed by a call
// to this.
void DialogProducto::pintarOpciones() {
    vaciarProductos(opcionesLista_);
    for (std::size_t i = 0; i < opciones_.size(); ++i) {
        const OpcionProducto &o = opciones_[i];
        auto *w = new QWidget(this);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        QString t = QString::fromStdString(o.nombre);
        if (o.precioExtra > 0)
            t += QStringLiteral("  (+") + formatearEuros(o.precioExtra) + QStringLiteral(")");
        auto *l = new QLabel(t, w);
        l->setObjectName(QStringLiteral("opcion"));
        h->addWidget(l, 1);
        auto *x = new QToolButton(w);
        x->setText(QStringLiteral("×"));
        // The button keeps the option's id and not its position, because positions shift when
        // another option is removed.
        connect(x, &QToolButton::clicked, this, [this, id = o.id] {
            std::erase_if(opciones_, [&id](const OpcionProducto &op) { return op.id == id; });
            pintarOpciones();
        });
        h->addWidget(x);
        opcionesLista_->addWidget(w);
    }
}

// A blank name is ignored and the inputs stay as they are. After adding, they return to their
// starting values, ready for the next option.
void DialogProducto::anadirOpcion(const QString &nombre, const QString &precio, bool porDefecto) {
    const QString n = nombre.trimmed();
    if (n.isEmpty()) return;
    OpcionProducto o;
    o.id = nuevoUuid();
    o.nombre = n.toStdString();
    o.activaPorDefecto = porDefecto;
    // The extra may be negative, for an option that lowers the price; an empty or unreadable one
    // counts as 0.
    o.precioExtra = leerNumeroProducto(precio, 2, true).value_or(0);
    opciones_.push_back(o);
    opcionNombre_->clear();
    opcionPrecio_->setText(QStringLiteral("0,00"));
    opcionPorDefecto_->setChecked(false);
    pintarOpciones();
}

// Shows one of three states: a pending photo as a picture, a stored one as a box icon, or the
// invitation to add one. The pending photo comes first because it will replace the stored one on
// saving.
void DialogProducto::pintarFoto() {
    QPixmap pm;
    if (fotoPendiente_) pm.loadFromData(fotoPendiente_->bytes);
    const bool hay = !pm.isNull() || (fotoGuardada_ && !fotoGuardada_->empty());
    if (!pm.isNull()) {
        foto_->setIconSize(QSize(86, 86));
        foto_->setIcon(
            QIcon(pm.scaled(86, 86, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
        foto_->setText(QString());
    } else if (hay) {
        foto_->setIconSize(QSize(40, 40));
        foto_->setIcon(icono(Icono::Caja, QColor(0x88, 0x88, 0x88), 40));
        foto_->setText(QString());
    } else {
        // The icon's own size: a photo's room beside the word would push it out of the tile.
        foto_->setIconSize(QSize(28, 28));
        foto_->setIcon(icono(Icono::FotoMas, QColor(0x88, 0x88, 0x88), 28));
        foto_->setText(QStringLiteral("Foto"));
    }
    quitarFoto_->setVisible(hay);
}

// Takes the bytes as given; elegirFoto checks them before calling. Nothing is uploaded until the
// product is saved.
void DialogProducto::setFotoPendiente(QString nombre, QByteArray bytes) {
    fotoPendiente_ = std::make_unique<Foto>(Foto{std::move(nombre), std::move(bytes)});
    pintarFoto();
}

// Clears both the pending and the stored photo, so the tile ends up empty and not back at the
// earlier photo. Losing a stored one shows up as a change in the snapshot, and the next save
// writes the product without it.
void DialogProducto::quitarFoto() {
    fotoPendiente_.reset();
    fotoGuardada_.reset();
    pintarFoto();
}

QCoro::Task<void> DialogProducto::elegirFoto() {
    QPointer<DialogProducto> yo(this);
    const auto a = co_await elegirArchivo(this, QStringLiteral("Foto del producto"),
                                          QStringLiteral("Imágenes (*.jpg *.jpeg *.png *.webp)"),
                                          ProductoRepository::maxBytesFoto);
    // Either the dialog was closed meanwhile or no file was chosen.
    if (!yo || !a) co_return;
    // A chosen file with no bytes is reported as being over the size limit passed to
    // elegirArchivo.
    if (a->bytes.isEmpty()) {
        mostrarError(this, QStringLiteral("La foto no puede ocupar más de 2 MB"));
        co_return;
    }
    try {
        // Throws when the photo is not acceptable; the exception's text is shown to the user as it
        // is.
        comprobarFotoProducto(a->nombre.toStdString(), a->bytes);
    } catch (const std::exception &e) {
        mostrarError(this, QString::fromUtf8(e.what()));
        co_return;
    }
    setFotoPendiente(a->nombre, a->bytes);
}

void DialogProducto::setControlStock(bool activo) { controlStock_->setChecked(activo); }

void DialogProducto::alCambiarConIva() {
    if (enlazando_) return;
    recalcularConNuevoIva();
}

// Works out the PVP from the typed net price. An unreadable net price leaves the PVP as it was.
void DialogProducto::alCambiarSinIva() {
    if (enlazando_) return;
    const double r = iva_->currentData().toDouble();
    const auto neto = leerNumeroProducto(sinIva_->text());
    if (neto && r > 0) {
        // Whole cents avoid binary rounding errors, and the + 50 rounds half a cent up. For 8,26
        // at 21%: 826 * 121 = 99946, plus 50 is 99996, and dividing by 100 gives 999, so 9,99.
        const long long cent = std::llround(*neto * 100);
        const long long factor = std::llround(100 + r);
        const long long pvp = (cent * factor + 50) / 100;
        enlazando_ = true;
        conIva_->setText(formatearFijoComa(double(pvp) / 100));
        enlazando_ = false;
    }
    refrescar();
}

// The PVP stays fixed and the net price moves, both when the PVP is typed and when the rate
// changes. With a PVP of 12,10, going from 21% to 10% takes the net price from 10,00 to 11,00.
void DialogProducto::recalcularConNuevoIva() {
    const double r = iva_->currentData().toDouble();
    const auto pvp = leerNumeroProducto(conIva_->text());
    if (pvp && r > 0) {
        enlazando_ = true;
        sinIva_->setText(formatearFijoComa(*pvp / (1 + r / 100)));
        enlazando_ = false;
    }
    refrescar();
}

// The callback may come after this dialog has closed, hence the QPointer. It stores the id before
// painting, so the new family is selected now, or later if the stream does not have it yet.
QCoro::Task<void> DialogProducto::crearFamilia() {
    QPointer<DialogProducto> yo(this);
    productos::abrirFamiliaNueva(this, app_, [yo](const Familia &f) {
        if (!yo) return;
        yo->familiaId_ = f.id;
        yo->pintarFamilias();
    });
    co_return;
}

// Turns the form into a product, uploading the pending photo first because the product needs the
// resulting reference. Gives none when the form is not valid or the dialog closes during the
// upload; a failed upload reaches the caller as an exception.
QCoro::Task<std::optional<Producto>> DialogProducto::construirProducto() {
    if (!valido()) co_return std::nullopt;
    QPointer<DialogProducto> yo(this);
    const std::string id = id_.value_or(nuevoUuid());
    std::optional<std::string> foto = fotoGuardada_;
    if (fotoPendiente_) {
        subiendo_ = true;
        progreso_->show();
        ProductoRepository repo = app_.repositorios.productos(app_.sesion.empresaId.value());
        // A copy in the coroutine's frame: the member can be reset, or the dialog destroyed, while
        // the upload is running.
        const Foto pendiente = *fotoPendiente_;
        try {
            foto = co_await repo.subirFoto(id, pendiente.nombre.toStdString(), pendiente.bytes);
        } catch (...) {
            // Even on failure the dialog may already be gone, so its widgets are touched only
            // after this check. The exception goes on to guardarActual, which shows the message.
            if (yo) {
                subiendo_ = false;
                progreso_->hide();
            }
            throw;
        }
        if (!yo) co_return std::nullopt;
        subiendo_ = false;
        progreso_->hide();
    }
    Producto p;
    p.id = id;
    p.nombre = nombre_->text().trimmed().toStdString();
    const QString desc = descripcion_->text().trimmed();
    // Empty text leaves the optional description unset instead of storing an empty string; the
    // code below is treated the same way.
    if (!desc.isEmpty()) p.descripcion = desc.toStdString();
    p.precio = leerNumeroProducto(conIva_->text()).value_or(0);
    p.familiaId = familiaId_.value_or("");
    p.imagenUrl = foto;
    // With no row selected, the product's own rate is kept from the list, so saving does not
    // change a rate the combo cannot show. Without a list it is 21.
    p.iva = iva_->currentIndex() < 0 ? (lista_.empty() ? 21 : lista_[indice_].iva)
                                     : iva_->currentData().toDouble();
    p.precioEditable = precioEditable_->isChecked();
    p.descripcionEditable = descripcionEditable_->isChecked();
    p.controlStock = controlStock_->isChecked();
    p.opciones = opciones_;
    p.unidadMedida = unidad_->currentData().toString().toStdString();
    const QString cod = codigo_->text().trimmed();
    if (!cod.isEmpty()) p.codigo = cod.toStdString();
    // The current stock may be below zero; the minimum may not. Both accept three decimals, and an
    // empty field counts as 0.
    p.stockActual = leerNumeroProducto(stockActual_->text(), 3, true).value_or(0);
    p.stockMinimo = leerNumeroProducto(stockMinimo_->text(), 3).value_or(0);
    co_return p;
}

// Saves and tells whether it worked. The save button and the leave guard both use it, so it
// neither closes the dialog nor moves to another product.
QCoro::Task<bool> DialogProducto::guardarActual() {
    // The flag stops a second save from starting while one is still waiting.
    if (!valido() || guardando_) co_return false;
    QPointer<DialogProducto> yo(this);
    guardando_ = true;
    refrescar();
    // Tells the action whether the stock was touched. It is true for the first save of a new
    // product; after that only if the text differs from the baseline, so a field loaded as "5" and
    // left alone gives false.
    const bool stockTocado =
        esNuevo_ && !id_ ? true : stockActual_->text().trimmed() != original_->stockActual;
    try {
        const std::optional<Producto> p = co_await construirProducto();
        if (!yo) co_return false;
        if (!p) {
            guardando_ = false;
            refrescar();
            co_return false;
        }
        const Guardar accion = accion_;  // outlives the dialog if it closes meanwhile
        co_await accion(*p, stockTocado);
        // The action has finished, so the save counts as done even if the dialog closed while
        // waiting.
        if (!yo) co_return true;
        // From here on a further save writes the same product instead of creating another.
        id_ = p->id;
        fotoGuardada_ = p->imagenUrl;
        fotoPendiente_.reset();
        // The list entry is the saved product from now on: stepping back to it shows and
        // writes what was saved, never the older copy.
        if (!lista_.empty() && indice_ >= 0 && indice_ < int(lista_.size()) &&
            lista_[indice_].id == p->id)
            lista_[indice_] = *p;
        esNuevo_ = false;
        // Taken after the stored photo is updated, because the snapshot includes it. Together with
        // dropping the pending photo, this makes hayCambios false again.
        original_ = std::make_unique<Instantanea>(instantanea());
        guardando_ = false;
        pintarFoto();
        refrescar();
        co_return true;
    } catch (const std::exception &e) {
        // Restores the form so the user can try again; the typed values and the pending photo are
        // still there.
        if (!yo) co_return false;
        guardando_ = false;
        subiendo_ = false;
        progreso_->hide();
        refrescar();
        mostrarError(this, QStringLiteral("Error al guardar: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

// Steps to another product of the list once the guard allows leaving this one. An index outside
// the list does nothing.
QCoro::Task<void> DialogProducto::navegarA(int i) {
    if (i < 0 || i >= int(lista_.size())) co_return;
    QPointer<DialogProducto> yo(this);
    const bool sigue = co_await guarda_->permitirSalida();
    if (!yo || !sigue) co_return;
    indice_ = i;
    cargar(lista_[i]);
    // The new baseline has to follow cargar; otherwise the product just loaded would be compared
    // with the previous one and seem changed.
    original_ = std::make_unique<Instantanea>(instantanea());
    refrescar();
}

}  // namespace qx
