// The gallery of the chaptered budget editor at 1024 × 680 in the light and the dark
// look: the editor with a client, two chapters (measured, invoiced and plain items) and
// notes; a chapter in price-edit mode; the invoicing mode with a selection; the item
// dialog with measurements; the partial-invoice dialog; an empty budget; a budget that
// cannot be opened. Saved as PNG files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/presupuestos/dialog_facturar_partes.h"
#include "features/presupuestos/dialog_partida.h"
#include "features/presupuestos/entorno_presupuestos.h"
#include "shared/widgets/qx_theme.h"
#include "support/galeria.h"

#include "core/util/tareas.h"
#include "support/contraste.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace qx;
using qxtest::dialogoAbierto;
using qxtest::EntornoPresupuestos;
using qxtest::visible;

namespace {

// Photographs the chaptered budget editor through its main states, from a full budget to one that
// does not exist. partidaGaleria() and rellenar() build the sample budget, which the environment
// stores and the editor opens by id. The test then drives a single editor from mode to mode,
// undoing each mode before the next, and finds chapters and items through the ids of the stored
// copy. The dialogs are opened without waiting for their answer, photographed over the window and
// rejected.
Partida partidaGaleria(std::string nombre, std::string unidad, double precio, double cantidad,
                       std::vector<std::pair<double, double>> lineas = {}, std::string desc = "") {
    Partida p;
    p.id = nuevoUuid();
    p.nombre = std::move(nombre);
    p.descripcion = std::move(desc);
    p.unidadMedida = std::move(unidad);
    p.precioUnitario = precio;
    p.cantidad = cantidad;
    // Each pair is width and height. Only the first line gets a description, so the pictures show
    // measurements with and without one.
    for (auto [a, h] : lineas) {
        Medicion m;
        m.id = nuevoUuid();
        m.ancho = a;
        m.alto = h;
        m.descripcion = p.mediciones.empty() ? "Pared norte" : "";
        p.mediciones.push_back(m);
    }
    return p;
}

// Fills a new budget with two chapters that between them cover the cases to be seen: measured by
// area, measured by volume, invoiced and plain. Called by the environment while it creates the
// budget.
void rellenar(PresupuestoCapitulado &p) {
    p.titulo = "Reforma integral baño y cocina";
    p.clienteId = nuevoUuid();
    p.clienteNombre = "Construcciones Pérez S.L.";
    p.notas = "Este presupuesto tiene validez de 30 días.\nForma de pago: 50% a la firma, 50% a la "
              "entrega.";
    Capitulo bano;
    bano.id = nuevoUuid();
    bano.titulo = "Baño principal";
    // Two walls, 4 × 2.5 and 2.2 × 2.5, which are areas of 10 and 5.5. The test later opens this
    // item, the first of the first chapter, in the item dialog.
    Partida alicatado =
        partidaGaleria("Alicatado de paredes", "m2", 24.5, 1, {{4, 2.5}, {2.2, 2.5}},
                       "Gres porcelánico 30×60, colocado con cemento cola");
    Partida fontaneria = partidaGaleria("Fontanería", "hora", 32, 6);
    // The flag, the id and the number of the invoice are set together, as an item already invoiced
    // would carry them.
    fontaneria.facturada = true;
    fontaneria.facturaId = nuevoUuid();
    fontaneria.facturaNumero = "F2025/0012";
    bano.partidas = {alicatado, fontaneria, partidaGaleria("Plato de ducha", "unidad", 289.9, 1)};
    Capitulo cocina;
    cocina.id = nuevoUuid();
    cocina.titulo = "Cocina";
    cocina.orden = 1;
    // The last in tonnes, a unit kept as the BC3 file it came from wrote it.
    cocina.partidas = {partidaGaleria("Encimera de cuarzo", "unidad", 1420.35, 1),
                       partidaGaleria("Retirada de escombros", "m3", 45, 1),
                       partidaGaleria("Canon de vertido", "t", 30, 2.5)};
    // This line has a depth, which the width and height pairs of partidaGaleria() cannot express,
    // so it is added by hand: 2 × 3 × 0.5 makes 3 m3.
    Medicion m;
    m.id = nuevoUuid();
    m.ancho = 2;
    m.alto = 3;
    m.fondo = 0.5;
    cocina.partidas[1].mediciones = {m};
    // The chapters are copied here, so any change to bano or cocina has to be made above this
    // line.
    p.capitulos = {bano, cocina};
}

}  // namespace

class TestGaleriaPresupuestos : public QObject {
    Q_OBJECT

    void guardar(const QString &nombre, bool oscuro, const QImage &img) {
        QVERIFY(qxtest::guardarEnGaleria(img, nombre, oscuro));
    }
    // Waits longer than a plain repaint needs, so that scrolling and changes of mode have settled
    // before the window is photographed.
    void guardarVentana(EntornoPresupuestos &e, const QString &nombre, bool oscuro) {
        QTest::qWait(350);
        guardar(nombre, oscuro, qxtest::fotoLegible(&e.app->ventana()));
    }

private Q_SLOTS:
    void initTestCase() { registrarFuentes(); }
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    void pantallas_data() { qxtest::filasTemas(); }
    // One long walk through the editor. The steps depend on each other: a mode left on or a dialog
    // left open would show up in the following pictures.
    void pantallas() {
        QFETCH(bool, oscuro);
        QXTheme::segun(oscuro).aplicar();
        EntornoPresupuestos e;
        // The session is told the same look that was just applied, so the two agree.
        e.app->sesion().themeMode = oscuro;
        // The returned budget carries the ids made in rellenar(), which are needed below to find
        // the cards of its chapters.
        const PresupuestoCapitulado p = e.presupuesto(rellenar);
        auto *ed = e.abrir(p.id);
        QVERIFY(ed);
        guardarVentana(e, QStringLiteral("presupuesto_editor"), oscuro);

        // A chapter in price-edit mode, scrolled to the second chapter.
        CapituloWidget *cocina = ed->tarjeta(p.capitulos[1].id);
        visible<QPushButton>(cocina, QStringLiteral("editarPrecios"))->click();
        visible<QScrollArea>(ed, QStringLiteral("scrollPresupuesto"))->ensureWidgetVisible(cocina);
        guardarVentana(e, QStringLiteral("presupuesto_capitulo_precios"), oscuro);
        // The same button ends price-edit mode, before invoicing mode begins.
        visible<QPushButton>(cocina, QStringLiteral("editarPrecios"))->click();

        // Invoicing mode with the first chapter ticked.
        visible<QPushButton>(ed, QStringLiteral("alternarFacturacion"))->click();
        visible<QAbstractButton>(ed->tarjeta(p.capitulos[0].id), QStringLiteral("checkCapitulo"))
            ->click();
        // Back to the top, because the second chapter had been scrolled into view for the previous
        // picture.
        visible<QScrollArea>(ed, QStringLiteral("scrollPresupuesto"))->ensureVisible(0, 0);
        guardarVentana(e, QStringLiteral("presupuesto_facturacion"), oscuro);

        visible<QPushButton>(ed, QStringLiteral("crearFactura"))->click();
        QDialog *fact = nullptr;
        QTRY_VERIFY((fact = dialogoAbierto("dialogoFacturarPartes")));
        QTest::qWait(250);
        guardar(QStringLiteral("presupuesto_dialogo_factura"), oscuro,
                qxtest::fotoConDialogos(&e.app->ventana(), {fact}));
        fact->reject();
        // Invoicing mode is left only after the dialog has gone, as its button is in the editor
        // behind it.
        QTRY_VERIFY(!dialogoAbierto("dialogoFacturarPartes"));
        visible<QPushButton>(ed, QStringLiteral("alternarFacturacion"))->click();

        // The item dialog editing the measured item, with a third line being typed.
        const Partida alicatado = p.capitulos[0].partidas[0];
        // Started without awaiting it: the task ends only when the dialog is closed, and the test
        // has to go on to drive that dialog.
        sinEsperar(ed->controlador().dialogoPartida(p.capitulos[0].id, alicatado));
        DialogPartida *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto<DialogPartida>("dialogoPartida")));
        d->agregarMedicion();
        // The new line comes last, after the two the item already has. Only its first field is
        // filled, with a decimal comma, as if the user were still typing.
        d->tarjetas().back()->campo(0)->setText(QStringLiteral("1,5"));
        QTest::qWait(250);
        guardar(QStringLiteral("presupuesto_dialogo_partida"), oscuro,
                qxtest::fotoConDialogos(&e.app->ventana(), {d}));
        // Switching from m2 to m3 changes what is measured from area to volume, which gives the
        // second picture of the dialog.
        d->elegirUnidad(QStringLiteral("m3"));
        d->tarjetas().back()->campo(0)->setText(QStringLiteral("2"));
        // Deliberately not a number, to photograph the line with unusable text in its second
        // field.
        d->tarjetas().back()->campo(1)->setText(QStringLiteral("x"));
        QTest::qWait(250);
        guardar(QStringLiteral("presupuesto_dialogo_partida_volumen"), oscuro,
                qxtest::fotoConDialogos(&e.app->ventana(), {d}));
        d->reject();
        // The dialog has edits pending, so rejecting it raises a question that has to be answered
        // before it closes.
        QVERIFY(qxtest::descartarCambios());
        QTRY_VERIFY(!dialogoAbierto("dialogoPartida"));

        // Without a filling function the budget stays as the environment creates it, with nothing
        // added.
        const PresupuestoCapitulado vacio = e.presupuesto();
        e.abrir(vacio.id);
        guardarVentana(e, QStringLiteral("presupuesto_vacio"), oscuro);
        // An id made on the spot belongs to no stored budget, so the editor page shows its failure
        // title, which is awaited on the current page.
        e.abrir(nuevoUuid(), false);
        QTRY_VERIFY(visible<QLabel>(e.pagina(), QStringLiteral("tituloFallo")));
        guardarVentana(e, QStringLiteral("presupuesto_no_existe"), oscuro);
    }
};

QTEST_MAIN(TestGaleriaPresupuestos)
#include "support/textos_que_caben.h"
#include "test_galeria_presupuestos.moc"
