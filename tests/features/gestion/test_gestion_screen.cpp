// The products-and-clients menu at both of its paths: title, back route, the five cards
// in order with their colours, and the route each card pushes.

#include "features/consultar/entorno_pantallas.h"
#include "features/gestion/gestion_screen.h"
#include "shared/widgets/qx_theme.h"

#include <QAbstractButton>
#include <QTest>

using namespace qx;

// Each data row and test function builds its own EntornoPantallas, so pages pushed by one click
// never reach the next case. cards() enters the menu with go() and leaves it through a card;
// volverSinHistorialVaAInicio() leaves it through the back button.
class TestGestionScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test function, so the screens here are built with the light look
    // already applied.
    void initTestCase() { QXTheme::light().aplicar(); }

    // Two menu paths by five cards give ten rows. indice is both the position in cards() and the
    // number in the button's object name, so reordering the menu means renumbering here. QTest
    // stores plain string literals as QString, which is why they fit the QString columns.
    void cards_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("subtitulo");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("pantalla");
        for (const char *menu : {"/gestion", "/productos"}) {
            const QString m = QString::fromLatin1(menu);
            // addRow() formats its tag like printf: this one becomes "/gestion clientes" and then
            // "/productos clientes", so a failure tells which path broke.
            QTest::addRow("%s clientes", menu) << m << 0 << "Clientes"
                                               << "Fichas · historial · buscar"
                                               << "#1a916e"
                                               << "/clientes/lista"
                                               << "ListaClientesScreen";
            QTest::addRow("%s productos", menu) << m << 1 << "Productos"
                                                << "Catálogo completo · buscar"
                                                << "#b07d04"
                                                << "/productos/catalogo"
                                                << "CatalogoScreen";
            QTest::addRow("%s familias", menu) << m << 2 << "Familias"
                                               << "Categorías · grupos"
                                               << "#7864c8"
                                               << "/productos/familias"
                                               << "FamiliasScreen";
            QTest::addRow("%s stock", menu) << m << 3 << "Stock"
                                            << "Inventario · alertas · reposición"
                                            << "#059669"
                                            << "/productos/stock"
                                            << "StockScreen";
            QTest::addRow("%s editor", menu) << m << 4 << "Editor de precios"
                                             << "Actualización rápida · masiva"
                                             << "#d97706"
                                             << "/productos/editor-rapido"
                                             << "EditorRapidoScreen";
        }
    }
    void cards() {
        QFETCH(QString, menu);
        QFETCH(int, indice);
        QFETCH(QString, ruta);
        qxtest::EntornoPantallas e;
        e.pila->show();
        e.router->go(menu);
        // The cast gives null when the route shows some other page, and the check below then ends
        // the row before g is used.
        auto *g = qobject_cast<GestionScreen *>(e.paginaActual());
        QVERIFY(g);
        QCOMPARE(g->titulo(), QStringLiteral("Productos/Clientes"));
        QCOMPARE(g->rutaVolver(), QString(qx::rutas::kInicio));
        QCOMPARE(g->cards().size(), 5);
        // The size check above returns on failure, so indices 0 to 4 are in range here.
        const MenuCard &card = g->cards()[indice];
        QTEST(card.titulo, "titulo");
        QTEST(card.subtitulo, "subtitulo");
        // QColor::name() gives lowercase "#rrggbb", so the colour column has to be written in that
        // form.
        QTEST(card.color.name(), "color");
        QVERIFY(!card.icono.isNull());

        // Taken before the click, so that the expected stack is exactly this list plus the card's
        // route.
        const QStringList pilaMenu = e.router->pilaUbicaciones();
        auto *boton = g->findChild<QAbstractButton *>(QStringLiteral("menuCard_%1").arg(indice));
        QVERIFY(boton);
        QTest::mouseClick(boton, Qt::LeftButton);
        QCOMPARE(e.router->ubicacion(), ruta);
        // Pushed on top of the menu, not replacing it.
        QCOMPARE(e.router->pilaUbicaciones(), pilaMenu + QStringList{ruta});
        // The object name identifies the opened page without including its header.
        QTEST(e.paginaActual()->objectName(), "pantalla");
    }

    // The menu is entered directly with go(), so the back button has no earlier page to return to
    // and must fall back to the start route.
    void volverSinHistorialVaAInicio() {
        qxtest::EntornoPantallas e;
        e.pila->show();
        e.router->go(QString(qx::rutas::kGestion));
        auto *g = qobject_cast<GestionScreen *>(e.paginaActual());
        QVERIFY(g);
        QTest::mouseClick(g->findChild<QAbstractButton *>(QStringLiteral("botonAtras")),
                          Qt::LeftButton);
        QCOMPARE(e.router->ubicacion(), QString(qx::rutas::kInicio));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc must be included after it.
QTEST_MAIN(TestGestionScreen)
#include "sesion/router/rutas.h"
#include "test_gestion_screen.moc"
