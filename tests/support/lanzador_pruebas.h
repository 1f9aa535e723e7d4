#pragma once
// Several test programs in one executable. Each test file keeps its own `main` (QTEST_MAIN or
// a hand-written one); the build renames it and lists it in the executable's table, and the
// executable's own `main` runs the one named by its first argument:
//   pruebas_core_backend_1 test_sqlite_rpc [QtTest options]
// The chosen name is left in $QUEXAL_PRUEBA, so a test that starts its own program again
// (child processes of the crash tests) reaches the same test without naming it.

#include <cstddef>
#include <iterator>

namespace qxtest {

struct PruebaDelPrograma {
    const char *nombre;
    int (*principal)(int, char **);
};

int lanzarPrueba(int argc, char **argv, const PruebaDelPrograma *pruebas, std::size_t cuantas);

}  // namespace qxtest
