// The gallery of the workshop at 1100 × 700 in the light and the dark look: the workshop
// screen, the full repair and order lists, and the new repair and new order sheets
// filled in, saved as PNG files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/taller/detalle_taller_sheet.h"
#include "features/taller/entorno_taller.h"
#include "features/taller/facturar_taller_sheet.h"
#include "features/taller/nueva_reparacion_sheet.h"
#include "features/taller/nuevo_pedido_cita_sheet.h"
#include "shared/widgets/qx_theme.h"
#include "support/abrir_hoja.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"
#include "support/galeria.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace qx;
using qxtest::EntornoTaller;

namespace {

// The workshop's texts drawn in a kind's or a state's colour: each must read in both
// looks, on the surface and on its colour's tint.
const QStringList kLegiblesTaller = {
    QStringLiteral("insigniaEstado"), QStringLiteral("numeroTaller"),
    QStringLiteral("contadorActivos"), QStringLiteral("chipsEstado")};

// A photo of a device on the bench: a gradient table and a dark phone on it.
QByteArray fotoGaleriaTaller(const QColor &mesa) {
    QImage img(640, 480, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 640, 480);
    // The table runs from a lighter to a darker tone of the given colour, so photos made with
    // different colours can be told apart.
    g.setColorAt(0, mesa.lighter(140));
    g.setColorAt(1, mesa.darker(130));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(30, 30, 36));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(230, 70, 180, 340), 26, 26);
    // The glass sits inside the body with 12 pixels at each side: the body spans 230 to 410 and
    // the glass 242 to 398. The two white lines drawn next stay within it.
    p.setBrush(QColor(70, 110, 160));
    p.drawRoundedRect(QRectF(242, 90, 156, 290), 10, 10);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(250, 120, 390, 330);
    p.drawLine(300, 100, 260, 250);
    // Painting has to end before the image is encoded.
    p.end();
    QByteArray b;
    // The buffer writes into b, so the JPEG is made in memory and no file is needed on disk.
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return b;
}

// Builds a row ready to insert, with a new id each time. Brand and model are Json and not text so
// that a caller can pass nullptr and store a null, as the washing machine's row does for both.
Json filaGaleriaReparacion(const std::string &empresa, const char *cliente, const char *tipo,
                           Json marca, Json modelo, const char *estado, const char *numero,
                           const char *fecha, const char *descripcion) {
    return Json{{"id", nuevoUuid()},
                {"empresa_id", empresa},
                {"cliente_nombre", cliente},
                {"dispositivo_tipo", tipo},
                {"marca", marca},
                {"modelo", modelo},
                {"estado", estado},
                {"numero_reparacion", numero},
                {"fecha_entrada", fecha},
                {"descripcion", descripcion}};
}

// The order's counterpart of the repair row. Here the reference and the appointment are the values
// that may be null.
Json filaGaleriaPedido(const std::string &empresa, const char *cliente, const char *descripcion,
                       Json referencia, const char *estado, const char *numero, const char *fecha,
                       Json cita) {
    return Json{
        {"id", nuevoUuid()},          {"empresa_id", empresa},    {"cliente_nombre", cliente},
        {"descripcion", descripcion}, {"referencia", referencia}, {"estado", estado},
        {"numero_pedido", numero},    {"fecha_entrada", fecha},   {"fecha_cita", cita}};
}

}  // namespace

// Fills a workshop with repairs and orders and photographs its screen, lists and sheets, working
// as a user would: clicking cards, typing and pressing buttons. preparar builds the environment in
// e_ for each look, and the other methods share it, so what one of them saves is there for the
// next. The order in pantallas matters, since each sheet method starts from the workshop screen
// and must leave it with its sheets closed. Window pictures pass through guardarVentana, which
// also checks that the coloured texts can be read; sheet pictures are composed over the window and
// go to guardar.
class TestGaleriaTaller : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoTaller> e_;

    // The theme is applied before the environment is built, so the widgets are created under it.
    // Rows are inserted one by one and each insert is awaited, which means the data is complete
    // when the first page opens.
    void preparar(bool oscuro) {
        QXTheme::segun(oscuro).aplicar();
        e_ = std::make_unique<EntornoTaller>();
        e_->app->sesion().themeMode = oscuro;
        const std::string em = e_->empresa.empresaId;
        // The four repairs differ in state, in the length of their texts and in which of brand and
        // model is missing. Three are still in progress and one is delivered, a split that
        // pantallas counts on.
        const Json r[] = {
            filaGaleriaReparacion(em, "Lucía Gómez", "Móvil", "Zentra", "K2 Pro", "recepcionado",
                                  "R-0012", "2026-03-05T10:20:00.000", "Pantalla rota tras caída"),
            filaGaleriaReparacion(em, "Talleres Hermanos Martínez de la Fuente S.L.", "Portátil",
                                  "Lumen", nullptr, "pendienteAceptacion", "R-0011",
                                  "2026-03-04T09:00:00.000",
                                  "No enciende; olor a quemado cerca del conector de carga y "
                                  "la batería se hincha"),
            filaGaleriaReparacion(em, "Bar Central", "Lavadora", nullptr, nullptr, "pendientePieza",
                                  "R-0010", "2026-03-02T12:00:00.000", "Pierde agua"),
            filaGaleriaReparacion(em, "Marta Ruiz", "Tablet", "Orbis", "Tab 8", "entregado",
                                  "R-0009", "2026-02-27T17:45:00.000", "Cambio de batería"),
        };
        // Each row is copied because the array is const and the first repair still gets more
        // fields before it is inserted.
        for (Json f : r) {
            if (f["numero_reparacion"] == "R-0012") {
                // Each remark starts with its date and time between dashes, and a blank line
                // separates it from the next.
                f["notas"] = "--- 05/03/2026 10:25 ---\nSe deja sin funda ni tarjeta SIM.\n\n"
                             "--- 05/03/2026 12:40 ---\nPantalla pedida al proveedor.";
                f["presupuesto"] = 89.9;
                f["numero_serie"] = "356938035643809";
                f["cliente_telefono"] = "600 12 34 56";
                // Two photos in the storage and one whose file is gone (broken tile).
                const std::string id = f["id"].get<std::string>();
                Json fotos = Json::array();
                // The paths have the form company/repair/foto_0_1741170000000.jpg, with 0 and 1
                // for the two uploads. The upload is awaited, so the address added to the row
                // already has its file behind it.
                for (const auto &[n, c] :
                     {std::pair{0, QColor(180, 150, 110)}, std::pair{1, QColor(120, 150, 170)}}) {
                    const std::string ruta =
                        em + "/" + id + "/foto_" + std::to_string(n) + "_1741170000000.jpg";
                    qxtest::esperar(e_->backend->upload("reparaciones", ruta, fotoGaleriaTaller(c),
                                                        "image/jpeg", false, 3600));
                    fotos.push_back(e_->backend->publicUrl("reparaciones", ruta));
                }
                fotos.push_back(e_->backend->publicUrl(
                    "reparaciones", em + "/" + id + "/foto_2_1741170000000.jpg"));
                // Three addresses in all, the number of tiles that detalleReparacion waits for.
                f["fotos"] = fotos;
            }
            qxtest::esperar(e_->backend->insert("reparaciones", f));
        }
        const Json p[] = {
            filaGaleriaPedido(em, "Lucía Gómez", "Funda de silicona para Zentra K2 Pro", "ZK2-F01",
                              "recibido", "C-0004", "2026-03-05T11:00:00.000", nullptr),
            filaGaleriaPedido(em, "Bar Central", "Instalar televisor en la terraza", nullptr,
                              "citaFijada", "C-0003", "2026-03-03T09:30:00.000",
                              "2026-03-10T10:00:00.000"),
            filaGaleriaPedido(em, "Marta Ruiz", "Cargador rápido USB-C", "CRG-65W", "completado",
                              "C-0002", "2026-02-20T16:00:00.000", nullptr),
        };
        for (Json f : p) {
            // Only this order gets an invoice id, a budget and notes. It belongs to the customer
            // whose card detallePedido opens.
            if (f["numero_pedido"] == "C-0003") {
                f["factura_id"] = nuevoUuid();
                f["presupuesto"] = 180;
                f["notas"] = "Llevar soporte articulado y taladro de percusión.";
                f["dependiente_nombre"] = "Ana";
            }
            qxtest::esperar(e_->backend->insert("pedidos_citas", f));
        }
    }

    void guardar(const QString &nombre, bool oscuro, const QImage &img) {
        QVERIFY(qxtest::guardarEnGaleria(img, nombre, oscuro));
    }
    void guardarVentana(const QString &nombre, bool oscuro) {
        QTest::qWait(250);
        const QImage img = qxtest::fotoLegible(&e_->app->ventana());
        // The check uses the very image that is saved, so what is approved is what the gallery
        // shows. A failed check concerns the names listed in kLegiblesTaller.
        qxtest::exigirLegibles(&e_->app->ventana(), img, kLegiblesTaller);
        guardar(nombre, oscuro, img);
    }

    // Fills in the new repair sheet and photographs it without saving, so no repair is added to
    // the lists that are photographed later.
    void hojaReparacion(bool oscuro) {
        QDialog *d = qxtest::abrirHoja(*e_->app, QStringLiteral("nuevaReparacionSheet"));
        QVERIFY(d);
        auto *h = qobject_cast<NuevaReparacionSheet *>(d);
        Cliente c;
        // The id is that of a customer the environment already has; the name and the phone are set
        // by hand because the selector receives the whole Cliente.
        c.id = e_->conTelefono;
        c.nombre = "Lucía Gómez";
        c.telefono = "600 12 34 56";
        h->selectorCliente()->fijarCliente(c);
        h->fijarTipo(QStringLiteral("Móvil"));
        h->findChild<QLineEdit *>(QStringLiteral("marca"))->setText("Zentra");
        h->findChild<QLineEdit *>(QStringLiteral("modelo"))->setText("K2 Pro");
        h->findChild<QPlainTextEdit *>(QStringLiteral("descripcion"))
            ->setPlainText("La pantalla parpadea y no responde al tacto en la parte inferior.");
        h->findChild<QLineEdit *>(QStringLiteral("presupuesto"))->setText("89,90");
        QTest::qWait(250);
        guardar(QStringLiteral("taller_nueva_reparacion"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {d}));
        d->done(QDialog::Rejected);  // closed as it is, without asking about it
        // The sheet must be gone before the next step, which looks for open dialogs by name.
        QTRY_VERIFY(!qxtest::dialogoAbierto("nuevaReparacionSheet"));
    }

    // The same path as hojaReparacion for an order, with a customer who has no phone and an
    // appointment already set.
    void hojaPedido(bool oscuro) {
        QDialog *d = qxtest::abrirHoja(*e_->app, QStringLiteral("nuevoPedidoCitaSheet"));
        QVERIFY(d);
        auto *h = qobject_cast<NuevoPedidoCitaSheet *>(d);
        Cliente c;
        c.id = e_->sinTelefono;
        c.nombre = "Bar Central";
        h->selectorCliente()->fijarCliente(c);
        h->findChild<QPlainTextEdit *>(QStringLiteral("descripcion"))
            ->setPlainText("Instalar un televisor de 55\" en la pared de la terraza.");
        h->findChild<QLineEdit *>(QStringLiteral("referencia"))->setText("TV-55-UHD");
        h->fijarCita(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        QTest::qWait(250);
        guardar(QStringLiteral("taller_nuevo_pedido"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {d}));
        d->done(QDialog::Rejected);
        QTRY_VERIFY(!qxtest::dialogoAbierto("nuevoPedidoCitaSheet"));
    }

    // The tapped card's detail sheet, over the workshop screen.
    DetalleTallerSheet *abrirDetalleGaleria(const char *panel, const QString &texto) {
        QWidget *p = e_->pagina()->findChild<QWidget *>(QLatin1String(panel));
        // A card is recognised by any of its labels, either by the text or by the tooltip, so a
        // label that shows something else still matches when its tooltip holds the full name. The
        // first card that matches is the one clicked.
        for (QWidget *t : p->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")))
            for (QLabel *l : t->findChildren<QLabel *>())
                if (l->toolTip() == texto || l->text() == texto) {
                    QTest::mouseClick(t, Qt::LeftButton);
                    QDialog *d = nullptr;
                    // Up to 100 turns of 20 ms, about 2 s. When the sheet does not appear, d stays
                    // null, the cast returns null as well, and the caller's QVERIFY reports it.
                    for (int i = 0; i < 100 && !d; ++i) {
                        QTest::qWait(20);
                        d = qxtest::dialogoAbierto("detalleTallerSheet");
                    }
                    return qobject_cast<DetalleTallerSheet *>(d);
                }
        return nullptr;
    }

    // Keeps one detail sheet open through a chain of pictures: as loaded, with changes, saving,
    // uploading, and with the charge sheet over it. Each picture starts from what the previous
    // step left, so none of them can be moved alone.
    void detalleReparacion(bool oscuro) {
        DetalleTallerSheet *h =
            abrirDetalleGaleria("panelReparaciones", QStringLiteral("Lucía Gómez"));
        QVERIFY(h);
        QTRY_COMPARE(h->findChildren<QWidget *>(QStringLiteral("fotoTaller")).size(), 3);
        // Each tile has to leave the loading state, whether its photo arrived or its file is
        // missing. Otherwise the picture could catch a tile half way.
        for (QWidget *f : h->findChildren<QWidget *>(QStringLiteral("fotoTaller")))
            QTRY_VERIFY(f->property("estadoFoto").toString() != QStringLiteral("cargando"));
        QTest::qWait(250);
        guardar(QStringLiteral("taller_detalle_reparacion"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {h}));
        // A state picked and a remark typed: "Guardar cambios" shows.
        h->elegirEstado(int(EstadoReparacion::presupuestoAceptado));
        h->findChild<QPlainTextEdit *>(QStringLiteral("nuevaObservacion"))
            ->setPlainText("El cliente acepta por teléfono.");
        // Text that is not an amount, kept only for this picture; a valid amount replaces it
        // before the save.
        h->findChild<QLineEdit *>(QStringLiteral("presupuestoDetalle"))->setText("abc");
        // The pause lets the layout grow with the changes first; the maximum of the scroll bar is
        // read after it, so the picture shows the real bottom of the sheet.
        QTest::qWait(100);
        QScrollBar *barra = h->findChild<QScrollArea *>()->verticalScrollBar();
        barra->setValue(barra->maximum());
        QTest::qWait(250);
        guardar(QStringLiteral("taller_detalle_reparacion_cambios"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {h}));
        h->findChild<QLineEdit *>(QStringLiteral("presupuestoDetalle"))->setText("89,90");
        // A save and an upload under way (a slow backend): their spinners.
        e_->backend->fallos().retrasar(std::chrono::milliseconds(700));
        auto *guardarCambios = h->findChild<QPushButton *>(QStringLiteral("guardarCambios"));
        guardarCambios->click();
        QTest::qWait(300);
        guardar(QStringLiteral("taller_detalle_guardando"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {h}));
        // The button disappears when the changes are saved. Waiting for it keeps the upload from
        // starting on top of a running save.
        QTRY_VERIFY_WITH_TIMEOUT(!guardarCambios->isVisible(), 30000);
        // Replaces the choice of files with one photo made in memory, so no file dialog opens and
        // blocks the test. The coroutine captures nothing, so it does not depend on objects that
        // may be gone when it resumes.
        taller::ganchosTaller(e_->app->sesion()).elegirFotos =
            [](QWidget *) -> QCoro::Task<std::vector<ArchivoFoto>> {
            co_return std::vector<ArchivoFoto>{
                {"nueva.jpg", fotoGaleriaTaller(QColor(90, 160, 120))}};
        };
        h->findChild<QPushButton *>(QStringLiteral("anadirFoto"))->click();
        QTRY_VERIFY(h->findChild<QWidget *>(QStringLiteral("subiendoFotos")));
        // Scrolled with 200 pixels of vertical margin, so the progress sign is seen with some of
        // the sheet around it.
        h->findChild<QScrollArea *>()->ensureWidgetVisible(
            h->findChild<QWidget *>(QStringLiteral("subiendoFotos")), 0, 200);
        QTest::qWait(300);
        guardar(QStringLiteral("taller_detalle_subiendo"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {h}));
        // The three tiles from before plus the new one.
        QTRY_COMPARE_WITH_TIMEOUT(h->findChildren<QWidget *>(QStringLiteral("fotoTaller")).size(),
                                  4, 30000);
        // The delay is removed here, or it would slow every backend call in the remaining steps.
        e_->backend->fallos().retrasar(std::chrono::milliseconds(0));
        h->findChild<QPushButton *>(QStringLiteral("botonCobrar"))->click();
        QDialog *cobro = nullptr;
        QTRY_VERIFY((cobro = qxtest::dialogoAbierto("facturarTallerSheet")));
        QTest::qWait(300);
        guardar(QStringLiteral("taller_cobrar_presupuesto"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {cobro}));
        // Left with the amount changed: what is lost is said, with no «Guardar» to offer.
        auto *importe = cobro->findChild<QLineEdit *>(QStringLiteral("importeCobro"));
        // With everything selected, the typed 95 replaces the amount instead of being added to it.
        // Typing also counts as an edit by the user, which setText would not signal.
        importe->selectAll();
        QTest::keyClicks(importe, QStringLiteral("95"));
        // With a changed amount, rejecting the sheet does not close it at once: the question about
        // the changes comes first, and both are photographed together.
        cobro->reject();
        QDialog *pregunta = nullptr;
        QTRY_VERIFY((pregunta = qxtest::dialogoAbierto("dialogoCambiosSinGuardar")));
        QTest::qWait(250);
        guardar(QStringLiteral("taller_cobrar_salir"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {cobro, pregunta}));
        // Answering the question closes the charge sheet too. The detail sheet below has nothing
        // left to save, so its own reject then closes it directly.
        QVERIFY(qxtest::descartarCambios());
        QTRY_VERIFY(!qxtest::dialogoAbierto("facturarTallerSheet"));
        h->reject();
        QTRY_VERIFY(!qxtest::dialogoAbierto("detalleTallerSheet"));
    }

    // Photographs the order's detail and then a charge sheet built by hand, because this case
    // needs data without a budget while the stored order has one.
    void detallePedido(bool oscuro) {
        DetalleTallerSheet *h = abrirDetalleGaleria("panelPedidos", QStringLiteral("Bar Central"));
        QVERIFY(h);
        QTest::qWait(250);
        guardar(QStringLiteral("taller_detalle_pedido"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {h}));
        h->reject();
        QTRY_VERIFY(!qxtest::dialogoAbierto("detalleTallerSheet"));
        // Charging without budget: a base with the rate chosen.
        DatosFacturarTaller datos;
        datos.registro = {false, nuevoUuid(), "C-0003", "Pedido/cita C-0003 — Instalar televisor"};
        datos.clienteNombre = "Bar Central";
        auto *cobro = new FacturarTallerSheet(&e_->app->ventana(), e_->app->contexto(), datos);
        // The sheet is created with new, and this makes it delete itself when it is closed by the
        // reject at the end.
        cobro->setAttribute(Qt::WA_DeleteOnClose);
        cobro->abrir();
        cobro->campoImporte()->setText("250");
        // With a base of 250 and a rate of 10, the tax is 25 and the total 275.
        cobro->fijarIva(10);
        QTest::qWait(300);
        guardar(QStringLiteral("taller_cobrar_sin_presupuesto"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {cobro}));
        cobro->reject();
    }

    // Photographs the state selector with its list open. The list is a window apart from the
    // sheet, so the two are taken separately and joined in one image.
    void estadoInicial(bool oscuro) {
        QDialog *d = qxtest::abrirHoja(*e_->app, QStringLiteral("nuevaReparacionSheet"));
        QVERIFY(d);
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("estadoInicial"));
        combo->setCurrentIndex(2);
        combo->showPopup();
        QTest::qWait(300);
        QImage img = qxtest::fotoLegible(combo);
        qxtest::exigirLegibles(combo, img, {QStringLiteral("estadoInicial")});
        const QImage lista = qxtest::fotoLegible(combo->view()->window());
        // As wide as the wider of the two and as high as both plus a gap of 8. With a selector of
        // 200 × 32 and a list of 240 × 300, the result is 240 × 340.
        QImage junta(std::max(img.width(), lista.width()), img.height() + lista.height() + 8,
                     QImage::Format_ARGB32);
        // A new QImage has undefined contents, so the gap and the narrower side must be filled
        // before drawing.
        junta.fill(Qt::transparent);
        QPainter p(&junta);
        p.drawImage(0, 0, img);
        p.drawImage(0, img.height() + 8, lista);
        p.end();
        guardar(QStringLiteral("taller_estado_inicial"), oscuro, junta);
        // The list is closed before its sheet, so no popup stays open over the next step.
        combo->hidePopup();
        d->done(QDialog::Rejected);
        QTRY_VERIFY(!qxtest::dialogoAbierto("nuevaReparacionSheet"));
    }

private Q_SLOTS:
    void initTestCase() { registrarFuentes(); }
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    void pantallas_data() { qxtest::filasTemas(); }
    void pantallas() {
        QFETCH(bool, oscuro);
        preparar(oscuro);
        AppRouter &r = e_->app->router();
        r.go(QString(qx::rutas::kTaller));
        // Of the seven rows inserted, five are still in progress: three repairs and two orders.
        // The full lists further on wait for all four repairs and all three orders.
        QTRY_VERIFY(e_->pagina()->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")).size() >=
                    5);
        guardarVentana(QStringLiteral("taller_pantalla"), oscuro);
        // From here to hojaPedido the workshop screen stays underneath. The repair's detail goes
        // first and saves a new state, so the list of repairs photographed later shows that state
        // and not the inserted one.
        detalleReparacion(oscuro);
        detallePedido(oscuro);
        estadoInicial(oscuro);
        hojaReparacion(oscuro);
        hojaPedido(oscuro);
        r.push(QString(qx::rutas::kGestionReparaciones));
        QTRY_VERIFY(e_->pagina()->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")).size() >=
                    4);
        guardarVentana(QStringLiteral("taller_lista_reparaciones"), oscuro);
        r.go(QString(qx::rutas::kGestionPedidosCitas));
        QTRY_VERIFY(e_->pagina()->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")).size() >=
                    3);
        guardarVentana(QStringLiteral("taller_lista_pedidos"), oscuro);
        // Ends this look's environment here, so the next row starts with new data and not with the
        // repair already changed.
        e_.reset();
    }
};

QTEST_MAIN(TestGaleriaTaller)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_taller.moc"
