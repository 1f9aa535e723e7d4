#pragma once
// The rules of the document editor that need no screen: the working line with its
// arithmetic, the linked prices without and with VAT, the totals with their VAT groups,
// the lock and delete rules, the collection rules, the series candidates and the tax id
// of the quick client. Everything here is plain values; the editor's controller and its
// widgets use them, and the tests drive them through tables of cases.

#include "shared/models/cliente.h"
#include "shared/models/documento.h"
#include "shared/models/producto.h"
#include "shared/models/qx_user.h"
#include "shared/models/serie_fact.h"
#include "shared/models/tenant_config.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace qx::documentos {

// "/documentos/facturas", ... the list of the type.
QString rutaLista(TipoDocumento tipo);
// "F", "P", "A", "FP", "IT".
QString insigniaTipo(TipoDocumento tipo);
// The type's colour as #rrggbb.
QString colorTipo(TipoDocumento tipo);
// The type named by a route segment; any other text is an invoice.
TipoDocumento tipoDeRuta(const QString &segmento);

// One line being edited.
struct LineaEditable {
    std::string productoId;  // "manual" for a line typed by hand
    std::string nombre;
    std::optional<std::string> descripcion;
    double precio = 0;  // unit price without VAT
    double cantidad = 1;
    double descuento = 0;  // percent
    double iva = 21;       // percent
    std::string unidad = "ud.";
    bool precioEditable = true;
    // The price with VAT a line carries from an amount charged or agreed with VAT
    // included (LineaDocumento::precioConIva): kept as it stands until the line's price
    // or VAT rate is typed over.
    std::optional<double> precioConIva;

    // precio × cantidad × (1 − descuento / 100), unrounded.
    double base() const;
    // base × iva / 100, unrounded.
    double cuotaIva() const;
    // The line with VAT: from the carried price with VAT when there is one, else
    // base + cuotaIva; unrounded.
    double total() const;

    static LineaEditable desdeLinea(const LineaDocumento &linea);
    // The product's price includes VAT: the line's net price is precio ÷ (1 + iva / 100).
    static LineaEditable desdeProducto(const Producto &producto);
    static LineaEditable manual();
    LineaDocumento aLinea() const;
};

// One VAT rate of the document: the bases and VAT amounts of its lines.
struct GrupoIva {
    double iva = 0;
    double base = 0;
    double cuota = 0;
    bool operator==(const GrupoIva &) const = default;
};

struct TotalesEditor {
    double subtotal = 0;
    double totalIva = 0;
    double total = 0;
    std::vector<GrupoIva> grupos;  // by rate, lowest first
    // Each line with VAT as its row shows it: rounded so the rows add up to `total`
    // (DesgloseIva::importesConIva).
    std::vector<double> importesConIva;
};
// The lines' VAT breakdown (DesgloseIva), as the repository stores and the PDF prints it.
TotalesEditor calcularTotales(const std::vector<LineaEditable> &lineas);

// A typed quantity or price: one reader for every typed number. None when it does not
// read (the caller keeps what it had).
std::optional<double> leerNumeroLinea(const QString &texto);
// A quantity or net price as its input shows it: the number stored, in the Spanish form,
// with every decimal it has (formatearCifraCompleta): "12", "8,50", "28,9256". The input
// writes back only what is typed: a line saved untouched keeps its stored number.
QString textoNumeroLinea(double valor);

// The net and gross price inputs of a line, linked: a typed change of one rewrites the
// other; nothing else does (moving the caret is not a change). The gross shows the
// carried price with VAT when there is one, else net × (1 + iva / 100) with two decimals
// (halves away from zero), both in the Spanish form.
class PrecioVinculado {
public:
    PrecioVinculado(double neto, double iva, std::optional<double> bruto = std::nullopt);

    const QString &textoNeto() const { return neto_; }
    const QString &textoBruto() const { return bruto_; }
    double iva() const { return iva_; }

    // The net text typed: the gross follows; answers the net price read (none when the
    // text does not read, and then nothing changes).
    std::optional<double> teclearNeto(const QString &texto);
    // The gross text typed: the net follows (shown unrounded); answers the net price
    // unrounded, gross ÷ (1 + iva / 100).
    std::optional<double> teclearBruto(const QString &texto);
    // A new VAT rate: the line's net price stays and the gross follows it (from the
    // unrounded net, not from the two decimals shown). Nothing is answered.
    void cambiarIva(double iva, double netoActual);

private:
    QString neto_;
    QString bruto_;
    double iva_;
};

// Whether the document may no longer enter edit mode: converted into an invoice, or
// signed with a VeriFactu record.
bool bloqueado(const std::optional<Documento> &documento);
// Whether the editor offers deletion: a stored quote, delivery note, pro-forma invoice
// or technical report that has not been converted.
bool eliminable(const std::optional<Documento> &documento);
// The conversion targets still open for the document.
std::vector<TipoDocumento> conversiones(TipoDocumento tipo,
                                        const std::optional<Documento> &documento);
// Whether an employee of this role may delete documents (checked at the moment of the
// action).
bool rolPuedeEliminar(const std::optional<QXUser> &empleado);

// The active series of a type, in the order given.
std::vector<SerieFact> seriesDelTipo(const std::vector<SerieFact> &series, TipoDocumento tipo);

// The collection of an invoice as it will be stored.
struct Cobro {
    EstadoCobro estado = EstadoCobro::pendiente;
    double importe = 0;
    std::optional<QDateTime> fecha;
    std::optional<std::string> metodo;
};
// "Pendiente" stores 0 with no date and no method; "Parcial" needs a typed amount with
// 0 < amount < total (in cents); "Cobrado" is the whole total. Negative amounts and text
// that does not read are refused with the text to show; never read as 0.
struct ValidacionCobro {
    std::optional<Cobro> cobro;
    QString error;
};
ValidacionCobro validarCobro(EstadoCobro estado, const QString &importeTecleado, double total,
                             const QDateTime &fecha, const std::string &metodo);
// "Pendiente", "Parcial", "Cobrada" (any other state shows as "Pendiente").
QString etiquetaEstadoCobro(EstadoCobro estado);
QString colorEstadoCobro(EstadoCobro estado);

// A tax id as stored: trimmed, upper case, without blanks or dashes.
std::string normalizarNif(const QString &nif);

// What the quick-client dialog collects.
struct DatosClienteRapido {
    QString nombre;
    QString nombreComercial;
    QString nif;
    QString telefono;
    QString email;
    QString direccion;
};
// The error to show under the tax id ("" when it is empty or valid once normalised).
QString errorNif(const QString &nif);
// Whether the dialog may create: a name that is not blank and no tax-id error.
bool clienteRapidoValido(const DatosClienteRapido &datos);
// The record the dialog stores (new random id, tax id normalised, texts trimmed).
Cliente clienteRapido(const DatosClienteRapido &datos);

}  // namespace qx::documentos
