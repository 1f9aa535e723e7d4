#pragma once
// Which part of the program a path belongs to, when it belongs to one that only some kinds
// of business are offered (`ofrece`): the reports hub shows a card by it, and whatever
// lists what a company can reach reads it here rather than keeping its own list.

#include "shared/models/tenant_config.h"

#include <QString>

#include <optional>

namespace qx {

// The part of `ruta` (a path, with or without query and parameters), by the longest path
// of the table it lies under; none for a path every business is offered.
std::optional<Apartado> apartadoDeRuta(const QString &ruta);

// Whether the company `config` is offered the page at `ruta`.
bool rutaOfrecida(const TenantConfig &config, const QString &ruta);

}  // namespace qx
