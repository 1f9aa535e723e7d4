/*
 * Keeps what is known of each payment method in one compile-time table, from which the MedioPago
 * functions answer. Lookups from a method index the table by its value, while lookups from a
 * stored key search it through deClave(). A key that names no method is not an error: it gets its
 * own text as label and the last place in reports.
 */
#include "shared/models/medio_pago.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace qx {

namespace {

// The texts are plain literals so that the table can be constexpr; a QString is built from them on
// each call.
struct FichaMedioPago {
    MedioPago medio;
    std::string_view clave;
    const char16_t *etiqueta;
    const char16_t *descripcion;
    bool basico;              // listed first by every till closing, offered by invoices
    bool aceptadoPorDefecto;  // the company's switch while its column is missing or null
};

// One row per method, in the reports' order.
constexpr std::array<FichaMedioPago, MedioPago::cuantos> kFichas{{
    {MedioPago::efectivo, "efectivo", u"Efectivo", u"Pago en metálico", true, true},
    {MedioPago::tarjeta, "tarjeta", u"Tarjeta", u"TPV físico o datáfono", true, true},
    {MedioPago::bizum, "bizum", u"Bizum", u"Pago por Bizum desde el móvil", false, false},
    {MedioPago::transferencia, "transferencia", u"Transferencia", u"Ingreso bancario", true, false},
}};

// A method's row is the one at its value's position: ficha() and puestoEnInforme() count on it.
constexpr bool fichasEnOrden() {
    for (size_t i = 0; i < kFichas.size(); ++i)
        if (kFichas[i].medio.valor() != i) return false;
    return true;
}
// Swapping two rows, or adding one out of step with Valor, stops the build here instead of giving
// a method another's label.
static_assert(fichasEnOrden(), "each method's row sits at its value's position");

constexpr std::array<MedioPago, kFichas.size()> todosLosMedios() {
    // MedioPago has no default constructor, so the array cannot be created empty and then filled;
    // the index pack supplies all its elements at once.
    return []<size_t... i>(std::index_sequence<i...>) {
        return std::array<MedioPago, kFichas.size()>{kFichas[i].medio...};
    }
    (std::make_index_sequence<kFichas.size()>());
}

constexpr std::array<MedioPago, kFichas.size()> kTodos = todosLosMedios();

std::vector<MedioPago> mediosBasicos() {
    std::vector<MedioPago> r;
    for (const FichaMedioPago &f : kFichas)
        if (f.basico) r.push_back(f.medio);
    return r;
}

// Indexes without a bounds check, so the value must be one of the enumerators.
const FichaMedioPago &ficha(MedioPago m) { return kFichas[m.valor()]; }

}  // namespace

std::span<const MedioPago> MedioPago::todos() { return kTodos; }

std::span<const MedioPago> MedioPago::basicos() {
    // The span returned does not own its elements; the static vector, filled on the first call,
    // keeps them alive for later use.
    static const std::vector<MedioPago> basicos = mediosBasicos();
    return basicos;
}

std::optional<MedioPago> MedioPago::deClave(std::string_view clave) {
    for (const FichaMedioPago &f : kFichas)
        if (f.clave == clave) return f.medio;
    return std::nullopt;
}

std::string_view MedioPago::clave() const { return ficha(*this).clave; }

QString MedioPago::etiqueta() const { return QString::fromUtf16(ficha(*this).etiqueta); }

QString MedioPago::descripcion() const { return QString::fromUtf16(ficha(*this).descripcion); }

QString MedioPago::etiquetaDe(std::string_view clave, Otra otra) {
    // Known keys take the table's label whatever `otra` says; it matters only for the rest, so
    // "cheque" stays as it is or becomes "Cheque".
    if (const auto medio = deClave(clave)) return medio->etiqueta();
    const QString t = QString::fromUtf8(clave.data(), qsizetype(clave.size()));
    if (otra == Otra::comoEsta || t.isEmpty()) return t;
    return t.left(1).toUpper() + t.mid(1);
}

// The column name derives from the stored key, as in "forma_cobro_bizum", so changing a key would
// also detach its switch.
std::string MedioPago::columnaConfig() const { return "forma_cobro_" + claveTexto(); }

bool MedioPago::aceptadoPorDefecto() const { return ficha(*this).aceptadoPorDefecto; }

size_t MedioPago::puestoEnInforme(std::string_view clave) {
    const auto medio = deClave(clave);
    // "bizum" gives 2 and "cheque" gives 4, one past the last method, so unknown keys sort after
    // the known ones.
    return medio ? size_t(medio->valor()) : kFichas.size();
}

}  // namespace qx
