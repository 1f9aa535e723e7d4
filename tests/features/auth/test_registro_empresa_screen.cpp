// The company-less page: its texts, the registration host, and the button that signs
// the account out.

#include "core/backend/sqlite/sqlite_backend.h"
#include "features/auth/registro_empresa_screen.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QLabel>
#include <QTest>

using namespace qx;

// Runs the page against an in-memory backend with a real sign-in, so the button's effect is read
// from the backend's session and not from the page. The host extraction is checked apart, as a
// static call fed by a data table.
class TestRegistroEmpresaScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostDe_data() {
        QTest::addColumn<QString>("web");
        QTest::addColumn<QString>("host");
        QTest::newRow("dirección") << "https://www.quexal.example/alta?x=1"
                                   << "www.quexal.example";
        // With no scheme, QUrl alone would parse this text as a path and give an empty host.
        QTest::newRow("host suelto") << "quexal.example"
                                     << "quexal.example";
        QTest::newRow("vacía") << ""
                               << "";
    }
    void hostDe() {
        QFETCH(QString, web);
        QFETCH(QString, host);
        QCOMPARE(RegistroEmpresaScreen::hostDe(web), host);
    }

    void textosYCierreDeSesion() {
        SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        SqliteBackend backend(std::move(o));
        backend.crearCuenta("nuevo@ejemplo.es", "secreto123");
        // A session must exist before the click, or the final check would pass without the button
        // doing anything.
        qxtest::esperar(backend.signInWithPassword("nuevo@ejemplo.es", "secreto123"));
        PreferenciasMemoria prefs;
        AuthService auth(backend, prefs, CuentaSoporte{});
        RegistroEmpresaScreen pagina(auth, QStringLiteral("https://alta.quexal.example/"));
        // Labels are found by object name; renaming one makes findChild return null and the test
        // crash.
        QCOMPARE(pagina.findChild<QLabel *>("titulo")->text(),
                 QStringLiteral("Cuenta no configurada"));
        QCOMPARE(pagina.findChild<QLabel *>("mensaje")->text(),
                 QStringLiteral("Esta cuenta no tiene una empresa asignada.\n"
                                "Regístrate en alta.quexal.example o contacta con soporte."));
        QCOMPARE(pagina.botonVolver()->text(), QStringLiteral("Volver al inicio de sesión"));
        QTest::mouseClick(pagina.botonVolver(), Qt::LeftButton);
        // Polls while running the event loop, so sign-out may finish after the click returns.
        QTRY_VERIFY(!backend.currentSession());
    }
};

QTEST_MAIN(TestRegistroEmpresaScreen)
#include "test_registro_empresa_screen.moc"
