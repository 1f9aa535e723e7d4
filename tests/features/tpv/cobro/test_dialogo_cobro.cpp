// The payment dialog driven as the assistant does: the cash typed on the keypad and on
// the physical keyboard with its change, a card sale, the ticket series (one, or a choice
// of several), a failed ticket and its retry (one ticket in the end), the preview closing
// before the drawer opens, and the charge through the program's own composition.

#include "features/tpv/cobro/dialog_cobro.h"

#include "app/quexal_app.h"
#include "core/platform/fuentes.h"
#include "features/caja/entorno_caja.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/repositories/banco.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/teclados.h"
#include "support/dialogo_abierto.h"
#include "support/reloj_instalado.h"
#include "support/ventana_colocada.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace qxtest::impresion;
using qx::Json;
using qxtest::esperar;

namespace {

// Builds one sale line. The name is "Tostada" whatever the id, so id, price and quantity are what
// tell two lines apart.
qx::LineaTPV lineaTpv(std::string id, double precio, double cantidad) {
    qx::LineaTPV l;
    l.id = std::move(id);
    l.nombre = "Tostada";
    l.precio = precio;
    l.cantidad = cantidad;
    return l;
}

// A company with recording printers; the dialog opens over `ventana`.
struct Mostrador {
    // Declared before `repos`, which is built on its backend; members are destroyed in reverse
    // order, so the repositories go before the store they use.
    qxtest::Banco b{true};
    qx::Repositorios repos{b.backend};
    // The recorders are shared with the services made in `entorno()`, so a test can read here what
    // the dialog sent out, even after it has closed.
    std::shared_ptr<ImpresorasGrabadas> impresoras = std::make_shared<ImpresorasGrabadas>();
    std::shared_ptr<DialogGrabado> dialogo = std::make_shared<DialogGrabado>();
    std::shared_ptr<CompartirGrabado> compartir = std::make_shared<CompartirGrabado>();
    // Read through a lambda each time it is asked for, so a test may change it after building the
    // counter and before opening the dialog.
    qx::TenantConfig config;
    std::unique_ptr<QWidget> ventana = std::make_unique<QWidget>();

    Mostrador() {
        // The installed printer and `config.impresoraNombre` below carry the same name; change
        // them together.
        impresoras->instaladas = {qx::ImpresoraSistema{QStringLiteral("TM-T20"), true}};
        config.cif = "B98765430";
        config.impresoraTipo = "termica";
        config.impresoraNombre = "TM-T20";
        config.tpvCajon = true;
        ventana->resize(900, 700);
        ventana->show();
    }
    // The body runs before the members are destroyed, so the dialogs are dealt with while their
    // window and repositories still exist. This also covers a test that a failed QVERIFY left
    // early with its dialog open.
    ~Mostrador() { qxtest::borrarDialogos(); }

    // The environment holds a plain pointer to `repos` and a lambda over `this`, so the Mostrador
    // must outlive the dialog. Each call makes a new printer and drawer service over the same
    // recorders.
    qx::EntornoCobro entorno() {
        qx::EntornoCobro e;
        e.repositorios = &repos;
        e.empresaId = b.empresa;
        e.config = [this] { return config; };
        qx::TicketPrinter::Entorno ep;
        ep.impresoras = impresoras;
        ep.dialogo = dialogo;
        ep.compartir = compartir;
        e.impresora = std::make_shared<qx::TicketPrinter>(ep);
        // Drawer and receipt go to the same recorder, so `trabajos` keeps both in the order they
        // were sent; the check that the receipt comes first depends on it.
        e.cajon = std::make_shared<qx::CajonService>(impresoras);
        e.compartir = compartir;
        return e;
    }

    // The second line's price is worked out so that the lines add up to the total: 3 × 1.50 =
    // 4.50, and 12.35 − 4.50 = 7.85. A total under 4.50 would give a negative price.
    qx::VentaCobro venta(double total = 12.35, bool imprimir = true) {
        qx::VentaCobro v;
        v.lineas = {lineaTpv("cafe", 1.5, 3), lineaTpv("tostada", total - 4.5, 1)};
        v.total = total;
        v.impresoraActiva = imprimir;
        return v;
    }

    // Counts the raw jobs whose bytes are exactly the drawer pulse; a receipt is recorded as a job
    // that is not raw and does not count.
    int pulsos() const {
        int n = 0;
        for (const auto &t : impresoras->trabajos)
            if (t.crudo && t.datos == qx::CajonService::pulso()) ++n;
        return n;
    }
    // Reads the stored rows at the moment of the call, so the checks are on what was saved and not
    // on what the dialog believes.
    Json tickets() { return b.filas("tickets"); }
};

// Finds a child by object name and type. A missing one ends the whole run through qFatal, since
// QVERIFY cannot return from a function that gives back a value; callers may therefore use the
// pointer unchecked.
template <typename T> T *hijoCobro(QWidget *w, const QString &nombre) {
    T *h = w->findChild<T *>(nombre);
    if (!h) qFatal("no hay %s", qPrintable(nombre));
    return h;
}

// The button must be enabled first: click() on a disabled one does nothing, and the test would
// show it much later as a wait that ran out. A failed check returns from this helper, not from the
// test that called it.
void pulsarCobro(QWidget *d, const QString &nombre) {
    QAbstractButton *b = hijoCobro<QAbstractButton>(d, nombre);
    QVERIFY2(b->isEnabled(), qPrintable(nombre));
    b->click();
}

// A series as the dialog receives it, for tickets unless the caller changes `tipoDoc`. `siguiente`
// is the number the next ticket takes: 7 with prefix BAR gives BAR2025/0007.
qx::SerieFact serieCobro(const std::string &id, const std::string &prefijo,
                         std::int64_t siguiente) {
    qx::SerieFact s;
    s.id = id;
    s.nombre = "Serie " + prefijo;
    s.prefijo = prefijo;
    s.tipoDoc = "ticket";
    s.siguienteNumero = siguiente;
    return s;
}

}  // namespace

// Each test builds its own store, printers and window on the stack, so the order of the tests does
// not matter. The usual path is to open the charge, which returns a pending result, wait for the
// dialog, press its buttons, collect the result with `esperar` and then look at the stored tickets
// and the recorded print jobs.
class TestDialogoCobro : public QObject {
    Q_OBJECT

private:
    // Optional so that the clock can be put in place before a test and taken away after it,
    // without living as long as the test object.
    std::optional<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void initTestCase() {
        qx::registrarFuentes();
        qx::QXTheme::light().aplicar();
    }
    // QtTest calls this before each test and each data row. The fixed date supplies the 2025 in
    // the expected numbers, so the checks hold in any year.
    void init() { reloj_.emplace(QDateTime(QDate(2025, 6, 2), QTime(10, 0), Qt::UTC)); }
    // Called after a failed test too, so the fixed clock does not reach the next one.
    void cleanup() { reloj_.reset(); }

    // The cash box as keys are pressed, on screen and on the keyboard.
    void tecladoDelEfectivo_data() {
        QTest::addColumn<QStringList>("teclas");
        QTest::addColumn<QString>("caja");
        QTest::addColumn<bool>("conCambio");
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<bool>("confirmable");
        // 20.00 − 12.35 = 7.65 of change.
        QTest::newRow("20,00 sobre 12,35")
            << QStringList{"2", "0", ",", "0", "0"} << "20,00 €" << true << "7,65 €" << true;
        // A leading comma becomes "0,", two fives make 0,55 and the third is dropped. 0.55 does
        // not cover 12.35, so there is no change and no confirming.
        QTest::newRow("el tercer decimal no entra")
            << QStringList{",", "5", "5", "5"} << "0,55 €" << false << "" << false;
        // The box goes 1, 15, "15,", stays there on the second comma, then "15,5" and back to
        // "15,". The trailing comma is shown but the amount counts as 15: 15.00 − 12.35 = 2.65.
        QTest::newRow("segunda coma ignorada y borrado")
            << QStringList{"1", "5", ",", ",", "5", "⌫"} << "15, €" << true << "2,65 €" << true;
        QTest::newRow("10 no cubre 12,35")
            << QStringList{"1", "0"} << "10 €" << false << "" << false;
        // With nothing typed the box shows its prompt and the sale can still be confirmed, unlike
        // an amount that falls short.
        QTest::newRow("vacío: el importe exacto")
            << QStringList{} << "Efectivo entregado" << false << "" << true;
    }
    void tecladoDelEfectivo() {
        QFETCH(QStringList, teclas);
        QFETCH(QString, caja);
        QFETCH(bool, conCambio);
        QFETCH(QString, cambio);
        QFETCH(bool, confirmable);
        Mostrador m;
        // No series are passed here; the dialog must work without any. The result stays pending
        // until the dialog is closed.
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), m.venta(), {});
        qx::DialogCobro *d = nullptr;
        // The assignment sits inside the retried condition, so `d` is set as soon as the dialog is
        // found while the event loop keeps running.
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        auto *teclado = hijoCobro<qx::TecladoNumerico>(d, QStringLiteral("teclado_cobro"));
        QVERIFY(teclado->isVisible());
        bool fisico = false;
        // The first key is clicked on screen and the second typed, and so on: for "20,00" the 2,
        // the comma and the last 0 are clicked, the other two typed. Both routes must feed the
        // same box.
        for (const QString &k : teclas) {
            // Keys alternate between the on-screen keypad and the keyboard.
            if (fisico) {
                // Qt's digit key codes are consecutive, so "5" gives Key_0 + 5 = Key_5. The comma
                // is sent as the full stop key, which must act as the decimal comma. Any other
                // symbol would turn into 0 through toInt(), so a new key needs its own case.
                const int codigo = k == "⌫"   ? Qt::Key_Backspace
                                   : k == "," ? Qt::Key_Period
                                              : Qt::Key_0 + k.toInt();
                QTest::keyClick(teclado, Qt::Key(codigo));
            } else {
                // On-screen keys are found by object name, the digits as "tecla_" plus the digit;
                // a symbol with no such key stops the run in `hijoCobro`.
                const QString nombre = k == "⌫"   ? QStringLiteral("tecla_borrar")
                                       : k == "," ? QStringLiteral("tecla_coma")
                                                  : QStringLiteral("tecla_") + k;
                QTest::mouseClick(hijoCobro<QWidget>(teclado, nombre), Qt::LeftButton);
            }
            fisico = !fisico;
        }
        // The box shows the text as typed, without filling in decimals: "10 €" and "15, €", not
        // "10,00 €".
        QCOMPARE(hijoCobro<QLabel>(d, QStringLiteral("caja_efectivo"))->text(), caja);
        QCOMPARE(hijoCobro<QWidget>(d, QStringLiteral("fila_cambio"))->isVisible(), conCambio);
        // The amount is compared just when its row is shown; the rows without change leave the
        // expected text empty.
        if (conCambio)
            QCOMPARE(hijoCobro<QLabel>(d, QStringLiteral("importe_cambio"))->text(), cambio);
        // Cash below the total says why it cannot be confirmed.
        QCOMPARE(hijoCobro<QWidget>(d, QStringLiteral("aviso_efectivo"))->isVisible(),
                 !teclas.isEmpty() && !conCambio);
        // Confirming is allowed in two cases: nothing typed, or an amount that covers the total.
        QCOMPARE(hijoCobro<QPushButton>(d, QStringLiteral("btn_confirmar"))->isEnabled(),
                 confirmable);
        // The pending result finishes when the dialog does, so it has to be closed before waiting
        // for it.
        pulsarCobro(d, QStringLiteral("btn_cancelar"));
        QCOMPARE(esperar(std::move(t)).fin, qx::ResultadoCobro::Fin::Cancelado);
        QVERIFY(m.tickets().empty());
    }

    // A cash sale with change: the ticket holds the cash and change, the receipt prints,
    // then the drawer opens. With the box empty the exact total is the cash handed.
    void ventaEnEfectivo_data() {
        QTest::addColumn<QStringList>("teclas");
        QTest::addColumn<double>("entregado");
        QTest::addColumn<double>("cambio");
        QTest::newRow("con cambio") << QStringList{"2", "0"} << 20.0 << 7.65;
        // Nothing is typed, yet the ticket must store 12.35 as the cash handed over and 0 as
        // change, not an empty amount.
        QTest::newRow("importe exacto") << QStringList{} << 12.35 << 0.0;
    }
    void ventaEnEfectivo() {
        QFETCH(QStringList, teclas);
        QFETCH(double, entregado);
        QFETCH(double, cambio);
        Mostrador m;
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), m.venta(), {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        // Cash is the method the dialog opens on, so the test presses no method button.
        QCOMPARE(d->metodo(), std::string("efectivo"));
        // Goes straight to the dialog's key handler; the two keyboards have their own test above.
        for (const QString &k : teclas) d->presionarTecla(k);
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        const qx::ResultadoCobro r = esperar(std::move(t));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        // Retried, not read once, so the test does not depend on the pulse being recorded before
        // the result arrives.
        QTRY_COMPARE(m.pulsos(), 1);
        QVERIFY(!m.impresoras->trabajos.front().crudo);  // the receipt first
        const Json tickets = m.tickets();
        QCOMPARE(tickets.size(), 1u);
        QCOMPARE(tickets.at(0)["metodo_pago"], Json("efectivo"));
        QCOMPARE(tickets.at(0)["efectivo_entregado"].get<double>(), entregado);
        // QCOMPARE allows a tiny relative difference between doubles, which 20 − 12.35 may need to
        // match 7.65. Against 0.0 that margin vanishes, so the exact payment must give a true
        // zero.
        QCOMPARE(tickets.at(0)["cambio"].get<double>(), cambio);
        QCOMPARE(tickets.at(0)["total"].get<double>(), 12.35);
        QVERIFY(!qxtest::dialogoAbierto<qx::DialogCobro>());
    }

    // A card sale: no keypad, no drawer.
    void ventaConTarjeta() {
        Mostrador m;
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), m.venta(), {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        // 5 is less than the total of 12.35 and would block a cash sale; it must not block the
        // card.
        d->presionarTecla("5");
        // «Confirmar cobro» stays where it was under the finger as the keypad goes.
        auto *confirmar = hijoCobro<QWidget>(d, QStringLiteral("btn_confirmar"));
        // The position is taken after this wait, so that the two rectangles compare a settled
        // dialog with a settled dialog.
        QVERIFY(qxtest::esperarColocada(d));
        // Measured on the screen and not inside the dialog, so a dialog that moves or shrinks as a
        // whole is noticed too.
        const QRect antes = qxtest::rectEnPantalla(confirmar);
        pulsarCobro(d, QStringLiteral("metodo_tarjeta"));
        QVERIFY(!hijoCobro<QWidget>(d, QStringLiteral("teclado_cobro"))->isVisible());
        QVERIFY(!hijoCobro<QWidget>(d, QStringLiteral("caja_efectivo"))->isVisible());
        // Lets the layout changes caused by hiding the keypad take effect before measuring again.
        qxtest::procesarEventos(20);
        QCOMPARE(qxtest::rectEnPantalla(confirmar), antes);
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        QCOMPARE(esperar(std::move(t)).fin, qx::ResultadoCobro::Fin::Cobrado);
        // There is nothing to wait for when no pulse is expected, so a late one is given time to
        // appear before counting.
        qxtest::procesarEventos(50);
        QCOMPARE(m.pulsos(), 0);
        QCOMPARE(m.tickets().at(0)["metodo_pago"], Json("tarjeta"));
        QCOMPARE(m.tickets().at(0)["efectivo_entregado"].get<double>(), 5.0);  // as typed
    }

    // The buttons the dialog offers, their labels, and the method it opens on, by the
    // company's switches.
    void metodos_data() {
        QTest::addColumn<QStringList>("encendidos");  // the methods switched on
        QTest::addColumn<QStringList>("botones");
        QTest::addColumn<QString>("inicial");
        QTest::newRow("efectivo y tarjeta") << QStringList{"efectivo", "tarjeta"}
                                            << QStringList{"Efectivo", "Tarjeta"} << "efectivo";
        QTest::newRow("solo Bizum") << QStringList{"bizum"} << QStringList{"Bizum"} << "bizum";
        // With every method off the dialog falls back to cash, so a sale can still be charged.
        QTest::newRow("ninguno") << QStringList{} << QStringList{"Efectivo"} << "efectivo";
        // The switches are listed in the other order on purpose of the row: the buttons keep the
        // dialog's own order, Tarjeta before Transferencia, and it opens on the first of them.
        QTest::newRow("tarjeta y transferencia")
            << QStringList{"transferencia", "tarjeta"} << QStringList{"Tarjeta", "Transferencia"}
            << "tarjeta";
        QTest::newRow("todos") << QStringList{"efectivo", "tarjeta", "bizum", "transferencia"}
                               << QStringList{"Efectivo", "Tarjeta", "Bizum", "Transferencia"}
                               << "efectivo";
    }
    void metodos() {
        QFETCH(QStringList, encendidos);
        QFETCH(QStringList, botones);
        QFETCH(QString, inicial);
        Mostrador m;
        // Sets each method on or off explicitly, so the defaults of the configuration have no
        // influence on the row.
        for (qx::MedioPago medio : qx::MedioPago::todos())
            m.config.aceptar(medio, encendidos.contains(QString::fromUtf8(medio.claveTexto())));
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), m.venta(), {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        QCOMPARE(QString::fromStdString(d->metodo()), inicial);
        QStringList vistos;
        // The list follows the order of the object tree, so this checks the order of the buttons
        // as well as which exist. The "metodo" property keeps out other tool buttons.
        for (QToolButton *b : d->findChildren<QToolButton *>())
            if (b->property("metodo").isValid()) {
                vistos << b->text();
                // The other tests press "metodo_tarjeta" by name, so the name has to follow the
                // property.
                QCOMPARE(b->objectName(), "metodo_" + b->property("metodo").toString());
            }
        QCOMPARE(vistos, botones);
        pulsarCobro(d, QStringLiteral("btn_cancelar"));
        QCOMPARE(esperar(std::move(t)).fin, qx::ResultadoCobro::Fin::Cancelado);
    }

    // One active ticket series is chosen from the start and cannot be changed; with two,
    // confirming waits for a choice. The ticket is numbered from the series.
    void series_data() {
        QTest::addColumn<int>("cuantas");
        QTest::newRow("una serie") << 1;
        QTest::newRow("dos series") << 2;
    }
    void series() {
        QFETCH(int, cuantas);
        Mostrador m;
        // Both series are stored in either row; what varies is the list handed to the dialog. The
        // returned ids link that list to the stored rows the ticket is numbered from.
        const std::string bar = m.b.serie("BAR", 7, "ticket");
        const std::string ter = m.b.serie("TER", 30, "ticket");
        // The second entry becomes an invoice series on the next line and must be left out: a list
        // of two gives one ticket series, a list of three gives two.
        std::vector<qx::SerieFact> lista{serieCobro(bar, "BAR", 7), serieCobro("f1", "F", 1)};
        lista[1].tipoDoc = "factura";
        if (cuantas == 2) lista.push_back(serieCobro(ter, "TER", 30));
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), m.venta(), lista);
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        QCOMPARE(d->seriesTicket().size(), std::size_t(cuantas));
        auto *confirmar = hijoCobro<QPushButton>(d, QStringLiteral("btn_confirmar"));
        auto *bBar = hijoCobro<QPushButton>(d, QString::fromStdString("serie_" + bar));
        // The button already shows the number the ticket would take, padded to four digits: 7
        // becomes 0007.
        QVERIFY(bBar->text().contains(QStringLiteral("BAR2025/0007")));
        std::string esperado = "BAR2025/0007";
        if (cuantas == 1) {
            QVERIFY(d->serieElegida() && d->serieElegida()->id == bar);
            // With a single series its button is still shown, for information, but there is
            // nothing to choose.
            QVERIFY(!bBar->isEnabled());
            QVERIFY(!hijoCobro<QWidget>(d, QStringLiteral("aviso_serie"))->isVisible());
            QVERIFY(confirmar->isEnabled());
        } else {
            // With two series none is picked in advance; the notice and the disabled button stay
            // until the assistant chooses.
            QVERIFY(!d->serieElegida());
            QVERIFY(hijoCobro<QWidget>(d, QStringLiteral("aviso_serie"))->isVisible());
            QVERIFY(!confirmar->isEnabled());
            // Picks the second one, so that falling back to the first in the list would show up in
            // the number.
            pulsarCobro(d, QString::fromStdString("serie_" + ter));
            QVERIFY(d->serieElegida() && d->serieElegida()->id == ter);
            QVERIFY(!hijoCobro<QWidget>(d, QStringLiteral("aviso_serie"))->isVisible());
            esperado = "TER2025/0030";
        }
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        const qx::ResultadoCobro r = esperar(std::move(t));
        // The number is checked in the result and, below, in the stored row; both must come from
        // the chosen series, 30 giving TER2025/0030.
        QCOMPARE(r.ticket->numero, esperado);
        QCOMPARE(m.tickets().at(0)["numero"], Json(esperado));
    }

    // The ticket cannot be stored: the dialog stays open with the red notice and all that
    // was entered; the retry makes the one ticket, with the first number.
    void ticketFallidoYReintento() {
        Mostrador m;
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), m.venta(), {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        d->presionarTecla("2");
        d->presionarTecla("0");
        // Every call of the attempt fails (the charge tries three times by itself).
        m.b.backend.fallos().fallarSiguientes("cobrar_ticket", 3);
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        auto *aviso = hijoCobro<QLabel>(d, QStringLiteral("aviso_error"));
        // The notice appears after the attempt's own retries are used up, hence the wait.
        QTRY_VERIFY(aviso->isVisible());
        // Just the fixed start is compared; the reason that follows comes from the failure.
        QVERIFY(aviso->text().startsWith(QStringLiteral("⚠️ Error al guardar el ticket: ")));
        QVERIFY(qxtest::dialogoAbierto<qx::DialogCobro>() == d);
        // The dialog must have left its busy state, or the second press of the button could not
        // start a new attempt.
        QVERIFY(!d->procesando());
        // The typed text itself, without the euro sign the box adds.
        QCOMPARE(d->textoEfectivo(), QStringLiteral("20"));
        QVERIFY(m.tickets().empty());
        QCOMPARE(m.pulsos(), 0);

        // The three prepared failures are spent, so this attempt goes through with the amount
        // still in the box.
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        const qx::ResultadoCobro r = esperar(std::move(t));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QCOMPARE(m.tickets().size(), 1u);
        // Number 0001 and a counter at 1 show together that the failed attempt used up no number.
        QCOMPARE(m.tickets().at(0)["numero"], Json("T2025/0001"));
        QCOMPARE(m.b.contador("tickets"), 1LL);
    }

    // With printing off the receipt's preview comes first; the drawer opens only when it
    // has been closed. "Guardar PDF" saves it under its number.
    void previaAntesDelCajon() {
        Mostrador m;
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), m.venta(12.35, false), {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        QDialog *previa = nullptr;
        // The preview is found by its object name, while the payment dialog is found by its type.
        QTRY_VERIFY((previa = qxtest::dialogoAbierto("vista_previa_ticket")));
        QCOMPARE(hijoCobro<QLabel>(previa, QStringLiteral("titulo_vista_previa"))->text(),
                 QStringLiteral("T2025/0001"));
        // Gives an early pulse time to show up while the preview is still open; the zero below
        // would otherwise prove little.
        qxtest::procesarEventos(50);
        QCOMPARE(m.pulsos(), 0);
        QVERIFY(m.impresoras->trabajos.empty());
        previa->findChild<QAbstractButton *>(QStringLiteral("btn_guardar_pdf"))->click();
        // The slash of T2025/0001 becomes a hyphen in the file name, since a slash would separate
        // folders.
        QTRY_COMPARE(m.compartir->nombres, QStringList{QStringLiteral("ticket_T2025-0001.pdf")});
        previa->findChild<QAbstractButton *>(QStringLiteral("btn_cerrar_previa"))->click();
        QCOMPARE(esperar(std::move(t)).fin, qx::ResultadoCobro::Fin::Cobrado);
        // The sale was cash, so the pulse held back by the preview must come once, now that it is
        // closed.
        QTRY_COMPARE(m.pulsos(), 1);
    }

    // A card sale with printing off: the receipt opens inside the screen that shows the
    // payment dialog, its title row (and close button) within reach, however small the
    // window under it.
    void reciboDentroDeLaPantalla() {
        Mostrador m;
        // A low window in the corner is the hard case: a receipt 700 high centred on a window
        // whose middle is at 150 would start at −200, with its title row off the screen.
        m.ventana->resize(500, 300);
        m.ventana->move(0, 0);
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), m.venta(12.35, false), {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        pulsarCobro(d, QStringLiteral("metodo_tarjeta"));
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        QDialog *previa = nullptr;
        QTRY_VERIFY((previa = qxtest::dialogoAbierto("vista_previa_ticket")));
        QTRY_VERIFY(previa->isVisible());
        // The available area leaves out task bars and the like, where a title row could be
        // covered.
        const QRect pantalla = m.ventana->screen()->availableGeometry();
        const QRect g = qxtest::marcoEnPantalla(previa);
        // Top and left are required whatever the size of the receipt, because the title row is
        // there; the message gives both corners.
        QVERIFY2(g.top() >= pantalla.top() && g.left() >= pantalla.left(),
                 qPrintable(QStringLiteral("%1,%2 fuera de %3,%4")
                                .arg(g.left())
                                .arg(g.top())
                                .arg(pantalla.left())
                                .arg(pantalla.top())));
        // A receipt taller than the screen cannot fit, so full containment is asked for just when
        // the height allows it.
        if (g.height() <= pantalla.height()) QVERIFY(pantalla.contains(g));
        auto *cerrar = previa->findChild<QAbstractButton *>(QStringLiteral("btn_cerrar_previa"));
        // The close button has to be reachable even when the receipt as a whole does not fit.
        QVERIFY(pantalla.contains(qxtest::rectEnPantalla(cerrar)));
        QTest::mouseClick(cerrar, Qt::LeftButton);
        QCOMPARE(esperar(std::move(t)).fin, qx::ResultadoCobro::Fin::Cobrado);
    }

    // A failed charge leaves the table's row as it was; cancelled, the charge hands the
    // sale's version back to the counter, whose next save is taken.
    void cobroFallidoDevuelveLaVersion() {
        Mostrador m;
        qx::VentaCobro v = m.venta();
        v.mesa = qx::MesaTPV{3, "interior"};
        qx::ContenidoCocina c;
        c.lineas = v.lineas;
        qx::CocinaRepository cocina = m.repos.cocina(m.b.empresa);
        // Opens the table's row with the same lines as the sale and gives the sale the version of
        // that row, as the counter would hold it.
        v.versionCocina = esperar(cocina.abrirMesa(*v.mesa, c)).actual->version;
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), v, {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        pulsarCobro(d, QStringLiteral("metodo_tarjeta"));
        // Ten is more than the three tries of one attempt, so the charge cannot succeed by
        // retrying.
        m.b.backend.fallos().fallarSiguientes("cobrar_ticket", 10);
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        QTRY_VERIFY(hijoCobro<QLabel>(d, QStringLiteral("aviso_error"))->isVisible());
        // Cancel is pressed after the attempt has ended, not merely once the notice is visible.
        QTRY_VERIFY(!d->procesando());
        pulsarCobro(d, QStringLiteral("btn_cancelar"));
        const qx::ResultadoCobro r = esperar(std::move(t));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cancelado);
        // The row must still be there after the failure, and the version handed back must be the
        // one it has now.
        const std::optional<qx::MesaEnCocina> fila = esperar(cocina.mesa(v.mesa->docId()));
        QVERIFY(fila);
        QVERIFY(r.versionCocina);
        QCOMPARE(*r.versionCocina, fila->version);
        // Saving with the returned version shows that it is usable in practice, beyond being equal
        // to the stored one.
        QCOMPARE(esperar(cocina.guardarMesa(*v.mesa, c, *r.versionCocina)).resultado,
                 qx::ResultadoGuardado::Guardado);
    }

    // "Vista previa" before charging shows the provisional ticket, which may be printed,
    // and takes no number and writes nothing.
    void vistaPreviaSinCobrar() {
        Mostrador m;
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), m.venta(), {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        // The provisional ticket carries a fixed id and dashes where the number would go, so it
        // cannot be taken for a stored one.
        const qx::Ticket prov = d->ticketProvisional();
        QCOMPARE(prov.id, std::string("preview"));
        QCOMPARE(prov.numero, std::string("T2025/----"));
        pulsarCobro(d, QStringLiteral("btn_vista_previa"));
        QDialog *previa = nullptr;
        QTRY_VERIFY((previa = qxtest::dialogoAbierto("vista_previa_ticket")));
        QCOMPARE(hijoCobro<QLabel>(previa, QStringLiteral("titulo_vista_previa"))->text(),
                 QStringLiteral("Vista previa del ticket"));
        // Printing the provisional ticket produces one job; the checks at the end confirm that no
        // drawer pulse or stored ticket came with it.
        previa->findChild<QAbstractButton *>(QStringLiteral("btn_imprimir_previa"))->click();
        QTRY_COMPARE(m.impresoras->trabajos.size(), 1u);
        previa->findChild<QAbstractButton *>(QStringLiteral("btn_cerrar_previa"))->click();
        QTRY_VERIFY(!qxtest::dialogoAbierto("vista_previa_ticket"));
        // Closing the preview returns to the same payment dialog, which is still waiting to charge
        // or cancel.
        QVERIFY(qxtest::dialogoAbierto<qx::DialogCobro>() == d);
        pulsarCobro(d, QStringLiteral("btn_cancelar"));
        QCOMPARE(esperar(std::move(t)).fin, qx::ResultadoCobro::Fin::Cancelado);
        QVERIFY(m.tickets().empty());
        // The counter is checked as well as the rows, since a number could be used up without
        // leaving a ticket.
        QCOMPARE(m.b.contador("tickets"), 0LL);
        QCOMPARE(m.pulsos(), 0);
    }

    // A receipt that did not print is shown with the reason and can be printed again.
    void reciboNoImpresoSeReimprime() {
        Mostrador m;
        // The printer now reports failure, but the job is still recorded; this is why the count
        // further down reaches two.
        m.impresoras->respuesta = false;
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), m.venta(), {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        // By card no drawer pulse joins the recorded jobs; in cash it could, and the count would
        // no longer speak of receipts alone.
        pulsarCobro(d, QStringLiteral("metodo_tarjeta"));
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        QDialog *previa = nullptr;
        QTRY_VERIFY((previa = qxtest::dialogoAbierto("vista_previa_ticket")));
        QVERIFY(!hijoCobro<QLabel>(previa, QStringLiteral("aviso_recibo"))->text().isEmpty());
        // The printer works again before the second try: one failed job plus one good one make
        // two.
        m.impresoras->respuesta = true;
        previa->findChild<QAbstractButton *>(QStringLiteral("btn_imprimir_recibo"))->click();
        QTRY_COMPARE(m.impresoras->trabajos.size(), 2u);
        previa->findChild<QAbstractButton *>(QStringLiteral("btn_cerrar_previa"))->click();
        QCOMPARE(esperar(std::move(t)).fin, qx::ResultadoCobro::Fin::Cobrado);
    }

    // Through the program's composition: the till's shift and operator come from the
    // company's till row, the charge is raised on it, and with printing off the receipt
    // is shown before the dialog closes.
    void cobroPorLaComposicion() {
        qxtest::EntornoCaja e;
        // The returned id is what the stored ticket must carry as `caja_id`; the test passes it
        // nowhere itself, so the program has to find it.
        const std::string turno = e.abrirEnBackend(150);
        qxtest::DispositivoCaja &disp = *e.dispositivo;
        qx::VentaCobro v;
        // 2 × 1.50 + 2.40 = 5.40, the total set below and expected later in the till row.
        v.lineas = {lineaTpv("cafe", 1.5, 2), lineaTpv("tostada", 2.4, 1)};
        v.total = 5.4;
        v.mesa = qx::MesaTPV{2, "interior"};  // picked as free: no row
        // Takes the device's context in place of a hand-made environment, so the wiring under test
        // is the program's own.
        auto t = qx::abrirCobro(disp.ventana.get(), disp.contexto(), v, {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        pulsarCobro(d, QStringLiteral("metodo_tarjeta"));
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        QDialog *previa = nullptr;
        QTRY_VERIFY((previa = qxtest::dialogoAbierto("vista_previa_ticket")));
        QVERIFY(qxtest::dialogoAbierto<qx::DialogCobro>());  // the receipt opens above the payment
                                                             // dialog
        previa->findChild<QAbstractButton *>(QStringLiteral("btn_cerrar_previa"))->click();
        const qx::ResultadoCobro r = esperar(std::move(t));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        const Json tickets =
            e.backend().seleccionar(qx::Query("tickets").eq("empresa_id", e.empresa.empresaId));
        QCOMPARE(tickets.size(), 1u);
        QCOMPARE(tickets.at(0)["caja_id"], Json(turno));
        QCOMPARE(tickets.at(0)["operador_nombre"], Json("Ana María"));
        QCOMPARE(tickets.at(0)["metodo_pago"], Json("tarjeta"));
        // The same charge must also update the till row: 5.40 in sales and one ticket counted
        // under card.
        const Json caja = e.caja();
        QCOMPARE(caja["total_ventas"].get<double>(), 5.4);
        QCOMPARE(caja["tickets_por_metodo"]["tarjeta"].get<int>(), 1);
    }

    // The table was charged on another device: the dialog closes, nothing is created.
    void mesaCobradaEnOtroEquipo() {
        Mostrador m;
        qx::VentaCobro v = m.venta();
        v.mesa = qx::MesaTPV{3, "interior"};
        qx::ContenidoCocina c;
        c.lineas = v.lineas;
        v.versionCocina =
            esperar(m.repos.cocina(m.b.empresa).abrirMesa(*v.mesa, c)).actual->version;
        // Plays the other device: it claims the table with its current version, after which the
        // version kept in the sale no longer stands for an open table.
        esperar(m.repos.cocina(m.b.empresa).reclamarMesa(v.mesa->docId(), v.versionCocina));
        auto t = qx::abrirCobro(m.ventana.get(), m.entorno(), v, {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        // The dialog opens on cash with an empty box, so it can be confirmed at once; the claimed
        // table is discovered by the charge itself.
        pulsarCobro(d, QStringLiteral("btn_confirmar"));
        // A result of its own, apart from Cancelado, so the caller can tell a table already
        // charged from an assistant who backed out.
        QCOMPARE(esperar(std::move(t)).fin, qx::ResultadoCobro::Fin::YaCobrada);
        QVERIFY(!qxtest::dialogoAbierto<qx::DialogCobro>());
        QVERIFY(m.tickets().empty());
    }
};

// Creates the application object the widgets need and runs the slots. The generated file is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestDialogoCobro)
#include "test_dialogo_cobro.moc"
