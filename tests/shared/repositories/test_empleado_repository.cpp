// The PINs of one company: an employee's PIN still in plain digits is rewritten in its
// stored form at its first match, only on that company's row; the administrator PIN
// likewise in the company's config row.

#include "support/dos_empresas.h"

#include "shared/models/pin_almacenado.h"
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

    // A failed rewrite of the administrator PIN is no failed check: the PIN was right.
    void pinAdminConEscrituraFallida() {
        DosEmpresas d;
        d.backend.fallos().fallarSiguientes("config", 1);
        qx::EmpleadoRepository r(d.backend, d.a);
        const auto res = esperar(r.comprobarPinAdmin("1234", QStringLiteral("1234")));
        QVERIFY(res.correcto);
        QVERIFY(!res.guardado);
    }
};

QTEST_GUILESS_MAIN(TestEmpleadoRepository)
#include "test_empleado_repository.moc"
