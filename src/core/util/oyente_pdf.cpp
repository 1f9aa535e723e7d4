/*
 * Holds one process-wide callback in an atomic pointer, null until set.
 */
#include "core/util/oyente_pdf.h"

#include <atomic>

namespace qx {

namespace {
std::atomic<OyentePdf> oyente{nullptr};
}

void fijarOyentePdf(OyentePdf o) { oyente.store(o); }

OyentePdf oyentePdf() { return oyente.load(); }

}  // namespace qx
