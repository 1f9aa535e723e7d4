/*
 * Converts documents and their lines to and from `documentos` rows, and holds the rules on type
 * names, codes and conversions. Reading fills a fresh Documento in stages, under a wrapper that
 * turns column names into field names for errors. Writing copies the members as they stand: toRow
 * neither recomputes the totals nor checks the amounts, so a caller that changes the lines runs
 * errorImportes and stores the result of calcularTotales first.
 */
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

// Throws for a type that has no entry in the table, so nombre and codigo never return a made-up
// text.
const InfoTipo &info(TipoDocumento tipo) {
    for (const auto &i : kTipos)
        if (i.tipo == tipo) return i;
    throw std::invalid_argument("Tipo de documento fuera de rango");
}

}  // namespace

// ---------------------------------------------------------------- TipoDocumento

namespace TipoDocumentoExt {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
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

// An invoice is the end of every path. A quote may go straight to an invoice or through a delivery
// note first, since a delivery note may itself become an invoice.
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

// For a quote whose tiposDestino is {"albaran"} this leaves only factura; with "factura" there too
// it leaves nothing. Names in tiposDestino that are not permitted targets have no effect.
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
    // The carried price already contains the VAT, so cuotaIva is not added: 12.10 × 2 with a 10 %
    // discount gives 21.78. Going through `precio` would drift, because it is kept to four
    // decimals: 10.00 at 21 % is stored as 8.2645 net, which gives back 10.000045.
    if (precioConIva) return *precioConIva * cantidad * (1 - descuento / 100);
    return base() + cuotaIva();
}

LineaDocumento LineaDocumento::fromMap(const Json &map) {
    LineaDocumento l;
    l.productoId = leerTexto(map, "productoId", l.productoId);
    l.nombre = leerTexto(map, "nombre", l.nombre);
    l.descripcion = leerTexto(map, "descripcion");
    l.precio = leerReal(map, "precio", l.precio);
    l.cantidad = leerReal(map, "cantidad", l.cantidad);
    l.descuento = leerReal(map, "descuento", l.descuento);
    l.iva = leerReal(map, "iva", l.iva);
    l.unidad = leerTexto(map, "unidad", l.unidad);
    // Read without a default so that an absent key stays none. A zero in its place would count as
    // a carried price, and a single line without one makes deDocumento work from the net prices of
    // the whole document.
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
    // Stops at the first bad figure, testing price, then quantity, then percentages within each
    // line. Lines are numbered from 1 in the message. An empty list gives no error.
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

// VAT is taken on the summed base of each rate, not line by line. Three lines of 0.12 net at 21 %
// give 0.36 + 0.08 = 0.44, while rounding the quota of each line would give 0.09. Adding up
// LineaDocumento::total() can therefore differ from the total here.
Documento::Totales Documento::calcularTotales(const std::vector<LineaDocumento> &lineas) {
    const DesgloseIva d = DesgloseIva::deDocumento(lineas);
    Totales t;
    t.subtotal = d.base;
    t.totalIva = d.cuota;
    t.total = d.total;
    return t;
}

Json Documento::toRow(const std::string &empresaId) const {
    // Checked before anything is built. A new Documento starts with the present moment, so this
    // fails only when an invalid date was assigned later.
    if (!fecha.isValid()) throw std::invalid_argument("El documento no tiene una fecha válida");
    Json lineasJson = Json::array();
    for (const auto &l : lineas) lineasJson.push_back(l.toMap());

    Json r = Json::object();
    r["id"] = id;
    // The company comes from the caller because Documento has no member for it, and fromRow does
    // not bring it back.
    r["empresa_id"] = empresaId;
    // No client is "" in the record but null in the column; reading turns the null back into "".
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
    // The same text goes out on every write, whatever the document has been through. The states
    // that are read back are estado_cobro and those of the VeriFactu record.
    r["estado"] = "borrador";
    r["estado_cobro"] = texto(estadoCobro);
    r["monto_cobrado"] = montoCobrado;
    r["fecha_cobro"] = oNulo(fechaCobro);
    r["metodo_cobro"] = oNulo(metodoCobro);
    r["lineas"] = std::move(lineasJson);
    r["notas"] = oNulo(observaciones);
    r["condiciones"] = oNulo(condiciones);
    // These three differ from notas and condiciones, which are written as null when absent. In an
    // update, emptying observaciones clears the stored text, while emptying diagnostico leaves the
    // old one in place.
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

// Also the state fromRow starts from, as it is the member's initial value, before the row's own
// VeriFactu columns are read.
RegistroVerifactu Documento::registroInicial() {
    RegistroVerifactu r;
    r.estadoEnvio = EstadoEnvio::noAplica;
    return r;
}

namespace {

// The field of a `documentos` column: `notas` holds the observations.
std::string campoDocumento(std::string_view columna) {
    // An error on numero_correlativo is reported as numeroCorrelativo. Any other column whose
    // member is not simply its camel-case form needs its own case here.
    return columna == "notas" ? std::string("observaciones") : camelDeColumna(columna);
}

// The columns up to the lines: type, number, dates, the client's copy, the lines.
void leerCabecera(Documento &d, const Json &row) {
    // A missing type reads as "", which matches no name and so takes the same fallback as an
    // unknown one.
    d.tipo = TipoDocumentoExt::porNombre(leerTexto(row, "tipo", "")).value_or(d.tipo);
    d.numero = leerTexto(row, "numero", d.numero);
    d.serie = leerTexto(row, "serie", d.serie);
    d.numeroCorrelativo = leerEntero(row, "numero_correlativo", d.numeroCorrelativo);
    if (auto fecha = leerFechaLocal(row, "fecha")) d.fecha = *fecha;
    d.fechaVencimiento = leerFechaLocal(row, "fecha_vencimiento");
    d.clienteId = leerTexto(row, "cliente_id", d.clienteId);
    d.clienteNombre = leerTexto(row, "cliente_nombre", d.clienteNombre);
    d.clienteNombreComercial = leerTexto(row, "cliente_nombre_comercial");
    d.clienteNif = leerTexto(row, "cliente_nif");
    d.clienteDireccion = leerTexto(row, "cliente_direccion");
    d.clienteEmail = leerTexto(row, "cliente_email");
    d.clienteTelefono = leerTexto(row, "cliente_telefono");
    // Lines are appended in stored order, so the document passed in must have none yet.
    for (const Json &linea : leerLista(row, "lineas"))
        d.lineas.push_back(LineaDocumento::fromMap(comoObjeto(linea, "lineas")));
}

// The columns after the lines: totals, conversions, texts, payment.
void leerResto(Documento &d, const Json &row) {
    d.subtotal = leerReal(row, "subtotal", d.subtotal);
    d.totalIva = leerReal(row, "total_iva", d.totalIva);
    d.total = leerReal(row, "total", d.total);
    d.convertido = leerBool(row, "convertido", d.convertido);
    d.documentoOrigenId = leerTexto(row, "documento_origen_id");
    // Two cases are kept apart: a null column means the document has no origin type, while a text
    // that names no type raises an error instead of passing for no origin.
    if (auto tipoOrigen = leerTexto(row, "tipo_origen")) {
        d.tipoOrigen = TipoDocumentoExt::porNombre(*tipoOrigen);
        if (!d.tipoOrigen)
            throw ErrorTipo("tipo_origen", "Tipo de documento desconocido en 'tipo_origen'");
    }
    d.documentosDestino = leerListaTextos(row, "documentos_destino");
    d.tiposDestino = leerListaTextos(row, "tipos_destino");
    d.observaciones = leerTexto(row, "notas");
    d.condiciones = leerTexto(row, "condiciones");
    d.diagnostico = leerTexto(row, "diagnostico");
    d.estadoEquipo = leerTexto(row, "estado_equipo");
    d.trabajoRealizado = leerTexto(row, "trabajo_realizado");
    d.estadoCobro = leerEstado(row, "estado_cobro", d.estadoCobro);
    d.montoCobrado = leerReal(row, "monto_cobrado", d.montoCobrado);
    d.fechaCobro = leerFechaLocal(row, "fecha_cobro");
    d.metodoCobro = leerTexto(row, "metodo_cobro");
}

}  // namespace

Documento Documento::fromRow(const Json &row) {
    Documento d;
    // All the reading happens inside the lambda so that a type error from any stage gets its field
    // name through campoDocumento. If one is thrown, the half-filled document is dropped.
    nombrandoCampos(
        [&] {
            d.id = idDeFila(row);
            leerCabecera(d, row);
            leerResto(d, row);
            d.verifactu.leerFila(row);
        },
        &campoDocumento);
    return d;
}

std::vector<Documento> Documento::fromRows(const Json &rows) {
    // The result can be shorter than `rows`, so positions in the two must not be matched.
    return leerFilas(rows, "documentos", [](const Json &r) { return fromRow(r); });
}

}  // namespace qx
