/*
 * Runs the document editor without drawing anything: it keeps the form in plain fields, checks and
 * stores them through repositories, and tells the screen by signals what to redraw. iniciar()
 * opens an empty form for editing or loads a stored document; guardar() then sends the form to
 * crearNuevo() or actualizarExistente(). Two states live side by side: the form fields, and
 * documento_ with clienteRecordado_, the stored state that cancelling returns to. The actions are
 * coroutines that can resume after the controller is gone, so those that touch it after a wait
 * hold a QPointer, yo, and check it first. guardando_ is raised around saves and conversions and
 * must fall again on every path that leaves the editor alive.
 */
#include "features/documentos/editor_documento_controlador.h"

#include "core/util/dinero.h"
#include "core/util/json.h"
#include "core/util/tareas.h"
#include "shared/models/etiquetas_documento.h"
#include "shared/models/medio_pago.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <exception>
#include <stdexcept>

namespace qx {

namespace {

using documentos::rutaLista;

// Milliseconds sent with the aviso signal: 6000 for a failed save or conversion, 2000 for "Cambios
// guardados", 4000 for delete and print notices.
constexpr int kAvisoError = 6000;
constexpr int kAvisoCorto = 2000;
constexpr int kAvisoNormal = 4000;
// How long a save waits for the first list of series before numbering without one.
constexpr int kEsperaSeriesMs = 10000;

// Turns a form text into a stored one: the ends are trimmed and a blank becomes none, so "  " is
// stored as no value and " a " as "a".
std::optional<std::string> textoOpcional(const QString &s) {
    const QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

// The way back from textoOpcional(): a missing text fills the form field with an empty string,
// which would be stored as none again.
QString textoDe(const std::optional<std::string> &s) {
    return s ? QString::fromStdString(*s) : QString();
}

// what() is read as UTF-8, which matches the messages thrown here, built from UTF-8 literals and
// toStdString().
QString textoError(const std::exception &e) { return QString::fromUtf8(e.what()); }

// Waits without blocking the thread: the event loop keeps running, so data can arrive meanwhile.
// The timer lives in the coroutine's frame and so lasts until the wait ends.
QCoro::Task<void> pausa(int ms) {
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

}  // namespace

// Builds an empty form dated now and reads no document; that waits for iniciar(). An id makes it
// an editor of a stored document, no id one of a new document.
EditorDocumentoControlador::EditorDocumentoControlador(Repositorios &repos, Sesion &sesion,
                                                       std::optional<TipoDocumento> tipo,
                                                       std::optional<std::string> id,
                                                       Entorno entorno, QObject *parent)
    : QObject(parent), repos_(repos), sesion_(sesion), tipoPedido_(tipo), id_(std::move(id)),
      entorno_(std::move(entorno)), fechaDocumento_(QDateTime::currentDateTime()),
      fechaCobro_(QDateTime::currentDateTime()) {
    const std::string empresa = sesion_.empresaId.value();
    // The series are requested at once so that the list has time to arrive before the first save.
    // Without a company series_ stays null, and resolverSerie() then answers none.
    if (!empresa.empty()) series_ = repos_.series(empresa).stream();
}

EditorDocumentoControlador::~EditorDocumentoControlador() = default;

// Built anew for the company of the session at the time of the call. The coroutines keep the
// result in a local, so it lasts through their waits even if the controller does not.
DocumentoRepository EditorDocumentoControlador::repoDocumentos() const {
    return repos_.documentos(sesion_.empresaId.value());
}

ClienteRepository EditorDocumentoControlador::repoClientes() const {
    return repos_.clientes(sesion_.empresaId.value());
}

void EditorDocumentoControlador::iniciar() {
    // A new document is in edit from the start; a stored one opens for reading until
    // empezarEdicion().
    editando_ = esNuevo();
    if (esNuevo()) {
        const auto metodos = metodosHabilitados();
        if (!metodos.empty() && metodos.front() != metodoCobro_) elegirMetodo(metodos.front());
        // Taken after the default payment method is set. Taken before it, the untouched form would
        // already count as changed and hayCambios() would answer true.
        huellaAlEditar_ = huella();
        Q_EMIT cambiado();
        return;
    }
    // Nobody awaits this load: its result reaches the screen through carga_ and cambiado.
    sinEsperar(cargar());
}

TipoDocumento EditorDocumentoControlador::tipo() const {
    // The stored document's own type wins over the one asked for. Until it is loaded, the
    // requested type stands in, or an invoice if none was given.
    if (documento_) return documento_->tipo;
    return tipoPedido_.value_or(TipoDocumento::factura);
}

bool EditorDocumentoControlador::valido() const {
    // A technical report may be stored without lines; the other types need at least one. The save
    // paths dereference cliente_ relying on this check in guardar().
    return cliente_.has_value() && (!lineas_.empty() || tipo() == TipoDocumento::informeTecnico);
}

std::vector<std::string> EditorDocumentoControlador::metodosHabilitados() const {
    std::vector<std::string> r;
    for (MedioPago m : sesion_.tenantConfig.value().mediosOfrecidos()) r.push_back(m.claveTexto());
    return r;
}

void EditorDocumentoControlador::avisar(const QString &texto, TipoAviso tipo, int ms) {
    Q_EMIT aviso(texto, tipo, ms);
}

void EditorDocumentoControlador::falloAlGuardar(const std::exception &e) {
    // The flag falls before the signal, so a screen that reads guardando() while repainting finds
    // the form free again. editando_ and the fields stay as they are, and nothing typed is lost.
    guardando_ = false;
    Q_EMIT cambiado();
    avisar(QStringLiteral("Error al guardar: ") + textoError(e), TipoAviso::error, kAvisoError);
}

// --- loading ---------------------------------------------------------------------------

void EditorDocumentoControlador::rellenarCobro(const Documento &d) {
    estadoCobro_ = d.estadoCobro;
    metodoCobro_ = d.metodoCobro.value_or("efectivo");
    fechaCobro_ = d.fechaCobro.value_or(QDateTime::currentDateTime());
    // With nothing collected yet the whole total is proposed: collected 0 of 121 shows 121,
    // collected 50 of 121 shows 50.
    importeCobrado_ = formatearNumero(d.montoCobrado > 0 ? d.montoCobrado : d.total);
}

// Overwrites the form with a document's data; used on loading, on cancelling and when a new
// invoice is stored but its collection fails. The client is not touched: callers that need it back
// set cliente_ themselves.
void EditorDocumentoControlador::rellenarDesde(const Documento &d) {
    fechaDocumento_ = d.fecha;
    fechaVencimiento_ = d.fechaVencimiento;
    observaciones = textoDe(d.observaciones);
    condiciones = textoDe(d.condiciones);
    diagnostico = textoDe(d.diagnostico);
    estadoEquipo = textoDe(d.estadoEquipo);
    trabajoRealizado = textoDe(d.trabajoRealizado);
    // Without emptying the list first, cancelling an edit would append the stored lines to the
    // edited ones.
    lineas_.clear();
    for (const LineaDocumento &l : d.lineas) lineas_.push_back(LineaEditable::desdeLinea(l));
    rellenarCobro(d);
}

QCoro::Task<void> EditorDocumentoControlador::cargar() {
    QPointer<EditorDocumentoControlador> yo(this);
    if (!id_) co_return;
    carga_ = Carga::cargando;
    Q_EMIT cambiado();
    DocumentoRepository docs = repoDocumentos();
    ClienteRepository clientes = repoClientes();
    // Both results stay in locals until the two reads are over, so a failure in the second one
    // does not leave a document without its client in the editor.
    std::optional<Documento> doc;
    std::optional<Cliente> cliente;
    try {
        doc = co_await docs.buscarPorId(*id_);
        // A document without a client id is still loaded; cliente_ then stays empty and valido()
        // refuses to save until one is chosen.
        if (doc && !doc->clienteId.empty()) cliente = co_await clientes.buscarPorId(doc->clienteId);
    } catch (const std::exception &e) {
        if (!yo) co_return;
        carga_ = Carga::error;
        errorCarga_ = textoError(e);
        Q_EMIT cambiado();
        co_return;
    }
    if (!yo) co_return;
    if (!doc) {
        carga_ = Carga::noEncontrado;
        Q_EMIT cambiado();
        co_return;
    }
    documento_ = doc;
    cliente_ = cliente;
    // The client to return to on cancel, kept apart because elegirCliente() replaces cliente_.
    clienteRecordado_ = cliente;
    rellenarDesde(*doc);
    carga_ = Carga::lista;
    Q_EMIT cambiado();
}

// --- form ------------------------------------------------------------------------------

std::string EditorDocumentoControlador::huella() const {
    // Serialises the form so that two states can be compared as strings. A field that is left out
    // here can change without hayCambios() noticing, so a new editable field has to be added.
    Json j = Json::object();
    j["cliente"] = cliente_ ? cliente_->id : std::string();
    Json lineas = Json::array();
    for (const LineaEditable &l : lineas_)
        lineas.push_back(Json::array({l.productoId, l.nombre, l.descripcion.value_or(""), l.precio,
                                      l.cantidad, l.descuento, l.iva, l.unidad}));
    j["lineas"] = std::move(lineas);
    j["textos"] = Json::array({observaciones.toStdString(), condiciones.toStdString(),
                               diagnostico.toStdString(), estadoEquipo.toStdString(),
                               trabajoRealizado.toStdString()});
    // The ISO format stops at seconds, so a difference in milliseconds alone does not count as a
    // change.
    j["cobro"] = Json::array({int(estadoCobro_), metodoCobro_, importeCobrado_.toStdString(),
                              fechaCobro_.toString(Qt::ISODate).toStdString()});
    return j.dump();
}

bool EditorDocumentoControlador::hayCambios() const {
    // Compares contents, not keystrokes: a quantity changed from 1 to 2 and back to 1 leaves no
    // changes. Outside an edit the answer is no.
    return editando_ && huella() != huellaAlEditar_;
}

QCoro::Task<bool> EditorDocumentoControlador::guardarAlSalir() {
    QPointer<EditorDocumentoControlador> yo(this);
    co_await guardar();
    // guardar() returns nothing, so success is read from editando_: a refused, cancelled or failed
    // save leaves it true. It is also false when a new invoice was stored but its collection
    // failed, since the document itself exists. If the editor is gone the answer is no.
    co_return yo && !editando_;
}

void EditorDocumentoControlador::empezarEdicion() {
    // Blocked documents stay read-only, and a new one is already in edit. In these cases the call
    // does nothing.
    if (esNuevo() || !documento_ || bloqueado()) return;
    editando_ = true;
    huellaAlEditar_ = huella();
    Q_EMIT cambiado();
}

void EditorDocumentoControlador::volverOCancelar() {
    // A new document has no stored state to fall back to, so cancelling leaves the page; a stored
    // one under edit only drops its changes and stays open.
    if (esNuevo()) {
        if (entorno_.volver) entorno_.volver(rutaLista(tipo()));
        return;
    }
    if (editando_ && documento_) {
        // Cancel: back to what was loaded or last stored.
        rellenarDesde(*documento_);
        // rellenarDesde() leaves the client alone, so it is restored here; otherwise the cancelled
        // choice would remain on screen.
        cliente_ = clienteRecordado_;
        editando_ = false;
        Q_EMIT cambiado();
        return;
    }
    if (entorno_.volver) entorno_.volver(rutaLista(tipo()));
}

void EditorDocumentoControlador::elegirCliente(Cliente cliente) {
    cliente_ = std::move(cliente);
    Q_EMIT cambiado();
}

void EditorDocumentoControlador::elegirMetodo(const std::string &metodo) {
    metodoCobro_ = metodo;
    Q_EMIT cambiado();
}

void EditorDocumentoControlador::elegirEstadoCobro(EstadoCobro estado) {
    estadoCobro_ = estado;
    // The total as it is now. Later line changes do not refresh the amount field; for a fully
    // collected new invoice crearNuevo() replaces the amount with the stored total anyway.
    const double total = totales().total;
    if (estado == EstadoCobro::cobrado)
        importeCobrado_ = formatearNumero(total);
    else if (estado != EstadoCobro::pendiente && importeCobrado_.trimmed().isEmpty())
        importeCobrado_ = formatearNumero(total);
    Q_EMIT cambiado();
}

void EditorDocumentoControlador::elegirFechaCobro(const QDateTime &fecha) {
    fechaCobro_ = fecha;
    Q_EMIT cambiado();
}

void EditorDocumentoControlador::anadirLinea(LineaEditable linea) {
    lineas_.push_back(std::move(linea));
    Q_EMIT cambiado();
}

void EditorDocumentoControlador::quitarLinea(int i) {
    if (i < 0 || i >= int(lineas_.size())) return;
    lineas_.erase(lineas_.begin() + i);
    Q_EMIT cambiado();
}

void EditorDocumentoControlador::setCantidad(int i, double v) {
    if (i < 0 || i >= int(lineas_.size())) return;
    lineas_[i].cantidad = v;
    Q_EMIT totalesCambiados();
}

void EditorDocumentoControlador::setPrecio(int i, double v, std::optional<double> bruto) {
    if (i < 0 || i >= int(lineas_.size())) return;
    lineas_[i].precio = v;
    // A line that carries no gross price does not gain one here. With 121 carried at 21 %, typing
    // a gross 242 (v = 200) keeps 242, while typing a net 150 empties it; from then on a typed
    // gross is no longer carried either.
    if (lineas_[i].precioConIva) lineas_[i].precioConIva = bruto;
    Q_EMIT totalesCambiados();
}

void EditorDocumentoControlador::setDescripcion(int i, std::optional<std::string> texto) {
    if (i < 0 || i >= int(lineas_.size())) return;
    // No signal goes out, as no amount depends on this text; huella() still picks it up the next
    // time it is computed.
    lineas_[i].descripcion = std::move(texto);
}

void EditorDocumentoControlador::setIva(int i, double iva) {
    if (i < 0 || i >= int(lineas_.size())) return;
    // A new rate keeps the net price: the carried price with VAT no longer holds.
    if (lineas_[i].iva != iva) lineas_[i].precioConIva.reset();
    lineas_[i].iva = iva;
    Q_EMIT totalesCambiados();
}

void EditorDocumentoControlador::setNombre(int i, std::string nombre) {
    if (i < 0 || i >= int(lineas_.size())) return;
    lineas_[i].nombre = std::move(nombre);
}

// --- saving ----------------------------------------------------------------------------

QCoro::Task<std::optional<SerieFact>> EditorDocumentoControlador::resolverSerie(bool *cancelado) {
    // Three outcomes: a series; none with *cancelado false, which means storing without a series;
    // none with *cancelado true, which means not storing at all. The pointer refers to a local of
    // the awaiting caller.
    QPointer<EditorDocumentoControlador> yo(this);
    *cancelado = false;
    // Reads the list afresh at each call and through `this`, so after a wait it may run only once
    // yo has been checked.
    auto candidatas = [this] {
        if (!series_ || !series_->estado.value().valor) return std::vector<SerieFact>{};
        return documentos::seriesDelTipo(*series_->estado.value().valor, tipo());
    };
    std::vector<SerieFact> c = candidatas();
    // The list has not arrived yet: wait for it (a failed or endless wait means none).
    for (int esperado = 0;
         c.empty() && series_ && series_->estado.value().cargando && esperado < kEsperaSeriesMs;
         esperado += 25) {
        // Steps of 25 ms make at most 400 rounds for the 10000 ms limit. The loop ends earlier
        // when the list brings a series of this type or stops loading.
        co_await pausa(25);
        // *cancelado stays false here, so the caller has to check its own yo as well before going
        // on.
        if (!yo) co_return std::nullopt;
        c = candidatas();
    }
    if (c.empty()) co_return std::nullopt;
    if (c.size() == 1) co_return c.front();
    // With several series and nobody to ask, the save is called off instead of taking one of them
    // unasked.
    if (!entorno_.elegirSerie) {
        *cancelado = true;
        co_return std::nullopt;
    }
    auto pregunta = entorno_.elegirSerie(c);
    std::optional<SerieFact> elegida = co_await std::move(pregunta);
    if (!yo) {
        *cancelado = true;
        co_return std::nullopt;
    }
    if (!elegida) *cancelado = true;
    co_return elegida;
}

QCoro::Task<void> EditorDocumentoControlador::guardar() {
    // Also turns away a call made while a store is under way. A stored document that is not in
    // edit falls through below without writing anything.
    if (!valido() || guardando_) co_return;
    if (!esNuevo()) {
        if (documento_ && editando_) co_await actualizarExistente();
        co_return;
    }
    co_await crearNuevo();
}

void EditorDocumentoControlador::terminarNuevo() {
    // The last step after creating or deleting: nothing of the editor is used after volver, which
    // may close it.
    if (entorno_.volver) entorno_.volver(rutaLista(tipo()));
}

// Creates in a fixed order: check the collection, settle the series, store the document, adopt it
// as the editor's own, record the collection. The document and its collection are two separate
// writes, so the second can fail with the first already stored.
QCoro::Task<void> EditorDocumentoControlador::crearNuevo() {
    QPointer<EditorDocumentoControlador> yo(this);
    const TipoDocumento t = tipo();
    // The collection a new invoice will record, checked before anything is stored.
    std::optional<documentos::Cobro> cobro;
    // Other document types and pending invoices skip the check and the second write.
    if (t == TipoDocumento::factura && estadoCobro_ != EstadoCobro::pendiente) {
        const documentos::ValidacionCobro v = documentos::validarCobro(
            estadoCobro_, importeCobrado_, totales().total, fechaCobro_, metodoCobro_);
        if (!v.cobro) {
            avisar(QStringLiteral("Error al guardar: ") + v.error, TipoAviso::error, kAvisoError);
            co_return;
        }
        cobro = v.cobro;
    }

    bool cancelado = false;
    std::optional<SerieFact> serie = co_await resolverSerie(&cancelado);
    if (!yo || cancelado) co_return;

    // Raised only once the series is settled, so a cancelled question returns with no flag to take
    // back.
    guardando_ = true;
    Q_EMIT cambiado();
    DocumentoRepository docs = repoDocumentos();
    std::vector<LineaDocumento> lineas;
    for (const LineaEditable &l : lineas_) lineas.push_back(l.aLinea());
    DocumentoRepository::Opciones o;
    o.serie = serie;
    o.fechaVencimiento = fechaVencimiento_;
    o.condiciones = textoOpcional(condiciones);
    o.diagnostico = textoOpcional(diagnostico);
    o.estadoEquipo = textoOpcional(estadoEquipo);
    o.trabajoRealizado = textoOpcional(trabajoRealizado);
    o.metodoPago = metodoCobro_;
    Cliente cliente = *cliente_;
    std::optional<std::string> obs = textoOpcional(observaciones);
    Documento creado;
    try {
        creado = co_await docs.crear(std::move(cliente), std::move(lineas), std::move(obs), t,
                                     std::move(o));
    } catch (const std::exception &e) {
        if (yo) falloAlGuardar(e);
        co_return;
    }
    if (!yo) co_return;

    // From here on the editor stands on the stored document: saving again never
    // creates a second one.
    id_ = creado.id;
    documento_ = creado;
    clienteRecordado_ = cliente_;
    fechaDocumento_ = creado.fecha;

    if (cobro) {
        // "Cobrado" records the total of the document as created, not the amount typed; other
        // states keep the validated amount.
        if (cobro->estado == EstadoCobro::cobrado) cobro->importe = creado.total;
        try {
            co_await docs.marcarCobro(creado.id, cobro->estado, cobro->fecha, cobro->metodo,
                                      cobro->importe);
        } catch (const std::exception &e) {
            if (!yo) co_return;
            guardando_ = false;
            editando_ = false;
            // The form goes back to the invoice as created, so it does not show a collection that
            // was not recorded. With id_ already set, the invoice is now an existing document.
            rellenarDesde(creado);
            Q_EMIT cambiado();
            avisar(QStringLiteral("Error al guardar: la factura %1 quedó guardada como pendiente, "
                                  "pero no se pudo registrar el cobro: %2")
                       .arg(QString::fromStdString(creado.numero), textoError(e)),
                   TipoAviso::error, kAvisoError);
            co_return;
        }
        if (!yo) co_return;
        // creado dates from before the collection was recorded, so its four values are copied in
        // by hand instead of reading the document again.
        documento_->estadoCobro = cobro->estado;
        documento_->montoCobrado = cobro->importe;
        documento_->fechaCobro = cobro->fecha;
        documento_->metodoCobro = cobro->metodo;
    }
    guardando_ = false;
    editando_ = false;
    Q_EMIT cambiado();
    terminarNuevo();
}

QCoro::Task<void> EditorDocumentoControlador::actualizarExistente() {
    QPointer<EditorDocumentoControlador> yo(this);
    const Documento &actual = *documento_;
    // Starts from a copy of the stored document, so what the form does not hold, such as the
    // number, keeps its stored value. documento_ itself stays untouched until the write succeeds.
    Documento n = actual;
    std::vector<LineaDocumento> lineas;
    for (const LineaEditable &l : lineas_) lineas.push_back(l.aLinea());
    // Totals come from the same converted lines that are stored, so the two agree.
    const Documento::Totales tot = Documento::calcularTotales(lineas);
    n.tipo = tipo();
    n.fechaVencimiento = fechaVencimiento_;
    // The client's details are copied into the document, not just the id; saving therefore
    // refreshes them from the client now held by the editor.
    const Cliente &c = *cliente_;
    n.clienteId = c.id;
    n.clienteNombre = c.nombre;
    n.clienteNif = c.nif;
    n.clienteEmail = c.email;
    n.clienteTelefono = c.telefono;
    n.clienteNombreComercial =
        c.nombreComercial && !c.nombreComercial->empty() ? c.nombreComercial : std::nullopt;
    const std::string dir = DocumentoRepository::direccionCompleta(c);
    n.clienteDireccion = dir.empty() ? std::nullopt : std::optional<std::string>(dir);
    n.lineas = lineas;
    n.subtotal = tot.subtotal;
    n.totalIva = tot.totalIva;
    n.total = tot.total;
    n.observaciones = textoOpcional(observaciones);
    n.condiciones = textoOpcional(condiciones);
    n.diagnostico = textoOpcional(diagnostico);
    n.estadoEquipo = textoOpcional(estadoEquipo);
    n.trabajoRealizado = textoOpcional(trabajoRealizado);
    if (n.tipo == TipoDocumento::factura) {
        n.metodoCobro = metodoCobro_;
        // If either the form or the stored invoice says "devuelta", the stored state, amount and
        // date stay as they were; only the payment method is taken from the form.
        if (estadoCobro_ != EstadoCobro::devuelta && actual.estadoCobro != EstadoCobro::devuelta) {
            const documentos::ValidacionCobro v = documentos::validarCobro(
                estadoCobro_, importeCobrado_, n.total, fechaCobro_, metodoCobro_);
            // A refusal leaves before guardando_ is raised and before anything is written, with
            // the edit still open.
            if (!v.cobro) {
                avisar(QStringLiteral("Error al guardar: ") + v.error, TipoAviso::error,
                       kAvisoError);
                co_return;
            }
            n.estadoCobro = v.cobro->estado;
            n.montoCobrado = v.cobro->importe;
            n.fechaCobro = v.cobro->fecha;
        }
    }

    guardando_ = true;
    Q_EMIT cambiado();
    DocumentoRepository docs = repoDocumentos();
    // A second copy, because the write consumes it while n is still needed to become documento_
    // afterwards.
    Documento escrito = n;
    try {
        co_await docs.actualizar(std::move(escrito));
    } catch (const std::exception &e) {
        if (yo) falloAlGuardar(e);
        co_return;
    }
    if (!yo) co_return;
    documento_ = n;
    clienteRecordado_ = cliente_;
    editando_ = false;
    guardando_ = false;
    Q_EMIT cambiado();
    avisar(QStringLiteral("Cambios guardados"), TipoAviso::normal, kAvisoCorto);
}

// --- conversion, deletion, printing ----------------------------------------------------

QCoro::Task<void> EditorDocumentoControlador::convertir(TipoDocumento destino) {
    // Converts the stored document, not the form's unsaved lines or texts.
    QPointer<EditorDocumentoControlador> yo(this);
    if (!documento_ || !cliente_ || guardando_) co_return;
    guardando_ = true;
    Q_EMIT cambiado();
    DocumentoRepository docs = repoDocumentos();
    Cliente cliente = *cliente_;
    Documento origen = *documento_;
    // Kept apart because origen is moved into the call and the id is needed afterwards to read the
    // source again.
    const std::string idOrigen = origen.id;
    try {
        co_await docs.convertir(std::move(cliente), std::move(origen), destino);
    } catch (const std::exception &e) {
        if (!yo) co_return;
        guardando_ = false;
        Q_EMIT cambiado();
        avisar(QStringLiteral("Error al convertir documento: ") + textoError(e), TipoAviso::error,
               kAvisoError);
        co_return;
    }
    if (!yo) co_return;
    guardando_ = false;
    Q_EMIT cambiado();
    // Navigation goes first and the source is read again behind it, so a slow or failed reading
    // does not hold the user back.
    if (entorno_.push) entorno_.push(rutaLista(destino));
    std::optional<Documento> releido;
    try {
        releido = co_await docs.buscarPorId(idOrigen);
    } catch (const std::exception &) {
        // The conversion is stored; the next reading of the document shows it.
    }
    if (!yo || !releido) co_return;
    documento_ = releido;
    Q_EMIT cambiado();
}

QCoro::Task<void> EditorDocumentoControlador::eliminar() {
    QPointer<EditorDocumentoControlador> yo(this);
    if (!documento_ || !eliminable()) co_return;
    // A copy, so that the document named in the question is the one deleted even if documento_
    // changes while the user decides.
    const Documento doc = *documento_;
    const QString etiqueta = TipoDocumentoExt::etiqueta(doc.tipo).toLower();
    const QString titulo = QStringLiteral("Eliminar ") + etiqueta;
    const QString texto = QStringLiteral("¿Seguro que quieres eliminar el %1 %2?\n"
                                         "Esta acción no se puede deshacer.")
                              .arg(etiqueta, QString::fromStdString(doc.numero));
    // Without a way to ask, nothing is deleted.
    if (!entorno_.confirmar) co_return;
    auto pregunta = entorno_.confirmar(titulo, texto);
    const bool si = co_await std::move(pregunta);
    if (!yo || !si) co_return;
    // The employee working now, not the one who opened the screen.
    const std::optional<QXUser> empleado = sesion_.usuarioActivo.value();
    // Checked after the answer, since the active employee may have changed while the question was
    // open.
    if (!documentos::rolPuedeEliminar(empleado)) {
        avisar(QStringLiteral("Error al eliminar: tu perfil no permite eliminar documentos."),
               TipoAviso::error, kAvisoNormal);
        co_return;
    }
    DocumentoRepository::Autor autor{empleado->id, empleado->nombreCompleto(),
                                     std::string(nombreUserRole(empleado->rol))};
    DocumentoRepository docs = repoDocumentos();
    try {
        co_await docs.eliminar(doc, std::move(autor));
    } catch (const std::exception &e) {
        if (!yo) co_return;
        avisar(QStringLiteral("Error al eliminar: ") + textoError(e), TipoAviso::error,
               kAvisoNormal);
        co_return;
    }
    if (!yo) co_return;
    terminarNuevo();
}

QCoro::Task<void> EditorDocumentoControlador::imprimir() {
    QPointer<EditorDocumentoControlador> yo(this);
    // What gets printed is the stored document, without edits still in the form.
    if (!documento_) co_return;
    if (!entorno_.imprimir) {
        avisar(QStringLiteral("Error al imprimir: la impresión de documentos aún no está "
                              "disponible en este equipo."),
               TipoAviso::normal, kAvisoNormal);
        co_return;
    }
    QString ruta;
    try {
        auto tarea = entorno_.imprimir(*documento_);
        ruta = co_await std::move(tarea);
    } catch (const std::exception &e) {
        if (!yo) co_return;
        avisar(QStringLiteral("Error al imprimir: ") + textoError(e), TipoAviso::normal,
               kAvisoNormal);
        co_return;
    }
    // An empty path means there is no file to announce, so only a saved PDF raises the signal.
    if (yo && !ruta.isEmpty()) Q_EMIT pdfGuardado(ruta);
}

// Stores a collection at once, apart from the form's own save. It raises no notice and leaves
// guardando_ alone: the caller shows the text in `error`, which may be null but otherwise must
// live until the task ends.
QCoro::Task<bool> EditorDocumentoControlador::registrarCobro(EstadoCobro estado, QString importe,
                                                             QDateTime fecha, std::string metodo,
                                                             QString *error) {
    QPointer<EditorDocumentoControlador> yo(this);
    if (!documento_) co_return false;
    const Documento doc = *documento_;
    // Measured against the stored total, not against lines being edited.
    const documentos::ValidacionCobro v =
        documentos::validarCobro(estado, importe, doc.total, fecha, metodo);
    if (!v.cobro) {
        if (error) *error = v.error;
        co_return false;
    }
    DocumentoRepository docs = repoDocumentos();
    try {
        co_await docs.marcarCobro(doc.id, v.cobro->estado, v.cobro->fecha, v.cobro->metodo,
                                  v.cobro->importe);
    } catch (const std::exception &e) {
        if (error) *error = QStringLiteral("Error al guardar: ") + textoError(e);
        co_return false;
    }
    std::optional<Documento> releido;
    try {
        releido = co_await docs.buscarPorId(doc.id);
    } catch (const std::exception &) {
        // Stored; the editor shows it at the next reading.
    }
    // The answer is true even if the editor closed or the second reading failed, because the
    // collection is already stored. Only the collection fields are refilled; other unsaved edits
    // stay.
    if (yo && releido) {
        documento_ = releido;
        rellenarCobro(*releido);
        Q_EMIT cambiado();
    }
    co_return true;
}

// Bad input and failed writes are thrown, and the exception surfaces where the caller awaits the
// task. After its first wait it uses only locals, so it needs no yo.
QCoro::Task<Cliente>
EditorDocumentoControlador::crearClienteRapido(documentos::DatosClienteRapido datos) {
    if (datos.nombre.trimmed().isEmpty())
        throw std::runtime_error("El nombre del cliente es obligatorio.");
    const QString errNif = documentos::errorNif(datos.nif);
    if (!errNif.isEmpty()) throw std::runtime_error(errNif.toStdString());
    Cliente c = documentos::clienteRapido(datos);
    ClienteRepository clientes = repoClientes();
    Cliente aGuardar = c;
    const std::string idGuardado = co_await clientes.crear(std::move(aGuardar));
    // The same id means a new row was created from c. A different one belongs to a row that
    // already existed, whose stored data may differ from what was typed.
    if (idGuardado == c.id) co_return c;
    // A deleted client came back: hand over the stored row.
    std::optional<Cliente> guardado = co_await clientes.buscarPorId(idGuardado);
    if (guardado) co_return *guardado;
    // If that row cannot be found, the typed data is returned under the stored id, so a document
    // still points at the right client.
    c.id = idGuardado;
    co_return c;
}

// Answers null when the session has no company, so callers must check before using it; otherwise
// they own the flow. An empty search passes no filter, but blanks are handed on as typed.
std::unique_ptr<Flujo<std::vector<Cliente>>>
EditorDocumentoControlador::streamClientes(const QString &busqueda, bool soloProveedores) {
    const std::string empresa = sesion_.empresaId.value();
    if (empresa.empty()) return nullptr;
    std::optional<std::string> texto;
    if (!busqueda.isEmpty()) texto = busqueda.toStdString();
    return repos_.clientes(empresa).streamClientes(texto, soloProveedores);
}

std::unique_ptr<Flujo<std::vector<Producto>>> EditorDocumentoControlador::streamProductos() {
    const std::string empresa = sesion_.empresaId.value();
    // Null without a company, as in streamClientes().
    if (empresa.empty()) return nullptr;
    return repos_.productos(empresa).streamProductos();
}

}  // namespace qx
