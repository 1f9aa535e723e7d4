// The gallery of the numbering series, the payment methods and the invoice design: the
// series tab with configured and in-use prefixes, the series dialog (with the warning,
// and in the dark look after a refused save), the payment tab with transfer on, and
// the design screen with its sample invoice in a changed colour (also written as PDF),
// saved as PNG files under the build folder's galeria/.

#include "core/util/uuid.h"
#include "features/home/entorno_home.h"
#include "features/opciones/dialog_serie.h"
#include "features/opciones/diseno_facturas_screen.h"
#include "features/opciones/series_cobro.h"
#include "features/opciones/series_content.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace qx;

// Photographs the series tab, its two dialogs, the payment tab and the invoice design, in one pass
// for each look. pantallas puts the configuration, the series and the issued documents in place
// before it opens any page, then moves through the screens with the router. The dialogs are
// rejected after their pictures, so the stored series stay as they were for the steps that follow.
// The issued delivery notes serve twice: they make the in-use card appear, and they cause the
// refusal in the dark look.
class TestGaleriaSeriesDiseno : public QObject {
    Q_OBJECT

    void guardar(QWidget *w, const QString &nombre) {
        QTest::qWait(250);
        const QImage img = qxtest::fotoLegible(w);
        QVERIFY(qxtest::guardarEnGaleria(img, nombre));
    }
    // Stores a document as already issued under a series prefix and number. No matching row in
    // series is needed, which is how a prefix can be in use without being configured.
    static void documento(qxtest::EntornoHome &e, const std::string &serie, const std::string &tipo,
                          int numero) {
        Json f{{"id", nuevoUuid()},
               {"empresa_id", e.empresa.empresaId},
               {"serie", serie},
               {"tipo", tipo},
               {"numero_correlativo", numero}};
        e.backend->insertar("documentos", f, false);
    }
    static void serie(qxtest::EntornoHome &e, const std::string &nombre, const std::string &prefijo,
                      const std::string &tipo, int siguiente) {
        Json s{{"id", nuevoUuid()}, {"empresa_id", e.empresa.empresaId},
               {"nombre", nombre},  {"prefijo", prefijo},
               {"tipo_doc", tipo},  {"siguiente_numero", siguiente},
               {"activa", true}};
        e.backend->insertar("series", s, false);
    }

private Q_SLOTS:
    void pantallas_data() { qxtest::filasTemas(); }
    void pantallas() {
        QFETCH(bool, oscuro);
        qxtest::EntornoHome e(qxtest::EntornoHome::EnTema{oscuro});
        const QString sufijo = qxtest::sufijoTema(oscuro);
        TenantConfig c = e.configSevilla();
        c.email = "hola@barana.es";
        c.aceptar(MedioPago::transferencia, true);
        // Two accounts in one text, separated by a line break.
        c.cuentasBancarias = "ES91 2100 0418 4502 0005 1332\nES79 2100 0813 6101 2345 6789";
        e.sesion().tenantConfig = c;
        serie(e, "Facturas mostrador", "F", "factura", 24);
        serie(e, "Reparaciones", "REP", "factura", 118);
        serie(e, "Tickets terraza", "TE", "ticket", 1503);
        // The numbers are 1, 21 and 41, so the highest delivery note in A is 41. A has no
        // configured series, and neither has P in the next step.
        for (int n = 1; n <= 41; n += 20) documento(e, "A", "albaran", n);
        documento(e, "P", "presupuesto", 9);
        e.app->ventana().resize(1000, 760);
        e.app->ventana().show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.app->ventana()));
        e.sesion().opcionesDesbloqueadas = true;
        e.app->router().go(qx::rutas::kOpciones);
        // Series is pushed on top of options, so the later pop returns to options and the design
        // screen can be pushed from there.
        e.app->router().push(qx::rutas::kOpcionesSeries);
        auto *s = qobject_cast<SeriesCobro *>(e.app->router().paginaActual());
        QVERIFY(s);
        // The card names join their origin, the prefix and the document type. This one exists only
        // after the issued documents have been read, so waiting for it means the tab is ready to
        // photograph.
        QTRY_VERIFY(s->series()->tarjeta("detectada_A_albaran"));
        guardar(&e.app->ventana(), "series_cobro_series" + sufijo);

        QTest::mouseClick(
            s->series()->tarjeta("serie_REP_factura")->findChild<QToolButton *>("botonEliminar"),
            Qt::LeftButton);
        QDialog *confirmacion = nullptr;
        QTRY_VERIFY((confirmacion = qxtest::dialogoAbierto("dialogoEliminarSerie")));
        guardar(confirmacion, "series_eliminar" + sufijo);
        // Rejected, so the series is not deleted.
        confirmacion->reject();

        DialogSerie *d = s->series()->abrirDialogo();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QTest::keyClicks(d->control<QLineEdit>("campoNombre"), "Albaranes de obra");
        QTest::keyClicks(d->control<QLineEdit>("campoPrefijo"), "a");
        // Starting at 7 falls below the 41 already issued. The prefix is typed in lower case and
        // still meets the documents of A.
        d->control<QLineEdit>("campoInicio")->setText(QStringLiteral("7"));
        d->control<QComboBox>("comboTipo")->setCurrentIndex(2);  // delivery notes, A up to 41
        // Only the dark look tries to save. The light one photographs the same values with the
        // warning, before any attempt.
        if (oscuro) {
            QTest::mouseClick(d->control<QPushButton>("botonPrincipal"), Qt::LeftButton);
            // guardando turns false whether the save worked or not; the dialog still being visible
            // is what tells a refusal.
            QTRY_VERIFY(!d->guardando());
            QVERIFY(d->isVisible());  // refused: A41 was issued
        }
        guardar(d, "series_dialogo" + sufijo);
        d->reject();

        s->pestanas()->setCurrentIndex(1);
        // The payment tab gets 140 more pixels of height for its picture, and the window then
        // returns to 760 for the design screen.
        e.app->ventana().resize(1000, 900);
        guardar(&e.app->ventana(), "series_cobro_formas" + sufijo);
        e.app->ventana().resize(1000, 760);

        e.app->router().pop();
        e.app->router().push(qx::rutas::kOpcionesDiseno);
        auto *dz = qobject_cast<DisenoFacturasScreen *>(e.app->router().paginaActual());
        QVERIFY(dz);
        // Each look picks a different colour sample, so the two invoices differ as well as the
        // pages around them.
        QTest::mouseClick(dz->control<QAbstractButton>(oscuro ? "muestra_13" : "muestra_3"),
                          Qt::LeftButton);
        // Both conditions are needed: a screen that has not started generating is also not
        // generating, but it has no PDF yet.
        QTRY_VERIFY_WITH_TIMEOUT(!dz->generando() && !dz->pdfActual().isEmpty(), 20000);
        guardar(&e.app->ventana(), "diseno_facturas" + sufijo);
        // The look's suffix is part of the name, so the second row does not overwrite the first
        // one's PDF.
        QFile pdf(QDir(qxtest::carpetaGaleria()).filePath("diseno_muestra" + sufijo + ".pdf"));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write(dz->pdfActual());
    }
};

QTEST_MAIN(TestGaleriaSeriesDiseno)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_series_diseno.moc"
