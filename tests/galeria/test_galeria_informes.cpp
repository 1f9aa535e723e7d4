// The gallery of the sales history: the reports hub, the sales menu, the ticket history
// with a ticket's detail, and the closings history with a closing's detail, in the light
// and the dark look.

#include "../features/informes/entorno_informes_app.h"
#include "core/platform/fuentes.h"
#include "core/util/uuid.h"
#include "features/informes/cierres_screen.h"
#include "features/informes/dialog_detalle_cierre.h"
#include "features/informes/dialog_detalle_ticket.h"
#include "features/informes/tickets_screen.h"
#include "shared/repositories/ticket_repository.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/galeria.h"
#include "support/reloj_instalado.h"

#include <QPushButton>
#include <QTest>

using namespace qx;
using qxtest::EntornoInformesApp;

namespace {

bool guardarGaleriaInformes(QWidget *w, const QString &nombre) {
    return qxtest::guardarEnGaleria(qxtest::fotoLegible(w), nombre);
}

void venderGaleria(EntornoInformesApp &e, const char *nombre, double precio, const char *metodo) {
    TicketRepository repo(*e.backend, e.empresa.empresaId);
    TicketRepository::Venta v;
    LineaTicket l;
    l.nombre = nombre;
    l.precio = precio;
    l.cantidad = 2;
    l.observacion = "Sin hielo";
    v.lineas = {l, l};
    v.lineas[1].nombre = "Agua";
    v.lineas[1].observacion.reset();
    v.lineas[1].precio = 1.5;
    v.lineas[1].cantidad = 1;
    v.total = precio * 2 + 1.5;
    v.metodoPago = metodo;
    if (std::string(metodo) == "efectivo") {
        v.efectivoEntregado = 50;
        v.cambio = 50 - v.total;
    }
    qxtest::esperar(repo.crearTicket(std::move(v)));
}

// The question the detail `d` asks before issuing (named `nombre`), as it stands over the
// detail, answered with its button `boton` ("Cancelar" declines).
void preguntaGaleria(EntornoInformesApp &e, DialogDetalleTicket *d, const char *nombre,
                     const QString &boton, const QString &foto) {
    QDialog *p = nullptr;
    QTRY_VERIFY((p = e.dialogoAbierto<QDialog>(nombre)));
    QTest::qWait(50);
    QVERIFY(qxtest::guardarEnGaleria(qxtest::fotoConDialogos(d, {p}), foto));
    for (QPushButton *b : p->findChildren<QPushButton *>())
        if (b->text() == boton) b->click();
    QTRY_VERIFY(!e.dialogoAbierto<QDialog>(nombre));
}

// The ticket of the open detail made an invoice for a client, after the question that names
// both records: its rectifying ticket's PDF closed, the invoice's PDF is taken over the
// history, where it stands (centred over the window, the page behind dimmed) and with its
// page read to the end of its first lines.
void facturaDeTicketGaleria(EntornoInformesApp &e, DialogDetalleTicket *d, const QString &s) {
    const Cliente cliente = e.clienteGuardado();
    d->fijarSelectorCliente(
        [cliente](QWidget *) -> QCoro::Task<std::optional<Cliente>> { co_return cliente; });
    d->botonConvertir()->click();
    preguntaGaleria(e, d, "DialogoConvertirFactura", QStringLiteral("Emitir factura"),
                    QStringLiteral("informes_pregunta_factura") + s);
    QDialog *pdf = nullptr;
    QTRY_VERIFY((pdf = e.dialogoAbierto<QDialog>("DialogoPdf")));
    QPointer<QDialog> primero(pdf);
    pdf->reject();
    QTRY_VERIFY(!primero || !primero->isVisible());
    QTRY_VERIFY((pdf = e.dialogoAbierto<QDialog>("DialogoPdf")) && pdf != primero);
    QTest::qWait(300);  // the page is drawn off the GUI thread
    QVERIFY(qxtest::guardarEnGaleria(qxtest::fotoConDialogos(&e.app->ventana(), {pdf}),
                                     QStringLiteral("informes_factura_de_ticket") + s));
    pdf->reject();
    QTest::qWait(50);
}

}  // namespace

class TestGaleriaInformes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Q_INIT_RESOURCE(quexal_fonts);
        registrarFuentes();
    }

    void galeria_data() { qxtest::filasTemas(); }

    void galeria() {
        QFETCH(bool, oscuro);
        const QString s = qxtest::aplicarTema(oscuro);
        qxtest::RelojInstalado reloj(QDateTime(QDate(2025, 6, 10), QTime(9, 0), Qt::UTC));
        EntornoInformesApp e;
        e.app->sesion().themeMode = oscuro;
        venderGaleria(e, "Menú del día", 12.5, "efectivo");
        venderGaleria(e, "Café con leche", 1.8, "tarjeta");
        venderGaleria(e, "Tostada", 2.4, "transferencia");
        for (int i = 0; i < 3; ++i)
            qxtest::esperar(e.backend->insert(
                "cierres",
                Json{{"id", nuevoUuid()},
                     {"empresa_id", e.empresa.empresaId},
                     {"abierta_en",
                      QStringLiteral("2025-06-0%1T07:00:00.000Z").arg(i + 2).toStdString()},
                     {"cerrada_en",
                      QStringLiteral("2025-06-0%1T16:05:00.000Z").arg(i + 2).toStdString()},
                     {"total_ventas", 250.5 + i * 10},
                     {"num_tickets", 12 + i},
                     {"operador_nombre", "Ana"},
                     {"cierre_nombre", "Luis"},
                     {"totales_por_metodo", Json{{"efectivo", 150.5}, {"tarjeta", 100 + i * 10}}},
                     {"tickets_por_metodo", Json{{"efectivo", 8}, {"tarjeta", 4 + i}}}}));

        e.app->router().go(QString(qx::rutas::kInformes));
        QTest::qWait(100);
        QVERIFY(guardarGaleriaInformes(&e.app->ventana(), QStringLiteral("informes_hub") + s));
        e.app->router().go(QString(qx::rutas::kVentas));
        QTest::qWait(100);
        QVERIFY(guardarGaleriaInformes(&e.app->ventana(), QStringLiteral("informes_ventas") + s));

        e.app->router().go(QString(qx::rutas::kInformesTickets));
        QTRY_VERIFY(e.pantalla<TicketsScreen>());
        auto *t = e.pantalla<TicketsScreen>();
        QTRY_COMPARE(t->tarjetas().size(), size_t(3));
        // The history's amounts in the Spanish form, as the detail's.
        QCOMPARE(qxtest::faltaFormaEspanola(&e.app->ventana()), QString());
        QVERIFY(guardarGaleriaInformes(&e.app->ventana(), QStringLiteral("informes_tickets") + s));
        QTest::mouseClick(t->tarjetas().back(), Qt::LeftButton);
        DialogDetalleTicket *d = nullptr;
        QTRY_VERIFY((d = e.dialogoAbierto<DialogDetalleTicket>("DialogoDetalleTicket")));
        QTRY_VERIFY(d->releido());
        QTest::qWait(100);
        QCOMPARE(qxtest::faltaFormaEspanola(d), QString());
        QVERIFY(guardarGaleriaInformes(d, QStringLiteral("informes_ticket_detalle") + s));
        // The rectification's question, declined.
        d->botonRectificar()->click();
        preguntaGaleria(e, d, "DialogoRectificar", QStringLiteral("Cancelar"),
                        QStringLiteral("informes_pregunta_rectificar") + s);
        facturaDeTicketGaleria(e, d, s);

        e.app->router().go(QString(qx::rutas::kInformesCierres));
        QTRY_VERIFY(e.pantalla<CierresScreen>());
        auto *c = e.pantalla<CierresScreen>();
        QTRY_COMPARE(c->tarjetas().size(), size_t(3));
        QTest::qWait(50);
        QVERIFY(guardarGaleriaInformes(&e.app->ventana(), QStringLiteral("informes_cierres") + s));
        QTest::mouseClick(c->tarjetas().front(), Qt::LeftButton);
        QDialog *dc = nullptr;
        QTRY_VERIFY((dc = e.dialogoAbierto<QDialog>("DialogoDetalleCierre")));
        QTest::qWait(50);
        QVERIFY(guardarGaleriaInformes(dc, QStringLiteral("informes_cierre_detalle") + s));
        dc->reject();
    }
};

QTEST_MAIN(TestGaleriaInformes)
#include "sesion/router/rutas.h"
#include "support/formas_de_dinero.h"
#include "support/textos_que_caben.h"
#include "test_galeria_informes.moc"
