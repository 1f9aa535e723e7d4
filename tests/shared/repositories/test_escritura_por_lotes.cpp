// Writing many rows of history in batches of the size the backend takes: a row whose id
// is stored, or repeated in the rows, is counted as already there and never written
// twice, also across batches; progress is told after each batch; a refused batch is
// written again row by row from the rows it held, so only the row at fault is lost.

#include "shared/repositories/escritura_por_lotes.h"

#include "support/backend_memoria.h"

#include <QTest>

using qx::EstadoFilaLote;
using qx::Json;
using qxtest::esperar;

namespace {

// An embedded backend taking two rows per request, refusing (as a check constraint
// would) every write that holds a row numbered "MAL", and counting its bulk requests.
class BackendLotesDeDos : public qx::SqliteBackend {
public:
    using qx::SqliteBackend::SqliteBackend;
    int peticiones = 0;
    int filasPorInsercionNueva() const override { return 2; }
    QCoro::Task<Json> insertNew(std::string table, const Json &rows) override {
        ++peticiones;
        comprobar(rows);
        co_return co_await qx::SqliteBackend::insertNew(std::move(table), rows);
    }
    QCoro::Task<Json> upsert(std::string table, Json rows, qx::UpsertOptions o) override {
        comprobar(rows);
        co_return co_await qx::SqliteBackend::upsert(std::move(table), std::move(rows),
                                                     std::move(o));
    }

private:
    static void comprobar(const Json &rows) {
        const Json lista = rows.is_array() ? rows : Json::array({rows});
        for (const Json &f : lista)
            if (f.value("numero", Json()) == Json("MAL"))
                throw qx::BackendError("23514", "El número MAL no es válido");
    }
};

Json filaEscrituraPorLotes(const std::string &empresa, const std::string &id,
                           const std::string &numero) {
    return {{"id", id},
            {"empresa_id", empresa},
            {"numero", numero},
            {"fecha_hora", "2024-03-01T10:00:00.000Z"},
            {"lineas", Json::array({{{"nombre", "Caña " + numero}, {"precio", 2.5}}})},
            {"total", 2.5}};
}

std::string estadosEscrituraPorLotes(const std::vector<EstadoFilaLote> &estados) {
    std::string t;
    for (EstadoFilaLote e : estados)
        t += e == EstadoFilaLote::nueva ? 'N' : e == EstadoFilaLote::existente ? 'E' : 'X';
    return t;
}

}  // namespace

class TestEscrituraPorLotes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loteDeLaMedidaDelBackend_data() {
        QTest::addColumn<QStringList>("numeros");  // "=n": the id of row n again
        QTest::addColumn<QString>("estados");
        QTest::addColumn<int>("peticiones");
        QTest::addColumn<int>("guardadas");
        QTest::newRow("cinco nuevas, tres lotes")
            << QStringList{"1", "2", "3", "4", "5"} << "NNNNN" << 3 << 5;
        // The stored one (row 0 is written before the import) and a repeat in a later
        // batch are counted, not written.
        QTest::newRow("guardada y repetida en otro lote")
            << QStringList{"0", "1", "2", "=1", "3"} << "ENNEN" << 3 << 4;
        // The batch holding the bad row goes row by row; the others in one request.
        QTest::newRow("lote rechazado")
            << QStringList{"1", "2", "MAL", "3", "4"} << "NNXNN" << 3 << 4;
    }
    void loteDeLaMedidaDelBackend() {
        QFETCH(QStringList, numeros);
        QFETCH(QString, estados);
        QFETCH(int, peticiones);
        QFETCH(int, guardadas);
        BackendLotesDeDos b(qxtest::opcionesEnMemoria());
        const std::string empresa = qx::nuevoUuid();
        esperar(b.insert("empresas", Json{{"id", empresa}}));
        std::vector<std::string> ids;
        std::vector<Json> filas;
        for (const QString &n : numeros) {
            const bool repetida = n.startsWith('=');
            ids.push_back(repetida ? ids.at(size_t(n.mid(1).toInt())) : qx::nuevoUuid());
            filas.push_back(filaEscrituraPorLotes(empresa, ids.back(), n.toStdString()));
        }
        if (numeros.first() == "0") esperar(b.insert("tickets", filas.front()));
        b.peticiones = 0;

        std::vector<std::pair<int, int>> avance;
        const qx::ResultadoLote r = esperar(qx::insertarSinDuplicar(
            b, "tickets", empresa, filas, {},
            [&avance](int hechas, int total) { avance.emplace_back(hechas, total); }));

        QCOMPARE(QString::fromStdString(estadosEscrituraPorLotes(r.estados)), estados);
        QCOMPARE(r.nuevas, int(estados.count('N')));
        QCOMPARE(r.existentes, int(estados.count('E')));
        QCOMPARE(r.errores, int(estados.count('X')));
        if (r.errores) QCOMPARE(*r.primerError, std::string("El número MAL no es válido"));
        QCOMPARE(b.peticiones, peticiones);
        QCOMPARE(avance, (std::vector<std::pair<int, int>>{{2, 5}, {4, 5}, {5, 5}}));
        // Every row stored once, with what it held.
        const Json guardados = esperar(b.select(qx::Query("tickets").eq("empresa_id", empresa)));
        QCOMPARE(int(guardados.size()), guardadas);
        for (const Json &g : guardados) {
            const std::string n = g.at("numero").get<std::string>();
            QCOMPARE(g.at("lineas").at(0).at("nombre").get<std::string>(), "Caña " + n);
        }
    }
};

QTEST_GUILESS_MAIN(TestEscrituraPorLotes)
#include "test_escritura_por_lotes.moc"
