// The submission of stored records against the embedded backend with a scripted
// transport: each reply and failure → the row's state, CSV, error and attempts and its
// log row; the guards that leave the row alone; the pass (order, limits of what it
// takes, records taken back from "enviando", a poison row, a failed ultimo_envio write);
// and two passes on two backends over one file that submit each record once.

#include "shared/services/verifactu/verifactu_envio_service.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/json_lectura.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFloat16>
#include <QRegularExpression>
#include <QTest>

#include <deque>
#include <functional>

using qx::EnvioResult;
using qx::Json;
using qx::ResultadoIntercambio;
using qx::VerifactuEnvioService;

Q_DECLARE_METATYPE(ResultadoIntercambio)

namespace {

const std::string claveSecreta =
    "-----BEGIN PRIVATE KEY-----\nSECRETO-DE-LA-CLAVE\n-----END PRIVATE KEY-----\n";
const std::string certificado = "-----BEGIN CERTIFICATE-----\nCERT\n-----END CERTIFICATE-----\n";

std::string huellaDe(const std::string &s) {
    return QCryptographicHash::hash(QByteArray::fromStdString(s), QCryptographicHash::Sha256)
        .toHex()
        .toUpper()
        .toStdString();
}

ResultadoIntercambio respuesta(int status, const std::string &cuerpo) {
    ResultadoIntercambio r;
    r.httpStatus = status;
    r.cuerpo = cuerpo;
    return r;
}

ResultadoIntercambio falloTransporte(const std::string &texto) {
    ResultadoIntercambio r;
    r.errorTransporte = texto;
    return r;
}

std::string respuestaAeat(const std::string &estado, const std::string &csv,
                          const std::string &extra = "") {
    return "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
           "<tikR:RespuestaRegFactuSistemaFacturacion xmlns:tikR=\"urn:r\">" +
           (csv.empty() ? std::string() : "<tikR:CSV>" + csv + "</tikR:CSV>") +
           "<tikR:RespuestaLinea><tikR:EstadoRegistro>" + estado + "</tikR:EstadoRegistro>" +
           extra +
           "</tikR:RespuestaLinea></tikR:RespuestaRegFactuSistemaFacturacion></env:Body></"
           "env:Envelope>";
}

// A transport that answers from a script and records what it was given; it can take
// real time, so that two passes overlap.
class TransporteGuion : public qx::TransporteVerifactu {
public:
    struct Llamada {
        std::string endpoint, xml, cert, clave;
    };
    ResultadoIntercambio guion = respuesta(200, respuestaAeat("Correcto", "CSV-1"));
    // Served first, one per call, before `guion`.
    std::deque<ResultadoIntercambio> antes;
    int pausaMs = 0;
    // Run while the agency answers (another device's work meanwhile).
    std::function<void()> alIntercambiar;
    std::vector<Llamada> llamadas;

    QCoro::Task<ResultadoIntercambio> intercambiar(std::string endpoint, std::string xml,
                                                   std::string cert, std::string clave) override {
        llamadas.push_back({endpoint, xml, cert, clave});
        ResultadoIntercambio r = guion;  // a copy: the script serves every call
        if (!antes.empty()) {
            r = antes.front();
            antes.pop_front();
        }
        if (pausaMs > 0) co_await qxtest::pausaReal(pausaMs);
        if (alIntercambiar) alIntercambiar();
        co_return r;
    }
};

// The update of verifactu_sif_config fails (the company's ultimo_envio).
class BackendSinUltimoEnvio : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    bool fallarUltimoEnvio = false;
    QCoro::Task<Json> update(qx::Query q, Json valores, qx::Returning r) override {
        if (fallarUltimoEnvio && q.table == "verifactu_sif_config")
            throw std::runtime_error("sin conexión");
        co_return co_await SqliteBackend::update(std::move(q), std::move(valores), r);
    }
};

QString valor(const std::string &xml, const QString &etiqueta) {
    const QRegularExpression re("<" + etiqueta + ">([^<]*)</" + etiqueta + ">");
    return re.match(QString::fromStdString(xml)).captured(1);
}

// One company with its setup, certificate and tax data; the clock at 2025-03-05 10:00 UTC.
struct BancoVerifactuEnvio {
    std::unique_ptr<BackendSinUltimoEnvio> propio;
    qx::SqliteBackend &backend;
    qx::FakeClock reloj{QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC)};
    qx::Clock::Instalado instalado{&reloj};
    std::string empresa = qx::nuevoUuid();
    std::shared_ptr<TransporteGuion> transporte = std::make_shared<TransporteGuion>();
    qx::DireccionesAeat direcciones{"https://pre.aeat.prueba", "https://aeat.prueba"};
    std::string ultimaHuella;
    std::string entorno;  // the agency environment the next records are made for ("": none)

    explicit BancoVerifactuEnvio(qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria())
        : propio(std::make_unique<BackendSinUltimoEnvio>(o)), backend(*propio) {}
    // A second device on the same file and company.
    BancoVerifactuEnvio(qx::SqliteBackend &otro, std::string empresaId)
        : backend(otro), empresa(std::move(empresaId)) {}

    void alta(bool activo = true, bool conCertificado = true) {
        qxtest::esperar(backend.insert("empresas", Json{{"id", empresa}}));
        qxtest::esperar(backend.insert("config", Json{{"empresa_id", empresa},
                                                      {"cif", "B98765430"},
                                                      {"nombre_fiscal", "Sol & Mar SL"}}));
        qxtest::esperar(backend.insert("verifactu_sif_config", Json{{"empresa_id", empresa},
                                                                    {"verifactu_activo", activo},
                                                                    {"productor_nif", "B11111111"},
                                                                    {"numero_instalacion", "1"}}));
        if (conCertificado)
            qxtest::esperar(
                backend.rpc("guardar_verifactu_certs", Json{{"p_empresa_id", empresa},
                                                            {"p_cert_pem", certificado},
                                                            {"p_key_pem", claveSecreta}}));
    }

    VerifactuEnvioService servicio() {
        return VerifactuEnvioService(backend, empresa, direcciones, transporte);
    }

    // A fingerprinted record chained after the previous one written here; `gen` is its
    // generation moment (UTC).
    std::string registro(const std::string &tabla, const std::string &numero, const QDateTime &gen,
                         const std::string &estado = "pendiente", const std::string &tipo = "") {
        const bool esDoc = tabla == "documentos";
        const std::string id = qx::nuevoUuid();
        const std::string huella = huellaDe(empresa + numero);
        Json fila{{"id", id},
                  {"empresa_id", empresa},
                  {"numero", numero},
                  {esDoc ? "fecha" : "fecha_hora", qx::fechaIsoUtc(gen)},
                  {"verifactu_huella", huella},
                  {"verifactu_es_primera", ultimaHuella.empty()},
                  {"verifactu_fecha_hora_gen", qx::fechaIsoUtc(gen)},
                  {"verifactu_huso_horario", "+01:00"},
                  {"verifactu_tipo_factura", tipo.empty() ? (esDoc ? "F1" : "F2") : tipo},
                  {"verifactu_estado_envio", estado},
                  {"total", esDoc ? 121.0 : 12.10}};
        if (!ultimaHuella.empty()) fila["verifactu_huella_anterior"] = ultimaHuella;
        if (!entorno.empty()) fila["verifactu_entorno"] = entorno;
        if (esDoc) {
            fila["tipo"] = "factura";
            fila["subtotal"] = 100.0;
            fila["total_iva"] = 21.0;
            fila["cliente_nombre"] = "Cliente";
            fila["cliente_nif"] = "B12345674";
            fila["lineas"] = Json::array(
                {Json{{"nombre", "Pantalla"}, {"precio", 100.0}, {"cantidad", 1}, {"iva", 21}}});
        } else {
            fila["lineas"] = Json::array(
                {Json{{"nombre", "Café"}, {"precio", 12.10}, {"cantidad", 1}, {"iva", 21}}});
        }
        qxtest::esperar(backend.insert(tabla, fila));
        ultimaHuella = huella;
        return id;
    }

    Json fila(const std::string &tabla, const std::string &id) {
        return qxtest::esperar(backend.select(qx::Query(tabla).eq("id", id))).at(0);
    }
    Json log() {
        return qxtest::esperar(
            backend.select(qx::Query("verifactu_envios_log").eq("empresa_id", empresa)));
    }
    void marcar(const std::string &tabla, const std::string &id, Json valores) {
        qxtest::esperar(backend.update(qx::Query(tabla).eq("id", id), std::move(valores)));
    }
};

QDateTime utc(int h, int m) { return QDateTime(QDate(2025, 3, 5), QTime(h, m), Qt::UTC); }

std::string textoO(const Json &fila, const char *clave) {
    const auto it = fila.find(clave);
    return it == fila.end() || it->is_null() ? std::string("<null>")
           : it->is_string()                 ? it->get<std::string>()
                                             : it->dump();
}

QCoro::Task<void> ambos(QCoro::Task<std::vector<EnvioResult>> a,
                        QCoro::Task<std::vector<EnvioResult>> b) {
    co_await std::move(a);
    co_await std::move(b);
}

}  // namespace

class TestVerifactuEnvio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each reply or failure of the exchange → the row, the result and the log row.
    void estados_data() {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<ResultadoIntercambio>("intercambio");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("csv");      // on the row and in the log; "<null>" when none
        QTest::addColumn<QString>("error");    // verifactu_error_envio
        QTest::addColumn<QString>("httpLog");  // http_status of the log row
        QTest::addColumn<QString>("codigoLog");
        QTest::addColumn<int>("intercambios");  // transient failures are tried again at once

        const QString nulo = "<null>";
        const int reintentos = VerifactuEnvioService::intentosTransitorios;
        QTest::newRow("Correcto con CSV")
            << "documentos" << respuesta(200, respuestaAeat("Correcto", "A-XYZ1")) << "aceptada"
            << "A-XYZ1" << nulo << "200" << nulo << 1;
        // Accepted with errors keeps the agency's code and description.
        QTest::newRow("AceptadoConErrores")
            << "documentos"
            << respuesta(200,
                         respuestaAeat("AceptadoConErrores", "A-XYZ2",
                                       "<tikR:CodigoErrorRegistro>2004</tikR:CodigoErrorRegistro>"
                                       "<tikR:DescripcionErrorRegistro>Fecha de operación "
                                       "incoherente</tikR:DescripcionErrorRegistro>"))
            << "aceptada"
            << "A-XYZ2"
            << "[2004] Fecha de operación incoherente"
            << "200"
            << "2004" << 1;
        QTest::newRow("Incorrecto con código")
            << "documentos"
            << respuesta(200,
                         respuestaAeat("Incorrecto", "",
                                       "<tikR:CodigoErrorRegistro>4102</tikR:CodigoErrorRegistro>"
                                       "<tikR:DescripcionErrorRegistro>NIF no "
                                       "identificado</tikR:DescripcionErrorRegistro>"))
            << "rechazada" << nulo << "[4102] NIF no identificado"
            << "200"
            << "4102" << 1;
        QTest::newRow("Incorrecto con CSV: el estado decide")
            << "documentos" << respuesta(200, respuestaAeat("Incorrecto", "A-XYZ3")) << "rechazada"
            << "A-XYZ3"
            << "Incorrecto"
            << "200" << nulo << 1;
        QTest::newRow("SOAP fault 500 del servidor")
            << "documentos"
            << respuesta(500, "<e:Fault "
                              "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/"
                              "\"><faultcode>e:Server</faultcode><faultstring>Error "
                              "interno</faultstring></e:Fault>")
            << "reintentando" << nulo << "[e:Server] SOAP Fault: Error interno"
            << "500"
            << "e:Server" << reintentos;
        // The XML against the schema: the same on every resend, so it ends here.
        QTest::newRow("SOAP fault de esquema")
            << "documentos"
            << respuesta(500, "<e:Fault "
                              "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/"
                              "\"><faultcode>e:Client</faultcode><faultstring>Codigo[4102]"
                              ".El XML no cumple el esquema</faultstring></e:Fault>")
            << "rechazada" << nulo << "[4102] SOAP Fault: Codigo[4102].El XML no cumple el esquema"
            << "500"
            << "4102" << 1;
        QTest::newRow("página HTML")
            << "documentos" << respuesta(200, "<html><body>Login</body></html>") << "reintentando"
            << nulo << "AEAT devolvio HTML (error de autenticacion). HTTP 200"
            << "200" << nulo << 1;
        QTest::newRow("time-out") << "documentos" << falloTransporte("HTTP response timeout (60s)")
                                  << "reintentando" << nulo << "HTTP response timeout (60s)" << nulo
                                  << nulo << reintentos;
        QTest::newRow("ticket Correcto")
            << "tickets" << respuesta(200, respuestaAeat("Correcto", "T-CSV")) << "aceptada"
            << "T-CSV" << nulo << "200" << nulo << 1;
        QTest::newRow("ticket sin conexión")
            << "tickets" << falloTransporte("Connection refused") << "reintentando" << nulo
            << "Connection refused" << nulo << nulo << reintentos;
    }
    void estados() {
        QFETCH(QString, tabla);
        QFETCH(ResultadoIntercambio, intercambio);
        QFETCH(QString, estado);
        QFETCH(QString, csv);
        QFETCH(QString, error);
        const std::string t = tabla.toStdString();
        BancoVerifactuEnvio b;
        b.alta();
        b.registro(t, "PRIMERA", utc(8, 0), "aceptada");
        const std::string id = b.registro(t, "N-0002", utc(9, 0));
        b.transporte->guion = intercambio;

        VerifactuEnvioService s = b.servicio();
        const Json fila = b.fila(t, id);
        const EnvioResult r = t == "documentos"
                                  ? qxtest::esperar(s.enviar(qx::Documento::fromRow(fila)))
                                  : qxtest::esperar(s.enviarTicket(qx::Ticket::fromRow(fila)));

        QCOMPARE(r.exito, estado == "aceptada");
        QCOMPARE(r.httpStatus.value_or(-1), intercambio.httpStatus);
        QFETCH(int, intercambios);
        QCOMPARE(b.transporte->llamadas.size(), size_t(intercambios));
        // Growing waits between the tries, capped.
        std::vector<std::chrono::milliseconds> esperas;
        for (int i = 1; i < intercambios; ++i)
            esperas.push_back(VerifactuEnvioService::esperaTransitoria(i));
        QCOMPARE(b.reloj.esperas(), esperas);
        if (intercambios == 4)
            QCOMPARE(esperas, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(10),
                                                                      std::chrono::seconds(20),
                                                                      std::chrono::seconds(30)}));
        const auto &llamada = b.transporte->llamadas.front();
        QCOMPARE(llamada.endpoint,
                 std::string(
                     "https://pre.aeat.prueba/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP"));
        QCOMPARE(llamada.clave, claveSecreta);
        QCOMPARE(valor(llamada.xml, "sf:NumSerieFactura"), QString("N-0002"));
        // The previous record named as its own fingerprint had it: Madrid's date of 08:00 UTC.
        QVERIFY(llamada.xml.find("<sf:NumSerieFactura>PRIMERA</sf:NumSerieFactura>") !=
                std::string::npos);
        QVERIFY(
            llamada.xml.find("<sf:FechaExpedicionFactura>05-03-2025</sf:FechaExpedicionFactura>") !=
            std::string::npos);

        const Json despues = b.fila(t, id);
        QCOMPARE(QString::fromStdString(textoO(despues, "verifactu_estado_envio")), estado);
        QCOMPARE(QString::fromStdString(textoO(despues, "verifactu_csv_aeat")), csv);
        QCOMPARE(QString::fromStdString(textoO(despues, "verifactu_error_envio")), error);
        QCOMPARE(textoO(despues, "verifactu_xml"), llamada.xml);
        if (t == "documentos") QCOMPARE(textoO(despues, "verifactu_intentos"), std::string("1"));

        const Json log = b.log();
        QCOMPARE(log.size(), size_t(intercambios));
        const Json &l = log.at(0);
        QCOMPARE(textoO(l, "documento_id"), id);
        QCOMPARE(textoO(l, "tipo_envio"), std::string("voluntario"));
        QCOMPARE(textoO(l, "request_xml"), llamada.xml);
        QTEST(QString::fromStdString(textoO(l, "http_status")), "httpLog");
        QCOMPARE(QString::fromStdString(textoO(l, "csv_devuelto")), csv);
        QTEST(QString::fromStdString(textoO(l, "codigo_error_aeat")), "codigoLog");
        // Nothing of the key leaves memory: not in the row, not in the log.
        QVERIFY(l.dump().find("SECRETO") == std::string::npos);
        QVERIFY(despues.dump().find("SECRETO") == std::string::npos);
        const Json sif = qxtest::esperar(
            b.backend.select(qx::Query("verifactu_sif_config").eq("empresa_id", b.empresa)));
        QVERIFY(sif.at(0).value("ultimo_envio", Json()).is_string());

        // An agency's verdict is final: the record is not claimed again.
        if (estado != "reintentando") {
            const EnvioResult otra =
                t == "documentos" ? qxtest::esperar(s.enviar(qx::Documento::fromRow(fila)))
                                  : qxtest::esperar(s.enviarTicket(qx::Ticket::fromRow(fila)));
            QCOMPARE(QString::fromStdString(otra.error.value_or("")),
                     QString(VerifactuEnvioService::mensajeOcupado));
            QCOMPARE(b.transporte->llamadas.size(), size_t(1));
        }
    }

    // A transient failure that clears on a later try ends accepted within one submission.
    void transitorioSeRecupera() {
        BancoVerifactuEnvio b;
        b.alta();
        const std::string id = b.registro("tickets", "T-1", utc(9, 0));
        b.transporte->antes = {falloTransporte("Connection reset"), respuesta(503, "")};
        VerifactuEnvioService s = b.servicio();
        const EnvioResult r =
            qxtest::esperar(s.enviarTicket(qx::Ticket::fromRow(b.fila("tickets", id))));
        QVERIFY(r.exito);
        QCOMPARE(b.transporte->llamadas.size(), size_t(3));
        QCOMPARE(textoO(b.fila("tickets", id), "verifactu_estado_envio"), std::string("aceptada"));
        QCOMPARE(b.log().size(), size_t(3));
    }

    // The agency answers "duplicate" (3000): registered when this very request went out
    // before and its answer was lost; rejected when it never did (another record holds
    // that number) or when the agency's record was annulled.
    void duplicado_data() {
        QTest::addColumn<bool>("enviadoAntes");
        QTest::addColumn<QString>("estadoDuplicado");
        QTest::addColumn<QString>("estado");
        QTest::newRow("tras respuesta perdida") << true << "Correcta"
                                                << "aceptada";
        QTest::newRow("aceptada con errores antes") << true << "AceptadaConErrores"
                                                    << "aceptada";
        QTest::newRow("nunca enviado") << false << "Correcta"
                                       << "rechazada";
        QTest::newRow("el de la AEAT anulado") << true << "Anulada"
                                               << "rechazada";
    }
    void duplicado() {
        QFETCH(bool, enviadoAntes);
        QFETCH(QString, estadoDuplicado);
        BancoVerifactuEnvio b;
        b.alta();
        const std::string id = b.registro("documentos", "F-0001", utc(9, 0));
        if (enviadoAntes) {
            // The first submission's answers never came back.
            b.transporte->guion = falloTransporte("HTTP response timeout (60s)");
            VerifactuEnvioService s = b.servicio();
            qxtest::esperar(s.procesarPendientes());
            QCOMPARE(textoO(b.fila("documentos", id), "verifactu_estado_envio"),
                     std::string("reintentando"));
            // The next pass that may take it again.
            b.reloj.avanzar(VerifactuEnvioService::esperaEntrePasadas(1));
        }
        b.transporte->guion = respuesta(
            200, respuestaAeat("Incorrecto", "",
                               "<tikR:CodigoErrorRegistro>3000</tikR:CodigoErrorRegistro>"
                               "<tikR:DescripcionErrorRegistro>Registro de facturación "
                               "duplicado.</tikR:DescripcionErrorRegistro><tikR:RegistroDuplicado>"
                               "<tikR:EstadoRegistroDuplicado>" +
                                   estadoDuplicado.toStdString() +
                                   "</tikR:EstadoRegistroDuplicado></tikR:RegistroDuplicado>"));
        VerifactuEnvioService s = b.servicio();
        const std::vector<EnvioResult> r = qxtest::esperar(s.procesarPendientes());
        QCOMPARE(r.size(), size_t(1));
        const Json fila = b.fila("documentos", id);
        QTEST(QString::fromStdString(textoO(fila, "verifactu_estado_envio")), "estado");
        QCOMPARE(r.front().exito, fila.value("verifactu_estado_envio", "") == "aceptada");
        QVERIFY(textoO(fila, "verifactu_error_envio").find("[3000]") != std::string::npos);
        // Nothing more to send either way.
        VerifactuEnvioService s2 = b.servicio();
        QVERIFY(qxtest::esperar(s2.procesarPendientes()).empty());
    }

    // What stops before the exchange leaves the row as it was and writes no log row.
    void guardias_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("error");
        QTest::newRow("no activo") << "inactivo" << VerifactuEnvioService::mensajeNoActivo;
        QTest::newRow("configuración ilegible")
            << "ilegible"
            << "No se pudo leer la configuración VeriFactu de la empresa: Fallo de red simulado";
        QTest::newRow("sin certificado")
            << "sinCert" << VerifactuEnvioService::mensajeSinCertificado;
        QTest::newRow("sin dirección")
            << "sinDireccion" << VerifactuEnvioService::mensajeSinDireccion;
        QTest::newRow("sin huella") << "sinHuella" << VerifactuEnvioService::mensajeSinHuellaDoc;
        QTest::newRow("ya enviándose") << "enviando" << VerifactuEnvioService::mensajeOcupado;
        QTest::newRow("ya rechazada") << "rechazada" << VerifactuEnvioService::mensajeOcupado;
        // A waiting record of another company, numbered as this one's would be: never
        // reserved nor sent with this company's certificate.
        QTest::newRow("de otra empresa") << "ajena" << VerifactuEnvioService::mensajeOcupado;
    }
    void guardias() {
        QFETCH(QString, caso);
        BancoVerifactuEnvio b;
        b.alta(caso != "inactivo", caso != "sinCert");
        if (caso == "sinDireccion") b.direcciones = {};
        const std::string estado =
            caso == "enviando" || caso == "rechazada" ? caso.toStdString() : "pendiente";
        BancoVerifactuEnvio otra(b.backend, qx::nuevoUuid());
        if (caso == "ajena") otra.alta();
        const std::string id =
            (caso == "ajena" ? otra : b).registro("documentos", "F-1", utc(9, 0), estado);
        qx::Documento d = qx::Documento::fromRow(b.fila("documentos", id));
        if (caso == "sinHuella") d.verifactu.huella.reset();
        const Json antes = b.fila("documentos", id);
        if (caso == "ilegible") b.backend.fallos().fallarSiguientes("verifactu_sif_config", 1);

        VerifactuEnvioService s = b.servicio();
        const EnvioResult r = qxtest::esperar(s.enviar(d));
        QVERIFY(!r.exito);
        QVERIFY(!r.httpStatus);
        QTEST(QString::fromStdString(r.error.value_or("")), "error");
        QVERIFY(b.transporte->llamadas.empty());
        QCOMPARE(b.fila("documentos", id), antes);
        QVERIFY(b.log().empty());
    }

    // The claim is taken from this submitter while the agency answers: another device's
    // pass claimed the record again (its claim outlived the longest exchange), or finished
    // it. The answer this submitter got is not written over the other's.
    void sinReservaNoEscribeElEstado_data() {
        QTest::addColumn<QString>("otro");  // the state the other device left
        QTest::newRow("reclamado de nuevo") << "enviando";
        QTest::newRow("terminado por otro") << "aceptada";
    }
    void sinReservaNoEscribeElEstado() {
        QFETCH(QString, otro);
        BancoVerifactuEnvio b;
        b.alta();
        const std::string id = b.registro("documentos", "F-0001", utc(9, 0));
        Json marca{{"verifactu_estado_envio", otro.toStdString()}};
        if (otro == "enviando")
            marca["verifactu_ultimo_intento"] = qx::fechaIsoUtc(utc(10, 5));
        else
            marca["verifactu_csv_aeat"] = "CSV-OTRO";
        b.transporte->guion = respuesta(200, respuestaAeat("Incorrecto", ""));
        b.transporte->alIntercambiar = [&b, id, marca] {
            b.backend.actualizar(qx::Query("documentos").eq("id", id), marca, false);
        };

        VerifactuEnvioService s = b.servicio();
        qxtest::esperar(s.enviar(qx::Documento::fromRow(b.fila("documentos", id))));
        QCOMPARE(b.transporte->llamadas.size(), size_t(1));
        const Json despues = b.fila("documentos", id);
        for (const auto &[columna, v] : marca.items())
            QCOMPARE(textoO(despues, columna.c_str()), textoO(marca, columna.c_str()));
        QCOMPARE(textoO(despues, "verifactu_error_envio"), std::string("<null>"));
    }

    // Oldest generation moment first, tickets and invoices mixed; only waiting records
    // of this company, and "enviando" only once it outlived the longest exchange.
    void pasadaOrdenYAlcance() {
        BancoVerifactuEnvio b;
        b.alta();
        b.registro("documentos", "YA-ACEPTADA", utc(6, 0), "aceptada");
        b.registro("documentos", "F-0800", utc(8, 0));
        b.registro("tickets", "T-0759", utc(7, 59), "reintentando");
        b.registro("documentos", "RECHAZADA", utc(7, 0), "rechazada");
        const std::string enCurso = b.registro("tickets", "T-EN-CURSO", utc(6, 30), "enviando");
        const std::string colgado = b.registro("documentos", "F-COLGADA", utc(6, 40), "enviando");
        b.marcar("tickets", enCurso,
                 Json{{"verifactu_ultimo_intento", qx::fechaIsoUtc(utc(9, 59))}});
        b.marcar("documentos", colgado,
                 Json{{"verifactu_ultimo_intento", qx::fechaIsoUtc(utc(9, 50))}});
        b.registro("tickets", "T-0900", utc(9, 0));
        // Another company's waiting record on the same backend.
        BancoVerifactuEnvio otra(b.backend, qx::nuevoUuid());
        otra.alta();
        otra.registro("documentos", "AJENA", utc(5, 0));

        VerifactuEnvioService s = b.servicio();
        const std::vector<EnvioResult> r = qxtest::esperar(s.procesarPendientes());
        QStringList orden;
        for (const auto &l : b.transporte->llamadas) orden << valor(l.xml, "sf:NumSerieFactura");
        QCOMPARE(orden, QStringList({"F-COLGADA", "T-0759", "F-0800", "T-0900"}));
        QCOMPARE(r.size(), size_t(4));
        for (const auto &x : r) QVERIFY(x.exito);
        QCOMPARE(textoO(b.fila("documentos", colgado), "verifactu_estado_envio"),
                 std::string("aceptada"));
        QCOMPARE(textoO(b.fila("tickets", enCurso), "verifactu_estado_envio"),
                 std::string("enviando"));

        // Nothing left: a second pass sends nothing.
        VerifactuEnvioService s2 = b.servicio();
        QVERIFY(qxtest::esperar(s2.procesarPendientes()).empty());
        QCOMPARE(b.transporte->llamadas.size(), size_t(4));
    }

    // One record that cannot be sent, or a failed ultimo_envio write, does not stop the pass.
    void pasadaSigueTrasUnFallo_data() {
        QTest::addColumn<QString>("fallo");
        QTest::newRow("tipo de registro desconocido") << "tipo";
        QTest::newRow("ultimo_envio no se escribe") << "ultimoEnvio";
    }
    void pasadaSigueTrasUnFallo() {
        QFETCH(QString, fallo);
        BancoVerifactuEnvio b;
        b.alta();
        const std::string primero =
            b.registro("documentos", "F-1", utc(8, 0), "pendiente", fallo == "tipo" ? "X9" : "F1");
        const std::string segundo = b.registro("tickets", "T-2", utc(9, 0));
        b.propio->fallarUltimoEnvio = fallo == "ultimoEnvio";

        VerifactuEnvioService s = b.servicio();
        const std::vector<EnvioResult> r = qxtest::esperar(s.procesarPendientes());
        QCOMPARE(r.size(), size_t(2));
        QCOMPARE(textoO(b.fila("tickets", segundo), "verifactu_estado_envio"),
                 std::string("aceptada"));
        const Json f = b.fila("documentos", primero);
        if (fallo == "tipo") {
            QVERIFY(!r[0].exito);
            QCOMPARE(b.transporte->llamadas.size(), size_t(1));
            // Given back to wait, with the reason on its row.
            QCOMPARE(textoO(f, "verifactu_estado_envio"), std::string("reintentando"));
            QVERIFY(textoO(f, "verifactu_error_envio") != "<null>");
        } else {
            QVERIFY(r[0].exito);
            QCOMPARE(textoO(f, "verifactu_estado_envio"), std::string("aceptada"));
            QCOMPARE(b.log().size(), size_t(2));
        }
    }

    // A ticket's record: its lines at their prices without VAT, no recipient; its
    // rectifying ticket as R5 with negative amounts.
    void registroDeTicket_data() {
        QTest::addColumn<bool>("rectificativo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("importe");
        QTest::newRow("venta") << false << "F2"
                               << "10.00"
                               << "12.10";
        QTest::newRow("rectificativo") << true << "R5"
                                       << "-10.00"
                                       << "-12.10";
    }
    void registroDeTicket() {
        QFETCH(bool, rectificativo);
        qx::Ticket t;
        t.id = "t1";
        t.numero = "T-1";
        const double signo = rectificativo ? -1 : 1;
        qx::LineaTicket l;
        l.nombre = "Café";
        l.precio = 12.10 * signo;
        l.iva = 21;
        t.lineas = {l};
        t.total = 12.10 * signo;
        t.verifactu.esRectificativa = rectificativo;
        const qx::Documento d = VerifactuEnvioService::documentoDeTicket(t);
        QTEST(QString::fromStdString(d.verifactu.tipoFactura.value_or("")), "tipo");
        QTEST(QString::number(d.subtotal, 'f', 2), "base");
        QCOMPARE(QString::number(d.totalIva, 'f', 2), QString::number(2.10 * signo, 'f', 2));
        QTEST(QString::number(d.total, 'f', 2), "importe");
        QCOMPARE(QString::number(d.lineas.at(0).precio, 'f', 2),
                 QString::number(10.0 * signo, 'f', 2));
        QVERIFY(!d.clienteNif);
        QCOMPARE(d.clienteNombre, std::string("Consumidor Final"));
    }

    // Each record goes to the environment it was made for, whatever the company's
    // setting says when the pass runs; a record kept without one follows the setting.
    void entornoDelRegistro_data() {
        QTest::addColumn<QString>("ajuste");
        QTest::addColumn<QString>("delRegistro");
        QTest::addColumn<QString>("destino");
        const QString pre = "https://pre.aeat.prueba";
        const QString pro = "https://aeat.prueba";
        QTest::newRow("hecho en pruebas, ahora producción") << "produccion"
                                                            << "preproduccion" << pre;
        QTest::newRow("hecho en producción, ahora pruebas") << "preproduccion"
                                                            << "produccion" << pro;
        QTest::newRow("sin entorno guardado") << "produccion"
                                              << "" << pro;
    }
    void entornoDelRegistro() {
        QFETCH(QString, ajuste);
        QFETCH(QString, delRegistro);
        QFETCH(QString, destino);
        BancoVerifactuEnvio b;
        b.alta();
        qxtest::esperar(
            b.backend.update(qx::Query("verifactu_sif_config").eq("empresa_id", b.empresa),
                             Json{{"entorno_aeat", ajuste.toStdString()}}));
        b.entorno = delRegistro.toStdString();
        for (const char *tabla : {"documentos", "tickets"})
            b.registro(tabla, std::string("E-") + tabla, utc(9, 0));
        VerifactuEnvioService s = b.servicio();
        qxtest::esperar(s.procesarPendientes());
        QCOMPARE(b.transporte->llamadas.size(), size_t(2));
        for (const auto &l : b.transporte->llamadas)
            QCOMPARE(QString::fromStdString(l.endpoint), destino + qx::DireccionesAeat::ruta);
    }

    // Two devices on one file run their passes at the same time: each record is
    // exchanged once.
    // Faults of the agency's side across hourly passes: each pass that still ends in one
    // keeps the record back longer, up to the cap, where the wait stops growing (the record
    // is never held for good), and any other outcome starts the count again. Each letter is one
    // pass: S a fault of the agency's side (500 SOAP fault on every exchange), C accepted, R
    // rejected by validation, H an HTML page (not the server's fault, tried again by the next
    // pass).
    void fallosDelServidorEntrePasadas_data() {
        QTest::addColumn<QString>("pasadas");
        QTest::addColumn<QList<int>>("esperasHoras");  // the wait set by each pass; 0 none
        QTest::addColumn<QString>("estado");
        QTest::addColumn<int>("fallos");
        QTest::addColumn<QString>("error");

        const QString fault = "[e:Server] SOAP Fault: Error interno";
        QTest::newRow("esperas crecientes")
            << "SSS" << QList<int>{1, 2, 4} << "reintentando" << 3 << fault;
        QTest::newRow("tope: las esperas dejan de crecer")
            << "SSSSSS" << QList<int>{1, 2, 4, 8, 16, 16} << "reintentando" << 6 << fault;
        QTest::newRow("un éxito pone la cuenta a cero")
            << "SSC" << QList<int>{1, 2, 0} << "aceptada" << 0 << fault;
        QTest::newRow("un rechazo de validación no cuenta")
            << "SR" << QList<int>{1, 0} << "rechazada" << 0 << "[4102] NIF no identificado";
        QTest::newRow("una página HTML no cuenta")
            << "SHS" << QList<int>{1, 0, 1} << "reintentando" << 1 << fault;
    }
    void fallosDelServidorEntrePasadas() {
        QFETCH(QString, pasadas);
        QFETCH(QList<int>, esperasHoras);
        BancoVerifactuEnvio b;
        b.alta();
        const std::string id = b.registro("documentos", "F-0001", utc(9, 0));
        const ResultadoIntercambio soapFault =
            respuesta(500, "<e:Fault "
                           "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/"
                           "\"><faultcode>e:Server</faultcode><faultstring>Error "
                           "interno</faultstring></e:Fault>");
        const ResultadoIntercambio rechazo =
            respuesta(200, respuestaAeat("Incorrecto", "",
                                         "<tikR:CodigoErrorRegistro>4102</tikR:CodigoErrorRegistro>"
                                         "<tikR:DescripcionErrorRegistro>NIF no "
                                         "identificado</tikR:DescripcionErrorRegistro>"));
        auto pasada = [&] {
            VerifactuEnvioService s = b.servicio();
            qxtest::esperar(s.procesarPendientes());
        };
        const auto hora = std::chrono::hours(1);
        QList<int> esperas;
        qint64 espera = 0;  // seconds the row asks for before the next pass
        for (const QChar paso : pasadas) {
            if (espera > 0) {
                // An hourly pass that comes before the wait has passed leaves it alone.
                b.reloj.avanzar(std::chrono::seconds(espera) - std::chrono::minutes(1));
                const size_t antes = b.transporte->llamadas.size();
                pasada();
                QCOMPARE(b.transporte->llamadas.size(), antes);
                b.reloj.avanzar(std::chrono::minutes(1));
            } else {
                b.reloj.avanzar(hora);
            }
            b.transporte->guion = paso == 'S'   ? soapFault
                                  : paso == 'R' ? rechazo
                                  : paso == 'H'
                                      ? respuesta(200, "<html><body>Login</body></html>")
                                      : respuesta(200, respuestaAeat("Correcto", "CSV-9"));
            const size_t antes = b.transporte->llamadas.size();
            pasada();
            QVERIFY(b.transporte->llamadas.size() > antes);
            const Json f = b.fila("documentos", id);
            const std::optional<std::string> proximo =
                qx::leerTexto(f, "verifactu_proximo_intento");
            espera = proximo ? b.reloj.now().secsTo(*qx::leerFechaIso(*proximo)) : 0;
            esperas << int(espera / 3600);
            QCOMPARE(espera % 3600, 0);
        }
        QCOMPARE(esperas, esperasHoras);
        const Json f = b.fila("documentos", id);
        QTEST(QString::fromStdString(textoO(f, "verifactu_estado_envio")), "estado");
        QTEST(int(qx::leerEntero(f, "verifactu_fallos_servidor", -1)), "fallos");
        QTEST(QString::fromStdString(textoO(f, "verifactu_error_envio")), "error");

        QFETCH(int, fallos);
        QFETCH(QString, error);
        if (fallos < VerifactuEnvioService::topeFallosServidor) return;
        // Past the cap the record is not held for good: its sheet tells the error, and the
        // first pass once the longest wait has passed sends it again.
        QCOMPARE(VerifactuEnvioService::avisoDeEnvio(qx::EstadoEnvio::reintentando,
                                                     qx::leerTexto(f, "verifactu_error_envio")),
                 std::optional<std::string>(
                     "VeriFactu: registro aún no enviado a la AEAT. Último error: " +
                     error.toStdString()));
        b.reloj.avanzar(std::chrono::seconds(espera));
        b.transporte->guion = respuesta(200, respuestaAeat("Correcto", "CSV-A"));
        const size_t antes = b.transporte->llamadas.size();
        pasada();
        QVERIFY(b.transporte->llamadas.size() > antes);
        const Json despues = b.fila("documentos", id);
        QCOMPARE(textoO(despues, "verifactu_estado_envio"), std::string("aceptada"));
        QCOMPARE(qx::leerEntero(despues, "verifactu_fallos_servidor", -1), 0);
    }

    // The wait itself for any count of faults, the ones past the cap included (a caller
    // that does not cap the count first still gets the longest wait, never a longer one).
    void esperaEntrePasadas_data() {
        QTest::addColumn<int>("fallos");
        QTest::addColumn<int>("horas");
        QTest::newRow("1 fallo") << 1 << 1;
        QTest::newRow("2 fallos") << 2 << 2;
        QTest::newRow("4 fallos") << 4 << 8;
        QTest::newRow("5 fallos, el tope") << 5 << 16;
        QTest::newRow("6 fallos") << 6 << 16;
        QTest::newRow("7 fallos") << 7 << 16;
        QTest::newRow("8 fallos") << 8 << 16;
    }
    void esperaEntrePasadas() {
        QFETCH(int, fallos);
        QFETCH(int, horas);
        QCOMPARE(VerifactuEnvioService::topeFallosServidor, 5);
        QCOMPARE(VerifactuEnvioService::esperaEntrePasadas(fallos).count(),
                 std::chrono::seconds(std::chrono::hours(horas)).count());
    }

    void dosPasadasDosBackends() {
        const QString carpeta = qxtest::carpetaTemporal();
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = QDir(carpeta).filePath("quexal.db").toStdString();
        BancoVerifactuEnvio a(o);
        a.alta();
        std::vector<std::string> ids;
        for (int i = 0; i < 6; ++i)
            ids.push_back(
                a.registro(i % 2 ? "tickets" : "documentos", "R-" + std::to_string(i), utc(8, i)));
        qx::SqliteBackendOptions o2 = o;
        // A second program of the same installation: same data folder, so the same key.
        qx::SqliteBackend segundo(o2);
        BancoVerifactuEnvio b(segundo, a.empresa);
        a.transporte->pausaMs = 20;
        b.transporte->pausaMs = 20;

        VerifactuEnvioService sa = a.servicio();
        VerifactuEnvioService sb = b.servicio();
        auto pa = sa.procesarPendientes();
        auto pb = sb.procesarPendientes();
        qxtest::esperar(ambos(std::move(pa), std::move(pb)));

        QStringList enviados;
        for (const auto *t : {a.transporte.get(), b.transporte.get()})
            for (const auto &l : t->llamadas) enviados << valor(l.xml, "sf:NumSerieFactura");
        enviados.sort();
        QCOMPARE(enviados, QStringList({"R-0", "R-1", "R-2", "R-3", "R-4", "R-5"}));
        QVERIFY(!a.transporte->llamadas.empty() && !b.transporte->llamadas.empty());
        QCOMPARE(a.log().size(), size_t(6));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(textoO(a.fila(i % 2 ? "tickets" : "documentos", ids[size_t(i)]),
                            "verifactu_estado_envio"),
                     std::string("aceptada"));
    }
};

QTEST_GUILESS_MAIN(TestVerifactuEnvio)
#include "test_verifactu_envio.moc"
