#pragma once
// The embedded backend: the company's tables in one SQLite file inside the process,
// with the same contracts as the hosted service (queries, RPCs, sign-in, realtime,
// storage). It is the default backend and the tests' double, with fault injection.

#include "core/backend/backend.h"
#include "core/backend/sqlite/apertura_anticipada.h"
#include "core/backend/sqlite/esquema.h"
#include "core/backend/sqlite/sqlite_db.h"
#include "core/platform/claves_carpeta_datos.h"
#include "core/platform/clock.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qx {

namespace sqlite {
class SqliteAuth;
struct CuentaNueva;
class SqliteRealtime;
class SqliteStorage;
}  // namespace sqlite

struct SqliteBackendOptions {
    std::string rutaBaseDatos;    // the SQLite file (":memory:" for a private test database)
    std::string rutaEsquema;      // backend/schema.sql (or the copy shipped beside the program)
    std::string esquemaDdl;       // alternatively, the DDL text itself (tests)
    std::string carpetaDatos;     // storage buckets and the saved session live here
    bool restaurarSesion = true;  // restore the session kept on the device at start
    // How often another process's commits are looked for (realtime across processes).
    std::chrono::milliseconds intervaloSondeo{25};
    // Where the keys that open the folder's encrypted data live (the program passes the
    // system's credential store); none: in the folder itself, owner-only.
    std::shared_ptr<AlmacenCredenciales> almacenCredenciales{};
    // The connection to `rutaBaseDatos` opened ahead by the caller, taken instead of opening
    // the file here; when it failed, or names another file, the file is opened here.
    std::shared_ptr<sqlite::AperturaAnticipada> aperturaAnticipada{};
    // Called on the opening thread each time a step of opening (the file, its schema, the
    // saved session) or a password sign-in found the file held by another process past
    // the connection's own wait, and is about to try again (within a bound of a minute in
    // all, sqlite::kEsperaArchivo).
    std::function<void()> alEsperarArchivo{};
};

// Fault injection for tests. Keys are table names or RPC names.
class FallosSimulados {
public:
    // The next `n` calls on `clave` fail with `error` before touching the data.
    void fallarSiguientes(const std::string &clave, int n,
                          BackendError error = BackendError(codigos::red, "Fallo de red simulado"));
    // The next `n` writes on `clave` commit, and then their answer is lost: the caller
    // gets a network error although the row is written.
    void perderRespuestaTrasConfirmar(const std::string &clave, int n);
    // Every call waits this long (through the injectable clock) before it runs.
    void retrasar(std::chrono::milliseconds espera) { retraso_ = espera; }
    void limpiar();

    // Used by the backend.
    std::optional<BackendError> tomarFallo(const std::string &clave);
    bool tomarPerdida(const std::string &clave);
    std::chrono::milliseconds retraso() const { return retraso_; }
    // How many calls each key received (tests count attempts with it).
    int llamadas(const std::string &clave) const;
    void contarLlamada(const std::string &clave) { ++llamadas_[clave]; }

private:
    std::map<std::string, std::pair<int, BackendError>> fallos_;
    std::map<std::string, int> perdidas_;
    std::map<std::string, int> llamadas_;
    std::chrono::milliseconds retraso_{0};
};

class SqliteBackend : public Backend {
    Q_OBJECT
public:
    // An RPC: runs inside one transaction on the backend's database; `uid` is the
    // signed-in account's id (empty when nobody is signed in). Throws BackendError.
    using FuncionRpc =
        std::function<Json(SqliteBackend &backend, const Json &params, const std::string &uid)>;

    // An RPC that only reads, given the connection and the schema to read with. On a
    // database file it runs on a connection of its own, on a worker thread, while the
    // caller's thread goes on (another process's writes never hold it); on a database in
    // memory, on the backend's connection. Throws BackendError.
    using FuncionLectura = std::function<Json(sqlite::BaseDatos &db, const sqlite::Esquema &esquema,
                                              const Json &params)>;

    explicit SqliteBackend(SqliteBackendOptions opciones, QObject *parent = nullptr);
    ~SqliteBackend() override;

    // Backend
    QCoro::Task<Json> select(Query query) override;
    QCoro::Task<Json> insert(std::string table, Json rows,
                             Returning returning = Returning::Minimal) override;
    QCoro::Task<Json> upsert(std::string table, Json rows, UpsertOptions options = {}) override;
    QCoro::Task<Json> insertNew(std::string table, const Json &rows) override;
    // A few thousand rows: the import of one kind of a usual file is one transaction (one
    // commit, one flush to disk), and none holds the file for long.
    int filasPorInsercionNueva() const override { return 5000; }
    // Calls run apart (registrarRpcAparte) whose caller has not been answered yet. Whoever
    // closes this backend while its owners still wait on one waits for it to come back
    // first: the answer reaches its caller on the window's thread after the write ends.
    int llamadasAparteEnCurso() const { return llamadasAparte_; }
    QCoro::Task<Json> update(Query where, Json values,
                             Returning returning = Returning::Minimal) override;
    QCoro::Task<Json> remove(Query where, Returning returning = Returning::Minimal) override;
    QCoro::Task<Json> rpc(std::string name, Json params = Json::object()) override;
    QCoro::Task<AuthSession> signInWithPassword(std::string email, std::string password) override;
    QCoro::Task<void> signOut() override;
    std::optional<AuthSession> currentSession() const override;
    std::unique_ptr<RowStream> stream(StreamSpec spec) override;
    std::shared_ptr<RealtimeChannel> channel(std::string name) override;
    QCoro::Task<void> removeChannel(std::shared_ptr<RealtimeChannel> channel) override;
    QCoro::Task<std::string> upload(std::string bucket, std::string path, QByteArray data,
                                    std::string contentType, bool upsert = false,
                                    int cacheMaxAgeSeconds = 0) override;
    QCoro::Task<void> removeObjects(std::string bucket, std::vector<std::string> paths) override;
    std::string publicUrl(const std::string &bucket, const std::string &path) const override;

    // Synchronous forms of the table operations, for RPCs, realtime and tools. They run
    // on the caller's transaction when there is one.
    Json seleccionar(const Query &query);
    Json insertar(const std::string &table, const Json &rows, bool devolver);
    Json upsertar(const std::string &table, const Json &rows, const UpsertOptions &options);
    // insertNew: one transaction, one statement per set of columns, and the light change
    // log of bulk writes. Answers the primary keys of the rows written.
    Json insertarNuevas(const std::string &table, const Json &rows);
    Json actualizar(const Query &where, const Json &values, bool devolver);
    Json borrar(const Query &where, bool devolver);

    // RPCs. consumir_numero and consumir_numero_serie are registered from the start.
    void registrarRpc(const std::string &nombre, FuncionRpc funcion);
    // An RPC whose work may be large (the row of a budget of thousands of items): run as
    // any other, in one transaction, but on a database file on a connection of its own, on
    // a worker thread, while the caller's thread goes on; on a database in memory, on the
    // backend's connection. The synchronous table operations it calls run on the
    // connection of the thread they are called from. Its changes reach realtime as another
    // connection's do, and the caller's thread is told at once when it has committed.
    // It is given its arguments to keep: it may move a large value among them into what
    // it writes instead of copying it.
    using FuncionRpcAparte =
        std::function<Json(SqliteBackend &backend, Json &params, const std::string &uid)>;
    void registrarRpcAparte(const std::string &nombre, FuncionRpcAparte funcion);
    void registrarRpcLectura(const std::string &nombre, FuncionLectura funcion);
    // The reading RPC registered under that name (empty when none): a test wraps it to
    // watch where it runs.
    FuncionLectura funcionLectura(const std::string &nombre) const;
    // The same for the other RPCs, and for those registered apart.
    FuncionRpc funcionRpc(const std::string &nombre) const;
    FuncionRpcAparte funcionRpcAparte(const std::string &nombre) const;

    // Accounts (the command that creates a company uses it). Returns the new user id.
    std::string crearCuenta(const std::string &email, const std::string &password);
    // The same in two steps (sqlite::SqliteAuth::prepararCuenta first, outside any
    // transaction, so the slow password hash holds no lock).
    std::string crearCuenta(const sqlite::CuentaNueva &cuenta);
    bool existeCuenta(const std::string &email);

    FallosSimulados &fallos() { return fallos_; }
    sqlite::BaseDatos &baseDatos() { return conexion(); }
    const sqlite::Esquema &esquema() const { return esquema_; }
    const SqliteBackendOptions &opciones() const { return opciones_; }
    ClavesCarpetaDatos &clavesDatos() { return *claves_; }

    // Looks for changes committed by other processes now (the timer does it too).
    void sondear();

private:
    // Runs the fault injection and delay for one call on `clave`.
    QCoro::Task<void> antesDeLlamar(const std::string &clave);
    // After a committed write: realtime delivery, and the injected lost answer.
    void despuesDeEscribir(const std::string &clave);
    const sqlite::Tabla &tablaOError(const std::string &nombre) const;
    // Brings the file's tables, indexes and triggers to this schema, unless the file
    // shows it was done for this very schema and nothing changed since.
    void prepararEsquema();
    // Runs the reading RPC `funcion` as FuncionLectura says.
    QCoro::Task<Json> leer(FuncionLectura funcion, Json params);
    // Runs the RPC `funcion` registered apart on the writing connection's thread (a
    // database file).
    QCoro::Task<Json> ejecutarAparte(std::string nombre, FuncionRpcAparte funcion, Json params);
    // The connection the synchronous table operations use on the calling thread, and the
    // realtime part they tell of their writes there (none off the window's thread).
    sqlite::BaseDatos &conexion();
    sqlite::SqliteRealtime *realtimeAqui();

    struct Lector;
    struct Escritor;

    SqliteBackendOptions opciones_;
    sqlite::Esquema esquema_;
    std::unique_ptr<sqlite::BaseDatos> db_;
    std::unique_ptr<sqlite::SqliteAuth> auth_;
    std::unique_ptr<sqlite::SqliteRealtime> realtime_;
    std::unique_ptr<sqlite::SqliteStorage> storage_;
    std::unique_ptr<ClavesCarpetaDatos> claves_;
    std::map<std::string, FuncionRpc> rpcs_;
    std::map<std::string, FuncionLectura> lecturas_;
    std::map<std::string, FuncionRpcAparte> apartes_;  // as registrarRpcAparte says
    // The reading connection and its thread, made on first use; when this object goes,
    // the read under way ends before the connection closes.
    std::unique_ptr<Lector> lector_;
    // The writing connection of the RPCs run apart and its thread, made on first use.
    std::unique_ptr<Escritor> escritor_;
    FallosSimulados fallos_;
    // A call held by an injected delay when this object goes ends with an error at once
    // (its frame would otherwise wait on, and then read a backend that is gone).
    CorteEspera finBackend_;
    bool cerrado_ = false;
    int llamadasAparte_ = 0;

    friend class sqlite::SqliteAuth;
};

}  // namespace qx
