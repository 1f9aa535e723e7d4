// Tables, RPCs and storage of the hosted backend against the loopback stand-in: the
// exact requests (paths, query strings, headers, bodies) and how answers and failures
// come back.

#include "core/backend/supabase/supabase_backend.h"
#include "supabase_fake/servidor_falso.h"
#include "support/puerto_cerrado.h"

#include <QTest>

#include <cmath>

using namespace std::chrono_literals;
using namespace qxtest::supabase_fake;
using qx::Json;

// Lets QTest store a qx::Filter in a data table column, which goes through QVariant. It has to
// stand at global scope, outside the anonymous namespace, and ahead of the addColumn that uses it.
Q_DECLARE_METATYPE(qx::Filter)

namespace {

using Params = QList<QPair<QString, QString>>;

// Gives a test its own server and a signed-out backend that points at it. The server comes first
// so that it outlives the backend, and the ajustar function edits the config before the backend is
// built from it.
struct FixtureSupabaseRest {
    ServidorFalso servidor;
    std::unique_ptr<qx::SupabaseBackend> backend;
    explicit FixtureSupabaseRest(std::function<void(qx::SupabaseConfig &)> ajustar = {}) {
        auto cfg = configuracion(servidor);
        cfg.restaurarSesion = false;
        if (ajustar) ajustar(cfg);
        backend = std::make_unique<qx::SupabaseBackend>(cfg);
    }
};

// The failure a task ends with (fails the test when it ends without one).
template <typename T> std::optional<qx::BackendError> fallo(QCoro::Task<T> &&tarea, int ms = 5000) {
    // Runs the task to its end and turns a BackendError into a value, so a test can look at its
    // code. Other exceptions pass through. A task that succeeds gives an empty optional, so
    // callers check the result before they read it.
    try {
        completar(std::move(tarea), ms);
    } catch (const qx::BackendError &e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

// The usual pattern is to give the server a canned answer with responder, run a backend call to
// its end, then read the recorded request. Where the backend must refuse a call itself, the test
// checks instead that the server recorded no request, because an error alone could also have come
// from the server.
class TestSupabaseRest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filtros_data() {
        QTest::addColumn<qx::Filter>("filtro");
        QTest::addColumn<QString>("esperado");
        using qx::FilterOp;
        // The expected text is the parameter after decoding, so the rows show the filter syntax
        // and leave percent-encoding to the check at the end of filtros(). The column is the same,
        // nombre, in all rows.
        auto fila = [](const char *nombre, FilterOp op, Json valor, const QString &esperado) {
            QTest::newRow(nombre) << qx::Filter{"nombre", op, std::move(valor)} << esperado;
        };
        fila("eq texto", FilterOp::Eq, "Ana", "eq.Ana");
        fila("eq con & y =", FilterOp::Eq, "a&b=c", "eq.a&b=c");
        fila("eq con +", FilterOp::Eq, "x+y", "eq.x+y");
        fila("eq con %", FilterOp::Eq, "50%", "eq.50%");
        fila("eq con #", FilterOp::Eq, "#1", "eq.#1");
        fila("eq con coma", FilterOp::Eq, "x,y", "eq.x,y");
        fila("eq acentos", FilterOp::Eq, "ñandú", "eq.ñandú");
        fila("eq entero", FilterOp::Eq, 5, "eq.5");
        fila("eq real", FilterOp::Eq, 2.5, "eq.2.5");
        fila("eq booleano", FilterOp::Eq, true, "eq.true");
        fila("neq", FilterOp::Neq, "b", "neq.b");
        fila("gt", FilterOp::Gt, 10, "gt.10");
        fila("gte fecha", FilterOp::Gte, "2025-01-01T00:00:00.000Z",
             "gte.2025-01-01T00:00:00.000Z");
        fila("lt", FilterOp::Lt, -1, "lt.-1");
        fila("lte", FilterOp::Lte, 3.25, "lte.3.25");
        fila("in números", FilterOp::In, Json::array({1, 2, 3}), "in.(1,2,3)");
        // List elements are quoted just when they need it. A comma, space, parenthesis, quote or
        // backslash brings quotes, and inside them a quote or backslash gets a backslash in front,
        // so c\d is sent with two backslashes. Both llano and 50% stay bare, since a percent sign
        // means nothing in list syntax.
        fila("in textos hostiles", FilterOp::In,
             Json::array({"x,y", "\"q\"", "a b", "llano", "c\\d", "(p)", "50%"}),
             "in.(\"x,y\",\"\\\"q\\\"\",\"a b\",llano,\"c\\\\d\",\"(p)\",50%)");
        fila("in vacío", FilterOp::In, Json::array(), "in.()");
        // An empty text must be written as a pair of quotes. Left bare it would give in.(), which
        // is what the empty list in the row above gives.
        fila("in texto vacío", FilterOp::In, Json::array({""}), "in.(\"\")");
        fila("is null", FilterOp::Is, nullptr, "is.null");
        fila("is false", FilterOp::Is, false, "is.false");
        // The caller writes the SQL wildcard % and it is sent as *, which PostgREST accepts in its
        // place, so the pattern needs no encoded percent signs.
        fila("ilike", FilterOp::Ilike, "%ana%", "ilike.*ana*");
        fila("ilike hostil", FilterOp::Ilike, "a&b=%", "ilike.a&b=*");
    }
    void filtros() {
        QFETCH(qx::Filter, filtro);
        QFETCH(QString, esperado);
        FixtureSupabaseRest f;
        f.servidor.responder("GET", "/rest/v1/clientes", Respuesta::json(200, Json::array()));
        qx::Query q("clientes");
        q.filters.push_back(filtro);
        completar(f.backend->select(q));
        QCOMPARE(f.servidor.peticiones().size(), 1);
        const Peticion &p = f.servidor.peticiones()[0];
        // Exactly two parameters: no part of the value leaked into a parameter of its own.
        const Params esperados{{"select", "*"}, {"nombre", esperado}};
        QCOMPARE(p.consulta, esperados);
        // Nothing but unreserved characters travels unencoded.
        for (char c : p.consultaCruda)
            QVERIFY2(QByteArray("&=%").contains(c) || QChar::fromLatin1(c).isLetterOrNumber() ||
                         QByteArray("-._~").contains(c),
                     p.consultaCruda.constData());
    }

    // The is operator is for null and booleans, so a text value is refused. The empty request list
    // shows that the backend does this itself, before sending.
    void isRechazaOtrosValores() {
        FixtureSupabaseRest f;
        auto e = fallo(f.backend->select(qx::Query("clientes").is("nombre", "x")));
        QVERIFY(e);
        QCOMPARE(e->code(), std::string(qx::codigos::valorInvalido));
        QVERIFY(f.servidor.peticiones().isEmpty());
    }

    void selectConRelacionesOrdenYLimite() {
        FixtureSupabaseRest f;
        const Json filas = Json::array({Json{{"id", "u1"}, {"empresas", Json{{"id", "e1"}}}}});
        f.servidor.responder("GET", "/rest/v1/empleados", Respuesta::json(200, filas));
        // The spaces in the column list are dropped, and the three orderBy calls join into one
        // order parameter in call order. The optional last argument places nulls: left out it adds
        // nothing, true adds nullsfirst and false adds nullslast.
        const Json r = completar(
            f.backend->select(qx::Query("empleados", "*, empresas!inner(*, config!inner(*))")
                                  .eq("id", "u1")
                                  .orderBy("fecha", false)
                                  .orderBy("nombre", true, true)
                                  .orderBy("total", true, false)
                                  .limitTo(10)));
        QCOMPARE_JSON(r, filas);
        const Peticion &p = f.servidor.peticiones().at(0);
        QCOMPARE(p.metodo, QByteArray("GET"));
        const Params esperados{{"select", "*,empresas!inner(*,config!inner(*))"},
                               {"id", "eq.u1"},
                               {"order", "fecha.desc,nombre.asc.nullsfirst,total.asc.nullslast"},
                               {"limit", "10"}};
        QCOMPARE(p.consulta, esperados);
        QCOMPARE(p.cabecera("apikey"), QByteArray("clave-publica"));
        QCOMPARE(p.cabecera("authorization"), QByteArray("Bearer clave-publica"));
        QCOMPARE(p.cabecera("content-type"), QByteArray("application/json"));
    }

    void baseConRuta() {
        // A base address with a path of its own keeps it.
        ServidorFalso servidor;
        auto cfg = configuracion(servidor);
        cfg.restaurarSesion = false;
        // The trailing slash must not be doubled: /proyecto/ and rest/v1/series have to join as
        // /proyecto/rest/v1/series. Another path would miss the canned answer.
        cfg.url.setPath("/proyecto/");
        qx::SupabaseBackend backend(cfg);
        servidor.responder("GET", "/proyecto/rest/v1/series", Respuesta::json(200, Json::array()));
        QCOMPARE_JSON(completar(backend.select(qx::Query("series"))), Json::array());
    }

    void escrituras_data() {
        // The number in caso picks the call in the switch of escrituras(), so the two must be
        // changed together. The other columns are what the server should then have received.
        QTest::addColumn<int>("caso");
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<Params>("consulta");
        QTest::addColumn<QByteArray>("prefer");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::newRow("insert mínimo")
            << 0 << QByteArray("POST") << Params{} << QByteArray("return=minimal")
            << QByteArray(R"({"id":"t1","total":2.5})");
        QTest::newRow("insert devolviendo")
            << 1 << QByteArray("POST") << Params{} << QByteArray("return=representation")
            << QByteArray(R"([{"id":"t1"},{"id":"t2"}])");
        // The two rows have different keys, so the request names their union in columns, in order
        // of first appearance: id, total, nota. With missing=default the database fills an absent
        // key with the column's default instead of null.
        QTest::newRow("insert claves distintas")
            << 2 << QByteArray("POST") << Params{{"columns", R"("id","total","nota")"}}
            << QByteArray("return=minimal,missing=default")
            << QByteArray(R"([{"id":"t1","total":1},{"id":"t2","nota":"x"}])");
        QTest::newRow("upsert fusionando")
            << 3 << QByteArray("POST") << Params{{"on_conflict", "empresa_id,tipo"}}
            << QByteArray("resolution=merge-duplicates,return=representation")
            << QByteArray(R"({"empresa_id":"e1","tipo":"F"})");
        QTest::newRow("upsert ignorando")
            << 4 << QByteArray("POST") << Params{}
            << QByteArray("resolution=ignore-duplicates,return=minimal")
            << QByteArray(R"({"id":"t1"})");
        QTest::newRow("update") << 5 << QByteArray("PATCH")
                                << Params{{"id", "eq.t1"}, {"estado", "in.(a,b)"}}
                                << QByteArray("return=representation")
                                << QByteArray(R"({"estado":"pagado"})");
        // The value a&b=c would read as a second parameter if sent raw, and a delete filtered by a
        // cut-off value would hit the wrong rows. The body stays empty.
        QTest::newRow("delete") << 6 << QByteArray("DELETE") << Params{{"empresa_id", "eq.a&b=c"}}
                                << QByteArray("return=minimal") << QByteArray();
    }
    void escrituras() {
        QFETCH(int, caso);
        QFETCH(QByteArray, metodo);
        QFETCH(Params, consulta);
        QFETCH(QByteArray, prefer);
        QFETCH(QByteArray, cuerpo);
        FixtureSupabaseRest f;
        const Json devueltas = Json::array({Json{{"id", "t1"}, {"total", 2.5}}});
        // All the cases get the same status and rows, even those that ask for return=minimal. The
        // final comparison therefore shows that the backend hands back the body that arrives; what
        // Returning changes in the request is the Prefer header.
        f.servidor.responder(metodo, "/rest/v1/tickets", Respuesta::json(201, devueltas));
        using qx::Returning;
        Json r;
        switch (caso) {
        case 0:
            r = completar(f.backend->insert("tickets", Json{{"id", "t1"}, {"total", 2.5}}));
            break;
        case 1:
            r = completar(f.backend->insert("tickets",
                                            Json::array({Json{{"id", "t1"}}, Json{{"id", "t2"}}}),
                                            Returning::Representation));
            break;
        case 2:
            r = completar(
                f.backend->insert("tickets", Json::array({Json{{"id", "t1"}, {"total", 1}},
                                                          Json{{"id", "t2"}, {"nota", "x"}}})));
            break;
        case 3:
            r = completar(
                f.backend->upsert("tickets", Json{{"empresa_id", "e1"}, {"tipo", "F"}},
                                  {{"empresa_id", "tipo"}, false, Returning::Representation}));
            break;
        case 4:
            r = completar(
                f.backend->upsert("tickets", Json{{"id", "t1"}}, {{}, true, Returning::Minimal}));
            break;
        case 5:
            r = completar(f.backend->update(
                qx::Query("tickets").eq("id", "t1").in("estado", Json::array({"a", "b"})),
                Json{{"estado", "pagado"}}, Returning::Representation));
            break;
        case 6:
            r = completar(f.backend->remove(qx::Query("tickets").eq("empresa_id", "a&b=c")));
            break;
        }
        QCOMPARE_JSON(r, devueltas);
        QCOMPARE(f.servidor.peticiones().size(), 1);
        const Peticion &p = f.servidor.peticiones()[0];
        QCOMPARE(p.metodo, metodo);
        QCOMPARE(p.ruta, QStringLiteral("/rest/v1/tickets"));
        QCOMPARE(p.consulta, consulta);
        QCOMPARE(p.cabecera("prefer"), prefer);
        QCOMPARE(p.cuerpo, cuerpo);
        QCOMPARE(p.cabecera("apikey"), QByteArray("clave-publica"));
    }

    void escrituraMinimaDevuelveListaVacia() {
        FixtureSupabaseRest f;
        f.servidor.responder("POST", "/rest/v1/tickets", Respuesta::vacia(201));
        // The reply has no body, and the write gives an empty list, so callers can loop over the
        // result without a special case. An RPC with an empty reply gives null instead, as rpc()
        // shows.
        QCOMPARE_JSON(completar(f.backend->insert("tickets", Json{{"id", "t1"}})), Json::array());
    }

    // Without a filter these calls would touch the whole table, so the backend refuses them itself
    // and nothing is sent. A filter such as eq() or in() is a precondition of both.
    void updateYDeleteSinFiltroSeRechazan() {
        FixtureSupabaseRest f;
        auto e1 = fallo(f.backend->update(qx::Query("tickets"), Json{{"total", 0}}));
        auto e2 = fallo(f.backend->remove(qx::Query("tickets")));
        QVERIFY(e1 && e2);
        QCOMPARE(e1->code(), std::string("21000"));
        QCOMPARE(e2->code(), std::string("21000"));
        QVERIFY(f.servidor.peticiones().isEmpty());
    }

    // A write whose body holds a number that is not finite is refused before it is sent:
    // JSON would carry it as null, and the row would keep no price or quantity.
    void cifrasNoFinitasNoSeEnvian() {
        FixtureSupabaseRest f;
        // The NaN sits inside an object in the lineas array, so the check has to walk the whole
        // value and not just the row's own fields. The other calls cover an array of rows, a plain
        // infinity in an update and a negative one in RPC arguments.
        const Json linea = {{"precio", std::nan("")}, {"cantidad", 1}};
        const Json fila = {{"id", "t1"}, {"lineas", Json::array({linea})}};
        auto e1 = fallo(f.backend->insert("tickets", fila));
        auto e2 = fallo(f.backend->upsert("tickets", Json::array({fila})));
        auto e3 = fallo(
            f.backend->update(qx::Query("tickets").eq("id", "t1"), Json{{"total", HUGE_VAL}}));
        auto e4 = fallo(f.backend->rpc("incrementar_caja", Json{{"p_total", -HUGE_VAL}}));
        for (const auto &e : {e1, e2, e3, e4}) {
            QVERIFY(e);
            QCOMPARE(e->code(), std::string(qx::codigos::importeNoValido));
        }
        QVERIFY(f.servidor.peticiones().isEmpty());
    }

    void nombresQueNoSonIdentificadores() {
        // A table or function name never reshapes the request path.
        FixtureSupabaseRest f;
        // The names go into the URL path, where ../ would climb to another endpoint and ?select=*
        // would start a query string. A bad table and a bad function have separate codes, and both
        // are refused before sending.
        auto e1 = fallo(f.backend->select(qx::Query("../auth/v1/user")));
        auto e2 = fallo(f.backend->insert("tickets?select=*", Json::object()));
        auto e3 = fallo(f.backend->rpc("x/../../tickets"));
        QVERIFY(e1 && e2 && e3);
        QCOMPARE(e1->code(), std::string(qx::codigos::tablaDesconocida));
        QCOMPARE(e2->code(), std::string(qx::codigos::tablaDesconocida));
        QCOMPARE(e3->code(), std::string(qx::codigos::funcionDesconocida));
        QVERIFY(f.servidor.peticiones().isEmpty());
    }

    void rpc() {
        FixtureSupabaseRest f;
        f.servidor.responder("POST", "/rest/v1/rpc/consumir_numero", Respuesta::json(200, 7));
        f.servidor.responder("POST", "/rest/v1/rpc/incrementar_caja", Respuesta::vacia(204));
        const Json n = completar(
            f.backend->rpc("consumir_numero", Json{{"p_empresa_id", "e1"}, {"p_tipo", "F"}}));
        QCOMPARE_JSON(n, Json(7));
        QVERIFY(n.is_number_integer());
        QCOMPARE_JSON(completar(f.backend->rpc("incrementar_caja")), Json(nullptr));
        QCOMPARE_JSON(f.servidor.peticiones()[0].json(),
                      (Json{{"p_empresa_id", "e1"}, {"p_tipo", "F"}}));
        // A call without arguments still sends an empty JSON object as its body. Its 204 reply has
        // no content and comes back as null.
        QCOMPARE(f.servidor.peticiones()[1].cuerpo, QByteArray("{}"));
    }

    void errores_data() {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("detalles");
        auto cuerpo = [](const Json &j) { return QByteArray::fromStdString(j.dump()); };
        const std::string unico = "duplicate key value violates unique constraint \"tickets_pkey\"";
        // A full error body: code, message and details go through unchanged. The rows that follow
        // show that details given as null, or left out, become an empty text.
        QTest::newRow("único") << 409
                               << cuerpo(Json{{"code", "23505"},
                                              {"details", "Key (id)=(t1) already exists."},
                                              {"hint", nullptr},
                                              {"message", unico}})
                               << "23505" << QString::fromStdString(unico)
                               << "Key (id)=(t1) already exists.";
        QTest::newRow("clave ajena")
            << 409
            << cuerpo(Json{
                   {"code", "23503"}, {"message", "fk"}, {"details", nullptr}, {"hint", nullptr}})
            << "23503"
            << "fk"
            << "";
        QTest::newRow("valor no válido")
            << 400
            << cuerpo(Json{{"code", "22P02"}, {"message", "invalid input syntax for type uuid"}})
            << "22P02"
            << "invalid input syntax for type uuid"
            << "";
        QTest::newRow("lanzado por rpc")
            << 400 << cuerpo(Json{{"code", "P0001"}, {"message", "Serie no encontrada"}}) << "P0001"
            << "Serie no encontrada"
            << "";
        QTest::newRow("fila única")
            << 406 << cuerpo(Json{{"code", "PGRST116"}, {"message", "JSON object requested"}})
            << "PGRST116"
            << "JSON object requested"
            << "";
        // When the body isn't JSON, the HTTP status serves as the code and the raw text as the
        // message. With no body at all, as in the next row, the message is made from the status.
        QTest::newRow("cuerpo no JSON") << 502 << QByteArray("Bad gateway") << "502"
                                        << "Bad gateway"
                                        << "";
        QTest::newRow("sin cuerpo") << 500 << QByteArray() << "500"
                                    << "Error del servidor (HTTP 500)"
                                    << "";
    }
    void errores() {
        QFETCH(int, estado);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, codigo);
        QFETCH(QString, mensaje);
        QFETCH(QString, detalles);
        FixtureSupabaseRest f;
        // The content type says JSON in all rows, even for the plain text Bad gateway. The backend
        // has to cope when parsing fails and can't go by the header.
        f.servidor.responder("POST", "/rest/v1/tickets",
                             Respuesta{estado, cuerpo, "application/json", false, 0});
        auto e = fallo(f.backend->insert("tickets", Json{{"id", "t1"}}));
        QVERIFY(e);
        QCOMPARE(QString::fromStdString(e->code()), codigo);
        QCOMPARE(QString::fromStdString(e->message()), mensaje);
        QCOMPARE(QString::fromStdString(e->details()), detalles);
    }

    void singleSobreLaRespuesta() {
        FixtureSupabaseRest f;
        // The server answers 200 with an empty list both times, so it is the backend that checks
        // the row count. For zero rows single() fails with filaUnica, while maybeSingle() ends
        // without error and gives an empty result.
        f.servidor.responder("GET", "/rest/v1/empleados", Respuesta::json(200, Json::array()), 2);
        auto e = fallo(f.backend->single(qx::Query("empleados").eq("id", "u1")));
        QVERIFY(e);
        QCOMPARE(e->code(), std::string(qx::codigos::filaUnica));
        QVERIFY(!completar(f.backend->maybeSingle(qx::Query("empleados").eq("id", "u1"))));
    }

    void sinServidorEsErrorDeRed() {
        // A loopback port where nothing listens makes the connection itself fail. Zero would mean
        // that no port was found, hence the check. The config is written by hand because there is
        // no server to take it from.
        const quint16 puerto = qxtest::puertoCerrado();
        QVERIFY(puerto != 0);
        qx::SupabaseConfig cfg;
        cfg.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(puerto));
        cfg.anonKey = "clave-publica";
        cfg.restaurarSesion = false;
        qx::SupabaseBackend backend(cfg);
        auto e = fallo(backend.select(qx::Query("tickets")));
        QVERIFY(e);
        QCOMPARE(e->code(), std::string(qx::codigos::red));
    }

    void servidorQueNoContestaAgotaElTiempo() {
        // The 300 ms limit must stay well under the 5000 ms that fallo allows, or the test's own
        // limit would end the call first.
        FixtureSupabaseRest f([](qx::SupabaseConfig &c) { c.limitePeticion = 300ms; });
        f.servidor.responder("GET", "/rest/v1/tickets", Respuesta::colgada());
        // The request's own limit ends it (the server never answers): a timeout, not a
        // network error.
        auto e = fallo(f.backend->select(qx::Query("tickets")));
        QVERIFY(e);
        QCOMPARE(e->code(), std::string(qx::codigos::tiempoAgotado));
    }

    // ------------------------------------------------------------ storage

    void subida() {
        FixtureSupabaseRest f;
        f.servidor.responder("POST", "/storage/v1/object/reparaciones/e1/foto 1#.jpg",
                             Respuesta::json(200, Json{{"Key", "reparaciones/e1/foto 1#.jpg"}}));
        // The length is given because the data holds a zero byte: read as a C string it would end
        // after three bytes instead of eight, and the final body comparison would no longer cover
        // binary content.
        const QByteArray bytes("\xff\xd8\xff\x00jpeg", 8);
        const std::string ruta = completar(
            f.backend->upload("reparaciones", "e1/foto 1#.jpg", bytes, "image/jpeg", true));
        QCOMPARE(ruta, std::string("e1/foto 1#.jpg"));
        const Peticion &p = f.servidor.peticiones().at(0);
        // The raw path shows the encoding: the space becomes %20 and # becomes %23, which would
        // otherwise start a fragment and cut the name short. The slashes between folders stay as
        // they are. The path that upload() returns is the plain one, without the bucket.
        QCOMPARE(p.rutaCruda, QByteArray("/storage/v1/object/reparaciones/e1/foto%201%23.jpg"));
        QCOMPARE(p.cabecera("content-type"), QByteArray("image/jpeg"));
        QCOMPARE(p.cabecera("x-upsert"), QByteArray("true"));
        QCOMPARE(p.cabecera("authorization"), QByteArray("Bearer clave-publica"));
        QCOMPARE(p.cuerpo, bytes);
    }

    void subidaExistente() {
        FixtureSupabaseRest f;
        // The HTTP status is 400 but the body's statusCode says 409, and the body wins. Callers
        // can then tell a file that already exists from a malformed request.
        f.servidor.responder(
            "POST", "/storage/v1/object/logos/e1.png",
            Respuesta::json(400, Json{{"statusCode", "409"},
                                      {"error", "Duplicate"},
                                      {"message", "The resource already exists"}}));
        auto e = fallo(f.backend->upload("logos", "e1.png", "x", "image/png"));
        QVERIFY(e);
        QCOMPARE(e->code(), std::string("409"));
        QCOMPARE(e->message(), std::string("The resource already exists"));
        QCOMPARE(f.servidor.peticiones().at(0).cabecera("x-upsert"), QByteArray("false"));
    }

    void rutasDeArchivo_data() {
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<bool>("valida");
        // Valid paths are relative, with non-empty segments. Dots that climb, a leading or
        // trailing slash, a backslash and a drive prefix are refused, and a bucket that is empty
        // or holds a slash is refused too. Spaces are fine, since they get encoded.
        QTest::newRow("simple") << "productos"
                                << "e1/p1.png" << true;
        QTest::newRow("con espacios") << "productos"
                                      << "e1/mi foto.png" << true;
        QTest::newRow("subir") << "productos"
                               << "../x" << false;
        QTest::newRow("subir en medio") << "productos"
                                        << "a/../../x" << false;
        QTest::newRow("punto") << "productos"
                               << "." << false;
        QTest::newRow("absoluta") << "productos"
                                  << "/etc/passwd" << false;
        QTest::newRow("segmento vacío") << "productos"
                                        << "a//b" << false;
        QTest::newRow("barra final") << "productos"
                                     << "a/" << false;
        QTest::newRow("barra invertida") << "productos"
                                         << "a\\b" << false;
        QTest::newRow("unidad") << "productos"
                                << "C:/x" << false;
        QTest::newRow("vacía") << "productos"
                               << "" << false;
        QTest::newRow("bucket con barra") << "productos/../auth"
                                          << "x.png" << false;
        QTest::newRow("bucket vacío") << ""
                                      << "x.png" << false;
    }
    void rutasDeArchivo() {
        QFETCH(QString, bucket);
        QFETCH(QString, ruta);
        QFETCH(bool, valida);
        FixtureSupabaseRest f;
        // The answer is prepared for the refused paths too, so a bad path that did get sent could
        // succeed, and the checks below would then catch it.
        f.servidor.responder("POST", "/storage/v1/object/" + bucket + "/" + ruta,
                             Respuesta::json(200, Json::object()));
        auto e =
            fallo(f.backend->upload(bucket.toStdString(), ruta.toStdString(), "x", "text/plain"));
        // A bad path makes upload() fail with an error, but publicUrl() returns a plain string and
        // signals the same thing by leaving it empty. Callers must check for that before using the
        // address.
        const std::string url = f.backend->publicUrl(bucket.toStdString(), ruta.toStdString());
        if (valida) {
            QVERIFY(!e);
            QCOMPARE(f.servidor.peticiones().size(), 1);
            QVERIFY(!url.empty());
        } else {
            QVERIFY(e);
            QCOMPARE(e->code(), std::string("400"));
            QCOMPARE(e->message(), std::string("Ruta de archivo no válida"));
            QVERIFY(f.servidor.peticiones().isEmpty());
            QVERIFY(url.empty());
        }
    }

    void direccionPublica() {
        FixtureSupabaseRest f;
        QCOMPARE(QString::fromStdString(f.backend->publicUrl("productos", "e1/mi foto.png")),
                 f.servidor.url().toString() +
                     "/storage/v1/object/public/productos/e1/mi%20foto.png");
    }

    // A private bucket's object is read at its authenticated address with the public key
    // and the session's token; an address of another server or outside the storage gets
    // no token.
    void lecturaConSesion() {
        FixtureSupabaseRest f;
        f.servidor.responder("POST", "/auth/v1/token",
                             Respuesta::json(200, respuestaToken("token-de-la-caja", "r1")));
        completar(f.backend->signInWithPassword("caja@bar.es", "secreto"));
        const std::string publica = f.backend->publicUrl("reparaciones", "e1/r1/foto 0.jpg");
        const auto l = f.backend->lecturaConSesion(publica);
        QVERIFY(l);
        // The part after public/ is kept, still encoded, and public is replaced by authenticated.
        // In foto%200.jpg the escape is %20, the space, followed by the 0 of the name.
        QCOMPARE(QString::fromStdString(l->direccion),
                 f.servidor.url().toString() +
                     "/storage/v1/object/authenticated/reparaciones/e1/r1/foto%200.jpg");
        using Cabeceras = std::vector<std::pair<std::string, std::string>>;
        QCOMPARE(l->cabeceras, (Cabeceras{{"apikey", "clave-publica"},
                                          {"Authorization", "Bearer token-de-la-caja"}}));
        // The three addresses fail for different reasons: another host with an otherwise good
        // path, the right host outside storage, and the storage prefix with no bucket or object
        // after it. Headers for the first would hand the session's token to a foreign server.
        for (const std::string &ajena :
             {std::string("https://otro.example/storage/v1/object/public/reparaciones/e1/f.jpg"),
              f.servidor.url().toString().toStdString() + "/rest/v1/reparaciones",
              f.servidor.url().toString().toStdString() + "/storage/v1/object/public/"})
            QVERIFY2(!f.backend->lecturaConSesion(ajena), ajena.c_str());
    }
};

QTEST_GUILESS_MAIN(TestSupabaseRest)
#include "test_supabase_rest.moc"
