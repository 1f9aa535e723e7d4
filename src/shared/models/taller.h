#pragma once
// The workshop's two records: a repair (row of `reparaciones`) and a customer order or
// appointment (row of `pedidos_citas`), each with its list of states, and the texts that
// leave the program about them: the record number, the tracking link and the
// click-to-chat link.
//
// Rows are read as the backend gives them; a value of the wrong kind raises ErrorTipo.
// Dates are local wall-clock time without a zone when written; an unreadable entry date
// reads as now, an unreadable expected date or appointment as none.

#include "core/util/json.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

enum class EstadoReparacion {
    recepcionado,
    pendientePresupuesto,
    pendienteAceptacion,
    presupuestoAceptado,
    pendientePieza,
    pendienteEntrega,
    entregado,
    cobrado,
    cancelado,
};

enum class EstadoPedidoCita {
    recibido,
    pendienteGestion,
    pendienteCita,
    citaFijada,
    pendienteEntrega,
    completado,
    cancelado,
};

// What every screen, ticket and page shows of a state.
struct InfoEstadoTaller {
    const char *dbKey;  // the value name, stored in `estado`
    const char *label;
    QRgb color;
    bool activo;
};

const InfoEstadoTaller &infoEstado(EstadoReparacion e);
const InfoEstadoTaller &infoEstado(EstadoPedidoCita e);
std::span<const EstadoReparacion> estadosReparacion();
std::span<const EstadoPedidoCita> estadosPedidoCita();
// Exact value name, case included; anything else falls back to pendientePresupuesto
// (repairs) or recibido (orders).
EstadoReparacion estadoReparacionDe(std::string_view texto);
EstadoPedidoCita estadoPedidoCitaDe(std::string_view texto);

struct Reparacion {
    std::string id;
    std::string empresaId;
    std::optional<std::string> clienteId;
    std::string clienteNombre;
    std::optional<std::string> clienteTelefono;
    std::string dispositivoTipo;
    std::optional<std::string> marca;
    std::optional<std::string> modelo;
    std::optional<std::string> numeroSerie;
    std::optional<std::string> descripcion;
    EstadoReparacion estado = EstadoReparacion::recepcionado;
    QDateTime fechaEntrada;
    std::optional<QDateTime> fechaEstimada;
    std::optional<std::string> numeroReparacion;
    std::optional<std::string> notas;
    std::optional<std::string> dependienteNombre;
    std::vector<std::string> fotos;
    std::optional<double> presupuesto;
    std::optional<std::string> idTienda;
    std::optional<std::string> presupuestoId;
    std::optional<std::string> facturaId;
    // The counter ticket that charged it (its line "taller-<id>"); read from the row, not
    // part of the row form (the table's charge writes it).
    std::optional<std::string> ticketId;

    bool activa() const { return infoEstado(estado).activo; }
    // Make and model (each when not empty) joined by a space; else the device type.
    std::string dispositivoLabel() const;

    static Reparacion fromRow(const Json &fila);
    // Every column but id, in the row's order.
    Json toRow() const;
};

struct PedidoCita {
    std::string id;
    std::string empresaId;
    std::optional<std::string> clienteId;
    std::string clienteNombre;
    std::optional<std::string> clienteTelefono;
    std::string descripcion;
    std::optional<std::string> referencia;
    std::optional<std::string> numeroPedido;
    EstadoPedidoCita estado = EstadoPedidoCita::recibido;
    QDateTime fechaEntrada;
    std::optional<QDateTime> fechaCita;
    std::optional<double> presupuesto;
    std::optional<std::string> idTienda;
    std::optional<std::string> facturaId;
    std::optional<std::string> ticketId;  // as a repair's
    std::optional<std::string> notas;
    std::optional<std::string> dependienteNombre;
    std::vector<std::string> fotos;

    bool activo() const { return infoEstado(estado).activo; }
    // "C-0012 — Ana" or "Ana" without a number.
    std::string nombreRegistro() const;

    static PedidoCita fromRow(const Json &fila);
    Json toRow() const;
};

// "R-0007" / "C-10234": the prefix and the counter padded to at least four digits.
std::string numeroTaller(std::string_view prefijo, std::int64_t contador);

// The public tracking address of a record: base (scheme and host) + "/?r=" + id. Empty
// when the base is not an http(s) address (none configured): the messages then go without
// a link and the screens offer none.
QUrl enlaceSeguimiento(const QString &base, const std::string &id);

// The digits a phone is reached at: blanks, "-", "(" and ")" removed, "+34" put in front
// when it does not start with "+", then only the digits kept. Empty when none is left.
QString telefonoParaEnlace(const std::string &telefono);
// The click-to-chat link: base + "/" + digits, with the message as "text". Invalid when
// the phone leaves no digits or the base is not an http(s) address.
QUrl enlaceChat(const QString &base, const std::string &telefono, const QString &mensaje);

// The confirmation messages sent to the client, with the messaging service's markup.
// `formaPresupuesto`: the repair was taken in waiting for the budget's acceptance.
QString mensajeReparacion(const Reparacion &r, const QString &empresa,
                          const std::optional<std::string> &dependiente, bool formaPresupuesto,
                          const QString &baseWeb);
QString mensajePedidoCita(const PedidoCita &p, const QString &empresa,
                          const std::optional<std::string> &dependiente, const QString &baseWeb);

// The update sent from the detail sheet: the state chosen there, the record's device or
// description (and appointment), the tracking link and the signature.
QString mensajeActualizacion(const Reparacion &r, EstadoReparacion estado, const QString &numero,
                             const QString &firma, const QString &baseWeb);
QString mensajeActualizacion(const PedidoCita &p, EstadoPedidoCita estado, const QString &numero,
                             const QString &firma, const QString &baseWeb);
// The concept of the record's charge line: "Reparación R-0001 — Zentra K2" or
// "Pedido/cita C-0001 — Funda".
QString descripcionLinea(const Reparacion &r, const QString &numero);
QString descripcionLinea(const PedidoCita &p, const QString &numero);

// The appointment handed to the system calendar.
struct CitaCalendario {
    QString titulo;
    QString descripcion;
    QString ubicacion;
    QDateTime inicio;
    QDateTime fin;
};
// None when the order has no appointment.
std::optional<CitaCalendario> citaCalendario(const PedidoCita &p);

}  // namespace qx
