/*
 * Invoices chosen items of a budget so that a stop between steps can be picked up later.
 * facturar() stores the items reserved under an invoice id made beforehand, creates the invoice
 * with that id, writes its line and stores the items as invoiced. If the creation fails,
 * crearFactura() looks the id up and either goes on with the invoice found or frees the items.
 * recuperar() settles reservations left open, and recuperarAnotaciones() writes missing lines. The
 * helpers that change items return a new budget and leave the given one untouched.
 */
#include "shared/procesos/proceso_factura_parcial.h"

#include "core/util/uuid.h"

#include <QDebug>

#include <map>

namespace qx {

namespace {

template <typename F> PresupuestoCapitulado cadaPartida(const PresupuestoCapitulado &p, F cambiar) {
    PresupuestoCapitulado r = p;
    for (Capitulo &c : r.capitulos)
        for (Partida &partida : c.partidas) cambiar(partida);
    return r;
}

}  // namespace

// Follows the budget's chapter and item order, not that of `ids`, and so fixes the order of the
// invoice's lines. Ids not in the budget are ignored.
std::vector<Partida> ProcesoFacturaParcial::seleccionadas(const PresupuestoCapitulado &p,
                                                          const std::set<std::string> &ids) {
    std::vector<Partida> r;
    for (const Capitulo &c : p.capitulos)
        for (const Partida &partida : c.partidas)
            if (ids.count(partida.id)) r.push_back(partida);
    return r;
}

// Nothing is rounded here: 3 units at 12.50 and 2 at 10 give 37.50 + 20 = 57.50.
double ProcesoFacturaParcial::totalSinIva(const std::vector<Partida> &partidas) {
    double total = 0;
    for (const Partida &p : partidas) total += p.totalUnidades() * p.precioUnitario;
    return total;
}

std::vector<LineaDocumento> ProcesoFacturaParcial::lineas(const std::vector<Partida> &partidas,
                                                          double iva) {
    std::vector<LineaDocumento> r;
    r.reserve(partidas.size());
    for (const Partida &p : partidas) {
        LineaDocumento l;
        l.productoId = p.id;
        l.nombre = p.nombre;
        if (!p.descripcion.empty()) l.descripcion = p.descripcion;
        l.precio = p.precioUnitario;
        l.cantidad = p.totalUnidades();
        l.descuento = 0;
        l.iva = iva;
        l.unidad = etiquetaUnidad(p.unidadMedida);
        r.push_back(std::move(l));
    }
    return r;
}

std::string ProcesoFacturaParcial::observaciones(const PresupuestoCapitulado &p) {
    return "Factura parcial de " + p.numeroStr() + ": " + p.titulo;
}

PresupuestoCapitulado ProcesoFacturaParcial::reservar(const PresupuestoCapitulado &p,
                                                      const std::set<std::string> &ids,
                                                      const std::string &facturaId) {
    return cadaPartida(p, [&](Partida &partida) {
        if (ids.count(partida.id) && facturable(partida)) partida.facturaId = facturaId;
    });
}

PresupuestoCapitulado ProcesoFacturaParcial::marcar(const PresupuestoCapitulado &p,
                                                    const Documento &factura) {
    return cadaPartida(p, [&](Partida &partida) {
        // reservada() is tested first because the second test dereferences facturaId. Items
        // reserved for another invoice are left as they are.
        if (!reservada(partida) || *partida.facturaId != factura.id) return;
        Partida::Cambios c;
        c.facturada = true;
        c.facturaId = factura.id;
        c.facturaNumero = factura.numero;
        partida = partida.copyWith(c);
    });
}

PresupuestoCapitulado ProcesoFacturaParcial::liberar(const PresupuestoCapitulado &p,
                                                     const std::string &facturaId) {
    return cadaPartida(p, [&](Partida &partida) {
        // Matches the id as well, so freeing the items of one invoice does not touch reservations
        // made for others.
        if (reservada(partida) && *partida.facturaId == facturaId) {
            partida.facturaId.reset();
            partida.facturaNumero.reset();
        }
    });
}

std::set<std::string> ProcesoFacturaParcial::reservas(const PresupuestoCapitulado &p) {
    std::set<std::string> r;
    for (const Capitulo &c : p.capitulos)
        for (const Partida &partida : c.partidas)
            if (reservada(partida)) r.insert(*partida.facturaId);
    return r;
}

QCoro::Task<ProcesoFacturaParcial::Resultado>
ProcesoFacturaParcial::facturar(PresupuestoCapitulado presupuesto, std::set<std::string> ids,
                                Cliente cliente, double iva) {
    std::set<std::string> libres;
    for (const Partida &p : seleccionadas(presupuesto, ids))
        if (facturable(p)) libres.insert(p.id);
    if (libres.empty()) throw Fallo("No hay partidas por facturar", presupuesto);

    // Made here so that the reservation can name the invoice before it exists, and a creation
    // whose answer was lost can be looked up by it.
    const std::string facturaId = nuevoUuid();
    PresupuestoCapitulado reservado = reservar(presupuesto, libres, facturaId);
    // Stored before the invoice is made. In the other order, a stop in between would leave an
    // invoice whose items still look free and could be invoiced twice.
    const bool reservadoGuardado = co_await guardar_(reservado);
    if (!reservadoGuardado)
        throw Fallo("No se pudo guardar el presupuesto antes de facturar", presupuesto);

    std::vector<Partida> partidas = seleccionadas(reservado, libres);
    Documento factura =
        co_await crearFactura(reservado, std::move(partidas), std::move(cliente), iva, facturaId);

    Json extra = Json::object();
    extra["presupuesto_id"] = presupuesto.id;
    co_await documentos_.anotar("facturar_parcial", factura, std::move(extra));

    Resultado r;
    // Starts from `reservado`, as marcar() passes over items without a reservation, and reads the
    // invoice before the next line moves it away.
    r.presupuesto = marcar(reservado, factura);
    r.factura = std::move(factura);
    // A save that answers false is reported and not thrown, since the invoice exists; the stored
    // items stay reserved until recuperar() marks them.
    r.marcasGuardadas = co_await guardar_(r.presupuesto);
    co_return r;
}

QCoro::Task<Documento> ProcesoFacturaParcial::crearFactura(PresupuestoCapitulado reservado,
                                                           std::vector<Partida> partidas,
                                                           Cliente cliente, double iva,
                                                           std::string facturaId) {
    DocumentoRepository::Opciones o;
    o.id = facturaId;
    std::vector<LineaDocumento> ls = lineas(partidas, iva);
    std::optional<std::string> obs = observaciones(reservado);
    std::string mensaje;
    try {
        co_return co_await documentos_.crear(std::move(cliente), std::move(ls), std::move(obs),
                                             TipoDocumento::factura, std::move(o));
    } catch (const std::exception &e) {
        // The text is copied out because the steps below use co_await, which a handler does not
        // allow.
        mensaje = e.what();
    }
    // The creation may have stored the invoice although its answer never came.
    std::optional<Documento> existente;
    try {
        existente = co_await documentos_.buscarPorId(facturaId);
    } catch (const std::exception &e) {
        qWarning().noquote() << "factura parcial sin confirmar:" << e.what();
        // With no answer to the lookup either, the invoice may exist, so the items stay reserved;
        // freeing them could let them be invoiced twice.
        throw Fallo(mensaje, reservado);
    }
    if (existente) co_return *existente;
    // The lookup answered that there is no invoice, so the items can be freed. The Fallo carries
    // the freed budget even if this save answers false; a reservation that remains stored is then
    // freed by recuperar().
    PresupuestoCapitulado libre = liberar(reservado, facturaId);
    (void)co_await guardar_(libre);
    throw Fallo(mensaje, libre);
}

QCoro::Task<int>
ProcesoFacturaParcial::recuperarAnotaciones(PresupuestoCapituladoRepository presupuestos,
                                            DocumentoRepository documentos) {
    const std::vector<PresupuestoCapitulado> todos = co_await presupuestos.listar({}, {});
    // Invoice id → budget id, for the items marked as invoiced and for those still
    // reserved: a stop between the invoice's creation and its line leaves the items
    // reserved for an invoice that exists.
    std::map<std::string, std::string> presupuestoDe;
    // emplace keeps the first entry for an id, so three items of one invoice give one pair and at
    // most one line.
    for (const PresupuestoCapitulado &p : todos)
        for (const Capitulo &c : p.capitulos)
            for (const Partida &partida : c.partidas)
                if (partida.facturaId) presupuestoDe.emplace(*partida.facturaId, p.id);
    std::set<std::string> ids;
    for (const auto &[factura, presupuesto] : presupuestoDe) ids.insert(factura);
    const std::set<std::string> anotadas = co_await documentos.anotados("facturar_parcial", ids);
    int escritas = 0;
    for (const auto &[id, presupuesto] : presupuestoDe) {
        if (anotadas.count(id)) continue;
        // A reservation whose invoice was never made has no line to write.
        const std::optional<Documento> factura = co_await documentos.buscarPorId(id);
        if (!factura) continue;
        Json extra = Json::object();
        extra["presupuesto_id"] = presupuesto;
        const bool hecha = co_await documentos.anotar("facturar_parcial", *factura, extra);
        if (hecha) ++escritas;
    }
    co_return escritas;
}

QCoro::Task<std::optional<PresupuestoCapitulado>>
ProcesoFacturaParcial::recuperar(PresupuestoCapitulado presupuesto) {
    const std::set<std::string> abiertas = reservas(presupuesto);
    if (abiertas.empty()) co_return std::nullopt;
    PresupuestoCapitulado r = presupuesto;
    // With reservations for A, whose invoice exists, and B, whose does not, A's items end invoiced
    // and B's free. A lookup that throws ends the whole call, so no item is freed on an unanswered
    // question.
    for (const std::string &id : abiertas) {
        const std::optional<Documento> factura = co_await documentos_.buscarPorId(id);
        if (factura) {
            // The invoice's line, when the stop came before it.
            Json extra = Json::object();
            extra["presupuesto_id"] = presupuesto.id;
            co_await documentos_.anotar("facturar_parcial", *factura, std::move(extra));
        }
        r = factura ? marcar(r, *factura) : liberar(r, id);
    }
    // The budget itself is not stored here: the caller receives the settled copy to save.
    co_return r;
}

}  // namespace qx
