/*
 * Shows a receipt's PDF in a dialog and suspends the calling coroutine until that dialog closes.
 * Both entry points take the same path: armar builds the sheet and hands back its heading row, the
 * optional action buttons are appended to that row, and abrirHastaCerrar adds the close button,
 * opens the dialog and waits. The row shows buttons in the order they are added, so
 * abrirHastaCerrar has to come last. Printing and saving run as separate coroutines started by a
 * click; the dialog can close while they wait, so they hold it or its button through QPointer.
 */
#include "features/tpv/cobro/vista_previa_ticket.h"

#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/visor_pdf.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

QToolButton *botonIcono(QWidget *padre, const QIcon &ic, const QString &tip, const char *nombre) {
    auto *b = new QToolButton(padre);
    b->setIcon(ic);
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setObjectName(QString::fromLatin1(nombre));
    return b;
}

// The dialog with its heading row; the PDF under it.
QDialog *armar(QWidget *padre, const QString &titulo, bool tituloNegrita, const QString &aviso,
               const QByteArray &pdf, QHBoxLayout *&botones) {
    auto *d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("vista_previa_ticket"));
    // Closing destroys the dialog, so no caller deletes it, and whoever needs it after a wait must
    // hold a QPointer.
    d->setAttribute(Qt::WA_DeleteOnClose);
    // A sheet of a set width, as tall as a receipt reads well when the window has room;
    // over a lower window it is capped there and the receipt's view shrinks (and scrolls).
    d->contenido()->setSizeConstraint(QLayout::SetDefaultConstraint);
    d->contenido()->setSpacing(10);
    d->setFixedWidth(420);
    d->setMaximumHeight(640);
    d->resize(420, 640);
    const QXTheme &tema = QXTheme::de(d);
    const auto &c = tema.colores();
    auto *cab = new QHBoxLayout;
    auto *ic = new QLabel(d);
    ic->setPixmap(icono(Icono::Recibo, c.primary).pixmap(24, 24));
    cab->addWidget(ic);
    auto *t = new QLabel(titulo, d);
    t->setObjectName(QStringLiteral("titulo_vista_previa"));
    QFont f = tema.fuente(EstiloTexto::TitleMedium);
    f.setBold(tituloNegrita);
    t->setFont(f);
    cab->addWidget(t, 1);
    // The heading row goes back to the caller through this reference. The title has the stretch,
    // so each button added later lands at the right end.
    botones = cab;
    d->contenido()->addLayout(cab);
    if (!aviso.isEmpty()) {
        auto *a = new QLabel(aviso, d);
        a->setObjectName(QStringLiteral("aviso_recibo"));
        a->setWordWrap(true);
        a->setStyleSheet(QStringLiteral("background: #FFB300; color: #222; border-radius: 8px;"
                                        " padding: 8px 10px;"));
        d->contenido()->addWidget(a);
    }
    QWidget *vista = crearVisorPdf({}, d);
    vista->setObjectName(QStringLiteral("pdf_ticket"));
    mostrarEnVisorPdf(vista, pdf);
    // Stretch 1 gives the PDF the height left by the heading and the notice, so a long notice
    // shrinks the receipt and not the sheet.
    d->contenido()->addWidget(vista, 1);
    return d;
}

// Prints without waiting; the button comes back afterwards. How it went is told over the
// dialog; a failure changes nothing else (the ticket stays as it is).
QCoro::Task<void> imprimirConBoton(QPointer<QToolButton> boton, AvisoImpresion::Impreso que,
                                   std::shared_ptr<TicketPrinter> impresora, Ticket ticket,
                                   TenantConfig config) {
    // Disabled for the whole print, which keeps a second click from sending the same ticket twice.
    if (boton) boton->setEnabled(false);
    try {
        const ResultadoImpresion r =
            co_await impresora->imprimir(std::move(ticket), std::move(config));
        // The dialog may have closed during the wait, taking the button with it, so the pointer is
        // tested again; the outcome is then dropped without a notice.
        if (boton) AvisoImpresion::avisar(boton->window(), que, r);
    } catch (const std::exception &e) {
        // The log line is written even when the dialog is gone, as the notice below needs a living
        // button.
        qCWarning(lcCobro).noquote() << "No se pudo imprimir:" << QString::fromUtf8(e.what());
        if (boton) AvisoImpresion::avisarFallo(boton->window(), e);
    }
    if (boton) boton->setEnabled(true);
}

QCoro::Task<void> guardarPdf(QPointer<QWidget> sobre, std::shared_ptr<Compartir> compartir,
                             QString nombre, QByteArray pdf) {
    try {
        const QString ruta = co_await compartir->compartir(std::move(nombre), std::move(pdf));
        AvisoImpresion::avisarArchivo(sobre, ruta);
    } catch (const std::exception &e) {
        qCWarning(lcCobro).noquote() << "No se pudo guardar el PDF:" << QString::fromUtf8(e.what());
        AvisoImpresion::avisarFallo(sobre, e, QStringLiteral("Error al guardar el PDF: "));
    }
}

// The button that prints `ticket` on the ticket printer, added to `botones`.
void botonImprimir(QDialog *d, QHBoxLayout *botones, const QString &tip, const char *nombre,
                   AvisoImpresion::Impreso que, std::shared_ptr<TicketPrinter> impresora,
                   Ticket ticket, TenantConfig config) {
    QToolButton *imprimir =
        botonIcono(d, icono(Icono::Impresora, QXTheme::de(d).colores().onSurface), tip, nombre);
    QPointer<QToolButton> b(imprimir);
    // The lambda keeps its own ticket, config and shared printer and passes copies, so the
    // coroutine owns what it uses across its wait and the button can print again.
    QObject::connect(imprimir, &QToolButton::clicked, imprimir,
                     [b, que, impresora, ticket, config] {
                         sinEsperar(imprimirConBoton(b, que, impresora, ticket, config));
                     });
    botones->addWidget(imprimir);
}

// The close button last in `botones`; then the dialog is open until it closes.
QCoro::Task<void> abrirHastaCerrar(QDialog *d, QHBoxLayout *botones) {
    QToolButton *cerrar = botonIcono(d, icono(Icono::Cerrar, QXTheme::de(d).colores().onSurface),
                                     QStringLiteral("Cerrar"), "btn_cerrar_previa");
    QObject::connect(cerrar, &QToolButton::clicked, d, &QDialog::reject);
    botones->addWidget(cerrar);
    // The dialog deletes itself on closing; the QPointer turns null then, where a raw pointer
    // would dangle.
    QPointer<QDialog> vivo(d);
    // The cast relies on d coming from armar, which creates a DialogRedondeado; passing another
    // kind of QDialog here would be undefined behaviour.
    static_cast<DialogRedondeado *>(d)->abrir();
    co_await esperarCierre(vivo);
}

}  // namespace

QCoro::Task<void> mostrarVistaPrevia(QWidget *padre, Ticket provisional, QByteArray pdf,
                                     std::shared_ptr<TicketPrinter> impresora,
                                     TenantConfig config) {
    QHBoxLayout *botones = nullptr;
    QDialog *d = armar(padre, QStringLiteral("Vista previa del ticket"), false, {}, pdf, botones);
    if (impresora)
        botonImprimir(d, botones, QStringLiteral("Imprimir en impresora de tickets"),
                      "btn_imprimir_previa", AvisoImpresion::Impreso::ReciboProvisional, impresora,
                      provisional, config);
    co_await abrirHastaCerrar(d, botones);
}

QCoro::Task<void> mostrarReciboCobrado(QWidget *padre, Ticket ticket, QByteArray pdf, QString aviso,
                                       std::shared_ptr<TicketPrinter> impresora,
                                       std::shared_ptr<Compartir> compartir, TenantConfig config) {
    QHBoxLayout *botones = nullptr;
    QDialog *d = armar(padre, QString::fromStdString(ticket.numero), true, aviso, pdf, botones);
    const auto &c = QXTheme::de(d).colores();
    // Each action depends on its own service: a null compartir drops the save button, a null
    // impresora the print button, and the close button is there in both cases.
    if (compartir) {
        QToolButton *guardar = botonIcono(d, icono(Icono::Guardar, c.onSurface),
                                          QStringLiteral("Guardar PDF"), "btn_guardar_pdf");
        const QString nombre = TicketPrinter::nombreArchivo(ticket.numero);
        QPointer<QWidget> sobre(d);
        // Saves the same bytes that are on screen. QByteArray is implicitly shared, so capturing
        // them doesn't copy the PDF data.
        QObject::connect(guardar, &QToolButton::clicked, guardar, [sobre, compartir, nombre, pdf] {
            sinEsperar(guardarPdf(sobre, compartir, nombre, pdf));
        });
        botones->addWidget(guardar);
    }
    if (impresora)
        botonImprimir(d, botones, QStringLiteral("Imprimir"), "btn_imprimir_recibo",
                      AvisoImpresion::Impreso::Recibo, impresora, ticket, config);
    co_await abrirHastaCerrar(d, botones);
}

}  // namespace qx
