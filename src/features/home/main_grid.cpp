/*
 * Chooses the module cards for the current user, places them in two columns and handles their
 * clicks. Changes to the active user, the company configuration or the device lead to reconstruir,
 * which asks tarjetasModulos for the list and replaces the widgets only if it differs. Every
 * rebuild and resize passes through colocar, which takes its rectangles from disponerRejilla. The
 * till state arrives separately in caja_ and is read only when a TPV card is pressed, so it never
 * changes which cards are shown.
 */
#include "features/home/main_grid.h"

#include "core/platform/fuentes.h"
#include "features/caja/mostrar_dialogo_caja.h"
#include "sesion/router/rutas.h"
#include "shared/models/dispositivo.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// Gap between cells in both directions. The layout and the minimum height share it, so they stay
// in step.
constexpr qreal kHueco = 14;

const QString kRutaTpv = QString(rutas::kVentasTpv);

// The only card built with the tpv flag set. The flag sends its click through the till check and
// marks it for replacement on a comandero device. The colours here have no alpha byte; QColor
// treats such values as opaque.
ModuloCard tpv(const QString &subtitulo) {
    return {QStringLiteral("TPV"), subtitulo, Icono::CajaRegistradora,
            QColor(0xE8533A),      kRutaTpv,  true};
}
// Its tpv flag is false, so a click goes straight to the route without looking at the till.
ModuloCard comandero() {
    return {QStringLiteral("Comandero"),
            QStringLiteral("Comandas · atención en mesa"),
            Icono::Mesa,
            QColor(0xE8533A),
            QString(rutas::kComandero),
            false};
}
ModuloCard taller() {
    return {QStringLiteral("Taller y Pedidos"),
            QStringLiteral("Reparaciones · pedidos · citas"),
            Icono::LlaveCirculo,
            QColor(0x0D9488),
            QString(rutas::kTaller),
            false};
}
ModuloCard productosClientes(const QString &subtitulo) {
    return {QStringLiteral("Productos/Clientes"),
            subtitulo,
            Icono::Mosaico,
            QColor(0x1A916E),
            QString(rutas::kGestion),
            false};
}
// Subtitle and colour are parameters because the two modes that show this card use different ones.
ModuloCard consultar(const QString &subtitulo, QColor color) {
    return {QStringLiteral("Consultar"), subtitulo, Icono::Lupa, color,
            QString(rutas::kConsultar),  false};
}
ModuloCard controlHorario() {
    return {QStringLiteral("Control Horario"),
            QStringLiteral("Fichajes · turnos · empleados"),
            Icono::Reloj,
            QColor(0xB07D04),
            QString(rutas::kControlHorario),
            false};
}
ModuloCard informes() {
    return {QStringLiteral("Facturación e Informes"),
            QStringLiteral("Cierres · tickets · facturas · informes"),
            Icono::DocumentoRedondeado,
            QColor(0x7864C8),
            QString(rutas::kInformes),
            false};
}
ModuloCard nuevo() {
    return {QStringLiteral("Nuevo"), QStringLiteral("Facturas · albaranes · presupuestos…"),
            Icono::MasCirculo,       QColor(0x5C6BC0),
            QString(rutas::kNuevo),  false};
}

}  // namespace

namespace {

// The order of the pushes is the order on screen: left to right, then down.
std::vector<ModuloCard> tarjetasDelRol(std::optional<UserRole> rolElegido,
                                       const TenantConfig &config) {
    // With no active user the list is the one for an admin.
    const UserRole rol = rolElegido.value_or(UserRole::admin);
    const bool gestor = rol == UserRole::admin;
    const bool mesas = rol == UserRole::encargado || rol == UserRole::camarero;
    const bool ch = config.moduloControlHorario;
    std::vector<ModuloCard> r;

    // Returns before modoApp is looked at, so these two roles get the same one or two cards in
    // every mode.
    if (mesas) {
        r.push_back(tpv(QStringLiteral("Comandas · atención en mesa")));
        if (ch) r.push_back(controlHorario());
        return r;
    }
    if (config.modoApp == "qxtaller") {
        r.push_back(tpv(QStringLiteral("Tickets · ventas · cobros rápidos")));
        r.push_back(taller());
        if (gestor)
            r.push_back(productosClientes(QStringLiteral("Catálogo · familias · clientes")));
        if (gestor)
            r.push_back(
                consultar(QStringLiteral("Albaranes · facturas · presupuestos"), QColor(0x0891B2)));
        if (ch) r.push_back(controlHorario());
        if (gestor) r.push_back(informes());
    } else if (config.modoApp == "qxfacturacion") {
        // This mode has no TPV card. A role that is neither admin nor one of the two above sees
        // only the time-control card, or an empty grid when that module is off.
        if (gestor) {
            r.push_back(nuevo());
            r.push_back(consultar(QStringLiteral("Buscar y filtrar documentos"), QColor(0x1A916E)));
            r.push_back(productosClientes(QStringLiteral("Catálogo · familias · clientes")));
            r.push_back(informes());
        }
        if (ch) r.push_back(controlHorario());
    } else {
        // Any other modoApp value, the empty one included, ends up here.
        r.push_back(tpv(config.moduloTickets ? QStringLiteral("Tickets · mesas · cobros · caja")
                                             : QStringLiteral("Facturación directa")));
        if (gestor) r.push_back(productosClientes(QStringLiteral("Catálogo · clientes")));
        if (ch) r.push_back(controlHorario());
        if (gestor) r.push_back(informes());
    }
    return r;
}

}  // namespace

std::vector<ModuloCard> tarjetasModulos(std::optional<UserRole> rol, const TenantConfig &config,
                                        bool equipoComandero) {
    std::vector<ModuloCard> r = tarjetasDelRol(rol, config);
    // Swaps in place, so the card count and positions stay the same. A list without a TPV card is
    // left as it is.
    if (equipoComandero)
        for (ModuloCard &t : r)
            if (t.tpv) t = comandero();
    return r;
}

// Five cards in 614 × 400 make 3 rows of (400 - 28) / 3 = 124, columns 300 wide and no top margin;
// card 3 goes to row 1, column 1, at (314, 138). With an odd count the last card sits alone on the
// left at normal width.
DisposicionRejilla disponerRejilla(int n, const QSizeF &area) {
    DisposicionRejilla d;
    // Also keeps the division by the row count below away from zero.
    if (n <= 0) return d;
    d.filas = (n + 1) / 2;
    d.altoFila = std::clamp((area.height() - kHueco * (d.filas - 1)) / d.filas, 70.0, 200.0);
    const qreal bloque = d.filas * d.altoFila + kHueco * (d.filas - 1);
    // Centres the block. One row in a height of 1000 is capped at 200 and starts at 400. When the
    // 70 minimum makes the block taller than the area, this turns negative and the overflow is
    // shared between top and bottom.
    const qreal arriba = (area.height() - bloque) / 2;
    const qreal ancho = (area.width() - kHueco) / 2;
    for (int i = 0; i < n; ++i) {
        const int fila = i / 2;
        const int col = i % 2;
        d.celdas.emplace_back(col * (ancho + kHueco), arriba + fila * (d.altoFila + kHueco), ancho,
                              d.altoFila);
    }
    return d;
}

// ---------------------------------------------------------------- grid

MainGrid::MainGrid(ContextoApp &app, GanchosModulos ganchos, QWidget *parent)
    : QWidget(parent), app_(app), ganchos_(std::move(ganchos)) {
    setObjectName(QStringLiteral("mainGrid"));
    if (!ganchos_.abrirCaja) {
        // Holds app by reference, so app must outlive the grid.
        ganchos_.abrirCaja = [&app](QWidget *contexto) { mostrarDialogoAbrirCaja(contexto, app); };
    }
    // addNotifier reports later changes only, which is why the constructor ends by calling
    // leerCaja and reconstruir itself. The notifiers are members, so their callbacks stop when the
    // grid is destroyed.
    usuarioSub_ = app_.sesion.usuarioActivo.addNotifier([this] { reconstruir(); });
    configSub_ = app_.sesion.tenantConfig.addNotifier([this] { reconstruir(); });
    dispositivoSub_ = app_.sesion.dispositivoActual.addNotifier([this] { reconstruir(); });

    // The till as the company's row says. An error keeps the last state known; a new
    // stream (another company) starts from nothing known.
    vigilanciaCaja_ = app_.flujos.caja.observar();
    auto leerCaja = [this] {
        const auto &e = app_.flujos.caja.estado.value();
        if (e.valor)
            caja_ = e.valor;
        else if (e.cargando)
            caja_.reset();
    };
    cajaSub_ = app_.flujos.caja.estado.addNotifier(leerCaja);
    leerCaja();
    reconstruir();
}

QList<NavCard *> MainGrid::cards() const {
    QList<NavCard *> r;
    for (const auto &c : cards_)
        if (c) r << c.data();
    return r;
}

void MainGrid::reconstruir() {
    std::optional<UserRole> rol;
    if (const auto &u = app_.sesion.usuarioActivo.value()) rol = u->rol;
    const auto &equipo = app_.sesion.dispositivoActual.value();
    const bool comandero = equipo && equipo->rol == RolDispositivo::comandero;
    auto nuevas = tarjetasModulos(rol, app_.sesion.tenantConfig.value(), comandero);
    // A notifier can fire for a change that leaves the cards alone, such as another user with the
    // same role; the existing widgets are then kept.
    if (nuevas == tarjetas_ && cards_.size() == int(nuevas.size())) return;
    tarjetas_ = std::move(nuevas);
    for (auto &c : cards_) {
        if (!c) continue;
        // Hidden at once, destroyed later: if a rebuild starts inside a card's own click, that
        // card must survive until its signal has finished.
        c->hide();
        c->deleteLater();
    }
    cards_.clear();
    for (const auto &t : tarjetas_) {
        auto *card = new NavCard(t, this);
        // Captures a copy of t, since tarjetas_ is replaced on the next rebuild and a reference
        // would dangle.
        connect(card, &QAbstractButton::clicked, this, [this, t] { pulsar(t); });
        cards_ << card;
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        card->show();
    }
    // The grid's own size has not changed, so no resize event will place the new cards.
    // updateGeometry then tells the parent layout that the minimum height may differ.
    colocar();
    updateGeometry();
}

void MainGrid::colocar() {
    const auto d = disponerRejilla(int(cards_.size()), QSizeF(size()));
    for (int i = 0; i < cards_.size(); ++i)
        if (cards_[i]) cards_[i]->setGeometry(d.celdas[size_t(i)].toRect());
}

// Uses the 70 that disponerRejilla sets as its lowest row height: five cards need 3 * 70 + 14 * 2
// = 238.
QSize MainGrid::minimumSizeHint() const {
    const int filas = int((cards_.size() + 1) / 2);
    return QSize(300, filas > 0 ? filas * 70 + int(kHueco) * (filas - 1) : 0);
}

void MainGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    colocar();
}

void MainGrid::pulsar(const ModuloCard &t) {
    if (t.tpv) {
        cardTPV();
        return;
    }
    app_.router.push(t.ruta);
}

void MainGrid::cardTPV() {
    // In this mode the TPV opens whatever the till state is.
    if (app_.sesion.tenantConfig.value().modoApp == "qxtaller") {
        app_.router.push(kRutaTpv);
        return;
    }
    // A till whose state is not yet known counts as closed.
    if (caja_ && caja_->abierta) {
        app_.router.push(kRutaTpv);
        return;
    }
    // The dialog belongs to the window and can outlive this grid, so the callback checks a guarded
    // pointer and carries its own copy of the hook. Nothing here goes on to the TPV afterwards;
    // the user presses the card again.
    QPointer<MainGrid> yo(this);
    auto abrir = ganchos_.abrirCaja;
    mostrarDialogoCajaRequerida(this, [yo, abrir] {
        if (yo && abrir) abrir(yo.data());
    });
}

// ---------------------------------------------------------------- closed-till dialog

QDialog *mostrarDialogoCajaRequerida(QWidget *contexto, std::function<void()> abrirCaja) {
    auto *d = new DialogRedondeado(contexto ? contexto->window() : nullptr, 20, true);
    d->setObjectName(QStringLiteral("dialogoCajaRequerida"));
    // The dialog deletes itself on closing, so the returned pointer must not be kept beyond that.
    d->setAttribute(Qt::WA_DeleteOnClose);
    const QXTheme &tema = QXTheme::de(contexto);

    auto *cabecera = new QHBoxLayout;
    cabecera->setSpacing(10);
    cabecera->addWidget(vistaIcono(Icono::RelojCandado, tema.colores().error, 26, d));
    auto *titulo = new QLabel(QStringLiteral("Caja cerrada"), d);
    titulo->setObjectName(QStringLiteral("titulo"));
    titulo->setFont(tema.fuente(EstiloTexto::TitleLarge));
    cabecera->addWidget(titulo, 1);
    d->contenido()->addLayout(cabecera);
    d->contenido()->addSpacing(14);

    auto *texto =
        new QLabel(QStringLiteral("La caja está cerrada. Abre la caja antes de usar el TPV."), d);
    texto->setObjectName(QStringLiteral("texto"));
    texto->setWordWrap(true);
    // A wrapping label needs a known width to work out its height.
    texto->setFixedWidth(320);
    texto->setFont(tema.fuente(EstiloTexto::BodyLarge));
    d->contenido()->addWidget(texto);
    d->contenido()->addSpacing(20);

    auto *acciones = new QHBoxLayout;
    acciones->addStretch(1);
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), d);
    cerrar->setObjectName(QStringLiteral("cerrar"));
    cerrar->setProperty("qxVariante", QStringLiteral("texto"));
    // Push buttons in a dialog are auto-default, so Enter could press one; both buttons turn that
    // off.
    cerrar->setAutoDefault(false);
    auto *abrir = new QPushButton(QStringLiteral("Abrir caja"), d);
    abrir->setObjectName(QStringLiteral("abrirCaja"));
    abrir->setAutoDefault(false);
    abrir->setMinimumHeight(40);
    acciones->addWidget(cerrar);
    acciones->addSpacing(8);
    acciones->addWidget(abrir);
    d->contenido()->addLayout(acciones);

    QObject::connect(cerrar, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(abrir, &QPushButton::clicked, d, [d, abrirCaja] {
        // Closes this dialog first so that the till-opening one does not appear on top of it.
        d->accept();
        if (abrirCaja) abrirCaja();
    });
    d->abrir();
    return d;
}

}  // namespace qx
