/*
 * Keeps a company's numbering series and protects the rule that a prefix never hands out a number
 * twice. Saving goes through comprobar, which normalises the series, refuses a clash with another
 * active one and asks ultimoEmitido for the highest number already used. When a series that prints
 * a standard prefix is retired or changed, continuarNumeracionEstandar lifts the standard counter
 * so that it carries on after it. Apart from that, detectarSeriesEnUso scans stored records for
 * prefixes that have no series yet and proposes where each should continue.
 */
#include "shared/repositories/series_repository.h"

#include "core/util/json_lectura.h"
#include "core/util/uuid.h"
#include "shared/models/documento.h"
#include "shared/models/numeracion.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <map>
#include <set>

namespace qx {

std::string SerieDetectada::ejemplo() const {
    return formarNumero(serie, siguiente, momentoActual());
}

// The prefix doubles as the name, and the id is not set because crear assigns a new one.
SerieFact SerieDetectada::toSerieFact() const {
    SerieFact s;
    s.nombre = serie;
    s.prefijo = serie;
    s.tipoDoc = tipo;
    s.siguienteNumero = siguiente;
    s.activa = true;
    return s;
}

// Only a boolean true counts as active: a row where the field is missing or null is left out.
std::vector<SerieFact> SeriesRepository::activas(const Json &filas) {
    if (!filas.is_array()) throw ErrorTipo("", "Se esperaba una lista de filas de series");
    std::vector<SerieFact> r;
    for (const Json &f : filas)
        if (f.value("activa", Json()) == Json(true)) r.push_back(SerieFact::fromRow(f));
    return r;
}

std::unique_ptr<Flujo<std::vector<SerieFact>>> SeriesRepository::stream() {
    StreamSpec spec;
    spec.table = "series";
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresaId_;
    // The spec's one equality is spent on the company, so inactive rows arrive too and are dropped
    // by activas on the device.
    spec.order = OrderBy{"tipo_doc", false, std::nullopt};
    return std::make_unique<Flujo<std::vector<SerieFact>>>(backend_.stream(spec),
                                                           &SeriesRepository::activas);
}

const std::vector<std::string> &SeriesRepository::tiposDoc() {
    static const std::vector<std::string> tipos{"factura", "ticket", "albaran", "presupuesto",
                                                "proforma"};
    return tipos;
}

// Blanks are cut only at the ends: " ab-1 " becomes "AB-1", while "a b" becomes "A B", which
// prefijoValido then refuses.
std::string SeriesRepository::normalizarPrefijo(const std::string &prefijo) {
    return QString::fromStdString(prefijo).trimmed().toUpper().toStdString();
}

bool SeriesRepository::prefijoValido(const std::string &prefijo) {
    static const QRegularExpression patron(QStringLiteral("^[A-Z0-9-]{1,6}$"));
    return patron.match(QString::fromStdString(prefijo)).hasMatch();
}

namespace {

// The standard numbering of a series type: the counter's code and the prefix it prints.
struct NumeracionEstandar {
    std::string contador;
    std::string prefijo;
};

// Tickets are the exception, counted under "tickets" but printed with "T"; other types use their
// code for both. None for a type name that porNombre does not know.
std::optional<NumeracionEstandar> numeracionEstandar(const std::string &tipo) {
    if (tipo == "ticket") return NumeracionEstandar{"tickets", "T"};
    const std::optional<TipoDocumento> t = TipoDocumentoExt::porNombre(tipo);
    if (!t) return std::nullopt;
    const std::string codigo = TipoDocumentoExt::codigo(*t);
    return NumeracionEstandar{codigo, codigo};
}

// Starts from 0, so an empty list gives 0, which the callers read as no number used yet.
std::int64_t mayorDe(const Json &filas, const char *columna) {
    std::int64_t r = 0;
    for (const Json &f : filas) r = std::max(r, leerEntero(f, columna, 0));
    return r;
}

}  // namespace

// Takes the highest of three sources, since any of them may be ahead of the others. With stored
// records up to 12, a reservation of 14 and a standard counter at 9 it returns 14, and comprobar
// then asks for 15 or more. The prefix must come already normalised, as lower case is refused.
QCoro::Task<std::int64_t> SeriesRepository::ultimoEmitido(std::string prefijo, std::string tipo) {
    // The prefix goes into a pattern: only the stored form, which holds no wildcard.
    if (!prefijoValido(prefijo)) throw ErrorSerie("Prefijo no válido: " + prefijo);
    std::int64_t ultimo = 0;
    // Stored records of that prefix (any case: older rows may not be upper-cased).
    Query guardados = tipo == "ticket" ? Query("tickets", "numero_correlativo")
                                       : Query("documentos", "numero_correlativo");
    guardados.eq("empresa_id", empresaId_).ilike("serie", prefijo);
    if (tipo != "ticket") guardados.eq("tipo", tipo);
    guardados.orderBy("numero_correlativo", false, false).limitTo(1);
    ultimo = std::max(
        ultimo, mayorDe(co_await backend_.select(std::move(guardados)), "numero_correlativo"));

    // Numbers kept by any series of that prefix and type (deleted ones too): a charge in
    // flight stores its ticket with the number it was given.
    Query mismas = Query("series", "id, prefijo, tipo_doc")
                       .eq("empresa_id", empresaId_)
                       .eq("tipo_doc", tipo)
                       .ilike("prefijo", prefijo);
    const Json filas = co_await backend_.select(std::move(mismas));
    // Reservations are filed under "serie:" plus the series id, not under the prefix, so the ids
    // have to be found first.
    Json contadores = Json::array();
    for (const Json &f : filas)
        if (normalizarPrefijo(leerTexto(f, "prefijo", "")) == prefijo)
            contadores.push_back("serie:" + leerTexto(f, "id", ""));
    if (!contadores.empty()) {
        Query reservados = Query("numeros_reservados", "numero")
                               .eq("empresa_id", empresaId_)
                               .in("contador", contadores)
                               .orderBy("numero", false)
                               .limitTo(1);
        ultimo =
            std::max(ultimo, mayorDe(co_await backend_.select(std::move(reservados)), "numero"));
    }

    // The standard counter prints the type's own code as prefix.
    const std::optional<NumeracionEstandar> estandar = numeracionEstandar(tipo);
    // For tickets, prefix "T" also consults the "tickets" counter, while a prefix such as "AB"
    // skips it because that counter never prints it.
    if (estandar && estandar->prefijo == prefijo) {
        Query contador = Query("contadores", "ultimo")
                             .eq("empresa_id", empresaId_)
                             .eq("tipo", estandar->contador)
                             .limitTo(1);
        ultimo = std::max(ultimo, mayorDe(co_await backend_.select(std::move(contador)), "ultimo"));
    }
    co_return ultimo;
}

// Changes the caller's series in place, so what is stored afterwards is the trimmed name and
// normalised prefix that were checked. The checks that need no backend come first, and the two
// that read it run only on well-formed values.
QCoro::Task<void> SeriesRepository::comprobar(SerieFact &serie) {
    serie.nombre = QString::fromStdString(serie.nombre).trimmed().toStdString();
    serie.prefijo = normalizarPrefijo(serie.prefijo);
    if (empresaId_.empty()) throw ErrorSerie("Sin empresa activa");
    if (serie.nombre.empty()) throw ErrorSerie("La serie necesita un nombre");
    if (!prefijoValido(serie.prefijo))
        throw ErrorSerie("El prefijo solo admite letras mayúsculas, números y guiones (de 1 a 6)");
    const auto &tipos = tiposDoc();
    if (std::find(tipos.begin(), tipos.end(), serie.tipoDoc) == tipos.end())
        throw ErrorSerie("Tipo de documento desconocido: " + serie.tipoDoc);
    if (serie.siguienteNumero < 1) throw ErrorSerie("El número de inicio debe ser 1 o mayor");

    Query activas = Query("series", "id, prefijo")
                        .eq("empresa_id", empresaId_)
                        .eq("tipo_doc", serie.tipoDoc)
                        .eq("activa", true);
    // The series' own row is skipped, or saving it without changing its prefix would clash with
    // itself.
    for (const Json &f : co_await backend_.select(std::move(activas)))
        if (leerTexto(f, "id", "") != serie.id &&
            normalizarPrefijo(leerTexto(f, "prefijo", "")) == serie.prefijo)
            throw ErrorSerie("Ya hay otra serie activa de este tipo con el prefijo " +
                             serie.prefijo);

    const std::int64_t ultimo = co_await ultimoEmitido(serie.prefijo, serie.tipoDoc);
    if (serie.siguienteNumero <= ultimo)
        throw ErrorSerie("El prefijo " + serie.prefijo + " ya llegó al número " +
                         std::to_string(ultimo) + ": el número de inicio debe ser " +
                         std::to_string(ultimo + 1) + " o mayor");
}

QCoro::Task<void> SeriesRepository::crear(SerieFact serie) {
    // An id brought in by the caller would exempt that row from the duplicate check; with none,
    // every active series of the type is compared.
    serie.id.clear();
    co_await comprobar(serie);
    Json fila = serie.toRow(empresaId_);
    fila["id"] = nuevoUuid();
    co_await backend_.insert("series", std::move(fila));
}

QCoro::Task<void> SeriesRepository::actualizar(SerieFact serie) {
    co_await comprobar(serie);
    // Must be read before the update, which overwrites the old prefix and type needed below to
    // tell whether a standard numbering was left behind.
    const Json antes = co_await filaGuardada(serie.id);
    Json fila = serie.toRow(empresaId_);
    Query donde = Query("series").eq("id", serie.id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(fila));
    if (!antes.is_null() && (normalizarPrefijo(leerTexto(antes, "prefijo", "")) != serie.prefijo ||
                             leerTexto(antes, "tipo_doc", "factura") != serie.tipoDoc))
        co_await continuarNumeracionEstandar(antes);
}

// Retires the series instead of deleting its row: ultimoEmitido finds reserved numbers through the
// ids of these rows, so the row has to stay.
QCoro::Task<void> SeriesRepository::eliminar(std::string id) {
    Json valores = Json::object();
    valores["activa"] = false;
    Query donde = Query("series").eq("id", id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(valores));
    // Read after the write: a number taken meanwhile is counted too.
    const Json despues = co_await filaGuardada(id);
    if (!despues.is_null()) co_await continuarNumeracionEstandar(despues);
}

// Gives a null Json when the company has no such series; callers test for that before using it.
QCoro::Task<Json> SeriesRepository::filaGuardada(std::string id) {
    Query q = Query("series", "id, prefijo, tipo_doc, siguiente_numero")
                  .eq("id", id)
                  .eq("empresa_id", empresaId_)
                  .limitTo(1);
    const Json filas = co_await backend_.select(std::move(q));
    co_return filas.empty() ? Json() : filas.at(0);
}

// Does nothing unless the row's prefix is the standard one of its type, because another prefix
// cannot collide with the standard counter.
QCoro::Task<void> SeriesRepository::continuarNumeracionEstandar(Json antes) {
    const std::string tipo = leerTexto(antes, "tipo_doc", "factura");
    const std::optional<NumeracionEstandar> estandar = numeracionEstandar(tipo);
    if (!estandar || normalizarPrefijo(leerTexto(antes, "prefijo", "")) != estandar->prefijo)
        co_return;
    // The row holds the next number, so the last one given is one less: 58 gives 57. A series
    // still at 1 has used none and leaves the counter alone.
    const std::int64_t hasta = leerEntero(antes, "siguiente_numero", 1) - 1;
    if (hasta < 1) co_return;
    const Query contador =
        Query("contadores").eq("empresa_id", empresaId_).eq("tipo", estandar->contador);
    const Json filas = co_await backend_.select(Query(contador).limitTo(1));
    if (filas.empty()) {
        Json fila{{"id", nuevoUuid()},
                  {"empresa_id", empresaId_},
                  {"tipo", estandar->contador},
                  {"ultimo", hasta}};
        try {
            co_await backend_.insert("contadores", std::move(fila));
            co_return;
        } catch (const BackendError &e) {
            // A duplicate key means that another device made the row first, so control falls
            // through to the update; other errors go to the caller.
            if (e.code() != codigos::unico) throw;  // created meanwhile: raise it below
        }
    }
    // Only ever upwards: a number handed out meanwhile by the counter stays counted.
    Json valores{{"ultimo", hasta}};
    // The condition is part of the update itself: with 57 to set, a counter at 40 rises to 57 and
    // one at 60 matches no row.
    co_await backend_.update(Query(contador).lt("ultimo", hasta), std::move(valores));
}

QCoro::Task<std::vector<SerieDetectada>>
SeriesRepository::detectarSeriesEnUso(std::vector<SerieFact> series) {
    auto mayus = [](const std::string &s) {
        return QString::fromStdString(s).toUpper().toStdString();
    };
    // Holds prefixes without their type, so one defined for invoices also leaves out tickets that
    // use it.
    std::set<std::string> definidas;
    for (const auto &s : series) definidas.insert(mayus(s.prefijo));

    std::map<std::string, SerieDetectada> porClave;
    auto anotar = [&](const Json &fila, const std::string &tipo) {
        const std::string prefijo = mayus(leerTexto(fila, "serie", ""));
        if (prefijo.empty() || definidas.count(prefijo)) return;
        const std::int64_t numero = leerEntero(fila, "numero_correlativo", 0);
        // Keyed by prefix and type, as the same prefix counts separately in each. Tickets "a" 7
        // and "A" 12 share one entry, whose next number is 13.
        const std::string clave = prefijo + "|" + tipo;
        auto it = porClave.find(clave);
        if (it == porClave.end())
            porClave[clave] = SerieDetectada{prefijo, tipo, numero + 1};
        else
            it->second.siguiente = std::max(it->second.siguiente, numero + 1);
    };

    // Each table is read in its own try, so a failure in one still leaves what the other yields;
    // the caller gets a shorter list, not an error.
    try {
        Query q =
            Query("documentos", "serie, tipo, numero_correlativo").eq("empresa_id", empresaId_);
        const Json filas = co_await backend_.select(std::move(q));
        for (const Json &f : filas) anotar(f, leerTexto(f, "tipo", "factura"));
    } catch (...) {
    }
    try {
        Query q = Query("tickets", "serie, numero_correlativo").eq("empresa_id", empresaId_);
        const Json filas = co_await backend_.select(std::move(q));
        for (const Json &f : filas) anotar(f, "ticket");
    } catch (...) {
    }

    std::vector<SerieDetectada> r;
    for (auto &[clave, d] : porClave) r.push_back(std::move(d));
    // The map orders by the joined key, where "AB|" comes before "A|" because the bar sorts after
    // letters. Sorting by prefix alone puts "A" first, and stability keeps the types of one prefix
    // in order.
    std::stable_sort(r.begin(), r.end(),
                     [](const auto &a, const auto &b) { return a.serie < b.serie; });
    co_return r;
}

}  // namespace qx
