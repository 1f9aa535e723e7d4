// The embedded backend's RPCs: the numbering counters, their errors, and one
// transaction per call.

#include "core/util/uuid.h"
#include "sqlite_prueba.h"
#include "support/backend_memoria.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

#include <map>
#include <set>
#include <thread>

using qx::Json;
using qx::Query;
using namespace prueba;

namespace {

const std::string S1 = "5e000000-0000-4000-8000-000000000001";
const std::string S2 = "5e000000-0000-4000-8000-000000000002";

long long numero(qx::SqliteBackend &b, const std::string &empresa, const std::string &tipo) {
    Json r = esperar(b.rpc("consumir_numero", {{"p_empresa_id", empresa}, {"p_tipo", tipo}}));
    if (!r.is_number_integer()) throw std::runtime_error("respuesta no entera: " + r.dump());
    return r.get<long long>();
}

long long numeroDeSerie(qx::SqliteBackend &b, const std::string &id) {
    return esperar(b.rpc("consumir_numero_serie", {{"p_serie_id", id}})).get<long long>();
}

}  // namespace

class TestSqliteRpc : public QObject {
    Q_OBJECT

    std::unique_ptr<qx::SqliteBackend> b_;

    long long serie(const std::string &id) { return numeroDeSerie(*b_, id); }

private Q_SLOTS:
    void init() {
        b_ = abrir();
        sembrar(*b_);
    }
    void cleanup() { b_.reset(); }

    void contadoresPorEmpresaYCodigo() {
        QCOMPARE(numero(*b_, E1, "F"), 1LL);
        QCOMPARE(numero(*b_, E1, "F"), 2LL);
        QCOMPARE(numero(*b_, E1, "F"), 3LL);
        QCOMPARE(numero(*b_, E1, "P"), 1LL);
        QCOMPARE(numero(*b_, E2, "F"), 1LL);
        QCOMPARE(numero(*b_, E1, "tickets"), 1LL);
        QCOMPARE(numero(*b_, E1, "F"), 4LL);
        // The counters are rows anyone may read (and raise, as the importer does).
        auto filas = esperar(
            b_->select(Query("contadores", "tipo, ultimo").eq("empresa_id", E1).orderBy("tipo")));
        QCOMPARE(
            filas.dump(),
            std::string(
                R"([{"tipo":"F","ultimo":4},{"tipo":"P","ultimo":1},{"tipo":"tickets","ultimo":1}])"));
        esperar(
            b_->update(Query("contadores").eq("empresa_id", E1).eq("tipo", "P"), {{"ultimo", 41}}));
        QCOMPARE(numero(*b_, E1, "P"), 42LL);
    }

    void serieDaSuSiguienteNumeroYAvanza() {
        b_->insertar(
            "series",
            Json::array(
                {{{"id", S1}, {"empresa_id", E1}, {"prefijo", "A"}, {"siguiente_numero", 7}},
                 {{"id", S2},
                  {"empresa_id", E1},
                  {"prefijo", "B"},
                  {"siguiente_numero", nullptr}}}),
            false);
        QCOMPARE(serie(S1), 7LL);
        QCOMPARE(serie(S1), 8LL);
        QCOMPARE_JSON(esperar(b_->single(
                          Query("series", "siguiente_numero").eq("id", S1)))["siguiente_numero"],
                      9);
        // Without a next number the series starts at 1.
        QCOMPARE(serie(S2), 1LL);
        QCOMPARE(serie(S2), 2LL);
        try {
            serie("5e000000-0000-4000-8000-00000000000f");
            QFAIL("se esperaba un error");
        } catch (const qx::BackendError &e) {
            QCOMPARE(e.code(), std::string("P0001"));
            QCOMPARE(e.message(), std::string("Serie no encontrada"));
        }
    }

    void parametrosInvalidos_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("codigo");
        const QString e1 = QString::fromStdString(E1);
        QTest::newRow("sin tipo") << "consumir_numero" << (R"({"p_empresa_id":")" + e1 + R"("})")
                                  << "23502";
        QTest::newRow("sin empresa") << "consumir_numero"
                                     << R"({"p_tipo":"F"})"
                                     << "23502";
        QTest::newRow("empresa no uuid") << "consumir_numero"
                                         << R"({"p_empresa_id":"1","p_tipo":"F"})"
                                         << "22P02";
        QTest::newRow("tipo no texto")
            << "consumir_numero" << (R"({"p_empresa_id":")" + e1 + R"(","p_tipo":5})") << "22P02";
        QTest::newRow("empresa inexistente")
            << "consumir_numero"
            << R"({"p_empresa_id":"99999999-9999-4999-8999-999999999999","p_tipo":"F"})"
            << "23503";
        QTest::newRow("serie no uuid") << "consumir_numero_serie"
                                       << "{\"p_serie_id\":\"x'; DROP TABLE series; --\"}"
                                       << "22P02";
        QTest::newRow("sin parámetros") << "consumir_numero_serie"
                                        << "null"
                                        << "23502";
        QTest::newRow("función desconocida") << "borrar_todo"
                                             << "{}"
                                             << "PGRST202";
    }
    void parametrosInvalidos() {
        QFETCH(QString, nombre);
        QFETCH(QString, params);
        QFETCH(QString, codigo);
        QCOMPARE(QString::fromStdString(codigoDe([&] {
                     esperar(b_->rpc(nombre.toStdString(), Json::parse(params.toStdString())));
                 })),
                 codigo);
        QCOMPARE(contar(*b_, "contadores"), 0LL);
    }

    void funcionDesconocidaConMensaje() {
        try {
            esperar(b_->rpc("funcion_que_no_existe"));
            QFAIL("se esperaba un error");
        } catch (const qx::BackendError &e) {
            QCOMPARE(e.message(), std::string("Could not find the function "
                                              "public.funcion_que_no_existe in the schema cache"));
        }
    }

    // An RPC that fails leaves nothing behind; one that succeeds keeps all it wrote.
    void unaTransaccionPorLlamada() {
        b_->insertar("series", {{"id", S1}, {"empresa_id", E1}, {"siguiente_numero", 7}}, false);
        b_->registrarRpc(
            "cobrar_y_fallar",
            [](qx::SqliteBackend &b, const Json &p, const std::string &) -> Json {
                b.insertar("tickets", {{"empresa_id", E1}, {"numero", "R1"}}, false);
                b.actualizar(Query("series").eq("id", S1), {{"siguiente_numero", 100}}, false);
                if (p.value("fallar", false)) throw qx::BackendError("P0001", "Mesa ya cobrada");
                return {{"ok", true}};
            });
        QCOMPARE(codigoDe([&] {
                     esperar(b_->rpc("cobrar_y_fallar", {{"fallar", true}}));
                 }),
                 std::string("P0001"));
        QCOMPARE(esperar(b_->select(Query("tickets").eq("numero", "R1"))).size(), size_t(0));
        QCOMPARE(serie(S1), 7LL);

        QCOMPARE_JSON(esperar(b_->rpc("cobrar_y_fallar", {{"fallar", false}})),
                      (Json{{"ok", true}}));
        QCOMPARE(esperar(b_->select(Query("tickets").eq("numero", "R1"))).size(), size_t(1));
        QCOMPARE(serie(S1), 100LL);
    }

    // Reading every ticket of a year for a report, on a database file: each slice is read
    // on a connection and thread of its own, so the caller's thread goes on meanwhile and
    // another program holding the file's write lock makes it wait for nothing. The rows
    // and the errors come back as on the backend's own connection.
    void lecturaEnSuPropioHilo() {
        if (!QFile::exists(qxtest::archivoEsquema())) QSKIP("backend/schema.sql todavía no existe");
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = (qxtest::carpetaTemporal() + "/lecturas.db").toStdString();
        qx::SqliteBackend b(o);
        b.insertar("empresas", {{"id", E1}, {"nombre", "Alfa"}}, false);
        Json tickets = Json::array();
        for (int i = 0; i < 150; ++i)
            tickets.push_back(
                {{"id", qx::nuevoUuid()},
                 {"empresa_id", E1},
                 {"numero", "T" + std::to_string(1000 + i)},
                 {"fecha_hora", QDateTime(QDate(2025, 1, 1).addDays(i), QTime(12, 0), Qt::UTC)
                                    .toString(Qt::ISODate)
                                    .toStdString()},
                 {"total", 2.5 * i},
                 {"metodo_pago", i % 2 ? "tarjeta" : "efectivo"},
                 {"estado", "cobrado"},
                 {"lineas", Json::array({{{"c", 1}}, {{"c", 2}}})}});
        b.insertar("tickets", tickets, false);
        const Json params{{"p_empresa_id", E1},
                          {"p_desde", "2025-01-01T00:00:00Z"},
                          {"p_hasta", "2026-01-01T00:00:00Z"},
                          {"p_limite", 100}};

        // Another program in the middle of a write.
        qx::sqlite::BaseDatos otro(o.rutaBaseDatos);
        otro.ejecutar("BEGIN IMMEDIATE");
        auto lectura = b.rpc("renglones_tickets", params);
        QVERIFY(!lectura.isReady());
        const Json r = esperar(std::move(lectura));
        otro.ejecutar("ROLLBACK");
        const Json &filas = r.at("filas");
        QCOMPARE(filas.size(), size_t(100));
        for (size_t k = 0; k < filas.size(); ++k) {
            const int i = 149 - int(k);
            QCOMPARE(filas[k].at("numero").get<std::string>(), "T" + std::to_string(1000 + i));
            QCOMPARE(filas[k].at("total").get<double>(), 2.5 * i);
            QCOMPARE(filas[k].at("metodo_pago").get<std::string>(),
                     std::string(i % 2 ? "tarjeta" : "efectivo"));
            QCOMPARE(filas[k].at("num_lineas").get<long long>(), 2LL);
        }

        QCOMPARE(codigoDe([&] {
                     Json malos = params;
                     malos["p_desde"] = "ayer";
                     esperar(b.rpc("renglones_tickets", malos));
                 }),
                 std::string("22007"));

        // The history list's page and the count of its whole period: read the same way,
        // so a year's count over a large file never holds the window.
        Json conCuenta = params;
        conCuenta["p_limite"] = 50;
        conCuenta["p_contar"] = true;
        otro.ejecutar("BEGIN IMMEDIATE");
        auto pagina = b.rpc("pagina_tickets", conCuenta);
        QVERIFY(!pagina.isReady());
        const Json rp = esperar(std::move(pagina));
        otro.ejecutar("ROLLBACK");
        QCOMPARE(rp.at("cantidad").get<long long>(), 150LL);
        QCOMPARE(rp.at("filas").size(), size_t(50));
        QCOMPARE(rp.at("filas")[0].at("numero").get<std::string>(), std::string("T1149"));
    }

    // A large write registered apart, on a database file: run on a connection and thread
    // of its own, so the caller's thread goes on while another program holds the file's
    // write lock; still one transaction (a failure leaves nothing of it written), its
    // answer the function's, and its rows reach a channel that listens to the table,
    // which reads them from the table: the change log keeps no copy of a row inserted
    // there (a budget of thousands of items would be held twice while it is written).
    void escrituraAparteEnSuPropioHilo() {
        const std::string ruta = (qxtest::carpetaTemporal() + "/aparte.db").toStdString();
        auto b = abrir(ddl, ruta);
        sembrar(*b);
        b->insertar("series", {{"id", S1}, {"empresa_id", E1}, {"siguiente_numero", 7}}, false);
        b->registrarRpcAparte(
            "cobrar_aparte",
            [ventana = std::this_thread::get_id()](qx::SqliteBackend &be, const Json &p,
                                                   const std::string &) -> Json {
                be.insertar("tickets", {{"empresa_id", E1}, {"numero", p.at("numero")}}, false);
                be.actualizar(Query("series").eq("id", S1), {{"siguiente_numero", 100}}, false);
                if (p.value("fallar", false)) throw qx::BackendError("P0001", "Mesa ya cobrada");
                return {{"en_la_ventana", std::this_thread::get_id() == ventana}};
            });
        std::vector<std::string> vistos;
        auto canal = b->channel("tickets");
        canal->onPostgresChanges({"tickets", {}, std::nullopt, {}}, [&](const qx::RowChange &c) {
            vistos.push_back(c.newRecord.value("numero", std::string("?")));
        });
        esperar(canal->subscribe());
        const auto siguiente = [&] {
            return b->seleccionar(Query("series", "siguiente_numero").eq("id", S1))
                .at(0)
                .at("siguiente_numero")
                .get<long long>();
        };

        QCOMPARE(codigoDe([&] {
                     esperar(b->rpc("cobrar_aparte", {{"numero", "R1"}, {"fallar", true}}));
                 }),
                 std::string("P0001"));
        QVERIFY(b->seleccionar(Query("tickets").eq("numero", "R1")).empty());
        QCOMPARE(siguiente(), 7LL);

        // Another program in the middle of a write.
        qx::sqlite::BaseDatos otro(ruta);
        otro.ejecutar("BEGIN IMMEDIATE");
        auto escritura = b->rpc("cobrar_aparte", {{"numero", "R2"}});
        QVERIFY(!escritura.isReady());
        otro.ejecutar("ROLLBACK");
        QCOMPARE_JSON(esperar(std::move(escritura)), (Json{{"en_la_ventana", false}}));
        QCOMPARE(b->seleccionar(Query("tickets").eq("numero", "R2")).size(), size_t(1));
        QCOMPARE(siguiente(), 100LL);
        QTRY_COMPARE(vistos, std::vector<std::string>{"R2"});
        auto copias = otro.preparar(
            "SELECT count(*) FROM _qx_cambios WHERE tabla = 'tickets' AND nuevo IS NOT NULL "
            "AND fila = (SELECT rowid FROM tickets WHERE numero = 'R2')");
        QVERIFY(copias.paso());
        QCOMPARE(copias.entero(0), 0LL);
    }

    // The reads of a database file run on one reader thread kept for the backend's life:
    // never on the caller's thread, and none on a thread started for it (a year's report
    // reads hundreds of slices). The reader's own count of reads goes on from one read to
    // the next, for reads awaited one by one and for reads asked for together.
    void lecturasEnUnLectorQueDura() {
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = (qxtest::carpetaTemporal() + "/lector.db").toStdString();
        qx::SqliteBackend b(o);
        static thread_local int lecturasDelHilo = 0;
        b.registrarRpcLectura(
            "en_que_hilo", [ventana = std::this_thread::get_id()](
                               qx::sqlite::BaseDatos &, const qx::sqlite::Esquema &, const Json &) {
                return Json{{"en_la_ventana", std::this_thread::get_id() == ventana},
                            {"lectura", ++lecturasDelHilo}};
            });
        for (int i = 1; i <= 3; ++i)
            QCOMPARE_JSON(esperar(b.rpc("en_que_hilo")),
                          (Json{{"en_la_ventana", false}, {"lectura", i}}));
        auto cuarta = b.rpc("en_que_hilo");
        auto quinta = b.rpc("en_que_hilo");
        QCOMPARE_JSON(esperar(std::move(cuarta)), (Json{{"en_la_ventana", false}, {"lectura", 4}}));
        QCOMPARE_JSON(esperar(std::move(quinta)), (Json{{"en_la_ventana", false}, {"lectura", 5}}));
        QCOMPARE(lecturasDelHilo, 0);
    }

    // Two backends on one file (as two programs on one machine) never hand out the
    // same number.
    void dosInstanciasNoRepitenNumeros() {
        const std::string ruta = (qxtest::carpetaTemporal() + "/compartida.db").toStdString();
        auto a = abrir(ddl, ruta);
        auto b = abrir(ddl, ruta);
        a->insertar("empresas", {{"id", E1}, {"nombre", "Alfa"}}, false);
        std::set<long long> vistos;
        for (int i = 0; i < 50; ++i) {
            vistos.insert(numero(*a, E1, "F"));
            vistos.insert(numero(*b, E1, "F"));
        }
        QCOMPARE(vistos.size(), size_t(100));
        QCOMPARE(*vistos.begin(), 1LL);
        QCOMPARE(*vistos.rbegin(), 100LL);
    }

    void esquemaReal() {
        if (!QFile::exists(qxtest::archivoEsquema())) QSKIP("backend/schema.sql todavía no existe");
        auto b = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
        b->insertar("empresas", {{"id", E1}, {"nombre", "Alfa"}}, false);
        b->insertar("series",
                    {{"id", S1}, {"empresa_id", E1}, {"prefijo", "A"}, {"siguiente_numero", 3}},
                    false);
        QCOMPARE(numero(*b, E1, "tickets"), 1LL);
        QCOMPARE(numero(*b, E1, "tickets"), 2LL);
        QCOMPARE(numero(*b, E1, "reparaciones"), 1LL);
        QCOMPARE(esperar(b->rpc("consumir_numero_serie", {{"p_serie_id", S1}})).get<long long>(),
                 3LL);
        QCOMPARE(esperar(b->rpc("consumir_numero_serie", {{"p_serie_id", S1}})).get<long long>(),
                 4LL);
    }

    // Opening a file again writes nothing to its schema when the chain's triggers are as
    // this version makes them; one missing or with an older definition is made again.
    void reabrirRehaceSoloLosDisparadoresQueFaltan() {
        if (!QFile::exists(qxtest::archivoEsquema())) QSKIP("backend/schema.sql todavía no existe");
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = (qxtest::carpetaTemporal() + "/reabrir.db").toStdString();
        const auto disparadores = [](qx::SqliteBackend &b) {
            std::map<std::string, std::string> out;
            auto s = b.baseDatos().preparar("SELECT name, sql FROM sqlite_master WHERE type = "
                                            "'trigger' AND substr(name, 1, 7) = '_qx_vf_'");
            while (s.paso()) out[s.texto(0)] = s.texto(1);
            return out;
        };
        const auto versionEsquema = [](qx::SqliteBackend &b) {
            auto s = b.baseDatos().preparar("PRAGMA schema_version");
            s.paso();
            return s.entero(0);
        };
        std::map<std::string, std::string> originales;
        long long version = 0;
        {
            qx::SqliteBackend b(o);
            originales = disparadores(b);
            version = versionEsquema(b);
        }
        QCOMPARE(originales.size(), size_t(8));
        {
            qx::SqliteBackend b(o);
            QCOMPARE(versionEsquema(b), version);
            b.baseDatos().ejecutar("DROP TRIGGER \"_qx_vf_cadena_tickets_ins\"");
            b.baseDatos().ejecutar("DROP TRIGGER \"_qx_vf_registro_documentos_del\";"
                                   "CREATE TRIGGER \"_qx_vf_registro_documentos_del\" BEFORE "
                                   "DELETE ON \"documentos\" BEGIN SELECT 1; END");
        }
        qx::SqliteBackend b(o);
        QVERIFY(disparadores(b) == originales);
        // And a start that finds them so writes nothing.
        const long long rehecha = versionEsquema(b);
        QVERIFY(rehecha > version);
        qx::SqliteBackend otra(o);
        QCOMPARE(versionEsquema(otra), rehecha);
    }
};

QTEST_GUILESS_MAIN(TestSqliteRpc)
#include "test_sqlite_rpc.moc"
