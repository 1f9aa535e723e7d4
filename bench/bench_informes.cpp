// The A4 ticket report of 2,000 tickets (laid out by the block engine over some 150
// pages, header, summary box, column bar and footer on each), against a bare QPdfWriter
// painting the same rows (background, texts in the same fonts at fixed places, the line
// under each) and the same page furniture, starting a new page every 13 rows. Prints
// both times, their ratio (goal: at most 1.5) and the sizes of both PDFs.

#include "core/util/fechas.h"
#include "shared/printing/informe_a4.h"
#include "shared/printing/informes_caja.h"
#include "soporte_bench.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The tickets of round `ronda`: numbers, dates and amounts of their own, so no text width
// comes from a cache filled by an earlier round, on either side.
std::vector<qx::Ticket> tickets(int ronda) {
    std::vector<qx::Ticket> v;
    const char *metodos[] = {"efectivo", "tarjeta", "bizum", "transferencia"};
    for (int i = 1; i <= 2000; ++i) {
        qx::Ticket t;
        t.numero = QStringLiteral("T%1/%2")
                       .arg(2025 + ronda)
                       .arg(i, 4, 10, QLatin1Char('0'))
                       .toStdString();
        t.fechaHora =
            QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).addSecs(i * 600 + ronda * 7);
        t.metodoPago = metodos[(i + ronda) % 4];
        t.total = 2.5 + (i % 13) * 1.75 + ronda * 0.01;
        t.lineas.resize(size_t(1 + i % 4));
        v.push_back(std::move(t));
    }
    return v;
}

QByteArray conMotor(const std::vector<qx::Ticket> &t) {
    return qx::generarTicketsPdf(QStringLiteral("Bar La Plaza"), t, QStringLiteral("Marzo 2025"));
}

QByteArray aMano(const std::vector<qx::Ticket> &ts, const qx::QxPdfFonts &f) {
    namespace C = qx::coloresInforme;
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    w.setResolution(72);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF());
    QPainter p(&w);
    const QFont normal = f.normal(9).fuente;
    const QFont negrita = f.negrita(9).fuente;
    const QFont titulo = f.negrita(20).fuente, sub = f.normal(11).fuente, r8 = f.normal(8).fuente;
    const QFont b12 = f.negrita(12).fuente, b8 = f.negrita(8).fuente, r7 = f.normal(7).fuente;
    const int paginas = int((ts.size() + 12) / 13);
    int pagina = 0;
    // The same page furniture at fixed places: title, company and period, generation
    // time, rule, summary box with six figures, column bar, footer with the page count.
    auto marco = [&] {
        ++pagina;
        p.setPen(C::tinta);
        p.setFont(titulo);
        p.drawText(QPointF(40, 60), QStringLiteral("Informe de Tickets"));
        p.setPen(C::gris);
        p.setFont(sub);
        p.drawText(QPointF(40, 80), QStringLiteral("Bar La Plaza  ·  Marzo 2025"));
        p.setFont(r8);
        p.drawText(QPointF(500, 70), QStringLiteral("Generado el"));
        p.drawText(QPointF(490, 80), QStringLiteral("01/04/2025 10:30"));
        p.fillRect(QRectF(40, 95, 515, 1), C::linea);
        p.setPen(QPen(C::linea, 1));
        p.setBrush(C::panel);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawRoundedRect(QRectF(40.5, 112.5, 514, 50), 6, 6);
        for (int k = 0; k < 6; ++k) {
            p.setPen(C::verde);
            p.setFont(b12);
            p.drawText(QPointF(55 + k * 85, 135), QStringLiteral("12.345,60 €"));
            p.setPen(C::palido);
            p.setFont(r8);
            p.drawText(QPointF(60 + k * 85, 150), QStringLiteral("Efectivo"));
        }
        p.fillRect(QRectF(40, 175, 515, 22), C::azul);
        p.setPen(Qt::white);
        p.setFont(b8);
        const char *columnas[] = {"NÚMERO", "FECHA", "MÉTODO", "ESTADO", "LÍNEAS", "TOTAL"};
        for (int k = 0; k < 6; ++k)
            p.drawText(QPointF(48 + k * 85, 190), QString::fromUtf8(columnas[k]));
        p.fillRect(QRectF(40, 780, 515, 1), C::linea);
        p.setPen(C::gris);
        p.setFont(r7);
        p.drawText(QPointF(40, 795), QStringLiteral("Quexal - Informe generado automaticamente"));
        p.drawText(QPointF(500, 795), QStringLiteral("Pagina %1 de %2").arg(pagina).arg(paginas));
    };
    marco();
    double y = 200;
    int enPagina = 0;
    for (size_t i = 0; i < ts.size(); ++i) {
        const qx::Ticket &t = ts[i];
        if (enPagina == 13) {
            w.newPage();
            marco();
            y = 200;
            enPagina = 0;
        }
        p.fillRect(QRectF(40, y, 515, 26), i % 2 ? C::franja : QColor(Qt::white));
        p.setPen(C::tinta);
        p.setFont(negrita);
        p.drawText(QPointF(48, y + 17), QString::fromStdString(t.numero));
        p.setFont(normal);
        p.drawText(QPointF(120, y + 17), qx::formatearFechaHora(t.fechaHora));
        p.drawText(QPointF(260, y + 17), qx::informes::labelMetodo(t.metodoPago));
        p.setPen(C::verde);
        p.drawText(QPointF(350, y + 17), qx::informes::estadoTicket(t));
        p.setPen(C::tinta);
        p.drawText(QPointF(450, y + 17), QString::number(qulonglong(t.lineas.size())));
        p.setFont(negrita);
        p.drawText(QPointF(490, y + 17), qx::dineroInforme(t.total));
        p.fillRect(QRectF(40, y + 26 + 7.75, 515, 0.5), C::linea);
        y += 42;
        ++enPagina;
    }
    p.end();
    return bytes;
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QGuiApplication app(argc, argv);
    const qx::QxPdfFonts fuentes = qx::QxPdfFonts::load();
    // Warm-up: font files opened, for both alike.
    const qsizetype bytesMotor = conMotor(tickets(0)).size();
    const qsizetype bytesMano = aMano(tickets(0), fuentes).size();
    // Taken in turns, so that a busy moment of the machine weighs on both alike.
    std::vector<double> tMotor, tMano;
    for (int i = 0; i < 7; ++i) {
        const auto ts = tickets(i + 1);
        tMotor.push_back(qxbench::ms([&] { conMotor(ts); }));
        tMano.push_back(qxbench::ms([&] { aMano(ts, fuentes); }));
    }
    qxbench::informarPdf("informe A4 de 2.000 tickets (maquetar y escribir)", tMotor, tMano);
    std::printf("%-52s motor %9lld KB  QPdfWriter directo %9lld KB\n", "tamaño del PDF",
                static_cast<long long>(bytesMotor / 1024),
                static_cast<long long>(bytesMano / 1024));
    return 0;
}
