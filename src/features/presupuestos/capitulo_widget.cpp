/*
 * Draws one budget chapter as a card with a fixed header and a body of item rows. mostrar() is the
 * way in: it stores the view, refreshes the header in place and builds the body anew. User actions
 * go out through the callbacks in `acciones_`, each of which may be empty, and the chapter's data
 * changes only when a new view arrives. The one state kept here is price editing: entrarEdicion()
 * creates the fields in `precios_`, they survive every rebuild of the body, and guardarEdicion()
 * checks them and hands over the result. Price editing cannot be started while invoicing.
 */
#include "features/presupuestos/capitulo_widget.h"

#include "core/util/dinero.h"
#include "features/presupuestos/piezas_presupuesto.h"
#include "shared/procesos/proceso_factura_parcial.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

using namespace presupuestos;

namespace {

// A row that reports a click anywhere on it (invoicing mode).
class FilaPartida : public QFrame {
public:
    explicit FilaPartida(QWidget *parent) : QFrame(parent) {}
    // Left empty for rows that must not react; presses then go to the base class, which lets them
    // pass on to the parent.
    std::function<void()> alPulsar;

protected:
    // The press is taken so that the release comes here too.
    void mousePressEvent(QMouseEvent *e) override {
        if (alPulsar && e->button() == Qt::LeftButton)
            e->accept();
        else
            QFrame::mousePressEvent(e);
    }
    // The release counts only inside the row, so dragging off it cancels the click. The handler
    // may lead to a rebuild of the body, but this row is deleted with deleteLater(), so the base
    // call after it still has a live object.
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (alPulsar && e->button() == Qt::LeftButton && rect().contains(e->pos())) alPulsar();
        QFrame::mouseReleaseEvent(e);
    }
};

// The badge says the item is invoiced; the number goes below it only when the item carries one.
// The style is bound to the object name so that the frame's background does not spread to the
// labels inside.
QWidget *insigniaFacturada(const Partida &p, QWidget *padre) {
    auto *caja = new QWidget(padre);
    auto *v = new QVBoxLayout(caja);
    v->setContentsMargins(0, 2, 0, 0);
    v->setSpacing(2);
    const QColor acento(kAcento);
    auto *badge = new QFrame(caja);
    badge->setObjectName(QStringLiteral("insigniaFacturada"));
    badge->setStyleSheet(
        QStringLiteral("#insigniaFacturada { background: %1; border-radius: 8px; }")
            .arg(rgba(acento, 0.14)));
    auto *h = new QHBoxLayout(badge);
    h->setContentsMargins(6, 2, 8, 2);
    h->setSpacing(4);
    h->addWidget(vistaIcono(Icono::Recibo, acento, 14, badge));
    h->addWidget(
        crearEtiqueta(QStringLiteral("Facturada"), 11, QFont::Bold, tinta(acento, badge), badge));
    v->addWidget(badge, 0, Qt::AlignRight);
    if (p.facturaNumero) {
        auto *n = crearEtiqueta(QString::fromStdString(*p.facturaNumero), 11, QFont::DemiBold,
                                tinta(acento, caja), caja);
        n->setObjectName(QStringLiteral("numeroFactura"));
        v->addWidget(n, 0, Qt::AlignRight);
    }
    return caja;
}

}  // namespace

// --- chapter tick ------------------------------------------------------------------------

CheckboxCapitulo::CheckboxCapitulo(QWidget *parent) : QAbstractButton(parent) {
    // The button is not made checkable: a click only emits clicked(), and the mark changes when
    // the owner sends a new selection through setMarca().
    setObjectName(QStringLiteral("checkCapitulo"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(22, 22);
}

void CheckboxCapitulo::setMarca(MarcaCapitulo marca) {
    marca_ = marca;
    update();
}

// In the fixed 22 x 22 size the box runs from 2 to 20 on both axes. The empty mark is outlined
// with a pen of 2 centred on its path, so its path is drawn 1 further in to reach the same outer
// edge as the filled marks.
void CheckboxCapitulo::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caja = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QColor naranja(kNaranja);
    if (marca_ == MarcaCapitulo::ninguna) {
        p.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(caja.adjusted(1, 1, -1, -1), 4, 4);
        return;
    }
    p.setPen(Qt::NoPen);
    // A full selection gets solid orange with a tick; a partial one gets the same orange at 45 %
    // with a dash from x = 7 to x = 15.
    p.setBrush(marca_ == MarcaCapitulo::todas ? naranja : conOpacidad(naranja, 0.45));
    p.drawRoundedRect(caja, 4, 4);
    if (marca_ == MarcaCapitulo::todas) {
        pintarIcono(p, Icono::Marca, caja.adjusted(1, 1, -1, -1), Qt::white);
    } else {
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(caja.left() + 5, caja.center().y()),
                   QPointF(caja.right() - 5, caja.center().y()));
    }
}

// --- card ---------------------------------------------------------------------------------

CapituloWidget::CapituloWidget(Acciones acciones, QWidget *parent)
    : QFrame(parent), acciones_(std::move(acciones)) {
    setObjectName(QStringLiteral("capituloWidget"));
    setProperty("qxCard", true);
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(14, 10, 14, 12);
    raiz_->setSpacing(8);
    // The header is built once and stays at the top; mostrar() later adds and replaces the body
    // below it.
    cabecera_ = construirCabecera();
    raiz_->addWidget(cabecera_);
}

// Creates the header's widgets and connections only. Texts, icons and visibility that depend on
// the view are set by pintarCabecera(), so the card needs a mostrar() before it has content.
QWidget *CapituloWidget::construirCabecera() {
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("cabeceraCapitulo"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    check_ = new CheckboxCapitulo(w);
    connect(check_, &QAbstractButton::clicked, this, [this] {
        if (acciones_.alternarSeleccion) acciones_.alternarSeleccion();
    });
    h->addWidget(check_);
    numero_ = new QLabel(w);
    numero_->setObjectName(QStringLiteral("numeroCapitulo"));
    numero_->setAlignment(Qt::AlignCenter);
    numero_->setFixedSize(30, 30);
    numero_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; border-radius: 7px;"
                       " font-weight: 700; font-size: 13px; }")
            .arg(QColor(kAcento).name()));
    h->addWidget(numero_);
    titulo_ = new QLineEdit(w);
    titulo_->setObjectName(QStringLiteral("tituloCapitulo"));
    titulo_->setFrame(false);
    titulo_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none;"
                                          " font-size: 16px; font-weight: 700; }"));
    // textEdited fires for typing only, so the setText() in pintarCabecera() is not reported back
    // as a change by the user.
    connect(titulo_, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (acciones_.titulo) acciones_.titulo(t);
    });
    h->addWidget(titulo_, 1);
    total_ = crearEtiqueta(QString(), 15, QFont::Bold, QColor(), w);
    total_->setObjectName(QStringLiteral("totalCapitulo"));
    total_->setProperty("qxSuma", QStringLiteral("fila"));  // of the budget's total
    h->addWidget(total_);
    lapiz_ = botonIcono(w, QStringLiteral("editarPrecios"), QString());
    // One button both opens and saves the price editing. The result of guardarEdicion() is not
    // needed here: on a wrong price the mode stays on and the fields show why.
    connect(lapiz_, &QPushButton::clicked, this, [this] {
        if (edicion_)
            guardarEdicion();
        else
            entrarEdicion();
    });
    h->addWidget(lapiz_);
    borrar_ = botonIcono(w, QStringLiteral("borrarCapitulo"), QStringLiteral("Eliminar capítulo"));
    borrar_->setIcon(icono(Icono::Papelera, QColor(kRojo)));
    connect(borrar_, &QPushButton::clicked, this, [this] {
        if (acciones_.borrar) acciones_.borrar();
    });
    h->addWidget(borrar_);
    flecha_ = new QLabel(w);
    flecha_->setObjectName(QStringLiteral("flechaCapitulo"));
    flecha_->setFixedSize(22, 22);
    h->addWidget(flecha_);
    return w;
}

// Keeps its own copy of the view, since the rows and later edits read from it. entrarEdicion() and
// guardarEdicion() pass `vista_` itself to redraw after changing the mode.
void CapituloWidget::mostrar(const Vista &vista) {
    vista_ = vista;
    pintarCabecera();
    pintarCuerpo();
}

void CapituloWidget::pintarCabecera() {
    const QColor texto = QXTheme::de(this).colores().onSurface;
    const bool fact = vista_.facturacion;
    check_->setVisible(fact);
    // The mark is worked out in every mode, though the tick is visible only while invoicing.
    check_->setMarca(marcaCapitulo(vista_.capitulo, vista_.seleccion));
    numero_->setText(QString::number(vista_.numero));
    const QString t = QString::fromStdString(vista_.capitulo.titulo);
    // While the user is typing, the field is left alone: setText() would move the cursor to the
    // end and could replace newer text with an older title.
    if (titulo_->text() != t && !titulo_->hasFocus()) titulo_->setText(t);
    total_->setText(textoImporte(vista_.capitulo.totalSinIva()));
    lapiz_->setVisible(!fact);
    lapiz_->setIcon(edicion_ ? icono(Icono::Marca, QColor(kVerde)) : icono(Icono::Lapiz, texto));
    lapiz_->setToolTip(edicion_ ? QStringLiteral("Guardar precios")
                                : QStringLiteral("Editar precios del capítulo"));
    // The bin is hidden while prices are being edited, so the chapter cannot be deleted from here
    // with unsaved fields.
    borrar_->setVisible(!edicion_);
    const bool arriba = vista_.expandido;
    flecha_->setPixmap(icono(arriba ? Icono::Arriba : Icono::Abajo, texto).pixmap(22, 22));
}

// Moves the price fields from the rows back to the card. They are children of the body while shown
// and would be deleted with it, losing the typed text.
void CapituloWidget::soltarCampos() {
    for (auto &[id, campo] : precios_)
        if (campo) {
            campo->hide();
            campo->setParent(this);
        }
}

// Replaces the whole body. Rescuing the price fields has to come first, before the old body is
// scheduled for deletion.
void CapituloWidget::pintarCuerpo() {
    soltarCampos();
    if (cuerpo_) {
        raiz_->removeWidget(cuerpo_);
        cuerpo_->hide();
        // Deferred because the rebuild may have been started by a button or row inside this very
        // body.
        cuerpo_->deleteLater();
        cuerpo_ = nullptr;
    }
    // A collapsed chapter has no body at all. Price fields being edited stay hidden on the card,
    // so their text returns on expanding, and guardarEdicion() can read them meanwhile.
    if (!vista_.expandido) return;
    cuerpo_ = new QWidget(this);
    cuerpo_->setObjectName(QStringLiteral("cuerpoCapitulo"));
    auto *v = new QVBoxLayout(cuerpo_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto *regla = new QFrame(cuerpo_);
    regla->setProperty("qxDivisor", true);
    regla->setFixedHeight(1);
    v->addWidget(regla);
    // An empty chapter shows a hint in place of rows; the add button below appears in both cases.
    if (vista_.capitulo.partidas.empty()) {
        auto *vacio =
            crearEtiqueta(QStringLiteral("Sin partidas · pulsa + para añadir"), 13, QFont::Normal,
                          QXTheme::de(this).colores().outline.darker(130), cuerpo_);
        vacio->setObjectName(QStringLiteral("sinPartidas"));
        v->addWidget(vacio);
    }
    for (const Partida &p : vista_.capitulo.partidas) v->addWidget(fila(p));
    auto *anadir = new QPushButton(QStringLiteral("+  Añadir partida"), cuerpo_);
    anadir->setObjectName(QStringLiteral("anadirPartida"));
    anadir->setProperty("qxVariante", QStringLiteral("texto"));
    anadir->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px;"
                                         " padding: 6px 14px; }")
                              .arg(rgba(QColor(kAcento), 0.6)));
    connect(anadir, &QPushButton::clicked, this, [this] {
        if (acciones_.nuevaPartida) acciones_.nuevaPartida();
    });
    v->addWidget(anadir, 0, Qt::AlignLeft);
    raiz_->addWidget(cuerpo_);
}

// Builds one item row in one of three looks: orange when chosen for invoicing, accent colour when
// already invoiced, neutral otherwise. The order of the tests matters, as being chosen wins over
// being invoiced.
QWidget *CapituloWidget::fila(const Partida &p) {
    auto *f = new FilaPartida(cuerpo_);
    f->setObjectName(QStringLiteral("filaPartida"));
    f->setProperty("partidaId", QString::fromStdString(p.id));
    const bool fact = vista_.facturacion;
    const bool libre = ProcesoFacturaParcial::facturable(p);
    // The selection is looked at only in invoicing mode, so ids left in it do not colour rows in
    // the normal view.
    const bool elegida = fact && vista_.seleccion.count(p.id);
    const QColor neutro = QXTheme::de(this).colores().outline;
    QString fondo = QStringLiteral("transparent");
    QString borde = rgba(neutro, 0.6);
    if (elegida) {
        fondo = rgba(QColor(kNaranja), 0.10);
        borde = QColor(kNaranja).name();
    } else if (!libre) {
        fondo = rgba(QColor(kAcento), 0.07);
        borde = rgba(QColor(kAcento), 0.45);
    }
    f->setStyleSheet(QStringLiteral("QFrame#filaPartida { background: %1; border: 1px solid %2;"
                                    " border-radius: 10px; }")
                         .arg(fondo, borde));
    auto *h = new QHBoxLayout(f);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(10);
    if (fact) {
        auto *c = new QCheckBox(f);
        c->setObjectName(QStringLiteral("checkPartida"));
        c->setChecked(elegida);
        c->setEnabled(libre);
        // The handlers keep a copy of the id because `p` refers to an item inside `vista_`, which
        // the next mostrar() overwrites.
        const std::string id = p.id;
        // clicked comes from the user only, so the setChecked() above does not trigger the
        // callback.
        connect(c, &QCheckBox::clicked, this, [this, id] {
            if (acciones_.alternarPartida) acciones_.alternarPartida(id);
        });
        h->addWidget(c, 0, Qt::AlignTop);
        // A free item can be toggled from anywhere on its row. A click that the box takes does not
        // reach the row, so the item is not toggled twice; an invoiced item gets neither an
        // enabled box nor a handler.
        if (libre)
            f->alPulsar = [this, id] {
                if (acciones_.alternarPartida) acciones_.alternarPartida(id);
            };
    }
    h->addWidget(columnaTexto(p, f), 1);
    h->addWidget(columnaDerecha(p, f), 0, Qt::AlignTop);
    return f;
}

// Stacks the name, the optional description, the quantity and price line, and then one line per
// measurement if the item uses them.
QWidget *CapituloWidget::columnaTexto(const Partida &p, QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    const bool libre = ProcesoFacturaParcial::facturable(p);
    auto *nombre = crearEtiqueta(QString::fromStdString(p.nombre), 14, QFont::DemiBold,
                                 libre ? QColor() : tinta(QColor(kAcento), w), w);
    nombre->setObjectName(QStringLiteral("nombrePartida"));
    nombre->setWordWrap(true);
    v->addWidget(nombre);
    const QColor tenue = QXTheme::de(this).colores().onSurfaceVariant;
    if (!p.descripcion.empty()) {
        auto *d = crearEtiqueta(QString::fromStdString(p.descripcion), 12, QFont::Normal, tenue, w);
        d->setWordWrap(true);
        v->addWidget(d);
    }
    // Null for an item without a price field: outside price editing, for invoiced items, and for
    // items that arrived after the editing began. These show the plain quantity line.
    QLineEdit *campo = campoPrecio(p.id);
    const QString unidad = QString::fromStdString(etiquetaUnidad(p.unidadMedida));
    if (edicion_ && campo) {
        auto *linea = new QHBoxLayout;
        linea->setSpacing(4);
        // An item with measurements takes its quantity from their total; otherwise the stored
        // quantity is used.
        const double cantidad = p.usaMediciones() ? p.totalUnidades() : p.cantidad;
        linea->addWidget(crearEtiqueta(textoCantidad(cantidad) + QLatin1Char(' ') + unidad +
                                           QStringLiteral("  ×  "),
                                       13, QFont::Normal, tenue, w));
        // Takes the field back from the card, the reverse of soltarCampos(). setParent() leaves a
        // widget hidden, so show() is needed.
        campo->setParent(w);
        campo->show();
        linea->addWidget(campo);
        linea->addWidget(
            crearEtiqueta(QStringLiteral("€  /") + unidad, 13, QFont::Normal, tenue, w));
        linea->addStretch();
        v->addLayout(linea);
    } else {
        auto *cant = crearEtiqueta(lineaCantidad(p), 13, QFont::Normal, tenue, w);
        cant->setObjectName(QStringLiteral("cantidadPartida"));
        v->addWidget(cant);
    }
    if (p.usaMediciones())
        for (const Medicion &m : p.mediciones) {
            auto *l = crearEtiqueta(lineaMedicion(m, p), 12, QFont::Normal, tenue, w);
            l->setObjectName(QStringLiteral("lineaMedicion"));
            v->addWidget(l);
        }
    return w;
}

// The total uses the price in the view: 3 units at 12.50 give 37.50. A price being typed does not
// alter it until the saved items come back through mostrar().
QWidget *CapituloWidget::columnaDerecha(const Partida &p, QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *total = crearEtiqueta(textoImporte(p.totalUnidades() * p.precioUnitario), 14, QFont::Bold,
                                QColor(), w);
    total->setObjectName(QStringLiteral("totalPartida"));
    total->setAlignment(Qt::AlignRight);
    v->addWidget(total, 0, Qt::AlignRight);
    // An invoiced item shows its badge where the buttons would be. A free one has edit and delete
    // buttons only when neither invoicing nor price editing is on.
    if (!ProcesoFacturaParcial::facturable(p)) {
        v->addWidget(insigniaFacturada(p, w), 0, Qt::AlignRight);
    } else if (!vista_.facturacion && !edicion_) {
        auto *botones = new QHBoxLayout;
        botones->setSpacing(2);
        const QColor texto = QXTheme::de(this).colores().onSurface;
        auto *editar = botonIcono(w, QStringLiteral("editarPartida"), QStringLiteral("Editar"), 28);
        editar->setIcon(icono(Icono::Lapiz, texto));
        // Captures the whole item, since the callback needs it complete and the view's own copy
        // may be replaced by then.
        connect(editar, &QPushButton::clicked, this, [this, p] {
            if (acciones_.editarPartida) acciones_.editarPartida(p);
        });
        auto *borrar =
            botonIcono(w, QStringLiteral("borrarPartida"), QStringLiteral("Eliminar"), 28);
        borrar->setIcon(icono(Icono::Papelera, QColor(kRojo)));
        const std::string id = p.id;
        connect(borrar, &QPushButton::clicked, this, [this, id] {
            if (acciones_.borrarPartida) acciones_.borrarPartida(id);
        });
        botones->addWidget(editar);
        botones->addWidget(borrar);
        v->addLayout(botones);
    }
    return w;
}

// Gives null when the item has no entry; callers test the result before using it.
QLineEdit *CapituloWidget::campoPrecio(const std::string &partidaId) const {
    const auto it = precios_.find(partidaId);
    return it == precios_.end() ? nullptr : it->second.data();
}

// Does nothing if editing is already on or the chapter is in invoicing mode. The fields start
// hidden on the card, and the redraw at the end puts them into their rows.
void CapituloWidget::entrarEdicion() {
    if (edicion_ || vista_.facturacion) return;
    for (const Partida &p : vista_.capitulo.partidas) {
        // The price of an invoiced item is that of its invoice.
        if (!ProcesoFacturaParcial::facturable(p)) continue;
        auto *campo = new QLineEdit(textoPrecioCampo(p.precioUnitario), this);
        campo->setObjectName(QStringLiteral("precioPartida"));
        campo->setFixedWidth(96);
        campo->setAlignment(Qt::AlignRight);
        campo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        campo->hide();
        precios_[p.id] = campo;
    }
    // Set before mostrar(), because the header and rows read this flag to draw the fields and the
    // save icon.
    edicion_ = true;
    mostrar(vista_);
}

// Saves all prices or none: one wrong text keeps the mode on, sends nothing and returns false.
// With no editing in progress there is nothing to save and the answer is true.
bool CapituloWidget::guardarEdicion() {
    if (!edicion_) return true;
    std::map<std::string, QString> textos;
    for (const auto &[id, campo] : precios_)
        if (campo) textos[id] = campo->text();
    const PreciosEditados r = aplicarPrecios(vista_.capitulo.partidas, textos);
    if (!r.erroneos.empty()) {
        // Goes over every field, not just the wrong ones, so that a price corrected since the last
        // try loses its red border and message.
        for (const auto &[id, campo] : precios_) {
            if (!campo) continue;
            const bool mal = r.erroneos.count(id);
            campo->setStyleSheet(mal ? QStringLiteral("QLineEdit { border: 1.5px solid %1; }")
                                           .arg(QColor(kRojo).name())
                                     : QString());
            campo->setToolTip(mal ? leerPrecio(campo->text()).mensaje() : QString());
        }
        return false;
    }
    // The fields are dropped and the map cleared before the redraw, so the new rows are drawn with
    // plain text.
    for (auto &[id, campo] : precios_)
        if (campo) campo->deleteLater();
    precios_.clear();
    edicion_ = false;
    mostrar(vista_);
    // The callback goes last, when editing has fully ended, so it may call mostrar() with the new
    // prices. The redraw just above still shows the old ones.
    if (acciones_.precios) acciones_.precios(r.partidas);
    return true;
}

// Accepting the press makes Qt send the matching release to this card. Presses outside the header
// go to the base class.
void CapituloWidget::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && cabecera_->geometry().contains(event->pos()))
        event->accept();
    else
        QFrame::mousePressEvent(event);
}

// Expands or collapses when the button is released over the header. The title field and the
// header's buttons take their own clicks, so using them does not fold the chapter.
void CapituloWidget::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && cabecera_->geometry().contains(event->pos()) &&
        acciones_.alternarExpandido)
        acciones_.alternarExpandido();
    QFrame::mouseReleaseEvent(event);
}

}  // namespace qx
