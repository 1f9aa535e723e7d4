// The agency's reply and the failures of an exchange → the record's state, its error
// text, the CSV kept, and the attempt-log row.

#include "shared/services/verifactu/verifactu_respuesta.h"

#include <QTest>

using qx::EstadoEnvio;
using qx::ResultadoIntercambio;

namespace {

// Feeds hand-built ResultadoIntercambio values to qx::leerRespuesta and checks the
// LecturaRespuesta that comes back: state, CSV, error text, error code, duplicate marks and
// whether a retry is due. The envelope made here wraps a record fragment, with the CSV element
// left out when no CSV is given; rows that need another shape write their XML out in full.
// estados() also passes the exchange and its reading on to filaLogEnvio to check the log row. No
// network is used and the tests share no state, so they can run in any order.
std::string respuestaVerifactuRespuesta(const std::string &registro, const std::string &csv = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
           "<tikR:RespuestaRegFactuSistemaFacturacion xmlns:tikR=\"urn:r\">" +
           (csv.empty() ? std::string() : "<tikR:CSV>" + csv + "</tikR:CSV>") +
           "<tikR:EstadoEnvio>ParcialmenteCorrecto</tikR:EstadoEnvio>"
           "<tikR:RespuestaLinea>" +
           registro +
           "</tikR:RespuestaLinea>"
           "</tikR:RespuestaRegFactuSistemaFacturacion></env:Body></env:Envelope>";
}

}  // namespace

// Slots come in pairs: Qt Test runs a slot once for each row of the slot with the same name plus
// _data. Renaming one half of a pair breaks the link.
class TestVerifactuRespuesta : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Values are streamed in the order in which the columns are added, and their types must match
    // the column types, so a new column has to be added to every row at the same position.
    void estados_data() {
        // Zero marks an exchange that got no reply; estados() then expects a null status in the
        // log row.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cuerpo");
        QTest::addColumn<QString>("transporte");  // "" = the exchange gave a reply
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("codigo");

        // The wrapper's EstadoEnvio says ParcialmenteCorrecto, so "aceptada" has to come from the
        // EstadoRegistro of the line and not from the state of the whole submission.
        QTest::newRow("Correcto con CSV")
            << 200
            << QString::fromStdString(respuestaVerifactuRespuesta(
                   "<tikR:EstadoRegistro>Correcto</tikR:EstadoRegistro>", "A-BC12"))
            << ""
            << "aceptada"
            << "A-BC12"
            << ""
            << "";
        // An acceptance can carry an error. The text is put together as the code in brackets, a
        // space and the description: 2000 and Aviso give "[2000] Aviso".
        QTest::newRow("AceptadoConErrores con CSV")
            << 200
            << QString::fromStdString(respuestaVerifactuRespuesta(
                   "<tikR:EstadoRegistro>AceptadoConErrores</tikR:EstadoRegistro>"
                   "<tikR:CodigoErrorRegistro>2000</tikR:CodigoErrorRegistro>"
                   "<tikR:DescripcionErrorRegistro>Aviso</tikR:DescripcionErrorRegistro>",
                   "CSV9"))
            << ""
            << "aceptada"
            << "CSV9"
            << "[2000] Aviso"
            << "2000";
        // No CSV is passed, so the reply has no CSV element and the reading must leave it unset.
        QTest::newRow("Incorrecto con código")
            << 200
            << QString::fromStdString(respuestaVerifactuRespuesta(
                   "<tikR:EstadoRegistro>Incorrecto</tikR:EstadoRegistro>"
                   "<tikR:CodigoErrorRegistro>4102</tikR:CodigoErrorRegistro>"
                   "<tikR:DescripcionErrorRegistro>El XML no cumple el "
                   "esquema.</tikR:DescripcionErrorRegistro>"))
            << ""
            << "rechazada"
            << ""
            << "[4102] El XML no cumple el esquema."
            << "4102";
        // A CSV does not turn a refusal into an acceptance, but it is still kept. Without a code
        // the error is the bare description, with no empty brackets in front.
        QTest::newRow("error con CSV: rechazada, CSV guardado")
            << 200
            << QString::fromStdString(respuestaVerifactuRespuesta(
                   "<tikR:EstadoRegistro>Incorrecto</tikR:EstadoRegistro>"
                   "<tikR:DescripcionErrorRegistro>Duplicado</tikR:DescripcionErrorRegistro>",
                   "CSVX"))
            << ""
            << "rechazada"
            << "CSVX"
            << "Duplicado"
            << "";
        // The same reply with other prefixes, a default namespace, the elements in another
        // order, attributes and names in another case.
        QTest::newRow("otros prefijos y otro orden")
            << 200
            << "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
               "<RespuestaRegFactuSistemaFacturacion xmlns=\"urn:r\" xmlns:ns3=\"urn:s\">"
               "<RespuestaLinea><ns3:estadoregistro>Correcto</ns3:estadoregistro>"
               "</RespuestaLinea><EstadoEnvio>Correcto</EstadoEnvio>"
               "<CSV a=\"1\"> Z9 </CSV></RespuestaRegFactuSistemaFacturacion></S:Body>"
               "</S:Envelope>"
            << ""
            << "aceptada"
            << "Z9"
            << ""
            << "";
        // Names must be matched whole. The duplicate's state comes first in the text, so a search
        // by the start of the name would pick up "Correcta" instead of the record's own
        // "Correcto".
        QTest::newRow("EstadoRegistroDuplicado no es EstadoRegistro")
            << 200
            << "<t:R xmlns:t=\"urn:r\"><t:EstadoRegistroDuplicado>Correcta"
               "</t:EstadoRegistroDuplicado><t:EstadoRegistro>Correcto</t:EstadoRegistro>"
               "<t:CSV>K1</t:CSV></t:R>"
            << ""
            << "aceptada"
            << "K1"
            << ""
            << "";
        // A fault of the sender's side (the XML against the schema) would come back the
        // same: the record ends rejected, with the agency's code read from the fault.
        QTest::newRow("SOAP fault de esquema: rechazada")
            << 500
            << "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<env:Body><env:Fault><faultcode>env:Client</faultcode>"
               "<faultstring>Codigo[4102].El XML no cumple el esquema</faultstring></env:Fault>"
               "</env:Body></env:Envelope>"
            << ""
            << "rechazada"
            << ""
            << "[4102] SOAP Fault: Codigo[4102].El XML no cumple el esquema"
            << "4102";
        // When the faultstring holds no "Codigo[n]", the code falls back to the faultcode as
        // written, prefix included.
        QTest::newRow("SOAP fault sin código de la AEAT: el faultcode")
            << 500
            << "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<s:Body><s:Fault><faultcode>s:Client</faultcode>"
               "<faultstring>Mensaje mal formado</faultstring></s:Fault></s:Body></s:Envelope>"
            << ""
            << "rechazada"
            << ""
            << "[s:Client] SOAP Fault: Mensaje mal formado"
            << "s:Client";
        // The faultcode decides between refusal and retry: env:Client above ends as rechazada,
        // env:Server here as reintentando. The number is read from the faultstring in both cases.
        QTest::newRow("SOAP fault del servidor: reintentando")
            << 500
            << "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<env:Body><env:Fault><faultcode>env:Server</faultcode>"
               "<faultstring>Codigo[9999].Servicio no disponible</faultstring></env:Fault>"
               "</env:Body></env:Envelope>"
            << ""
            << "reintentando"
            << ""
            << "[9999] SOAP Fault: Codigo[9999].Servicio no disponible"
            << "9999";
        // Blanks before the doctype must not hide that this is a page. The state is reintentando,
        // yet transitorio has to be false, because estados() excludes HTML from quick retries.
        QTest::newRow("página HTML")
            << 403 << "  <!DOCTYPE html><html><body>Acceso denegado</body></html>"
            << ""
            << "reintentando"
            << ""
            << "AEAT devolvio HTML (error de autenticacion). HTTP 403"
            << "";
        // This body is also well-formed XML and comes with status 200, so neither fact may lead to
        // reading it as a reply. The word CSV in the paragraph is text, not an element.
        QTest::newRow("html en minúsculas")
            << 200 << "<html><p>CSV</p></html>"
            << ""
            << "reintentando"
            << ""
            << "AEAT devolvio HTML (error de autenticacion). HTTP 200"
            << "";
        // An empty body is reported as a reply without a state, not as malformed XML, and the HTTP
        // status is added to the text.
        QTest::newRow("503 vacío") << 503 << ""
                                   << ""
                                   << "reintentando"
                                   << ""
                                   << "Respuesta sin estado de la AEAT. HTTP 503"
                                   << "";
        // A CSV alone is no verdict: it is kept, but the record goes on being retried.
        QTest::newRow("200 con CSV sin estado") << 200 << "<a:CSV xmlns:a=\"urn:r\">SOLO</a:CSV>"
                                                << ""
                                                << "reintentando"
                                                << "SOLO"
                                                << "Respuesta sin estado de la AEAT. HTTP 200"
                                                << "";
        // The transport's own text becomes the error unchanged, with no "HTTP n" at the end, since
        // there was no reply to take a status from.
        QTest::newRow("fallo TLS") << 0 << ""
                                   << "Error TLS: certificado rechazado"
                                   << "reintentando"
                                   << ""
                                   << "Error TLS: certificado rechazado"
                                   << "";
        QTest::newRow("tiempo agotado") << 0 << ""
                                        << "HTTP response timeout (60s)"
                                        << "reintentando"
                                        << ""
                                        << "HTTP response timeout (60s)"
                                        << "";
    }
    // The same r and l go to the field checks and then to filaLogEnvio, so the log row is checked
    // against the very reading the state came from.
    void estados() {
        QFETCH(int, status);
        QFETCH(QString, cuerpo);
        QFETCH(QString, transporte);
        ResultadoIntercambio r;
        r.httpStatus = status;
        r.cuerpo = cuerpo.toStdString();
        // errorTransporte stays unset when the column is empty, because its presence is what tells
        // a failed exchange from one that got a reply.
        if (!transporte.isEmpty()) r.errorTransporte = transporte.toStdString();
        const qx::LecturaRespuesta l = qx::leerRespuesta(r);
        // fromUtf8 gets only a pointer and reads up to the terminating null, so the text returned
        // by texto() must end in one.
        QTEST(QString::fromUtf8(qx::texto(l.estado).data()), "estado");
        // Only failures that may pass on a second try are tried again soon: no verdict,
        // no fault of the sender, no refused certificate (an HTML page).
        QCOMPARE(l.transitorio, l.estado == qx::EstadoEnvio::reintentando && !l.esHtml);
        // value_or makes an absent value look like an empty one here; the null checks on the log
        // row below follow has_value instead.
        QTEST(QString::fromStdString(l.csv.value_or("")), "csv");
        QTEST(QString::fromStdString(l.error.value_or("")), "error");
        QTEST(QString::fromStdString(l.codigoError.value_or("")), "codigo");

        // The log row of the exchange.
        const qx::Json fila = qx::filaLogEnvio("e1", "d1", "<xml/>", r, l, 250);
        QVERIFY(fila["tipo_envio"] == "voluntario");
        // A missing value is logged as null, not as 0 or "". The row "503 vacío" shows that the
        // two are independent: its status is stored while its response_xml is null.
        QCOMPARE(fila["http_status"].is_null(), status == 0);
        QCOMPARE(fila["response_xml"].is_null(), cuerpo.isEmpty());
        // The expectation follows the optional in l and not the expected text of the row, so the
        // log must agree with what was read.
        QCOMPARE(fila["csv_devuelto"].is_null(), !l.csv.has_value());
        QCOMPARE(fila["codigo_error_aeat"].is_null(), !l.codigoError.has_value());
        QVERIFY(fila["duracion_ms"] == 250);
    }

    // A duplicate is flagged with the state the agency holds for the first record; the
    // sender decides whether it is this very record.
    void duplicado() {
        ResultadoIntercambio r;
        r.httpStatus = 200;
        // Two states are in this reply: Incorrecto for the record just sent, and Correcta, nested
        // in RegistroDuplicado, for the one the agency already had. They must end up in estado and
        // estadoDuplicado without being swapped.
        r.cuerpo = respuestaVerifactuRespuesta(
            "<tikR:EstadoRegistro>Incorrecto</tikR:EstadoRegistro>"
            "<tikR:CodigoErrorRegistro>3000</tikR:CodigoErrorRegistro>"
            "<tikR:DescripcionErrorRegistro>Registro de facturación duplicado."
            "</tikR:DescripcionErrorRegistro><tikR:RegistroDuplicado>"
            "<tikR:IdPeticionRegistroDuplicado>2025X</tikR:IdPeticionRegistroDuplicado>"
            "<tikR:EstadoRegistroDuplicado>Correcta</tikR:EstadoRegistroDuplicado>"
            "</tikR:RegistroDuplicado>");
        const qx::LecturaRespuesta l = qx::leerRespuesta(r);
        // The reading stays rechazada even though the first record was correct.
        QCOMPARE(l.estado, qx::EstadoEnvio::rechazada);
        QVERIFY(l.duplicado);
        QCOMPARE(l.estadoDuplicado.value_or(""), std::string("Correcta"));
        QCOMPARE(l.codigoError.value_or(""), std::string("3000"));
        QVERIFY(!l.transitorio);
    }

    // The CSV of an accepted reply, read as XML: namespaces, entities, CDATA and blank
    // text around it.
    void csv_data() {
        // This column holds an XML fragment that csv() places inside a root element, not the text
        // to be found.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");  // "<none>" for none
        QTest::newRow("sin prefijo") << "<CSV>abc</CSV>"
                                     << "abc";
        // An empty element does not end the search: the next CSV is used, even under another
        // prefix.
        QTest::newRow("vacío no cuenta") << "<p:CSV></p:CSV><q:CSV>2</q:CSV>"
                                         << "2";
        // Trimming touches the two ends only. The line break and the blank before "b" are inside
        // the text and stay.
        QTest::newRow("multilínea recortado") << "<CSV>\n  a\n b \n</CSV>"
                                              << "a\n b";
        QTest::newRow("nombre más largo no cuenta") << "<CSVX>no</CSVX>"
                                                    << "<none>";
        // Entities and character references are decoded once: &amp; gives & and &#x41; gives A,
        // hence "A&BA".
        QTest::newRow("entidades") << "<p:CSV>A&amp;B&#x41;</p:CSV>"
                                   << "A&BA";
        // Markup inside CDATA is plain text, so <X> is the value and not a child element.
        QTest::newRow("CDATA") << "<CSV><![CDATA[<X>]]></CSV>"
                               << "<X>";
        // An element with a child is passed over as a whole; it is not flattened to "ac".
        QTest::newRow("con hijos no es un texto") << "<CSV>a<b/>c</CSV><q:CSV>Q</q:CSV>"
                                                  << "Q";
    }
    void csv() {
        QFETCH(QString, texto);
        ResultadoIntercambio r;
        r.httpStatus = 200;
        // The root declares p and q because an undeclared prefix would make the reply malformed.
        // EstadoRegistro is added after the fragment so that the reply has a verdict and the test
        // depends on the CSV alone.
        r.cuerpo = ("<r xmlns:p=\"urn:p\" xmlns:q=\"urn:q\">" + texto +
                    "<EstadoRegistro>Correcto</EstadoRegistro></r>")
                       .toStdString();
        const qx::LecturaRespuesta l = qx::leerRespuesta(r);
        QCOMPARE(l.estado, qx::EstadoEnvio::aceptada);
        QTEST(l.csv ? QString::fromStdString(*l.csv) : QString("<none>"), "esperado");
    }

    // A reply that is not well-formed XML says where it breaks and is tried again: a reply
    // cut after «Correcto» is not taken for the agency's verdict.
    void malFormada_data() {
        QTest::addColumn<QString>("cuerpo");
        // The expected start of the position inside the parentheses. Rows that say only "línea 1"
        // leave the column open.
        QTest::addColumn<QString>("donde");
        const QString entera = QString::fromStdString(respuestaVerifactuRespuesta(
            "<tikR:EstadoRegistro>Correcto</tikR:EstadoRegistro>", "CSV1"));
        // The cut falls right after the closed EstadoRegistro, so the CSV and Correcto are both
        // complete in the text. Only the missing closing tags show that the reply did not arrive
        // whole.
        QTest::newRow("cortada") << entera.left(entera.indexOf("</tikR:RespuestaLinea>"))
                                 << "línea 1";
        QTest::newRow("cierre que no casa") << "<a><CSV>x</p:CSV><EstadoRegistro>Correcto"
                                               "</EstadoRegistro></a>"
                                            << "línea 1, columna";
        // The tags balance, but t is bound to no namespace, so the reader has to check namespaces
        // as well as nesting.
        QTest::newRow("prefijo sin declarar")
            << "<t:R><t:EstadoRegistro>Correcto</t:EstadoRegistro></t:R>"
            << "línea 1, columna";
        QTest::newRow("dos raíces") << "<a>1</a>\n<EstadoRegistro>Correcto</EstadoRegistro>"
                                    << "línea 2, columna";
        QTest::newRow("texto plano") << "Service Unavailable"
                                     << "línea 1";
    }
    void malFormada() {
        QFETCH(QString, cuerpo);
        QFETCH(QString, donde);
        ResultadoIntercambio r;
        r.httpStatus = 200;
        r.cuerpo = cuerpo.toStdString();
        const qx::LecturaRespuesta l = qx::leerRespuesta(r);
        QCOMPARE(l.estado, qx::EstadoEnvio::reintentando);
        QVERIFY(l.transitorio);
        // Nothing read before the break may survive: in the row "cortada" both the CSV and the
        // state had already gone by.
        QVERIFY(!l.csv);
        QVERIFY(!l.estadoAeat);
        const QString error = QString::fromStdString(l.error.value_or(""));
        // The message is checked at both ends, so the parser's own wording in the middle is free
        // to change.
        QVERIFY2(error.startsWith("Respuesta de la AEAT mal formada (" + donde), qPrintable(error));
        QVERIFY2(error.endsWith("). HTTP 200"), qPrintable(error));
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc is included below because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestVerifactuRespuesta)
#include "test_verifactu_respuesta.moc"
