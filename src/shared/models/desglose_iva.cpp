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

DesgloseIva DesgloseIva::deDocumento(const std::vector<LineaDocumento> &lineas) {
    std::vector<Linea> ls;
    ls.reserve(lineas.size());
    for (const LineaDocumento &l : lineas) ls.push_back({l.precio, l.cantidad, l.descuento, l.iva});
    return sinIva(ls);
}

std::vector<GrupoDesgloseIva> DesgloseIva::porTipoAscendente() const {
    std::vector<GrupoDesgloseIva> g = grupos;
    std::stable_sort(g.begin(), g.end(), [](const GrupoDesgloseIva &a, const GrupoDesgloseIva &b) {
        return a.tipo < b.tipo;
    });
    return g;
}

}  // namespace qx
