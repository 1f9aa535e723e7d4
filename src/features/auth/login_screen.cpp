/*
 * Shows one of three stacked views: progress, the sign-in form, or cards of remembered companies.
 * vista() picks it from the loading flag, the account list and the form flag; handlers change
 * these members and then call mostrarVista() or refrescarFormulario() to bring the widgets into
 * line. Sign-ins run as detached coroutines that hold the page by QPointer, since it may go while
 * they wait, and suppress router redirects around authentication. Password and PIN routes both
 * call the same login service, fill the session and leave through irTrasLogin().
 */
#include "features/auth/login_screen.h"

#include "core/platform/clock.h"
#include "core/platform/escritorio.h"
#include "core/platform/fuentes.h"
#include "core/util/tareas.h"
#include "features/auth/dialog_crear_pin.h"
#include "features/auth/dialog_tipo_dispositivo.h"
#include "features/auth/dialogos_acceso.h"
#include "features/auth/tarjeta_empresa.h"
#include "sesion/router/rutas.h"
#include "shared/services/limite_intentos_pin.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qx {

// ---------------------------------------------------------------- small pieces

namespace {

// The product mark: a rounded square in the accent colour with "QX" in white.
class MarcaQX : public QWidget {
public:
    MarcaQX(int lado, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("marcaQX"));
        setFixedSize(lado, lado);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QXTheme::de(this).colores().primary);
        // Corner and text scale with the side, so one widget serves both views: side 64 gives a
        // radius of 16, side 48 a radius of 12.
        p.drawRoundedRect(QRectF(rect()), width() * 0.25, width() * 0.25);
        p.setPen(Qt::white);
        p.setFont(fuenteTitulo(width() * 0.36, 800));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("QX"));
    }
};

QString pieVersion(const QString &version) {
    return QStringLiteral("Quexal v") + version + QStringLiteral(" · by Fendral");
}

// A scroll area and, centred in it, a column of at most `ancho` logical pixels.
struct ColumnaDesplazable {
    QScrollArea *area;
    QWidget *columna;
};

// The column comes back empty, already in the area: what goes in it is built in place.
// Moving a finished page into a scroll area would work its style and sizes out for every
// widget before the page is even in the window, and again once it is.
ColumnaDesplazable columnaDesplazable(int ancho, QWidget *parent) {
    auto *area = crearDesplazamiento(nullptr, parent);
    area->setFocusPolicy(Qt::NoFocus);
    auto *lienzo = new QWidget;
    auto *h = new QHBoxLayout(lienzo);
    h->setContentsMargins(24, 24, 24, 24);
    // The canvas gets its layout before it goes into the area, as QScrollArea requires, and
    // belongs to the area from here on.
    area->setWidget(lienzo);
    area->viewport()->setAutoFillBackground(false);
    auto *columna = new QWidget(lienzo);
    columna->setMaximumWidth(ancho);
    h->addStretch();
    // The column's stretch of 100 against the spacers' 0 lets it grow to its maximum first, and
    // the spacers share the rest. With a maximum of 420 in a canvas 1000 wide, 952 remain inside
    // the margins and each side gets about 266.
    h->addWidget(columna, 100);
    h->addStretch();
    return {area, columna};
}

}  // namespace

// The "Recordar en este equipo" row: box, text and shield; a click anywhere toggles it.
class FilaRecordar : public QWidget {
public:
    explicit FilaRecordar(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("filaRecordar"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(150);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            progreso_ = v.toReal();
            update();
        });
    }
    void setMarcada(bool marcada, bool animar = true) {
        // refrescarFormulario() calls this on every refresh, so an unchanged value must not
        // restart the animation.
        if (marcada_ == marcada) return;
        marcada_ = marcada;
        anim_->stop();
        if (!animar) {
            progreso_ = marcada ? 1 : 0;
            update();
            return;
        }
        // Starts from what is drawn now, not from 0 or 1: a click while the box is at 0.4 turns it
        // back from 0.4 without a jump.
        anim_->setStartValue(progreso_);
        anim_->setEndValue(marcada ? 1.0 : 0.0);
        anim_->start();
    }
    bool marcada() const { return marcada_; }
    // The row does not toggle itself on a click. Its owner flips its own flag here and passes the
    // new value to setMarcada(), so the two cannot drift apart.
    std::function<void()> alPulsar;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        // A release outside the row does nothing, so a press can be taken back by dragging away.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && alPulsar)
            alPulsar();
    }
    void paintEvent(QPaintEvent *) override {
        const QXTheme &tema = QXTheme::de(this);
        const QColor acento = tema.colores().primary;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF caja(1, (height() - 20) / 2.0, 20, 20);
        QColor borde = tema.colores().outline;
        // A factor under 100 makes darker() return a lighter colour, so the outline is lightened
        // when oscuro() holds and darkened otherwise. The accent takes over once the animation is
        // past its half.
        p.setPen(QPen(progreso_ > 0.5 ? acento : borde.darker(tema.oscuro() ? 70 : 130), 1.5));
        p.setBrush(conOpacidad(acento, progreso_));
        p.drawRoundedRect(caja.adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
        if (progreso_ > 0) {
            p.setOpacity(progreso_);
            pintarIcono(p, Icono::Marca, caja.adjusted(3, 3, -3, -3), Qt::white);
            // Back to full opacity, or the text and shield below would fade along with the tick.
            p.setOpacity(1);
        }
        const QFont f = tema.fuente(EstiloTexto::BodyMedium);
        p.setFont(f);
        p.setPen(tema.colores().onSurface);
        const QString texto = QStringLiteral("Recordar en este equipo");
        const int x = 32;
        p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, texto);
        // The shield follows the measured text, so the measure must use the font the text was
        // painted with. A text 160 wide puts it at 32 + 160 + 8 = 200.
        const int xEscudo = x + QFontMetrics(f).horizontalAdvance(texto) + 8;
        const QColor colorEscudo = marcada_ ? acento : conOpacidad(tema.colores().onSurface, 0.4);
        pintarIcono(p, Icono::Escudo, QRectF(xEscudo, (height() - 18) / 2.0, 18, 18), colorEscudo);
    }

private:
    bool marcada_ = false;
    // What is drawn, from 0 (empty) to 1 (ticked). It lags behind marcada_ while the animation
    // runs.
    qreal progreso_ = 0;
    QVariantAnimation *anim_;
};

// ---------------------------------------------------------------- page

LoginScreen::LoginScreen(ContextoApp &app, RouterNotifier &notifier, QWidget *parent)
    : QWidget(parent), app_(app), notifier_(notifier) {
    setObjectName(QStringLiteral("LoginScreen"));
    version_ = QCoreApplication::applicationVersion();

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    vistas_ = new QStackedWidget(this);
    raiz->addWidget(vistas_);

    cargandoVista_ = new QWidget(vistas_);
    cargandoVista_->setObjectName(QStringLiteral("vistaCargando"));
    auto *c = new QVBoxLayout(cargandoVista_);
    c->addWidget(new IndicadorCircular(32, cargandoVista_), 0, Qt::AlignCenter);
    vistas_->addWidget(cargandoVista_);

    // Built up front although the progress view shows first: cargarCuentas(),
    // refrescarFormulario() and pedirPassword() use its widgets without checking that they exist.
    formulario_ = construirFormulario();
    vistas_->addWidget(formulario_);
    vistas_->setCurrentWidget(cargandoVista_);

    // Last in the constructor because a task starts at once: if the accounts come back without a
    // wait, mostrarVista() already runs inside this call.
    sinEsperar(cargarCuentas());
}

LoginScreen::~LoginScreen() = default;

// The view is derived from the state and not stored. Loading wins; the cards need at least one
// account and no request for the form; anything else is the form. With two accounts, "Añadir otra
// empresa" sets the flag and gives the form, and "Volver" clears it and gives the cards again.
LoginScreen::Vista LoginScreen::vista() const {
    if (cargando_) return Vista::Cargando;
    if (!cuentas_.empty() && !mostrarFormulario_) return Vista::Tarjetas;
    return Vista::Formulario;
}

QUrl LoginScreen::direccionRegistro(const QString &web) {
    const QString t = web.trimmed();
    // A blank setting gives an empty address, which the link's handler answers with a notice
    // instead of opening a browser.
    if (t.isEmpty()) return {};
    QUrl url = QUrl::fromUserInput(t);
    // An address without a page of its own is pointed at the registration page; one that already
    // names another path is kept as it is.
    if (url.path().isEmpty() || url.path() == QString(rutas::kInicio))
        url.setPath(QStringLiteral("/registro"));
    return url;
}

QCoro::Task<void> LoginScreen::cargarCuentas() {
    // From the co_await on, the page may be gone and this with it, so the code below goes through
    // yo.
    QPointer<LoginScreen> yo(this);
    DeviceAccountsService servicio(app_.preferencias, app_.claves);
    auto cuentas = co_await servicio.getCuentas();
    if (!yo) co_return;
    // Read before the flag is cleared: the first load may move the focus into the form, but a
    // reload after a company is deleted must not.
    const bool primera = yo->cargando_;
    yo->cuentas_ = std::move(cuentas);
    yo->cargando_ = false;
    yo->mostrarVista();
    // Focus once the page stands in the window (a page built hidden would lose it).
    if (primera && yo->cuentas_.empty()) {
        QPointer<QLineEdit> campo = yo->email_;
        // The zero timer waits for control to return to the event loop. The field is also the
        // timer's context object, so nothing runs if it is destroyed first.
        QTimer::singleShot(0, campo, [campo] {
            if (campo) campo->setFocus(Qt::OtherFocusReason);
        });
    }
}

void LoginScreen::mostrarVista() {
    switch (vista()) {
    case Vista::Cargando:
        vistas_->setCurrentWidget(cargandoVista_);
        break;
    case Vista::Formulario:
        refrescarFormulario();
        vistas_->setCurrentWidget(formulario_);
        break;
    case Vista::Tarjetas: {
        // The cards are rebuilt on each call. The new view is made current before the old one is
        // removed, so the stack does not fall back to another page in between.
        QWidget *nueva = construirTarjetas();
        vistas_->addWidget(nueva);
        vistas_->setCurrentWidget(nueva);
        if (tarjetas_) {
            vistas_->removeWidget(tarjetas_);
            tarjetas_->hide();
            // Deletion waits for the event loop, because the call may come from a click inside the
            // view being replaced.
            tarjetas_->deleteLater();
        }
        tarjetas_ = nueva;
        break;
    }
    }
}

void LoginScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Rebuilds when the window crosses between column and grid. Without the comparison, every step
    // of a resize would build all the cards anew.
    if (vista() == Vista::Tarjetas && tarjetas_ && rejillaConstruida_ != tarjetasEnRejilla())
        mostrarVista();
}

// ---------------------------------------------------------------- form view

QWidget *LoginScreen::construirFormulario() {
    const QXTheme &tema = QXTheme::de(this);
    const auto [area, marco] = columnaDesplazable(420, vistas_);
    area->setObjectName(QStringLiteral("vistaFormulario"));
    // Vertically centred when the window is tall enough.
    auto *v = new QVBoxLayout(marco);
    v->setContentsMargins(0, 0, 0, 0);
    v->addStretch();
    auto *columna = new QWidget(marco);
    columna->setObjectName(QStringLiteral("columnaFormulario"));
    auto *col = new QVBoxLayout(columna);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    volver_ = new QPushButton(icono(Icono::Atras, tema.colores().primary, 18),
                              QStringLiteral("Volver"), columna);
    volver_->setObjectName(QStringLiteral("botonVolver"));
    volver_->setProperty("qxVariante", QStringLiteral("texto"));
    volver_->setCursor(Qt::PointingHandCursor);
    connect(volver_, &QPushButton::clicked, this, [this] {
        mostrarFormulario_ = false;
        mostrarVista();
    });
    col->addWidget(volver_, 0, Qt::AlignLeft);
    col->addSpacing(16);

    col->addWidget(new MarcaQX(64, columna), 0, Qt::AlignHCenter);
    col->addSpacing(14);
    auto *nombre = crearEtiqueta(QStringLiteral("Quexal"), tema.fuente(EstiloTexto::DisplayMedium),
                                 columna, "tituloProducto");
    nombre->setAlignment(Qt::AlignCenter);
    col->addWidget(nombre);
    auto *lema = new EtiquetaTema(QStringLiteral("Gestión y facturación"),
                                  EtiquetaTema::secundario(), columna);
    lema->setFont(tema.fuente(EstiloTexto::BodyMedium));
    lema->setAlignment(Qt::AlignCenter);
    col->addWidget(lema);
    col->addSpacing(32);

    formularioCampos(columna, col);

    filaRecordar_ = new FilaRecordar(columna);
    filaRecordar_->alPulsar = [this] {
        // recordar_ is the value the sign-in reads; the row is told to follow it.
        recordar_ = !recordar_;
        filaRecordar_->setMarcada(recordar_);
    };
    col->addWidget(filaRecordar_);
    col->addSpacing(14);

    formularioError(columna, col);
    col->addSpacing(14);

    formularioAcciones(columna, col);

    v->addWidget(columna);
    v->addStretch();
    // Has to come after the three helpers above: it uses the field icons, the error box and the
    // registration link that they create.
    aplicarColores();
    return area;
}

// Email and password, each under its label.
void LoginScreen::formularioCampos(QWidget *columna, QVBoxLayout *col) {
    const QXTheme &tema = QXTheme::de(this);
    QFont fEtiqueta = tema.fuente(EstiloTexto::BodyMedium);
    fEtiqueta.setWeight(QFont::DemiBold);

    col->addWidget(crearEtiqueta(QStringLiteral("Email"), fEtiqueta, columna));
    col->addSpacing(6);
    email_ = new QLineEdit(columna);
    email_->setObjectName(QStringLiteral("campoEmail"));
    email_->setPlaceholderText(QStringLiteral("tu@empresa.com"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // Added with an empty icon; aplicarColores() fills it in and can then change it with the look.
    iconoEmail_ = email_->addAction(QIcon(), QLineEdit::LeadingPosition);
    email_->setMinimumHeight(44);
    // Return in either field and the button all lead to login(), so the checks for empty fields
    // and a sign-in under way are made there and not at each control.
    connect(email_, &QLineEdit::returnPressed, this, &LoginScreen::login);
    col->addWidget(email_);
    col->addSpacing(16);

    col->addWidget(crearEtiqueta(QStringLiteral("Contraseña"), fEtiqueta, columna));
    col->addSpacing(6);
    password_ = new QLineEdit(columna);
    password_->setObjectName(QStringLiteral("campoPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    password_->setPlaceholderText(QStringLiteral("••••••••"));
    iconoCandado_ = password_->addAction(QIcon(), QLineEdit::LeadingPosition);
    ojo_ = password_->addAction(QIcon(), QLineEdit::TrailingPosition);
    ojo_->setObjectName(QStringLiteral("accionOjo"));
    connect(ojo_, &QAction::triggered, this, [this] {
        passwordVisible_ = !passwordVisible_;
        password_->setEchoMode(passwordVisible_ ? QLineEdit::Normal : QLineEdit::Password);
        // Also swaps the eye for its struck-through form, since the icon depends on
        // passwordVisible_.
        aplicarColores();
    });
    password_->setMinimumHeight(44);
    connect(password_, &QLineEdit::returnPressed, this, &LoginScreen::login);
    col->addWidget(password_);
    col->addSpacing(14);
}

// The error box, hidden until a sign-in fails.
void LoginScreen::formularioError(QWidget *columna, QVBoxLayout *col) {
    const QXTheme &tema = QXTheme::de(this);
    cajaError_ = new QFrame(columna);
    cajaError_->setObjectName(QStringLiteral("cajaError"));
    const QColor err = tema.colores().error;
    auto *filaError = new QHBoxLayout(cajaError_);
    filaError->setContentsMargins(12, 10, 12, 10);
    filaError->setSpacing(10);
    filaError->addWidget(vistaIcono(Icono::AvisoCirculo, err, 20, cajaError_), 0, Qt::AlignTop);
    textoError_ = new EtiquetaTema(QString(), EtiquetaTema::error(), cajaError_);
    textoError_->setObjectName(QStringLiteral("textoError"));
    textoError_->setWordWrap(true);
    textoError_->setFont(tema.fuente(EstiloTexto::BodyMedium));
    filaError->addWidget(textoError_, 1);
    col->addWidget(cajaError_);
    // From here on refrescarFormulario() decides its visibility, by whether error_ holds a text.
    cajaError_->hide();
}

// The sign-in button, the registration link and the version line.
void LoginScreen::formularioAcciones(QWidget *columna, QVBoxLayout *col) {
    const QXTheme &tema = QXTheme::de(this);
    entrar_ = new QPushButton(QStringLiteral("Entrar"), columna);
    entrar_->setObjectName(QStringLiteral("botonEntrar"));
    entrar_->setMinimumHeight(48);
    entrar_->setCursor(Qt::PointingHandCursor);
    QFont fBoton = tema.fuente(EstiloTexto::BodyLarge);
    fBoton.setBold(true);
    entrar_->setFont(fBoton);
    connect(entrar_, &QPushButton::clicked, this, &LoginScreen::login);
    // A child of the button but in no layout, so refrescarFormulario() has to place it by hand.
    girandoEntrar_ = new IndicadorCircular(20, entrar_);
    girandoEntrar_->setObjectName(QStringLiteral("indicadorEntrar"));
    girandoEntrar_->setColor(Qt::white);
    girandoEntrar_->hide();
    col->addWidget(entrar_);
    col->addSpacing(20);

    auto *registro = new QLabel(columna);
    registro_ = registro;
    registro->setObjectName(QStringLiteral("enlaceRegistro"));
    registro->setTextFormat(Qt::RichText);
    registro->setAlignment(Qt::AlignCenter);
    registro->setFont(tema.fuente(EstiloTexto::BodyMedium));
    connect(registro, &QLabel::linkActivated, this, [this] {
        // The link's href is just a marker. The address is worked out at each click, so it follows
        // the setting's present value.
        const QUrl url = direccionRegistro(app_.ajustes.webRegistro);
        // Without a registration page the link still answers: accounts come from support.
        if (!url.isValid() || url.isEmpty())
            mostrarAviso(QString::fromUtf8(kSinRegistro));
        else if (!escritorio().abrir(url))
            mostrarAviso(QStringLiteral("No se pudo abrir el navegador. La página de registro "
                                        "es ") +
                         url.toString());
    });
    col->addWidget(registro);
    col->addSpacing(28);

    auto *pie = new EtiquetaTema(
        pieVersion(version_),
        [](const QXTheme &t) { return t.colorTexto(EstiloTexto::LabelSmall); }, columna);
    pie->setObjectName(QStringLiteral("pieVersion"));
    pie->setFont(tema.fuente(EstiloTexto::LabelSmall));
    pie->setAlignment(Qt::AlignCenter);
    col->addWidget(pie);
}

void LoginScreen::aplicarColores() {
    const QXTheme &tema = QXTheme::de(this);
    // Remembered so that changeEvent() can tell a new look from a repeated event; the two are
    // compared by address.
    temaColores_ = &tema;
    const QColor tenue = tema.colores().onSurfaceVariant;
    iconoEmail_->setIcon(icono(Icono::Sobre, tenue));
    iconoCandado_->setIcon(icono(Icono::Candado, tenue));
    ojo_->setIcon(icono(passwordVisible_ ? Icono::OjoTachado : Icono::Ojo, tenue));
    const QColor err = tema.colores().error;
    // The selector names this one frame, so its border and background do not spread to the icon
    // and label inside. HexArgb keeps the opacity, which the default colour name would drop.
    cajaError_->setStyleSheet(
        QStringLiteral(
            "QFrame#cajaError { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(conOpacidad(err, 0.10).name(QColor::HexArgb),
                 conOpacidad(err, 0.30).name(QColor::HexArgb)));
    // Rich text carries its colours inside the markup, so the whole text is written again for each
    // look.
    registro_->setText(
        QStringLiteral(
            "<span style=\"color:%1\">¿No tienes cuenta? </span>"
            "<a href=\"registro\" style=\"color:%2; text-decoration: underline;\">Regístrate</a>")
            .arg(tema.colores().onSurfaceVariant.name(), tema.colores().primary.name()));
}

void LoginScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if ((event->type() != QEvent::PaletteChange && event->type() != QEvent::StyleChange) || !ojo_)
        return;
    // The page gets these too when it is put into the window: only a new look calls for
    // new colours.
    if (&QXTheme::de(this) == temaColores_) return;
    aplicarColores();
    // The cards view draws with the look's colours too.
    if (vista() == Vista::Tarjetas) mostrarVista();
}

void LoginScreen::refrescarFormulario() {
    // Without remembered companies there is no cards view to go back to.
    volver_->setVisible(!cuentas_.empty());
    filaRecordar_->setMarcada(recordar_);
    cajaError_->setVisible(error_.has_value());
    textoError_->setText(error_.value_or(QString()));
    entrar_->setEnabled(!ocupado_);
    // The label is emptied so that the progress indicator stands alone in the button.
    entrar_->setText(ocupado_ ? QString() : QStringLiteral("Entrar"));
    girandoEntrar_->setVisible(ocupado_);
    // Centred at the button's present size: in a button of 420 by 48, an indicator of 20 goes to
    // (200, 14).
    if (ocupado_)
        girandoEntrar_->move((entrar_->width() - girandoEntrar_->width()) / 2,
                             (entrar_->height() - girandoEntrar_->height()) / 2);
}

void LoginScreen::setOcupado(bool ocupado) {
    // Lets callers clear the flag again at the end of a sign-in without rebuilding the cards for
    // nothing.
    if (ocupado_ == ocupado) return;
    ocupado_ = ocupado;
    refrescarFormulario();
    // The cards body is chosen when it is built, so the view is rebuilt to swap the cards for the
    // progress indicator or back.
    if (vista() == Vista::Tarjetas) mostrarVista();
}

// ---------------------------------------------------------------- cards view

QWidget *LoginScreen::construirTarjetas() {
    const bool rejilla = tarjetasEnRejilla();
    // Kept for resizeEvent(), which compares it with what the window's size now calls for.
    rejillaConstruida_ = rejilla;
    // Each piece is built in its place under the page, so that none of it is moved (and its
    // style worked out again) once built.
    QWidget *vista = nullptr;
    if (rejilla) {
        // Header and footer fixed; the grid takes the height between them and scrolls.
        vista = new QWidget(vistas_);
        auto *v = new QVBoxLayout(vista);
        v->setContentsMargins(32, 32, 32, 20);
        v->setSpacing(24);
        v->addWidget(cabeceraTarjetas(vista));
        auto *area = crearDesplazamiento(nullptr, vista);
        area->setObjectName(QStringLiteral("desplazamientoRejilla"));
        auto *lienzo = new QWidget;
        auto *h = new QHBoxLayout(lienzo);
        h->setContentsMargins(0, 0, 0, 0);
        area->setWidget(lienzo);
        area->viewport()->setAutoFillBackground(false);
        QWidget *cuerpo = cuerpoTarjetas(rejilla, lienzo);
        // Comes to 928: four widths of 220 and the three gaps of 16 between them. In a wider
        // window the stretches on both sides take the rest.
        cuerpo->setMaximumWidth(4 * 220 + 3 * 16);
        h->addStretch();
        h->addWidget(cuerpo, 100, Qt::AlignTop);
        h->addStretch();
        v->addWidget(area, 1);
        v->addWidget(pieTarjetas(vista));
    } else {
        // In a narrow window the header, cards and footer scroll together as one column, unlike
        // the grid.
        const auto [area, columna] = columnaDesplazable(460, vistas_);
        auto *v = new QVBoxLayout(columna);
        v->setContentsMargins(0, 8, 0, 8);
        v->setSpacing(24);
        v->addWidget(cabeceraTarjetas(columna));
        v->addWidget(cuerpoTarjetas(rejilla, columna));
        v->addWidget(pieTarjetas(columna));
        v->addStretch();
        vista = area;
    }
    vista->setObjectName(QStringLiteral("vistaTarjetas"));
    return vista;
}

// The mark, "Selecciona tu empresa" and the hint under it.
QWidget *LoginScreen::cabeceraTarjetas(QWidget *parent) {
    const QXTheme &tema = QXTheme::de(this);
    auto *cabecera = new QWidget(parent);
    auto *cab = new QVBoxLayout(cabecera);
    cab->setContentsMargins(0, 0, 0, 0);
    cab->setSpacing(6);
    cab->addWidget(new MarcaQX(48, cabecera), 0, Qt::AlignHCenter);
    cab->addSpacing(8);
    auto *titulo = crearEtiqueta(QStringLiteral("Selecciona tu empresa"),
                                 tema.fuente(EstiloTexto::TitleLarge), cabecera, "tituloTarjetas");
    titulo->setAlignment(Qt::AlignCenter);
    cab->addWidget(titulo);
    auto *sub = new EtiquetaTema(QStringLiteral("Mantén pulsado para eliminar"),
                                 EtiquetaTema::secundario(), cabecera);
    sub->setFont(tema.fuente(EstiloTexto::BodyMedium));
    sub->setAlignment(Qt::AlignCenter);
    cab->addWidget(sub);
    return cabecera;
}

// The companies' cards, or a progress indicator while a sign-in is under way.
QWidget *LoginScreen::cuerpoTarjetas(bool rejilla, QWidget *parent) {
    auto *cuerpo = new QWidget(parent);
    // No cards are built while busy, so a second company cannot be picked during a sign-in.
    if (ocupado_) {
        cuerpo->setMinimumHeight(120);
        auto *l = new QVBoxLayout(cuerpo);
        auto *ind = new IndicadorCircular(32, cuerpo);
        ind->setObjectName(QStringLiteral("indicadorTarjetas"));
        l->addWidget(ind, 0, Qt::AlignCenter);
        return cuerpo;
    }
    cuerpo->setObjectName(QStringLiteral("rejillaTarjetas"));
    auto *disp = new DisposicionTarjetas(rejilla, cuerpo);
    QPointer<LoginScreen> yo(this);
    for (const auto &c : cuentas_) {
        // The callbacks hold a copy of the account, because a reload replaces cuentas_. The
        // coroutines they start take their arguments by value, so these go on when the card itself
        // is deleted by a rebuild.
        auto *t = new TarjetaEmpresa(
            c,
            [yo, c] {
                if (yo) sinEsperar(loginConCuenta(yo, yo->app_, yo->notifier_, c));
            },
            [yo, c] {
                if (yo) sinEsperar(confirmarEliminar(yo, yo->app_, c));
            },
            cuerpo);
        disp->addWidget(t);
    }
    return cuerpo;
}

// "Añadir otra empresa" and the version line.
QWidget *LoginScreen::pieTarjetas(QWidget *parent) {
    const QXTheme &tema = QXTheme::de(this);
    auto *pie = new QWidget(parent);
    auto *p = new QVBoxLayout(pie);
    p->setContentsMargins(0, 0, 0, 0);
    p->setSpacing(8);
    auto *anadir = new QPushButton(icono(Icono::Mas, tema.colores().primary),
                                   QStringLiteral("Añadir otra empresa"), pie);
    anadir->setObjectName(QStringLiteral("botonAnadirEmpresa"));
    anadir->setProperty("qxVariante", QStringLiteral("texto"));
    anadir->setCursor(Qt::PointingHandCursor);
    connect(anadir, &QPushButton::clicked, this, [this] {
        // The accounts stay loaded; the flag alone makes vista() prefer the form over the cards.
        mostrarFormulario_ = true;
        mostrarVista();
    });
    p->addWidget(anadir, 0, Qt::AlignHCenter);
    auto *version = new EtiquetaTema(
        pieVersion(version_),
        [](const QXTheme &t) { return t.colorTexto(EstiloTexto::LabelSmall); }, pie);
    version->setObjectName(QStringLiteral("pieVersion"));
    version->setFont(tema.fuente(EstiloTexto::LabelSmall));
    version->setAlignment(Qt::AlignCenter);
    p->addWidget(version);
    return pie;
}

// ---------------------------------------------------------------- form sign-in

void LoginScreen::login() {
    sinEsperar(ejecutarLogin(QPointer<LoginScreen>(this), app_, notifier_));
}

void LoginScreen::irTrasLogin(ContextoApp &app, const QXUser &usuario) {
    // A provider account not yet tied to a company has to register one first; any other user goes
    // to the start page.
    app.router.go(usuario.esProveedor && usuario.empresaId.empty()
                      ? QString(rutas::kRegistroEmpresa)
                      : QString(rutas::kInicio));
}

QCoro::Task<void> LoginScreen::ejecutarLogin(QPointer<LoginScreen> yo, ContextoApp &app,
                                             RouterNotifier &notifier) {
    // Return and the button can both fire, so a second call stops here while the first is still at
    // work.
    if (!yo || yo->ocupado_) co_return;
    // Both texts are copied before any wait, so later edits do not affect this sign-in. The email
    // is trimmed, but the password is not, as its spaces may be part of it.
    const std::string email = yo->email_->text().trimmed().toStdString();
    const std::string password = yo->password_->text().toStdString();
    if (email.empty() || password.empty()) co_return;
    yo->error_.reset();
    yo->setOcupado(true);
    // pasosLogin() fills the session before it shows its dialogs. A redirect at that moment could
    // take the page away before the role and PIN are asked for.
    notifier.setSuppressRedirect(true);
    try {
        co_await pasosLogin(yo, app, email, password, yo->recordar_);
    } catch (const std::exception &e) {
        if (yo) {
            // Set before setOcupado(false), whose refresh is what puts the text on the screen.
            yo->error_ = QStringLiteral("Error al iniciar sesión: ") + QString::fromUtf8(e.what());
            yo->setOcupado(false);
        }
    }
    // Runs after success, after a caught error and when the page has gone, so it does not depend
    // on yo; left set, the flag would hold back later redirects too.
    notifier.setSuppressRedirect(false);
    // A failed sign-in has already cleared the flag; this covers the paths that return without
    // doing so.
    if (yo && yo->ocupado_) yo->setOcupado(false);
}

QCoro::Task<void> LoginScreen::pasosLogin(QPointer<LoginScreen> yo, ContextoApp &app,
                                          std::string email, std::string password, bool recordar) {
    const LoginResult r = co_await app.auth.login(email, password);
    if (!yo) co_return;
    // An answer with an error counts as a failure even if it also carries a user.
    if (!r.user || r.error) {
        yo->error_ =
            r.error ? QString::fromStdString(*r.error) : QStringLiteral("Usuario no encontrado.");
        yo->setOcupado(false);
        co_return;
    }
    // The session is filled before irTrasLogin() changes the route, so the next page finds its
    // user there.
    app.sesion.currentUser = r.user;
    if (r.tenantConfig) app.sesion.tenantConfig = *r.tenantConfig;
    {
        // The full password ends the count of a remembered card's PIN (and gives a locked
        // card its password back).
        DeviceAccountsService servicio(app.preferencias, app.claves);
        // Skipped when there are no failed PIN tries on record.
        if (servicio.estadoPin(email, Clock::actual().now()).fallos > 0) {
            try {
                co_await servicio.desbloquearPin(email, password);
            } catch (const ErrorCifrado &) {
                // The card stays locked: the sign-in itself goes on.
            }
        }
        if (!yo) co_return;
    }

    if (recordar) {
        const auto rol = co_await mostrarDialogoTipo(yo);
        if (!yo) co_return;
        // Skipping the role leaves the computer unremembered, but the sign-in still goes on below.
        if (rol) {
            // Without a company configuration the email stands in as the card's name.
            const std::string nombre = r.tenantConfig ? r.tenantConfig->nombreEmpresa : email;
            const QString nombreDialogo = QString::fromStdString(nombre);
            const auto pin = co_await mostrarDialogoCrearPin(yo, nombreDialogo);
            if (!yo) co_return;
            // Nothing is stored until both the role and the PIN are given, so cancelling either
            // dialog leaves no half-made card.
            if (pin) {
                CuentaGuardada cuenta;
                cuenta.email = email;
                cuenta.empresaId = r.user->empresaId;
                cuenta.nombreEmpresa = nombre;
                if (r.tenantConfig) cuenta.logoUrl = r.tenantConfig->logoUrl;
                cuenta.rol = *rol;
                DeviceAccountsService servicio(app.preferencias, app.claves);
                co_await servicio.guardarCuenta(cuenta, password);
                const std::string textoPin = pin->toStdString();
                co_await servicio.guardarPin(email, textoPin);
            }
        }
    }
    if (!yo) co_return;
    irTrasLogin(app, *r.user);
}

// ---------------------------------------------------------------- quick sign-in

void LoginScreen::mostrarAviso(const QString &texto) { mostrarError(this, texto); }

QCoro::Task<LoginScreen::SalidaPin>
LoginScreen::mostrarDialogoPinVerificar(QWidget *contexto, ContextoApp &app,
                                        const CuentaGuardada &cuenta) {
    // Shared between the check, which writes it, and this coroutine, which reads it once the
    // dialog has closed. It starts as Cancelado, the answer when the dialog is closed without a
    // try.
    auto salida = std::make_shared<SalidaPin>(SalidaPin::Cancelado);
    auto mensaje = std::make_shared<QString>();
    ParametrosDialogPin p;
    p.longitud = 4;
    p.titulo = QString::fromStdString(cuenta.nombreEmpresa);
    p.cabecera = new LogoOInicial(cuenta, 52);
    // Plain pointers into the application's context, which has to outlive the dialog.
    Preferencias *prefs = &app.preferencias;
    ClavesCarpetaDatos *claves = app.claves;
    const std::string email = cuenta.email;
    // A locked PIN ends the dialog as a right one does: the caller asks for the password.
    p.verificar = [prefs, claves, email, salida, mensaje](QString pin) -> QCoro::Task<bool> {
        // Copied into the coroutine's frame before its first wait: captures belong to the closure,
        // and the results are written after the wait.
        const auto s = salida;
        const auto m = mensaje;
        DeviceAccountsService servicio(*prefs, claves);
        std::string tecleado = pin.toStdString();
        using R = DeviceAccountsService::ResultadoPin;
        // A wrong PIN is also recorded as Cancelado: if the user then gives up, the caller sees a
        // plain cancel. The message carries the waiting time, or is empty when there is none.
        const auto c =
            co_await servicio.comprobarPin(email, std::move(tecleado), Clock::actual().now());
        *s = c.resultado == R::Correcto    ? SalidaPin::Correcto
             : c.resultado == R::Bloqueado ? SalidaPin::Bloqueado
                                           : SalidaPin::Cancelado;
        *m = c.esperaSeg > 0 ? LimiteIntentosPin::textoEspera(c.esperaSeg) : QString();
        // True for a right PIN and for a locked one; false marks a failed try.
        co_return *s != SalidaPin::Cancelado;
    };
    p.mensajeError = [mensaje] { return *mensaje; };
    p.onExito = [](QDialog *d) { d->accept(); };
    co_await showPinDialog(contexto, std::move(p));
    co_return *salida;
}

void LoginScreen::pedirPassword(const CuentaGuardada &cuenta) {
    // The flag comes first, because with accounts present vista() would otherwise choose the cards
    // and hide the form.
    mostrarFormulario_ = true;
    email_->setText(QString::fromStdString(cuenta.email));
    password_->clear();
    error_ = QString::fromUtf8(kPinBloqueado);
    mostrarVista();
    // After mostrarVista(), since the field can take the focus properly only once its view is the
    // current one.
    password_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> LoginScreen::loginConCuenta(QPointer<LoginScreen> yo, ContextoApp &app,
                                              RouterNotifier &notifier, CuentaGuardada cuenta) {
    if (!yo || yo->ocupado_) co_return;
    DeviceAccountsService servicio(app.preferencias, app.claves);
    // A card that is already locked goes straight to the password form, without asking for a PIN
    // that could not help.
    if (servicio.estadoPin(cuenta.email, Clock::actual().now()).bloqueado) {
        yo->pedirPassword(cuenta);
        co_return;
    }
    const SalidaPin salida = co_await mostrarDialogoPinVerificar(yo, app, cuenta);
    if (!yo) co_return;
    // The tries made in the dialog may have locked the card just now, which leads to the same
    // form.
    if (salida == SalidaPin::Bloqueado) {
        yo->pedirPassword(cuenta);
        co_return;
    }
    if (salida != SalidaPin::Correcto) co_return;
    // The PIN is checked on this device and gives access to the stored password; the service is
    // then asked with that password as in the form.
    const auto password = co_await servicio.getPassword(cuenta.email);
    if (!yo) co_return;
    if (!password) {
        yo->mostrarAviso(
            QStringLiteral("No se encontró la contraseña guardada. Inicia sesión manualmente."));
        co_return;
    }
    // Set after the PIN dialog, so the cards stay in view behind it. The rebuild this causes
    // deletes the pressed card, but the account lives in this frame.
    yo->setOcupado(true);
    notifier.setSuppressRedirect(true);
    try {
        const LoginResult r = co_await app.auth.login(cuenta.email, *password);
        // If the page went away during the call, the answer is dropped and the session stays as it
        // was.
        if (yo) {
            if (!r.user || r.error) {
                // Cleared before the notice, so the cards are back when the user reads it.
                yo->setOcupado(false);
                yo->mostrarAviso(
                    QStringLiteral("No se pudo conectar con las credenciales guardadas.\n"
                                   "Usa \"Añadir otra empresa\" para volver a iniciar sesión."));
            } else {
                app.sesion.currentUser = r.user;
                if (r.tenantConfig) {
                    app.sesion.tenantConfig = *r.tenantConfig;
                    // Brings the card's name and logo up to date with the company's present ones,
                    // for the next time the cards are shown.
                    CuentaGuardada refrescada =
                        cuenta.copyWith(r.tenantConfig->nombreEmpresa, r.tenantConfig->logoUrl);
                    co_await servicio.actualizarMeta(std::move(refrescada));
                }
                // Checked again, as the page may have gone while the card was being updated.
                if (yo) irTrasLogin(app, *r.user);
            }
        }
    } catch (const std::exception &e) {
        if (yo) {
            yo->setOcupado(false);
            yo->mostrarAviso(QStringLiteral("Error de conexión: ") + QString::fromUtf8(e.what()));
        }
    }
    // Reached whether the sign-in worked, failed or threw a standard exception, so redirects do
    // not stay suppressed.
    notifier.setSuppressRedirect(false);
    if (yo && yo->ocupado_) yo->setOcupado(false);
}

QCoro::Task<void> LoginScreen::confirmarEliminar(QPointer<LoginScreen> yo, ContextoApp &app,
                                                 CuentaGuardada cuenta) {
    if (!yo) co_return;
    const QString nombre = QString::fromStdString(cuenta.nombreEmpresa);
    const bool si = co_await confirmarEliminarEmpresa(yo, nombre);
    // Nothing is removed without a clear yes, nor if the page closed while the question was open.
    if (!si || !yo) co_return;
    DeviceAccountsService servicio(app.preferencias, app.claves);
    co_await servicio.eliminarCuenta(cuenta.email);
    if (!yo) co_return;
    // The list is read again from the store rather than edited here; the reload also shows the
    // view that fits what is left.
    co_await yo->cargarCuentas();
    if (yo && yo->cuentas_.empty()) {
        // With the last company gone vista() gives the form anyway. Clearing the flag keeps an old
        // request for the form from hiding the cards once there are accounts again.
        yo->mostrarFormulario_ = false;
        yo->mostrarVista();
    }
}

}  // namespace qx
