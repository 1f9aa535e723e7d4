#pragma once
// The one notice that tells how a printout went, for every printout a screen starts (a
// receipt, a gift ticket, a copy, a till closing, a workshop ticket or work order, a
// document, a budget). Nothing printed or saved is lost without a word, and a printout
// never undoes or holds up what it follows: a charged sale stays charged whatever the
// receipt did.
//
//   sent to a printer by name   -> green «Ticket enviado a la impresora «TM-T20»»
//   written as a PDF file       -> «PDF guardado en <ruta>» with «Abrir carpeta»
//   printed from the dialog     -> nothing more: the user chose the printer there
//   cancelled in the dialog     -> nothing
//   not printed, with a reason  -> red bar with the reason, which says what to do
//   failed (an exception)       -> red bar «Error al imprimir: » + the error's text
//
// Every printout is named in Impreso and listed by todos(): a printout added to a screen
// is added there too, and the tests drive each one with and without a printer.

#include "shared/printing/resultado_impresion.h"

#include <QString>

#include <exception>
#include <vector>

class QWidget;

namespace qx {

class AvisoImpresion {
public:
    enum class Impreso {
        Recibo,             // the receipt of a charge, and its «Imprimir» after it
        ReciboProvisional,  // the preview's «Imprimir en impresora de tickets»
        TicketRegalo,       // «Imprimir ticket regalo»
        CopiaTicket,        // the sales history's reprint of a ticket
        CierreCaja,         // the Z when the till closes, and its reprint
        TicketTaller,       // the workshop's reception ticket
        ParteTaller,        // the workshop's work order
        Documento,          // an invoice, quote, delivery note… printed or as PDF
        PresupuestoCapitulado,
    };

    // Every printout, in the order above.
    static const std::vector<Impreso> &todos();
    // What the notice calls it: "Ticket", "Ticket regalo", "Cierre de caja"…
    static QString nombre(Impreso que);

    // Tells `resultado` over `contexto` (null: nothing), as the table above says.
    static void avisar(QWidget *contexto, Impreso que, const ResultadoImpresion &resultado);
    // A printout that went to a file (`ruta`; empty: printed elsewhere, nothing to tell).
    static void avisarArchivo(QWidget *contexto, const QString &ruta);
    // A printout that failed: `prefijo` (what was being done) and the error's text.
    static void avisarFallo(QWidget *contexto, const std::exception &error,
                            const QString &prefijo = QStringLiteral("Error al imprimir: "));
    static void avisarFallo(QWidget *contexto, const QString &texto,
                            const QString &prefijo = QStringLiteral("Error al imprimir: "));
    // The texts, for the callers that keep them apart and for the tests.
    static QString textoEnviado(Impreso que, const QString &impresora);
};

}  // namespace qx
