#pragma once
// Start-up settings of the hosted backend client.

#include "core/platform/almacen_credenciales.h"

#include <QUrl>

#include <chrono>
#include <memory>
#include <string>

namespace qx {

struct SupabaseConfig {
    QUrl url;                  // the project's base address, e.g. https://xyz.supabase.co
    std::string anonKey;       // the project's public key
    std::string carpetaDatos;  // where the session is kept between runs; empty: not kept
    // Keeps the key of the kept session (none: the key file in the data folder).
    std::shared_ptr<AlmacenCredenciales> almacenCredenciales;

    // Restore the session kept on the device at start.
    bool restaurarSesion = true;
    // Time limit of each HTTP request without any byte moving.
    std::chrono::milliseconds limitePeticion{30000};
    // Time limit for a channel's join answer; past it the channel is Errored and is
    // joined again later.
    std::chrono::milliseconds limiteUnion{10000};
    // Realtime heartbeat period; a heartbeat without answer by the next one counts as
    // a dead connection.
    std::chrono::milliseconds intervaloLatido{25000};
    // Row streams gather the changes that arrive within this window into one re-read.
    std::chrono::milliseconds ventanaAgrupar{30};
};

}  // namespace qx
