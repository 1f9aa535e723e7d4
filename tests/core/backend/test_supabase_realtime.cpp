// Realtime of the hosted backend against the loopback stand-in: joins, change feeds,
// broadcasts, heartbeats, reconnection and row streams.

#include "core/backend/supabase/supabase_backend.h"
#include "core/platform/clock.h"
#include "supabase_fake/servidor_falso.h"
#include "support/soporte.h"

#include <QTest>
#include <QUrlQuery>

using namespace std::chrono_literals;
using namespace qxtest::supabase_fake;
using qx::ChangeType;
using qx::ChannelStatus;
using qx::Json;

namespace {

// Pairs a loopback server with a backend configured to talk to it. The server is declared first,
// so it is built first and destroyed last, and the backend can still reach it while it shuts down.
// A test that needs another setting passes a function that edits the config.
struct Fixture {
    ServidorFalso servidor;
    std::unique_ptr<qx::SupabaseBackend> backend;
    explicit Fixture(std::function<void(qx::SupabaseConfig &)> ajustar = {}) {
        auto cfg = configuracion(servidor);
        cfg.restaurarSesion = false;
        if (ajustar) ajustar(cfg);
        backend = std::make_unique<qx::SupabaseBackend>(cfg);
    }
    int unionesA(const QString &topic) const {
        return int(servidor.mensajesDe("phx_join", topic).size());
    }
};

qx::ChangeFilter filtro(std::string tabla, std::vector<ChangeType> tipos = {},
                        std::optional<std::string> columna = {}, Json valor = nullptr) {
    return qx::ChangeFilter{std::move(tabla), std::move(tipos), std::move(columna),
                            std::move(valor)};
}

// The last message the client sent with this event (and topic).
Json ultimo(const ServidorFalso &s, const QString &evento, const QString &topic = {}) {
    // With nothing recorded yet this returns a null Json, so callers first wait for the message,
    // or for a reply that implies it, before reading fields from the result.
    const auto lista = s.mensajesDe(evento, topic);
    return lista.isEmpty() ? Json() : lista.last();
}

}  // namespace

// Each test builds its own Fixture, so recorded messages and connection counts start at zero. The
// usual path is to register handlers, run subscribe() to its end, push events from the server, and
// then wait with esperarQue, because delivery goes through the event loop. Assertions look at what
// the handlers received and at what the server recorded.
class TestSupabaseRealtime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unionYCambios() {
        Fixture f;
        auto canal = f.backend->channel("cocina_e1");
        QCOMPARE(f.backend->channel("cocina_e1").get(), canal.get());
        QList<qx::RowChange> altas, mesas, tickets;
        canal
            ->onPostgresChanges(filtro("cocina_pedidos", {ChangeType::Insert}, "empresa_id", "e1"),
                                [&](const qx::RowChange &c) { altas.push_back(c); })
            .onPostgresChanges(filtro("cocina_mesas"),
                               [&](const qx::RowChange &c) { mesas.push_back(c); })
            .onPostgresChanges(
                filtro("tickets", {ChangeType::Update, ChangeType::Insert}, "caja", 7),
                [&](const qx::RowChange &c) { tickets.push_back(c); });
        QList<ChannelStatus> estados;
        connect(canal.get(), &qx::RealtimeChannel::statusChanged, this,
                [&](ChannelStatus s) { estados.push_back(s); });
        // Nothing opens before the first subscription.
        QCOMPARE(f.servidor.conexionesWs(), 0);

        completar(canal->subscribe());
        QCOMPARE(canal->status(), ChannelStatus::Subscribed);
        QCOMPARE(estados,
                 (QList<ChannelStatus>{ChannelStatus::Joining, ChannelStatus::Subscribed}));

        const QUrl ws = f.servidor.direccionesWs().at(0);
        QCOMPARE(ws.path(), QStringLiteral("/realtime/v1/websocket"));
        const QUrlQuery q(ws);
        QCOMPARE(q.queryItemValue("apikey"), QStringLiteral("clave-publica"));
        QCOMPARE(q.queryItemValue("vsn"), QStringLiteral("1.0.0"));

        const Json union_ = ultimo(f.servidor, "phx_join");
        QCOMPARE(union_["topic"].get<std::string>(), std::string("realtime:cocina_e1"));
        // A join uses its own ref as join_ref. Later messages on the channel quote that value,
        // which ties them to one particular join; difusiones and quitarCanal check it for
        // broadcasts and leaves.
        QCOMPARE_JSON(union_["ref"], union_["join_ref"]);
        // The three registrations become four entries, because one entry names one event: tickets
        // asked for Update and Insert and gets two. They come out as INSERT then UPDATE, not in
        // the order the call gave. A number in the filter is written bare, so 7 becomes caja=eq.7.
        // Nobody has signed in, so the access token is the public key.
        const Json esperado{
            {"config", Json{{"broadcast", Json{{"self", false}, {"ack", false}}},
                            {"presence", Json{{"key", ""}}},
                            {"postgres_changes", Json::array({Json{{"event", "INSERT"},
                                                                   {"schema", "public"},
                                                                   {"table", "cocina_pedidos"},
                                                                   {"filter", "empresa_id=eq.e1"}},
                                                              Json{{"event", "*"},
                                                                   {"schema", "public"},
                                                                   {"table", "cocina_mesas"}},
                                                              Json{{"event", "INSERT"},
                                                                   {"schema", "public"},
                                                                   {"table", "tickets"},
                                                                   {"filter", "caja=eq.7"}},
                                                              Json{{"event", "UPDATE"},
                                                                   {"schema", "public"},
                                                                   {"table", "tickets"},
                                                                   {"filter", "caja=eq.7"}}})}}},
            {"access_token", "clave-publica"}};
        QCOMPARE_JSON(union_["payload"], esperado);

        const QString topic = QStringLiteral("realtime:cocina_e1");
        // Of the four cocina_pedidos changes only p1 may reach altas. The UPDATE has the wrong
        // type, p2 belongs to e2 while the filter asks for e1, and p3 matches but comes on another
        // topic. The client has to check type, filter and topic on arrival, not rely on what the
        // join asked for.
        f.servidor.enviarCambio(topic, "INSERT", "cocina_pedidos",
                                Json{{"id", "p1"}, {"empresa_id", "e1"}});
        f.servidor.enviarCambio(topic, "UPDATE", "cocina_pedidos",
                                Json{{"id", "p1"}, {"empresa_id", "e1"}});
        f.servidor.enviarCambio(topic, "INSERT", "cocina_pedidos",
                                Json{{"id", "p2"}, {"empresa_id", "e2"}});
        f.servidor.enviarCambio("realtime:otro", "INSERT", "cocina_pedidos",
                                Json{{"id", "p3"}, {"empresa_id", "e1"}});
        f.servidor.enviarCambio(topic, "INSERT", "tickets", Json{{"id", "t1"}, {"caja", 7}});
        // This DELETE must stay the last one sent. Messages on one socket arrive in order, so once
        // mesas has its row the five earlier changes have been handled too, and the counts below
        // also prove that the unwanted ones were dropped.
        f.servidor.enviarCambio(topic, "DELETE", "cocina_mesas", Json::object(),
                                Json{{"id", "m1"}});
        QVERIFY(esperarQue([&] { return !mesas.isEmpty(); }));

        QCOMPARE(altas.size(), 1);
        QCOMPARE(altas[0].type, ChangeType::Insert);
        QCOMPARE(altas[0].table, std::string("cocina_pedidos"));
        QCOMPARE_JSON(altas[0].newRecord, (Json{{"id", "p1"}, {"empresa_id", "e1"}}));
        QCOMPARE_JSON(altas[0].oldRecord, Json::object());
        QCOMPARE(tickets.size(), 1);
        QCOMPARE(mesas.size(), 1);
        QCOMPARE(mesas[0].type, ChangeType::Delete);
        QCOMPARE_JSON(mesas[0].oldRecord, (Json{{"id", "m1"}}));
        QCOMPARE_JSON(mesas[0].newRecord, Json::object());
    }

    void canalCompartidoSeUneDeNuevoConMasCambios() {
        // Two parts of the program use the same channel name; the second adds handlers
        // after the first has joined.
        Fixture f;
        int pedidos = 0;
        int mesas = 0;
        auto a = f.backend->channel("cocina_e1");
        a->onPostgresChanges(filtro("cocina_pedidos"), [&](const qx::RowChange &) { ++pedidos; });
        completar(a->subscribe());
        auto b = f.backend->channel("cocina_e1");
        b->onPostgresChanges(filtro("cocina_mesas"), [&](const qx::RowChange &) { ++mesas; });
        completar(b->subscribe());
        QCOMPARE(b->status(), ChannelStatus::Subscribed);

        const QString topic = QStringLiteral("realtime:cocina_e1");
        // Two joins and one leave: the second join replaces the first on the same topic, so its
        // list must hold both tables. With just the new table in it, the pedidos handler would go
        // quiet.
        QCOMPARE(f.unionesA(topic), 2);
        QVERIFY(esperarQue([&] { return f.servidor.mensajesDe("phx_leave", topic).size() == 1; }));
        QCOMPARE(
            ultimo(f.servidor, "phx_join", topic)["payload"]["config"]["postgres_changes"].size(),
            std::size_t(2));
        // The server closes the earlier join: that doesn't touch the new one.
        f.servidor.enviar(Json{{"topic", topic.toStdString()},
                               {"event", "phx_close"},
                               {"payload", Json::object()},
                               {"ref", f.servidor.mensajesDe("phx_join", topic)[0]["ref"]},
                               {"join_ref", f.servidor.mensajesDe("phx_join", topic)[0]["ref"]}});
        // Both changes are sent after the phx_close that quotes the first join's ref. Receiving
        // them shows that the client compared it with its current join and ignored the close.
        f.servidor.enviarCambio(topic, "INSERT", "cocina_mesas", Json{{"id", "m1"}});
        f.servidor.enviarCambio(topic, "INSERT", "cocina_pedidos", Json{{"id", "p1"}});
        QVERIFY(esperarQue([&] { return pedidos == 1 && mesas == 1; }));
        QCOMPARE(b->status(), ChannelStatus::Subscribed);
        // Subscribing again with nothing new sends nothing.
        completar(a->subscribe());
        qxtest::procesarEventos(50);
        QCOMPARE(f.unionesA(topic), 2);
    }

    void difusiones() {
        Fixture f;
        f.servidor.responder("POST", "/realtime/v1/api/broadcast", Respuesta::vacia(202));
        auto canal = f.backend->channel("taller_tickets_e1");
        QList<Json> recibidas;
        canal->onBroadcast("reimprimir", [&](const Json &p) { recibidas.push_back(p); });

        // Not joined yet: it goes over HTTP.
        completar(canal->sendBroadcast("reimprimir", Json{{"id", "r1"}}));
        // Over HTTP the message names the bare channel, taller_tickets_e1, while on the socket the
        // topic has the realtime: prefix.
        const Peticion p = f.servidor.peticionesA("/realtime/v1/api/broadcast").at(0);
        QCOMPARE_JSON(p.json(),
                      (Json{{"messages", Json::array({Json{{"topic", "taller_tickets_e1"},
                                                           {"event", "reimprimir"},
                                                           {"payload", Json{{"id", "r1"}}}}})}}));
        QCOMPARE(p.cabecera("apikey"), QByteArray("clave-publica"));

        completar(canal->subscribe());
        const QString topic = QStringLiteral("realtime:taller_tickets_e1");
        f.servidor.enviarBroadcast(topic, "otro", Json{{"id", "x"}});
        f.servidor.enviarBroadcast(topic, "reimprimir", Json{{"id", "r2"}});
        QVERIFY(esperarQue([&] { return !recibidas.isEmpty(); }));
        QCOMPARE(recibidas.size(), 1);
        QCOMPARE_JSON(recibidas[0], (Json{{"id", "r2"}}));

        // Joined: it goes over the socket, on the channel's topic.
        completar(canal->sendBroadcast("reimprimir", Json{{"id", "r3"}}));
        // Nothing answers a socket broadcast here, as the join asked for no ack, so the end of the
        // task does not mean arrival. The test has to wait until the server has recorded the
        // message.
        QVERIFY(esperarQue([&] { return !f.servidor.mensajesDe("broadcast", topic).isEmpty(); }));
        const Json m = ultimo(f.servidor, "broadcast", topic);
        QCOMPARE_JSON(m["payload"], (Json{{"type", "broadcast"},
                                          {"event", "reimprimir"},
                                          {"payload", Json{{"id", "r3"}}}}));
        QCOMPARE_JSON(m["join_ref"], ultimo(f.servidor, "phx_join", topic)["ref"]);
        QCOMPARE(f.servidor.peticionesA("/realtime/v1/api/broadcast").size(), 1);
    }

    void unionFallida_data() {
        QTest::addColumn<bool>("contesta");
        QTest::newRow("rechazada") << true;
        QTest::newRow("sin respuesta") << false;
    }
    void unionFallida() {
        QFETCH(bool, contesta);
        // The 300 ms join limit has to stay below the 3000 ms that completar is given, or the row
        // without an answer would run out of test time first.
        Fixture f([](qx::SupabaseConfig &c) { c.limiteUnion = 300ms; });
        f.servidor.estadoUnion = QStringLiteral("error");
        f.servidor.responderUniones = contesta;
        auto canal = f.backend->channel("cocina_e1");
        // A failed join does not make the task throw; it ends normally and the failure shows in
        // the channel's status. Callers that need to know must look there.
        completar(canal->subscribe(), 3000);
        QCOMPARE(canal->status(), ChannelStatus::Errored);
        // It keeps trying, and gets in once the service accepts.
        f.servidor.estadoUnion = QStringLiteral("ok");
        f.servidor.responderUniones = true;
        QVERIFY(esperarQue([&] { return canal->status() == ChannelStatus::Subscribed; }, 5000));
    }

    // Silence from the server counts as a dead connection. The fake clock is installed before the
    // backend exists, and locals are destroyed in reverse order, so the clock outlives the backend
    // that uses it.
    void latidosYConexionMuerta() {
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        Fixture f([](qx::SupabaseConfig &c) { c.intervaloLatido = 100ms; });
        auto canal = f.backend->channel("cocina_e1");
        completar(canal->subscribe());
        QVERIFY(esperarQue([&] { return f.servidor.mensajesDe("heartbeat").size() >= 3; }));
        const auto latidos = f.servidor.mensajesDe("heartbeat");
        QCOMPARE(latidos[0]["topic"].get<std::string>(), std::string("phoenix"));
        QCOMPARE_JSON(latidos[0]["payload"], Json::object());
        QVERIFY(latidos[0]["ref"] != latidos[1]["ref"]);
        // Answered heartbeats keep the one connection.
        QCOMPARE(f.servidor.conexionesWs(), 1);

        // The socket stays open from here on and just the heartbeat replies stop, so the missing
        // reply is the sole sign of trouble. The client must give the connection up, open a second
        // one and join its channel there.
        f.servidor.responderLatidos = false;
        QVERIFY(esperarQue([&] {
            return f.servidor.conexionesWs() >= 2 && f.unionesA("realtime:cocina_e1") >= 2;
        }));
        f.servidor.responderLatidos = true;
        QVERIFY(esperarQue([&] { return canal->status() == ChannelStatus::Subscribed; }));
        // The first recorded wait is the 1 s before reconnecting. The 100 ms heartbeat interval is
        // not among the clock's recorded waits, or it would come first.
        QCOMPARE(reloj.esperas().at(0), std::chrono::milliseconds(1s));
    }

    void reconexionConEsperasCrecientes() {
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        Fixture f;
        auto canal = f.backend->channel("cocina_e1");
        QList<qx::RowChange> cambios;
        canal->onPostgresChanges(filtro("cocina_pedidos"),
                                 [&](const qx::RowChange &c) { cambios.push_back(c); });
        completar(canal->subscribe());

        // Refusal has to be switched on before the cut. The other way round, the first retry could
        // succeed and there would be no growing waits to measure.
        f.servidor.rechazarWs = true;
        f.servidor.cortar();
        QVERIFY(esperarQue([&] { return canal->status() == ChannelStatus::Errored; }));
        QVERIFY(esperarQue([&] { return f.servidor.rechazosWs() >= 5; }));
        f.servidor.rechazarWs = false;
        QVERIFY(esperarQue([&] { return canal->status() == ChannelStatus::Subscribed; }));

        // An attempt follows a wait, so five refusals mean at least five entries: 1 s, 2 s, 5 s,
        // 10 s, 10 s. More attempts may fit in before the server accepts again, so the loop runs
        // to the end of the list and expects 10 s from the fourth on.
        const auto &esperas = reloj.esperas();
        QVERIFY(esperas.size() >= 5);
        QCOMPARE(esperas[0], std::chrono::milliseconds(1s));
        QCOMPARE(esperas[1], std::chrono::milliseconds(2s));
        QCOMPARE(esperas[2], std::chrono::milliseconds(5s));
        for (std::size_t i = 3; i < esperas.size(); ++i)
            QCOMPARE(esperas[i], std::chrono::milliseconds(10s));

        // Joined again on the new connection, and changes flow.
        QCOMPARE(f.unionesA("realtime:cocina_e1"), 2);
        f.servidor.enviarCambio("realtime:cocina_e1", "INSERT", "cocina_pedidos",
                                Json{{"id", "p1"}});
        QVERIFY(esperarQue([&] { return cambios.size() == 1; }));
    }

    void tokenNuevoTrasRefresco() {
        Fixture f;
        // Plays the sign-in service: the password grant gives acceso-1 and any other grant gives
        // acceso-2. The second answer is delayed, which leaves the join time to go out with
        // acceso-1. For other paths it returns nullopt and does not answer itself.
        f.servidor.manejador = [](const Peticion &p) -> std::optional<Respuesta> {
            if (p.ruta != "/auth/v1/token") return std::nullopt;
            if (p.parametro("grant_type") == "password")
                return Respuesta::json(200, respuestaToken("acceso-1", "refresco-1", 5));
            return Respuesta::json(200, respuestaToken("acceso-2", "refresco-2")).tras(300);
        };
        completar(f.backend->signInWithPassword("caja@bar.es", "x"));
        auto canal = f.backend->channel("cocina_e1");
        completar(canal->subscribe());
        const QString topic = QStringLiteral("realtime:cocina_e1");
        QCOMPARE(
            ultimo(f.servidor, "phx_join", topic)["payload"]["access_token"].get<std::string>(),
            std::string("acceso-1"));
        // Nothing in the test asks for the refresh. The backend does it on its own and sends the
        // new token as an access_token message on the joined topic.
        QVERIFY(
            esperarQue([&] { return !f.servidor.mensajesDe("access_token", topic).isEmpty(); }));
        QCOMPARE_JSON(ultimo(f.servidor, "access_token", topic)["payload"],
                      (Json{{"access_token", "acceso-2"}}));
    }

    // Removing a channel closes it, tells the server and, when it was the last one, drops the
    // connection. The test keeps its own pointer to the end, so the final comparison can't be
    // fooled by a reused address.
    void quitarCanal() {
        Fixture f;
        auto canal = f.backend->channel("cocina_e1");
        int recibidos = 0;
        canal->onPostgresChanges(filtro("cocina_pedidos"),
                                 [&](const qx::RowChange &) { ++recibidos; });
        completar(canal->subscribe());
        completar(f.backend->removeChannel(canal));
        QCOMPARE(canal->status(), ChannelStatus::Closed);
        QVERIFY(esperarQue([&] { return !f.servidor.mensajesDe("phx_leave").isEmpty(); }));
        const Json salida = ultimo(f.servidor, "phx_leave");
        QCOMPARE(salida["topic"].get<std::string>(), std::string("realtime:cocina_e1"));
        QCOMPARE_JSON(salida["join_ref"], ultimo(f.servidor, "phx_join")["ref"]);
        // With no channel left the connection closes.
        QVERIFY(esperarQue([&] { return f.servidor.clientesAbiertos() == 0; }));
        QCOMPARE(recibidos, 0);
        // A later channel of the same name is a new one.
        QVERIFY(f.backend->channel("cocina_e1").get() != canal.get());
    }

    // A handler may remove the very channel that is calling it. The channel and the handler's
    // captures have to stay alive until the call returns, even though the backend gives up its
    // reference in the middle.
    void receptorQueQuitaSuCanal() {
        Fixture f;
        int recibidos = 0;
        {
            auto canal = f.backend->channel("cocina_e1");
            // The handler captures a weak pointer. A shared one would form a cycle, channel to
            // handler to channel, that keeps the channel alive.
            std::weak_ptr<qx::RealtimeChannel> debil = canal;
            canal->onPostgresChanges(filtro("cocina_pedidos"), [&, debil](const qx::RowChange &) {
                ++recibidos;
                if (auto c = debil.lock()) lanzar(f.backend->removeChannel(c));
            });
            completar(canal->subscribe());
        }
        // The backend holds the only reference now; the handler drops it while it runs.
        f.servidor.enviarCambio("realtime:cocina_e1", "INSERT", "cocina_pedidos",
                                Json{{"id", "p1"}});
        // This second change is on its way when the first one removes the channel, and must not be
        // delivered. The 100 ms pause after the leave gives a stray delivery time to show up in
        // the count.
        f.servidor.enviarCambio("realtime:cocina_e1", "INSERT", "cocina_pedidos",
                                Json{{"id", "p2"}});
        QVERIFY(esperarQue([&] { return !f.servidor.mensajesDe("phx_leave").isEmpty(); }));
        qxtest::procesarEventos(100);
        QCOMPARE(recibidos, 1);
    }

    void flujoDeFilas() {
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        Fixture f;
        // The handler below captures filas by reference. Assigning to it later changes what the
        // server returns on the next read, so an assignment must come before the event that
        // triggers the read.
        Json filas = Json::array({Json{{"id", "t1"}}});
        f.servidor.manejador = [&filas](const Peticion &p) -> std::optional<Respuesta> {
            if (p.ruta == "/rest/v1/tickets") return Respuesta::json(200, filas);
            return std::nullopt;
        };
        qx::StreamSpec spec;
        spec.table = "tickets";
        spec.eqColumn = "empresa_id";
        spec.eqValue = "e1";
        spec.order = qx::OrderBy{"fecha", false, std::nullopt};
        // The stream starts reading by itself, but its first list comes through the event loop, so
        // connecting right after this call is early enough.
        auto flujo = f.backend->stream(spec);
        QList<Json> emitidas;
        connect(flujo.get(), &qx::RowStream::datos, this,
                [&](const Json &l) { emitidas.push_back(l); });
        auto lecturas = [&] { return int(f.servidor.peticionesA("/rest/v1/tickets").size()); };

        // First list, then one more read once its hidden channel has joined (same rows:
        // nothing new is emitted).
        QVERIFY(esperarQue([&] { return emitidas.size() == 1 && lecturas() == 2; }));
        QCOMPARE_JSON(emitidas[0], filas);
        const Peticion p = f.servidor.peticionesA("/rest/v1/tickets").at(0);
        const QList<QPair<QString, QString>> consulta{
            {"select", "*"}, {"empresa_id", "eq.e1"}, {"order", "fecha.desc"}};
        QCOMPARE(p.consulta, consulta);
        const Json union_ = ultimo(f.servidor, "phx_join");
        const QString topic = QString::fromStdString(union_["topic"].get<std::string>());
        QVERIFY(topic.startsWith("realtime:flujo_tickets_"));
        QCOMPARE_JSON(union_["payload"]["config"]["postgres_changes"],
                      Json::array({Json{{"event", "*"},
                                        {"schema", "public"},
                                        {"table", "tickets"},
                                        {"filter", "empresa_id=eq.e1"}}}));

        // Changes that arrive together make one read.
        filas = Json::array({Json{{"id", "t1"}}, Json{{"id", "t2"}}});
        f.servidor.enviarCambio(topic, "INSERT", "tickets",
                                Json{{"id", "t2"}, {"empresa_id", "e1"}});
        f.servidor.enviarCambio(topic, "UPDATE", "tickets",
                                Json{{"id", "t1"}, {"empresa_id", "e1"}});
        f.servidor.enviarCambio(topic, "UPDATE", "tickets",
                                Json{{"id", "t2"}, {"empresa_id", "e1"}});
        QVERIFY(esperarQue([&] { return emitidas.size() == 2; }));
        QCOMPARE_JSON(emitidas[1], filas);
        // The pause lets any further read show itself. The total is three: the first list, the one
        // after the join, and one for the three changes sent together.
        qxtest::procesarEventos(150);
        QCOMPARE(lecturas(), 3);

        // A delete carries only the key: it still refreshes the list.
        filas = Json::array({Json{{"id", "t2"}}});
        // The old record has just the id, so empresa_id=e1 can't be checked against it. Applying
        // the filter here would lose the event and leave t1 in the list.
        f.servidor.enviarCambio(topic, "DELETE", "tickets", Json::object(), Json{{"id", "t1"}});
        QVERIFY(esperarQue([&] { return emitidas.size() == 3; }));
        QCOMPARE_JSON(emitidas[2], filas);

        // Rows changed while the connection was down show up after the rejoin.
        filas = Json::array({Json{{"id", "t2"}}, Json{{"id", "t3"}}});
        // No change event is sent for t3. The read that follows the rejoin finds it, and the list
        // is emitted because it differs from the last one, t2 alone.
        f.servidor.cortar();
        QVERIFY(esperarQue([&] { return emitidas.size() == 4; }));
        QCOMPARE_JSON(emitidas[3], filas);
        QCOMPARE(f.unionesA(topic), 2);

        // Destroying the stream leaves its channel.
        flujo.reset();
        QVERIFY(esperarQue([&] { return !f.servidor.mensajesDe("phx_leave", topic).isEmpty(); }));
    }

    // A failed read reaches the stream's user through the error signal with the server's own code,
    // since the caller holds no task that could throw.
    void flujoConError() {
        Fixture f;
        f.servidor.responder(
            "GET", "/rest/v1/tickets",
            Respuesta::json(
                400, Json{{"code", "42703"}, {"message", "column tickets.x does not exist"}}),
            -1);
        auto flujo = f.backend->stream(
            qx::StreamSpec{"tickets", {"id"}, std::string("x"), "1", std::nullopt});
        std::optional<qx::BackendError> error;
        connect(flujo.get(), &qx::RowStream::error, this,
                [&](const qx::BackendError &e) { error = e; });
        QVERIFY(esperarQue([&] { return error.has_value(); }));
        QCOMPARE(error->code(), std::string("42703"));
    }
};

// Runs the tests with a QCoreApplication, which supplies the event loop the sockets need without a
// display. The class is defined in a source file, so its generated moc code is included after it.
QTEST_GUILESS_MAIN(TestSupabaseRealtime)
#include "test_supabase_realtime.moc"
