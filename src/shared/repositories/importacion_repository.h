#pragma once
// The importer's access to the company's data beyond the clients and catalogue
// repositories: history rows (delivery notes, quotes and invoices in `documentos`,
// point-of-sale tickets in `tickets`, till closings in `cierres`) written without
// duplicates, and the numbering counters raised after them.

#include "shared/repositories/escritura_por_lotes.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qx {

class ImportacionRepository {
public:
    ImportacionRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // `tabla` is "documentos", "tickets" or "cierres"; rows carry their own ids.
    QCoro::Task<ResultadoLote> insertarHistorial(std::string tabla, std::vector<Json> filas,
                                                 ReintentoFila reintento = {},
                                                 AvanceLote avance = {});

    // Which of `ids` are clients of the company.
    QCoro::Task<std::set<std::string>> clientesExistentes(std::vector<std::string> ids);
    // Which of `ids` the company has in `tabla` ("clientes", "productos", "documentos",
    // "tickets" or "cierres").
    QCoro::Task<std::set<std::string>> idsGuardados(std::string tabla,
                                                    std::vector<std::string> ids);
    // Which of the tax numbers `nifs` (in their stored form) an active client of the
    // company has.
    QCoro::Task<std::set<std::string>> nifsDeClientesActivos(std::vector<std::string> nifs);

    struct Subida {
        std::int64_t anterior = 0;  // the lowest last number before
        std::int64_t ultimo = 0;    // the highest last number now
    };
    // RPC subir_contador: every counter that numbers the company's `tipo` documents
    // ("factura", "albaran", "presupuesto", "proforma", "ticket") whose numbers carry
    // `serie` stands at least at `minimo` afterwards; one atomic backend step.
    QCoro::Task<Subida> subirContador(std::string tipo, std::string serie, std::int64_t minimo);

    // The highest correlative number of the company's stored `tipo` documents (tickets
    // for "ticket") per serie, the serie of the highest first. Rows without a serie count
    // under `serieDelTipo`; rows without a number are passed over.
    QCoro::Task<std::vector<std::pair<std::string, std::int64_t>>>
    mayoresPorSerie(std::string tipo, std::string serieDelTipo);

    // Marks of imports whose counters are still to be raised (importaciones_pendientes):
    // written before the rows, removed after the raise.
    struct Pendiente {
        std::string id;
        std::string tipo;  // "albaran", "presupuesto", "factura", "ticket" or "cierre"
    };
    QCoro::Task<void> marcarPendiente(std::string id, std::string tipo);
    QCoro::Task<void> quitarPendiente(std::string id);
    QCoro::Task<std::vector<Pendiente>> pendientes();
    // The import's line in the operation log (operation "importar", record the mark's
    // id), written once; whether it is there. Never raises.
    QCoro::Task<bool> anotar(std::string marca, std::string tabla, Json extra);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx
