// The VeriFactu fingerprint, its texts, and the chained record computed against the
// embedded backend (setup, tax number, previous fingerprint, the unforked chain).

#include "shared/services/verifactu/verifactu_hash_generator.h"
#include "shared/services/verifactu/verifactu_service.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/dinero.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QFloat16>

#include <QTest>

#include <ctime>

using qx::Json;
using qx::VerifactuHashGenerator;
using qx::VerifactuService;

namespace {

const char *cadenaEjemplo =
    "IDEmisorFactura=B98765430&NumSerieFactura=F2025/0007&FechaExpedicionFactura=05-03-2025"
    "&TipoFactura=F1&CuotaTotal=21.00&ImporteTotal=121.00&Huella="
    "&FechaHoraHusoGenRegistro=2025-03-05T10:15:42+01:00";
const char *huellaEjemplo = "53055CF434F3C2AA29818129EBDF733AC762E135D61EBDECFCBF36EBB5906F3A";

QDateTime madrid(int y, int m, int d, int h, int min, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

// One company with its config row, and a fake clock at 2025-03-05 10:15:42 in Madrid.
struct BancoVerifactu {
    qx::SqliteBackend backend{qxtest::opcionesEnMemoria()};
    qx::FakeClock reloj{QDateTime(QDate(2025, 3, 5), QTime(9, 15, 42, 250), Qt::UTC)};
    qx::Clock::Instalado instalado{&reloj};
    std::string empresa = qx::nuevoUuid();

    explicit BancoVerifactu(Json cif = "B98765430", bool activo = true, bool conConfig = true) {
        qxtest::esperar(backend.insert("empresas", Json{{"id", empresa}}));
        Json config{{"empresa_id", empresa}};
        config["cif"] = cif;
        qxtest::esperar(backend.insert("config", config));
        if (conConfig) {
            Json sif{{"empresa_id", empresa}, {"verifactu_activo", activo}};
            qxtest::esperar(backend.insert("verifactu_sif_config", sif));
        }
    }
    VerifactuService servicio() { return VerifactuService(backend, empresa); }
    std::optional<qx::RegistroVerifactu> calcular(const std::string &numero, double total = 121,
                                                  double cuota = 21,
                                                  VerifactuService::Opciones o = {}) {
        VerifactuService s = servicio();
        QDateTime fecha = madrid(2025, 3, 5, 10, 0);
        std::string n = numero;
        return qxtest::esperar(
            s.calcular(std::move(fecha), std::move(n), total, cuota, std::move(o)));
    }
    // Writes an invoice row carrying the record, as the document writer does.
    void escribir(const std::string &numero, const qx::RegistroVerifactu &d,
                  const std::string &tabla = "documentos") {
        Json fila{{"id", qx::nuevoUuid()},
                  {"empresa_id", empresa},
                  {"numero", numero},
                  {tabla == "tickets" ? "fecha_hora" : "fecha", "2025-03-05T09:00:00Z"},
                  {"verifactu_huella", *d.huella},
                  {"verifactu_tipo_factura", *d.tipoFactura}};
        fila["verifactu_huella_anterior"] = d.huellaAnterior ? Json(*d.huellaAnterior) : Json();
        qxtest::esperar(backend.insert(tabla, fila));
    }
    Json cadena() {
        return qxtest::esperar(backend.select(
            qx::Query("verifactu_cadena").eq("empresa_id", empresa).orderBy("orden")));
    }
};

}  // namespace

class TestVerifactu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cadenaYHuellaDelEjemplo() {
        const std::vector<std::pair<std::string, std::string>> pares{
            {"IDEmisorFactura", " B98765430\xEF\xBB\xBF"},  // blanks and U+FEFF are trimmed
            {"NumSerieFactura", "F2025/0007"},
            {"FechaExpedicionFactura", "05-03-2025"},
            {"TipoFactura", "F1"},
            {"CuotaTotal", "21.00"},
            {"ImporteTotal", "121.00"},
            {"Huella", "   "},
            {"FechaHoraHusoGenRegistro", "2025-03-05T10:15:42+01:00"}};
        QCOMPARE(QString::fromStdString(VerifactuHashGenerator::construirCadena(pares)),
                 QString(cadenaEjemplo));
        QCOMPARE(QString::fromStdString(VerifactuHashGenerator::calcularHuellaAlta(
                     "B98765430", "F2025/0007", "05-03-2025", "F1", "21.00", "121.00", "",
                     "2025-03-05T10:15:42+01:00")),
                 QString(huellaEjemplo));
    }

    void husos_data() {
        QTest::addColumn<int>("segundos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("una hora") << 3600 << "+01:00";
        QTest::newRow("dos horas") << 7200 << "+02:00";
        QTest::newRow("cero") << 0 << "+00:00";
        QTest::newRow("menos tres y media") << -12600 << "-03:30";
        QTest::newRow("menos media hora") << -1800 << "-00:30";
        QTest::newRow("segundos sueltos se truncan") << -59 << "+00:00";
    }
    void husos() {
        QFETCH(int, segundos);
        QFETCH(QString, texto);
        QCOMPARE(QString::fromStdString(VerifactuHashGenerator::formatearHusoHorario(segundos)),
                 texto);
    }

    void importes_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("entero") << 121.0 << "121.00";
        QTest::newRow("negativo") << -121.0 << "-121.00";
        QTest::newRow("media negativa") << -3.5 << "-3.50";
        QTest::newRow("mitad exacta") << 0.125 << "0.13";
        QTest::newRow("1.005 sube") << 1.005 << "1.01";
        // 0.50 + 21 %: the doubles of 0.105 and 0.605 lie just below the half.
        QTest::newRow("IVA de 0,50") << 0.5 * 0.21 << "0.11";
        QTest::newRow("total de 0,50") << 0.5 + 0.5 * 0.21 << "0.61";
        QTest::newRow("IVA de 4,50") << 4.5 * 0.21 << "0.95";
        QTest::newRow("total de 4,50") << 4.5 + 4.5 * 0.21 << "5.45";
        QTest::newRow("IVA negativo de 0,50") << -0.5 * 0.21 << "-0.11";
    }
    // The record's amounts are the ones the screen and the printout show.
    void importes() {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(QString::fromStdString(VerifactuHashGenerator::formatearImporte(valor)), texto);
        QCOMPARE(qx::formatearNumero(valor), QString(texto).replace('.', ','));
    }

    // The amounts enter the fingerprint as they are printed.
    void importesDelRegistro_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("cuota");
        QTest::addColumn<QString>("textoTotal");
        QTest::addColumn<QString>("textoCuota");
        QTest::newRow("0,50 + 21 %") << 0.5 + 0.5 * 0.21 << 0.5 * 0.21 << "0.61"
                                     << "0.11";
        QTest::newRow("4,50 + 21 %") << 4.5 + 4.5 * 0.21 << 4.5 * 0.21 << "5.45"
                                     << "0.95";
        QTest::newRow("rectificativa de 4,50") << -(4.5 + 4.5 * 0.21) << -(4.5 * 0.21) << "-5.45"
                                               << "-0.95";
    }
    void importesDelRegistro() {
        QFETCH(double, total);
        QFETCH(double, cuota);
        QFETCH(QString, textoTotal);
        QFETCH(QString, textoCuota);
        BancoVerifactu b;
        const auto d = b.calcular("F2025/0007", total, cuota);
        QVERIFY(d.has_value());
        const std::string esperada = VerifactuHashGenerator::calcularHuellaAlta(
            "B98765430", "F2025/0007", "05-03-2025", "F1", textoCuota.toStdString(),
            textoTotal.toStdString(), "", "2025-03-05T10:15:42+01:00");
        QCOMPARE(*d->huella, esperada);
    }

    void fechas() {
        const QDateTime local = madrid(2025, 1, 1, 0, 30, 5);
        QCOMPARE(QString::fromStdString(VerifactuHashGenerator::formatearFechaDDMMAAAA(local)),
                 QString("01-01-2025"));
        // A UTC date-time gives the UTC calendar day.
        QCOMPARE(
            QString::fromStdString(VerifactuHashGenerator::formatearFechaDDMMAAAA(local.toUTC())),
            QString("31-12-2024"));
        QCOMPARE(QString::fromStdString(VerifactuHashGenerator::formatearIso8601ConHuso(
                     QDateTime(QDate(25, 3, 5), QTime(7, 8, 9, 999), Qt::UTC), "+00:00")),
                 QString("0025-03-05T07:08:09+00:00"));
    }

    // The whole record of the example, from the backend's rows and the clock.
    void primerRegistroComoElEjemplo() {
        BancoVerifactu b("  B98765430 ");
        const auto d = b.calcular("F2025/0007");
        QVERIFY(d.has_value());
        QCOMPARE(QString::fromStdString(*d->huella), QString(huellaEjemplo));
        QVERIFY(d->esPrimera);
        QVERIFY(!d->huellaAnterior.has_value());
        QCOMPARE(QString::fromStdString(*d->husoHorario), QString("+01:00"));
        QCOMPARE(QString::fromStdString(*d->tipoFactura), QString("F1"));
        QCOMPARE(d->estadoEnvio, std::optional(qx::EstadoEnvio::pendiente));
        QVERIFY(d->bloqueada);
        QCOMPARE(d->fechaHoraGen->toUTC(), b.reloj.now());
        // Computing claims nothing; the link comes with the record's row.
        QVERIFY(b.cadena().empty());
        b.escribir("F2025/0007", *d);
        const Json cadena = b.cadena();
        QCOMPARE(cadena.size(), 1u);
        QCOMPARE(cadena[0]["huella_anterior"], Json(""));
        QCOMPARE(cadena[0]["huella"], Json(huellaEjemplo));
        QCOMPARE(cadena[0]["num_serie"], Json("F2025/0007"));
        QCOMPARE(cadena[0]["nif_emisor"], Json("B98765430"));
    }

    void tiposDeRegistro_data() {
        QTest::addColumn<bool>("rectificativa");
        QTest::addColumn<QString>("forzado");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("factura") << false << ""
                                 << "F1";
        QTest::newRow("rectificativa") << true << ""
                                       << "R1";
        QTest::newRow("ticket") << false << "F2"
                                << "F2";
        QTest::newRow("ticket rectificativo") << true << "R5"
                                              << "R5";
    }
    void tiposDeRegistro() {
        QFETCH(bool, rectificativa);
        QFETCH(QString, forzado);
        QFETCH(QString, tipo);
        BancoVerifactu b;
        VerifactuService::Opciones o;
        o.esRectificativa = rectificativa;
        if (!forzado.isEmpty()) o.tipoFacturaOverride = forzado.toStdString();
        const auto d = b.calcular("X1", -121, -21, o);
        QCOMPARE(QString::fromStdString(*d->tipoFactura), tipo);
        QCOMPARE(d->esRectificativa, rectificativa);
        const std::string esperada = VerifactuHashGenerator::calcularHuellaAlta(
            "B98765430", "X1", "05-03-2025", tipo.toStdString(), "-21.00", "-121.00", "",
            "2025-03-05T10:15:42+01:00");
        QCOMPARE(*d->huella, esperada);
    }

    void segundoRegistroEncadena() {
        BancoVerifactu b;
        const auto primero = b.calcular("F2025/0001");
        b.escribir("F2025/0001", *primero);
        b.reloj.avanzar(std::chrono::milliseconds(1000));
        const auto segundo = b.calcular("T2025/0001");
        b.escribir("T2025/0001", *segundo, "tickets");
        QVERIFY(!segundo->esPrimera);
        QCOMPARE(segundo->huellaAnterior, primero->huella);
        const std::string esperada = VerifactuHashGenerator::calcularHuellaAlta(
            "B98765430", "T2025/0001", "05-03-2025", "F1", "21.00", "121.00", *primero->huella,
            "2025-03-05T10:15:43+01:00");
        QCOMPARE(*segundo->huella, esperada);
        QCOMPARE(b.cadena().size(), 2u);
    }

    void sinRegistro_data() {
        QTest::addColumn<bool>("activo");
        QTest::addColumn<bool>("conConfig");
        QTest::addColumn<QString>("fechaActivacion");
        QTest::newRow("inactivo") << false << true << "";
        QTest::newRow("sin configuración") << true << false << "";
    }
    // No record, no tax-number read, no chain link: not even a missing tax number fails.
    void sinRegistro() {
        QFETCH(bool, activo);
        QFETCH(bool, conConfig);
        QFETCH(QString, fechaActivacion);
        BancoVerifactu b(Json(), activo, conConfig);
        if (!fechaActivacion.isEmpty())
            qxtest::esperar(
                b.backend.update(qx::Query("verifactu_sif_config").eq("empresa_id", b.empresa),
                                 Json{{"fecha_activacion", fechaActivacion.toStdString()}}));
        QVERIFY(!b.calcular("F2025/0001").has_value());
        QVERIFY(b.cadena().empty());
    }

    // Settings that cannot be read are not "no settings": the record is refused with the
    // reason, and nothing joins the chain.
    void configuracionIlegible_data() {
        QTest::addColumn<bool>("fallaLaConsulta");
        QTest::addColumn<QString>("detalle");
        QTest::newRow("la consulta falla") << true << "Fallo de red simulado";
        QTest::newRow("fila ilegible") << false << "fecha_activacion";
    }
    void configuracionIlegible() {
        QFETCH(bool, fallaLaConsulta);
        QFETCH(QString, detalle);
        BancoVerifactu b;
        if (fallaLaConsulta)
            b.backend.fallos().fallarSiguientes("verifactu_sif_config", 1);
        else
            qxtest::esperar(
                b.backend.update(qx::Query("verifactu_sif_config").eq("empresa_id", b.empresa),
                                 Json{{"fecha_activacion", "ayer"}}));
        try {
            b.calcular("F2025/0001");
            QFAIL("debía fallar");
        } catch (const qx::ErrorConfigVerifactu &e) {
            const QString texto = QString::fromUtf8(e.what());
            QVERIFY2(
                texto.startsWith("No se pudo leer la configuración VeriFactu de la empresa: ") &&
                    texto.contains(detalle),
                qPrintable(texto));
        }
        QVERIFY(b.cadena().empty());
        // The submission side keeps its contract: an unreadable setup reads as none.
        VerifactuService s = b.servicio();
        if (fallaLaConsulta) b.backend.fallos().fallarSiguientes("verifactu_sif_config", 1);
        QVERIFY(!qxtest::esperar(s.obtenerConfig()).has_value());
    }

    void sinCif_data() {
        QTest::addColumn<Json>("cif");
        QTest::newRow("nulo") << Json();
        QTest::newRow("vacío") << Json("");
        QTest::newRow("blancos") << Json("   ");
    }
    void sinCif() {
        QFETCH(Json, cif);
        BancoVerifactu b(cif);
        try {
            b.calcular("F2025/0001");
            QFAIL("debía fallar");
        } catch (const qx::SinCifVerifactu &e) {
            QCOMPARE(
                QString::fromUtf8(e.what()),
                QString("VeriFactu: La empresa no tiene CIF configurado. Configúralo en Opciones > "
                        "Mi Negocio antes de emitir facturas VeriFactu."));
        }
        QVERIFY(b.cadena().empty());
    }

    // A failed lookup of the previous fingerprint never starts a new chain.
    void fallaLaHuellaAnterior() {
        BancoVerifactu b;
        b.escribir("F2025/0001", *b.calcular("F2025/0001"));
        b.backend.fallos().fallarSiguientes("obtener_huella_anterior", 1);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError, b.calcular("F2025/0002"));
        QCOMPARE(b.cadena().size(), 1u);
    }

    void tablasConCadena_data() {
        QTest::addColumn<QString>("tabla");
        QTest::newRow("facturas") << "documentos";
        QTest::newRow("tickets") << "tickets";
    }
    // Two records computed on top of the same predecessor (two devices at once): the
    // first row written takes the place; the second write fails as a chain conflict and
    // leaves neither its row nor a link. Recomputed, it follows the first.
    void tablasConCadena() {
        QFETCH(QString, tabla);
        const std::string t = tabla.toStdString();
        BancoVerifactu b;
        const auto uno = b.calcular("X1");
        const auto otro = b.calcular("X2");
        QCOMPARE(uno->huellaAnterior, otro->huellaAnterior);
        b.escribir("X1", *uno, t);
        try {
            b.escribir("X2", *otro, t);
            QFAIL("debía rechazarse");
        } catch (const qx::BackendError &e) {
            QCOMPARE(QString::fromStdString(e.code()), QString("23505"));
            QVERIFY(VerifactuService::esConflictoCadena(e));
        }
        QCOMPARE(b.backend.seleccionar(qx::Query(t, "id").eq("numero", "X2")).size(), 0u);
        QCOMPARE(b.cadena().size(), 1u);

        const auto otraVez = b.calcular("X2");
        QCOMPARE(otraVez->huellaAnterior, uno->huella);
        b.escribir("X2", *otraVez, t);
        const Json cadena = b.cadena();
        QCOMPARE(cadena.size(), 2u);
        QCOMPARE(cadena[1]["huella_anterior"], Json(*uno->huella));
        QCOMPARE(cadena[1]["orden"], Json(2));
    }

    // A ticket fingerprinted after it was stored: the update writes the link; the same
    // update again adds nothing, and a conflicting one leaves the row as it was.
    void huellaPorActualizacion() {
        BancoVerifactu b;
        const std::string id = qx::nuevoUuid();
        Json fila{{"id", id},
                  {"empresa_id", b.empresa},
                  {"numero", "T1"},
                  {"fecha_hora", "2025-03-05T09:00:00Z"}};
        qxtest::esperar(b.backend.insert("tickets", fila));
        QVERIFY(b.cadena().empty());
        const auto d = b.calcular("T1");
        const Json valores{{"verifactu_huella", *d->huella}, {"verifactu_huella_anterior", Json()}};
        const qx::Query donde = qx::Query("tickets").eq("id", id).eq("empresa_id", b.empresa);
        qxtest::esperar(b.backend.update(donde, valores));
        qxtest::esperar(b.backend.update(donde, valores));
        QCOMPARE(b.cadena().size(), 1u);

        const std::string otroId = qx::nuevoUuid();
        Json otra{{"id", otroId},
                  {"empresa_id", b.empresa},
                  {"numero", "T2"},
                  {"fecha_hora", "2025-03-05T09:00:00Z"}};
        qxtest::esperar(b.backend.insert("tickets", otra));
        const Json mismoSitio{{"verifactu_huella", "OTRA"}, {"verifactu_huella_anterior", Json()}};
        QVERIFY_THROWS_EXCEPTION(
            qx::BackendError,
            qxtest::esperar(b.backend.update(
                qx::Query("tickets").eq("id", otroId).eq("empresa_id", b.empresa), mismoSitio)));
        const Json leida =
            b.backend.seleccionar(qx::Query("tickets", "verifactu_huella").eq("id", otroId));
        QVERIFY(leida.at(0).at("verifactu_huella").is_null());
        QCOMPARE(b.cadena().size(), 1u);
    }

    // Records fingerprinted before the chain table: the latest one is the predecessor.
    void huellaAnteriorDesdeRegistrosPrevios() {
        BancoVerifactu b;
        Json ticket{
            {"id", qx::nuevoUuid()},       {"empresa_id", b.empresa},
            {"numero", "T2025/0003"},      {"fecha_hora", "2025-03-01T10:00:00Z"},
            {"verifactu_huella", "VIEJA"}, {"verifactu_fecha_hora_gen", "2025-03-01T10:00:01Z"}};
        Json doc{{"id", qx::nuevoUuid()},
                 {"empresa_id", b.empresa},
                 {"numero", "F2025/0001"},
                 {"fecha", "2025-02-01T10:00:00Z"},
                 {"verifactu_huella", "MAS_VIEJA"},
                 {"verifactu_fecha_hora_gen", "2025-02-01T10:00:01Z"}};
        qxtest::esperar(b.backend.insert("documentos", doc));
        ticket["verifactu_huella_anterior"] = "MAS_VIEJA";
        qxtest::esperar(b.backend.insert("tickets", ticket));
        // Their links were not kept then.
        qxtest::esperar(
            b.backend.remove(qx::Query("verifactu_cadena").eq("empresa_id", b.empresa)));
        const auto d = b.calcular("F2025/0002");
        QCOMPARE(d->huellaAnterior, std::optional<std::string>("VIEJA"));
    }

    // Another company of the same backend, written first, with VeriFactu on, another
    // tax number and its own certificate: nothing of it reaches this company's record.
    void otraEmpresaEnElMismoBackend_data() {
        QTest::addColumn<bool>("activo");
        QTest::addColumn<bool>("conConfig");
        QTest::addColumn<Json>("cif");
        QTest::newRow("sin configuración") << true << false << Json("B98765430");
        QTest::newRow("inactiva") << false << true << Json("B98765430");
        QTest::newRow("sin CIF") << true << true << Json();
        QTest::newRow("activa") << true << true << Json("B98765430");
    }
    void otraEmpresaEnElMismoBackend() {
        QFETCH(bool, activo);
        QFETCH(bool, conConfig);
        QFETCH(Json, cif);
        qx::SqliteBackend backend{qxtest::opcionesEnMemoria()};
        const std::string otra = qx::nuevoUuid();
        qxtest::esperar(backend.insert("empresas", Json{{"id", otra}}));
        qxtest::esperar(backend.insert("config", Json{{"empresa_id", otra}, {"cif", "A11111111"}}));
        qxtest::esperar(
            backend.insert("verifactu_sif_config", Json{{"empresa_id", otra},
                                                        {"verifactu_activo", true},
                                                        {"entorno_aeat", "produccion"}}));
        qxtest::esperar(backend.rpc(
            "guardar_verifactu_certs",
            Json{{"p_empresa_id", otra}, {"p_cert_pem", "OTRO"}, {"p_key_pem", "OTRA"}}));
        qx::FakeClock reloj{QDateTime(QDate(2025, 3, 5), QTime(9, 15, 42), Qt::UTC)};
        qx::Clock::Instalado instalado{&reloj};
        const std::string empresa = qx::nuevoUuid();
        qxtest::esperar(backend.insert("empresas", Json{{"id", empresa}}));
        Json config{{"empresa_id", empresa}};
        config["cif"] = cif;
        qxtest::esperar(backend.insert("config", config));
        if (conConfig)
            qxtest::esperar(
                backend.insert("verifactu_sif_config",
                               Json{{"empresa_id", empresa}, {"verifactu_activo", activo}}));

        VerifactuService s(backend, empresa);
        const auto leida = qxtest::esperar(s.obtenerConfig());
        QCOMPARE(leida.has_value(), conConfig);
        if (leida) {
            QCOMPARE(leida->verifactuActivo, activo);
            QCOMPARE(QString::fromStdString(leida->entornoAeat), QString("preproduccion"));
            QVERIFY(!leida->tieneCertificado());
        }
        QCOMPARE(qxtest::esperar(s.obtenerNifEmisor()),
                 cif.is_string() ? std::optional<std::string>(cif.get<std::string>())
                                 : std::nullopt);
        std::string numero = "F2025/0001";
        if (conConfig && activo && cif.is_null()) {
            QVERIFY_THROWS_EXCEPTION(
                qx::SinCifVerifactu,
                qxtest::esperar(s.calcular(madrid(2025, 3, 5, 10, 0), numero, 121, 21)));
            return;
        }
        const auto d = qxtest::esperar(s.calcular(madrid(2025, 3, 5, 10, 0), numero, 121, 21));
        QCOMPARE(d.has_value(), conConfig && activo);
        if (d)
            QCOMPARE(*d->huella, VerifactuHashGenerator::calcularHuellaAlta(
                                     "B98765430", "F2025/0001", "05-03-2025", "F1", "21.00",
                                     "121.00", "", "2025-03-05T10:15:42+01:00"));
    }

    // Only a refusal by the chain's own key is a chain conflict; any other unique key
    // (a repeated id), or another error naming the chain, is not.
    void conflictoDeCadena() {
        BancoVerifactu b;
        const auto uno = b.calcular("X1");
        const auto otro = b.calcular("X2");
        b.escribir("X1", *uno);
        auto error = [&](auto &&escribir) -> std::optional<qx::BackendError> {
            try {
                escribir();
            } catch (const qx::BackendError &e) {
                return e;
            }
            return std::nullopt;
        };
        // The same record's place taken by another one.
        const auto cadena = error([&] { b.escribir("X2", *otro); });
        QVERIFY(cadena);
        QVERIFY(VerifactuService::esConflictoCadena(*cadena));
        QVERIFY(VerifactuService::esConflictoCadena(std::make_exception_ptr(*cadena)));
        // A row whose id is already taken.
        const std::string id = qx::nuevoUuid();
        Json fila{{"id", id},
                  {"empresa_id", b.empresa},
                  {"numero", "T1"},
                  {"fecha_hora", "2025-03-05T09:00:00Z"}};
        qxtest::esperar(b.backend.insert("tickets", fila));
        const auto repetido = error([&] { qxtest::esperar(b.backend.insert("tickets", fila)); });
        QVERIFY(repetido);
        QCOMPARE(QString::fromStdString(repetido->code()), QString("23505"));
        QVERIFY(!VerifactuService::esConflictoCadena(*repetido));
        // A unique key of another table, and another error that names the chain.
        QVERIFY(!VerifactuService::esConflictoCadena(
            qx::BackendError("23505", "duplicate key value violates unique "
                                      "constraint \"series_pkey\"")));
        QVERIFY(!VerifactuService::esConflictoCadena(
            qx::BackendError("42501", "permission denied for table verifactu_cadena")));
        QVERIFY(!VerifactuService::esConflictoCadena(std::exception_ptr()));
    }

    void certificados() {
        BancoVerifactu b;
        Json cert{{"p_empresa_id", b.empresa}, {"p_cert_pem", "CERT"}, {"p_key_pem", "KEY"}};
        qxtest::esperar(b.backend.rpc("guardar_verifactu_certs", cert));
        VerifactuService s = b.servicio();
        auto config = qxtest::esperar(s.obtenerConfig());
        QVERIFY(config && config->tieneCertificado());
        QCOMPARE(config->certPem, std::optional<std::string>("CERT"));
        QCOMPARE(config->keyPem, std::optional<std::string>("KEY"));
        QCOMPARE(QString::fromStdString(config->productorNombre), QString("Quexal by Fendral"));
        b.backend.fallos().fallarSiguientes("get_verifactu_certs", 1);
        config = qxtest::esperar(s.obtenerConfig());
        QVERIFY(config && config->verifactuActivo && !config->tieneCertificado());
    }
};

int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCoreApplication app(argc, argv);
    TestVerifactu t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_verifactu.moc"
