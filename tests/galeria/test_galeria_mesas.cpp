// The gallery of the table picker, the orders dialog and the pick-up time picker, counter
// and waiter variants, in both looks, saved as PNG files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/mesas/dialog_pedidos.h"
#include "features/mesas/dialog_picker_hora.h"
#include "features/mesas/entorno_mesas.h"
#include "features/mesas/selector_mesas.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"
#include "support/galeria.h"
#include "support/reloj_instalado.h"

#include <QLineEdit>
#include <QPainter>
#include <QTabBar>

using namespace qxtest;

namespace {

// Photographs the table picker, the orders dialog and the pick-up time picker in both looks. This
// flag holds the look of the running row: init() sets it from the data column before each test,
// and guardarGaleriaMesas() reads it for the background and for the saved picture. init() also
// installs a fixed clock that cleanup() removes. Each test builds its own EntornoMesas, opens the
// dialogs over that window and drives them by object name, so those names are part of what the
// tests depend on.
bool oscuro = false;

// The tables' and orders' texts drawn in their meaning colours, or faint.
const QStringList kLegiblesMesas = {
    QStringLiteral("etiquetaOcupadas"), QStringLiteral("pestanasMesas"),
    QStringLiteral("sinPedidos"),       QStringLiteral("sinMesas"),
    QStringLiteral("recogida"),         QStringLiteral("chip_*")};

// The sheet on the window's background, as it is seen over the program.
bool guardarGaleriaMesas(QWidget *hoja, const QString &nombre) {
    // Lets the event loop run so that the sheet is laid out and painted before it is photographed.
    QTest::qWait(120);
    const QImage sola = qxtest::fotoLegible(hoja);
    // The check runs on the sheet's own picture, before it is laid on a background, and covers
    // only the widgets named in the list.
    qxtest::exigirLegibles(hoja, sola, kLegiblesMesas);
    // The background colour comes from the theme of the current row, so a dark sheet is never laid
    // on a light page.
    const QImage img =
        qxtest::sobreFondo(sola, qx::QXTheme::segun(oscuro).colores().fondo, QImage::Format_ARGB32);
    return qxtest::guardarEnGaleria(img, QStringLiteral("mesas_") + nombre, oscuro);
}

// Wraps the time picker in a coroutine so that a plain test slot can start it. QCoro tasks start
// running at once and stop at the first wait, so the dialog opens while the test goes on; the
// chosen time is dropped.
QCoro::Task<void> abrirHora(QWidget *sobre) {
    co_await qx::elegirHoraRecogida(sobre, QTime(13, 30));
}

}  // namespace

class TestGaleriaMesas : public QObject {
    Q_OBJECT

    std::unique_ptr<RelojInstalado> reloj;

private Q_SLOTS:
    void initTestCase() { qx::registrarFuentes(); }
    // Runs before each row of each test. The theme is applied here, ahead of any widget, so that
    // the dialogs are built with its colours.
    void init() {
        QFETCH(bool, tema);
        oscuro = tema;
        qx::QXTheme::segun(oscuro).aplicar();
        // Time stands still at 11:20 on 15 January 2026, so that anything shown relative to now is
        // the same in every run. It is a member because it has to outlive init().
        reloj =
            std::make_unique<RelojInstalado>(QDateTime(QDate(2026, 1, 15), QTime(11, 20), Qt::UTC));
    }
    // Removes the fixed clock after each row, before init() installs the next one.
    void cleanup() { reloj.reset(); }

    void mesas_data() { temas(); }
    // Occupies two tables inside and one on the terrace, then shows the counter's picker with
    // tables, the same picker with none, and the waiter's picker on each of its two tabs.
    void mesas() {
        EntornoMesas e;
        e.abrirMesa(3, "interior", {lineaTPV("Caña", 2.5, 4), lineaTPV("Bravas", 6.75)});
        e.abrirMesa(7, "interior", {lineaTPV("Menú del día", 14.5, 6)});
        e.abrirMesa(2, "terraza", {lineaTPV("Café", 1.2)});
        // A QPointer turns null by itself if the dialog is deleted on closing, so d never dangles
        // between one dialog and the next.
        QPointer<QDialog> d =
            qx::abrirSelectorMesasMostrador(e.ventana.get(), e.cocina, 12, 6, {}, {});
        // The counter's picker is given the repository, not a list, so the test waits until the
        // label of occupied tables is visible before taking the picture.
        QTRY_VERIFY(d->findChild<QLabel *>("etiquetaOcupadas")->isVisible());
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("mostrador")));
        d->close();
        // Zero tables inside and zero on the terrace give the picker's empty state, although the
        // environment still has occupied tables.
        d = qx::abrirSelectorMesasMostrador(e.ventana.get(), e.cocina, 0, 0, {}, {});
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("mostrador_sin_mesas")));
        d->close();
        // The waiter's picker takes the occupied tables as a ready list, so they are read here
        // first.
        const auto ocupadas = esperar(e.cocina.mesas(true));
        d = qx::abrirSelectorMesasComandero(e.ventana.get(), 10, 6, ocupadas, {}, {});
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("comandero_interior")));
        auto *tabs = d->findChild<QTabBar *>("pestanasMesas");
        // Tabs count from zero: the picture before this was of tab 0, the inside, and 1 is the
        // terrace.
        tabs->setCurrentIndex(1);
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("comandero_terraza")));
        d->close();
    }

    void pedidosMostrador_data() { temas(); }
    // Goes through the counter's dialog in one session: list, deletion question, order type, form,
    // and at last the empty list. The order matters, since each picture starts from the state the
    // previous step left.
    void pedidosMostrador() {
        EntornoMesas e;
        // Five lines, a phone and a pick-up time fill one card well, while the next order has a
        // single line and no phone, for contrast.
        e.abrirPedido("Lucía Fernández",
                      {lineaTPV("Pizza margarita", 9.5, 2), lineaTPV("Agua", 1.5, 0.5),
                       lineaTPV("Caña", 2.5), lineaTPV("Pan", 1), lineaTPV("Flan", 3.25)},
                      false, std::string("600123123"), QTime(13, 0));
        e.abrirPedido("Marcos", {lineaTPV("Menú del día", 14.5, 2)}, true, std::nullopt,
                      QTime(14, 30));
        QPointer<QDialog> d = qx::abrirDialogoPedidosMostrador(e.ventana.get(), e.cocina, {}, {});
        QTRY_VERIFY(d->findChild<QLabel *>("chipEnCocina"));
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("pedidos_mostrador")));
        d->findChild<QAbstractButton *>("botonEliminar")->click();
        QDialog *c = nullptr;
        QTRY_VERIFY((c = qxtest::dialogoAbierto("confirmarBorrado")));
        QVERIFY(guardarGaleriaMesas(c, QStringLiteral("pedidos_confirmar_borrado")));
        // The question is declined, so both orders survive.
        c->reject();
        d->findChild<QAbstractButton *>("botonNuevo")->click();
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("pedidos_tipo_mostrador")));
        d->findChild<QAbstractButton *>("botonComerAqui")->click();
        d->findChild<QLineEdit *>("campoNombre")->insert(QStringLiteral("Lucía"));
        // Presses the on-screen keys for 60012, a number still being typed.
        for (const char *t : {"tecla_6", "tecla_0", "tecla_0", "tecla_1", "tecla_2"})
            d->findChild<QAbstractButton *>(t)->click();
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("pedidos_formulario_mostrador")));
        d->close();
        QVERIFY(qxtest::descartarCambios());  // the order filled in for its picture
        // Waits for the closed dialog to be deleted, which shows as a null QPointer, before d is
        // given another one.
        QTRY_VERIFY(!d);
        // Same backend but the environment's other company, for which this test creates no orders,
        // so the dialog shows its empty text.
        d = qx::abrirDialogoPedidosMostrador(e.ventana.get(),
                                             qx::CocinaRepository(*e.backend, e.otra), {}, {});
        QTRY_VERIFY(d->findChild<QLabel *>("sinPedidos"));
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("pedidos_mostrador_vacio")));
        d->close();
    }

    void pedidosComandero_data() { temas(); }
    // The waiter's dialog gets its orders as a list made here, so no wait for loading is needed.
    // It photographs the form twice, once for each order type, going back in between.
    void pedidosComandero() {
        EntornoMesas e;
        std::vector<qx::PedidoEnCocina> lista{
            e.abrirPedido("Lucía", {lineaTPV("Pizza", 6.25, 2)}),
            e.abrirPedido("Mesa del fondo", {lineaTPV("Menú", 12, 3)}, true)};
        QPointer<QDialog> d = qx::abrirDialogoPedidosComandero(e.ventana.get(), lista, {}, {});
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("pedidos_comandero")));
        d->findChild<QAbstractButton *>("botonNuevo")->click();
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("pedidos_tipo_comandero")));
        d->findChild<QAbstractButton *>("botonParaLlevar")->click();
        // The name is typed with key events, which need the field to accept them, where the
        // counter's test inserts the text directly.
        QTest::keyClicks(d->findChild<QLineEdit *>("campoNombre"), "Ana");
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("pedidos_formulario_comandero")));
        // Back to the choice of type, to reach the form again by the other button.
        d->findChild<QAbstractButton *>("botonAtras")->click();
        d->findChild<QAbstractButton *>("botonComerAqui")->click();
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("pedidos_formulario_comandero_comer_aqui")));
        d->close();
        QVERIFY(qxtest::descartarCambios());  // the order filled in for its picture
    }

    void hora_data() { temas(); }
    void hora() {
        EntornoMesas e;
        // The task is kept in a variable for the whole test, since the coroutine behind it is
        // suspended while the dialog is open.
        auto tarea = abrirHora(e.ventana.get());
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("selectorHora")));
        QVERIFY(guardarGaleriaMesas(d, QStringLiteral("hora")));
        d->reject();
        // Rejecting the dialog lets the coroutine go on; this wait gives it the event loop it
        // needs to finish before the window it was opened on is destroyed.
        QTest::qWait(50);
    }

private:
    // Shared by the _data slots. The column name has to match the QFETCH in init(). It sits under
    // plain "private:", not among the slots, so Qt Test does not run it as a test.
    static void temas() {
        QTest::addColumn<bool>("tema");
        QTest::newRow("claro") << false;
        QTest::newRow("oscuro") << true;
    }
};

QTEST_MAIN(TestGaleriaMesas)
#include "support/textos_que_caben.h"
#include "test_galeria_mesas.moc"
