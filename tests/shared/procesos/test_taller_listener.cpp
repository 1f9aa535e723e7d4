// The workshop print station: new records of its company print once; a reprint prints
// the record as stored, never what the request carries, and only so often; failed tickets
// stay, with a notice and a log row, and are retried; a missing printer is never replaced;
// a dropped channel shows the station offline, is made again and what was created
// meanwhile prints. Two embedded backends on one database file are two devices; the
// printers are a recording stand-in.

#include "core/util/uuid.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/procesos/canal_manual.h"
#include "shared/procesos/taller_listener.h"
#include "shared/repositories/taller_repository.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

using namespace qxtest::impresion;
using qx::Json;
using qx::TallerListener;
using qx::TallerRepository;
using qxtest::esperar;

namespace {

qx::BorradorReparacion borradorTallerListener(const std::string &cliente) {
    qx::BorradorReparacion b;
    b.id = qx::nuevoUuid();
    b.clienteId = qx::nuevoUuid();
    b.clienteNombre = cliente;
    b.dispositivoTipo = "Móvil";
    b.descripcion = "No enciende";
    return b;
}

}  // namespace

class TestTallerListener : public QObject {
    Q_OBJECT

    qx::SqliteBackendOptions opciones_;
    std::unique_ptr<qx::SqliteBackend> estacion_, mostrador_;
    std::string a_ = qx::nuevoUuid(), b_ = qx::nuevoUuid();
    std::shared_ptr<ImpresorasGrabadas> impresoras_;

    static TallerListener::Opciones rapido() {
        TallerListener::Opciones o;
        o.esperaInicial = std::chrono::milliseconds(20);
        o.esperaMaxima = std::chrono::milliseconds(80);
        o.esperaRenovacion = std::chrono::milliseconds(50);
        return o;
    }
    static qx::TenantConfig estacion() {
        qx::TenantConfig c;
        c.nombreEmpresa = "Taller Rayo";
        c.impresoraComandaTipo = "termica";
        c.impresoraComandaNombre = "Taller";
        c.modoApp = "qxtaller";
        return c;
    }
    std::unique_ptr<TallerListener> listener(qx::Backend &b, qx::TenantConfig c = estacion(),
                                             TallerListener::Opciones o = rapido()) {
        return std::make_unique<TallerListener>(
            b, qx::EntornoImpresionTaller{impresoras_, {}, {}, {}}, std::move(c), a_, o);
    }
    // The client named on each printed ticket, in order.
    QStringList clientes() const {
        QStringList r;
        for (const auto &t : impresoras_->trabajos)
            for (const QString &l : textoPdf(t.datos))
                if (l.startsWith(QStringLiteral("Cliente: "))) r << l.mid(9);
        return r;
    }
    Json logs(const std::string &operacion) {
        return estacion_->seleccionar(
            qx::Query("logs_errores").eq("empresa_id", a_).eq("operacion", operacion));
    }
    // Waits until the listener is subscribed and knows the records already there.
    void escuchando(TallerListener &l) {
        QVERIFY(qxtest::hasta([&] { return l.enLinea(); }));
        QTest::qWait(150);
    }

private Q_SLOTS:
    void init() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("Falta pdftotext (poppler-utils)");
        opciones_ = qxtest::opcionesEnMemoria();
        opciones_.rutaBaseDatos = (qxtest::carpetaTemporal() + "/taller_" +
                                   QString::fromStdString(qx::nuevoUuid()) + ".db")
                                      .toStdString();
        a_ = qx::nuevoUuid();
        b_ = qx::nuevoUuid();
        estacion_ = std::make_unique<qx::SqliteBackend>(opciones_);
        mostrador_ = std::make_unique<qx::SqliteBackend>(opciones_);
        for (const std::string *e : {&a_, &b_}) {
            esperar(estacion_->insert("empresas", Json{{"id", *e}}));
            esperar(estacion_->insert("config", Json{{"empresa_id", *e}}));
        }
        impresoras_ = std::make_shared<ImpresorasGrabadas>();
        impresoras_->instaladas = {{"Cocina", true}, {"Taller", false}};
    }
    void cleanup() {
        mostrador_.reset();
        estacion_.reset();
    }

    // A repair and an order made on another device print once each on the station's
    // printer; a record of another company and a record already there at start do not.
    void nuevosRegistrosUnaVez() {
        TallerRepository enA(*mostrador_, a_), enB(*mostrador_, b_);
        esperar(enA.crearReparacion(borradorTallerListener("Anterior")));
        auto l = listener(*estacion_);
        l->iniciar();
        escuchando(*l);
        const auto rep = esperar(enA.crearReparacion(borradorTallerListener("Ana")));
        qx::BorradorPedidoCita p;
        p.id = qx::nuevoUuid();
        p.clienteId = qx::nuevoUuid();
        p.clienteNombre = "Bea";
        p.descripcion = "Funda";
        p.fechaEntrada = QDateTime::currentDateTime();
        esperar(enA.crearPedidoCita(p));
        esperar(enB.crearReparacion(borradorTallerListener("Ajeno")));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 2; }));
        QTest::qWait(300);
        QCOMPARE(clientes(), QStringList({"Ana", "Bea"}));
        QCOMPARE(impresoras_->trabajos[0].impresora, QString("Taller"));
        QCOMPARE(impresoras_->trabajos[0].nombre,
                 QString::fromStdString("entrada_" + *rep.numeroReparacion + ".pdf"));
        QVERIFY(textoPdf(impresoras_->trabajos[1].datos).contains("PEDIDO / CITA"));
        // A normal start is no drop: nothing said, nothing logged.
        QVERIFY(l->avisos.value().isEmpty());
        QCOMPARE(logs("escuchar_taller").size(), size_t(0));
        esperar(l->detener());
    }

    // A reprint prints the stored record, not the text sent with it; an id of another
    // company prints nothing and is logged; reprints of one record are limited.
    void reimpresionDeLoGuardado() {
        TallerRepository enA(*mostrador_, a_), enB(*mostrador_, b_);
        qx::Reparacion guardada = esperar(enA.crearReparacion(borradorTallerListener("Ana")));
        qx::Reparacion ajena = esperar(enB.crearReparacion(borradorTallerListener("Ajeno")));
        auto l = listener(*estacion_);
        l->iniciar();
        escuchando(*l);

        qx::Reparacion falsa = guardada;
        falsa.clienteNombre = "Texto enviado";
        falsa.empresaId = b_;
        esperar(enA.pedirReimpresion(falsa));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 1; }));
        QCOMPARE(clientes(), QStringList({"Ana"}));

        // Another company's record, even sent on this company's channel.
        esperar(enA.pedirReimpresion(ajena));
        QVERIFY(qxtest::hasta([&] { return logs("imprimir_ticket_taller").size() == 1; }));
        QCOMPARE(impresoras_->trabajos.size(), size_t(1));

        // Two more print (three within the window), the fourth and fifth do not.
        for (int i = 0; i < 4; ++i) esperar(enA.pedirReimpresion(guardada));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 3; }));
        QVERIFY(qxtest::hasta([&] { return logs("reimprimir_taller").size() == 2; }));
        QTest::qWait(300);
        QCOMPARE(clientes(), QStringList({"Ana", "Ana", "Ana"}));
        esperar(l->detener());
    }

    // Requests that carry no usable kind or data print nothing.
    void reimpresionesMalFormadas_data() {
        QTest::addColumn<QString>("carga");
        QTest::newRow("sin tipo") << R"({"data":{"id":"X"}})";
        QTest::newRow("sin data") << R"({"tipo":"reparacion"})";
        QTest::newRow("tipo desconocido") << R"({"tipo":"factura","data":{"id":"X"}})";
        QTest::newRow("data sin id") << R"({"tipo":"reparacion","data":{"cliente_nombre":"Z"}})";
        QTest::newRow("data no objeto") << R"({"tipo":"pedido","data":"X"})";
    }
    void reimpresionesMalFormadas() {
        QFETCH(QString, carga);
        TallerRepository enA(*mostrador_, a_);
        const qx::Reparacion r = esperar(enA.crearReparacion(borradorTallerListener("Ana")));
        std::string texto = carga.toStdString();
        const auto pos = texto.find("\"X\"");
        if (pos != std::string::npos) texto.replace(pos, 3, "\"" + r.id + "\"");
        auto l = listener(*estacion_);
        l->iniciar();
        escuchando(*l);
        auto canal = mostrador_->channel("taller_tickets_" + a_);
        esperar(canal->subscribe());
        esperar(canal->sendBroadcast("reimprimir", Json::parse(texto)));
        QTest::qWait(400);
        QVERIFY(impresoras_->trabajos.empty());
        esperar(mostrador_->removeChannel(canal));
        esperar(l->detener());
    }

    // A refused ticket stays with its notice and one log row, is tried again and prints
    // once the printer takes it; the notice then goes.
    void rechazadoSeReintenta() {
        impresoras_->respuesta = false;
        auto l = listener(*estacion_);
        l->iniciar();
        escuchando(*l);
        TallerRepository enA(*mostrador_, a_);
        const auto r = esperar(enA.crearReparacion(borradorTallerListener("Ana")));
        const QString aviso = QStringLiteral("Ticket de taller sin imprimir: ") +
                              QString::fromStdString(*r.numeroReparacion);
        QVERIFY(qxtest::hasta([&] { return l->avisos.value() == QStringList({aviso}); }));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() >= 3; }));
        QCOMPARE(logs("imprimir_ticket_taller").size(), size_t(1));
        const std::size_t intentos = impresoras_->trabajos.size();
        impresoras_->respuesta = true;
        QVERIFY(qxtest::hasta([&] { return l->avisos.value().isEmpty(); }));
        QCOMPARE(l->enCola(), size_t(0));
        QTest::qWait(200);
        QCOMPARE(impresoras_->trabajos.size(), intentos + 1);
        esperar(l->detener());
    }

    // A configured printer that is not installed: nothing goes to the default printer;
    // the ticket waits with its notice and prints once that printer is there.
    void impresoraAusenteNoSeSustituye() {
        impresoras_->instaladas = {{"Cocina", true}};
        auto l = listener(*estacion_);
        l->iniciar();
        escuchando(*l);
        TallerRepository enA(*mostrador_, a_);
        esperar(enA.crearReparacion(borradorTallerListener("Ana")));
        QVERIFY(qxtest::hasta([&] { return !l->avisos.value().isEmpty(); }));
        QTest::qWait(200);
        QVERIFY(impresoras_->trabajos.empty());
        const Json log = logs("imprimir_ticket_taller");
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(log.at(0).value("detalle", ""), std::string("Impresora «Taller» no encontrada"));
        impresoras_->instaladas.push_back({"Taller", false});
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 1; }));
        QCOMPARE(impresoras_->trabajos[0].impresora, QString("Taller"));
        esperar(l->detener());
    }

    // A channel that drops: the station says it is offline and logs it, makes a new
    // channel when the old one does not come back, and then prints what was created
    // meanwhile, once; what was there before it first listened is not printed.
    void canalCaidoSeRenueva() {
        qxtest::BackendCanalManual conCanal(opciones_);
        TallerRepository enA(*mostrador_, a_);
        esperar(enA.crearReparacion(borradorTallerListener("Antes")));
        auto l = listener(conCanal);
        l->iniciar();
        QVERIFY(qxtest::hasta([&] { return l->enLinea(); }));
        QTest::qWait(150);
        QCOMPARE(conCanal.canales.size(), size_t(1));

        conCanal.canales[0]->fijar(qx::ChannelStatus::Errored);
        QVERIFY(!l->enLinea());
        QCOMPARE(l->avisos.value().size(), 1);
        QVERIFY(l->avisos.value()[0].contains(QStringLiteral("sin conexión")));
        esperar(enA.crearReparacion(borradorTallerListener("Durante")));

        QVERIFY(qxtest::hasta([&] { return conCanal.canales.size() == 2; }));
        QCOMPARE(conCanal.quitados, 1);
        QVERIFY(qxtest::hasta([&] { return l->enLinea() && l->avisos.value().isEmpty(); }));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 1; }));
        QTest::qWait(200);
        QCOMPARE(clientes(), QStringList({"Durante"}));
        QVERIFY(qxtest::hasta([&] { return logs("escuchar_taller").size() == 1; }));

        // The old channel coming back late changes nothing.
        conCanal.canales[0]->fijar(qx::ChannelStatus::Errored);
        QVERIFY(l->enLinea());
        esperar(l->detener());
    }

    // Without a company the station never subscribes; stopping forgets what it printed.
    void sinEmpresaYDetener() {
        qxtest::BackendCanalManual manual(opciones_);
        TallerListener vacio(manual, qx::EntornoImpresionTaller{impresoras_, {}, {}, {}},
                             estacion(), "");
        vacio.iniciar();
        QVERIFY(!vacio.escuchando());
        QVERIFY(manual.canales.empty());
        auto l = listener(*estacion_);
        l->iniciar();
        escuchando(*l);
        TallerRepository enA(*mostrador_, a_);
        esperar(enA.crearReparacion(borradorTallerListener("Ana")));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 1; }));
        QVERIFY(l->recordados() > 0);
        esperar(l->detener());
        QVERIFY(!l->escuchando());
        QCOMPARE(l->recordados(), size_t(0));
    }
};

QTEST_MAIN(TestTallerListener)
#include "test_taller_listener.moc"
