#pragma once
// The work order ("parte") of a repair or of a customer order or appointment: the sheet
// that goes with the job through the workshop. It shows the company, the client, the
// device or the request, the fault, the state, the notes, the company's conditions and
// a QR code of the record's tracking link. Printed on this device's documents printer:
// the 80 mm roll when that printer is of type "termica", A4 for any other type.
//
// The A4 sheet flows over as many pages as its content needs: the header (company,
// number, date, QR code and title band) is repeated on every page, the sections follow,
// and the conditions and the foot lines stand at the foot of the last page (very long
// conditions flow with the body instead, and the foot lines end the last page).
//
// Delivery (documents printer type and name of the TenantConfig passed):
//   type "pdf"                        -> the A4 PDF is shared under its file name;
//   a name an installed printer has   -> printed there directly;
//   a name no installed printer has   -> the print dialog, with «Impresora «X» no
//                                        encontrada»: never another printer unasked;
//   no name, no printer, or a failure -> the print dialog.
//     of the direct path
// Without a tracking address (start-up setting) the sheet carries no QR code and no
// tracking line rather than a link that leads nowhere.

#include "core/platform/impresoras.h"
#include "shared/models/taller.h"
#include "shared/models/tenant_config.h"
#include "shared/printing/taller_ticket_printer.h"
#include "shared/printing/ticket_printer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <variant>

namespace qx {

struct AjustesParte {
    QString webApp;  // tracking page's base address (scheme and host), may be empty
    QString webPie;  // the management site's address printed after "Quexal · "
};

class PartePrinter {
public:
    using Entorno = EntornoImpresionTaller;
    using Ajustes = AjustesParte;
    using Item = std::variant<Reparacion, PedidoCita>;

    PartePrinter(Entorno entorno, Ajustes ajustes);

    // The sheets laid out with `logo` (null: none), stamped with `impreso` (local time).
    static DocumentoImpresion componerA4(const Item &item, const TenantConfig &c,
                                         const QImage &logo, const Ajustes &ajustes,
                                         const QDateTime &impreso);
    static DocumentoImpresion componer80mm(const Item &item, const TenantConfig &c,
                                           const QImage &logo, const Ajustes &ajustes);

    // Lays the sheet out for the documents printer and delivers it.
    QCoro::Task<ResultadoImpresion> imprimir(TenantConfig config, Item item);

    // "parte_R-0007.pdf"; without number the first 8 characters of the id.
    static QString nombreArchivo(const Item &item);
    // The record's tracking link, empty without a base address.
    static QString enlace(const Item &item, const Ajustes &ajustes);

private:
    QCoro::Task<QImage> logo(const TenantConfig &config);

    Entorno e_;
    Ajustes ajustes_;
};

}  // namespace qx
