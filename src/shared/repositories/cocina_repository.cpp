/*
 * Keeps the open tables and orders of one company's kitchen, and the queue of tickets waiting to
 * be printed. Each content write gives its row a fresh version, and later writes name the version
 * they started from, so a device with an old copy changes nothing and gets the current row back.
 * Opening inserts only when the key is free, and charging goes through a server procedure that
 * grants or refuses the claim. Without a company, reads and streams come back empty while the
 * other backend operations throw.
 */
#include "shared/repositories/cocina_repository.h"

#include "core/util/json_lectura.h"
#include "core/util/uuid.h"
#include "shared/services/oplog_service.h"

#include <QString>
#include <QTimer>

#include <stdexcept>

namespace qx {

// Adds a "guardar" entry for a table to the operation log, with its label and the total the caller
// passes. abrirMesa and guardarMesa do not call it, so the caller records a save itself.
void CocinaRepository::registrarGuardado(const MesaTPV &mesa, double total) {
    EntradaOplog op;
    op.empresaId = empresaId_;
    op.operacion = "guardar";
    op.tabla = "cocina_mesas";
    op.registroId = mesa.docId();
    op.datosExtra["mesa"] = mesa.label();
    op.datosExtra["total"] = total;
    OplogService::registrar(backend_, std::move(op));
}

// The same entry for an order, told apart by its table name and carrying the order's name in place
// of a table label.
void CocinaRepository::registrarGuardado(const PedidoTPV &pedido, double total) {
    EntradaOplog op;
    op.empresaId = empresaId_;
    op.operacion = "guardar";
    op.tabla = "cocina_pedidos";
    op.registroId = pedido.id;
    op.datosExtra["nombre"] = pedido.nombre;
    op.datosExtra["total"] = total;
    OplogService::registrar(backend_, std::move(op));
}

namespace {

const char *const kMesas = "cocina_mesas";
const char *const kPedidos = "cocina_pedidos";
const char *const kTickets = "tickets_comandero";

// Trimmed; none when blank.
std::optional<std::string> notaLimpia(const std::optional<std::string> &nota) {
    if (!nota) return std::nullopt;
    const QString t = QString::fromStdString(*nota).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

// An explicit null clears the column in an update, whereas a key left out would leave the old
// value standing.
Json oNulo(const std::optional<std::string> &v) { return v ? Json(*v) : Json(nullptr); }

// Serves both the till's lines and the print job's, since it needs only their total(); an empty
// list gives 0.
template <typename Linea> double sumaTotales(const std::vector<Linea> &lineas) {
    double t = 0;
    for (const auto &l : lineas) t += l.total();
    return t;
}

// Marks printed the rows `donde` selects; whether any was.
QCoro::Task<bool> marcarImpreso(Backend &backend, Query donde) {
    Json valores = Json::object();
    valores["impreso"] = true;
    // The changed rows are asked back because that is how a mark that matched nothing is told from
    // one that was set.
    const Json r =
        co_await backend.update(std::move(donde), std::move(valores), Returning::Representation);
    co_return r.is_array() && !r.empty();
}

// No lines give an empty array, not null.
Json lineasJson(const std::vector<LineaTPV> &lineas) {
    Json a = Json::array();
    for (const auto &l : lineas) a.push_back(l.toMap());
    return a;
}

// The contents written the same way in a table's and an order's row: the lines under
// `claveLineas`, the total, the printed mark, the note when it is written, the version.
void ponerContenido(Json &f, const char *claveLineas, const ContenidoCocina &c,
                    const std::string &version) {
    f[claveLineas] = lineasJson(c.lineas);
    f["total"] = c.total();
    f["impreso"] = c.impreso;
    // When the note is not to be written its key stays out of the row, so an update keeps the
    // stored note; when it is, a blank note becomes null and erases it.
    if (c.escribirNota) f["nota_cocina"] = oNulo(notaLimpia(c.nota));
    f["version"] = version;
}

// A stream for no company: one empty list, soon after it is made, and nothing else.
class FuenteVacia : public RowStream {
public:
    FuenteVacia() {
        // The delay of zero puts the emission off until control is back in the event loop, so the
        // Flujo built around this source can connect first. With `this` as context, the timer does
        // nothing if the source is destroyed before then.
        QTimer::singleShot(0, this, [this] { Q_EMIT datos(Json::array()); });
    }
};

// Builds the live list of a table for either row type. T::fromRows turns each emitted set of rows
// into objects, and `conNota` is passed on to it. An empty company never reaches the backend, so
// no subscription with a blank filter is opened.
template <typename T>
std::unique_ptr<Flujo<std::vector<T>>> flujo(Backend &backend, const std::string &empresaId,
                                             const char *tabla, std::optional<OrderBy> orden,
                                             bool conNota) {
    std::unique_ptr<RowStream> fuente;
    if (empresaId.empty()) {
        fuente = std::make_unique<FuenteVacia>();
    } else {
        StreamSpec spec;
        spec.table = tabla;
        spec.eqColumn = "empresa_id";
        spec.eqValue = empresaId;
        spec.order = std::move(orden);
        fuente = backend.stream(std::move(spec));
    }
    return std::make_unique<Flujo<std::vector<T>>>(
        std::move(fuente), [conNota](const Json &filas) { return T::fromRows(filas, conNota); });
}

// Gives a null value for an empty or malformed answer, so callers need only test is_object().
Json primera(const Json &filas) {
    return filas.is_array() && !filas.empty() && filas.at(0).is_object() ? filas.at(0) : Json();
}

// A new kitchen row, written only when the company has none under its key: the answer is
// the written row, or nothing when another device had opened it first.
QCoro::Task<Json> insertarSiFalta(Backend &backend, const char *tabla, const char *clave,
                                  Json fila) {
    UpsertOptions o;
    // The conflict is judged on company and key together, so two companies can use the same table
    // key. With duplicates ignored, the existing row is left untouched and nothing is returned for
    // it, which is how the caller learns that the key was taken.
    o.onConflict = {"empresa_id", clave};
    o.ignoreDuplicates = true;
    o.returning = Returning::Representation;
    co_return co_await backend.upsert(tabla, std::move(fila), o);
}

// The row's content written over, only while it still holds `version`: the answer is the
// written row, or nothing when another device changed or removed it.
QCoro::Task<Json> actualizarEnVersion(Backend &backend, std::string empresaId, const char *tabla,
                                      const char *clave, std::string id, Json valores,
                                      std::string version) {
    // The key columns only select the row, so they are taken out of the values and never
    // rewritten.
    valores.erase("empresa_id");
    valores.erase(clave);
    Query donde(tabla);
    // Check and write are one statement. If two devices both read version A and the first saves as
    // B, the second still filters by A, matches no row and gets an empty answer instead of
    // overwriting the first.
    donde.eq("empresa_id", empresaId).eq(clave, id).eq("version", version);
    co_return co_await backend.update(std::move(donde), std::move(valores),
                                      Returning::Representation);
}

// Removes the company's row under `id` (at `version` when given); true when one was removed.
QCoro::Task<bool> borrarFila(Backend &backend, std::string empresaId, const char *tabla,
                             const char *clave, std::string id,
                             std::optional<std::string> version) {
    Query donde(tabla);
    donde.eq("empresa_id", empresaId).eq(clave, id);
    // Without a version the row is removed whatever its content; with one, a row changed since it
    // was read stays.
    if (version) donde.eq("version", *version);
    const Json borradas = co_await backend.remove(std::move(donde), Returning::Representation);
    co_return borradas.is_array() && !borradas.empty();
}

// What a conditional write answers when it wrote: the written row.
template <typename R> std::optional<Guardado<R>> escrita(const Json &escritas) {
    // Relies on the write having asked for its rows back; none is returned here when nothing was
    // written, and the caller then reads the current row.
    const Json f = primera(escritas);
    if (!f.is_object()) return std::nullopt;
    return Guardado<R>{ResultadoGuardado::Guardado, R::fromRow(f, true)};
}

// What it answers when it did not: the row as it stands now, read back, with `siNoEscrita`,
// or Desaparecida when there is none.
template <typename R>
Guardado<R> noEscrita(std::optional<R> actual, ResultadoGuardado siNoEscrita) {
    // The result must be decided before `actual` is moved into the answer on the next line.
    const ResultadoGuardado r = actual ? siNoEscrita : ResultadoGuardado::Desaparecida;
    return Guardado<R>{r, std::move(actual)};
}

// The company's row of `tabla` whose `columna` is `valor`, or none.
template <typename R>
QCoro::Task<std::optional<R>> unaFila(Backend &backend, std::string empresaId, const char *tabla,
                                      const char *columna, std::string valor, bool conNota) {
    Query q(tabla);
    q.eq("empresa_id", empresaId).eq(columna, valor).limitTo(1);
    // A null from primera covers both no match and an unusable answer, and either gives none.
    const Json f = primera(co_await backend.select(std::move(q)));
    if (!f.is_object()) co_return std::nullopt;
    co_return R::fromRow(f, conNota);
}

}  // namespace

// Always worked out from the lines, so the stored total follows the content written with it.
double ContenidoCocina::total() const { return sumaTotales(lineas); }

// ---------------------------------------------------------------- print jobs

Json LineaComandero::toMap() const {
    // The total goes along for whoever reads the row, though fromRow does not read it back.
    // Options are written only when there are some, while a missing remark is written as null.
    Json m = Json::object();
    m["nombre"] = nombre;
    m["cantidad"] = cantidad;
    m["precio"] = precio;
    m["total"] = total();
    m["observacion"] = oNulo(observacion);
    if (!opciones.empty()) m["opciones"] = opciones;
    return m;
}

// Copies only what a kitchen ticket prints, so later changes to the till's line do not reach a
// ticket already made.
LineaComandero LineaComandero::deLinea(const LineaTPV &l) {
    LineaComandero lc;
    lc.nombre = l.nombre;
    lc.cantidad = l.cantidad;
    lc.precio = l.precio;
    lc.observacion = l.observacion;
    lc.opciones = l.opciones;
    return lc;
}

double TicketComandero::total() const { return sumaTotales(lineas); }

// Reads a stored ticket leniently, so that one odd field does not lose the whole ticket: entries
// of `lineas` that are not objects are skipped, a line without a quantity counts as 1 and one
// without a price as 0.
TicketComandero TicketComandero::fromRow(const Json &fila) {
    TicketComandero t;
    t.id = leerTexto(fila, "id", "");
    t.destinoId = leerTexto(fila, "destino_id");
    t.contexto = leerTexto(fila, "contexto", "");
    if (const Json *ls = buscarClave(fila, "lineas"); ls && ls->is_array()) {
        for (const Json &l : *ls) {
            if (!l.is_object()) continue;
            LineaComandero lc;
            lc.nombre = leerTexto(l, "nombre", "");
            lc.cantidad = leerReal(l, "cantidad", 1);
            lc.precio = leerReal(l, "precio", 0);
            lc.observacion = leerTexto(l, "observacion");
            lc.opciones = leerListaTextos(l, "opciones");
            t.lineas.push_back(std::move(lc));
        }
    }
    t.nota = leerTexto(fila, "nota");
    const Json *impreso = buscarClave(fila, "impreso");
    // Anything but a literal true, including a missing mark, reads as not yet printed.
    t.impreso = impreso && impreso->is_boolean() && impreso->get<bool>();
    return t;
}

// Only builds the sample ticket; enviarTicket is what would queue it. Without a destination,
// ticketsPendientes hands it to whichever device asks.
TicketComandero TicketComandero::prueba(std::optional<std::string> destinoId, bool remota) {
    TicketComandero t;
    t.destinoId = std::move(destinoId);
    t.contexto = remota ? "🧪 Prueba de impresora remota" : "🧪 Prueba de impresora";
    t.lineas = {{"Café con leche", 1, 1.5, std::nullopt, {}},
                {"Tostada integral", 2, 2.0, std::nullopt, {}},
                {"Zumo naranja", 1, 2.5, std::string("Sin azúcar"), {}}};
    t.nota = "Ticket de prueba — puedes ignorarlo";
    return t;
}

// ---------------------------------------------------------------- repository

void CocinaRepository::exigirEmpresa() const {
    // In the coroutines this error reaches the caller when the task is awaited, before any request
    // is sent.
    if (empresaId_.empty()) throw std::runtime_error("No hay empresa activa");
}

// Builds the full row for both opening and saving. Company and `doc_id` form the key that opening
// checks for conflicts and that saving strips from the values.
Json CocinaRepository::filaMesa(const MesaTPV &mesa, const ContenidoCocina &c,
                                const std::string &version) const {
    Json f = Json::object();
    f["empresa_id"] = empresaId_;
    f["doc_id"] = mesa.docId();
    f["mesa_numero"] = mesa.mesaNumero;
    f["mesa_zona"] = mesa.mesaZona;
    ponerContenido(f, "lineas", c, version);
    return f;
}

// The order's counterpart of filaMesa: the lines go under "items" and the order's own data, as a
// whole, under "pedido_info".
Json CocinaRepository::filaPedido(const PedidoTPV &pedido, const ContenidoCocina &c,
                                  const std::string &version) const {
    Json f = Json::object();
    f["id"] = pedido.id;
    f["empresa_id"] = empresaId_;
    f["pedido_info"] = pedido.toMap();
    ponerContenido(f, "items", c, version);
    return f;
}

// Opens a table only if it is free. The answer is Guardado with the written row, Ocupada with the
// row another device had opened, or Desaparecida when that row was gone by the time it was read
// back.
QCoro::Task<Guardado<MesaEnCocina>> CocinaRepository::abrirMesa(MesaTPV mesa,
                                                                ContenidoCocina contenido) {
    exigirEmpresa();
    const Json escritas = co_await insertarSiFalta(backend_, kMesas, "doc_id",
                                                   filaMesa(mesa, contenido, nuevoUuid()));
    // Gone again between the two statements: it was charged; the caller may open it anew.
    if (auto hecho = escrita<MesaEnCocina>(escritas)) co_return std::move(*hecho);
    std::optional<MesaEnCocina> actual = co_await this->mesa(mesa.docId());
    co_return noEscrita(std::move(actual), ResultadoGuardado::Ocupada);
}

// Saves over the table only while it still holds `version`, and gives it a new one. Otherwise
// nothing is written and the answer is Modificada with the current row, from which the caller can
// start again, or Desaparecida when the table no longer exists.
QCoro::Task<Guardado<MesaEnCocina>>
CocinaRepository::guardarMesa(MesaTPV mesa, ContenidoCocina contenido, std::string version) {
    exigirEmpresa();
    const Json escritas =
        co_await actualizarEnVersion(backend_, empresaId_, kMesas, "doc_id", mesa.docId(),
                                     filaMesa(mesa, contenido, nuevoUuid()), std::move(version));
    if (auto hecho = escrita<MesaEnCocina>(escritas)) co_return std::move(*hecho);
    std::optional<MesaEnCocina> actual = co_await this->mesa(mesa.docId());
    co_return noEscrita(std::move(actual), ResultadoGuardado::Modificada);
}

// False means no row was removed: the table was already gone, or its version had moved on. The
// answer does not tell the two apart.
QCoro::Task<bool> CocinaRepository::borrarMesa(std::string docId,
                                               std::optional<std::string> version) {
    exigirEmpresa();
    co_return co_await borrarFila(backend_, empresaId_, kMesas, "doc_id", std::move(docId),
                                  std::move(version));
}

QCoro::Task<std::optional<MesaEnCocina>> CocinaRepository::mesa(std::string docId, bool conNota) {
    // No company gives the same answer as a table that is not open.
    if (empresaId_.empty()) co_return std::nullopt;
    co_return co_await unaFila<MesaEnCocina>(backend_, empresaId_, kMesas, "doc_id",
                                             std::move(docId), conNota);
}

QCoro::Task<std::vector<MesaEnCocina>> CocinaRepository::mesas(bool conNota) {
    if (empresaId_.empty()) co_return std::vector<MesaEnCocina>{};
    Query q(kMesas);
    q.eq("empresa_id", empresaId_);
    co_return MesaEnCocina::fromRows(co_await backend_.select(std::move(q)), conNota);
}

// Follows abrirMesa, with the order's own id as the key within the company.
QCoro::Task<Guardado<PedidoEnCocina>> CocinaRepository::abrirPedido(PedidoTPV pedido,
                                                                    ContenidoCocina contenido) {
    exigirEmpresa();
    const Json escritas = co_await insertarSiFalta(backend_, kPedidos, "id",
                                                   filaPedido(pedido, contenido, nuevoUuid()));
    if (auto hecho = escrita<PedidoEnCocina>(escritas)) co_return std::move(*hecho);
    std::optional<PedidoEnCocina> actual = co_await this->pedido(pedido.id);
    co_return noEscrita(std::move(actual), ResultadoGuardado::Ocupada);
}

// Follows guardarMesa: a stale version writes nothing and brings back the order as it stands.
QCoro::Task<Guardado<PedidoEnCocina>>
CocinaRepository::guardarPedido(PedidoTPV pedido, ContenidoCocina contenido, std::string version) {
    exigirEmpresa();
    const Json escritas = co_await actualizarEnVersion(
        backend_, empresaId_, kPedidos, "id", pedido.id, filaPedido(pedido, contenido, nuevoUuid()),
        std::move(version));
    if (auto hecho = escrita<PedidoEnCocina>(escritas)) co_return std::move(*hecho);
    std::optional<PedidoEnCocina> actual = co_await this->pedido(pedido.id);
    co_return noEscrita(std::move(actual), ResultadoGuardado::Modificada);
}

QCoro::Task<bool> CocinaRepository::borrarPedido(std::string pedidoId,
                                                 std::optional<std::string> version) {
    exigirEmpresa();
    co_return co_await borrarFila(backend_, empresaId_, kPedidos, "id", std::move(pedidoId),
                                  std::move(version));
}

QCoro::Task<std::optional<PedidoEnCocina>> CocinaRepository::pedido(std::string pedidoId,
                                                                    bool conNota) {
    // An id that is not a UUID is answered as not found without asking the backend.
    if (empresaId_.empty() || !esUuid(pedidoId)) co_return std::nullopt;
    co_return co_await unaFila<PedidoEnCocina>(backend_, empresaId_, kPedidos, "id",
                                               std::move(pedidoId), conNota);
}

QCoro::Task<std::vector<PedidoEnCocina>> CocinaRepository::pedidos(bool conNota) {
    if (empresaId_.empty()) co_return std::vector<PedidoEnCocina>{};
    Query q(kPedidos);
    q.eq("empresa_id", empresaId_).orderBy("created_at");
    co_return PedidoEnCocina::fromRows(co_await backend_.select(std::move(q)), conNota);
}

// No order is asked for, as in mesas, so callers that need one sort the tables themselves.
std::unique_ptr<Flujo<std::vector<MesaEnCocina>>> CocinaRepository::streamMesas(bool conNota) {
    return flujo<MesaEnCocina>(backend_, empresaId_, kMesas, std::nullopt, conNota);
}

std::unique_ptr<Flujo<std::vector<PedidoEnCocina>>> CocinaRepository::streamPedidos(bool conNota) {
    return flujo<PedidoEnCocina>(backend_, empresaId_, kPedidos,
                                 OrderBy{"created_at", true, std::nullopt}, conNota);
}

// Asks a server procedure for the right to charge, so the decision is made in one place when
// several devices try at once. True gives Concedido and false YaCobrada; any other answer throws,
// so that it is taken for neither.
QCoro::Task<Reclamo> CocinaRepository::reclamar(const char *rpc, const char *parametro,
                                                std::string clave,
                                                std::optional<std::string> version) {
    exigirEmpresa();
    Json p = Json::object();
    p["p_empresa_id"] = empresaId_;
    p[parametro] = clave;
    // The version is sent only when given, so a claim without one names no particular content.
    if (version) p["p_version"] = *version;
    const Json r = co_await backend_.rpc(rpc, std::move(p));
    // Only a plain true or false is an answer; anything else is no claim.
    if (!r.is_boolean())
        throw std::runtime_error("Respuesta inesperada al reservar el cobro: " + r.dump());
    co_return r.get<bool>() ? Reclamo::Concedido : Reclamo::YaCobrada;
}

QCoro::Task<Reclamo> CocinaRepository::reclamarMesa(std::string docId,
                                                    std::optional<std::string> version) {
    // The task is handed on without being awaited here. The two names are literals, so the
    // pointers stay valid while reclamar is suspended, and the texts are moved into its own
    // parameters.
    return reclamar("cobrar_mesa", "p_doc_id", std::move(docId), std::move(version));
}

QCoro::Task<Reclamo> CocinaRepository::reclamarPedido(std::string pedidoId,
                                                      std::optional<std::string> version) {
    return reclamar("cobrar_pedido", "p_pedido_id", std::move(pedidoId), std::move(version));
}

// Queues a ticket as unprinted whatever its own `impreso` says. Its id is not sent, and the total
// is worked out anew from the lines.
QCoro::Task<void> CocinaRepository::enviarTicket(TicketComandero ticket) {
    exigirEmpresa();
    Json lineas = Json::array();
    for (const auto &l : ticket.lineas) lineas.push_back(l.toMap());
    Json f = Json::object();
    f["empresa_id"] = empresaId_;
    f["destino_id"] = oNulo(ticket.destinoId);
    f["contexto"] = ticket.contexto;
    f["lineas"] = std::move(lineas);
    f["total"] = ticket.total();
    f["nota"] = oNulo(notaLimpia(ticket.nota));
    f["impreso"] = false;
    co_await backend_.insert(kTickets, std::move(f));
}

QCoro::Task<std::vector<TicketComandero>>
CocinaRepository::ticketsPendientes(std::optional<std::string> dispositivoId) {
    std::vector<TicketComandero> r;
    if (empresaId_.empty()) co_return r;
    Query q(kTickets);
    q.eq("empresa_id", empresaId_).eq("impreso", false);
    const Json filas = co_await backend_.select(std::move(q));
    for (const Json &f : filas) {
        TicketComandero t = TicketComandero::fromRow(f);
        // The destination is checked on the device because tickets without one are for all: device
        // A gets those for A and those for nobody, but not those for B. Without a device id, every
        // pending ticket is returned.
        if (dispositivoId && t.destinoId && *t.destinoId != *dispositivoId) continue;
        r.push_back(std::move(t));
    }
    co_return r;
}

// Marks by the row's `id`, not its `doc_id`, and only at the version that was printed. If the
// table changed while the paper came out, nothing matches, the answer is false and the new content
// is still waiting to be printed. The mark itself sets no new version, so a device editing the
// table can still save.
QCoro::Task<bool> CocinaRepository::marcarMesaImpresa(std::string id, std::string version) {
    exigirEmpresa();
    Query donde(kMesas);
    donde.eq("empresa_id", empresaId_).eq("id", id).eq("version", version);
    co_return co_await marcarImpreso(backend_, std::move(donde));
}

// The same rule for orders: only the printed version is marked.
QCoro::Task<bool> CocinaRepository::marcarPedidoImpreso(std::string id, std::string version) {
    exigirEmpresa();
    Query donde(kPedidos);
    donde.eq("empresa_id", empresaId_).eq("id", id).eq("version", version);
    co_return co_await marcarImpreso(backend_, std::move(donde));
}

// Needs no version, since this class never rewrites a ticket's content after queuing it.
QCoro::Task<bool> CocinaRepository::marcarTicketImpreso(std::string id) {
    exigirEmpresa();
    Query donde(kTickets);
    donde.eq("empresa_id", empresaId_).eq("id", id);
    co_return co_await marcarImpreso(backend_, std::move(donde));
}

namespace {
QCoro::Task<Json> sinImprimir(Backend &backend, std::string empresaId, const char *tabla,
                              std::optional<std::string> orden) {
    // An empty list stands in for the answer when there is no company, so callers loop over it as
    // over any other.
    if (empresaId.empty()) co_return Json::array();
    Query q(tabla);
    q.eq("empresa_id", empresaId).eq("impreso", false);
    if (orden) q.orderBy(*orden);
    co_return co_await backend.select(std::move(q));
}
}  // namespace

QCoro::Task<Json> CocinaRepository::filasMesasSinImprimir() {
    return sinImprimir(backend_, empresaId_, kMesas, std::nullopt);
}

// Oldest or newest, the orders come by `created_at`, while tables and tickets come in no requested
// order.
QCoro::Task<Json> CocinaRepository::filasPedidosSinImprimir() {
    return sinImprimir(backend_, empresaId_, kPedidos, std::string("created_at"));
}

QCoro::Task<Json> CocinaRepository::filasTicketsSinImprimir() {
    return sinImprimir(backend_, empresaId_, kTickets, std::nullopt);
}

std::shared_ptr<RealtimeChannel> CocinaRepository::canalCocina() {
    exigirEmpresa();
    // The company's id is part of the channel name, so each company's devices share a channel of
    // their own.
    return backend_.channel("cocina_" + empresaId_);
}

QCoro::Task<void> CocinaRepository::quitarCanal(std::shared_ptr<RealtimeChannel> canal) {
    // A null channel is accepted and does nothing, so a caller that never opened one can still
    // call this.
    if (canal) co_await backend_.removeChannel(std::move(canal));
}

}  // namespace qx
