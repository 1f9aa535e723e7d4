#pragma once
// The demo company set up as a bar would set itself up: business type restaurant with
// tables inside and on the terrace, its business data on receipts and invoices, and a
// small catalogue (drinks, coffees, tapas; some products with options, one sold by weight,
// one with a bar code), so the first sale, table and kitchen order can be made at once.

#include "core/backend/backend.h"

#include <string>

namespace qx {

// Writes the settings and the catalogue of the company `empresaId`; throws BackendError.
void prepararBarDemo(Backend &backend, const std::string &empresaId);

}  // namespace qx
