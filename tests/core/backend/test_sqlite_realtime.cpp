/*
 * Exercises the live side of the SQLite backend: streams that emit a table's rows again after a
 * change, and channels that deliver row changes and broadcasts. A write leaves an entry in the log
 * table _qx_cambios and a broadcast one in _qx_difusion; a look at the log, made by the backend's
 * own polling or by sondear(), turns new entries into lists and handler calls. Tests inside one
 * instance mostly use ":memory:", while those about delivery between instances open two backends
 * on one file. To get several changes into one look, a test writes without turning the event loop
 * and then calls sondear(); elsewhere it waits with the QTRY_ macros. Entries are pruned by age,
 * and the last tests cover that pruning and a reader that slept through it.
 */
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <memory>

using namespace std::chrono_literals;
using qx::ChangeType;
using qx::ChannelStatus;
using qx::Json;
using qx::Query;
using qx::RowChange;
using qx::SqliteBackend;

namespace {

// E1Realtime is the company the filtered streams and channels ask for. E2Realtime owns the rows
// that must stay out of them, or that move in and out when empresa_id is updated.
const char *E1Realtime = "11111111-1111-4111-8111-111111111111";
const char *E2Realtime = "22222222-2222-4222-8222-222222222222";
// Fixed ids for the rows a test updates, deletes or looks for by id later on; rows that are just
// there to be counted or listed take a random one.
const char *A = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa";
const char *B = "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb";

// Written with PostgreSQL types and casts, which the backend has to take as they are. pedidos has
// 8 columns, the number the tests expect in a whole record, and its empresa_id refers to empresas,
// so the companies have to be stored first.
const std::string ddlSqliteRealtime = R"(
CREATE TABLE empresas (id uuid PRIMARY KEY, nombre text);
CREATE TABLE pedidos (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  mesa text,
  orden integer,
  total double precision,
  pagado boolean DEFAULT false,
  lineas jsonb DEFAULT '[]'::jsonb,
  creado timestamptz
);
)";

QString qSqliteRealtime(const std::string &s) { return QString::fromStdString(s); }

// The polling interval keeps its default here, so an instance opened this way finds changes by
// itself as soon as the event loop turns for long enough. Use abrirDormido() where the test has to
// decide the moment of the look.
std::unique_ptr<SqliteBackend>
abrirSqliteRealtime(const std::string &ruta, const std::string &esquema = ddlSqliteRealtime,
                    const QString &carpeta = qxtest::carpetaTemporal()) {
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = ruta;
    o.esquemaDdl = esquema;
    o.carpetaDatos = carpeta.toStdString();
    return std::make_unique<SqliteBackend>(o);
}

std::unique_ptr<SqliteBackend> abrirDormido(const std::string &ruta) {
    // An instance that looks at the file only when told to (sondear()).
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = ruta;
    o.esquemaDdl = ddlSqliteRealtime;
    o.carpetaDatos = qxtest::carpetaTemporal().toStdString();
    // Far longer than a test lasts, so no look of its own can come between the writes and the
    // sondear() that is meant to see them together.
    o.intervaloSondeo = std::chrono::hours(1);
    return std::make_unique<SqliteBackend>(o);
}

// While it lives, the connections opened in this process count their flushes to disk
// (xSync on the database, its journal or its WAL): the default file system of SQLite, each
// file's methods swapped for a copy whose xSync counts and goes on to the original.
class SincroniasContadas {
public:
    // SQLite finds a VFS by name, hence the new name on the copy. The final 1 makes it the
    // default, which affects connections opened from now on; one already open keeps the VFS it
    // had. base_ is set first because abrir() hands the real opening on to it.
    SincroniasContadas() {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "qx_sincronias_contadas";
        vfs_.xOpen = &SincroniasContadas::abrir;
        sqlite3_vfs_register(&vfs_, 1);
    }
    // The original becomes the default again before the copy goes, as SQLite would otherwise pick
    // a new default by itself. vfs_ and copias_ are static, so a connection still open can go on
    // using them.
    ~SincroniasContadas() {
        sqlite3_vfs_register(base_, 1);
        sqlite3_vfs_unregister(&vfs_);
    }
    // A running total for the process that is not set back to zero, so a test notes it before a
    // step and compares afterwards.
    static int cuantas() { return sincronias_.load(); }

private:
    // With the copy as first member, the address in a file's pMethods is also the address of the
    // whole Metodos. That is how the counting xSync gets from the file it is given to the original
    // methods without any table lookup.
    struct Metodos {
        sqlite3_io_methods copia;  // first: a file's pMethods points here
        const sqlite3_io_methods *original;
    };
    static int abrir(sqlite3_vfs *, sqlite3_filename nombre, sqlite3_file *archivo, int flags,
                     int *salida) {
        // The original xOpen gets base_, its own VFS, and not the copy SQLite called. The file
        // object has room enough because the copy took over the original's szOsFile.
        const int rc = base_->xOpen(base_, nombre, archivo, flags, salida);
        // A null pMethods means there is no open file whose methods could be swapped, so the
        // result goes back untouched.
        if (rc != SQLITE_OK || !archivo->pMethods) return rc;
        // One copy per kind of file, kept (by value: a map's nodes stay put) for the
        // process's life, as files opened through it may outlive this object.
        auto [it, nueva] =
            copias_.try_emplace(archivo->pMethods, Metodos{*archivo->pMethods, archivo->pMethods});
        // The stored copy starts with the original xSync, and just the first file of its kind
        // replaces it; later ones share the entry. The lambda captures nothing, as SQLite needs a
        // plain function pointer, and reaches the counter because it is static.
        if (nueva)
            it->second.copia.xSync = [](sqlite3_file *f, int opciones) {
                // Counted before the flush runs, so one that fails counts too. The counter is
                // atomic so that a flush on another thread is not lost from the total.
                ++sincronias_;
                return reinterpret_cast<const Metodos *>(f->pMethods)->original->xSync(f, opciones);
            };
        archivo->pMethods = &it->second.copia;
        return rc;
    }
    static inline sqlite3_vfs *base_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline std::map<const sqlite3_io_methods *, Metodos> copias_;
    static inline std::atomic<int> sincronias_{0};
};

// Two backends can share data through a file, while each connection to ":memory:" would have a
// database of its own.
std::string archivoNuevo() { return (qxtest::carpetaTemporal() + "/quexal.db").toStdString(); }

// The one value `sql` reads on `b`'s connection: a count, a setting.
long long unValor(SqliteBackend &b, const char *sql) {
    auto s = b.baseDatos().preparar(sql);
    s.paso();
    return s.entero(0);
}

// Goes before the first insert into pedidos, whose empresa_id refers to these rows. Two instances
// on one file need it once, since they see the same table.
void sembrarEmpresas(SqliteBackend &b) {
    qxtest::esperar(b.insert("empresas", Json::array({{{"id", E1Realtime}, {"nombre", "Uno"}},
                                                      {{"id", E2Realtime}, {"nombre", "Dos"}}})));
}

// The columns left out get what the DDL gives them: pagado false, lineas an empty list, total and
// creado null.
Json pedidoSqliteRealtime(const std::string &id, const std::string &empresa,
                          const std::string &mesa, int orden) {
    return {{"id", id}, {"empresa_id", empresa}, {"mesa", mesa}, {"orden", orden}};
}

// The orders of the first company, as the screens stream them.
qx::StreamSpec pedidosDeE1Realtime() {
    // No order is set. The tests that use the spec as it stands expect the rows in the order they
    // were inserted; the others set spec.order afterwards.
    qx::StreamSpec spec;
    spec.table = "pedidos";
    spec.eqColumn = "empresa_id";
    spec.eqValue = E1Realtime;
    return spec;
}

// What a stream emitted, as lists of table names ("mesa" column) in order.
struct Registro {
    // One entry per emission, so its size tells how many lists came, and a test can show that
    // nothing was sent by comparing sizes.
    std::vector<QStringList> listas;
    std::vector<qx::BackendError> errores;

    // The stream is both sender and context, so the connections end with it. The lambdas hold a
    // pointer to this Registro, which therefore must not move or go away while the stream can
    // still emit. A row without a mesa key, such as one of empresas, is listed as "?"; a key
    // holding null would throw on conversion to a string.
    void escuchar(qx::RowStream *s) {
        QObject::connect(s, &qx::RowStream::datos, s, [this](const Json &filas) {
            QStringList l;
            for (const auto &f : filas)
                l << QString::fromStdString(f.value("mesa", std::string("?")));
            listas.push_back(l);
        });
        QObject::connect(s, &qx::RowStream::error, s,
                         [this](const qx::BackendError &e) { errores.push_back(e); });
    }
    // The marker tells "no list yet" from "an empty list came", so waiting for an empty list
    // cannot succeed before something was emitted.
    QStringList ultima() const { return listas.empty() ? QStringList{"<nada>"} : listas.back(); }
};

QString describir(const RowChange &c) {
    const char *tipo = c.type == ChangeType::Insert   ? "I"
                       : c.type == ChangeType::Update ? "U"
                                                      : "D";
    const Json &fila = c.type == ChangeType::Delete ? c.oldRecord : c.newRecord;
    return QStringLiteral("%1 %2 %3")
        .arg(tipo, QString::fromStdString(c.table),
             QString::fromStdString(fila.value("mesa", std::string("?"))));
}

}  // namespace

// There is no init() here: each test opens the instances it needs. A slot whose name ends in _data
// supplies the rows for the test of the same name, which then runs once per row.
class TestSqliteRealtime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void flujoEmiteListaInicialYTrasCadaCambio() {
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        qxtest::esperar(
            b->insert("pedidos",
                      Json::array({pedidoSqliteRealtime(A, E1Realtime, "m2", 2),
                                   pedidoSqliteRealtime(B, E1Realtime, "m1", 1),
                                   pedidoSqliteRealtime(qx::nuevoUuid(), E2Realtime, "otra", 0)})));
        qx::StreamSpec spec = pedidosDeE1Realtime();
        // Column, ascending, and where nulls go; nullopt leaves that to the default. The rows are
        // inserted as m2, m1, so the expected m1, m2 shows that the sorting by orden took place.
        spec.order = qx::OrderBy{"orden", true, std::nullopt};
        auto flujo = b->stream(spec);
        Registro r;
        r.escuchar(flujo.get());  // connected after stream(): the first list must still come
        QTRY_COMPARE(r.listas.size(), size_t(1));
        QCOMPARE(r.ultima(), (QStringList{"m1", "m2"}));

        qxtest::esperar(
            b->insert("pedidos", pedidoSqliteRealtime(qx::nuevoUuid(), E1Realtime, "m0", 0)));
        QTRY_COMPARE(r.ultima(), (QStringList{"m0", "m1", "m2"}));

        // The orders become m2 = -1, m0 = 0 and m1 = 1, so the changed row has to move from the
        // end of the list to its front.
        qxtest::esperar(b->update(Query("pedidos").eq("id", A), {{"orden", -1}}));
        QTRY_COMPARE(r.ultima(), (QStringList{"m2", "m0", "m1"}));

        // A row that leaves the filtered set disappears from the list.
        qxtest::esperar(b->update(Query("pedidos").eq("id", B), {{"empresa_id", E2Realtime}}));
        QTRY_COMPARE(r.ultima(), (QStringList{"m2", "m0"}));

        qxtest::esperar(b->remove(Query("pedidos").eq("mesa", "m0")));
        QTRY_COMPARE(r.ultima(), (QStringList{"m2"}));

        // Changes to other companies' rows do not disturb this list.
        const size_t antes = r.listas.size();
        qxtest::esperar(
            b->insert("pedidos", pedidoSqliteRealtime(qx::nuevoUuid(), E2Realtime, "ajena", 9)));
        // This touches three rows: "otra", "ajena" and m1, which moved to this company above. m1
        // was once in the list, yet a change to it must not emit again now that it is outside
        // before and after the update.
        qxtest::esperar(b->update(Query("pedidos").eq("empresa_id", E2Realtime), {{"total", 3.5}}));
        // There is no event to wait for when nothing should happen. Turning the loop for 150 ms
        // gives the polling time to emit a list that should not come.
        qxtest::procesarEventos(150);
        QCOMPARE(r.listas.size(), antes);
        QVERIFY(r.errores.empty());
    }

    void flujoDescendenteYSinFiltro() {
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        qx::StreamSpec spec;
        spec.table = "pedidos";
        // false asks for descending order. With no eqColumn the rows of both companies count, so
        // "c" from the second comes before "b" from the first.
        spec.order = qx::OrderBy{"mesa", false, std::nullopt};
        auto flujo = b->stream(spec);
        Registro r;
        r.escuchar(flujo.get());
        QTRY_COMPARE(r.listas.size(), size_t(1));
        // An empty table still emits its first list, with no rows in it; a listener can tell that
        // it was read.
        QCOMPARE(r.ultima(), QStringList());
        qxtest::esperar(
            b->insert("pedidos", Json::array({pedidoSqliteRealtime(A, E1Realtime, "b", 1),
                                              pedidoSqliteRealtime(B, E2Realtime, "c", 2)})));
        QTRY_COMPARE(r.ultima(), (QStringList{"c", "b"}));
    }

    void flujoDeTablaDesconocidaDaError() {
        auto b = abrirSqliteRealtime(":memory:");
        qx::StreamSpec spec;
        spec.table = "no_existe";
        // stream() itself returns normally for a table that does not exist. The failure comes
        // later through the error signal, which is why the listener connected afterwards still
        // gets it, and no list is emitted.
        auto flujo = b->stream(spec);
        Registro r;
        r.escuchar(flujo.get());
        QTRY_COMPARE(r.errores.size(), size_t(1));
        QCOMPARE(r.errores[0].code(), std::string(qx::codigos::tablaDesconocida));
        QVERIFY(r.listas.empty());
    }

    // Several changes seen in one look give one new list, not one per change.
    void variosCambiosUnaSolaLista() {
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        qx::StreamSpec spec;
        spec.table = "pedidos";
        spec.order = qx::OrderBy{"orden", true, std::nullopt};
        auto flujo = b->stream(spec);
        qx::StreamSpec otra;
        otra.table = "empresas";
        auto flujoEmpresas = b->stream(otra);
        Registro r, re;
        r.escuchar(flujo.get());
        re.escuchar(flujoEmpresas.get());
        QTRY_COMPARE(r.listas.size(), size_t(1));
        QTRY_COMPARE(re.listas.size(), size_t(1));

        // Written without returning to the event loop in between.
        for (int i = 0; i < 5; ++i)
            b->baseDatos().ejecutar(
                "INSERT INTO pedidos (id, empresa_id, mesa, orden) VALUES (?, ?, ?, ?)",
                {qx::nuevoUuid(), std::string(E1Realtime), "m" + std::to_string(i),
                 static_cast<long long>(i)});
        // The rows went in through plain SQL, so it is the table's triggers that logged them. This
        // look finds the five entries together and emits before it returns: the number of lists
        // goes from 1 to 2 with no turn of the event loop.
        b->sondear();
        QCOMPARE(r.listas.size(), size_t(2));
        QCOMPARE(r.ultima(), (QStringList{"m0", "m1", "m2", "m3", "m4"}));
        // Lets the instance's own polling run over the same log; entries already read must not
        // give a third list.
        qxtest::procesarEventos(100);
        QCOMPARE(r.listas.size(), size_t(2));
        QCOMPARE(re.listas.size(), size_t(1));  // its table did not change
    }

    void flujoDestruidoEnCualquierMomento() {
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        qx::StreamSpec spec;
        spec.table = "pedidos";
        {
            // Gone before its first list was sent.
            auto efimero = b->stream(spec);
        }
        // One that destroys itself from its own signal, next to one that keeps going.
        std::unique_ptr<qx::RowStream> suicida = b->stream(spec);
        // Shares the table with the stream that will destroy itself, so a delivery loop that lost
        // its place when a stream vanished would show up here as a missing list.
        auto superviviente = b->stream(spec);
        int vistosSuicida = 0;
        // The first emission is the initial list and the second follows the insert of "x". On the
        // second, reset() deletes the sender while its signal is still being emitted, so the
        // backend may not touch that stream again after the emission returns.
        QObject::connect(suicida.get(), &qx::RowStream::datos, [&](const Json &) {
            ++vistosSuicida;
            if (vistosSuicida == 2) suicida.reset();
        });
        Registro r;
        r.escuchar(superviviente.get());
        QTRY_COMPARE(r.listas.size(), size_t(1));
        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(A, E1Realtime, "x", 1)));
        QTRY_COMPARE(r.listas.size(), size_t(2));
        QVERIFY(!suicida);
        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(B, E1Realtime, "y", 2)));
        QTRY_COMPARE(r.listas.size(), size_t(3));
        // The insert of "y" gave the surviving stream its third list and added nothing here, so
        // the destroyed stream is out of the delivery.
        QCOMPARE(vistosSuicida, 2);

        // A stream and a channel may outlive their backend.
        auto canal = b->channel("c");
        qxtest::esperar(canal->subscribe());
        // The backend goes first on purpose. It closes the channel as it goes, and the stream
        // destroyed next must not reach back into it.
        b.reset();
        QCOMPARE(canal->status(), ChannelStatus::Closed);
        superviviente.reset();
        bool fallo = false;
        try {
            // With its backend gone the channel cannot subscribe again; the call has to end in a
            // BackendError and not wait for an answer that nobody will give.
            qxtest::esperar(canal->subscribe());
        } catch (const qx::BackendError &) {
            fallo = true;
        }
        QVERIFY(fallo);
        // Runs whatever the destroyed objects may have left queued, so that a late callback would
        // act within this test.
        qxtest::procesarEventos(50);
    }

    void canalDeCambiosConFiltros_data() {
        // Enum values travel as ints in the table and are turned back into ChangeType when the
        // filter is built. An empty columna means no column filter, and then valor is not used.
        QTest::addColumn<QList<int>>("tipos");  // ChangeType values; empty = all
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QStringList>("esperado");
        const QList<int> todos;
        QTest::newRow("todo") << todos << "pedidos"
                              << ""
                              << ""
                              << QStringList{"I pedidos a", "I pedidos b", "U pedidos a2",
                                             "D pedidos a2", "D pedidos b"};
        // The deletion belongs to the company by its old record, the one that has any columns. "a"
        // changes to "a2" before it is deleted, so the last text also shows that the old record is
        // the latest state.
        QTest::newRow("una empresa") << todos << "pedidos"
                                     << "empresa_id" << E1Realtime
                                     << QStringList{"I pedidos a", "U pedidos a2", "D pedidos a2"};
        QTest::newRow("altas y cambios de una empresa")
            << QList<int>{int(ChangeType::Insert), int(ChangeType::Update)} << "pedidos"
            << "empresa_id" << E1Realtime << QStringList{"I pedidos a", "U pedidos a2"};
        QTest::newRow("solo bajas") << QList<int>{int(ChangeType::Delete)} << "pedidos"
                                    << ""
                                    << "" << QStringList{"D pedidos a2", "D pedidos b"};
        // A filter's value is text while orden is an integer column, so "7" has to match the
        // number 7. The row "a" has orden 1 and stays out; "b" is inserted and deleted but not
        // updated, hence two events.
        QTest::newRow("entero dado como texto") << todos << "pedidos"
                                                << "orden"
                                                << "7" << QStringList{"I pedidos b", "D pedidos b"};
        QTest::newRow("otra tabla") << todos << "empresas"
                                    << ""
                                    << "" << QStringList{};
    }
    void canalDeCambiosConFiltros() {
        QFETCH(QList<int>, tipos);
        QFETCH(QString, tabla);
        QFETCH(QString, columna);
        QFETCH(QString, valor);
        QFETCH(QStringList, esperado);
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        qx::ChangeFilter filtro;
        filtro.table = tabla.toStdString();
        for (int t : tipos) filtro.types.push_back(ChangeType(t));
        // Without a column both fields stay unset and the filter lets through the changes of any
        // row in the table.
        if (!columna.isEmpty()) {
            filtro.column = columna.toStdString();
            filtro.value = valor.toStdString();
        }
        QStringList vistos;
        auto canal = b->channel("cambios");
        canal->onPostgresChanges(filtro, [&](const RowChange &c) { vistos << describir(c); });
        // Created before subscribe(), so its single entry is the step to Subscribed.
        QSignalSpy estados(canal.get(), &qx::RealtimeChannel::statusChanged);
        qxtest::esperar(canal->subscribe());
        QCOMPARE(canal->status(), ChannelStatus::Subscribed);
        QCOMPARE(estados.size(), 1);

        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(A, E1Realtime, "a", 1)));
        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(B, E2Realtime, "b", 7)));
        qxtest::esperar(b->update(Query("pedidos").eq("id", A), {{"mesa", "a2"}}));
        qxtest::esperar(b->remove(Query("pedidos").eq("id", A)));
        qxtest::esperar(b->remove(Query("pedidos").eq("id", B)));
        // Waits for the expected number first. In the "otra tabla" case that number is 0 and the
        // wait ends at once, so it is the 100 ms of event loop after it that would let an unwanted
        // change come in.
        QTRY_COMPARE(vistos.size(), esperado.size());
        qxtest::procesarEventos(100);
        QCOMPARE(vistos, esperado);
    }

    // The records of a change carry the columns' types as a select returns them.
    void registrosDelCambioConTipos() {
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        std::vector<RowChange> vistos;
        auto canal = b->channel("tipos");
        canal->onPostgresChanges({"pedidos", {}, std::nullopt, {}},
                                 [&](const RowChange &c) { vistos.push_back(c); });
        qxtest::esperar(canal->subscribe());
        // total, pagado, lineas and creado are types SQLite does not store as such, so a record
        // built from the log has to turn them back into float, boolean, JSON and UTC instant.
        Json fila = pedidoSqliteRealtime(A, E1Realtime, "m", 3);
        fila["total"] = 12.5;
        fila["pagado"] = true;
        fila["lineas"] = Json::array({{{"producto", "Caña"}, {"cantidad", 2}}});
        fila["creado"] = "2025-03-01T10:00:00+01:00";
        qxtest::esperar(b->insert("pedidos", fila));
        qxtest::esperar(
            b->update(Query("pedidos").eq("id", A), {{"total", 10}, {"pagado", false}}));
        qxtest::esperar(b->remove(Query("pedidos").eq("id", A)));
        QTRY_COMPARE(vistos.size(), size_t(3));

        // The instant written with offset +01:00 comes back as 09:00 UTC with milliseconds.
        // Comparing dumps checks the order of the keys too, which follows the table's columns, and
        // not just the values.
        const Json esperado = {{"id", A},
                               {"empresa_id", E1Realtime},
                               {"mesa", "m"},
                               {"orden", 3},
                               {"total", 12.5},
                               {"pagado", true},
                               {"lineas", fila["lineas"]},
                               {"creado", "2025-03-01T09:00:00.000Z"}};
        QCOMPARE(vistos[0].type, ChangeType::Insert);
        QCOMPARE(vistos[0].table, std::string("pedidos"));
        QCOMPARE(vistos[0].newRecord.dump(), esperado.dump());
        QCOMPARE(vistos[0].oldRecord.dump(), std::string("{}"));
        QVERIFY(vistos[0].newRecord["orden"].is_number_integer());
        QVERIFY(vistos[0].newRecord["total"].is_number_float());

        QCOMPARE(vistos[1].type, ChangeType::Update);
        QCOMPARE(vistos[1].oldRecord.dump(), esperado.dump());
        // total was updated with the integer 10, but the column is double precision, so the record
        // must say 10.0 and be a float.
        QCOMPARE(vistos[1].newRecord["total"].dump(), std::string("10.0"));
        QVERIFY(vistos[1].newRecord["total"].is_number_float());
        QCOMPARE(vistos[1].newRecord["pagado"].dump(), std::string("false"));

        QCOMPARE(vistos[2].type, ChangeType::Delete);
        // A deletion has an empty new record, and its old one holds the row as the update left it:
        // total is 10.0 and no longer 12.5.
        QCOMPARE(vistos[2].newRecord.dump(), std::string("{}"));
        QCOMPARE(vistos[2].oldRecord["id"].get<std::string>(), std::string(A));
        QCOMPARE(vistos[2].oldRecord["total"].dump(), std::string("10.0"));
    }

    void cambiosAnterioresALaSuscripcionNoLlegan() {
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        QStringList vistos;
        auto canal = b->channel("tarde");
        canal->onPostgresChanges({"pedidos", {}, std::nullopt, {}},
                                 [&](const RowChange &c) { vistos << describir(c); });
        // Written, not yet looked at, when the channel subscribes.
        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(A, E1Realtime, "antes", 1)));
        // Subscribing sets the starting point after the entries already in the log. Without that,
        // the pending insert of "antes" would be delivered at the first look as if it were new.
        qxtest::esperar(canal->subscribe());
        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(B, E1Realtime, "despues", 2)));
        QTRY_COMPARE(vistos, QStringList{"I pedidos despues"});
        // A channel that is not subscribed gets nothing.
        QStringList sinSuscribir;
        auto quieto = b->channel("quieto");
        quieto->onPostgresChanges({"pedidos", {}, std::nullopt, {}},
                                  [&](const RowChange &c) { sinSuscribir << describir(c); });
        qxtest::esperar(b->remove(Query("pedidos").eq("id", B)));
        // The deletion reaching the subscribed channel proves that its entry was looked at, so the
        // empty list of the quiet channel means it was passed over and not that it is still to
        // come.
        QTRY_COMPARE(vistos.size(), 2);
        QVERIFY(sinSuscribir.isEmpty());
    }

    void quitarCanalCortaLaEntrega() {
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        QStringList uno, dos, tres;
        // Three channels of one name in one instance are separate objects: each has its handlers
        // and its status, and removing one leaves the others subscribed.
        auto c1 = b->channel("c");
        auto c2 = b->channel("c");
        auto c3 = b->channel("c");
        const qx::ChangeFilter todo{"pedidos", {}, std::nullopt, {}};
        c1->onPostgresChanges(todo, [&](const RowChange &c) { uno << describir(c); });
        // c2 removes itself from inside its own handler at the first change.
        c2->onPostgresChanges(todo, [&, c2w = std::weak_ptr(c2)](const RowChange &c) {
            dos << describir(c);
            // The handler is kept by the channel itself, so holding a shared_ptr to it here would
            // make a cycle that is not released. The removal is waited for inside the delivery, so
            // the list of channels changes while the backend goes through it.
            if (auto yo = c2w.lock()) qxtest::esperar(b->removeChannel(yo));
        });
        // c3's first handler throws: its second handler and the other channels still run.
        c3->onPostgresChanges(
            todo, [&](const RowChange &) { throw std::runtime_error("fallo del manejador"); });
        c3->onPostgresChanges(todo, [&](const RowChange &c) { tres << describir(c); });
        for (auto &c : {c1, c2, c3}) qxtest::esperar(c->subscribe());
        // c3's first handler throws for "x", for "y" and for the deletion further down, three
        // warnings in total. Qt Test fails a test whose announced messages do not come, so this
        // also checks that the handler ran for each change.
        for (int i = 0; i < 3; ++i)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("fallo del manejador")));
        QSignalSpy estados1(c1.get(), &qx::RealtimeChannel::statusChanged);

        // Two changes seen in the same look.
        b->baseDatos().ejecutar(
            "INSERT INTO pedidos (id, empresa_id, mesa) VALUES (?, ?, 'x'), (?, ?, 'y')",
            {std::string(A), std::string(E1Realtime), std::string(B), std::string(E1Realtime)});
        // Both inserts are in this one look. c2 removes itself on "x", so "y" must not reach it
        // although it was read from the log together with "x".
        b->sondear();
        QCOMPARE(uno, (QStringList{"I pedidos x", "I pedidos y"}));
        QCOMPARE(dos, QStringList{"I pedidos x"});
        QCOMPARE(c2->status(), ChannelStatus::Closed);
        QCOMPARE(tres, (QStringList{"I pedidos x", "I pedidos y"}));

        qxtest::esperar(b->removeChannel(c1));
        QCOMPARE(c1->status(), ChannelStatus::Closed);
        // The spy was created after the subscription, so the one change it holds is the step to
        // Closed.
        QCOMPARE(estados1.size(), 1);
        QCOMPARE(estados1.at(0).at(0).value<ChannelStatus>(), ChannelStatus::Closed);
        qxtest::esperar(b->remove(Query("pedidos").eq("id", A)));
        // c3 is still subscribed and serves as the signal that the deletion was delivered; after
        // it, the counts of the removed channels can be trusted to be final.
        QTRY_COMPARE(tres.size(), 3);
        qxtest::procesarEventos(80);
        QCOMPARE(uno.size(), 2);
        QCOMPARE(dos.size(), 1);
    }

    // Two backends on one file, as two windows of the program would be.
    void difusionLlegaAOtraInstanciaYNoAlEmisor() {
        // An instance does not hear its own broadcasts, so a delivery needs two of them, joined by
        // the log in the file.
        const std::string ruta = archivoNuevo();
        auto emisor = abrirSqliteRealtime(ruta);
        auto receptor = abrirSqliteRealtime(ruta);

        QList<Json> enReceptor, enEmisor, enOtroCanal, otroEvento;
        auto cr = receptor->channel("taller_tickets_E1");
        cr->onBroadcast("reimprimir", [&](const Json &p) { enReceptor << p; });
        cr->onBroadcast("otro", [&](const Json &p) { otroEvento << p; });
        // Same event and instance but another channel name; together with the "otro" handler on cr
        // it shows that both the name and the event have to match.
        auto cn = receptor->channel("taller_tickets_E2");
        cn->onBroadcast("reimprimir", [&](const Json &p) { enOtroCanal << p; });
        auto ce = emisor->channel("taller_tickets_E1");
        ce->onBroadcast("reimprimir", [&](const Json &p) { enEmisor << p; });
        // The sender's second channel of the same name is the sender too.
        auto ce2 = emisor->channel("taller_tickets_E1");
        ce2->onBroadcast("reimprimir", [&](const Json &p) { enEmisor << p; });
        for (auto &c : {cr, cn, ce, ce2}) qxtest::esperar(c->subscribe());

        // Text outside ASCII, a null, a float and a nested list have to survive being stored as
        // JSON and read by the other instance; the dumps are compared whole.
        const Json carga = {{"ticket_id", A},
                            {"texto", "Reparación nº 7 — «urgente»"},
                            {"copias", 2},
                            {"lineas", Json::array({1.5, nullptr, true})}};
        qxtest::esperar(ce->sendBroadcast("reimprimir", carga));
        // The receiver finds the message by its own polling, so the time is not fixed; the
        // generous limit keeps a slow machine from failing the test.
        QTRY_COMPARE_WITH_TIMEOUT(enReceptor.size(), 1, 30000);
        QCOMPARE(enReceptor[0].dump(), carga.dump());
        // One message is there already. These extra turns would let in a second delivery of it, or
        // an echo to the sender.
        qxtest::procesarEventos(120);
        QCOMPARE(enReceptor.size(), 1);
        QVERIFY(enEmisor.isEmpty());
        QVERIFY(enOtroCanal.isEmpty());
        QVERIFY(otroEvento.isEmpty());

        // And the other way round; a removed channel no longer hears it.
        QList<Json> vueltaEmisor;
        // Added after ce subscribed: a handler takes effect on a channel already open.
        ce->onBroadcast("otro", [&](const Json &p) { vueltaEmisor << p; });
        qxtest::esperar(emisor->removeChannel(ce2));
        qxtest::esperar(cr->sendBroadcast("otro", {{"n", 1}}));
        QTRY_COMPARE(vueltaEmisor.size(), 1);
        // cr sent "otro" and has a handler for that event itself, so the list staying empty shows
        // the rule of no echo from this side as well.
        QCOMPARE(otroEvento.size(), 0);
    }

    // Another instance's writes reach this one's list and change feed on its own, each
    // before the next is written. How soon is bench_backend's figure.
    void cambiosDeOtraInstancia() {
        const std::string ruta = archivoNuevo();
        auto escritor = abrirSqliteRealtime(ruta);
        // Opened with the normal interval, since the test is about the reader noticing changes by
        // itself; there is no call to sondear() here.
        auto lector = abrirSqliteRealtime(ruta);
        sembrarEmpresas(*escritor);

        qx::StreamSpec spec = pedidosDeE1Realtime();
        auto flujo = lector->stream(spec);
        Registro r;
        r.escuchar(flujo.get());
        QStringList cambios;
        auto canal = lector->channel("cocina");
        // Table, types, column and value, in that order. The stream filters by the same company,
        // so list and feed should show the same inserts.
        canal->onPostgresChanges(
            {"pedidos", {ChangeType::Insert}, std::string("empresa_id"), E1Realtime},
            [&](const RowChange &c) { cambios << describir(c); });
        qxtest::esperar(canal->subscribe());
        QTRY_COMPARE(r.listas.size(), size_t(1));

        // The next row is not written until the list and the feed both have this one, so three
        // separate looks are needed and a reader that noticed just the first change would time
        // out.
        for (int i = 0; i < 3; ++i) {
            const QString mesa = QStringLiteral("m%1").arg(i);
            qxtest::esperar(
                escritor->insert("pedidos", pedidoSqliteRealtime(qx::nuevoUuid(), E1Realtime,
                                                                 mesa.toStdString(), i)));
            QTRY_VERIFY_WITH_TIMEOUT(
                r.ultima().contains(mesa) && cambios.contains("I pedidos " + mesa), 30000);
        }
        QCOMPARE(r.ultima(), (QStringList{"m0", "m1", "m2"}));
    }

    // A bulk write logs its rows lightly (table and rowid): another instance sharing the
    // file still gets every row, whole, in its list and its change feed; so does the
    // writer's own channel; a row deleted before the reader looks is not delivered as
    // inserted. Rows already stored are left alone and not announced again.
    void escrituraMasivaLlegaAOtraInstancia() {
        const std::string ruta = archivoNuevo();
        auto escritor = abrirSqliteRealtime(ruta);
        // It has to stay asleep until the deletion below, so that its first look finds the
        // insert's entry with the row already gone.
        auto lector = abrirDormido(ruta);
        sembrarEmpresas(*escritor);
        qx::StreamSpec spec = pedidosDeE1Realtime();
        auto flujo = lector->stream(spec);
        Registro r;
        r.escuchar(flujo.get());
        std::vector<RowChange> deLector, deEscritor;
        auto canal = lector->channel("c");
        canal->onPostgresChanges({"pedidos", {}, std::nullopt, {}},
                                 [&](const RowChange &c) { deLector.push_back(c); });
        qxtest::esperar(canal->subscribe());
        auto propio = escritor->channel("c");
        propio->onPostgresChanges({"pedidos", {ChangeType::Insert}, std::nullopt, {}},
                                  [&](const RowChange &c) { deEscritor.push_back(c); });
        qxtest::esperar(propio->subscribe());
        QTRY_COMPARE(r.listas.size(), size_t(1));

        Json filas = Json::array();
        for (int i = 0; i < 30; ++i) {
            // i % 3 is 0 for ten of the thirty rows (0, 3, ... 27), which go to the second
            // company; the other twenty are the first one's.
            Json f = pedidoSqliteRealtime(qx::nuevoUuid(), i % 3 ? E1Realtime : E2Realtime,
                                          "m" + std::to_string(i), i);
            f["lineas"] = Json::array({{{"nombre", "Café"}, {"precio", 1.2}}});
            filas.push_back(f);
        }
        // Row 1 belongs to the first company, as 1 % 3 is not 0, so its deletion shows in the
        // filtered list and not just in the feed.
        const std::string borrado = filas[1]["id"].get<std::string>();
        const Json escritas = qxtest::esperar(escritor->insertNew("pedidos", filas));
        QCOMPARE(escritas.size(), size_t(30));
        // insertNew() answers with the rows it wrote, reduced to their primary key. Rows already
        // stored are missing from the answer, which is why the second call below gives 0.
        QCOMPARE(escritas[0].dump(), Json({{"id", filas[0]["id"]}}).dump());
        // The same rows again: nothing written, nothing announced.
        QCOMPARE(qxtest::esperar(escritor->insertNew("pedidos", filas)).size(), size_t(0));
        qxtest::esperar(escritor->remove(Query("pedidos").eq("id", borrado)));

        lector->sondear();
        QCOMPARE(r.ultima().size(), 19);  // the company's 20, less the one deleted
        // m0 is the second company's and m1 was deleted, so the list starts at m2.
        QCOMPARE(r.ultima().front(), QStringLiteral("m2"));
        int inserciones = 0, borrados = 0;
        // A light entry says table and rowid, so the reader has to fetch the row when it looks.
        // For the deleted one there is nothing to fetch and its insert is dropped; the deletion
        // carries its old record and still arrives: 29 inserts and 1 deletion.
        for (const RowChange &c : deLector) {
            if (c.type == ChangeType::Delete) {
                ++borrados;
                QCOMPARE(c.oldRecord["id"].get<std::string>(), borrado);
                continue;
            }
            QCOMPARE(int(c.type), int(ChangeType::Insert));
            QVERIFY(c.newRecord["id"].get<std::string>() != borrado);
            // All 8 columns, with the accented text and the boolean as a select would give them:
            // an insert logged lightly must look like one logged whole.
            QCOMPARE(c.newRecord.size(), size_t(8));
            QCOMPARE(c.newRecord["lineas"][0]["nombre"].get<std::string>(), std::string("Café"));
            QVERIFY(c.newRecord["pagado"].is_boolean());
            ++inserciones;
        }
        QCOMPARE(inserciones, 29);
        QCOMPARE(borrados, 1);
        // The writer may have looked before the deletion: 29 or 30 inserts, all whole.
        QTRY_VERIFY(deEscritor.size() >= 29);
        // The changes come in the order the rows were written. The writer's feed is limited to
        // inserts, so the deletion does not appear at its end.
        QCOMPARE(deEscritor[0].newRecord["mesa"].get<std::string>(), std::string("m0"));
        QCOMPARE(deEscritor.back().newRecord["mesa"].get<std::string>(), std::string("m29"));
    }

    // The updates of an RPC run apart log lightly too (table and rowid, no copy of the
    // row before or after): another instance still gets the row whole as it stands, with
    // its primary key as the old record, in its change feed (filtered by a column) and
    // its list; so does the writer's own channel. An update of a row deleted before the
    // reader looks is not delivered, its deletion is.
    void actualizacionAparteLlegaAOtraInstancia() {
        const std::string ruta = archivoNuevo();
        auto escritor = abrirSqliteRealtime(ruta);
        // Asleep for the same reason as in the bulk test: the second half needs an update and a
        // deletion that are seen in one look.
        auto lector = abrirDormido(ruta);
        sembrarEmpresas(*escritor);
        // The function works on the backend it is handed and not on escritor, and takes both the
        // id and the new values from the parameters, so one registration serves both calls below.
        escritor->registrarRpcAparte(
            "cambiar_pedido", [](SqliteBackend &b, Json &params, const std::string &) {
                b.actualizar(Query("pedidos").eq("id", params.at("id").get<std::string>()),
                             params.at("valores"), false);
                return Json(true);
            });
        // Stored before the channels subscribe, so these two inserts are in the stream's first
        // list but do not reach the feeds, whose sizes are checked exactly.
        qxtest::esperar(escritor->insert(
            "pedidos", Json::array({pedidoSqliteRealtime(A, E1Realtime, "m1", 1),
                                    pedidoSqliteRealtime(B, E1Realtime, "m2", 2)})));
        auto flujo = lector->stream(pedidosDeE1Realtime());
        Registro r;
        r.escuchar(flujo.get());
        std::vector<RowChange> deLector, deEscritor;
        auto canal = lector->channel("c");
        canal->onPostgresChanges({"pedidos", {}, std::string("empresa_id"), E1Realtime},
                                 [&](const RowChange &c) { deLector.push_back(c); });
        qxtest::esperar(canal->subscribe());
        auto propio = escritor->channel("c");
        propio->onPostgresChanges({"pedidos", {ChangeType::Update}, std::nullopt, {}},
                                  [&](const RowChange &c) { deEscritor.push_back(c); });
        qxtest::esperar(propio->subscribe());
        QTRY_COMPARE(r.ultima(), (QStringList{"m1", "m2"}));

        const Json lineas = Json::array({{{"nombre", "Café"}, {"precio", 1.2}}});
        qxtest::esperar(escritor->rpc(
            "cambiar_pedido",
            {{"id", A}, {"valores", {{"mesa", "terraza"}, {"total", 20}, {"lineas", lineas}}}}));
        // Looks into the log itself: the entry has the rowid in fila and neither copy of the row.
        // The second count takes in any UPDATE entry, so it also rules out a whole one written
        // beside the light one.
        QCOMPARE(unValor(*escritor, "SELECT count(*) FROM _qx_cambios WHERE tipo = 'UPDATE' AND "
                                    "nuevo IS NULL AND anterior IS NULL AND fila IS NOT NULL"),
                 1LL);
        QCOMPARE(unValor(*escritor, "SELECT count(*) FROM _qx_cambios WHERE tipo = 'UPDATE'"), 1LL);

        lector->sondear();
        QCOMPARE(r.ultima(), (QStringList{"terraza", "m2"}));
        // The channel filters by empresa_id, a column the light entry does not hold, so the match
        // has to be made on the row read from the table.
        QCOMPARE(deLector.size(), size_t(1));
        const RowChange &c = deLector[0];
        QCOMPARE(c.type, ChangeType::Update);
        // The state before the update was not logged, so the old record is down to the primary
        // key. A listener can tell which row changed but not what it was.
        QCOMPARE(c.oldRecord.dump(), Json({{"id", A}}).dump());
        QCOMPARE(c.newRecord.size(), size_t(8));
        QCOMPARE(c.newRecord["mesa"].get<std::string>(), std::string("terraza"));
        QCOMPARE(c.newRecord["total"].dump(), std::string("20.0"));
        QCOMPARE(c.newRecord["lineas"].dump(), lineas.dump());
        QVERIFY(c.newRecord["pagado"].is_boolean());
        // The writer polls at its normal interval, so this one is waited for, while the reader's
        // result was there as soon as sondear() returned.
        QTRY_COMPARE(deEscritor.size(), size_t(1));
        QCOMPARE(deEscritor[0].newRecord["mesa"].get<std::string>(), std::string("terraza"));

        // Changed apart, then deleted before the reader looks.
        qxtest::esperar(
            escritor->rpc("cambiar_pedido", {{"id", B}, {"valores", {{"mesa", "barra"}}}}));
        qxtest::esperar(escritor->remove(Query("pedidos").eq("id", B)));
        deLector.clear();
        lector->sondear();
        QCOMPARE(r.ultima(), QStringList{"terraza"});
        // The log holds an update and a deletion of B. The update points at a row that no longer
        // exists and is dropped, leaving one change.
        QCOMPARE(deLector.size(), size_t(1));
        QCOMPARE(deLector[0].type, ChangeType::Delete);
        // The old record of the deletion has "barra", the value set by the update that was not
        // delivered, so what that update did is not lost to the listener.
        QCOMPARE(deLector[0].oldRecord["mesa"].get<std::string>(), std::string("barra"));
    }

    // Another trigger acting on the table's updates keeps the update of an RPC run apart
    // logged whole by the change log's trigger: both run.
    void actualizacionAparteDejaActuarOtrosDisparadores() {
        const std::string ruta = archivoNuevo();
        auto b = abrirSqliteRealtime(ruta);
        sembrarEmpresas(*b);
        // The trigger is added by hand after opening, beside the ones the backend keeps on the
        // table. It needs NEW.mesa when the update runs, so the triggers cannot be kept from
        // firing just to log lightly.
        b->baseDatos().ejecutar("CREATE TABLE cuentas (mesa TEXT); CREATE TRIGGER cuenta AFTER "
                                "UPDATE OF mesa ON pedidos BEGIN INSERT INTO cuentas VALUES "
                                "(NEW.mesa); END");
        b->registrarRpcAparte("cambiar_pedido",
                              [](SqliteBackend &b, Json &params, const std::string &) {
                                  // The parameters are the values to write as they come, so the
                                  // call passes just the new mesa; the row is A in any case.
                                  b.actualizar(Query("pedidos").eq("id", A), params, false);
                                  return Json(true);
                              });
        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(A, E1Realtime, "m1", 1)));
        qxtest::esperar(b->rpc("cambiar_pedido", {{"mesa", "terraza"}}));
        QCOMPARE(unValor(*b, "SELECT count(*) FROM cuentas WHERE mesa = 'terraza'"), 1LL);
        // A light entry has a null nuevo, and json_extract on it would give null. Finding
        // "terraza" there shows that the entry was written whole.
        QCOMPARE(unValor(*b, "SELECT count(*) FROM _qx_cambios WHERE tipo = 'UPDATE' AND "
                             "json_extract(nuevo, '$.mesa') = 'terraza'"),
                 1LL);
    }

    // A bulk write logs one light entry (table and rowid) per row it wrote, in the order
    // written, and none for a row it left alone; once it is over, an insert into the
    // same table logs its whole row again.
    void escrituraMasivaAnotaCadaFilaEscrita() {
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        Json filas = Json::array();
        for (int i = 0; i < 4; ++i)
            filas.push_back(
                pedidoSqliteRealtime(qx::nuevoUuid(), E1Realtime, "b" + std::to_string(i), i));
        // Row 1 goes in alone, so the bulk write that follows finds it stored, writes the other
        // three and must log no second entry for it.
        qxtest::esperar(b->insertNew("pedidos", Json::array({filas[1]})));
        QCOMPARE(qxtest::esperar(b->insertNew("pedidos", filas)).size(), size_t(3));
        qxtest::esperar(
            b->insert("pedidos", pedidoSqliteRealtime(qx::nuevoUuid(), E1Realtime, "suelto", 9)));

        // fila is the rowid of the row that changed, which is how an entry leads back to its mesa.
        // A null nuevo marks the light entries, and seq gives the order in which they were logged.
        auto s = b->baseDatos().preparar(
            "SELECT p.mesa, c.nuevo IS NULL, c.tipo FROM _qx_cambios c LEFT JOIN pedidos p "
            "ON p.rowid = c.fila WHERE c.tabla = 'pedidos' ORDER BY c.seq");
        QStringList registro;
        while (s.paso())
            registro << QString::fromStdString(s.texto(0) + (s.entero(1) ? " ligera" : " entera") +
                                               " " + s.texto(2));
        // b1 comes first from the earlier call, then b0, b2 and b3 in the order of the list.
        // "suelto" is whole again, so the bulk write did not leave the light logging switched on.
        QCOMPARE(registro, (QStringList{"b1 ligera INSERT", "b0 ligera INSERT", "b2 ligera INSERT",
                                        "b3 ligera INSERT", "suelto entera INSERT"}));
    }

    void escrituraMasivaDejaActuarOtrosDisparadores_data() {
        QTest::addColumn<QString>("sql");
        // The triggers copy each new mesa into cuentas, one after the insert and one before it, as
        // either kind has to keep the table's inserts from bypassing triggers.
        QTest::newRow("después de insertar")
            << "CREATE TABLE cuentas (mesa TEXT); CREATE TRIGGER cuenta AFTER INSERT ON pedidos "
               "BEGIN INSERT INTO cuentas VALUES (NEW.mesa); END";
        QTest::newRow("antes de insertar")
            << "CREATE TABLE cuentas (mesa TEXT); CREATE TRIGGER cuenta BEFORE INSERT ON pedidos "
               "BEGIN INSERT INTO cuentas VALUES (NEW.mesa); END";
        // The name speaks of UPDATE while the trigger acts on inserts, so telling the two apart by
        // searching its text for that word would leave it out.
        QTest::newRow("nombre que parece de cambios")
            << "CREATE TABLE cuentas (mesa TEXT); CREATE TRIGGER \"al UPDATE de pedidos\" "
               "AFTER INSERT ON pedidos BEGIN INSERT INTO cuentas VALUES (NEW.mesa); END";
    }
    // A bulk write leaves the change log's trigger silent, but any other trigger on the
    // table's inserts still acts on every row written.
    void escrituraMasivaDejaActuarOtrosDisparadores() {
        QFETCH(QString, sql);
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        // Created after the backend opened and set up its own triggers, so the bulk write has to
        // find out what is on the table at the time it runs.
        b->baseDatos().ejecutar(sql.toStdString());
        const Json filas =
            Json::array({pedidoSqliteRealtime(qx::nuevoUuid(), E1Realtime, "c0", 0),
                         pedidoSqliteRealtime(qx::nuevoUuid(), E1Realtime, "c1", 1)});
        QCOMPARE(qxtest::esperar(b->insertNew("pedidos", filas)).size(), size_t(2));
        auto s = b->baseDatos().preparar("SELECT mesa FROM cuentas ORDER BY mesa");
        QStringList cuentas;
        while (s.paso()) cuentas << QString::fromStdString(s.texto(0));
        QCOMPARE(cuentas, (QStringList{"c0", "c1"}));
    }

    // A fingerprinted row written in bulk gets its link in the VeriFactu chain, as one
    // written alone does; a row without fingerprint gets none.
    void escrituraMasivaConHuellaEnlazaLaCadena() {
        // Uses the program's schema and not the small one above, because the chain table belongs
        // to it; without that file there is nothing to test.
        if (!QFile::exists(qxtest::archivoEsquema())) QSKIP("backend/schema.sql todavía no existe");
        SqliteBackend b(qxtest::opcionesEnMemoria());
        qxtest::esperar(b.insert("empresas", Json{{"id", E1Realtime}}));
        qxtest::esperar(b.insert("config", Json{{"empresa_id", E1Realtime}, {"cif", "B98765430"}}));
        auto documento = [](const char *numero) {
            return Json{{"id", qx::nuevoUuid()},
                        {"empresa_id", E1Realtime},
                        {"numero", numero},
                        {"fecha", "2025-03-01T10:00:00.000Z"}};
        };
        Json conHuella = documento("F2025/0001");
        // Just the second document has a fingerprint. Both go in one bulk write, so the link has
        // to be decided row by row.
        conHuella["verifactu_huella"] = "H1";
        const Json filas = Json::array({documento("A2025/0001"), conHuella});
        QCOMPARE(qxtest::esperar(b.insertNew("documentos", filas)).size(), size_t(2));
        auto s = b.baseDatos().preparar("SELECT huella, num_serie FROM verifactu_cadena");
        QStringList enlaces;
        while (s.paso()) enlaces << QString::fromStdString(s.texto(0) + " " + s.texto(1));
        // One link, made from the fingerprint and the document's numero. An entry for A2025/0001
        // would show as a second element.
        QCOMPARE(enlaces, QStringList{"H1 F2025/0001"});
    }

    // Opening the file again with the same tables leaves the triggers alone; a new
    // column rebuilds them so that its values travel with the changes.
    void disparadoresSeRehacenAlCambiarLasColumnas() {
        const std::string ruta = archivoNuevo();
        // SQLite raises schema_version with each change to the schema, so dropping a trigger and
        // creating it again would show even if the text came out the same.
        long long versionEsquema = 0;
        {
            auto b = abrirSqliteRealtime(ruta);
            versionEsquema = unValor(*b, "PRAGMA schema_version");
        }
        {
            auto b = abrirSqliteRealtime(ruta);
            QCOMPARE(unValor(*b, "PRAGMA schema_version"), versionEsquema);
        }
        std::string ddl2 = ddlSqliteRealtime;
        // Replacing 0 characters inserts: notas goes in as a new line just before creado, and the
        // rest of the DDL stays as it was.
        ddl2.replace(ddl2.find("  creado timestamptz"), 0, "  notas text,\n");
        // The file already has pedidos without notas, so this opening has to add the column as
        // well as rebuild the triggers.
        auto b = abrirSqliteRealtime(ruta, ddl2);
        sembrarEmpresas(*b);
        std::vector<RowChange> vistos;
        auto canal = b->channel("c");
        canal->onPostgresChanges({"pedidos", {}, std::nullopt, {}},
                                 [&](const RowChange &c) { vistos.push_back(c); });
        qxtest::esperar(canal->subscribe());
        Json fila = pedidoSqliteRealtime(A, E1Realtime, "m", 1);
        fila["notas"] = "sin cebolla";
        qxtest::esperar(b->insert("pedidos", fila));
        QTRY_COMPARE(vistos.size(), size_t(1));
        // If the triggers still had the old list of columns, the key would be missing and the
        // default would make this "null".
        QCOMPARE(vistos[0].newRecord.value("notas", Json()).dump(), std::string("\"sin cebolla\""));
    }

    // SQLite takes at most 127 arguments per function: wide tables must still log every column.
    void tablaAnchaLlegaCompleta() {
        // id and 80 more make 81 columns. Passed as pairs of name and value to one function they
        // would be 162 arguments, over the limit, so the record cannot be built in a single call.
        std::string ancha = "CREATE TABLE ancha (id uuid PRIMARY KEY";
        for (int i = 0; i < 80; ++i) ancha += ", c" + std::to_string(i) + " integer";
        ancha += ");";
        auto b = abrirSqliteRealtime(":memory:", ancha);
        std::vector<RowChange> vistos;
        auto canal = b->channel("c");
        canal->onPostgresChanges({"ancha", {}, std::nullopt, {}},
                                 [&](const RowChange &c) { vistos.push_back(c); });
        qxtest::esperar(canal->subscribe());
        Json fila = {{"id", A}};
        // Even columns get ten times their number and odd ones stay null: c78 must be 780 and c79
        // null, which checks the far end of the row where a cut would fall.
        for (int i = 0; i < 80; i += 2) fila["c" + std::to_string(i)] = i * 10;
        qxtest::esperar(b->insert("ancha", fila));
        QTRY_COMPARE(vistos.size(), size_t(1));
        const Json &n = vistos[0].newRecord;
        QCOMPARE(n.size(), size_t(81));
        // The columns keep the table's order; sorted by name, c0 would come before id.
        QCOMPARE(n.begin().key(), std::string("id"));
        QCOMPARE(n["c0"].dump(), std::string("0"));
        QCOMPARE(n["c78"].dump(), std::string("780"));
        QVERIFY(n["c79"].is_null());
    }

    // The program's own tables (the widest has more columns than one SQLite call takes).
    void esquemaDelProgramaTieneSusDisparadores() {
        if (!QFile::exists(qxtest::archivoEsquema())) QSKIP("sin archivo de esquema");
        qx::SqliteBackendOptions o;
        o.rutaBaseDatos = ":memory:";
        o.rutaEsquema = qxtest::archivoEsquema().toStdString();
        SqliteBackend b(o);
        // Makes sure the schema was loaded, as the loop below would pass without checking a thing
        // if there were no tables.
        QVERIFY(b.esquema().tablas().size() > 10);
        for (const auto &t : b.esquema().tablas()) {
            // The backend's triggers are told from the schema's own by their prefix, "_qx_rt_",
            // which is 7 characters long. A table needs three of them.
            auto s = b.baseDatos().preparar(
                "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? "
                "AND substr(name, 1, 7) = '_qx_rt_'");
            s.enlazar(1, t.nombre);
            s.paso();
            QVERIFY2(s.entero(0) == 3, t.nombre.c_str());
        }
        const qx::sqlite::Tabla *config = b.esquema().tabla("config");
        QVERIFY(config);
        std::vector<RowChange> vistos;
        auto canal = b.channel("c");
        canal->onPostgresChanges({"config", {}, std::nullopt, {}},
                                 [&](const RowChange &c) { vistos.push_back(c); });
        qxtest::esperar(canal->subscribe());
        qxtest::esperar(b.insert("empresas", {{"id", E1Realtime}, {"nombre", "Bar"}}));
        qxtest::esperar(b.insert("config", {{"empresa_id", E1Realtime}}));
        QTRY_COMPARE(vistos.size(), size_t(1));
        // Just empresa_id was given, yet the record must have every column the schema lists for
        // config, with defaults and nulls filled in.
        QCOMPARE(vistos[0].newRecord.size(), config->columnas.size());
        QCOMPARE(vistos[0].newRecord["empresa_id"].get<std::string>(), std::string(E1Realtime));
        const Json fila = qxtest::esperar(b.single(Query("config").eq("empresa_id", E1Realtime)));
        // The record built from the log and the row read by a select have to be the same text:
        // same keys, order, types and values.
        QCOMPARE(vistos[0].newRecord.dump(), fila.dump());
    }

    // A stream keeps its list up to date from the changed rows alone: after every round
    // of changes it equals a fresh read of the same query, value for value and in the
    // same order (ties by insertion, nulls where PostgreSQL puts them).
    void flujoIgualAUnaLecturaEntera_data() {
        // The cases differ in the type of the sorting column, as text, numbers, booleans, instants
        // and JSON are compared in different ways, and in where nulls go.
        QTest::addColumn<QString>("columna");  // "" for no order
        QTest::addColumn<bool>("ascendente");
        QTest::addColumn<int>("nulos");  // -1 default, 0 last, 1 first
        QTest::newRow("sin orden") << "" << true << -1;
        QTest::newRow("entero ascendente") << "orden" << true << -1;
        QTest::newRow("entero descendente") << "orden" << false << -1;
        QTest::newRow("texto, nulos primero") << "mesa" << true << 1;
        QTest::newRow("real descendente, nulos al final") << "total" << false << 0;
        QTest::newRow("booleano") << "pagado" << true << -1;
        QTest::newRow("instante descendente") << "creado" << false << -1;
        QTest::newRow("json") << "lineas" << true << -1;
    }
    void flujoIgualAUnaLecturaEntera() {
        QFETCH(QString, columna);
        QFETCH(bool, ascendente);
        QFETCH(int, nulos);
        auto b = abrirSqliteRealtime(":memory:");
        sembrarEmpresas(*b);
        qx::StreamSpec spec = pedidosDeE1Realtime();
        // Asks for the same rows as the stream and later gets the same order, so its result can
        // stand as the right answer in each round.
        Query consulta = Query("pedidos").eq("empresa_id", E1Realtime);
        if (!columna.isEmpty()) {
            // -1 leaves the choice to the backend, 1 puts nulls first and 0 last.
            const std::optional<bool> nulosPrimero =
                nulos < 0 ? std::nullopt : std::optional<bool>(nulos == 1);
            spec.order = qx::OrderBy{columna.toStdString(), ascendente, nulosPrimero};
            consulta.order.push_back(*spec.order);
        }
        std::vector<std::string> ids;
        for (int i = 0; i < 8; ++i) ids.push_back(qx::nuevoUuid());
        // lineas is made from i % 3, so rows 0, 3 and 6 share a value, as do 1 and 4, and 2 and 5.
        // Sorting by it leaves ties that have to be settled by insertion.
        auto fila = [&](int i, const std::string &empresa, Json mesa, Json orden, Json total,
                        bool pagado, Json creado) {
            return Json{{"id", ids[i]},
                        {"empresa_id", empresa},
                        {"mesa", mesa},
                        {"orden", orden},
                        {"total", total},
                        {"pagado", pagado},
                        {"lineas", Json::array({i % 3})},
                        {"creado", creado}};
        };
        // Both rows have orden 2, a tie from the start, and row 1 has nulls in mesa, total and
        // creado to be placed in the first list.
        qxtest::esperar(b->insert(
            "pedidos", Json::array({fila(0, E1Realtime, "b", 2, 0.1, false, "2025-01-02T00:00:00Z"),
                                    fila(1, E1Realtime, nullptr, 2, nullptr, true, nullptr)})));
        auto flujo = b->stream(spec);
        Json ultima;
        int emisiones = 0;
        QObject::connect(flujo.get(), &qx::RowStream::datos, flujo.get(), [&](const Json &f) {
            ultima = f;
            ++emisiones;
        });
        QTRY_COMPARE(emisiones, 1);

        // Each round is written without returning to the event loop, then looked at once.
        const std::vector<std::function<void()>> rondas = {
            [&] {  // ties and nulls among new rows, one row of another company
                // 0.30000000000000004 differs from 0.3 in its last digit only, so a stream that
                // rounded its numbers would not match the fresh read.
                b->insertar("pedidos",
                            Json::array({fila(2, E1Realtime, "a", 2, 0.30000000000000004, false,
                                              "2025-01-01T00:00:00Z"),
                                         fila(3, E1Realtime, "b", nullptr, 0.1, true,
                                              "2025-01-02T00:00:00Z"),
                                         fila(4, E2Realtime, "z", 0, 9.0, false, nullptr)}),
                            false);
            },
            [&] {  // a row moves to the front, another enters the company, one leaves it
                // Row 0 takes new sorting values, row 4 comes in from the other company and row 1
                // goes to it. For the stream the last two are an insertion and a removal, although
                // the log says update for both.
                b->actualizar(Query("pedidos").eq("id", ids[0]),
                              {{"orden", -5}, {"mesa", "0"}, {"total", -1.5}}, false);
                b->actualizar(Query("pedidos").eq("id", ids[4]), {{"empresa_id", E1Realtime}},
                              false);
                b->actualizar(Query("pedidos").eq("id", ids[1]), {{"empresa_id", E2Realtime}},
                              false);
            },
            [&] {  // deleted, inserted and changed again in one round
                b->borrar(Query("pedidos").eq("id", ids[2]), false);
                b->insertar("pedidos",
                            fila(5, E1Realtime, "c", 1, 0.1, true, "2024-12-31T23:00:00Z"), false);
                // Row 5 was inserted in this same round, so the log has two entries for it; the
                // list must have the row once, in its final state.
                b->actualizar(Query("pedidos").eq("id", ids[5]), {{"orden", 7}, {"pagado", false}},
                              false);
                b->insertar("pedidos",
                            fila(6, E1Realtime, nullptr, nullptr, nullptr, false, nullptr), false);
            },
            [&] {  // every row of the company rewritten with the same values, then one deleted
                // The rows are logged as updated though their values are the same, and their
                // places among ties must not change because of that.
                b->actualizar(Query("pedidos").eq("empresa_id", E1Realtime),
                              {{"empresa_id", E1Realtime}}, false);
                b->borrar(Query("pedidos").eq("id", ids[6]), false);
            },
        };
        for (size_t i = 0; i < rondas.size(); ++i) {
            rondas[i]();
            // One look per round. The list it emits is compared with a full read made right after,
            // with no write in between.
            b->sondear();
            const Json fresca = b->seleccionar(consulta);
            QVERIFY2(ultima.dump() == fresca.dump(),
                     qPrintable(
                         QStringLiteral("ronda %1:\n%2\n%3")
                             .arg(i)
                             .arg(qSqliteRealtime(ultima.dump()), qSqliteRealtime(fresca.dump()))));
        }
        // The initial list and one per round, 4 + 1 = 5, however many changes a round makes.
        QCOMPARE(emisiones, int(rondas.size()) + 1);
    }

    // An instance that slept past the pruning of the change log (60 s, measured on the
    // injectable clock) lost what the pruned rows said: it reads every list again and
    // its channels go through a reconnection, so their listeners read again too.
    void huecoEnElRegistroReleeTodo_data() {
        // With the log empty there is no later entry that would give the gap away; with a change
        // after the pruning there is one, and reading just that would miss m1. Both have to be
        // noticed.
        QTest::addColumn<bool>("cambioDespues");
        QTest::newRow("todo podado") << false;
        QTest::newRow("podado y un cambio después") << true;
    }
    void huecoEnElRegistroReleeTodo() {
        QFETCH(bool, cambioDespues);
        // Outlives the instances: closing a channel when its instance goes is a change too.
        QList<ChannelStatus> estados;
        const std::string ruta = archivoNuevo();
        auto despierto = abrirSqliteRealtime(ruta);
        auto dormido = abrirDormido(ruta);
        sembrarEmpresas(*despierto);
        qx::StreamSpec spec = pedidosDeE1Realtime();
        auto flujo = dormido->stream(spec);
        Registro r;
        r.escuchar(flujo.get());
        QTRY_COMPARE(r.listas.size(), size_t(1));
        auto canal = dormido->channel("cocina");
        QObject::connect(canal.get(), &qx::RealtimeChannel::statusChanged, canal.get(),
                         [&](ChannelStatus e) { estados << e; });
        qxtest::esperar(canal->subscribe());
        // Brings the sleeping instance up to date, so that what it misses from here on is the
        // insert of m1. The status changes of the subscription are then dropped from the record.
        dormido->sondear();
        estados.clear();

        qxtest::esperar(despierto->insert("pedidos", pedidoSqliteRealtime(A, E1Realtime, "m1", 1)));
        // The clock jumps 120 s ahead, so the entry of m1 is past the 60 s it is kept. The awake
        // instance prunes it while the event loop turns; the other one does not look in that time.
        qx::FakeClock reloj(QDateTime::currentDateTimeUtc().addSecs(120));
        qx::Clock::Instalado instalado(&reloj);
        // The awake instance pruned the log.
        QTRY_COMPARE(unValor(*despierto, "SELECT count(*) FROM _qx_cambios"), 0LL);
        QStringList esperada{"m1"};
        if (cambioDespues) {
            qxtest::esperar(
                despierto->insert("pedidos", pedidoSqliteRealtime(B, E1Realtime, "m2", 2)));
            esperada << "m2";
        }

        dormido->sondear();
        // m1 has to be in the list although its entry was pruned before this instance saw it; it
        // can come from nowhere but a new read of the table.
        QCOMPARE(r.ultima(), esperada);
        // The channel drops to Errored and returns to Subscribed within the look. That is what
        // tells its listeners to read again, since the lost changes cannot be delivered.
        QCOMPARE(estados,
                 (QList<ChannelStatus>{ChannelStatus::Errored, ChannelStatus::Subscribed}));
        QCOMPARE(canal->status(), ChannelStatus::Subscribed);
        // Later changes arrive as usual.
        qxtest::esperar(despierto->insert(
            "pedidos", pedidoSqliteRealtime(qx::nuevoUuid(), E1Realtime, "m3", 3)));
        dormido->sondear();
        QCOMPARE(r.ultima(), esperada << "m3");
        // Still the two changes of before: once caught up, the instance goes on from the log and
        // does not take the next entry for another gap.
        QCOMPARE(estados.size(), 2);
    }

    // The pruning runs on the window's thread: its commit is not flushed to disk (a prune
    // a power cut undoes is done again), while the writes around it still are.
    void podaSinEsperarAlDisco() {
        // Comes before the backend because just the connections opened while it is the default are
        // counted. Being declared first it also goes last, after the backend has closed its files.
        const SincroniasContadas contadas;
        auto b = abrirSqliteRealtime(archivoNuevo());
        // Reads the setting on the backend's own connection, the one whose value the pruning could
        // leave changed.
        auto sincronia = [&] { return unValor(*b, "PRAGMA synchronous"); };
        const long long completa = sincronia();
        QCOMPARE(completa, 2LL);  // FULL
        sembrarEmpresas(*b);
        int antes = SincroniasContadas::cuantas();
        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(A, E1Realtime, "m1", 1)));
        // Checks the counter itself: an ordinary write does flush. Without this, the equality
        // after the pruning could hold because nothing was being counted.
        QVERIFY(SincroniasContadas::cuantas() > antes);

        antes = SincroniasContadas::cuantas();
        qx::FakeClock reloj(QDateTime::currentDateTimeUtc().addSecs(120));
        qx::Clock::Instalado instalado(&reloj);
        QTRY_COMPARE(unValor(*b, "SELECT count(*) FROM _qx_cambios"), 0LL);
        // The log was emptied and the total did not move, so the commit of the pruning was made
        // without waiting for the disk.
        QCOMPARE(SincroniasContadas::cuantas(), antes);
        // The setting has to read as before once the pruning is over, or the writes that follow
        // would lose their flush too; the insert below checks that they still have it.
        QCOMPARE(sincronia(), completa);

        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(B, E1Realtime, "m2", 2)));
        QVERIFY(SincroniasContadas::cuantas() > antes);
    }

    // Old log rows go, however many there are: a round removes only a part of them, and
    // the next rounds go on at once with the rest.
    void registroAntiguoSePoda() {
        const std::string ruta = archivoNuevo();
        auto b = abrirSqliteRealtime(ruta);
        sembrarEmpresas(*b);
        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(A, E1Realtime, "viejo", 1)));
        // Adds 450 entries to the log directly, i from 1 to 450, more than one round removes. The
        // text 'x' in creado is a filler that the UPDATE below replaces.
        b->baseDatos().ejecutar(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 450) "
            "INSERT INTO _qx_cambios (tabla, tipo, fila, nuevo, anterior, creado) SELECT "
            "'pedidos', 'UPDATE', 1, json_object('orden', i), NULL, 'x' FROM n");
        auto canal = b->channel("c");
        qxtest::esperar(canal->subscribe());
        qxtest::esperar(canal->sendBroadcast("e", {{"x", 1}}));
        // Makes the entries so far old in both logs. The insert after it gets a current time, so
        // it is the one that must survive.
        b->baseDatos().ejecutar("UPDATE _qx_cambios SET creado = '2020-01-01T00:00:00.000Z'; "
                                "UPDATE _qx_difusion SET creado = '2020-01-01T00:00:00.000Z'");
        qxtest::esperar(b->insert("pedidos", pedidoSqliteRealtime(B, E1Realtime, "reciente", 2)));
        // Another process (here: instance) starting up clears what is older than a minute,
        // with its clock standing still: no round waits for the next prune's time.
        qx::FakeClock reloj(QDateTime::currentDateTimeUtc());
        qx::Clock::Instalado instalado(&reloj);
        auto otra = abrirSqliteRealtime(ruta);
        QTRY_COMPARE(unValor(*otra, "SELECT count(*) FROM _qx_difusion"), 0LL);
        // One entry for pedidos is left, that of "reciente"; "viejo" and the 450 added ones are
        // gone. Waiting for the exact number also catches a pruning that takes too much.
        QTRY_COMPARE(unValor(*otra, "SELECT count(*) FROM _qx_cambios WHERE tabla = 'pedidos'"),
                     1LL);
    }
};

// Runs the tests under a QCoreApplication, with no window system: timers and queued signals need
// its event loop, and nothing here draws.
QTEST_GUILESS_MAIN(TestSqliteRealtime)
#include "test_sqlite_realtime.moc"
