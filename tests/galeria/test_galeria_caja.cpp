// The gallery of the till dialog in the light look: the employee list, the PIN pad,
// the opening form, the closing summary, its confirmation and the view for a company
// where nobody may act, saved as PNG files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/caja/entorno_caja.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/galeria.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using namespace qxtest;

namespace {

// The sheet on the window's background, as it is seen over the program.
bool guardar(QWidget *hoja, const QString &nombre) {
    // Gives the sheet time to settle before it is photographed.
    QTest::qWait(120);
    const QImage sola = qxtest::fotoLegible(hoja);
    const QImage img =
        qxtest::sobreFondo(sola, qx::QXTheme::light().colores().fondo, QImage::Format_ARGB32);
    // The result goes back to the caller, whose QVERIFY then fails at the step that took the
    // picture.
    return qxtest::guardarEnGaleria(img, QStringLiteral("caja_") + nombre);
}

}  // namespace

// Each test builds its own till environment, opens the dialog over the device's window and walks
// it as an employee would. The dialog's "paso" property names the step it is on, and the tests
// wait for it to change before touching the next step's widgets or taking a picture. Opening and
// closing share the same path, from employee list to PIN pad to form; with nobody to choose, the
// dialog stops at a step of its own.
class TestGaleriaCaja : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qx::registrarFuentes();
        qx::QXTheme::light().aplicar();
    }

    void apertura() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        qx::mostrarDialogoAbrirCaja(d.ventana.get(), d.contexto());
        QDialog *dlg = nullptr;
        // The lookup is repeated on each try, and the null test guards the property read until the
        // dialog exists.
        QTRY_VERIFY((dlg = dialogoAbiertoEn(*d.ventana, "dialogoCaja")) &&
                    dlg->property("paso").toInt() == int(qx::PasoCaja::Empleados));
        QVERIFY(guardar(dlg, QStringLiteral("empleados")));
        dlg->findChild<QPushButton *>(QStringLiteral("empleado_") + QString::fromStdString(ANA))
            ->click();
        QTRY_COMPARE(dlg->property("paso").toInt(), int(qx::PasoCaja::Pin));
        auto *pad = dlg->findChild<qx::PinEntryWidget *>();
        pad->tecla(QStringLiteral("1"));
        // The picture is taken with two of the four digits in; the fourth one moves the dialog on
        // by itself, with no button to press.
        pad->tecla(QStringLiteral("2"));
        QVERIFY(guardar(dlg, QStringLiteral("pin")));
        pad->tecla(QStringLiteral("3"));
        pad->tecla(QStringLiteral("4"));
        QTRY_COMPARE(dlg->property("paso").toInt(), int(qx::PasoCaja::Formulario));
        QTest::keyClicks(dlg->findChild<QLineEdit *>(QStringLiteral("campoEfectivo")),
                         QStringLiteral("150,00"));
        QVERIFY(guardar(dlg, QStringLiteral("abrir")));
    }

    void cierre() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        // The till must be open before anything is sold. Cash sales add up to 42.5 + 7.6 = 50.1,
        // beside 18.9 by card and 12 by bizum: 81 in all.
        e.abrirEnBackend(150);
        e.vender(42.5, "efectivo");
        e.vender(18.9, "tarjeta");
        e.vender(12, "bizum");
        e.vender(7.6, "efectivo");
        // The till's row is read here, after the sales, so the dialog starts from its current
        // state.
        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(),
                                     qx::CajaState::fromRow(e.caja()));
        QDialog *dlg = nullptr;
        QTRY_VERIFY((dlg = dialogoAbiertoEn(*d.ventana, "dialogoCaja")) &&
                    dlg->property("paso").toInt() == int(qx::PasoCaja::Empleados));
        QVERIFY(guardar(dlg, QStringLiteral("cerrar_empleados")));
        dlg->findChild<QPushButton *>(QStringLiteral("empleado_") + QString::fromStdString(LUIS))
            ->click();
        QTRY_COMPARE(dlg->property("paso").toInt(), int(qx::PasoCaja::Pin));
        auto *pad = dlg->findChild<qx::PinEntryWidget *>();
        for (const char *c : {"5", "6", "7", "8"}) pad->tecla(QLatin1String(c));
        QTRY_COMPARE(dlg->property("paso").toInt(), int(qx::PasoCaja::Formulario));
        QVERIFY(guardar(dlg, QStringLiteral("resumen")));
        dlg->findChild<QPushButton *>(QStringLiteral("botonCerrarCaja"))->click();
        QDialog *conf = nullptr;
        // Searched under the till dialog, not the window, because the confirmation opens on top of
        // it.
        QTRY_VERIFY((conf = dialogoAbiertoEn(*dlg, "confirmarCierre")));
        QVERIFY(guardar(conf, QStringLiteral("confirmar")));
        // Turned down, so the test ends without confirming the close.
        conf->reject();
    }

    void sinUsuarios() {
        // With an empty list the dialog opens straight at SinUsuarios and never shows the employee
        // list.
        EntornoCaja e(true, {});
        DispositivoCaja &d = *e.dispositivo;
        qx::mostrarDialogoAbrirCaja(d.ventana.get(), d.contexto());
        QDialog *dlg = nullptr;
        QTRY_VERIFY((dlg = dialogoAbiertoEn(*d.ventana, "dialogoCaja")) &&
                    dlg->property("paso").toInt() == int(qx::PasoCaja::SinUsuarios));
        QVERIFY(guardar(dlg, QStringLiteral("sin_usuarios")));
    }
};

QTEST_MAIN(TestGaleriaCaja)
#include "support/textos_que_caben.h"
#include "test_galeria_caja.moc"
