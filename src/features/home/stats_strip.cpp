/*
 * Runs the strip of buttons on the home screen: change employee, open the options, look for
 * updates, and a chip for the till or, in workshop mode, for the period. Session and till changes
 * all lead to one refresh method, which rewrites the texts, picks the chip and, for a workshop,
 * loads the last closing and may raise the monthly reminder. Dialogs are reached through a set of
 * replaceable actions. The options need an administrator or the administrator PIN, and those flows
 * work on the application context because the strip can vanish while they wait.
 */
#include "features/home/stats_strip.h"

#include "core/platform/clock.h"
#include "core/util/categorias_log.h"
#include "core/util/pin_almacenado.h"
#include "features/caja/mostrar_dialogo_caja.h"
#include "features/home/dialog_pin_admin.h"
#include "features/home/resumen_periodo_taller.h"
#include "features/update/update_service.h"
#include "sesion/pin_admin.h"
#include "shared/services/log_service.h"
#include "shared/widgets/monigote_widget.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"

#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QTimer>

#include <algorithm>

namespace qx {

namespace {

const QString kModoTaller = QStringLiteral("qxtaller");

// The forced check keeps its service alive for as long as it runs.
QCoro::Task<void> comprobarActualizacionesForzado(ContextoApp &app, QPointer<QWidget> contexto) {
    UpdateService servicio(app);
    co_await servicio.comprobar(contexto.data(), true);
}

// The options open behind the administrator unlock, on top of the page.
void entrarEnOpciones(ContextoApp &app) {
    // Set before the push, so that whatever the navigation runs or builds already finds the
    // options unlocked.
    app.sesion.opcionesDesbloqueadas = true;
    app.router.push(QString(StatsStrip::kRutaOpciones));
}

// First use on a company without an administrator PIN: the administrator sets one
// (typed twice) and goes in once it is stored.
QCoro::Task<void> crearPinAdminYEntrar(ContextoApp &app, QPointer<QWidget> contexto) {
    // The company is noted at the start and compared after each wait. If it changed meanwhile the
    // flow stops, so a PIN typed for one company is not stored for another or written into the
    // other's settings.
    const std::string empresa = app.sesion.empresaId.value();
    const std::optional<QString> pin = co_await pedirNuevoPinAdmin(contexto.data());
    if (!pin || app.sesion.empresaId.value() != empresa) co_return;
    try {
        EmpleadoRepository empleados = app.repositorios.empleados(empresa);
        const std::string guardado = co_await empleados.guardarPinAdmin(pin->toStdString());
        if (app.sesion.empresaId.value() != empresa) co_return;
        // The settings are read again after the wait and one field is replaced, which keeps
        // changes that arrived in the meantime.
        TenantConfig c = app.sesion.tenantConfig.value();
        c.pinAdmin = guardado;
        app.sesion.tenantConfig = c;
    } catch (const std::exception &e) {
        // The strip may be gone by now, and then there is nowhere to show the error.
        if (contexto)
            mostrarError(contexto.data(),
                         QStringLiteral("Error al guardar el PIN: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    entrarEnOpciones(app);
}

QCoro::Task<void> pedirPinAdmin(ContextoApp &app, QPointer<QWidget> contexto) {
    if (!contexto) co_return;
    ParametrosDialogPin p;
    p.cabecera = new MonigoteWidget(64, QColor(0xFF1A916E), QColor(0xFF0F6E56));
    p.titulo = QStringLiteral("Acceso administrador");
    p.subtitulo = QStringLiteral("Introduce el PIN de administrador");
    p.longitud = StatsStrip::longitudPadAdmin(pinAdminVigente(app));
    // The callbacks hold the application context and not the strip, so they do not depend on the
    // strip still being there when the PIN is accepted.
    ContextoApp *ctx = &app;
    p.verificar = [ctx](QString pin) { return verificarPinAdmin(*ctx, std::move(pin)); };
    p.onExito = [ctx](QDialog *dialogo) {
        // The dialog is closed first; the options page is pushed afterwards.
        dialogo->accept();
        entrarEnOpciones(*ctx);
    };
    auto dialogo = showPinDialog(contexto.data(), std::move(p));
    co_await std::move(dialogo);
}

}  // namespace

// The actions used when the caller supplies none: each forwards to the real dialog or service. The
// other constructor takes a different set in their place.
StatsStrip::Acciones StatsStrip::Acciones::reales() {
    Acciones a;
    a.abrirCaja = [](QWidget *contexto, ContextoApp &app) {
        mostrarDialogoAbrirCaja(contexto, app);
    };
    a.cerrarCaja = [](QWidget *contexto, ContextoApp &app, const CajaState &caja) {
        mostrarDialogoCerrarCaja(contexto, app, caja);
    };
    a.resumenPeriodo = [](QWidget *contexto, ContextoApp &app, const std::string &empresaId,
                          std::optional<QDateTime> inicio, bool esAvisoMensual,
                          std::function<void(const QDateTime &)> alCerrar) {
        mostrarResumenPeriodoTaller(contexto, app, empresaId, std::move(inicio), esAvisoMensual,
                                    std::move(alCerrar));
    };
    a.buscarActualizaciones = [](QWidget *contexto, ContextoApp &app) {
        sinEsperar(comprobarActualizacionesForzado(app, contexto));
    };
    return a;
}

QString StatsStrip::textoOpcionesNoPermitidas() {
    return QStringLiteral("Las opciones solo están disponibles para un administrador. "
                          "Cambia de usuario para entrar.");
}

QString StatsStrip::textoSinPinAdmin() {
    return QStringLiteral("Esta empresa aún no tiene PIN de administrador. Un administrador "
                          "debe entrar en Opciones para crearlo.");
}

int StatsStrip::longitudPadAdmin(const std::string &pinAlmacenado) {
    // The qx:: is needed: without it the name would find this same method, which would call itself
    // without end.
    return qx::longitudPadAdmin(pinAlmacenado);
}

StatsStrip::StatsStrip(ContextoApp &app, QWidget *parent)
    : StatsStrip(app, Acciones::reales(), parent) {}

StatsStrip::StatsStrip(ContextoApp &app, Acciones acciones, QWidget *parent)
    : QWidget(parent), app_(app), acciones_(std::move(acciones)) {
    setObjectName(QStringLiteral("statsStrip"));
    usuario_ = new strip::StripActionBtn(Icono::PersonaHombros, QStringLiteral("Usuario"),
                                         QString(), std::nullopt, this);
    usuario_->setObjectName(QStringLiteral("botonUsuario"));
    opciones_ = new strip::StripActionBtn(Icono::Ajustes, QStringLiteral("Opciones"),
                                          QStringLiteral("Configuración"), std::nullopt, this);
    opciones_->setObjectName(QStringLiteral("botonOpciones"));
    actualizaciones_ =
        new strip::StripActionBtn(Icono::Actualizacion, QStringLiteral("Actualizaciones"),
                                  QStringLiteral("Buscar nuevas"), QColor(0xFF1A73E8), this);
    actualizaciones_->setObjectName(QStringLiteral("botonActualizaciones"));

    cajaChip_ = new QWidget(this);
    cajaChip_->setObjectName(QStringLiteral("cajaChip"));
    // The fixed width keeps the chip's place the same size whichever of the two chips it holds.
    cajaChip_->setFixedWidth(220);
    cajaChipLayout_ = new QHBoxLayout(cajaChip_);
    cajaChipLayout_->setContentsMargins(0, 0, 0, 0);

    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(12, 8, 12, 12);
    fila->setSpacing(8);
    fila->addWidget(usuario_, 0, Qt::AlignVCenter);
    fila->addWidget(opciones_, 0, Qt::AlignVCenter);
    fila->addWidget(actualizaciones_, 0, Qt::AlignVCenter);
    fila->addStretch(1);
    fila->addWidget(cajaChip_, 0, Qt::AlignVCenter);

    connect(usuario_, &QAbstractButton::clicked, this, &StatsStrip::irASeleccionUsuario);
    connect(opciones_, &QAbstractButton::clicked, this, &StatsStrip::abrirOpciones);
    connect(actualizaciones_, &QAbstractButton::clicked, this,
            [this] { acciones_.buscarActualizaciones(this, app_); });

    // Held in a member so that the till is watched for as long as the strip exists.
    vigilaCaja_ = app_.flujos.caja.observar();
    // A notifier is removed when the object returned here is destroyed, so these are kept as
    // members too.
    subConfig_ = app_.sesion.tenantConfig.addNotifier([this] { actualizar(); });
    subCaja_ = app_.flujos.caja.estado.addNotifier([this] { actualizar(); });
    subActivo_ = app_.sesion.usuarioActivo.addNotifier([this] { actualizar(); });
    subEmpresa_ = app_.sesion.empresaId.addNotifier([this] { actualizar(); });
    // The notifiers run on changes, not on registration; the first fill has to be asked for.
    actualizar();
}

StatsStrip::~StatsStrip() = default;

CajaState StatsStrip::cajaActual() const {
    const EstadoFlujo<CajaState> e = app_.flujos.caja.estado.value();
    // A till not read yet, or one whose stream reports an error, counts as closed, even if an
    // earlier value is still there.
    return e.valor && !e.error ? *e.valor : CajaState::cerrada();
}

// Rebuilds what the strip shows from the current session and till. It runs on any of the four
// notifications and after a closing is loaded or recorded, so each step must bear being repeated.
void StatsStrip::actualizar() {
    const TenantConfig cfg = app_.sesion.tenantConfig.value();
    const std::optional<QXUser> activo = app_.sesion.usuarioActivo.value();
    const std::string empresa = app_.sesion.empresaId.value();
    const bool taller = QString::fromStdString(cfg.modoApp) == kModoTaller;

    QString nombre;
    QString rol;
    if (activo) {
        // The button has room for the first name: "Ana María López" gives "Ana". A blank name
        // gives an empty text, replaced below by "Usuario".
        nombre = QString::fromStdString(activo->nombre)
                     .split(QLatin1Char(' '), Qt::SkipEmptyParts)
                     .value(0);
        rol = QString::fromLatin1(nombreUserRole(activo->rol).data(),
                                  qsizetype(nombreUserRole(activo->rol).size()));
    }
    usuario_->setTextos(nombre.isEmpty() ? QStringLiteral("Usuario") : nombre, rol);

    // An invoicing office has no till: no till chip.
    mostrarChip(taller, cfg.stripEstadoCaja && ofrece(cfg, Apartado::cierresCaja));
    // At most one of the two chips exists after mostrarChip(), so both pointers are checked.
    if (chipCaja_) chipCaja_->setCaja(cajaActual());
    if (chipPeriodo_) chipPeriodo_->setUltimoCierre(ultimoCierre_);

    if (taller) {
        // The load waits until a company is known. The flag is raised before starting it, so
        // refreshes that come while the query runs do not start a second one.
        if (!cargaIniciada_ && !empresa.empty()) {
            cargaIniciada_ = true;
            sinEsperar(cargarUltimoCierre(empresa));
        }
        // Before the load ends, an empty ultimoCierre_ means "not known yet" and would wrongly
        // call for the reminder. With nobody picked the role counts as administrator.
        if (cargaTerminada_)
            lanzarAvisoMensualSiProcede(empresa, activo ? activo->rol : UserRole::admin);
    }
}

void StatsStrip::mostrarChip(bool taller, bool visible) {
    // The chip that no longer applies is deleted first. Its guarded pointer then turns null by
    // itself, which is what the creation further down tests; deleting a null pointer does nothing.
    // A hidden strip chip leaves neither of them alive.
    if (!visible || taller) delete chipCaja_.data();
    if (!visible || !taller) delete chipPeriodo_.data();
    cajaChip_->setVisible(visible);
    if (!visible) return;
    if (taller && !chipPeriodo_) {
        chipPeriodo_ = new strip::PeriodoChip(ultimoCierre_, cajaChip_);
        chipPeriodo_->setObjectName(QStringLiteral("chipPeriodo"));
        connect(chipPeriodo_, &QAbstractButton::clicked, this, &StatsStrip::tocarChipPeriodo);
        cajaChipLayout_->addWidget(chipPeriodo_);
    } else if (!taller && !chipCaja_) {
        chipCaja_ = new strip::CajaChip(cajaActual(), cajaChip_);
        chipCaja_->setObjectName(QStringLiteral("chipCaja"));
        connect(chipCaja_, &QAbstractButton::clicked, this, &StatsStrip::tocarChipCaja);
        cajaChipLayout_->addWidget(chipCaja_);
    }
}

void StatsStrip::irASeleccionUsuario() {
    // Clearing the employee may already take the router there (and this strip with
    // its page away); only the context is used afterwards.
    ContextoApp &app = app_;
    app.sesion.usuarioActivo = std::nullopt;
    const QString seleccion = QString(kRutaSeleccion);
    // Skipped when the router already stands on the selection page with nothing beneath it, as it
    // may after the line above.
    if (app.router.ubicacion() != seleccion || app.router.profundidad() != 1)
        app.router.go(seleccion);
}

void StatsStrip::abrirOpciones() {
    const std::optional<QXUser> activo = app_.sesion.usuarioActivo.value();
    const bool sinPin = pinAdminVigente(app_).empty();
    // An administrator goes in without typing the PIN, but the company must have one: if it is
    // missing, this is where it gets created.
    if (activo && activo->rol == UserRole::admin) {
        if (sinPin)
            sinEsperar(crearPinAdminYEntrar(app_, this));
        else
            entrarEnOpciones(app_);
        return;
    }
    // The administrator PIN lets a manager or a waiter in; a clock-in employee, or
    // nobody picked, would be sent away by the route rules whatever the PIN.
    if (!activo || activo->rol == UserRole::fichaje) {
        mostrarError(this, textoOpcionesNoPermitidas());
        return;
    }
    // A manager or waiter cannot create the PIN, so without one they are told to call on an
    // administrator.
    if (sinPin) {
        mostrarError(this, textoSinPinAdmin());
        return;
    }
    sinEsperar(pedirPinAdmin(app_, this));
}

void StatsStrip::tocarChipCaja() {
    if (!chipCaja_) return;
    // The till as the chip shows it now.
    const CajaState caja = chipCaja_->caja();
    if (caja.abierta)
        acciones_.cerrarCaja(this, app_, caja);
    else
        acciones_.abrirCaja(this, app_);
}

void StatsStrip::tocarChipPeriodo() { abrirResumenPeriodo(app_.sesion.empresaId.value(), false); }

void StatsStrip::abrirResumenPeriodo(const std::string &empresaId, bool esAvisoMensual) {
    // A recorded period becomes the last closing at once: the next summary starts
    // there and cannot count (and close) the same tickets again.
    QPointer<StatsStrip> yo(this);
    // The summary can outlive the strip, so the callback holds a guarded pointer and does nothing
    // once the strip is gone.
    auto alCerrar = [yo](const QDateTime &cerradaEn) {
        if (!yo) return;
        // The sheet hands over UTC, while ultimoCierre_ is kept in local time.
        yo->ultimoCierre_ = cerradaEn.toLocalTime();
        yo->actualizar();
    };
    acciones_.resumenPeriodo(this, app_, empresaId, ultimoCierre_, esAvisoMensual,
                             std::move(alCerrar));
}

// The company is taken by value: the coroutine keeps its own copy, whereas a reference could
// dangle after the first wait.
QCoro::Task<void> StatsStrip::cargarUltimoCierre(std::string empresaId) {
    QPointer<StatsStrip> yo(this);
    CierreRepository cierres = app_.repositorios.cierres(std::move(empresaId));
    std::optional<QDateTime> ultimo;
    try {
        ultimo = co_await cierres.ultimoCierre();
        if (ultimo) ultimo = ultimo->toLocalTime();
    } catch (const std::exception &e) {
        qCWarning(lcCaja).noquote() << "último cierre:" << e.what();
        ultimo.reset();
    }
    if (!yo) co_return;
    // A period recorded from this strip while the query ran is newer than its answer.
    if (!ultimoCierre_ || (ultimo && *ultimo > *ultimoCierre_)) ultimoCierre_ = ultimo;
    // Set after a failed query as well, so the strip does not stay waiting.
    cargaTerminada_ = true;
    actualizar();
}

// Opens the summary with its reminder on the first day of the month, for administrators and
// managers, unless this month already has a closing. It happens at most once in the strip's life.
void StatsStrip::lanzarAvisoMensualSiProcede(const std::string &empresaId, UserRole rol) {
    if (avisoProgramado_) return;
    if (rol != UserRole::admin && rol != UserRole::encargado) return;
    const QDate hoy = Clock::actual().now().toLocalTime().date();
    if (hoy.day() != 1) return;
    if (ultimoCierre_) {
        const QDate d = ultimoCierre_->toLocalTime().date();
        // Year and month are both compared. On 1 May a closing from that morning stops the
        // reminder, while one from 28 April, or from May of the year before, does not.
        if (d.year() == hoy.year() && d.month() == hoy.month()) return;
    }
    avisoProgramado_ = true;
    // Opened from the event loop and not here, because this can run inside a property notification
    // or the constructor. With the strip as context object, the call is dropped if the strip is
    // destroyed first.
    QTimer::singleShot(0, this, [this, empresaId] { abrirResumenPeriodo(empresaId, true); });
}

}  // namespace qx
