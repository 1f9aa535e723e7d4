/*
 * Writes lines to operaciones_log in two ways. registrar starts an insert and lets it run alone,
 * while registrarUnaVez waits and keeps to one line per company, operation and record. For that it
 * first asks registrados for an existing line and then upserts under an id computed from those
 * three values.
 */
#include "shared/services/oplog_service.h"

#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "core/util/uuid.h"
#include "shared/services/log_service.h"

#include <QDebug>
#include <QSysInfo>

namespace qx {

namespace {

// Takes the entry by value because registrar returns while the insert may still be pending. Nobody
// awaits the task, so its exceptions end here.
QCoro::Task<void> insertar(Backend &backend, EntradaOplog e) {
    try {
        Json fila{
            {"empresa_id", std::move(e.empresaId)},
            {"usuario_id", nullptr},
            {"tabla", std::move(e.tabla)},
            {"operacion", std::move(e.operacion)},
            {"registro_id", std::move(e.registroId)},
            {"datos_extra", std::move(e.datosExtra)},
            {"dispositivo", OplogService::sistemaOperativo()},
        };
        co_await backend.insert("operaciones_log", std::move(fila));
    } catch (...) {
        // Logging an operation never affects the operation.
    }
}

}  // namespace

void OplogService::registrar(Backend &backend, EntradaOplog entrada) {
    sinEsperar(insertar(backend, std::move(entrada)));
}

namespace {

// The namespace of the ids of the lines written once per record.
constexpr std::string_view kEspacioUnaVez = "0d3c7a52-5e1b-4c7e-9a41-8f2b6d0e9c13";

Json listaIds(const std::set<std::string> &ids) {
    Json r = Json::array();
    for (const std::string &id : ids) r.push_back(id);
    return r;
}

}  // namespace

QCoro::Task<std::set<std::string>> OplogService::registrados(Backend &backend,
                                                             std::string empresaId,
                                                             std::string operacion,
                                                             std::set<std::string> registroIds) {
    std::set<std::string> r;
    // A bounded list per read: the ids travel in the request's address.
    constexpr size_t kPorLectura = 100;
    // Reads the ids in batches: 250 ids make three reads of 100, 100 and 50, and an empty set
    // makes none. A failed read throws and discards what was gathered.
    auto it = registroIds.begin();
    while (it != registroIds.end()) {
        std::set<std::string> tanda;
        while (it != registroIds.end() && tanda.size() < kPorLectura) tanda.insert(*it++);
        Query q("operaciones_log", "registro_id");
        q.eq("empresa_id", empresaId).eq("operacion", operacion).in("registro_id", listaIds(tanda));
        const Json filas = co_await backend.select(std::move(q));
        for (const Json &f : filas) {
            // Rows without a text registro_id are passed over. Several lines of one record count
            // once, since the result is a set.
            const Json id = f.value("registro_id", Json());
            if (id.is_string()) r.insert(id.get<std::string>());
        }
    }
    co_return r;
}

QCoro::Task<bool> OplogService::registrarUnaVez(Backend &backend, EntradaOplog e) {
    try {
        std::set<std::string> uno;
        uno.insert(e.registroId);
        const std::set<std::string> ya =
            co_await registrados(backend, e.empresaId, e.operacion, std::move(uno));
        // Lines inserted by registrar carry no computed id, so the conflict on id below would not
        // notice them; this lookup does. The existing line keeps its contents.
        if (!ya.empty()) co_return true;
        // A version 5 UUID depends only on its namespace and name, so two writers compute the same
        // id for the same record. Changing the namespace or the order of the parts would give new
        // ids and lose that protection.
        Json fila{
            {"id", uuidV5(kEspacioUnaVez, e.empresaId + ":" + e.operacion + ":" + e.registroId)},
            {"empresa_id", e.empresaId},
            {"usuario_id", nullptr},
            {"tabla", e.tabla},
            {"operacion", e.operacion},
            {"registro_id", e.registroId},
            {"datos_extra", e.datosExtra},
            {"dispositivo", sistemaOperativo()},
        };
        UpsertOptions o;
        o.onConflict.push_back(std::string("id"));
        // When another writer got in between the lookup and this upsert, the new row is dropped
        // without an error, and true is still the right answer.
        o.ignoreDuplicates = true;
        co_await backend.upsert("operaciones_log", std::move(fila), o);
        co_return true;
    } catch (const std::exception &ex) {
        // A failed lookup and a failed upsert both end here, and the caller gets false.
        qCWarning(lcVerifactu).noquote()
            << "No se pudo anotar la operación" << QString::fromStdString(e.operacion) << "de"
            << QString::fromStdString(e.registroId) << ":" << QString::fromUtf8(ex.what());
    }
    co_return false;
}

// The three named systems are chosen when the program is compiled; only the last branch asks at
// run time.
std::string OplogService::sistemaOperativo() {
#if defined(Q_OS_WIN)
    return "windows";
#elif defined(Q_OS_MACOS)
    return "macos";
#elif defined(Q_OS_LINUX)
    return "linux";
#else
    return QSysInfo::kernelType().toStdString();
#endif
}

}  // namespace qx
