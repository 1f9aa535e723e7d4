#pragma once
// The company's settings: one `config` row per company plus three columns of its
// `empresas` row. Read once at sign-in, held by the session, replaced by a copy after
// every settings save; the program never inserts a config row.

#include "core/util/json.h"
#include "shared/models/copia.h"
#include "shared/models/medio_pago.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// One VAT type of the company (an item of config.tipos_iva).
struct TipoIva {
    std::string nombre;
    double porcentaje = 0;  // percent

    static TipoIva fromMap(const Json &mapa);
    Json toMap() const;
    bool operator==(const TipoIva &) const = default;
};

// The definition of one extra client field (an item of config.custom_fields). All six
// keys of the item are type-checked; only the label is kept.
struct CustomField {
    std::string label;

    static CustomField fromMap(const Json &mapa);
    bool operator==(const CustomField &) const = default;
};

// A value, never changed in place: a change is a copy (copyWith).
struct TenantConfig {
    std::string id;
    std::string nombreEmpresa;
    std::optional<std::string> nombreComercial;
    std::optional<std::string> logoUrl;
    std::optional<std::string> cuentasBancarias;
    std::optional<std::string> cif;
    std::optional<std::string> direccion;
    std::optional<std::string> cp;
    std::optional<std::string> poblacion;
    std::optional<std::string> provincia;
    std::optional<std::string> telefono;
    std::optional<std::string> email;
    std::optional<std::string> mensajeTicket;
    std::optional<std::string> mensajeTicketRegalo;
    std::optional<std::string> textoLegalPartes;
    std::optional<std::string> impresoraNombre;
    std::string impresoraTipo = "pdf";
    std::optional<std::string> impresoraComandaNombre;
    std::string impresoraComandaTipo = "pdf";
    std::optional<std::string> impresoraDocumentosNombre;
    std::string impresoraDocumentosTipo = "pdf";
    bool moduloTickets = true;
    bool moduloFacturas = true;
    bool moduloAlbaranes = false;
    bool moduloPresupuestos = false;
    bool moduloProformas = false;
    bool moduloCierreCaja = true;
    bool moduloPresupuestosCapitulados = false;
    bool moduloClientes = true;
    bool moduloProductos = true;
    bool moduloEmpleados = false;
    bool moduloInformes = true;
    bool moduloAgenda = false;
    bool moduloControlHorario = false;
    bool moduloTicketRegalo = false;
    std::string tipoCierreCaja = "turno";
    bool tpvPinCamareros = false;
    bool tpvDescuentos = true;
    bool tpvPropinas = false;
    bool tpvMesas = false;
    bool tpvCodigoBusqueda = false;
    std::int64_t mesasInterior = 0;
    std::int64_t mesasTerraza = 0;
    bool tpvImpresora = false;
    bool tpvCajon = false;
    bool tpvLectorCodigos = false;
    bool clienteNombre = true;
    bool clienteApellidos = true;
    bool clienteNombreComercial = false;
    bool clienteNif = false;
    bool clienteEmail = true;
    bool clienteTelefono1 = true;
    bool clienteTelefono2 = false;
    bool clienteDireccion = false;
    bool clientePoblacion = false;
    bool clienteCp = false;
    bool clienteProvincia = false;
    bool clienteNotas = true;
    bool stripVentasDia = true;
    bool stripNumTickets = true;
    bool stripEstadoCaja = true;
    bool stripFacturasPendientes = false;
    bool stripProximaCita = false;
    bool stripEmpleadosFichados = false;
    std::vector<CustomField> customFields;
    std::optional<std::string> colorDocumentos;  // "#" and six upper-case hex digits
    std::string modoApp = "qxtpv";               // "qxtpv", "qxtaller" or "qxfacturacion"
    std::string tipoNegocio = "otros";
    // Stored form, or plain digits (see pin_almacenado.h); empty while the company has
    // none: no PIN opens it, and the administrator is asked to set one.
    std::string pinAdmin;
    std::string serieFacturas = "F";
    std::optional<std::string> serieTickets;
    std::string regimenFiscal = "general";
    std::vector<TipoIva> tiposIva = tiposIvaPorDefecto();

    bool operator==(const TenantConfig &) const = default;

    // Whether the company takes payments by `medio` (its switch in the settings), and
    // setting that switch. Each switch reads and writes the method's own column of the
    // config row (MedioPago::columnaConfig) and starts at its default.
    bool acepta(MedioPago medio) const { return formasCobro_[medio.valor()]; }
    void aceptar(MedioPago medio, bool si) { formasCobro_[medio.valor()] = si; }
    // The methods the company takes, in the reports' order; efectivo alone when none is on
    // (a sale can always be paid in cash).
    std::vector<MedioPago> mediosOfrecidos() const;

    // "General" 21, "Reducido" 10, "Superreducido" 4, "Exento" 0.
    static std::vector<TipoIva> tiposIvaPorDefecto();

    // The settings before any sign-in and after sign-out: company "Mi negocio", every
    // other member at its default, no administrator PIN.
    static TenantConfig porDefecto();

    // Builds the record from the company's config row and its empresas row (maps from
    // column to value). A missing column and a null read alike; `config` may be empty
    // (or null), and then every member takes its default. A value of the wrong type
    // raises ErrorTipo; nothing is converted but whole numbers read as VAT rates.
    static TenantConfig fromRow(const Json &config, const Json &empresa);

    // The config row this record stands for (empresa_id = id), for the columns the
    // record holds. Left out: the three empresas columns, nombre_fiscal, custom_fields
    // (the record keeps only each field's label, so writing them back would lose the
    // rest), and pin_admin while it holds a PIN in plain form (a PIN is never written
    // in clear; the column keeps what it had).
    Json toRow() const;

    // The members the settings screens change. In the first group `qx::nulo` clears the
    // member; in the second a left-out (or std::nullopt) argument keeps it, so those
    // members cannot be cleared by a copy (colorDocumentos included).
    struct Cambios {
        Opcional<std::string> nombreComercial;
        Opcional<std::string> logoUrl;
        Opcional<std::string> cuentasBancarias;
        Opcional<std::string> cif;
        Opcional<std::string> direccion;
        Opcional<std::string> cp;
        Opcional<std::string> poblacion;
        Opcional<std::string> provincia;
        Opcional<std::string> telefono;
        Opcional<std::string> email;
        Opcional<std::string> mensajeTicket;
        Opcional<std::string> mensajeTicketRegalo;
        Opcional<std::string> textoLegalPartes;
        Opcional<std::string> impresoraNombre;
        Opcional<std::string> impresoraComandaNombre;
        Opcional<std::string> impresoraDocumentosNombre;

        std::optional<std::string> nombreEmpresa;
        // The payment switches, by method (left-out ones keep theirs).
        void aceptar(MedioPago medio, bool si) { formasCobro[medio.valor()] = si; }
        std::array<std::optional<bool>, MedioPago::cuantos> formasCobro;
        std::optional<std::string> impresoraTipo;
        std::optional<std::string> impresoraComandaTipo;
        std::optional<std::string> impresoraDocumentosTipo;
        std::optional<bool> moduloControlHorario;
        std::optional<bool> tpvMesas;
        std::optional<bool> tpvCodigoBusqueda;
        std::optional<bool> tpvCajon;
        std::optional<std::int64_t> mesasInterior;
        std::optional<std::int64_t> mesasTerraza;
        std::optional<std::string> colorDocumentos;
        std::optional<std::string> pinAdmin;
    };
    TenantConfig copyWith(const Cambios &c = {}) const;

    // direccion, cp, poblacion and provincia, without the empty ones, joined by ", ".
    std::string direccionCompleta() const;

private:
    // One switch per method, at the method's value.
    std::array<bool, MedioPago::cuantos> formasCobro_ = formasCobroPorDefecto();
    static std::array<bool, MedioPago::cuantos> formasCobroPorDefecto();
};

// The parts of the program that depend on what kind of business the company is (its
// `modoApp`) and on the modules it switched on: a bar is not offered a workshop's papers,
// an invoicing office has no till.
enum class Apartado {
    cierresCaja,              // till closings and their history (workshop periods too)
    ticketsTpv,               // the till's tickets and their history
    albaranes,                // delivery notes
    proformas,                // pro-forma invoices
    presupuestosCapitulados,  // budgets by chapters
    informesTecnicos,         // technical reports of a repair
    partesReparacion,         // repair orders and their legal conditions
    ventaMostrador,           // the counter's point of sale and its sales menu
    comandas,                 // orders taken at the tables (the waiter screen)
    controlHorario,           // the time clock, its shifts and their reports
    consultaDocumentos,       // the search of every stored document
    nuevoDocumento,           // the menu that starts any kind of document
};

// Whether the company described by `c` is offered `a`: a point of sale ("qxtpv") gets the
// documents of a works or office business only when their module is on; an invoicing
// office ("qxfacturacion") has no till and takes no orders at tables; repair orders are a
// workshop's ("qxtaller"); the document search is a workshop's and an office's, the
// new-document menu an office's; the time clock follows its module.
bool ofrece(const TenantConfig &c, Apartado a);

}  // namespace qx
