// The gallery of the workshop at 1100 × 700 in the light and the dark look: the workshop
// screen, the full repair and order lists, and the new repair and new order sheets
// filled in, saved as PNG files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/taller/entorno_taller.h"
#include "features/taller/nueva_reparacion_sheet.h"
#include "features/taller/nuevo_pedido_cita_sheet.h"
#include "shared/widgets/qx_theme.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace qx;
using qxtest::dialogoTaller;
using qxtest::EntornoTaller;

namespace {

QImage conHojaTaller(QWidget *ventana, QWidget *hoja) {
    QImage img = ventana->grab().toImage();
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(0, 0, 0, 90));
    const QImage i = hoja->grab().toImage();
    p.drawImage((img.width() - i.width()) / 2, (img.height() - i.height()) / 2, i);
    return img;
}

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

Json filaGaleriaPedido(const std::string &empresa, const char *cliente, const char *descripcion,
                       Json referencia, const char *estado, const char *numero, const char *fecha,
                       Json cita) {
    return Json{
        {"id", nuevoUuid()},          {"empresa_id", empresa},    {"cliente_nombre", cliente},
        {"descripcion", descripcion}, {"referencia", referencia}, {"estado", estado},
        {"numero_pedido", numero},    {"fecha_entrada", fecha},   {"fecha_cita", cita}};
}

}  // namespace

class TestGaleriaTaller : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoTaller> e_;

    void preparar(bool oscuro) {
        QXTheme::segun(oscuro).aplicar();
        e_ = std::make_unique<EntornoTaller>();
        e_->app->sesion().themeMode = oscuro;
        const std::string em = e_->empresa.empresaId;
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
        for (const Json &f : r) qxtest::esperar(e_->backend->insert("reparaciones", f));
        const Json p[] = {
            filaGaleriaPedido(em, "Lucía Gómez", "Funda de silicona para Zentra K2 Pro", "ZK2-F01",
                              "recibido", "C-0004", "2026-03-05T11:00:00.000", nullptr),
            filaGaleriaPedido(em, "Bar Central", "Instalar televisor en la terraza", nullptr,
                              "citaFijada", "C-0003", "2026-03-03T09:30:00.000",
                              "2026-03-10T10:00:00.000"),
            filaGaleriaPedido(em, "Marta Ruiz", "Cargador rápido USB-C", "CRG-65W", "completado",
                              "C-0002", "2026-02-20T16:00:00.000", nullptr),
        };
        for (const Json &f : p) qxtest::esperar(e_->backend->insert("pedidos_citas", f));
    }

    void guardar(const QString &nombre, bool oscuro, const QImage &img) {
        const QString f =
            nombre + (oscuro ? QStringLiteral("_oscuro.png") : QStringLiteral("_claro.png"));
        QVERIFY(img.save(QDir(qxtest::carpetaGaleria()).filePath(f)));
    }
    void guardarVentana(const QString &nombre, bool oscuro) {
        QTest::qWait(250);
        guardar(nombre, oscuro, e_->app->ventana().grab().toImage());
    }

    void hojaReparacion(bool oscuro) {
        e_->pagina()
            ->findChild<QWidget *>(QStringLiteral("panelReparaciones"))
            ->findChild<QPushButton *>(QStringLiteral("botonNuevo"))
            ->click();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoTaller("nuevaReparacionSheet")));
        auto *h = qobject_cast<NuevaReparacionSheet *>(d);
        Cliente c;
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
                conHojaTaller(&e_->app->ventana(), d));
        d->reject();
        QTRY_VERIFY(!dialogoTaller("nuevaReparacionSheet"));
    }

    void hojaPedido(bool oscuro) {
        e_->pagina()
            ->findChild<QWidget *>(QStringLiteral("panelPedidos"))
            ->findChild<QPushButton *>(QStringLiteral("botonNuevo"))
            ->click();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoTaller("nuevoPedidoCitaSheet")));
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
                conHojaTaller(&e_->app->ventana(), d));
        d->reject();
        QTRY_VERIFY(!dialogoTaller("nuevoPedidoCitaSheet"));
    }

private Q_SLOTS:
    void initTestCase() { registrarFuentes(); }
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    void pantallas_data() {
        QTest::addColumn<bool>("oscuro");
        QTest::newRow("claro") << false;
        QTest::newRow("oscuro") << true;
    }
    void pantallas() {
        QFETCH(bool, oscuro);
        preparar(oscuro);
        AppRouter &r = e_->app->router();
        r.go(QStringLiteral("/taller"));
        QTRY_VERIFY(e_->pagina()->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")).size() >=
                    5);
        guardarVentana(QStringLiteral("taller_pantalla"), oscuro);
        hojaReparacion(oscuro);
        hojaPedido(oscuro);
        r.push(QStringLiteral("/gestion/reparaciones"));
        QTRY_VERIFY(e_->pagina()->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")).size() >=
                    4);
        guardarVentana(QStringLiteral("taller_lista_reparaciones"), oscuro);
        r.go(QStringLiteral("/gestion/pedidos-citas"));
        QTRY_VERIFY(e_->pagina()->findChildren<QWidget *>(QStringLiteral("tarjetaTaller")).size() >=
                    3);
        guardarVentana(QStringLiteral("taller_lista_pedidos"), oscuro);
        e_.reset();
    }
};

QTEST_MAIN(TestGaleriaTaller)
#include "test_galeria_taller.moc"
