#pragma once
// Charging a workshop record: the amounts of its one line, the line handed to the
// counter, and the invoice.
//
// Amounts. The charge sheet's amount is what the customer pays, VAT included, with or
// without a budget (a budget is the price agreed with the client, VAT included): the
// invoice keeps the rate and carries the amount as its price with VAT, its total being
// the amount. The counter line always carries the price with VAT and the rate.
// importes() still reads a net base when asked (`ivaIncluido` false).
//
// A record is charged once: by this invoice (factura_id) or by the counter ticket that
// charged its line "taller-<id>" (ticket_id, written by the charge itself, in the same
// backend transaction as the ticket). A record charged by a ticket gets no invoice here;
// its invoice is the ticket's conversion.
//
// The invoice is made once per record. Its id is chosen when the process is made and
// kept for its retries:
//   1. the record is linked to that id while it has no invoice (a record linked to
//      another invoice stops everything: it is already invoiced);
//   2. the invoice is created under that id; a creation whose answer was lost is found
//      by its id and never made again;
//   3. when the invoice does not exist after a failed creation the link is given back;
//   4. after the creation the link is claimed again (nothing changes when it stands), so
//      a link given back by a recovery pass that looked while the invoice was not yet
//      there is written again.
// A retry after a failure repeats only what is missing. A link left behind by a stop
// between 1 and 2 (the program closed) is given back by the recovery pass at sign-in
// (recuperarPendientes) or by the record's sheet (recuperar); the invoice's existence is
// looked at again after giving a link back, and the link written again when it has
// appeared meanwhile, so an invoicing still under way elsewhere keeps its link.

#include "shared/models/cliente.h"
#include "shared/models/documento.h"
#include "shared/models/serie_fact.h"
#include "shared/models/tpv.h"
#include "shared/repositories/documento_repository.h"
#include "shared/repositories/taller_repository.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qx {

// The amounts of a record's charge.
struct ImportesCobroTaller {
    double base = 0;           // net unit price of the invoice line (cents)
    double cuota = 0;          // the invoice's VAT
    double total = 0;          // the invoice's total
    double precioTpv = 0;      // the counter line's price, VAT included (cents)
    bool exacto = true;        // a budget: whether the invoice's total is the budget
    bool ivaIncluido = false;  // a budget: the invoice line carries it with VAT included
};

class ProcesoFacturaTaller {
public:
    struct Registro {
        bool esReparacion = true;
        std::string id;
        std::string numero;    // "—" when none
        std::string concepto;  // the line's text
    };

    // `importe`: the budget (VAT included) when `ivaIncluido`, else the net base.
    static ImportesCobroTaller importes(double importe, bool ivaIncluido, double iva);
    static LineaDocumento lineaFactura(const Registro &r, const ImportesCobroTaller &i, double iva);
    static LineaTPV lineaTpv(const Registro &r, const ImportesCobroTaller &i, double iva);
    // "Generada desde reparación R-0001".
    static std::string observaciones(const Registro &r);
    // The client of the invoice: the loaded one, else one made from the record (without
    // client id: no id, the walk-in client under the record's name), not stored.
    static Cliente clienteEfectivo(const std::optional<Cliente> &cargado,
                                   const std::optional<std::string> &clienteId,
                                   const std::string &nombre);

    ProcesoFacturaTaller(TallerRepository taller, DocumentoRepository documentos, Registro r);

    const std::string &facturaId() const { return facturaId_; }

    // The invoice of the record (see above). ErrorTaller when the record is already
    // invoiced with another invoice or charged by a ticket; any other failure reaches the
    // caller with the link given back unless the invoice exists.
    QCoro::Task<Documento> facturar(Cliente cliente, LineaDocumento linea,
                                    std::optional<SerieFact> serie);

    // A record linked to `facturaId`: true when that invoice exists; when it does not,
    // the link is given back and false is returned.
    static QCoro::Task<bool> recuperar(TallerRepository taller, DocumentoRepository documentos,
                                       bool esReparacion, std::string id, std::string facturaId);
    // The recovery pass: every record of the company linked to an invoice that does not
    // exist gets its link back. Returns how many; a failed read reaches the caller, a
    // record that cannot be settled is logged and left for the next pass.
    static QCoro::Task<int> recuperarPendientes(TallerRepository taller,
                                                DocumentoRepository documentos);

private:
    TallerRepository taller_;
    DocumentoRepository documentos_;
    Registro registro_;
    std::string facturaId_;
};

}  // namespace qx
