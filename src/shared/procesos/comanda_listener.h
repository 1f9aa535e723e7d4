#pragma once
// The print-station listener: on a device whose printer mode is "local" it prints, on
// the kitchen-order printer, the kitchen rows the company's devices write with
// `impreso` false (open tables, take-away and eat-in orders, waiter bills) and then
// marks them printed.
//
// How it keeps the kitchen fed:
// - It listens on the realtime channel "cocina_" + company id, and every time the
//   channel becomes subscribed (at start and after every reconnection) it reads the
//   company's rows still not printed, so what was sent while it was off or cut off is
//   printed too.
// - One queue, one job at a time, in arrival order. A job is one version of a table or
//   an order (every re-send is printed again, whole) or one bill; a version already
//   queued or printed is not taken again, and a newer version of a table that has not
//   started printing takes the place of the older one.
// - A row is marked printed (by company and id, tables and orders only at the version
//   printed) only after the printer accepted the job. A refused or failed job stays at
//   the head of the queue and is tried again with growing waits; meanwhile a notice
//   («Comanda sin imprimir: Mesa 4») stays in `avisos` until it prints. A row whose
//   values cannot be read is logged and left unprinted.
// - Bills: those addressed to this station or to none. A station that does not know its
//   own device row prints no bills (it cannot tell which are its own) and logs why.
// - A kitchen-order printer of type "pdf" needs someone to answer a print dialog: such
//   a station takes no jobs and says so in `avisos`.
// - The memory of printed versions is bounded: the oldest are forgotten first.

#include "core/backend/backend.h"
#include "shared/models/tenant_config.h"
#include "shared/printing/comanda_printer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QProperty>
#include <QStringList>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace qx {

class ComandaListener : public QObject {
    Q_OBJECT
public:
    struct Opciones {
        std::chrono::milliseconds esperaInicial{2000};  // first wait after a failure
        std::chrono::milliseconds esperaMaxima{60000};  // waits double up to this
        std::size_t memoria = 500;                      // printed versions remembered
    };

    ComandaListener(Backend &backend, ComandaPrinter::Entorno impresion, TenantConfig config,
                    std::optional<std::string> dispositivoId, std::string empresaId,
                    Opciones opciones);
    ComandaListener(Backend &backend, ComandaPrinter::Entorno impresion, TenantConfig config,
                    std::optional<std::string> dispositivoId, std::string empresaId)
        : ComandaListener(backend, std::move(impresion), std::move(config),
                          std::move(dispositivoId), std::move(empresaId), Opciones{}) {}
    ~ComandaListener() override;

    // Subscribes and returns at once; nothing with an empty company id.
    void iniciar();
    // Removes the channel; the job being printed still gets its row marked, the queue
    // is dropped. Not started again afterwards.
    QCoro::Task<void> detener();

    // What the station must tell whoever looks at it: one text per job that does not
    // print, and why the station takes no jobs at all.
    QProperty<QStringList> avisos;

    // For tests and for the screens that show the station's state.
    std::size_t enCola() const;
    std::size_t recordados() const;
    bool escuchando() const;

    // A table's and an order's title on the kitchen order.
    static QString tituloMesa(const Json &fila);
    static QString tituloPedido(const Json &fila);

    struct Estado;

private:
    std::shared_ptr<Estado> e_;
};

}  // namespace qx
