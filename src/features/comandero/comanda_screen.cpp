/*
 * Turns taps on the order entry view into changes of the shared EstadoComandero and paints that
 * state back. Handlers assign a new list to estado_.lineas, and its notifier then repaints rows,
 * header and actions, so they don't update the row widgets themselves. The constructor builds the
 * widgets, subscribes, and then paints each part once. Families and products come from the
 * catalogue held by ComanderoScreen, while the chosen family is kept here. Saving, printing and
 * cancelling are coroutines that can outlive this widget, so they hold QPointer guards and test
 * them after waiting.
 */
#include "features/comandero/comanda_screen.h"

#include "core/util/tareas.h"
#include "features/comandero/piezas_comandero.h"
#include "features/comun/texto_legible.h"
#include "sesion/router/rutas.h"

#include "features/comandero/dialogos_comandero.h"
#include "features/mesas/eliminar_cocina.h"
#include "features/tpv/dialogos_tpv.h"
#include "shared/services/local_config_service.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qx {

namespace {

// The line is one pixel high, drawn as the background of a borderless frame. Its colour is worked
// out when it is created, so a divider keeps the colours of the theme it was built with until it
// is built again.
QFrame *divisorTenue(QWidget *padre) {
    auto *f = new QFrame(padre);
    f->setFixedHeight(1);
    f->setStyleSheet(QStringLiteral("background:%1;border:none")
                         .arg(cssColor(conOpacidad(QXTheme::de(padre).colores().outline, 0.6))));
    return f;
}

// The style sheet set here gives the key its look: outlined and transparent, so the type passed to
// crearTecla does not decide its colours. Each row of the order uses the same object names, so a
// search by name has to start from the row, not from the screen.
QPushButton *tecla(const QString &nombre, const QString &texto, QWidget *padre) {
    QPushButton *b = crearTecla(texto, TipoBoton::principal, 32, padre);
    b->setObjectName(nombre);
    const EsquemaColores &c = QXTheme::de(padre).colores();
    b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:1px solid %1;"
                                    "border-radius:8px;color:%2;font-size:16px;font-weight:700}")
                         .arg(cssColor(conOpacidad(c.outline, 0.8)), cssColor(c.onSurface)));
    return b;
}

}  // namespace

// estado_ refers to the state that pantalla hands out and is not a copy. What is typed or tapped
// here therefore outlives this widget as long as that state does, and the state must exist for as
// long as the screen does.
ComandaScreen::ComandaScreen(ComanderoScreen &pantalla, QWidget *parent)
    : QWidget(parent), pantalla_(pantalla), estado_(pantalla.estado()) {
    setObjectName(QStringLiteral("entradaComandero"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Top bar: back saves the order and returns to the start view.
    auto *barra = new BarraSuperior(this);
    QHBoxLayout *fb = barra->fila();
    barra->volver([this] { sinEsperar(pantalla_.autoGuardarYVolver()); },
                  QStringLiteral("botonAtras"));
    titulo_ = barra->titulo(QString(), QStringLiteral("tituloComanda"));
    total_ = crearEtiqueta(QString(), 16, true, barra, QStringLiteral("totalComanda"));
    fb->addWidget(total_);
    // The mode is read once, at construction. The button's icon, name and action all follow from
    // this one value and do not change while the screen exists.
    const bool modo = pantalla_.modoComandero();
    ComanderoScreen *p = &pantalla_;
    barra->boton(
        modo ? Icono::Personas : Icono::Casa,
        modo ? QStringLiteral("Cambiar camarero") : QStringLiteral("Salir"),
        modo ? QStringLiteral("botonCambiarCamarero") : QStringLiteral("botonSalirEntrada"),
        [p, modo] {
            if (modo)
                p->mostrarCamarero();
            else
                p->app().router.go(QString(rutas::kInicio));  // the order stays in the holders
        });
    barra->colocar(col);

    construirListas(col);

    // Kitchen note.
    col->addWidget(divisorTenue(this));
    col->addLayout(construirNota());

    // Actions.
    acciones_ = new QHBoxLayout;
    acciones_->setContentsMargins(8, 4, 8, 8);
    acciones_->setSpacing(6);
    col->addLayout(acciones_);

    // The widgets must all exist by now, because each paint method uses its member pointers
    // without testing them. addNotifier does not call back on registration, only on later changes,
    // so the first painting has to be done by hand below.
    suscribir();
    pintarCabecera();
    pintarLineas();
    pintarFamilias();
    pintarProductos();
    pintarAcciones();
}

// The order's lines, the families and the products, each in its scrolling area.
void ComandaScreen::construirListas(QVBoxLayout *col) {
    // Lines.
    lineasArea_ = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    lineasArea_->setObjectName(QStringLiteral("listaLineas"));
    // These limits hold only until pintarLineas sets a fixed height, which it clamps to the same
    // 48 and 162. Change both places together.
    lineasArea_->setMinimumHeight(48);
    lineasArea_->setMaximumHeight(162);
    lineasCuerpo_ = new QWidget(lineasArea_);
    // A layout created with a widget as its parent installs itself on that widget, so no pointer
    // is kept. pintarLineas gets it back through layout() and casts it without a check, so the
    // kind of layout here and the cast there must match. The same holds for the two grids below.
    new QVBoxLayout(lineasCuerpo_);
    lineasArea_->setWidget(lineasCuerpo_);
    col->addWidget(lineasArea_);
    col->addWidget(divisorTenue(this));

    // Families.
    auto *famArea = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    // The height fits the two rows that pintarFamilias lays out: two buttons of 40, a gap of 6 and
    // margins of 6 above and below make 98. More families add columns, not rows, so a vertical bar
    // is not needed and the area scrolls sideways.
    famArea->setFixedHeight(100);
    famArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    familiasCuerpo_ = new QWidget(famArea);
    new QGridLayout(familiasCuerpo_);
    famArea->setWidget(familiasCuerpo_);
    col->addWidget(famArea);
    col->addWidget(divisorTenue(this));

    // Products.
    auto *prodArea = crearDesplazamiento(nullptr, this);
    productosCuerpo_ = new QWidget(prodArea);
    new QGridLayout(productosCuerpo_);
    prodArea->setWidget(productosCuerpo_);
    // The stretch of 1 gives the products all the height that the other parts leave, so they grow
    // when the list of lines shrinks.
    col->addWidget(prodArea, 1);
}

QHBoxLayout *ComandaScreen::construirNota() {
    auto *notaFila = new QHBoxLayout;
    notaFila->setContentsMargins(12, 4, 12, 4);
    notaFila->addWidget(crearEtiqueta(QStringLiteral("📝"), 16, false, this));
    nota_ = new QLineEdit(this);
    nota_->setObjectName(QStringLiteral("notaCocina"));
    nota_->setPlaceholderText(QStringLiteral("Nota para cocina..."));
    nota_->setFrame(false);
    nota_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none}"));
    // The field is filled before textChanged is connected, so the first fill does not write back
    // to the state.
    nota_->setText(QString::fromStdString(estado_.notaCocina.value()));
    // Each change of the text goes straight into the state, so whatever saves the order later
    // finds the note there without asking this widget.
    connect(nota_, &QLineEdit::textChanged, this,
            [this](const QString &t) { estado_.notaCocina = t.toStdString(); });
    notaFila->addWidget(nota_, 1);
    return notaFila;
}

// Repaints the parts that show each holder when it changes.
void ComandaScreen::suscribir() {
    // Lines affect three parts: the rows, the total in the header, and the actions, which depend
    // on whether there are any lines. The notifiers are kept in subs_ because a QPropertyNotifier
    // unregisters its callback when destroyed. That ties these lambdas, which capture this, to the
    // life of the screen.
    subs_[0] = estado_.lineas.addNotifier([this] {
        pintarLineas();
        pintarCabecera();
        pintarAcciones();
    });
    // A change of table or order alters the title and whether the order has a destination, which
    // enables the actions. notaCocina has no notifier here, so the note field is refilled only by
    // calling recargarNota.
    subs_[1] = estado_.mesa.addNotifier([this] {
        pintarCabecera();
        pintarAcciones();
    });
    subs_[2] = estado_.pedido.addNotifier([this] {
        pintarCabecera();
        pintarAcciones();
    });
    // Both parts are repainted together because the product grid depends on the families too: with
    // none chosen it shows the first one, and it takes its tint from the family.
    subs_[3] = pantalla_.catalogoVivo().addNotifier([this] {
        pintarFamilias();
        pintarProductos();
    });
    // The configuration decides whether the tables button is shown, so a change to it rebuilds the
    // row of actions.
    subs_[4] = pantalla_.app().sesion.tenantConfig.addNotifier([this] { pintarAcciones(); });
}

void ComandaScreen::recargarNota() {
    // With the signals blocked, setText does not run the textChanged handler, so loading the note
    // from the state does not count as typing.
    const QSignalBlocker b(nota_);
    nota_->setText(QString::fromStdString(estado_.notaCocina.value()));
}

// A table takes precedence over an order: if both are set, the title shows the table. With
// neither, it stays at the neutral word and the order colour.
void ComandaScreen::pintarCabecera() {
    const auto mesa = estado_.mesa.value();
    const auto pedido = estado_.pedido.value();
    QColor color = kNaranjaPedido;
    QString texto = QStringLiteral("Comanda");
    if (mesa) {
        texto = QStringLiteral("Mesa %1 · %2")
                    .arg(mesa->mesaNumero)
                    .arg(QString::fromStdString(mesa->zonaLabel()));
        color = kAzulMesa;
    } else if (pedido) {
        texto = QString::fromStdString(pedido->nombre);
    }
    titulo_->setText(texto);
    // The table or order colour is used for the text, not as a background, so it goes through
    // textoSobreFondo first.
    titulo_->setStyleSheet(QStringLiteral("color:%1").arg(cssColor(textoSobreFondo(color))));
    const auto lineas = estado_.lineas.value();
    // An empty order hides the total instead of showing a zero amount.
    total_->setVisible(!lineas.empty());
    total_->setText(textoImporteTpv(totalLineas(lineas)));
}

// The rows are rebuilt from scratch on each change of the lines. The button handlers rely on this:
// they capture the row's index, which is right only for the list that was painted.
void ComandaScreen::pintarLineas() {
    auto *col = static_cast<QVBoxLayout *>(lineasCuerpo_->layout());
    vaciar(col);
    col->setContentsMargins(8, 2, 8, 2);
    col->setSpacing(0);
    const std::vector<LineaTPV> lineas = estado_.lineas.value();
    const EsquemaColores &c = QXTheme::de(this).colores();
    if (lineas.empty()) {
        auto *l = crearEtiqueta(QStringLiteral("Sin artículos aún — toca un producto para añadir"),
                                13, false, lineasCuerpo_, QStringLiteral("sinLineas"));
        l->setStyleSheet(QStringLiteral("color:%1").arg(cssColor(c.onSurfaceVariant)));
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumHeight(44);
        col->addWidget(l);
        // There is nothing to measure without rows, so the area goes to its lowest height and the
        // method ends before the sum further down.
        lineasArea_->setFixedHeight(48);
        return;
    }
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        const LineaTPV &ln = lineas[i];
        if (i > 0) col->addWidget(divisorTenue(lineasCuerpo_));
        auto *fila = new QFrame(lineasCuerpo_);
        fila->setObjectName(QStringLiteral("lineaComanda"));
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(6);
        auto *menos = tecla(QStringLiteral("menos"), QStringLiteral("−"), fila);
        auto *cant = crearEtiqueta(textoCantidadTpv(ln.cantidad), 15, true, fila,
                                   QStringLiteral("cantidadLinea"));
        cant->setMinimumWidth(34);
        cant->setAlignment(Qt::AlignCenter);
        auto *mas = tecla(QStringLiteral("mas"), QStringLiteral("+"), fila);
        h->addWidget(menos);
        h->addWidget(cant);
        h->addWidget(mas);
        auto *textos = new QVBoxLayout;
        textos->setSpacing(0);
        auto *nombre = crearEtiqueta(QString(), 14, true, fila, QStringLiteral("nombreLinea"));
        // The name is cut with an ellipsis at 360 pixels instead of wrapping, so a long name
        // neither adds lines to the row nor pushes the edit and remove keys away.
        nombre->setText(nombre->fontMetrics().elidedText(QString::fromStdString(ln.nombre),
                                                         Qt::ElideRight, 360));
        textos->addWidget(nombre);
        if (!ln.opciones.empty()) {
            QStringList ops;
            for (const std::string &o : ln.opciones) ops << QString::fromStdString(o);
            auto *l = crearEtiqueta(ops.join(QStringLiteral(" · ")), 12, false, fila,
                                    QStringLiteral("opcionesLinea"));
            l->setStyleSheet(QStringLiteral("color:%1").arg(cssColor(c.onSurfaceVariant)));
            textos->addWidget(l);
        }
        if (ln.observacion) {
            auto *l = crearEtiqueta(QStringLiteral("✎ ") + QString::fromStdString(*ln.observacion),
                                    12, false, fila, QStringLiteral("observacionLinea"));
            QFont f = l->font();
            f.setItalic(true);
            l->setFont(f);
            l->setStyleSheet(
                QStringLiteral("color:%1").arg(cssColor(textoSobreFondo(kNaranjaPedido))));
            textos->addWidget(l);
        }
        h->addLayout(textos, 1);
        auto *editar = tecla(QStringLiteral("editar"), QString(), fila);
        editar->setIcon(icono(Icono::Lapiz, c.onSurface, 18));
        auto *quitar = tecla(QStringLiteral("quitar"), QString(), fila);
        quitar->setIcon(icono(Icono::Papelera, c.error, 18));
        h->addWidget(editar);
        h->addWidget(quitar);
        // The handlers take a pointer to the state and change it directly. The widgets follow
        // through the lineas notifier set in suscribir.
        EstadoComandero *e = &estado_;
        connect(mas, &QPushButton::clicked, this,
                [e, i] { e->lineas = pasoCantidadComandero(e->lineas.value(), i, 1); });
        // The minus key lowers a quantity above 1 by one step and otherwise removes the line. From
        // 3 it goes to 2, then to 1, and the next tap erases the line, so this key never leaves a
        // line at zero.
        connect(menos, &QPushButton::clicked, this, [e, i] {
            auto ls = e->lineas.value();
            // The index comes from the moment of painting, so it is compared with the current size
            // before it is used. A tap on a row that no longer has a line does nothing.
            if (i >= ls.size()) return;
            if (ls[i].cantidad > 1)
                e->lineas = pasoCantidadComandero(std::move(ls), i, -1);
            else {
                ls.erase(ls.begin() + std::ptrdiff_t(i));
                e->lineas = std::move(ls);
            }
        });
        connect(quitar, &QPushButton::clicked, this, [e, i] {
            auto ls = e->lineas.value();
            if (i >= ls.size()) return;
            // The work is done on a copy of the list, which is then assigned whole. Changing
            // elements in place would not go through the property, and its notifier would not run.
            ls.erase(ls.begin() + std::ptrdiff_t(i));
            e->lineas = std::move(ls);
        });
        connect(editar, &QPushButton::clicked, this, [this, i] { editarLinea(i); });
        col->addWidget(fila);
    }
    col->addStretch(1);
    // As tall as the lines, between 48 and 162 pixels.
    int alto = 4;
    // The sum starts at 4 for the 2-pixel margins above and below and adds the height each widget
    // asks for. The stretch at the end has no widget and is skipped. A sum of 44 is raised to 48,
    // 120 stays as it is, and 210 is cut to 162, with the rest reached by scrolling.
    for (int k = 0; k < col->count(); ++k)
        if (QWidget *w = col->itemAt(k)->widget()) alto += w->sizeHint().height();
    lineasArea_->setFixedHeight(std::clamp(alto, 48, 162));
}

void ComandaScreen::editarLinea(std::size_t indice) {
    const auto lineas = estado_.lineas.value();
    if (indice >= lineas.size()) return;
    EstadoComandero *e = &estado_;
    // The line is copied because the dialog's answer comes later, when the list may have changed.
    // The copy serves both to fill the dialog and to recognise the line afterwards.
    const LineaTPV original = lineas[indice];
    mostrarDialogoEditarLineaComandero(
        this, original,
        [e, indice, original](std::optional<std::string> obs, std::optional<double> precio) {
            auto ls = e->lineas.value();
            // The edit is applied only if the same position still holds an identical line. If the
            // line was removed, moved or changed while the dialog was open, the answer is dropped
            // so that it does not land on a different product.
            if (indice >= ls.size() || !(ls[indice] == original)) return;
            // An empty note is stored as no note at all, so pintarLineas, which tests only whether
            // a note is present, does not draw a bare pencil mark.
            ls[indice].observacion = (obs && !obs->empty()) ? obs : std::nullopt;
            // A new price counts only for lines marked as editable and only above zero. With no
            // price, 0 or a negative number, the line keeps the price it had.
            if (ls[indice].precioEditable && precio && *precio > 0) ls[indice].precio = *precio;
            e->lineas = std::move(ls);
        });
}

static std::optional<Familia> familiaPorId(const std::vector<Familia> &fs,
                                           const std::optional<std::string> &id) {
    // Having no id and having an id that is not in the list give the same empty result.
    // pintarProductos then falls back to a grey tint.
    if (!id) return std::nullopt;
    for (const Familia &f : fs)
        if (f.id == *id) return f;
    return std::nullopt;
}

void ComandaScreen::pintarFamilias() {
    const EsquemaColores &c = QXTheme::de(this).colores();
    auto *g = static_cast<QGridLayout *>(familiasCuerpo_->layout());
    vaciar(g);
    g->setContentsMargins(8, 6, 8, 6);
    g->setSpacing(6);
    const EstadoFlujo<CatalogoData> cat = pantalla_.catalogo();
    // Without a catalogue the strip stays empty. The spinner and the error text are drawn by
    // pintarProductos, so they appear only once.
    if (!cat.valor) return;
    const auto &fs = cat.valor->familias;
    std::optional<std::string> elegida = familiaElegida_;
    // The first family is used as the default but not stored in familiaElegida_. Until the waiter
    // picks one, the selection follows whichever family comes first in the current catalogue.
    // pintarProductos applies the same rule, and the two must agree or the highlighted family
    // would not match the products.
    if (!elegida && !fs.empty()) elegida = fs.front().id;
    int n = 0;
    for (const Familia &f : fs) {
        auto *b = new QPushButton(familiasCuerpo_);
        b->setObjectName(QStringLiteral("familia_") + QString::fromStdString(f.id));
        b->setFixedSize(88, 40);
        b->setCursor(Qt::PointingHandCursor);
        auto *l = crearEtiqueta(QString::fromStdString(f.nombre), 12, true, b);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        // The label covers the button, so it lets mouse events through. Without this, a tap on the
        // text would not reach the button below it.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *lay = new QVBoxLayout(b);
        lay->setContentsMargins(4, 2, 4, 2);
        lay->addWidget(l);
        const QColor color = f.colorValue();
        const bool activa = elegida && *elegida == f.id;
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid %2;"
                                        "border-radius:10px}")
                             .arg(cssColor(activa ? color : conOpacidad(color, 0.10)),
                                  cssColor(activa ? color : conOpacidad(color, 0.35))));
        // The family's own colour stays; its text reads on it, or on its tint.
        l->setStyleSheet(
            QStringLiteral("color:%1;background:transparent")
                .arg(cssColor(activa ? textoSobre(color) : textoSobreTinte(color, 0.10, c.fondo))));
        const std::string id = f.id;
        connect(b, &QPushButton::clicked, this, [this, id] {
            familiaElegida_ = id;
            // The repaint empties the grid that contains the button being clicked. Putting it off
            // to the next turn of the event loop lets the click finish first. With this as the
            // context object, the call is dropped if the screen is destroyed before then.
            QTimer::singleShot(0, this, [this] {
                pintarFamilias();
                pintarProductos();
            });
        });
        // Families fill two rows, column by column: numbers 0 and 1 go in the first column, 2 and
        // 3 in the second, and number 4 starts the third in the top row.
        g->addWidget(b, n % 2, n / 2);
        ++n;
    }
    // An empty column beyond the buttons takes the spare width, which keeps them packed to the
    // left. With 5 families the buttons use columns 0 to 2 and the stretch goes to column 3.
    g->setColumnStretch(n / 2 + 1, 1);
}

void ComandaScreen::pintarProductos() {
    auto *g = static_cast<QGridLayout *>(productosCuerpo_->layout());
    vaciar(g);
    g->setContentsMargins(10, 10, 10, 10);
    g->setSpacing(8);
    const EsquemaColores &c = QXTheme::de(this).colores();
    const EstadoFlujo<CatalogoData> cat = pantalla_.catalogo();
    // Loading is tested first, then the error, then the data. A catalogue that is being loaded
    // shows the spinner even if it still carries an earlier value or error.
    if (cat.cargando) {
        g->addWidget(new IndicadorCircular(28, productosCuerpo_), 0, 0, Qt::AlignCenter);
        return;
    }
    if (cat.error) {
        auto *l = crearEtiqueta(QStringLiteral("Error: ") + QString::fromStdString(*cat.error), 14,
                                false, productosCuerpo_, QStringLiteral("errorCatalogo"));
        l->setWordWrap(true);
        g->addWidget(l, 0, 0);
        return;
    }
    const CatalogoData datos = cat.valor.value_or(CatalogoData{});
    std::optional<std::string> elegida = familiaElegida_;
    if (!elegida && !datos.familias.empty()) elegida = datos.familias.front().id;
    const std::optional<Familia> familia = familiaPorId(datos.familias, elegida);
    const QColor tinte = familia ? familia->colorValue() : QColor(0x9E, 0x9E, 0x9E);
    int n = 0;
    for (const Producto &pr : datos.productos) {
        // Inactive products are skipped before they are counted, so they leave no gaps in the grid
        // and a family with only inactive ones shows the empty message.
        if (!pr.activo) continue;
        if (pr.familiaId != elegida.value_or(std::string())) continue;
        auto *b = new QPushButton(productosCuerpo_);
        b->setObjectName(QStringLiteral("producto_") + QString::fromStdString(pr.id));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(72);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        b->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;border:1px solid %2;"
                           "border-radius:12px}")
                .arg(cssColor(conOpacidad(tinte, 0.09)), cssColor(conOpacidad(tinte, 0.25))));
        auto *l = crearEtiqueta(QString::fromStdString(pr.nombre), 14, true, b);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setStyleSheet(
            QStringLiteral("color:%1;background:transparent").arg(cssColor(c.onSurface)));
        // A wrapped name is given room for four lines of text plus 2 pixels, so one very long name
        // cannot make its whole row much taller.
        l->setMaximumHeight(4 * l->fontMetrics().lineSpacing() + 2);
        auto *lay = new QVBoxLayout(b);
        lay->setContentsMargins(6, 6, 6, 6);
        lay->addWidget(l);
        // pr refers into datos, which is local to this method, so the click handler needs its own
        // copy of the product.
        const Producto copia = pr;
        connect(b, &QPushButton::clicked, this, [this, copia] { tocarProducto(copia); });
        // Products fill three columns, row by row: number 4, counted from 0, goes to row 1, column
        // 1.
        g->addWidget(b, n / 3, n % 3);
        ++n;
    }
    if (n == 0) {
        auto *l = crearEtiqueta(QStringLiteral("Sin productos en esta familia"), 14, false,
                                productosCuerpo_, QStringLiteral("sinProductos"));
        l->setStyleSheet(QStringLiteral("color:%1").arg(cssColor(c.onSurfaceVariant)));
        g->addWidget(l, 0, 0, 1, 3, Qt::AlignCenter);
        return;
    }
    for (int k = 0; k < 3; ++k) g->setColumnStretch(k, 1);
    // An empty row below the last one takes the spare height, so a few products stay at the top at
    // their own height. With 7 products the rows are 0 to 2 and the stretch goes to row 3.
    g->setRowStretch(n / 3 + 1, 1);
}

void ComandaScreen::tocarProducto(const Producto &p) {
    EstadoComandero *e = &estado_;
    // The options dialog answers later. The handler changes the lines through the state pointer
    // and its own copy of the product, and needs the screen only for the scrolling, which is why
    // only that step is guarded.
    QPointer<ComandaScreen> yo(this);
    if (p.tieneOpciones()) {
        mostrarDialogoOpcionesComandero(this, p, [e, p, yo](std::vector<std::size_t> indices) {
            std::vector<std::string> nombres;
            // The dialog returns positions in p.opciones. They are turned into names here, because
            // lines store option names, and a position outside the list is skipped.
            for (std::size_t i : indices)
                if (i < p.opciones.size()) nombres.push_back(p.opciones[i].nombre);
            e->lineas = agregarProductoComandero(e->lineas.value(), p, nombres);
            if (yo) yo->scrollFinal();
        });
        return;
    }
    e->lineas = agregarProductoComandero(e->lineas.value(), p, {});
    // This comes after the assignment because the notifier has then rebuilt the rows, and the
    // scroll is meant to show the new ones.
    scrollFinal();
}

void ComandaScreen::scrollFinal() {
    QPointer<QScrollArea> area(lineasArea_);
    // The bar's maximum is updated only when the rebuilt rows have been laid out, so the move
    // waits for the next turn of the event loop. Read straight away, the maximum could still be
    // that of the old list and the new line would stay out of view.
    QTimer::singleShot(0, this, [area] {
        if (!area || !area->isVisible()) return;
        QScrollBar *barra = area->verticalScrollBar();
        // No start value is set, so the animation begins at the bar's current position. The bar is
        // its parent, so it cannot outlive the bar, and it deletes itself once it stops.
        auto *anim = new QPropertyAnimation(barra, "value", barra);
        anim->setDuration(200);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setEndValue(barra->maximum());
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void ComandaScreen::pintarAcciones() {
    vaciar(acciones_);
    const bool hayLineas = !estado_.lineas.value().empty();
    const bool hayDestino = estado_.hayDestino();
    // Sending, printing and saving need both at least one line and a table or order to attach them
    // to. Until then their buttons stay visible but disabled.
    const bool listo = hayLineas && hayDestino;
    const EsquemaColores &c = QXTheme::de(this).colores();
    auto boton = [&](const QString &nombre, const QString &glifo, const QString &texto,
                     const QColor &color, bool activo, std::function<void()> accion) {
        auto *b = new QPushButton(glifo + QStringLiteral("\n") + texto, this);
        b->setObjectName(nombre);
        b->setEnabled(activo);
        b->setMinimumHeight(58);
        b->setCursor(activo ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Inactive buttons fade to 0.3 of their strength: the background goes from an opacity of
        // 0.12 to 0.036, and the text is drawn in the plain colour at 0.3.
        const qreal op = activo ? 1.0 : 0.3;
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;"
                                        "border-radius:12px;font-weight:700;font-size:13px}")
                             .arg(cssColor(conOpacidad(color, 0.12 * op)),
                                  cssColor(activo ? textoSobreTinte(color, 0.12, c.fondo)
                                                  : conOpacidad(color, op))));
        connect(b, &QPushButton::clicked, this, [accion] { accion(); });
        acciones_->addWidget(b, 1);
    };
    ComanderoScreen *p = &pantalla_;
    if (pantalla_.app().sesion.tenantConfig.value().tpvMesas)
        boton(QStringLiteral("accionMesas"), QStringLiteral("🍽"), QStringLiteral("Mesas"),
              kAzulMesa, true, [p] { p->mostrarMesas(); });
    boton(QStringLiteral("accionPedidos"), QStringLiteral("🛍"), QStringLiteral("Pedidos"),
          kNaranjaPedido, true, [p] { p->mostrarPedidos(); });
    boton(QStringLiteral("accionComanda"), QStringLiteral("🍳"), QStringLiteral("Comanda"),
          QColor::fromRgba(0xFF2E7D32), listo, [this] { guardarComanda(true); });
    boton(QStringLiteral("accionTicket"), QStringLiteral("🧾"), QStringLiteral("Ticket"),
          QColor::fromRgba(0xFF6A1B9A), listo, [this] { imprimirTicket(); });
    boton(QStringLiteral("accionGuardar"), QStringLiteral("💾"), QStringLiteral("Guardar"),
          c.primary, listo, [this] { guardarComanda(false); });
    // Cancelling is offered for an order that had lines in lineasOriginales and has been emptied
    // on screen. One that started as an empty list, "[]", shows no button, and neither does one
    // that still has lines: the waiter has to remove them first.
    if (!hayLineas && hayDestino && estado_.lineasOriginales.value() != "[]")
        boton(QStringLiteral("accionCancelar"), QStringLiteral("✕"), QStringLiteral("Cancelar"),
              c.error, true, [this] { cancelar(); });
}

// ---------------------------------------------------------------- actions

QCoro::Task<void> ComandaScreen::guardarComanda(bool enviar) {
    // The guards and the state pointer are taken before the first wait. After it, members must not
    // be reached through this, because the widget may already have been destroyed.
    QPointer<ComandaScreen> yo(this);
    QPointer<ComanderoScreen> pantalla(&pantalla_);
    EstadoComandero *estado = &estado_;
    CocinaRepository cocina =
        pantalla_.app().repositorios.cocina(pantalla_.app().sesion.empresaId.value());
    // The last argument is the opposite of enviar: the Comanda button passes false here and the
    // Guardar button passes true.
    const ResultadoPersistencia r = co_await persistirComanda(*estado, cocina, !enviar);
    // On an error the method ends before limpiar, so the lines, the destination and the note
    // remain and the waiter can try again.
    if (r.resultado == Persistencia::error) {
        if (yo)
            avisoComandero(yo,
                           QStringLiteral("Error al guardar. Revisa la conexión e inténtalo de "
                                          "nuevo.") +
                               (r.mensaje.empty()
                                    ? QString()
                                    : QStringLiteral(" (") + QString::fromStdString(r.mensaje) +
                                          QStringLiteral(")")),
                           4000);
        co_return;
    }
    if (r.resultado == Persistencia::sinEmpresa) {
        // Nothing was written: the order stays for when a company is signed in.
        if (yo)
            mostrarError(yo, QStringLiteral("Error al guardar: no hay empresa seleccionada. La "
                                            "comanda sigue en pantalla."));
        co_return;
    }
    // An order already charged is reported but does not end the method. It goes on to clear the
    // state and leave the screen, because keeping it would only invite another attempt.
    if (r.resultado == Persistencia::yaCobrada && yo)
        avisoComandero(yo, QStringLiteral("Esta mesa ya se cobró en caja; no se puede reenviar."),
                       5000, kAmbarAviso);
    // The state is cleared even if the screen has gone. Otherwise the order just dealt with would
    // still be there the next time the screen is opened.
    estado->limpiar();
    if (yo) {
        // The field is emptied with its signals blocked, so the change does not run the handler
        // that writes to notaCocina.
        const QSignalBlocker b(yo->nota_);
        yo->nota_->clear();
    }
    if (!yo || !pantalla) co_return;
    // Only a row that was created or updated earns the success message. Any other result that gets
    // this far returns to the start without claiming that something was saved.
    if (r.resultado == Persistencia::creada || r.resultado == Persistencia::actualizada)
        avisoComandero(
            yo, enviar ? QStringLiteral("¡Enviado a cocina!") : QStringLiteral("Guardado"), 2000);
    sinEsperar(pantalla->autoGuardarYVolver());
}

QCoro::Task<void> ComandaScreen::imprimirTicket() {
    QPointer<ComandaScreen> yo(this);
    ContextoApp &app = pantalla_.app();
    const std::string empresa = app.sesion.empresaId.value();
    // The button is disabled in these cases, but the method is public, so it checks the conditions
    // itself.
    if (estado_.lineas.value().empty() || !estado_.hayDestino()) co_return;
    if (empresa.empty()) {
        mostrarError(this, QStringLiteral("Error al enviar ticket: no hay empresa seleccionada"));
        co_return;
    }
    LocalConfigService local(app.preferencias, empresa);
    std::optional<std::string> propio;
    // The device's own id is passed along so that the destination can be resolved in relation to
    // this device. It stays empty when the session has no device.
    if (const auto d = app.sesion.dispositivoActual.value()) propio = d->id;
    ImpresorasPublicadasRepository publicadas = app.repositorios.impresorasPublicadas(empresa);
    const std::optional<std::string> modo = local.leerModoRemota();
    const std::optional<std::string> elegido = local.leerRemotaDestinoId();
    // The stored settings are read before this wait, while the screen certainly exists. Afterwards
    // yo is tested before any use of this.
    const DestinoTicket destino = co_await resolverDestinoTicket(modo, elegido, propio, publicadas);
    if (!yo) co_return;
    if (!destino.id) {
        avisoComandero(this,
                       QStringLiteral("Sin impresora configurada. Ve a Opciones → Impresoras."),
                       4000, kNaranjaPedido);
        co_return;
    }
    // A local destination skips the check against the published list, which matters only for a
    // ticket that another station has to print.
    if (destino.local) {
        co_await enviarTicketA(*destino.id);
        co_return;
    }
    // A station that is no longer published would never print it: check before writing.
    std::vector<ImpresoraPublicada> lista;
    try {
        lista = co_await publicadas.listar();
    } catch (const std::exception &e) {
        if (yo)
            mostrarError(yo,
                         QStringLiteral("Error al enviar ticket: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!yo) co_return;
    for (const ImpresoraPublicada &i : lista) {
        if (i.dispositivoId == *destino.id) {
            co_await enviarTicketA(*destino.id);
            co_return;
        }
    }
    // If the chosen station has gone, what follows depends on the others. With none published
    // there is only a notice pointing to the settings. If B and C are published, the notice is
    // followed by a dialog offering those two.
    if (lista.empty()) {
        avisoComandero(this,
                       QStringLiteral("La impresora elegida ya no está publicada y no hay otra. Ve "
                                      "a Opciones → Impresoras."),
                       4000, kNaranjaPedido);
        co_return;
    }
    avisoComandero(this, QStringLiteral("La impresora elegida ya no está publicada. Elige otra."),
                   4000, kNaranjaPedido);
    elegirImpresora(std::move(lista));
}

void ComandaScreen::elegirImpresora(std::vector<ImpresoraPublicada> publicadas) {
    auto *d = new DialogRedondeado(window(), 18, true);
    d->setObjectName(QStringLiteral("elegirImpresora"));
    // The dialog deletes itself on closing, so nothing here has to free it and the button handlers
    // hold it through a QPointer.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedWidth(360);
    d->contenido()->addWidget(
        crearEtiqueta(QStringLiteral("¿Dónde se imprime el ticket?"), 17, true, d));
    QPointer<ComandaScreen> yo(this);
    QPointer<QDialog> dp(d);
    for (const ImpresoraPublicada &i : publicadas) {
        QString texto = QString::fromStdString(i.nombreDispositivo);
        if (i.nombreImpresora)
            texto += QStringLiteral(" · ") + QString::fromStdString(*i.nombreImpresora);
        auto *b = new QPushButton(QStringLiteral("🖨  ") + texto, d);
        b->setObjectName(QStringLiteral("impresora_") + QString::fromStdString(i.dispositivoId));
        b->setMinimumHeight(44);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:0 12px;border:1px "
                                        "solid %1;border-radius:10px;background:transparent}")
                             .arg(cssColor(conOpacidad(QXTheme::de(this).colores().outline, 0.8))));
        const std::string id = i.dispositivoId;
        // The choice applies to this ticket only: the id goes to enviarTicketA and is not stored
        // as the new destination. The dialog is closed first, and the ticket is sent only if the
        // screen still exists.
        connect(b, &QPushButton::clicked, d, [yo, dp, id] {
            if (dp) dp->accept();
            if (yo) yo->enviarTicketA(id);
        });
        d->contenido()->addWidget(b);
    }
    QPushButton *cancelar = crearBoton(QStringLiteral("Cancelar"), TipoBoton::secundario, d);
    cancelar->setObjectName(QStringLiteral("botonCancelar"));
    filaPie(d->contenido(), d, cancelar);
    d->abrir();
}

// The id is taken by value because a coroutine keeps its parameters across waits, while the
// caller's string, such as the one held by a dialog button, may be gone by then.
QCoro::Task<void> ComandaScreen::enviarTicketA(std::string destinoId) {
    QPointer<ComandaScreen> yo(this);
    const std::string empresa = pantalla_.app().sesion.empresaId.value();
    // The ticket is built before the wait in this method, from the state as it is now. Lines
    // changed while the printer was being looked up are therefore taken as they stand at this
    // point. If no ticket can be built, the method ends without a message.
    std::optional<TicketComandero> ticket = ticketDeComanda(estado_, destinoId);
    if (!ticket) co_return;
    CocinaRepository cocina = pantalla_.app().repositorios.cocina(empresa);
    try {
        // Success here means that the request was handed over without an exception, not that paper
        // came out, and the message below says no more than that.
        co_await cocina.enviarTicket(std::move(*ticket));
    } catch (const std::exception &e) {
        if (yo)
            mostrarAviso(
                yo, QStringLiteral("Error al enviar ticket: ") + QString::fromUtf8(e.what()), 4000);
        co_return;
    }
    if (yo) avisoComandero(yo, QStringLiteral("Ticket enviado a imprimir"), 2000);
}

QCoro::Task<void> ComandaScreen::cancelar() {
    QPointer<ComandaScreen> yo(this);
    QPointer<ComanderoScreen> pantalla(&pantalla_);
    // The table and the order are copied before the dialog opens. These copies, and not the state
    // as it may be after the wait, name what is deleted.
    const auto mesa = estado_.mesa.value();
    const auto pedido = estado_.pedido.value();
    if (!mesa && !pedido) co_return;
    const QString sujeto =
        mesa ? QStringLiteral("la Mesa %1").arg(mesa->mesaNumero) : QStringLiteral("el pedido");
    auto *d = new DialogRedondeado(window(), 18, true);
    d->setObjectName(QStringLiteral("confirmarCancelar"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedWidth(380);
    d->contenido()->addWidget(
        crearEtiqueta(QStringLiteral("¿Cancelar ") + sujeto + QStringLiteral("?"), 17, true, d));
    auto *l = crearEtiqueta(
        QStringLiteral("Se eliminarán todos los artículos y la mesa quedará libre."), 14, false, d);
    l->setWordWrap(true);
    d->contenido()->addWidget(l);
    QPushButton *no = crearBoton(QStringLiteral("Volver"), TipoBoton::secundario, d);
    no->setObjectName(QStringLiteral("botonVolver"));
    QPushButton *si = crearBoton(QStringLiteral("Cancelar mesa"), TipoBoton::peligro, d);
    si->setObjectName(QStringLiteral("botonCancelarMesa"));
    filaPie(d->contenido(), d, no, si);
    // Accepting is the only outcome that goes on to delete. Closing the dialog in another way
    // gives a different result and leaves everything as it was.
    connect(si, &QPushButton::clicked, d, &QDialog::accept);
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d));
    // The screen is tested before the result leads to any further work, since the code below reads
    // pantalla_ and estado_ again.
    if (!yo || r != QDialog::Accepted) co_return;
    CocinaRepository cocina =
        pantalla_.app().repositorios.cocina(pantalla_.app().sesion.empresaId.value());
    // Only the row at the version this device holds: lines that the counter or another
    // waiter added meanwhile are not deleted but loaded here, and the waiter is told.
    const std::optional<std::string> version =
        estado_.esNuevo.value() ? std::optional<std::string>() : estado_.version.value();
    ResultadoEliminar resultado = ResultadoEliminar::Eliminado;
    if (pedido) {
        PedidoEnCocina fila;
        fila.pedidoInfo = *pedido;
        fila.version = version.value_or(std::string());
        const Eliminacion<PedidoEnCocina> r =
            co_await eliminarPedidoEnCocina(this, std::move(cocina), std::move(fila));
        resultado = r.resultado;
        // When the deletion brings back a current row, that row replaces the state. The notifiers
        // then show its lines, and the method ends at the test below without leaving the screen.
        if (yo && r.actual) estado_.cargarPedido(*r.actual);
    } else {
        const Eliminacion<MesaEnCocina> r =
            co_await liberarMesaEnCocina(this, std::move(cocina), *mesa, version);
        resultado = r.resultado;
        if (yo && r.actual) estado_.cargarMesa(*r.actual);
    }
    // Unless the row was really deleted, the state must not be cleared: the waiter stays on the
    // screen with the order that still exists.
    if (!yo || !pantalla || resultado != ResultadoEliminar::Eliminado) co_return;
    // With the order cleared there is nothing to save: this only goes back to the start.
    estado_.limpiar();
    sinEsperar(pantalla->autoGuardarYVolver());
}

}  // namespace qx
