// The VAT breakdown of a sale or document: whole cents everywhere, line amounts that add
// up to what is charged, groups that add up to the record's CuotaTotal and ImporteTotal,
// and rectifications that are the exact negation of what they correct.

#include "shared/models/desglose_iva.h"

#include <QTest>

#include <cmath>
#include <cstdint>

using qx::DesgloseIva;
using Linea = qx::DesgloseIva::Linea;
using Lineas = std::vector<Linea>;
// Expected groups: rate, base and quota in cents.
struct Esperado {
    double tipo;
    std::int64_t base;
    std::int64_t cuota;
};
using Esperados = std::vector<Esperado>;

Q_DECLARE_METATYPE(Lineas)
Q_DECLARE_METATYPE(Esperados)

namespace {

std::int64_t cent(double euros) { return std::llround(euros * 100); }

bool esCentimo(double euros) { return std::fabs(euros * 100 - std::round(euros * 100)) < 1e-6; }

Lineas muchas(int n, double precio, double iva) { return Lineas(size_t(n), {precio, 1, 0, iva}); }

Lineas negadas(Lineas ls) {
    for (Linea &l : ls) l.precio = -l.precio;
    return ls;
}

DesgloseIva calcular(const Lineas &ls, bool conIva) {
    return conIva ? DesgloseIva::conIvaIncluido(ls) : DesgloseIva::sinIva(ls);
}

}  // namespace

class TestDesgloseIva : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void casos_data() {
        QTest::addColumn<bool>("conIva");
        QTest::addColumn<Lineas>("lineas");
        QTest::addColumn<Esperados>("grupos");
        QTest::addColumn<std::int64_t>("total");

        // VAT included (tickets). 0,35 at 10 % three times: 1,05 gross, base 0,95.
        QTest::newRow("ticket 3 x 0,35 al 10")
            << true << Lineas{{0.35, 3, 0, 10}} << Esperados{{10, 95, 10}} << std::int64_t(105);
        // 4,5 × 0,35 = 1,575 → 1,58 on the receipt, and in the total.
        QTest::newRow("ticket cantidad 4,5")
            << true << Lineas{{0.35, 4.5, 0, 10}} << Esperados{{10, 144, 14}} << std::int64_t(158);
        QTest::newRow("ticket tipos 0 4 5 10 21")
            << true
            << Lineas{{2.5, 1, 0, 0},
                      {1.04, 2, 0, 4},
                      {3.15, 1, 0, 5},
                      {1.1, 3, 0, 10},
                      {12.1, 1, 0, 21}}
            << Esperados{{0, 250, 0}, {4, 200, 8}, {5, 300, 15}, {10, 300, 30}, {21, 1000, 210}}
            << std::int64_t(2313);
        // Sub-cent unit prices: each line is rounded before it is summed.
        QTest::newRow("ticket precio de milésimas")
            << true << Lineas{{0.333, 1, 0, 21}, {0.333, 1, 0, 21}, {0.333, 1, 0, 21}}
            << Esperados{{21, 82, 17}} << std::int64_t(99);
        QTest::newRow("ticket cien líneas de un tipo")
            << true << muchas(100, 0.35, 10) << Esperados{{10, 3182, 318}} << std::int64_t(3500);
        QTest::newRow("ticket línea negativa") << true << Lineas{{5, 1, 0, 21}, {-1.25, 1, 0, 21}}
                                               << Esperados{{21, 310, 65}} << std::int64_t(375);

        // Net prices (invoices). 100 × 2 − 10 % at 21 %: 180 and 37,80.
        QTest::newRow("factura descuento") << false << Lineas{{100, 2, 10, 21}}
                                           << Esperados{{21, 18000, 3780}} << std::int64_t(21780);
        // 0,5 at 21 % three times: base 1,50, quota 0,315 → 0,32 once, not 0,11 × 3.
        QTest::newRow("factura cuota redondeada por grupo")
            << false << Lineas{{0.5, 1, 0, 21}, {0.5, 1, 0, 21}, {0.5, 1, 0, 21}}
            << Esperados{{21, 150, 32}} << std::int64_t(182);
        QTest::newRow("factura tipos 0 4 5 10 21 en orden de aparición")
            << false
            << Lineas{{10, 1, 0, 21}, {10, 1, 0, 0}, {10, 1, 0, 4}, {10, 1, 0, 5}, {10, 1, 0, 10}}
            << Esperados{{21, 1000, 210},
                         {0, 1000, 0},
                         {4, 1000, 40},
                         {5, 1000, 50},
                         {10, 1000, 100}}
            << std::int64_t(5400);
        QTest::newRow("factura cantidad fraccionaria y milésimas")
            << false << Lineas{{8.2644628, 1.5, 0, 21}, {0.005, 3, 0, 10}}
            << Esperados{{21, 1240, 260}, {10, 2, 0}} << std::int64_t(1502);
        QTest::newRow("factura línea negativa") << false << Lineas{{10, 1, 0, 21}, {-2.5, 1, 0, 21}}
                                                << Esperados{{21, 750, 158}} << std::int64_t(908);
        QTest::newRow("factura cien líneas de un tipo")
            << false << muchas(100, 0.05, 21) << Esperados{{21, 500, 105}} << std::int64_t(605);
        QTest::newRow("sin líneas") << false << Lineas{} << Esperados{} << std::int64_t(0);
        // Net lines whose amounts with VAT, each rounded, come to a cent less than the
        // total: 149,89 + 9,99 against 132,14 + 27,75.
        QTest::newRow("factura 123,88 y 8,26 al 21")
            << false << Lineas{{123.88, 1, 0, 21}, {8.26, 1, 0, 21}} << Esperados{{21, 13214, 2775}}
            << std::int64_t(15989);
        // One line of a measured quantity: its net 257,4951… is 257,50, so the line with
        // VAT is 311,58 (not 311,57 from the unrounded net).
        QTest::newRow("una línea de cantidad medida")
            << false << Lineas{{12.345, 20.85825, 0, 21}} << Esperados{{21, 25750, 5408}}
            << std::int64_t(31158);
        // Two rates, a cent off each way: 3 × 0,35 at 21 % (3 × 0,42 = 1,26 against
        // 1,05 + 0,22 = 1,27); at 10 %, 3 × 0,15 less 10 % and three of 0,05 (0,45 +
        // 3 × 0,06 = 0,63 against 0,56 + 0,06 = 0,62).
        QTest::newRow("dos tipos con descuento")
            << false
            << Lineas{{0.35, 1, 0, 21}, {0.15, 3, 10, 10}, {0.35, 1, 0, 21}, {0.05, 1, 0, 10},
                      {0.35, 1, 0, 21}, {0.05, 1, 0, 10},  {0.05, 1, 0, 10}}
            << Esperados{{21, 105, 22}, {10, 56, 6}} << std::int64_t(189);
    }
    void casos() {
        QFETCH(bool, conIva);
        QFETCH(Lineas, lineas);
        QFETCH(Esperados, grupos);
        QFETCH(std::int64_t, total);
        const DesgloseIva d = calcular(lineas, conIva);

        QCOMPARE(d.grupos.size(), grupos.size());
        for (size_t i = 0; i < grupos.size(); ++i) {
            QCOMPARE(d.grupos[i].tipo, grupos[i].tipo);
            QCOMPARE(cent(d.grupos[i].base), grupos[i].base);
            QCOMPARE(cent(d.grupos[i].cuota), grupos[i].cuota);
        }
        QCOMPARE(cent(d.total), total);

        // Whole cents everywhere.
        for (double v : d.importesLinea) QVERIFY(esCentimo(v));
        for (const auto &g : d.grupos) QVERIFY(esCentimo(g.base) && esCentimo(g.cuota));
        QVERIFY(esCentimo(d.base) && esCentimo(d.cuota) && esCentimo(d.total));

        // CuotaTotal is the sum of the groups; bases + CuotaTotal = ImporteTotal.
        std::int64_t bases = 0, cuotas = 0, lineasSuma = 0;
        for (const auto &g : d.grupos) {
            bases += cent(g.base);
            cuotas += cent(g.cuota);
        }
        for (double v : d.importesLinea) lineasSuma += cent(v);
        QCOMPARE(cent(d.cuota), cuotas);
        QCOMPARE(cent(d.base), bases);
        QCOMPARE(bases + cuotas, cent(d.total));
        // The printed line amounts add up to the total (with VAT) or to the base (net).
        QCOMPARE(lineasSuma, conIva ? cent(d.total) : cent(d.base));
        // The lines with VAT a screen shows add up to each rate's base plus quota, and each
        // is within a cent of its own net amount with VAT.
        QCOMPARE(d.importesConIva.size(), lineas.size());
        for (const auto &g : d.grupos) {
            std::int64_t brutos = 0;
            for (size_t i = 0; i < lineas.size(); ++i) {
                if (lineas[i].iva != g.tipo) continue;
                QVERIFY(esCentimo(d.importesConIva[i]));
                brutos += cent(d.importesConIva[i]);
                const double propio =
                    conIva ? d.importesLinea[i] : d.importesLinea[i] * (1 + g.tipo / 100);
                QVERIFY2(std::fabs(d.importesConIva[i] - propio) < 0.01 + 1e-9,
                         qPrintable(QString::number(d.importesConIva[i])));
            }
            QCOMPARE(brutos, cent(g.base) + cent(g.cuota));
        }

        // A rectification is the exact negation.
        const DesgloseIva r = calcular(negadas(lineas), conIva);
        QCOMPARE(r.grupos.size(), d.grupos.size());
        for (size_t i = 0; i < d.grupos.size(); ++i) {
            QCOMPARE(cent(r.grupos[i].base), -cent(d.grupos[i].base));
            QCOMPARE(cent(r.grupos[i].cuota), -cent(d.grupos[i].cuota));
        }
        QCOMPARE(cent(r.cuota), -cent(d.cuota));
        QCOMPARE(cent(r.total), -cent(d.total));
    }

    void ordenAscendente() {
        const DesgloseIva d =
            DesgloseIva::conIvaIncluido({{1, 1, 0, 21}, {1, 1, 0, 10}, {1, 1, 0, 0}});
        const auto g = d.porTipoAscendente();
        QCOMPARE(g.size(), size_t(3));
        QCOMPARE(g[0].tipo, 0.0);
        QCOMPARE(g[1].tipo, 10.0);
        QCOMPARE(g[2].tipo, 21.0);
    }

    // The records' two forms take their own price kind.
    void deRegistros() {
        qx::LineaTicket t;
        t.precio = 0.35;
        t.cantidad = 4.5;
        t.iva = 10;
        QCOMPARE(cent(DesgloseIva::deTicket({t}).total), std::int64_t(158));
        qx::LineaDocumento l;
        l.precio = 0.35;
        l.cantidad = 4.5;
        l.descuento = 0;
        l.iva = 10;
        const auto d = DesgloseIva::deDocumento({l});
        QCOMPARE(cent(d.base), std::int64_t(158));
        QCOMPARE(cent(d.cuota), std::int64_t(16));
        QCOMPARE(cent(qx::Documento::calcularTotales({l}).total), std::int64_t(174));
    }
};

QTEST_APPLESS_MAIN(TestDesgloseIva)
#include "test_desglose_iva.moc"
