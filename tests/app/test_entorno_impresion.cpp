// The program's one printing environment: what the composition leaves empty is the
// system's own (the photo store reads the backend's own storage only, photos as large as
// the workshop uploads) and the screens reach the same object; the counter's gift
// ticket, wired by the composition, prints through whatever the environment holds.

#include "app/impresion_sistema.h"
#include "app/quexal_app.h"
#include "core/backend/supabase/supabase_backend.h"
#include "features/tpv/tpv_screen.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/repositories/taller_repository.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

using namespace qx;
namespace imp = qxtest::impresion;
using qxtest::esperar;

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
        QVERIFY(e.fotos);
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
        auto dialogo = std::make_shared<imp::DialogGrabado>();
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

    // A phone photo above 2 MB uploaded to the workshop bucket loads as a photo, and
    // not as a logo; an address outside the storage loads as neither.
    void fotosDelAlmacenLocal() {
        SqliteBackend backend(qxtest::opcionesEnMemoria());
        EntornoImpresion e;
        completarConSistema(e, backend);
        QVERIFY(e.fotos && e.logos);
        QImage ruido(1000, 1000, QImage::Format_RGB32);
        for (int y = 0; y < ruido.height(); ++y)
            for (int x = 0; x < ruido.width(); ++x)
                ruido.setPixel(x, y, QRandomGenerator::global()->generate());
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        QVERIFY(ruido.save(&buf, "PNG"));
        QVERIFY(png.size() > 2 * 1024 * 1024);
        const std::string ruta = esperar(backend.upload(
            TallerRepository::bucketFotos, "e1/r1/foto_0_1.png", png, "image/png", false, 3600));
        const QString direccion =
            QString::fromStdString(backend.publicUrl(TallerRepository::bucketFotos, ruta));
        QCOMPARE(esperar(e.fotos->obtener(direccion)).size(), QSize(1000, 1000));
        QVERIFY(esperar(e.logos->obtener(direccion)).isNull());
        QVERIFY(esperar(e.fotos->obtener(QStringLiteral("file:///etc/hostname"))).isNull());
    }

    // The hosted backend: the public addresses it gives the workshop's photos are the
    // store's; another server's, or plain http, are not.
    void fotosDelServidor_data() {
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<bool>("admitida");
        QTest::newRow("otro servidor")
            << "https://otro.example/storage/v1/object/public/reparaciones/e/r/f.jpg" << false;
        QTest::newRow("http")
            << "http://abc.supabase.co/storage/v1/object/public/reparaciones/e/r/f.jpg" << false;
        QTest::newRow("fuera del almacen")
            << "https://abc.supabase.co/rest/v1/reparaciones" << false;
    }
    void fotosDelServidor() {
        QFETCH(QString, direccion);
        QFETCH(bool, admitida);
        SupabaseConfig cfg;
        cfg.url = QUrl(QStringLiteral("https://abc.supabase.co"));
        cfg.anonKey = "clave-publica";
        cfg.restaurarSesion = false;
        SupabaseBackend backend(cfg);
        EntornoImpresion e;
        completarConSistema(e, backend);
        auto *fotos = dynamic_cast<LogosAlmacen *>(e.fotos.get());
        QVERIFY(fotos);
        const QString propia = QString::fromStdString(
            backend.publicUrl(TallerRepository::bucketFotos, "e1/r1/foto_0_1.jpg"));
        QVERIFY(propia.startsWith(QStringLiteral("https://abc.supabase.co/")));
        QVERIFY(fotos->admite(QUrl(propia, QUrl::StrictMode)));
        QCOMPARE(fotos->admite(QUrl(direccion, QUrl::StrictMode)), admitida);
    }
};

QTEST_MAIN(TestEntornoImpresion)
#include "test_entorno_impresion.moc"
