/*
 * Runs the waiter screen as a stack of two views: a start view that lives as long as the screen,
 * and an order entry built on demand and dropped on return. The order itself is not held here but
 * in estado_, which hangs from the session, so it survives the screen. Opening a picker first
 * saves the order held; the picker's callback then loads the chosen table or order into estado_,
 * and only after that does irA() show the entry. The coroutines keep a QPointer to the screen and
 * test it after waiting, because the screen can be destroyed in the meantime.
 */
#include "features/comandero/comandero_screen.h"

#include "core/util/pin_almacenado.h"
#include "core/util/tareas.h"
#include "features/comandero/comanda_screen.h"
#include "features/comandero/inicio_comandero_screen.h"
#include "features/comandero/piezas_comandero.h"
#include "features/comun/selector_camarero.h"
#include "features/comun/texto_legible.h"
#include "features/mesas/dialog_pedidos.h"
#include "features/mesas/selector_mesas.h"
#include "features/tpv/tpv_screen.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace qx {

// ---------------------------------------------------------------- shared pieces

QString cssColor(const QColor &c) { return c.name(QColor::HexArgb); }

// Shows the notice first and recolours it afterwards, by taking the last bar found in the window
// as the one just shown. Without a colour the notice keeps the look that mostrarAviso gives it.
void avisoComandero(QWidget *contexto, const QString &mensaje, int ms,
                    std::optional<QColor> color) {
    if (!contexto) return;
    mostrarAviso(contexto, mensaje, ms);
    if (!color) return;
    const auto barras =
        contexto->window()->findChildren<QFrame *>(QLatin1String(snack::nombreBarra));
    if (barras.isEmpty()) return;
    // The rule is tied to the bar's object name, so widgets inside the bar do not inherit its
    // background. color->name() has no alpha part, so the bar is painted opaque.
    barras.last()->setStyleSheet(
        QStringLiteral("QFrame#%1 { background-color: %2; border-radius: 8px; }")
            .arg(QLatin1String(snack::nombreBarra), color->name()));
}

QPushButton *botonComandero(const QString &nombre, const QString &texto, const QColor &color,
                            QWidget *padre, bool lleno) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(38);
    // The colour is adapted to its use before it is written: as a background it must carry white
    // text, as plain text it must stand out from the surface. Callers therefore pass the raw theme
    // colour in both cases.
    if (lleno)
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;"
                                        "border-radius:10px;padding:0 16px;font-weight:700}")
                             .arg(cssColor(rellenoBajoBlanco(color))));
    else
        b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;"
                                        "padding:0 12px;font-weight:600}")
                             .arg(cssColor(textoSobreSuperficie(color))));
    return b;
}

// ---------------------------------------------------------------- the screen

ComanderoScreen::ComanderoScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app), estado_(EstadoComandero::de(app.sesion)),
      catalogo_(std::make_unique<CatalogoEnVivo>(app.repositorios, app.sesion.empresaId)) {
    setObjectName(QStringLiteral("ComanderoScreen"));
    // The waiter screen writes its amounts and quantities with a point ("12.50 €"), its
    // dialogs too (they are its children).
    setProperty("qxNumerosConPunto", true);
    // Without a focus policy the screen itself could not take the keyboard focus that
    // keyPressEvent needs to see Escape.
    setFocusPolicy(Qt::StrongFocus);
    CocinaRepository cocina = app.repositorios.cocina(app.sesion.empresaId.value());
    mesas_ = cocina.streamMesas(true);
    pedidos_ = cocina.streamPedidos(true);
    // The handle is kept for as long as the screen lives; salirConPin() reads the employees, with
    // their roles and PINs, from the state of this same flow.
    empleados_ = app.flujos.empleados.observar();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    pila_ = new QStackedWidget(this);
    col->addWidget(pila_);
    inicio_ = new InicioComanderoScreen(*this, pila_);
    pila_->addWidget(inicio_);
}

ComanderoScreen::~ComanderoScreen() = default;

// False as well when the session has no current device, so such a device leaves without a PIN.
bool ComanderoScreen::modoComandero() const {
    const auto d = app_.sesion.dispositivoActual.value();
    return d && d->rol == RolDispositivo::comandero;
}

void ComanderoScreen::keyPressEvent(QKeyEvent *event) {
    // Escape means "save and go back" only in the order entry; on the start view it follows the
    // normal Qt handling. The event is accepted before the save starts, because a key handler
    // cannot wait for a coroutine.
    if (vista_ == Vista::comandero && event->key() == Qt::Key_Escape) {
        event->accept();
        sinEsperar(autoGuardarYVolver());
        return;
    }
    QWidget::keyPressEvent(event);
}

// Callers load estado_ before calling this. An entry that is already open is reused when the
// waiter changes table from within it, and then its note has to be reloaded by hand.
void ComanderoScreen::irA() {
    if (entrada_) {
        entrada_->recargarNota();
    } else {
        entrada_ = new ComandaScreen(*this, pila_);
        pila_->addWidget(entrada_);
    }
    pila_->setCurrentWidget(entrada_);
    vista_ = Vista::comandero;
}

void ComanderoScreen::mostrarInicio() {
    pila_->setCurrentWidget(inicio_);
    vista_ = Vista::inicio;
    // The entry is deleted later, not at once, so that a handler of its own that led here can
    // still finish. The pointer is cleared now, because until the deletion happens irA() would
    // otherwise reuse the dying view.
    if (entrada_) {
        pila_->removeWidget(entrada_);
        entrada_->deleteLater();
        entrada_ = nullptr;
    }
}

QCoro::Task<bool> ComanderoScreen::guardarAntesDeElegir() {
    QPointer<ComanderoScreen> yo(this);
    CocinaRepository cocina = app_.repositorios.cocina(app_.sesion.empresaId.value());
    const ResultadoPersistencia r = co_await persistirComanda(estado_, cocina, true);
    if (!yo) co_return false;
    // Only these two results stop the picker. An order already charged at the counter lets it
    // open, and the lines held stay in estado_ until a picker callback loads something else, so
    // closing the picker without choosing loses nothing.
    if (r.resultado == Persistencia::error || r.resultado == Persistencia::sinEmpresa) {
        mostrarError(this,
                     QStringLiteral("Error al guardar: ") + QString::fromStdString(r.mensaje));
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> ComanderoScreen::mostrarMesas() {
    QPointer<ComanderoScreen> yo(this);
    const bool seguir = co_await guardarAntesDeElegir();
    if (!yo || !seguir) co_return;
    std::vector<MesaEnCocina> abiertas;
    // Read after the save has finished, so the picker gets the latest list the stream holds by
    // then. While the stream has no value yet, the list is empty.
    if (mesas_) abiertas = mesas_->estado.value().valor.value_or(std::vector<MesaEnCocina>{});
    const TenantConfig c = app_.sesion.tenantConfig.value();
    abrirSelectorMesasComandero(
        this, static_cast<int>(c.mesasInterior), static_cast<int>(c.mesasTerraza),
        std::move(abiertas),
        [yo](const MesaTPV &m) {
            if (!yo) return;
            yo->estado_.cargarMesaLibre(m);
            yo->irA();
        },
        [yo](const MesaEnCocina &m) {
            if (!yo) return;
            yo->estado_.cargarMesa(m);
            yo->irA();
        });
}

// Follows the same steps as mostrarMesas(): save, read the open orders, let the waiter choose,
// load, show.
QCoro::Task<void> ComanderoScreen::mostrarPedidos() {
    QPointer<ComanderoScreen> yo(this);
    const bool seguir = co_await guardarAntesDeElegir();
    if (!yo || !seguir) co_return;
    std::vector<PedidoEnCocina> abiertos;
    if (pedidos_) abiertos = pedidos_->estado.value().valor.value_or(std::vector<PedidoEnCocina>{});
    abrirDialogoPedidosComandero(
        this, std::move(abiertos),
        [yo](const PedidoTPV &p) {
            if (!yo) return;
            yo->estado_.cargarPedidoNuevo(p);
            yo->irA();
        },
        [yo](const PedidoEnCocina &p) {
            if (!yo) return;
            yo->estado_.cargarPedido(p);
            yo->irA();
        });
}

QCoro::Task<void> ComanderoScreen::autoGuardarYVolver() {
    QPointer<ComanderoScreen> yo(this);
    // Taken before the wait because the state belongs to the session: it can still be cleared
    // below when the screen has gone, while members of the screen can no longer be touched.
    EstadoComandero *estado = &estado_;
    CocinaRepository cocina = app_.repositorios.cocina(app_.sesion.empresaId.value());
    const ResultadoPersistencia r = co_await persistirComanda(*estado, cocina, true);
    if (r.resultado == Persistencia::error || r.resultado == Persistencia::sinEmpresa) {
        // The order stays: the waiter tries again or discards it on purpose.
        if (!yo) co_return;
        const QString texto =
            QStringLiteral("Error al guardar: ") + QString::fromStdString(r.mensaje);
        mostrarError(this, texto);
        auto *d = new DialogRedondeado(window(), 18, false);
        d->setObjectName(QStringLiteral("errorGuardado"));
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setFixedWidth(380);
        d->contenido()->addWidget(
            crearEtiqueta(QStringLiteral("No se ha guardado la comanda"), 17, true, d));
        auto *l =
            crearEtiqueta(texto + QStringLiteral("\nLa comanda sigue en pantalla."), 14, false, d);
        l->setWordWrap(true);
        d->contenido()->addWidget(l);
        auto *descartar =
            botonComandero(QStringLiteral("botonDescartar"), QStringLiteral("Descartar"),
                           QXTheme::de(this).colores().error, d);
        auto *seguir =
            botonComandero(QStringLiteral("botonSeguir"), QStringLiteral("Seguir editando"),
                           QXTheme::de(this).colores().primary, d, true);
        // Going on editing, the answer that loses nothing, stands last, where the main
        // action of a dialog stands.
        filaPie(d->contenido(), nullptr, descartar, seguir);
        // Continuing maps to reject, so any close that is not an explicit "Descartar" keeps the
        // order.
        QObject::connect(seguir, &QPushButton::clicked, d, &QDialog::reject);
        QObject::connect(descartar, &QPushButton::clicked, d, &QDialog::accept);
        d->abrir();
        const int respuesta = co_await esperarCierre(QPointer<QDialog>(d));
        if (!yo || respuesta != QDialog::Accepted) co_return;
        // Discarding empties only the order in memory; whatever the kitchen already has stored for
        // the table is left as it is.
        estado->limpiar();
        yo->mostrarInicio();
        co_return;
    }
    // The row was gone when the save reached it. The waiter is told, and then the order is cleared
    // as after a good save.
    if (r.resultado == Persistencia::yaCobrada && yo)
        avisoComandero(this, QStringLiteral("Esta mesa ya se cobró en caja; no se ha reabierto."),
                       3000);
    // Done before the screen is tested: an order already saved but left in the session would show
    // up again in the next waiter screen.
    estado->limpiar();
    if (!yo) co_return;
    mostrarInicio();
}

void ComanderoScreen::mostrarCamarero() {
    // The callback holds the application context and not the screen, so it does not depend on the
    // screen being alive.
    ContextoApp *a = &app_;
    mostrarSelectorCamarero(this, app_,
                            {QStringLiteral("dialogoCamarero"),
                             QStringLiteral("Continuar sin seleccionar"),
                             QStringLiteral("botonSinSeleccionar")},
                            [a](QXUser u) { a->sesion.camareroComandero = u; });
}

void ComanderoScreen::accionSalirInicio() {
    if (!modoComandero()) {
        app_.router.go(QString(rutas::kInicio));
        return;
    }
    salirConPin();
}

// Asks for a PIN when at least one is set, be it of an administrator, a manager or the company;
// with none set, a plain confirmation is enough. Both ways end in ejecutarSalida().
QCoro::Task<void> ComanderoScreen::salirConPin() {
    QPointer<ComanderoScreen> yo(this);
    std::vector<QXUser> responsables;
    std::vector<std::string> pines;
    for (const QXUser &u :
         app_.flujos.empleados.estado.value().valor.value_or(std::vector<QXUser>{})) {
        if ((u.rol == UserRole::admin || u.rol == UserRole::encargado) && u.pin &&
            !u.pin->empty()) {
            responsables.push_back(u);
            pines.push_back(*u.pin);
        }
    }
    const std::string pinAdmin = app_.sesion.tenantConfig.value().pinAdmin;
    if (!pines.empty() || !pinAdmin.empty()) {
        // The pad takes each PIN at its own length: it checks at every length that one of
        // them has, and fails only at the longest.
        std::set<int> largos;
        // Lengths are kept within 4 to 6 and the set drops repeats. With PINs of 4, 6 and 4 digits
        // the set is {4, 6}: the pad's full length is 6, and 4 goes into longitudesPrevias as an
        // earlier length to check.
        for (const std::string &p : pines) largos.insert(std::clamp(longitudPin(p), 4, 6));
        if (!pinAdmin.empty()) largos.insert(std::clamp(longitudPin(pinAdmin), 4, 6));
        ParametrosDialogPin p;
        p.titulo = QStringLiteral("Salir del modo comandero");
        p.subtitulo = QStringLiteral("PIN de administrador o encargado");
        p.longitud = largos.empty() ? 4 : *largos.rbegin();
        for (int l : largos)
            if (l < p.longitud) p.longitudesPrevias.push_back(l);
        VerificacionPinPad v =
            verificacionPinDeAlguno(app_, std::move(responsables), !pinAdmin.empty());
        p.verificar = std::move(v.verificar);
        p.mensajeError = std::move(v.mensajeError);
        // Tells a correct PIN from a dialog that was merely closed. It is shared because the
        // callback belongs to the dialog and may outlive this frame.
        auto aceptado = std::make_shared<bool>(false);
        p.onExito = [aceptado](QDialog *d) {
            *aceptado = true;
            d->accept();
        };
        co_await showPinDialog(this, std::move(p));
        if (!yo || !*aceptado) co_return;
        ejecutarSalida();
        co_return;
    }
    auto *d = new DialogRedondeado(window(), 18, true);
    d->setObjectName(QStringLiteral("confirmarSalida"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedWidth(380);
    d->contenido()->addWidget(
        crearEtiqueta(QStringLiteral("Salir del modo comandero"), 17, true, d));
    auto *l = crearEtiqueta(QStringLiteral("¿Desactivar el modo comandero en este equipo?\nEl "
                                           "equipo volverá al modo de gestión."),
                            14, false, d);
    l->setWordWrap(true);
    d->contenido()->addWidget(l);
    auto *no = botonComandero(QStringLiteral("botonCancelar"), QStringLiteral("Cancelar"),
                              QXTheme::de(this).colores().onSurface, d);
    auto *si = botonComandero(QStringLiteral("botonSalir"), QStringLiteral("Salir"),
                              QXTheme::de(this).colores().error, d, true);
    // Only the exit button is connected by hand here; the dialog goes to filaPie together with the
    // cancel button. The save error dialog passes nullptr instead and connects both of its buttons
    // itself.
    filaPie(d->contenido(), d, no, si);
    QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d));
    if (!yo || r != QDialog::Accepted) co_return;
    ejecutarSalida();
}

namespace {

// Nobody waits for this task, so it catches its own failures; the device has left the waiter mode
// in the session by then. The id comes by value because the caller's copy is gone before the call
// completes.
QCoro::Task<void> actualizarRolDeFondo(DispositivoService *servicio, std::string id) {
    try {
        co_await servicio->actualizarRol(std::move(id), RolDispositivo::gestion);
    } catch (const std::exception &e) {
        qWarning("No se pudo devolver el equipo al modo de gestión: %s", e.what());
    } catch (...) {
    }
}

}  // namespace

void ComanderoScreen::ejecutarSalida() {
    std::optional<Dispositivo> d = app_.sesion.dispositivoActual.value();
    if (d) {
        // The device is changed on a copy and assigned back whole, so the session property notices
        // the change. This comes before the navigation, so modoComandero() is already false when
        // the router moves.
        Dispositivo copia = *d;
        copia.rol = RolDispositivo::gestion;
        app_.sesion.dispositivoActual = copia;
        actualizarRolDeFondo(&app_.dispositivos, copia.id);
    }
    // Through the router: "/" answers to the signed-in employee's role as everywhere.
    app_.router.go(QString(rutas::kInicio));
}

}  // namespace qx
