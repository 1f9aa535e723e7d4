// The orders dialog of both sales screens, driven by mouse and keyboard over the embedded
// backend: the counter's live list and its cards (waiting time, pick-up, lines, totals),
// taking an order up, the new-order steps and form of each variant down to the order
// reported, and the counter's deletion: waited for, with its failure and its conflict
// told and the order kept.

#include "features/mesas/dialog_pedidos.h"

#include "core/platform/fuentes.h"
#include "entorno_mesas.h"
#include "shared/widgets/qx_theme.h"
#include "support/dialogo_abierto.h"
#include "support/reloj_instalado.h"

#include <QLineEdit>
#include <QPushButton>

using namespace qxtest;
using qx::PedidoEnCocina;
using qx::PedidoTPV;

namespace {

// Filled by the callbacks that abrir hands to the dialog. The three callbacks share one counter,
// so llamadas == 1 next to a filled field also shows that no other callback ran and that the same
// one did not run twice.
struct Salida {
    std::optional<PedidoTPV> creado;
    std::optional<PedidoEnCocina> seleccionado;
    std::optional<PedidoEnCocina> eliminado;
    int llamadas = 0;
};

// Opens either variant with callbacks that write into s by reference, so s must outlive any
// callback the dialog can still make. The pedidos argument matters for the waiter's variant alone;
// the counter's gets the repository instead and finds its own orders.
QDialog *abrir(EntornoMesas &e, bool mostrador, Salida &s,
               std::vector<PedidoEnCocina> pedidos = {}) {
    auto crear = [&s](const PedidoTPV &p) {
        s.creado = p;
        ++s.llamadas;
    };
    auto sel = [&s](const PedidoEnCocina &p) {
        s.seleccionado = p;
        ++s.llamadas;
    };
    if (mostrador)
        return qx::abrirDialogoPedidosMostrador(e.ventana.get(), e.cocina, crear, sel,
                                                [&s](const PedidoEnCocina &p) {
                                                    s.eliminado = p;
                                                    ++s.llamadas;
                                                });
    return qx::abrirDialogoPedidosComandero(e.ventana.get(), std::move(pedidos), crear, sel);
}

// The step as the tests meet it: 0 is the list, 1 the choice between taking away and eating in, 2
// the form.
int pasoPedidos(QDialog *d) { return d->property("paso").toInt(); }

// A missing label gives an empty string instead of a null dereference, so a comparison with the
// expected text fails with a readable message.
QString textoPedidos(QObject *raiz, const QString &nombre) {
    auto *l = hijo<QLabel>(raiz, nombre);
    return l ? l->text() : QString();
}

// Cards are named after the order's id, so a card can be found whatever its position. The result
// is null until the list has brought the order, which is why tests poll this with QTRY_VERIFY.
QWidget *tarjeta(QDialog *d, const PedidoEnCocina &p) {
    return hijo(d, QStringLiteral("pedido_") + QString::fromStdString(p.pedidoInfo.id));
}

// Presses the keys in the order given and stops at the first one that cannot be pressed, naming
// it. A failed check leaves this helper, not the test function that called it, though the test is
// already marked as failed.
void teclearPedidos(QDialog *d, const QStringList &teclas) {
    for (const QString &t : teclas) QVERIFY2(pulsar(d, t), qPrintable(t));
}

// Sets the order's creation time in the backend (the dialog shows the wait from it).
void creadoHace(EntornoMesas &e, const PedidoEnCocina &p, qint64 segundos) {
    // The age is counted back from the application's clock, not the system's, to match the fixed
    // time the tests install. A negative age lands in the future: -300 gives a time five minutes
    // ahead.
    const QDateTime t = qx::Clock::actual().now().addSecs(-segundos);
    esperar(
        e.backend->update(qx::Query("cocina_pedidos").eq("id", p.pedidoInfo.id),
                          qx::Json{{"created_at", t.toString(Qt::ISODateWithMs).toStdString()}}));
}

}  // namespace

// Every test function builds its own EntornoMesas, so no orders pass from one to another. The
// clock is the one thing kept in the class, and init and cleanup renew it around each test and
// each data row.
class TestDialogoPedidos : public QObject {
    Q_OBJECT

    std::unique_ptr<RelojInstalado> reloj;

private Q_SLOTS:
    void initTestCase() {
        qx::registrarFuentes();
        qx::QXTheme::light().aplicar();
    }
    // Runs before every data row too, so a test that moves the clock, as nuevoMostrador does,
    // leaves the next one starting at noon again.
    void init() {
        // 12:00 local time in Madrid (winter).
        reloj = std::make_unique<RelojInstalado>(QDateTime(QDate(2026, 1, 15), QTime(12, 0)));
    }
    // Released here because the assignment in init would otherwise build the new clock while the
    // old one was still alive, and destroy the old one afterwards.
    void cleanup() { reloj.reset(); }

    // The counter's list: empty, then the cards as the live list brings them.
    void listaMostrador() {
        EntornoMesas e;
        Salida s;
        // The dialog opens before any order exists, so the cards checked further down can only
        // have come through the live list. QPointer turns null when the dialog is destroyed, which
        // is how the tests see that it has gone.
        QPointer<QDialog> d = abrir(e, true, s);
        QTRY_VERIFY(hijo(d, QStringLiteral("sinPedidos")));
        QCOMPARE(textoPedidos(d, QStringLiteral("sinPedidos")),
                 QStringLiteral("No hay pedidos en espera"));
        QVERIFY(!hijo(d, QStringLiteral("chipEnCocina")));

        // Five lines, to go past what a card lists. The total is 2 × 9.50 + 0.5 × 1.50 + 2.50 + 1
        // + 3.25 = 26.50, so the half unit has to be counted as a fraction.
        const PedidoEnCocina a =
            e.abrirPedido("Lucía",
                          {lineaTPV("Pizza", 9.5, 2), lineaTPV("Agua", 1.5, 0.5),
                           lineaTPV("Caña", 2.5), lineaTPV("Pan", 1), lineaTPV("Flan", 3.25)},
                          false, std::string("600123123"), QTime(13, 0));
        creadoHace(e, a, 75 * 60);
        const PedidoEnCocina b =
            e.abrirPedido("Marcos", {lineaTPV("Menú", 1234.5)}, true, std::nullopt, QTime(14, 30));
        // One second short of a minute, so this card must still say "Ahora" while the other, at
        // 4500 seconds, says "75 min" and is not turned into hours.
        creadoHace(e, b, 59);
        QTRY_VERIFY(tarjeta(d, a) && tarjeta(d, b));
        QCOMPARE(textoPedidos(d, QStringLiteral("chipEnCocina")), QStringLiteral("2 en cocina"));
        QWidget *ta = tarjeta(d, a);
        QCOMPARE(textoPedidos(ta, QStringLiteral("nombre")), QStringLiteral("Lucía"));
        QCOMPARE(textoPedidos(ta, QStringLiteral("recogida")),
                 QStringLiteral("600123123  ·  Recogida 13:00"));
        QCOMPARE(textoPedidos(ta, QStringLiteral("total")), QStringLiteral("26,50 €"));
        QCOMPARE(textoPedidos(ta, QStringLiteral("espera")), QStringLiteral("75 min"));
        QCOMPARE(textoPedidos(ta, QStringLiteral("linea_0")), QStringLiteral("2× Pizza"));
        QCOMPARE(textoPedidos(ta, QStringLiteral("linea_1")), QStringLiteral("0,5× Agua"));
        // The first three lines take linea_0 to linea_2, and the next label sums up the rest: 5 -
        // 3 = 2.
        QCOMPARE(textoPedidos(ta, QStringLiteral("linea_3")), QStringLiteral("+ 2 más..."));
        QVERIFY(!hijo(ta, QStringLiteral("bannerComerAqui")));
        QWidget *tb = tarjeta(d, b);
        QVERIFY(hijo(tb, QStringLiteral("bannerComerAqui")));
        // Without a phone the separator goes as well, leaving just the pick-up time.
        QCOMPARE(textoPedidos(tb, QStringLiteral("recogida")), QStringLiteral("Recogida 14:30"));
        QCOMPARE(textoPedidos(tb, QStringLiteral("total")), QStringLiteral("1.234,50 €"));
        QCOMPARE(textoPedidos(tb, QStringLiteral("espera")), QStringLiteral("Ahora"));
        QVERIFY(!hijo(tb, QStringLiteral("linea_1")));

        // "Cobrar" hands the order over and closes.
        QVERIFY(pulsar(tarjeta(d, b), QStringLiteral("botonCobrar")));
        // Polled because the dialog is destroyed through the event loop, after the click has
        // returned.
        QTRY_VERIFY(!d);
        QCOMPARE(s.llamadas, 1);
        QVERIFY(s.seleccionado);
        QCOMPARE(s.seleccionado->pedidoInfo, b.pedidoInfo);
        QCOMPARE(s.seleccionado->items, b.items);
        QVERIFY(e.hayPedido(b.pedidoInfo.id));  // the dialog writes nothing
    }

    // The waiting time of a card at the dialog's "now", by how long ago the order was made.
    void espera_data() {
        QTest::addColumn<qint64>("hace");  // seconds; negative: ahead of this device's clock
        QTest::addColumn<QString>("esperado");
        QTest::newRow("recién") << qint64(0) << "Ahora";
        QTest::newRow("59 s") << qint64(59) << "Ahora";
        QTest::newRow("60 s") << qint64(60) << "1 min";
        QTest::newRow("119 s") << qint64(119) << "1 min";
        // 4530 seconds are 75.5 minutes: the wait is cut down to whole minutes, not rounded, just
        // as 119 seconds give 1.
        QTest::newRow("más de una hora") << qint64(75 * 60 + 30) << "75 min";
        // An order stamped by a device whose clock runs ahead must not show a negative wait.
        QTest::newRow("adelantado") << qint64(-300) << "Ahora";
    }
    void espera() {
        QFETCH(qint64, hace);
        QFETCH(QString, esperado);
        EntornoMesas e;
        const PedidoEnCocina p = e.abrirPedido("Ana", {lineaTPV("Café", 1.2)});
        // Set before the dialog opens, so the card already has this creation time when it first
        // appears.
        creadoHace(e, p, hace);
        Salida s;
        QPointer<QDialog> d = abrir(e, true, s);
        QTRY_VERIFY(tarjeta(d, p));
        QCOMPARE(textoPedidos(tarjeta(d, p), QStringLiteral("espera")), esperado);
        d->close();
    }

    // A counter order from the list to "Crear pedido", by mouse and the keypad: the blank
    // name, the phone limit, "Volver", the picked time and what the order carries.
    void nuevoMostrador() {
        // Late enough for the proposed pick-up time to fall past midnight: the form must show
        // 00:00, not an hour beyond 23.
        reloj->fijar(QDateTime(QDate(2026, 1, 15), QTime(23, 40)));  // local time
        EntornoMesas e;
        Salida s;
        QPointer<QDialog> d = abrir(e, true, s);
        QVERIFY(pulsar(d, QStringLiteral("botonNuevo")));
        QCOMPARE(pasoPedidos(d), 1);
        // In the counter's variant "Cancelar" at the type choice returns to the list; in the
        // waiter's it closes the dialog, as listaComandero checks.
        QVERIFY(pulsar(d, QStringLiteral("botonCancelar")));  // back to the list
        QCOMPARE(pasoPedidos(d), 0);
        QVERIFY(pulsar(d, QStringLiteral("botonNuevo")));
        QVERIFY(pulsar(d, QStringLiteral("botonParaLlevar")));
        QCOMPARE(pasoPedidos(d), 2);
        QCOMPARE(textoPedidos(d, QStringLiteral("textoHora")), QStringLiteral("00:00"));
        auto *nombre = hijo<QLineEdit>(d, QStringLiteral("campoNombre"));
        QTRY_VERIFY(nombre->hasFocus());
        QTest::keyClicks(nombre, QStringLiteral("   "));
        // Spaces alone do not count as a name. The Return key is tried as well, since it could
        // submit the form without going through the disabled button.
        QVERIFY(!hijo<QPushButton>(d, QStringLiteral("botonCrear"))->isEnabled());
        QTest::keyClick(nombre, Qt::Key_Return);  // nothing with a blank name
        QCOMPARE(s.llamadas, 0);
        QTest::keyClicks(nombre, QStringLiteral("Pepe"));
        QVERIFY(hijo<QPushButton>(d, QStringLiteral("botonCrear"))->isEnabled());
        teclearPedidos(d, {"tecla_6", "tecla_0", "tecla_0"});
        // The number is read from the property because the label's text is for display: with no
        // phone it shows a dash, while the property is empty.
        QCOMPARE(hijo(d, QStringLiteral("textoTelefono"))->property("telefono").toString(),
                 QStringLiteral("600"));
        // The time picked in the picker becomes the form's.
        QVERIFY(pulsar(d, QStringLiteral("botonHora")));
        QDialog *hora = nullptr;
        // The time picker is a dialog of its own, so it is looked up among the open dialogs and
        // waited for. From 00:00, one hour up and the 30 chip give 01:30.
        QTRY_VERIFY((hora = qxtest::dialogoAbierto(QStringLiteral("selectorHora"))));
        QVERIFY(pulsar(hora, QStringLiteral("horaArriba")));
        QVERIFY(pulsar(hora, QStringLiteral("chip_30")));
        QVERIFY(pulsar(hora, QStringLiteral("botonConfirmar")));
        QTRY_COMPARE(textoPedidos(d, QStringLiteral("textoHora")), QStringLiteral("01:30"));
        // "Volver" empties name and phone and keeps the time.
        QVERIFY(pulsar(d, QStringLiteral("botonVolver")));
        QCOMPARE(pasoPedidos(d), 1);
        QVERIFY(pulsar(d, QStringLiteral("botonComerAqui")));
        QCOMPARE(hijo<QLineEdit>(d, QStringLiteral("campoNombre"))->text(), QString());
        QCOMPARE(hijo(d, QStringLiteral("textoTelefono"))->property("telefono").toString(),
                 QString());
        QCOMPARE(textoPedidos(d, QStringLiteral("textoTelefono")), QStringLiteral("—"));
        QCOMPARE(textoPedidos(d, QStringLiteral("textoHora")), QStringLiteral("01:30"));
        // Thirteen keys leave twelve characters; "⌫" takes the last one off.
        teclearPedidos(d, {"tecla_borrar", "tecla_mas", "tecla_3", "tecla_4", "tecla_6", "tecla_1",
                           "tecla_2", "tecla_3", "tecla_4", "tecla_5", "tecla_6", "tecla_7",
                           "tecla_8", "tecla_9"});
        // The delete key on the empty phone changes nothing. The plus sign and twelve digits then
        // make thirteen keys, and the last one, the 9, is refused.
        QCOMPARE(hijo(d, QStringLiteral("textoTelefono"))->property("telefono").toString(),
                 QStringLiteral("+34612345678"));
        teclearPedidos(d, {"tecla_borrar", "tecla_0"});
        // Looked up again because the earlier pointer was taken before the form was left and
        // entered anew.
        nombre = hijo<QLineEdit>(d, QStringLiteral("campoNombre"));
        QTest::keyClicks(nombre, QStringLiteral("  Lucia P"));
        nombre->insert(QStringLiteral("érez "));  // what an input method types
        QVERIFY(pulsar(d, QStringLiteral("botonCrear")));
        QTRY_VERIFY(!d);
        QCOMPARE(s.llamadas, 1);
        QVERIFY(s.creado);
        // The spaces typed before and after are trimmed and the one inside stays: "  Lucia P" plus
        // "érez " becomes "Lucia Pérez".
        QCOMPARE(s.creado->nombre, std::string("Lucia Pérez"));
        QCOMPARE(s.creado->telefono, std::optional<std::string>("+34612345670"));
        QCOMPARE(s.creado->hora, QTime(1, 30));  // an eat-in order keeps its time here
        QVERIFY(s.creado->comerAqui);
        // The order is reported with an id of its own before anything is stored. A malformed id
        // would parse to a null UUID, whose version is not Random, so this checks the format too.
        QCOMPARE(QUuid::fromString(QString::fromStdString(s.creado->id)).version(), QUuid::Random);
    }

    // The waiter's steps by keyboard and mouse, and the order it reports.
    void nuevoComandero_data() {
        QTest::addColumn<bool>("comerAqui");
        QTest::addColumn<QString>("telefono");
        QTest::addColumn<QTime>("hora");
        QTest::addColumn<QString>("telefonoEsperado");  // "" for none
        // The outer spaces of the phone go and the inner ones stay, as typed.
        QTest::newRow("para llevar") << false << " 600 11 22 33 " << QTime(12, 0) << "600 11 22 33";
        // A blank phone must be reported as no phone, not as an empty text. The time is midnight
        // because this variant offers no time button for eating in.
        QTest::newRow("comer aquí") << true << "   " << QTime(0, 0) << "";
    }
    void nuevoComandero() {
        QFETCH(bool, comerAqui);
        QFETCH(QString, telefono);
        QFETCH(QTime, hora);
        QFETCH(QString, telefonoEsperado);
        EntornoMesas e;
        Salida s;
        QPointer<QDialog> d = abrir(e, false, s);
        QVERIFY(pulsar(d, QStringLiteral("botonNuevo")));
        QVERIFY(pulsar(d, QStringLiteral("botonAtras")));  // type → list
        QCOMPARE(pasoPedidos(d), 0);
        auto *nuevo = hijo<QAbstractButton>(d, QStringLiteral("botonNuevo"));
        // Space on the focused button must do what a click does, so the step can be taken without
        // a mouse.
        nuevo->setFocus();
        QTest::keyClick(nuevo, Qt::Key_Space);
        QCOMPARE(pasoPedidos(d), 1);
        QVERIFY(pulsar(d, comerAqui ? QStringLiteral("botonComerAqui")
                                    : QStringLiteral("botonParaLlevar")));
        QCOMPARE(pasoPedidos(d), 2);
        QCOMPARE(hijo(d, QStringLiteral("botonHora")) != nullptr, !comerAqui);
        QCOMPARE(hijo(d, QStringLiteral("notaComerAqui")) != nullptr, comerAqui);
        if (!comerAqui)
            QCOMPARE(textoPedidos(d, QStringLiteral("textoHora")), QStringLiteral("12:00"));
        QTest::keyClicks(hijo<QLineEdit>(d, QStringLiteral("campoNombre")), QStringLiteral("Ana"));
        // The back arrow keeps what was typed.
        QVERIFY(pulsar(d, QStringLiteral("botonAtras")));
        QCOMPARE(pasoPedidos(d), 1);
        QVERIFY(pulsar(d, comerAqui ? QStringLiteral("botonComerAqui")
                                    : QStringLiteral("botonParaLlevar")));
        auto *nombre = hijo<QLineEdit>(d, QStringLiteral("campoNombre"));
        // The opposite of the counter's "Volver", which empties the name.
        QCOMPARE(nombre->text(), QStringLiteral("Ana"));
        auto *tel = hijo<QLineEdit>(d, QStringLiteral("campoTelefono"));
        QTest::keyClicks(tel, telefono);
        // Return in the phone field submits the form; the create button is not pressed here.
        QTest::keyClick(tel, Qt::Key_Return);
        QTRY_VERIFY(!d);
        QCOMPARE(s.llamadas, 1);
        QCOMPARE(s.creado->nombre, std::string("Ana"));
        QCOMPARE(s.creado->comerAqui, comerAqui);
        QCOMPARE(s.creado->hora, hora);
        QCOMPARE(s.creado->telefono,
                 telefonoEsperado.isEmpty()
                     ? std::optional<std::string>()
                     : std::optional<std::string>(telefonoEsperado.toStdString()));
    }

    // The waiter's list is the one handed over: a tap on a card takes the order up;
    // "Cancelar" at the type choice closes.
    void listaComandero() {
        EntornoMesas e;
        const PedidoEnCocina a = e.abrirPedido("Lucía", {lineaTPV("Pizza", 6.25, 2)});
        const PedidoEnCocina b = e.abrirPedido("Mesa larga", {lineaTPV("Menú", 12)}, true);
        {
            Salida s;
            QPointer<QDialog> d = abrir(e, false, s, {a, b});
            // 2 × 6.25, written with a decimal point, where the counter's cards use a comma.
            QCOMPARE(textoPedidos(tarjeta(d, a), QStringLiteral("total")),
                     QStringLiteral("12.50 €"));
            QVERIFY(hijo(tarjeta(d, b), QStringLiteral("bannerComerAqui")));
            QVERIFY(!hijo(tarjeta(d, a), QStringLiteral("botonEliminar")));
            e.abrirPedido("Nuevo", {lineaTPV("Café", 1.2)});
            // That nothing appears cannot be polled for, so the test gives a live update time to
            // arrive before it counts the cards. The order just stored must not join the two
            // handed over.
            QTest::qWait(150);
            QCOMPARE(d->findChildren<QAbstractButton *>(QRegularExpression("^pedido_")).size(), 2);
            auto *ta = qobject_cast<QAbstractButton *>(tarjeta(d, a));
            // The card itself is the button, so a tap near its left edge is enough to take the
            // order up.
            QTest::mouseClick(ta, Qt::LeftButton, {}, QPoint(20, ta->height() / 2));
            QTRY_VERIFY(!d);
            QCOMPARE(s.seleccionado->pedidoInfo, a.pedidoInfo);
        }
        {
            Salida s;
            QPointer<QDialog> d = abrir(e, false, s, {a});
            QVERIFY(pulsar(d, QStringLiteral("botonNuevo")));
            QVERIFY(pulsar(d, QStringLiteral("botonCancelar")));
            QTRY_VERIFY(!d);
            QCOMPARE(s.llamadas, 0);
        }
    }

    // Deleting an order at the counter: "Cancelar" on its card, then the confirmation.
    // The row goes, waited for; a failure is told and keeps it; an order saved anew on
    // another device meanwhile is not deleted and is shown as it now stands.
    void eliminar_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("borrado") << "borrado";
        QTest::newRow("no en la confirmación") << "no";
        QTest::newRow("fallo del backend") << "fallo";
        QTest::newRow("cambiado en otro equipo") << "cambiado";
        QTest::newRow("ya cobrado en otro equipo") << "cobrado";
    }
    void eliminar() {
        QFETCH(QString, caso);
        EntornoMesas e;
        const PedidoEnCocina p = e.abrirPedido("Lucía", {lineaTPV("Pizza", 9.5)});
        Salida s;
        QPointer<QDialog> d = abrir(e, true, s);
        QTRY_VERIFY(tarjeta(d, p));
        QVERIFY(pulsar(tarjeta(d, p), QStringLiteral("botonEliminar")));
        QDialog *c = nullptr;
        QTRY_VERIFY((c = qxtest::dialogoAbierto(QStringLiteral("confirmarBorrado"))));
        QCOMPARE(textoPedidos(c, QStringLiteral("textoConfirmacion")),
                 QStringLiteral("¿Eliminar el pedido de <b>Lucía</b>? Esta acción no se puede "
                                "deshacer."));
        // A second repository over the same backend and company plays the other device.
        qx::CocinaRepository otro(*e.backend, e.empresa.empresaId);
        // Armed once the confirmation is open, so that the single failure falls on the deletion
        // and the later reads of the same table work.
        if (caso == "fallo") e.backend->fallos().fallarSiguientes("cocina_pedidos", 1);
        if (caso == "cambiado") {
            esperar(otro.guardarPedido(
                p.pedidoInfo, contenidoCocina({lineaTPV("Pizza", 9.5), lineaTPV("Agua", 1)}),
                p.version));
        }
        // Claiming the order takes its row away, so the deletion finds nothing left to delete.
        // That counts as done: this case shares its checks with "borrado", callback included.
        if (caso == "cobrado")
            QCOMPARE(esperar(otro.reclamarPedido(p.pedidoInfo.id, p.version)),
                     qx::Reclamo::Concedido);
        QVERIFY(
            pulsar(c, caso == "no" ? QStringLiteral("botonNo") : QStringLiteral("botonBorrar")));
        if (caso == "borrado" || caso == "cobrado") {
            QTRY_VERIFY(!d);
            QVERIFY(!e.hayPedido(p.pedidoInfo.id));
            QCOMPARE(s.llamadas, 1);
            QCOMPARE(s.eliminado->pedidoInfo, p.pedidoInfo);
            QVERIFY(e.avisos().isEmpty());
            return;
        }
        // Leaves time for a late close or callback, which an immediate check would miss. The
        // dialog must also be enabled again, ready for another try.
        QTest::qWait(200);
        QVERIFY(d && d->isVisible() && d->isEnabled());
        QCOMPARE(s.llamadas, 0);
        QVERIFY(e.hayPedido(p.pedidoInfo.id));
        QTRY_VERIFY(tarjeta(d, p));
        if (caso == "no") {
            QVERIFY(e.avisos().isEmpty());
        } else if (caso == "fallo") {
            QCOMPARE(e.avisos(), QStringList{"Error al eliminar: Fallo de red simulado"});
        } else {
            QCOMPARE(e.avisos().size(), 1);
            QVERIFY(e.avisos().first().startsWith("El pedido ha cambiado en otro equipo"));
            // 9.50 + 1.00 from the line added on the other device: the card has moved on to the
            // stored version.
            QTRY_COMPARE(textoPedidos(tarjeta(d, p), QStringLiteral("total")),
                         QStringLiteral("10,50 €"));
            // Deleting it again now deletes the version shown.
            QVERIFY(pulsar(tarjeta(d, p), QStringLiteral("botonEliminar")));
            QTRY_VERIFY((c = qxtest::dialogoAbierto(QStringLiteral("confirmarBorrado"))));
            QVERIFY(pulsar(c, QStringLiteral("botonBorrar")));
            QTRY_VERIFY(!d);
            QVERIFY(!e.hayPedido(p.pedidoInfo.id));
        }
        // Still open after "no" and "fallo"; after "cambiado" the second deletion has closed it
        // and d is null.
        if (d) d->close();
    }
};

QTEST_MAIN(TestDialogoPedidos)
#include "test_dialogo_pedidos.moc"
