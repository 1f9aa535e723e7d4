// The gallery of the documents lists and the invoice report at 1024 × 600 in the light
// and the dark look: the list of each type, the detail and collection sheets, the
// report with its totals and month groups, its invoice sheet and collection dialog,
// saved as PNG files under the build folder's galeria/.

#include "app/quexal_app.h"
#include "core/platform/fuentes.h"
#include "core/util/uuid.h"
#include "features/listados/factura_detalle_sheet.h"
#include "features/listados/informes_facturas_screen.h"
#include "features/listados/lista_documentos_screen.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/galeria.h"
#include "support/soporte.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFloat16>
#include <QPainter>
#include <QTest>

using namespace qx;

// Renders the documents lists and the invoice report with fixed sample data and saves each view as
// a gallery picture. Each data row names a look; preparar() then builds a fresh environment, fills
// it with clients and documents, and shows the window. The test bodies navigate with the router,
// wait for the screen's controller to finish loading, open sheets on the partly collected invoice
// and hand them to guardar() or guardarHoja(). terminar() has to come last, because backend_ and
// app_ point into the environment it destroys.
class TestGaleriaListados : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoPantalla> entorno_;
    // Borrowed from entorno_, as is app_: both are set by preparar() and are good only until
    // terminar() resets the environment.
    SqliteBackend *backend_ = nullptr;
    QuexalApp *app_ = nullptr;
    EmpresaCreada empresa_;
    std::vector<Cliente> clientes_;
    std::vector<Documento> facturas_;

    // Rebuilds everything for one look. The vectors are cleared first because the same test object
    // serves several rows, and ids from an earlier environment would match nothing in the new one.
    void preparar(bool oscuro) {
        entorno_ = qxtest::entornoEnTema(oscuro);
        backend_ = entorno_->backend.get();
        app_ = entorno_->app.get();
        empresa_ = entorno_->empresa;
        clientes_.clear();
        facturas_.clear();
        for (const char *n : {"Ferretería Sol", "Bazar Luna", "Talleres Norte del Guadalquivir"})
            clientes_.push_back(entorno_->cliente(n, "B98765430", "Calle Mayor 1, Sevilla"));
        auto repo = app_->repositorios().documentos(empresa_.empresaId);
        // Three documents for each type, one for each client, so that no list is empty. Only
        // invoices are kept in facturas_, in creation order, which makes facturas_[1] the one for
        // clientes_[1], Bazar Luna.
        for (TipoDocumento t : TipoDocumentoExt::todos()) {
            for (int i = 0; i < 3; ++i) {
                // Net lines whose amounts with VAT, each rounded, would come to a cent
                // less than the total (192,24 + 9,99 against 167,14 + 35,10 for the
                // second): the sheets' rows still add up to it.
                std::vector<LineaDocumento> ls{
                    qxtest::lineaManual("Instalación eléctrica", 123.88 + 35 * i, 1, 21),
                    qxtest::lineaManual("Tornillería", 8.26, 1, 21),
                    qxtest::lineaManual("Material diverso", 12.5, 3 + i, 10)};
                std::optional<std::string> obs = std::string("Gracias por su confianza.");
                Cliente c = clientes_[size_t(i)];
                Documento doc = qxtest::esperar(repo.crear(c, ls, obs, t));
                if (t == TipoDocumento::factura) facturas_.push_back(doc);
            }
        }
        // The first invoice is collected in full by card, so the amount passed is its own total.
        qxtest::esperar(repo.marcarCobro(facturas_[0].id, EstadoCobro::cobrado, momentoActual(),
                                         std::string("tarjeta"), facturas_[0].total));
        // The second invoice is left half way: 50 collected of 257,24 (167,14 net at 21 % plus 4 ×
        // 12,50 at 10 %). The sheets are photographed on this one, where both a collected and a
        // pending amount exist.
        qxtest::esperar(repo.marcarCobro(facturas_[1].id, EstadoCobro::parcial, momentoActual(),
                                         std::string("efectivo"), 50));
        // Adds a correcting invoice for the first one. It is not added to facturas_, so the
        // indexes used by the tests keep their meaning.
        qxtest::esperar(repo.crearRectificativa(facturas_[0]));
        // The size is set before the window is shown, so that the first layout is already the one
        // photographed.
        app_->ventana().resize(1024, 600);
        app_->ventana().show();
    }
    // Dialogs are closed while the application that owns their window still exists; only then is
    // the environment destroyed.
    void terminar() {
        qxtest::cerrarDialogos();
        entorno_.reset();
    }
    // Photographs the window alone. The short wait runs the event loop so that pending layout and
    // painting finish first.
    void guardar(const QString &nombre, bool oscuro) {
        QTest::qWait(200);
        QVERIFY(qxtest::guardarEnGaleria(qxtest::fotoLegible(&app_->ventana()), nombre, oscuro));
    }
    // Like guardar(), but draws the given dialog together with the window, since a dialog is a
    // top-level widget of its own and is not part of the window's picture.
    void guardarHoja(const QString &nombre, bool oscuro, QWidget *hoja) {
        QTest::qWait(250);
        QVERIFY(qxtest::guardarEnGaleria(qxtest::fotoConDialogos(&app_->ventana(), {hoja}), nombre,
                                         oscuro));
    }

private Q_SLOTS:
    void initTestCase() { registrarFuentes(); }
    // The theme is applied for the whole process, so the light one is put back after a dark row.
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    // Qt Test calls this before listas() and repeats the test for each row; it has to provide the
    // "oscuro" column that QFETCH reads.
    void listas_data() { qxtest::filasTemas(); }
    void listas() {
        QFETCH(bool, oscuro);
        preparar(oscuro);
        // Route and picture name for each document type. All five routes lead to the same screen
        // class, so one loop serves them.
        const std::vector<std::pair<const char *, const char *>> rutas{
            {"/documentos/facturas", "lista_facturas"},
            {"/documentos/presupuestos", "lista_presupuestos"},
            {"/documentos/albaranes", "lista_albaranes"},
            {"/documentos/proformas", "lista_proformas"},
            {"/documentos/informes-tecnicos", "lista_informes_tecnicos"}};
        for (const auto &[ruta, nombre] : rutas) {
            app_->router().go(QString::fromLatin1(ruta));
            QTRY_VERIFY(qobject_cast<ListaDocumentosScreen *>(app_->router().paginaActual()));
            // The page is asked for again on each turn, as the pointer from the previous route may
            // no longer be the current page.
            auto *l = qobject_cast<ListaDocumentosScreen *>(app_->router().paginaActual());
            // Both conditions are needed: documents present, so the picture is not of an empty
            // list, and loading over, so it is not of a list still being refreshed.
            QTRY_VERIFY(!l->controlador().documentos().empty() && !l->controlador().cargando());
            guardar(QString::fromLatin1(nombre), oscuro);
        }
        // The sheets of the invoices list.
        app_->router().go(QString(qx::rutas::kFacturas));
        auto *l = qobject_cast<ListaDocumentosScreen *>(app_->router().paginaActual());
        QTRY_VERIFY(l && !l->controlador().documentos().empty() && !l->controlador().cargando());
        // The invoice is found by id, not by position, because the list also holds the correcting
        // invoice and its order is the screen's own affair.
        for (const Documento &doc : l->controlador().documentos())
            if (doc.id == facturas_[1].id) l->abrirDetalle(doc);
        QDialog *d = nullptr;
        // The assignment inside the macro is deliberate: QTRY_VERIFY evaluates it again and again
        // until a dialog with that object name is found, and leaves the pointer in d. The inner
        // parentheses mark it as an expression to be tested.
        QTRY_VERIFY((d = qxtest::dialogoAbierto("detalleDocumento")));
        guardarHoja(QStringLiteral("lista_detalle"), oscuro, d);
        // The detail sheet is closed before the collection sheet opens, so that only one of them
        // is over the list in each picture.
        d->close();
        for (const Documento &doc : l->controlador().documentos())
            if (doc.id == facturas_[1].id) l->abrirCobro(doc);
        QTRY_VERIFY((d = qxtest::dialogoAbierto("hojaCobro")));
        guardarHoja(QStringLiteral("lista_cobro"), oscuro, d);
        d->close();
        terminar();
    }

    void informe_data() { qxtest::filasTemas(); }
    // Walks from the report to the invoice sheet and from there to the collection dialog, which
    // stays stacked over the sheet. Each step waits for the previous one to be on screen before
    // the next click.
    void informe() {
        QFETCH(bool, oscuro);
        preparar(oscuro);
        app_->router().go(QString(qx::rutas::kInformesFacturas));
        QTRY_VERIFY(qobject_cast<InformesFacturasScreen *>(app_->router().paginaActual()));
        auto *i = qobject_cast<InformesFacturasScreen *>(app_->router().paginaActual());
        QTRY_VERIFY(!i->controlador().documentos().empty() && !i->controlador().cargando());
        guardar(QStringLiteral("informe_facturas"), oscuro);
        for (const Documento &doc : i->controlador().documentos())
            if (doc.id == facturas_[1].id) i->abrirDetalle(doc);
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("detalleFactura")));
        // The sheet is photographed only once it reports its check as done. The static cast relies
        // on "detalleFactura" being the object name of a FacturaDetalleSheet.
        QTRY_VERIFY(static_cast<FacturaDetalleSheet *>(d)->comprobada());
        guardarHoja(QStringLiteral("informe_detalle"), oscuro, d);
        auto *sheet = static_cast<FacturaDetalleSheet *>(d);
        // A real mouse click near the panel's top left corner, in the panel's own coordinates,
        // opens the dialog the way a user would.
        QTest::mouseClick(sheet->panelCobro(), Qt::LeftButton, {}, QPoint(10, 10));
        // A second pointer, because the sheet in d stays open underneath and is closed later.
        QDialog *c = nullptr;
        QTRY_VERIFY((c = qxtest::dialogoAbierto("dialogoEstadoCobro")));
        guardarHoja(QStringLiteral("informe_cobro"), oscuro, c);
        c->reject();
        // The dialog has to be gone before the sheet below it is closed.
        QTRY_VERIFY(!qxtest::dialogoAbierto("dialogoEstadoCobro"));
        d->close();
        terminar();
    }
};

// Expands to main() with a QApplication that runs the private slots. The .moc file included after
// it holds the meta-object code of a Q_OBJECT class declared in a .cpp.
QTEST_MAIN(TestGaleriaListados)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_listados.moc"
