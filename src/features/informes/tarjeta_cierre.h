#pragma once
// One closing of the closings list: its day, opening and closing hours, tickets and
// refunds as chips, and a print button that reprints it through the Z printout. A tap
// anywhere else opens its detail.

#include "core/util/turno_cargas.h"
#include "sesion/contexto_app.h"
#include "shared/models/cierre_caja.h"
#include "shared/repositories/historial_cierres_repository.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

#include <chrono>
#include <vector>

class QToolButton;

namespace qx {

class TarjetaCierre : public QFrame {
    Q_OBJECT
public:
    explicit TarjetaCierre(CierreCaja cierre, QWidget *parent = nullptr);
    const CierreCaja &cierre() const { return cierre_; }
    QToolButton *botonImprimir() const { return imprimir_; }
    // The texts of the chips, in order (tests).
    QStringList chips() const;

Q_SIGNALS:
    void pulsada();
    void imprimirPulsado();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CierreCaja cierre_;
    QToolButton *imprimir_;
};

}  // namespace qx
