/*
 * Reads closed periods from fichajes and open ones from the employees' own rows, and moves an
 * employee between the two states. Without a company the reads give an empty list, while the clock
 * writes throw, so that a clocking is not lost unnoticed. Times go to the backend as UTC text.
 */
#include "shared/repositories/fichaje_repository.h"

#include "core/util/fechas.h"

#include <algorithm>
#include <stdexcept>

namespace qx {

std::vector<Fichaje> FichajeRepository::leer(const Json &filas) {
    std::vector<Fichaje> out;
    if (!filas.is_array()) return out;
    for (const auto &f : filas) out.push_back(Fichaje::fromRow(f));
    return out;
}

QCoro::Task<std::vector<Fichaje>> FichajeRepository::ultimos(int limite) {
    if (empresaId_.empty()) co_return std::vector<Fichaje>{};
    Query q("fichajes");
    q.eq("empresa_id", empresaId_).orderBy("entrada", false).limitTo(limite);
    const Json filas = co_await backend_.select(std::move(q));
    co_return leer(filas);
}

QCoro::Task<std::vector<Fichaje>> FichajeRepository::entre(QDateTime desde, QDateTime hasta) {
    if (empresaId_.empty()) co_return std::vector<Fichaje>{};
    Query q("fichajes");
    // The end is excluded so that adjoining ranges share no period: an entry exactly at the limit
    // between two days belongs to the second day only.
    q.eq("empresa_id", empresaId_)
        .gte("entrada", fechaIsoUtc(desde))
        .lt("entrada", fechaIsoUtc(hasta))
        .orderBy("entrada", false);
    const Json filas = co_await backend_.select(std::move(q));
    co_return leer(filas);
}

QCoro::Task<std::vector<Fichaje>> FichajeRepository::enCurso() {
    if (empresaId_.empty()) co_return std::vector<Fichaje>{};
    Query q("empleados");
    q.eq("empresa_id", empresaId_).eq("fichado", true);
    const Json filas = co_await backend_.select(std::move(q));
    std::vector<Fichaje> out;
    for (const Json &f : filas) {
        const QXUser u = QXUser::fromRow(f);
        // A row without an entry time cannot be shown as a period, and the sort below dereferences
        // entrada without checking it.
        if (!u.fichado || !u.fichadoDesde) continue;
        Fichaje abierto;
        abierto.empleadoId = u.id;
        abierto.empleadoNombre = u.nombreCompleto();
        abierto.entrada = u.fichadoDesde;
        out.push_back(std::move(abierto));
    }
    std::sort(out.begin(), out.end(),
              [](const Fichaje &a, const Fichaje &b) { return *a.entrada > *b.entrada; });
    co_return out;
}

QCoro::Task<void> FichajeRepository::registrarEntrada(std::string empleadoId, QDateTime ahora) {
    if (empresaId_.empty() || empleadoId.empty()) throw std::runtime_error("No hay empresa activa");
    Query donde("empleados");
    donde.eq("id", empleadoId).eq("empresa_id", empresaId_);
    Json valores = Json::object();
    valores["fichado"] = true;
    // Kept on the employee's row until the exit; enCurso reads it back as the entry of the open
    // period.
    valores["fichado_desde"] = fechaIsoUtc(ahora);
    co_await backend_.update(std::move(donde), std::move(valores));
}

QCoro::Task<std::optional<Fichaje>>
FichajeRepository::registrarSalida(QXUser empleado, QDateTime ahora, std::string fichajeId) {
    if (empresaId_.empty() || empleado.id.empty())
        throw std::runtime_error("No hay empresa activa");
    Json params = Json::object();
    params["p_empresa_id"] = empresaId_;
    params["p_empleado_id"] = empleado.id;
    // A caller that repeats a call must pass the same id again, as a fresh one would not be
    // recognised as the same exit.
    params["p_fichaje_id"] = fichajeId;
    params["p_empleado_nombre"] = empleado.nombreCompleto();
    params["p_salida"] = fechaIsoUtc(ahora);
    const Json r = co_await backend_.rpc("registrar_salida_fichaje", std::move(params));
    // The answer may be a list holding the row or the row itself; the pointer lets both be read
    // without a copy.
    const Json *fila = &r;
    if (r.is_array()) {
        if (r.empty()) co_return std::nullopt;
        fila = &r.at(0);
    }
    // The object check comes first because value() throws on anything else. A missing id and a
    // null id both read as null, meaning no period was closed.
    if (!fila->is_object() || fila->value("id", Json()).is_null()) co_return std::nullopt;
    co_return Fichaje::fromRow(*fila);
}

}  // namespace qx
