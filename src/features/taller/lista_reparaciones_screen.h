#pragma once
// The full lists of the workshop, one kind of record each, in every state: a search
// field, a row of state chips ("Todos" and one per state) and the records as cards. A
// tap opens the record's detail; a long press or a right click deletes it after asking.
// With `mostrarCabecera` a header row with back, home, the title and the count of
// results leads the page; without it (inside the sales screens' sheets) it is left out.

#include "sesion/contexto_app.h"
#include "shared/models/taller.h"

#include <QWidget>

#include <memory>

namespace qx {

namespace taller {
template <typename R> class ListaTaller;
}

class ListaReparacionesScreen : public QWidget {
    Q_OBJECT
public:
    ListaReparacionesScreen(ContextoApp &app, bool mostrarCabecera, QWidget *parent = nullptr);
    ~ListaReparacionesScreen() override;

private:
    std::unique_ptr<taller::ListaTaller<Reparacion>> lista_;
};

}  // namespace qx
