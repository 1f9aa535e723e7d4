#pragma once
// Several test programs in one executable. Each test file keeps its own `main` (QTEST_MAIN or
// a hand-written one); the build renames it and lists it in the executable's table, and the
// executable's own `main` runs the one named by its first argument:
//   pruebas_core_backend_1 test_sqlite_rpc [QtTest options]
// The chosen name is left in $QUEXAL_PRUEBA, so a test that starts its own program again
// (child processes of the crash tests) reaches the same test without naming it.
// Each test runs with a temporary home folder of its own ($HOME, with empty Downloads and
// Documents; the XDG folders follow it), so no test touches the user's real folders and a
// test and its X11 twin can run at once; in CI ($CI set) a test that changed the user's
// real Downloads or Documents folder fails.

#include <cstddef>
#include <iterator>

namespace qxtest {

struct PruebaDelPrograma {
    const char *nombre;
    int (*principal)(int, char **);
};

int lanzarPrueba(int argc, char **argv, const PruebaDelPrograma *pruebas, std::size_t cuantas);

}  // namespace qxtest
