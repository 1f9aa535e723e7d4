#pragma once
// The workshop's home page: the company's repairs and its orders and appointments side
// by side, each panel with its count of active records, an active-only filter, a search
// field, the button that opens the matching creation sheet and a way to the full list.
// The panels show the live lists, so what any device writes shows up without a reload.

#include "sesion/contexto_app.h"
#include "shared/models/taller.h"

#include <QWidget>

#include <memory>

namespace qx {

namespace taller {
template <typename R> class PanelTaller;
}

class TallerScreen : public QWidget {
    Q_OBJECT
public:
    explicit TallerScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~TallerScreen() override;

private:
    std::unique_ptr<taller::PanelTaller<Reparacion>> reparaciones_;
    std::unique_ptr<taller::PanelTaller<PedidoCita>> pedidos_;
};

}  // namespace qx
