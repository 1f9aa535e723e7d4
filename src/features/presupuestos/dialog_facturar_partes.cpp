/*
 * Lets the user confirm a partial invoice: it lists the items, takes a client and a VAT rate, and
 * shows the resulting base, VAT and total. The constructor builds the widgets from top to bottom
 * and ends in refrescar(), which recomputes the figures from partidas_ and iva_ and runs again
 * after a change of rate or client. The rate comes from the combo's item data, the client from the
 * elegirCliente_ coroutine. mostrarDialogoFacturarPartes() opens the dialog, waits until it closes
 * and returns the pair taken on acceptance, or nothing.
 */
#include "features/presupuestos/dialog_facturar_partes.h"

#include "core/util/tareas.h"
#include "features/presupuestos/piezas_presupuesto.h"
#include "shared/models/desglose_iva.h"
#include "shared/procesos/proceso_factura_parcial.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/qx_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

using namespace presupuestos;

namespace {

// The text takes all the stretch, which pushes the amount to the right edge. The caller creates
// `importe` and keeps the pointer to update it later; the returned layout has no parent yet, so
// the caller must add it to another layout, which then owns it.
QHBoxLayout *filaImporte(const QString &texto, QLabel *importe, QWidget *padre, int px, int peso) {
    auto *h = new QHBoxLayout;
    h->addWidget(crearEtiqueta(texto, px, QFont::Weight(peso), QColor(), padre), 1);
    importe->setAlignment(Qt::AlignRight);
    h->addWidget(importe);
    return h;
}

}  // namespace

const std::vector<std::pair<QString, double>> &DialogFacturarPartes::tipos() {
    // Built once, so the returned reference stays valid for callers. The order matters: the
    // constructor selects index 3, which has to remain the 21 row that matches the initial iva_.
    static const std::vector<std::pair<QString, double>> t{
        {QStringLiteral("0% (Exento)"), 0},
        {QStringLiteral("4% (Superreducido)"), 4},
        {QStringLiteral("10% (Reducido)"), 10},
        {QStringLiteral("21% (General)"), 21}};
    return t;
}

DialogFacturarPartes::DialogFacturarPartes(QWidget *padre, std::vector<Partida> partidas,
                                           std::optional<Cliente> cliente,
                                           ElegirCliente elegirCliente)
    : DialogRedondeado(padre, 18, false), partidas_(std::move(partidas)),
      cliente_(std::move(cliente)), elegirCliente_(std::move(elegirCliente)) {
    setObjectName(QStringLiteral("dialogoFacturarPartes"));
    fijarAncho(this, 520);
    auto *cab = new QHBoxLayout;
    cab->addWidget(
        crearEtiqueta(QStringLiteral("Crear factura parcial"), 18, QFont::Bold, QColor(), this), 1);
    auto *cerrar = botonIcono(this, QStringLiteral("cerrarDialogo"), QStringLiteral("Cerrar"));
    cerrar->setText(QStringLiteral("✕"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    cab->addWidget(cerrar);
    contenido()->addLayout(cab);
    contenido()->addWidget(construirPartidas());

    contenido()->addWidget(
        crearEtiqueta(QStringLiteral("Cliente *"), 13, QFont::Bold, QColor(), this));
    bloqueCliente_ = new QVBoxLayout;
    contenido()->addLayout(bloqueCliente_);
    // Needs bloqueCliente_ in place, because the client box is added to that layout here and at
    // each later change of client.
    pintarCliente();

    contenido()->addWidget(
        crearEtiqueta(QStringLiteral("Tipo de IVA"), 13, QFont::Bold, QColor(), this));
    selectorIva_ = new QComboBox(this);
    selectorIva_->setObjectName(QStringLiteral("selectorIva"));
    for (const auto &[texto, tipo] : tipos()) selectorIva_->addItem(texto, tipo);
    // Selected before the signal is connected: the handler would call refrescar() while the total
    // labels and crear_ do not exist yet. Nothing is lost, since iva_ already starts at 21.
    selectorIva_->setCurrentIndex(3);
    connect(selectorIva_, &QComboBox::currentIndexChanged, this, [this](int i) {
        iva_ = selectorIva_->itemData(i).toDouble();
        refrescar();
    });
    contenido()->addWidget(selectorIva_);
    contenido()->addWidget(construirTotales());

    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    crear_ = new QPushButton(QStringLiteral("Crear factura"), this);
    crear_->setObjectName(QStringLiteral("crearFacturaParcial"));
    // refrescar() disables this button while there is no client; the test here keeps the same rule
    // for a click that arrives some other way.
    connect(crear_, &QPushButton::clicked, this, [this] {
        if (cliente_) accept();
    });
    filaPie(contenido(), this, cancelar, crear_);
    refrescar();
    // A client or a VAT rate chosen is asked about on every way out; «Guardar» creates
    // the invoice.
    const double ivaInicial = iva_;
    // Only the id is compared, so choosing the same client again is no change, while going from no
    // client to one is. Likewise, moving the rate from 21 to 10 and back to 21 leaves nothing to
    // ask about.
    const std::optional<std::string> clienteInicial =
        cliente_ ? std::optional(cliente_->id) : std::nullopt;
    // The starting values are captured by copy because the check runs after the constructor has
    // returned and its locals are gone.
    new GuardaCambios(
        this,
        [this, ivaInicial, clienteInicial] {
            return iva_ != ivaInicial ||
                   (cliente_ ? std::optional(cliente_->id) : std::nullopt) != clienteInicial;
        },
        [this] { return GuardaCambios::pulsarAccion(this, crear_); },
        QStringLiteral("la factura parcial"));
}

// Called once, from the constructor. The rows are not rewritten by refrescar(), which only touches
// the totals, the VAT caption and the button.
QWidget *DialogFacturarPartes::construirPartidas() {
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(
        crearEtiqueta(QStringLiteral("Partidas a facturar"), 13, QFont::Bold, QColor(), w));
    auto *scroll = crearDesplazamiento(nullptr, w, Desplazamiento::libre);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *lista = new QWidget(scroll);
    lista->setAutoFillBackground(false);
    lista->setObjectName(QStringLiteral("listaDesplazable"));
    lista->setStyleSheet(QStringLiteral("QWidget#listaDesplazable { background: transparent; }"));
    auto *lv = new QVBoxLayout(lista);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(4);
    // Each item's net amount as the invoice's breakdown rounds it: the rows add up to the
    // «Base imponible» below.
    const DesgloseIva d = DesgloseIva::deDocumento(ProcesoFacturaParcial::lineas(partidas_, iva_));
    // The same index is used for both lists, so this relies on ProcesoFacturaParcial::lineas()
    // giving one line per item, in the order of partidas_.
    for (size_t i = 0; i < partidas_.size(); ++i) {
        auto *importe =
            crearEtiqueta(textoImporte(d.importesLinea[i]), 13, QFont::DemiBold, QColor(), lista);
        importe->setProperty("qxSuma", QStringLiteral("fila"));
        auto *fila =
            filaImporte(QString::fromStdString(partidas_[i].nombre), importe, lista, 13, 400);
        lv->addLayout(fila);
    }
    lv->addStretch();
    scroll->setWidget(lista);
    scroll->setMaximumHeight(170);
    // The list grows by 24 px per item up to the 170 px cap: 3 items ask for 78, 6 for 150, and 7
    // would need 174 and get 170. Beyond that it scrolls.
    scroll->setMinimumHeight(std::min(170, int(partidas_.size()) * 24 + 6));
    v->addWidget(scroll);
    return w;
}

// Creates the amount labels empty; their text comes from refrescar(), which must therefore run
// after this.
QWidget *DialogFacturarPartes::construirTotales() {
    auto *caja = new QFrame(this);
    caja->setObjectName(QStringLiteral("cajaTotalesFactura"));
    caja->setStyleSheet(
        QStringLiteral("QFrame#cajaTotalesFactura { background: %1; border-radius: 10px; }")
            .arg(rgba(QColor(kAcento), 0.08)));
    auto *v = new QVBoxLayout(caja);
    v->setContentsMargins(14, 10, 14, 10);
    v->setSpacing(6);
    base_ = crearEtiqueta(QString(), 14, QFont::DemiBold, QColor(), caja);
    base_->setObjectName(QStringLiteral("baseFactura"));
    // The items' net sum, and with the VAT a row of the TOTAL FACTURA.
    base_->setProperty("qxSuma", QStringLiteral("total fila:desglose"));
    v->addLayout(filaImporte(QStringLiteral("Base imponible"), base_, caja, 14, 400));
    cuota_ = crearEtiqueta(QString(), 14, QFont::DemiBold, QColor(), caja);
    cuota_->setObjectName(QStringLiteral("ivaFactura"));
    cuota_->setProperty("qxSuma", QStringLiteral("fila:desglose"));
    // Laid out by hand instead of with filaImporte(), which gives back no pointer to its left-hand
    // label: this caption changes with the rate.
    auto *filaIva = new QHBoxLayout;
    rotuloIva_ = crearEtiqueta(QString(), 14, QFont::Normal, QColor(), caja);
    rotuloIva_->setObjectName(QStringLiteral("rotuloIva"));
    filaIva->addWidget(rotuloIva_, 1);
    filaIva->addWidget(cuota_);
    v->addLayout(filaIva);
    auto *regla = new QFrame(caja);
    regla->setProperty("qxDivisor", true);
    regla->setFixedHeight(1);
    v->addWidget(regla);
    total_ = crearEtiqueta(QString(), 17, QFont::ExtraBold, tinta(QColor(kAcento), caja), caja);
    total_->setObjectName(QStringLiteral("totalFactura"));
    total_->setProperty("qxSuma", QStringLiteral("total:desglose"));
    v->addLayout(filaImporte(QStringLiteral("TOTAL FACTURA"), total_, caja, 15, 800));
    return caja;
}

void DialogFacturarPartes::pintarCliente() {
    // The old box is hidden at once but deleted later, because this can run as a result of a click
    // on a button inside it, and deleting the sender during its own signal would crash.
    if (cajaCliente_) {
        cajaCliente_->hide();
        cajaCliente_->deleteLater();
    }
    cajaCliente_ = new QWidget(this);
    auto *h = new QHBoxLayout(cajaCliente_);
    h->setContentsMargins(0, 0, 0, 0);
    if (!cliente_) {
        auto *b = new QPushButton(QStringLiteral("Seleccionar cliente"), cajaCliente_);
        b->setObjectName(QStringLiteral("seleccionarClienteFactura"));
        b->setProperty("qxVariante", QStringLiteral("peligro"));
        connect(b, &QPushButton::clicked, this, [this] { sinEsperar(cambiarCliente()); });
        h->addWidget(b);
        h->addStretch();
    } else {
        const QString nombre = QString::fromStdString(cliente_->nombreMostrar());
        h->addWidget(insigniaInicial(nombre, cajaCliente_, 30));
        auto *n = crearEtiqueta(nombre, 14, QFont::DemiBold, QColor(), cajaCliente_);
        n->setObjectName(QStringLiteral("clienteFactura"));
        h->addWidget(n, 1);
        auto *b = new QPushButton(QStringLiteral("Cambiar"), cajaCliente_);
        b->setObjectName(QStringLiteral("cambiarClienteFactura"));
        b->setProperty("qxVariante", QStringLiteral("texto"));
        connect(b, &QPushButton::clicked, this, [this] { sinEsperar(cambiarCliente()); });
        h->addWidget(b);
    }
    bloqueCliente_->addWidget(cajaCliente_);
}

QCoro::Task<void> DialogFacturarPartes::cambiarCliente() {
    QPointer<DialogFacturarPartes> yo(this);
    // Calling an empty std::function would throw, so without a chooser the button does nothing.
    if (!elegirCliente_) co_return;
    const std::optional<Cliente> c = co_await elegirCliente_();
    // The dialog may have been destroyed while the chooser was open, so `yo` is tested before any
    // member is touched. Closing the chooser without a choice keeps the current client.
    if (!yo || !c) co_return;
    cliente_ = c;
    pintarCliente();
    refrescar();
}

void DialogFacturarPartes::refrescar() {
    // Recomputed from the items each time rather than adjusted from the previous figures, so
    // rounding does not build up as the rate changes.
    const DesgloseIva d = DesgloseIva::deDocumento(ProcesoFacturaParcial::lineas(partidas_, iva_));
    base_->setText(textoImporte(d.base));
    // No decimals are printed, which suits the whole rates of tipos(): 10 gives "IVA 10%".
    rotuloIva_->setText(QStringLiteral("IVA ") + QString::number(iva_, 'f', 0) + QLatin1Char('%'));
    cuota_->setText(textoImporte(d.cuota));
    total_->setText(textoImporte(d.total));
    crear_->setEnabled(cliente_.has_value());
}

// These four return the formatted text left by the last refrescar(), not numbers.
QString DialogFacturarPartes::textoBase() const { return base_->text(); }
QString DialogFacturarPartes::textoIva() const { return cuota_->text(); }
QString DialogFacturarPartes::textoTotal() const { return total_->text(); }
QString DialogFacturarPartes::rotuloIva() const { return rotuloIva_->text(); }

QCoro::Task<std::optional<EditorPresupuestoControlador::Facturacion>>
mostrarDialogoFacturarPartes(QWidget *padre, std::vector<Partida> partidas,
                             std::optional<Cliente> cliente,
                             DialogFacturarPartes::ElegirCliente elegirCliente) {
    // WA_DeleteOnClose destroys the dialog when it closes, so it is held through a QPointer and
    // not read after the wait.
    QPointer<DialogFacturarPartes> d = new DialogFacturarPartes(
        padre, std::move(partidas), std::move(cliente), std::move(elegirCliente));
    d->setAttribute(Qt::WA_DeleteOnClose);
    std::optional<EditorPresupuestoControlador::Facturacion> r;
    // The answer is copied out while the dialog still exists. `r` lives in the coroutine, which is
    // suspended below until the dialog closes; after a cancel it stays empty.
    QObject::connect(d, &QDialog::accepted, d, [&r, d] {
        if (d->cliente()) r = EditorPresupuestoControlador::Facturacion{*d->cliente(), d->iva()};
    });
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d.data()));
    co_return r;
}

}  // namespace qx
