/*
 * Shows the company's clients in a sheet and returns the one picked, or one just created, to the
 * coroutine that opened it. The search box feeds the session's shared filters, a live query built
 * on them publishes states, and each new state repaints the list. Rows and the quick form, which
 * has its own header, report through one signal, whose handler stores the client and accepts the
 * sheet. The stored copy is what the coroutine returns, since the sheet deletes itself on closing.
 */
#include "features/clientes/selector_cliente_sheet.h"
#include "features/clientes/dialog_nuevo_cliente_rapido.h"

#include "core/util/tareas.h"
#include "core/util/uuid.h"
#include "features/clientes/piezas_clientes.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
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
    // Comes first because the sheet's constructor builds its query on these filters; an earlier
    // search would otherwise narrow the list under an empty search box.
    app.sesion.clientes.restablecer();
    QPointer<SelectorClienteSheet> hoja = new SelectorClienteSheet(sobre, app);
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    // Outlives the sheet, so it can be read after the wait; closing without a choice leaves it as
    // none.
    auto elegido = std::make_shared<std::optional<Cliente>>();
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
    : DialogRedondeado(padre, 16, true), app_(app) {
    setObjectName(QStringLiteral("selectorClienteSheet"));
    contenido()->setSpacing(12);
    ponerAsa();

    auto *fila = new QHBoxLayout;
    busqueda_ = new QLineEdit(this);
    busqueda_->setObjectName(QStringLiteral("busquedaCliente"));
    marcarSinEdicion(busqueda_);
    busqueda_->setPlaceholderText(QStringLiteral("Buscar cliente..."));
    busqueda_->addAction(qx::icono(Icono::Lupa, QXTheme::de(this).colores().onSurfaceVariant),
                         QLineEdit::LeadingPosition);
    fila->addWidget(busqueda_, 1);
    auto *nuevo = crearBoton(QStringLiteral("Nuevo"), kVerde, this);
    nuevo->setObjectName(QStringLiteral("nuevoCliente"));
    nuevo->setIcon(qx::icono(Icono::PersonaMas, Qt::white));
    nuevo->setMinimumHeight(40);
    connect(nuevo, &QPushButton::clicked, this, &SelectorClienteSheet::mostrarDialogoNuevoCliente);
    fila->addWidget(nuevo);
    contenido()->addLayout(fila);

    // Created without content; the body is handed over below, once it has the layout that
    // pintarLista fills.
    auto *scroll = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    auto *cuerpo = new QWidget(scroll);
    lista_ = new QVBoxLayout(cuerpo);
    lista_->setContentsMargins(0, 0, 0, 0);
    lista_->setSpacing(2);
    scroll->setWidget(cuerpo);
    contenido()->addWidget(scroll, 1);

    EstadoClientes &filtros = app_.sesion.clientes;
    // The box only updates the shared text; the repaint comes back through the query's state.
    connect(busqueda_, &QLineEdit::textChanged, this,
            [&filtros](const QString &t) { filtros.busqueda = t.toStdString(); });
    clientes_ = std::make_unique<ClientesEnVivo>(app_.repositorios, app_.sesion.empresaId, filtros);
    // Registering does not run the function, so the first paint is called by hand. Keeping the
    // notifier in a member keeps it registered, and as it is declared after clientes_ it is
    // released before the query.
    subClientes_ = clientes_->estado.addNotifier([this] { pintarLista(); });
    pintarLista();

    // 0.7 of the window's height; the sheet takes the size of its content.
    const int alto = padre ? padre->window()->height() : 700;
    const int ancho = padre ? padre->window()->width() : 900;
    // The width leaves 80 free up to a limit of 600, and the height never drops below 220. A
    // window of 1200 by 800 gives 600 by 450; one of 600 by 400 gives 520 by 220, since 280 - 110
    // is only 170.
    scroll->setMinimumSize(std::min(600, ancho - 80), std::max(220, int(alto * 0.7) - 110));
    // Waits for the event loop, and is dropped if the box is destroyed before then.
    QTimer::singleShot(0, busqueda_, qOverload<>(&QWidget::setFocus));
}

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
    h->addWidget(avatarInicial(QString::fromStdString(c.nombre), kVerde, 38, b));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(1);
    auto *titulo = new QLabel(QString::fromStdString(c.nombreMostrar()), b);
    titulo->setObjectName(QStringLiteral("tituloCliente"));
    titulo->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
    textos->addWidget(titulo);
    // Without a NIF, or with an empty one, no second label is made, so the row has no blank line.
    if (c.nif && !c.nif->empty()) {
        auto *sub = new QLabel(QString::fromStdString(*c.nif), b);
        sub->setObjectName(QStringLiteral("nifCliente"));
        sub->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenue(0.55));
        textos->addWidget(sub);
    }
    h->addLayout(textos, 1);
    // Clicks on the texts pass through to the button. Labels added after this loop would not be
    // covered.
    for (QLabel *l : b->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Captured by value, as the reference points into a list that ends with pintarLista.
    connect(b, &QPushButton::clicked, this, [this, c] { Q_EMIT clienteElegido(c); });
    return b;
}

void SelectorClienteSheet::pintarLista() {
    vaciar(lista_);
    // A line of text takes the list's whole width (centred within it), so that it wraps
    // and grows to its lines; aligned in the layout it would keep the one-line height of
    // its size hint at a narrower width, cut above and below.
    const auto centrado = [this](QWidget *w) {
        lista_->addStretch();
        // The progress ring is not a QLabel, so the cast gives null and the ring is centred at its
        // own size.
        lista_->addWidget(w, 0, qobject_cast<QLabel *>(w) ? Qt::Alignment() : Qt::AlignCenter);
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
    // Checked in order of priority: while loading, neither an error nor rows are shown, and an
    // error wins over rows that came with it.
    if (e.cargando) {
        centrado(new IndicadorCircular(28, this));
    } else if (e.error) {
        centrado(aviso(QStringLiteral("Error: ") + QString::fromStdString(*e.error)));
    } else if (!e.valor || e.valor->empty()) {
        centrado(aviso(QStringLiteral("Sin clientes — crea uno con \"Nuevo\"")));
    } else {
        // The rows are added in the order the query gives them; nothing is sorted here.
        for (const Cliente &c : *e.valor) lista_->addWidget(fila(c));
        lista_->addStretch();
    }
}

void SelectorClienteSheet::mostrarDialogoNuevoCliente() { sinEsperar(nuevoCliente()); }

// Runs the form as a second dialog on top and waits for it. The sheet stays open meanwhile, so
// cancelling the form returns the user to the list.
QCoro::Task<void> SelectorClienteSheet::nuevoCliente() {
    QPointer<SelectorClienteSheet> yo(this);
    QPointer<DialogNuevoClienteRapido> d = new DialogNuevoClienteRapido(this, app_);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto creado = std::make_shared<std::optional<Cliente>>();
    // Copies the client while the form is still alive; if the form is rejected this never runs and
    // creado stays none.
    connect(d, &QDialog::accepted, d, [d, creado] { *creado = d->creado(); });
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d.data()));
    // Tested from left to right: the sheet must still exist before isVisible() is called on it,
    // and a client must be there before it is dereferenced. The signal then closes the picker as a
    // clicked row does.
    if (yo && yo->isVisible() && *creado) Q_EMIT yo->clienteElegido(**creado);
}

// --- the quick form --------------------------------------------------------------------

}  // namespace qx
