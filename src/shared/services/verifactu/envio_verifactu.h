#pragma once
// The door through which a written invoice or ticket starts its VeriFactu submission.
// The repositories call it without waiting once the record's row is written and
// verified. Until the submission service exists, the installed sender is one that
// sends nothing; tests install a recording one.

#include "core/backend/backend.h"
#include "shared/models/documento.h"
#include "shared/models/ticket.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {

class EnvioVerifactu {
public:
    virtual ~EnvioVerifactu() = default;
    // Both start the submission and return at once; they never throw.
    virtual void enviar(const Documento &documento) = 0;
    virtual void enviarTicket(const Ticket &ticket) = 0;
};

// Makes the sender of one company.
using FabricaEnvioVerifactu =
    std::function<std::unique_ptr<EnvioVerifactu>(Backend &backend, const std::string &empresaId)>;

// The sender of a company through the installed factory (one that sends nothing by
// default).
std::unique_ptr<EnvioVerifactu> crearEnvioVerifactu(Backend &backend, const std::string &empresaId);

// Installs `fabrica` until the returned guard is destroyed.
class EnvioVerifactuInstalado {
public:
    explicit EnvioVerifactuInstalado(FabricaEnvioVerifactu fabrica);
    ~EnvioVerifactuInstalado();
    EnvioVerifactuInstalado(const EnvioVerifactuInstalado &) = delete;
    EnvioVerifactuInstalado &operator=(const EnvioVerifactuInstalado &) = delete;

private:
    FabricaEnvioVerifactu anterior_;
};

}  // namespace qx
