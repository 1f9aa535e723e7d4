/*
 * Holds the rules and arithmetic of the document editor, with no widget involved. Lines enter as
 * LineaEditable from a stored line, a product or by hand, and go back through aLinea, which is
 * also the form calcularTotales works on. PrecioVinculado keeps the net and gross price texts of a
 * line in step while either is typed. The remaining functions decide what a document allows, check
 * a collection before it is recorded, and check and build a quick client. Failed checks are
 * reported through empty optionals or message texts for the caller to show.
 */
#include "features/documentos/reglas_documento.h"

#include "core/util/dinero.h"
#include "core/util/importe_tecleado.h"
#include "core/util/uuid.h"
#include "sesion/router/rutas.h"
#include "shared/models/desglose_iva.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qx::documentos {

QString rutaLista(TipoDocumento tipo) {
    switch (tipo) {
    case TipoDocumento::factura:
        return QString(rutas::kFacturas);
    case TipoDocumento::presupuesto:
        return QString(rutas::kPresupuestos);
    case TipoDocumento::albaran:
        return QString(rutas::kAlbaranes);
    case TipoDocumento::proforma:
        return QString(rutas::kProformas);
    case TipoDocumento::informeTecnico:
        return QString(rutas::kInformesTecnicos);
    }
    return QString(rutas::kFacturas);
}

QString insigniaTipo(TipoDocumento tipo) {
    return QString::fromStdString(TipoDocumentoExt::codigo(tipo));
}

QString colorTipo(TipoDocumento tipo) {
    switch (tipo) {
    case TipoDocumento::factura:
        return QStringLiteral("#7864C8");
    case TipoDocumento::presupuesto:
        return QStringLiteral("#1A916E");
    case TipoDocumento::albaran:
        return QStringLiteral("#B07D04");
    case TipoDocumento::proforma:
        return QStringLiteral("#E8533A");
    case TipoDocumento::informeTecnico:
        return QStringLiteral("#0891B2");
    }
    return QStringLiteral("#7864C8");
}

// Expects the type's name, not the code shown by insigniaTipo; an unknown name opens an invoice.
TipoDocumento tipoDeRuta(const QString &segmento) {
    return TipoDocumentoExt::porNombre(segmento.toStdString()).value_or(TipoDocumento::factura);
}

// Not rounded: a price of 10, quantity 3 and discount 10 give 27, and at 21 % VAT cuotaIva gives
// 5.67.
double LineaEditable::base() const { return precio * cantidad * (1 - descuento / 100); }

double LineaEditable::cuotaIva() const {
    return precio * cantidad * (1 - descuento / 100) * iva / 100;
}

// A carried gross price wins over the net one, so the total does not depend on a net that was
// divided out of it: 12.10 with quantity 2 gives 24.20.
double LineaEditable::total() const {
    if (precioConIva) return *precioConIva * cantidad * (1 - descuento / 100);
    return base() + cuotaIva();
}

LineaEditable LineaEditable::desdeLinea(const LineaDocumento &l) {
    LineaEditable e;
    e.productoId = l.productoId;
    e.nombre = l.nombre;
    e.descripcion = l.descripcion;
    e.precio = l.precio;
    e.cantidad = l.cantidad;
    e.descuento = l.descuento;
    e.iva = l.iva;
    e.unidad = l.unidad;
    e.precioEditable = true;
    e.precioConIva = l.precioConIva;
    return e;
}

// The catalogue price includes VAT, so the net is divided out: 121 at 21 % becomes 100.
// precioConIva is not filled in here.
LineaEditable LineaEditable::desdeProducto(const Producto &p) {
    LineaEditable e;
    e.productoId = p.id;
    e.nombre = p.nombre;
    e.iva = p.iva;
    e.precio = p.precio / (1 + p.iva / 100);
    e.precioEditable = p.precioEditable;
    return e;
}

LineaEditable LineaEditable::manual() {
    LineaEditable e;
    e.productoId = "manual";
    e.precio = 0;
    e.iva = 21;
    return e;
}

// precioEditable is not carried over, and desdeLinea sets it to true, so a line that makes the
// round trip comes back with an editable price.
LineaDocumento LineaEditable::aLinea() const {
    LineaDocumento l;
    l.productoId = productoId;
    l.nombre = nombre;
    l.descripcion = descripcion;
    l.precio = precio;
    l.cantidad = cantidad;
    l.descuento = descuento;
    l.iva = iva;
    l.unidad = unidad;
    l.precioConIva = precioConIva;
    return l;
}

// Works from the converted lines through DesgloseIva instead of adding up each line's base and
// cuotaIva, so a carried gross price reaches the calculation too. The groups come out by ascending
// VAT rate.
TotalesEditor calcularTotales(const std::vector<LineaEditable> &lineas) {
    std::vector<LineaDocumento> ls;
    ls.reserve(lineas.size());
    for (const LineaEditable &l : lineas) ls.push_back(l.aLinea());
    const DesgloseIva d = DesgloseIva::deDocumento(ls);
    TotalesEditor t;
    t.subtotal = d.base;
    t.totalIva = d.cuota;
    t.total = d.total;
    t.importesConIva = d.importesConIva;
    for (const GrupoDesgloseIva &g : d.porTipoAscendente())
        t.grupos.push_back(GrupoIva{g.tipo, g.base, g.cuota});
    return t;
}

// An empty result means the text could not be read, which callers must keep apart from a typed 0.
// Negative numbers are accepted.
std::optional<double> leerNumeroLinea(const QString &texto) {
    OpcionesImporte o;
    // As many places as an input shows (textoNumeroLinea), so a shown value reads back.
    o.maxDecimales = 15;
    o.permitirNegativo = true;
    const LecturaImporte l = leerImporte(texto, o);
    if (!l.ok()) return std::nullopt;
    return l.valor;
}

QString textoNumeroLinea(double valor) { return formatearCifraCompleta(valor, 2); }

namespace {
// Multiplier from net to gross: 21 gives 1.21.
double factor(double iva) { return iva / 100 + 1; }
// A gross price worked out from the net as its input shows it: two places, Spanish form,
// no grouping.
QString textoBrutoLinea(double bruto) { return formatearFijoComa(bruto, 2); }
// A carried gross price: two places, or every decimal it has when it has more.
QString textoBrutoLlevado(double bruto) {
    return redondear2(bruto) == bruto ? textoBrutoLinea(bruto) : textoNumeroLinea(bruto);
}
}  // namespace

// A carried gross is shown as it is; without one it is worked out from the net, so 100 at 21 %
// shows 121,00.
PrecioVinculado::PrecioVinculado(double neto, double iva, std::optional<double> bruto)
    : neto_(textoNumeroLinea(neto)),
      bruto_(bruto ? textoBrutoLlevado(*bruto) : textoBrutoLinea(neto * factor(iva))), iva_(iva) {}

// Keeps the typed text untouched and rewrites only the gross, so the field being edited is not
// reformatted under the user. Unreadable text changes neither side.
std::optional<double> PrecioVinculado::teclearNeto(const QString &texto) {
    const std::optional<double> v = leerNumeroLinea(texto);
    if (!v) return std::nullopt;
    neto_ = texto;
    bruto_ = textoBrutoLinea(*v * factor(iva_));
    return v;
}

// Returns the net price, not the number typed, because the line stores the net. It is left
// unrounded: a gross of 10 at 21 % gives about 8.2645, and rounding that to 8.26 would bring back
// 9.99 instead of 10.
std::optional<double> PrecioVinculado::teclearBruto(const QString &texto) {
    const std::optional<double> v = leerNumeroLinea(texto);
    if (!v) return std::nullopt;
    bruto_ = texto;
    const double neto = *v / factor(iva_);
    neto_ = textoNumeroLinea(neto);
    return neto;
}

// The net stays fixed and the gross follows: 100 goes from 121,00 to 110,00 when the rate drops
// from 21 to 10. An unchanged rate returns early, since recalculating would overwrite a typed or
// carried gross.
void PrecioVinculado::cambiarIva(double iva, double netoActual) {
    if (iva == iva_) return;
    iva_ = iva;
    bruto_ = textoBrutoLinea(netoActual * factor(iva_));
}

// A document not yet stored is never locked. A stored one is locked by its verifactu flag or once
// an invoice has been made from it.
bool bloqueado(const std::optional<Documento> &d) {
    if (!d) return false;
    const auto &t = d->tiposDestino;
    return d->verifactu.bloqueada || std::find(t.begin(), t.end(), "factura") != t.end();
}

// Invoices are never deletable, whatever their state, nor is a document already converted or one
// not yet stored.
bool eliminable(const std::optional<Documento> &d) {
    return d && !d->convertido && d->tipo != TipoDocumento::factura;
}

std::vector<TipoDocumento> conversiones(TipoDocumento tipo, const std::optional<Documento> &d) {
    if (!d) return {};
    return TipoDocumentoExt::conversionesDisponibles(tipo, d->tiposDestino);
}

// The role alone is not enough: an inactive admin, or no employee at all, gets false.
bool rolPuedeEliminar(const std::optional<QXUser> &empleado) {
    return empleado && empleado->activo &&
           (empleado->rol == UserRole::admin || empleado->rol == UserRole::encargado);
}

// Compares with the type's name, not its code, and keeps the order of the given series.
std::vector<SerieFact> seriesDelTipo(const std::vector<SerieFact> &series, TipoDocumento tipo) {
    const std::string nombre = TipoDocumentoExt::nombre(tipo);
    std::vector<SerieFact> r;
    for (const SerieFact &s : series)
        if (s.activa && s.tipoDoc == nombre) r.push_back(s);
    return r;
}

// Returns either the collection to store or a message saying why it is refused, never both.
ValidacionCobro validarCobro(EstadoCobro estado, const QString &importeTecleado, double total,
                             const QDateTime &fecha, const std::string &metodo) {
    Cobro c;
    c.estado = estado;
    switch (estado) {
    case EstadoCobro::pendiente:
        // Only the state is set, so a pending collection carries none of the amount, date or
        // method passed in.
        return {c, {}};
    case EstadoCobro::devuelta:
        return {std::nullopt, QStringLiteral("Una factura devuelta no admite cobros.")};
    case EstadoCobro::cobrado:
        // Rounding first lets a total such as -0.004 count as zero, which is accepted.
        if (redondear2(total) < 0)
            return {std::nullopt, QStringLiteral("Una factura de total negativo no se cobra.")};
        c.importe = total;
        c.fecha = fecha;
        c.metodo = metodo;
        return {c, {}};
    case EstadoCobro::parcial:
        break;
    }
    const LecturaImporte l = leerImporte(importeTecleado);
    if (l.error == ErrorImporte::Vacio)
        return {std::nullopt, QStringLiteral("Indica el importe cobrado.")};
    if (!l.ok()) return {std::nullopt, l.mensaje()};
    // Both sides are compared in whole cents. With a total of 100, 99.99 passes as partial while
    // 100 is refused, since that would be a full collection.
    const double importe = redondear2(l.valor);
    if (importe <= 0 || importe >= redondear2(total))
        return {std::nullopt, QStringLiteral("Un cobro parcial debe ser mayor que 0 y menor que "
                                             "el total (%1).")
                                  .arg(formatearEuros(total))};
    c.importe = l.valor;
    c.fecha = fecha;
    c.metodo = metodo;
    return {c, {}};
}

QString etiquetaEstadoCobro(EstadoCobro estado) {
    switch (estado) {
    case EstadoCobro::parcial:
        return QStringLiteral("Parcial");
    case EstadoCobro::cobrado:
        return QStringLiteral("Cobrada");
    default:
        return QStringLiteral("Pendiente");
    }
}

QString colorEstadoCobro(EstadoCobro estado) {
    switch (estado) {
    case EstadoCobro::parcial:
        return QStringLiteral("#2563EB");
    case EstadoCobro::cobrado:
        return QStringLiteral("#059669");
    default:
        return QStringLiteral("#D97706");
    }
}

// Gives one spelling for comparing and storing: " b-12 34 " becomes "B1234". Other punctuation,
// such as dots, is kept.
std::string normalizarNif(const QString &nif) {
    QString r = nif.trimmed().toUpper();
    r.remove(QLatin1Char('-'));
    QString sinBlancos;
    for (const QChar ch : r)
        if (!ch.isSpace()) sinBlancos.append(ch);
    return sinBlancos.toStdString();
}

// An empty text means no error. The NIF is optional, so a field holding only blanks or hyphens
// passes as well.
QString errorNif(const QString &nif) {
    const std::string n = normalizarNif(nif);
    if (n.empty() || Cliente::validarNif(n)) return {};
    return QStringLiteral("NIF/CIF no válido");
}

bool clienteRapidoValido(const DatosClienteRapido &d) {
    return !d.nombre.trimmed().isEmpty() && errorNif(d.nif).isEmpty();
}

namespace {
// Blank fields become absent instead of being stored as empty strings.
std::optional<std::string> opcional(const QString &s) {
    const QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}
}  // namespace

// Checks nothing itself, so clienteRapidoValido has to be asked first. The id is created here,
// before anything is stored.
Cliente clienteRapido(const DatosClienteRapido &d) {
    Cliente c;
    c.id = nuevoUuid();
    c.nombre = d.nombre.trimmed().toStdString();
    c.nombreComercial = opcional(d.nombreComercial);
    const std::string nif = normalizarNif(d.nif);
    if (!nif.empty()) c.nif = nif;
    c.telefono = opcional(d.telefono);
    c.email = opcional(d.email);
    c.direccion = opcional(d.direccion);
    c.fechaAlta = QDateTime::currentDateTime();
    c.activo = true;
    c.esProveedor = false;
    c.camposExtra = Json::object();
    return c;
}

}  // namespace qx::documentos
