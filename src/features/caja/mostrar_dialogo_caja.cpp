/*
 * Walks an employee through the till dialog one view at a time, with mostrarPaso swapping the
 * views and paso_ holding the current step. The employee list fills elegibles_, a correct PIN
 * copies elegido_ into verificado_, and the last step leads to confirmarAbrir, or to
 * preguntarCierre and then confirmarCerrar. Those are coroutines that hold the dialog through a
 * QPointer, since it can be destroyed while they wait, and guardando_ stops a second save from
 * starting meanwhile. Success replaces the session's cajaState; a closing is also sent to the
 * printer before the dialog is accepted.
 */
#include "features/caja/dialog_caja.h"

#include "core/platform/clock.h"
#include "core/util/categorias_log.h"
#include "core/util/dinero.h"
#include "core/util/importe_tecleado.h"
#include "core/util/pin_almacenado.h"
#include "features/caja/piezas_caja.h"
#include "features/comun/texto_legible.h"
#include "sesion/verificacion_pin.h"
#include "shared/models/cierre_caja.h"
#include "shared/models/venta_tpv.h"
#include "shared/printing/cierre_printer.h"
#include "shared/repositories/cocina_repository.h"
#include "shared/services/log_service.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qx {

namespace caja {

namespace {

// An active administrator or manager with no stored PIN is left out too, because the step after
// the choice checks that PIN.
bool puedeActuar(const QXUser &u) {
    return (u.rol == UserRole::admin || u.rol == UserRole::encargado) && u.activo && u.pin &&
           !u.pin->empty();
}

}  // namespace

// Order matters here: guarda_ must exist before the first mostrarPaso, which calls it, and paso_
// must be Cargando before the employee list is looked at.
DialogCaja::DialogCaja(QWidget *parent, ContextoApp &app, bool apertura, CajaState caja)
    : DialogRedondeado(parent, 20, true), app_(app), apertura_(apertura), caja_(std::move(caja)) {
    setObjectName(QStringLiteral("dialogoCaja"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The opening cash typed is asked about on every way out; each step is read afresh.
    guarda_ = GuardaCambios::deFormulario(this, QStringLiteral("botonAbrir"),
                                          QStringLiteral("la apertura de caja"));
    mostrarPaso(PasoCaja::Cargando);
    vigilancia_ = app_.flujos.empleados.observar();
    empleadosSub_ = app_.flujos.empleados.estado.addNotifier([this] { alCambiarEmpleados(); });
    // addNotifier reports later changes and not the present value, so this call picks up a list
    // that was already loaded.
    alCambiarEmpleados();
}

QColor DialogCaja::acento() const { return apertura_ ? verde : QXTheme::de(this).colores().error; }

// Ignores the flow while it is loading or has neither a value nor an error. Otherwise it copies
// the state into a deferred call, so the step is chosen from what was seen at this moment.
void DialogCaja::alCambiarEmpleados() {
    const EstadoFlujo<std::vector<QXUser>> estado = app_.flujos.empleados.estado.value();
    if (estado.cargando || (!estado.valor && !estado.error)) return;
    // After the current frame, and only the first list counts.
    QPointer<DialogCaja> yo(this);
    QTimer::singleShot(0, this, [yo, estado] {
        // Several changes may each have queued a call. The first one moves paso_ away from
        // Cargando, so the later ones return here and elegibles_ is not filled twice.
        if (!yo || !yo->isVisible() || yo->paso_ != PasoCaja::Cargando) return;
        // An error wins even if the state also carries a value: no employee is offered from it.
        if (estado.error || !estado.valor) {
            yo->mostrarPaso(PasoCaja::SinUsuarios);
        } else {
            for (const QXUser &u : *estado.valor)
                if (puedeActuar(u)) yo->elegibles_.push_back(u);
            yo->mostrarPaso(yo->elegibles_.empty() ? PasoCaja::SinUsuarios : PasoCaja::Empleados);
        }
        // Released here and not in alCambiarEmpleados, which the notifier itself calls and which
        // would then destroy its own handler while it runs.
        yo->empleadosSub_ = {};
        yo->vigilancia_.reset();
    });
}

// Replaces the visible view and brings the dialog's pointers, focus and size into line with the
// new step.
void DialogCaja::mostrarPaso(PasoCaja paso) {
    paso_ = paso;
    setProperty("paso", int(paso));
    if (vista_) {
        // Out of the dialog at once (its fields no longer count), gone once the event
        // loop comes back: it may hold the button that asked for this step.
        vista_->hide();
        vista_->setParent(nullptr);
        vista_->deleteLater();
    }
    // The old view survives until the event loop returns, so these pointers would still reach its
    // widgets. Cleared before the switch, they can afterwards refer just to what the new view has
    // set.
    efectivo_ = nullptr;
    errorEfectivo_ = nullptr;
    botonAccion_ = nullptr;
    switch (paso) {
    case PasoCaja::Cargando:
        vista_ = construirCargando();
        break;
    case PasoCaja::Empleados:
        vista_ = construirSeleccion();
        break;
    case PasoCaja::Pin:
        vista_ = construirPin();
        break;
    case PasoCaja::Formulario:
        vista_ = apertura_ ? construirAbrir() : construirCerrar();
        break;
    case PasoCaja::SinUsuarios:
        vista_ = construirSinUsuarios();
        break;
    }
    contenido()->addWidget(vista_);
    // Taken once the new view is in place, so the comparison for unsaved changes starts from this
    // step's fields and not from those of the previous one.
    guarda_->tomarOriginal();
    if (efectivo_) efectivo_->setFocus();
    adjustSize();
}

// Needs elegido_ to be set. Works on a copy, since cancelling resets elegido_.
QWidget *DialogCaja::construirPin() {
    const QXUser empleado = *elegido_;
    PinEntryWidget::Parametros p;
    // Keeps the pad between 4 and 6 digits whatever length is reported: 3 becomes 4, 5 stays 5 and
    // 8 becomes 6.
    p.longitud = std::clamp(longitudPin(empleado.pin.value_or("")), 4, 6);
    p.titulo = q(empleado.nombre);
    p.subtitulo = QStringLiteral("Introduce tu PIN para continuar");
    p.cabecera = new Inicial(q(empleado.nombre), acento(), 26);
    VerificacionPinPad v = verificacionPinEmpleado(app_, empleado);
    p.verificar = std::move(v.verificar);
    p.mensajeError = std::move(v.mensajeError);
    QPointer<DialogCaja> yo(this);
    p.onExito = [yo] {
        if (!yo) return;
        // Deferred because mostrarPaso takes the pad out of the dialog, and the pad is still
        // running this callback.
        QTimer::singleShot(0, yo, [yo] {
            // Checked again when the timer fires: a cancel handled in between has emptied
            // elegido_, and then nobody must be taken as verified.
            if (!yo || !yo->elegido_) return;
            yo->verificado_ = yo->elegido_;
            yo->mostrarPaso(PasoCaja::Formulario);
        });
    };
    p.onCancelar = [yo] {
        if (!yo) return;
        QTimer::singleShot(0, yo, [yo] {
            if (!yo) return;
            yo->elegido_.reset();
            yo->mostrarPaso(PasoCaja::Empleados);
        });
    };
    auto *pad = new PinEntryWidget(std::move(p));
    pad->setObjectName(QStringLiteral("pinEntry"));
    pad->setFixedWidth(280);
    return pad;
}

// Gives 0.0 when the step has no cash field or the field is blank, the amount when the text reads,
// and nullopt when it does not. Callers must treat nullopt as a refusal and not as zero.
std::optional<double> DialogCaja::efectivoLeido() const {
    if (!efectivo_) return 0.0;
    const LecturaImporte l = leerImporte(efectivo_->text());
    if (l.error == ErrorImporte::Vacio) return 0.0;  // nothing typed: no cash
    if (!l.ok()) return std::nullopt;
    return l.valor;
}

// Follows the same rule as efectivoLeido: a blank field is valid and leaves the button enabled,
// while unreadable text shows its message and disables it.
void DialogCaja::revisarEfectivo() {
    if (!efectivo_ || !errorEfectivo_) return;
    const LecturaImporte l = leerImporte(efectivo_->text());
    const bool vale = l.ok() || l.error == ErrorImporte::Vacio;
    errorEfectivo_->setText(vale ? QString() : l.mensaje());
    errorEfectivo_->setVisible(!vale);
    // During a save the button is left alone, so typing cannot enable it again.
    if (botonAccion_ && !guardando_) botonAccion_->setEnabled(vale);
    adjustSize();
}

void DialogCaja::setGuardando(bool guardando) {
    guardando_ = guardando;
    if (auto *b = dynamic_cast<OcupableBtn *>(botonAccion_.data())) b->setOcupado(guardando);
    // guardando_ is already false at this point, so revisarEfectivo can set the button according
    // to the text now in the field.
    if (!guardando) revisarEfectivo();
}

// Ends the saving state first, so the employee can try again from the same form, then shows the
// message over the parent window, or over the dialog if it has no parent. Does nothing once the
// dialog is gone.
void DialogCaja::avisarFallo(QPointer<DialogCaja> yo, const QString &prefijo,
                             const std::exception_ptr &error) {
    if (!yo) return;
    yo->setGuardando(false);
    if (yo->isVisible())
        mostrarAviso(yo->parentWidget() ? yo->parentWidget() : yo.data(),
                     prefijo + q(textoDeError(error)), 4000);
}

// Needs a verified employee and no save in progress. On success guardando_ stays set, so another
// click before the dialog goes away returns at the first check.
QCoro::Task<void> DialogCaja::confirmarAbrir(QPointer<DialogCaja> yo) {
    if (!yo || yo->guardando_ || !yo->verificado_) co_return;
    // A cash text that does not read opens nothing (the button waits for it).
    const std::optional<double> efectivo = yo->efectivoLeido();
    if (!efectivo) {
        yo->revisarEfectivo();
        co_return;
    }
    yo->setGuardando(true);
    // The application and the operator are taken before the wait, because afterwards yo may be
    // null. The session state is therefore updated even if the dialog has been destroyed.
    ContextoApp &app = yo->app_;
    const QXUser operador = *yo->verificado_;
    try {
        CajaService::Apertura apertura;
        apertura.empresaId = app.sesion.empresaId.value();
        apertura.efectivoInicial = *efectivo;
        apertura.operadorUid = operador.id;
        apertura.operadorNombre = operador.nombre;
        apertura.abiertaEn = Clock::actual().now();
        apertura.dispositivo = app.sesion.dispositivoActual.value();
        app.sesion.cajaState = co_await app.caja.abrir(std::move(apertura));
    } catch (...) {
        avisarFallo(yo, QStringLiteral("Error al abrir caja: "), std::current_exception());
        co_return;
    }
    if (yo && yo->isVisible()) yo->accept();
}

// Builds the warning text for the closing question from tables and orders that still have lines.
// An empty result means that nothing is pending.
QCoro::Task<QString> DialogCaja::abiertoSinCobrar(ContextoApp &app) {
    QStringList abiertas;
    try {
        CocinaRepository cocina = app.repositorios.cocina(app.sesion.empresaId.value());
        const std::vector<MesaEnCocina> mesas = co_await cocina.mesas(false);
        for (const MesaEnCocina &m : mesas) {
            if (m.lineas.empty()) continue;
            // A table in the "terraza" zone is named by its zone label and number, so number 4
            // gives the label followed by " 4"; the others use their own label.
            const std::string nombre =
                m.mesa.mesaZona == "terraza"
                    ? m.mesa.zonaLabel() + " " + std::to_string(m.mesa.mesaNumero)
                    : m.mesa.label();
            abiertas << QStringLiteral("%1 (%2)").arg(QString::fromStdString(nombre),
                                                      formatearMoneda(totalLineas(m.lineas)));
        }
        const std::vector<PedidoEnCocina> pedidos = co_await cocina.pedidos(false);
        for (const PedidoEnCocina &p : pedidos) {
            if (p.items.empty()) continue;
            abiertas << QStringLiteral("Pedido de %1 (%2)")
                            .arg(QString::fromStdString(p.pedidoInfo.nombre),
                                 formatearMoneda(totalLineas(p.items)));
        }
    } catch (const std::exception &e) {
        // A failed check becomes the warning itself, dropping whatever was collected, so the
        // question still appears and the employee decides whether to go on.
        co_return QStringLiteral("No se pudo comprobar si quedan mesas abiertas: ") +
            QString::fromUtf8(e.what());
    }
    if (abiertas.isEmpty()) co_return QString();
    // The amounts keep their euro sign on their line (a no-break space).
    if (abiertas.size() == 1)
        co_return QStringLiteral("Queda sin cobrar: ") + abiertas.front() +
            QStringLiteral(". Seguirá pendiente en el siguiente turno si no se cobra antes "
                           "del cierre.");
    co_return QStringLiteral("Quedan sin cobrar: ") + abiertas.join(QStringLiteral(", ")) +
        QStringLiteral(". Seguirán abiertas en el siguiente turno; cóbralas antes si deben "
                       "entrar en este cierre.");
}

// Looks for unpaid tables and orders, asks for confirmation and passes on to confirmarCerrar just
// when the answer is Accepted.
QCoro::Task<void> DialogCaja::preguntarCierre(QPointer<DialogCaja> yo) {
    if (!yo || yo->guardando_) co_return;
    const QString abiertas = co_await abiertoSinCobrar(yo->app_);
    // Repeated after the wait, during which the dialog may have been destroyed or a closing may
    // have started.
    if (!yo || yo->guardando_) co_return;
    auto *d = new DialogRedondeado(yo, 20, true);
    d->setObjectName(QStringLiteral("confirmarCierre"));
    auto *col = d->contenido();
    col->setSpacing(12);
    auto *t = crearEtiqueta(QStringLiteral("¿Confirmar cierre?"),
                            QXTheme::de(yo).fuente(EstiloTexto::TitleLarge));
    col->addWidget(t);
    auto *texto = crearEtiqueta(
        QStringLiteral(
            "Se cerrará la caja y se guardará el registro Z.\nEsta acción no se puede deshacer."),
        fuenteTexto(14));
    texto->setObjectName(QStringLiteral("textoConfirmacion"));
    col->addWidget(texto);
    if (!abiertas.isEmpty()) {
        const QColor aviso = textoSobreSuperficie(QXTheme::de(yo).colores().error);
        auto *l = crearEtiqueta(abiertas, 13, true, aviso, d, QStringLiteral("avisoMesasAbiertas"));
        l->setWordWrap(true);
        col->addWidget(l);
    }
    auto *si =
        boton(QStringLiteral("Cerrar caja"), QStringLiteral("botonSi"), QStringLiteral("peligro"));
    QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(col, d,
            boton(QStringLiteral("Cancelar"), QStringLiteral("botonNo"), QStringLiteral("tenue")),
            si);
    // The question is a child of this dialog and is deleted with it, so it is followed through a
    // QPointer while the coroutine waits for the answer.
    QPointer<QDialog> guarda(d);
    d->abrir();
    const int r = co_await esperarCierre(guarda);
    if (guarda) guarda->deleteLater();
    if (r == QDialog::Accepted && yo) co_await confirmarCerrar(yo);
}

// Copies what it needs before the first wait, then closes, updates the session, prints and accepts
// the dialog, in that order. guardando_ stays set after a successful closing, so a second one
// cannot start during printing.
QCoro::Task<void> DialogCaja::confirmarCerrar(QPointer<DialogCaja> yo) {
    if (!yo || yo->guardando_) co_return;
    yo->setGuardando(true);
    ContextoApp &app = yo->app_;
    const CajaState caja = yo->caja_;
    const std::optional<QXUser> verificado = yo->verificado_;
    const TenantConfig config = app.sesion.tenantConfig.value();
    CierreCaja cierre;
    try {
        CajaService::Cierre c;
        c.empresaId = app.sesion.empresaId.value();
        c.cajaSessionId = caja.cajaSessionId;
        if (verificado) c.cierreNombre = verificado->nombre;
        c.tipoCierre = config.tipoCierreCaja;
        c.cerradaEn = Clock::actual().now();
        c.dispositivo = app.sesion.dispositivoActual.value();
        // The closing is written from the till row as it stands now, with the sales
        // charged while this dialog was open.
        cierre = co_await app.caja.cerrar(std::move(c));
        // Reached after cerrar has returned; if it throws, the session keeps its previous till
        // state.
        app.sesion.cajaState = CajaState::cerrada();
    } catch (...) {
        avisarFallo(yo, QStringLiteral("Error al cerrar caja: "), std::current_exception());
        co_return;
    }
    cierre = co_await app.repositorios.caja(app.sesion.empresaId.value())
                 .conDesgloseIva(std::move(cierre));
    // The till is closed whatever the printout does; a failed one is told over the
    // window under this dialog (it can be printed again from the closings report).
    QPointer<QWidget> debajo(yo ? yo->parentWidget() : nullptr);
    // Stays empty when printing throws nothing; the handlers below fill it for the message at the
    // end.
    QString fallo;
    try {
        // The shared pointer is held through the wait, so the printer outlives the job even if the
        // current one is replaced.
        const std::shared_ptr<CierrePrinter> impresora = CierrePrinter::actual();
        co_await impresora->imprimir(cierre, config);
    } catch (const std::exception &e) {
        qCWarning(lcCaja).noquote() << "no se pudo imprimir el cierre:" << e.what();
        fallo = QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcCaja).noquote() << "no se pudo imprimir el cierre";
        fallo = QStringLiteral("error desconocido");
    }
    if (yo && yo->isVisible()) yo->accept();
    // Told after accept, hence on the parent window saved earlier and not on a dialog that is
    // closing.
    if (!fallo.isEmpty())
        AvisoImpresion::avisarFallo(
            debajo, fallo, QStringLiteral("Caja cerrada, pero el cierre no se imprimió: "));
}

namespace {

// The dialog is not kept by the caller: WA_DeleteOnClose, set in its constructor, makes it delete
// itself when closed.
void mostrar(QWidget *contexto, ContextoApp &app, bool apertura, CajaState caja) {
    auto *d = new DialogCaja(contexto, app, apertura, std::move(caja));
    d->abrir();
}

}  // namespace

}  // namespace caja

// Passes a closed state because opening has no earlier shift to refer to.
void mostrarDialogoAbrirCaja(QWidget *contexto, ContextoApp &app) {
    caja::mostrar(contexto, app, true, CajaState::cerrada());
}

void mostrarDialogoCerrarCaja(QWidget *contexto, ContextoApp &app, const CajaState &caja) {
    caja::mostrar(contexto, app, false, caja);
}

}  // namespace qx
