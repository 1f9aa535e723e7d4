// The path table: which screens a path stacks, with which arguments.

#include "sesion/router/rutas.h"

#include <QTest>

using namespace qx;

// Runs coincidir on locations and checks the stack of pages it returns, from bottom to top,
// together with the arguments that reach the top page. coincidencias_data supplies the paths that
// match and coincidencias flattens each result into strings to compare. sinCoincidencia does the
// opposite for paths that must give no result at all. A last test checks that each page in a stack
// keeps its own path.
class TestRutas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the top page's arguments are listed; those of a page below are not checked. They are
    // compared as one joined string, so their order in the row matters: "tipo=factura;volver=/"
    // would fail if written the other way round.
    void coincidencias_data() {
        QTest::addColumn<QString>("ubicacion");
        QTest::addColumn<QStringList>("pantallas");  // bottom first
        QTest::addColumn<QString>(
            "argumentos");  // of the top page: "k=v;k=v" (params, args, query)
        QTest::newRow("/") << "/" << QStringList{"HomeScreen"} << "";
        QTest::newRow("seguimiento")
            << "/r/rep-9" << QStringList{"SeguimientoReparacionScreen"} << "id=rep-9";
        QTest::newRow("ventas") << "/ventas" << QStringList{"VentasScreen"} << "";
        QTest::newRow("tpv sobre ventas")
            << "/ventas/tpv" << QStringList{"VentasScreen", "TpvScreen"} << "";
        QTest::newRow("tickets sobre ventas")
            << "/ventas/tickets" << QStringList{"VentasScreen", "TicketsScreen"}
            << "volver=/ventas";
        QTest::newRow("facturas de ventas")
            << "/ventas/facturas" << QStringList{"VentasScreen", "ListaDocumentosScreen"}
            << "tipo=factura;volver=/";
        // Unlike the till and the ticket list, this child of "/ventas" stands alone, with no
        // VentasScreen beneath it.
        QTest::newRow("comandero") << "/ventas/comandero" << QStringList{"ComanderoScreen"} << "";
        QTest::newRow("albaranes")
            << "/documentos/albaranes" << QStringList{"ListaDocumentosScreen"}
            << "tipo=albaran;volver=/informes";
        QTest::newRow("informes técnicos")
            << "/documentos/informes-tecnicos" << QStringList{"ListaDocumentosScreen"}
            << "tipo=informeTecnico;volver=/taller";
        // The query part takes no part in choosing the screens; it arrives as an argument of the
        // top page. "nuevo" is a fixed segment here and yields no id.
        QTest::newRow("nuevo proveedor")
            << "/clientes/nuevo?proveedor=true"
            << QStringList{"ClientesScreen", "FichaClienteScreen"} << "proveedor=true";
        QTest::newRow("ficha cliente")
            << "/clientes/ficha/c-1" << QStringList{"ClientesScreen", "FichaClienteScreen"}
            << "id=c-1";
        QTest::newRow("stock de productos")
            << "/productos/stock" << QStringList{"GestionScreen", "StockScreen"} << "";
        // The same screen as in the row before, but reached through "/gestion" it has no page
        // below, while "/productos/stock" puts it over GestionScreen.
        QTest::newRow("stock de gestión") << "/gestion/stock" << QStringList{"StockScreen"} << "";
        QTest::newRow("nuevo documento")
            << "/documento/nuevo/albaran" << QStringList{"EditorDocumentoScreen"} << "tipo=albaran";
        // One segment after "/documento/" is read as the id; "nuevo" followed by another segment
        // gives tipo instead.
        QTest::newRow("documento")
            << "/documento/d-7" << QStringList{"EditorDocumentoScreen"} << "id=d-7";
        QTest::newRow("declaración")
            << "/opciones/declaracion-responsable"
            << QStringList{"OpcionesScreen", "DeclaracionResponsableScreen"} << "";
        QTest::newRow("series") << "/opciones/series"
                                << QStringList{"OpcionesScreen", "SeriesCobro"} << "";
        QTest::newRow("reparaciones")
            << "/gestion/reparaciones" << QStringList{"ListaReparacionesScreen"} << "cabecera=true";
        QTest::newRow("capitulados informes")
            << "/informes/presupuestos-capitulados"
            << QStringList{"ListaPresupuestosCapituladosScreen"} << "volver=/informes";
        QTest::newRow("capitulado")
            << "/gestion/presupuestos-capitulados/pc-1"
            << QStringList{"EditorPresupuestoCapituladoScreen"} << "id=pc-1";
        QTest::newRow("informes horario")
            << "/control-horario/informes" << QStringList{"InformesHorarioScreen"} << "";
        // Stacks over InformesScreen, while "/informes/presupuestos-capitulados" opens alone.
        // Sharing the "/informes" prefix does not by itself decide the stack.
        QTest::newRow("cierres informes")
            << "/informes/cierres" << QStringList{"InformesScreen", "CierresScreen"}
            << "volver=/informes";
        QTest::newRow("informes") << "/informes" << QStringList{"InformesScreen"} << "volver=/";
    }
    void coincidencias() {
        QFETCH(QString, ubicacion);
        QFETCH(QStringList, pantallas);
        QFETCH(QString, argumentos);
        const auto m = coincidir(ubicacion);
        // QVERIFY returns from the slot on failure, so the result is not dereferenced below when
        // there was no match.
        QVERIFY(m);
        QStringList obtenidas;
        for (const auto &p : m->paginas) obtenidas << p.pantalla;
        QCOMPARE(obtenidas, pantallas);
        // Every row expects at least one screen, so once the comparison above has passed the list
        // is not empty and back() is valid.
        const PaginaRuta &arriba = m->paginas.back();
        QStringList args;
        // The three sources are appended in a fixed order: path parameters, then the route's own
        // arguments, then the query. "/documento/d-7" gives the single entry "id=d-7".
        for (auto it = arriba.params.cbegin(); it != arriba.params.cend(); ++it)
            args << it.key() + "=" + it.value();
        for (auto it = arriba.args.cbegin(); it != arriba.args.cend(); ++it)
            args << it.key() + "=" + it.value();
        for (auto it = arriba.query.cbegin(); it != arriba.query.cend(); ++it)
            args << it.key() + "=" + it.value();
        // A page without arguments leaves the list empty, and joining that gives "", as in the row
        // for "/".
        QCOMPARE(args.join(';'), argumentos);
    }

    void sinCoincidencia_data() {
        QTest::addColumn<QString>("ubicacion");
        QTest::newRow("desconocida") << "/no-existe";
        // An empty segment is not accepted as an id: "/r/rep-9" matches, "/r/" does not.
        QTest::newRow("seguimiento sin id") << "/r/";
        QTest::newRow("barra final") << "/taller/";
        // A known parent is not enough. "/ventas" matches by itself, but an unknown child gives no
        // result instead of falling back to the parent.
        QTest::newRow("hija desconocida") << "/ventas/otra";
        QTest::newRow("capitulado sin id") << "/gestion/presupuestos-capitulados/";
        // The leading slash is required; "/ventas" matches and "ventas" does not.
        QTest::newRow("relativa") << "ventas";
    }
    void sinCoincidencia() {
        QFETCH(QString, ubicacion);
        QVERIFY(!coincidir(ubicacion));
    }

    // Each page holds the path up to its own level, so the lower page of "/opciones/usuarios" has
    // "/opciones" and not the full location.
    void paginaPadreTieneSuRuta() {
        const auto m = coincidir(QStringLiteral("/opciones/usuarios"));
        QCOMPARE(m->paginas.front().ruta, QStringLiteral("/opciones"));
        QCOMPARE(m->paginas.back().ruta, QStringLiteral("/opciones/usuarios"));
    }
};

QTEST_GUILESS_MAIN(TestRutas)
#include "test_rutas.moc"
