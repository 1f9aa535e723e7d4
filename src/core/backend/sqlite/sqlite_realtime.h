#pragma once
// Realtime of the embedded backend. Every change to a company table is recorded by
// triggers in a change log inside the same database file, so changes made by another
// process sharing the file are seen too: a precise timer watches PRAGMA data_version and
// reads the new log rows, and a local write asks for a look at once. Row streams re-read
// their list after a change to their table; channels deliver row changes and broadcasts.
//
// Bulk writes log lightly: the inserts into a table an EscrituraMasiva writes on this
// connection are not logged by the trigger; the writer logs their table and rowid, all in
// one statement, and readers take the row from the table itself when a channel listens
// to it. The inserts and updates of the writing connection of the backend's RPCs run
// apart (rows of budgets of thousands of items) are logged the same way: an update read
// so carries the row as it stands and, as its old record, only the row's primary key (as
// the hosted engine's changes do).
//
// Old log rows are pruned on the window's thread in short rounds: by the index on their
// time, a bounded number of rows a round.

#include "core/backend/backend.h"
#include "core/backend/sqlite/esquema.h"
#include "core/backend/sqlite/sqlite_db.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class SqliteBackend;
}

namespace qx::sqlite {

class SqliteRealtime : public QObject {
    Q_OBJECT
public:
    SqliteRealtime(SqliteBackend &backend, BaseDatos &db, const Esquema &esquema,
                   std::chrono::milliseconds intervalo, QObject *parent = nullptr);
    ~SqliteRealtime() override;

    // Creates the log tables and the triggers of every schema table (idempotent; the
    // triggers are rebuilt when a table's columns change), then starts delivering. With
    // `esquemaAlDia` the file is known to hold them already, and only delivery starts.
    void instalar(bool esquemaAlDia = false);

    std::unique_ptr<RowStream> stream(StreamSpec spec);
    std::shared_ptr<RealtimeChannel> channel(std::string name);
    void quitarCanal(const std::shared_ptr<RealtimeChannel> &canal);

    // Prepares another connection to the same file to write the tables: its writes are
    // logged by the triggers, as another process's are, but for its bulk writes (an
    // EscrituraMasiva made with the slot answered, which lives as long as the connection).
    static std::string *prepararConexion(BaseDatos &db);

    // Reads the log rows not seen yet and delivers them.
    void sondear();
    // Called after a local write committed: look at the log soon (queued).
    void escrituraLocal();

    // While one lives, the inserts of this connection into `tabla` are not logged by the
    // trigger: the writer notes the rowid of each row it writes (anotar) and logs them all,
    // table and rowid, before its transaction commits (registrar). With `tipo` Update it
    // logs updates the same way; the writer keeps the update trigger from running
    // (triggers off while it updates), as that trigger has no condition: any program
    // sharing the file may update the tables.
    class EscrituraMasiva {
    public:
        EscrituraMasiva(SqliteRealtime &realtime, std::string tabla);
        // The same on a connection made ready with prepararConexion (its slot given).
        EscrituraMasiva(BaseDatos &db, std::string *masiva, std::string tabla,
                        ChangeType tipo = ChangeType::Insert);
        ~EscrituraMasiva();
        EscrituraMasiva(const EscrituraMasiva &) = delete;
        EscrituraMasiva &operator=(const EscrituraMasiva &) = delete;

        void anotar(long long rowid) { filas_.push_back(rowid); }
        // Writes the log rows of the rows noted (in the caller's transaction).
        void registrar();

    private:
        BaseDatos &db_;
        std::string *masiva_;
        std::string tabla_;
        ChangeType tipo_;
        std::string antes_;
        std::vector<long long> filas_;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qx::sqlite
