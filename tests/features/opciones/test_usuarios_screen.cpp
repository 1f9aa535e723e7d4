// The staff page through the real composition: a new employee with a PIN of 4 to 6
// digits (others refused in the dialog), an edit that keeps, replaces or removes the
// PIN, the role "fichaje" forcing the clock flag, switching active, and deleting after
// asking.

#include "features/control_horario/entorno_horario.h"
#include "features/opciones/dialog_usuario.h"
#include "features/opciones/tarjeta_empleado.h"
#include "features/opciones/usuarios_screen.h"
#include "support/dialogo_abierto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace qxtest;
using qx::DialogUsuario;
using qx::Json;
using qx::UsuariosScreen;

namespace {}  // namespace

// Each test starts with four employees and follows a change from the dialog or card to the stored
// row and back to the refreshed list. The list may refresh after the row is written, so the two
// are waited for separately.
class TestUsuariosScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoHorario> e_;

    UsuariosScreen *pantalla() { return e_->pantalla<UsuariosScreen>(); }
    // Searches the current cards on each call and gives null when the employee has none. Callers
    // should not keep the pointer across a save, since the list may be rebuilt; that is why the
    // polled conditions test it first.
    qx::TarjetaEmpleado *tarjeta(const std::string &id) {
        for (auto *t : pantalla()->tarjetas())
            if (t->empleado().id == id) return t;
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        e_ = std::make_unique<EntornoHorario>();
        // The options open behind the administrator unlock.
        e_->app->sesion().opcionesDesbloqueadas = true;
        e_->app->router().go(QString(qx::rutas::kOpcionesUsuarios));
        QTRY_VERIFY(pantalla());
        // The starting count: creating one employee makes it 5 and deleting one makes it 3.
        QTRY_COMPARE(pantalla()->tarjetas().size(), 4);
    }
    void cleanup() { e_.reset(); }

    void crearConPin() {
        QTest::mouseClick(pantalla()->botonNuevo(), Qt::LeftButton);
        QTRY_VERIFY(qxtest::dialogoAbierto<DialogUsuario>());
        auto *d = qxtest::dialogoAbierto<DialogUsuario>();
        QVERIFY(!d->botonGuardar()->isEnabled());
        // A name made only of blanks counts as empty and does not enable saving.
        d->campoNombre()->setText(QStringLiteral("   "));
        QVERIFY(!d->botonGuardar()->isEnabled());
        // The outer blanks are removed when saving, so the row is later found under "Marta".
        d->campoNombre()->setText(QStringLiteral("  Marta "));
        // Both are shorter than the minimum of four digits, and a valid name is already in place,
        // so the PIN alone is what disables the button.
        for (const char *malo : {"12", "123"}) {
            d->campoPin()->setText(QString::fromLatin1(malo));
            QVERIFY(!d->botonGuardar()->isEnabled());
            QCOMPARE(d->errorPin()->text(), QStringLiteral("El PIN debe tener de 4 a 6 cifras"));
        }
        d->campoPin()->setText(QStringLiteral("4321"));
        // Chosen by the role's value and not by its position. This role needs the clock, so its
        // switch is turned on and locked.
        d->selectorRol()->setCurrentIndex(d->selectorRol()->findData(int(qx::UserRole::fichaje)));
        QVERIFY(d->interruptorFichaje()->isChecked());
        QVERIFY(!d->interruptorFichaje()->isEnabled());
        QTest::mouseClick(d->botonGuardar(), Qt::LeftButton);
        QTRY_VERIFY(!qxtest::dialogoAbierto<DialogUsuario>());
        const Json filas = e_->backend->seleccionar(qx::Query("empleados").eq("nombre", "Marta"));
        QCOMPARE(filas.size(), std::size_t(1));
        const Json &f = filas.at(0);
        QVERIFY(f.at("empresa_id") == Json(e_->empresa.empresaId));
        QVERIFY(f.at("rol") == Json("fichaje"));
        QVERIFY(f.at("tiene_fichaje") == Json(true));
        QVERIFY(f.at("activo") == Json(true));
        // The stored value is checked through verificarPin and not compared as text, so the test
        // does not depend on how the PIN is stored.
        QVERIFY(qx::verificarPin(f.at("pin").get<std::string>(), "4321").correcto);
        QTRY_COMPARE(pantalla()->tarjetas().size(), 5);
    }

    void editarMantieneYQuitaPin() {
        pantalla()->mostrarDialogo(tarjeta(kLuis)->empleado());
        QTRY_VERIFY(qxtest::dialogoAbierto<DialogUsuario>());
        auto *d = qxtest::dialogoAbierto<DialogUsuario>();
        // The stored PIN is not shown. Leaving the field empty means keeping it, so after the save
        // "1357" still has to verify.
        QVERIFY(d->campoPin()->text().isEmpty());
        d->campoNombre()->setText(QStringLiteral("Luis M."));
        QTest::mouseClick(d->botonGuardar(), Qt::LeftButton);
        QTRY_VERIFY(!qxtest::dialogoAbierto<DialogUsuario>());
        Json f = e_->empleado(kLuis);
        QVERIFY(f.at("nombre") == Json("Luis M."));
        QVERIFY(f.at("apellidos") == Json("Pérez"));
        QVERIFY(qx::verificarPin(f.at("pin").get<std::string>(), "1357").correcto);

        // The next dialog takes its data from the card, so the new name must be there first;
        // otherwise it would open with the old one.
        QTRY_VERIFY(tarjeta(kLuis) && tarjeta(kLuis)->empleado().nombre == "Luis M.");
        pantalla()->mostrarDialogo(tarjeta(kLuis)->empleado());
        QTRY_VERIFY(qxtest::dialogoAbierto<DialogUsuario>());
        d = qxtest::dialogoAbierto<DialogUsuario>();
        QVERIFY(d->quitarPin());
        // Removing the PIN needs this explicit mark, because an empty field already means no
        // change.
        d->quitarPin()->setChecked(true);
        QTest::mouseClick(d->botonGuardar(), Qt::LeftButton);
        QTRY_VERIFY(!qxtest::dialogoAbierto<DialogUsuario>());
        QVERIFY(e_->empleado(kLuis).at("pin").is_null());
        QTRY_VERIFY(tarjeta(kLuis) && tarjeta(kLuis)->pistas().first().contains("Sin PIN"));
    }

    void activarYBorrar() {
        QTest::mouseClick(tarjeta(kEva)->interruptorActivo(), Qt::LeftButton);
        QTRY_VERIFY(e_->empleado(kEva).at("activo") == Json(false));
        QTRY_VERIFY(tarjeta(kEva) && !tarjeta(kEva)->empleado().activo);

        QTest::mouseClick(tarjeta(kSara)->botonEliminar(), Qt::LeftButton);
        QTRY_VERIFY(qxtest::dialogoAbierto<qx::DialogRedondeado>("dialogoEliminarUsuario"));
        auto *d = qxtest::dialogoAbierto<qx::DialogRedondeado>("dialogoEliminarUsuario");
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("botonCancelar")),
                          Qt::LeftButton);
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogRedondeado>("dialogoEliminarUsuario"));
        // Read after the dialog has closed: cancelling must leave the row in place.
        QVERIFY(e_->backend->seleccionar(qx::Query("empleados").eq("id", kSara)).size() == 1);
        QTest::mouseClick(tarjeta(kSara)->botonEliminar(), Qt::LeftButton);
        QTRY_VERIFY(qxtest::dialogoAbierto<qx::DialogRedondeado>("dialogoEliminarUsuario"));
        // The second press opens a new dialog, so the pointer to the cancelled one must not be
        // used again.
        d = qxtest::dialogoAbierto<qx::DialogRedondeado>("dialogoEliminarUsuario");
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("botonEliminar")),
                          Qt::LeftButton);
        // The row itself disappears here; switching an employee off, as with Eva above, only
        // changes "activo".
        QTRY_VERIFY(e_->backend->seleccionar(qx::Query("empleados").eq("id", kSara)).empty());
        // Three and not two: Eva is inactive but keeps her card.
        QTRY_COMPARE(pantalla()->tarjetas().size(), 3);
    }
};

QTEST_MAIN(TestUsuariosScreen)
#include "sesion/router/rutas.h"
#include "test_usuarios_screen.moc"
