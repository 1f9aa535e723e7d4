/*
 * Turns data, sign-in, file and live-update calls into requests to the hosted service, and its
 * answers into JSON or BackendError. Table, function and storage calls build a PeticionHttp and
 * pass it to enviar(), which sees to the token and repeats the request once if the service calls
 * the token expired. Row streams read through select() and use a realtime channel only as a sign
 * that they should read again. The auth and realtime parts share one HTTP client, so it is built
 * first, and closing it in the destructor ends the waiting requests. Names are checked before they
 * go into a path.
 */
#include "core/backend/supabase/supabase_backend.h"

#include "core/backend/supabase/cliente_http.h"
#include "core/backend/supabase/postgrest.h"
#include "core/backend/supabase/supabase_auth.h"
#include "core/backend/supabase/supabase_realtime.h"
#include "core/util/categorias_log.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <set>

namespace qx {

using supabase::PeticionHttp;
using supabase::RespuestaHttp;

namespace {

// The name goes into the path without encoding, so anything but a plain identifier is refused
// here, with the wording a database uses for a table that doesn't exist.
QByteArray rutaTabla(const std::string &tabla) {
    if (!supabase::esIdentificador(tabla))
        throw BackendError(codigos::tablaDesconocida, "relation \"" + tabla + "\" does not exist");
    return "/rest/v1/" + QByteArray::fromStdString(tabla);
}

// Empty parts are skipped, so callers can pass "" for an option that doesn't apply:
// {"return=minimal", ""} gives "return=minimal" with no comma after it.
QByteArray textoPrefer(std::vector<std::string> partes) {
    std::string salida;
    for (const auto &p : partes) {
        if (p.empty()) continue;
        if (!salida.empty()) salida += ',';
        salida += p;
    }
    return QByteArray::fromStdString(salida);
}

const char *textoRetorno(Returning r) {
    return r == Returning::Representation ? "return=representation" : "return=minimal";
}

// Rows of a bulk write whose keys differ: the REST interface wants the column list,
// and missing keys take the column's default (as one row at a time would).
std::optional<std::string> columnasDeFilas(const Json &filas) {
    if (!filas.is_array() || filas.size() < 2) return std::nullopt;
    std::vector<std::string> orden;
    std::set<std::string> vistas;
    bool distintas = false;
    std::optional<std::set<std::string>> primeras;
    for (const auto &fila : filas) {
        if (!fila.is_object()) continue;
        std::set<std::string> claves;
        for (auto it = fila.begin(); it != fila.end(); ++it) {
            claves.insert(it.key());
            // Keeps each key once, in the order first met. For rows {"a":1} and {"a":2,"b":3} the
            // key sets differ and the result is "a","b" with the quotes; if both rows had only "a"
            // there would be no list.
            if (vistas.insert(it.key()).second) orden.push_back(it.key());
        }
        if (!primeras)
            primeras = claves;
        else if (claves != *primeras)
            distintas = true;
    }
    if (!distintas) return std::nullopt;
    std::string texto;
    for (const auto &c : orden) {
        if (!texto.empty()) texto += ',';
        texto += '"' + c + '"';
    }
    return texto;
}

bool tokenCaducado(const RespuestaHttp &r) {
    if (r.estado != 401) return false;
    // A 401 for another reason is left to the caller, without spending a refresh on it.
    const BackendError e = supabase::errorDeRespuesta(r);
    return e.code() == "PGRST301" || e.code() == "PGRST303" ||
           std::string(e.what()).find("JWT expired") != std::string::npos;
}

QByteArray rutaObjetoCodificada(const std::string &ruta) {
    QByteArray salida;
    std::size_t inicio = 0;
    // Each segment is encoded by itself so that "/" stays a separator: "fotos/a b.png" becomes
    // "fotos/a%20b.png". The separator is added only once `salida` has text, which relies on
    // rutaObjetoValida having refused an empty first segment.
    while (true) {
        const std::size_t fin = ruta.find('/', inicio);
        if (!salida.isEmpty()) salida += '/';
        salida += supabase::codificarSegmento(
            ruta.substr(inicio, fin == std::string::npos ? fin : fin - inicio));
        if (fin == std::string::npos) break;
        inicio = fin + 1;
    }
    return salida;
}

// ---------------------------------------------------------------- row streams

// Reads the matching rows, then again after every change the hidden channel brings
// (changes that come together make one read) and after every rejoin, so nothing that
// happened while the connection was down is missed.
class FlujoSupabase : public RowStream {
public:
    FlujoSupabase(SupabaseBackend *backend, supabase::SupabaseRealtime *realtime, StreamSpec spec,
                  std::chrono::milliseconds ventana)
        : backend_(backend), realtime_(realtime), spec_(std::move(spec)) {
        agrupar_.setSingleShot(true);
        agrupar_.setInterval(ventana);
        connect(&agrupar_, &QTimer::timeout, this, [this] { pedirLectura(true); });
        // Queued, so that the caller can connect to datos() first.
        QTimer::singleShot(0, this, [this] { empezar(); });
    }

    ~FlujoSupabase() override {
        // The channel's callbacks hold a QPointer to this stream: nothing reaches it now.
        if (canal_ && realtime_) realtime_->quitar(canal_.get());
    }

private:
    void empezar() {
        // The first read doesn't wait for the subscription, so the rows arrive even when the
        // channel can't be joined.
        pedirLectura(true);
        if (!realtime_) return;
        canal_ = realtime_->canalPropio("flujo_" + spec_.table);
        ChangeFilter filtro;
        filtro.table = spec_.table;
        filtro.column = spec_.eqColumn;
        filtro.value = spec_.eqValue;
        QPointer<FlujoSupabase> self(this);
        canal_->escucharTabla(
            std::move(filtro),
            [self](const RowChange &) {
                // A running timer isn't restarted, so a steady run of changes can't put the read
                // off for ever. With a window of 100 ms, changes at 0, 40 and 90 ms give one read
                // at 100 ms.
                if (self && !self->agrupar_.isActive()) self->agrupar_.start();
            },
            [self] {
                // A rejoin is no proof of a change, so this read emits only if the rows differ
                // from the last ones.
                if (self) self->pedirLectura(false);
            });
        suscribir(canal_);
    }

    // Static and given its own pointer to the channel, so the channel lives until the subscription
    // ends even if the stream goes first.
    static QCoro::Task<void> suscribir(std::shared_ptr<supabase::SupabaseChannel> canal) {
        try {
            co_await canal->subscribe();
        } catch (const std::exception &e) {
            qCWarning(lcTiempoReal, "No se pudo suscribir el flujo de %s: %s",
                      canal->nombre().c_str(), e.what());
        }
    }

    // `siempre`: emit even when the list didn't change (after a change of the table).
    void pedirLectura(bool siempre) {
        // A request that doesn't insist never cancels an earlier one that does; the flag stays up
        // until a read takes it.
        emitirSiempre_ = emitirSiempre_ || siempre;
        if (leyendo_) {
            // The running read may have been answered before the change, so one more is needed.
            // However many requests come meanwhile, they make a single further read.
            otraVez_ = true;
            return;
        }
        leer(QPointer<FlujoSupabase>(this));
    }

    static QCoro::Task<void> leer(QPointer<FlujoSupabase> self) {
        QPointer<SupabaseBackend> backend = self->backend_;
        if (!backend) co_return;
        self->leyendo_ = true;
        // Taken and lowered before the wait, so a request that arrives during the read raises it
        // again for the next one.
        const bool emitir = self->emitirSiempre_;
        self->emitirSiempre_ = false;
        Query q(self->spec_.table);
        if (self->spec_.eqColumn) q.eq(*self->spec_.eqColumn, self->spec_.eqValue);
        if (self->spec_.order) q.order.push_back(*self->spec_.order);
        std::optional<Json> filas;
        std::optional<BackendError> error;
        try {
            filas = co_await backend->select(std::move(q));
        } catch (const BackendError &e) {
            error = e;
        }
        if (!self) co_return;
        self->leyendo_ = false;
        if (filas) {
            // The first successful read is emitted in any case, as there is no earlier list to
            // compare with.
            if (emitir || !self->ultimas_ || *self->ultimas_ != *filas) {
                self->ultimas_ = *filas;
                Q_EMIT self->datos(*filas);
            }
        } else if (error) {
            Q_EMIT self->error(*error);
        }
        // `self` is tested again because a slot connected to datos() or error() may have deleted
        // the stream. Passing false loses nothing: a request made during the read has left
        // emitirSiempre_ raised.
        if (self && self->otraVez_) {
            self->otraVez_ = false;
            self->pedirLectura(false);
        }
    }

    // The caller owns the stream and may keep it longer than the backend; both pointers are then
    // null, and reads and channel removal are skipped.
    QPointer<SupabaseBackend> backend_;
    QPointer<supabase::SupabaseRealtime> realtime_;
    StreamSpec spec_;
    std::shared_ptr<supabase::SupabaseChannel> canal_;
    QTimer agrupar_;
    bool leyendo_ = false;
    bool otraVez_ = false;
    bool emitirSiempre_ = false;
    std::optional<Json> ultimas_;
};

}  // namespace

// Accepts a relative path whose segments are all real names: "fotos/a.png" passes, while "/a",
// "a//b", "a/" and "a/../b" don't. In "a/" the search goes on after the slash and finds an empty
// last segment.
bool rutaObjetoValida(const std::string &ruta) {
    if (ruta.empty() || ruta.front() == '/') return false;
    if (ruta.find('\\') != std::string::npos || ruta.find('\0') != std::string::npos) return false;
    std::size_t inicio = 0;
    bool primero = true;
    while (true) {
        const std::size_t fin = ruta.find('/', inicio);
        const std::string segmento =
            ruta.substr(inicio, fin == std::string::npos ? fin : fin - inicio);
        if (segmento.empty() || segmento == "." || segmento == "..") return false;
        // "C:" would be a drive on Windows.
        if (primero && segmento.size() >= 2 && segmento[1] == ':' &&
            ((segmento[0] >= 'A' && segmento[0] <= 'Z') ||
             (segmento[0] >= 'a' && segmento[0] <= 'z')))
            return false;
        // Taken as unsigned because bytes of UTF-8 letters beyond ASCII would be negative in a
        // signed char and be refused as control characters.
        for (unsigned char c : segmento)
            if (c < 0x20) return false;
        primero = false;
        if (fin == std::string::npos) break;
        inicio = fin + 1;
    }
    return true;
}

// The accepted characters need no percent-encoding, and callers put the name into the path as it
// is; "Fotos" and "a/b" are refused.
bool nombreBucketValido(const std::string &bucket) {
    if (bucket.empty()) return false;
    return std::all_of(bucket.begin(), bucket.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

SupabaseBackend::SupabaseBackend(SupabaseConfig config, QObject *parent)
    : Backend(parent), config_(std::move(config)) {
    http_ = std::make_unique<supabase::ClienteHttp>(config_, this);
    // The token is asked for at each call instead of being copied. auth_ doesn't exist yet at this
    // point, so until it does the answer is the public key.
    realtime_ = std::make_unique<supabase::SupabaseRealtime>(
        *http_, [this] { return auth_ ? auth_->token() : config_.anonKey; });
    auth_ = std::make_unique<supabase::SupabaseAuth>(*http_, [this](const AuthChange &cambio) {
        publicarAuth(cambio);
        if (realtime_) realtime_->tokenCambiado();
    });
    // Called only after auth_ is assigned: without a session to restore, iniciar() runs the
    // callback above at once, and the realtime part may ask for the token from there.
    auth_->iniciar(config_.restaurarSesion);
}

SupabaseBackend::~SupabaseBackend() {
    // The requests still waiting end now, while every part of this backend exists: their
    // coroutines go on with a network failure (and the refresh loop then ends with the
    // session part), instead of waiting for ever on a network gone with this object.
    http_->cerrar();
}

QCoro::Task<void> SupabaseBackend::esperarInicio() { co_await auth_->esperarInicio(); }

QCoro::Task<RespuestaHttp> SupabaseBackend::enviar(PeticionHttp peticion) {
    co_await auth_->asegurarVigente();
    // Sends a copy, because the request may be needed again below.
    RespuestaHttp r = co_await http_->enviar(peticion, auth_->token());
    // Without a session there is nothing to refresh. The repeat happens once: a second 401 goes
    // back to the caller, and if the refresh fails the caller gets the first answer.
    if (tokenCaducado(r) && auth_->sesion()) {
        try {
            co_await auth_->refrescar();
        } catch (const BackendError &) {
            co_return r;
        }
        r = co_await http_->enviar(std::move(peticion), auth_->token());
    }
    co_return r;
}

QCoro::Task<Json> SupabaseBackend::select(Query query) {
    PeticionHttp p;
    p.ruta = rutaTabla(query.table);
    p.consulta = supabase::parametrosSelect(query);
    const RespuestaHttp r = co_await enviar(std::move(p));
    if (!r.correcta()) throw supabase::errorDeRespuesta(r);
    Json filas = supabase::leerCuerpo(r);
    // A null body counts as no rows, so callers can rely on an array.
    if (filas.is_null()) co_return Json::array();
    if (!filas.is_array()) throw BackendError(codigos::red, "Respuesta no válida del servidor");
    co_return filas;
}

namespace {

// The body of a write, refused before it is sent when a number in it is not finite: JSON
// would carry it as null, and the row would keep no price or quantity.
QByteArray cuerpoDeEscritura(const Json &cuerpo) {
    if (!numerosFinitos(cuerpo))
        throw BackendError(codigos::importeNoValido,
                           "Un importe o una cantidad no es un número válido");
    return QByteArray::fromStdString(cuerpo.dump());
}

}  // namespace

QCoro::Task<Json> SupabaseBackend::escribir(PeticionHttp peticion) {
    const RespuestaHttp r = co_await enviar(std::move(peticion));
    if (!r.correcta()) throw supabase::errorDeRespuesta(r);
    Json filas = supabase::leerCuerpo(r);
    // Callers get an array whatever the answer's shape: a single object is wrapped, and the empty
    // body of "return=minimal" gives []. An empty result therefore doesn't mean that no row was
    // written.
    if (filas.is_array()) co_return filas;
    if (filas.is_object()) co_return Json::array({filas});
    co_return Json::array();
}

QCoro::Task<Json> SupabaseBackend::insert(std::string table, Json rows, Returning returning) {
    PeticionHttp p;
    p.metodo = "POST";
    p.ruta = rutaTabla(table);
    const auto columnas = columnasDeFilas(rows);
    // The column list and "missing=default" go together: the list names every key found in the
    // rows, and the preference gives the column's default, not null, to a row that lacks one.
    if (columnas) p.consulta.emplace_back("columns", *columnas);
    p.cabeceras.emplace_back(
        "Prefer", textoPrefer({textoRetorno(returning), columnas ? "missing=default" : ""}));
    p.cuerpo = cuerpoDeEscritura(rows);
    co_return co_await escribir(std::move(p));
}

QCoro::Task<Json> SupabaseBackend::upsert(std::string table, Json rows, UpsertOptions options) {
    PeticionHttp p;
    p.metodo = "POST";
    p.ruta = rutaTabla(table);
    // Names the columns that decide whether a row exists already, joined as "id,local". With none
    // given the parameter is left out and the service goes by the primary key.
    if (!options.onConflict.empty()) {
        std::string conflicto;
        for (const auto &c : options.onConflict) conflicto += (conflicto.empty() ? "" : ",") + c;
        p.consulta.emplace_back("on_conflict", conflicto);
    }
    const auto columnas = columnasDeFilas(rows);
    if (columnas) p.consulta.emplace_back("columns", *columnas);
    p.cabeceras.emplace_back(
        "Prefer",
        textoPrefer({options.ignoreDuplicates ? "resolution=ignore-duplicates"
                                              : "resolution=merge-duplicates",
                     textoRetorno(options.returning), columnas ? "missing=default" : ""}));
    p.cuerpo = cuerpoDeEscritura(rows);
    co_return co_await escribir(std::move(p));
}

QCoro::Task<Json> SupabaseBackend::update(Query where, Json values, Returning returning) {
    // Never every row of a table by mistake.
    if (where.filters.empty()) throw BackendError("21000", "UPDATE requires a WHERE clause");
    PeticionHttp p;
    p.metodo = "PATCH";
    p.ruta = rutaTabla(where.table);
    // Only the filters travel: an order or limit set in `where` has no effect on which rows
    // change.
    p.consulta = supabase::parametrosFiltros(where);
    p.cabeceras.emplace_back("Prefer", textoRetorno(returning));
    p.cuerpo = cuerpoDeEscritura(values);
    co_return co_await escribir(std::move(p));
}

QCoro::Task<Json> SupabaseBackend::remove(Query where, Returning returning) {
    // Without filters the request would address every row of the table.
    if (where.filters.empty()) throw BackendError("21000", "DELETE requires a WHERE clause");
    PeticionHttp p;
    p.metodo = "DELETE";
    p.ruta = rutaTabla(where.table);
    p.consulta = supabase::parametrosFiltros(where);
    p.cabeceras.emplace_back("Prefer", textoRetorno(returning));
    co_return co_await escribir(std::move(p));
}

QCoro::Task<Json> SupabaseBackend::rpc(std::string name, Json params) {
    if (!supabase::esIdentificador(name))
        throw BackendError(codigos::funcionDesconocida,
                           "Could not find the function public." + name + " in the schema cache");
    PeticionHttp p;
    p.metodo = "POST";
    p.ruta = "/rest/v1/rpc/" + QByteArray::fromStdString(name);
    // A call without parameters still sends a JSON object, {}.
    p.cuerpo = cuerpoDeEscritura(params.is_null() ? Json::object() : params);
    const RespuestaHttp r = co_await enviar(std::move(p));
    if (!r.correcta()) throw supabase::errorDeRespuesta(r);
    // Returned in the shape the function gave, which may be a single value; unlike escribir(),
    // nothing is wrapped in an array.
    co_return supabase::leerCuerpo(r);
}

QCoro::Task<AuthSession> SupabaseBackend::signInWithPassword(std::string email,
                                                             std::string password) {
    co_return co_await auth_->iniciarSesion(std::move(email), std::move(password));
}

QCoro::Task<void> SupabaseBackend::signOut() { co_await auth_->cerrarSesion(); }

std::optional<AuthSession> SupabaseBackend::currentSession() const { return auth_->sesion(); }

std::unique_ptr<RowStream> SupabaseBackend::stream(StreamSpec spec) {
    return std::make_unique<FlujoSupabase>(this, realtime_.get(), std::move(spec),
                                           config_.ventanaAgrupar);
}

std::shared_ptr<RealtimeChannel> SupabaseBackend::channel(std::string name) {
    return realtime_->canal(name);
}

QCoro::Task<void> SupabaseBackend::removeChannel(std::shared_ptr<RealtimeChannel> channel) {
    // A null channel or one of another kind gives a null pointer here and is ignored.
    if (auto *canal = dynamic_cast<supabase::SupabaseChannel *>(channel.get()))
        realtime_->quitar(canal);
    co_return;
}

QCoro::Task<std::string> SupabaseBackend::upload(std::string bucket, std::string path,
                                                 QByteArray data, std::string contentType,
                                                 bool upsert, int cacheMaxAgeSeconds) {
    if (!nombreBucketValido(bucket) || !rutaObjetoValida(path))
        throw BackendError("400", "Ruta de archivo no válida");
    PeticionHttp p;
    p.metodo = "POST";
    p.ruta = "/storage/v1/object/" + QByteArray::fromStdString(bucket) + "/" +
             rutaObjetoCodificada(path);
    p.tipoContenido = contentType.empty() ? QByteArray("application/octet-stream")
                                          : QByteArray::fromStdString(contentType);
    p.cabeceras.emplace_back("x-upsert", upsert ? "true" : "false");
    // Zero or a negative age sends no header and leaves caching to the service's default.
    if (cacheMaxAgeSeconds > 0)
        p.cabeceras.emplace_back("cache-control",
                                 "max-age=" + QByteArray::number(cacheMaxAgeSeconds));
    p.cuerpo = std::move(data);
    const RespuestaHttp r = co_await enviar(std::move(p));
    if (!r.correcta()) throw supabase::errorDeRespuesta(r);
    // The path comes back without the bucket, in the form publicUrl() and removeObjects() take.
    co_return path;
}

QCoro::Task<void> SupabaseBackend::removeObjects(std::string bucket,
                                                 std::vector<std::string> paths) {
    if (paths.empty()) co_return;
    if (!nombreBucketValido(bucket)) throw BackendError("400", "Ruta de archivo no válida");
    Json prefijos = Json::array();
    for (const std::string &ruta : paths) {
        // One bad path throws before the request is sent, so none of the others is deleted either.
        // The paths travel in the JSON body and therefore aren't percent-encoded.
        if (!rutaObjetoValida(ruta)) throw BackendError("400", "Ruta de archivo no válida");
        prefijos.push_back(ruta);
    }
    Json cuerpo = Json::object();
    cuerpo["prefixes"] = std::move(prefijos);
    PeticionHttp p;
    p.metodo = "DELETE";
    p.ruta = "/storage/v1/object/" + QByteArray::fromStdString(bucket);
    p.tipoContenido = "application/json";
    p.cuerpo = QByteArray::fromStdString(cuerpo.dump());
    const RespuestaHttp r = co_await enviar(std::move(p));
    if (!r.correcta()) throw supabase::errorDeRespuesta(r);
}

std::string SupabaseBackend::publicUrl(const std::string &bucket, const std::string &path) const {
    // Makes no request, so an address says nothing about whether the object exists; a name that
    // isn't valid gives empty text instead of an exception.
    if (!nombreBucketValido(bucket) || !rutaObjetoValida(path)) return {};
    const QByteArray ruta = "/storage/v1/object/public/" + QByteArray::fromStdString(bucket) + "/" +
                            rutaObjetoCodificada(path);
    return http_->direccion(ruta).toString(QUrl::FullyEncoded).toStdString();
}

std::optional<Backend::LecturaObjeto>
SupabaseBackend::lecturaConSesion(const std::string &direccion) const {
    // Built the same way as in publicUrl(), so the addresses made there match this prefix. The
    // rest, such as "fotos/a%20b.png", is already encoded and is copied unchanged after the
    // "authenticated" prefix.
    const std::string publica =
        http_->direccion("/storage/v1/object/public/").toString(QUrl::FullyEncoded).toStdString();
    // The prefix alone names no object and is refused like a foreign address.
    if (!direccion.starts_with(publica) || direccion.size() == publica.size()) return std::nullopt;
    LecturaObjeto l;
    l.direccion = http_->direccion("/storage/v1/object/authenticated/")
                      .toString(QUrl::FullyEncoded)
                      .toStdString() +
                  direccion.substr(publica.size());
    // Carries the token of this moment and doesn't refresh it, so the result is meant for use
    // soon, not for keeping.
    l.cabeceras = {{"apikey", config_.anonKey}, {"Authorization", "Bearer " + auth_->token()}};
    return l;
}

}  // namespace qx
