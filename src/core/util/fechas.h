#pragma once
// Dates and times as the program stores and shows them.
//
// Stored instants (documents, tickets, till) are UTC ISO-8601 texts with milliseconds
// and "Z"; workshop records store the local wall-clock time without a zone. Reading
// accepts any ISO-8601 text, including the forms PostgreSQL gives for timestamptz.
// Screens show local time ("local" is the system time zone, Europe/Madrid in Spain).

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Called once at start-up, before any thread: on Linux, where TZ is unset, sets it to
// ":/etc/localtime", the zone the system already uses. With TZ unset the C library looks
// the zone file up again on every local-time conversion; with it set it reads it once.
void fijarZonaLocal();

// "2025-02-28T23:00:00.000Z": the instant in UTC, with milliseconds.
// An invalid date-time gives "".
std::string fechaIsoUtc(const QDateTime &instante);

// "2025-03-01T00:00:00.000": the local wall-clock time, with milliseconds and no zone
// (the stored form of workshop records). An invalid date-time gives "".
std::string fechaIsoLocal(const QDateTime &instante);

// Reads an ISO-8601 date or date-time text:
//   2025-03-01                          local midnight
//   2025-03-01T10:15[:30[.123456]]      local wall-clock time
//   ...Z, ...+01:00, ...+0100, ...+01   that instant, returned in UTC
// "T" or one blank between date and time; "." or "," before fractions (kept to the
// millisecond, the rest is cut). A local time is read by horaLocal (below): one in the
// spring-forward gap is moved forward by the gap, one repeated in autumn is the first.
// Returns nullopt for anything else, including out-of-range fields.
std::optional<QDateTime> leerFechaIso(std::string_view texto);

// The instant whose local wall-clock time is `hora` on `fecha`. A time the spring-forward
// change skips is read with the offset in force just before the change, which lands it
// the length of the gap later (02:30 becomes 03:30); a time the autumn change repeats is
// its first occurrence. None for an invalid day or time.
std::optional<QDateTime> horaLocal(QDate fecha, QTime hora);

// The same instant in local time (an invalid date-time stays invalid).
QDateTime enHoraLocal(const QDateTime &instante);

// The forms a date is shown in. Every date the program shows or prints is written
// through the functions below: no other file spells a date pattern (the check
// `fechas_a_mano` fails on one).
enum class FormaFecha {
    Dia,           // 01/03/2025
    DiaHora,       // 01/03/2025 09:05
    DiaCorto,      // 01/03/25
    DiaCortoHora,  // 01/03/25 09:05
    DiaMes,        // 01/03
};

// "dd/MM/yyyy" and "dd/MM/yyyy HH:mm" of the local time; "" when invalid.
QString formatearFecha(const QDateTime &instante);
QString formatearFechaHora(const QDateTime &instante);
// `instante` in local time, in `forma`; "" when invalid.
QString formatearFecha(const QDateTime &instante, FormaFecha forma);
// The date-time's own calendar fields in `forma`, whatever its zone, without moving it to
// local time (a time stored as a wall-clock time, a receipt's stamp); "" when invalid.
QString formatearCamposFecha(const QDateTime &momento, FormaFecha forma);
// The pattern of `forma` ("dd/MM/yyyy"), for a date field's display format.
QString patronFecha(FormaFecha forma);

// The calendar year of the instant in local time.
int anioLocal(const QDateTime &instante);

// "dd/MM/yyyy" of a calendar day; "" when invalid.
QString formatearDia(const QDate &dia);

// The first instant of the local calendar day `dia` (its midnight, or the first valid
// time where a clock change skips midnight). Invalid for an invalid day.
QDateTime inicioDiaLocal(const QDate &dia);

// es_ES month names of month 1-12: "marzo" (pattern "MMMM") and the abbreviated name
// with its first letter upper-cased, "Mar" (pattern "MMM"). "" out of range.
QString nombreMes(int mes);
QString nombreMesAbreviado(int mes);

}  // namespace qx
