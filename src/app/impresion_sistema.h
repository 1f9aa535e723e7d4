#pragma once
// The system's own printing facilities and the logos of the backend's storage, put into
// the printing environment the screens and print stations share.

#include "core/backend/backend.h"
#include "sesion/entorno_impresion.h"
#include "shared/printing/fuente_logos.h"

#include <memory>

namespace qx {

// Logos (or photos) of `backend`'s storage: its local folder for the embedded backend,
// its https storage address for the hosted one (found from the public address of a
// probe object). Objects of a private bucket are read with the session's rights;
// `backend` outlives the store.
std::unique_ptr<LogosAlmacen> logosDelAlmacen(const Backend &backend,
                                              LogosAlmacen::Limites limites = {});

// Gives every facility of `entorno` still empty, except the print dialog, the system's
// own: CUPS printers, sharing into the documents folder, the logos and the photos of
// `backend`'s storage.
void completarConSistema(EntornoImpresion &entorno, const Backend &backend);

}  // namespace qx
