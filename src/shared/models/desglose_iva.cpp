#include "shared/models/desglose_iva.h"

#include "core/util/dinero.h"

#include <algorithm>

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
    for (GrupoDesgloseIva &g : d.grupos) {
        g.cuota = redondear2(g.base * g.tipo / 100);
        d.base = sumar(d.base, g.base);
        d.cuota = sumar(d.cuota, g.cuota);
    }
    d.total = sumar(d.base, d.cuota);
    return d;
}

DesgloseIva DesgloseIva::deTicket(const std::vector<LineaTicket> &lineas) {
    std::vector<Linea> ls;
    ls.reserve(lineas.size());
    for (const LineaTicket &l : lineas) ls.push_back({l.precio, l.cantidad, 0, l.iva});
    return conIvaIncluido(ls);
}

bool DesgloseIva::llevaIvaIncluido(const std::vector<LineaDocumento> &lineas) {
    return !lineas.empty() && std::all_of(lineas.begin(), lineas.end(), [](const auto &l) {
               return l.precioConIva.has_value();
           });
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
        d.importesLinea[i] = importeLinea(lineas[i].precio, lineas[i].cantidad, lineas[i].descuento);
    return d;
}

namespace {

// Moves the amount of one of `indices` (the lines of one rate, the last first) by `resto`
// euros: a net price of four decimals that gives the new amount, or, when none does, the
// exact quotient. Lines whose quantity leaves no amount are passed over.
void repartirResto(std::vector<LineaDocumento> &lineas, const std::vector<size_t> &indices,
                   double resto) {
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        LineaDocumento &l = lineas[*it];
        const double factor = l.cantidad * (1 - l.descuento / 100);
        if (factor == 0) continue;
        const double objetivo = redondear2(importeLinea(l.precio, l.cantidad, l.descuento) + resto);
        const double aprox = redondear(l.precio + resto / factor, 4);
        for (int paso : {0, -1, 1, -2, 2, -3, 3}) {
            const double precio = redondear(aprox + paso * 0.0001, 4);
            if (importeLinea(precio, l.cantidad, l.descuento) == objetivo) {
                l.precio = precio;
                return;
            }
        }
    }
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        LineaDocumento &l = lineas[*it];
        const double factor = l.cantidad * (1 - l.descuento / 100);
        if (factor == 0) continue;
        l.precio += resto / factor;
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

std::vector<GrupoDesgloseIva> DesgloseIva::porTipoAscendente() const {
    std::vector<GrupoDesgloseIva> g = grupos;
    std::stable_sort(g.begin(), g.end(), [](const GrupoDesgloseIva &a, const GrupoDesgloseIva &b) {
        return a.tipo < b.tipo;
    });
    return g;
}

}  // namespace qx
