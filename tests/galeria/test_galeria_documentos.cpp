// The gallery of the document editor at 1024 × 600 in the light and the dark look: each
// of the five types new, stored and locked, the client search, the collection sheet and
// the "Nuevo" chooser, saved as PNG files under the build folder's galeria/.

#include "app/quexal_app.h"
#include "core/platform/fuentes.h"
#include "core/util/uuid.h"
#include "features/documentos/editor_documento_screen.h"
#include "shared/procesos/proceso_factura_parcial.h"
#include "shared/procesos/proceso_factura_taller.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/formas_de_dinero.h"
#include "support/galeria.h"
#include "support/soporte.h"
#include <QLabel>
#include <QLineEdit>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QTest>

using namespace qx;

class TestGaleriaDocumentos : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoPantalla> entorno_;
    // Both raw pointers look into entorno_, which owns the objects. They are valid from preparar
    // until terminar, and must not be used between rows.
    SqliteBackend *backend_ = nullptr;
    QuexalApp *app_ = nullptr;
    EmpresaCreada empresa_;
    // The client that new and stored documents use. terminar doesn't clear it, so preparar has to
    // replace it for each row.
    Cliente cliente_;

    // Builds a fresh application with its own data, so no row sees the documents of another one.
    // It has to come first in each test, since the helpers below use the members it fills.
    void preparar(bool oscuro) {
        entorno_ = qxtest::entornoEnTema(oscuro);
        backend_ = entorno_->backend.get();
        app_ = entorno_->app.get();
        empresa_ = entorno_->empresa;
        for (const char *n : {"Ferretería Sol", "Bazar Luna", "Talleres Norte"}) {
            // On the first row Ferretería Sol is taken because cliente_ is empty. On later rows
            // cliente_ still holds a client of the previous environment, so the id is not empty
            // and the test on the name is what brings in the new Ferretería Sol; the other two
            // never replace it.
            const Cliente c = entorno_->cliente(n, "B98765431", "Calle Mayor 1");
            if (cliente_.id.empty() || std::string(n) == "Ferretería Sol") cliente_ = c;
        }
        app_->ventana().resize(1024, 600);
        app_->ventana().show();
    }
    // Destroys the window and the backend at the end of a row, while the application object is
    // still alive.
    void terminar() { entorno_.reset(); }

    // Stores a document through the repository, without the editor, and waits until it is written.
    // The caller gets it back with the id needed to open it by its route.
    Documento guardado(TipoDocumento tipo) {
        auto repo = app_->repositorios().documentos(empresa_.empresaId);
        DocumentoRepository::Opciones o;
        o.metodoPago = "tarjeta";
        // Only a quote gets conditions, and only a technical report gets the three report texts;
        // the report's lines are cleared further down, so it is stored with none.
        if (tipo == TipoDocumento::presupuesto) o.condiciones = "Validez 30 días.";
        if (tipo == TipoDocumento::informeTecnico) {
            o.diagnostico = "Fuente de alimentación dañada.";
            o.estadoEquipo = "Regular";
            o.trabajoRealizado = "Sustitución de la fuente y limpieza interior.";
        }
        std::vector<LineaDocumento> ls{qxtest::lineaManual("Instalación eléctrica", 100, 2, 21,
                                                           std::string("Cuadro y cableado")),
                                       qxtest::lineaManual("Material diverso", 12.5, 3, 10)};
        if (tipo == TipoDocumento::informeTecnico) ls.clear();
        // crear gets a local copy, so whatever it does with its argument, cliente_ stays as
        // preparar left it.
        Cliente c = cliente_;
        std::optional<std::string> obs = std::string("Gracias por su confianza.");
        return qxtest::esperar(repo.crear(c, ls, obs, tipo, o));
    }

    // The wait lets the page finish its layout and loading before the picture. As the check is
    // inside a helper, a failure here does not stop the calling test.
    void guardar(const QString &nombre, bool oscuro) {
        QTest::qWait(150);
        QVERIFY(qxtest::guardarEnGaleria(qxtest::fotoLegible(&app_->ventana()), nombre, oscuro));
    }
    // Takes the window with the sheet over it, because a picture of the window alone would not
    // include a separate dialog.
    void guardarHoja(const QString &nombre, bool oscuro, QWidget *hoja) {
        QTest::qWait(200);
        QVERIFY(qxtest::guardarEnGaleria(qxtest::fotoConDialogos(&app_->ventana(), {hoja}), nombre,
                                         oscuro));
    }

    // Looks the page up each time and gives null when another kind of page is showing. Callers
    // wait for it after each change of route and don't keep the pointer, since the router may
    // replace the page.
    EditorDocumentoScreen *editor() {
        return qobject_cast<EditorDocumentoScreen *>(app_->router().paginaActual());
    }

private Q_SLOTS:
    void initTestCase() { registrarFuentes(); }
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    void tipos_data() {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<int>("tipo");
        // One row for each pair of look and type, tagged like factura_oscuro. The type travels as
        // an int, since QFETCH needs a type known to Qt's meta-type system.
        for (bool o : {false, true})
            for (TipoDocumento t : TipoDocumentoExt::todos())
                QTest::newRow(qPrintable(QString::fromStdString(TipoDocumentoExt::nombre(t)) +
                                         (o ? "_oscuro" : "_claro")))
                    << o << int(t);
    }
    void tipos() {
        QFETCH(bool, oscuro);
        QFETCH(int, tipo);
        preparar(oscuro);
        const TipoDocumento t = TipoDocumento(tipo);
        // The same name serves as the file prefix and as the last part of the route of a new
        // document.
        const QString nombre =
            QStringLiteral("documento_") + QString::fromStdString(TipoDocumentoExt::nombre(t));
        // New, with a client and a line.
        app_->router().go(QStringLiteral("/documento/nuevo/") +
                          QString::fromStdString(TipoDocumentoExt::nombre(t)));
        QTRY_VERIFY(editor());
        editor()->controlador().elegirCliente(cliente_);
        // A technical report has no lines, so it is pictured with the client only.
        if (t != TipoDocumento::informeTecnico) {
            LineaEditable l = LineaEditable::manual();
            l.nombre = "Mano de obra";
            l.precio = 35;
            l.cantidad = 2;
            editor()->controlador().anadirLinea(l);
        }
        // Partly collected is set on the new invoice only; it gives the picture a state that
        // differs from the stored one after it.
        if (t == TipoDocumento::factura)
            editor()->controlador().elegirEstadoCobro(EstadoCobro::parcial);
        guardar(nombre + QStringLiteral("_nuevo"), oscuro);

        // Stored.
        const Documento d = guardado(t);
        app_->router().go(QStringLiteral("/documento/") + QString::fromStdString(d.id));
        qxtest::descartarCambios();  // the new one filled in for its picture, when it asks
        // The page being left is an editor too, so editor() alone would pass at once. A new
        // document has no stored one behind it, so documento() tells when the stored one has
        // loaded.
        QTRY_VERIFY(editor() && editor()->controlador().documento());
        guardar(nombre + QStringLiteral("_guardado"), oscuro);

        // Locked: an invoice signed with VeriFactu, any other type converted into one.
        const Documento b = guardado(t);
        Json cambios = Json::object();
        if (t == TipoDocumento::factura) {
            cambios["verifactu_bloqueada"] = true;
            cambios["estado_cobro"] = "cobrado";
            // An invoice marked as collected gets its full total as the amount collected, so the
            // two fields agree.
            cambios["monto_cobrado"] = b.total;
            cambios["fecha_cobro"] = "2026-03-05T10:00:00.000Z";
        } else {
            cambios["convertido"] = true;
            // The two lists run in parallel, one type for each destination id. The id is a fresh
            // one with no document stored under it; the row needs only to name a destination.
            cambios["tipos_destino"] = Json::array({"factura"});
            cambios["documentos_destino"] = Json::array({nuevoUuid()});
        }
        // Written straight to the backend, and before the route opens, so that the editor reads
        // the row already locked.
        qxtest::esperar(backend_->update(Query("documentos").eq("id", b.id), cambios));
        app_->router().go(QStringLiteral("/documento/") + QString::fromStdString(b.id));
        QTRY_VERIFY(editor() && editor()->controlador().documento());
        guardar(nombre + QStringLiteral("_bloqueado"), oscuro);
        terminar();
    }

    // An invoice made by a money process, in view and in edit mode: a repair charged
    // at 35,00 € with VAT, and a partial invoice of a budget (a floor measured at
    // 20,85825 m² and 12,345 €/m², 0,347 units at 3,333 €). Its prices as stored, its
    // numbers all in the Spanish form, and the totals of the amount charged.
    void facturaDeProcesoEditada_data() {
        QTest::addColumn<QString>("origen");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("neto");   // the first line's net price input
        QTest::addColumn<QString>("bruto");  // and its price with VAT
        // The amount charged is 35 with VAT, so the net price is 35 / 1.21 = 28.92562, shown with
        // four decimals as 28,9256.
        QTest::newRow("taller") << "taller"
                                << "35,00"
                                << "28,9256"
                                << "35,00";
        QTest::newRow("factura parcial") << "parcial"
                                         << "312,98"
                                         << "12,345"
                                         << "14,94";
    }
    void facturaDeProcesoEditada() {
        QFETCH(QString, origen);
        QFETCH(QString, total);
        QFETCH(QString, neto);
        QFETCH(QString, bruto);
        preparar(false);
        std::vector<LineaDocumento> ls;
        if (origen == QStringLiteral("taller")) {
            ProcesoFacturaTaller::Registro r;
            r.id = nuevoUuid();
            r.numero = "R-0001";
            r.concepto = "Cambio de pantalla";
            // Here true says that the 35 already includes the VAT, so the line must carry the net
            // price that leads back to 35,00.
            ls = {ProcesoFacturaTaller::lineaFactura(
                r, ProcesoFacturaTaller::importes(35, true, 21), 21)};
        } else {
            std::vector<Partida> partidas(2);
            partidas[0].id = nuevoUuid();
            partidas[0].nombre = "Solado";
            partidas[0].unidadMedida = "m2";
            partidas[0].precioUnitario = 12.345;
            // The floor's quantity comes from its measurement, 4.35 × 4.795 = 20.85825, while the
            // second item gives its quantity directly. This covers both ways an item can be
            // measured.
            Medicion m;
            m.ancho = 4.35;
            m.alto = 4.795;
            partidas[0].mediciones = {m};
            partidas[1].id = nuevoUuid();
            partidas[1].nombre = "Rejuntado";
            partidas[1].precioUnitario = 3.333;
            partidas[1].cantidad = 0.347;
            ls = ProcesoFacturaParcial::lineas(partidas, 21);
        }
        Cliente c = cliente_;
        const Documento d =
            qxtest::esperar(app_->repositorios()
                                .documentos(empresa_.empresaId)
                                .crear(c, ls, std::nullopt, TipoDocumento::factura));
        app_->router().go(QStringLiteral("/documento/") + QString::fromStdString(d.id));
        qxtest::descartarCambios();  // the new one filled in for its picture, when it asks
        QTRY_VERIFY(editor() && editor()->controlador().documento());
        QTRY_VERIFY(editor()->findChild<QLabel *>(QStringLiteral("totalDocumento")));
        // A no-break space stands between the figure and the euro sign; with an ordinary space the
        // comparison would fail though both look alike.
        const QString euros = total + QStringLiteral("\u00A0€");
        QTRY_COMPARE(editor()->findChild<QLabel *>(QStringLiteral("totalDocumento"))->text(),
                     euros);
        // The helper returns an empty string when nothing is wrong, and comparing it, in place of
        // a plain QVERIFY, prints the offending text when there is some.
        QCOMPARE(qxtest::faltaFormaEspanola(&app_->ventana()), QString());
        // The price inputs appear only in edit mode, so the test waits for the first one before
        // reading any.
        editor()->controlador().empezarEdicion();
        QTRY_VERIFY(editor()->findChild<QLineEdit *>(QStringLiteral("precioSinIva")));
        QCOMPARE(editor()->findChild<QLineEdit *>(QStringLiteral("precioSinIva"))->text(), neto);
        QCOMPARE(editor()->findChild<QLineEdit *>(QStringLiteral("precioConIva"))->text(), bruto);
        // The quantity, wider than its cell in the partial invoice, shows from its first
        // digit.
        auto *cantidad = editor()->findChild<QLineEdit *>(QStringLiteral("cantidadLinea"));
        QVERIFY(cantidad);
        QCOMPARE(cantidad->cursorPosition(), 0);
        // Starting to edit must not move the total: it is compared again with the amount charged,
        // now that the prices also sit in inputs with fewer decimals.
        QTRY_COMPARE(editor()->findChild<QLabel *>(QStringLiteral("totalDocumento"))->text(),
                     euros);
        QCOMPARE(qxtest::faltaFormaEspanola(&app_->ventana()), QString());
        guardar(QStringLiteral("documento_factura_%1_editada").arg(origen), false);
        terminar();
    }

    void hojas_data() { qxtest::filasTemas(); }
    void hojas() {
        QFETCH(bool, oscuro);
        preparar(oscuro);
        // Client search.
        app_->router().go(QStringLiteral("/documento/nuevo/factura"));
        QTRY_VERIFY(editor());
        guardar(QStringLiteral("documento_factura_vacia"), oscuro);
        editor()->abrirBuscadorCliente();
        QDialog *h = nullptr;
        // The assignment inside the condition looks the sheet up on each retry, and h is then used
        // again for the collection sheet.
        QTRY_VERIFY((h = qxtest::dialogoAbierto("selectorClienteSheet")));
        guardarHoja(QStringLiteral("documento_buscador_cliente"), oscuro, h);
        // Closed before the next route opens, so it can't appear in later pictures or keep the
        // page below it blocked.
        h->reject();
        // Collection sheet of a stored invoice.
        const Documento d = guardado(TipoDocumento::factura);
        app_->router().go(QStringLiteral("/documento/") + QString::fromStdString(d.id));
        qxtest::descartarCambios();  // the new one filled in for its picture, when it asks
        QTRY_VERIFY(editor() && editor()->controlador().documento());
        editor()->abrirCambiarCobro();
        QTRY_VERIFY((h = qxtest::dialogoAbierto("cobroModalSheet")));
        guardarHoja(QStringLiteral("documento_hoja_cobro"), oscuro, h);
        h->reject();
        // Not found.
        app_->router().go(QStringLiteral("/documento/") + QString::fromStdString(nuevoUuid()));
        // Nothing is stored under a fresh id, so documento() would never be filled; the state of
        // the load is what shows that the search has ended.
        QTRY_VERIFY(editor() && editor()->controlador().carga() ==
                                    EditorDocumentoControlador::Carga::noEncontrado);
        guardar(QStringLiteral("documento_no_encontrado"), oscuro);
        // Chooser.
        app_->router().go(QString(qx::rutas::kNuevo));
        // The chooser is not an editor page, so there is no editor() to wait for; the pause inside
        // guardar gives it time to appear.
        guardar(QStringLiteral("documento_nuevo_selector"), oscuro);
        terminar();
    }
};

QTEST_MAIN(TestGaleriaDocumentos)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_documentos.moc"
