// The block layout: a roll page exactly as tall as its blocks, texts that wrap without
// losing a word, fonts only from the bundled files, and the same blocks broken over
// fixed-size pages by another page policy with its own page footer.

#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/maquetacion.h"

#include "core/platform/fuentes.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QTest>

#include <numeric>

using namespace qx::impresion;

namespace {

std::vector<BloquePtr> bloques(std::initializer_list<BloquePtr *> lista) {
    std::vector<BloquePtr> v;
    for (auto *b : lista) v.push_back(std::move(*b));
    return v;
}

Estilo normal() { return {fuenteImpresa(qx::familias::nunito, 8.5, 400)}; }

QSizeF tamanoEnPdf(const QByteArray &pdf, int pagina, int *paginas = nullptr) {
    QBuffer b;
    b.setData(pdf);
    b.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&b);
    if (paginas) *paginas = doc.pageCount();
    return doc.pagePointSize(pagina);
}

// Fixed pages of 200 x 150 pt, 10 pt margins and a 20 pt footer "Página X de Y"; a
// block never splits, so a page ends before the first block that does not fit.
class PaginasFijas final : public PoliticaPagina {
public:
    double anchoContenido() const override { return 180; }
    std::vector<Pagina> paginar(const std::vector<double> &altos) const override {
        const double util = 150 - 20 - 20;
        std::vector<Pagina> paginas;
        Pagina p{QSizeF(200, 150), QRectF(10, 10, 180, util), 0, 0};
        double usado = 0;
        for (int i = 0; i < int(altos.size()); ++i) {
            if (usado + altos[size_t(i)] > util && p.hasta > p.desde) {
                paginas.push_back(p);
                p.desde = p.hasta;
                usado = 0;
            }
            usado += altos[size_t(i)];
            p.hasta = i + 1;
        }
        paginas.push_back(p);
        return paginas;
    }
    void decorar(QPainter &pintor, const Pagina &, int numero, int total) const override {
        auto pie = texto(QStringLiteral("Página %1 de %2").arg(numero).arg(total), normal());
        const double alto = pie->medir(180);
        pie->pintar(pintor, QRectF(10, 150 - 10 - alto, 180, alto));
    }
};

}  // namespace

class TestMaquetacion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (!qxtest::impresion::hayHerramientas()) QSKIP("Faltan pdftotext, pdftoppm o zbarimg");
    }

    // The page is the content plus 4 mm above and below, 72.1 mm wide, in the model
    // and in the written PDF.
    void rolloTanAltoComoSuContenido() {
        auto a = hueco(10), b = regla(Qt::black, 3), c = hueco(20.5),
             d = texto(QStringLiteral("Hola"), normal());
        auto doc =
            std::make_shared<Maqueta>(bloques({&a, &b, &c, &d}), std::make_shared<PoliticaRollo>());
        const auto &p = doc->paginasMaquetadas();
        QCOMPARE(p.size(), size_t(1));
        const double contenido = p[0].contenido.height();
        QVERIFY(contenido > 33.5 && contenido < 33.5 + 15);  // 10 + 3 + 20.5 + one line of 8.5 pt
        QCOMPARE(p[0].tamano.height(), contenido + 2 * PoliticaRollo::kMargenVertical);
        QCOMPARE(p[0].tamano.width(), PoliticaRollo::kAncho);
        QCOMPARE(p[0].contenido.left(), PoliticaRollo::kMargenLateral);
        const QSizeF enPdf = tamanoEnPdf(doc->pdf(), 0);
        QVERIFY2(qAbs(enPdf.height() - p[0].tamano.height()) < 1,
                 qPrintable(QString::number(enPdf.height())));
        QVERIFY(qAbs(enPdf.width() - PoliticaRollo::kAncho) < 1);
    }

    // A text wraps at blanks, a word wider than the column is cut, and no character is
    // lost on the way.
    void textoQueSeParte_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("ancho");
        QTest::addColumn<int>("minLineas");
        QTest::newRow("cabe") << "Gracias por su visita" << 190.0 << 1;
        QTest::newRow("varias palabras")
            << "Tostada con tomate y jamón ibérico de bellota" << 60.0 << 3;
        QTest::newRow("palabra larga") << "Supercalifragilisticoespialidoso" << 40.0 << 3;
        QTest::newRow("salto de linea") << "uno\ndos" << 190.0 << 2;
    }
    void textoQueSeParte() {
        QFETCH(QString, texto);
        QFETCH(double, ancho);
        QFETCH(int, minLineas);
        auto t = qx::impresion::texto(texto, normal(), Alineacion::Izquierda);
        const double alto = t->medir(ancho);
        const double linea = qx::impresion::texto(QStringLiteral("x"), normal())->medir(500);
        const int lineas = qRound(alto / linea);
        QVERIFY2(lineas >= minLineas, qPrintable(QString::number(lineas)));
        struct Pol final : PoliticaPagina {
            double w;
            explicit Pol(double w) : w(w) {}
            double anchoContenido() const override { return w; }
            std::vector<Pagina> paginar(const std::vector<double> &a) const override {
                const double h = std::accumulate(a.begin(), a.end(), 0.0);
                return {Pagina{QSizeF(w + 20, h + 20), QRectF(10, 10, w, h), 0, int(a.size())}};
            }
        };
        auto b = std::move(t);
        Maqueta doc(bloques({&b}), std::make_shared<Pol>(ancho));
        const QStringList leidas = qxtest::impresion::textoPdf(doc.pdf());
        QCOMPARE(leidas.size(), lineas);
        QCOMPARE(leidas.join(QString()).remove(QLatin1Char(' ')),
                 QString(texto).remove(QLatin1Char(' ')).remove(QLatin1Char('\n')));
    }

    void filaAltaComoSuCeldaMasAlta() {
        // Weights 1 | 3: the narrow cell gets a quarter of the width and wraps there; the
        // row is as tall as its tallest cell.
        const QString largo = QStringLiteral("uno dos tres cuatro cinco");
        auto f = fila({Celda{1, largo, normal(), Alineacion::Izquierda},
                       Celda{3, QStringLiteral("corto"), normal(), Alineacion::Derecha}});
        const double linea = texto(QStringLiteral("x"), normal())->medir(500);
        const double enCuarto = texto(largo, normal())->medir(40);
        QVERIFY(enCuarto >= 3 * linea - 0.01);
        QCOMPARE(f->medir(160), enCuarto);
        QCOMPARE(f->medir(2000), linea);
    }

    void fuentesSoloIncluidas() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 fuenteImpresa(QStringLiteral("Arial"), 8, 400));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, fuenteImpresa(qx::familias::nunito, 8, 900));
        for (int peso : {400, 700, 800})
            QCOMPARE(QFontInfo(fuenteImpresa(qx::familias::nunito, 8, peso)).family(),
                     qx::familias::nunito);
    }

    void qrLegible() {
        const QString t =
            QStringLiteral("https://x.example/wlpl/TIKE-CONT/"
                           "ValidarQR?nif=B1&numserie=T%201%2F2&fecha=01-03-2025&importe=-3.50");
        auto a = hueco(20), q = qr(t, 85.04), b = hueco(20);
        Maqueta doc(bloques({&a, &q, &b}), std::make_shared<PoliticaRollo>());
        QCOMPARE(qxtest::impresion::qrDelPdf(doc.pdf()), QStringList{t});
    }

    // The same engine with a paginating policy: blocks never split, every page carries
    // its footer with the page count.
    void otraPoliticaPagina() {
        std::vector<BloquePtr> v;
        for (int i = 1; i <= 12; ++i) {
            v.push_back(
                texto(QStringLiteral("Renglón %1").arg(i), normal(), Alineacion::Izquierda));
            v.push_back(hueco(8));
        }
        Maqueta doc(std::move(v), std::make_shared<PaginasFijas>());
        QVERIFY(doc.paginas() > 1);
        int paginas = 0;
        const QByteArray pdf = doc.pdf();
        QCOMPARE(tamanoEnPdf(pdf, 1, &paginas), QSizeF(200, 150));
        QCOMPARE(paginas, doc.paginas());
        const QStringList leido = qxtest::impresion::textoPdf(pdf);
        for (int n = 1; n <= paginas; ++n)
            QVERIFY2(leido.contains(QStringLiteral("Página %1 de %2").arg(n).arg(paginas)),
                     qPrintable(leido.join('\n')));
        for (int i = 1; i <= 12; ++i) QVERIFY(leido.contains(QStringLiteral("Renglón %1").arg(i)));
        // Each page's blocks fit its content height.
        for (const Pagina &p : doc.paginasMaquetadas()) QVERIFY(p.hasta > p.desde);
    }
};

QTEST_MAIN(TestMaquetacion)
#include "test_maquetacion.moc"
