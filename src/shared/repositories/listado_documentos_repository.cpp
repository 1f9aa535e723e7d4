/*
 * Loads one company's documents of one type and computes what the list and the report show. Rows
 * from both loading paths, cargar for a whole period and pagina for one page at a time, go through
 * fromRow, which settles the collection state and the series before anything else sees them. The
 * search, totals and month groups are plain functions over documents already loaded and send no
 * requests. A row that can't be read is logged and left out, while a failed request reaches the
 * caller.
 */
#include "shared/repositories/listado_documentos_repository.h"

#include "core/util/categorias_log.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/texto.h"
#include "shared/repositories/periodo_repository.h"

#include <QLocale>
#include <QLoggingCategory>

#include <algorithm>
#include <set>

namespace qx::listados {

namespace {

// A missing, null or non-boolean column counts as false.
bool verdadero(const Json &fila, const char *columna) {
    const auto it = fila.find(columna);
    return it != fila.end() && it->is_boolean() && it->get<bool>();
}

// A missing or non-numeric column counts as 0, so a total stored as text never makes a document
// "devuelta".
double numero(const Json &fila, const char *columna) {
    const auto it = fila.find(columna);
    return it != fila.end() && it->is_number() ? it->get<double>() : 0.0;
}

Filter filtroTipo(TipoDocumento tipo) {
    return Filter{"tipo", FilterOp::Eq, TipoDocumentoExt::nombre(tipo)};
}

}  // namespace

// Works on a copy of the row so that the state can be replaced before Documento::fromRow parses
// it. A total of -12.10 marked "cobrado" becomes "devuelta"; an unknown state such as "xyz" on a
// positive total becomes "pendiente".
Documento fromRow(const Json &fila) {
    Json f = fila;
    std::string estado;
    const auto it = fila.find("estado_cobro");
    if (it != fila.end() && it->is_string()) estado = it->get<std::string>();
    if (verdadero(fila, "verifactu_es_rectificativa") || numero(fila, "total") < 0)
        estado = "devuelta";
    else if (estado != "parcial" && estado != "cobrado" && estado != "devuelta")
        estado = "pendiente";
    f["estado_cobro"] = estado;
    Documento d = Documento::fromRow(f);
    const auto serie = fila.find("serie");
    if (serie == fila.end() || !serie->is_string() || serie->get<std::string>().empty())
        d.serie = serieDefecto(d.tipo);
    return d;
}

std::string serieDefecto(TipoDocumento tipo) { return TipoDocumentoExt::codigo(tipo); }

// Documents built without fromRow may still have an empty series, so the default is applied here
// too.
std::string serieDe(const Documento &d) { return d.serie.empty() ? serieDefecto(d.tipo) : d.serie; }

bool enSerie(const Documento &d, const std::optional<std::string> &serie) {
    return !serie || serieDe(d) == *serie;
}

std::vector<Documento> filtrar(const std::vector<Documento> &docs, const QString &busqueda) {
    const QString q = busqueda.trimmed().toLower();
    if (q.isEmpty()) return docs;
    std::vector<Documento> r;
    for (const Documento &d : docs)
        if (QString::fromStdString(d.numero).toLower().contains(q) ||
            QString::fromStdString(d.clienteNombre).toLower().contains(q))
            r.push_back(d);
    return r;
}

// Invoices of 100 collected in full, 50 with 20 collected, 30 pending and -10 returned give
// facturado 170, cobrado 120 and pendiente 60.
TotalesInforme totalesInforme(const std::vector<Documento> &facturas) {
    TotalesInforme t;
    for (const Documento &d : facturas) {
        ++t.facturas;
        t.facturado += d.total;
        t.base += d.subtotal;
        t.iva += d.totalIva;
        switch (d.estadoCobro) {
        case EstadoCobro::cobrado:
            t.cobrado += d.montoCobrado;
            break;
        case EstadoCobro::parcial:
            t.cobrado += d.montoCobrado;
            t.pendiente += d.total - d.montoCobrado;
            break;
        case EstadoCobro::pendiente:
            t.pendiente += d.total;
            break;
        // A returned invoice has already counted in the billed sums and the number of invoices,
        // but adds nothing to collected or pending; facturado therefore need not equal cobrado
        // plus pendiente.
        case EstadoCobro::devuelta:
            break;
        }
    }
    return t;
}

QString GrupoMes::resumen() const {
    return contado(qsizetype(documentos.size()), QStringLiteral("factura"),
                   QStringLiteral("facturas")) +
           QStringLiteral("  -  ") + formatearNumero(total) + QStringLiteral(" €");
}

std::vector<GrupoMes> gruposPorMes(const std::vector<Documento> &docs) {
    std::vector<GrupoMes> grupos;
    for (const Documento &d : docs) {
        // The month is the local one: 30 June 22:30 UTC is already 1 July in Spain and goes under
        // July.
        const QDate dia = d.fecha.toLocalTime().date();
        const QString clave =
            nombreMes(dia.month()) + QLatin1Char(' ') + QString::number(dia.year());
        // Searching all groups, not just the last, keeps one group per month even when the input
        // isn't sorted; groups stand in order of first appearance. The year in the key keeps March
        // 2024 and March 2025 apart.
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&clave](const GrupoMes &g) { return g.clave == clave; });
        if (it == grupos.end()) {
            grupos.push_back(GrupoMes{clave, {}, 0});
            // push_back may move the elements and invalidate `it`, so it is set again before use.
            it = grupos.end() - 1;
        }
        it->documentos.push_back(d);
        it->total += d.total;
    }
    return grupos;
}

QCoro::Task<std::vector<Documento>>
ListadoDocumentosRepository::cargar(std::optional<LimitesPeriodo> limites,
                                    std::optional<std::string> serie) {
    if (!limites) co_return std::vector<Documento>{};
    PeriodoRepository periodo(backend_, empresaId_, {"documentos", "fecha", filtroTipo(tipo_)});
    Query q("documentos");
    // The default series also holds the documents stored without one: those are sorted
    // out below rather than by the query, which cannot ask "F or none".
    const bool porDefecto = serie && *serie == serieDefecto(tipo_);
    if (serie && !porDefecto) q.eq("serie", *serie);
    periodo.acotar(q, *limites);
    const Json filas = co_await backend_.select(std::move(q));
    std::vector<Documento> r;
    if (!filas.is_array()) co_return r;
    for (const Json &fila : filas) {
        // The try is inside the loop so that one bad row costs only itself and not the whole list.
        try {
            Documento d = fromRow(fila);
            // For invoices with "F" chosen, the query has no series condition and may return "F",
            // empty and "R" rows; fromRow has turned the empty ones into "F", and this test drops
            // "R".
            if (d.tipo != tipo_ || !enSerie(d, serie)) continue;
            r.push_back(std::move(d));
        } catch (const std::exception &e) {
            qCWarning(lcInformes) << "documento que no se lee en la lista:" << e.what();
        }
    }
    co_return r;
}

QCoro::Task<PaginaLista<Documento>>
ListadoDocumentosRepository::pagina(FiltroLista filtro, std::optional<PosicionLista> tras,
                                    int tamano) {
    Json p = paginas::parametrosPagina(empresaId_, filtro, tras, tamano);
    p["p_tipo"] = TipoDocumentoExt::nombre(tipo_);
    // Here the backend has to include the rows without a series: filtering after the read, as
    // cargar does, would leave pages short.
    if (filtro.serie && *filtro.serie == serieDefecto(tipo_)) p["p_incluir_sin_serie"] = true;
    auto llamada = backend_.rpc("pagina_documentos", std::move(p));
    const Json r = co_await std::move(llamada);
    // An object without `filas` reads as an empty page; an answer that isn't an object throws.
    const Json filas = r.value("filas", Json::array());
    PaginaLista<Documento> pagina;
    for (const Json &fila : filas) {
        try {
            pagina.filas.push_back(fromRow(fila));
        } catch (const std::exception &e) {
            qCWarning(lcInformes) << "documento que no se lee en la lista:" << e.what();
        }
    }
    // The next page starts after the last row read, also when that row did not read.
    pagina.siguiente = paginas::siguienteTras(filas, "fecha", tamano);
    co_return pagina;
}

// Follows the pages until one gives no next position. The end is not judged by the number of rows,
// since unreadable ones are skipped and a page may come back short or empty with more to follow.
// If a page fails, the exception discards those already gathered.
QCoro::Task<std::vector<Documento>> ListadoDocumentosRepository::todos(FiltroLista filtro) {
    std::vector<Documento> r;
    std::optional<PosicionLista> tras;
    do {
        auto lectura = pagina(filtro, tras, paginas::tamanoLectura);
        PaginaLista<Documento> p = co_await std::move(lectura);
        r.insert(r.end(), std::make_move_iterator(p.filas.begin()),
                 std::make_move_iterator(p.filas.end()));
        tras = std::move(p.siguiente);
    } while (tras);
    co_return r;
}

QCoro::Task<std::vector<std::string>> ListadoDocumentosRepository::series() {
    Json params = Json::object();
    params["p_empresa_id"] = empresaId_;
    params["p_tipo"] = TipoDocumentoExt::nombre(tipo_);
    auto llamada = backend_.rpc("series_documentos", std::move(params));
    const Json series = co_await std::move(llamada);
    // The set both sorts and removes duplicates: for invoices, null, "R" and "F" come out as "F"
    // and "R", because the null is stored as "F" too.
    std::set<std::string> vistas;
    if (series.is_array())
        for (const Json &s : series) {
            const std::string v = s.is_string() ? s.get<std::string>() : "";
            vistas.insert(v.empty() ? serieDefecto(tipo_) : v);
        }
    co_return std::vector<std::string>(vistas.begin(), vistas.end());
}

QCoro::Task<std::vector<int>> ListadoDocumentosRepository::anios(int anioActual) {
    PeriodoRepository periodo(backend_, empresaId_, {"documentos", "fecha", filtroTipo(tipo_)});
    co_return co_await periodo.anios(anioActual);
}

}  // namespace qx::listados
