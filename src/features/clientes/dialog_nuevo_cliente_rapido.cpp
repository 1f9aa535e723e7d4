/*
 * Collects a new client in six fields, stores it and keeps the stored row for the caller. Each
 * change in the name or the NIF goes through validar(), which alone decides the error text, the
 * button and the progress ring. The button starts guardar(), which takes the record from the form,
 * writes it, reads it back into creado_ and accepts the dialog. guardando_ is set for the length
 * of the save and blocks a second one.
 */
#include "features/clientes/dialog_nuevo_cliente_rapido.h"

#include "core/util/tareas.h"
#include "core/util/uuid.h"
#include "features/clientes/piezas_clientes.h"
#include "shared/widgets/etiqueta_tema.h"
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

DialogNuevoClienteRapido::DialogNuevoClienteRapido(QWidget *padre, ContextoApp &app)
    : DialogRedondeado(padre, 16, true), app_(app) {
    setObjectName(QStringLiteral("dialogNuevoClienteRapido"));
    auto *cab = new QHBoxLayout;
    auto *icono = new QLabel(this);
    icono->setPixmap(qx::icono(Icono::PersonaMas, kVerde).pixmap(24, 24));
    cab->addWidget(icono);
    auto *t = new QLabel(QStringLiteral("Nuevo cliente"), this);
    t->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    cab->addWidget(t, 1);
    contenido()->addLayout(cab);

    // The order fixes what each index of campos_ means. clienteDelFormulario(), validar() and
    // campo() use the same numbers, so moving a label means changing them too.
    static const char *const etiquetas[6] = {"Nombre completo / Razón social *",
                                             "Nombre comercial / empresa",
                                             "NIF / CIF / NIE",
                                             "Teléfono",
                                             "Email",
                                             "Dirección"};
    for (int i = 0; i < 6; ++i) {
        campos_[i] = new QLineEdit(this);
        campos_[i]->setPlaceholderText(QString::fromUtf8(etiquetas[i]));
        campos_[i]->setMinimumHeight(38);
    }
    campos_[2]->setObjectName(QStringLiteral("nifRapido"));
    // Only the name (0) and the NIF (2) are watched, because no other field affects whether the
    // client can be created.
    connect(campos_[0], &QLineEdit::textChanged, this, &DialogNuevoClienteRapido::validar);
    connect(campos_[2], &QLineEdit::textChanged, this, &DialogNuevoClienteRapido::validar);
    contenido()->addWidget(campos_[0]);
    contenido()->addWidget(campos_[1]);
    contenido()->addWidget(campos_[2]);
    errorNif_ = crearEtiquetaError(this, QStringLiteral("errorNif"), 12);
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

    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelarNuevoCliente"));
    cancelar->setProperty("qxVariante", QStringLiteral("texto"));
    crear_ = crearBoton(QStringLiteral("Crear y seleccionar"), kVerde, this);
    crear_->setObjectName(QStringLiteral("crearCliente"));
    crear_->setMinimumWidth(170);
    // A layout inside the button keeps the ring centred over it; validar() empties the button's
    // text while the ring shows.
    auto *dentro = new QHBoxLayout(crear_);
    dentro->setContentsMargins(0, 0, 0, 0);
    auto *anillo = new IndicadorCircular(16, crear_);
    anillo->setColor(Qt::white);
    anillo->hide();
    anillo_ = anillo;
    dentro->addWidget(anillo, 0, Qt::AlignCenter);
    connect(crear_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });
    filaPie(contenido(), this, cancelar, crear_);
    setFixedWidth(380 + 48);
    // Sets the starting state: with the name still empty, the button is disabled and the error
    // hidden.
    validar();
    // Focus is requested once control is back in the event loop, after the constructor has
    // finished.
    QTimer::singleShot(0, campos_[0], qOverload<>(&QWidget::setFocus));
    GuardaCambios::deFormulario(this, crear_, QStringLiteral("el cliente"));
}

QString DialogNuevoClienteRapido::errorNif() const { return errorNif_->text(); }

// An empty NIF is accepted, since the field is optional; only a non-empty one that fails the check
// blocks the button. The name must hold more than spaces.
void DialogNuevoClienteRapido::validar() {
    const QString nif = campos_[2]->text().trimmed();
    const bool malo = !nif.isEmpty() && !Cliente::validarNif(nif.toStdString());
    errorNif_->setText(malo ? QStringLiteral("NIF/CIF no válido") : QString());
    errorNif_->setVisible(malo);
    crear_->setEnabled(!guardando_ && !campos_[0]->text().trimmed().isEmpty() && !malo);
    crear_->setText(guardando_ ? QString() : QStringLiteral("Crear y seleccionar"));
    anillo_->setVisible(guardando_);
}

Cliente DialogNuevoClienteRapido::clienteDelFormulario() const {
    // Blank text becomes "no value" rather than an empty string: "   " gives none, " 600 " gives
    // "600".
    const auto opcional = [this](int i) -> std::optional<std::string> {
        const QString t = campos_[i]->text().trimmed();
        if (t.isEmpty()) return std::nullopt;
        return t.toStdString();
    };
    Cliente c;
    // Each call makes a new id, so two calls give two different records; guardar() therefore
    // builds the record once and keeps it.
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

QCoro::Task<void> DialogNuevoClienteRapido::guardar() {
    QPointer<DialogNuevoClienteRapido> yo(this);
    // A click that arrives while a save is running, or with the form invalid, ends here.
    if (guardando_ || !crear_->isEnabled()) co_return;
    guardando_ = true;
    validar();
    Cliente cliente = clienteDelFormulario();
    ClienteRepository repositorio = app_.repositorios.clientes(app_.sesion.empresaId.value());
    try {
        // The id that comes back may differ from the one in cliente, so the row is looked up by
        // the returned id.
        const std::string id = co_await repositorio.crear(cliente);
        // The stored row: a removed client brought back keeps its own id and data.
        std::optional<Cliente> guardado = co_await repositorio.buscarPorId(id);
        // The dialog may have been destroyed during the waits; from here on its members are
        // touched only if it still exists.
        if (!yo) co_return;
        // If the row cannot be found, the form's own record is handed over under the returned id.
        if (!guardado) {
            cliente.id = id;
            guardado = cliente;
        }
        // Stored before accept(), so that the result is ready when the dialog reports that it has
        // finished. A dialog already hidden is not accepted again.
        creado_ = std::move(guardado);
        if (yo->isVisible()) accept();
    } catch (const std::exception &e) {
        if (!yo) co_return;
        // After a failure the flag is lowered before validar(), which then enables the button for
        // another try with the typed text intact.
        guardando_ = false;
        validar();
        if (isVisible())
            mostrarAviso(this,
                         QStringLiteral("Error al crear cliente: ") + QString::fromUtf8(e.what()),
                         4000);
    }
}

}  // namespace qx
