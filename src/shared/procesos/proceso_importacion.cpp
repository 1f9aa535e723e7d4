/*
 * Writes the rows parsed from an import file into one company's data, and can count beforehand
 * what would be new. Ids are derived from company, type and a key of the row, so importing the
 * same file again meets the rows already stored. importar() first keeps the reader's errors in
 * lectura_, which the messages of the import methods use, and then branches by type. Documents,
 * tickets and closings become JSON rows written under a pending mark, which is removed once
 * counters and log line are settled. recuperarContadores() finishes the marks that remain.
 */
#include "shared/procesos/proceso_importacion.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/json_escritura.h"
#include "core/util/texto.h"
#include "core/util/uuid.h"
#include "shared/models/medio_pago.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace qx {

namespace {

// Handed out in rotation by importarArticulos(), which takes the index modulo 8: a change in the
// number of colours must be made there too.
constexpr std::array<std::uint32_t, 8> kPaletaFamiliasImportadas = {
    0xFF4CAF50, 0xFF2196F3, 0xFFFF9800, 0xFF9C27B0, 0xFFE91E63, 0xFF00BCD4, 0xFF795548, 0xFF607D8B};

// An absent value becomes JSON null, while a present but empty text stays "".
Json textoONulo(const std::optional<std::string> &t) { return t ? Json(*t) : Json(); }
Json fechaONula(const std::optional<QDateTime> &f) { return f ? Json(fechaIsoUtc(*f)) : Json(); }

// Base and VAT amount from a total with VAT included and its rate.
std::pair<double, double> baseDeTotal(double total, double iva) {
    // The VAT is the difference and not a second rounding, so both parts add up to the total:
    // 10.00 at 21 % gives 8.26 and 1.74. A rate of zero or below leaves the whole total as base.
    const double base = iva > 0 ? redondear2(total / (1 + iva / 100)) : total;
    return {base, redondear2(total - base)};
}

// An imported document is reduced to a single line of one unit without discount, so `precio` is
// its whole net amount. The product id is a fixed word and points to no stored article.
Json lineaDocumento(const std::string &nombre, Json descripcion, double precio, double iva) {
    Json l = objetoPara(7);
    anadirNueva(l, "productoId", "importado");
    anadirNueva(l, "nombre", nombre);
    anadirNueva(l, "descripcion", std::move(descripcion));
    anadirNueva(l, "precio", precio);
    anadirNueva(l, "cantidad", 1.0);
    anadirNueva(l, "descuento", 0.0);
    anadirNueva(l, "iva", iva);
    return l;
}

// The columns every imported document shares, in the order of the table.
struct ComunDocumento {
    const char *tipo;
    std::string numero;
    std::string serie;
    qint64 correlativo;
    QDateTime fecha;
};
Json cabeceraDocumento(const ComunDocumento &c, const std::string &empresaId) {
    Json d = objetoPara(24);
    // The key is the type and the full number; the serie is not part of it. Two rows of one type
    // with the same number therefore get the same id, and a change to this key would make
    // documents imported earlier look new.
    anadirNueva(d, "id", ProcesoImportacion::idImportado(empresaId, c.tipo, c.numero));
    anadirNueva(d, "empresa_id", empresaId);
    anadirNueva(d, "tipo", c.tipo);
    anadirNueva(d, "numero", c.numero);
    anadirNueva(d, "serie", c.serie);
    anadirNueva(d, "numero_correlativo", c.correlativo);
    anadirNueva(d, "fecha", fechaIsoUtc(c.fecha));
    return d;
}

// The VAT total is taken by difference, so subtotal and VAT match the imported total even when the
// rate would round to another cent.
void importes(Json &d, double base, double total) {
    anadirNueva(d, "subtotal", base);
    anadirNueva(d, "total_iva", redondear2(total - base));
    anadirNueva(d, "total", total);
}

// "✓ 3 albaranes importados" or "⚠ 2 importados, 1 error"; `singular` and `plural` name
// what was imported ("albarán importado", "albaranes importados").
QString lineaPrincipal(int n, int m, const QString &singular, const QString &plural) {
    // The form with errors is masculine whatever was imported; importarFacturas() builds its own
    // line for the feminine.
    return m == 0 ? QStringLiteral("✓ ") + contado(n, singular, plural)
                  : QStringLiteral("⚠ ") +
                        contado(n, QStringLiteral("importado"), QStringLiteral("importados")) +
                        QStringLiteral(", ") +
                        contado(m, QStringLiteral("error"), QStringLiteral("errores"));
}

// Optional tail of a message. Each part brings its own line break, so the result can be appended
// as it is and is empty when there is nothing to tell. The error text needs both a count above
// zero and a text.
QString lineasFinales(const QStringList &contadores, int errores,
                      const std::optional<std::string> &primerError, int existentes) {
    QString t;
    if (!contadores.isEmpty())
        t += QStringLiteral("\nContadores: ") + contadores.join(QStringLiteral(" · "));
    if (errores > 0 && primerError)
        t += QStringLiteral("\nError: ") + QString::fromStdString(*primerError);
    if (existentes > 0)
        t += existentes == 1 ? QStringLiteral("\n1 ya estaba en Quexal")
                             : QStringLiteral("\n%1 ya estaban en Quexal").arg(existentes);
    return t;
}

// A row that was already there counts as stored as well, so importing a file again also raises
// counters that an earlier run left behind.
bool guardada(EstadoFilaLote e) { return e != EstadoFilaLote::error; }

// The numbered document types with the serie of their own numbers.
struct TipoNumerado {
    const char *tipo;
    const char *serie;
};
// Closings are absent because they carry no number. A type added here is also taken up by
// sincronizarContadores(), which walks this list in order.
constexpr std::array<TipoNumerado, 5> kTiposNumerados = {{{"factura", "F"},
                                                          {"albaran", "A"},
                                                          {"presupuesto", "P"},
                                                          {"proforma", "FP"},
                                                          {"ticket", "T"}}};

// Null means a type without counters: recuperarContadores() then skips the raise, while
// subirAGuardados() treats it as an error.
const char *serieDelTipo(const std::string &tipo) {
    for (const TipoNumerado &t : kTiposNumerados)
        if (tipo == t.tipo) return t.serie;
    return nullptr;
}

// The table the rows of an import of `tipo` go to.
const char *tablaDelTipo(const std::string &tipo) {
    // Invoices, delivery notes, quotes and proformas share the last table, so an unknown type ends
    // up there too.
    if (tipo == "ticket") return "tickets";
    if (tipo == "cierre") return "cierres";
    return "documentos";
}

}  // namespace

struct ProcesoImportacion::Escritura {
    ResultadoLote lote;
};

std::string ProcesoImportacion::idImportado(const std::string &empresaId, std::string_view tipo,
                                            const std::string &clave) {
    // The qx:: is needed: without it the name would resolve to this same member, which would call
    // itself without end.
    return qx::idImportado(empresaId, tipo, clave);
}

Json ProcesoImportacion::filaAlbaran(const FilaAlbaran &f, const std::string &empresaId) {
    Json d =
        cabeceraDocumento({"albaran", f.numero, f.serie, f.numeroCorrelativo, f.fecha}, empresaId);
    anadirNueva(d, "fecha_vencimiento", fechaONula(f.fechaVencimiento));
    anadirNueva(d, "cliente_nombre", f.clienteNombre);
    // Without a positive base the total is taken as base, and the VAT total comes out as 0.00.
    const double base = f.baseImponible > 0 ? f.baseImponible : f.total;
    // The discount is kept as text only: 12.5 reads "Dto: 13%" after rounding, while the line's
    // own discount stays at 0 and nothing is taken off the base here.
    const Json descripcion =
        f.descuento > 0 ? Json(QStringLiteral("Dto: %1%").arg(qRound64(f.descuento)).toStdString())
                        : Json();
    anadirNueva(d, "lineas", Json::array({lineaDocumento(f.nombre, descripcion, base, f.iva)}));
    importes(d, base, f.total);
    anadirNueva(d, "estado", "emitida");
    anadirNueva(d, "estado_cobro", "pendiente");
    anadirNueva(d, "monto_cobrado", 0.0);
    anadirNueva(d, "metodo_cobro", textoONulo(f.metodoCobro));
    anadirNueva(d, "notas", textoONulo(f.notas));
    anadirNueva(d, "convertido", false);
    anadirNueva(d, "documentos_destino", Json::array());
    anadirNueva(d, "tipos_destino", Json::array());
    return d;
}

Json ProcesoImportacion::filaPresupuesto(const FilaPresupuesto &f, const std::string &empresaId) {
    Json d = cabeceraDocumento({"presupuesto", f.numero, f.serie, f.numeroCorrelativo, f.fecha},
                               empresaId);
    anadirNueva(d, "fecha_vencimiento", fechaONula(f.fechaVencimiento));
    // The row brings no client, so the name is stored empty and no client id is written.
    anadirNueva(d, "cliente_nombre", "");
    const auto [base, cuota] = baseDeTotal(f.total, f.iva);
    anadirNueva(d, "lineas", Json::array({lineaDocumento(f.nombre, Json(), base, f.iva)}));
    importes(d, base, f.total);
    anadirNueva(d, "estado", "emitida");
    anadirNueva(d, "estado_cobro", "pendiente");
    anadirNueva(d, "monto_cobrado", 0.0);
    anadirNueva(d, "metodo_cobro", textoONulo(f.metodoCobro));
    anadirNueva(d, "notas", textoONulo(f.notas));
    // Whether the quote was converted, and into which types, comes from the row; the list of
    // target documents stays empty.
    anadirNueva(d, "convertido", f.convertido);
    anadirNueva(d, "documentos_destino", Json::array());
    anadirNueva(d, "tipos_destino", f.tiposDestino);
    return d;
}

Json ProcesoImportacion::filaFactura(const FilaFactura &f, const std::string &empresaId) {
    Json d =
        cabeceraDocumento({"factura", f.numero, f.serie, f.numeroCorrelativo, f.fecha}, empresaId);
    anadirNueva(d, "fecha_vencimiento", fechaONula(f.fechaVencimiento));
    // Written as the row gives it. The caller must clear it when the company has no such client,
    // as importarFacturas() does.
    anadirNueva(d, "cliente_id", textoONulo(f.clienteId));
    anadirNueva(d, "cliente_nombre", f.clienteNombre);
    anadirNueva(d, "cliente_nif", f.clienteNif.empty() ? Json() : Json(f.clienteNif));
    const auto [base, cuota] = baseDeTotal(f.total, f.iva);
    anadirNueva(d, "lineas", Json::array({lineaDocumento(f.nombre, Json(), base, f.iva)}));
    importes(d, base, f.total);
    anadirNueva(d, "estado", "emitida");
    // The collection date alone decides: with one, the invoice is collected in full on that date;
    // without one, it is pending with 0.00 collected. There is no partial collection.
    anadirNueva(d, "estado_cobro", f.fechaCobro ? "cobrado" : "pendiente");
    anadirNueva(d, "monto_cobrado", f.fechaCobro ? f.total : 0.0);
    anadirNueva(d, "fecha_cobro", fechaONula(f.fechaCobro));
    anadirNueva(d, "metodo_cobro", textoONulo(f.metodoCobro));
    anadirNueva(d, "notas", textoONulo(f.notas));
    anadirNueva(d, "convertido", false);
    anadirNueva(d, "documentos_destino", Json::array());
    anadirNueva(d, "tipos_destino", Json::array());
    return d;
}

Json ProcesoImportacion::filaTicket(const FilaTicketTPV &f, const std::string &empresaId) {
    Json t = objetoPara(15);
    anadirNueva(t, "id", idImportado(empresaId, "ticket", f.numero));
    anadirNueva(t, "empresa_id", empresaId);
    anadirNueva(t, "numero", f.numero);
    anadirNueva(t, "serie", f.serie);
    anadirNueva(t, "numero_correlativo", f.numeroCorrelativo);
    anadirNueva(t, "fecha_hora", fechaIsoUtc(f.fechaHora));
    Json l = objetoPara(7);
    anadirNueva(l, "productoId", "importado");
    anadirNueva(l, "nombre", f.nombre);
    // Unlike the document lines, a ticket line carries its price with VAT included, so the total
    // goes in undivided.
    anadirNueva(l, "precio", f.total);
    anadirNueva(l, "cantidad", 1.0);
    anadirNueva(l, "iva", f.iva);
    anadirNueva(l, "observacion", nullptr);
    anadirNueva(l, "opciones", Json::array());
    anadirNueva(t, "lineas", Json::array({std::move(l)}));
    anadirNueva(t, "metodo_pago", f.metodoPago);
    anadirNueva(t, "total", f.total);
    // Set to the total whatever the payment method, which agrees with the change of 0.00 below.
    anadirNueva(t, "efectivo_entregado", f.total);
    anadirNueva(t, "cambio", 0.0);
    anadirNueva(t, "estado", "cobrado");
    anadirNueva(t, "cliente_id", "contado");
    anadirNueva(t, "operador_nombre", textoONulo(f.operadorNombre));
    return t;
}

Json ProcesoImportacion::filaCierre(const FilaCierre &f, const std::string &empresaId) {
    Json c = objetoPara(12);
    const std::string cerrada = fechaIsoUtc(f.cerradaEn);
    // A closing has no number, so its id comes from claveCierre(). recontar() must use the same
    // key, or its count would differ from the import.
    anadirNueva(c, "id", idImportado(empresaId, "cierre", claveCierre(f)));
    anadirNueva(c, "empresa_id", empresaId);
    anadirNueva(c, "abierta_en", fechaONula(f.abiertaEn));
    anadirNueva(c, "cerrada_en", cerrada);
    anadirNueva(c, "efectivo_inicial", 0.0);
    anadirNueva(c, "total_ventas", f.totalVentas);
    anadirNueva(c, "num_tickets", f.numTickets);
    anadirNueva(c, "operador_nombre", textoONulo(f.operadorNombre));
    anadirNueva(c, "cierre_nombre", textoONulo(f.cierreNombre));
    anadirNueva(c, "tipo_cierre", "turno");
    // Only methods with a positive amount get an entry: 50 in cash and 0 by card leaves a single
    // key.
    Json metodos = Json::object();
    for (const auto &[medio, importe] : {std::pair{MedioPago::efectivo, f.efectivo},
                                         {MedioPago::tarjeta, f.tarjeta},
                                         {MedioPago::transferencia, f.transferencia}})
        if (importe > 0) metodos[MedioPago(medio).claveTexto()] = importe;
    anadirNueva(c, "totales_por_metodo", std::move(metodos));
    anadirNueva(c, "tickets_por_metodo", Json::object());
    return c;
}

// Single way in for documents, tickets and closings. The callers read lote.estados by the index of
// the row they passed, so the order of `filas` must match whatever list they keep beside it. An
// empty `reintento` means a refused row is not tried in another form.
QCoro::Task<ProcesoImportacion::Escritura>
ProcesoImportacion::escribirHistorial(std::string tabla, std::vector<Json> filas,
                                      ReintentoFila reintento, Avance avance) {
    ImportacionRepository repo = repos_.importacion(empresaId_);
    Escritura e;
    e.lote = co_await repo.insertarHistorial(std::move(tabla), std::move(filas),
                                             std::move(reintento), std::move(avance));
    co_return e;
}

QCoro::Task<ProcesoImportacion::Contadores>
ProcesoImportacion::actualizarContadores(std::string tipo,
                                         std::vector<std::pair<std::string, qint64>> numeros) {
    // Reduced to the highest number of each serie, so a counter is raised once: F 3, F 9 and R 2
    // leave F 9 and R 2. The list is searched linearly to keep the order of the file in the
    // message.
    std::vector<std::pair<std::string, qint64>> mayores;  // in order of first appearance
    for (const auto &[serie, n] : numeros) {
        auto it = std::find_if(mayores.begin(), mayores.end(),
                               [&](const auto &p) { return p.first == serie; });
        if (it == mayores.end())
            mayores.emplace_back(serie, n);
        else
            it->second = std::max(it->second, n);
    }
    Contadores r;
    ImportacionRepository repo = repos_.importacion(empresaId_);
    for (const auto &[serie, n] : mayores) {
        // A serie whose highest number is zero or negative has nothing to raise.
        if (n <= 0) continue;
        try {
            const auto subida = co_await repo.subirContador(tipo, serie, n);
            // Named in the message only when the counter was behind: with 9 imported, a counter at
            // 5 gives "F → nº 9" and one at 12 gives no text.
            if (subida.anterior < n)
                r.textos << QString::fromStdString(serie) + QStringLiteral(" → nº ") +
                                QString::number(n);
        } catch (const std::exception &) {
            // A counter that cannot be raised now is left out of the text; the import's
            // mark stays, and the recovery pass raises it.
            r.completos = false;
        }
    }
    co_return r;
}

// Must be awaited before the first row is written: if the program stops later, this mark is what
// tells the recovery pass that an import of this type was left half done. A failure here reaches
// the caller with nothing written.
QCoro::Task<std::string> ProcesoImportacion::marcarPendiente(std::string tipo) {
    const std::string id = nuevoUuid();
    co_await repos_.importacion(empresaId_).marcarPendiente(id, std::move(tipo));
    co_return id;
}

QCoro::Task<void> ProcesoImportacion::cerrarPendiente(std::string id, bool completos) {
    // An unfinished import keeps its mark, and recuperarContadores() picks it up from there.
    if (!completos) co_return;
    try {
        co_await repos_.importacion(empresaId_).quitarPendiente(std::move(id));
    } catch (const std::exception &) {
        // Left for the recovery pass, which raises nothing twice.
    }
}

// The mark's id goes with the line, both from the import and from the recovery pass, so the two
// refer to the same import. False means the line could not be confirmed, and the mark must then
// stay.
QCoro::Task<bool> ProcesoImportacion::anotar(std::string marca, std::string tipo, Json extra) {
    co_return co_await repos_.importacion(empresaId_)
        .anotar(std::move(marca), tablaDelTipo(tipo), std::move(extra));
}

// Answers true also when there was nothing to write down, because the caller reads the result as
// permission to remove the mark.
QCoro::Task<bool> ProcesoImportacion::anotarEscritura(std::string marca, std::string tipo,
                                                      const ResultadoLote &lote) {
    // A run that wrote nothing new (the same file again) leaves no line.
    if (lote.nuevas == 0) co_return true;
    Json extra{{"tipo", tipo},
               {"nuevas", lote.nuevas},
               {"existentes", lote.existentes},
               {"errores", lote.errores}};
    co_return co_await anotar(std::move(marca), std::move(tipo), std::move(extra));
}

// Works from the numbers already stored and not from the file, so it can run long after the
// import. Unlike actualizarContadores(), it lets a failed raise reach the caller, which must then
// not regard the type as done.
QCoro::Task<QStringList> ProcesoImportacion::subirAGuardados(std::string tipo) {
    const char *serieTipo = serieDelTipo(tipo);
    if (!serieTipo) throw BackendError("22023", "Tipo de documento no válido: " + tipo);
    ImportacionRepository repo = repos_.importacion(empresaId_);
    QStringList mensajes;
    const auto mayores = co_await repo.mayoresPorSerie(tipo, serieTipo);
    for (const auto &[serie, n] : mayores) {
        if (n < 1) continue;
        const auto subida = co_await repo.subirContador(tipo, serie, n);
        // Added for each serie that has a number, whether or not its counter moved, and with the
        // value the counter reports instead of n.
        mensajes << QString::fromStdString(serie) + QStringLiteral("→") +
                        QString::number(subida.ultimo);
    }
    co_return mensajes;
}

// For each mark the order is counters, log line, removal of the mark. A stop between any two steps
// leaves the mark, and the next pass repeats the work. An exception ends the whole pass, but the
// marks closed before it still count in the answer.
QCoro::Task<int> ProcesoImportacion::recuperarContadores() {
    int cerradas = 0;
    try {
        ImportacionRepository repo = repos_.importacion(empresaId_);
        const std::vector<ImportacionRepository::Pendiente> marcas = co_await repo.pendientes();
        std::set<std::string> subidos;
        for (const auto &m : marcas) {
            // Once per type, however many imports of it were left pending.
            if (!subidos.count(m.tipo)) {
                // Closings have no serie, so there is no counter to raise, but they still get
                // their log line below.
                if (serieDelTipo(m.tipo)) co_await subirAGuardados(m.tipo);
                subidos.insert(m.tipo);
            }
            // The import's line in the operation log, when the stop came before it; the
            // mark stays until the line is there.
            Json extra{{"tipo", m.tipo}, {"recuperada", true}};
            const bool anotada = co_await anotar(m.id, m.tipo, std::move(extra));
            // This mark waits for another pass; the remaining ones are still handled.
            if (!anotada) continue;
            co_await repo.quitarPendiente(m.id);
            ++cerradas;
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "No se pudieron subir los contadores de una importación:"
                             << QString::fromUtf8(e.what());
    }
    co_return cerradas;
}

// No value means VeriFactu is not active, and then invoices of any date may be imported.
QCoro::Task<std::optional<QDateTime>> ProcesoImportacion::inicioVerifactu() {
    const EstadoVerifactu estado = co_await repos_.activacionVerifactu(empresaId_).leerEstado();
    if (!estado.activo) co_return std::nullopt;
    // Active without a known date: every invoice from now on is the chain's.
    co_return estado.fechaActivacion ? *estado.fechaActivacion : QDateTime::currentDateTimeUtc();
}

QCoro::Task<QString> ProcesoImportacion::importarClientes(std::vector<Cliente> clientes,
                                                          Avance avance) {
    // A client with a tax number keeps the id set by the reader. recontarClientes() applies the
    // same rule, so the two must change together.
    for (Cliente &c : clientes)
        // Without a tax number: the id of the whole row, as the reader gives it.
        if (Cliente::nifCanonico(c.nif.value_or("")).empty())
            c.id = idImportado(empresaId_, "cliente", claveClienteSinNif(c));
    ClienteRepository repo = repos_.clientes(empresaId_);
    const ResultadoLote r = co_await repo.importar(std::move(clientes), std::move(avance));
    // Rows that could not be read and rows that failed to be stored are added up in the headline,
    // while the error text below is the reader's first one.
    co_return lineaPrincipal(r.nuevas, r.errores + lectura_.filas,
                             QStringLiteral("cliente importado"),
                             QStringLiteral("clientes importados")) +
        lineasFinales({}, lectura_.filas, lectura_.primera, r.existentes);
}

QCoro::Task<QString> ProcesoImportacion::importarArticulos(std::vector<FilaArticulo> filas,
                                                           Avance avance) {
    FamiliaRepository familias = repos_.familias(empresaId_);
    std::map<std::string, std::string> porNombre;  // lower-cased name -> id
    // Indexed in lower case, so "Bebidas" in the file finds a stored family called "bebidas" and
    // does not create another.
    for (const Familia &f : co_await familias.todas()) porNombre[minusculas(f.nombre)] = f.id;
    // Continues from the number of distinct names, as both position and colour index: with 9
    // families stored, the first new one gets position 9 and the colour at index 1.
    std::int64_t n = std::int64_t(porNombre.size());
    std::vector<Familia> nuevas;
    for (const FilaArticulo &f : filas) {
        const std::string clave = minusculas(f.familia);
        if (porNombre.count(clave)) continue;
        Familia nueva;
        nueva.id = idImportado(empresaId_, "familia", clave);
        nueva.nombre = f.familia;
        nueva.color = kPaletaFamiliasImportadas[size_t(n % 8)];
        nueva.orden = n;
        // Entered at once, so later rows with the same family reuse this id and do not create it
        // again.
        porNombre[clave] = nueva.id;
        nuevas.push_back(std::move(nueva));
        ++n;
    }
    const int creadas = int(nuevas.size());
    // Families go before articles because the articles refer to their ids. If this fails, no
    // article is written.
    co_await familias.crear(std::move(nuevas));
    std::vector<Producto> productos;
    productos.reserve(filas.size());
    for (const FilaArticulo &f : filas) {
        Producto p;
        const bool conCodigo = f.codigoBarras && !f.codigoBarras->empty();
        p.id = idImportado(empresaId_, "articulo", claveArticulo(f));
        p.nombre = f.nombre;
        if (f.descripcion && !f.descripcion->empty()) p.descripcion = f.descripcion;
        p.precio = f.precio;
        p.iva = f.iva;
        p.precioEditable = f.precioEditable;
        p.descripcionEditable = f.descripcionEditable;
        if (conCodigo) p.codigo = f.codigoBarras;
        // The loop above has put the family of each row into the map, so the empty id is only a
        // guard.
        const auto it = porNombre.find(minusculas(f.familia));
        p.familiaId = it == porNombre.end() ? std::string() : it->second;
        productos.push_back(std::move(p));
    }
    ProductoRepository repo = repos_.productos(empresaId_);
    const ResultadoLote r = co_await repo.importar(std::move(productos), std::move(avance));
    QString t =
        lineaPrincipal(r.nuevas, r.errores + lectura_.filas, QStringLiteral("artículo importado"),
                       QStringLiteral("artículos importados"));
    if (creadas > 0)
        t += QStringLiteral("\n+ ") +
             contado(creadas, QStringLiteral("familia creada"), QStringLiteral("familias creadas"));
    co_return t + lineasFinales({}, lectura_.filas, lectura_.primera, r.existentes);
}

QCoro::Task<QString> ProcesoImportacion::importarFacturas(std::vector<FilaFactura> filas,
                                                          Avance avance) {
    // Read once, before the loop, so one limit holds for the whole file. This matters when the
    // activation has no date and the current time is used.
    const std::optional<QDateTime> desde = co_await inicioVerifactu();
    std::vector<std::string> idsClientes;
    for (const FilaFactura &f : filas)
        if (f.clienteId) idsClientes.push_back(*f.clienteId);
    const std::set<std::string> clientes =
        co_await repos_.importacion(empresaId_).clientesExistentes(std::move(idsClientes));
    std::vector<Json> escribir;
    // Runs parallel to `escribir`, without the rejected rows, so index i also fits the states of
    // the batch. It points into `filas`, which must not be changed or moved from until the message
    // is built.
    std::vector<const FilaFactura *> escritas;
    int rechazadas = 0;
    std::optional<std::string> primerRechazo;
    for (const FilaFactura &f : filas) {
        // The moment of activation itself is already excluded. Rejected rows are never sent, so
        // they do not affect the counters either.
        if (desde && f.fecha >= *desde) {
            ++rechazadas;
            if (!primerRechazo)
                primerRechazo =
                    QStringLiteral("la factura %1 es del %2, igual o posterior a la activación "
                                   "de VeriFactu (%3): las facturas desde esa fecha se emiten "
                                   "en Quexal y no se importan")
                        .arg(QString::fromStdString(f.numero), formatearFecha(f.fecha),
                             formatearFecha(*desde))
                        .toStdString();
            continue;
        }
        Json fila = filaFactura(f, empresaId_);
        // Kept without a client link when the company has no client with that id.
        if (f.clienteId && !clientes.count(*f.clienteId)) fila["cliente_id"] = nullptr;
        escribir.push_back(std::move(fila));
        escritas.push_back(&f);
    }
    // Covers a client that disappears between the check above and the write: the invoice is tried
    // again without its link. Any other error, or a row that has no link left, gets no second
    // form, so the retry cannot repeat itself.
    ReintentoFila sinCliente = [](const Json &fila, const BackendError &e) -> std::optional<Json> {
        if (e.code() != codigos::claveAjena || fila.value("cliente_id", Json()).is_null())
            return std::nullopt;
        Json otra = fila;
        otra["cliente_id"] = nullptr;
        return otra;
    };
    // Set after the filtering and right before the write, so a failure in the reads above leaves
    // no mark behind.
    const std::string marca = co_await marcarPendiente("factura");
    const Escritura e =
        co_await escribirHistorial("documentos", std::move(escribir), sinCliente, avance);
    double suma = 0;
    std::vector<std::pair<std::string, qint64>> numeros;
    // The amount in the message adds up only the invoices new in this run, while the counters also
    // take those already stored. With one new invoice of 121.00 and one known of 50.00, the text
    // says 121.00 and both numbers are considered.
    for (size_t i = 0; i < escritas.size(); ++i) {
        if (e.lote.estados[i] == EstadoFilaLote::nueva) suma += escritas[i]->total;
        if (guardada(e.lote.estados[i]))
            numeros.emplace_back(escritas[i]->serie, escritas[i]->numeroCorrelativo);
    }
    const Contadores subidos = co_await actualizarContadores("factura", std::move(numeros));
    const bool anotada = co_await anotarEscritura(marca, "factura", e.lote);
    // Both conditions are needed: a counter that could not be raised or a missing log line leaves
    // the import to the recovery pass.
    co_await cerrarPendiente(marca, subidos.completos && anotada);
    const QStringList &contadores = subidos.textos;
    // Three sources of errors: rows refused by the database, invoices dated from the activation
    // on, and rows the reader could not parse.
    const int errores = e.lote.errores + rechazadas + lectura_.filas;
    const QString s = formatearEuros(suma);
    const int n = e.lote.nuevas;
    QString t = errores == 0
                    ? QStringLiteral("✓ ") + contado(n, QStringLiteral("factura importada"),
                                                     QStringLiteral("facturas importadas"))
                    : QStringLiteral("⚠ ") +
                          contado(n, QStringLiteral("importada"), QStringLiteral("importadas")) +
                          QStringLiteral(", ") +
                          contado(errores, QStringLiteral("error"), QStringLiteral("errores"));
    t += QStringLiteral(" · ") + s;
    // The VeriFactu refusal goes before any other error text, since it explains why those invoices
    // were left out.
    co_return t + lineasFinales(contadores, errores,
                                primerRechazo ? primerRechazo : primerError(e.lote.primerError),
                                e.lote.existentes);
}

QCoro::Task<QString> ProcesoImportacion::importar(ResultadoParseado r, Avance avance) {
    // Saved before the rows are moved out of `r`, and replaced on each import. The methods called
    // below read it, so they depend on this assignment having run first.
    lectura_ = {int(r.errores.size()),
                r.errores.empty()
                    ? std::nullopt
                    : std::optional<std::string>(r.errores.front().texto().toStdString())};
    switch (r.tipo) {
    case TipoImportacion::clientes:
        co_return co_await importarClientes(std::move(r.clientes), std::move(avance));
    case TipoImportacion::articulos:
        co_return co_await importarArticulos(std::move(r.articulos), std::move(avance));
    case TipoImportacion::facturas:
        co_return co_await importarFacturas(std::move(r.facturas), std::move(avance));
    case TipoImportacion::cierres: {
        std::vector<Json> filas;
        for (const FilaCierre &f : r.cierres) filas.push_back(filaCierre(f, empresaId_));
        const std::string marca = co_await marcarPendiente("cierre");
        const Escritura e = co_await escribirHistorial("cierres", std::move(filas), {}, avance);
        const bool anotada = co_await anotarEscritura(marca, "cierre", e.lote);
        // There are no counters to wait for, so the log line alone decides whether the mark can
        // go.
        co_await cerrarPendiente(marca, anotada);
        const int errores = e.lote.errores + lectura_.filas;
        co_return lineaPrincipal(e.lote.nuevas, errores, QStringLiteral("cierre importado"),
                                 QStringLiteral("cierres importados")) +
            lineasFinales({}, errores, primerError(e.lote.primerError), e.lote.existentes);
    }
    // The remaining types leave the switch and share the path below.
    default:
        break;
    }
    // Delivery notes, quotes and tickets: one row each, then their counters.
    std::vector<Json> filas;
    std::vector<std::pair<std::string, qint64>> numeros;
    const char *tipo = "albaran";
    QString nombre, nombreUno;
    std::string tabla = "documentos";
    // True for tickets only: their message shows the text of a failed write. For delivery notes
    // and quotes a failed write appears in the headline's count, and the text comes from the
    // reader.
    bool conError = false;
    if (r.tipo == TipoImportacion::albaranes) {
        for (const FilaAlbaran &f : r.albaranes) {
            filas.push_back(filaAlbaran(f, empresaId_));
            numeros.emplace_back(f.serie, f.numeroCorrelativo);
        }
        nombreUno = QStringLiteral("albarán importado");
        nombre = QStringLiteral("albaranes importados");
    } else if (r.tipo == TipoImportacion::presupuestos) {
        for (const FilaPresupuesto &f : r.presupuestos) {
            filas.push_back(filaPresupuesto(f, empresaId_));
            numeros.emplace_back(f.serie, f.numeroCorrelativo);
        }
        tipo = "presupuesto";
        nombreUno = QStringLiteral("presupuesto importado");
        nombre = QStringLiteral("presupuestos importados");
    } else {
        for (const FilaTicketTPV &f : r.tickets) {
            filas.push_back(filaTicket(f, empresaId_));
            numeros.emplace_back(f.serie, f.numeroCorrelativo);
        }
        tipo = "ticket";
        tabla = "tickets";
        nombreUno = QStringLiteral("ticket importado");
        nombre = QStringLiteral("tickets importados");
        conError = true;
    }
    const std::string marca = co_await marcarPendiente(tipo);
    const Escritura e = co_await escribirHistorial(tabla, std::move(filas), {}, avance);
    // `numeros` was filled in step with `filas`, so the states match by index. A row that failed
    // must not push its counter: if number 7 is stored and 8 fails, the counter is raised to 7.
    std::vector<std::pair<std::string, qint64>> guardados;
    for (size_t i = 0; i < numeros.size(); ++i)
        if (guardada(e.lote.estados[i])) guardados.push_back(numeros[i]);
    const Contadores subidos = co_await actualizarContadores(tipo, std::move(guardados));
    const bool anotada = co_await anotarEscritura(marca, tipo, e.lote);
    co_await cerrarPendiente(marca, subidos.completos && anotada);
    const QStringList &contadores = subidos.textos;
    const int errores = e.lote.errores + lectura_.filas;
    co_return lineaPrincipal(e.lote.nuevas, errores, nombreUno, nombre) +
        lineasFinales(contadores, (conError ? e.lote.errores : 0) + lectura_.filas,
                      conError ? primerError(e.lote.primerError) : lectura_.primera,
                      e.lote.existentes);
}

QCoro::Task<RecuentoImportacion>
ProcesoImportacion::recontarClientes(const std::vector<Cliente> &clientes) {
    // As the clients' import does: a tax number an active client has is there already;
    // another row is new unless its id is stored, or repeats a row before it.
    std::vector<std::string> nifs, ids;
    // `ids` has one entry per client and is read by index further down, while `nifs` skips the
    // clients without a tax number and is used only for the query.
    for (const Cliente &c : clientes) {
        const std::string nif = Cliente::nifCanonico(c.nif.value_or(""));
        if (!nif.empty()) nifs.push_back(nif);
        ids.push_back(nif.empty() ? idImportado(empresaId_, "cliente", claveClienteSinNif(c))
                                  : c.id);
    }
    ImportacionRepository repo = repos_.importacion(empresaId_);
    const std::set<std::string> activos = co_await repo.nifsDeClientesActivos(nifs);
    const std::set<std::string> guardados = co_await repo.idsGuardados("clientes", ids);
    RecuentoImportacion c;
    std::set<std::string> vistos;
    for (size_t i = 0; i < clientes.size(); ++i) {
        const std::string nif = Cliente::nifCanonico(clientes[i].nif.value_or(""));
        const bool yaEsta = nif.empty() ? guardados.count(ids[i]) > 0 : activos.count(nif) > 0;
        // The insertion has to run for each row, also for those already stored, so that `vistos`
        // holds all the earlier ids.
        const bool repetida = !vistos.insert(ids[i]).second;
        // Increments one of the two counters. Two identical new rows without a tax number count as
        // one new and one existing.
        ++(yaEsta || repetida ? c.existentes : c.nuevas);
    }
    co_return c;
}

// Answers the table to search and the ids the import would give the rows. `r` and `rechazadas` are
// references held across a suspension, so the caller must keep both alive until the task ends, as
// recontar() does by awaiting it directly.
QCoro::Task<std::pair<std::string, std::vector<std::string>>>
ProcesoImportacion::idsDeFilas(const ResultadoParseado &r, int &rechazadas) {
    std::vector<std::string> ids;
    // Serves any row type with a `numero`. The type text must be the one used when the row is
    // built, because it is part of the id.
    auto documentos = [&](const char *tipo, const auto &filas) {
        for (const auto &f : filas) ids.push_back(idImportado(empresaId_, tipo, f.numero));
    };
    switch (r.tipo) {
    case TipoImportacion::articulos:
        for (const FilaArticulo &f : r.articulos)
            ids.push_back(idImportado(empresaId_, "articulo", claveArticulo(f)));
        co_return std::pair{std::string("productos"), std::move(ids)};
    case TipoImportacion::albaranes:
        documentos("albaran", r.albaranes);
        break;
    case TipoImportacion::presupuestos:
        documentos("presupuesto", r.presupuestos);
        break;
    case TipoImportacion::facturas: {
        // Same limit as importarFacturas(), so an invoice the import would refuse is counted as
        // rejected and not as new.
        const std::optional<QDateTime> desde = co_await inicioVerifactu();
        for (const FilaFactura &f : r.facturas) {
            if (desde && f.fecha >= *desde)
                ++rechazadas;
            else
                ids.push_back(idImportado(empresaId_, "factura", f.numero));
        }
        break;
    }
    case TipoImportacion::ticketsTpv:
        documentos("ticket", r.tickets);
        co_return std::pair{std::string("tickets"), std::move(ids)};
    case TipoImportacion::cierres:
        for (const FilaCierre &f : r.cierres)
            ids.push_back(idImportado(empresaId_, "cierre", claveCierre(f)));
        co_return std::pair{std::string("cierres"), std::move(ids)};
    // recontar() handles clients by itself; if they came here, the list of ids would be empty.
    case TipoImportacion::clientes:
        break;
    }
    co_return std::pair{std::string("documentos"), std::move(ids)};
}

// Only reads, so it can be run before the user accepts the import. The answer describes this
// moment: rows stored afterwards by someone else change the result of the real import.
QCoro::Task<RecuentoImportacion> ProcesoImportacion::recontar(ResultadoParseado r) {
    RecuentoImportacion c;
    if (r.tipo == TipoImportacion::clientes) {
        c = co_await recontarClientes(r.clientes);
    } else {
        int rechazadas = 0;
        std::pair<std::string, std::vector<std::string>> filas = co_await idsDeFilas(r, rechazadas);
        c.rechazadas = rechazadas;
        const std::set<std::string> guardados =
            co_await repos_.importacion(empresaId_).idsGuardados(filas.first, filas.second);
        std::set<std::string> vistos;
        // An id counts as existing when it is stored or has already appeared in the file: for a,
        // a, b with b stored, the result is one new and two existing.
        for (const std::string &id : filas.second)
            ++(guardados.count(id) || !vistos.insert(id).second ? c.existentes : c.nuevas);
    }
    // Rows the reader could not parse are added for clients too, on top of the invoices rejected
    // by date.
    c.rechazadas += int(r.errores.size());
    co_return c;
}

// Goes through the numbered types one after another. The first failure ends the run and its text
// replaces the whole message, but counters raised before it are not put back; running it again
// starts from the first type.
QCoro::Task<QString> ProcesoImportacion::sincronizarContadores() {
    QStringList mensajes;
    try {
        for (const TipoNumerado &t : kTiposNumerados) mensajes << co_await subirAGuardados(t.tipo);
    } catch (const std::exception &e) {
        co_return QStringLiteral("⚠ Error: ") + QString::fromUtf8(e.what());
    }
    // Reached without messages when no type has a stored number of 1 or more.
    if (mensajes.isEmpty()) co_return QStringLiteral("⚠ No se encontraron documentos importados");
    co_return QStringLiteral("✓ Contadores sincronizados: ") + mensajes.join(QStringLiteral(" · "));
}

}  // namespace qx
