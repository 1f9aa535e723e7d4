/*
 * Converts workshop repairs and customer orders between JSON rows and structs, and turns them into
 * chat messages, links, charge lines and calendar entries. Two constant tables hold the stored
 * key, label, colour and active flag of each state; fromRow finds the state by its key, while
 * toRow, the update messages and the activity checks read the same tables back. The message
 * builders share one path: the record's own lines first, then the link from enlaceSeguimiento when
 * there is one, then the closing signature. No function changes shared data, so they can be called
 * in any order.
 */
#include "shared/models/taller.h"

#include "core/util/fechas.h"
#include "core/util/json_lectura.h"

#include <QStringList>
#include <QUrlQuery>

#include <array>

namespace qx {

namespace {

// Indexed by the numeric value of EstadoReparacion, so the rows must stand in the enum's order; a
// state inserted in one place only would shift the key, label and colour of those after it. The
// key is what rows store and can differ from the label: pendientePieza is shown as "En
// reparación".
constexpr std::array<InfoEstadoTaller, 9> kInfoReparacion{{
    {"recepcionado", "Recepcionado", 0xFF0891B2, true},
    {"pendientePresupuesto", "Pdte. presupuesto", 0xFFF59E0B, true},
    {"pendienteAceptacion", "Pdte. aceptar ppto.", 0xFFEA580C, true},
    {"presupuestoAceptado", "Presupuesto aceptado", 0xFF059669, true},
    {"pendientePieza", "En reparación", 0xFF3B82F6, true},
    {"pendienteEntrega", "Pdte. entrega", 0xFF8B5CF6, true},
    {"entregado", "Entregado", 0xFF10B981, false},
    {"cobrado", "Cobrado", 0xFF6B7280, false},
    {"cancelado", "Cancelado", 0xFF6B7280, false},
}};

constexpr std::array<InfoEstadoTaller, 7> kInfoPedido{{
    {"recibido", "Recibido", 0xFF0891B2, true},
    {"pendienteGestion", "Pdte. gestión", 0xFFF59E0B, true},
    {"pendienteCita", "Pdte. cita", 0xFF3B82F6, true},
    {"citaFijada", "Cita fijada", 0xFF8B5CF6, true},
    {"pendienteEntrega", "Pdte. entrega", 0xFFEA580C, true},
    {"completado", "Completado", 0xFF10B981, false},
    {"cancelado", "Cancelado", 0xFF6B7280, false},
}};

// estadoReparacionDe searches only this list, so a state missing here could still be written by
// toRow but would read back as the fallback.
constexpr std::array<EstadoReparacion, 9> kEstadosReparacion{EstadoReparacion::recepcionado,
                                                             EstadoReparacion::pendientePresupuesto,
                                                             EstadoReparacion::pendienteAceptacion,
                                                             EstadoReparacion::presupuestoAceptado,
                                                             EstadoReparacion::pendientePieza,
                                                             EstadoReparacion::pendienteEntrega,
                                                             EstadoReparacion::entregado,
                                                             EstadoReparacion::cobrado,
                                                             EstadoReparacion::cancelado};

constexpr std::array<EstadoPedidoCita, 7> kEstadosPedido{
    EstadoPedidoCita::recibido,         EstadoPedidoCita::pendienteGestion,
    EstadoPedidoCita::pendienteCita,    EstadoPedidoCita::citaFijada,
    EstadoPedidoCita::pendienteEntrega, EstadoPedidoCita::completado,
    EstadoPedidoCita::cancelado};

// The entry date: unreadable or missing reads as now.
QDateTime fechaEntradaTaller(const Json &fila) {
    const auto texto = leerTexto(fila, "fecha_entrada");
    if (texto) {
        if (auto f = leerFechaIso(*texto)) return *f;
    }
    return QDateTime::currentDateTime();
}

// An optional date: text that does not read is none.
std::optional<QDateTime> fechaOpcionalTaller(const Json &fila, std::string_view clave) {
    const auto texto = leerTexto(fila, clave);
    if (!texto) return std::nullopt;
    return leerFechaIso(*texto);
}

// Only an absent optional becomes null; an empty string is written as an empty string.
Json textoONuloTaller(const std::optional<std::string> &v) { return v ? Json(*v) : Json(nullptr); }
Json realONuloTaller(const std::optional<double> &v) { return v ? Json(*v) : Json(nullptr); }
Json fechaLocalONuloTaller(const std::optional<QDateTime> &v) {
    return v ? Json(fechaIsoLocal(*v)) : Json(nullptr);
}

// Presence alone is not enough for display: an empty text counts as missing, while one made of
// blanks counts as text.
bool conTextoTaller(const std::optional<std::string> &v) { return v && !v->empty(); }

}  // namespace

// The enum value is the table index and is not range-checked, so e must be one of the declared
// states. The reference points into a constant table and stays valid for the whole program.
const InfoEstadoTaller &infoEstado(EstadoReparacion e) {
    return kInfoReparacion[static_cast<std::size_t>(e)];
}
const InfoEstadoTaller &infoEstado(EstadoPedidoCita e) {
    return kInfoPedido[static_cast<std::size_t>(e)];
}
std::span<const EstadoReparacion> estadosReparacion() { return kEstadosReparacion; }
std::span<const EstadoPedidoCita> estadosPedidoCita() { return kEstadosPedido; }

// Compares the text with each stored key in turn. A row without a state arrives as an empty text,
// matches no key and becomes pendientePresupuesto, although a newly constructed Reparacion starts
// as recepcionado.
EstadoReparacion estadoReparacionDe(std::string_view texto) {
    for (EstadoReparacion e : kEstadosReparacion)
        if (texto == infoEstado(e).dbKey) return e;
    return EstadoReparacion::pendientePresupuesto;
}

EstadoPedidoCita estadoPedidoCitaDe(std::string_view texto) {
    for (EstadoPedidoCita e : kEstadosPedido)
        if (texto == infoEstado(e).dbKey) return e;
    return EstadoPedidoCita::recibido;
}

// Marca "Zentra" and modelo "K2" give "Zentra K2"; with an empty marca the result is just "K2",
// because the space is added only once r already holds something.
std::string Reparacion::dispositivoLabel() const {
    std::string r;
    for (const auto &parte : {marca, modelo}) {
        if (!conTextoTaller(parte)) continue;
        if (!r.empty()) r += ' ';
        r += *parte;
    }
    return r.empty() ? dispositivoTipo : r;
}

// Texts read with a third argument become plain strings with that default; those without one stay
// optional, which lets toRow write null again for a missing value.
Reparacion Reparacion::fromRow(const Json &fila) {
    Reparacion r;
    r.id = leerTexto(fila, "id", "");
    r.empresaId = leerTexto(fila, "empresa_id", "");
    r.clienteId = leerTexto(fila, "cliente_id");
    r.clienteNombre = leerTexto(fila, "cliente_nombre", "");
    r.clienteTelefono = leerTexto(fila, "cliente_telefono");
    r.dispositivoTipo = leerTexto(fila, "dispositivo_tipo", "");
    r.marca = leerTexto(fila, "marca");
    r.modelo = leerTexto(fila, "modelo");
    r.numeroSerie = leerTexto(fila, "numero_serie");
    r.descripcion = leerTexto(fila, "descripcion");
    // An unknown key is replaced by the fallback state at this point, so a later toRow writes the
    // fallback's key and not the original text.
    r.estado = estadoReparacionDe(leerTexto(fila, "estado", ""));
    r.fechaEntrada = fechaEntradaTaller(fila);
    r.fechaEstimada = fechaOpcionalTaller(fila, "fecha_estimada");
    r.numeroReparacion = leerTexto(fila, "numero_reparacion");
    r.notas = leerTexto(fila, "notas");
    r.dependienteNombre = leerTexto(fila, "dependiente_nombre");
    r.fotos = leerListaTextos(fila, "fotos");
    r.presupuesto = leerReal(fila, "presupuesto");
    r.idTienda = leerTexto(fila, "id_tienda");
    r.presupuestoId = leerTexto(fila, "presupuesto_id");
    r.facturaId = leerTexto(fila, "factura_id");
    r.ticketId = leerTexto(fila, "ticket_id");
    return r;
}

// Leaves out id and ticket_id, so writing this row carries neither. Absent optionals are written
// as explicit nulls rather than omitted.
Json Reparacion::toRow() const {
    Json m = Json::object();
    m["empresa_id"] = empresaId;
    m["cliente_id"] = textoONuloTaller(clienteId);
    m["cliente_nombre"] = clienteNombre;
    m["cliente_telefono"] = textoONuloTaller(clienteTelefono);
    m["dispositivo_tipo"] = dispositivoTipo;
    m["marca"] = textoONuloTaller(marca);
    m["modelo"] = textoONuloTaller(modelo);
    m["numero_serie"] = textoONuloTaller(numeroSerie);
    m["descripcion"] = textoONuloTaller(descripcion);
    m["estado"] = infoEstado(estado).dbKey;
    m["fecha_entrada"] = fechaIsoLocal(fechaEntrada);
    // Only the day is stored: the first ten characters of an ISO text such as
    // "2025-03-14T09:30:00" are "2025-03-14".
    m["fecha_estimada"] =
        fechaEstimada ? Json(fechaIsoLocal(*fechaEstimada).substr(0, 10)) : Json(nullptr);
    m["numero_reparacion"] = textoONuloTaller(numeroReparacion);
    m["notas"] = textoONuloTaller(notas);
    m["dependiente_nombre"] = textoONuloTaller(dependienteNombre);
    m["fotos"] = fotos;
    m["presupuesto"] = realONuloTaller(presupuesto);
    m["id_tienda"] = textoONuloTaller(idTienda);
    m["presupuesto_id"] = textoONuloTaller(presupuestoId);
    m["factura_id"] = textoONuloTaller(facturaId);
    return m;
}

std::string PedidoCita::nombreRegistro() const {
    return numeroPedido ? *numeroPedido + " — " + clienteNombre : clienteNombre;
}

PedidoCita PedidoCita::fromRow(const Json &fila) {
    PedidoCita p;
    p.id = leerTexto(fila, "id", "");
    p.empresaId = leerTexto(fila, "empresa_id", "");
    p.clienteId = leerTexto(fila, "cliente_id");
    p.clienteNombre = leerTexto(fila, "cliente_nombre", "");
    p.clienteTelefono = leerTexto(fila, "cliente_telefono");
    p.descripcion = leerTexto(fila, "descripcion", "");
    p.referencia = leerTexto(fila, "referencia");
    p.numeroPedido = leerTexto(fila, "numero_pedido");
    p.estado = estadoPedidoCitaDe(leerTexto(fila, "estado", ""));
    p.fechaEntrada = fechaEntradaTaller(fila);
    p.fechaCita = fechaOpcionalTaller(fila, "fecha_cita");
    p.presupuesto = leerReal(fila, "presupuesto");
    p.idTienda = leerTexto(fila, "id_tienda");
    p.facturaId = leerTexto(fila, "factura_id");
    p.ticketId = leerTexto(fila, "ticket_id");
    p.notas = leerTexto(fila, "notas");
    p.dependienteNombre = leerTexto(fila, "dependiente_nombre");
    p.fotos = leerListaTextos(fila, "fotos");
    return p;
}

Json PedidoCita::toRow() const {
    Json m = Json::object();
    m["empresa_id"] = empresaId;
    m["cliente_id"] = textoONuloTaller(clienteId);
    m["cliente_nombre"] = clienteNombre;
    m["cliente_telefono"] = textoONuloTaller(clienteTelefono);
    m["descripcion"] = descripcion;
    m["referencia"] = textoONuloTaller(referencia);
    m["numero_pedido"] = textoONuloTaller(numeroPedido);
    m["estado"] = infoEstado(estado).dbKey;
    m["fecha_entrada"] = fechaIsoLocal(fechaEntrada);
    // The appointment keeps its time of day: the full local date and time are written, unlike a
    // repair's fecha_estimada.
    m["fecha_cita"] = fechaLocalONuloTaller(fechaCita);
    m["presupuesto"] = realONuloTaller(presupuesto);
    m["id_tienda"] = textoONuloTaller(idTienda);
    m["factura_id"] = textoONuloTaller(facturaId);
    m["notas"] = textoONuloTaller(notas);
    m["dependiente_nombre"] = textoONuloTaller(dependienteNombre);
    m["fotos"] = fotos;
    return m;
}

// No separator is added, so the prefix must bring its own dash: "R-" and 7 give "R-0007".
std::string numeroTaller(std::string_view prefijo, std::int64_t contador) {
    std::string cifras = std::to_string(contador);
    // The size check comes first because 4 - cifras.size() is unsigned: for the five digits of
    // 10234 it would wrap to a huge count. One digit gets three zeros, five digits get none.
    if (cifras.size() < 4) cifras.insert(0, 4 - cifras.size(), '0');
    return std::string(prefijo) + cifras;
}

// An address typed without a scheme can parse as a valid relative URL, so validity alone is not
// enough and host and scheme are checked too. Returning an empty QUrl lets the message builders
// drop the link with isEmpty.
QUrl enlaceSeguimiento(const QString &base, const std::string &id) {
    QUrl url(base.trimmed(), QUrl::StrictMode);
    // Without the web application's address there is no page to send anybody to.
    if (id.empty() || !url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http")))
        return {};
    // The path and the query are both replaced, so a base with path "/app" and id "42" ends in
    // "/?r=42".
    url.setPath(QStringLiteral("/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("r"), QString::fromStdString(id));
    url.setQuery(q);
    return url;
}

// The text "600 123-456" becomes "600123456", then "+34600123456", and finally "34600123456". A
// number that already starts with "+" keeps its own country code.
QString telefonoParaEnlace(const std::string &telefono) {
    QString t = QString::fromStdString(telefono);
    QString limpio;
    for (QChar c : t)
        if (!c.isSpace() && c != u'-' && c != u'(' && c != u')') limpio += c;
    if (!limpio.startsWith(u'+')) limpio.prepend(QStringLiteral("+34"));
    // This second pass drops the leading "+" and signs the first one let through, such as dots.
    // The comparison is with ASCII digits only, so digits of other scripts are dropped too.
    QString cifras;
    for (QChar c : limpio)
        if (c >= u'0' && c <= u'9') cifras += c;
    // An empty phone has become just "+34" by now; without this test its result would be "34"
    // instead of nothing.
    return limpio == QStringLiteral("+34") ? QString() : cifras;
}

QUrl enlaceChat(const QString &base, const std::string &telefono, const QString &mensaje) {
    const QString cifras = telefonoParaEnlace(telefono);
    QUrl url(base, QUrl::StrictMode);
    if (cifras.isEmpty() || !url.isValid() ||
        (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http")))
        return {};
    url.setPath(url.path() + QStringLiteral("/") + cifras);
    // The message as a URI component: all but letters, digits and -_.!~*'() encoded.
    const QByteArray texto = QUrl::toPercentEncoding(mensaje, "!~*'()");
    // QUrlQuery expects values that are already percent-encoded, which is why the message is
    // encoded beforehand; "ñ" goes in as "%C3%B1" and a line break as "%0A". The encoded text is
    // plain ASCII, so fromLatin1 loses nothing.
    QUrlQuery q;
    q.setQueryItems({{QStringLiteral("text"), QString::fromLatin1(texto)}});
    url.setQuery(q);
    return url;
}

namespace {

QString textoDeTaller(const std::string &s) { return QString::fromStdString(s); }

// The closing lines shared by both messages.
void cierreMensajeTaller(QStringList &l, const QString &aviso, const QString &empresa,
                         const std::optional<std::string> &dependiente) {
    // Empty entries turn into blank lines when the caller joins the list with line breaks. The
    // underscores are chat markup for italics.
    l << QString() << aviso << QString() << QStringLiteral("_") + empresa + QStringLiteral("_");
    if (dependiente && !dependiente->empty())
        l << QStringLiteral("Atendido por: ") + textoDeTaller(*dependiente);
}

}  // namespace

// formaPresupuesto alone decides the title; the amount line and the request to accept also need an
// amount in presupuesto.
QString mensajeReparacion(const Reparacion &r, const QString &empresa,
                          const std::optional<std::string> &dependiente, bool formaPresupuesto,
                          const QString &baseWeb) {
    const QString numero =
        r.numeroReparacion ? textoDeTaller(*r.numeroReparacion) : QStringLiteral("Reparación");
    QStringList l;
    l << (formaPresupuesto ? QStringLiteral("💰 *Presupuesto listo — ")
                           : QStringLiteral("✅ *Recepción confirmada — ")) +
             numero + QStringLiteral("*");
    l << QString() << QStringLiteral("📱 *Dispositivo:* ") + textoDeTaller(r.dispositivoLabel());
    if (conTextoTaller(r.numeroSerie))
        l << QStringLiteral("🔢 *Nº serie:* ") + textoDeTaller(*r.numeroSerie);
    l << QStringLiteral("📋 *Descripción:* ") + textoDeTaller(r.descripcion.value_or(""));
    l << QStringLiteral("📅 *Fecha entrada:* ") + formatearFecha(r.fechaEntrada);
    // The amount has two decimals and a point whatever the locale: 120.5 is written as 120.50.
    if (formaPresupuesto && r.presupuesto) {
        l << QStringLiteral("💶 *Presupuesto:* ") + QString::number(*r.presupuesto, 'f', 2) +
                 QStringLiteral(" € (IVA incl.)");
    }
    const QUrl enlace = enlaceSeguimiento(baseWeb, r.id);
    if (!enlace.isEmpty()) {
        l << QString()
          << (formaPresupuesto && r.presupuesto
                  ? QStringLiteral("👇 *Acepte el presupuesto aquí:*")
                  : QStringLiteral("🔗 *Seguimiento en tiempo real:*"));
        l << enlace.toString();
    }
    cierreMensajeTaller(l, QStringLiteral("Le avisaremos cuando tengamos novedades."), empresa,
                        dependiente);
    return l.join(u'\n');
}

// Same structure as mensajeReparacion without the budget variant; an amount in the order's
// presupuesto is not mentioned.
QString mensajePedidoCita(const PedidoCita &p, const QString &empresa,
                          const std::optional<std::string> &dependiente, const QString &baseWeb) {
    const QString numero =
        p.numeroPedido ? textoDeTaller(*p.numeroPedido) : QStringLiteral("Solicitud");
    QStringList l;
    l << QStringLiteral("✅ *Pedido registrado — ") + numero + QStringLiteral("*") << QString();
    l << QStringLiteral("📋 *Descripción:* ") + textoDeTaller(p.descripcion);
    if (conTextoTaller(p.referencia))
        l << QStringLiteral("📌 *Referencia:* ") + textoDeTaller(*p.referencia);
    l << QStringLiteral("📅 *Recibido:* ") + formatearFecha(p.fechaEntrada);
    if (p.fechaCita)
        l << QStringLiteral("\U0001F5D3 *Cita prevista:* ") +
                 formatearCamposFecha(*p.fechaCita, FormaFecha::DiaHora);
    const QUrl enlace = enlaceSeguimiento(baseWeb, p.id);
    if (!enlace.isEmpty())
        l << QString() << QStringLiteral("🔗 *Seguimiento en tiempo real:*") << enlace.toString();
    cierreMensajeTaller(l, QStringLiteral("Le avisaremos en cuanto esté disponible."), empresa,
                        dependiente);
    return l.join(u'\n');
}

namespace {

// The callers' text ends in a line break, so the leading one here leaves exactly one blank line
// before the link, or before the signature when there is no link.
QString pieActualizacionTaller(const std::string &id, const QString &firma,
                               const QString &baseWeb) {
    const QUrl enlace = enlaceSeguimiento(baseWeb, id);
    const QString seguimiento = enlace.isEmpty()
                                    ? QString()
                                    : QStringLiteral("\n🔗 Sigue el estado en tiempo real:\n") +
                                          enlace.toString() + QStringLiteral("\n");
    return seguimiento + QStringLiteral("\n_") + firma + QStringLiteral("_");
}

}  // namespace

// The state and the number come from the arguments, not from r, so a state that the record does
// not hold yet can be announced.
QString mensajeActualizacion(const Reparacion &r, EstadoReparacion estado, const QString &numero,
                             const QString &firma, const QString &baseWeb) {
    QString m = QStringLiteral("🔄 *Actualización de su reparación — ") + numero +
                QStringLiteral("*\n\n📋 *Estado:* ") + QString::fromUtf8(infoEstado(estado).label) +
                QStringLiteral("\n📱 *Dispositivo:* ") +
                QString::fromStdString(r.dispositivoLabel()) + QStringLiteral("\n");
    if (r.descripcion && !r.descripcion->empty())
        m += QStringLiteral("🔧 *Avería:* ") + QString::fromStdString(*r.descripcion) +
             QStringLiteral("\n");
    return m + pieActualizacionTaller(r.id, firma, baseWeb);
}

QString mensajeActualizacion(const PedidoCita &p, EstadoPedidoCita estado, const QString &numero,
                             const QString &firma, const QString &baseWeb) {
    QString m = QStringLiteral("🔄 *Actualización de su pedido — ") + numero +
                QStringLiteral("*\n\n📋 *Estado:* ") + QString::fromUtf8(infoEstado(estado).label) +
                QStringLiteral("\n📝 *Descripción:* ") + QString::fromStdString(p.descripcion) +
                QStringLiteral("\n");
    // The symbol below is given as UTF-8 bytes and therefore goes through fromUtf8; in a
    // QStringLiteral each escape would become a separate UTF-16 unit.
    if (p.fechaCita)
        m += QString::fromUtf8("\xF0\x9F\x97\x93 *Cita:* ") +
             formatearCamposFecha(*p.fechaCita, FormaFecha::DiaHora) + QStringLiteral("\n");
    return m + pieActualizacionTaller(p.id, firma, baseWeb);
}

QString descripcionLinea(const Reparacion &r, const QString &numero) {
    QString d = QStringLiteral("Reparación ") + numero;
    const std::string label = r.dispositivoLabel();
    // The label is empty when marca, modelo and dispositivoTipo all are; the dash then goes with
    // it.
    if (!label.empty()) d += QStringLiteral(" — ") + QString::fromStdString(label);
    return d;
}

QString descripcionLinea(const PedidoCita &p, const QString &numero) {
    return QStringLiteral("Pedido/cita ") + numero + QStringLiteral(" — ") +
           QString::fromStdString(p.descripcion);
}

// Title and description are built as lists and then joined, so an absent number, reference or
// phone leaves no stray separator.
std::optional<CitaCalendario> citaCalendario(const PedidoCita &p) {
    if (!p.fechaCita) return std::nullopt;
    CitaCalendario c;
    QStringList titulo;
    if (p.numeroPedido) titulo << QString::fromStdString(*p.numeroPedido);
    titulo << QString::fromStdString(p.clienteNombre);
    c.titulo = titulo.join(QStringLiteral(" — "));
    QStringList desc{QString::fromStdString(p.descripcion)};
    if (p.referencia && !p.referencia->empty())
        desc << QStringLiteral("Ref: ") + QString::fromStdString(*p.referencia);
    if (p.clienteTelefono && !p.clienteTelefono->empty())
        desc << QStringLiteral("Tel: ") + QString::fromStdString(*p.clienteTelefono);
    c.descripcion = desc.join(QLatin1Char('\n'));
    c.ubicacion = QStringLiteral("Taller");
    c.inicio = *p.fechaCita;
    // The order stores no duration, so the entry lasts one hour: 3600 seconds turn a 10:00 start
    // into an 11:00 end.
    c.fin = p.fechaCita->addSecs(3600);
    return c;
}

}  // namespace qx
