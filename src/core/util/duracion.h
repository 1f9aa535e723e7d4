#pragma once
// Durations as the screens and receipts write them: whole hours and minutes, the seconds
// dropped. One function for every place; the form is the place's own:
//
//   FormaDuracion::Minutos        «2h 5min», «45 min»   (till closings, their receipt)
//   FormaDuracion::MinutosJuntos  «2h 5min», «45min»    (closing lists, shift lines)
//   FormaDuracion::Reloj          «7h 05m», «45m»       (clocking periods, open till)
//   FormaDuracion::RelojConHoras  «7h 05m», «0h 45m»    (clocking totals)
//
// A negative duration counts as zero.

#include <QString>

#include <algorithm>
#include <cstdint>

namespace qx {

enum class FormaDuracion { Minutos, MinutosJuntos, Reloj, RelojConHoras };

inline QString formatearDuracion(std::int64_t segundos, FormaDuracion forma) {
    const std::int64_t minutos = std::max<std::int64_t>(0, segundos) / 60;
    const std::int64_t h = minutos / 60;
    const std::int64_t m = minutos % 60;
    switch (forma) {
    case FormaDuracion::Minutos:
        return h == 0 ? QStringLiteral("%1 min").arg(m) : QStringLiteral("%1h %2min").arg(h).arg(m);
    case FormaDuracion::MinutosJuntos:
        return h == 0 ? QStringLiteral("%1min").arg(m) : QStringLiteral("%1h %2min").arg(h).arg(m);
    case FormaDuracion::Reloj:
        if (h == 0) return QStringLiteral("%1m").arg(m);
        break;
    case FormaDuracion::RelojConHoras:
        break;
    }
    return QStringLiteral("%1h %2m").arg(h).arg(m, 2, 10, QLatin1Char('0'));
}

}  // namespace qx
