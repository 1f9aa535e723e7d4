#pragma once
// One ticket of the ticket list: number, state badge, total, date and time, payment
// method and lines; a tap opens its detail.

#include "core/util/turno_cargas.h"
#include "sesion/contexto_app.h"
#include "shared/models/ticket.h"
#include "shared/printing/informes_caja.h"
#include "shared/repositories/historial_tickets_repository.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

namespace qx {

class TicketCard : public QFrame {
    Q_OBJECT
public:
    TicketCard(const Ticket &ticket, QWidget *parent = nullptr);
    const Ticket &ticket() const { return ticket_; }

Q_SIGNALS:
    void pulsada();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Ticket ticket_;
};

}  // namespace qx
