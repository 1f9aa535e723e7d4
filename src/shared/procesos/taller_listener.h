#pragma once
// The workshop print station: on a device whose printer mode is "local", in a company in
// workshop mode, it prints the reception ticket of every repair and every customer order
// or appointment that any device of the company creates, on this device's kitchen-order
// printer role, and prints again any record another device asks it to reprint.
//
// How it works:
// - It listens on the realtime channel "taller_tickets_" + company id: new rows of
//   `reparaciones` and `pedidos_citas` of the company, and the broadcast "reimprimir"
//   ({tipo: "reparacion" | "pedido", data: {id, ...}}).
// - What it prints is always the record as stored: the record is read again by id from
//   this company's own table. The content a reprint request carries is never printed
//   (anyone able to send on the channel could put any text there); an id that is not a
//   record of this company prints nothing.
// - Each new record prints once per running listener; a reprint always prints again, but
//   at most `reimpresionesMaximas` times per record within `ventanaReimpresion`; further
//   requests are refused and logged.
// - One queue, one ticket at a time, in arrival order. A ticket that fails (printer
//   refused, missing or unreachable, record not readable right now) stays at the head of
//   the queue and is tried again with growing waits; meanwhile a notice («Ticket de
//   taller sin imprimir: R-0007») stays in `avisos`. The first failure of each ticket is
//   written to `logs_errores`; a record whose row cannot be read is logged and dropped.
// - A configured printer name that no installed printer has is never replaced by
//   another printer: the ticket waits, with its notice, until that printer is there.
// - The channel is watched: while it is not subscribed the station says it is offline
//   (in `avisos`) and logs the drop; a channel that does not come back by itself within
//   `esperaRenovacion` (growing) is removed and made again. After every reconnection the
//   company's latest records are read and those created meanwhile are printed.
// - The memory of printed and known ids is bounded (oldest forgotten first).

#include "core/backend/backend.h"
#include "shared/models/tenant_config.h"
#include "shared/printing/taller_ticket_printer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QProperty>
#include <QStringList>

#include <chrono>
#include <memory>
#include <string>

namespace qx {

class TallerListener : public QObject {
    Q_OBJECT
public:
    struct Opciones {
        std::chrono::milliseconds esperaInicial{2000};      // first wait after a failure
        std::chrono::milliseconds esperaMaxima{60000};      // waits double up to this
        std::chrono::milliseconds esperaRenovacion{10000};  // offline this long: new channel
        int reimpresionesMaximas = 3;                       // per record, within the window
        std::chrono::milliseconds ventanaReimpresion{10 * 60 * 1000};
        int recientes = 50;          // latest records read per table after a reconnection
        std::size_t memoria = 2000;  // ids remembered
    };

    TallerListener(Backend &backend, TallerTicketPrinter::Entorno impresion, TenantConfig config,
                   std::string empresaId, Opciones opciones);
    TallerListener(Backend &backend, TallerTicketPrinter::Entorno impresion, TenantConfig config,
                   std::string empresaId)
        : TallerListener(backend, std::move(impresion), std::move(config), std::move(empresaId),
                         Opciones{}) {}
    ~TallerListener() override;

    // Subscribes and returns at once; nothing with an empty company id.
    void iniciar();
    // Removes the channel and drops the queue (a ticket being printed finishes); forgets
    // the printed ids. Not started again afterwards.
    QCoro::Task<void> detener();

    // What the station must tell whoever looks at it: that it is offline, and one text
    // per ticket that does not print.
    QProperty<QStringList> avisos;

    bool enLinea() const;
    bool escuchando() const;
    std::size_t enCola() const;
    std::size_t recordados() const;

    struct Estado;

private:
    std::shared_ptr<Estado> e_;
};

}  // namespace qx
