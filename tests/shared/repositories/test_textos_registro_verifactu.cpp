// A chained record keeps the texts its fingerprint was computed with, and its
// registration XML carries exactly those: records issued through the real repositories
// on the embedded backend in one time zone, then sent from a machine in another, after
// the previous record's row was changed or removed by an administrator (tax-record
// triggers off). A record chained before the texts were kept still finds them by
// looking its previous record up.

#include "shared/repositories/documento_repository.h"
#include "shared/repositories/ticket_repository.h"

#include "banco.h"
#include "core/util/fechas.h"
#include "shared/services/verifactu/verifactu_envio_service.h"
#include "shared/services/verifactu/verifactu_xsd.h"

#include <QRegularExpression>
#include <QTest>

#include <ctime>

using qx::Json;

namespace {

// Setting the variable is not enough: tzset makes the C library read it again. The zone belongs to
// the whole process, so a change affects every later local time until it is set back.
void zonaHoraria(const QString &zona) {
    qputenv("TZ", zona.toUtf8());
    tzset();
}

// Takes the place of the network: it keeps each XML it is given and answers at once that the
// record was accepted. The other arguments are ignored.
class TransporteGrabado : public qx::TransporteVerifactu {
public:
    std::vector<std::string> xmls;
    QCoro::Task<qx::ResultadoIntercambio> intercambiar(std::string, std::string xml, std::string,
                                                       std::string) override {
        xmls.push_back(xml);
        qx::ResultadoIntercambio r;
        r.httpStatus = 200;
        // The answer is the same whatever was sent, so a successful result says nothing about the
        // content. That is why the tests go on to read the recorded XML.
        r.cuerpo = "<env:Envelope xmlns:env=\"urn:e\"><env:Body>"
                   "<tikR:RespuestaRegFactuSistemaFacturacion xmlns:tikR=\"urn:r\">"
                   "<tikR:CSV>CSV-1</tikR:CSV><tikR:RespuestaLinea><tikR:EstadoRegistro>Correcto"
                   "</tikR:EstadoRegistro></tikR:RespuestaLinea>"
                   "</tikR:RespuestaRegFactuSistemaFacturacion></env:Body></env:Envelope>";
        co_return r;
    }
};

// Returns the text of each element with that exact tag, in document order. The pattern expects a
// tag without attributes and text without child elements; entities are left escaped.
QStringList valores(const QString &xml, const QString &nombre) {
    const QRegularExpression re("<" + nombre + ">([^<]*)</" + nombre + ">");
    QStringList r;
    auto it = re.globalMatch(xml);
    while (it.hasNext()) r << it.next().captured(1);
    return r;
}
// Returns the inside of the first element with that name, across line breaks. The lazy match stops
// at the first closing tag. If there is none the result is empty, so valores on it gives an empty
// list and the comparison fails.
QString bloque(const QString &xml, const QString &nombre) {
    const QRegularExpression re("<" + nombre + ">(.*?)</" + nombre + ">",
                                QRegularExpression::DotMatchesEverythingOption);
    return re.match(xml).captured(1);
}

// Gives tickets and invoices one shape, so the cases can chain either after the other. The table
// name is kept because later queries and SQL are built from it.
struct Registro {
    std::string tabla;
    std::string id;
    std::string numero;
    std::string huella;
    qx::RegistroVerifactu registro;  // as the ticket or invoice returned carries it
};

// 23:30 UTC on 4 March 2025: already 5 March in Madrid, still 4 March in New York.
const QDateTime primerMomento(QDate(2025, 3, 4), QTime(23, 30), Qt::UTC);

}  // namespace

// Both tests issue two records a minute apart on a fake clock, so the second is chained to the
// first and its times are known exactly. One checks the record as returned; the other follows it
// to the XML that is sent.
class TestTextosRegistroVerifactu : public QObject {
    Q_OBJECT

    // One record of `clase` ("ticket" or "factura") issued now through its repository.
    static Registro emitir(qxtest::Banco &b, const QString &clase) {
        if (clase == "ticket") {
            qx::TicketRepository repo(b.backend, b.empresa);
            qx::TicketRepository::Venta venta;
            qx::LineaTicket l;
            l.nombre = "Café";
            // A ticket's price already includes the tax: 12.10 at 21 % is 10.00 plus 2.10, the
            // figures registroDelTitular expects.
            l.precio = 12.10;
            l.cantidad = 1;
            l.iva = 21;
            venta.lineas = {l};
            venta.total = 12.10;
            const qx::Ticket t = qxtest::esperar(repo.crearTicket(venta));
            // A missing fingerprint becomes an empty text here, so callers must check that it is
            // not empty before relying on it.
            return {"tickets", t.id, t.numero, t.verifactu.huella.value_or(""), t.verifactu};
        }
        // Any other value of clase ends up here and issues an invoice.
        qx::DocumentoRepository repo(b.backend, b.empresa);
        qx::Cliente c;
        c.id = qx::nuevoUuid();
        c.nombre = "Cliente";
        c.nif = "B12345674";
        // The client is inserted with a new id on each call, so two invoices can be issued in the
        // same database without a clash.
        qxtest::esperar(b.backend.insert(
            "clientes",
            Json{{"id", c.id}, {"empresa_id", b.empresa}, {"nombre", c.nombre}, {"nif", *c.nif}}));
        qx::LineaDocumento l;
        l.nombre = "Pantalla";
        // Unlike the ticket's, this price is before tax: 100 at 21 % gives a tax of 21.00 and a
        // total of 121.00.
        l.precio = 100;
        l.cantidad = 1;
        l.iva = 21;
        const qx::Documento d =
            qxtest::esperar(repo.crear(c, {l}, std::nullopt, qx::TipoDocumento::factura));
        return {"documentos", d.id, d.numero, d.verifactu.huella.value_or(""), d.verifactu};
    }

    // Runs `sql` as an administrator repairing rows would: with the tax-record triggers
    // of both tables off (the case's backend ends with the case).
    static void comoAdministrador(qxtest::Banco &b, const std::string &sql) {
        // IF EXISTS lets one case call this twice, as the one that clears the texts and then
        // deletes the previous record does. The triggers are not put back, so a check that needs
        // them has to run earlier.
        for (const char *t : {"documentos", "tickets"}) {
            b.backend.baseDatos().ejecutar(std::string("DROP TRIGGER IF EXISTS _qx_vf_registro_") +
                                           t + "_upd");
            b.backend.baseDatos().ejecutar(std::string("DROP TRIGGER IF EXISTS _qx_vf_registro_") +
                                           t + "_del");
        }
        b.backend.baseDatos().ejecutar(sql);
    }

private Q_SLOTS:
    // Runs after every data row, including one that failed or returned early, so a zone set by one
    // case cannot leak into the next.
    void cleanup() { zonaHoraria("Europe/Madrid"); }

    // The record a new ticket or invoice carries, chained after another: each of its
    // fields as computed, and its fingerprint the one worked out here from those texts.
    void registroDelTitular_data() {
        QTest::addColumn<QString>("primero");
        QTest::addColumn<QString>("segundo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("cuota");
        QTest::addColumn<QString>("total");
        // The two rows chain across tables, which shows that tickets and invoices form one chain.
        // The amounts are texts with two decimals, because they enter the fingerprint as written.
        QTest::newRow("ticket tras factura") << "factura"
                                             << "ticket"
                                             << "F2"
                                             << "2.10"
                                             << "12.10";
        QTest::newRow("factura tras ticket") << "ticket"
                                             << "factura"
                                             << "F1"
                                             << "21.00"
                                             << "121.00";
    }
    void registroDelTitular() {
        QFETCH(QString, primero);
        QFETCH(QString, segundo);
        QFETCH(QString, tipo);
        QFETCH(QString, cuota);
        QFETCH(QString, total);
        qx::FakeClock reloj(primerMomento);
        // Declared after the clock it points to, so it is destroyed first and the clock outlives
        // its installation.
        qx::Clock::Instalado instalado(&reloj);
        qxtest::Banco b(true);
        const Registro a = emitir(b, primero);
        // Puts the two records at 23:30 and 23:31 UTC, so a time taken from the wrong record would
        // show.
        reloj.avanzar(std::chrono::minutes(1));
        const Registro r = emitir(b, segundo);
        const qx::RegistroVerifactu &v = r.registro;

        QCOMPARE(v.huellaAnterior, std::optional(a.huella));
        QVERIFY(!v.esPrimera);
        // The clock has not moved since the second record was issued, so its present time is still
        // that record's time.
        QCOMPARE(v.fechaHoraGen, std::optional(reloj.now()));
        QCOMPARE(v.husoHorario, std::optional<std::string>("+01:00"));
        // 23:31 UTC is 00:31 of the next day at +01:00, so the issue date is 5 March. A date taken
        // in UTC would give the 4th.
        QCOMPARE(v.fechaExpedicion, std::optional<std::string>("05-03-2025"));
        QCOMPARE(v.numSerieAnterior, std::optional(a.numero));
        QCOMPARE(v.fechaExpedicionAnterior, std::optional<std::string>("05-03-2025"));
        QCOMPARE(v.cuotaTotal, std::optional(cuota.toStdString()));
        QCOMPARE(v.importeTotal, std::optional(total.toStdString()));
        QCOMPARE(v.entorno, std::optional<std::string>("preproduccion"));
        QCOMPARE(v.estadoEnvio, std::optional(qx::EstadoEnvio::pendiente));
        QCOMPARE(v.tipoFactura, std::optional(tipo.toStdString()));
        QVERIFY(!v.esRectificativa);
        QVERIFY(v.bloqueada);
        QVERIFY(!v.csvAeat && !v.errorEnvio);
        // The expected value is computed from literal texts and not from the fields of v, so a
        // field and the fingerprint cannot be wrong together unnoticed. It is then compared with
        // both the returned record and the stored row.
        const std::string esperada = qxtest::huellaEsperada(
            "B98765430", QString::fromStdString(r.numero), "05-03-2025", tipo, cuota, total,
            QString::fromStdString(a.huella), "2025-03-05T00:31:00+01:00");
        QCOMPARE(v.huella, std::optional(esperada));
        QCOMPARE(b.fila(r.tabla, r.id).value("verifactu_huella", ""), esperada);
    }

    void xmlConLosTextosDeLaHuella_data() {
        QTest::addColumn<QString>("zonaEmision");
        QTest::addColumn<QString>("zonaEnvio");
        QTest::addColumn<QString>("primero");  // ticket / factura
        QTest::addColumn<QString>("segundo");
        QTest::addColumn<QString>("cambio");  // what happens to the rows after chaining
        QTest::addColumn<QString>("fecha");   // issue date of both, in the issuing zone
        QTest::addColumn<QString>("generado");
        QTest::addColumn<QString>("error");  // the send's error, or empty

        const QString md = "Europe/Madrid", ny = "America/New_York", ki = "Pacific/Kiritimati";
        // At the moment of issue New York is still on 4 March, so a date worked out again in the
        // sending zone would read 04-03-2025 and fail.
        QTest::newRow("Madrid → Nueva York, ticket tras ticket, anterior intacto")
            << md << ny << "ticket"
            << "ticket"
            << "nada"
            << "05-03-2025"
            << "2025-03-05T00:31:00+01:00"
            << "";
        QTest::newRow("Madrid → Nueva York, factura tras ticket, anterior cambiado")
            << md << ny << "ticket"
            << "factura"
            << "anterior cambiado"
            << "05-03-2025"
            << "2025-03-05T00:31:00+01:00"
            << "";
        // Kiritimati is 14 hours ahead of UTC, so the calendar date is 5 March there as well. What
        // could give the sending zone away here is the time and offset in the generation stamp.
        QTest::newRow("Madrid → Kiritimati, ticket tras factura, anterior borrado")
            << md << ki << "factura"
            << "ticket"
            << "anterior borrado"
            << "05-03-2025"
            << "2025-03-05T00:31:00+01:00"
            << "";
        // The opposite direction: 23:31 UTC is 18:31 on 4 March at -05:00, while Madrid, where it
        // is sent from, is already on the 5th.
        QTest::newRow("Nueva York → Madrid, factura tras factura, anterior cambiado")
            << ny << md << "factura"
            << "factura"
            << "anterior cambiado"
            << "04-03-2025"
            << "2025-03-04T18:31:00-05:00"
            << "";
        // Chained before the texts were kept: the previous record is looked up, and its
        // date is read at its own stored offset, not this machine's.
        QTest::newRow("encadenado antes, Madrid → Nueva York, anterior intacto")
            << md << ny << "ticket"
            << "factura"
            << "sin textos"
            << "05-03-2025"
            << "2025-03-05T00:31:00+01:00"
            << "";
        // With both the kept texts and the previous row gone there is nothing to describe the link
        // with, so the send must stop with this error. The date is still used for the checks on
        // the row; the generation time is not reached.
        QTest::newRow("encadenado antes, anterior borrado: no se envía")
            << md << ny << "factura"
            << "ticket"
            << "sin textos y anterior borrado"
            << "05-03-2025"
            << "2025-03-05T00:31:00+01:00"
            << "No se encuentra el registro anterior de la cadena";
    }
    void xmlConLosTextosDeLaHuella() {
        QFETCH(QString, zonaEmision);
        QFETCH(QString, zonaEnvio);
        QFETCH(QString, primero);
        QFETCH(QString, segundo);
        QFETCH(QString, cambio);
        QFETCH(QString, fecha);
        QFETCH(QString, generado);
        QFETCH(QString, error);

        // Set before the clock and the database are created, so that everything up to the send
        // happens in the issuing zone.
        zonaHoraria(zonaEmision);
        qx::FakeClock reloj(primerMomento);
        qx::Clock::Instalado instalado(&reloj);
        qxtest::Banco b(true);
        // The ampersand in the name has to be escaped in the XML; left bare it would make the
        // document malformed.
        qxtest::esperar(b.backend.update(qx::Query("config").eq("empresa_id", b.empresa),
                                         Json{{"nombre_fiscal", "Sol & Mar SL"}}));
        qxtest::esperar(
            b.backend.update(qx::Query("verifactu_sif_config").eq("empresa_id", b.empresa),
                             Json{{"productor_nif", "B11111111"}, {"numero_instalacion", "1"}}));
        qxtest::esperar(b.backend.rpc(
            "guardar_verifactu_certs",
            Json{{"p_empresa_id", b.empresa}, {"p_cert_pem", "CERT"}, {"p_key_pem", "CLAVE"}}));

        const Registro a = emitir(b, primero);
        reloj.avanzar(std::chrono::minutes(1));
        const Registro r = emitir(b, segundo);
        // Guards the comparisons below: two empty fingerprints would match each other and prove
        // nothing.
        QVERIFY(!a.huella.empty() && !r.huella.empty());

        // The texts are on the row, written with the fingerprint.
        const Json fila = b.fila(r.tabla, r.id);
        // Checked before any row is tampered with, so these are the values written at issue. The
        // attempted change that follows also has to come now, while the triggers that refuse it
        // still exist.
        QCOMPARE(fila.value("verifactu_huella_anterior", ""), a.huella);
        QCOMPARE(fila.value("verifactu_num_serie_anterior", ""), a.numero);
        QCOMPARE(QString::fromStdString(fila.value("verifactu_fecha_expedicion_anterior", "")),
                 fecha);
        QCOMPARE(QString::fromStdString(fila.value("verifactu_fecha_expedicion", "")), fecha);
        // ... and the row refuses them changed afterwards.
        QVERIFY_THROWS_EXCEPTION(
            qx::BackendError,
            qxtest::esperar(b.backend.update(qx::Query(r.tabla).eq("id", r.id),
                                             Json{{"verifactu_num_serie_anterior", "X"}})));

        // The two tables keep the issue moment in differently named columns, and the SQL below
        // needs the right one.
        const std::string fechaA = a.tabla == "tickets" ? "fecha_hora" : "fecha";
        // Matches both "sin textos" cases. The last of them also matches the deletion below, so
        // the order is to clear the texts first and remove the previous row afterwards.
        if (cambio.startsWith("sin textos"))
            comoAdministrador(b, "UPDATE " + r.tabla +
                                     " SET verifactu_num_serie_anterior = NULL,"
                                     " verifactu_fecha_expedicion_anterior = NULL WHERE id = '" +
                                     r.id + "'");
        // Number, moment, offset and issue date are replaced together by values far from the
        // originals. Whichever of them was read from the row instead of the kept texts would show
        // up in the XML.
        if (cambio == "anterior cambiado")
            comoAdministrador(b, "UPDATE " + a.tabla + " SET numero = 'X9999', " + fechaA +
                                     " = '2030-01-01T12:00:00.000Z', verifactu_huso_horario = "
                                     "'-10:00', verifactu_fecha_expedicion = '01-01-2030' "
                                     "WHERE id = '" +
                                     a.id + "'");
        if (cambio.endsWith("anterior borrado"))
            comoAdministrador(b, "DELETE FROM " + a.tabla + " WHERE id = '" + a.id + "'");

        // Sent from a machine in another zone.
        zonaHoraria(zonaEnvio);
        // The test keeps its own share of the transport, so the recorded XML can be read after the
        // service has used it.
        auto transporte = std::make_shared<TransporteGrabado>();
        qx::VerifactuEnvioService servicio(
            b.backend, b.empresa, {"https://pre.aeat.prueba", "https://aeat.prueba"}, transporte);
        qx::EnvioResult resultado;
        if (r.tabla == "tickets") {
            qx::Ticket t;
            t.id = r.id;
            // The object carries just the id and the fingerprint, so the number, dates and amounts
            // in the XML have to come from the database and not from the caller.
            t.verifactu.huella = r.huella;
            resultado = qxtest::esperar(servicio.enviarTicket(t));
        } else {
            qx::Documento d;
            d.id = r.id;
            d.verifactu.huella = r.huella;
            resultado = qxtest::esperar(servicio.enviar(d));
        }
        if (!error.isEmpty()) {
            QCOMPARE(QString::fromStdString(resultado.error.value_or("")), error);
            // An error alone is not enough: nothing may have reached the transport.
            QVERIFY(transporte->xmls.empty());
            return;
        }
        QVERIFY2(resultado.exito, resultado.texto().c_str());
        QCOMPARE(int(transporte->xmls.size()), 1);
        const QString xml = QString::fromStdString(transporte->xmls.front());

        // The same tags appear again inside the previous record's block, so the search is limited
        // to the first sf:IDFactura. Comparing with a one-item list also fails if the tag is
        // missing or repeated.
        const QString alta = bloque(xml, "sf:IDFactura");
        QCOMPARE(valores(alta, "sf:NumSerieFactura"),
                 QStringList{QString::fromStdString(r.numero)});
        QCOMPARE(valores(alta, "sf:FechaExpedicionFactura"), QStringList{fecha});
        QCOMPARE(valores(xml, "sf:FechaHoraHusoGenRegistro"), QStringList{generado});
        const QString previo = bloque(xml, "sf:RegistroAnterior");
        QCOMPARE(valores(previo, "sf:NumSerieFactura"),
                 QStringList{QString::fromStdString(a.numero)});
        // Both records share one issue date, since a minute apart they fall on the same day in
        // either issuing zone.
        QCOMPARE(valores(previo, "sf:FechaExpedicionFactura"), QStringList{fecha});
        QCOMPARE(valores(previo, "sf:Huella"), QStringList{QString::fromStdString(a.huella)});

        // The fingerprint worked out here from the texts the XML carries is the record's.
        const QString tipo = valores(xml, "sf:TipoFactura").value(0);
        // Type and amounts are read from the XML itself, and the other texts were matched against
        // it above. A missing element gives an empty text and so another fingerprint, not a crash.
        QCOMPARE(qxtest::huellaEsperada("B98765430", QString::fromStdString(r.numero), fecha, tipo,
                                        valores(xml, "sf:CuotaTotal").value(0),
                                        valores(xml, "sf:ImporteTotal").value(0),
                                        QString::fromStdString(a.huella), generado),
                 r.huella);
        // The checks above look at single values; this one covers the structure of the whole
        // document, such as the order of its elements.
        QX_VALIDAR_XSD(xml.toUtf8());
    }
};

// Written out instead of using the QTest macro so the zone is set before the application object
// exists. The global primerMomento is built earlier still, but it is given in UTC and does not
// depend on the zone.
int main(int argc, char **argv) {
    zonaHoraria("Europe/Madrid");
    QCoreApplication app(argc, argv);
    TestTextosRegistroVerifactu t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_textos_registro_verifactu.moc"
