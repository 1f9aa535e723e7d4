#pragma once
// The workshop demo company: business type workshop (the program opens in its workshop
// mode), its business data on receipts and invoices, a few clients, and repairs and
// customer orders in several states, so a repair shop meets its own home screen, workshop
// card and print station at once.

#include "core/backend/backend.h"
#include "shared/services/alta_empresa.h"

#include <string>

namespace qx {

class SqliteBackend;

// Writes the settings, the clients and the records of the company `empresaId`; throws
// BackendError.
void prepararTallerDemo(Backend &backend, const std::string &empresaId);

// The demo company as `quexal crear-demo-taller` makes it: the account, the workshop
// company and its administrator "Administrador" with `pin`, then the workshop above.
EmpresaCreada crearTallerDemo(SqliteBackend &backend, const std::string &email,
                              const std::string &password, const std::string &nombre,
                              const std::string &pin);

}  // namespace qx
