// The workshop as the program composes it (QuexalApp): a repair taken in from the workshop screen
// (client picker, device type, confirmation link), photos added to it, an appointment
// booked, the counter's workshop buttons, and deleting from the lists.

#include "features/taller/entorno_taller.h"
#include "features/taller/lista_reparaciones_screen.h"
#include "features/taller/nueva_reparacion_sheet.h"
#include "features/taller/nuevo_pedido_cita_sheet.h"
#include "features/taller/taller_screen.h"
#include "features/tpv/tpv_screen.h"
#include "support/dialogo_abierto.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrlQuery>

using namespace qx;
using qxtest::EntornoTaller;
using qxtest::esperar;

namespace {

// Picks `clienteId` through the client picker opened by `selector`.
void elegirClientePrueba(taller::ClienteSelector *selector, const std::string &clienteId) {
    // The call has to come back before the sheet is answered, because the same function then finds
    // the open sheet and clicks in it.
    selector->elegir();
    QDialog *hoja = nullptr;
    // A failed QTRY_VERIFY returns from this helper only, so the helper must stay void and the
    // calling test still has to check what it needs afterwards.
    QTRY_VERIFY((hoja = qxtest::dialogoAbierto("selectorClienteSheet")));
    QAbstractButton *b = nullptr;
    // The row is found by the client's id rather than by its name, and polled because it may
    // appear later than the sheet itself.
    QTRY_VERIFY((b = hoja->findChild<QAbstractButton *>(QStringLiteral("cliente_") +
                                                        QString::fromStdString(clienteId))));
    b->click();
    // Returning only once the selector holds a client lets callers go straight on to the fields
    // that depend on it.
    QTRY_VERIFY(selector->cliente().has_value());
}

// Counts cards at any depth under the widget. A card on a hidden tab or panel is not visible to Qt
// and is left out, so callers poll this number while a list is being filled.
int tarjetasEn(QWidget *w) {
    int n = 0;
    for (QWidget *t : w->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")))
        if (t->isVisible()) ++n;
    return n;
}

// Gives the text of the first notice on show, or a null string when none is visible, so it can be
// polled until the panel has settled.
QString textoAvisoPanel(QWidget *panel) {
    for (QLabel *l : panel->findChildren<QLabel *>(QStringLiteral("avisoPanel")))
        if (l->isVisible()) return l->text();
    return {};
}

// The visible card showing `texto` (a line's full text is its tool tip).
QWidget *tarjetaCon(QWidget *w, const QString &texto) {
    // The tool tip must equal the text exactly and the first matching card wins, so the tests give
    // each repair a different client name.
    for (QWidget *t : w->findChildren<QWidget *>(QStringLiteral("tarjetaTaller"))) {
        if (!t->isVisible()) continue;
        for (QLabel *l : t->findChildren<QLabel *>())
            if (l->toolTip() == texto) return t;
    }
    // With no match the result is null; callers check it before clicking on the card.
    return nullptr;
}

// Right-clicks the card and answers "Eliminar".
void borrarTarjeta(QWidget *tarjeta) {
    // The card may be destroyed once the deletion goes through, so the pointer passed in must not
    // be used after this helper; look the card up again instead.
    QTest::mouseClick(tarjeta, Qt::RightButton);
    QDialog *pregunta = nullptr;
    QTRY_VERIFY((pregunta = qxtest::dialogoAbierto("dialogoEliminarTaller")));
    // This only answers the question. The row and the card go later, if at all, and the caller has
    // to wait for that.
    pregunta->findChild<QPushButton *>(QStringLiteral("confirmarEliminar"))->click();
}

// The explicit length is the eight bytes up to the second line feed plus four zero characters, 12
// in all; change it together with the literal. No image data follows, so the content serves for
// storing but not for drawing.
const QByteArray kPngFlujo("\x89PNG\r\n\x1a\n0000", 12);

}  // namespace

// Each test slot builds its own EntornoTaller, which is why every one can expect the first number
// (R-0001, C-0001) and exact row counts. Results are checked twice, on the widgets and in the
// stored rows, and the widgets are polled because they follow the data with a delay.
class TestFlujoTaller : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void repararConFotosYCita() {
        EntornoTaller e;
        e.app->router().go(QString(qx::rutas::kTaller));
        QTRY_VERIFY(qobject_cast<TallerScreen *>(e.pagina()));
        QWidget *izq = e.pagina()->findChild<QWidget *>(QStringLiteral("panelReparaciones"));
        QTRY_COMPARE(textoAvisoPanel(izq), QString("No hay reparaciones todavía."));

        izq->findChild<QPushButton *>(QStringLiteral("botonNuevo"))->click();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("nuevaReparacionSheet")));
        // The guarded pointer turns null if the sheet is destroyed while one of its own dialogs is
        // open; it is checked again after each nested dialog.
        QPointer<NuevaReparacionSheet> hoja = qobject_cast<NuevaReparacionSheet *>(d);
        // Without a client and a device type there is nothing to save, so the button starts
        // disabled; it is awaited as enabled further down, once both are set.
        QVERIFY(!hoja->botonGuardar()->isEnabled());
        // This client has a phone, which is what leads to the confirmation dialog after saving and
        // gives the link its number.
        elegirClientePrueba(hoja->selectorCliente(), e.conTelefono);
        QVERIFY(hoja);
        // The type through "Nuevo": the prompt trims what is typed.
        hoja->findChild<QPushButton *>(QStringLiteral("tipoDispositivo"))->click();
        QDialog *tipos = nullptr;
        QTRY_VERIFY((tipos = qxtest::dialogoAbierto("dialogoTipoDispositivo")));
        tipos->findChild<QPushButton *>(QStringLiteral("tipoNuevo"))->click();
        QDialog *prompt = nullptr;
        QTRY_VERIFY((prompt = qxtest::dialogoAbierto("dialogoTextoTipo")));
        QVERIFY(hoja);
        // The raw pointer is used again after the 50 ms wait, so this guard first proves that the
        // prompt survived it and did not close by itself.
        QPointer<QDialog> guardaPrompt(prompt);
        QTest::qWait(50);
        QVERIFY(guardaPrompt);
        // The surrounding spaces are deliberate: the stored type is compared with "Portátil"
        // without them.
        prompt->findChild<QLineEdit *>(QStringLiteral("textoTipo"))->setText("  Portátil  ");
        prompt->findChild<QPushButton *>(QStringLiteral("confirmarTexto"))->click();
        QTRY_VERIFY(!qxtest::dialogoAbierto("dialogoTipoDispositivo"));
        QVERIFY(hoja);
        hoja->findChild<QLineEdit *>(QStringLiteral("marca"))->setText("Zentra");
        hoja->findChild<QPlainTextEdit *>(QStringLiteral("descripcion"))->setPlainText("No carga");
        // The decimal comma is read as such: "45,5" is stored as 45.5.
        hoja->findChild<QLineEdit *>(QStringLiteral("presupuesto"))->setText("45,5");
        // The type is taken once the dialog's own work has ended (its list of types).
        QTRY_VERIFY(hoja->botonGuardar()->isEnabled());
        hoja->botonGuardar()->click();

        QDialog *wa = nullptr;
        QTRY_VERIFY((wa = qxtest::dialogoAbierto("dialogoWhatsApp")));
        // The text is copied before the click, since the label may be gone with its dialog
        // afterwards, and it is still needed to compare with the link and the stored id.
        const QString mensaje = wa->findChild<QLabel *>(QStringLiteral("mensajeWhatsApp"))->text();
        QVERIFY(mensaje.startsWith(QStringLiteral("✅ *Recepción confirmada — R-0001*")));
        wa->findChild<QPushButton *>(QStringLiteral("enviarWhatsApp"))->click();
        QTRY_VERIFY(!qxtest::dialogoAbierto("nuevaReparacionSheet"));
        // The environment collects the links the program opens instead of leaving the test, so
        // their number shows how many confirmations were sent.
        QCOMPARE(e.enlaces.size(), 1u);
        QCOMPARE(e.enlaces[0].path(), QString("/34600123456"));
        // The message holds line text, an emoji and an address with its own "?" and "=", all
        // percent-encoded in the link; only the fully decoded value can equal the text shown.
        QCOMPARE(QUrlQuery(e.enlaces[0]).queryItemValue("text", QUrl::FullyDecoded), mensaje);

        const Json filas = e.filas("reparaciones");
        QCOMPARE(filas.size(), 1u);
        const Reparacion r = Reparacion::fromRow(filas[0]);
        QCOMPARE(QString::fromStdString(*r.numeroReparacion), QString("R-0001"));
        QCOMPARE(QString::fromStdString(r.dispositivoTipo), QString("Portátil"));
        QCOMPARE(*r.presupuesto, 45.5);
        // The model was never typed, so it must come back as no value.
        QVERIFY(!r.modelo);
        // The confirmation carries the id of the row actually stored, so the client's link leads
        // to this repair.
        QVERIFY(mensaje.contains(QStringLiteral("https://app.ejemplo.es/?r=") +
                                 QString::fromStdString(r.id)));
        QTRY_COMPARE(tarjetasEn(izq), 1);

        // Photos of the repair, kept under the company's folder.
        TallerRepository repo = e.app->contexto().repositorios.taller(e.empresa.empresaId);
        // The photos go in through the repository, not the screen. The list it returns must be the
        // one written to the row, and the upper-case extension must not keep the second file out.
        const auto fotos = esperar(repo.anadirFotos(
            true, r.id, r.fotos,
            {ArchivoFoto{"frontal.png", kPngFlujo}, ArchivoFoto{"trasera.PNG", kPngFlujo}}));
        QCOMPARE(Reparacion::fromRow(e.filas("reparaciones")[0]).fotos, fotos);
        QCOMPARE(fotos.size(), 2u);
        QVERIFY(fotos[0].find(e.empresa.empresaId + "/" + r.id + "/foto_0_") != std::string::npos);

        // An appointment for the client without a phone: no confirmation, 10:00 when the
        // time is left unpicked.
        QWidget *der = e.pagina()->findChild<QWidget *>(QStringLiteral("panelPedidos"));
        // From here on `d` points to the appointment sheet; the repair sheet is already closed.
        der->findChild<QPushButton *>(QStringLiteral("botonNuevo"))->click();
        QTRY_VERIFY((d = qxtest::dialogoAbierto("nuevoPedidoCitaSheet")));
        auto *pedido = qobject_cast<NuevoPedidoCitaSheet *>(d);
        elegirClientePrueba(pedido->selectorCliente(), e.sinTelefono);
        pedido->findChild<QPlainTextEdit *>(QStringLiteral("descripcion"))
            ->setPlainText("Instalar TV");
        pedido->elegirCita();
        QDialog *dia = nullptr;
        QTRY_VERIFY((dia = qxtest::dialogoAbierto("dialogoDiaCita")));
        // The day is accepted as the dialog proposes it, which the check below expects to be
        // tomorrow.
        dia->findChild<QPushButton *>(QStringLiteral("aceptarDia"))->click();
        QDialog *hora = nullptr;
        QTRY_VERIFY((hora = qxtest::dialogoAbierto("dialogoHoraCita")));
        // Rejecting the time dialog must not throw away the day just accepted; the appointment
        // still gets a value.
        hora->reject();
        QTRY_VERIFY(pedido->cita().has_value());
        const QDate manana = QDate::currentDate().addDays(1);
        QCOMPARE(*pedido->cita(), QDateTime(manana, QTime(10, 0)));
        pedido->botonGuardar()->click();
        QTRY_VERIFY(!qxtest::dialogoAbierto("nuevoPedidoCitaSheet"));
        const Json citas = e.filas("pedidos_citas");
        QCOMPARE(citas.size(), 1u);
        // Appointments count apart from repairs: this is C-0001 although R-0001 already exists.
        QCOMPARE(citas[0]["numero_pedido"].get<std::string>(), std::string("C-0001"));
        // The date is stored as text with milliseconds and no zone mark, in the form
        // 2030-05-07T10:00:00.000.
        QCOMPARE(citas[0]["fecha_cita"].get<std::string>(),
                 manana.toString(Qt::ISODate).toStdString() + "T10:00:00.000");
        QVERIFY(citas[0]["notas"].is_null());
        // Still the single link of the repair: saving for a client without a phone opened none.
        QCOMPARE(e.enlaces.size(), 1u);
        QTRY_COMPARE(tarjetasEn(der), 1);
    }

    // A save that cannot finish (the insert fails, the budget cannot be read) shows the
    // red notice with its reason and keeps everything typed; saving again (the budget
    // mended) writes one row with the first number.
    void errorAlGuardar_data() {
        // `fallos` is how many of the next operations on the table are made to fail, and
        // `corregido` is the budget typed before the second save.
        QTest::addColumn<int>("fallos");
        QTest::addColumn<QString>("presupuesto");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("corregido");
        QTest::addColumn<double>("importe");  // < 0: none saved
        // One failure is armed, so the first save uses it up and the second goes through. The
        // negative amount tells the test to expect a null budget.
        QTest::newRow("la escritura falla") << 1 << ""
                                            << "Error al guardar: "
                                            << "" << -1.0;
        // No write is made to fail here; the unit after the number stops the save, and the reason
        // names the field. Once corrected, "12,5" is stored as 12.5.
        QTest::newRow("presupuesto ilegible") << 0 << "12,5 kg"
                                              << "Error al guardar: Presupuesto: "
                                              << "12,5" << 12.5;
    }
    void errorAlGuardar() {
        QFETCH(int, fallos);
        QFETCH(QString, presupuesto);
        QFETCH(QString, motivo);
        QFETCH(QString, corregido);
        QFETCH(double, importe);
        EntornoTaller e;
        // The failure is armed after the environment is built, so its own setup cannot consume it,
        // and it touches this table only.
        if (fallos > 0) e.backend->fallos().fallarSiguientes("pedidos_citas", fallos);
        GanchosTpv &g = ganchosTpv(e.app->sesion());
        // The sheet is opened through the counter's hook, so this first proves that the program
        // has installed it for the session.
        QVERIFY(g.nuevoPedidoCita);
        g.nuevoPedidoCita(&e.app->ventana(), std::string("Luis"));
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("nuevoPedidoCitaSheet")));
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("dependienteSheet"))->text(),
                 QString("Luis"));
        auto *pedido = qobject_cast<NuevoPedidoCitaSheet *>(d);
        elegirClientePrueba(pedido->selectorCliente(), e.sinTelefono);
        pedido->findChild<QPlainTextEdit *>(QStringLiteral("descripcion"))->setPlainText("Funda");
        auto *campo = pedido->findChild<QLineEdit *>(QStringLiteral("presupuesto"));
        campo->setText(presupuesto);
        pedido->botonGuardar()->click();
        QLabel *aviso = d->findChild<QLabel *>(QStringLiteral("avisoErrorSheet"));
        QTRY_VERIFY(aviso->isVisible());
        // Only the start is compared, because the rest of the text depends on the cause; on
        // failure the whole notice is printed.
        QVERIFY2(aviso->text().startsWith(motivo), qPrintable(aviso->text()));
        QVERIFY(qxtest::dialogoAbierto("nuevoPedidoCitaSheet"));
        // The failed attempt leaves no row behind and uses up no number, which is why the second
        // save still gets C-0001.
        QCOMPARE(e.filas("pedidos_citas").size(), 0u);
        QCOMPARE(campo->text(), presupuesto);
        // The button must be usable again after the error, or the second save could not be
        // started.
        QVERIFY(pedido->botonGuardar()->isEnabled());
        campo->setText(corregido);
        pedido->botonGuardar()->click();
        QTRY_VERIFY(!qxtest::dialogoAbierto("nuevoPedidoCitaSheet"));
        const Json citas = e.filas("pedidos_citas");
        QCOMPARE(citas.size(), 1u);
        QCOMPARE(citas[0]["numero_pedido"].get<std::string>(), std::string("C-0001"));
        QCOMPARE(citas[0]["dependiente_nombre"].get<std::string>(), std::string("Luis"));
        if (importe < 0)
            QVERIFY(citas[0]["presupuesto"].is_null());
        else
            QCOMPARE(citas[0]["presupuesto"].get<double>(), importe);
    }

    // The waiter's "Consultas" has both lists; a right click deletes after asking, and an
    // invoiced record stays.
    void consultasYBorrado() {
        EntornoTaller e;
        TallerRepository repo = e.app->contexto().repositorios.taller(e.empresa.empresaId);
        BorradorReparacion b;
        b.id = nuevoUuid();
        b.clienteId = e.sinTelefono;
        b.clienteNombre = "Bar Central";
        b.dispositivoTipo = "Tablet";
        b.descripcion = "Pantalla";
        esperar(repo.crearReparacion(b));
        // The copy shares all but its id and client name; it needs its own id to be a separate
        // row.
        BorradorReparacion f = b;
        f.id = nuevoUuid();
        f.clienteNombre = "Facturado SL";
        const Reparacion facturada = esperar(repo.crearReparacion(f));
        // The repair becomes invoiced by writing an invoice id straight into its row; a random one
        // is enough, as only its presence matters to this test.
        esperar(e.backend->update(Query("reparaciones").eq("id", facturada.id),
                                  Json{{"factura_id", nuevoUuid()}}));
        GanchosTpv &g = ganchosTpv(e.app->sesion());
        QVERIFY(g.consultasTaller);
        g.consultasTaller(&e.app->ventana());
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("consultasTallerSheet")));
        auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("pestanasConsultas"));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QString("Pedidos / Citas"));
        QWidget *consulta = tabs->widget(0);
        // The counter's sheet has no result count, while the full page below does.
        QVERIFY(!consulta->findChild<QLabel *>(QStringLiteral("cuentaResultados")));
        QTRY_COMPARE(tarjetasEn(consulta), 2);
        d->reject();

        // The full list as a page: the invoiced repair stays, the other goes.
        e.app->router().go(QString(qx::rutas::kGestionReparaciones));
        QWidget *lista = e.pagina();
        QTRY_COMPARE(tarjetasEn(lista), 2);
        QCOMPARE(lista->findChild<QLabel *>(QStringLiteral("cuentaResultados"))->text(),
                 QString("2 resultados"));
        QWidget *t = nullptr;
        QVERIFY((t = tarjetaCon(lista, "Facturado SL")));
        borrarTarjeta(t);
        // A fixed wait is needed because nothing is meant to change: the count is already 2, so
        // polling would pass at once, before a wrong deletion had time to happen.
        QTest::qWait(200);
        QCOMPARE(e.filas("reparaciones").size(), 2u);
        QVERIFY((t = tarjetaCon(lista, "Bar Central")));
        borrarTarjeta(t);
        // Here a change is expected, so the count is polled; the surviving id then proves that the
        // right repair was deleted.
        QTRY_COMPARE(e.filas("reparaciones").size(), 1u);
        QCOMPARE(e.filas("reparaciones")[0]["id"].get<std::string>(), facturada.id);
        QTRY_COMPARE(tarjetasEn(lista), 1);
        QCOMPARE(lista->findChild<QLabel *>(QStringLiteral("cuentaResultados"))->text(),
                 QString("1 resultado"));
    }

    // Deleting inside the waiter's "Consultas" closes only the question: the sheet stays
    // open on the same tab, without the deleted card.
    void borrarDentroDeConsultas() {
        EntornoTaller e;
        TallerRepository repo = e.app->contexto().repositorios.taller(e.empresa.empresaId);
        for (const char *nombre : {"Bar Central", "Lucía Gómez"}) {
            BorradorReparacion b;
            b.id = nuevoUuid();
            b.clienteId = e.sinTelefono;
            b.clienteNombre = nombre;
            b.dispositivoTipo = "Tablet";
            b.descripcion = "Pantalla";
            esperar(repo.crearReparacion(b));
        }
        ganchosTpv(e.app->sesion()).consultasTaller(&e.app->ventana());
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("consultasTallerSheet")));
        // Tells whether the sheet was destroyed by the deletion, which the raw pointer could not
        // show.
        QPointer<QDialog> hoja(d);
        QWidget *consulta =
            d->findChild<QTabWidget *>(QStringLiteral("pestanasConsultas"))->widget(0);
        QTRY_COMPARE(tarjetasEn(consulta), 2);
        QWidget *t = nullptr;
        QTRY_VERIFY((t = tarjetaCon(consulta, "Bar Central")));
        QTest::mouseClick(t, Qt::RightButton);
        QDialog *pregunta = nullptr;
        QTRY_VERIFY((pregunta = qxtest::dialogoAbierto("dialogoEliminarTaller")));
        auto *si = pregunta->findChild<QPushButton *>(QStringLiteral("confirmarEliminar"));
        // Real press and release events are sent to the button, rather than a call to click(), so
        // the sheet is tested against the same input a user gives.
        QTest::mouseClick(si, Qt::LeftButton);
        QTRY_COMPARE(e.filas("reparaciones").size(), 1u);
        QTRY_COMPARE(tarjetasEn(consulta), 1);
        // Gives a late close of the sheet time to show itself before the checks that it is still
        // open.
        QTest::qWait(300);
        QVERIFY(hoja);
        // Being alive is not enough, since a closed dialog can still exist; it must also be
        // visible.
        QVERIFY(hoja->isVisible());
        QVERIFY(tarjetaCon(consulta, "Lucía Gómez"));
        // A second deletion from the same sheet works as the first.
        QTest::mouseClick(tarjetaCon(consulta, "Lucía Gómez"), Qt::RightButton);
        QTRY_VERIFY((pregunta = qxtest::dialogoAbierto("dialogoEliminarTaller")));
        // This time the question is cancelled, so only the question closes and the remaining
        // repair stays stored.
        QTest::mouseClick(pregunta->findChild<QPushButton *>(QStringLiteral("cancelarEliminar")),
                          Qt::LeftButton);
        QTRY_VERIFY(!qxtest::dialogoAbierto("dialogoEliminarTaller"));
        QTest::qWait(100);
        QVERIFY(hoja && hoja->isVisible());
        QCOMPARE(e.filas("reparaciones").size(), 1u);
    }
};

// Runs the slots in order, errorAlGuardar once for each row of its data function. The .moc include
// must follow the class, because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestFlujoTaller)
#include "sesion/router/rutas.h"
#include "test_flujo_taller.moc"
