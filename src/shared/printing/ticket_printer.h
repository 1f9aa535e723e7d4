#pragma once
// The customer's receipt of a charged ticket and the gift ticket: laid out on the 80 mm
// roll, then shared as a PDF file, printed on this device's tickets printer or offered in
// the print dialog, as the tickets printer settings say. The outcome of every print is
// returned to the caller, which tells the user when a receipt did not print and offers
// to print it again.
//
// Printer choice (type and name from the TenantConfig the caller passes, this device's
// printer settings merged in):
//   type "pdf"                          -> the PDF is shared under its file name;
//   a name that an installed printer     -> printed there directly, no dialog;
//     has exactly (case and blanks count)
//   no name                             -> the print dialog;
//   a name no installed printer has     -> the print dialog, with the notice
//     (or the list cannot be read)          «Impresora «X» no encontrada»: a receipt
//                                           never goes to another printer unasked.

#include "core/platform/impresoras.h"
#include "shared/models/tenant_config.h"
#include "shared/models/ticket.h"
#include "shared/printing/fuente_logos.h"
#include "shared/printing/maquetacion.h"
#include "shared/printing/resultado_impresion.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <vector>

namespace qx {

// One rate of the VAT breakdown, in cents.
struct GrupoIvaTicket {
    double tipo = 0;  // percent
    std::int64_t baseCent = 0;
    std::int64_t cuotaCent = 0;

    bool operator==(const GrupoIvaTicket &) const = default;
};

// What the receipt says of itself beyond the record: a reprint is marked «COPIA»; a
// rectifying ticket names the ticket it rectifies (its number and date) when known.
struct RotulosTicket {
    bool copia = false;
    std::optional<std::string> rectificadoNumero;
    std::optional<QDateTime> rectificadoFecha;
};

class TicketPrinter {
public:
    struct Ajustes {
        QString webPie;  // the footer's web address (start-up setting)
    };
    struct Entorno {
        std::shared_ptr<Impresoras> impresoras;
        std::shared_ptr<DialogImpresion> dialogo;  // null where there is no screen
        std::shared_ptr<Compartir> compartir;
        std::shared_ptr<FuenteLogos> logos;  // null: no logos
        Ajustes ajustes;
    };

    using Rotulos = RotulosTicket;

    explicit TicketPrinter(Entorno entorno);

    // The receipt, laid out (its PDF and its model).
    QCoro::Task<DocumentoImpresion> generar(Ticket ticket, TenantConfig config,
                                            Rotulos rotulos = {});
    QCoro::Task<QByteArray> generarPdfBytes(Ticket ticket, TenantConfig config,
                                            Rotulos rotulos = {});
    QCoro::Task<DocumentoImpresion> generarRegalo(std::vector<LineaTicket> lineas,
                                                  TenantConfig config);
    QCoro::Task<QByteArray> generarPdfBytesRegalo(std::vector<LineaTicket> lineas,
                                                  TenantConfig config);

    // Generation failures and failures to share or of the dialog reach the caller as
    // exceptions; a direct print that was refused comes back as impreso false.
    QCoro::Task<ResultadoImpresion> imprimir(Ticket ticket, TenantConfig config,
                                             Rotulos rotulos = {});
    QCoro::Task<ResultadoImpresion> imprimirRegalo(std::vector<LineaTicket> lineas,
                                                   TenantConfig config);

    // The pieces, for tests and for the other roll printouts.
    static std::vector<GrupoIvaTicket> desgloseIva(const std::vector<LineaTicket> &lineas);
    // 2345.5 -> "2.345,50 €"
    static QString dinero(double importe);
    // 3 -> "3", 1.5 -> "1,50", 0.125 -> "0,125" (the Spanish form of the amounts)
    static QString cantidad(double cantidad);
    // The unit price as money, with the places that make quantity × price the line's
    // `importe`: 31.45 for 0.125 -> "31,45 €", 10.909 for 10 -> "10,909 €".
    static QString precioUnitario(double precio, double cantidad, double importe);
    // "dd/MM/yyyy HH:mm" of the date-time's own fields.
    static QString fechaHora(const QDateTime &momento);
    // "ticket_" + the number with "/" as "-" + ".pdf", made safe for a file name.
    static QString nombreArchivo(const std::string &numero);
    static QString nombreArchivoRegalo() { return QStringLiteral("ticket_regalo.pdf"); }
    static EleccionImpresora elegir(const std::string &tipo,
                                    const std::optional<std::string> &nombre,
                                    const std::vector<ImpresoraSistema> *instaladas);
    // The link the receipt's QR code holds.
    static QString enlaceQr(const Ticket &ticket, const TenantConfig &config);

private:
    QCoro::Task<QImage> logo(const TenantConfig &config);
    QCoro::Task<ResultadoImpresion> entregar(DocumentoImpresion documento, QString nombre,
                                             TenantConfig config);

    Entorno e_;
};

}  // namespace qx
