// The print station end to end: two devices on one database file (two embedded
// backends), the station printing through a private CUPS scheduler to a kitchen queue
// whose network printer is a listener of this test; what it receives is read back.

#include "core/platform/servidor_cups.h"
#include "core/util/uuid.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/procesos/comanda_listener.h"
#include "shared/repositories/cocina_repository.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

using namespace qxtest::cups;
using namespace qxtest::impresion;
using qx::CocinaRepository;
using qx::ComandaListener;
using qx::Json;
using qx::MesaTPV;
using qxtest::esperar;

namespace {

// The id is built from the name, so two lines of one order with the same name would share an id;
// each order here uses different names.
qx::LineaTPV lineaEstacionCups(const std::string &nombre, double cantidad) {
    qx::LineaTPV l;
    l.id = "p-" + nombre;
    l.nombre = nombre;
    l.precio = 2;
    l.cantidad = cantidad;
    return l;
}

// The row has to go in as not printed: the cases later wait for impreso to turn true, which would
// prove nothing if it started that way.
qx::ContenidoCocina comanda(std::vector<qx::LineaTPV> lineas) {
    qx::ContenidoCocina c;
    c.lineas = std::move(lineas);
    c.impreso = false;
    return c;
}

}  // namespace

// The listener works on estacion_ while the cases write and read through camarero_, so a printed
// mark is seen by a backend that did not set it. The scheduler, the queue and both backends are
// built once and shared, so each case takes table numbers of its own (4, 11 to 13, 7), collects
// its jobs and stops its listener before the next one starts.
class TestEstacionCups : public QObject {
    Q_OBJECT

    ServidorCups cups_;
    Receptor cocina_;
    QString error_;
    // Stays false when the setup returns early or one of its steps fails; init reads it before
    // each case.
    bool listo_ = false;
    qx::SqliteBackendOptions opciones_;
    std::string empresa_ = qx::nuevoUuid();
    std::string estacionId_ = qx::nuevoUuid();
    std::unique_ptr<qx::SqliteBackend> estacion_, camarero_;

    std::unique_ptr<ComandaListener> listener() {
        qx::TenantConfig c;
        c.nombreEmpresa = "Casa Pepa";
        c.impresoraComandaTipo = "termica";
        // Must be the name of the queue added in initTestCase, which is also the one closed and
        // opened with cupsreject and cupsaccept.
        c.impresoraComandaNombre = "Cocina";
        ComandaListener::Opciones o;
        // Short waits, because the refused-job case leaves the queue closed for only 600 ms and
        // counts on several attempts in that time.
        o.esperaInicial = std::chrono::milliseconds(100);
        o.esperaMaxima = std::chrono::milliseconds(400);
        return std::make_unique<ComandaListener>(
            *estacion_,
            qx::ComandaPrinter::Entorno{std::make_shared<qx::ImpresorasSistema>(), nullptr,
                                        nullptr},
            c, estacionId_, empresa_, o);
    }
    // Reads through the other device's backend. A row that is missing or lacks the field counts as
    // not printed, so this can be polled. The doc_id joins table and zone: table 4 in "terraza" is
    // "4_terraza".
    bool impresa(const std::string &docId) {
        const Json f = camarero_->seleccionar(
            qx::Query("cocina_mesas").eq("empresa_id", empresa_).eq("doc_id", docId));
        return !f.empty() && f.at(0).value("impreso", false) == true;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!ServidorCups::motivoParaNoPoder().isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            return;
        // The order matters: the queue is given the receiver's port, so the receiver must be
        // listening first, and the scheduler must be running to take a queue. The chain stops at
        // the first step that fails.
        listo_ = cups_.iniciar(error_) && cocina_.escuchar() &&
                 cups_.anadirCola(QStringLiteral("Cocina"), cocina_.puerto(), error_, true);
        opciones_ = qxtest::opcionesEnMemoria();
        // The options start as the in-memory ones; one file path for both backends is what lets
        // them meet on the same rows.
        opciones_.rutaBaseDatos = (qxtest::carpetaTemporal() + "/quexal.db").toStdString();
        estacion_ = std::make_unique<qx::SqliteBackend>(opciones_);
        camarero_ = std::make_unique<qx::SqliteBackend>(opciones_);
        estacion_->insertar("empresas", Json{{"id", empresa_}}, false);
    }

    void init() {
        QXTEST_CUPS_REQUERIDO();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("Falta pdftotext (poppler-utils)");
        // Checked after the skips: without the tools listo_ is false as well, and then the case
        // has to be skipped, not failed.
        QVERIFY2(listo_, qPrintable(error_));
    }

    // Another device writes a table's order; the station prints it on the kitchen queue
    // and the row is marked printed for every device.
    void otroEquipoEnviaUnaComanda() {
        auto l = listener();
        l->iniciar();
        CocinaRepository repo(*camarero_, empresa_);
        esperar(repo.abrirMesa(
            MesaTPV{4, "terraza"},
            comanda({lineaEstacionCups("Caña", 2), lineaEstacionCups("Patatas bravas", 1)})));
        const QByteArray pdf = cocina_.esperarTrabajo();
        QVERIFY2(!pdf.isEmpty(), "la cocina no recibió la comanda");
        const QStringList t = textoPdf(pdf);
        QVERIFY2(t.contains("COMANDA"), qPrintable(t.join(" | ")));
        // The list is searched for a whole line, so nothing else may stand on it; the zone stored
        // as "terraza" is printed with a capital.
        QVERIFY(t.contains("Mesa 4 · Terraza"));
        QVERIFY(t.contains("2× Caña"));
        QVERIFY(t.contains("1× Patatas bravas"));
        // Polled, since the printer can have the job before the mark is in the database.
        QVERIFY(qxtest::hasta([&] { return impresa("4_terraza"); }));
        // Marking the row changes it again; that change must not bring out a second ticket.
        QVERIFY(cocina_.nadaMas());
        esperar(l->detener());
    }

    // Three orders written while the station is stopped all print once when it starts.
    void tresComandasConLaEstacionParada() {
        // The rows are stored before the listener exists, so it cannot hear of them as they change
        // and has to find them when it starts.
        CocinaRepository repo(*camarero_, empresa_);
        for (int m = 1; m <= 3; ++m)
            esperar(repo.abrirMesa(MesaTPV{10 + m, "interior"},
                                   comanda({lineaEstacionCups("Plato " + std::to_string(m), 1)})));
        auto l = listener();
        l->iniciar();
        QStringList titulos;
        for (int i = 0; i < 3; ++i) {
            const QByteArray pdf = cocina_.esperarTrabajo();
            QVERIFY2(!pdf.isEmpty(), "faltan comandas");
            const QStringList t = textoPdf(pdf);
            QVERIFY(t.size() > 3);
            // The fourth line of the ticket is the table's title, hence the size check above.
            titulos << t[3];
        }
        // Sorted because the order in which the three arrive is not part of the test.
        titulos.sort();
        QCOMPARE(titulos,
                 QStringList({"Mesa 11 · Interior", "Mesa 12 · Interior", "Mesa 13 · Interior"}));
        QVERIFY(cocina_.nadaMas());
        for (const char *m : {"11_interior", "12_interior", "13_interior"})
            QVERIFY(qxtest::hasta([&] { return impresa(m); }));
        esperar(l->detener());
    }

    // A queue that refuses jobs: the row stays unprinted and the job is tried again
    // until the queue takes it.
    void trabajoRechazadoSeReintenta() {
        const QString reject = ServidorCups::programa(QStringLiteral("cupsreject"));
        const QString accept = ServidorCups::programa(QStringLiteral("cupsaccept"));
        QVERIFY(!reject.isEmpty() && !accept.isEmpty());
        // Closed before the listener starts, so that even the first attempt is refused.
        QCOMPARE(qxtest::cups::ejecutar(reject, QStringList{QStringLiteral("Cocina")}), 0);
        auto l = listener();
        l->iniciar();
        CocinaRepository repo(*camarero_, empresa_);
        esperar(repo.abrirMesa(MesaTPV{7, "interior"}, comanda({lineaEstacionCups("Vermut", 2)})));
        QVERIFY(qxtest::hasta([&] { return !l->avisos.value().isEmpty(); }));
        QCOMPARE(l->avisos.value(), QStringList({"Comanda sin imprimir: Mesa 7"}));
        QTest::qWait(600);  // several attempts
        QVERIFY(!impresa("7_interior"));
        QVERIFY(cocina_.nadaMas(100));

        // From here no row is written and the listener is not restarted, so the ticket can only
        // come from its own retry.
        QCOMPARE(qxtest::cups::ejecutar(accept, QStringList{QStringLiteral("Cocina")}), 0);
        const QByteArray pdf = cocina_.esperarTrabajo();
        QVERIFY2(!pdf.isEmpty(), "no se reintentó");
        QVERIFY(textoPdf(pdf).contains("2× Vermut"));
        QVERIFY(qxtest::hasta([&] { return impresa("7_interior"); }));
        // The notice has to go away by itself once the order is printed.
        QVERIFY(qxtest::hasta([&] { return l->avisos.value().isEmpty(); }));
        QVERIFY(cocina_.nadaMas());
        esperar(l->detener());
    }
};

QTEST_MAIN(TestEstacionCups)
#include "test_estacion_cups.moc"
