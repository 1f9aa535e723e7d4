// The workbook writer's memory in the sanitizer build. The writer runs in a link namespace
// of its own (core/platform/libro_xlsx.cpp), with a C library of its own whose allocator
// AddressSanitizer does not watch. This object is loaded first into that namespace, with
// the writer among its dependencies: its allocation functions come first there, for the
// writer and that C library alike, and hand every request to the program's own allocator
// (AddressSanitizer's), given once loaded. What is asked before that (while the namespace
// starts, and the time zone it keeps) comes from a small arena of its own, and is never
// given back. Built only with
// QUEXAL_SANITIZERS, without sanitizers itself and without the C++ library.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

struct Asignador {
    void *(*malloc)(size_t);
    void (*free)(void *);
    void *(*calloc)(size_t, size_t);
    void *(*realloc)(void *, size_t);
    int (*posixMemalign)(void **, size_t, size_t);
    size_t (*tamanoUtil)(void *);
};

Asignador programa{};

// The arena of what the namespace asks for before the program's allocator is given: each
// block after a header with its size.
alignas(64) unsigned char arena[1 << 20];
size_t usado = 0;

bool enArena(const void *p) {
    const auto *b = static_cast<const unsigned char *>(p);
    return b >= arena && b < arena + sizeof(arena);
}

void *deArena(size_t n, size_t alineacion = 16) {
    if (alineacion < 16) alineacion = 16;
    size_t inicio = (usado + 16 + alineacion - 1) & ~(alineacion - 1);
    if (inicio + n > sizeof(arena)) return nullptr;
    std::memcpy(arena + inicio - sizeof(size_t), &n, sizeof(size_t));
    usado = inicio + n;
    return arena + inicio;
}

size_t tamanoEnArena(const void *p) {
    size_t n = 0;
    std::memcpy(&n, static_cast<const unsigned char *>(p) - sizeof(size_t), sizeof(size_t));
    return n;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void
qx_memoria_xlsx_fijar(void *(*m)(size_t), void (*f)(void *), void *(*c)(size_t, size_t),
                      void *(*r)(void *, size_t), int (*pm)(void **, size_t, size_t),
                      size_t (*u)(void *)) {
    // The time zone this C library keeps for its whole life (read the first time a date is
    // converted, as the writer does on closing) is read now, into the arena: nothing of
    // it is left for the leak check, which does not see this C library's own variables.
    tzset();
    const time_t cero = 0;
    tm fecha{};
    gmtime_r(&cero, &fecha);
    localtime_r(&cero, &fecha);
    programa = Asignador{m, f, c, r, pm, u};
}

__attribute__((visibility("default"))) void *malloc(size_t n) {
    return programa.malloc ? programa.malloc(n) : deArena(n);
}

__attribute__((visibility("default"))) void free(void *p) {
    if (!p || enArena(p)) return;
    programa.free(p);
}

__attribute__((visibility("default"))) void *calloc(size_t n, size_t t) {
    if (programa.calloc) return programa.calloc(n, t);
    if (t && n > SIZE_MAX / t) return nullptr;
    return deArena(n * t);  // the arena starts zeroed and is never reused
}

__attribute__((visibility("default"))) void *realloc(void *p, size_t n) {
    if (p && enArena(p)) {
        void *nuevo = malloc(n);
        if (nuevo) {
            const size_t viejo = tamanoEnArena(p);
            std::memcpy(nuevo, p, viejo < n ? viejo : n);
        }
        return nuevo;
    }
    return programa.realloc ? programa.realloc(p, n) : deArena(n);
}

__attribute__((visibility("default"))) int posix_memalign(void **p, size_t alineacion, size_t n) {
    if (programa.posixMemalign) return programa.posixMemalign(p, alineacion, n);
    *p = deArena(n, alineacion);
    return *p ? 0 : 12;  // ENOMEM
}

__attribute__((visibility("default"))) void *aligned_alloc(size_t alineacion, size_t n) {
    void *p = nullptr;
    return posix_memalign(&p, alineacion, n) == 0 ? p : nullptr;
}

__attribute__((visibility("default"))) void *memalign(size_t alineacion, size_t n) {
    return aligned_alloc(alineacion, n);
}

__attribute__((visibility("default"))) void *valloc(size_t n) { return aligned_alloc(4096, n); }

__attribute__((visibility("default"))) void *pvalloc(size_t n) {
    return aligned_alloc(4096, (n + 4095) & ~size_t(4095));
}

__attribute__((visibility("default"))) size_t malloc_usable_size(void *p) {
    if (!p) return 0;
    if (enArena(p)) return tamanoEnArena(p);
    return programa.tamanoUtil ? programa.tamanoUtil(p) : 0;
}

}  // extern "C"
