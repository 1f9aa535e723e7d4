// The gallery of the home screen: the whole page (workshop mode, administrator, three
// products short of stock) in the light and the dark look, the closed-till dialog and
// the device registration prompt, saved as PNG files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/home/entorno_home.h"
#include "features/home/home_screen.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/galeria.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace qx;

namespace {}  // namespace

// Each test signs in, chooses a role and only then builds the screen, so the session is ready when
// the page first reads it. The screen is a local of the test and is destroyed before `cleanup`
// releases the environment whose context it uses.
class TestGaleriaHome : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoHome> e_;

    // Applies the theme before the screen exists, so its widgets are created in the right look.
    // The update check and the opening of the till are replaced by hooks that do nothing.
    std::unique_ptr<HomeScreen> home(bool oscuro, bool cargado = true) {
        QXTheme::segun(oscuro).aplicar();
        e_->sesion().themeMode = oscuro;
        GanchosHome g;
        g.comprobarActualizacion = [](QWidget *) -> QCoro::Task<void> { co_return; };
        g.abrirCaja = [](QWidget *) {};
        auto h = std::make_unique<HomeScreen>(e_->contexto(), g);
        h->resize(1100, 720);
        h->show();
        (void)cargado;
        return h;
    }

private Q_SLOTS:
    void initTestCase() { registrarFuentes(); }
    void init() {
        e_ = std::make_unique<qxtest::EntornoHome>();
        // The last two numbers decide the stock alert: 2 against 6, 1 against 3 and 0 against 4
        // fall short, while 20 against 4 does not. That gives the count of 3 the tests wait for.
        e_->producto("Aceite de oliva 1 L", true, 2, 6);
        e_->producto("Filtro de aire", true, 1, 3);
        e_->producto("Pastillas de freno", true, 0, 4);
        e_->producto("Bujías", true, 20, 4);
    }
    void cleanup() {
        e_.reset();
        // Puts the light look back so that a dark row doesn't leave its theme to the next test.
        QXTheme::light().aplicar();
    }

    void pantallaInicio_data() { qxtest::filasTemas(); }
    void pantallaInicio() {
        QFETCH(bool, oscuro);
        e_->entrar(true, "qxtaller");
        TenantConfig c = e_->config("qxtaller");
        c.nombreEmpresa = "Talleres Ana";
        c.moduloControlHorario = true;
        e_->sesion().tenantConfig = c;
        e_->elegir(UserRole::admin);
        auto h = home(oscuro);
        QVERIFY(QTest::qWaitForWindowExposed(h.get()));
        // The alert arrives after the window is shown, so the count is polled. The LL suffix is
        // there because the comparison needs both sides to have the same type.
        QTRY_COMPARE(h->banner()->alerta().cantidad, 3LL);
        QTest::qWait(100);
        QVERIFY(
            qxtest::guardarEnGaleria(qxtest::fotoLegible(h.get()),
                                     QStringLiteral("home_taller") + qxtest::sufijoTema(oscuro)));
    }

    void pantallaInicioTpv_data() { pantallaInicio_data(); }
    void pantallaInicioTpv() {
        QFETCH(bool, oscuro);
        e_->entrar(true, "qxtpv");
        e_->elegir(std::nullopt);
        auto h = home(oscuro);
        QVERIFY(QTest::qWaitForWindowExposed(h.get()));
        QTRY_COMPARE(h->banner()->alerta().cantidad, 3LL);
        QTest::qWait(100);
        // Calls the card's action directly. The dialog is looked up straight afterwards without
        // waiting, so it must already exist when this call returns.
        h->rejilla()->cardTPV();
        auto *d = h->findChild<QDialog *>(QStringLiteral("dialogoCajaRequerida"));
        QVERIFY(d);
        QTest::qWait(50);
        QVERIFY(qxtest::guardarEnGaleria(qxtest::fotoConDialogos(h.get(), {d}),
                                         QStringLiteral("home_tpv_caja_cerrada") +
                                             qxtest::sufijoTema(oscuro)));
    }

    void registroDispositivo_data() { pantallaInicio_data(); }
    void registroDispositivo() {
        QFETCH(bool, oscuro);
        e_->entrar(false, "qxtpv");
        e_->elegir(UserRole::admin);
        auto h = home(oscuro);
        QVERIFY(QTest::qWaitForWindowExposed(h.get()));
        // Set only once the window is exposed; the registration prompt is then awaited, as it may
        // take some turns of the event loop to appear.
        e_->sesion().dispositivoCargado = true;
        QTRY_VERIFY(h->dialogoRegistro() && h->dialogoRegistro()->isVisible());
        QTest::qWait(100);
        QVERIFY(qxtest::guardarEnGaleria(qxtest::fotoConDialogos(h.get(), {h->dialogoRegistro()}),
                                         QStringLiteral("home_registro_equipo") +
                                             qxtest::sufijoTema(oscuro)));
        // Typed as real key presses, so the dialog reacts as it would to a user before the second
        // picture, which shows the dialog alone.
        QTest::keyClicks(h->dialogoRegistro()->campoNombre(), QStringLiteral("PC caja"));
        QTest::qWait(50);
        QVERIFY(qxtest::guardarEnGaleria(qxtest::fotoLegible(h->dialogoRegistro()),
                                         QStringLiteral("home_registro_equipo_con_nombre") +
                                             qxtest::sufijoTema(oscuro)));
    }
};

QTEST_MAIN(TestGaleriaHome)
#include "support/textos_que_caben.h"
#include "test_galeria_home.moc"
