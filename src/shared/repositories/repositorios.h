/*
 * Hands out data-access objects for the rest of the program, built on demand from one shared
 * backend reference. A caller passes the id of the company it is working on, and the method moves
 * it, with that reference, into a new object returned by value. Nothing is cached, so two calls
 * with the same id give two independent objects, and a change of company needs no reset here, just
 * a call with the new id. The two methods without a company id serve data reached by other means.
 */
#pragma once
// Makes the repositories over the program's backend, so that whoever holds this object
// reaches the data through them and never through the backend itself. Most are per
// company: a caller asks for the company it works on at that moment.
//
// A repository made here is a small value; keep it alive (a local of the coroutine)
// while a call on it runs.

#include "core/backend/backend.h"
#include "shared/repositories/caja_repository.h"
#include "shared/repositories/cierre_repository.h"
#include "shared/repositories/cliente_repository.h"
#include "shared/repositories/cocina_repository.h"
#include "shared/repositories/config_repository.h"
#include "shared/repositories/documento_repository.h"
#include "shared/repositories/empleado_repository.h"
#include "shared/repositories/familia_repository.h"
#include "shared/repositories/fichaje_repository.h"
#include "shared/repositories/historial_cierres_repository.h"
#include "shared/repositories/historial_tickets_repository.h"
#include "shared/repositories/importacion_repository.h"
#include "shared/repositories/impresoras_publicadas_repository.h"
#include "shared/repositories/listado_documentos_repository.h"
#include "shared/repositories/periodo_repository.h"
#include "shared/repositories/presupuesto_capitulado_repository.h"
#include "shared/repositories/producto_repository.h"
#include "shared/repositories/seguimiento_repository.h"
#include "shared/repositories/series_repository.h"
#include "shared/repositories/taller_repository.h"
#include "shared/repositories/ticket_repository.h"
#include "shared/repositories/version_repository.h"
#include "shared/services/verifactu/activacion_verifactu_service.h"

#include <string>

namespace qx {

// The methods are const and change no state of this object; the only thing its products share is
// the backend behind the reference.
class Repositorios {
public:
    // The backend is borrowed, so it must outlive this object and the repositories made from it,
    // which are handed the same reference.
    explicit Repositorios(Backend &backend) : backend_(backend) {}

    EmpleadoRepository empleados(std::string empresaId) const {
        // The braces build the returned object in place, which needs a constructor that is not
        // explicit.
        return {backend_, std::move(empresaId)};
    }
    FichajeRepository fichajes(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    CierreRepository cierres(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    CajaRepository caja(std::string empresaId) const { return {backend_, std::move(empresaId)}; }
    ConfigRepository config(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    CocinaRepository cocina(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    TicketRepository tickets(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    DocumentoRepository documentos(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    ClienteRepository clientes(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    PresupuestoCapituladoRepository presupuestosCapitulados(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    // An empty id is accepted here; it is the check before saving a series that throws on it.
    SeriesRepository series(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    ProductoRepository productos(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    ImpresorasPublicadasRepository impresorasPublicadas(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    PeriodoRepository periodo(std::string empresaId, PeriodoRepository::Tabla tabla) const {
        return {backend_, std::move(empresaId), std::move(tabla)};
    }
    FamiliaRepository familias(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    HistorialTicketsRepository historialTickets(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    HistorialCierresRepository historialCierres(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    // The document type is fixed when the object is made, so a list of another type needs another
    // call.
    listados::ListadoDocumentosRepository listado(std::string empresaId, TipoDocumento tipo) const {
        return {backend_, std::move(empresaId), tipo};
    }
    ActivacionVerifactuService activacionVerifactu(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    // The live workshop lists call a stream method directly on this temporary, so the stream
    // returned must not refer back to the repository, which is gone when that statement ends.
    TallerRepository taller(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    ImportacionRepository importacion(std::string empresaId) const {
        return {backend_, std::move(empresaId)};
    }
    // Named in full instead of braces: an explicit constructor, as SeguimientoRepository has,
    // cannot be used by a braced return.
    VersionRepository versiones() const { return VersionRepository(backend_); }
    SeguimientoRepository seguimiento() const { return SeguimientoRepository(backend_); }

private:
    Backend &backend_;
};

}  // namespace qx
