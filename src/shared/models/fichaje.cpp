/*
 * Reads time clock rows leniently and works out their hours. fromRow() leaves a time empty when it
 * cannot be read, and duracionSegundos() turns that into no duration or an open period.
 * resumirHoras() adds those durations up per name, and the label functions format seconds for
 * display. limitesHorario() separately gives the dates a report covers.
 */
#include "shared/models/fichaje.h"

#include "core/util/duracion.h"
#include "core/util/fechas.h"
#include "core/util/json_lectura.h"

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// A stored time as an instant; none for a missing, non-text or unreadable value.
std::optional<QDateTime> instante(const Json &fila, std::string_view clave) {
    const Json *v = buscarClave(fila, clave);
    if (!v || !v->is_string()) return std::nullopt;
    const auto t = leerFechaIso(v->get_ref<const std::string &>());
    if (!t || !t->isValid()) return std::nullopt;
    return t->toUTC();
}

// A value of another type reads as "" instead of raising an error, so the row is still listed.
std::string textoOVacio(const Json &fila, std::string_view clave) {
    const Json *v = buscarClave(fila, clave);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace

Fichaje Fichaje::fromRow(const Json &fila) {
    Fichaje f;
    f.id = textoOVacio(fila, "id");
    f.empleadoId = textoOVacio(fila, "empleado_id");
    f.empleadoNombre = textoOVacio(fila, "empleado_nombre");
    f.entrada = instante(fila, "entrada");
    f.salida = instante(fila, "salida");
    return f;
}

std::optional<std::int64_t> Fichaje::duracionSegundos(const QDateTime &ahora) const {
    if (!entrada) return std::nullopt;
    // `ahora` counts only while there is no exit; a closed period gives the same result whenever
    // it is asked.
    const QDateTime fin = salida ? *salida : ahora;
    return entrada->secsTo(fin);
}

QString duracionLabel(std::int64_t segundos) {
    return formatearDuracion(segundos, FormaDuracion::Reloj);
}

QString fmtDuracion(std::int64_t segundos) {
    return formatearDuracion(segundos, FormaDuracion::RelojConHoras);
}

double horasDecimales(std::int64_t segundos) {
    // The integer division drops the leftover seconds before rounding: 1000 s are 16 whole
    // minutes, 0.2667 hours, so 0.27.
    const double horas = double(segundos / 60) / 60.0;
    return std::round(horas * 100.0) / 100.0;
}

ResumenHoras resumirHoras(const std::vector<Fichaje> &filas, const QDateTime &ahora) {
    ResumenHoras r;
    for (const Fichaje &f : filas) {
        const auto d = f.duracionSegundos(ahora);
        if (!d) {
            ++r.invalidos;
            continue;
        }
        r.total += *d;
        // A linear search in a vector keeps the names in order of first appearance, which a sorted
        // map would lose. Grouping goes by name, not empleadoId: Ana 3600, Luis 1800, Ana 600 give
        // Ana 4200, Luis 1800 and a total of 6000.
        auto it = std::find_if(r.porNombre.begin(), r.porNombre.end(),
                               [&](const auto &p) { return p.first == f.empleadoNombre; });
        if (it == r.porNombre.end())
            r.porNombre.emplace_back(f.empleadoNombre, *d);
        else
            it->second += *d;
    }
    return r;
}

// The conversion to local time comes first, because the date of a local midnight can differ in
// UTC.
QDate LimitesHorario::ultimoDia() const { return hasta.toLocalTime().date().addDays(-1); }

std::optional<LimitesHorario> limitesHorario(PeriodoHorario periodo, const QDate &hoy,
                                             const std::optional<QDate> &desde,
                                             const std::optional<QDate> &hasta) {
    const QDate primeroMes(hoy.year(), hoy.month(), 1);
    QDate inicio, fin;  // both days inside the period
    switch (periodo) {
    case PeriodoHorario::ultimos10:
        return std::nullopt;
    case PeriodoHorario::semana:
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back two days
        // and a Monday stays.
        inicio = hoy.addDays(1 - hoy.dayOfWeek());
        fin = inicio.addDays(6);
        break;
    case PeriodoHorario::mes:
        inicio = primeroMes;
        fin = primeroMes.addMonths(1).addDays(-1);
        break;
    case PeriodoHorario::personalizado:
        // An invalid date counts as a missing one, and each end falls back on its own.
        inicio = desde && desde->isValid() ? *desde : primeroMes;
        fin = hasta && hasta->isValid() ? *hasta : primeroMes.addMonths(1).addDays(-1);
        break;
    }
    // The inclusive last day becomes an exclusive bound here. Taking the start of the next day,
    // not adding 24 hours, keeps days with a clock change whole.
    return LimitesHorario{inicioDiaLocal(inicio), inicioDiaLocal(fin.addDays(1))};
}

}  // namespace qx
