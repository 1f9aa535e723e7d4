/*
 * Fills a company with workshop data: its settings first, then clients, repairs and customer
 * orders, one awaited write after another. The list returned by sembrarClientes ties the steps
 * together, because repairs and orders name their client by position in it and borradorDe turns
 * that position into an id, a name and a phone. The settings are written as an update, so the
 * company must already exist; crearTallerDemo creates it before seeding. The whole chain is a
 * coroutine that prepararTallerDemo runs to its end before returning.
 */
#include "app/demo_taller.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "shared/repositories/taller_repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <vector>

namespace qx {

namespace {

struct ClienteDemoTaller {
    const char *nombre;
    const char *telefono;
    // Null for a client with no tax number; sembrarClientes then leaves the field out of the row.
    const char *nif;
};

struct ReparacionDemo {
    // Position in the table of sembrarClientes, counted from zero: 2 is "Asesoría Prado S.L.".
    int cliente;
    const char *tipo, *marca, *modelo, *averia;
    EstadoReparacion estado;
    double presupuesto;  // zero: none yet
};

struct PedidoDemo {
    int cliente;
    // `referencia` may be null, so it is tested before a std::string is built from it;
    // `descripcion` may not.
    const char *descripcion, *referencia;
    EstadoPedidoCita estado;
    int citaEnDias;  // below zero: no appointment
};

using ClientesDemo = std::vector<std::pair<std::string, const ClienteDemoTaller *>>;

// A new record's id, client and the administrator who took it in.
template <typename Borrador> Borrador borradorDe(const ClientesDemo &clientes, int cliente) {
    // at() throws std::out_of_range for a position outside the list, so a wrong number in the
    // tables below stops the seeding.
    const auto &[clienteId, c] = clientes.at(std::size_t(cliente));
    Borrador b;
    b.id = nuevoUuid();
    b.clienteId = clienteId;
    b.clienteNombre = c->nombre;
    b.clienteTelefono = std::string(c->telefono);
    b.dependienteNombre = std::string("Administrador");
    return b;
}

// Inserts the clients in table order and returns them in that same order, which the positions in
// the repair and order tables depend on.
QCoro::Task<ClientesDemo> sembrarClientes(Backend &backend, const std::string &empresaId) {
    // Static because the returned list keeps pointers to these elements; a local vector would be
    // gone when the coroutine ends and leave them dangling.
    static const std::vector<ClienteDemoTaller> clientes = {
        {"Lucía Gómez", "600123456", nullptr},
        {"Marcos Vidal", "611234567", nullptr},
        {"Asesoría Prado S.L.", "912345678", "B87654321"},
        {"Elena Ruiz", "622345678", nullptr},
    };
    ClientesDemo r;
    for (const ClienteDemoTaller &c : clientes) {
        const std::string id = nuevoUuid();
        Json f{{"id", id},           {"empresa_id", empresaId},
               {"nombre", c.nombre}, {"telefono1", c.telefono},
               {"activo", true},     {"es_proveedor", false}};
        if (c.nif) f["nif"] = c.nif;
        co_await backend.insert(std::string("clientes"), std::move(f));
        r.emplace_back(id, &c);
    }
    co_return r;
}

// `empresaId` is taken by value so that the coroutine holds its own copy across every wait;
// `backend` is a reference and has to stay alive until the task finishes.
QCoro::Task<void> sembrarTallerDemo(Backend &backend, std::string empresaId) {
    Json ajustes = Json::object();
    ajustes["nombre_empresa"] = "Taller Demo";
    ajustes["nombre_fiscal"] = "Taller Demo S.L.";
    ajustes["cif"] = "B12345674";
    ajustes["direccion"] = "Calle del Pez 21";
    ajustes["cp"] = "28004";
    ajustes["poblacion"] = "Madrid";
    ajustes["provincia"] = "Madrid";
    ajustes["telefono"] = "910000001";
    ajustes["tipo_negocio"] = "taller";
    ajustes["modo_app"] = "qxtaller";
    co_await backend.update(Query("config").eq("empresa_id", empresaId), std::move(ajustes));

    // Comes before the repairs and orders, which carry the ids generated here.
    const auto clientes = co_await sembrarClientes(backend, empresaId);
    TallerRepository taller(backend, empresaId);
    using R = EstadoReparacion;
    static const std::vector<ReparacionDemo> reparaciones = {
        {0, "Móvil", "Samsung", "Galaxy A52", "Pantalla rota, el táctil no responde abajo",
         R::recepcionado, 0},
        {1, "Portátil", "Lenovo", "IdeaPad 3", "No enciende; cargador probado en tienda",
         R::pendientePresupuesto, 0},
        {2, "Impresora", "HP", "LaserJet M140", "Atasca el papel en cada hoja",
         R::pendienteAceptacion, 85},
        {3, "Tablet", "Apple", "iPad 9", "Batería que dura una hora", R::pendientePieza, 69.9},
        {0, "Consola", "Nintendo", "Switch", "Joy-Con izquierdo no conecta", R::pendienteEntrega,
         35},
    };
    for (const ReparacionDemo &d : reparaciones) {
        auto b = borradorDe<BorradorReparacion>(clientes, d.cliente);
        b.dispositivoTipo = d.tipo;
        b.marca = std::string(d.marca);
        b.modelo = std::string(d.modelo);
        b.descripcion = d.averia;
        b.estado = d.estado;
        // A zero leaves the estimate unset instead of storing a price of 0: the first two repairs
        // get none, the third gets 85.
        if (d.presupuesto > 0) b.presupuesto = d.presupuesto;
        co_await taller.crearReparacion(std::move(b));
    }
    using P = EstadoPedidoCita;
    static const std::vector<PedidoDemo> pedidos = {
        {1, "Funda y protector para Galaxy A52", "FP-A52", P::recibido, -1},
        {3, "Cargador original USB-C 20 W", "CG-20W", P::pendienteGestion, -1},
        {2, "Revisión anual de las impresoras de la oficina", nullptr, P::citaFijada, 3},
    };
    // Read once, so all the orders share one entry time and the appointment is counted from that
    // same moment.
    const QDateTime ahora = QDateTime::currentDateTime();
    for (const PedidoDemo &d : pedidos) {
        auto b = borradorDe<BorradorPedidoCita>(clientes, d.cliente);
        b.descripcion = d.descripcion;
        if (d.referencia) b.referencia = std::string(d.referencia);
        b.fechaEntrada = ahora;
        // With 3 the appointment falls three days from now at the same time of day; with -1 the
        // field stays unset.
        if (d.citaEnDias >= 0) b.fechaCita = ahora.addDays(d.citaEnDias);
        const PedidoCita p = co_await taller.crearPedidoCita(std::move(b));
        // The draft carries no state. An order listed as `recibido` stays as crearPedidoCita wrote
        // it, and the others get theirs in a second update, which needs the id of the created
        // record.
        if (d.estado == P::recibido) continue;
        Json estado = Json::object();
        estado["estado"] = infoEstado(d.estado).dbKey;
        Query fila = Query("pedidos_citas").eq("id", p.id).eq("empresa_id", empresaId);
        co_await backend.update(std::move(fila), std::move(estado));
    }
}

}  // namespace

void prepararTallerDemo(Backend &backend, const std::string &empresaId) {
    // Blocks the caller while a local event loop runs the coroutine, and rethrows here whatever
    // exception ended it.
    QCoro::waitFor(sembrarTallerDemo(backend, empresaId));
}

EmpresaCreada crearTallerDemo(SqliteBackend &backend, const std::string &email,
                              const std::string &password, const std::string &nombre,
                              const std::string &pin) {
    // The seeding needs the id this returns, so the company is created first; the mode given here
    // is the one the settings update writes to `modo_app`.
    EmpresaCreada creada = crearEmpresa(backend, email, password, nombre, pin, "qxtaller");
    prepararTallerDemo(backend, creada.empresaId);
    return creada;
}

}  // namespace qx
