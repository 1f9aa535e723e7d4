// An invoicing office's working day at the real window, through the program as `main`
// builds it (a company made by `quexal crear-empresa … --tipo=facturacion`), with taps,
// wheel notches and keys sent through the X server where there is one (label x11) and
// QTest's events offscreen:
//
//   1. sign-in; the home screen has no till;
//   2. «Informes» offers the office's papers, without the till's «Cierres» and «Tickets TPV»;
//   3. an invoice for a new client with a line typed by hand, saved, found on the list and
//      read back in its sheet;
//   4. a chaptered budget's «Nueva partida»: with the focus in «Cantidad», the wheel passing
//      over «Unidad» changes neither the unit nor the total.
//
// Nothing is written by the test but through the screens; rows are read back only to check.

#include "app/programa.h"
#include "core/util/dinero.h"
#include "features/documentos/editor_documento_screen.h"
#include "features/home/stats_strip.h"
#include "features/presupuestos/dialog_partida.h"
#include "support/jornada_programa.h"
#include "support/raton_x11.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>

using qx::Json;
using qxtest::textoDeFila;
using qxtest::tocarConRaton;
using qxtest::visibleEnVentana;

namespace {

constexpr const char *kEmailOficina = "oficina@quexal.local";
constexpr const char *kPasswordOficina = "demo1234";
constexpr const char *kPinOficina = "1234";
constexpr const char *kClienteOficina = "Construcciones Vega S.L.";
constexpr const char *kNifOficina = "B24681355";
constexpr const char *kConceptoOficina = "Asesoría fiscal trimestral";

// The texts of the visible labels and buttons under `raiz`.
QStringList textosVisibles(QWidget *raiz) {
    QStringList r;
    for (QLabel *l : raiz->findChildren<QLabel *>())
        if (l->isVisible()) r << l->text();
    for (QAbstractButton *b : raiz->findChildren<QAbstractButton *>())
        if (b->isVisible()) r << b->text() << b->accessibleName();
    return r;
}

}  // namespace

class TestJornadaOficina : public QObject, public qxtest::JornadaPrograma {
    Q_OBJECT

    std::string empresa_;

public:
    TestJornadaOficina() : JornadaPrograma(QStringLiteral("jornada_oficina")) {}

private:
    Json filas(const char *tabla) { return filasDe(tabla, empresa_); }
    // Focus and text of a field given by a tap and typed keys.
    static void escribir(QLineEdit *campo, const QString &texto) {
        QVERIFY(campo);
        QPointer<QLineEdit> vivo(campo);
        tocarConRaton(campo);
        // Offscreen, a window shown again after a dialog is not made active by anyone, and
        // its fields take no focus: the window manager's part is played here.
        if (vivo && !campo->hasFocus() && !qxtest::RatonX11().valido()) {
            campo->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(campo->window()));
            QVERIFY2(vivo, "el campo desapareció");
            campo->setFocus(Qt::MouseFocusReason);
        }
        QVERIFY2(vivo, "el campo desapareció");
        QTRY_VERIFY(campo->hasFocus());
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Backspace);
        teclearTexto(campo, texto);
    }

    void acceso();
    void informes();
    void factura();
    void partida();

private Q_SLOTS:
    void initTestCase() {
        qunsetenv("QUEXAL_SUPABASE_URL");
        qunsetenv("QUEXAL_SUPABASE_KEY");
        qunsetenv("QUEXAL_PIN_ADMIN");
    }

    void jornadaOficina() {
        for (void (TestJornadaOficina::*paso)() :
             {&TestJornadaOficina::acceso, &TestJornadaOficina::informes,
              &TestJornadaOficina::factura, &TestJornadaOficina::partida}) {
            (this->*paso)();
            if (QTest::currentTestFailed()) return;
        }
    }
    void cleanup() { terminar(); }
};

// 1. The company made by the program's own command, as an office; sign-in; no till at home.
void TestJornadaOficina::acceso() {
    maquinaNueva();
    QCOMPARE(qx::ejecutarOrden({QStringLiteral("quexal"), QStringLiteral("crear-empresa"),
                                QLatin1String(kEmailOficina), QLatin1String(kPasswordOficina),
                                QStringLiteral("Gestoría Norte"), QLatin1String(kPinOficina),
                                QStringLiteral("--tipo=facturacion")}),
             0);
    arrancar(false);
    qxtest::ventanaALaVista(&ventana(), QSize(1200, 720));
    entrar(QLatin1String(kEmailOficina), QLatin1String(kPasswordOficina),
           QLatin1String(kPinOficina), QStringLiteral("PC de la oficina"));
    if (QTest::currentTestFailed()) return;
    empresa_ = app().sesion().empresaId.value();
    QCOMPARE(app().sesion().tenantConfig.value().modoApp, std::string("qxfacturacion"));
    auto *strip = pagina()->findChild<qx::StatsStrip *>();
    QVERIFY(strip);
    QVERIFY2(!strip->chipCaja() || !strip->chipCaja()->isVisible(),
             "el inicio de una oficina muestra la caja");
    const QStringList textos = textosVisibles(pagina());
    for (const QString &t : textos) QVERIFY2(!t.contains(QStringLiteral("Caja")), qPrintable(t));
    captura(QStringLiteral("1_inicio"));
}

// 2. The reports an office has: invoices and budgets, none of the till's.
void TestJornadaOficina::informes() {
    tarjetaDeInicio(QString(qx::rutas::kInformes));
    QTRY_COMPARE(ubicacion(), QString(qx::rutas::kInformes));
    QStringList tarjetas;
    QTRY_VERIFY([&] {
        tarjetas.clear();
        for (QWidget *c : pagina()->findChildren<QWidget *>())
            if (c->objectName().startsWith(QLatin1String("menuCard_")) && c->isVisible())
                tarjetas << textosVisibles(c) << c->accessibleName();
        return tarjetas.contains(QStringLiteral("Facturas"));
    }());
    QVERIFY2(tarjetas.contains(QStringLiteral("Presupuestos capitulados")),
             qPrintable(tarjetas.join(QStringLiteral(", "))));
    QVERIFY2(!tarjetas.contains(QStringLiteral("Cierres")) &&
                 !tarjetas.contains(QStringLiteral("Tickets TPV")),
             qPrintable(tarjetas.join(QStringLiteral(", "))));
    captura(QStringLiteral("2_informes"));
}

// 3. An invoice: a new client from the picker, one line typed by hand (2 × 150,00 € at 21 %
// VAT), saved; the list shows it and its sheet reads it back.
void TestJornadaOficina::factura() {
    tarjetaDeMenu(QStringLiteral("Facturas"));
    tocarConRaton(visibleEnVentana<QAbstractButton>(pagina(), QStringLiteral("nuevaFactura")));
    qx::EditorDocumentoScreen *ed = nullptr;
    QTRY_VERIFY((ed = qobject_cast<qx::EditorDocumentoScreen *>(pagina())));
    QAbstractButton *elegirCliente = nullptr;
    QTRY_VERIFY((elegirCliente =
                     visibleEnVentana<QAbstractButton>(ed, QStringLiteral("seleccionarCliente"))));
    tocarConRaton(elegirCliente);
    QDialog *hoja = nullptr;
    QTRY_VERIFY(
        (hoja = visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorClienteSheet"))));
    tocarConRaton(visibleEnVentana<QAbstractButton>(hoja, QStringLiteral("nuevoCliente")));
    QDialog *nuevo = nullptr;
    QTRY_VERIFY(
        (nuevo = visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogNuevoClienteRapido"))));
    for (QLineEdit *campo : nuevo->findChildren<QLineEdit *>()) {
        const QString p = campo->placeholderText();
        if (p.startsWith(QStringLiteral("Nombre completo")))
            escribir(campo, QString::fromUtf8(kClienteOficina));
        else if (p.startsWith(QStringLiteral("NIF")))
            escribir(campo, QLatin1String(kNifOficina));
    }
    tocarConRaton(visibleEnVentana<QAbstractButton>(nuevo, QStringLiteral("crearCliente")));
    QTRY_VERIFY(!visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorClienteSheet")));
    // The editor shows the client (its form built again) before the next tap.
    QTRY_VERIFY([&] {
        QLabel *n = visibleEnVentana<QLabel>(ed, QStringLiteral("nombreCliente"));
        return n && n->text() == QString::fromUtf8(kClienteOficina);
    }());

    tocarConRaton([&]() -> QWidget * {
        return visibleEnVentana<QAbstractButton>(ed, QStringLiteral("anadirLinea"));
    });
    QTRY_VERIFY(
        (hoja = visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorProductoSheet"))));
    tocarConRaton(visibleEnVentana<QAbstractButton>(hoja, QStringLiteral("lineaManual")));
    QTRY_VERIFY(!visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorProductoSheet")));
    QLineEdit *concepto = nullptr;
    QTRY_VERIFY((concepto = visibleEnVentana<QLineEdit>(ed, QStringLiteral("nombreLinea"))));
    escribir(concepto, QString::fromUtf8(kConceptoOficina));
    escribir(visibleEnVentana<QLineEdit>(ed, QStringLiteral("cantidadLinea")), QStringLiteral("2"));
    escribir(visibleEnVentana<QLineEdit>(ed, QStringLiteral("precioSinIva")),
             QStringLiteral("150"));
    // 300,00 € and 21 % of it.
    const double total = qx::redondear2(2 * 150.0 * 1.21);
    QTRY_COMPARE(visibleEnVentana<QLabel>(ed, QStringLiteral("totalDocumento"))->text(),
                 qx::formatearMoneda(total));
    captura(QStringLiteral("3a_factura"));
    tocarConRaton(visibleEnVentana<QAbstractButton>(ed, QStringLiteral("guardarDocumento")));
    QTRY_COMPARE(ubicacion(), QString(qx::rutas::kInformesFacturas));

    const Json docs = filas("documentos");
    QCOMPARE(int(docs.size()), 1);
    const Json &f = docs[0];
    QCOMPARE(textoDeFila(f, "tipo"), std::string("factura"));
    QCOMPARE(qx::redondear2(f["total"].get<double>()), total);
    QCOMPARE(qx::redondear2(f["subtotal"].get<double>()), 300.0);
    QCOMPARE(textoDeFila(f, "cliente_nombre"), std::string(kClienteOficina));
    QCOMPARE(textoDeFila(f, "cliente_nif"), std::string(kNifOficina));
    QCOMPARE(int(f["lineas"].size()), 1);
    QCOMPARE(textoDeFila(f["lineas"][0], "nombre"), std::string(kConceptoOficina));

    // Back from the list: its sheet shows what was typed.
    const QString numero = QString::fromStdString(textoDeFila(f, "numero"));
    QWidget *fila = nullptr;
    QTRY_VERIFY((fila = visibleEnVentana(pagina(), QStringLiteral("factura_") + numero)));
    tocarConRaton(fila);
    QWidget *detalle = nullptr;
    QTRY_VERIFY((detalle = visibleEnVentana(nullptr, QStringLiteral("detalleFactura"))));
    const QString leido = textosVisibles(detalle).join(QLatin1Char('\n'));
    QVERIFY2(leido.contains(numero) && leido.contains(QString::fromUtf8(kClienteOficina)) &&
                 leido.contains(QString::fromUtf8(kConceptoOficina)) &&
                 (leido.contains(qx::formatearMoneda(total)) ||
                  leido.contains(qx::formatearEuros(total))),
             qPrintable(leido));
    captura(QStringLiteral("3b_detalle_factura"));
    if (auto *d = qobject_cast<QDialog *>(detalle->window())) d->reject();
    QTRY_VERIFY(!visibleEnVentana(nullptr, QStringLiteral("detalleFactura")));
    aInicio();
}

// 4. «Nueva partida» of a new chaptered budget: «Tiempo (h)» chosen in its list, 3 h at
// 25,00 €; with the focus in «Cantidad» the wheel over «Unidad» leaves both as they were.
void TestJornadaOficina::partida() {
    tarjetaDeInicio(QString(qx::rutas::kInformes));
    tarjetaDeMenu(QStringLiteral("Presupuestos capitulados"));
    QAbstractButton *nuevo = nullptr;
    QTRY_VERIFY(
        (nuevo = visibleEnVentana<QAbstractButton>(pagina(), QStringLiteral("nuevoPresupuesto"))));
    tocarConRaton(nuevo);
    QAbstractButton *anadir = nullptr;
    QTRY_VERIFY(
        (anadir = visibleEnVentana<QAbstractButton>(pagina(), QStringLiteral("anadirPartida"))) ||
        (anadir = visibleEnVentana<QAbstractButton>(pagina(), QStringLiteral("anadirCapitulo"))));
    if (anadir->objectName() == QStringLiteral("anadirCapitulo")) {
        tocarConRaton(anadir);
        QTRY_VERIFY((
            anadir = visibleEnVentana<QAbstractButton>(pagina(), QStringLiteral("anadirPartida"))));
    }
    tocarConRaton(anadir);
    qx::DialogPartida *d = nullptr;
    QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogPartida>()));
    QVERIFY(QTest::qWaitForWindowExposed(d));
    escribir(d->nombre(), QStringLiteral("Oficial de primera"));
    // The unit picked from its list with the pointer.
    QComboBox *unidad = d->unidad();
    const int hora = unidad->findData(QStringLiteral("hora"));
    QVERIFY(hora >= 0);
    tocarConRaton(unidad);
    QAbstractItemView *vista = unidad->view();
    QTRY_VERIFY(vista->isVisible());
    // Down the list to the entry and Enter (a tap on it right after the list opens is
    // taken for the end of the tap that opened it).
    for (int i = unidad->currentIndex(); i < hora; ++i) QTest::keyClick(vista, Qt::Key_Down);
    QTest::keyClick(vista, Qt::Key_Return);
    QTRY_VERIFY(!vista->isVisible());
    QCOMPARE(unidad->currentData().toString(), QStringLiteral("hora"));
    escribir(d->precio(), QStringLiteral("25"));
    escribir(d->cantidad(), QStringLiteral("3"));
    QTRY_COMPARE(d->total()->text(), qx::formatearEuros(75.0));
    QVERIFY(d->cantidad()->hasFocus());
    for (bool abajo : {false, true, false}) {
        qxtest::ruedaConRaton(unidad, abajo);
        QVERIFY2(
            unidad->currentData().toString() == QStringLiteral("hora"),
            qPrintable(QStringLiteral("la rueda cambió la unidad a ") + unidad->currentText()));
        QCOMPARE(d->total()->text(), qx::formatearEuros(75.0));
    }
    QVERIFY(d->cantidad()->hasFocus());
    captura(QStringLiteral("4_partida"));
    QCOMPARE(d->partida().unidadMedida, std::string("hora"));
    tocarConRaton(visibleEnVentana<QAbstractButton>(d, QStringLiteral("guardarPartida")));
    QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogPartida>());
}

QTEST_MAIN(TestJornadaOficina)
#include "test_jornada_oficina.moc"
