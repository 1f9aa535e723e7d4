// The customer's tracking page as the program composes it, nobody signed in: the
// exclusive-use address, a failed load, the phone check (empty, wrong, right in
// another form), the repair's view with its cards and photos, accepting the budget
// (cancelled, done once, or refused because the workshop moved the repair meanwhile).

#include "features/taller/entorno_seguimiento.h"
#include "support/dialogo_abierto.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qx;
using qxtest::EntornoSeguimiento;

namespace {

// Drives the customer's repair page through its widgets and checks three things: what it shows,
// how often it calls the backend and what state ends up stored. A test stores a repair in the
// environment, opens its page and usually passes the phone check before looking at cards or the
// budget button. The helpers below read only what is visible and type as a user would. The
// environment is shared through one member that is built anew around each test, so queued
// failures, call counts and rows do not carry over.
const char *const kRpcConsultaSeguimiento = "consultar_seguimiento_reparacion";

// Titles come in widget tree order, so callers that compare whole lists check the order of the
// cards too. Visibility is taken relative to the page, so a card hidden inside it is left out even
// though the widget exists.
QStringList tarjetasSeguimiento(QWidget *pagina) {
    QStringList out;
    for (auto *t : pagina->findChildren<QWidget *>(QStringLiteral("tarjetaSeguimiento")))
        if (t->isVisibleTo(pagina)) out << t->property("titulo").toString();
    return out;
}

// An empty result stands for a missing label, a hidden one or one without text. Comparing with a
// non-empty text therefore also proves that the label is shown.
QString textoPruebaSeguimiento(QWidget *pagina, const char *nombre) {
    auto *l = pagina->findChild<QLabel *>(QLatin1String(nombre));
    return l && l->isVisibleTo(pagina) ? l->text() : QString();
}

// Goes through key events rather than setText(), which would not emit textEdited. Selecting all
// first makes the Backspace remove whatever an earlier attempt left, so the new text replaces the
// old one.
void teclearSeguimiento(SeguimientoReparacionScreen *p, const QString &texto) {
    QLineEdit *campo = p->campoTelefono();
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Backspace);
    QTest::keyClicks(campo, texto);
}

}  // namespace

class TestSeguimientoReparacion : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoSeguimiento> e_;

    // Opens the repair and passes the phone check.
    SeguimientoReparacionScreen *verificada(const std::string &id) {
        // Returns null when the page does not open, load or accept the phone in time. QVERIFY
        // cannot be used here because it returns without a value, so callers must check the
        // pointer themselves.
        auto *p = e_->abrir(id);
        if (!p || !QTest::qWaitFor([p] { return !p->cargando(); }, 30000)) return nullptr;
        // Only works for repairs that keep the environment's default phone; a test that overrides
        // it cannot use this helper.
        teclearSeguimiento(p, QStringLiteral("600123456"));
        QTest::keyClick(p->campoTelefono(), Qt::Key_Return);
        return QTest::qWaitFor([p] { return p->verificado(); }, 30000) ? p : nullptr;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so the rows of
    // vistaSegunElRegistro do not see each other's repairs.
    void init() { e_ = std::make_unique<EntornoSeguimiento>(); }
    void cleanup() { e_.reset(); }

    void usoExclusivoSinLlamadas() {
        // The failures are queued so that a lookup made by mistake would also surface as a failed
        // load; the final count of 0 shows that none was made.
        e_->backend->fallos().fallarSiguientes(kRpcConsultaSeguimiento, 5);
        auto *p = e_->abrir("_");
        QVERIFY(p);
        QTRY_VERIFY(!p->cargando());
        QCOMPARE(textoPruebaSeguimiento(p, "textoError"), QStringLiteral("Acceso no disponible"));
        QCOMPARE(textoPruebaSeguimiento(p, "pieSeguimiento"),
                 QStringLiteral("Powered by Quexal · seguimiento.taller.example"));
        QCOMPARE(e_->backend->fallos().llamadas(kRpcConsultaSeguimiento), 0);
    }

    void cargaFallida() {
        // Only one failure is queued, so it is the page's first lookup, the load itself, that
        // receives it. The backend's message must appear after the page's own prefix.
        e_->backend->fallos().fallarSiguientes(kRpcConsultaSeguimiento, 1);
        auto *p = e_->abrir(e_->reparacion({}));
        QTRY_VERIFY(!p->cargando());
        QCOMPARE(textoPruebaSeguimiento(p, "textoError"),
                 QStringLiteral("Error al cargar: Fallo de red simulado"));
    }

    // The third wrong phone locks the link for a minute, and the page says so instead of
    // the mismatch text; even the right phone waits.
    void enlaceBloqueado() {
        auto *p = e_->abrir(e_->reparacion({}));
        QVERIFY(p);
        QTRY_VERIFY(!p->cargando());
        auto *continuar = p->findChild<QPushButton *>(QStringLiteral("continuarSeguimiento"));
        // The first three are wrong and use up the attempts. The fourth is the right number
        // written with spaces, and must still be refused because the link is already locked.
        for (const char *t : {"600000001", "600000002", "600000003", "600 12 34 56"}) {
            // Taken anew in each round: the wait for a higher count proves that this click reached
            // the backend, even the fourth one, before the answer is judged.
            const int antes = e_->backend->fallos().llamadas(kRpcConsultaSeguimiento);
            teclearSeguimiento(p, QString::fromLatin1(t));
            continuar->click();
            QTRY_VERIFY(e_->backend->fallos().llamadas(kRpcConsultaSeguimiento) > antes);
            QTRY_VERIFY(p->noCoincide());
        }
        QVERIFY(!p->verificado());
        QCOMPARE(textoPruebaSeguimiento(p, "textoNoCoincide"),
                 QStringLiteral("Demasiados intentos: este enlace está bloqueado. Vuelve a "
                                "intentarlo en 1 minuto."));
    }

    // Signed out, a wrong phone shows the mismatch text and nothing of the repair; typing
    // clears it; an empty field does nothing; the phone typed with prefix and dashes
    // opens the repair's view with its values.
    void comprobacionDelTelefono() {
        const std::string id = e_->reparacion({});
        QVERIFY(!e_->app->sesion().currentUser.value());
        auto *p = e_->abrir(id);
        QVERIFY(p);
        QTRY_VERIFY(!p->cargando());
        QVERIFY(!p->error());
        QVERIFY(p->campoTelefono()->isVisible());
        auto *continuar = p->findChild<QPushButton *>(QStringLiteral("continuarSeguimiento"));

        // The load may already have made calls, so the count is compared with this value and not
        // with 0.
        const int antes = e_->backend->fallos().llamadas(kRpcConsultaSeguimiento);
        // Separators alone leave no digits, so this counts as an empty phone although the field
        // has text.
        teclearSeguimiento(p, QStringLiteral(" - ( ) "));
        continuar->click();
        // A call that must not happen cannot be waited for, so a short pause gives a wrongly
        // started one time to be counted.
        QTest::qWait(50);
        QCOMPARE(e_->backend->fallos().llamadas(kRpcConsultaSeguimiento), antes);

        // Differs from the stored 600123456 only in its last digit, so a near match must fail too.
        teclearSeguimiento(p, QStringLiteral("600 12 34 57"));
        continuar->click();
        QTRY_VERIFY(p->noCoincide());
        QCOMPARE(textoPruebaSeguimiento(p, "textoNoCoincide"),
                 QStringLiteral("Número no coincide. Compruébalo e inténtalo de nuevo."));
        QVERIFY(!p->verificado());
        QVERIFY(tarjetasSeguimiento(p).isEmpty());
        // One more key is enough to withdraw the mismatch, without sending anything again.
        QTest::keyClick(p->campoTelefono(), Qt::Key_8);
        QVERIFY(!p->noCoincide());
        QVERIFY(textoPruebaSeguimiento(p, "textoNoCoincide").isEmpty());

        // Without its signs this is 34600123456, which must match 600123456 despite the country
        // prefix. Return is pressed instead of the button, so both ways of sending are covered.
        teclearSeguimiento(p, QStringLiteral("+34 (600) 12-34-56"));
        QTest::keyClick(p->campoTelefono(), Qt::Key_Return);
        QTRY_VERIFY(p->verificado());
        QTRY_VERIFY(tarjetasSeguimiento(p).size() == 4);
        QCOMPARE(tarjetasSeguimiento(p),
                 (QStringList{"Dispositivo", "Avería descrita", "Fechas", "Presupuesto"}));
        QCOMPARE(textoPruebaSeguimiento(p, "numeroRegistro"), QStringLiteral("R-0012"));
        QCOMPARE(textoPruebaSeguimiento(p, "textoEstado"),
                 QStringLiteral("Estado: Pdte. aceptar ppto."));
        QCOMPARE(textoPruebaSeguimiento(p, "importePresupuesto"), QStringLiteral("89,90 €"));
        QStringList valores;
        // The labels of all the cards share one name, so the list checks the values together with
        // their order, and the dates in day/month/year form.
        for (auto *l : p->findChildren<QLabel *>(QStringLiteral("valorFila"))) valores << l->text();
        QCOMPARE(valores, (QStringList{"Móvil", "Zentra", "K2 Pro", "356789012345678", "05/03/2026",
                                       "12/03/2026"}));
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("aceptarPresupuesto")));
    }

    // The photos of the storage as 88 × 88 thumbnails; one that cannot be read shows
    // the broken tile.
    void fotos() {
        const std::string a = e_->foto("1.png", QColor(13, 148, 136));
        const std::string b = e_->foto("2.png", QColor(234, 88, 12));
        // Keeps the address of a stored photo and changes only the file name, so it points to the
        // same place but to a file that was never stored. If "2.png" were not in the address,
        // replace() would throw.
        std::string falta = b;
        falta.replace(falta.find("2.png"), 5, "9.png");
        auto *p = verificada(e_->reparacion({{"fotos", Json::array({a, b, falta})}}));
        QVERIFY(p);
        QVERIFY(tarjetasSeguimiento(p).contains(QStringLiteral("Fotos de la reparación")));
        const auto miniaturas = p->findChildren<QWidget *>(QStringLiteral("miniaturaFoto"));
        // The unreadable photo keeps its place in the list: three addresses give three tiles, and
        // the last one is the broken one.
        QCOMPARE(miniaturas.size(), 3);
        // Photos load after the view is built, so the state is polled instead of read once.
        QTRY_COMPARE(miniaturas[2]->property("estadoFoto").toString(), QStringLiteral("rota"));
        QTRY_COMPARE(miniaturas[0]->property("estadoFoto").toString(), QStringLiteral("cargada"));
        QCOMPARE(miniaturas[1]->property("estadoFoto").toString(), QStringLiteral("cargada"));
        QCOMPARE(miniaturas[0]->size(), QSize(88, 88));
    }

    void vistaSegunElRegistro_data() {
        QTest::addColumn<QString>("estado");
        // A QVariant so that a row can tell "no budget" (invalid) from a budget of 0.
        QTest::addColumn<QVariant>("presupuesto");
        QTest::addColumn<QString>("descripcion");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<bool>("boton");
        QTest::addColumn<QStringList>("tarjetas");
        const QStringList todas{"Dispositivo", "Avería descrita", "Fechas", "Presupuesto"};
        QTest::newRow("ya aceptado: el aviso desde el principio")
            << "presupuestoAceptado" << QVariant(50.0) << "Pantalla" << true << false << todas;
        QTest::newRow("entregado: ni aviso ni botón")
            << "entregado" << QVariant(50.0) << "Pantalla" << false << false << todas;
        // A budget of 0 is still a budget: it keeps its card and can be accepted. The empty
        // description drops only the fault card.
        QTest::newRow("presupuesto 0 y sin avería")
            << "pendienteAceptacion" << QVariant(0.0) << "" << false << true
            << QStringList{"Dispositivo", "Fechas", "Presupuesto"};
        QTest::newRow("sin presupuesto")
            << "recepcionado" << QVariant() << "Pantalla" << false << false
            << QStringList{"Dispositivo", "Avería descrita", "Fechas"};
    }
    void vistaSegunElRegistro() {
        QFETCH(QString, estado);
        QFETCH(QVariant, presupuesto);
        QFETCH(QString, descripcion);
        QFETCH(bool, banner);
        QFETCH(bool, boton);
        QFETCH(QStringList, tarjetas);
        auto *p = verificada(e_->reparacion(
            {{"estado", estado.toStdString()},
             {"presupuesto", presupuesto.isValid() ? Json(presupuesto.toDouble()) : Json()},
             {"descripcion", descripcion.toStdString()}}));
        QVERIFY(p);
        QCOMPARE(tarjetasSeguimiento(p), tarjetas);
        // Banner and state chip exclude each other: the accepted row expects the banner and no
        // chip, the other rows the chip and no banner.
        QCOMPARE(bool(p->findChild<QWidget *>(QStringLiteral("bannerExito"))), banner);
        QCOMPARE(bool(p->findChild<QWidget *>(QStringLiteral("chipEstado"))), !banner);
        QCOMPARE(bool(p->findChild<QPushButton *>(QStringLiteral("aceptarPresupuesto"))), boton);
    }

    // Cancelling changes nothing; "Sí, aceptar" stores the new state once and the page
    // shows the banner without the button.
    void aceptarPresupuesto() {
        const std::string id = e_->reparacion({});
        auto *p = verificada(id);
        QVERIFY(p);
        p->findChild<QPushButton *>(QStringLiteral("aceptarPresupuesto"))->click();
        QDialog *d = nullptr;
        // The dialog is polled for, and the pointer is assigned inside the condition so that it
        // holds the dialog found by the successful try.
        QTRY_VERIFY((d = qxtest::dialogoAbierto("dialogoAceptarPresupuesto")));
        d->findChild<QPushButton *>(QStringLiteral("cancelarAceptacion"))->click();
        // The first dialog must be gone before the button is pressed again, or the next search by
        // name could find the old one.
        QTRY_VERIFY(!qxtest::dialogoAbierto("dialogoAceptarPresupuesto"));
        QCOMPARE(e_->estado(id), std::string("pendienteAceptacion"));
        QVERIFY(!p->aceptado());

        p->findChild<QPushButton *>(QStringLiteral("aceptarPresupuesto"))->click();
        QTRY_VERIFY((d = qxtest::dialogoAbierto("dialogoAceptarPresupuesto")));
        d->findChild<QPushButton *>(QStringLiteral("confirmarAceptacion"))->click();
        QTRY_VERIFY(p->aceptado());
        QCOMPARE(e_->estado(id), std::string("presupuestoAceptado"));
        // Polled because the view may be rebuilt after the acceptance is flagged.
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("bannerExito")));
        QTRY_VERIFY(!p->findChild<QPushButton *>(QStringLiteral("aceptarPresupuesto")));
    }

    // The workshop moved the repair on while the page was open: nothing is changed, and
    // the page shows the real state instead of a success.
    void aceptarTrasUnCambioDelTaller() {
        const std::string id = e_->reparacion({});
        auto *p = verificada(id);
        QVERIFY(p);
        // Written straight to the backend and waited for, so the stored state has certainly
        // changed before the customer accepts, while the page still offers the button.
        qxtest::esperar(e_->backend->update(Query("reparaciones").eq("id", id),
                                            Json{{"estado", "pendienteEntrega"}}));
        p->findChild<QPushButton *>(QStringLiteral("aceptarPresupuesto"))->click();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("dialogoAceptarPresupuesto")));
        d->findChild<QPushButton *>(QStringLiteral("confirmarAceptacion"))->click();
        // Waiting for the new state text comes first: it marks the end of the refused attempt, so
        // the checks that nothing was accepted are not made too early.
        QTRY_COMPARE(textoPruebaSeguimiento(p, "textoEstado"),
                     QStringLiteral("Estado: Pdte. entrega"));
        QVERIFY(!p->aceptado());
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("bannerExito")));
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("aceptarPresupuesto")));
        QCOMPARE(e_->estado(id), std::string("pendienteEntrega"));
    }

    // A failed acceptance leaves the page usable with its button.
    void aceptacionFallida() {
        const std::string id = e_->reparacion({});
        auto *p = verificada(id);
        QVERIFY(p);
        // Queued after the phone check, and for the acceptance call alone, so opening the page is
        // not affected.
        e_->backend->fallos().fallarSiguientes("aceptar_presupuesto_reparacion", 1);
        p->findChild<QPushButton *>(QStringLiteral("aceptarPresupuesto"))->click();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("dialogoAceptarPresupuesto")));
        d->findChild<QPushButton *>(QStringLiteral("confirmarAceptacion"))->click();
        QTRY_VERIFY(!p->aceptando());
        QPushButton *b = nullptr;
        // The button is looked up again on each try instead of keeping the earlier pointer, which
        // a rebuilt view would leave dangling.
        QTRY_VERIFY((b = p->findChild<QPushButton *>(QStringLiteral("aceptarPresupuesto"))) &&
                    b->isEnabled());
        QCOMPARE(b->text(), QStringLiteral("Aceptar presupuesto"));
        QCOMPARE(e_->estado(id), std::string("pendienteAceptacion"));
    }
};

QTEST_MAIN(TestSeguimientoReparacion)
#include "test_seguimiento_reparacion.moc"
