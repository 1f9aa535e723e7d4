// A new bar's first day through the program as `main` builds it (Programa: the embedded
// backend in a fresh data folder, the preferences file, the background services and the
// system's printing), starting from the demo company that `quexal crear-demo-bar` makes,
// with a private CUPS scheduler holding a ticket queue (the default one) and a kitchen
// queue whose network printers are listeners of this test. Nothing is written by the test
// but through the screens (clicks and typed keys); rows are read back only to check:
//
//   1. sign-in, the administrator with the PIN, this computer registered;
//   2. the business data, the ticket printer and this computer as the kitchen station;
//   3. a product with a new family on the catalogue screen;
//   4. the till opened; two coffees and a beer in cash with change, a card sale of the
//      new product by its code;
//   5. table 3 seated, its order sent to the kitchen (the kitchen queue prints it),
//      charged later;
//   6. an invoice for a new client from the invoices of "Facturación e Informes", printed;
//   7. a ticket reprinted from the history, another rectified, a third made an invoice;
//   8. the till closed and its Z printed.
//
// After each step the rows and what the queues received are checked: the shop's tax id
// and address on every receipt and invoice, the amounts those of the stored records, one
// tax record per ticket in one chain. The whole day runs once per theme, each step leaving
// its picture in galeria/primer_dia/.

#include "app/backend_embebido.h"
#include "app/demo_bar.h"
#include "app/programa.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/servidor_cups.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "features/auth/login_screen.h"
#include "features/documentos/editor_documento_screen.h"
#include "features/home/dialog_pin_admin.h"
#include "features/home/dialog_registro_dispositivo.h"
#include "features/home/home_screen.h"
#include "features/home/main_grid.h"
#include "features/home/stats_strip.h"
#include "features/informes/dialog_detalle_ticket.h"
#include "features/informes/ticket_card.h"
#include "features/informes/tickets_screen.h"
#include "features/opciones/impresora_screen.h"
#include "features/opciones/mi_negocio_screen.h"
#include "features/opciones/modulos_screen.h"
#include "features/productos/catalogo_screen.h"
#include "features/productos/dialog_producto.h"
#include "features/tpv/campo_codigo.h"
#include "features/tpv/cobro/dialog_cobro.h"
#include "features/tpv/dialogos_tpv.h"
#include "features/tpv/linea_tpv_widget.h"
#include "features/tpv/tpv_screen.h"
#include "features/tpv/zona_familias.h"
#include "features/tpv/zona_opciones.h"
#include "features/tpv/zona_productos.h"
#include "features/tpv/zona_ticket.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/widgets/dialog_familia.h"
#include "shared/widgets/interruptor.h"
#include "shared/widgets/pin_entry_widget.h"
#include "support/dialogo_abierto.h"
#include "support/jornada_programa.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <memory>
#include <set>

using qx::Json;
using qx::Query;

namespace {

constexpr const char *kEmailPrimerDia = "demo@quexal.local";
constexpr const char *kPasswordPrimerDia = "demo1234";
constexpr const char *kPinPrimerDia = "1234";
constexpr const char *kPinOpcionesPrimerDia = "2580";
constexpr const char *kCifPrimerDia = "B12345674";
constexpr const char *kDireccionPrimerDia = "Plaza del Carmen 4";

}  // namespace

class TestPrimerDia : public QObject, public qxtest::JornadaPrograma {
    Q_OBJECT

    qxtest::cups::ServidorCups cups_;
    qxtest::cups::Receptor tickets_, cocina_;
    QString error_;
    bool listo_ = false;

    std::string empresa_, administrador_;
    std::map<std::string, std::string> productos_;  // ids by name, read after step 3
    std::map<std::string, std::string> familias_;   // family ids by product name

public:
    TestPrimerDia() : JornadaPrograma(QStringLiteral("primer_dia")) {}

private:
    Json filas(const char *tabla) { return filasDe(tabla, empresa_); }
    Json config() {
        return qxtest::esperar(
            programa_->backend().single(Query("config").eq("empresa_id", empresa_)));
    }

    // A receipt or invoice carries the shop's tax id and address.
    static bool conDatosDelNegocio(const QStringList &t) {
        const QString todo = qxtest::lineasJuntas(t);
        return todo.contains(QLatin1String(kCifPrimerDia)) &&
               todo.contains(QLatin1String(kDireccionPrimerDia));
    }

    // The administrator identifies in the till dialog with the PIN.
    void identificarseEnCaja() {
        auto paso = [] {
            QDialog *d = qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja"));
            return d ? d->property("paso").toInt() : -99;
        };
        QTRY_COMPARE(paso(), 1);
        QDialog *d = qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja"));
        pulsar(d->findChild<QPushButton *>(QStringLiteral("empleado_") +
                                           QString::fromStdString(administrador_)));
        QTRY_COMPARE(paso(), 2);
        auto *pad = d->findChild<qx::PinEntryWidget *>();
        QVERIFY(pad);
        for (QChar c : QLatin1String(kPinPrimerDia))
            pulsar(pad->findChild<QAbstractButton *>(QStringLiteral("tecla_") + c));
        QTRY_COMPARE(paso(), 3);
    }

    // A product button of the point of sale, by the product's name.
    // The products come in pages: one not on the page shown is reached by its family.
    void tocarProducto(QWidget *tpv, const char *nombre) {
        const QString boton =
            QStringLiteral("producto_") + QString::fromStdString(productos_[nombre]);
        QTest::qWait(20);
        if (!qxtest::visibleEnVentana<QAbstractButton>(tpv, boton))
            pulsarEn(tpv, QStringLiteral("familia_") + QString::fromStdString(familias_[nombre]));
        QAbstractButton *b = nullptr;
        QTRY_VERIFY2((b = qxtest::visibleEnVentana<QAbstractButton>(tpv, boton)), nombre);
        pulsar(b);
    }
    std::vector<qx::LineaTPV> lineasMostrador() {
        return qx::EstadoMostrador::de(app().sesion()).lineas.value();
    }
    // The tables picker of the point of sale, and table `n` of the interior in it.
    void elegirMesa(QWidget *tpv, int n, bool ocupada, const QString &foto = {}) {
        pulsarEn(tpv, QStringLiteral("botonMesa"));
        QDialog *sel = nullptr;
        QTRY_VERIFY(
            (sel = qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorMesas"))));
        QAbstractButton *mesa = nullptr;
        QTRY_VERIFY((mesa = qxtest::visibleEnVentana<QAbstractButton>(
                         sel, QStringLiteral("mesa_interior_%1").arg(n))));
        // The picker shows which tables are taken as soon as it has read them.
        QTRY_COMPARE(mesa->property("ocupada").toBool(), ocupada);
        if (!foto.isEmpty()) captura(foto);
        pulsar(mesa);
        QTRY_VERIFY(!qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorMesas")));
    }
    // What was printed: straight on the ticket printer, or through the print dialog
    // (accepted on the printer it proposes) as the printout's type says.
    QStringList impresoDirectoODialogo(const char *que) {
        QElapsedTimer reloj;
        reloj.start();
        while (reloj.elapsed() < 60000) {
            if (auto *d = qxtest::dialogoAbierto<QPrintDialog>()) d->accept();
            const QByteArray pdf = tickets_.esperarTrabajo(50);
            if (!pdf.isEmpty()) return qxtest::impresion::textoPdf(pdf);
        }
        QTest::qFail(qPrintable(QStringLiteral("no se imprimió ") + QLatin1String(que)), __FILE__,
                     __LINE__);
        return {};
    }
    // A PDF dialog of the history: printed on the default printer, then closed.
    QStringList imprimirDesdePdf(const QString &subtitulo, const QString &foto) {
        QDialog *pdf = nullptr;
        [&] {
            QTRY_VERIFY(
                (pdf = qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("DialogoPdf"))) &&
                pdf->findChild<QLabel *>(QStringLiteral("subtitulo"))->text() == subtitulo);
        }();
        if (!pdf) return {};
        captura(foto);
        // The page shown is big enough to be read.
        [&] {
            QVERIFY2(pdf->width() >= 380 && pdf->height() >= 480,
                     qPrintable(QStringLiteral("%1×%2").arg(pdf->width()).arg(pdf->height())));
        }();
        QPointer<QDialog> vivo(pdf);
        QTest::mouseClick(pdf->findChild<QAbstractButton *>(QStringLiteral("imprimir")),
                          Qt::LeftButton);
        const QStringList t = impresoDirectoODialogo("el PDF del historial");
        if (vivo)
            QTest::mouseClick(pdf->findChild<QAbstractButton *>(QStringLiteral("cerrar")),
                              Qt::LeftButton);
        [&] { QTRY_VERIFY(!vivo || !vivo->isVisible()); }();
        return t;
    }
    // The ticket card of the history whose number is `numero`, opened; its detail.
    qx::DialogDetalleTicket *abrirTicket(const std::string &numero) {
        qx::TicketCard *tarjeta = nullptr;
        [&] {
            QTRY_VERIFY([&] {
                for (auto *t : pagina()->findChildren<qx::TicketCard *>())
                    if (t->isVisible() && t->ticket().numero == numero) tarjeta = t;
                return tarjeta != nullptr;
            }());
        }();
        if (!tarjeta) return nullptr;
        QTest::mouseClick(tarjeta, Qt::LeftButton);
        qx::DialogDetalleTicket *d = nullptr;
        [&] {
            QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogDetalleTicket>()) && d->releido());
        }();
        return d;
    }
    // A push button of `w` by its text.
    static QPushButton *botonConTexto(QWidget *w, const QString &texto) {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == texto && b->isVisible()) return b;
        return nullptr;
    }
    // A record's fingerprint recomputed from the row's own number, total, lines and local
    // date, with the shop's tax id.
    static std::string huellaRecalculada(const Json &f, const char *columnaFecha, double cuota,
                                         double total);
    void comprobarCadena(int registros);

    // ---------------------------------------------------------------- the steps

    void acceso();
    void opciones();
    void producto();
    void ventas();
    void mesa();
    void factura();
    void historial();
    void cierre();

private Q_SLOTS:
    void initTestCase() {
        qunsetenv("QUEXAL_SUPABASE_URL");
        qunsetenv("QUEXAL_SUPABASE_KEY");
        qunsetenv("QUEXAL_PIN_ADMIN");
        if (!qxtest::cups::ServidorCups::motivoParaNoPoder().isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            return;
        listo_ = cups_.iniciar(error_) && tickets_.escuchar() && cocina_.escuchar() &&
                 cups_.anadirCola(QStringLiteral("Tickets"), tickets_.puerto(), error_, true) &&
                 cups_.anadirCola(QStringLiteral("Cocina"), cocina_.puerto(), error_);
    }

    void primerDia_data() { qxtest::filasTemas(); }
    void primerDia() {
        QXTEST_CUPS_REQUERIDO();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("Falta pdftotext (poppler-utils)");
        QVERIFY2(listo_, qPrintable(error_));
        // Nothing a failed earlier run left in the queues is taken for this one's.
        while (!tickets_.esperarTrabajo(0).isEmpty()) {
        }
        while (!cocina_.esperarTrabajo(0).isEmpty()) {
        }
        QFETCH(bool, oscuro);
        oscuro_ = oscuro;
        QElapsedTimer reloj;
        reloj.start();
        acceso();
        if (QTest::currentTestFailed()) return;
        opciones();
        if (QTest::currentTestFailed()) return;
        producto();
        if (QTest::currentTestFailed()) return;
        ventas();
        if (QTest::currentTestFailed()) return;
        mesa();
        if (QTest::currentTestFailed()) return;
        factura();
        if (QTest::currentTestFailed()) return;
        historial();
        if (QTest::currentTestFailed()) return;
        cierre();
        if (QTest::currentTestFailed()) return;
        QVERIFY(tickets_.nadaMas(300));
        QVERIFY(cocina_.nadaMas(0));
        qInfo("El día entero: %lld ms", reloj.elapsed());
    }
    void cleanup() { terminar(); }
};

// 1. The demo company as scripts/crear-demo.sh makes it; sign-in, the administrator with
// the PIN, this computer registered.
void TestPrimerDia::acceso() {
    maquinaNueva();
    {
        auto backend = qx::abrirBackendEmbebido(false);
        const qx::EmpresaCreada creada = qx::crearBarDemo(
            *backend, kEmailPrimerDia, kPasswordPrimerDia, "Bar Demo", kPinPrimerDia);
        empresa_ = creada.empresaId;
    }
    arrancar(oscuro_);
    entrar(QLatin1String(kEmailPrimerDia), QLatin1String(kPasswordPrimerDia),
           QLatin1String(kPinPrimerDia), QStringLiteral("PC de la barra"));
    if (QTest::currentTestFailed()) return;
    administrador_ = app().sesion().usuarioActivo.value()->id;
    const Json equipos = filas("dispositivos");
    QCOMPARE(int(equipos.size()), 1);
    QCOMPARE(qxtest::textoDeFila(equipos[0], "nombre"), std::string("PC de la barra"));
    captura(QStringLiteral("1c_inicio"));
}

// 2. The options: a PIN for them (first use), the business data, the ticket printer and
// this computer as the kitchen print station.
void TestPrimerDia::opciones() {
    abrirOpcionesPrimeraVez(QLatin1String(kPinOpcionesPrimerDia));
    if (QTest::currentTestFailed()) return;

    // The business data.
    tarjetaDeMenu(QStringLiteral("Mi negocio"));
    qx::MiNegocioScreen *negocio = nullptr;
    QTRY_VERIFY((negocio = qobject_cast<qx::MiNegocioScreen *>(pagina())));
    QTRY_COMPARE(negocio->campo(QStringLiteral("cif"))->text(), QLatin1String(kCifPrimerDia));
    teclear(negocio->campo(QStringLiteral("nombreComercial")), QStringLiteral("Bar Demo"));
    teclear(negocio->campo(QStringLiteral("direccion")), QLatin1String(kDireccionPrimerDia));
    teclear(negocio->campo(QStringLiteral("telefono")), QStringLiteral("915550123"));
    captura(QStringLiteral("2a_mi_negocio"));
    pulsar(negocio->botonGuardar());
    QTRY_COMPARE(ubicacion(), QString(qx::rutas::kOpciones));
    const Json c = config();
    QCOMPARE(qxtest::textoDeFila(c, "direccion"), std::string(kDireccionPrimerDia));
    QCOMPARE(qxtest::textoDeFila(c, "cif"), std::string(kCifPrimerDia));
    QCOMPARE(qxtest::textoDeFila(c, "telefono"), std::string("915550123"));

    // VERI*FACTU on, in the agency's test environment: every ticket and invoice gets its
    // chained tax record from now on.
    tarjetaDeMenu(QStringLiteral("Módulos"));
    qx::ModulosScreen *modulos = nullptr;
    QTRY_VERIFY((modulos = qobject_cast<qx::ModulosScreen *>(pagina())) &&
                modulos->activacionOfrecida());
    QTest::mouseClick(modulos->control<qx::Interruptor>(QStringLiteral("switchVerifactu")),
                      Qt::LeftButton);
    pulsarEn(nullptr, QStringLiteral("botonActivarVerifactu"));
    QTRY_VERIFY(modulos->verifactu().activo);
    captura(QStringLiteral("2b_verifactu"));
    const Json sif = qxtest::esperar(
        programa_->backend().single(Query("verifactu_sif_config").eq("empresa_id", empresa_)));
    QVERIFY(sif["verifactu_activo"] == Json(true));
    QCOMPARE(qxtest::textoDeFila(sif, "entorno_aeat"), std::string("preproduccion"));
    QTest::keyClick(ventana().windowHandle(), Qt::Key_Escape);
    QTRY_COMPARE(ubicacion(), QString(qx::rutas::kOpciones));

    // The printers of this computer.
    // Invoices on paper through the print dialog; this computer prints for everyone.
    impresorasDeEsteEquipo(QStringLiteral("Tickets"), QStringLiteral("Cocina"),
                           QStringLiteral("2c_impresoras"));
    if (QTest::currentTestFailed()) return;
    const qx::TenantConfig t = app().sesion().tenantConfig.value();
    QCOMPARE(t.impresoraNombre, std::optional<std::string>("Tickets"));
    QCOMPARE(t.impresoraComandaNombre, std::optional<std::string>("Cocina"));
    QCOMPARE(app().sesion().impresoraLocalModo.value(), std::optional<std::string>("local"));
    QTRY_COMPARE(int(filas("impresoras_publicadas").size()), 1);
    aInicio();
}

// 3. A product with a new family, made on the catalogue screen.
void TestPrimerDia::producto() {
    tarjetaDeInicio(QString(qx::rutas::kGestion));
    tarjetaDeMenu(QStringLiteral("Productos"));
    qx::CatalogoScreen *cat = nullptr;
    QTRY_VERIFY((cat = qobject_cast<qx::CatalogoScreen *>(pagina())));
    pulsarEn(cat, QStringLiteral("botonNuevoProducto"));
    qx::DialogProducto *d = nullptr;
    QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogProducto>()));
    teclear(d->nombre(), QStringLiteral("Bocadillo de calamares"));
    teclear(d->precioConIva(), QStringLiteral("5,50"));
    teclear(d->codigo(), QStringLiteral("8400000000017"));
    pulsar(d->findChild<QAbstractButton *>(QStringLiteral("nuevaFamilia")));
    qx::DialogFamilia *fam = nullptr;
    QTRY_VERIFY((fam = qxtest::dialogoAbierto<qx::DialogFamilia>()));
    QTest::keyClicks(fam->campoNombre(), QStringLiteral("Bocadillos"));
    pulsar(fam->botonGuardar());
    QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogFamilia>());
    QTRY_COMPARE(d->familia()->currentText(), QStringLiteral("Bocadillos"));
    const int diez = d->iva()->findText(QStringLiteral("10"), Qt::MatchStartsWith);
    QVERIFY(diez >= 0);
    d->iva()->setCurrentIndex(diez);
    Q_EMIT d->iva()->activated(diez);  // as the list's choice by hand
    captura(QStringLiteral("3_producto_nuevo"));
    pulsar(d->botonGuardar());
    QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogProducto>());
    Json nuevo;
    for (const Json &p : filas("productos"))
        if (qxtest::textoDeFila(p, "nombre") == "Bocadillo de calamares") nuevo = p;
    QVERIFY(!nuevo.is_null());
    QCOMPARE(nuevo["precio"].get<double>(), 5.5);
    QCOMPARE(nuevo["iva"].get<double>(), 10.0);
    QCOMPARE(qxtest::textoDeFila(nuevo, "codigo"), std::string("8400000000017"));
    std::string familia;
    for (const Json &f : filas("familias"))
        if (qxtest::textoDeFila(f, "nombre") == "Bocadillos")
            familia = qxtest::textoDeFila(f, "id");
    QVERIFY(!familia.empty());
    QCOMPARE(qxtest::textoDeFila(nuevo, "familia_id"), familia);
    for (const Json &p : filas("productos")) {
        productos_[qxtest::textoDeFila(p, "nombre")] = qxtest::textoDeFila(p, "id");
        familias_[qxtest::textoDeFila(p, "nombre")] = qxtest::textoDeFila(p, "familia_id");
    }
    aInicio();
}

// 4. The till opened from the point-of-sale card; a cash sale with change and a card sale
// of the new product by its code.
void TestPrimerDia::ventas() {
    tarjetaDeInicio(QString(qx::rutas::kVentasTpv));
    QDialog *cerrada = nullptr;
    QTRY_VERIFY((cerrada = qxtest::visibleEnVentana<QDialog>(
                     nullptr, QStringLiteral("dialogoCajaRequerida"))));
    pulsar(cerrada->findChild<QPushButton *>(QStringLiteral("abrirCaja")));
    identificarseEnCaja();
    QDialog *caja = qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja"));
    teclear(caja->findChild<QLineEdit *>(QStringLiteral("campoEfectivo")), QStringLiteral("100"));
    captura(QStringLiteral("4a_abrir_caja"));
    pulsar(caja->findChild<QPushButton *>(QStringLiteral("botonAbrir")));
    QTRY_VERIFY(!qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja")));
    QTRY_VERIFY(app().sesion().cajaState.value().abierta);
    // The home cards follow the company's till row (its change arrives a moment later).
    auto *rejilla = pagina()->findChild<qx::MainGrid *>();
    QVERIFY(rejilla);
    QTRY_VERIFY(rejilla->cajaConocida() && rejilla->cajaConocida()->abierta);
    tarjetaDeInicio(QString(qx::rutas::kVentasTpv));
    qx::TpvScreen *tpv = nullptr;
    QTRY_VERIFY((tpv = qobject_cast<qx::TpvScreen *>(pagina())));

    auto tocar = [&](const char *nombre) { tocarProducto(tpv, nombre); };
    auto estado = [&] { return lineasMostrador(); };
    // Two coffees and a beer, in cash: 2 × 1,40 + 1,80 = 4,60 with 10,00 handed.
    tocar("Cortado");
    tocar("Cortado");
    tocar("Caña");
    QTRY_COMPARE(estado().size(), std::size_t(2));
    pulsarEn(tpv, QStringLiteral("botonCobrar"));
    qx::DialogCobro *cobro = nullptr;
    QTRY_VERIFY((cobro = qxtest::dialogoAbierto<qx::DialogCobro>()));
    for (const char *k : {"tecla_1", "tecla_0"})
        pulsar(cobro->findChild<QAbstractButton *>(QLatin1String(k)));
    QCOMPARE(cobro->findChild<QLabel *>(QStringLiteral("importe_cambio"))->text(),
             QStringLiteral("5,40 €"));
    captura(QStringLiteral("4b_cobro_efectivo"));
    pulsar(cobro->findChild<QAbstractButton *>(QStringLiteral("btn_confirmar")));
    QTRY_VERIFY(estado().empty());
    QStringList recibo = trabajo(tickets_, "el primer recibo");
    QVERIFY2(conDatosDelNegocio(recibo), qPrintable(qxtest::lineasJuntas(recibo)));
    Json ts = filas("tickets");
    QCOMPARE(int(ts.size()), 1);
    QCOMPARE(ts[0]["total"].get<double>(), 4.6);
    QCOMPARE(ts[0]["efectivo_entregado"].get<double>(), 10.0);
    QCOMPARE(ts[0]["cambio"].get<double>(), 5.4);
    QVERIFY2(recibo.contains(QStringLiteral("TOTAL ") +
                             qxtest::eurosImpresos(ts[0]["total"].get<double>())) &&
                 recibo.contains(QStringLiteral("Entregado 10,00 €")) &&
                 recibo.contains(QStringLiteral("Cambio 5,40 €")) &&
                 recibo.contains(QString::fromStdString(qxtest::textoDeFila(ts[0], "numero"))),
             qPrintable(qxtest::lineasJuntas(recibo)));

    // The new product by its code, by card.
    QVERIFY2(tpv->zonaProductos()->campo(), "sin campo de código en el TPV");
    QLineEdit *codigo = tpv->zonaProductos()->campo()->editor();
    QTest::keyClicks(codigo, QStringLiteral("8400000000017"), Qt::NoModifier, 0);
    QTest::keyClick(codigo, Qt::Key_Return);
    QTRY_COMPARE(estado().size(), std::size_t(1));
    QCOMPARE(estado()[0].nombre, std::string("Bocadillo de calamares"));
    pulsarEn(tpv, QStringLiteral("botonCobrar"));
    QTRY_VERIFY((cobro = qxtest::dialogoAbierto<qx::DialogCobro>()));
    pulsar(cobro->findChild<QAbstractButton *>(QStringLiteral("metodo_tarjeta")));
    captura(QStringLiteral("4c_cobro_tarjeta"));
    pulsar(cobro->findChild<QAbstractButton *>(QStringLiteral("btn_confirmar")));
    QTRY_VERIFY(estado().empty());
    recibo = trabajo(tickets_, "el recibo con tarjeta");
    QVERIFY2(conDatosDelNegocio(recibo), qPrintable(qxtest::lineasJuntas(recibo)));
    ts = filas("tickets");
    QCOMPARE(int(ts.size()), 2);
    Json conTarjeta;
    for (const Json &x : ts)
        if (qxtest::textoDeFila(x, "metodo_pago") == "tarjeta") conTarjeta = x;
    QVERIFY2(!conTarjeta.is_null(), ts.dump().c_str());
    QCOMPARE(conTarjeta["total"].get<double>(), 5.5);
    QVERIFY2(recibo.contains(QStringLiteral("TOTAL 5,50 €")) &&
                 recibo.contains(QString::fromStdString(qxtest::textoDeFila(conTarjeta, "numero"))),
             qPrintable(qxtest::lineasJuntas(recibo)));
    comprobarCadena(2);
    aInicio();
}

// 5. Table 3 seated, its order sent to the kitchen queue, charged later.
void TestPrimerDia::mesa() {
    tarjetaDeInicio(QString(qx::rutas::kVentasTpv));
    qx::TpvScreen *tpv = nullptr;
    QTRY_VERIFY((tpv = qobject_cast<qx::TpvScreen *>(pagina())));
    elegirMesa(tpv, 3, false, QStringLiteral("5a_mesas"));
    tocarProducto(tpv, "Caña");
    tocarProducto(tpv, "Caña");
    tocarProducto(tpv, "Croquetas caseras");
    QTRY_COMPARE(lineasMostrador().size(), std::size_t(2));
    captura(QStringLiteral("5b_mesa_3"));
    pulsarEn(tpv, QStringLiteral("botonComanda"));
    const QStringList comanda = trabajo(cocina_, "la comanda de la mesa 3");
    const QString c = qxtest::lineasJuntas(comanda);
    QVERIFY2(comanda.contains(QStringLiteral("Mesa 3 · Interior")) &&
                 comanda.contains(QStringLiteral("2× Caña")) &&
                 comanda.contains(QStringLiteral("1× Croquetas caseras")),
             qPrintable(c));
    QTRY_VERIFY(lineasMostrador().empty());
    QTRY_VERIFY([&] {
        const Json m = filas("cocina_mesas");
        return m.size() == 1 && qxtest::textoDeFila(m[0], "doc_id") == "3_interior" &&
               m[0].value("impreso", false);
    }());

    // Later: the table's order back at the counter, charged in cash.
    elegirMesa(tpv, 3, true);
    QTRY_COMPARE(lineasMostrador().size(), std::size_t(2));
    pulsarEn(tpv, QStringLiteral("botonCobrar"));
    qx::DialogCobro *cobro = nullptr;
    QTRY_VERIFY((cobro = qxtest::dialogoAbierto<qx::DialogCobro>()));
    captura(QStringLiteral("5c_cobro_mesa"));
    pulsar(cobro->findChild<QAbstractButton *>(QStringLiteral("btn_confirmar")));
    QTRY_VERIFY(lineasMostrador().empty());
    const QStringList recibo = trabajo(tickets_, "el recibo de la mesa 3");
    QVERIFY2(conDatosDelNegocio(recibo), qPrintable(qxtest::lineasJuntas(recibo)));
    const Json ts = filas("tickets");
    QCOMPARE(int(ts.size()), 3);
    Json t;
    for (const Json &x : ts)
        if (x["total"].get<double>() == 9.6) t = x;
    QVERIFY2(!t.is_null(), ts.dump().c_str());
    QVERIFY2(recibo.contains(QString::fromStdString(qxtest::textoDeFila(t, "numero"))) &&
                 recibo.contains(QStringLiteral("TOTAL 9,60 €")),
             qPrintable(qxtest::lineasJuntas(recibo)));
    QTRY_COMPARE(int(filas("cocina_mesas").size()), 0);
    comprobarCadena(3);
    aInicio();
}

// 6. An invoice for a new client, from the invoice report's "Nueva factura", printed.
void TestPrimerDia::factura() {
    tarjetaDeInicio(QString(qx::rutas::kInformes));
    tarjetaDeMenu(QStringLiteral("Facturas"));
    pulsarEn(pagina(), QStringLiteral("nuevaFactura"));
    qx::EditorDocumentoScreen *ed = nullptr;
    QTRY_VERIFY((ed = qobject_cast<qx::EditorDocumentoScreen *>(pagina())));
    pulsarEn(ed, QStringLiteral("seleccionarCliente"));
    QDialog *hoja = nullptr;
    QTRY_VERIFY((
        hoja = qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorClienteSheet"))));
    pulsarEn(hoja, QStringLiteral("nuevoCliente"));
    QDialog *nuevo = nullptr;
    QTRY_VERIFY((nuevo = qxtest::visibleEnVentana<QDialog>(
                     nullptr, QStringLiteral("dialogNuevoClienteRapido"))));
    for (QLineEdit *campo : nuevo->findChildren<QLineEdit *>()) {
        const QString p = campo->placeholderText();
        if (p.startsWith(QStringLiteral("Nombre completo")))
            QTest::keyClicks(campo, QStringLiteral("Talleres Ruiz S.L."));
        else if (p.startsWith(QStringLiteral("NIF")))
            QTest::keyClicks(campo, QStringLiteral("B24681355"));
        else if (p == QStringLiteral("Dirección"))
            QTest::keyClicks(campo, QStringLiteral("Calle Toledo 20, Madrid"));
    }
    captura(QStringLiteral("6a_cliente_nuevo"));
    pulsarEn(nuevo, QStringLiteral("crearCliente"));
    QTRY_VERIFY(
        !qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogNuevoClienteRapido")));
    QTRY_VERIFY(
        !qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorClienteSheet")));
    const Json clientes = filas("clientes");
    QCOMPARE(int(clientes.size()), 1);
    QCOMPARE(qxtest::textoDeFila(clientes[0], "nif"), std::string("B24681355"));

    pulsarEn(ed, QStringLiteral("anadirLinea"));
    QTRY_VERIFY((hoja = qxtest::visibleEnVentana<QDialog>(
                     nullptr, QStringLiteral("selectorProductoSheet"))));
    QPushButton *croquetas = nullptr;
    QTRY_VERIFY([&] {
        for (QPushButton *b : hoja->findChildren<QPushButton *>())
            if (b->text().startsWith(QStringLiteral("Croquetas caseras"))) croquetas = b;
        return croquetas != nullptr;
    }());
    pulsar(croquetas);
    QTRY_VERIFY(
        !qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("selectorProductoSheet")));
    captura(QStringLiteral("6b_factura"));
    pulsarEn(ed, QStringLiteral("guardarDocumento"));
    // Saved, the editor goes back to the report, which lists the new invoice.
    QTRY_COMPARE(ubicacion(), QString(qx::rutas::kInformesFacturas));
    const Json docs = filas("documentos");
    QCOMPARE(int(docs.size()), 1);
    QCOMPARE(qxtest::textoDeFila(docs[0], "tipo"), std::string("factura"));
    QCOMPARE(docs[0]["total"].get<double>(), 6.0);
    QCOMPARE(qxtest::textoDeFila(docs[0], "cliente_nif"), std::string("B24681355"));
    const QString numero = QString::fromStdString(qxtest::textoDeFila(docs[0], "numero"));
    QWidget *fila = nullptr;
    QTRY_VERIFY((fila = qxtest::visibleEnVentana(pagina(), QStringLiteral("factura_") + numero)));
    QTest::mouseClick(fila, Qt::LeftButton);
    QWidget *detalle = nullptr;
    QTRY_VERIFY((detalle = qxtest::visibleEnVentana(nullptr, QStringLiteral("detalleFactura"))));
    captura(QStringLiteral("6c_detalle_factura"));
    pulsarEn(detalle, QStringLiteral("imprimirFactura"));
    const QStringList impresa = aceptarImpresion(tickets_, "la factura");
    const QString todo = qxtest::lineasJuntas(impresa);
    QVERIFY2(conDatosDelNegocio(impresa) && todo.contains(numero) &&
                 todo.contains(QStringLiteral("Talleres Ruiz S.L.")) &&
                 todo.contains(QStringLiteral("B24681355")) &&
                 todo.contains(qxtest::eurosImpresos(6.0)),
             qPrintable(todo));
    if (auto *d = qobject_cast<QDialog *>(detalle->window())) d->reject();
    comprobarCadena(4);
    aInicio();
}

// 7. From the history: a ticket reprinted, another rectified, a third made an invoice.
void TestPrimerDia::historial() {
    Json ts = filas("tickets");
    std::sort(ts.begin(), ts.end(), [](const Json &a, const Json &b) {
        return qxtest::textoDeFila(a, "fecha_hora") < qxtest::textoDeFila(b, "fecha_hora");
    });
    QCOMPARE(int(ts.size()), 3);
    const std::string efectivo = qxtest::textoDeFila(ts[0], "numero");
    const std::string tarjeta = qxtest::textoDeFila(ts[1], "numero");
    const std::string mesa = qxtest::textoDeFila(ts[2], "numero");

    tarjetaDeInicio(QString(qx::rutas::kInformes));
    tarjetaDeMenu(QStringLiteral("Tickets TPV"));
    QTRY_VERIFY(qobject_cast<qx::TicketsScreen *>(pagina()));
    captura(QStringLiteral("7a_historial"));

    // The cash sale reprinted on the ticket printer.
    qx::DialogDetalleTicket *d = abrirTicket(efectivo);
    QVERIFY(d);
    captura(QStringLiteral("7b_detalle_ticket"));
    pulsar(d->botonImprimir());
    QStringList t = trabajo(tickets_, "la copia del ticket");
    QVERIFY2(conDatosDelNegocio(t) &&
                 qxtest::lineasJuntas(t).contains(QString::fromStdString(efectivo)),
             qPrintable(qxtest::lineasJuntas(t)));
    d->reject();
    QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogDetalleTicket>());

    // The card sale rectified; the rectifying ticket printed.
    QVERIFY((d = abrirTicket(tarjeta)));
    pulsar(d->botonRectificar());
    QDialog *confirmar = nullptr;
    QTRY_VERIFY((confirmar = qxtest::visibleEnVentana<QDialog>(
                     nullptr, QStringLiteral("DialogoRectificar"))));
    pulsar(botonConTexto(confirmar, QStringLiteral("Rectificar")));
    t = imprimirDesdePdf(QStringLiteral("Ticket rectificativo"),
                         QStringLiteral("7c_rectificativo"));
    QVERIFY2(conDatosDelNegocio(t), qPrintable(qxtest::lineasJuntas(t)));

    // The table's ticket made an invoice for the client of step 6.
    QVERIFY((d = abrirTicket(mesa)));
    pulsar(d->botonConvertir());
    QDialog *selector = nullptr;
    QTRY_VERIFY((selector = qxtest::visibleEnVentana<QDialog>(
                     nullptr, QStringLiteral("DialogoSelectorCliente"))));
    auto *lista = selector->findChild<QListWidget *>(QStringLiteral("clientes"));
    QTRY_VERIFY(lista->count() == 1 &&
                lista->item(0)->text().startsWith(QStringLiteral("Talleres Ruiz")));
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                      lista->visualItemRect(lista->item(0)).center());
    QDialog *emitir = nullptr;
    QTRY_VERIFY((emitir = qxtest::visibleEnVentana<QDialog>(
                     nullptr, QStringLiteral("DialogoConvertirFactura"))));
    pulsar(botonConTexto(emitir, QStringLiteral("Emitir factura")));
    QDialog *pdf = nullptr;
    QTRY_VERIFY((pdf = qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("DialogoPdf"))));
    QPointer<QDialog> primero(pdf);
    QTest::mouseClick(pdf->findChild<QAbstractButton *>(QStringLiteral("cerrar")), Qt::LeftButton);
    QTRY_VERIFY(!primero || !primero->isVisible());
    t = imprimirDesdePdf(QStringLiteral("Factura"), QStringLiteral("7d_factura_de_ticket"));
    // The invoice is what the table paid, to the cent, and recorded as collected.
    Json deTicket;
    for (const Json &d : filas("documentos"))
        if (qxtest::textoDeFila(d, "notas").find(mesa) != std::string::npos) deTicket = d;
    QVERIFY2(!deTicket.is_null(), filas("documentos").dump().c_str());
    QCOMPARE(qx::redondear2(deTicket["total"].get<double>()), 9.6);
    QCOMPARE(deTicket["monto_cobrado"].get<double>(), 9.6);
    QCOMPARE(qxtest::textoDeFila(deTicket, "estado_cobro"), std::string("cobrado"));
    QVERIFY2(conDatosDelNegocio(t) &&
                 qxtest::lineasJuntas(t).contains(QStringLiteral("Talleres Ruiz")) &&
                 t.contains(QStringLiteral("TOTAL 9,60 €")),
             qPrintable(qxtest::lineasJuntas(t)));

    ts = filas("tickets");
    QCOMPARE(int(ts.size()), 5);
    int rectificados = 0;
    for (const Json &x : ts) rectificados += qxtest::textoDeFila(x, "estado") == "rectificado";
    QCOMPARE(rectificados, 2);
    QCOMPARE(int(filas("documentos").size()), 2);
    comprobarCadena(7);
    aInicio();
}

// 8. The till closed from the status strip and its Z printed.
void TestPrimerDia::cierre() {
    QAbstractButton *chip = nullptr;
    QTRY_VERIFY(
        (chip = qxtest::visibleEnVentana<QAbstractButton>(pagina(), QStringLiteral("chipCaja"))));
    pulsar(chip);
    identificarseEnCaja();
    QDialog *caja = qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja"));
    captura(QStringLiteral("8a_resumen_caja"));
    pulsar(caja->findChild<QPushButton *>(QStringLiteral("botonCerrarCaja")));
    QDialog *confirmar = nullptr;
    QTRY_VERIFY((
        confirmar = qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("confirmarCierre"))));
    pulsar(confirmar->findChild<QPushButton *>(QStringLiteral("botonSi")));
    QPrintDialog *imprimir = nullptr;
    QTRY_VERIFY((imprimir = qxtest::dialogoAbierto<QPrintDialog>()));
    captura(QStringLiteral("8b_imprimir_z"));
    imprimir->accept();
    const QStringList z = trabajo(tickets_, "la Z");
    QTRY_VERIFY(!qxtest::visibleEnVentana<QDialog>(nullptr, QStringLiteral("dialogoCaja")));
    const Json cierres = filas("cierres");
    QCOMPARE(int(cierres.size()), 1);
    const Json &c = cierres[0];
    // The shift's sales are the tickets charged in it: the cash sale and the table in cash,
    // the sandwich by card.
    double efectivo = 0, tarjeta = 0;
    int cobrados = 0;
    for (const Json &t : filas("tickets")) {
        if (qxtest::textoDeFila(t, "caja_id") != qxtest::textoDeFila(c, "caja_id") ||
            t["total"].get<double>() <= 0)
            continue;
        ++cobrados;
        (qxtest::textoDeFila(t, "metodo_pago") == "tarjeta" ? tarjeta : efectivo) +=
            t["total"].get<double>();
    }
    QCOMPARE(cobrados, 3);
    QCOMPARE(c["num_tickets"].get<int>(), cobrados);
    QCOMPARE(qx::redondear2(c["total_ventas"].get<double>()), qx::redondear2(efectivo + tarjeta));
    QCOMPARE(qx::redondear2(c["totales_por_metodo"]["efectivo"].get<double>()),
             qx::redondear2(efectivo));
    // The card sale was refunded in the same shift (step 7): its method nets to nothing, and
    // the refund is counted on its own.
    const double devuelto = tarjeta;
    QCOMPARE(qx::redondear2(c["totales_por_metodo"]["tarjeta"].get<double>()),
             qx::redondear2(tarjeta - devuelto));
    QCOMPARE(c["num_devoluciones"].get<int>(), 1);
    QCOMPARE(qx::redondear2(c["total_devoluciones"].get<double>()), qx::redondear2(-devuelto));
    QCOMPARE(c["efectivo_inicial"].get<double>(), 100.0);
    const QString todo = qxtest::lineasJuntas(z);
    QVERIFY2(
        z.contains(QStringLiteral("CIERRE DE CAJA - Z")) &&
            z.contains(QStringLiteral("TOTAL VENTAS: ") +
                       qxtest::eurosImpresos(efectivo + tarjeta)) &&
            z.contains(QStringLiteral("TOTAL TICKETS: 3")) &&
            todo.contains(QStringLiteral("EFECTIVO | Tickets: 2 | Total: ") +
                          qxtest::eurosImpresos(efectivo)) &&
            // The card's sale, its refund and what is left, adding up.
            todo.contains(QStringLiteral("TARJETA | Tickets: 1 | Ventas: ") +
                          qxtest::eurosImpresos(tarjeta) + QStringLiteral(" | Devoluciones (1): ") +
                          qxtest::eurosImpresos(-devuelto) + QStringLiteral(" | Total neto: ") +
                          qxtest::eurosImpresos(tarjeta - devuelto)) &&
            todo.contains(QStringLiteral("DEVOLUCIONES (1):")) &&
            z.contains(QStringLiteral("Efectivo inicial: 100,00 €")) && conDatosDelNegocio(z),
        qPrintable(todo));
    QVERIFY(!app().sesion().cajaState.value().abierta);
    captura(QStringLiteral("8c_caja_cerrada"));
}

namespace {

// VAT of a ticket by rate, from its own lines: the base is the gross over 1 + rate,
// rounded to cents; the quota what is left of the gross.
double cuotaDeTicketPrimerDia(const Json &t) {
    std::map<double, double> brutoPorTipo;
    for (const Json &l : t.at("lineas"))
        brutoPorTipo[l.value("iva", 0.0)] += l.value("precio", 0.0) * l.value("cantidad", 0.0);
    double cuota = 0;
    for (const auto &[tipoIva, bruto] : brutoPorTipo)
        cuota += bruto - qx::redondear2(bruto / (1 + tipoIva / 100));
    return cuota;
}

}  // namespace

std::string TestPrimerDia::huellaRecalculada(const Json &f, const char *columnaFecha, double cuota,
                                             double total) {
    // The issue date is the local calendar day of the record's time; the generation moment
    // is written in local time with the offset the record names.
    const QDateTime fecha = *qx::leerFechaIso(qxtest::textoDeFila(f, columnaFecha));
    const QDateTime gen = *qx::leerFechaIso(qxtest::textoDeFila(f, "verifactu_fecha_hora_gen"));
    const QString huso = QString::fromStdString(qxtest::textoDeFila(f, "verifactu_huso_horario"));
    const int signo = huso.startsWith(QLatin1Char('-')) ? -1 : 1;
    const int desfase = signo * (huso.mid(1, 2).toInt() * 3600 + huso.mid(4, 2).toInt() * 60);
    const QString cadena =
        QStringLiteral("IDEmisorFactura=%1&NumSerieFactura=%2&FechaExpedicionFactura=%3"
                       "&TipoFactura=%4&CuotaTotal=%5&ImporteTotal=%6&Huella=%7"
                       "&FechaHoraHusoGenRegistro=%8")
            .arg(QLatin1String(kCifPrimerDia),
                 QString::fromStdString(qxtest::textoDeFila(f, "numero")),
                 fecha.toLocalTime().toString(QStringLiteral("dd-MM-yyyy")),
                 QString::fromStdString(qxtest::textoDeFila(f, "verifactu_tipo_factura")),
                 QString::number(qx::redondear2(cuota), 'f', 2),
                 QString::number(qx::redondear2(total), 'f', 2),
                 QString::fromStdString(qxtest::textoDeFila(f, "verifactu_huella_anterior")),
                 gen.toOffsetFromUtc(desfase).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                     huso);
    return QCryptographicHash::hash(cadena.toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toUpper()
        .toStdString();
}

// One record per ticket and per invoice, each fingerprint recomputed from its own row, all
// in one chain: one first record, every other one following exactly one other.
void TestPrimerDia::comprobarCadena(int registros) {
    std::vector<std::pair<std::string, std::string>> cadena;  // (previous, own)
    for (const Json &t : filas("tickets")) {
        QVERIFY2(!qxtest::textoDeFila(t, "verifactu_huella").empty() &&
                     qx::leerFechaIso(qxtest::textoDeFila(t, "verifactu_fecha_hora_gen")),
                 t.dump().c_str());
        QCOMPARE(qxtest::textoDeFila(t, "verifactu_huella"),
                 huellaRecalculada(t, "fecha_hora", cuotaDeTicketPrimerDia(t),
                                   t.at("total").get<double>()));
        cadena.emplace_back(qxtest::textoDeFila(t, "verifactu_huella_anterior"),
                            qxtest::textoDeFila(t, "verifactu_huella"));
    }
    for (const Json &d : filas("documentos")) {
        if (qxtest::textoDeFila(d, "tipo") != "factura") continue;
        QVERIFY2(!qxtest::textoDeFila(d, "verifactu_huella").empty() &&
                     qx::leerFechaIso(qxtest::textoDeFila(d, "verifactu_fecha_hora_gen")),
                 d.dump().c_str());
        QCOMPARE(qxtest::textoDeFila(d, "verifactu_huella"),
                 huellaRecalculada(d, "fecha", d.at("total_iva").get<double>(),
                                   d.at("total").get<double>()));
        cadena.emplace_back(qxtest::textoDeFila(d, "verifactu_huella_anterior"),
                            qxtest::textoDeFila(d, "verifactu_huella"));
    }
    QCOMPARE(int(cadena.size()), registros);
    std::set<std::string> anteriores, propias;
    int primeras = 0;
    for (const auto &[anterior, propia] : cadena) {
        QVERIFY(!propia.empty());
        QVERIFY2(propias.insert(propia).second, "huella repetida");
        if (anterior.empty()) {
            ++primeras;
            continue;
        }
        QVERIFY2(anteriores.insert(anterior).second, "dos registros siguen al mismo");
    }
    QCOMPARE(primeras, 1);
    for (const std::string &a : anteriores) QVERIFY2(propias.count(a), "eslabón suelto");
}

QTEST_MAIN(TestPrimerDia)
#include "sesion/router/rutas.h"
#include "test_primer_dia.moc"
