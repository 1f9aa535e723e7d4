#pragma once
// Printing a workshop record from its detail sheet, by the record's id: the record is
// read again from this company's table, so what prints is what is stored.
//   imprimirTicket   the reception ticket on this device's tickets printer;
//   imprimirParte    the work order on this device's documents printer (A4 or roll);
//   enviarAEstacion  the reception ticket printed by the company's workshop print
//                    station (a device whose printer mode is "remoto").
// A record that no longer exists fails with ErrorTaller («El registro ya no existe»);
// other failures reach the caller as they come, for the sheet to show.

#include "shared/printing/parte_printer.h"
#include "shared/printing/taller_ticket_printer.h"
#include "shared/repositories/taller_repository.h"

#include <QCoro/QCoroTask>

#include <string>

namespace qx {

class ProcesoImpresionTaller {
public:
    ProcesoImpresionTaller(TallerRepository repositorio, EntornoImpresionTaller entorno,
                           AjustesParte ajustes);

    QCoro::Task<ResultadoImpresion> imprimirTicket(TenantConfig config, bool esReparacion,
                                                   std::string id);
    QCoro::Task<ResultadoImpresion> imprimirParte(TenantConfig config, bool esReparacion,
                                                  std::string id);
    QCoro::Task<void> enviarAEstacion(bool esReparacion, std::string id);

private:
    QCoro::Task<PartePrinter::Item> leer(bool esReparacion, std::string id);

    TallerRepository repo_;
    EntornoImpresionTaller entorno_;
    AjustesParte ajustes_;
};

}  // namespace qx
