// Fault injection of the embedded backend: failed calls, answers lost after the
// commit, and delays through the injectable clock.

#include "core/platform/clock.h"
#include "sqlite_prueba.h"

#include <QTest>

using namespace std::chrono_literals;
using qx::Json;
using qx::Query;
using namespace prueba;

// Faults are armed through b_->fallos() by table or RPC name and act on the asynchronous calls
// (insert, select, rpc and so on), which are counted even when they fail. The stored rows are
// checked with seleccionar(), which neither spends an armed failure nor adds to the count, so a
// check between two failing calls does not change what comes next.
class TestSqliteFallos : public QObject {
    Q_OBJECT

    std::unique_ptr<qx::SqliteBackend> b_;

    Json insertarTicket(const std::string &numero) {
        return esperar(b_->insert("tickets", {{"empresa_id", E1}, {"numero", numero}}));
    }
    size_t hay(const std::string &numero) {
        return b_->seleccionar(Query("tickets").eq("numero", numero)).size();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function, so armed faults and call counts from one test
    // do not reach the next.
    void init() {
        b_ = abrir();
        sembrar(*b_);
    }
    void cleanup() { b_.reset(); }

    void fallanLasSiguientesN() {
        b_->fallos().fallarSiguientes("tickets", 2);
        for (int i = 0; i < 2; ++i) {
            try {
                insertarTicket("N1");
                QFAIL("se esperaba un error");
            } catch (const qx::BackendError &e) {
                QCOMPARE(e.code(), std::string("network"));
            }
            QCOMPARE(hay("N1"), size_t(0));  // failed before touching the data
        }
        insertarTicket("N1");
        QCOMPARE(hay("N1"), size_t(1));
        // Two failed calls and the good one make 3; the reads by hay() on the same table are not
        // counted.
        QCOMPARE(b_->fallos().llamadas("tickets"), 3);
        // Other tables are not affected.
        QCOMPARE(esperar(b_->select(Query("empresas"))).size(), size_t(2));
    }

    void cadaOperacionCuentaPorSuTabla() {
        // The error passed here replaces the default one, whose code is "network". The select,
        // update, upsert and remove below spend the four failures, one each.
        b_->fallos().fallarSiguientes("tickets", 4, qx::BackendError("timeout", "Tiempo agotado"));
        QCOMPARE(codigoDe([&] { esperar(b_->select(Query("tickets"))); }), std::string("timeout"));
        QCOMPARE(codigoDe([&] {
                     esperar(b_->update(Query("tickets").eq("numero", "T1"), {{"total", 0}}));
                 }),
                 std::string("timeout"));
        QCOMPARE(codigoDe([&] {
                     esperar(b_->upsert("tickets", {{"empresa_id", E1}, {"numero", "N1"}}));
                 }),
                 std::string("timeout"));
        QCOMPARE(codigoDe([&] { esperar(b_->remove(Query("tickets").eq("numero", "T1"))); }),
                 std::string("timeout"));
        // T1 is still there and keeps its 10.5, so neither the remove nor the update reached the
        // data before failing.
        QCOMPARE(hay("T1"), size_t(1));
        QCOMPARE_JSON(b_->seleccionar(Query("tickets", "total").eq("numero", "T1"))[0]["total"],
                      10.5);
        QCOMPARE(hay("N1"), size_t(0));
        // With the four failures spent, this fifth call goes through and finds the 5 tickets of
        // the seed.
        QCOMPARE(esperar(b_->select(Query("tickets"))).size(), size_t(5));
        QCOMPARE(b_->fallos().llamadas("tickets"), 5);
    }

    void respuestaPerdidaTrasConfirmar() {
        b_->fallos().perderRespuestaTrasConfirmar("tickets", 1);
        QCOMPARE(codigoDe([&] { insertarTicket("N1"); }), std::string("network"));
        QCOMPARE(hay("N1"), size_t(1));  // written although the caller saw a failure
        insertarTicket("N2");
        QCOMPARE(hay("N2"), size_t(1));

        // An RPC's work is kept too: the number was spent.
        b_->fallos().perderRespuestaTrasConfirmar("consumir_numero", 1);
        const Json p = {{"p_empresa_id", E1}, {"p_tipo", "F"}};
        QCOMPARE(codigoDe([&] { esperar(b_->rpc("consumir_numero", p)); }), std::string("network"));
        // The call whose answer was lost took number 1, so the repeat gets 2. In
        // fallosDeRpcPorNombre the call fails before it runs and the repeat still gets 1.
        QCOMPARE_JSON(esperar(b_->rpc("consumir_numero", p)), 2);

        // A write that fails on its own loses nothing more: the loss stays pending.
        b_->fallos().perderRespuestaTrasConfirmar("empleados", 1);
        // Without nombre the insert breaks a NOT NULL rule (SQLSTATE 23502) and commits nothing,
        // so there is no answer to lose and the next insert takes the armed loss.
        QCOMPARE(codigoDe([&] {
                     esperar(b_->insert("empleados", {{"empresa_id", E1}}));
                 }),
                 std::string("23502"));
        QCOMPARE(codigoDe([&] {
                     esperar(b_->insert("empleados", {{"empresa_id", E1}, {"nombre", "Dora"}}));
                 }),
                 std::string("network"));
        QCOMPARE(b_->seleccionar(Query("empleados").eq("nombre", "Dora")).size(), size_t(1));
    }

    void fallosDeRpcPorNombre() {
        b_->fallos().fallarSiguientes("consumir_numero", 1);
        const Json p = {{"p_empresa_id", E1}, {"p_tipo", "F"}};
        QCOMPARE(codigoDe([&] { esperar(b_->rpc("consumir_numero", p)); }), std::string("network"));
        QCOMPARE_JSON(esperar(b_->rpc("consumir_numero", p)), 1);  // the failed call spent nothing
        QCOMPARE(b_->fallos().llamadas("consumir_numero"), 2);
    }

    void retrasoPorElRelojInyectable() {
        qx::FakeClock reloj;
        // Puts reloj in place as the clock until the test ends. It is declared after reloj so that
        // it goes first, before the clock it points to.
        qx::Clock::Instalado instalado(&reloj);
        const QDateTime inicio = reloj.now();
        b_->fallos().retrasar(1500ms);
        // Waited on the fake clock only: each call ends before the event loop turns.
        Json filas;
        QVERIFY(qxtest::acabaEnElActo(
            [&]() -> QCoro::Task<void> { filas = co_await b_->select(Query("tickets")); }()));
        QCOMPARE(filas.size(), size_t(5));
        const Json nuevo = {{"empresa_id", E1}, {"numero", "N1"}};
        QVERIFY(qxtest::acabaEnElActo(
            [&]() -> QCoro::Task<void> { co_await b_->insert("tickets", nuevo); }()));
        QCOMPARE(hay("N1"), size_t(1));
        // One wait for the select and one for the insert, 1500 + 1500 = 3000 ms of fake time; the
        // read by hay() is not delayed.
        QCOMPARE(reloj.esperas(), (std::vector<std::chrono::milliseconds>{1500ms, 1500ms}));
        QCOMPARE(inicio.msecsTo(reloj.now()), 3000LL);

        // The failure still comes after the wait.
        b_->fallos().fallarSiguientes("tickets", 1);
        QCOMPARE(codigoDe([&] { esperar(b_->select(Query("tickets"))); }), std::string("network"));
        QCOMPARE(reloj.esperas().size(), size_t(3));

        b_->fallos().retrasar(0ms);
        esperar(b_->select(Query("tickets")));
        QCOMPARE(reloj.esperas().size(), size_t(3));
    }

    void limpiarLoDeshaceTodo() {
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        b_->fallos().fallarSiguientes("tickets", 5);
        b_->fallos().perderRespuestaTrasConfirmar("tickets", 5);
        b_->fallos().retrasar(100ms);
        QCOMPARE(codigoDe([&] { esperar(b_->select(Query("tickets"))); }), std::string("network"));
        b_->fallos().limpiar();
        QCOMPARE(b_->fallos().llamadas("tickets"), 0);
        // Had limpiar() left anything armed, this insert would fail, lose its answer or add a
        // second wait. It passes, the waits stay at the 1 made by the failed select, and the count
        // starts again from 0.
        insertarTicket("N1");
        QCOMPARE(reloj.esperas().size(), size_t(1));
        QCOMPARE(b_->fallos().llamadas("tickets"), 1);
    }
};

QTEST_GUILESS_MAIN(TestSqliteFallos)
#include "test_sqlite_fallos.moc"
