// The gallery of the counter sales screen: the screen with a long ticket at a table, the
// product options dialog, the line editor and the assistant picker over it, in both looks
// and at 1024×600 and 1920×1080, saved as PNG files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/tpv/entorno_tpv.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/entorno_app.h"
#include "support/galeria.h"

#include <QPainter>

using namespace qxtest;

namespace {

// The counter's texts in its amber, red and accent, or faint.
const QStringList kLegiblesTpv = {QStringLiteral("botonVaciar"),
                                  QStringLiteral("chipMultiplicador"),
                                  QStringLiteral("iconoCodigo"), QStringLiteral("botonSiguiente"),
                                  QStringLiteral("precioTotalOpciones")};

// The window as it is seen, with the dialog drawn over it where it stands.
bool guardarGaleriaTpv(QWidget &ventana, QWidget *dialogo, const QString &nombre) {
    // Runs the event loop for a moment, so that pending layout and painting are done before the
    // picture is taken.
    QTest::qWait(150);
    const QImage img =
        dialogo ? qxtest::fotoConDialogos(&ventana, {dialogo}) : qxtest::fotoLegible(&ventana);
    // Legibility is demanded only of the bare window. With a dialog over it, the listed texts may
    // be covered, and the picture is just saved.
    if (!dialogo) qxtest::exigirLegibles(&ventana, img, kLegiblesTpv);
    return qxtest::guardarEnGaleria(img, QStringLiteral("tpv_") + nombre);
}

}  // namespace

// One long slot, run once for each look and size, fills a backend with sample data, opens the
// sales screen and walks through its states in a fixed order: plain, with a number entered, then
// three dialogs one after another. Each state is saved before the next begins, and each dialog
// must be closed before the following one is opened.
class TestGaleriaTpv : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qx::registrarFuentes(); }

    // The row's name is also the end of each file name, so it must be unique and fit for a file:
    // the first row saves tpv_pantalla_claro_1024x600, among others.
    void pantalla_data() {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<QSize>("tamano");
        QTest::newRow("claro_1024x600") << false << QSize(1024, 600);
        QTest::newRow("claro_1920x1080") << false << QSize(1920, 1080);
        QTest::newRow("oscuro_1024x600") << true << QSize(1024, 600);
        QTest::newRow("oscuro_1920x1080") << true << QSize(1920, 1080);
    }
    void pantalla() {
        QFETCH(bool, oscuro);
        QFETCH(QSize, tamano);
        const QString sufijo = QString::fromLatin1(QTest::currentDataTag());
        // The look is applied before the environment and its screen exist, so they are built under
        // it and not restyled afterwards.
        qx::QXTheme::segun(oscuro).aplicar();
        EntornoTpv e;
        e.config.impresoraNombre = "Ticketera barra";
        // Names and colours are parallel arrays read with the same index by the loop below; the
        // three must keep the same length of 8.
        const char *familias[] = {"Bebidas", "Cafés", "Bocadillos", "Raciones",
                                  "Postres", "Vinos", "Cervezas",   "Licores"};
        const quint32 colores[] = {0xFF1E88E5, 0xFF8D6E63, 0xFFF4511E, 0xFF43A047,
                                   0xFFD81B60, 0xFF8E24AA, 0xFFFFB300, 0xFF00897B};
        for (int i = 0; i < 8; ++i) {
            qx::Familia f;
            f.id = uuidDe(100 + i);
            f.nombre = familias[i];
            // The order falls as i grows, from 10 down to 3, so the families are stored in the
            // opposite order to the one their order field gives.
            f.orden = 10 - i;
            f.color = colores[i];
            if (i % 3 == 0) f.iconId = "caja";
            e.backend->insertar("familias", f.toRow(e.empresa.empresaId), false);
        }
        const char *nombres[] = {"Café con leche",
                                 "Cortado",
                                 "Caña",
                                 "Agua mineral 50 cl",
                                 "Bocadillo de calamares con alioli",
                                 "Tostada con tomate",
                                 "Croquetas caseras",
                                 "Tarta de queso",
                                 "Vino tinto crianza",
                                 "Zumo de naranja natural"};
        for (int i = 0; i < 60; ++i) {
            qx::Producto p;
            p.id = uuidDe(200 + i);
            // The ten names are used again and again; from the eleventh product on, the index is
            // added to tell them apart. Product 4 keeps its plain name and product 14 gets the
            // same one followed by 14.
            p.nombre = std::string(nombres[i % 10]) + (i >= 10 ? " " + std::to_string(i) : "");
            p.precio = 1.2 + i * 0.35;
            // Products are dealt to the eight families in turn: product 7 goes to family 107 and
            // product 8 back to 100. The 60 products leave eight in each of the first four
            // families and seven in the others.
            p.familiaId = uuidDe(100 + i % 8);
            // The only product with options. Its id is uuidDe(204), the button clicked further
            // down to open the options dialog.
            if (i == 4) {
                // Writing the first element as a std::pair gives the list its type, a C string and
                // a double; the bare braces after it take that type.
                for (auto [n, x] : {std::pair{"Sin alioli", 0.0},
                                    {"Extra de calamares", 2.5},
                                    {"Pan sin gluten", 1.0},
                                    {"Partido en dos", 0.0},
                                    {"Con pimientos", 0.8}}) {
                    qx::OpcionProducto o;
                    o.id = n;
                    o.nombre = n;
                    o.precioExtra = x;
                    p.opciones.push_back(o);
                }
                p.descripcion = "Pan de barra, calamar rebozado";
            }
            if (i == 7) p.precioEditable = p.descripcionEditable = true;
            e.guardar(p);
        }
        e.empleado(uuidDe(301), "Ana María", "admin", std::nullopt);
        e.empleado(uuidDe(302), "Luis", "encargado", qxtest::pinGuardado("1234"));
        e.empleado(uuidDe(303), "Eva", "camarero", std::nullopt);
        e.empleado(uuidDe(304), "Maximiliano Alejandro", "camarero", std::nullopt);
        e.entrar();
        e.estado().servirMesa(qx::MesaTPV{4, "terraza"}, {}, std::nullopt);
        // Line i takes the id and price of product i, so the ticket agrees with the catalogue.
        // Names carry no number here, and so repeat after the tenth line.
        std::vector<qx::LineaTPV> lineas;
        for (int i = 0; i < 18; ++i) {
            qx::LineaTPV l;
            l.id = uuidDe(200 + i);
            l.nombre = std::string(nombres[i % 10]);
            l.precio = 1.2 + i * 0.35;
            l.cantidad = i % 4 == 0 ? 2 : i == 5 ? 1.5 : 1;
            if (i == 4) l.opciones = {"Sin alioli", "Extra de calamares", "Pan sin gluten"};
            if (i == 7) {
                l.precioEditable = l.descripcionEditable = true;
                l.observacion = "Con velas";
            }
            lineas.push_back(l);
        }
        e.estado().lineas = lineas;
        e.app->ventana().resize(tamano);
        qx::TpvScreen *t = e.abrir();
        QVERIFY(t);
        // The size is set again once the screen is in, then fixed, which pins both minimum and
        // maximum so that later states cannot change the size of the pictures.
        e.app->ventana().resize(tamano);
        e.app->ventana().setFixedSize(tamano);
        QTest::qWait(100);
        QVERIFY(guardarGaleriaTpv(e.app->ventana(), nullptr, QStringLiteral("pantalla_") + sufijo));

        escanear(t->zonaProductos()->campo()->editor(), "3");
        QVERIFY(guardarGaleriaTpv(e.app->ventana(), nullptr,
                                  QStringLiteral("multiplicador_") + sufijo));
        QTest::keyClick(t->zonaProductos()->campo()->editor(), Qt::Key_Escape);

        QAbstractButton *burger =
            t->findChild<QAbstractButton *>(QString::fromStdString("producto_" + uuidDe(204)));
        QVERIFY(burger);
        QTest::mouseClick(burger, Qt::LeftButton);
        QDialog *d = nullptr;
        // The dialog is looked up again on each try until it is there. The inner brackets make the
        // assignment a single expression, and d keeps the dialog found.
        QTRY_VERIFY((d = dialogoAbierto("dialogoOpciones")));
        QTest::mouseClick(d->findChild<QPushButton *>("opcion_1"), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton *>("opcion_3"), Qt::LeftButton);
        QVERIFY(guardarGaleriaTpv(e.app->ventana(), d, QStringLiteral("opciones_") + sufijo));
        d->reject();
        // Waits until the dialog is really gone, so it is neither found again nor left over the
        // next picture.
        QTRY_VERIFY(!dialogoAbierto("dialogoOpciones"));

        t->zonaTicket()->editarLinea(7);
        QTRY_VERIFY((d = dialogoAbierto("dialogoEditarLinea")));
        QVERIFY(guardarGaleriaTpv(e.app->ventana(), d, QStringLiteral("editar_linea_") + sufijo));
        d->reject();
        QTRY_VERIFY(!dialogoAbierto("dialogoEditarLinea"));

        t->zonaOpciones()->mostrarCambiarCamarero();
        QTRY_VERIFY((d = dialogoAbierto("dialogoSeleccionCamarero")));
        // Waits for the button of the last employee added, whose long name is the hard case for
        // the layout, so the picture is not taken of a list still being filled.
        QTRY_VERIFY(d->findChild<QPushButton *>(QString::fromStdString("camarero_" + uuidDe(304))));
        QVERIFY(guardarGaleriaTpv(e.app->ventana(), d, QStringLiteral("camarero_") + sufijo));
        d->reject();
    }
};

QTEST_MAIN(TestGaleriaTpv)
#include "support/textos_que_caben.h"
#include "test_galeria_tpv.moc"
