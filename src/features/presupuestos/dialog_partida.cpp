/*
 * Edits one budget item, or creates one when no Partida is given. The unit in unidadValor_ decides
 * where the quantity comes from: m2 and m3 add up a list of measurement cards, other units read a
 * single field. Changes to the name, price, quantity, unit or cards end in refrescar(), which
 * shows the right block, marks errors, recomputes the total, enables the save button and fits the
 * dialog to the window. On acceptance mostrarDialogoPartida() takes the result from partida(),
 * which reads the widgets back into a Partida.
 */
#include "features/presupuestos/dialog_partida.h"
#include "features/presupuestos/medicion_card.h"

#include "core/util/uuid.h"
#include "features/presupuestos/piezas_presupuesto.h"
#include "features/presupuestos/reglas_presupuesto.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

using namespace presupuestos;

namespace {

// `valor` is the code kept in the combo's item data and stored in the item's unidadMedida; `texto`
// is only what the user sees. The codes are plain ASCII, the texts are UTF-8 because of the
// superscripts.
struct OpcionUnidad {
    const char *valor;
    const char *texto;
};
constexpr OpcionUnidad kUnidades[] = {{"unidad", "Unidad (ud)"},
                                      {"peso", "Peso (kg)"},
                                      {"m2", "Superficie (m²)"},
                                      {"m3", "Volumen (m³)"},
                                      {"hora", "Tiempo (h)"}};

// Decides between the two ways of entering a quantity. Weight and time are not measured in this
// sense: they use the single quantity field.
bool esMedida(const QString &u) { return u == QLatin1String("m2") || u == QLatin1String("m3"); }

QString etiquetaDe(const QString &u) {
    return QString::fromStdString(etiquetaUnidad(u.toStdString()));
}

QLabel *rotulo(const QString &texto, QWidget *padre) {
    return crearEtiqueta(texto, 12, QFont::DemiBold, QXTheme::de(padre).colores().onSurfaceVariant,
                         padre);
}

QLabel *lineaError(QWidget *padre) {
    QLabel *l = crearEtiquetaError(padre, QStringLiteral("errorCampo"));
    l->setFont(fuenteEtiqueta(l->font(), 11, false));
    l->setWordWrap(false);
    return l;
}

}  // namespace

// --- measurement card ------------------------------------------------------------------

// --- dialog ---------------------------------------------------------------------------------

// The room of the list of measurements, and the least it gives up to on a short window;
// the gap kept between the dialog and the window's edges.
constexpr int kAltoMediciones = 180;
constexpr int kAltoMinimoMediciones = 96;
constexpr int kMargenVentana = 12;

// Converts a number of text lines into a field height with a fixed 14 px extra. With a line
// spacing of 17, four lines give 82 and two give 48.
int altoDescripcion(const QPlainTextEdit *campo, int lineas) {
    return campo->fontMetrics().lineSpacing() * lineas + 14;
}

DialogPartida::DialogPartida(QWidget *padre, std::optional<Partida> partida)
    : DialogRedondeado(padre, 18, true), original_(std::move(partida)) {
    setObjectName(QStringLiteral("dialogoPartida"));
    fijarAncho(this, 560);
    // Set before the fields and cards are built, because both steps read it: the combo selects it
    // and medido() depends on it.
    unidadValor_ =
        original_ ? QString::fromStdString(original_->unidadMedida) : QStringLiteral("unidad");
    auto *cab = new QHBoxLayout;
    cab->addWidget(vistaIcono(Icono::Lista, QColor(kAcento), 22, this));
    auto *t = crearEtiqueta(original_ ? QStringLiteral("Editar partida")
                                      : QStringLiteral("Nueva partida"),
                            18, QFont::Bold, QColor(), this);
    t->setObjectName(QStringLiteral("tituloDialogoPartida"));
    cab->addWidget(t, 1);
    auto *cerrar = botonIcono(this, QStringLiteral("cerrarDialogo"), QStringLiteral("Cerrar"));
    cerrar->setText(QStringLiteral("✕"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    cab->addWidget(cerrar);
    contenido()->addLayout(cab);
    construirCampos();
    contenido()->addWidget(construirMediciones());
    rehacerTarjetas();
    if (original_) {
        // The item's own lines, not the fresh one made above.
        for (MedicionCard *c : tarjetas_) {
            c->hide();
            c->deleteLater();
        }
        tarjetas_.clear();
        // A copy, so that the blank line added below for an empty list does not alter original_.
        std::vector<Medicion> lineas = original_->mediciones;
        // A measured item always shows at least one card, the same minimum quitarTarjeta() keeps.
        // Lines held by an item whose unit is not measured get no card.
        if (medido() && lineas.empty()) lineas.push_back(lineaNueva());
        if (medido())
            for (const Medicion &m : lineas) anadirTarjeta(m);
    }
    auto *caja = new QFrame(this);
    caja->setObjectName(QStringLiteral("cajaTotalPartida"));
    caja->setStyleSheet(
        QStringLiteral("QFrame#cajaTotalPartida { background: %1; border-radius: 10px; }")
            .arg(rgba(QColor(kAcento), 0.10)));
    auto *h = new QHBoxLayout(caja);
    h->setContentsMargins(14, 10, 14, 10);
    h->addWidget(crearEtiqueta(QStringLiteral("Total partida (sin IVA)"), 14, QFont::DemiBold,
                               QColor(), caja),
                 1);
    total_ = crearEtiqueta(QString(), 17, QFont::ExtraBold, tinta(QColor(kAcento), caja), caja);
    total_->setObjectName(QStringLiteral("totalDialogoPartida"));
    total_->setProperty("qxSuma", QStringLiteral("aparte"));  // quantity × price
    h->addWidget(total_);
    contenido()->addWidget(caja);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    guardar_ = new QPushButton(QStringLiteral("Guardar partida"), this);
    guardar_->setObjectName(QStringLiteral("guardarPartida"));
    // Checked again on the click, so the dialog is accepted only with values that read, whatever
    // the button's state.
    connect(guardar_, &QPushButton::clicked, this, [this] {
        if (valido()) accept();
    });
    filaPie(contenido(), this, cancelar, guardar_);
    // The first call that does its work: those made by anadirTarjeta() during construction return
    // early, since total_ and guardar_ did not exist yet.
    refrescar();
    nombre_->setFocus();
    GuardaCambios::deFormulario(this, guardar_, QStringLiteral("la partida"));
}

void DialogPartida::construirCampos() {
    contenido()->addWidget(rotulo(QStringLiteral("Nombre de la partida *"), this));
    nombre_ =
        new QLineEdit(original_ ? QString::fromStdString(original_->nombre) : QString(), this);
    nombre_->setObjectName(QStringLiteral("nombrePartida"));
    contenido()->addWidget(nombre_);
    contenido()->addWidget(rotulo(QStringLiteral("Descripción detallada (opcional)"), this));
    descripcion_ = new QPlainTextEdit(
        original_ ? QString::fromStdString(original_->descripcion) : QString(), this);
    descripcion_->setObjectName(QStringLiteral("descripcionPartida"));
    // Four lines, two on a short window with the measurements shown (caberEnLaVentana).
    descripcion_->setFixedHeight(altoDescripcion(descripcion_, 4));
    contenido()->addWidget(descripcion_);

    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    auto *colUnidad = new QVBoxLayout;
    colUnidad->addWidget(rotulo(QStringLiteral("Unidad"), this));
    unidad_ = new QComboBox(this);
    unidad_->setObjectName(QStringLiteral("unidadPartida"));
    for (const OpcionUnidad &o : kUnidades)
        unidad_->addItem(QString::fromUtf8(o.texto), QString::fromLatin1(o.valor));
    if (unidad_->findData(unidadValor_) < 0)  // a unit written elsewhere stays as it is
        unidad_->addItem(unidadValor_, unidadValor_);
    // The lookup cannot fail here, because an unknown unit has just been added to the combo.
    unidad_->setCurrentIndex(unidad_->findData(unidadValor_));
    // `activated` fires only when the user picks an entry, so the setCurrentIndex() calls in this
    // class do not come back into elegirUnidad().
    connect(unidad_, &QComboBox::activated, this,
            [this](int i) { elegirUnidad(unidad_->itemData(i).toString()); });
    colUnidad->addWidget(unidad_);
    colUnidad->addStretch();
    fila->addLayout(colUnidad, 1);
    auto *colPrecio = new QVBoxLayout;
    colPrecio->addWidget(rotulo(QStringLiteral("Precio unitario"), this));
    auto *lineaPrecio = new QHBoxLayout;
    precio_ =
        new QLineEdit(original_ ? textoPrecioDialogo(original_->precioUnitario) : QString(), this);
    // Read back from the field rather than kept from the source string, because intacto() compares
    // it with text() to tell whether the user changed anything. cantidadInicial_ works the same
    // way.
    precioInicial_ = precio_->text();
    precio_->setObjectName(QStringLiteral("precioPartida"));
    precio_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    lineaPrecio->addWidget(precio_, 1);
    sufijoPrecio_ = crearEtiqueta(QString(), 13, QFont::DemiBold, QColor(), this);
    lineaPrecio->addWidget(sufijoPrecio_);
    colPrecio->addLayout(lineaPrecio);
    errorPrecio_ = lineaError(this);
    colPrecio->addWidget(errorPrecio_);
    fila->addLayout(colPrecio, 1);
    contenido()->addLayout(fila);

    bloqueCantidad_ = new QWidget(this);
    auto *vc = new QVBoxLayout(bloqueCantidad_);
    vc->setContentsMargins(0, 0, 0, 0);
    vc->addWidget(rotulo(QStringLiteral("Cantidad"), bloqueCantidad_));
    auto *lineaCant = new QHBoxLayout;
    cantidad_ =
        new QLineEdit(original_ ? textoDecimalDialogo(original_->cantidad) : QStringLiteral("1"),
                      bloqueCantidad_);
    cantidadInicial_ = cantidad_->text();
    cantidad_->setObjectName(QStringLiteral("cantidadPartida"));
    cantidad_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    lineaCant->addWidget(cantidad_, 1);
    sufijoCantidad_ = crearEtiqueta(QString(), 13, QFont::DemiBold, QColor(), bloqueCantidad_);
    lineaCant->addWidget(sufijoCantidad_);
    vc->addLayout(lineaCant);
    errorCantidad_ = lineaError(bloqueCantidad_);
    vc->addWidget(errorCantidad_);
    contenido()->addWidget(bloqueCantidad_);
    // Connected once the starting texts are in place, so filling them triggers nothing. The
    // description is left out because neither the total nor the validity depends on it.
    for (QLineEdit *c : {nombre_, precio_, cantidad_})
        connect(c, &QLineEdit::textChanged, this, &DialogPartida::refrescar);
}

QWidget *DialogPartida::construirMediciones() {
    bloqueMediciones_ = new QWidget(this);
    auto *v = new QVBoxLayout(bloqueMediciones_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto *cab = new QHBoxLayout;
    cab->addWidget(
        crearEtiqueta(QStringLiteral("Mediciones"), 14, QFont::Bold, QColor(), bloqueMediciones_));
    insignia_ = crearEtiqueta(
        QString(), bloqueMediciones_, 12, 700,
        QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px;")
            .arg(rgba(tinta(QColor(kAcento), bloqueMediciones_), 1), rgba(QColor(kAcento), 0.12)));
    insignia_->setObjectName(QStringLiteral("insigniaUnidades"));
    cab->addWidget(insignia_);
    cab->addStretch();
    auto *otra = new QPushButton(QStringLiteral("+ Añadir otra"), bloqueMediciones_);
    otra->setObjectName(QStringLiteral("anadirMedicion"));
    otra->setProperty("qxVariante", QStringLiteral("texto"));
    connect(otra, &QPushButton::clicked, this, &DialogPartida::agregarMedicion);
    cab->addWidget(otra);
    v->addLayout(cab);
    auto *scroll = crearDesplazamiento(nullptr, bloqueMediciones_, Desplazamiento::libre);
    scroll->setFixedHeight(kAltoMediciones);
    // Kept so that caberEnLaVentana() can shrink the list and restore it.
    desplazamientoMediciones_ = scroll;
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *lista = new QWidget(scroll);
    lista->setAutoFillBackground(false);
    lista->setObjectName(QStringLiteral("listaDesplazable"));
    lista->setStyleSheet(QStringLiteral("QWidget#listaDesplazable { background: transparent; }"));
    listaMediciones_ = new QVBoxLayout(lista);
    listaMediciones_->setContentsMargins(0, 0, 0, 0);
    listaMediciones_->setSpacing(6);
    // This stretch has to stay the last entry of the layout: it holds the cards at the top, and
    // anadirTarjeta() inserts just before it.
    listaMediciones_->addStretch();
    scroll->setWidget(lista);
    v->addWidget(scroll);
    return bloqueMediciones_;
}

bool DialogPartida::medido() const { return esMedida(unidadValor_); }

// Each line gets its own id. Only a volume line has `fondo` set, to 0; for m2 it keeps whatever
// default Medicion gives it.
Medicion DialogPartida::lineaNueva() const {
    Medicion m;
    m.id = nuevoUuid();
    if (unidadValor_ == QLatin1String("m3")) m.fondo = 0.0;
    return m;
}

// Starts the list over: the typed lines are dropped, and a measured unit gets one blank card of
// the right kind. The cards are hidden first because deleteLater() leaves them alive until the
// event loop runs, and the vector is cleared so that unidades() and partida() no longer read them.
void DialogPartida::rehacerTarjetas() {
    for (MedicionCard *c : tarjetas_) {
        c->hide();
        c->deleteLater();
    }
    tarjetas_.clear();
    if (medido()) anadirTarjeta(lineaNueva());
}

void DialogPartida::anadirTarjeta(const Medicion &m) {
    auto *c = new MedicionCard(m, int(tarjetas_.size()) + 1, unidadValor_ == QLatin1String("m3"),
                               listaMediciones_->parentWidget());
    connect(c, &MedicionCard::cambiada, this, &DialogPartida::refrescar);
    // The card only asks to be removed; the dialog decides, since it owns the list and its minimum
    // of one.
    connect(c, &MedicionCard::quitar, this, [this, c] { quitarTarjeta(c); });
    // Goes just before the closing stretch: with two cards and the stretch the count is 3, so the
    // new card enters at position 2, below the others.
    listaMediciones_->insertWidget(listaMediciones_->count() - 1, c);
    tarjetas_.push_back(c);
    refrescar();
}

void DialogPartida::quitarTarjeta(MedicionCard *card) {
    // The last card stays, so a measured item always has a line to fill in.
    if (tarjetas_.size() < 2) return;
    std::erase(tarjetas_, card);
    card->hide();
    // This runs inside the card's own `quitar` signal, so an immediate delete would destroy the
    // object that is still emitting. Taking it out of tarjetas_ first keeps it out of the total
    // that refrescar() computes next.
    card->deleteLater();
    refrescar();
}

void DialogPartida::agregarMedicion() {
    if (medido()) anadirTarjeta(lineaNueva());
}

void DialogPartida::elegirUnidad(const QString &valor) {
    // An empty code falls back to "unidad", so unidadValor_ is not left blank by a choice.
    unidadValor_ = valor.isEmpty() ? QStringLiteral("unidad") : valor;
    const int i = unidad_->findData(unidadValor_);
    // Brings the combo into line when the unit is set by code; after a user's choice it already
    // matches.
    if (i >= 0 && unidad_->currentIndex() != i) unidad_->setCurrentIndex(i);
    rehacerTarjetas();
    // Needed for units that are not measured: rehacerTarjetas() reaches refrescar() only by adding
    // a card.
    refrescar();
}

// The quantity that multiplies the price: the sum of the cards for m2 and m3, otherwise the field.
// A field that does not read counts as 0, so the total drops to 0 instead of showing an old
// figure.
double DialogPartida::unidades() const {
    if (medido()) {
        double s = 0;
        for (const MedicionCard *c : tarjetas_) s += c->medicion().unidades();
        return s;
    }
    const LecturaImporte l = lecturaCantidad();
    return l.ok() ? l.valor : 0;
}

LecturaImporte DialogPartida::intacto(const QLineEdit *campo, const QString &inicial, double valor,
                                      LecturaImporte leido) const {
    // A field the user did not touch keeps the value the item holds, every decimal of
    // it: renaming an item never changes its amount.
    if (!original_ || campo->text() != inicial) return leido;
    // Relies on a default LecturaImporte counting as ok(). If the item holds 3.14159 and the field
    // shows fewer decimals, leaving the text alone still yields 3.14159; typing something and then
    // restoring the same text counts as untouched too.
    LecturaImporte l;
    l.valor = valor;
    return l;
}

LecturaImporte DialogPartida::lecturaPrecio() const {
    // The 0 passed for a new item is never used, since intacto() then returns the reading of the
    // text.
    return intacto(precio_, precioInicial_, original_ ? original_->precioUnitario : 0,
                   leerPrecio(precio_->text()));
}

LecturaImporte DialogPartida::lecturaCantidad() const {
    return intacto(cantidad_, cantidadInicial_, original_ ? original_->cantidad : 0,
                   leerCantidad(cantidad_->text()));
}

bool DialogPartida::valido() const {
    // The name and the price are required for every unit. After that only the visible source of
    // the quantity counts: the field, or each of the cards.
    if (nombre_->text().trimmed().isEmpty() || !lecturaPrecio().ok()) return false;
    if (!medido()) return lecturaCantidad().ok();
    for (const MedicionCard *c : tarjetas_)
        if (!c->valida()) return false;
    return true;
}

void DialogPartida::refrescar() {
    // Cards added during construction call this before the total and the save button exist;
    // without this return it would use widgets not yet made.
    if (!total_ || !guardar_) return;
    const QString etiq = etiquetaDe(unidadValor_);
    // The visibility has to be settled before caberEnLaVentana(), which asks whether the
    // measurements are shown.
    bloqueCantidad_->setVisible(!medido());
    bloqueMediciones_->setVisible(medido());
    sufijoPrecio_->setText(QStringLiteral("€/") + etiq);
    sufijoCantidad_->setText(etiq);
    // Renumbers after a card is added or removed: taking out card 2 of 3 turns the old 3 into 2. A
    // single remaining card cannot be removed.
    for (size_t i = 0; i < tarjetas_.size(); ++i) {
        tarjetas_[i]->setNumero(int(i) + 1);
        tarjetas_[i]->setQuitable(tarjetas_.size() > 1);
    }
    const LecturaImporte p = lecturaPrecio();
    // A blank price gets no error message, so a new item does not open with one; valido() judges
    // the field separately.
    marcarError(precio_, errorPrecio_,
                p.ok() || precio_->text().trimmed().isEmpty() ? QString() : p.mensaje());
    // With a measured unit the quantity field is hidden and does not count, so any error left on
    // it is cleared. Otherwise a blank field gets its own message.
    const LecturaImporte c = lecturaCantidad();
    marcarError(cantidad_, errorCantidad_,
                c.ok() || medido()                      ? QString()
                : cantidad_->text().trimmed().isEmpty() ? QStringLiteral("Escribe la cantidad")
                                                        : c.mensaje());
    insignia_->setText(textoCantidad(unidades()) + QLatin1Char(' ') + etiq);
    // A price that does not read counts as 0. With a price of 10 and cards of 2.5 and 1.5 units,
    // the total is 4 × 10 = 40.
    total_->setText(textoImporte((p.ok() ? p.valor : 0) * unidades()));
    guardar_->setEnabled(valido());
    // Goes before adjustSize(), which takes the size from the heights fixed here.
    caberEnLaVentana();
    adjustSize();
}

// On a short window (900 × 600) the list of measurements gives up height, down to room for
// about one line, so that the whole dialog, «Guardar partida» included, stays inside it.
void DialogPartida::caberEnLaVentana() {
    // Both heights go back to full first. Without this a dialog shrunk once could not grow again,
    // and the excess below would be measured from an already reduced list.
    desplazamientoMediciones_->setFixedHeight(kAltoMediciones);
    descripcion_->setFixedHeight(altoDescripcion(descripcion_, 4));
    // isVisibleTo() rather than isVisible(), because this first runs before the dialog is on
    // screen. Without a parent window or a visible list, the full heights stay.
    if (!parentWidget() || !bloqueMediciones_->isVisibleTo(this)) return;
    // The margin counts twice, above and below: a window 600 high leaves 576.
    const int libre = parentWidget()->window()->height() - 2 * kMargenVentana;
    const auto sobra = [this, libre] {
        // The list's new height counts at once, not at the next layout pass.
        bloqueMediciones_->updateGeometry();
        return sizeHint().height() - libre;
    };
    // The list gives up exactly the excess while it can: 50 too many leaves it at 130. With 120
    // too many it stops at 96 instead of 60, and the remaining 36 are left for the description to
    // absorb.
    if (sobra() > 0)
        desplazamientoMediciones_->setFixedHeight(
            qMax(kAltoMinimoMediciones, kAltoMediciones - sobra()));
    // Still too tall: the description shows two lines (it scrolls the rest).
    if (sobra() > 0) descripcion_->setFixedHeight(altoDescripcion(descripcion_, 2));
}

Partida DialogPartida::partida() const {
    Partida r;
    // Starts from the original so that any data this dialog does not edit survives.
    if (original_) r = *original_;
    // A new item gets a fresh id on each call, so two calls give two different ids; take the
    // result once.
    r.id = original_ ? original_->id : nuevoUuid();
    r.nombre = nombre_->text().trimmed().toStdString();
    r.descripcion = descripcion_->toPlainText().trimmed().toStdString();
    r.unidadMedida = unidadValor_.toStdString();
    const LecturaImporte p = lecturaPrecio();
    r.precioUnitario = p.ok() ? p.valor : 0;
    const LecturaImporte c = lecturaCantidad();
    // Read from its field even for a measured item, where valido() does not check it: text that
    // does not read is then stored as 1. The sum of the cards is not copied here; it stays in the
    // measurements.
    r.cantidad = c.ok() ? c.valor : 1;
    // Emptied for every unit and refilled only for measured ones, so changing an item from m2 to
    // hours drops its lines.
    r.mediciones.clear();
    if (medido())
        for (const MedicionCard *t : tarjetas_) r.mediciones.push_back(t->medicion());
    return r;
}

QCoro::Task<std::optional<Partida>> mostrarDialogoPartida(QWidget *padre,
                                                          std::optional<Partida> partida) {
    // The dialog deletes itself on closing, hence the QPointer, and why the result is not read
    // after the wait.
    QPointer<DialogPartida> d = new DialogPartida(padre, std::move(partida));
    d->setAttribute(Qt::WA_DeleteOnClose);
    std::optional<Partida> elegida;
    // partida() reads the widgets, so it is called at the moment of acceptance, while they still
    // exist. Any other way out leaves `elegida` empty.
    QObject::connect(d, &QDialog::accepted, d, [&elegida, d] { elegida = d->partida(); });
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d.data()));
    co_return elegida;
}

}  // namespace qx
