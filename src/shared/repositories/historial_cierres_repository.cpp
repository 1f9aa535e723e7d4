/*
 * Reads the rows of cierres that fall in a period and turns them into closings. Both methods build
 * a short-lived PeriodoRepository over the same table description, so the years offered and the
 * bounds of a read rest on the same column, cerrada_en. The rows come in one select and are then
 * parsed one by one, so a row that fails costs only itself.
 */
#include "shared/repositories/historial_cierres_repository.h"

#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "shared/repositories/periodo_repository.h"
#include "shared/services/log_service.h"

#include <QDebug>

namespace qx {

namespace {

PeriodoRepository::Tabla tablaCierres() { return {"cierres", "cerrada_en", std::nullopt}; }

}  // namespace

QCoro::Task<std::vector<int>> HistorialCierresRepository::anios(int anioActual) {
    PeriodoRepository periodo(backend_, empresaId_, tablaCierres());
    co_return co_await periodo.anios(anioActual);
}

QCoro::Task<HistorialCierresRepository::Carga>
HistorialCierresRepository::cargar(LimitesPeriodo limites) {
    PeriodoRepository periodo(backend_, empresaId_, tablaCierres());
    Query q("cierres");
    periodo.acotar(q, limites);
    const Json filas = co_await backend_.select(std::move(q));
    Carga carga;
    // Checked before the loop, since iterating a JSON object would walk its values as if they were
    // rows. An empty array passes and gives an empty Carga.
    if (!filas.is_array()) throw std::runtime_error("Respuesta inesperada al leer los cierres.");
    for (const Json &fila : filas) {
        try {
            carga.cierres.push_back(CierreCaja::fromRow(fila));
        } catch (const std::exception &e) {
            ++carga.omitidas;
            std::string id = "?";
            // Each test guards the next: a row that is no object, or whose id is no text, keeps
            // "?" and cannot throw again inside this handler.
            if (fila.is_object() && fila.contains("id") && fila["id"].is_string())
                id = fila["id"].get<std::string>();
            qCWarning(lcInformes).noquote()
                << "Cierre ilegible omitido" << QString::fromStdString(id) << ":"
                << QString::fromUtf8(e.what());
            EntradaLog log;
            log.contexto = "informes";
            log.operacion = "leer_cierre";
            log.tabla = "cierres";
            log.registroId = id;
            log.empresaId = empresaId_;
            log.mensaje = "Un cierre ilegible se omitió del historial.";
            log.detalle = e.what();
            sinEsperar(LogService::warning(backend_, std::move(log)));
        }
    }
    co_return carga;
}

}  // namespace qx
