#include "shared/models/pin_almacenado.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QTest>

namespace {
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
        const auto creada = qx::crearEmpresa(*b, "  Ana@Bar.ES ", "secreta-1", "Bar Ana");
        QVERIFY(b->existeCuenta("ana@bar.es"));

        auto sesion = qxtest::esperar(b->signInWithPassword("ana@bar.es", "secreta-1"));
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
        QVERIFY_THROWS_EXCEPTION(qx::AuthError,
                                 qx::crearEmpresa(*b, "ANA@bar.es", "otra-clave", "Otro bar"));
        const qx::Json empresas = qxtest::esperar(b->select(qx::Query("empresas")));
        QCOMPARE(empresas.size(), size_t(1));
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
        QCOMPARE(qx::longitudPin(guardado), int(dado->size()));
        QVERIFY(qx::verificarPin(guardado, *dado).correcto);
        QVERIFY(!qx::verificarPin(guardado, "0000").correcto);
    }
};

QTEST_GUILESS_MAIN(TestAltaEmpresa)
#include "test_alta_empresa.moc"
