#include "core/backend/sqlite/alta_empresa.h"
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
            b->single(qx::Query("empleados", "*, empresas!inner(*, config!inner(*))").eq("id", sesion.user.id)));
        QCOMPARE(fila["rol"].get<std::string>(), std::string("admin"));
        QCOMPARE(fila["empresa_id"].get<std::string>(), creada.empresaId);
        QVERIFY(fila["empresas"].is_object());
        QCOMPARE(fila["empresas"]["nombre"].get<std::string>(), std::string("Bar Ana"));
        QVERIFY(fila["empresas"]["config"].is_object());
        QCOMPARE(fila["empresas"]["config"]["nombre_empresa"].get<std::string>(), std::string("Bar Ana"));
    }

    void unCorreoRepetidoNoDejaNadaAMedias() {
        auto b = backendNuevo();
        qx::crearEmpresa(*b, "ana@bar.es", "secreta-1", "Bar Ana");
        QVERIFY_THROWS_EXCEPTION(qx::AuthError, qx::crearEmpresa(*b, "ANA@bar.es", "otra-clave", "Otro bar"));
        const qx::Json empresas = qxtest::esperar(b->select(qx::Query("empresas")));
        QCOMPARE(empresas.size(), size_t(1));
        QVERIFY_THROWS_EXCEPTION(qx::BackendError, qx::crearEmpresa(*b, "luis@bar.es", "secreta-1", ""));
        QVERIFY(!b->existeCuenta("luis@bar.es"));
    }
};

QTEST_GUILESS_MAIN(TestAltaEmpresa)
#include "test_alta_empresa.moc"
