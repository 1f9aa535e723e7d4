// The workshop detail sheet as the program composes it (QuexalApp): opened from a card, the state,
// budget and a remark saved, an unreadable budget refused, the update by WhatsApp, and
// charging the record by invoice (the budget keeps its VAT) or at the counter.

#include "core/platform/escritorio.h"
#include "core/util/dinero.h"
#include "features/taller/detalle_taller_sheet.h"
#include "features/taller/entorno_taller.h"
#include "features/taller/facturar_taller_sheet.h"
#include "sesion/estado_mostrador.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/parte_printer.h"
#include "shared/services/local_config_service.h"
#include "shared/widgets/miniatura_foto.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"
#include "support/ventana_colocada.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>

using namespace qx;
using qxtest::EntornoTaller;
using qxtest::esperar;

namespace {

QByteArray pngDetalle(const QColor &color) {
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(color);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// The hosted storage as the sheet sees it: the pictures it holds by address, and the
// addresses asked for.
class FotosServidorDetalle : public FuenteLogos {
public:
    std::map<QString, QImage> imagenes;
    QStringList pedidas;
    QCoro::Task<QImage> obtener(QString direccion) override {
        pedidas << direccion;
        const auto it = imagenes.find(direccion);
        co_return it == imagenes.end() ? QImage() : QImage(it->second);
    }
};

// The desktop with the calendar file written into a test folder (as the system's writes it
// into the user's appointments folder), and nothing opened.
class EscritorioCitas : public Escritorio {
public:
    explicit EscritorioCitas(QString carpeta) : carpeta_(std::move(carpeta)) {}
    QCoro::Task<bool> puedeAbrir(QUrl) override { co_return false; }
    bool abrir(const QUrl &) override { return false; }
    QString anadirAlCalendario(const EventoCalendario &e) override {
        eventos.push_back(e);
        return escribirCita(e, carpeta_);
    }
    void copiarTexto(const QString &) override {}
    std::vector<EventoCalendario> eventos;

private:
    QString carpeta_;
};

Reparacion reparacionDetalle(EntornoTaller &e, std::optional<double> presupuesto) {
    TallerRepository repo = e.app->contexto().repositorios.taller(e.empresa.empresaId);
    BorradorReparacion b;
    b.id = nuevoUuid();
    b.clienteId = e.conTelefono;
    b.clienteNombre = "Lucía Gómez";
    b.clienteTelefono = "600 12 34 56";
    b.dispositivoTipo = "Móvil";
    b.marca = "Zentra";
    b.modelo = "K2";
    b.descripcion = "No carga";
    b.presupuesto = presupuesto;
    return esperar(repo.crearReparacion(b));
}

// Opens the record's sheet by tapping its card on the workshop screen.
DetalleTallerSheet *abrirDetallePrueba(EntornoTaller &e) {
    e.app->router().go(QString(qx::rutas::kTaller));
    QWidget *tarjeta = nullptr;
    for (int i = 0; i < 100 && !tarjeta; ++i) {
        QTest::qWait(20);
        if (e.pagina()) tarjeta = e.pagina()->findChild<QWidget *>(QStringLiteral("tarjetaTaller"));
    }
    if (!tarjeta) return nullptr;
    QTest::mouseClick(tarjeta, Qt::LeftButton);
    QDialog *d = nullptr;
    for (int i = 0; i < 100 && !d; ++i) {
        QTest::qWait(20);
        d = qxtest::dialogoAbierto("detalleTallerSheet");
    }
    return qobject_cast<DetalleTallerSheet *>(d);
}

}  // namespace

class TestDetalleTaller : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // «Añadir al calendario» of an appointment writes its calendar file and says where,
    // with the action that opens its folder; a file that cannot be written is told.
    void citaAlCalendario() {
        EntornoTaller e;
        QTemporaryDir dir;
        const QString carpeta = dir.filePath(QStringLiteral("Citas"));
        auto *citas = new EscritorioCitas(carpeta);
        std::unique_ptr<Escritorio> anterior =
            instalarEscritorio(std::unique_ptr<Escritorio>(citas));
        PedidoCita p;
        p.id = nuevoUuid();
        p.empresaId = e.empresa.empresaId;
        p.clienteNombre = "Lucía Gómez";
        p.descripcion = "Cambio de pantalla";
        p.fechaEntrada = QDateTime(QDate(2026, 5, 4), QTime(10, 0));
        p.fechaCita = QDateTime(QDate(2026, 5, 6), QTime(17, 30));
        auto *hoja = new DetalleTallerSheet(&e.app->ventana(), e.app->contexto(), p);
        hoja->show();
        auto *boton = hoja->findChild<QPushButton *>(QStringLiteral("botonCalendario"));
        QVERIFY(boton);
        boton->click();
        QCOMPARE(citas->eventos.size(), size_t(1));
        const QStringList archivos = QDir(carpeta).entryList({QStringLiteral("cita_*.ics")});
        QCOMPARE(archivos.size(), 1);
        const QString ruta = QDir(carpeta).filePath(archivos.at(0));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("DTSTART:20260506T173000"));
        QTRY_VERIFY(qxtest::textosAvisos(nullptr, true)
                        .join('|')
                        .contains(QStringLiteral("Archivo de la cita guardado en ") +
                                  QDir::toNativeSeparators(ruta) +
                                  QStringLiteral("|Abrir carpeta")));
        // A folder that cannot be made (a file stands in its place).
        instalarEscritorio(std::make_unique<EscritorioCitas>(ruta + QStringLiteral("/x")));
        boton->click();
        QTRY_VERIFY(qxtest::textosAvisos().contains(
            QStringLiteral("No se pudo guardar la cita para el calendario.")));
        hoja->reject();
        delete hoja;
        instalarEscritorio(std::move(anterior));
    }

    // State, budget (read by the one reader) and a remark saved; the sheet stays open.
    void guardarCambios() {
        EntornoTaller e;
        reparacionDetalle(e, 45.5);
        DetalleTallerSheet *hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        auto *boton = hoja->findChild<QPushButton *>(QStringLiteral("guardarCambios"));
        QVERIFY(!boton->isVisible());
        auto *presupuesto = hoja->findChild<QLineEdit *>(QStringLiteral("presupuestoDetalle"));
        QCOMPARE(presupuesto->text(), QString("45,50"));
        hoja->elegirEstado(int(EstadoReparacion::pendienteEntrega));
        QVERIFY(boton->isVisible());
        presupuesto->setText("1.234,50");
        hoja->findChild<QPlainTextEdit *>(QStringLiteral("nuevaObservacion"))
            ->setPlainText("  Pantalla pedida  ");
        boton->click();
        QTRY_VERIFY(!e.filas("reparaciones")[0]["notas"].is_null());
        const Reparacion r = Reparacion::fromRow(e.filas("reparaciones")[0]);
        QCOMPARE(r.estado, EstadoReparacion::pendienteEntrega);
        QCOMPARE(*r.presupuesto, 1234.5);
        QVERIFY(QString::fromStdString(*r.notas).startsWith(QStringLiteral("--- ")));
        QVERIFY(QString::fromStdString(*r.notas).endsWith(QStringLiteral(" ---\nPantalla pedida")));
        QTRY_COMPARE(qxtest::textoAviso(), QString("Cambios guardados"));
        QVERIFY(hoja->isVisible());
        // All saved, the state with the rest: nothing left to save.
        QVERIFY(!boton->isVisible());
        QVERIFY(hoja->findChild<QPlainTextEdit *>(QStringLiteral("nuevaObservacion"))
                    ->toPlainText()
                    .isEmpty());
        QCOMPARE(hoja->findChild<QLabel *>(QStringLiteral("historialNotas"))->text(),
                 QString::fromStdString(*r.notas));

        // A budget that does not read is a field error and never clears the stored one.
        presupuesto->setText("abc");
        QVERIFY(hoja->findChild<QLabel *>(QStringLiteral("errorPresupuesto"))->isVisible());
        QVERIFY(!esperar(hoja->guardarInterno()));
        QCOMPARE(*Reparacion::fromRow(e.filas("reparaciones")[0]).presupuesto, 1234.5);
        hoja->reject();
    }

    // «Cerrar» with a state chosen and not saved asks: «Guardar» stores it and closes,
    // «Descartar» closes leaving the record as it was, «Seguir editando» and a tap outside
    // the question keep the sheet open with the choice; without changes it closes at once.
    void cerrarConCambios_data() {
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<bool>("guardado");
        QTest::addColumn<bool>("abierta");
        QTest::newRow("guardar") << "guardarAlCerrar" << true << false;
        QTest::newRow("descartar") << "descartarCambios" << false << false;
        QTest::newRow("seguir editando") << "seguirEditando" << false << true;
        QTest::newRow("tocar fuera") << "" << false << true;
    }
    void cerrarConCambios() {
        QFETCH(QString, respuesta);
        QFETCH(bool, guardado);
        QFETCH(bool, abierta);
        EntornoTaller e;
        reparacionDetalle(e, 45.5);
        QPointer<DetalleTallerSheet> hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        const int aceptado = int(EstadoReparacion::presupuestoAceptado);
        hoja->elegirEstado(aceptado);
        auto *cerrar = hoja->findChild<QPushButton *>(QStringLiteral("cerrarDetalle"));
        QTest::mouseClick(cerrar, Qt::LeftButton);
        QWidget *pregunta = nullptr;
        QTRY_VERIFY((pregunta = qxtest::dialogoAbierto("dialogoCambiosSinGuardar")));
        QVERIFY(hoja->isVisible());
        if (respuesta.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(pregunta));
            QTest::mouseClick(pregunta, Qt::LeftButton, {}, QPoint(-30, pregunta->height() / 2));
            QTest::qWait(100);
            QCOMPARE(qxtest::dialogoAbierto("dialogoCambiosSinGuardar"), pregunta);
            QTest::keyClick(pregunta, Qt::Key_Escape);
        } else {
            QTest::mouseClick(pregunta->findChild<QPushButton *>(respuesta), Qt::LeftButton);
        }
        QTRY_VERIFY(!qxtest::dialogoAbierto("dialogoCambiosSinGuardar"));
        QTRY_COMPARE(bool(hoja && hoja->isVisible()), abierta);
        const Reparacion r = Reparacion::fromRow(e.filas("reparaciones")[0]);
        QCOMPARE(r.estado == EstadoReparacion::presupuestoAceptado, guardado);
        if (!abierta) return;
        QCOMPARE(hoja->estado(), aceptado);
        // Back to the state stored: nothing to ask.
        hoja->elegirEstado(int(r.estado));
        QTest::mouseClick(cerrar, Qt::LeftButton);
        QTRY_VERIFY(!hoja || !hoja->isVisible());
        QVERIFY(!qxtest::dialogoAbierto("dialogoCambiosSinGuardar"));
    }

    // "Parte" prints the work order of the record as stored on this device's documents
    // printer; with the "pdf" type it is saved under its file name and the sheet tells
    // where it went.
    void parteDelRegistroGuardado() {
        EntornoTaller e;
        const Reparacion r = reparacionDetalle(e, 60);
        auto compartir = std::make_shared<qxtest::impresion::CompartirGrabado>();
        e.app->impresion().compartir = compartir;
        TenantConfig config = e.app->sesion().tenantConfig.value();
        config.impresoraDocumentosTipo = "pdf";
        e.app->sesion().tenantConfig = config;
        DetalleTallerSheet *hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        hoja->findChild<QPushButton *>(QStringLiteral("botonParte"))->click();
        QTRY_COMPARE(compartir->nombres.size(), 1);
        QCOMPARE(compartir->nombres.at(0), PartePrinter::nombreArchivo(PartePrinter::Item(r)));
        QVERIFY(compartir->nombres.at(0).startsWith(QStringLiteral("parte_")));
        const QStringList texto = qxtest::impresion::textoPdf(compartir->ultimo);
        QVERIFY2(!texto.filter(QStringLiteral("R-0001")).isEmpty(), qPrintable(texto.join('\n')));
        QTRY_VERIFY(qxtest::textoAviso().startsWith(QStringLiteral("PDF guardado en ")));
        hoja->reject();
    }

    // The work order's print dialog opens over the sheet, which stays open under it (a
    // tap on the dialog is no tap outside the sheet) and after the dialog was cancelled or
    // has printed.
    void parteSobreLaHoja_data() {
        QTest::addColumn<bool>("imprimir");
        QTest::newRow("cancelado") << false;
        QTest::newRow("impreso en PDF") << true;
    }
    void parteSobreLaHoja() {
        QFETCH(bool, imprimir);
        EntornoTaller e;
        reparacionDetalle(e, 60);
        // A documents printer with no queue named: the system's print dialog.
        TenantConfig config = e.app->sesion().tenantConfig.value();
        config.impresoraDocumentosTipo = "red";
        e.app->sesion().tenantConfig = config;
        QPointer<DetalleTallerSheet> hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        QCOMPARE(QApplication::activePopupWidget(), hoja.data());
        QTest::mouseClick(hoja->findChild<QPushButton *>(QStringLiteral("botonParte")),
                          Qt::LeftButton);
        QPrintDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<QPrintDialog>()));
        QVERIFY(hoja && hoja->isVisible());
        QCOMPARE(d->parentWidget()->window(), hoja.data());
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(hoja && hoja->isVisible());
        QTemporaryDir carpeta;
        const QString pdf = carpeta.filePath(QStringLiteral("parte.pdf"));
        if (imprimir) {
            auto *impresoras = d->findChild<QComboBox *>(QStringLiteral("printers"));
            QVERIFY(impresoras);
            impresoras->setCurrentIndex(impresoras->count() - 1);  // "to a PDF file"
            d->findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
            d->accept();
            QTRY_VERIFY(QFileInfo(pdf).size() > 0);
        } else {
            d->reject();
        }
        QTRY_VERIFY(!qxtest::dialogoAbierto<QPrintDialog>());
        QCoreApplication::processEvents();
        QVERIFY(hoja && hoja->isVisible());
        QCOMPARE(QFileInfo::exists(pdf), imprimir);
        hoja->reject();
    }

    // The tracking menu with the web application's address configured, and without it: no
    // broken link is copied, opened or sent; the menu says where the address is set.
    void enlaceDeSeguimiento_data() {
        QTest::addColumn<QString>("web");
        QTest::newRow("configurada") << "https://app.ejemplo.es";
        QTest::newRow("sin configurar") << "";
    }
    void enlaceDeSeguimiento() {
        QFETCH(QString, web);
        EntornoTaller e(web);
        const Reparacion r = reparacionDetalle(e, std::nullopt);
        DetalleTallerSheet *hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        auto *boton = hoja->findChild<QPushButton *>(QStringLiteral("menuSeguimiento"));
        QVERIFY(boton && boton->menu());
        const QString enlace =
            web.isEmpty() ? QString() : web + QStringLiteral("/?r=") + QString::fromStdString(r.id);
        for (QAction *a : boton->menu()->actions())
            if (!a->data().toString().isEmpty()) QCOMPARE(a->isEnabled(), !web.isEmpty());
        auto *falta = boton->menu()->findChild<QAction *>(QStringLiteral("sinEnlaceSeguimiento"));
        QCOMPARE(falta != nullptr, web.isEmpty());
        if (falta) QCOMPARE(falta->text(), QString::fromUtf8(kSinEnlaceSeguimiento));
        hoja->abrirEnlace();
        if (web.isEmpty()) {
            QVERIFY(e.enlaces.empty());
            QTRY_COMPARE(qxtest::textoAviso(), QString::fromUtf8(kSinEnlaceSeguimiento));
        } else {
            QCOMPARE(e.enlaces.size(), 1u);
            QCOMPARE(e.enlaces[0].toString(), enlace);
        }
        e.enlaces.clear();
        esperar(hoja->enviarWhatsApp());
        QCOMPARE(e.enlaces.size(), 1u);
        const QString m = QUrlQuery(e.enlaces[0]).queryItemValue("text", QUrl::FullyDecoded);
        QCOMPARE(m.contains(QStringLiteral("?r=")), !web.isEmpty());
        if (!web.isEmpty()) QVERIFY2(m.contains(enlace), qPrintable(m));
        hoja->reject();
    }

    // The photos as the record holds them: uploaded to the backend's storage (one above
    // the logos' 2 MB, as a phone's photo is), one of the storage that is gone, and a
    // file outside the storage. Stored ones load; the other two show the broken tile.
    // A loaded photo tapped opens full-screen: the wheel zooms it, a tap closes it.
    void fotosDelAlmacen() {
        EntornoTaller e;
        const Reparacion r = reparacionDetalle(e, std::nullopt);
        TallerRepository repo = e.app->contexto().repositorios.taller(e.empresa.empresaId);
        QImage ruido(1000, 1000, QImage::Format_RGB32);
        for (int y = 0; y < ruido.height(); ++y)
            for (int x = 0; x < ruido.width(); ++x)
                ruido.setPixel(x, y, QRandomGenerator::global()->generate());
        QByteArray grande;
        {
            QBuffer buf(&grande);
            buf.open(QIODevice::WriteOnly);
            QVERIFY(ruido.save(&buf, "PNG"));
        }
        QVERIFY(grande.size() > 2 * 1024 * 1024);
        const std::vector<std::string> subidas = esperar(repo.anadirFotos(
            true, r.id, {}, {{"movil.png", grande}, {"pantalla.png", pngDetalle(Qt::darkCyan)}}));
        QCOMPARE(subidas.size(), 2u);
        std::string perdida = subidas[1];
        perdida.replace(perdida.rfind('/') + 1, std::string::npos, "foto_9_1.png");
        QTemporaryDir dir;
        const QString fuera = dir.filePath(QStringLiteral("fuera.png"));
        QVERIFY(QImage(40, 40, QImage::Format_RGB32).save(fuera));
        Json fotos = Json::array({subidas[0], subidas[1], perdida});
        fotos.push_back(QUrl::fromLocalFile(fuera).toString().toStdString());
        esperar(e.backend->update(
            Query("reparaciones").eq("id", r.id).eq("empresa_id", e.empresa.empresaId),
            Json{{"fotos", fotos}}));
        DetalleTallerSheet *hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        QList<MiniaturaFoto *> tiles;
        QTRY_COMPARE(
            (tiles = hoja->findChildren<MiniaturaFoto *>(QStringLiteral("fotoTaller"))).size(), 4);
        const QStringList esperado{"cargada", "cargada", "rota", "rota"};
        for (int i = 0; i < 4; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(tiles[i]->property("estadoFoto").toString(), esperado[i],
                                      10000);
        QCOMPARE(tiles[0]->foto().size(), QSize(1000, 1000));
        QCOMPARE(tiles[0]->size(), QSize(88, 88));
        // A broken tile opens nothing.
        QTest::mouseClick(tiles[2], Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(!qxtest::dialogoAbierto("dialogoVisorFoto"));
        QTest::mouseClick(tiles[1], Qt::LeftButton);
        QDialog *visor = nullptr;
        QTRY_VERIFY((visor = qxtest::dialogoAbierto("dialogoVisorFoto")));
        // The photo opens over the repair, which stays open under it.
        QVERIFY(qxtest::esperarColocada(visor));
        QVERIFY(hoja->isVisible());
        auto *vista = visor->findChild<QGraphicsView *>(QStringLiteral("visorFoto"));
        QVERIFY(vista);
        const qreal antes = vista->transform().m11();
        QWheelEvent rueda(QPointF(50, 50), qxtest::enPantalla(vista, QPointF(50, 50)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vista->viewport(), &rueda);
        QVERIFY(vista->transform().m11() > antes);
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
        QTRY_VERIFY(!qxtest::dialogoAbierto("dialogoVisorFoto"));
        hoja->reject();
    }

    // With the hosted backend the record holds https addresses of its storage: the
    // sheet reads each through the program's photo store (its cache and checks), once,
    // and shows the broken tile only for the one the store cannot give.
    void fotosDelServidor() {
        EntornoTaller e;
        const Reparacion r = reparacionDetalle(e, std::nullopt);
        const std::string base = "https://abc.supabase.co/storage/v1/object/public/reparaciones/" +
                                 e.empresa.empresaId + "/" + r.id + "/";
        auto almacen = std::make_shared<FotosServidorDetalle>();
        almacen->imagenes[QString::fromStdString(base + "foto_0_1.jpg")] =
            QImage::fromData(pngDetalle(Qt::darkMagenta));
        e.app->impresion().fotos = almacen;
        esperar(e.backend->update(
            Query("reparaciones").eq("id", r.id).eq("empresa_id", e.empresa.empresaId),
            Json{{"fotos", Json::array({base + "foto_0_1.jpg", base + "foto_1_2.jpg"})}}));
        DetalleTallerSheet *hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        QList<MiniaturaFoto *> tiles;
        QTRY_COMPARE(
            (tiles = hoja->findChildren<MiniaturaFoto *>(QStringLiteral("fotoTaller"))).size(), 2);
        QTRY_COMPARE(tiles[0]->property("estadoFoto").toString(), QStringLiteral("cargada"));
        QTRY_COMPARE(tiles[1]->property("estadoFoto").toString(), QStringLiteral("rota"));
        almacen->pedidas.removeDuplicates();
        QCOMPARE(almacen->pedidas, (QStringList{QString::fromStdString(base + "foto_0_1.jpg"),
                                                QString::fromStdString(base + "foto_1_2.jpg")}));
        hoja->reject();
    }

    // WhatsApp: the messaging app's own address first, with the state chosen and the
    // tracking link; the state is saved before.
    void whatsApp() {
        EntornoTaller e;
        const Reparacion r = reparacionDetalle(e, std::nullopt);
        DetalleTallerSheet *hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        hoja->elegirEstado(int(EstadoReparacion::pendienteEntrega));
        esperar(hoja->enviarWhatsApp());
        QCOMPARE(e.enlaces.size(), 1u);
        const QUrl u = e.enlaces[0];
        QCOMPARE(u.scheme(), QString("whatsapp"));
        const QUrlQuery q(u);
        QCOMPARE(q.queryItemValue("phone"), QString("34600123456"));
        const QString m = q.queryItemValue("text", QUrl::FullyDecoded);
        QVERIFY(m.startsWith(QStringLiteral("🔄 *Actualización de su reparación — R-0001*\n\n"
                                            "📋 *Estado:* Pdte. entrega\n"
                                            "📱 *Dispositivo:* Zentra K2\n🔧 *Avería:* No carga\n")));
        const QString firma =
            QString::fromStdString(e.app->sesion().tenantConfig.value().nombreEmpresa);
        const QString pie =
            QStringLiteral("\n🔗 Sigue el estado en tiempo real:\nhttps://app.ejemplo.es/?r=") +
            QString::fromStdString(r.id) + QStringLiteral("\n\n_") + firma + QStringLiteral("_");
        QCOMPARE(m.right(pie.size()), pie);
        QCOMPARE(Reparacion::fromRow(e.filas("reparaciones")[0]).estado,
                 EstadoReparacion::pendienteEntrega);
        hoja->reject();
    }

    // A budget of 121 € invoiced: the amount field shows it, the invoice keeps 21 % VAT
    // and totals 121, the record is linked and the editor opens the invoice.
    void facturarConPresupuesto() {
        EntornoTaller e;
        reparacionDetalle(e, 121);
        DetalleTallerSheet *hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        QPointer<DetalleTallerSheet> guarda(hoja);
        hoja->findChild<QPushButton *>(QStringLiteral("botonCobrar"))->click();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("facturarTallerSheet")));
        auto *cobro = qobject_cast<FacturarTallerSheet *>(d);
        QCOMPARE(cobro->campoImporte()->text(), QString("121,00"));
        QCOMPARE(cobro->iva(), 21.0);
        QCOMPARE(cobro->botonFactura()->text(), QString("Generar factura  —  121,00 €"));
        QCOMPARE(cobro->botonTpv()->text(), QString("Ticket de caja  —  121,00 €"));
        QCOMPARE(cobro->findChild<QLabel *>(QStringLiteral("baseCobro"))->text(),
                 QString("100,00 €"));
        cobro->botonFactura()->click();
        QTRY_VERIFY(!guarda);
        const Json docs = e.filas("documentos");
        QCOMPARE(docs.size(), 1u);
        const Documento f = Documento::fromRow(docs[0]);
        QCOMPARE(f.total, 121.0);
        QCOMPARE(f.totalIva, 21.0);
        QCOMPARE(f.lineas.at(0).iva, 21.0);
        QCOMPARE(f.lineas.at(0).nombre, std::string("Reparación R-0001 — Zentra K2"));
        QCOMPARE(e.filas("reparaciones")[0]["factura_id"].get<std::string>(), f.id);
        QTRY_COMPARE(e.app->router().ubicacion(),
                     QStringLiteral("/documento/") + QString::fromStdString(f.id));
    }

    // Without a budget the amount typed is still what the customer pays, VAT included
    // (the field says so): 110 at 10 % is a counter line of 110 at 10 %, and 120 at 21 %
    // an invoice of 120 (base 99,17), never the rate added on top.
    void cobrarSinPresupuesto_data() {
        QTest::addColumn<bool>("enCaja");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<int>("iva");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("base");
        QTest::newRow("ticket de caja") << true << "110" << 10 << 110.0 << 100.0;
        QTest::newRow("factura") << false << "120" << 21 << 120.0 << 99.17;
    }
    void cobrarSinPresupuesto() {
        QFETCH(bool, enCaja);
        QFETCH(QString, tecleado);
        QFETCH(int, iva);
        QFETCH(double, total);
        QFETCH(double, base);
        EntornoTaller e;
        reparacionDetalle(e, std::nullopt);
        DetalleTallerSheet *hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        QPointer<DetalleTallerSheet> guarda(hoja);
        hoja->findChild<QPushButton *>(QStringLiteral("botonCobrar"))->click();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("facturarTallerSheet")));
        auto *cobro = qobject_cast<FacturarTallerSheet *>(d);
        QVERIFY(!cobro->botonTpv()->isEnabled());
        cobro->campoImporte()->setText(tecleado);
        cobro->findChild<QAbstractButton *>(QStringLiteral("chipIva_") + QString::number(iva))
            ->click();
        const QString euros = formatearEuros(total);
        QCOMPARE(cobro->botonTpv()->text(), QStringLiteral("Ticket de caja  —  ") + euros);
        QCOMPARE(cobro->botonFactura()->text(), QStringLiteral("Generar factura  —  ") + euros);
        QCOMPARE(cobro->findChild<QLabel *>(QStringLiteral("baseCobro"))->text(),
                 formatearEuros(base));
        QCOMPARE(cobro->findChild<QLabel *>(QStringLiteral("totalCobro"))->text(), euros);
        // The field says what it holds.
        auto *etiqueta = cobro->findChild<QLabel *>(QStringLiteral("etiquetaImporte"));
        QVERIFY(etiqueta);
        QVERIFY(etiqueta->text().contains(QStringLiteral("IVA incluido")));
        if (enCaja) {
            std::vector<LineaTPV> tomadas;
            auto sub = EstadoMostrador::de(e.app->sesion()).lineasInyectadas.addNotifier([&] {
                const auto l = EstadoMostrador::de(e.app->sesion()).lineasInyectadas.value();
                if (!l.empty()) tomadas = l;
            });
            cobro->botonTpv()->click();
            QTRY_COMPARE(e.app->router().ubicacion(), QString("/ventas/tpv"));
            QCOMPARE(tomadas.size(), 1u);
            QCOMPARE(tomadas[0].precio, total);
            QCOMPARE(tomadas[0].iva, double(iva));
            QCOMPARE(tomadas[0].nombre, std::string("Reparación R-0001 — Zentra K2"));
            QCOMPARE(e.filas("documentos").size(), 0u);
            return;
        }
        cobro->botonFactura()->click();
        QTRY_VERIFY(!guarda);
        const Json docs = e.filas("documentos");
        QCOMPARE(docs.size(), 1u);
        const Documento f = Documento::fromRow(docs[0]);
        QCOMPARE(f.total, total);
        QCOMPARE(redondear2(f.subtotal), base);
        QCOMPARE(f.lineas.at(0).iva, double(iva));
    }
};

QTEST_MAIN(TestDetalleTaller)
#include "sesion/router/rutas.h"
#include "test_detalle_taller.moc"
