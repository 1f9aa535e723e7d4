#pragma once
// The waiter screen at "/ventas/comandero": a start view (who is serving, tables or
// take-away orders; the workshop's front desk in a workshop business) and the order
// entry of one table or order. The waiter takes orders and sends them to the kitchen and
// the bill to the print station; charging is done at the counter. The order in progress
// lives in EstadoComandero, which outlives the screen.
//
// Leaving the order entry saves the order (kept, not printed). A save that fails keeps
// the order on screen and says why: the waiter leaves only after a save that worked or
// after choosing «Descartar». On a dedicated waiter device (role comandero) the exit of
// the start view asks for the PIN of an administrator or manager, or the company's
// administrator PIN, sets the device back to gestion and goes to "/" through the
// router's rules.
//
// Object names for tests: the views "inicioComandero" and "entradaComandero"; on the
// start view "chipCamarero", "botonSalirComandero", "botonSeleccionarCamarero" and the big
// buttons "grandeMesas", "grandePedidos", "grandeReparacion", "grandePedidoCita",
// "grandeConsultas"; on the entry "botonAtras", "tituloComanda", "totalComanda",
// "botonCambiarCamarero" / "botonSalirEntrada", each line "lineaComanda" (keys "menos",
// "mas", "editar", "quitar"), "familia_<id>", "producto_<id>", "notaCocina", and the
// actions "accionMesas", "accionPedidos", "accionComanda", "accionTicket",
// "accionGuardar", "accionCancelar". Dialogs: "dialogoCamarero" (rows "camarero_<id>",
// "botonSinSeleccionar", pad "pinCamarero"), "confirmarSalida", "errorGuardado"
// ("botonSeguir", "botonDescartar"), "confirmarCancelar" ("botonVolver",
// "botonCancelarMesa"), "elegirImpresora" (rows "impresora_<device id>").

#include "features/comandero/estado_comandero.h"
#include "sesion/contexto_app.h"
#include "shared/repositories/catalogo_en_vivo.h"
#include "shared/repositories/flujo.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QStackedWidget;

namespace qx {

class InicioComanderoScreen;
class ComandaScreen;

class ComanderoScreen : public QWidget {
    Q_OBJECT
public:
    enum class Vista { inicio, comandero };

    explicit ComanderoScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~ComanderoScreen() override;

    Vista vista() const { return vista_; }
    EstadoComandero &estado() { return estado_; }
    ContextoApp &app() { return app_; }
    const EstadoFlujo<CatalogoData> catalogo() const { return catalogo_->estado.value(); }
    QProperty<EstadoFlujo<CatalogoData>> &catalogoVivo() { return catalogo_->estado; }
    bool modoComandero() const;

    // The actions of both views.
    QCoro::Task<void> mostrarMesas();
    QCoro::Task<void> mostrarPedidos();
    // Saves (kept, not printed), clears the order and shows the start view; a save that
    // fails keeps everything and asks whether to discard.
    QCoro::Task<void> autoGuardarYVolver();
    void accionSalirInicio();
    void mostrarCamarero();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Saves the order held before a picker opens; false when it could not be saved (the
    // order stays and the user is told).
    QCoro::Task<bool> guardarAntesDeElegir();
    void irA();
    void mostrarInicio();
    QCoro::Task<void> salirConPin();
    void ejecutarSalida();

    ContextoApp &app_;
    EstadoComandero &estado_;
    std::unique_ptr<CatalogoEnVivo> catalogo_;
    std::unique_ptr<Flujo<std::vector<MesaEnCocina>>> mesas_;
    std::unique_ptr<Flujo<std::vector<PedidoEnCocina>>> pedidos_;
    std::shared_ptr<void> empleados_;
    QStackedWidget *pila_ = nullptr;
    InicioComanderoScreen *inicio_ = nullptr;
    QPointer<ComandaScreen> entrada_;
    Vista vista_ = Vista::inicio;
};

}  // namespace qx
