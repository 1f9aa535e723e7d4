/*
 * Checks the error log and the operations log against an embedded SQLite backend: the exact rows
 * they write, and that their failures never reach the caller. LogService calls are awaited, while
 * OplogService::registrar only starts its insert, so tests run the event loop before they read the
 * table. Each test has its own backend and inserts the company first, because a log row for an
 * unknown company is refused. Faults armed on the backend by table name play the lost network and
 * the lost answer, and its call counter shows how many reads a lookup by ids takes.
 */
#include "shared/services/log_service.h"
#include "shared/services/oplog_service.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

#include <set>

using qx::Json;

namespace {

// The entry has no level: it comes from calling error or warning, so the same entry serves both.
qx::EntradaLog entrada(const std::string &empresa) {
    qx::EntradaLog e;
    e.contexto = "facturacion";
    e.detalle = "Fallo de red";
    e.empresaId = empresa;
    e.mensaje = "Intento 1/3 fallido en documentos/d1";
    e.operacion = "escritura_intento_1";
    e.registroId = "d1";
    e.tabla = "documentos";
    return e;
}

// The company id is a parameter so that a test can also pass one the backend refuses.
qx::EntradaOplog guardarMesa(const std::string &empresa) {
    qx::EntradaOplog e;
    e.datosExtra = Json{{"mesa", 4}, {"total", 20.0}};
    e.empresaId = empresa;
    e.operacion = "guardar";
    e.registroId = "4_interior";
    e.tabla = "cocina_mesas";
    return e;
}

}  // namespace

class TestLogService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filaDelRegistroDeErrores_data() {
        QTest::addColumn<bool>("esError");
        QTest::newRow("error") << true;
        QTest::newRow("warning") << false;
    }
    void filaDelRegistroDeErrores() {
        QFETCH(bool, esError);
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const std::string empresa = qx::nuevoUuid();
        // Without this row the log insert would be refused, and since that failure is swallowed
        // the test would only notice a missing row.
        qxtest::esperar(b.insert("empresas", Json{{"id", empresa}}));
        if (esError)
            qxtest::esperar(qx::LogService::error(b, entrada(empresa)));
        else
            qxtest::esperar(qx::LogService::warning(b, entrada(empresa)));
        // Names the columns so that generated ones, such as the id, stay out and the whole row can
        // be compared at once.
        const Json f = qxtest::esperar(b.single(qx::Query(
            "logs_errores",
            "empresa_id, nivel, contexto, operacion, tabla, registro_id, mensaje, detalle")));
        const Json esperada{{"empresa_id", empresa},
                            {"nivel", esError ? "error" : "warning"},
                            {"contexto", "facturacion"},
                            {"operacion", "escritura_intento_1"},
                            {"tabla", "documentos"},
                            {"registro_id", "d1"},
                            {"mensaje", "Intento 1/3 fallido en documentos/d1"},
                            {"detalle", "Fallo de red"}};
        // Prints the row read back when the comparison fails.
        QVERIFY2(f == esperada, f.dump().c_str());
    }

    // A refused or unreachable log completes without error and is never written later.
    void fallosDelRegistroSeTragan_data() {
        QTest::addColumn<int>("caso");
        QTest::newRow("sin red") << 0;
        QTest::newRow("fila rechazada (empresa inexistente)") << 1;
        QTest::newRow("respuesta perdida") << 2;
    }
    void fallosDelRegistroSeTragan() {
        QFETCH(int, caso);
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const std::string empresa = qx::nuevoUuid();
        qxtest::esperar(b.insert("empresas", Json{{"id", empresa}}));
        qx::EntradaLog e = entrada(empresa);
        // One fault is armed but two entries are logged below, so the second shows that a failed
        // entry does not affect the next one.
        if (caso == 0)
            b.fallos().fallarSiguientes("logs_errores", 1);
        else if (caso == 1)
            e.empresaId = qx::nuevoUuid();
        else
            b.fallos().perderRespuestaTrasConfirmar("logs_errores", 1);
        qxtest::esperar(qx::LogService::error(b, e));
        qxtest::esperar(qx::LogService::warning(b, e));
        // Gives a late retry time to show itself before the rows are counted.
        qxtest::procesarEventos(20);
        const int filas = int(qxtest::esperar(b.select(qx::Query("logs_errores"))).size());
        // Network fault: the error entry is lost and the warning lands, 1 row. Unknown company:
        // both are refused, 0 rows. Lost answer: both are committed, 2 rows. A retry would give 2
        // rows in the first case, or 3 in the last if the insert were repeated under a new id.
        QCOMPARE(filas, caso == 2 ? 2 : (caso == 0 ? 1 : 0));
    }

    void filaDelRegistroDeOperaciones() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const std::string empresa = qx::nuevoUuid();
        qxtest::esperar(b.insert("empresas", Json{{"id", empresa}}));
        // No user is given, so usuario_id is expected as null; the service itself fills in the
        // device column with the operating system.
        qx::OplogService::registrar(
            b, {.datosExtra =
                    Json{{"numero", "T2025/0001"}, {"total", 12.5}, {"metodo_pago", "efectivo"}},
                .empresaId = empresa,
                .operacion = "cobrar",
                .registroId = "t1",
                .tabla = "tickets"});
        // registrar hands back nothing to wait for; the insert finishes while the event loop runs.
        qxtest::procesarEventos(20);
        const Json f = qxtest::esperar(b.single(qx::Query(
            "operaciones_log",
            "empresa_id, usuario_id, tabla, operacion, registro_id, datos_extra, dispositivo")));
        const Json esperada{
            {"empresa_id", empresa},
            {"usuario_id", nullptr},
            {"tabla", "tickets"},
            {"operacion", "cobrar"},
            {"registro_id", "t1"},
            {"datos_extra",
             Json{{"numero", "T2025/0001"}, {"total", 12.5}, {"metodo_pago", "efectivo"}}},
            {"dispositivo", qx::OplogService::sistemaOperativo()}};
        // datos_extra must come back as a JSON object with its numbers, not as text, for this
        // comparison to hold.
        QVERIFY2(f == esperada, f.dump().c_str());
    }

    // The ids with a line of the operation in the company's log, asked for more ids than
    // one read carries: every one found across the reads (of a hundred ids at most),
    // none of another operation, another company or without line.
    void registradosEnTandas() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const std::string empresa = qx::nuevoUuid(), otra = qx::nuevoUuid();
        qxtest::esperar(b.insert("empresas", Json{{"id", empresa}}));
        qxtest::esperar(b.insert("empresas", Json{{"id", otra}}));
        std::set<std::string> pedidos, esperados;
        Json filas = Json::array();
        for (int i = 0; i < 250; ++i) {
            const std::string id = qx::nuevoUuid();
            pedidos.insert(id);
            // Of every 50 ids, number 7 belongs to the other company, 8 has another operation and
            // 9 has no line. Over 250 ids that leaves out 15, so 235 are expected, spread over all
            // the reads.
            const bool ajena = i % 50 == 7, otraOperacion = i % 50 == 8, sinLinea = i % 50 == 9;
            if (!ajena && !otraOperacion && !sinLinea) esperados.insert(id);
            // The id stays among those asked for but gets no row.
            if (sinLinea) continue;
            filas.push_back(Json{{"empresa_id", ajena ? otra : empresa},
                                 {"operacion", otraOperacion ? "convertir" : "facturar_taller"},
                                 {"tabla", "documentos"},
                                 {"registro_id", id}});
        }
        qxtest::esperar(b.insert("operaciones_log", std::move(filas)));
        // The counter also includes the insert above, so only the difference measures the lookup.
        const int antes = b.fallos().llamadas("operaciones_log");
        const std::set<std::string> hay =
            qxtest::esperar(qx::OplogService::registrados(b, empresa, "facturar_taller", pedidos));
        QCOMPARE(hay.size(), esperados.size());
        QVERIFY(hay == esperados);
        // 250 ids in reads of at most 100 take three calls: 100, 100 and 50.
        QCOMPARE(b.fallos().llamadas("operaciones_log") - antes, 3);
    }

    // registrar returns before the insert is done, and its failure never reaches the caller.
    void registrarNoEsperaNiFalla() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const std::string empresa = qx::nuevoUuid();
        qxtest::esperar(b.insert("empresas", Json{{"id", empresa}}));
        // Holds the insert back long enough to see that registrar returned first. The delay is set
        // back to zero right after the call, so the read that follows overtakes the insert still
        // waiting.
        b.fallos().retrasar(std::chrono::milliseconds(50));
        qx::OplogService::registrar(b, guardarMesa(empresa));
        b.fallos().retrasar(std::chrono::milliseconds(0));
        QCOMPARE(int(qxtest::esperar(b.select(qx::Query("operaciones_log"))).size()), 0);
        // Well above the 50 ms delay, so the pending insert has landed before the second count.
        qxtest::procesarEventos(200);
        QCOMPARE(int(qxtest::esperar(b.select(qx::Query("operaciones_log"))).size()), 1);

        // Two different failures follow, a simulated network fault and a company id that is not
        // valid. The count staying at 1 shows that neither was written nor thrown.
        b.fallos().fallarSiguientes("operaciones_log", 1);
        qx::OplogService::registrar(b, guardarMesa(empresa));
        qx::OplogService::registrar(b, guardarMesa("no-es-un-id"));
        qxtest::procesarEventos(50);
        QCOMPARE(int(qxtest::esperar(b.select(qx::Query("operaciones_log"))).size()), 1);
    }
};

QTEST_GUILESS_MAIN(TestLogService)
#include "test_log_service.moc"
