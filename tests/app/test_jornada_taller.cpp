// A repair shop's working day at the real window, through the program as `main` builds
// it (the workshop demo that `quexal crear-demo-taller` makes, QUEXAL_DEMO=taller), with
// taps sent through the X server where there is one (label x11) and QTest's events
// offscreen:
//
//   1. sign-in; the workshop screen with the demo's repairs;
//   2. the printer's repair: «Presupuesto aceptado» chosen in its sheet, then «Cerrar»: the
//      sheet asks, and «Guardar» stores the state;
//   3. the console's repair, ready at 35,00 €: «Cobrar — Factura» gives an invoice of
//      35,00 €, on screen and stored.
//
// Nothing is written by the test but through the screens; rows are read back only to check.

#include "app/backend_embebido.h"
#include "app/demo_taller.h"
#include "core/util/dinero.h"
#include "features/documentos/editor_documento_screen.h"
#include "features/taller/detalle_taller_sheet.h"
#include "features/taller/taller_screen.h"
#include "support/jornada_programa.h"
#include "support/raton_x11.h"

#include <QMenu>
#include <QPushButton>
#include <QTimer>

using qx::Json;
using qxtest::textoDeFila;
using qxtest::tocarConRaton;
using qxtest::visibleEnVentana;

namespace {

constexpr const char *kEmailJornadaTaller = "reparaciones@quexal.local";
constexpr const char *kPasswordJornadaTaller = "demo1234";
constexpr const char *kPinJornadaTaller = "1234";

}  // namespace

class TestJornadaTaller : public QObject, public qxtest::JornadaPrograma {
    Q_OBJECT

    std::string empresa_;

public:
    TestJornadaTaller() : JornadaPrograma(QStringLiteral("jornada_taller")) {}

private:
    Json filas(const char *tabla) { return filasDe(tabla, empresa_); }
    // The demo's repair of the device of make `marca`.
    Json reparacion(const char *marca) {
        for (const Json &r : filas("reparaciones"))
            if (textoDeFila(r, "marca") == marca) return r;
        return {};
    }

    // The workshop screen's card of the repair of make `marca`, or null.
    QWidget *tarjeta(const char *marca) {
        const QString numero =
            QString::fromStdString(textoDeFila(reparacion(marca), "numero_reparacion"));
        for (QWidget *t : pagina()->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")))
            if (t->isVisible())
                for (QLabel *n : t->findChildren<QLabel *>(QStringLiteral("numeroTaller")))
                    if (n->text() == numero) return t;
        return nullptr;
    }
    QString estadoEnTarjeta(const char *marca) {
        QWidget *t = tarjeta(marca);
        auto *insignia = t ? t->findChild<QLabel *>(QStringLiteral("insigniaEstado")) : nullptr;
        return insignia ? insignia->text() : QString();
    }
    // The sheet of the repair of make `marca`, opened by tapping its card.
    qx::DetalleTallerSheet *abrirFicha(const char *marca) {
        QWidget *t = nullptr;
        [&] { QTRY_VERIFY((t = tarjeta(marca))); }();
        if (!t) return nullptr;
        tocarConRaton(t);
        qx::DetalleTallerSheet *d = nullptr;
        [&] { QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DetalleTallerSheet>())); }();
        return d;
    }

    // Taps `boton`, whose menu opens, and then the menu's entry `entrada`. The menu runs
    // its own loop until it closes, so the entry is tapped from within it.
    static void elegirConRaton(QAbstractButton *boton, const QString &entrada) {
        QVERIFY(boton);
        bool vista = false;
        QTimer sondeo;
        sondeo.setInterval(20);
        QObject::connect(&sondeo, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            sondeo.stop();
            for (QAction *a : menu->actions())
                if (a->text() == entrada) {
                    vista = true;
                    tocarConRaton(menu, menu->actionGeometry(a).center());
                    return;
                }
            menu->close();
        });
        sondeo.start();
        tocarConRaton(boton);
        QTRY_VERIFY2(vista, qPrintable(QStringLiteral("sin entrada ") + entrada));
        QTRY_VERIFY(!qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    }

    void acceso();
    void aceptadoYCerrar();
    void cobrarFactura();

private Q_SLOTS:
    void initTestCase() {
        qunsetenv("QUEXAL_SUPABASE_URL");
        qunsetenv("QUEXAL_SUPABASE_KEY");
        qunsetenv("QUEXAL_PIN_ADMIN");
    }

    void jornadaTaller() {
        for (void (TestJornadaTaller::*paso)() :
             {&TestJornadaTaller::acceso, &TestJornadaTaller::aceptadoYCerrar,
              &TestJornadaTaller::cobrarFactura}) {
            (this->*paso)();
            if (QTest::currentTestFailed()) return;
        }
    }
    void cleanup() { terminar(); }
};

// 1. The workshop demo; sign-in; the workshop screen from home.
void TestJornadaTaller::acceso() {
    maquinaNueva();
    {
        auto backend = qx::abrirBackendEmbebido(false);
        empresa_ = qx::crearTallerDemo(*backend, kEmailJornadaTaller, kPasswordJornadaTaller,
                                       "Taller Demo", kPinJornadaTaller)
                       .empresaId;
    }
    arrancar(false);
    qxtest::ventanaALaVista(&ventana(), QSize(1200, 720));
    entrar(QLatin1String(kEmailJornadaTaller), QLatin1String(kPasswordJornadaTaller),
           QLatin1String(kPinJornadaTaller), QStringLiteral("PC del mostrador"));
    if (QTest::currentTestFailed()) return;
    tarjetaDeInicio(QString(qx::rutas::kTaller));
    QTRY_VERIFY(qobject_cast<qx::TallerScreen *>(pagina()));
}

// 2. A state chosen and the sheet closed with «Cerrar»: it asks, and «Guardar» keeps it.
void TestJornadaTaller::aceptadoYCerrar() {
    QCOMPARE(textoDeFila(reparacion("HP"), "estado"), std::string("pendienteAceptacion"));
    qx::DetalleTallerSheet *d = abrirFicha("HP");
    QVERIFY(d);
    QPointer<QDialog> ficha(d);
    elegirConRaton(visibleEnVentana<QAbstractButton>(d, QStringLiteral("selectorEstado")),
                   QStringLiteral("Presupuesto aceptado"));
    QTRY_COMPARE(d->findChild<QLabel *>(QStringLiteral("chipEstadoDetalle"))->text(),
                 QStringLiteral("Presupuesto aceptado"));
    tocarConRaton(visibleEnVentana<QAbstractButton>(d, QStringLiteral("cerrarDetalle")));
    QDialog *pregunta = nullptr;
    QTRY_VERIFY2((pregunta = visibleEnVentana<QDialog>(
                      nullptr, QStringLiteral("dialogoCambiosSinGuardar"))) ||
                     !ficha || !ficha->isVisible(),
                 "la ficha no se cerró ni preguntó");
    QVERIFY2(pregunta, "«Cerrar» con el estado cambiado cerró la ficha sin preguntar");
    QVERIFY(ficha && ficha->isVisible());
    captura(QStringLiteral("1_cambios_sin_guardar"));
    tocarConRaton(pregunta->findChild<QPushButton *>(QStringLiteral("guardarAlCerrar")));
    QTRY_VERIFY(!ficha || !ficha->isVisible());
    QTRY_COMPARE(textoDeFila(reparacion("HP"), "estado"), std::string("presupuestoAceptado"));
    // The workshop screen shows it.
    QTRY_COMPARE(estadoEnTarjeta("HP"), QStringLiteral("Presupuesto aceptado"));
}

// 3. The console's repair, ready at its budget of 35,00 €, charged with an invoice.
void TestJornadaTaller::cobrarFactura() {
    const Json r = reparacion("Nintendo");
    QCOMPARE(r["presupuesto"].get<double>(), 35.0);
    qx::DetalleTallerSheet *d = abrirFicha("Nintendo");
    QVERIFY(d);
    auto *cobrar = visibleEnVentana<QPushButton>(d, QStringLiteral("botonCobrar"));
    QVERIFY(cobrar);
    QCOMPARE(cobrar->text(), QStringLiteral("Cobrar — Factura"));
    tocarConRaton(cobrar);
    QDialog *cobro = nullptr;
    QTRY_VERIFY(
        (cobro = visibleEnVentana<QDialog>(nullptr, QStringLiteral("facturarTallerSheet"))));
    auto *generar = cobro->findChild<QPushButton *>(QStringLiteral("botonGenerarFactura"));
    QVERIFY(generar);
    QTRY_COMPARE(generar->text(), QStringLiteral("Generar factura  —  35,00 €"));
    tocarConRaton(generar);
    qx::EditorDocumentoScreen *ed = nullptr;
    QTRY_VERIFY((ed = qobject_cast<qx::EditorDocumentoScreen *>(pagina())));
    QLabel *total = nullptr;
    QTRY_VERIFY((total = visibleEnVentana<QLabel>(ed, QStringLiteral("totalDocumento"))));
    QTRY_COMPARE(total->text(), qx::formatearMoneda(35.0));
    captura(QStringLiteral("2_factura"));
    const Json docs = filas("documentos");
    QCOMPARE(int(docs.size()), 1);
    QCOMPARE(textoDeFila(docs[0], "tipo"), std::string("factura"));
    QCOMPARE(qx::redondear2(docs[0]["total"].get<double>()), 35.0);
    QCOMPARE(textoDeFila(reparacion("Nintendo"), "factura_id"), textoDeFila(docs[0], "id"));
}

QTEST_MAIN(TestJornadaTaller)
#include "test_jornada_taller.moc"
