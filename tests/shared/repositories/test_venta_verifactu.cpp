// A sale, end to end, on the embedded backend with VeriFactu active and the test tax
// agency running: the ticket is written, fingerprinted and submitted by the program's
// sender over mutual TLS with the company's stored certificate; it ends "aceptada" with
// the agency's CSV on its row and the exchange in verifactu_envios_log. The private key
// reaches only the TLS exchange: not the database files, the preferences, the ticket's
// XML, the log row nor the program's log output.

#include "shared/repositories/ticket_repository.h"

#include "banco.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/fechas.h"
#include "shared/services/verifactu/agencia_prueba.h"
#include "shared/services/verifactu/verifactu_envio_service.h"
#include "shared/services/verifactu/verifactu_xsd.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <ctime>

using qx::Json;

namespace {

const QByteArray respuestaCorrecta =
    "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
    "<tikR:RespuestaRegFactuSistemaFacturacion xmlns:tikR=\"urn:r\"><tikR:CSV>A-VENTA-77"
    "</tikR:CSV><tikR:EstadoEnvio>Correcto</tikR:EstadoEnvio><tikR:RespuestaLinea>"
    "<tikR:EstadoRegistro>Correcto</tikR:EstadoRegistro></tikR:RespuestaLinea>"
    "</tikR:RespuestaRegFactuSistemaFacturacion></env:Body></env:Envelope>";

// Everything the program logs while a test runs.
QStringList &registro() {
    static QStringList lineas;
    return lineas;
}
QtMessageHandler anterior = nullptr;
void capturar(QtMsgType tipo, const QMessageLogContext &ctx, const QString &texto) {
    registro() << texto;
    if (anterior) anterior(tipo, ctx, texto);
}

QByteArray contenidoVentaVerifactu(const QString &ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A line from the middle of the key's PEM text: a piece of the key itself.
QByteArray trozoDeClave(const QByteArray &pem) {
    const QList<QByteArray> lineas = pem.split('\n');
    return lineas.value(lineas.size() / 2);
}

}  // namespace

class TestVentaVerifactu : public QObject {
    Q_OBJECT

    qxtest::CertificadosPrueba certs_;

private Q_SLOTS:
    void initTestCase() {
        QXTEST_CREAR_CERTIFICADOS(certs_);
        anterior = qInstallMessageHandler(capturar);
    }
    void cleanupTestCase() { qInstallMessageHandler(anterior); }

    void ventaAceptadaConSuCsv() {
        registro().clear();
        qxtest::AgenciaPrueba agencia(certs_);
        agencia.guion.cuerpo = respuestaCorrecta;

        // The company's data folder: its database and the installation's preferences.
        const QString carpeta = qxtest::carpetaTemporal() + "/datos";
        QDir().mkpath(carpeta);
        qx::SqliteBackendOptions o;
        o.rutaBaseDatos = QDir(carpeta).filePath("quexal.db").toStdString();
        o.rutaEsquema = qxtest::archivoEsquema().toStdString();
        o.carpetaDatos = carpeta.toStdString();
        o.restaurarSesion = false;
        auto backend = std::make_unique<qx::SqliteBackend>(o);
        const std::string empresa = qx::nuevoUuid();
        qxtest::esperar(backend->insert("empresas", Json{{"id", empresa}}));
        qxtest::esperar(backend->insert("config", Json{{"empresa_id", empresa},
                                                       {"cif", "B98765430"},
                                                       {"nombre_fiscal", "Sol & Mar SL"}}));
        qxtest::activarVerifactu(*backend, empresa, certs_);
        qx::EnvioVerifactuInstalado envio(qxtest::envioAgencia(agencia, certs_));

        qx::TicketRepository repo(*backend, empresa);
        qx::TicketRepository::Venta venta;
        qx::LineaTicket l;
        l.nombre = "Café con leche";
        l.precio = 12.10;
        l.cantidad = 1;
        l.iva = 21;
        venta.lineas = {l};
        venta.total = 12.10;
        const qx::Ticket t = qxtest::esperar(repo.crearTicket(std::move(venta)));
        QVERIFY(t.verifactu.huella);

        // The submission runs on its own; the row says when it is over.
        Json fila;
        QElapsedTimer reloj;
        reloj.start();
        do {
            qxtest::procesarEventos(20);
            fila = backend->seleccionar(qx::Query("tickets").eq("id", t.id)).at(0);
        } while (fila.value("verifactu_estado_envio", "") != "aceptada" &&
                 fila.value("verifactu_estado_envio", "") != "rechazada" &&
                 fila.value("verifactu_estado_envio", "") != "reintentando" &&
                 reloj.elapsed() < 30000);
        QCOMPARE(fila.value("verifactu_estado_envio", ""), std::string("aceptada"));
        QCOMPARE(fila.value("verifactu_csv_aeat", ""), std::string("A-VENTA-77"));

        // The fingerprint, worked out from the ticket's own texts: total 12.10 with 21 %
        // VAT (2.10), its local issue day, the first of the chain, its generation moment.
        const QDateTime gen = *qx::leerFechaIso(fila.value("verifactu_fecha_hora_gen", ""));
        const QString huso = QString::fromStdString(fila.value("verifactu_huso_horario", ""));
        const QString generado =
            gen.toOffsetFromUtc(gen.toLocalTime().offsetFromUtc()).toString("yyyy-MM-ddTHH:mm:ss") +
            huso;
        const QString dia =
            qx::leerFechaIso(fila.value("fecha_hora", ""))->toLocalTime().toString("dd-MM-yyyy");
        QCOMPARE(fila.value("verifactu_huella", ""),
                 qxtest::huellaEsperada("B98765430", QString::fromStdString(t.numero), dia, "F2",
                                        "2.10", "12.10", "", generado));

        // What the agency received is the stored XML, valid, sent with the client's certificate.
        QCOMPARE(agencia.peticiones.size(), 1u);
        const std::string xml = fila.value("verifactu_xml", "");
        QCOMPARE(agencia.peticiones[0].cuerpo.toStdString(), xml);
        QCOMPARE(agencia.peticiones[0].clienteCn, QString("cliente"));
        const QString x = QString::fromStdString(xml);
        QVERIFY(x.contains("<sf:TipoFactura>F2</sf:TipoFactura>"));
        QVERIFY(x.contains("<sf:Huella>" + QString::fromStdString(*t.verifactu.huella) +
                           "</sf:Huella>"));
        QVERIFY(x.contains("<sf:FechaHoraHusoGenRegistro>" + generado +
                           "</sf:FechaHoraHusoGenRegistro>"));
        QVERIFY(x.contains("<sf:ImporteTotal>12.10</sf:ImporteTotal>"));

        // The exchange's log row.
        const Json log = backend->seleccionar(
            qx::Query("verifactu_envios_log").eq("empresa_id", empresa).eq("documento_id", t.id));
        QCOMPARE(log.size(), 1u);
        QCOMPARE(log.at(0).value("request_xml", ""), xml);
        QCOMPARE(log.at(0).value("csv_devuelto", ""), std::string("A-VENTA-77"));
        QCOMPARE(log.at(0).value("http_status", 0), 200);

        // The key stays out of every row, file and log line.
        const QByteArray trozo = trozoDeClave(certs_.clienteClavePem);
        QVERIFY(trozo.size() > 40);
        const std::string t8 = trozo.toStdString();
        QVERIFY(fila.dump().find(t8) == std::string::npos);
        QVERIFY(log.dump().find(t8) == std::string::npos);
        QVERIFY(xml.find("PRIVATE KEY") == std::string::npos);
        for (const QString &linea : registro()) {
            QVERIFY2(!linea.contains(QString::fromLatin1(trozo)), qPrintable(linea));
            QVERIFY(!linea.contains("PRIVATE KEY"));
        }
        QVERIFY(registro().join('\n').contains("[VF]"));  // the traces were captured
        backend.reset();
        for (const QString &n : QDir(carpeta).entryList(QDir::Files))
            QVERIFY2(!contenidoVentaVerifactu(carpeta + "/" + n).contains(trozo), qPrintable(n));

        QX_VALIDAR_XSD(QByteArray::fromStdString(xml));
    }
};

int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCoreApplication app(argc, argv);
    TestVentaVerifactu t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_venta_verifactu.moc"
