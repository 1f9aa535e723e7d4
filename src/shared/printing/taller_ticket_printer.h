#pragma once
// The workshop's reception ticket, signed by the customer when a job comes in: "ENTRADA
// TALLER" for a repair and "PEDIDO / CITA" for a customer order or appointment. One page
// of the 80 mm roll, in Nunito, sent to one of this device's printer roles:
//   usarImpresora true   the tickets printer (the detail sheet's «Ticket»);
//   usarImpresora false  the kitchen-order printer (the workshop print station).
//
// Printer choice for that role (type and name of the TenantConfig passed):
//   type "pdf"                         -> the PDF is shared under its file name;
//   no printer installed               -> the print dialog;
//   a name an installed printer has    -> that printer, directly (names compared exactly);
//   a name no installed printer has    -> the print dialog with «Impresora «X» no
//                                         encontrada»; where nobody can answer a dialog
//                                         (the station) it fails with that text: a ticket
//                                         never goes to another printer unasked;
//   no name                            -> the system's default printer, else the first.
// Failures of the layout, of the share, of the printer list or of the dialog reach the
// caller as exceptions; a direct print the spooler refused comes back as impreso false.

#include "core/platform/impresoras.h"
#include "shared/models/taller.h"
#include "shared/models/tenant_config.h"
#include "shared/printing/fuente_logos.h"
#include "shared/printing/ticket_printer.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// Where a workshop printout goes: the system's printers, the print dialog (null where
// nobody can answer one), sharing, and the logo store (null: no logo).
struct EntornoImpresionTaller {
    std::shared_ptr<Impresoras> impresoras;
    std::shared_ptr<DialogImpresion> dialogo;
    std::shared_ptr<Compartir> compartir;
    std::shared_ptr<FuenteLogos> logos;
};

class TallerTicketPrinter {
public:
    using Entorno = EntornoImpresionTaller;

    explicit TallerTicketPrinter(Entorno entorno);

    // The tickets laid out with `logo` (a null image: the company name heads them).
    static DocumentoImpresion componerReparacion(const Reparacion &r, const TenantConfig &c,
                                                 const QImage &logo);
    static DocumentoImpresion componerPedido(const PedidoCita &p, const TenantConfig &c,
                                             const QImage &logo);

    // Lays out (with the logo, when it can be had) and delivers.
    QCoro::Task<ResultadoImpresion> imprimirReparacion(TenantConfig config, Reparacion r,
                                                       bool usarImpresora = false);
    QCoro::Task<ResultadoImpresion> imprimirPedido(TenantConfig config, PedidoCita p,
                                                   bool usarImpresora = false);

    // "entrada_R-0007.pdf" / "pedido_C-0012.pdf": the number, or the id when there is
    // none, with "/" as "-", through the one file-name sanitiser.
    static QString nombreArchivoReparacion(const Reparacion &r);
    static QString nombreArchivoPedido(const PedidoCita &p);
    // 2500.5 -> "2.500,50 EUR (IVA incl.)": the Spanish pattern with two decimals.
    static QString importe(double euros);
    // The printer of a direct print for one role, or the dialog (with why), or sharing.
    static EleccionImpresora elegir(const std::string &tipo,
                                    const std::optional<std::string> &nombre,
                                    const std::vector<ImpresoraSistema> &instaladas);

private:
    QCoro::Task<QImage> logo(const TenantConfig &config);
    QCoro::Task<ResultadoImpresion> entregar(DocumentoImpresion documento, QString nombre,
                                             std::string tipo,
                                             std::optional<std::string> impresora);

    Entorno e_;
};

}  // namespace qx
