// The table picker of both sales screens, driven by mouse and keyboard over the embedded
// backend: which zones and tiles it shows for the company's table counts, which tables are
// occupied (by number and zone, live on the counter, as handed over on the waiter screen),
// what a tap on a free or an occupied table reports, and that closing it reports nothing.

#include "features/mesas/selector_mesas.h"

#include "core/platform/fuentes.h"
#include "entorno_mesas.h"
#include "shared/widgets/qx_theme.h"

#include <QStackedWidget>
#include <QTabBar>

using namespace qxtest;
using qx::MesaEnCocina;
using qx::MesaTPV;

namespace {

// What the picker reported.
struct Eleccion {
    std::optional<MesaTPV> libre;
    std::optional<MesaEnCocina> ocupada;
    int llamadas = 0;
};

QDialog *abrirSelectorMesas(EntornoMesas &e, bool mostrador, int interior, int terraza, Eleccion &r,
                            std::vector<MesaEnCocina> ocupadas = {}) {
    auto libre = [&r](const MesaTPV &m) {
        r.libre = m;
        ++r.llamadas;
    };
    auto ocupada = [&r](const MesaEnCocina &m) {
        r.ocupada = m;
        ++r.llamadas;
    };
    return mostrador ? qx::abrirSelectorMesasMostrador(e.ventana.get(), e.cocina, interior, terraza,
                                                       libre, ocupada)
                     : qx::abrirSelectorMesasComandero(e.ventana.get(), interior, terraza,
                                                       std::move(ocupadas), libre, ocupada);
}

QStringList tiles(QDialog *d) {
    QStringList r;
    for (auto *b : d->findChildren<QAbstractButton *>())
        if (b->objectName().startsWith(QLatin1String("mesa_"))) r << b->objectName();
    r.sort();
    return r;
}

bool ocupada(QDialog *d, const QString &tile) {
    auto *b = hijo<QAbstractButton>(d, tile);
    return b && b->property("ocupada").toBool();
}

}  // namespace

class TestSelectorMesas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qx::registrarFuentes();
        qx::QXTheme::light().aplicar();
    }

    // The zones and tiles each variant shows for the configured counts.
    void zonas_data() {
        QTest::addColumn<bool>("mostrador");
        QTest::addColumn<int>("interior");
        QTest::addColumn<int>("terraza");
        QTest::addColumn<QStringList>("esperadas");
        QTest::addColumn<bool>("sinMesas");  // counter: only the "no tables" text
        QTest::addColumn<bool>("pestanas");  // waiter: a tab bar

        QTest::newRow("mostrador sin mesas") << true << 0 << 0 << QStringList() << true << false;
        QTest::newRow("mostrador solo interior")
            << true << 2 << 0 << QStringList{"mesa_interior_1", "mesa_interior_2"} << false
            << false;
        QTest::newRow("mostrador solo terraza")
            << true << 0 << 1 << QStringList{"mesa_terraza_1"} << false << false;
        QTest::newRow("mostrador ambas")
            << true << 1 << 2 << QStringList{"mesa_interior_1", "mesa_terraza_1", "mesa_terraza_2"}
            << false << false;
        QTest::newRow("comandero sin mesas") << false << 0 << 0 << QStringList() << false << false;
        QTest::newRow("comandero solo interior")
            << false << 2 << 0 << QStringList{"mesa_interior_1", "mesa_interior_2"} << false
            << false;
        QTest::newRow("comandero solo terraza")
            << false << 0 << 1 << QStringList{"mesa_terraza_1"} << false << true;
    }
    void zonas() {
        QFETCH(bool, mostrador);
        QFETCH(int, interior);
        QFETCH(int, terraza);
        QFETCH(QStringList, esperadas);
        QFETCH(bool, sinMesas);
        QFETCH(bool, pestanas);
        EntornoMesas e;
        Eleccion r;
        QPointer<QDialog> d = abrirSelectorMesas(e, mostrador, interior, terraza, r);
        QVERIFY(d && d->isVisible());
        QCOMPARE(tiles(d), esperadas);
        auto *texto = hijo<QLabel>(d, QStringLiteral("sinMesas"));
        QCOMPARE(texto != nullptr, sinMesas);
        if (texto)
            QCOMPARE(texto->text(), QStringLiteral("No hay mesas configuradas.\nVe a Módulos para "
                                                   "configurarlas."));
        QCOMPARE(hijo<QTabBar>(d, QStringLiteral("pestanasMesas")) != nullptr, pestanas);
        // The counter's legend is there exactly when some zone has tables.
        if (mostrador) {
            bool leyenda = false;
            for (QLabel *l : d->findChildren<QLabel *>())
                leyenda |= l->text() == QStringLiteral("Ocupada (toca para cobrar)");
            QCOMPARE(leyenda, !sinMesas);
        }
        QVERIFY(
            pulsar(d, mostrador ? QStringLiteral("botonCerrar") : QStringLiteral("botonCancelar")));
        QTRY_VERIFY(!d);
        QCOMPARE(r.llamadas, 0);
    }

    // Occupied by number and zone; a row above the count is counted but has no tile; the
    // counter follows a table opened on another device while it is open.
    void ocupacionEnVivo() {
        EntornoMesas e;
        e.abrirMesa(5, "terraza", {lineaTPV("Caña", 2.5, 2), lineaTPV("Bravas", 6.75)});
        e.abrirMesa(9, "interior", {lineaTPV("Agua", 1.5)});  // count lowered since
        Eleccion r;
        QPointer<QDialog> d = abrirSelectorMesas(e, true, 6, 6, r);
        auto *tag = hijo<QLabel>(d, QStringLiteral("etiquetaOcupadas"));
        QTRY_COMPARE(tag->text(), QStringLiteral("2 ocupadas"));
        QVERIFY(tag->isVisible());
        QVERIFY(ocupada(d, QStringLiteral("mesa_terraza_5")));
        QVERIFY(!ocupada(d, QStringLiteral("mesa_interior_5")));
        QCOMPARE(hijo<QAbstractButton>(d, QStringLiteral("mesa_terraza_5"))->accessibleName(),
                 QStringLiteral("Mesa 5, ocupada, 11,75 €"));

        // Another device opens table 2 of the interior while the picker is open.
        qx::CocinaRepository otro(*e.backend, e.empresa.empresaId);
        esperar(otro.abrirMesa(MesaTPV{2, "interior"}, contenidoCocina({lineaTPV("Café", 1.2)})));
        QTRY_VERIFY(ocupada(d, QStringLiteral("mesa_interior_2")));
        QTRY_COMPARE(tag->text(), QStringLiteral("3 ocupadas"));
        // Another company's table marks nothing.
        qx::CocinaRepository ajena(*e.backend, e.otra);
        esperar(ajena.abrirMesa(MesaTPV{3, "interior"}, contenidoCocina({lineaTPV("Té", 1.3)})));
        esperar(otro.borrarMesa("2_interior"));
        QTRY_VERIFY(!ocupada(d, QStringLiteral("mesa_interior_2")));
        QCOMPARE(tag->text(), QStringLiteral("2 ocupadas"));
        QVERIFY(!ocupada(d, QStringLiteral("mesa_interior_3")));
        d->close();
    }

    // A tap (mouse, or the keyboard on the focused tile) reports the table and closes.
    void eleccion_data() {
        QTest::addColumn<bool>("mostrador");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<bool>("teclado");
        QTest::addColumn<bool>("esperaOcupada");
        for (bool m : {true, false}) {
            const char *v = m ? "mostrador" : "comandero";
            QTest::addRow("%s libre con ratón", v) << m << "mesa_interior_3" << false << false;
            QTest::addRow("%s libre con teclado", v) << m << "mesa_terraza_1" << true << false;
            QTest::addRow("%s ocupada con ratón", v) << m << "mesa_terraza_2" << false << true;
            QTest::addRow("%s ocupada con teclado", v) << m << "mesa_terraza_2" << true << true;
        }
    }
    void eleccion() {
        QFETCH(bool, mostrador);
        QFETCH(QString, tile);
        QFETCH(bool, teclado);
        QFETCH(bool, esperaOcupada);
        EntornoMesas e;
        const MesaEnCocina abierta =
            e.abrirMesa(2, "terraza", {lineaTPV("Caña", 2.5, 2), lineaTPV("Olivas", 3)});
        Eleccion r;
        QPointer<QDialog> d = abrirSelectorMesas(e, mostrador, 4, 2, r, {abierta});
        QTRY_VERIFY(ocupada(d, QStringLiteral("mesa_terraza_2")));
        auto *b = hijo<QAbstractButton>(d, tile);
        if (!mostrador && tile.contains(QLatin1String("terraza"))) {
            // On the waiter screen the terrace is the second tab.
            auto *tabs = hijo<QTabBar>(d, QStringLiteral("pestanasMesas"));
            QVERIFY(!b->isVisible());
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            QTRY_VERIFY(b->isVisible());
        }
        if (teclado) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Space);
        } else {
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        }
        QTRY_VERIFY(!d);
        QCOMPARE(r.llamadas, 1);
        if (esperaOcupada) {
            QVERIFY(r.ocupada);
            QCOMPARE(r.ocupada->mesa, (MesaTPV{2, "terraza"}));
            QCOMPARE(r.ocupada->lineas.size(), std::size_t(2));
            QCOMPARE(r.ocupada->version, abierta.version);
        } else {
            QVERIFY(r.libre);
            const QStringList partes = tile.split(QLatin1Char('_'));
            QCOMPARE(*r.libre, (MesaTPV{partes[2].toInt(), partes[1].toStdString()}));
        }
    }

    // The waiter's picker keeps the list it was given: a table opened afterwards shows only
    // when it is opened again.
    void comanderoNoSigueLaLista() {
        EntornoMesas e;
        Eleccion r;
        QPointer<QDialog> d = abrirSelectorMesas(e, false, 4, 0, r, {});
        e.abrirMesa(1, "interior", {lineaTPV("Café", 1.2)});
        QTest::qWait(150);
        QVERIFY(!ocupada(d, QStringLiteral("mesa_interior_1")));
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(!d);
        QCOMPARE(r.llamadas, 0);
    }
};

QTEST_MAIN(TestSelectorMesas)
#include "test_selector_mesas.moc"
