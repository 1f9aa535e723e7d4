/*
 * Builds the form that creates or edits one employee and hands the result to the callback given at
 * construction, which does the writing. The constructor lays out the fields, the role box with the
 * clock switch, and the buttons, and then calls refrescar, which derives the role text, the PIN
 * error and the enabled states from the fields. Edits of the name, role, PIN or PIN removal run
 * refrescar again. Saving goes through guardar to the coroutine guardarTarea, with guardando_
 * blocking a second save. Success closes the dialog; a thrown std::exception leaves it open for
 * another try.
 */
#include "features/opciones/dialog_usuario.h"

#include "core/platform/fuentes.h"
#include "core/util/pin_almacenado.h"
#include "core/util/uuid.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

const std::vector<EstiloRolEmpleado> &estilosRolEmpleado() {
    // The row order is the order of the role list, and estiloRolEmpleado also relies on it for its
    // fallback at index 2. The last value of a row says whether the role may open and close the
    // till.
    static const std::vector<EstiloRolEmpleado> estilos{
        {UserRole::admin, QStringLiteral("Admin"), QStringLiteral("· Acceso total"),
         QColor(0xFF7864C8), true},
        {UserRole::encargado, QStringLiteral("Encargado"), QStringLiteral("· TPV + caja"),
         QColor(0xFF1A916E), true},
        {UserRole::camarero, QStringLiteral("Empleado"), QStringLiteral("· Solo TPV"),
         QColor(0xFFE8533A), false},
        {UserRole::fichaje, QStringLiteral("Fichaje"), QStringLiteral("· Solo fichaje"),
         QColor(0xFFB07D04), false},
    };
    return estilos;
}

const EstiloRolEmpleado &estiloRolEmpleado(UserRole rol) {
    for (const auto &e : estilosRolEmpleado())
        if (e.rol == rol) return e;
    // A role without a row gets the camarero style, whose abreCaja is false, so an unlisted role
    // is not described as able to open the till.
    return estilosRolEmpleado()[2];
}

namespace {

QLabel *etiquetaCampo(const QString &texto, QWidget *padre) {
    auto *l = new EtiquetaTema(texto, EtiquetaTema::texto(0.7), padre);
    l->setFont(fuenteTexto(13, 600));
    return l;
}

// The open eye goes with a PIN in clear, the crossed one with a hidden PIN. The colour is read
// from the theme when the icon is made.
QIcon iconoOjo(bool abierto) {
    return icono(abierto ? Icono::Ojo : Icono::OjoTachado, QXTheme::actual().colores().onSurface,
                 20);
}

}  // namespace

DialogUsuario::DialogUsuario(std::string empresaId, std::optional<QXUser> empleado, Guardar guardar,
                             QWidget *parent)
    : DialogRedondeado(parent, 20, false), empresaId_(std::move(empresaId)),
      empleado_(std::move(empleado)), alGuardar_(std::move(guardar)) {
    setObjectName(QStringLiteral("dialogoUsuario"));
    setFixedWidth(360 + 40);
    // Loaded before construirCampos, which passes avatar_ to the picker as its starting choice.
    if (empleado_) {
        tieneFichaje_ = empleado_->tieneFichaje;
        if (empleado_->avatarId) avatar_ = QString::fromStdString(*empleado_->avatarId);
    }
    auto *titulo = new EtiquetaTema(esNuevo() ? QStringLiteral("Nuevo usuario")
                                              : QStringLiteral("Editar usuario"),
                                    EtiquetaTema::texto(), this);
    titulo->setObjectName(QStringLiteral("tituloDialogo"));
    titulo->setFont(fuenteTitulo(18, 700));
    contenido()->addWidget(titulo);
    construirCampos();
    construirRolYFichaje();
    construirBotones();
    // refrescar touches widgets from all three builders, and several of those pointers have no
    // initial value, so it can only run once they are all built.
    refrescar();
    nombre_->setFocus();
    // The guard receives the save button, so it has to come after construirBotones.
    GuardaCambios::deFormulario(this, guardar_, QStringLiteral("el usuario"));
}

void DialogUsuario::construirCampos() {
    // The picker reports each choice through the callback, and guardarTarea later reads avatar_.
    // An empty optional leaves avatarId unset.
    auto *picker = new AvatarEmpleadoPicker(
        avatar_, [this](std::optional<QString> id) { avatar_ = std::move(id); }, this);
    picker->setObjectName(QStringLiteral("avatarPicker"));
    contenido()->addWidget(picker, 0, Qt::AlignHCenter);

    contenido()->addWidget(etiquetaCampo(QStringLiteral("Nombre *"), this));
    nombre_ =
        new QLineEdit(empleado_ ? QString::fromStdString(empleado_->nombre) : QString(), this);
    nombre_->setObjectName(QStringLiteral("campoNombre"));
    connect(nombre_, &QLineEdit::textChanged, this, [this] { refrescar(); });
    contenido()->addWidget(nombre_);

    contenido()->addWidget(etiquetaCampo(QStringLiteral("Email (opcional)"), this));
    email_ = new QLineEdit(empleado_ ? QString::fromStdString(empleado_->email) : QString(), this);
    email_->setObjectName(QStringLiteral("campoEmail"));
    email_->setPlaceholderText(QStringLiteral("Para identificación"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    contenido()->addWidget(email_);

    contenido()->addWidget(etiquetaCampo(QStringLiteral("Rol"), this));
    rol_ = new QComboBox(this);
    rol_->setObjectName(QStringLiteral("selectorRol"));
    // Each item carries its role as an int in the item data, so findData and rolElegido depend
    // neither on the text nor on the position.
    for (const auto &e : estilosRolEmpleado())
        rol_->addItem(e.etiqueta + QStringLiteral("  ") + e.descripcion, int(e.rol));
    const UserRole inicial = empleado_ ? empleado_->rol : UserRole::encargado;
    rol_->setCurrentIndex(rol_->findData(int(inicial)));
    // Connected after the list is filled and the starting role set: both can emit this signal, and
    // refrescar would then use cajaRol_ and guardar_ before they exist.
    connect(rol_, &QComboBox::currentIndexChanged, this, [this] { refrescar(); });
    contenido()->addWidget(rol_);

    contenido()->addWidget(etiquetaCampo(QStringLiteral("PIN (4-6 dígitos)"), this));
    pin_ = new QLineEdit(this);
    pin_->setObjectName(QStringLiteral("campoPin"));
    pin_->setPlaceholderText(QStringLiteral("Para abrir/cerrar caja"));
    pin_->setMaxLength(6);
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setInputMethodHints(Qt::ImhDigitsOnly);
    // The pattern accepts 0 to 6 digits because typing a valid PIN passes through 1, 2 and 3
    // digits. The lower limit is therefore left to valido and refrescar.
    pin_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), pin_));
    auto *ojo = pin_->addAction(iconoOjo(false), QLineEdit::TrailingPosition);
    ojo->setObjectName(QStringLiteral("mostrarPin"));
    connect(ojo, &QAction::triggered, this, [this, ojo] {
        // The echo mode is itself the state: Password means hidden, so this click shows the digits
        // and the next one hides them.
        const bool mostrar = pin_->echoMode() == QLineEdit::Password;
        pin_->setEchoMode(mostrar ? QLineEdit::Normal : QLineEdit::Password);
        ojo->setIcon(iconoOjo(mostrar));
    });
    connect(pin_, &QLineEdit::textChanged, this, [this] { refrescar(); });
    contenido()->addWidget(pin_);
    errorPin_ = crearEtiquetaError(this, QStringLiteral("errorPin"));
    errorPin_->setFont(fuenteTexto(12));
    contenido()->addWidget(errorPin_);
    // The removal box is built only when there is a stored PIN to remove. Otherwise quitarPin_
    // stays null, so its readers test the pointer first.
    if (empleado_ && empleado_->pin && !empleado_->pin->empty()) {
        quitarPin_ =
            new QCheckBox(QStringLiteral("Quitar PIN (déjalo vacío para mantenerlo)"), this);
        quitarPin_->setObjectName(QStringLiteral("quitarPin"));
        connect(quitarPin_, &QCheckBox::toggled, this, [this] { refrescar(); });
        contenido()->addWidget(quitarPin_);
    }
}

void DialogUsuario::construirRolYFichaje() {
    cajaRol_ = new QLabel(this);
    cajaRol_->setObjectName(QStringLiteral("cajaRol"));
    cajaRol_->setWordWrap(true);
    contenido()->addWidget(cajaRol_);
    fichaje_ = new QCheckBox(QStringLiteral("Control horario (ficha)"), this);
    fichaje_->setObjectName(QStringLiteral("interruptorFichaje"));
    // Under the fichaje role the box shows a forced value, which must not replace the user's own
    // choice in tieneFichaje_. With the flag off, switching from camarero to fichaje and back
    // leaves the box unticked again.
    connect(fichaje_, &QCheckBox::toggled, this, [this](bool on) {
        if (rolElegido() != UserRole::fichaje) tieneFichaje_ = on;
    });
    contenido()->addWidget(fichaje_);
    fichajeTexto_ = new EtiquetaTema(QString(), EtiquetaTema::secundario(), this);
    fichajeTexto_->setObjectName(QStringLiteral("textoFichaje"));
    fichajeTexto_->setFont(fuenteTexto(12));
    contenido()->addWidget(fichajeTexto_);
}

void DialogUsuario::construirBotones() {
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("botonCancelar"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    connect(cancelar, &QPushButton::clicked, this, [this] {
        if (!guardando_) reject();
    });
    guardar_ = new QPushButton(
        esNuevo() ? QStringLiteral("Crear usuario") : QStringLiteral("Guardar cambios"), this);
    guardar_->setObjectName(QStringLiteral("botonGuardar"));
    rellenarBoton(guardar_, QColor::fromRgba(colores::secundario));
    connect(guardar_, &QPushButton::clicked, this, &DialogUsuario::guardar);
    girando_ = new IndicadorCircular(16, guardar_);
    girando_->setColor(Qt::white);
    girando_->hide();
    contenido()->addSpacing(6);
    filaPie(contenido(), nullptr, cancelar, guardar_);
}

UserRole DialogUsuario::rolElegido() const { return UserRole(rol_->currentData().toInt()); }

// The value to show and to save: true for the fichaje role whatever the flag holds, otherwise the
// flag.
bool DialogUsuario::tieneFichaje() const {
    return tieneFichaje_ || rolElegido() == UserRole::fichaje;
}

// A name of spaces alone counts as empty. Ticking the removal box overrides the PIN text, so a
// half-typed 12 does not block the save, and an empty PIN is accepted for new employees too.
bool DialogUsuario::valido() const {
    if (nombre_->text().trimmed().isEmpty()) return false;
    const QString pin = pin_->text().trimmed();
    const bool quitando = quitarPin_ && quitarPin_->isChecked();
    return quitando || pin.isEmpty() || pinAdmisible(pin.toStdString());
}

void DialogUsuario::refrescar() {
    const EstiloRolEmpleado &e = estiloRolEmpleado(rolElegido());
    cajaRol_->setText(e.abreCaja ? QStringLiteral("Este rol puede abrir y cerrar la caja")
                                 : QStringLiteral("Este rol NO puede abrir ni cerrar la caja"));
    cajaRol_->setStyleSheet(
        e.abreCaja
            ? QStringLiteral("QLabel { background: rgba(26,145,110,0.12); color: #1A916E;"
                             " border-radius: 8px; padding: 8px; }")
            : QStringLiteral("QLabel { background: rgba(128,128,128,0.12); color: "
                             "palette(placeholder-text); border-radius: 8px; padding: 8px; }"));
    const bool soloFichaje = rolElegido() == UserRole::fichaje;
    {
        // Blocks toggled, so that this redraw is not taken for a click by the user.
        const QSignalBlocker b(fichaje_);
        fichaje_->setChecked(tieneFichaje());
    }
    fichaje_->setEnabled(!soloFichaje);
    fichajeTexto_->setText(soloFichaje ? QStringLiteral("Activo automáticamente para este rol")
                                       : QStringLiteral("Aparece en la pantalla de fichaje"));
    const bool quitando = quitarPin_ && quitarPin_->isChecked();
    pin_->setEnabled(!quitando);
    const QString pin = pin_->text().trimmed();
    errorPin_->setText(!quitando && !pin.isEmpty() && !pinAdmisible(pin.toStdString())
                           ? QStringLiteral("El PIN debe tener de 4 a 6 cifras")
                           : QString());
    // Visibility follows the text just set, so an empty error label takes no room in the layout.
    errorPin_->setVisible(!errorPin_->text().isEmpty());
    guardar_->setEnabled(valido() && !guardando_);
    // The ring has no layout of its own, so it is centred by hand from the button's current size:
    // 16 pixels wide in a 120-pixel button puts it at x = 52.
    girando_->move((guardar_->width() - girando_->width()) / 2,
                   (guardar_->height() - girando_->height()) / 2);
    girando_->setVisible(guardando_);
}

void DialogUsuario::guardar() {
    // This method is public, so it repeats the checks behind the disabled button. The task runs
    // inside this call up to its first suspension, so guardando_ is already set when a second call
    // arrives.
    if (!valido() || guardando_) return;
    guardarTarea();
}

QCoro::Task<void> DialogUsuario::guardarTarea() {
    // The dialog can be destroyed while the write is pending. This pointer then becomes null, and
    // it is tested before any member is used after the wait.
    QPointer<DialogUsuario> yo(this);
    guardando_ = true;
    // The label is kept because the button is blanked to make room for the ring, and a failed save
    // has to put back the right one of its two texts.
    const QString textoBoton = guardar_->text();
    guardar_->setText(QString());
    refrescar();
    QXUser u;
    // An edit keeps the employee's id and active state; a new employee gets a fresh id on each
    // attempt and starts active.
    u.id = empleado_ ? empleado_->id : nuevoUuid();
    u.empresaId = empresaId_;
    u.nombre = nombre_->text().trimmed().toStdString();
    u.email = email_->text().trimmed().toStdString();
    u.rol = rolElegido();
    u.activo = empleado_ ? empleado_->activo : true;
    u.tieneFichaje = tieneFichaje();
    if (avatar_) u.avatarId = avatar_->toStdString();
    const QString pin = pin_->text().trimmed();
    // The PIN travels apart from the user record. Removal is tested first, so text left in the
    // disabled field is ignored; an empty field without removal keeps the stored PIN.
    CambioPin cambio = CambioPin::mantener();
    if (quitarPin_ && quitarPin_->isChecked())
        cambio = CambioPin::quitar();
    else if (!pin.isEmpty())
        cambio = CambioPin::nuevo(pin.toStdString());
    try {
        co_await alGuardar_(std::move(u), std::move(cambio));
    } catch (const std::exception &e) {
        if (!yo) co_return;
        // The flag is cleared before refrescar, which would otherwise leave the button disabled
        // and the ring showing.
        yo->guardando_ = false;
        yo->guardar_->setText(textoBoton);
        yo->refrescar();
        mostrarAviso(yo->parentWidget() ? yo->parentWidget() : yo.data(),
                     QStringLiteral("Error al guardar: ") + QString::fromUtf8(e.what()), 4000);
        co_return;
    }
    if (!yo) co_return;
    yo->guardando_ = false;
    yo->accept();
}

}  // namespace qx
