/*
 * Shows one ticket with its lines and totals, and prints it, saves it as a PDF, rectifies it or
 * turns it into an invoice. The constructor draws the ticket it was given; releer then reads the
 * stored one into actual_, and refrescarAcciones offers the actions that one allows. While
 * ocupado_ is set no second fiscal action starts. An action that succeeds closes the dialog and
 * leaves in trasCerrar_ the coroutine that shows the new documents over the parent.
 * convertirAFactura gets its client through selector_, which by default opens the picker of
 * elegirCliente.
 */
#include "features/informes/dialog_detalle_ticket.h"

#include "core/platform/impresoras.h"
#include "core/util/categorias_log.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "core/util/uuid.h"
#include "features/clientes/dialog_nuevo_cliente_rapido.h"
#include "features/informes/dialog_pdf.h"
#include "shared/models/desglose_iva.h"
#include "shared/models/medio_pago.h"
#include "shared/printing/documento_pdf.h"
#include "shared/services/verifactu/verifactu_envio_service.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

namespace {

// The value's object name is made from its caption, and the caption "TOTAL", spelt exactly so, is
// what marks the value as the ticket's total. Rewording a caption therefore changes more than the
// text on screen.
void filaTotal(QVBoxLayout *v, QWidget *p, const QString &a, const QString &b, bool grande) {
    auto *h = new QHBoxLayout;
    const QString e = grande ? QStringLiteral("font-size:16px;font-weight:700;") : estiloAtenuado();
    h->addWidget(crearEtiqueta(a, p, e));
    h->addStretch(1);
    QLabel *valor = crearEtiqueta(b, p, e);
    valor->setObjectName(QStringLiteral("fila_") + a);
    if (a == QLatin1String("TOTAL")) valor->setProperty("qxSuma", QStringLiteral("total"));
    h->addWidget(valor);
    v->addLayout(h);
}

// What a confirmation asks: its dialog's name, its title and the button that goes ahead.
struct Pregunta {
    // The three fields point at string literals, so a Pregunta can be copied into a coroutine and
    // outlive the call. The name is read as Latin-1 and has to stay plain ASCII, while the title
    // and the button are read as UTF-8 and may have accents.
    const char *nombre;
    const char *titulo;
    const char *boton;
};
constexpr Pregunta kRectificar{"DialogoRectificar", "Rectificar ticket", "Rectificar"};
constexpr Pregunta kFacturar{"DialogoConvertirFactura", "Convertir en factura", "Emitir factura"};

// Answers true just when the dialog ends as accepted. The question and the text are taken by value
// because the coroutine goes on after the caller's expression has ended.
QCoro::Task<bool> confirmarPorDefecto(QWidget *padre, Pregunta pregunta, QString texto) {
    auto *d = new DialogRedondeado(padre, 16);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QString::fromLatin1(pregunta.nombre));
    d->contenido()->addWidget(crearEtiqueta(QString::fromUtf8(pregunta.titulo), d,
                                            QStringLiteral("font-size:16px;font-weight:700;")));
    QLabel *t = crearEtiqueta(texto, d);
    t->setWordWrap(true);
    d->contenido()->addWidget(t);
    auto *no = crearBoton(QStringLiteral("Cancelar"), TipoBoton::secundario, d);
    auto *si = crearBoton(QString::fromUtf8(pregunta.boton), TipoBoton::peligro, d);
    filaPie(d->contenido(), d, no, si);
    QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
    // The dialog deletes itself on closing, so it is awaited through a guarded pointer, and after
    // the wait only the result code is used.
    QPointer<QDialog> vivo(d);
    d->abrir();
    const int r = co_await esperarCierre(vivo);
    co_return r == QDialog::Accepted;
}

}  // namespace

// The minus sign is written here in front of the total, so a ticket of 12.50 is announced as a
// rectification of −12.50. The concept comes from the repository that carries out the
// rectification, not from a second wording kept here.
QString DialogDetalleTicket::textoConfirmacion(const Ticket &t) {
    return QStringLiteral("Se generará un ticket rectificativo de −") + formatearNumero(t.total) +
           QStringLiteral(" € con el concepto \"") +
           QString::fromStdString(HistorialTicketsRepository::conceptoRectificacion(t)) +
           QStringLiteral("\".\n\nEl ticket original quedará marcado como rectificado.");
}

QString DialogDetalleTicket::textoConfirmacionFactura(const Ticket &t, const Cliente &c) {
    QString cliente = QString::fromStdString(c.nombre);
    // The tax number goes in brackets after the name, and a client without one, or with an empty
    // one, is shown by name alone.
    if (c.nif && !c.nif->empty())
        cliente += QStringLiteral(" (") + QString::fromStdString(*c.nif) + QLatin1Char(')');
    // %1 stands twice and both places get the ticket's total. The three texts go in with a single
    // arg call, which replaces them in one pass; with chained calls, a client name containing "%2"
    // could be taken for a placeholder.
    return QStringLiteral("Se emitirán dos registros fiscales que no se pueden deshacer:\n"
                          "• un ticket rectificativo de −%1 € que anula el ticket %2;\n"
                          "• una factura de %1 € a nombre de %3.")
        .arg(formatearNumero(t.total), QString::fromStdString(t.numero), cliente);
}

// When confirmar_ is set it answers in place of the dialog. It gets the text but not which of the
// two questions is being asked. The text is moved in both branches, which is sound because just
// one of them runs.
QCoro::Task<bool> DialogDetalleTicket::confirmar(bool factura, QString texto) {
    if (confirmar_) co_return co_await confirmar_(this, std::move(texto));
    co_return co_await confirmarPorDefecto(this, factura ? kFacturar : kRectificar,
                                           std::move(texto));
}

namespace {

// The ticket's lines under their heads: name (with its note and options), units, unit
// price and amount.
QGridLayout *rejillaLineas(const Ticket &t, QWidget *cuerpo) {
    auto *g = new QGridLayout;
    const QString pequeno = estiloAtenuado() + QStringLiteral("font-size:11px;");
    g->addWidget(crearEtiqueta(QStringLiteral("Artículo"), cuerpo, pequeno), 0, 0);
    g->addWidget(crearEtiqueta(QStringLiteral("Ud"), cuerpo, pequeno), 0, 1, Qt::AlignCenter);
    g->addWidget(crearEtiqueta(QStringLiteral("P/u"), cuerpo, pequeno), 0, 2, Qt::AlignRight);
    g->addWidget(crearEtiqueta(QStringLiteral("Total"), cuerpo, pequeno), 0, 3, Qt::AlignRight);
    // Row 0 holds the heads, so the ticket's lines start at row 1.
    int fila = 1;
    for (const LineaTicket &l : t.lineas) {
        auto *nombre = new QWidget(cuerpo);
        auto *nv = new QVBoxLayout(nombre);
        nv->setContentsMargins(0, 0, 0, 0);
        nv->addWidget(crearEtiqueta(QString::fromStdString(l.nombre), nombre));
        if (l.observacion && !l.observacion->empty())
            nv->addWidget(crearEtiqueta(QString::fromStdString(*l.observacion), nombre, pequeno));
        // Options are joined on one line under the name: "sin sal" and "grande" read "sin sal ·
        // grande".
        if (!l.opciones.empty()) {
            QStringList o;
            for (const auto &x : l.opciones) o << QString::fromStdString(x);
            nv->addWidget(crearEtiqueta(o.join(QStringLiteral(" · ")), nombre, pequeno));
        }
        g->addWidget(nombre, fila, 0);
        g->addWidget(crearEtiqueta(formatearCantidadNumero(l.cantidad), cuerpo), fila, 1,
                     Qt::AlignCenter);
        g->addWidget(crearEtiqueta(formatearEuros(l.precio), cuerpo), fila, 2, Qt::AlignRight);
        // The amount is worked out from the unit price and the quantity, not read from the line.
        // It is marked as a row of the sum whose total is the "TOTAL" that filaTotal marks.
        QLabel *importe = crearEtiqueta(formatearEuros(importeLinea(l.precio, l.cantidad)), cuerpo,
                                        QStringLiteral("font-weight:700;"));
        importe->setProperty("qxSuma", QStringLiteral("fila"));
        g->addWidget(importe, fila, 3, Qt::AlignRight);
        ++fila;
    }
    // The name column takes the spare width, which keeps the three number columns narrow and on
    // the right.
    g->setColumnStretch(0, 1);
    return g;
}

// The totals, the payment method, the invoice mark and the ticket's notes.
void pieDelTicket(const Ticket &t, QVBoxLayout *cv, QWidget *cuerpo) {
    // What was handed over and the change are shown for a cash sale with an amount noted. A card
    // sale, or cash with 0 handed over, goes straight to the total.
    if (MedioPago::es(t.metodoPago, MedioPago::efectivo) && t.efectivoEntregado > 0) {
        filaTotal(cv, cuerpo, QStringLiteral("Entregado"), formatearEuros(t.efectivoEntregado),
                  false);
        filaTotal(cv, cuerpo, QStringLiteral("Cambio"), formatearEuros(t.cambio), false);
    }
    filaTotal(cv, cuerpo, QStringLiteral("TOTAL"), formatearEuros(t.total), true);
    QLabel *metodo = crearEtiqueta(
        MedioPago::etiquetaDe(t.metodoPago, MedioPago::Otra::mayusculaInicial), cuerpo,
        QStringLiteral("border:1px solid palette(mid);border-radius:8px;padding:6px;"));
    metodo->setAlignment(Qt::AlignCenter);
    metodo->setObjectName(QStringLiteral("metodo"));
    cv->addWidget(metodo);
    if (t.facturaId) {
        const QColor azul = QColor::fromRgba(colores::azul);
        // The tint is worked out over the theme's surface first, because the text colour is then
        // chosen to be legible on that very tint.
        const QColor tinte =
            pintadoSobre(QXTheme::de(cuerpo).colores().surface, conOpacidad(azul, 0.07));
        QLabel *n = crearEtiqueta(
            QStringLiteral("Con factura generada"), cuerpo,
            QStringLiteral("color:%1;background:%2;border:1px solid %3;border-radius:8px;"
                           "padding:6px;")
                .arg(legibleSobre(azul, tinte).name(), tinte.name(),
                     conOpacidad(azul, 0.3).name(QColor::HexArgb)));
        n->setObjectName(QStringLiteral("conFactura"));
        cv->addWidget(n);
    }
    if (t.observaciones && !t.observaciones->empty())
        cv->addWidget(crearEtiqueta(QString::fromStdString(*t.observaciones), cuerpo,
                                    estiloAtenuado() + QStringLiteral("font-size:11px;")));
}

}  // namespace

// idRectificacion_ is made once per dialog and not per attempt. A second try after a failure thus
// carries the same id, and that is how rectificacionPorTerminar can tell a rectification this
// dialog left half done. The entorno_ may be null, so the methods that use it test it first.
DialogDetalleTicket::DialogDetalleTicket(ContextoApp &app, Ticket ticket, QWidget *parent)
    : DialogRedondeado(parent, 20, true), app_(app), ticket_(std::move(ticket)),
      entorno_(EntornoInformes::de(app)), idRectificacion_(nuevoUuid()) {
    setObjectName(QStringLiteral("DialogoDetalleTicket"));
    ContextoApp *a = &app_;
    // The picker captures a pointer to the application context rather than the dialog, and
    // receives the dialog as an argument when it is called.
    selector_ = [a](QWidget *p) { return elegirCliente(p, *a); };
    // Refers to the member, because the ticket parameter has already been moved from.
    const Ticket &t = ticket_;
    QVBoxLayout *v = contenido();

    auto *cab = new QHBoxLayout;
    auto *tx = new QVBoxLayout;
    tx->addWidget(crearEtiqueta(QString::fromStdString(t.numero), this,
                                QStringLiteral("font-size:18px;font-weight:700;")));
    tx->addWidget(crearEtiqueta(formatearCamposFecha(t.fechaHora, FormaFecha::DiaHora), this,
                                estiloAtenuado()));
    cab->addLayout(tx, 1);
    guardar_ = crearBoton(QStringLiteral("Guardar PDF"), TipoBoton::secundario, this);
    guardar_->setObjectName(QStringLiteral("guardarPdf"));
    imprimir_ = crearBoton(QStringLiteral("Imprimir"), TipoBoton::secundario, this);
    imprimir_->setObjectName(QStringLiteral("imprimir"));
    cab->addWidget(guardar_);
    cab->addWidget(imprimir_);
    v->addLayout(cab);

    auto *cuerpo = new QWidget;
    auto *cv = new QVBoxLayout(cuerpo);
    cv->addLayout(rejillaLineas(t, cuerpo));
    pieDelTicket(t, cv, cuerpo);
    // The actions stand at the foot of the body, at the same height whatever the ticket
    // shows above them (the cash handed and the change of a cash sale).
    cv->addStretch(1);

    avisoVerifactu_ = crearEtiqueta(QString(), cuerpo,
                                    QStringLiteral("color:%1;border:1px solid %1;border-radius:8px;"
                                                   "padding:6px;")
                                        .arg(QColor(colores::error).name()));
    avisoVerifactu_->setObjectName(QStringLiteral("avisoVerifactu"));
    avisoVerifactu_->setWordWrap(true);
    // Stays hidden until releer has a message about the sending to show.
    avisoVerifactu_->hide();
    cv->addWidget(avisoVerifactu_);
    cv->addWidget(crearAcciones(cuerpo));
    // The height depends on the parent: 1,000 px gives 750 - 120 = 630, while 600 px gives 450 -
    // 120 = 330 and is raised to the minimum of 420. Without a parent it is 460.
    QScrollArea *scroll = crearDesplazamiento(cuerpo, this);
    // The dialog takes its layout's size: 75 % of the screen's height.
    scroll->setFixedSize(520, parent ? qMax(420, int(parent->height() * 0.75) - 120) : 460);
    v->addWidget(scroll, 1);

    // These connections come after crearAcciones, which creates rectificar_ and convertir_; before
    // it the two pointers have no button to refer to.
    connect(imprimir_, &QPushButton::clicked, this, [this] { sinEsperar(imprimir()); });
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardarPdf()); });
    connect(rectificar_, &QPushButton::clicked, this, [this] { sinEsperar(rectificarTicket()); });
    connect(convertir_, &QPushButton::clicked, this, [this] { sinEsperar(convertirAFactura()); });
    // Started last, since its end sets the notice's text and refreshes the buttons, which must
    // exist by then.
    sinEsperar(releer());
}

// Builds the block with the two fiscal actions and fills acciones_, convertir_ and rectificar_,
// which refrescarAcciones later shows or hides one by one.
QWidget *DialogDetalleTicket::crearAcciones(QWidget *cuerpo) {
    acciones_ = new QWidget(cuerpo);
    acciones_->setObjectName(QStringLiteral("acciones"));
    auto *av = new QVBoxLayout(acciones_);
    av->setContentsMargins(0, 8, 0, 0);
    av->addWidget(
        crearEtiqueta(QStringLiteral("Acciones"), acciones_, QStringLiteral("font-weight:700;")));
    // In the blue of the ticket history.
    convertir_ = crearBoton(QStringLiteral("Convertir a factura"), QColor::fromRgba(colores::azul),
                            acciones_);
    convertir_->setObjectName(QStringLiteral("convertir"));
    rectificar_ = new QPushButton(QStringLiteral("Rectificar ticket"), acciones_);
    rectificar_->setObjectName(QStringLiteral("rectificar"));
    rectificar_->setStyleSheet(
        QStringLiteral(
            "background:transparent;color:%1;border:1px solid %1;border-radius:8px;padding:8px;")
            .arg(legibleSobre(QColor(colores::error),
                              QXTheme::actual().colores().surfaceContainerHighest)
                     .name()));
    av->addWidget(convertir_);
    av->addWidget(rectificar_);
    acciones_->hide();  // until the ticket is re-read
    return acciones_;
}

// Made anew at each call with the company of the current session, so callers keep the returned
// object in a local while they await its tasks.
HistorialTicketsRepository DialogDetalleTicket::servicio() const {
    return app_.repositorios.historialTickets(app_.sesion.empresaId.value());
}

// Reads the ticket as it is stored now and sets the notice and the actions by it. It runs when the
// dialog opens and again after a fiscal action fails.
QCoro::Task<void> DialogDetalleTicket::releer() {
    QPointer<DialogDetalleTicket> yo(this);
    std::optional<HistorialTicketsRepository::TicketActual> a;
    try {
        HistorialTicketsRepository s = servicio();
        a = co_await s.releer(ticket_.id);
    } catch (const std::exception &e) {
        if (yo) mostrarAviso(this, QStringLiteral("Error: ") + QString::fromUtf8(e.what()), 4000);
    }
    if (!yo) co_return;
    // After a failed read this leaves actual_ empty, even if it held a ticket before. Both fiscal
    // actions are then hidden, since they are not to be decided on old data, while printing falls
    // back to the listed ticket.
    actual_ = std::move(a);
    // Says that the reading has ended, not that it succeeded: a failed read gets here too.
    releido_ = true;
    // A ticket without a sending state counts as noAplica, and without a stored ticket there is no
    // notice.
    const std::optional<std::string> aviso =
        actual_ ? VerifactuEnvioService::avisoDeEnvio(
                      actual_->ticket.verifactu.estadoEnvio.value_or(EstadoEnvio::noAplica),
                      actual_->ticket.verifactu.errorEnvio)
                : std::nullopt;
    avisoVerifactu_->setText(aviso ? QString::fromStdString(*aviso) : QString());
    avisoVerifactu_->setVisible(aviso.has_value());
    refrescarAcciones();
}

// The one place that sets the buttons' state, so it has to be called after a change of actual_,
// ocupado_ or imprimiendo_. The stored ticket decides which fiscal actions are visible, and
// ocupado_ whether they can be pressed. Saving and printing disappear while an action runs.
void DialogDetalleTicket::refrescarAcciones() {
    const bool facturar = actual_ && HistorialTicketsRepository::puedeFacturar(*actual_);
    // A rectification of this sheet that stopped half-way is offered again, to finish it.
    const bool rectificar =
        actual_ &&
        (HistorialTicketsRepository::puedeRectificar(actual_->ticket) ||
         HistorialTicketsRepository::rectificacionPorTerminar(*actual_, idRectificacion_));
    convertir_->setVisible(facturar);
    rectificar_->setVisible(rectificar);
    // The whole block goes when neither action applies, so its heading does not stand alone.
    acciones_->setVisible(facturar || rectificar);
    convertir_->setEnabled(!ocupado_);
    rectificar_->setEnabled(!ocupado_);
    guardar_->setVisible(!ocupado_);
    imprimir_->setVisible(!ocupado_);
    imprimir_->setEnabled(!imprimiendo_);
}

namespace {

// The marks of a receipt made from `t`: the ticket a rectifying one rectifies.
TicketPrinter::Rotulos rotulosDe(const Ticket &rectificado, bool copia) {
    TicketPrinter::Rotulos r;
    r.copia = copia;
    r.rectificadoNumero = rectificado.numero;
    r.rectificadoFecha = rectificado.fechaHora;
    return r;
}

}  // namespace

QCoro::Task<TicketPrinter::Rotulos> DialogDetalleTicket::rotulosCopia(Ticket t) {
    TicketPrinter::Rotulos r;
    r.copia = true;
    // An ordinary ticket, or a rectifying one without a link to its original, gets just the copy
    // mark and costs no read.
    if (!t.verifactu.esRectificativa || !t.ticketRectificadoId) co_return r;
    // The ticket it rectifies, as stored (a failed read leaves the reference out).
    try {
        const auto original = co_await servicio().releer(*t.ticketRectificadoId);
        // If the original is not found, r keeps the copy mark set above and the receipt goes out
        // without the reference.
        if (original) r = rotulosDe(original->ticket, true);
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote()
            << "No se pudo leer el ticket rectificado:" << QString::fromUtf8(e.what());
    }
    co_return r;
}

// What is printed is the ticket as stored now (with its VeriFactu record) when it was
// re-read, else the ticket as listed (also read with its record).
QCoro::Task<void> DialogDetalleTicket::imprimir() {
    QPointer<DialogDetalleTicket> yo(this);
    // Set before the first co_await, so the print button is already disabled while the printer
    // works.
    imprimiendo_ = true;
    refrescarAcciones();
    try {
        // Thrown so that a missing printer reaches the user by the same path as a failed print.
        if (!entorno_) throw std::runtime_error("No hay impresora configurada.");
        std::shared_ptr<TicketPrinter> p = entorno_->impresoraTickets();
        // A copy, because releer can replace actual_ while this coroutine waits for the printer.
        const Ticket t = actual_ ? actual_->ticket : ticket_;
        TicketPrinter::Rotulos rotulos = co_await rotulosCopia(t);
        const ResultadoImpresion r =
            co_await p->imprimir(t, app_.sesion.tenantConfig.value(), std::move(rotulos));
        AvisoImpresion::avisar(yo, AvisoImpresion::Impreso::CopiaTicket, r);
    } catch (const std::exception &e) {
        AvisoImpresion::avisarFallo(yo, e);
    }
    // Reached after success and failure alike, so the button comes back in both cases.
    if (!yo) co_return;
    imprimiendo_ = false;
    refrescarAcciones();
}

QCoro::Task<void> DialogDetalleTicket::guardarPdf() {
    QPointer<DialogDetalleTicket> yo(this);
    try {
        // Saving needs the environment and its sharing service, while printing asks for the
        // environment alone.
        if (!entorno_ || !entorno_->compartir)
            throw std::runtime_error("No hay dónde guardar el PDF.");
        // The printer and the sharing service are held by shared pointers in the coroutine, so
        // they last until the file is written even if the dialog is closed first.
        std::shared_ptr<TicketPrinter> p = entorno_->impresoraTickets();
        std::shared_ptr<Compartir> c = entorno_->compartir;
        const Ticket t = actual_ ? actual_->ticket : ticket_;
        TicketPrinter::Rotulos rotulos = co_await rotulosCopia(t);
        const QByteArray pdf =
            co_await p->generarPdfBytes(t, app_.sesion.tenantConfig.value(), std::move(rotulos));
        // The file is named after the ticket's number, and the path that comes back is what the
        // notice is given.
        const QString ruta = co_await c->compartir(TicketPrinter::nombreArchivo(t.numero), pdf);
        AvisoImpresion::avisarArchivo(yo, ruta);
    } catch (const std::exception &e) {
        AvisoImpresion::avisarFallo(yo, e, QStringLiteral("Error al guardar el PDF: "));
    }
}

namespace {

// The PDF dialog of a rectifying ticket, over `padre`.
QCoro::Task<void> pdfRectificativo(QPointer<QWidget> padre, std::shared_ptr<EntornoInformes> e,
                                   Ticket r, Ticket original, TenantConfig c) {
    // Runs after the detail dialog has closed, which is why it is a free function and receives all
    // it needs by value instead of reading the dialog's members.
    std::shared_ptr<TicketPrinter> p = e->impresoraTickets();
    // Not marked as a copy: this is the first issue of the rectifying ticket, with the original's
    // number and date on it.
    const TicketPrinter::Rotulos rotulos = rotulosDe(original, false);
    const QByteArray pdf = co_await p->generarPdfBytes(r, c, rotulos);
    // The parent may have gone while the PDF was being made; there is then nothing to show it
    // over.
    if (!padre) co_return;
    std::shared_ptr<Compartir> compartir = e->compartir;
    const QString nombre = TicketPrinter::nombreArchivo(r.numero);
    // Saves the very bytes on display instead of making the PDF again. The captures belong to the
    // lambda object, not to the coroutine it starts, so that object has to outlive each task it
    // returns.
    DialogPdf::Guardar guardar = [compartir, nombre, pdf]() -> QCoro::Task<QString> {
        co_return co_await compartir->compartir(nombre, pdf);
    };
    DialogPdf::Accion imprimir = [p, r, c, rotulos](QPointer<QWidget> sobre) -> QCoro::Task<void> {
        const ResultadoImpresion impreso = co_await p->imprimir(r, c, rotulos);
        AvisoImpresion::avisar(sobre, AvisoImpresion::Impreso::CopiaTicket, impreso);
    };
    co_await DialogPdf::mostrar(padre, QString::fromStdString(r.numero),
                                QStringLiteral("Ticket rectificativo"), pdf, guardar, imprimir);
}

// Does for the invoice what pdfRectificativo does for the ticket: make the PDF, check the parent,
// and show it with actions to save and to print.
QCoro::Task<void> pdfFactura(QPointer<QWidget> padre, std::shared_ptr<EntornoInformes> e,
                             Documento f, TenantConfig c) {
    // With the company's logo and the program's QR address, as the invoice prints from
    // the documents screens.
    const QByteArray pdf =
        co_await DocumentoPdf::generar(f, c, e->logos.get(), e->ajustesDocumento());
    if (!padre) co_return;
    std::shared_ptr<Compartir> compartir = e->compartir;
    const QString nombre = DocumentoPdf::nombreArchivo(f);
    DialogPdf::Guardar guardar = [compartir, nombre, pdf]() -> QCoro::Task<QString> {
        co_return co_await compartir->compartir(nombre, pdf);
    };
    DialogPdf::Accion imprimir = [e, f, c](QPointer<QWidget> sobre) -> QCoro::Task<void> {
        // The destinations are raw pointers taken from e. The lambda holds e by shared pointer,
        // which keeps them valid until the printing ends.
        DocumentoPdf::Destinos d;
        d.logos = e->logos.get();
        d.compartir = e->compartir.get();
        d.dialogo = e->dialogo.get();
        const QString ruta = co_await DocumentoPdf::imprimir(f, c, d, e->ajustesDocumento());
        AvisoImpresion::avisarArchivo(sobre, ruta);
    };
    co_await DialogPdf::mostrar(padre, QString::fromStdString(f.numero), QStringLiteral("Factura"),
                                pdf, guardar, imprimir);
}

}  // namespace

QCoro::Task<void> DialogDetalleTicket::rectificarTicket() {
    // Without a stored ticket there is nothing certain to rectify, so a failed re-read also stops
    // the action here.
    if (ocupado_ || !actual_) co_return;
    QPointer<DialogDetalleTicket> yo(this);
    const QString texto = textoConfirmacion(ticket_);
    const bool si = co_await confirmar(false, texto);
    if (!yo || !si) co_return;
    ocupado_ = true;
    refrescarAcciones();
    try {
        HistorialTicketsRepository s = servicio();
        // The stored ticket is the one sent, under the dialog's fixed id.
        const Ticket r = co_await s.rectificar(actual_->ticket, idRectificacion_);
        if (!yo) co_return;  // stored; nothing more is shown
        const TenantConfig c = app_.sesion.tenantConfig.value();
        std::shared_ptr<EntornoInformes> e = entorno_;
        // The documents are shown over the parent because this dialog is about to close. It is
        // guarded, as the parent may close too.
        QPointer<QWidget> sobre(parentWidget());
        const Ticket o = actual_->ticket;
        // Set before accept, so that it is in place by the time the dialog finishes. The lambda
        // copies its captures into the parameters of pdfRectificativo, whose coroutine therefore
        // does not depend on the lambda. Without an environment the rectification stands but no
        // PDF is shown.
        if (e) trasCerrar_ = [sobre, e, r, o, c]() { return pdfRectificativo(sobre, e, r, o, c); };
        accept();
        // ocupado_ stays set on this path: the dialog is closing and must not start another
        // action.
        co_return;
    } catch (const std::exception &e) {
        if (yo) mostrarAviso(this, QStringLiteral("Error: ") + QString::fromUtf8(e.what()), 4000);
    }
    if (!yo) co_return;
    ocupado_ = false;
    // Read again after a failure, because part of the work may have been stored. The actions are
    // then offered by what is really there.
    sinEsperar(releer());
}

// Asks for the client first and for confirmation second, and gives up without changes if either is
// dismissed. Both records are issued by one call to the repository.
QCoro::Task<void> DialogDetalleTicket::convertirAFactura() {
    if (ocupado_ || !actual_) co_return;
    QPointer<DialogDetalleTicket> yo(this);
    const std::optional<Cliente> cliente = co_await selector_(this);
    if (!yo || !cliente) co_return;
    // Two fiscal records that cannot be undone: said in full before they are issued.
    const bool si = co_await confirmar(true, textoConfirmacionFactura(ticket_, *cliente));
    // ocupado_ and actual_ are tested again because two dialogs were awaited since the first test,
    // and either may have changed meanwhile.
    if (!yo || !si || ocupado_ || !actual_) co_return;
    ocupado_ = true;
    refrescarAcciones();
    try {
        const TenantConfig c = app_.sesion.tenantConfig.value();
        HistorialTicketsRepository s = servicio();
        const HistorialTicketsRepository::Conversion r =
            co_await s.convertirAFactura(actual_->ticket, *cliente);
        if (!yo) co_return;
        std::shared_ptr<EntornoInformes> e = entorno_;
        QPointer<QWidget> sobre(parentWidget());
        const Ticket o = actual_->ticket;
        if (e)
            trasCerrar_ = [sobre, e, r, o, c]() -> QCoro::Task<void> {
                // By now the detail dialog is gone and both records are issued, so an error here
                // concerns their PDFs alone and is told over the parent. The invoice is shown once
                // the rectifying ticket's dialog has ended; if the first fails, the second is not
                // shown.
                try {
                    co_await pdfRectificativo(sobre, e, r.rectificativo, o, c);
                    co_await pdfFactura(sobre, e, r.factura, c);
                } catch (const std::exception &ex) {
                    if (sobre)
                        mostrarAviso(sobre,
                                     QStringLiteral("Error al crear la factura: ") +
                                         QString::fromUtf8(ex.what()),
                                     4000);
                }
            };
        accept();
        co_return;
    } catch (const std::exception &e) {
        if (yo)
            mostrarAviso(
                this, QStringLiteral("Error al crear la factura: ") + QString::fromUtf8(e.what()),
                4000);
    }
    if (!yo) co_return;
    ocupado_ = false;
    sinEsperar(releer());
}

namespace {

// A row of the client list that is no client ("Sin clientes", an error): shown, never chosen.
void filaSinCliente(QListWidget *lista, const QString &texto) {
    // The list given to the constructor takes the item in and owns it. Without the selectable flag
    // the row cannot be selected, but it can still be clicked, so the -1 is what lets the click
    // handler of elegirCliente tell it from a client.
    auto *fila = new QListWidgetItem(texto, lista);
    fila->setFlags(Qt::ItemIsEnabled);
    fila->setData(Qt::UserRole, -1);
}

}  // namespace

// Returns the chosen or newly made client, or an empty optional if the dialog is closed without
// one. The list is refilled from a stream that is opened again at each change of the search text.
QCoro::Task<std::optional<Cliente>> elegirCliente(QWidget *padre, ContextoApp &app) {
    auto *d = new DialogRedondeado(padre, 16);
    d->setObjectName(QStringLiteral("DialogoSelectorCliente"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->resize(420, 520);
    auto *cab = new QHBoxLayout;
    cab->addWidget(crearEtiqueta(QStringLiteral("Seleccionar cliente"), d,
                                 QStringLiteral("font-size:16px;font-weight:700;")),
                   1);
    auto *cerrar = new QPushButton(QStringLiteral("✕"), d);
    cab->addWidget(cerrar);
    d->contenido()->addLayout(cab);
    auto *filaBuscar = new QHBoxLayout;
    auto *buscar = new QLineEdit(d);
    buscar->setPlaceholderText(QStringLiteral("Buscar cliente…"));
    marcarSinEdicion(buscar);
    filaBuscar->addWidget(buscar, 1);
    // A client who is not on file yet is made here with the quick form of the invoices'
    // picker and taken at once.
    auto *nuevo = crearBoton(QStringLiteral("Nuevo"), QColor(0xFF1A916E), d);
    nuevo->setObjectName(QStringLiteral("nuevoCliente"));
    nuevo->setIcon(icono(Icono::PersonaMas, Qt::white));
    filaBuscar->addWidget(nuevo);
    d->contenido()->addLayout(filaBuscar);
    auto *lista = new QListWidget(d);
    lista->setObjectName(QStringLiteral("clientes"));
    d->contenido()->addWidget(lista, 1);
    // clientes runs parallel to the rows of the list: row i shows client i. These objects are
    // shared pointers because the handlers and this coroutine both use them, and resultado is read
    // after the dialog has deleted itself.
    auto clientes = std::make_shared<std::vector<Cliente>>();
    auto resultado = std::make_shared<std::optional<Cliente>>();
    auto repo = std::make_shared<ClienteRepository>(
        app.repositorios.clientes(app.sesion.empresaId.value()));
    // Holds the stream in use. Assigning a new one destroys the former, so the results of an
    // earlier search stop arriving.
    auto flujo = std::make_shared<std::unique_ptr<Flujo<std::vector<Cliente>>>>();
    auto abrir = [=](const QString &texto) {
        // The text is trimmed, and a blank search passes no filter: "  ana " looks for "ana", and
        // "   " lists them all.
        std::optional<std::string> b;
        if (!texto.trimmed().isEmpty()) b = texto.trimmed().toStdString();
        *flujo = repo->streamClientes(b, false);
        (*flujo)->escuchar(
            lista,
            [=](const std::vector<Cliente> &cs) {
                // Rows and clients are cleared and refilled together, which keeps their indexes
                // equal.
                lista->clear();
                clientes->clear();
                for (const Cliente &c : cs) {
                    // Suppliers are skipped before either is filled. With client A, supplier B and
                    // client C, rows 0 and 1 are A and C in the list and in clientes alike.
                    if (c.esProveedor) continue;
                    clientes->push_back(c);
                    QString t = QString::fromStdString(c.nombreMostrar());
                    if (c.nif && !c.nif->empty())
                        t += QStringLiteral("\n") + QString::fromStdString(*c.nif);
                    lista->addItem(t);
                }
                if (clientes->empty()) filaSinCliente(lista, QStringLiteral("Sin clientes"));
            },
            [=](const std::string &e) {
                // The clients listed before the failure go with it: no row but a
                // client's own starts a conversion.
                lista->clear();
                clientes->clear();
                filaSinCliente(lista, QStringLiteral("Error: ") + QString::fromStdString(e));
            });
    };
    // The first call, with no text, fills the list before anything is typed.
    abrir(QString());
    QObject::connect(buscar, &QLineEdit::textChanged, d, abrir);
    QObject::connect(lista, &QListWidget::itemClicked, d, [=](QListWidgetItem *it) {
        // Client rows carry no data under this role, which reads as 0 and passes; the -1 of a
        // message row stops here.
        if (it->data(Qt::UserRole).toInt() < 0) return;
        const int i = lista->row(it);
        // Guards the lookup below in case the row has no client behind it.
        if (i < 0 || size_t(i) >= clientes->size()) return;
        *resultado = (*clientes)[size_t(i)];
        d->accept();
    });
    QObject::connect(cerrar, &QPushButton::clicked, d, &QDialog::reject);
    ContextoApp *a = &app;
    QObject::connect(nuevo, &QPushButton::clicked, d, [d, a, resultado] {
        auto *rapido = new DialogNuevoClienteRapido(d, *a);
        rapido->setAttribute(Qt::WA_DeleteOnClose);
        // The quick form's result is read while its accepted signal is being handled, when the
        // form still exists. If it made no client, the picker stays open.
        QObject::connect(rapido, &QDialog::accepted, d, [d, rapido, resultado] {
            *resultado = rapido->creado();
            if (*resultado) d->accept();
        });
        rapido->abrir();
    });
    // The coroutine keeps its own reference to flujo until it ends, so the stream is closed
    // explicitly when the dialog is destroyed and cannot go on feeding a list that no longer
    // exists.
    QObject::connect(d, &QObject::destroyed, [flujo] { flujo->reset(); });
    QPointer<QDialog> vivo(d);
    d->abrir();
    buscar->setFocus();
    co_await esperarCierre(vivo);
    // Still empty if the picker was closed by its button or in some other way without a choice;
    // convertirAFactura then stops.
    co_return *resultado;
}

}  // namespace qx
