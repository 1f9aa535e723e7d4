#pragma once
// One page of a long list read newest first (the ticket history, the documents list):
// its records and where the next page starts (none on the last one); apart, how many
// records the whole period holds under the same filters. A page starts
// strictly after the last record of the one before (its date, number and id, all
// descending), so records with equal dates are neither repeated nor skipped, and a
// record added meanwhile at the top does not shift the pages that follow.

#include "core/backend/backend.h"
#include "core/util/filtro_periodo.h"

#include <optional>
#include <string>
#include <vector>

namespace qx {

struct PosicionLista {
    std::string fecha;   // the stored date of the last record, as the backend gave it
    std::string numero;  // its number ("" when none)
    std::string id;
};

template <typename T> struct PaginaLista {
    std::vector<T> filas;
    std::optional<PosicionLista> siguiente;
};

// The filters of a page request shared by the lists.
struct FiltroLista {
    LimitesPeriodo limites;
    std::optional<std::string> serie;
    std::string busqueda;  // trimmed; empty: no search
};

namespace paginas {

inline constexpr int tamanoPagina = 50;
// The page size of whole-period reads (the reports).
inline constexpr int tamanoLectura = 500;

// The parameters that every page procedure takes. A page does not count the period
// (the count reads every record of it): `contar` asks for the count as well.
inline Json parametrosPagina(const std::string &empresaId, const FiltroLista &f,
                             const std::optional<PosicionLista> &tras, int tamano,
                             bool contar = false) {
    Json p{{"p_empresa_id", empresaId},
           {"p_desde", f.limites.desdeUtc()},
           {"p_hasta", f.limites.hastaUtc()},
           {"p_limite", tamano},
           {"p_contar", contar}};
    if (f.serie) p["p_serie"] = *f.serie;
    if (!f.busqueda.empty()) p["p_busqueda"] = f.busqueda;
    if (tras) {
        p["p_antes_fecha"] = tras->fecha;
        p["p_antes_numero"] = tras->numero;
        p["p_antes_id"] = tras->id;
    }
    return p;
}

// Where the page after `filas` starts: after its last row when the page came full.
inline std::optional<PosicionLista> siguienteTras(const Json &filas, const char *columnaFecha,
                                                  int tamano) {
    if (!filas.is_array() || filas.empty() || filas.size() < size_t(tamano)) return std::nullopt;
    const Json &ultima = filas.back();
    const Json f = ultima.value(columnaFecha, Json()), id = ultima.value("id", Json());
    const Json n = ultima.value("numero", Json());
    if (!f.is_string() || !id.is_string()) return std::nullopt;
    return PosicionLista{f.get<std::string>(), n.is_string() ? n.get<std::string>() : "",
                         id.get<std::string>()};
}

inline std::optional<long long> cantidadDe(const Json &respuesta) {
    const auto it = respuesta.find("cantidad");
    if (it == respuesta.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<long long>();
}

}  // namespace paginas

}  // namespace qx
