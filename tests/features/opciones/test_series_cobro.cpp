// Numbering series and payment methods through the real composition: the hub's card
// opens "/opciones/series"; its "Series" tab lists the live series and the prefixes in
// use, creates, configures, edits and deletes through the series dialog (whose refused
// saves stay open with the reason); the "Formas de cobro" tab writes the company's
// payment switches and accounts, which the charge dialog and the document editor offer.

#include "core/util/uuid.h"
#include "features/home/entorno_home.h"
#include "features/opciones/dialog_serie.h"
#include "features/opciones/opciones_screen.h"
#include "features/opciones/series_cobro.h"
#include "features/opciones/series_content.h"
#include "shared/models/numeracion.h"
#include "shared/repositories/numeracion_rpc.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"

#include <QApplication>
#include <QComboBox>
#include <QFloat16>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace qx;
using qxtest::esperar;

namespace {

// Expected examples are built from the current year, so "F" + anio() + "/0004" matches whichever
// year the tests run in.
QString anio() { return QString::number(momentoActual().date().year()); }

}  // namespace

// Each test drives the page with clicks and keys, then checks the result twice: in the widgets and
// in the rows read straight from the backend. The helpers that write rows bypass the page, so they
// must run before the page loads or stand for something happening elsewhere.
class TestSeriesCobro : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoHome> e_;

    AppRouter &router() { return e_->app->router(); }
    QWidget *ventana() { return &e_->app->ventana(); }
    // Filters by company but sets no order, so the tests index a row only where they expect a
    // single one.
    Json filas(const char *tabla) {
        return e_->backend->seleccionar(Query(tabla).eq("empresa_id", e_->empresa.empresaId));
    }
    Json config() { return filas("config").at(0); }
    // Live series alone: after a delete this is empty while filas("series") still returns the
    // inactive row.
    std::vector<SerieFact> activas() { return SeriesRepository::activas(filas("series")); }
    // Records an issued number without moving any series counter; a test that needs both also
    // calls consumirNumeroSerie.
    void documento(const std::string &serie, const std::string &tipo, int numero) {
        Json f{{"id", nuevoUuid()},
               {"empresa_id", e_->empresa.empresaId},
               {"serie", serie},
               {"tipo", tipo},
               {"numero_correlativo", numero}};
        e_->backend->insertar("documentos", f, false);
    }
    // Ticket rows carry no "tipo"; their prefix is expected on a card ending in "_ticket" all the
    // same.
    void ticket(const std::string &serie, int numero) {
        Json f{{"id", nuevoUuid()},
               {"empresa_id", e_->empresa.empresaId},
               {"serie", serie},
               {"numero_correlativo", numero}};
        e_->backend->insertar("tickets", f, false);
    }
    // Returns the new id so the caller can consume numbers from this series. The name, "Serie "
    // plus the prefix, is what the delete confirmation later quotes.
    std::string serie(const std::string &prefijo, int siguiente, const std::string &tipo) {
        const std::string id = nuevoUuid();
        Json s{{"id", id},
               {"empresa_id", e_->empresa.empresaId},
               {"nombre", "Serie " + prefijo},
               {"prefijo", prefijo},
               {"tipo_doc", tipo},
               {"siguiente_numero", siguiente},
               {"activa", true}};
        e_->backend->insertar("series", s, false);
        return id;
    }
    // The hub's "Series y Cobros" card, as the user reaches it.
    SeriesCobro *abrir() {
        // The unlock has to be set before navigating, because the options open only behind it.
        e_->sesion().opcionesDesbloqueadas = true;
        router().go(QString(qx::rutas::kOpciones));
        auto *hub = qobject_cast<OpcionesScreen *>(router().paginaActual());
        if (!hub) return nullptr;
        // The card is chosen by position, the sixth of the hub. If the cards are reordered,
        // another page opens, the cast below gives null and the callers' checks fail.
        hub->cards()[5].onTap();
        return qobject_cast<SeriesCobro *>(router().paginaActual());
    }
    // The tab once the live list and the prefixes in use have arrived; none when they
    // have not arrived in time.
    SeriesContent *contenido(SeriesCobro *s) {
        // The page must not be null, since it is used at once; null comes back only when the list
        // is still loading at the end of the wait.
        SeriesContent *c = s->series();
        if (!QTest::qWaitFor([c] { return !c->estadoSeries().cargando; })) return nullptr;
        // A fixed pause, with no condition behind it, for the prefixes in use. Tests that depend
        // on a detected card still poll for it with QTRY.
        QTest::qWait(50);
        return c;
    }
    DialogSerie *dialogoSerie() {
        DialogSerie *d = nullptr;
        // The lambda assigns and tests in one step, so when the wait succeeds d already points to
        // the open dialog; on a timeout the caller gets null.
        const bool abierto = QTest::qWaitFor(
            [&] { return (d = qxtest::dialogoAbierto<DialogSerie>("dialogoSerie")); });
        return abierto ? d : nullptr;
    }
    QString textoEjemplo(SeriesContent *c, const QString &tarjeta) {
        QWidget *t = c->tarjeta(tarjeta);
        // A missing card gives an empty text, so the caller's comparison fails and shows both
        // values.
        if (!t) return {};
        return t->findChild<QLabel *>(QStringLiteral("lineaEjemplo"))->text();
    }

private Q_SLOTS:
    void init() {
        // Qt Test calls this before each test and before each data row, so series, documents and
        // settings written by one case never reach the next.
        e_ = std::make_unique<qxtest::EntornoHome>();
        e_->abrirComoAdministrador(1100, 760);
    }
    void cleanup() {
        // Dialogs go first, while the environment they were opened in still exists.
        qxtest::borrarDialogos();
        e_.reset();
    }

    // ---------------------------------------------------------------- series tab

    // Nothing configured nor issued: the information and the empty state; the floating
    // button follows the selected tab.
    void vacioYPestanas() {
        SeriesCobro *s = abrir();
        QVERIFY(s);
        QCOMPARE(s->findChild<QLabel *>("tituloPagina")->text(),
                 QStringLiteral("Series y Formas de cobro"));
        SeriesContent *c = contenido(s);
        QVERIFY(c);
        QVERIFY(c->tarjeta("estadoVacio"));
        QVERIFY(c->cabeceras().isEmpty());
        QVERIFY(s->botonAnadir()->isVisible());
        s->pestanas()->setCurrentIndex(1);
        QVERIFY(!s->botonAnadir()->isVisible());
        QVERIFY(s->formasCobro()->isVisible());
        s->pestanas()->setCurrentIndex(0);
        QVERIFY(s->botonAnadir()->isVisible());
        // Clicked only after returning to the series tab, since the button is hidden on the other
        // one.
        QTest::mouseClick(s->botonAnadir(), Qt::LeftButton);
        DialogSerie *d = dialogoSerie();
        QVERIFY(d);
        QVERIFY(d->esNuevo());
        QCOMPARE(d->control<QLineEdit>("campoInicio")->text(), QStringLiteral("1"));
        QCOMPARE(d->tipo(), std::string("factura"));
        // The proposed start 1 and type "factura" are not enough to save: no prefix has been typed
        // yet.
        QVERIFY(!d->control<QPushButton>("botonPrincipal")->isEnabled());
    }

    // Invoices issued with F and tickets with T (the standard numbering) show as prefixes
    // in use under their types; "Configurar" proposes them with the next number, creates
    // the series, and the prefix leaves the detected cards.
    void detectadasYConfigurar() {
        for (int n = 1; n <= 3; ++n) documento("F", "factura", n);
        // A single ticket with number 5 must propose 6, which shows that the next number follows
        // the highest one issued and not how many there are. The three invoices above propose 4 by
        // the same rule.
        ticket("T", 5);
        SeriesContent *c = contenido(abrir());
        QVERIFY(c);
        // Polled because the prefixes may arrive after the series list. One header is expected for
        // each type that has cards.
        QTRY_COMPARE(c->cabeceras(), (QStringList{"FACTURA", "TICKET TPV"}));
        QCOMPARE(textoEjemplo(c, "detectada_F_factura"),
                 "Ejemplo: F" + anio() + "/0004  ·  Siguiente: 4");
        QCOMPARE(textoEjemplo(c, "detectada_T_ticket"),
                 "Ejemplo: T" + anio() + "/0006  ·  Siguiente: 6");

        // The cards are named by state, prefix and type, so the button is looked up inside its own
        // card; the other detected card has one too.
        QTest::mouseClick(
            c->tarjeta("detectada_F_factura")->findChild<QPushButton *>("botonConfigurar"),
            Qt::LeftButton);
        DialogSerie *d = dialogoSerie();
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel *>("tituloDialogo")->text(), QStringLiteral("Nueva serie"));
        QCOMPARE(d->control<QPushButton>("botonPrincipal")->text(), QStringLiteral("Crear"));
        // The prefix doubles as the proposed name, and the start is the card's next number, 4.
        QCOMPARE(d->control<QLineEdit>("campoNombre")->text(), QStringLiteral("F"));
        QCOMPARE(d->control<QLineEdit>("campoInicio")->text(), QStringLiteral("4"));
        // F is in use, yet configuring it from its own card raises no collision. Typing the same
        // prefix into a blank dialog does, as colisionYRechazo checks.
        QVERIFY(!d->colisionDetectada());
        QTest::mouseClick(d->control<QPushButton>("botonPrincipal"), Qt::LeftButton);
        QTRY_VERIFY(!qxtest::dialogoAbierto<DialogSerie>("dialogoSerie"));
        // The dialog closes once the save has succeeded, so the backend can be read here without
        // polling.
        const auto series = activas();
        QCOMPARE(series.size(), 1u);
        QCOMPARE(series[0].prefijo, std::string("F"));
        QCOMPARE(series[0].siguienteNumero, 4);
        QTRY_VERIFY(c->tarjeta("serie_F_factura"));
        QTRY_VERIFY(!c->tarjeta("detectada_F_factura"));
        // T has no series of its own, so configuring F must leave its card alone.
        QVERIFY(c->tarjeta("detectada_T_ticket"));
        QCOMPARE(textoEjemplo(c, "serie_F_factura"),
                 "Ejemplo: F" + anio() + "/0004  ·  Siguiente: 4");
    }

    // What the dialog lets through as it is typed: the prefix keeps letters, digits and
    // "-" up to six; the preview and the main button follow every key.
    void dialogo_data() {
        QTest::addColumn<QString>("prefijo");
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("vista");  // "%1" is the year
        QTest::addColumn<bool>("activo");
        // The prefix is put in capitals and the number padded to four digits: "a" and "007"
        // preview as A, the year and /0007, and 7 is what gets stored.
        QTest::newRow("minúsculas y ceros") << "a"
                                            << "007"
                                            << "A%1/0007" << true;
        // Without a prefix there is no first document to show, so the preview is a dash and holds
        // no year marker.
        QTest::newRow("sin prefijo") << ""
                                     << "1"
                                     << "—" << false;
        // Zero is previewed as typed but cannot be saved; the lowest start that enables the button
        // is 1.
        QTest::newRow("inicio cero") << "b"
                                     << "0"
                                     << "B%1/0000" << false;
        // An empty start previews as 1 although the button stays disabled, so the preview alone
        // does not tell whether the input is complete.
        QTest::newRow("inicio vacío") << "b"
                                      << ""
                                      << "B%1/0001" << false;
        // Characters after the sixth are dropped: "abcdefgh" leaves ABCDEF.
        QTest::newRow("séptimo carácter") << "abcdefgh"
                                          << "3"
                                          << "ABCDEF%1/0003" << true;
        // Characters that are not allowed vanish without a substitute, so "a/ b" becomes AB.
        QTest::newRow("barra y blanco") << "a/ b"
                                        << "12"
                                        << "AB%1/0012" << true;
        // The dash is kept in the prefix, while the letter typed into the number is skipped: "1x2"
        // gives 12.
        QTest::newRow("letras en el número") << "c-1"
                                             << "1x2"
                                             << "C-1%1/0012" << true;
    }
    void dialogo() {
        QFETCH(QString, prefijo);
        QFETCH(QString, inicio);
        QFETCH(QString, vista);
        QFETCH(bool, activo);
        SeriesCobro *s = abrir();
        QVERIFY(contenido(s));
        QTest::mouseClick(s->botonAnadir(), Qt::LeftButton);
        DialogSerie *d = dialogoSerie();
        QVERIFY(d);
        QTest::keyClicks(d->control<QLineEdit>("campoNombre"), "Taller");
        // Typed key by key and not with setText, because the cases are about what the field does
        // with each key.
        QTest::keyClicks(d->control<QLineEdit>("campoPrefijo"), prefijo);
        // The dialog opens with 1 in this field; without clearing it, "007" would be typed after
        // that 1.
        d->control<QLineEdit>("campoInicio")->clear();
        QTest::keyClicks(d->control<QLineEdit>("campoInicio"), inicio);
        // The year is filled in only where the marker exists, since arg() on a text without one
        // prints a warning.
        QCOMPARE(d->primerDocumento(), vista.contains("%1") ? vista.arg(anio()) : vista);
        QCOMPARE(d->control<QLabel>("vistaPrimerDocumento")->text(),
                 QStringLiteral("Primer documento: <b>%1</b>").arg(d->primerDocumento()));
        QCOMPARE(d->control<QPushButton>("botonPrincipal")->isEnabled(), activo);
        // Rows with a disabled button end here; the others go on to check that what was previewed
        // is what is stored.
        if (!activo) return;
        QTest::mouseClick(d->control<QPushButton>("botonPrincipal"), Qt::LeftButton);
        QTRY_VERIFY(!qxtest::dialogoAbierto<DialogSerie>("dialogoSerie"));
        const auto series = activas();
        QCOMPARE(series.size(), 1u);
        // The text before the year marker is the prefix expected in the row: "C-1%1/0012" gives
        // "C-1".
        const QString esperado = vista.left(vista.indexOf("%1"));
        QCOMPARE(QString::fromStdString(series[0].prefijo), esperado);
        QCOMPARE(QString::fromStdString(series[0].nombre), QStringLiteral("Taller"));
        // The expected number is the typed start without its non-digits: "1x2" gives 12 and "007"
        // gives 7.
        QCOMPARE(series[0].siguienteNumero,
                 inicio.remove(QRegularExpression("[^0-9]")).toLongLong());
    }

    // A new series on a prefix already in use warns, and a start at or below the numbers
    // issued is refused: the dialog stays open with its input and the reason in red, and
    // nothing is written; the corrected start saves.
    void colisionYRechazo() {
        for (int n = 1; n <= 3; ++n) documento("F", "factura", n);
        SeriesCobro *s = abrir();
        SeriesContent *c = contenido(s);
        QVERIFY(c);
        QTRY_VERIFY(c->tarjeta("detectada_F_factura"));
        // This dialog is opened blank, so its start is still 1, which collides with the invoices 1
        // to 3 already issued.
        QTest::mouseClick(s->botonAnadir(), Qt::LeftButton);
        DialogSerie *d = dialogoSerie();
        QTest::keyClicks(d->control<QLineEdit>("campoNombre"), "Facturas");
        QVERIFY(d->control<QWidget>("avisoColision")->isHidden());
        // A lowercase "f" must be matched against the issued "F", so the comparison has to ignore
        // case.
        QTest::keyClicks(d->control<QLineEdit>("campoPrefijo"), "f");
        QVERIFY(d->colisionDetectada());
        QVERIFY(!d->control<QWidget>("avisoColision")->isHidden());
        QVERIFY(d->control<QPushButton>("botonPrincipal")->isEnabled());  // warns, not blocks
        QTest::mouseClick(d->control<QPushButton>("botonPrincipal"), Qt::LeftButton);
        // Waits for the refused save to finish. Checking at once that the dialog is open would
        // also pass while the save was still running.
        QTRY_VERIFY(!d->guardando());
        QVERIFY(qxtest::dialogoAbierto<DialogSerie>("dialogoSerie"));
        auto *error = d->control<QLabel>("avisoError");
        QVERIFY(!error->isHidden());
        // The reason has to mention 4, the first number free after the three invoices.
        QVERIFY2(error->text().startsWith("Error al guardar: ") && error->text().contains("4"),
                 qPrintable(error->text()));
        QVERIFY(activas().empty());
        // The field keeps the text as typed; the capital appears in the stored prefix, checked at
        // the end of this test.
        QCOMPARE(d->control<QLineEdit>("campoPrefijo")->text(), QStringLiteral("f"));

        // The same dialog is used again with only the start changed, from 1 to 4, the lowest value
        // above the last invoice.
        d->control<QLineEdit>("campoInicio")->setText(QStringLiteral("4"));
        QTest::mouseClick(d->control<QPushButton>("botonPrincipal"), Qt::LeftButton);
        QTRY_VERIFY(!qxtest::dialogoAbierto<DialogSerie>("dialogoSerie"));
        QCOMPARE(activas().size(), 1u);
        QCOMPARE(activas()[0].prefijo, std::string("F"));
    }

    // Editing a series whose counter moved on elsewhere cannot put it back; moving it to
    // another type regroups it; deleting asks first, leaves the row inactive, and its
    // prefix comes back as in use with the number after those issued.
    void editarYEliminar() {
        // The counter starts at 1 with no documents issued, so the number the dialog loads is
        // correct until the loop below moves it on.
        const std::string id = serie("A", 1, "factura");
        SeriesContent *c = contenido(abrir());
        QVERIFY(c);
        QTRY_VERIFY(c->tarjeta("serie_A_factura"));
        QTest::mouseClick(c->tarjeta("serie_A_factura")->findChild<QToolButton *>("botonEditar"),
                          Qt::LeftButton);
        DialogSerie *d = dialogoSerie();
        QCOMPARE(d->findChild<QLabel *>("tituloDialogo")->text(), QStringLiteral("Editar serie"));
        QCOMPARE(d->control<QPushButton>("botonPrincipal")->text(), QStringLiteral("Guardar"));
        QCOMPARE(d->control<QLineEdit>("campoInicio")->text(), QStringLiteral("1"));
        // Another device issues A/1 and A/2 while the dialog is open.
        for (int n = 1; n <= 2; ++n) {
            // Each call hands out the current number and advances the counter, so after 1 and 2
            // the row holds 3 while the open dialog still shows 1.
            QCOMPARE(esperar(consumirNumeroSerie(*e_->backend, id)), n);
            documento("A", "factura", n);
        }
        // Saves with the outdated 1. Accepting it would issue A/1 and A/2 a second time, so the
        // save is refused and the row keeps 3.
        QTest::mouseClick(d->control<QPushButton>("botonPrincipal"), Qt::LeftButton);
        QTRY_VERIFY(!d->guardando());
        QVERIFY(!d->control<QLabel>("avisoError")->isHidden());
        QCOMPARE(filas("series").at(0)["siguiente_numero"], Json(3));

        // 3 equals the stored counter and is above the numbers issued, so the start no longer
        // blocks the save and the type can change with it.
        d->control<QLineEdit>("campoInicio")->setText(QStringLiteral("3"));
        d->control<QComboBox>("comboTipo")->setCurrentIndex(2);
        QCOMPARE(d->tipo(), std::string("albaran"));
        QTest::mouseClick(d->control<QPushButton>("botonPrincipal"), Qt::LeftButton);
        QTRY_VERIFY(!qxtest::dialogoAbierto<DialogSerie>("dialogoSerie"));
        QTRY_VERIFY(c->tarjeta("serie_A_albaran"));
        // The invoices issued with A bring no FACTURA header back: while a live series uses the
        // prefix, even under another type, it is not listed as detected.
        QCOMPARE(c->cabeceras(), QStringList{"ALBARÁN"});

        // Used twice, first to cancel and then to confirm. The button on the card and the one in
        // the confirmation share a name, so each is searched from its own parent.
        auto eliminar = [&] {
            QTest::mouseClick(
                c->tarjeta("serie_A_albaran")->findChild<QToolButton *>("botonEliminar"),
                Qt::LeftButton);
            QDialog *confirmacion = nullptr;
            const bool abierta = QTest::qWaitFor([&] {
                return (confirmacion = qxtest::dialogoAbierto<QDialog>("dialogoEliminarSerie"));
            });
            return abierta ? confirmacion : nullptr;
        };
        QDialog *conf = eliminar();
        QVERIFY(conf);
        QCOMPARE(conf->findChild<QLabel *>("textoEliminar")->text(),
                 QStringLiteral("¿Seguro que quieres eliminar la serie \"Serie A\"?\n\nLos "
                                "documentos ya emitidos no se verán afectados."));
        QTest::mouseClick(conf->findChild<QPushButton *>("botonCancelar"), Qt::LeftButton);
        // Nothing is expected to change, so there is no condition to poll; the pause gives a
        // delete started by mistake time to reach the data.
        QTest::qWait(50);
        QCOMPARE(activas().size(), 1u);

        conf = eliminar();
        QTest::mouseClick(conf->findChild<QPushButton *>("botonEliminar"), Qt::LeftButton);
        QTRY_VERIFY(activas().empty());
        QCOMPARE(filas("series").size(), 1u);  // the row stays, inactive
        // The card comes back under "factura" although the series ended as "albaran", because the
        // type of a detected prefix is taken from the documents issued with it.
        QTRY_VERIFY(c->tarjeta("detectada_A_factura"));
        QVERIFY(!c->tarjeta("serie_A_albaran"));
        // Two invoices were issued, so the next number is 3.
        QCOMPARE(textoEjemplo(c, "detectada_A_factura"),
                 "Ejemplo: A" + anio() + "/0003  ·  Siguiente: 3");
    }

    // A delete the backend refuses is told, and the series stays.
    void eliminacionFallida() {
        serie("B", 1, "ticket");
        SeriesContent *c = contenido(abrir());
        QVERIFY(c);
        QTRY_VERIFY(c->tarjeta("serie_B_ticket"));
        QTest::mouseClick(c->tarjeta("serie_B_ticket")->findChild<QToolButton *>("botonEliminar"),
                          Qt::LeftButton);
        QDialog *conf = nullptr;
        QTRY_VERIFY((conf = qxtest::dialogoAbierto<QDialog>("dialogoEliminarSerie")));
        // Armed once the page has loaded and the confirmation is open, so that the single failure
        // falls on the delete and not on an earlier read of the series.
        e_->backend->fallos().fallarSiguientes("series", 1);
        QTest::mouseClick(conf->findChild<QPushButton *>("botonEliminar"), Qt::LeftButton);
        // The notice joins the page's own wording and the simulated fault's message, so the user
        // sees the cause.
        QTRY_VERIFY(
            qxtest::textosAvisos(ventana()).contains("Error al eliminar: Fallo de red simulado"));
        QCOMPARE(activas().size(), 1u);
        QVERIFY(c->tarjeta("serie_B_ticket"));
    }

    // ---------------------------------------------------------------- payment methods

    // The switches and the accounts text as saved: one update of the config row, the
    // session's settings replaced, and what the charge dialog and the document editor
    // then offer (cash alone when nothing is on).
    void formasCobro_data() {
        QTest::addColumn<QStringList>("pulsadas");  // the methods' cards tapped, in turn
        QTest::addColumn<QString>("cuentas");
        QTest::addColumn<QStringList>("guardadas");     // the methods saved on
        QTest::addColumn<QString>("cuentasGuardadas");  // "-": null
        QTest::addColumn<QStringList>("ofrecidas");
        // One tap leaves three methods on, because cash and card start switched on. Blank space
        // around the accounts is trimmed, while the empty line between them is kept.
        QTest::newRow("transferencia con cuentas")
            << QStringList{"transferencia"}
            << "  \n\nES91 2100 0418 4502 0005 1332\n\nES79 2100 0813 6101 "
               "2345 6789 \n \n"
            << QStringList{"efectivo", "tarjeta", "transferencia"}
            << "ES91 2100 0418 4502 0005 1332\n\nES79 2100 0813 6101 2345 6789"
            << QStringList{"efectivo", "tarjeta", "transferencia"};
        // Text made only of blanks is stored as null and not as an empty string.
        QTest::newRow("solo blancos")
            << QStringList{"bizum", "transferencia"} << " \n  \n\t"
            << QStringList{"efectivo", "tarjeta", "bizum", "transferencia"} << "-"
            << QStringList{"efectivo", "tarjeta", "bizum", "transferencia"};
        // The second tap turns the transfer off again. The accounts typed in between are still
        // saved, so they are there if it is turned on later.
        QTest::newRow("transferencia apagada guarda las cuentas")
            << QStringList{"transferencia", "transferencia"} << "ES12 3456"
            << QStringList{"efectivo", "tarjeta"} << "ES12 3456"
            << QStringList{"efectivo", "tarjeta"};
        // The switches are saved as all off, yet cash is still offered, so a charge can always be
        // made with some method.
        QTest::newRow("todas apagadas") << QStringList{"efectivo", "tarjeta"} << "" << QStringList{}
                                        << "-" << QStringList{"efectivo"};
    }
    void formasCobro() {
        QFETCH(QStringList, pulsadas);
        QFETCH(QString, cuentas);
        QFETCH(QStringList, guardadas);
        QFETCH(QString, cuentasGuardadas);
        QFETCH(QStringList, ofrecidas);
        SeriesCobro *s = abrir();
        s->pestanas()->setCurrentIndex(1);
        TabFormasCobro *t = s->formasCobro();
        // The accounts box follows the transfer switch, which starts off.
        QVERIFY(t->control<QWidget>("cajaCuentas")->isHidden());
        for (const QString &clave : pulsadas) {
            QTest::mouseClick(t->control<QWidget>("metodo_" + clave), Qt::LeftButton);
            // The box is filled only on the tap that turns the transfer on; a second tap finds it
            // off and leaves the text untouched.
            if (clave == "transferencia" && t->activo(MedioPago::transferencia)) {
                QVERIFY(!t->control<QWidget>("cajaCuentas")->isHidden());
                t->control<QPlainTextEdit>("campoCuentas")->setPlainText(cuentas);
            }
        }
        // Rows that never tap the transfer set the text in the hidden box, so the save is checked
        // with the accounts field controlled in every row.
        if (!pulsadas.contains("transferencia"))
            t->control<QPlainTextEdit>("campoCuentas")->setPlainText(cuentas);
        QCOMPARE(t->control<QWidget>("cajaCuentas")->isHidden(),
                 !t->activo(MedioPago::transferencia));
        // The field keeps the raw text, blanks included; trimming shows only in what is saved.
        QCOMPARE(t->control<QPlainTextEdit>("campoCuentas")->toPlainText(), cuentas);
        QTest::mouseClick(t->control<QPushButton>("botonGuardarCobros"), Qt::LeftButton);
        // This notice marks the end of the save; the row and the session are read only after it.
        QTRY_VERIFY(qxtest::textosAvisos(ventana()).contains("Formas de cobro guardadas"));

        // Each method's switch, in its column and in the session's settings.
        const Json c = config();
        const TenantConfig &m = e_->sesion().tenantConfig.value();
        // Goes through all the methods and not just the tapped ones, so a switch changed by
        // mistake is caught too.
        for (MedioPago medio : MedioPago::todos()) {
            const bool si = guardadas.contains(QString::fromUtf8(medio.claveTexto()));
            QCOMPARE(c[medio.columnaConfig()], Json(si));
            QCOMPARE(m.acepta(medio), si);
        }
        if (cuentasGuardadas == "-") {
            QCOMPARE(c["cuentas_bancarias"], Json(nullptr));
            QVERIFY(!m.cuentasBancarias);
        } else {
            QCOMPARE(c["cuentas_bancarias"], Json(cuentasGuardadas.toStdString()));
            QCOMPARE(m.cuentasBancarias, std::optional(cuentasGuardadas.toStdString()));
        }
        // Compared as an ordered list: the methods must be offered in the expected order as well
        // as be the right ones.
        QStringList ofrecidasAhora;  // what the charge dialog and the editor offer now
        for (MedioPago x : m.mediosOfrecidos())
            ofrecidasAhora << QString::fromStdString(x.claveTexto());
        QCOMPARE(ofrecidasAhora, ofrecidas);
    }

    // A refused update is told; the session keeps its settings and the tab the choices,
    // so pressing again retries.
    void formasCobroFallidas() {
        SeriesCobro *s = abrir();
        s->pestanas()->setCurrentIndex(1);
        TabFormasCobro *t = s->formasCobro();
        QTest::mouseClick(t->control<QWidget>("metodo_bizum"), Qt::LeftButton);
        // A single failure, armed just before saving: the first press meets it and the second,
        // further down, goes through.
        e_->backend->fallos().fallarSiguientes("config", 1);
        QTest::mouseClick(t->control<QPushButton>("botonGuardarCobros"), Qt::LeftButton);
        QTRY_VERIFY(qxtest::textosAvisos(ventana()).contains("Error: Fallo de red simulado"));
        // The session must change only after the row is written; otherwise the charge dialog would
        // offer a method the company's settings do not hold.
        QVERIFY(!e_->sesion().tenantConfig.value().acepta(MedioPago::bizum));
        QVERIFY(t->activo(MedioPago::bizum));
        QVERIFY(t->control<QPushButton>("botonGuardarCobros")->isEnabled());
        // Pressed again without touching the card, so the choice sent is the one the tab kept
        // after the failure.
        QTest::mouseClick(t->control<QPushButton>("botonGuardarCobros"), Qt::LeftButton);
        QTRY_VERIFY(e_->sesion().tenantConfig.value().acepta(MedioPago::bizum));
        QCOMPARE(config()["forma_cobro_bizum"], Json(true));
    }
};

// Supplies main() with a QApplication, which the widgets need. The class is declared in a .cpp, so
// its moc output has to be included below or the program does not link.
QTEST_MAIN(TestSeriesCobro)
#include "sesion/router/rutas.h"
#include "test_series_cobro.moc"
