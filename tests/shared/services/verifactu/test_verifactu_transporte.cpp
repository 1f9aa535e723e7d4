// The exchange over mutual TLS against a test agency on 127.0.0.1, for every kind of
// reply and failure, and the state each one leaves the record in.

#include "shared/services/verifactu/transporte_verifactu.h"

#include "agencia_prueba.h"

#include <QTest>

using qx::EstadoEnvio;
using qxtest::AgenciaPrueba;

namespace {

// Drives qx::TransporteMtls against a scripted local agency and follows the result through
// qx::leerRespuesta to the record's state. A row sets what the agency answers and how the client
// connects; intercambios() starts an agency and a transport for it, sends one request, then checks
// the result and what the agency received. rechazosPrevios() needs no agency, since its calls must
// fail beforehand. The certificates in certs_ are shared and must exist before either runs. This
// constant is the accepted reply that several rows send or alter.
const QByteArray correcto =
    "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
    "<tikR:RespuestaRegFactuSistemaFacturacion xmlns:tikR=\"urn:r\"><tikR:CSV>A-XYZ123</tikR:CSV>"
    "<tikR:EstadoEnvio>Correcto</tikR:EstadoEnvio><tikR:RespuestaLinea>"
    "<tikR:EstadoRegistro>Correcto</tikR:EstadoRegistro></tikR:RespuestaLinea>"
    "</tikR:RespuestaRegFactuSistemaFacturacion></env:Body></env:Envelope>";

}  // namespace

class TestVerifactuTransporte : public QObject {
    Q_OBJECT

    qxtest::CertificadosPrueba certs_;

private Q_SLOTS:
    // Qt Test calls this slot once before the first test, so the same authority and client
    // certificates serve the whole run.
    void initTestCase() { QXTEST_CREAR_CERTIFICADOS(certs_); }

    void intercambios_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QByteArray>("tipo");
        QTest::addColumn<bool>("sinRespuesta");
        QTest::addColumn<QString>("cliente");  // "propio", "ajeno"
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("confiarCa");
        // The status reported by the transport. It is 0 when no usable reply came back, even in
        // rows where the agency was told to send 200.
        QTest::addColumn<int>("statusLeido");
        // An empty text means no error may be set, "*" accepts any error that is not empty, and
        // other texts are compared as the start of the message.
        QTest::addColumn<QString>("error");  // expected start of the transport error
        QTest::addColumn<QString>("estado");

        const QByteArray xml = "text/xml; charset=UTF-8";
        QTest::newRow("Correcto con CSV") << 200 << correcto << xml << false << "propio"
                                          << "127.0.0.1" << true << 200 << ""
                                          << "aceptada";
        // The copy is needed because replace() changes the array in place and correcto is const.
        // Searching with the opening tag leaves the Correcto of EstadoEnvio alone.
        QTest::newRow("AceptadoConErrores")
            << 200
            << QByteArray(correcto).replace("<tikR:EstadoRegistro>Correcto",
                                            "<tikR:EstadoRegistro>AceptadoConErrores")
            << xml << false << "propio"
            << "127.0.0.1" << true << 200 << ""
            << "aceptada";
        QTest::newRow("Incorrecto con código")
            << 200
            << QByteArray("<r:RespuestaLinea xmlns:r=\"urn:r\">"
                          "<r:EstadoRegistro>Incorrecto</r:EstadoRegistro>"
                          "<r:CodigoErrorRegistro>4102</r:CodigoErrorRegistro>"
                          "<r:DescripcionErrorRegistro>Formato</r:DescripcionErrorRegistro>"
                          "</r:RespuestaLinea>")
            << xml << false << "propio"
            << "127.0.0.1" << true << 200 << ""
            << "rechazada";
        // To the transport a 500 with a body is a completed exchange, so no transport error is
        // set. The fault names no side to blame, and the record is retried.
        QTest::newRow("SOAP fault")
            << 500
            << QByteArray("<e:Fault xmlns:e=\"urn:e\"><faultstring>Error interno</faultstring>"
                          "</e:Fault>")
            << xml << false << "propio"
            << "127.0.0.1" << true << 500 << ""
            << "reintentando";
        QTest::newRow("página HTML") << 200 << QByteArray("<html><body>Login</body></html>")
                                     << QByteArray("text/html") << false << "propio"
                                     << "127.0.0.1" << true << 200 << ""
                                     << "reintentando";
        QTest::newRow("500") << 500 << QByteArray("Internal Server Error")
                             << QByteArray("text/plain") << false << "propio"
                             << "127.0.0.1" << true << 500 << ""
                             << "reintentando";
        // The "1s" in the expected text comes from the header limit set in intercambios(); change
        // both together.
        QTest::newRow("sin respuesta") << 200 << QByteArray() << xml << true << "propio"
                                       << "127.0.0.1" << true << 0 << "HTTP response timeout (1s)"
                                       << "reintentando";
        // The bytes FF and FE never occur in UTF-8. The whole reply is dropped, status included,
        // so 200 on the wire becomes 0 here.
        QTest::newRow("cuerpo no UTF-8")
            << 200 << QByteArray("<a:CSV>\xff\xfe</a:CSV>") << xml << false << "propio"
            << "127.0.0.1" << true << 0 << "La respuesta de la AEAT no es UTF-8"
            << "reintentando";
        QTest::newRow("certificado de cliente rechazado")
            << 200 << correcto << xml << false << "ajeno"
            << "127.0.0.1" << true << 0 << "*"
            << "reintentando";
        // The same agency is reached under a name that its certificate does not match, so trusting
        // the authority is not enough.
        QTest::newRow("nombre de host distinto") << 200 << correcto << xml << false << "propio"
                                                 << "localhost" << true << 0 << "Error TLS"
                                                 << "reintentando";
        QTest::newRow("CA del servidor no confiada") << 200 << correcto << xml << false << "propio"
                                                     << "127.0.0.1" << false << 0 << "Error TLS"
                                                     << "reintentando";
    }
    void intercambios() {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QByteArray, tipo);
        QFETCH(bool, sinRespuesta);
        QFETCH(QString, cliente);
        QFETCH(QString, host);
        QFETCH(bool, confiarCa);
        QFETCH(QString, error);

        AgenciaPrueba agencia(certs_);
        agencia.guion = {status, cuerpo, tipo, sinRespuesta};
        qx::TransporteMtls::Opciones o;
        // The header limit is the short one because the row without a reply has to wait it out in
        // full.
        o.conexion = std::chrono::seconds(5);
        o.cabecera = std::chrono::seconds(1);
        o.cuerpo = std::chrono::seconds(5);
        // Without this authority the agency's certificate cannot be verified, which is what the
        // row with confiarCa false relies on.
        if (confiarCa) o.autoridadesAdicionales = {certs_.caPem};
        qx::TransporteMtls t(o);
        const bool propio = cliente == "propio";
        // The ñ takes two bytes in UTF-8, so a change of encoding on the way would show in the
        // comparison of the received body.
        const std::string xml = "<?xml version=\"1.0\"?><x>ñ</x>";
        // Certificate and key are picked with the same flag. A mixed pair would fail for a reason
        // other than the one the row is about.
        const qx::ResultadoIntercambio r = qxtest::esperar(t.intercambiar(
            agencia.url(host), xml, (propio ? certs_.clientePem : certs_.ajenoPem).toStdString(),
            (propio ? certs_.clienteClavePem : certs_.ajenoClavePem).toStdString()));

        QTEST(r.httpStatus, "statusLeido");
        if (error.isEmpty()) {
            QVERIFY2(!r.errorTransporte, r.errorTransporte ? r.errorTransporte->c_str() : "");
            QCOMPARE(QByteArray::fromStdString(r.cuerpo), cuerpo);
        } else {
            QVERIFY(r.errorTransporte && !r.errorTransporte->empty());
            if (error != "*")
                QVERIFY2(QString::fromStdString(*r.errorTransporte).startsWith(error),
                         r.errorTransporte->c_str());
        }
        // A failed exchange goes through the same reading as a reply, which ties every transport
        // error in the table to a state.
        QTEST(QString::fromUtf8(qx::texto(qx::leerRespuesta(r).estado).data()), "estado");

        // What reached the agency: the request as sent, under the company's certificate.
        if (propio && confiarCa && host == "127.0.0.1") {
            // Exactly one request, also in the rows with no reply or an unreadable one: the
            // transport does not repeat a submission by itself.
            QCOMPARE(agencia.peticiones.size(), size_t(1));
            const auto &p = agencia.peticiones.front();
            QCOMPARE(p.cuerpo, QByteArray::fromStdString(xml));
            QCOMPARE(p.clienteCn, QString("cliente"));
            // Header names ignore case, so the whole head is lowered and the expected texts below
            // are written in lower case, path included.
            const QByteArray cab = p.cabeceras.toLower();
            QVERIFY(
                cab.contains("post /wlpl/tike-cont/ws/sistemafacturacion/verifactusoap http/1.1"));
            QVERIFY(cab.contains("content-type: text/xml; charset=utf-8"));
            QVERIFY(cab.contains("soapaction: \"\""));
        } else if (!propio) {
            // With the foreign certificate the agency must not have recorded any request, so the
            // XML never got that far.
            QVERIFY(agencia.peticiones.empty());
        }
    }

    // Only https endpoints; unreadable keys fail before any connection.
    void rechazosPrevios_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("claveValida");
        // Key and certificate are good here, which leaves the scheme as the reason for the
        // refusal.
        QTest::newRow("http") << "http://127.0.0.1:1/x" << true;
        QTest::newRow("sin esquema") << "127.0.0.1/x" << true;
        // The scheme is right here, and the key is cut to "-----BEGIN".
        QTest::newRow("clave ilegible") << "https://127.0.0.1:1/x" << false;
    }
    void rechazosPrevios() {
        QFETCH(QString, url);
        QFETCH(bool, claveValida);
        qx::TransporteMtls t;
        const auto r = qxtest::esperar(t.intercambiar(
            url.toStdString(), "<x/>", certs_.clientePem.toStdString(),
            claveValida ? certs_.clienteClavePem.toStdString() : std::string("-----BEGIN")));
        QVERIFY(r.errorTransporte);
        // Status 0 goes with the error, as in the failures of intercambios().
        QCOMPARE(r.httpStatus, 0);
    }
};

QTEST_GUILESS_MAIN(TestVerifactuTransporte)
#include "test_verifactu_transporte.moc"
