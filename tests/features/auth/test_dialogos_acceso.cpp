// The dialogs of the sign-in page: the device role (TPV, Gestión or "Omitir"), the
// two-step creation of a quick-access PIN, and the removal confirmation; none of the
// first two closes on a click outside or Escape.

#include "features/auth/dialog_crear_pin.h"
#include "features/auth/dialog_tipo_dispositivo.h"
#include "features/auth/dialogos_acceso.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_theme.h"
#include "support/soporte.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace qx;

// Lets addColumn and QFETCH carry an optional text, so that a cancelled dialog (no value) stays
// distinct from an empty PIN. It has to stand at global scope, before its first use.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The parent window that the dialogs open over. The theme is applied before the window shows, and
// each test makes its own, so no dialog is left over from the row before.
struct Ventana {
    QWidget w;
    Ventana() {
        QXTheme::light().aplicar();
        w.resize(900, 640);
        w.show();
    }
    bool lista() { return QTest::qWaitForWindowExposed(&w); }
    // Gives null unless both the type and the object name match. The tests also use that null to
    // see that a dialog has been deleted.
    template <typename T> T *dialogo(const char *nombre) {
        return w.findChild<T *>(QLatin1String(nombre));
    }
    // Clicks near the window's top left corner, through the window handle so that Qt routes the
    // click as a real one, then lets the event loop run so that a wrong closing would show.
    void clicFuera() {
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(30);
    }
};

// Types four digits on the dialog's pad and waits until it has taken them in (verified
// and either moved on or shaken back to empty).
void teclear(QDialog *d, const QString &digitos) {
    // Adds the digit's value to Key_0, so "7" becomes Key_7. Only digits work, since digitValue
    // gives -1 for anything else. The keys go to the dialog's window, not to a chosen button.
    for (QChar c : digitos) QTest::keyClick(d->windowHandle(), Qt::Key(Qt::Key_0 + c.digitValue()));
}

}  // namespace

class TestDialogosAcceso : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogoTipo_data() {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<int>("esperado");  // -1: none
        // Roles travel as plain int so that -1 can stand for "no role", which the optional result
        // is turned into before the comparison.
        QTest::newRow("TPV") << "botonTipo_tpv" << int(RolDispositivo::tpv);
        QTest::newRow("Gestión") << "botonTipo_gestion" << int(RolDispositivo::gestion);
        QTest::newRow("Omitir") << "botonOmitir" << -1;
    }
    void dialogoTipo() {
        QFETCH(QString, boton);
        QFETCH(int, esperado);
        Ventana v;
        QVERIFY(v.lista());
        // The task runs up to its first wait inside this call, so the dialog can already be looked
        // up on the next line. The task ends only when the dialog is answered.
        auto tarea = mostrarDialogoTipo(&v.w);
        auto *d = v.dialogo<DialogTipoDispositivo>("dialogoTipoDispositivo");
        QVERIFY(d);
        QTRY_VERIFY(d->isVisible());
        QCOMPARE(d->findChild<QLabel *>("tituloTipo")->text(),
                 QStringLiteral("¿Cómo usas este equipo?"));
        QCOMPARE(d->findChild<QLabel *>("subtituloTipo")->text(),
                 QStringLiteral("Esto se guardará para accesos futuros."));
        auto *tpv = d->findChild<BotonTipoDispositivo *>("botonTipo_tpv");
        auto *gestion = d->findChild<BotonTipoDispositivo *>("botonTipo_gestion");
        QCOMPARE(tpv->text(), QStringLiteral("TPV"));
        QCOMPARE(tpv->color(), QColor::fromRgba(0xFFE8533A));
        QCOMPARE(gestion->text(), QStringLiteral("Gestión"));
        QCOMPARE(gestion->color(), QColor::fromRgba(0xFF7864C8));
        QCOMPARE(tpv->width(), 110);
        // No waiter choice; neither a click outside nor Escape leaves.
        QCOMPARE(d->findChildren<BotonTipoDispositivo *>().size(), 2);
        v.clicFuera();
        QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
        QTest::qWait(20);
        QVERIFY(d->isVisible());
        // The dialog being visible is not enough: the task must also still be waiting, or the
        // caller would already have gone on with some answer.
        QVERIFY(!tarea.isReady());
        QTest::mouseClick(d->findChild<QAbstractButton *>(boton), Qt::LeftButton);
        QTRY_VERIFY(tarea.isReady());
        const auto rol = qxtest::esperar(std::move(tarea));
        QCOMPARE(rol ? int(*rol) : -1, esperado);
        // The answer can arrive before the dialog object is gone, so its deletion is waited for.
        QTRY_COMPARE(v.dialogo<QDialog>("dialogoTipoDispositivo"), nullptr);
    }

    // Each entry is four digits typed on the pad in force, or "C" for its "Cancelar".
    void crearPin_data() {
        QTest::addColumn<QStringList>("entradas");
        QTest::addColumn<std::optional<QString>>("esperado");
        QTest::newRow("dos veces el mismo")
            << QStringList{"1234", "1234"} << std::optional<QString>("1234");
        QTest::newRow("repetidos valen")
            << QStringList{"0000", "0000"} << std::optional<QString>("0000");
        // Step 1 takes 2580; 1111 and the reversed 0852 fail in step 2 without going back to step
        // 1; the second 2580 closes the dialog with that PIN.
        QTest::newRow("dos confirmaciones distintas y luego la buena")
            << QStringList{"2580", "1111", "0852", "2580"} << std::optional<QString>("2580");
        QTest::newRow("cancelar en el paso 1") << QStringList{"C"} << std::optional<QString>();
        QTest::newRow("cancelar en el paso 2 vuelve a empezar")
            << QStringList{"1234", "C", "9876", "9876"} << std::optional<QString>("9876");
        QTest::newRow("cancelar en el paso 2 y luego en el 1")
            << QStringList{"1234", "C", "C"} << std::optional<QString>();
    }
    // Replays the entries while the variable paso keeps the step the dialog should be in: 1 to
    // create, 2 to confirm, 0 once it has closed. Each round checks the dialog against it before
    // typing.
    void crearPin() {
        QFETCH(QStringList, entradas);
        QFETCH(std::optional<QString>, esperado);
        Ventana v;
        QVERIFY(v.lista());
        auto tarea = mostrarDialogoCrearPin(&v.w, QStringLiteral("Bar Sol"));
        auto *d = v.dialogo<DialogCrearPin>("dialogoCrearPin");
        QVERIFY(d);
        QTRY_VERIFY(d->isVisible());
        v.clicFuera();
        QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
        QVERIFY(d->isVisible());
        int paso = 1;
        for (const QString &e : entradas) {
            QCOMPARE(d->paso(), paso);
            // Each step has a pad of its own and the old one goes away. QPointer turns null when
            // that happens, where a plain pointer would be left dangling for the comparison below.
            QPointer<PinEntryWidget> pad = d->pad();
            QVERIFY(pad);
            QCOMPARE(pad->texto(), QString());  // every step's pad starts empty
            if (e == "C") {
                QTest::mouseClick(pad->findChild<QPushButton *>("botonCancelar"), Qt::LeftButton);
                // Cancelling the confirmation goes back to step 1; cancelling step 1 closes the
                // dialog.
                paso = paso == 2 ? 1 : 0;
            } else {
                teclear(d, e);
                if (paso == 1) {
                    paso = 2;
                } else if (esperado && e == *esperado) {
                    paso = 0;
                } else {
                    // A wrong confirmation: the same pad shakes and empties, step 2 stays.
                    QTRY_VERIFY(pad->hayError());
                    QCOMPARE(pad->texto(), QString());
                    QVERIFY(pad == d->pad());
                    // Skips the waits below, since after a wrong confirmation no new pad comes.
                    continue;
                }
            }
            // Once the dialog has closed it must not be asked for its step any more.
            if (paso == 0) break;
            QTRY_COMPARE(d->paso(), paso);
            // Waits for the replacement pad, so that the next entry is not typed on the outgoing
            // one.
            QTRY_VERIFY(d->pad() && d->pad() != pad);
        }
        QTRY_VERIFY(tarea.isReady());
        QCOMPARE(qxtest::esperar(std::move(tarea)), esperado);
    }

    void textosDeLosPasos() {
        Ventana v;
        QVERIFY(v.lista());
        auto tarea = mostrarDialogoCrearPin(&v.w, QStringLiteral("Bar Sol"));
        auto *d = v.dialogo<DialogCrearPin>("dialogoCrearPin");
        QTRY_VERIFY(d->isVisible());
        // Looks the labels up again through d->pad() on each call, because step 2 shows another
        // pad with its own labels.
        auto lineas = [d] {
            return QStringList{d->pad()->findChild<QLabel *>("tituloPin")->text(),
                               d->pad()->findChild<QLabel *>("subtituloPin")->text()};
        };
        QCOMPARE(d->pad()->longitud(), 4);
        QCOMPARE(d->pad()->width(), 280);
        QCOMPARE(lineas(), (QStringList{"Crea tu PIN de acceso",
                                        "Se usará para acceso rápido a \"Bar Sol\""}));
        teclear(d, "4444");
        QTRY_COMPARE(d->paso(), 2);
        QCOMPARE(lineas(), (QStringList{"Confirma tu PIN", "Introduce el mismo PIN otra vez"}));
        teclear(d, "4444");
        QTRY_VERIFY(tarea.isReady());
    }

    // The first two rows name the button to click; "escape" is no button but a mark for the key.
    void confirmarEliminar_data() {
        QTest::addColumn<QString>("accion");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("Eliminar") << "botonEliminar" << true;
        QTest::newRow("Cancelar") << "botonCancelarEliminar" << false;
        QTest::newRow("Escape") << "escape" << false;
    }
    void confirmarEliminar() {
        QFETCH(QString, accion);
        QFETCH(bool, esperado);
        Ventana v;
        QVERIFY(v.lista());
        auto tarea = confirmarEliminarEmpresa(&v.w, QStringLiteral("Bar Sol"));
        auto *d = v.dialogo<DialogRedondeado>("dialogoEliminarEmpresa");
        QVERIFY(d);
        QTRY_VERIFY(d->isVisible());
        QCOMPARE(d->radio(), 14.0);
        QCOMPARE(d->findChild<QLabel *>("tituloEliminar")->text(),
                 QStringLiteral("Eliminar empresa"));
        QCOMPARE(d->findChild<QLabel *>("cuerpoEliminar")->text(),
                 QStringLiteral("¿Eliminar \"Bar Sol\" de este dispositivo?\n\n"
                                "Tendrás que volver a iniciar sesión la próxima vez."));
        if (accion == "escape")
            QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
        else
            QTest::mouseClick(d->findChild<QPushButton *>(accion), Qt::LeftButton);
        QTRY_VERIFY(tarea.isReady());
        QCOMPARE(qxtest::esperar(std::move(tarea)), esperado);
    }

    void confirmarEliminarCierraAlPulsarFuera() {
        Ventana v;
        QVERIFY(v.lista());
        auto tarea = confirmarEliminarEmpresa(&v.w, QStringLiteral("Bar Sol"));
        auto *d = v.dialogo<DialogRedondeado>("dialogoEliminarEmpresa");
        QTRY_VERIFY(d->isVisible());
        QVERIFY(d->cerrableFuera());
        d->close();  // what a popup does on a click outside
        QTRY_VERIFY(tarea.isReady());
        // Closing without a choice counts as "no", the same answer as the cancel button, so
        // nothing is removed by accident.
        QCOMPARE(qxtest::esperar(std::move(tarea)), false);
    }
};

// These tests need a QApplication, as they use widgets. The moc include below is needed because
// the class with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(TestDialogosAcceso)
#include "test_dialogos_acceso.moc"
