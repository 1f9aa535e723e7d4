/*
 * Builds the settings of a company from two JSON rows, its configuration and the company record,
 * and turns them back into one row for saving. fromRow decides field by field what a missing value
 * means, so a null configuration row still gives a filled object. copyWith produces an altered
 * copy and leaves the original as it was, while ofrece and mediosOfrecidos derive from the loaded
 * values what is on offer. A new stored setting has to be added to fromRow and toRow alike, and to
 * copyWith if it can be changed through Cambios.
 */
#include "shared/models/tenant_config.h"

#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "core/util/pin_almacenado.h"

namespace qx {

namespace {

// The text of `clave` in `fila`, else the text of `respaldo` in `otra`; null in both
// reads as none. Each value is type-checked where it is read.
std::optional<std::string> textoConRespaldo(const Json &fila, std::string_view clave,
                                            const Json &otra, std::string_view respaldo) {
    if (auto t = leerTexto(fila, clave)) return t;
    return leerTexto(otra, respaldo);
}

// Lets fromRow treat a null row as one without columns, so the readers' defaults apply. It returns
// a reference, either to the argument or to a static object that lives as long as the program, so
// the argument must outlive the use of the result.
const Json &objetoOVacio(const Json &mapa) {
    static const Json vacio = Json::object();
    return mapa.is_null() ? vacio : mapa;
}

}  // namespace

// ---------------------------------------------------------------- TipoIva

TipoIva TipoIva::fromMap(const Json &mapa) {
    TipoIva t;
    t.nombre = leerTexto(mapa, "nombre", "");
    t.porcentaje = leerReal(mapa, "porcentaje", 0.0);
    return t;
}

// Uses the keys fromMap reads; a key renamed on one side only would make stored rates read back as
// nameless or 0.
Json TipoIva::toMap() const { return Json{{"nombre", nombre}, {"porcentaje", porcentaje}}; }

// ---------------------------------------------------------------- CustomField

CustomField CustomField::fromMap(const Json &mapa) {
    // Every key is checked for its type, though only the label is kept.
    leerTexto(mapa, "key", "");
    CustomField c;
    c.label = leerTexto(mapa, "label", "");
    leerTexto(mapa, "type", "text");
    leerTexto(mapa, "entity", "cliente");
    leerListaTextos(mapa, "options");
    leerBool(mapa, "requerido", false);
    return c;
}

// ---------------------------------------------------------------- TenantConfig

std::vector<TipoIva> TenantConfig::tiposIvaPorDefecto() {
    // The Spanish VAT rates in percent. fromRow uses them when the row has no value in tipos_iva,
    // not when it holds an empty list.
    return {{"General", 21.0}, {"Reducido", 10.0}, {"Superreducido", 4.0}, {"Exento", 0.0}};
}

// The array is indexed by valor(), so each medium's value must lie between 0 and cuantos - 1. The
// braces set every entry to false before the loop fills in the defaults.
std::array<bool, MedioPago::cuantos> TenantConfig::formasCobroPorDefecto() {
    std::array<bool, MedioPago::cuantos> r{};
    for (MedioPago m : MedioPago::todos()) r[m.valor()] = m.aceptadoPorDefecto();
    return r;
}

std::vector<MedioPago> TenantConfig::mediosOfrecidos() const {
    std::vector<MedioPago> r;
    for (MedioPago m : MedioPago::todos())
        if (acepta(m)) r.push_back(m);
    // With every medium switched off, cash is still offered, so callers can rely on a list with at
    // least one entry.
    if (r.empty()) r.push_back(MedioPago::efectivo);
    return r;
}

// Sets only the name; the rest is what the class gives a new object, not the defaults written in
// fromRow.
TenantConfig TenantConfig::porDefecto() {
    TenantConfig c;
    c.nombreEmpresa = "Mi negocio";
    return c;
}

// The company row supplies the id and stands in for a missing name or mode; everything else comes
// from the configuration row. Either row may be null.
TenantConfig TenantConfig::fromRow(const Json &configFila, const Json &empresaFila) {
    const Json &f = objetoOVacio(configFila);
    const Json &e = objetoOVacio(empresaFila);
    TenantConfig c;
    c.id = leerTexto(e, "id", "");
    c.nombreEmpresa = textoConRespaldo(f, "nombre_empresa", e, "nombre").value_or("");
    c.nombreComercial = leerTexto(f, "nombre_comercial");
    c.logoUrl = leerTexto(f, "logo_url");
    for (MedioPago m : MedioPago::todos())
        c.aceptar(m, leerBool(f, m.columnaConfig(), m.aceptadoPorDefecto()));
    c.cuentasBancarias = leerTexto(f, "cuentas_bancarias");
    c.cif = leerTexto(f, "cif");
    c.direccion = leerTexto(f, "direccion");
    c.cp = leerTexto(f, "cp");
    c.poblacion = leerTexto(f, "poblacion");
    c.provincia = leerTexto(f, "provincia");
    c.telefono = leerTexto(f, "telefono");
    c.email = leerTexto(f, "email");
    c.mensajeTicket = leerTexto(f, "mensaje_ticket");
    c.mensajeTicketRegalo = leerTexto(f, "mensaje_ticket_regalo");
    c.textoLegalPartes = leerTexto(f, "texto_legal_partes");
    c.impresoraNombre = leerTexto(f, "impresora_nombre");
    // The last argument is what an absent column means, here and in the lines that follow, so
    // changing one alters the settings of companies whose row lacks that column.
    c.impresoraTipo = leerTexto(f, "impresora_tipo", "pdf");
    c.impresoraComandaNombre = leerTexto(f, "impresora_comanda_nombre");
    c.impresoraComandaTipo = leerTexto(f, "impresora_comanda_tipo", "pdf");
    c.impresoraDocumentosNombre = leerTexto(f, "impresora_documentos_nombre");
    c.impresoraDocumentosTipo = leerTexto(f, "impresora_documentos_tipo", "pdf");
    c.moduloTickets = leerBool(f, "modulo_tickets", true);
    c.moduloFacturas = leerBool(f, "modulo_facturas", true);
    c.moduloAlbaranes = leerBool(f, "modulo_albaranes", false);
    c.moduloPresupuestos = leerBool(f, "modulo_presupuestos", false);
    c.moduloProformas = leerBool(f, "modulo_proformas", false);
    c.moduloCierreCaja = leerBool(f, "modulo_cierre_caja", true);
    c.moduloPresupuestosCapitulados = leerBool(f, "modulo_presupuestos_capitulados", false);
    c.moduloClientes = leerBool(f, "modulo_clientes", true);
    c.moduloProductos = leerBool(f, "modulo_productos", true);
    c.moduloEmpleados = leerBool(f, "modulo_empleados", false);
    c.moduloInformes = leerBool(f, "modulo_informes", true);
    c.moduloAgenda = leerBool(f, "modulo_agenda", false);
    c.moduloControlHorario = leerBool(f, "modulo_control_horario", false);
    c.moduloTicketRegalo = leerBool(f, "modulo_ticket_regalo", false);
    c.tipoCierreCaja = leerTexto(f, "tipo_cierre_caja", "turno");
    c.tpvPinCamareros = leerBool(f, "tpv_pin_camareros", false);
    c.tpvDescuentos = leerBool(f, "tpv_descuentos", true);
    c.tpvPropinas = leerBool(f, "tpv_propinas", false);
    c.tpvMesas = leerBool(f, "tpv_mesas", false);
    c.tpvCodigoBusqueda = leerBool(f, "tpv_codigo_busqueda", false);
    c.mesasInterior = leerEntero(f, "mesas_interior", 0);
    c.mesasTerraza = leerEntero(f, "mesas_terraza", 0);
    c.tpvImpresora = leerBool(f, "tpv_impresora", false);
    c.tpvCajon = leerBool(f, "tpv_cajon", false);
    c.tpvLectorCodigos = leerBool(f, "tpv_lector_codigos", false);
    c.clienteNombre = leerBool(f, "cliente_nombre", true);
    c.clienteApellidos = leerBool(f, "cliente_apellidos", true);
    c.clienteNombreComercial = leerBool(f, "cliente_nombre_comercial", false);
    c.clienteNif = leerBool(f, "cliente_nif", false);
    c.clienteEmail = leerBool(f, "cliente_email", true);
    c.clienteTelefono1 = leerBool(f, "cliente_telefono1", true);
    c.clienteTelefono2 = leerBool(f, "cliente_telefono2", false);
    c.clienteDireccion = leerBool(f, "cliente_direccion", false);
    c.clientePoblacion = leerBool(f, "cliente_poblacion", false);
    c.clienteCp = leerBool(f, "cliente_cp", false);
    c.clienteProvincia = leerBool(f, "cliente_provincia", false);
    c.clienteNotas = leerBool(f, "cliente_notas", true);
    c.stripVentasDia = leerBool(f, "strip_ventas_dia", true);
    c.stripNumTickets = leerBool(f, "strip_num_tickets", true);
    c.stripEstadoCaja = leerBool(f, "strip_estado_caja", true);
    c.stripFacturasPendientes = leerBool(f, "strip_facturas_pendientes", false);
    c.stripProximaCita = leerBool(f, "strip_proxima_cita", false);
    c.stripEmpleadosFichados = leerBool(f, "strip_empleados_fichados", false);
    for (const Json &item : leerLista(f, "custom_fields"))
        c.customFields.push_back(CustomField::fromMap(comoObjeto(item, "custom_fields")));
    c.colorDocumentos = leerTexto(f, "color_documentos");
    // Three steps: the configuration's modo_app, else the company's tipo, else "qxtpv". ofrece
    // bases its choices on this text.
    c.modoApp = textoConRespaldo(f, "modo_app", e, "tipo").value_or("qxtpv");
    c.tipoNegocio = leerTexto(f, "tipo_negocio", "otros");
    // Null and empty both mean "no PIN yet": there is no shared default PIN.
    c.pinAdmin = leerTexto(f, "pin_admin", "");
    c.serieFacturas = leerTexto(f, "serie_facturas", "F");
    c.serieTickets = leerTexto(f, "serie_tickets");
    c.regimenFiscal = leerTexto(f, "regimen_fiscal", "general");
    // A stored empty list is respected and gives no rates, while a column without a value gives
    // the four default ones. The clear makes the stored rates replace whatever a new object starts
    // with instead of being added to it.
    if (tieneValor(f, "tipos_iva")) {
        c.tiposIva.clear();
        for (const Json &item : leerLista(f, "tipos_iva"))
            c.tiposIva.push_back(TipoIva::fromMap(comoObjeto(item, "tipos_iva")));
    } else {
        c.tiposIva = tiposIvaPorDefecto();
    }
    return c;
}

// Writes the columns fromRow reads, with two differences: custom_fields, of which this object
// holds only the labels, is left out, and pin_admin is written only under the condition below. The
// row is tied to its company through empresa_id, filled with the id that fromRow took from the
// company row.
Json TenantConfig::toRow() const {
    Json f = Json::object();
    f["empresa_id"] = id;
    f["nombre_empresa"] = nombreEmpresa;
    f["nombre_comercial"] = oNulo(nombreComercial);
    f["logo_url"] = oNulo(logoUrl);
    for (MedioPago m : MedioPago::todos()) f[m.columnaConfig()] = acepta(m);
    f["cuentas_bancarias"] = oNulo(cuentasBancarias);
    f["cif"] = oNulo(cif);
    f["direccion"] = oNulo(direccion);
    f["cp"] = oNulo(cp);
    f["poblacion"] = oNulo(poblacion);
    f["provincia"] = oNulo(provincia);
    f["telefono"] = oNulo(telefono);
    f["email"] = oNulo(email);
    f["mensaje_ticket"] = oNulo(mensajeTicket);
    f["mensaje_ticket_regalo"] = oNulo(mensajeTicketRegalo);
    f["texto_legal_partes"] = oNulo(textoLegalPartes);
    f["impresora_nombre"] = oNulo(impresoraNombre);
    f["impresora_tipo"] = impresoraTipo;
    f["impresora_comanda_nombre"] = oNulo(impresoraComandaNombre);
    f["impresora_comanda_tipo"] = impresoraComandaTipo;
    f["impresora_documentos_nombre"] = oNulo(impresoraDocumentosNombre);
    f["impresora_documentos_tipo"] = impresoraDocumentosTipo;
    f["modulo_tickets"] = moduloTickets;
    f["modulo_facturas"] = moduloFacturas;
    f["modulo_albaranes"] = moduloAlbaranes;
    f["modulo_presupuestos"] = moduloPresupuestos;
    f["modulo_proformas"] = moduloProformas;
    f["modulo_cierre_caja"] = moduloCierreCaja;
    f["modulo_presupuestos_capitulados"] = moduloPresupuestosCapitulados;
    f["modulo_clientes"] = moduloClientes;
    f["modulo_productos"] = moduloProductos;
    f["modulo_empleados"] = moduloEmpleados;
    f["modulo_informes"] = moduloInformes;
    f["modulo_agenda"] = moduloAgenda;
    f["modulo_control_horario"] = moduloControlHorario;
    f["modulo_ticket_regalo"] = moduloTicketRegalo;
    f["tipo_cierre_caja"] = tipoCierreCaja;
    f["tpv_pin_camareros"] = tpvPinCamareros;
    f["tpv_descuentos"] = tpvDescuentos;
    f["tpv_propinas"] = tpvPropinas;
    f["tpv_mesas"] = tpvMesas;
    f["tpv_codigo_busqueda"] = tpvCodigoBusqueda;
    f["mesas_interior"] = mesasInterior;
    f["mesas_terraza"] = mesasTerraza;
    f["tpv_impresora"] = tpvImpresora;
    f["tpv_cajon"] = tpvCajon;
    f["tpv_lector_codigos"] = tpvLectorCodigos;
    f["cliente_nombre"] = clienteNombre;
    f["cliente_apellidos"] = clienteApellidos;
    f["cliente_nombre_comercial"] = clienteNombreComercial;
    f["cliente_nif"] = clienteNif;
    f["cliente_email"] = clienteEmail;
    f["cliente_telefono1"] = clienteTelefono1;
    f["cliente_telefono2"] = clienteTelefono2;
    f["cliente_direccion"] = clienteDireccion;
    f["cliente_poblacion"] = clientePoblacion;
    f["cliente_cp"] = clienteCp;
    f["cliente_provincia"] = clienteProvincia;
    f["cliente_notas"] = clienteNotas;
    f["strip_ventas_dia"] = stripVentasDia;
    f["strip_num_tickets"] = stripNumTickets;
    f["strip_estado_caja"] = stripEstadoCaja;
    f["strip_facturas_pendientes"] = stripFacturasPendientes;
    f["strip_proxima_cita"] = stripProximaCita;
    f["strip_empleados_fichados"] = stripEmpleadosFichados;
    f["color_documentos"] = oNulo(colorDocumentos);
    f["modo_app"] = modoApp;
    f["tipo_negocio"] = tipoNegocio;
    // Leaves the key out altogether, rather than writing null, when the PIN is empty or
    // esPinEnClaro reports it as plain text.
    if (!pinAdmin.empty() && !esPinEnClaro(pinAdmin)) f["pin_admin"] = pinAdmin;
    f["serie_facturas"] = serieFacturas;
    f["serie_tickets"] = oNulo(serieTickets);
    f["regimen_fiscal"] = regimenFiscal;
    // Starts as an array so that a company without rates is written as [] and not as null, for
    // which fromRow would put in the defaults.
    Json tipos = Json::array();
    for (const TipoIva &t : tiposIva) tipos.push_back(t.toMap());
    f["tipos_iva"] = std::move(tipos);
    return f;
}

// Starts from a full copy, so settings not assigned below, such as moduloTickets, pass through
// unchanged. The first block covers optional texts and hands the current value to each change's
// own aplicar; the plain values after it go through the free function aplicar.
TenantConfig TenantConfig::copyWith(const Cambios &c) const {
    TenantConfig r = *this;
    r.nombreComercial = c.nombreComercial.aplicar(nombreComercial);
    r.logoUrl = c.logoUrl.aplicar(logoUrl);
    r.cuentasBancarias = c.cuentasBancarias.aplicar(cuentasBancarias);
    r.cif = c.cif.aplicar(cif);
    r.direccion = c.direccion.aplicar(direccion);
    r.cp = c.cp.aplicar(cp);
    r.poblacion = c.poblacion.aplicar(poblacion);
    r.provincia = c.provincia.aplicar(provincia);
    r.telefono = c.telefono.aplicar(telefono);
    r.email = c.email.aplicar(email);
    r.mensajeTicket = c.mensajeTicket.aplicar(mensajeTicket);
    r.mensajeTicketRegalo = c.mensajeTicketRegalo.aplicar(mensajeTicketRegalo);
    r.textoLegalPartes = c.textoLegalPartes.aplicar(textoLegalPartes);
    r.impresoraNombre = c.impresoraNombre.aplicar(impresoraNombre);
    r.impresoraComandaNombre = c.impresoraComandaNombre.aplicar(impresoraComandaNombre);
    r.impresoraDocumentosNombre = c.impresoraDocumentosNombre.aplicar(impresoraDocumentosNombre);

    r.nombreEmpresa = aplicar(c.nombreEmpresa, nombreEmpresa);
    // The payment media are changed one by one: formasCobro is indexed by valor(), and the present
    // setting is passed along as the current value.
    for (MedioPago m : MedioPago::todos())
        r.aceptar(m, aplicar(c.formasCobro[m.valor()], acepta(m)));
    r.impresoraTipo = aplicar(c.impresoraTipo, impresoraTipo);
    r.impresoraComandaTipo = aplicar(c.impresoraComandaTipo, impresoraComandaTipo);
    r.impresoraDocumentosTipo = aplicar(c.impresoraDocumentosTipo, impresoraDocumentosTipo);
    r.moduloControlHorario = aplicar(c.moduloControlHorario, moduloControlHorario);
    r.tpvMesas = aplicar(c.tpvMesas, tpvMesas);
    r.tpvCodigoBusqueda = aplicar(c.tpvCodigoBusqueda, tpvCodigoBusqueda);
    r.tpvCajon = aplicar(c.tpvCajon, tpvCajon);
    r.mesasInterior = aplicar(c.mesasInterior, mesasInterior);
    r.mesasTerraza = aplicar(c.mesasTerraza, mesasTerraza);
    // A change without a value keeps the current colour, so this route can set a colour but not
    // remove it.
    if (c.colorDocumentos) r.colorDocumentos = c.colorDocumentos;
    r.pinAdmin = aplicar(c.pinAdmin, pinAdmin);
    return r;
}

// A direccion "Calle Mayor 1", an absent cp, poblacion "Soria" and an empty provincia give "Calle
// Mayor 1, Soria", because the comma is added only before a part that follows another. The loop
// uses pointers to avoid copying the optionals.
std::string TenantConfig::direccionCompleta() const {
    std::string r;
    for (const auto *parte : {&direccion, &cp, &poblacion, &provincia}) {
        if (!*parte || (*parte)->empty()) continue;
        if (!r.empty()) r += ", ";
        r += **parte;
    }
    return r;
}

// Decides from modoApp and the module switches whether a section is available. Any mode other than
// "qxtaller" and "qxfacturacion" counts as a shop, including an unknown or empty text.
bool ofrece(const TenantConfig &c, Apartado a) {
    const bool tienda = c.modoApp != "qxtaller" && c.modoApp != "qxfacturacion";
    const bool oficina = c.modoApp == "qxfacturacion";
    switch (a) {
    // Office mode hides this section and the till tickets even if their module is switched on;
    // elsewhere the switch decides.
    case Apartado::cierresCaja:
        return !oficina && c.moduloCierreCaja;
    case Apartado::ticketsTpv:
        return !oficina && c.moduloTickets;
    // The switch matters only in a shop. With moduloAlbaranes off, "qxtpv" hides the delivery
    // notes while "qxtaller" and "qxfacturacion" still show them.
    case Apartado::albaranes:
        return !tienda || c.moduloAlbaranes;
    case Apartado::proformas:
        return !tienda || c.moduloProformas;
    case Apartado::presupuestosCapitulados:
        return !tienda || c.moduloPresupuestosCapitulados;
    case Apartado::informesTecnicos:
        return !tienda;
    case Apartado::partesReparacion:
        return c.modoApp == "qxtaller";
    case Apartado::ventaMostrador:
    case Apartado::comandas:
        return !oficina;
    // Depends on its switch alone, whatever the mode.
    case Apartado::controlHorario:
        return c.moduloControlHorario;
    case Apartado::consultaDocumentos:
        return !tienda;
    case Apartado::nuevoDocumento:
        return oficina;
    }
    // A section with no case above is offered in all modes; one that should be restricted needs
    // its own case.
    return true;
}

}  // namespace qx
