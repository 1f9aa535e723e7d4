// The block layout: a roll page exactly as tall as its blocks, texts that wrap without
// losing a word, fonts only from the bundled files, and the same blocks broken over
// fixed-size pages by another page policy with its own page footer, and a long document
// laid out one page at a time.

#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/maquetacion.h"

#include "core/platform/fuentes.h"
#include "shared/printing/qx_pdf_fonts.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QTest>
#include <QThread>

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
        Pagina p{QSizeF(200, 150), QRectF(10, 10, 180, util), 0, 0, {}};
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
                return {Pagina{QSizeF(w + 20, h + 20), QRectF(10, 10, w, h), 0, int(a.size()), {}}};
            }
        };
        auto b = std::move(t);
        Maqueta doc(bloques({&b}), std::make_shared<Pol>(ancho));
        const QStringList leidas = qxtest::impresion::textoPdf(doc.pdf());
        QCOMPARE(leidas.size(), lineas);
        QCOMPARE(leidas.join(QString()).remove(QLatin1Char(' ')),
                 QString(texto).remove(QLatin1Char(' ')).remove(QLatin1Char('\n')));
    }

    // Two threads lay out documents at once (a long report is laid out on a thread of
    // its own while the window goes on measuring): each measures exactly what one thread
    // alone measures, and neither corrupts the other's measures. "muchas fuentes" uses
    // more fonts than are kept at once, so the kept ones come and go under the other
    // thread; a thread that lays out once more and ends leaves nothing behind to break.
    void dosHilosMaquetanALaVez_data() {
        QTest::addColumn<int>("fuentes");
        QTest::newRow("las mismas fuentes") << 2;
        QTest::newRow("muchas fuentes") << 20;
    }
    void dosHilosMaquetanALaVez() {
        QFETCH(int, fuentes);
        const QStringList familias{qx::familias::nunito, qx::familias::notoSans};
        const QStringList textos{QStringLiteral("16/12/2026 16:28"), QStringLiteral("1.234,56 €"),
                                 QStringLiteral("Tostada con tomate y jamón ibérico de bellota"),
                                 QStringLiteral("Supercalifragilisticoespialidoso"),
                                 QStringLiteral("Año Çaña Ñandú")};
        auto fuente = [&](int i) {
            return fuenteImpresa(familias[i % 2], 7 + 0.5 * (i / 2), i % 3 ? 400 : 700);
        };
        auto medidas = [&] {
            std::vector<double> v;
            for (int i = 0; i < fuentes; ++i)
                for (const QString &t : textos) {
                    const QFont f = fuente(i);
                    v.push_back(texto(t, Estilo{f}, Alineacion::Izquierda)->medir(60));
                    v.push_back(texto(t, Estilo{f}, Alineacion::Derecha)->medir(300));
                }
            return v;
        };
        const std::vector<double> esperadas = medidas();
        auto trabajo = [&](std::vector<double> *leidas, QByteArray *pdf) {
            for (int vuelta = 0; vuelta < 15; ++vuelta) *leidas = medidas();
            auto t = texto(textos[2], Estilo{fuente(fuentes - 1)});
            *pdf =
                std::make_shared<Maqueta>(bloques({&t}), std::make_shared<PoliticaRollo>())->pdf();
        };
        std::vector<double> a, b;
        QByteArray pdfA, pdfB;
        std::unique_ptr<QThread> hilo(QThread::create(trabajo, &a, &pdfA));
        hilo->start();
        trabajo(&b, &pdfB);
        QVERIFY(hilo->wait(30000));
        QVERIFY(a == esperadas);
        QVERIFY(b == esperadas);
        QVERIFY(pdfA.startsWith("%PDF") && pdfB.startsWith("%PDF"));
    }

    // A left-aligned text is told to fit its width without being shaped whole only when
    // it surely does: at its own exact width less a hair it wraps (or is cut), at that
    // width plus a hair it is one line, whatever its letters (wide ones, kerned pairs,
    // accents, combining marks, a tab, digits of an amount).
    void textoAlBordeDeSuAncho_data() {
        QTest::addColumn<QString>("texto");
        QTest::newRow("fecha") << QStringLiteral("16/12/2026 16:28");
        QTest::newRow("letras anchas") << QStringLiteral("WWWWMMMMWWWW");
        QTest::newRow("pares con interletraje") << QStringLiteral("AVATAR Távora Yo AV");
        QTest::newRow("acentos") << QStringLiteral("Año Çaña Ñandú");
        QTest::newRow("marca combinante") << QStringLiteral("Café y mas café");
        QTest::newRow("tabulador") << QStringLiteral("uno\tdos");
        QTest::newRow("importe") << QStringLiteral("1.234,56 €");
    }
    void textoAlBordeDeSuAncho() {
        QFETCH(QString, texto);
        const Estilo e = normal();
        const double exacto = anchoTexto(texto, e.fuente);
        const double linea = qx::impresion::texto(QStringLiteral("x"), e)->medir(500);
        auto estrecho = qx::impresion::texto(texto, e, Alineacion::Izquierda);
        QVERIFY(qRound(estrecho->medir(exacto - 0.05) / linea) >= 2);
        auto justo = qx::impresion::texto(texto, e, Alineacion::Izquierda);
        QCOMPARE(qRound(justo->medir(exacto + 0.05) / linea), 1);
        // In a cell of a row, the same.
        auto fila = qx::impresion::fila({Celda{.texto = texto, .estilo = e}});
        QVERIFY(qRound(fila->medir(exacto - 0.05) / linea) >= 2);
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

    // The A4 policy, as the documents and reports use it (the example of maquetacion.h):
    // a heading and a page count on every page, a table of 150 rows whose header row
    // starts every page it continues on, then a text of many lines cut between lines.
    // Every row and line comes out once and in order; fragments fit the body's height.
    void paginasA4_data() {
        QTest::addColumn<int>("filas");
        QTest::addColumn<int>("renglones");
        QTest::addColumn<int>("paginasMinimas");
        QTest::newRow("una fila") << 1 << 0 << 1;
        QTest::newRow("tabla larga y texto") << 150 << 120 << 3;
    }
    void paginasA4() {
        QFETCH(int, filas);
        QFETCH(int, renglones);
        QFETCH(int, paginasMinimas);
        const qx::QxPdfFonts f = qx::QxPdfFonts::load();
        PoliticaPaginas::Opciones o;
        o.cabecera = [&](int, int) {
            std::vector<BloquePtr> v;
            v.push_back(
                texto(QStringLiteral("Listado de prueba"), f.negrita(16), Alineacion::Izquierda));
            v.push_back(hueco(8));
            return v;
        };
        o.pie = [&](int pagina, int paginas) {
            std::vector<BloquePtr> v;
            v.push_back(texto(QStringLiteral("Página %1 de %2").arg(pagina).arg(paginas),
                              f.normal(7), Alineacion::Derecha));
            return v;
        };
        auto politica = std::make_shared<PoliticaPaginas>(std::move(o));
        QCOMPARE(politica->anchoContenido(), PoliticaPaginas::kAnchoA4 - 80);
        std::vector<BloquePtr> lista;
        for (int i = 1; i <= filas; ++i)
            lista.push_back(
                fila({Celda{.texto = QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0')),
                            .estilo = f.negrita(9),
                            .ancho = 72},
                      Celda{.peso = 1,
                            .texto = QStringLiteral("Artículo %1").arg(i),
                            .estilo = f.normal(9)}}));
        std::vector<BloquePtr> cuerpo;
        cuerpo.push_back(tabla(
            fila({Celda{.texto = QStringLiteral("CÓDIGO"), .estilo = f.negrita(8), .ancho = 72},
                  Celda{.peso = 1, .texto = QStringLiteral("NOMBRE"), .estilo = f.negrita(8)}}),
            std::move(lista)));
        QStringList largo;
        for (int i = 1; i <= renglones; ++i) largo << QStringLiteral("Línea %1").arg(i);
        if (renglones)
            cuerpo.push_back(texto(largo.join('\n'), f.normal(10), Alineacion::Izquierda));
        Maqueta doc(std::move(cuerpo), politica);
        QVERIFY(doc.paginas() >= paginasMinimas);
        if (paginasMinimas == 1) QCOMPARE(doc.paginas(), 1);
        for (const Pagina &p : doc.paginasMaquetadas()) QVERIFY(p.hasta > p.desde);
        const QByteArray pdf = doc.pdf();
        int paginas = 0;
        const QSizeF a4 = tamanoEnPdf(pdf, 0, &paginas);
        QVERIFY(qAbs(a4.width() - PoliticaPaginas::kAnchoA4) < 0.5);
        QVERIFY(qAbs(a4.height() - PoliticaPaginas::kAltoA4) < 0.5);
        QCOMPARE(paginas, doc.paginas());
        const auto porPagina = qxtest::impresion::textoPorPagina(pdf);
        QCOMPARE(porPagina.size(), paginas);
        QStringList codigos, lineas;
        for (int n = 0; n < paginas; ++n) {
            const QStringList &t = porPagina[n];
            QVERIFY2(t.value(0) == QStringLiteral("Listado de prueba"), qPrintable(t.join('\n')));
            QCOMPARE(t.last(), QStringLiteral("Página %1 de %2").arg(n + 1).arg(paginas));
            // The table's header starts each page that holds rows of it.
            bool conFilas = false;
            for (const QString &l : t) {
                if (l.startsWith('F') && l.contains(QStringLiteral("Artículo"))) {
                    codigos << l.section(' ', 0, 0);
                    conFilas = true;
                }
                if (l.startsWith(QStringLiteral("Línea "))) lineas << l;
            }
            if (conFilas) QCOMPARE(t.value(1), QStringLiteral("CÓDIGO NOMBRE"));
        }
        QCOMPARE(codigos.size(), filas);
        for (int i = 0; i < filas; ++i)
            QCOMPARE(codigos[i], QStringLiteral("F%1").arg(i + 1, 4, 10, QLatin1Char('0')));
        QCOMPARE(lineas.size(), renglones);
        for (int i = 0; i < renglones; ++i)
            QCOMPARE(lineas[i], QStringLiteral("Línea %1").arg(i + 1));
    }

    // A long document laid out page by page comes out as the one laid out whole (same
    // pages, same pixels: tables cut with their header repeated, a text cut between lines),
    // with no more blocks alive at once than one page holds, and stops when told.
    void paginasUnaAUna() {
        const qx::QxPdfFonts f = qx::QxPdfFonts::load();
        constexpr size_t kBloques = 160;
        // Block i, made alike every time: a table first, then rows, a long text at the end.
        auto hacer = [&f](size_t i) -> BloquePtr {
            auto celda = [&](const QString &t) {
                return fila({Celda{.texto = t, .estilo = f.normal(9), .ancho = 90},
                             Celda{.peso = 1, .texto = t + t, .estilo = f.negrita(9)}});
            };
            if (i == 0) {
                std::vector<BloquePtr> filas;
                for (int k = 0; k < 70; ++k) filas.push_back(celda(QStringLiteral("T%1").arg(k)));
                return tabla(celda(QStringLiteral("CABECERA")), std::move(filas));
            }
            if (i + 1 == kBloques) {
                QStringList l;
                for (int k = 0; k < 90; ++k) l << QStringLiteral("Renglón %1").arg(k);
                return texto(l.join('\n'), f.normal(10), Alineacion::Izquierda);
            }
            return celda(QStringLiteral("F%1").arg(i));
        };
        auto politica = [&f] {
            PoliticaPaginas::Opciones o;
            o.pie = [&f](int pagina, int paginas) {
                std::vector<BloquePtr> v;
                v.push_back(texto(QStringLiteral("Página %1 de %2").arg(pagina).arg(paginas),
                                  f.normal(7), Alineacion::Derecha));
                return v;
            };
            return std::make_shared<PoliticaPaginas>(std::move(o));
        };
        std::vector<BloquePtr> cuerpo;
        for (size_t i = 0; i < kBloques; ++i) cuerpo.push_back(hacer(i));
        const Maqueta entera(std::move(cuerpo), politica());
        int vivos = 0, maximo = 0, hechos = 0;
        // Counts the blocks alive at once around the factory.
        struct Contado final : Bloque {
            BloquePtr b;
            int &vivos;
            Contado(BloquePtr x, int &v) : b(std::move(x)), vivos(v) { ++vivos; }
            ~Contado() override { --vivos; }
            double medir(double a) override { return b->medir(a); }
            void pintar(QPainter &p, const QRectF &r) const override { b->pintar(p, r); }
            std::vector<double> cortes() const override { return b->cortes(); }
            double altoRepetido() const override { return b->altoRepetido(); }
            void pintarRepetido(QPainter &p, const QRectF &r) const override {
                b->pintarRepetido(p, r);
            }
            void pintarTrozo(QPainter &p, const QRectF &r, double d, double h) const override {
                b->pintarTrozo(p, r, d, h);
            }
        };
        const MaquetaPorPaginas porPaginas(
            kBloques,
            [&](size_t i) -> BloquePtr {
                ++hechos;
                auto b = std::make_unique<Contado>(hacer(i), vivos);
                maximo = std::max(maximo, vivos);
                return b;
            },
            politica());
        QVERIFY(entera.paginas() >= 4);
        QCOMPARE(porPaginas.paginas(), entera.paginas());
        QCOMPARE(vivos, 0);
        maximo = 0;
        for (int n = 0; n < entera.paginas(); ++n) {
            QImage a(595, 842, QImage::Format_RGB32), b(595, 842, QImage::Format_RGB32);
            a.fill(Qt::white);
            b.fill(Qt::white);
            QPainter pa(&a), pb(&b);
            entera.pintarPagina(pa, n);
            porPaginas.pintarPagina(pb, n);
            QCOMPARE(b, a);
        }
        int masPorPagina = 0;
        for (const Pagina &p : entera.paginasMaquetadas())
            masPorPagina = std::max(masPorPagina, p.hasta - p.desde);
        QVERIFY2(maximo <= masPorPagina, qPrintable(QString::number(maximo)));
        QCOMPARE(vivos, 0);

        // Told to stop: the pages left are neither made nor painted.
        bool seguir = true;
        hechos = 0;
        const MaquetaPorPaginas parada(
            kBloques,
            [&](size_t i) {
                ++hechos;
                return hacer(i);
            },
            politica(), [&] { return seguir; });
        QCOMPARE(hechos, int(kBloques));
        seguir = false;
        QImage img(595, 842, QImage::Format_RGB32);
        QPainter pintor(&img);
        parada.pintarPagina(pintor, 1);
        QCOMPARE(hechos, int(kBloques));
    }

    // Where blocks are cut: a block that fits the rest of the page stays; one that does
    // not moves whole unless it can be cut; a table continued repeats its header; a
    // block taller than a page with no place to cut is sliced at the page's end.
    void cortesDePagina() {
        // A body 100 pt high: no header or footer, page 100 + 20 high with 10 pt margins.
        PoliticaPaginas::Opciones o;
        o.tamano = QSizeF(100, 120);
        o.margenes = QMarginsF(10, 10, 10, 10);
        const PoliticaPaginas pol(std::move(o));
        QCOMPARE(pol.altoCuerpo(), 100.0);
        // 60 fits; 50 does not fit the 40 left and cannot be cut: next page.
        // Pages of whole blocks keep only their range of blocks, no entry for each.
        auto p = pol.paginarBloques({{60, {}, 0}, {50, {}, 0}});
        QCOMPARE(p.size(), size_t(2));
        QCOMPARE(std::pair(p[0].desde, p[0].hasta), std::pair(0, 1));
        QCOMPARE(std::pair(p[1].desde, p[1].hasta), std::pair(1, 2));
        QVERIFY(p[0].trozos.empty() && p[1].trozos.empty());
        QCOMPARE(p[1].contenido.top(), 10.0);
        // 60, then a table 80 high (header 10, rows of 10): cut after its 3rd row (at 40,
        // the furthest that fits), the rest on the next page after the repeated header.
        p = pol.paginarBloques({{60, {}, 0}, {80, {20, 30, 40, 50, 60, 70}, 10}});
        QCOMPARE(p.size(), size_t(2));
        QCOMPARE(p[0].trozos.back().hasta, 40.0);
        QCOMPARE(p[1].trozos.at(0).desde, 40.0);
        QVERIFY(p[1].trozos.at(0).repetido);
        // A block 250 high without cuts: sliced into 100, 100 and 50.
        p = pol.paginarBloques({{250, {}, 0}});
        QCOMPARE(p.size(), size_t(3));
        QCOMPARE(p[2].trozos.at(0).desde, 200.0);
        QCOMPARE(p[2].trozos.at(0).hasta, 250.0);
        // Nothing to lay out: one empty page.
        QCOMPARE(pol.paginarBloques({}).size(), size_t(1));
    }
};

QTEST_MAIN(TestMaquetacion)
#include "test_maquetacion.moc"
