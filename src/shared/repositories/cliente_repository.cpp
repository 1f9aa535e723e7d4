/*
 * Keeps one company's clients and suppliers: lists them live, looks them up, writes them and hides
 * them. Deletion only clears `activo`, so the row and its tax number stay; crear and importar look
 * for such rows first and bring them back instead of adding a second one. The match relies on
 * filaCanonica storing tax numbers in the same form the lookups compare with. The live list is
 * narrowed on the server by company alone, and filtrar does the rest on the device.
 */
#include "shared/repositories/cliente_repository.h"

#include "core/util/texto.h"
#include "shared/models/filas.h"

#include <QString>

#include <algorithm>
#include <map>

namespace qx {

namespace {

// The row of a client as written: its tax number in the canonical form, none when
// nothing is left of it.
Json filaCanonica(const Cliente &cliente, const std::string &empresaId) {
    Json fila = cliente.toRow(empresaId);
    if (cliente.nif) {
        const std::string nif = Cliente::nifCanonico(*cliente.nif);
        // An empty canonical number is stored as null, so clients without one do not share an
        // empty text as their number.
        fila["nif"] = nif.empty() ? Json() : Json(nif);
    }
    return fila;
}

// Sorting key of a name: small letters without accents, "ñ" kept after "n".
QString claveNombre(const std::string &nombre) {
    QString s = QString::fromStdString(nombre).toLower();
    // This must come before the accents are removed, or "ñ" would turn into a plain "n". The added
    // character 0x7F sorts after the ASCII letters, so "Peña" becomes "pen\x7fa" and falls after
    // "Penz" but before "Peo".
    s.replace(QChar(0x00F1), QStringLiteral("n\x7f"));
    return sinMarcas(s);
}

bool contieneEnCampo(const std::optional<std::string> &campo, const std::string &busqueda,
                     bool bajar = true) {
    if (!campo) return false;
    // `busqueda` must already be in small letters; with `bajar` false the field is compared as
    // stored, which is enough for telephones.
    return (bajar ? minusculas(*campo) : *campo).find(busqueda) != std::string::npos;
}

}  // namespace

std::vector<Cliente> ClienteRepository::filtrar(const Json &filas,
                                                const std::optional<std::string> &busqueda,
                                                bool soloProveedores) {
    if (!filas.is_array()) throw ErrorTipo("", "Se esperaba una lista de filas de clientes");
    std::vector<Cliente> r;
    // An empty search text behaves as no search at all, for the matching and for the limit of 20
    // alike.
    const std::string texto = busqueda ? minusculas(*busqueda) : std::string();
    for (const Json &fila : filas) {
        // Only a literal true passes: a row whose `activo` is missing or null is left out.
        if (fila.value("activo", Json()) != Json(true)) continue;
        Cliente c = Cliente::fromRow(fila);
        if (soloProveedores && !c.esProveedor) continue;
        if (!texto.empty() &&
            !(contieneEnCampo(c.nombre, texto) || contieneEnCampo(c.nombreComercial, texto) ||
              contieneEnCampo(c.nif, texto) || contieneEnCampo(c.email, texto) ||
              contieneEnCampo(c.telefono, texto, false)))
            continue;
        r.push_back(std::move(c));
    }
    // The keys are computed once per client and sorted with their positions, so no key is rebuilt
    // at each comparison. Clients with equal keys keep the order of the incoming rows.
    std::vector<std::pair<QString, std::size_t>> claves;
    claves.reserve(r.size());
    for (std::size_t i = 0; i < r.size(); ++i) claves.emplace_back(claveNombre(r[i].nombre), i);
    std::stable_sort(claves.begin(), claves.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Cliente> ordenados;
    ordenados.reserve(r.size());
    for (const auto &[clave, i] : claves) ordenados.push_back(std::move(r[i]));
    r = std::move(ordenados);
    // The cut comes after the sort, so it keeps the first 20 by name and not the first 20
    // received.
    if (texto.empty() && !soloProveedores && r.size() > 20) r.resize(20);
    return r;
}

std::unique_ptr<Flujo<std::vector<Cliente>>>
ClienteRepository::streamClientes(std::optional<std::string> busqueda, bool soloProveedores) {
    StreamSpec spec;
    spec.table = "clientes";
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresaId_;
    // filtrar sorts again on the device, so this order decides only how clients with equal sorting
    // keys follow each other.
    spec.order = OrderBy{"nombre", false, std::nullopt};
    return std::make_unique<Flujo<std::vector<Cliente>>>(
        backend_.stream(spec), [busqueda, soloProveedores](const Json &filas) {
            return filtrar(filas, busqueda, soloProveedores);
        });
}

QCoro::Task<std::pair<int, int>> ClienteRepository::contarActivos() {
    Query q = Query("clientes", "es_proveedor").eq("empresa_id", empresaId_).eq("activo", true);
    const Json filas = co_await backend_.select(std::move(q));
    int clientes = 0, proveedores = 0;
    // Each active row adds to exactly one of the two counts; a missing or null `es_proveedor`
    // counts as a client.
    for (const Json &f : filas)
        (f.value("es_proveedor", Json()) == Json(true) ? proveedores : clientes)++;
    co_return std::make_pair(clientes, proveedores);
}

QCoro::Task<std::optional<Cliente>> ClienteRepository::buscarPorId(std::string id) {
    Query q = Query("clientes").eq("id", id).eq("empresa_id", empresaId_).limitTo(1);
    const Json filas = co_await backend_.select(std::move(q));
    if (filas.empty()) co_return std::nullopt;
    co_return Cliente::fromRow(filas.at(0));
}

QCoro::Task<bool> ClienteRepository::nifExiste(std::string nif,
                                               std::optional<std::string> excluirId) {
    Query q =
        Query("clientes", "id").eq("empresa_id", empresaId_).eq("nif", Cliente::nifCanonico(nif));
    // All matches are read, without a limit, since the first one could be the excluded client and
    // hide another.
    const Json filas = co_await backend_.select(std::move(q));
    for (const Json &f : filas)
        if (!excluirId || f.value("id", std::string()) != *excluirId) co_return true;
    co_return false;
}

QCoro::Task<std::string> ClienteRepository::crear(Cliente cliente) {
    const std::string nif = cliente.nif ? Cliente::nifCanonico(*cliente.nif) : std::string();
    if (!nif.empty()) {
        // Only deleted rows are looked for here; an active client with the same number does not
        // stop the insert below, so a caller that must avoid that asks nifExiste first.
        Query q =
            Query("clientes", "id").eq("empresa_id", empresaId_).eq("nif", nif).eq("activo", false);
        const Json borrados = co_await backend_.select(std::move(q));
        if (!borrados.empty()) {
            Json fila = filaCanonica(cliente, empresaId_);
            // The stored row keeps its own id, so whatever refers to it still finds it; the id in
            // `cliente` is dropped and the caller must go on with the one returned.
            fila.erase("id");
            fila["activo"] = true;
            const std::string idGuardado = borrados.at(0).at("id").get<std::string>();
            Query donde = Query("clientes").eq("id", idGuardado).eq("empresa_id", empresaId_);
            co_await backend_.update(std::move(donde), std::move(fila));
            co_return idGuardado;
        }
    }
    Json fila = filaCanonica(cliente, empresaId_);
    co_await backend_.insert("clientes", std::move(fila));
    co_return cliente.id;
}

// Works in three steps: read which tax numbers the company already has, settle the clients that
// match one of them, then insert the rest in batches. `estados` keeps one entry per given client,
// in the given order.
QCoro::Task<ResultadoLote> ClienteRepository::importar(std::vector<Cliente> clientes,
                                                       AvanceLote avance) {
    // The company's clients that share a tax number with the ones given.
    std::map<std::string, std::pair<std::string, bool>> porNif;  // nif -> (id, activo)
    std::vector<std::string> nifs;
    for (const Cliente &c : clientes)
        if (c.nif && !Cliente::nifCanonico(*c.nif).empty())
            nifs.push_back(Cliente::nifCanonico(*c.nif));
    // The numbers are asked for in slices of kIdsPorConsulta to bound each query; were it 100, 250
    // numbers would take three queries, the last with 50.
    for (size_t inicio = 0; inicio < nifs.size(); inicio += kIdsPorConsulta) {
        Json lote = Json::array();
        for (size_t i = inicio; i < std::min(nifs.size(), inicio + size_t(kIdsPorConsulta)); ++i)
            lote.push_back(nifs[i]);
        Query q = Query("clientes", "id, nif, activo").eq("empresa_id", empresaId_).in("nif", lote);
        for (const Json &f : co_await backend_.select(std::move(q))) {
            // Only a literal false marks a deleted row, so a row with a null `activo` is never
            // overwritten as if it were deleted.
            const bool activo = !f.at("activo").is_boolean() || f.at("activo").get<bool>();
            auto &hueco = porNif[f.at("nif").get<std::string>()];
            // An active row wins over deleted ones with the same number, and among deleted ones
            // the first stays: deleted A, active B, deleted C leaves B.
            if (hueco.first.empty() || activo) hueco = {f.at("id").get<std::string>(), activo};
        }
    }
    ResultadoLote r;
    // Starting as `existente` means the branch for active matches below has only to count.
    r.estados.assign(clientes.size(), EstadoFilaLote::existente);
    std::vector<Json> nuevas;
    std::vector<size_t> posiciones;
    for (size_t i = 0; i < clientes.size(); ++i) {
        const Cliente &c = clientes[i];
        const std::string nif = c.nif ? Cliente::nifCanonico(*c.nif) : std::string();
        auto it = nif.empty() ? porNif.end() : porNif.find(nif);
        if (it == porNif.end()) {
            nuevas.push_back(filaCanonica(c, empresaId_));
            posiciones.push_back(i);
        } else if (it->second.second) {
            ++r.existentes;
        } else {
            // A failed reactivation is noted on its own client and the loop goes on; only the
            // first message is kept.
            try {
                Json fila = filaCanonica(c, empresaId_);
                fila.erase("id");
                fila["activo"] = true;
                Query donde =
                    Query("clientes").eq("id", it->second.first).eq("empresa_id", empresaId_);
                co_await backend_.update(std::move(donde), std::move(fila));
                // From here the number counts as active, so a second client in the same list with
                // it is left as existing and does not overwrite the first.
                it->second.second = true;
                r.estados[i] = EstadoFilaLote::nueva;
                ++r.nuevas;
            } catch (const std::exception &e) {
                r.estados[i] = EstadoFilaLote::error;
                ++r.errores;
                if (!r.primerError) r.primerError = e.what();
            }
        }
    }
    // Clients settled in the loop count as done before the inserts start: with 10 given and 7 to
    // insert, 5 inserted are reported as 8 of 10.
    const int yaHechas = int(clientes.size() - nuevas.size());
    const int total = int(clientes.size());
    AvanceLote avanceLote;
    if (avance)
        avanceLote = [avance, yaHechas, total](int hechas, int) {
            avance(yaHechas + hechas, total);
        };
    const ResultadoLote escritas = co_await insertarSinDuplicar(
        backend_, "clientes", empresaId_, std::move(nuevas), {}, std::move(avanceLote));
    // Entry k of the batch result belongs to the k-th new client, and `posiciones` leads back to
    // its place in the given list: with new clients at 0 and 3, result 1 goes to place 3.
    for (size_t k = 0; k < posiciones.size(); ++k) r.estados[posiciones[k]] = escritas.estados[k];
    r.nuevas += escritas.nuevas;
    r.existentes += escritas.existentes;
    r.errores += escritas.errores;
    // An error from a reactivation came first, so it is not replaced by one from the inserts.
    if (!r.primerError) r.primerError = escritas.primerError;
    co_return r;
}

QCoro::Task<void> ClienteRepository::actualizar(Cliente cliente) {
    Json fila = filaCanonica(cliente, empresaId_);
    Query donde = Query("clientes").eq("id", cliente.id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(fila));
}

QCoro::Task<void> ClienteRepository::desactivar(std::string id) {
    Json valores = Json::object();
    // Only the mark is written; the tax number stays on the row, where crear and importar can find
    // it again.
    valores["activo"] = false;
    Query donde = Query("clientes").eq("id", id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(valores));
}

}  // namespace qx
