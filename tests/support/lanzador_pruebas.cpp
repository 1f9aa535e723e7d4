#include "support/lanzador_pruebas.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qxtest {

namespace {

const PruebaDelPrograma *buscarPrueba(const char *nombre, const PruebaDelPrograma *pruebas,
                                      std::size_t cuantas) {
    if (!nombre) return nullptr;
    for (std::size_t i = 0; i < cuantas; ++i)
        if (std::strcmp(pruebas[i].nombre, nombre) == 0) return &pruebas[i];
    return nullptr;
}

}  // namespace

int lanzarPrueba(int argc, char **argv, const PruebaDelPrograma *pruebas, std::size_t cuantas) {
    std::vector<char *> args(argv, argv + argc);
    const PruebaDelPrograma *elegida = argc > 1 ? buscarPrueba(argv[1], pruebas, cuantas) : nullptr;
    if (elegida)
        args.erase(args.begin() + 1);
    else
        elegida = buscarPrueba(std::getenv("QUEXAL_PRUEBA"), pruebas, cuantas);
    if (!elegida && cuantas == 1) elegida = &pruebas[0];
    if (!elegida) {
        std::fprintf(stderr, "Uso: %s <prueba> [opciones de QtTest]\nPruebas de este programa:\n",
                     argv[0]);
        for (std::size_t i = 0; i < cuantas; ++i) std::fprintf(stderr, "  %s\n", pruebas[i].nombre);
        return 2;
    }
    setenv("QUEXAL_PRUEBA", elegida->nombre, 1);
    const int n = int(args.size());
    args.push_back(nullptr);
    return elegida->principal(n, args.data());
}

}  // namespace qxtest
