/*
 * Asks for confirmation and runs the deletion while the dialog is still open. The confirm button
 * starts ejecutar(), which locks both buttons, awaits the supplied function and then either
 * accepts the dialog or shows the error and unlocks them for another try. The name only fills the
 * question; the supplied function decides what is deleted.
 */
#include "features/opciones/dialog_eliminar_equipo.h"

#include "core/util/tareas.h"
#include "shared/services/log_service.h"
#include "shared/widgets/etiqueta_tema.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace qx {

DialogEliminarEquipo::DialogEliminarEquipo(const QString &nombre, Eliminar eliminar,
                                           QWidget *parent)
    : DialogRedondeado(parent, 16), eliminar_(std::move(eliminar)) {
    setObjectName(QStringLiteral("dialogoEliminarEquipo"));
    setFixedWidth(360);
    auto *c = contenido();
    auto *titulo = new QLabel(QStringLiteral("Eliminar equipo"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    c->addWidget(titulo);
    auto *texto = new QLabel(QStringLiteral("¿Eliminar \"%1\"? El equipo tendrá que "
                                            "registrarse de nuevo.")
                                 .arg(nombre),
                             this);
    texto->setWordWrap(true);
    c->addWidget(texto);
    error_ = crearEtiquetaError(this, QStringLiteral("errorDialogo"));
    c->addWidget(error_);
    cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar_->setProperty("qxVariante", QStringLiteral("texto"));
    eliminarBtn_ = new QPushButton(QStringLiteral("Eliminar"), this);
    eliminarBtn_->setObjectName(QStringLiteral("botonConfirmarEliminar"));
    eliminarBtn_->setProperty("qxVariante", QStringLiteral("peligro"));
    connect(eliminarBtn_, &QPushButton::clicked, this, [this] { sinEsperar(ejecutar()); });
    filaPie(c, this, cancelar_, eliminarBtn_);
}

QCoro::Task<void> DialogEliminarEquipo::ejecutar() {
    QPointer<DialogEliminarEquipo> yo(this);
    // Both buttons are locked before the await: a second click would start a second deletion, and
    // "Cancelar" would suggest that the running one could be called off.
    eliminarBtn_->setEnabled(false);
    cancelar_->setEnabled(false);
    error_->hide();
    std::exception_ptr fallo;
    try {
        co_await eliminar_();
    } catch (...) {
        fallo = std::current_exception();
    }
    // The dialog may have been destroyed during the await, so this comes before any use of its
    // members, on success and on failure alike.
    if (!yo) co_return;
    if (!fallo) {
        accept();
        co_return;
    }
    error_->setText(QStringLiteral("Error al eliminar: ") +
                    QString::fromStdString(textoDeError(fallo)));
    error_->show();
    // Reached only after a failure; on success the dialog closes with its buttons still locked.
    eliminarBtn_->setEnabled(true);
    cancelar_->setEnabled(true);
}

}  // namespace qx
