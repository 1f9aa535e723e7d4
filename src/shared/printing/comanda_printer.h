#pragma once
// The two roll printouts of a print station: the kitchen order ("COMANDA") of a table or
// of a take-away or eat-in order, and the waiter bill ("CUENTA"). Each is one page of
// the 80 mm roll with 3 mm side margins, sent to this device's kitchen-order printer.
// Only the print-station listener prints them.
//
// Printer choice (kitchen-order type and name of the TenantConfig passed, this device's
// printer settings merged in):
//   type "pdf"                       -> the print dialog (fails where there is none);
//   no printer installed             -> the print dialog, likewise;
//   a name an installed printer has  -> that printer, directly;
//   otherwise                        -> the system's default printer, else the first one.
// The answer tells whether the printer (or the dialog) took the document.

#include "core/platform/impresoras.h"
#include "shared/models/tenant_config.h"
#include "shared/printing/fuente_logos.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// One line of a kitchen order.
struct ComandaLinea {
    std::string nombre;
    double cantidad = 1;
    std::vector<std::string> opciones;
    std::optional<std::string> observacion;

    bool operator==(const ComandaLinea &) const = default;
};

// One line of a waiter bill; `total` as the row gives it, never recomputed.
struct TicketComanderoLinea {
    std::string nombre;
    double cantidad = 1;
    double total = 0;
    std::optional<std::string> observacion;
    std::vector<std::string> opciones;  // names of the chosen modifiers

    bool operator==(const TicketComanderoLinea &) const = default;
};

struct DocumentoComanda {
    DocumentoImpresion documento;
    QString trabajo;  // "comanda_<ms>.pdf" or "ticket_<ms>.pdf"
};

class ComandaPrinter {
public:
    struct Entorno {
        std::shared_ptr<Impresoras> impresoras;
        std::shared_ptr<DialogImpresion> dialogo;  // null: nobody to answer a dialog
        std::shared_ptr<FuenteLogos> logos;        // null: no logos
    };

    explicit ComandaPrinter(Entorno entorno);

    // The documents, stamped with `momento` (local time of printing).
    QCoro::Task<DocumentoImpresion> generarPdfComanda(bool comerAqui, TenantConfig config,
                                                      QString titulo,
                                                      std::vector<ComandaLinea> lineas,
                                                      std::optional<std::string> nota,
                                                      QDateTime momento);
    QCoro::Task<DocumentoImpresion> generarPdfTicket(TenantConfig config, QString contexto,
                                                     std::vector<TicketComanderoLinea> lineas,
                                                     std::optional<std::string> nota, double total,
                                                     QDateTime momento);

    // Lays out and prints. True when the printer accepted the job or the dialog printed
    // it; false when it was refused or the dialog was cancelled. Failures of the layout,
    // of the printer list, of the print, or a dialog that is needed where there is none,
    // are raised.
    QCoro::Task<bool> imprimir(TenantConfig config, QString titulo,
                               std::vector<ComandaLinea> lineas, std::optional<std::string> nota,
                               bool comerAqui = false);
    QCoro::Task<bool> imprimirTicketComandero(TenantConfig config, QString contexto,
                                              std::vector<TicketComanderoLinea> lineas,
                                              std::optional<std::string> nota, double total);

    // 3 -> "3", 0.5 -> "0,50", 0.125 -> "0,125" (the Spanish form of the amounts)
    static QString cantidad(double cantidad);
    // 1500.5 -> "1.500,50"
    static QString dinero(double importe);
    // The printer a direct print goes to: the one named exactly `nombre`, else the
    // default one, else the first; empty when the list is empty.
    static QString elegir(const std::optional<std::string> &nombre,
                          const std::vector<ImpresoraSistema> &instaladas);

private:
    QCoro::Task<QImage> logo(const TenantConfig &config);
    QCoro::Task<bool> entregar(const TenantConfig &config, QString trabajo,
                               DocumentoImpresion documento);

    Entorno e_;
};

}  // namespace qx
