// The gallery of the catalogue area at 1024 × 640 in the light and the dark look: every
// family icon, the catalogue, the product editor, the families with their dialog, the
// quick price editor, and the stock screen with its restock and history dialogs, saved as
// PNG files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "core/util/uuid.h"
#include "features/productos/catalogo_screen.h"
#include "features/productos/dialog_producto.h"
#include "features/productos/editor_rapido_screen.h"
#include "features/productos/familias_screen.h"
#include "features/productos/stock_screen.h"
#include "shared/widgets/dialog_familia.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/entorno_pantalla.h"
#include "support/galeria.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace qx;
using qxtest::EntornoPantalla;

namespace {}  // namespace

// Takes the pictures once per theme row, each time over a new environment filled with the same
// families and products, so the two looks can be compared. preparar builds that environment, ir
// changes page and clears pending edits, and cleanup drops everything after the row. Along the way
// the test checks contrast and that the expected rows and icons are there. The icon sheet needs no
// environment: it is painted straight into an image.
class TestGaleriaProductos : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPantalla> e_;
    Familia cafes_, tapas_;

    // Writes the row straight to the backend, so e_ must exist already. The returned copy carries
    // the new id that products refer to.
    Familia familia(const char *nombre, std::uint32_t color, const char *icono, int orden) {
        Familia f;
        f.id = qx::nuevoUuid();
        f.nombre = nombre;
        f.color = color;
        f.iconId = std::string(icono);
        f.orden = orden;
        e_->backend->insertar("familias", f.toRow(e_->empresa.empresaId), false);
        return f;
    }
    // A negative stock means the product is not stock-controlled: -1 gives controlStock false and
    // a stored stock of 0, while 0 would mean controlled and sold out. A null family leaves the
    // family id empty, and a null code leaves the code unset.
    void producto(const char *nombre, double precio, const Familia *f, const char *codigo,
                  double stock, double minimo, const char *unidad = "unidad") {
        Producto p;
        p.id = qx::nuevoUuid();
        p.nombre = nombre;
        p.precio = precio;
        p.iva = 10;
        p.familiaId = f ? f->id : "";
        if (codigo) p.codigo = std::string(codigo);
        p.controlStock = stock >= 0;
        p.stockActual = std::max(stock, 0.0);
        p.stockMinimo = minimo;
        p.unidadMedida = unidad;
        e_->guardar(p);
    }
    void preparar(bool oscuro) {
        // The theme is applied before the environment is made, so its widgets are created under
        // the right look.
        QXTheme::segun(oscuro).aplicar();
        e_ = std::make_unique<EntornoPantalla>();
        e_->entrarAdministrador();
        e_->sesion().themeMode = oscuro;
        e_->app->ventana().resize(1024, 640);
        e_->app->ventana().show();
        // The order values run 3, 2, 1 against the order of insertion, so a list sorted by them
        // differs from one that just follows insertion.
        cafes_ = familia("Cafés", 0xFFB07D04, "cafe", 3);
        tapas_ = familia("Tapas", 0xFF1A916E, "pincho", 2);
        familia("Sin icono", 0xFF123456, "", 1);
        // The stocks cover different cases: 40 is above its minimum of 10, 6 is below it, -1 is
        // uncontrolled, 7.25 is a weight with decimals, and 12 sits exactly on its minimum.
        producto("Café solo", 1.3, &cafes_, nullptr, 40, 10);
        producto("Café con leche", 1.5, &cafes_, "8412345678905", 6, 10);
        producto("Patatas bravas", 4.5, &tapas_, nullptr, -1, 0);
        producto("Jamón ibérico al corte", 60, &tapas_, nullptr, 7.25, 1, "peso");
        producto("Agua mineral", 1.5, nullptr, "8410000000001", 12, 12);
    }
    void guardar(const QString &nombre, bool oscuro, const QImage &img) {
        QVERIFY(qxtest::guardarEnGaleria(img, nombre, oscuro));
    }
    // Callers cast the result and verify it, so a route that led to a different page stops the
    // test there.
    QWidget *ir(const char *ruta) {
        e_->app->router().go(QString::fromLatin1(ruta));
        qxtest::descartarCambios();  // the prices typed for the picture before
        QTest::qWait(250);
        return e_->app->router().paginaActual();
    }

private Q_SLOTS:
    void initTestCase() { registrarFuentes(); }
    void cleanupTestCase() { QXTheme::light().aplicar(); }
    // QTest runs this after each data row, even one that failed, so no row sees another's data.
    // For the icon sheet e_ is already null and nothing happens.
    void cleanup() { e_.reset(); }

    void pantallas_data() { qxtest::filasTemas(); }
    void pantallas() {
        QFETCH(bool, oscuro);
        preparar(oscuro);
        QWidget *v = &e_->app->ventana();

        auto *cat = qobject_cast<CatalogoScreen *>(ir("/productos/catalogo"));
        QVERIFY(cat);
        QTRY_COMPARE(cat->mostrados().size(), std::size_t(5));
        QTest::qWait(200);
        // One picture serves both the contrast check and the gallery, so the pixels judged are the
        // ones saved.
        const QImage catalogo = qxtest::fotoLegible(v);
        // The family chips read on the page, a dark family's on the dark page too.
        qxtest::exigirLegibles(v, catalogo,
                               {QStringLiteral("chipTodas"), QStringLiteral("chip_*")});
        guardar(QStringLiteral("productos_catalogo"), oscuro, catalogo);
        DialogProducto *ed = cat->abrirEditar(cat->mostrados().at(1));
        QTest::qWait(200);
        guardar(QStringLiteral("productos_editor"), oscuro, qxtest::fotoConDialogos(v, {ed}));
        ed->reject();

        auto *fam = qobject_cast<FamiliasScreen *>(ir("/productos/familias"));
        QVERIFY(fam);
        QTest::qWait(200);
        guardar(QStringLiteral("productos_familias"), oscuro, qxtest::fotoLegible(v));
        // Each family's drawing stands out of its row as a graphic must (3:1), in a dark
        // family colour on the dark look too. FamiliaIcon has no meta-object of its own:
        // it is told from the other widgets by its C++ type.
        int iconos = 0;
        for (const QWidget *w : fam->findChildren<QWidget *>()) {
            const auto *ic = dynamic_cast<const FamiliaIcon *>(w);
            if (!ic) continue;
            ++iconos;
            // The ratio runs from 1 for equal colours to 21 for black on white. The failure
            // message names the icon colour.
            QVERIFY2(razonContraste(ic->color(), QXTheme::de(fam).colores().surface) >= 3.0,
                     qPrintable(ic->color().name()));
        }
        // Without this, a page with no icons would pass, since the loop would have checked
        // nothing.
        QVERIFY(iconos > 0);
        DialogFamilia *df = fam->abrirNueva();
        df->elegirIcono(std::string("cerveza"));
        df->elegirColor(0xFFE8533A);
        QTest::qWait(200);
        guardar(QStringLiteral("productos_dialogo_familia"), oscuro,
                qxtest::fotoConDialogos(v, {df}));
        df->reject();
        // The dialog was edited for the picture, so closing it is not enough: the pending changes
        // must be reported as discarded before the next page is opened.
        QVERIFY(qxtest::descartarCambios());

        auto *rapido = qobject_cast<EditorRapidoScreen *>(ir("/productos/editor-rapido"));
        QVERIFY(rapido);
        // The rows come after the page: waited for, however long the products take.
        QLineEdit *primero = nullptr;
        // Matches by name prefix because each price field has a name of its own, and skips hidden
        // fields, which could not take the typing.
        const auto precioVisible = [&] {
            for (QLineEdit *l : rapido->findChildren<QLineEdit *>())
                if (l->objectName().startsWith(QStringLiteral("precio_")) && l->isVisible())
                    primero = l;
            return primero != nullptr;
        };
        QTRY_VERIFY(precioVisible());
        primero->setFocus();
        // Leaves an unsaved price behind on purpose for the picture; the next call to ir discards
        // it.
        QTest::keyClicks(primero, QStringLiteral("5"));
        QTest::qWait(200);
        guardar(QStringLiteral("productos_editor_rapido"), oscuro, qxtest::fotoLegible(v));

        auto *stock = qobject_cast<StockScreen *>(ir("/productos/stock"));
        QVERIFY(stock);
        QTest::qWait(200);
        guardar(QStringLiteral("productos_stock"), oscuro, qxtest::fotoLegible(v));
        Producto jamon;
        // producto() returns nothing, so the product is read back. Only the ham is sold by "peso",
        // which makes the first row the right one.
        const Json filas = e_->backend->seleccionar(
            Query("productos").eq("empresa_id", e_->empresa.empresaId).eq("unidad_medida", "peso"));
        jamon = Producto::fromRow(filas.at(0));
        QDialog *rep = stock->abrirReposicion(jamon);
        QTest::qWait(200);
        guardar(QStringLiteral("productos_reposicion"), oscuro, qxtest::fotoConDialogos(v, {rep}));
        rep->reject();
        // The restock dialog was rejected, so the movements are made directly in the backend
        // before the history is opened.
        esperarRpcReposicion(jamon.id);
        QDialog *his = stock->abrirHistorial(jamon);
        QTest::qWait(300);
        guardar(QStringLiteral("productos_historial"), oscuro, qxtest::fotoConDialogos(v, {his}));
        his->reject();
    }

    // Every family icon at two sizes, in a family colour, in white on its colour (as the
    // counter draws the chosen family) and in the text colour, on each theme's surface.
    void iconos_data() { pantallas_data(); }
    void iconos() {
        QFETCH(bool, oscuro);
        const auto &c = QXTheme::segun(oscuro).colores();
        const auto todos = FamiliaIconRegistry::todos();
        const int celda = 96;
        // Six cells a row, with room for one extra cell: (n + 6) / 6 is n + 1 cells rounded up to
        // whole rows. Eleven icons give 2 rows, twelve give 3.
        QImage img(celda * 6, celda * int((todos.size() + 6) / 6), QImage::Format_ARGB32);
        img.fill(c.surface);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colores[] = {QColor::fromRgba(0xFF1A916E), QColor::fromRgba(0xFFE8533A),
                                  QColor::fromRgba(0xFF185FA5), QColor::fromRgba(0xFF993556)};
        std::vector<std::optional<std::string>> claves;
        for (const auto &m : todos) claves.emplace_back(m.key);
        // The extra cell shows what is drawn when a family has no icon key; its label is
        // "(ninguno)".
        claves.emplace_back(std::nullopt);
        for (std::size_t i = 0; i < claves.size(); ++i) {
            // Integer division picks the row: cell 8 falls in column 2, row 1, so it starts at
            // (192, 96).
            const QRectF r((i % 6) * celda, (i / 6) * celda, celda, celda);
            const QColor color = colores[i % 4];
            pintarFamiliaIcon(p, claves[i], QRectF(r.x() + 8, r.y() + 8, 44, 44), color);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(r.x() + 58, r.y() + 8, 32, 32), 8, 8);
            // The white icon of 28 sits inside the coloured square of 32 with a margin of 2 on
            // each side, hence 60 against 58.
            pintarFamiliaIcon(p, claves[i], QRectF(r.x() + 60, r.y() + 10, 28, 28), Qt::white);
            pintarFamiliaIcon(p, claves[i], QRectF(r.x() + 58, r.y() + 48, 22, 22), c.onSurface);
            p.setPen(c.onSurface);
            QFont f = p.font();
            f.setPixelSize(10);
            p.setFont(f);
            p.drawText(QRectF(r.x(), r.y() + 76, celda, 16), Qt::AlignCenter,
                       claves[i] ? QString::fromStdString(*claves[i])
                                 : QStringLiteral("(ninguno)"));
        }
        // The painter is still in scope, so it is ended by hand to let go of the image before it
        // is saved.
        p.end();
        guardar(QStringLiteral("productos_iconos"), oscuro, img);
    }

private:
    // Each call is waited for before the next, so the two movements are recorded in a fixed order.
    void esperarRpcReposicion(const std::string &id) {
        qxtest::esperar(
            e_->backend->rpc("reponer_stock", Json{{"p_empresa_id", e_->empresa.empresaId},
                                                   {"p_producto_id", id},
                                                   {"p_cantidad", 2.5}}));
        qxtest::esperar(
            e_->backend->rpc("mover_stock", Json{{"p_empresa_id", e_->empresa.empresaId},
                                                 {"p_producto_id", id},
                                                 {"p_cantidad", 1.25}}));
    }
};

QTEST_MAIN(TestGaleriaProductos)
#include "support/textos_que_caben.h"
#include "test_galeria_productos.moc"
