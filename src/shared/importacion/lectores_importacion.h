#pragma once
// Turning a filled template's first sheet into typed rows, one reader per kind.
//
// Rows are read from the fourth row of the sheet (the first three hold the header, the
// notes and the example) to its last row, columns by position. A row whose key column
// (A; B for till closings) is empty is skipped. An empty optional cell takes its
// field's default. A cell that holds something the field cannot take — an amount that is
// not one ("1.250,50x"), an impossible date (31/02/2024), a required date that is missing
// or unreadable, a VAT rate out of range — makes the row an error: the row is left out
// and the error names its sheet row, its column and why, so nothing is read as a silent
// 0, 21 or "now".

#include "shared/importacion/lector_xlsx.h"
#include "shared/models/cliente.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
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
    std::string clienteNombre = "Sin nombre";
    double descuento = 0;  // % for information only
    double baseImponible = 0;
    double total = 0;
    double iva = 21;
    std::optional<std::string> metodoCobro;
    std::string nombre = "Importado";  // the concept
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
    std::string nombre = "Importado";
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
    std::string clienteNombre = "Sin nombre";
    std::string clienteNif;                // canonical form (Cliente::nifCanonico)
    std::optional<std::string> clienteId;  // the client identity of the clients reader
    double total = 0;
    double iva = 21;
    std::optional<std::string> metodoCobro;
    std::string nombre = "Importado";
    std::optional<std::string> notas;
    std::string serie = "F";
    qint64 numeroCorrelativo = 0;
};

struct FilaTicketTPV {
    std::string numero;
    QDateTime fechaHora;
    std::string nombre = "Importado";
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

// `empresaId` makes the clients' and invoices' client identity; `ahora` is the clients'
// registration time.
ResultadoParseado leerPlantilla(TipoImportacion tipo, const HojaXlsx &hoja,
                                const std::string &empresaId, const QDateTime &ahora);

// The pieces the readers share, exposed for their tests.
// A date as the templates take it: "dd/mm/yyyy", "dd-mm-yyyy", "dd/mm/yyyy HH:MM[:SS]",
// "dd HH:MM:SS/mm/yyyy", or ISO 8601 (what a date cell reads as). Local time unless the
// text carries a zone.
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

// "1,250.50 €": the importer's amount text (comma grouping, decimal point).
QString textoImporteImportacion(double valor);

// The preview table of at most `maximo` rows: headers and the cells of each row.
struct TablaVistaPrevia {
    QStringList cabeceras;
    std::vector<QStringList> filas;
};
TablaVistaPrevia vistaPrevia(const ResultadoParseado &r, int maximo);

}  // namespace qx
