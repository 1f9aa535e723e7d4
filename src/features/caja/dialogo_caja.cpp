/*
 * Runs the till dialog, which opens or closes the company's till after an employee proves who they
 * are with a PIN. One dialog object moves through numbered steps: it waits for the employee list,
 * offers those allowed to act, checks the PIN, then shows the opening form or the closing summary.
 * Each step is a fresh widget that replaces the last, while the chosen and verified employee stay
 * in the dialog's fields. The final step runs a coroutine that calls a backend procedure, updates
 * the session's till state and writes the local till log; closing also prints. The dialog can
 * vanish during such a wait, so the coroutines hold it by QPointer and copy what they need before
 * the first wait.
 */
#include "features/caja/dialogo_caja.h"

#include "core/util/categorias_log.h"
#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "shared/widgets/qx_theme.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/models/cierre_caja.h"
#include "shared/models/pin_almacenado.h"
#include "shared/printing/cierre_printer.h"
#include "shared/services/caja_log.h"
#include "shared/services/log_service.h"
#include "shared/widgets/dialogo_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_progreso.h"
#include "shared/widgets/pin_entry_widget.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace qx {

namespace {

const QColor verde(0xFF1A916E);
const QColor ambar(0xFFB07D04);

// Folder handed to the local till log. It is shared by the whole process and read when an entry is
// written, so it has to be set through establecerCarpetaDiarioCaja before a till is opened or
// closed.
QString carpetaDiario;

QString q(const std::string &s) { return QString::fromStdString(s); }

// ------------------------------------------------------------------ small pieces

enum class Simbolo { CandadoAbierto, CandadoCerrado, Aviso, Persona, Resumen };

// A line icon of the till dialog, on the shared 24 × 24 grid.
void pintarSimbolo(QPainter &p, Simbolo simbolo, const QRectF &rect, const QColor &color) {
    p.save();
    // The save and restore around the drawing keep the grid's transform and pen from leaking into
    // the caller's painter.
    prepararRejilla(p, rect, color);
    switch (simbolo) {
    case Simbolo::CandadoAbierto:
    case Simbolo::CandadoCerrado: {
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        QPainterPath arco;
        // The shackle rises from the body's top edge (y = 11), and a sweep of -180 from the left
        // end carries it clockwise over the top to (16, 7.5). The closed lock then runs down to y
        // = 11 again; the open one stops at 8.5, leaving a gap of 2.5 above the body.
        if (simbolo == Simbolo::CandadoCerrado) {
            arco.moveTo(8, 11);
            arco.lineTo(8, 7.5);
            arco.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
            arco.lineTo(16, 11);
        } else {
            arco.moveTo(8, 11);
            arco.lineTo(8, 7.5);
            arco.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
            arco.lineTo(16, 8.5);
        }
        p.drawPath(arco);
        p.drawLine(QPointF(12, 15), QPointF(12, 17));
        break;
    }
    case Simbolo::Aviso: {
        QPainterPath t;
        t.moveTo(12, 3);
        t.lineTo(22, 20.5);
        t.lineTo(2, 20.5);
        t.closeSubpath();
        p.drawPath(t);
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        // The brush is set only now, after the triangle, so that the triangle stays an outline and
        // just the dot is filled.
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 17.3), 0.6, 0.6);
        break;
    }
    case Simbolo::Persona:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        // drawArc counts in sixteenths of a degree, so 180 * 16 is half a turn. It draws the upper
        // half of the ellipse, from its middle at y = 20 up to y = 14, as the shoulders.
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        break;
    case Simbolo::Resumen:
        p.drawRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
        for (qreal y : {8.0, 12.0, 16.0}) p.drawLine(QPointF(8, y), QPointF(16, y));
        break;
    }
    p.restore();
}

VistaIcono *iconoCaja(Simbolo simbolo, const QColor &color, int px) {
    // The symbol is captured by value because the painting function runs later, long after this
    // call has returned.
    return new VistaIcono([simbolo](QPainter &p, const QRectF &r, const QColor &c) { pintarSimbolo(p, simbolo, r, c); },
                          color, px);
}

// A circle tinted with the accent at 15 % holding an initial in the accent.
class Inicial : public QWidget {
public:
    Inicial(QString letra, QColor color, int radio, QWidget *parent = nullptr)
        : QWidget(parent), letra_(std::move(letra)), color_(std::move(color)), radio_(radio) {
        setFixedSize(radio * 2, radio * 2);
        setObjectName(QStringLiteral("inicial"));
        setAccessibleName(letra_);
    }
    QString letra() const { return letra_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(color_, 0.15));
        p.drawEllipse(rect());
        p.setPen(color_);
        // The letter scales with the circle: a radius of 18 gives a size of 15.3, and 26 gives
        // 22.1.
        p.setFont(fuenteTitulo(radio_ * 0.85, 700));
        p.drawText(rect(), Qt::AlignCenter, letra_);
    }

private:
    QString letra_;
    QColor color_;
    int radio_;
};

// The letter for a name's circle: "ana" gives "A", and an empty name gives "?", so the circle is
// not left blank.
QString inicialDe(const std::string &nombre) {
    const QString n = q(nombre);
    return n.isEmpty() ? QStringLiteral("?") : n.left(1).toUpper();
}

QLabel *etiqueta(const QString &texto, const QFont &fuente, QWidget *parent = nullptr) {
    auto *l = new QLabel(texto, parent);
    l->setFont(fuente);
    return l;
}

EtiquetaTema *tenue(const QString &texto, qreal px) {
    auto *l = new EtiquetaTema(texto, EtiquetaTema::texto(0.55));
    l->setFont(fuenteTexto(px));
    l->setWordWrap(true);
    return l;
}

// A rounded box with a faint tint, returned without a parent; the layout it is added to takes it
// over. The tint's own alpha is scaled to a tenth, so an opaque colour gives 255 / 255 × 0.10 =
// 0.10. The style rule selects by the object name, which keeps the background off the labels
// inside; under another name the box would lose its fill.
QFrame *caja(const QColor &tinte) {
    auto *f = new QFrame;
    f->setObjectName(QStringLiteral("recuadro"));
    f->setStyleSheet(QStringLiteral("QFrame#recuadro { background-color: rgba(%1, %2, %3, %4); border-radius: 12px; }")
                         .arg(tinte.red())
                         .arg(tinte.green())
                         .arg(tinte.blue())
                         .arg(tinte.alpha() / 255.0 * 0.10));
    return f;
}

// The heading row of a view. The text takes all the spare width, so a widget added afterwards
// lands at the right edge, as the closing view does with the employee's chip. `dueno` serves only
// to find the theme; the widgets get their parent when the row joins a view's layout.
QHBoxLayout *titulo(Simbolo simbolo, const QColor &color, const QString &texto, QWidget *dueno) {
    auto *fila = new QHBoxLayout;
    fila->setSpacing(10);
    fila->addWidget(iconoCaja(simbolo, color, 24));
    auto *t = etiqueta(texto, QXTheme::de(dueno).fuente(EstiloTexto::TitleLarge));
    t->setObjectName(QStringLiteral("titulo"));
    fila->addWidget(t, 1);
    return fila;
}

QPushButton *boton(const QString &texto, const QString &nombre, const QString &variante = {}) {
    auto *b = new QPushButton(texto);
    b->setObjectName(nombre);
    if (!variante.isEmpty()) b->setProperty("qxVariante", variante);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    return b;
}

// A filled button that shows a small white progress indicator in place of its text
// while busy.
class BotonOcupable : public QPushButton {
public:
    BotonOcupable(const QString &texto, const QString &nombre, const QColor &relleno) : QPushButton(texto), texto_(texto) {
        setObjectName(nombre);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(40);
        // The disabled colour is the fill at 0.6 opacity. It is written as HexArgb because the
        // plain name() drops the alpha, and the style sheet would then show the full colour.
        setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 10px;"
                                     " padding: 0 16px; font-weight: 600; }"
                                     "QPushButton:disabled { background-color: %2; color: white; }")
                          .arg(relleno.name(), conOpacidad(relleno, 0.6).name(QColor::HexArgb)));
        indicador_ = new IndicadorCircular(16, this);
        indicador_->setColor(Qt::white);
        indicador_->hide();
    }
    // Busy also means disabled, so a second click cannot start the same work. The text is blanked
    // to make room for the indicator and comes back from `texto_`, which is why the label is kept
    // apart from the button's own text.
    void setOcupado(bool ocupado) {
        setEnabled(!ocupado);
        setText(ocupado ? QString() : texto_);
        indicador_->setVisible(ocupado);
        colocar();
    }

protected:
    void resizeEvent(QResizeEvent *e) override {
        // The indicator sits outside any layout, so it has to be centred again by hand whenever
        // the button changes size.
        QPushButton::resizeEvent(e);
        colocar();
    }

private:
    void colocar() { indicador_->move((width() - indicador_->width()) / 2, (height() - indicador_->height()) / 2); }
    QString texto_;
    IndicadorCircular *indicador_;
};

// A label at the left in faint 13-point text and a value at the right, semi-bold.
QWidget *filaResumen(const QString &texto, const QString &valor, const QString &nombre) {
    auto *w = new QWidget;
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 4, 0, 4);
    auto *l = new EtiquetaTema(texto, EtiquetaTema::texto(0.6));
    l->setFont(fuenteTexto(13));
    auto *v = etiqueta(valor, fuenteTexto(13, 600));
    v->setObjectName(nombre);
    fila->addWidget(l);
    fila->addStretch(1);
    fila->addWidget(v);
    return w;
}

// The shown name of a payment method. One that is not in the list is shown as it comes with its
// first letter raised, so "vale" reads "Vale"; an empty one stays empty.
QString labelMetodo(const std::string &metodo) {
    if (metodo == "efectivo") return QStringLiteral("Efectivo");
    if (metodo == "tarjeta") return QStringLiteral("Tarjeta");
    if (metodo == "bizum") return QStringLiteral("Bizum");
    if (metodo == "cheque") return QStringLiteral("Cheque");
    if (metodo == "transferencia") return QStringLiteral("Transferencia");
    const QString t = q(metodo);
    return t.isEmpty() ? t : t.left(1).toUpper() + t.mid(1);
}

// Whole minutes, with the leftover seconds dropped. 7,530,000 ms is 125 minutes, so h = 2 and m =
// 125 - 120 = 5, giving "2h 5min"; 59 minutes or less leaves the hours out.
QString formatDuration(qint64 ms) {
    const qint64 minutos = ms / 60000;
    const qint64 h = minutos / 60;
    const qint64 m = minutos - 60 * h;
    if (h == 0) return QStringLiteral("%1 min").arg(m);
    return QStringLiteral("%1h %2min").arg(h).arg(m);
}

// A notice bar in the plain dark style, over the bottom of `contexto`'s window.
void mostrarAviso(QWidget *contexto, const QString &mensaje) {
    QWidget *ventana = contexto ? contexto->window() : nullptr;
    if (!ventana) return;
    // Only one notice stands at a time. The search looks at direct children alone, because the
    // bars are created directly under the window.
    for (QFrame *vieja : ventana->findChildren<QFrame *>(QStringLiteral("avisoCaja"), Qt::FindDirectChildrenOnly))
        vieja->deleteLater();
    auto *barra = new QFrame(ventana);
    barra->setObjectName(QStringLiteral("avisoCaja"));
    barra->setStyleSheet(QStringLiteral("QFrame#avisoCaja { background-color: #323232; border-radius: 4px; }"));
    auto *fila = new QHBoxLayout(barra);
    fila->setContentsMargins(16, 12, 16, 12);
    auto *texto = new QLabel(mensaje, barra);
    texto->setObjectName(QStringLiteral("textoAviso"));
    texto->setWordWrap(true);
    texto->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    texto->setFont(fuenteTexto(14));
    fila->addWidget(texto);
    // At most 560 wide with 16 free on each side, but not under 200: a window of 1000 gives 560,
    // one of 400 gives 368, and one of 210 gives 200. The width must be fixed before adjustSize,
    // since the height of the wrapped text depends on it.
    const int ancho = std::min(560, ventana->width() - 32);
    barra->setFixedWidth(std::max(ancho, 200));
    barra->adjustSize();
    barra->move((ventana->width() - barra->width()) / 2, ventana->height() - barra->height() - 16);
    barra->show();
    barra->raise();
    // The bar itself is the timer's context, so if the window or a newer notice removes it first,
    // the timer does nothing.
    QTimer::singleShot(4000, barra, &QObject::deleteLater);
}

// Who may open or close the till: an active admin or encargado with a PIN that is not empty. The
// later steps lean on this filter, as the PIN step has to have something to compare with and the
// list names just these two roles.
bool puedeActuar(const QXUser &u) {
    return (u.rol == UserRole::admin || u.rol == UserRole::encargado) && u.activo && u.pin && !u.pin->empty();
}

// Stores the PIN again in the form that formatoPin gives, after a correct entry whose stored form
// asked for it. Nobody waits for the result, so the id and PIN are taken by value to outlive the
// caller. A failure is only logged: the entry was already accepted, and the stored value stays for
// the next time.
QCoro::Task<void> migrarPin(Backend &backend, std::string empleadoId, std::string pin) {
    try {
        Query donde("empleados");
        donde.eq("id", empleadoId);
        Json valores = Json::object();
        valores["pin"] = formatoPin(pin);
        co_await backend.update(std::move(donde), std::move(valores));
    } catch (const std::exception &e) {
        qCWarning(lcPin).noquote() << "no se pudo guardar el PIN cifrado:" << e.what();
    }
}

// ------------------------------------------------------------------ the dialog

class DialogoCaja : public DialogoRedondeado {
public:
    DialogoCaja(QWidget *parent, ContextoApp &app, bool apertura, CajaState caja)
        : DialogoRedondeado(parent, 20, true), app_(app), apertura_(apertura), caja_(std::move(caja)) {
        setObjectName(QStringLiteral("dialogoCaja"));
        setAttribute(Qt::WA_DeleteOnClose);
        setProperty("paso", 0);
        // The waiting view goes up before the employee list is watched, because alCambiarEmpleados
        // acts only while the dialog is at step 0.
        mostrarPaso(0);
        vigilancia_ = app_.flujos.empleados.observar();
        empleadosSub_ = app_.flujos.empleados.estado.addNotifier([this] { alCambiarEmpleados(); });
        // The notifier fires on changes alone, so a list that was loaded before this dialog
        // existed would go unnoticed without this direct call.
        alCambiarEmpleados();
    }

private:
    // Green for opening, the theme's error colour for closing.
    QColor acento() const { return apertura_ ? verde : QXTheme::de(this).colores().error; }

    void alCambiarEmpleados() {
        const EstadoFlujo<std::vector<QXUser>> estado = app_.flujos.empleados.estado.value();
        // Neither a load in progress nor a state with no value and no error is an answer yet; the
        // dialog keeps waiting at step 0.
        if (estado.cargando || (!estado.valor && !estado.error)) return;
        // After the current frame, and only the first list counts.
        QPointer<DialogoCaja> yo(this);
        // The constructor also comes through here, before the dialog is shown, and the delay lets
        // it become visible first. Several changes may queue several calls; the first leaves step
        // 0, and the rest stop at the check below, so `elegibles_` is not filled twice.
        QTimer::singleShot(0, this, [yo, estado] {
            if (!yo || !yo->isVisible() || yo->paso_ != 0) return;
            // An error counts even when an older value came with it. Both a failed load and a list
            // in which nobody may act lead to the view without users.
            if (estado.error || !estado.valor) {
                yo->mostrarPaso(-1);
            } else {
                for (const QXUser &u : *estado.valor)
                    if (puedeActuar(u)) yo->elegibles_.push_back(u);
                yo->mostrarPaso(yo->elegibles_.empty() ? -1 : 1);
            }
            // One answer is enough. Letting go of the notifier and the watch keeps later changes
            // to the staff from disturbing someone who is already choosing or typing a PIN.
            yo->empleadosSub_ = {};
            yo->vigilancia_.reset();
        });
    }

    // Swaps the view for that of the given step: 0 waiting, 1 choosing, 2 PIN, 3 opening or
    // closing form, any other value the view without users. Step 2 needs `elegido_` set
    // beforehand.
    void mostrarPaso(int paso) {
        paso_ = paso;
        setProperty("paso", paso);
        if (vista_) {
            // The old view is often the sender of the click that led here, so it may not be
            // deleted on the spot. Hiding it at once takes it out of the layout, so that
            // adjustSize below measures the new view alone.
            vista_->hide();
            vista_->deleteLater();
        }
        // Both point into the view being discarded. They are cleared before the build, and only a
        // view that has such widgets sets them again.
        efectivo_ = nullptr;
        botonAccion_ = nullptr;
        switch (paso) {
        case 0: vista_ = construirCargando(); break;
        case 1: vista_ = construirSeleccion(); break;
        case 2: vista_ = construirPin(); break;
        case 3: vista_ = apertura_ ? construirAbrir() : construirCerrar(); break;
        default: vista_ = construirSinUsuarios(); break;
        }
        contenido()->addWidget(vista_);
        // Focus can go to the field only after its view has joined the dialog; other steps leave
        // the pointer null.
        if (efectivo_) efectivo_->setFocus();
        adjustSize();
    }

    QWidget *construirCargando() {
        auto *w = new QWidget;
        w->setFixedSize(200, 100);
        auto *col = new QVBoxLayout(w);
        col->addWidget(new IndicadorCircular(28), 0, Qt::AlignCenter);
        return w;
    }

    QWidget *construirSeleccion() {
        auto *w = new QWidget;
        w->setFixedWidth(300);
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addLayout(titulo(apertura_ ? Simbolo::CandadoAbierto : Simbolo::CandadoCerrado, acento(),
                              apertura_ ? QStringLiteral("Abrir caja") : QStringLiteral("Cerrar caja"), this));
        col->addSpacing(8);
        col->addWidget(tenue(QStringLiteral("Selecciona tu usuario:"), 13));
        for (const QXUser &u : elegibles_) {
            auto *tile = new QPushButton;
            tile->setObjectName(QStringLiteral("empleado_") + q(u.id));
            tile->setProperty("qxVariante", QStringLiteral("texto"));
            tile->setCursor(Qt::PointingHandCursor);
            // A push button works out its size from its own text and icon, not from a layout
            // placed inside it, so the height for the two lines is given here.
            tile->setMinimumHeight(56);
            tile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border-radius: 10px; padding: 0; }"));
            auto *fila = new QHBoxLayout(tile);
            fila->setContentsMargins(8, 6, 8, 6);
            fila->setSpacing(12);
            fila->addWidget(new Inicial(inicialDe(u.nombre), acento(), 18));
            auto *textos = new QVBoxLayout;
            textos->setSpacing(0);
            auto *nombre = etiqueta(q(u.nombre), fuenteTexto(14, 600));
            nombre->setAttribute(Qt::WA_TransparentForMouseEvents);
            textos->addWidget(nombre);
            // Two labels suffice because puedeActuar let only these two roles into the list.
            auto *rol = tenue(u.rol == UserRole::admin ? QStringLiteral("Admin") : QStringLiteral("Encargado"), 12);
            rol->setAttribute(Qt::WA_TransparentForMouseEvents);
            textos->addWidget(rol);
            fila->addLayout(textos, 1);
            auto *chevron = new QLabel;
            chevron->setPixmap(icono(Icono::Chevron, conOpacidad(QXTheme::de(this).colores().onSurface, 0.4), 18).pixmap(18, 18));
            chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
            fila->addWidget(chevron);
            // The handler keeps its own copy of the employee, so it does not depend on the vector
            // or on the loop variable.
            const QXUser elegido = u;
            connect(tile, &QPushButton::clicked, this, [this, elegido] {
                elegido_ = elegido;
                mostrarPaso(2);
            });
            col->addWidget(tile);
        }
        col->addSpacing(8);
        auto *acciones = new QHBoxLayout;
        acciones->addStretch(1);
        auto *cancelar = boton(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar"), QStringLiteral("tenue"));
        connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
        acciones->addWidget(cancelar);
        col->addLayout(acciones);
        return w;
    }

    QWidget *construirSinUsuarios() {
        auto *w = new QWidget;
        w->setFixedWidth(320);
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        col->addLayout(titulo(Simbolo::Aviso, ambar, QStringLiteral("Sin usuarios configurados"), this));
        auto *texto = etiqueta(QStringLiteral("No hay ningún Encargado o Administrador con PIN configurado.\n\n"
                                              "Ve a Opciones → Usuarios, asigna el rol de Encargado o Admin y establece un PIN."),
                               fuenteTexto(14));
        texto->setObjectName(QStringLiteral("textoSinUsuarios"));
        texto->setWordWrap(true);
        col->addWidget(texto);
        auto *acciones = new QHBoxLayout;
        acciones->addStretch(1);
        auto *cerrar = boton(QStringLiteral("Cerrar"), QStringLiteral("botonCerrar"), QStringLiteral("texto"));
        connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
        acciones->addWidget(cerrar);
        col->addLayout(acciones);
        return w;
    }

    QWidget *construirPin() {
        // Step 2 is reached only from a tile's click, which fills `elegido_` first; reading it
        // empty would be undefined.
        const QXUser empleado = *elegido_;
        PinEntryWidget::Parametros p;
        // The pad asks for as many digits as the stored PIN is reported to have, held between 4
        // and 6: a length of 5 stays 5, and a reported 0 becomes 4.
        p.longitud = std::clamp(longitudPin(empleado.pin.value_or("")), 4, 6);
        p.titulo = q(empleado.nombre);
        p.subtitulo = QStringLiteral("Introduce tu PIN para continuar");
        p.cabecera = new Inicial(inicialDe(empleado.nombre), acento(), 26);
        Backend *backend = &app_.backend;
        // The check captures the backend and a copy of the employee, not the dialog, so it needs
        // nothing from a dialog that may close meanwhile. Only a correct entry can start the
        // rewrite of the stored PIN, and the answer does not wait for that.
        p.verificar = [backend, empleado](QString tecleado) -> QCoro::Task<bool> {
            const std::string pin = tecleado.toStdString();
            const VerificacionPin r = verificarPin(empleado.pin.value_or(""), pin);
            if (r.correcto && r.requiereMigrar) sinEsperar(migrarPin(*backend, empleado.id, pin));
            co_return r.correcto;
        };
        QPointer<DialogoCaja> yo(this);
        p.onExito = [yo] {
            if (!yo) return;
            // Changing step discards the pad, so it is put off until the pad has returned from
            // this callback. The dialog is checked again inside, because it may have closed in
            // between, and so is `elegido_`, which a cancel empties.
            QTimer::singleShot(0, yo, [yo] {
                if (!yo || !yo->elegido_) return;
                // This is the only place that fills `verificado_`, so the forms and the calls that
                // follow act for the person whose PIN matched and not just for the one picked.
                yo->verificado_ = yo->elegido_;
                yo->mostrarPaso(3);
            });
        };
        p.onCancelar = [yo] {
            if (!yo) return;
            QTimer::singleShot(0, yo, [yo] {
                if (!yo) return;
                // Back to the list, which is rebuilt from `elegibles_` without asking for the
                // employees again.
                yo->elegido_.reset();
                yo->mostrarPaso(1);
            });
        };
        auto *pad = new PinEntryWidget(std::move(p));
        pad->setObjectName(QStringLiteral("pinEntry"));
        pad->setFixedWidth(280);
        return pad;
    }

    QWidget *construirAbrir() {
        auto *w = new QWidget;
        w->setFixedWidth(300);
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        col->addLayout(titulo(Simbolo::CandadoAbierto, verde, QStringLiteral("Abrir caja"), this));
        auto *quien = caja(verde);
        auto *filaQuien = new QHBoxLayout(quien);
        filaQuien->setContentsMargins(12, 10, 12, 10);
        filaQuien->addWidget(iconoCaja(Simbolo::Persona, verde, 18));
        auto *nombre = etiqueta(q(verificado_ ? verificado_->nombre : std::string()), fuenteTexto(14, 600));
        nombre->setObjectName(QStringLiteral("operador"));
        filaQuien->addWidget(nombre, 1);
        col->addWidget(quien);
        col->addWidget(etiqueta(QStringLiteral("Efectivo en caja al abrir:"), fuenteTexto(13, 500)));
        auto *campo = new QWidget;
        auto *filaCampo = new QHBoxLayout(campo);
        filaCampo->setContentsMargins(0, 0, 0, 0);
        efectivo_ = new QLineEdit;
        efectivo_->setObjectName(QStringLiteral("campoEfectivo"));
        efectivo_->setPlaceholderText(QStringLiteral("Efectivo inicial"));
        efectivo_->setAccessibleName(QStringLiteral("Efectivo inicial"));
        // A hint for on-screen keyboards only; a physical keyboard can still type anything into
        // the field.
        efectivo_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        efectivo_->setMinimumHeight(44);
        efectivo_->setFont(fuenteTexto(16));
        filaCampo->addWidget(efectivo_, 1);
        filaCampo->addWidget(etiqueta(QStringLiteral("€"), fuenteTexto(16, 600)));
        col->addWidget(campo);
        col->addWidget(tenue(QStringLiteral("Introduce el dinero que hay en la caja al iniciar el turno."), 11));
        col->addSpacing(6);
        auto *acciones = new QHBoxLayout;
        acciones->addStretch(1);
        auto *cancelar = boton(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar"), QStringLiteral("tenue"));
        connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
        acciones->addWidget(cancelar);
        auto *abrir = new BotonOcupable(QStringLiteral("Abrir caja"), QStringLiteral("botonAbrir"), verde);
        botonAccion_ = abrir;
        connect(abrir, &QPushButton::clicked, this, [this] { sinEsperar(confirmarAbrir(this)); });
        connect(efectivo_, &QLineEdit::returnPressed, this, [this] {
            // The button is disabled while saving but the field is not, so Return needs its own
            // guard.
            if (!guardando_) sinEsperar(confirmarAbrir(this));
        });
        acciones->addWidget(abrir);
        col->addLayout(acciones);
        return w;
    }

    QWidget *construirCerrar() {
        const QXTheme &tema = QXTheme::de(this);
        auto *w = new QWidget;
        w->setFixedWidth(300);
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto *cabecera = titulo(Simbolo::Resumen, verde, QStringLiteral("Resumen de caja"), this);
        if (verificado_) {
            auto *chip = caja(tema.colores().onSurface);
            chip->setObjectName(QStringLiteral("recuadro"));
            auto *filaChip = new QHBoxLayout(chip);
            filaChip->setContentsMargins(8, 3, 8, 3);
            filaChip->setSpacing(4);
            filaChip->addWidget(iconoCaja(Simbolo::Persona, tema.colores().onSurface, 14));
            // Only the first word, to keep the chip short: "Ana López" gives "Ana". Skipping empty
            // parts makes leading spaces harmless.
            const QString nombre = q(verificado_->nombre).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
            auto *l = etiqueta(nombre, fuenteTexto(12, 600));
            l->setObjectName(QStringLiteral("cerradoPor"));
            filaChip->addWidget(l);
            cabecera->addWidget(chip);
        }
        col->addLayout(cabecera);

        auto *ventas = caja(verde);
        auto *colVentas = new QVBoxLayout(ventas);
        colVentas->setContentsMargins(14, 10, 14, 10);
        colVentas->setSpacing(2);
        // The sales, ticket count and opening cash shown here come from `caja_`, the state handed
        // over when the dialog was made. Sales charged since then do not appear in this view,
        // though the closing itself takes its figures from the backend's row.
        if (caja_.totalesPorMetodo.empty()) {
            auto *sin = tenue(QStringLiteral("Sin ventas en este turno"), 13);
            sin->setObjectName(QStringLiteral("sinVentas"));
            colVentas->addWidget(sin);
        } else {
            for (const auto &[metodo, importe] : caja_.totalesPorMetodo)
                colVentas->addWidget(filaResumen(labelMetodo(metodo), formatearEuros(importe), QStringLiteral("metodo_") + q(metodo)));
        }
        auto *divisor = new QFrame;
        divisor->setProperty("qxDivisor", true);
        divisor->setFixedHeight(1);
        colVentas->addWidget(divisor);
        auto *total = new QWidget;
        auto *filaTotal = new QHBoxLayout(total);
        filaTotal->setContentsMargins(0, 4, 0, 4);
        filaTotal->addWidget(etiqueta(QStringLiteral("Total ventas"), fuenteTexto(14, 600)));
        filaTotal->addStretch(1);
        auto *valorTotal = etiqueta(formatearEuros(caja_.totalVentas), fuenteTexto(15, 700));
        valorTotal->setObjectName(QStringLiteral("totalVentas"));
        valorTotal->setStyleSheet(QStringLiteral("color: %1;").arg(verde.name()));
        filaTotal->addWidget(valorTotal);
        colVentas->addWidget(total);
        colVentas->addWidget(filaResumen(QStringLiteral("Nº tickets"), QString::number(caja_.numTickets), QStringLiteral("numTickets")));
        col->addWidget(ventas);

        auto *datos = caja(tema.colores().onSurface);
        auto *colDatos = new QVBoxLayout(datos);
        colDatos->setContentsMargins(14, 8, 14, 8);
        colDatos->setSpacing(0);
        colDatos->addWidget(filaResumen(QStringLiteral("Efectivo inicial"), formatearEuros(caja_.efectivoInicial),
                                        QStringLiteral("efectivoInicial")));
        // The operator and the opening time are optional in the state, and each row is left out
        // when its value is missing. The duration is worked out once, as the view is built, and
        // does not tick on.
        if (caja_.operadorNombre)
            colDatos->addWidget(filaResumen(QStringLiteral("Abrió"), q(*caja_.operadorNombre), QStringLiteral("abrio")));
        if (caja_.abiertaEn)
            colDatos->addWidget(filaResumen(QStringLiteral("Duración"),
                                            formatDuration(caja_.abiertaEn->msecsTo(Clock::actual().now())),
                                            QStringLiteral("duracion")));
        col->addWidget(datos);
        col->addWidget(tenue(QStringLiteral("Al cerrar caja se registrará el cierre Z y se imprimirá el resumen."), 11));
        col->addSpacing(4);
        auto *acciones = new QHBoxLayout;
        acciones->addStretch(1);
        auto *salir = boton(QStringLiteral("Salir sin cerrar"), QStringLiteral("botonSalir"), QStringLiteral("tenue"));
        connect(salir, &QPushButton::clicked, this, &QDialog::reject);
        acciones->addWidget(salir);
        auto *cerrar = new BotonOcupable(QStringLiteral("Cerrar caja"), QStringLiteral("botonCerrarCaja"), tema.colores().error);
        botonAccion_ = cerrar;
        connect(cerrar, &QPushButton::clicked, this, [this] { sinEsperar(preguntarCierre(this)); });
        acciones->addWidget(cerrar);
        col->addLayout(acciones);
        return w;
    }

    // Keeps the flag and the button in step. The flag is what the coroutines test against a second
    // start; the button only shows it, and a step without an action button leaves the cast null.
    void setGuardando(bool guardando) {
        guardando_ = guardando;
        if (auto *b = dynamic_cast<BotonOcupable *>(botonAccion_.data())) b->setOcupado(guardando);
    }

    // "Error al …: " and the error's text, in the plain notice bar, while the dialog is shown.
    static void avisarFallo(QPointer<DialogoCaja> yo, const QString &prefijo, const std::exception_ptr &error) {
        if (!yo) return;
        yo->setGuardando(false);
        if (yo->isVisible()) mostrarAviso(yo->parentWidget() ? yo->parentWidget() : yo.data(), prefijo + q(textoDeError(error)));
    }

    // Opens the till for the verified employee. It does nothing when the dialog is gone, a save is
    // already running or no PIN was verified. The context is bound directly and the operator
    // copied before the wait, so the steps after the call do not reach through the dialog.
    static QCoro::Task<void> confirmarAbrir(QPointer<DialogoCaja> yo) {
        if (!yo || yo->guardando_ || !yo->verificado_) co_return;
        yo->setGuardando(true);
        ContextoApp &app = yo->app_;
        const QXUser operador = *yo->verificado_;
        try {
            const std::string empresa = app.sesion.empresaId.value();
            bool ok = false;
            double efectivo = yo->efectivo_ ? yo->efectivo_->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok) : 0.0;
            if (!ok) efectivo = 0.0;
            const std::string turno = nuevoUuid();
            // One instant serves the whole opening: it goes to the procedure as UTC and to the
            // local log in local time, so the two records agree.
            const QDateTime ahora = Clock::actual().now();
            Json params = Json::object();
            params["p_empresa_id"] = empresa;
            params["p_caja_session_id"] = turno;
            params["p_abierta_en"] = fechaIsoUtc(ahora);
            params["p_efectivo_inicial"] = efectivo;
            params["p_operador_uid"] = operador.id;
            params["p_operador_nombre"] = operador.nombre;
            const Json fila = co_await app.backend.rpc("abrir_caja", std::move(params));
            CajaState abierta = CajaState::fromRow(fila);
            if (!abierta.abierta || abierta.cajaSessionId != turno) {
                // The procedure answers the row it wrote; anything else is no opening.
                abierta.abierta = true;
                abierta.cajaSessionId = turno;
                abierta.abiertaEn = ahora;
                abierta.efectivoInicial = efectivo;
                abierta.operadorUid = operador.id;
                abierta.operadorNombre = operador.nombre;
            }
            app.sesion.cajaState = abierta;
            const std::optional<Dispositivo> dispositivo = app.sesion.dispositivoActual.value();
            // The current device is optional, and its absence is passed on as a null pointer for
            // registraEn to decide whether this device keeps the log.
            if (CajaLogLocal::registraEn(dispositivo ? &*dispositivo : nullptr)) {
                CajaLogLocal::Apertura a;
                a.abiertaEn = enHoraLocal(ahora);
                a.cajaId = turno;
                a.efectivoInicial = efectivo;
                a.operadorNombre = operador.nombre;
                CajaLogLocal(carpetaDiario).apertura(a);
            }
        } catch (...) {
            avisarFallo(yo, QStringLiteral("Error al abrir caja: "), std::current_exception());
            co_return;
        }
        // The user may have left the dialog during the call. Nothing here stops the call for that,
        // so the session's state is set either way and only the accept is skipped.
        if (yo && yo->isVisible()) yo->accept();
    }

    // Asks for confirmation in a second dialog and closes the till only on a yes. The saving flag
    // is not raised while the question is open, which is why confirmarCerrar tests it again.
    static QCoro::Task<void> preguntarCierre(QPointer<DialogoCaja> yo) {
        if (!yo || yo->guardando_) co_return;
        auto *d = new DialogoRedondeado(yo, 20, true);
        d->setObjectName(QStringLiteral("confirmarCierre"));
        auto *col = d->contenido();
        col->setSpacing(12);
        auto *t = etiqueta(QStringLiteral("¿Confirmar cierre?"), QXTheme::de(yo).fuente(EstiloTexto::TitleLarge));
        col->addWidget(t);
        auto *texto = etiqueta(QStringLiteral("Se cerrará la caja y se guardará el registro Z.\nEsta acción no se puede deshacer."),
                               fuenteTexto(14));
        texto->setObjectName(QStringLiteral("textoConfirmacion"));
        col->addWidget(texto);
        auto *acciones = new QHBoxLayout;
        acciones->addStretch(1);
        auto *no = boton(QStringLiteral("Cancelar"), QStringLiteral("botonNo"), QStringLiteral("tenue"));
        auto *si = boton(QStringLiteral("Cerrar caja"), QStringLiteral("botonSi"), QStringLiteral("peligro"));
        QObject::connect(no, &QPushButton::clicked, d, &QDialog::reject);
        QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
        acciones->addWidget(no);
        acciones->addWidget(si);
        col->addLayout(acciones);
        // The question is a child of the till dialog and can be destroyed along with it during the
        // wait, so both are checked through a QPointer before being touched again.
        QPointer<QDialog> guarda(d);
        d->abrir();
        const int r = co_await esperarCierre(guarda);
        if (guarda) guarda->deleteLater();
        if (r == QDialog::Accepted && yo) co_await confirmarCerrar(yo);
    }

    // Closes the till, then prints. The till state, the employee and the configuration are copied
    // before the first wait, so the log and the printing still have their data if the dialog goes
    // away.
    static QCoro::Task<void> confirmarCerrar(QPointer<DialogoCaja> yo) {
        if (!yo || yo->guardando_) co_return;
        yo->setGuardando(true);
        ContextoApp &app = yo->app_;
        const CajaState caja = yo->caja_;
        const std::optional<QXUser> verificado = yo->verificado_;
        const TenantConfig config = app.sesion.tenantConfig.value();
        CierreCaja cierre;
        try {
            const std::string empresa = app.sesion.empresaId.value();
            const QDateTime cerradaEn = Clock::actual().now();
            // An empty setting counts as "turno".
            const std::string tipo = config.tipoCierreCaja.empty() ? std::string("turno") : config.tipoCierreCaja;
            Json params = Json::object();
            params["p_empresa_id"] = empresa;
            // A till state without a shift id sends a JSON null rather than an empty string.
            params["p_caja_session_id"] = caja.cajaSessionId ? Json(*caja.cajaSessionId) : Json();
            params["p_cierre_id"] = nuevoUuid();
            params["p_cerrada_en"] = fechaIsoUtc(cerradaEn);
            params["p_cierre_nombre"] = verificado ? verificado->nombre : std::string();
            params["p_tipo_cierre"] = tipo;
            // The procedure writes the closing from the till row as it stands now, with
            // the sales charged while this dialog was open, and answers that row.
            const Json fila = co_await app.backend.rpc("cerrar_caja", std::move(params));
            // From here on the figures are those of the answered row; the log and the printout use
            // them instead of the totals that the summary showed.
            cierre = cierreFromRow(fila);
            if (!verificado) cierre.cierreNombre.reset();
            app.sesion.cajaState = CajaState::cerrada();
            const std::optional<Dispositivo> dispositivo = app.sesion.dispositivoActual.value();
            if (CajaLogLocal::registraEn(dispositivo ? &*dispositivo : nullptr)) {
                CajaLogLocal::Cierre c;
                c.cajaId = caja.cajaSessionId;
                c.cerradaEn = enHoraLocal(cerradaEn);
                c.cierreNombre = verificado ? verificado->nombre : std::string();
                c.numTickets = cierre.numTickets;
                for (const auto &[m, n] : cierre.ticketsPorMetodo) c.ticketsPorMetodo.emplace_back(m, n);
                for (const auto &[m, v] : cierre.totalesPorMetodo) c.totalesPorMetodo.emplace_back(m, v);
                c.totalVentas = cierre.totalVentas;
                CajaLogLocal(carpetaDiario).cierre(c);
            }
        } catch (...) {
            avisarFallo(yo, QStringLiteral("Error al cerrar caja: "), std::current_exception());
            co_return;
        }
        // Printing has its own try because the till is already closed by now. A printer fault must
        // not be reported as a failed closing or invite a second one, so it is only logged and the
        // dialog still ends as accepted.
        try {
            const std::shared_ptr<CierrePrinter> impresora = CierrePrinter::actual();
            co_await impresora->imprimir(cierre, config);
        } catch (const std::exception &e) {
            qCWarning(lcCaja).noquote() << "no se pudo imprimir el cierre:" << e.what();
        } catch (...) {
            qCWarning(lcCaja).noquote() << "no se pudo imprimir el cierre";
        }
        if (yo && yo->isVisible()) yo->accept();
    }

    ContextoApp &app_;
    bool apertura_;
    CajaState caja_;
    // Step on show: -1 no eligible users, 0 waiting, 1 choosing, 2 PIN, 3 form. It is mirrored in
    // the "paso" property.
    int paso_ = 0;
    std::vector<QXUser> elegibles_;
    // The employee picked from the list, not yet proven; `verificado_` is set from it once the PIN
    // matches.
    std::optional<QXUser> elegido_;
    std::optional<QXUser> verificado_;
    bool guardando_ = false;
    // Held only until the first answer about the employees has been used, like the notifier below.
    std::shared_ptr<void> vigilancia_;
    QPropertyNotifier empleadosSub_;
    QPointer<QWidget> vista_;
    // Valid only while the opening form is on show, and null in every other step.
    QLineEdit *efectivo_ = nullptr;
    QPointer<QPushButton> botonAccion_;
};

// The dialog deletes itself on closing (WA_DeleteOnClose), so no pointer to it is kept here.
void mostrar(QWidget *contexto, ContextoApp &app, bool apertura, CajaState caja) {
    auto *d = new DialogoCaja(contexto, app, apertura, std::move(caja));
    d->abrir();
}

}  // namespace

// Opening has no earlier shift to show, so a closed state fills the place; only the closing step
// reads it.
void mostrarDialogoAbrirCaja(QWidget *contexto, ContextoApp &app) { mostrar(contexto, app, true, CajaState::cerrada()); }

// The dialog works on its own copy of `caja`, so the caller's object need not outlive this call.
void mostrarDialogoCerrarCaja(QWidget *contexto, ContextoApp &app, const CajaState &caja) {
    mostrar(contexto, app, false, caja);
}

// Also reaches dialogs that are already open, since they read the folder only when they write to
// the log.
void establecerCarpetaDiarioCaja(const QString &carpeta) { carpetaDiario = carpeta; }

}  // namespace qx
