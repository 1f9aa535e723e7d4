// A list kept row by row from the embedded backend's stream: after an insert, an update
// that moves a row, a delete, and a row leaving or re-entering the filter, the list is
// the one a whole conversion of the stored rows gives, and only the rows that changed
// were converted again.

#include "banco.h"
#include "shared/repositories/flujo.h"

#include <QTest>

using qx::Json;
using Nombres = std::vector<std::string>;

namespace {

// Products ordered by name; the inactive ones are left out of the list.
struct PruebaFlujoPorFilasBanco {
    qxtest::BancoDe<qx::SqliteBackend> b;
    int convertidas = 0;
    std::unique_ptr<qx::Flujo<Nombres>> flujo;
    QStringList oido;  // what a listener of the list heard, one entry per emission
    QObject contexto;

    PruebaFlujoPorFilasBanco() {
        for (const char *n : {"Agua", "Café", "Té"}) b.producto(5, false, n);
        qx::StreamSpec spec;
        spec.table = "productos";
        spec.eqColumn = "empresa_id";
        spec.eqValue = b.empresa;
        spec.order = qx::OrderBy{"nombre", true, std::nullopt};
        flujo = std::make_unique<qx::Flujo<Nombres>>(
            b.backend.stream(spec),
            qx::Flujo<Nombres>::ConversionFila([this](const Json &f) -> std::optional<std::string> {
                ++convertidas;
                if (f.value("activo", Json()) != Json(true)) return std::nullopt;
                return f.at("nombre").get<std::string>();
            }));
        flujo->escuchar(&contexto, [this](const Nombres &n) { oido << texto(n); });
    }
    static QString texto(const Nombres &n) {
        QStringList t;
        for (const auto &s : n) t << QString::fromStdString(s);
        return t.join(',');
    }
    QString valor() const {
        const auto e = flujo->estado.value();
        return e.valor ? texto(*e.valor) : QStringLiteral("sin valor");
    }
    // The list a whole conversion of the stored rows gives.
    QString esperado() {
        Nombres n;
        const Json filas = b.backend.seleccionar(qx::Query("productos")
                                                     .eq("empresa_id", b.empresa)
                                                     .eq("activo", true)
                                                     .orderBy("nombre"));
        for (const Json &f : filas) n.push_back(f.at("nombre").get<std::string>());
        return texto(n);
    }
    std::string idDe(const std::string &nombre) {
        return b.backend
            .seleccionar(
                qx::Query("productos", "id").eq("empresa_id", b.empresa).eq("nombre", nombre))
            .at(0)
            .at("id")
            .get<std::string>();
    }
};

}  // namespace

class TestFlujoPorFilas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cambiosLlegan_data() {
        QTest::addColumn<QString>("operacion");  // alta, nombre, baja, inactivo, activo
        QTest::addColumn<QString>("producto");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("lista");
        QTest::addColumn<int>("convertidas");  // rows converted for the change
        QTest::newRow("alta en medio") << "alta"
                                       << ""
                                       << "Bizcocho"
                                       << "Agua,Bizcocho,Café,Té" << 1;
        QTest::newRow("alta al final") << "alta"
                                       << ""
                                       << "Zumo"
                                       << "Agua,Café,Té,Zumo" << 1;
        QTest::newRow("cambio que la mueve al final") << "nombre"
                                                      << "Agua"
                                                      << "Vino"
                                                      << "Café,Té,Vino" << 1;
        QTest::newRow("cambio que la mueve al principio") << "nombre"
                                                          << "Té"
                                                          << "Anís"
                                                          << "Agua,Anís,Café" << 1;
        QTest::newRow("baja") << "baja"
                              << "Café"
                              << ""
                              << "Agua,Té" << 0;
        QTest::newRow("sale del filtro") << "activo"
                                         << "Agua"
                                         << "false"
                                         << "Café,Té" << 1;
    }
    void cambiosLlegan() {
        QFETCH(QString, operacion);
        QFETCH(QString, producto);
        QFETCH(QString, valor);
        QFETCH(QString, lista);
        QFETCH(int, convertidas);
        PruebaFlujoPorFilasBanco p;
        QTRY_COMPARE(p.valor(), QStringLiteral("Agua,Café,Té"));
        QCOMPARE(p.convertidas, 3);
        p.convertidas = 0;
        const int antes = int(p.oido.size());
        auto &be = p.b.backend;
        const std::string v = valor.toStdString();
        if (operacion == "alta") {
            p.b.producto(1, false, v);
        } else {
            const qx::Query donde = qx::Query("productos")
                                        .eq("empresa_id", p.b.empresa)
                                        .eq("id", p.idDe(producto.toStdString()));
            if (operacion == "nombre")
                qxtest::esperar(be.update(donde, Json{{"nombre", v}}));
            else if (operacion == "activo")
                qxtest::esperar(be.update(donde, Json{{"activo", v == "true"}}));
            else
                qxtest::esperar(be.remove(donde));
        }
        QTRY_COMPARE(p.valor(), lista);
        QCOMPARE(p.valor(), p.esperado());
        QCOMPARE(p.convertidas, convertidas);
        // The listener heard the new list once.
        QCOMPARE(p.oido.size(), antes + 1);
        QCOMPARE(p.oido.last(), lista);
    }

    // A row that leaves the filter and comes back takes its place again.
    void vuelveAlFiltro() {
        PruebaFlujoPorFilasBanco p;
        QTRY_COMPARE(p.valor(), QStringLiteral("Agua,Café,Té"));
        const qx::Query cafe =
            qx::Query("productos").eq("empresa_id", p.b.empresa).eq("id", p.idDe("Café"));
        qxtest::esperar(p.b.backend.update(cafe, Json{{"activo", false}}));
        QTRY_COMPARE(p.valor(), QStringLiteral("Agua,Té"));
        qxtest::esperar(p.b.backend.update(cafe, Json{{"activo", true}}));
        QTRY_COMPARE(p.valor(), QStringLiteral("Agua,Café,Té"));
        QCOMPARE(p.valor(), p.esperado());
    }
};

QTEST_GUILESS_MAIN(TestFlujoPorFilas)
#include "test_flujo_por_filas.moc"
