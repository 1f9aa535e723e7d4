// The sales history through the root app on the embedded backend: the reports hub leads
// to the ticket history, a ticket's detail reprints it (with its VeriFactu QR), converts
// it into an invoice (one rectifying ticket, one invoice, the PDFs shown one after the
// other, each centred over the window); the closings history lists a closing whose card reprints it
// through the Z printout and opens its detail; a failed reprint is told.

#include "core/util/uuid.h"
#include "entorno_informes_app.h"
#include "features/informes/cierres_screen.h"
#include "features/informes/dialog_detalle_cierre.h"
#include "features/informes/dialog_detalle_ticket.h"
#include "features/informes/informes_screen.h"
#include "features/informes/tarjeta_cierre.h"
#include "features/informes/ticket_card.h"
#include "features/informes/tickets_screen.h"
#include "shared/repositories/ticket_repository.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/qx_snack.h"
#include "support/reloj_instalado.h"
#include "support/ventana_colocada.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using qx::Json;
using qxtest::EntornoInformesApp;

namespace {

qx::Ticket vender(EntornoInformesApp &e, double precio) {
    qx::TicketRepository repo(*e.backend, e.empresa.empresaId);
    qx::TicketRepository::Venta v;
    qx::LineaTicket l;
    l.nombre = "Menú del día";
    l.precio = precio;
    l.cantidad = 1;
    v.lineas = {l};
    v.total = precio;
    v.metodoPago = "efectivo";
    v.efectivoEntregado = 20;
    v.cambio = 20 - precio;
    return qxtest::esperar(repo.crearTicket(std::move(v)));
}

// An embedded backend whose inserts of tickets fail while `fallarAltas` is set (the
// conditional updates of a ticket still work).
class BackendSinAltas : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    bool fallarAltas = false;
    QCoro::Task<Json> insert(std::string table, Json rows, qx::Returning returning) override {
        if (fallarAltas && table == "tickets")
            throw qx::BackendError(qx::codigos::red, "Fallo de red simulado");
        co_return co_await SqliteBackend::insert(std::move(table), std::move(rows), returning);
    }
};

// How a PDF dialog stands against the program's window, when it stands wrong: it must be
// centred over the window, dim the page behind it once, and show the page at a size that
// reads (most of the window's height). Empty when right.
QString malColocado(QWidget *pdf, QWidget *ventana) {
    const QRect zona = qxtest::rectEnPantalla(ventana);
    const QRect caja = qxtest::rectEnPantalla(pdf);
    const int velos =
        ventana->findChildren<QWidget *>(QStringLiteral("veloDialogo"), Qt::FindDirectChildrenOnly)
            .size();
    if (qAbs(caja.center().x() - zona.center().x()) <= 1 &&
        qAbs(caja.center().y() - zona.center().y()) <= 1 && velos == 1 &&
        caja.height() >= zona.height() * 3 / 4)
        return {};
    return QStringLiteral("diálogo %1,%2 %3×%4 sobre la ventana %5,%6 %7×%8, %9 velos")
        .arg(caja.x())
        .arg(caja.y())
        .arg(caja.width())
        .arg(caja.height())
        .arg(zona.x())
        .arg(zona.y())
        .arg(zona.width())
        .arg(zona.height())
        .arg(velos);
}

QString textoEtiquetas(QWidget *w) {
    QStringList r;
    for (QLabel *l : w->findChildren<QLabel *>()) r << l->text();
    return r.join(QLatin1Char('|'));
}

}  // namespace

class TestFlujoInformes : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

    // The history opened on its only ticket, and that ticket's detail opened and read;
    // null (the test failed) when any step does not come.
    static qx::DialogDetalleTicket *abrirUnicoTicket(EntornoInformesApp &e) {
        e.app->router().go(QString(qx::rutas::kVentasTickets));
        qx::DialogDetalleTicket *d = nullptr;
        [&] {
            qx::TicketsScreen *tickets = nullptr;
            QTRY_VERIFY((tickets = e.pantalla<qx::TicketsScreen>()));
            QTRY_COMPARE(tickets->tarjetas().size(), size_t(1));
            QTest::mouseClick(tickets->tarjetas().front(), Qt::LeftButton);
            QTRY_VERIFY((d = e.dialogoAbierto<qx::DialogDetalleTicket>("DialogoDetalleTicket")));
            QTRY_VERIFY(d->releido());
        }();
        return QTest::currentTestFailed() ? nullptr : d;
    }

private Q_SLOTS:
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2025, 6, 10), QTime(9, 0), Qt::UTC));
    }
    void cleanup() { reloj_.reset(); }

    // The detail of a cash sale shows two more rows (cash handed, change) than a card sale:
    // its actions stay at the same height all the same.
    void accionesALaMismaAltura() {
        QList<int> alturas;
        for (const char *metodo : {"efectivo", "tarjeta"}) {
            EntornoInformesApp e;
            qx::TicketRepository repo(*e.backend, e.empresa.empresaId);
            qx::TicketRepository::Venta v;
            qx::LineaTicket l;
            l.nombre = "Menú del día";
            l.precio = 12.5;
            l.cantidad = 1;
            v.lineas = {l};
            v.total = 12.5;
            v.metodoPago = metodo;
            if (v.metodoPago == "efectivo") {
                v.efectivoEntregado = 20;
                v.cambio = 7.5;
            }
            qxtest::esperar(repo.crearTicket(std::move(v)));
            qx::DialogDetalleTicket *d = abrirUnicoTicket(e);
            QVERIFY(d);
            QTRY_VERIFY(d->botonRectificar()->isVisible());
            alturas << d->botonRectificar()->mapTo(d, QPoint(0, 0)).y();
            d->reject();
        }
        QCOMPARE(alturas.at(0), alturas.at(1));
    }

    void tickets() {
        // The invoice made here is printed with the company's settings: its QR link names
        // the company's tax id, as when printed from the documents screens.
        EntornoInformesApp e;
        qxtest::esperar(
            e.backend->insert("verifactu_sif_config", Json{{"empresa_id", e.empresa.empresaId},
                                                           {"verifactu_activo", true}}));
        qxtest::esperar(e.backend->update(qx::Query("config").eq("empresa_id", e.empresa.empresaId),
                                          Json{{"cif", "B98765430"}}));
        const qx::Ticket vendido = vender(e, 12.5);

        e.app->router().go(QString(qx::rutas::kInformes));
        auto *hub = e.pantalla<qx::InformesScreen>();
        QVERIFY(hub);
        QCOMPARE(hub->cards().size(), 4);  // a bar's: closings, tickets, invoices, quotes
        hub->cards().at(1).onTap();        // "Tickets TPV"
        QTRY_VERIFY(e.pantalla<qx::TicketsScreen>());
        auto *tickets = e.pantalla<qx::TicketsScreen>();
        QCOMPARE(tickets->rutaVolver(), QString(qx::rutas::kInformes));
        QTRY_COMPARE(tickets->tarjetas().size(), size_t(1));

        // The detail re-reads the ticket and offers both actions.
        QTest::mouseClick(tickets->tarjetas().front(), Qt::LeftButton);
        qx::DialogDetalleTicket *d = nullptr;
        QTRY_VERIFY((d = e.dialogoAbierto<qx::DialogDetalleTicket>("DialogoDetalleTicket")));
        QTRY_VERIFY(d->releido());
        QVERIFY(d->botonConvertir()->isVisible());
        QVERIFY(d->botonRectificar()->isVisible());
        QVERIFY(textoEtiquetas(d).contains(QStringLiteral("7,50 €")));  // change

        // Reprint: the receipt goes to the ticket printer with its QR code, marked as a copy.
        d->botonImprimir()->click();
        QTRY_COMPARE(e.impresoras->trabajos.size(), size_t(1));
        if (qxtest::impresion::hayHerramientas()) {
            const QStringList papel = qxtest::impresion::textoPdf(e.impresoras->trabajos[0].datos);
            QVERIFY(papel.contains(QStringLiteral("COPIA")));
            QVERIFY(!papel.contains(QStringLiteral("TICKET RECTIFICATIVO")));
            const QStringList qr = qxtest::impresion::qrDelPdf(e.impresoras->trabajos[0].datos);
            QCOMPARE(qr.size(), 1);
            QVERIFY(qr[0].contains(QStringLiteral("numserie=") +
                                   QString::fromStdString(vendido.numero).replace('/', "%2F")) ||
                    qr[0].contains(QString::fromStdString(vendido.numero)));
        }

        // Conversion into an invoice for a client picked on the spot.
        const qx::Cliente cliente = e.clienteGuardado();
        d->fijarSelectorCliente(
            [cliente](QWidget *) -> QCoro::Task<std::optional<qx::Cliente>> { co_return cliente; });
        // Both records are named before anything is issued; declined, nothing is.
        QStringList preguntas;
        bool aceptar = false;
        d->fijarConfirmacion([&](QWidget *, QString texto) -> QCoro::Task<bool> {
            preguntas << texto;
            co_return aceptar;
        });
        QPointer<qx::DialogDetalleTicket> vivo(d);
        d->botonConvertir()->click();
        QTRY_COMPARE(preguntas.size(), 1);
        QVERIFY2(preguntas[0].contains(QStringLiteral("ticket rectificativo de −12,50 €")) &&
                     preguntas[0].contains(QString::fromStdString(vendido.numero)) &&
                     preguntas[0].contains(QStringLiteral("factura de 12,50 € a nombre de "
                                                          "Talleres Ruiz (B12345674)")),
                 qPrintable(preguntas[0]));
        QTest::qWait(50);
        QVERIFY(vivo && vivo->isVisible());
        QCOMPARE(e.backend->seleccionar(qx::Query("documentos").eq("tipo", "factura")).size(), 0u);
        aceptar = true;
        d->botonConvertir()->click();
        QTRY_VERIFY(!vivo);
        QWidget *pdf = nullptr;
        QTRY_VERIFY((pdf = e.dialogoAbierto<QDialog>("DialogoPdf")));
        QCOMPARE(pdf->findChild<QLabel *>(QStringLiteral("subtitulo"))->text(),
                 QStringLiteral("Ticket rectificativo"));
        QTRY_COMPARE(malColocado(pdf, &e.app->ventana()), QString());
        QPointer<QWidget> primero(pdf);
        pdf->findChild<QToolButton *>(QStringLiteral("cerrar"))->click();
        QTRY_VERIFY(!primero || !primero->isVisible());
        QTRY_VERIFY((pdf = e.dialogoAbierto<QDialog>("DialogoPdf")));
        QCOMPARE(pdf->findChild<QLabel *>(QStringLiteral("subtitulo"))->text(),
                 QStringLiteral("Factura"));
        QTRY_COMPARE(malColocado(pdf, &e.app->ventana()), QString());
        pdf->findChild<QToolButton *>(QStringLiteral("guardarPdf"))->click();
        QTRY_VERIFY(!e.compartir->ultimo.isEmpty());
        if (qxtest::impresion::hayHerramientas()) {
            const QStringList qr = qxtest::impresion::qrDelPdf(e.compartir->ultimo);
            QCOMPARE(qr.size(), 1);
            QVERIFY2(qr[0].contains(QStringLiteral("/wlpl/TIKE-CONT/ValidarQR?nif=B98765430&")),
                     qPrintable(qr[0]));
        }
        pdf->findChild<QToolButton *>(QStringLiteral("cerrar"))->click();

        const Json facturas = e.backend->seleccionar(
            qx::Query("documentos").eq("empresa_id", e.empresa.empresaId).eq("tipo", "factura"));
        QCOMPARE(facturas.size(), 1u);
        const Json original =
            e.backend->seleccionar(qx::Query("tickets").eq("id", vendido.id)).at(0);
        QVERIFY(original["estado"] == Json("rectificado"));
        QVERIFY(original["factura_id"] == facturas[0]["id"]);
        // The list reloaded: the rectified ticket and its rectifying ticket.
        QTRY_COMPARE(tickets->tarjetas().size(), size_t(2));

        // The rectified ticket's detail offers no action any more.
        for (qx::TicketCard *t : tickets->tarjetas())
            if (t->ticket().id == vendido.id) QTest::mouseClick(t, Qt::LeftButton);
        QTRY_VERIFY((d = e.dialogoAbierto<qx::DialogDetalleTicket>("DialogoDetalleTicket")));
        QTRY_VERIFY(d->releido());
        QVERIFY(!d->botonConvertir()->isVisible());
        QVERIFY(!d->botonRectificar()->isVisible());
        d->reject();
    }

    // Rectifying from the sheet: the rectifying ticket's PDF is shown, and its reprint
    // from the history reads "Abono" (also without VeriFactu).
    void rectificar() {
        EntornoInformesApp e;
        const qx::Ticket vendido = vender(e, 12.5);
        e.app->router().go(QString(qx::rutas::kVentasTickets));
        QTRY_VERIFY(e.pantalla<qx::TicketsScreen>());
        auto *tickets = e.pantalla<qx::TicketsScreen>();
        QCOMPARE(tickets->rutaVolver(), QString(qx::rutas::kVentas));
        QTRY_COMPARE(tickets->tarjetas().size(), size_t(1));
        QTest::mouseClick(tickets->tarjetas().front(), Qt::LeftButton);
        qx::DialogDetalleTicket *d = nullptr;
        QTRY_VERIFY((d = e.dialogoAbierto<qx::DialogDetalleTicket>("DialogoDetalleTicket")));
        QTRY_VERIFY(d->releido());
        QString pregunta;
        d->fijarConfirmacion([&pregunta](QWidget *, QString texto) -> QCoro::Task<bool> {
            pregunta = texto;
            co_return true;
        });
        QPointer<qx::DialogDetalleTicket> vivo(d);
        d->botonRectificar()->click();
        QTRY_VERIFY(!vivo);
        QVERIFY(
            pregunta.startsWith(QStringLiteral("Se generará un ticket rectificativo de −12,50 €")));
        QWidget *pdf = nullptr;
        QTRY_VERIFY((pdf = e.dialogoAbierto<QDialog>("DialogoPdf")));
        QCOMPARE(pdf->findChild<QLabel *>(QStringLiteral("subtitulo"))->text(),
                 QStringLiteral("Ticket rectificativo"));
        pdf->findChild<QToolButton *>(QStringLiteral("cerrar"))->click();
        QTRY_COMPARE(tickets->tarjetas().size(), size_t(2));

        qx::TicketCard *rect = nullptr;
        for (qx::TicketCard *t : tickets->tarjetas())
            if (t->ticket().total < 0) rect = t;
        QVERIFY(rect);
        QTest::mouseClick(rect, Qt::LeftButton);
        QTRY_VERIFY((d = e.dialogoAbierto<qx::DialogDetalleTicket>("DialogoDetalleTicket")));
        QTRY_VERIFY(d->releido());
        QVERIFY(!d->botonRectificar()->isVisible());
        d->botonImprimir()->click();
        QTRY_COMPARE(e.impresoras->trabajos.size(), size_t(1));
        if (qxtest::impresion::hayHerramientas()) {
            // A copy of a rectifying ticket: it says both, and names the ticket it rectifies
            // with its date.
            const QStringList papel = qxtest::impresion::textoPdf(e.impresoras->trabajos[0].datos);
            const QString todo = papel.join(QLatin1Char(' '));
            QVERIFY(todo.contains(QStringLiteral("Abono")));
            QVERIFY2(papel.contains(QStringLiteral("COPIA")), qPrintable(todo));
            QVERIFY(papel.contains(QStringLiteral("TICKET RECTIFICATIVO")));
            QVERIFY2(todo.contains(QStringLiteral("Rectifica al ticket ") +
                                   QString::fromStdString(vendido.numero) +
                                   QStringLiteral(" del ") +
                                   qx::TicketPrinter::fechaHora(vendido.fechaHora)),
                     qPrintable(todo));
        }
        d->reject();
        const Json filas =
            e.backend->seleccionar(qx::Query("tickets").eq("ticket_rectificado_id", vendido.id));
        QCOMPARE(filas.size(), 1u);
    }

    // The detail is a popup; its own confirmation and client picker are answered with
    // the mouse without closing it: cancelled, the detail stays open; confirmed, the
    // ticket is rectified.
    void dialogosDelDetalleConElRaton() {
        EntornoInformesApp e;
        const qx::Ticket vendido = vender(e, 12.5);
        qx::DialogDetalleTicket *d = abrirUnicoTicket(e);
        QVERIFY(d);
        QPointer<qx::DialogDetalleTicket> vivo(d);
        auto botonDe = [](QWidget *w, const QString &texto) -> QPushButton * {
            for (QPushButton *b : w->findChildren<QPushButton *>())
                if (b->text() == texto) return b;
            return nullptr;
        };

        // The client picker closed with its own button: the detail stays.
        QTest::mouseClick(d->botonConvertir(), Qt::LeftButton);
        QDialog *selector = nullptr;
        QTRY_VERIFY((selector = e.dialogoAbierto<QDialog>("DialogoSelectorCliente")));
        // As a user sees it: shown, and taken as the active window, before the click.
        QTest::qWait(20);
        QPointer<QDialog> selectorVivo(selector);
        QTest::mouseClick(botonDe(selector, QStringLiteral("✕")), Qt::LeftButton);
        QTRY_VERIFY(!selectorVivo || !selectorVivo->isVisible());
        QTest::qWait(20);
        QVERIFY(vivo && vivo->isVisible());

        // The confirmation cancelled: the detail stays, nothing is written.
        QTest::mouseClick(d->botonRectificar(), Qt::LeftButton);
        QDialog *c = nullptr;
        QTRY_VERIFY((c = e.dialogoAbierto<QDialog>("DialogoRectificar")));
        QTest::qWait(20);
        QPointer<QDialog> cVivo(c);
        QTest::mouseClick(botonDe(c, QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!cVivo || !cVivo->isVisible());
        QTest::qWait(20);
        QVERIFY(vivo && vivo->isVisible());
        QCOMPARE(e.backend->seleccionar(qx::Query("tickets")).size(), 1u);

        // Confirmed: the rectifying ticket is made and its PDF shown.
        QTest::mouseClick(d->botonRectificar(), Qt::LeftButton);
        QTRY_VERIFY((c = e.dialogoAbierto<QDialog>("DialogoRectificar")));
        QTest::mouseClick(botonDe(c, QStringLiteral("Rectificar")), Qt::LeftButton);
        QTRY_VERIFY(!vivo);
        QWidget *pdf = nullptr;
        QTRY_VERIFY((pdf = e.dialogoAbierto<QDialog>("DialogoPdf")));
        pdf->findChild<QToolButton *>(QStringLiteral("cerrar"))->click();
        const Json original =
            e.backend->seleccionar(qx::Query("tickets").eq("id", vendido.id)).at(0);
        QVERIFY(original["estado"] == Json("rectificado"));
        QCOMPARE(
            e.backend->seleccionar(qx::Query("tickets").eq("ticket_rectificado_id", vendido.id))
                .size(),
            1u);
    }

    // The client list fails after it showed a client: only the error is listed, and
    // clicking it starts nothing.
    void selectorConErrorNoEligeNada() {
        EntornoInformesApp e;
        const qx::Ticket vendido = vender(e, 12.5);
        qxtest::esperar(e.backend->insert("clientes", Json{{"id", qx::nuevoUuid()},
                                                           {"empresa_id", e.empresa.empresaId},
                                                           {"nombre", "Talleres Ruiz"}}));
        qx::DialogDetalleTicket *d = abrirUnicoTicket(e);
        QVERIFY(d);
        QTest::mouseClick(d->botonConvertir(), Qt::LeftButton);
        QDialog *selector = nullptr;
        QTRY_VERIFY((selector = e.dialogoAbierto<QDialog>("DialogoSelectorCliente")));
        auto *lista = selector->findChild<QListWidget *>(QStringLiteral("clientes"));
        QTRY_COMPARE(lista->count(), 1);
        QVERIFY(lista->item(0)->text().startsWith(QStringLiteral("Talleres Ruiz")));

        // A row the list cannot read makes the stream fail.
        qxtest::esperar(e.backend->insert("clientes", Json{{"id", qx::nuevoUuid()},
                                                           {"empresa_id", e.empresa.empresaId},
                                                           {"nombre", "Roto"},
                                                           {"custom_fields", "no es un objeto"}}));
        QTRY_VERIFY(lista->count() == 1 && lista->item(0)->text().startsWith("Error: "));
        QVERIFY(!(lista->item(0)->flags() & Qt::ItemIsSelectable));
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                          lista->visualItemRect(lista->item(0)).center());
        QTest::qWait(50);
        QVERIFY(selector->isVisible());
        QVERIFY(
            e.backend->seleccionar(qx::Query("documentos").eq("empresa_id", e.empresa.empresaId))
                .empty());
        const Json original =
            e.backend->seleccionar(qx::Query("tickets").eq("id", vendido.id)).at(0);
        QVERIFY(original["estado"] == Json("cobrado"));
        selector->reject();
        d->reject();
    }

    // The rectifying ticket cannot be stored: the ticket is charged again (not left
    // "Rectificado" with nothing behind it) and may be rectified later.
    void rectificacionFallidaDevuelveElTicket() {
        BackendSinAltas b(qxtest::opcionesEnMemoria());
        const qx::EmpresaCreada empresa =
            qx::crearEmpresa(b, "ana@bar.es", "secreto123", "Bar Ana");
        qx::TicketRepository repo(b, empresa.empresaId);
        qx::TicketRepository::Venta v;
        qx::LineaTicket l;
        l.nombre = "Menú del día";
        l.precio = 12.5;
        l.cantidad = 1;
        v.lineas = {l};
        v.total = 12.5;
        v.metodoPago = "efectivo";
        const qx::Ticket vendido = qxtest::esperar(repo.crearTicket(std::move(v)));
        b.fallarAltas = true;
        bool fallo = false;
        try {
            qxtest::esperar(repo.crearTicketRectificativo(std::string("prueba"), vendido));
        } catch (const std::exception &) {
            fallo = true;
        }
        QVERIFY(fallo);
        b.fallarAltas = false;
        Json original = b.seleccionar(qx::Query("tickets").eq("id", vendido.id)).at(0);
        QVERIFY(original["estado"] == Json("cobrado"));
        QVERIFY(original["rectificacion_id"].is_null());
        const qx::Ticket r =
            qxtest::esperar(repo.crearTicketRectificativo(std::string("prueba"), vendido));
        QCOMPARE(r.total, -12.5);
        original = b.seleccionar(qx::Query("tickets").eq("id", vendido.id)).at(0);
        QVERIFY(original["estado"] == Json("rectificado"));
        QVERIFY(original["rectificacion_id"] == Json(r.id));
    }

    // "Guardar PDF" in the detail (no printer asked): the notice names the file written,
    // under the receipts' file name, and its action opens that file's folder.
    void guardarPdfDiceDondeYAbreLaCarpeta() {
        EntornoInformesApp e;
        const qx::Ticket vendido = vender(e, 12.5);
        QStringList abiertas;
        const qx::AbridorCarpetas antes = qx::instalarAbridorCarpetas([&](const QString &c) {
            abiertas << c;
            return true;
        });
        qx::DialogDetalleTicket *d = abrirUnicoTicket(e);
        QVERIFY(d);
        QTest::mouseClick(d->botonGuardarPdf(), Qt::LeftButton);
        const QString nombre = qx::TicketPrinter::nombreArchivo(vendido.numero);
        QTRY_COMPARE(e.compartir->nombres, QStringList{nombre});
        QPushButton *accion = nullptr;
        QTRY_VERIFY((accion = d->findChild<QPushButton *>(QLatin1String(qx::snack::nombreAccion))));
        QVERIFY(textoEtiquetas(d).contains(QStringLiteral("PDF guardado en ") +
                                           QDir::toNativeSeparators("/compartidos/" + nombre)));
        QTest::mouseClick(accion, Qt::LeftButton);
        QCOMPARE(abiertas, QStringList{QStringLiteral("/compartidos")});
        qx::instalarAbridorCarpetas(antes);
        d->reject();
    }

    // The rectification from the sheet stops after its rectifying ticket is stored and
    // before the stock goes back: the sheet tells the error and offers the rectification
    // again; the retry finishes it (the stock back once, the sheet closed with its PDF).
    void rectificacionATerminarDesdeLaFicha() {
        EntornoInformesApp e;
        const std::string cafe = qx::nuevoUuid();
        qxtest::esperar(e.backend->insert("productos", Json{{"id", cafe},
                                                            {"empresa_id", e.empresa.empresaId},
                                                            {"nombre", "Café"},
                                                            {"precio", 1.5},
                                                            {"control_stock", true},
                                                            {"stock_actual", 10}}));
        qx::TicketRepository repo(*e.backend, e.empresa.empresaId);
        qx::TicketRepository::Venta v;
        qx::LineaTicket l;
        l.productoId = cafe;
        l.nombre = "Café";
        l.precio = 1.5;
        l.cantidad = 2;
        v.lineas = {l};
        v.total = 3;
        const qx::Ticket vendido = qxtest::esperar(repo.crearTicket(std::move(v)));
        auto stock = [&] {
            return e.backend->seleccionar(qx::Query("productos").eq("id", cafe))
                .at(0)["stock_actual"]
                .get<double>();
        };
        QCOMPARE(stock(), 8.0);

        qx::DialogDetalleTicket *d = abrirUnicoTicket(e);
        QVERIFY(d);
        d->fijarConfirmacion([](QWidget *, QString) -> QCoro::Task<bool> { co_return true; });
        QPointer<qx::DialogDetalleTicket> vivo(d);

        e.backend->fallos().fallarSiguientes("mover_stock", 1);
        d->botonRectificar()->click();
        QTRY_VERIFY(textoEtiquetas(d).contains(QStringLiteral("Error: ")));
        QTRY_VERIFY(d->botonRectificar()->isVisible() && d->botonRectificar()->isEnabled());
        QVERIFY(vivo);
        QCOMPARE(stock(), 8.0);

        d->botonRectificar()->click();
        QTRY_VERIFY(!vivo);
        QWidget *pdf = nullptr;
        QTRY_VERIFY((pdf = e.dialogoAbierto<QDialog>("DialogoPdf")));
        pdf->findChild<QToolButton *>(QStringLiteral("cerrar"))->click();
        QCOMPARE(stock(), 10.0);
        QCOMPARE(
            e.backend->seleccionar(qx::Query("tickets").eq("ticket_rectificado_id", vendido.id))
                .size(),
            1u);
        QCOMPARE(e.backend->seleccionar(qx::Query("stock_movimientos").eq("tipo", "rectificativa"))
                     .size(),
                 1u);
    }

    // A period chosen while the load of the one before is still on its way: the list
    // shows the tickets of the latest choice, never the older answer arriving later.
    void cargasSolapadas() {
        EntornoInformesApp e;
        const qx::Ticket junio = vender(e, 12.5);
        const qx::Ticket mayo = vender(e, 3);
        qxtest::esperar(e.backend->update(qx::Query("tickets").eq("id", mayo.id),
                                          Json{{"fecha_hora", "2025-05-15T10:00:00.000Z"}}));
        e.app->router().go(QString(qx::rutas::kInformesTickets));
        QTRY_VERIFY(e.pantalla<qx::TicketsScreen>());
        auto *tickets = e.pantalla<qx::TicketsScreen>();
        QTRY_COMPARE(tickets->tarjetas().size(), size_t(1));

        e.backend->pausaRpcMs["pagina_tickets"] = 400;
        tickets->filtroPeriodo()->chipMes(5)->click();  // slow answer
        e.backend->pausaRpcMs["pagina_tickets"] = 0;
        tickets->filtroPeriodo()->chipMes(6)->click();  // quick answer
        QTRY_VERIFY(!tickets->cargando());
        QTest::qWait(600);  // the older answer has arrived meanwhile
        QCOMPARE(tickets->tickets().size(), size_t(1));
        QCOMPARE(tickets->tickets()[0].id, junio.id);
        QVERIFY(!tickets->cargando());
    }

    void cierres() {
        EntornoInformesApp e;
        qxtest::esperar(e.backend->insert(
            "cierres", Json{{"id", qx::nuevoUuid()},
                            {"empresa_id", e.empresa.empresaId},
                            {"abierta_en", "2025-06-09T07:00:00.000Z"},
                            {"cerrada_en", "2025-06-09T16:05:00.000Z"},
                            {"total_ventas", 250.5},
                            {"num_tickets", 12},
                            {"operador_nombre", "Ana"},
                            {"cierre_nombre", "Luis"},
                            {"totales_por_metodo", Json{{"efectivo", 150.5}, {"tarjeta", 100}}},
                            {"tickets_por_metodo", Json{{"efectivo", 8}, {"tarjeta", 4}}}}));
        e.app->router().go(QString(qx::rutas::kInformes));
        auto *hub = e.pantalla<qx::InformesScreen>();
        QVERIFY(hub);
        hub->cards().at(0).onTap();  // "Cierres"
        QTRY_VERIFY(e.pantalla<qx::CierresScreen>());
        auto *s = e.pantalla<qx::CierresScreen>();
        QTRY_COMPARE(s->tarjetas().size(), size_t(1));
        qx::TarjetaCierre *t = s->tarjetas().front();
        QCOMPARE(t->chips(),
                 (QStringList{QStringLiteral("250,50\u00A0€"), QStringLiteral("12 tickets"),
                              QStringLiteral("9h 5min"), QStringLiteral("Efectivo: 150,50\u00A0€"),
                              QStringLiteral("Tarjeta: 100,00\u00A0€")}));

        t->botonImprimir()->click();
        QTRY_COMPARE(e.cierres->impresos.size(), size_t(1));
        QCOMPARE(e.cierres->impresos[0].totalVentas, 250.5);

        // A failed reprint is told.
        e.cierres->fallar = true;
        t->botonImprimir()->click();
        QTRY_COMPARE(e.cierres->impresos.size(), size_t(2));
        QTRY_VERIFY(textoEtiquetas(&e.app->ventana())
                        .contains(QStringLiteral("Error al imprimir: Impresora desconectada")));

        QTest::mouseClick(t, Qt::LeftButton);
        QDialog *d = nullptr;
        QTRY_VERIFY((d = e.dialogoAbierto<QDialog>("DialogoDetalleCierre")));
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("fila_Duración"))->text(),
                 QStringLiteral("9h 5min"));
        QVERIFY(d->findChild<QWidget *>(QStringLiteral("bloque_efectivo")));
        QVERIFY(d->findChild<QWidget *>(QStringLiteral("bloque_tarjeta")));
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("bloque_transferencia")));
        d->findChild<QPushButton *>(QStringLiteral("cerrar"))->click();

        // The chosen period chips: the kind in the accent, the month in green, the quarter
        // in violet, each as the main button of that colour is filled.
        qx::FiltroPeriodoWidget *f = s->filtroPeriodo();
        const auto relleno = [](QAbstractButton *chip) {
            return chip->grab().toImage().pixelColor(3, chip->height() / 2).name();
        };
        QCOMPARE(relleno(f->chipTipo(qx::TipoPeriodo::porMes)), QStringLiteral("#e8533a"));
        QCOMPARE(relleno(f->chipMes(f->filtro().mes())), QStringLiteral("#1a916e"));
        f->chipTipo(qx::TipoPeriodo::porTrimestre)->click();
        QAbstractButton *trimestre = f->chipTrimestre(f->filtro().trimestre());
        QVERIFY(trimestre->isChecked());
        QCOMPARE(relleno(trimestre), qx::rellenoBajoBlanco(QColor(0x7864C8)).name());
        QTRY_COMPARE(s->tarjetas().size(), size_t(1));
    }
};

QTEST_MAIN(TestFlujoInformes)
#include "sesion/router/rutas.h"
#include "test_flujo_informes.moc"
