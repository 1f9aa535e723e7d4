/*
 * Builds the start page and runs the tasks that hang on it. The session's observable values drive
 * it: the company id decides between spinner and page, the tenant configuration and the theme
 * refresh the top bar, and the end of the device lookup triggers the update check and, when the
 * device has no row, the registration prompt. The lookup may end before or after the screen is
 * shown, so both the notifier and showEvent lead to the same steps, with a session flag keeping
 * the update check to one per lookup. Work that waits holds guarded pointers, as the screen can
 * vanish meanwhile.
 */
#include "features/home/home_screen.h"

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "core/platform/red.h"
#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "features/caja/mostrar_dialogo_caja.h"
#include "features/home/alertas_stock_banner.h"
#include "features/home/dialog_registro_dispositivo.h"
#include "features/home/stats_strip.h"
#include "features/update/update_service.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace qx {

using namespace std::chrono_literals;

// ---------------------------------------------------------------- logo

QCoro::Task<QImage> cargarImagenRed(QString direccion) {
    // Failure is told by a null image, not by an exception of its own: an address without a
    // scheme, a failed request and bytes that do not decode all end that way, and the top bar then
    // keeps the company name.
    const QUrl url(direccion);
    if (!url.isValid() || url.scheme().isEmpty()) co_return QImage();
    ClienteRed red;
    PeticionRed peticion;
    peticion.url = url;
    // A limit of 15 s without traffic, not on the whole download.
    peticion.limiteSinTrafico = std::chrono::milliseconds(15000);
    peticion.redirecciones = RedireccionesRed::sinBajarSeguridad;
    const RespuestaRed respuesta = co_await red.enviar(std::move(peticion));
    QImage img;
    if (respuesta.sinError()) img.loadFromData(respuesta.cuerpo);
    co_return img;
}

// ---------------------------------------------------------------- chips

namespace {

// A coroutine of its own so that the service lives in its frame until the check ends; a plain
// lambda returning the task would destroy the service while the check was still running.
QCoro::Task<void> comprobarSinForzar(ContextoApp &app, QWidget *contexto) {
    UpdateService servicio(app);
    co_await servicio.comprobar(contexto, false);
}

constexpr qreal kBordeChip = 2.5;
constexpr int kIconoChip = 18;

QFont fuenteChip() { return fuenteTexto(13.5, 600); }

}  // namespace

TopChip::TopChip(const QString &texto, std::optional<Icono> icono, QWidget *parent)
    : QAbstractButton(parent), icono_(icono) {
    setText(texto);
    // A chip starts as a plain label, outside the tab order; setPulsable makes it look and behave
    // like a button.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TopChip::setContenido(const QString &texto, std::optional<Icono> icono) {
    setText(texto);
    icono_ = icono;
    // The width depends on the text and the icon and the size policy is fixed, so the layout has
    // to ask for sizeHint again.
    updateGeometry();
    update();
}

void TopChip::setColorContenido(std::optional<QColor> c) {
    colorContenido_ = c;
    update();
}

void TopChip::setColorBorde(std::optional<QColor> c) {
    colorBorde_ = c;
    update();
}

// Changes only the cursor and the keyboard focus: the clicked signal is emitted either way, and a
// chip such as the date does nothing because nobody connects to it.
void TopChip::setPulsable(bool pulsable) {
    setCursor(pulsable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(pulsable ? Qt::TabFocus : Qt::NoFocus);
}

QSize TopChip::sizeHint() const {
    const QFontMetrics m(fuenteChip());
    // Padding, text, padding, plus icon and gap: a text 100 wide with an icon gives 14 + 100 + 14
    // + 18 + 7 = 153.
    int w = 14 + m.horizontalAdvance(text()) + 14;
    if (icono_) w += kIconoChip + 7;
    return QSize(w, 38);
}

void TopChip::paintEvent(QPaintEvent *) {
    const QXTheme &tema = QXTheme::de(this);
    const EsquemaColores &c = tema.colores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so the box shrinks by half its width, 1.25 on each side;
    // otherwise the border would be cut off at the widget's edge.
    const QRectF caja =
        QRectF(rect()).adjusted(kBordeChip / 2, kBordeChip / 2, -kBordeChip / 2, -kBordeChip / 2);
    p.setPen(QPen(colorBorde_.value_or(conOpacidad(c.onSurface, 0.25)), kBordeChip));
    p.setBrush(isDown() ? c.surfaceContainerHighest : c.surface);
    p.drawRoundedRect(caja, 10, 10);

    const QColor tinta = colorContenido_.value_or(c.onSurface);
    qreal x = 14;
    if (icono_) {
        pintarIcono(p, *icono_, QRectF(x, (height() - kIconoChip) / 2.0, kIconoChip, kIconoChip),
                    tinta);
        x += kIconoChip + 7;
    }
    p.setFont(fuenteChip());
    p.setPen(tinta);
    // The right margin is 12, not the 14 of sizeHint, which leaves slack for rounding: in the chip
    // 153 wide the text starts at 39 and has 102 for its measured 100.
    p.drawText(QRectF(x, 0, width() - x - 12, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---------------------------------------------------------------- top bar

TopBar::TopBar(ContextoApp &app, std::function<QCoro::Task<QImage>(QString)> cargarImagen,
               QWidget *parent)
    : BarraSuperior(parent), app_(app), cargarImagen_(std::move(cargarImagen)) {
    setObjectName(QStringLiteral("topBar"));
    QHBoxLayout *fila = this->fila();

    // The date as the bar is built: "lunes 14 de diciembre".
    const QDate hoy = Clock::actual().now().toLocalTime().date();
    // The locale is given explicitly so that the date reads in Spanish whatever the system
    // language; the quotes keep "de" from being read as a day pattern.
    const QString fecha =
        QLocale(QLocale::Spanish, QLocale::Spain).toString(hoy, QStringLiteral("dddd d 'de' MMMM"));
    fecha_ = new TopChip(fecha, std::nullopt, this);
    fecha_->setObjectName(QStringLiteral("chipFecha"));
    fila->addWidget(fecha_);

    auto *centro = new QWidget(this);
    auto *filaCentro = new QHBoxLayout(centro);
    filaCentro->setContentsMargins(8, 0, 8, 0);
    logo_ = new QLabel(centro);
    logo_->setObjectName(QStringLiteral("logoEmpresa"));
    logo_->setAlignment(Qt::AlignCenter);
    logo_->hide();
    nombre_ = new QLabel(centro);
    nombre_->setObjectName(QStringLiteral("nombreEmpresa"));
    nombre_->setAlignment(Qt::AlignCenter);
    nombre_->setFont(fuenteTitulo(19, 700));
    nombre_->setMinimumWidth(40);
    // With its width hint ignored, a long company name cannot push the chips out of the bar; it
    // gets the room that is left, and the tooltip carries it in full.
    nombre_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    filaCentro->addWidget(logo_, 1);
    filaCentro->addWidget(nombre_, 1);
    fila->addWidget(centro, 1);

    tema_ = new TopChip(QString(), std::nullopt, this);
    tema_->setObjectName(QStringLiteral("chipTema"));
    tema_->setPulsable(true);
    fila->addWidget(tema_);

    salir_ = new TopChip(QStringLiteral("Salir"), Icono::Salir, this);
    salir_->setObjectName(QStringLiteral("chipSalir"));
    salir_->setPulsable(true);
    fila->addWidget(salir_);
    // Chips hold fixed colours once set, so the ones taken from the theme must be computed again
    // at each theme change; the notifier below calls this same lambda.
    auto colorSalir = [this] {
        const EsquemaColores &c = QXTheme::de(this).colores();
        const QColor error = c.error;
        salir_->setColorContenido(legibleSobre(error, c.surfaceContainerHighest));
        salir_->setColorBorde(conOpacidad(error, 0.70));
    };
    colorSalir();

    connect(tema_, &QAbstractButton::clicked, this,
            [this] { app_.sesion.themeMode = !app_.sesion.themeMode.value(); });
    connect(salir_, &QAbstractButton::clicked, this, [this] { sinEsperar(salir()); });

    configSub_ = app_.sesion.tenantConfig.addNotifier([this] { refrescarEmpresa(); });
    temaSub_ = app_.sesion.themeMode.addNotifier([this, colorSalir] {
        refrescarTema();
        colorSalir();
    });
    // addNotifier reports later changes only, so the current values are applied once by hand.
    refrescarEmpresa();
    refrescarTema();
}

void TopBar::refrescarTema() {
    // The chip names the mode a tap leads to, not the present one: true is the dark mode, so it
    // offers "Claro".
    if (app_.sesion.themeMode.value())
        tema_->setContenido(QStringLiteral("Claro"), Icono::Sol);
    else
        tema_->setContenido(QStringLiteral("Oscuro"), Icono::Luna);
}

void TopBar::refrescarEmpresa() {
    const TenantConfig &cfg = app_.sesion.tenantConfig.value();
    const QString nombre = QString::fromStdString(cfg.nombreEmpresa);
    nombre_->setText(nombre);
    nombre_->setToolTip(nombre);
    const QString direccion =
        cfg.logoUrl ? QString::fromStdString(*cfg.logoUrl).trimmed() : QString();
    // A configuration change that leaves the address alone must not reload the logo or make it
    // flicker. An empty address returns early only if no logo is showing. It also means that a
    // failed load is not tried again until the address changes.
    if (direccion == logoPedido_ && (!direccion.isEmpty() || !logo_->isVisibleTo(this))) return;
    logoPedido_ = direccion;
    // Marks older loads as outdated: if logo A (1) is still loading when B (2) is asked for, A's
    // answer finds the counter at 2 and is dropped, whichever arrives first.
    const int gen = ++generacionLogo_;
    // The name stands in while the logo loads, and for good when it cannot be loaded.
    logo_->hide();
    logo_->clear();
    nombre_->show();
    if (!direccion.isEmpty() && cargarImagen_) sinEsperar(cargarLogo(direccion, gen));
}

QCoro::Task<void> TopBar::cargarLogo(QString direccion, int generacion) {
    QPointer<TopBar> yo(this);
    QImage img;
    try {
        img = co_await cargarImagen_(direccion);
    } catch (const std::exception &e) {
        qCWarning(lcHome).noquote() << "logo:" << e.what();
    }
    // The bar is checked first, since the other tests read its members; a null image leaves the
    // name in place.
    if (!yo || generacion != yo->generacionLogo_ || img.isNull()) co_return;
    const QSize caja(160, 36);
    // Only larger images are scaled, keeping their proportions: 800 × 200 becomes 144 × 36, while
    // 100 × 30 stays as it is.
    if (img.width() > caja.width() || img.height() > caja.height())
        img = img.scaled(caja, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    yo->logo_->setPixmap(QPixmap::fromImage(img));
    yo->logo_->show();
    yo->nombre_->hide();
}

QCoro::Task<void> TopBar::salir() {
    // A second tap while the sign-out is under way does nothing; the flag is released on failure
    // too, so the user can try again.
    if (saliendo_) co_return;
    saliendo_ = true;
    QPointer<TopBar> yo(this);
    // Taken before the wait and used after it: clearing the user may set off reactions that remove
    // this bar, and the navigation must not then go through its members.
    ContextoApp &app = app_;
    try {
        co_await app.auth.logout();
    } catch (const std::exception &e) {
        // The screen stays as it was: nothing is touched until the sign-out has ended.
        qCWarning(lcHome).noquote() << "cierre de sesión:" << e.what();
        if (yo) yo->saliendo_ = false;
        co_return;
    }
    if (!yo) co_return;
    yo->saliendo_ = false;
    // The user is cleared before navigating, so whatever reacts to the route change already finds
    // the session without one.
    app.sesion.currentUser = std::nullopt;
    app.router.go(QString(rutas::kLogin));
}

// ---------------------------------------------------------------- home screen

HomeScreen::HomeScreen(ContextoApp &app, GanchosHome ganchos, QWidget *parent)
    : QWidget(parent), app_(app), ganchos_(std::move(ganchos)) {
    setObjectName(QStringLiteral("HomeScreen"));
    // Each hook that the caller left empty gets the real implementation. The lambdas keep a
    // reference to the application context, which must therefore outlive them.
    if (!ganchos_.comprobarActualizacion) {
        ganchos_.comprobarActualizacion = [&app](QWidget *contexto) {
            return comprobarSinForzar(app, contexto);
        };
    }
    if (!ganchos_.abrirCaja) {
        ganchos_.abrirCaja = [&app](QWidget *contexto) { mostrarDialogoAbrirCaja(contexto, app); };
    }
    if (!ganchos_.cargarImagen) ganchos_.cargarImagen = cargarImagenRed;

    estados_ = new QStackedLayout(this);
    spinner_ = new QWidget(this);
    spinner_->setObjectName(QStringLiteral("paginaCargando"));
    auto *centro = new QVBoxLayout(spinner_);
    centro->addWidget(new IndicadorCircular(36, spinner_), 0, Qt::AlignCenter);
    estados_->addWidget(spinner_);

    // Registered before the page is laid out, so that it also holds while the spinner
    // is shown. A change to true is a lookup that has just ended; a lookup that ended
    // before the screen was built is acted on when the screen is shown.
    cargadoSub_ = app_.sesion.dispositivoCargado.addNotifier([this] {
        if (app_.sesion.dispositivoCargado.value()) alTerminarBusqueda();
    });
    empresaSub_ = app_.sesion.empresaId.addNotifier([this] { construirPagina(); });
    construirPagina();
}

bool HomeScreen::paginaCompleta() const { return pagina_ && estados_->currentWidget() == pagina_; }

void HomeScreen::construirPagina() {
    const std::string empresa = app_.sesion.empresaId.value();
    // Comes before the early return below, so it runs for a non-empty company even when the page
    // is kept.
    if (!empresa.empty()) app_.servicios.observar();
    // The page belongs to one company: the same id keeps it as it is, another one rebuilds it
    // whole, so no widget carries figures over.
    if (pagina_ && empresa == empresaPagina_) return;
    if (pagina_) {
        estados_->removeWidget(pagina_);
        pagina_->hide();
        // Deletion is deferred because the company may change from within a handler of this very
        // page, which still has to return.
        pagina_->deleteLater();
        pagina_ = nullptr;
    }
    empresaPagina_ = empresa;
    if (empresa.empty()) {
        // Without a company there is nothing to build; the notifier calls again when one arrives.
        estados_->setCurrentWidget(spinner_);
        return;
    }

    auto *pagina = new QWidget(this);
    pagina->setObjectName(QStringLiteral("paginaHome"));
    auto *col = new QVBoxLayout(pagina);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    barra_ = new TopBar(app_, ganchos_.cargarImagen, pagina);
    barra_->colocar(col);

    auto *cuerpo = new QWidget(pagina);
    auto *colCuerpo = new QVBoxLayout(cuerpo);
    colCuerpo->setContentsMargins(0, 0, 0, 0);
    colCuerpo->setSpacing(0);
    banner_ = new AlertasStockBanner(app_, cuerpo);
    colCuerpo->addWidget(banner_);
    GanchosModulos gm;
    gm.abrirCaja = ganchos_.abrirCaja;
    rejilla_ = new MainGrid(app_, gm, cuerpo);
    auto *marco = new QVBoxLayout;
    marco->setContentsMargins(20, 8, 20, 16);
    marco->addWidget(rejilla_);
    colCuerpo->addLayout(marco, 1);
    col->addWidget(cuerpo, 1);

    col->addWidget(BarraSuperior::divisor(pagina));
    col->addWidget(new StatsStrip(app_, pagina));

    // Assigned once the page is complete, and made current last, so paginaCompleta does not answer
    // true for a half-built page.
    pagina_ = pagina;
    estados_->addWidget(pagina);
    estados_->setCurrentWidget(pagina);
}

void HomeScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Three cases: a lookup still running is left to the notifier; one that ended without being
    // acted on gets the full treatment; one already acted on only repeats the registration
    // question, so coming back to this screen asks again while the device has no row.
    if (!app_.sesion.dispositivoCargado.value()) return;
    if (!app_.sesion.dispositivoAtendido.value())
        alTerminarBusqueda();
    else
        pedirRegistroSiFalta();
}

void HomeScreen::alTerminarBusqueda() {
    // After the next frame, if this screen is still shown and no home screen has acted
    // on this lookup yet (one may be built and dropped at once while the redirect
    // settles): the update check 2 s later.
    QPointer<HomeScreen> yo(this);
    QTimer::singleShot(0, this, [yo] {
        if (!yo || !yo->isVisible() || yo->app_.sesion.dispositivoAtendido.value()) return;
        // Raised before the check starts, so another callback queued for the same lookup sees it
        // and stops.
        yo->app_.sesion.dispositivoAtendido = true;
        sinEsperar(yo->comprobarTrasEspera());
    });
    pedirRegistroSiFalta();
}

void HomeScreen::pedirRegistroSiFalta() {
    // A device without a row is asked to register; a lookup that could not ask the
    // backend says nothing about the row, so it asks nothing.
    if (app_.sesion.dispositivoActual.value() || app_.sesion.dispositivoBusquedaFallida.value())
        return;
    QPointer<HomeScreen> yo(this);
    // Deferred so that the dialog does not open inside a show event or a property notification,
    // and dropped if the screen is hidden by then.
    QTimer::singleShot(0, this, [yo] {
        if (yo && yo->isVisible()) sinEsperar(yo->pedirRegistro());
    });
}

QCoro::Task<void> HomeScreen::comprobarTrasEspera() {
    QPointer<HomeScreen> yo(this);
    // Copied into the coroutine's frame so that the callable outlives the screen if that is
    // destroyed during the check.
    auto comprobar = ganchos_.comprobarActualizacion;
    // The wait can be cut short through finEsperas_; a false answer means it was, and the update
    // check is skipped.
    const bool cumplida = co_await esperarSalvoCorte(2000ms, &finEsperas_);
    if (!cumplida || !yo) co_return;
    try {
        co_await comprobar(yo.data());
    } catch (const std::exception &e) {
        qCWarning(lcActualizacion).noquote() << e.what();
    }
}

QCoro::Task<void> HomeScreen::pedirRegistro() {
    if (registro_) co_return;  // one prompt at a time
    ContextoApp &app = app_;
    // Checked again because this runs from a queued call, and several may be queued: the device
    // can have gained its row since the first check.
    if (app.sesion.dispositivoActual.value()) co_return;  // registered meanwhile
    const std::string empresa = app.sesion.empresaId.value();
    if (empresa.empty()) co_return;
    auto registrar = [&app](std::string empresaId, std::string nombre) {
        return app.dispositivos.registrar(std::move(empresaId), std::move(nombre));
    };
    // Publishing the row in the session is what stops later prompts, since both checks look at
    // this value.
    auto alRegistrar = [&app](const Dispositivo &d) { app.sesion.dispositivoActual = d; };
    auto *dialogo = new DialogRegistroDispositivo(this, empresa, registrar, alRegistrar);
    registro_ = dialogo;
    dialogo->abrir();
    // The dialog is a child of the screen and may be destroyed with it during the wait, so it is
    // released here only if it still exists.
    QPointer<QDialog> guarda(dialogo);
    co_await esperarCierre(guarda);
    if (guarda) guarda->deleteLater();
}

void HomeScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const EsquemaColores &c = QXTheme::de(this).colores();
    // Falls back to the plain surface colour when the theme gives no valid container colour.
    p.fillRect(rect(), c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface);
}

}  // namespace qx
