/*
 * Guards unsaved work in a widget: a way out either runs at once or waits for the answer to a
 * question about storing, dropping or keeping the changes. The guard lives as a named child of the
 * widget it watches, which is how the static lookups find it. salir() takes a callback and
 * permitirSalida() is awaited; both end in the same question, and two flags, one for a store under
 * way and one for a way out already granted, stop them from asking twice. Form guards compare a
 * snapshot of the field values, taken at the first show, with a fresh reading.
 */
#include "shared/widgets/guarda_cambios.h"

#include "core/util/tareas.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace qx {

namespace {

// QDialog uses 0 for Rejected and 1 for Accepted, so 2 is a third result that cannot be mistaken
// for either.
constexpr int kDescartar = 2;

// Whether `w`, or a widget holding it under `raiz`, is marked as no work to keep.
bool dentroDeSinEdicion(const QWidget *w, const QWidget *raiz) {
    // The climb stops before `raiz`, so a mark on `raiz` itself does not count; only marks on `w`
    // or on holders between the two do.
    for (; w && w != raiz; w = w->parentWidget())
        if (sinEdicion(w)) return true;
    return false;
}

}  // namespace

GuardaCambios::GuardaCambios(QWidget *vigilado, std::function<bool()> hayCambios, Guardar guardar,
                             QString que)
    : QObject(vigilado), vigilado_(vigilado), hayCambios_(std::move(hayCambios)),
      guardar_(std::move(guardar)), que_(std::move(que)) {
    // de() and pendiente() search by this name; change it in one place only and existing guards
    // are no longer found.
    setObjectName(QStringLiteral("guardaCambios"));
}

GuardaCambios *GuardaCambios::de(const QWidget *w) {
    // Direct children only: a guard deeper down belongs to a nested widget, not to `w`.
    return w ? w->findChild<GuardaCambios *>(QStringLiteral("guardaCambios"),
                                             Qt::FindDirectChildrenOnly)
             : nullptr;
}

GuardaCambios *GuardaCambios::pendiente(const QWidget *raiz) {
    if (!raiz) return nullptr;
    // A dialog already closed (waiting to be deleted) holds nothing any more; a page kept
    // under another, hidden by the page stack, still does.
    auto cuenta = [](const GuardaCambios *g) {
        // A guard limited to its own ways out is passed over here, even with changes. The
        // visibility test applies to windows only.
        return g && !g->soloPropias_ && g->hayCambios() &&
               (!g->vigilado_->isWindow() || g->vigilado_->isVisible());
    };
    // The guard of `raiz` itself goes first, since the search below would return guards in tree
    // order.
    if (GuardaCambios *g = de(raiz); cuenta(g)) return g;
    for (GuardaCambios *g : raiz->findChildren<GuardaCambios *>(QStringLiteral("guardaCambios")))
        if (cuenta(g)) return g;
    // A sheet opened from inside `raiz` belongs to its window, not to it: its typed work
    // is the page's as well.
    if (raiz->isWindow()) return nullptr;
    for (const DialogRedondeado *d : raiz->window()->findChildren<DialogRedondeado *>()) {
        const QWidget *abridor = d->abridor();
        // Only sheets opened from `raiz` or from something inside it count; one opened by a
        // neighbour in the same window is left to that neighbour.
        if (abridor && (abridor == raiz || raiz->isAncestorOf(abridor)))
            if (GuardaCambios *g = pendiente(d)) return g;
    }
    return nullptr;
}

// The result is a flat list meant only for comparing. A line holding "Ana" and a ticked box give
// {"Ana", "1"}; unticking the box gives {"Ana", "0"}, which differs, so the form has changes.
QStringList GuardaCambios::valoresCampos(const QWidget *raiz) {
    QStringList v;
    if (!raiz) return v;
    for (const QWidget *w : raiz->findChildren<QWidget *>()) {
        if (dentroDeSinEdicion(w, raiz)) continue;
        if (const auto *e = qobject_cast<const QLineEdit *>(w)) {
            v << e->text();
        } else if (const auto *t = qobject_cast<const QPlainTextEdit *>(w)) {
            v << t->toPlainText();
        } else if (const auto *r = qobject_cast<const QTextEdit *>(w)) {
            v << r->toPlainText();
        } else if (const auto *c = qobject_cast<const QComboBox *>(w)) {
            // An editable list's line is its own QLineEdit, read above.
            v << QString::number(c->currentIndex());
        } else if (const auto *n = qobject_cast<const QAbstractSpinBox *>(w)) {
            // The spin box's inner line edit is also a child widget and is read on its own; the
            // repeated value does no harm to a comparison.
            v << n->text();
        } else if (const auto *b = qobject_cast<const QAbstractButton *>(w);
                   b && b->isCheckable()) {
            v << QString::number(b->isChecked());
        }
    }
    return v;
}

GuardaCambios *GuardaCambios::deFormulario(QDialog *dialogo, QAbstractButton *accion, QString que) {
    // An empty finder, not one that returns null, is what makes the guard offer no way to store.
    if (!accion) return deFormulario(dialogo, std::function<QAbstractButton *()>(), std::move(que));
    QPointer<QAbstractButton> boton(accion);
    return deFormulario(
        dialogo, [boton]() -> QAbstractButton * { return boton; }, std::move(que));
}

GuardaCambios *GuardaCambios::deFormulario(QDialog *dialogo, const QString &accion, QString que) {
    QPointer<QDialog> d(dialogo);
    return deFormulario(
        dialogo,
        [d, accion]() -> QAbstractButton * {
            // Looked up at each press, so a button rebuilt under the same name is still found.
            // With none found, nothing is pressed and the dialog, still open, counts as not
            // stored.
            return d ? d->findChild<QAbstractButton *>(accion) : nullptr;
        },
        std::move(que));
}

QCoro::Task<bool> GuardaCambios::pulsarAccion(QPointer<QDialog> dialogo,
                                              QPointer<QAbstractButton> accion) {
    // A disabled button is not pressed, so a form that does not accept its content yet stays open
    // and the result is false.
    if (accion && accion->isEnabled()) accion->click();
    co_return !dialogo || !dialogo->isVisible();
}

GuardaCambios *GuardaCambios::deFormulario(QDialog *dialogo,
                                           std::function<QAbstractButton *()> accion, QString que) {
    auto *g = new GuardaCambios(dialogo, {}, {}, std::move(que));
    // Set after construction because it needs `g`. Capturing the bare pointer works as the
    // function is held by `g` itself. Before the snapshot exists there are no changes.
    g->hayCambios_ = [g] { return g->original_ && valoresCampos(g->vigilado_) != *g->original_; };
    QPointer<QDialog> d(dialogo);
    if (accion)
        g->guardar_ = [d, accion = std::move(accion)] {
            return pulsarAccion(d, QPointer<QAbstractButton>(accion()));
        };
    dialogo->installEventFilter(g);
    return g;
}

void GuardaCambios::tomarOriginal() { original_ = valoresCampos(vigilado_); }

bool GuardaCambios::eventFilter(QObject *objeto, QEvent *evento) {
    // Only the first show takes the snapshot; hiding the dialog and showing it again must not turn
    // typed text into the new starting point.
    if (objeto == vigilado_ && evento->type() == QEvent::Show && !original_) tomarOriginal();
    // The event is only watched, so it goes on to the dialog.
    return false;
}

bool GuardaCambios::hayCambios() const {
    // While storing, what is being stored still counts: a way out then waits for it.
    return !abierta_ && (guardando_ || (hayCambios_ && hayCambios_()));
}

void GuardaCambios::pasar(const std::function<void()> &salida) {
    abierta_ = true;
    // `salida` may delete the watched widget and this guard with it, so the flag is reset only if
    // the guard is still there.
    QPointer<GuardaCambios> yo(this);
    salida();
    if (yo) abierta_ = false;
}

// False covers two cases: the question has now been asked, or one was already open or a store was
// running, and then `salida` is dropped.
bool GuardaCambios::salir(std::function<void()> salida) {
    if (preguntando() || guardando_) return false;
    if (!hayCambios()) {
        pasar(salida);
        return true;
    }
    sinEsperar(preguntar(std::move(salida)));
    return false;
}

namespace {

// "de" before the name of what is edited, joined to its article as Spanish writes it:
// "del documento", "de la serie".
QString deLoEditado(const QString &que) {
    // The space is part of the match: "el cliente" becomes "del cliente", while "elemento" gives
    // "de elemento".
    return que.startsWith(QLatin1String("el ")) ? QStringLiteral("del ") + que.mid(3)
                                                : QStringLiteral("de ") + que;
}

}  // namespace

QDialog *GuardaCambios::crearPregunta() {
    auto *d = new DialogRedondeado(vigilado_, 16, true);
    d->exigirRespuesta();
    d->setObjectName(QLatin1String(kNombrePregunta));
    // The dialog deletes itself once closed; pregunta_ is a QPointer and turns null by itself.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(420);
    d->contenido()->addWidget(crearEtiqueta(QStringLiteral("Cambios sin guardar"), 17, true, d));
    d->contenido()->addSpacing(8);
    const QString pregunta =
        guardar_
            ? QStringLiteral("¿Guardar los cambios %1 antes de salir?").arg(deLoEditado(que_))
            : QStringLiteral("Si sales ahora, se perderán los cambios %1.").arg(deLoEditado(que_));
    // A custom text is computed each time the question is built, so it can describe the current
    // state.
    auto *texto = crearEtiqueta(texto_ ? texto_() : pregunta, 14, false, d,
                                QStringLiteral("textoCambiosSinGuardar"));
    texto->setWordWrap(true);
    d->contenido()->addWidget(texto);
    d->contenido()->addSpacing(16);
    auto *seguir = crearBoton(QStringLiteral("Seguir editando"), TipoBoton::secundario, d);
    seguir->setObjectName(QStringLiteral("seguirEditando"));
    QPushButton *guardar = nullptr;
    if (guardar_) {
        guardar = crearBoton(QStringLiteral("Guardar"), TipoBoton::principal, d);
        guardar->setObjectName(QStringLiteral("guardarAlCerrar"));
        connect(guardar, &QPushButton::clicked, d, &QDialog::accept);
    }
    QHBoxLayout *fila = filaPie(d->contenido(), d, seguir, guardar);
    auto *descartar = crearBoton(QStringLiteral("Descartar"), TipoBoton::peligro, d);
    descartar->setObjectName(QStringLiteral("descartarCambios"));
    // Closes with its own result, which permitirSalida() tells apart from accepting and rejecting.
    connect(descartar, &QPushButton::clicked, d, [d] { d->done(kDescartar); });
    fila->insertWidget(0, descartar);
    return d;
}

QCoro::Task<void> GuardaCambios::preguntar(std::function<void()> salida) {
    // The guard can be destroyed while the question waits, so it is checked before any member is
    // used.
    QPointer<GuardaCambios> yo(this);
    const bool sigue = co_await permitirSalida();
    if (yo && sigue) pasar(salida);
}

QCoro::Task<bool> GuardaCambios::permitirSalida() {
    if (preguntando() || guardando_) co_return false;
    if (!hayCambios()) co_return true;
    QPointer<GuardaCambios> yo(this);
    // The cast holds because crearPregunta() builds a DialogRedondeado and returns it as its base.
    auto *d = static_cast<DialogRedondeado *>(crearPregunta());
    pregunta_ = d;
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d));
    if (!yo) co_return false;
    if (r == kDescartar) co_return true;
    // Any result other than accepting means staying.
    if (r != QDialog::Accepted || !guardar_) co_return false;
    // While this is set, hayCambios() stays true and further ways out are refused until the store
    // ends.
    guardando_ = true;
    const bool guardado = co_await guardar_();
    if (!yo) co_return false;
    guardando_ = false;
    // A save that failed keeps everything as typed; its own notice says why.
    co_return guardado;
}

void marcarSinEdicion(QWidget *campo) {
    if (campo) campo->setProperty("qxSinEdicion", true);
}

// Reads the same dynamic property that marcarSinEdicion() writes; an unmarked widget yields an
// invalid value, which converts to false.
bool sinEdicion(const QWidget *campo) { return campo && campo->property("qxSinEdicion").toBool(); }

}  // namespace qx
