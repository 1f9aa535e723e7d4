// Numbering series (samples, detection of prefixes in use) and the catalogue
// repository (filters, low stock, code search, writes inside the company), and the
// counter answers that numbers are made of.

#include "shared/repositories/numeracion_rpc.h"
#include "shared/repositories/producto_repository.h"
#include "shared/repositories/series_repository.h"
#include "shared/repositories/stock.h"

#include "banco.h"
#include "support/reloj_instalado.h"

#include <QRegularExpression>
#include <QTest>

#include <ctime>

using qx::Json;
using qx::Producto;
using qx::ProductoRepository;
using qx::SerieFact;
using qx::SeriesRepository;
using qxtest::Banco;
using qxtest::esperar;

namespace {

// Builds a product row in memory and leaves the insert to the caller. `activo` is Json rather than
// bool so that a test can also pass null, which the catalogue filter has to tell apart from true.
Json producto(const std::string &empresa, const std::string &nombre, Json activo = true,
              const std::string &tipo = "producto") {
    Json f{{"id", qx::nuevoUuid()}, {"empresa_id", empresa}, {"nombre", nombre}, {"tipo", tipo}};
    f["activo"] = activo;
    return f;
}

// Sets just the values that the low-stock rule and its ordering are tested with. The minimum comes
// before the current stock: `conStock("zumo", true, 5, 1)` has 1 left against a minimum of 5.
Producto conStock(const std::string &nombre, bool control, double minimo, double actual) {
    Producto p;
    p.nombre = nombre;
    p.controlStock = control;
    p.stockMinimo = minimo;
    p.stockActual = actual;
    return p;
}

}  // namespace

// Each test that touches the backend creates its own `Banco`, so rows, counters and injected
// failures never pass from one test to the next. The clock is the one thing shared, and it is
// renewed around every run.
class TestSeriesCatalogo : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    // Qt Test calls this before every test function and again for each data row. The year of this
    // date is the 2026 expected in the samples "B2026/0001" and "B2026/12345", so changing it
    // means changing those too.
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC));
    }
    void cleanup() { reloj_.reset(); }

    // A null next number is shown as 1, padded to four digits. Padding is a minimum width and not
    // a limit: 12345 keeps its five digits.
    void ejemplos_data() {
        QTest::addColumn<Json>("siguiente");
        QTest::addColumn<QString>("ejemplo");
        QTest::newRow("nulo") << Json() << "B2026/0001";
        QTest::newRow("cinco cifras") << Json(12345) << "B2026/12345";
    }
    void ejemplos() {
        QFETCH(Json, siguiente);
        QFETCH(QString, ejemplo);
        Json fila{{"id", "s1"}, {"prefijo", "B"}};
        fila["siguiente_numero"] = siguiente;
        QCOMPARE(QString::fromStdString(SerieFact::fromRow(fila).ejemplo()), ejemplo);
    }

    // Numbering: the counter spends one value per call; a series hands out the number it
    // showed and moves on; counters of other codes stay.
    void contadores() {
        Banco b;
        QCOMPARE(esperar(qx::consumirNumero(b.backend, b.empresa, "F")), 1);
        QCOMPARE(esperar(qx::consumirNumero(b.backend, b.empresa, "F")), 2);
        // Starts at 1 although "F" has already reached 2, because each code counts on its own.
        QCOMPARE(esperar(qx::consumirNumero(b.backend, b.empresa, "tickets")), 1);
        const std::string serie = b.serie("B", 41, "factura");
        QCOMPARE(esperar(qx::consumirNumeroSerie(b.backend, serie)), 41);
        QCOMPARE(b.fila("series", serie)["siguiente_numero"], Json(42));
        // The answer is read from an array of rows, under a key named after the function. A bare
        // string is refused with an exception even when its text is a number, so a malformed
        // answer can't become an issued number.
        QCOMPARE(qx::numeroDeRespuesta(Json::array({Json{{"consumir_numero", 7}}})), 7);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError, qx::numeroDeRespuesta(Json("7")));
    }

    // Detection groups the stored records by upper-cased prefix and type, and proposes the highest
    // number plus one. Invoices "b" 4 and "B" 9 fall together and give B|factura|10, while the
    // ticket with "B" 3 forms a group of its own and gives 4.
    void deteccion() {
        Banco b;
        // The parameters are Json so that a record can be stored with a null type or number. Such
        // a record must neither break the scan nor raise the proposed number.
        auto doc = [&](Json serie, Json tipo, Json numero) {
            Json f{{"id", qx::nuevoUuid()}, {"empresa_id", b.empresa}};
            f["serie"] = serie;
            f["tipo"] = tipo;
            f["numero_correlativo"] = numero;
            esperar(b.backend.insert("documentos", f));
        };
        doc("b", "factura", 4);
        doc("B", "factura", 9);
        doc("B", Json(), Json());
        doc("F", "factura", 2);
        doc("X", "presupuesto", 1);
        doc("", "factura", 5);
        Json t{{"id", qx::nuevoUuid()},
               {"empresa_id", b.empresa},
               {"serie", "B"},
               {"numero_correlativo", 3}};
        esperar(b.backend.insert("tickets", t));
        SerieFact definida;
        // Lower case on purpose: the stored record has "X", and no X entry may appear in the
        // result. The record with an empty prefix yields no entry either.
        definida.prefijo = "x";
        SeriesRepository repo(b.backend, b.empresa);
        std::vector<SerieFact> definidas{definida};
        const auto r = esperar(repo.detectarSeriesEnUso(std::move(definidas)));
        QStringList vistos;
        for (const auto &d : r)
            vistos << QString::fromStdString(d.serie + "|" + d.tipo + "|" +
                                             std::to_string(d.siguiente));
        // Sorted so that the comparison doesn't depend on the order of the two B entries. The
        // checks on the first and last element then fix the order by prefix, B before F.
        vistos.sort();
        QCOMPARE(vistos, QStringList({"B|factura|10", "B|ticket|4", "F|factura|3"}));
        QCOMPARE(QString::fromStdString(r.front().serie), QString("B"));
        QCOMPARE(QString::fromStdString(r.back().toSerieFact().prefijo), QString("F"));
        // With both reads failing once, detection gives an empty list instead of throwing.
        b.backend.fallos().fallarSiguientes("documentos", 1);
        b.backend.fallos().fallarSiguientes("tickets", 1);
        std::vector<SerieFact> ninguna;
        QVERIFY(esperar(repo.detectarSeriesEnUso(std::move(ninguna))).empty());
    }

    void escriturasDeSeries() {
        Banco b;
        SeriesRepository repo(b.backend, b.empresa);
        SerieFact s;
        // The id given by the caller is not kept: `crear` stores a fresh UUID. The test has to
        // read it back from the row before it can delete the series.
        s.id = "ignorado";
        s.nombre = "Tienda";
        s.prefijo = "T1";
        s.tipoDoc = "ticket";
        esperar(repo.crear(s));
        Json filas = b.filas("series");
        QCOMPARE(filas.size(), 1u);
        QVERIFY(qx::esUuid(filas[0]["id"].get<std::string>()));
        s.id = filas[0]["id"].get<std::string>();
        // Same series id, other company: the delete finds no match, raises no error and leaves the
        // series active.
        SeriesRepository otra(b.backend, qx::nuevoUuid());
        esperar(otra.eliminar(s.id));
        QCOMPARE(b.fila("series", s.id)["activa"], Json(true));
        esperar(repo.eliminar(s.id));
        QVERIFY(SeriesRepository::activas(b.filas("series")).empty());
    }

    void filtrosDeProductos() {
        Json filas = Json::array();
        filas.push_back(producto("e", "Café con leche"));
        filas.push_back(producto("e", " Té", true));
        filas.push_back(producto("e", "Reparación", true, "servicio"));
        filas.push_back(producto("e", "Nulo", Json()));
        ProductoRepository::Filtro f;
        QCOMPARE(ProductoRepository::filtrar(filas, f).size(), 2u);
        f.tipo = "todos";
        QCOMPARE(ProductoRepository::filtrar(filas, f).size(), 3u);
        // Matches " Té" alone, so case is ignored.
        f.busqueda = " t";
        QCOMPARE(ProductoRepository::filtrar(filas, f).size(), 1u);
        f.busqueda = "";
        QCOMPARE(ProductoRepository::filtrar(filas, f).size(), 3u);
    }

    void stockBajo() {
        // A minimum of 0 means no threshold, so even an empty stock isn't low. With a minimum set,
        // reaching it is enough (5 of 5), and without stock control nothing is ever low.
        QVERIFY(!qx::stockBajo(conStock("a", true, 0, 0)));
        QVERIFY(qx::stockBajo(conStock("a", true, 5, 5)));
        QVERIFY(!qx::stockBajo(conStock("a", false, 5, 1)));
        // "x" has no stock control and disappears. "zumo" leads because it is the low one, and
        // "Zanahoria" comes before "agua", so the rest is not in case-insensitive alphabetical
        // order.
        const auto orden =
            qx::ordenarPorStock({conStock("zumo", true, 5, 1), conStock("agua", true, 0, 0),
                                 conStock("Zanahoria", true, 1, 9), conStock("x", false, 5, 1)});
        QStringList nombres;
        for (const auto &p : orden) nombres << QString::fromStdString(p.nombre);
        QCOMPARE(nombres, QStringList({"zumo", "Zanahoria", "agua"}));
        QCOMPARE(qx::soloStockBajo(orden).size(), 1u);
    }

    void productosEnLaEmpresa() {
        Banco b;
        Json p = producto(b.empresa, "Café");
        p["codigo"] = "8412345";
        esperar(b.backend.insert("productos", p));
        Json inactivo = producto(b.empresa, "Viejo", false);
        inactivo["codigo"] = "999";
        esperar(b.backend.insert("productos", inactivo));
        // Counted: active products of any type of this company only.
        esperar(b.backend.insert("productos", producto(b.empresa, "Montaje", true, "servicio")));
        const std::string otraEmpresa = qx::nuevoUuid();
        esperar(b.backend.insert("empresas", Json{{"id", otraEmpresa}}));
        esperar(b.backend.insert("productos", producto(otraEmpresa, "Ajeno")));
        ProductoRepository repo(b.backend, b.empresa);
        // "Café" and "Montaje" count. "Viejo" is inactive and "Ajeno" belongs to the other
        // company.
        QCOMPARE(esperar(repo.contarActivos()), 2);
        // Blanks around the typed code are ignored. An inactive product isn't found by its code,
        // although its row exists.
        QVERIFY(esperar(repo.buscarPorCodigo("  8412345 ")).has_value());
        QVERIFY(!esperar(repo.buscarPorCodigo("999")).has_value());
        const std::string id = p["id"].get<std::string>();
        ProductoRepository otra(b.backend, qx::nuevoUuid());
        // Both writes carry a valid product id but the wrong company, so they change nothing and
        // raise no error. The 50 stored afterwards through `repo` also shows that the row survived
        // this `borrar`.
        esperar(otra.actualizarStock(id, 50));
        esperar(otra.borrar(id));
        QCOMPARE(b.stock(id), 0.0);
        esperar(repo.actualizarStock(id, 50));
        QCOMPARE(b.stock(id), 50.0);
        esperar(repo.borrar(id));
        QVERIFY(b.fila("productos", id).is_null());
    }

    // A product edit made from a copy read before a sale keeps the sale; setting the
    // stock after another sale records the movement from the stock it found.
    void edicionYStockConVentasEntremedias() {
        Banco b;
        const std::string cafe = b.producto(10);
        ProductoRepository repo(b.backend, b.empresa);
        // This copy still says 10 in stock. The sale of 3 leaves 7, and `actualizar` must save the
        // new name without writing that old 10 back.
        Producto leido = Producto::fromRow(b.fila("productos", cafe));
        std::map<std::string, double> venta{{cafe, 3}};
        esperar(qx::actualizarStockPorVenta(b.backend, venta, b.empresa));
        leido.nombre = "Café solo";
        esperar(repo.actualizar(leido));
        QCOMPARE(b.stock(cafe), 7.0);
        QCOMPARE(b.fila("productos", cafe)["nombre"], Json("Café solo"));

        // The restocking screen shows 7 and adds 13; a sale of 2 lands first.
        esperar(qx::actualizarStockPorVenta(b.backend, venta = {{cafe, 2}}, b.empresa));
        esperar(repo.actualizarStock(cafe, 20));
        QCOMPARE(b.stock(cafe), 20.0);
        // Selects just the four columns compared below, so the whole row can be checked for
        // equality without its generated values. The movement is 20 - 5 = 15, not the 13 the
        // screen had added to its outdated 7.
        const Json mov = b.backend.seleccionar(
            qx::Query("stock_movimientos", "tipo, cantidad, stock_antes, stock_despues")
                .eq("tipo", "reposicion"));
        QCOMPARE(mov.size(), 1u);
        QCOMPARE(mov[0], (Json{{"tipo", "reposicion"},
                               {"cantidad", 15.0},
                               {"stock_antes", 5.0},
                               {"stock_despues", 20.0}}));
    }

    // Restocking leaves its movement row; a sale and a return use the atomic move.
    void movimientos() {
        Banco b;
        const std::string cafe = b.producto(0);
        std::map<std::string, double> devolucion{{cafe, 2}};
        // The final `true` turns the sale into a return, so the 2 units are added to the stock of
        // 0.
        esperar(qx::actualizarStockPorVenta(b.backend, std::move(devolucion), b.empresa, true));
        QCOMPARE(b.stock(cafe), 2.0);
        // Writes the history row only: the stock stays at 2 although the row says it ended at 5.
        // Together with the row left by the return, that makes two movements.
        esperar(qx::logMovimientoStock(b.backend, b.empresa, cafe, "reposicion", 3, 2, 5));
        const Json mov = b.filas("stock_movimientos");
        QCOMPARE(mov.size(), 2u);
        // A stock update that fails after a sale is logged as a warning and not thrown, and the
        // stock stays as it was. The expected message has to be registered before the call, and Qt
        // Test fails the test if it never arrives.
        b.backend.fallos().fallarSiguientes("productos", 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error actualizando stock: "));
        std::map<std::string, double> venta{{cafe, 1}};
        esperar(qx::actualizarStockPorVenta(b.backend, std::move(venta), b.empresa));
        QCOMPARE(b.stock(cafe), 2.0);
        // Free lines make no backend call at all.
        const int antes = b.backend.fallos().llamadas("productos");
        // Neither an empty id nor "taller-7" refers to a catalogue product, so both are skipped
        // before any access to `productos`.
        std::map<std::string, double> libres{{"", 1}, {"taller-7", 1}};
        esperar(qx::actualizarStockPorVenta(b.backend, std::move(libres), b.empresa));
        QCOMPARE(b.backend.fallos().llamadas("productos"), antes);
    }

    // The history names the ticket or invoice that moved the stock by its number, never by
    // its internal id; a reference whose record is gone is left out.
    void historialConNumeroDelRegistro() {
        Banco b;
        const std::string cafe = b.producto(10);
        const std::string ticket = qx::nuevoUuid(), factura = qx::nuevoUuid();
        esperar(b.backend.insert(
            "tickets",
            Json{{"id", ticket}, {"empresa_id", b.empresa}, {"numero", "T-2025-000042"}}));
        esperar(b.backend.insert("documentos", Json{{"id", factura},
                                                    {"empresa_id", b.empresa},
                                                    {"tipo", "factura"},
                                                    {"numero", "F-2025-0007"}}));
        // The third reference is a new UUID that matches no ticket or document.
        for (const std::string &ref : {ticket, factura, qx::nuevoUuid()}) {
            std::map<std::string, double> una{{cafe, 1}};
            esperar(qx::moverStockDeRegistro(b.backend, std::move(una), b.empresa, ref, false));
        }
        qx::ProductoRepository repo(b.backend, b.empresa);
        QSet<QString> vistas;
        int sinReferencia = 0;
        for (const qx::MovimientoStock &m : esperar(repo.movimientos(cafe))) {
            if (m.referencia)
                vistas.insert(QString::fromStdString(*m.referencia));
            else
                ++sinReferencia;
        }
        // Compared as a set, since the order of the history isn't under test here. The movement
        // with the unknown reference is still listed, with its reference empty, and is the one
        // counted in `sinReferencia`.
        QCOMPARE(vistas, (QSet<QString>{"T-2025-000042", "F-2025-0007"}));
        QCOMPARE(sinReferencia, 1);
    }
};

int main(int argc, char **argv) {
    // The time zone has to be in place before the application and the tests run, so that local
    // times don't depend on the machine. In Madrid the installed 09:00 UTC is 11:00, still on the
    // same day.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCoreApplication app(argc, argv);
    TestSeriesCatalogo t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_series_catalogo.moc"
