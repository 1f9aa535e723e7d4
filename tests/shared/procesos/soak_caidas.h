#pragma once
// Charges that die: tables of one database file charged by child processes of this test
// that are killed with SIGKILL at each step of a charge (before and after each backend
// call) and at random moments, each death followed by a restart (a new process) and the
// recovery pass; and several processes charging counter sales at once with VeriFactu on.
// What the file holds at the end is counted against what was sold.

#include "core/backend/error_transitorio.h"
#include "shared/procesos/proceso_cobro.h"
#include "shared/procesos/proceso_factura_taller.h"
#include "shared/procesos/proceso_importacion.h"
#include "shared/procesos/proceso_recuperacion.h"
#include "shared/repositories/banco.h"
#include "shared/repositories/historial_tickets_repository.h"
#include "support/soporte.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <map>
#include <random>
#include <set>

namespace qxtest::caidas {

using qx::Json;

// The embedded backend of a child process: counts its calls and kills its own process
// at one of them, before it runs or after it returned.
class BackendMortal : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    int matarEn = 0;  // 0: never
    bool despues = false;
    int llamadas = 0;

    QCoro::Task<Json> select(qx::Query q) override {
        antes();
        Json r = co_await SqliteBackend::select(std::move(q));
        tras();
        co_return r;
    }
    QCoro::Task<Json> insert(std::string t, Json filas, qx::Returning r) override {
        antes();
        Json x = co_await SqliteBackend::insert(std::move(t), std::move(filas), r);
        tras();
        co_return x;
    }
    QCoro::Task<Json> upsert(std::string t, Json filas, qx::UpsertOptions o) override {
        antes();
        Json x = co_await SqliteBackend::upsert(std::move(t), std::move(filas), o);
        tras();
        co_return x;
    }
    QCoro::Task<Json> update(qx::Query q, Json v, qx::Returning r) override {
        antes();
        Json x = co_await SqliteBackend::update(std::move(q), std::move(v), r);
        tras();
        co_return x;
    }
    QCoro::Task<Json> remove(qx::Query q, qx::Returning r) override {
        antes();
        Json x = co_await SqliteBackend::remove(std::move(q), r);
        tras();
        co_return x;
    }
    QCoro::Task<Json> rpc(std::string n, Json p) override {
        antes();
        Json x = co_await SqliteBackend::rpc(std::move(n), std::move(p));
        tras();
        co_return x;
    }

private:
    void antes() {
        ++llamadas;
        if (matarEn == llamadas && !despues) std::raise(SIGKILL);
    }
    void tras() {
        if (matarEn == llamadas && despues) std::raise(SIGKILL);
    }
};

inline qx::SqliteBackendOptions opcionesArchivo(const std::string &ruta) {
    qx::SqliteBackendOptions o = opcionesEnMemoria();
    o.rutaBaseDatos = ruta;
    return o;
}

// ------------------------------------------------------------------ child processes

// `--cobrar RUTA EMPRESA MATAR_EN DESPUES MAXIMO`: charges up to MAXIMO open tables of
// the company, one after another, killing itself at call MATAR_EN (0: never). Prints the
// calls made and the tables charged.
inline int hijoCobrar(const QStringList &a) {
    BackendMortal b(opcionesArchivo(a.at(0).toStdString()));
    const std::string empresa = a.at(1).toStdString();
    const int maximo = a.at(4).toInt();
    qx::Repositorios repos(b);
    const Json filas =
        b.seleccionar(qx::Query("cocina_mesas").eq("empresa_id", empresa).orderBy("doc_id"));
    b.matarEn = a.at(2).toInt();
    b.despues = a.at(3) == QStringLiteral("1");
    int cobradas = 0;
    for (const Json &f : filas) {
        if (cobradas >= maximo) break;
        const qx::MesaEnCocina m = qx::MesaEnCocina::fromRow(f, false);
        qx::VentaCobro v;
        v.lineas = m.lineas;
        v.total = m.total;
        v.mesa = m.mesa;
        v.versionCocina = m.version;
        qx::EntornoCobro e;
        e.repositorios = &repos;
        e.empresaId = empresa;
        qx::ProcesoCobro p(e, v);
        qx::EleccionCobro eleccion;
        eleccion.metodo = cobradas % 2 ? "tarjeta" : "efectivo";
        for (int intento = 0; intento < 5; ++intento) {
            try {
                esperar(p.cobrar(eleccion));
                break;
            } catch (const std::exception &) {
            }
        }
        ++cobradas;
    }
    std::printf("llamadas=%d cobradas=%d\n", b.llamadas, cobradas);
    return 0;
}

// `--vender RUTA EMPRESA VENTAS SEMILLA [PARADA]`: counter sales (no table) one after
// another; with PARADA, at least VENTAS and then on until that file exists.
inline int hijoVender(const QStringList &a) {
    qx::SqliteBackend b(opcionesArchivo(a.at(0).toStdString()));
    const std::string empresa = a.at(1).toStdString();
    const int minimo = a.at(2).toInt();
    std::mt19937 g(a.at(3).toUInt());
    const QString parada = a.value(4);
    qx::Repositorios repos(b);
    int fallidas = 0;
    int ventas = 0;
    for (; ventas < minimo || (!parada.isEmpty() && !QFile::exists(parada)); ++ventas) {
        qx::VentaCobro v;
        qx::LineaTPV l;
        l.id = "p";
        l.nombre = "Caña";
        l.precio = std::uniform_int_distribution<int>(100, 900)(g) / 100.0;
        l.cantidad = 1;
        l.iva = 10;
        v.lineas = {l};
        v.total = l.precio;
        qx::EntornoCobro e;
        e.repositorios = &repos;
        e.empresaId = empresa;
        qx::ProcesoCobro p(e, v);
        bool hecho = false;
        for (int intento = 0; intento < 20 && !hecho; ++intento) {
            try {
                esperar(p.cobrar(qx::EleccionCobro{}));
                hecho = true;
            } catch (const std::exception &) {
                ++fallidas;
            }
        }
    }
    std::printf("ventas=%d intentos_fallidos=%d\n", ventas, fallidas);
    return 0;
}

// The recovery passes of a start, as the program runs them: tickets without their record,
// then the sign-in pass (rectifications, workshop charges, partial budget invoices and
// import counters left half-way).
inline void pasadaDeArranque(qx::SqliteBackend &b, const std::string &empresa) {
    const qx::Repositorios repos(b);
    esperar(repos.tickets(empresa).completarPendientes());
    esperar(qx::ProcesoRecuperacion::pasada(&b, empresa));
}

// `--entrar RUTA EMPRESA CARPETA EMAIL CONTRASENA VUELTAS`: VUELTAS times, a till that
// signs in with the password and then starts again with the remembered session (kept in
// CARPETA) and runs the recovery pass. Prints each failure and the count of them.
inline int hijoEntrar(const QStringList &a) {
    qx::SqliteBackendOptions o = opcionesArchivo(a.at(0).toStdString());
    const std::string empresa = a.at(1).toStdString();
    o.carpetaDatos = a.at(2).toStdString();
    const int vueltas = a.at(5).toInt();
    int fallos = 0;
    auto intentar = [&fallos](const char *que, const auto &paso) {
        try {
            if (paso()) return;
            std::printf("fallo %s: sin sesión\n", que);
        } catch (const std::exception &e) {
            std::printf("fallo %s: %s\n", que, e.what());
        }
        ++fallos;
    };
    for (int i = 0; i < vueltas; ++i) {
        intentar("al entrar", [&] {
            o.restaurarSesion = false;
            qx::SqliteBackend b(o);
            const qx::AuthSession s =
                esperar(b.signInWithPassword(a.at(3).toStdString(), a.at(4).toStdString()));
            return !s.accessToken.empty();
        });
        intentar("al arrancar", [&] {
            o.restaurarSesion = true;
            qx::SqliteBackend b(o);
            if (!b.currentSession()) return false;
            pasadaDeArranque(b, empresa);
            return true;
        });
    }
    std::printf("vueltas=%d fallos=%d\n", vueltas, fallos);
    return 0;
}

// Runs the child mode named by argv[1], if any; -1 otherwise.
inline int comoHijo(int argc, char **argv) {
    if (argc < 2) return -1;
    const QString modo = QString::fromLocal8Bit(argv[1]);
    if (modo != QStringLiteral("--cobrar") && modo != QStringLiteral("--vender") &&
        modo != QStringLiteral("--entrar"))
        return -1;
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(2);
    if (modo == QStringLiteral("--entrar")) return hijoEntrar(a);
    return modo == QStringLiteral("--cobrar") ? hijoCobrar(a) : hijoVender(a);
}

// ------------------------------------------------------------------ the parent

// The company, its products and its open tables, in one database file.
struct Local {
    QTemporaryDir dir;
    std::string ruta;
    std::string empresa;
    std::unique_ptr<qx::SqliteBackend> b;
    std::vector<std::string> productos;
    std::map<std::string, double> stockInicial;
    std::set<std::string> mesas;  // doc ids opened

    explicit Local(bool verifactu) {
        ruta = dir.filePath(QStringLiteral("quexal.db")).toStdString();
        Banco banco(verifactu);
        empresa = banco.empresa;
        b = std::make_unique<qx::SqliteBackend>(opcionesArchivo(ruta));
        for (const char *tabla : {"empresas", "config", "verifactu_sif_config"})
            for (Json f : banco.backend.seleccionar(qx::Query(tabla))) esperar(b->insert(tabla, f));
        for (int i = 0; i < 3; ++i) {
            const std::string id = qx::nuevoUuid();
            Json p{{"id", id},
                   {"empresa_id", empresa},
                   {"nombre", "Producto"},
                   {"control_stock", true},
                   {"stock_actual", 100000.0}};
            esperar(b->insert("productos", p));
            productos.push_back(id);
            stockInicial[id] = 100000.0;
        }
    }

    void abrirMesas(int n, std::mt19937 &g) {
        qx::Repositorios repos(*b);
        for (int i = 0; i < n; ++i) {
            const qx::MesaTPV mesa{static_cast<int>(mesas.size()) + 1, "sala"};
            qx::ContenidoCocina c;
            const int lineas = std::uniform_int_distribution<int>(1, 3)(g);
            for (int k = 0; k < lineas; ++k) {
                qx::LineaTPV l;
                l.id = productos[k];
                l.nombre = "Producto";
                l.precio = std::uniform_int_distribution<int>(50, 2500)(g) / 100.0;
                l.cantidad = std::uniform_int_distribution<int>(1, 3)(g);
                l.iva = 10;
                l.observacion = mesa.docId();
                c.lineas.push_back(l);
            }
            esperar(repos.cocina(empresa).abrirMesa(mesa, c));
            mesas.insert(mesa.docId());
        }
    }

    int abiertas() {
        return static_cast<int>(
            b->seleccionar(qx::Query("cocina_mesas", "id").eq("empresa_id", empresa)).size());
    }

    // The restart's recovery pass, as the program runs it at start-up.
    int recuperar() {
        qx::Repositorios repos(*b);
        return esperar(repos.tickets(empresa).completarPendientes());
    }
};

struct ResultadoHijo {
    bool muerto = false;  // ended by SIGKILL
    int llamadas = 0;
    QString salida;
};

// A child that ended otherwise than by its own end (exit 0) or the SIGKILL the test
// meant (a crash, an abort, a sanitizer's report, an exit code of its own) fails the
// running test: what it wrote to its error channel is already in the test's output.
inline void exigirHijoSano(const QProcess &p, const QString &salida) {
    const bool matado = p.exitStatus() == QProcess::CrashExit && p.exitCode() == SIGKILL;
    if (matado || (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)) return;
    const QString que = p.exitStatus() == QProcess::CrashExit
                            ? QStringLiteral("muerto por la señal %1").arg(p.exitCode())
                            : QStringLiteral("salió con %1").arg(p.exitCode());
    qWarning("proceso hijo %s %s; su salida: %s", qPrintable(p.arguments().value(0)),
             qPrintable(que), qPrintable(salida.right(2000)));
    if (!QTest::currentTestFailed())
        QTest::qFail(qPrintable(QStringLiteral("un proceso hijo falló: ") + que), __FILE__,
                     __LINE__);
}

inline QProcess *lanzar(const QStringList &args) {
    auto *p = new QProcess;
    p->setProgram(QCoreApplication::applicationFilePath());
    p->setArguments(args);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    return p;
}

inline ResultadoHijo esperarHijo(QProcess *p, int matarTrasMs = -1) {
    ResultadoHijo r;
    if (matarTrasMs >= 0) {
        p->waitForStarted(10000);
        QElapsedTimer t;
        t.start();
        while (p->state() == QProcess::Running && t.elapsed() < matarTrasMs)
            p->waitForFinished(std::max<qint64>(1, matarTrasMs - t.elapsed()));
        if (p->state() == QProcess::Running) p->kill();  // SIGKILL
    }
    p->waitForFinished(600000);
    r.muerto = p->exitStatus() == QProcess::CrashExit;
    r.salida = QString::fromUtf8(p->readAllStandardOutput());
    exigirHijoSano(*p, r.salida);
    const int i = r.salida.indexOf(QStringLiteral("llamadas="));
    if (i >= 0) r.llamadas = r.salida.mid(i + 9).section(QLatin1Char(' '), 0, 0).toInt();
    delete p;
    return r;
}

inline ResultadoHijo cobrar(Local &l, int matarEn, bool despues, int maximo, int matarTrasMs = -1) {
    return esperarHijo(
        lanzar({QStringLiteral("--cobrar"), QString::fromStdString(l.ruta),
                QString::fromStdString(l.empresa), QString::number(matarEn),
                despues ? QStringLiteral("1") : QStringLiteral("0"), QString::number(maximo)}),
        matarTrasMs);
}

struct Cifras {
    int mesas = 0;
    int muertes = 0;
    int muertesEnPaso = 0;
    int pasosPorCobro = 0;
    int recuperados = 0;  // records made by the recovery passes
    int tickets = 0;
    int mesasPerdidas = 0;
    int sinRegistro = 0;
    int fueraDeCaja = 0;
    double diferenciaStock = 0;
    int numerosRepetidos = 0;
    int mesasConVariosTickets = 0;
    int registrosCobrar = 0;  // "cobrar" lines of the operation log
    bool cadenaSinRamas = false;

    bool bien() const {
        return mesasPerdidas == 0 && sinRegistro == 0 && fueraDeCaja == 0 &&
               std::abs(diferenciaStock) < 1e-6 && numerosRepetidos == 0 &&
               mesasConVariosTickets == 0 && registrosCobrar == tickets && cadenaSinRamas;
    }
    QString texto() const {
        QString r;
        QTextStream s(&r);
        s << "mesas=" << mesas << " muertes=" << muertes << " (en cada paso=" << muertesEnPaso
          << ", pasos por cobro=" << pasosPorCobro << ") tickets=" << tickets
          << " recuperados=" << recuperados << " | mesas perdidas " << mesasPerdidas
          << ", tickets sin registro " << sinRegistro << ", tickets fuera de caja " << fueraDeCaja
          << ", diferencia de stock " << diferenciaStock << ", números repetidos "
          << numerosRepetidos << ", mesas con varios tickets " << mesasConVariosTickets
          << ", registros cobrar " << registrosCobrar << ", cadena "
          << (cadenaSinRamas ? "sin ramas" : "ROTA");
        return r;
    }
};

// One chain without forks: one first record, no record followed twice, every link to a
// stored record.
inline bool cadenaSinRamas(const Json &tickets) {
    std::map<std::string, std::string> anteriorDe;
    int primeras = 0;
    for (const Json &t : tickets) {
        if (!t.at("verifactu_huella").is_string()) continue;
        if (t.value("verifactu_es_primera", Json(false)) == Json(true)) ++primeras;
        const Json a = t.value("verifactu_huella_anterior", Json());
        anteriorDe[t.at("verifactu_huella").get<std::string>()] =
            a.is_string() ? a.get<std::string>() : "";
    }
    std::set<std::string> seguidos;
    for (const auto &[h, a] : anteriorDe) {
        if (a.empty()) continue;
        if (!seguidos.insert(a).second || !anteriorDe.count(a)) return false;
    }
    return primeras == (anteriorDe.empty() ? 0 : 1) &&
           seguidos.size() + primeras == anteriorDe.size();
}

// Counts what the file holds against what was opened and sold.
inline void revisar(Local &l, Cifras &c) {
    qx::SqliteBackend &b = *l.b;
    const Json tickets = b.seleccionar(qx::Query("tickets").eq("empresa_id", l.empresa));
    std::set<std::string> enCaja;
    for (const Json &f : b.seleccionar(qx::Query("caja_tickets").eq("empresa_id", l.empresa)))
        enCaja.insert(f.at("ticket_id").get<std::string>());
    std::set<std::string> abiertas;
    for (const Json &f : b.seleccionar(qx::Query("cocina_mesas").eq("empresa_id", l.empresa)))
        abiertas.insert(f.at("doc_id").get<std::string>());
    std::map<std::string, int> ticketsDeMesa;
    std::map<long long, int> numeros;
    std::map<std::string, double> vendido;
    c.tickets = static_cast<int>(tickets.size());
    for (const Json &t : tickets) {
        if (!t.at("verifactu_huella").is_string()) ++c.sinRegistro;
        if (!enCaja.count(t.at("id").get<std::string>())) ++c.fueraDeCaja;
        if (++numeros[t.at("numero_correlativo").get<long long>()] > 1) ++c.numerosRepetidos;
        std::string mesa;
        for (const Json &ln : t.at("lineas")) {
            mesa = ln.value("observacion", Json("")).get<std::string>();
            vendido[ln.at("productoId").get<std::string>()] += ln.at("cantidad").get<double>();
        }
        ++ticketsDeMesa[mesa];
    }
    for (const std::string &m : l.mesas) {
        const int n = ticketsDeMesa.count(m) ? ticketsDeMesa[m] : 0;
        if (n == 0 && !abiertas.count(m)) ++c.mesasPerdidas;
        if (n > 1 || (n == 1 && abiertas.count(m))) ++c.mesasConVariosTickets;
    }
    c.diferenciaStock = 0;
    for (const auto &[id, inicial] : l.stockInicial) {
        const Json p = b.seleccionar(qx::Query("productos", "stock_actual").eq("id", id));
        c.diferenciaStock +=
            std::abs(inicial - vendido[id] - p.at(0).at("stock_actual").get<double>());
    }
    const Json caja = b.seleccionar(qx::Query("cajas").eq("empresa_id", l.empresa));
    if (!caja.empty() && caja.at(0).value("num_tickets", Json(0)).get<int>() != c.tickets)
        c.fueraDeCaja += std::abs(caja.at(0).value("num_tickets", Json(0)).get<int>() - c.tickets);
    for (const Json &f : b.seleccionar(qx::Query("operaciones_log").eq("empresa_id", l.empresa)))
        if (f.at("operacion") == Json("cobrar")) ++c.registrosCobrar;
    c.cadenaSinRamas = cadenaSinRamas(tickets);
}

// Kills a charge at every step (before and after each of its backend calls), then
// `aleatorias` times at random moments of children charging several tables; restart
// and recovery after each death; the tables left open are charged at the end.
inline Cifras caidas(int aleatorias, unsigned semilla) {
    Cifras c;
    std::mt19937 g(semilla);
    Local l(true);
    l.abrirMesas(2, g);
    // The calls of one whole charge, counted on a charge that is not killed.
    c.pasosPorCobro = cobrar(l, 0, false, 1).llamadas;
    l.abrirMesas(2 * c.pasosPorCobro + 3 * aleatorias + 4, g);
    for (int paso = 1; paso <= c.pasosPorCobro; ++paso)
        for (bool despues : {false, true}) {
            const ResultadoHijo r = cobrar(l, paso, despues, 1);
            if (r.muerto) ++c.muertesEnPaso;
            c.recuperados += l.recuperar();
        }
    for (int i = 0; i < aleatorias; ++i) {
        const ResultadoHijo r =
            cobrar(l, 0, false, 3, std::uniform_int_distribution<int>(5, 400)(g));
        if (r.muerto) ++c.muertes;
        c.recuperados += l.recuperar();
    }
    c.muertes += c.muertesEnPaso;
    // The tables still open are charged as the staff would, after the last restart.
    cobrar(l, 0, false, 1000000);
    c.recuperados += l.recuperar();
    c.mesas = static_cast<int>(l.mesas.size());
    revisar(l, c);
    return c;
}

struct CifrasCarga {
    int procesos = 0;
    int ventas = 0;
    int tickets = 0;
    int sinRegistroAntes = 0;  // left "pendiente" by the chain under load
    int sinRegistro = 0;       // after the pass
    int sinEstado = 0;         // neither record nor "pendiente"
    int numerosRepetidos = 0;
    int fueraDeCaja = 0;
    bool cadenaSinRamas = false;
    qint64 ms = 0;
    bool bien() const {
        return tickets == ventas && sinRegistro == 0 && sinEstado == 0 && numerosRepetidos == 0 &&
               fueraDeCaja == 0 && cadenaSinRamas;
    }
    QString texto() const {
        return QStringLiteral("procesos=%1 ventas=%2 tickets=%3 sin registro tras la carga=%4 "
                              "sin registro tras la pasada=%5 sin estado=%6 números repetidos=%7 "
                              "fuera de caja=%8 cadena=%9 tiempo=%10 ms")
            .arg(procesos)
            .arg(ventas)
            .arg(tickets)
            .arg(sinRegistroAntes)
            .arg(sinRegistro)
            .arg(sinEstado)
            .arg(numerosRepetidos)
            .arg(fueraDeCaja)
            .arg(cadenaSinRamas ? QStringLiteral("una, sin ramas") : QStringLiteral("ROTA"))
            .arg(ms);
    }
};

// `procesos` processes started together, each charging `ventas` counter sales on one
// file with VeriFactu on; then the recovery pass.
inline CifrasCarga carga(int procesos, int ventas) {
    CifrasCarga c;
    c.procesos = procesos;
    c.ventas = procesos * ventas;
    Local l(true);
    QElapsedTimer t;
    t.start();
    std::vector<QProcess *> hijos;
    for (int i = 0; i < procesos; ++i)
        hijos.push_back(lanzar({QStringLiteral("--vender"), QString::fromStdString(l.ruta),
                                QString::fromStdString(l.empresa), QString::number(ventas),
                                QString::number(1000 + i)}));
    for (QProcess *p : hijos) esperarHijo(p);
    c.ms = t.elapsed();
    auto tickets = [&] {
        return l.b->seleccionar(qx::Query("tickets").eq("empresa_id", l.empresa));
    };
    for (const Json &f : tickets()) {
        if (f.at("verifactu_huella").is_string()) continue;
        ++c.sinRegistroAntes;
        if (f.at("verifactu_estado_envio") != Json("pendiente")) ++c.sinEstado;
    }
    l.recuperar();
    const Json todos = tickets();
    c.tickets = static_cast<int>(todos.size());
    std::map<long long, int> numeros;
    for (const Json &f : todos) {
        if (!f.at("verifactu_huella").is_string()) ++c.sinRegistro;
        if (++numeros[f.at("numero_correlativo").get<long long>()] > 1) ++c.numerosRepetidos;
    }
    const Json caja = l.b->seleccionar(qx::Query("cajas").eq("empresa_id", l.empresa));
    c.fueraDeCaja = std::abs(
        (caja.empty() ? 0 : caja.at(0).value("num_tickets", Json(0)).get<int>()) - c.tickets);
    c.cadenaSinRamas = cadenaSinRamas(todos);
    return c;
}

// Tills selling on one file while others sign in with a password, start again with the
// remembered session and run the recovery pass, `vueltas` times each.
struct CifrasEntradas {
    int vueltas = 0;
    int fallos = 0;
    int ventas = 0;
    QString detalle;
    QString texto() const {
        return QStringLiteral("vueltas=%1 fallos=%2 ventas durante ellas=%3 %4")
            .arg(vueltas)
            .arg(fallos)
            .arg(ventas)
            .arg(detalle);
    }
};

inline CifrasEntradas entradasMientrasSeVende(int vendedores, int entradores, int vueltas) {
    CifrasEntradas c;
    Local l(true);
    const std::string email = "caja@bar.es", contrasena = "secreto-largo";
    l.b->crearCuenta(email, contrasena);
    const QString parada = l.dir.filePath(QStringLiteral("parar"));
    std::vector<QProcess *> vendiendo;
    for (int i = 0; i < vendedores; ++i)
        vendiendo.push_back(lanzar({QStringLiteral("--vender"), QString::fromStdString(l.ruta),
                                    QString::fromStdString(l.empresa), QStringLiteral("2"),
                                    QString::number(500 + i), parada}));
    // The sign-ins start once the sellers are selling.
    while (l.b->seleccionar(qx::Query("tickets", "id").eq("empresa_id", l.empresa)).size() <
           static_cast<size_t>(vendedores))
        QThread::msleep(5);
    const qsizetype antes =
        l.b->seleccionar(qx::Query("tickets", "id").eq("empresa_id", l.empresa)).size();
    std::vector<QProcess *> entrando;
    for (int i = 0; i < entradores; ++i)
        entrando.push_back(
            lanzar({QStringLiteral("--entrar"), QString::fromStdString(l.ruta),
                    QString::fromStdString(l.empresa),
                    l.dir.filePath(QStringLiteral("caja%1").arg(i)), QString::fromStdString(email),
                    QString::fromStdString(contrasena), QString::number(vueltas)}));
    for (QProcess *p : entrando) {
        const ResultadoHijo r = esperarHijo(p);
        const int i = r.salida.indexOf(QStringLiteral("fallos="));
        c.vueltas += vueltas;
        c.fallos += i < 0 ? vueltas * 2 : r.salida.mid(i + 7).trimmed().toInt();
        for (const QString &l : r.salida.split(QLatin1Char('\n')))
            if (l.startsWith(QStringLiteral("fallo"))) c.detalle += l + QLatin1Char(' ');
        if (i < 0) c.detalle += r.salida;
    }
    c.ventas = static_cast<int>(
        l.b->seleccionar(qx::Query("tickets", "id").eq("empresa_id", l.empresa)).size() - antes);
    QFile(parada).open(QIODevice::WriteOnly);
    for (QProcess *p : vendiendo) esperarHijo(p);
    return c;
}

// How many lines of the operation log with `operacion` each record of `registros` has (0 for a
// record with none, and a line of a record not listed counted under its own id too): a process
// killed between two steps must leave every record it stored with exactly one.
inline std::map<std::string, int> lineasDelLogPorRegistro(qx::SqliteBackend &b,
                                                          const std::string &empresa,
                                                          const std::vector<std::string> &registros,
                                                          const std::string &operacion) {
    std::map<std::string, int> r;
    for (const std::string &id : registros) r[id] = 0;
    for (const Json &l : b.seleccionar(qx::Query("operaciones_log", "registro_id")
                                           .eq("empresa_id", empresa)
                                           .eq("operacion", operacion)))
        ++r[l.at("registro_id").get<std::string>()];
    return r;
}

// The ids of the invoices of the company.
inline std::vector<std::string> facturasGuardadas(qx::SqliteBackend &b,
                                                  const std::string &empresa) {
    std::vector<std::string> r;
    for (const Json &d : b.seleccionar(
             qx::Query("documentos", "id").eq("empresa_id", empresa).eq("tipo", "factura")))
        r.push_back(d.at("id").get<std::string>());
    return r;
}

}  // namespace qxtest::caidas
