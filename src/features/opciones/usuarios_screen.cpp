/*
 * Shows the company's employees as cards and turns each card's signals into repository writes.
 * Data flows one way: `flujo_` holds the latest list or error, its notifier calls mostrar(), and
 * mostrar() rebuilds the cards from that state. The writes run as coroutines started without
 * waiting; when they succeed they leave the cards alone, because the list is drawn only from the
 * stream. Since the screen or a dialog can be destroyed while a coroutine is suspended, widgets
 * used after a wait are reached through QPointer.
 */
#include "features/opciones/usuarios_screen.h"
#include "features/opciones/tarjeta_empleado.h"

#include "core/platform/fuentes.h"
#include "core/util/tareas.h"
#include "features/comun/texto_legible.h"
#include "features/opciones/dialog_usuario.h"
#include "features/opciones/piezas_opciones.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/pila_estados.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

// Returned without a parent; the constructor hands it to PilaEstados. The stretches above and
// below keep the block centred vertically.
QWidget *vistaVacia() {
    auto *w = new QWidget;
    auto *c = new QVBoxLayout(w);
    c->addStretch();
    auto *ic =
        new VistaIcono([](QPainter &p, const QRectF &r,
                          const QColor &color) { pintarIcono(p, Icono::Personas, r, color); },
                       conOpacidad(QXTheme::actual().colores().onSurface, 0.3), 56, w);
    c->addWidget(ic, 0, Qt::AlignHCenter);
    auto *t =
        new EtiquetaTema(QStringLiteral("Sin usuarios configurados"), EtiquetaTema::texto(), w);
    t->setFont(fuenteTitulo(17, 700));
    t->setAlignment(Qt::AlignCenter);
    c->addWidget(t);
    auto *s = new EtiquetaTema(QStringLiteral("Crea usuarios con PIN para controlar\nel acceso al "
                                              "TPV y la caja."),
                               EtiquetaTema::secundario(), w);
    s->setAlignment(Qt::AlignCenter);
    c->addWidget(s);
    auto *aviso = new QLabel(QStringLiteral("⚠  Sin usuarios, la caja no se puede operar."), w);
    aviso->setObjectName(QStringLiteral("avisoSinUsuarios"));
    aviso->setStyleSheet(
        QStringLiteral("QLabel { color: #B07D04; background: rgba(176,125,4,0.12);"
                       " border: 1px solid rgba(176,125,4,0.4); border-radius: 10px;"
                       " padding: 10px 14px; }"));
    c->addWidget(aviso, 0, Qt::AlignHCenter);
    c->addStretch();
    return w;
}

}  // namespace

// The list layout, the stack and the floating button must all exist before mostrar() runs on the
// last line, since it fills the first and switches the second.
UsuariosScreen::UsuariosScreen(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("UsuariosScreen"));
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(0);
    // The bar hands back only its back button, so the row that takes the badge is reached through
    // the button's parent. If that layout is not a QHBoxLayout, the badge is simply not added.
    QAbstractButton *atras = opciones::barraSuperior(caja, app_, QStringLiteral("Usuarios"));
    if (auto *fila = qobject_cast<QHBoxLayout *>(atras->parentWidget()->layout()))
        fila->addWidget(crearInsignia(QStringLiteral("Empleados · PINs"), QColor(kVerdeUsuarios)));

    auto *scroll = crearDesplazamiento(nullptr, nullptr, Desplazamiento::libre);
    auto *contenido = new QWidget;
    lista_ = new QVBoxLayout(contenido);
    // The bottom margin of 90 lets the last card scroll clear of the floating button, which
    // resizeEvent() keeps 24 pixels from the lower edge.
    lista_->setContentsMargins(20, 16, 20, 90);
    lista_->setSpacing(8);
    scroll->setWidget(contenido);
    pila_ = new PilaEstados(vistaVacia(), scroll, this);
    pila_->etiquetaError()->setObjectName(QStringLiteral("errorLista"));
    caja->addWidget(pila_, 1);

    // This button is in no layout: it is a direct child of the screen, placed by hand in
    // resizeEvent() so that it floats over the list.
    nuevo_ =
        new QPushButton(icono(Icono::Personas, Qt::white), QStringLiteral("Nuevo usuario"), this);
    nuevo_->setObjectName(QStringLiteral("botonNuevoUsuario"));
    nuevo_->setProperty("qxFlotante", true);
    rellenarBoton(nuevo_, QColor::fromRgba(colores::secundario));
    nuevo_->setCursor(Qt::PointingHandCursor);
    connect(nuevo_, &QPushButton::clicked, this, [this] { mostrarDialogo(std::nullopt); });

    Repositorios &repos = app_.repositorios;
    // The lambda keeps a reference to the repositories, so they must outlive `flujo_`.
    flujo_ = std::make_unique<FlujoEmpresa<std::vector<QXUser>>>(
        app_.sesion.empresaId,
        [&repos](const std::string &empresa) { return repos.empleados(empresa).stream(); });
    // A notifier reports later changes only, so the direct call to mostrar() is what draws the
    // state the flow starts with.
    sub_ = flujo_->estado.addNotifier([this] { mostrar(); });
    mostrar();
}

// The notifier is dropped before the flow, so that nothing the flow does while closing can call
// mostrar() on a screen being destroyed.
UsuariosScreen::~UsuariosScreen() {
    sub_ = {};
    flujo_.reset();
}

// With a 1000 x 700 screen and a 160 x 40 button, the button goes to x = 1000 - 160 - 24 = 816 and
// y = 700 - 40 - 24 = 636. raise() keeps it above the stack.
void UsuariosScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    nuevo_->adjustSize();
    nuevo_->move(width() - nuevo_->width() - 24, height() - nuevo_->height() - 24);
    nuevo_->raise();
}

QString UsuariosScreen::textoError() const { return pila_->etiquetaError()->text(); }

// Reads the cards from the layout, in display order. The closing stretch has no widget, so the
// cast gives null and skips it; old cards waiting for deletion have already left the layout.
QList<TarjetaEmpleado *> UsuariosScreen::tarjetas() const {
    QList<TarjetaEmpleado *> out;
    for (int i = 0; i < lista_->count(); ++i)
        if (auto *t = qobject_cast<TarjetaEmpleado *>(lista_->itemAt(i)->widget())) out << t;
    return out;
}

// The list is emptied first, whatever comes next, so tarjetas() is empty in the error, loading and
// empty states. An error wins over loading, and a state without a value counts as loading.
void UsuariosScreen::mostrar() {
    const EstadoFlujo<std::vector<QXUser>> e = flujo_->estado.value();
    // takeAt() gives up the layout item but not its widget, so both are released here. The card is
    // hidden at once because it stays a child until the event loop deletes it, and deleteLater()
    // is used because its own signal may still be running.
    while (QLayoutItem *it = lista_->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    if (e.error) {
        pila_->mostrarError(QString::fromStdString(*e.error));
        return;
    }
    if (e.cargando || !e.valor) {
        pila_->mostrarCargando();
        return;
    }
    if (e.valor->empty()) {
        pila_->mostrarVacio();
        return;
    }
    for (const QXUser &u : *e.valor) {
        auto *t = new TarjetaEmpleado(u, this);
        // Each handler keeps its own copy of the employee, as `u` belongs to a local state that
        // ends with this method.
        connect(t, &TarjetaEmpleado::editarPulsado, this, [this, u] { mostrarDialogo(u); });
        connect(t, &TarjetaEmpleado::activoCambiado, this, [this, u] { toggleActivo(u); });
        connect(t, &TarjetaEmpleado::eliminarPulsado, this, [this, u] { confirmarBorrado(u); });
        lista_->addWidget(t);
    }
    lista_->addStretch();
    pila_->mostrarLista();
}

void UsuariosScreen::mostrarDialogo(std::optional<QXUser> empleado) {
    sinEsperar(mostrarDialogoTarea(std::move(empleado)));
}

// Without an employee the dialog creates one, otherwise it edits. The company is read once, so a
// save goes to the company the dialog was opened for; with no company nothing opens.
QCoro::Task<void> UsuariosScreen::mostrarDialogoTarea(std::optional<QXUser> empleado) {
    const std::string empresa = app_.sesion.empresaId.value();
    if (empresa.empty()) co_return;
    Repositorios *repos = &app_.repositorios;
    const bool nuevo = !empleado;
    auto guardar = [repos, empresa, nuevo](QXUser u,
                                           DialogUsuario::CambioPin pin) -> QCoro::Task<void> {
        EmpleadoRepository repo = repos->empleados(empresa);
        // A new employee gets a PIN only if one was typed as new; an edit passes the whole PIN
        // change on to the repository.
        if (nuevo) {
            std::optional<std::string> p;
            if (pin.tipo == DialogUsuario::CambioPin::Tipo::nuevo) p = pin.pin;
            co_await repo.crear(std::move(u), std::move(p));
        } else {
            co_await repo.actualizar(std::move(u), std::move(pin));
        }
    };
    auto *d = new DialogUsuario(empresa, std::move(empleado), std::move(guardar), window());
    QPointer<QDialog> guarda(d);
    d->abrir();
    // The window owns the dialog and may destroy it during the wait, hence the check before
    // deleteLater().
    co_await esperarCierre(guarda);
    if (guarda) guarda->deleteLater();
}

void UsuariosScreen::toggleActivo(const QXUser &empleado) { sinEsperar(toggleTarea(empleado)); }

// Taken by value so the coroutine frame owns the employee: the card's handler holding the original
// may be gone before the write ends.
QCoro::Task<void> UsuariosScreen::toggleTarea(QXUser empleado) {
    QPointer<UsuariosScreen> yo(this);
    EmpleadoRepository repo = app_.repositorios.empleados(app_.sesion.empresaId.value());
    try {
        co_await repo.cambiarActivo(empleado.id, !empleado.activo);
    } catch (const std::exception &e) {
        if (!yo) co_return;
        mostrarAviso(yo, QStringLiteral("Error al guardar: ") + QString::fromUtf8(e.what()), 4000);
        // The stream state has not changed, so redrawing it puts the switch back where it was.
        yo->mostrar();
    }
}

void UsuariosScreen::confirmarBorrado(const QXUser &empleado) { sinEsperar(borrarTarea(empleado)); }

// The dialog stays open while the deletion runs: success closes it, and failure shows a notice and
// leaves it open for another try.
QCoro::Task<void> UsuariosScreen::borrarTarea(QXUser empleado) {
    QPointer<UsuariosScreen> yo(this);
    const opciones::DialogEliminar e = opciones::dialogoEliminar(
        this, QStringLiteral("dialogoEliminarUsuario"), false, 380,
        QStringLiteral("Eliminar usuario"),
        QStringLiteral("¿Seguro que quieres eliminar a \"%1\"?\nNo se puede deshacer.")
            .arg(QString::fromStdString(empleado.nombre)));
    DialogRedondeado *d = e.dialogo;
    QPushButton *eliminar = e.eliminar;
    QPointer<QDialog> guarda(d);
    Repositorios *repos = &app_.repositorios;
    const std::string empresa = app_.sesion.empresaId.value();
    const std::string id = empleado.id;
    // Disabled at once so a second click cannot start a second deletion; a failure enables it
    // again.
    connect(eliminar, &QPushButton::clicked, d, [guarda, repos, empresa, id, eliminar] {
        eliminar->setEnabled(false);
        // This coroutine lambda captures nothing on purpose. The closure is a temporary that dies
        // at the end of the statement, while parameters are copied into the coroutine frame and
        // last across the wait.
        sinEsperar([](QPointer<QDialog> g, Repositorios *r, std::string e, std::string i,
                      QPointer<QPushButton> b) -> QCoro::Task<void> {
            try {
                EmpleadoRepository repo = r->empleados(e);
                co_await repo.eliminar(i);
            } catch (const std::exception &ex) {
                if (b) b->setEnabled(true);
                if (g)
                    mostrarAviso(
                        g->parentWidget(),
                        QStringLiteral("Error al eliminar: ") + QString::fromUtf8(ex.what()), 4000);
                co_return;
            }
            if (g) g->accept();
        }(guarda, repos, empresa, id, eliminar));
    });
    d->abrir();
    co_await esperarCierre(guarda);
    // If the user closes the dialog during a deletion, the write goes on with its own copies, and
    // the null pointers skip the steps on the dialog.
    if (guarda) guarda->deleteLater();
}

}  // namespace qx
