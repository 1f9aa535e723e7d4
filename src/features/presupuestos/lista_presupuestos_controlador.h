#pragma once
// The chaptered budget list without widgets: the years offered, the budgets of one
// period (only the answer of the latest load is shown; a failed load keeps the rows shown
// before), the search over the loaded rows, creating, deleting and importing. The screen
// draws this state and hands every user action to it.

#include "core/util/filtro_periodo.h"
#include "sesion/sesion.h"
#include "shared/models/presupuesto_capitulado.h"
#include "shared/procesos/proceso_importacion_bc3.h"
#include "shared/repositories/repositorios.h"

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

class ListaPresupuestosControlador : public QObject {
    Q_OBJECT
public:
    ListaPresupuestosControlador(Repositorios &repos, Sesion &sesion, QObject *parent = nullptr);

    const std::vector<PresupuestoCapitulado> &presupuestos() const { return presupuestos_; }
    bool cargando() const { return cargando_; }
    // How many loads have ended (shown or not): tests wait for the first one.
    int cargasTerminadas() const { return terminadas_; }

    // From this year down to the year of the oldest budget; this year alone without
    // budgets; the last five years when the read fails. Without a company: none.
    QCoro::Task<std::optional<std::vector<int>>> anios(int anioActual);
    // The budgets of [desde, hasta), newest first; none (a custom period without dates):
    // the list becomes empty and nothing is asked. Without a company nothing happens.
    QCoro::Task<void> cargar(std::optional<LimitesPeriodo> limites);

    // A new empty budget, stored; its id. Failures reach the caller.
    QCoro::Task<std::string> crear();
    // Deletes the budget; failures reach the caller (the list is then left as it was).
    QCoro::Task<void> borrar(std::string id);
    // The budget of a BC3 file, read off the window's thread and then stored with its
    // chapters (ProcesoImportacionBc3): its id, and the notice for the user ("" or why its
    // chapters do not add up to the file's total). `estado` carries the reading's progress
    // and the user's cancel. Failures (a file without chapters among them, a cancelled
    // reading: ProcesoImportacionBc3::Cancelada) reach the caller, and nothing is stored.
    using Importado = ProcesoImportacionBc3::Importado;
    QCoro::Task<Importado> importar(QByteArray bytes, QString nombreArchivo,
                                    std::shared_ptr<ProcesoImportacionBc3::Estado> estado);

    // The loaded budgets whose title, client or number text contains `texto` (trimmed,
    // any case); all of them for an empty search.
    static std::vector<PresupuestoCapitulado>
    filtrar(const std::vector<PresupuestoCapitulado> &lista, const QString &texto);
    // The period caption: "Marzo 2024", "T1 2024", "2024", "Fecha personalizada" or
    // "01/03/2024 – 15/03/2024".
    static QString tituloFiltro(const FiltroPeriodo &filtro);
    // The card's state label and badge colour ("Borrador" grey; an unknown state is
    // shown as written, in grey).
    static QString estadoLabel(const std::string &estado);
    static QColor estadoColor(const std::string &estado);
    // The delete question: the title between double quotes, or the number text.
    static QString preguntaBorrado(const PresupuestoCapitulado &p);

Q_SIGNALS:
    void cambiado();

private:
    PresupuestoCapituladoRepository repo() const;

    Repositorios &repos_;
    Sesion &sesion_;
    std::vector<PresupuestoCapitulado> presupuestos_;
    bool cargando_ = false;
    int peticion_ = 0;
    int terminadas_ = 0;
};

}  // namespace qx
