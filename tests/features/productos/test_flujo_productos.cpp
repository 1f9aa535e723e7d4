// The catalogue through the program's composition: a family and a product with a photo
// made on the catalogue screen are sold at the counter by a tap and by the scanner, and
// the sale's movement shows on the stock screen; prices are read by the typed-amount
// reader; a product saved while stepping through the list keeps what was saved; the
// quick price editor writes only price, VAT and active; restocking adds to the stock
// the backend holds.

#include "core/platform/fuentes.h"
#include "features/productos/catalogo_screen.h"
#include "features/productos/dialog_producto.h"
#include "features/productos/editor_rapido_screen.h"
#include "features/productos/familias_screen.h"
#include "features/productos/stock_screen.h"
#include "features/tpv/cobro/dialog_cobro.h"
#include "features/tpv/entorno_tpv.h"
#include "shared/widgets/dialog_familia.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace qx;
using qxtest::dialogoAbierto;
using qxtest::EntornoTpv;
using qxtest::esperar;

namespace {

QByteArray pngProductos() {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(QColor(200, 120, 40));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// Types into a field as a person does (so its edit signals run).
void teclearProductos(QLineEdit *campo, const QString &texto) {
    campo->setFocus();
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Backspace);
    QTest::keyClicks(campo, texto);
}

// A clock whose waits hold while `retener` is on, until soltar(): a backend call delayed
// through it stays half way for as long as the test needs.
class RelojRetenido : public QObject, public qx::Clock {
    Q_OBJECT
public:
    bool retener = true;
    int esperando = 0;
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QCoro::Task<void> esperar(std::chrono::milliseconds) override {
        if (!retener) co_return;
        ++esperando;
        co_await qCoro(this, &RelojRetenido::soltado);
        --esperando;
    }
    void soltar() {
        retener = false;
        Q_EMIT soltado();
    }
Q_SIGNALS:
    void soltado();
};

}  // namespace

class TestFlujoProductos : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoTpv> e_;

    Json productos() {
        return e_->backend->seleccionar(Query("productos").eq("empresa_id", e_->empresa.empresaId));
    }
    void abrirCaja() {
        esperar(e_->backend->rpc("abrir_caja",
                                 Json{{"p_empresa_id", e_->empresa.empresaId},
                                      {"p_caja_session_id", "71000000-0000-4000-8000-000000000001"},
                                      {"p_abierta_en", "2025-06-10T12:25:00.000Z"},
                                      {"p_efectivo_inicial", 100},
                                      {"p_operador_uid", e_->empresa.usuarioId},
                                      {"p_operador_nombre", "Ana"}}));
    }
    template <typename T> T *abrirRuta(const char *ruta) {
        e_->app->router().go(QString::fromLatin1(ruta));
        return qobject_cast<T *>(e_->app->router().paginaActual());
    }

private Q_SLOTS:
    void init() {
        e_ = std::make_unique<EntornoTpv>();
        e_->entrarAdministrador("d1", true, RolDispositivo::tpv);
        e_->sesion().tenantConfig = e_->config;
        e_->app->ventana().resize(1280, 800);
        e_->app->ventana().show();
    }
    void cleanup() { e_.reset(); }

    void productoNuevoVendidoYEnElStock() {
        abrirCaja();
        auto *cat = abrirRuta<CatalogoScreen>("/productos/catalogo");
        QVERIFY(cat);
        // The rows name the figures' family for their codes: it is in once the screen is.
        QVERIFY(QFontDatabase::families().contains(familias::dmMono));
        DialogProducto *d = cat->abrirNuevo();
        QVERIFY(d);
        // No families yet: the product cannot be saved until one is made from here.
        QTRY_VERIFY(d->findChild<QLineEdit *>("sinFamilias")->isVisibleTo(d));
        d->nombre()->setText(QStringLiteral("Café de olla"));
        teclearProductos(d->precioConIva(), QStringLiteral("1.8"));
        QCOMPARE(d->precioSinIva()->text(), QStringLiteral("1,49"));
        QVERIFY(!d->botonGuardar()->isEnabled());
        d->findChild<QAbstractButton *>("nuevaFamilia")->click();
        DialogFamilia *fam = nullptr;
        QTRY_VERIFY((fam = dialogoAbierto<DialogFamilia>("DialogoFamilia")));
        fam->campoNombre()->setText(QStringLiteral("Cafés"));
        fam->findChild<QAbstractButton *>("icono_cafe")->click();
        fam->botonGuardar()->click();
        QTRY_VERIFY(!dialogoAbierto<DialogFamilia>("DialogoFamilia"));
        const Json familias =
            e_->backend->seleccionar(Query("familias").eq("empresa_id", e_->empresa.empresaId));
        QCOMPARE(familias.size(), std::size_t(1));
        QCOMPARE(familias.at(0)["icon_id"], Json("cafe"));
        const std::string familiaId = familias.at(0)["id"].get<std::string>();
        QTRY_COMPARE(d->familia()->currentText(), QStringLiteral("Cafés"));

        teclearProductos(d->codigo(), QStringLiteral("8400000000017"));
        d->setControlStock(true);
        teclearProductos(d->stockActual(), QStringLiteral("10"));
        d->setFotoPendiente(QStringLiteral("Taza.PNG"), pngProductos());
        QVERIFY(d->botonGuardar()->isEnabled());
        d->botonGuardar()->click();
        QTRY_COMPARE(productos().size(), std::size_t(1));
        QTRY_VERIFY(!d->isVisible());
        const Json p = productos().at(0);
        const std::string id = p["id"].get<std::string>();
        QCOMPARE(p["precio"].get<double>(), 1.8);
        QCOMPARE(p["familia_id"], Json(familiaId));
        QCOMPARE(p["stock_actual"].get<double>(), 10.0);
        // The photo under the company's folder, named by the product's id.
        const std::string url = p["imagen_url"].get<std::string>();
        QVERIFY2(QString::fromStdString(url).endsWith(
                     QString::fromStdString(e_->empresa.empresaId + "/" + id + ".png")),
                 url.c_str());

        // At the counter: a tap and a scan.
        TpvScreen *t = e_->abrir();
        QVERIFY(t);
        QAbstractButton *boton = nullptr;
        QTRY_VERIFY(
            (boton = t->findChild<QAbstractButton *>(QString::fromStdString("producto_" + id))));
        QTest::mouseClick(boton, Qt::LeftButton);
        QTRY_COMPARE(e_->lineas().size(), std::size_t(1));
        qxtest::escanear(t->zonaProductos()->campo()->editor(), QStringLiteral("8400000000017"));
        QTRY_COMPARE(e_->lineas().at(0).cantidad, 2.0);
        QTest::mouseClick(t->findChild<QPushButton *>("botonCobrar"), Qt::LeftButton);
        DialogCobro *cobro = nullptr;
        QTRY_VERIFY((cobro = qxtest::dialogoAbierto<DialogCobro>()));
        cobro->findChild<QAbstractButton *>("metodo_tarjeta")->click();
        cobro->findChild<QAbstractButton *>("btn_confirmar")->click();
        QDialog *previa = nullptr;
        QTRY_VERIFY((previa = dialogoAbierto("vista_previa_ticket")));
        previa->findChild<QAbstractButton *>("btn_cerrar_previa")->click();
        // The charge ends: the sale is cleared and the payment dialog gone.
        QTRY_VERIFY(e_->lineas().empty());
        QTRY_VERIFY(!qxtest::dialogoAbierto<DialogCobro>());
        QTRY_COMPARE(productos().at(0)["stock_actual"].get<double>(), 8.0);

        // The stock screen shows the stock and the sale's movement.
        auto *stock = abrirRuta<StockScreen>("/productos/stock");
        QVERIFY(stock);
        QLabel *pildora = nullptr;
        QTRY_VERIFY((pildora = stock->findChild<QLabel *>("pildoraStock")));
        QCOMPARE(pildora->text(), QStringLiteral("8 ud"));
        QDialog *h = stock->abrirHistorial(Producto::fromRow(productos().at(0)));
        QLabel *cantidad = nullptr;
        QTRY_VERIFY((cantidad = h->findChild<QLabel *>("cantidad")));
        QCOMPARE(cantidad->text(), QStringLiteral("−2"));
        bool linea = false;
        for (QLabel *l : h->findChildren<QLabel *>())
            linea = linea || l->text() == QStringLiteral("10 → 8 ud");
        QVERIFY(linea);
    }

    // The price field goes through the one amount reader; what does not read blocks the
    // save (never a product at 0 € by accident).
    void lecturaDelPrecio_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("guarda");
        QTest::addColumn<double>("precio");
        QTest::newRow("punto decimal") << "12.5" << true << 12.5;
        QTest::newRow("coma decimal") << "12,5" << true << 12.5;
        QTest::newRow("miles y coma") << "1.580,50" << true << 1580.5;
        QTest::newRow("con euro") << "3,20 €" << true << 3.2;
        QTest::newRow("vacío") << "" << false << 0.0;
        QTest::newRow("letras") << "abc" << false << 0.0;
        QTest::newRow("negativo") << "-2" << false << 0.0;
    }
    void lecturaDelPrecio() {
        QFETCH(QString, texto);
        QFETCH(bool, guarda);
        QFETCH(double, precio);
        auto *cat = abrirRuta<CatalogoScreen>("/productos/catalogo");
        QVERIFY(cat);
        DialogProducto *d = cat->abrirNuevo();
        d->nombre()->setText(QStringLiteral("Tostada"));
        d->precioConIva()->setText(texto);
        QTRY_COMPARE(d->botonGuardar()->isEnabled(), false);  // no family yet
        d->findChild<QAbstractButton *>("nuevaFamilia")->click();
        DialogFamilia *fam = nullptr;
        QTRY_VERIFY((fam = dialogoAbierto<DialogFamilia>("DialogoFamilia")));
        fam->campoNombre()->setText(QStringLiteral("Tapas"));
        fam->botonGuardar()->click();
        QTRY_VERIFY(!dialogoAbierto<DialogFamilia>("DialogoFamilia"));
        QTRY_COMPARE(d->familia()->currentText(), QStringLiteral("Tapas"));
        QCOMPARE(d->botonGuardar()->isEnabled(), guarda);
        QCOMPARE(d->errorPrecio()->isVisibleTo(d), !guarda && !texto.isEmpty());
        if (!guarda) return;
        d->botonGuardar()->click();
        QTRY_COMPARE(productos().size(), std::size_t(1));
        QCOMPARE(productos().at(0)["precio"].get<double>(), precio);
    }

    // Saved while stepping through the list, a product's entry becomes what was saved:
    // coming back shows it and saving again writes it, never the older copy. An untouched
    // stock (a stored 7.25) is neither rounded nor written.
    void guardadoAlRecorrerLaLista() {
        Producto a;
        a.id = qxtest::uuidDe(1);
        a.nombre = "Aceitunas";
        a.precio = 2;
        a.controlStock = true;
        a.stockActual = 7.25;
        a.unidadMedida = "peso";
        e_->guardar(a);
        Producto b = a;
        b.id = qxtest::uuidDe(2);
        b.nombre = "Boquerones";
        e_->guardar(b);
        auto *cat = abrirRuta<CatalogoScreen>("/productos/catalogo");
        QVERIFY(cat);
        QTRY_COMPARE(cat->mostrados().size(), std::size_t(2));
        DialogProducto *d = cat->abrirEditar(cat->mostrados().at(0));
        QCOMPARE(d->stockActual()->text(), QStringLiteral("7,25"));
        const QString primero = d->nombre()->text();
        d->nombre()->setText(primero + QStringLiteral(" verdes"));
        QVERIFY(esperar(d->guardarActual()));
        // Meanwhile a sale lowers the stored stock: an untouched stock field must not undo it.
        esperar(e_->backend->rpc("mover_stock", Json{{"p_empresa_id", e_->empresa.empresaId},
                                                     {"p_producto_id", d->lista().at(0).id},
                                                     {"p_cantidad", 1.5}}));
        esperar(d->navegarA(1));
        QCOMPARE(d->indice(), 1);
        esperar(d->navegarA(0));
        QCOMPARE(d->nombre()->text(), primero + QStringLiteral(" verdes"));
        d->precioConIva()->setText(QStringLiteral("2.40"));
        QVERIFY(esperar(d->guardarActual()));
        const Json fila =
            e_->backend->seleccionar(Query("productos").eq("id", d->lista().at(0).id));
        QCOMPARE(fila.at(0)["nombre"], Json((primero + QStringLiteral(" verdes")).toStdString()));
        QCOMPARE(fila.at(0)["precio"].get<double>(), 2.4);
        QCOMPARE(fila.at(0)["stock_actual"].get<double>(), 5.75);
    }

    // The quick editor writes only price, VAT and active: a sale made meanwhile keeps its
    // stock; an unreadable price stops the save.
    void editorRapido() {
        Producto p;
        p.id = qxtest::uuidDe(5);
        p.nombre = "Caña";
        p.precio = 1.8;
        p.controlStock = true;
        p.stockActual = 30;
        e_->guardar(p);
        auto *ed = abrirRuta<EditorRapidoScreen>("/productos/editor-rapido");
        QVERIFY(ed);
        QLineEdit *precio = nullptr;
        QTRY_VERIFY((precio = ed->campoPrecio(p.id)));
        QCOMPARE(precio->text(), QStringLiteral("1,80"));
        teclearProductos(precio, QStringLiteral("2.5"));
        ed->elegirIva(p.id, 10);
        QCOMPARE(ed->cambiados().size(), std::size_t(1));
        esperar(e_->backend->rpc("mover_stock", Json{{"p_empresa_id", e_->empresa.empresaId},
                                                     {"p_producto_id", p.id},
                                                     {"p_cantidad", 3}}));
        esperar(ed->guardar());
        Json fila = e_->backend->seleccionar(Query("productos").eq("id", p.id)).at(0);
        QCOMPARE(fila["precio"].get<double>(), 2.5);
        QCOMPARE(fila["iva"].get<double>(), 10.0);
        QCOMPARE(fila["stock_actual"].get<double>(), 27.0);
        QVERIFY(ed->cambiados().empty());
        teclearProductos(ed->campoPrecio(p.id), QString());
        esperar(ed->guardar());
        QCOMPARE(ed->cambiados().size(), std::size_t(1));
        fila = e_->backend->seleccionar(Query("productos").eq("id", p.id)).at(0);
        QCOMPARE(fila["precio"].get<double>(), 2.5);
    }

    // A save writes the values it checked when it began: a price emptied while the
    // writes run is never written as 0, and a product edited again meanwhile stays
    // marked, so its newer values are saved next.
    void editorRapidoCambiosDuranteElGuardado() {
        Producto p1, p2;
        p1.id = qxtest::uuidDe(11);
        p1.nombre = "Caña";
        p1.precio = 1.8;
        p2 = p1;
        p2.id = qxtest::uuidDe(12);
        p2.nombre = "Tinto";
        p2.precio = 2.2;
        e_->guardar(p1);
        e_->guardar(p2);
        auto *ed = abrirRuta<EditorRapidoScreen>("/productos/editor-rapido");
        QVERIFY(ed);
        QTRY_VERIFY(ed->campoPrecio(p1.id) && ed->campoPrecio(p2.id));
        teclearProductos(ed->campoPrecio(p1.id), QStringLiteral("2,5"));
        teclearProductos(ed->campoPrecio(p2.id), QStringLiteral("3"));

        RelojRetenido reloj;
        qx::Clock::Instalado instalado(&reloj);
        e_->backend->fallos().retrasar(std::chrono::milliseconds(1));
        QCoro::Task<void> guardado = ed->guardar();
        QVERIFY(reloj.esperando >= 1);  // the first write is on its way
        teclearProductos(ed->campoPrecio(p2.id), QString());
        teclearProductos(ed->campoPrecio(p1.id), QStringLiteral("4"));
        reloj.soltar();
        e_->backend->fallos().retrasar(std::chrono::milliseconds(0));
        esperar(std::move(guardado));

        auto precio = [this](const std::string &id) {
            return e_->backend->seleccionar(Query("productos").eq("id", id))
                .at(0)["precio"]
                .get<double>();
        };
        QCOMPARE(precio(p1.id), 2.5);
        QCOMPARE(precio(p2.id), 3.0);
        QCOMPARE(ed->cambiados(), (std::vector<std::string>{p1.id, p2.id}));
        teclearProductos(ed->campoPrecio(p2.id), QStringLiteral("3,2"));
        esperar(ed->guardar());
        QCOMPARE(precio(p1.id), 4.0);
        QCOMPARE(precio(p2.id), 3.2);
        QVERIFY(ed->cambiados().empty());
    }

    // Restocking adds to the stock the backend holds, even when a sale changed it after
    // the screen was drawn; a quantity that does not read does nothing. Each place writes
    // the stock with its own places: the pill one decimal, the dialog two, the minimum and
    // the confirmation none.
    void reposicion() {
        Producto p;
        p.id = qxtest::uuidDe(7);
        p.nombre = "Jamón";
        p.unidadMedida = "peso";
        p.controlStock = true;
        p.stockActual = 7.25;
        p.stockMinimo = 2.4;
        e_->guardar(p);
        auto *s = abrirRuta<StockScreen>("/productos/stock");
        QVERIFY(s);
        QTRY_VERIFY(s->findChild<QLabel *>("pildoraStock"));
        QCOMPARE(s->findChild<QLabel *>("pildoraStock")->text(), QStringLiteral("7,3 kg"));
        esperar(e_->backend->rpc("mover_stock", Json{{"p_empresa_id", e_->empresa.empresaId},
                                                     {"p_producto_id", p.id},
                                                     {"p_cantidad", 1}}));
        QDialog *d = s->abrirReposicion(p);
        QCOMPARE(d->findChild<QLabel *>("stockActual")->text(),
                 QStringLiteral("Stock actual:  7,25 kg"));
        QStringList textos;
        for (const QLabel *l : d->findChildren<QLabel *>()) textos << l->text();
        QVERIFY2(textos.contains(QStringLiteral("Mínimo configurado: 2 kg")),
                 qPrintable(textos.join(u'|')));
        auto *campo = d->findChild<QLineEdit *>("cantidadReponer");
        campo->setText(QStringLiteral("abc"));
        d->findChild<QAbstractButton *>("confirmarReponer")->click();
        QTest::qWait(50);
        QVERIFY(d->isVisible());
        campo->setText(QStringLiteral("2,5"));
        d->findChild<QAbstractButton *>("confirmarReponer")->click();
        QTRY_COMPARE(e_->backend->seleccionar(Query("productos").eq("id", p.id))
                         .at(0)["stock_actual"]
                         .get<double>(),
                     8.75);
        const Json movs = e_->backend->seleccionar(
            Query("stock_movimientos").eq("producto_id", p.id).eq("tipo", "reposicion"));
        QCOMPARE(movs.size(), std::size_t(1));
        QCOMPARE(movs.at(0)["stock_antes"].get<double>(), 6.25);
        QCOMPARE(movs.at(0)["stock_despues"].get<double>(), 8.75);
        QTRY_COMPARE(qxtest::textoAviso(), QStringLiteral("Stock actualizado: 9 kg"));
    }

    // "⚠ Bajo mínimo" keeps only the products under their minimum; the chosen chip ends
    // in its own colour and bold, the other neutral, the change drawn over time.
    // The whole catalogue shows its first products and a line inviting a search; a search
    // or a family lists every match, however many.
    void primerosOTodasLasCoincidencias_data() {
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<bool>("porFamilia");
        QTest::addColumn<int>("filas");
        QTest::addColumn<bool>("pie");
        QTest::newRow("todo el catálogo") << QString() << false << 20 << true;
        QTest::newRow("una búsqueda") << QStringLiteral("vino") << false << 24 << false;
        QTest::newRow("una familia") << QString() << true << 24 << false;
    }
    void primerosOTodasLasCoincidencias() {
        QFETCH(QString, busqueda);
        QFETCH(bool, porFamilia);
        QFETCH(int, filas);
        QFETCH(bool, pie);
        const Familia vinos = e_->familia(qxtest::uuidDe(100), "Vinos", 1);
        const Familia aguas = e_->familia(qxtest::uuidDe(101), "Aguas", 2);
        for (int i = 0; i < 24; ++i)
            e_->productoDe(qxtest::uuidDe(200 + i), "Vino " + std::to_string(i), 3, vinos.id);
        for (int i = 0; i < 6; ++i)
            e_->productoDe(qxtest::uuidDe(300 + i), "Agua " + std::to_string(i), 1, aguas.id);
        auto *cat = abrirRuta<CatalogoScreen>("/productos/catalogo");
        QVERIFY(cat);
        QTRY_COMPARE(cat->mostrados().size(), size_t(20));
        if (porFamilia) cat->elegirFamilia(vinos.id);
        if (!busqueda.isEmpty())
            teclearProductos(cat->findChild<QLineEdit *>("busquedaProductos"), busqueda);
        QTRY_COMPARE(int(cat->mostrados().size()), filas);
        if (filas > 20)
            for (const Producto &p : cat->mostrados())
                QVERIFY2(p.familiaId == vinos.id, p.nombre.c_str());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old rows
        QCOMPARE(cat->findChild<QLabel *>("pieLista") != nullptr, pie);
    }

    // One chip for each family after "Todas", all looking by the row's one style sheet
    // (none of its own); a click on a family's chips narrows the list and marks it, a
    // second click widens it again.
    void chipsDeFamilias() {
        const Familia vinos = e_->familia(qxtest::uuidDe(100), "Vinos", 1);
        const Familia aguas = e_->familia(qxtest::uuidDe(101), "Aguas", 2);
        for (int i = 0; i < 3; ++i)
            e_->productoDe(qxtest::uuidDe(200 + i), "Vino " + std::to_string(i), 3, vinos.id);
        e_->productoDe(qxtest::uuidDe(300), "Agua", 1, aguas.id);
        auto *cat = abrirRuta<CatalogoScreen>("/productos/catalogo");
        QVERIFY(cat);
        QTRY_COMPARE(cat->mostrados().size(), size_t(4));
        // The chips of the last drawing: those it replaced go first.
        const auto chips = [cat] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return cat->findChildren<QPushButton *>(QRegularExpression("^chip"));
        };
        const auto chip = [&chips](const QString &nombre) {
            for (QPushButton *c : chips())
                if (c->objectName() == nombre) return c;
            return static_cast<QPushButton *>(nullptr);
        };
        const QString chipVinos = QStringLiteral("chip_") + QString::fromStdString(vinos.id);
        const QString chipTodas = QStringLiteral("chipTodas");
        QCOMPARE(chips().size(), 3);
        for (QPushButton *c : chips())
            QVERIFY2(c->styleSheet().isEmpty(), qPrintable(c->objectName()));
        QTest::mouseClick(chip(chipVinos), Qt::LeftButton);
        QTRY_COMPARE(cat->mostrados().size(), size_t(3));
        QVERIFY(chip(chipVinos)->isChecked());
        QVERIFY(!chip(chipTodas)->isChecked());
        for (QPushButton *c : chips()) QVERIFY(c->styleSheet().isEmpty());
        QTest::mouseClick(chip(chipVinos), Qt::LeftButton);
        QTRY_COMPARE(cat->mostrados().size(), size_t(4));
        QVERIFY(chip(chipTodas)->isChecked());
    }

    void filtroBajoMinimo() {
        Producto bajo;
        bajo.id = qxtest::uuidDe(8);
        bajo.nombre = "Vermut";
        bajo.controlStock = true;
        bajo.stockActual = 1;
        bajo.stockMinimo = 3;
        e_->guardar(bajo);
        Producto bien = bajo;
        bien.id = qxtest::uuidDe(9);
        bien.nombre = "Cerveza";
        bien.stockActual = 40;
        e_->guardar(bien);
        auto *s = abrirRuta<StockScreen>("/productos/stock");
        QVERIFY(s);
        const auto tarjeta = [s](const Producto &p) {
            return s->findChild<QWidget *>(QStringLiteral("stock_") + QString::fromStdString(p.id));
        };
        QTRY_VERIFY(tarjeta(bajo) && tarjeta(bien));
        auto *chipBajos = s->findChild<QPushButton *>("chipBajos");
        auto *chipTodos = s->findChild<QPushButton *>("chipTodos");
        // The chosen chip is filled in its own colour, the other is neutral.
        const auto relleno = [](QRgb c) {
            return QStringLiteral("background:") +
                   rellenoBajoBlanco(QColor::fromRgba(c)).name(QColor::HexArgb);
        };
        QVERIFY(chipTodos->isChecked() && !chipBajos->isChecked());
        QVERIFY(chipTodos->styleSheet().contains(relleno(0xFF059669)));
        QTest::mouseClick(chipBajos, Qt::LeftButton);
        QTRY_VERIFY(!tarjeta(bien));
        QVERIFY(tarjeta(bajo));
        QVERIFY(chipBajos->isChecked() && !chipTodos->isChecked());
        QTRY_VERIFY(chipBajos->styleSheet().contains(relleno(0xFFDC2626)));
    }
};

QTEST_MAIN(TestFlujoProductos)
#include "test_flujo_productos.moc"
