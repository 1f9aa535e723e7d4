/*
 * Shows an invoice in a dialog and lets the user print it, record its collection or issue a
 * rectifying invoice. The constructor builds the widgets from a copy of the invoice, then starts a
 * fresh read of the stored one, which decides whether rectifying is offered. The actions are
 * coroutines with one pattern: raise a busy flag, repaint, await the work, check that the sheet
 * still exists, show the outcome. pintarPanel and pintarBotones turn member state into what is on
 * screen, so a change to that state needs the matching call.
 */
#include "features/listados/factura_detalle_sheet.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "features/comun/texto_legible.h"
#include "features/listados/dialog_estado_cobro.h"
#include "shared/models/desglose_iva.h"
#include "shared/services/verifactu/verifactu_envio_service.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace qx {

using namespace listado;

namespace {

// Wording of the state for the panel of this sheet. Any state without a case of its own, pendiente
// included, reads as pending.
QString etiquetaEstadoHoja(EstadoCobro e) {
    switch (e) {
    case EstadoCobro::cobrado:
        return QStringLiteral("Cobrada");
    case EstadoCobro::parcial:
        return QStringLiteral("Pago parcial");
    case EstadoCobro::devuelta:
        return QStringLiteral("Devuelta");
    default:
        return QStringLiteral("Pendiente de cobro");
    }
}

// True when the invoice is marked as rectifying or when its origin is another invoice. An origin
// alone is not enough: an invoice made from a document of another type has a documentoOrigenId
// too, but its tipoOrigen is not factura.
bool esRectificativa(const Documento &d) {
    return d.verifactu.esRectificativa ||
           (d.documentoOrigenId && d.tipoOrigen == TipoDocumento::factura);
}

// Outlined button whose text and border share one colour, adjusted to read on the sheet's
// background. The disabled rule is needed because both action buttons are disabled while their
// work runs.
QPushButton *botonContorno(const QString &texto, const QColor &color, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1;"
                       " border: 1px solid %1; border-radius: 10px; padding: 8px;"
                       " font-weight: 700; }"
                       " QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(legibleSobre(color, QXTheme::de(padre).colores().surfaceContainerHighest).name(),
                 rgba(color, 0.4)));
    return b;
}

// Notice box tinted with its own colour: 8 % for the background, 40 % for the border. Word wrap
// lets a long notice grow downwards instead of widening the sheet.
QLabel *caja(const QString &texto, const QColor &color, QWidget *padre) {
    auto *l =
        crearEtiqueta(texto, padre, 12, 500,
                      QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px;"
                                     " padding: 10px;")
                          .arg(rgba(color, 0.08), rgba(color, 0.4)));
    l->setWordWrap(true);
    return l;
}

}  // namespace

// The collection fields start as copies of the invoice's values and are what the panel shows from
// then on. The controller is held by reference, so it must outlive the sheet.
FacturaDetalleSheet::FacturaDetalleSheet(const Documento &factura, ListadoControlador &controlador,
                                         AccionesListado acciones, QWidget *parent)
    : DialogRedondeado(parent, 18), factura_(factura), controlador_(controlador),
      acciones_(std::move(acciones)), estado_(factura.estadoCobro), monto_(factura.montoCobrado),
      fecha_(factura.fechaCobro), metodo_(factura.metodoCobro) {
    setObjectName(QStringLiteral("detalleFactura"));
    auto *c = contenido();
    construirCabecera(c);

    // Lines, totals and collection go into a scrolling body, while the header and the action
    // buttons are added to the dialog's own layout and stay in view however many lines there are.
    auto [scroll, cuerpo, v] = listado::cuerpoHoja(this, parent, 720, 0.88, 230, 4);
    construirLineas(cuerpo, v);

    construirTotales(cuerpo, v);

    construirCobro(cuerpo, v);
    v->addStretch();
    // The scroll area takes ownership of the body here.
    scroll->setWidget(cuerpo);
    c->addWidget(scroll, 1);

    construirBotones(c);
    // Painting comes after all the building steps, because it writes to labels and buttons that
    // construirCobro and construirBotones create; the pointers have no value before that.
    pintarPanel();
    pintarBotones();
    // Started last and not awaited: the sheet appears at once with the copy it was given, and the
    // result is applied when the read ends. It touches the notices and the buttons, so those must
    // exist by now.
    sinEsperar(comprobar());
}

// Number, state badge, date and close button; then the client.
void FacturaDetalleSheet::construirCabecera(QVBoxLayout *c) {
    const Documento &d = factura_;
    auto *cab = new QHBoxLayout;
    cab->addWidget(crearInsignia(QString::fromStdString(d.numero), kVioleta, this, 13));
    // For an invoice, convertido means that it has been rectified. The rectifying badge is tested
    // first, so an invoice that meets both conditions shows that one alone.
    if (esRectificativa(d))
        cab->addWidget(crearInsignia(QStringLiteral("Rectificativa"), kCoral, this, 11));
    else if (d.convertido)
        cab->addWidget(crearInsignia(QStringLiteral("Rectificada"), kAmbar, this, 11));
    cab->addStretch();
    cab->addWidget(crearEtiqueta(
        formatearFecha(d.fecha), this, 12, 400,
        QStringLiteral("color: %1;").arg(QXTheme::actual().colores().onSurfaceVariant.name())));
    // The sheet opens dialogs of its own (collection, confirmation), so it is closed with
    // this button or Escape rather than by a click outside it.
    QPushButton *cerrar = crearTecla(QStringLiteral("✕"), TipoBoton::secundario, 30, this);
    cerrar->setObjectName(QStringLiteral("cerrarDetalle"));
    cerrar->setToolTip(QStringLiteral("Cerrar"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    cab->addWidget(cerrar);
    c->addLayout(cab);
    c->addWidget(crearEtiqueta(QString::fromStdString(d.clienteNombre), this, 15, 700));
    // The tax number and the address are optional, and an empty string counts as absent, so no
    // blank row is left.
    if (d.clienteNif && !d.clienteNif->empty())
        c->addWidget(crearEtiqueta(
            QStringLiteral("NIF: ") + QString::fromStdString(*d.clienteNif), this, 12, 400,
            QStringLiteral("color: %1;").arg(QXTheme::actual().colores().onSurfaceVariant.name())));
    if (d.clienteDireccion && !d.clienteDireccion->empty())
        c->addWidget(crearEtiqueta(
            QString::fromStdString(*d.clienteDireccion), this, 12, 400,
            QStringLiteral("color: %1;").arg(QXTheme::actual().colores().onSurfaceVariant.name())));
    c->addWidget(divisor(this));
}

// The lines table.
void FacturaDetalleSheet::construirLineas(QWidget *cuerpo, QVBoxLayout *v) {
    const Documento &d = factura_;
    v->addWidget(crearEtiqueta(QStringLiteral("LÍNEAS"), cuerpo, 10, 800,
                               QStringLiteral("color: %1; letter-spacing: 0.8px;")
                                   .arg(QXTheme::actual().colores().onSurfaceVariant.name())));
    auto *tabla = new QGridLayout;
    tabla->setHorizontalSpacing(12);
    const QString gris =
        QStringLiteral("color: %1;").arg(QXTheme::actual().colores().onSurfaceVariant.name());
    // Headings and their alignment, in column order. The cells below repeat the same positions and
    // alignments by hand, so a new or moved column has to be changed in both places.
    const std::vector<std::pair<QString, Qt::Alignment>> cols{
        {QStringLiteral("CONCEPTO"), Qt::AlignLeft},
        {QStringLiteral("UD"), Qt::AlignHCenter},
        {QStringLiteral("P/UD"), Qt::AlignRight},
        {QStringLiteral("IVA"), Qt::AlignHCenter},
        {QStringLiteral("TOTAL"), Qt::AlignRight}};
    for (int i = 0; i < int(cols.size()); ++i)
        tabla->addWidget(crearEtiqueta(cols[i].first, cuerpo, 10, 800, gris), 0, i, cols[i].second);
    // Row 0 holds the headings, so the line at index i goes in row i + 1: the third line, i = 2,
    // lands in row 3.
    int fila = 1;
    // Each line with VAT as the breakdown gives it, so the lines add up to TOTAL.
    const std::vector<double> conIva = DesgloseIva::deDocumento(d.lineas).importesConIva;
    for (size_t i = 0; i < d.lineas.size(); ++i) {
        const LineaDocumento &l = d.lineas[i];
        auto *concepto = new QVBoxLayout;
        concepto->setSpacing(0);
        concepto->addWidget(crearEtiqueta(QString::fromStdString(l.nombre), cuerpo, 13, 600));
        if (l.descripcion && !l.descripcion->empty())
            concepto->addWidget(
                crearEtiqueta(QString::fromStdString(*l.descripcion), cuerpo, 11, 400, gris));
        tabla->addLayout(concepto, fila, 0);
        const QString cantidad = formatearCantidadNumero(l.cantidad);
        tabla->addWidget(crearEtiqueta(cantidad, cuerpo, 12), fila, 1, Qt::AlignHCenter);
        tabla->addWidget(crearEtiqueta(formatearEuros(l.precio), cuerpo, 12), fila, 2,
                         Qt::AlignRight);
        tabla->addWidget(
            crearEtiqueta(QString::number(qRound(l.iva)) + QStringLiteral("%"), cuerpo, 12), fila,
            3, Qt::AlignHCenter);
        // Indexed in step with d.lineas, which relies on the breakdown giving one amount per line
        // in the same order.
        QLabel *total = crearEtiqueta(formatearEuros(conIva[i]), cuerpo, 12, 700);
        total->setProperty("qxSuma", QStringLiteral("fila"));
        tabla->addWidget(total, fila, 4, Qt::AlignRight);
        ++fila;
    }
    // The concept column absorbs the spare width; the numeric columns keep to what their content
    // needs.
    tabla->setColumnStretch(0, 1);
    v->addLayout(tabla);
    v->addWidget(divisor(cuerpo));
}

// VAT by rate, in the order the rates first appear, beside the totals.
void FacturaDetalleSheet::construirTotales(QWidget *cuerpo, QVBoxLayout *v) {
    const QString gris =
        QStringLiteral("color: %1;").arg(QXTheme::actual().colores().onSurfaceVariant.name());
    const Documento &d = factura_;
    // Pairs of rate and VAT amount, one for each group of the breakdown.
    std::vector<std::pair<double, double>> desglose;
    for (const GrupoDesgloseIva &g : DesgloseIva::deDocumento(d.lineas).grupos)
        desglose.emplace_back(g.tipo, g.cuota);
    auto *cajas = new QHBoxLayout;
    // Without groups the left box is left out and the totals take the full width; with them, both
    // boxes have stretch 1 and share it equally.
    if (!desglose.empty()) {
        auto *dw = new QWidget(cuerpo);
        dw->setObjectName(QStringLiteral("desgloseIva"));
        auto *dl = new QVBoxLayout(dw);
        dl->addWidget(crearEtiqueta(QStringLiteral("DESGLOSE IVA"), dw, 10, 800, gris));
        for (const auto &[tipo, cuota] : desglose) {
            auto *r = new QHBoxLayout;
            r->addWidget(crearEtiqueta(QStringLiteral("IVA ") + QString::number(qRound(tipo)) +
                                           QStringLiteral("%"),
                                       dw, 12));
            r->addStretch();
            r->addWidget(crearEtiqueta(formatearEuros(cuota), dw, 12, 600));
            dl->addLayout(r);
        }
        cajas->addWidget(dw, 1);
    }
    auto *tw = new QWidget(cuerpo);
    auto *tl = new QVBoxLayout(tw);
    // The total in the invoices' violet, in the shade of it that reads on the sheet.
    const QString violeta =
        QStringLiteral("color: %1;")
            .arg(
                legibleSobre(kVioleta, QXTheme::de(this).colores().surfaceContainerHighest).name());
    // Adds a row with the caption on the left and the amount on the right. The strong form, used
    // for the grand total, is larger, bolder and violet.
    auto fila2 = [tw, tl, violeta](const QString &a, const QString &b, bool fuerte) {
        auto *r = new QHBoxLayout;
        r->addWidget(crearEtiqueta(a, tw, fuerte ? 15 : 12, fuerte ? 800 : 400,
                                   fuerte ? violeta : QString()));
        r->addStretch();
        QLabel *valor = crearEtiqueta(b, tw, fuerte ? 15 : 12, fuerte ? 800 : 600,
                                      fuerte ? violeta : QString());
        if (fuerte) valor->setProperty("qxSuma", QStringLiteral("total"));
        r->addWidget(valor);
        tl->addLayout(r);
    };
    // These three amounts are the ones stored in the invoice, not sums made here, whereas the
    // breakdown beside them is computed from the lines.
    fila2(QStringLiteral("Base imponible"), formatearEuros(d.subtotal), false);
    fila2(QStringLiteral("IVA"), formatearEuros(d.totalIva), false);
    tl->addWidget(divisor(tw));
    fila2(QStringLiteral("TOTAL"), formatearEuros(d.total), true);
    cajas->addWidget(tw, 1);
    v->addLayout(cajas);
}

// The collection panel (a click edits it) and the rectification notices.
void FacturaDetalleSheet::construirCobro(QWidget *cuerpo, QVBoxLayout *v) {
    const Documento &d = factura_;
    auto *panel = new ZonaPulsable(cuerpo);
    panel_ = panel;
    panel->setObjectName(QStringLiteral("panelCobro"));
    // A plain QWidget subclass does not paint a style sheet background by itself; this attribute
    // makes the tint set in pintarPanel appear.
    panel->setAttribute(Qt::WA_StyledBackground, true);
    auto *ph = new QHBoxLayout(panel);
    auto *pv = new QVBoxLayout;
    // The labels are created empty because pintarPanel fills them, both at opening and after each
    // change of the collection.
    panelEstado_ = crearEtiqueta(QString(), panel, 13, 800);
    panelLinea_ = crearEtiqueta(QString(), panel, 12, 400);
    panelMetodo_ = crearEtiqueta(QString(), panel, 12, 400);
    pv->addWidget(panelEstado_);
    pv->addWidget(panelLinea_);
    pv->addWidget(panelMetodo_);
    ph->addLayout(pv, 1);
    panelIcono_ = crearEtiqueta(QString(), panel, 15, 700);
    ph->addWidget(panelIcono_);
    connect(panel, &ZonaPulsable::pulsada, this, [this] { sinEsperar(editarCobro()); });
    v->addWidget(panel);

    avisoRectificada_ =
        caja(QStringLiteral("ⓘ  Esta factura ha sido rectificada. Existe una factura "
                            "rectificativa asociada que la anula económicamente."),
             kAmbar, cuerpo);
    avisoRectificada_->setObjectName(QStringLiteral("avisoRectificada"));
    // First answer, from the copy the sheet was opened with. comprobar may show the notice later
    // if the stored invoice turns out to be rectified, but it does not hide it again.
    avisoRectificada_->setVisible(d.convertido && !esRectificativa(d));
    v->addWidget(avisoRectificada_);
    // Stays hidden and empty until comprobar finds a submission notice to put in it.
    avisoVerifactu_ = caja(QString(), kCoral, cuerpo);
    avisoVerifactu_->setObjectName(QStringLiteral("avisoVerifactu"));
    avisoVerifactu_->hide();
    v->addWidget(avisoVerifactu_);
    // The remarks are shown here for a rectifying invoice alone; for the others this sheet leaves
    // them out.
    if (esRectificativa(d) && d.observaciones && !d.observaciones->empty())
        v->addWidget(
            caja(QStringLiteral("🔗  ") + QString::fromStdString(*d.observaciones), kCoral, cuerpo));
}

void FacturaDetalleSheet::construirBotones(QVBoxLayout *c) {
    auto *botones = new QHBoxLayout;
    imprimir_ = botonContorno(QStringLiteral("Imprimir"), kVioleta, this);
    imprimir_->setObjectName(QStringLiteral("imprimirFactura"));
    connect(imprimir_, &QPushButton::clicked, this, [this] { sinEsperar(imprimir()); });
    rectificar_ = botonContorno(QStringLiteral("Rectificar"), kCoral, this);
    rectificar_->setObjectName(QStringLiteral("rectificarFactura"));
    connect(rectificar_, &QPushButton::clicked, this, [this] { sinEsperar(crearRectificativa()); });
    botones->addWidget(imprimir_, 1);
    botones->addWidget(rectificar_, 1);
    c->addLayout(botones);
}

// Reads the stored invoice again and updates what depends on it: the rectify button and the two
// notices. The copy in factura_ is left as it was, so the rest of the sheet does not change.
QCoro::Task<void> FacturaDetalleSheet::comprobar() {
    // The user may close the sheet during an await and the coroutine still resumes. This pointer
    // becomes null if the sheet is destroyed, so it has to be tested after each await before any
    // member is touched.
    QPointer<FacturaDetalleSheet> yo(this);
    std::optional<Documento> leida;
    try {
        auto lectura = controlador_.releer(factura_.id);
        leida = co_await std::move(lectura);
    } catch (const std::exception &) {
        // Unknown: "Rectificar" stays hidden; the claim would refuse a second one anyway.
    }
    if (!yo) co_return;
    // Set after a failed read too: it tells that the attempt has ended, not that an invoice was
    // found.
    comprobada_ = true;
    // Offered when the read succeeded and the stored invoice neither rectifies another nor has
    // been rectified itself. A failed or empty read leaves it false.
    puedeRectificar_ = leida && !esRectificativa(*leida) && !leida->convertido;
    if (leida && leida->convertido && !esRectificativa(*leida)) avisoRectificada_->show();
    // A record without a submission state is treated as noAplica. With no invoice read there is no
    // notice, and the box stays hidden.
    if (const std::optional<std::string> aviso =
            leida ? VerifactuEnvioService::avisoDeEnvio(
                        leida->verifactu.estadoEnvio.value_or(EstadoEnvio::noAplica),
                        leida->verifactu.errorEnvio)
                  : std::nullopt) {
        avisoVerifactu_->setText(QString::fromStdString(*aviso));
        avisoVerifactu_->show();
    }
    pintarBotones();
}

// Repaints the collection panel from estado_, monto_, fecha_, metodo_ and guardando_. It can be
// called any number of times, as each text, colour and visibility is set anew.
void FacturaDetalleSheet::pintarPanel() {
    const QColor c = colorEstado(estado_);
    // In a style sheet the :: of a qualified class name is written as --, so this selector matches
    // listado::ZonaPulsable. The 0.1 tint is repeated in the two text colours below, which are
    // chosen to read on it; change them together.
    panel_->setStyleSheet(QStringLiteral("qx--listado--ZonaPulsable#panelCobro { background: %1;"
                                         " border-radius: 10px; }")
                              .arg(rgba(c, 0.1)));
    panelEstado_->setText(etiquetaEstadoHoja(estado_));
    panelEstado_->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 800; color: %1;")
                                    .arg(textoSobreTinte(c, 0.1).name()));
    // Second row of the panel. With a total of 121 and 50 collected, a partial collection shows 50
    // as collected and 121 - 50 = 71 as pending. A collected invoice shows its date if it has one;
    // otherwise the row is empty and hidden.
    QString linea;
    if (estado_ == EstadoCobro::parcial)
        linea = QStringLiteral("Cobrado: ") + formatearNumero(monto_) +
                QStringLiteral(" €  ·  Pendiente: ") + formatearNumero(factura_.total - monto_) +
                QStringLiteral(" €");
    else if (estado_ == EstadoCobro::cobrado && fecha_)
        linea = QStringLiteral("Cobrado el ") + formatearFecha(*fecha_);
    panelLinea_->setText(linea);
    panelLinea_->setVisible(!linea.isEmpty());
    // The method as the invoice stores it ("Método: efectivo").
    panelMetodo_->setText(metodo_ ? QStringLiteral("Método: ") + QString::fromStdString(*metodo_)
                                  : QString());
    panelMetodo_->setProperty("qxValorGuardado", true);
    // A method that is present but empty would leave the bare caption, so the row is hidden in
    // that case as well.
    panelMetodo_->setVisible(metodo_.has_value() && !metodo_->empty());
    // Collected and returned are final for this panel: it shows a lock and an ordinary cursor, in
    // line with the states that editarCobro refuses. While a save runs, the ellipsis takes the
    // place of either icon.
    const bool cerrado = estado_ == EstadoCobro::cobrado || estado_ == EstadoCobro::devuelta;
    panelIcono_->setText(guardando_ ? QStringLiteral("…")
                                    : (cerrado ? QStringLiteral("🔒") : QStringLiteral("✎")));
    panelIcono_->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;")
                                   .arg(legibleSobre(c, tinteSobre(c, 0.1), 6.5).name()));
    panel_->setCursor(cerrado ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// Repaints both action buttons from their flags. The rectify button is hidden, not just disabled,
// until comprobar has allowed it; being disabled is kept for the time the request is running.
void FacturaDetalleSheet::pintarBotones() {
    imprimir_->setEnabled(!imprimiendo_);
    imprimir_->setText(imprimiendo_ ? QStringLiteral("Imprimiendo…") : QStringLiteral("Imprimir"));
    rectificar_->setVisible(puedeRectificar_);
    rectificar_->setEnabled(!rectificando_);
    rectificar_->setText(rectificando_ ? QStringLiteral("Rectificando…")
                                       : QStringLiteral("Rectificar"));
}

// Asks for the new collection in a dialog, stores it through the controller and shows what was
// stored. Cancelling changes nothing.
QCoro::Task<void> FacturaDetalleSheet::editarCobro() {
    // The panel still reports clicks while saving and in the final states, so they are turned away
    // here.
    if (guardando_ || estado_ == EstadoCobro::cobrado || estado_ == EstadoCobro::devuelta)
        co_return;
    QPointer<FacturaDetalleSheet> yo(this);
    DialogEstadoCobro::Eleccion inicial;
    inicial.estado = estado_;
    const double monto = estado_ == EstadoCobro::cobrado ? factura_.total : monto_;
    // The dialog opens on the current values. An amount of 0 gives an empty field instead of a
    // zero to delete; a missing date becomes the present moment and a missing method "efectivo".
    inicial.importe = monto > 0 ? formatearNumero(monto, 2) : QString();
    inicial.fecha = fecha_.value_or(momentoActual());
    inicial.metodo = metodo_.value_or("efectivo");
    QPointer<DialogEstadoCobro> d = new DialogEstadoCobro(factura_.total, inicial, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    DialogEstadoCobro::Eleccion eleccion;
    // The dialog deletes itself on closing, so the choice is copied into this coroutine when it is
    // accepted; reading it from the dialog after the await could find it gone.
    connect(d, &QDialog::accepted, this, [d, &eleccion] { eleccion = d->eleccion(); });
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    if (!yo || r != QDialog::Accepted) co_return;
    // Raised once the user has accepted, so that the panel shows the ellipsis and ignores clicks
    // until the controller answers.
    guardando_ = true;
    pintarPanel();
    // Lives in the coroutine's frame, which keeps the pointer given to the controller valid across
    // the await.
    QString error;
    const QString prefijo = QStringLiteral("Error al actualizar cobro: ");
    auto tarea = controlador_.registrarCobro(factura_, eleccion.estado, eleccion.importe,
                                             eleccion.fecha, eleccion.metodo, prefijo, &error);
    const std::optional<documentos::Cobro> cobro = co_await std::move(tarea);
    if (!yo) co_return;
    guardando_ = false;
    if (cobro) {
        // The panel takes the values the controller returned, which need not be the ones typed. If
        // no method comes back, the earlier one is kept.
        estado_ = cobro->estado;
        monto_ = cobro->importe;
        fecha_ = cobro->fecha;
        if (cobro->metodo) metodo_ = cobro->metodo;
        pintarPanel();
        Q_EMIT recargar();
        co_return;
    }
    // Nothing was stored: the panel goes back to the previous values, which were not touched, and
    // the message explains why.
    pintarPanel();
    mostrarAviso(this, error, 4000);
}

// Asks for confirmation, has the controller issue the rectifying invoice and, if that succeeds,
// closes the sheet. On failure the sheet stays open and the user can try again.
QCoro::Task<void> FacturaDetalleSheet::crearRectificativa() {
    // Repeats the button's conditions because this method is public and can be called without the
    // button.
    if (rectificando_ || !puedeRectificar_) co_return;
    QPointer<FacturaDetalleSheet> yo(this);
    QPointer<DialogRedondeado> d = new DialogRedondeado(this, 16);
    d->setObjectName(QStringLiteral("confirmarRectificativa"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(440);
    d->contenido()->addWidget(
        crearEtiqueta(QStringLiteral("Crear factura rectificativa"), d, 17, 800));
    auto *texto =
        crearEtiqueta(QStringLiteral("Se emitirá una nueva factura con los mismos conceptos pero "
                                     "con importes negativos, anulando económicamente a ") +
                          QString::fromStdString(factura_.numero) + QStringLiteral("."),
                      d, 13);
    texto->setWordWrap(true);
    d->contenido()->addWidget(texto);
    auto *aviso =
        crearEtiqueta(QStringLiteral("⚠  Conforme a Verifactu, la factura original quedará marcada "
                                     "como rectificada y no podrá modificarse. Esta acción es "
                                     "irreversible."),
                      d, 12, 500,
                      QStringLiteral("background: #FFF3CD; border: 1px solid #D97706;"
                                     " color: #92400E; border-radius: 8px; padding: 10px;"));
    aviso->setWordWrap(true);
    d->contenido()->addWidget(aviso);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), d);
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    cancelar->setObjectName(QStringLiteral("cancelarRectificativa"));
    auto *crear = crearBoton(QStringLiteral("Crear rectificativa"), kCoral, d);
    crear->setObjectName(QStringLiteral("crearRectificativa"));
    connect(crear, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(d->contenido(), d, cancelar, crear);
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    if (!yo || r != QDialog::Accepted) co_return;
    rectificando_ = true;
    pintarBotones();
    // Taken before the await, since the success message is shown on the parent once this sheet has
    // closed. The pointer is null if the parent has gone by then, and the message is skipped.
    QPointer<QWidget> informe = parentWidget();
    QString error;
    std::optional<Documento> nueva;
    try {
        auto tarea = controlador_.rectificar(factura_);
        nueva = co_await std::move(tarea);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    if (nueva) {
        // The report is told to reload before the sheet closes. rectificando_ stays raised on this
        // path, because the button is not needed again.
        Q_EMIT recargar();
        accept();
        if (informe)
            mostrarAviso(informe,
                         QStringLiteral("Rectificativa ") + QString::fromStdString(nueva->numero) +
                             QStringLiteral(" creada"),
                         4000);
        co_return;
    }
    // Reached when no invoice came back: the button is enabled again with its usual text.
    rectificando_ = false;
    pintarBotones();
    mostrarAviso(this, QStringLiteral("Error al crear rectificativa: ") + error, 4000);
}

// Prints through the action supplied by whoever opened the sheet, and reports either the failure
// or the resulting file.
QCoro::Task<void> FacturaDetalleSheet::imprimir() {
    // The print action may be unset, in which case the button does nothing; calling an empty one
    // would fail.
    if (imprimiendo_ || !acciones_.imprimir) co_return;
    QPointer<FacturaDetalleSheet> yo(this);
    imprimiendo_ = true;
    pintarBotones();
    QString error, ruta;
    try {
        QCoro::Task<QString> impresion = acciones_.imprimir(this, factura_);
        ruta = co_await std::move(impresion);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    // The flag is lowered after success and failure alike, since exceptions were caught above;
    // otherwise the button would stay disabled.
    imprimiendo_ = false;
    pintarBotones();
    if (!error.isEmpty())
        AvisoImpresion::avisarFallo(this, error);
    else
        AvisoImpresion::avisarArchivo(this, ruta);
}
}  // namespace qx
