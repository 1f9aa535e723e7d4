// The counter's catalogue read a page at a time, through the program's composition: each
// family and page shows exactly its products in the catalogue's order (inactive products
// and those of another type left out), a code is found anywhere in the catalogue, not
// only on the page shown, and a product changed, added or withdrawn on another device
// sharing the file shows up on the page at once, or, when the counter is closed, when it
// opens again.

#include "entorno_tpv.h"

#include "core/backend/sqlite/sqlite_rpc.h"
#include "shared/repositories/producto_repository.h"

using namespace qxtest;
using qx::Json;

namespace {

const std::string FAM_A_CATALOGO_TPV = uuidDe(501);
const std::string FAM_B_CATALOGO_TPV = uuidDe(502);
const std::string FAM_VACIA_CATALOGO_TPV = uuidDe(503);

std::string idCatalogoTpv(int i) { return uuidDe(1000 + i); }

// The visible product tiles of the grid, row by row.
QStringList tilesCatalogoTpv(QWidget *zona) {
    QList<QAbstractButton *> tiles;
    for (QAbstractButton *b :
         zona->findChildren<QAbstractButton *>(QRegularExpression("^producto_")))
        if (b->isVisible()) tiles << b;
    std::sort(tiles.begin(), tiles.end(), [](QAbstractButton *a, QAbstractButton *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    QStringList r;
    for (QAbstractButton *b : tiles) r << b->objectName().mid(int(qstrlen("producto_")));
    return r;
}

// The product `id` of `familia` renamed "Croquetas" at 6.50, as another device saves it.
qx::Producto croquetasCatalogoTpv(const QString &id, const std::string &familia) {
    qx::Producto p;
    p.id = id.toStdString();
    p.nombre = "Croquetas";
    p.precio = 6.5;
    p.familiaId = familia;
    return p;
}

void pulsarCatalogoTpv(QWidget *raiz, const QString &nombre) {
    QAbstractButton *b = nullptr;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     for (QAbstractButton *x : raiz->findChildren<QAbstractButton *>(nombre))
                         if (x->isVisible()) return (b = x) != nullptr;
                     return false;
                 },
                 3000),
             qPrintable(nombre));
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

class TestCatalogoTpv : public QObject {
    Q_OBJECT
    std::unique_ptr<EntornoTpv> e_;
    // The ids the counter lists for each family ("" for all), in the catalogue's order.
    std::map<std::string, QStringList> listados_;

    // 40 products in family A and 7 in family B, interleaved as they were created; every
    // fifth of A inactive, one of B a service; family C has none.
    void poblar() {
        e_->familia(FAM_A_CATALOGO_TPV, "Bebidas", 3);
        e_->familia(FAM_B_CATALOGO_TPV, "Tapas", 2);
        e_->familia(FAM_VACIA_CATALOGO_TPV, "Postres", 1);
        listados_.clear();
        for (int i = 0; i < 47; ++i) {
            const bool deA = i % 7 != 3;
            qx::Producto p;
            p.id = idCatalogoTpv(i);
            p.nombre = "Producto " + std::to_string(i);
            p.precio = 1 + i;
            p.codigo = "84200" + std::to_string(100 + i);
            p.familiaId = deA ? FAM_A_CATALOGO_TPV : FAM_B_CATALOGO_TPV;
            p.activo = !(deA && i % 5 == 0);
            if (!deA && i == 10) p.tipo = "servicio";
            e_->guardar(p);
            if (!p.activo || p.tipo != "producto") continue;
            listados_[""] << QString::fromStdString(p.id);
            listados_[p.familiaId] << QString::fromStdString(p.id);
        }
    }

private Q_SLOTS:
    void init() {
        e_ = std::make_unique<EntornoTpv>(true);
        poblar();
        e_->entrar();
    }
    void cleanup() { e_.reset(); }

    void paginaPorFamilia_data() {
        QTest::addColumn<QString>("familia");  // "" for all
        QTest::addColumn<int>("pagina");       // pages moved forward with "Siguiente"
        QTest::newRow("todas, primera página") << "" << 0;
        QTest::newRow("todas, tercera página") << "" << 2;
        QTest::newRow("familia A, segunda página")
            << QString::fromStdString(FAM_A_CATALOGO_TPV) << 1;
        QTest::newRow("familia B, una sola página")
            << QString::fromStdString(FAM_B_CATALOGO_TPV) << 0;
        QTest::newRow("familia sin productos")
            << QString::fromStdString(FAM_VACIA_CATALOGO_TPV) << 0;
    }
    void paginaPorFamilia() {
        QFETCH(QString, familia);
        QFETCH(int, pagina);
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        qx::ZonaProductos *z = t->zonaProductos();
        if (!familia.isEmpty()) pulsarCatalogoTpv(t, "familia_" + familia);
        for (int i = 0; i < pagina; ++i) {
            pulsarCatalogoTpv(t, "botonSiguiente");
            QTRY_COMPARE(z->pagina(), i + 1);
        }
        const QStringList todos = listados_[familia.toStdString()];
        auto *mensaje = z->findChild<QLabel *>("mensajeProductos");
        if (todos.isEmpty()) {
            QTRY_VERIFY(mensaje->isVisible());
            QCOMPARE(mensaje->text(), QStringLiteral("Sin productos"));
            QVERIFY(tilesCatalogoTpv(z).isEmpty());
            return;
        }
        const int porPagina = qx::ZonaProductos::cols(z->width()) * z->filasPorPagina();
        QVERIFY(porPagina > 1);
        const QStringList esperados = todos.mid(pagina * porPagina, porPagina);
        QTRY_COMPARE(tilesCatalogoTpv(z), esperados);
        QCOMPARE(z->paginas(), int((todos.size() + porPagina - 1) / porPagina));
        QCOMPARE(z->findChild<QWidget *>("navPaginas")->isVisible(), z->paginas() > 1);
        QCOMPARE(z->findChild<QLabel *>("textoPagina")->text(),
                 QStringLiteral("%1 / %2").arg(pagina + 1).arg(z->paginas()));
        // A tile adds its own product with its price.
        QTest::mouseClick(z->findChild<QAbstractButton *>("producto_" + esperados.last()),
                          Qt::LeftButton);
        QTRY_COMPARE(e_->lineas().size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(e_->lineas()[0].id), esperados.last());
        const int n = QString::fromStdString(e_->lineas()[0].nombre).section(' ', 1).toInt();
        QCOMPARE(e_->lineas()[0].precio, 1.0 + n);
    }

    // The scanner finds a product of another family and of the last page, and none that
    // is inactive, while family B's first page is shown.
    void codigoEnTodoElCatalogo() {
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        pulsarCatalogoTpv(t, "familia_" + QString::fromStdString(FAM_B_CATALOGO_TPV));
        qx::ZonaProductos *z = t->zonaProductos();
        QTRY_COMPARE(tilesCatalogoTpv(z), listados_[FAM_B_CATALOGO_TPV]);
        QLineEdit *ed = z->campo()->editor();
        escanear(ed, "84200146");  // product 46, the last of family A
        QTRY_COMPARE(e_->lineas().size(), std::size_t(1));
        QCOMPARE(e_->lineas()[0].id, idCatalogoTpv(46));
        QCOMPARE(e_->lineas()[0].precio, 47.0);
        escanear(ed, "84200140");  // product 40: inactive
        QTRY_COMPARE(z->campo()->property("estadoCodigo").toString(), QStringLiteral("error"));
        QCOMPARE(e_->lineas().size(), std::size_t(1));
    }

    // Another device on the same file renames a product on the page shown, adds one to
    // the family and withdraws another: the page follows, with its count.
    void cambiosDeOtroEquipo() {
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        pulsarCatalogoTpv(t, "familia_" + QString::fromStdString(FAM_B_CATALOGO_TPV));
        qx::ZonaProductos *z = t->zonaProductos();
        QStringList esperados = listados_[FAM_B_CATALOGO_TPV];
        QTRY_COMPARE(tilesCatalogoTpv(z), esperados);

        qx::SqliteBackend otro(e_->opciones);
        qx::ProductoRepository repo(otro, e_->empresa.empresaId);
        esperar(repo.actualizar(croquetasCatalogoTpv(esperados.first(), FAM_B_CATALOGO_TPV)));
        QTRY_COMPARE(z->findChild<QAbstractButton *>("producto_" + esperados.first())->toolTip(),
                     QStringLiteral("Croquetas"));

        qx::Producto nuevo;
        nuevo.id = idCatalogoTpv(900);
        nuevo.nombre = "Patatas bravas";
        nuevo.precio = 4;
        nuevo.familiaId = FAM_B_CATALOGO_TPV;
        esperar(repo.crear(nuevo));
        esperar(repo.actualizarPrecios(esperados.at(1).toStdString(), 3, 10, false));
        esperados.removeAt(1);
        esperados << QString::fromStdString(nuevo.id);
        QTRY_COMPARE(tilesCatalogoTpv(z), esperados);
        QTest::mouseClick(z->findChild<QAbstractButton *>("producto_" + esperados.first()),
                          Qt::LeftButton);
        QTRY_COMPARE(e_->lineas().size(), std::size_t(1));
        QCOMPARE(e_->lineas()[0].nombre, std::string("Croquetas"));
        QCOMPARE(e_->lineas()[0].precio, 6.5);
    }

    // The catalogue outlives the screen: opened again with nothing changed, the counter
    // shows its last page without reading it again; a product renamed and another one
    // withdrawn on another device while the counter was closed are read once, when it
    // opens again, and not before.
    void alVolverAlMostrador_data() {
        QTest::addColumn<bool>("cambios");
        QTest::newRow("sin cambios") << false;
        QTest::newRow("cambios de otro equipo mientras tanto") << true;
    }
    void alVolverAlMostrador() {
        QFETCH(bool, cambios);
        QPointer<qx::TpvScreen> t = e_->abrir();
        QVERIFY(t);
        QStringList esperados = listados_[""];
        // The page of the window as it stays (maximised by the screen's opening step).
        auto porPagina = [](qx::ZonaProductos *z) {
            return qx::ZonaProductos::cols(z->width()) * z->filasPorPagina();
        };
        QTRY_COMPARE(tilesCatalogoTpv(t->zonaProductos()),
                     esperados.mid(0, porPagina(t->zonaProductos())));
        qx::CatalogoPorPaginas &catalogo =
            e_->estado().catalogo(e_->app->repositorios(), e_->app->sesion().empresaId);
        e_->app->router().go(QString(qx::rutas::kInicio));
        QTRY_VERIFY(!t);
        const int lecturas = catalogo.lecturas();

        if (cambios) {
            qx::SqliteBackend otro(e_->opciones);
            qx::ProductoRepository repo(otro, e_->empresa.empresaId);
            esperar(repo.actualizar(croquetasCatalogoTpv(esperados.first(), FAM_A_CATALOGO_TPV)));
            esperar(repo.actualizarPrecios(esperados.at(1).toStdString(), 3, 10, false));
            esperados.removeAt(1);
        }
        // Time for the change feed to bring the changes to the closed counter.
        QTest::qWait(800);
        QCOMPARE(catalogo.lecturas(), lecturas);

        e_->app->router().go(QString(qx::rutas::kVentasTpv));
        t = qobject_cast<qx::TpvScreen *>(e_->app->router().paginaActual());
        QVERIFY(t);
        qx::ZonaProductos *z = t->zonaProductos();
        QTRY_COMPARE(tilesCatalogoTpv(z), esperados.mid(0, porPagina(z)));
        QCOMPARE(catalogo.lecturas(), lecturas + (cambios ? 1 : 0));
        QCOMPARE(
            z->findChild<QLabel *>("textoPagina")->text(),
            QStringLiteral("1 / %1").arg((esperados.size() + porPagina(z) - 1) / porPagina(z)));
        if (cambios)
            QCOMPARE(z->findChild<QAbstractButton *>("producto_" + esperados.first())->toolTip(),
                     QStringLiteral("Croquetas"));
    }

    // A page whose read failed is read again when the counter opens again, though no
    // product changed meanwhile.
    void errorLeidoDeNuevoAlVolver() {
        e_->backend->registrarRpc(
            "pagina_catalogo", [](qx::SqliteBackend &, const Json &, const std::string &) -> Json {
                throw std::runtime_error("disco no disponible");
            });
        e_->app->ventana().resize(1280, 800);
        e_->app->ventana().show();
        e_->app->router().go(QString(qx::rutas::kVentasTpv));
        QPointer<qx::TpvScreen> t = qobject_cast<qx::TpvScreen *>(e_->app->router().paginaActual());
        QVERIFY(t);
        auto *mensaje = t->zonaProductos()->findChild<QLabel *>("mensajeProductos");
        QTRY_VERIFY(mensaje->isVisible() && mensaje->text().startsWith("Error: "));
        e_->app->router().go(QString(qx::rutas::kInicio));
        QTRY_VERIFY(!t);

        qx::sqlite::registrarRpcsCatalogo(*e_->backend);
        t = e_->abrir();
        QVERIFY(t);
        qx::ZonaProductos *z = t->zonaProductos();
        QTRY_COMPARE(tilesCatalogoTpv(z), listados_[""].mid(0, qx::ZonaProductos::cols(z->width()) *
                                                                   z->filasPorPagina()));
        QVERIFY(!z->findChild<QLabel *>("mensajeProductos")->isVisible());
    }
};

QTEST_MAIN(TestCatalogoTpv)
#include "sesion/router/rutas.h"
#include "test_catalogo_tpv.moc"
