/*
 * Checks a PIN and then writes a clock entry or exit, in a dialog that closes itself on success.
 * Keys build up digitos_; confirmar() starts confirmarTarea(), which looks at the wait for wrong
 * tries, has comprobar() check the digits and, if they are right, goes on to fichar(). ocupado_ is
 * the lock between these steps: while it is set, keys, the main button and Cancel do nothing.
 * Changes of state end in refrescar(), which brings display, error text and button into line with
 * the fields.
 */
#include "features/control_horario/dialog_fichaje.h"

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "core/util/pin_almacenado.h"
#include "core/util/uuid.h"
#include "features/comun/texto_legible.h"
#include "features/control_horario/piezas_control_horario.h"
#include "sesion/pin_admin.h"
#include "sesion/verificacion_pin.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/monigote_widget.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/teclados.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace qx {

namespace detalle {

// The digit display: a box 48 high with one dot per digit, or the grey hint; tinted
// red while there is an error; moved sideways by the shake.
class IndicadorPinFichaje : public QWidget {
public:
    explicit IndicadorPinFichaje(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("indicadorPin"));
        setFixedHeight(48);
    }
    void setEstado(int digitos, bool error) {
        digitos_ = digitos;
        error_ = error;
        update();
    }
    void setDesplazamiento(qreal px) {
        desplazamiento_ = px;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const EsquemaColores &c = QXTheme::de(this).colores();
        p.translate(desplazamiento_, 0);
        const QRectF caja = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(error_ ? c.error : c.outline, 1));
        p.setBrush(error_ ? conOpacidad(c.error, 0.08) : conOpacidad(c.onSurface, 0.04));
        p.drawRoundedRect(caja, 12, 12);
        if (digitos_ == 0) {
            p.setPen(conOpacidad(c.onSurface, 0.45));
            p.setFont(fuenteTexto(14));
            p.drawText(caja, Qt::AlignCenter, QStringLiteral("Introduce tu PIN"));
            return;
        }
        const qreal d = 12, hueco = 12;
        // Dots of 12 with gaps of 12, centred: four digits take 4 * 12 + 3 * 12 = 84, so the first
        // starts 42 left of the centre.
        const qreal total = digitos_ * d + (digitos_ - 1) * hueco;
        qreal x = caja.center().x() - total / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(error_ ? c.error : c.onSurface);
        for (int i = 0; i < digitos_; ++i, x += d + hueco)
            p.drawEllipse(QRectF(x, caja.center().y() - d / 2, d, d));
    }

private:
    int digitos_ = 0;
    bool error_ = false;
    qreal desplazamiento_ = 0;
};

}  // namespace detalle

namespace {

// The colour of the action, not of the present state: someone at work has a green card, but the
// dialog that clocks them out is red.
QColor colorAccion(bool salida) { return QColor(salida ? horario::kRojo : horario::kVerde); }

}  // namespace

// A tent that peaks at 8 px halfway and changes side there: t = 0.25 gives 4, t = 0.75 gives -4,
// and both ends give 0. The elastic curve also goes below 0, where the formula turns negative: t =
// -0.25 gives 16 * (0.5 - 0.75) = -4. That swing to both sides is the shake.
qreal DialogFichaje::desplazamiento(qreal t) {
    const qreal magnitud = 16.0 * (0.5 - std::abs(t - 0.5));
    return t < 0.5 ? magnitud : -magnitud;
}

DialogFichaje::DialogFichaje(ContextoApp &app, QXUser empleado, std::string empresaId,
                             QWidget *parent)
    : DialogRedondeado(parent, 20, false), app_(app), empleado_(std::move(empleado)),
      empresaId_(std::move(empresaId)) {
    setObjectName(QStringLiteral("dialogoFichaje"));
    setFixedWidth(280 + 2 * 20);
    // An empty stored PIN counts as no PIN. The choice made here holds for the life of the dialog
    // and has to come before construirTitulo(), which reads pideAdmin_ to add its notice.
    const bool tienePin = empleado_.pin && !empleado_.pin->empty();
    if (tienePin) {
        limite_ = std::clamp(longitudPin(*empleado_.pin), longitudMinimaPin, longitudMaximaPin);
        // Wrong tries are kept per employee, so one person's mistakes do not make a colleague
        // wait.
        clave_ = "empleado:" + empleado_.id;
    } else {
        pideAdmin_ = true;
        limite_ = longitudPadAdmin(pinAdminVigente(app_));
        // The same key as the PIN pad of the hours report: tries on either count towards one wait.
        clave_ = "admin";
    }
    construirTitulo();
    indicador_ = new detalle::IndicadorPinFichaje(this);
    contenido()->addWidget(indicador_);
    textoError_ = crearEtiquetaError(this, QStringLiteral("errorFichaje"));
    textoError_->setAlignment(Qt::AlignCenter);
    textoError_->setFont(fuenteTexto(13, 500));
    contenido()->addWidget(textoError_);
    teclado_ = new TecladoPin([this](const QString &d) { tecla(d); }, [this] { borrar(); }, this);
    teclado_->setObjectName(QStringLiteral("tecladoPin"));
    contenido()->addWidget(teclado_);
    construirPie();

    agitacion_ = new QVariantAnimation(this);
    agitacion_->setDuration(duracionAgitacionMs);
    agitacion_->setStartValue(0.0);
    agitacion_->setEndValue(1.0);
    agitacion_->setEasingCurve(QEasingCurve::InElastic);
    connect(agitacion_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        indicador_->setDesplazamiento(desplazamiento(v.toReal()));
    });
    connect(agitacion_, &QVariantAnimation::finished, this,
            [this] { indicador_->setDesplazamiento(0); });
    // Comes after the widgets are built, because fijarError() ends in refrescar(), which uses the
    // display, the error label, the button and the spinner.
    if (pideAdmin_ && pinAdminVigente(app_).empty())
        fijarError(QStringLiteral("Este empleado no tiene PIN. Pide a un administrador que le "
                                  "asigne uno."));
    refrescar();
}

void DialogFichaje::construirTitulo() {
    const bool salida = esSalida();
    auto *fila = new QHBoxLayout;
    fila->setSpacing(10);
    auto *figura =
        new MonigoteWidget(36, colorAccion(salida),
                           QColor(salida ? horario::kRojoOscuro : horario::kVerdeOscuro), this);
    fila->addWidget(figura);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(0);
    auto *nombre = new EtiquetaTema(QString::fromStdString(empleado_.nombreCompleto()),
                                    EtiquetaTema::texto(), this);
    nombre->setObjectName(QStringLiteral("nombreFichaje"));
    nombre->setFont(fuenteTitulo(16, 700));
    textos->addWidget(nombre);
    auto *accion = new QLabel(
        salida ? QStringLiteral("Registrar salida") : QStringLiteral("Registrar entrada"), this);
    accion->setObjectName(QStringLiteral("accionFichaje"));
    accion->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;")
                              .arg(textoSobreSuperficie(colorAccion(salida)).name()));
    textos->addWidget(accion);
    fila->addLayout(textos, 1);
    contenido()->addLayout(fila);
    if (pideAdmin_) {
        auto *aviso = new EtiquetaTema(QStringLiteral("Sin PIN propio: introduce el PIN de "
                                                      "administrador"),
                                       EtiquetaTema::texto(0.7), this);
        aviso->setObjectName(QStringLiteral("avisoSinPin"));
        aviso->setWordWrap(true);
        aviso->setFont(fuenteTexto(12));
        contenido()->addWidget(aviso);
    }
    contenido()->addSpacing(6);
}

void DialogFichaje::construirPie() {
    const bool salida = esSalida();
    principal_ = new QPushButton(
        salida ? QStringLiteral("Registrar salida") : QStringLiteral("Registrar entrada"), this);
    principal_->setObjectName(QStringLiteral("botonFichar"));
    principal_->setFixedHeight(46);
    principal_->setFocusPolicy(Qt::NoFocus);
    rellenarBoton(principal_, colorAccion(salida));
    connect(principal_, &QPushButton::clicked, this, &DialogFichaje::confirmar);
    girando_ = new IndicadorCircular(20, principal_);
    girando_->setColor(Qt::white);
    girando_->hide();
    contenido()->addSpacing(4);
    contenido()->addWidget(principal_);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("botonCancelar"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    cancelar->setFocusPolicy(Qt::NoFocus);
    connect(cancelar, &QPushButton::clicked, this, [this] {
        // Ignored while a check or a write is under way, as its outcome is still to be shown here.
        if (!ocupado_) reject();
    });
    contenido()->addWidget(cancelar, 0, Qt::AlignHCenter);
}

void DialogFichaje::refrescar() {
    indicador_->setEstado(int(digitos_.size()), !error_.isEmpty());
    textoError_->setText(error_);
    textoError_->setVisible(!error_.isEmpty());
    principal_->setEnabled(!digitos_.isEmpty() && !ocupado_);
    principal_->setText(ocupado_ ? QString()
                                 : (esSalida() ? QStringLiteral("Registrar salida")
                                               : QStringLiteral("Registrar entrada")));
    girando_->move((principal_->width() - girando_->width()) / 2,
                   (principal_->height() - girando_->height()) / 2);
    girando_->setVisible(ocupado_);
}

void DialogFichaje::fijarError(const QString &texto) {
    error_ = texto;
    refrescar();
}

void DialogFichaje::tecla(const QString &digito) {
    // Digits past the limit are dropped, not shifted in. An accepted key also clears the last
    // error, so the red goes as soon as typing starts again.
    if (ocupado_ || digitos_.size() >= limite_) return;
    digitos_ += digito;
    error_.clear();
    refrescar();
}

void DialogFichaje::borrar() {
    if (ocupado_) return;
    if (!digitos_.isEmpty()) digitos_.chop(1);
    error_.clear();
    refrescar();
}

void DialogFichaje::confirmar() {
    if (digitos_.isEmpty() || ocupado_) return;
    confirmarTarea();
}

void DialogFichaje::agitar() {
    // start() does nothing on a running animation, so a second error needs stop() first to shake
    // from the beginning.
    agitacion_->stop();
    agitacion_->start();
    QPointer<DialogFichaje> yo(this);
    // The wrong digits stay in sight for the 400 ms shake and go at 500 ms; the error text stays
    // until a key is pressed. If a new check has begun by then, its digits are left alone.
    QTimer::singleShot(borradoTrasErrorMs, this, [yo] {
        if (!yo || yo->ocupado_) return;
        yo->digitos_.clear();
        yo->refrescar();
    });
}

QCoro::Task<bool> DialogFichaje::comprobar(QString tecleado) {
    if (pideAdmin_) co_return co_await verificarPinAdmin(app_, std::move(tecleado));
    EmpleadoRepository repo = app_.repositorios.empleados(empresaId_);
    co_return co_await repo.comprobarPin(empleado_, std::move(tecleado));
}

QCoro::Task<void> DialogFichaje::confirmarTarea() {
    // The dialog can be destroyed during the co_await, so yo is tested before a member is touched
    // again.
    QPointer<DialogFichaje> yo(this);
    LimiteIntentosPin &intentos = app_.sesion.intentosPin;
    // During a wait the PIN is not even sent for checking, so a right one is refused too.
    const int espera = intentos.esperaRestante(clave_, Clock::actual().now());
    if (espera > 0) {
        fijarError(LimiteIntentosPin::textoEspera(espera));
        agitar();
        co_return;
    }
    // With no administrator PIN in force there is nothing to compare against, so no digits get as
    // far as the check.
    if (pideAdmin_ && pinAdminVigente(app_).empty()) co_return;
    ocupado_ = true;
    refrescar();
    bool correcto = false;
    bool comprobado = true;
    QString bloqueo;
    // The handlers just take note of what happened; acting on it waits until yo has been tested.
    // PinBloqueado comes first so that its text is kept and it is not taken for a check without an
    // answer.
    try {
        correcto = co_await comprobar(digitos_);
    } catch (const PinBloqueado &e) {
        bloqueo = QString::fromStdString(e.what());
    } catch (const std::exception &) {
        comprobado = false;
    }
    if (!yo) co_return;
    ocupado_ = false;
    if (!bloqueo.isEmpty()) {
        // Locked by the backend's count of wrong PINs: its wait, no try of ours spent.
        fijarError(bloqueo);
        agitar();
        co_return;
    }
    if (!comprobado) {
        // No answer from the server: no wrong PIN, no try spent.
        fijarError(textoPinSinComprobar());
        agitar();
        co_return;
    }
    if (!correcto) {
        // The one outcome that costs a try. registrarFallo() returns the wait this failure brings,
        // if above 0, and the message then gives the wait in place of the wrong PIN text.
        const int impuesta = intentos.registrarFallo(clave_, Clock::actual().now());
        app_.repositorios.empleados(empresaId_)
            .anotarPinIncorrecto("fichaje_pin_incorrecto", empleado_.id,
                                 pideAdmin_ ? "PIN de administrador incorrecto al fichar"
                                            : "PIN incorrecto al fichar");
        fijarError(impuesta > 0 ? LimiteIntentosPin::textoEspera(impuesta)
                                : QStringLiteral("Contraseña incorrecta"));
        agitar();
        co_return;
    }
    intentos.registrarAcierto(clave_);
    co_await fichar();
}

QCoro::Task<void> DialogFichaje::fichar() {
    QPointer<DialogFichaje> yo(this);
    // Set again because confirmarTarea() cleared it after the check; nothing is awaited in
    // between, so no key can slip in.
    ocupado_ = true;
    refrescar();
    // Read on each attempt: a retried exit keeps its id but carries the time of the retry.
    const QDateTime ahora = Clock::actual().now();
    FichajeRepository repo = app_.repositorios.fichajes(empresaId_);
    try {
        if (esSalida()) {
            // Made once per dialog, so that a repeat after a lost answer names the same row.
            if (!idSalida_) idSalida_ = nuevoUuid();
            co_await repo.registrarSalida(empleado_, ahora, *idSalida_);
        } else {
            co_await repo.registrarEntrada(empleado_.id, ahora);
        }
    } catch (const std::exception &e) {
        if (!yo) co_return;
        ocupado_ = false;
        // No agitar() here: the PIN was right, so the digits stay and one press tries again.
        fijarError(QStringLiteral("Error al fichar: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!yo) co_return;
    ocupado_ = false;
    accept();
}

QCoro::Task<void> mostrarDialogoFichaje(QWidget *contexto, ContextoApp &app, QXUser empleado) {
    const std::string empresa = app.sesion.empresaId.value();
    auto *d = new DialogFichaje(app, std::move(empleado), empresa,
                                contexto ? contexto->window() : nullptr);
    // The parent window may take the dialog with it during the wait, hence the guard before
    // deleteLater().
    QPointer<QDialog> guarda(d);
    d->abrir();
    co_await esperarCierre(guarda);
    if (guarda) guarda->deleteLater();
}

}  // namespace qx
