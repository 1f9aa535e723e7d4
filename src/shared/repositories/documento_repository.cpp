/*
 * Creates, converts, collects, corrects and deletes a company's sales documents, and writes
 * invoices together with their Verifactu chain record. Creation validates first, then takes a
 * number, stores the row, hands the invoice on for sending and moves stock; that order keeps
 * refusals from spending numbers and nothing is sent before it is stored. Most updates pass
 * through WriteVerifier with a write and a read-back check, both able to run again. Rectifying an
 * invoice first claims the original row, so that two devices cannot both correct it, and gives the
 * claim back if the new invoice fails.
 */
#include "shared/repositories/documento_repository.h"

#include "core/util/categorias_log.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/services/oplog_service.h"
#include "shared/services/verifactu/envio_verifactu.h"

#include <QDebug>

namespace qx {

// Returns quietly when there are no settings or Verifactu is off; when it is on, a missing or
// blank tax id throws. Both ways of making an invoice call it before they take a number.
QCoro::Task<void> DocumentoRepository::comprobarVerifactu() {
    VerifactuService servicio(backend_, empresaId_);
    // Unreadable settings refuse the invoice here too, before a number is spent.
    const std::optional<SifConfig> config = co_await servicio.leerConfig();
    if (!config || !config->verifactuActivo) co_return;
    const std::optional<std::string> nif = co_await servicio.obtenerNifEmisor();
    if (!nif || QString::fromStdString(*nif).trimmed().isEmpty()) throw SinCifVerifactu();
}

void DocumentoRepository::aplicarVerifactu(Documento &d,
                                           const std::optional<RegistroVerifactu> &v) {
    if (!v) return;
    RegistroVerifactu registro = *v;
    // The computed record replaces the document's whole Verifactu block, so the two fields about
    // sending are carried over first. Without a record the block stays as it was.
    registro.csvAeat = d.verifactu.csvAeat;
    registro.errorEnvio = d.verifactu.errorEnvio;
    d.verifactu = std::move(registro);
}

WriteVerifier::Verificacion DocumentoRepository::verificarTotal(const std::string &id,
                                                                double total) const {
    return WriteVerifier::porTotal(backend_, porId(id, "id, total").limitTo(1), total);
}

WriteVerifier::Verificacion DocumentoRepository::verificarConvertido(const std::string &id) const {
    Backend *b = &backend_;
    const Query q = porId(id, "id, convertido").limitTo(1);
    return [b, q]() -> QCoro::Task<bool> {
        // select takes its query by move, so a copy is handed over and the captured one stays
        // whole for another run of the check. The lambda holds the backend's address and not this
        // object.
        Query copia = q;
        const Json filas = co_await b->select(std::move(copia));
        // Only a stored true counts; a null or missing column, or no row, means the mark is not
        // there.
        co_return !filas.empty() && filas.at(0).value("convertido", Json()) == Json(true);
    };
}

// Common path of the updates by id. The caller supplies the check that tells whether the change is
// already stored, for the case where the write's answer leaves that open. The write copies its
// query and values on each run, because update consumes them and a repeat needs them intact.
QCoro::Task<void> DocumentoRepository::actualizarVerificado(std::string id, Json valores,
                                                            WriteVerifier::Verificacion verificar) {
    Backend *b = &backend_;
    const Query donde = porId(id);
    WriteVerifier::Escritura escribir = [b, donde, valores]() -> QCoro::Task<void> {
        Query q = donde;
        Json v = valores;
        co_await b->update(std::move(q), std::move(v));
    };
    co_await WriteVerifier::ejecutar(backend_, "facturacion", empresaId_, "documentos", id,
                                     std::move(escribir), std::move(verificar));
}

// Both lists replace the stored ones, so callers pass them complete, the earlier targets included,
// with types in the same order as ids.
QCoro::Task<void> DocumentoRepository::marcarConvertido(std::string id,
                                                        std::vector<std::string> destinos,
                                                        std::vector<std::string> tipos) {
    Json valores = Json::object();
    valores["convertido"] = true;
    valores["documentos_destino"] = destinos;
    valores["tipos_destino"] = tipos;
    // Built before the next call, which moves the id away.
    WriteVerifier::Verificacion verificar = verificarConvertido(id);
    co_await actualizarVerificado(std::move(id), std::move(valores), std::move(verificar));
}

// Stores `d` through the write that `construir` makes from its row. `registro` is given for
// invoices only; without it the loop just writes. `d` is changed in place, so on return it holds
// the chain record that was stored, which the callers then look at to decide on sending.
QCoro::Task<void>
DocumentoRepository::escribirConRegistro(Documento &d,
                                         std::optional<VerifactuService::Opciones> registro,
                                         ConstruirEscritura construir) {
    // An invoice's row and its link of the chain are written together; when another
    // record took its place first, the record is computed again and written again.
    VerifactuService servicio(backend_, empresaId_);
    // The loop ends by a successful write, by an error other than a chain conflict, or by a
    // conflict on the last allowed attempt. With a limit of 3, conflicts on attempts 1 and 2
    // recompute the record and a third one throws.
    for (int intento = 1;; ++intento) {
        if (registro) {
            VerifactuService::Opciones opciones = *registro;
            const std::optional<RegistroVerifactu> v = co_await servicio.calcular(
                d.fecha, d.numero, d.total, d.totalIva, std::move(opciones));
            aplicarVerifactu(d, v);
        }
        // Shared by the write and the check of this attempt, and new for each one, so a success is
        // never carried over from an earlier attempt.
        auto escrito = std::make_shared<bool>(false);
        // The row is built after the record is applied: each attempt must store the link it has
        // just computed, not that of the refused one.
        WriteVerifier::Escritura propia = construir(d.toRow(empresaId_), escrito);
        WriteVerifier::Escritura escribir = [propia]() -> QCoro::Task<void> {
            try {
                co_await propia();
            } catch (const std::exception &e) {
                // A chain conflict means the row was refused, not that an answer was lost.
                // Wrapping it lets the catch below tell it from other failures, which go on
                // unchanged.
                if (VerifactuService::esConflictoCadena(e))
                    throw EscrituraRechazada(std::current_exception());
                throw;
            }
        };
        WriteVerifier::Verificacion porTotal = verificarTotal(d.id, d.total);
        WriteVerifier::Verificacion verificar = [escrito, porTotal]() -> QCoro::Task<bool> {
            // A write that confirmed its row needs no read; otherwise the stored total decides.
            if (*escrito) co_return true;
            co_return co_await porTotal();
        };
        try {
            co_await WriteVerifier::ejecutar(backend_, "facturacion", empresaId_, "documentos",
                                             d.id, std::move(escribir), std::move(verificar));
            co_return;
        } catch (const EscrituraRechazada &e) {
            // The caller gets the backend's own error, not the wrapper.
            if (intento >= VerifactuService::intentosEncadenado) std::rethrow_exception(e.causa());
            qCInfo(lcVerifactu).noquote() << "Otro registro se encadenó antes; se recalcula"
                                          << QString::fromStdString(d.numero);
        }
    }
}

QCoro::Task<Documento> DocumentoRepository::crear(Cliente cliente,
                                                  std::vector<LineaDocumento> lineas,
                                                  std::optional<std::string> observaciones,
                                                  TipoDocumento tipo) {
    Opciones opciones;
    co_return co_await crear(std::move(cliente), std::move(lineas), std::move(observaciones), tipo,
                             std::move(opciones));
}

// Amounts and Verifactu settings are checked while a refusal still costs nothing. A failure after
// the number is taken leaves that number unused, since nothing here returns it. Once the row is
// stored, a stock failure no longer fails the call.
QCoro::Task<Documento> DocumentoRepository::crear(Cliente cliente,
                                                  std::vector<LineaDocumento> lineas,
                                                  std::optional<std::string> observaciones,
                                                  TipoDocumento tipo, Opciones o) {
    // Refused before a number is spent.
    if (const std::string error = Documento::errorImportes(lineas); !error.empty())
        throw std::invalid_argument(error);
    const bool esFactura = tipo == TipoDocumento::factura;
    if (esFactura) co_await comprobarVerifactu();

    Documento d;
    const QDateTime ahora = momentoActual();
    // A chosen series brings its own counter and prefix; otherwise the counter of the document
    // type is used and its code stands as the series. Number, counter and series come from the
    // same branch, so they agree.
    if (o.serie) {
        d.numeroCorrelativo = co_await consumirNumeroSerie(backend_, o.serie->id);
        d.numero = formarNumero(o.serie->prefijo, d.numeroCorrelativo, ahora);
        d.serie = o.serie->prefijo;
    } else {
        d.numeroCorrelativo = co_await siguienteNumero(tipo);
        d.numero = formatearNumero(tipo, d.numeroCorrelativo, ahora);
        d.serie = TipoDocumentoExt::codigo(tipo);
    }
    // From here on the number is spent.
    const Documento::Totales totales = Documento::calcularTotales(lineas);
    // A caller that gives the id can repeat the call for the same document: both the upsert and
    // the stock movement go by this id.
    d.id = o.id ? *o.id : nuevoUuid();
    d.tipo = tipo;
    d.fecha = ahora;
    d.fechaVencimiento = o.fechaVencimiento;
    d.clienteId = cliente.id;
    d.clienteNombre = cliente.nombre;
    if (cliente.nombreComercial && !cliente.nombreComercial->empty())
        d.clienteNombreComercial = cliente.nombreComercial;
    d.clienteNif = cliente.nif;
    d.clienteEmail = cliente.email;
    d.clienteTelefono = cliente.telefono;
    d.clienteDireccion = direccionCompleta(cliente);
    d.lineas = std::move(lineas);
    d.subtotal = totales.subtotal;
    d.totalIva = totales.totalIva;
    d.total = totales.total;
    d.documentoOrigenId = o.documentoOrigenId;
    d.tipoOrigen = o.tipoOrigen;
    d.observaciones = std::move(observaciones);
    d.condiciones = o.condiciones;
    d.diagnostico = o.diagnostico;
    d.estadoEquipo = o.estadoEquipo;
    d.trabajoRealizado = o.trabajoRealizado;
    d.metodoCobro = o.metodoPago;

    std::optional<VerifactuService::Opciones> registro;
    // An engaged but default value is what asks escribirConRegistro for a chain record; the other
    // document types leave it empty and are stored without one.
    if (esFactura) registro.emplace();
    // An upsert that ignores duplicates: a retried write never makes a second row.
    ConstruirEscritura upsert =
        [b = &backend_](Json fila, std::shared_ptr<bool> escrito) -> WriteVerifier::Escritura {
        return [b, fila, escrito]() -> QCoro::Task<void> {
            UpsertOptions uo;
            uo.ignoreDuplicates = true;
            uo.returning = Returning::Representation;
            Json copia = fila;
            const Json r = co_await b->upsert("documentos", std::move(copia), uo);
            // An answer without rows, as when the duplicate was ignored, leaves the flag false,
            // and the check then compares the stored total.
            if (r.is_array() && !r.empty()) *escrito = true;
        };
    };
    co_await escribirConRegistro(d, std::move(registro), std::move(upsert));

    if (d.verifactu.huella) crearEnvioVerifactu(backend_, empresaId_)->enviar(d);

    // Goods move once along a chain of conversions. An invoice made from a delivery note moves
    // nothing, as the note did it already; one made from any other type, or from no document,
    // does. An empty origin compares as different from both types, so direct sales pass the test.
    const bool mueveStock = (tipo == TipoDocumento::factura || tipo == TipoDocumento::albaran) &&
                            o.tipoOrigen != TipoDocumento::albaran &&
                            o.tipoOrigen != TipoDocumento::factura;
    if (mueveStock) {
        // Keyed by the document's id, so a caller finishing it later moves nothing twice.
        std::map<std::string, double> cantidades = lineasAcantidades(d.lineas);
        try {
            co_await moverStockDeRegistro(backend_, std::move(cantidades), empresaId_, d.id, false);
        } catch (const std::exception &e) {
            // The document is stored and numbered by now, so the failure is logged and the
            // document still returned.
            qCWarning(lcStock).noquote()
                << "Error actualizando stock:" << QString::fromUtf8(e.what());
        }
    }
    co_return d;
}

QCoro::Task<std::optional<Documento>> DocumentoRepository::buscarPorId(std::string id) {
    Query consulta = porId(id).limitTo(1);
    const Json filas = co_await backend_.select(std::move(consulta));
    if (filas.empty()) co_return std::nullopt;
    co_return Documento::fromRow(filas.at(0));
}

// Tells which of the ids are stored for this company. 250 ids make three queries, of 100, 100 and
// 50; an empty list makes none, and repeated ids collapse in the set.
QCoro::Task<std::set<std::string>> DocumentoRepository::existentes(std::vector<std::string> ids) {
    std::set<std::string> hay;
    constexpr std::size_t kTramo = 100;  // keeps each address of the hosted query short
    for (std::size_t i = 0; i < ids.size(); i += kTramo) {
        Json lista = Json::array();
        for (std::size_t j = i; j < std::min(ids.size(), i + kTramo); ++j) lista.push_back(ids[j]);
        Query q = Query("documentos", "id").eq("empresa_id", empresaId_).in("id", std::move(lista));
        for (const Json &f : co_await backend_.select(std::move(q)))
            if (const Json id = f.value("id", Json()); id.is_string())
                hay.insert(id.get<std::string>());
    }
    co_return hay;
}

// The new document is stored before the original is marked, because the mark carries its id. If
// marking fails the error reaches the caller although the new document exists. The target lists
// start from those of the document passed in, not from a new read.
QCoro::Task<Documento> DocumentoRepository::convertir(Cliente cliente, Documento documento,
                                                      TipoDocumento tipoDestino) {
    Opciones o;
    o.documentoOrigenId = documento.id;
    // Also decides in crear whether stock moves, besides being stored as the origin.
    o.tipoOrigen = documento.tipo;
    std::vector<LineaDocumento> lineas = documento.lineas;
    std::optional<std::string> observaciones = documento.observaciones;
    Documento nuevo = co_await crear(std::move(cliente), std::move(lineas),
                                     std::move(observaciones), tipoDestino, std::move(o));
    std::vector<std::string> destinos = documento.documentosDestino;
    destinos.push_back(nuevo.id);
    std::vector<std::string> tipos = documento.tiposDestino;
    tipos.push_back(TipoDocumentoExt::nombre(tipoDestino));
    co_await marcarConvertido(documento.id, std::move(destinos), std::move(tipos));
    co_return nuevo;
}

// The absent date or method is written as null, so going back to an uncollected state clears what
// an earlier collection left in those columns.
QCoro::Task<void> DocumentoRepository::marcarCobro(std::string id, EstadoCobro estadoCobro,
                                                   std::optional<QDateTime> fechaCobro,
                                                   std::optional<std::string> metodoCobro,
                                                   double montoCobrado) {
    Json valores = Json::object();
    valores["estado_cobro"] = texto(estadoCobro);
    valores["monto_cobrado"] = montoCobrado;
    valores["fecha_cobro"] = fechaCobro ? Json(fechaIsoUtc(*fechaCobro)) : Json();
    valores["metodo_cobro"] = metodoCobro ? Json(*metodoCobro) : Json();
    Backend *b = &backend_;
    const Query q = porId(id, "id, estado_cobro").limitTo(1);
    WriteVerifier::Verificacion verificar = [b, q, estadoCobro]() -> QCoro::Task<bool> {
        Query copia = q;
        const Json filas = co_await b->select(std::move(copia));
        co_return !filas.empty() &&
            filas.at(0).value("estado_cobro", Json()) == Json(texto(estadoCobro));
    };
    co_await actualizarVerificado(std::move(id), std::move(valores), std::move(verificar));
}

// An invoice whose record is locked is refused before anything else, and the amounts are validated
// as on creation. The whole row is then rewritten from the document given, so it must be complete
// and not just hold the changed fields.
QCoro::Task<void> DocumentoRepository::actualizar(Documento documento) {
    if (documento.verifactu.bloqueada) throw std::runtime_error(mensajeBloqueada);
    if (const std::string error = Documento::errorImportes(documento.lineas); !error.empty())
        throw std::invalid_argument(error);
    WriteVerifier::Verificacion verificar = verificarTotal(documento.id, documento.total);
    Json fila = documento.toRow(empresaId_);
    co_await actualizarVerificado(documento.id, std::move(fila), std::move(verificar));
}

// Number and total are set after the caller's extra data, so they win over keys of the same name.
// Anything but an object is replaced by an empty one, since keys could not be added to it.
QCoro::Task<bool> DocumentoRepository::anotar(std::string operacion, const Documento &d,
                                              Json extra) {
    EntradaOplog op;
    op.empresaId = empresaId_;
    op.operacion = std::move(operacion);
    op.tabla = "documentos";
    op.registroId = d.id;
    op.datosExtra = extra.is_object() ? std::move(extra) : Json::object();
    op.datosExtra["numero"] = d.numero;
    op.datosExtra["total"] = d.total;
    const bool hecho = co_await OplogService::registrarUnaVez(backend_, std::move(op));
    co_return hecho;
}

QCoro::Task<std::set<std::string>> DocumentoRepository::anotados(std::string operacion,
                                                                 std::set<std::string> ids) {
    std::set<std::string> r = co_await OplogService::registrados(
        backend_, empresaId_, std::move(operacion), std::move(ids));
    co_return r;
}

// Deletes without leaving an entry in the operation log; the overload that takes the author adds
// one.
QCoro::Task<void> DocumentoRepository::eliminar(std::string id) {
    Query donde = porId(id);
    co_await backend_.remove(std::move(donde));
}

QCoro::Task<void> DocumentoRepository::eliminar(Documento documento, Autor autor) {
    Query donde = porId(documento.id);
    // Awaited before the entry is made, so a deletion that throws is not logged as done.
    co_await backend_.remove(std::move(donde));
    EntradaOplog op;
    op.empresaId = empresaId_;
    op.operacion = "eliminar";
    op.tabla = "documentos";
    op.registroId = documento.id;
    op.datosExtra["numero"] = documento.numero;
    op.datosExtra["tipo"] = TipoDocumentoExt::nombre(documento.tipo);
    op.datosExtra["empleado_id"] = autor.id;
    op.datosExtra["empleado_nombre"] = autor.nombre;
    op.datosExtra["empleado_rol"] = autor.rol;
    OplogService::registrar(backend_, std::move(op));
}

// Returns true when this rectifying invoice holds the claim and false when the invoice was already
// rectified; it throws when the invoice does not exist or the claim could not be settled. The read
// only prepares the lists and gives an early answer. The conditional update decides between
// devices: if two pass the read, the first changes the row, and the second matches none, finds
// another id on reading back and gets false.
QCoro::Task<bool> DocumentoRepository::reclamarParaRectificar(std::string facturaId,
                                                              std::string rectificativaId) {
    Query consultaPrevia =
        porId(facturaId, "id, convertido, documentos_destino, tipos_destino").limitTo(1);
    const Json previas = co_await backend_.select(std::move(consultaPrevia));
    if (previas.empty())
        throw VerificacionFallida("documentos", facturaId, "La factura no existe en esta empresa.");
    const Json &previa = previas.at(0);
    if (previa.value("convertido", Json(false)) == Json(true)) co_return false;
    Json destinos = Json::array();
    Json tipos = Json::array();
    // Earlier targets are kept and the new one appended, since the update replaces both lists
    // whole. Ids and types are matched by position.
    for (const Json &v : previa.value("documentos_destino", Json::array()))
        if (v.is_string()) destinos.push_back(v);
    for (const Json &v : previa.value("tipos_destino", Json::array()))
        if (v.is_string()) tipos.push_back(v);
    destinos.push_back(rectificativaId);
    tipos.push_back("factura");

    // Only a row not yet rectified changes; the new invoice's id goes with the claim, so
    // a claim whose answer was lost is recognised as ours when read back.
    Query donde = porId(facturaId).eq("convertido", false);
    Json valores = Json::object();
    valores["convertido"] = true;
    valores["documentos_destino"] = destinos;
    valores["tipos_destino"] = tipos;
    std::exception_ptr fallo;
    try {
        const Json cambiadas = co_await backend_.update(std::move(donde), std::move(valores),
                                                        Returning::Representation);
        if (cambiadas.is_array() && !cambiadas.empty()) co_return true;
    } catch (const std::exception &) {
        // The update may have been stored even though its answer failed, so the error is only kept
        // here and the row read again. C++ does not allow co_await inside a catch block, which is
        // why the reading comes after it.
        fallo = std::current_exception();
    }
    Query releer = porId(facturaId, "id, convertido, documentos_destino").limitTo(1);
    const Json filas = co_await backend_.select(std::move(releer));
    if (!filas.empty()) {
        const Json &fila = filas.at(0);
        // Our own id is looked for before the flag: a claim that was stored but not answered also
        // shows as converted, and would otherwise be taken for another device's.
        for (const Json &v : fila.value("documentos_destino", Json::array()))
            if (v == Json(rectificativaId)) co_return true;
        if (fila.value("convertido", Json(false)) == Json(true)) co_return false;
    }
    // The row is still unclaimed, so the claim failed: the update's own error is the more telling
    // one, if there was any.
    if (fallo) std::rethrow_exception(fallo);
    throw VerificacionFallida("documentos", facturaId,
                              "No se pudo marcar la factura como rectificada.");
}

// Undoes reclamarParaRectificar after a failed rectification. Errors are logged and not thrown, so
// that the caller can still report the failure that led here.
QCoro::Task<void> DocumentoRepository::liberarReclamacion(std::string facturaId,
                                                          std::string rectificativaId) {
    // Given back only when the rectifying invoice is surely not stored.
    try {
        Query propia = porId(rectificativaId, "id").limitTo(1);
        const Json escrita = co_await backend_.select(std::move(propia));
        // A write reported as failed may be stored all the same; then the claim is right and has
        // to stay.
        if (!escrita.empty()) co_return;
        Query fila = porId(facturaId, "id, documentos_destino, tipos_destino").limitTo(1);
        const Json filas = co_await backend_.select(std::move(fila));
        if (filas.empty()) co_return;
        Json destinos = Json::array();
        Json tipos = Json::array();
        bool nuestra = false;
        const Json &tiposPrevios = filas.at(0).value("tipos_destino", Json::array());
        size_t i = 0;
        // Removes our id and the type at the same position. Ids [A, R, B] with types [x, factura,
        // y] become [A, B] and [x, y] when R is ours; the index advances on the removed entry too,
        // or later types would shift to the wrong id.
        for (const Json &v : filas.at(0).value("documentos_destino", Json::array())) {
            if (v == Json(rectificativaId)) {
                nuestra = true;
            } else {
                destinos.push_back(v);
                if (i < tiposPrevios.size()) tipos.push_back(tiposPrevios.at(i));
            }
            ++i;
        }
        // Without our id in the list the claim is not ours, and clearing the flag would free an
        // invoice that another one has rectified.
        if (!nuestra) co_return;
        Json valores = Json::object();
        valores["convertido"] = false;
        valores["documentos_destino"] = destinos;
        valores["tipos_destino"] = tipos;
        Query donde = porId(facturaId).eq("convertido", true);
        co_await backend_.update(std::move(donde), std::move(valores));
    } catch (const std::exception &e) {
        qCWarning(lcInformes) << "no se pudo devolver la factura" << facturaId.c_str()
                              << "tras una rectificativa fallida:" << e.what();
    }
}

// An empty prefix or no matching invoice series gives none, and crearRectificativa then numbers
// from the general invoice counter.
QCoro::Task<std::optional<SerieFact>>
DocumentoRepository::serieDeFactura(const std::string &prefijo) {
    if (prefijo.empty()) co_return std::nullopt;
    Query q("series");
    q.eq("empresa_id", empresaId_).eq("prefijo", prefijo).eq("tipo_doc", "factura").limitTo(1);
    const Json filas = co_await backend_.select(std::move(q));
    if (filas.empty()) co_return std::nullopt;
    co_return SerieFact::fromRow(filas.at(0));
}

// Makes an invoice that cancels `factura` in full. Settings are checked first, then the invoice is
// claimed, and only then is a number taken, so losing the claim to another device spends none.
// From the claim on, a failure has to pass through the release below.
QCoro::Task<Documento> DocumentoRepository::crearRectificativa(Documento factura) {
    co_await comprobarVerifactu();
    Documento r;
    // Chosen before the claim, which writes this id into the original invoice and recognises
    // itself by it.
    r.id = nuevoUuid();
    const bool reclamada = co_await reclamarParaRectificar(factura.id, r.id);
    if (!reclamada) throw std::runtime_error("Esta factura ya tiene una factura rectificativa.");

    std::exception_ptr fallo;
    try {
        r.fecha = momentoActual();
        // Numbered in the corrected invoice's series: prefix, series and counter agree.
        const std::optional<SerieFact> serie = co_await serieDeFactura(factura.serie);
        if (serie) {
            r.numeroCorrelativo = co_await consumirNumeroSerie(backend_, serie->id);
            r.numero = formarNumero(serie->prefijo, r.numeroCorrelativo, r.fecha);
            r.serie = serie->prefijo;
        } else {
            r.numeroCorrelativo = co_await siguienteNumero(TipoDocumento::factura);
            r.numero = formatearNumero(TipoDocumento::factura, r.numeroCorrelativo, r.fecha);
            r.serie = TipoDocumentoExt::codigo(TipoDocumento::factura);
        }
        for (const auto &l : factura.lineas) {
            LineaDocumento n = l;
            // Only prices change sign, quantities stay: 2 units at 10 become 2 at -10, a line of
            // -20. The totals computed from these lines turn negative with them.
            n.precio = -l.precio;
            if (l.precioConIva) n.precioConIva = -*l.precioConIva;
            r.lineas.push_back(std::move(n));
        }
        const Documento::Totales totales = Documento::calcularTotales(r.lineas);
        r.tipo = TipoDocumento::factura;
        r.clienteId = factura.clienteId;
        r.clienteNombre = factura.clienteNombre;
        r.clienteNombreComercial = factura.clienteNombreComercial;
        r.clienteNif = factura.clienteNif;
        r.clienteDireccion = factura.clienteDireccion;
        r.clienteEmail = factura.clienteEmail;
        r.clienteTelefono = factura.clienteTelefono;
        r.subtotal = totales.subtotal;
        r.totalIva = totales.totalIva;
        r.total = totales.total;
        r.documentoOrigenId = factura.id;
        r.tipoOrigen = TipoDocumento::factura;
        r.observaciones = "Factura rectificativa de " + factura.numero;
        r.estadoCobro = EstadoCobro::devuelta;
        r.verifactu.esRectificativa = true;

        std::optional<VerifactuService::Opciones> registro{VerifactuService::Opciones{}};
        registro->esRectificativa = true;
        // A plain insert, safe to repeat: an attempt that finds its own row already there
        // (the answer of an earlier one was lost) counts as written.
        ConstruirEscritura insertar =
            [this](Json fila, std::shared_ptr<bool> escrito) -> WriteVerifier::Escritura {
            const std::string id = fila.at("id").get<std::string>();
            const Query propia = porId(id, "id, total").limitTo(1);
            return [b = &backend_, fila, propia, id, escrito]() -> QCoro::Task<void> {
                Json respuesta;
                std::exception_ptr duplicado;
                try {
                    Json copia = fila;
                    respuesta = co_await b->insert("documentos", std::move(copia),
                                                   Returning::Representation);
                } catch (const BackendError &e) {
                    // Only a uniqueness error may mean that the row is already there; the others
                    // go on to the verified write as they are.
                    if (e.code() != codigos::unico) throw;
                    duplicado = std::current_exception();
                }
                if (duplicado) {
                    Query q = propia;
                    respuesta = co_await b->select(std::move(q));
                    // The uniqueness error did not come from our own row, so something else took
                    // the place, such as the link of the chain. The original error must go on,
                    // because escribirConRegistro recognises a chain conflict by it and
                    // recomputes.
                    if (respuesta.empty()) std::rethrow_exception(duplicado);
                }
                if (!respuesta.is_array() || respuesta.empty())
                    throw std::runtime_error(
                        "INSERT rectificativa no devolvió ningún registro (id=" + id + ").");
                *escrito = true;
            };
        };
        co_await escribirConRegistro(r, std::move(registro), std::move(insertar));
    } catch (const std::exception &) {
        // Kept rather than handled here, since giving the claim back needs co_await, which a catch
        // block cannot contain.
        fallo = std::current_exception();
    }
    if (fallo) {
        co_await liberarReclamacion(factura.id, r.id);
        std::rethrow_exception(fallo);
    }

    // Reached only once the row is stored; without a fingerprint there is no chain record to send.
    if (r.verifactu.huella) crearEnvioVerifactu(backend_, empresaId_)->enviar(r);
    // Taken from the corrected invoice; its quantities equal those of the new one, where only
    // prices were negated.
    std::map<std::string, double> devueltas = lineasAcantidades(factura.lineas);
    co_await actualizarStockPorVenta(backend_, std::move(devueltas), empresaId_, true);
    co_return r;
}

}  // namespace qx
