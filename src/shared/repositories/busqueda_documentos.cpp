/*
 * Turns one search into several backend queries, awaits them one after another and merges the rows
 * into a single list. The document queries go first and the budget queries after them, and a
 * query's position decides which reader turns its rows into items. The backend may match more
 * loosely than the text typed, so combinar checks every item again before it drops repeats, sorts
 * and cuts. An answer that is not a list, or a row that cannot be read, throws and ends the whole
 * search without a partial result.
 */
#include "shared/repositories/busqueda_documentos.h"

#include "shared/repositories/documento_repository.h"

#include "core/util/fechas.h"
#include "core/util/json_lectura.h"

#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace qx {

namespace {

// Pads to at least four digits and never cuts: 7 gives "PC-0007", 12345 gives "PC-12345".
QString numeroCapitulado(long long numero) {
    return QStringLiteral("PC-") + QString::number(numero).rightJustified(4, QLatin1Char('0'));
}

// The same company, type and date conditions, order and limit for every query.
Query base(const char *tabla, const char *columnas, const std::string &empresaId,
           const consulta::Filtros &f, bool conTipo) {
    Query q(tabla, columnas);
    q.eq("empresa_id", empresaId);
    // Budgets skip this condition: the columns read from their table include no tipo, and
    // consultasPresupuestos has already decided whether the type lets them in.
    if (conTipo && f.tipo) q.eq("tipo", *f.tipo);
    // Both ends are inclusive, so the same day in desde and hasta covers that whole day.
    if (f.desde) q.gte("fecha", consulta::inicioDia(*f.desde));
    if (f.hasta) q.lte("fecha", consulta::finDia(*f.hasta));
    q.orderBy("fecha", false).limitTo(consulta::kLimiteConsulta);
    return q;
}

// Used for the queries and for the later check in memory, so both work from the same text. A text
// of spaces only becomes empty and counts as no text.
QString textoBuscado(const QString &texto) { return texto.trimmed().toLower(); }

DocItem leerComun(const Json &fila) {
    DocItem item;
    auto id = leerTexto(fila, "id");
    if (!id || id->empty()) throw std::runtime_error("fila sin id");
    item.id = *id;
    // The date is required because combinar sorts by it and the cut depends on that order.
    auto fecha = leerFecha(fila, "fecha");
    if (!fecha || !fecha->isValid()) throw std::runtime_error("fila sin fecha");
    item.fecha = fecha->toUTC();
    return item;
}

QString texto(const Json &fila, std::string_view clave) {
    return QString::fromStdString(leerTexto(fila, clave, ""));
}

}  // namespace

namespace consulta {

// The day is read in the machine's time zone: at UTC+2, 10 May starts at 22:00 UTC on 9 May.
std::string inicioDia(const QDate &dia) {
    return fechaIsoUtc(QDateTime(dia, QTime(0, 0), Qt::LocalTime));
}

std::string finDia(const QDate &dia) {
    return fechaIsoUtc(QDateTime(dia, QTime(23, 59, 59, 999), Qt::LocalTime));
}

// For example, 50%_a* becomes %50\%\_a_%. The unescaped _ accepts any one character, so a*b also
// brings rows with "axb", which contieneTexto then drops.
std::string patronContiene(const QString &texto) {
    QString patron = QStringLiteral("%");
    for (QChar c : texto) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
            patron += QLatin1Char('\\');
            patron += c;
        } else if (c == QLatin1Char('*')) {
            patron += QLatin1Char('_');
        } else {
            patron += c;
        }
    }
    patron += QLatin1Char('%');
    return patron.toStdString();
}

// The limit of 12 digits keeps the value well inside a long long; a longer run of digits gives
// none, as does a partial form such as "pc-".
std::optional<long long> numeroPresupuesto(const QString &texto) {
    static const QRegularExpression forma(QStringLiteral("^(?:pc-)?([0-9]{1,12})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = forma.match(texto.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

std::vector<Query> consultasDocumentos(const std::string &empresaId, const Filtros &f) {
    if (f.tipo && *f.tipo == "capitulado") return {};
    const Query q = base("documentos", kColumnasDocumentos, empresaId, f, true);
    const QString t = textoBuscado(f.texto);
    if (t.isEmpty()) return {q};
    const std::string patron = patronContiene(t);
    // Each copy of q adds one condition. A row that matches by client and by number comes back
    // twice, and combinar keeps one.
    Query porCliente = q;
    porCliente.ilike("cliente_nombre", patron);
    Query porNumero = q;
    porNumero.ilike("numero", patron);
    return {porCliente, porNumero};
}

std::vector<Query> consultasPresupuestos(const std::string &empresaId, const Filtros &f) {
    // Mirror of the check in consultasDocumentos: with no type both functions give queries, with a
    // type only one of them does.
    if (f.tipo && *f.tipo != "capitulado") return {};
    const Query q = base("presupuestos_capitulados", kColumnasPresupuestos, empresaId, f, false);
    const QString t = textoBuscado(f.texto);
    if (t.isEmpty()) return {q};
    const std::string patron = patronContiene(t);
    Query porCliente = q;
    porCliente.ilike("cliente_nombre", patron);
    Query porTitulo = q;
    porTitulo.ilike("titulo", patron);
    // The newest budgets, for a text that is part of a "PC-" number.
    std::vector<Query> consultas{porCliente, porTitulo, q};
    // For "12" this query finds budget 12 however old it is, while the plain q above can still
    // bring a recent 112, whose "PC-0112" contains the text.
    if (auto n = numeroPresupuesto(t)) {
        Query porNumero = q;
        porNumero.eq("numero", *n);
        consultas.push_back(porNumero);
    }
    return consultas;
}

DocItem itemDeDocumento(const Json &fila) {
    DocItem item = leerComun(fila);
    // A row without a type is taken as an invoice.
    item.tipo = leerTexto(fila, "tipo", "factura");
    item.numero = texto(fila, "numero");
    item.cliente = texto(fila, "cliente_nombre");
    item.total = leerReal(fila, "total");
    item.estadoCobro = leerTexto(fila, "estado_cobro");
    return item;
}

DocItem itemDePresupuesto(const Json &fila) {
    DocItem item = leerComun(fila);
    item.tipo = "capitulado";
    // A missing number reads as 0 and shows as "PC-0000".
    item.numero = numeroCapitulado(leerEntero(fila, "numero", 0));
    item.titulo = texto(fila, "titulo");
    const QString cliente = texto(fila, "cliente_nombre");
    // The title stands in for an empty client name. It also stays in titulo, so contieneTexto can
    // search it when the client is present.
    item.cliente = cliente.isEmpty() ? item.titulo : cliente;
    return item;
}

// Compares literally, without wildcards, which makes this the final word on what the ilike
// patterns let through. The plain budget query relies on it entirely, since it carries no text
// condition.
bool contieneTexto(const DocItem &item, const QString &textoUsuario) {
    const QString t = textoBuscado(textoUsuario);
    if (t.isEmpty()) return true;
    if (item.cliente.toLower().contains(t) || item.numero.toLower().contains(t)) return true;
    return item.tipo == "capitulado" && item.titulo.toLower().contains(t);
}

std::vector<DocItem> combinar(std::vector<DocItem> items, const QString &texto) {
    std::vector<DocItem> salida;
    std::set<std::pair<bool, std::string>> vistos;  // (budget, id): the two tables may share an id
    for (auto &item : items) {
        if (!contieneTexto(item, texto)) continue;
        // insert reports false for a pair already seen, so the first copy wins. This comes before
        // the move below, which empties the item.
        if (!vistos.insert({item.tipo == "capitulado", item.id}).second) continue;
        salida.push_back(std::move(item));
    }
    // Sorting must come before the cut so that the oldest items are the ones dropped. Items with
    // the same date keep the order in which the answers brought them.
    std::stable_sort(salida.begin(), salida.end(),
                     [](const DocItem &a, const DocItem &b) { return a.fecha > b.fecha; });
    if (salida.size() > static_cast<size_t>(kMaxResultados)) salida.resize(kMaxResultados);
    return salida;
}

}  // namespace consulta

QCoro::Task<std::vector<DocItem>> DocumentoRepository::buscar(consulta::Filtros filtros) {
    std::vector<Query> consultas = consulta::consultasDocumentos(empresaId_, filtros);
    // Taken before the budget queries are appended, as it marks where they start. With the text
    // "12" and no type there are 2 document and 4 budget queries, so indexes 2 to 5 are read as
    // budgets.
    const size_t numDocumentos = consultas.size();
    for (auto &q : consulta::consultasPresupuestos(empresaId_, filtros))
        consultas.push_back(std::move(q));
    std::vector<DocItem> items;
    for (size_t i = 0; i < consultas.size(); ++i) {
        const Json filas = co_await backend_.select(consultas[i]);
        if (!filas.is_array()) throw std::runtime_error("respuesta sin filas");
        for (const auto &fila : filas)
            items.push_back(i < numDocumentos ? consulta::itemDeDocumento(fila)
                                              : consulta::itemDePresupuesto(fila));
    }
    co_return consulta::combinar(std::move(items), filtros.texto);
}

}  // namespace qx
