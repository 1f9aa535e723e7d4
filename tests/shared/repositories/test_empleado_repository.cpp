// The PINs of one company. Where the backend has no PIN procedures (a hosted database
// not yet updated), the device checks: an employee's PIN still in plain digits is
// rewritten in its stored form at its first match, only on that company's row; the
// administrator PIN likewise in the company's config row. Where it has them, its answer
// holds, and its count of wrong PINs locks the check for a while.

#include "support/dos_empresas.h"

#include "core/platform/clock.h"
#include "core/util/hash.h"
#include "core/util/pin_almacenado.h"
#include "shared/repositories/empleado_repository.h"

#include <QTest>

using namespace qxtest;
using qx::Json;

namespace {

const std::string EMPLEADO = "e0000000-0000-4000-8000-0000000000a1";

std::string pinDe(DosEmpresas &d, const char *tabla, const std::string &columna,
                  const std::string &valor, const char *campo) {
    const Json f = d.fila(tabla, columna, valor);
    return f.is_object() && f.at(campo).is_string() ? f.at(campo).get<std::string>()
                                                    : std::string("<sin PIN>");
}

// The backend answers as a hosted database without the PIN procedures.
void sinProcedimientosDePin(DosEmpresas &d) {
    for (const char *rpc : {"comprobar_pin_empleado", "comprobar_pin_admin"})
        d.backend.fallos().fallarSiguientes(
            rpc, 1000, qx::BackendError(qx::codigos::funcionDesconocida, "no existe"));
}

}  // namespace

class TestEmpleadoRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An employee of A; the repository of `repo` checks a typed PIN against the record
    // as read. Only A's repository, on a match of a plain PIN, rewrites the row.
    void comprobarPin_data() {
        QTest::addColumn<QString>("repo");        // "A", "B", "" (no company)
        QTest::addColumn<QString>("almacenado");  // "hash:NNNN" for the stored form of NNNN
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<bool>("correcto");
        QTest::addColumn<bool>("reescrito");
        QTest::newRow("A, en claro, acierta") << "A"
                                              << "5678"
                                              << "5678" << true << true;
        QTest::newRow("A, en claro, falla") << "A"
                                            << "5678"
                                            << "0000" << false << false;
        QTest::newRow("A, ya guardado") << "A"
                                        << "hash:5678"
                                        << "5678" << true << false;
        QTest::newRow("B no reescribe el PIN de A") << "B"
                                                    << "5678"
                                                    << "5678" << true << false;
        QTest::newRow("sin empresa no escribe") << ""
                                                << "5678"
                                                << "5678" << true << false;
        QTest::newRow("sin PIN nada acierta") << "A"
                                              << ""
                                              << "" << false << false;
    }
    void comprobarPin() {
        QFETCH(QString, repo);
        QFETCH(QString, almacenado);
        QFETCH(QString, tecleado);
        QFETCH(bool, correcto);
        QFETCH(bool, reescrito);
        DosEmpresas d;
        sinProcedimientosDePin(d);
        const std::string guardado = almacenado.startsWith(QLatin1String("hash:"))
                                         ? qx::formatoPin(almacenado.mid(5).toStdString())
                                         : almacenado.toStdString();
        esperar(d.backend.insert("empleados", Json{{"id", EMPLEADO},
                                                   {"empresa_id", d.a},
                                                   {"nombre", "Luis"},
                                                   {"rol", "encargado"},
                                                   {"activo", true},
                                                   {"pin", guardado}}));
        qx::QXUser empleado = qx::QXUser::fromRow(d.fila("empleados", "id", EMPLEADO));

        qx::EmpleadoRepository r(d.backend, d.empresa(repo));
        QCOMPARE(esperar(r.comprobarPin(empleado, tecleado)), correcto);
        if (reescrito) {
            QTRY_VERIFY(pinDe(d, "empleados", "id", EMPLEADO, "pin") != guardado);
            const std::string nuevo = pinDe(d, "empleados", "id", EMPLEADO, "pin");
            QVERIFY(!qx::esPinEnClaro(nuevo));
            QVERIFY(qx::verificarPin(nuevo, tecleado.toStdString()).correcto);
        } else {
            QTest::qWait(50);  // a rewrite would have landed by now
            QCOMPARE(pinDe(d, "empleados", "id", EMPLEADO, "pin"), guardado);
        }
    }

    // guardarPin writes only on the row of the repository's company.
    void guardarPinPorEmpresa_data() {
        QTest::addColumn<QString>("repo");
        QTest::addColumn<bool>("escrito");
        QTest::newRow("A") << "A" << true;
        QTest::newRow("B") << "B" << false;
        QTest::newRow("sin empresa") << "" << false;
    }
    void guardarPinPorEmpresa() {
        QFETCH(QString, repo);
        QFETCH(bool, escrito);
        DosEmpresas d;
        esperar(d.backend.insert(
            "empleados",
            Json{{"id", EMPLEADO}, {"empresa_id", d.a}, {"nombre", "Luis"}, {"pin", "1111"}}));
        qx::EmpleadoRepository r(d.backend, d.empresa(repo));
        esperar(r.guardarPin(EMPLEADO, "2222"));
        const std::string pin = pinDe(d, "empleados", "id", EMPLEADO, "pin");
        QCOMPARE(qx::verificarPin(pin, "2222").correcto, escrito);
        QCOMPARE(pin == "1111", !escrito);
    }

    // The administrator PIN: a plain one that matches is stored in the config row of the
    // repository's company only, and its stored form is answered; the other company's
    // row keeps its own.
    void pinAdmin_data() {
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QString>("almacenado");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<bool>("correcto");
        QTest::addColumn<bool>("guardado");
        QTest::newRow("en claro, acierta") << "A"
                                           << "1234"
                                           << "1234" << true << true;
        QTest::newRow("en claro, falla") << "A"
                                         << "1234"
                                         << "4321" << false << false;
        QTest::newRow("ya guardado") << "A"
                                     << "hash:1234"
                                     << "1234" << true << false;
        QTest::newRow("sin empresa") << ""
                                     << "1234"
                                     << "1234" << true << false;
    }
    void pinAdmin() {
        QFETCH(QString, repo);
        QFETCH(QString, almacenado);
        QFETCH(QString, tecleado);
        QFETCH(bool, correcto);
        QFETCH(bool, guardado);
        DosEmpresas d;
        sinProcedimientosDePin(d);
        const std::string pinA = almacenado.startsWith(QLatin1String("hash:"))
                                     ? qx::formatoPin(almacenado.mid(5).toStdString())
                                     : almacenado.toStdString();
        d.backend.actualizar(qx::Query("config").eq("empresa_id", d.a), Json{{"pin_admin", pinA}},
                             false);
        d.backend.actualizar(qx::Query("config").eq("empresa_id", d.b), Json{{"pin_admin", "9999"}},
                             false);

        qx::EmpleadoRepository r(d.backend, d.empresa(repo));
        const auto res = esperar(r.comprobarPinAdmin(pinA, tecleado));
        QCOMPARE(res.correcto, correcto);
        QCOMPARE(res.guardado.has_value(), guardado);
        const std::string enA = pinDe(d, "config", "empresa_id", d.a, "pin_admin");
        if (guardado) {
            QCOMPARE(enA, *res.guardado);
            QVERIFY(qx::verificarPin(enA, tecleado.toStdString()).correcto);
            QVERIFY(!qx::esPinEnClaro(enA));
        } else {
            QCOMPARE(enA, pinA);
        }
        QCOMPARE(pinDe(d, "config", "empresa_id", d.b, "pin_admin"), std::string("9999"));
    }

    // Where the backend checks PINs itself (the hosted server's procedures), its answer
    // is the check's, whatever the device holds, and the device writes nothing; the
    // procedure gets the employee and the typed PIN.
    void pinComprobadoEnServidor_data() {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<bool>("correcto");
        QTest::newRow("el servidor acierta") << "9999" << true;
        QTest::newRow("el servidor falla aunque el equipo acertaría") << "5678" << false;
    }
    void pinComprobadoEnServidor() {
        QFETCH(QString, tecleado);
        QFETCH(bool, correcto);
        DosEmpresas d;
        esperar(d.backend.insert("empleados", Json{{"id", EMPLEADO},
                                                   {"empresa_id", d.a},
                                                   {"nombre", "Luis"},
                                                   {"rol", "encargado"},
                                                   {"pin", "5678"}}));
        Json llamadas = Json::array();
        auto servidor = [&llamadas](const char *nombre) {
            return [&llamadas, nombre](qx::SqliteBackend &, const Json &p, const std::string &) {
                llamadas.push_back(Json{{"rpc", nombre}, {"params", p}});
                return Json(p.value("p_pin", std::string()) == "9999");
            };
        };
        d.backend.registrarRpc("comprobar_pin_empleado", servidor("empleado"));
        d.backend.registrarRpc("comprobar_pin_admin", servidor("admin"));
        const qx::QXUser empleado = qx::QXUser::fromRow(d.fila("empleados", "id", EMPLEADO));
        qx::EmpleadoRepository r(d.backend, d.a);
        QCOMPARE(esperar(r.comprobarPin(empleado, tecleado)), correcto);
        const auto admin = esperar(r.comprobarPinAdmin("5678", tecleado));
        QCOMPARE(admin.correcto, correcto);
        QVERIFY(!admin.guardado);
        QTest::qWait(50);  // a rewrite by the device would have landed by now
        QCOMPARE(pinDe(d, "empleados", "id", EMPLEADO, "pin"), std::string("5678"));
        const Json esperadas = Json::array(
            {Json{{"rpc", "empleado"},
                  {"params", Json{{"p_empleado_id", EMPLEADO}, {"p_pin", tecleado.toStdString()}}}},
             Json{{"rpc", "admin"}, {"params", Json{{"p_pin", tecleado.toStdString()}}}}});
        QCOMPARE(QString::fromStdString(llamadas.dump()), QString::fromStdString(esperadas.dump()));
    }

    // A waiter's account guessing a PIN through the embedded backend's procedures: a PIN
    // of another length is no guess; five wrong ones are answered, and then every try
    // (the right PIN too) is refused with the wait, 30 s, until it has passed. The right
    // PIN then works and clears the count; a key that fails again waits twice as long.
    void intentosAcotados_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("PIN de administrador") << true;
        QTest::newRow("PIN de empleado") << false;
    }
    void intentosAcotados() {
        QFETCH(bool, admin);
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        DosEmpresas d;
        const std::string uid = d.backend.crearCuenta("camarero@bar.es", "secreto-largo");
        esperar(d.backend.insert(
            "empleados",
            Json{{"id", uid}, {"empresa_id", d.a}, {"nombre", "Carlos"}, {"rol", "camarero"}}));
        esperar(d.backend.insert("empleados", Json{{"id", EMPLEADO},
                                                   {"empresa_id", d.a},
                                                   {"nombre", "Jefa"},
                                                   {"rol", "admin"},
                                                   {"pin", qx::formatoPin("1234")}}));
        d.backend.actualizar(qx::Query("config").eq("empresa_id", d.a),
                             Json{{"pin_admin", qx::formatoPin("1234")}}, false);
        esperar(d.backend.signInWithPassword("camarero@bar.es", "secreto-largo"));
        const qx::QXUser jefa = qx::QXUser::fromRow(d.fila("empleados", "id", EMPLEADO));
        qx::EmpleadoRepository r(d.backend, d.a);
        // "t", "f", or the lock's seconds and text.
        const auto intentar = [&](const char *pin) -> QString {
            const QString tecleado = QString::fromLatin1(pin);
            try {
                const bool ok = admin ? esperar(r.comprobarPinAdmin({}, tecleado)).correcto
                                      : esperar(r.comprobarPin(jefa, tecleado));
                return ok ? QStringLiteral("t") : QStringLiteral("f");
            } catch (const qx::PinBloqueado &e) {
                return QStringLiteral("%1 | %2").arg(e.segundos()).arg(QString::fromUtf8(e.what()));
            }
        };
        QCOMPARE(intentar("12345"), QStringLiteral("f"));
        QStringList respuestas;
        for (int i = 0; i < 20; ++i)
            respuestas << intentar(QByteArray::number(5000 + i).constData());
        QStringList esperadas;
        for (int i = 0; i < 20; ++i)
            esperadas << (i < 5 ? QStringLiteral("f")
                                : QStringLiteral("30 | Demasiados intentos. Espera 30 s."));
        QCOMPARE(respuestas, esperadas);
        reloj.avanzar(std::chrono::seconds(29));
        QCOMPARE(intentar("1234"), QStringLiteral("1 | Demasiados intentos. Espera 1 s."));
        reloj.avanzar(std::chrono::seconds(1));
        QCOMPARE(intentar("1234"), QStringLiteral("t"));
        for (int i = 0; i < 5; ++i) QCOMPARE(intentar("9999"), QStringLiteral("f"));
        reloj.avanzar(std::chrono::seconds(30));
        QCOMPARE(intentar("9999"), QStringLiteral("f"));
        QCOMPARE(intentar("1234"), QStringLiteral("60 | Demasiados intentos. Espera 1 min."));
    }

    // An older stored form (one SHA-256) loses its weakness at the first check through
    // the embedded backend, a wrong PIN included: it is wrapped in the derivation (still
    // the same PIN), and the right PIN then leaves the usual derived form.
    void formaAntiguaMejoradaSinAcertar() {
        DosEmpresas d;
        const std::string uid = d.backend.crearCuenta("caja@bar.es", "secreto-largo");
        const std::string antigua = "4$abcd$" + qx::sha256Hex("abcd1234");
        esperar(d.backend.insert("empleados", Json{{"id", uid},
                                                   {"empresa_id", d.a},
                                                   {"nombre", "Ana"},
                                                   {"rol", "admin"},
                                                   {"pin", antigua}}));
        esperar(d.backend.signInWithPassword("caja@bar.es", "secreto-largo"));
        const qx::QXUser ana = qx::QXUser::fromRow(d.fila("empleados", "id", uid));
        qx::EmpleadoRepository r(d.backend, d.a);
        QVERIFY(!esperar(r.comprobarPin(ana, QStringLiteral("4321"))));
        const std::string envuelta = pinDe(d, "empleados", "id", uid, "pin");
        QVERIFY(QString::fromStdString(envuelta).startsWith(
            QStringLiteral("pbkdf2_sha256_sha256$60000$4$")));
        QVERIFY(
            !QString::fromStdString(envuelta).contains(QString::fromStdString(antigua.substr(7))));
        QVERIFY(esperar(r.comprobarPin(ana, QStringLiteral("1234"))));
        QVERIFY(QString::fromStdString(pinDe(d, "empleados", "id", uid, "pin"))
                    .startsWith(QStringLiteral("pbkdf2_sha256$60000$4$")));
    }

    // A failed rewrite of the administrator PIN is no failed check: the PIN was right.
    void pinAdminConEscrituraFallida() {
        DosEmpresas d;
        sinProcedimientosDePin(d);
        d.backend.fallos().fallarSiguientes("config", 1);
        qx::EmpleadoRepository r(d.backend, d.a);
        const auto res = esperar(r.comprobarPinAdmin("1234", QStringLiteral("1234")));
        QVERIFY(res.correcto);
        QVERIFY(!res.guardado);
    }
};

QTEST_GUILESS_MAIN(TestEmpleadoRepository)
#include "test_empleado_repository.moc"
