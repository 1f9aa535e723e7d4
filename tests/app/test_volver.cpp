// Going back on every page of the program: the stand-in page of a screen not built yet
// (its title, the notice, its back buttons, no route texts), and the window's own keys:
// Alt+Left always, Escape only when the focused field does not use it.

#include "app/quexal_app.h"
#include "features/placeholders/provisional_screen.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace qx;

namespace {

// A field that uses Escape itself (it clears its text).
class CampoConEscape : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_Escape) {
            clear();
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

}  // namespace

class TestVolver : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoPantalla> entorno_;
    SqliteBackend *backend_ = nullptr;
    QuexalApp *app_ = nullptr;

private Q_SLOTS:
    void init() {
        entorno_ = std::make_unique<qxtest::EntornoPantalla>();
        backend_ = entorno_->backend.get();
        app_ = entorno_->app.get();
        entorno_->entrarAdministrador();
        // Every screen is built now: the tracking page's route shows the stand-in page
        // here, so that the stand-in and the keys are tried on a page of the router.
        app_->router().registrar(QStringLiteral("SeguimientoReparacionScreen"),
                                 [this](const PaginaRuta &p) -> QWidget * {
                                     return new ProvisionalScreen(
                                         p, [this] { app_->router().volver(); });
                                 });
        app_->ventana().resize(1000, 700);
        app_->ventana().show();
        app_->ventana().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app_->ventana()));
    }
    void cleanup() { entorno_.reset(); }

    void paginaProvisional() {
        app_->router().go(QString(qx::rutas::kInicio));
        app_->router().push(QStringLiteral("/r/7?cliente=7"));
        auto *p = qobject_cast<ProvisionalScreen *>(app_->router().paginaActual());
        QVERIFY(p);
        QStringList textos;
        for (auto *l : p->findChildren<QLabel *>()) textos << l->text();
        QCOMPARE(textos, (QStringList{QStringLiteral("Seguimiento de reparación"),
                                      QString::fromUtf8(ProvisionalScreen::kAviso)}));
        QVERIFY(p->botonVolver()->isVisible());
    }

    void volver_data() {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<bool>("apilada");  // pushed over "/" (else reached by go)
        QTest::addColumn<QString>("accion");
        QTest::addColumn<QString>("despues");
        QTest::newRow("Escape") << "/r/7" << true << "escape"
                                << "/";
        QTest::newRow("Escape con el foco en un campo") << "/r/7" << true << "escape en campo"
                                                        << "/";
        QTest::newRow("Escape que el campo usa") << "/r/7" << true << "escape en campo propio"
                                                 << "/r/7";
        QTest::newRow("Alt+Izquierda") << "/r/7" << true << "alt izquierda"
                                       << "/";
        QTest::newRow("Alt+Izquierda desde un campo propio")
            << "/r/7" << true << "alt izquierda en campo propio"
            << "/";
        QTest::newRow("botón Volver") << "/r/7" << true << "boton"
                                      << "/";
        // The customer's tracking page, reached from its link, is a dead end on purpose.
        QTest::newRow("botón Volver del seguimiento sin página debajo")
            << "/r/7" << false << "boton"
            << "/r/7";
        QTest::newRow("a la ruta de vuelta") << "/documentos/presupuestos" << false << "escape"
                                             << "/informes";
        QTest::newRow("Escape en el inicio") << "/" << false << "escape"
                                             << "/";
    }
    void volver() {
        QFETCH(QString, ruta);
        QFETCH(bool, apilada);
        QFETCH(QString, accion);
        QFETCH(QString, despues);
        if (apilada) {
            app_->router().go(QString(qx::rutas::kInicio));
            app_->router().push(ruta);
        } else {
            app_->router().go(ruta);
        }
        QCOMPARE(app_->router().ubicacion(), ruta);
        QWidget *pagina = app_->router().paginaActual();
        QLineEdit *campo = nullptr;
        if (accion.contains(QStringLiteral("campo"))) {
            campo = accion.contains(QStringLiteral("propio")) ? new CampoConEscape : new QLineEdit;
            campo->setText(QStringLiteral("abc"));
            pagina->layout()->addWidget(campo);
            campo->show();
            campo->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), campo);
        }
        QWidget *destino =
            QApplication::focusWidget() ? QApplication::focusWidget() : &app_->ventana();
        if (accion.startsWith(QStringLiteral("escape")))
            QTest::keyClick(destino, Qt::Key_Escape);
        else if (accion.startsWith(QStringLiteral("alt izquierda")))
            QTest::keyClick(destino, Qt::Key_Left, Qt::AltModifier);
        else
            QTest::mouseClick(qobject_cast<ProvisionalScreen *>(pagina)->botonVolver(),
                              Qt::LeftButton);
        QTRY_COMPARE(app_->router().ubicacion(), despues);
        if (despues == ruta && campo) QVERIFY(campo->text().isEmpty());  // the field had it
    }
};

QTEST_MAIN(TestVolver)
#include "sesion/router/rutas.h"
#include "test_volver.moc"
