/*
 * Adds up, checks, copies and converts a chaptered budget held as nested values. Totals flow
 * upward, each level summing the one below, from the measurement lines to the budget. fromRow and
 * toRow handle the table row and pass the nested levels to fromMap and toMap, which call down the
 * same way. toRow does not check the amounts it writes; that is left to importeNoFinito, which
 * walks the same tree.
 */
#include "shared/models/presupuesto_capitulado.h"

#include "core/util/fechas.h"
#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "core/util/uuid.h"
#include "shared/models/filas.h"
#include "shared/models/numeracion.h"

#include <cmath>

namespace qx {

namespace {

// The id under "id", or a new random one when it is missing or null.
std::string idOnuevo(const Json &map) {
    auto id = leerTexto(map, "id");
    // The id is made anew at each read, so two reads of one map without an id give records that do
    // not compare equal.
    return id ? std::move(*id) : nuevoUuid();
}

// The elements of the array under `clave`, each an object read by `leer`.
template <typename T, typename Lector>
std::vector<T> leerObjetos(const Json &map, std::string_view clave, Lector leer) {
    const Json &lista = leerLista(map, clave);
    if (!lista.is_array())
        throw ErrorTipo(std::string(clave),
                        "Se esperaba una lista en '" + std::string(clave) + "'");
    std::vector<T> v;
    v.reserve(lista.size());
    // No element is skipped: an error in one leaves the loop and passes up through the enclosing
    // fromMap calls to the caller of fromRow.
    for (const Json &e : lista) v.push_back(leer(comoObjeto(e, clave)));
    return v;
}

template <typename T> Json mapas(const std::vector<T> &v) {
    Json a = Json::array();
    // The room is reserved on the underlying array because the Json type has no reserve of its
    // own.
    a.get_ref<Json::array_t &>().reserve(v.size());
    for (const T &e : v) a.push_back(e.toMap());
    return a;
}

// A date column: its text read as ISO-8601 in local time; none when absent, not a
// text or unreadable.
std::optional<QDateTime> fechaLeible(const Json &row, std::string_view clave) {
    const Json *v = buscarClave(row, clave);
    if (!v || !v->is_string()) return std::nullopt;
    const auto f = leerFechaIso(v->get_ref<const std::string &>());
    if (!f) return std::nullopt;
    return enHoraLocal(*f);
}

}  // namespace

const std::vector<UnidadMedida> &unidadesMedida() {
    // Built once, on the first call; callers share this one list by reference.
    static const std::vector<UnidadMedida> u{
        {"unidad", "ud", false}, {"peso", "kg", false}, {"m2", "m²", true},
        {"m3", "m³", true},      {"hora", "h", false},  {"m", "m", false},
    };
    return u;
}

std::string etiquetaUnidad(const std::string &unidad) {
    // The comparison is exact: "m2" gives "m²", while "M2" is not found and comes back as its own
    // label.
    for (const UnidadMedida &u : unidadesMedida())
        if (unidad == u.valor) return u.etiqueta;
    return unidad.empty() ? "ud" : unidad;
}

// ---------------------------------------------------------------- Medicion

double Medicion::unidades() const {
    // An ancho of 2 and an alto of 3 give 6, and a fondo of 0.5 makes that 3. A fondo of 0 counts
    // as set and gives 0, unlike no fondo at all.
    const double superficie = ancho * alto;
    return fondo ? superficie * *fondo : superficie;
}

Medicion Medicion::copyWith(std::string nuevaDescripcion, double nuevoAncho, double nuevoAlto,
                            std::optional<double> nuevoFondo, bool quitarFondo) const {
    Medicion m = *this;
    m.descripcion = std::move(nuevaDescripcion);
    m.ancho = nuevoAncho;
    m.alto = nuevoAlto;
    // quitarFondo wins over a nuevoFondo given with it. The flag is needed because an empty
    // nuevoFondo already means "keep the old one".
    if (quitarFondo)
        m.fondo.reset();
    else if (nuevoFondo)
        m.fondo = nuevoFondo;
    return m;
}

Medicion Medicion::fromMap(const Json &map) {
    Medicion m;
    m.id = idOnuevo(map);
    m.descripcion = leerTexto(map, "descripcion", "");
    m.ancho = leerReal(map, "ancho", 0.0);
    m.alto = leerReal(map, "alto", 0.0);
    m.fondo = leerReal(map, "fondo");
    return m;
}

// The maps below are built member after member into the room they need: a budget of
// thousands of items is written as one row.
Json Medicion::toMap() const {
    // The count follows the members added below: an unset fondo is left out of the map, not
    // written as null.
    Json j = objetoPara(fondo ? 5 : 4);
    anadirNueva(j, "id", id);
    anadirNueva(j, "descripcion", descripcion);
    anadirNueva(j, "ancho", ancho);
    anadirNueva(j, "alto", alto);
    if (fondo) anadirNueva(j, "fondo", *fondo);
    return j;
}

// ---------------------------------------------------------------- Partida

bool Partida::usaMediciones() const { return unidadMedida == "m2" || unidadMedida == "m3"; }

double Partida::totalUnidades() const {
    // The unit alone decides: lines held by an item in another unit are ignored, and an "m2" item
    // without lines totals 0 whatever its cantidad.
    if (!usaMediciones()) return cantidad;
    double total = 0;
    for (const Medicion &m : mediciones) total += m.unidades();
    return total;
}

double Partida::totalSinIva() const { return totalUnidades() * precioUnitario; }

Partida Partida::copyWith(Cambios c) const {
    // The id, the mediciones and the other fields outside Cambios come from this copy.
    Partida p = *this;
    if (c.precioUnitario) p.precioUnitario = *c.precioUnitario;
    if (c.facturada) p.facturada = *c.facturada;
    if (c.facturaId) p.facturaId = std::move(c.facturaId);
    if (c.facturaNumero) p.facturaNumero = std::move(c.facturaNumero);
    return p;
}

Partida Partida::fromMap(const Json &map) {
    Partida p;
    p.id = idOnuevo(map);
    p.nombre = leerTexto(map, "nombre", "");
    p.descripcion = leerTexto(map, "descripcion", "");
    p.unidadMedida = leerTexto(map, "unidadMedida", "unidad");
    p.precioUnitario = leerReal(map, "precioUnitario", 0.0);
    p.cantidad = leerReal(map, "cantidad", 1.0);
    p.mediciones = leerObjetos<Medicion>(map, "mediciones", Medicion::fromMap);
    p.facturada = leerBool(map, "facturada", false);
    p.facturaId = leerTexto(map, "facturaId");
    p.facturaNumero = leerTexto(map, "facturaNumero");
    return p;
}

Json Partida::toMap() const {
    // Eight members are written in every case and each invoice reference that is set adds one, so
    // an item with both has ten.
    Json j = objetoPara(8 + (facturaId ? 1 : 0) + (facturaNumero ? 1 : 0));
    anadirNueva(j, "id", id);
    anadirNueva(j, "nombre", nombre);
    anadirNueva(j, "descripcion", descripcion);
    anadirNueva(j, "unidadMedida", unidadMedida);
    anadirNueva(j, "precioUnitario", precioUnitario);
    anadirNueva(j, "cantidad", cantidad);
    anadirNueva(j, "mediciones", mapas(mediciones));
    anadirNueva(j, "facturada", facturada);
    if (facturaId) anadirNueva(j, "facturaId", *facturaId);
    if (facturaNumero) anadirNueva(j, "facturaNumero", *facturaNumero);
    return j;
}

// ---------------------------------------------------------------- Capitulo

double Capitulo::totalSinIva() const {
    double total = 0;
    for (const Partida &p : partidas) total += p.totalSinIva();
    return total;
}

Capitulo Capitulo::copyWith(Cambios c) const {
    Capitulo r = *this;
    if (c.titulo) r.titulo = std::move(*c.titulo);
    // An empty list is a change too and leaves the chapter without items; only an absent one keeps
    // them.
    if (c.partidas) r.partidas = std::move(*c.partidas);
    return r;
}

Capitulo Capitulo::fromMap(const Json &map) {
    Capitulo c;
    c.id = idOnuevo(map);
    c.titulo = leerTexto(map, "titulo", "");
    c.orden = leerEntero(map, "orden", std::int64_t(0));
    c.partidas = leerObjetos<Partida>(map, "partidas", Partida::fromMap);
    return c;
}

Json Capitulo::toMap() const {
    Json j = objetoPara(4);
    anadirNueva(j, "id", id);
    anadirNueva(j, "titulo", titulo);
    anadirNueva(j, "orden", orden);
    anadirNueva(j, "partidas", mapas(partidas));
    return j;
}

// ---------------------------------------------------------------- PresupuestoCapitulado

double PresupuestoCapitulado::totalSinIva() const {
    double total = 0;
    for (const Capitulo &c : capitulos) total += c.totalSinIva();
    return total;
}

namespace {

// "la partida «Zanja» (2.ª del capítulo «Excavación»)" or, without a name, its position.
std::string nombrePartida(const Partida &p, std::size_t posicion, const Capitulo &c) {
    // Positions are shown from 1, so index 1 reads "2.ª".
    const std::string cual =
        "(" + std::to_string(posicion + 1) + ".ª del capítulo «" + c.titulo + "»)";
    return p.nombre.empty() ? "la partida " + cual : "la partida «" + p.nombre + "» " + cual;
}

// A fondo that is not set passes. Only the stored measures are tested here; their product is
// covered by the item's total.
bool medicionesFinitas(const Partida &p) {
    for (const Medicion &m : p.mediciones)
        if (!std::isfinite(m.ancho) || !std::isfinite(m.alto) ||
            (m.fondo && !std::isfinite(*m.fondo)))
            return false;
    return true;
}

}  // namespace

// Goes from the smallest amounts outward, so the sentence names the innermost cause. When a total
// is tested its parts are already known to be finite, and only an overflow can have spoiled it.
std::optional<std::string> PresupuestoCapitulado::importeNoFinito() const {
    const std::string noFinito = " no es un número finito";
    for (const Capitulo &c : capitulos) {
        for (std::size_t i = 0; i < c.partidas.size(); ++i) {
            const Partida &p = c.partidas[i];
            // Named only when refused: a budget of many thousands of items is checked on
            // the window's thread before each save.
            const auto nombre = [&] { return nombrePartida(p, i, c); };
            if (!std::isfinite(p.precioUnitario)) return "El precio de " + nombre() + noFinito;
            // Both are checked whatever the unit, even the one the total ignores, because toMap
            // writes both.
            if (!std::isfinite(p.cantidad) || !medicionesFinitas(p))
                return "La cantidad de " + nombre() + noFinito;
            // Finite factors can still overflow: in an item without measurements, a price of 1e200
            // and a cantidad of 1e200 multiply to infinity.
            if (!std::isfinite(p.totalSinIva()))
                return "El importe de " + nombre() + " (precio × cantidad)" + noFinito;
        }
        if (!std::isfinite(c.totalSinIva()))
            return "La suma de las partidas del capítulo «" + c.titulo + "»" + noFinito;
    }
    if (!std::isfinite(totalSinIva()))
        return "La suma de los capítulos del presupuesto «" + titulo + "»" + noFinito;
    return std::nullopt;
}

std::string PresupuestoCapitulado::numeroStr() const {
    std::string n = std::to_string(numero);
    // 56789 already has five characters and stays whole; without the test the unsigned 4 - 5 would
    // wrap.
    if (n.size() < 4) n.insert(0, 4 - n.size(), '0');
    return "PC-" + n;
}

PresupuestoCapitulado PresupuestoCapitulado::copyWith(Cambios c) const {
    // version comes along with this copy, so an edited budget still tells which stored version it
    // was read from.
    PresupuestoCapitulado r = *this;
    if (c.titulo) r.titulo = std::move(*c.titulo);
    // These three are assigned without a test so that an empty optional can clear them, which a
    // rule of keeping the old value could not express.
    r.clienteId = std::move(c.clienteId);
    r.clienteNombre = std::move(c.clienteNombre);
    r.notas = std::move(c.notas);
    if (c.capitulos) r.capitulos = std::move(*c.capitulos);
    return r;
}

Json PresupuestoCapitulado::toRow(const std::string &empresaId) const {
    // version is left out as well as created_at, so this same map given to fromRow yields "" for
    // the version and no createdAt.
    Json f = Json::object();
    f["id"] = id;
    f["empresa_id"] = empresaId;
    f["numero"] = numero;
    f["titulo"] = titulo;
    f["cliente_id"] = oNulo(clienteId);
    f["cliente_nombre"] = oNulo(clienteNombre);
    f["fecha"] = fechaIsoUtc(fecha);
    f["estado"] = estado;
    f["notas"] = oNulo(notas);
    f["capitulos"] = mapas(capitulos);
    return f;
}

PresupuestoCapitulado PresupuestoCapitulado::fromRow(const Json &row) {
    // The field name is empty because the error concerns the row as a whole.
    if (!row.is_object()) throw ErrorTipo("", "Se esperaba un objeto en la fila");
    PresupuestoCapitulado p;
    p.id = idDeFila(row);
    p.numero = leerEntero(row, "numero", std::int64_t(0));
    p.titulo = leerTexto(row, "titulo", "");
    p.clienteId = leerTexto(row, "cliente_id");
    p.clienteNombre = leerTexto(row, "cliente_nombre");
    // Without a readable date the result depends on the moment of reading, so two reads of the
    // same row may not compare equal.
    p.fecha = fechaLeible(row, "fecha").value_or(momentoActual());
    p.estado = leerTexto(row, "estado", "borrador");
    p.notas = leerTexto(row, "notas");
    p.capitulos = leerObjetos<Capitulo>(row, "capitulos", Capitulo::fromMap);
    p.createdAt = fechaLeible(row, "created_at");
    // A missing version becomes "", because none is reserved for copies that were never read from
    // the backend.
    p.version = leerTexto(row, "version").value_or("");
    return p;
}

std::vector<PresupuestoCapitulado> PresupuestoCapitulado::fromRows(const Json &rows) {
    // fromRow throws even for a bad measurement deep inside, so what leerFilas skips is the whole
    // budget and not the single chapter or item.
    return leerFilas(rows, "presupuestos_capitulados", [](const Json &r) { return fromRow(r); });
}

}  // namespace qx
