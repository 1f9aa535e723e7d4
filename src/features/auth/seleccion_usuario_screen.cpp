/*
 * Shows the employees as a grid of cards and turns a tap into the active user of the session. The
 * employee flow drives the list: each change of its state runs mostrarLista, which picks the
 * loading, error, empty or grid page. A tap goes through seleccionar, which leads to the PIN pad,
 * to a warning dialog or straight to entrar, where the user is stored and the router moves on.
 * Coroutines and pad callbacks hold the page through a QPointer, because it can disappear while
 * they wait.
 */
#include "features/auth/seleccion_usuario_screen.h"

#include "core/util/categorias_log.h"
#include "core/util/pin_almacenado.h"
#include "features/auth/usuario_card.h"
#include "sesion/router/rutas.h"
#include "shared/services/log_service.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

QString deUtf8(const std::string &s) { return QString::fromStdString(s); }

// The cards in a grid: tiles at most 160 wide, 14 apart, width ÷ height 0.88, the grid
// at most 640 wide and centred; centred vertically when it is shorter than the page.
class PanelRejilla : public QWidget {
public:
    static constexpr qreal kAnchoMax = 160, kSeparacion = 14, kProporcion = 0.88, kRejillaMax = 640;
    static constexpr int kMargen = 24;

    explicit PanelRejilla(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("rejillaEmpleados"));
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Layouts consult heightForWidth only when the size policy carries this flag; the panel
        // needs it because its height follows from how many columns fit.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }

    // Replaces all the cards. The old ones go through deleteLater, so a card whose click handler
    // is still running stays alive until control is back in the event loop.
    void fijar(const std::vector<QXUser> &empleados,
               const std::function<void(const QXUser &)> &alTocar) {
        for (QWidget *t : tarjetas_) t->deleteLater();
        tarjetas_.clear();
        for (const QXUser &u : empleados) {
            auto *t = new UsuarioCard(u, this);
            // Each connection owns a copy of the employee and of the callback, so a tap reports
            // the record the card was built from, whatever happens to the source vector.
            QObject::connect(t, &QAbstractButton::clicked, this, [alTocar, u] { alTocar(u); });
            tarjetas_.push_back(t);
            // A child created after its parent is already visible stays hidden until it is shown
            // explicitly.
            t->show();
        }
        // Placed by hand because new cards do not by themselves cause a resize event;
        // updateGeometry then tells the parent that the wanted height may have changed.
        colocar();
        updateGeometry();
    }
    const std::vector<QWidget *> &tarjetas() const { return tarjetas_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        return int(std::ceil(metrica(w).alto)) + 2 * kMargen;
    }
    QSize sizeHint() const override {
        return {int(kRejillaMax) + 2 * kMargen, heightForWidth(int(kRejillaMax) + 2 * kMargen)};
    }

protected:
    void resizeEvent(QResizeEvent *) override { colocar(); }

private:
    struct Metrica {
        qreal ancho = 0;  // of the grid
        int columnas = 1;
        qreal tile = 0, altoTile = 0, alto = 0;
    };
    // Computes the grid for a panel width without touching any widget, so heightForWidth and
    // colocar share the same numbers. Narrow panels are clamped to a width of 0 and one column,
    // which keeps the divisions valid.
    Metrica metrica(int anchoPanel) const {
        Metrica m;
        m.ancho = std::max<qreal>(0, std::min<qreal>(anchoPanel - 2 * kMargen, kRejillaMax));
        // For a 640 grid, 640 / 174 is 3.68, so 4 columns; the three gaps take 42, each tile is
        // 149.5 wide and about 169.9 high.
        m.columnas = std::max(1, int(std::ceil(m.ancho / (kAnchoMax + kSeparacion))));
        m.tile = std::max<qreal>(0, (m.ancho - kSeparacion * (m.columnas - 1)) / m.columnas);
        m.altoTile = m.tile / kProporcion;
        // Integer division rounded up: 5 cards in 4 columns give (5 + 3) / 4 = 2 rows, and no
        // cards give 0 rows and no height.
        const int filas =
            int((tarjetas_.size() + std::size_t(m.columnas) - 1) / std::size_t(m.columnas));
        m.alto = filas > 0 ? filas * m.altoTile + (filas - 1) * kSeparacion : 0;
        return m;
    }
    void colocar() {
        const Metrica m = metrica(width());
        const qreal x0 = (width() - m.ancho) / 2;
        // The top margin is the lower limit, so a grid taller than the panel starts at 24 instead
        // of at a negative offset.
        const qreal y0 = std::max<qreal>(kMargen, (height() - m.alto) / 2);
        const int total = int(tarjetas_.size());
        for (std::size_t i = 0; i < tarjetas_.size(); ++i) {
            const int fila = int(i) / m.columnas, columna = int(i) % m.columnas;
            // A row with fewer cards than columns (the last, or the only one) is centred.
            const int enFila = std::min(m.columnas, total - fila * m.columnas);
            // Each missing card shifts its row by half a step. With 4 columns of 149.5 and a
            // single card in the last row, the shift is 3 * 163.5 / 2 = 245.25.
            const qreal x = x0 + (m.columnas - enFila) * (m.tile + kSeparacion) / 2 +
                            columna * (m.tile + kSeparacion);
            const qreal y = y0 + fila * (m.altoTile + kSeparacion);
            tarjetas_[i]->setGeometry(QRectF(x, y, m.tile, m.altoTile).toRect());
        }
    }

    std::vector<QWidget *> tarjetas_;
};

// A rounded dialog with a title, a text and two buttons; a click outside cancels it.
DialogRedondeado *dialogoDosBotones(QWidget *sobre, const QString &nombre, const QString &titulo,
                                    const QString &texto, const QString &aceptar, bool peligro) {
    // Takes the top-level window instead of the page, since the page may go away while the dialog
    // is open. The caller has to open the dialog and dispose of it after it closes.
    auto *d = new DialogRedondeado(sobre ? sobre->window() : nullptr, 20, true);
    d->setObjectName(nombre);
    const QXTheme &tema = QXTheme::de(d);
    QVBoxLayout *col = d->contenido();
    col->setSpacing(14);
    auto *t = new QLabel(titulo, d);
    t->setObjectName(QStringLiteral("tituloDialogo"));
    QFont ft = tema.fuente(EstiloTexto::TitleLarge);
    ft.setBold(true);
    t->setFont(ft);
    col->addWidget(t);
    auto *x = new QLabel(texto, d);
    x->setObjectName(QStringLiteral("textoDialogo"));
    x->setWordWrap(true);
    x->setFont(tema.fuente(EstiloTexto::BodyLarge));
    x->setMinimumWidth(320);
    x->setMaximumWidth(420);
    col->addWidget(x);
    const auto [cancelar, si] = botonesPie(col, aceptar, QStringLiteral("botonAceptar"), d);
    cancelar->setObjectName(QStringLiteral("botonCancelar"));
    if (peligro) si->setProperty("qxVariante", QStringLiteral("peligro"));
    for (QPushButton *b : {cancelar, si}) {
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
    }
    // The two buttons end the dialog with the standard results; the callers go ahead only on
    // QDialog::Accepted, so every other way of closing counts as a cancel.
    QObject::connect(cancelar, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
    si->setFocus();
    return d;
}

}  // namespace

// The return after the switch covers a value outside the listed roles and gives it the same label
// and colour as camarero.
SeleccionUsuarioScreen::EstiloRol SeleccionUsuarioScreen::estiloRol(UserRole rol) {
    switch (rol) {
    case UserRole::admin:
        return {QStringLiteral("Admin"), QColor(0xFF7864C8)};
    case UserRole::encargado:
        return {QStringLiteral("Encargado"), QColor(0xFFE8533A)};
    case UserRole::camarero:
        return {QStringLiteral("Empleado"), QColor(0xFF1A916E)};
    case UserRole::fichaje:
        return {QStringLiteral("Fichaje"), QColor(0xFFB07D04)};
    }
    return {QStringLiteral("Empleado"), QColor(0xFF1A916E)};
}

// Builds the plural from the role's label: "Encargado" is lowercased and joined to the "s" that
// opens the next literal, giving "Los encargados deberían...". A label whose plural is not formed
// with a plain s would need another way.
QString SeleccionUsuarioScreen::textoAvisoSinPin(UserRole rol) {
    return QStringLiteral("Los ") + estiloRol(rol).etiqueta.toLower() +
           QStringLiteral(
               "s deberían tener un PIN. Configúralo en Opciones → Usuarios para mayor seguridad.");
}

SeleccionUsuarioScreen::SeleccionUsuarioScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("SeleccionUsuarioScreen"));
    const QXTheme &tema = QXTheme::de(this);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    vistas_ = new QStackedWidget(this);
    raiz->addWidget(vistas_);

    // ---- list view
    auto *lista = new QWidget(vistas_);
    lista->setObjectName(QStringLiteral("vistaLista"));
    auto *col = new QVBoxLayout(lista);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The page's bar: the company and the question centred (a gap as wide as the sign-out
    // button keeps them in the middle), the sign-out button at the right end.
    auto *cabecera = new BarraSuperior(lista);
    cabecera->setObjectName(QStringLiteral("cabeceraLista"));
    QHBoxLayout *fila = cabecera->fila();
    fila->addSpacing(BarraSuperior::kLadoBoton);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addStretch(1);
    nombreEmpresa_ = new QLabel(cabecera);
    nombreEmpresa_->setObjectName(QStringLiteral("nombreEmpresa"));
    // Large and bold, at the size that leaves the question room in the bar's height.
    QFont fe = tema.fuente(EstiloTexto::TitleLarge);
    fe.setBold(true);
    nombreEmpresa_->setFont(fe);
    nombreEmpresa_->setAlignment(Qt::AlignCenter);
    textos->addWidget(nombreEmpresa_);
    auto *quien =
        new EtiquetaTema(QStringLiteral("¿Quién eres?"), EtiquetaTema::secundario(), cabecera);
    quien->setObjectName(QStringLiteral("quienEres"));
    quien->setFont(tema.fuente(EstiloTexto::BodyLarge));
    quien->setAlignment(Qt::AlignCenter);
    textos->addWidget(quien);
    textos->addStretch(1);
    fila->addLayout(textos, 1);
    // The button's callback carries a guarded pointer, and cerrarSesion receives its own copy,
    // because the coroutine can outlast both the click and the page.
    QPointer<SeleccionUsuarioScreen> yo(this);
    cabecera->boton(Icono::Salir, QStringLiteral("Cerrar sesión de empresa"),
                    QStringLiteral("botonCerrarSesion"), [yo] {
                        if (yo) sinEsperar(yo->cerrarSesion(yo));
                    });
    cabecera->colocar(col);

    // mostrarLista selects these pages by number, so the order of the addWidget calls below is
    // fixed: 0 loading, 1 error, 2 no employees, 3 the grid.
    cuerpo_ = new QStackedWidget(lista);
    col->addWidget(cuerpo_, 1);

    auto *cargando = new QWidget(cuerpo_);
    cargando->setObjectName(QStringLiteral("cargandoEmpleados"));
    auto *lc = new QVBoxLayout(cargando);
    lc->addWidget(new IndicadorCircular(32, cargando), 0, Qt::AlignCenter);
    cuerpo_->addWidget(cargando);

    error_ = new EtiquetaTema(QString(), EtiquetaTema::texto(), cuerpo_);
    error_->setObjectName(QStringLiteral("errorEmpleados"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setFont(tema.fuente(EstiloTexto::BodyLarge));
    cuerpo_->addWidget(error_);

    auto *vacio = new QWidget(cuerpo_);
    vacio->setObjectName(QStringLiteral("sinEmpleados"));
    auto *lv = new QVBoxLayout(vacio);
    lv->addStretch();
    auto *personas = new QLabel(vacio);
    personas->setPixmap(
        icono(Icono::Personas, conOpacidad(tema.colores().onSurface, 0.3), 72).pixmap(72, 72));
    lv->addWidget(personas, 0, Qt::AlignHCenter);
    auto *sinTexto = new EtiquetaTema(QStringLiteral("No hay empleados configurados"),
                                      EtiquetaTema::secundario(), vacio);
    sinTexto->setObjectName(QStringLiteral("textoSinEmpleados"));
    sinTexto->setFont(tema.fuente(EstiloTexto::BodyLarge));
    sinTexto->setAlignment(Qt::AlignCenter);
    lv->addWidget(sinTexto);
    lv->addStretch();
    cuerpo_->addWidget(vacio);

    auto *desplazable = crearDesplazamiento(nullptr, cuerpo_);
    desplazable->setObjectName(QStringLiteral("desplazableEmpleados"));
    desplazable->viewport()->setAutoFillBackground(false);
    panel_ = new PanelRejilla(desplazable);
    desplazable->setWidget(panel_);
    cuerpo_->addWidget(desplazable);

    // The list must be added first: volverALista returns to it as index 0, and the PIN view is
    // added and removed behind it.
    vistas_->addWidget(lista);

    auto ponerEmpresa = [this] {
        nombreEmpresa_->setText(deUtf8(app_.sesion.tenantConfig.value().nombreEmpresa));
    };
    // addNotifier reports only later changes, so the current name is written once by hand. The
    // returned notifier must be kept, as destroying it ends the subscription.
    ponerEmpresa();
    subEmpresa_ = app_.sesion.tenantConfig.addNotifier(ponerEmpresa);

    // The observation handle is stored for the life of the page. The list is also drawn once
    // directly, because the notifier does not fire for the state that is already there.
    observacion_ = app_.flujos.empleados.observar();
    subEmpleados_ = app_.flujos.empleados.estado.addNotifier([this] { mostrarLista(); });
    mostrarLista();
}

SeleccionUsuarioScreen::~SeleccionUsuarioScreen() {
    // Both callbacks hold a raw this and write to child widgets. Dropping them here, before the
    // base class deletes the children, means no change can reach a half-destroyed page.
    subEmpleados_ = {};
    subEmpresa_ = {};
}

// Maps the flow's state to one page of cuerpo_. The order of the tests matters: loading wins even
// if an older value is present, and the value is dereferenced only after the second test has shown
// that it exists.
void SeleccionUsuarioScreen::mostrarLista() {
    const EstadoFlujo<std::vector<QXUser>> e = app_.flujos.empleados.estado.value();
    if (e.cargando) {
        cuerpo_->setCurrentIndex(0);
        return;
    }
    if (e.error || !e.valor) {
        // A state with neither value nor error text also lands here and shows just "Error: ".
        error_->setText(QStringLiteral("Error: ") + deUtf8(e.error.value_or("")));
        cuerpo_->setCurrentIndex(1);
        return;
    }
    if (e.valor->empty()) {
        // Removes the cards of an earlier list, so none stay alive behind the empty page.
        static_cast<PanelRejilla *>(panel_)->fijar({}, {});
        cuerpo_->setCurrentIndex(2);
        return;
    }
    // The panel is declared as a plain QWidget because its class is local to this source file. The
    // cast holds as long as the constructor stores nothing but a PanelRejilla in panel_.
    static_cast<PanelRejilla *>(panel_)->fijar(*e.valor,
                                               [this](const QXUser &u) { seleccionar(u); });
    cuerpo_->setCurrentIndex(3);
}

// Chooses the way in. Having a PIN decides first, whatever the role; without one, an admin or
// encargado must confirm a warning, while camarero and fichaje enter at once.
void SeleccionUsuarioScreen::seleccionar(const QXUser &empleado) {
    if (tienePin(empleado)) {
        construirPinPad(empleado);
        return;
    }
    if (empleado.rol == UserRole::admin || empleado.rol == UserRole::encargado) {
        sinEsperar(mostrarAvisoSinPin(QPointer<SeleccionUsuarioScreen>(this), empleado));
        return;
    }
    entrar(empleado);
}

// Requires an employee with a PIN, since the length is read from it without a check; seleccionar
// guarantees this. A pad left from an earlier choice is replaced, so at most one is in the stack.
void SeleccionUsuarioScreen::construirPinPad(const QXUser &empleado) {
    elegido_ = empleado;
    if (vistaPin_) {
        vistas_->removeWidget(vistaPin_);
        vistaPin_->deleteLater();
    }
    vistaPin_ = new QWidget(vistas_);
    vistaPin_->setObjectName(QStringLiteral("vistaPin"));
    auto *col = new QVBoxLayout(vistaPin_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Back goes to the list of employees on this page.
    auto *barra = new BarraSuperior(vistaPin_);
    BarraBtn *atras = barra->volver([this] { volverALista(); }, QStringLiteral("botonAtras"));
    atras->setFocusPolicy(Qt::NoFocus);  // keys go to the keypad
    barra->fila()->addStretch();
    barra->colocar(col);
    col->addStretch();

    const std::optional<QString> avatar =
        empleado.avatarId ? std::optional<QString>(deUtf8(*empleado.avatarId)) : std::nullopt;
    PinEntryWidget::Parametros p;
    p.cabecera = new AvatarEmpleado(avatar, deUtf8(empleado.nombre), QColor(colores::acento), 28);
    p.titulo = deUtf8(empleado.nombre);
    p.subtitulo = QStringLiteral("Introduce tu PIN");
    // Keeps the pad between 4 and 6 digits: a reported length of 3 becomes 4, and 8 becomes 6.
    p.longitud = std::clamp(longitudPin(*empleado.pin), 4, 6);
    // The employee as it was when tapped; the company it belongs to now.
    p.verificar = [empleados = app_.repositorios.empleados(app_.sesion.empresaId.value()),
                   empleado](QString pin) {
        return comprobarPin(empleados, empleado, std::move(pin));
    };
    QPointer<SeleccionUsuarioScreen> yo(this);
    // The widget runs these callbacks later, so they test the page before calling into it.
    p.onExito = [yo, empleado] {
        if (yo) yo->entrar(empleado);
    };
    p.onCancelar = [yo] {
        if (yo) yo->volverALista();
    };
    auto *pad = new PinEntryWidget(std::move(p), vistaPin_);
    pad->setObjectName(QStringLiteral("pinEntry"));
    pad->setFixedWidth(280);
    col->addWidget(pad, 0, Qt::AlignHCenter);
    col->addStretch();

    vistas_->addWidget(vistaPin_);
    vistas_->setCurrentWidget(vistaPin_);
}

// Goes back to the list view. The calls come from the pad's cancel callback or from the back
// button, both inside vistaPin_, so that view is released with deleteLater instead of being
// deleted under its own handler.
void SeleccionUsuarioScreen::volverALista() {
    elegido_.reset();
    vistas_->setCurrentIndex(0);
    if (vistaPin_) {
        vistas_->removeWidget(vistaPin_);
        vistaPin_->deleteLater();
        // Cleared so that construirPinPad does not remove and release the same view a second time.
        vistaPin_ = nullptr;
    }
    mostrarLista();
}

// Final step of all the ways in. The active user is set before navigating, so the destination
// already finds it.
void SeleccionUsuarioScreen::entrar(const QXUser &empleado) {
    // Both outlive this page, which the navigation may remove.
    Sesion &sesion = app_.sesion;
    AppRouter &router = app_.router;
    // Worked out before the session changes: the reference may point into a card's or the pad's
    // callback, which can vanish together with this page.
    const bool fichaje = empleado.rol == UserRole::fichaje;
    sesion.usuarioActivo = empleado;
    router.go(fichaje ? QString(rutas::kControlHorario) : QString(rutas::kInicio));
}

// Static and with parameters by value, so the check can finish after the page is gone. An employee
// without a PIN is refused here, so an empty entry can never match a missing PIN.
QCoro::Task<bool> SeleccionUsuarioScreen::comprobarPin(EmpleadoRepository empleados,
                                                       QXUser empleado, QString tecleado) {
    if (!tienePin(empleado)) co_return false;
    co_return co_await empleados.comprobarPin(std::move(empleado), std::move(tecleado));
}

QCoro::Task<void> SeleccionUsuarioScreen::mostrarAvisoSinPin(QPointer<SeleccionUsuarioScreen> yo,
                                                             QXUser empleado) {
    QPointer<QDialog> d = dialogoDosBotones(
        yo, QStringLiteral("dialogoSinPin"), QStringLiteral("Sin PIN configurado"),
        textoAvisoSinPin(empleado.rol), QStringLiteral("Entrar igualmente"), false);
    static_cast<DialogRedondeado *>(d.data())->abrir();
    // The coroutine rests here until the dialog closes. Both the dialog and the page may have been
    // destroyed by then, hence the separate tests of the two guarded pointers below.
    const int r = co_await esperarCierre(d);
    if (d) d->deleteLater();
    if (r == QDialog::Accepted && yo) yo->entrar(empleado);
}

QCoro::Task<void> SeleccionUsuarioScreen::cerrarSesion(QPointer<SeleccionUsuarioScreen> yo) {
    if (!yo) co_return;
    QPointer<QDialog> d = dialogoDosBotones(
        yo, QStringLiteral("dialogoCerrarSesion"), QStringLiteral("Cerrar sesión"),
        QStringLiteral(
            "¿Quieres cerrar la sesión de empresa?\nTendrás que volver a iniciar sesión."),
        QStringLiteral("Cerrar sesión"), true);
    static_cast<DialogRedondeado *>(d.data())->abrir();
    const int r = co_await esperarCierre(d);
    if (d) d->deleteLater();
    // Cancelling ends here, and so does a page that disappeared while the question was open, since
    // the service is reached through it.
    if (r != QDialog::Accepted || !yo) co_return;
    // Bound while the page is known to exist, so nothing after the next wait has to go through yo
    // to reach the service.
    AuthService &auth = yo->app_.auth;
    try {
        co_await auth.logout();
    } catch (const std::exception &e) {
        // Only a failure is handled: after a successful logout this page does no navigation of its
        // own.
        if (yo)
            mostrarError(yo,
                         QStringLiteral("Error al cerrar sesión: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace qx
