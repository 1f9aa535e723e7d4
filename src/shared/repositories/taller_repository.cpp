/*
 * Stores and reads a company's repairs and its orders or appointments, two tables that are handled
 * by the same private helpers with the table name as the only difference. Queries and updates
 * carry the company id beside the record's own filters. Writes that may meet another device put
 * the expected state in the filter of the update or deletion, and an empty answer is then
 * explained by reading the row. Notes and photo lists are edited through one RPC, photos are
 * uploaded before they are linked, and reprints travel as a broadcast on the company's channel.
 */
#include "shared/repositories/taller_repository.h"

#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/models/filas.h"
#include "shared/repositories/numeracion_rpc.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <set>

namespace qx {

namespace {

// The size is compared first, so a file shorter than the signature simply does not match. The
// length is passed in because the signature is compared as raw bytes, without its closing zero.
bool fotoTallerEmpiezaPor(const QByteArray &b, const char *firma, qsizetype n,
                          qsizetype desde = 0) {
    return b.size() >= desde + n && b.mid(desde, n) == QByteArray(firma, n);
}

// The first bytes each admitted extension must carry.
bool firmaFotoCorrecta(const std::string &ext, const QByteArray &b) {
    if (ext == "png") return fotoTallerEmpiezaPor(b, "\x89PNG\r\n\x1a\n", 8);
    if (ext == "jpg" || ext == "jpeg") return fotoTallerEmpiezaPor(b, "\xFF\xD8\xFF", 3);
    // A WebP file carries two marks: "RIFF" at byte 0 and "WEBP" at byte 8. Bytes 4 to 7 hold the
    // RIFF size, which differs from file to file, so they are not compared.
    if (ext == "webp")
        return fotoTallerEmpiezaPor(b, "RIFF", 4) && fotoTallerEmpiezaPor(b, "WEBP", 4, 8);
    // HEIC/HEIF: an ISO box "ftyp" at byte 4 with a HEIF brand.
    if (ext == "heic" || ext == "heif") {
        // The brand fills bytes 8 to 11, so at least 12 bytes are needed before it can be read.
        if (!fotoTallerEmpiezaPor(b, "ftyp", 4, 4) || b.size() < 12) return false;
        const QByteArray marca = b.mid(8, 4);
        for (const char *m : {"heic", "heix", "hevc", "hevx", "mif1", "msf1", "heim", "heis"})
            if (marca == QByteArray(m, 4)) return true;
    }
    return false;
}

// Newest entry first. The sort is stable, so records with the same entry date keep the order in
// which the rows came.
template <typename T> void ordenarPorEntradaTaller(std::vector<T> &v) {
    std::stable_sort(v.begin(), v.end(),
                     [](const T &a, const T &b) { return a.fechaEntrada > b.fechaEntrada; });
}

// An empty text counts as no value, so that the column gets null and not "".
std::optional<std::string> conValorTaller(const std::optional<std::string> &v) {
    return v && !v->empty() ? v : std::nullopt;
}

// Only a missing value becomes null; an empty text is stored as it is unless conValorTaller was
// applied first.
Json textoTallerONulo(const std::optional<std::string> &v) { return v ? Json(*v) : Json(nullptr); }

// The flag esReparacion picks the table throughout the class; the code shared by both relies on
// their having the same id, empresa_id, factura_id and ticket_id columns.
const char *tablaTaller(bool esReparacion) {
    return esReparacion ? "reparaciones" : "pedidos_citas";
}

// The Spanish name of a column the detail sheet writes, for the conflict notice.
QString nombreColumnaTaller(const std::string &c) {
    if (c == "estado") return QStringLiteral("el estado");
    if (c == "presupuesto") return QStringLiteral("el presupuesto");
    if (c == "descripcion") return QStringLiteral("la descripción");
    if (c == "notas") return QStringLiteral("las notas");
    return QString::fromStdString(c);
}

// Numbers compare as numbers (an integer 120 is the real 120.0).
bool mismoValorTaller(const Json &a, const Json &b) {
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    return a == b;
}

}  // namespace

// Checks one photo before anything is uploaded and answers its extension and content type. Both
// come from the file name: "IMG.JPG" gives "jpg" and "image/jpeg", and a name without a dot has no
// extension and is refused. The cheap checks run first; the last one compares the leading bytes
// with the extension, so a PNG renamed to .jpg is refused. Only those bytes are looked at, the
// image is not decoded.
FormatoFoto comprobarFotoTaller(const ArchivoFoto &archivo) {
    const auto punto = archivo.nombre.rfind('.');
    std::string ext = punto == std::string::npos ? std::string() : archivo.nombre.substr(punto + 1);
    // The parameter is an unsigned char because std::tolower has undefined behaviour for negative
    // values, which a plain char holding a non-ASCII byte can have.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    static const std::pair<const char *, const char *> kTipos[] = {
        {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"png", "image/png"},
        {"webp", "image/webp"}, {"heic", "image/heic"}, {"heif", "image/heic"}};
    const auto it = std::find_if(std::begin(kTipos), std::end(kTipos),
                                 [&](const auto &t) { return ext == t.first; });
    if (it == std::end(kTipos)) throw ErrorTaller("Solo se admiten fotos JPEG, PNG, WebP o HEIC");
    if (archivo.bytes.isEmpty()) throw ErrorTaller("El archivo de la foto está vacío");
    if (archivo.bytes.size() > TallerRepository::maxBytesFoto)
        throw ErrorTaller("La foto es demasiado grande (máximo 15 MB)");
    if (!firmaFotoCorrecta(ext, archivo.bytes))
        throw ErrorTaller("El archivo no es una imagen válida");
    return {ext, it->second};
}

// Also the converter given to the stream below, so a list read from the realtime rows comes out
// converted and sorted in the same way as one read directly.
std::vector<Reparacion> TallerRepository::leerReparaciones(const Json &filas) {
    auto v = leerFilas(filas, "reparaciones", [](const Json &f) { return Reparacion::fromRow(f); });
    ordenarPorEntradaTaller(v);
    return v;
}

std::vector<PedidoCita> TallerRepository::leerPedidosCitas(const Json &filas) {
    auto v =
        leerFilas(filas, "pedidos_citas", [](const Json &f) { return PedidoCita::fromRow(f); });
    ordenarPorEntradaTaller(v);
    return v;
}

// The stream filters by company only; the order by entry date is made in leerReparaciones and not
// asked of the backend.
std::unique_ptr<Flujo<std::vector<Reparacion>>> TallerRepository::streamReparaciones() {
    StreamSpec spec;
    spec.table = "reparaciones";
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresaId_;
    return std::make_unique<Flujo<std::vector<Reparacion>>>(backend_.stream(spec),
                                                            &TallerRepository::leerReparaciones);
}

std::unique_ptr<Flujo<std::vector<PedidoCita>>> TallerRepository::streamPedidosCitas() {
    StreamSpec spec;
    spec.table = "pedidos_citas";
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresaId_;
    return std::make_unique<Flujo<std::vector<PedidoCita>>>(backend_.stream(spec),
                                                            &TallerRepository::leerPedidosCitas);
}

// Inserts the row (it carries its id) and answers the stored row. When the row is
// already there (an earlier try whose answer was lost), the stored row is read instead.
QCoro::Task<Json> TallerRepository::insertarUnaVez(const char *tabla, Json fila) {
    // Copied out now because the row is moved into the insert, and the read after it still needs
    // the id.
    const std::string id = fila.at("id").get<std::string>();
    std::optional<BackendError> duplicado;
    try {
        const Json r = co_await backend_.insert(tabla, std::move(fila), Returning::Representation);
        // The stored row may come as a one-element list or as a bare object. Any other answer, an
        // empty list included, falls through to the read by id.
        if (r.is_array() && !r.empty()) co_return r.at(0);
        if (r.is_object()) co_return r;
    } catch (const BackendError &e) {
        // Only a broken unique constraint can mean that the row is already there; other backend
        // errors go straight to the caller.
        if (e.code() != codigos::unico) throw;
        // The error is kept for later because co_await is not allowed inside a catch block, and
        // the read has to wait until the handler has ended.
        duplicado = e;
    }
    Query q = Query(tabla).eq("id", id).eq("empresa_id", empresaId_).limitTo(1);
    const Json filas = co_await backend_.select(std::move(q));
    if (filas.empty()) {
        // No row with this id means that the duplicate was in some other unique column, so the
        // first error is the true one and is raised again.
        if (duplicado) throw *duplicado;
        throw BackendError(codigos::filaUnica, "El registro guardado no se pudo leer");
    }
    co_return filas.at(0);
}

namespace {

// The columns a new repair and a new order share: its id, the company and the client.
template <class Borrador> Json filaNuevaTaller(const Borrador &b, const std::string &empresaId) {
    // A template because the two drafts are separate types that share these field names. The id
    // comes from the draft, not from the database: this is what lets insertarUnaVez find the row
    // of an earlier try.
    Json f = Json::object();
    f["id"] = b.id;
    f["empresa_id"] = empresaId;
    f["cliente_id"] = b.clienteId;
    f["cliente_nombre"] = b.clienteNombre;
    f["cliente_telefono"] = textoTallerONulo(conValorTaller(b.clienteTelefono));
    return f;
}

}  // namespace

// Takes a number first and then inserts the row, both under the draft's id, so a repeated try must
// reuse the same draft id. The result is built from the stored row: when an earlier try had
// already written it, its number and texts are the stored ones, whatever this call has put
// together.
QCoro::Task<Reparacion> TallerRepository::crearReparacion(BorradorReparacion b) {
    const std::int64_t n = co_await consumirNumero(backend_, empresaId_, "reparaciones", b.id);
    Json f = filaNuevaTaller(b, empresaId_);
    f["dispositivo_tipo"] = b.dispositivoTipo;
    f["marca"] = textoTallerONulo(b.marca);
    f["modelo"] = textoTallerONulo(b.modelo);
    f["numero_serie"] = textoTallerONulo(b.numeroSerie);
    f["descripcion"] = b.descripcion;
    f["estado"] = infoEstado(b.estado).dbKey;
    f["numero_reparacion"] = numeroTaller("R-", n);
    f["presupuesto"] = b.presupuesto ? Json(*b.presupuesto) : Json(nullptr);
    f["id_tienda"] = textoTallerONulo(b.idTienda);
    f["dependiente_nombre"] = textoTallerONulo(b.dependienteNombre);
    // A new record starts with an empty list and not null; photos come later through anadirFotos,
    // which needs the record's id.
    f["fotos"] = Json::array();
    co_return Reparacion::fromRow(co_await insertarUnaVez("reparaciones", std::move(f)));
}

// Works like crearReparacion with its own counter and the prefix "C-". The state is not taken from
// the draft: a new order starts as recibido.
QCoro::Task<PedidoCita> TallerRepository::crearPedidoCita(BorradorPedidoCita b) {
    const std::int64_t n = co_await consumirNumero(backend_, empresaId_, "pedidos_cita", b.id);
    Json f = filaNuevaTaller(b, empresaId_);
    f["descripcion"] = b.descripcion;
    f["referencia"] = textoTallerONulo(b.referencia);
    f["numero_pedido"] = numeroTaller("C-", n);
    f["estado"] = infoEstado(EstadoPedidoCita::recibido).dbKey;
    f["fecha_entrada"] = fechaIsoLocal(b.fechaEntrada);
    f["fecha_cita"] = b.fechaCita ? Json(fechaIsoLocal(*b.fechaCita)) : Json(nullptr);
    f["notas"] = textoTallerONulo(b.notas);
    f["presupuesto"] = b.presupuesto ? Json(*b.presupuesto) : Json(nullptr);
    f["id_tienda"] = textoTallerONulo(b.idTienda);
    f["dependiente_nombre"] = textoTallerONulo(b.dependienteNombre);
    f["fotos"] = Json::array();
    co_return PedidoCita::fromRow(co_await insertarUnaVez("pedidos_citas", std::move(f)));
}

// Deletes a record that has neither an invoice nor a ticket. The first read serves to refuse a
// charged record, and to tell a row that was never there from one that the deletion's filter held
// back. An id without a row ends quietly, so deleting the same record twice raises nothing.
QCoro::Task<void> TallerRepository::eliminar(const char *tabla, std::string id) {
    Query q = Query(tabla, "id,factura_id,ticket_id").eq("id", id).eq("empresa_id", empresaId_);
    const Json filas = co_await backend_.select(std::move(q));
    // A link counts only when it is a text; a null or absent column means not charged.
    const bool cobrado = !filas.empty() && (filas.at(0).value("factura_id", Json()).is_string() ||
                                            filas.at(0).value("ticket_id", Json()).is_string());
    if (cobrado) throw ErrorTaller("No se puede eliminar: el registro está cobrado");
    // The filter keeps a row charged in the meantime.
    Query donde = Query(tabla)
                      .eq("id", id)
                      .eq("empresa_id", empresaId_)
                      .is("factura_id", nullptr)
                      .is("ticket_id", nullptr);
    const Json borradas = co_await backend_.remove(std::move(donde), Returning::Representation);
    // The read found the row uncharged but the filtered deletion matched nothing, so it is
    // reported as charged in between.
    if (!filas.empty() && borradas.empty())
        throw ErrorTaller("No se puede eliminar: el registro está cobrado");
}

QCoro::Task<void> TallerRepository::eliminarReparacion(std::string id) {
    co_await eliminar("reparaciones", std::move(id));
}

QCoro::Task<void> TallerRepository::eliminarPedidoCita(std::string id) {
    co_await eliminar("pedidos_citas", std::move(id));
}

// An empty id answers "none" without a query. Since the company is part of the filter, a record of
// another company is also answered as "none".
QCoro::Task<std::optional<Json>> TallerRepository::filaPorId(const char *tabla, std::string id) {
    if (id.empty()) co_return std::nullopt;
    const Json filas =
        co_await backend_.select(Query(tabla).eq("id", id).eq("empresa_id", empresaId_).limitTo(1));
    if (!filas.is_array() || filas.empty()) co_return std::nullopt;
    co_return filas.at(0);
}

QCoro::Task<std::optional<Reparacion>> TallerRepository::reparacion(std::string id) {
    const std::optional<Json> f = co_await filaPorId("reparaciones", std::move(id));
    if (!f) co_return std::nullopt;
    co_return Reparacion::fromRow(*f);
}

QCoro::Task<std::optional<PedidoCita>> TallerRepository::pedidoCita(std::string id) {
    const std::optional<Json> f = co_await filaPorId("pedidos_citas", std::move(id));
    if (!f) co_return std::nullopt;
    co_return PedidoCita::fromRow(*f);
}

// The ids of the latest records by entry date, newest first. A count of zero or less still asks
// for one row.
QCoro::Task<std::vector<std::string>> TallerRepository::idsRecientes(bool esReparacion,
                                                                     int cuantos) {
    const Json filas =
        co_await backend_.select(Query(esReparacion ? "reparaciones" : "pedidos_citas", "id")
                                     .eq("empresa_id", empresaId_)
                                     .orderBy("fecha_entrada", false)
                                     .limitTo(std::max(1, cuantos)));
    std::vector<std::string> ids;
    for (const Json &f : filas)
        if (const auto it = f.find("id"); it != f.end() && it->is_string())
            ids.push_back(it->get<std::string>());
    co_return ids;
}

QCoro::Task<void> TallerRepository::pedirReimpresion(Reparacion r) {
    Json data = Json::object();
    data["id"] = r.id;
    // Kept in a variable because items() only refers to the object: called on the temporary from
    // toRow(), it would leave the loop with a dangling reference before C++23.
    const Json fila = r.toRow();
    for (const auto &[k, v] : fila.items()) data[k] = v;
    co_await enviarReimpresion("reparacion", std::move(data));
}

QCoro::Task<void> TallerRepository::pedirReimpresion(PedidoCita p) {
    Json data = Json::object();
    data["id"] = p.id;
    const Json fila = p.toRow();
    for (const auto &[k, v] : fila.items()) data[k] = v;
    co_await enviarReimpresion("pedido", std::move(data));
}

QCoro::Task<std::vector<std::string>> TallerRepository::tiposDispositivo() {
    Query q = Query("reparaciones", "dispositivo_tipo").eq("empresa_id", empresaId_);
    const Json filas = co_await backend_.select(std::move(q));
    // The set removes repeats and gives the sorted order. Texts that differ only in case stay
    // apart, while "otro" is left out in any case, as are empty texts.
    std::set<std::string> tipos;
    for (const Json &f : filas) {
        const Json v = f.value("dispositivo_tipo", Json());
        if (!v.is_string()) continue;
        const std::string t = v.get<std::string>();
        if (t.empty() || QString::fromStdString(t).toLower() == QStringLiteral("otro")) continue;
        tipos.insert(t);
    }
    co_return std::vector<std::string>(tipos.begin(), tipos.end());
}

// For company "e1", record "r1", sequence 2, time 1700 and "png" the path is
// "e1/r1/foto_2_1700.png". The time keeps a new photo from taking the name of an earlier one with
// the same sequence, as can happen after a photo was removed.
std::string TallerRepository::rutaFoto(const std::string &registroId, std::size_t secuencia,
                                       std::int64_t milisegundos,
                                       const std::string &extension) const {
    return empresaId_ + "/" + registroId + "/foto_" + std::to_string(secuencia) + "_" +
           std::to_string(milisegundos) + "." + extension;
}

// Uploads the files one by one and then links them to the record in a single step. When an upload
// raises, the record's list has not been touched, though files uploaded before it stay in the
// bucket. The answer is the list as stored after the change, not the caller's list with the new
// ones added.
QCoro::Task<std::vector<std::string>>
TallerRepository::anadirFotos(bool esReparacion, std::string registroId,
                              std::vector<std::string> fotosActuales,
                              std::vector<ArchivoFoto> archivos) {
    if (empresaId_.empty() || !esUuid(registroId))
        throw ErrorTaller("El registro de las fotos no es válido");
    // Every file is checked before the first upload, so a bad third file does not leave two
    // uploaded ones behind.
    std::vector<FormatoFoto> formatos;
    for (const ArchivoFoto &a : archivos) formatos.push_back(comprobarFotoTaller(a));
    std::vector<std::string> todas = fotosActuales;
    for (std::size_t i = 0; i < archivos.size(); ++i) {
        const std::int64_t ms = Clock::actual().now().toMSecsSinceEpoch();
        // The sequence goes on from the photos the caller knows: with 2 present, the new ones get
        // 2, 3 and so on.
        const std::string ruta =
            rutaFoto(registroId, fotosActuales.size() + i, ms, formatos[i].extension);
        const std::string guardada = co_await backend_.upload(
            bucketFotos, ruta, archivos[i].bytes, formatos[i].tipoContenido, false, 3600);
        todas.push_back(backend_.publicUrl(bucketFotos, guardada));
    }
    // Only the new addresses are sent. With 2 photos present and 3 added, todas has 5 entries and
    // the last 3 go out, so a list that is out of date on this device does not replace the stored
    // one.
    std::vector<std::string> nuevas(todas.begin() + std::ptrdiff_t(fotosActuales.size()),
                                    todas.end());
    const Json r =
        co_await editarListas(esReparacion, registroId, std::nullopt, nuevas, std::nullopt);
    std::vector<std::string> guardadas;
    for (const Json &f : r.value("fotos", Json::array()))
        if (f.is_string()) guardadas.push_back(f.get<std::string>());
    co_return guardadas;
}

// Answers a JSON null when there is no such row; the callers test for it before they read columns.
QCoro::Task<Json> TallerRepository::leerRegistro(bool esReparacion, std::string id) {
    Query q = Query(tablaTaller(esReparacion)).eq("id", id).eq("empresa_id", empresaId_);
    const Json filas = co_await backend_.select(std::move(q.limitTo(1)));
    co_return filas.empty() ? Json(nullptr) : filas.at(0);
}

// Writes the changed columns only if each still holds the value the user started from. Example:
// the quote goes from 100 to 120 and the filter asks for 100. If another device has stored 110,
// nothing matches, the row is read again and a ConflictoTaller names the quote and carries the
// current row. If the row already holds 120 in an earlier try's wake, it is answered as a success.
// All columns go in one update, so one moved column holds back the others too.
QCoro::Task<Json> TallerRepository::actualizarColumnas(bool esReparacion, std::string id,
                                                       std::vector<CambioColumnaTaller> cambios) {
    Query donde = Query(tablaTaller(esReparacion)).eq("id", id).eq("empresa_id", empresaId_);
    Json valores = Json::object();
    for (const CambioColumnaTaller &c : cambios) {
        valores[c.columna] = c.despues;
        // In SQL a comparison with null by equality never matches, so an empty earlier value needs
        // the "is null" form.
        if (c.antes.is_null())
            donde.is(c.columna, nullptr);
        else
            donde.eq(c.columna, c.antes);
    }
    // Without changes there is nothing to write, and the current row is answered, or null when it
    // is gone.
    if (cambios.empty()) co_return co_await leerRegistro(esReparacion, id);
    const Json r =
        co_await backend_.update(std::move(donde), std::move(valores), Returning::Representation);
    if (!r.empty()) co_return r.at(0);
    const Json fila = co_await leerRegistro(esReparacion, id);
    if (fila.is_null()) throw ErrorTaller("Este registro ya no existe");
    QStringList movidas;
    // Holds only while every column already has its wanted value; a single one that differs makes
    // the whole edit a conflict.
    bool yaEscrito = true;
    for (const CambioColumnaTaller &c : cambios) {
        const Json actual = fila.value(c.columna, Json());
        if (!mismoValorTaller(actual, c.despues)) yaEscrito = false;
        // A column is named as moved when it holds neither the earlier nor the wanted value. One
        // that is still at its earlier value was not changed by anybody, so it stays out of the
        // notice.
        if (!mismoValorTaller(actual, c.antes) && !mismoValorTaller(actual, c.despues))
            movidas << nombreColumnaTaller(c.columna);
    }
    // An earlier try whose answer was lost left the row as this one wants it.
    if (yaEscrito) co_return fila;
    throw ConflictoTaller(
        (QStringLiteral("otro equipo ha cambiado ") + movidas.join(QStringLiteral(" y ")) +
         QStringLiteral(" mientras lo editabas. Revisa los datos y vuelve a guardar."))
            .toStdString(),
        fila);
}

// Sends what to add or remove and not whole lists. Each part that is not asked for goes as null,
// so one call can carry a note, photos to add, a photo to remove or several of them. The answer is
// the record as an object.
QCoro::Task<Json> TallerRepository::editarListas(bool esReparacion, std::string id,
                                                 std::optional<std::string> nota,
                                                 std::vector<std::string> fotosAnadir,
                                                 std::optional<std::string> fotoQuitar) {
    Json p = Json::object();
    p["p_empresa_id"] = empresaId_;
    p["p_tabla"] = tablaTaller(esReparacion);
    p["p_id"] = id;
    p["p_nota"] = textoTallerONulo(nota);
    p["p_fotos_anadir"] = fotosAnadir.empty() ? Json(nullptr) : Json(fotosAnadir);
    p["p_foto_quitar"] = textoTallerONulo(fotoQuitar);
    Json r = co_await backend_.rpc("editar_listas_taller", std::move(p));
    // The answer may come as a list or as a bare object; both are brought to one object, and an
    // empty list or a null ends in the error below.
    if (r.is_array()) r = r.empty() ? Json(nullptr) : r.at(0);
    if (!r.is_object()) throw ErrorTaller("No se encontró el registro");
    co_return r;
}

// Links the record to an invoice if it has neither invoice nor ticket, and answers whether this
// invoice now holds it. Of two devices charging the same record, the filter lets one update match;
// the other finds the first invoice in the row and gets false. Calling it again with the same
// invoice answers true, so the step can be repeated.
QCoro::Task<bool> TallerRepository::reclamarFactura(bool esReparacion, std::string id,
                                                    std::string facturaId) {
    Query donde = Query(tablaTaller(esReparacion))
                      .eq("id", id)
                      .eq("empresa_id", empresaId_)
                      .is("factura_id", nullptr)
                      .is("ticket_id", nullptr);
    Json valores = Json::object();
    valores["factura_id"] = facturaId;
    std::optional<std::string> fallo;
    try {
        const Json r = co_await backend_.update(std::move(donde), std::move(valores),
                                                Returning::Representation);
        if (!r.empty()) co_return true;
    } catch (const std::exception &e) {
        fallo = e.what();  // the link may be written although its answer was lost
    }
    // Reached when nothing matched or the update raised; the stored row decides between the two.
    // The order of the tests matters: the own link comes first, because it is a success even after
    // an error.
    const Json fila = co_await leerRegistro(esReparacion, id);
    if (fila.is_null()) throw ErrorTaller("Este registro ya no existe");
    const Json actual = fila.value("factura_id", Json());
    if (actual == Json(facturaId)) co_return true;
    if (fila.value("ticket_id", Json()).is_string()) throw ErrorTaller(kTextoCobradoConTicket);
    // The first error is raised only when the row shows no invoice. If another invoice is there,
    // the claim is lost whatever happened to the update, and the answer is false.
    if (fallo && actual.is_null()) throw ErrorTaller(*fallo);
    co_return false;
}

// The filter names the invoice, so a link that meanwhile belongs to another invoice stays. When
// nothing matches no error is raised, and releasing twice does no harm.
QCoro::Task<void> TallerRepository::liberarFactura(bool esReparacion, std::string id,
                                                   std::string facturaId) {
    Query donde = Query(tablaTaller(esReparacion))
                      .eq("id", id)
                      .eq("empresa_id", empresaId_)
                      .eq("factura_id", facturaId);
    Json valores = Json::object();
    valores["factura_id"] = nullptr;
    co_await backend_.update(std::move(donde), std::move(valores), Returning::Minimal);
}

// Lists the links of both tables, repairs first; the flag in each entry tells which table its id
// belongs to.
QCoro::Task<std::vector<EnlaceFacturaTaller>> TallerRepository::enlacesFactura() {
    std::vector<EnlaceFacturaTaller> r;
    for (const bool esReparacion : {true, false}) {
        // Every uuid but the nil one is above it, and a null compares to nothing: this is
        // "factura_id is set" in both engines.
        Query q = Query(tablaTaller(esReparacion), "id, factura_id")
                      .eq("empresa_id", empresaId_)
                      .gt("factura_id", "00000000-0000-0000-0000-000000000000");
        const Json filas = co_await backend_.select(std::move(q));
        for (const Json &f : filas) {
            const Json id = f.value("id", Json()), factura = f.value("factura_id", Json());
            if (id.is_string() && factura.is_string())
                r.push_back({esReparacion, id.get<std::string>(), factura.get<std::string>()});
        }
    }
    co_return r;
}

// The ticket id alone does not tell which table holds the link, so both are cleared. These are two
// separate updates: if the second raises, the first stays done, and a repeated call finishes the
// rest.
QCoro::Task<void> TallerRepository::soltarTicket(std::string ticketId) {
    for (const bool esReparacion : {true, false}) {
        Query donde =
            Query(tablaTaller(esReparacion)).eq("empresa_id", empresaId_).eq("ticket_id", ticketId);
        Json valores = Json::object();
        valores["ticket_id"] = nullptr;
        co_await backend_.update(std::move(donde), std::move(valores), Returning::Minimal);
    }
}

// Answers which of the given tickets are linked to a record in either table. The set keeps a
// ticket linked to several records from appearing twice.
QCoro::Task<std::set<std::string>>
TallerRepository::ticketsEnlazados(std::set<std::string> ticketIds) {
    std::set<std::string> r;
    // With no tickets the answer is known, and no query with an empty list is sent.
    if (ticketIds.empty()) co_return r;
    Json lista = Json::array();
    for (const std::string &t : ticketIds) lista.push_back(t);
    for (const bool esReparacion : {true, false}) {
        Query q = Query(tablaTaller(esReparacion), "ticket_id")
                      .eq("empresa_id", empresaId_)
                      .in("ticket_id", lista);
        for (const Json &f : co_await backend_.select(std::move(q))) {
            const Json t = f.value("ticket_id", Json());
            if (t.is_string()) r.insert(t.get<std::string>());
        }
    }
    co_return r;
}

// Opens the company's channel, waits until it is joined, sends one broadcast and closes the
// channel again. A normal return means that the message was sent; no reply from a printer is
// awaited. Failures are collected in fallo and raised at the end, so that the channel is removed
// on each of these paths.
QCoro::Task<void> TallerRepository::enviarReimpresion(std::string tipo, Json data, int esperaMs) {
    std::shared_ptr<RealtimeChannel> canal = backend_.channel(canalTaller(empresaId_));
    std::optional<std::string> fallo;
    try {
        co_await canal->subscribe();
        QElapsedTimer reloj;
        reloj.start();
        // The state is polled every 50 ms without blocking the thread. An errored channel ends the
        // wait at once instead of using up the full time.
        while (canal->status() != ChannelStatus::Subscribed && reloj.elapsed() < esperaMs) {
            if (canal->status() == ChannelStatus::Errored) break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        }
        if (canal->status() != ChannelStatus::Subscribed) {
            fallo = canal->status() == ChannelStatus::Errored
                        ? "no se pudo conectar con la impresora remota"
                        : "tiempo de espera agotado (6 s)";
        } else {
            Json carga = Json::object();
            carga["tipo"] = tipo;
            carga["data"] = std::move(data);
            co_await canal->sendBroadcast("reimprimir", std::move(carga));
        }
    } catch (const std::exception &e) {
        fallo = e.what();
    }
    // Comes after the first try block because co_await cannot stand in a catch block. A failure to
    // remove the channel is dropped: it must not hide the result of the sending, nor turn a sent
    // message into an error.
    try {
        co_await backend_.removeChannel(canal);
    } catch (const std::exception &) {
    }
    if (fallo) throw ErrorTaller(*fallo);
}

}  // namespace qx
