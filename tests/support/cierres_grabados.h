#pragma once
// A closing printer for tests: it records every closing it is asked to print and fails
// when told, as a disconnected printer does.

#include "shared/printing/cierre_printer.h"

#include <stdexcept>
#include <vector>

namespace qxtest {

class CierresGrabados : public qx::CierrePrinter {
public:
    std::vector<qx::CierreCaja> impresos;
    bool fallar = false;
    QCoro::Task<void> imprimir(qx::CierreCaja cierre, qx::TenantConfig) override {
        impresos.push_back(cierre);
        if (fallar) throw std::runtime_error("Impresora desconectada");
        co_return;
    }
};

}  // namespace qxtest
