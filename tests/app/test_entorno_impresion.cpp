// The program's one printing environment: what the composition leaves empty is the
// system's own and the screens reach the same object; the counter's gift ticket, wired by
// the composition, prints through whatever the environment holds.

#include "app/quexal_app.h"
#include "features/tpv/tpv_screen.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QTest>

using namespace qx;
namespace imp = qxtest::impresion;

class TestEntornoImpresion : public QObject {
    Q_OBJECT

    std::unique_ptr<SqliteBackend> backend_;
    std::unique_ptr<PreferenciasMemoria> prefs_;
    std::unique_ptr<QuexalApp> app_;
    std::shared_ptr<imp::ImpresorasGrabadas> impresoras_;

private Q_SLOTS:
    void init() {
        backend_ = std::make_unique<SqliteBackend>(qxtest::opcionesEnMemoria());
        prefs_ = std::make_unique<PreferenciasMemoria>();
        crearEmpresa(*backend_, "ana@bar.es", "secreto123", "Bar Ana");
        impresoras_ = std::make_shared<imp::ImpresorasGrabadas>();
        impresoras_->instaladas = {ImpresoraSistema{QStringLiteral("Barra"), true}};
        auto entorno = std::make_shared<EntornoImpresion>();
        entorno->impresoras = impresoras_;
        app_ = std::make_unique<QuexalApp>(*backend_, *prefs_, AjustesArranque{},
                                           FabricasServicios{}, QString(), entorno);
    }
    void cleanup() {
        app_.reset();
        backend_.reset();
    }

    // What was given stays; the rest is the system's; the screens see this very object.
    void completoYCompartido() {
        EntornoImpresion &e = app_->impresion();
        QCOMPARE(e.impresoras.get(), static_cast<Impresoras *>(impresoras_.get()));
        QVERIFY(e.dialogo);
        QVERIFY(e.compartir);
        QVERIFY(e.logos);
        QCOMPARE(&app_->contexto().impresion, &e);
    }

    void regaloPorElEntorno_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("impresora");
        QTest::newRow("pdf: compartido") << "pdf"
                                         << "";
        QTest::newRow("térmica: directa") << "termica"
                                          << "Barra";
        QTest::newRow("normal sin nombre: diálogo") << "normal"
                                                    << "";
    }
    void regaloPorElEntorno() {
        QFETCH(QString, tipo);
        QFETCH(QString, impresora);
        auto compartir = std::make_shared<imp::CompartirGrabado>();
        auto dialogo = std::make_shared<imp::DialogoGrabado>();
        // Put in after the screens were registered: read when printing.
        app_->impresion().compartir = compartir;
        app_->impresion().dialogo = dialogo;
        TenantConfig config;
        config.nombreEmpresa = "Bar Ana";
        config.impresoraTipo = tipo.toStdString();
        if (!impresora.isEmpty()) config.impresoraNombre = impresora.toStdString();
        GanchosTpv &g = ganchosTpv(app_->sesion());
        QVERIFY(g.imprimirRegalo);
        qxtest::esperar(g.imprimirRegalo({imp::linea("Camiseta", 20, 1)}, config));
        QCOMPARE(compartir->nombres.size(), tipo == "pdf" ? 1 : 0);
        QCOMPARE(impresoras_->trabajos.size(), size_t(impresora.isEmpty() ? 0 : 1));
        if (!impresora.isEmpty()) QCOMPARE(impresoras_->trabajos.at(0).impresora, impresora);
        QCOMPARE(dialogo->abiertos.size(), tipo == "normal" ? 1 : 0);
    }
};

QTEST_MAIN(TestEntornoImpresion)
#include "test_entorno_impresion.moc"
