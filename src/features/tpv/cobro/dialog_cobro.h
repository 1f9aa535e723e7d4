#pragma once
// The counter's payment dialog: the amount to charge, the payment methods the company
// accepts, the cash handed over with its change (on-screen keypad and physical keys),
// the ticket series to number from, a preview before charging, and "Confirmar cobro",
// which runs the charge (shared/procesos/proceso_cobro.h) and stays open with the error when it
// fails, so that it can be tried again without making a second ticket.
//
// How the counter opens it:
//
//   ResultadoCobro r = co_await abrirCobro(this, contexto, venta, series);
//   // Cobrado: clear the sale (r.ticket is the stored ticket)
//   // YaCobrada: clear the sale; the amber notice (kTextoYaCobrada) was shown
//   // Cancelado: the sale stays as it was
//
// Children have object names for tests: "metodo_efectivo", "metodo_tarjeta",
// "metodo_bizum", "metodo_transferencia", "caja_efectivo", "borrar_efectivo",
// "fila_cambio", "aviso_efectivo", "teclado_cobro", "serie_<id>", "aviso_serie", "btn_cancelar",
// "btn_vista_previa", "btn_confirmar", "aviso_error".

#include "shared/models/medio_pago.h"
#include "shared/models/serie_fact.h"
#include "shared/models/tenant_config.h"
#include "shared/models/ticket.h"
#include "shared/procesos/proceso_cobro.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace qx {

struct ContextoApp;
class IndicadorCircular;
class TecladoNumerico;

// The counter's charge entry: opens the payment dialog over `padre` for `venta` with the
// company's settings, till and printers of `contexto` and the company's numbering
// `series` (as the live series list holds them; only active ticket series are offered),
// runs the charge on "Confirmar cobro", and completes when the dialog has closed.
QCoro::Task<ResultadoCobro> abrirCobro(QWidget *padre, ContextoApp &contexto, VentaCobro venta,
                                       std::vector<SerieFact> series);

// The same with everything given: for tests and for callers that build the charge's
// surroundings themselves. `series`: the company's series (only active ticket series are
// offered).
QCoro::Task<ResultadoCobro> abrirCobro(QWidget *padre, EntornoCobro entorno, VentaCobro venta,
                                       std::vector<SerieFact> series);

class DialogCobro : public DialogRedondeado {
    Q_OBJECT
public:
    // The dialog's charge action: method, cash handed over, change and series.
    using AccionCobro = std::function<QCoro::Task<void>(EleccionCobro)>;
    // The PDF of the provisional ticket for "Vista previa" (null: no preview).
    using PdfPrevio = std::function<QCoro::Task<QByteArray>(Ticket)>;

    struct Datos {
        double total = 0;
        std::vector<LineaTicket> lineas;  // for the preview only
        TenantConfig config;              // payment switches
        std::vector<SerieFact> series;    // the company's series
    };

    DialogCobro(Datos datos, AccionCobro accion, PdfPrevio pdfPrevio, QWidget *padre = nullptr);

    // The series list changed (a live list): the offered ticket series follow it.
    void ponerSeries(std::vector<SerieFact> series);

    // State, for the charge and for tests.
    const std::string &metodo() const { return metodo_; }
    const QString &textoEfectivo() const { return efectivo_; }
    // The cash typed, read as an amount; 0 when empty or unreadable.
    double efectivo() const;
    // The cash handed over as charged: for cash an empty box is the exact total.
    double entregado() const;
    // Cash minus total, never below 0.
    double cambio() const;
    const std::optional<SerieFact> &serieElegida() const { return serie_; }
    const std::vector<SerieFact> &seriesTicket() const { return seriesTicket_; }
    bool procesando() const { return procesando_; }
    // Why "Confirmar cobro" cannot be pressed now ("" when it can).
    QString bloqueo() const;

    void elegirMetodo(const std::string &metodo);
    void elegirSerie(const std::string &serieId);
    // One key of the cash entry: "0"…"9", "," or "⌫".
    void presionarTecla(const QString &tecla);
    // "Confirmar cobro": runs the charge action once at a time.
    QCoro::Task<void> confirmar();
    // "Vista previa": the provisional ticket's PDF, shown in its own dialog.
    QCoro::Task<void> vistaPrevia();
    // The provisional ticket of the preview before charging.
    Ticket ticketProvisional() const;

    // The printer of the provisional ticket's print button (none: no button).
    void ponerImpresoraPrevia(std::shared_ptr<TicketPrinter> impresora) {
        impresoraPrevia_ = std::move(impresora);
    }

    // Closing (Escape, the window's close) is refused while the charge runs.
    void reject() override;

private:
    bool enEfectivo() const { return MedioPago::es(metodo_, MedioPago::efectivo); }
    void construir();
    QWidget *construirMetodos();
    QWidget *construirPanelEfectivo();
    QWidget *construirPanelSeries();
    QHBoxLayout *construirAcciones();
    void refrescar();
    void reconstruirSeries();

    Datos datos_;
    AccionCobro accion_;
    PdfPrevio pdfPrevio_;
    std::shared_ptr<TicketPrinter> impresoraPrevia_;
    std::string metodo_;
    QString efectivo_;
    bool procesando_ = false;
    std::optional<SerieFact> serie_;
    std::vector<SerieFact> seriesTicket_;

    QPointer<QWidget> filaMetodos_;
    QPointer<QWidget> panelEfectivo_;
    QPointer<QLabel> cajaEfectivo_;
    QPointer<QPushButton> borrarEfectivo_;
    QPointer<QWidget> filaCambio_;
    QPointer<QLabel> cambio_;
    QPointer<QLabel> avisoEfectivo_;
    QPointer<QWidget> panelSeries_;
    QPointer<QWidget> contenedorSeries_;
    QPointer<QLabel> avisoSerie_;
    QPointer<TecladoNumerico> teclado_;
    QPointer<QPushButton> cancelar_;
    QPointer<QPushButton> previa_;
    QPointer<QPushButton> confirmar_;
    QPointer<QLabel> error_;
    QPointer<IndicadorCircular> progreso_;
};

}  // namespace qx
