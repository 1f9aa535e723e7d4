/*
 * Shows the clients or suppliers of a company as a scrolling list of cards, under two tabs and a
 * search box. The tabs and the box write their choice into the session's filter state, which is
 * handed to the live query at construction. When the query's state or the two totals change, a
 * notifier repaints the list or the tabs from scratch. The header and the list layout must exist
 * before the first repaint, because both painting methods read the tabs and the search box.
 * Clicking a card opens that record, and a floating button starts a new one of the kind shown by
 * the current tab.
 */
#include "features/clientes/lista_clientes_screen.h"

#include "features/clientes/piezas_clientes.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace qx {

using namespace clientes;

namespace {

// The label ignores the mouse, so a press or a hover over its text inside a card reaches the
// button that holds it.
QLabel *etiqueta(const QString &texto, const QString &estilo, QWidget *padre) {
    auto *l = new QLabel(texto, padre);
    l->setStyleSheet(estilo);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// The colour is taken from the parent's theme once, when the pixmap is made. Like the text labels,
// the icon lets the mouse through to the card.
QLabel *iconoPequeno(Icono s, int px, QWidget *padre) {
    auto *l = new QLabel(padre);
    l->setPixmap(qx::icono(s, QXTheme::de(padre).colores().onSurfaceVariant, px).pixmap(px, px));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

}  // namespace

ListaClientesScreen::ListaClientesScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("ListaClientesScreen"));
    // A search or a tab left by an earlier visit or by the picker never filters this one.
    app_.sesion.clientes.restablecer();
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    construirCabecera(raiz);

    auto *cuerpo = new QWidget;
    lista_ = new QVBoxLayout(cuerpo);
    // The bottom margin of 80 lets the last card scroll clear of the floating button, which at its
    // usual 48 high and 20 from the edge covers 68, leaving 12 free.
    lista_->setContentsMargins(16, 12, 16, 80);
    lista_->setSpacing(8);
    QScrollArea *scroll = crearDesplazamiento(cuerpo, this, Desplazamiento::libre);
    scroll->setObjectName(QStringLiteral("listaClientes"));
    raiz->addWidget(scroll, 1);

    // This button is a child of the screen but belongs to no layout, so it can float over the
    // list; resizeEvent gives it its place.
    nuevo_ = crearBoton(QString(), kVerde, this);
    nuevo_->setObjectName(QStringLiteral("botonNuevoCliente"));
    nuevo_->setProperty("qxFlotante", true);
    connect(nuevo_, &QPushButton::clicked, this, [this] {
        // The tab is read at the moment of the click, so one connection serves both tabs and the
        // new record starts as the kind being looked at.
        app_.router.go(enProveedores()
                           ? QString(rutas::kClientesNuevo) + QStringLiteral("?proveedor=true")
                           : QString(rutas::kClientesNuevo));
    });

    clientes_ = std::make_unique<ClientesEnVivo>(app_.repositorios, app_.sesion.empresaId,
                                                 app_.sesion.clientes);
    // The returned notifier is kept in a member because the callback is unregistered when it is
    // destroyed. Registering does not run the callback, which is why the constructor ends by
    // painting the tabs and the list itself.
    subClientes_ = clientes_->estado.addNotifier([this] { pintarLista(); });
    // The totals take the company id's value at this moment, whereas the list query above is given
    // empresaId itself.
    conteo_ = std::make_unique<ConteoClientes>(app_.repositorios, app_.sesion.empresaId.value());
    subConteo_ = conteo_->valor.addNotifier([this] { pintarPestanas(); });
    pintarPestanas();
    pintarLista();
}

ListaClientesScreen::~ListaClientesScreen() = default;

// Index 1 is the suppliers tab because construirCabecera adds it second; cambiarPestana relies on
// the same order.
bool ListaClientesScreen::enProveedores() const { return tabs_->currentIndex() == 1; }

void ListaClientesScreen::construirCabecera(QVBoxLayout *raiz) {
    BarraClientes barra = barraClientes(QStringLiteral("Clientes"), app_.router, this);
    barra.barra->setSiNoHay(QString(rutas::kGestion));
    titulo_ = barra.titulo;
    raiz->addWidget(barra.barra);
    raiz->addWidget(BarraSuperior::divisor(this));

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("pestanasClientes"));
    tabs_->addTab(QStringLiteral("Clientes"));
    tabs_->addTab(QStringLiteral("Proveedores"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 10px 16px; font-weight: 600; border: none;"
                       " border-bottom: 2px solid transparent; background: transparent; %1 }"
                       " QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
            .arg(estiloTenue(0.6), QXTheme::actual().colores().secondaryTexto.name()));
    // Connected only after both tabs are added: adding the first one to an empty bar emits
    // currentChanged, and cambiarPestana would then use busqueda_, which is not created until
    // further down.
    connect(tabs_, &QTabBar::currentChanged, this, &ListaClientesScreen::cambiarPestana);
    raiz->addWidget(tabs_);
    raiz->addWidget(BarraSuperior::divisor(this));

    auto *caja = new QWidget(this);
    auto *fila = new QHBoxLayout(caja);
    fila->setContentsMargins(16, 12, 16, 4);
    busqueda_ = new QLineEdit(caja);
    busqueda_->setObjectName(QStringLiteral("busquedaClientes"));
    marcarSinEdicion(busqueda_);
    busqueda_->setClearButtonEnabled(true);
    busqueda_->setMinimumHeight(42);
    busqueda_->addAction(qx::icono(Icono::Lupa, QXTheme::de(this).colores().onSurfaceVariant),
                         QLineEdit::LeadingPosition);
    // The lambda captures this reference, which names the session's own filter state rather than a
    // local object, so it stays usable after this method returns.
    EstadoClientes &filtros = app_.sesion.clientes;
    connect(busqueda_, &QLineEdit::textChanged, this,
            [&filtros](const QString &t) { filtros.busqueda = t.toStdString(); });
    fila->addWidget(busqueda_);
    raiz->addWidget(caja);
}

// Moves the filter to the other kind of record and drops the search, so text typed for clients
// does not carry over to suppliers. The list is not repainted here; that happens when the query's
// state notifies.
void ListaClientesScreen::cambiarPestana(int indice) {
    app_.sesion.clientes.soloProveedores = indice == 1;
    busqueda_->clear();
    // clear() emits textChanged only if the box held text, so the filter is also emptied directly.
    app_.sesion.clientes.busqueda = std::string();
    pintarPestanas();
}

// Repaints whatever depends on the tab or the totals. With totals of 12 and 3 the tabs read
// "Clientes (12)" and "Proveedores (3)"; until there are totals they show the bare names.
void ListaClientesScreen::pintarPestanas() {
    const bool prov = enProveedores();
    titulo_->setText(prov ? QStringLiteral("Proveedores") : QStringLiteral("Clientes"));
    busqueda_->setPlaceholderText(
        prov ? QStringLiteral("Buscar proveedor...")
             : QStringLiteral("Buscar por nombre, NIF, teléfono, email..."));
    const std::optional<std::pair<int, int>> n = conteo_ ? conteo_->valor.value() : std::nullopt;
    tabs_->setTabText(0, n ? QStringLiteral("Clientes (%1)").arg(n->first)
                           : QStringLiteral("Clientes"));
    tabs_->setTabText(1, n ? QStringLiteral("Proveedores (%1)").arg(n->second)
                           : QStringLiteral("Proveedores"));
    if (nuevo_) {
        nuevo_->setText(prov ? QStringLiteral("Nuevo proveedor") : QStringLiteral("Nuevo cliente"));
        nuevo_->setIcon(prov ? qx::icono(Icono::Edificio, Qt::white)
                             : qx::icono(Icono::PersonaMas, Qt::white));
        nuevo_->adjustSize();
        // The new text can change the button's width, so it is placed again to keep its right
        // margin. The null event tells resizeEvent that no real resize took place.
        resizeEvent(nullptr);
    }
}

// Rebuilds the whole list from the query's current state. The order of the checks matters: loading
// hides an error or earlier rows, and an error hides rows, so just one of the four views is shown.
void ListaClientesScreen::pintarLista() {
    vaciar(lista_);
    const EstadoFlujo<std::vector<Cliente>> e = clientes_->estado.value();
    if (e.cargando) {
        lista_->addStretch();
        lista_->addWidget(new IndicadorCircular(28, this), 0, Qt::AlignCenter);
        lista_->addStretch();
        return;
    }
    if (e.error) {
        lista_->addStretch();
        auto *l = new QLabel(QStringLiteral("Error: ") + QString::fromStdString(*e.error), this);
        l->setObjectName(QStringLiteral("errorLista"));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        lista_->addWidget(l);
        lista_->addStretch();
        return;
    }
    if (!e.valor || e.valor->empty()) {
        pintarVacio();
        return;
    }
    for (const Cliente &c : *e.valor) lista_->addWidget(tarjeta(c));
    // The footer appears only for the unsearched clients tab when the list has exactly kPrimeros
    // rows. The 20 in its text is written out, so it has to be changed along with that constant.
    if (!enProveedores() && busqueda_->text().isEmpty() && int(e.valor->size()) == kPrimeros) {
        auto *pie = new QWidget(this);
        pie->setObjectName(QStringLiteral("pieLista"));
        auto *h = new QHBoxLayout(pie);
        h->addStretch();
        h->addWidget(iconoPequeno(Icono::Lupa, 14, pie));
        h->addWidget(etiqueta(QStringLiteral("Mostrando los 20 primeros · Busca para ver más"),
                              QStringLiteral("font-size: 12px; ") + estiloTenue(0.5), pie));
        h->addStretch();
        lista_->addWidget(pie);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading its cards
    // over the screen.
    lista_->addStretch();
}

// The search is tested before the tab, so a search without matches never claims that there are no
// records yet. It looks at the raw text of the box, so a single space also counts as a search.
void ListaClientesScreen::pintarVacio() {
    QIcon ico;
    QString titulo, linea;
    const QColor tenue = conOpacidad(QXTheme::de(this).colores().onSurface, 0.35);
    if (!busqueda_->text().isEmpty()) {
        ico = qx::icono(Icono::LupaTachada, tenue, 48);
        titulo = QStringLiteral("Sin resultados");
        linea = QStringLiteral("Prueba con otro término de búsqueda");
    } else if (enProveedores()) {
        ico = icono(Icono::Camion, tenue, 48);
        titulo = QStringLiteral("Sin proveedores todavía");
        linea = QStringLiteral("Añade un proveedor con el botón inferior");
    } else {
        ico = icono(Icono::Personas, tenue, 48);
        titulo = QStringLiteral("Sin clientes todavía");
        linea = QStringLiteral("Crea tu primer cliente con el botón inferior");
    }
    auto *caja = new QWidget(this);
    caja->setObjectName(QStringLiteral("estadoVacio"));
    auto *v = new QVBoxLayout(caja);
    v->setSpacing(6);
    auto *i = new QLabel(caja);
    i->setPixmap(ico.pixmap(48, 48));
    v->addWidget(i, 0, Qt::AlignHCenter);
    auto *t = etiqueta(titulo, QStringLiteral("font-size: 16px; font-weight: 700;"), caja);
    t->setObjectName(QStringLiteral("tituloVacio"));
    v->addWidget(t, 0, Qt::AlignHCenter);
    v->addWidget(etiqueta(linea, QStringLiteral("font-size: 13px; ") + estiloTenue(0.5), caja), 0,
                 Qt::AlignHCenter);
    lista_->addStretch();
    lista_->addWidget(caja);
    lista_->addStretch();
}

// Builds one card as a button with its own layout inside. Optional data that is missing or empty
// adds no widget, so the card has no blank labels.
QWidget *ListaClientesScreen::tarjeta(const Cliente &c) {
    const QXTheme &tema = QXTheme::de(this);
    auto *b = new QPushButton(this);
    b->setObjectName(QStringLiteral("cliente_") + QString::fromStdString(c.id));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2;"
                       " border-radius: 12px; text-align: left; }"
                       " QPushButton:hover { border-color: %3; }")
            .arg(tema.colores().surface.name(), tema.colores().outline.name(), kVerde.name()));
    auto *h = new QHBoxLayout(b);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(12);
    // At least 72 high, and as high as its lines need: the layout, not a fixed minimum,
    // gives the card its height.
    h->addStrut(72 - 20);
    // A push button works out its size hint from its own text and icon, not from a layout placed
    // in it. Without this constraint the card could be squeezed below what its lines need.
    h->setSizeConstraint(QLayout::SetMinimumSize);
    h->addWidget(avatarInicial(QString::fromStdString(c.nombre), kVerde, 44, b, false));

    auto *medio = new QVBoxLayout;
    medio->setSpacing(2);
    const QString mostrar = QString::fromStdString(c.nombreMostrar());
    auto *nombre = etiqueta(mostrar, QStringLiteral("font-size: 14px; font-weight: 700;"), b);
    nombre->setObjectName(QStringLiteral("nombreMostrar"));
    medio->addWidget(nombre);
    // The second line is added only when it says something new: with a trade name present and the
    // displayed name different from nombre. Otherwise the same name would appear twice.
    if (c.nombreComercial && !c.nombreComercial->empty() && c.nombre != c.nombreMostrar()) {
        auto *n = etiqueta(QString::fromStdString(c.nombre),
                           QStringLiteral("font-size: 12px; ") + estiloTenue(0.55), b);
        n->setObjectName(QStringLiteral("nombreFiscal"));
        medio->addWidget(n);
    }
    auto *contacto = new QHBoxLayout;
    contacto->setSpacing(4);
    const QString tenue = QStringLiteral("font-size: 12px; ") + estiloTenue(0.6);
    if (c.telefono && !c.telefono->empty()) {
        contacto->addWidget(iconoPequeno(Icono::Telefono, 13, b));
        contacto->addWidget(etiqueta(QString::fromStdString(*c.telefono), tenue, b));
        contacto->addSpacing(10);
    }
    if (c.email && !c.email->empty()) {
        contacto->addWidget(iconoPequeno(Icono::Sobre, 13, b));
        auto *correo = etiqueta(QString(), tenue, b);
        // The address is shortened with an ellipsis beyond 260 pixels, measured with the label's
        // own font metrics, which is why the label is created empty first.
        correo->setText(correo->fontMetrics().elidedText(QString::fromStdString(*c.email),
                                                         Qt::ElideRight, 260));
        contacto->addWidget(correo, 1);
    }
    contacto->addStretch();
    medio->addLayout(contacto);
    h->addLayout(medio, 1);

    auto *derecha = new QVBoxLayout;
    derecha->setSpacing(4);
    if (c.nif && !c.nif->empty())
        derecha->addWidget(etiqueta(QString::fromStdString(*c.nif),
                                    QStringLiteral("font-size: 12px; ") + estiloTenue(0.55), b),
                           0, Qt::AlignRight);
    if (c.esProveedor) {
        // The background is written with its alpha (HexArgb) because the default colour name drops
        // it, and the badge would then be painted in solid orange behind orange text.
        auto *insignia =
            etiqueta(QStringLiteral("Proveedor"),
                     QStringLiteral("color: %1; background: %2; border-radius: 6px;"
                                    " padding: 1px 7px; font-size: 11px;"
                                    " font-weight: 700;")
                         .arg(kNaranja.name(), conOpacidad(kNaranja, 0.1).name(QColor::HexArgb)),
                     b);
        insignia->setObjectName(QStringLiteral("insigniaProveedor"));
        derecha->addWidget(insignia, 0, Qt::AlignRight);
    }
    h->addLayout(derecha);
    auto *chevron = new QLabel(b);
    chevron->setPixmap(
        icono(Icono::Chevron, conOpacidad(tema.colores().onSurface, 0.4), 18).pixmap(18, 18));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(chevron);
    // The route is built now and captured by value, because c belongs to the local copy of the
    // state in pintarLista and is gone by the time the card is clicked.
    const QString ruta = rutas::con(rutas::kClientesFicha, QString::fromStdString(c.id));
    connect(b, &QPushButton::clicked, this, [this, ruta] { app_.router.push(ruta); });
    return b;
}

// Keeps the floating button 20 from the right and bottom edges and at least 48 high. With a 400 by
// 800 screen and a hint of 150 by 36, it becomes 150 by 48 at (230, 732). Called with null from
// pintarPestanas, it skips the base class and only places the button.
void ListaClientesScreen::resizeEvent(QResizeEvent *event) {
    if (event) QWidget::resizeEvent(event);
    // A resize may come before the constructor has created the button.
    if (!nuevo_) return;
    const QSize s = nuevo_->sizeHint().expandedTo(QSize(0, 48));
    nuevo_->setGeometry(width() - s.width() - 20, height() - s.height() - 20, s.width(),
                        s.height());
    // Puts the button above its sibling widgets, so the scroll area does not cover it.
    nuevo_->raise();
}

}  // namespace qx
