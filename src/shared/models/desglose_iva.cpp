#include "shared/models/desglose_iva.h"

#include "core/util/dinero.h"

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// The group of `tipo`, made at the end when new. -0 and 0 are one rate.
GrupoDesgloseIva &grupoDe(std::vector<GrupoDesgloseIva> &grupos, double tipo) {
    if (tipo == 0) tipo = 0;
    auto it = std::find_if(grupos.begin(), grupos.end(),
                           [tipo](const GrupoDesgloseIva &g) { return g.tipo == tipo; });
    if (it != grupos.end()) return *it;
    grupos.push_back(GrupoDesgloseIva{tipo, 0, 0});
    return grupos.back();
}

// Sums in cents as whole numbers of cents, so many lines never drift.
double sumar(double a, double b) { return redondear2(a + b); }

// The lines' amounts with VAT for net prices: each net amount of `netos` times (1 + rate)
// rounded, and, per rate, the cents by which those fall short of (or pass) the rate's
// base plus quota given one to a line each, to those whose rounding moved them most the
// other way (the earlier of equals).
std::vector<double> brutosRepartidos(const std::vector<double> &netos,
                                     const std::vector<double> &tipos,
                                     const std::vector<GrupoDesgloseIva> &grupos) {
    std::vector<double> brutos(netos.size());
    for (const GrupoDesgloseIva &g : grupos) {
        std::vector<size_t> indices;
        std::vector<double> exactos(netos.size());
        double suma = 0;
        for (size_t i = 0; i < netos.size(); ++i) {
            if ((tipos[i] == 0 ? 0.0 : tipos[i]) != g.tipo) continue;
            indices.push_back(i);
            exactos[i] = netos[i] * (1 + g.tipo / 100);
            brutos[i] = redondear2(exactos[i]);
            suma = sumar(suma, brutos[i]);
        }
        long long centimos = std::llround((sumar(g.base, g.cuota) - suma) * 100);
        if (centimos == 0 || indices.empty()) continue;
        const double paso = centimos > 0 ? 0.01 : -0.01;
        // Most moved the other way first: the largest (exact − shown) in the cent's sign.
        std::stable_sort(indices.begin(), indices.end(), [&](size_t a, size_t b) {
            return (exactos[a] - brutos[a]) * paso > (exactos[b] - brutos[b]) * paso;
        });
        for (size_t k = 0; centimos != 0; ++k, centimos += centimos > 0 ? -1 : 1) {
            const size_t i = indices[k % indices.size()];
            brutos[i] = redondear2(brutos[i] + paso);
        }
    }
    return brutos;
}

}  // namespace

double importeLinea(double precio, double cantidad, double descuento) {
    const double bruto = precio * cantidad;
    return redondear2(descuento == 0 ? bruto : bruto * (1 - descuento / 100));
}

DesgloseIva DesgloseIva::conIvaIncluido(const std::vector<Linea> &lineas) {
    DesgloseIva d;
    std::vector<GrupoDesgloseIva> brutos;  // base holds the gross while summing
    for (const Linea &l : lineas) {
        const double importe = importeLinea(l.precio, l.cantidad, l.descuento);
        d.importesLinea.push_back(importe);
        d.importesConIva.push_back(importe);
        GrupoDesgloseIva &g = grupoDe(brutos, l.iva);
        g.base = sumar(g.base, importe);
    }
    for (const GrupoDesgloseIva &b : brutos) {
        GrupoDesgloseIva g{b.tipo, redondear2(b.base / (1 + b.tipo / 100)), 0};
        g.cuota = redondear2(b.base - g.base);
        d.grupos.push_back(g);
        d.base = sumar(d.base, g.base);
        d.cuota = sumar(d.cuota, g.cuota);
    }
    d.total = sumar(d.base, d.cuota);
    return d;
}

DesgloseIva DesgloseIva::sinIva(const std::vector<Linea> &lineas) {
    DesgloseIva d;
    for (const Linea &l : lineas) {
        const double importe = importeLinea(l.precio, l.cantidad, l.descuento);
        d.importesLinea.push_back(importe);
        GrupoDesgloseIva &g = grupoDe(d.grupos, l.iva);
        g.base = sumar(g.base, importe);
    }
    std::vector<double> tipos;
    tipos.reserve(lineas.size());
    for (const Linea &l : lineas) tipos.push_back(l.iva);
    for (GrupoDesgloseIva &g : d.grupos) {
        g.cuota = redondear2(g.base * g.tipo / 100);
        d.base = sumar(d.base, g.base);
        d.cuota = sumar(d.cuota, g.cuota);
    }
    d.total = sumar(d.base, d.cuota);
    d.importesConIva = brutosRepartidos(d.importesLinea, tipos, d.grupos);
    return d;
}

DesgloseIva DesgloseIva::deTicket(const std::vector<LineaTicket> &lineas) {
    std::vector<Linea> ls;
    ls.reserve(lineas.size());
    for (const LineaTicket &l : lineas) ls.push_back({l.precio, l.cantidad, 0, l.iva});
    return conIvaIncluido(ls);
}

bool DesgloseIva::llevaIvaIncluido(const std::vector<LineaDocumento> &lineas) {
    return !lineas.empty() && std::all_of(lineas.begin(), lineas.end(),
                                          [](const auto &l) { return l.precioConIva.has_value(); });
}

DesgloseIva DesgloseIva::deDocumento(const std::vector<LineaDocumento> &lineas) {
    std::vector<Linea> ls;
    ls.reserve(lineas.size());
    if (!llevaIvaIncluido(lineas)) {
        for (const LineaDocumento &l : lineas)
            ls.push_back({l.precio, l.cantidad, l.descuento, l.iva});
        return sinIva(ls);
    }
    // The amount charged or agreed, carried: its breakdown as it was taken, the line
    // amounts net.
    for (const LineaDocumento &l : lineas)
        ls.push_back({*l.precioConIva, l.cantidad, l.descuento, l.iva});
    DesgloseIva d = conIvaIncluido(ls);
    for (size_t i = 0; i < lineas.size(); ++i)
        d.importesLinea[i] =
            importeLinea(lineas[i].precio, lineas[i].cantidad, lineas[i].descuento);
    return d;
}

namespace {

// Moves the amount of one of `indices` (the lines of one rate) by `resto` euros, on the
// line with the largest quantity (the later of equals), so its unit price moves least: a
// net price of four decimals that gives the new amount, or, when none does, the exact
// quotient. Lines whose quantity leaves no amount are passed over.
void repartirResto(std::vector<LineaDocumento> &lineas, std::vector<size_t> indices, double resto) {
    auto factor = [&lineas](size_t i) {
        return lineas[i].cantidad * (1 - lineas[i].descuento / 100);
    };
    std::stable_sort(indices.begin(), indices.end(), [&](size_t a, size_t b) {
        return std::fabs(factor(a)) > std::fabs(factor(b)) ||
               (std::fabs(factor(a)) == std::fabs(factor(b)) && a > b);
    });
    for (size_t i : indices) {
        LineaDocumento &l = lineas[i];
        if (factor(i) == 0) continue;
        const double objetivo = redondear2(importeLinea(l.precio, l.cantidad, l.descuento) + resto);
        const double aprox = redondear(l.precio + resto / factor(i), 4);
        for (int paso : {0, -1, 1, -2, 2, -3, 3}) {
            const double precio = redondear(aprox + paso * 0.0001, 4);
            if (importeLinea(precio, l.cantidad, l.descuento) == objetivo) {
                l.precio = precio;
                return;
            }
        }
    }
    for (size_t i : indices)
        if (factor(i) != 0) {
            lineas[i].precio += resto / factor(i);
            return;
        }
}

}  // namespace

void DesgloseIva::escribirPreciosNetos(std::vector<LineaDocumento> &lineas) {
    if (!llevaIvaIncluido(lineas)) return;
    for (LineaDocumento &l : lineas) l.precio = redondear(*l.precioConIva / (1 + l.iva / 100), 4);
    const DesgloseIva llevado = deDocumento(lineas);
    for (const GrupoDesgloseIva &g : llevado.grupos) {
        std::vector<size_t> indices;
        double suma = 0;
        for (size_t i = 0; i < lineas.size(); ++i)
            if (lineas[i].iva == g.tipo) {
                indices.push_back(i);
                suma = sumar(suma, llevado.importesLinea[i]);
            }
        const double resto = redondear2(g.base - suma);
        if (resto != 0) repartirResto(lineas, indices, resto);
    }
}

void DesgloseIva::anadir(const DesgloseIva &otro) {
    for (const GrupoDesgloseIva &g : otro.grupos) {
        GrupoDesgloseIva &mio = grupoDe(grupos, g.tipo);
        mio.base = sumar(mio.base, g.base);
        mio.cuota = sumar(mio.cuota, g.cuota);
    }
    base = sumar(base, otro.base);
    cuota = sumar(cuota, otro.cuota);
    total = sumar(total, otro.total);
}

std::vector<GrupoDesgloseIva> DesgloseIva::porTipoAscendente() const {
    std::vector<GrupoDesgloseIva> g = grupos;
    std::stable_sort(g.begin(), g.end(), [](const GrupoDesgloseIva &a, const GrupoDesgloseIva &b) {
        return a.tipo < b.tipo;
    });
    return g;
}

}  // namespace qx
