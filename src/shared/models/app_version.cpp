/*
 * Turns one row into an AppVersion leniently: a row that is no object, or a column that is missing
 * or not text, leaves that member's start value.
 */
#include "shared/models/app_version.h"

namespace qx {

AppVersion AppVersion::fromRow(const Json &fila) {
    AppVersion v;
    auto texto = [&](const char *clave) -> std::optional<std::string> {
        if (!fila.is_object() || !fila.contains(clave) || !fila[clave].is_string())
            return std::nullopt;
        return fila[clave].get<std::string>();
    };
    if (auto version = texto("version")) v.version = *version;
    v.downloadUrlWindows = texto("download_url_windows");
    v.notas = texto("notas");
    return v;
}

}  // namespace qx
