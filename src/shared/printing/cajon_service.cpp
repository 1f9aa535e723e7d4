/*
 * Sends the drawer pulse as a raw job once the named printer is found among the installed ones; an
 * exception from listing or sending becomes false.
 */
#include "shared/printing/cajon_service.h"

namespace qx {

CajonService::CajonService(std::shared_ptr<Impresoras> impresoras)
    : impresoras_(std::move(impresoras)) {}

QByteArray CajonService::pulso() { return QByteArray::fromHex("1b70001efa"); }

QCoro::Task<bool> CajonService::abrir(std::optional<QString> impresora) {
    // Trimming only tests for blank; the name is compared and sent as given.
    if (!impresoras_ || !impresora || impresora->trimmed().isEmpty()) co_return false;
    try {
        bool instalada = false;
        for (const ImpresoraSistema &i : co_await impresoras_->listar())
            if (i.nombre == *impresora) instalada = true;
        if (!instalada) co_return false;
        co_return co_await impresoras_->enviarCrudo(*impresora, QStringLiteral("cajon"), pulso());
    } catch (...) {
        co_return false;
    }
}

}  // namespace qx
