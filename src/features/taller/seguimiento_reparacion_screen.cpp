/*
 * Shows a client the state of one repair or order, after checking a phone number, and lets them
 * accept a pending budget. The constructor starts cargar, which checks that the record exists;
 * verificar then fetches it with the phone and stores it in vista_. Control returns to
 * mostrarEstado after these steps, and it picks the error, the phone form or the record from
 * error_ and verificado_. Accepting runs through confirmarAceptacion and aplicarAceptacion, which
 * change vista_ and redraw. Coroutines hold a QPointer to the page and stop after a wait if it has
 * been destroyed.
 */
#include "features/taller/seguimiento_reparacion_screen.h"

#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "features/taller/taller_card.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/miniatura_foto.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qx {

namespace {

// The page's teal and green, deep enough for white text on them and for text on white.
const QColor kTealSeguimiento = QColor::fromRgba(0xFF0F766E);
// The same values are also written as hex literals in the style sheets below (#047857 is this
// green, #0F766E the teal), so a change here has to be made there too.
const QColor kVerdeSeguimiento = QColor::fromRgba(0xFF047857);
const QColor kGrisSeguimiento = QColor::fromRgba(0xFF4B5563);
const QColor kTextoSeguimiento = QColor::fromRgba(0xFF111827);
const QColor kBordeSeguimiento = QColor::fromRgba(0xFFE5E7EB);
const QColor kRojoSeguimiento = QColor::fromRgba(0xFFDC2626);

// The page's own look, whatever the program's theme.
QString estiloPaginaSeguimiento() {
    // The rules find their widgets by object name, starting from the name the constructor sets.
    // Renaming tarjetaSeguimiento, continuarSeguimiento or aceptarPresupuesto in the code without
    // changing it here drops the style with no error.
    return QStringLiteral(
               "#seguimientoReparacion { background: #F8FAFC; }"
               "#seguimientoReparacion QScrollArea, #seguimientoReparacion #lienzoSeguimiento"
               " { background: #F8FAFC; border: none; }"
               "#seguimientoReparacion QLabel { color: %1; background: transparent; }"
               "#seguimientoReparacion #tarjetaSeguimiento { background: white;"
               " border: 1px solid #E5E7EB; border-radius: 14px; }"
               "#seguimientoReparacion QLineEdit { background: white; color: %1;"
               " border: 1px solid #D1D5DB; border-radius: 12px; padding: 12px 12px 12px 6px;"
               " font-size: 16px; }"
               "#seguimientoReparacion QLineEdit:focus { border: 2px solid #0F766E; }"
               "#seguimientoReparacion QPushButton#continuarSeguimiento,"
               " #seguimientoReparacion QPushButton#aceptarPresupuesto { color: white;"
               " border: none; border-radius: 12px; padding: 14px; font-size: 15px;"
               " font-weight: 700; }"
               "#seguimientoReparacion QPushButton#continuarSeguimiento { background: #0F766E; }"
               "#seguimientoReparacion QPushButton#continuarSeguimiento:disabled"
               " { background: #5EB8B0; }"
               "#seguimientoReparacion QPushButton#aceptarPresupuesto { background: #047857; }"
               "#seguimientoReparacion QPushButton#aceptarPresupuesto:disabled"
               " { background: #34A37F; }")
        .arg(kTextoSeguimiento.name());
}

// Returns a style fragment that ends in a semicolon, so a caller can append further properties, as
// buildError does with a colour.
QString cabeceraFuenteSeguimiento(int px) {
    return QStringLiteral("font-family: \"%1\"; font-weight: 700; font-size: %2px;")
        .arg(familias::spaceGrotesk)
        .arg(px);
}

QLabel *textoSeguimiento(const QString &texto, const QString &estilo, QWidget *padre) {
    auto *l = new QLabel(texto, padre);
    l->setStyleSheet(estilo);
    l->setWordWrap(true);
    return l;
}

QWidget *cuadroIconoSeguimiento(Icono icono, const QColor &color, int lado, QWidget *padre) {
    auto *marco = new QFrame(padre);
    marco->setObjectName(QStringLiteral("cuadroIconoSeguimiento"));
    marco->setFixedSize(lado, lado);
    // The selector names the frame, so the tint and the rounded corners do not spread to the icon
    // inside it. Sizes follow from the side: 64 gives a radius of 16 and an icon of 32, and 44
    // gives 11 and 22.
    marco->setStyleSheet(
        QStringLiteral("#cuadroIconoSeguimiento { background: %1; border-radius: %2px; }")
            .arg(conOpacidad(color, 0.12).name(QColor::HexArgb))
            .arg(lado / 4));
    auto *l = new QVBoxLayout(marco);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(vistaIcono(icono, color, lado / 2, marco), 0, Qt::AlignCenter);
    return marco;
}

// A scrollable page with its column centred, at most `ancho` wide, `margen` around.
QScrollArea *columnaSeguimiento(int ancho, int margen, QVBoxLayout *&columna, QWidget *padre) {
    // Hands back the scroll area and, through the reference columna, the layout that callers fill.
    // The canvas is created without a parent because setWidget makes the scroll area its owner.
    auto *scroll = crearDesplazamiento(nullptr, padre, Desplazamiento::libre);
    auto *lienzo = new QWidget;
    lienzo->setObjectName(QStringLiteral("lienzoSeguimiento"));
    auto *fuera = new QHBoxLayout(lienzo);
    fuera->setContentsMargins(margen, margen, margen, margen);
    auto *interior = new QWidget(lienzo);
    interior->setMaximumWidth(ancho);
    columna = new QVBoxLayout(interior);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(14);
    fuera->addStretch();
    // The column has stretch 1 and the sides have 0, so it takes the width first, up to its
    // maximum, and the sides share what is left. On a narrow window it shrinks with the page.
    fuera->addWidget(interior, 1);
    fuera->addStretch();
    scroll->setWidget(lienzo);
    return scroll;
}

// A card (`_Tarjeta`): white, light border, rounded, faint shadow, a small grey heading.
QFrame *tarjetaSeguimiento(Icono icono, const QString &titulo, QVBoxLayout *&cuerpo,
                           QWidget *padre) {
    // The caller receives the card and, through cuerpo, the layout under its heading. cuerpo is
    // overwritten on each call, and tarjetasRegistro builds on that.
    auto *t = new QFrame(padre);
    t->setObjectName(QStringLiteral("tarjetaSeguimiento"));
    t->setProperty("titulo", titulo);
    auto *sombra = new QGraphicsDropShadowEffect(t);
    sombra->setBlurRadius(12);
    sombra->setOffset(0, 2);
    sombra->setColor(QColor(0, 0, 0, 18));
    t->setGraphicsEffect(sombra);
    cuerpo = new QVBoxLayout(t);
    cuerpo->setContentsMargins(16, 14, 16, 16);
    cuerpo->setSpacing(8);
    auto *cabeza = new QHBoxLayout;
    cabeza->setSpacing(6);
    cabeza->addWidget(vistaIcono(icono, kGrisSeguimiento, 16, t));
    cabeza->addWidget(textoSeguimiento(
        titulo, QStringLiteral("color: #4B5563; font-size: 12px; font-weight: 600;"), t));
    cabeza->addStretch();
    cuerpo->addLayout(cabeza);
    return t;
}

// A row (`_Fila`): the label in grey in a 130 wide column, the value beside it.
QWidget *filaSeguimiento(const QString &etiqueta, const QString &valor, QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto *e = textoSeguimiento(etiqueta, QStringLiteral("color: #4B5563; font-size: 14px;"), w);
    // The fixed width lines the values up from row to row, and the top alignment keeps the label
    // beside the first line when a long value wraps.
    e->setFixedWidth(130);
    l->addWidget(e, 0, Qt::AlignTop);
    auto *v = textoSeguimiento(
        valor, QStringLiteral("color: #111827; font-size: 14px; font-weight: 500;"), w);
    v->setObjectName(QStringLiteral("valorFila"));
    l->addWidget(v, 1);
    return w;
}

// The state chip (`_ChipEstado`): a pill tinted with the state's colour, a dot, the label.
QWidget *chipEstadoSeguimiento(const QString &etiqueta, const QColor &color, QWidget *padre) {
    auto *chip = new QFrame(padre);
    chip->setObjectName(QStringLiteral("chipEstado"));
    chip->setStyleSheet(
        QStringLiteral("#chipEstado { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(conOpacidad(color, 0.10).name(QColor::HexArgb),
                 conOpacidad(color, 0.35).name(QColor::HexArgb)));
    auto *l = new QHBoxLayout(chip);
    l->setContentsMargins(12, 6, 14, 6);
    l->setSpacing(8);
    auto *punto = new QLabel(chip);
    punto->setFixedSize(8, 8);
    punto->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
    l->addWidget(punto);
    // The text colour is worked out against what is really behind it: the 10% tint laid over
    // white, not the pure state colour. If the chip's background opacity changes, the 0.10 here
    // has to follow.
    auto *t = textoSeguimiento(
        QStringLiteral("Estado: ") + etiqueta,
        QStringLiteral("color: %1; font-size: 14px; font-weight: 700;")
            .arg(legibleSobre(color, pintadoSobre(Qt::white, conOpacidad(color, 0.10))).name()),
        chip);
    t->setObjectName(QStringLiteral("textoEstado"));
    // Wrapping is turned off again because the chip is to be as wide as its single line; the
    // Maximum policy below keeps it from stretching across the column.
    t->setWordWrap(false);
    l->addWidget(t);
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

// The success banner (`_BannerExito`).
QWidget *bannerExitoSeguimiento(QWidget *padre) {
    auto *b = new QFrame(padre);
    b->setObjectName(QStringLiteral("bannerExito"));
    b->setStyleSheet(QStringLiteral("#bannerExito { background: %1; border: 1px solid %2;"
                                    " border-radius: 14px; }")
                         .arg(conOpacidad(kVerdeSeguimiento, 0.10).name(QColor::HexArgb),
                              conOpacidad(kVerdeSeguimiento, 0.45).name(QColor::HexArgb)));
    auto *l = new QHBoxLayout(b);
    l->setContentsMargins(14, 12, 14, 12);
    l->setSpacing(12);
    l->addWidget(vistaIcono(Icono::MarcaCirculo, kVerdeSeguimiento, 28, b), 0, Qt::AlignTop);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(
        textoSeguimiento(QStringLiteral("¡Presupuesto aceptado!"),
                         QStringLiteral("color: #047857; font-size: 15px; font-weight: 700;"), b));
    textos->addWidget(textoSeguimiento(QStringLiteral("El taller ha recibido su confirmación."),
                                       QStringLiteral("color: #065F46; font-size: 13px;"), b));
    l->addLayout(textos, 1);
    return b;
}

// Returns true for an accepted dialog alone, so cancelling or closing it counts as no. Nothing is
// sent from here; confirmarAceptacion does that with the answer.
QCoro::Task<bool> preguntarAceptacionSeguimiento(QWidget *padre) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoAceptarPresupuesto"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The page keeps its own light look in either theme, and so does its dialog.
    d->fijarRelleno(Qt::white);
    d->setStyleSheet(QStringLiteral("QLabel { color: %1; } QPushButton#cancelarAceptacion"
                                    " { color: %2; background: transparent; border: none; }")
                         .arg(kTextoSeguimiento.name(), kGrisSeguimiento.name()));
    auto *cabeza = new QHBoxLayout;
    cabeza->addWidget(vistaIcono(Icono::MarcaCirculo, kVerdeSeguimiento, 26, d));
    auto *t = new QLabel(QStringLiteral("Aceptar presupuesto"), d);
    t->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    cabeza->addWidget(t, 1);
    d->contenido()->addLayout(cabeza);
    auto *l = new QLabel(QStringLiteral("¿Está seguro de que desea aceptar el presupuesto?\n\n"
                                        "Al aceptar, el taller recibirá la confirmación y "
                                        "procederá con la reparación."),
                         d);
    l->setWordWrap(true);
    d->contenido()->addWidget(l);
    auto *no = new QPushButton(QStringLiteral("Cancelar"), d);
    no->setObjectName(QStringLiteral("cancelarAceptacion"));
    no->setProperty("qxVariante", QStringLiteral("tenue"));
    auto *si = new QPushButton(QStringLiteral("Sí, aceptar"), d);
    si->setObjectName(QStringLiteral("confirmarAceptacion"));
    si->setStyleSheet(
        QStringLiteral("QPushButton { background: #047857; color: white; border: none;"
                       " border-radius: 8px; padding: 8px 18px; font-weight: 600; }"));
    QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(d->contenido(), d, no, si);
    d->setMinimumWidth(360);
    d->setMaximumWidth(440);
    d->abrir();
    // The code comes from the awaited close, so the dialog, which deletes itself on closing, is
    // not touched afterwards.
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    co_return r == QDialog::Accepted;
}

// Where the photos are read from: the hosted backend hands them as signed addresses of
// its storage; the embedded one as files of its storage folder (the program's photos).
std::shared_ptr<FuenteLogos> fuenteFotosSeguimiento(const ContextoApp &app) {
    const QUrl base(app.ajustes.supabaseUrl);
    // The scheme of the configured address decides. Anything other than https, an empty address
    // included, uses the program's own photo source.
    if (base.scheme() != QLatin1String("https")) return app.impresion.fotos;
    LogosAlmacen::Limites limites;
    // Remote photos are limited to 15 * 1024 * 1024 = 15,728,640 bytes and 15 seconds.
    limites.bytes = 15 * 1024 * 1024;
    limites.tiempo = std::chrono::milliseconds(15000);
    QUrl prefijo = base;
    // setPath replaces the path and keeps the host and port, so a path in the configured address
    // does not end up in the prefix.
    prefijo.setPath(QStringLiteral("/storage/v1/object/sign/reparaciones/"));
    return LogosAlmacen::remotos(prefijo, limites);
}

// Absent and blank values both become an empty string, which tarjetasRegistro takes as a row or
// card to leave out.
QString textoOpcionalSeguimiento(const std::optional<std::string> &v) {
    return v ? QString::fromStdString(*v).trimmed() : QString();
}

}  // namespace

QString SeguimientoReparacionScreen::lineaPie(const QString &webApp) {
    static const QRegularExpression esquema(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return QStringLiteral("Powered by Quexal · ") + QString(webApp).remove(esquema);
}

SeguimientoReparacionScreen::SeguimientoReparacionScreen(ContextoApp &app, QString id,
                                                         QWidget *parent)
    : QWidget(parent), app_(app), id_(std::move(id)) {
    setObjectName(QStringLiteral("seguimientoReparacion"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(estiloPaginaSeguimiento());
    fuenteFotos_ = fuenteFotosSeguimiento(app_);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    pila_ = new QStackedWidget(this);
    raiz->addWidget(pila_);
    auto *carga = new QWidget(pila_);
    auto *lc = new QVBoxLayout(carga);
    auto *indicador = new IndicadorCircular(36, carga);
    indicador->setColor(kTealSeguimiento);
    lc->addWidget(indicador, 0, Qt::AlignCenter);
    pila_->addWidget(carga);
    // Has to come last. For kSoloUso, cargar reaches mostrarEstado without suspending, so pila_
    // must already exist.
    sinEsperar(cargar());
}

// Asks for the record without a phone just to learn whether it exists; the answer is not kept, and
// verificar fetches the data later. The kSoloUso marker sends no request and goes straight to its
// own error view. A missing record and an exception both end up as text in error_.
QCoro::Task<void> SeguimientoReparacionScreen::cargar() {
    QPointer<SeguimientoReparacionScreen> yo(this);
    if (id_ == kSoloUso) {
        error_ = kSoloUso;
        cargando_ = false;
        mostrarEstado();
        co_return;
    }
    try {
        SeguimientoRepository repo = app_.repositorios.seguimiento();
        const auto r = co_await repo.consultar(id_.toStdString(), std::nullopt);
        if (!yo) co_return;
        if (!r) error_ = QStringLiteral("No se encontró la reparación.");
    } catch (const std::exception &e) {
        // The exception may also arrive after the page has been destroyed, so the check is
        // repeated here before error_ is written.
        if (!yo) co_return;
        error_ = QStringLiteral("Error al cargar: ") + QString::fromUtf8(e.what());
    }
    cargando_ = false;
    mostrarEstado();
}

// The one place that chooses the visible view. An error wins over everything else, then the
// verified record, then the phone form. The error and phone views are built once and reused, which
// keeps the typed number; the record view is rebuilt on each call because it depends on vista_,
// aceptando_ and aceptado_.
void SeguimientoReparacionScreen::mostrarEstado() {
    QWidget *destino = nullptr;
    if (error_) {
        if (!vistaError_) pila_->addWidget(vistaError_ = buildError());
        destino = vistaError_;
    } else if (verificado_) {
        // The old view is removed when control returns to the event loop, not at once, so it still
        // exists while its replacement is built and made current.
        if (vistaContenido_) vistaContenido_->deleteLater();
        pila_->addWidget(vistaContenido_ = buildContenido());
        destino = vistaContenido_;
    } else {
        if (!vistaVerificacion_) pila_->addWidget(vistaVerificacion_ = buildVerificacion());
        destino = vistaVerificacion_;
    }
    pila_->setCurrentWidget(destino);
    // telefono_ is created by buildVerificacion, so it can be used here only because that view has
    // just been chosen.
    if (destino == vistaVerificacion_) telefono_->setFocus();
}

// Besides returning the view, this sets telefono_, textoNoCoincide_ and continuar_, which
// verificar uses. It must therefore run before verificar can be called.
QWidget *SeguimientoReparacionScreen::buildVerificacion() {
    QVBoxLayout *c = nullptr;
    auto *scroll = columnaSeguimiento(400, 32, c, pila_);
    scroll->setObjectName(QStringLiteral("vistaVerificacion"));
    QWidget *lienzo = scroll->widget();
    c->addStretch();
    c->addWidget(cuadroIconoSeguimiento(Icono::CandadoLleno, kTealSeguimiento, 64, lienzo), 0,
                 Qt::AlignHCenter);
    auto *titulo = textoSeguimiento(QStringLiteral("Verifica tu identidad"),
                                    cabeceraFuenteSeguimiento(20), lienzo);
    titulo->setAlignment(Qt::AlignCenter);
    c->addWidget(titulo);
    auto *explica = textoSeguimiento(
        QStringLiteral("Introduce el número de teléfono con el que te registraron para acceder "
                       "al estado de tu reparación."),
        QStringLiteral("color: #4B5563; font-size: 14px;"), lienzo);
    explica->setAlignment(Qt::AlignCenter);
    c->addWidget(explica);
    c->addSpacing(8);

    telefono_ = new QLineEdit(lienzo);
    telefono_->setObjectName(QStringLiteral("campoTelefono"));
    marcarSinEdicion(telefono_);  // typed to see the repair, not kept
    telefono_->setPlaceholderText(QStringLiteral("Ej: 666 123 456"));
    // A hint for on-screen keyboards; it does not reject other characters typed on a physical one.
    telefono_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    telefono_->addAction(icono(Icono::Telefono, kGrisSeguimiento, 18), QLineEdit::LeadingPosition);
    c->addWidget(telefono_);
    textoNoCoincide_ = textoSeguimiento(textoRechazo(0),
                                        QStringLiteral("color: #DC2626; font-size: 13px;"), lienzo);
    textoNoCoincide_->setObjectName(QStringLiteral("textoNoCoincide"));
    textoNoCoincide_->hide();
    c->addWidget(textoNoCoincide_);
    // textEdited fires for typing and not for setText, so the rejection disappears once the person
    // starts correcting the number.
    connect(telefono_, &QLineEdit::textEdited, this, [this] {
        if (!noCoincide_) return;
        noCoincide_ = false;
        textoNoCoincide_->hide();
    });
    // Enter takes the same path as the button but is not stopped by the button being disabled;
    // comprobando_ in verificar covers that case.
    connect(telefono_, &QLineEdit::returnPressed, this, [this] { sinEsperar(verificar()); });

    continuar_ = new QPushButton(QStringLiteral("Continuar"), lienzo);
    continuar_->setObjectName(QStringLiteral("continuarSeguimiento"));
    continuar_->setCursor(Qt::PointingHandCursor);
    connect(continuar_, &QPushButton::clicked, this, [this] { sinEsperar(verificar()); });
    c->addWidget(continuar_);
    c->addSpacing(12);
    c->addWidget(pie());
    c->addStretch();
    return scroll;
}

// Why the phone was not accepted: a wrong number, or a link locked after too many tries
// (with the minutes left), as the public page says it.
QString SeguimientoReparacionScreen::textoRechazo(long long bloqueadoSegundos) {
    // Zero or less means the link is not locked, so the refusal is about the number itself.
    if (bloqueadoSegundos <= 0)
        return QStringLiteral("Número no coincide. Compruébalo e inténtalo de nuevo.");
    // Rounds up, so that the wait is not understated: 1 and 60 seconds give 1 minute, and 61 gives
    // (61 + 59) / 60 = 2.
    const long long minutos = (bloqueadoSegundos + 59) / 60;
    return QStringLiteral("Demasiados intentos: este enlace está bloqueado. Vuelve a "
                          "intentarlo en %1 %2.")
        .arg(minutos)
        .arg(minutos == 1 ? QStringLiteral("minuto") : QStringLiteral("minutos"));
}

// Sends the typed phone and, when it matches, keeps both the record and the phone. On a refusal or
// an exception the form stays in place with its text, ready for another try.
QCoro::Task<void> SeguimientoReparacionScreen::verificar() {
    static const QRegularExpression sobra(QStringLiteral("[\\s()-]"));
    const QString tecleado = telefono_->text().trimmed();
    // Spaces, brackets and hyphens are removed just to test for emptiness: "( ) -" stops here.
    // What is sent is the trimmed text, so "666 123 456" goes out with its spaces.
    if (QString(tecleado).remove(sobra).isEmpty() || comprobando_) co_return;
    QPointer<SeguimientoReparacionScreen> yo(this);
    comprobando_ = true;
    continuar_->setEnabled(false);
    try {
        SeguimientoRepository repo = app_.repositorios.seguimiento();
        const auto r = co_await repo.consultar(id_.toStdString(), tecleado.toStdString());
        if (!yo) co_return;
        if (r && r->verificado) {
            vista_ = *r;
            // Kept because accepting the budget sends the phone again.
            telefonoVerificado_ = tecleado.toStdString();
            verificado_ = true;
            noCoincide_ = false;
        } else {
            noCoincide_ = true;
            // A missing record reads as a wrong number, because zero seconds selects that message.
            textoNoCoincide_->setText(textoRechazo(r ? r->bloqueadoSegundos : 0));
            textoNoCoincide_->show();
        }
    } catch (const std::exception &e) {
        if (!yo) co_return;
        mostrarError(this, QStringLiteral("Error al comprobar el teléfono: ") +
                               QString::fromUtf8(e.what()));
    }
    // Reached after a match, a refusal and an exception alike, so the form cannot stay disabled
    // while the page exists.
    comprobando_ = false;
    continuar_->setEnabled(true);
    if (verificado_) mostrarEstado();
}

// Runs after verificar has filled vista_. It expects a repair or an order to be there: when there
// is no repair, the order is dereferenced without a further check.
QWidget *SeguimientoReparacionScreen::buildContenido() {
    QVBoxLayout *c = nullptr;
    auto *scroll = columnaSeguimiento(480, 24, c, pila_);
    scroll->setObjectName(QStringLiteral("vistaContenido"));
    QWidget *lienzo = scroll->widget();
    c->addWidget(cabeceraContenido());
    c->addWidget(bloqueEstado());
    c->addWidget(tarjetasRegistro());
    const auto &fotos = vista_.reparacion ? vista_.reparacion->fotos : vista_.pedido->fotos;
    if (!fotos.empty()) c->addWidget(tarjetaFotos(fotos));
    // No button is returned unless a budget is waiting for an answer, so the layout is given one
    // only in that case.
    if (QWidget *b = botonAceptar()) c->addWidget(b);
    c->addSpacing(8);
    auto *p = pie();
    p->setParent(lienzo);
    c->addWidget(p);
    c->addStretch();
    return scroll;
}

// Created without a parent, like the other blocks of the record view; adding it to the column's
// layout gives it one.
QWidget *SeguimientoReparacionScreen::cabeceraContenido() {
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    const bool pedido = vista_.pedido.has_value();
    l->addWidget(
        cuadroIconoSeguimiento(pedido ? Icono::Bandeja : Icono::Llave, kTealSeguimiento, 44, w));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(textoSeguimiento(pedido ? QStringLiteral("Seguimiento de pedido o cita")
                                              : QStringLiteral("Seguimiento de reparación"),
                                       cabeceraFuenteSeguimiento(15), w));
    const auto &numero = pedido ? vista_.pedido->numeroPedido : vista_.reparacion->numeroReparacion;
    // A missing number and an empty one are treated alike: the line is left out instead of leaving
    // a gap under the title.
    if (numero && !numero->empty()) {
        auto *n = textoSeguimiento(QString::fromStdString(*numero),
                                   QStringLiteral("color: #0F766E; font-size: 13px;"
                                                  " font-weight: 600;"),
                                   w);
        n->setObjectName(QStringLiteral("numeroRegistro"));
        textos->addWidget(n);
    }
    l->addLayout(textos, 1);
    return w;
}

QWidget *SeguimientoReparacionScreen::bloqueEstado() {
    // An order shows its state as a chip in every case. A repair whose budget has been accepted
    // shows the banner in place of the chip, whether it was accepted just now (aceptado_) or was
    // loaded in that state.
    if (vista_.pedido) {
        const auto &info = infoEstado(vista_.pedido->estado);
        return chipEstadoSeguimiento(QString::fromUtf8(info.label), QColor::fromRgba(info.color),
                                     nullptr);
    }
    const EstadoReparacion e = vista_.reparacion->estado;
    if (aceptado_ || e == EstadoReparacion::presupuestoAceptado)
        return bannerExitoSeguimiento(nullptr);
    const auto &info = infoEstado(e);
    return chipEstadoSeguimiento(QString::fromUtf8(info.label), QColor::fromRgba(info.color),
                                 nullptr);
}

QWidget *SeguimientoReparacionScreen::tarjetasRegistro() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(14);
    QVBoxLayout *cuerpo = nullptr;
    // cuerpo is captured by reference because each call to tarjetaSeguimiento points it at a new
    // card. Rows therefore go into the card made last, so a card has to be created before its
    // rows. A capture by value would keep the null pointer.
    auto fila = [&cuerpo, w](const QString &etiqueta, const QString &valor) {
        if (!valor.isEmpty()) cuerpo->addWidget(filaSeguimiento(etiqueta, valor, w));
    };
    // One of the two pointers is expected to be set. The choices below test r and otherwise use p
    // without a check.
    const Reparacion *r = vista_.reparacion ? &*vista_.reparacion : nullptr;
    const PedidoCita *p = vista_.pedido ? &*vista_.pedido : nullptr;
    if (r) {
        l->addWidget(tarjetaSeguimiento(Icono::Movil, QStringLiteral("Dispositivo"), cuerpo, w));
        fila(QStringLiteral("Tipo"), QString::fromStdString(r->dispositivoTipo));
        fila(QStringLiteral("Marca"), textoOpcionalSeguimiento(r->marca));
        fila(QStringLiteral("Modelo"), textoOpcionalSeguimiento(r->modelo));
        fila(QStringLiteral("Nº serie / IMEI"), textoOpcionalSeguimiento(r->numeroSerie));
    }
    const QString descripcion = r ? textoOpcionalSeguimiento(r->descripcion)
                                  : QString::fromStdString(p->descripcion).trimmed();
    // The card is skipped when there is nothing to say. For a repair the description is optional;
    // for an order it may still be blank after trimming.
    if (!descripcion.isEmpty()) {
        l->addWidget(tarjetaSeguimiento(
            Icono::Nota, r ? QStringLiteral("Avería descrita") : QStringLiteral("Solicitud"),
            cuerpo, w));
        cuerpo->addWidget(
            textoSeguimiento(descripcion, QStringLiteral("color: #111827; font-size: 14px;"), w));
    }
    l->addWidget(tarjetaSeguimiento(Icono::Calendario, QStringLiteral("Fechas"), cuerpo, w));
    fila(QStringLiteral("Fecha entrada"), formatearFecha(r ? r->fechaEntrada : p->fechaEntrada));
    if (r && r->fechaEstimada)
        fila(QStringLiteral("Entrega estimada"), formatearFecha(*r->fechaEstimada));
    if (p && p->fechaCita) fila(QStringLiteral("Cita"), formatearFechaHora(*p->fechaCita));
    const auto presupuesto = r ? r->presupuesto : p->presupuesto;
    if (presupuesto) {
        l->addWidget(tarjetaSeguimiento(Icono::Euro, QStringLiteral("Presupuesto"), cuerpo, w));
        auto *linea = new QHBoxLayout;
        linea->addWidget(textoSeguimiento(QStringLiteral("Total (IVA incluido)"),
                                          QStringLiteral("color: #4B5563; font-size: 14px;"), w));
        linea->addStretch();
        auto *importe = new QLabel(formatearEuros(*presupuesto), w);
        importe->setObjectName(QStringLiteral("importePresupuesto"));
        importe->setProperty("qxSuma", QStringLiteral("aparte"));  // one agreed amount
        importe->setStyleSheet(
            QStringLiteral("color: #0F766E; font-size: 18px; font-weight: 700;"));
        linea->addWidget(importe);
        cuerpo->addLayout(linea);
    }
    return w;
}

QWidget *SeguimientoReparacionScreen::tarjetaFotos(const std::vector<std::string> &fotos) {
    QVBoxLayout *cuerpo = nullptr;
    auto *t = tarjetaSeguimiento(Icono::FotoMas, QStringLiteral("Fotos de la reparación"), cuerpo,
                                 nullptr);
    // Rows of as many thumbnails as the column holds (480 less the card's padding).
    constexpr int porFila = 4;
    QHBoxLayout *fila = nullptr;
    for (std::size_t i = 0; i < fotos.size(); ++i) {
        // A new row starts at indexes 0, 4, 8 and so on: six photos give a row of four and a row
        // of two.
        if (i % porFila == 0) {
            fila = new QHBoxLayout;
            fila->setSpacing(8);
            cuerpo->addLayout(fila);
        }
        auto *m = new MiniaturaFoto(fuenteFotos_, QString::fromStdString(fotos[i]), 88, 10, t);
        // The page keeps its light look whatever the program's theme.
        m->fijarTonos(QColor::fromRgba(0xFFF1F5F9), QColor::fromRgba(0xFF9CA3AF));
        connect(m, &MiniaturaFoto::pulsada, m, [m] { taller::abrirVisorFoto(m, m->foto()); });
        fila->addWidget(m);
        if (i + 1 == fotos.size()) fila->addStretch();
    }
    return t;
}

// Returns null unless the record is a repair still waiting for acceptance and not accepted in this
// session. The button's look is fixed when it is built, so a change of aceptando_ shows up after
// mostrarEstado has rebuilt the view.
QWidget *SeguimientoReparacionScreen::botonAceptar() {
    if (!vista_.reparacion || aceptado_ ||
        vista_.reparacion->estado != EstadoReparacion::pendienteAceptacion)
        return nullptr;
    auto *b = new QPushButton;
    b->setObjectName(QStringLiteral("aceptarPresupuesto"));
    b->setCursor(Qt::PointingHandCursor);
    if (aceptando_) {
        b->setText(QStringLiteral("Procesando…"));
        b->setEnabled(false);
        // A layout inside the button puts the spinner at its left edge while the button goes on
        // drawing its own text.
        auto *dentro = new QHBoxLayout(b);
        dentro->setContentsMargins(16, 0, 16, 0);
        auto *circulo = new IndicadorCircular(16, b);
        circulo->setColor(Qt::white);
        dentro->addWidget(circulo);
        dentro->addStretch();
    } else {
        b->setText(QStringLiteral("Aceptar presupuesto"));
        b->setIcon(icono(Icono::Marca, Qt::white, 18));
    }
    connect(b, &QPushButton::clicked, this, [this] { sinEsperar(confirmarAceptacion()); });
    return b;
}

// Asks first, then marks the request as running and redraws, which replaces the button with its
// disabled form. Nothing has changed if the person cancels.
QCoro::Task<void> SeguimientoReparacionScreen::confirmarAceptacion() {
    QPointer<SeguimientoReparacionScreen> yo(this);
    if (aceptando_) co_return;
    // Over the window, in the program's look (not under the page's own style sheet).
    const bool si = co_await preguntarAceptacionSeguimiento(window());
    if (!yo || !si) co_return;
    aceptando_ = true;
    mostrarEstado();
    try {
        SeguimientoRepository repo = app_.repositorios.seguimiento();
        const ResultadoAceptacion r =
            co_await repo.aceptarPresupuesto(id_.toStdString(), telefonoVerificado_);
        if (!yo) co_return;
        // Cleared before aplicarAceptacion, which redraws; otherwise the new view could still show
        // the button as in progress.
        aceptando_ = false;
        aplicarAceptacion(r);
    } catch (const std::exception &e) {
        if (!yo) co_return;
        aceptando_ = false;
        // Brings back the enabled button, so that the person can try again after a failure.
        mostrarEstado();
        mostrarError(this, QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

// The page shows the state the repair really has: accepted now or before, or moved on
// by the workshop meanwhile.
void SeguimientoReparacionScreen::aplicarAceptacion(const ResultadoAceptacion &r) {
    // The phone was not confirmed this time, so the stored state is left alone and the redraw
    // offers the button again.
    if (!r.verificado) {
        mostrarEstado();
        mostrarError(this, QStringLiteral("Error: no se pudo comprobar el teléfono. "
                                          "Inténtalo de nuevo más tarde."));
        return;
    }
    // An answer without a state is read as an accepted budget.
    const EstadoReparacion ahora =
        r.estado ? estadoReparacionDe(*r.estado) : EstadoReparacion::presupuestoAceptado;
    // An acceptance made now (cambiado) and an earlier one both count. With cambiado false and the
    // state already presupuestoAceptado, the banner appears and no error is shown; with cambiado
    // false and another state, the page shows that state and the message below.
    aceptado_ = r.cambiado || ahora == EstadoReparacion::presupuestoAceptado;
    vista_.reparacion->estado = aceptado_ ? EstadoReparacion::presupuestoAceptado : ahora;
    mostrarEstado();
    if (!aceptado_)
        mostrarError(this, QStringLiteral("El presupuesto ya no está pendiente de aceptación."));
}

// Called with error_ set, which the dereference needs. kSoloUso is a marker and not text for the
// reader, so it gets a page of its own; other values are shown as they are. mostrarEstado keeps
// the view it gets, so a later change to error_ would not alter what is shown.
QWidget *SeguimientoReparacionScreen::buildError() {
    if (*error_ != kSoloUso) {
        auto *w = new QWidget(pila_);
        w->setObjectName(QStringLiteral("vistaError"));
        auto *l = new QVBoxLayout(w);
        l->addStretch();
        l->addWidget(vistaIcono(Icono::AvisoCirculo, kRojoSeguimiento, 48, w), 0, Qt::AlignHCenter);
        auto *t = textoSeguimiento(*error_, QStringLiteral("color: #111827; font-size: 15px;"), w);
        t->setObjectName(QStringLiteral("textoError"));
        t->setAlignment(Qt::AlignCenter);
        l->addWidget(t);
        l->addStretch();
        return w;
    }
    QVBoxLayout *c = nullptr;
    auto *scroll = columnaSeguimiento(400, 32, c, pila_);
    scroll->setObjectName(QStringLiteral("vistaError"));
    QWidget *lienzo = scroll->widget();
    c->addStretch();
    c->addWidget(vistaIcono(Icono::CandadoLleno, QColor::fromRgba(0xFF9CA3AF), 56, lienzo), 0,
                 Qt::AlignHCenter);
    auto *titulo = textoSeguimiento(
        QStringLiteral("Acceso no disponible"),
        cabeceraFuenteSeguimiento(20) + QStringLiteral(" color: #4B5563;"), lienzo);
    titulo->setObjectName(QStringLiteral("textoError"));
    titulo->setAlignment(Qt::AlignCenter);
    c->addWidget(titulo);
    auto *t = textoSeguimiento(
        QStringLiteral("Esta dirección es de uso exclusivo para el seguimiento de reparaciones. "
                       "Si has recibido un enlace por WhatsApp, úsalo directamente desde el "
                       "mensaje."),
        QStringLiteral("color: #4B5563; font-size: 14px;"), lienzo);
    t->setAlignment(Qt::AlignCenter);
    c->addWidget(t);
    c->addSpacing(12);
    c->addWidget(pie());
    c->addStretch();
    return scroll;
}

// Makes a new label on each call, because the views that show the footer exist side by side in the
// stack and a widget can have just one parent. The label has no parent until the caller adds it to
// a layout.
QLabel *SeguimientoReparacionScreen::pie() {
    auto *l = new QLabel(lineaPie(app_.ajustes.webApp));
    l->setObjectName(QStringLiteral("pieSeguimiento"));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: #4B5563; font-size: 11px;"));
    return l;
}

}  // namespace qx
