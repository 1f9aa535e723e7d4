/*
 * Shows a dialog that lists the orders waiting in the kitchen and takes a new one in three steps:
 * list, order type, customer details. A FormularioPedido keeps the current step and the typed
 * values, and construir() replaces the page with one drawn from it after a step change, so the
 * widgets can be thrown away. The two functions at the end open a counter variant, which follows a
 * live stream and can delete orders, and a waiter variant, which shows the list it is given.
 * Results leave through callbacks copied before accept(), because closing also deletes the dialog.
 * Picking a time and deleting are coroutines that hold the dialog by QPointer and check it again
 * after waiting.
 */
#include "features/mesas/dialog_pedidos.h"

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "features/mesas/dialog_picker_hora.h"
#include "features/mesas/eliminar_cocina.h"
#include "features/mesas/piezas_mesas.h"
#include "features/mesas/teclado_telefono.h"
#include "shared/models/selectores_tpv.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/guarda_cambios.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace qx {

namespace {

using namespace mesas;
// The tables' outlined button, not one another screen of the same batch declares.
using mesas::botonContorno;

const QColor &colorTipo(bool comerAqui) { return comerAqui ? violeta : verde; }

// A tappable tinted box with a layout of its own: the labels inside let the clicks
// through to it.
class Caja : public QAbstractButton {
public:
    // tinte and opacidadBorde are opacities applied to the same colour, for the fill and the
    // outline. borde is the outline's width in pixels, and 0 draws no outline.
    Caja(const QColor &color, qreal tinte, qreal borde, qreal opacidadBorde, int radio,
         QWidget *parent = nullptr)
        : QAbstractButton(parent), color_(color), tinte_(tinte), borde_(borde),
          opacidadBorde_(opacidadBorde), radio_(radio) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // The box is as large as the layout of its labels asks. With no layout it returns an invalid
    // size, which Qt reads as no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // Everything is drawn by hand: the tinted box first, then the focus ring over it, so the ring
    // stays visible whatever the box's own outline is.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal b = borde_;
        // A pixel of what lies behind stays around the box.
        const qreal m = b / 2 + 1;
        // A pen is centred on its path, so half of its width falls outside r. With a border of
        // 1.5, m is 1.75: the stroke reaches 0.75 outwards and ends 1 pixel inside the widget
        // instead of being clipped.
        const QRectF r = QRectF(rect()).adjusted(m, m, -m, -m);
        p.setPen(b > 0 ? QPen(conOpacidad(color_, opacidadBorde_), b) : QPen(Qt::NoPen));
        // Pressing deepens the fill by 0.08, so a box with a tint of 0.10 is painted at 0.18 while
        // it is held down.
        p.setBrush(conOpacidad(color_, tinte_ + (isDown() ? 0.08 : 0.0)));
        p.drawRoundedRect(r, radio_, radio_);
        if (hasFocus()) {
            p.setPen(QPen(QXTheme::de(this).colores().primary, 2));
            p.setBrush(Qt::NoBrush);
            // Inset by 1 with a pen 2 wide, the ring covers exactly the outermost 2 pixels of the
            // widget, around the box.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radio_, radio_);
        }
    }

private:
    QColor color_;
    qreal tinte_, borde_, opacidadBorde_;
    int radio_;
};

QLabel *banner() {
    auto *b = crearEtiqueta(QStringLiteral("🍽  COMER AQUÍ"), fuenteTexto(12, 800), Qt::white);
    b->setObjectName(QStringLiteral("bannerComerAqui"));
    b->setAlignment(Qt::AlignCenter);
    // setStyleSheet() replaces the whole sheet, so the new rule is appended to the one the label
    // already carries; setting it alone would lose that styling.
    b->setStyleSheet(b->styleSheet() +
                     QStringLiteral("QLabel { background-color: %1; border-radius: 8px; "
                                    "padding: 4px; }")
                         .arg(violeta.name()));
    return b;
}

// The height is fixed, so callers pass the smaller of the content's height and a cap: short
// content gets no empty space and long content scrolls.
QScrollArea *desplazableAlto(QWidget *cuerpo, int alto) {
    QScrollArea *scroll = mesas::desplazable(cuerpo);
    scroll->setFixedHeight(alto);
    return scroll;
}

// One dialog for both variants. Pages read estado_ and pedidos_ when they are built and write back
// to estado_ as the user types, so going back and forth between steps keeps what was entered.
class DialogPedidos : public DialogRedondeado {
public:
    // Leaves the dialog without a page: whoever creates it has to fill the list and get
    // construir() run before opening it.
    DialogPedidos(QWidget *parent, VariantePedidos v, AlCrearPedido onCrear,
                  AlSeleccionarPedido onSeleccionar)
        : DialogRedondeado(parent, 20, true), v_(v), estado_(v, Clock::actual()),
          onCrear_(std::move(onCrear)), onSeleccionar_(std::move(onSeleccionar)) {
        setObjectName(QStringLiteral("dialogoPedidos"));
        // Closing schedules the dialog's deletion. This is why the handlers below copy their
        // callback before accept() and the coroutines keep a QPointer instead of this.
        setAttribute(Qt::WA_DeleteOnClose);
        // The waiter's amounts are written with a point, as the rest of its screen.
        setProperty("qxNumerosConPunto", v.totalConPunto);
        // A new order's name or phone, once typed, is asked about on every way out;
        // «Guardar» creates the order.
        new GuardaCambios(
            this,
            [this] {
                // Text can be lost only at the form step. A name made of spaces does not count as
                // typed, while a single phone digit does; a changed pickup time alone does not
                // raise the question.
                return estado_.paso() == FormularioPedido::Formulario &&
                       (!estado_.nombre().trimmed().isEmpty() || !estado_.telefono().isEmpty());
            },
            [this] {
                // The button is looked up by name at the moment it is needed because each rebuild
                // of the form creates another one. The name has to match the one given in
                // botonCrear().
                return GuardaCambios::pulsarAccion(
                    this, findChild<QAbstractButton *>(QStringLiteral("botonCrear")));
            },
            QStringLiteral("el pedido"));
    }

    // Replaces the whole list, but redraws only while the list is on screen. An update that
    // arrives during the type or form step just waits in pedidos_, so it does not disturb what is
    // being typed, and shows on the next return to the list.
    void fijarPedidos(std::vector<PedidoEnCocina> pedidos) {
        pedidos_ = std::move(pedidos);
        if (estado_.paso() == FormularioPedido::Lista) construir();
    }

    // Connects the counter's dialog to the kitchen. It keeps its own repository, used later for
    // deletions, and the stream, which lives as long as the dialog.
    void seguir(CocinaRepository cocina, AlEliminarPedido onEliminado) {
        cocina_.emplace(std::move(cocina));
        onEliminado_ = std::move(onEliminado);
        flujo_ = cocina_->streamPedidos(false);
        // The value the stream already has is taken straight into pedidos_, without drawing, so
        // that the first construir() can show the orders at once.
        const EstadoFlujo<std::vector<PedidoEnCocina>> e = flujo_->estado.value();
        if (e.valor) pedidos_ = *e.valor;
        // While the list loads or when it fails it counts as empty.
        flujo_->escuchar(
            this, [this](const std::vector<PedidoEnCocina> &p) { fijarPedidos(p); },
            [this](const std::string &) { fijarPedidos({}); });
    }

    // Draws the page for the current step from scratch. Handlers change estado_ first and call
    // this afterwards; the reverse order would draw the step being left.
    void construir() {
        if (pagina_) {
            // Out of the dialog at once (it may be the page of the button that asked for
            // this), gone once the event loop comes back.
            pagina_->hide();
            pagina_->setParent(nullptr);
            pagina_->deleteLater();
        }
        pagina_ = new QWidget;
        auto *col = new QVBoxLayout(pagina_);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(14);
        // Publishes the step as a number on the dialog itself, readable from outside without
        // access to estado_.
        setProperty("paso", int(estado_.paso()));
        switch (estado_.paso()) {
        case FormularioPedido::Lista:
            // Two separate flags choose the look: permiteEliminar picks the list here, while
            // telefonoPorTeclado picks the type and form pages. A variant that sets just one of
            // them would mix both looks.
            v_.permiteEliminar ? listaMostrador(col) : listaComandero(col);
            break;
        case FormularioPedido::Tipo:
            tipoPedido(col);
            break;
        case FormularioPedido::Formulario:
            v_.telefonoPorTeclado ? formularioMostrador(col) : formularioComandero(col);
            break;
        }
        contenido()->addWidget(pagina_);
        // Layouts leave hidden widgets out of their size, so the page has to be shown before
        // adjustSize() fits the dialog to it.
        pagina_->show();
        adjustSize();
        // The form pages set this field. Being a QPointer, it turns null when its page is
        // destroyed, so later rebuilds do not reach a dead widget.
        if (campoNombre_) campoNombre_->setFocus();
    }

private:
    // ------------------------------------------------------------ step 0

    void listaMostrador(QVBoxLayout *col) {
        auto *titulo = filaTitulo(Icono::Recibo, acento, QStringLiteral("Pedidos"), this);
        // The text decides whether there is a chip: an empty one leaves the title alone.
        const QString chip = textoPedidosEnCocina(int(pedidos_.size()));
        if (!chip.isEmpty()) {
            const QColor rojo = QXTheme::de(this).colores().error;
            auto *c = crearEtiqueta(chip, fuenteTexto(12, 700), Qt::white);
            c->setObjectName(QStringLiteral("chipEnCocina"));
            c->setStyleSheet(c->styleSheet() +
                             QStringLiteral("QLabel { background-color: %1; border-radius: 10px; "
                                            "padding: 3px 10px; }")
                                 .arg(rojo.name()));
            titulo->addWidget(c);
        }
        col->addLayout(titulo);

        auto *cuerpo = new QWidget;
        cuerpo->setFixedWidth(380);
        auto *cc = new QVBoxLayout(cuerpo);
        cc->setContentsMargins(0, 0, 0, 0);
        cc->setSpacing(10);
        auto *nuevo = botonContorno(QStringLiteral("Nuevo pedido"), QStringLiteral("botonNuevo"),
                                    QXTheme::de(this).colores().primary);
        nuevo->setIcon(iconoDe(Icono::Mas, QXTheme::de(this).colores().primary, 18));
        // The form is moved to its next step first and the page redrawn after; this page, with the
        // button that was clicked, is detached inside construir().
        connect(nuevo, &QPushButton::clicked, this, [this] {
            estado_.nuevoPedido();
            construir();
        });
        cc->addWidget(nuevo);
        if (pedidos_.empty()) {
            auto *t =
                etiquetaTexto(QStringLiteral("No hay pedidos en espera"), fuenteTexto(14), 0.55);
            t->setObjectName(QStringLiteral("sinPedidos"));
            t->setAlignment(Qt::AlignCenter);
            t->setMinimumHeight(64);
            cc->addWidget(t);
        } else {
            cc->addWidget(etiquetaTexto(QStringLiteral("En cocina / espera de cobro"),
                                        fuenteTexto(12, 600), 0.55));
            auto *lista = new QWidget;
            auto *lc = new QVBoxLayout(lista);
            lc->setContentsMargins(0, 0, 6, 0);
            lc->setSpacing(8);
            // The clock is read once, so the waits on all the cards are measured to the same
            // instant. They are worked out again when the list is redrawn.
            const QDateTime ahora = Clock::actual().now();
            for (const PedidoEnCocina &p : pedidos_) lc->addWidget(tarjetaMostrador(p, ahora));
            lc->addStretch(1);
            // Cards adding up to 250 pixels get a scroll area of 250 with nothing to scroll; at
            // 500 the area stops at 360 and the rest scrolls.
            cc->addWidget(desplazableAlto(lista, std::min(lista->sizeHint().height(), 360)));
        }
        col->addWidget(cuerpo);
        filaPie(col, this, botonPlano(QStringLiteral("Cerrar"), QStringLiteral("botonCerrar")));
    }

    // A counter card carries its own two buttons, so the frame itself is not clickable, unlike the
    // waiter's card.
    QWidget *tarjetaMostrador(const PedidoEnCocina &p, const QDateTime &ahora) {
        const EsquemaColores &c = QXTheme::de(this).colores();
        const bool comer = p.pedidoInfo.comerAqui;
        auto *t = new QFrame;
        t->setObjectName(QStringLiteral("pedido_") + q(p.pedidoInfo.id));
        // QLabel derives from QFrame, so a bare QFrame selector would draw this box around the
        // card's labels too. Naming the object limits the rule to the card, and so the object name
        // must be set first.
        t->setStyleSheet(comer ? estiloCaja(QStringLiteral("QFrame#") + t->objectName(), violeta,
                                            0.06, 1.5, 1.0, 12)
                               : estiloCaja(QStringLiteral("QFrame#") + t->objectName(),
                                            c.onSurface, 0.03, 1, 0.15, 12));
        auto *tc = new QVBoxLayout(t);
        tc->setContentsMargins(12, 10, 12, 10);
        tc->setSpacing(6);
        if (comer) tc->addWidget(banner());
        auto *cabecera = new QHBoxLayout;
        auto *izq = new QVBoxLayout;
        izq->setSpacing(2);
        auto *nombre = etiquetaTexto(q(p.pedidoInfo.nombre), fuenteTexto(15, 700));
        nombre->setObjectName(QStringLiteral("nombre"));
        izq->addWidget(nombre);
        auto *recogida = etiquetaTexto(textoRecogida(p.pedidoInfo), fuenteTexto(12), 0.6);
        recogida->setObjectName(QStringLiteral("recogida"));
        izq->addWidget(recogida);
        cabecera->addLayout(izq, 1);
        auto *der = new QVBoxLayout;
        der->setSpacing(4);
        auto *total = etiquetaTexto(textoTotalPedido(v_, p.total), fuenteTitulo(16, 700));
        total->setObjectName(QStringLiteral("total"));
        total->setAlignment(Qt::AlignRight);
        der->addWidget(total, 0, Qt::AlignRight);
        auto *espera =
            crearEtiqueta(textoEspera(p.createdAt, ahora), fuenteTexto(11, 700), tinta(naranja));
        espera->setObjectName(QStringLiteral("espera"));
        // Three rules are joined in one sheet: the label's own, the tinted box, and the padding
        // that keeps the text off its edges.
        espera->setStyleSheet(espera->styleSheet() +
                              estiloCaja(QStringLiteral("QLabel"), naranja, 0.14, 0, 0, 8) +
                              QStringLiteral("QLabel { padding: 1px 8px; }"));
        der->addWidget(espera, 0, Qt::AlignRight);
        cabecera->addLayout(der);
        tc->addLayout(cabecera);
        int i = 0;
        for (const QString &linea : lineasTarjetaPedido(p.items, v_.totalConPunto)) {
            // Created empty because the text has to be shortened with the metrics of this very
            // label, which exist once it does.
            auto *l = etiquetaTexto(QString(), fuenteTexto(13), 0.8);
            l->setObjectName(QStringLiteral("linea_") + QString::number(i++));
            l->setFixedWidth(340);
            // The column is 380 wide; 6 of list margin and 24 of card margins leave 350 before
            // borders and any scroll bar, so lines are cut at 340. The tooltip keeps the full
            // text.
            l->setText(l->fontMetrics().elidedText(linea, Qt::ElideRight, 340));
            l->setToolTip(linea);
            tc->addWidget(l);
        }
        auto *botones = new QHBoxLayout;
        botones->setSpacing(8);
        auto *cancelar =
            botonContorno(QStringLiteral("Cancelar"), QStringLiteral("botonEliminar"), c.error);
        // «Cancelar» stands as tall as «Cobrar», whose height its padded text sets.
        cancelar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QPushButton *cobrar = crearBoton(QStringLiteral("Cobrar"), acento, t);
        cobrar->setObjectName(QStringLiteral("botonCobrar"));
        cobrar->setIcon(iconoDe(Icono::Euro, Qt::white, 18));
        // The handlers own a copy because p refers to an element of pedidos_, and fijarPedidos()
        // replaces that vector when the stream delivers a new list.
        const PedidoEnCocina pedido = p;
        // Starts a coroutine and does not wait for it: the click returns at the first suspension,
        // and the coroutine goes on by itself. It therefore gets a QPointer and its own copy of
        // the order.
        connect(cancelar, &QPushButton::clicked, this,
                [this, pedido] { preguntarBorrado(QPointer<DialogPedidos>(this), pedido); });
        connect(cobrar, &QPushButton::clicked, this, [this, pedido] {
            // The callback is copied to a local and called after accept(), so it runs with the
            // dialog already closed and does not depend on a member of an object due for deletion.
            AlSeleccionarPedido cb = onSeleccionar_;
            accept();
            if (cb) cb(pedido);
        });
        botones->addWidget(cancelar, 1);
        // The stretch factors share the spare width 1 to 2, which makes charging the larger
        // target.
        botones->addWidget(cobrar, 2);
        tc->addLayout(botones);
        return t;
    }

    void listaComandero(QVBoxLayout *col) {
        col->addWidget(titulo(QStringLiteral("Pedidos"), false));
        auto *cuerpo = new QWidget;
        cuerpo->setFixedWidth(300);
        auto *cc = new QVBoxLayout(cuerpo);
        cc->setContentsMargins(0, 0, 0, 0);
        cc->setSpacing(6);
        // With no orders both the list and its divider are left out, and the page is just the new
        // order button.
        if (!pedidos_.empty()) {
            auto *lista = new QWidget;
            auto *lc = new QVBoxLayout(lista);
            lc->setContentsMargins(0, 0, 6, 0);
            lc->setSpacing(6);
            for (const PedidoEnCocina &p : pedidos_) lc->addWidget(tarjetaComandero(p));
            lc->addStretch(1);
            // Same rule as the counter's list, with a cap of 320.
            cc->addWidget(desplazableAlto(lista, std::min(lista->sizeHint().height(), 320)));
            auto *divisor = new QFrame;
            divisor->setProperty("qxDivisor", true);
            divisor->setFixedHeight(1);
            cc->addSpacing(4);
            cc->addWidget(divisor);
            cc->addSpacing(4);
        }
        auto *nuevo = new Caja(acento, 0.10, 1.5, 0.5, 12);
        nuevo->setObjectName(QStringLiteral("botonNuevo"));
        // The visible text belongs to a child label and the button's own text is empty, so
        // assistive tools need the name set here.
        nuevo->setAccessibleName(QStringLiteral("Nuevo pedido"));
        auto *nc = new QHBoxLayout(nuevo);
        nc->setContentsMargins(12, 12, 12, 12);
        nc->addStretch(1);
        nc->addWidget(vistaDibujo(Icono::Mas, acento, 20));
        nc->addWidget(
            crearEtiqueta(QStringLiteral("Nuevo pedido"), fuenteTexto(14, 700), tinta(acento)));
        nc->addStretch(1);
        connect(nuevo, &QAbstractButton::clicked, this, [this] {
            estado_.nuevoPedido();
            construir();
        });
        cc->addWidget(nuevo);
        col->addWidget(cuerpo);
        filaPie(col, this, botonPlano(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar")));
    }

    // The whole card is one button that hands the order over; it has no delete button and shows
    // neither the lines nor the waiting time.
    QWidget *tarjetaComandero(const PedidoEnCocina &p) {
        const bool comer = p.pedidoInfo.comerAqui;
        // One colour marks the kind of order across the outline, icon, name and total: violet for
        // eating in, orange for the rest.
        const QColor color = comer ? violeta : naranja;
        auto *t = new Caja(color, 0.10, 1.5, 0.6, 12);
        t->setObjectName(QStringLiteral("pedido_") + q(p.pedidoInfo.id));
        t->setAccessibleName(q(p.pedidoInfo.nombre));
        auto *tc = new QVBoxLayout(t);
        tc->setContentsMargins(10, 8, 10, 8);
        tc->setSpacing(6);
        if (comer) tc->addWidget(banner());
        auto *fila = new QHBoxLayout;
        fila->setSpacing(8);
        fila->addWidget(vistaDibujo(Icono::Recibo, tinta(color), 18));
        auto *nombre = crearEtiqueta(q(p.pedidoInfo.nombre), fuenteTexto(14, 700), tinta(color));
        nombre->setObjectName(QStringLiteral("nombre"));
        fila->addWidget(nombre, 1);
        auto *total =
            crearEtiqueta(textoTotalPedido(v_, p.total), fuenteTexto(14, 700), tinta(color));
        total->setObjectName(QStringLiteral("total"));
        fila->addWidget(total);
        tc->addLayout(fila);
        // Copied for the handler, since the vector p refers to can be replaced while the card
        // exists.
        const PedidoEnCocina pedido = p;
        connect(t, &QAbstractButton::clicked, this, [this, pedido] {
            AlSeleccionarPedido cb = onSeleccionar_;
            accept();
            if (cb) cb(pedido);
        });
        return t;
    }

    // The waiter's title, in the top bar's pieces: its back square on the later steps,
    // then the text in the bar's title look.
    QWidget *titulo(const QString &texto, bool conAtras) {
        auto *w = new QWidget;
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        if (conAtras) {
            auto *atras = new BarraBtn(Icono::Atras, QStringLiteral("Atrás"), w);
            atras->setObjectName(QStringLiteral("botonAtras"));
            connect(atras, &QAbstractButton::clicked, this, [this] {
                // Two steps show this button. From the type step it returns to the list, and from
                // the form to the type step.
                if (estado_.paso() == FormularioPedido::Tipo)
                    estado_.atrasAlaLista();
                else
                    estado_.volverAlTipo();
                construir();
            });
            h->addWidget(atras);
        }
        auto *t = new QLabel(texto, w);
        t->setProperty("qxTituloBarra", true);
        t->setObjectName(QStringLiteral("titulo"));
        h->addWidget(t, 1);
        return w;
    }

    // ------------------------------------------------------------ step 1

    void elegir(bool comerAqui) {
        // The form decides which step follows the choice, and construir() draws whichever one that
        // is.
        estado_.elegirTipo(comerAqui);
        construir();
    }

    // The two choices, "Para llevar" then "Comer aquí": tiles under a title with its icon
    // at the counter, rows with a second line and a chevron on the waiter's screen.
    void tipoPedido(QVBoxLayout *col) {
        // The keypad flag stands for the counter's look on this page, as it does for the form.
        const bool mostrador = v_.telefonoPorTeclado;
        if (mostrador)
            col->addLayout(
                filaTitulo(Icono::Cubiertos, acento, QStringLiteral("Tipo de pedido"), this));
        else
            col->addWidget(titulo(QStringLiteral("Tipo de pedido"), true));
        auto *cuerpo = new QWidget;
        cuerpo->setFixedWidth(mostrador ? 300 : 280);
        auto *cc = new QVBoxLayout(cuerpo);
        cc->setContentsMargins(0, 0, 0, 0);
        cc->setSpacing(10);
        for (const bool comer : {false, true}) {
            // Eating in is violet in both variants. Taking away is green at the counter and orange
            // for the waiter, so comer = false with mostrador = false gives naranja.
            const QColor color = comer ? violeta : mostrador ? verde : naranja;
            auto *b = new Caja(color, 0.08, 1.5, 0.7, mostrador ? 14 : 12);
            b->setObjectName(comer ? QStringLiteral("botonComerAqui")
                                   : QStringLiteral("botonParaLlevar"));
            const QString texto =
                comer ? QStringLiteral("Comer aquí") : QStringLiteral("Para llevar");
            b->setAccessibleName(texto);
            if (mostrador)
                contenidoTipoMostrador(b, comer, color, texto);
            else
                contenidoTipoComandero(b, comer, color, texto);
            // comer is captured by value because the loop variable is gone by the time a tile is
            // clicked.
            connect(b, &QAbstractButton::clicked, this, [this, comer] { elegir(comer); });
            cc->addWidget(b);
        }
        col->addWidget(cuerpo);
        filaCancelarTipo(col);
    }

    // A counter tile: the icon over the label.
    static void contenidoTipoMostrador(QWidget *b, bool comer, const QColor &color,
                                       const QString &texto) {
        auto *bc = new QVBoxLayout(b);
        bc->setContentsMargins(12, 16, 12, 16);
        bc->setSpacing(6);
        bc->addWidget(vistaDibujo(comer ? Icono::Cubiertos : Icono::Llevar, tinta(color), 36), 0,
                      Qt::AlignHCenter);
        bc->addWidget(crearEtiqueta(texto, fuenteTexto(16, 700), tinta(color)), 0,
                      Qt::AlignHCenter);
    }

    // A waiter's row: the icon in a tinted square, the label and what it means, a chevron.
    static void contenidoTipoComandero(QWidget *b, bool comer, const QColor &color,
                                       const QString &texto) {
        auto *h = new QHBoxLayout(b);
        h->setContentsMargins(10, 10, 10, 10);
        h->setSpacing(10);
        auto *cuadro = new QLabel;
        cuadro->setFixedSize(44, 44);
        cuadro->setStyleSheet(estiloCaja(QStringLiteral("QLabel"), color, 0.18, 0, 0, 10));
        auto *ic = new QHBoxLayout(cuadro);
        ic->setContentsMargins(0, 0, 0, 0);
        ic->addWidget(vistaDibujo(comer ? Icono::Cubiertos : Icono::Moto, tinta(color), 24), 0,
                      Qt::AlignCenter);
        h->addWidget(cuadro);
        auto *textos = new QVBoxLayout;
        textos->setSpacing(2);
        textos->addWidget(etiquetaTexto(texto, fuenteTexto(15, 700)));
        textos->addWidget(etiquetaTexto(comer ? QStringLiteral("Mesa en el local")
                                              : QStringLiteral("Pedido con hora de recogida"),
                                        fuenteTexto(12), 0.6));
        h->addLayout(textos, 1);
        h->addWidget(vistaIcono(Icono::Chevron, tinta(color), 18));
    }

    // "Cancelar" under the type step: back a step when the form allows it, else closed.
    void filaCancelarTipo(QVBoxLayout *col) {
        auto *cancelar = botonPlano(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar"));
        connect(cancelar, &QPushButton::clicked, this, [this] {
            if (estado_.cancelarTipo())
                construir();
            else
                reject();
        });
        // No dialog is passed to the row, because this button may go back a step instead of
        // closing and its click is connected above.
        filaPie(col, nullptr, cancelar);
    }

    // ------------------------------------------------------------ step 2

    QLineEdit *campo(const QString &texto, const QString &nombre) {
        // texto serves as both the placeholder and the accessible name, as the placeholder
        // disappears once something is typed. nombre is the object name by which the field can be
        // found.
        auto *e = new QLineEdit;
        e->setObjectName(nombre);
        e->setPlaceholderText(texto);
        e->setAccessibleName(texto);
        e->setMinimumHeight(44);
        return e;
    }

    QWidget *cajaHora() {
        auto *b = new Caja(verde, 0.08, 1, 0.5, 12);
        b->setObjectName(QStringLiteral("botonHora"));
        b->setAccessibleName(QStringLiteral("Hora de recogida"));
        auto *h = new QHBoxLayout(b);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(10);
        h->addWidget(vistaDibujo(Icono::Reloj, verde, 24));
        // Two digits each on a 24 hour clock, so five past nine reads 09:05. seleccionarHora()
        // finds this label by its object name to update it.
        auto *valor = crearEtiqueta(estado_.hora().toString(QStringLiteral("HH:mm")),
                                    fuenteTitulo(20, 700), verde);
        valor->setObjectName(QStringLiteral("textoHora"));
        h->addWidget(valor);
        h->addStretch(1);
        h->addWidget(etiquetaTexto(QStringLiteral("Toca para cambiar"), fuenteTexto(12), 0.55));
        connect(b, &QAbstractButton::clicked, this,
                [this] { seleccionarHora(QPointer<DialogPedidos>(this)); });
        return b;
    }

    // Static, with the dialog in a QPointer, because the dialog can be closed and deleted while
    // the time picker is open; a member coroutine would resume on a dangling this.
    static QCoro::Task<void> seleccionarHora(QPointer<DialogPedidos> yo) {
        if (!yo) co_return;
        const QTime desde = yo->estado_.hora();
        QWidget *sobre = yo;
        const std::optional<QTime> hora = co_await elegirHoraRecogida(sobre, desde);
        // Without a chosen time, or without a dialog to give it to, the previous time stays as it
        // was.
        if (!yo || !hora) co_return;
        yo->estado_.fijarHora(*hora);
        // Just the label is changed, since a full rebuild would replace the fields being edited.
        // The lookup may find nothing if the page has changed in the meantime.
        if (auto *l = yo->findChild<QLabel *>(QStringLiteral("textoHora")))
            l->setText(hora->toString(QStringLiteral("HH:mm")));
    }

    QPushButton *botonCrear() {
        auto *crear = botonRelleno(QStringLiteral("Crear pedido"), QStringLiteral("botonCrear"),
                                   colorTipo(estado_.comerAqui()));
        crear->setIcon(iconoDe(Icono::Marca, Qt::white, 18));
        // The state may already hold a name when the form is entered again after going back, so
        // the button starts from valido() and not simply disabled.
        crear->setEnabled(estado_.valido());
        connect(crear, &QPushButton::clicked, this, [this] { crearPedido(); });
        return crear;
    }

    // Needs campoNombre_ and the button to exist already, so both forms call it last. The raw
    // button pointer is fine to capture because button and field belong to the same page and go
    // together.
    void conectarNombre(QPushButton *crear) {
        // The saved name is put in before the signal is connected, so restoring it does not count
        // as an edit.
        campoNombre_->setText(estado_.nombre());
        connect(campoNombre_, &QLineEdit::textChanged, this, [this, crear](const QString &t) {
            estado_.fijarNombre(t);
            crear->setEnabled(estado_.valido());
        });
        connect(campoNombre_, &QLineEdit::returnPressed, this, [this] {
            // Return skips the button and its disabled state, so validity is tested again here.
            if (estado_.valido()) crearPedido();
        });
    }

    // The counter's form for a touch screen: the name is a text field, while the phone is a label
    // fed by the keypad. Its pickup time box appears for both kinds of order.
    void formularioMostrador(QVBoxLayout *col) {
        col->addLayout(filaTitulo(Icono::Recibo, colorTipo(estado_.comerAqui()),
                                  QStringLiteral("Nuevo pedido"), this));
        auto *cuerpo = new QWidget;
        cuerpo->setFixedWidth(340);
        auto *cc = new QVBoxLayout(cuerpo);
        cc->setContentsMargins(0, 0, 0, 0);
        cc->setSpacing(8);
        campoNombre_ = campo(QStringLiteral("Nombre del cliente"), QStringLiteral("campoNombre"));
        campoNombre_->addAction(iconoDe(Icono::Persona, QXTheme::de(this).colores().onSurface, 18),
                                QLineEdit::LeadingPosition);
        campoNombre_->setInputMethodHints(Qt::ImhNoPredictiveText);
        cc->addWidget(campoNombre_);
        cc->addSpacing(4);
        cc->addWidget(etiquetaTexto(QStringLiteral("Teléfono"), fuenteTexto(12, 600), 0.6));
        auto *tel = etiquetaTexto(QString(), fuenteTitulo(20, 600));
        tel->setObjectName(QStringLiteral("textoTelefono"));
        tel->setAlignment(Qt::AlignCenter);
        tel->setMinimumHeight(44);
        cc->addWidget(tel);
        // Redraws the label from estado_, which alone holds the number. Nothing reads the label
        // back.
        const auto mostrarTelefono = [this, tel] {
            const QColor texto = QXTheme::de(this).colores().onSurface;
            const QString t = estado_.telefono();
            // The bare number is kept as a property because the visible text has spaces added
            // between its digits.
            tel->setProperty("telefono", t);
            // Spaced out; a faint dash while empty.
            tel->setText(t.isEmpty() ? QStringLiteral("—")
                                     : t.split(QString(), Qt::SkipEmptyParts).join(QChar(0x2009)));
            // HexArgb keeps the alpha in the colour's name; the default format drops it, and the
            // dash would be as strong as the digits.
            tel->setStyleSheet(
                QStringLiteral("QLabel { color: %1; }")
                    .arg(conOpacidad(texto, t.isEmpty() ? 0.3 : 1.0).name(QColor::HexArgb)) +
                estiloCaja(QStringLiteral("QLabel"), texto, 0.04, 1, 0.15, 10));
        };
        // Called once now so that a number entered before going back to the type step appears
        // again.
        mostrarTelefono();
        // Each key goes to the state first and the label is redrawn from it, so it shows what the
        // state kept, not what was pressed.
        cc->addWidget(new TecladoTelefono(
            [this, mostrarTelefono](const QString &k) {
                estado_.teclaTelefono(k);
                mostrarTelefono();
            },
            [this, mostrarTelefono] {
                estado_.borrarTelefono();
                mostrarTelefono();
            }));
        cc->addSpacing(4);
        cc->addWidget(etiquetaTexto(QStringLiteral("Hora de recogida"), fuenteTexto(12, 600), 0.6));
        cc->addWidget(cajaHora());
        // The cap follows the window that opened the dialog, less 200, and is not allowed under
        // 260. A window 768 high gives 568, one 400 high gives 260 instead of 200, and with no
        // parent it is 560.
        const int maximo = parentWidget() && parentWidget()->window()
                               ? std::max(260, parentWidget()->window()->height() - 200)
                               : 560;
        auto *scroll = desplazableAlto(cuerpo, std::min(cuerpo->sizeHint().height(), maximo));
        // The 12 extra pixels leave room beside the 340 wide column for the vertical scroll bar.
        scroll->setFixedWidth(340 + 12);
        col->addWidget(scroll);

        auto *volver = botonPlano(QStringLiteral("Volver"), QStringLiteral("botonVolver"));
        // Name, phone and time stay in estado_, so they are filled in again if the user returns to
        // this step.
        connect(volver, &QPushButton::clicked, this, [this] {
            estado_.volverAlTipo();
            construir();
        });
        auto *crear = botonCrear();
        filaPie(col, nullptr, volver, crear);
        conectarNombre(crear);
    }

    // The waiter's form uses ordinary text fields for the name and the phone, and shows the pickup
    // time for takeaway orders; an order to eat in gets a note in its place.
    void formularioComandero(QVBoxLayout *col) {
        col->addWidget(titulo(estado_.comerAqui() ? QStringLiteral("Comer aquí")
                                                  : QStringLiteral("Para llevar"),
                              true));
        auto *cuerpo = new QWidget;
        cuerpo->setFixedWidth(300);
        auto *cc = new QVBoxLayout(cuerpo);
        cc->setContentsMargins(0, 0, 0, 0);
        cc->setSpacing(10);
        if (estado_.comerAqui()) {
            auto *nota = new QHBoxLayout;
            nota->setSpacing(8);
            nota->addWidget(vistaDibujo(Icono::Cubiertos, tinta(violeta), 18));
            auto *t = crearEtiqueta(QStringLiteral("Comer aquí — sin hora de recogida"),
                                    fuenteTexto(13, 600), tinta(violeta));
            t->setObjectName(QStringLiteral("notaComerAqui"));
            nota->addWidget(t, 1);
            cc->addLayout(nota);
        }
        campoNombre_ = campo(QStringLiteral("Nombre del cliente"), QStringLiteral("campoNombre"));
        cc->addWidget(campoNombre_);
        auto *tel = campo(QStringLiteral("Teléfono (opcional)"), QStringLiteral("campoTelefono"));
        // This is a hint for on-screen keyboards and does not filter anything: pasted or typed
        // letters still reach fijarTelefono().
        tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        tel->setText(estado_.telefono());
        // Editing the phone does not refresh the create button; the name's handler does that. If
        // valido() came to depend on the phone, this handler would have to update the button as
        // well.
        connect(tel, &QLineEdit::textChanged, this,
                [this](const QString &t) { estado_.fijarTelefono(t); });
        cc->addWidget(tel);
        if (!estado_.comerAqui()) cc->addWidget(cajaHora());
        col->addWidget(cuerpo);

        auto *crear = botonCrear();
        filaPie(col, this, botonPlano(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar")),
                crear);
        conectarNombre(crear);
        // Return in the phone field creates the order too, under the same condition as in the name
        // field.
        connect(tel, &QLineEdit::returnPressed, this, [this] {
            if (estado_.valido()) crearPedido();
        });
    }

    // The single way to create an order, shared by the button and by Return in the text fields.
    void crearPedido() {
        // No order comes back when the form cannot make one, and the dialog then stays open with
        // nothing reported.
        const std::optional<PedidoTPV> p = estado_.crear();
        if (!p) return;
        AlCrearPedido cb = onCrear_;
        accept();
        if (cb) cb(*p);
    }

    // ------------------------------------------------------------ deleting (counter)

    static QCoro::Task<void> preguntarBorrado(QPointer<DialogPedidos> yo, PedidoEnCocina pedido) {
        // The order is taken by value so that it lives in the coroutine's frame; a reference to
        // the click handler's copy could be gone after the first wait. A second request is dropped
        // while a deletion is running.
        if (!yo || yo->borrando_) co_return;
        auto *d = new DialogRedondeado(yo, 20, true);
        d->setObjectName(QStringLiteral("confirmarBorrado"));
        auto *col = d->contenido();
        col->setSpacing(12);
        const QColor rojo = QXTheme::de(yo).colores().error;
        col->addLayout(filaTitulo(Icono::Papelera, rojo, QStringLiteral("Borrar pedido"), d));
        // The label shows rich text, so the customer's name is escaped: a name such as A<b would
        // otherwise be read as markup.
        auto *texto = etiquetaTexto(QStringLiteral("¿Eliminar el pedido de <b>%1</b>? Esta acción "
                                                   "no se puede deshacer.")
                                        .arg(q(pedido.pedidoInfo.nombre).toHtmlEscaped()),
                                    fuenteTexto(14));
        texto->setObjectName(QStringLiteral("textoConfirmacion"));
        texto->setTextFormat(Qt::RichText);
        texto->setWordWrap(true);
        texto->setFixedWidth(320);
        col->addWidget(texto);
        auto *si = botonRelleno(QStringLiteral("Borrar"), QStringLiteral("botonBorrar"), rojo);
        // Return in this dialog confirms the deletion.
        si->setDefault(true);
        QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
        filaPie(col, d, botonPlano(QStringLiteral("Cancelar"), QStringLiteral("botonNo")), si);
        // The confirmation is a child of the orders dialog and is destroyed with it, so d itself
        // must not be touched after the wait; the QPointer tells whether it is still there.
        QPointer<QDialog> guarda(d);
        d->abrir();
        const int r = co_await esperarCierre(guarda);
        // Nothing here asks for deletion on close, so the confirmation is released by hand;
        // otherwise one would pile up under the orders dialog for every question asked.
        if (guarda) guarda->deleteLater();
        // Only while the orders dialog is still open.
        if (r != QDialog::Accepted || !yo || !yo->isVisible() || !yo->cocina_) co_return;
        co_await borrar(yo, std::move(pedido));
    }

    static QCoro::Task<void> borrar(QPointer<DialogPedidos> yo, PedidoEnCocina pedido) {
        // Expects a live dialog with cocina_ set, which preguntarBorrado() has just checked. The
        // flag and the disabled dialog stop a second deletion or an order being charged meanwhile.
        yo->borrando_ = true;
        yo->setEnabled(false);
        // The parent is preferred as the widget handed to the deletion, since this dialog is
        // disabled now and closes on success. The dialog itself serves when it has no parent.
        QWidget *avisos = yo->parentWidget() ? yo->parentWidget() : yo.data();
        // Copied into the coroutine's frame, because the dialog and its own repository may be
        // destroyed before the deletion finishes.
        CocinaRepository cocina = *yo->cocina_;
        const Eliminacion<PedidoEnCocina> r =
            co_await eliminarPedidoEnCocina(avisos, cocina, pedido);
        // Everything below touches the dialog, so the result is dropped if it has gone. The switch
        // runs after the dialog is enabled again, as two of its cases leave it open.
        if (!yo) co_return;
        yo->borrando_ = false;
        yo->setEnabled(true);
        switch (r.resultado) {
        case ResultadoEliminar::Eliminado: {
            // Same order as when an order is picked: copy the callback, close, then report the
            // deleted order.
            AlEliminarPedido cb = yo->onEliminado_;
            yo->accept();
            if (cb) cb(pedido);
            break;
        }
        case ResultadoEliminar::Fallo:
            break;  // told; the order stays listed
        case ResultadoEliminar::Cambiado: {
            // Shown as it now stands, without waiting for the live list.
            std::vector<PedidoEnCocina> lista = yo->pedidos_;
            // The entry with the same id is overwritten in a copy of the list, and fijarPedidos()
            // then redraws it. If that id has already left the list, the list stays as it is. This
            // case relies on r.actual being set.
            for (auto &p : lista)
                if (p.pedidoInfo.id == r.actual->pedidoInfo.id) p = *r.actual;
            yo->fijarPedidos(std::move(lista));
            break;
        }
        }
    }

    VariantePedidos v_;
    // Holds the step, name, phone, time and order type. It outlives the pages, which is what lets
    // construir() discard them.
    FormularioPedido estado_;
    AlCrearPedido onCrear_;
    AlSeleccionarPedido onSeleccionar_;
    // Set by seguir() together with cocina_ and flujo_, so all three stay empty in the waiter's
    // dialog.
    AlEliminarPedido onEliminado_;
    std::optional<CocinaRepository> cocina_;
    std::unique_ptr<Flujo<std::vector<PedidoEnCocina>>> flujo_;
    // The dialog's own copy of the list: the last value from the stream at the counter, or the
    // orders passed on opening for the waiter.
    std::vector<PedidoEnCocina> pedidos_;
    // The page on screen, owned by the dialog through its layout, and null until the first
    // construir().
    QWidget *pagina_ = nullptr;
    QPointer<QLineEdit> campoNombre_;
    // True from the confirmed deletion until its result arrives; asking for confirmation does not
    // set it.
    bool borrando_ = false;
};

}  // namespace

QDialog *abrirDialogoPedidosMostrador(QWidget *contexto, CocinaRepository cocina,
                                      AlCrearPedido onCrear, AlSeleccionarPedido onSeleccionar,
                                      AlEliminarPedido onEliminado) {
    auto *d = new DialogPedidos(contexto, kPedidosMostrador, std::move(onCrear),
                                std::move(onSeleccionar));
    // Has to come before construir(), because it loads the first list without drawing it. The
    // returned dialog deletes itself on closing, so callers should not keep the bare pointer
    // beyond that.
    d->seguir(std::move(cocina), std::move(onEliminado));
    d->construir();
    d->abrir();
    return d;
}

QDialog *abrirDialogoPedidosComandero(QWidget *contexto, std::vector<PedidoEnCocina> pedidos,
                                      AlCrearPedido onCrear, AlSeleccionarPedido onSeleccionar) {
    auto *d = new DialogPedidos(contexto, kPedidosComandero, std::move(onCrear),
                                std::move(onSeleccionar));
    // Also draws the first page, with no construir() call here, which relies on the form starting
    // at the list step. The orders are a snapshot: without seguir() nothing updates them while the
    // dialog is open.
    d->fijarPedidos(std::move(pedidos));
    d->abrir();
    return d;
}

}  // namespace qx
