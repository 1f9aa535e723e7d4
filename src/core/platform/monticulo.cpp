#include "core/platform/monticulo.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>
#endif

namespace qx {

void prepararMonticuloDeArranque() {
#if defined(__linux__) && defined(__GLIBC__)
    constexpr std::uintptr_t kPaginaGrande = 2u << 20;
    constexpr int kMargen = 8 << 20;
    // The heap grows by the margin at once, and what is freed at its top stays there for
    // the next allocations instead of going back to the system at each free.
    mallopt(M_TOP_PAD, kMargen);
    mallopt(M_TRIM_THRESHOLD, 4 * kMargen);
    const auto inicio = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Small blocks come from the heap's top: one past what is left of it makes it grow.
    std::vector<void *> bloques;
    for (int i = 0; i < 64 && reinterpret_cast<std::uintptr_t>(sbrk(0)) == inicio; ++i)
        bloques.push_back(std::malloc(64 << 10));
    for (void *b : bloques) std::free(b);
    const auto fin = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, 128 << 10);  // glibc's default from here on
    const std::uintptr_t desde = (inicio + kPaginaGrande - 1) & ~(kPaginaGrande - 1);
    if (fin > desde + kPaginaGrande)
        madvise(reinterpret_cast<void *>(desde), fin - desde, MADV_HUGEPAGE);
#endif
}

}  // namespace qx
