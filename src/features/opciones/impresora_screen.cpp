/*
 * Lets the user choose the printers of this device for tickets, kitchen orders and documents, and
 * its role in printing between devices. The members hold the state being edited, and reconstruir()
 * builds the whole body anew from them after a change that alters what is shown. Choices stay in
 * memory until guardarEnEquipo() writes them to the device's preferences and to the session's
 * configuration; huella() tells whether any are still unsaved. Published stations belong to the
 * company, so publishing, removing and testing go through repositories in coroutines, which check
 * after each wait that the screen still exists.
 */
#include "features/opciones/impresora_screen.h"

#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/texto_legible.h"
#include "features/opciones/piezas_opciones.h"
#include "sesion/router/rutas.h"
#include "shared/repositories/cocina_repository.h"
#include "shared/services/local_config_service.h"
#include "shared/services/log_service.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qx {

namespace {

const QColor kAcentoImpresora(0xE8, 0x53, 0x3A);
const QColor kVerdeImpresora(0x1A, 0x91, 0x6E);

// These keys become part of object names such as "seccion_tickets" or "tipo_comanda_pdf", by which
// the controls can be found, so changing one changes those names.
const char *clavePapel(ImpresoraScreen::Papel p) {
    switch (p) {
    case ImpresoraScreen::Papel::tickets:
        return "tickets";
    case ImpresoraScreen::Papel::comanda:
        return "comanda";
    case ImpresoraScreen::Papel::documentos:
        return "documentos";
    }
    return "";
}

// A button with a spinner in place of its text while `ocupado`.
QPushButton *botonConIndicador(const QString &texto, bool ocupado, QWidget *padre,
                               const QColor &colorIndicador = Qt::white) {
    auto *b = new QPushButton(ocupado ? QString() : texto, padre);
    if (ocupado) {
        // The spinner takes the place of the text, and the button is disabled so that it cannot be
        // pressed again. Nothing switches it back: the next reconstruir() creates a new button in
        // the state that then applies.
        b->setEnabled(false);
        auto *capa = new QHBoxLayout(b);
        capa->setContentsMargins(0, 0, 0, 0);
        auto *i = new IndicadorCircular(16, b);
        i->setObjectName(QStringLiteral("indicador"));
        i->setColor(colorIndicador);
        capa->addWidget(i, 0, Qt::AlignCenter);
        // Without its text the button would shrink to about the spinner's size.
        b->setMinimumWidth(96);
    }
    return b;
}

// Turns what was typed into what is stored: "  Cocina " gives "Cocina", while an empty text or one
// of blanks alone gives no name.
std::optional<std::string> recortado(const std::string &s) {
    const QString t = q(s).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

}  // namespace

// The roles are filled from the session's configuration before the first reconstruir(), which
// reads them. `cuerpo_` must exist by then too, because each rebuild puts its new content there.
ImpresoraScreen::ImpresoraScreen(ContextoApp &app, std::shared_ptr<Impresoras> impresoras,
                                 QWidget *parent)
    : QWidget(parent), app_(app), sistema_(std::move(impresoras)) {
    setObjectName(QStringLiteral("ImpresoraScreen"));
    const TenantConfig c = app_.sesion.tenantConfig.value();
    // A missing name becomes an empty string while editing; recortado() turns it back into no name
    // when saving.
    tickets_ = {c.impresoraTipo, c.impresoraNombre.value_or("")};
    comanda_ = {c.impresoraComandaTipo, c.impresoraComandaNombre.value_or("")};
    documentos_ = {c.impresoraDocumentosTipo, c.impresoraDocumentosNombre.value_or("")};
    tieneCajon_ = c.tpvCajon;

    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(0);
    opciones::barraSuperior(caja, app_, QStringLiteral("Impresoras"));
    auto *scroll = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    auto *marco = new QWidget;
    cuerpo_ = new QVBoxLayout(marco);
    cuerpo_->setContentsMargins(20, 16, 20, 16);
    scroll->setWidget(marco);
    caja->addWidget(scroll, 1);
    reconstruir();
    sinEsperar(cargarImpresoras());
    // This must come before the fingerprint is taken. The coroutine runs at once up to its first
    // suspension, and by then it has read the stored role and destination, so they count as saved
    // and not as a change by the user.
    sinEsperar(cargarModoRemota());
    guardada_ = huella();
    // The guard receives a test for unsaved changes and the way to save them. Both capture `this`,
    // and the screen is passed as the first argument.
    new GuardaCambios(
        this, [this] { return huella() != guardada_; }, [this] { return guardarAlSalir(); },
        QStringLiteral("las impresoras"));
}

// Joins every value that guardarEnEquipo() stores into one text, so that comparing two texts
// compares all the fields. The line breaks keep neighbours apart: a type "pdf" without a name
// gives "pdf", a break and an empty line. Names go in as typed, so an added blank counts as a
// change. A new saved field has to be added here as well, or leaving the screen would not notice
// its changes.
std::string ImpresoraScreen::huella() const {
    std::string h;
    for (const Rol *r : {&tickets_, &comanda_, &documentos_})
        h += r->tipo + '\n' + r->nombre + '\n';
    return h + (tieneCajon_ ? "1\n" : "0\n") + modoRemota_ + '\n' + destinoId_.value_or("");
}

// The result tells the guard whether the save worked. On failure the notice appears on this screen
// and false is returned, with the choices still in the members.
QCoro::Task<bool> ImpresoraScreen::guardarAlSalir() {
    try {
        guardarEnEquipo();
    } catch (const std::exception &e) {
        mostrarAviso(this, QStringLiteral("Error al guardar: ") + QString::fromUtf8(e.what()),
                     4000);
        co_return false;
    }
    // Shown on the window because the user is leaving this screen.
    mostrarAviso(window(), QStringLiteral("Configuración guardada en este equipo"), 4000);
    co_return true;
}

// Returns the member itself so that the setters write to it. `documentos` is returned after the
// switch, which gives every path a result.
ImpresoraScreen::Rol &ImpresoraScreen::rolRef(Papel p) {
    switch (p) {
    case Papel::tickets:
        return tickets_;
    case Papel::comanda:
        return comanda_;
    case Papel::documentos:
        break;
    }
    return documentos_;
}

// The cast allows rolRef() to serve the const case too; the role is returned as a copy, so callers
// cannot change the member through it.
ImpresoraScreen::Rol ImpresoraScreen::rol(Papel p) const {
    return const_cast<ImpresoraScreen *>(this)->rolRef(p);
}

QString ImpresoraScreen::etiquetaTipo(const std::string &tipo) {
    if (tipo == "pdf") return QStringLiteral("PDF");
    if (tipo == "termica") return QStringLiteral("Térmica");
    if (tipo == "normal") return QStringLiteral("Normal");
    // A type without a label of its own is shown as it is stored.
    return q(tipo);
}

// ------------------------------------------------------------------ changes

void ImpresoraScreen::setTipo(Papel p, const std::string &tipo) {
    Rol &r = rolRef(p);
    // Choosing the current type again must return here, before the name is cleared.
    if (r.tipo == tipo) return;
    r.tipo = tipo;
    r.nombre.clear();  // a name never survives a change of type
    reconstruir();
}

// Does not rebuild: it is called for each edit in the name field, and a rebuild would replace that
// field while the user is typing in it.
void ImpresoraScreen::setNombre(Papel p, const std::string &nombre) { rolRef(p).nombre = nombre; }

void ImpresoraScreen::setCajon(bool tiene) { tieneCajon_ = tiene; }

void ImpresoraScreen::setModo(const std::string &modo) {
    // «Local» is shown for a device with no role yet; tapping it gives it that role.
    if (modo == modoRemota_) return;
    // The chosen destination is left alone, so switching to «Local» and back to «Remoto» finds it
    // still selected.
    modoRemota_ = modo;
    reconstruir();
}

void ImpresoraScreen::elegirDestino(const std::string &dispositivoId) {
    // A destination has meaning just for a device that sends its jobs elsewhere, so in any other
    // role the call is ignored.
    if (modoRemota_ != "remoto") return;
    destinoId_ = dispositivoId;
    reconstruir();
}

// ------------------------------------------------------------------ loads

QCoro::Task<void> ImpresoraScreen::cargarImpresoras() {
    QPointer<ImpresoraScreen> yo(this);
    // Rebuilding with the flag set puts a spinner where the printer names go; the rebuild at the
    // end replaces it with the list or with a text field.
    cargandoImpresoras_ = true;
    reconstruir();
    std::vector<ImpresoraSistema> lista;
    try {
        if (sistema_) lista = co_await sistema_->listar();
    } catch (...) {
        // A failed search is treated like one that found nothing: selectorNombre() then offers a
        // field to type the name in. The same happens when no printer service was given.
        lista.clear();
    }
    // The screen may have been closed during the search; from here on members are written, so it
    // has to exist.
    if (!yo) co_return;
    impresoras_ = std::move(lista);
    cargandoImpresoras_ = false;
    reconstruir();
}

QCoro::Task<void> ImpresoraScreen::cargarModoRemota() {
    const std::string empresa = app_.sesion.empresaId.value();
    LocalConfigService config(app_.preferencias, empresa);
    // No stored role becomes an empty string, a third state besides "local" and "remoto": it is
    // shown as «Local», but with a notice that the device has no role yet.
    modoRemota_ = config.leerModoRemota().value_or("");
    destinoId_ = config.leerRemotaDestinoId();
    // The role is shown straight away, without waiting for the company's stations, which need a
    // request.
    reconstruir();
    co_await cargarPublicadas();
}

QCoro::Task<void> ImpresoraScreen::cargarPublicadas() {
    QPointer<ImpresoraScreen> yo(this);
    const std::string empresa = app_.sesion.empresaId.value();
    if (empresa.empty()) co_return;
    cargandoPublicadas_ = true;
    reconstruir();
    ImpresorasPublicadasRepository repo = app_.repositorios.impresorasPublicadas(empresa);
    // The optional separates a failed request from an empty answer. An empty list replaces the old
    // one, while a failure leaves both publicadas_ and publicada_ as they were.
    std::optional<std::vector<ImpresoraPublicada>> lista;
    try {
        lista = co_await repo.listar();
    } catch (...) {
        // The previous list stays.
    }
    if (!yo) co_return;
    if (lista) {
        publicadas_ = std::move(*lista);
        // Published or not is what the company's list says about this device.
        const auto disp = app_.sesion.dispositivoActual.value();
        // Stations refer to the device by its id. A session without a current device counts as not
        // published.
        publicada_ = disp && std::any_of(publicadas_.begin(), publicadas_.end(),
                                         [&](const ImpresoraPublicada &p) {
                                             return p.dispositivoId == disp->id;
                                         });
    }
    cargandoPublicadas_ = false;
    reconstruir();
}

// ------------------------------------------------------------------ save

QCoro::Task<void> ImpresoraScreen::guardar() {
    QPointer<ImpresoraScreen> yo(this);
    // A second press while a save is under way does nothing.
    if (guardando_) co_return;
    guardando_ = true;
    reconstruir();
    // Taken now because the confirmation belongs to the window, which stays when the screen is
    // left.
    QPointer<QWidget> ventana = window();
    try {
        guardarEnEquipo();
        // The flag is reset before navigating. Going back may end this screen, so after volver()
        // the coroutine returns without touching any member.
        guardando_ = false;
        mostrarAviso(ventana, QStringLiteral("Configuración guardada en este equipo"), 4000);
        app_.router.volver(QString(rutas::kOpciones));
        co_return;
    } catch (const std::exception &e) {
        if (yo)
            mostrarAviso(this, QStringLiteral("Error al guardar: ") + QString::fromUtf8(e.what()),
                         4000);
    }
    if (!yo) co_return;
    // Reached just after a failure: the button becomes usable again and the choices are still
    // there for another try.
    guardando_ = false;
    reconstruir();
}

// The order matters. The preferences are written first, and if that throws, neither the
// fingerprint nor the session changes, so the choices still count as unsaved. After a successful
// write the fingerprint is renewed, the session's cached printing role is invalidated and its
// configuration is replaced. All of it runs without suspending, so callers need no check of the
// screen afterwards.
void ImpresoraScreen::guardarEnEquipo() {
    const std::string empresa = app_.sesion.empresaId.value();
    const TenantConfig actual = app_.sesion.tenantConfig.value();
    ImpresorasLocales v;
    v.ticketsTipo = tickets_.tipo;
    v.ticketsNombre = recortado(tickets_.nombre);
    v.tpvCajon = tieneCajon_;
    v.comandaTipo = comanda_.tipo;
    v.comandaNombre = recortado(comanda_.nombre);
    v.docsTipo = documentos_.tipo;
    v.docsNombre = recortado(documentos_.nombre);
    // An empty role is stored as absent, the same state that cargarModoRemota() reads back as an
    // empty string.
    v.remotaModo = modoRemota_.empty() ? std::nullopt : std::optional(modoRemota_);
    v.remotaDestinoId = destinoId_;
    LocalConfigService(app_.preferencias, empresa).guardar(v);
    guardada_ = huella();
    app_.sesion.invalidarImpresoraLocalModo();
    // Starts from the session's present configuration and changes the printer fields alone;
    // everything else the company has configured is carried over.
    TenantConfig::Cambios c;
    c.impresoraTipo = tickets_.tipo;
    c.impresoraNombre = Opcional<std::string>::tal(v.ticketsNombre);
    c.tpvCajon = tieneCajon_;
    c.impresoraComandaTipo = comanda_.tipo;
    c.impresoraComandaNombre = Opcional<std::string>::tal(v.comandaNombre);
    c.impresoraDocumentosTipo = documentos_.tipo;
    c.impresoraDocumentosNombre = Opcional<std::string>::tal(v.docsNombre);
    app_.sesion.tenantConfig = actual.copyWith(c);
}

// ------------------------------------------------------------------ stations

QCoro::Task<void> ImpresoraScreen::publicar() {
    // Makes this device a print station: it registers the kitchen order printer with the company
    // and, once that has worked, gives the device the role "local". In the other order a failed
    // request would leave a station that nobody can select. It needs a registered device and a
    // company, and does not start twice.
    QPointer<ImpresoraScreen> yo(this);
    const auto disp = app_.sesion.dispositivoActual.value();
    const std::string empresa = app_.sesion.empresaId.value();
    if (!disp || empresa.empty() || publicando_) co_return;
    publicando_ = true;
    reconstruir();
    // The context is kept in the coroutine's frame because it is still needed after the wait if
    // the screen has gone.
    ContextoApp *app = &app_;
    std::exception_ptr fallo;
    try {
        ImpresorasPublicadasRepository repo = app->repositorios.impresorasPublicadas(empresa);
        co_await repo.publicar(disp->id, disp->nombre, recortado(comanda_.nombre), comanda_.tipo);
        // The station is already published although the screen was closed meanwhile. The role is
        // therefore stored through the context alone, and the other choices, which went with the
        // screen, are not saved.
        if (!yo) {
            LocalConfigService(app->preferencias, empresa).guardarModoRemota();
            app->sesion.invalidarImpresoraLocalModo();
            co_return;
        }
        // The station works with the printers it was published with, saved or not yet.
        modoRemota_ = "local";
        // A station prints by itself, so a destination chosen earlier is dropped before saving.
        destinoId_.reset();
        // Stores everything on the screen, including pending changes to the ticket and document
        // printers, and renews the fingerprint, so leaving afterwards finds nothing unsaved.
        guardarEnEquipo();
        // Set before the list is read again: if that request fails, the previous list stays and
        // the device is still shown as published.
        publicada_ = true;
        co_await cargarPublicadas();
        if (!yo) co_return;
        mostrarAviso(
            this, QStringLiteral("Impresora publicada. Este equipo recibirá los trabajos."), 3000);
    } catch (...) {
        fallo = std::current_exception();
    }
    // Success and failure meet here, so the busy flag is cleared on both paths as long as the
    // screen exists.
    if (!yo) co_return;
    if (fallo)
        mostrarAviso(this,
                     QStringLiteral("Error al publicar: ") +
                         QString::fromStdString(textoDeError(fallo)),
                     4000);
    publicando_ = false;
    reconstruir();
}

QCoro::Task<void> ImpresoraScreen::eliminarPublicada(ImpresoraPublicada estacion) {
    QPointer<ImpresoraScreen> yo(this);
    // The button is disabled for other users, but its state dates from the last rebuild; the role
    // is therefore checked again before the request.
    if (!opciones::sesionAdministrador(app_)) {
        mostrarAviso(this, QString::fromUtf8(opciones::kSoloAdministrador), 4000);
        co_return;
    }
    const std::string empresa = app_.sesion.empresaId.value();
    ImpresorasPublicadasRepository repo = app_.repositorios.impresorasPublicadas(empresa);
    std::exception_ptr fallo;
    try {
        co_await repo.eliminar(estacion.id);
    } catch (...) {
        fallo = std::current_exception();
    }
    if (!yo) co_return;
    if (fallo) {
        mostrarAviso(this,
                     QStringLiteral("Error al eliminar: ") +
                         QString::fromStdString(textoDeError(fallo)),
                     4000);
        co_return;
    }
    // The row is removed from the list in memory, which avoids another request. Until this point
    // the list is untouched, so a failure leaves the station visible.
    std::erase_if(publicadas_, [&](const ImpresoraPublicada &p) { return p.id == estacion.id; });
    // A destination that no longer exists must not stay selected. The reset happens in memory, so
    // it remains an unsaved change until the configuration is stored.
    if (destinoId_ && *destinoId_ == estacion.dispositivoId) destinoId_.reset();
    reconstruir();
}

QCoro::Task<void> ImpresoraScreen::probar() {
    QPointer<ImpresoraScreen> yo(this);
    const std::string empresa = app_.sesion.empresaId.value();
    if (empresa.empty() || probando_) co_return;
    probando_ = true;
    reconstruir();
    // A device without a role counts as remote here, the same division that remotaPrueba() uses
    // for its text. The role is the one on the screen, saved or not.
    const bool local = modoRemota_ == "local";
    std::optional<std::string> destino;
    std::exception_ptr fallo;
    bool sinDestino = false;
    try {
        if (local) {
            const auto &d = app_.sesion.dispositivoActual.value();
            if (d) destino = d->id;
        } else {
            destino = destinoId_;
            // With no station chosen, the repository is asked for a destination. If it has none
            // either, no ticket is sent and the user is asked to choose one.
            if (!destino) {
                ImpresorasPublicadasRepository repo =
                    app_.repositorios.impresorasPublicadas(empresa);
                destino = co_await repo.resolverDestino();
            }
            sinDestino = !destino;
        }
        if (!sinDestino) {
            CocinaRepository cocina = app_.repositorios.cocina(empresa);
            // The test goes through the kitchen repository as a ticket. The confirmation therefore
            // means that it was sent, not that paper came out.
            co_await cocina.enviarTicket(TicketComandero::prueba(destino, !local));
        }
    } catch (...) {
        fallo = std::current_exception();
    }
    if (!yo) co_return;
    // A failure is looked at first: an exception from resolverDestino() leaves sinDestino false,
    // and without this order it would be announced as a success.
    if (fallo)
        mostrarAviso(this,
                     QStringLiteral("Error al enviar prueba: ") +
                         QString::fromStdString(textoDeError(fallo)),
                     4000);
    else if (sinDestino)
        mostrarAviso(this, QStringLiteral("Selecciona una impresora remota antes de probar"), 3000);
    else
        mostrarAviso(this,
                     local ? QStringLiteral("✓ Comanda de prueba enviada a esta impresora")
                           : QStringLiteral("✓ Comanda de prueba enviada a la impresora remota"),
                     3000);
    probando_ = false;
    reconstruir();
}

// ------------------------------------------------------------------ building

void ImpresoraScreen::reconstruir() {
    // The old content is hidden at once and deleted later. A rebuild often starts from the click
    // of a button inside it, and deleting that button during its own signal would leave Qt working
    // on a destroyed object. Hiding keeps old and new content from being seen together until then.
    if (contenido_) {
        contenido_->hide();
        contenido_->deleteLater();
    }
    contenido_ = new QWidget;
    auto *c = new QVBoxLayout(contenido_);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(14);

    auto *cajon = new QWidget;
    auto *fc = new QHBoxLayout(cajon);
    fc->setContentsMargins(0, 0, 0, 0);
    auto *tc = new QVBoxLayout;
    tc->addWidget(new QLabel(QStringLiteral("Tiene cajón portamonedas")));
    tc->addWidget(crearEtiquetaTenue(
        QStringLiteral("Se abrirá automáticamente al cobrar en efectivo"), nullptr));
    fc->addLayout(tc, 1);
    auto *interruptor = new QCheckBox;
    interruptor->setObjectName(QStringLiteral("interruptorCajon"));
    interruptor->setChecked(tieneCajon_);
    // Connected after setChecked(), so building the box does not report its initial value as a
    // change. setCajon() needs no rebuild because the box already shows the new value.
    connect(interruptor, &QCheckBox::toggled, this, [this](bool v) { setCajon(v); });
    fc->addWidget(interruptor);

    c->addWidget(seccionRol(Papel::tickets, QStringLiteral("Impresora de tickets"),
                            QStringLiteral("Se usa al cobrar en el TPV"), cajon));
    c->addWidget(seccionRemota());
    c->addWidget(seccionRol(Papel::documentos, QStringLiteral("Impresora de documentos"),
                            QStringLiteral("Facturas, cierres y otros documentos"), nullptr));
    auto *guardar = botonConIndicador(QStringLiteral("Guardar configuración"), guardando_, nullptr);
    guardar->setObjectName(QStringLiteral("botonGuardarConfiguracion"));
    guardar->setMinimumHeight(44);
    // `this->` is required: the local button has the same name as the method and hides it.
    connect(guardar, &QPushButton::clicked, this, [this] { sinEsperar(this->guardar()); });
    c->addWidget(guardar);
    c->addStretch(1);
    cuerpo_->addWidget(contenido_);
}

QWidget *ImpresoraScreen::seccionRol(Papel p, const QString &tituloRol, const QString &linea,
                                     QWidget *extra) {
    QVBoxLayout *c = nullptr;
    QFrame *card = opciones::tarjeta(nullptr, &c);
    card->setObjectName(QStringLiteral("seccion_") + QLatin1String(clavePapel(p)));
    c->addWidget(crearEtiqueta(tituloRol, card, 15, 700));
    c->addWidget(crearEtiquetaTenue(linea, card));
    c->addWidget(opciones::divisor(card));
    c->addWidget(selectorTipo(p));
    // With "pdf" the name has no use and is hidden, keeping its room: choosing a printer
    // type does not move what is under it (the next card, the save button).
    for (QWidget *w : {static_cast<QWidget *>(opciones::divisor(card)), selectorNombre(p)}) {
        // sizePolicy() returns a copy, so the change has no effect until the policy is set again
        // on the widget.
        QSizePolicy sitio = w->sizePolicy();
        sitio.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sitio);
        w->setVisible(rol(p).tipo != "pdf");
        c->addWidget(w);
    }
    // Receives the cash drawer switch in the tickets card; the documents card passes null and ends
    // after the printer's name.
    if (extra) {
        c->addWidget(opciones::divisor(card));
        c->addWidget(extra);
    }
    return card;
}

QWidget *ImpresoraScreen::selectorTipo(Papel p) {
    auto *w = new QWidget;
    auto *f = new QHBoxLayout(w);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(0);
    const std::string actual = rol(p).tipo;
    for (const char *tipo : {"pdf", "termica", "normal"}) {
        auto *b = new QPushButton(etiquetaTipo(tipo), w);
        b->setObjectName(
            QStringLiteral("tipo_%1_%2").arg(QLatin1String(clavePapel(p)), QLatin1String(tipo)));
        b->setCheckable(true);
        b->setChecked(actual == tipo);
        // An invalid QVariant leaves the property unset, which gives the chosen type the normal
        // button style; the other two get "tenue".
        b->setProperty("qxVariante",
                       actual == tipo ? QVariant() : QVariant(QStringLiteral("tenue")));
        const std::string t = tipo;
        connect(b, &QPushButton::clicked, this, [this, p, t] { setTipo(p, t); });
        f->addWidget(b, 1);
    }
    return w;
}

// Has three forms: a spinner while the printers are being searched, a text field when none was
// found, and a list otherwise. All of them read the name from the role, so what was typed survives
// the change from one form to another.
QWidget *ImpresoraScreen::selectorNombre(Papel p) {
    auto *w = new QWidget;
    auto *f = new QHBoxLayout(w);
    f->setContentsMargins(0, 0, 0, 0);
    const QString clave = QLatin1String(clavePapel(p));
    if (cargandoImpresoras_) {
        w->setMinimumHeight(QComboBox().sizeHint().height());  // the list's room, kept
        auto *i = new IndicadorCircular(18, w);
        i->setObjectName(QStringLiteral("cargandoImpresoras_") + clave);
        f->addWidget(i, 0, Qt::AlignLeft);
        return w;
    }
    auto *refrescar = new QToolButton(w);
    refrescar->setObjectName(QStringLiteral("refrescar_") + clave);
    refrescar->setText(QStringLiteral("⟳"));
    refrescar->setAutoRaise(true);
    // The search is shared by all the selectors: refreshing from one card renews the list in the
    // others too.
    connect(refrescar, &QToolButton::clicked, this, [this] { sinEsperar(cargarImpresoras()); });
    const std::string nombre = rol(p).nombre;
    if (impresoras_.empty()) {
        auto *campo = new QLineEdit(q(nombre), w);
        campo->setObjectName(QStringLiteral("nombre_") + clave);
        campo->setPlaceholderText(QStringLiteral("Nombre exacto de la impresora"));
        campo->setCursorPosition(int(campo->text().size()));
        // textEdited is emitted for edits by the user and not for text set from code, so filling
        // the field does not write to the role.
        connect(campo, &QLineEdit::textEdited, this,
                [this, p](const QString &t) { setNombre(p, t.toStdString()); });
        f->addWidget(campo, 1);
        refrescar->setToolTip(QStringLiteral("Buscar impresoras"));
    } else {
        auto *lista = new QComboBox(w);
        lista->setObjectName(QStringLiteral("nombre_") + clave);
        // The first row carries an empty name as its data. Choosing it stores no name, which
        // stands for the system's default printer.
        lista->addItem(QStringLiteral("Predeterminada del sistema"), QString());
        QFont cursiva = lista->font();
        cursiva.setItalic(true);
        lista->setItemData(0, cursiva, Qt::FontRole);
        int elegido = 0;
        for (const auto &i : impresoras_) {
            // The visible text may carry the "Predeterminada" mark, so the plain name travels as
            // item data; that is the value compared and stored.
            lista->addItem(i.predeterminada ? i.nombre + QStringLiteral("   · Predeterminada")
                                            : i.nombre,
                           i.nombre);
            // The row just added is the last one. With printers A and B and "B" stored, the
            // default row is 0, A is 1 and B is 2, so 2 is selected. An empty name stays at row 0.
            if (i.nombre == q(nombre) && !nombre.empty()) elegido = lista->count() - 1;
        }
        lista->setCurrentIndex(elegido);
        // activated comes from a choice by the user, not from setCurrentIndex(), so building the
        // list changes nothing in the role.
        connect(lista, &QComboBox::activated, this, [this, p, lista](int i) {
            setNombre(p, lista->itemData(i).toString().toStdString());
        });
        f->addWidget(lista, 1);
        refrescar->setToolTip(QStringLiteral("Actualizar lista"));
    }
    f->addWidget(refrescar);
    return w;
}

QWidget *ImpresoraScreen::seccionRemota() {
    QVBoxLayout *c = nullptr;
    QFrame *card = opciones::tarjeta(nullptr, &c);
    card->setObjectName(QStringLiteral("seccion_remota"));
    const bool remoto = modoRemota_ == "remoto";
    c->addWidget(crearEtiqueta(QStringLiteral("Impresora remota"), card, 15, 700));
    c->addWidget(crearEtiquetaTenue(
        QStringLiteral("Recibe o envía trabajos de impresión entre equipos"), card));
    c->addWidget(opciones::divisor(card));
    c->addWidget(new QLabel(QStringLiteral("Rol de este equipo"), card));
    auto *modos = new QHBoxLayout;
    modos->setSpacing(0);
    for (const auto &[valor, etiqueta] :
         {std::pair{"local", "Local"}, std::pair{"remoto", "Remoto"}}) {
        auto *b = new QPushButton(QLatin1String(etiqueta), card);
        // Compares two yes/no answers, so exactly one button is marked whatever is stored. With an
        // empty role, "local" gives false == false and is marked, while "remoto" gives true ==
        // false and is not.
        const bool marcado = (std::string(valor) == "remoto") == remoto;
        b->setObjectName(std::string(valor) == "local" ? QStringLiteral("modoLocal")
                                                       : QStringLiteral("modoRemoto"));
        b->setCheckable(true);
        b->setChecked(marcado);
        b->setProperty("qxVariante", marcado ? QVariant() : QVariant(QStringLiteral("tenue")));
        const std::string v = valor;
        connect(b, &QPushButton::clicked, this, [this, v] { setModo(v); });
        modos->addWidget(b, 1);
    }
    c->addLayout(modos);
    c->addWidget(
        crearEtiquetaTenue(remoto ? QStringLiteral("Este equipo envía trabajos a la impresora "
                                                   "seleccionada abajo")
                                  : QStringLiteral("Este equipo tiene la impresora física y "
                                                   "recibe los trabajos"),
                           card));
    if (modoRemota_.empty()) {
        // «Local» is shown, but no role is stored: the station does not run until one is.
        auto *aviso = crearEtiqueta(
            QStringLiteral("Este equipo aún no tiene rol y no imprime los trabajos de los "
                           "demás. Toca «Local» y guarda, o pulsa «Publicar», para que "
                           "sea la estación de impresión."),
            12, true, textoSobreSuperficie(QColor(colores::ambar)), card);
        aviso->setObjectName(QStringLiteral("avisoSinRol"));
        aviso->setWordWrap(true);
        c->addWidget(aviso);
    }
    // A sending device has no order printer to set up here, so this part is left out for it. The
    // stations and the test appear in both roles.
    if (!remoto) remotaEquipoLocal(card, c);
    // The published stations.
    remotaPublicadas(card, c, remoto);
    // The test page.
    remotaPrueba(card, c);
    return card;
}

// The station's own order printer and the button that publishes it.
void ImpresoraScreen::remotaEquipoLocal(QFrame *card, QVBoxLayout *c) {
    c->addWidget(opciones::divisor(card));
    c->addWidget(new QLabel(QStringLiteral("Impresora de comandas"), card));
    c->addWidget(selectorTipo(Papel::comanda));
    // With "pdf" the name selector is not built at all and a warning takes its place, unlike
    // seccionRol(), which hides the selector and keeps its room.
    if (comanda_.tipo != "pdf") {
        c->addWidget(selectorNombre(Papel::comanda));
    } else {
        auto *aviso = crearEtiqueta(
            QStringLiteral("Con una impresora de comandas PDF este equipo no imprimirá las "
                           "comandas de los demás: nadie respondería al diálogo de "
                           "impresión. Elige Térmica o Normal."),
            12, false, textoSobreSuperficie(QColor(colores::ambar)), card,
            QStringLiteral("avisoComandaPdf"));
        aviso->setWordWrap(true);
        c->addWidget(aviso);
    }
    c->addWidget(opciones::divisor(card));
    auto *fila = new QHBoxLayout;
    auto *tp = new QVBoxLayout;
    tp->addWidget(new QLabel(QStringLiteral("Publicar impresora"), card));
    auto *lp =
        crearEtiquetaTenue(publicada_ ? QStringLiteral("✓ Publicada — otros equipos pueden "
                                                       "seleccionarla")
                                      : QStringLiteral("Registra esta impresora para que otros "
                                                       "equipos envíen trabajos aquí"),
                           card);
    if (publicada_)
        lp->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                              .arg(QXTheme::actual().colores().secondaryTexto.name()));
    tp->addWidget(lp);
    fila->addLayout(tp, 1);
    auto *pub =
        botonConIndicador(publicada_ ? QStringLiteral("✓ Publicada") : QStringLiteral("⇧ Publicar"),
                          publicando_, card);
    pub->setObjectName(QStringLiteral("botonPublicar"));
    // While publishing, the button shows its spinner, so the fill that marks a published station
    // waits for the rebuild afterwards.
    if (publicada_ && !publicando_) rellenarBoton(pub, QXTheme::de(card).colores().secondary);
    connect(pub, &QPushButton::clicked, this, [this] { sinEsperar(publicar()); });
    fila->addWidget(pub);
    c->addLayout(fila);
}

void ImpresoraScreen::remotaPublicadas(QFrame *card, QVBoxLayout *c, bool remoto) {
    c->addWidget(opciones::divisor(card));
    auto *cab = new QHBoxLayout;
    cab->addWidget(new QLabel(QStringLiteral("Impresoras publicadas en la empresa"), card), 1);
    auto *refrescar = new QToolButton(card);
    refrescar->setObjectName(QStringLiteral("refrescarPublicadas"));
    refrescar->setToolTip(QStringLiteral("Actualizar"));
    refrescar->setText(QStringLiteral("⟳"));
    refrescar->setAutoRaise(true);
    // Disabled during a request, so that pressing it again does not start a second load alongside
    // the first.
    refrescar->setEnabled(!cargandoPublicadas_);
    connect(refrescar, &QToolButton::clicked, this, [this] { sinEsperar(cargarPublicadas()); });
    cab->addWidget(refrescar);
    c->addLayout(cab);
    if (remoto)
        c->addWidget(crearEtiquetaTenue(
            QStringLiteral("Toca una impresora para seleccionarla como destino de este equipo."),
            card));
    // While loading, the spinner replaces the rows even if an earlier list is held; after a failed
    // request the rebuild shows that list again.
    if (cargandoPublicadas_) {
        c->addWidget(new IndicadorCircular(22, card), 0, Qt::AlignCenter);
    } else if (publicadas_.empty()) {
        auto *vacio =
            new QLabel(QStringLiteral("No hay impresoras publicadas.\nEn el equipo con la "
                                      "impresora física, selecciona \"Local\" y pulsa "
                                      "\"Publicar\"."),
                       card);
        vacio->setObjectName(QStringLiteral("sinPublicadas"));
        vacio->setAlignment(Qt::AlignCenter);
        vacio->setWordWrap(true);
        vacio->setStyleSheet(QStringLiteral("border: 1px dashed palette(mid); border-radius: 10px; "
                                            "padding: 12px; color: palette(placeholder-text);"));
        c->addWidget(vacio);
    } else {
        // Asked once for all the rows, which use it for their remove buttons.
        const bool admin = opciones::sesionAdministrador(app_);
        for (std::size_t i = 0; i < publicadas_.size(); ++i) {
            c->addWidget(filaPublicada(card, i, remoto, admin));
        }
    }
}

// One published station: chosen mark (remote role), names, type, remove button.
QFrame *ImpresoraScreen::filaPublicada(QFrame *card, std::size_t i, bool remoto, bool admin) {
    // A copy, because publicadas_ may be replaced or shortened by a load or a removal while this
    // row and its handlers still exist.
    const ImpresoraPublicada est = publicadas_[i];
    // The destination is a device's id, so it is compared with dispositivoId; removing a station
    // uses the station's own id instead.
    const bool destino = destinoId_ && *destinoId_ == est.dispositivoId;
    auto *filaW = new QFrame(card);
    filaW->setObjectName(QStringLiteral("estacion_%1").arg(i));
    const EsquemaColores &tema = QXTheme::de(card).colores();
    // The row number in the selector matches the object name, so the border belongs to this frame
    // and does not reach the labels inside, which are QFrames as well.
    filaW->setStyleSheet(
        destino ? QStringLiteral("QFrame#estacion_%1 { border: 2px solid %2; "
                                 "border-radius: 10px; background: %3; }")
                      .arg(i)
                      .arg(tema.primary.name(),
                           pintadoSobre(tema.surface, conOpacidad(tema.primary, 0.08)).name())
                : QStringLiteral("QFrame#estacion_%1 { border: 1px solid palette(mid); "
                                 "border-radius: 10px; }")
                      .arg(i));
    auto *f = new QHBoxLayout(filaW);
    f->setContentsMargins(10, 6, 6, 6);
    // The mark appears in the remote role alone, the one in which elegirDestino() accepts a
    // choice.
    if (remoto) {
        auto *marca = new QToolButton(filaW);
        marca->setObjectName(QStringLiteral("elegirEstacion_%1").arg(i));
        marca->setText(destino ? QStringLiteral("●") : QStringLiteral("○"));
        marca->setAutoRaise(true);
        connect(marca, &QToolButton::clicked, this,
                [this, id = est.dispositivoId] { elegirDestino(id); });
        f->addWidget(marca);
    }
    auto *textos = new QVBoxLayout;
    auto *nombre = new QLabel(q(est.nombreDispositivo), filaW);
    nombre->setObjectName(QStringLiteral("nombreEstacion"));
    nombre->setStyleSheet(
        destino ? QStringLiteral("font-weight: 700; color: %1;").arg(tema.primaryTexto.name())
                : QStringLiteral("font-weight: 700;"));
    textos->addWidget(nombre);
    // A station published without a name, or with an empty one, prints on its system's default
    // printer, and the row says so.
    const bool conNombre = est.nombreImpresora && !est.nombreImpresora->empty();
    textos->addWidget(crearEtiquetaTenue(conNombre ? q(*est.nombreImpresora)
                                                   : QStringLiteral("Impresora predeterminada "
                                                                    "del sistema"),
                                         filaW));
    f->addLayout(textos, 1);
    // The type as the station published it ("pdf", "termica", "normal").
    QLabel *tipo = crearInsignia(q(est.tipoImpresora), tema.onSurfaceVariant, filaW);
    tipo->setProperty("qxValorGuardado", true);
    f->addWidget(tipo);
    auto *borrar = new QToolButton(filaW);
    borrar->setObjectName(QStringLiteral("eliminarEstacion_%1").arg(i));
    borrar->setText(QStringLiteral("🗑"));
    borrar->setAutoRaise(true);
    borrar->setEnabled(admin);
    borrar->setToolTip(admin ? QStringLiteral("Eliminar")
                             : QString::fromUtf8(opciones::kSoloAdministrador));
    // The handler holds its own copy of the station and passes it by value to the coroutine. The
    // request can therefore go on after a rebuild has deleted this row together with the handler.
    connect(borrar, &QToolButton::clicked, this,
            [this, est] { sinEsperar(eliminarPublicada(est)); });
    f->addWidget(borrar);
    return filaW;
}

void ImpresoraScreen::remotaPrueba(QFrame *card, QVBoxLayout *c) {
    c->addWidget(opciones::divisor(card));
    auto *fp = new QHBoxLayout;
    auto *tp = new QVBoxLayout;
    tp->addWidget(new QLabel(QStringLiteral("Probar impresora"), card));
    tp->addWidget(crearEtiquetaTenue(
        modoRemota_ == "local" ? QStringLiteral("Envía una comanda de prueba a esta impresora")
                               : QStringLiteral("Envía una comanda de prueba a la impresora "
                                                "remota seleccionada"),
        card));
    fp->addLayout(tp, 1);
    auto *probarB = new QPushButton(
        probando_ ? QStringLiteral("Enviando…") : QStringLiteral("🖨 Probar"), card);
    probarB->setObjectName(QStringLiteral("botonProbar"));
    // The same flag blocks a second start in probar(); here it makes the wait visible, and the
    // rebuild at the end of the test enables the button again.
    probarB->setEnabled(!probando_);
    connect(probarB, &QPushButton::clicked, this, [this] { sinEsperar(probar()); });
    fp->addWidget(probarB);
    c->addLayout(fp);
}

}  // namespace qx
