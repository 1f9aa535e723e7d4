#pragma once
// The closing printout of the till: given a closing and the company settings, it lays
// the closing out and hands it to the printer, completing when that has been dealt
// with; a failure reaches the caller as an exception.
//
// The till reaches the printer through CierrePrinter::actual(). Until a real printer
// is installed with establecer() the printout does nothing; tests install a recording
// one and put the previous one back.

#include "shared/models/cierre_caja.h"
#include "shared/models/tenant_config.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace qx {

class CierrePrinter {
public:
    virtual ~CierrePrinter() = default;

    virtual QCoro::Task<void> imprimir(CierreCaja cierre, TenantConfig config) = 0;

    // The printer in use (never null).
    static std::shared_ptr<CierrePrinter> actual();
    // Installs `impresora` (null: the one that does nothing) and returns the previous one.
    static std::shared_ptr<CierrePrinter> establecer(std::shared_ptr<CierrePrinter> impresora);
};

}  // namespace qx
