/*
 * Drives WriteVerifier, which tries a write up to three times and then reads the record up to
 * twice, in a single form and in one with several steps. Banco supplies the backend, the company
 * and a fake clock that records the waits, 500 and 1000 ms between writes and 300 ms between
 * reads. Guion scripts writes and reads by letters and counts the calls, while other tests use
 * real rows and faults armed on the backend. Three failed writes end in EscrituraFallida and two
 * failed reads in VerificacionFallida. Log rows are inserted without waiting, so Banco runs the
 * event loop before reading them.
 */
#include "shared/services/write_verifier.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QStringList>
#include <QTest>

#include <cmath>
#include <memory>

using namespace std::chrono_literals;
using qx::Json;
using qx::WriteVerifier;

namespace {

// A fresh backend with one company, and a fake clock that records every wait.
struct Banco {
    qx::SqliteBackend backend{qxtest::opcionesEnMemoria()};
    qx::FakeClock reloj;
    // Keeps the address of reloj, so it must be declared after it: the clock then exists before it
    // is installed and is still alive when it is removed.
    qx::Clock::Instalado instalado{&reloj};
    std::string empresa = qx::nuevoUuid();

    // The company must exist before tickets, documents or log rows can refer to it.
    Banco() { qxtest::esperar(backend.insert("empresas", Json{{"id", empresa}})); }

    // The waits of the verified write (the backend's own zero waits left out).
    QString esperas() const {
        // Recorded waits of 0, 500, 0 and 1000 ms give "500,1000"; no wait above zero gives an
        // empty text.
        QStringList r;
        for (auto ms : reloj.esperas())
            if (ms.count() > 0) r << QString::number(ms.count());
        return r.join(',');
    }

    // The log rows, after the inserts that were started without waiting have run.
    Json logs() {
        qxtest::procesarEventos(20);
        // Limited to this company, so a log row filed under another id would show up as missing.
        return qxtest::esperar(backend.select(qx::Query("logs_errores").eq("empresa_id", empresa)));
    }
    // "nivel operacion" of every log row, sorted (rows may arrive in any order).
    QString resumenLogs() {
        QStringList r;
        for (const Json &f : logs())
            r << QString::fromStdString(f["nivel"].get<std::string>() + " " +
                                        f["operacion"].get<std::string>());
        // Sorting puts "error" before "warning", so expected texts list the final error first
        // although it is the last thing that happens.
        r.sort();
        return r.join('|');
    }
    // Returns the first row of that operation, or null when there is none; callers that expect a
    // row can check is_object first.
    Json log(const std::string &operacion) {
        for (const Json &f : logs())
            if (f["operacion"] == operacion) return f;
        return nullptr;
    }
    // Counts instead of just finding, so a retry that made a second row would show as 2.
    int filas(const std::string &tabla, const std::string &id) {
        return int(qxtest::esperar(backend.select(qx::Query(tabla).eq("id", id))).size());
    }
};

// A scripted action: each call takes the next letter ('F' fails, 'O' succeeds; past the
// end it succeeds) and counts itself.
struct Guion {
    // One letter per call. The position is kept in llamadas, so one Guion should serve either as a
    // write or as a read, not both.
    QString letras;
    int llamadas = 0;
    std::string nombre;

    WriteVerifier::Escritura escritura() {
        // Captures this, so the Guion has to outlive every task made from it. In exchange, all
        // attempts share one counter and read consecutive letters.
        return [this]() -> QCoro::Task<void> {
            // Taken before counting up, so n is the index of the letter and n + 1 the attempt
            // named in the message: the third failure of "paso" reads "fallo paso #3".
            const int n = llamadas++;
            if (n < letras.size() && letras[n] == QLatin1Char('F'))
                throw std::runtime_error("fallo " + nombre + " #" + std::to_string(n + 1));
            // Makes the lambda a coroutine, so the exception above comes out when the task is
            // awaited and not when the function is called.
            co_return;
        };
    }
    // 'T' found, 'N' not found, 'E' the read throws.
    WriteVerifier::Verificacion verificacion() {
        return [this]() -> QCoro::Task<bool> {
            const int n = llamadas++;
            // Past the end a read finds nothing, unlike a write, which succeeds. An extra read
            // that was not scripted therefore cannot make a test pass by chance.
            const QChar c = n < letras.size() ? letras[n] : QLatin1Char('N');
            if (c == QLatin1Char('E')) throw std::runtime_error("lectura rota");
            co_return c == QLatin1Char('T');
        };
    }
};

// qxtest::esperar never returns when the task fails (QCoro's waitFor does not carry
// exceptions), so failing tasks are awaited through this wrapper.
QCoro::Task<void> capturar(QCoro::Task<void> tarea, std::exception_ptr &error) {
    try {
        co_await tarea;
    } catch (...) {
        // Kept in the caller's variable, which must outlive the task; esperarOLanzar sees to that
        // by waiting for the task to end.
        error = std::current_exception();
    }
}
void esperarOLanzar(QCoro::Task<void> &&tarea) {
    std::exception_ptr error;
    // The wrapped task always ends normally, so the wait returns. The exception is thrown again
    // afterwards in ordinary code, where the tests can catch it by type.
    qxtest::esperar(capturar(std::move(tarea), error));
    if (error) std::rethrow_exception(error);
}

// The result of a verified write as text: "ok", or the exception's type.
template <typename F> QString resultado(F &&ejecutar) {
    try {
        esperarOLanzar(ejecutar());
        return QStringLiteral("ok");
    } catch (const qx::VerificacionFallida &) {
        return QStringLiteral("verificacion");
    } catch (const qx::EscrituraFallida &) {
        return QStringLiteral("escritura");
    } catch (const std::exception &e) {
        // Any other exception keeps its text, so a failed comparison shows what really arrived.
        return QStringLiteral("otro: ") + QString::fromUtf8(e.what());
    }
}

// A tickets row written with an upsert that ignores duplicates, as ticket creation does.
WriteVerifier::Escritura upsertTicket(Banco &b, std::string id, double total) {
    // The id and the total are copied because the function is called again for each attempt; the
    // Banco is only referenced and must stay alive. The row is built inside for the same reason:
    // each attempt moves its own away.
    return [&b, id, total]() -> QCoro::Task<void> {
        qx::UpsertOptions o;
        // Makes the write repeatable: when an earlier attempt has already stored the id, the
        // repeat succeeds without adding or changing a row.
        o.ignoreDuplicates = true;
        // Built apart: g++ 12 cannot keep an initializer list inside a co_await.
        Json fila{{"id", id}, {"empresa_id", b.empresa}, {"total", total}};
        co_await b.backend.upsert("tickets", std::move(fila), o);
    };
}

// The amount check of the repositories (the real one): the row by id, `total` within 0.001.
WriteVerifier::Verificacion totalEs(Banco &b, std::string tabla, std::string id, double total) {
    // Returns a function and reads nothing yet; the query runs each time the verifier calls it.
    return WriteVerifier::porTotal(b.backend, qx::Query(tabla, "id, total").eq("id", id).limitTo(1),
                                   total);
}

}  // namespace

class TestWriteVerifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Attempts, reads, waits and log rows of every sequence, for both forms.
    // Multi-step rows give the second action's script in `paso2`.
    void secuencias_data() {
        QTest::addColumn<QString>("paso1");
        QTest::addColumn<QString>("paso2");  // "-": single write
        QTest::addColumn<QString>("lecturas");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("esperas");
        QTest::addColumn<QString>("logs");
        // How many times the first write, the second write and the read must have been called.
        QTest::addColumn<int>("n1");
        QTest::addColumn<int>("n2");
        QTest::addColumn<int>("nLecturas");

        QTest::newRow("a la primera") << "O"
                                      << "-"
                                      << "T"
                                      << "ok"
                                      << ""
                                      << "" << 1 << 0 << 1;
        // Write 1 fails, 500 ms; write 2 fails, 1000 ms; write 3 succeeds and one read finds the
        // row. Recovering leaves two warnings and no error row.
        QTest::newRow("dos fallos y exito")
            << "FFO"
            << "-"
            << "T"
            << "ok"
            << "500,1000"
            << "warning escritura_intento_1|warning escritura_intento_2" << 3 << 0 << 1;
        // A first read that finds nothing is not an error yet: it costs 300 ms and leaves no log
        // row.
        QTest::newRow("encontrado en la segunda lectura") << "O"
                                                          << "-"
                                                          << "NT"
                                                          << "ok"
                                                          << "300"
                                                          << "" << 1 << 0 << 2;
        // A read that throws counts as one that finds nothing, so the second read still gets its
        // chance.
        QTest::newRow("primera lectura rota") << "O"
                                              << "-"
                                              << "ET"
                                              << "ok"
                                              << "300"
                                              << "" << 1 << 0 << 2;
        // The write is not repeated when its row cannot be found, hence a single write with two
        // reads.
        QTest::newRow("nunca encontrado") << "O"
                                          << "-"
                                          << "NN"
                                          << "verificacion"
                                          << "300"
                                          << "error verificacion_escritura" << 1 << 0 << 2;
        QTest::newRow("lecturas rotas") << "O"
                                        << "-"
                                        << "EE"
                                        << "verificacion"
                                        << "300"
                                        << "error verificacion_escritura" << 1 << 0 << 2;
        // The two kinds of wait do not mix: 500 follows the failed write and 300 the failed read.
        QTest::newRow("fallo y luego no encontrado")
            << "FO"
            << "-"
            << "NN"
            << "verificacion"
            << "500,300"
            << "error verificacion_escritura|warning escritura_intento_1" << 2 << 0 << 2;
        // There is no wait after the last attempt and no read at all. The third failure leaves its
        // own warning besides the final error, which makes four rows.
        QTest::newRow("tres fallos")
            << "FFF"
            << "-"
            << ""
            << "escritura"
            << "500,1000"
            << "error escritura_fallida|warning escritura_intento_1|warning "
               "escritura_intento_2|warning escritura_intento_3"
            << 3 << 0 << 0;

        QTest::newRow("multipaso a la primera") << "O"
                                                << "O"
                                                << "T"
                                                << "ok"
                                                << ""
                                                << "" << 1 << 1 << 1;
        // The first step succeeds three times because every attempt runs the whole list, so steps
        // must bear being repeated.
        QTest::newRow("multipaso segundo paso siempre falla")
            << "OOO"
            << "FFF"
            << ""
            << "escritura"
            << "500,1000"
            << "error multipaso_fallido|warning multipaso_intento_1|warning "
               "multipaso_intento_2|warning multipaso_intento_3"
            << 3 << 3 << 0;
        // When the first step fails the second is not called in that attempt: the calls are step
        // 1, wait, step 1, step 2.
        QTest::newRow("multipaso primer paso falla y no sigue")
            << "FO"
            << "O"
            << "T"
            << "ok"
            << "500"
            << "warning multipaso_intento_1" << 2 << 1 << 1;
        // The first step had already succeeded and still runs again, because a new attempt does
        // not resume at the step that failed.
        QTest::newRow("multipaso repite desde el primero")
            << "OO"
            << "FO"
            << "T"
            << "ok"
            << "500"
            << "warning multipaso_intento_1" << 2 << 2 << 1;
        QTest::newRow("multipaso no encontrado") << "O"
                                                 << "O"
                                                 << "NN"
                                                 << "verificacion"
                                                 << "300"
                                                 << "error verificacion_multipaso" << 1 << 1 << 2;
    }
    void secuencias() {
        QFETCH(QString, paso1);
        QFETCH(QString, paso2);
        QFETCH(QString, lecturas);
        QFETCH(QString, resultado);
        QFETCH(QString, esperas);
        QFETCH(QString, logs);
        QFETCH(int, n1);
        QFETCH(int, n2);
        QFETCH(int, nLecturas);

        Banco b;
        // The zero is the starting call count and the name goes into the exception texts. The
        // three objects live until the end of the test, as their functions point back to them.
        Guion g1{paso1, 0, "paso1"}, g2{paso2, 0, "paso2"}, lect{lecturas, 0, "lectura"};
        const std::string id = qx::nuevoUuid();
        // The leading :: is needed because the fetched column of the same name hides the helper
        // function.
        const QString r = ::resultado([&] {
            // The marker "-" selects the single form, where g2 is never handed over and its count
            // must stay at 0.
            if (paso2 == QLatin1String("-"))
                return WriteVerifier::ejecutar(b.backend, "tpv", b.empresa, "tickets", id,
                                               g1.escritura(), lect.verificacion());
            return WriteVerifier::ejecutarMultipaso(b.backend, "tpv", b.empresa, "tickets", id,
                                                    {g1.escritura(), g2.escritura()},
                                                    lect.verificacion());
        });
        QCOMPARE(r, resultado);
        QCOMPARE(b.esperas(), esperas);
        QCOMPARE(g1.llamadas, n1);
        QCOMPARE(g2.llamadas, n2);
        QCOMPARE(lect.llamadas, nLecturas);
        QCOMPARE(b.resumenLogs(), logs);
    }

    // The exceptions' fields and texts, and the log rows' columns, in both forms.
    void textosDeTresFallos_data() {
        QTest::addColumn<bool>("multipaso");
        QTest::addColumn<QString>("operacionIntento");
        QTest::addColumn<QString>("mensajeIntento2");
        QTest::addColumn<QString>("operacionFinal");
        QTest::newRow("simple") << false << "escritura_intento_2"
                                << "Intento 2/3 fallido en tickets/"
                                << "escritura_fallida";
        QTest::newRow("multipaso") << true << "multipaso_intento_2"
                                   << "Multi-paso intento 2/3 fallido en tickets/"
                                   << "multipaso_fallido";
    }
    void textosDeTresFallos() {
        QFETCH(bool, multipaso);
        QFETCH(QString, operacionIntento);
        QFETCH(QString, mensajeIntento2);
        QFETCH(QString, operacionFinal);
        Banco b;
        // The read would find the record if it were asked, so the exception can only come from the
        // writes.
        Guion g{"FFF", 0, "paso"}, lect{"T", 0, "lectura"};
        // Needs no real id: the scripted write never reaches the tickets table, and the id is only
        // used in texts and log rows.
        const std::string id = "t-42";
        try {
            // One step is enough here, since the two forms are compared by their texts and
            // operation names.
            if (multipaso)
                esperarOLanzar(WriteVerifier::ejecutarMultipaso(b.backend, "tpv", b.empresa,
                                                                "tickets", id, {g.escritura()},
                                                                lect.verificacion()));
            else
                esperarOLanzar(WriteVerifier::ejecutar(b.backend, "tpv", b.empresa, "tickets", id,
                                                       g.escritura(), lect.verificacion()));
            QFAIL("se esperaba EscrituraFallida");
        } catch (const qx::EscrituraFallida &e) {
            QCOMPARE(e.tabla(), std::string("tickets"));
            QCOMPARE(e.id(), id);
            QCOMPARE(e.intentos(), 3);
            QCOMPARE(
                QString::fromUtf8(e.what()),
                QStringLiteral("EscrituraFallida[tickets/t-42] tras 3 intentos: fallo paso #3"));
            // The original exception travels inside with its own type, and it is that of the last
            // attempt, not the first.
            try {
                std::rethrow_exception(e.ultimoError());
            } catch (const std::runtime_error &ultimo) {
                QCOMPARE(QString::fromUtf8(ultimo.what()), QStringLiteral("fallo paso #3"));
            }

            // The middle attempt is the telling one: its number and its cause, "fallo paso #2",
            // differ from both the first and the last.
            const Json aviso = b.log(operacionIntento.toStdString());
            QVERIFY(aviso.is_object());
            QCOMPARE(aviso["empresa_id"].get<std::string>(), b.empresa);
            QCOMPARE(aviso["nivel"].get<std::string>(), std::string("warning"));
            QCOMPARE(aviso["contexto"].get<std::string>(), std::string("tpv"));
            QCOMPARE(aviso["tabla"].get<std::string>(), std::string("tickets"));
            QCOMPARE(aviso["registro_id"].get<std::string>(), id);
            QCOMPARE(QString::fromStdString(aviso["mensaje"].get<std::string>()),
                     mensajeIntento2 + "t-42");
            QCOMPARE(aviso["detalle"].get<std::string>(), std::string("fallo paso #2"));

            const Json final = b.log(operacionFinal.toStdString());
            QVERIFY(final.is_object());
            QCOMPARE(final["nivel"].get<std::string>(), std::string("error"));
            QCOMPARE(final["contexto"].get<std::string>(), std::string("tpv"));
            // The final row holds the full text of the exception as its message and only the
            // underlying cause as its detail.
            QCOMPARE(final["mensaje"].get<std::string>(), std::string(e.what()));
            QCOMPARE(final["detalle"].get<std::string>(), std::string("fallo paso #3"));
        }
    }

    // Embedded backend: the next two calls on the table fail, the third write lands.
    void fallanLasDosPrimeras() {
        Banco b;
        const std::string id = qx::nuevoUuid();
        // The faults are counted per call on the table. The first two writes use them up, and the
        // third write and the read go through.
        b.backend.fallos().fallarSiguientes("tickets", 2);
        esperarOLanzar(WriteVerifier::ejecutar(b.backend, "tpv", b.empresa, "tickets", id,
                                               upsertTicket(b, id, 12.5),
                                               totalEs(b, "tickets", id, 12.5)));
        QCOMPARE(b.filas("tickets", id), 1);
        QCOMPARE(b.esperas(), QStringLiteral("500,1000"));
        QCOMPARE(b.resumenLogs(),
                 QStringLiteral("warning escritura_intento_1|warning escritura_intento_2"));
        // The detail carries the text of the backend's own error, so the cause of a retry can be
        // found in the log.
        QCOMPARE(b.log("escritura_intento_1")["detalle"].get<std::string>(),
                 std::string("Fallo de red simulado"));
    }

    // The first answer is lost after the row was committed: the retried upsert that
    // ignores duplicates finds it there and makes no second row.
    void respuestaPerdidaConUpsert() {
        Banco b;
        const std::string id = qx::nuevoUuid();
        // Attempt 1 commits and then fails, which costs a warning and 500 ms; attempt 2 skips the
        // existing id and succeeds; the read finds 3.0.
        b.backend.fallos().perderRespuestaTrasConfirmar("tickets", 1);
        esperarOLanzar(WriteVerifier::ejecutar(b.backend, "tpv", b.empresa, "tickets", id,
                                               upsertTicket(b, id, 3.0),
                                               totalEs(b, "tickets", id, 3.0)));
        QCOMPARE(b.filas("tickets", id), 1);
        QCOMPARE(b.esperas(), QStringLiteral("500"));
        QCOMPARE(b.resumenLogs(), QStringLiteral("warning escritura_intento_1"));
    }

    // A plain insert (rectifying tickets and invoices) retried after a lost answer fails
    // on the existing id until the attempts run out; the row written first stays.
    void respuestaPerdidaConInsert() {
        Banco b;
        const std::string id = qx::nuevoUuid();
        // Attempt 1 commits but its answer is lost; attempts 2 and 3 collide with the id it
        // stored.
        b.backend.fallos().perderRespuestaTrasConfirmar("tickets", 1);
        auto insertar = [&b, id]() -> QCoro::Task<void> {
            Json fila{{"id", id}, {"empresa_id", b.empresa}, {"total", -3.0}};
            co_await b.backend.insert("tickets", std::move(fila));
        };
        try {
            esperarOLanzar(WriteVerifier::ejecutar(b.backend, "tpv", b.empresa, "tickets", id,
                                                   insertar, totalEs(b, "tickets", id, -3.0)));
            QFAIL("se esperaba EscrituraFallida");
        } catch (const qx::EscrituraFallida &e) {
            try {
                std::rethrow_exception(e.ultimoError());
            } catch (const qx::BackendError &ultimo) {
                // The cause reported is the duplicate id of the last attempt and not the lost
                // answer that started it all.
                QCOMPARE(ultimo.code(), std::string(qx::codigos::unico));
            }
        }
        // EscrituraFallida does not prove that nothing was stored: here the row is there, so a
        // caller must not simply write it again under a new id.
        QCOMPARE(b.filas("tickets", id), 1);
        QCOMPARE(b.esperas(), QStringLiteral("500,1000"));
        QCOMPARE(b.resumenLogs(),
                 QStringLiteral("error escritura_fallida|warning escritura_intento_1|"
                                "warning escritura_intento_2|warning escritura_intento_3"));
    }

    // The write lands, but the row read back does not hold what was written.
    void lecturaQueNoCoincide() {
        Banco b;
        const std::string id = qx::nuevoUuid();
        int escrituras = 0;
        auto escribir = [&b, id, &escrituras]() -> QCoro::Task<void> {
            ++escrituras;
            // Stores 10.0 while the check below looks for 12.0, a difference of 2, far beyond the
            // 0.001 allowed.
            Json fila{{"id", id}, {"empresa_id", b.empresa}, {"total", 10.0}};
            co_await b.backend.insert("documentos", std::move(fila));
        };
        try {
            esperarOLanzar(WriteVerifier::ejecutar(b.backend, "facturacion", b.empresa,
                                                   "documentos", id, escribir,
                                                   totalEs(b, "documentos", id, 12.0)));
            QFAIL("se esperaba VerificacionFallida");
        } catch (const qx::VerificacionFallida &e) {
            // The text speaks of a missing record although the row exists: the check only answers
            // yes or no, so a wrong amount and an absent row look the same.
            const std::string mensaje =
                "El registro no se encontró en documentos tras guardar correctamente";
            QCOMPARE(e.mensaje(), mensaje);
            QCOMPARE(e.tabla(), std::string("documentos"));
            QCOMPARE(e.id(), id);
            QCOMPARE(std::string(e.what()),
                     "VerificacionFallida[documentos/" + id + "]: " + mensaje);
            const Json log = b.log("verificacion_escritura");
            QCOMPARE(log["nivel"].get<std::string>(), std::string("error"));
            QCOMPARE(log["contexto"].get<std::string>(), std::string("facturacion"));
            QCOMPARE(log["tabla"].get<std::string>(), std::string("documentos"));
            QCOMPARE(log["mensaje"].get<std::string>(), mensaje);
            QCOMPARE(log["detalle"].get<std::string>(), std::string(e.what()));
        }
        // A record that fails its check is not written again; only the read is repeated.
        QCOMPARE(escrituras, 1);
        QCOMPARE(b.esperas(), QStringLiteral("300"));
        QCOMPARE(b.resumenLogs(), QStringLiteral("error verificacion_escritura"));
    }

    // The amount check finds the row only when its total is within 0.001 of the one
    // written, on either side.
    void comprobacionPorTotal_data() {
        QTest::addColumn<Json>("guardado");
        QTest::addColumn<double>("escrito");
        QTest::addColumn<bool>("encontrado");
        QTest::newRow("igual") << Json(12.5) << 12.5 << true;
        // 12.5009 - 12.5 = 0.0009, just inside the 0.001 allowed; the next row tests the same
        // distance from below.
        QTest::newRow("casi igual por encima") << Json(12.5009) << 12.5 << true;
        QTest::newRow("casi igual por debajo") << Json(12.4991) << 12.5 << true;
        QTest::newRow("menor") << Json(10.0) << 12.5 << false;
        // One cent is a difference of 0.01, ten times the margin, so the smallest real change of
        // amount is noticed.
        QTest::newRow("un céntimo menos") << Json(12.49) << 12.5 << false;
        QTest::newRow("mayor") << Json(15.0) << 12.5 << false;
        // The difference is -4.5. Comparing it with its sign against 0.001 would accept the row,
        // so the size of the difference must count.
        QTest::newRow("negativo menor") << Json(-30.0) << -25.5 << false;
        // A row whose total is null counts as not found and does not make the read throw.
        QTest::newRow("sin total") << Json() << 12.5 << false;
    }
    void comprobacionPorTotal() {
        QFETCH(Json, guardado);
        QFETCH(double, escrito);
        QFETCH(bool, encontrado);
        Banco b;
        const std::string id = qx::nuevoUuid();
        Json fila{{"id", id}, {"empresa_id", b.empresa}};
        fila["total"] = guardado;
        qxtest::esperar(b.backend.insert("tickets", std::move(fila)));
        // The second pair of parentheses calls the function that totalEs returns and so starts the
        // read.
        QCOMPARE(qxtest::esperar(totalEs(b, "tickets", id, escrito)()), encontrado);
        // The same amount under an id that does not exist is never found.
        QVERIFY(!qxtest::esperar(totalEs(b, "tickets", qx::nuevoUuid(), escrito)()));
    }

    void mensajeDeVerificacionMultipaso() {
        Banco b;
        // The write does nothing and both reads miss, the shortest way to the verification error
        // in the form with several steps.
        Guion g{"O", 0, "paso"}, lect{"NN", 0, "lectura"};
        try {
            esperarOLanzar(WriteVerifier::ejecutarMultipaso(b.backend, "tpv", b.empresa, "tickets",
                                                            "t-1", {g.escritura()},
                                                            lect.verificacion()));
            QFAIL("se esperaba VerificacionFallida");
        } catch (const qx::VerificacionFallida &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("VerificacionFallida[tickets/t-1]: Verificación multi-paso "
                                    "fallida en tickets"));
            QCOMPARE(QString::fromStdString(
                         b.log("verificacion_multipaso")["mensaje"].get<std::string>()),
                     QStringLiteral("Verificación multi-paso fallida en tickets"));
        }
    }

    // The log refusing every row changes nothing in the outcome.
    void logQueFallaNoCambiaNada_data() {
        QTest::addColumn<int>("fallos");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("exito tras dos fallos") << 2 << "ok";
        QTest::newRow("tres fallos") << 3 << "escritura";
    }
    void logQueFallaNoCambiaNada() {
        QFETCH(int, fallos);
        QFETCH(QString, resultado);
        Banco b;
        const std::string id = qx::nuevoUuid();
        // A hundred faults far exceed the four rows that a failing write can log, so every one of
        // them is refused.
        b.backend.fallos().fallarSiguientes("logs_errores", 100,
                                            qx::BackendError("42501", "Permiso denegado"));
        // With 2 faults the third write lands; with 3 no write does and no read is reached.
        b.backend.fallos().fallarSiguientes("tickets", fallos);
        const QString r = ::resultado([&] {
            return WriteVerifier::ejecutar(b.backend, "tpv", b.empresa, "tickets", id,
                                           upsertTicket(b, id, 1.0),
                                           totalEs(b, "tickets", id, 1.0));
        });
        QCOMPARE(r, resultado);
        // The same in both cases, since there are only two gaps between three attempts.
        QCOMPARE(b.esperas(), QStringLiteral("500,1000"));
        // Must come before reading the log: the faults left over would also hit the select on that
        // table.
        b.backend.fallos().limpiar();
        QCOMPARE(b.resumenLogs(), QString());  // never written later either
    }

    // A verified write nested in the write that already found its row missing is not
    // repeated: repeating could only duplicate the row.
    void verificacionAnidadaNoSeRepite() {
        Banco b;
        int escrituras = 0;
        auto escribir = [&escrituras]() -> QCoro::Task<void> {
            ++escrituras;
            // Plays an inner verified write that stored its row but could not find it again.
            throw qx::VerificacionFallida("tickets", "t-1", "no está");
            // Never reached, but without it the lambda would not be a coroutine and the exception
            // would leave the call itself and not the task.
            co_return;
        };
        Guion lect{"T", 0, "lectura"};
        // The inner exception comes out with its own type, not wrapped as EscrituraFallida, after
        // one call and no wait.
        QCOMPARE(::resultado([&] {
                     return WriteVerifier::ejecutar(b.backend, "tpv", b.empresa, "tickets", "t-1",
                                                    escribir, lect.verificacion());
                 }),
                 QStringLiteral("verificacion"));
        QCOMPARE(escrituras, 1);
        QCOMPARE(b.esperas(), QString());
    }
};

// The fake clock only records the waits, so these sequences do not really sleep for seconds; the
// event loop of this main still drives the tasks.
QTEST_GUILESS_MAIN(TestWriteVerifier)
#include "test_write_verifier.moc"
