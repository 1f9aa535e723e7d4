#pragma once
// What the documents list and the invoice report read and compute, without widgets:
// their row reader (rectifying and negative invoices read as returned), the load of one
// type for a period and a series, the series offered, the search, the report's totals
// and its month groups.
//
// A document stored without a series belongs to its type's default series ("F" for
// invoices, the type's numbering code): the series offered name it so, and choosing that
// series also brings the documents stored without one.

#include "core/backend/backend.h"
#include "core/util/filtro_periodo.h"
#include "shared/models/documento.h"
#include "shared/repositories/pagina_lista.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace qx {

namespace listados {

// A `documentos` row as the lists read it: "devuelta" when the row is a rectifying
// invoice or its total is below 0, whatever `estado_cobro` holds; a state naming none of
// the four reads as "pendiente". A row that does not read raises.
Documento fromRow(const Json &fila);

// The default series of a type: its numbering code ("F", "P", "A", "FP", "IT").
std::string serieDefecto(TipoDocumento tipo);
// The series a document belongs to: its own, or the default one when it has none.
std::string serieDe(const Documento &d);
// Whether `d` belongs to the chosen series (none: every series).
bool enSerie(const Documento &d, const std::optional<std::string> &serie);

// The loaded documents whose number or client name contains the trimmed search text,
// case ignored; all of them for an empty text. Order kept.
std::vector<Documento> filtrar(const std::vector<Documento> &docs, const QString &busqueda);

struct TotalesInforme {
    double facturado = 0;  // Σ total
    double cobrado = 0;    // Σ montoCobrado of collected and partly collected invoices
    double pendiente = 0;  // pending: total; partial: total − collected
    double base = 0;       // Σ subtotal
    double iva = 0;        // Σ totalIva
    int facturas = 0;
};
TotalesInforme totalesInforme(const std::vector<Documento> &facturas);

// One month of the report: "marzo 2025" and its invoices, in the order given.
struct GrupoMes {
    QString clave;  // "marzo 2025" (es_ES, local date)
    std::vector<Documento> documentos;
    double total = 0;
    QString titulo() const { return clave.toUpper(); }
    // "3 facturas  -  1.234,50 €" (the same wording for one).
    QString resumen() const;
};
std::vector<GrupoMes> gruposPorMes(const std::vector<Documento> &docs);

// The reads of one company's documents of one type.
class ListadoDocumentosRepository {
public:
    ListadoDocumentosRepository(Backend &backend, std::string empresaId, TipoDocumento tipo)
        : backend_(backend), empresaId_(std::move(empresaId)), tipo_(tipo) {}

    // The documents of the period (none: porFecha without range, no query) and series,
    // newest first. Failures reach the caller.
    QCoro::Task<std::vector<Documento>> cargar(std::optional<LimitesPeriodo> limites,
                                               std::optional<std::string> serie);
    // One page of the documents of the period, series and search (number or client
    // name), newest first. Choosing the default series also brings the documents stored
    // without one. Failures reach the caller.
    QCoro::Task<PaginaLista<Documento>> pagina(FiltroLista filtro,
                                               std::optional<PosicionLista> tras,
                                               int tamano = paginas::tamanoPagina);
    // Every document the pages of `filtro` hold (for the report).
    QCoro::Task<std::vector<Documento>> todos(FiltroLista filtro);
    // The series in use, the default one for documents without one, sorted by text;
    // read without going through every document.
    QCoro::Task<std::vector<std::string>> series();
    // The years the period filter offers (never fails).
    QCoro::Task<std::vector<int>> anios(int anioActual);

private:
    Backend &backend_;
    std::string empresaId_;
    TipoDocumento tipo_;
};

}  // namespace listados

}  // namespace qx
