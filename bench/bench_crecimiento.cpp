// Growth benchmarks: how a charge and the closing of a day cost with a year of a busy
// bar behind them. Two database files with the company's VeriFactu chain intact, one of
// 1,000 tickets and one of 100,000 (QUEXAL_BENCH_TICKETS=N for another size), some 274 a
// day, are built once by bulk inserts, 2,000 tickets a transaction (each ticket
// fingerprinted after the one before, the chain's triggers linking them; the time grows
// with the size, not its square), and kept under the build folder,
// keyed by the schema's text. Each figure is measured on a copy of each file and printed
// as the ratio of the time at the large size to the time at 1,000 (goal for the charge:
// at most 1.2). Then the statements of one charge at the large size that scan a table are
// listed; with QUEXAL_BENCH_ESCRITAS=1 also the pages one charge writes at each size, by
// table and index. The indexes on random keys (ids, fingerprints) are grown row by row and
// the file is not vacuumed, as in a file the program grows: packed full, as an index
// built at once over its rows is, each random key would split a page.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/procesos/proceso_cobro.h"
#include "shared/repositories/cierre_repository.h"
#include "shared/services/verifactu/envio_verifactu.h"
#include "soporte_bench.h"
#include "support/historial_masivo.h"
#include "support/soporte.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using qx::Json;

const std::string kEmpresaCrecimiento = "0b9a4c36-7c44-4a53-9a36-2f3a1f1c0e77";
constexpr qint64 kSegundosEntreTickets = 86400 / 274;

// Submissions are not sent from a benchmark.
class EnvioMudo : public qx::EnvioVerifactu {
public:
    void enviar(const qx::Documento &) override {}
    void enviarTicket(const qx::Ticket &) override {}
};

std::vector<qx::LineaTicket> lineasVenta(int i) {
    std::vector<qx::LineaTicket> v;
    for (int k = 0; k < 3; ++k) {
        qx::LineaTicket l;
        l.nombre = "Caña " + std::to_string((i + k) % 17);
        l.cantidad = 1 + k;
        l.precio = 1.8 + k;
        l.iva = 10;
        v.push_back(l);
    }
    return v;
}

// A company with VeriFactu on and `n` tickets fingerprinted in order, the newest an hour
// ago, 2,000 a transaction.
void construir(const QString &ruta, int n) {
    QTemporaryDir datos;
    auto b = qxbench::abrirBackend(ruta, datos.path());
    b->insertar("empresas", Json{{"id", kEmpresaCrecimiento}, {"nombre", "Bar La Plaza"}}, false);
    b->insertar("config", Json{{"empresa_id", kEmpresaCrecimiento}, {"cif", "B98765430"}}, false);
    b->insertar("verifactu_sif_config",
                Json{{"empresa_id", kEmpresaCrecimiento}, {"verifactu_activo", true}}, false);
    const QDateTime ultimo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    qxtest::SiembraHistorial s;
    s.tickets = n;
    s.desde = ultimo.addSecs(-qint64(n - 1) * kSegundosEntreTickets);
    s.hasta = ultimo;
    s.cadena = true;
    s.series = {"H"};
    s.apartarIndices = true;
    s.unaTransaccion = false;
    qxtest::sembrarHistorial(*b, kEmpresaCrecimiento, s);
    // The change log keeps only its last minute, as the realtime's own pruning leaves it.
    // No VACUUM: it would pack every index full, which a file the program grows never is,
    // and each random key (a ticket's id, a fingerprint) would then split a page.
    b->baseDatos().ejecutar("DELETE FROM _qx_cambios; DELETE FROM _qx_difusion");
}

// The file of `n` tickets, built when missing (or when the schema changed).
QString baseDe(int n) {
    QFile esquema(qxtest::archivoEsquema());
    esquema.open(QIODevice::ReadOnly);
    const QString clave = QString::fromLatin1(
        QCryptographicHash::hash(esquema.readAll(), QCryptographicHash::Sha1).toHex().left(12));
    const QString carpeta = QCoreApplication::applicationDirPath() + "/../bench-datos";
    QDir().mkpath(carpeta);
    // "-2": the indexes on random keys grown row by row (earlier files had them packed).
    const QString ruta = QStringLiteral("%1/crecimiento-%2-%3-2.db").arg(carpeta).arg(n).arg(clave);
    if (!QFile::exists(ruta)) {
        std::printf("(construyendo la base de %d tickets con su cadena VeriFactu...)\n", n);
        std::fflush(stdout);
        QElapsedTimer r;
        r.start();
        const QString parcial = ruta + ".parcial";
        QFile::remove(parcial);
        construir(parcial, n);
        QFile::rename(parcial, ruta);
        std::printf("(hecha en %.1f s)\n", r.elapsed() / 1000.0);
    }
    return ruta;
}

// The large file's size: 100,000 tickets unless QUEXAL_BENCH_TICKETS says otherwise.
int tamanoGrande() { return qxbench::tamano("QUEXAL_BENCH_TICKETS", 100000); }

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Cifras {
    double cobro = 0, cierre = 0;
};

qx::EntornoCobro entornoCobro(const qx::Repositorios &repos) {
    qx::EntornoCobro e;
    e.repositorios = &repos;
    e.empresaId = kEmpresaCrecimiento;
    e.config = [] {
        qx::TenantConfig c = qx::TenantConfig::porDefecto();
        c.id = kEmpresaCrecimiento;
        c.cif = "B98765430";
        return c;
    };
    return e;
}

// One charge through the program's charge process: a new ticket, numbered, stored and
// fingerprinted after the latest record of the chain.
void cobrarUna(const qx::Repositorios &repos, int i) {
    qx::VentaCobro v;
    for (const auto &l : lineasVenta(i)) {
        qx::LineaTPV t;
        t.id = "p" + std::to_string(i % 5);
        t.nombre = l.nombre;
        t.precio = l.precio;
        t.cantidad = l.cantidad;
        t.iva = l.iva;
        v.lineas.push_back(t);
        v.total += l.precio * l.cantidad;
    }
    qx::ProcesoCobro proceso(entornoCobro(repos), v);
    qx::EleccionCobro eleccion;
    eleccion.metodo = "tarjeta";
    const qx::ResultadoCobro r = qxtest::esperar(proceso.cobrar(eleccion));
    if (!r.ticket || !r.ticket->verifactu.huella) {
        std::fprintf(stderr, "el cobro no dejó un ticket con registro\n");
        std::exit(1);
    }
}

// The closing of the day: the last closing read, the day's tickets added up and the
// closing recorded.
void cerrarDia(qx::Backend &b) {
    qx::CierreRepository cierres(b, kEmpresaCrecimiento);
    qxtest::esperar(cierres.ultimoCierre());
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    const QDateTime desde = ahora.addDays(-1);
    const auto periodo = qxtest::esperar(cierres.periodo(desde, ahora));
    if (periodo.numTickets < 200) {
        std::fprintf(stderr, "el día tiene %d tickets\n", periodo.numTickets);
        std::exit(1);
    }
    qxtest::esperar(cierres.registrarPeriodo(desde, ahora, periodo));
}

// What each statement of a charge did: the steps through whole tables and the steps of
// its program (both grow with a table when a lookup has no index).
struct Barridos {
    struct Pasos {
        long long tabla = 0, programa = 0, leidas = 0;
    };
    std::map<std::string, Pasos> pasos;
    sqlite3 *conexion = nullptr;
    static int anotar(unsigned, void *ctx, void *p, void *) {
        auto *st = static_cast<sqlite3_stmt *>(p);
        auto *yo = static_cast<Barridos *>(ctx);
        auto &a = yo->pasos[sqlite3_sql(st)];
        a.tabla += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
        a.programa += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        // The pages of the file this statement read (its triggers' included).
        int leidas = 0, alto = 0;
        sqlite3_db_status(yo->conexion, SQLITE_DBSTATUS_CACHE_MISS, &leidas, &alto, 1);
        a.leidas += leidas;
        return 0;
    }
};

// The steps of the query plans of the statements traced that read a whole table (SCAN
// without an index), each statement once; how many statements were planned.
void listarPlanes(sqlite3 *h, const Barridos &barridos) {
    int planeadas = 0, conBarrido = 0;
    for (const auto &[sql, p] : barridos.pasos) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(st);
            continue;
        }
        ++planeadas;
        bool esta = false;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string paso = reinterpret_cast<const char *>(sqlite3_column_text(st, 3));
            if (paso.rfind("SCAN", 0) != 0 || paso.find("CONSTANT ROW") != std::string::npos)
                continue;
            if (!esta) std::printf("  plan con barrido: %.160s\n", sql.c_str());
            std::printf("    %s\n", paso.c_str());
            esta = true;
        }
        conBarrido += esta;
        sqlite3_finalize(st);
    }
    std::printf("  planes de las %d sentencias del cobro y del cierre: %d con un paso SCAN\n",
                planeadas, conBarrido);
}

// Lists the statements of one charge and one closing that step through a whole table or
// run a long program.
void listarBarridos(qx::SqliteBackend &b, const qx::Repositorios &repos) {
    Barridos barridos;
    sqlite3 *h = b.baseDatos().handle();
    // The kept statements count from their first use: only this charge's steps count.
    for (sqlite3_stmt *st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st)) {
        sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
        sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    }
    barridos.conexion = h;
    int nada = 0, alto = 0;
    sqlite3_db_status(h, SQLITE_DBSTATUS_CACHE_MISS, &nada, &alto, 1);
    sqlite3_trace_v2(h, SQLITE_TRACE_PROFILE, &Barridos::anotar, &barridos);
    cobrarUna(repos, 99);
    cerrarDia(b);
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    bool alguno = false;
    for (const auto &[sql, p] : barridos.pasos)
        if (p.leidas > 0)
            std::printf("  páginas leídas del archivo (%lld): %.160s\n", p.leidas, sql.c_str());
    for (const auto &[sql, p] : barridos.pasos)
        if (p.tabla > 1000 || p.programa > 20000) {
            std::printf("  sentencia costosa (%lld pasos por tabla, %lld de programa): %.160s\n",
                        p.tabla, p.programa, sql.c_str());
            alguno = true;
        }
    if (!alguno)
        std::printf("  (ninguna sentencia del cobro ni del cierre recorre una tabla a %s)\n",
                    qxbench::conPuntos(tamanoGrande()).c_str());
    listarPlanes(h, barridos);
}

// The pages one charge wrote, by table or index: the frames its commits appended to the
// write-ahead log (emptied before it), each page named by the b-tree that holds it.
void listarEscritas(qx::SqliteBackend &b, const qx::Repositorios &repos, const QString &ruta,
                    int n) {
    sqlite3 *h = b.baseDatos().handle();
    sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    cobrarUna(repos, 98);
    QFile wal(ruta + QStringLiteral("-wal"));
    if (!wal.open(QIODevice::ReadOnly)) return;
    const QByteArray d = wal.readAll();
    auto entero = [&d](qsizetype i) {
        return (quint32(quint8(d[i])) << 24) | (quint32(quint8(d[i + 1])) << 16) |
               (quint32(quint8(d[i + 2])) << 8) | quint32(quint8(d[i + 3]));
    };
    if (d.size() < 32) return;
    const qsizetype pagina = qsizetype(entero(8));
    std::map<quint32, int> marcos;
    for (qsizetype i = 32; i + 24 + pagina <= d.size(); i += 24 + pagina) ++marcos[entero(i)];
    std::map<std::string, std::pair<int, int>> porArbol;  // frames, distinct pages
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "SELECT name, pageno FROM dbstat", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const auto it = marcos.find(quint32(sqlite3_column_int64(st, 1)));
        if (it == marcos.end()) continue;
        auto &a = porArbol[reinterpret_cast<const char *>(sqlite3_column_text(st, 0))];
        a.first += it->second;
        a.second += 1;
    }
    sqlite3_finalize(st);
    std::printf("  páginas escritas por un cobro a %s (marcos del registro y páginas distintas):\n",
                qxbench::conPuntos(n).c_str());
    for (const auto &[arbol, e] : porArbol)
        std::printf("    %-48s %3d %3d\n", arbol.c_str(), e.first, e.second);
}

// A working copy of the file of `n` tickets, open.
struct CopiaCrecimiento {
    QTemporaryDir dir;
    std::unique_ptr<qx::SqliteBackend> b;
    std::unique_ptr<qx::Repositorios> repos;
    explicit CopiaCrecimiento(int n) {
        const QString ruta = dir.filePath("copia.db");
        QFile::copy(baseDe(n), ruta);
        b = qxbench::abrirBackend(ruta, dir.filePath("datos"));
        repos = std::make_unique<qx::Repositorios>(*b);
        for (int i = 0; i < 3; ++i) cobrarUna(*repos, i);  // warm-up: statements prepared
    }
};

double ms(const std::function<void()> &trabajo) {
    QElapsedTimer r;
    r.start();
    trabajo();
    return double(r.nsecsElapsed()) / 1e6;
}

// The pages of the file a connection wrote and read since the last call.
struct Paginas {
    int escritas = 0, leidas = 0;
    static Paginas de(qx::SqliteBackend &b) {
        Paginas p;
        int alto = 0;
        sqlite3 *h = b.baseDatos().handle();
        sqlite3_db_status(h, SQLITE_DBSTATUS_CACHE_WRITE, &p.escritas, &alto, 1);
        sqlite3_db_status(h, SQLITE_DBSTATUS_CACHE_MISS, &p.leidas, &alto, 1);
        return p;
    }
};

// Both sizes measured in turns, so that a busy moment of the machine weighs on both alike.
std::pair<Cifras, Cifras> medir() {
    CopiaCrecimiento mil(1000), grande(tamanoGrande());
    std::pair<Cifras, Cifras> c;
    std::vector<double> a, b;
    const int veces = 60;
    Paginas::de(*mil.b);
    Paginas::de(*grande.b);
    for (int i = 0; i < veces; ++i) {
        a.push_back(ms([&] { cobrarUna(*mil.repos, i); }));
        b.push_back(ms([&] { cobrarUna(*grande.repos, i); }));
    }
    c.first.cobro = mediana(a);
    c.second.cobro = mediana(b);
    // What grows with the file: each commit writes the pages its writes touched, and
    // the leaves of the indexes on random keys (ids, fingerprints) are a different page
    // each time, one level deeper at 100,000.
    const Paginas pm = Paginas::de(*mil.b), pc = Paginas::de(*grande.b);
    std::printf("  páginas por cobro: escritas %.1f y %.1f, leídas del archivo %.1f y %.1f "
                "(1.000 y %s tickets)\n",
                double(pm.escritas) / veces, double(pc.escritas) / veces, double(pm.leidas) / veces,
                double(pc.leidas) / veces, qxbench::conPuntos(tamanoGrande()).c_str());
    a.clear();
    b.clear();
    for (int i = 0; i < 15; ++i) {
        a.push_back(ms([&] { cerrarDia(*mil.b); }));
        b.push_back(ms([&] { cerrarDia(*grande.b); }));
    }
    c.first.cierre = mediana(a);
    c.second.cierre = mediana(b);
    listarBarridos(*grande.b, *grande.repos);
    if (qEnvironmentVariableIsSet("QUEXAL_BENCH_ESCRITAS")) {
        listarEscritas(*mil.b, *mil.repos, mil.dir.filePath("copia.db"), 1000);
        listarEscritas(*grande.b, *grande.repos, grande.dir.filePath("copia.db"), tamanoGrande());
    }
    return c;
}

void informarCrecimiento(const char *nombre, double mil, double grande, double meta) {
    std::printf("%-44s 1.000 %8.3f ms  %s %8.3f ms  proporción %5.2f", nombre, mil,
                qxbench::conPuntos(tamanoGrande()).c_str(), grande, mil > 0 ? grande / mil : 0.0);
    if (meta > 0)
        std::printf(" (meta ≤ %.1f) %s\n", meta,
                    qxbench::cumple(mil > 0 ? grande / mil : 0.0, meta));
    else
        std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QCoreApplication app(argc, argv);
    qx::EnvioVerifactuInstalado envio(
        [](qx::Backend &, const std::string &) { return std::make_unique<EnvioMudo>(); });
    const auto [mil, grande] = medir();
    informarCrecimiento("cobrar un ticket (proceso de cobro)", mil.cobro, grande.cobro, 1.2);
    informarCrecimiento("cerrar el día (274 tickets del día)", mil.cierre, grande.cierre, 0);
    return 0;
}
