// The live catalogue of the sales screens (families and active products together, with
// its loading and error rule) and the live series, both following the company id.

#include "shared/repositories/catalogo_en_vivo.h"

#include "support/dos_empresas.h"

#include <QTest>

using qx::CatalogoData;
using qx::EstadoFlujo;
using qx::Familia;
using qx::Json;
using qx::Producto;
using qxtest::esperar;

namespace {

// The word from the table picks the state: "cargando" gives a default-constructed one, "error" a
// finished one with a message and no value, and any other word a finished one holding a single
// family. The loading rows rely on a default EstadoFlujo having `cargando` set.
EstadoFlujo<std::vector<Familia>> fam(const char *estado) {
    if (QByteArray(estado) == "cargando") return {};
    if (QByteArray(estado) == "error") return {false, std::nullopt, "familias rotas"};
    Familia f;
    f.id = "f1";
    return {false, std::vector<Familia>{f}, std::nullopt};
}
// Two products against the single family above make the sizes differ, so the expected "1+2" shows
// which count comes from which list.
EstadoFlujo<std::vector<Producto>> prod(const char *estado) {
    if (QByteArray(estado) == "cargando") return {};
    if (QByteArray(estado) == "error") return {false, std::nullopt, "productos rotos"};
    Producto p;
    p.id = "p1";
    return {false, std::vector<Producto>{p, p}, std::nullopt};
}

// The `id` argument is stored as the product's name, while the row's key is a fresh uuid, so the
// tests recognise products by `nombre`. `activo` is a Json rather than a bool so that a null can
// be stored too.
void insertarProducto(qx::SqliteBackend &b, const std::string &empresa, const std::string &id,
                      Json activo, const std::string &tipo = "producto") {
    Json f{{"id", qx::nuevoUuid()}, {"empresa_id", empresa}, {"nombre", id}, {"tipo", tipo}};
    f["activo"] = activo;
    esperar(b.insert("productos", f));
}

}  // namespace

class TestCatalogoVivo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix the precedence: loading on either side wins over an error on the other, then
    // the families' error wins over the products' one, and a value appears only when both sides
    // have data.
    void combinar_data() {
        QTest::addColumn<QString>("familias");
        QTest::addColumn<QString>("productos");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("ambas cargando") << "cargando"
                                        << "cargando"
                                        << "cargando";
        QTest::newRow("familias cargando, productos con error") << "cargando"
                                                                << "error"
                                                                << "cargando";
        QTest::newRow("productos cargando, familias con error") << "error"
                                                                << "cargando"
                                                                << "cargando";
        // The two messages differ, so the result tells whose error was kept.
        QTest::newRow("ambos errores: el de familias") << "error"
                                                       << "error"
                                                       << "familias rotas";
        QTest::newRow("error de productos") << "datos"
                                            << "error"
                                            << "productos rotos";
        QTest::newRow("error de familias") << "error"
                                           << "datos"
                                           << "familias rotas";
        QTest::newRow("datos") << "datos"
                               << "datos"
                               << "1+2";
    }
    void combinar() {
        QFETCH(QString, familias);
        QFETCH(QString, productos);
        QFETCH(QString, resultado);
        const auto e = qx::combinarCatalogo(fam(qPrintable(familias)), prod(qPrintable(productos)));
        // Reduces the combined state to one comparable word. The last branch dereferences `valor`,
        // which holds only because a state that is neither loading nor failed must carry a value.
        QString r;
        if (e.cargando)
            r = "cargando";
        else if (e.error)
            r = QString::fromStdString(*e.error);
        else
            r = QString("%1+%2").arg(e.valor->familias.size()).arg(e.valor->productos.size());
        QCOMPARE(r, resultado);
        // Checked on every row, loading ones included: a value and an error are never present
        // together.
        QVERIFY(!(e.valor && e.error));
    }

    // Loading while there is no company; then the company's families (highest `orden`
    // first) and its active products of type "producto"; another company's rows never.
    void enVivo() {
        qxtest::DosEmpresas d;
        qx::Repositorios repos(d.backend);
        // The `orden` values 0, 2, 1 make the expected order fb, fc, fa, which matches neither the
        // insertion order nor the names in either direction.
        for (auto [nombre, orden] : {std::pair{"fa", 0}, {"fb", 2}, {"fc", 1}})
            esperar(d.backend.insert("familias", Json{{"id", qx::nuevoUuid()},
                                                      {"empresa_id", d.a},
                                                      {"nombre", nombre},
                                                      {"orden", orden}}));
        // Each of the other four products breaks a single condition (active flag false, flag null,
        // type, company), so a list of one proves all of them are applied.
        insertarProducto(d.backend, d.a, "activo", true);
        insertarProducto(d.backend, d.a, "inactivo", false);
        insertarProducto(d.backend, d.a, "nulo", Json());
        insertarProducto(d.backend, d.a, "servicio", true, "servicio");
        insertarProducto(d.backend, d.b, "deB", true);

        // The catalogue keeps following this property after it is built, so the property is
        // declared first and outlives it.
        QProperty<std::string> empresa;
        qx::CatalogoEnVivo cat(repos, empresa);
        // Turns the event loop for a while, so that a stray emission made without a company would
        // have time to show up before the check.
        QTest::qWait(50);
        QVERIFY(cat.estado.value().cargando);

        empresa = d.a;
        QVERIFY(QTest::qWaitFor([&] { return cat.estado.value().valor.has_value(); }, 30000));
        // A copy, so the checks below all look at the same emission.
        const CatalogoData c = *cat.estado.value().valor;
        QCOMPARE(c.familias.size(), std::size_t(3));
        QCOMPARE(c.familias[0].nombre, std::string("fb"));
        QCOMPARE(c.familias[2].nombre, std::string("fa"));
        QCOMPARE(c.productos.size(), std::size_t(1));
        QCOMPARE(c.productos[0].nombre, std::string("activo"));

        // A new product arrives with the next emission.
        insertarProducto(d.backend, d.a, "nuevo", true);
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The state is read once per poll and `valor` is tested before use, because a poll
                // may meet a state without a value.
                const auto e = cat.estado.value();
                return e.valor && e.valor->productos.size() == 2;
            },
            3000));

        // The same object moves to another company. The wait asks for B's product by name, as A's
        // two products may still be in the state just after the change.
        empresa = d.b;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto e = cat.estado.value();
                return e.valor && e.valor->productos.size() == 1 &&
                       e.valor->productos[0].nombre == "deB";
            },
            3000));
        // B has no families: an empty list is still a value, not a loading state.
        QVERIFY(cat.estado.value().valor->familias.empty());

        empresa = std::string();
        // Checked with no wait: clearing the id must drop B's data during the assignment itself.
        QVERIFY(cat.estado.value().cargando);
    }

    void seriesEnVivo() {
        qxtest::DosEmpresas d;
        qx::Repositorios repos(d.backend);
        // `prefijo` fills both the name and the prefix; only the company and the active flag vary
        // between rows.
        auto serie = [&](const std::string &empresa, const char *prefijo, bool activa) {
            esperar(d.backend.insert("series", Json{{"id", qx::nuevoUuid()},
                                                    {"empresa_id", empresa},
                                                    {"nombre", prefijo},
                                                    {"prefijo", prefijo},
                                                    {"tipo_doc", "ticket"},
                                                    {"siguiente_numero", 1},
                                                    {"activa", activa}}));
        };
        serie(d.a, "T", true);
        serie(d.a, "X", false);
        serie(d.b, "B", true);
        QProperty<std::string> empresa;
        qx::SeriesEnVivo s(repos, empresa);
        QVERIFY(s.estado.value().cargando);
        empresa = d.a;
        QVERIFY(QTest::qWaitFor([&] { return s.estado.value().valor.has_value(); }, 30000));
        // X is left out for being inactive and B for belonging to the other company.
        QCOMPARE(s.estado.value().valor->size(), std::size_t(1));
        QCOMPARE(s.estado.value().valor->at(0).prefijo, std::string("T"));
        // Inserted with the company unchanged, so the growth from 1 to 2 can only come from the
        // live query.
        serie(d.a, "U", true);
        QVERIFY(QTest::qWaitFor([&] { return s.estado.value().valor->size() == 2; }, 30000));
    }
};

QTEST_MAIN(TestCatalogoVivo)
#include "test_catalogo_vivo.moc"
