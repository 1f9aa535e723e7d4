/*
 * Lets the user pick a client from a live list or create one in a short form, and hands the result
 * back through a coroutine. Typing in the sheet writes to the session's shared filters, the live
 * query is built on those filters, and a change of its state repaints the whole list. A clicked
 * row and a client saved in the form both end in the signal clienteElegido, which stores the
 * choice and closes the sheet. Both dialogs delete themselves on closing, so results are copied
 * into shared pointers and the dialogs are followed through QPointer.
 */
#include "features/clientes/selector_cliente.h"

#include "core/util/tareas.h"
#include "core/util/uuid.h"
#include "features/clientes/piezas_clientes.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_progreso.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

using namespace clientes;

QCoro::Task<std::optional<Cliente>> mostrarSelectorCliente(QWidget *sobre, ContextoApp &app) {
    // Must come before the sheet is built: its constructor starts the live query on these same
    // filters, while its search box starts out empty.
    app.sesion.clientes.restablecer();
    QPointer<SelectorClienteSheet> hoja = new SelectorClienteSheet(sobre, app);
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    // Shared between the handler and this coroutine, because the sheet may already be destroyed
    // when the result is read. It stays none if no client was emitted.
    auto elegido = std::make_shared<std::optional<Cliente>>();
    // The client is copied before accept(), so the choice is stored by the time the wait below
    // ends.
    QObject::connect(hoja, &SelectorClienteSheet::clienteElegido, hoja,
                     [hoja, elegido](const Cliente &c) {
                         *elegido = c;
                         if (hoja) hoja->accept();
                     });
    hoja->abrir();
    co_await esperarCierre(QPointer<QDialog>(hoja.data()));
    co_return *elegido;
}

// --- the sheet -------------------------------------------------------------------------

SelectorClienteSheet::SelectorClienteSheet(QWidget *padre, ContextoApp &app)
    : DialogoRedondeado(padre, 16, true), app_(app) {
    setObjectName(QStringLiteral("selectorClienteSheet"));
    contenido()->setSpacing(12);
    ponerAsa();

    auto *fila = new QHBoxLayout;
    busqueda_ = new QLineEdit(this);
    busqueda_->setObjectName(QStringLiteral("busquedaCliente"));
    busqueda_->setPlaceholderText(QStringLiteral("Buscar cliente..."));
    busqueda_->addAction(qx::icono(Icono::Lupa, QXTheme::de(this).colores().onSurfaceVariant),
                         QLineEdit::LeadingPosition);
    busqueda_->setMinimumHeight(40);
    fila->addWidget(busqueda_, 1);
    auto *nuevo = botonRelleno(QStringLiteral("Nuevo"), kVerde, this);
    nuevo->setObjectName(QStringLiteral("nuevoCliente"));
    nuevo->setIcon(qx::icono(Icono::PersonaMas, Qt::white));
    nuevo->setMinimumHeight(40);
    connect(nuevo, &QPushButton::clicked, this, &SelectorClienteSheet::mostrarDialogoNuevoCliente);
    fila->addWidget(nuevo);
    contenido()->addLayout(fila);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *cuerpo = new QWidget(scroll);
    lista_ = new QVBoxLayout(cuerpo);
    lista_->setContentsMargins(0, 0, 0, 0);
    lista_->setSpacing(2);
    scroll->setWidget(cuerpo);
    contenido()->addWidget(scroll, 1);

    EstadoClientes &filtros = app_.sesion.clientes;
    // Typing does not touch the list directly. It changes the shared search text, and the list is
    // painted again when the live query publishes a new state.
    connect(busqueda_, &QLineEdit::textChanged, this,
            [&filtros](const QString &t) { filtros.busqueda = t.toStdString(); });
    // The query has to exist before the two lines that follow, since both the notifier and
    // pintarLista read its state.
    clientes_ = std::make_unique<ClientesEnVivo>(app_.repositorios, app_.sesion.empresaId, filtros);
    // The notifier stays registered only as long as subClientes_ lives. That member is declared
    // after clientes_, so it is destroyed first and no repaint can reach a query already gone.
    // addNotifier does not call the function on registering, hence the explicit first paint below.
    subClientes_ = clientes_->estado.addNotifier([this] { pintarLista(); });
    pintarLista();

    // 0.7 of the window's height; the sheet takes the size of its content.
    const int alto = padre ? padre->window()->height() : 700;
    const int ancho = padre ? padre->window()->width() : 900;
    // In a window 1000 wide and 800 high this gives 600 by 450 (560 - 110). In one 500 by 400 it
    // gives 420 by 220, as 280 - 110 = 170 falls under the floor. Without a parent the sizes start
    // from 900 by 700.
    scroll->setMinimumSize(std::min(600, ancho - 80), std::max(220, int(alto * 0.7) - 110));
    // Deferred to the event loop, so that focus is asked for once construction is over. With the
    // box as context object, the call is dropped if the box is destroyed first.
    QTimer::singleShot(0, busqueda_, qOverload<>(&QWidget::setFocus));
}

// A row is one button with a layout of its own, so avatar and texts sit inside the clickable area
// and the hover colour covers them all.
QWidget *SelectorClienteSheet::fila(const Cliente &c) {
    auto *b = new QPushButton(this);
    b->setObjectName(QStringLiteral("cliente_") + QString::fromStdString(c.id));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(56);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none;"
                       " border-radius: 10px; }"
                       " QPushButton:hover { background: %1; }")
            .arg(conOpacidad(QXTheme::de(this).colores().onSurface, 0.05).name(QColor::HexArgb)));
    auto *h = new QHBoxLayout(b);
    h->setContentsMargins(10, 6, 10, 6);
    h->setSpacing(12);
    h->addWidget(avatarInicial(QString::fromStdString(c.nombre), 38, true, b));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(1);
    auto *titulo = new QLabel(QString::fromStdString(c.nombreMostrar()), b);
    titulo->setObjectName(QStringLiteral("tituloCliente"));
    titulo->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
    textos->addWidget(titulo);
    // A NIF may be missing or stored as an empty text; in both cases the row shows its title
    // alone.
    if (c.nif && !c.nif->empty()) {
        auto *sub = new QLabel(QString::fromStdString(*c.nif), b);
        sub->setObjectName(QStringLiteral("nifCliente"));
        sub->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenue(0.55));
        textos->addWidget(sub);
    }
    h->addLayout(textos, 1);
    // Lets clicks on the texts reach the button underneath. It has to run after the labels are
    // made, as findChildren sees only those that exist by now; the search is recursive and
    // includes labels nested in the avatar.
    for (QLabel *l : b->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The client is captured by value: the list that pintarLista walks is a local, gone long
    // before the row is clicked.
    connect(b, &QPushButton::clicked, this, [this, c] { Q_EMIT clienteElegido(c); });
    return b;
}

// Rebuilds the list from nothing on each change of state, so no row has to be matched with its
// earlier version.
void SelectorClienteSheet::pintarLista() {
    vaciar(lista_);
    const auto centrado = [this](QWidget *w) {
        lista_->addStretch();
        lista_->addWidget(w, 0, Qt::AlignCenter);
        lista_->addStretch();
    };
    const auto aviso = [this](const QString &t) {
        auto *l = new QLabel(t, this);
        l->setObjectName(QStringLiteral("avisoLista"));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("font-size: 13px; ") + estiloTenue(0.4));
        return l;
    };
    const EstadoFlujo<std::vector<Cliente>> e = clientes_->estado.value();
    // The order of the tests sets the priority: loading hides an error or older rows, and an error
    // hides rows. A state with cargando set and ten clients in valor shows only the ring.
    if (e.cargando) {
        centrado(new IndicadorCircular(28, this));
    } else if (e.error) {
        centrado(aviso(QStringLiteral("Error: ") + QString::fromStdString(*e.error)));
    } else if (!e.valor || e.valor->empty()) {
        centrado(aviso(QStringLiteral("Sin clientes — crea uno con \"Nuevo\"")));
    } else {
        for (const Cliente &c : *e.valor) lista_->addWidget(fila(c));
        // Takes up the spare height, so that a few rows stay together at the top.
        lista_->addStretch();
    }
}

// Starts the coroutine without waiting for it, so the click handler returns at once while the form
// stays open.
void SelectorClienteSheet::mostrarDialogoNuevoCliente() { sinEsperar(nuevoCliente()); }

// Opens the form over the sheet and passes a created client on through the same signal as a
// clicked row, so the picker closes in the same way for both.
QCoro::Task<void> SelectorClienteSheet::nuevoCliente() {
    QPointer<SelectorClienteSheet> yo(this);
    QPointer<DialogoNuevoClienteRapido> d = new DialogoNuevoClienteRapido(this, app_);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto creado = std::make_shared<std::optional<Cliente>>();
    // The result is copied on accepted, while the form still exists; after the wait it may have
    // been deleted.
    connect(d, &QDialog::accepted, d, [d, creado] { *creado = d->creado(); });
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d.data()));
    // The sheet can be closed or destroyed while the form is open, so yo is tested before it is
    // used, and a hidden sheet announces nothing.
    if (yo && yo->isVisible() && *creado) Q_EMIT yo->clienteElegido(**creado);
}

// --- the quick form --------------------------------------------------------------------

DialogoNuevoClienteRapido::DialogoNuevoClienteRapido(QWidget *padre, ContextoApp &app)
    : DialogoRedondeado(padre, 16, true), app_(app) {
    setObjectName(QStringLiteral("dialogNuevoClienteRapido"));
    auto *cab = new QHBoxLayout;
    auto *icono = new QLabel(this);
    icono->setPixmap(qx::icono(Icono::PersonaMas, kVerde).pixmap(24, 24));
    cab->addWidget(icono);
    auto *t = new QLabel(QStringLiteral("Nuevo cliente"), this);
    t->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    cab->addWidget(t, 1);
    contenido()->addLayout(cab);

    static const char *const etiquetas[6] = {"Nombre completo / Razón social *",
                                             "Nombre comercial / empresa",
                                             "NIF / CIF / NIE",
                                             "Teléfono",
                                             "Email",
                                             "Dirección"};
    // The position in the array is the field's identity: validar and clienteDelFormulario read the
    // texts by index, so a change of order here must be made there too. The labels hold accented
    // letters, hence fromUtf8.
    for (int i = 0; i < 6; ++i) {
        campos_[i] = new QLineEdit(this);
        campos_[i]->setPlaceholderText(QString::fromUtf8(etiquetas[i]));
        campos_[i]->setMinimumHeight(38);
    }
    campos_[2]->setObjectName(QStringLiteral("nifRapido"));
    // Name and NIF are the fields that decide whether the button is enabled, so the others need no
    // check while typing.
    connect(campos_[0], &QLineEdit::textChanged, this, &DialogoNuevoClienteRapido::validar);
    connect(campos_[2], &QLineEdit::textChanged, this, &DialogoNuevoClienteRapido::validar);
    contenido()->addWidget(campos_[0]);
    contenido()->addWidget(campos_[1]);
    contenido()->addWidget(campos_[2]);
    errorNif_ = new QLabel(this);
    errorNif_->setObjectName(QStringLiteral("errorNif"));
    errorNif_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;")
            .arg(legibleSobre(kRojo, QXTheme::de(this).colores().surfaceContainerHighest).name()));
    errorNif_->hide();
    contenido()->addWidget(errorNif_);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    fila->addWidget(campos_[3], 1);
    fila->addWidget(campos_[4], 1);
    contenido()->addLayout(fila);
    contenido()->addWidget(campos_[5]);
    auto *nota = new QLabel(
        QStringLiteral("Puedes completar el resto del perfil después en Clientes."), this);
    nota->setStyleSheet(QStringLiteral("font-size: 11px; ") + estiloTenue(0.4));
    contenido()->addWidget(nota);

    auto *acciones = new QHBoxLayout;
    acciones->addStretch();
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelarNuevoCliente"));
    cancelar->setProperty("qxVariante", QStringLiteral("texto"));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    crear_ = botonRelleno(QStringLiteral("Crear y seleccionar"), kVerde, this);
    crear_->setObjectName(QStringLiteral("crearCliente"));
    // Holds the button's width when validar takes its text away to show the ring.
    crear_->setMinimumWidth(170);
    // The ring sits in a layout inside the button, where it takes the place of the text during a
    // save.
    auto *dentro = new QHBoxLayout(crear_);
    dentro->setContentsMargins(0, 0, 0, 0);
    auto *anillo = new IndicadorCircular(16, crear_);
    anillo->setColor(Qt::white);
    anillo->hide();
    anillo_ = anillo;
    dentro->addWidget(anillo, 0, Qt::AlignCenter);
    connect(crear_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });
    acciones->addWidget(cancelar);
    acciones->addWidget(crear_);
    contenido()->addLayout(acciones);
    setFixedWidth(380 + 48);
    // Sets the starting state: with no name yet, the button is disabled. It must follow the
    // creation of the error label, the button and the ring, all of which it changes.
    validar();
    QTimer::singleShot(0, campos_[0], qOverload<>(&QWidget::setFocus));
}

QString DialogoNuevoClienteRapido::errorNif() const { return errorNif_->text(); }

// Derives error text, button and ring from the fields and guardando_, so it has to be called after
// each change of that flag. A blank NIF is accepted: name "Ana" with no NIF enables the button,
// while a name of spaces or a NIF that fails the check disables it.
void DialogoNuevoClienteRapido::validar() {
    // Trimmed just as clienteDelFormulario does, so the text checked is the text saved.
    const QString nif = campos_[2]->text().trimmed();
    const bool malo = !nif.isEmpty() && !Cliente::validarNif(nif.toStdString());
    errorNif_->setText(malo ? QStringLiteral("NIF/CIF no válido") : QString());
    errorNif_->setVisible(malo);
    crear_->setEnabled(!guardando_ && !campos_[0]->text().trimmed().isEmpty() && !malo);
    crear_->setText(guardando_ ? QString() : QStringLiteral("Crear y seleccionar"));
    anillo_->setVisible(guardando_);
}

Cliente DialogoNuevoClienteRapido::clienteDelFormulario() const {
    // Turns blank input into none instead of an empty text: "  600 " becomes "600" and "   "
    // becomes none.
    const auto opcional = [this](int i) -> std::optional<std::string> {
        const QString t = campos_[i]->text().trimmed();
        if (t.isEmpty()) return std::nullopt;
        return t.toStdString();
    };
    Cliente c;
    // A new id is made on each call, so two calls on the same form give two different records.
    c.id = nuevoUuid();
    c.nombre = campos_[0]->text().trimmed().toStdString();
    c.nombreComercial = opcional(1);
    c.nif = opcional(2);
    c.telefono = opcional(3);
    c.email = opcional(4);
    c.direccion = opcional(5);
    c.fechaAlta = QDateTime::currentDateTime();
    c.activo = true;
    c.esProveedor = false;
    c.camposExtra = Json::object();
    return c;
}

// Saves the form, reads the stored row back and accepts the dialog. On failure the dialog stays
// open with its texts, ready for another try.
QCoro::Task<void> DialogoNuevoClienteRapido::guardar() {
    QPointer<DialogoNuevoClienteRapido> yo(this);
    // Turns away a second start during a save, and a call made while the fields are not valid.
    if (guardando_ || !crear_->isEnabled()) co_return;
    // Set before the first co_await, so a click that arrives during the save finds it. validar
    // then disables the button and shows the ring.
    guardando_ = true;
    validar();
    // The fields are read once, before the first wait, so typing during the save does not alter
    // the record being stored.
    Cliente cliente = clienteDelFormulario();
    ClienteRepository repositorio = app_.repositorios.clientes(app_.sesion.empresaId.value());
    try {
        const std::string id = co_await repositorio.crear(cliente);
        // The stored row: a removed client brought back keeps its own id and data.
        std::optional<Cliente> guardado = co_await repositorio.buscarPorId(id);
        // The dialog may have been destroyed during the waits. Up to here only locals of the
        // coroutine are used after them; members may be touched only past this test.
        if (!yo) co_return;
        // If the row cannot be read back, the data sent is used with the id that crear returned,
        // which can differ from the one made in the form.
        if (!guardado) {
            cliente.id = id;
            guardado = cliente;
        }
        // Must be stored before accept(), because the sheet copies creado() in its handler for
        // accepted. guardando_ stays true, so the button remains locked after a success.
        creado_ = std::move(guardado);
        // A form dismissed during the save is not accepted afterwards, so its client is not
        // selected.
        if (yo->isVisible()) accept();
    } catch (const std::exception &e) {
        if (!yo) co_return;
        // The flag is cleared before validar, which would otherwise keep the button disabled and
        // the ring turning.
        guardando_ = false;
        validar();
        if (isVisible())
            mostrarAviso(this,
                         QStringLiteral("Error al crear cliente: ") + QString::fromUtf8(e.what()),
                         4000);
    }
}

}  // namespace qx
