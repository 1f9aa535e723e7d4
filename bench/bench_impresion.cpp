// Laying out and writing a 40-line receipt with the block engine, against a bare
// QPdfWriter page painting the same texts with the same fonts at fixed places. Prints
// both times and their ratio (goal: at most 1.5). Each round has texts of its own.

#include "core/platform/fuentes.h"
#include "shared/printing/maquetacion.h"
#include "shared/printing/ticket_printer.h"
#include "soporte_bench.h"
#include "support/soporte.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qx::impresion;

namespace {

struct Renglon {
    QString nombre, cantidad, precio, total;
};

// The lines of round `ronda`: every round has texts of its own, so no text width comes
// from a cache filled by an earlier round, on either side.
std::vector<Renglon> renglones(int ronda) {
    std::vector<Renglon> r;
    for (int i = 0; i < 40; ++i) {
        const double precio = 1.25 + i * 0.5 + ronda * 0.01;
        const double cantidad = 1 + (i + ronda) % 3;
        r.push_back({QStringLiteral("Artículo %1 de la ronda %2").arg(i + 1).arg(ronda),
                     qx::TicketPrinter::cantidad(cantidad), qx::TicketPrinter::dinero(precio),
                     qx::TicketPrinter::dinero(precio * cantidad)});
    }
    return r;
}

QByteArray conMotor(const std::vector<Renglon> &rs, const Estilo &normal, const Estilo &negrita) {
    std::vector<BloquePtr> v;
    for (const auto &r : rs) {
        v.push_back(fila({Celda{5, r.nombre, negrita, Alineacion::Izquierda},
                          Celda{2, r.cantidad, normal, Alineacion::Centro},
                          Celda{3, r.precio, normal, Alineacion::Derecha},
                          Celda{3, r.total, negrita, Alineacion::Derecha}}));
        v.push_back(hueco(3.5));
    }
    return Maqueta(std::move(v), std::make_shared<PoliticaRollo>()).pdf();
}

QByteArray aMano(const std::vector<Renglon> &rs, const QFont &normal, const QFont &negrita) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(PoliticaRollo::kAncho, 40 * 15.5 + 22.7), QPageSize::Point, {},
                            QPageSize::ExactMatch));
    w.setPageMargins(QMarginsF());
    QPainter p(&w);
    double y = 11.3 + 9;
    for (const auto &r : rs) {
        p.setFont(negrita);
        p.drawText(QPointF(5.7, y), r.nombre);
        p.drawText(QPointF(170, y), r.total);
        p.setFont(normal);
        p.drawText(QPointF(80, y), r.cantidad);
        p.drawText(QPointF(110, y), r.precio);
        y += 15.5;
    }
    p.end();
    return bytes;
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QGuiApplication app(argc, argv);
    qx::registrarFuentes();
    const Estilo normal{fuenteImpresa(qx::familias::nunito, 8.5, 400)};
    const Estilo negrita{fuenteImpresa(qx::familias::nunito, 8.5, 700)};
    // Warm-up: font files opened, for both alike.
    conMotor(renglones(0), normal, negrita);
    aMano(renglones(0), normal.fuente, negrita.fuente);
    // Taken in turns, so that a busy moment of the machine weighs on both alike.
    std::vector<double> tMotor, tMano;
    for (int i = 0; i < 150; ++i) {
        const auto rs = renglones(i + 1);
        tMotor.push_back(qxbench::ms([&] { conMotor(rs, normal, negrita); }));
        tMano.push_back(qxbench::ms([&] { aMano(rs, normal.fuente, negrita.fuente); }));
    }
    qxbench::informarPdf("recibo de 40 renglones (maquetar y escribir el PDF)", tMotor, tMano);
    return 0;
}
