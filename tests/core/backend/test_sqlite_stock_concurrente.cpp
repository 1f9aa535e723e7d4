// Two devices on one database file (two embedded backends, each on its own thread) sell
// and restock the same product at the same time: every unit counts (none lost, none
// doubled), and each movement row holds the values of its own change, so the movements
// chain from the first stock to the last.

#include "core/backend/sqlite/sqlite_backend.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using qx::Json;

namespace {

const std::string EMPRESA_STOCK = "aaaaaaaa-0000-4000-8000-00000000000a";
const std::string PRODUCTO_STOCK = "9a000000-0000-4000-8000-000000000001";

qx::SqliteBackendOptions opcionesArchivoStock(const QString &ruta) {
    qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
    o.rutaBaseDatos = ruta.toStdString();
    return o;
}

// One device's work: `ventas` sales of `unidad` and `reposiciones` restocks of `reponer`,
// interleaved, each a call of its own.
QThread *dispositivoStock(QString ruta, int ventas, double unidad, int reposiciones, double reponer,
                          std::atomic<int> &fallos) {
    return QThread::create([ruta, ventas, unidad, reposiciones, reponer, &fallos] {
        qx::SqliteBackend b(opcionesArchivoStock(ruta));
        for (int i = 0; i < std::max(ventas, reposiciones); ++i) {
            try {
                if (i < ventas)
                    QCoro::waitFor(b.rpc("mover_stock", Json{{"p_empresa_id", EMPRESA_STOCK},
                                                             {"p_producto_id", PRODUCTO_STOCK},
                                                             {"p_cantidad", unidad}}));
                if (i < reposiciones)
                    QCoro::waitFor(b.rpc("reponer_stock", Json{{"p_empresa_id", EMPRESA_STOCK},
                                                               {"p_producto_id", PRODUCTO_STOCK},
                                                               {"p_cantidad", reponer}}));
            } catch (...) {
                ++fallos;
            }
        }
    });
}

}  // namespace

class TestSqliteStockConcurrente : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dosDispositivos_data() {
        QTest::addColumn<double>("inicial");
        QTest::addColumn<int>("ventasA");
        QTest::addColumn<int>("ventasB");
        QTest::addColumn<double>("unidad");
        QTest::addColumn<int>("reposicionesB");
        QTest::addColumn<double>("reponer");
        QTest::newRow("dos ventas a la vez") << 1000.0 << 40 << 40 << 1.0 << 0 << 0.0;
        QTest::newRow("venta y reposición") << 100.0 << 40 << 0 << 1.0 << 40 << 2.0;
        QTest::newRow("por peso") << 50.0 << 30 << 30 << 0.25 << 30 << 0.5;
    }
    void dosDispositivos() {
        QFETCH(double, inicial);
        QFETCH(int, ventasA);
        QFETCH(int, ventasB);
        QFETCH(double, unidad);
        QFETCH(int, reposicionesB);
        QFETCH(double, reponer);
        static int caso = 0;
        const QString ruta = qxtest::carpetaTemporal() + QStringLiteral("/stock_%1.db").arg(++caso);
        {
            qx::SqliteBackend b(opcionesArchivoStock(ruta));
            b.insertar("empresas", Json{{"id", EMPRESA_STOCK}}, false);
            b.insertar("productos",
                       Json{{"id", PRODUCTO_STOCK},
                            {"empresa_id", EMPRESA_STOCK},
                            {"nombre", "Agua"},
                            {"control_stock", true},
                            {"stock_actual", inicial}},
                       false);
        }
        std::atomic<int> fallos{0};
        std::unique_ptr<QThread> a(dispositivoStock(ruta, ventasA, unidad, 0, 0, fallos));
        std::unique_ptr<QThread> b(
            dispositivoStock(ruta, ventasB, unidad, reposicionesB, reponer, fallos));
        a->start();
        b->start();
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        QCOMPARE(fallos.load(), 0);

        qx::SqliteBackend b2(opcionesArchivoStock(ruta));
        const double esperado = inicial - (ventasA + ventasB) * unidad + reposicionesB * reponer;
        const Json fila = b2.seleccionar(qx::Query("productos").eq("id", PRODUCTO_STOCK));
        QCOMPARE(fila.at(0).at("stock_actual").get<double>(), esperado);
        // The movements, in the order they were written, chain from the first stock to the
        // last: each starts where the one before ended.
        Json movs =
            b2.seleccionar(qx::Query("stock_movimientos").eq("producto_id", PRODUCTO_STOCK));
        QCOMPARE(int(movs.size()), ventasA + ventasB + reposicionesB);
        double actual = inicial;
        for (const Json &m : movs) {
            const double antes = m.at("stock_antes").get<double>();
            const double despues = m.at("stock_despues").get<double>();
            const double cantidad = m.at("cantidad").get<double>();
            const bool venta = m.at("tipo").get<std::string>() == "venta";
            QCOMPARE(antes, actual);
            QCOMPARE(despues - antes, venta ? -cantidad : cantidad);
            actual = despues;
        }
        QCOMPARE(actual, esperado);
    }
};

QTEST_GUILESS_MAIN(TestSqliteStockConcurrente)
#include "test_sqlite_stock_concurrente.moc"
