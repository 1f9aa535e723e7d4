// The workshop print station as the program composes it: QuexalApp with the program's own
// background services on a station device (printer mode "local") of a workshop company;
// the home screen starts the station, a repair taken in on another device (a second
// backend on the same database file) prints its reception ticket, and a ticket that does
// not print is announced on the window until it does.

#include "app/fabricas_programa.h"
#include "app/quexal_app.h"
#include "core/util/uuid.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/repositories/taller_repository.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QLabel>
#include <QTest>

using namespace qx;
using qxtest::esperar;

class TestEstacionTallerApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("Falta pdftotext (poppler-utils)");
    }

    void estacionImprimeLoDeOtroEquipo() {
        // A second device's backend on the same database file takes the repairs in.
        const SqliteBackendOptions o = qxtest::EntornoPantalla::opcionesBackend(true);
        qxtest::EntornoPantalla::Opciones op = qxtest::EntornoPantalla::conBackend(o);
        SqliteBackend mostrador(o);
        op.email = "eva@taller.es";
        op.empresa = crearEmpresa(*op.backend, op.email, "secreto123", "Taller Eva");
        const EmpresaCreada empresa = *op.empresa;
        esperar(op.backend->update(Query("config").eq("empresa_id", empresa.empresaId),
                                   Json{{"modo_app", "qxtaller"}}));
        op.prefs = std::make_unique<PreferenciasMemoria>();
        op.prefs->escribir(QStringLiteral("lc_remota_modo_") +
                               QString::fromStdString(empresa.empresaId),
                           QStringLiteral("local"));
        auto impresoras = std::make_shared<qxtest::impresion::ImpresorasGrabadas>();
        impresoras->instaladas = {{"Cocina", true}, {"Taller", false}};
        op.impresion = std::make_shared<EntornoImpresion>();
        op.impresion->impresoras = impresoras;
        op.servicios = fabricasDelPrograma(*op.backend, {}, nullptr, op.impresion);
        qxtest::EntornoPantalla e(std::move(op));
        e.entrarAdministrador();
        TenantConfig c = TenantConfig::porDefecto();
        c.id = empresa.empresaId;
        c.nombreEmpresa = "Taller Eva";
        c.modoApp = "qxtaller";
        c.impresoraComandaTipo = "termica";
        c.impresoraComandaNombre = "Taller";
        e.sesion().tenantConfig = c;
        e.mostrar(1100, 700);
        e.app->router().go(QString(qx::rutas::kInicio));
        auto &app = e.app;

        // The home screen started the station.
        QTRY_VERIFY(app->servicios().taller() != nullptr);
        QTest::qWait(400);

        TallerRepository otroEquipo(mostrador, empresa.empresaId);
        BorradorReparacion b;
        b.id = nuevoUuid();
        b.clienteId = nuevoUuid();
        b.clienteNombre = "Lucía Gómez";
        b.dispositivoTipo = "Tablet";
        const Reparacion r = esperar(otroEquipo.crearReparacion(b));
        QTRY_COMPARE_WITH_TIMEOUT(impresoras->trabajos.size(), size_t(1), 10000);
        QCOMPARE(impresoras->trabajos[0].impresora, QString("Taller"));
        const QStringList t = qxtest::impresion::textoPdf(impresoras->trabajos[0].datos);
        QVERIFY(t.contains("ENTRADA TALLER"));
        QVERIFY(t.contains("Cliente: Lucía Gómez"));

        // A refused ticket is shown on the window, over every page, until it prints.
        impresoras->respuesta = false;
        b.id = nuevoUuid();
        b.clienteNombre = "Bar Central";
        const Reparacion r2 = esperar(otroEquipo.crearReparacion(b));
        auto *avisos = app->ventana().findChild<QLabel *>(QStringLiteral("avisosFijos"));
        QVERIFY(avisos);
        const QString esperado = QStringLiteral("Ticket de taller sin imprimir: ") +
                                 QString::fromStdString(*r2.numeroReparacion);
        QTRY_VERIFY_WITH_TIMEOUT(avisos->isVisible() && avisos->text().contains(esperado), 10000);
        impresoras->respuesta = true;
        QTRY_VERIFY_WITH_TIMEOUT(!avisos->isVisible(), 20000);
        QVERIFY(qxtest::impresion::textoPdf(impresoras->trabajos.back().datos)
                    .contains("Cliente: Bar Central"));
        (void)r;
    }
};

QTEST_MAIN(TestEstacionTallerApp)
#include "sesion/router/rutas.h"
#include "test_estacion_taller_app.moc"
