#pragma once
// The saves of one chaptered budget, one at a time and the newest state last.
//
// A change is stored 800 ms after the last one (a burst of typing is one save). While a
// save runs, newer changes wait; when it ends, the newest state waiting is saved next,
// never an older one after a newer. A save that fails leaves the state waiting: it is
// tried again after a pause (or at once with reintentar()), until it is stored.
//
// The object may outlive the screen that feeds it: a screen that goes calls vaciar(),
// which saves what was waiting at once, and soltar(), after which the object removes
// itself once everything is stored. Each save is made over the version stored by the
// one before it; a save refused because another device stored a newer budget drops the
// states waiting and says so (desfasadoDetectado). It is a child of the window, so it never
// outlives the program's backend; para() hands a screen that opens the same budget again the object
// still at work, so two editors of one budget never save out of order.

#include "shared/models/presupuesto_capitulado.h"
#include "shared/repositories/presupuesto_capitulado_repository.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qx {

class GuardadoPresupuesto : public QObject {
    Q_OBJECT
public:
    enum class Estado {
        alDia,      // everything given is stored
        pendiente,  // a change waits for its 800 ms
        guardando,  // a save runs
        fallido,    // the last save failed; the state waits for the next attempt
    };

    static constexpr int kEsperaCambios = 800;     // ms after the last change
    static constexpr int kEsperaReintento = 5000;  // ms after a failed save

    // The saver of budget `id` under `dueno` (the window): the one still at work when
    // there is one, otherwise a new one.
    static GuardadoPresupuesto *para(QObject *dueno, PresupuestoCapituladoRepository repo,
                                     const std::string &id);

    GuardadoPresupuesto(PresupuestoCapituladoRepository repo, std::string id,
                        QObject *parent = nullptr);

    // A new state, saved 800 ms after the last call.
    void cambiar(PresupuestoCapitulado presupuesto);
    // A new state, saved now (a pending change is folded into it); true once this state
    // (or a newer one) is stored, false when the attempt that carried it failed: it
    // stays waiting and is retried like any failed save.
    QCoro::Task<bool> guardarYEsperar(PresupuestoCapitulado presupuesto);
    // A change still in its 800 ms is saved now.
    void vaciar();
    // After a failure: tries again now.
    void reintentar();
    // The budget was read again from the backend at `version`: the next save is made
    // over it (a saver kept from an earlier editor may hold an older one).
    void partirDe(std::optional<std::string> version) { base_ = std::move(version); }
    // The screen has gone: the object removes itself once everything is stored.
    void soltar();

    Estado estado() const;
    const std::string &id() const { return id_; }
    // The newest state given that is not yet stored (none when all is stored).
    std::optional<PresupuestoCapitulado> sinGuardar() const;
    // The text of the last failure ("" after a success).
    const QString &ultimoError() const { return error_; }
    // The version of the newest state given, and of the newest one stored; a caller
    // keeps the version of a state to know whether it reached the backend.
    std::uint64_t version() const { return version_; }
    std::uint64_t versionGuardada() const { return guardada_; }

    void setEsperaReintento(int ms) { reintento_.setInterval(ms); }

Q_SIGNALS:
    void estadoCambiado();
    // One attempt ended: it carried the state of version `hasta`.
    void intentoTerminado(quint64 hasta, bool ok);
    // A save was refused because the stored budget is newer than the copy it was made
    // from (another device saved it): the states waiting were dropped.
    void desfasadoDetectado();

private:
    std::uint64_t poner(PresupuestoCapitulado presupuesto);
    // Lets go of the state held, off the window's thread when it is large.
    void soltarEstado();
    void lanzar();
    QCoro::Task<bool> intentar();
    void quizaTerminar();

    PresupuestoCapituladoRepository repo_;
    std::string id_;
    // The newest state given, shared read-only with the save that carries it: never
    // copied, and a large one let go off the window's thread.
    std::shared_ptr<const PresupuestoCapitulado> ultimo_;
    std::optional<std::string> base_;  // the version this saver stored last
    std::uint64_t version_ = 0;
    std::uint64_t guardada_ = 0;
    bool corriendo_ = false;
    bool fallo_ = false;
    bool suelto_ = false;
    QString error_;
    QTimer cambios_;
    QTimer reintento_;
};

}  // namespace qx
