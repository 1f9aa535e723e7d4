// The gallery of the waiter screen: the start view (restaurant and workshop), the order
// entry with a long order, the waiter picker, the exit confirmation, the failed-save
// question and the cancel question, in both looks, saved as PNG files under the build
// folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/comandero/entorno_comandero.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/galeria.h"

#include <QAbstractButton>
#include <QPainter>

using namespace qxtest;

namespace {

// The waiter screen's texts in the tables' blue, the orders' orange and the other
// action colours, or faint.
const QStringList kLegiblesComandero = {
    QStringLiteral("bandaSinCamarero"), QStringLiteral("pistaComandero"),
    QStringLiteral("tituloComanda"),    QStringLiteral("accionMesas"),
    QStringLiteral("accionPedidos"),    QStringLiteral("accionComanda"),
    QStringLiteral("accionTicket"),     QStringLiteral("botonDescartar")};

// Two paths: with a dialog, window and dialog are composed into one picture and the contrast check
// is left out; without one, the window is photographed alone and its listed texts must be legible.
bool guardarGaleriaComandero(QWidget &ventana, QWidget *dialogo, const QString &nombre) {
    QTest::qWait(150);
    const QImage img =
        dialogo ? qxtest::fotoConDialogos(&ventana, {dialogo}) : qxtest::fotoLegible(&ventana);
    if (!dialogo) qxtest::exigirLegibles(&ventana, img, kLegiblesComandero);
    return qxtest::guardarEnGaleria(img, QStringLiteral("comandero_") + nombre);
}

// The ids are a contract with the tests: families from 100, products from 200 to 223, employees
// from 50 to 52. The tests find buttons by them, such as "camarero_" plus the id of 52.
void poblar(EntornoComandero &e) {
    const char *familias[] = {"Bebidas", "Cafés", "Bocadillos", "Raciones", "Postres", "Vinos"};
    const quint32 colores[] = {0xFF1E88E5, 0xFF8D6E63, 0xFFF4511E,
                               0xFF43A047, 0xFFD81B60, 0xFF8E24AA};
    // The third argument falls from 10 to 5 while the ids rise, so the two orders are opposite.
    for (int i = 0; i < 6; ++i) e.familia(uuidDe(100 + i), familias[i], 10 - i, colores[i]);
    const char *nombres[] = {"Café con leche",
                             "Caña",
                             "Bocadillo de calamares con alioli casero",
                             "Croquetas caseras",
                             "Tarta de queso",
                             "Vino tinto crianza",
                             "Agua mineral 50 cl",
                             "Zumo de naranja natural"};
    // The eight names repeat, and from the ninth product on the index is added to keep them
    // distinct: i = 9 gives "Caña 9" at 1.2 + 9 × 0.35 = 4.35. All 24 go into the first family.
    for (int i = 0; i < 24; ++i)
        e.producto(uuidDe(200 + i),
                   std::string(nombres[i % 8]) + (i >= 8 ? " " + std::to_string(i) : ""),
                   1.2 + i * 0.35, uuidDe(100));
    e.empleado(uuidDe(50), "Eva Ruiz", "camarero", std::nullopt);
    e.empleado(uuidDe(51), "Pablo Gil", "camarero", std::nullopt);
    e.empleado(uuidDe(52), "Rosa Martín", "encargado", std::nullopt);
}

}  // namespace

class TestGaleriaComandero : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qx::registrarFuentes(); }

    void vistas_data() { qxtest::filasTemas(); }
    void vistas() {
        QFETCH(bool, oscuro);
        const QString tema = oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro");
        qx::QXTheme::segun(oscuro).aplicar();
        EntornoComandero e;
        poblar(e);
        e.entrar(qx::RolDispositivo::comandero);
        qx::ComanderoScreen *c = e.abrir();
        // Stops the test here, before the pointer is used.
        QVERIFY(c);
        QVERIFY(guardarGaleriaComandero(e.app->ventana(), nullptr, "inicio_sin_camarero_" + tema));

        c->mostrarCamarero();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("dialogoCamarero")));
        // The dialog may exist before its list is filled. Waiting for the button of the last
        // employee added keeps a half-filled list out of the picture.
        QTRY_VERIFY(boton(d, QStringLiteral("camarero_") + QString::fromStdString(uuidDe(52))));
        QVERIFY(guardarGaleriaComandero(e.app->ventana(), d, "dialogo_camarero_" + tema));
        d->reject();

        // The picker was closed without a choice, so the waiter is set through the environment for
        // the second start picture.
        e.elegirCamarero();
        QVERIFY(guardarGaleriaComandero(e.app->ventana(), nullptr, "inicio_" + tema));
        c->accionSalirInicio();
        QTRY_VERIFY((d = dialogoAbierto("confirmarSalida")));
        QVERIFY(guardarGaleriaComandero(e.app->ventana(), d, "confirmar_salida_" + tema));
        d->reject();
        // The old question has to be gone before the next dialog opens, or it could still be on
        // screen.
        QTRY_VERIFY(!dialogoAbierto("confirmarSalida"));

        c->mostrarMesas();
        QTRY_VERIFY((d = dialogoAbierto("selectorMesas")));
        QVERIFY(guardarGaleriaComandero(e.app->ventana(), d, "selector_mesas_" + tema));
        d->reject();
    }

    void entrada_data() { qxtest::filasTemas(); }
    void entrada() {
        QFETCH(bool, oscuro);
        const QString tema = oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro");
        qx::QXTheme::segun(oscuro).aplicar();
        EntornoComandero e;
        poblar(e);
        e.entrar();
        e.elegirCamarero();
        qx::ComanderoScreen *c = e.abrir();
        QVERIFY(c);
        c->mostrarMesas();
        EntornoComandero::elegirMesa(c);
        QDialog *d = nullptr;
        // Fourteen different products, ids 200 to 213, make the order long; clicking one twice
        // could raise a quantity instead.
        for (int i = 0; i < 14; ++i) {
            QPushButton *b =
                boton(c, QStringLiteral("producto_") + QString::fromStdString(uuidDe(200 + i)));
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        // A copy is edited and then assigned back whole, so the change enters the state in one
        // step. The indexes used need at least four lines, which the clicks above provide.
        auto ls = e.estado().lineas.value();
        ls[1].opciones = {"Sin hielo", "Con limón"};
        ls[3].observacion = "Poco hecha";
        ls[0].cantidad = 1.5;
        e.estado().lineas = ls;
        c->findChild<QLineEdit *>("notaCocina")->setText("Alergia a frutos secos");
        QVERIFY(guardarGaleriaComandero(e.app->ventana(), nullptr, "entrada_" + tema));

        // The failed save on the way back.
        e.backend->fallos().fallarSiguientes("cocina_mesas", 1);
        // One failure alone is armed for this save, so the later save with accionGuardar goes
        // through.
        QTest::mouseClick(visible<QAbstractButton>(c, "botonAtras"), Qt::LeftButton);
        QTRY_VERIFY((d = dialogoAbierto("errorGuardado")));
        QVERIFY(guardarGaleriaComandero(e.app->ventana(), d, "error_guardado_" + tema));
        // Carries on with the order after the failed save, which leaves it there to be saved
        // properly below.
        QTest::mouseClick(boton(d, "botonSeguir"), Qt::LeftButton);
        QTRY_VERIFY(!dialogoAbierto("errorGuardado"));

        // The cancel question of a continued table emptied.
        QTest::mouseClick(boton(c, "accionGuardar"), Qt::LeftButton);
        // The return to the start view is the sign that the save has ended; only then can the
        // table be opened again.
        QTRY_COMPARE(c->vista(), qx::ComanderoScreen::Vista::inicio);
        QTest::qWait(100);
        c->mostrarMesas();
        EntornoComandero::elegirMesa(c);
        // Emptied straight in the state, without removing the lines one by one on screen.
        e.estado().lineas = std::vector<qx::LineaTPV>{};
        QTest::mouseClick(boton(c, "accionCancelar"), Qt::LeftButton);
        QTRY_VERIFY((d = dialogoAbierto("confirmarCancelar")));
        QVERIFY(guardarGaleriaComandero(e.app->ventana(), d, "confirmar_cancelar_" + tema));
        d->reject();
    }
};

QTEST_MAIN(TestGaleriaComandero)
#include "support/textos_que_caben.h"
#include "test_galeria_comandero.moc"
