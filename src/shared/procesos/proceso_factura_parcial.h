#pragma once
// Invoicing part of a chaptered budget: one invoice for the items chosen, and those
// items marked as invoiced with its id and number, so that they are never invoiced
// again.
//
// The invoice and the marks live in two rows, so the work is keyed by the invoice's id,
// chosen before anything is written:
//   1. the chosen items are reserved: the budget is stored with the invoice id on them
//      while still not invoiced (a reserved item cannot be chosen again);
//   2. the invoice is created under that id (a retried creation never makes a second);
//   3. the reserved items are marked as invoiced, with the invoice's number, and the
//      budget is stored again.
// A failure in 2 with no invoice under the id gives the reservation back. A stop at any
// point (a failed save, the program closed) is finished by recuperar(), run whenever
// the budget is opened: a reservation whose invoice exists becomes the marks, one whose
// invoice does not exist is given back. Nothing is invoiced twice, no mark is lost.
//
// The invoice's line in the operation log ("facturar_parcial") is written once, after
// the creation (or by recuperar); one lost by a stop at any step is written by the
// recovery pass at sign-in (recuperarAnotaciones), whether the items were marked or are
// still reserved for the invoice.

#include "shared/models/cliente.h"
#include "shared/models/documento.h"
#include "shared/models/presupuesto_capitulado.h"
#include "shared/repositories/documento_repository.h"
#include "shared/repositories/presupuesto_capitulado_repository.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

class ProcesoFacturaParcial {
public:
    // Stores a state of the budget; true once it is stored (the caller's saver, which
    // keeps the saves of one budget in order).
    using Guardar = std::function<QCoro::Task<bool>(PresupuestoCapitulado)>;

    // A failure; `presupuesto` is the state the budget is left in (the one given, or
    // still reserved when the invoice's fate could not be learnt).
    struct Fallo : std::runtime_error {
        Fallo(const std::string &mensaje, PresupuestoCapitulado p)
            : std::runtime_error(mensaje), presupuesto(std::move(p)) {}
        PresupuestoCapitulado presupuesto;
    };

    struct Resultado {
        PresupuestoCapitulado presupuesto;  // with the items marked
        Documento factura;
        bool marcasGuardadas = false;  // false: the saver keeps trying them
    };

    ProcesoFacturaParcial(DocumentoRepository documentos, Guardar guardar)
        : documentos_(std::move(documentos)), guardar_(std::move(guardar)) {}

    // Not invoiced and not reserved.
    static bool facturable(const Partida &p) { return !p.facturada && !p.facturaId; }
    // Reserved for an invoice still being made.
    static bool reservada(const Partida &p) { return !p.facturada && p.facturaId.has_value(); }

    // The budget's items whose id is in `ids`, chapters and items in budget order.
    static std::vector<Partida> seleccionadas(const PresupuestoCapitulado &p,
                                              const std::set<std::string> &ids);
    // Σ totalUnidades × precioUnitario, unrounded.
    static double totalSinIva(const std::vector<Partida> &partidas);
    // One invoice line per item: its id, name, description (none when ""), unit price,
    // total units, no discount, the rate, the unit's short label.
    static std::vector<LineaDocumento> lineas(const std::vector<Partida> &partidas, double iva);
    // "Factura parcial de PC-0007: Reforma local".
    static std::string observaciones(const PresupuestoCapitulado &p);

    static PresupuestoCapitulado reservar(const PresupuestoCapitulado &p,
                                          const std::set<std::string> &ids,
                                          const std::string &facturaId);
    // The items reserved for `factura` become invoiced with its id and number.
    static PresupuestoCapitulado marcar(const PresupuestoCapitulado &p, const Documento &factura);
    // The items reserved for `facturaId` are free again.
    static PresupuestoCapitulado liberar(const PresupuestoCapitulado &p,
                                         const std::string &facturaId);
    // The invoice ids of the reservations still open.
    static std::set<std::string> reservas(const PresupuestoCapitulado &p);

    // Invoices the facturable items of `ids`. Throws Fallo when no invoice was made (or
    // its fate is unknown); once the invoice exists it returns, also when the marks
    // could not be stored yet.
    QCoro::Task<Resultado> facturar(PresupuestoCapitulado presupuesto, std::set<std::string> ids,
                                    Cliente cliente, double iva);

    // Settles the open reservations (see above): the budget changed, or none when it had
    // none. It is not stored here. A failed read reaches the caller.
    QCoro::Task<std::optional<PresupuestoCapitulado>> recuperar(PresupuestoCapitulado presupuesto);

    // The recovery pass: every existing invoice that the company's budgets mark as theirs
    // or still hold items reserved for, and that has no line in the operation log, gets
    // it. Answers how many were written; a failed read
    // reaches the caller.
    static QCoro::Task<int> recuperarAnotaciones(PresupuestoCapituladoRepository presupuestos,
                                                 DocumentoRepository documentos);

private:
    QCoro::Task<Documento> crearFactura(PresupuestoCapitulado reservado,
                                        std::vector<Partida> partidas, Cliente cliente, double iva,
                                        std::string facturaId);

    DocumentoRepository documentos_;
    Guardar guardar_;
};

}  // namespace qx
