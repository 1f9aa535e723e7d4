// The invoice design through the real composition: the hub's "Diseño" card opens it with
// the company's stored colour; the preview is the document PDF itself, drawn again on
// each change of colour; "Guardar" stores the colour, and the next invoice printed from
// the program comes out in it.

#include "app/registro_pantallas.h"
#include "core/util/uuid.h"
#include "features/home/entorno_home.h"
#include "features/opciones/diseno_facturas_screen.h"
#include "features/opciones/opciones_screen.h"
#include "shared/printing/documento_pdf.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFloat16>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace qx;
using qxtest::esperar;

namespace {

// How many pixels of the first page, drawn on white, are `color` (give or take a little
// anti-aliasing).
int pixelesDe(const QByteArray &pdf, const QColor &color) {
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    if (doc.pageCount() < 1) return -1;
    const QImage pagina = doc.render(0, QSize(595, 842));
    QImage img(pagina.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawImage(0, 0, pagina);
    p.end();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= 4 && std::abs(c.green() - color.green()) <= 4 &&
                std::abs(c.blue() - color.blue()) <= 4)
                ++n;
        }
    return n;
}

class CompartirGrabadoDiseno final : public Compartir {
public:
    QByteArray ultimo;
    QCoro::Task<QString> compartir(QString nombre, QByteArray pdf) override {
        ultimo = pdf;
        co_return QStringLiteral("/compartidos/") + nombre;
    }
};

}  // namespace

class TestDisenoFacturas : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoHome> e_;

    AppRouter &router() { return e_->app->router(); }
    QWidget *ventana() { return &e_->app->ventana(); }
    Json config() { return e_->filaConfig(); }
    void ponerColor(const Json &texto) {
        Json c = Json::object();
        c["color_documentos"] = texto;
        e_->backend->actualizar(Query("config").eq("empresa_id", e_->empresa.empresaId), c, false);
        TenantConfig t = e_->sesion().tenantConfig.value();
        t.colorDocumentos =
            texto.is_null() ? std::nullopt : std::optional(texto.get<std::string>());
        e_->sesion().tenantConfig = t;
    }
    DisenoFacturasScreen *abrir() {
        e_->sesion().opcionesDesbloqueadas = true;
        router().go(QString(qx::rutas::kOpciones));
        auto *hub = qobject_cast<OpcionesScreen *>(router().paginaActual());
        if (!hub) return nullptr;
        hub->cards()[7].onTap();
        auto *s = qobject_cast<DisenoFacturasScreen *>(router().paginaActual());
        // None when the preview is still being made after the wait.
        if (s && !QTest::qWaitFor([s] { return !s->generando(); }, 20000)) return nullptr;
        return s;
    }
    // The swatches that show the mark, by position (1 to 16).
    QList<int> marcadas(DisenoFacturasScreen *s) {
        QList<int> r;
        for (int i = 1; i <= 16; ++i)
            if (s->control<QAbstractButton>(QStringLiteral("muestra_%1").arg(i))
                    ->property("marcada")
                    .toBool())
                r << i;
        return r;
    }

private Q_SLOTS:
    void init() {
        e_ = std::make_unique<qxtest::EntornoHome>();
        e_->abrirComoAdministrador(1100, 760);
    }
    void cleanup() { e_.reset(); }

    void textos_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("hex");
        QTest::newRow("vacío") << ""
                               << "#7864C8";
        QTest::newRow("sin almohadilla") << "1a916e"
                                         << "#1A916E";
        QTest::newRow("minúsculas") << "#1a916e"
                                    << "#1A916E";
        QTest::newRow("guardado") << "#1A916E"
                                  << "#1A916E";
        QTest::newRow("con opacidad") << "FF1A916E"
                                      << "#1A916E";
        QTest::newRow("no hexadecimal") << "azul"
                                        << "#7864C8";
        QTest::newRow("solo almohadilla") << "#"
                                          << "#7864C8";
        QTest::newRow("fuera de la paleta") << "#2f4f7f"
                                            << "#2F4F7F";
        QTest::newRow("ceros") << "#000005"
                               << "#000005";
    }
    void textos() {
        QFETCH(QString, texto);
        QFETCH(QString, hex);
        const QColor c = DisenoFacturasScreen::fromHex(
            texto.isEmpty() ? std::nullopt : std::optional(texto.toStdString()));
        QCOMPARE(c.alpha(), 255);
        QCOMPARE(QString::fromStdString(DisenoFacturasScreen::toHex(c)), hex);
    }

    // Opening follows the stored colour: the matching swatch marked (none for a colour
    // outside the palette), the bar with its stored form; saving without a change writes
    // it back in that form.
    void apertura_data() {
        QTest::addColumn<Json>("guardado");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<int>("muestra");
        QTest::newRow("sin color") << Json(nullptr) << "#7864C8" << 1;
        QTest::newRow("minúsculas") << Json("1a916e") << "#1A916E" << 2;
        QTest::newRow("ilegible") << Json("azul") << "#7864C8" << 1;
        QTest::newRow("fuera de la paleta") << Json("#2F4F7F") << "#2F4F7F" << 0;
    }
    void apertura() {
        QFETCH(Json, guardado);
        QFETCH(QString, hex);
        QFETCH(int, muestra);
        ponerColor(guardado);
        DisenoFacturasScreen *s = abrir();
        QVERIFY(s);
        QCOMPARE(QString::fromStdString(DisenoFacturasScreen::toHex(s->colorActual())), hex);
        QCOMPARE(s->control<QLabel>("barraColor")->text(), hex);
        QCOMPARE(marcadas(s), muestra ? QList<int>{muestra} : QList<int>{});
        QVERIFY(pixelesDe(s->pdfActual(), QColor(hex)) > 200);
        QTest::mouseClick(s->control<QPushButton>("botonGuardar"), Qt::LeftButton);
        QTRY_VERIFY(qxtest::textosAvisos(ventana()).contains("Diseño guardado correctamente"));
        QCOMPARE(config()["color_documentos"], Json(hex.toStdString()));
    }

    // The preview is produced once on opening, again on each change of colour (with the
    // spinner meanwhile) and not for the colour already chosen; each sample is drawn in
    // its colour only.
    void vistaPrevia() {
        DisenoFacturasScreen *s = abrir();
        QVERIFY(s);
        QCOMPARE(s->muestrasGeneradas(), 1);
        QTRY_VERIFY(s->paginasPreview() >= 1);
        const QColor morado(0x78, 0x64, 0xC8), verde(0x1A, 0x91, 0x6E);
        QVERIFY(pixelesDe(s->pdfActual(), morado) > 200);

        QTest::mouseClick(s->control<QAbstractButton>("muestra_1"), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(s->muestrasGeneradas(), 1);

        QTest::mouseClick(s->control<QAbstractButton>("muestra_2"), Qt::LeftButton);
        QVERIFY(s->generando());
        QCOMPARE(marcadas(s), QList<int>{2});
        QCOMPARE(s->control<QStackedWidget>("vistaPreview")->currentWidget()->objectName(),
                 QStringLiteral("cargandoPreview"));
        QCOMPARE(s->control<QLabel>("barraColor")->text(), QStringLiteral("#1A916E"));
        QTRY_VERIFY_WITH_TIMEOUT(!s->generando(), 20000);
        QCOMPARE(s->muestrasGeneradas(), 2);
        QVERIFY(pixelesDe(s->pdfActual(), verde) > 200);
        QCOMPARE(pixelesDe(s->pdfActual(), morado), 0);
        // Nothing was saved.
        QCOMPARE(config()["color_documentos"], Json(nullptr));
        QVERIFY(!e_->sesion().tenantConfig.value().colorDocumentos);
    }

    // Saved: the row and the session hold the colour, and an invoice printed from the
    // program afterwards (its one PDF path) is drawn in it.
    void guardarEImprimir() {
        DisenoFacturasScreen *s = abrir();
        QTest::mouseClick(s->control<QAbstractButton>("muestra_13"), Qt::LeftButton);
        QTest::mouseClick(s->control<QPushButton>("botonGuardar"), Qt::LeftButton);
        QTRY_VERIFY(qxtest::textosAvisos(ventana()).contains("Diseño guardado correctamente"));
        QCOMPARE(config()["color_documentos"], Json("#DC2626"));
        QCOMPARE(e_->sesion().tenantConfig.value().colorDocumentos,
                 std::optional<std::string>("#DC2626"));
        QVERIFY(s->control<QPushButton>("botonGuardar")->isEnabled());

        auto compartir = std::make_shared<CompartirGrabadoDiseno>();
        e_->app->impresion().compartir = compartir;
        Documento d = DisenoFacturasScreen::documentoMuestra();
        d.id = nuevoUuid();
        d.numero = "F2026/0001";
        esperar(imprimirDocumento(&e_->contexto(), d));
        QVERIFY(!compartir->ultimo.isEmpty());
        QVERIFY(pixelesDe(compartir->ultimo, QColor(0xDC, 0x26, 0x26)) > 200);
        QCOMPARE(pixelesDe(compartir->ultimo, DocumentoPdf::colorTipo(TipoDocumento::factura)), 0);
    }

    // A refused update is told; the session keeps its colour and the screen the choice.
    void guardadoFallido() {
        DisenoFacturasScreen *s = abrir();
        QTest::mouseClick(s->control<QAbstractButton>("muestra_4"), Qt::LeftButton);
        e_->backend->fallos().fallarSiguientes("config", 1);
        QTest::mouseClick(s->control<QPushButton>("botonGuardar"), Qt::LeftButton);
        QTRY_VERIFY(
            qxtest::textosAvisos(ventana()).contains("Error al guardar: Fallo de red simulado"));
        QVERIFY(!e_->sesion().tenantConfig.value().colorDocumentos);
        QCOMPARE(QString::fromStdString(DisenoFacturasScreen::toHex(s->colorActual())),
                 QStringLiteral("#E8533A"));
        QVERIFY(s->control<QPushButton>("botonGuardar")->isEnabled());
    }
};

QTEST_MAIN(TestDisenoFacturas)
#include "sesion/router/rutas.h"
#include "test_diseno_facturas.moc"
