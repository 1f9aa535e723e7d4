/*
 * Turns instants into stored ISO texts and screen texts, and reads ISO texts back. Reading walks
 * the text once with a small cursor, then either resolves a wall-clock time to an instant through
 * horaLocal or applies the written offset and returns UTC. Screen forms go through one pattern
 * table and the C locale, while month names come from the Spanish locale. Invalid input gives an
 * empty text, an invalid date-time, zero or nullopt, so callers can pass unchecked values.
 */
#include "core/util/fechas.h"

#include <QLocale>
#include <QtGlobal>

namespace qx {

namespace {

QString conFormato(const QDateTime &t, const char *formato) {
    if (!t.isValid()) return {};
    // The C locale keeps digits ASCII whatever the system language is.
    return QLocale::c().toString(t, QString::fromLatin1(formato));
}

// A forward-only cursor over the text. A test that fails leaves the position where it was, which
// lets leerFechaIso try alternatives such as 'T', 't' or a blank one after another. It keeps a
// view, so the text must outlive it.
class Lector {
public:
    explicit Lector(std::string_view t) : t_(t) {}
    bool fin() const { return i_ == t_.size(); }
    bool toma(char c) {
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Exactly `n` ASCII digits.
    bool numero(size_t n, int &valor) {
        // The length is checked before any digit is read, and the cursor and `valor` change only
        // once all `n` digits are good. Callers ask for 2 or 4 digits, so the int cannot overflow.
        if (i_ + n > t_.size()) return false;
        int v = 0;
        for (size_t k = 0; k < n; ++k) {
            const char c = t_[i_ + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i_ += n;
        valor = v;
        return true;
    }
    // One or more digits of a fraction of a second, as milliseconds (cut, not rounded).
    bool milisegundos(int &ms) {
        int valor = 0;
        size_t n = 0;
        while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') {
            // Digits after the third are consumed but not added, so a long fraction neither stops
            // the reading nor overflows: "123456" gives 123.
            if (n < 3) valor = valor * 10 + (t_[i_] - '0');
            ++n;
            ++i_;
        }
        // Fills short fractions up to thousandths: "5" becomes 500 and "25" becomes 250.
        for (size_t k = n; k < 3; ++k) valor *= 10;
        ms = valor;
        return n > 0;
    }

private:
    std::string_view t_;
    size_t i_ = 0;
};

}  // namespace

std::optional<QDateTime> horaLocal(QDate fecha, QTime hora) {
    if (!fecha.isValid() || !hora.isValid()) return std::nullopt;
    // The wall-clock fields are held as if they were UTC, so adding or subtracting seconds never
    // meets a clock change.
    const QDateTime pared(fecha, hora, Qt::UTC);
    // The offsets in force half a day before and after: the instant is the wall-clock
    // time less one of them, the one before first (the earlier of a repeated hour).
    const int antes = pared.addSecs(-12 * 3600).toLocalTime().offsetFromUtc();
    const int despues = pared.addSecs(12 * 3600).toLocalTime().offsetFromUtc();
    for (const int desfase : {antes, despues}) {
        // A candidate counts only if converting it back gives the same fields. In Madrid on 30
        // March 2025, 02:30 fails with both offsets (+1 h gives 03:30, +2 h gives 01:30) and falls
        // through to the gap case. On 26 October 2025, 02:30 matches at once with the earlier
        // offset, +2 h.
        const QDateTime local = pared.addSecs(-desfase).toLocalTime();
        if (local.date() == fecha && local.time() == hora) return local;
    }
    // Skipped by the change: read with the offset before it, the gap's length later.
    const QDateTime local = pared.addSecs(-antes).toLocalTime();
    if (!local.isValid()) return std::nullopt;
    return local;
}

void fijarZonaLocal() {
#ifdef Q_OS_LINUX
    // A TZ already in the environment wins, even an empty one. On other systems the function does
    // nothing.
    if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
#endif
}

std::string fechaIsoUtc(const QDateTime &instante) {
    if (!instante.isValid()) return {};
    const QDateTime utc = instante.toUTC();
    const QDate d = utc.date();
    const QTime h = utc.time();
    // Written by hand (it is on the path of every row an import writes); years outside
    // four digits go through the locale's formatting.
    if (d.year() < 1 || d.year() > 9999)
        return conFormato(utc, "yyyy-MM-dd'T'HH:mm:ss.zzz'Z'").toStdString();
    // The template already holds the separators and zeros; `cifras` overwrites digits from the
    // right and stops when the value runs out. With 45 ms, '5' goes to index 22 and '4' to 21,
    // leaving "045". The indexes passed below are the last digit of each field, so they must
    // change together with this text.
    std::string texto = "0000-00-00T00:00:00.000Z";
    const auto cifras = [&texto](size_t fin, int valor) {  // right-aligned, zero-filled
        for (size_t i = fin; valor > 0; --i, valor /= 10) texto[i] = char('0' + valor % 10);
    };
    cifras(3, d.year());
    cifras(6, d.month());
    cifras(9, d.day());
    cifras(12, h.hour());
    cifras(15, h.minute());
    cifras(18, h.second());
    cifras(22, h.msec());
    return texto;
}

std::string fechaIsoLocal(const QDateTime &instante) {
    return conFormato(enHoraLocal(instante), "yyyy-MM-dd'T'HH:mm:ss.zzz").toStdString();
}

std::optional<QDateTime> leerFechaIso(std::string_view texto) {
    Lector l(texto);
    int anio = 0, mes = 0, dia = 0;
    if (!l.numero(4, anio) || !l.toma('-') || !l.numero(2, mes) || !l.toma('-') ||
        !l.numero(2, dia))
        return std::nullopt;
    // QDate rejects days that do not exist, such as 30 February, and year 0.
    const QDate fecha(anio, mes, dia);
    if (!fecha.isValid()) return std::nullopt;
    if (l.fin()) return horaLocal(fecha, QTime(0, 0));

    if (!(l.toma('T') || l.toma('t') || l.toma(' '))) return std::nullopt;
    int h = 0, min = 0, s = 0, ms = 0;
    if (!l.numero(2, h) || !l.toma(':') || !l.numero(2, min)) return std::nullopt;
    if (l.toma(':')) {
        if (!l.numero(2, s)) return std::nullopt;
        if ((l.toma('.') || l.toma(',')) && !l.milisegundos(ms)) return std::nullopt;
    }
    // 24:00 and a leap second (60) are refused here, before the time is built.
    if (h > 23 || min > 59 || s > 59) return std::nullopt;
    const QTime hora(h, min, s, ms);
    if (l.fin()) return horaLocal(fecha, hora);

    int desfase = 0;  // seconds east of UTC
    if (!(l.toma('Z') || l.toma('z'))) {
        int signo = 0;
        if (l.toma('+'))
            signo = 1;
        else if (l.toma('-'))
            signo = -1;
        else
            return std::nullopt;
        int dh = 0, dm = 0;
        if (!l.numero(2, dh)) return std::nullopt;
        if (!l.fin()) {
            // The colon is optional, so the result is ignored; after it two minute digits are
            // still required, and "+01:" fails.
            l.toma(':');
            if (!l.numero(2, dm)) return std::nullopt;
        }
        if (dh > 23 || dm > 59) return std::nullopt;
        desfase = signo * (dh * 3600 + dm * 60);
    }
    if (!l.fin()) return std::nullopt;
    // Local time is UTC plus the offset, so the offset is taken away: 10:15+01:00 becomes 09:15
    // UTC.
    return QDateTime(fecha, hora, Qt::UTC).addSecs(-desfase);
}

QDateTime enHoraLocal(const QDateTime &instante) {
    return instante.isValid() ? instante.toLocalTime() : instante;
}

QString formatearFecha(const QDateTime &instante) {
    return formatearFecha(instante, FormaFecha::Dia);
}

QString formatearFechaHora(const QDateTime &instante) {
    return formatearFecha(instante, FormaFecha::DiaHora);
}

QString patronFecha(FormaFecha forma) {
    switch (forma) {
    case FormaFecha::Dia:
        return QStringLiteral("dd/MM/yyyy");
    case FormaFecha::DiaHora:
        return QStringLiteral("dd/MM/yyyy HH:mm");
    case FormaFecha::DiaCorto:
        return QStringLiteral("dd/MM/yy");
    case FormaFecha::DiaCortoHora:
        return QStringLiteral("dd/MM/yy HH:mm");
    case FormaFecha::DiaMes:
        return QStringLiteral("dd/MM");
    }
    return QStringLiteral("dd/MM/yyyy");
}

QString formatearCamposFecha(const QDateTime &momento, FormaFecha forma) {
    if (!momento.isValid()) return {};
    // The C locale keeps the digits ASCII; the pattern is all numeric, so no language is involved.
    return QLocale::c().toString(momento, patronFecha(forma));
}

QString formatearFecha(const QDateTime &instante, FormaFecha forma) {
    return formatearCamposFecha(enHoraLocal(instante), forma);
}

// The year can differ from the one in the stored UTC text: 2024-12-31T23:30Z is already 2025 in
// Madrid. An invalid instant gives 0.
int anioLocal(const QDateTime &instante) {
    return instante.isValid() ? instante.toLocalTime().date().year() : 0;
}

QString formatearDia(const QDate &dia) {
    return dia.isValid() ? QLocale::c().toString(dia, patronFecha(FormaFecha::Dia)) : QString();
}

QDateTime inicioDiaLocal(const QDate &dia) {
    return dia.isValid() ? dia.startOfDay(Qt::LocalTime) : QDateTime();
}

namespace {
const QLocale &espaniol() {
    // Built on the first call and shared afterwards; the names stay Spanish whatever the system
    // language is.
    static const QLocale l(QLocale::Spanish, QLocale::Spain);
    return l;
}
}  // namespace

QString nombreMes(int mes) {
    if (mes < 1 || mes > 12) return {};
    return espaniol().monthName(mes, QLocale::LongFormat);
}

QString nombreMesAbreviado(int mes) {
    if (mes < 1 || mes > 12) return {};
    QString n = espaniol().monthName(mes, QLocale::ShortFormat);
    // The emptiness check protects the access to the first character.
    if (!n.isEmpty()) n[0] = n[0].toUpper();
    return n;
}

}  // namespace qx
