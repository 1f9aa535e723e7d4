// The count of wrong PINs of the embedded backend seen from several tills: programs that
// share one database file, each signed in with an account of its own or the same one.
// A lock binds the account that typed the wrong PINs, on every till, whatever the date of
// the till that asks; it leaves every other account free, and every other company.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/pin_almacenado.h"
#include "core/util/uuid.h"
#include "shared/repositories/empleado_repository.h"
#include "support/soporte.h"

#include <QTest>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

using namespace qxtest;
using qx::Json;

namespace {

const char *const ClaveCajas = "secreto-largo";

// One database file and its tills. Company A has an administrator PIN 1234, its
// administrator Ana, its manager Eva and its waiter Carlos, each with an account; company B
// has an administrator PIN 2468 and its administrator Bea.
struct CajasDeUnArchivo {
    QString carpeta = carpetaTemporal();
    std::vector<std::unique_ptr<qx::SqliteBackend>> cajas;
    std::string a = qx::nuevoUuid();
    std::string b = qx::nuevoUuid();
    std::map<std::string, std::string> cuentas;  // e-mail → account id

    CajasDeUnArchivo() {
        qx::SqliteBackend &primera = caja();
        for (const auto &[empresa, pin] : {std::pair{a, "1234"}, {b, "2468"}}) {
            esperar(primera.insert("empresas", Json{{"id", empresa}}));
            esperar(primera.insert("config", Json{{"empresa_id", empresa}}));
            primera.actualizar(qx::Query("config").eq("empresa_id", empresa),
                               Json{{"pin_admin", qx::formatoPin(pin)}}, false);
        }
        for (const auto &[correo, empresa, rol] :
             {std::tuple{"ana@bar.es", a, "admin"}, std::tuple{"eva@bar.es", a, "encargado"},
              std::tuple{"carlos@bar.es", a, "camarero"}, std::tuple{"bea@bar.es", b, "admin"}}) {
            const std::string id = primera.crearCuenta(correo, ClaveCajas);
            cuentas[correo] = id;
            esperar(primera.insert(
                "empleados",
                Json{{"id", id}, {"empresa_id", empresa}, {"nombre", correo}, {"rol", rol}}));
        }
    }

    // A new till on the file (a program of its own), signed in as `correo` when given.
    qx::SqliteBackend &caja(const char *correo = nullptr) {
        qx::SqliteBackendOptions o;
        o.rutaBaseDatos = (carpeta + QStringLiteral("/quexal.db")).toStdString();
        o.rutaEsquema = archivoEsquema().toStdString();
        o.carpetaDatos = (carpeta + QStringLiteral("/caja%1").arg(cajas.size())).toStdString();
        o.restaurarSesion = false;
        cajas.push_back(std::make_unique<qx::SqliteBackend>(o));
        if (correo) esperar(cajas.back()->signInWithPassword(correo, ClaveCajas));
        return *cajas.back();
    }
};

// The answer of `caja` to the administrator PIN `pin` of `empresa`: "t", "f", or the lock's
// seconds and text.
QString pinAdmin(qx::SqliteBackend &caja, const std::string &empresa, const char *pin) {
    qx::EmpleadoRepository r(caja, empresa);
    try {
        return esperar(r.comprobarPinAdmin({}, QString::fromLatin1(pin))).correcto
                   ? QStringLiteral("t")
                   : QStringLiteral("f");
    } catch (const qx::PinBloqueado &e) {
        return QStringLiteral("%1 | %2").arg(e.segundos()).arg(QString::fromUtf8(e.what()));
    }
}

QString bloqueo(int segundos, const char *texto) {
    return QStringLiteral("%1 | Demasiados intentos. Espera %2.")
        .arg(segundos)
        .arg(QLatin1String(texto));
}

}  // namespace

class TestBloqueoPinCajas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Twenty wrong administrator PINs from the waiter's account: five are answered, the
    // rest refused, on his till and on another one he signs in to. The administrator's
    // own account and the manager's, on other tills, still check the PIN.
    void unaCuentaSeBloqueaASiMisma() {
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        CajasDeUnArchivo f;
        qx::SqliteBackend &delCamarero = f.caja("carlos@bar.es");
        QStringList respuestas;
        for (int i = 0; i < 20; ++i)
            respuestas << pinAdmin(delCamarero, f.a, QByteArray::number(5000 + i).constData());
        QStringList esperadas;
        for (int i = 0; i < 20; ++i)
            esperadas << (i < 5 ? QStringLiteral("f") : bloqueo(30, "30 s"));
        QCOMPARE(respuestas, esperadas);
        QCOMPARE(pinAdmin(f.caja("carlos@bar.es"), f.a, "1234"), bloqueo(30, "30 s"));
        QCOMPARE(pinAdmin(f.caja("ana@bar.es"), f.a, "1234"), QStringLiteral("t"));
        QCOMPARE(pinAdmin(f.caja("eva@bar.es"), f.a, "1234"), QStringLiteral("t"));
        QCOMPARE(pinAdmin(delCamarero, f.a, "1234"), bloqueo(30, "30 s"));
    }

    // A lock set from one till holds on another whose date is two hours ahead or behind,
    // and says the wait that is left there; it ends when that time has gone by, whatever
    // either till's date says.
    void bloqueoSinDependerDeLaFecha_data() {
        QTest::addColumn<int>("desfase");  // seconds
        QTest::newRow("dos horas adelantada") << 7200;
        QTest::newRow("dos horas atrasada") << -7200;
        QTest::newRow("una hora atrasada") << -3600;
        QTest::newRow("31 s adelantada") << 31;
        QTest::newRow("16 min adelantada") << 960;
    }
    void bloqueoSinDependerDeLaFecha() {
        QFETCH(int, desfase);
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        CajasDeUnArchivo f;
        qx::SqliteBackend &primera = f.caja("carlos@bar.es");
        qx::SqliteBackend &otra = f.caja("carlos@bar.es");
        const auto enLaOtra = [&](const char *pin) {
            reloj.fijar(reloj.now().addSecs(desfase));
            const QString r = pinAdmin(otra, f.a, pin);
            reloj.fijar(reloj.now().addSecs(-desfase));
            return r;
        };
        for (int i = 0; i < 5; ++i) QCOMPARE(pinAdmin(primera, f.a, "9999"), QStringLiteral("f"));
        QCOMPARE(enLaOtra("1234"), bloqueo(30, "30 s"));
        reloj.avanzar(std::chrono::seconds(29));
        QCOMPARE(enLaOtra("1234"), bloqueo(1, "1 s"));
        QCOMPARE(pinAdmin(primera, f.a, "1234"), bloqueo(1, "1 s"));
        reloj.avanzar(std::chrono::seconds(1));
        // The next lock (twice as long), set from the till whose date is off, holds on the
        // first one.
        QCOMPARE(enLaOtra("9999"), QStringLiteral("f"));
        QCOMPARE(pinAdmin(primera, f.a, "1234"), bloqueo(60, "1 min"));
        reloj.avanzar(std::chrono::seconds(59));
        QCOMPARE(pinAdmin(primera, f.a, "1234"), bloqueo(1, "1 s"));
        reloj.avanzar(std::chrono::seconds(1));
        QCOMPARE(enLaOtra("1234"), QStringLiteral("t"));
    }

    // Each counted wrong PIN past the free ones doubles the wait, up to 15 minutes: the
    // tenth reaches it and the ones after stay there.
    void esperaHastaElTope() {
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        CajasDeUnArchivo f;
        qx::SqliteBackend &caja = f.caja("carlos@bar.es");
        for (int i = 0; i < 4; ++i) QCOMPARE(pinAdmin(caja, f.a, "9999"), QStringLiteral("f"));
        QStringList esperas;
        for (int fallo = 5; fallo <= 12; ++fallo) {
            QCOMPARE(pinAdmin(caja, f.a, "9999"), QStringLiteral("f"));
            esperas << pinAdmin(caja, f.a, "1234");
            reloj.avanzar(
                std::chrono::seconds(esperas.back().section(QLatin1Char(' '), 0, 0).toInt()));
        }
        QCOMPARE(esperas,
                 (QStringList{bloqueo(30, "30 s"), bloqueo(60, "1 min"), bloqueo(120, "2 min"),
                              bloqueo(240, "4 min"), bloqueo(480, "8 min"), bloqueo(900, "15 min"),
                              bloqueo(900, "15 min"), bloqueo(900, "15 min")}));
    }

    // A's administrator PIN locked for the waiter leaves B's free: for B's accounts, and
    // for the waiter himself once his employee moves to B.
    void bloqueoDeUnaSolaEmpresa() {
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        CajasDeUnArchivo f;
        qx::SqliteBackend &caja = f.caja("carlos@bar.es");
        for (int i = 0; i < 5; ++i) QCOMPARE(pinAdmin(caja, f.a, "9999"), QStringLiteral("f"));
        QCOMPARE(pinAdmin(caja, f.a, "1234"), bloqueo(30, "30 s"));
        QCOMPARE(pinAdmin(f.caja("bea@bar.es"), f.b, "2468"), QStringLiteral("t"));
        caja.actualizar(qx::Query("empleados").eq("id", f.cuentas.at("carlos@bar.es")),
                        Json{{"empresa_id", f.b}}, false);
        QCOMPARE(pinAdmin(caja, f.b, "2468"), QStringLiteral("t"));
        QCOMPARE(pinAdmin(caja, f.b, "9999"), QStringLiteral("f"));
    }
};

QTEST_GUILESS_MAIN(TestBloqueoPinCajas)
#include "test_bloqueo_pin_cajas.moc"
