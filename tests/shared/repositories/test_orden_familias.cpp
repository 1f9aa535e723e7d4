// The family list's order, as every screen receives it: highest `orden` first, a family
// without order counting as 0, whatever order the rows were written in.

#include "core/backend/sqlite/sqlite_backend.h"
#include "shared/repositories/familia_repository.h"
#include "shared/repositories/producto_repository.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

#include <cstdio>

using qx::Json;

namespace {

// The number is padded to twelve digits, so 3 ends in 000000000003; the 36 characters and the
// terminator fit in `id`.
std::string uuidDeOrden(int n) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    return id;
}

}  // namespace

class TestOrdenFamilias : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void orden_data() {
        QTest::addColumn<QStringList>("filas");  // name:order ("-" for no order), as written
        QTest::addColumn<QStringList>("lista");
        QTest::newRow("al revés") << QStringList{"A:1", "B:2", "C:3"} << QStringList{"C", "B", "A"};
        // Numeric order gives 20, 10, 5; comparing the orders as text would put Tapas first, and
        // sorting by name would put Tapas second.
        QTest::newRow("desordenadas") << QStringList{"Tapas:5", "Cafés:20", "Vinos:10"}
                                      << QStringList{"Cafés", "Vinos", "Tapas"};
        QTest::newRow("negativas")
            << QStringList{"X:-1", "Y:0", "Z:-5"} << QStringList{"Y", "X", "Z"};
        // Sin belongs between 1 and -1 only if its missing order counts as 0; ranked below every
        // number it would come last.
        QTest::newRow("sin orden es cero")
            << QStringList{"Sin:-", "Uno:1", "Menos:-1"} << QStringList{"Uno", "Sin", "Menos"};
    }
    void orden() {
        QFETCH(QStringList, filas);
        QFETCH(QStringList, lista);
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const std::string empresa = "aaaaaaaa-0000-4000-8000-00000000000a";
        b.insertar("empresas", Json{{"id", empresa}}, false);
        int n = 0;
        for (const QString &f : filas) {
            const QStringList partes = f.split(':');
            // The pre-increment gives ids from 1 up in the order written, distinct within a row of
            // data.
            Json fila{{"id", uuidDeOrden(++n)},
                      {"empresa_id", empresa},
                      {"nombre", partes[0].toStdString()}};
            // For "-" the key is left out altogether, so the row is inserted without an order
            // rather than with 0.
            if (partes[1] != "-") fila["orden"] = partes[1].toInt();
            b.insertar("familias", fila, false);
        }
        auto flujo = qx::FamiliaRepository(b, empresa).streamFamilias();
        // Runs the event loop until the stream holds a list; on timeout the test ends here, before
        // the dereference below.
        QTRY_VERIFY(flujo->estado.value().valor.has_value());
        QStringList nombres;
        for (const qx::Familia &f : *flujo->estado.value().valor)
            nombres << QString::fromStdString(f.nombre);
        QCOMPARE(nombres, lista);
    }
};

QTEST_GUILESS_MAIN(TestOrdenFamilias)
#include "test_orden_familias.moc"
