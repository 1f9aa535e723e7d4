// The till service on the embedded backend: opening and closing with the journal kept
// in the folder it was given (principal device only), refusals that write no journal
// line, and the till read of one company only.

#include "support/dos_empresas.h"

#include "core/backend/backend_error.h"
#include "shared/services/caja_log_local.h"
#include "shared/services/caja_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qxtest;
using qx::Json;

namespace {

const QDateTime kApertura(QDate(2025, 6, 10), QTime(8, 0), Qt::UTC);
const QDateTime kCierre(QDate(2025, 6, 10), QTime(16, 0), Qt::UTC);

QStringList diario(const QTemporaryDir &carpeta) {
    QFile f(carpeta.filePath(QLatin1String(qx::CajaLogLocal::nombreArchivo)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qx::Dispositivo dispositivo(bool principal) {
    qx::Dispositivo d;
    d.id = "d-1";
    d.esPrincipal = principal;
    return d;
}

qx::CajaService::Apertura apertura(const std::string &empresa,
                                   std::optional<qx::Dispositivo> disp) {
    qx::CajaService::Apertura a;
    a.empresaId = empresa;
    a.efectivoInicial = 150.5;
    a.operadorUid = "e0000000-0000-4000-8000-0000000000a1";
    a.operadorNombre = "Luis";
    a.abiertaEn = kApertura;
    a.dispositivo = std::move(disp);
    return a;
}

}  // namespace

class TestCajaService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Opening then closing: the till as opened, the closing as recorded, and a journal
    // line for each in the given folder only on the principal device.
    void abrirYCerrar_data() {
        QTest::addColumn<int>("dispositivo");  // 0 none, 1 principal, 2 secondary
        QTest::addColumn<int>("lineas");
        QTest::newRow("principal") << 1 << 2;
        QTest::newRow("secundario") << 2 << 0;
        QTest::newRow("sin fila de dispositivo") << 0 << 0;
    }
    void abrirYCerrar() {
        QFETCH(int, dispositivo);
        QFETCH(int, lineas);
        DosEmpresas d;
        QTemporaryDir carpeta;
        qx::CajaService caja(d.backend, carpeta.path());
        const std::optional<qx::Dispositivo> disp =
            dispositivo == 0 ? std::nullopt : std::optional(::dispositivo(dispositivo == 1));

        const qx::CajaState abierta = esperar(caja.abrir(apertura(d.a, disp)));
        QVERIFY(abierta.abierta);
        QVERIFY(abierta.cajaSessionId && !abierta.cajaSessionId->empty());
        QCOMPARE(abierta.efectivoInicial, 150.5);
        QCOMPARE(abierta.operadorNombre, std::optional<std::string>("Luis"));
        QCOMPARE(esperar(caja.leer(d.a)), abierta);

        qx::CajaService::Cierre c;
        c.empresaId = d.a;
        c.cajaSessionId = abierta.cajaSessionId;
        c.cierreNombre = "Ana";
        c.tipoCierre = "";  // "turno"
        c.cerradaEn = kCierre;
        c.dispositivo = disp;
        const qx::CierreCaja z = esperar(caja.cerrar(c));
        QCOMPARE(z.cierreNombre, std::optional<std::string>("Ana"));
        QCOMPARE(z.tipoCierre, std::string("turno"));
        QCOMPARE(z.efectivoInicial, 150.5);
        QCOMPARE(z.cerradaEn->toUTC(), kCierre);
        QVERIFY(!esperar(caja.leer(d.a)).abierta);

        const QStringList l = diario(carpeta);
        QCOMPARE(l.size(), lineas);
        if (lineas == 2) {
            const Json ap = Json::parse(l.at(0).toStdString());
            QCOMPARE(QString::fromStdString(ap.at("tipo").get<std::string>()),
                     QStringLiteral("apertura"));
            QCOMPARE(ap.at("cajaId").get<std::string>(), *abierta.cajaSessionId);
            QCOMPARE(ap.at("efectivoInicial").get<double>(), 150.5);
            const Json ci = Json::parse(l.at(1).toStdString());
            QCOMPARE(QString::fromStdString(ci.at("tipo").get<std::string>()),
                     QStringLiteral("cierre"));
            QCOMPARE(QString::fromStdString(ci.at("cierreNombre").get<std::string>()),
                     QStringLiteral("Ana"));
        }
    }

    // Times given in any offset (Madrid summer time, a device set to another zone) are
    // stored as their UTC instant, on the till and on its closing.
    void horasGuardadasEnUtc_data() {
        QTest::addColumn<int>("desfase");  // seconds east of UTC
        QTest::newRow("UTC") << 0;
        QTest::newRow("Madrid en verano") << 7200;
        QTest::newRow("UTC+5:30") << 19800;
        QTest::newRow("UTC-3") << -3 * 3600;
    }
    void horasGuardadasEnUtc() {
        QFETCH(int, desfase);
        DosEmpresas d;
        QTemporaryDir carpeta;
        qx::CajaService caja(d.backend, carpeta.path());
        qx::CajaService::Apertura a = apertura(d.a, std::nullopt);
        a.abiertaEn = kApertura.toOffsetFromUtc(desfase);
        const qx::CajaState abierta = esperar(caja.abrir(a));
        qx::CajaService::Cierre c;
        c.empresaId = d.a;
        c.cajaSessionId = abierta.cajaSessionId;
        c.cerradaEn = kCierre.toOffsetFromUtc(desfase);
        esperar(caja.cerrar(c));
        auto texto = [&](const char *sql) {
            auto s = d.backend.baseDatos().preparar(sql);
            s.paso();
            return QString::fromStdString(s.texto(0));
        };
        QCOMPARE(texto("SELECT abierta_en FROM cierres"),
                 QStringLiteral("2025-06-10T08:00:00.000Z"));
        QCOMPARE(texto("SELECT cerrada_en FROM cierres"),
                 QStringLiteral("2025-06-10T16:00:00.000Z"));
        QCOMPARE(texto("SELECT cerrada_en FROM cajas"), QStringLiteral("2025-06-10T16:00:00.000Z"));
    }

    // A refused opening (till already open) or closing (shift already closed) reaches
    // the caller and writes no journal line.
    void rechazosSinDiario() {
        DosEmpresas d;
        QTemporaryDir carpeta;
        qx::CajaService caja(d.backend, carpeta.path());
        const qx::CajaState abierta = esperar(caja.abrir(apertura(d.a, ::dispositivo(true))));
        QCOMPARE(diario(carpeta).size(), 1);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError,
                                 esperar(caja.abrir(apertura(d.a, ::dispositivo(true)))));
        QCOMPARE(esperar(caja.leer(d.a)).cajaSessionId, abierta.cajaSessionId);
        qx::CajaService::Cierre c;
        c.empresaId = d.a;
        c.cajaSessionId = abierta.cajaSessionId;
        c.cerradaEn = kCierre;
        c.dispositivo = ::dispositivo(true);
        esperar(caja.cerrar(c));
        QCOMPARE(diario(carpeta).size(), 2);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError, esperar(caja.cerrar(c)));
        QCOMPARE(diario(carpeta).size(), 2);
        QCOMPARE(int(d.backend.seleccionar(qx::Query("cierres").eq("empresa_id", d.a)).size()), 1);
    }

    // The till read is the company's own: B's till stays closed while A's is open.
    void leerPorEmpresa() {
        DosEmpresas d;
        qx::CajaService caja(d.backend);
        esperar(caja.abrir(apertura(d.a, std::nullopt)));
        QVERIFY(esperar(caja.leer(d.a)).abierta);
        QCOMPARE(esperar(caja.leer(d.b)), qx::CajaState::cerrada());
        QCOMPARE(esperar(caja.leer("")), qx::CajaState::cerrada());
    }
};

QTEST_GUILESS_MAIN(TestCajaService)
#include "test_caja_service.moc"
