#include "shared/models/documento.h"

#include "core/util/dinero.h"

#include "shared/models/desglose_iva.h"

#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "shared/models/filas.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace qx {

namespace {

struct InfoTipo {
    TipoDocumento tipo;
    const char *nombre;
    const char *codigo;
};

constexpr std::array<InfoTipo, 5> kTipos{{
    {TipoDocumento::factura, "factura", "F"},
    {TipoDocumento::presupuesto, "presupuesto", "P"},
    {TipoDocumento::albaran, "albaran", "A"},
    {TipoDocumento::proforma, "proforma", "FP"},
    {TipoDocumento::informeTecnico, "informeTecnico", "IT"},
}};

const InfoTipo &info(TipoDocumento tipo) {
    for (const auto &i : kTipos)
        if (i.tipo == tipo) return i;
    throw std::invalid_argument("Tipo de documento fuera de rango");
}

}  // namespace

// ---------------------------------------------------------------- TipoDocumento

namespace TipoDocumentoExt {

const std::vector<TipoDocumento> &todos() {
    static const std::vector<TipoDocumento> lista{
        TipoDocumento::factura, TipoDocumento::presupuesto, TipoDocumento::albaran,
        TipoDocumento::proforma, TipoDocumento::informeTecnico};
    return lista;
}

std::string nombre(TipoDocumento tipo) { return info(tipo).nombre; }

std::optional<TipoDocumento> porNombre(std::string_view nombre) {
    for (const auto &i : kTipos)
        if (nombre == i.nombre) return i.tipo;
    return std::nullopt;
}

std::string codigo(TipoDocumento tipo) { return info(tipo).codigo; }

std::vector<TipoDocumento> conversionesPermitidas(TipoDocumento tipo) {
    switch (tipo) {
    case TipoDocumento::factura:
        return {};
    case TipoDocumento::presupuesto:
        return {TipoDocumento::albaran, TipoDocumento::factura};
    case TipoDocumento::albaran:
    case TipoDocumento::proforma:
    case TipoDocumento::informeTecnico:
        return {TipoDocumento::factura};
    }
    return {};
}

std::vector<TipoDocumento> conversionesDisponibles(TipoDocumento tipo,
                                                   const std::vector<std::string> &tiposDestino) {
    std::vector<TipoDocumento> disponibles;
    for (TipoDocumento destino : conversionesPermitidas(tipo)) {
        const std::string n = nombre(destino);
        if (std::find(tiposDestino.begin(), tiposDestino.end(), n) == tiposDestino.end())
            disponibles.push_back(destino);
    }
    return disponibles;
}

}  // namespace TipoDocumentoExt

// ---------------------------------------------------------------- LineaDocumento

double LineaDocumento::base() const { return precio * cantidad * (1 - descuento / 100); }

double LineaDocumento::cuotaIva() const { return base() * iva / 100; }

double LineaDocumento::total() const {
    if (precioConIva) return *precioConIva * cantidad * (1 - descuento / 100);
    return base() + cuotaIva();
}

LineaDocumento LineaDocumento::fromMap(const Json &map) {
    LineaDocumento l;
    l.productoId = leerTexto(map, "productoId", "");
    l.nombre = leerTexto(map, "nombre", "");
    l.descripcion = leerTexto(map, "descripcion");
    l.precio = leerReal(map, "precio", 0);
    l.cantidad = leerReal(map, "cantidad", 1);
    l.descuento = leerReal(map, "descuento", 0);
    l.iva = leerReal(map, "iva", 21);
    l.unidad = leerTexto(map, "unidad", "ud.");
    l.precioConIva = leerReal(map, "precioConIva");
    return l;
}

Json LineaDocumento::toMap() const {
    Json m = Json::object();
    m["productoId"] = productoId;
    m["nombre"] = nombre;
    m["descripcion"] = oNulo(descripcion);
    m["precio"] = precio;
    m["cantidad"] = cantidad;
    m["descuento"] = descuento;
    m["iva"] = iva;
    m["unidad"] = unidad;
    if (precioConIva) m["precioConIva"] = *precioConIva;
    return m;
}

// ---------------------------------------------------------------- Documento

std::string Documento::errorImportes(const std::vector<LineaDocumento> &lineas) {
    for (size_t i = 0; i < lineas.size(); ++i) {
        const LineaDocumento &l = lineas[i];
        const std::string n = " en la línea " + std::to_string(i + 1);
        if (!esCifraValida(l.precio) || (l.precioConIva && !esCifraValida(*l.precioConIva)))
            return "Precio no válido" + n;
        if (!esCifraValida(l.cantidad)) return "Cantidad no válida" + n;
        if (!esCifraValida(l.descuento) || !esCifraValida(l.iva)) return "Porcentaje no válido" + n;
    }
    return {};
}

Documento::Totales Documento::calcularTotales(const std::vector<LineaDocumento> &lineas) {
    const DesgloseIva d = DesgloseIva::deDocumento(lineas);
    Totales t;
    t.subtotal = d.base;
    t.totalIva = d.cuota;
    t.total = d.total;
    return t;
}

Documento Documento::fromMap(std::string id, const Json &map) {
    Documento d;
    d.id = std::move(id);
    d.tipo =
        TipoDocumentoExt::porNombre(leerTexto(map, "tipo", "")).value_or(TipoDocumento::factura);
    d.numero = leerTexto(map, "numero", "");
    d.serie = leerTexto(map, "serie", "F");
    d.numeroCorrelativo = leerEntero(map, "numeroCorrelativo", 0);
    if (auto fecha = leerFechaLocal(map, "fecha")) d.fecha = *fecha;
    d.fechaVencimiento = leerFechaLocal(map, "fechaVencimiento");
    d.clienteId = leerTexto(map, "clienteId", "");
    d.clienteNombre = leerTexto(map, "clienteNombre", "");
    d.clienteNombreComercial = leerTexto(map, "clienteNombreComercial");
    d.clienteNif = leerTexto(map, "clienteNif");
    d.clienteDireccion = leerTexto(map, "clienteDireccion");
    d.clienteEmail = leerTexto(map, "clienteEmail");
    d.clienteTelefono = leerTexto(map, "clienteTelefono");
    for (const Json &linea : leerLista(map, "lineas"))
        d.lineas.push_back(LineaDocumento::fromMap(comoObjeto(linea, "lineas")));
    d.subtotal = leerReal(map, "subtotal", 0);
    d.totalIva = leerReal(map, "totalIva", 0);
    d.total = leerReal(map, "total", 0);
    d.convertido = leerBool(map, "convertido", false);
    d.documentoOrigenId = leerTexto(map, "documentoOrigenId");
    if (auto tipoOrigen = leerTexto(map, "tipoOrigen")) {
        d.tipoOrigen = TipoDocumentoExt::porNombre(*tipoOrigen);
        if (!d.tipoOrigen)
            throw ErrorTipo("tipoOrigen", "Tipo de documento desconocido en 'tipoOrigen'");
    }
    d.documentosDestino = leerListaTextos(map, "documentosDestino");
    d.tiposDestino = leerListaTextos(map, "tiposDestino");
    d.observaciones = leerTexto(map, "observaciones");
    d.condiciones = leerTexto(map, "condiciones");
    d.diagnostico = leerTexto(map, "diagnostico");
    d.estadoEquipo = leerTexto(map, "estadoEquipo");
    d.trabajoRealizado = leerTexto(map, "trabajoRealizado");
    d.estadoCobro = leerEstado(map, "estadoCobro", EstadoCobro::pendiente);
    d.montoCobrado = leerReal(map, "montoCobrado", 0);
    d.fechaCobro = leerFechaLocal(map, "fechaCobro");
    d.metodoCobro = leerTexto(map, "metodoCobro");
    d.verifactu.leerMapa(map);
    return d;
}

Json Documento::toRow(const std::string &empresaId) const {
    if (!fecha.isValid()) throw std::invalid_argument("El documento no tiene una fecha válida");
    Json lineasJson = Json::array();
    for (const auto &l : lineas) lineasJson.push_back(l.toMap());

    Json r = Json::object();
    r["id"] = id;
    r["empresa_id"] = empresaId;
    r["cliente_id"] = clienteId.empty() ? Json(nullptr) : Json(clienteId);
    r["tipo"] = TipoDocumentoExt::nombre(tipo);
    r["numero"] = numero;
    r["serie"] = serie;
    r["numero_correlativo"] = numeroCorrelativo;
    r["fecha"] = fechaIsoUtc(fecha);
    r["fecha_vencimiento"] = oNulo(fechaVencimiento);
    r["subtotal"] = subtotal;
    r["total_iva"] = totalIva;
    r["total"] = total;
    r["estado"] = "borrador";
    r["estado_cobro"] = texto(estadoCobro);
    r["monto_cobrado"] = montoCobrado;
    r["fecha_cobro"] = oNulo(fechaCobro);
    r["metodo_cobro"] = oNulo(metodoCobro);
    r["lineas"] = std::move(lineasJson);
    r["notas"] = oNulo(observaciones);
    r["condiciones"] = oNulo(condiciones);
    ponerSiHay(r, "diagnostico", diagnostico);
    ponerSiHay(r, "estado_equipo", estadoEquipo);
    ponerSiHay(r, "trabajo_realizado", trabajoRealizado);
    r["convertido"] = convertido;
    r["documentos_destino"] = documentosDestino;
    r["tipos_destino"] = tiposDestino;
    r["documento_origen_id"] = oNulo(documentoOrigenId);
    r["tipo_origen"] = tipoOrigen ? Json(TipoDocumentoExt::nombre(*tipoOrigen)) : Json(nullptr);
    r["cliente_nombre"] = clienteNombre;
    r["cliente_nombre_comercial"] = oNulo(clienteNombreComercial);
    r["cliente_nif"] = oNulo(clienteNif);
    r["cliente_direccion"] = oNulo(clienteDireccion);
    r["cliente_email"] = oNulo(clienteEmail);
    r["cliente_telefono"] = oNulo(clienteTelefono);
    verifactu.escribirFila(r);
    return r;
}

RegistroVerifactu Documento::registroInicial() {
    RegistroVerifactu r;
    r.estadoEnvio = EstadoEnvio::noAplica;
    return r;
}

Documento Documento::fromRow(const Json &row) {
    std::string id = idDeFila(row);
    // Columns renamed to their fields; `notas` holds the observations.
    Json map = Json::object();
    for (const auto &[columna, valor] : row.items()) {
        if (columna == "estado" || columna == "id") continue;
        map[columna == "notas" ? std::string("observaciones") : camelDeColumna(columna)] = valor;
    }
    // What a missing or null column reads as.
    const auto porDefecto = [&map](const char *campo, Json valor) {
        const auto it = map.find(campo);
        if (it == map.end() || it->is_null()) map[campo] = std::move(valor);
    };
    porDefecto("tipo", "factura");
    porDefecto("numero", "");
    porDefecto("serie", "F");
    porDefecto("numeroCorrelativo", 0);
    porDefecto("clienteId", "");
    porDefecto("clienteNombre", "");
    porDefecto("lineas", Json::array());
    porDefecto("subtotal", 0);
    porDefecto("totalIva", 0);
    porDefecto("total", 0);
    porDefecto("montoCobrado", 0);
    porDefecto("convertido", false);
    porDefecto("documentosDestino", Json::array());
    porDefecto("tiposDestino", Json::array());
    porDefecto("estadoCobro", texto(EstadoCobro::pendiente));
    return fromMap(std::move(id), map);
}

std::vector<Documento> Documento::fromRows(const Json &rows) {
    return leerFilas(rows, "documentos", [](const Json &r) { return fromRow(r); });
}

}  // namespace qx
