/*
 * Carries a sale between its in-memory form and its JSON row, and works out the VAT share of each
 * line. Reading goes from fromRows to fromRow to LineaTicket::fromMap, and writing goes from toRow
 * to LineaTicket::toMap, so both directions must agree on the key names. The amounts are checked
 * separately: toRow does not call errorImportes, so a caller that wants the check has to ask for
 * it before writing.
 */
#include "shared/models/ticket.h"

#include "core/util/dinero.h"

#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "shared/models/filas.h"

#include <stdexcept>

namespace qx {

// ---------------------------------------------------------------- LineaTicket

double LineaTicket::baseImponible() const { return precio * cantidad / (1 + iva / 100); }

// Taken as the remainder, not from the rate, so base and tax add back to the line amount. A price
// of 121 at 21 % gives base 100 and tax 21; neither is rounded here.
double LineaTicket::cuotaIva() const { return precio * cantidad - baseImponible(); }

// Each fallback is the member's own start value, so changing a default in the struct also changes
// how lines lacking that key are read.
LineaTicket LineaTicket::fromMap(const Json &map) {
    LineaTicket l;
    l.productoId = leerTexto(map, "productoId", l.productoId);
    l.nombre = leerTexto(map, "nombre", l.nombre);
    l.precio = leerReal(map, "precio", l.precio);
    l.cantidad = leerReal(map, "cantidad", l.cantidad);
    l.iva = leerReal(map, "iva", l.iva);
    l.observacion = leerTexto(map, "observacion");
    l.opciones = leerListaComoTextos(map, "opciones");
    return l;
}

Json LineaTicket::toMap() const {
    Json m = Json::object();
    m["productoId"] = productoId;
    m["nombre"] = nombre;
    m["precio"] = precio;
    m["cantidad"] = cantidad;
    m["iva"] = iva;
    m["observacion"] = oNulo(observacion);
    m["opciones"] = opciones;
    return m;
}

// ---------------------------------------------------------------- Ticket

Ticket Ticket::copyWith(const RegistroVerifactu &registro) const {
    // The whole record is copied first and the two fields set afterwards, so pendiente and the
    // lock win over whatever `registro` carried.
    Ticket t = *this;
    t.verifactu = registro;
    t.verifactu.estadoEnvio = EstadoEnvio::pendiente;
    t.verifactu.bloqueada = true;
    return t;
}

RegistroVerifactu Ticket::registroInicial() {
    RegistroVerifactu r;
    r.tipoFactura = "F2";
    return r;
}

Json Ticket::toRow(const std::string &empresaId) const {
    // Checked before anything is built, so an invalid date raises an exception and never yields a
    // partial row.
    if (!fechaHora.isValid()) throw std::invalid_argument("El ticket no tiene una fecha válida");
    Json lineasJson = Json::array();
    for (const auto &l : lineas) lineasJson.push_back(l.toMap());

    Json r = Json::object();
    r["id"] = id;
    r["empresa_id"] = empresaId;
    r["caja_id"] = oNulo(cajaId);
    r["numero"] = numero;
    r["serie"] = serie;
    r["numero_correlativo"] = numeroCorrelativo;
    r["fecha_hora"] = fechaIsoUtc(fechaHora);
    r["lineas"] = std::move(lineasJson);
    r["metodo_pago"] = metodoPago;
    r["total"] = total;
    r["efectivo_entregado"] = efectivoEntregado;
    r["cambio"] = cambio;
    r["estado"] = texto(estado);
    r["ticket_rectificado_id"] = oNulo(ticketRectificadoId);
    r["factura_id"] = oNulo(facturaId);
    r["cliente_id"] = clienteId;
    r["operador_nombre"] = oNulo(operadorNombre);
    r["observaciones"] = oNulo(observaciones);
    // The record adds its own columns to the same object, next to the ticket's.
    verifactu.escribirFila(r);
    return r;
}

Ticket Ticket::fromRow(const Json &row) {
    Ticket t;
    // Wraps every read, the lines and the record included, so that a type error names the field
    // and not the column.
    nombrandoCampos([&] {
        t.id = idDeFila(row);
        t.numero = leerTexto(row, "numero", t.numero);
        t.serie = leerTexto(row, "serie", t.serie);
        t.numeroCorrelativo = leerEntero(row, "numero_correlativo", t.numeroCorrelativo);
        // Without a stored date the ticket keeps the moment it was constructed a few lines above.
        if (auto fechaHora = leerFechaLocal(row, "fecha_hora")) t.fechaHora = *fechaHora;
        // One malformed line raises and rejects the whole ticket; dropping it quietly would leave
        // lines that no longer match the total.
        for (const Json &linea : leerLista(row, "lineas"))
            t.lineas.push_back(LineaTicket::fromMap(comoObjeto(linea, "lineas")));
        t.metodoPago = leerTexto(row, "metodo_pago", t.metodoPago);
        t.total = leerReal(row, "total", t.total);
        t.efectivoEntregado = leerReal(row, "efectivo_entregado", t.efectivoEntregado);
        t.cambio = leerReal(row, "cambio", t.cambio);
        t.estado = leerEstado(row, "estado", t.estado);
        t.ticketRectificadoId = leerTexto(row, "ticket_rectificado_id");
        t.facturaId = leerTexto(row, "factura_id");
        t.clienteId = leerTexto(row, "cliente_id", t.clienteId);
        t.cajaId = leerTexto(row, "caja_id");
        t.camareroId = leerTexto(row, "camarero_id");
        t.operadorNombre = leerTexto(row, "operador_nombre");
        t.observaciones = leerTexto(row, "observaciones");
        t.verifactu.leerFila(row);
    });
    // A stored ticket has a submission state; older rows may lack it.
    if (!t.verifactu.estadoEnvio) t.verifactu.estadoEnvio = EstadoEnvio::pendiente;
    return t;
}

std::vector<Ticket> Ticket::fromRows(const Json &rows) {
    // The result can be shorter than `rows`, so positions in the two must not be paired.
    return leerFilas(rows, "tickets", [](const Json &r) { return fromRow(r); });
}

std::string Ticket::errorImportes() const {
    for (double v : {total, efectivoEntregado, cambio})
        if (!esCifraValida(v)) return "Importe no válido en el ticket";
    for (size_t i = 0; i < lineas.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        if (!esCifraValida(lineas[i].precio))
            return "Precio no válido en la línea " + n + " del ticket";
        if (!esCifraValida(lineas[i].cantidad))
            return "Cantidad no válida en la línea " + n + " del ticket";
        // Comes after the finite check because NaN compares false with 0 and would pass here. Zero
        // is accepted, and so is a negative price.
        if (lineas[i].cantidad < 0 && !ticketRectificadoId)
            return "Cantidad negativa en la línea " + n + " del ticket";
    }
    return {};
}

}  // namespace qx
