#pragma once
// Saving what the workshop detail sheet edits on one record: its state, budget, the
// order's description and notes, a new remark on a repair's notes, and its photos.
//
// Only the columns that differ from what this process last saved are written, each
// guarded by that value, so a change made meanwhile elsewhere (the customer accepting
// the budget on the tracking page, another device) is never reverted: when the same
// column moved, nothing is written and the user is told (ConflictoTaller); the value
// found becomes the one last saved, so saving again is a deliberate overwrite. Remarks
// and photos are appended and removed on the backend, never written as a whole list.

#include "shared/repositories/taller_repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

namespace qx {

// The edited values as last saved (the record's own at first).
struct ValoresTaller {
    std::string estado;  // the state's stored key
    std::optional<double> presupuesto;
    std::string descripcion;           // orders
    std::optional<std::string> notas;  // a repair's whole notes; an order's notes
    std::vector<std::string> fotos;

    static ValoresTaller de(const Reparacion &r);
    static ValoresTaller de(const PedidoCita &p);
};

// What the sheet holds when it saves.
struct EdicionTaller {
    std::string estado;
    std::optional<double> presupuesto;
    std::string descripcion;           // orders, trimmed
    std::optional<std::string> notas;  // orders, trimmed; none when empty
    std::string observacion;           // repairs: the new remark, trimmed
};

class ProcesoDetalleTaller {
public:
    ProcesoDetalleTaller(TallerRepository repositorio, bool esReparacion, std::string id,
                         ValoresTaller inicial);

    const ValoresTaller &guardado() const { return guardado_; }
    bool esReparacion() const { return esReparacion_; }

    // "--- dd/MM/yyyy HH:mm ---" and the remark on the next line.
    static std::string bloqueObservacion(const QDateTime &ahora, const std::string &observacion);
    // Whether `e` would write anything.
    bool difiere(const EdicionTaller &e) const;

    // Writes the changed columns and then the remark (see above).
    QCoro::Task<void> guardar(EdicionTaller e, QDateTime ahora);
    // Uploads and appends the photos; returns the stored list.
    QCoro::Task<std::vector<std::string>> anadirFotos(std::vector<ArchivoFoto> archivos);
    // Removes every entry equal to `direccion`; returns the stored list.
    QCoro::Task<std::vector<std::string>> quitarFoto(std::string direccion);

private:
    std::vector<CambioColumnaTaller> cambios(const EdicionTaller &e) const;
    void tomarFila(const Json &fila, const std::vector<CambioColumnaTaller> &c);
    static std::vector<std::string> fotosDe(const Json &listas);

    TallerRepository repositorio_;
    bool esReparacion_;
    std::string id_;
    ValoresTaller guardado_;
};

}  // namespace qx
