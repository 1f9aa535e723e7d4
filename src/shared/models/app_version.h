#pragma once
// One published version of the program (a row of app_version).

#include "core/util/json.h"

#include <optional>
#include <string>

namespace qx {

struct AppVersion {
    std::string version = "0.0.0";  // "0.0.0" when the row has none
    std::optional<std::string> downloadUrlWindows;
    std::optional<std::string> notas;

    static AppVersion fromRow(const Json &fila);
};

}  // namespace qx
