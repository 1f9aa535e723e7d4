/*
 * Keeps one budget in memory and turns each user action into a change of it. Most edits follow one
 * path: take a copy, change it, let conDatos() put in the current title, client and notes, and
 * pass it to aplicar(), which keeps it, hands it to the saver and signals the view. iniciar() has
 * to run first, since it obtains the saver that loading, saving and invoicing share. Loading goes
 * through cargar(), adoptar() and recuperarFacturacion(), and runs again when the saver finds a
 * newer stored budget. The coroutines that wait for a dialog, the backend or the invoicing hold a
 * QPointer to the controller and test it on resuming, because the editor may be closed meanwhile.
 */
#include "features/presupuestos/editor_presupuesto_controlador.h"

#include "core/platform/ruta_exportacion.h"
#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "sesion/router/rutas.h"
#include "shared/bc3/bc3_exporter.h"
#include "shared/bc3/transliteracion_bc3.h"
#include "shared/procesos/proceso_factura_parcial.h"

#include <QDebug>
#include <QDir>
#include <QSaveFile>

namespace qx {

namespace {

// A free coroutine with parameters by value: they are copied into its frame and so last through
// the wait, whatever happens to the function object that started it.
QCoro::Task<bool> guardarCon(QPointer<GuardadoPresupuesto> g, PresupuestoCapitulado p) {
    // With the saver gone nothing can be stored, so the invoicing process is told the save failed.
    if (!g) co_return false;
    co_return co_await g->guardarYEsperar(std::move(p));
}

// The lambda is a plain function that calls the coroutine. Were it a coroutine itself, its
// captured pointer would live in the lambda object and could be destroyed before the save ended.
ProcesoFacturaParcial::Guardar guardarPor(QPointer<GuardadoPresupuesto> g) {
    return [g](PresupuestoCapitulado p) { return guardarCon(g, std::move(p)); };
}

}  // namespace

EditorPresupuestoControlador::EditorPresupuestoControlador(Repositorios &repos, Sesion &sesion,
                                                           std::string id, Entorno entorno,
                                                           QObject *duenoGuardado, QObject *parent)
    : QObject(parent), repos_(repos), sesion_(sesion), id_(std::move(id)),
      entorno_(std::move(entorno)), duenoGuardado_(duenoGuardado) {}

EditorPresupuestoControlador::~EditorPresupuestoControlador() {
    // The saver is null when iniciar() never ran or the saver has already been destroyed.
    if (!guardado_) return;
    // What the saver says from now on is for nobody: this editor is going.
    disconnect(guardado_, nullptr, this, nullptr);
    guardado_->soltar();
}

PresupuestoCapituladoRepository EditorPresupuestoControlador::repo() const {
    return repos_.presupuestosCapitulados(sesion_.empresaId.value());
}

std::optional<PresupuestoCapitulado> EditorPresupuestoControlador::actual() const {
    if (!presupuesto_) return std::nullopt;
    return conDatos(*presupuesto_);
}

// The order matters: cargar() asks the saver for unsaved work, so the saver must exist, and both
// signals are connected before loading can lead to any of them.
void EditorPresupuestoControlador::iniciar() {
    guardado_ = GuardadoPresupuesto::para(duenoGuardado_, repo(), id_);
    connect(guardado_, &GuardadoPresupuesto::estadoCambiado, this,
            &EditorPresupuestoControlador::guardadoCambiado);
    // The slot cannot wait for a coroutine, so the reload is started and left to run by itself.
    connect(guardado_, &GuardadoPresupuesto::desfasadoDetectado, this,
            [this] { sinEsperar(recargarDesfasado()); });
    sinEsperar(cargar());
}

QCoro::Task<void> EditorPresupuestoControlador::recargarDesfasado() {
    // Another device stored the budget after this copy was read: this copy is not
    // stored over it; the stored one is shown instead.
    ++desfases_;
    // The marks refer to items of the copy being dropped, so the mode and the selection go before
    // the stored budget comes in.
    modoFacturacion_ = false;
    seleccion_.clear();
    avisar(QStringLiteral("Este presupuesto se ha modificado en otro dispositivo. Se ha cargado "
                          "la versión más reciente; los últimos cambios hechos aquí no se han "
                          "guardado."),
           true);
    co_await cargar();
}

// Takes the budget from the saver when that still holds unsaved work, otherwise from the
// repository. Both ways end in adoptar() and then recuperarFacturacion(), so an invoicing left
// half way is looked at on reloads too.
QCoro::Task<void> EditorPresupuestoControlador::cargar() {
    QPointer<EditorPresupuestoControlador> yo(this);
    // A saver still at work holds a newer state than the backend's.
    if (std::optional<PresupuestoCapitulado> vivo =
            guardado_ ? guardado_->sinGuardar() : std::nullopt) {
        // The saver keeps its own base version here: partirDe() is only for a budget just read
        // from the repository.
        adoptar(std::move(*vivo));
        co_await recuperarFacturacion();
        co_return;
    }
    std::optional<PresupuestoCapitulado> p;
    QString error;
    try {
        // Built inside the try, so an exception thrown while getting the repository also ends as a
        // load error instead of escaping the coroutine.
        PresupuestoCapituladoRepository r = repo();
        p = co_await r.cargar(id_);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    if (!error.isEmpty() || !p) {
        // A read that ends without an exception but brings no budget means it does not exist; an
        // exception's text means the read itself failed.
        carga_ = error.isEmpty() ? Carga::noEncontrado : Carga::error;
        errorCarga_ = error;
        Q_EMIT cargaCambiada();
        co_return;
    }
    // The saves from here on are made over the version just read.
    if (guardado_) guardado_->partirDe(p->version);
    // This moves the budget out of p, so its version had to be read before.
    adoptar(std::move(*p));
    co_await recuperarFacturacion();
}

// Shows a budget just loaded. It does not go through aplicar(), so loading is not handed to the
// saver as a change.
void EditorPresupuestoControlador::adoptar(PresupuestoCapitulado p) {
    titulo_ = QString::fromStdString(p.titulo);
    notas_ = QString::fromStdString(p.notas.value_or(""));
    // All chapters start open. Ids are only added, so a reload also opens the chapters that had
    // been collapsed.
    for (const Capitulo &c : p.capitulos) expandidos_.insert(c.id);
    // The move comes after the lines that read p, and the signal below comes last so that its
    // listeners find the complete state.
    presupuesto_ = std::move(p);
    carga_ = Carga::lista;
    Q_EMIT cargaCambiada();
}

QCoro::Task<void> EditorPresupuestoControlador::recuperarFacturacion() {
    QPointer<EditorPresupuestoControlador> yo(this);
    // Without reserved items there is no unfinished invoicing, and the documents are not
    // consulted.
    if (!presupuesto_ || ProcesoFacturaParcial::reservas(*presupuesto_).empty()) co_return;
    ProcesoFacturaParcial proceso(repos_.documentos(sesion_.empresaId.value()),
                                  guardarPor(guardado_));
    std::optional<PresupuestoCapitulado> r;
    QString error;
    try {
        r = co_await proceso.recuperar(*presupuesto_);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    if (!error.isEmpty()) {
        // The items stay reserved for their invoice: opening the budget again retries.
        qWarning().noquote() << "facturación parcial pendiente:" << error;
        avisar(QStringLiteral("No se pudo comprobar la factura pendiente de este presupuesto: ") +
                   error + QStringLiteral(". Se volverá a comprobar al abrirlo de nuevo."),
               true);
        co_return;
    }
    if (!r || !presupuesto_) co_return;
    PresupuestoCapitulado actual = *presupuesto_;
    // Only the chapters come from the recovery. The title, client and notes are those held now, so
    // text typed during the wait is kept.
    actual.capitulos = r->capitulos;
    aplicar(conDatos(actual), Alcance::todo);
}

// The common exit of the edits. It takes a whole budget, not a difference, so callers must start
// from the current one or they would undo other changes.
void EditorPresupuestoControlador::aplicar(PresupuestoCapitulado p, Alcance alcance) {
    // Copied here because the next line moves p away, and set before the signal because listeners
    // read presupuesto().
    presupuesto_ = p;
    if (guardado_) guardado_->cambiar(std::move(p));
    Q_EMIT cambiado(alcance);
}

PresupuestoCapitulado
EditorPresupuestoControlador::conDatos(const PresupuestoCapitulado &base) const {
    PresupuestoCapitulado::Cambios c;
    c.titulo = titulo_.toStdString();
    // A client picked in this editor wins over the stored one; otherwise the id and name of `base`
    // are carried over, since the name alone may be all there is to show.
    if (cliente_) {
        c.clienteId = cliente_->id;
        c.clienteNombre = cliente_->nombreMostrar();
    } else {
        c.clienteId = base.clienteId;
        c.clienteNombre = base.clienteNombre;
    }
    // Only the stored text is trimmed: "  Plazo 30 días " is saved as "Plazo 30 días" while notas_
    // keeps what was typed. Notes of nothing but spaces are left unset.
    const QString notas = notas_.trimmed();
    if (!notas.isEmpty()) c.notas = notas.toStdString();
    c.capitulos = base.capitulos;
    return base.copyWith(c);
}

// Returns a copy, so changing it does not touch the budget until it is applied. A result also
// proves that a budget is loaded, which is why callers dereference presupuesto_ after testing only
// the chapter.
std::optional<Capitulo> EditorPresupuestoControlador::capitulo(const std::string &id) const {
    if (!presupuesto_) return std::nullopt;
    for (const Capitulo &c : presupuesto_->capitulos)
        if (c.id == id) return c;
    return std::nullopt;
}

void EditorPresupuestoControlador::avisar(const QString &texto, bool error) {
    if (entorno_.avisar) entorno_.avisar(texto, error);
}

std::optional<QString> EditorPresupuestoControlador::nombreCliente() const {
    if (cliente_) return QString::fromStdString(cliente_->nombreMostrar());
    if (presupuesto_ && presupuesto_->clienteNombre)
        return QString::fromStdString(*presupuesto_->clienteNombre);
    return std::nullopt;
}

int EditorPresupuestoControlador::seleccionadas() const {
    return presupuesto_ ? presupuestos::contarSeleccion(*presupuesto_, seleccion_) : 0;
}

double EditorPresupuestoControlador::totalSeleccionado() const {
    if (!presupuesto_) return 0;
    return ProcesoFacturaParcial::totalSinIva(
        ProcesoFacturaParcial::seleccionadas(*presupuesto_, seleccion_));
}

bool EditorPresupuestoControlador::marcasPendientes() const {
    // If the marks went out in version 7 and the saver has stored up to 6, they are pending; once
    // it reports 7 they are not. versionMarcas_ starts at 0, so nothing is pending before an
    // invoicing sets it.
    return guardado_ && versionMarcas_ > guardado_->versionGuardada();
}

GuardadoPresupuesto::Estado EditorPresupuestoControlador::estadoGuardado() const {
    return guardado_ ? guardado_->estado() : GuardadoPresupuesto::Estado::alDia;
}

// --- title, client, notes -----------------------------------------------------------------

void EditorPresupuestoControlador::setTitulo(const QString &texto) {
    titulo_ = texto;
    // Before a budget is loaded the text is only held in titulo_, nothing is saved, and adoptar()
    // later replaces it.
    if (presupuesto_) aplicar(conDatos(*presupuesto_), Alcance::textos);
}

void EditorPresupuestoControlador::setNotas(const QString &texto) {
    notas_ = texto;
    if (presupuesto_) aplicar(conDatos(*presupuesto_), Alcance::textos);
}

QCoro::Task<void> EditorPresupuestoControlador::elegirCliente() {
    QPointer<EditorPresupuestoControlador> yo(this);
    if (!entorno_.elegirCliente) co_return;
    const std::optional<Cliente> c = co_await entorno_.elegirCliente();
    // The budget is checked after the wait, and closing the dialog without a choice leaves the
    // client as it was.
    if (!yo || !c || !presupuesto_) co_return;
    cliente_ = c;
    aplicar(conDatos(*presupuesto_), Alcance::todo);
}

void EditorPresupuestoControlador::quitarCliente() {
    if (!presupuesto_) return;
    cliente_.reset();
    // The client is cleared after conDatos(), not before: with no chosen client, conDatos() copies
    // the stored one from its base.
    PresupuestoCapitulado p = conDatos(*presupuesto_);
    p.clienteId.reset();
    p.clienteNombre.reset();
    aplicar(std::move(p), Alcance::todo);
}

// --- chapters and items ---------------------------------------------------------------------

void EditorPresupuestoControlador::agregarCapitulo() {
    if (!presupuesto_) return;
    PresupuestoCapitulado p = *presupuesto_;
    const Capitulo c = presupuestos::nuevoCapitulo(p);
    // Marked as open before the change is signalled, so the new chapter first appears expanded.
    expandidos_.insert(c.id);
    p.capitulos.push_back(c);
    aplicar(conDatos(p), Alcance::todo);
}

void EditorPresupuestoControlador::alternarExpandido(const std::string &capituloId) {
    // erase() returns 0 when the id was not there, and then it is inserted. This is view state
    // only, so it is signalled directly and never reaches the saver.
    if (!expandidos_.erase(capituloId)) expandidos_.insert(capituloId);
    Q_EMIT cambiado(Alcance::todo);
}

void EditorPresupuestoControlador::tituloCapitulo(const std::string &capituloId,
                                                  const QString &texto) {
    std::optional<Capitulo> c = capitulo(capituloId);
    if (!c) return;
    Capitulo::Cambios cambios;
    cambios.titulo = texto.toStdString();
    aplicar(conDatos(presupuestos::conCapitulo(*presupuesto_, c->copyWith(cambios))),
            Alcance::textos);
}

// The id is taken by value because the coroutine can outlive the caller's string while the
// question is open.
QCoro::Task<void> EditorPresupuestoControlador::borrarCapitulo(std::string capituloId) {
    QPointer<EditorPresupuestoControlador> yo(this);
    std::optional<Capitulo> c = capitulo(capituloId);
    if (!c) co_return;
    const QStringList facturas = presupuestos::facturasDe(*c);
    // A chapter without invoiced items is deleted at once. With them, a missing confirmar counts
    // as a no.
    if (!facturas.isEmpty()) {
        if (!entorno_.confirmar) co_return;
        const QString texto =
            QStringLiteral("«%1» tiene partidas facturadas en %2. Las facturas se conservan tal "
                           "como están; el presupuesto dejará de mostrar esas partidas.")
                .arg(QString::fromStdString(c->titulo), facturas.join(QStringLiteral(", ")));
        const bool si = co_await entorno_.confirmar(QStringLiteral("¿Eliminar el capítulo?"), texto,
                                                    QStringLiteral("Eliminar"));
        if (!yo || !si || !presupuesto_) co_return;
    }
    expandidos_.erase(capituloId);
    // Removes the chapter from the budget as it is after the answer, so edits made while the
    // question was open are not lost.
    aplicar(conDatos(presupuestos::sinCapitulo(*presupuesto_, capituloId)), Alcance::todo);
}

QCoro::Task<void> EditorPresupuestoControlador::dialogoPartida(std::string capituloId,
                                                               std::optional<Partida> partida) {
    QPointer<EditorPresupuestoControlador> yo(this);
    if (!entorno_.dialogoPartida) co_return;
    // An invoiced item keeps what its invoice says.
    if (partida && !ProcesoFacturaParcial::facturable(*partida)) co_return;
    const std::optional<Partida> r = co_await entorno_.dialogoPartida(partida);
    if (!yo || !r) co_return;
    // The chapter is looked up again after the dialog, as it may have changed or been deleted
    // meanwhile; if it is gone, the item is dropped.
    const std::optional<Capitulo> c = capitulo(capituloId);
    if (!c) co_return;
    aplicar(conDatos(presupuestos::conCapitulo(*presupuesto_, presupuestos::conPartida(*c, *r))),
            Alcance::todo);
}

void EditorPresupuestoControlador::borrarPartida(const std::string &capituloId,
                                                 const std::string &partidaId) {
    const std::optional<Capitulo> c = capitulo(capituloId);
    if (!c) return;
    for (const Partida &p : c->partidas)
        if (p.id == partidaId && !ProcesoFacturaParcial::facturable(p)) return;
    aplicar(
        conDatos(presupuestos::conCapitulo(*presupuesto_, presupuestos::sinPartida(*c, partidaId))),
        Alcance::todo);
}

// Replaces the chapter's whole item list, so `partidas` must hold every item that is to remain,
// not just those with a new price.
void EditorPresupuestoControlador::preciosCapitulo(const std::string &capituloId,
                                                   std::vector<Partida> partidas) {
    const std::optional<Capitulo> c = capitulo(capituloId);
    if (!c) return;
    Capitulo::Cambios cambios;
    cambios.partidas = std::move(partidas);
    aplicar(conDatos(presupuestos::conCapitulo(*presupuesto_, c->copyWith(cambios))),
            Alcance::todo);
}

// --- invoicing ------------------------------------------------------------------------------

void EditorPresupuestoControlador::alternarModoFacturacion() {
    modoFacturacion_ = !modoFacturacion_;
    // Leaving the mode forgets the marks, so entering it again starts with nothing selected.
    if (!modoFacturacion_) seleccion_.clear();
    Q_EMIT cambiado(Alcance::todo);
}

void EditorPresupuestoControlador::alternarPartida(const std::string &partidaId) {
    // Marks exist only within the invoicing mode, and items that cannot be invoiced are refused
    // below.
    if (!modoFacturacion_ || !presupuesto_) return;
    for (const Capitulo &c : presupuesto_->capitulos)
        for (const Partida &p : c.partidas)
            if (p.id == partidaId && !ProcesoFacturaParcial::facturable(p)) return;
    if (!seleccion_.erase(partidaId)) seleccion_.insert(partidaId);
    Q_EMIT cambiado(Alcance::todo);
}

void EditorPresupuestoControlador::alternarCapitulo(const std::string &capituloId) {
    const std::optional<Capitulo> c = capitulo(capituloId);
    if (!modoFacturacion_ || !c) return;
    presupuestos::alternarCapitulo(*c, seleccion_);
    Q_EMIT cambiado(Alcance::todo);
}

// Runs in stages: filter the selected items, find the client, ask in the dialog, run the process,
// then settle the budget. State read before a wait may be out of date after it, so the conditions
// are tested again each time.
QCoro::Task<void> EditorPresupuestoControlador::crearFactura() {
    QPointer<EditorPresupuestoControlador> yo(this);
    if (!presupuesto_ || facturando_ || !entorno_.dialogoFacturar) co_return;
    std::vector<Partida> partidas;
    for (const Partida &p : ProcesoFacturaParcial::seleccionadas(*presupuesto_, seleccion_))
        if (ProcesoFacturaParcial::facturable(p)) partidas.push_back(p);
    if (partidas.empty()) co_return;
    // The budget's own client is the invoice's, as stored, when none was picked here.
    if (!cliente_ && presupuesto_->clienteId) {
        std::optional<Cliente> guardado;
        QString error;
        try {
            ClienteRepository clientes = repos_.clientes(sesion_.empresaId.value());
            guardado = co_await clientes.buscarPorId(*presupuesto_->clienteId);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!yo || !presupuesto_) co_return;
        if (!error.isEmpty()) {
            // Not invoiced without it: the invoice would go to whoever is picked instead.
            qCWarning(lcInformes).noquote()
                << "No se pudo leer el cliente del presupuesto:" << error;
            avisar(QStringLiteral("No se pudo leer el cliente del presupuesto: ") + error, true);
            co_return;
        }
        // The client is tested again because one may have been picked during the lookup. A stored
        // client that is no longer found leaves the dialog without a proposed one.
        if (!cliente_ && guardado) cliente_ = std::move(guardado);
    }
    const std::optional<Facturacion> f = co_await entorno_.dialogoFacturar(partidas, cliente_);
    // facturando_ is tested a second time because it is set only after the dialog, so two calls
    // could both have passed the first test.
    if (!yo || !f || !presupuesto_ || facturando_) co_return;

    facturando_ = true;
    Q_EMIT cambiado(Alcance::todo);
    ProcesoFacturaParcial proceso(repos_.documentos(sesion_.empresaId.value()),
                                  guardarPor(guardado_));
    std::optional<ProcesoFacturaParcial::Resultado> r;
    std::optional<PresupuestoCapitulado> queda;
    QString error;
    // Remembers how many reloads there had been. If it was 2 and desfases_ is 3 after the wait,
    // presupuesto_ was replaced and the state from this work must not be applied over it.
    const int desfases = desfases_;
    try {
        r = co_await proceso.facturar(conDatos(*presupuesto_), seleccion_, f->cliente, f->iva);
    } catch (const ProcesoFacturaParcial::Fallo &e) {
        // This failure carries the budget as the work left it, which the general handler below has
        // no access to.
        error = QString::fromUtf8(e.what());
        queda = e.presupuesto;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    // Cleared before any of the signals below, so that the view does not stay busy after a
    // failure.
    facturando_ = false;
    if (!r) {
        // The state the work left is the newest one to store, unless the budget was
        // found changed on another device meanwhile: then the stored one is loaded.
        if (queda && desfases == desfases_) aplicar(conDatos(*queda), Alcance::todo);
        if (desfases != desfases_)
            error = QStringLiteral("el presupuesto se ha modificado en otro dispositivo y se ha "
                                   "cargado la versión más reciente");
        avisar(QStringLiteral("Error al crear la factura: ") + error, true);
        // Sent even though aplicar() may already have signalled: it is not called on every
        // failure, and the end of facturando_ must be shown in all of them.
        Q_EMIT cambiado(Alcance::todo);
        co_return;
    }
    // Set directly rather than through aplicar(): the process saves through guardarPor(), so no
    // further change is queued here.
    presupuesto_ = r->presupuesto;
    modoFacturacion_ = false;
    seleccion_.clear();
    Q_EMIT cambiado(Alcance::todo);
    const QString numero = QString::fromStdString(r->factura.numero);
    if (!r->marcasGuardadas) {
        // Notes the saver's current version as the one carrying the marks. marcasPendientes()
        // stays true until it is stored, and that makes volver() ask before leaving.
        versionMarcas_ = guardado_ ? guardado_->version() : 0;
        // marcasPendientes() has just changed without the saver saying anything, so the signal is
        // sent by hand.
        Q_EMIT guardadoCambiado();
        avisar(QStringLiteral("La factura %1 está creada, pero las partidas aún no se han marcado "
                              "en el presupuesto: se sigue intentando guardar.")
                   .arg(numero),
               true);
        co_return;
    }
    if (entorno_.push)
        entorno_.push(rutas::con(rutas::kDocumento, QString::fromStdString(r->factura.id)));
}

// --- export, leaving, saving ------------------------------------------------------------

QCoro::Task<void> EditorPresupuestoControlador::exportarBc3() {
    QPointer<EditorPresupuestoControlador> yo(this);
    if (!presupuesto_ || !entorno_.elegirRutaBc3) co_return;
    // A copy taken now: the file holds the budget as it was when the export began, even if it is
    // edited while the save dialog is open.
    const PresupuestoCapitulado p = conDatos(*presupuesto_);
    const TransliteracionBc3::Resultado cod =
        TransliteracionBc3::codificar(Bc3Exporter::exportar(p));
    // Encoding comes before the save dialog, so text that cannot be encoded is reported without
    // asking for a path first.
    if (!cod.bytes) {
        avisar(cod.error(), true);
        co_return;
    }
    const std::optional<QString> ruta =
        co_await entorno_.elegirRutaBc3(presupuestos::nombreArchivoBc3(p));
    if (!yo || !ruta || ruta->isEmpty()) co_return;
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // export leaves an earlier file of that name untouched.
    QSaveFile archivo(rutaExportacion(*ruta, QStringLiteral("bc3")));
    // The steps stop at the first failure, and a write shorter than the whole content counts as
    // one, so a cut file is not committed.
    const bool escrito = archivo.open(QIODevice::WriteOnly) &&
                         archivo.write(*cod.bytes) == cod.bytes->size() && archivo.commit();
    if (!escrito) {
        avisar(QStringLiteral("No se pudo guardar el fichero BC3: ") + archivo.errorString(), true);
        co_return;
    }
    // The notice names the path actually written, as returned by rutaExportacion(), not the one
    // picked in the dialog.
    const QString escrita = archivo.fileName();
    const QString texto = QStringLiteral("Fichero BC3 exportado correctamente en ") +
                          QDir::toNativeSeparators(escrita);
    if (entorno_.avisarArchivo)
        entorno_.avisarArchivo(texto, escrita);
    else
        avisar(texto, false);
}

QCoro::Task<void> EditorPresupuestoControlador::volver() {
    QPointer<EditorPresupuestoControlador> yo(this);
    if (marcasPendientes()) {
        // While marks are pending, leaving needs an explicit yes, so without a way to ask the
        // editor stays open.
        if (!entorno_.confirmar) co_return;
        const bool salir = co_await entorno_.confirmar(
            QStringLiteral("Partidas facturadas sin guardar"),
            QStringLiteral("La factura está creada, pero el presupuesto aún no ha guardado qué "
                           "partidas se facturaron. Se seguirá intentando mientras Quexal esté "
                           "abierto, y se completará al volver a abrir el presupuesto."),
            QStringLiteral("Salir"));
        if (!yo || !salir) co_return;
    }
    if (entorno_.volver) entorno_.volver(QString(rutas::kGestionPresupuestosCapitulados));
}

void EditorPresupuestoControlador::reintentarGuardado() {
    if (guardado_) guardado_->reintentar();
}

}  // namespace qx
