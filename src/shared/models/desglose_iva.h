#pragma once
// The VAT breakdown of one sale or document: computed once, here, and used by every
// place that shows, prints, stores, fingerprints or sends its amounts (screen totals,
// receipt, document PDF, reports, the record's fingerprint, its XML and its QR link),
// so they never disagree by a cent.
//
// Every line amount is rounded to cents first (half away from zero, core/util/dinero.h).
// - Prices with VAT included (tickets, the counter): per rate, gross = the sum of the
//   rounded line amounts, base = gross ÷ (1 + rate) rounded, quota = gross − base; the
//   total is the sum of the line amounts.
// - Net prices (invoices and the other documents): the line amount is the net after the
//   discount; per rate, base = the sum of the rounded line amounts, quota = base × rate
//   rounded; the total is the sum of the bases plus the sum of the quotas.
// - A document made from an amount charged or agreed with VAT included (an invoice from a
//   ticket, from a workshop budget) carries that amount's breakdown: its lines keep the
//   prices with VAT, and their net prices are written to add up to its bases.
// The quota of the whole (CuotaTotal) is always the sum of the groups' quotas, and the
// bases plus that quota are the total. Rounding is symmetric, so the negated lines of a
// rectification give exactly the negated breakdown.

#include "shared/models/documento.h"
#include "shared/models/ticket.h"

#include <vector>

namespace qx {

struct GrupoDesgloseIva {
    double tipo = 0;  // percent
    double base = 0;  // euros
    double cuota = 0;

    bool operator==(const GrupoDesgloseIva &) const = default;
};

struct DesgloseIva {
    // One group per rate, in the order each rate is first met (21 and 21.0 are one).
    std::vector<GrupoDesgloseIva> grupos;
    // The rounded amount of each line, in line order: with VAT for VAT-inclusive prices,
    // the net after the discount for net prices.
    std::vector<double> importesLinea;
    // The amount of each line with VAT, in line order, rounded so that the lines of each
    // rate add up to that rate's base plus quota, and all of them to the total: what a
    // screen shows beside a line over the document's TOTAL. Each is its line's own gross
    // rounded, the cents the rounding leaves over given one each to the lines it moved
    // least (VAT-inclusive prices need none: their amounts are the lines' own).
    std::vector<double> importesConIva;
    double base = 0;   // Σ group bases
    double cuota = 0;  // Σ group quotas: the record's CuotaTotal
    double total = 0;  // base + cuota: the record's ImporteTotal

    // One line as the breakdown takes it.
    struct Linea {
        double precio = 0;
        double cantidad = 1;
        double descuento = 0;  // percent
        double iva = 0;        // percent
    };
    static DesgloseIva conIvaIncluido(const std::vector<Linea> &lineas);
    static DesgloseIva sinIva(const std::vector<Linea> &lineas);

    static DesgloseIva deTicket(const std::vector<LineaTicket> &lineas);
    // A document's breakdown: that of its net prices, or, when every line carries its
    // price with VAT included (LineaDocumento::precioConIva), that of those prices as a
    // ticket takes it, with the line amounts net.
    static DesgloseIva deDocumento(const std::vector<LineaDocumento> &lineas);
    static bool llevaIvaIncluido(const std::vector<LineaDocumento> &lineas);
    // Writes the net price of every line that carries its price with VAT included, to
    // four decimals, so that the net line amounts of each rate add up to that rate's
    // base: what is left over goes to a line of the same rate (the one with the largest
    // quantity), divided by its quantity. Lines without it are left as they are.
    static void escribirPreciosNetos(std::vector<LineaDocumento> &lineas);

    // Adds `otro` to this breakdown: each of its groups to the group of the same rate
    // (made at the end when new), and its base, quota and total; no line amounts. The
    // breakdown of several sales (a till shift's tickets, refunds with their negative
    // amounts) is the sum of their own breakdowns, never recomputed from their lines.
    void anadir(const DesgloseIva &otro);

    // The groups by ascending rate (the receipt's order).
    std::vector<GrupoDesgloseIva> porTipoAscendente() const;

    bool operator==(const DesgloseIva &) const = default;
};

// The rounded amount of one line: precio × cantidad × (1 − descuento / 100) to cents.
double importeLinea(double precio, double cantidad, double descuento = 0);

}  // namespace qx
