#include "core/backend/sqlite/apertura_anticipada.h"

#include <exception>

namespace qx::sqlite {

AperturaAnticipada::AperturaAnticipada(std::string ruta) : ruta_(std::move(ruta)) {
    // The connection is opened without SQLite's own locks (one user at a time), and it
    // has one: this thread until it is taken, the caller's after.
    conexion_ = std::async(std::launch::async, [ruta = ruta_]() -> std::unique_ptr<BaseDatos> {
        try {
            return std::make_unique<BaseDatos>(ruta);
        } catch (const std::exception &) {
            return nullptr;
        }
    });
}

AperturaAnticipada::~AperturaAnticipada() {
    if (conexion_.valid()) conexion_.wait();
}

std::unique_ptr<BaseDatos> AperturaAnticipada::tomar() {
    if (!conexion_.valid()) return nullptr;
    return conexion_.get();
}

}  // namespace qx::sqlite
