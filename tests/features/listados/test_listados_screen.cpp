// The documents list and the invoice report through the real composition on the
// embedded backend: list → card → detail → collection → PDF export; the report's totals
// after the collection; a rectifying invoice from the report's sheet; a sheet opened on
// an invoice that another device has rectified since the report loaded offers no
// "Rectificar".

#include "app/quexal_app.h"
#include "core/util/dinero.h"
#include "core/util/uuid.h"
#include "features/listados/factura_detalle_sheet.h"
#include "features/listados/informes_facturas_screen.h"
#include "features/listados/lista_documentos_screen.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFloat16>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace qx;

namespace {

// Returns the first descendant with that object name that is really on screen, or nullptr.
// isVisible() is also false when an ancestor is hidden, so a widget kept in a hidden parent does
// not count. The null result lets callers poll with QTRY_VERIFY until the widget appears or goes.
template <typename T> T *hijoListados(QWidget *raiz, const QString &nombre) {
    for (T *w : raiz->findChildren<T *>(nombre))
        if (w->isVisible()) return w;
    return nullptr;
}

// Clicks 10 pixels in from the widget's top-left corner. On a null widget QVERIFY records the
// failure but returns only from this helper, so the calling test goes on to its next line.
void pulsarListados(QWidget *w) {
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
}

// With 21% VAT, a price of 100 and a quantity of 1 give a total of 121, and a price of 10 gives
// 12.10. The amounts expected in the tests rest on this rate.
LineaDocumento lineaListados(double precio, double cantidad) {
    LineaDocumento l;
    l.productoId = "manual";
    l.nombre = "Reparación";
    l.precio = precio;
    l.cantidad = cantidad;
    l.iva = 21;
    return l;
}

}  // namespace

// Runs the whole app on an embedded backend and acts on it as a user would: pages are reached
// through the router, cards and buttons are clicked, and dialogs are awaited by object name.
// Invoices are created through the app's repository, while results are checked both on screen and
// in the stored rows. Since the screens load and save asynchronously, most steps poll with
// QTRY_VERIFY before touching the next widget. Every test starts from a new environment with one
// client and a signed-in administrator.
class TestListadosScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoPantalla> entorno_;
    // Both pointers are borrowed from entorno_, which owns the objects. They are valid from init()
    // until cleanup() and are set again for each test.
    SqliteBackend *backend_ = nullptr;
    QuexalApp *app_ = nullptr;
    EmpresaCreada empresa_;
    Cliente cliente_;

    // Goes through the repository, so numbers are assigned in order of creation: the first invoice
    // of a test ends in 0001, the second in 0002. The client is copied, which leaves cliente_ as
    // init() set it.
    Documento factura(double precio) {
        auto repo = app_->repositorios().documentos(empresa_.empresaId);
        Cliente c = cliente_;
        std::vector<LineaDocumento> ls{lineaListados(precio, 1)};
        std::optional<std::string> obs;
        return qxtest::esperar(repo.crear(c, ls, obs, TipoDocumento::factura));
    }
    // Reads the stored row past every screen and controller, so a check on it cannot be satisfied
    // by what a widget merely displays. The row must exist, as the first result is taken.
    Json fila(const std::string &id) {
        return qxtest::esperar(backend_->select(Query("documentos").eq("id", id))).at(0);
    }
    // Gives nullptr while the current page is of another type, so it can be polled until the
    // navigation has finished.
    template <typename S> S *pantalla() { return qobject_cast<S *>(app_->router().paginaActual()); }

private Q_SLOTS:
    // The window has to be shown here: hijoListados() finds visible widgets only, and the tests
    // would find no card in a hidden window.
    void init() {
        entorno_ = std::make_unique<qxtest::EntornoPantalla>();
        backend_ = entorno_->backend.get();
        app_ = entorno_->app.get();
        empresa_ = entorno_->empresa;
        entorno_->entrarAdministrador();
        cliente_ = entorno_->cliente("Ferretería Sol", "B98765430");
        entorno_->mostrar(1024, 600);
    }
    void cleanup() { entorno_.reset(); }

    void listaCobroYPdf() {
        const Documento a = factura(100);  // 121 with VAT
        const Documento b = factura(10);
        app_->router().go(QString(qx::rutas::kInicio));
        app_->router().push(QString(qx::rutas::kFacturas));
        QTRY_VERIFY(pantalla<ListaDocumentosScreen>());
        ListaDocumentosScreen *lista = pantalla<ListaDocumentosScreen>();
        const QString tarjeta = QStringLiteral("tarjeta_") + QString::fromStdString(a.numero);
        QTRY_VERIFY(hijoListados<QWidget>(lista, tarjeta));
        QVERIFY(hijoListados<QWidget>(lista, QStringLiteral("tarjeta_") +
                                                 QString::fromStdString(b.numero)));

        // The search narrows the loaded rows without a query.
        QTest::keyClicks(lista->buscador(), QStringLiteral(" ") +
                                                QString::fromStdString(b.numero).toLower() +
                                                QStringLiteral(" "));
        // Only a's card is watched: it leaves while b's number is in the box and returns once the
        // box is cleared. The text was typed in lower case with spaces around it.
        QTRY_VERIFY(!hijoListados<QWidget>(lista, tarjeta));
        lista->buscador()->clear();
        QTRY_VERIFY(hijoListados<QWidget>(lista, tarjeta));

        // Card → detail → collection.
        pulsarListados(hijoListados<QWidget>(hijoListados<QWidget>(lista, tarjeta), "zonaTarjeta"));
        QDialog *detalle = nullptr;
        // The assignment is repeated on each poll until the dialog exists, and leaves the pointer
        // ready for the lines below. The extra parentheses mark it as intended.
        QTRY_VERIFY((detalle = qxtest::dialogoAbierto("detalleDocumento")));
        pulsarListados(hijoListados<QWidget>(detalle, "resumenCobro"));
        QDialog *cobro = nullptr;
        QTRY_VERIFY((cobro = qxtest::dialogoAbierto("hojaCobro")));
        // The collection sheet takes the place of the detail, so the detail must be gone before
        // going on.
        QTRY_VERIFY(!qxtest::dialogoAbierto("detalleDocumento"));
        hijoListados<QAbstractButton>(cobro, "estado_parcial")->click();
        QLineEdit *importe = nullptr;
        QTRY_VERIFY((importe = hijoListados<QLineEdit>(cobro, "importeCobro")));
        // The amount starts as the whole total, 100 plus 21% VAT, which is why saving it unchanged
        // as a partial collection is refused next.
        QCOMPARE(importe->text(), QString("121,00"));
        // A partial amount equal to the total is refused with its reason.
        hijoListados<QAbstractButton>(cobro, "guardarCobro")->click();
        QTRY_VERIFY(!qxtest::textosAvisos().filter("cobro parcial").isEmpty());
        // The refusal must also leave the stored row untouched, not just show a notice.
        QCOMPARE(fila(a.id)["estado_cobro"], Json("pendiente"));
        // Without the selection the keys would be added to the "121,00" already there instead of
        // replacing it.
        importe->selectAll();
        QTest::keyClicks(importe, QStringLiteral("12,5"));
        hijoListados<QAbstractButton>(cobro, "metodo_tarjeta")->click();
        hijoListados<QAbstractButton>(cobro, "guardarCobro")->click();
        // The sheet stays open on a refusal, so its closing is the sign that the save went through
        // and the row can be read.
        QTRY_VERIFY(!qxtest::dialogoAbierto("hojaCobro"));
        const Json f = fila(a.id);
        QCOMPARE(f["estado_cobro"], Json("parcial"));
        QCOMPARE(f["monto_cobrado"], Json(12.5));
        QCOMPARE(f["metodo_cobro"], Json("tarjeta"));

        // PDF export of the rows shown into the folder chosen.
        const QString carpeta = qxtest::carpetaTemporal();
        QVERIFY(lista->botonPdf()->isVisible());
        lista->botonPdf()->click();
        QFileDialog *guardar = nullptr;
        QTRY_VERIFY(
            (guardar = qobject_cast<QFileDialog *>(qxtest::dialogoAbierto("dialogoGuardarPdf"))));
        QVERIFY(guardar->selectedFiles().value(0).endsWith(QStringLiteral(".pdf")));
        QVERIFY(QFileInfo(guardar->selectedFiles().value(0)).fileName().startsWith("facturas_"));
        // Moves the export from the proposed location to a temporary folder, so the test leaves no
        // file in the user's own folders.
        guardar->setDirectory(carpeta);
        guardar->selectFile(carpeta + QStringLiteral("/informe.pdf"));
        // QFileDialog::accept() is protected, while the same slot is public in QDialog. The call
        // is virtual, so the file dialog's own accept still runs.
        static_cast<QDialog *>(guardar)->accept();
        // The notice is awaited before the file is opened, since the export ends some time after
        // the dialog is accepted. Its path uses the platform's separators, hence the conversion.
        QTRY_COMPARE(
            qxtest::textosAvisos().filter("PDF guardado en "),
            QStringList{QStringLiteral("PDF guardado en ") +
                        QDir::toNativeSeparators(carpeta + QStringLiteral("/informe.pdf"))});
        QFile pdf(carpeta + QStringLiteral("/informe.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file begins with this signature, so an empty file or one of another format fails
        // here.
        QVERIFY(pdf.readAll().startsWith("%PDF"));

        // The report counts the partial collection once: 12,50 collected, the rest pending.
        app_->router().push(QString(qx::rutas::kInformesFacturas));
        QTRY_VERIFY(pantalla<InformesFacturasScreen>());
        InformesFacturasScreen *informe = pantalla<InformesFacturasScreen>();
        QTRY_VERIFY(hijoListados<QLabel>(informe, "resumen_Cobrado"));
        QCOMPARE(hijoListados<QLabel>(informe, "resumen_Cobrado")->text(), QString("12,50 €"));
        // Both invoices add up to 121 + 12.10 = 133.10; taking off the 12.50 collected leaves
        // 120.60 pending.
        QCOMPARE(hijoListados<QLabel>(informe, "resumen_Pendiente")->text(),
                 formatearNumero(121 + 12.1 - 12.5) + QStringLiteral(" €"));
        QCOMPARE(hijoListados<QLabel>(informe, "resumenMes")->text(),
                 QStringLiteral("2 facturas  -  ") + formatearNumero(133.1) + QStringLiteral(" €"));
    }

    // The report's sheet issues the rectifying invoice in the invoice's series; a sheet
    // opened on a card loaded before another device rectified it offers no "Rectificar".
    void rectificarDesdeElInforme() {
        const Documento a = factura(100);
        const Documento b = factura(10);
        app_->router().go(QString(qx::rutas::kInicio));
        app_->router().push(QString(qx::rutas::kInformesFacturas));
        QTRY_VERIFY(pantalla<InformesFacturasScreen>());
        InformesFacturasScreen *informe = pantalla<InformesFacturasScreen>();
        // Card names end in the invoice number. Changing the last digit of a's name from 1 to 3
        // later gives the name of the rectifying invoice's card, the third number issued.
        const QString nombreA = QStringLiteral("factura_") + QString::fromStdString(a.numero);
        const QString nombreB = QStringLiteral("factura_") + QString::fromStdString(b.numero);
        QTRY_VERIFY(hijoListados<QWidget>(informe, nombreA));

        pulsarListados(hijoListados<QWidget>(informe, nombreA));
        QDialog *hoja = nullptr;
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto("detalleFactura")));
        auto *sheet = static_cast<FacturaDetalleSheet *>(hoja);
        // The sheet checks the invoice after opening, so whether the button is offered can be
        // judged only once that check is done.
        QTRY_VERIFY(sheet->comprobada());
        QVERIFY(sheet->botonRectificar()->isVisible());
        sheet->botonRectificar()->click();
        QDialog *confirmar = nullptr;
        QTRY_VERIFY((confirmar = qxtest::dialogoAbierto("confirmarRectificativa")));
        hijoListados<QAbstractButton>(confirmar, "crearRectificativa")->click();
        // Confirming closes the detail sheet too, not only the confirmation.
        QTRY_VERIFY(!qxtest::dialogoAbierto("detalleFactura"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !qxtest::textosAvisos()
                 .filter(QRegularExpression("^Rectificativa F\\d{4}/0003 creada$"))
                 .isEmpty(),
            5000);
        // The original invoice is marked as converted, which is the stored trace of its
        // rectification.
        QCOMPARE(fila(a.id)["convertido"], Json(true));
        // The reloaded report lists the new invoice as returned.
        QTRY_VERIFY(
            hijoListados<QWidget>(informe, nombreA.left(nombreA.size() - 1) + QStringLiteral("3")));

        // Another device rectifies b while this report still shows it as open.
        auto repo = app_->repositorios().documentos(empresa_.empresaId);
        // Written through the repository, behind the report's back: its card for b still comes
        // from the earlier load. The sheet must therefore find out by its own check.
        qxtest::esperar(repo.crearRectificativa(b));
        pulsarListados(hijoListados<QWidget>(informe, nombreB));
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto("detalleFactura")));
        // The first sheet has closed, so the pointer must be taken again from the new dialog.
        sheet = static_cast<FacturaDetalleSheet *>(hoja);
        QTRY_VERIFY(sheet->comprobada());
        QVERIFY(!sheet->puedeRectificar());
        QVERIFY(!sheet->botonRectificar()->isVisible());
        // The sheet also says why the button is absent, through a notice.
        QVERIFY(hijoListados<QWidget>(hoja, "avisoRectificada"));
        hoja->close();
    }

    // A record the agency's faults keep back shows the error of its latest submission.
    void errorVerifactuEnLaHoja() {
        const Documento a = factura(50);
        const std::string error = "[e:Server] SOAP Fault: Error interno";
        // The row is changed before the report is opened, so its first load already brings the
        // state and the error.
        qxtest::esperar(backend_->update(
            Query("documentos").eq("id", a.id),
            Json{{"verifactu_estado_envio", "reintentando"}, {"verifactu_error_envio", error}}));
        app_->router().go(QString(qx::rutas::kInicio));
        app_->router().push(QString(qx::rutas::kInformesFacturas));
        QTRY_VERIFY(pantalla<InformesFacturasScreen>());
        InformesFacturasScreen *informe = pantalla<InformesFacturasScreen>();
        const QString nombre = QStringLiteral("factura_") + QString::fromStdString(a.numero);
        QTRY_VERIFY(hijoListados<QWidget>(informe, nombre));
        pulsarListados(hijoListados<QWidget>(informe, nombre));
        QDialog *hoja = nullptr;
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto("detalleFactura")));
        QTRY_VERIFY(static_cast<FacturaDetalleSheet *>(hoja)->comprobada());
        QLabel *aviso = hijoListados<QLabel>(hoja, "avisoVerifactu");
        QVERIFY(aviso);
        // The whole text is compared: the error must appear word for word after the fixed
        // sentence, with its code in brackets kept.
        QCOMPARE(aviso->text(),
                 QStringLiteral("VeriFactu: registro aún no enviado a la AEAT. Último error: ") +
                     QString::fromStdString(error));
        hoja->close();
    }
};

// Widgets need a QApplication rather than a QCoreApplication. The zone is fixed before it is
// created, so dates do not depend on the machine's own setting.
int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QApplication app(argc, argv);
    TestListadosScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "sesion/router/rutas.h"
#include "test_listados_screen.moc"
