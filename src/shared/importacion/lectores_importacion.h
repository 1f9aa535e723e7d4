#pragma once
// Turning a filled template's first sheet into typed rows, one reader per kind.
//
// Columns are found by their header in the first row of the sheet (case, accents, blanks
// and the " *" of required columns ignored), so columns moved, left out when optional,
// or added do not shift any value. A sheet without the header of one of its kind's
// required columns, or with one header twice, is refused as a whole (ErrorPlantilla,
// naming the column): nothing of it is read.
//
// Rows are read from the fourth row of the sheet (the first three hold the header, the
// notes and the example) to its last row. A row with nothing in the template's columns
// is skipped. A row 3 that no longer holds the template's example is reported, as it is
// not read. An empty optional cell takes its field's default. Every other fault makes
// the row an error: the row is left out and the error names its sheet row, its column
// and why, so nothing is read as a silent 0, 21, "Sin nombre" or "now":
//   - a required field that is empty, or a formula stored without its result;
//   - a value the field cannot take: an amount that is not one ("1.250,50x"), an
//     impossible date (31/02/2024), a VAT rate the company does not sell with (15);
//   - a row that repeats an earlier one of the file («repetida en el archivo (fila N)»),
//     or that gives an earlier one's number, tax number or bar code to something else.
// The rows read are those the import writes: the summary and the total count them only.

#include "shared/importacion/lector_xlsx.h"
#include "shared/models/cliente.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

enum class TipoImportacion {
    clientes,
    articulos,
    albaranes,
    presupuestos,
    facturas,
    ticketsTpv,
    cierres
};

struct FilaArticulo {
    std::string nombre;
    std::optional<std::string> descripcion;
    double precio = 0;  // VAT included
    double iva = 21;
    std::string familia = "General";
    std::optional<std::string> codigoBarras;
    bool precioEditable = false;
    bool descripcionEditable = false;
};

struct FilaAlbaran {
    std::string numero;
    QDateTime fecha;
    std::optional<QDateTime> fechaVencimiento;
    std::string clienteNombre;
    double descuento = 0;  // % for information only
    double baseImponible = 0;
    double total = 0;
    double iva = 21;
    std::optional<std::string> metodoCobro;
    std::string nombre;  // the concept
    std::optional<std::string> notas;
    std::string serie = "A";
    qint64 numeroCorrelativo = 0;
};

struct FilaPresupuesto {
    std::string numero;
    QDateTime fecha;
    std::optional<QDateTime> fechaVencimiento;
    double total = 0;
    double iva = 21;
    std::optional<std::string> metodoCobro;
    std::string nombre;
    std::optional<std::string> notas;
    std::vector<std::string> tiposDestino;  // "albaran", "proforma", "factura", in that order
    bool convertido = false;
    std::string serie = "P";
    qint64 numeroCorrelativo = 0;
};

struct FilaFactura {
    std::string numero;
    QDateTime fecha;
    std::optional<QDateTime> fechaVencimiento;
    std::optional<QDateTime> fechaCobro;  // present: paid
    std::string clienteNombre;
    std::string clienteNif;                // canonical form (Cliente::nifCanonico)
    std::optional<std::string> clienteId;  // the client identity of the clients reader
    double total = 0;
    double iva = 21;
    std::optional<std::string> metodoCobro;
    std::string nombre;
    std::optional<std::string> notas;
    std::string serie = "F";
    qint64 numeroCorrelativo = 0;
};

struct FilaTicketTPV {
    std::string numero;
    QDateTime fechaHora;
    std::string nombre;
    double total = 0;
    double iva = 21;
    std::string metodoPago = "efectivo";
    std::optional<std::string> operadorNombre;
    std::string serie = "T";
    qint64 numeroCorrelativo = 0;
};

struct FilaCierre {
    QDateTime cerradaEn;
    std::optional<QDateTime> abiertaEn;
    double totalVentas = 0;
    qint64 numTickets = 0;
    double efectivo = 0;
    double tarjeta = 0;
    double transferencia = 0;
    std::optional<std::string> operadorNombre;
    std::optional<std::string> cierreNombre;
};

// A row left out: its sheet row (1 = the header row), the header of the column at fault
// and why.
struct ErrorFila {
    int fila = 0;
    QString columna;
    QString motivo;
    // "Fila 5 · IMPORTE: «1.250,50x» no es un importe válido"
    QString texto() const;
};

// What a reader gives the wizard and the import: the rows of its kind (only that kind's
// list is filled), the highest correlative per serie (documents and tickets), the
// summary and amount texts, and the rows left out.
struct ResultadoParseado {
    TipoImportacion tipo = TipoImportacion::clientes;
    std::vector<Cliente> clientes;
    std::vector<FilaArticulo> articulos;
    std::vector<FilaAlbaran> albaranes;
    std::vector<FilaPresupuesto> presupuestos;
    std::vector<FilaFactura> facturas;
    std::vector<FilaTicketTPV> tickets;
    std::vector<FilaCierre> cierres;
    std::optional<std::map<std::string, qint64>> maximos;
    QString resumen;
    std::optional<QString> importe;
    std::vector<ErrorFila> errores;

    // Number of rows read (of the filled list).
    int numFilas() const;
};

// A sheet that is not a template of its kind: its text names the column at fault.
class ErrorPlantilla : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The VAT rates a company sells with when it has set none of its own: 21, 10, 4 and 0.
std::vector<double> tiposIvaVenta();

// `empresaId` makes the clients' and invoices' client identity; `ahora` is the clients'
// registration time; `tiposIva` are the VAT rates the company sells with, the only ones
// a row may carry. Throws ErrorPlantilla (above).
// `progreso` (optional) is called every few rows with the share of them read, 0 to 1;
// what it throws stops the reading and reaches the caller.
ResultadoParseado leerPlantilla(TipoImportacion tipo, const HojaXlsx &hoja,
                                const std::string &empresaId, const QDateTime &ahora,
                                const std::vector<double> &tiposIva = tiposIvaVenta(),
                                const std::function<void(double)> &progreso = {});

// The id of an imported record: the version-5 UUID (URL namespace) of company, kind and
// `clave`, the text that tells the record apart from every other of its kind.
std::string idImportado(const std::string &empresaId, std::string_view tipo,
                        const std::string &clave);
// Those texts, made of the whole row where no number or code names it, so that two rows
// of the file that differ in anything never share an id: an article's bar code, or its
// name with the rest of it; a client's data (one with a tax number takes the id of
// idClienteImportado); a closing's time with the rest of it.
std::string claveArticulo(const FilaArticulo &a);
std::string claveClienteSinNif(const Cliente &c);
std::string claveCierre(const FilaCierre &c);

// The pieces the readers share, exposed for their tests.
// A date as the templates take it: "dd/mm/yyyy", "dd-mm-yyyy", "dd/mm/yyyy HH:MM[:SS]",
// "dd HH:MM:SS/mm/yyyy", or ISO 8601 (what a date cell reads as). Local time unless the
// text carries a zone; a time the clocks skip or repeat is read as horaLocal does.
struct LecturaFecha {
    enum class Estado { vacia, valida, ilegible, imposible } estado = Estado::vacia;
    QDateTime valor;
};
LecturaFecha leerFechaPlantilla(const QString &texto);

// (correlative number, serie) of a document or ticket number; the correlative is none
// when its digits do not fit a 64-bit integer.
struct SerieCorrelativo {
    std::optional<qint64> correlativo;
    std::string serie;
};
SerieCorrelativo detectarSerieCorrelativo(const QString &numero, const std::string &porDefecto);

std::string normalizarMetodoPago(const QString &texto);
bool esSi(const QString &texto);

// The identity an imported client takes: the version-5 UUID of company id, ":" and the
// canonical tax number; none without a tax number.
std::optional<std::string> idClienteImportado(const std::string &empresaId, const QString &nif);

// The preview table of at most `maximo` rows: headers and the cells of each row.
struct TablaVistaPrevia {
    QStringList cabeceras;
    std::vector<QStringList> filas;
};
TablaVistaPrevia vistaPrevia(const ResultadoParseado &r, int maximo);

}  // namespace qx
