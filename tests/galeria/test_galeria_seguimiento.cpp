// The gallery of the customer's tracking page in the program, in the light and the dark
// look (the page keeps its own light colours in both): the phone check, a wrong phone, the
// repair's view with its photos, the acceptance question, the accepted repair and the
// exclusive-use address, saved as PNG files under the build folder's galeria/.

#include "features/taller/entorno_seguimiento.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"
#include "support/galeria.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace qx;
using qxtest::EntornoSeguimiento;

// Takes one repair through the customer's tracking page and photographs each stage, once per look.
// recorrido builds a new EntornoSeguimiento in e_, creates the repair and opens the page again for
// each phone it tries, so no attempt inherits the result of the one before. The acceptance step
// needs the page whose phone was confirmed, so the steps must keep their order. Pictures end in
// guardar, which fails the test when guardarEnGaleria returns false.
class TestGaleriaSeguimiento : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoSeguimiento> e_;

    void guardar(const QString &nombre, bool oscuro, const QImage &img) {
        QVERIFY(qxtest::guardarEnGaleria(img, nombre, oscuro));
    }
    void guardarVentana(const QString &nombre, bool oscuro) {
        QTest::qWait(300);
        guardar(nombre, oscuro, qxtest::fotoLegible(&e_->app->ventana()));
    }
    std::string repararConFotos() {
        const std::string a = e_->foto("1.png", QColor(13, 148, 136));
        const std::string b = e_->foto("2.png", QColor(234, 88, 12));
        // The third address is the second one with its name changed from 2.png to 9.png, which
        // this method never stores, so the view also has a photo that cannot be found. The find
        // must succeed: with npos as the position, replace would throw.
        std::string falta = b;
        falta.replace(falta.find("2.png"), 5, "9.png");
        return e_->reparacion(
            {{"fotos", Json::array({a, b, falta})},
             {"descripcion", "La pantalla parpadea y no responde al tacto en la parte inferior; "
                             "se cayó al agua hace dos días."}});
    }
    // Opens the page afresh and submits the phone; the result is null when there is no page or it
    // still loads after 30 s. The 200 ms wait does not prove that the check has ended, so callers
    // go on to poll noCoincide or verificado.
    SeguimientoReparacionScreen *verificar(const std::string &id, const QString &telefono) {
        auto *p = e_->abrir(id);
        if (!p || !QTest::qWaitFor([p] { return !p->cargando(); }, 30000)) return nullptr;
        p->campoTelefono()->setText(telefono);
        p->findChild<QPushButton *>(QStringLiteral("continuarSeguimiento"))->click();
        QTest::qWait(200);
        return p;
    }

    void recorrido(bool oscuro, QSize tam, const QString &sufijo) {
        QXTheme::segun(oscuro).aplicar();
        e_ = std::make_unique<EntornoSeguimiento>(tam);
        e_->app->sesion().themeMode = oscuro;
        const std::string id = repararConFotos();

        auto *p = e_->abrir(id);
        QTRY_VERIFY(!p->cargando());
        guardarVentana(QStringLiteral("seguimiento_verificacion") + sufijo, oscuro);
        p = verificar(id, QStringLiteral("611 222 333"));
        QVERIFY(p);
        QTRY_VERIFY(p->noCoincide());
        guardarVentana(QStringLiteral("seguimiento_no_coincide") + sufijo, oscuro);
        p = verificar(id, QStringLiteral("600 12 34 56"));
        QVERIFY(p);
        QTRY_VERIFY(p->verificado());
        guardarVentana(QStringLiteral("seguimiento_reparacion") + sufijo, oscuro);

        p->findChild<QPushButton *>(QStringLiteral("aceptarPresupuesto"))->click();
        QDialog *d = nullptr;
        // The assignment is retried until the dialog exists, which leaves d pointing to it for the
        // steps below.
        QTRY_VERIFY((d = qxtest::dialogoAbierto("dialogoAceptarPresupuesto")));
        QTest::qWait(200);
        // The dialog keeps the page's light look in either theme.
        QCOMPARE(d->grab().toImage().pixelColor(d->width() / 2, 8).rgb(), QColor(Qt::white).rgb());
        const QImage img = qxtest::fotoConDialogos(&e_->app->ventana(), {d});
        guardar(QStringLiteral("seguimiento_aceptar") + sufijo, oscuro, img);
        d->findChild<QPushButton *>(QStringLiteral("confirmarAceptacion"))->click();
        QTRY_VERIFY(p->aceptado());
        guardarVentana(QStringLiteral("seguimiento_aceptado") + sufijo, oscuro);

        e_->abrir("_");
        guardarVentana(QStringLiteral("seguimiento_acceso_no_disponible") + sufijo, oscuro);
        // Without this reset, the next look would build its environment while this one was still
        // alive, because make_unique runs before the old pointer is released.
        e_.reset();
    }

private Q_SLOTS:
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    void claro() { recorrido(false, QSize(1100, 700), QString()); }
    void oscuro() { recorrido(true, QSize(1100, 700), QString()); }
};

QTEST_MAIN(TestGaleriaSeguimiento)
#include "support/textos_que_caben.h"
#include "test_galeria_seguimiento.moc"
