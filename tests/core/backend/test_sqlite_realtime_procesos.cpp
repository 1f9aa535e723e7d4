// Realtime between two processes sharing one database file: the other process is the
// small helper program built beside this test.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "support/soporte.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

using qx::Json;
using qx::RowChange;

namespace {

// The insert commands sent later leave out estado, so the "pendiente" they expect back can only
// come from this default. The foreign key means the empresas row has to exist before any order
// row.
const char *ddlSqliteRealtimeProcesos = R"(
CREATE TABLE empresas (id uuid PRIMARY KEY, nombre text);
CREATE TABLE cocina_pedidos (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  mesa text,
  estado text DEFAULT 'pendiente'
);
)";
// Serves as the parent row's id, the stream and change filter value, and the suffix of the channel
// names.
const char *E1SqliteRealtimeProcesos = "11111111-1111-4111-8111-111111111111";

}  // namespace

// The slots run in declaration order and share one backend and one helper. The helper answers each
// command with one line, so every test must read all its answers, or the next test would take a
// stale "hecho" for its own.
class TestSqliteRealtimeProcesos : public QObject {
    Q_OBJECT

    QString carpeta_;
    std::unique_ptr<qx::SqliteBackend> backend_;
    QProcess otro_;

    // Sends one command to the helper and waits for its answer line.
    QByteArray ordenar(const QByteArray &linea) {
        // Blocks without running this thread's event loop, so it suits commands whose effect here
        // need not be awaited. No earlier answer may be left unread.
        otro_.write(linea + "\n");
        // Buffered data is checked first because waitForReadyRead only reports new data.
        if (!otro_.canReadLine() && !otro_.waitForReadyRead(5000)) return "sin respuesta";
        // An answer may arrive in pieces; keep reading until the newline, or give up after one
        // second of silence.
        while (!otro_.canReadLine() && otro_.waitForReadyRead(1000)) {
        }
        return otro_.readLine().trimmed();
    }

private Q_SLOTS:
    void initTestCase() {
        carpeta_ = qxtest::carpetaTemporal();
        QFile esquema(carpeta_ + "/esquema.sql");
        QVERIFY(esquema.open(QIODevice::WriteOnly));
        esquema.write(ddlSqliteRealtimeProcesos);
        // Closing flushes the schema to disk before the backend and the helper open it by path.
        esquema.close();
        const QString baseDatos = carpeta_ + "/quexal.db";

        qx::SqliteBackendOptions o;
        o.rutaBaseDatos = baseDatos.toStdString();
        o.rutaEsquema = esquema.fileName().toStdString();
        o.carpetaDatos = carpeta_.toStdString();
        backend_ = std::make_unique<qx::SqliteBackend>(o);
        // Done before the helper starts, so it finds the parent row its inserts refer to.
        qxtest::esperar(
            backend_->insert("empresas", {{"id", E1SqliteRealtimeProcesos}, {"nombre", "Bar"}}));

        otro_.setProgram(QStringLiteral(QX_AYUDANTE_TIEMPO_REAL));
        otro_.setArguments({baseDatos, esquema.fileName()});
        // Only stdout carries the answers; the helper's stderr goes straight to the test's own
        // output.
        otro_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        otro_.start();
        QVERIFY2(otro_.waitForStarted(5000), qPrintable(otro_.errorString()));
        QVERIFY(otro_.waitForReadyRead(10000));
        QCOMPARE(otro_.readLine().trimmed(), QByteArray("listo"));
    }

    // The helper ends on "fin" with exit 0: a crash, a sanitizer's report or an exit
    // code of its own (on the way or at its end) fails the test, as does a helper that
    // does not end.
    void cleanupTestCase() {
        backend_.reset();
        if (otro_.state() != QProcess::NotRunning) {
            otro_.write("fin\n");
            if (!otro_.waitForFinished(60000)) {
                otro_.kill();
                otro_.waitForFinished();
                QFAIL("el ayudante no terminó tras «fin»");
            }
        }
        // Checked first because exitCode is only meaningful after a normal exit.
        QCOMPARE(otro_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(otro_.exitCode(), 0);
    }

    void filaDelOtroProcesoLlega() {
        qx::StreamSpec spec;
        spec.table = "cocina_pedidos";
        spec.eqColumn = "empresa_id";
        spec.eqValue = E1SqliteRealtimeProcesos;
        spec.order = qx::OrderBy{"mesa", true, std::nullopt};
        auto flujo = backend_->stream(spec);
        // The placeholder tells "nothing delivered yet" from "delivered an empty result": the wait
        // for an empty list below passes only once the first snapshot has come.
        QStringList lista{"<nada>"};
        connect(flujo.get(), &qx::RowStream::datos, this, [&](const Json &filas) {
            // Each delivery replaces the whole list, so rows do not pile up across snapshots.
            lista.clear();
            for (const auto &f : filas)
                lista << QString::fromStdString(f["mesa"].get<std::string>());
        });
        QStringList cambios;
        auto canal = backend_->channel("cocina_" + std::string(E1SqliteRealtimeProcesos));
        canal->onPostgresChanges({"cocina_pedidos",
                                  {qx::ChangeType::Insert},
                                  std::string("empresa_id"),
                                  E1SqliteRealtimeProcesos},
                                 [&](const RowChange &c) {
                                     cambios << QString::fromStdString(
                                         c.newRecord["mesa"].get<std::string>() + " " +
                                         c.newRecord["estado"].get<std::string>());
                                 });
        qxtest::esperar(canal->subscribe());
        QTRY_COMPARE(lista, QStringList());

        for (int i = 1; i <= 3; ++i) {
            const std::string mesa = "mesa " + std::to_string(i);
            const Json fila = {
                {"id", qx::nuevoUuid()}, {"empresa_id", E1SqliteRealtimeProcesos}, {"mesa", mesa}};
            // Written directly rather than through ordenar, because the QTRY wait below runs the
            // event loop that the stream and channel callbacks may need.
            otro_.write("insertar cocina_pedidos " + QByteArray::fromStdString(fila.dump()) + "\n");
            // Both routes must deliver the row: for i = 2, lista needs "mesa 2" and cambios needs
            // "mesa 2 pendiente".
            QTRY_VERIFY_WITH_TIMEOUT(
                lista.contains(QString::fromStdString(mesa)) &&
                    cambios.contains(QString::fromStdString(mesa + " pendiente")),
                30000);
            QTRY_VERIFY(otro_.canReadLine());
            QCOMPARE(otro_.readLine().trimmed(), QByteArray("hecho"));
        }
        // An exact comparison, so a duplicate, an extra row or a wrong order in the stream fails
        // here.
        QCOMPARE(lista, (QStringList{"mesa 1", "mesa 2", "mesa 3"}));
    }

    void difusionDelOtroProcesoLlega() {
        auto canal = backend_->channel("taller_tickets_" + std::string(E1SqliteRealtimeProcesos));
        QList<Json> recibidos;
        canal->onBroadcast("reimprimir", [&](const Json &p) { recibidos << p; });
        qxtest::esperar(canal->subscribe());
        // The helper's own channel of another name: not for us.
        QCOMPARE(ordenar("difundir otro_canal reimprimir {\"n\":0}"), QByteArray("hecho"));

        // The "ñ" checks that non-ASCII text survives the trip through both processes.
        const Json carga = {{"ticket_id", "t-1"}, {"copias", 2}, {"nota", "Señal de pago"}};
        otro_.write("difundir taller_tickets_" + QByteArray(E1SqliteRealtimeProcesos) +
                    " reimprimir " + QByteArray::fromStdString(carga.dump()) + "\n");
        QTRY_COMPARE_WITH_TIMEOUT(recibidos.size(), 1, 30000);
        // Had the message for otro_canal leaked in first, this entry would be {"n":0} and the
        // comparison would fail.
        QCOMPARE(recibidos[0].dump(), carga.dump());
        QTRY_VERIFY(otro_.canReadLine());
        QCOMPARE(otro_.readLine().trimmed(), QByteArray("hecho"));
        // Leaves 100 ms for a late duplicate to arrive before the count is checked again.
        qxtest::procesarEventos(100);
        QCOMPARE(recibidos.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSqliteRealtimeProcesos)
#include "test_sqlite_realtime_procesos.moc"
