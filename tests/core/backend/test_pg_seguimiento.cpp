// The public tracking procedures of the hosted database, on a real PostgreSQL 15 called
// as the anonymous role, side by side with the embedded engine's: the same answers for
// the same calls (right phone in another form, wrong phone, unknown or malformed id, a
// repair without phone, acceptance once, a repair the workshop moved on, an order),
// the lock-out after five wrong phones, nothing of the tables reachable by the
// anonymous role otherwise, and the photos handed out only as signed addresses; over
// HTTPS, the desktop's hosted client reads a private photo with its session, the page
// with a signed address, and nobody at its public address.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/supabase/supabase_backend.h"
#include "core/backend/supabase_fake/servidor_falso.h"
#include "core/util/fechas.h"
#include "support/backend_memoria.h"
#include "support/certificados_prueba.h"
#include "support/soporte.h"

#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslKey>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <cstdlib>
#include <memory>

using qx::Json;
using qx::Query;
using namespace qxtest::pg;

namespace {

const QString BDPgSeguimiento = QStringLiteral("quexal");
const std::string RepPgSeg1 = "7c9e6679-7425-40de-944b-e07fc1f90ae7";  // pending acceptance
const std::string RepPgSeg2 = "7c9e6679-7425-40de-944b-e07fc1f90ae8";  // no phone recorded
const std::string RepPgSeg3 = "7c9e6679-7425-40de-944b-e07fc1f90ae9";  // delivered
const std::string RepPgSeg4 = "7c9e6679-7425-40de-944b-e07fc1f90aea";  // for the lock-out
const std::string PedPgSeg1 = "a1b2c3d4-0000-4000-8000-000000000042";  // an order
const std::string SinRegistroPgSeg = "00000000-0000-4000-8000-000000000000";
const char *FotoPublicaPgSeg = "https://proyecto.supabase.co/storage/v1/object/public/reparaciones/"
                               "aaaaaaaa-0000-4000-8000-00000000000a/7c9e6679/1_1741000000000.jpg";
const char *SecretoJwtPgSeg = "super-secreto-de-firma-con-32-caracteres";

Json reparacionPgSeguimiento(const std::string &id, const char *estado, Json telefono) {
    return {{"id", id},
            {"empresa_id", kEmpresaA},
            {"cliente_nombre", "Ana Pérez"},
            {"cliente_telefono", telefono},
            {"dispositivo_tipo", "Móvil"},
            {"marca", "Zentra"},
            {"modelo", "K2"},
            {"numero_serie", "356789012345678"},
            {"descripcion", "Pantalla rota"},
            {"estado", estado},
            {"fecha_entrada", "2025-03-03T09:15:00.000Z"},
            {"fecha_estimada", "2025-03-10"},
            {"numero_reparacion", "R-0042"},
            {"notas", "nota interna"},
            {"dependiente_nombre", "Luis"},
            {"fotos", Json::array({FotoPublicaPgSeg})},
            {"presupuesto", 120},
            {"id_tienda", "T-9"}};
}

const Json &filasPgSeguimiento() {
    static const Json filas = {
        {"empresas", {{{"id", kEmpresaA}, {"nombre", "Alfa"}}}},
        {"reparaciones",
         {reparacionPgSeguimiento(RepPgSeg1, "pendienteAceptacion", "612 345 678"),
          reparacionPgSeguimiento(RepPgSeg2, "pendienteAceptacion", nullptr),
          reparacionPgSeguimiento(RepPgSeg3, "entregado", "(+34) 600-111-222"),
          reparacionPgSeguimiento(RepPgSeg4, "recepcionado", "699000111")}},
        {"pedidos_citas",
         {{{"id", PedPgSeg1},
           {"empresa_id", kEmpresaA},
           {"cliente_nombre", "Eva"},
           {"cliente_telefono", "600111333"},
           {"descripcion", "Instalación de antena"},
           {"numero_pedido", "C-0007"},
           {"estado", "citaFijada"},
           {"fecha_entrada", "2025-03-01T10:00:00.000"},
           {"fecha_cita", "2025-03-12T16:30:00.000"},
           {"notas", "interna"},
           {"fotos", Json::array()}}}},
    };
    return filas;
}

Json llamadaPgSeguimiento(const std::string &id, Json telefono) {
    return {{"p_id", id}, {"p_telefono", std::move(telefono)}};
}

// Comparable between the engines: the photos only as a list (this engine hands its
// local files, the hosted one signed addresses), the entry date as its instant, the
// budget as a double.
nlohmann::json normalizarPgSeguimiento(const Json &v) {
    if (!v.is_object()) return nlohmann::json::parse(v.dump());
    nlohmann::json o = nlohmann::json::object();
    for (const auto &[k, x] : v.items()) {
        if (k == "fotos") {
            o[k] = x.is_array() ? "lista" : "?";
        } else if (k == "fecha_entrada" && x.is_string()) {
            const auto t = qx::leerFechaIso(x.get<std::string>());
            o[k] = t ? qx::fechaIsoUtc(*t) : "?";
        } else if (k == "presupuesto" && x.is_number()) {
            o[k] = x.get<double>();
        } else {
            o[k] = nlohmann::json::parse(x.dump());
        }
    }
    return o;
}

const QString UsuarioPgSeg = QStringLiteral("aaaaaaaa-0000-4000-8000-0000000000a1");
const QString FotoPgSeg =
    QStringLiteral("aaaaaaaa-0000-4000-8000-00000000000a/7c9e6679/1_1741000000000.jpg");
const QByteArray BytesFotoPgSeg = QByteArrayLiteral("\xff\xd8\xff\xe0 foto de la reparación");

// Whether `token` is an HS256 token signed with the secret whose payload names `objeto`
// and has not expired.
bool tokenFirmadoPgSeg(const QString &token, const QString &objeto) {
    const QStringList partes = token.split(QLatin1Char('.'));
    if (partes.size() != 3) return false;
    const auto b64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray firma =
        QMessageAuthenticationCode::hash((partes[0] + QLatin1Char('.') + partes[1]).toUtf8(),
                                         QByteArray(SecretoJwtPgSeg), QCryptographicHash::Sha256);
    if (firma.toBase64(b64) != partes[2].toUtf8()) return false;
    const Json carga =
        Json::parse(QByteArray::fromBase64(partes[1].toUtf8(), b64).toStdString(), nullptr, false);
    return carga.is_object() && carga.value("url", "") == objeto.toStdString() &&
           carga.value("exp", 0LL) > QDateTime::currentSecsSinceEpoch();
}

// The status and body of a GET of `url` with `cabeceras`, over the process's TLS setup.
std::pair<int, QByteArray>
leerPgSeg(const QUrl &url, const std::vector<std::pair<std::string, std::string>> &cabeceras = {}) {
    QNetworkAccessManager red;
    QNetworkRequest peticion(url);
    for (const auto &[k, v] : cabeceras)
        peticion.setRawHeader(QByteArray::fromStdString(k), QByteArray::fromStdString(v));
    QNetworkReply *r = red.get(peticion);
    if (!qxtest::supabase_fake::esperarQue([r] { return r->isFinished(); }, 10000)) return {-1, {}};
    const int estado = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray cuerpo = r->readAll();
    r->deleteLater();
    return {estado ? estado : -int(r->error()), cuerpo};
}

}  // namespace

class TestPgSeguimiento : public QObject, public PruebaConLlamadas {
    Q_OBJECT

    std::unique_ptr<qx::SqliteBackend> sqlite_;  // the embedded engine of the case table

    Json llamarPg(const char *nombre, const Json &p) {
        const auto r = rpc_->llamar(nombre, p, Sesion::anonimo());
        if (!r.codigo.isEmpty()) return "error " + r.codigo.toStdString();
        return r.valores.at(0);
    }
    static Json llamarSqlite(qx::SqliteBackend &b, const char *nombre, const Json &p) {
        try {
            return qxtest::esperar(b.rpc(nombre, p));
        } catch (const qx::BackendError &e) {
            return "error " + e.code();
        }
    }
    QString comoPropietario(const QString &sql) {
        const auto r = servidor_.ejecutar(BDPgSeguimiento, sql);
        return r.ok ? r.valor() : QStringLiteral("error ") + r.codigo;
    }

    // The storage service as the hosted project answers over HTTPS, with what the
    // database says: a bucket's objects at their public address only while the bucket is
    // public; at the authenticated address those the account's rights let it see (the
    // token names the account); at the signed address with a token signed with the
    // project's secret for that object.
    std::pair<int, QByteArray> almacenPgSeg(const qxtest::supabase_fake::Peticion &p) {
        static const QRegularExpression forma(
            QStringLiteral("^/storage/v1/object/(public|authenticated|sign)/([a-z]+)/(.+)$"));
        const auto m = forma.match(p.ruta);
        if (!m.hasMatch()) return {404, {}};
        const QString tipo = m.captured(1), bucket = m.captured(2), objeto = m.captured(3);
        const QString existe =
            QStringLiteral("SELECT count(*) FROM storage.objects WHERE bucket_id = '%1' AND name = "
                           "'%2';")
                .arg(bucket, objeto);
        bool puede = false;
        if (tipo == QLatin1String("public")) {
            puede = comoPropietario(QStringLiteral("SELECT public FROM storage.buckets WHERE id = "
                                                   "'%1';")
                                        .arg(bucket)) == QLatin1String("t") &&
                    comoPropietario(existe) == QLatin1String("1");
        } else if (tipo == QLatin1String("authenticated")) {
            const QByteArray bearer = p.cabecera("authorization");
            const QString uid =
                bearer == "Bearer token-" + UsuarioPgSeg.toUtf8() ? UsuarioPgSeg : QString();
            const auto r = servidor_.ejecutar(
                BDPgSeguimiento, existe, uid.isEmpty() ? Sesion::anonimo() : Sesion::cuenta(uid));
            puede = r.ok && r.valor() == QLatin1String("1");
        } else {
            puede = tokenFirmadoPgSeg(p.parametro(QStringLiteral("token")),
                                      bucket + QLatin1Char('/') + objeto) &&
                    comoPropietario(existe) == QLatin1String("1");
        }
        return puede ? std::pair{200, BytesFotoPgSeg} : std::pair{400, QByteArray("{}")};
    }

private Q_SLOTS:
    void initTestCase() {
        QXTEST_PG_COMPROBAR_ARRANQUE(iniciar(BDPgSeguimiento, true, filasPgSeguimiento()));
    }
    void cleanupTestCase() {
        sqlite_.reset();
        detener();
    }

    void ambosMotoresResponden_data() {
        QTest::addColumn<QString>("procedimiento");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("telefono");  // "-": none
        QTest::addColumn<QString>("esperado");  // the answer's verificado/cambiado/estado/tipo
        const QString c = QStringLiteral("consultar_seguimiento_reparacion");
        const QString a = QStringLiteral("aceptar_presupuesto_reparacion");
        auto q = [](const std::string &s) { return QString::fromStdString(s); };
        QTest::newRow("sin teléfono: nada del registro") << c << q(RepPgSeg1) << "-"
                                                         << "false";
        QTest::newRow("teléfono con prefijo y guiones") << c << q(RepPgSeg1) << "+34 612-345-678"
                                                        << "true reparacion pendienteAceptacion";
        QTest::newRow("teléfono que no coincide") << c << q(RepPgSeg1) << "612 345 679"
                                                  << "false";
        QTest::newRow("id de ningún registro, como un teléfono erróneo")
            << c << q(SinRegistroPgSeg) << "612345678"
            << "false";
        QTest::newRow("id que no es un uuid") << c << "abc"
                                              << "612345678"
                                              << "false";
        QTest::newRow("reparación sin teléfono, campo vacío") << c << q(RepPgSeg2) << ""
                                                              << "false";
        QTest::newRow("reparación sin teléfono, espacios") << c << q(RepPgSeg2) << " - "
                                                           << "false";
        QTest::newRow("aceptar con teléfono erróneo") << a << q(RepPgSeg1) << "611111111"
                                                      << "false false";
        QTest::newRow("aceptar") << a << q(RepPgSeg1) << "(612) 345 678"
                                 << "true true presupuestoAceptado";
        QTest::newRow("aceptar otra vez: nada cambia") << a << q(RepPgSeg1) << "612345678"
                                                       << "true false presupuestoAceptado";
        QTest::newRow("consultar tras aceptar") << c << q(RepPgSeg1) << "612345678"
                                                << "true reparacion presupuestoAceptado";
        QTest::newRow("aceptar una reparación entregada") << a << q(RepPgSeg3) << "600 111 222"
                                                          << "true false entregado";
        QTest::newRow("un pedido") << c << q(PedPgSeg1) << "600111333"
                                   << "true pedido citaFijada";
        QTest::newRow("aceptar un pedido no lo cambia") << a << q(PedPgSeg1) << "600111333"
                                                        << "true false citaFijada";
    }
    // The engines are driven through the same calls in order, each on its own copy of
    // the rows, and answer alike.
    void ambosMotoresResponden() {
        if (!sqlite_) {
            sqlite_ = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
            for (const auto &[tabla, filas] : filasPgSeguimiento().items())
                sqlite_->insertar(tabla, filas, false);
        }
        qx::SqliteBackend *b = sqlite_.get();
        QFETCH(QString, procedimiento);
        QFETCH(QString, id);
        QFETCH(QString, telefono);
        QFETCH(QString, esperado);
        const Json p = llamadaPgSeguimiento(id.toStdString(), telefono == QStringLiteral("-")
                                                                  ? Json()
                                                                  : Json(telefono.toStdString()));
        const std::string nombre = procedimiento.toStdString();
        const Json pg = llamarPg(nombre.c_str(), p);
        const Json sq = llamarSqlite(*b, nombre.c_str(), p);
        QVERIFY2(pg.is_object(), pg.dump().c_str());
        QVERIFY2(normalizarPgSeguimiento(pg) == normalizarPgSeguimiento(sq),
                 (pg.dump() + "\n" + sq.dump()).c_str());

        QStringList resumen;
        for (const char *k : {"verificado", "cambiado", "tipo", "estado"})
            if (pg.contains(k))
                resumen << QString::fromStdString(pg.at(k).is_string() ? pg.at(k).get<std::string>()
                                                                       : pg.at(k).dump());
        QCOMPARE(resumen.join(QLatin1Char(' ')), esperado);
        if (pg.value("verificado", false)) {
            std::set<std::string> claves;
            for (const auto &[k, v] : pg.items()) claves.insert(k);
            const bool pedido = pg.value("tipo", "") == "pedido";
            const std::set<std::string> permitidas =
                procedimiento == QStringLiteral("aceptar_presupuesto_reparacion")
                    ? std::set<std::string>{"verificado", "cambiado", "estado"}
                : pedido ? std::set<std::string>{"verificado", "tipo",        "numero_reparacion",
                                                 "estado",     "descripcion", "fecha_entrada",
                                                 "fecha_cita", "presupuesto", "fotos"}
                         : std::set<std::string>{"verificado",
                                                 "tipo",
                                                 "numero_reparacion",
                                                 "estado",
                                                 "dispositivo_tipo",
                                                 "marca",
                                                 "modelo",
                                                 "numero_serie",
                                                 "descripcion",
                                                 "fecha_entrada",
                                                 "fecha_estimada",
                                                 "presupuesto",
                                                 "fotos"};
            QVERIFY(claves == permitidas);
        } else {
            QVERIFY(!pg.contains("numero_reparacion") && !pg.contains("fotos"));
        }
    }

    // The third wrong phone locks the id for a minute, the next lock lasts two, on both
    // engines: while locked even the right phone is refused, and every answer says for
    // how long; a match once the lock is over clears everything.
    void bloqueoCortoYCreciente() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        for (const auto &[tabla, filas] : filasPgSeguimiento().items())
            b.insertar(tabla, filas, false);
        const char *c = "consultar_seguimiento_reparacion";
        const Json bueno = llamadaPgSeguimiento(RepPgSeg4, "699 000 111");
        const Json malo = llamadaPgSeguimiento(RepPgSeg4, "699000112");
        // The seconds of the lock each engine announces (0: none), the same on both.
        auto bloqueo = [&](const char *nombre, const Json &p) {
            const Json pg = llamarPg(nombre, p), sq = llamarSqlite(b, nombre, p);
            const long long spg = pg.value("bloqueado_segundos", 0LL),
                            ssq = sq.value("bloqueado_segundos", 0LL);
            return (pg.value("verificado", true) || sq.value("verificado", true) ||
                    std::abs(spg - ssq) > 1)
                       ? -1LL
                       : spg;
        };
        auto terminarBloqueo = [&] {
            QVERIFY(!comoPropietario(QStringLiteral("UPDATE seguimiento_intentos SET "
                                                    "bloqueado_hasta = now() - interval '1 s';"))
                         .startsWith(QStringLiteral("error")));
            b.actualizar(Query("seguimiento_intentos").eq("clave", RepPgSeg4),
                         Json{{"bloqueado_hasta", "2000-01-01T00:00:00.000Z"}}, false);
        };
        QCOMPARE(bloqueo(c, malo), 0LL);
        QCOMPARE(bloqueo(c, malo), 0LL);
        const long long primero = bloqueo(c, malo);
        QVERIFY2(primero > 55 && primero <= 60, qPrintable(QString::number(primero)));
        QVERIFY(bloqueo(c, bueno) > 55);
        QVERIFY(bloqueo("aceptar_presupuesto_reparacion", bueno) > 55);

        terminarBloqueo();
        QCOMPARE(bloqueo(c, malo), 0LL);
        QCOMPARE(bloqueo(c, malo), 0LL);
        const long long segundo = bloqueo(c, malo);
        QVERIFY2(segundo > 115 && segundo <= 120, qPrintable(QString::number(segundo)));

        terminarBloqueo();
        QCOMPARE(llamarPg(c, bueno).value("verificado", false), true);
        QCOMPARE(llamarSqlite(b, c, bueno).value("verificado", false), true);
        QCOMPARE(comoPropietario(QStringLiteral("SELECT count(*) FROM seguimiento_intentos "
                                                "WHERE clave = '%1';")
                                     .arg(QString::fromStdString(RepPgSeg4))),
                 QStringLiteral("0"));
        // An id of no record locks out the same way.
        for (int i = 0; i < 2; ++i)
            llamarPg(c, llamadaPgSeguimiento(SinRegistroPgSeg, "600000000"));
        QVERIFY(llamarPg(c, llamadaPgSeguimiento(SinRegistroPgSeg, "600000000"))
                    .value("bloqueado_segundos", 0) > 55);
    }

    // However many calls anon makes, each with an id and an address of its own, the
    // attempt counts stay bounded; the records' own counts are kept.
    void intentosAcotados() {
        const char *c = "consultar_seguimiento_reparacion";
        llamarPg(c, llamadaPgSeguimiento(RepPgSeg3, "600000000"));
        // Each call its own transaction, as the page's requests come.
        const auto r = servidor_.ejecutar(
            BDPgSeguimiento,
            QStringLiteral(
                "SELECT public.consultar_seguimiento_reparacion(gen_random_uuid()::text, "
                "'600000000') ->> 'verificado' FROM (SELECT set_config('request.headers', "
                "json_build_object('cf-connecting-ip', '198.18.' || floor(random() * 256) || '.' "
                "|| floor(random() * 256))::text, false)) AS c;\n")
                .repeated(5000),
            Sesion::anonimo());
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QCOMPARE(r.lineas().count(QStringLiteral("false")), qsizetype(5000));
        const int filas = comoPropietario(QStringLiteral("SELECT count(*) FROM "
                                                         "seguimiento_intentos;"))
                              .toInt();
        QVERIFY2(filas > 0 && filas <= 600 + 5, qPrintable(QString::number(filas)));
        QCOMPARE(comoPropietario(QStringLiteral("SELECT fallos FROM seguimiento_intentos WHERE "
                                                "clave = '%1';")
                                     .arg(QString::fromStdString(RepPgSeg3))),
                 QStringLiteral("1"));
    }

    // Wrong phones from one address count together, whatever the links (an IPv6 address
    // by its /64): the tenth within a quarter of an hour locks the address for a minute,
    // the next lock lasts two. While it is locked even a record's right phone from it is
    // refused, with the seconds left; another address goes on.
    void bloqueoPorDireccion() {
        // The answer's "verificado" and "bloqueado_segundos" (0: none) of one call from
        // `direccion`, in its own transaction as the page's requests come.
        auto llamada = [](const QString &direccion, const QString &id, const char *telefono) {
            return QStringLiteral(
                       "SELECT (r ->> 'verificado') || ' ' || coalesce(r ->> "
                       "'bloqueado_segundos', '0') FROM (SELECT "
                       "public.consultar_seguimiento_reparacion(%2, '%3') AS r FROM (SELECT "
                       "set_config('request.headers', '{\"cf-connecting-ip\": \"%1\"}', "
                       "false)) AS c) AS x;\n")
                .arg(direccion, id, QLatin1String(telefono));
        };
        auto llamar = [&](const QString &guion) {
            const auto r = servidor_.ejecutar(BDPgSeguimiento, guion, Sesion::anonimo());
            return r.ok ? r.lineas() : QStringList{QStringLiteral("error ") + r.codigo};
        };
        comoPropietario(
            QStringLiteral("DELETE FROM seguimiento_intentos WHERE clave LIKE 'ip:%';"));
        const QString cualquiera = QStringLiteral("gen_random_uuid()::text");
        const QString registro = QStringLiteral("'%1'").arg(QString::fromStdString(RepPgSeg1));
        // Nine wrong phones on nine links, from two addresses of one /64 network.
        QString nueve;
        for (int i = 0; i < 9; ++i)
            nueve += llamada(i % 2 ? QStringLiteral("2001:db8:0:1::a")
                                   : QStringLiteral("2001:db8:0:1::b"),
                             cualquiera, "600000000");
        QCOMPARE(llamar(nueve), QStringList(9, QStringLiteral("false 0")));
        const QStringList decimo =
            llamar(llamada(QStringLiteral("2001:db8:0:1::c"), cualquiera, "600000000") +
                   llamada(QStringLiteral("2001:db8:0:1::a"), registro, "612345678") +
                   llamada(QStringLiteral("2001:db8:0:2::a"), registro, "612345678"));
        QCOMPARE(decimo.size(), 3);
        const int primero = decimo[0].section(QLatin1Char(' '), 1).toInt();
        QVERIFY2(decimo[0].startsWith(QLatin1String("false ")) && primero > 55 && primero <= 60,
                 qPrintable(decimo[0]));
        QVERIFY2(decimo[1].startsWith(QLatin1String("false ")) &&
                     decimo[1].section(QLatin1Char(' '), 1).toInt() > 55,
                 qPrintable(decimo[1]));
        QCOMPARE(decimo[2], QStringLiteral("true 0"));

        QVERIFY(
            !comoPropietario(QStringLiteral("UPDATE seguimiento_intentos SET bloqueado_hasta "
                                            "= now() - interval '1 s' WHERE clave LIKE 'ip:%';"))
                 .startsWith(QStringLiteral("error")));
        QString diez;
        for (int i = 0; i < 10; ++i)
            diez += llamada(QStringLiteral("2001:db8:0:1::d"), cualquiera, "600000000");
        const QStringList segunda = llamar(diez);
        QCOMPARE(segunda.mid(0, 9), QStringList(9, QStringLiteral("false 0")));
        const int segundo = segunda.value(9).section(QLatin1Char(' '), 1).toInt();
        QVERIFY2(segundo > 115 && segundo <= 120, qPrintable(segunda.value(9)));
        QCOMPARE(comoPropietario(QStringLiteral(
                     "SELECT string_agg(clave, ',' ORDER BY clave) FROM seguimiento_intentos "
                     "WHERE clave LIKE 'ip:%';")),
                 QStringLiteral("ip:2001:db8:0:1::/64,ip:2001:db8:0:2::/64"));
        comoPropietario(
            QStringLiteral("DELETE FROM seguimiento_intentos WHERE clave LIKE 'ip:%';"));
    }

    void direccionDeLaPasarela_data() {
        QTest::addColumn<QString>("cabecera");   // quexal.cabecera_direccion; "-": unset
        QTest::addColumn<QString>("cabeceras");  // the request's headers
        QTest::addColumn<QString>("contada");    // the address counted; "": none
        QTest::newRow("la del borde, no la que manda quien llama")
            << "-"
            << R"({"cf-connecting-ip": "203.0.113.5", "x-forwarded-for": "198.51.100.1"})"
            << "ip:203.0.113.5";
        QTest::newRow("x-forwarded-for de quien llama no cuenta")
            << "-"
            << R"({"x-forwarded-for": "198.51.100.1"})"
            << "";
        QTest::newRow("x-real-ip de quien llama no cuenta") << "-"
                                                            << R"({"x-real-ip": "198.51.100.2"})"
                                                            << "";
        QTest::newRow("pasarela propia con x-real-ip")
            << "x-real-ip"
            << R"({"x-real-ip": "203.0.113.9", "cf-connecting-ip": "198.51.100.3"})"
            << "ip:203.0.113.9";
        QTest::newRow("x-forwarded-for: solo la que añade la pasarela")
            << "X-Forwarded-For"
            << R"({"x-forwarded-for": "198.51.100.4, 203.0.113.7"})"
            << "ip:203.0.113.7";
        QTest::newRow("sin pasarela: solo por enlace") << "ninguna"
                                                       << R"({"cf-connecting-ip": "203.0.113.5"})"
                                                       << "";
        QTest::newRow("IPv6 por su /64") << "-"
                                         << R"({"cf-connecting-ip": "2001:db8:0:7::5"})"
                                         << "ip:2001:db8:0:7::/64";
        QTest::newRow("un valor que no es una dirección")
            << "-"
            << R"({"cf-connecting-ip": "203.0.113.5, 198.51.100.1"})"
            << "";
    }
    // A wrong phone counts against the address the deployment's gateway reports and no
    // other: a header the caller writes itself can neither move it out of its own count
    // nor put a stranger's address in its place.
    void direccionDeLaPasarela() {
        QFETCH(QString, cabecera);
        QFETCH(QString, cabeceras);
        QFETCH(QString, contada);
        comoPropietario(
            QStringLiteral("DELETE FROM seguimiento_intentos WHERE clave LIKE 'ip:%';"));
        const QString ajuste =
            cabecera == QStringLiteral("-")
                ? QStringLiteral("RESET quexal.cabecera_direccion;\n")
                : QStringLiteral("SELECT set_config('quexal.cabecera_direccion', '%1', false);\n")
                      .arg(cabecera);
        // The psql session is kept from row to row: every setting is written or reset.
        const auto r = servidor_.ejecutar(
            BDPgSeguimiento,
            ajuste + QStringLiteral("SELECT set_config('request.headers', '%1', false);\n"
                                    "SELECT public.consultar_seguimiento_reparacion("
                                    "gen_random_uuid()::text, '600000000') ->> 'verificado';\n")
                         .arg(cabeceras),
            Sesion::anonimo());
        QVERIFY2(r.ok && r.lineas().contains(QStringLiteral("false")), qPrintable(r.describir()));
        QCOMPARE(comoPropietario(QStringLiteral("SELECT coalesce(string_agg(clave, ','), '') FROM "
                                                "seguimiento_intentos WHERE clave LIKE 'ip:%';")),
                 contada);
    }

    // The anonymous role reaches repairs, orders and the attempt counts only through the
    // two procedures.
    void anonimoSoloPorLosProcedimientos_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("reparaciones") << "SELECT count(*) FROM public.reparaciones;";
        QTest::newRow("pedidos") << "SELECT count(*) FROM public.pedidos_citas;";
        QTest::newRow("intentos") << "SELECT count(*) FROM public.seguimiento_intentos;";
        QTest::newRow("borrar intentos") << "DELETE FROM public.seguimiento_intentos;";
        QTest::newRow("comprobación interna")
            << "SELECT public._qx_comprobar_telefono_seguimiento('x', '612345678');";
        QTest::newRow("fotos firmadas") << "SELECT public._qx_fotos_firmadas('[]'::jsonb);";
        QTest::newRow("actualizar") << "UPDATE public.reparaciones SET estado = 'cobrado';";
    }
    void anonimoSoloPorLosProcedimientos() {
        QFETCH(QString, sql);
        const auto r = servidor_.ejecutar(BDPgSeguimiento, sql, Sesion::anonimo());
        QVERIFY2(!r.ok, qPrintable(r.describir()));
        QCOMPARE(r.codigo, QStringLiteral("42501"));
    }

    // Without the signing secret the view carries no photo; with it, each photo is an
    // address of the storage service's signed form whose token (HS256 with the secret)
    // names that object and lasts ten minutes. The public address is never handed out.
    void fotosFirmadas() {
        const char *c = "consultar_seguimiento_reparacion";
        const Json r = llamadaPgSeguimiento(RepPgSeg3, "600111222");
        QVERIFY(llamarPg(c, r).at("fotos") == Json::array());
        const QString vault = comoPropietario(
            QStringLiteral("CREATE SCHEMA vault; CREATE TABLE vault.decrypted_secrets (name text, "
                           "decrypted_secret text); INSERT INTO vault.decrypted_secrets VALUES "
                           "('otro', 'x'), ('quexal_jwt_secret', '%1');")
                .arg(QLatin1String(SecretoJwtPgSeg)));
        QVERIFY2(!vault.startsWith(QStringLiteral("error")), qPrintable(vault));
        const Json fotos = llamarPg(c, r).at("fotos");
        QCOMPARE(fotos.size(), std::size_t(1));
        const QUrl url(QString::fromStdString(fotos.at(0).get<std::string>()));
        QCOMPARE(url.host(), QStringLiteral("proyecto.supabase.co"));
        QCOMPARE(url.path(), QStringLiteral("/storage/v1/object/sign/reparaciones/"
                                            "aaaaaaaa-0000-4000-8000-00000000000a/7c9e6679/"
                                            "1_1741000000000.jpg"));
        const QStringList partes =
            QUrlQuery(url).queryItemValue(QStringLiteral("token")).split(QLatin1Char('.'));
        QCOMPARE(partes.size(), 3);
        const QByteArray firma = QMessageAuthenticationCode::hash(
            (partes[0] + QLatin1Char('.') + partes[1]).toUtf8(), QByteArray(SecretoJwtPgSeg),
            QCryptographicHash::Sha256);
        QCOMPARE(partes[2].toUtf8(),
                 firma.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const auto b64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
        const Json cabecera =
            Json::parse(QByteArray::fromBase64(partes[0].toUtf8(), b64).toStdString());
        const Json carga =
            Json::parse(QByteArray::fromBase64(partes[1].toUtf8(), b64).toStdString());
        QVERIFY(cabecera.at("alg") == "HS256");
        QCOMPARE(carga.at("url").get<std::string>(),
                 std::string("reparaciones/aaaaaaaa-0000-4000-8000-00000000000a/7c9e6679/"
                             "1_1741000000000.jpg"));
        QCOMPARE(carga.at("exp").get<long long>() - carga.at("iat").get<long long>(), 600LL);
        QVERIFY(fotos.dump().find("/object/public/") == std::string::npos);
    }

    // A repair photo in the private bucket, over HTTPS: the desktop's hosted client, signed
    // in as an account of the company, reads it at the address its session reading gives
    // for the stored (public-form) address; the tracking page's signed address reads it
    // without a session; the stored address itself gives it to nobody.
    void fotoPrivadaPorHttps() {
        const qxtest::CertificadosPrueba c = qxtest::CertificadosPrueba::crear();
        if (!c.ok) QSKIP(qPrintable(c.error));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(c.servidorPem));
        tls.setPrivateKey(QSslKey(c.servidorClavePem, QSsl::Rsa));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        qxtest::supabase_fake::ServidorFalso https(tls);
        // The client trusts the test CA only for this test.
        const QSslConfiguration antes = QSslConfiguration::defaultConfiguration();
        QSslConfiguration confianza = antes;
        confianza.addCaCertificate(QSslCertificate(c.caPem));
        QSslConfiguration::setDefaultConfiguration(confianza);
        auto restaurar =
            qScopeGuard([antes] { QSslConfiguration::setDefaultConfiguration(antes); });

        const QString preparar = comoPropietario(
            QStringLiteral("INSERT INTO auth.users (id) VALUES ('%1') ON CONFLICT DO NOTHING;\n"
                           "INSERT INTO empleados (id, empresa_id, nombre, rol) VALUES ('%1', "
                           "'%2', 'Ana', 'encargado') ON CONFLICT DO NOTHING;\n"
                           "INSERT INTO storage.objects (bucket_id, name) VALUES ('reparaciones', "
                           "'%3') ON CONFLICT DO NOTHING;")
                .arg(UsuarioPgSeg, QString::fromStdString(kEmpresaA), FotoPgSeg));
        QVERIFY2(!preparar.startsWith(QStringLiteral("error")), qPrintable(preparar));
        https.responder("POST", QStringLiteral("/auth/v1/token"),
                        qxtest::supabase_fake::Respuesta::json(
                            200, qxtest::supabase_fake::respuestaToken(
                                     "token-" + UsuarioPgSeg.toStdString(), "r1", 3600,
                                     UsuarioPgSeg.toStdString(), "ana@taller.es")));
        https.manejador = [this](const qxtest::supabase_fake::Peticion &p)
            -> std::optional<qxtest::supabase_fake::Respuesta> {
            if (!p.ruta.startsWith(QLatin1String("/storage/"))) return std::nullopt;
            const auto [estado, cuerpo] = almacenPgSeg(p);
            return qxtest::supabase_fake::Respuesta{estado, cuerpo, "image/jpeg", false, 0};
        };

        auto cfg = qxtest::supabase_fake::configuracion(https);
        cfg.restaurarSesion = false;
        qx::SupabaseBackend escritorio(cfg);
        qxtest::supabase_fake::completar(escritorio.signInWithPassword("ana@taller.es", "secreto"));
        const std::string guardada = escritorio.publicUrl("reparaciones", FotoPgSeg.toStdString());
        QVERIFY(QUrl(QString::fromStdString(guardada)).scheme() == QLatin1String("https"));

        const auto lectura = escritorio.lecturaConSesion(guardada);
        QVERIFY(lectura);
        QCOMPARE(leerPgSeg(QUrl(QString::fromStdString(lectura->direccion)), lectura->cabeceras),
                 std::pair(200, BytesFotoPgSeg));
        // The same address read without the session, or with the public key alone.
        QCOMPARE(leerPgSeg(QUrl(QString::fromStdString(guardada))).first, 400);
        QCOMPARE(leerPgSeg(QUrl(QString::fromStdString(guardada)),
                           {{"apikey", "clave-publica"}, {"Authorization", "Bearer clave-publica"}})
                     .first,
                 400);
        QCOMPARE(leerPgSeg(QUrl(QString::fromStdString(lectura->direccion)),
                           {{"apikey", "clave-publica"}})
                     .first,
                 400);

        // The tracking page's signed address (the secret is in Vault since fotosFirmadas)
        // reads it without a session.
        const Json fotos = llamarPg("consultar_seguimiento_reparacion",
                                    llamadaPgSeguimiento(RepPgSeg3, "600111222"))
                               .at("fotos");
        QCOMPARE(fotos.size(), std::size_t(1));
        QUrl firmada(QString::fromStdString(fotos.at(0).get<std::string>()));
        firmada.setScheme(QStringLiteral("https"));
        firmada.setHost(https.url().host());
        firmada.setPort(https.url().port());
        QCOMPARE(leerPgSeg(firmada), std::pair(200, BytesFotoPgSeg));
        QUrlQuery otra(firmada);
        otra.removeQueryItem(QStringLiteral("token"));
        otra.addQueryItem(QStringLiteral("token"), QStringLiteral("a.b.c"));
        firmada.setQuery(otra);
        QCOMPARE(leerPgSeg(firmada).first, 400);
    }
};

QTEST_GUILESS_MAIN(TestPgSeguimiento)
#include "test_pg_seguimiento.moc"
