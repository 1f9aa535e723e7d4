#pragma once
// The connection to the local database file, opened on a thread of its own while the
// program does other things (the window system starting): SQLite reads and parses the
// whole schema the first time a connection is used, and that need not wait for them.

#include "core/backend/sqlite/sqlite_db.h"

#include <future>
#include <memory>
#include <string>

namespace qx::sqlite {

class AperturaAnticipada {
public:
    // Starts opening the file at `ruta` at once.
    explicit AperturaAnticipada(std::string ruta);
    // Waits for the opening when it has not been taken; a connection not taken is closed.
    ~AperturaAnticipada();
    AperturaAnticipada(const AperturaAnticipada &) = delete;
    AperturaAnticipada &operator=(const AperturaAnticipada &) = delete;

    const std::string &ruta() const { return ruta_; }
    // The open connection, once, waiting for it when needed; null when the opening failed
    // (another process held the file, it could not be read) or it was already taken: the
    // caller then opens the file itself, with its own retries and messages.
    std::unique_ptr<BaseDatos> tomar();

private:
    std::string ruta_;
    std::future<std::unique_ptr<BaseDatos>> conexion_;
};

}  // namespace qx::sqlite
