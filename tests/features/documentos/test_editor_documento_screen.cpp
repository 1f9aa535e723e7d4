// The document editor through the real composition on the embedded backend: a new
// invoice written and saved "Cobrada" while the collection step fails (one invoice in
// the end, the screen on the stored invoice, the collection recorded afterwards with the
// sheet), reopened at its route and printed through the program's printing environment
// (shared as a PDF, or through the print dialog, with the company logo; a failed print
// told to the user); a quote converted
// into an invoice; a missing document with its way back; the client search with its own
// search text; and the "Nuevo" chooser.

#include "app/quexal_app.h"
#include "core/util/dinero.h"
#include "core/util/uuid.h"
#include "features/clientes/selector_cliente_sheet.h"
#include "features/documentos/cobro_modal_sheet.h"
#include "features/documentos/editor_documento_screen.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/menu_screen.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace qx;

namespace {

class BackendCobroFallidoEditorDocumentoScreen : public SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    int fallarCobros = 0;
    QCoro::Task<Json> update(Query where, Json values, Returning r) override {
        if (where.table == "documentos" && values.contains("estado_cobro") &&
            !values.contains("lineas") && fallarCobros > 0) {
            --fallarCobros;
            throw BackendError("08006", "Conexión perdida");
        }
        co_return co_await SqliteBackend::update(std::move(where), std::move(values), r);
    }
};

// A logo source that records the addresses asked and answers a small red square.
class LogoGrabado final : public FuenteLogos {
public:
    QStringList pedidos;
    QCoro::Task<QImage> obtener(QString direccion) override {
        pedidos << direccion;
        QImage imagen(40, 40, QImage::Format_RGB32);
        imagen.fill(Qt::red);
        co_return imagen;
    }
};

template <typename T> T *hijoEditor(QWidget *raiz, const QString &nombre) {
    for (T *w : raiz->findChildren<T *>(nombre))
        if (w->isVisible()) return w;
    return nullptr;
}

}  // namespace

class TestEditorDocumentoScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoPantalla> entorno_;
    BackendCobroFallidoEditorDocumentoScreen *backend_ = nullptr;
    QuexalApp *app_ = nullptr;
    EmpresaCreada empresa_;
    Cliente cliente_;

    Json documentos() {
        return qxtest::esperar(
            backend_->select(Query("documentos").eq("empresa_id", empresa_.empresaId)));
    }

    EditorDocumentoScreen *editor() {
        return qobject_cast<EditorDocumentoScreen *>(app_->router().paginaActual());
    }

    // Picks the fixture's client through the client search of the editor shown.
    void elegirCliente() {
        EditorDocumentoScreen *e = editor();
        QVERIFY(e);
        auto *sel = hijoEditor<QAbstractButton>(e, "seleccionarCliente");
        QVERIFY(sel);
        sel->click();
        QDialog *hoja = nullptr;
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto("selectorClienteSheet")));
        QAbstractButton *fila = nullptr;
        const QString nombre = QStringLiteral("cliente_") + QString::fromStdString(cliente_.id);
        QTRY_VERIFY((fila = hijoEditor<QAbstractButton>(hoja, nombre)));
        fila->click();
        QTRY_VERIFY(!qxtest::dialogoAbierto("selectorClienteSheet"));
    }

    // Adds a manual line and types its gross price.
    void lineaManual(const QString &bruto) {
        EditorDocumentoScreen *e = editor();
        hijoEditor<QAbstractButton>(e, "anadirLinea")->click();
        QDialog *hoja = nullptr;
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto("selectorProductoSheet")));
        hijoEditor<QAbstractButton>(hoja, "lineaManual")->click();
        QLineEdit *conIva = nullptr;
        QTRY_VERIFY((conIva = hijoEditor<QLineEdit>(editor(), "precioConIva")));
        conIva->selectAll();
        QTest::keyClicks(conIva, bruto);
    }

    // The stored invoice printed as the document printer's type says, with the company
    // logo; a failed print is told to the user.
    void imprimirGuardada(const QString &numero) {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext no está instalado");
        namespace imp = qxtest::impresion;
        auto dialogoEditor = std::make_shared<imp::DialogGrabado>();
        auto compartir = std::make_shared<imp::CompartirGrabado>();
        auto logos = std::make_shared<LogoGrabado>();
        app_->impresion().dialogo = dialogoEditor;
        app_->impresion().compartir = compartir;
        app_->impresion().logos = logos;
        TenantConfig config = app_->sesion().tenantConfig.value();
        config.logoUrl = "https://almacen.ejemplo/logos/bar-ana.png";
        // Both the number and the total, as the PDF prints them.
        QString total = formatearMoneda(121).normalized(QString::NormalizationForm_KC);
        total.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        const auto pdfCorrecto = [&](const QByteArray &pdf) {
            const QStringList texto = imp::textoPdf(pdf);
            const bool bien = !texto.filter(numero).isEmpty() &&
                              !texto
                                   .filter(QRegularExpression(QStringLiteral("^TOTAL ") +
                                                              QRegularExpression::escape(total) +
                                                              QStringLiteral("$")))
                                   .isEmpty();
            if (!bien) qWarning().noquote() << texto.join(QLatin1Char('\n'));
            return bien;
        };

        // Type "pdf": shared under the document's file name.
        config.impresoraDocumentosTipo = "pdf";
        app_->sesion().tenantConfig = config;
        hijoEditor<QAbstractButton>(editor(), "imprimirDocumento")->click();
        QTRY_COMPARE(compartir->nombres.size(), 1);
        QCOMPARE(compartir->nombres.at(0),
                 QStringLiteral("factura_") + QString(numero).replace('/', '-') + ".pdf");
        QVERIFY(pdfCorrecto(compartir->ultimo));
        QCOMPARE(logos->pedidos, QStringList{QString::fromStdString(*config.logoUrl)});
        QVERIFY(dialogoEditor->abiertos.isEmpty());
        // Saved, not printed: the user is told where, with the folder to open.
        QTRY_VERIFY(!qxtest::textosAvisos(&app_->ventana())
                         .filter(QStringLiteral("PDF guardado en ") +
                                 QDir::toNativeSeparators(QStringLiteral("/compartidos/") +
                                                          compartir->nombres.at(0)))
                         .isEmpty());
        QVERIFY(app_->ventana().findChild<QPushButton *>(QLatin1String(snack::nombreAccion)));

        // Any other type: through the print dialog.
        config.impresoraDocumentosTipo = "normal";
        app_->sesion().tenantConfig = config;
        hijoEditor<QAbstractButton>(editor(), "imprimirDocumento")->click();
        QTRY_COMPARE(dialogoEditor->abiertos.size(), 1);
        QVERIFY(pdfCorrecto(dialogoEditor->ultimo));
        QCOMPARE(compartir->nombres.size(), 1);
        QVERIFY(qxtest::textosAvisos(&app_->ventana()).filter("Error al imprimir").isEmpty());

        dialogoEditor->falla = true;
        hijoEditor<QAbstractButton>(editor(), "imprimirDocumento")->click();
        QTRY_VERIFY(!qxtest::textosAvisos(&app_->ventana())
                         .filter("Error al imprimir: la impresora no responde")
                         .isEmpty());
    }

private Q_SLOTS:
    void init() {
        qxtest::EntornoPantalla::Opciones o;
        o.backend =
            std::make_unique<BackendCobroFallidoEditorDocumentoScreen>(qxtest::opcionesEnMemoria());
        entorno_ = std::make_unique<qxtest::EntornoPantalla>(std::move(o));
        backend_ = static_cast<BackendCobroFallidoEditorDocumentoScreen *>(entorno_->backend.get());
        app_ = entorno_->app.get();
        empresa_ = entorno_->empresa;
        entorno_->entrarAdministrador();
        cliente_ = entorno_->cliente("Ferretería Sol", "B98765431");
        entorno_->mostrar(1024, 600);
    }
    void cleanup() { entorno_.reset(); }

    void facturaConCobroFallido() {
        app_->router().go(QString(qx::rutas::kInicio));
        app_->router().push(QStringLiteral("/documento/nuevo/factura"));
        QTRY_VERIFY(editor());
        QCOMPARE(hijoEditor<QLabel>(editor(), "tituloEditor")->text(), QString("Nueva factura"));
        QVERIFY(!hijoEditor<QAbstractButton>(editor(), "guardarDocumento")->isEnabled());
        elegirCliente();
        lineaManual(QStringLiteral("121"));
        QCOMPARE(hijoEditor<QLabel>(editor(), "totalDocumento")->text(), formatearMoneda(121));
        hijoEditor<QAbstractButton>(editor(), "estado_cobrado")->click();
        QTRY_VERIFY(hijoEditor<QLineEdit>(editor(), "importeCobrado"));
        QCOMPARE(hijoEditor<QLineEdit>(editor(), "importeCobrado")->text(), QString("121,00"));

        backend_->fallarCobros = 10;
        auto *guardar = hijoEditor<QAbstractButton>(editor(), "guardarDocumento");
        QVERIFY(guardar->isEnabled());
        guardar->click();
        QLabel *numero = nullptr;
        QTRY_VERIFY((numero = hijoEditor<QLabel>(editor(), "numeroDocumento")));
        QVERIFY(QRegularExpression("^F\\d{4}/0001$").match(numero->text()).hasMatch());
        QTRY_VERIFY(!qxtest::textosAvisos(&app_->ventana())
                         .filter("no se pudo registrar el cobro")
                         .isEmpty());
        QCOMPARE(documentos().size(), size_t(1));
        // Viewing the stored invoice: its collection can be recorded with the sheet.
        QVERIFY(!hijoEditor<QAbstractButton>(editor(), "guardarDocumento"));
        QCOMPARE(hijoEditor<QLabel>(editor(), "estadoCobroResumen")->text(), QString("Pendiente"));
        hijoEditor<QAbstractButton>(editor(), "editarDocumento")->click();
        QTRY_VERIFY(hijoEditor<QAbstractButton>(editor(), "guardarDocumento"));
        hijoEditor<QAbstractButton>(editor(), "guardarDocumento")->click();
        QTRY_VERIFY(hijoEditor<QAbstractButton>(editor(), "editarDocumento"));
        QCOMPARE(documentos().size(), size_t(1));

        backend_->fallarCobros = 0;
        hijoEditor<QAbstractButton>(editor(), "cambiarCobro")->click();
        QDialog *hoja = nullptr;
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto("cobroModalSheet")));
        hijoEditor<QAbstractButton>(hoja, "estado_cobrado")->click();
        QTRY_VERIFY(hijoEditor<QAbstractButton>(hoja, "guardarCobro"));
        hijoEditor<QAbstractButton>(hoja, "guardarCobro")->click();
        QTRY_VERIFY(!qxtest::dialogoAbierto("cobroModalSheet"));
        QTRY_COMPARE(hijoEditor<QLabel>(editor(), "estadoCobroResumen")->text(),
                     QString("Cobrada"));
        const Json fila = documentos().at(0);
        QCOMPARE(fila.at("estado_cobro").get<std::string>(), std::string("cobrado"));
        QCOMPARE(fila.at("monto_cobrado").get<double>(), 121.0);

        // Reopened at its route; printing goes through the program's printing environment.
        const QString id = QString::fromStdString(fila.at("id").get<std::string>());
        app_->router().go(QStringLiteral("/documento/") + id);
        QTRY_VERIFY(editor() && hijoEditor<QLabel>(editor(), "numeroDocumento"));
        const QString numeroGuardado = numero->text();
        QCOMPARE(hijoEditor<QLabel>(editor(), "numeroDocumento")->text(), numeroGuardado);
        QVERIFY(!hijoEditor<QAbstractButton>(editor(), "eliminarDocumento"));
        QVERIFY(!hijoEditor<QToolButton>(editor(), "convertirDocumento"));
        imprimirGuardada(numeroGuardado);
    }

    // "Pres. capitulado" stores an empty budget with the company's next number and opens
    // its editor; a deleted budget's number is not given again.
    void presupuestoCapituladoNumerado() {
        QStringList rutas;
        for (int i = 0; i < 3; ++i) {
            app_->router().go(QString(qx::rutas::kNuevo));
            auto *menu = qobject_cast<MenuScreen *>(app_->router().paginaActual());
            QVERIFY(menu);
            QCOMPARE(menu->cards().at(4).titulo, QStringLiteral("Pres. capitulado"));
            menu->cards().at(4).onTap();
            QTRY_VERIFY(
                app_->router().ubicacion().startsWith(u"/gestion/presupuestos-capitulados/"));
            rutas << app_->router().ubicacion();
            if (i == 1) {
                Query borrar = Query("presupuestos_capitulados")
                                   .eq("empresa_id", empresa_.empresaId)
                                   .eq("numero", 2);
                qxtest::esperar(backend_->remove(std::move(borrar)));
            }
        }
        const Json filas =
            qxtest::esperar(backend_->select(Query("presupuestos_capitulados")
                                                 .eq("empresa_id", empresa_.empresaId)
                                                 .orderBy("numero")));
        QCOMPARE(filas.size(), size_t(2));
        QCOMPARE(filas.at(0).at("numero").get<int>(), 1);
        QCOMPARE(filas.at(1).at("numero").get<int>(), 3);
        QCOMPARE(rutas.at(2), QStringLiteral("/gestion/presupuestos-capitulados/") +
                                  QString::fromStdString(filas.at(1).at("id").get<std::string>()));
        QCOMPARE(filas.at(1).at("estado").get<std::string>(), std::string("borrador"));
    }

    void presupuestoConvertido() {
        app_->router().go(QString(qx::rutas::kNuevo));
        auto *menu = qobject_cast<MenuScreen *>(app_->router().paginaActual());
        QVERIFY(menu);
        QCOMPARE(menu->cards().size(), 7);
        menu->cards().at(2).onTap();  // Presupuesto
        QTRY_VERIFY(editor());
        QCOMPARE(hijoEditor<QLabel>(editor(), "tituloEditor")->text(),
                 QString("Nuevo presupuesto"));
        QVERIFY(hijoEditor<QWidget>(editor(), "condiciones"));
        elegirCliente();
        lineaManual(QStringLiteral("60,5"));
        hijoEditor<QAbstractButton>(editor(), "guardarDocumento")->click();
        // Saved: back to the chooser.
        QTRY_VERIFY(qobject_cast<MenuScreen *>(app_->router().paginaActual()));
        const Json docs = documentos();
        QCOMPARE(docs.size(), size_t(1));
        QCOMPARE(docs.at(0).at("total").get<double>(), 60.5);
        const std::string id = docs.at(0).at("id").get<std::string>();

        app_->router().go(QStringLiteral("/documento/") + QString::fromStdString(id));
        QTRY_VERIFY(editor() && hijoEditor<QToolButton>(editor(), "convertirDocumento"));
        auto *conv = hijoEditor<QToolButton>(editor(), "convertirDocumento");
        QAction *aFactura = conv->menu()->findChild<QAction *>("convertirA_factura");
        QVERIFY(aFactura);
        aFactura->trigger();
        QTRY_COMPARE(app_->router().ubicacion(), QString("/documentos/facturas"));
        app_->router().pop();
        QTRY_VERIFY(editor());
        QTRY_VERIFY(!hijoEditor<QAbstractButton>(editor(), "editarDocumento"));
        QVERIFY(!hijoEditor<QAbstractButton>(editor(), "eliminarDocumento"));
        QCOMPARE(documentos().size(), size_t(2));
    }

    // A quote is offered to become only the kinds of document the company is offered: a
    // bar without delivery notes, an invoice alone.
    void conversionesDelNegocio_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("albaranes");  // the bar's delivery-note module
        QTest::addColumn<QStringList>("destinos");
        QTest::newRow("bar sin albaranes") << "qxtpv" << false << QStringList{"convertirA_factura"};
        QTest::newRow("bar con albaranes")
            << "qxtpv" << true << QStringList{"convertirA_albaran", "convertirA_factura"};
        QTest::newRow("taller") << "qxtaller" << false
                                << QStringList{"convertirA_albaran", "convertirA_factura"};
    }
    void conversionesDelNegocio() {
        QFETCH(QString, modo);
        QFETCH(bool, albaranes);
        QFETCH(QStringList, destinos);
        TenantConfig config = app_->sesion().tenantConfig.value();
        config.modoApp = modo.toStdString();
        config.moduloAlbaranes = albaranes;
        app_->sesion().tenantConfig = config;
        DocumentoRepository docs = app_->repositorios().documentos(empresa_.empresaId);
        const Documento presupuesto =
            qxtest::esperar(docs.crear(cliente_, {qxtest::lineaManual("Revisión", 20, 1, 21)},
                                       std::nullopt, TipoDocumento::presupuesto));
        app_->router().go(rutas::con(rutas::kDocumento, QString::fromStdString(presupuesto.id)));
        QToolButton *conv = nullptr;
        QTRY_VERIFY(editor() && (conv = hijoEditor<QToolButton>(editor(), "convertirDocumento")));
        QStringList ofrecidos;
        for (QAction *a : conv->menu()->actions()) ofrecidos << a->objectName();
        QCOMPARE(ofrecidos, destinos);
    }

    // Only typed changes link the prices: putting the caret in the net price after typing
    // a gross one leaves the net unrounded.
    void caretNoEsEdicion() {
        app_->router().go(QStringLiteral("/documento/nuevo/proforma"));
        QTRY_VERIFY(editor());
        elegirCliente();
        lineaManual(QStringLiteral("10"));
        auto *neto = hijoEditor<QLineEdit>(editor(), "precioSinIva");
        // The net price in full, in the Spanish form: saved untouched, it is what is stored.
        QCOMPARE(neto->text(), QString("8,26446280991736"));
        neto->setFocus();
        neto->setCursorPosition(0);
        neto->end(false);
        neto->selectAll();
        QCOMPARE(hijoEditor<QLineEdit>(editor(), "precioConIva")->text(), QString("10"));
        QCOMPARE(editor()->controlador().lineas().at(0).precio, 10 / 1.21);
        // The document's total is its breakdown, as stored and printed: the net 8,2644…
        // is a base of 8,26 with 1,73 of VAT.
        QCOMPARE(hijoEditor<QLabel>(editor(), "totalDocumento")->text(), formatearMoneda(9.99));
        // A typed net price rewrites the gross.
        neto->clear();
        QTest::keyClicks(neto, QStringLiteral("12,5"));
        QCOMPARE(hijoEditor<QLineEdit>(editor(), "precioConIva")->text(), QString("15,13"));
        QCOMPARE(editor()->controlador().lineas().at(0).precio, 12.5);
    }

    void documentoNoEncontrado() {
        app_->router().go(QStringLiteral("/documento/") + QString::fromStdString(nuevoUuid()));
        QLabel *l = nullptr;
        QTRY_VERIFY(editor() && (l = hijoEditor<QLabel>(editor(), "documentoNoDisponible")));
        QCOMPARE(l->text(), QString("Documento no encontrado"));
        hijoEditor<QAbstractButton>(editor(), "volverDocumento")->click();
        QTRY_COMPARE(app_->router().ubicacion(), QString("/documentos/facturas"));
    }

    // Each search opens with an empty text and no supplier filter, whatever an earlier
    // one (or the client list) left in the shared search state.
    void buscadorPropio() {
        app_->router().go(QStringLiteral("/documento/nuevo/albaran"));
        QTRY_VERIFY(editor());
        editor()->abrirBuscadorCliente();
        QDialog *hoja = nullptr;
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto("selectorClienteSheet")));
        auto *b = qobject_cast<SelectorClienteSheet *>(hoja);
        QTest::keyClicks(b->busqueda(), QStringLiteral("zzz"));
        QCOMPARE(app_->sesion().clientes.busqueda.value(), std::string("zzz"));
        app_->sesion().clientes.soloProveedores = true;
        QPointer<QDialog> primera(hoja);
        hoja->reject();
        // Reopened once the first sheet is gone, as a user's tap would: the platform's late
        // notice that the first sheet's window lost the focus makes the program inactive,
        // which closes every popup, a sheet opened before that notice included.
        QTRY_VERIFY(!primera);
        editor()->abrirBuscadorCliente();
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto("selectorClienteSheet")));
        b = qobject_cast<SelectorClienteSheet *>(hoja);
        QCOMPARE(b->busqueda()->text(), QString());
        QCOMPARE(app_->sesion().clientes.busqueda.value(), std::string());
        QVERIFY(!app_->sesion().clientes.soloProveedores.value());
        const QString fila = QStringLiteral("cliente_") + QString::fromStdString(cliente_.id);
        QTRY_VERIFY(hijoEditor<QAbstractButton>(hoja, fila));
        hoja->reject();
    }
};

QTEST_MAIN(TestEditorDocumentoScreen)
#include "sesion/router/rutas.h"
#include "test_editor_documento_screen.moc"
