// The gallery of the sign-in page: the form (light, and dark with its error box), the
// saved-company cards as a grid and as wrapped rows, and the role and PIN dialogs,
// saved as PNG files under the build folder's galeria/.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/fuentes.h"
#include "features/auth/dialog_crear_pin.h"
#include "features/auth/dialog_tipo_dispositivo.h"
#include "features/auth/dialogos_acceso.h"
#include "features/auth/login_screen.h"
#include "shared/services/alta_empresa.h"
#include "shared/services/device_accounts_service.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/entorno_app.h"
#include "support/galeria.h"
#include "support/soporte.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace qx;

// Each test drives the whole program up to its sign-in page and photographs it. init gives every
// run a fresh in-memory backend with one company, and empty preferences. A test then fills the
// preferences if it needs saved companies, and calls abrir, which builds the program on both and
// waits for the page to finish loading. That order matters, because the cards come from what the
// preferences hold when the program starts. cleanup takes everything down again and puts back the
// light look.
class TestGaleriaAcceso : public QObject {
    Q_OBJECT

    std::unique_ptr<SqliteBackend> backend_;
    std::unique_ptr<PreferenciasMemoria> prefs_;
    // Declared last because it is built on the two above: members are destroyed in reverse order,
    // so the program goes before them.
    std::unique_ptr<QuexalApp> app_;

    void abrir(bool oscuro) {
        // The look goes on before any window exists, so the pages are built with it; the session's
        // own flag is set to match once the program has started.
        QXTheme::segun(oscuro).aplicar();
        app_ = std::make_unique<QuexalApp>(*backend_, *prefs_, AjustesArranque{});
        app_->iniciar();
        app_->sesion().themeMode = oscuro;
        app_->ventana().resize(1000, 700);
        app_->ventana().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app_->ventana()));
        // pagina() is null until the router shows the sign-in page, so it is tested first and
        // asked again on each try.
        QTRY_VERIFY(pagina() && !pagina()->cargando());
        QTest::qWait(200);
    }
    LoginScreen *pagina() const {
        return qobject_cast<LoginScreen *>(app_->router().paginaActual());
    }
    // Must run before abrir. It saves three accounts that share a company id and differ in email,
    // name, role and logo: a short name, a long one with a logo, and one starting with a
    // lower-case ñ.
    void recordarCuentas() {
        const QString logo = QDir(qxtest::carpetaTemporal()).filePath("logo_taller.png");
        QImage img(120, 120, QImage::Format_ARGB32);
        img.fill(QColor(0x20, 0x4f, 0x8c));
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf2, 0xc1, 0x4e));
        // A centred disc: 25 px of margin on each side plus 70 px of circle make the 120 px of the
        // image.
        p.drawEllipse(QRect(25, 25, 70, 70));
        // The painter has to let go of the image before it is saved.
        p.end();
        QVERIFY(img.save(logo));
        struct D {
            const char *email, *nombre;
            RolDispositivo rol;
            std::optional<std::string> logo;
        };
        const std::vector<D> ds{
            {"ana@bar.es", "Bar Ana", RolDispositivo::tpv, std::nullopt},
            {"taller@luis.es", "Talleres Luis Hermanos y Asociados del Norte",
             RolDispositivo::gestion, QUrl::fromLocalFile(logo).toString().toStdString()},
            {"terraza@sol.es", "ñandú terraza", RolDispositivo::comandero, std::nullopt},
        };
        DeviceAccountsService s(*prefs_);
        for (const auto &d : ds) {
            CuentaGuardada c;
            c.email = d.email;
            c.empresaId = "e";
            c.nombreEmpresa = d.nombre;
            c.logoUrl = d.logo;
            c.rol = d.rol;
            qxtest::esperar(s.guardarCuenta(c, "x"));
        }
    }
    void guardar(QWidget *w, const QString &nombre) {
        const QImage img = qxtest::fotoLegible(w);
        QVERIFY(qxtest::guardarEnGaleria(img, nombre));
    }

private Q_SLOTS:
    void init() {
        registrarFuentes();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.0"));
        SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        backend_ = std::make_unique<SqliteBackend>(std::move(o));
        prefs_ = std::make_unique<PreferenciasMemoria>();
        // The error picture signs in with this email and another password, so the attempt is
        // refused.
        crearEmpresa(*backend_, "ana@bar.es", "secreto123", "Bar Ana");
    }
    void cleanup() {
        // The program goes first, while the backend and preferences it was built on still exist.
        app_.reset();
        backend_.reset();
        prefs_.reset();
        QXTheme::light().aplicar();
    }

    void formulario_data() { qxtest::filasTemas(); }
    void formulario() {
        QFETCH(bool, oscuro);
        abrir(oscuro);
        if (oscuro) {
            // With an error in its box and the remember box ticked.
            pagina()->campoEmail()->setText(QStringLiteral("ana@bar.es"));
            pagina()->campoPassword()->setText(QStringLiteral("mala"));
            auto *fila = pagina()->findChild<QWidget *>("filaRecordar");
            // Clicks near the left end of the row, halfway down, as a user would, instead of
            // setting the state directly.
            QTest::mouseClick(fila, Qt::LeftButton, {}, QPoint(10, fila->height() / 2));
            pagina()->login();
            // The refusal comes back through the event loop, so the error is waited for before the
            // picture.
            QTRY_VERIFY(pagina()->error());
            QTest::qWait(250);
        }
        guardar(&app_->ventana(),
                QStringLiteral("acceso_formulario") + (oscuro ? "_oscuro" : "_claro"));
    }

    void tarjetas_data() {
        QTest::addColumn<int>("ancho");
        QTest::newRow("rejilla") << 1000;
        QTest::newRow("filas") << 640;
    }
    void tarjetas() {
        QFETCH(int, ancho);
        // Saved before the program starts, so the page opens on its cards instead of the form, as
        // checked below.
        recordarCuentas();
        abrir(false);
        QCOMPARE(pagina()->vista(), LoginScreen::Vista::Tarjetas);
        // The wide row uses the window as abrir sized it; only the narrow one applies its own
        // width.
        if (ancho == 1000) {
            QTest::qWait(300);  // the logo loads
            guardar(&app_->ventana(), QStringLiteral("acceso_tarjetas_rejilla"));
            return;
        }
        // The window keeps 900 at least: a page of its own shows the narrow layout.
        LoginScreen suelta(app_->contexto(), app_->notifier());
        // Standing alone, the page has no window behind it to paint the background, so it must
        // fill its own.
        suelta.setAttribute(Qt::WA_StyledBackground);
        suelta.setAutoFillBackground(true);
        suelta.resize(ancho, 640);
        suelta.show();
        QVERIFY(QTest::qWaitForWindowExposed(&suelta));
        QTest::qWait(300);
        guardar(&suelta, QStringLiteral("acceso_tarjetas_filas"));
    }

    void dialogos() {
        abrir(false);
        auto tipo = mostrarDialogoTipo(&app_->ventana());
        // Looked up once, so the dialog must already exist when the call above returns; the wait
        // below is only for it to become visible.
        auto *d = app_->ventana().findChild<QDialog *>("dialogoTipoDispositivo");
        QTRY_VERIFY(d && d->isVisible());
        QTest::qWait(100);
        guardar(d, QStringLiteral("acceso_dialogo_tipo"));
        d->reject();
        // Rejecting finishes the pending result; waiting for it closes the first dialog's work
        // before the second one opens.
        QTRY_VERIFY(tipo.isReady());
        auto pin = mostrarDialogoCrearPin(&app_->ventana(), QStringLiteral("Bar Sol"));
        auto *p = app_->ventana().findChild<DialogCrearPin *>("dialogoCrearPin");
        QTRY_VERIFY(p && p->isVisible());
        QTest::qWait(100);
        guardar(p, QStringLiteral("acceso_dialogo_pin"));
        p->reject();
        QTRY_VERIFY(pin.isReady());
    }
};

QTEST_MAIN(TestGaleriaAcceso)
#include "support/textos_que_caben.h"
#include "test_galeria_acceso.moc"
