// The counter sales screen driven through the program's composition: a whole sale
// without charging (scanner input at scanner speed, also while another control has the
// focus; a multiplier; a product with options; a line edited; a table served and sent
// to the kitchen, kept after a failed kitchen write), the sale found again after leaving
// the screen, lines handed over by another module, the assistant picker and the gift
// ticket's preview.

#include "core/util/dinero.h"
#include "entorno_tpv.h"

#include "core/util/uuid.h"
#include "features/comandero/dialogos_comandero.h"
#include "features/tpv/zona_opciones.h"
#include "shared/repositories/config_repository.h"
#include "shared/widgets/pin_entry_widget.h"
#include "support/backend_memoria.h"
#include "support/disposicion_asentada.h"
#include "support/entorno_app.h"
#include "support/raton_x11.h"
#include "support/ventana_colocada.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>

#include <utility>

using namespace qxtest;
using qx::Json;
using qx::LineaTPV;

namespace {

const std::string CAFE = uuidDe(1);
const std::string AGUA_TPV = uuidDe(2);
const std::string BURGER_TPV = uuidDe(3);
const std::string VARIOS_TPV = uuidDe(4);
const std::string BEBIDAS_TPV = uuidDe(5);
const std::string COMIDA_TPV = uuidDe(6);
const std::string EVA_TPV = uuidDe(7);
const std::string LUIS_TPV = uuidDe(8);
const std::string FICHAJE = uuidDe(9);
const std::string BAJA = uuidDe(10);

QString idTpv(const char *prefijo, const std::string &uuid) {
    return QLatin1String(prefijo) + QString::fromStdString(uuid);
}

// The visible button of that name, waited for a moment; none when there is none.
QAbstractButton *botonTpv(QWidget *raiz, const QString &nombre, int esperaMs = 30000) {
    return qxtest::boton<QAbstractButton>(raiz, nombre, esperaMs);
}

// Waits until `ventana` has taken `tamano` (on an X server the window manager answers the
// resize in its own time) and its layouts have settled at it: no layout request is left.
void asentarTamano(QWidget &ventana, QSize tamano) {
    QTRY_COMPARE(ventana.size(), tamano);
    QVERIFY(qxtest::esperarDisposicion(&ventana));
}

// A tap at `local` of `w` as the window system hands it over, through the popup that
// stands over the window if there is one: by the X server's pointer, or offscreen as an
// event to the window (an event sent to the widget itself would pass the popup by).
void tocarPorLaVentana(QWidget *w, QPoint local) {
    if (RatonX11().valido()) {
        tocarConRaton(w, local);
        return;
    }
    QWidget *ventana = w->window();
    QTest::mouseClick(ventana->windowHandle(), Qt::LeftButton, {}, w->mapTo(ventana, local));
}

void pulsarTpv(QWidget *raiz, const QString &nombre) {
    QAbstractButton *b = nullptr;
    QVERIFY2((b = botonTpv(raiz, nombre)) != nullptr, qPrintable(nombre));
    QTest::mouseClick(b, Qt::LeftButton);
}

// A ticket line of one unit of the product `id`.
LineaTPV lineaTpv(const std::string &id, const std::string &nombre, double precio) {
    LineaTPV l;
    l.id = id;
    l.nombre = nombre;
    l.precio = precio;
    return l;
}

// Whether a counter option button draws its red count badge (in its top right corner).
bool conInsigniaTpv(const QImage &imagen) {
    const QColor rojo(0xE5, 0x39, 0x35);
    for (int y = 0; y < std::min(imagen.height(), 24); ++y)
        for (int x = std::max(0, imagen.width() - 48); x < imagen.width(); ++x)
            if (imagen.pixelColor(x, y) == rojo) return true;
    return false;
}

}  // namespace

class TestTpvScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<EntornoTpv> e_;

private Q_SLOTS:
    void init() {
        e_ = std::make_unique<EntornoTpv>();
        e_->familia(BEBIDAS_TPV, "Bebidas", 2);
        e_->familia(COMIDA_TPV, "Comida", 1);
        e_->producto(CAFE, "Café", 1.2, std::string("8410001"), BEBIDAS_TPV);
        e_->producto(AGUA_TPV, "Agua", 1.0, std::string("8410002"), BEBIDAS_TPV);
        qx::Producto burger;
        burger.id = BURGER_TPV;
        burger.nombre = "Hamburguesa";
        burger.precio = 8;
        burger.familiaId = COMIDA_TPV;
        burger.codigo = "8410003";
        for (auto [idTpv, nombre, extra] :
             {std::tuple{"o1", "Extra", 1.5}, {"o2", "Sin cebolla", 0.0}, {"o3", "Extra", 2.0}}) {
            qx::OpcionProducto o;
            o.id = idTpv;
            o.nombre = nombre;
            o.precioExtra = extra;
            burger.opciones.push_back(o);
        }
        e_->guardar(burger);
        qx::Producto varios;
        varios.id = VARIOS_TPV;
        varios.nombre = "Varios";
        varios.precio = 1;
        varios.precioEditable = true;
        varios.descripcionEditable = true;
        e_->guardar(varios);
        e_->entrar();
    }
    void cleanup() { e_.reset(); }

    void ventaEnMesaHastaLaCocina() {
        // The table picker hands back table 4 of the interior.
        int mesasAbiertas = 0;
        e_->ganchos().mostrarMesas = [&](QWidget *, std::function<void(qx::MesaTPV)> libre,
                                         std::function<void(qx::MesaEnCocina)>) {
            ++mesasAbiertas;
            libre(qx::MesaTPV{4, "interior"});
        };
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        // The assistant is the employee picked on the device.
        QTRY_COMPARE(e_->estado().camarero.value()->id, std::string("empleado-1"));
        QCOMPARE(botonTpv(t, "botonCamarero")->toolTip(), QStringLiteral("Luis"));

        pulsarTpv(t, "botonMesa");
        QCOMPARE(mesasAbiertas, 1);
        QCOMPARE(e_->estado().mesa.value()->docId(), std::string("4_interior"));
        QCOMPARE(t->findChild<QLabel *>("tituloTicket")->text(), QStringLiteral("Mesa 4"));

        // Scanner speed into the focused code field.
        QLineEdit *codigo = t->zonaProductos()->campo()->editor();
        QTRY_VERIFY(codigo->hasFocus());
        escanear(codigo, "8410001");
        QTRY_COMPARE(e_->lineas().size(), std::size_t(1));
        QCOMPARE(e_->lineas()[0].nombre, std::string("Café"));
        QCOMPARE(codigo->text(), QString());

        // Focus elsewhere on the screen: the keys still reach the code field, and the
        // focus comes back to it.
        QAbstractButton *otro = botonTpv(t, "botonVaciar");
        otro->setFocusPolicy(Qt::StrongFocus);
        otro->setFocus();
        QVERIFY(otro->hasFocus() || codigo->hasFocus());
        escanear(otro, "8410001");
        QTRY_COMPARE(e_->lineas()[0].cantidad, 2.0);
        QTRY_VERIFY(codigo->hasFocus());

        // A multiplier: ×5 on the next code; 0 adds nothing.
        escanear(codigo, " 5 ");
        QCOMPARE(codigo->placeholderText(), QStringLiteral("×5 · Escanea el producto..."));
        QCOMPARE(t->findChild<QLabel *>("chipMultiplicador")->text(), QStringLiteral("×5"));
        escanear(codigo, "8410002");
        QTRY_COMPARE(e_->lineas().size(), std::size_t(2));
        QCOMPARE(e_->lineas()[1].cantidad, 5.0);
        escanear(codigo, "0");
        escanear(codigo, "8410002");
        QTRY_VERIFY(!t->zonaProductos()->entrada().ocupado());
        QCOMPARE(e_->lineas()[1].cantidad, 5.0);
        QCOMPARE(e_->lineas().size(), std::size_t(2));

        // An unknown code: red, the code kept, nothing added.
        escanear(codigo, "999999");
        QTRY_COMPARE(t->zonaProductos()->campo()->property("estadoCodigo").toString(),
                     QStringLiteral("error"));
        QCOMPARE(codigo->text(), QStringLiteral("999999"));
        QCOMPARE(e_->lineas().size(), std::size_t(2));
        codigo->clear();

        // A product with options: two options of the same name are two options.
        pulsarTpv(t, idTpv("familia_", COMIDA_TPV));
        pulsarTpv(t, idTpv("producto_", BURGER_TPV));
        QDialog *op = nullptr;
        QTRY_VERIFY((op = dialogoAbierto("dialogoOpciones")));
        QVERIFY(!op->findChild<QWidget *>("filaTotalOpciones")->isVisible());
        QTest::mouseClick(botonTpv(op, "opcion_0"), Qt::LeftButton);
        QTest::mouseClick(botonTpv(op, "opcion_2"), Qt::LeftButton);
        QCOMPARE(op->findChild<QLabel *>("precioTotalOpciones")->text(), QStringLiteral("11,50 €"));
        QTest::mouseClick(botonTpv(op, "botonAnadir"), Qt::LeftButton);
        QTRY_COMPARE(e_->lineas().size(), std::size_t(3));
        const LineaTPV conOpciones = e_->lineas()[2];
        QCOMPARE(conOpciones.opciones, (std::vector<std::string>{"Extra", "Extra"}));
        QCOMPARE(conOpciones.precio, 11.5);
        QVERIFY(qx::esUuid(conOpciones.id.substr((BURGER_TPV + "_").size())));
        // The same product by code: a plain line, no dialog.
        escanear(codigo, "8410003");
        QTRY_COMPARE(e_->lineas().size(), std::size_t(4));
        QVERIFY(e_->lineas()[3].opciones.empty());
        QVERIFY(!dialogoAbierto("dialogoOpciones"));

        // A line edited: a price of 0 is refused, 3,50 is taken with its description.
        pulsarTpv(t, idTpv("familia_", COMIDA_TPV));  // all families again
        pulsarTpv(t, idTpv("producto_", VARIOS_TPV));
        QTRY_COMPARE(e_->lineas().size(), std::size_t(5));
        auto filas = t->zonaTicket()->findChildren<qx::LineaTPVWidget *>();
        QTRY_VERIFY((filas = t->zonaTicket()->findChildren<qx::LineaTPVWidget *>()).size() >= 5);
        QAbstractButton *lapiz = nullptr;
        for (auto *f : filas)
            if (f->isVisible() && f->findChild<QLabel *>("nombreLinea")->text() == "Varios")
                lapiz = f->findChild<QAbstractButton *>("editar");
        QVERIFY(lapiz);
        QTest::mouseClick(lapiz, Qt::LeftButton);
        QDialog *ed = nullptr;
        QTRY_VERIFY((ed = dialogoAbierto("dialogoEditarLinea")));
        auto *precio = ed->findChild<QLineEdit *>("campoPrecio");
        QCOMPARE(precio->text(), QStringLiteral("1,00"));
        precio->setText("0");
        QTest::mouseClick(botonTpv(ed, "botonGuardar"), Qt::LeftButton);
        QVERIFY(ed->isVisible());
        precio->setText("-2");
        QTest::keyClick(precio, Qt::Key_Return);  // to the description field
        QVERIFY(ed->isVisible());
        precio->setText("3,50");
        ed->findChild<QPlainTextEdit *>("campoDescripcion")->setPlainText("  Pila AA  ");
        QTest::mouseClick(botonTpv(ed, "botonGuardar"), Qt::LeftButton);
        QTRY_VERIFY(!dialogoAbierto("dialogoEditarLinea"));
        QCOMPARE(e_->lineas()[4].precio, 3.5);
        QCOMPARE(e_->lineas()[4].observacion, std::optional<std::string>("Pila AA"));

        // A step on a line.
        QTRY_VERIFY((filas = t->zonaTicket()->findChildren<qx::LineaTPVWidget *>()).size() >= 5);
        for (auto *f : filas)
            if (f->isVisible() && f->findChild<QLabel *>("nombreLinea")->text() == "Agua") {
                QTest::mouseClick(f->findChild<QAbstractButton *>("menos"), Qt::LeftButton);
                break;
            }
        QTRY_COMPARE(e_->lineas()[1].cantidad, 4.0);

        const double total = qx::totalLineas(e_->lineas());
        QCOMPARE(t->findChild<QLabel *>("totalTicket")->text(), qx::formatearEuros(total));
        // «TOTAL» and the amount stand apart, never touching.
        for (QLabel *l : t->zonaTicket()->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("TOTAL")) {
                auto *importe = t->findChild<QLabel *>("totalTicket");
                const int hueco =
                    importe->mapTo(t, QPoint(0, 0)).x() - l->mapTo(t, QPoint(l->width(), 0)).x();
                QVERIFY2(hueco >= 8, qPrintable(QString::number(hueco)));
            }
        QCOMPARE(botonTpv(t, "botonCobrar")->text(), "Cobrar " + qx::formatearEuros(total));
        QCOMPARE(t->findChild<QLabel *>("cuentaLineas")->text(), QStringLiteral("5 líneas"));

        // The kitchen write fails: the table and its lines stay, with the error shown.
        e_->backend->fallos().fallarSiguientes("cocina_mesas", 1);
        pulsarTpv(t, "botonComanda");
        QTRY_VERIFY(e_->avisos().join(' ').contains("Error al enviar comanda: "));
        QCOMPARE(e_->lineas().size(), std::size_t(5));
        QVERIFY(e_->estado().mesa.value());
        QVERIFY(e_->backend->seleccionar(qx::Query("cocina_mesas")).empty());

        // Again: written for the kitchen (impreso false), then the sale is cleared. A
        // device of the company is a print station.
        esperar(
            e_->backend->insert("impresoras_publicadas", Json{{"empresa_id", e_->empresa.empresaId},
                                                              {"dispositivo_id", uuidDe(77)},
                                                              {"nombre_dispositivo", "Barra"}}));
        const std::vector<LineaTPV> enviadas = e_->lineas();
        pulsarTpv(t, "botonComanda");
        QTRY_VERIFY(e_->lineas().empty());
        QVERIFY(!e_->estado().mesa.value());
        QVERIFY(e_->avisos().contains(QStringLiteral("Comanda enviada a imprimir")));
        const Json filasCocina = e_->backend->seleccionar(
            qx::Query("cocina_mesas").eq("empresa_id", e_->empresa.empresaId));
        QCOMPARE(filasCocina.size(), std::size_t(1));
        const qx::MesaEnCocina m = qx::MesaEnCocina::fromRow(filasCocina.at(0), false);
        QCOMPARE(m.mesa.docId(), std::string("4_interior"));
        QCOMPARE(m.lineas, enviadas);
        QCOMPARE(m.total, total);
        QCOMPARE(filasCocina.at(0).at("impreso"), Json(false));
        QCOMPARE(t->findChild<QLabel *>("tituloTicket")->text(), QStringLiteral("Ticket"));
    }

    // With lines and neither table nor order, "Comanda" says what is missing and writes
    // nothing; with no lines it is inactive.
    void comandaSinMesaNiPedido() {
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        QVERIFY(!botonTpv(t, "botonComanda")->isEnabled());
        pulsarTpv(t, idTpv("producto_", CAFE));
        QTRY_VERIFY(botonTpv(t, "botonComanda") && botonTpv(t, "botonComanda")->isEnabled());
        pulsarTpv(t, "botonComanda");
        QTRY_VERIFY(e_->avisos().contains(QStringLiteral("Elige una mesa o un pedido")));
        QCOMPARE(e_->lineas().size(), std::size_t(1));
        QVERIFY(e_->backend->seleccionar(qx::Query("cocina_mesas")).empty());
        QVERIFY(e_->backend->seleccionar(qx::Query("cocina_pedidos")).empty());

        // The program's table picker: a free table is taken with no lines once the line
        // on the ticket is discarded on purpose.
        pulsarTpv(t, "botonMesa");
        QDialog *selector = nullptr;
        QTRY_VERIFY((selector = dialogoAbierto("selectorMesas")));
        QAbstractButton *mesa2 = nullptr;
        QTRY_VERIFY((mesa2 = selector->findChild<QAbstractButton *>("mesa_interior_2")));
        QTest::mouseClick(mesa2, Qt::LeftButton);
        QDialog *pregunta = nullptr;
        QTRY_VERIFY((pregunta = dialogoAbierto("confirmarCambioVenta")));
        QTest::mouseClick(botonTpv(pregunta, "botonDescartar"), Qt::LeftButton);
        QTRY_VERIFY((e_->estado().mesa.value() == qx::MesaTPV{2, "interior"}));
        QVERIFY(e_->lineas().empty());
        // And its orders dialog opens over the screen.
        pulsarTpv(t, "botonPedidos");
        QTRY_VERIFY(dialogoAbierto("dialogoPedidos"));
    }

    // A table picked while the ticket holds lines stored nowhere: nothing happens until
    // the user says what becomes of them. Lines already stored for the active table are
    // not asked about.
    void mesaElegidaConLineasEnElTicket_data() {
        QTest::addColumn<QString>("respuesta");  // "" when nothing is asked
        QTest::addColumn<bool>("ocupada");       // the table picked has stored lines
        QTest::addColumn<bool>("guardadas");     // the ticket's lines are its table's
        QTest::addColumn<int>("mesaFinal");      // 0: none
        QTest::addColumn<QStringList>("lineasFinales");
        QTest::newRow("volver") << "botonVolver" << false << false << 0 << QStringList{"Café"};
        QTest::newRow("descartar")
            << "botonDescartar" << true << false << 5 << QStringList{"Hamburguesa"};
        QTest::newRow("llevar a una libre")
            << "botonLlevar" << false << false << 2 << QStringList{"Café"};
        QTest::newRow("llevar a una ocupada")
            << "botonLlevar" << true << false << 5 << QStringList{"Hamburguesa", "Café"};
        QTest::newRow("ya guardadas") << "" << false << true << 2 << QStringList{};
    }
    void mesaElegidaConLineasEnElTicket() {
        QFETCH(QString, respuesta);
        QFETCH(bool, ocupada);
        QFETCH(bool, guardadas);
        QFETCH(int, mesaFinal);
        QFETCH(QStringList, lineasFinales);
        qx::CocinaRepository cocina(*e_->backend, e_->empresa.empresaId);
        qx::ContenidoCocina c;
        c.lineas = {lineaTpv(BURGER_TPV, "Hamburguesa", 8)};
        const qx::MesaEnCocina cinco =
            *esperar(cocina.abrirMesa(qx::MesaTPV{5, "interior"}, c)).actual;
        e_->ganchos().mostrarMesas = [&](QWidget *, std::function<void(qx::MesaTPV)> libre,
                                         std::function<void(qx::MesaEnCocina)> ocupadaFn) {
            if (ocupada)
                ocupadaFn(cinco);
            else
                libre(qx::MesaTPV{2, "interior"});
        };
        LineaTPV cafe;
        cafe.id = CAFE;
        cafe.nombre = "Café";
        cafe.precio = 1.2;
        c.lineas = {cafe};
        const qx::MesaEnCocina tres =
            *esperar(cocina.abrirMesa(qx::MesaTPV{3, "interior"}, c)).actual;
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        // The counter's list of open tables has arrived (tables 3 and 5).
        QTRY_COMPARE(t->findChild<qx::ZonaOpciones *>()->mesasAbiertas(), 2);
        if (guardadas)
            e_->estado().servirMesa(tres.mesa, tres.lineas, tres.version);
        else
            pulsarTpv(t, idTpv("producto_", CAFE));
        QTRY_COMPARE(e_->lineas().size(), std::size_t(1));
        pulsarTpv(t, "botonMesa");
        if (!respuesta.isEmpty()) {
            QDialog *d = nullptr;
            QTRY_VERIFY((d = dialogoAbierto("confirmarCambioVenta")));
            QVERIFY(d->findChild<QLabel *>("textoPregunta")->text().contains("1 línea"));
            // Nothing changes while the question is open.
            QCOMPARE(e_->lineas().size(), std::size_t(1));
            QTest::mouseClick(botonTpv(d, respuesta), Qt::LeftButton);
            QTRY_VERIFY(!dialogoAbierto("confirmarCambioVenta"));
        }
        QTRY_COMPARE(e_->estado().mesa.value() ? e_->estado().mesa.value()->mesaNumero : 0,
                     mesaFinal);
        QStringList nombres;
        for (const LineaTPV &l : e_->lineas()) nombres << QString::fromStdString(l.nombre);
        QCOMPARE(nombres, lineasFinales);
        if (mesaFinal == 5)
            QCOMPARE(e_->estado().versionCocina.value(), std::optional<std::string>(cinco.version));
    }

    // Two devices on one file: the other device turns tables on and sets 12 inside. This
    // counter, signed in before, shows "Mesa" and the 12 tables without signing in
    // again; the settings this device holds and nobody changed stay as they were.
    void mesasActivadasEnOtroEquipo() {
        e_ = std::make_unique<EntornoTpv>(true);
        e_->config.tpvMesas = false;
        e_->producto(AGUA_TPV, "Agua", 1.0);
        e_->entrar();
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        QTRY_VERIFY(e_->app->configEnVivo().siguiendo());
        QVERIFY(!botonTpv(t, "botonMesa", 0));

        qx::SqliteBackend otro(e_->opciones);
        esperar(qx::ConfigRepository(otro, e_->empresa.empresaId)
                    .actualizar(Json{{"tpv_mesas", true}, {"mesas_interior", 12}}));

        QTRY_VERIFY(e_->sesion().tenantConfig.value().tpvMesas);
        QCOMPARE(e_->sesion().tenantConfig.value().mesasInterior, 12);
        QVERIFY(e_->sesion().tenantConfig.value().tpvCodigoBusqueda);
        QCOMPARE(e_->sesion().tenantConfig.value().nombreEmpresa, std::string("Bar Ana"));
        pulsarTpv(t, "botonMesa");
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("selectorMesas")));
        QTRY_VERIFY(d->findChild<QWidget *>("mesa_interior_12"));
        QVERIFY(!d->findChild<QWidget *>("mesa_interior_13"));
        d->reject();

        // Tables off again on the other device: the button goes.
        esperar(qx::ConfigRepository(otro, e_->empresa.empresaId)
                    .actualizar(Json{{"tpv_mesas", false}}));
        QTRY_VERIFY(!e_->sesion().tenantConfig.value().tpvMesas);
        QTRY_VERIFY(!botonTpv(t, "botonMesa", 0));
    }

    // The open tables and orders are kept with the sale: the counter opened again draws
    // the count on its button in its first frame, before any turn of the event loop could
    // read them anew, and that frame is the one it keeps.
    void cuentasAbiertasAlVolver_data() {
        QTest::addColumn<bool>("mesa");
        QTest::newRow("mesas") << true;
        QTest::newRow("pedidos") << false;
    }
    void cuentasAbiertasAlVolver() {
        QFETCH(bool, mesa);
        const QString nombre = mesa ? QStringLiteral("botonMesa") : QStringLiteral("botonPedidos");
        qx::CocinaRepository cocina(*e_->backend, e_->empresa.empresaId);
        qx::ContenidoCocina c;
        c.lineas = {lineaTpv(AGUA_TPV, "Agua", 1)};
        if (mesa) {
            esperar(cocina.abrirMesa(qx::MesaTPV{4, "interior"}, c));
        } else {
            qx::PedidoTPV p;
            p.id = qx::nuevoUuid();
            p.nombre = "Marta";
            esperar(cocina.abrirPedido(p, c));
        }
        QPointer<qx::TpvScreen> t = e_->abrir();
        QVERIFY(t);
        QTRY_VERIFY(conInsigniaTpv(botonTpv(t, nombre)->grab().toImage()));
        e_->app->router().go(QString(qx::rutas::kInicio));
        QTRY_VERIFY(!t);

        e_->app->router().go(QString(qx::rutas::kVentasTpv));
        t = qobject_cast<qx::TpvScreen *>(e_->app->router().paginaActual());
        QVERIFY(t);
        QAbstractButton *b = botonTpv(t, nombre, 0);
        QVERIFY(b);
        const QImage primera = b->grab().toImage();
        QVERIFY(conInsigniaTpv(primera));
        QVERIFY(esperarDisposicion(&e_->app->ventana()));
        QCOMPARE(botonTpv(t, nombre, 0)->grab().toImage(), primera);
    }

    // Two devices on one file: a waiter fills table 4 after the counter loaded it empty.
    // "Liberar mesa" deletes nothing, tells it and brings the waiter's lines to the
    // ticket; released at the version the counter then holds, the row goes.
    void liberarMesaCambiadaEnOtroEquipo() {
        e_ = std::make_unique<EntornoTpv>(true);
        e_->producto(AGUA_TPV, "Agua", 1.0);
        e_->entrar();
        qx::SqliteBackend comandero(e_->opciones);
        qx::CocinaRepository aqui(*e_->backend, e_->empresa.empresaId);
        qx::CocinaRepository alli(comandero, e_->empresa.empresaId);
        LineaTPV agua = lineaTpv(AGUA_TPV, "Agua", 1);
        qx::ContenidoCocina c;
        c.lineas = {agua};
        const qx::MesaEnCocina m = *esperar(aqui.abrirMesa(qx::MesaTPV{4, "interior"}, c)).actual;
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        e_->estado().servirMesa(m.mesa, {}, m.version);  // its lines emptied at the counter
        LineaTPV cana = agua;
        cana.id = "cana";
        cana.nombre = "Caña";
        c.lineas = {agua, cana};
        QCOMPARE(esperar(alli.guardarMesa(m.mesa, c, m.version)).resultado,
                 qx::ResultadoGuardado::Guardado);

        QTRY_COMPARE(botonTpv(t, "botonGuardar")->text().contains("Liberar mesa"), true);
        pulsarTpv(t, "botonGuardar");
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("confirmarLiberar")));
        QTest::mouseClick(botonTpv(d, "botonSi"), Qt::LeftButton);
        QTRY_COMPARE(e_->lineas().size(), std::size_t(2));
        QCOMPARE(e_->estado().mesa.value()->docId(), std::string("4_interior"));
        QTRY_VERIFY(e_->avisos().join(' ').contains(QStringLiteral("ha cambiado en otro equipo")));
        Json filas = comandero.seleccionar(qx::Query("cocina_mesas"));
        QCOMPARE(filas.size(), std::size_t(1));
        QCOMPARE(filas.at(0).at("lineas").size(), std::size_t(2));

        e_->estado().lineas = std::vector<LineaTPV>{};  // "Vaciar"
        pulsarTpv(t, "botonGuardar");
        QTRY_VERIFY((d = dialogoAbierto("confirmarLiberar")));
        QTest::mouseClick(botonTpv(d, "botonSi"), Qt::LeftButton);
        QTRY_VERIFY(!e_->estado().mesa.value());
        QVERIFY(comandero.seleccionar(qx::Query("cocina_mesas")).empty());
    }

    // A ticket printer set after the counter opened: the switch shows, and it is off
    // until the assistant turns it on.
    void impresoraConfiguradaConElMostradorAbierto() {
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        QVERIFY(!botonTpv(t, "botonImpresora", 100));
        qx::TenantConfig c = e_->config;
        c.impresoraNombre = "TM-T20";
        e_->sesion().tenantConfig = c;
        QAbstractButton *b = nullptr;
        QTRY_VERIFY((b = botonTpv(t, "botonImpresora")));
        QCOMPARE(b->toolTip(), QStringLiteral("Impresora OFF"));
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_COMPARE(botonTpv(t, "botonImpresora")->toolTip(), QStringLiteral("Impresora ON"));
    }

    // With no print station in the company, "Comanda" says the order is saved and that
    // nothing prints it, and where to choose a station.
    void comandaSinEstacionDeImpresion() {
        e_->ganchos().mostrarMesas = [&](QWidget *, std::function<void(qx::MesaTPV)> libre,
                                         std::function<void(qx::MesaEnCocina)>) {
            libre(qx::MesaTPV{6, "interior"});
        };
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        pulsarTpv(t, "botonMesa");
        QTRY_VERIFY(e_->estado().mesa.value());
        pulsarTpv(t, idTpv("producto_", AGUA_TPV));
        QTRY_COMPARE(e_->lineas().size(), std::size_t(1));
        pulsarTpv(t, "botonComanda");
        QTRY_VERIFY(e_->lineas().empty());
        QTRY_VERIFY(e_->avisos().join(' ').contains(
            QStringLiteral("Comanda guardada, pero ningún equipo imprime comandas")));
        QVERIFY(!e_->avisos().contains(QStringLiteral("Comanda enviada a imprimir")));
        QVERIFY(e_->avisos().join(' ').contains(QStringLiteral("Opciones › Impresoras")));
        const Json filas = e_->backend->seleccionar(qx::Query("cocina_mesas"));
        QCOMPARE(filas.size(), std::size_t(1));
        QCOMPARE(filas.at(0).at("impreso"), Json(false));
    }

    // "Cobrar" hands the sale to the payment dialog (lines, unrounded total, table with its
    // row version, printer switch, the company's series); a cancelled charge keeps the
    // sale, a charged one clears it.
    void cobrarAbreElDialogoDeCobro() {
        std::vector<qx::VentaCobro> ventas;
        std::vector<std::size_t> series;
        qx::ResultadoCobro::Fin fin = qx::ResultadoCobro::Fin::Cancelado;
        e_->ganchos().abrirCobro =
            [&](QWidget *, qx::VentaCobro v,
                std::vector<qx::SerieFact> s) -> QCoro::Task<qx::ResultadoCobro> {
            ventas.push_back(v);
            series.push_back(s.size());
            qx::ResultadoCobro r;
            r.fin = fin;
            co_return r;
        };
        esperar(e_->backend->insert("series", Json{{"id", qx::nuevoUuid()},
                                                   {"empresa_id", e_->empresa.empresaId},
                                                   {"prefijo", "T"},
                                                   {"tipo_doc", "ticket"},
                                                   {"activa", true}}));
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        e_->estado().servirMesa(qx::MesaTPV{3, "terraza"}, {}, std::string("v7"));
        pulsarTpv(t, idTpv("producto_", CAFE));
        pulsarTpv(t, idTpv("producto_", CAFE));
        pulsarTpv(t, idTpv("producto_", AGUA_TPV));
        QTRY_COMPARE(botonTpv(t, "botonCobrar")->text(), QStringLiteral("Cobrar 3,40 €"));
        pulsarTpv(t, "botonCobrar");
        QTRY_COMPARE(ventas.size(), std::size_t(1));
        QCOMPARE(ventas[0].lineas, e_->lineas());
        QCOMPARE(ventas[0].total, 1.2 * 2 + 1.0);
        QCOMPARE(ventas[0].mesa->docId(), std::string("3_terraza"));
        QCOMPARE(ventas[0].versionCocina, std::optional<std::string>("v7"));
        QVERIFY(!ventas[0].impresoraActiva);
        QCOMPARE(series[0], std::size_t(1));
        QCOMPARE(e_->lineas().size(), std::size_t(2));
        fin = qx::ResultadoCobro::Fin::Cobrado;
        pulsarTpv(t, "botonCobrar");
        QTRY_VERIFY(e_->lineas().empty());
        QVERIFY(!e_->estado().mesa.value());
    }

    // Leaving keeps the sale; lines handed over replace it, on opening and while shown.
    // "Guardar" at a table: a tap outside the confirmation leaves it asking; after the
    // confirmation the row is written as printed, the
    // sale is cleared and the save is in the operation log with the table and total.
    void guardarMesa() {
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        e_->estado().mesa = qx::MesaTPV{3, "terraza"};
        pulsarTpv(t, idTpv("producto_", AGUA_TPV));
        pulsarTpv(t, idTpv("producto_", AGUA_TPV));
        QTRY_COMPARE(e_->lineas().size(), std::size_t(1));
        const double total = qx::totalLineas(e_->lineas());
        pulsarTpv(t, "botonGuardar");
        QWidget *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("confirmarGuardar")));
        // A tap outside the question (on the page behind it) neither cancels nor saves.
        QVERIFY(qxtest::esperarColocada(d));
        const QPoint fuera = qxtest::enPantalla(d, QPoint(-40, d->height() / 2));
        qxtest::RatonX11 raton;
        if (raton.valido()) {
            raton.irA(fuera);
            QTest::qWait(50);
            raton.pulsar();
        } else {
            QTest::mouseClick(d, Qt::LeftButton, {}, d->mapFromGlobal(fuera));
        }
        QTest::qWait(200);
        QCOMPARE(dialogoAbierto("confirmarGuardar"), d);
        QVERIFY(d->isVisible());
        QCOMPARE(e_->lineas().size(), std::size_t(1));
        QTest::mouseClick(botonTpv(d, "botonSi"), Qt::LeftButton);
        QTRY_VERIFY(e_->lineas().empty());
        const Json filas = e_->backend->seleccionar(
            qx::Query("cocina_mesas").eq("empresa_id", e_->empresa.empresaId));
        QCOMPARE(filas.size(), std::size_t(1));
        QCOMPARE(filas.at(0).at("doc_id").get<std::string>(), std::string("3_terraza"));
        QVERIFY(filas.at(0).at("impreso") == Json(true));
        Json log;
        QTRY_VERIFY((log = e_->backend->seleccionar(qx::Query("operaciones_log")
                                                        .eq("empresa_id", e_->empresa.empresaId)
                                                        .eq("operacion", "guardar")))
                        .size() == 1);
        QCOMPARE(log.at(0).at("tabla").get<std::string>(), std::string("cocina_mesas"));
        QCOMPARE(log.at(0).at("registro_id").get<std::string>(), std::string("3_terraza"));
        const Json extra = log.at(0).at("datos_extra");
        QCOMPARE(extra.at("mesa").get<std::string>(), std::string("Mesa 3"));
        QCOMPARE(extra.at("total").get<double>(), total);
    }

    void ventaQueSobreviveYLineasEntregadas() {
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        pulsarTpv(t, idTpv("producto_", CAFE));
        pulsarTpv(t, idTpv("producto_", AGUA_TPV));
        pulsarTpv(t, idTpv("producto_", AGUA_TPV));
        QTRY_COMPARE(e_->lineas().size(), std::size_t(2));
        const QPointer<qx::TpvScreen> anterior(t);
        e_->app->router().go(QString(qx::rutas::kInicio));
        QTRY_VERIFY(!anterior);  // the counter left behind is gone
        t = e_->abrir();
        QVERIFY(t);
        QTRY_COMPARE(t->findChildren<qx::LineaTPVWidget *>().size(), qsizetype(2));
        QCOMPARE(e_->lineas()[1].cantidad, 2.0);

        LineaTPV taller;
        taller.id = "taller-r1";
        taller.nombre = "Reparación pantalla";
        taller.precio = 89;
        e_->estado().lineasInyectadas = std::vector<LineaTPV>{taller};
        QTRY_COMPARE(e_->lineas(), std::vector<LineaTPV>{taller});
        QVERIFY(e_->estado().lineasInyectadas.value().empty());

        e_->app->router().go(QString(qx::rutas::kInicio));
        e_->estado().lineasInyectadas = std::vector<LineaTPV>{taller, taller};
        QCOMPARE(e_->lineas().size(), std::size_t(1));
        t = e_->abrir();
        QVERIFY(t);
        QTRY_COMPARE(e_->lineas().size(), std::size_t(2));
    }

    // "¿Quién eres?": active employees but those who only clock in; a PIN when they have
    // one, of its length.
    void seleccionCamarero() {
        e_->empleado(EVA_TPV, "Eva", "camarero", std::nullopt);
        e_->empleado(LUIS_TPV, "Luis", "encargado", qxtest::pinGuardado("123456"));
        e_->empleado(FICHAJE, "Fichaje", "fichaje", std::nullopt);
        e_->empleado(BAJA, "Baja", "camarero", std::nullopt, false);
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        pulsarTpv(t, "botonCamarero");
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("dialogoSeleccionCamarero")));
        QTRY_VERIFY(botonTpv(d, idTpv("camarero_", EVA_TPV)));
        QVERIFY(botonTpv(d, idTpv("camarero_", LUIS_TPV)));
        QVERIFY(!botonTpv(d, idTpv("camarero_", FICHAJE), 0));
        QVERIFY(!botonTpv(d, idTpv("camarero_", BAJA), 0));
        QTest::mouseClick(botonTpv(d, idTpv("camarero_", LUIS_TPV)), Qt::LeftButton);
        qx::PinEntryWidget *pad = nullptr;
        QTRY_VERIFY((pad = d->findChild<qx::PinEntryWidget *>("pinCamarero")));
        QCOMPARE(pad->longitud(), 6);
        for (QChar c : QStringLiteral("123456")) pad->tecla(QString(c));
        QTRY_VERIFY(!dialogoAbierto("dialogoSeleccionCamarero"));
        QCOMPARE(e_->estado().camarero.value()->id, LUIS_TPV);
        QTRY_COMPARE(botonTpv(t, "botonCamarero")->toolTip(), QStringLiteral("Luis"));

        pulsarTpv(t, "botonCamarero");
        QTRY_VERIFY((d = dialogoAbierto("dialogoSeleccionCamarero")));
        QTRY_VERIFY(botonTpv(d, idTpv("camarero_", EVA_TPV)));
        QTest::mouseClick(botonTpv(d, idTpv("camarero_", EVA_TPV)), Qt::LeftButton);
        QTRY_COMPARE(e_->estado().camarero.value()->id, EVA_TPV);
    }

    // The waiter screen's variants of the two dialogs: the answer before closing, the
    // options in the product's order; a price of 0 or below refused, a price that does not
    // read leaves the line's price and still saves the observation.
    void variantesComandero() {
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        qx::Producto p;
        p.id = BURGER_TPV;
        p.nombre = "Hamburguesa";
        for (const char *n : {"Sin queso", "Extra", "Extra"}) {
            qx::OpcionProducto o;
            o.nombre = n;
            o.precioExtra = 1;
            p.opciones.push_back(o);
        }
        std::vector<std::size_t> respuesta;
        bool abiertoAlResponder = false;
        QDialog *d = qx::mostrarDialogoOpcionesComandero(t, p, [&](std::vector<std::size_t> r) {
            respuesta = r;
            abiertoAlResponder = dialogoAbierto("dialogoOpcionesComandero") != nullptr;
        });
        QVERIFY(d);
        QTest::mouseClick(botonTpv(d, "opcion_2"), Qt::LeftButton);
        QTest::mouseClick(botonTpv(d, "opcion_0"), Qt::LeftButton);
        QTest::mouseClick(botonTpv(d, "botonGuardar"), Qt::LeftButton);
        QCOMPARE(respuesta, (std::vector<std::size_t>{0, 2}));
        QVERIFY(abiertoAlResponder);
        QTRY_VERIFY(!dialogoAbierto("dialogoOpcionesComandero"));

        LineaTPV l;
        l.nombre = "Menú del día";
        l.precio = 12.5;
        l.precioEditable = true;
        int respuestas = 0;
        std::optional<std::string> obs;
        std::optional<double> precio;
        QDialog *ed = qx::mostrarDialogoEditarLineaComandero(
            t, l, [&](std::optional<std::string> o, std::optional<double> p2) {
                ++respuestas;
                obs = o;
                precio = p2;
            });
        auto *campo = ed->findChild<QLineEdit *>("campoPrecio");
        QCOMPARE(campo->text(), QStringLiteral("12.50"));
        ed->findChild<QPlainTextEdit *>("campoObservacion")->setPlainText(" poco hecho ");
        for (const char *refusado : {"0", "-2"}) {
            campo->setText(refusado);
            QTest::mouseClick(botonTpv(ed, "botonGuardar"), Qt::LeftButton);
            QVERIFY(ed->isVisible());
        }
        QCOMPARE(respuestas, 0);
        campo->setText("abc");
        QTest::mouseClick(botonTpv(ed, "botonGuardar"), Qt::LeftButton);
        QCOMPARE(respuestas, 1);
        QCOMPARE(obs, std::optional<std::string>("poco hecho"));
        QVERIFY(!precio);
        QTRY_VERIFY(!dialogoAbierto("dialogoEditarLineaComandero"));

        // A line whose price is fixed: only the observation.
        l.precioEditable = false;
        ed = qx::mostrarDialogoEditarLineaComandero(t, l, [&](auto o, auto p2) {
            obs = o;
            precio = p2;
        });
        QVERIFY(!ed->findChild<QLineEdit *>("campoPrecio"));
        QTest::mouseClick(botonTpv(ed, "botonGuardar"), Qt::LeftButton);
        QVERIFY(!obs && !precio);
    }

    // The gift ticket: its preview from the real roll layout, and its print button.
    void ticketRegalo() {
        int impresiones = 0;
        std::vector<qx::LineaTicket> impresas;
        e_->ganchos().imprimirRegalo =
            [&](std::vector<qx::LineaTicket> l,
                qx::TenantConfig) -> QCoro::Task<qx::ResultadoImpresion> {
            ++impresiones;
            impresas = l;
            co_return qx::ResultadoImpresion{};
        };
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        QVERIFY(!botonTpv(t, "botonTicketRegalo")->isEnabled());
        pulsarTpv(t, idTpv("producto_", CAFE));
        pulsarTpv(t, idTpv("producto_", CAFE));
        QTRY_VERIFY(botonTpv(t, "botonTicketRegalo")->isEnabled());
        pulsarTpv(t, "botonTicketRegalo");
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("dialogoTicketRegalo")));
        QTRY_VERIFY_WITH_TIMEOUT(d->property("cargado").toBool(), 30000);
        QVERIFY(!d->findChild<QLabel *>("errorRegalo"));
        auto *pagina = d->findChild<QLabel *>("paginaRegalo");
        QVERIFY(pagina);
        QVERIFY(pagina->pixmap().height() > 100);
        QTest::mouseClick(botonTpv(d, "botonImprimirRegalo"), Qt::LeftButton);
        QTRY_COMPARE(impresiones, 1);
        QCOMPARE(impresas.size(), std::size_t(1));
        QCOMPARE(impresas[0].cantidad, 2.0);
        QTRY_VERIFY(botonTpv(d, "botonImprimirRegalo"));
        QVERIFY(d->isVisible());
    }

    // A tap whose press the program handles on its own before the release comes, as a
    // finger or a mouse gives it to an idle program (after the pointer has rested over a
    // tile, its tooltip shown and gone): the button pressed answers it at once. The code
    // field takes back the focus a pressed button took only after the release; taken
    // between the two halves, it cancelled the press and the tap did nothing. On a real X
    // server the pointer rests and taps through the server itself; the tooltip is hidden
    // as its own timer would hide it, ten seconds later.
    void toqueTrasReposo_data() {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QString>("despues");  // the ticket's lines and the tables asked for
        QTest::newRow("producto") << idTpv("producto_", CAFE)
                                  << QStringLiteral("Agua×1 Café×1 mesas:0");
        QTest::newRow("mesa") << QStringLiteral("botonMesa") << QStringLiteral("Agua×1 mesas:1");
        QTest::newRow("mas de una linea")
            << QStringLiteral("mas") << QStringLiteral("Agua×2 mesas:0");
    }
    void toqueTrasReposo() {
        QFETCH(QString, boton);
        QFETCH(QString, despues);
        int mesas = 0;
        e_->ganchos().mostrarMesas = [&](QWidget *, std::function<void(qx::MesaTPV)>,
                                         std::function<void(qx::MesaEnCocina)>) { ++mesas; };
        const auto estado = [&] {
            QStringList r;
            for (const LineaTPV &l : e_->lineas())
                r << QStringLiteral("%1×%2").arg(QString::fromStdString(l.nombre)).arg(l.cantidad);
            return (r << QStringLiteral("mesas:%1").arg(mesas)).join(QLatin1Char(' '));
        };
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        QLineEdit *codigo = t->zonaProductos()->campo()->editor();
        escanear(codigo, "8410002");
        QTRY_COMPARE(estado(), QStringLiteral("Agua×1 mesas:0"));
        QAbstractButton *b = botonTpv(t, boton);
        QVERIFY(b);
        QTRY_VERIFY(codigo->hasFocus());
        QWindow *ventana = e_->app->ventana().windowHandle();
        const QPoint centro = b->mapTo(&e_->app->ventana(), b->rect().center());
        qxtest::RatonX11 raton;
        // The button is let go however the case ends: one held would spoil the next case.
        bool apretado = false;
        const auto soltar = [&] {
            if (std::exchange(apretado, false)) {
                if (raton.valido())
                    raton.soltar();
                else
                    QTest::mouseRelease(ventana, Qt::LeftButton, {}, centro);
            }
        };
        const auto alSalir = qScopeGuard(soltar);
        if (raton.valido()) {
            // The pointer comes to rest over the button as the program sees it: a window
            // manager that answers late may still place the window after the button's place
            // was read, so the pointer is brought there again, its last step a move inside
            // the button, until the button has it.
            QTRY_VERIFY([&] {
                const QPoint g = qxtest::enPantalla(b, b->rect().center());
                raton.irA(g + QPoint(2, 2));
                raton.irA(g);
                return b->underMouse();
            }());
            if (!b->toolTip().isEmpty()) {
                QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 30000);
                QCOMPARE(QToolTip::text(), b->toolTip());
                QToolTip::hideText();
            }
            raton.apretar();
        } else {
            QTest::mousePress(ventana, Qt::LeftButton, {}, centro);
        }
        apretado = true;
        QTRY_VERIFY(QGuiApplication::mouseButtons() & Qt::LeftButton);
        // The idle program runs what the press set going (what it posted, or timed at
        // once, before this mark).
        bool ocioso = false;
        QTimer::singleShot(0, this, [&ocioso] { ocioso = true; });
        QTRY_VERIFY(ocioso);
        QVERIFY2(b->isDown(), "the press was cancelled before the release");
        soltar();
        // A lost tap never answers; a loaded machine may take a while to deliver the release.
        QTRY_COMPARE_WITH_TIMEOUT(estado(), despues, 30000);
        // The keys go to the code field again.
        if (!QApplication::activeModalWidget()) QTRY_VERIFY(codigo->hasFocus());
    }

    // Choosing a family marks its tile and unmarks it when chosen again, with the same
    // tiles: a choice or a page read does not make the bar again. A family added while the
    // counter is open gets its tile.
    void eleccionDeFamiliaConLaMismaBarra() {
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        auto *rejilla = t->findChild<QWidget *>("rejillaFamilias");
        QVERIFY(rejilla);
        QTRY_COMPARE(rejilla->findChildren<QAbstractButton *>().size(), qsizetype(2));
        QPointer<QAbstractButton> comida = botonTpv(t, idTpv("familia_", COMIDA_TPV));
        QPointer<QAbstractButton> bebidas = botonTpv(t, idTpv("familia_", BEBIDAS_TPV));
        QVERIFY(comida && bebidas);
        const QImage libre = comida->grab().toImage();
        const auto productos = [t] {
            QStringList ids;
            for (QAbstractButton *b :
                 t->findChildren<QAbstractButton *>(QRegularExpression("^producto_")))
                if (b->isVisible()) ids << b->objectName();
            ids.sort();
            return ids;
        };
        QTest::mouseClick(comida, Qt::LeftButton);
        QTRY_COMPARE(productos(), QStringList{idTpv("producto_", BURGER_TPV)});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(comida && bebidas);
        QVERIFY(comida->isVisible() && bebidas->isVisible());
        QVERIFY(comida->grab().toImage() != libre);
        QTest::mouseClick(comida, Qt::LeftButton);
        QTRY_VERIFY(productos().size() > 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(comida && bebidas);
        QCOMPARE(comida->grab().toImage(), libre);

        e_->familia(uuidDe(300), "Postres", 0);
        QTRY_VERIFY(botonTpv(t, idTpv("familia_", uuidDe(300))));
        QTRY_COMPARE(
            rejilla->findChildren<QAbstractButton *>(QRegularExpression("^familia_")).size(),
            qsizetype(3));
    }

    // Every family stays reachable and readable, however many there are and whatever the
    // window's size: six all in view, more within the bar's scrolling; no tile narrower
    // than the longest word of its name.
    void barraDeFamiliasEntera_data() {
        QTest::addColumn<QSize>("tamano");
        QTest::addColumn<int>("extra");  // families added to the fixture's two
        for (const QSize t : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)})
            for (int extra : {4, 8})
                QTest::addRow("%dx%d %d familias", t.width(), t.height(), 2 + extra) << t << extra;
    }
    void barraDeFamiliasEntera() {
        QFETCH(QSize, tamano);
        QFETCH(int, extra);
        const char *nombres[] = {"Bocadillos", "Refrescos",  "Cervezas", "Postres caseros",
                                 "Vinos",      "Infusiones", "Raciones", "Desayunos"};
        for (int i = 0; i < extra; ++i) e_->familia(uuidDe(200 + i), nombres[i], -i);
        e_->entrar();
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        e_->app->ventana().showNormal();
        e_->app->ventana().setFixedSize(tamano);
        auto *rejilla = t->findChild<QWidget *>("rejillaFamilias");
        QVERIFY(rejilla);
        auto *area = qobject_cast<QScrollArea *>(rejilla->parentWidget()->parentWidget());
        QVERIFY(area);
        QTRY_COMPARE(rejilla->findChildren<QAbstractButton *>().size(), qsizetype(2 + extra));
        asentarTamano(e_->app->ventana(), tamano);
        QFont letra = t->font();
        letra.setPixelSize(12);
        letra.setBold(true);
        const QFontMetrics fm(letra);
        const QRect vista = area->viewport()->rect();
        for (QAbstractButton *b : rejilla->findChildren<QAbstractButton *>()) {
            if (!b->isVisible()) continue;
            // Six are all in view; more may take the bar's scrolling, none beyond its end.
            const QRect r(b->mapTo(extra <= 4 ? area->viewport() : rejilla, QPoint(0, 0)),
                          b->size());
            QVERIFY2((extra <= 4 ? vista : rejilla->rect()).contains(r), qPrintable(b->toolTip()));
            int palabra = 0;
            for (const QString &p : b->toolTip().split(QLatin1Char(' ')))
                palabra = std::max(palabra, fm.horizontalAdvance(p));
            QVERIFY2(palabra <= b->width() - 10, qPrintable(b->toolTip()));
        }
    }

    // Every tile of every page lies whole inside the grid, inside the window, whatever
    // the window's size: a short zone shows fewer rows per page and more pages, never
    // a row cut off; a tall one keeps three rows. Walking the pages shows every product
    // once.
    void rejillaEnteraEnLaVentana_data() {
        QTest::addColumn<QSize>("tamano");
        QTest::addColumn<bool>("codigo");
        QTest::addColumn<int>("extra");  // products added to the fixture's four
        QTest::newRow("1024x600 codigo muchos") << QSize(1024, 600) << true << 40;
        QTest::newRow("1024x600 codigo pocos") << QSize(1024, 600) << true << 2;
        QTest::newRow("1024x600 sin codigo") << QSize(1024, 600) << false << 40;
        QTest::newRow("1920x1080 codigo muchos") << QSize(1920, 1080) << true << 40;
        QTest::newRow("1920x1080 sin codigo") << QSize(1920, 1080) << false << 40;
    }
    void rejillaEnteraEnLaVentana() {
        QFETCH(QSize, tamano);
        QFETCH(bool, codigo);
        QFETCH(int, extra);
        for (int i = 0; i < extra; ++i)
            e_->producto(uuidDe(100 + i), "Producto " + std::to_string(i), 1.5, std::nullopt,
                         BEBIDAS_TPV);
        e_->config.tpvCodigoBusqueda = codigo;
        e_->entrar();
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        e_->app->ventana().setFixedSize(tamano);
        qx::ZonaProductos *z = t->zonaProductos();
        auto *rejilla = z->findChild<QWidget *>("rejillaProductos");
        auto *nav = z->findChild<QWidget *>("navPaginas");
        const int n = 4 + extra;
        asentarTamano(e_->app->ventana(), tamano);
        QTRY_VERIFY(qAbs(z->width() - tamano.width() / 2) <= 1);
        const int cols = qx::ZonaProductos::cols(z->width());
        if (tamano.height() >= 1080) QCOMPARE(z->filasPorPagina(), 3);
        const int porPagina = cols * z->filasPorPagina();
        QCOMPARE(z->paginas(), (n + porPagina - 1) / porPagina);
        QCOMPARE(nav->isVisible(), z->paginas() > 1);
        const QRect ventana = e_->app->ventana().rect();
        const auto tilesVisibles = [rejilla] {
            QList<QAbstractButton *> r;
            for (QAbstractButton *b :
                 rejilla->findChildren<QAbstractButton *>(QRegularExpression("^producto_")))
                if (b->isVisible()) r << b;
            return r;
        };
        QSet<QString> vistos;
        for (int pagina = 0; pagina < z->paginas(); ++pagina) {
            const int enPagina = std::min(porPagina, n - pagina * porPagina);
            QTRY_COMPARE(tilesVisibles().size(), qsizetype(enPagina));
            for (QAbstractButton *b : tilesVisibles()) {
                const QRect r = b->geometry();
                QVERIFY2(rejilla->rect().contains(r), qPrintable(b->objectName()));
                const QRect enVentana(b->mapTo(&e_->app->ventana(), QPoint(0, 0)), r.size());
                QVERIFY2(ventana.contains(enVentana), qPrintable(b->objectName()));
                QVERIFY(r.height() >= 50);
                vistos.insert(b->objectName());
            }
            if (pagina + 1 < z->paginas()) pulsarTpv(t, "botonSiguiente");
            QTRY_COMPARE(z->pagina(), std::min(pagina + 1, z->paginas() - 1));
        }
        QCOMPARE(vistos.size(), qsizetype(n));
    }

    // A tap on another product while a product's options are asked closes the options
    // (nothing of them is added) and adds the product tapped, as on a counter without
    // the question.
    void toqueEnOtroProductoConOpcionesAbiertas() {
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        QAbstractButton *cafe = botonTpv(t, idTpv("producto_", CAFE));
        QVERIFY(cafe);
        pulsarTpv(t, idTpv("producto_", BURGER_TPV));
        QDialog *op = nullptr;
        QTRY_VERIFY((op = dialogoAbierto("dialogoOpciones")));
        QVERIFY(QTest::qWaitForWindowExposed(op));
        QTest::mouseClick(botonTpv(op, "opcion_0"), Qt::LeftButton);
        tocarPorLaVentana(cafe, cafe->rect().center());
        QTRY_VERIFY(!dialogoAbierto("dialogoOpciones"));
        QTRY_COMPARE(e_->lineas().size(), std::size_t(1));
        QCOMPARE(e_->lineas()[0].id, CAFE);
        QVERIFY(e_->lineas()[0].opciones.empty());
        // A tap on the counter's own free space only closes them.
        pulsarTpv(t, idTpv("producto_", BURGER_TPV));
        QTRY_VERIFY((op = dialogoAbierto("dialogoOpciones")));
        QVERIFY(QTest::qWaitForWindowExposed(op));
        tocarPorLaVentana(t->zonaTicket(), QPoint(4, 4));
        QTRY_VERIFY(!dialogoAbierto("dialogoOpciones"));
        QCOMPARE(e_->lineas().size(), std::size_t(1));
    }

    // The table's «✕» with a line added since the table was opened asks first: «Guardar»
    // stores the lines in the table's kitchen row, «Descartar» leaves the row as it was,
    // «Seguir editando» keeps the table and its lines. Nothing added: it closes at once.
    void cerrarMesaConLineasNuevas_data() {
        QTest::addColumn<QString>("respuesta");  // "": nothing added, nothing asked
        QTest::addColumn<double>("enCocina");    // the cafés the table's row holds then
        QTest::addColumn<bool>("abierta");       // the table is still served
        QTest::newRow("guardar") << "guardarAlCerrar" << 2.0 << false;
        QTest::newRow("descartar") << "descartarCambios" << 1.0 << false;
        QTest::newRow("seguir editando") << "seguirEditando" << 1.0 << true;
        QTest::newRow("sin cambios") << "" << 1.0 << false;
    }
    void cerrarMesaConLineasNuevas() {
        QFETCH(QString, respuesta);
        QFETCH(double, enCocina);
        QFETCH(bool, abierta);
        qx::CocinaRepository cocina(*e_->backend, e_->empresa.empresaId);
        LineaTPV cafe;
        cafe.id = CAFE;
        cafe.nombre = "Café";
        cafe.precio = 1.2;
        qx::ContenidoCocina c;
        c.lineas = {cafe};
        const qx::MesaEnCocina dos =
            *esperar(cocina.abrirMesa(qx::MesaTPV{2, "interior"}, c)).actual;
        e_->ganchos().mostrarMesas = [&](QWidget *, std::function<void(qx::MesaTPV)>,
                                         std::function<void(qx::MesaEnCocina)> ocupada) {
            ocupada(dos);
        };
        qx::TpvScreen *t = e_->abrir();
        QVERIFY(t);
        pulsarTpv(t, "botonMesa");
        QTRY_COMPARE(e_->lineas().size(), std::size_t(1));
        if (!respuesta.isEmpty()) {
            pulsarTpv(t, idTpv("producto_", CAFE));
            QTRY_COMPARE(e_->lineas()[0].cantidad, 2.0);
        }
        pulsarTpv(t, "bannerMesaCerrar");
        if (!respuesta.isEmpty()) {
            QDialog *d = nullptr;
            QTRY_VERIFY((d = dialogoAbierto("dialogoCambiosSinGuardar")));
            // Nothing changes while the question is open.
            QVERIFY(e_->estado().mesa.value().has_value());
            QTest::mouseClick(botonTpv(d, respuesta), Qt::LeftButton);
            QTRY_VERIFY(!dialogoAbierto("dialogoCambiosSinGuardar"));
        }
        QTRY_COMPARE(e_->estado().mesa.value().has_value(), abierta);
        QCOMPARE(e_->lineas().empty(), !abierta);
        const std::optional<qx::MesaEnCocina> fila = esperar(cocina.mesa(dos.mesa.docId()));
        QVERIFY(fila && fila->lineas.size() == 1);
        QCOMPARE(fila->lineas[0].cantidad, enCocina);
    }
};

QTEST_MAIN(TestTpvScreen)
#include "sesion/router/rutas.h"
#include "test_tpv_screen.moc"
