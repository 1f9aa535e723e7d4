#include "shared/models/ticket.h"

#include "core/util/dinero.h"

#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "shared/models/filas.h"

#include <stdexcept>

namespace qx {

// ---------------------------------------------------------------- LineaTicket

double LineaTicket::baseImponible() const { return precio * cantidad / (1 + iva / 100); }

double LineaTicket::cuotaIva() const { return precio * cantidad - baseImponible(); }

LineaTicket LineaTicket::fromMap(const Json &map) {
    LineaTicket l;
    l.productoId = leerTexto(map, "productoId", "");
    l.nombre = leerTexto(map, "nombre", "");
    l.precio = leerReal(map, "precio", 0);
    l.cantidad = leerReal(map, "cantidad", 1);
    l.iva = leerReal(map, "iva", 21);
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

Ticket Ticket::fromMap(std::string id, const Json &map) {
    Ticket t;
    t.id = std::move(id);
    t.numero = leerTexto(map, "numero", "");
    t.serie = leerTexto(map, "serie", "T");
    t.numeroCorrelativo = leerEntero(map, "numeroCorrelativo", 0);
    if (auto fechaHora = leerFechaLocal(map, "fechaHora")) t.fechaHora = *fechaHora;
    for (const Json &linea : leerLista(map, "lineas"))
        t.lineas.push_back(LineaTicket::fromMap(comoObjeto(linea, "lineas")));
    t.metodoPago = leerTexto(map, "metodoPago", "efectivo");
    t.total = leerReal(map, "total", 0);
    t.efectivoEntregado = leerReal(map, "efectivoEntregado", 0);
    t.cambio = leerReal(map, "cambio", 0);
    t.estado = leerEstado(map, "estado", EstadoTicket::cobrado);
    t.ticketRectificadoId = leerTexto(map, "ticketRectificadoId");
    t.facturaId = leerTexto(map, "facturaId");
    t.clienteId = leerTexto(map, "clienteId", "contado");
    t.cajaId = leerTexto(map, "cajaId");
    t.camareroId = leerTexto(map, "camareroId");
    t.operadorNombre = leerTexto(map, "operadorNombre");
    t.observaciones = leerTexto(map, "observaciones");
    t.verifactu.leerMapa(map);
    return t;
}

Json Ticket::toRow(const std::string &empresaId) const {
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
    verifactu.escribirFila(r);
    return r;
}

Ticket Ticket::fromRow(const Json &row) {
    std::string id = idDeFila(row);
    Json map = Json::object();
    for (const auto &[columna, valor] : row.items()) {
        if (columna != "id") map[camelDeColumna(columna)] = valor;
    }
    // What a missing or null column reads as.
    const auto porDefecto = [&map](const char *campo, Json valor) {
        const auto it = map.find(campo);
        if (it == map.end() || it->is_null()) map[campo] = std::move(valor);
    };
    porDefecto("numero", "");
    porDefecto("serie", "T");
    porDefecto("numeroCorrelativo", 0);
    porDefecto("lineas", Json::array());
    porDefecto("metodoPago", "efectivo");
    porDefecto("total", 0);
    porDefecto("efectivoEntregado", 0);
    porDefecto("cambio", 0);
    porDefecto("estado", texto(EstadoTicket::cobrado));
    porDefecto("clienteId", "contado");
    porDefecto("verifactuEsPrimera", false);
    porDefecto("verifactuEsRectificativa", false);
    porDefecto("verifactuBloqueada", false);
    porDefecto("verifactuEstadoEnvio", texto(EstadoEnvio::pendiente));
    porDefecto("verifactuTipoFactura", "F2");
    return fromMap(std::move(id), map);
}

std::vector<Ticket> Ticket::fromRows(const Json &rows) {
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
        if (lineas[i].cantidad < 0 && !ticketRectificadoId)
            return "Cantidad negativa en la línea " + n + " del ticket";
    }
    return {};
}

}  // namespace qx
