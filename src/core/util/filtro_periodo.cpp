/*
 * Turns a period choice into a half-open pair of local day starts, and keeps one screen's choice
 * of kind, year, month, quarter and range. The values are stored side by side, and the current
 * kind decides which of them limitesPeriodo and leyenda use. The offered years are supplied from
 * outside through fijarAnios and do not alter the selected year.
 */
#include "core/util/filtro_periodo.h"

#include "core/util/fechas.h"

#include <algorithm>

namespace qx {

std::string LimitesPeriodo::desdeUtc() const { return fechaIsoUtc(desde); }
std::string LimitesPeriodo::hastaUtc() const { return fechaIsoUtc(hasta); }

std::optional<LimitesPeriodo> limitesPeriodo(TipoPeriodo tipo, int anio, int mes, int trimestre,
                                             const std::optional<RangoDias> &rango) {
    mes = std::clamp(mes, 1, 12);
    trimestre = std::clamp(trimestre, 1, 4);
    QDate desde, hasta;
    switch (tipo) {
    case TipoPeriodo::porMes:
        desde = QDate(anio, mes, 1);
        hasta = desde.addMonths(1);
        break;
    case TipoPeriodo::porTrimestre:
        // Quarter 2 starts in month 3 * 2 - 2 = 4 and ends three months later, on 1 July; quarter
        // 4 rolls over into January of the next year.
        desde = QDate(anio, 3 * trimestre - 2, 1);
        hasta = desde.addMonths(3);
        break;
    case TipoPeriodo::porAnio:
        desde = QDate(anio, 1, 1);
        hasta = QDate(anio + 1, 1, 1);
        break;
    case TipoPeriodo::porFecha:
        if (!rango || !rango->inicio.isValid() || !rango->fin.isValid()) return std::nullopt;
        // The two days may come in either order. The extra day on the end makes the last day count
        // in full, so a range of one day spans that whole day.
        desde = std::min(rango->inicio, rango->fin);
        hasta = std::max(rango->inicio, rango->fin).addDays(1);
        break;
    }
    if (!desde.isValid() || !hasta.isValid()) return std::nullopt;
    return LimitesPeriodo{inicioDiaLocal(desde), inicioDiaLocal(hasta)};
}

std::vector<int> aniosOfrecidos(int anioActual, const std::optional<std::string> &masAntiguo) {
    int ultimo = anioActual;
    if (masAntiguo) {
        if (const auto leida = leerFechaIso(*masAntiguo)) ultimo = leida->date().year();
    }
    std::vector<int> anios;
    // The lower bound is never above the current year, so the list has at least one entry. With
    // 2025 and an oldest value of 2023 it gives 2025, 2024, 2023.
    for (int a = anioActual; a >= std::min(ultimo, anioActual); --a) anios.push_back(a);
    return anios;
}

std::vector<int> aniosTrasFallo(int anioActual) {
    std::vector<int> anios;
    for (int a = anioActual; a > anioActual - 5; --a) anios.push_back(a);
    return anios;
}

// The quarter comes from integer division: August gives (8 - 1) / 3 + 1 = 3. The braces on
// `anios_` make a list holding one year; parentheses would make a list of that many zeros.
FiltroPeriodo::FiltroPeriodo(const QDate &hoy)
    : anio_(hoy.year()), mes_(hoy.month()),
      trimestre_((hoy.month() - 1) / 3 + 1), anios_{hoy.year()} {}

void FiltroPeriodo::elegirMes(int mes) { mes_ = std::clamp(mes, 1, 12); }
void FiltroPeriodo::elegirTrimestre(int trimestre) { trimestre_ = std::clamp(trimestre, 1, 4); }

void FiltroPeriodo::elegirRango(const std::optional<RangoDias> &rango) {
    tipo_ = TipoPeriodo::porFecha;
    if (rango) rango_ = rango;
}

void FiltroPeriodo::fijarAnios(std::vector<int> anios) { anios_ = std::move(anios); }

std::vector<int> FiltroPeriodo::aniosDesplegable() const {
    std::vector<int> r = anios_;
    // Works on a copy, so the added year shows in the dropdown without joining the offered years
    // or moving primerDiaSeleccionable.
    if (std::find(r.begin(), r.end(), anio_) == r.end()) r.insert(r.begin(), anio_);
    return r;
}

QDate FiltroPeriodo::primerDiaSeleccionable() const {
    if (anios_.empty()) return QDate(2020, 1, 1);
    // Searches for the smallest year, since fijarAnios keeps whatever order it is given.
    return QDate(*std::min_element(anios_.begin(), anios_.end()), 1, 1);
}

QString FiltroPeriodo::leyenda() const {
    switch (tipo_) {
    case TipoPeriodo::porMes:
        return nombreMes(mes_) + QLatin1Char(' ') + QString::number(anio_);
    case TipoPeriodo::porTrimestre:
        return QStringLiteral("T%1 %2").arg(trimestre_).arg(anio_);
    case TipoPeriodo::porAnio:
        return QString::number(anio_);
    case TipoPeriodo::porFecha:
        if (!rango_) return QStringLiteral("Fecha personalizada");
        return formatearDia(rango_->inicio) + QStringLiteral(" \u2013 ") +
               formatearDia(rango_->fin);
    }
    return {};
}

}  // namespace qx
