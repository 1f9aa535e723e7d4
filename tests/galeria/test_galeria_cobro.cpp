// The gallery of the payment dialog in both looks: each payment method (cash with the
// amount typed and its change), the choice of ticket series, the failed charge, and the
// receipt's preview after a charge, saved as PNG files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/tpv/cobro/dialog_cobro.h"
#include "features/tpv/cobro/vista_previa_ticket.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"
#include "support/galeria.h"
#include "support/soporte.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using qxtest::carpetaGaleria;

namespace {

// The payment's own texts in the accent, secondary or error colour, or faint.
const QStringList kLegiblesCobro = {QStringLiteral("importe_cambio"), QStringLiteral("fila_cambio"),
                                    QStringLiteral("aviso_efectivo"), QStringLiteral("aviso_serie"),
                                    QStringLiteral("caja_efectivo")};

// The sheet is photographed alone first, and the contrast check reads that picture, before the
// theme's background colour is laid under it for the saved one. The file name joins prefix, look
// and name: a dark picture named "tarjeta" becomes cobro_oscuro_tarjeta.
bool guardarGaleriaCobro(QWidget *hoja, bool oscuro, const QString &nombre) {
    // Runs the event loop, so that the layout and repaint caused by the last key or choice reach
    // the picture.
    QTest::qWait(120);
    const QImage sola = qxtest::fotoLegible(hoja);
    qxtest::exigirLegibles(hoja, sola, kLegiblesCobro);
    const QImage img =
        qxtest::sobreFondo(sola, qx::QXTheme::segun(oscuro).colores().fondo, QImage::Format_ARGB32);
    return qxtest::guardarEnGaleria(
        img, QStringLiteral("cobro_") +
                 (oscuro ? QStringLiteral("oscuro_") : QStringLiteral("claro_")) + nombre);
}

qx::LineaTicket lineaGaleriaCobro(std::string nombre, double precio, double cantidad) {
    qx::LineaTicket l;
    l.nombre = std::move(nombre);
    l.precio = precio;
    l.cantidad = cantidad;
    l.iva = 10;
    return l;
}

qx::SerieFact serie(std::string id, std::string prefijo, std::string nombre, int siguiente) {
    qx::SerieFact s;
    s.id = std::move(id);
    s.prefijo = std::move(prefijo);
    s.nombre = std::move(nombre);
    s.tipoDoc = "ticket";
    s.siguienteNumero = siguiente;
    return s;
}

// The lines must add up to the total written by hand: 3 × 1.50 + 1 × 7.85 = 12.35. The typed
// amounts and the change in the tests are worked out from that figure too, so change them
// together.
qx::DialogCobro::Datos datos(std::vector<qx::SerieFact> series = {}) {
    qx::DialogCobro::Datos d;
    d.total = 12.35;
    d.lineas = {lineaGaleriaCobro("Café con leche", 1.5, 3), lineaGaleriaCobro("Tostada", 7.85, 1)};
    // Every method is accepted, so each one that metodos() asks for can be chosen.
    for (qx::MedioPago m : qx::MedioPago::todos()) d.config.aceptar(m, true);
    d.series = std::move(series);
    return d;
}

}  // namespace

class TestGaleriaCobro : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qx::registrarFuentes(); }

    void metodos_data() { qxtest::filasTemas(); }
    void metodos() {
        QFETCH(bool, oscuro);
        qx::QXTheme::segun(oscuro).aplicar();
        // A new dialog for each method keeps the amount typed for cash out of the next picture.
        for (const char *m : {"efectivo", "tarjeta", "bizum", "transferencia"}) {
            qx::DialogCobro d(datos(), nullptr, nullptr);
            d.show();
            d.elegirMetodo(m);
            // Types "20,00", more than the 12.35 due, so this picture has a change of 7.65 to
            // show.
            if (std::string(m) == "efectivo")
                for (const char *k : {"2", "0", ",", "0", "0"}) d.presionarTecla(QLatin1String(k));
            QVERIFY(guardarGaleriaCobro(&d, oscuro, QLatin1String(m)));
            if (std::string(m) == "efectivo") {
                // Five deletions, one for each character of "20,00"; the 5 typed next is then the
                // whole amount and falls short of 12.35.
                for (int i = 0; i < 5; ++i) d.presionarTecla(QStringLiteral("⌫"));
                d.presionarTecla(QStringLiteral("5"));
                QVERIFY(guardarGaleriaCobro(&d, oscuro, QStringLiteral("efectivo_insuficiente")));
            }
        }
    }

    // Borrows the rows of metodos_data(), which give the "oscuro" column fetched below.
    void series_data() { metodos_data(); }
    void series() {
        QFETCH(bool, oscuro);
        qx::QXTheme::segun(oscuro).aplicar();
        qx::DialogCobro varias(
            datos({serie("s1", "BAR", "Barra", 42), serie("s2", "TER", "Terraza", 7),
                   serie("s3", "EVT", "Eventos", 1)}),
            nullptr, nullptr);
        varias.show();
        QVERIFY(guardarGaleriaCobro(&varias, oscuro, QStringLiteral("series_sin_elegir")));
        // The series is chosen by its id "s2", not by its prefix "TER".
        varias.elegirSerie("s2");
        QVERIFY(guardarGaleriaCobro(&varias, oscuro, QStringLiteral("series_elegida")));

        // With a single series the picture is taken without any call to elegirSerie().
        qx::DialogCobro una(datos({serie("s1", "BAR", "Barra", 42)}), nullptr, nullptr);
        una.show();
        una.elegirMetodo("tarjeta");
        QVERIFY(guardarGaleriaCobro(&una, oscuro, QStringLiteral("serie_unica")));
    }

    void error_data() { metodos_data(); }
    void error() {
        QFETCH(bool, oscuro);
        qx::QXTheme::segun(oscuro).aplicar();
        qx::DialogCobro d(
            datos(),
            [](qx::EleccionCobro) -> QCoro::Task<void> {
                // Thrown inside a coroutine, so the exception travels in the returned task and
                // reaches whoever awaits it.
                throw std::runtime_error(
                    "No se pudo guardar el registro (tickets) tras 3 intentos");
                // Never reached, but a co_return in the body is what makes this lambda a
                // coroutine; without it the exception would leave the call itself.
                co_return;
            },
            nullptr);
        d.show();
        // The amount must cover the 12.35, so that the failure in the picture comes from the
        // charge callback and not from a short payment.
        d.presionarTecla("2");
        d.presionarTecla("0");
        qxtest::esperar(d.confirmar());
        QVERIFY(guardarGaleriaCobro(&d, oscuro, QStringLiteral("error")));
    }

    void recibo_data() { metodos_data(); }
    void recibo() {
        QFETCH(bool, oscuro);
        qx::QXTheme::segun(oscuro).aplicar();
        qx::Ticket t;
        t.id = "t1";
        t.numero = "T2025/0042";
        t.fechaHora = QDateTime(QDate(2025, 6, 2), QTime(12, 5));
        t.lineas = datos().lineas;
        t.total = 12.35;
        t.efectivoEntregado = 20;
        // 20 − 12.35, written by hand: it must follow the total and the cash handed over.
        t.cambio = 7.65;
        qx::TicketPrinter::Entorno ep;
        auto impresora = std::make_shared<qx::TicketPrinter>(ep);
        qx::TenantConfig c;
        c.nombreEmpresa = "Bar La Plaza";
        c.cif = "B98765430";
        const QByteArray pdf = qxtest::esperar(impresora->generarPdfBytes(t, c));
        // The task stays pending while the preview is open, so it is kept here and awaited only
        // after the preview is closed.
        auto tarea = qx::mostrarReciboCobrado(
            nullptr, t, pdf, QStringLiteral("Impresora «TM-T20» no encontrada"), impresora,
            std::make_shared<qxtest::impresion::CompartirGrabado>(), c);
        QDialog *previa = nullptr;
        // The condition is evaluated again until the dialog exists, and each try stores the
        // pointer; the inner parentheses mark the assignment as intended.
        QTRY_VERIFY((previa = qxtest::dialogoAbierto("vista_previa_ticket")));
        QTest::qWait(300);
        QVERIFY(guardarGaleriaCobro(previa, oscuro, QStringLiteral("recibo")));
        // Closed before the wait below: esperar() would otherwise wait for a preview that nobody
        // closes.
        previa->reject();
        qxtest::esperar(std::move(tarea));
    }
};

// The class with Q_OBJECT lives in this .cpp, so its generated .moc has to be included here, after
// the class, for the program to link.
QTEST_MAIN(TestGaleriaCobro)
#include "support/textos_que_caben.h"
#include "test_galeria_cobro.moc"
