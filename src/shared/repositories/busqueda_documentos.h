#pragma once
// The document search (DocumentoRepository::buscar): what one search asks the backend
// and how the rows come back as result items.
//
// The text is matched on the backend (ilike, with the user's text escaped) before the
// row limit, so an old document is found by its client or number however many newer
// ones there are. The query builder has no "or" across columns, so each searched
// column gets its own query with the same company, type, dates, order and limit; the
// union of those answers holds the newest rows of every column, hence the newest rows
// of the union. Budget numbers are integers and can't be matched as text on the
// backend: a text that reads as a whole budget number ("7", "PC-0007") asks for that
// number, and the newest budgets are still checked for a partial number.

#include "core/backend/query.h"
#include "core/util/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace qx {

// One result row (a document or a chaptered budget).
struct DocItem {
    std::string id;
    std::string tipo;             // document type; "capitulado" for a budget
    QString numero;               // "PC-0007" for a budget
    QString cliente;              // may be the budget's title
    QDateTime fecha;              // UTC
    std::optional<double> total;  // documents only
    std::optional<std::string> estadoCobro;
    QString titulo;  // budgets only (searched, not shown)
};

namespace consulta {

inline constexpr long long kLimiteConsulta = 100;
inline constexpr int kMaxResultados = 50;

struct Filtros {
    std::optional<std::string> tipo;  // none: every type
    std::optional<QDate> desde;
    std::optional<QDate> hasta;
    QString texto;  // as typed
};

// The texts of the documentos and presupuestos_capitulados columns read.
inline constexpr const char *kColumnasDocumentos =
    "id, tipo, numero, cliente_nombre, fecha, total, estado, estado_cobro";
inline constexpr const char *kColumnasPresupuestos =
    "id, numero, titulo, cliente_nombre, fecha, estado";

// The local day's first and last instant, in UTC ISO-8601 (the stored form of `fecha`).
std::string inicioDia(const QDate &dia);
std::string finDia(const QDate &dia);

// An ilike pattern that finds `texto` anywhere in a column. \, % and _ are escaped;
// * (a wildcard in the REST syntax) is sent as _ and the rows are checked afterwards.
std::string patronContiene(const QString &texto);

// The whole budget number a text names: "7", "0007", "pc-7", "PC-0007"; none otherwise.
std::optional<long long> numeroPresupuesto(const QString &texto);

// The queries of one search; empty when the type leaves that table out.
std::vector<Query> consultasDocumentos(const std::string &empresaId, const Filtros &f);
std::vector<Query> consultasPresupuestos(const std::string &empresaId, const Filtros &f);

// Rows to items. Throw std::runtime_error on a row without id or a readable fecha.
DocItem itemDeDocumento(const Json &fila);
DocItem itemDePresupuesto(const Json &fila);

// Whether an item holds `texto` (trimmed, any case): a document in its client or
// number, a budget in its client, its "PC-" number or its title. Empty text: true.
bool contieneTexto(const DocItem &item, const QString &texto);

// The union of the answers (one item per id), filtered by the text, newest first,
// cut to kMaxResultados.
std::vector<DocItem> combinar(std::vector<DocItem> items, const QString &texto);

}  // namespace consulta

}  // namespace qx
