/*
 * Turns budget values into display text and typed text back into numbers, and computes edited
 * copies of chapters and budgets. The edit functions take their input by const reference and
 * return a new value, so a caller has to store the result for anything to change; alternarCapitulo
 * is the exception and updates the selection it is given. Price editing depends on the formatter
 * and the reader agreeing: a field is compared with textoPrecioCampo to tell whether it was
 * touched, before leerPrecio is tried.
 */
#include "features/presupuestos/reglas_presupuesto.h"

#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/uuid.h"
#include "shared/procesos/proceso_factura_parcial.h"

#include <charconv>

namespace qx::presupuestos {

// Formats with two decimals and then trims: 1.5 goes from "1,50" to "1,5", and 100 from "100,00"
// through "100," to "100".
QString textoCantidad(double valor) {
    QString t = formatearNumero(valor, 2);
    // Without this test a text with no decimals would lose zeros that count, turning "100" into
    // "1".
    if (t.contains(QLatin1Char(','))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char(','))) t.chop(1);
    }
    return t;
}

QString textoImporte(double valor) { return formatearEuros(valor); }

QString textoPrecioDialogo(double valor) {
    // Six places hold any price a budget carries (four typed, six from BC3); the zeros
    // beyond the second place are dropped.
    QString t = formatearFijoComa(valor, 6);
    const qsizetype punto = t.indexOf(QLatin1Char(','));
    if (punto < 0) return t;
    // Trims from the end but stops at two decimals: 12.5 gives "12,500000" with the comma at 2,
    // and `fin` falls from 9 to 5, leaving "12,50". For 0.1234 it stops earlier, at "0,1234".
    qsizetype fin = t.size();
    while (fin > punto + 3 && t.at(fin - 1) == QLatin1Char('0')) --fin;
    t.truncate(fin);
    return t;
}

QString textoPrecioCampo(double valor) { return textoPrecioDialogo(valor); }

// to_chars without a precision writes the shortest digits that read back as the same double, so
// 0.1 does not become a long tail. A whole number gets one decimal: 3 gives "3", then "3.0", then
// "3,0".
QString textoDecimalDialogo(double valor) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed);
    QString t = QString::fromLatin1(buf, int(r.ptr - buf));
    if (!t.contains(QLatin1Char('.'))) t += QStringLiteral(".0");
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

LecturaImporte leerPrecio(QStringView texto) {
    OpcionesImporte o;
    o.maxDecimales = 6;
    o.permitirNegativo = true;
    return leerImporte(texto, o);
}

LecturaImporte leerCantidad(QStringView texto) {
    OpcionesImporte o;
    o.maxDecimales = 6;
    o.permitirNegativo = true;
    return leerImporte(texto, o);
}

// Title and order come from the current count: with three chapters the new one is "Capítulo 4"
// with `orden` 3. It is only returned; adding it to the budget is up to the caller.
Capitulo nuevoCapitulo(const PresupuestoCapitulado &p) {
    Capitulo c;
    c.id = nuevoUuid();
    const auto n = std::int64_t(p.capitulos.size());
    c.titulo = "Capítulo " + std::to_string(n + 1);
    c.orden = n;
    return c;
}

PresupuestoCapitulado conCapitulo(const PresupuestoCapitulado &p, const Capitulo &c) {
    PresupuestoCapitulado r = p;
    for (Capitulo &x : r.capitulos)
        if (x.id == c.id) x = c;
    return r;
}

PresupuestoCapitulado sinCapitulo(const PresupuestoCapitulado &p, const std::string &id) {
    PresupuestoCapitulado r = p;
    std::erase_if(r.capitulos, [&](const Capitulo &c) { return c.id == id; });
    return r;
}

// Replacing in place keeps the item's position in the chapter; only an unknown id goes to the end.
Capitulo conPartida(const Capitulo &c, const Partida &partida) {
    std::vector<Partida> ps = c.partidas;
    bool puesta = false;
    for (Partida &x : ps)
        if (x.id == partida.id) {
            x = partida;
            puesta = true;
        }
    if (!puesta) ps.push_back(partida);
    Capitulo::Cambios cambios;
    cambios.partidas = std::move(ps);
    return c.copyWith(cambios);
}

Capitulo sinPartida(const Capitulo &c, const std::string &id) {
    std::vector<Partida> ps = c.partidas;
    std::erase_if(ps, [&](const Partida &x) { return x.id == id; });
    Capitulo::Cambios cambios;
    cambios.partidas = std::move(ps);
    return c.copyWith(cambios);
}

QStringList facturasDe(const Capitulo &c) {
    QStringList r;
    for (const Partida &p : c.partidas) {
        if (!p.facturada && !p.facturaId) continue;
        // The invoice's number is preferred, and its id stands in when there is no number.
        const QString n =
            QString::fromStdString(p.facturaNumero.value_or(p.facturaId.value_or("")));
        if (!r.contains(n)) r << n;
    }
    return r;
}

PreciosEditados aplicarPrecios(const std::vector<Partida> &partidas,
                               const std::map<std::string, QString> &textos) {
    PreciosEditados r;
    r.partidas = partidas;
    for (Partida &p : r.partidas) {
        const auto it = textos.find(p.id);
        // Items without a field and invoiced items are passed over before their text is read, so
        // an unreadable text on an invoiced item does not block the rest.
        if (it == textos.end() || p.facturada) continue;
        // A field that still shows the item's price was not touched: the price stays as
        // it is, every decimal of it.
        if (it->second == textoPrecioCampo(p.precioUnitario)) continue;
        const LecturaImporte l = leerPrecio(it->second);
        if (!l.ok()) {
            r.erroneos.insert(p.id);
            continue;
        }
        Partida::Cambios c;
        c.precioUnitario = l.valor;
        p = p.copyWith(c);
    }
    // All or nothing: one bad field discards the prices already applied in this pass. The loop
    // still runs to the end, so `erroneos` names each bad field at once.
    if (!r.erroneos.empty()) r.partidas = partidas;
    return r;
}

MarcaCapitulo marcaCapitulo(const Capitulo &c, const std::set<std::string> &seleccion) {
    int libres = 0;
    int marcadas = 0;
    for (const Partida &p : c.partidas) {
        if (!ProcesoFacturaParcial::facturable(p)) continue;
        ++libres;
        if (seleccion.count(p.id)) ++marcadas;
    }
    // The test on `libres` matters for a chapter with nothing to invoice: 0 of 0 would otherwise
    // count as fully ticked, and it reads as ninguna instead.
    if (libres > 0 && marcadas == libres) return MarcaCapitulo::todas;
    return marcadas == 0 ? MarcaCapitulo::ninguna : MarcaCapitulo::algunas;
}

void alternarCapitulo(const Capitulo &c, std::set<std::string> &seleccion) {
    // Decided once before the loop, because the loop alters the very selection the mark is
    // computed from. A partly ticked chapter therefore becomes fully ticked first and is cleared
    // by the next call.
    const bool quitar = marcaCapitulo(c, seleccion) == MarcaCapitulo::todas;
    for (const Partida &p : c.partidas) {
        if (!ProcesoFacturaParcial::facturable(p)) continue;
        if (quitar)
            seleccion.erase(p.id);
        else
            seleccion.insert(p.id);
    }
}

int contarSeleccion(const PresupuestoCapitulado &p, const std::set<std::string> &seleccion) {
    return int(ProcesoFacturaParcial::seleccionadas(p, seleccion).size());
}

QString textoPartidas(int n) {
    return QString::number(n) + (n > 1 ? QStringLiteral(" partidas") : QStringLiteral(" partida"));
}

QString lineaCantidad(const Partida &p) {
    // An item with measurements shows their total, and its own `cantidad` is used only when it has
    // none.
    const double cantidad = p.usaMediciones() ? p.totalUnidades() : p.cantidad;
    const QString unidad = QString::fromStdString(etiquetaUnidad(p.unidadMedida));
    return textoCantidad(cantidad) + QLatin1Char(' ') + unidad + QStringLiteral("  ×  ") +
           formatearNumero(p.precioUnitario, 2) + QStringLiteral(" €/") + unidad;
}

QString lineaMedicion(const Medicion &m, const Partida &p) {
    QString t = QStringLiteral("  ");
    if (!m.descripcion.empty()) t += QString::fromStdString(m.descripcion) + QStringLiteral(": ");
    t += textoCantidad(m.ancho) + QStringLiteral(" × ") + textoCantidad(m.alto);
    if (m.fondo) t += QStringLiteral(" × ") + textoCantidad(*m.fondo);
    return t + QStringLiteral(" = ") + textoCantidad(m.unidades()) + QLatin1Char(' ') +
           QString::fromStdString(etiquetaUnidad(p.unidadMedida));
}

QString nombreArchivoBc3(const PresupuestoCapitulado &p) {
    QString titulo = QString::fromStdString(p.titulo);
    QString limpio;
    // Walks code points and not UTF-16 units, so a character outside the basic plane becomes one
    // underscore instead of two. "Baño 2" becomes "Ba_o_2".
    for (uint cp : titulo.toUcs4()) {
        const bool vale =
            (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9');
        limpio += vale ? QChar(char16_t(cp)) : QLatin1Char('_');
    }
    return nombreArchivoSeguro(QString::fromStdString(p.numeroStr()) + QLatin1Char('_') + limpio +
                               QStringLiteral(".bc3"));
}

}  // namespace qx::presupuestos
