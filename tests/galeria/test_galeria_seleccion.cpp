// The gallery of the employee selection page (the list with every role, light and dark,
// and the PIN view) and of the update dialog, saved as PNG files under galeria/.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/fuentes.h"
#include "core/util/pin_almacenado.h"
#include "core/util/uuid.h"
#include "features/auth/seleccion_usuario_screen.h"
#include "features/update/update_service.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/entorno_app.h"
#include "support/galeria.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTest>

using namespace qx;

// Photographs the employee selection and the update dialog over a database in memory. init fills
// that database before each test row, and each test then builds its own QuexalApp on the shared
// backend_ and prefs_, so nothing done in one row reaches the next. Both tests depend on data
// being in place first: the selection page lists the employees inserted by init, and the update
// check reads the version row inserted just before it runs.
class TestGaleriaSeleccion : public QObject {
    Q_OBJECT

    std::unique_ptr<SqliteBackend> backend_;
    // Declared before app_, so that it is destroyed after it: the application is built on this
    // object and on backend_.
    std::unique_ptr<PreferenciasMemoria> prefs_;
    std::unique_ptr<QuexalApp> app_;
    EmpresaCreada bar_;

    // Inserts one employee of the company in bar_, so crearEmpresa must have run. A null pin or
    // avatar is stored as a JSON null; a given pin is stored as pinGuardado returns it, not as the
    // plain digits.
    void empleado(const char *nombre, const char *rol, const char *pin,
                  const char *avatar = nullptr) {
        Json fila = Json::object();
        fila["id"] = nuevoUuid();
        fila["empresa_id"] = bar_.empresaId;
        fila["nombre"] = nombre;
        fila["rol"] = rol;
        fila["pin"] = pin ? Json(qxtest::pinGuardado(pin)) : Json(nullptr);
        fila["avatar_id"] = avatar ? Json(avatar) : Json(nullptr);
        backend_->insertar("empleados", fila, false);
    }
    bool guardar(QWidget *w, const QString &nombre) {
        QTest::qWait(150);
        const QImage img = qxtest::fotoLegible(w);
        return qxtest::guardarEnGaleria(img, nombre);
    }
    QWidget *pagina() { return app_->router().paginaActual(); }

private Q_SLOTS:
    void init() {
        registrarFuentes();
        backend_ = std::make_unique<SqliteBackend>(qxtest::opcionesEnMemoria());
        prefs_ = std::make_unique<PreferenciasMemoria>();
        bar_ = crearEmpresa(*backend_, "ana@bar.es", "secreto123", "Bar La Plaza");
        qxtest::nombrarEmpleado(*backend_, bar_.usuarioId, "Ana", "1234");
        empleado("Bernardo", "encargado", nullptr);
        empleado("Carmen", "camarero", "4321", "gato");
        empleado("Daniel", "camarero", nullptr);
        // A long name and a PIN of six digits, next to the four-digit ones, vary what the cards
        // have to fit.
        empleado("Esperanza Maximiliana", "fichaje", "123456");
        empleado("Félix", "admin", nullptr);
    }
    void cleanup() {
        // The application goes first because it was built on the backend released in the next
        // step.
        app_.reset();
        backend_.reset();
        QXTheme::light().aplicar();
    }

    void seleccion_data() { qxtest::filasTemas(); }
    void seleccion() {
        QFETCH(bool, oscuro);
        app_ = std::make_unique<QuexalApp>(*backend_, *prefs_, AjustesArranque{});
        app_->sesion().themeMode = oscuro;
        app_->ventana().resize(900, 600);
        app_->ventana().show();
        app_->iniciar();
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        // Six cards: the user created with the company, renamed in init, plus the five employees
        // added there. The router reaches the page before this count is sure to hold, so it is
        // polled too.
        QTRY_COMPARE(pagina()->findChildren<QAbstractButton *>("tarjetaUsuario").size(), 6);
        const QString sufijo = oscuro ? QStringLiteral("_oscuro") : QStringLiteral("_claro");
        QVERIFY(guardar(&app_->ventana(), QStringLiteral("seleccion_usuario_lista") + sufijo));

        // The card is picked by its accessible name rather than by position, so the order of the
        // list does not matter. This employee has a PIN, which the PIN view needs.
        QAbstractButton *carmen = nullptr;
        for (auto *t : pagina()->findChildren<QAbstractButton *>("tarjetaUsuario"))
            if (t->accessibleName() == QLatin1String("Carmen")) carmen = t;
        QTest::mouseClick(carmen, Qt::LeftButton);
        // The key goes to the window, as a real one would, and not to a chosen widget. One digit
        // of a four-digit PIN leaves the view half filled for the picture.
        QTest::keyClick(app_->ventana().windowHandle(), Qt::Key_7);
        QVERIFY(guardar(&app_->ventana(), QStringLiteral("seleccion_usuario_pin") + sufijo));
    }

    void dialogoActualizacion_data() {
        QTest::addColumn<bool>("conError");
        QTest::newRow("oferta") << false;
        QTest::newRow("sin dirección") << true;
    }
    void dialogoActualizacion() {
        QFETCH(bool, conError);
        app_ = std::make_unique<QuexalApp>(*backend_, *prefs_, AjustesArranque{});
        Json fila = Json::object();
        fila["version"] = "1.4.0";
        fila["notas"] = "Cobro con Bizum en el TPV y nuevo informe de horas.";
        fila["created_at"] = "2025-05-01T08:00:00Z";
        // The row has no download address, which is what the second data row relies on: pressing
        // the download button then leads to the error picture.
        backend_->insertar("app_version", fila, false);
        QWidget ventana;
        ventana.resize(900, 600);
        ventana.show();
        EntornoActualizacion e;
        // The installed version is fixed below the 1.4.0 of the row, so the offer appears whatever
        // version the test program is built with.
        e.versionInstalada = [] { return QStringLiteral("1.3.2"); };
        UpdateService s(app_->contexto(), e);
        qxtest::esperar(s.comprobar(&ventana));
        // The dialog is looked for once the check has ended, and is found as a child of the window
        // that was passed to it.
        auto *d = ventana.findChild<QDialog *>(QLatin1String(UpdateService::kNombreDialogo));
        QVERIFY(d);
        if (conError)
            QTest::mouseClick(d->findChild<QPushButton *>("botonDescargar"), Qt::LeftButton);
        QVERIFY(guardar(d, conError ? QStringLiteral("actualizacion_dialogo_error")
                                    : QStringLiteral("actualizacion_dialogo")));
    }
};

QTEST_MAIN(TestGaleriaSeleccion)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_seleccion.moc"
