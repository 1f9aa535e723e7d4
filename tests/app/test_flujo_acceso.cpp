// The way in, through the whole program on the embedded backend: the company account
// signs in on the sign-in form, the employee selection follows, and the administrator
// enters with their PIN; once with the keyboard alone and once with the mouse alone.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/pin_almacenado.h"
#include "features/auth/login_screen.h"
#include "features/auth/seleccion_usuario_screen.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qx;

// Drives a QuexalApp through its real window with simulated input and checks each stage by the
// router's location. Before each test, init builds a new in-memory backend holding one company and
// one employee with a PIN, then starts the program and waits for the sign-in form. Both tests then
// follow the same path from the form to the employee cards, the PIN pad and the home page, and
// finish by comparing the session's active user with the id crearEmpresa returned. The helpers
// look widgets up again on the current page at each call, because navigation changes the page
// under the test.
class TestFlujoAcceso : public QObject {
    Q_OBJECT

    std::unique_ptr<SqliteBackend> backend_;
    std::unique_ptr<PreferenciasMemoria> prefs_;
    std::unique_ptr<QuexalApp> app_;
    EmpresaCreada bar_;

    QWidget *pagina() { return app_->router().paginaActual(); }
    // Returns null while no visible card has that accessible name, so callers can poll it with
    // QTRY_VERIFY until the selection page has filled.
    QAbstractButton *tarjeta(const QString &nombre) {
        for (auto *t : pagina()->findChildren<QAbstractButton *>("tarjetaUsuario"))
            if (t->accessibleName() == nombre && t->isVisible()) return t;
        return nullptr;
    }
    // The cast gives null when the current page is another screen, which is why init tests the
    // pointer before asking for its view.
    LoginScreen *login() { return qobject_cast<LoginScreen *>(pagina()); }
    // A key pressed and released where the window delivers it: the focus widget, or the
    // window itself when nothing has the focus.
    void tecla(Qt::Key k) {
        QWidget *foco = QApplication::focusWidget();
        QTest::keyClick(foco ? foco : &app_->ventana(), k);
    }

private Q_SLOTS:
    void init() {
        backend_ = std::make_unique<SqliteBackend>(qxtest::opcionesEnMemoria());
        prefs_ = std::make_unique<PreferenciasMemoria>();
        bar_ = crearEmpresa(*backend_, "ana@bar.es", "secreto123", "Bar Ana");
        // Both tests enter this same PIN, so a change here must be made in them too.
        qxtest::nombrarEmpleado(*backend_, bar_.usuarioId, "Ana", "2580");
        app_ = std::make_unique<QuexalApp>(*backend_, *prefs_, AjustesArranque{});
        app_->ventana().resize(1000, 700);
        app_->ventana().show();
        app_->ventana().activateWindow();
        // Keyboard focus needs an active window: without it QApplication::focusWidget() may be
        // null, and conTeclado types into what it returns.
        QVERIFY(QTest::qWaitForWindowActive(&app_->ventana()));
        app_->iniciar();
        QTRY_VERIFY(login() && login()->vista() == LoginScreen::Vista::Formulario);
    }
    void cleanup() {
        // The program was built on *backend_, so it is destroyed while the backend still exists.
        app_.reset();
        backend_.reset();
    }

    void conTeclado() {
        login()->campoEmail()->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ana@bar.es"));
        QCOMPARE(login()->campoEmail()->text(), QStringLiteral("ana@bar.es"));
        tecla(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), login()->campoPassword());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secreto123"));
        tecla(Qt::Key_Return);
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        QTRY_VERIFY(tarjeta("Ana"));

        // Tab to Ana's card and press Space.
        for (int i = 0; i < 12 && QApplication::focusWidget() != tarjeta("Ana"); ++i)
            tecla(Qt::Key_Tab);
        // The loop stops after 12 Tabs even if the card was never reached; this comparison turns
        // that into a failure.
        QCOMPARE(QApplication::focusWidget(), tarjeta("Ana"));
        tecla(Qt::Key_Space);
        QTRY_VERIFY(pagina()->findChild<QWidget *>("pinEntry"));
        // Qt's digit keys are consecutive, so '2' gives Qt::Key_0 + 2, which is Qt::Key_2.
        for (QChar c : QStringLiteral("2580")) tecla(Qt::Key(Qt::Key_0 + c.digitValue()));
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kInicio));
        QCOMPARE(app_->sesion().usuarioActivo.value()->id, bar_.usuarioId);
    }

    void conRaton() {
        QTest::mouseClick(login()->campoEmail(), Qt::LeftButton);
        QTest::keyClicks(login()->campoEmail(), QStringLiteral("ana@bar.es"));
        QTest::mouseClick(login()->campoPassword(), Qt::LeftButton);
        QTest::keyClicks(login()->campoPassword(), QStringLiteral("secreto123"));
        QTest::mouseClick(login()->botonEntrar(), Qt::LeftButton);
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        QTRY_VERIFY(tarjeta("Ana"));
        QTest::mouseClick(tarjeta("Ana"), Qt::LeftButton);
        QWidget *pad = nullptr;
        // The assignment sits inside the condition so that each retry searches again and pad keeps
        // the widget found.
        QTRY_VERIFY((pad = pagina()->findChild<QWidget *>("pinEntry")));
        for (QChar c : QStringLiteral("2580")) {
            // Each pad button is found by its digit, '5' as "tecla_5"; this local variable hides
            // the method tecla inside the loop.
            auto *tecla = pad->findChild<QAbstractButton *>(QStringLiteral("tecla_") + c);
            QVERIFY(tecla);
            QTest::mouseClick(tecla, Qt::LeftButton);
        }
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kInicio));
        QCOMPARE(app_->sesion().usuarioActivo.value()->id, bar_.usuarioId);
    }
};

QTEST_MAIN(TestFlujoAcceso)
#include "sesion/router/rutas.h"
#include "test_flujo_acceso.moc"
