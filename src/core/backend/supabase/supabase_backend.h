#pragma once
// The hosted backend: tables and RPCs through the REST interface, sign-in through the
// auth service, change feeds and broadcasts through the realtime service, files
// through the storage service. Errors come back as the embedded backend gives them:
// BackendError with PostgreSQL's or the REST interface's code, "network" when the
// service can't be reached and "timeout" past the time limit.

#include "core/backend/backend.h"
#include "core/backend/supabase/supabase_config.h"

#include <memory>
#include <string>

namespace qx {

namespace supabase {
class ClienteHttp;
class SupabaseAuth;
class SupabaseRealtime;
struct PeticionHttp;
struct RespuestaHttp;
}  // namespace supabase

class SupabaseBackend : public Backend {
    Q_OBJECT
public:
    // Starts restoring the kept session at once (when config.restaurarSesion); the
    // outcome is announced as InitialSession. Requests made meanwhile wait for it.
    explicit SupabaseBackend(SupabaseConfig config, QObject *parent = nullptr);
    ~SupabaseBackend() override;

    QCoro::Task<Json> select(Query query) override;
    QCoro::Task<Json> insert(std::string table, Json rows,
                             Returning returning = Returning::Minimal) override;
    QCoro::Task<Json> upsert(std::string table, Json rows, UpsertOptions options = {}) override;
    QCoro::Task<Json> update(Query where, Json values,
                             Returning returning = Returning::Minimal) override;
    QCoro::Task<Json> remove(Query where, Returning returning = Returning::Minimal) override;
    QCoro::Task<Json> rpc(std::string name, Json params = Json::object()) override;
    QCoro::Task<AuthSession> signInWithPassword(std::string email, std::string password) override;
    QCoro::Task<void> signOut() override;
    std::optional<AuthSession> currentSession() const override;
    std::unique_ptr<RowStream> stream(StreamSpec spec) override;
    // One channel per name while it is registered (the service allows one join per topic
    // and connection): asking again gives the same object; handlers added after its join
    // take effect at the next subscribe(), which joins again with them.
    std::shared_ptr<RealtimeChannel> channel(std::string name) override;
    QCoro::Task<void> removeChannel(std::shared_ptr<RealtimeChannel> channel) override;
    QCoro::Task<std::string> upload(std::string bucket, std::string path, QByteArray data,
                                    std::string contentType, bool upsert = false,
                                    int cacheMaxAgeSeconds = 0) override;
    QCoro::Task<void> removeObjects(std::string bucket, std::vector<std::string> paths) override;
    // An empty text for a bucket or path that upload would refuse.
    std::string publicUrl(const std::string &bucket, const std::string &path) const override;
    // The authenticated address of the object (storage's own rules decide, also for a
    // private bucket) with the public key and the session's token.
    std::optional<LecturaObjeto> lecturaConSesion(const std::string &direccion) const override;

    // Waits until the kept session has been restored (or found missing).
    QCoro::Task<void> esperarInicio();
    const SupabaseConfig &config() const { return config_; }

private:
    // Sends a REST or storage request with the session's token, refreshing it first when
    // it is about to expire, and once more after an "expired token" answer.
    QCoro::Task<supabase::RespuestaHttp> enviar(supabase::PeticionHttp peticion);
    // POST/PATCH/DELETE of rows; the answered rows when `returning` asks for them.
    QCoro::Task<Json> escribir(supabase::PeticionHttp peticion);

    SupabaseConfig config_;
    std::unique_ptr<supabase::ClienteHttp> http_;
    std::unique_ptr<supabase::SupabaseRealtime> realtime_;
    std::unique_ptr<supabase::SupabaseAuth> auth_;
};

// True for an object path that storage takes: relative, "/"-separated, no empty, "." or
// ".." segment, no backslash, NUL or drive letter.
bool rutaObjetoValida(const std::string &ruta);
// True for a bucket name: lower-case letters, digits, "_" and "-".
bool nombreBucketValido(const std::string &bucket);

}  // namespace qx
