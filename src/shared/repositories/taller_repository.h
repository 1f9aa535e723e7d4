#pragma once
// The workshop's repairs and customer orders or appointments of one company: their live
// lists, the creation of a record, its deletion, the device types already used, and
// the photos kept for a record in the storage bucket "reparaciones".
//
// Creation: the record's id is made on the device before anything is written; the
// number is taken from the backend counter at that moment, kept against that id (a
// repeated call gets the same number back), and the row is inserted with both. A repeated
// creation whose first answer was lost finds its row already stored and returns it: no
// second row, no second number.
//
// Photos: only JPEG, PNG, WebP and HEIC/HEIF files whose first bytes say so; the content
// type comes from a fixed table and the object name from the company, the record's id, a
// sequence number and a time stamp, never from the picked file's name.

#include "core/backend/backend.h"
#include "shared/models/taller.h"
#include "shared/repositories/flujo.h"
#include "shared/repositories/formato_foto.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

// A refusal of the workshop: a file that cannot be a photo, a record that cannot be
// deleted. Its text is for the user, in Spanish.
class ErrorTaller : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the new repair sheet writes (texts already trimmed; blank ones as none).
struct BorradorReparacion {
    std::string id;
    std::string clienteId;
    std::string clienteNombre;
    std::optional<std::string> clienteTelefono;
    std::string dispositivoTipo;
    std::optional<std::string> marca, modelo, numeroSerie;
    std::string descripcion;
    EstadoReparacion estado = EstadoReparacion::recepcionado;
    std::optional<double> presupuesto;
    std::optional<std::string> idTienda;
    std::optional<std::string> dependienteNombre;
};

// What the new order or appointment sheet writes.
struct BorradorPedidoCita {
    std::string id;
    std::string clienteId;
    std::string clienteNombre;
    std::optional<std::string> clienteTelefono;
    std::string descripcion;
    std::optional<std::string> referencia;
    QDateTime fechaEntrada;
    std::optional<QDateTime> fechaCita;
    std::optional<std::string> notas;
    std::optional<double> presupuesto;
    std::optional<std::string> idTienda;
    std::optional<std::string> dependienteNombre;
};

// A column the detail sheet changes: the value it last saw there (the guard) and the
// new one.
struct CambioColumnaTaller {
    std::string columna;
    Json antes;
    Json despues;
};

// Another device, or the customer on the tracking page, changed a column that this
// write was changing: nothing was written. `fila` is the row as it is now.
class ConflictoTaller : public ErrorTaller {
public:
    ConflictoTaller(const std::string &mensaje, Json filaActual)
        : ErrorTaller(mensaje), fila(std::move(filaActual)) {}
    Json fila;
};

// A picked photo: its file name (for the extension only) and its bytes.
struct ArchivoFoto {
    std::string nombre;
    QByteArray bytes;
};

// The format of a picked photo by its name and first bytes; ErrorTaller otherwise.
FormatoFoto comprobarFotoTaller(const ArchivoFoto &archivo);

// Why a record charged by a counter ticket gets no invoice of its own: the invoice is
// the ticket's conversion.
inline const char *const kTextoCobradoConTicket =
    "Este registro ya se cobró con un ticket de caja. Si el cliente necesita factura, "
    "conviértelo desde el ticket («Convertir a factura»).";

// A record and the invoice it is linked to.
struct EnlaceFacturaTaller {
    bool esReparacion = true;
    std::string id;
    std::string facturaId;
};

class TallerRepository {
public:
    static constexpr const char *bucketFotos = "reparaciones";
    static constexpr qsizetype maxBytesFoto = 15 * 1024 * 1024;

    TallerRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // The company's records, newest entry first; a malformed row is left out and logged.
    std::unique_ptr<Flujo<std::vector<Reparacion>>> streamReparaciones();
    std::unique_ptr<Flujo<std::vector<PedidoCita>>> streamPedidosCitas();
    static std::vector<Reparacion> leerReparaciones(const Json &filas);
    static std::vector<PedidoCita> leerPedidosCitas(const Json &filas);

    QCoro::Task<Reparacion> crearReparacion(BorradorReparacion borrador);
    QCoro::Task<PedidoCita> crearPedidoCita(BorradorPedidoCita borrador);

    // Deletes the record; one charged (linked to an invoice or a ticket) is refused with
    // ErrorTaller and kept.
    QCoro::Task<void> eliminarReparacion(std::string id);
    QCoro::Task<void> eliminarPedidoCita(std::string id);

    // One record of this company by id, read again from its table; none when the company
    // has no record with that id. A row that cannot be read raises ErrorTipo.
    QCoro::Task<std::optional<Reparacion>> reparacion(std::string id);
    QCoro::Task<std::optional<PedidoCita>> pedidoCita(std::string id);
    // The ids of the company's `cuantos` latest records (by entry date) of one table.
    QCoro::Task<std::vector<std::string>> idsRecientes(bool esReparacion, int cuantos);

    // Asks the company's workshop print station for the record's reception ticket: the
    // broadcast "reimprimir" on the channel "taller_tickets_" + company id, with the kind
    // ("reparacion" / "pedido") and the record's row form with its id. The station prints
    // the record as stored under that id, not what the message carries.
    QCoro::Task<void> pedirReimpresion(Reparacion r);
    QCoro::Task<void> pedirReimpresion(PedidoCita p);

    // The device types of the company's repairs: no blanks, no "otro" in any case, each
    // once, in code-point order.
    QCoro::Task<std::vector<std::string>> tiposDispositivo();

    // The object name of a record's photo.
    std::string rutaFoto(const std::string &registroId, std::size_t secuencia,
                         std::int64_t milisegundos, const std::string &extension) const;
    // Checks and uploads the photos one after another (never over an existing object),
    // numbered on from `fotosActuales`, and then appends the new addresses to the
    // record's `fotos` on the backend in one step (what another device added meanwhile
    // stays). A failure stops the batch and leaves `fotos` as it was. Returns the stored
    // list.
    QCoro::Task<std::vector<std::string>> anadirFotos(bool esReparacion, std::string registroId,
                                                      std::vector<std::string> fotosActuales,
                                                      std::vector<ArchivoFoto> archivos);

    // The record's row (every column), or null when the company has no such record.
    QCoro::Task<Json> leerRegistro(bool esReparacion, std::string id);
    // Writes only the changed columns, each guarded by the value its writer last saw;
    // when any of them moved meanwhile nothing is written and ConflictoTaller tells
    // which. Returns the stored row.
    QCoro::Task<Json> actualizarColumnas(bool esReparacion, std::string id,
                                         std::vector<CambioColumnaTaller> cambios);
    // Appends a note block to the record's notes (after an empty line when there are
    // notes) and edits its photo list, in one step on the backend, so that what other
    // devices added meanwhile stays: every entry equal to `fotoQuitar` leaves, then
    // `fotosAnadir` follow. Returns the stored {notas, fotos}.
    QCoro::Task<Json> editarListas(bool esReparacion, std::string id,
                                   std::optional<std::string> nota,
                                   std::vector<std::string> fotosAnadir,
                                   std::optional<std::string> fotoQuitar);

    // Links the record to the invoice `facturaId` while it has none and no ticket charged
    // it. True when it is linked to it (now or by an earlier call whose answer was lost);
    // false when it is linked to another invoice; ErrorTaller (kTextoCobradoConTicket)
    // when a counter ticket charged it.
    QCoro::Task<bool> reclamarFactura(bool esReparacion, std::string id, std::string facturaId);
    // Unlinks the record from `facturaId` (only from it).
    QCoro::Task<void> liberarFactura(bool esReparacion, std::string id, std::string facturaId);
    // Every record of the company (both tables) linked to an invoice.
    QCoro::Task<std::vector<EnlaceFacturaTaller>> enlacesFactura();
    // Frees the records the counter ticket `ticketId` charged (both tables; only those it
    // charged), once that ticket is refunded: they may be charged again. Safe to repeat.
    QCoro::Task<void> soltarTicket(std::string ticketId);
    // Of `ticketIds`, those some record of the company is still linked to.
    QCoro::Task<std::set<std::string>> ticketsEnlazados(std::set<std::string> ticketIds);

    // Asks the company's workshop print station to print a record again: the broadcast
    // "reimprimir" with {tipo, data} on its channel, once the channel is joined. Fails
    // when the channel is not joined within `esperaMs` (then the text says so).
    QCoro::Task<void> enviarReimpresion(std::string tipo, Json data, int esperaMs = 6000);
    static std::string canalTaller(const std::string &empresaId) {
        return "taller_tickets_" + empresaId;
    }

private:
    QCoro::Task<Json> insertarUnaVez(const char *tabla, Json fila);
    QCoro::Task<void> eliminar(const char *tabla, std::string id);
    QCoro::Task<std::optional<Json>> filaPorId(const char *tabla, std::string id);

    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx
