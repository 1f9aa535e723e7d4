// A workshop job is charged once, through the program as it is composed (QuexalApp): a
// repair charged at the counter by «Cobrar — Factura» › «Ticket de caja» keeps its
// ticket; reopened, it shows that it is charged and offers its ticket, from which it
// becomes an invoice («Convertir a factura»), and never a second tax record of its own.

#include "features/informes/dialog_detalle_ticket.h"
#include "features/taller/detalle_taller_sheet.h"
#include "features/taller/entorno_taller.h"
#include "features/taller/facturar_taller_sheet.h"
#include "features/taller/taller_screen.h"
#include "features/tpv/cobro/dialog_cobro.h"
#include "features/tpv/tpv_screen.h"
#include "sesion/router/rutas.h"
#include "shared/procesos/proceso_cobro.h"
#include "shared/procesos/proceso_factura_taller.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <set>

using namespace qx;
using qxtest::EntornoTaller;
using qxtest::esperar;

namespace {

// The repair of the charge: R-0001, in repair, agreed at 69,90 € VAT included.
Reparacion reparacionCobroUnico(EntornoTaller &e) {
    TallerRepository repo = e.app->contexto().repositorios.taller(e.empresa.empresaId);
    BorradorReparacion b;
    b.id = nuevoUuid();
    b.clienteId = e.conTelefono;
    b.clienteNombre = "Lucía Gómez";
    b.dispositivoTipo = "Móvil";
    b.marca = "Zentra";
    b.modelo = "K2";
    b.descripcion = "Pantalla rota";
    b.estado = EstadoReparacion::pendientePresupuesto;
    b.presupuesto = 69.9;
    return esperar(repo.crearReparacion(b));
}

// The repair's sheet, opened by tapping its card on the workshop screen.
DetalleTallerSheet *abrirFichaCobroUnico(EntornoTaller &e) {
    e.app->router().go(QString(rutas::kTaller));
    QWidget *tarjeta = nullptr;
    [&] {
        QTRY_VERIFY(e.pagina() &&
                    (tarjeta = e.pagina()->findChild<QWidget *>(QStringLiteral("tarjetaTaller"))));
    }();
    if (!tarjeta) return nullptr;
    QTest::mouseClick(tarjeta, Qt::LeftButton);
    DetalleTallerSheet *d = nullptr;
    [&] { QTRY_VERIFY((d = qxtest::dialogoAbierto<DetalleTallerSheet>())); }();
    return d;
}

// «Cobrar — Factura» › «Ticket de caja» on the repair's sheet, and the counter charges
// its line of 69,90 € by card: the id of the ticket stored; empty (the test failed) when
// a step did not come.
std::string cobrarConTicketDeCaja(EntornoTaller &e) {
    std::set<std::string> antes;
    for (const Json &t : e.filas("tickets")) antes.insert(t["id"].get<std::string>());
    DetalleTallerSheet *ficha = abrirFichaCobroUnico(e);
    if (!ficha) return {};
    auto *cobrar = ficha->findChild<QPushButton *>(QStringLiteral("botonCobrar"));
    [&] { QCOMPARE(cobrar->text(), QStringLiteral("Cobrar — Factura")); }();
    if (QTest::currentTestFailed()) return {};
    cobrar->click();
    FacturarTallerSheet *hoja = nullptr;
    TpvScreen *tpv = nullptr;
    QPushButton *cobrarTpv = nullptr;
    DialogCobro *pago = nullptr;
    QDialog *previa = nullptr;
    [&] {
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto<FacturarTallerSheet>()));
        QTRY_VERIFY(hoja->botonTpv()->isEnabled());
        QCOMPARE(hoja->botonTpv()->text(), QStringLiteral("Ticket de caja  —  69,90 €"));
        hoja->botonTpv()->click();
        QTRY_VERIFY((tpv = qobject_cast<TpvScreen *>(e.pagina())));
        // The counter charges it by card; the receipt's preview is closed.
        QTRY_VERIFY((cobrarTpv = tpv->findChild<QPushButton *>(QStringLiteral("botonCobrar"))) &&
                    cobrarTpv->isEnabled() &&
                    cobrarTpv->text() == QStringLiteral("Cobrar 69,90 €"));
        cobrarTpv->click();
        QTRY_VERIFY((pago = qxtest::dialogoAbierto<DialogCobro>()));
        pago->findChild<QAbstractButton *>(QStringLiteral("metodo_tarjeta"))->click();
        pago->findChild<QAbstractButton *>(QStringLiteral("btn_confirmar"))->click();
        QTRY_VERIFY((previa = qxtest::dialogoAbierto("vista_previa_ticket")));
        previa->findChild<QAbstractButton *>(QStringLiteral("btn_cerrar_previa"))->click();
        QTRY_VERIFY(!qxtest::dialogoAbierto<DialogCobro>());
        // The charge is over once the counter has emptied its sale.
        QPointer<QPushButton> vivo(cobrarTpv);
        QTRY_VERIFY(!vivo || !vivo->isEnabled());
    }();
    if (QTest::currentTestFailed()) return {};
    for (const Json &t : e.filas("tickets"))
        if (!antes.count(t["id"].get<std::string>())) return t["id"].get<std::string>();
    return {};
}

// The counter's charge of the company of `e`, through `repos`.
EntornoCobro entornoCobroUnico(EntornoTaller &e, Repositorios &repos) {
    EntornoCobro entorno;
    entorno.repositorios = &repos;
    entorno.empresaId = e.empresa.empresaId;
    return entorno;
}

// A counter sale of the repair `r`'s line, 69,90 € with 21 % VAT, as the workshop hands it.
VentaCobro ventaCobroUnico(const Reparacion &r) {
    VentaCobro venta;
    venta.lineas = {ProcesoFacturaTaller::lineaTpv({true, r.id, "R-0001", "Reparación R-0001"},
                                                   ProcesoFacturaTaller::importes(69.9, true, 21),
                                                   21)};
    venta.total = 69.9;
    return venta;
}

}  // namespace

class TestCobroUnicoTaller : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { qxtest::cerrarDialogos(); }

    void ticketDeCajaYNingunaFacturaMas() {
        EntornoTaller e;
        const Reparacion r = reparacionCobroUnico(e);

        // «Cobrar — Factura» › «Ticket de caja»: the counter takes the line.
        const std::string ticketId = cobrarConTicketDeCaja(e);
        QVERIFY(!ticketId.empty());

        // The ticket is stored.
        const Json tickets = e.filas("tickets");
        QCOMPARE(tickets.size(), 1u);
        QCOMPARE(tickets[0]["total"].get<double>(), 69.9);
        QCOMPARE(tickets[0]["id"].get<std::string>(), ticketId);

        // Reopened, its charge button leads to no second tax record: an invoice sheet,
        // if one opens, is tried to the end.
        DetalleTallerSheet *ficha = abrirFichaCobroUnico(e);
        QVERIFY(ficha);
        QPointer<DetalleTallerSheet> guarda(ficha);
        auto *cobrar = ficha->findChild<QPushButton *>(QStringLiteral("botonCobrar"));
        const QString textoCobrar = cobrar->text();
        cobrar->click();
        DialogDetalleTicket *detalle = nullptr;
        QTRY_VERIFY((detalle = qxtest::dialogoAbierto<DialogDetalleTicket>()) ||
                    qxtest::dialogoAbierto<FacturarTallerSheet>());
        if (QPointer<FacturarTallerSheet> otra = qxtest::dialogoAbierto<FacturarTallerSheet>()) {
            QTRY_VERIFY(otra->botonFactura()->isEnabled());
            otra->botonFactura()->click();
            QTRY_VERIFY(!otra || !otra->isVisible() || !qxtest::textoAviso().isEmpty());
        }
        QCOMPARE(e.filas("documentos").size(), 0u);
        QCOMPARE(e.filas("tickets").size(), 1u);

        // It shows that it is charged, and by which ticket; that ticket's sheet is the way
        // to an invoice.
        QCOMPARE(e.filas("reparaciones")[0].value("ticket_id", Json()), Json(ticketId));
        QCOMPARE(textoCobrar, QStringLiteral("Ver ticket"));
        auto *insignia = guarda->findChild<QLabel *>(QStringLiteral("insigniaFacturado"));
        QVERIFY(insignia);
        QCOMPARE(insignia->text(), QStringLiteral("✓ Cobrado con ticket"));
        QVERIFY(detalle);
        QCOMPARE(detalle->ticket().id, ticketId);
        QTRY_VERIFY(detalle->releido());
        QVERIFY(detalle->botonConvertir()->isVisible());
        QVERIFY(detalle->botonConvertir()->isEnabled());
        detalle->reject();
        QTRY_VERIFY(!qxtest::dialogoAbierto<DialogDetalleTicket>());
        QVERIFY(guarda);
        guarda->reject();
        QCOMPARE(r.id, e.filas("reparaciones")[0]["id"].get<std::string>());
    }

    // Refunded whole («Rectificar ticket» on the ticket the repair shows), the ticket no
    // longer charges the repair: reopened, it offers «Cobrar — Factura» again, and a new
    // ticket charges it. Exactly one charge stands at the end, and the new one is refused
    // a second time.
    void reembolsoLiberaElTrabajo() {
        EntornoTaller e;
        const Reparacion r = reparacionCobroUnico(e);
        const std::string primero = cobrarConTicketDeCaja(e);
        QVERIFY(!primero.empty());

        DetalleTallerSheet *ficha = abrirFichaCobroUnico(e);
        QVERIFY(ficha);
        QPointer<DetalleTallerSheet> guarda(ficha);
        ficha->findChild<QPushButton *>(QStringLiteral("botonCobrar"))->click();
        QPointer<DialogDetalleTicket> detalle;
        QTRY_VERIFY((detalle = qxtest::dialogoAbierto<DialogDetalleTicket>()));
        QTRY_VERIFY(detalle->releido());
        QTRY_VERIFY(detalle->botonRectificar()->isVisible() &&
                    detalle->botonRectificar()->isEnabled());
        detalle->botonRectificar()->click();
        QDialog *confirmar = nullptr;
        QTRY_VERIFY((confirmar = qxtest::dialogoAbierto("DialogoRectificar")));
        QAbstractButton *si = nullptr;
        for (auto *b : confirmar->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Rectificar")) si = b;
        QVERIFY(si);
        si->click();
        QTRY_VERIFY(!detalle);
        QDialog *pdf = nullptr;
        QTRY_VERIFY((pdf = qxtest::dialogoAbierto("DialogoPdf")));
        pdf->reject();
        if (guarda) guarda->reject();
        QTRY_VERIFY(!qxtest::dialogoAbierto<DetalleTallerSheet>());
        QCOMPARE(e.filas("reparaciones")[0].value("ticket_id", Json()), Json());

        // Charged again, by a new ticket.
        const std::string segundo = cobrarConTicketDeCaja(e);
        QVERIFY(!segundo.empty());
        QVERIFY(segundo != primero);
        QCOMPARE(e.filas("reparaciones")[0].value("ticket_id", Json()), Json(segundo));

        // One charge stands: the first ticket rectified by its refund, the second charged.
        int vivos = 0;
        double neto = 0;
        for (const Json &t : e.filas("tickets")) {
            neto += t["total"].get<double>();
            if (t["estado"] == Json("cobrado") && t["total"].get<double>() > 0) ++vivos;
        }
        QCOMPARE(e.filas("tickets").size(), 3u);
        QCOMPARE(vivos, 1);
        QCOMPARE(qRound(neto * 100), 6990);
        QCOMPARE(e.filas("documentos").size(), 0u);

        // And that charge is the only one: a further ticket for it is refused whole.
        Repositorios repos(*e.backend);
        const EntornoCobro entorno = entornoCobroUnico(e, repos);
        const VentaCobro venta = ventaCobroUnico(r);
        ProcesoCobro tercero(entorno, venta);
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(tercero.cobrar(EleccionCobro{})));
        QCOMPARE(e.filas("tickets").size(), 3u);
    }

    // A sheet opened before the counter charged the repair (or on another device) cannot
    // invoice it afterwards, nor hand it to the counter a second time.
    void fichaAntiguaNoCobraDosVeces() {
        EntornoTaller e;
        const Reparacion r = reparacionCobroUnico(e);
        DetalleTallerSheet *ficha = abrirFichaCobroUnico(e);
        QVERIFY(ficha);
        ficha->findChild<QPushButton *>(QStringLiteral("botonCobrar"))->click();
        FacturarTallerSheet *hoja = nullptr;
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto<FacturarTallerSheet>()));
        QTRY_VERIFY(hoja->botonFactura()->isEnabled());
        // Meanwhile the counter charges the repair's line.
        Repositorios repos(*e.backend);
        const EntornoCobro entorno = entornoCobroUnico(e, repos);
        const VentaCobro venta = ventaCobroUnico(r);
        ProcesoCobro primero(entorno, venta);
        QCOMPARE(esperar(primero.cobrar(EleccionCobro{})).fin, ResultadoCobro::Fin::Cobrado);
        // The old sheet's invoice is refused, and says why.
        hoja->botonFactura()->click();
        QTRY_VERIFY(qxtest::textoAviso().contains(QStringLiteral("Convertir a factura")));
        QCOMPARE(e.filas("documentos").size(), 0u);
        // A second ticket for it is refused whole.
        ProcesoCobro segundo(entorno, venta);
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(segundo.cobrar(EleccionCobro{})));
        QCOMPARE(e.filas("tickets").size(), 1u);
        QCOMPARE(e.filas("reparaciones")[0].value("ticket_id", Json()), Json(primero.ticketId()));
        hoja->reject();
        ficha->reject();
    }
};

QTEST_MAIN(TestCobroUnicoTaller)
#include "test_cobro_unico_taller.moc"
