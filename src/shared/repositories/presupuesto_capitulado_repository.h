#pragma once
// Chaptered budgets of one company (`presupuestos_capitulados`): the one door through
// which they are created, saved, loaded, listed and deleted.
//
// Every call filters on the company the repository was made for: a budget of another
// company is neither loaded, nor listed, nor deleted, and a save never moves a row from
// one company to another. Nothing is cached.

#include "core/backend/backend.h"
#include "shared/models/presupuesto_capitulado.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

// A save made from a copy of a budget older than the stored one: refused, nothing written.
class PresupuestoDesfasado : public std::runtime_error {
public:
    PresupuestoDesfasado();
};

class PresupuestoCapituladoRepository {
public:
    static constexpr const char *tabla = "presupuestos_capitulados";

    PresupuestoCapituladoRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // A new empty budget, stored: new random id, the company's next budget number from
    // the backend counter (never repeated, also after a deletion or when two devices
    // create at once), empty title, no client, dated now, state "borrador", no notes,
    // no chapters. A verified insert; an attempt that finds its own row already there
    // (an earlier answer was lost) counts as written. Failures reach the caller.
    QCoro::Task<PresupuestoCapitulado> crear();
    // The same, born with the title, client, notes and chapters of `contenido` in the same
    // verified insert (a BC3 import): the row is stored whole or not at all, so a failed
    // creation leaves no empty budget behind. The id, number, date and state are new.
    // Here and in guardar, a budget with an amount that is not a finite number is refused
    // before anything is written (std::runtime_error naming the item, chapter or budget:
    // PresupuestoCapitulado::importeNoFinito), and the row of a large budget is built off
    // the window's thread.
    QCoro::Task<PresupuestoCapitulado> crearCon(PresupuestoCapitulado contenido);

    // Stores the whole budget under its id (a verified write, checked on the version it
    // writes) and gives the new version. The company's row is overwritten only when it
    // still holds the version the copy was read from (`presupuesto.version`; a copy
    // never read from the backend names none) and the copy keeps every item the row
    // holds as invoiced invoiced; otherwise nothing is written and PresupuestoDesfasado
    // is thrown. A missing row is created again. A row with that id that belongs to
    // another company is left alone and the save fails. The backend stores it in one
    // transaction (guardar_presupuesto_capitulado): a save cut short leaves the row as it
    // was; the embedded backend on a database file writes it on a thread of its own.
    QCoro::Task<std::string> guardar(PresupuestoCapitulado presupuesto);
    // The same for a budget the caller shares (read only, never copied here), saved over
    // the version `base` rather than its own.
    QCoro::Task<std::string> guardar(std::shared_ptr<const PresupuestoCapitulado> presupuesto,
                                     std::optional<std::string> base);

    // The company's budget with that id, or none.
    QCoro::Task<std::optional<PresupuestoCapitulado>> cargar(std::string id);

    // Deletes the company's budget with that id; no row is no error.
    QCoro::Task<void> borrar(std::string id);

    // The company's budgets dated in [desde, hasta) (an unset bound does not limit),
    // newest first. A malformed row is skipped and logged; the others are listed.
    QCoro::Task<std::vector<PresupuestoCapitulado>> listar(QDateTime desde, QDateTime hasta);

    // The date of the company's oldest budget (local time), or none without budgets or
    // when it cannot be read.
    QCoro::Task<std::optional<QDateTime>> fechaMasAntigua();

private:
    Query deLaEmpresa(const std::string &columnas) const;

    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx
