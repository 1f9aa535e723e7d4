/*
 * Sends the rows in batches through insertNew; when that throws, the same batch goes row by row
 * through upsert, with one retry if the caller offers a replacement row. Rows of another company
 * and ids repeated in the input are set aside before their batch is sent. Row i gets its outcome
 * in estados[i] and in one of the three counters, so at the end nuevas + existentes + errores
 * equals the number of rows given.
 */
#include "shared/repositories/escritura_por_lotes.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace qx {

namespace {

// With ignoreDuplicates a stored row is left as it is, and an empty answer is read as "already
// there".
QCoro::Task<bool> escribirFila(Backend &backend, const std::string &tabla, Json fila) {
    UpsertOptions o;
    o.ignoreDuplicates = true;
    o.returning = Returning::Representation;
    const Json escritas = co_await backend.upsert(tabla, std::move(fila), std::move(o));
    co_return !escritas.empty();
}

void anotarFallo(ResultadoLote &r, size_t i, const std::exception &e) {
    r.estados[i] = EstadoFilaLote::error;
    ++r.errores;
    if (!r.primerError) r.primerError = e.what();
}

// One row alone, with its one retry.
QCoro::Task<void> escribirSola(Backend &backend, const std::string &tabla, const Json &fila,
                               const ReintentoFila &reintento, ResultadoLote &r, size_t i) {
    // Lives outside the try because C++ allows no co_await inside a catch handler: the handler
    // only picks the replacement row, and the second write runs after it.
    std::optional<Json> otra;
    try {
        const bool nueva = co_await escribirFila(backend, tabla, fila);
        r.estados[i] = nueva ? EstadoFilaLote::nueva : EstadoFilaLote::existente;
        ++(nueva ? r.nuevas : r.existentes);
        co_return;
    } catch (const BackendError &e) {
        if (reintento) otra = reintento(fila, e);
        if (!otra) {
            anotarFallo(r, i, e);
            co_return;
        }
    } catch (const std::exception &e) {
        anotarFallo(r, i, e);
        co_return;
    }
    try {
        const bool nueva = co_await escribirFila(backend, tabla, std::move(*otra));
        r.estados[i] = nueva ? EstadoFilaLote::nueva : EstadoFilaLote::existente;
        ++(nueva ? r.nuevas : r.existentes);
    } catch (const std::exception &e) {
        anotarFallo(r, i, e);
    }
}

}  // namespace

QCoro::Task<ResultadoLote> insertarSinDuplicar(Backend &backend, std::string tabla,
                                               std::string empresaId, std::vector<Json> filas,
                                               ReintentoFila reintento, AvanceLote avance) {
    ResultadoLote r;
    const size_t total = filas.size();
    r.estados.assign(total, EstadoFilaLote::error);
    std::vector<std::string> ids;
    ids.reserve(total);
    // Copied before the rows are moved into batches. vistos holds views into these strings, so ids
    // must not change from here on. A row without a string id throws here, before any write.
    for (const Json &f : filas) ids.push_back(f.at("id").get<std::string>());
    std::unordered_set<std::string_view> vistos;  // ids already in this import
    vistos.reserve(total);
    // At least 1, or the loop would never advance. With 5 rows and 2 per batch the ranges are
    // [0,2), [2,4) and [4,5).
    const size_t porLote = size_t(std::max(1, backend.filasPorInsercionNueva()));
    for (size_t inicio = 0; inicio < total; inicio += porLote) {
        const size_t fin = std::min(total, inicio + porLote);
        // The batch takes the rows themselves: a refused batch still holds them for the
        // row-by-row pass.
        Json lote = Json::array();
        lote.get_ref<Json::array_t &>().reserve(fin - inicio);
        std::vector<size_t> posiciones;
        for (size_t i = inicio; i < fin; ++i) {
            // A row made for another company is never written under this one's work.
            const auto empresa = filas[i].find("empresa_id");
            if (empresa == filas[i].end() || !empresa->is_string() ||
                empresa->get_ref<const std::string &>() != empresaId) {
                anotarFallo(r, i,
                            std::invalid_argument("La fila " + ids[i] + " no es de esta empresa"));
                continue;
            }
            // Also a row repeated inside the file is written once.
            if (!vistos.insert(ids[i]).second) {
                r.estados[i] = EstadoFilaLote::existente;
                ++r.existentes;
                continue;
            }
            lote.push_back(std::move(filas[i]));
            // Ties lote.at(k) to its input row: if row 1 of rows 0 to 3 is a repeat, posiciones is
            // {0, 2, 3} and lote.at(1) is row 2.
            posiciones.push_back(i);
        }
        // With every row set aside there is nothing to send, and the empty posiciones leaves
        // nothing to mark.
        bool loteEscrito = lote.empty();
        Json escritas;
        if (!loteEscrito) {
            try {
                escritas = co_await backend.insertNew(tabla, lote);
                loteEscrito = true;
            } catch (const std::exception &) {
                // Row by row below, to find the rows at fault.
            }
        }
        if (loteEscrito) {
            // The rows the backend wrote: the others were stored already.
            std::unordered_set<std::string_view> nuevas;
            nuevas.reserve(escritas.size());
            for (const Json &f : escritas) nuevas.insert(f.at("id").get_ref<const std::string &>());
            for (size_t i : posiciones) {
                const bool nueva = nuevas.count(ids[i]) > 0;
                r.estados[i] = nueva ? EstadoFilaLote::nueva : EstadoFilaLote::existente;
                ++(nueva ? r.nuevas : r.existentes);
            }
        } else {
            for (size_t k = 0; k < posiciones.size(); ++k)
                co_await escribirSola(backend, tabla, lote.at(k), reintento, r, posiciones[k]);
        }
        // Counts the rows gone through, failed and set aside ones included.
        if (avance) avance(int(fin), int(total));
    }
    co_return r;
}

}  // namespace qx
