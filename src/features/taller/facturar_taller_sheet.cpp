/*
 * Charges a workshop record from a price with VAT included and a VAT rate. The constructor builds
 * the widgets and fills in the budget; from then on actualizar() redraws the figures, messages and
 * buttons from the typed text, iva_ and generando_. There are two ways to charge: cargarEnTpv()
 * leaves a line in the counter's state and generarFactura() creates an invoice through
 * ProcesoFacturaTaller. Both set resultado_ before accept(), to kResultadoTpv or to the new
 * document's id. The customer's data load in the background, and the coroutines check that the
 * sheet still exists before they touch it again.
 */
#include "features/taller/facturar_taller_sheet.h"

#include "core/util/dinero.h"
#include "core/util/importe_tecleado.h"
#include "core/util/tareas.h"
#include "features/clientes/piezas_clientes.h"
#include "features/comun/texto_legible.h"
#include "features/documentos/cobro_modal_sheet.h"
#include "features/documentos/reglas_documento.h"
#include "features/taller/taller_card.h"
#include "sesion/estado_mostrador.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

const QColor kVerdeCobro = QColor::fromRgba(0xFF0D9488);
const QColor kAzulTpv = QColor::fromRgba(0xFF185FA5);
const QColor kVioletaFactura = QColor::fromRgba(0xFF7864C8);

QLabel *etiquetaCobro(const QString &t, QWidget *padre) {
    auto *l = new QLabel(t, padre);
    l->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; ") +
                     taller::estiloTenueTaller(0.55));
    return l;
}

// A caption at the left and an amount at the right.
QLabel *filaImporte(QVBoxLayout *caja, const QString &texto, QWidget *padre, QLabel **titulo,
                    bool grande = false) {
    // The amount label is returned empty; actualizar() writes the figure in it. `titulo` may be
    // null, and serves a row whose caption changes later, as the VAT row's does with the rate.
    auto *fila = new QHBoxLayout;
    auto *t = new QLabel(texto, padre);
    auto *v = new QLabel(padre);
    if (grande) {
        t->setStyleSheet(QStringLiteral("font-weight: 800;"));
        v->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800; color: %1;")
                             .arg(textoSobreSuperficie(kVerdeCobro).name()));
    }
    fila->addWidget(t);
    fila->addStretch();
    fila->addWidget(v);
    caja->addLayout(fila);
    if (titulo) *titulo = t;
    return v;
}

}  // namespace

// `datos` is moved into datos_ here, so the body must read datos_ and not the parameter.
FacturarTallerSheet::FacturarTallerSheet(QWidget *padre, ContextoApp &app,
                                         DatosFacturarTaller datos)
    : DialogRedondeado(padre, 20, true), app_(app), datos_(std::move(datos)) {
    setObjectName(QStringLiteral("facturarTallerSheet"));
    const std::string empresa = app_.sesion.empresaId.value();
    // Shared ownership lets generarFactura() keep its own copy of the process, which stays alive
    // if the sheet is destroyed in the middle of an invoice.
    proceso_ = std::make_shared<ProcesoFacturaTaller>(
        app_.repositorios.taller(empresa), app_.repositorios.documentos(empresa), datos_.registro);
    // Without a company id series_ stays unset, and generarFactura() then passes no series.
    if (!empresa.empty()) series_ = app_.repositorios.series(empresa).stream();
    QWidget *c = cabecera();
    c->setFixedWidth(440);
    contenido()->addWidget(c);
    contenido()->addWidget(cuerpo());
    // This has to follow cuerpo(), which creates importe_ and the labels that its textChanged
    // signal makes actualizar() write to. Dropping the dots leaves the comma as the one separator:
    // 1.234,50 goes in as 1234,50.
    if (datos_.presupuesto) importe_->setText(formatearNumero(*datos_.presupuesto, 2).remove('.'));
    // Needed even after the setText above: with no budget that call doesn't happen, and the
    // buttons would be left without text and enabled with nothing to charge.
    actualizar();
    // An amount or a rate changed is asked about on every way out. Nothing here is stored
    // but by charging it, so the question offers no «Guardar».
    GuardaCambios::deFormulario(this, static_cast<QAbstractButton *>(nullptr),
                                QStringLiteral("este cobro"));
    // cargarCliente() dereferences clienteId without checking it, so this test is its
    // precondition. The loading notice in cuerpo() uses the same condition.
    if (datos_.clienteId && !datos_.clienteId->empty()) sinEsperar(cargarCliente());
}

FacturarTallerSheet::~FacturarTallerSheet() = default;

QWidget *FacturarTallerSheet::cabecera() {
    auto *w = new QWidget(this);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 8);
    h->addWidget(taller::azulejoTaller(Icono::Billetes, kVerdeCobro, 40, w));
    auto *textos = new QVBoxLayout;
    auto *c = new QLabel(QStringLiteral("Cobrar"), w);
    c->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; color: %1;")
                         .arg(textoSobreSuperficie(kVerdeCobro).name()));
    textos->addWidget(c);
    auto *n = new QLabel(QString::fromStdString(datos_.registro.numero), w);
    n->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    textos->addWidget(n);
    h->addLayout(textos, 1);
    auto *cerrar = new QToolButton(w);
    cerrar->setObjectName(QStringLiteral("cerrarFacturar"));
    cerrar->setToolTip(QStringLiteral("Cerrar"));
    cerrar->setIcon(icono(Icono::Cerrar, QXTheme::actual().colores().onSurface, 20));
    cerrar->setAutoRaise(true);
    // Leaving by the cross goes through reject() and doesn't set resultado_, so the caller can
    // tell it from a charge.
    connect(cerrar, &QToolButton::clicked, this, &QDialog::reject);
    h->addWidget(cerrar);
    return w;
}

// Builds the fields from top to bottom and leaves the amounts and the button texts blank for
// actualizar(). A widget that actualizar() writes to must be created in here or in the helpers it
// calls, before the constructor first sets the amount.
QWidget *FacturarTallerSheet::cuerpo() {
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(etiquetaCobro(QStringLiteral("Cliente"), w));
    auto *cliente = new QLabel(QString::fromStdString(datos_.clienteNombre), w);
    cliente->setStyleSheet(QStringLiteral("font-weight: 700;"));
    v->addWidget(cliente);
    nif_ = new QLabel(w);
    nif_->setStyleSheet(QStringLiteral("font-size: 11px; ") + taller::estiloTenueTaller(0.55));
    nif_->hide();
    v->addWidget(nif_);
    cargando_ = new QLabel(QStringLiteral("Cargando datos del cliente…"), w);
    cargando_->setStyleSheet(QStringLiteral("font-size: 11px; ") + taller::estiloTenueTaller(0.45));
    cargando_->setVisible(datos_.clienteId && !datos_.clienteId->empty());
    v->addWidget(cargando_);
    v->addWidget(etiquetaCobro(QStringLiteral("Concepto"), w));
    auto *concepto = new QLabel(QString::fromStdString(datos_.registro.concepto), w);
    concepto->setWordWrap(true);
    v->addWidget(concepto);
    // One meaning, with or without a budget: what the customer pays. The rate only splits
    // it into base and VAT.
    QLabel *etiquetaImporte = etiquetaCobro(QStringLiteral("Precio final (IVA incluido)"), w);
    etiquetaImporte->setObjectName(QStringLiteral("etiquetaImporte"));
    v->addWidget(etiquetaImporte);
    importe_ = new QLineEdit(w);
    importe_->setObjectName(QStringLiteral("importeCobro"));
    importe_->setPlaceholderText(QStringLiteral("0,00"));
    // The validator just keeps out other characters, the minus sign among them. It lets through
    // texts such as "1,,2"; whether the text is an amount is decided by leerImporte() in leido().
    importe_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), importe_));
    importe_->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
    importe_->setMinimumHeight(44);
    // Connected while the error label, the summary and the buttons are still null, so the text of
    // importe_ must not be set before cuerpo() has finished.
    connect(importe_, &QLineEdit::textChanged, this, [this] { actualizar(); });
    auto *filaImporteCobro = new QHBoxLayout;
    filaImporteCobro->addWidget(importe_, 1);
    auto *euro = new QLabel(QStringLiteral("€"), w);
    euro->setStyleSheet(QStringLiteral("font-size: 20px; ") + taller::estiloTenueTaller(0.6));
    filaImporteCobro->addWidget(euro);
    v->addLayout(filaImporteCobro);
    errorImporte_ = crearEtiquetaError(w, QStringLiteral("errorImporte"), 11);
    v->addWidget(errorImporte_);
    v->addWidget(etiquetaCobro(QStringLiteral("IVA"), w));
    v->addWidget(filaIva(w));
    v->addWidget(resumen(w));
    aviso_ = new QLabel(w);
    aviso_->setObjectName(QStringLiteral("avisoCentimo"));
    aviso_->setWordWrap(true);
    aviso_->setStyleSheet(QStringLiteral("font-size: 11px; ") + taller::estiloTenueTaller(0.6));
    aviso_->hide();
    v->addWidget(aviso_);
    auto *como = new QLabel(QStringLiteral("¿Cómo cobrar?"), w);
    como->setAlignment(Qt::AlignCenter);
    como->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700; padding-top: 8px; ") +
                        taller::estiloTenueTaller(0.55));
    v->addWidget(como);
    tpv_ = crearBoton(QString(), kAzulTpv, w);
    tpv_->setObjectName(QStringLiteral("botonTicketCaja"));
    tpv_->setIcon(icono(Icono::CajaRegistradora, Qt::white, 18));
    tpv_->setMinimumHeight(44);
    connect(tpv_, &QPushButton::clicked, this, [this] { cargarEnTpv(); });
    v->addWidget(tpv_);
    factura_ = new QPushButton(w);
    factura_->setObjectName(QStringLiteral("botonGenerarFactura"));
    factura_->setIcon(icono(Icono::Recibo, kVioletaFactura, 18));
    factura_->setMinimumHeight(44);
    // %1 is the border, %2 the border and text when disabled, and %3 the normal text. The disabled
    // colour is written as HexArgb because the plain name() drops the alpha, and the 0.3 opacity
    // would be lost.
    factura_->setStyleSheet(
        QStringLiteral("QPushButton { color: %3; border: 1.5px solid %1;"
                       " border-radius: 10px; font-weight: 700; background: transparent;"
                       " margin: 1px; }"
                       " QPushButton:disabled { border-color: %2; color: %2; }")
            .arg(kVioletaFactura.name(), conOpacidad(kVioletaFactura, 0.3).name(QColor::HexArgb),
                 textoSobreSuperficie(kVioletaFactura).name()));
    connect(factura_, &QPushButton::clicked, this, [this] { sinEsperar(generarFactura()); });
    v->addWidget(factura_);
    return w;
}

QWidget *FacturarTallerSheet::filaIva(QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    // The rates must be whole numbers: the caption, the object name and the title in the summary
    // go through int(), so 5.5 would be shown as 5%.
    for (double tipo : {0.0, 4.0, 10.0, 21.0}) {
        QPushButton *chip = crearChip(QString::number(int(tipo)) + QStringLiteral("%"), w,
                                      kVerdeCobro, tipo == iva_, FormaChip::contorno, 130);
        // fijarIva() finds the chip to check by this name, for instance chipIva_21, so the two
        // must be built in the same way.
        chip->setObjectName(QStringLiteral("chipIva_") + QString::number(int(tipo)));
        // Four of one width, whatever their text.
        chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        chip->setMinimumWidth(60);
        // `tipo` is captured by value because the loop variable no longer exists when the chip is
        // clicked.
        connect(chip, &QAbstractButton::clicked, this, [this, tipo] { fijarIva(tipo); });
        chips_.push_back(chip);
        h->addWidget(chip, 1);
    }
    return w;
}

QWidget *FacturarTallerSheet::resumen(QWidget *padre) {
    auto *marco = new QFrame(padre);
    marco->setObjectName(QStringLiteral("resumenCobro"));
    // The selector by name keeps the border on this frame; without it the labels inside would take
    // the border too.
    marco->setStyleSheet(
        QStringLiteral("#resumenCobro { border: 1px solid %1; border-radius: 10px; }")
            .arg(conOpacidad(QXTheme::actual().colores().outline, 0.8).name(QColor::HexArgb)));
    auto *v = new QVBoxLayout(marco);
    base_ = filaImporte(v, QStringLiteral("Base imponible"), marco, nullptr);
    base_->setObjectName(QStringLiteral("baseCobro"));
    // Base and VAT add up to the TOTAL under them.
    base_->setProperty("qxSuma", QStringLiteral("fila"));
    // The 21% is a starting text. The caption is kept in tituloIva_ so that actualizar() can write
    // the chosen rate in it.
    cuota_ = filaImporte(v, QStringLiteral("IVA (21%)"), marco, &tituloIva_);
    cuota_->setObjectName(QStringLiteral("cuotaCobro"));
    cuota_->setProperty("qxSuma", QStringLiteral("fila"));
    auto *regla = new QFrame(marco);
    regla->setFixedHeight(1);
    regla->setStyleSheet(
        QStringLiteral("background: %1; border: none;")
            .arg(conOpacidad(QXTheme::actual().colores().outline, 0.7).name(QColor::HexArgb)));
    v->addWidget(regla);
    total_ = filaImporte(v, QStringLiteral("TOTAL"), marco, nullptr, true);
    total_->setObjectName(QStringLiteral("totalCobro"));
    total_->setProperty("qxSuma", QStringLiteral("total"));
    return marco;
}

void FacturarTallerSheet::fijarIva(double iva) {
    iva_ = iva;
    // Checks the chosen chip and unchecks the others, whatever state the click left them in.
    // setChecked() doesn't emit clicked, so this doesn't call fijarIva() again.
    for (QPushButton *c : chips_)
        c->setChecked(c->objectName() == QStringLiteral("chipIva_") + QString::number(int(iva)));
    actualizar();
}

// An empty field gives no value and no message, since nothing typed yet is not an error. An
// unreadable text gives no value and, if `error` is not null, its message. `error` is not cleared
// on success, so callers pass an empty string.
std::optional<double> FacturarTallerSheet::leido(QString *error) const {
    const LecturaImporte l = leerImporte(importe_->text().trimmed());
    if (l.error == ErrorImporte::Vacio) return std::nullopt;
    if (!l.ok()) {
        if (error) *error = l.mensaje();
        return std::nullopt;
    }
    return l.valor;
}

// An empty or unreadable amount counts as 0, so the summary can be drawn at any moment; valido()
// is what stops such an amount from being charged.
ImportesCobroTaller FacturarTallerSheet::importes() const {
    return ProcesoFacturaTaller::importes(leido(nullptr).value_or(0), true, iva_);
}

// Zero is refused along with empty and unreadable texts, as all of them end up as 0 here.
bool FacturarTallerSheet::valido() const { return leido(nullptr).value_or(0) > 0; }

// Must be called after any change to iva_ or generando_, which have no signal of their own; the
// amount calls it through textChanged.
void FacturarTallerSheet::actualizar() {
    QString error;
    leido(&error);
    errorImporte_->setText(error);
    errorImporte_->setVisible(!error.isEmpty());
    const ImportesCobroTaller i = importes();
    base_->setText(formatearEuros(i.base));
    tituloIva_->setText(QStringLiteral("IVA (") + QString::number(int(iva_)) +
                        QStringLiteral("%)"));
    cuota_->setText(formatearEuros(i.cuota));
    total_->setText(formatearEuros(i.total));
    // Rounding to cents can make a price unreachable. At 21%, a base of 8,26 plus 1,73 of VAT
    // gives 9,99 and 8,27 plus 1,74 gives 10,01, so no base gives 10,00. The ticket button then
    // shows precioTpv and the invoice button shows total, which differ.
    aviso_->setVisible(valido() && !i.exacto);
    aviso_->setText(QStringLiteral("Con este IVA la factura suma ") + formatearEuros(i.total) +
                    QStringLiteral(": ningún importe sin IVA en céntimos da exactamente ") +
                    formatearEuros(i.precioTpv) + QStringLiteral("."));
    const bool ok = valido() && !generando_;
    tpv_->setEnabled(ok);
    tpv_->setText(QStringLiteral("Ticket de caja  —  ") + formatearEuros(i.precioTpv));
    factura_->setEnabled(ok);
    factura_->setText(generando_
                          ? QStringLiteral("Generando…")
                          : QStringLiteral("Generar factura  —  ") + formatearEuros(i.total));
}

void FacturarTallerSheet::cargarEnTpv() {
    if (!valido() || generando_) return;
    const LineaTPV l = ProcesoFacturaTaller::lineaTpv(datos_.registro, importes(), iva_);
    // Replaces whatever lines were waiting there with this single one. No document is created
    // here: the sheet closes and the line stays in the session's counter state.
    EstadoMostrador::de(app_.sesion).lineasInyectadas = std::vector<LineaTPV>{l};
    resultado_ = QString::fromLatin1(kResultadoTpv);
    accept();
}

QCoro::Task<void> FacturarTallerSheet::cargarCliente() {
    // Turns null if the sheet is destroyed during the search, so it is checked after the co_await
    // and before any member is used.
    QPointer<FacturarTallerSheet> yo(this);
    ClienteRepository repo = app_.repositorios.clientes(app_.sesion.empresaId.value());
    try {
        std::optional<Cliente> c = co_await repo.buscarPorId(*datos_.clienteId);
        if (!yo || !c) co_return;
        cliente_ = std::move(c);
        cargando_->hide();
        // The tax id can be absent or an empty text; in both cases its label stays hidden.
        if (cliente_->nif && !cliente_->nif->empty()) {
            nif_->setText(QString::fromStdString(*cliente_->nif));
            nif_->show();
        }
    } catch (const std::exception &) {
    }
}

// Invoices the amount with the customer and series known at that moment. If the customer's data
// haven't arrived or failed to load, clienteEfectivo() receives an empty cliente_ together with
// the id and name that came with the record.
QCoro::Task<void> FacturarTallerSheet::generarFactura() {
    if (!valido() || generando_) co_return;
    QPointer<FacturarTallerSheet> yo(this);
    std::vector<SerieFact> candidatas;
    // The series may not have loaded yet. No candidate leaves `serie` empty and the invoice goes
    // ahead without one, a single candidate is taken without asking, and several are put to the
    // user.
    if (series_ && series_->estado.value().valor)
        candidatas =
            documentos::seriesDelTipo(*series_->estado.value().valor, TipoDocumento::factura);
    std::optional<SerieFact> serie;
    if (candidatas.size() == 1) serie = candidatas.front();
    if (candidatas.size() > 1) {
        serie = co_await preguntarSerie(this, candidatas);
        // Giving up the choice of series returns before generando_ is set, so the sheet remains
        // ready for another try.
        if (!yo || !serie) co_return;
    }
    // Set before the wait for facturar(), and drawn at once, so that both buttons are disabled and
    // a second click can't start another invoice.
    generando_ = true;
    actualizar();
    // The local copy, like the line and the customer below, lives in the coroutine and not in the
    // sheet, so the call can finish even if the sheet is gone.
    std::shared_ptr<ProcesoFacturaTaller> proceso = proceso_;
    const LineaDocumento linea =
        ProcesoFacturaTaller::lineaFactura(datos_.registro, importes(), iva_);
    const Cliente cliente =
        ProcesoFacturaTaller::clienteEfectivo(cliente_, datos_.clienteId, datos_.clienteNombre);
    try {
        const Documento d = co_await proceso->facturar(cliente, linea, serie);
        if (!yo) co_return;
        // generando_ is left true on success, which keeps the buttons disabled while the sheet
        // closes.
        resultado_ = QString::fromStdString(d.id);
        accept();
    } catch (const std::exception &e) {
        if (!yo) co_return;
        // After a failure the sheet stays open with its amount and rate, and the buttons are
        // enabled again for a retry.
        generando_ = false;
        actualizar();
        mostrarError(this,
                     QStringLiteral("Error al generar la factura: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace qx
