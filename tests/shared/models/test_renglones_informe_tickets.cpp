// The rows of the tickets report kept column by column: each row read back as it was
// added, the groups by payment method and their sums, and the room a year of rows takes.

#include "core/util/fechas.h"
#include "shared/models/renglones_informe_tickets.h"

#include <QTest>

using qx::EstadoTicket;
using qx::RenglonesInformeTickets;
using qx::RenglonInformeTickets;

namespace {

RenglonInformeTickets renglon(std::string numero, std::string metodo, double total,
                              const char *fecha = "2026-03-05T08:41:00Z") {
    RenglonInformeTickets r;
    r.numero = std::move(numero);
    if (fecha) r.fechaHora = *qx::leerFechaIso(fecha);
    r.metodoPago = std::move(metodo);
    r.total = total;
    r.lineas = 2;
    return r;
}

}  // namespace

Q_DECLARE_METATYPE(RenglonInformeTickets)

class TestRenglonesInformeTickets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row between two others comes back as it went in, whatever its texts' lengths.
    void cadaRenglonComoEntro_data() {
        QTest::addColumn<RenglonInformeTickets>("r");
        QTest::newRow("corriente") << renglon("T2026/0001", "efectivo", 12.5);
        RenglonInformeTickets largo = renglon("RECT-2026/T2026/000123-Ñ", " vale regalo ", -3.1);
        largo.estado = EstadoTicket::rectificado;
        largo.lineas = 41;
        QTest::newRow("número largo y método con blancos") << largo;
        RenglonInformeTickets sinNada = renglon("", "", 0, nullptr);
        sinNada.estado = EstadoTicket::anulado;
        sinNada.lineas = 0;
        QTest::newRow("sin número, método ni fecha") << sinNada;
        QTest::newRow("hora local de verano")
            << renglon("T2026/0002", "tarjeta", 1e6 + 0.01, "2026-07-01T22:30:15.250Z");
    }
    void cadaRenglonComoEntro() {
        QFETCH(RenglonInformeTickets, r);
        RenglonesInformeTickets v;
        v.agregar(renglon("A-1", "bizum", 1));
        v.agregar(r);
        v.agregar(renglon("B-22", "tarjeta", 2));
        QCOMPARE(v.size(), size_t(3));
        const RenglonInformeTickets leido = v.renglon(1);
        QCOMPARE(leido.numero, r.numero);
        QCOMPARE(leido.fechaHora.isValid(), r.fechaHora.isValid());
        if (r.fechaHora.isValid()) {
            QCOMPARE(leido.fechaHora.toMSecsSinceEpoch(), r.fechaHora.toMSecsSinceEpoch());
            QCOMPARE(qx::formatearFechaHora(leido.fechaHora), qx::formatearFechaHora(r.fechaHora));
        }
        QCOMPARE(leido.metodoPago, r.metodoPago);
        QCOMPARE(leido.estado, r.estado);
        QCOMPARE(leido.lineas, r.lineas);
        QCOMPARE(leido.total, r.total);
        QCOMPARE(v.renglon(0).numero, std::string("A-1"));
        QCOMPARE(v.renglon(2).numero, std::string("B-22"));
    }

    // The four known methods first, then the others in order of appearance; blanks around
    // a method are not part of its group, an empty method is "otros"; each group keeps its
    // rows in order and their sum, while the sum of a method counts it as written.
    void gruposYSumas() {
        RenglonesInformeTickets v;
        const std::vector<std::pair<std::string, double>> filas = {
            {"vale", 1},      {"tarjeta", 2}, {" bizum ", 4},  {"", 8},
            {"efectivo", 16}, {"bizum", 32},  {"tarjeta", 64}, {"otros", 128}};
        for (size_t i = 0; i < filas.size(); ++i)
            v.agregar(renglon("T" + std::to_string(i), filas[i].first, filas[i].second));
        QStringList leido;
        for (const RenglonesInformeTickets::Grupo *g : v.grupos()) {
            QStringList i;
            for (std::uint32_t k : g->filas) i << QString::number(k);
            leido << QStringLiteral("%1:%2=%3")
                         .arg(QString::fromStdString(g->clave), i.join(','))
                         .arg(g->suma);
        }
        QCOMPARE(leido, (QStringList{"efectivo:4=16", "tarjeta:1,6=66", "bizum:2,5=36", "vale:0=1",
                                     "otros:3,7=136"}));
        QCOMPARE(v.total(), 255.0);
        QCOMPARE(v.sumaDeMetodo("bizum"), 32.0);
        QCOMPARE(v.sumaDeMetodo(" bizum "), 4.0);
        QCOMPARE(v.sumaDeMetodo("transferencia"), 0.0);
    }

    // A year of a busy shop's rows takes a few tens of bytes each, not a ticket's worth.
    void pocaMemoriaPorRenglon() {
        const size_t n = 200000;
        RenglonesInformeTickets v;
        v.reservar(n);
        const char *metodos[] = {"efectivo", "tarjeta", "bizum"};
        for (size_t i = 0; i < n; ++i)
            v.agregar(renglon("T2026/" + std::to_string(100000 + i), metodos[i % 3],
                              double(i % 50) + 0.25));
        QCOMPARE(v.size(), n);
        QVERIFY2(v.bytes() < n * 64, qPrintable(QString::number(v.bytes() / n)));
        QCOMPARE(v.renglon(n - 1).numero, "T2026/" + std::to_string(100000 + n - 1));
    }
};

QTEST_GUILESS_MAIN(TestRenglonesInformeTickets)
#include "test_renglones_informe_tickets.moc"
