// The till procedures of the hosted database, on a real PostgreSQL 15, side by side
// with the embedded engine's: the same answers and the same rows left behind for the
// same calls; the caller's company is checked; and several sessions closing one shift
// at once leave exactly one closing.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/fechas.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

#include <memory>

using qx::Json;
using qx::Query;
using namespace qxtest::pg;

namespace {

const QString BDPgCaja = QStringLiteral("quexal");
const std::string T1 = "71000000-0000-4000-8000-000000000001";  // shifts
const std::string T2 = "72000000-0000-4000-8000-000000000002";
const std::string Z1 = "c1000000-0000-4000-8000-000000000001";  // closings
const std::string Z2 = "c2000000-0000-4000-8000-000000000002";

const Json &filasIniciales() {
    static const Json filas = {
        {"empresas",
         {{{"id", kEmpresaA}, {"nombre", "Alfa"}}, {{"id", kEmpresaB}, {"nombre", "Beta"}}}},
        {"empleados",
         {{{"id", kCuentaA}, {"empresa_id", kEmpresaA}, {"nombre", "Ana"}},
          {{"id", kCuentaB}, {"empresa_id", kEmpresaB}, {"nombre", "Berta"}}}},
    };
    return filas;
}

// The operator is an account of the company whose till opens.
Json abrir(const std::string &turno, double efectivo, const std::string &empresa = kEmpresaA) {
    return {"abrir_caja",
            {{"p_empresa_id", empresa},
             {"p_caja_session_id", turno},
             {"p_abierta_en", "2025-06-10T06:00:00.000Z"},
             {"p_efectivo_inicial", efectivo},
             {"p_operador_uid", empresa == kEmpresaA ? kCuentaA : kCuentaB},
             {"p_operador_nombre", "Ana"}}};
}
Json cerrar(const std::string &turno, const std::string &cierre,
            const std::string &empresa = kEmpresaA) {
    return {"cerrar_caja",
            {{"p_empresa_id", empresa},
             {"p_caja_session_id", turno},
             {"p_cierre_id", cierre},
             {"p_cerrada_en", "2025-06-10T14:30:00+00:00"},
             {"p_cierre_nombre", "Luis"},
             {"p_tipo_cierre", "dia"}}};
}
// A sale (positive) or a refund handed back (negative) added by the till's procedure,
// once per ticket.
Json anotar(double total, const std::string &ticket) {
    return {"incrementar_caja",
            {{"p_empresa_id", kEmpresaA},
             {"p_total", total},
             {"p_metodo", "efectivo"},
             {"p_ticket_id", ticket}}};
}
// A sale charged on the till row, as the point of sale's procedure adds it.
Json vender(double total, const std::string &metodo) {
    return {"vender", {{"total", total}, {"metodo", metodo}}};
}

// A value made comparable between the engines: keys sorted, numbers as reals, times
// as UTC texts, the till row's random id left out.
Json normalizar(const Json &v) {
    if (v.is_object()) {
        nlohmann::json ordenado = nlohmann::json::object();
        for (const auto &[k, x] : v.items()) {
            if (k == "id" && v.contains("caja_session_id")) continue;
            if ((k == "abierta_en" || k == "cerrada_en") && x.is_string()) {
                const auto t = qx::leerFechaIso(x.get<std::string>());
                ordenado[k] = t ? qx::fechaIsoUtc(*t) : "¿" + x.get<std::string>() + "?";
            } else {
                ordenado[k] = nlohmann::json::parse(normalizar(x).dump());
            }
        }
        return Json::parse(ordenado.dump());
    }
    if (v.is_array()) {
        Json out = Json::array();
        for (const auto &x : v) out.push_back(normalizar(x));
        return out;
    }
    if (v.is_number()) return v.get<double>();
    return v;
}

}  // namespace

class TestPgCaja : public QObject, public PruebaConLlamadas {
    Q_OBJECT

    static QString sqlEstado() {
        return QStringLiteral("SELECT json_build_object("
                              " 'cajas', coalesce((SELECT json_agg(to_jsonb(c) - 'id' ORDER BY "
                              "empresa_id) FROM cajas c), '[]'),"
                              " 'cierres', coalesce((SELECT json_agg(to_json(z) ORDER BY "
                              "cerrada_en, id) FROM cierres z), '[]'));");
    }
    Json estadoPg() { return normalizar(consultarJson(servidor_, BDPgCaja, sqlEstado())); }
    static Json estadoSqlite(qx::SqliteBackend &b) {
        Json cajas = b.seleccionar(Query("cajas").orderBy("empresa_id"));
        return normalizar(
            {{"cajas", cajas},
             {"cierres", b.seleccionar(Query("cierres").orderBy("cerrada_en").orderBy("id"))}});
    }

    void vaciarCaja() {
        const auto r = servidor_.ejecutar(
            BDPgCaja, QStringLiteral(
                          "DELETE FROM cierres;\nDELETE FROM cajas;\nDELETE FROM caja_tickets;\n"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
    }

    std::unique_ptr<qx::SqliteBackend> embebido() {
        auto b = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
        for (const auto &[tabla, filas] : filasIniciales().items())
            b->insertar(tabla, filas, false);
        return b;
    }

    // One call's outcome: the answer normalised, or "error <code>: <message>".
    Json llamarPg(const Json &llamada) {
        const std::string nombre = llamada.at(0).get<std::string>();
        const Json &p = llamada.at(1);
        if (nombre == "vender") {
            const auto r = servidor_.ejecutar(
                BDPgCaja,
                QStringLiteral(
                    "UPDATE cajas SET total_ventas = total_ventas + :'total'::float8, num_tickets "
                    "= num_tickets + 1,"
                    " totales_por_metodo = jsonb_set(totales_por_metodo, ARRAY[:'metodo'],"
                    "   to_jsonb(coalesce((totales_por_metodo->>:'metodo')::float8, 0) + "
                    ":'total'::float8)),"
                    " tickets_por_metodo = jsonb_set(tickets_por_metodo, ARRAY[:'metodo'],"
                    "   to_jsonb(coalesce((tickets_por_metodo->>:'metodo')::int, 0) + 1))"
                    " WHERE empresa_id = :'empresa';"),
                Sesion::propietario(),
                {{QStringLiteral("total"), QString::number(p.at("total").get<double>())},
                 {QStringLiteral("metodo"), qs(p.at("metodo").get<std::string>())},
                 {QStringLiteral("empresa"), qs(kEmpresaA)}});
            return r.ok ? Json("ok") : Json("error " + r.describir().toStdString());
        }
        const auto r = rpc_->llamar(nombre, p, Sesion::cuenta(qs(kCuentaA)));
        if (!r.codigo.isEmpty())
            return "error " + r.codigo.toStdString() + ": " + r.mensaje.toStdString();
        return normalizar(r.valores.at(0));
    }
    static Json llamarSqlite(qx::SqliteBackend &b, const Json &llamada) {
        const std::string nombre = llamada.at(0).get<std::string>();
        const Json &p = llamada.at(1);
        if (nombre == "vender") {
            Json caja = b.seleccionar(Query("cajas").eq("empresa_id", kEmpresaA)).at(0);
            const std::string metodo = p.at("metodo").get<std::string>();
            const double total = p.at("total").get<double>();
            Json totales = caja.at("totales_por_metodo"), tickets = caja.at("tickets_por_metodo");
            totales[metodo] = totales.value(metodo, 0.0) + total;
            tickets[metodo] = tickets.value(metodo, 0) + 1;
            Json valores = {{"total_ventas", caja.at("total_ventas").get<double>() + total},
                            {"num_tickets", caja.at("num_tickets").get<int>() + 1},
                            {"totales_por_metodo", totales},
                            {"tickets_por_metodo", tickets}};
            b.actualizar(Query("cajas").eq("empresa_id", kEmpresaA), valores, false);
            return "ok";
        }
        try {
            return normalizar(qxtest::esperar(b.rpc(nombre, p)));
        } catch (const qx::BackendError &e) {
            return "error " + e.code() + ": " + e.message();
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QXTEST_PG_COMPROBAR_ARRANQUE(iniciar(BDPgCaja, false, filasIniciales()));
    }
    void cleanupTestCase() { detener(); }
    void init() { vaciarCaja(); }

    // A run of calls on both engines from a company without till row: each call
    // answers the same on both (what `esperado` says of it: "fila" for a row, or the
    // error), and the till and closings end the same. `final` is what the till and
    // the closings hold at the end, in short.
    void ambosMotoresResponden_data() {
        QTest::addColumn<QString>("llamadas");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("final");  // [till open, till total, [closings' totals]]
        auto lista = [](std::initializer_list<Json> l) { return qs(Json(l).dump()); };
        const QString abierta = QStringLiteral("error P0001: La caja ya está abierta");
        const QString yaCerrado = QStringLiteral("error P0001: Este turno de caja ya está cerrado");
        const QString noAbierto = QStringLiteral("error P0001: El turno de caja no está abierto");

        QTest::newRow("abrir crea la fila y cerrar la deja a cero")
            << lista({abrir(T1, 12.5), cerrar(T1, Z1)}) << R"(["fila", "fila"])"
            << "[false, 0.0, [0.0]]";
        QTest::newRow("el cierre lleva las ventas hasta el momento de cerrar")
            << lista({abrir(T1, 50), vender(10, "efectivo"), vender(2.5, "tarjeta"),
                      vender(1, "efectivo"), cerrar(T1, Z1)})
            << R"(["fila", "ok", "ok", "ok", "fila"])"
            << "[false, 0.0, [13.5]]";
        const std::string k1 = "a1000000-0000-4000-8000-000000000001";  // tickets
        const std::string k2 = "a2000000-0000-4000-8000-000000000002";
        QTest::newRow("una devolución sale de su método y se cuenta aparte, una vez")
            << lista({abrir(T1, 50), anotar(10, k1), anotar(-4, k2), anotar(-4, k2), cerrar(T1, Z1),
                      abrir(T2, 0)})
            << R"(["fila", "fila", "fila", "fila", "fila", "fila"])"
            << "[true, 0.0, [10.0]]";
        QTest::newRow("reintentar la misma apertura responde la misma fila")
            << lista({abrir(T1, 5), abrir(T1, 5)}) << R"(["fila", "fila"])"
            << "[true, 0.0, []]";
        QTest::newRow("abrir sobre otro turno abierto se rechaza y no toca sus ventas")
            << lista({abrir(T1, 5), vender(3, "bizum"), abrir(T2, 0)})
            << qs(Json{"fila", "ok", abierta.toStdString()}.dump()) << "[true, 3.0, []]";
        QTest::newRow("segundo cierre del mismo turno se rechaza")
            << lista({abrir(T1, 5), cerrar(T1, Z1), cerrar(T1, Z2)})
            << qs(Json{"fila", "fila", yaCerrado.toStdString()}.dump()) << "[false, 0.0, [0.0]]";
        QTest::newRow("cierre de un turno viejo con otro abierto se rechaza")
            << lista({abrir(T1, 5), cerrar(T1, Z1), abrir(T2, 7), vender(4, "efectivo"),
                      cerrar(T1, Z2)})
            << qs(Json{"fila", "fila", "fila", "ok", yaCerrado.toStdString()}.dump())
            << "[true, 4.0, [0.0]]";
        QTest::newRow("cerrar un turno que nunca se abrió")
            << lista({cerrar(T1, Z1)}) << qs(Json{noAbierto.toStdString()}.dump())
            << "[null, null, []]";
        QTest::newRow("cerrar otro turno que el abierto")
            << lista({abrir(T1, 5), cerrar(T2, Z1)})
            << qs(Json{"fila", noAbierto.toStdString()}.dump()) << "[true, 0.0, []]";
        QTest::newRow("apertura sin turno")
            << lista({Json{"abrir_caja", {{"p_empresa_id", kEmpresaA}, {"p_efectivo_inicial", 1}}}})
            << R"(["error 23502: Falta el parámetro p_caja_session_id"])"
            << "[null, null, []]";
        QTest::newRow("empresa que no es uuid")
            << lista({abrir(T1, 1, "x\x27; DELETE FROM cajas; --")})
            << qs(Json{"error 22P02: invalid input syntax for type uuid: \"x\x27; DELETE FROM "
                       "cajas; --\""}
                      .dump())
            << "[null, null, []]";
    }
    void ambosMotoresResponden() {
        QFETCH(QString, llamadas);
        QFETCH(QString, esperado);
        QFETCH(QString, final);
        const Json pasos = Json::parse(llamadas.toStdString());
        const Json resumenEsperado = Json::parse(esperado.toStdString());
        auto b = embebido();
        for (size_t i = 0; i < pasos.size(); ++i) {
            const Json pg = llamarPg(pasos[i]);
            const Json sqlite = llamarSqlite(*b, pasos[i]);
            QCOMPARE(qs(sqlite.dump()), qs(pg.dump()));
            const Json resumen = pg.is_object() ? Json("fila") : pg;
            QCOMPARE(qs(resumen.dump()), qs(resumenEsperado.at(i).dump()));
        }
        const Json estado = estadoPg();
        QCOMPARE(qs(estadoSqlite(*b).dump()), qs(estado.dump()));

        Json corto = Json::array();
        const Json &cajas = estado.at("cajas");
        corto.push_back(cajas.empty() ? Json() : cajas.at(0).at("abierta"));
        corto.push_back(cajas.empty() ? Json() : cajas.at(0).at("total_ventas"));
        Json totales = Json::array();
        for (const auto &z : estado.at("cierres")) totales.push_back(z.at("total_ventas"));
        corto.push_back(totales);
        QCOMPARE(qs(corto.dump()), qs(Json::parse(final.toStdString()).dump()));
    }

    // The closing row carries every column of the till as it stood, and the till row
    // keeps its shift, opening and operator but nothing of the totals.
    void cierreCompleto() {
        QVERIFY(llamarPg(abrir(T1, 20)).is_object());
        QCOMPARE(qs(llamarPg(vender(7.25, "tarjeta")).dump()), QStringLiteral("\"ok\""));
        QCOMPARE(qs(llamarPg(vender(3, "efectivo")).dump()), QStringLiteral("\"ok\""));
        QVERIFY(llamarPg(anotar(-2, "a3000000-0000-4000-8000-000000000003")).is_object());
        const Json z = llamarPg(cerrar(T1, Z1));
        const Json esperado = normalizar(Json::parse(
            R"({"id": ")" + Z1 + R"(", "empresa_id": ")" + kEmpresaA + R"(",
            "caja_id": ")" +
            T1 +
            R"(", "abierta_en": "2025-06-10T06:00:00.000Z", "cerrada_en": "2025-06-10T14:30:00.000Z",
            "efectivo_inicial": 20, "total_ventas": 10.25, "num_tickets": 2, "operador_nombre": "Ana",
            "cierre_nombre": "Luis", "tipo_cierre": "dia", "totales_por_metodo": {"tarjeta": 7.25, "efectivo": 1},
            "tickets_por_metodo": {"tarjeta": 1, "efectivo": 1}, "total_devoluciones": -2, "num_devoluciones": 1})"));
        QCOMPARE(qs(z.dump()), qs(esperado.dump()));
        const Json caja = estadoPg().at("cajas").at(0);
        const Json resto = normalizar(Json::parse(R"({"abierta": false, "caja_session_id": ")" +
                                                  T1 + R"(",
            "abierta_en": "2025-06-10T06:00:00.000Z", "cerrada_en": "2025-06-10T14:30:00.000Z", "efectivo_inicial": 20,
            "total_ventas": 0, "num_tickets": 0, "totales_por_metodo": {}, "tickets_por_metodo": {},
            "total_devoluciones": 0, "num_devoluciones": 0,
            "operador_uid": ")" + kCuentaA + R"(", "operador_nombre": "Ana", "empresa_id": ")" +
                                                  kEmpresaA + R"("})"));
        QCOMPARE(qs(caja.dump()), qs(resto.dump()));
    }

    // Company B opens and closes its till while A's is open: each company's till is its
    // own. Times given with an offset are stored as the UTC instant (the embedded engine
    // as UTC text), and a closing that names no type is a shift closing ("turno").
    void dosEmpresasHorasYTipoPorDefecto() {
        const std::string TB = "7b000000-0000-4000-8000-00000000000b";
        Json abrirA = abrir(T1, 10);
        abrirA[1]["p_abierta_en"] = "2025-06-10T08:00:00+02:00";
        Json abrirB = abrir(TB, 20, kEmpresaB);
        abrirB[1]["p_abierta_en"] = "2025-06-10T07:15:00.250+01:00";
        const Json cerrarB = {"cerrar_caja",
                              {{"p_empresa_id", kEmpresaB},
                               {"p_caja_session_id", TB},
                               {"p_cierre_id", Z2},
                               {"p_cerrada_en", "2025-06-10T20:00:00-03:00"}}};
        const std::vector<std::pair<Json, std::string>> llamadas = {
            {abrirA, kCuentaA}, {abrirB, kCuentaB}, {cerrarB, kCuentaB}};

        auto b = embebido();
        for (const auto &[llamada, cuenta] : llamadas) {
            const auto r = rpc_->llamar(llamada.at(0).get<std::string>(), llamada.at(1),
                                        Sesion::cuenta(qs(cuenta)));
            QVERIFY2(r.codigo.isEmpty(), qPrintable(r.codigo + " " + r.mensaje));
            try {
                qxtest::esperar(b->rpc(llamada.at(0).get<std::string>(), llamada.at(1)));
            } catch (const qx::BackendError &e) {
                QFAIL(e.what());
            }
        }
        const QStringList esperado = {
            qs(kEmpresaA + " t " + T1 + " 2025-06-10T06:00:00.000Z -"),
            qs(kEmpresaB + " f " + TB + " 2025-06-10T06:15:00.250Z 2025-06-10T23:00:00.000Z"),
            qs("Z " + kEmpresaB + " " + TB +
               " turno 2025-06-10T06:15:00.250Z 2025-06-10T23:00:00.000Z"),
        };
        const auto pg = servidor_.ejecutar(
            BDPgCaja,
            QStringLiteral(
                "SELECT concat_ws(' ', empresa_id, CASE WHEN abierta THEN 't' ELSE 'f' END, "
                "caja_session_id,"
                " to_char(abierta_en AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'),"
                " coalesce(to_char(cerrada_en AT TIME ZONE 'UTC', "
                "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), '-'))"
                " FROM cajas ORDER BY empresa_id;\n"
                "SELECT concat_ws(' ', 'Z', empresa_id, caja_id, tipo_cierre,"
                " to_char(abierta_en AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'),"
                " to_char(cerrada_en AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')) "
                "FROM cierres;\n"));
        QVERIFY2(pg.ok, qPrintable(pg.describir()));
        QCOMPARE(pg.lineas(), esperado);
        // The embedded engine's stored texts themselves.
        QStringList sqlite;
        auto s = b->baseDatos().preparar(
            "SELECT empresa_id || ' ' || CASE WHEN abierta THEN 't' ELSE 'f' END || ' ' || "
            "caja_session_id || ' ' ||"
            " abierta_en || ' ' || coalesce(cerrada_en, '-') FROM cajas ORDER BY empresa_id");
        while (s.paso()) sqlite << qs(s.texto(0));
        auto z = b->baseDatos().preparar("SELECT 'Z ' || empresa_id || ' ' || caja_id || ' ' || "
                                         "tipo_cierre || ' ' || abierta_en || ' ' || cerrada_en"
                                         " FROM cierres");
        while (z.paso()) sqlite << qs(z.texto(0));
        QCOMPARE(sqlite, esperado);
    }

    // The caller's company is checked; anon may not call; a refused call changes nothing.
    void empresaDelLlamante_data() {
        QTest::addColumn<int>("rol");
        QTest::addColumn<QString>("llamada");
        QTest::addColumn<QString>("esperado");  // "fila" or the error code and message
        const int cuenta = int(Sesion::Rol::Autenticado), anonimo = int(Sesion::Rol::Anonimo),
                  servicio = int(Sesion::Rol::Servicio);
        QTest::newRow("cuenta de A abre la caja de B")
            << cuenta << qs(abrir(T2, 1, kEmpresaB).dump()) << "42501 Operación sobre otra empresa";
        QTest::newRow("cuenta de A cierra la caja de B")
            << cuenta << qs(cerrar(T2, Z2, kEmpresaB).dump())
            << "42501 Operación sobre otra empresa";
        QTest::newRow("anónimo abre") << anonimo << qs(abrir(T1, 1).dump())
                                      << "42501 permission denied for function abrir_caja";
        QTest::newRow("anónimo cierra") << anonimo << qs(cerrar(T2, Z2, kEmpresaB).dump())
                                        << "42501 permission denied for function cerrar_caja";
        QTest::newRow("servicio cierra la de B")
            << servicio << qs(cerrar(T2, Z2, kEmpresaB).dump()) << "fila";
    }
    void empresaDelLlamante() {
        QFETCH(int, rol);
        QFETCH(QString, llamada);
        QFETCH(QString, esperado);
        // Company B's till is open on shift T2.
        const Json apertura = abrir(T2, 9, kEmpresaB);
        const auto rb = rpc_->llamar("abrir_caja", apertura.at(1), Sesion::servicio());
        QVERIFY2(rb.codigo.isEmpty(), qPrintable(rb.mensaje));

        const Json l = Json::parse(llamada.toStdString());
        const Json antes = estadoPg();
        const auto r = rpc_->llamar(l.at(0).get<std::string>(), l.at(1),
                                    Sesion{static_cast<Sesion::Rol>(rol), qs(kCuentaA)});
        if (esperado == QStringLiteral("fila")) {
            QVERIFY2(r.codigo.isEmpty(), qPrintable(r.mensaje));
            QVERIFY(estadoPg() != antes);
        } else {
            QCOMPARE(r.codigo + QLatin1Char(' ') + r.mensaje, esperado);
            QCOMPARE(qs(estadoPg().dump()), qs(antes.dump()));
        }
    }

    // Eight sessions close the same open shift at once: one closing row, one success,
    // and the others told that the shift is already closed.
    void cierresSimultaneos() {
        constexpr int sesiones = 8;
        QVERIFY(llamarPg(abrir(T1, 5)).is_object());
        QCOMPARE(qs(llamarPg(vender(4, "efectivo")).dump()), QStringLiteral("\"ok\""));

        QProcess puerta;
        servidor_.lanzar(puerta, BDPgCaja,
                         QStringLiteral("SELECT pg_advisory_lock(4343);\n\\echo cerrada\n"),
                         Sesion::propietario(), {}, false);
        QByteArray leido;
        while (!leido.contains("cerrada") && puerta.waitForReadyRead(30000))
            leido += puerta.readAllStandardOutput();
        QVERIFY2(leido.contains("cerrada"), puerta.readAllStandardError().constData());

        std::vector<std::unique_ptr<QProcess>> procesos;
        for (int i = 0; i < sesiones; ++i) {
            Variables vars;
            QString codigo;
            const Json c = cerrar(T1, "c9000000-0000-4000-8000-00000000000" + std::to_string(i));
            const QString sql =
                QStringLiteral("SELECT pg_advisory_lock_shared(4343);\n") +
                rpc_->sentencia("cerrar_caja", c.at(1), QStringLiteral("cuerpo"), vars, codigo);
            QVERIFY(codigo.isEmpty());
            procesos.push_back(std::make_unique<QProcess>());
            servidor_.lanzar(*procesos.back(), BDPgCaja, sql, Sesion::cuenta(qs(kCuentaA)), vars);
        }
        QString esperando;
        for (int intento = 0; intento < 300 && esperando != QString::number(sesiones); ++intento) {
            if (intento) QTest::qWait(50);
            esperando =
                servidor_
                    .ejecutar(BDPgCaja, QStringLiteral("SELECT count(*) FROM pg_locks WHERE "
                                                       "locktype = 'advisory' AND NOT granted;"))
                    .valor();
        }
        QCOMPARE(esperando, QString::number(sesiones));
        puerta.write("SELECT pg_advisory_unlock(4343);\n");
        puerta.closeWriteChannel();
        QVERIFY(ServidorPg::terminar(puerta).ok);

        int bien = 0, yaCerrado = 0;
        for (auto &p : procesos) {
            const auto r = ServidorPg::terminar(*p);
            if (r.ok)
                ++bien;
            else if (r.mensaje == QStringLiteral("Este turno de caja ya está cerrado"))
                ++yaCerrado;
            else
                QFAIL(qPrintable(r.describir()));
        }
        QCOMPARE(bien, 1);
        QCOMPARE(yaCerrado, sesiones - 1);
        const Json estado = estadoPg();
        QCOMPARE(int(estado.at("cierres").size()), 1);
        QCOMPARE(estado.at("cierres").at(0).at("total_ventas").get<double>(), 4.0);
    }
};

QTEST_GUILESS_MAIN(TestPgCaja)
#include "test_pg_caja.moc"
