// A bar's working day at the real window, through the program as `main` builds it (the
// demo bar that `quexal crear-demo-bar` makes), with taps and wheel notches sent through
// the X server where there is one (label x11) and QTest's events offscreen:
//
//   1. sign-in; the dark look chosen from the top bar;
//   2. a product added in the catalogue: the wheel passing over its unit while the price
//      has the focus changes nothing;
//   3. the till opened; a cash sale and a card sale at the counter;
//   4. «Terraza 2» seated and saved: a tap beside the «Guardar» question neither saves nor
//      drops the sale, its «Guardar» does;
//   5. the cash sale refunded from the ticket history;
//   6. «Cerrar caja»: the summary's method rows add up to the line under them, and the
//      question names the table still open with its amount;
//   7. this computer made the waiter device from «Dispositivos»;
//   8. the program started again: still dark, and the home card opens the waiter screen.
//
// Nothing is written by the test but through the screens; rows are read back only to check.

#include "app/backend_embebido.h"
#include "app/demo_bar.h"
#include "core/util/dinero.h"
#include "features/comandero/comandero_screen.h"
#include "features/home/main_grid.h"
#include "features/home/stats_strip.h"
#include "features/informes/dialog_detalle_ticket.h"
#include "features/informes/ticket_card.h"
#include "features/informes/tickets_screen.h"
#include "features/opciones/dialog_editar_dispositivo.h"
#include "features/opciones/dispositivo_card.h"
#include "features/opciones/dispositivos_screen.h"
#include "features/productos/catalogo_screen.h"
#include "features/productos/dialog_producto.h"
#include "features/tpv/cobro/dialog_cobro.h"
#include "features/tpv/tpv_screen.h"
#include "sesion/estado_mostrador.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_theme.h"
#include "support/jornada_programa.h"
#include "support/raton_x11.h"
#include "support/ventana_colocada.h"

#include <climits>

#include <QAbstractItemView>
#include <QComboBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <map>

using qx::Json;
using qxtest::textoDeFila;
using qxtest::tocarConRaton;
using qxtest::visibleEnVentana;

namespace {

constexpr const char *kEmailBar = "plaza@quexal.local";
constexpr const char *kPasswordBar = "demo1234";
constexpr const char *kPinBar = "1234";

}  // namespace

class TestJornadaBar : public QObject, public qxtest::JornadaPrograma {
    Q_OBJECT

    std::string empresa_, administrador_;
    std::map<std::string, std::pair<std::string, std::string>> productos_;  // name: id, family
    QTimer cancelarImpresion_;  // no printer here: every print dialog is cancelled
    int impresionesCanceladas_ = 0;

public:
    TestJornadaBar() : JornadaPrograma(QStringLiteral("jornada_bar")) {}

private:
    Json filas(const char *tabla) { return filasDe(tabla, empresa_); }
    std::vector<qx::LineaTPV> lineas() {
        return qx::EstadoMostrador::de(app().sesion()).lineas.value();
    }

    void tocarProducto(QWidget *tpv, const char *nombre) {
        const auto &[id, familia] = productos_.at(nombre);
        const QString boton = QStringLiteral("producto_") + QString::fromStdString(id);
        // The products come in pages: one not on the page shown is reached by its family.
        QTRY_VERIFY([&] {
            for (QAbstractButton *b : tpv->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->objectName().startsWith(QLatin1String("producto_")))
                    return true;
            return false;
        }());
        if (!visibleEnVentana<QAbstractButton>(tpv, boton))
            tocarConRaton(visibleEnVentana<QAbstractButton>(
                tpv, QStringLiteral("familia_") + QString::fromStdString(familia)));
        tocarConRaton([&]() -> QWidget * { return visibleEnVentana<QAbstractButton>(tpv, boton); });
    }
    void identificarseEnCaja() {
        auto paso = [] {
            QDialog *d = visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja"));
            return d ? d->property("paso").toInt() : -99;
        };
        QTRY_COMPARE(paso(), 1);
        QDialog *d = visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja"));
        // The staff list fills in as it is read.
        tocarConRaton([&]() -> QWidget * {
            return visibleEnVentana<QPushButton>(d, QStringLiteral("empleado_") +
                                                        QString::fromStdString(administrador_));
        });
        QTRY_COMPARE(paso(), 2);
        auto *pad = d->findChild<qx::PinEntryWidget *>();
        QVERIFY(pad);
        for (QChar c : QLatin1String(kPinBar))
            pulsar(pad->findChild<QAbstractButton *>(QStringLiteral("tecla_") + c));
        QTRY_COMPARE(paso(), 3);
    }
    void cobrar(QWidget *tpv, bool conTarjeta) {
        const std::size_t antes = filas("tickets").size();
        tocarConRaton(visibleEnVentana<QPushButton>(tpv, QStringLiteral("botonCobrar")));
        qx::DialogCobro *cobro = nullptr;
        QTRY_VERIFY((cobro = qxtest::dialogoAbierto<qx::DialogCobro>()));
        if (conTarjeta)
            tocarConRaton(cobro->findChild<QAbstractButton *>(QStringLiteral("metodo_tarjeta")));
        tocarConRaton(cobro->findChild<QAbstractButton *>(QStringLiteral("btn_confirmar")));
        // With no ticket printer chosen the receipt is shown: closed unprinted.
        QDialog *recibo = nullptr;
        QTRY_VERIFY(lineas().empty() || (recibo = visibleEnVentana<QDialog>(
                                             nullptr, QStringLiteral("vista_previa_ticket"))));
        if (recibo) {
            QPointer<QDialog> vivo(recibo);
            tocarConRaton(
                recibo->findChild<QAbstractButton *>(QStringLiteral("btn_cerrar_previa")));
            QTRY_VERIFY(!vivo || !vivo->isVisible());
        }
        QTRY_VERIFY(lineas().empty());
        QTRY_COMPARE(filas("tickets").size(), antes + 1);
    }

    void acceso();
    void producto();
    void ventas();
    void mesa();
    void devolucion();
    void cierre();
    void equipoComandero();
    void rearranque();

private Q_SLOTS:
    void initTestCase() {
        qunsetenv("QUEXAL_SUPABASE_URL");
        qunsetenv("QUEXAL_SUPABASE_KEY");
        qunsetenv("QUEXAL_PIN_ADMIN");
        cancelarImpresion_.setInterval(30);
        connect(&cancelarImpresion_, &QTimer::timeout, this, [this] {
            if (auto *d = qxtest::dialogoAbierto<QPrintDialog>()) {
                d->reject();
                ++impresionesCanceladas_;
            }
        });
        cancelarImpresion_.start();
    }

    void jornadaBar() {
        for (void (TestJornadaBar::*paso)() :
             {&TestJornadaBar::acceso, &TestJornadaBar::producto, &TestJornadaBar::ventas,
              &TestJornadaBar::mesa, &TestJornadaBar::devolucion, &TestJornadaBar::cierre,
              &TestJornadaBar::equipoComandero, &TestJornadaBar::rearranque}) {
            (this->*paso)();
            if (QTest::currentTestFailed()) return;
        }
    }
    void cleanup() { terminar(); }
};

// 1. The demo bar; sign-in; the dark look chosen with the top bar's chip.
void TestJornadaBar::acceso() {
    maquinaNueva();
    {
        auto backend = qx::abrirBackendEmbebido(false);
        empresa_ =
            qx::crearBarDemo(*backend, kEmailBar, kPasswordBar, "Bar La Plaza", kPinBar).empresaId;
    }
    arrancar(false);
    qxtest::ventanaALaVista(&ventana(), QSize(1200, 720));
    entrar(QLatin1String(kEmailBar), QLatin1String(kPasswordBar), QLatin1String(kPinBar),
           QStringLiteral("PC de la barra"));
    if (QTest::currentTestFailed()) return;
    administrador_ = app().sesion().usuarioActivo.value()->id;
    QVERIFY(&qx::QXTheme::actual() == &qx::QXTheme::light());
    tocarConRaton(visibleEnVentana<QAbstractButton>(pagina(), QStringLiteral("chipTema")));
    QTRY_VERIFY(&qx::QXTheme::actual() == &qx::QXTheme::dark());
    oscuro_ = true;
}

// 2. A product added in the catalogue at 3,00 € a unit: with the focus in its price, the
// wheel passing over «Unidad de medida» leaves the unit as it was.
void TestJornadaBar::producto() {
    tarjetaDeInicio(QString(qx::rutas::kGestion));
    tarjetaDeMenu(QStringLiteral("Productos"));
    qx::CatalogoScreen *cat = nullptr;
    QTRY_VERIFY((cat = qobject_cast<qx::CatalogoScreen *>(pagina())));
    tocarConRaton(visibleEnVentana<QAbstractButton>(cat, QStringLiteral("botonNuevoProducto")));
    qx::DialogProducto *d = nullptr;
    QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogProducto>()));
    tocarConRaton(d->nombre());
    QTRY_VERIFY(d->nombre()->hasFocus());
    teclearTexto(d->nombre(), QStringLiteral("Vermut de grifo"));
    tocarConRaton(d->precioConIva());
    QTRY_VERIFY(d->precioConIva()->hasFocus());
    teclearTexto(d->precioConIva(), QStringLiteral("3"));
    QComboBox *unidad = d->unidad();
    const QString antes = unidad->currentData().toString();
    QCOMPARE(antes, QStringLiteral("unidad"));
    // The list brought into view as a person scrolls to it; the focus stays in the price.
    for (QWidget *w = unidad->parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(unidad);
            break;
        }
    for (bool abajo : {true, false, true}) {
        qxtest::ruedaConRaton(unidad, abajo);
        QVERIFY2(
            unidad->currentData().toString() == antes,
            qPrintable(QStringLiteral("la rueda cambió la unidad a ") + unidad->currentText()));
    }
    QVERIFY(d->precioConIva()->hasFocus());
    captura(QStringLiteral("1_producto"));
    // Its family, chosen in its list with the keys.
    QComboBox *familia = d->familia();
    int bebidas = -1;
    QTRY_VERIFY((bebidas = familia->findText(QStringLiteral("Bebidas"))) >= 0);
    tocarConRaton(familia);
    QTRY_VERIFY(familia->view()->isVisible());
    QTest::keyClick(familia->view(), Qt::Key_Home);
    for (int i = 0; i < bebidas; ++i) QTest::keyClick(familia->view(), Qt::Key_Down);
    QTest::keyClick(familia->view(), Qt::Key_Return);
    QTRY_COMPARE(familia->currentText(), QStringLiteral("Bebidas"));
    QTRY_VERIFY(d->botonGuardar()->isEnabled());
    tocarConRaton(d->botonGuardar());
    QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogProducto>());
    Json nuevo;
    for (const Json &p : filas("productos"))
        if (textoDeFila(p, "nombre") == "Vermut de grifo") nuevo = p;
    QVERIFY(!nuevo.is_null());
    QCOMPARE(textoDeFila(nuevo, "unidad_medida"), std::string("unidad"));
    QCOMPARE(nuevo["precio"].get<double>(), 3.0);
    aInicio();
}

// 3. The till opened with 100,00 € from the sales card; two coffees and a beer in cash
// (4,60 €), a beer by card (1,80 €).
void TestJornadaBar::ventas() {
    for (const Json &p : filas("productos"))
        productos_[textoDeFila(p, "nombre")] = {textoDeFila(p, "id"), textoDeFila(p, "familia_id")};
    tarjetaDeInicio(QString(qx::rutas::kVentasTpv));
    QDialog *cerrada = nullptr;
    QTRY_VERIFY(
        (cerrada = visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCajaRequerida"))));
    tocarConRaton(cerrada->findChild<QPushButton *>(QStringLiteral("abrirCaja")));
    identificarseEnCaja();
    if (QTest::currentTestFailed()) return;
    QDialog *caja = visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja"));
    teclear(caja->findChild<QLineEdit *>(QStringLiteral("campoEfectivo")), QStringLiteral("100"));
    tocarConRaton(caja->findChild<QPushButton *>(QStringLiteral("botonAbrir")));
    QTRY_VERIFY(!visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja")));
    QTRY_VERIFY(app().sesion().cajaState.value().abierta);
    if (ubicacion() != QString(qx::rutas::kVentasTpv)) {
        auto *rejilla = pagina()->findChild<qx::MainGrid *>();
        QVERIFY(rejilla);
        QTRY_VERIFY(rejilla->cajaConocida() && rejilla->cajaConocida()->abierta);
        tarjetaDeInicio(QString(qx::rutas::kVentasTpv));
    }
    qx::TpvScreen *tpv = nullptr;
    QTRY_VERIFY((tpv = qobject_cast<qx::TpvScreen *>(pagina())));
    tocarProducto(tpv, "Cortado");
    tocarProducto(tpv, "Cortado");
    tocarProducto(tpv, "Caña");
    QTRY_COMPARE(lineas().size(), std::size_t(2));
    cobrar(tpv, false);
    if (QTest::currentTestFailed()) return;
    tocarProducto(tpv, "Caña");
    QTRY_COMPARE(lineas().size(), std::size_t(1));
    cobrar(tpv, true);
    if (QTest::currentTestFailed()) return;
    captura(QStringLiteral("2_tpv"));
}

// 4. «Terraza 2» seated with two beers and croquettes (9,60 €) and saved; a tap beside the
// question leaves it asking, with the sale still at the counter.
void TestJornadaBar::mesa() {
    auto *tpv = qobject_cast<qx::TpvScreen *>(pagina());
    QVERIFY(tpv);
    tocarConRaton(visibleEnVentana<QPushButton>(tpv, QStringLiteral("botonMesa")));
    QDialog *sel = nullptr;
    QTRY_VERIFY((sel = visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorMesas"))));
    QAbstractButton *terraza = nullptr;
    QTRY_VERIFY(
        (terraza = visibleEnVentana<QAbstractButton>(sel, QStringLiteral("mesa_terraza_2"))));
    tocarConRaton(terraza);
    QTRY_VERIFY(!visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorMesas")));
    tocarProducto(tpv, "Caña");
    tocarProducto(tpv, "Caña");
    tocarProducto(tpv, "Croquetas caseras");
    QTRY_COMPARE(lineas().size(), std::size_t(2));
    tocarConRaton(visibleEnVentana<QPushButton>(tpv, QStringLiteral("botonGuardar")));
    QDialog *pregunta = nullptr;
    QTRY_VERIFY(
        (pregunta = visibleEnVentana<QDialog>(nullptr, QStringLiteral("confirmarGuardar"))));
    QVERIFY(qxtest::esperarColocada(pregunta));
    captura(QStringLiteral("3_guardar_mesa"));
    // A tap on the page beside the question.
    tocarConRaton(
        tpv, tpv->mapFromGlobal(qxtest::enPantalla(pregunta, QPoint(-40, pregunta->height() / 2))));
    QCoreApplication::processEvents();
    QVERIFY2(visibleEnVentana<QDialog>(nullptr, QStringLiteral("confirmarGuardar")) == pregunta,
             "un toque fuera canceló la pregunta de guardar la mesa");
    QCOMPARE(lineas().size(), std::size_t(2));
    QVERIFY(filas("cocina_mesas").empty());
    tocarConRaton(pregunta->findChild<QPushButton *>(QStringLiteral("botonSi")));
    QTRY_VERIFY(lineas().empty());
    QTRY_VERIFY([&] {
        const Json m = filas("cocina_mesas");
        return m.size() == 1 && textoDeFila(m[0], "doc_id") == "2_terraza";
    }());
    aInicio();
}

// 5. The cash sale refunded from «Tickets TPV».
void TestJornadaBar::devolucion() {
    std::string numero;
    for (const Json &t : filas("tickets"))
        if (textoDeFila(t, "metodo_pago") == "efectivo") numero = textoDeFila(t, "numero");
    QVERIFY(!numero.empty());
    tarjetaDeInicio(QString(qx::rutas::kInformes));
    tarjetaDeMenu(QStringLiteral("Tickets TPV"));
    QTRY_VERIFY(qobject_cast<qx::TicketsScreen *>(pagina()));
    qx::TicketCard *tarjeta = nullptr;
    QTRY_VERIFY([&] {
        for (auto *t : pagina()->findChildren<qx::TicketCard *>())
            if (t->isVisible() && t->ticket().numero == numero) tarjeta = t;
        return tarjeta != nullptr;
    }());
    tocarConRaton(tarjeta);
    qx::DialogDetalleTicket *d = nullptr;
    QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogDetalleTicket>()) && d->releido());
    tocarConRaton(d->botonRectificar());
    QDialog *confirmar = nullptr;
    QTRY_VERIFY(
        (confirmar = visibleEnVentana<QDialog>(nullptr, QStringLiteral("DialogoRectificar"))));
    QPushButton *rectificar = nullptr;
    for (QPushButton *b : confirmar->findChildren<QPushButton *>())
        if (b->isVisible() && b->text() == QStringLiteral("Rectificar")) rectificar = b;
    tocarConRaton(rectificar);
    QTRY_VERIFY([&] {
        for (const Json &t : filas("tickets"))
            if (t["total"].get<double>() < 0) return true;
        return false;
    }());
    // The rectifying ticket's PDF, closed unprinted.
    QDialog *pdf = nullptr;
    QTRY_VERIFY((pdf = visibleEnVentana<QDialog>(nullptr, QStringLiteral("DialogoPdf"))));
    QPointer<QDialog> vivo(pdf);
    tocarConRaton(pdf->findChild<QAbstractButton *>(QStringLiteral("cerrar")));
    QTRY_VERIFY(!vivo || !vivo->isVisible());
    if (auto *abierto = qxtest::dialogoAbierto<qx::DialogDetalleTicket>()) abierto->reject();
    aInicio();
}

// 6. «Cerrar caja» from the strip's chip: the summary adds up, and the question names the
// table left open; cancelled, the till stays open.
void TestJornadaBar::cierre() {
    auto *strip = pagina()->findChild<qx::StatsStrip *>();
    QVERIFY(strip);
    QTRY_VERIFY(strip->chipCaja() && strip->chipCaja()->isVisible());
    tocarConRaton(strip->chipCaja());
    identificarseEnCaja();
    if (QTest::currentTestFailed()) return;
    QDialog *caja = visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja"));
    captura(QStringLiteral("4_resumen_caja"));

    // What the shift took, from the rows: the method rows are what each method holds now
    // (cash: 4,60 sold, 4,60 handed back; card: 1,80).
    double efectivo = 0, tarjeta = 0;
    for (const Json &t : filas("tickets"))
        (textoDeFila(t, "metodo_pago") == "tarjeta" ? tarjeta : efectivo) +=
            t["total"].get<double>();
    auto valor = [&](const char *nombre) -> QLabel * {
        return visibleEnVentana<QLabel>(caja, QLatin1String(nombre));
    };
    QVERIFY(valor("metodo_efectivo") && valor("metodo_tarjeta"));
    QCOMPARE(valor("metodo_efectivo")->text(), qx::formatearEuros(efectivo));
    QCOMPARE(valor("metodo_tarjeta")->text(), qx::formatearEuros(tarjeta));
    // The amount right under the rule is the sum of the rows above it.
    QFrame *regla = nullptr;
    for (QFrame *f : caja->findChildren<QFrame *>())
        if (f->isVisible() && f->property("qxDivisor").toBool()) regla = f;
    QVERIFY(regla);
    const int yRegla = regla->mapTo(caja, QPoint(0, regla->height())).y();
    QLabel *bajoLaRegla = nullptr;
    int yMejor = INT_MAX;
    for (const char *n : {"totalNeto", "totalVentas", "devoluciones", "numTickets"})
        if (QLabel *l = valor(n)) {
            const int y = l->mapTo(caja, QPoint(0, 0)).y();
            if (y > yRegla && y < yMejor) yMejor = y, bajoLaRegla = l;
        }
    QVERIFY(bajoLaRegla);
    QCOMPARE(bajoLaRegla->text(), qx::formatearEuros(efectivo + tarjeta));

    tocarConRaton(caja->findChild<QPushButton *>(QStringLiteral("botonCerrarCaja")));
    QDialog *confirmar = nullptr;
    QTRY_VERIFY(
        (confirmar = visibleEnVentana<QDialog>(nullptr, QStringLiteral("confirmarCierre"))));
    QLabel *aviso = visibleEnVentana<QLabel>(confirmar, QStringLiteral("avisoMesasAbiertas"));
    QVERIFY2(aviso, "cerrar la caja no avisa de la mesa abierta");
    QVERIFY2(aviso->text().contains(QStringLiteral("Terraza 2 (") + qx::formatearMoneda(9.6) +
                                    QLatin1Char(')')),
             qPrintable(aviso->text()));
    captura(QStringLiteral("5_cerrar_con_mesa"));
    tocarConRaton(confirmar->findChild<QPushButton *>(QStringLiteral("botonNo")));
    QTRY_VERIFY(!visibleEnVentana<QDialog>(nullptr, QStringLiteral("confirmarCierre")));
    QVERIFY(filas("cierres").empty());
    if (auto *d = visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja"))) d->reject();
    QTRY_VERIFY(!visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja")));
    QVERIFY(app().sesion().cajaState.value().abierta);
}

// 7. This computer made the waiter device: the options opened for the first time, its own
// card in «Dispositivos», «Activar modo comandero».
void TestJornadaBar::equipoComandero() {
    abrirOpcionesPrimeraVez(QStringLiteral("2468"));
    if (QTest::currentTestFailed()) return;
    tarjetaDeMenu(QStringLiteral("Dispositivos"));
    qx::DispositivosScreen *s = nullptr;
    QTRY_VERIFY((s = qobject_cast<qx::DispositivosScreen *>(pagina())));
    qx::DispositivoCard *este = nullptr;
    QTRY_VERIFY([&] {
        for (qx::DispositivoCard *c : s->cards())
            if (c->esEste()) este = c;
        return este != nullptr;
    }());
    tocarConRaton(
        visibleEnVentana<QAbstractButton>(este, QStringLiteral("botonEditarDispositivo")));
    qx::DialogEditarDispositivo *d = nullptr;
    QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogEditarDispositivo>()));
    tocarConRaton(d->botonModo());
    QTRY_COMPARE(app().sesion().dispositivoActual.value()->rol, qx::RolDispositivo::comandero);
    QTRY_VERIFY([&] {
        for (const Json &f : filas("dispositivos"))
            if (textoDeFila(f, "rol") == "comandero") return true;
        return false;
    }());
    aInicio();
}

// 8. The program closed and started again on this computer: the dark look is kept, and on
// this waiter device the home card opens the waiter screen.
void TestJornadaBar::rearranque() {
    terminar();
    qx::QXTheme::light().aplicar();
    arrancar(false);
    qxtest::ventanaALaVista(&ventana(), QSize(1200, 720));
    QTRY_VERIFY(pagina());
    QVERIFY2(&qx::QXTheme::actual() == &qx::QXTheme::dark(), "el tema oscuro no se mantuvo");
    QCOMPARE(app().sesion().themeMode.value(), true);
    oscuro_ = true;  // the pictures are named after the look shown
    captura(QStringLiteral("6_rearranque"));
    elegirUsuario(QStringLiteral("Administrador"), QLatin1String(kPinBar));
    tarjetaDeInicio(QString(qx::rutas::kComandero));
    QTRY_VERIFY(qobject_cast<qx::ComanderoScreen *>(pagina()));
    captura(QStringLiteral("7_comandero"));
}

QTEST_MAIN(TestJornadaBar)
#include "test_jornada_bar.moc"
