/*
 * Turns taps, scanned codes and typed prices into changes to the list of sale lines. The line
 * functions work on a caller's vector, in place or on a copy, and keep nothing between calls; only
 * EntradaCodigo has state. Its enviar() numbers each lookup and hands over the pending multiplier,
 * and terminar() must follow once per lookup, or the field stays busy. Amounts go through
 * lineasTicket() and DesgloseIva, so a total here uses the same breakdown as a ticket.
 */
#include "shared/models/venta_tpv.h"

#include "shared/models/desglose_iva.h"

#include "core/util/dinero.h"
#include "core/util/importe_tecleado.h"
#include "core/util/uuid.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qx {

QString textoImporteTpv(double importe) { return formatearFijo(importe, 2) + QStringLiteral(" €"); }

QString textoCantidadTpv(double cantidad) {
    // The finite check comes first because an infinity equals its own floor, and casting it to an
    // integer is undefined. 3.0 gives "3", 2.5 gives "2.50".
    if (std::isfinite(cantidad) && cantidad == std::floor(cantidad))
        return QString::number(static_cast<long long>(cantidad));
    return formatearFijo(cantidad, 2);
}

double totalLineas(const std::vector<LineaTPV> &lineas) {
    return DesgloseIva::deTicket(lineasTicket(lineas)).total;
}

std::optional<double> pasoCantidad(double cantidad, int paso) {
    // Only a minus can remove a line. 1.5 steps down to 0.5, and the next minus removes it; 1.05
    // would give 0.05 and is raised to 0.1; 999 plus one stays at 999.
    if (paso < 0 && cantidad <= 1) return std::nullopt;
    return std::clamp(cantidad + paso, kCantidadMinima, kCantidadMaxima);
}

std::vector<LineaTPV> aplicarPaso(std::vector<LineaTPV> lineas, std::size_t indice, int paso) {
    // An index past the end, as after the line was removed, leaves the lines unchanged.
    if (indice >= lineas.size()) return lineas;
    if (const auto c = pasoCantidad(lineas[indice].cantidad, paso))
        lineas[indice].cantidad = *c;
    else
        lineas.erase(lineas.begin() + static_cast<std::ptrdiff_t>(indice));
    return lineas;
}

LineaTPV lineaDeProducto(const Producto &p, double cantidad) {
    LineaTPV l;
    l.id = p.id;
    l.nombre = p.nombre;
    l.precio = p.precio;
    l.cantidad = cantidad;
    l.precioEditable = p.precioEditable;
    l.descripcionEditable = p.descripcionEditable;
    l.iva = p.iva;
    return l;
}

bool agregarProducto(std::vector<LineaTPV> &lineas, const Producto &p, double cantidad) {
    // Written as a negation so that NaN is refused as well as 0 and negatives.
    if (!(cantidad > 0)) return false;
    if (!p.precioEditable && !p.descripcionEditable) {
        // A line with options has a longer id than its product, so it is not matched here and
        // keeps its own quantity.
        for (LineaTPV &l : lineas)
            if (l.id == p.id) {
                l.cantidad += cantidad;
                return true;
            }
    }
    lineas.push_back(lineaDeProducto(p, cantidad));
    return true;
}

double extrasPositivos(const Producto &p, const std::vector<std::size_t> &elegidas) {
    double s = 0.0;
    for (std::size_t i : elegidas)
        if (i < p.opciones.size() && p.opciones[i].precioExtra > 0) s += p.opciones[i].precioExtra;
    return s;
}

void agregarConOpciones(std::vector<LineaTPV> &lineas, const Producto &p,
                        const std::vector<std::size_t> &elegidas, const std::string &sufijo) {
    // Indexes outside the product's options are dropped, then sorting and unique() give product
    // order without repeats: {2, 0, 2} becomes {0, 2}. If nothing is left, the product is added as
    // plain.
    std::vector<std::size_t> orden;
    for (std::size_t i : elegidas)
        if (i < p.opciones.size()) orden.push_back(i);
    std::sort(orden.begin(), orden.end());
    orden.erase(std::unique(orden.begin(), orden.end()), orden.end());
    if (orden.empty()) {
        for (LineaTPV &l : lineas)
            if (l.id == p.id && l.opciones.empty()) {
                l.cantidad += 1;
                return;
            }
        lineas.push_back(lineaDeProducto(p, 1));
        return;
    }
    LineaTPV l = lineaDeProducto(p, 1);
    // The suffix makes each customised line separate, even when the same options are chosen twice.
    l.id = p.id + "_" + (sufijo.empty() ? nuevoUuid() : sufijo);
    for (std::size_t i : orden) {
        l.precio += p.opciones[i].precioExtra;
        l.opciones.push_back(p.opciones[i].nombre);
    }
    lineas.push_back(std::move(l));
}

QString etiquetaOpcion(const OpcionProducto &o) {
    QString t = QString::fromStdString(o.nombre);
    if (o.precioExtra > 0) t += QStringLiteral(" (+") + formatearEuros(o.precioExtra) + ")";
    return t;
}

std::vector<LineaTicket> lineasTicket(const std::vector<LineaTPV> &lineas) {
    std::vector<LineaTicket> r;
    r.reserve(lineas.size());
    for (const LineaTPV &l : lineas) {
        LineaTicket t;
        t.productoId = l.id;
        t.nombre = l.nombre;
        t.precio = l.precio;
        t.cantidad = l.cantidad;
        t.iva = l.iva;
        t.observacion = l.observacion;
        t.opciones = l.opciones;
        r.push_back(std::move(t));
    }
    return r;
}

std::optional<double> leerPrecioLinea(const QString &texto) {
    const LecturaImporte l = leerImporte(texto);
    if (!l.ok() || !std::isfinite(l.valor) || !(l.valor > 0)) return std::nullopt;
    return l.valor;
}

PrecioComandero leerPrecioComandero(const QString &texto) {
    OpcionesImporte o;
    // Negatives are allowed in the reading so that "-5" counts as a number and is refused; unread
    // text is accepted without a price, which would keep the old one.
    o.permitirNegativo = true;
    const LecturaImporte l = leerImporte(texto, o);
    if (!l.ok() || !std::isfinite(l.valor)) return {true, std::nullopt};
    if (!(l.valor > 0)) return {false, std::nullopt};
    return {true, l.valor};
}

QString textoPrecioEditable(double precio) { return formatearFijoComa(precio, 2); }

// ---------------------------------------------------------------- code field

EntradaCodigo::Envio EntradaCodigo::enviar(const QString &texto) {
    const QString entrada = texto.trimmed();
    if (entrada.isEmpty()) return {};
    static const QRegularExpression dosCifras(QStringLiteral("^[0-9]{1,2}$"));
    if (dosCifras.match(entrada).hasMatch()) {
        const int n = entrada.toInt();
        // A multiplier of 1 is the default, so typing 1 clears the pending one. One or two digits
        // are never looked up as a code.
        if (n == 1)
            multiplicador_.reset();
        else
            multiplicador_ = n;
        return {Accion::Multiplicador, {}, 1, 0};
    }
    // Numbers start at 1, which leaves 0 free to mean no lookup. The multiplier serves this one
    // lookup and is cleared next.
    Envio e{Accion::Buscar, entrada.toStdString(), multiplicador_.value_or(1), ++ultimo_};
    multiplicador_.reset();
    error_ = false;
    ++enCurso_;
    return e;
}

bool EntradaCodigo::escape() {
    if (!multiplicador_) return false;
    multiplicador_.reset();
    return true;
}

void EntradaCodigo::terminar(int lookup, Resultado r) {
    // Late answers count down too, since each started lookup raised the counter.
    if (enCurso_ > 0) --enCurso_;
    if (r == Resultado::Encontrado) return;
    // An answer older than the latest lookup started does not colour the field.
    if (lookup != ultimo_) return;
    error_ = true;
    // A failed lookup stores 0, which caducarError() never matches, so its error stays until the
    // next lookup starts; a code not found expires by its number.
    errorDe_ = r == Resultado::NoEncontrado ? lookup : 0;
}

void EntradaCodigo::caducarError(int lookup) {
    if (error_ && errorDe_ == lookup && lookup != 0) error_ = false;
}

QString EntradaCodigo::pista() const {
    if (multiplicador_) return QStringLiteral("×%1 · Escanea el producto...").arg(*multiplicador_);
    return QStringLiteral("Escanea o escribe un código...");
}

}  // namespace qx
