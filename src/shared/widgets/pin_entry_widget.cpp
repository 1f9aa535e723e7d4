/*
 * Runs a PIN pad from key press to verdict. Digits gather in texto_, and a short timer starts the
 * check when the length allows one. The check is a coroutine that marks the pad busy, and keys are
 * ignored until it ends. Success leaves the pad to the caller; a refusal shakes the dots, and the
 * end of the shake clears the entry and shows the message. The dots and the feedback line are
 * redrawn from texto_, error_ and ocupado_, so code that changes these calls refrescar afterwards.
 */
#include "shared/widgets/pin_entry_widget.h"

#include "core/platform/fuentes.h"
#include "core/util/categorias_log.h"
#include "core/util/pin_almacenado.h"
#include "shared/widgets/dialog_pin.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/teclados.h"

#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include <exception>

namespace qx {

namespace {

// Wraps a plain check as a task. Both arguments are taken by value so that the frame owns them;
// with no check set, the answer is false.
QCoro::Task<bool> comprobarAhora(std::function<bool(const QString &)> comprobar, QString pin) {
    co_return comprobar ? comprobar(pin) : false;
}

}  // namespace

VerificarPin verificacionInmediata(std::function<bool(const QString &)> comprobar) {
    return [comprobar = std::move(comprobar)](QString pin) {
        return comprobarAhora(comprobar, std::move(pin));
    };
}

namespace detalle {

// The row of dots. Each dot fades to its new colour over 110 ms; the whole row moves
// sideways by a fraction of its width while the pad shakes.
class PuntosPin : public QWidget {
public:
    static constexpr int diametro = 14;
    static constexpr int hueco = 14;

    // Each dot has one entry at the same index in three lists. The colours start out invalid,
    // which makes the first setEstado set them at once instead of fading from nothing.
    PuntosPin(int cantidad, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("puntosPin"));
        setFixedHeight(diametro + 2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        for (int i = 0; i < cantidad; ++i) {
            auto *anim = new QVariantAnimation(this);
            anim->setDuration(110);
            connect(anim, &QVariantAnimation::valueChanged, this, [this, i](const QVariant &v) {
                colores_[i] = v.value<QColor>();
                update();
            });
            animaciones_.push_back(anim);
            colores_.push_back(QColor());
            destinos_.push_back(QColor());
        }
    }

    // `llenos` dots in the accent colour, the rest faint; all in the error colour while
    // `error`. With `animar` false the colours change at once (theme switch).
    void setEstado(int llenos, bool error, bool animar) {
        const EsquemaColores &c = QXTheme::de(this).colores();
        for (int i = 0; i < colores_.size(); ++i) {
            const QColor destino =
                error ? c.error : (i < llenos ? c.primary : conOpacidad(c.onSurface, 0.15));
            // A dot already heading to this colour keeps its running fade. Without animation it
            // goes on, so that a fade in progress is stopped and the dot jumps to its end colour.
            if (destino == destinos_[i] && animar) continue;
            destinos_[i] = destino;
            QVariantAnimation *anim = animaciones_[i];
            anim->stop();
            if (!animar || !colores_[i].isValid() || !isVisible()) {
                colores_[i] = destino;
                continue;
            }
            // Starting from the colour now on screen avoids a jump when a fade is cut short by a
            // new one.
            anim->setStartValue(colores_[i]);
            anim->setEndValue(destino);
            anim->start();
        }
        update();
    }

    void setDesplazamiento(qreal fraccion) {
        desplazamiento_ = fraccion;
        update();
    }
    qreal desplazamiento() const { return desplazamiento_; }
    // The colour each dot is heading to (tests and the gallery look at it).
    QColor colorDestino(int i) const { return destinos_.value(i); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const int n = colores_.size();
        // Four dots take 4 * 14 + 3 * 14 = 98, so in a width of 280 the row starts at 91. A shift
        // of 0.05 moves it 14 pixels to the right.
        const qreal total = n * diametro + (n - 1) * hueco;
        qreal x = (width() - total) / 2.0 + desplazamiento_ * width();
        const qreal y = (height() - diametro) / 2.0;
        for (int i = 0; i < n; ++i) {
            p.setBrush(colores_[i]);
            p.drawEllipse(QRectF(x, y, diametro, diametro));
            x += diametro + hueco;
        }
    }

private:
    // The colours drawn now; destinos_ holds where each is going, and the two differ while a fade
    // runs.
    QVector<QColor> colores_;
    QVector<QColor> destinos_;
    QVector<QVariantAnimation *> animaciones_;
    qreal desplazamiento_ = 0;
};

// The feedback line under the dots: "PIN incorrecto", a spinner, or nothing. Its
// height follows its content over 120 ms.
class LineaEstadoPin : public QWidget {
public:
    enum class Modo { Nada, Error, Ocupado };
    static constexpr int alto = 32;

    explicit LineaEstadoPin(QWidget *parent)
        : QWidget(parent), animacion_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("lineaEstado"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(0);
        mensaje_ = new EtiquetaTema(QStringLiteral("PIN incorrecto"), EtiquetaTema::error(), this);
        mensaje_->setObjectName(QStringLiteral("mensajeError"));
        mensaje_->setAlignment(Qt::AlignCenter);
        mensaje_->setFont(fuenteTexto(13, 500));
        mensaje_->hide();
        indicador_ = new IndicadorCircular(18, this);
        indicador_->setObjectName(QStringLiteral("indicadorProgreso"));
        indicador_->hide();
        animacion_->setDuration(120);
        animacion_->setEasingCurve(QEasingCurve::InOutCubic);
        connect(animacion_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &v) { setFixedHeight(v.toInt()); });
        aplicarColores();
    }

    void setModo(Modo modo) {
        // refrescar calls this on every change, so an unchanged mode must not restart the height
        // animation.
        if (modo == modo_) return;
        modo_ = modo;
        mensaje_->setVisible(modo == Modo::Error);
        indicador_->setVisible(modo == Modo::Ocupado);
        const int destino = modo == Modo::Nada ? 0 : alto;
        animacion_->stop();
        // There is nothing to watch while hidden, so the height is set directly.
        if (!isVisible()) {
            setFixedHeight(destino);
            return;
        }
        animacion_->setStartValue(height());
        animacion_->setEndValue(destino);
        animacion_->start();
    }

    void aplicarColores() { indicador_->setColor(QXTheme::de(this).colores().primary); }
    void setTexto(const QString &texto) { mensaje_->setText(texto); }
    QString texto() const { return mensaje_->text(); }

protected:
    void resizeEvent(QResizeEvent *) override {
        // Content hangs from the top, clipped while the line grows or shrinks.
        mensaje_->setGeometry(0, 8, width(), alto - 10);
        indicador_->move((width() - indicador_->width()) / 2, 10);
    }

private:
    Modo modo_ = Modo::Nada;
    QLabel *mensaje_;
    IndicadorCircular *indicador_;
    QVariantAnimation *animacion_;
};

}  // namespace detalle

// longitud_ is read from p_, because parametros has already been moved from; p_ must therefore
// stay declared before it. The length is at least 1, so an empty entry never counts as complete.
PinEntryWidget::PinEntryWidget(Parametros parametros, QWidget *parent)
    : QWidget(parent), p_(std::move(parametros)), longitud_(qMax(1, p_.longitud)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    espera_ = new QTimer(this);
    espera_->setSingleShot(true);
    espera_->setTimerType(Qt::PreciseTimer);
    espera_->setInterval(esperaVerificacionMs);
    connect(espera_, &QTimer::timeout, this, &PinEntryWidget::alVencerEspera);

    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);

    if (p_.cabecera) {
        p_.cabecera->setParent(this);
        columna->addWidget(p_.cabecera, 0, Qt::AlignHCenter);
        columna->addSpacing(14);
    }
    titulo_ = new EtiquetaTema(p_.titulo, EtiquetaTema::texto(), this);
    titulo_->setObjectName(QStringLiteral("tituloPin"));
    titulo_->setAlignment(Qt::AlignCenter);
    titulo_->setWordWrap(true);
    titulo_->setFont(fuenteTitulo(18, 700));
    columna->addWidget(titulo_);
    if (p_.subtitulo) {
        columna->addSpacing(4);
        subtitulo_ = new EtiquetaTema(*p_.subtitulo, EtiquetaTema::secundario(), this);
        subtitulo_->setObjectName(QStringLiteral("subtituloPin"));
        subtitulo_->setAlignment(Qt::AlignCenter);
        subtitulo_->setWordWrap(true);
        subtitulo_->setFont(fuenteTexto(13));
        columna->addWidget(subtitulo_);
    }
    columna->addSpacing(22);
    puntos_ = new detalle::PuntosPin(longitud_, this);
    columna->addWidget(puntos_);
    estado_ = new detalle::LineaEstadoPin(this);
    columna->addWidget(estado_);
    columna->addSpacing(18);
    teclado_ = new TecladoPin([this](const QString &d) { tecla(d); }, [this] { borrar(); }, this);
    teclado_->setObjectName(QStringLiteral("tecladoPin"));
    columna->addWidget(teclado_);
    if (p_.onCancelar) {
        columna->addSpacing(6);
        cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
        cancelar_->setObjectName(QStringLiteral("botonCancelar"));
        cancelar_->setProperty("qxVariante", QStringLiteral("tenue"));
        cancelar_->setFocusPolicy(Qt::NoFocus);
        cancelar_->setCursor(Qt::PointingHandCursor);
        connect(cancelar_, &QPushButton::clicked, this, [this] {
            // While a check or the shake runs, cancelling does nothing, as with the digit and
            // erase keys.
            if (ocupado_) return;
            const auto onCancelar = p_.onCancelar;  // it may remove the pad
            onCancelar();
        });
        columna->addWidget(cancelar_, 0, Qt::AlignHCenter);
    }

    // The shake: 380 ms on an ease-in-out curve, mapped to the four stretches of
    // desplazamientoAgitacion.
    agitacion_ = new QVariantAnimation(this);
    agitacion_->setDuration(duracionAgitacionMs);
    agitacion_->setStartValue(0.0);
    agitacion_->setEndValue(1.0);
    QEasingCurve curva(QEasingCurve::BezierSpline);
    curva.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    agitacion_->setEasingCurve(curva);
    connect(agitacion_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        puntos_->setDesplazamiento(desplazamientoAgitacion(v.toReal()));
    });
    connect(agitacion_, &QVariantAnimation::finished, this, &PinEntryWidget::alTerminarAgitacion);

    // The colours are applied first without animation, so the dots have a starting colour before
    // refrescar asks for fades.
    aplicarColores();
    refrescar();
}

PinEntryWidget::~PinEntryWidget() = default;

// Finds the stretch that holds t and interpolates inside it. The weights add up to 6, so the
// stretches end at 1/6, 3/6, 5/6 and 1. For t = 0.25 the second applies, a quarter of the way
// along: 0.05 - 0.1 * 0.25 = 0.025.
qreal PinEntryWidget::desplazamientoAgitacion(qreal t) {
    // Stretches 0 → +0.05 → −0.05 → +0.04 → 0 with weights 1, 2, 2, 1.
    struct Tramo {
        qreal desde, hasta, peso;
    };
    static constexpr Tramo tramos[] = {
        {0, 0.05, 1}, {0.05, -0.05, 2}, {-0.05, 0.04, 2}, {0.04, 0, 1}};
    t = qBound(0.0, t, 1.0);
    qreal inicio = 0;
    for (const Tramo &tr : tramos) {
        const qreal fin = inicio + tr.peso / 6.0;
        if (t <= fin + 1e-12) {
            const qreal u = (t - inicio) / (fin - inicio);
            return tr.desde + (tr.hasta - tr.desde) * u;
        }
        inicio = fin;
    }
    return 0;
}

void PinEntryWidget::tecla(const QString &digito) {
    if (ocupado_) return;
    if (texto_.size() >= longitud_) return;
    texto_ += digito;
    // The first digit after a refusal takes the error message and colour away.
    error_ = false;
    refrescar();
    // One restartable wait: whatever happens in the next 80 ms, at most one check runs,
    // and only on a complete entry.
    if (texto_.size() == longitud_ || esLongitudPrevia(texto_.size())) espera_->start();
}

// Tells whether a shorter entry may already be checked. With a full length of 6 and early lengths
// 4 and 6, only 4 qualifies here; 6 is the complete entry and is tested separately.
bool PinEntryWidget::esLongitudPrevia(qsizetype n) const {
    return n < longitud_ && std::find(p_.longitudesPrevias.begin(), p_.longitudesPrevias.end(),
                                      int(n)) != p_.longitudesPrevias.end();
}

void PinEntryWidget::borrar() {
    if (ocupado_ || texto_.isEmpty()) return;
    texto_.chop(1);
    error_ = false;
    // Cancels a check still waiting for the erased digit. Erasing back to an early length does not
    // start a new one; that takes another key.
    espera_->stop();
    refrescar();
}

void PinEntryWidget::alVencerEspera() {
    // The length is tested again because typing on does not stop the timer. With an early length
    // of 4 and a full one of 6, a fifth digit typed within the wait leaves 5 digits when it ends,
    // and no check runs.
    if (ocupado_ || (texto_.size() != longitud_ && !esLongitudPrevia(texto_.size()))) return;
    verificar();
}

// Checks the current entry. The busy flag is raised before the wait, so texto_ cannot change
// through the keys and a second check cannot start. A guarded pointer tells afterwards whether the
// pad still exists.
QCoro::Task<void> PinEntryWidget::verificar() {
    QPointer<PinEntryWidget> yo(this);
    ocupado_ = true;
    refrescar();
    // Copies that live in this frame: the pad may be gone when the answer comes.
    const VerificarPin comprobar = p_.verificar;
    const QString pin = texto_;
    const bool previa = pin.size() < longitud_;
    bool correcto = false;
    QString rechazo;
    try {
        if (comprobar) correcto = co_await comprobar(pin);
    } catch (const PinBloqueado &e) {
        // This exception carries text for the user, which is kept for the message. Other failures
        // are logged and count as a wrong PIN.
        rechazo = QString::fromStdString(e.what());
    } catch (const std::exception &e) {
        qCWarning(lcPin, "La verificación falló: %s", e.what());
        correcto = false;
    } catch (...) {
        qCWarning(lcPin, "La verificación falló");
        correcto = false;
    }
    // From here on members are reached through yo, and none may be touched before this test.
    if (!yo) co_return;
    if (correcto) {
        // The pad stays busy: the caller replaces or closes it.
        const auto onExito = yo->p_.onExito;
        // Called through a local copy and followed by a return, since the call may destroy the pad
        // and the function stored in it.
        if (onExito) onExito();
        co_return;
    }
    // Kept in a member because it is needed later, when the shake has ended.
    yo->rechazo_ = rechazo;
    if (previa && rechazo.isEmpty()) {
        // Not this length: the pad waits for the next digit.
        yo->ocupado_ = false;
        // The digits stay and nothing shakes: a 4-digit try for a 6-digit PIN simply goes on. A
        // rejection with a message does not come this way; it shakes and clears even at an early
        // length.
        yo->refrescar();
        co_return;
    }
    // ocupado_ stays true during the shake and is released by alTerminarAgitacion, so no digit
    // typed meanwhile is lost in the clearing.
    yo->agitar();
}

void PinEntryWidget::agitar() {
    // Stopping does not emit finished, so a restart does not clear the entry early.
    agitacion_->stop();
    agitacion_->start();
}

QString PinEntryWidget::mensajeError() const { return estado_->texto(); }

void PinEntryWidget::alTerminarAgitacion() {
    puntos_->setDesplazamiento(0);
    texto_.clear();
    error_ = true;
    // The text is chosen in order: the rejection from the check, then the caller's own message,
    // then the default. The rejection is cleared after use so that it cannot appear on a later
    // refusal.
    const QString propio = !rechazo_.isEmpty() ? rechazo_
                           : p_.mensajeError   ? p_.mensajeError()
                                               : QString();
    rechazo_.clear();
    estado_->setTexto(propio.isEmpty() ? QStringLiteral("PIN incorrecto") : propio);
    ocupado_ = false;
    refrescar();
}

void PinEntryWidget::refrescar() {
    puntos_->setEstado(texto_.size(), error_, true);
    using Modo = detalle::LineaEstadoPin::Modo;
    // During the shake error_ is still false and ocupado_ true, so the spinner stays until the
    // message replaces it.
    estado_->setModo(error_ ? Modo::Error : ocupado_ ? Modo::Ocupado : Modo::Nada);
    if (cancelar_) cancelar_->setEnabled(!ocupado_);
}

void PinEntryWidget::aplicarColores() {
    estado_->aplicarColores();
    // No fade here: a theme change should recolour the dots together with the rest of the pad.
    puntos_->setEstado(texto_.size(), error_, false);
}

void PinEntryWidget::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) aplicarColores();
}

// Shows the pad in a dialog and finishes when the dialog closes. The parameters are taken by
// value, so they outlive the caller's copy during the wait.
QCoro::Task<void> showPinDialog(QWidget *contexto, ParametrosDialogPin parametros) {
    auto *dialogo = new DialogPin(contexto ? contexto->window() : nullptr);
    QPointer<QDialog> guarda(dialogo);

    PinEntryWidget::Parametros p;
    p.longitud = parametros.longitud;
    p.titulo = parametros.titulo;
    p.subtitulo = parametros.subtitulo;
    p.cabecera = parametros.cabecera;
    p.verificar = parametros.verificar;
    p.longitudesPrevias = parametros.longitudesPrevias;
    p.mensajeError = parametros.mensajeError;
    // Success does not close the dialog here; onExito receives it and decides. The guard skips the
    // call if the dialog is already gone, and the pointer does not keep it alive.
    p.onExito = [guarda, onExito = parametros.onExito] {
        if (guarda && onExito) onExito(guarda.data());
    };
    p.onCancelar = [guarda] {
        if (guarda) guarda->reject();
    };
    auto *pad = new PinEntryWidget(std::move(p), dialogo);
    pad->setObjectName(QStringLiteral("pinEntry"));
    pad->setFixedWidth(280);
    dialogo->pad = pad;
    dialogo->contenido()->addWidget(pad);
    dialogo->abrir();

    co_await esperarCierre(guarda);
    // The dialog may have been destroyed with its parent during the wait, hence the test. Deferred
    // deletion lets handlers of the dialog still running finish first.
    if (guarda) guarda->deleteLater();
}

}  // namespace qx
