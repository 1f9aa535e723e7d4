// The store of chaptered budgets: numbers from the backend counter (never repeated,
// also after a deletion and with two devices on one database file), creation safe to
// repeat, saving, loading, listing and deleting limited to the company, a malformed row
// left out of the list.

#include "shared/repositories/presupuesto_capitulado_repository.h"

#include "banco.h"
#include "core/util/json_lectura.h"
#include "shared/services/write_verifier.h"
#include "support/reloj_instalado.h"
#include "support/rpc_tras_una_vuelta.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>

using qx::Capitulo;
using qx::Json;
using qx::Partida;
using qx::PresupuestoCapitulado;
using qx::PresupuestoCapituladoRepository;
using qx::Query;
using qxtest::Banco;
using qxtest::esperar;

namespace {

const char *T = "presupuestos_capitulados";

Capitulo capitulo(std::string titulo, double precio) {
    Capitulo c;
    c.id = qx::nuevoUuid();
    c.titulo = std::move(titulo);
    Partida p;
    p.id = qx::nuevoUuid();
    p.nombre = "Alicatado";
    p.unidadMedida = "m2";
    p.precioUnitario = precio;
    qx::Medicion m;
    m.id = qx::nuevoUuid();
    m.ancho = 3;
    m.alto = 2.5;
    p.mediciones = {m};
    c.partidas = {p};
    return c;
}

// The embedded backend whose read-back of a budget answers another state, as when the
// row changes between the write and the check.
class BackendEstadoCambiado : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    bool cambiar = false;
    QCoro::Task<Json> select(Query q) override {
        Json r = co_await SqliteBackend::select(q);
        if (cambiar && q.table == T && q.columns == "id, version")
            for (Json &f : r) f["version"] = "otra";
        co_return r;
    }
};

// The embedded backend that counts the pages each read of a budget's version goes
// through (read from memory or from the file), the most of any one.
class BackendPaginasVersion : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    int paginas = 0;
    QCoro::Task<Json> select(Query q) override {
        const bool version = q.table == T && q.columns == "id, version";
        const int antes = leidas();
        Json r = co_await SqliteBackend::select(std::move(q));
        if (version) paginas = std::max(paginas, leidas() - antes);
        co_return r;
    }

private:
    int leidas() {
        int total = 0;
        for (int que : {SQLITE_DBSTATUS_CACHE_HIT, SQLITE_DBSTATUS_CACHE_MISS}) {
            int actual = 0, maximo = 0;
            sqlite3_db_status(baseDatos().handle(), que, &actual, &maximo, 0);
            total += actual;
        }
        return total;
    }
};

const char *kGuardarRpc = "guardar_presupuesto_capitulado";

// An embedded backend on a database file of its own.
qx::SqliteBackendOptions opcionesConArchivo(bool enArchivo) {
    qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
    if (enArchivo) o.rutaBaseDatos = (qxtest::carpetaTemporal() + "/p.db").toStdString();
    return o;
}

// A budget of `capitulos` chapters of `partidas` items each: item i of chapter c costs
// (c + i + 0.25) € and counts (i mod 7) + 1 units.
PresupuestoCapitulado obraGrande(int capitulos, int partidas) {
    PresupuestoCapitulado p;
    p.titulo = "Obra grande";
    for (int c = 0; c < capitulos; ++c) {
        Capitulo cap;
        cap.id = qx::nuevoUuid();
        cap.titulo = "Capítulo " + std::to_string(c);
        cap.orden = c;
        for (int i = 0; i < partidas; ++i) {
            Partida x;
            x.id = qx::nuevoUuid();
            x.nombre = "Partida " + std::to_string(c) + "." + std::to_string(i);
            x.precioUnitario = c + i + 0.25;
            x.cantidad = i % 7 + 1;
            cap.partidas.push_back(std::move(x));
        }
        p.capitulos.push_back(std::move(cap));
    }
    return p;
}

// Stored budgets read back compare without their stamps.
PresupuestoCapitulado sinSellos(PresupuestoCapitulado p) {
    p.createdAt.reset();
    p.version.reset();
    return p;
}

std::vector<std::int64_t> numerosPresupuestoCapituladoRepository(qx::SqliteBackend &b,
                                                                 const std::string &empresa) {
    std::vector<std::int64_t> v;
    for (const Json &f :
         b.seleccionar(Query(T, "numero").eq("empresa_id", empresa).orderBy("numero")))
        v.push_back(f.at("numero").get<std::int64_t>());
    return v;
}

}  // namespace

class TestPresupuestoCapituladoRepository : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC));
    }
    void cleanup() { reloj_.reset(); }

    // A new budget: empty, in draft, dated now, stored as returned; numbers follow the
    // counter, and a deletion never gives a number again; another company's budgets
    // do not count.
    void crearNumeraSinRepetir() {
        Banco b;
        Banco otra;
        PresupuestoCapituladoRepository ajeno(otra.backend, otra.empresa);
        esperar(ajeno.crear());
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        const PresupuestoCapitulado uno = esperar(repo.crear());
        QCOMPARE(uno.numero, std::int64_t(1));
        QCOMPARE(uno.numeroStr(), std::string("PC-0001"));
        QCOMPARE(uno.titulo, std::string());
        QCOMPARE(uno.estado, std::string("borrador"));
        QVERIFY(uno.capitulos.empty() && !uno.clienteId && !uno.notas);
        QCOMPARE(uno.fecha, QDateTime(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC));
        const Json fila = b.fila(T, uno.id);
        QCOMPARE(fila.at("fecha").get<std::string>(), std::string("2026-02-03T09:00:00.000Z"));
        QVERIFY(fila.at("capitulos") == Json::array());

        const PresupuestoCapitulado dos = esperar(repo.crear());
        const PresupuestoCapitulado tres = esperar(repo.crear());
        QCOMPARE(tres.numero, std::int64_t(3));
        esperar(repo.borrar(dos.id));
        esperar(repo.borrar(tres.id));
        QCOMPARE(esperar(repo.crear()).numero, std::int64_t(4));
        QCOMPARE(numerosPresupuestoCapituladoRepository(b.backend, b.empresa),
                 (std::vector<std::int64_t>{1, 4}));
        QCOMPARE(numerosPresupuestoCapituladoRepository(otra.backend, otra.empresa),
                 (std::vector<std::int64_t>{1}));
    }

    // Budgets numbered before the counter existed: the next number follows the highest.
    void crearSigueAlMayorGuardado() {
        Banco b;
        for (int n : {2, 7, 5})
            b.backend.insertar(
                T, Json{{"id", qx::nuevoUuid()}, {"empresa_id", b.empresa}, {"numero", n}}, false);
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        QCOMPARE(esperar(repo.crear()).numero, std::int64_t(8));
        QCOMPARE(esperar(repo.crear()).numero, std::int64_t(9));
    }

    // Failed and lost writes: retried, one row at most, and an attempt that finds its
    // own row (its answer was lost) counts as written. A budget that was not written
    // took no number: the next one gets it.
    void crearConFallos_data() { qxtest::filasFallosDeEscritura(); }
    // The same on a database file, where the budget is written on a thread of its own.
    void crearConFallos() {
        QFETCH(int, fallos);
        QFETCH(int, perdidas);
        QFETCH(bool, creado);
        for (const bool enArchivo : {false, true}) {
            qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
            if (enArchivo) o.rutaBaseDatos = (qxtest::carpetaTemporal() + "/p.db").toStdString();
            Banco b(o);
            PresupuestoCapituladoRepository repo(b.backend, b.empresa);
            const std::string crear = "crear_presupuesto_capitulado";
            b.backend.fallos().fallarSiguientes(crear, fallos);
            b.backend.fallos().perderRespuestaTrasConfirmar(crear, perdidas);
            std::optional<PresupuestoCapitulado> p;
            try {
                p = esperar(repo.crear());
            } catch (const qx::EscrituraFallida &) {
            }
            QCOMPARE(p.has_value(), creado);
            QCOMPARE(b.filas(T).size(), size_t(creado ? 1 : 0));
            if (p) QCOMPARE(b.filas(T).at(0).at("id").get<std::string>(), p->id);
            if (p) QCOMPARE(p->numero, std::int64_t(1));
            QCOMPARE(esperar(repo.crear()).numero, std::int64_t(creado ? 2 : 1));
        }
    }

    // An amount that is not a finite number (no store keeps one) is refused before any
    // write, naming the item, chapter or budget: nothing is stored, no attempt is made
    // and no number is taken, whether the budget is created with it or saved with it.
    void importeNoFinito_data() {
        QTest::addColumn<double>("precio");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<double>("ancho");
        QTest::addColumn<int>("copias");
        QTest::addColumn<QString>("error");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("precio × cantidad")
            << 1e300 << 1e300 << 3.0 << 1
            << QStringLiteral("El importe de la partida «Zanja» (1.ª del "
                              "capítulo «Excavación») (precio × cantidad) no "
                              "es un número finito: no se ha guardado nada.");
        QTest::newRow("precio infinito")
            << inf << 1.0 << 3.0 << 1
            << QStringLiteral("El precio de la partida «Zanja» (1.ª del capítulo «Excavación») "
                              "no es un número finito: no se ha guardado nada.");
        QTest::newRow("medición sin número")
            << 2.0 << 1.0 << std::nan("") << 1
            << QStringLiteral("La cantidad de la partida «Alicatado» (2.ª del capítulo "
                              "«Excavación») no es un número finito: no se ha guardado nada.");
        QTest::newRow("la suma del capítulo")
            << 1e308 << 1.0 << 3.0 << 2
            << QStringLiteral("La suma de las partidas del capítulo «Excavación» no es un "
                              "número finito: no se ha guardado nada.");
    }
    void importeNoFinito() {
        QFETCH(double, precio);
        QFETCH(double, cantidad);
        QFETCH(double, ancho);
        QFETCH(int, copias);
        QFETCH(QString, error);
        Banco b;
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        Capitulo c = capitulo("Excavación", 10);
        c.partidas.front().mediciones.front().ancho = ancho;
        Partida zanja;
        zanja.id = qx::nuevoUuid();
        zanja.nombre = "Zanja";
        zanja.precioUnitario = precio;
        zanja.cantidad = cantidad;
        for (int i = 0; i < copias; ++i) c.partidas.insert(c.partidas.begin(), zanja);
        PresupuestoCapitulado p;
        p.titulo = "Obra";
        p.capitulos = {c};
        const auto falla = [](auto tarea) {
            try {
                esperar(std::move(tarea));
            } catch (const std::runtime_error &e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        };
        QCOMPARE(falla(repo.crearCon(p)), error);
        QCOMPARE(b.backend.fallos().llamadas("crear_presupuesto_capitulado"), 0);
        QVERIFY(b.filas(T).empty());
        // A stored budget given that amount afterwards keeps its stored row.
        PresupuestoCapitulado guardado = esperar(repo.crear());
        const Json antes = b.fila(T, guardado.id);
        guardado.capitulos = {c};
        QCOMPARE(falla(repo.guardar(guardado)), error);
        QVERIFY(b.fila(T, guardado.id) == antes);
        QCOMPARE(guardado.numero, std::int64_t(1));
    }

    // A whole budget saved and loaded again is the same budget; saving a budget whose
    // row was deleted stores it again under its id and number.
    void guardarYCargar() {
        Banco b;
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        PresupuestoCapitulado p = esperar(repo.crear());
        p = p.copyWith({.titulo = "Reforma baño",
                        .clienteId = qx::nuevoUuid(),
                        .clienteNombre = "Ñandú S.L.",
                        .notas = "Validez 30 días",
                        .capitulos = std::vector<Capitulo>{capitulo("Alicatados", 24.5),
                                                           capitulo("Fontanería", 0.1)}});
        esperar(repo.guardar(p));
        auto cargado = esperar(repo.cargar(p.id));
        QVERIFY(cargado.has_value());
        QVERIFY(cargado->createdAt.has_value());
        cargado->createdAt = p.createdAt;
        QVERIFY(*cargado == p);
        QCOMPARE(b.filas(T).size(), size_t(1));

        esperar(repo.borrar(p.id));
        QVERIFY(!esperar(repo.cargar(p.id)).has_value());
        esperar(repo.guardar(p));
        const auto otraVez = esperar(repo.cargar(p.id));
        QVERIFY(otraVez.has_value());
        QCOMPARE(otraVez->numero, p.numero);
        QCOMPARE(otraVez->capitulos, p.capitulos);
        QVERIFY(!esperar(repo.cargar(qx::nuevoUuid())).has_value());
        esperar(repo.borrar(qx::nuevoUuid()));
    }

    // An edited budget of thousands of items saved on a database file: the backend
    // stores it on a thread of its own while the caller's event loop goes on, and it
    // reads back as saved, to the cent; a second save is made over the first one's
    // version.
    void guardarGrandeSinParar() {
        Banco b(opcionesConArchivo(true));
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        PresupuestoCapitulado p = esperar(repo.crearCon(obraGrande(10, 300)));
        std::atomic<int> vueltas{-1};
        qxtest::rpcTrasUnaVuelta(b.backend, kGuardarRpc, vueltas);
        p.titulo = "Obra guardada";
        p.capitulos[9].partidas[299].nombre = "Partida cambiada";
        p.capitulos[4].partidas[10].precioUnitario = 1000;
        p.capitulos.erase(p.capitulos.begin());
        const std::string version = esperar(repo.guardar(p));
        QCOMPARE(vueltas.load(), 1);
        auto leido = esperar(repo.cargar(p.id));
        QVERIFY(leido.has_value());
        QCOMPARE(leido->version, std::optional<std::string>(version));
        QVERIFY(sinSellos(*leido) == sinSellos(p));
        double total = 0;
        for (int c = 1; c < 10; ++c)
            for (int i = 0; i < 300; ++i)
                total += (c == 4 && i == 10 ? 1000 : c + i + 0.25) * (i % 7 + 1);
        QCOMPARE(leido->totalSinIva(), total);

        p.version = version;
        p.notas = "Segunda vez";
        const std::string otra = esperar(repo.guardar(p));
        QCOMPARE(esperar(repo.cargar(p.id))->notas, std::optional<std::string>("Segunda vez"));
        QVERIFY(otra != version);
    }

    // The check after each save reads the budget's version without going through its
    // chapters: a handful of pages for a budget whose row fills hundreds.
    void versionSeLeeSinLosCapitulos() {
        qxtest::BancoDe<BackendPaginasVersion> b(opcionesConArchivo(true));
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        PresupuestoCapitulado p = esperar(repo.crearCon(obraGrande(10, 300)));
        p.notas = "Revisada";
        p.version = esperar(repo.guardar(p));
        const long long paginasFila =
            b.backend.seleccionar(Query(T, "capitulos").eq("id", p.id)).dump().size() / 4096;
        QVERIFY(paginasFila > 100);
        QVERIFY2(b.backend.paginas > 0 && b.backend.paginas < 10,
                 qPrintable(QString::number(b.backend.paginas)));
        QCOMPARE(esperar(repo.cargar(p.id))->version, p.version);
    }

    // A save the backend cannot finish: retried; an attempt whose answer was lost counts
    // as written; one cut short after writing leaves nothing of itself (the row is
    // written in one transaction), so when every attempt fails the stored budget is
    // the old one, whole. In memory and on a database file alike.
    void guardarConFallos_data() {
        QTest::addColumn<bool>("enArchivo");
        QTest::addColumn<int>("fallos");    // attempts refused before writing
        QTest::addColumn<int>("perdidas");  // attempts written whose answer is lost
        QTest::addColumn<int>("cortes");    // attempts cut short after writing
        QTest::addColumn<bool>("guardado");
        for (const bool enArchivo : {false, true}) {
            const char *donde = enArchivo ? ", en un archivo" : ", en memoria";
            QTest::addRow("dos fallos%s", donde) << enArchivo << 2 << 0 << 0 << true;
            QTest::addRow("respuesta perdida%s", donde) << enArchivo << 0 << 1 << 0 << true;
            QTest::addRow("cortado una vez%s", donde) << enArchivo << 0 << 0 << 1 << true;
            QTest::addRow("tres fallos%s", donde) << enArchivo << 3 << 0 << 0 << false;
            QTest::addRow("cortado siempre%s", donde) << enArchivo << 0 << 0 << 3 << false;
        }
    }
    void guardarConFallos() {
        QFETCH(bool, enArchivo);
        QFETCH(int, fallos);
        QFETCH(int, perdidas);
        QFETCH(int, cortes);
        QFETCH(bool, guardado);
        Banco b(opcionesConArchivo(enArchivo));
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        PresupuestoCapitulado p = esperar(repo.crearCon(obraGrande(3, 4)));
        const Json antes = b.fila(T, p.id);
        const qx::SqliteBackend::FuncionRpcAparte escribir =
            b.backend.funcionRpcAparte(kGuardarRpc);
        auto quedan = std::make_shared<std::atomic<int>>(cortes);
        b.backend.registrarRpcAparte(
            kGuardarRpc,
            [escribir, quedan](qx::SqliteBackend &be, Json &params, const std::string &u) {
                Json r = escribir(be, params, u);
                if (quedan->fetch_sub(1) > 0)
                    throw qx::BackendError("08006", "Conexión cortada a mitad del guardado");
                return r;
            });
        b.backend.fallos().fallarSiguientes(kGuardarRpc, fallos);
        b.backend.fallos().perderRespuestaTrasConfirmar(kGuardarRpc, perdidas);
        p.titulo = "Cambiada";
        p.capitulos[2].partidas.clear();
        std::optional<std::string> version;
        try {
            version = esperar(repo.guardar(p));
        } catch (const qx::EscrituraFallida &) {
        }
        QCOMPARE(version.has_value(), guardado);
        if (!guardado) {
            QVERIFY(b.fila(T, p.id) == antes);
            return;
        }
        const auto leido = esperar(repo.cargar(p.id));
        QCOMPARE(leido->version, version);
        QVERIFY(sinSellos(*leido) == sinSellos(p));
        QCOMPARE(b.filas(T).size(), size_t(1));
    }

    // A save over a budget that changed since its copy was read (another device saved
    // it, or holds one of its items as invoiced where the copy does not) writes nothing
    // and says why, at its first attempt, in memory and on a database file.
    void guardarDesfasado_data() {
        QTest::addColumn<bool>("enArchivo");
        QTest::addColumn<bool>("desmarca");
        for (const bool enArchivo : {false, true}) {
            const char *donde = enArchivo ? ", en un archivo" : ", en memoria";
            QTest::addRow("guardado después en otro equipo%s", donde) << enArchivo << false;
            QTest::addRow("partida facturada sin facturar%s", donde) << enArchivo << true;
        }
    }
    void guardarDesfasado() {
        QFETCH(bool, enArchivo);
        QFETCH(bool, desmarca);
        Banco b(opcionesConArchivo(enArchivo));
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        PresupuestoCapitulado p = esperar(repo.crearCon(obraGrande(2, 3)));
        PresupuestoCapitulado otro = p;
        otro.titulo = "Del otro equipo";
        if (desmarca) {
            otro.capitulos[1].partidas[2].facturada = true;
            otro.capitulos[1].partidas[2].facturaId = qx::nuevoUuid();
        }
        otro.version = esperar(repo.guardar(otro));
        const Json guardada = b.fila(T, p.id);
        PresupuestoCapitulado mio = desmarca ? otro : p;
        mio.titulo = "Mío";
        mio.capitulos[1].partidas[2].facturada = false;
        const int antes = b.backend.fallos().llamadas(kGuardarRpc);
        QString error;
        try {
            esperar(repo.guardar(mio));
        } catch (const qx::PresupuestoDesfasado &e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, QStringLiteral("El presupuesto se ha cambiado en otro dispositivo "
                                       "después de abrirlo: no se ha guardado esta copia"));
        QCOMPARE(b.backend.fallos().llamadas(kGuardarRpc) - antes, 1);
        QVERIFY(b.fila(T, p.id) == guardada);
    }

    // Another company's budget: not loaded, not deleted, and a save with its id neither
    // overwrites it nor moves it.
    void otraEmpresaNoSeToca() {
        Banco b;
        Banco ajena;
        // Both companies in one backend.
        ajena.empresa = qx::nuevoUuid();
        esperar(b.backend.insert("empresas", Json{{"id", ajena.empresa}}));
        PresupuestoCapituladoRepository suya(b.backend, ajena.empresa);
        PresupuestoCapituladoRepository mia(b.backend, b.empresa);
        const PresupuestoCapitulado ajeno = esperar(suya.crear());
        QVERIFY(!esperar(mia.cargar(ajeno.id)).has_value());
        esperar(mia.borrar(ajeno.id));
        QCOMPARE(b.fila(T, ajeno.id).at("empresa_id").get<std::string>(), ajena.empresa);

        PresupuestoCapitulado robado = ajeno.copyWith({.titulo = "Mío"});
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(mia.guardar(robado)));
        const Json fila = b.fila(T, ajeno.id);
        QCOMPARE(fila.at("empresa_id").get<std::string>(), ajena.empresa);
        QCOMPARE(fila.at("titulo").get<std::string>(), std::string());
        QVERIFY(esperar(mia.listar({}, {})).empty());
    }

    void guardarConOtroEstadoLeido() {
        qxtest::BancoDe<BackendEstadoCambiado> b;
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        PresupuestoCapitulado p = esperar(repo.crear());
        b.backend.cambiar = true;
        const int antes = b.backend.fallos().llamadas(T);
        const int escrituras = b.backend.fallos().llamadas(kGuardarRpc);
        QVERIFY_THROWS_EXCEPTION(qx::VerificacionFallida, esperar(repo.guardar(p)));
        // Reported at once: one write and its two reads, no further attempts.
        QCOMPARE(b.backend.fallos().llamadas(kGuardarRpc) - escrituras, 1);
        QCOMPARE(b.backend.fallos().llamadas(T) - antes, 2);
    }

    // The list of a period: newest first, bounds [desde, hasta), a malformed row left
    // out and the others shown; the oldest date.
    void listarPeriodo() {
        Banco b;
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        QVERIFY(!esperar(repo.fechaMasAntigua()).has_value());
        int numero = 0;  // each budget its own number
        auto fila = [&](const char *id, const char *fecha, Json capitulos) {
            b.backend.insertar(T,
                               Json{{"id", id},
                                    {"empresa_id", b.empresa},
                                    {"numero", ++numero},
                                    {"fecha", fecha},
                                    {"capitulos", capitulos}},
                               false);
        };
        fila("00000000-0000-4000-8000-000000000001", "2025-02-28T23:30:00.000Z", Json::array());
        fila("00000000-0000-4000-8000-000000000002", "2025-03-10T10:00:00.000Z", Json::array());
        fila("00000000-0000-4000-8000-000000000003", "2025-03-20T10:00:00.000Z",
             Json::array({1}));  // malformed
        fila("00000000-0000-4000-8000-000000000004", "2025-03-31T21:59:00.000Z", Json::array());
        fila("00000000-0000-4000-8000-000000000005", "2025-03-31T22:00:00.000Z", Json::array());
        // March 2025 in Madrid: [2025-02-28T23:00Z, 2025-03-31T22:00Z).
        const QDateTime desde(QDate(2025, 3, 1), QTime(0, 0), QTimeZone("Europe/Madrid"));
        const QDateTime hasta(QDate(2025, 4, 1), QTime(0, 0), QTimeZone("Europe/Madrid"));
        const auto lista = esperar(repo.listar(desde, hasta));
        QStringList ids;
        for (const auto &p : lista) ids << QString::fromStdString(p.id).right(1);
        QCOMPARE(ids.join(','), QStringLiteral("4,2,1"));
        QCOMPARE(esperar(repo.listar({}, {})).size(), size_t(4));
        const auto antigua = esperar(repo.fechaMasAntigua());
        QVERIFY(antigua.has_value());
        QCOMPARE(*antigua, QDateTime(QDate(2025, 2, 28), QTime(23, 30), Qt::UTC));
    }

    // Two devices, each with its own backend on one database file, create budgets at
    // the same time: every number once.
    void dosEquiposALaVez() {
        reloj_->quitar();
        QTemporaryDir dir;
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = dir.filePath(QStringLiteral("quexal.db")).toStdString();
        const std::string empresa = qx::nuevoUuid();
        {
            qx::SqliteBackend b(o);
            esperar(b.insert("empresas", Json{{"id", empresa}}));
        }
        constexpr int porEquipo = 25;
        std::vector<std::int64_t> obtenidos[2];
        std::string errores[2];
        auto equipo = [&](int i) {
            try {
                qx::SqliteBackend b(o);
                PresupuestoCapituladoRepository repo(b, empresa);
                for (int n = 0; n < porEquipo; ++n)
                    obtenidos[i].push_back(esperar(repo.crear()).numero);
            } catch (const std::exception &e) {
                errores[i] = e.what();
            }
        };
        std::unique_ptr<QThread> a(QThread::create(equipo, 0)), c(QThread::create(equipo, 1));
        a->start();
        c->start();
        a->wait();
        c->wait();
        QCOMPARE(QString::fromStdString(errores[0] + errores[1]), QString());
        std::set<std::int64_t> todos(obtenidos[0].begin(), obtenidos[0].end());
        todos.insert(obtenidos[1].begin(), obtenidos[1].end());
        QCOMPARE(todos.size(), size_t(2 * porEquipo));
        QCOMPARE(*todos.begin(), std::int64_t(1));
        QCOMPARE(*todos.rbegin(), std::int64_t(2 * porEquipo));
        qx::SqliteBackend b(o);
        QCOMPARE(numerosPresupuestoCapituladoRepository(b, empresa).size(), size_t(2 * porEquipo));
    }
};

QTEST_GUILESS_MAIN(TestPresupuestoCapituladoRepository)
#include "test_presupuesto_capitulado_repository.moc"
