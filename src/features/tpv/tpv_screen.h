#pragma once
// The counter point-of-sale screen at "/ventas/tpv": four zones in two halves, the ticket
// zone over the options zone on the left, the families strip over the product zone on
// the right. The screen holds no controls of its own; the zones talk to each other only
// through the sale's holders (EstadoMostrador), which outlive the screen, so leaving and
// coming back finds the same sale, table or order, assistant, family and printer switch.
//
// On opening it takes over the lines another module left waiting, maximises the window
// and makes the employee picked on this device the assistant when none is chosen yet;
// while shown, lines handed over replace the sale at once.

#include "sesion/contexto_app.h"
#include "sesion/estado_mostrador.h"
#include "shared/models/ticket.h"
#include "shared/models/tpv.h"
#include "shared/procesos/proceso_cobro.h"
#include "shared/repositories/catalogo_en_vivo.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// What the counter screen calls outside itself. The composition fills them; tests
// replace members before the screen opens. An empty member is a function not available
// on this program yet, and the screen says so.
struct GanchosTpv {
    // The payment dialog for the sale (its lines, total not rounded, table or order with
    // its row version, printer switch) with the company's series; completes when it has
    // closed, with how the charge ended.
    std::function<QCoro::Task<ResultadoCobro>(QWidget *contexto, VentaCobro venta,
                                              std::vector<SerieFact> series)>
        abrirCobro;
    // The table picker: a free table, or an open one with its row.
    std::function<void(QWidget *contexto, std::function<void(MesaTPV)> libre,
                       std::function<void(MesaEnCocina)> ocupada)>
        mostrarMesas;
    // The orders dialog: a new order, or an open one with its row. It deletes orders itself.
    std::function<void(QWidget *contexto, std::function<void(PedidoTPV)> nuevo,
                       std::function<void(PedidoEnCocina)> abierto)>
        mostrarPedidos;
    // The gift ticket: its PDF, and printing it (how it went, which the dialog tells).
    std::function<QCoro::Task<QByteArray>(std::vector<LineaTicket>, TenantConfig)> pdfRegalo;
    std::function<QCoro::Task<ResultadoImpresion>(std::vector<LineaTicket>, TenantConfig)>
        imprimirRegalo;
    // The workshop's sheets: new repair and new order or appointment (with the
    // assistant's first name), and the two lists.
    std::function<void(QWidget *contexto, std::optional<std::string> dependiente)> nuevaReparacion;
    std::function<void(QWidget *contexto, std::optional<std::string> dependiente)> nuevoPedidoCita;
    std::function<void(QWidget *contexto)> listaReparaciones;
    std::function<void(QWidget *contexto)> listaPedidosCitas;
    // Both lists as the two tabs of the waiter's "Consultas" sheet.
    std::function<void(QWidget *contexto)> consultasTaller;
};

// The hooks of the counter screen of one program (the session object is its scope).
GanchosTpv &ganchosTpv(QObject &ambito);

class ZonaTicket;
class ZonaOpciones;
class ZonaFamilias;
class ZonaProductos;

class TpvScreen : public QWidget {
    Q_OBJECT
public:
    explicit TpvScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~TpvScreen() override;

    EstadoMostrador &estado() { return estado_; }
    ZonaTicket *zonaTicket() const { return ticket_; }
    ZonaOpciones *zonaOpciones() const { return opciones_; }
    ZonaProductos *zonaProductos() const { return productos_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void abrir();

    ContextoApp &app_;
    EstadoMostrador &estado_;
    CatalogoPorPaginas &catalogo_;  // the session's, kept with the sale
    ZonaTicket *ticket_ = nullptr;
    ZonaOpciones *opciones_ = nullptr;
    ZonaFamilias *familias_ = nullptr;
    ZonaProductos *productos_ = nullptr;
    bool abierta_ = false;
    QPropertyNotifier inyectadasSub_;
};

}  // namespace qx
