#pragma once
// What the benchmarks share: the embedded backend opened on a file, the raw SQLite side
// of a comparison (a connection, values bound by their JSON type, the program's triggers
// dropped from a copy), the timing helpers and the report line of a figure.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/models/familia.h"
#include "shared/models/producto.h"
#include "support/soporte.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qxbench {

// The most memory the process has held so far, in MiB.
inline long memoriaMaximaMiB() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss / 1024;
}

// Processor time of every thread of the process so far, in seconds: unlike the time on the
// clock, it does not grow when other programs load the machine.
inline double segundosDeCpu() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const auto s = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return s(uso.ru_utime) + s(uso.ru_stime);
}

// What the program's main sets for the whole process before anything else (its local time
// zone), so that an in-process bench runs as the program does. The benches that open
// screens also call qx::prepararAplicacion() once their application object exists.
inline void comoElPrograma() { qx::fijarZonaLocal(); }

// A size a bench seeds (tickets, invoices, products): the environment variable `variable`
// when it holds a positive whole number (QUEXAL_BENCH_TICKETS=1000000), else `porDefecto`.
// scripts/bench.sh sets none of them: its figures are those of the default sizes.
inline int tamano(const char *variable, int porDefecto) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(variable, &ok);
    return ok && n > 0 ? n : porDefecto;
}

// `n` written as the figures' names write it: 100.000, 1.000.000.
inline std::string conPuntos(long long n) {
    std::string s = std::to_string(n);
    for (int i = int(s.size()) - 3; i > 0; i -= 3) s.insert(size_t(i), ".");
    return s;
}

// The embedded backend on the database file `ruta`, its files in `carpetaDatos`: the
// program's schema, or `ddl` when given; no session restored.
inline std::unique_ptr<qx::SqliteBackend>
abrirBackend(const QString &ruta, const QString &carpetaDatos, const char *ddl = nullptr) {
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = ruta.toStdString();
    if (ddl)
        o.esquemaDdl = ddl;
    else
        o.rutaEsquema = qxtest::archivoEsquema().toStdString();
    o.carpetaDatos = carpetaDatos.toStdString();
    o.restaurarSesion = false;
    return std::make_unique<qx::SqliteBackend>(std::move(o));
}

// The products a bench's catalogue holds: 5,000 unless QUEXAL_BENCH_PRODUCTOS says otherwise.
inline int productosCatalogo() { return tamano("QUEXAL_BENCH_PRODUCTOS", 5000); }

// A catalogue of productosCatalogo() products in 40 families (125 each at 5,000), product n
// named "Producto n" and coded "84" followed by 10000000 + n; `familia` and `producto`
// (with n) may give them more.
inline void sembrarCatalogo(qx::SqliteBackend &b, const std::string &empresa,
                            const std::function<void(qx::Familia &)> &familia = {},
                            const std::function<void(qx::Producto &, int)> &producto = {}) {
    const int total = productosCatalogo(), porFamilia = (total + 39) / 40;
    for (int f = 0; f < 40; ++f) {
        qx::Familia fam;
        fam.id = qx::nuevoUuid();
        fam.nombre = "Familia " + std::to_string(f);
        fam.orden = f;
        if (familia) familia(fam);
        b.insertar("familias", fam.toRow(empresa), false);
        qx::Json filas = qx::Json::array();
        for (int i = 0; i < porFamilia && f * porFamilia + i < total; ++i) {
            const int n = f * porFamilia + i;
            qx::Producto p;
            p.id = qx::nuevoUuid();
            p.nombre = "Producto " + std::to_string(n);
            p.familiaId = fam.id;
            p.codigo = "84" + std::to_string(10000000 + n);
            if (producto) producto(p, n);
            filas.push_back(p.toRow(empresa));
        }
        if (!filas.empty()) qxtest::esperar(b.insert("productos", filas));
    }
}

// A raw SQLite connection on a file, closed when it goes. `comoElBackend` gives it the
// embedded backend's journal and durability (WAL, synchronous=FULL), so that writes
// compared with the backend's pay the same.
class SqliteCrudo {
public:
    explicit SqliteCrudo(const std::string &ruta, bool comoElBackend = false) {
        sqlite3_open(ruta.c_str(), &db_);
        if (comoElBackend)
            sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                         nullptr);
    }
    SqliteCrudo(const SqliteCrudo &) = delete;
    SqliteCrudo &operator=(const SqliteCrudo &) = delete;
    ~SqliteCrudo() { sqlite3_close(db_); }

    sqlite3 *db() const { return db_; }
    void ejecutar(const char *sql) const { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    // `sql` prepared; the bench stops when it does not prepare.
    sqlite3_stmt *preparar(const std::string &sql) const {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
        return st;
    }

private:
    sqlite3 *db_ = nullptr;
};

// Binds `v` as parameter `i` of `st` by its JSON type (objects and arrays as their text).
inline void enlazar(sqlite3_stmt *st, int i, const qx::Json &v) {
    if (v.is_null())
        sqlite3_bind_null(st, i);
    else if (v.is_boolean())
        sqlite3_bind_int(st, i, v.get<bool>() ? 1 : 0);
    else if (v.is_number_integer())
        sqlite3_bind_int64(st, i, v.get<long long>());
    else if (v.is_number())
        sqlite3_bind_double(st, i, v.get<double>());
    else if (v.is_string())
        sqlite3_bind_text(st, i, v.get_ref<const std::string &>().c_str(), -1, SQLITE_TRANSIENT);
    else
        sqlite3_bind_text(st, i, v.dump().c_str(), -1, SQLITE_TRANSIENT);
}

// Drops from the file at `ruta` the triggers whose names match `patron` (LIKE, with `\`
// as its escape): the raw side's tables without the program's change log.
inline void quitarDisparadores(const std::string &ruta, const char *patron = "%") {
    const SqliteCrudo db(ruta);
    std::vector<std::string> nombres;
    sqlite3_stmt *st = db.preparar(
        "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE ? ESCAPE '\\'");
    sqlite3_bind_text(st, 1, patron, -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        nombres.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const auto &n : nombres) db.ejecutar(("DROP TRIGGER \"" + n + "\"").c_str());
}

// A figure of this process's memory from /proc/self/status, in megabytes: "VmRSS" the
// resident memory now, "VmHWM" its peak.
inline double memoriaMb(const char *campo = "VmRSS") {
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefijo = QByteArray(campo) + ':';
    for (const QByteArray &linea : estado.readAll().split('\n'))
        if (linea.startsWith(prefijo))
            return linea.mid(prefijo.size()).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// Milliseconds `trabajo` takes.
inline double ms(const std::function<void()> &trabajo) {
    QElapsedTimer r;
    r.start();
    trabajo();
    return double(r.nsecsElapsed()) / 1e6;
}

inline double mediana(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Whether a figure meets its goal, to print beside it: `valor` at most `meta`, or at least
// it when `comoMinimo`. A figure that could not be taken (zero or less) does not.
inline const char *cumple(double valor, double meta, bool comoMinimo = false) {
    const bool si = valor > 0 && (comoMinimo ? valor >= meta : valor <= meta);
    return si ? "✓ cumple" : "✗ no cumple";
}

// The line of a figure of the program against its reference, with the goal of their ratio.
inline void informarFrenteA(const char *nombre, double quexal, double referencia, double meta) {
    const double proporcion = referencia > 0 ? quexal / referencia : 0.0;
    std::printf("%-58s Quexal %9.3f ms  referencia %9.3f ms  proporción %5.2f (meta ≤ %.1f) %s\n",
                nombre, quexal, referencia, proporcion, meta, cumple(proporcion, meta));
    std::fflush(stdout);
}

// The worst of the passes of a figure whose goal is a maximum (a wait, a peak of memory):
// one pass over the goal is a pass over the goal, whatever the others did.
inline double peor(const std::vector<double> &pasadas) {
    return pasadas.empty() ? 0.0 : *std::max_element(pasadas.begin(), pasadas.end());
}

// The line of a figure of the program against its reference measured in passes that each
// ran both: the ratio of each pass's pair, and the median of those ratios against the goal
// (a ratio of two medians could pair one pass's program with another pass's reference).
// The times shown are each side's median.
inline void informarFrenteAPorPasadas(const char *nombre, const std::vector<double> &quexal,
                                      const std::vector<double> &referencia, double meta) {
    std::vector<double> proporciones;
    for (size_t i = 0; i < std::min(quexal.size(), referencia.size()); ++i)
        proporciones.push_back(referencia[i] > 0 ? quexal[i] / referencia[i] : 0.0);
    const double proporcion = proporciones.empty() ? 0.0 : mediana(proporciones);
    std::printf("%-58s Quexal %9.3f ms  referencia %9.3f ms  proporción %5.2f (meta ≤ %.1f) %s\n",
                nombre, quexal.empty() ? 0.0 : mediana(quexal),
                referencia.empty() ? 0.0 : mediana(referencia), proporcion, meta,
                cumple(proporcion, meta));
    std::printf("%-58s   proporción de cada pasada:", "");
    for (const double p : proporciones) std::printf(" %.2f", p);
    std::printf(" (la mediana de estas cuenta)\n");
    std::fflush(stdout);
}

// The lines of a PDF made by the layout engine against the same page drawn on a bare
// QPdfWriter, fresh texts each round, taken in turns (goal: at most 1.5×): the times are
// each side's median, the ratio the median of each round's own.
inline void informarPdf(const char *nombre, const std::vector<double> &motor,
                        const std::vector<double> &mano) {
    std::vector<double> proporciones;
    for (size_t i = 0; i < std::min(motor.size(), mano.size()); ++i)
        proporciones.push_back(mano[i] > 0 ? motor[i] / mano[i] : 0.0);
    const double proporcion = proporciones.empty() ? 0.0 : mediana(proporciones);
    std::printf("%-52s motor %9.3f ms  QPdfWriter directo %9.3f ms  proporción %6.2f\n", nombre,
                motor.empty() ? 0.0 : mediana(motor), mano.empty() ? 0.0 : mediana(mano),
                proporcion);
    std::printf("  (meta ≤ 1.5; textos nuevos en cada ronda; la mediana de la proporción de cada "
                "ronda) %s\n",
                cumple(proporcion, 1.5));
}

}  // namespace qxbench
