/*
 * Builds sample documents, tickets and a product in memory, with fixed values so that what is read
 * back can be compared exactly. Each function returns a new object, so a test can change its own
 * without touching another's. The rectifying ticket starts from the plain sale and overrides part
 * of it, so an edit to the sale reaches both. Several amounts, moments and ids depend on each
 * other by hand and have to be changed together.
 */
#pragma once
// Records with every field set (and a few bare ones) that the record tests write,
// read back and store.

#include "shared/models/documento.h"
#include "shared/models/producto.h"
#include "shared/models/ticket.h"

#include <QDateTime>

#include <string>

namespace qxtest {

using qx::Documento;
using qx::LineaDocumento;
using qx::LineaTicket;
using qx::OpcionProducto;
using qx::Producto;
using qx::Ticket;
using qx::TipoDocumento;

// A document with every field set, as the repository makes them.
inline Documento documentoCompleto() {
    Documento d;
    d.id = "0b6b2f5e-3d4c-4a8e-9f00-123456789abc";
    d.tipo = TipoDocumento::albaran;
    d.numero = "A2025/20731";
    d.serie = "A";
    d.numeroCorrelativo = 20731;
    // Half past midnight on New Year's Day: at Spain's +01:00 this is 2024-12-31T23:30:15.123 in
    // UTC, so mixing up local and UTC time changes the day and the year.
    d.fecha = QDateTime(QDate(2025, 1, 1), QTime(0, 30, 15, 123), Qt::LocalTime);
    d.fechaVencimiento = QDateTime(QDate(2025, 1, 31), QTime(0, 0), Qt::LocalTime);
    d.clienteId = "c0ffee00-0000-4000-8000-000000000001";
    d.clienteNombre = "Ana Pérez";
    d.clienteNombreComercial = "Peluquería Ana";
    d.clienteNif = "12345678Z";
    d.clienteDireccion = "Calle Mayor 1, 28001, Madrid";
    d.clienteEmail = "ana@example.com";
    d.clienteTelefono = "600000000";
    LineaDocumento a;
    a.productoId = "p1";
    a.nombre = "Corte";
    a.descripcion = "Con lavado";
    a.precio = 10;
    a.cantidad = 3;
    a.descuento = 10;
    a.iva = 21;
    LineaDocumento b;
    b.nombre = "Tinte";
    // Neither 0.1 nor 0.3 has an exact binary form, so a writer that shortens reals would alter
    // this line.
    b.precio = 0.1;
    b.cantidad = 0.3;
    b.iva = 10;
    b.unidad = "h";
    d.lineas = {a, b};
    // The totals are worked out from the lines just assigned, so they follow an edit of a line;
    // d.lineas has to be filled first.
    const auto t = Documento::calcularTotales(d.lineas);
    d.subtotal = t.subtotal;
    d.totalIva = t.totalIva;
    d.total = t.total;
    d.convertido = true;
    d.documentoOrigenId = "0b6b2f5e-3d4c-4a8e-9f00-000000000000";
    d.tipoOrigen = TipoDocumento::presupuesto;
    d.documentosDestino = {"0b6b2f5e-3d4c-4a8e-9f00-000000000001"};
    d.tiposDestino = {"factura"};
    d.observaciones = "Entregar por la tarde";
    d.condiciones = "";
    d.diagnostico = "No enciende";
    d.estadoEquipo = "Golpe en la tapa";
    d.trabajoRealizado = "Cambio de fuente";
    d.estadoCobro = qx::EstadoCobro::parcial;
    d.montoCobrado = 12.5;
    d.fechaCobro = QDateTime(QDate(2025, 7, 1), QTime(9, 0), Qt::LocalTime);
    d.metodoCobro = "bizum";
    // huella and huellaAnterior hold different letters, so swapping the two fields shows in a
    // comparison.
    d.verifactu.huella = std::string(64, 'A');
    d.verifactu.huellaAnterior = std::string(64, 'B');
    d.verifactu.esPrimera = false;
    // The same second as d.fecha, held in UTC: 23:30:15 plus the +01:00 of husoHorario is 00:30:15
    // on the next day.
    d.verifactu.fechaHoraGen = QDateTime(QDate(2024, 12, 31), QTime(23, 30, 15), Qt::UTC);
    d.verifactu.husoHorario = "+01:00";
    d.verifactu.estadoEnvio = qx::EstadoEnvio::rechazada;
    d.verifactu.tipoFactura = "F1";
    d.verifactu.esRectificativa = false;
    d.verifactu.bloqueada = true;
    d.verifactu.csvAeat = "CSV123";
    d.verifactu.errorEnvio = "Error 1100";
    return d;
}

// Sets just the id and the date; the other fields keep the defaults of their type.
inline Documento documentoMinimo() {
    Documento d;
    d.id = "0b6b2f5e-3d4c-4a8e-9f00-aaaaaaaaaaaa";
    d.fecha = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::LocalTime);
    return d;
}

// A charged sale without a VeriFactu record.
inline Ticket ticketVenta() {
    Ticket t;
    t.id = "7d0c2a1e-1111-4a8e-9f00-000000000001";
    t.numero = "T2025/0042";
    t.numeroCorrelativo = 42;
    t.fechaHora = QDateTime(QDate(2025, 12, 31), QTime(23, 30, 0, 250), Qt::LocalTime);
    LineaTicket cafe;
    cafe.productoId = "p-cafe_1735689600000";
    cafe.nombre = "Café con leche";
    cafe.precio = 1.6;
    cafe.cantidad = 2;
    cafe.iva = 10;
    cafe.observacion = "Sin azúcar";
    cafe.opciones = {"Leche de avena", "Doble"};
    LineaTicket libre;
    libre.nombre = "Varios";
    libre.precio = 3.05;
    t.lineas = {cafe, libre};
    t.metodoPago = "efectivo";
    // Written by hand to fit the lines: 2 x 1.6 + 3.05 = 6.25, the second line counting once. The
    // change follows from it, 10 - 6.25 = 3.75, so a new price means editing both amounts.
    t.total = 6.25;
    t.efectivoEntregado = 10;
    t.cambio = 3.75;
    t.cajaId = "7d0c2a1e-2222-4a8e-9f00-000000000001";
    t.operadorNombre = "Marta";
    return t;
}

// A rectifying ticket carrying its record, every field set.
inline Ticket ticketRectificativo() {
    // The copy keeps the sale's fechaHora, cajaId, operadorNombre and line names; what must differ
    // is overwritten below.
    Ticket t = ticketVenta();
    t.id = "7d0c2a1e-1111-4a8e-9f00-000000000002";
    t.numero = "T2026/0001";
    t.numeroCorrelativo = 1;
    // The sign goes on the price while the quantity stays positive: 2 x -1.6 - 3.05 = -6.25, the
    // total set next. Without the reference the loop would change copies and leave t.lineas as it
    // was.
    for (auto &l : t.lineas) l.precio = -l.precio;
    t.total = -6.25;
    t.efectivoEntregado = 0;
    t.cambio = 0;
    t.metodoPago = "tarjeta";
    // The id that ticketVenta() gives, which links the two tickets; change both together.
    t.ticketRectificadoId = "7d0c2a1e-1111-4a8e-9f00-000000000001";
    t.facturaId = "7d0c2a1e-3333-4a8e-9f00-000000000001";
    t.clienteId = "c0ffee00-0000-4000-8000-000000000001";
    t.observaciones = "Devolución";
    t.verifactu.huella = std::string(64, 'C');
    t.verifactu.huellaAnterior = std::string(64, 'D');
    t.verifactu.esPrimera = false;
    t.verifactu.fechaHoraGen = QDateTime(QDate(2025, 12, 31), QTime(22, 30, 1), Qt::UTC);
    t.verifactu.husoHorario = "+01:00";
    t.verifactu.estadoEnvio = qx::EstadoEnvio::aceptada;
    t.verifactu.tipoFactura = "R5";
    t.verifactu.esRectificativa = true;
    t.verifactu.bloqueada = true;
    t.verifactu.csvAeat = "A-CSV";
    // An empty text is still a value here: vistaVerifactu() shows it as "" and not as null.
    t.verifactu.errorEnvio = "";
    return t;
}

// Many values differ from what the reader puts in for a missing column: iva is 10 and not 21,
// activo is false and not true, unidadMedida is "peso" and not "unidad". Such a field, if lost on
// the way, comes back as its default and is noticed.
inline Producto productoCompleto() {
    Producto p;
    p.id = "5e1f0000-0000-4000-8000-000000000001";
    p.nombre = "Hamburguesa";
    p.descripcion = "Con queso";
    p.precio = 9.5;
    p.familiaId = "5e1f0000-0000-4000-8000-00000000000f";
    p.imagenUrl = "https://example.com/productos/h.png";
    p.iva = 10;
    p.activo = false;
    p.precioEditable = true;
    p.descripcionEditable = true;
    OpcionProducto bacon;
    bacon.id = "o1";
    bacon.nombre = "Bacon";
    bacon.activaPorDefecto = true;
    bacon.precioExtra = 1.2;
    OpcionProducto sinCebolla;
    sinCebolla.id = "o2";
    sinCebolla.nombre = "Sin cebolla";
    p.opciones = {bacon, sinCebolla};
    p.unidadMedida = "peso";
    p.codigo = "8412345678905";
    p.controlStock = true;
    p.stockActual = 3.25;
    p.stockMinimo = 5;
    return p;
}

}  // namespace qxtest
