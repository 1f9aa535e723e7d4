/*
 * Shows two tabs, one for the number series and one for the accepted payment methods with the bank
 * accounts. `SeriesCobro` keeps the tab bar, the page stack and a floating add button in step, and
 * passes that button's click to the series page. `TabFormasCobro` fills its controls from the
 * session's company configuration. Saving writes them to the company's row first and copies them
 * into the session only after that has succeeded, so a failed save leaves the session as it was.
 */
#include "features/opciones/series_cobro.h"
#include "features/opciones/tarjeta_metodo.h"

#include "core/platform/fuentes.h"
#include "core/util/tareas.h"
#include "features/opciones/piezas_opciones.h"
#include "features/opciones/series_content.h"
#include "shared/repositories/config_repository.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace qx {

namespace {

// A full-width button that shows a spinner instead of its text while busy.
QPushButton *botonConAnillo(const QString &texto, QWidget *padre, IndicadorCircular **anillo) {
    auto *b = new QPushButton(texto, padre);
    b->setFixedHeight(46);
    // A layout inside the button keeps the ring centred at whatever width the button is given.
    auto *dentro = new QHBoxLayout(b);
    dentro->setContentsMargins(0, 0, 0, 0);
    *anillo = new IndicadorCircular(18, b);
    (*anillo)->setColor(Qt::white);
    (*anillo)->hide();
    dentro->addWidget(*anillo, 0, Qt::AlignCenter);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- payment tab

TabFormasCobro::TabFormasCobro(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("TabFormasCobro"));
    // A copy taken once: the switches and the accounts field start from the configuration as it
    // stands when the tab is built.
    const TenantConfig c = app_.sesion.tenantConfig.value();
    auto *exterior = new QVBoxLayout(this);
    exterior->setContentsMargins(0, 0, 0, 0);
    auto *scroll = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    exterior->addWidget(scroll);
    auto *cuerpo = new QWidget;
    auto *lista = new QVBoxLayout(cuerpo);
    lista->setContentsMargins(20, 16, 20, 20);
    lista->setSpacing(10);
    lista->addWidget(opciones::cajaInformacion(
        QStringLiteral("Activa las formas de cobro que aceptas en tu negocio. Aparecerán como "
                       "opciones en el TPV y quedarán registradas en el ticket o factura."),
        QStringLiteral("cajaInformacionCobros"), cuerpo));

    for (MedioPago medio : MedioPago::todos()) {
        auto *tarjeta = new TarjetaMetodo(medio.etiqueta(), medio.descripcion(), iconoDe(medio),
                                          c.acepta(medio), cuerpo);
        tarjeta->setObjectName(QString::fromStdString("metodo_" + medio.claveTexto()));
        metodos_.push_back(tarjeta);
        lista->addWidget(tarjeta);
    }
    // Also creates `campoCuentas_`, so it has to run before the field is filled.
    cuentas_ = construirCuentas();
    campoCuentas_->setPlainText(QString::fromStdString(c.cuentasBancarias.value_or("")));
    // The box is created without a parent and gets one here. Doing this before `setVisible`
    // matters, because showing a parentless widget would open it as a separate window.
    lista->addWidget(cuentas_);
    const MedioPago transferencia = MedioPago::transferencia;
    cuentas_->setVisible(c.acepta(transferencia));
    // The accounts box follows the transfer switch live. Hiding it does not clear its text, which
    // `guardar()` still stores.
    connect(metodos_[transferencia.valor()], &TarjetaMetodo::cambiado, cuentas_,
            &QWidget::setVisible);

    guardar_ = botonConAnillo(QStringLiteral("Guardar cambios"), cuerpo, &anillo_);
    guardar_->setObjectName(QStringLiteral("botonGuardarCobros"));
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });
    lista->addSpacing(6);
    lista->addWidget(guardar_);
    lista->addStretch();
    scroll->setWidget(cuerpo);
    // Measured again now that the field hangs from its final parent, since the font it uses can be
    // inherited.
    ajustarCuentas();
}

QWidget *TabFormasCobro::construirCuentas() {
    auto *f = new QFrame;
    f->setObjectName(QStringLiteral("cajaCuentas"));
    f->setProperty("qxCard", true);
    auto *v = new QVBoxLayout(f);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    auto *cabecera = new QHBoxLayout;
    cabecera->setSpacing(8);
    cabecera->addWidget(vistaIcono(Icono::Banco, kVerdeSeriesCobro, 20, f, 1.8));
    auto *titulo =
        new EtiquetaTema(QStringLiteral("Número(s) de cuenta bancaria"), EtiquetaTema::texto(), f);
    titulo->setFont(fuenteTitulo(14, 700));
    cabecera->addWidget(titulo, 1);
    v->addLayout(cabecera);
    campoCuentas_ = new QPlainTextEdit(f);
    campoCuentas_->setObjectName(QStringLiteral("campoCuentas"));
    campoCuentas_->setPlaceholderText(
        QStringLiteral("ES91 2100 0418 4502 0005 1332\nES79 2100 0813 6101 2345 6789\n..."));
    // Connected before the constructor loads the stored accounts, so loading them adjusts the
    // height too.
    connect(campoCuentas_, &QPlainTextEdit::textChanged, this, &TabFormasCobro::ajustarCuentas);
    v->addWidget(campoCuentas_);
    auto *nota = new EtiquetaTema(
        QStringLiteral("Aparecerá en facturas y tickets cuando se cobra por transferencia."),
        EtiquetaTema::secundario(), f);
    nota->setWordWrap(true);
    v->addWidget(nota);
    return f;
}

// The accounts field grows with its lines up to six, then scrolls (three at least, so
// that the hint shows whole).
void TabFormasCobro::ajustarCuentas() {
    // Blocks are the lines ended by Enter, so a long line that wraps counts once. One line gives
    // 3, four give 4 and nine give 6; with a line spacing of 17 px, four lines make 17 * 4 + 18 =
    // 86 px.
    const int lineas = std::clamp(campoCuentas_->document()->blockCount(), 3, 6);
    const int alto = campoCuentas_->fontMetrics().lineSpacing() * lineas + 18;
    campoCuentas_->setFixedHeight(alto);
}

bool TabFormasCobro::activo(MedioPago medio) const { return metodos_[medio.valor()]->activo(); }

// Flag, button and ring change together, so each way out of `guardar()` that still has a live tab
// must call this with false.
void TabFormasCobro::marcarGuardando(bool si) {
    guardando_ = si;
    guardar_->setEnabled(!si);
    guardar_->setText(si ? QString() : QStringLiteral("Guardar cambios"));
    anillo_->setVisible(si);
}

QCoro::Task<void> TabFormasCobro::guardar() {
    // A second call while a save is running ends here without writing.
    if (guardando_) co_return;
    // The tab can be destroyed while the coroutine waits for the database. After the wait, `yo`
    // tells whether it still exists, and the local `app` replaces the member `app_`, which would
    // be gone with it.
    QPointer<TabFormasCobro> yo(this);
    ContextoApp &app = app_;
    marcarGuardando(true);
    std::vector<std::pair<MedioPago, bool>> activos;
    // The choices are copied before the wait, so the session later receives exactly what was
    // stored, even if a switch is moved in the meantime.
    for (MedioPago medio : MedioPago::todos()) activos.emplace_back(medio, activo(medio));
    // Only the ends are trimmed, so line breaks between accounts stay: "A\nB\n" is stored as
    // "A\nB". A field with nothing but blanks counts as empty and is stored as null.
    const QString recortado = campoCuentas_->toPlainText().trimmed();
    const std::optional<std::string> cuentas =
        recortado.isEmpty() ? std::nullopt : std::optional(recortado.toStdString());
    const std::string empresa = app.sesion.empresaId.value();
    try {
        Json valores = Json::object();
        // Methods turned off are written as false too, so the save also withdraws one that was
        // accepted before.
        for (const auto &[medio, si] : activos) valores[medio.columnaConfig()] = si;
        valores["cuentas_bancarias"] = cuentas ? Json(*cuentas) : Json(nullptr);
        ConfigRepository config = app.repositorios.config(empresa);
        co_await config.actualizar(std::move(valores));
    } catch (const std::exception &e) {
        // On failure the switches keep the person's choices and the button is enabled again for
        // another try. If the tab is gone, the error ends here unannounced.
        if (!yo) co_return;
        mostrarAviso(this, QStringLiteral("Error: ") + QString::fromUtf8(e.what()), 4000);
        marcarGuardando(false);
        co_return;
    }
    // If the session moved to another company during the wait, its configuration belongs to that
    // one and must not receive these values. This comes before the check of `yo` because the
    // session needs the update even when the tab has been closed.
    if (app.sesion.empresaId.value() == empresa) {
        TenantConfig::Cambios k;
        for (const auto &[medio, si] : activos) k.aceptar(medio, si);
        if (cuentas)
            k.cuentasBancarias = *cuentas;
        else
            k.cuentasBancarias = nulo;
        // Starts from the session's present configuration, not the copy read at construction, so
        // other fields changed since then are kept.
        app.sesion.tenantConfig = app.sesion.tenantConfig.value().copyWith(k);
    }
    if (!yo) co_return;
    marcarGuardando(false);
    mostrarAviso(this, QStringLiteral("Formas de cobro guardadas"), 4000);
}

// ---------------------------------------------------------------- the screen

SeriesCobro::SeriesCobro(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("SeriesCobro"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    opciones::barraSuperior(v, app, QStringLiteral("Series y Formas de cobro"));
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("pestanasSeriesCobro"));
    tabs_->addTab(QStringLiteral("Series"));
    tabs_->addTab(QStringLiteral("Formas de cobro"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    const QColor tenue = QXTheme::actual().colores().onSurfaceVariant;
    // The muted colour goes in with its alpha, as it may be translucent. `%5` appears twice and
    // the last argument fills both places.
    tabs_->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 10px 16px; font-weight: 600; border: none;"
                       " border-bottom: 2px solid transparent; background: transparent;"
                       " color: rgba(%1,%2,%3,%4); }"
                       " QTabBar::tab:selected { color: %5; border-bottom: 2px solid %5; }")
            .arg(tenue.red())
            .arg(tenue.green())
            .arg(tenue.blue())
            .arg(tenue.alphaF())
            .arg(legibleSobre(QColor(0x78, 0x64, 0xC8), QXTheme::actual().colores().fondo).name()));
    v->addWidget(tabs_);
    v->addWidget(opciones::divisor(this));
    pila_ = new QStackedWidget(this);
    series_ = new SeriesContent(app, pila_);
    cobros_ = new TabFormasCobro(app, pila_);
    // Pages are added in the same order as the tabs, because `elegir()` uses the tab's index
    // directly as the page's index.
    pila_->addWidget(series_);
    pila_->addWidget(cobros_);
    v->addWidget(pila_, 1);

    // Left out of the layout so that it floats over the pages; its place is therefore set by hand
    // in `colocarBoton()`.
    anadir_ = new QPushButton(QStringLiteral("+  Añadir serie"), this);
    anadir_->setObjectName(QStringLiteral("botonAnadirSerie"));
    anadir_->setFixedHeight(48);
    anadir_->setCursor(Qt::PointingHandCursor);
    anadir_->setStyleSheet(QStringLiteral("QPushButton { border-radius: 16px; padding: 0 20px; "
                                          "font-weight: 700; }"));
    connect(anadir_, &QPushButton::clicked, this, [this] { series_->abrirDialogo(); });
    // Connected after the tabs were added, so the selection of the first tab during construction
    // does not reach `elegir()`.
    connect(tabs_, &QTabBar::currentChanged, this, &SeriesCobro::elegir);
    colocarBoton();
}

void SeriesCobro::elegir(int indice) {
    if (indice == indice_) return;
    indice_ = indice;
    pila_->setCurrentIndex(indice);
    // Adding applies to the series alone, so the button disappears on the payment tab.
    anadir_->setVisible(indice == 0);
    colocarBoton();
}

void SeriesCobro::colocarBoton() {
    // The size must be settled first, as the position is derived from it. In a 1000 x 700 screen,
    // a 150 x 48 button goes to x = 1000 - 150 - 24 = 826 and y = 700 - 48 - 24 = 628. Raising it
    // keeps the page stack from covering it.
    anadir_->adjustSize();
    anadir_->move(width() - anadir_->width() - 24, height() - anadir_->height() - 24);
    anadir_->raise();
}

void SeriesCobro::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The constructor's placement uses a provisional size; this call puts the button in its corner
    // once the real one is known, and after later resizes.
    colocarBoton();
}

}  // namespace qx
