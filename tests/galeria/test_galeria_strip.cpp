// The gallery of the home screen's status strip: closed till, open till and workshop
// mode stacked in one picture, in the light and the dark look.

#include "core/platform/fuentes.h"
#include "features/home/test_stats_strip_entorno.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/galeria.h"
#include "support/soporte.h"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <ctime>

using namespace qxtest;

// Builds three separate environments, photographs the strip of each and paints the pictures one
// under another in a single image. The clock and the time zone are fixed first, so the hours and
// elapsed times in the strips are the same on every run. Each environment lives in its own block
// and is gone before the next one starts; only its picture is kept in fotos.
class TestGaleriaStrip : public QObject {
    Q_OBJECT

    // One strip as it looks in its window, on the page's background.
    static QImage foto(Entorno &e) {
        StatsStrip *s = e.strip();
        // The width is fixed at 900 to match the stacked image, while the height is whatever the
        // strip asks for.
        e.ventana->resize(900, s->height());
        QTest::qWait(50);
        return qxtest::fotoLegible(s);
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        // The C library keeps the zone it has read, so it must be told to read TZ again.
        tzset();
        registrarFuentes();
    }

    void estados_data() { qxtest::filasTemas(); }
    void estados() {
        QFETCH(bool, oscuro);
        const QXTheme &tema = QXTheme::segun(oscuro);
        tema.aplicar();
        // Noon in UTC, which is 13:00 in Madrid in March, before summer time.
        FakeClock reloj(utc(2026, 3, 10, 12, 0));
        Clock::Instalado instalado(&reloj);

        QList<QImage> fotos;
        {
            Entorno e;
            e.entrar();
            e.elegir(UserRole::admin, "Ana María");
            fotos << foto(e);
        }
        {
            Entorno e;
            e.entrar("qxtpv");
            e.elegir(UserRole::encargado, "Luis");
            // The till opened 83 minutes before the fixed clock: 10:37 in UTC, 11:37 in Madrid.
            e.caja(true, reloj.now().addSecs(-83 * 60));
            StatsStrip *s = e.strip();
            e.ventana->resize(900, s->height());
            QTRY_COMPARE(s->chipCaja()->lineaPrincipal(), QStringLiteral("Abierta"));
            QTest::qWait(50);
            fotos << qxtest::fotoLegible(s);
        }
        {
            Entorno e;
            // The closing is stored before entering, so the strip can find it when it loads. 19:00
            // in UTC on that day is 20:00 in Madrid.
            e.cierre(e.empresa.empresaId, utc(2026, 2, 28, 19, 0), "periodo_taller");
            e.entrar("qxtaller");
            e.elegir(UserRole::camarero, "Eva");
            StatsStrip *s = e.strip();
            e.ventana->resize(900, s->height());
            QTRY_VERIFY(s->ultimoCierreCargado());
            QTest::qWait(50);
            fotos << qxtest::fotoLegible(s);
        }

        int alto = 0;
        for (const QImage &f : fotos) alto += f.height() + 1;
        QImage lienzo(900 * fotos.first().devicePixelRatio(),
                      alto * fotos.first().devicePixelRatio(), QImage::Format_ARGB32);
        lienzo.setDevicePixelRatio(fotos.first().devicePixelRatio());
        lienzo.fill(tema.colores().surfaceContainerHighest);
        QPainter p(&lienzo);
        int y = 0;
        for (const QImage &f : fotos) {
            p.drawImage(QPoint(0, y), f);
            // y moves past the strip and its one-pixel line. With a strip 80 high, y goes from 0
            // to 81 and the line is drawn at 80.
            y += f.height() + 1;
            p.fillRect(QRect(0, y - 1, 900, 1), tema.colores().outline);
        }
        // The painter must let go of the image before it is saved.
        p.end();
        QVERIFY(qxtest::guardarEnGaleria(lienzo, QStringLiteral("home_strip"), oscuro));
        QXTheme::light().aplicar();
    }
};

QTEST_MAIN(TestGaleriaStrip)
#include "support/textos_que_caben.h"
#include "test_galeria_strip.moc"
