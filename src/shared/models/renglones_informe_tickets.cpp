/*
 * Gathers the rows of a tickets report in parallel columns and adds up their sums as they arrive.
 * agregar puts one entry in each column, so an index names the same row in all of them, and
 * renglon rebuilds a row from its index. Methods are held twice: as written, for sumaDeMetodo, and
 * trimmed into groups, for grupos.
 */
#include "shared/models/renglones_informe_tickets.h"

#include "core/util/json_lectura.h"
#include "shared/models/medio_pago.h"

#include <algorithm>
#include <limits>

namespace qx {

RenglonInformeTickets RenglonInformeTickets::de(const Ticket &t) {
    return {t.numero, t.fechaHora, t.metodoPago, t.estado, int(t.lineas.size()), t.total};
}

RenglonInformeTickets RenglonInformeTickets::fromRow(const Json &fila) {
    if (!fila.is_object()) throw ErrorTipo("", "Se esperaba una fila de tickets");
    RenglonInformeTickets r;
    r.numero = leerTexto(fila, "numero", "");
    if (auto fecha = leerFechaLocal(fila, "fecha_hora")) r.fechaHora = *fecha;
    r.metodoPago = leerTexto(fila, "metodo_pago", "efectivo");
    r.estado = leerEstado(fila, "estado", EstadoTicket::cobrado);
    r.lineas = int(leerEntero(fila, "num_lineas", 0));
    r.total = leerReal(fila, "total", 0);
    return r;
}

}  // namespace qx

namespace qx {

namespace {

// The lowest qint64 marks a row without a date; 0 would not do, as it is the epoch itself, a real
// time.
constexpr qint64 kSinFecha = std::numeric_limits<qint64>::min();

template <class T> size_t memoriaDe(const std::vector<T> &v) { return v.capacity() * sizeof(T); }

}  // namespace

void RenglonesInformeTickets::reservar(size_t n) {
    finNumero_.reserve(n);
    instantes_.reserve(n);
    totales_.reserve(n);
    lineas_.reserve(n);
    metodo_.reserve(n);
    estado_.reserve(n);
}

void RenglonesInformeTickets::agregar(const RenglonInformeTickets &r) {
    // The index offered is the place a new method will take in metodos_, so the pushes to the
    // three method tables below must stay together.
    auto [it, nuevo] = indiceMetodo_.try_emplace(r.metodoPago, std::uint32_t(metodos_.size()));
    if (nuevo) {
        // " tarjeta" and "tarjeta" get an index each but share one group.
        std::string clave = QString::fromStdString(r.metodoPago).trimmed().toStdString();
        if (clave.empty()) clave = "otros";
        auto g = std::find_if(grupos_.begin(), grupos_.end(),
                              [&](const Grupo &x) { return x.clave == clave; });
        if (g == grupos_.end()) g = grupos_.insert(grupos_.end(), Grupo{std::move(clave), {}, 0});
        metodos_.push_back(r.metodoPago);
        sumaMetodo_.push_back(0);
        grupoMetodo_.push_back(size_t(g - grupos_.begin()));
    }
    const std::uint32_t m = it->second;
    Grupo &g = grupos_[grupoMetodo_[m]];
    // The size before this row's total is pushed is the row's index.
    g.filas.push_back(std::uint32_t(totales_.size()));
    g.suma += r.total;
    sumaMetodo_[m] += r.total;
    total_ += r.total;
    numeros_ += r.numero;
    finNumero_.push_back(std::uint32_t(numeros_.size()));
    instantes_.push_back(r.fechaHora.isValid() ? r.fechaHora.toMSecsSinceEpoch() : kSinFecha);
    totales_.push_back(r.total);
    lineas_.push_back(r.lineas);
    metodo_.push_back(m);
    estado_.push_back(std::uint8_t(r.estado));
}

RenglonInformeTickets RenglonesInformeTickets::renglon(size_t i) const {
    RenglonInformeTickets r;
    // The numbers "A1" and "A22" are stored as "A1A22" with ends 2 and 5, so row 1 is the 3
    // characters from position 2.
    const size_t desde = i == 0 ? 0 : finNumero_[i - 1];
    r.numero = numeros_.substr(desde, finNumero_[i] - desde);
    if (instantes_[i] != kSinFecha)
        r.fechaHora = QDateTime::fromMSecsSinceEpoch(instantes_[i], Qt::UTC);
    r.metodoPago = metodos_[metodo_[i]];
    r.estado = EstadoTicket(estado_[i]);
    r.lineas = lineas_[i];
    r.total = totales_[i];
    return r;
}

// The pointers lead into grupos_, and an agregar that opens a new group may move its elements, so
// they must be used before more rows are added.
std::vector<const RenglonesInformeTickets::Grupo *> RenglonesInformeTickets::grupos() const {
    std::vector<const Grupo *> r;
    for (const Grupo &g : grupos_) r.push_back(&g);
    std::stable_sort(r.begin(), r.end(), [](const Grupo *a, const Grupo *b) {
        return MedioPago::puestoEnInforme(a->clave) < MedioPago::puestoEnInforme(b->clave);
    });
    return r;
}

double RenglonesInformeTickets::sumaDeMetodo(const std::string &metodo) const {
    const auto it = indiceMetodo_.find(metodo);
    return it == indiceMetodo_.end() ? 0.0 : sumaMetodo_[it->second];
}

size_t RenglonesInformeTickets::bytes() const {
    // Counts capacity, not size, so room reserved but unused is included; the per-method tables
    // are left out.
    size_t n = numeros_.capacity() + memoriaDe(finNumero_) + memoriaDe(instantes_) +
               memoriaDe(totales_) + memoriaDe(lineas_) + memoriaDe(metodo_) + memoriaDe(estado_);
    for (const Grupo &g : grupos_) n += memoriaDe(g.filas);
    return n;
}

}  // namespace qx
