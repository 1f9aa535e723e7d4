#pragma once
// The operation log (operaciones_log): business operations such as a sale charged, a
// ticket rectified or a kitchen order saved. Never awaited and never failing.

#include "core/backend/backend.h"

#include <string>

namespace qx {

struct EntradaOplog {
    Json datosExtra = Json::object();  // details chosen by the caller
    std::string empresaId;
    std::string operacion;  // "cobrar", "rectificar", "guardar", ...
    std::string registroId;
    std::string tabla;
};

class OplogService {
public:
    // Starts the insert of one row and returns at once. usuario_id is always null and
    // dispositivo names the operating system. Any failure of the insert is dropped.
    static void registrar(Backend &backend, EntradaOplog entrada);

    // "windows", "macos", "linux", or the kernel's own name elsewhere.
    static std::string sistemaOperativo();
};

}  // namespace qx
