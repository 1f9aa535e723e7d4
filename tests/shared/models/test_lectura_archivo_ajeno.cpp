// A data file another program wrote: values its columns' types cannot hold, put in with
// plain SQL, are never read as other numbers. A number its column cannot hold is refused
// with the engine's error naming the column (the till's counters); a text where a number
// belongs is handed over as read and the row's reader refuses that row alone; a catalogue
// page keeps its other products, the damaged value empty, as many rows as its count says.

#include "core/backend/backend_error.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_db.h"
#include "shared/models/caja_state.h"
#include "shared/models/producto.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

#include <memory>

using qx::Json;

namespace {

const std::string kEmpresaAjena = "00000000-0000-4000-8000-0000000000e1";

// The program's schema in a file of the test's folder.
qx::SqliteBackendOptions opcionesArchivoAjeno(const std::string &ruta) {
    qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
    o.rutaBaseDatos = ruta;
    return o;
}

}  // namespace

class TestLecturaArchivoAjeno : public QObject {
    Q_OBJECT

    std::string ruta_;

private Q_SLOTS:
    void init() {
        ruta_ = (qxtest::carpetaTemporal() + "/ajeno.db").toStdString();
        qx::SqliteBackend b(opcionesArchivoAjeno(ruta_));
        b.insertar("empresas", {{"id", kEmpresaAjena}, {"nombre", "Bar Ajeno"}}, false);
        b.insertar("cajas", {{"empresa_id", kEmpresaAjena}, {"abierta", true}}, false);
        Json productos = Json::array();
        for (int i = 1; i <= 3; ++i)
            productos.push_back({{"id", "00000000-0000-4000-8000-00000000000" + std::to_string(i)},
                                 {"empresa_id", kEmpresaAjena},
                                 {"nombre", "Producto " + std::to_string(i)},
                                 {"stock_actual", 4}});
        b.insertar("productos", productos, false);
    }

    // `escritura` is plain SQL run on the file by "another program"; the row is then read
    // as the till and the catalogue read it.
    void valoresFueraDeSuTipo_data() {
        QTest::addColumn<QString>("escritura");
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("codigo");  // of the refused read of the row
        QTest::addColumn<QString>("columna");
        QTest::newRow("1e10 en num_tickets") << "UPDATE cajas SET num_tickets = 1e10"
                                             << "cajas"
                                             << "22003"
                                             << "num_tickets";
        QTest::newRow("total_ventas infinito") << "UPDATE cajas SET total_ventas = 9e999"
                                               << "cajas"
                                               << "22003"
                                               << "total_ventas";
        // A text is handed over as read; the product's reader refuses that row, naming its
        // field.
        QTest::newRow("texto en stock_actual")
            << "UPDATE productos SET stock_actual = 'muchos' WHERE nombre = 'Producto 2'"
            << "productos"
            << "fila rechazada"
            << "stockActual";
    }
    void valoresFueraDeSuTipo() {
        QFETCH(QString, escritura);
        QFETCH(QString, tabla);
        QFETCH(QString, codigo);
        QFETCH(QString, columna);
        {
            qx::sqlite::BaseDatos otro(ruta_);
            otro.ejecutar(escritura.toStdString());
        }
        qx::SqliteBackend b(opcionesArchivoAjeno(ruta_));
        // The whole row read: the engine's error, naming the column; nothing wrapped.
        QString error, detalle;
        try {
            qx::Query q(tabla.toStdString());
            q.eq("empresa_id", kEmpresaAjena);
            const Json filas = qxtest::esperar(b.select(q));
            if (tabla == "cajas") {
                const qx::CajaState c = qx::CajaState::fromRow(filas.at(0));
                error =
                    QStringLiteral("leído: %1 tickets, %2 €").arg(c.numTickets).arg(c.totalVentas);
            } else {
                QCOMPARE(filas.size(), size_t(3));
                for (const Json &f : filas) (void)qx::Producto::fromRow(f);
                error = QStringLiteral("leídas %1 filas").arg(filas.size());
            }
        } catch (const qx::BackendError &e) {
            error = QString::fromStdString(e.code());
            detalle = QString::fromUtf8(e.what());
        } catch (const qx::ErrorTipo &e) {
            error = QStringLiteral("fila rechazada");
            detalle = QStringLiteral("«%1»: %2")
                          .arg(QString::fromStdString(e.clave()), QString::fromUtf8(e.what()));
        }
        QCOMPARE(error, codigo);
        QVERIFY2(detalle.contains("«" + columna + "»"), qPrintable(detalle));
        QVERIFY2(!detalle.contains("inf") && !detalle.contains("2147483648"), qPrintable(detalle));
        // The catalogue's page: every product, in its place, the damaged value empty.
        const Json pagina =
            qxtest::esperar(b.rpc("pagina_catalogo", {{"p_empresa_id", kEmpresaAjena}}));
        QCOMPARE(pagina.at("cantidad").get<int>(), 3);
        const Json &filas = pagina.at("filas");
        const std::vector<qx::Producto> productos = qx::Producto::fromRows(filas);
        QCOMPARE(productos.size(), size_t(3));
        for (size_t i = 0; i < productos.size(); ++i) {
            QCOMPARE(QString::fromStdString(productos[i].nombre),
                     QStringLiteral("Producto %1").arg(i + 1));
            const bool danado = tabla == "productos" && i == 1;
            const Json esperado = danado ? Json() : Json(4.0);
            QVERIFY2(filas.at(i).at("stock_actual") == esperado, filas.at(i).dump().c_str());
        }
    }
};

QTEST_GUILESS_MAIN(TestLecturaArchivoAjeno)
#include "test_lectura_archivo_ajeno.moc"
