#pragma once
// The period filter of the lists and reports (documents, ticket history, closings,
// invoice report): which kind of period is chosen, its values, the half-open interval it
// stands for, the years offered in its dropdown and its caption. Each screen holds its
// own FiltroPeriodo; the widget that shows it lives with the shared widgets.
//
// The interval is local calendar time, start included and end excluded, sent to the
// backend as UTC instants ("2025-02-28T23:00:00.000Z" for 1 March 2025 in Madrid).

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace qx {

enum class TipoPeriodo { porMes, porTrimestre, porAnio, porFecha };

// A range of whole days, both included.
struct RangoDias {
    QDate inicio;
    QDate fin;
    bool operator==(const RangoDias &) const = default;
};

// [desde, hasta) in local time.
struct LimitesPeriodo {
    QDateTime desde;
    QDateTime hasta;
    // The bounds as sent: UTC ISO-8601 with milliseconds and "Z".
    std::string desdeUtc() const;
    std::string hastaUtc() const;
};

// The interval of a period. Month 1-12, quarter 1-4 (out-of-range values are clamped).
// porMes: the 1st of the month to the 1st of the next; porTrimestre q: the 1st of month
// 3q-2 to the 1st of month 3q+1 (1 January of the next year for q = 4); porAnio: 1
// January to 1 January of the next year; porFecha: the first day's start to the start
// of the day after the last (a whole last day, also when it is 23 or 25 hours long).
// Every bound is the start of a local day. None for porFecha without a range.
std::optional<LimitesPeriodo> limitesPeriodo(TipoPeriodo tipo, int anio, int mes, int trimestre,
                                             const std::optional<RangoDias> &rango);

// The years the dropdown offers, newest first: from `anioActual` down to the year of the
// oldest stored value, read from the text as stored (a "Z" instant keeps its UTC year).
// No rows (none): the current year alone. A text that does not read counts as the
// current year; a value later than the current year offers the current year.
std::vector<int> aniosOfrecidos(int anioActual, const std::optional<std::string> &masAntiguo);
// After a failed query: the current year and the four before it.
std::vector<int> aniosTrasFallo(int anioActual);

// One screen's period filter.
class FiltroPeriodo {
public:
    // The start of a screen: porMes, this year and month, the quarter of this month, no
    // range, this year as the only year offered.
    explicit FiltroPeriodo(const QDate &hoy);

    TipoPeriodo tipo() const { return tipo_; }
    int anio() const { return anio_; }
    int mes() const { return mes_; }
    int trimestre() const { return trimestre_; }
    const std::optional<RangoDias> &rango() const { return rango_; }
    const std::vector<int> &anios() const { return anios_; }

    // Month and quarter keep their values when the kind changes.
    void elegirTipo(TipoPeriodo tipo) { tipo_ = tipo; }
    void elegirAnio(int anio) { anio_ = anio; }
    void elegirMes(int mes);
    void elegirTrimestre(int trimestre);
    // A picked range: stored, and the kind becomes porFecha. A cancelled picker (none)
    // only makes the kind porFecha and keeps the range held before.
    void elegirRango(const std::optional<RangoDias> &rango);
    void fijarAnios(std::vector<int> anios);

    // The dropdown's entries: the years offered with the selected year first when it is
    // not among them.
    std::vector<int> aniosDesplegable() const;
    // The first day the range picker offers: 1 January of the oldest year offered (1
    // January 2020 when none is offered).
    QDate primerDiaSeleccionable() const;

    std::optional<LimitesPeriodo> limites() const {
        return limitesPeriodo(tipo_, anio_, mes_, trimestre_, rango_);
    }
    // Whether a query is made at all (not with porFecha and no range).
    bool consultable() const { return limites().has_value(); }

    // The period text of exports and file names: "marzo 2025", "T2 2025", "2025",
    // "01/03/2026 – 31/03/2026" or "Fecha personalizada".
    QString leyenda() const;

    bool operator==(const FiltroPeriodo &) const = default;

private:
    TipoPeriodo tipo_ = TipoPeriodo::porMes;
    int anio_;
    int mes_;
    int trimestre_;
    std::optional<RangoDias> rango_;
    std::vector<int> anios_;
};

}  // namespace qx
