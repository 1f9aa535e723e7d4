// The gallery of the session pages: the company-less page in the light and the dark
// look, saved as PNG files under the build folder's galeria/.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/fuentes.h"
#include "features/auth/registro_empresa_screen.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/entorno_app.h"
#include "support/galeria.h"
#include "support/soporte.h"

#include <QDir>
#include <QTest>

using namespace qx;

// Photographs the page of an account without a company, once per look, with the page shown as a
// window of its own instead of inside the application. The theme is applied before the page is
// built, and the light one is put back at the end because it is shared by the whole program.
class TestGaleriaSesion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { registrarFuentes(); }

    void cuentaSinEmpresa_data() { qxtest::filasTemas(); }
    void cuentaSinEmpresa() {
        QFETCH(bool, oscuro);
        QXTheme::segun(oscuro).aplicar();
        SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        // The backend, the preferences and the service are locals in this order, so the page is
        // destroyed first and the objects it was built on after it.
        SqliteBackend backend(std::move(o));
        PreferenciasMemoria prefs;
        AuthService auth(backend, prefs, CuentaSoporte{});
        RegistroEmpresaScreen pagina(auth, QStringLiteral("https://alta.quexal.example/"));
        pagina.resize(900, 600);
        pagina.setAutoFillBackground(true);
        pagina.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pagina));
        QTest::qWait(100);
        const QImage img = qxtest::fotoLegible(&pagina);
        QVERIFY(qxtest::guardarEnGaleria(img, QStringLiteral("sesion_cuenta_sin_empresa"), oscuro));
        QXTheme::light().aplicar();
    }
};

QTEST_MAIN(TestGaleriaSesion)
#include "support/textos_que_caben.h"
#include "test_galeria_sesion.moc"
