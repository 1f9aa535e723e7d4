// The menu page: the grid of cards for the available height, the back and home
// buttons, and card taps.

#include "shared/widgets/barra_superior.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/menu_screen.h"
#include "shared/widgets/qx_theme.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace qx;

namespace {

// Lays out menu pages made of generated cards and checks their geometry, the navegar signal and
// the card callbacks. Card titles count from 1 while the object names used to find them count from
// 0. A tapped card appends its title to the caller's list through a raw pointer, so that list has
// to outlive the page; without a list the tap does nothing. The tests show the page and wait until
// it is exposed before they read positions or click, because the layout is not settled earlier.
QList<MenuCard> tarjetas(int n, QStringList *pulsadas = nullptr) {
    QList<MenuCard> lista;
    for (int i = 0; i < n; ++i) {
        const QString titulo = QStringLiteral("Opción %1").arg(i + 1);
        lista << MenuCard{titulo, QStringLiteral("Descripción de la opción"),
                          icono(Icono::Caja, Qt::black), QColor::fromRgba(0xFF7864C8),
                          [pulsadas, titulo] {
                              if (pulsadas) *pulsadas << titulo;
                          }};
    }
    return lista;
}

// The index counts from 0, so card(m, 0) is "Opción 1". The result is null when the page has no
// such card, which rejilla checks before using it.
QAbstractButton *card(MenuScreen &m, int i) {
    return m.findChild<QAbstractButton *>(QStringLiteral("menuCard_%1").arg(i));
}

}  // namespace

class TestMenuScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QXTheme::light().aplicar(); }

    // The expected row heights are written out as numbers, so the test does not repeat the page's
    // own arithmetic. The very tall window and the single card stop at 200, and the very low
    // window stops at 80.
    void rejilla_data() {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("altoVentana");
        QTest::addColumn<int>("altoFila");
        // The page: the top bar + 1 divider; the grid has a margin of 20 on every side.
        const int cabecera = BarraSuperior::kAlto + 1;
        QTest::newRow("cinco cards") << 5 << 600 + cabecera << 177;  // (600 - 40 - 28) / 3
        QTest::newRow("ventana muy alta") << 4 << 1665 << 200;
        QTest::newRow("ventana muy baja") << 6 << 300 << 80;
        QTest::newRow("una card") << 1 << 665 << 200;
        QTest::newRow("dos filas") << 3 << 400 + cabecera << 173;  // (400 - 40 - 14) / 2
    }
    void rejilla() {
        QFETCH(int, cards);
        QFETCH(int, altoVentana);
        QFETCH(int, altoFila);
        MenuScreen m(QStringLiteral("Productos y clientes"), tarjetas(cards), QStringLiteral("/"),
                     QStringLiteral("/"));
        m.resize(900, altoVentana);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // Height left for the cards once the bar, its divider and the two margins of 20 are taken
        // off: 560 in the first row of data.
        const int disponible = altoVentana - (BarraSuperior::kAlto + 1) - 40;
        // Rounds up, so an odd last card gets a row of its own: 5 cards make 3 rows.
        const int filas = (cards + 1) / 2;
        const int esperado = altoFila;
        // Rows plus the gaps between them. Five cards give 3 * 177 + 2 * 14 = 559, which just fits
        // in 560.
        const int bloque = filas * esperado + 14 * (filas - 1);
        // The grid's width (a scroll bar takes its share when the page scrolls).
        const int anchoUtil = m.findChild<QWidget *>("menuGrid")->width() - 40;
        // Integer division can drop a pixel, so the right-hand card is checked from the right edge
        // below. With 860 usable the halves are 423 wide, at x 20 and 457, exactly 14 apart; with
        // 859 they are 422 wide and the spare pixel goes into the gap.
        const int mitad = (anchoUtil - 14) / 2;
        for (int i = 0; i < cards; ++i) {
            QAbstractButton *c = card(m, i);
            QVERIFY(c);
            const QRect r = c->geometry();
            QCOMPARE(r.height(), esperado);
            QCOMPARE(r.width(), mitad);
            // Two per row in list order, 14 apart.
            QCOMPARE(r.x(), i % 2 == 0 ? 20 : 20 + anchoUtil - mitad);
            // Compares with the card directly above, two places earlier in the list.
            if (i >= 2) QCOMPARE(r.y() - card(m, i - 2)->geometry().y(), esperado + 14);
        }
        // The block is centred, unless it does not fit: then the page scrolls.
        const QRect primera = card(m, 0)->geometry();
        const QRect ultima = card(m, cards - 1)->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 here and the - 1
        // further down.
        QCOMPARE(ultima.bottom() - primera.top() + 1, bloque);
        auto *scroll = m.findChild<QScrollArea *>();
        if (bloque <= disponible) {
            const int arriba = primera.top();
            const int abajo = scroll->viewport()->height() - ultima.bottom() - 1;
            // An odd remainder cannot be split evenly. The five cards leave 600 - 559 = 41, shared
            // as 20 and 21.
            QVERIFY2(qAbs(arriba - abajo) <= 1,
                     qPrintable(QStringLiteral("%1 / %2").arg(arriba).arg(abajo)));
        } else {
            // Six cards at the minimum height need 3 * 80 + 28 = 268, more than a window of 300
            // leaves. The block then starts at the margin instead of being centred.
            QCOMPARE(primera.top(), 20);
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        }
        // An odd last card sits alone in the left half.
        if (cards % 2) QCOMPARE(ultima.x(), 20);
    }

    // In these rows the home button is expected exactly when the back route differs from the home
    // route, whether or not a back callback is set.
    void botonesDeLaBarra_data() {
        QTest::addColumn<QString>("rutaVolver");
        QTest::addColumn<QString>("rutaInicio");
        QTest::addColumn<bool>("conVolver");
        QTest::addColumn<bool>("conInicio");
        QTest::newRow("volver a inicio sin router")
            << QStringLiteral("/") << QStringLiteral("/") << false << false;
        QTest::newRow("volver a inicio con router")
            << QStringLiteral("/") << QStringLiteral("/") << true << false;
        QTest::newRow("volver a informes sin router")
            << QStringLiteral("/informes") << QStringLiteral("/") << false << true;
        QTest::newRow("volver a informes con router")
            << QStringLiteral("/informes") << QStringLiteral("/") << true << true;
        // The home route is the caller's: "/" is only one path among others.
        QTest::newRow("inicio en otra ruta, volver a ella")
            << QStringLiteral("/portada") << QStringLiteral("/portada") << false << false;
        QTest::newRow("inicio en otra ruta, volver a la raiz")
            << QStringLiteral("/") << QStringLiteral("/portada") << false << true;
    }
    void botonesDeLaBarra() {
        QFETCH(QString, rutaVolver);
        QFETCH(QString, rutaInicio);
        QFETCH(bool, conVolver);
        QFETCH(bool, conInicio);
        MenuScreen m(QStringLiteral("Ventas"), tarjetas(2), rutaVolver, rutaInicio);
        int vueltas = 0;
        if (conVolver) m.setVolver([&vueltas] { ++vueltas; });
        m.resize(900, 600);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // Created after the page is shown, so it counts what the clicks below emit.
        QSignalSpy navegar(&m, &MenuScreen::navegar);
        QTest::mouseClick(m.findChild<QAbstractButton *>("botonAtras"), Qt::LeftButton);
        // A callback given to setVolver replaces the navigation: the click runs it once and
        // navegar stays silent. Without one, the click emits the back route.
        if (conVolver) {
            QCOMPARE(vueltas, 1);
            QCOMPARE(navegar.size(), 0);
        } else {
            QCOMPARE(navegar.size(), 1);
            QCOMPARE(navegar.takeFirst().at(0).toString(), rutaVolver);
        }
        auto *inicio = m.findChild<QAbstractButton *>("botonInicio");
        // Checks presence and absence alike, so a home button that should not be there fails too.
        QCOMPARE(inicio != nullptr, conInicio);
        if (inicio) {
            navegar.clear();
            QTest::mouseClick(inicio, Qt::LeftButton);
            QCOMPARE(navegar.size(), 1);
            QCOMPARE(navegar.takeFirst().at(0).toString(), rutaInicio);
        }
    }

    void tocarUnaCard() {
        QStringList pulsadas;
        // The list is declared before the page, so the pointer kept in the callbacks stays valid
        // for the page's whole life.
        MenuScreen m(QStringLiteral("Productos y clientes"), tarjetas(3, &pulsadas),
                     QStringLiteral("/"), QStringLiteral("/"));
        m.resize(900, 600);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QSignalSpy navegar(&m, &MenuScreen::navegar);
        // Anywhere on the card: near a corner as well as the middle.
        QTest::mouseClick(card(m, 2), Qt::LeftButton, {}, QPoint(card(m, 2)->width() - 8, 8));
        QTest::mouseClick(card(m, 0), Qt::LeftButton);
        QCOMPARE(pulsadas, (QStringList{"Opción 3", "Opción 1"}));
        // The empty half beside the odd card does nothing.
        QWidget *rejilla = m.findChild<QWidget *>("menuGrid");
        // With three cards the third is alone in the second row. A point at its height but 40 from
        // the grid's right edge falls in the empty half.
        const QRect r = card(m, 2)->geometry();
        QTest::mouseClick(rejilla, Qt::LeftButton, {},
                          QPoint(rejilla->width() - 40, r.center().y()));
        QCOMPARE(pulsadas.size(), 2);
        QCOMPARE(navegar.size(), 0);
    }
};

QTEST_MAIN(TestMenuScreen)
#include "test_menu_screen.moc"
