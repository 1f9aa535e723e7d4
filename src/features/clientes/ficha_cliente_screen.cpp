/*
 * Shows, edits, creates and deactivates one client. A screen opened with an id starts in reading
 * mode and fills itself from the repository; without one it starts as an empty form in editing
 * mode. State lives in a few members (editando_, guardando_, errorNif_, proveedor_), and
 * refrescar() turns them into what is visible and enabled, so code that changes one must call it
 * afterwards. guardados_ is the snapshot the unsaved-changes guard compares with, retaken after
 * each load and each save. The coroutines hold a QPointer to the screen, because it may be
 * destroyed while they wait.
 */
#include "features/clientes/ficha_cliente_screen.h"

#include "core/util/tareas.h"
#include "core/util/uuid.h"
#include "features/clientes/piezas_clientes.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

using namespace clientes;

namespace {

// Both messages end up in errorNif_. This one is set by guardar() after asking the repository, the
// other by validarNif() as the text changes.
const char *const kNifDuplicado = "Este NIF/CIF ya está registrado en otro cliente";
const char *const kNifNoValido = "NIF/CIF/NIE no válido";

// Trims the text and turns a blank field into "no value", so an optional column never gets an
// empty string: "  " gives none, " Vigo " gives "Vigo".
std::optional<std::string> opcional(const QString &texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

// The way back for filling the form: a missing value shows as an empty field.
QString deOpcional(const std::optional<std::string> &v) {
    return v ? QString::fromStdString(*v) : QString();
}

}  // namespace

// editando_ is worked out from the member clienteId_, not from the parameter, which has been moved
// from by then. This needs clienteId_ to be declared before editando_ in the class, as members are
// initialised in that order.
FichaClienteScreen::FichaClienteScreen(ContextoApp &app, std::optional<std::string> clienteId,
                                       bool proveedor, QWidget *parent)
    : QWidget(parent), app_(app), clienteId_(std::move(clienteId)), editando_(!clienteId_),
      proveedor_(proveedor) {
    setObjectName(QStringLiteral("FichaClienteScreen"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // The bar comes first and the form second. refrescar() needs widgets from both and returns
    // early until they exist, so the explicit call further down is the first that takes effect.
    raiz->addWidget(construirBarra());
    raiz->addWidget(BarraSuperior::divisor(this));
    auto *scroll = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    scroll->setObjectName(QStringLiteral("formularioCliente"));
    scroll->setWidget(construirFormulario());
    raiz->addWidget(scroll, 1);
    formulario_ = scroll;
    refrescar();
    // The snapshot is taken with the form complete, so an untouched new client does not count as
    // changed.
    guardados_ = GuardaCambios::valoresCampos(formulario_);
    // The first function tells whether there is something to lose: only while editing, and only if
    // the fields differ from the snapshot. The second saves and reports whether leaving may go on.
    guarda_ = new GuardaCambios(
        this,
        [this] { return editando_ && GuardaCambios::valoresCampos(formulario_) != guardados_; },
        [this] { return guardarAlSalir(); }, QStringLiteral("el cliente"));
    // Started last, when the fields it fills and the guard are in place.
    if (clienteId_) sinEsperar(cargarCliente());
}

// --- pieces ----------------------------------------------------------------------------

QWidget *FichaClienteScreen::construirBarra() {
    BarraClientes barra = barraClientes(esNuevo() ? QStringLiteral("Nuevo cliente")
                                                  : QStringLiteral("Ficha de cliente"),
                                        app_.router, this);
    titulo_ = barra.titulo;
    // Back from an edit leaves the edit first (asking about what was typed).
    barra.barra->setAntesDeVolver([this] {
        // A new client, or one that is only being read, lets the back arrow act as usual. During
        // an edit the arrow is held back and cancelar() takes over, so the first press returns to
        // reading mode and does not leave the screen.
        if (esNuevo() || !editando_) return true;
        cancelar();
        return false;
    });
    barra.barra->setSiNoHay(QString(rutas::kClientesLista));

    cancelar_ = new QPushButton(QStringLiteral("Cancelar"), barra.barra);
    cancelar_->setObjectName(QStringLiteral("cancelarFicha"));
    cancelar_->setProperty("qxVariante", QStringLiteral("tenue"));
    connect(cancelar_, &QPushButton::clicked, this, &FichaClienteScreen::cancelar);
    guardar_ = crearBoton(QStringLiteral("Guardar"), kVerde, barra.barra);
    guardar_->setObjectName(QStringLiteral("guardarFicha"));
    guardar_->setMinimumWidth(100);
    auto *dentro = new QHBoxLayout(guardar_);
    dentro->setContentsMargins(0, 0, 0, 0);
    auto *anillo = new IndicadorCircular(16, guardar_);
    anillo->setColor(Qt::white);
    // Kept in a member so that refrescar() can show it while a save is running, when the button's
    // text is emptied.
    anillo_ = anillo;
    dentro->addWidget(anillo, 0, Qt::AlignCenter);
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });

    auto *eliminar = new QToolButton(barra.barra);
    eliminar->setObjectName(QStringLiteral("eliminarCliente"));
    eliminar->setToolTip(QStringLiteral("Eliminar cliente"));
    eliminar->setIcon(icono(Icono::Papelera, kRojo, 20));
    eliminar->setIconSize(QSize(20, 20));
    eliminar->setFixedSize(38, 38);
    eliminar->setCursor(Qt::PointingHandCursor);
    eliminar->setStyleSheet(QStringLiteral("QToolButton { border-radius: 10px; background: %1; }")
                                .arg(conOpacidad(kRojo, 0.1).name(QColor::HexArgb)));
    connect(eliminar, &QToolButton::clicked, this, [this] { sinEsperar(confirmarEliminar()); });
    eliminar_ = eliminar;
    editar_ = crearBoton(QStringLiteral("Editar"), kVerde, barra.barra);
    editar_->setObjectName(QStringLiteral("editarFicha"));
    editar_->setIcon(icono(Icono::Lapiz, Qt::white, 18));
    // The fields already hold the record, so going into editing needs no new load; refrescar()
    // unlocks them and swaps the buttons.
    connect(editar_, &QPushButton::clicked, this, [this] {
        editando_ = true;
        refrescar();
    });
    // All four buttons are placed at once and never removed. refrescar() shows Cancel and Save
    // while editing, Edit and Delete while reading.
    for (QWidget *w : {static_cast<QWidget *>(cancelar_), static_cast<QWidget *>(guardar_),
                       static_cast<QWidget *>(eliminar), static_cast<QWidget *>(editar_)})
        barra.acciones->addWidget(w);
    return barra.barra;
}

// Appends the heading at the end of form_, so calls must come in the order of the page and after
// form_ has been created.
void FichaClienteScreen::seccion(const QString &titulo) {
    auto *l = new QLabel(titulo, this);
    l->setObjectName(QStringLiteral("seccion"));
    l->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700; margin-top: 10px; ") +
                     estiloTenue(0.6));
    form_->addWidget(l);
}

// Makes a labelled field and records it twice: the editor in editores_, for reading and writing
// its text, and the surrounding box in contenedores_, so that label and field are hidden together.
// Placing the returned box in a layout is left to the caller, which lets several fields share a
// row.
QWidget *FichaClienteScreen::campo(Campo c, const QString &etiqueta, const QString &pista) {
    auto *caja = new QWidget(this);
    auto *v = new QVBoxLayout(caja);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *l = new QLabel(etiqueta, caja);
    l->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; ") + estiloTenue(0.7));
    v->addWidget(l);
    if (c == Notas) {
        auto *e = new QPlainTextEdit(caja);
        // Room for three lines plus 20 pixels for frame and margins: with a line spacing of 17
        // that is 71 pixels.
        e->setFixedHeight(e->fontMetrics().lineSpacing() * 3 + 20);
        e->setPlaceholderText(pista);
        connect(e, &QPlainTextEdit::textChanged, this, &FichaClienteScreen::refrescar);
        editores_[c] = e;
    } else {
        auto *e = new QLineEdit(caja);
        e->setPlaceholderText(pista);
        // Never squeezed below the height its text (and its hint) needs.
        e->setMinimumHeight(std::max(40, e->sizeHint().height()));
        // The NIF is checked on each change. validarNif() ends by calling refrescar(), so this
        // field needs no second connection.
        if (c == Nif)
            connect(e, &QLineEdit::textChanged, this, &FichaClienteScreen::validarNif);
        else
            connect(e, &QLineEdit::textChanged, this, &FichaClienteScreen::refrescar);
        // These hints choose the on-screen keyboard's layout; they do not check or restrict what
        // is stored.
        if (c == Cp) e->setInputMethodHints(Qt::ImhDigitsOnly);
        if (c == Telefono || c == Telefono2) e->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        if (c == Email) e->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        editores_[c] = e;
    }
    // Named after the field's number in the enumeration, so reordering the enumeration changes the
    // object names.
    editores_[c]->setObjectName(QStringLiteral("campo_%1").arg(int(c)));
    v->addWidget(editores_[c]);
    // The error label lives in the NIF's own box, directly under the editor, and is hidden along
    // with it.
    if (c == Nif) {
        errorNifEtiqueta_ = crearEtiquetaError(caja, QStringLiteral("errorNif"), 12);
        v->addWidget(errorNifEtiqueta_);
    }
    contenedores_[c] = caja;
    return caja;
}

QWidget *FichaClienteScreen::construirFormulario() {
    auto *cuerpo = new QWidget(this);
    auto *exterior = new QHBoxLayout(cuerpo);
    exterior->setContentsMargins(24, 8, 24, 32);
    auto *columna = new QWidget(cuerpo);
    // On wide windows the column stops at 760 pixels and stays centred; on narrow ones it shrinks
    // with the window.
    columna->setMaximumWidth(760);
    // Has to exist before the first seccion() call, which adds to it.
    form_ = new QVBoxLayout(columna);
    form_->setContentsMargins(0, 0, 0, 0);
    form_->setSpacing(10);
    exterior->addWidget(columna, 1, Qt::AlignTop | Qt::AlignHCenter);

    seccion(QStringLiteral("Datos personales"));
    form_->addWidget(campo(Nombre, QStringLiteral("Nombre completo / Razón social *")));
    form_->addWidget(campo(Comercial, QStringLiteral("Nombre comercial / Empresa")));
    form_->addWidget(
        campo(Nif, QStringLiteral("NIF / CIF / NIE"), QStringLiteral("Ej: 12345678Z o B12345674")));
    seccion(QStringLiteral("Contacto"));
    auto *telefonos = new QHBoxLayout;
    telefonos->setSpacing(12);
    telefonos->addWidget(campo(Telefono, QStringLiteral("Teléfono *")), 1);
    telefonos->addWidget(campo(Telefono2, QStringLiteral("Teléfono 2")), 1);
    form_->addLayout(telefonos);
    form_->addWidget(campo(Email, QStringLiteral("Email")));
    seccion(QStringLiteral("Dirección"));
    form_->addWidget(campo(Direccion, QStringLiteral("Dirección *")));
    auto *lugar = new QHBoxLayout;
    lugar->setSpacing(12);
    QWidget *cp = campo(Cp, QStringLiteral("CP"));
    cp->setFixedWidth(100);
    lugar->addWidget(cp);
    lugar->addWidget(campo(Poblacion, QStringLiteral("Población")), 1);
    lugar->addWidget(campo(Provincia, QStringLiteral("Provincia")), 1);
    form_->addLayout(lugar);
    seccion(QStringLiteral("Clasificación"));
    // The supplier row is not made with campo(), so it has no entry in editores_ and stays visible
    // in reading mode, with just its switch disabled.
    form_->addWidget(filaProveedor());
    seccion(QStringLiteral("Notas internas"));
    form_->addWidget(campo(Notas, QStringLiteral("Notas")));
    if (!esNuevo()) {
        seccion(QStringLiteral("Historial"));
        form_->addWidget(historial());
    }
    form_->addStretch();
    return cuerpo;
}

QWidget *FichaClienteScreen::filaProveedor() {
    auto *fila = new QFrame(this);
    fila->setObjectName(QStringLiteral("filaProveedor"));
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(12);
    proveedorIcono_ = new QLabel(fila);
    h->addWidget(proveedorIcono_);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    proveedorTitulo_ = new QLabel(QStringLiteral("Es proveedor"), fila);
    textos->addWidget(proveedorTitulo_);
    proveedorLinea_ = new QLabel(fila);
    proveedorLinea_->setObjectName(QStringLiteral("lineaProveedor"));
    textos->addWidget(proveedorLinea_);
    h->addLayout(textos, 1);
    proveedorSwitch_ = new QCheckBox(fila);
    proveedorSwitch_->setObjectName(QStringLiteral("interruptorProveedor"));
    // Set before the signal is connected, so the initial value does not run the handler while the
    // rest of the form is still being built.
    proveedorSwitch_->setChecked(proveedor_);
    // proveedor_ mirrors the switch. The colours and the explanatory line depend on it, hence the
    // refresh.
    connect(proveedorSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        proveedor_ = on;
        refrescar();
    });
    h->addWidget(proveedorSwitch_);
    filaProveedor_ = fila;
    return fila;
}

QWidget *FichaClienteScreen::historial() {
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("historialCliente"));
    panel->setProperty("qxCard", true);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(16, 14, 16, 14);
    auto *cifras = new QHBoxLayout;
    const struct {
        const char *valor, *etiqueta;
        QColor color;
    } figuras[] = {
        {"—", "Facturas", kMorado}, {"—", "Tickets", kVerde}, {"— €", "Total", kNaranja}};
    for (const auto &f : figuras) {
        auto *col = new QVBoxLayout;
        auto *valor = new QLabel(QString::fromUtf8(f.valor), panel);
        valor->setStyleSheet(
            QStringLiteral("font-size: 22px; font-weight: 800; color: %1;").arg(f.color.name()));
        col->addWidget(valor, 0, Qt::AlignHCenter);
        auto *et = new QLabel(QString::fromUtf8(f.etiqueta), panel);
        et->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenue(0.6));
        col->addWidget(et, 0, Qt::AlignHCenter);
        cifras->addLayout(col, 1);
    }
    v->addLayout(cifras);
    auto *nota =
        new QLabel(QStringLiteral("El historial completo estará disponible próximamente"), panel);
    nota->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenue(0.5));
    v->addWidget(nota, 0, Qt::AlignHCenter);
    return panel;
}

// --- state -----------------------------------------------------------------------------

QString FichaClienteScreen::texto(Campo c) const {
    // campo() creates only two kinds of editor, so whatever is not a QLineEdit is the multi-line
    // one and the static cast holds.
    if (auto *e = qobject_cast<QLineEdit *>(editores_[c])) return e->text();
    return static_cast<QPlainTextEdit *>(editores_[c])->toPlainText();
}

// Setting a different text emits the same change signals as typing, so filling the form from a
// record also runs the NIF check and the refresh.
void FichaClienteScreen::setTexto(Campo c, const QString &t) {
    if (auto *e = qobject_cast<QLineEdit *>(editores_[c]))
        e->setText(t);
    else
        static_cast<QPlainTextEdit *>(editores_[c])->setPlainText(t);
}

QAbstractButton *FichaClienteScreen::interruptorProveedor() const { return proveedorSwitch_; }

// Name, phone and address must hold more than spaces, and no NIF error may be pending. That error
// can be a malformed number or a duplicate found by an earlier attempt to save.
bool FichaClienteScreen::valido() const {
    return !texto(Nombre).trimmed().isEmpty() && !texto(Telefono).trimmed().isEmpty() &&
           !texto(Direccion).trimmed().isEmpty() && errorNif_.isEmpty();
}

// Recomputes the error from scratch, so any change to the NIF also clears a duplicate message left
// by guardar(). An empty field is not an error.
void FichaClienteScreen::validarNif() {
    const QString t = texto(Nif);
    errorNif_ = t.isEmpty() || Cliente::validarNif(t.toStdString())
                    ? QString()
                    : QString::fromUtf8(kNifNoValido);
    refrescar();
}

// Brings the whole screen in line with the state members. It only reads them, so it can be called
// again at any time; it runs on nearly every keystroke and should stay cheap.
void FichaClienteScreen::refrescar() {
    // Calls can arrive while the constructor is still building; until the bar, the form and the
    // supplier switch exist there is nothing to update.
    if (!guardar_ || !form_ || !proveedorSwitch_) return;
    cancelar_->setVisible(editando_);
    guardar_->setVisible(editando_);
    // Disabled during a save as well as for invalid data, so one click cannot start a second
    // write.
    guardar_->setEnabled(!guardando_ && valido());
    guardar_->setText(guardando_ ? QString() : QStringLiteral("Guardar"));
    anillo_->setVisible(guardando_);
    eliminar_->setVisible(!editando_ && !esNuevo());
    editar_->setVisible(!editando_);
    for (int i = 0; i < NumCampos; ++i) {
        if (!editores_[i]) continue;
        // Read, not greyed out: outside editing the fields show the record at full
        // contrast and their text can still be selected and copied.
        if (auto *e = qobject_cast<QLineEdit *>(editores_[i]))
            e->setReadOnly(!editando_);
        else if (auto *t = qobject_cast<QPlainTextEdit *>(editores_[i]))
            t->setReadOnly(!editando_);
        // Reading mode leaves out empty fields. A client without a second phone shows no box for
        // it until Edit is pressed, when every field appears.
        contenedores_[i]->setVisible(editando_ || !texto(Campo(i)).isEmpty());
    }
    errorNifEtiqueta_->setText(errorNif_);
    errorNifEtiqueta_->setVisible(!errorNif_.isEmpty());
    proveedorSwitch_->setEnabled(editando_);
    // The icon and the title share this colour: orange for a supplier, the theme's normal text
    // colour otherwise.
    const QColor color = proveedor_ ? kNaranja : QXTheme::de(this).colores().onSurface;
    proveedorIcono_->setPixmap(icono(Icono::Camion, color, 22).pixmap(22, 22));
    proveedorTitulo_->setStyleSheet(
        QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(color.name()));
    proveedorLinea_->setText(proveedor_
                                 ? QStringLiteral("Aparecerá también en la lista de proveedores")
                                 : QStringLiteral("Marca esta opción si también te vende "
                                                  "productos o servicios"));
    proveedorLinea_->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenue(0.55));
    // The selector names the row itself, so the border and background do not reach the labels and
    // the switch inside it.
    filaProveedor_->setStyleSheet(
        QStringLiteral(
            "#filaProveedor { border: 1px solid %1; border-radius: 12px; background: %2; }")
            .arg(proveedor_ ? conOpacidad(kNaranja, 0.5).name(QColor::HexArgb)
                            : QXTheme::de(this).colores().outline.name(),
                 proveedor_ ? conOpacidad(kNaranja, 0.06).name(QColor::HexArgb)
                            : QStringLiteral("transparent")));
}

Cliente FichaClienteScreen::clienteDelFormulario() const {
    Cliente c;
    // An existing client keeps its id, so the update lands on the same row; a new one gets an id
    // here, a different one at each call.
    c.id = clienteId_ ? *clienteId_ : nuevoUuid();
    c.nombre = texto(Nombre).trimmed().toStdString();
    c.nombreComercial = opcional(texto(Comercial));
    // The NIF is stored in the form nifCanonico() gives it, so what comes back after saving can
    // look different from what was typed.
    if (auto nif = opcional(texto(Nif))) c.nif = Cliente::nifCanonico(*nif);
    c.email = opcional(texto(Email));
    // Written directly and not through opcional(), because valido() has already required the phone
    // to be present; the address is handled the same way.
    c.telefono = texto(Telefono).trimmed().toStdString();
    c.telefono2 = opcional(texto(Telefono2));
    c.direccion = texto(Direccion).trimmed().toStdString();
    c.cp = opcional(texto(Cp));
    c.poblacion = opcional(texto(Poblacion));
    c.provincia = opcional(texto(Provincia));
    c.notas = opcional(texto(Notas));
    // The form has no field for the registration date or for the extra fields, so both are carried
    // over from the loaded record. Without this an edit would reset them.
    c.fechaAlta = cargado_ ? cargado_->fechaAlta : QDateTime::currentDateTime();
    c.activo = true;
    c.esProveedor = proveedor_;
    c.camposExtra = cargado_ ? cargado_->camposExtra : Json::object();
    return c;
}

// --- actions ---------------------------------------------------------------------------

QCoro::Task<void> FichaClienteScreen::cargarCliente() {
    // Turns null if the screen is destroyed during the wait. It must be tested after each
    // co_await, before any member is used.
    QPointer<FichaClienteScreen> yo(this);
    ClienteRepository repositorio = app_.repositorios.clientes(app_.sesion.empresaId.value());
    std::optional<Cliente> c;
    try {
        c = co_await repositorio.buscarPorId(*clienteId_);
    } catch (const std::exception &e) {
        if (yo)
            mostrarError(this, QStringLiteral("Error al cargar: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // If no row is found the form is left as it was, and cargado_ is not touched.
    if (!yo || !c) co_return;
    // Kept whole, since clienteDelFormulario() later takes from it the values the form does not
    // show.
    cargado_ = c;
    setTexto(Nombre, QString::fromStdString(c->nombre));
    setTexto(Comercial, deOpcional(c->nombreComercial));
    setTexto(Nif, deOpcional(c->nif));
    setTexto(Telefono, deOpcional(c->telefono));
    setTexto(Telefono2, deOpcional(c->telefono2));
    setTexto(Email, deOpcional(c->email));
    setTexto(Direccion, deOpcional(c->direccion));
    setTexto(Cp, deOpcional(c->cp));
    setTexto(Poblacion, deOpcional(c->poblacion));
    setTexto(Provincia, deOpcional(c->provincia));
    setTexto(Notas, deOpcional(c->notas));
    proveedorSwitch_->setChecked(c->esProveedor);
    // The switch signals only when its value changes, so the member is also set directly and the
    // two agree in either case.
    proveedor_ = c->esProveedor;
    refrescar();
    // The snapshot is retaken once the fields hold the record; otherwise the loaded values would
    // count as unsaved changes in the next edit.
    guardados_ = GuardaCambios::valoresCampos(formulario_);
}

QCoro::Task<bool> FichaClienteScreen::guardarAlSalir() {
    QPointer<FichaClienteScreen> yo(this);
    co_await guardar();
    // The pointer is tested first, because guardadoOk_ can only be read if the screen outlived the
    // save.
    co_return yo &&guardadoOk_;
}

// Saves in three stages: the duplicate check on the NIF, the write, and the return to reading mode
// or to the previous screen. Each way out of a started save lowers guardando_ and refreshes,
// unless the screen is gone, so the button does not stay blocked.
QCoro::Task<void> FichaClienteScreen::guardar() {
    QPointer<FichaClienteScreen> yo(this);
    if (!valido() || guardando_) co_return;
    // Lowered before the work starts, so a duplicate NIF or a failed write leaves it false; only a
    // completed write raises it.
    guardadoOk_ = false;
    guardando_ = true;
    refrescar();
    ClienteRepository repositorio = app_.repositorios.clientes(app_.sesion.empresaId.value());
    try {
        const std::string nif = texto(Nif).trimmed().toStdString();
        if (!nif.empty()) {
            // The client's id goes along with the NIF, so that its own row can be told apart from
            // another client's. A new client has no id to pass, and a blank NIF skips the question
            // altogether.
            const bool repetido = co_await repositorio.nifExiste(nif, clienteId_);
            if (!yo) co_return;
            if (repetido) {
                // With the error set, valido() is false and Save stays disabled until the NIF is
                // changed and validarNif() replaces the message.
                errorNif_ = QString::fromUtf8(kNifDuplicado);
                guardando_ = false;
                refrescar();
                co_return;
            }
        }
        Cliente c = clienteDelFormulario();
        if (esNuevo())
            co_await repositorio.crear(std::move(c));
        else
            co_await repositorio.actualizar(std::move(c));
        if (!yo) co_return;
        guardando_ = false;
        guardadoOk_ = true;
        // Taken before leaving: a new client is still in editing mode when salir() runs, and
        // without a fresh snapshot the guard would see the saved text as unsaved.
        guardados_ = GuardaCambios::valoresCampos(formulario_);
        if (esNuevo()) {
            salir();
            co_return;
        }
        editando_ = false;
        refrescar();
        // Reads the row again, so the screen shows what was stored, such as the NIF in its
        // canonical form, and cargado_ is up to date for the next edit.
        sinEsperar(cargarCliente());
    } catch (const std::exception &e) {
        if (!yo) co_return;
        // After a failure the screen stays in editing mode with the typed text, so the save can be
        // tried again.
        guardando_ = false;
        refrescar();
        mostrarError(this, QStringLiteral("Error al guardar: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> FichaClienteScreen::confirmarEliminar() {
    QPointer<FichaClienteScreen> yo(this);
    // Taken before the question is shown, so the name asked about is the one on screen when the
    // button was pressed.
    const QString nombre = texto(Nombre).trimmed();
    const std::optional<bool> respuesta = co_await preguntarEliminarCliente(this, nombre);
    // No answer counts as a refusal: only an explicit yes goes on. The id is checked too, since it
    // is dereferenced below.
    if (!yo || !respuesta || !*respuesta || !clienteId_) co_return;
    ClienteRepository repositorio = app_.repositorios.clientes(app_.sesion.empresaId.value());
    try {
        co_await repositorio.desactivar(*clienteId_);
    } catch (const std::exception &e) {
        if (yo)
            mostrarError(this, QStringLiteral("Error al eliminar: ") + QString::fromUtf8(e.what()));
        // After an error the screen stays open with the client still shown.
        co_return;
    }
    if (yo) salir();
}

// Goes back to reading mode and drops what was typed by loading the stored row again. The result
// is false if there was no edit to leave: a new client has no stored row to return to.
bool FichaClienteScreen::dejarEdicion() {
    if (esNuevo() || !editando_) return false;
    editando_ = false;
    // The message belonged to the text being dropped. The reload sets the NIF again and runs its
    // check if the text changes.
    errorNif_.clear();
    refrescar();
    sinEsperar(cargarCliente());
    return true;
}

// «Cancelar» and the back arrow during an edit drop what was typed: asked first.
void FichaClienteScreen::cancelar() {
    // With no edit of an existing client to go back from, cancelling means leaving the screen.
    if (esNuevo() || !editando_) {
        salir();
        return;
    }
    // The edit is dropped in the callback and not here, so it does not happen if the user decides
    // to stay.
    guarda_->salir([this] { dejarEdicion(); });
}

// The common way out after a new client is stored, after a deletion and when a new form is
// cancelled.
void FichaClienteScreen::salir() { app_.router.volver(QString(rutas::kClientesLista)); }

}  // namespace qx
