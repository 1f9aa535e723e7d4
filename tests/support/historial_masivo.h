#pragma once
// A company's long sales history written fast: many tickets (and invoices) inserted
// through the embedded backend in one transaction, in chunks, as rows of the models.
// With `cadena` every record carries its VeriFactu fingerprint chained to the one
// before (tickets and invoices in one chain, in time order), so the backend's chain
// triggers link them as a year of charges would.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/models/documento.h"
#include "shared/models/ticket.h"
#include "shared/services/verifactu/verifactu_hash_generator.h"

#include <QDateTime>

#include <optional>

#include <string>
#include <vector>

namespace qxtest {

struct SiembraHistorial {
    int tickets = 0;
    int facturas = 0;
    QDateTime desde;  // the oldest record (UTC)
    QDateTime hasta;  // the newest one
    bool cadena = false;
    // Tickets take these series in turn.
    std::vector<std::string> series{"T"};
    // Records written per insert call (each a transaction of its own unless
    // `unaTransaccion`). Inside one transaction each call is a savepoint, and SQLite walks
    // the savepoint's journal, which holds every page the call changed so far, at the end
    // of each row's statement: on a file larger than its cache, where each row changes
    // pages of its own, a call costs the square of its rows. Separate transactions keep
    // each call's journal short and let the write-ahead log be emptied between them.
    int bloque = 2000;
    bool unaTransaccion = true;
    // The indexes of tickets and invoices and their change-log insert triggers set aside
    // while the rows are written (DisparadoresApartados), for a million; inside the one
    // transaction with `unaTransaccion`, else before the first call and after the last.
    // The fingerprint indexes stay and grow row by row, as a year of charges grows them.
    bool apartarIndices = false;
};

namespace historial_masivo {

inline qx::LineaTicket lineaSiembra(int i) {
    qx::LineaTicket l;
    l.productoId = "";
    l.nombre = i % 2 ? "Caña" : "Menú del día";
    l.precio = i % 2 ? 2.2 : 12.5;
    l.cantidad = 1 + i % 3;
    l.iva = 10;
    return l;
}

inline std::string huellaSiembra(const std::string &numero, const QDateTime &m, double total,
                                 const std::string &anterior, bool cadena) {
    if (!cadena) return {};
    return qx::VerifactuHashGenerator::calcularHuellaAlta(
        "B98765430", numero, qx::VerifactuHashGenerator::formatearFechaDDMMAAAA(m), "F2",
        qx::VerifactuHashGenerator::formatearImporte(total / 11),
        qx::VerifactuHashGenerator::formatearImporte(total), anterior,
        qx::VerifactuHashGenerator::formatearIso8601ConHuso(m, "+00:00"));
}

}  // namespace historial_masivo

// The indexes of `tabla` and its change-log insert trigger set aside while a bulk write
// runs, made again, as SQLite kept them, when this ends (inside the caller's transaction,
// when one is open): an
// index built once over the rows costs far less than one kept up row by row, and the rows
// of a seeded history get no change-log entries, as a year of sales would have none left.
// The indexes on fingerprints stay: built once over sorted keys an index is packed full,
// and each random key added later splits a page (a few pages written per charge) that an
// index grown key by key, as a shop's file grows it, has room in.
class DisparadoresApartados {
public:
    DisparadoresApartados(qx::SqliteBackend &b, const std::string &tabla) : b_(b) {
        auto s = b.baseDatos().preparar(
            "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL "
            "AND ((type = 'index' AND sql NOT LIKE '%verifactu_huella%') OR name = ?)");
        s.enlazar(1, tabla);
        s.enlazar(2, "_qx_rt_" + tabla + "_ins");
        while (s.paso())
            apartados_.emplace_back(
                std::string(s.texto(0) == "index" ? "DROP INDEX \"" : "DROP TRIGGER \"") +
                    s.texto(1) + "\"",
                s.texto(2));
        for (const auto &a : apartados_) b.baseDatos().ejecutar(a.first);
    }
    ~DisparadoresApartados() {
        for (const auto &a : apartados_) b_.baseDatos().ejecutar(a.second);
    }
    DisparadoresApartados(const DisparadoresApartados &) = delete;
    DisparadoresApartados &operator=(const DisparadoresApartados &) = delete;

private:
    qx::SqliteBackend &b_;
    std::vector<std::pair<std::string, std::string>> apartados_;  // "DROP …", "CREATE …"
};

// Writes the records; returns how many were written.
inline int sembrarHistorial(qx::SqliteBackend &b, const std::string &empresaId,
                            const SiembraHistorial &s) {
    using qx::Json;
    namespace hm = historial_masivo;
    const int total = s.tickets + s.facturas;
    if (total <= 0) return 0;
    const qint64 span = s.desde.msecsTo(s.hasta);
    // Every k-th record is an invoice, spread along the same time.
    const int cadaFactura = s.facturas > 0 ? std::max(1, total / s.facturas) : 0;
    std::optional<qx::sqlite::BaseDatos::Transaccion> tx;
    if (s.unaTransaccion) tx.emplace(b.baseDatos());
    std::optional<DisparadoresApartados> tickets_, facturas_;
    if (s.apartarIndices) {
        tickets_.emplace(b, "tickets");
        facturas_.emplace(b, "documentos");
    }
    Json tickets = Json::array(), facturas = Json::array();
    std::string anterior;
    int nt = 0, nf = 0;
    auto vaciar = [&] {
        if (!tickets.empty()) b.insertar("tickets", tickets, false);
        if (!facturas.empty()) b.insertar("documentos", facturas, false);
        tickets = Json::array();
        facturas = Json::array();
    };
    for (int i = 0; i < total; ++i) {
        const QDateTime m = s.desde.addMSecs(total > 1 ? span * i / (total - 1) : 0).toUTC();
        const bool factura = cadaFactura > 0 && nf < s.facturas && i % cadaFactura == 0;
        if (factura) {
            qx::Documento d;
            d.id = qx::nuevoUuid();
            d.tipo = qx::TipoDocumento::factura;
            d.serie = "F";
            d.numeroCorrelativo = ++nf;
            d.numero = "F" + std::to_string(m.date().year()) + "/" + std::to_string(nf);
            d.fecha = m;
            d.clienteNombre = "Cliente " + std::to_string(nf % 97);
            d.subtotal = 100 + nf % 50;
            d.totalIva = d.subtotal * 0.21;
            d.total = d.subtotal + d.totalIva;
            Json fila = d.toRow(empresaId);
            // Written when it was made, as a charge or an invoice leaves it (the closing of a
            // day reads the tickets by it).
            fila["created_at"] = qx::fechaIsoUtc(m);
            const std::string h = hm::huellaSiembra(d.numero, m, d.total, anterior, s.cadena);
            if (s.cadena) {
                fila["verifactu_huella"] = h;
                fila["verifactu_huella_anterior"] = anterior.empty() ? Json() : Json(anterior);
                anterior = h;
            }
            facturas.push_back(std::move(fila));
        } else {
            qx::Ticket t;
            t.id = qx::nuevoUuid();
            t.serie = s.series[size_t(nt) % s.series.size()];
            t.numeroCorrelativo = ++nt;
            t.numero = t.serie + std::to_string(m.date().year()) + "/" + std::to_string(nt);
            t.fechaHora = m;
            t.lineas = {hm::lineaSiembra(i), hm::lineaSiembra(i + 1)};
            t.total = 2.2 * (1 + (i + 1) % 3) + 12.5 * (1 + i % 3);
            t.metodoPago = i % 3 ? "efectivo" : "tarjeta";
            Json fila = t.toRow(empresaId);
            fila["created_at"] = qx::fechaIsoUtc(m);
            const std::string h = hm::huellaSiembra(t.numero, m, t.total, anterior, s.cadena);
            if (s.cadena) {
                fila["verifactu_huella"] = h;
                fila["verifactu_huella_anterior"] = anterior.empty() ? Json() : Json(anterior);
                anterior = h;
            }
            tickets.push_back(std::move(fila));
        }
        if (int(tickets.size() + facturas.size()) >= s.bloque) vaciar();
    }
    vaciar();
    tickets_.reset();
    facturas_.reset();
    if (tx) tx->confirmar();
    return total;
}

// `n` plain tickets of series T (no fingerprint), evenly from `desde` to `hasta`, varied as a
// shop's are (six in ten in cash, three by card, one by Bizum; one in 97 cancelled and one
// in 211 corrected; one to five lines; amounts from 3 to 50 euros), written
// by one statement on the backend's connection in one transaction: the fastest bulk
// write, for fixtures that only need many rows. The rows are there before any screen
// opens, as a year of sales would be: they get no change-log entries (which would make
// every live list of the app read 100,000 changes at once). The change log's insert
// trigger and the indexes of tickets are set aside while the rows are written and made
// again, as SQLite kept them, in the same transaction: an index built once over the rows
// costs far less than one kept up row by row, and logging the rows only to delete the
// entries would cost more than the rows themselves.
inline void sembrarTicketsSql(qx::SqliteBackend &b, const std::string &empresaId, int n,
                              const QDateTime &desde, const QDateTime &hasta) {
    const qint64 inicio = desde.toUTC().toMSecsSinceEpoch();
    const qint64 paso = n > 1 ? (hasta.toUTC().toMSecsSinceEpoch() - inicio) / (n - 1) : 0;
    // Five lines of the same length, comma-joined: a ticket takes the first one to five.
    const std::string linea =
        R"({"productoId":"","nombre":"Cerveza","precio":2.2,"cantidad":1,"iva":10})";
    std::string lineas;
    for (int k = 0; k < 5; ++k) lineas += (k ? "," : "") + linea;
    qx::sqlite::BaseDatos::Transaccion tx(b.baseDatos());
    std::optional<DisparadoresApartados> apartados(std::in_place, b, "tickets");
    b.baseDatos().ejecutar(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
        "INSERT INTO tickets (id, empresa_id, numero, serie, numero_correlativo, fecha_hora, "
        "lineas, metodo_pago, total, estado) "
        "SELECT lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
        "substr(lower(hex(randomblob(2))), 2) || '-a' || substr(lower(hex(randomblob(2))), 2) || "
        "'-' || lower(hex(randomblob(6))), ?, 'T' || (i + 1), 'T', i + 1, "
        "strftime('%Y-%m-%dT%H:%M:%fZ', (? + i * ?) / 1000.0, 'unixepoch'), "
        "json('[' || substr('" +
            lineas + "', 1, (1 + (i * 7) % 5) * " + std::to_string(linea.size() + 1) +
            " - 1) || ']'), "
            "CASE WHEN i % 10 < 6 THEN 'efectivo' WHEN i % 10 < 9 THEN 'tarjeta' ELSE 'bizum' END, "
            "3 + ((i * 7919) % 4701) / 100.0, "
            "CASE WHEN i % 97 = 96 THEN 'anulado' WHEN i % 211 = 210 THEN 'rectificado' "
            "ELSE 'cobrado' END FROM n",
        {static_cast<long long>(n), empresaId, static_cast<long long>(inicio),
         static_cast<long long>(paso)});
    apartados.reset();
    tx.confirmar();
}

}  // namespace qxtest
