// The workshop detail sheet as the program composes it (QuexalApp): opened from a card, the state,
// budget and a remark saved, an unreadable budget refused, the update by WhatsApp, and
// charging the record by invoice (the budget keeps its VAT) or at the counter.

#include "features/taller/detalle_taller_sheet.h"
#include "features/taller/entorno_taller.h"
#include "features/taller/facturar_taller_sheet.h"
#include "sesion/estado_mostrador.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/parte_printer.h"
#include "shared/services/local_config_service.h"
#include "shared/widgets/qx_snack.h"

#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>

using namespace qx;
using qxtest::dialogoTaller;
using qxtest::EntornoTaller;
using qxtest::esperar;

namespace {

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
    e.app->router().go(QStringLiteral("/taller"));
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
        d = dialogoTaller("detalleTallerSheet");
    }
    return qobject_cast<DetalleTallerSheet *>(d);
}

QString textoAvisoDetalle() {
    for (QWidget *w : QApplication::topLevelWidgets())
        for (QWidget *b : w->findChildren<QWidget *>(QLatin1String(snack::nombreBarra)))
            for (QLabel *l : b->findChildren<QLabel *>())
                if (!l->text().isEmpty()) return l->text();
    return {};
}

}  // namespace

class TestDetalleTaller : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        const Reparacion r = Reparacion::fromMap(e.filas("reparaciones")[0]);
        QCOMPARE(r.estado, EstadoReparacion::pendienteEntrega);
        QCOMPARE(*r.presupuesto, 1234.5);
        QVERIFY(QString::fromStdString(*r.notas).startsWith(QStringLiteral("--- ")));
        QVERIFY(QString::fromStdString(*r.notas).endsWith(QStringLiteral(" ---\nPantalla pedida")));
        QTRY_COMPARE(textoAvisoDetalle(), QString("Cambios guardados"));
        QVERIFY(hoja->isVisible());
        QVERIFY(hoja->findChild<QPlainTextEdit *>(QStringLiteral("nuevaObservacion"))
                    ->toPlainText()
                    .isEmpty());
        QCOMPARE(hoja->findChild<QLabel *>(QStringLiteral("historialNotas"))->text(),
                 QString::fromStdString(*r.notas));

        // A budget that does not read is a field error and never clears the stored one.
        presupuesto->setText("abc");
        QVERIFY(hoja->findChild<QLabel *>(QStringLiteral("errorPresupuesto"))->isVisible());
        QVERIFY(!esperar(hoja->guardarInterno()));
        QCOMPARE(*Reparacion::fromMap(e.filas("reparaciones")[0]).presupuesto, 1234.5);
        hoja->reject();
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
        QTRY_VERIFY(textoAvisoDetalle().startsWith(QStringLiteral("PDF guardado en ")));
        hoja->reject();
    }

    // A photo tapped opens full-screen: the wheel zooms it, a tap closes it.
    void fotoAmpliable() {
        EntornoTaller e;
        const Reparacion r = reparacionDetalle(e, std::nullopt);
        QTemporaryDir dir;
        QImage imagen(320, 200, QImage::Format_RGB32);
        imagen.fill(Qt::darkCyan);
        const QString ruta = dir.filePath(QStringLiteral("pantalla.png"));
        QVERIFY(imagen.save(ruta));
        const std::string url = QUrl::fromLocalFile(ruta).toString().toStdString();
        esperar(e.backend->update(
            Query("reparaciones").eq("id", r.id).eq("empresa_id", e.empresa.empresaId),
            Json{{"fotos", Json::array({url})}}));
        DetalleTallerSheet *hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        QPushButton *foto = nullptr;
        QTRY_VERIFY((foto = hoja->findChild<QPushButton *>(QStringLiteral("fotoTaller"))));
        foto->click();
        QDialog *visor = nullptr;
        QTRY_VERIFY((visor = qxtest::dialogoTaller("dialogoVisorFoto")));
        auto *vista = visor->findChild<QGraphicsView *>(QStringLiteral("visorFoto"));
        QVERIFY(vista);
        const qreal antes = vista->transform().m11();
        QWheelEvent rueda(QPointF(50, 50), vista->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vista->viewport(), &rueda);
        QVERIFY(vista->transform().m11() > antes);
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
        QTRY_VERIFY(!qxtest::dialogoTaller("dialogoVisorFoto"));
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
        QCOMPARE(Reparacion::fromMap(e.filas("reparaciones")[0]).estado,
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
        QTRY_VERIFY((d = dialogoTaller("facturarTallerSheet")));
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

    // Without budget, 100 at 10 %: the counter takes one line of 110 at 10 %.
    void cobrarEnCaja() {
        EntornoTaller e;
        reparacionDetalle(e, std::nullopt);
        DetalleTallerSheet *hoja = abrirDetallePrueba(e);
        QVERIFY(hoja);
        hoja->findChild<QPushButton *>(QStringLiteral("botonCobrar"))->click();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoTaller("facturarTallerSheet")));
        auto *cobro = qobject_cast<FacturarTallerSheet *>(d);
        QVERIFY(!cobro->botonTpv()->isEnabled());
        cobro->campoImporte()->setText("100");
        cobro->findChild<QAbstractButton *>(QStringLiteral("chipIva_10"))->click();
        QCOMPARE(cobro->botonTpv()->text(), QString("Ticket de caja  —  110,00 €"));
        std::vector<LineaTPV> tomadas;
        auto sub = EstadoMostrador::de(e.app->sesion()).lineasInyectadas.addNotifier([&] {
            const auto l = EstadoMostrador::de(e.app->sesion()).lineasInyectadas.value();
            if (!l.empty()) tomadas = l;
        });
        cobro->botonTpv()->click();
        QTRY_COMPARE(e.app->router().ubicacion(), QString("/ventas/tpv"));
        QCOMPARE(tomadas.size(), 1u);
        QCOMPARE(tomadas[0].precio, 110.0);
        QCOMPARE(tomadas[0].iva, 10.0);
        QCOMPARE(tomadas[0].nombre, std::string("Reparación R-0001 — Zentra K2"));
        QCOMPARE(e.filas("documentos").size(), 0u);
    }
};

QTEST_MAIN(TestDetalleTaller)
#include "test_detalle_taller.moc"
