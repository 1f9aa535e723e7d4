// The gallery of the company settings: the options hub, the business data with a logo
// and the modules page with VERI*FACTU inactive (light) and active (dark), saved as PNG
// files under the build folder's galeria/.

#include "features/home/entorno_home.h"
#include "features/opciones/mi_negocio_screen.h"
#include "features/opciones/modulos_screen.h"
#include "features/opciones/opciones_screen.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

using namespace qx;

namespace {

// Photographs the options hub, the business data page and the modules page inside a running
// application, in both looks. The single test prepares the company's configuration in the session,
// shows the window, unlocks the options and then moves between pages with the router, resizing the
// window to suit each page. This function draws the logo handed to the business page, as PNG bytes
// made in memory, so no image file is needed. Database rows and session values have to be in place
// before the page that reads them is opened.
QByteArray logoPng() {
    QImage img(120, 120, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first; transparency leaves the corners
    // around the circle see-through.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xE8, 0x53, 0x3A));
    p.setPen(Qt::NoPen);
    // A circle 100 pixels wide, from 10 to 110, which leaves a margin of 10 on each side of the
    // 120 pixel square.
    p.drawEllipse(QRectF(10, 10, 100, 100));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(54);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 120, 120), Qt::AlignCenter, QStringLiteral("BA"));
    // Painting has to be finished before the image is saved.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore has to be declared before it.
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

}  // namespace

class TestGaleriaOpciones : public QObject {
    Q_OBJECT

    void guardar(QWidget *w, const QString &nombre) {
        QTest::qWait(200);
        const QImage img = qxtest::fotoLegible(w);
        QVERIFY(qxtest::guardarEnGaleria(img, nombre));
    }

private Q_SLOTS:
    void pantallas_data() { qxtest::filasTemas(); }
    void pantallas() {
        QFETCH(bool, oscuro);
        qxtest::EntornoHome e(qxtest::EntornoHome::EnTema{oscuro});
        // Here the look goes into the picture's name by hand, as guardar() does not receive it.
        const QString sufijo = qxtest::sufijoTema(oscuro);
        TenantConfig c = e.configSevilla();
        c.mensajeTicket = "¡Gracias por su visita! Abierto de 8:00 a 23:00";
        c.tpvMesas = true;
        // Tables inside but none on the terrace, so that the page shows one filled and one zero
        // count.
        c.mesasInterior = 8;
        c.mesasTerraza = 0;
        e.sesion().tenantConfig = c;
        // Only the dark row gets an active VERI*FACTU record. The light row inserts none, so the
        // two looks also show the two states of the modules page.
        if (oscuro) {
            Json fila = Json::object();
            fila["empresa_id"] = e.empresa.empresaId;
            fila["verifactu_activo"] = true;
            fila["fecha_activacion"] = "2025-03-05T09:00:00.000Z";
            fila["entorno_aeat"] = "produccion";
            e.backend->insertar("verifactu_sif_config", fila, false);
        }
        // The version is a setting of the whole process; it is fixed here for the modules page and
        // emptied again at the end.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.4.0"));
        e.app->ventana().resize(1000, 760);
        e.app->ventana().show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.app->ventana()));
        e.sesion().opcionesDesbloqueadas = true;  // as the home screen's options gate does
        e.app->router().go(qx::rutas::kOpciones);
        QTRY_VERIFY(qobject_cast<OpcionesScreen *>(e.app->router().paginaActual()));
        guardar(&e.app->ventana(), "opciones_menu" + sufijo);

        // Pushed on top of the hub, so that the pop() further down returns to it and the modules
        // page can be pushed in the same way.
        e.app->router().push(qx::rutas::kOpcionesNegocio);
        auto *n = qobject_cast<MiNegocioScreen *>(e.app->router().paginaActual());
        QVERIFY(n);
        QVERIFY(n->elegirLogo(QStringLiteral("logo-bar-ana.png"), logoPng()));
        // The window is made taller for this long page, so that more of it fits in one picture,
        // and then put back.
        e.app->ventana().resize(1000, 1500);
        guardar(&e.app->ventana(), "opciones_negocio" + sufijo);
        e.app->ventana().resize(1000, 760);
        e.app->router().pop();

        e.app->router().push(qx::rutas::kOpcionesModulos);
        auto *m = qobject_cast<ModulosScreen *>(e.app->router().paginaActual());
        QVERIFY(m);
        // The VERI*FACTU state and the version are both waited for, so that the picture does not
        // catch the page half loaded.
        QTRY_VERIFY(!m->cargandoVerifactu());
        QTRY_VERIFY(!m->version().isEmpty());
        e.app->ventana().resize(1000, 1250);
        guardar(&e.app->ventana(), "opciones_modulos" + sufijo);
        QCoreApplication::setApplicationVersion(QString());
    }
};

QTEST_MAIN(TestGaleriaOpciones)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_opciones.moc"
