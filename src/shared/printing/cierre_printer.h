#pragma once
// The closing printout of the till, the "Z": given a closing and the company settings,
// it lays the closing out on the 80 mm roll and offers it in the print dialog (this
// device's printer settings are not consulted), completing when the dialog has closed;
// a failure (a font missing, the dialog failing) reaches the caller as an exception.
//
// The till reaches the printer through CierrePrinter::actual(). Until the program
// installs the real one (CierrePrinterRollo) with establecer() the printout does nothing;
// tests install a recording one and put the previous one back.
//
// Every date and time printed, and the file name, are in local time (Europe/Madrid in
// Spain), whatever zone the closing's times come in.

#include "core/platform/impresoras.h"
#include "shared/models/cierre_caja.h"
#include "shared/models/tenant_config.h"
#include "shared/printing/fuente_logos.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class CierrePrinter {
public:
    virtual ~CierrePrinter() = default;

    virtual QCoro::Task<void> imprimir(CierreCaja cierre, TenantConfig config) = 0;

    // The printer in use (never null).
    static std::shared_ptr<CierrePrinter> actual();
    // Installs `impresora` (null: the one that does nothing) and returns the previous one.
    static std::shared_ptr<CierrePrinter> establecer(std::shared_ptr<CierrePrinter> impresora);

    // The steps of the printout, for the tests.
    // "dia" -> "Diario", "semanal" -> "Semanal", "mensual" -> "Mensual", else "Turno".
    static QString tipoCierreLabel(const std::string &tipo);
    // The method's label in capitals ("efectivo" -> "EFECTIVO"); any other key in capitals.
    static QString labelMetodo(const std::string &metodo);
    // The methods printed, in order: the basic ones (MedioPago::basicos) when either map
    // has them, then the other keys of the amounts in their order, then the other
    // keys found only among the ticket counts, in theirs.
    static std::vector<std::string> ordenMetodos(const CierreCaja &cierre);
    // "45 min"; "2h 5min"; "1h 0min" (whole hours and minutes).
    static QString duracionStr(std::chrono::milliseconds duracion);
    // "cierre_" + the local closing time as yyyyMMdd_HHmm + ".pdf"; "cierre_cierre.pdf"
    // without a closing time.
    static QString nombreArchivo(const CierreCaja &cierre);
};

class CierrePrinterRollo final : public CierrePrinter {
public:
    struct Entorno {
        std::shared_ptr<DialogImpresion> dialogo;
        std::shared_ptr<FuenteLogos> logos;  // null: no logo
        QString webPie;                      // the footer's web address (start-up setting)
    };
    explicit CierrePrinterRollo(Entorno entorno);

    // The printout laid out (its PDF and its model).
    QCoro::Task<DocumentoImpresion> generar(CierreCaja cierre, TenantConfig config);
    // Generates it, then shows the print dialog under nombreArchivo() and waits for it to
    // close; whether the user printed or cancelled is not looked at.
    QCoro::Task<void> imprimir(CierreCaja cierre, TenantConfig config) override;

private:
    Entorno e_;
};

}  // namespace qx
