// The workshop print station end to end: two devices on one database file (two embedded
// backends), the station printing through a private CUPS scheduler to its queue, whose
// network printer is a listener of this test; and a work order printed from a device on
// a documents queue, its QR code read back from what the printer received.

#include "core/platform/servidor_cups.h"
#include "core/util/uuid.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/procesos/proceso_impresion_taller.h"
#include "shared/procesos/taller_listener.h"
#include "shared/repositories/taller_repository.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QElapsedTimer>
#include <QTest>

using namespace qxtest::cups;
using namespace qxtest::impresion;
using qx::Json;
using qx::TallerListener;
using qx::TallerRepository;
using qxtest::esperar;

namespace {}  // namespace

// Two receivers stand behind three queues: "Taller" leads to taller_, while "Cocina" and "Oficina"
// both lead to oficina_, so a job sent to the wrong queue turns up where a case can see it. The
// listener works on estacion_, and mostrador_ is the other device. Both cases share the receivers,
// so each must collect the jobs it causes.
class TestEstacionTallerCups : public QObject {
    Q_OBJECT

    ServidorCups cups_;
    Receptor taller_, oficina_;
    QString error_;
    bool listo_ = false;
    qx::SqliteBackendOptions opciones_;
    std::string empresa_ = qx::nuevoUuid();
    std::unique_ptr<qx::SqliteBackend> estacion_, mostrador_;

    // Both cases print with this one configuration: the reception ticket must go to the queue
    // named for orders, and the work order to the one named for documents. The names must match
    // the queues added in initTestCase.
    static qx::TenantConfig configEstacionTaller() {
        qx::TenantConfig c;
        c.nombreEmpresa = "Taller Rayo";
        c.impresoraComandaTipo = "termica";
        c.impresoraComandaNombre = "Taller";
        c.impresoraDocumentosTipo = "normal";
        c.impresoraDocumentosNombre = "Oficina";
        c.modoApp = "qxtaller";
        return c;
    }
    // Only the system's printers are supplied and the other members stay empty. Each call makes a
    // new environment, so the listener and the print process share none.
    qx::EntornoImpresionTaller entorno() {
        return qx::EntornoImpresionTaller{std::make_shared<qx::ImpresorasSistema>(), {}, {}, {}};
    }
    std::unique_ptr<TallerListener> listener() {
        TallerListener::Opciones o;
        o.esperaInicial = std::chrono::milliseconds(100);
        o.esperaMaxima = std::chrono::milliseconds(400);
        return std::make_unique<TallerListener>(*estacion_, entorno(), configEstacionTaller(),
                                                empresa_, o);
    }
    // New ids on each call keep the repairs of the two cases apart. No repair number is set here;
    // the record gets it when it is created.
    static qx::BorradorReparacion borrador(const std::string &cliente) {
        qx::BorradorReparacion b;
        b.id = qx::nuevoUuid();
        b.clienteId = qx::nuevoUuid();
        b.clienteNombre = cliente;
        b.clienteTelefono = "600 111 222";
        b.dispositivoTipo = "Portátil";
        b.marca = "Lenovo";
        b.descripcion = "Teclado sin respuesta";
        return b;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!ServidorCups::motivoParaNoPoder().isEmpty() || !hayHerramientas()) return;
        // Each receiver listens before its port is given to a queue. "Cocina" is not named in the
        // configuration: it is there so that a ticket sent to it by mistake reaches oficina_.
        listo_ = cups_.iniciar(error_) && taller_.escuchar() && oficina_.escuchar() &&
                 cups_.anadirCola(QStringLiteral("Cocina"), oficina_.puerto(), error_, true) &&
                 cups_.anadirCola(QStringLiteral("Taller"), taller_.puerto(), error_) &&
                 cups_.anadirCola(QStringLiteral("Oficina"), oficina_.puerto(), error_);
        opciones_ = qxtest::opcionesEnMemoria();
        opciones_.rutaBaseDatos = (qxtest::carpetaTemporal() + "/taller_cups.db").toStdString();
        estacion_ = std::make_unique<qx::SqliteBackend>(opciones_);
        mostrador_ = std::make_unique<qx::SqliteBackend>(opciones_);
        // Waited for, so the company's row is stored before a case writes repairs under its id.
        esperar(estacion_->insert("empresas", Json{{"id", empresa_}}));
    }

    void init() {
        QXTEST_CUPS_REQUERIDO();
        if (!hayHerramientas()) QSKIP("Faltan pdftotext, pdftoppm o zbarimg");
        QVERIFY2(listo_, qPrintable(error_));
    }

    // A repair made on another device prints its reception ticket on the station's
    // queue; a reprint request carrying other text prints the stored record again.
    void reparacionDeOtroEquipoYReimpresion() {
        auto l = listener();
        l->iniciar();
        // The repair is made only once the station is online, plus a short margin, so what is
        // tested is a change that arrives while it listens, not rows found at the start.
        QVERIFY(qxtest::hasta([&] { return l->enLinea(); }));
        QTest::qWait(200);
        TallerRepository mostrador(*mostrador_, empresa_);
        const qx::Reparacion r = esperar(mostrador.crearReparacion(borrador("Ana García")));
        const QByteArray pdf = taller_.esperarTrabajo();
        QVERIFY2(!pdf.isEmpty(), "la estación no imprimió el ticket de entrada");
        const QStringList t = textoPdf(pdf);
        QVERIFY2(t.contains("ENTRADA TALLER"), qPrintable(t.join(" | ")));
        // The number comes from the record returned by the creation, so the ticket must show the
        // stored one.
        QVERIFY(t.contains(QString::fromStdString(*r.numeroReparacion)));
        QVERIFY(t.contains("Cliente: Ana García"));
        QVERIFY(t.contains("Dispositivo: Lenovo"));
        QVERIFY(taller_.nadaMas());

        // Same id, other texts: the request names the right record but carries false data, which
        // shows whether the ticket is made from the request or from the database.
        qx::Reparacion enviada = r;
        enviada.clienteNombre = "Nombre inventado";
        enviada.descripcion = "Texto que no está guardado";
        esperar(mostrador.pedirReimpresion(enviada));
        const QByteArray otra = taller_.esperarTrabajo();
        QVERIFY2(!otra.isEmpty(), "no se reimprimió");
        const QStringList t2 = textoPdf(otra);
        QVERIFY(t2.contains("Cliente: Ana García"));
        QVERIFY(t2.contains("Teclado sin respuesta"));
        // The lines are joined to look for a fragment anywhere on the ticket; contains on the list
        // would only match a whole line.
        QVERIFY(!t2.join(' ').contains("inventado"));
        QVERIFY(!t2.join(' ').contains("no está guardado"));
        QVERIFY(taller_.nadaMas());
        // Covers two queues at once, since both "Cocina" and "Oficina" end at this receiver.
        QVERIFY(oficina_.nadaMas(100));
        esperar(l->detener());
    }

    // A work order printed from a device on the documents queue: its QR code, read from
    // the printed PDF, is the record's tracking link.
    void parteConQrDeSeguimiento() {
        TallerRepository mostrador(*mostrador_, empresa_);
        const qx::Reparacion r = esperar(mostrador.crearReparacion(borrador("Bea López")));
        // No listener runs in this case, so the job that reaches the office can only come from
        // this process, on the counter's own backend.
        qx::ProcesoImpresionTaller proceso(
            mostrador, entorno(),
            {QStringLiteral("https://app.quexal.test"), QStringLiteral("quexal.test")});
        const auto res = esperar(proceso.imprimirParte(configEstacionTaller(), true, r.id));
        QVERIFY(res.impreso);
        // The documents queue has to be chosen, although the configuration names a ticket printer
        // too.
        QCOMPARE(res.impresora, QString("Oficina"));
        const QByteArray pdf = oficina_.esperarTrabajo();
        QVERIFY2(!pdf.isEmpty(), "la oficina no recibió el parte");
        QVERIFY(textoPdf(pdf).join(' ').contains("PARTE DE REPARACIÓN"));
        const QString enlace =
            QStringLiteral("https://app.quexal.test/?r=") + QString::fromStdString(r.id);
        // The whole list is compared, so the document must carry this one code and no other; the
        // link ends in the record's id.
        QCOMPARE(qrDelPdf(pdf), QStringList({enlace}));
    }
};

QTEST_MAIN(TestEstacionTallerCups)
#include "test_estacion_taller_cups.moc"
