// Sign-in, refresh, sign-out and the session kept on the device, against the loopback
// stand-in of the auth service.

#include "core/backend/sesion_guardada.h"
#include "core/backend/supabase/supabase_backend.h"
#include "core/platform/clock.h"
#include "supabase_fake/servidor_falso.h"
#include "support/soporte.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <deque>

using namespace std::chrono_literals;
using namespace qxtest::supabase_fake;
using qx::AuthEvent;
using qx::Json;

namespace {

// Long, distinctive tokens: if any of them shows up in a file, it was written in the clear.
const std::string kAcceso1 = "acceso-primero-0123456789abcdef";
// The first pair of tokens comes from the sign-in and the second from a refresh, so a value tells
// which exchange it came from.
const std::string kRefresco1 = "refresco-primero-0123456789abcdef";
const std::string kAcceso2 = "acceso-segundo-0123456789abcdef";
const std::string kRefresco2 = "refresco-segundo-0123456789abcdef";
const std::string kEmail = "caja@bar.es";

// Records the auth changes from its construction on. The connection captures this, so the object
// must stay where it is while signals can arrive.
struct Eventos {
    QList<qx::AuthChange> lista;
    explicit Eventos(qx::Backend &b) {
        QObject::connect(&b, &qx::Backend::authStateChanged, &b,
                         [this](const qx::AuthChange &c) { lista.push_back(c); });
    }
    // Leaves out the sessions, so that a whole sequence of events fits in one comparison.
    QList<AuthEvent> tipos() const {
        QList<AuthEvent> t;
        for (const auto &c : lista) t.push_back(c.event);
        return t;
    }
};

// Answers the token endpoint by grant type: the password grant with `inicio`, refreshes
// one after another from `refrescos` (held without answer once they run out).
struct ServicioAuth {
    // The handler reads both fields when a request arrives, so a test may refill them after
    // instalar().
    Respuesta inicio = Respuesta::json(200, respuestaToken(kAcceso1, kRefresco1));
    std::deque<Respuesta> refrescos;
    void instalar(ServidorFalso &s) {
        s.manejador = [this](const Peticion &p) -> std::optional<Respuesta> {
            // Without a value here, the other paths get the answers registered with responder().
            if (p.ruta != "/auth/v1/token") return std::nullopt;
            if (p.parametro("grant_type") == "password") return inicio;
            // Holding the request keeps the session as it is: an error answer could close it, and
            // a success would rotate the tokens behind the test's back.
            if (refrescos.empty()) return Respuesta::colgada();
            Respuesta r = refrescos.front();
            refrescos.pop_front();
            return r;
        };
    }
};

// The sign-in uses the same path, so only the grant type tells a refresh from it.
QList<Peticion> refrescosPedidos(const ServidorFalso &s) {
    QList<Peticion> salida;
    for (const auto &p : s.peticionesA("/auth/v1/token"))
        if (p.parametro("grant_type") == "refresh_token") salida.push_back(p);
    return salida;
}

// Without a store the session's key is kept in a file beside the session. Tests that leave a
// request unanswered pass a shorter limit, so as not to wait the full two seconds.
std::unique_ptr<qx::SupabaseBackend>
nuevoBackend(ServidorFalso &s, const QString &carpeta, bool restaurar,
             std::chrono::milliseconds limite = 2000ms,
             std::shared_ptr<qx::AlmacenCredenciales> almacen = nullptr) {
    auto cfg = configuracion(s, carpeta);
    cfg.almacenCredenciales = std::move(almacen);
    cfg.restaurarSesion = restaurar;
    cfg.limitePeticion = limite;
    return std::make_unique<qx::SupabaseBackend>(cfg);
}

// Opens the same two files as the backend, apart from it. The names must match the backend's own,
// or the checks would look at files that nobody writes.
qx::SesionGuardada guardadaEn(const QString &carpeta) {
    return qx::SesionGuardada(carpeta, QStringLiteral("sesion_supabase.bin"),
                              QStringLiteral("clave_sesion_supabase.bin"));
}

// A missing file gives an empty array, which sinTextoClaro would accept; inicioDeSesion therefore
// checks for content first.
QByteArray bytesDe(const QString &ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The message names the secret that was found. A failure here leaves only this helper, but the
// running test is still marked as failed.
void sinTextoClaro(const QByteArray &bytes) {
    for (const std::string &secreto : {kAcceso1, kRefresco1, kAcceso2, kRefresco2, kEmail})
        QVERIFY2(!bytes.contains(QByteArray::fromStdString(secreto)), secreto.c_str());
}

}  // namespace

// In each test the server and its ServicioAuth are declared before the backend, so the backend is
// destroyed first and can't call on either once they are gone.
class TestSupabaseAuth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inicioDeSesion() {
        ServidorFalso servidor;
        ServicioAuth auth;
        auth.instalar(servidor);
        servidor.responder("GET", "/rest/v1/empleados", Respuesta::json(200, Json::array()));
        const QString carpeta = qxtest::carpetaTemporal();
        auto backend = nuevoBackend(servidor, carpeta, false);
        Eventos eventos(*backend);

        // Taken before the sign-in, so the expiry can be measured from it: 3600 seconds ahead,
        // with 5 to spare for the time the exchange takes.
        const QDateTime antes = qx::Clock::actual().now();
        const qx::AuthSession s = completar(backend->signInWithPassword(kEmail, "contraseña & =+"));
        QCOMPARE(s.accessToken, kAcceso1);
        QCOMPARE(s.refreshToken, kRefresco1);
        QCOMPARE(s.user.email, kEmail);
        QCOMPARE(s.user.id, std::string("8d0b1c2e-0000-4000-8000-000000000001"));
        QVERIFY(qAbs(antes.secsTo(s.expiresAt) - 3600) <= 5);

        const Peticion &p = servidor.peticiones().at(0);
        QCOMPARE(p.metodo, QByteArray("POST"));
        QCOMPARE(p.parametro("grant_type"), QStringLiteral("password"));
        // The "&", "=" and "+" would change meaning in a form-encoded body; in JSON they must
        // arrive as typed.
        QCOMPARE_JSON(p.json(), (Json{{"email", kEmail}, {"password", "contraseña & =+"}}));
        // Before there is a session, the public key serves both as apikey and as bearer token.
        QCOMPARE(p.cabecera("apikey"), QByteArray("clave-publica"));
        QCOMPARE(p.cabecera("authorization"), QByteArray("Bearer clave-publica"));

        QCOMPARE(eventos.tipos(), QList<AuthEvent>{AuthEvent::SignedIn});
        QCOMPARE(eventos.lista[0].session->accessToken, kAcceso1);
        QCOMPARE(backend->currentSession()->accessToken, kAcceso1);

        // Requests now travel with the account's token.
        completar(backend->select(qx::Query("empleados")));
        QCOMPARE(servidor.peticionesA("/rest/v1/empleados").at(0).cabecera("authorization"),
                 QByteArray::fromStdString("Bearer " + kAcceso1));

        // Kept on the device, and not readable there.
        const QByteArray archivo = bytesDe(guardadaEn(carpeta).rutaArchivo());
        QVERIFY(!archivo.isEmpty());
        sinTextoClaro(archivo);
        // An exact comparison: a permission for the group or for others would fail it. Qt reports
        // the owner's rights twice, as owner and as current user, hence the four flags.
        QCOMPARE(QFile::permissions(guardadaEn(carpeta).rutaClave()),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
    }

    // The service words its errors in several shapes. The text may come in error_description, msg
    // or message, and each must reach the user.
    void inicioRechazado_data() {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("mensaje");
        auto j = [](const Json &c) { return QByteArray::fromStdString(c.dump()); };
        QTest::newRow("credenciales") << 400
                                      << j(Json{{"error", "invalid_grant"},
                                                {"error_description", "Invalid login credentials"}})
                                      << "Invalid login credentials";
        QTest::newRow("sin confirmar") << 400
                                       << j(Json{{"code", 400},
                                                 {"error_code", "email_not_confirmed"},
                                                 {"msg", "Email not confirmed"}})
                                       << "Email not confirmed";
        QTest::newRow("mensaje") << 429 << j(Json{{"message", "Request rate limit reached"}})
                                 << "Request rate limit reached";
        // With no body to read, the message is built from the status: 500 gives "Error de
        // autenticación (HTTP 500)".
        QTest::newRow("sin cuerpo") << 500 << QByteArray() << "Error de autenticación (HTTP 500)";
    }
    void inicioRechazado() {
        QFETCH(int, estado);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, mensaje);
        ServidorFalso servidor;
        // Filled in by hand because the body is already raw bytes, and empty in the last row.
        servidor.responder("POST", "/auth/v1/token",
                           Respuesta{estado, cuerpo, "application/json", false, 0});
        auto backend = nuevoBackend(servidor, qxtest::carpetaTemporal(), false);
        Eventos eventos(*backend);
        try {
            completar(backend->signInWithPassword(kEmail, "mala"));
            QFAIL("el inicio de sesión debía fallar");
        } catch (const qx::AuthError &e) {
            QCOMPARE(QString::fromStdString(e.message()), mensaje);
            QCOMPARE(e.status(), estado);
        }
        // A rejected sign-in leaves no trace: neither a session nor an event.
        QVERIFY(!backend->currentSession());
        QVERIFY(eventos.lista.isEmpty());
    }

    // The request is held past the 300 ms limit. The caller must be able to tell a network failure
    // from a wrong password, so this can't arrive as an AuthError.
    void inicioSinServidorEsErrorDeRed() {
        ServidorFalso servidor;
        servidor.responder("POST", "/auth/v1/token", Respuesta::colgada());
        auto backend = nuevoBackend(servidor, {}, false, 300ms);
        try {
            completar(backend->signInWithPassword(kEmail, "x"));
            QFAIL("el inicio de sesión debía fallar");
        } catch (const qx::AuthError &) {
            QFAIL("un fallo de transporte no es un rechazo de credenciales");
        } catch (const qx::BackendError &e) {
            QCOMPARE(e.code(), std::string(qx::codigos::tiempoAgotado));
        }
    }

    void refrescoAntesDeCaducarYRotacion() {
        qx::FakeClock reloj;
        // Installed before the backend exists, so that its waits go through the fake clock, which
        // records them without letting the hour really pass.
        qx::Clock::Instalado instalado(&reloj);
        ServidorFalso servidor;
        ServicioAuth auth;
        // Two answers only. The third refresh is held, which stops a chain that would otherwise
        // run on without pause, since the waits take no real time.
        auth.refrescos = {
            Respuesta::json(200, respuestaToken(kAcceso2, kRefresco2)),
            Respuesta::json(200, respuestaToken("acceso-tercero", "refresco-tercero"))};
        auth.instalar(servidor);
        const QString carpeta = qxtest::carpetaTemporal();
        auto backend = nuevoBackend(servidor, carpeta, false);
        Eventos eventos(*backend);

        completar(backend->signInWithPassword(kEmail, "x"));
        // Each refresh uses the newest refresh token; the third one stays unanswered.
        QVERIFY(esperarQue([&] { return refrescosPedidos(servidor).size() == 3; }));
        const auto refrescos = refrescosPedidos(servidor);
        QCOMPARE_JSON(refrescos[0].json(), (Json{{"refresh_token", kRefresco1}}));
        QCOMPARE_JSON(refrescos[1].json(), (Json{{"refresh_token", kRefresco2}}));
        QCOMPARE_JSON(refrescos[2].json(), (Json{{"refresh_token", "refresco-tercero"}}));
        QCOMPARE(refrescos[0].cabecera("apikey"), QByteArray("clave-publica"));
        // Waited until one minute before each expiry.
        QVERIFY(reloj.esperas().size() >= 3);
        // The token lasts 3600 s and the refresh starts 60 s earlier: 3600 - 60 = 3540 s, the same
        // for each new token.
        for (int i = 0; i < 3; ++i) QCOMPARE(reloj.esperas()[i], std::chrono::milliseconds(3540s));

        // Three refreshes were sent but only two answered, so there are two TokenRefreshed events.
        QCOMPARE(eventos.tipos(), (QList<AuthEvent>{AuthEvent::SignedIn, AuthEvent::TokenRefreshed,
                                                    AuthEvent::TokenRefreshed}));
        QCOMPARE(backend->currentSession()->accessToken, std::string("acceso-tercero"));
        // The kept copy follows the rotation.
        auto guardada = guardadaEn(carpeta).cargar();
        QVERIFY(guardada);
        // If the file kept an older token, the next start would present one that has already been
        // replaced.
        QCOMPARE((*guardada)["refresh_token"].get<std::string>(), std::string("refresco-tercero"));
    }

    void peticionesConcurrentesCompartenUnRefresco() {
        ServidorFalso servidor;
        ServicioAuth auth;
        // Expires in 5 s: every request must refresh first.
        auth.inicio = Respuesta::json(200, respuestaToken(kAcceso1, kRefresco1, 5));
        // The 300 ms delay keeps the refresh in flight while the three reads start, so they have
        // one to share.
        auth.refrescos = {Respuesta::json(200, respuestaToken(kAcceso2, kRefresco2)).tras(300)};
        auth.instalar(servidor);
        // With -1 the answer isn't used up: the same one serves all three reads.
        servidor.responder("GET", "/rest/v1/tickets", Respuesta::json(200, Json::array()), -1);
        auto backend = nuevoBackend(servidor, {}, false);
        completar(backend->signInWithPassword(kEmail, "x"));

        // lanzar() starts a read without waiting for it. With completar() they would run one after
        // another and never meet.
        auto a = lanzar(backend->select(qx::Query("tickets")));
        auto b = lanzar(backend->select(qx::Query("tickets")));
        auto c = lanzar(backend->select(qx::Query("tickets")));
        QVERIFY(esperarQue([&] { return a->hecho && b->hecho && c->hecho; }));
        QVERIFY(!a->error && !b->error && !c->error);
        // The new token lasts an hour, so no read has a reason to ask for another.
        QCOMPARE(refrescosPedidos(servidor).size(), 1);
        const auto lecturas = servidor.peticionesA("/rest/v1/tickets");
        QCOMPARE(lecturas.size(), 3);
        for (const auto &p : lecturas)
            QCOMPARE(p.cabecera("authorization"), QByteArray::fromStdString("Bearer " + kAcceso2));
    }

    void refrescoRechazadoCierraLaSesion() {
        ServidorFalso servidor;
        ServicioAuth auth;
        // Five seconds is less than the one-minute margin, so the refresh is due at once.
        auth.inicio = Respuesta::json(200, respuestaToken(kAcceso1, kRefresco1, 5));
        // Late enough for the request below to join the refresh that starts at sign-in.
        auth.refrescos = {
            Respuesta::json(400, Json{{"error", "invalid_grant"},
                                      {"error_description", "Invalid Refresh Token: Already Used"}})
                .tras(200)};
        auth.instalar(servidor);
        servidor.responder("GET", "/rest/v1/tickets", Respuesta::json(200, Json::array()));
        const QString carpeta = qxtest::carpetaTemporal();
        auto backend = nuevoBackend(servidor, carpeta, false);
        Eventos eventos(*backend);
        completar(backend->signInWithPassword(kEmail, "x"));
        // Checked now so that its absence further down proves a removal, and not that it was never
        // written.
        QVERIFY(QFile::exists(guardadaEn(carpeta).rutaArchivo()));

        // The read must finish without an error even though the session is lost while it waits.
        completar(backend->select(qx::Query("tickets")));
        QCOMPARE(eventos.tipos(), (QList<AuthEvent>{AuthEvent::SignedIn, AuthEvent::SignedOut}));
        QVERIFY(!eventos.lista.last().session);
        QVERIFY(!backend->currentSession());
        QVERIFY(!QFile::exists(guardadaEn(carpeta).rutaArchivo()));
        // The request went on as anonymous.
        QCOMPARE(servidor.peticionesA("/rest/v1/tickets").at(0).cabecera("authorization"),
                 QByteArray("Bearer clave-publica"));
    }

    // A 503 says nothing about the refresh token, unlike the 400 of the previous test. The session
    // stays, and the read goes out with the old token, which still has some of its 5 seconds left.
    void refrescoSinServicioConservaLaSesion() {
        ServidorFalso servidor;
        ServicioAuth auth;
        auth.inicio = Respuesta::json(200, respuestaToken(kAcceso1, kRefresco1, 5));
        auth.refrescos = {
            Respuesta::json(503, Json{{"message", "upstream unavailable"}}).tras(200)};
        auth.instalar(servidor);
        servidor.responder("GET", "/rest/v1/tickets", Respuesta::json(200, Json::array()));
        auto backend = nuevoBackend(servidor, {}, false);
        Eventos eventos(*backend);
        completar(backend->signInWithPassword(kEmail, "x"));

        completar(backend->select(qx::Query("tickets")));
        // The read joins the failed refresh and goes on; it doesn't start a second one.
        QCOMPARE(refrescosPedidos(servidor).size(), 1);
        QCOMPARE(eventos.tipos(), QList<AuthEvent>{AuthEvent::SignedIn});
        QCOMPARE(backend->currentSession()->refreshToken, kRefresco1);
        QCOMPARE(servidor.peticionesA("/rest/v1/tickets").at(0).cabecera("authorization"),
                 QByteArray::fromStdString("Bearer " + kAcceso1));
    }

    // This token lasts an hour, so nothing renews it ahead of time: the 401 is what sets off the
    // refresh.
    void tokenCaducadoSeRenuevaYSeRepite() {
        ServidorFalso servidor;
        ServicioAuth auth;
        auth.refrescos = {Respuesta::json(200, respuestaToken(kAcceso2, kRefresco2))};
        auth.instalar(servidor);
        // Answers for one path are used in the order they are registered: first the 401, then the
        // rows.
        servidor.responder(
            "GET", "/rest/v1/tickets",
            Respuesta::json(401, Json{{"code", "PGRST301"}, {"message", "JWT expired"}}));
        servidor.responder("GET", "/rest/v1/tickets",
                           Respuesta::json(200, Json::array({Json{{"id", "t1"}}})));
        auto backend = nuevoBackend(servidor, {}, false);
        completar(backend->signInWithPassword(kEmail, "x"));

        // The caller sees only the result of the repeated request, never the 401.
        QCOMPARE_JSON(completar(backend->select(qx::Query("tickets"))),
                      Json::array({Json{{"id", "t1"}}}));
        const auto lecturas = servidor.peticionesA("/rest/v1/tickets");
        QCOMPARE(lecturas.size(), 2);
        QCOMPARE(lecturas[1].cabecera("authorization"),
                 QByteArray::fromStdString("Bearer " + kAcceso2));
    }

    // The number picks the service's answer to the sign-out. Whatever it is, the device must end
    // up without a session.
    void cierreDeSesion_data() {
        QTest::addColumn<int>("caso");
        QTest::newRow("aceptado") << 0;
        QTest::newRow("error del servicio") << 1;
        QTest::newRow("sin respuesta") << 2;
    }
    void cierreDeSesion() {
        QFETCH(int, caso);
        ServidorFalso servidor;
        ServicioAuth auth;
        auth.instalar(servidor);
        // The order must follow the case numbers in the data: 0 accepted, 1 service error, 2 no
        // answer.
        const Respuesta respuestas[] = {Respuesta::vacia(204),
                                        Respuesta::json(500, Json{{"msg", "boom"}}),
                                        Respuesta::colgada()};
        servidor.responder("POST", "/auth/v1/logout", respuestas[caso]);
        const QString carpeta = qxtest::carpetaTemporal();
        // The short limit bounds the case where the sign-out is never answered.
        auto backend = nuevoBackend(servidor, carpeta, false, 300ms);
        Eventos eventos(*backend);
        completar(backend->signInWithPassword(kEmail, "x"));

        completar(backend->signOut());
        const Peticion p = servidor.peticionesA("/auth/v1/logout").at(0);
        // The local scope ends this session only; the account's sessions on other devices go on.
        QCOMPARE(p.parametro("scope"), QStringLiteral("local"));
        // The sign-out needs the account's token, so it has to be taken before the session is
        // dropped.
        QCOMPARE(p.cabecera("authorization"), QByteArray::fromStdString("Bearer " + kAcceso1));
        QCOMPARE(eventos.tipos(), (QList<AuthEvent>{AuthEvent::SignedIn, AuthEvent::SignedOut}));
        QVERIFY(!backend->currentSession());
        QVERIFY(!QFile::exists(guardadaEn(carpeta).rutaArchivo()));
    }

    void sesionRestauradaAlEmpezar() {
        ServidorFalso servidor;
        ServicioAuth auth;
        // The delay keeps the restoration under way while the read below is launched.
        auth.refrescos = {Respuesta::json(200, respuestaToken(kAcceso2, kRefresco2)).tras(100)};
        auth.instalar(servidor);
        servidor.responder("GET", "/rest/v1/empleados", Respuesta::json(200, Json::array()));
        const QString carpeta = qxtest::carpetaTemporal();
        {
            // The first backend is destroyed at the end of this block, so the second finds only
            // what was left on disk, as after a restart.
            auto primero = nuevoBackend(servidor, carpeta, false);
            completar(primero->signInWithPassword(kEmail, "x"));
        }
        sinTextoClaro(bytesDe(guardadaEn(carpeta).rutaArchivo()));

        auto backend = nuevoBackend(servidor, carpeta, true);
        // Connecting right after construction is early enough: the initial event is not sent from
        // the constructor.
        Eventos eventos(*backend);
        // A request made while the session is being restored waits for it.
        auto lectura = lanzar(backend->select(qx::Query("empleados")));
        completar(backend->esperarInicio());
        QVERIFY(esperarQue([&] { return lectura->hecho; }));

        QCOMPARE_JSON(refrescosPedidos(servidor).at(0).json(),
                      (Json{{"refresh_token", kRefresco1}}));
        // The refresh made during the restoration is announced as the initial session, not as a
        // separate TokenRefreshed.
        QCOMPARE(eventos.tipos(), QList<AuthEvent>{AuthEvent::InitialSession});
        QCOMPARE(eventos.lista[0].session->accessToken, kAcceso2);
        QCOMPARE(eventos.lista[0].session->user.email, kEmail);
        QCOMPARE(backend->currentSession()->refreshToken, kRefresco2);
        QCOMPARE(servidor.peticionesA("/rest/v1/empleados").at(0).cabecera("authorization"),
                 QByteArray::fromStdString("Bearer " + kAcceso2));
        // The kept copy now holds the rotated token, still encrypted.
        QCOMPARE((*guardadaEn(carpeta).cargar())["refresh_token"].get<std::string>(), kRefresco2);
        sinTextoClaro(bytesDe(guardadaEn(carpeta).rutaArchivo()));
    }

    // With a credential store the session's key lives there, not beside the session: a
    // copy of the folder restores nothing (and sends nothing), while the folder with its
    // store does. A key file left from a run without store moves into the store.
    void claveDeLaSesionEnElAlmacen() {
        ServidorFalso servidor;
        ServicioAuth auth;
        auth.refrescos = {Respuesta::json(200, respuestaToken(kAcceso2, kRefresco2))};
        auth.instalar(servidor);
        const QString carpeta = qxtest::carpetaTemporal() + "/datos";
        auto almacen = std::make_shared<qx::AlmacenCredencialesMemoria>();
        {
            // The store outlives this backend and is handed to a later one, in the way a system's
            // store outlives the program.
            auto primero = nuevoBackend(servidor, carpeta, false, 2000ms, almacen);
            completar(primero->signInWithPassword(kEmail, "x"));
        }
        QVERIFY(QFile::exists(guardadaEn(carpeta).rutaArchivo()));
        QVERIFY(!QFile::exists(guardadaEn(carpeta).rutaClave()));
        // The key has gone to the store, as its single entry.
        QCOMPARE(almacen->entradas().size(), 1u);

        const QString copia = qxtest::carpetaTemporal() + "/copia";
        QDir().mkpath(copia);
        for (const QString &n : QDir(carpeta).entryList(QDir::Files))
            QVERIFY(QFile::copy(carpeta + "/" + n, copia + "/" + n));
        // Starts a backend on the folder, waits for the restoration and returns the refresh token
        // it ended with, or an empty string if there is no session. The backend is gone on return,
        // so two never share a folder.
        auto restaurar = [&](const QString &en, std::shared_ptr<qx::AlmacenCredenciales> a) {
            auto b = nuevoBackend(servidor, en, true, 2000ms, std::move(a));
            completar(b->esperarInicio());
            return b->currentSession() ? b->currentSession()->refreshToken : std::string();
        };
        // An empty store stands for another machine: the session file is there, but its key is
        // not.
        QCOMPARE(restaurar(copia, std::make_shared<qx::AlmacenCredencialesMemoria>()),
                 std::string());
        // The sign-in token lasts an hour and caused no refresh, so even one here would come from
        // the copy.
        QCOMPARE(refrescosPedidos(servidor).size(), 0);
        QCOMPARE(restaurar(carpeta, almacen), kRefresco2);

        const QString anterior = qxtest::carpetaTemporal() + "/anterior";
        // The restoration above used up the only answer, so the next one needs its own.
        auth.refrescos = {Respuesta::json(200, respuestaToken(kAcceso2, kRefresco2))};
        {
            auto primero = nuevoBackend(servidor, anterior, false);
            completar(primero->signInWithPassword(kEmail, "x"));
        }
        // Read before the restoration, which removes the file once the key is in the store.
        const QByteArray claveArchivo = bytesDe(guardadaEn(anterior).rutaClave());
        QCOMPARE(claveArchivo.size(), 32);
        auto otro = std::make_shared<qx::AlmacenCredencialesMemoria>();
        QCOMPARE(restaurar(anterior, otro), kRefresco2);
        QVERIFY(!QFile::exists(guardadaEn(anterior).rutaClave()));
        QCOMPARE(otro->entradas().size(), 1u);
        // The same bytes must arrive: a newly made key couldn't decrypt the session already on
        // disk.
        QCOMPARE(otro->entradas().begin()->second, claveArchivo);
    }

    // The second column tells whether the session survives. Only a service that doesn't answer
    // leaves it in place; a rejected token or a damaged file ends it.
    void restauracionFallida_data() {
        QTest::addColumn<int>("caso");
        QTest::addColumn<bool>("conserva");
        QTest::newRow("refresco rechazado") << 0 << false;
        QTest::newRow("servicio sin respuesta") << 1 << true;
        QTest::newRow("archivo alterado") << 2 << false;
    }
    void restauracionFallida() {
        QFETCH(int, caso);
        QFETCH(bool, conserva);
        ServidorFalso servidor;
        ServicioAuth auth;
        auth.instalar(servidor);
        const QString carpeta = qxtest::carpetaTemporal();
        {
            auto primero = nuevoBackend(servidor, carpeta, false);
            completar(primero->signInWithPassword(kEmail, "x"));
        }
        // Set only now, after the sign-in. In case 1 the list stays empty, so the refresh is held
        // until the 300 ms limit.
        if (caso == 0)
            auth.refrescos = {Respuesta::json(
                400,
                Json{{"error_description", "Invalid Refresh Token: Refresh Token Not Found"}})};
        if (caso == 2) {
            QFile f(guardadaEn(carpeta).rutaArchivo());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            // A single flipped bit, with the size unchanged: it must be noticed when decrypting,
            // and not pass as a slightly different session.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
            // Reading left the position at the end; without going back, the altered bytes would be
            // appended to the good ones.
            f.seek(0);
            f.write(bytes);
        }
        auto backend = nuevoBackend(servidor, carpeta, true, 300ms);
        Eventos eventos(*backend);
        completar(backend->esperarInicio());

        // Each case announces the initial session exactly once, even when it is empty, so a
        // listener is never left waiting.
        QCOMPARE(eventos.tipos(), QList<AuthEvent>{AuthEvent::InitialSession});
        QCOMPARE(bool(eventos.lista[0].session), conserva);
        QCOMPARE(bool(backend->currentSession()), conserva);
        QCOMPARE(QFile::exists(guardadaEn(carpeta).rutaArchivo()), conserva);
        if (conserva) QCOMPARE(backend->currentSession()->refreshToken, kRefresco1);
        // A file that doesn't decrypt is never sent anywhere.
        QCOMPARE(refrescosPedidos(servidor).size(), caso == 2 ? 0 : 1);
    }

    void sinSesionGuardadaAnunciaSesionVacia() {
        ServidorFalso servidor;
        auto backend = nuevoBackend(servidor, qxtest::carpetaTemporal(), true);
        QList<qx::AuthChange> vistos;
        // Ties the callback to this scope. It is declared after the list, so it is destroyed first
        // and the callback can't reach a list that is gone.
        QObject contexto;
        backend->onAuthStateChange(&contexto,
                                   [&](const qx::AuthChange &c) { vistos.push_back(c); });
        QVERIFY(esperarQue([&] { return !vistos.isEmpty(); }));
        QCOMPARE(vistos[0].event, AuthEvent::InitialSession);
        QVERIFY(!vistos[0].session);
        // With nothing stored there is no token to refresh, so the server hears nothing.
        QVERIFY(servidor.peticiones().isEmpty());
    }
};

// Starts the event loop that the network requests need, without asking for a display.
QTEST_GUILESS_MAIN(TestSupabaseAuth)
#include "test_supabase_auth.moc"
