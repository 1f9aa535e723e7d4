/*
 * Keeps one process-wide factory that makes the VeriFactu sender of a company; until another is
 * installed, it makes senders that do nothing.
 */
#include "shared/services/verifactu/envio_verifactu.h"

namespace qx {

namespace {

class EnvioVacio : public EnvioVerifactu {
public:
    void enviar(const Documento &) override {}
    void enviarTicket(const Ticket &) override {}
};

// Function-local static, so it is built on first use, whatever the order of static initialisation.
FabricaEnvioVerifactu &fabricaActual() {
    static FabricaEnvioVerifactu fabrica = [](Backend &, const std::string &) {
        return std::unique_ptr<EnvioVerifactu>(std::make_unique<EnvioVacio>());
    };
    return fabrica;
}

}  // namespace

std::unique_ptr<EnvioVerifactu> crearEnvioVerifactu(Backend &backend,
                                                    const std::string &empresaId) {
    return fabricaActual()(backend, empresaId);
}

// Nested guards must be destroyed in reverse order, as each puts back the factory it found.
EnvioVerifactuInstalado::EnvioVerifactuInstalado(FabricaEnvioVerifactu fabrica)
    : anterior_(std::move(fabricaActual())) {
    fabricaActual() = std::move(fabrica);
}

EnvioVerifactuInstalado::~EnvioVerifactuInstalado() { fabricaActual() = std::move(anterior_); }

}  // namespace qx
