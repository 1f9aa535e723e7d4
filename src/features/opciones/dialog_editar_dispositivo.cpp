/*
 * Lets the user rename a device or ask for a change of waiter mode, and leaves the outcome in
 * accion_ for the opener to read once the dialog is accepted. Renaming goes through guardar(),
 * which checks the form and starts guardarTarea(); that awaits the supplied function, then closes
 * on success or shows the error and gives the form back. The mode button changes no device itself:
 * it records the choice and closes. Both paths look at guardando_, so neither can start while a
 * save is running.
 */
#include "features/opciones/dialog_editar_dispositivo.h"

#include "core/platform/clock.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/opciones/piezas_opciones.h"
#include "shared/services/log_service.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

DialogEditarDispositivo::DialogEditarDispositivo(const Dispositivo &d, bool esEste, Guardar guardar,
                                                 QWidget *parent)
    : DialogRedondeado(parent, 16), d_(d), alGuardar_(std::move(guardar)) {
    setObjectName(QStringLiteral("dialogoEditarEquipo"));
    setFixedWidth(340);
    auto *c = contenido();
    auto *titulo = new QLabel(QStringLiteral("Editar equipo"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    c->addWidget(titulo);
    c->addWidget(new QLabel(QStringLiteral("Nombre del equipo"), this));
    nombre_ = new QLineEdit(q(d.nombre), this);
    nombre_->setObjectName(QStringLiteral("campoNombreEquipo"));
    connect(nombre_, &QLineEdit::textChanged, this, [this] { actualizarBoton(); });
    // Enter reaches guardar() without passing through the button, so a disabled button does not
    // stop it; guardar() repeats the checks for this reason.
    connect(nombre_, &QLineEdit::returnPressed, this, &DialogEditarDispositivo::guardar);
    c->addWidget(nombre_);
    c->addWidget(new QLabel(QStringLiteral("Modo comandero"), this));
    // The role at opening decides the button: a comandero is offered the way out, any other role
    // the way in. esEste only changes the second line of the way in.
    const bool comandero = d.rol == RolDispositivo::comandero;
    const QString lineaModo = comandero ? QStringLiteral("Volver al modo de gestión normal")
                              : esEste  ? QStringLiteral("Este equipo pasará a modo comandero")
                                        : QStringLiteral("Marcar este equipo como comandero");
    modo_ = new QPushButton((comandero ? QStringLiteral("Desactivar modo comandero")
                                       : QStringLiteral("Activar modo comandero")) +
                                QLatin1Char('\n') + lineaModo,
                            this);
    modo_->setObjectName(QStringLiteral("botonModoComandero"));
    modo_->setProperty("qxVariante", QStringLiteral("tenue"));
    modo_->setStyleSheet(comandero ? QStringLiteral("text-align: left; color: #E8533A;")
                                   : QStringLiteral("text-align: left;"));
    connect(modo_, &QPushButton::clicked, this, [this, comandero] {
        // Closing here during a save would report a mode change while the rename was still
        // pending.
        if (guardando_) return;
        accion_ = comandero ? AccionEdicion::desactivarComandero : AccionEdicion::activarComandero;
        accept();
    });
    c->addWidget(modo_);
    error_ = crearEtiquetaError(this, QStringLiteral("errorDialogo"));
    c->addWidget(error_);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setProperty("qxVariante", QStringLiteral("texto"));
    guardar_ = new QPushButton(QStringLiteral("Guardar"), this);
    guardar_->setObjectName(QStringLiteral("botonGuardarEquipo"));
    // The layout sits on the button itself to centre the spinner in it; actualizarBoton() empties
    // the text while it turns so the two never overlap.
    auto *capa = new QHBoxLayout(guardar_);
    capa->setContentsMargins(0, 0, 0, 0);
    girando_ = new IndicadorCircular(16, guardar_);
    girando_->setColor(Qt::white);
    capa->addWidget(girando_, 0, Qt::AlignCenter);
    girando_->hide();
    connect(guardar_, &QPushButton::clicked, this, &DialogEditarDispositivo::guardar);
    filaPie(c, this, cancelar, guardar_);
    nombre_->setFocus();
    actualizarBoton();
    GuardaCambios::deFormulario(this, guardar_, QStringLiteral("el equipo"));
}

QAbstractButton *DialogEditarDispositivo::botonGuardar() const { return guardar_; }
QAbstractButton *DialogEditarDispositivo::botonModo() const { return modo_; }

// Derives the button's whole look from guardando_ and the name, so it has to run after each change
// of either. A name of spaces only trims to empty and leaves the button disabled.
void DialogEditarDispositivo::actualizarBoton() {
    guardar_->setEnabled(!guardando_ && !nombre_->text().trimmed().isEmpty());
    guardar_->setText(guardando_ ? QString() : QStringLiteral("Guardar"));
    girando_->setVisible(guardando_);
}

void DialogEditarDispositivo::guardar() {
    if (guardando_ || nombre_->text().trimmed().isEmpty()) return;
    sinEsperar(guardarTarea());
}

QCoro::Task<void> DialogEditarDispositivo::guardarTarea() {
    // Turns null if the dialog is destroyed while the save is awaited; no member may be used after
    // the await until it has been checked.
    QPointer<DialogEditarDispositivo> yo(this);
    guardando_ = true;
    error_->hide();
    actualizarBoton();
    Dispositivo::Cambios cambios;
    cambios.nombre = nombre_->text().trimmed().toStdString();
    const Dispositivo editado = d_.copyWith(cambios);
    // The exception is kept instead of being shown in the catch, so that success and failure both
    // pass the check on yo first.
    std::exception_ptr fallo;
    try {
        co_await alGuardar_(editado);
    } catch (...) {
        fallo = std::current_exception();
    }
    if (!yo) co_return;
    guardando_ = false;
    if (!fallo) {
        // Set before accept(), whose signals may make the opener read accion() at once.
        accion_ = AccionEdicion::guardado;
        accept();
        co_return;
    }
    error_->setText(QStringLiteral("Error al guardar: ") +
                    QString::fromStdString(textoDeError(fallo)));
    error_->show();
    // guardando_ is already false here, so this hides the spinner and brings the text back for
    // another try.
    actualizarBoton();
}

}  // namespace qx
