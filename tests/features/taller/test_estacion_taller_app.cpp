// The workshop print station as the program composes it: QuexalApp with the program's own
// background services on a station device (printer mode "local") of a workshop company;
// the home screen starts the station, a repair taken in on another device (a second
// backend on the same database file) prints its reception ticket, and a ticket that does
// not print is announced on the window until it does.

#include "app/quexal_app.h"
#include "core/util/uuid.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/repositories/taller_repository.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QLabel>
#include <QStackedWidget>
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
        SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = (qxtest::carpetaTemporal() + "/estacion_taller.db").toStdString();
        SqliteBackend backend(o);
        SqliteBackend mostrador(o);
        const EmpresaCreada empresa =
            crearEmpresa(backend, "eva@taller.es", "secreto123", "Taller Eva");
        esperar(backend.update(Query("config").eq("empresa_id", empresa.empresaId),
                               Json{{"modo_app", "qxtaller"}}));
        PreferenciasMemoria prefs;
        prefs.escribir(QStringLiteral("lc_remota_modo_") +
                           QString::fromStdString(empresa.empresaId),
                       QStringLiteral("local"));
        auto impresoras = std::make_shared<qxtest::impresion::ImpresorasGrabadas>();
        impresoras->instaladas = {{"Cocina", true}, {"Taller", false}};
        auto impresion = std::make_shared<EntornoImpresion>();
        impresion->impresoras = impresoras;
        AjustesArranque ajustes;
        auto app = std::make_unique<QuexalApp>(backend, prefs, ajustes,
                                               fabricasDelPrograma(backend, {}, nullptr, impresion),
                                               QString(), impresion);
        Sesion &s = app->sesion();
        s.authState = UsuarioSesion{empresa.usuarioId, "eva@taller.es"};
        QXUser eva;
        eva.id = empresa.usuarioId;
        eva.empresaId = empresa.empresaId;
        eva.nombre = "Eva";
        eva.rol = UserRole::admin;
        s.currentUser = eva;
        TenantConfig c = TenantConfig::porDefecto();
        c.id = empresa.empresaId;
        c.nombreEmpresa = "Taller Eva";
        c.modoApp = "qxtaller";
        c.impresoraComandaTipo = "termica";
        c.impresoraComandaNombre = "Taller";
        s.tenantConfig = c;
        Dispositivo d;
        d.id = "d1";
        d.empresaId = empresa.empresaId;
        s.dispositivoActual = d;
        s.dispositivoAtendido = true;
        s.dispositivoCargado = true;
        s.usuarioActivo = eva;
        app->ventana().resize(1100, 700);
        app->ventana().show();
        app->router().go(QStringLiteral("/"));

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

        QStackedWidget *pila = app->ventana().pilaPaginas();
        while (pila->count() > 0) delete pila->widget(0);
        app.reset();
    }
};

QTEST_MAIN(TestEstacionTallerApp)
#include "test_estacion_taller_app.moc"
