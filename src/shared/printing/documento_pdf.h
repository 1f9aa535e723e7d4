#pragma once
// The A4 PDF of one invoicing document (invoice, quote, delivery note, pro-forma invoice,
// technical report): header band with the logo, type and number; issuer and recipient;
// the lines with their VAT breakdown and totals; the VeriFactu QR block of a
// fingerprinted invoice; technical texts; notes and conditions; on every page a footer
// with the number and "Pág. X / Y", and on the last page the bank details when the
// document is paid, or payable, by transfer.
//
// Every print, share and preview of a document goes through here. The operations keep
// nothing between calls.

#include "core/platform/impresoras.h"
#include "shared/models/documento.h"
#include "shared/models/tenant_config.h"
#include "shared/services/verifactu/verifactu_qr.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace qx {

class FuenteLogos;

// The tax agency's electronic office named under the QR code (a start-up setting may
// give another).
inline constexpr const char *kSedeElectronicaAeat = "https://sede.agenciatributaria.gob.es";

// The start-up settings the document prints.
struct AjustesDocumentoPdf {
    QString sede = QString::fromLatin1(kSedeElectronicaAeat);
};
// Where a document goes: the logo store, the share facility and the print dialog.
struct DestinosDocumentoPdf {
    FuenteLogos *logos = nullptr;
    Compartir *compartir = nullptr;
    DialogImpresion *dialogo = nullptr;
};

class DocumentoPdf {
public:
    using Ajustes = AjustesDocumentoPdf;
    using Destinos = DestinosDocumentoPdf;

    // Lays the document out with `logo` (a null image: none). Throws std::runtime_error
    // when the fonts are missing or the PDF cannot be written.
    static DocumentoImpresion componer(const Documento &documento, const TenantConfig &config,
                                       const QImage &logo, const Ajustes &ajustes);
    // The PDF bytes; the logo is fetched from config.logoUrl through `logos` (limits and
    // failures are the store's: a logo that cannot be had is left out).
    static QCoro::Task<QByteArray> generar(Documento documento, TenantConfig config,
                                           FuenteLogos *logos, Ajustes ajustes);
    static QCoro::Task<QByteArray> generar(Documento documento, TenantConfig config,
                                           FuenteLogos *logos = nullptr) {
        return generar(std::move(documento), std::move(config), logos, Ajustes{});
    }
    // Builds the PDF and hands it over: shared under its file name when the document
    // printer's type is "pdf" (returns the file written, for the user to be told where it
    // is), else through the print dialog with that name as the job (returns empty).
    // Failures reach the caller.
    static QCoro::Task<QString> imprimir(Documento documento, TenantConfig config,
                                         Destinos destinos, Ajustes ajustes = Ajustes());

    // The type's own colour (used when the company has no valid colour).
    static QColor colorTipo(TipoDocumento tipo);
    // "factura_F2025-0007.pdf", "albarán_A2025-0012.pdf" (through the one sanitiser).
    static QString nombreArchivo(const Documento &documento);
    // The verification link, only for a fingerprinted invoice of a company with a tax id.
    static std::optional<QString> enlaceQr(const Documento &documento, const TenantConfig &config);
    // Whether the last page carries the bank details.
    static bool llevaDatosBancarios(const Documento &documento, const TenantConfig &config);
    // The notes as printed: without the bank details when they go in the footer.
    static QString notas(const Documento &documento, const TenantConfig &config);

    // "#1A916E", "1a916e" → the colour; none for empty or unreadable text.
    static std::optional<QColor> leerColor(const std::optional<std::string> &texto);
    // A 7 % wash of `color` over white.
    static QColor colorClaro(const QColor &color);
    // "Calle Mayor 1, 28001 Madrid" → two lines at the comma before the postal code.
    static QStringList partirDireccion(const std::optional<std::string> &direccion);
    // VAT amount per rate of the breakdown (DesgloseIva), in the order of each rate's first line.
    static std::vector<std::pair<double, double>>
    desgloseIva(const std::vector<LineaDocumento> &lineas);
};

}  // namespace qx
