#pragma once
// The demo company set up as a bar would set itself up: business type restaurant with
// tables inside and on the terrace, the code and scanner field on the point of sale, its business
// data on receipts and invoices, and a small catalogue (drinks, coffees, tapas; some products with
// options, one sold by weight, one with a bar code), so the first sale, table and kitchen order can
// be made at once.

#include "core/backend/backend.h"
#include "shared/services/alta_empresa.h"

#include <string>

namespace qx {

class SqliteBackend;

// Writes the settings and the catalogue of the company `empresaId`; throws BackendError.
void prepararBarDemo(Backend &backend, const std::string &empresaId);

// The demo company as `quexal crear-demo-bar` makes it: the account, the company and its
// administrator "Administrador" with `pin`, then the bar above. Throws BackendError.
EmpresaCreada crearBarDemo(SqliteBackend &backend, const std::string &email,
                           const std::string &password, const std::string &nombre,
                           const std::string &pin);

}  // namespace qx
