/*
 * Checks that creating a company leaves either a complete, usable account or nothing. The first
 * tests call crearEmpresa directly on a fresh backend and read the rows back; the later ones run
 * the command line through ejecutarOrden on a data folder and then reopen that folder to see what
 * was stored. modoAlEntrar links both halves by signing in and deriving the mode from the joined
 * employee, company and settings rows.
 */
#include "app/backend_embebido.h"
#include "app/programa.h"
#include "core/util/pin_almacenado.h"
#include "shared/models/taller.h"
#include "shared/models/tenant_config.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QDir>
#include <QTest>

#include <set>

namespace {
// The mode the program opens a company in, as the sign-in reads it.
std::string modoAlEntrar(qx::SqliteBackend &b, const std::string &email) {
    // The password is fixed here, so accounts examined through this helper must be created with
    // the same one.
    const auto sesion = qxtest::esperar(b.signInWithPassword(email, "secreta-1"));
    const qx::Json fila = qxtest::esperar(b.single(
        qx::Query("empleados", "*, empresas!inner(*, config!inner(*))").eq("id", sesion.user.id)));
    return qx::TenantConfig::fromRow(fila["empresas"]["config"], fila["empresas"]).modoApp;
}

// The tests and their data rows reuse the same address, so each needs a backend that starts
// without accounts.
std::unique_ptr<qx::SqliteBackend> backendNuevo() {
    qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
    return std::make_unique<qx::SqliteBackend>(std::move(o));
}
}  // namespace

class TestAltaEmpresa : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void laEmpresaCreadaPermiteEntrarYCargarElAdministrador() {
        auto b = backendNuevo();
        // The address goes in with spaces and capitals, and the checks below use its trimmed
        // lower-case form, so they pass only if it is normalised when stored.
        const auto creada = qx::crearEmpresa(*b, "  Ana@Bar.ES ", "secreta-1", "Bar Ana");
        QVERIFY(b->existeCuenta("ana@bar.es"));

        auto sesion = qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
        // The account and the employee share one id, which is what lets the query below find the
        // employee from the session.
        QCOMPARE(sesion.user.id, creada.usuarioId);

        // The query the sign-in runs: the employee with its company and settings.
        const qx::Json fila = qxtest::esperar(
            b->single(qx::Query("empleados", "*, empresas!inner(*, config!inner(*))")
                          .eq("id", sesion.user.id)));
        QCOMPARE(fila["rol"].get<std::string>(), std::string("admin"));
        QCOMPARE(fila["empresa_id"].get<std::string>(), creada.empresaId);
        QVERIFY(fila["empresas"].is_object());
        QCOMPARE(fila["empresas"]["nombre"].get<std::string>(), std::string("Bar Ana"));
        QVERIFY(fila["empresas"]["config"].is_object());
        QCOMPARE(fila["empresas"]["config"]["nombre_empresa"].get<std::string>(),
                 std::string("Bar Ana"));
    }

    void unCorreoRepetidoNoDejaNadaAMedias() {
        auto b = backendNuevo();
        qx::crearEmpresa(*b, "ana@bar.es", "secreta-1", "Bar Ana");
        // Differs from the first address only in capitals, so the clash must be detected
        // regardless of case.
        QVERIFY_THROWS_EXCEPTION(qx::AuthError,
                                 qx::crearEmpresa(*b, "ANA@bar.es", "otra-clave", "Otro bar"));
        // A single row shows that the refused attempt did not leave its company behind.
        const qx::Json empresas = qxtest::esperar(b->select(qx::Query("empresas")));
        QCOMPARE(empresas.size(), size_t(1));
        // An empty company name is refused as well, and the account must not survive: otherwise a
        // corrected second attempt would find the address taken.
        QVERIFY_THROWS_EXCEPTION(qx::BackendError,
                                 qx::crearEmpresa(*b, "luis@bar.es", "secreta-1", ""));
        QVERIFY(!b->existeCuenta("luis@bar.es"));
    }

    // The administrator's PIN: kept only in the hashed form that the PIN checks read;
    // anything but 4 to 6 digits leaves nothing behind.
    void pinDelAdministrador_data() {
        QTest::addColumn<QString>("pin");  // null: none given
        QTest::addColumn<bool>("valido");
        QTest::newRow("sin pin") << QString() << true;
        QTest::newRow("cuatro cifras") << "1234" << true;
        // The leading zero matters: handled as a number, this PIN would shrink to five digits and
        // fail the length check.
        QTest::newRow("seis cifras") << "098765" << true;
        QTest::newRow("tres cifras") << "123" << false;
        QTest::newRow("siete cifras") << "1234567" << false;
        QTest::newRow("con letra") << "12a4" << false;
        QTest::newRow("vacio") << "" << false;
    }
    void pinDelAdministrador() {
        QFETCH(QString, pin);
        QFETCH(bool, valido);
        auto b = backendNuevo();
        std::optional<std::string> dado;
        // Null and empty are different cases: a null QString leaves the optional unset and is
        // accepted, while the "vacio" row passes an empty string, a PIN that was given and must be
        // refused.
        if (!pin.isNull()) dado = pin.toStdString();
        if (!valido) {
            QVERIFY_THROWS_EXCEPTION(
                qx::BackendError, qx::crearEmpresa(*b, "ana@bar.es", "secreta-1", "Bar Ana", dado));
            QVERIFY(!b->existeCuenta("ana@bar.es"));
            return;
        }
        const auto creada = qx::crearEmpresa(*b, "ana@bar.es", "secreta-1", "Bar Ana", dado);
        const qx::Json fila =
            qxtest::esperar(b->single(qx::Query("empleados").eq("id", creada.usuarioId)));
        if (!dado) {
            QVERIFY(fila["pin"].is_null());
            return;
        }
        const std::string guardado = fila["pin"].get<std::string>();
        QVERIFY(!qx::esPinEnClaro(guardado));
        // The length must be recoverable from the stored form without the PIN itself: 4 for
        // "1234", 6 for "098765".
        QCOMPARE(qx::longitudPin(guardado), int(dado->size()));
        QVERIFY(qx::verificarPin(guardado, *dado).correcto);
        // A wrong PIN for both valid rows, so a check that accepted anything would fail here.
        QVERIFY(!qx::verificarPin(guardado, "0000").correcto);
    }

    // The command line makes a company of each kind of business: the program opens it in
    // that kind's mode (a workshop in the workshop's); an unknown kind makes nothing.
    void crearEmpresaDeCadaTipo_data() {
        QTest::addColumn<QStringList>("tipo");  // the arguments that name it
        // The expected result of ejecutarOrden: 0 when the company is made, 2 for an unknown kind.
        // In that last row the mode stays empty because it is not compared.
        QTest::addColumn<int>("salida");
        QTest::addColumn<QString>("modo");
        QTest::newRow("sin tipo") << QStringList{} << 0 << "qxtpv";
        QTest::newRow("tienda") << QStringList{"--tipo=tienda"} << 0 << "qxtpv";
        QTest::newRow("bar") << QStringList{"--tipo", "bar"} << 0 << "qxtpv";
        QTest::newRow("taller") << QStringList{"--tipo=taller"} << 0 << "qxtaller";
        // Covers two things at once: the option placed after the optional PIN, and a kind written
        // with a capital.
        QTest::newRow("taller tras el pin")
            << QStringList{"1234", "--tipo=Taller"} << 0 << "qxtaller";
        QTest::newRow("facturacion") << QStringList{"--tipo=facturación"} << 0 << "qxfacturacion";
        QTest::newRow("desconocido") << QStringList{"--tipo=peluqueria"} << 2 << "";
    }
    void crearEmpresaDeCadaTipo() {
        QFETCH(QStringList, tipo);
        QFETCH(int, salida);
        QFETCH(QString, modo);
        // Set before the command runs, because the command and the backend opened afterwards must
        // work on the same folder. The rows repeat one address, so the folder must not hold data
        // from an earlier row.
        qputenv("QUEXAL_DATA_DIR", QDir(qxtest::carpetaTemporal()).filePath("datos").toUtf8());
        // The list starts with the program's name, as argv does; the row's extra arguments follow
        // the company's name.
        const QStringList args =
            QStringList{"quexal", "crear-empresa", "ana@negocio.es", "secreta-1", "Negocio Ana"} +
            tipo;
        QCOMPARE(qx::ejecutarOrden(args), salida);
        auto b = qx::abrirBackendEmbebido(false);
        // Checks both directions: the account exists after exit 0 and is absent after exit 2.
        QCOMPARE(b->existeCuenta("ana@negocio.es"), salida == 0);
        if (salida == 0) QCOMPARE(QString::fromStdString(modoAlEntrar(*b, "ana@negocio.es")), modo);
    }

    // The workshop demo as scripts/crear-demo.sh makes it (QUEXAL_DEMO=taller): a
    // workshop company, with repairs and orders in several states.
    void demoDeTaller() {
        qputenv("QUEXAL_DATA_DIR", QDir(qxtest::carpetaTemporal()).filePath("datos").toUtf8());
        QCOMPARE(qx::ejecutarOrden({"quexal", "crear-demo-taller", "taller@quexal.local",
                                    "secreta-1", "Taller Demo", "1234"}),
                 0);
        auto b = qx::abrirBackendEmbebido(false);
        QCOMPARE(modoAlEntrar(*b, "taller@quexal.local"), std::string("qxtaller"));
        std::set<std::string> estados;
        int activas = 0;
        for (const qx::Json &f : qxtest::esperar(b->select(qx::Query("reparaciones")))) {
            const qx::Reparacion r = qx::Reparacion::fromRow(f);
            estados.insert(qx::infoEstado(r.estado).dbKey);
            // Adds 1 for an active repair and 0 otherwise.
            activas += r.activa();
            QVERIFY(r.numeroReparacion && r.clienteId);
        }
        // The set counts distinct states, so four active repairs all in one state would give 1 and
        // 4 and fail. The message shows just the number of states.
        QVERIFY2(estados.size() >= 4 && activas >= 4, qPrintable(QString::number(estados.size())));
        std::set<std::string> pedidos;
        for (const qx::Json &f : qxtest::esperar(b->select(qx::Query("pedidos_citas"))))
            pedidos.insert(qx::infoEstado(qx::PedidoCita::fromRow(f).estado).dbKey);
        QVERIFY(pedidos.size() >= 2);
    }
};

// Runs on a QCoreApplication, so no display is needed; a test that creates widgets could not be
// added here without changing this macro.
QTEST_GUILESS_MAIN(TestAltaEmpresa)
#include "test_alta_empresa.moc"
