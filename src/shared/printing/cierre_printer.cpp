#include "shared/printing/cierre_printer.h"

namespace qx {

namespace {

class SinImpresion final : public CierrePrinter {
public:
    QCoro::Task<void> imprimir(CierreCaja, TenantConfig) override { co_return; }
};

std::shared_ptr<CierrePrinter> &instalada() {
    static std::shared_ptr<CierrePrinter> impresora = std::make_shared<SinImpresion>();
    return impresora;
}

}  // namespace

std::shared_ptr<CierrePrinter> CierrePrinter::actual() { return instalada(); }

std::shared_ptr<CierrePrinter> CierrePrinter::establecer(std::shared_ptr<CierrePrinter> impresora) {
    if (!impresora) impresora = std::make_shared<SinImpresion>();
    std::swap(impresora, instalada());
    return impresora;
}

}  // namespace qx
