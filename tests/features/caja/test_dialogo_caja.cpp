// The till dialog on the embedded backend: who may act, the PIN step, the opening
// (cash text, operator, journal), the closing summary, the closing written from the
// till row as it stands, one closing per shift across devices and retries, refusals
// and failures shown in the plain notice bar, and the till a sale charges to.

#include "entorno_caja.h"

#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "features/caja/caja_cobro.h"
#include "features/informes/cierres_screen.h"
#include "features/informes/dialog_detalle_cierre.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/repositories/cocina_repository.h"
#include "shared/repositories/historial_tickets_repository.h"
#include "shared/repositories/ticket_repository.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace qxtest;
using qx::Json;

namespace {

// The till dialog open over this device's window (two devices may each have theirs).
QDialog *dialogoCaja(QWidget &ventana) { return dialogoAbiertoEn(ventana, "dialogoCaja"); }
QDialog *dialogoCaja(DispositivoCaja &d) { return dialogoCaja(*d.ventana); }
// The step shown; none without a dialog.
std::optional<qx::PasoCaja> pasoDelDialogoCaja(DispositivoCaja &d) {
    QDialog *x = dialogoCaja(d);
    if (!x) return std::nullopt;
    return static_cast<qx::PasoCaja>(x->property("paso").toInt());
}
using P = qx::PasoCaja;
QString textoCaja(QWidget *raiz, const char *nombre) {
    auto *l = raiz ? raiz->findChild<QLabel *>(QLatin1String(nombre)) : nullptr;
    return l ? l->text() : QStringLiteral("<no está>");
}
QString aviso(DispositivoCaja &d) { return textoAviso(d.ventana.get()); }
// The bars floating over the device's window that a user sees: its visible frames (the
// dialogs aside), whichever piece drew them.
QList<QFrame *> barrasALaVista(DispositivoCaja &d) {
    QList<QFrame *> r;
    for (QFrame *f : d.ventana->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        if (f->isVisible()) r << f;
    return r;
}
// The texts those bars show.
QStringList textosALaVista(DispositivoCaja &d) {
    QStringList r;
    for (QFrame *f : barrasALaVista(d))
        for (QLabel *l : f->findChildren<QLabel *>())
            if (!l->text().isEmpty()) r << l->text();
    return r;
}

// From the employee list, through the PIN pad, to the opening form or the summary.
bool identificarse(DispositivoCaja &d, const std::string &empleado, const QString &pin) {
    if (!QTest::qWaitFor([&] { return pasoDelDialogoCaja(d) == P::Empleados; }, 30000))
        return false;
    auto *tile = dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("empleado_") +
                                                          QString::fromStdString(empleado));
    if (!tile) return false;
    tile->click();
    if (!QTest::qWaitFor([&] { return pasoDelDialogoCaja(d) == P::Pin; }, 30000)) return false;
    auto *pad = dialogoCaja(d)->findChild<qx::PinEntryWidget *>();
    for (QChar c : pin) pad->tecla(QString(c));
    return QTest::qWaitFor([&] { return pasoDelDialogoCaja(d) == P::Formulario; }, 30000);
}

void confirmarCierre(DispositivoCaja &d) {
    dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("botonCerrarCaja"))->click();
    QDialog *c = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            return (c = dialogoCaja(d)->findChild<QDialog *>(QStringLiteral("confirmarCierre"))) &&
                   c->isVisible();
        },
        2000));
    QVERIFY(c);
    c->findChild<QPushButton *>(QStringLiteral("botonSi"))->click();
}

qx::CajaState estadoCaja(const Json &fila) { return qx::CajaState::fromRow(fila); }

// The rows of the summary's sales box, label and amount, top to bottom; the rule as "—".
QStringList filasVentas(QDialog *resumen) {
    QFrame *regla = nullptr;
    for (auto *f : resumen->findChildren<QFrame *>())
        if (f->property("qxDivisor").toBool() &&
            f->parentWidget()->findChild<QLabel *>(QStringLiteral("numTickets")))
            regla = f;
    if (!regla) return {QStringLiteral("<sin regla>")};
    QLayout *caja = regla->parentWidget()->layout();
    QStringList filas;
    for (int i = 0; i < caja->count(); ++i) {
        QWidget *w = caja->itemAt(i)->widget();
        if (!w) continue;
        if (w == regla) {
            filas << QStringLiteral("—");
            continue;
        }
        QStringList textos;
        for (auto *l : w->findChildren<QLabel *>()) textos << l->text();
        filas << textos.join(QLatin1Char(' '));
    }
    return filas;
}

// An amount in cents, to compare sums of euros.
long long centimos(double euros) { return std::llround(euros * 100); }

// A one-line sale charged through the charge procedure, as the payment dialog does.
qx::Ticket cobrarEnEfectivo(DispositivoCaja &d, const std::string &turno, double importe,
                            std::string metodo = "efectivo") {
    qx::LineaTicket l;
    l.nombre = "Menú";
    l.precio = importe;
    l.iva = 10;
    qx::TicketRepository::Cobro c;
    c.venta.cajaId = turno;
    c.venta.lineas = {l};
    c.venta.total = importe;
    c.venta.metodoPago = metodo;
    if (metodo == "efectivo") c.venta.efectivoEntregado = importe;
    qx::TicketRepository tickets(*d.backend, d.sesion().empresaId.value());
    return *esperar(tickets.cobrar(std::move(c), qx::nuevoUuid())).ticket;
}

}  // namespace

class TestDialogoCaja : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        tzset();
    }

    // Only active administrators and managers with a PIN are listed, in the list's
    // order; with none, the dialog says so at once.
    void quienPuedeActuar_data() {
        QTest::addColumn<QString>(
            "plantilla");  // per employee: rol,activo,pin ("" none, "-" empty text)
        QTest::addColumn<qx::PasoCaja>("paso");
        QTest::addColumn<QStringList>("listados");  // positions in the list
        QTest::newRow("admin y encargado con PIN")
            << "admin,1,1234;camarero,1,1111;encargado,1,5678" << P::Empleados
            << QStringList{"0", "2"};
        QTest::newRow("encargado inactivo con PIN, admin sin PIN")
            << "encargado,0,5678;admin,1," << P::SinUsuarios << QStringList{};
        QTest::newRow("solo un camarero con PIN")
            << "camarero,1,1111" << P::SinUsuarios << QStringList{};
        QTest::newRow("admin con PIN vacío")
            << "admin,1,-;encargado,1,9999" << P::Empleados << QStringList{"1"};
    }
    void quienPuedeActuar() {
        QFETCH(QString, plantilla);
        QFETCH(qx::PasoCaja, paso);
        QFETCH(QStringList, listados);
        std::vector<Empleado> empleados;
        const QStringList filas = plantilla.split(QLatin1Char(';'));
        for (int i = 0; i < filas.size(); ++i) {
            const QStringList c = filas[i].split(QLatin1Char(','));
            char id[40];
            std::snprintf(id, sizeof id, "e0000000-0000-4000-8000-%012d", i);
            std::optional<std::string> pin;
            if (c[2] == QLatin1String("-"))
                pin = "";
            else if (!c[2].isEmpty())
                pin = qxtest::pinGuardado(c[2].toStdString());
            empleados.push_back({id, "Empleado " + std::to_string(i), c[0].toStdString(),
                                 c[1] == QLatin1String("1"), pin});
        }
        EntornoCaja e(true, empleados);
        DispositivoCaja &d = *e.dispositivo;
        qx::mostrarDialogoAbrirCaja(d.ventana.get(), d.contexto());
        QTRY_COMPARE(pasoDelDialogoCaja(d), std::optional(paso));
        QStringList vistos;
        if (paso == P::Empleados)
            for (QPushButton *b : dialogoCaja(d)->findChildren<QPushButton *>())
                if (b->objectName().startsWith(QLatin1String("empleado_")))
                    vistos << b->objectName().right(1);
        QCOMPARE(vistos, listados);
        if (paso == P::SinUsuarios) {
            QCOMPARE(
                textoCaja(dialogoCaja(d), "textoSinUsuarios"),
                QStringLiteral("No hay ningún Encargado o Administrador con PIN configurado.\n\n"
                               "Ve a Opciones → Usuarios, asigna el rol de Encargado o Admin y "
                               "establece un PIN."));
            dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("botonCerrar"))->click();
            QTRY_VERIFY(!dialogoCaja(d));
        }
    }

    // An employee list that cannot be read: nobody may act.
    void listaConError() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        d.backend->empleadosFallan = true;
        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(), qx::CajaState::cerrada());
        QTRY_COMPARE(pasoDelDialogoCaja(d), std::optional(P::SinUsuarios));
    }

    // A tap outside closes the dialog at any step and writes nothing.
    void toqueFuera_data() {
        QTest::addColumn<int>("hasta");
        QTest::newRow("lista") << 1;
        QTest::newRow("PIN") << 2;
        QTest::newRow("resumen") << 3;
    }
    void toqueFuera() {
        QFETCH(int, hasta);
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        e.abrirEnBackend(10);
        const Json antes = e.caja();
        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(), estadoCaja(antes));
        QTRY_COMPARE(pasoDelDialogoCaja(d), std::optional(P::Empleados));
        if (hasta >= 2) {
            dialogoCaja(d)
                ->findChild<QPushButton *>(QStringLiteral("empleado_") +
                                           QString::fromStdString(ANA))
                ->click();
            QTRY_COMPARE(pasoDelDialogoCaja(d), std::optional(P::Pin));
        }
        if (hasta == 3) {
            for (const char *c : {"1", "2", "3", "4"})
                dialogoCaja(d)->findChild<qx::PinEntryWidget *>()->tecla(QLatin1String(c));
            QTRY_COMPARE(pasoDelDialogoCaja(d), std::optional(P::Formulario));
        }
        QTest::mouseClick(d.ventana->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!dialogoCaja(d));
        QCOMPARE_JSON(e.caja(), antes);
        QVERIFY(e.cierres().empty());
    }

    // The opening form, left by «Cancelar» or a tap outside: with nothing typed it closes
    // (the steps before it count as nothing typed); with the opening cash typed it asks
    // first, and keeping on editing keeps the dialog and the cash, nothing written.
    void aperturaTecleadaAlSalir_data() {
        QTest::addColumn<QString>("efectivo");
        QTest::addColumn<QString>("salida");
        QTest::newRow("nada, cancelar") << QString() << "cancelar";
        QTest::newRow("nada, fuera") << QString() << "fuera";
        QTest::newRow("efectivo, cancelar") << QStringLiteral("150") << "cancelar";
        QTest::newRow("efectivo, fuera") << QStringLiteral("150") << "fuera";
    }
    void aperturaTecleadaAlSalir() {
        QFETCH(QString, efectivo);
        QFETCH(QString, salida);
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        qx::mostrarDialogoAbrirCaja(d.ventana.get(), d.contexto());
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        QPointer<QDialog> dlg = dialogoCaja(d);
        auto *campo = dlg->findChild<QLineEdit *>(QStringLiteral("campoEfectivo"));
        QTest::keyClicks(campo, efectivo);
        if (salida == QLatin1String("cancelar"))
            dlg->findChild<QPushButton *>(QStringLiteral("botonCancelar"))->click();
        else
            QTest::mouseClick(d.ventana->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        const auto pregunta = [&] {
            return dlg ? dlg->findChild<QDialog *>(qx::GuardaCambios::kNombrePregunta) : nullptr;
        };
        if (efectivo.isEmpty()) {
            QTRY_VERIFY(!dialogoCaja(d));
            return;
        }
        QTRY_VERIFY(pregunta() && pregunta()->isVisible());
        pregunta()->findChild<QPushButton *>(QStringLiteral("seguirEditando"))->click();
        QTRY_VERIFY(!pregunta() || !pregunta()->isVisible());
        QVERIFY(dlg && dlg->isVisible());
        QCOMPARE(campo->text(), efectivo);
        QCOMPARE_JSON(e.caja(), Json());
    }

    // A wrong PIN keeps the pad; "Cancelar" on it goes back to the list.
    void pinIncorrectoYCancelar() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        qx::mostrarDialogoAbrirCaja(d.ventana.get(), d.contexto());
        QVERIFY(!identificarse(d, ANA, QStringLiteral("9999")));
        QCOMPARE(pasoDelDialogoCaja(d), std::optional(P::Pin));
        auto *pad = dialogoCaja(d)->findChild<qx::PinEntryWidget *>();
        QCOMPARE(pad->longitud(), 4);
        QTRY_VERIFY(pad->hayError());
        pad->findChild<QPushButton *>(QStringLiteral("botonCancelar"))->click();
        QTRY_COMPARE(pasoDelDialogoCaja(d), std::optional(P::Empleados));
        QCOMPARE_JSON(e.caja(), Json());
    }

    // Opening: the cash as typed, the PIN-verified employee as operator whoever is
    // working on the device, the session's copy, the journal only on the principal
    // device, and a PIN still in plain form stored hashed after its first use.
    void abrir_data() {
        QTest::addColumn<QString>("efectivo");
        QTest::addColumn<double>("leido");
        QTest::addColumn<bool>("principal");
        QTest::addColumn<bool>("conIntro");
        QTest::newRow("coma decimal") << "12,5" << 12.5 << true << false;
        QTest::newRow("céntimos con coma") << "150,50" << 150.5 << true << false;
        QTest::newRow("miles con punto, coma decimal") << "1.234,56" << 1234.56 << true << true;
        QTest::newRow("punto decimal") << "12.50" << 12.5 << false << false;
        QTest::newRow("vacío") << "" << 0.0 << false << false;
        QTest::newRow("entero, dispositivo secundario") << "80" << 80.0 << false << true;
    }
    void abrir() {
        QFETCH(QString, efectivo);
        QFETCH(double, leido);
        QFETCH(bool, principal);
        QFETCH(bool, conIntro);
        EntornoCaja e(principal);
        DispositivoCaja &d = *e.dispositivo;
        qx::QXUser otro;
        otro.id = EVA;
        otro.nombre = "Eva";
        d.sesion().usuarioActivo = otro;
        qx::mostrarDialogoAbrirCaja(d.ventana.get(), d.contexto());
        QVERIFY(identificarse(d, LUIS, QStringLiteral("5678")));
        QCOMPARE(textoCaja(dialogoCaja(d), "operador"), QStringLiteral("Luis"));
        auto *campo = dialogoCaja(d)->findChild<QLineEdit *>(QStringLiteral("campoEfectivo"));
        QTest::keyClicks(campo, efectivo);
        if (conIntro)
            QTest::keyClick(campo, Qt::Key_Return);
        else
            dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("botonAbrir"))->click();
        QTRY_VERIFY(!dialogoCaja(d));

        const Json caja = e.caja();
        QCOMPARE_JSON(caja.at("abierta"), Json(true));
        QCOMPARE(caja.at("efectivo_inicial").get<double>(), leido);
        QCOMPARE_JSON(caja.at("operador_uid"), Json(LUIS));
        QCOMPARE_JSON(caja.at("operador_nombre"), Json("Luis"));
        QCOMPARE(caja.at("total_ventas").get<double>(), 0.0);
        QCOMPARE_JSON(caja.at("abierta_en"), Json("2025-06-10T14:30:00.000Z"));
        const qx::CajaState local = d.sesion().cajaState.value();
        QVERIFY(local.abierta);
        QCOMPARE(local.cajaSessionId, std::optional(caja.at("caja_session_id").get<std::string>()));
        QCOMPARE(local.operadorNombre, std::optional<std::string>("Luis"));
        QCOMPARE(local.efectivoInicial, leido);

        const QStringList diario = e.diario();
        QCOMPARE(diario.size(), principal ? 1 : 0);
        if (principal) {
            const Json linea = Json::parse(diario.at(0).toStdString());
            QCOMPARE_JSON(linea.at("tipo"), Json("apertura"));
            QCOMPARE_JSON(linea.at("cajaId"), caja.at("caja_session_id"));
            QCOMPARE_JSON(linea.at("abiertaEn"), Json("2025-06-10T16:30:00.000"));
            QCOMPARE_JSON(linea.at("operadorNombre"), Json("Luis"));
        }
        // Luis's PIN was in plain form: it is now kept hashed, and still right.
        QTRY_VERIFY(
            QString::fromStdString(e.backend()
                                       .seleccionar(qx::Query("empleados", "pin").eq("id", LUIS))
                                       .at(0)
                                       .at("pin")
                                       .get<std::string>())
                .contains(QLatin1Char('$')));
    }

    // Cash that does not read as an amount is an error under the field: the button
    // waits, Return opens nothing, and the corrected text opens with its value.
    void efectivoIlegible_data() {
        QTest::addColumn<QString>("efectivo");
        QTest::addColumn<QString>("error");
        QTest::newRow("letras delante") << "abc150,50"
                                        << "Importe no válido (por ejemplo 12,50)";
        QTest::newRow("exponente") << "1e3"
                                   << "Importe no válido (por ejemplo 12,50)";
        QTest::newRow("negativo") << "-50"
                                  << "El importe no puede ser negativo";
        QTest::newRow("nan") << "nan"
                             << "Importe no válido (por ejemplo 12,50)";
        QTest::newRow("tres decimales") << "10,505"
                                        << "Como mucho 2 decimales";
    }
    void efectivoIlegible() {
        QFETCH(QString, efectivo);
        QFETCH(QString, error);
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        qx::mostrarDialogoAbrirCaja(d.ventana.get(), d.contexto());
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        auto *campo = dialogoCaja(d)->findChild<QLineEdit *>(QStringLiteral("campoEfectivo"));
        auto *abrir = dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("botonAbrir"));
        auto *aviso = dialogoCaja(d)->findChild<QLabel *>(QStringLiteral("errorEfectivo"));
        QVERIFY(abrir->isEnabled());
        QVERIFY(aviso && aviso->isHidden());
        QTest::keyClicks(campo, efectivo);
        QCOMPARE(aviso->text(), error);
        QTRY_VERIFY(aviso->isVisible());
        QVERIFY(!abrir->isEnabled());
        QTest::keyClick(campo, Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(pasoDelDialogoCaja(d), std::optional(P::Formulario));
        QCOMPARE_JSON(e.caja(), Json());
        QVERIFY(!d.sesion().cajaState.value().abierta);

        campo->selectAll();
        QTest::keyClicks(campo, QStringLiteral("150,50"));
        QVERIFY(aviso->isHidden());
        QVERIFY(abrir->isEnabled());
        abrir->click();
        QTRY_VERIFY(!dialogoCaja(d));
        QCOMPARE(e.caja().at("efectivo_inicial").get<double>(), 150.5);
    }

    // Another device opened the till since this one saw it closed: the opening is
    // refused, that shift and its sales stay, and the user is told on the form.
    void abrirSobreOtroTurno() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        qx::mostrarDialogoAbrirCaja(d.ventana.get(), d.contexto());
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        const std::string turno = e.abrirEnBackend(40);
        e.vender(9.5, "tarjeta");
        dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("botonAbrir"))->click();
        QTRY_COMPARE(aviso(d), QStringLiteral("Error al abrir caja: La caja ya está abierta"));
        QCOMPARE(pasoDelDialogoCaja(d), std::optional(P::Formulario));
        QVERIFY(
            dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("botonAbrir"))->isEnabled());
        QCOMPARE_JSON(e.caja().at("caja_session_id"), Json(turno));
        QCOMPARE(e.caja().at("total_ventas").get<double>(), 9.5);
        QVERIFY(!d.sesion().cajaState.value().abierta);
        QVERIFY(e.diario().isEmpty());
    }

    // A till failure and a notice of another screen over the same window, in either
    // order: one bar, the later one's.
    void unaSolaBarraDeAvisos_data() {
        QTest::addColumn<bool>("cajaPrimero");
        QTest::newRow("la caja y luego otra pantalla") << true;
        QTest::newRow("otra pantalla y luego la caja") << false;
    }
    void unaSolaBarraDeAvisos() {
        QFETCH(bool, cajaPrimero);
        const QString fallo = QStringLiteral("Error al abrir caja: La caja ya está abierta");
        const QString otro = QStringLiteral("Pedido enviado a cocina");
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        qx::mostrarDialogoAbrirCaja(d.ventana.get(), d.contexto());
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        e.abrirEnBackend(40);
        // A notice that stays until acted on: only the till's can take its place.
        if (!cajaPrimero) qx::mostrarAviso(d.ventana.get(), otro, 0, {QStringLiteral("Ver"), {}});
        dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("botonAbrir"))->click();
        QTRY_VERIFY(textosALaVista(d).contains(fallo));
        if (cajaPrimero) qx::mostrarAviso(d.ventana.get(), otro, 0, {QStringLiteral("Ver"), {}});
        QCOMPARE(barrasALaVista(d).size(), 1);
        QCOMPARE(textosALaVista(d).first(), cajaPrimero ? otro : fallo);
    }

    // The summary shows the till as the caller knew it.
    void resumen_data() {
        QTest::addColumn<QString>("fila");      // the cajas row the caller knew
        QTest::addColumn<QString>("esperado");  // object name -> text; "<no está>" when absent
        QTest::newRow("con ventas y cheque")
            << R"({"abierta": true, "abierta_en": "2025-06-10T13:45:00Z", "efectivo_inicial": 50, "total_ventas": 32.5,
                   "num_tickets": 3, "operador_nombre": "Ana María",
                   "totales_por_metodo": {"efectivo": 20, "cheque": 10, "vale regalo": 2.5}})"
            << R"({"metodo_efectivo": "", "metodo_cheque": "", "metodo_vale regalo": "", "totalVentas": "32,50 €",
                   "numTickets": "3", "efectivoInicial": "50,00 €", "abrio": "Ana María", "duracion": "45 min",
                   "sinVentas": "<no está>", "cerradoPor": "Ana"})";
        QTest::newRow("sin ventas, sin operador ni apertura")
            << R"({"abierta": true, "efectivo_inicial": 0})"
            << R"({"sinVentas": "Sin ventas en este turno", "totalVentas": "0,00 €", "numTickets": "0", "abrio": "<no está>",
                   "duracion": "<no está>"})";
        QTest::newRow("turno de 2 h 5 min")
            << R"({"abierta": true, "abierta_en": "2025-06-10T12:25:00.000Z"})"
            << R"({"duracion": "2h 5min"})";
    }
    void resumen() {
        QFETCH(QString, fila);
        QFETCH(QString, esperado);
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(),
                                     estadoCaja(Json::parse(fila.toStdString())));
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        const Json esp = Json::parse(esperado.toStdString());
        for (const auto &[nombre, valor] : esp.items()) {
            if (nombre.rfind("metodo_", 0) == 0) {
                QVERIFY2(dialogoCaja(d)->findChild<QLabel *>(QString::fromStdString(nombre)),
                         nombre.c_str());
                continue;
            }
            QCOMPARE(textoCaja(dialogoCaja(d), nombre.c_str()),
                     QString::fromStdString(valor.get<std::string>()));
        }
    }

    // The summary's title is never cut by the chip of who closes: the chip sits under
    // it, and the title has the width its text needs, whatever the name's length.
    void tituloDelResumenEntero_data() {
        QTest::addColumn<QString>("nombre");
        QTest::newRow("corto") << "Ana María";
        QTest::newRow("largo") << "Maximiliano Bartolomé";
    }
    void tituloDelResumenEntero() {
        QFETCH(QString, nombre);
        Empleado admin{ANA, nombre.toStdString(), "admin", true, qxtest::pinGuardado("1234")};
        EntornoCaja e(true, {admin});
        DispositivoCaja &d = *e.dispositivo;
        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(),
                                     estadoCaja(Json::parse(R"({"abierta": true})")));
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        auto *titulo = dialogoCaja(d)->findChild<QLabel *>(QStringLiteral("titulo"));
        auto *quien = dialogoCaja(d)->findChild<QLabel *>(QStringLiteral("cerradoPor"));
        QVERIFY(titulo && quien);
        QTRY_VERIFY(titulo->isVisible() && quien->isVisible());
        QCOMPARE(titulo->text(), QStringLiteral("Resumen de caja"));
        QVERIFY2(titulo->width() >= titulo->fontMetrics().horizontalAdvance(titulo->text()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(titulo->width())
                                .arg(titulo->fontMetrics().horizontalAdvance(titulo->text()))));
        const QRect rt(titulo->mapTo(dialogoCaja(d), QPoint(0, 0)), titulo->size());
        const QRect rq(quien->mapTo(dialogoCaja(d), QPoint(0, 0)), quien->size());
        QVERIFY(!rt.intersects(rq));
        QVERIFY(rq.top() >= rt.bottom());
    }

    // Method labels: the five known keys by name, any other with a capital initial.
    void etiquetasDeMetodo() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        const Json fila = Json::parse(
            R"({"abierta": true, "totales_por_metodo": {"cheque": 1, "bizum": 2, "vale regalo": 3,
                                          "transferencia": 4}})");
        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(), estadoCaja(fila));
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        QStringList etiquetas;
        for (const char *m :
             {"metodo_bizum", "metodo_cheque", "metodo_transferencia", "metodo_vale regalo"}) {
            QWidget *f = dialogoCaja(d)->findChild<QLabel *>(QLatin1String(m))->parentWidget();
            etiquetas << f->findChildren<QLabel *>().first()->text();
        }
        QCOMPARE(etiquetas, (QStringList{"Bizum", "Cheque", "Transferencia", "Vale regalo"}));
    }

    // "Cancelar" in the confirmation, or "Salir sin cerrar", writes nothing.
    void salirSinCerrar() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        e.abrirEnBackend(10);
        const Json antes = e.caja();
        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(), estadoCaja(antes));
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("botonCerrarCaja"))->click();
        QDialog *c = nullptr;
        QTRY_VERIFY((c = dialogoCaja(d)->findChild<QDialog *>(QStringLiteral("confirmarCierre"))) &&
                    c->isVisible());
        QCOMPARE(textoCaja(c, "textoConfirmacion"),
                 QStringLiteral("Se cerrará la caja y se guardará el registro Z.\nEsta acción no "
                                "se puede deshacer."));
        QVERIFY(!c->findChild<QLabel *>(QStringLiteral("avisoMesasAbiertas")));
        c->findChild<QPushButton *>(QStringLiteral("botonNo"))->click();
        QTest::qWait(50);
        QCOMPARE(pasoDelDialogoCaja(d), std::optional(P::Formulario));
        dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("botonSalir"))->click();
        QTRY_VERIFY(!dialogoCaja(d));
        QCOMPARE_JSON(e.caja(), antes);
        QVERIFY(e.cierres().empty());
        QVERIFY(e.impresora->impresos.empty());
    }

    // Tables and orders left with something on them are named, with their amounts, in the
    // confirmation of the closing; an empty table is not. Nothing else changes: the
    // closing goes ahead when confirmed and they stay open for the next shift.
    void mesasAbiertasAlCerrar() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        e.abrirEnBackend(10);
        qx::CocinaRepository cocina(*d.backend, d.sesion().empresaId.value());
        const auto linea = [](std::string nombre, double precio, double cantidad) {
            qx::LineaTPV l;
            l.id = qx::nuevoUuid();
            l.nombre = std::move(nombre);
            l.precio = precio;
            l.cantidad = cantidad;
            return l;
        };
        qx::ContenidoCocina terraza;
        terraza.lineas = {linea("Caña", 2.4, 3), linea("Bravas", 2.4, 1)};
        QVERIFY(esperar(cocina.abrirMesa(qx::MesaTPV{2, "terraza"}, terraza)).resultado ==
                qx::ResultadoGuardado::Guardado);
        QVERIFY(esperar(cocina.abrirMesa(qx::MesaTPV{5, "interior"}, {})).resultado ==
                qx::ResultadoGuardado::Guardado);
        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(), estadoCaja(e.caja()));
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        dialogoCaja(d)->findChild<QPushButton *>(QStringLiteral("botonCerrarCaja"))->click();
        QDialog *c = nullptr;
        QTRY_VERIFY((c = dialogoCaja(d)->findChild<QDialog *>(QStringLiteral("confirmarCierre"))) &&
                    c->isVisible());
        const QString aviso = textoCaja(c, "avisoMesasAbiertas");
        // One table: said in the singular, its amount whole on one line (no-break space).
        QCOMPARE(aviso, QStringLiteral("Queda sin cobrar: Terraza 2 (9,60\u00A0€). Seguirá "
                                       "pendiente en el siguiente turno si no se cobra antes "
                                       "del cierre."));
        QVERIFY(!aviso.contains(QStringLiteral("Mesa 5")));
        c->findChild<QPushButton *>(QStringLiteral("botonSi"))->click();
        QTRY_VERIFY(!dialogoCaja(d));
        QCOMPARE(int(e.cierres().size()), 1);
        QCOMPARE(esperar(cocina.mesa("2_terraza"))->lineas.size(), std::size_t(2));
    }

    // Closing: the closing row takes the till row as it is at that moment (a sale
    // charged while the summary was shown included), the till is reset keeping its
    // shift and operator, the session's copy is closed, the journal gets the closing
    // on the principal device only, and the printout gets the recorded closing. A
    // failing printer still ends with the dialog and the till closed, and says so.
    void cerrar_data() {
        QTest::addColumn<bool>("principal");
        QTest::addColumn<bool>("impresoraFalla");
        QTest::newRow("principal") << true << false;
        QTest::newRow("secundario, impresora que falla") << false << true;
    }
    void cerrar() {
        QFETCH(bool, principal);
        QFETCH(bool, impresoraFalla);
        EntornoCaja e(principal);
        DispositivoCaja &d = *e.dispositivo;
        e.impresora->fallar = impresoraFalla;
        const std::string turno = e.abrirEnBackend(50);
        e.vender(20, "efectivo");
        const qx::CajaState conocida = estadoCaja(e.caja());
        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(), conocida);
        QVERIFY(identificarse(d, LUIS, QStringLiteral("5678")));
        QCOMPARE(textoCaja(dialogoCaja(d), "totalVentas"), QStringLiteral("20,00 €"));
        e.vender(7.5, "tarjeta");  // charged on another device meanwhile
        confirmarCierre(d);
        QTRY_VERIFY(!dialogoCaja(d));

        const Json z = e.cierres();
        QCOMPARE(int(z.size()), 1);
        const Json esperado = {{"caja_id", turno},
                               {"abierta_en", "2025-06-10T12:25:00.000Z"},
                               {"cerrada_en", "2025-06-10T14:30:00.000Z"},
                               {"efectivo_inicial", 50.0},
                               {"total_ventas", 27.5},
                               {"num_tickets", 2},
                               {"operador_nombre", "Ana María"},
                               {"cierre_nombre", "Luis"},
                               {"tipo_cierre", "dia"},
                               {"totales_por_metodo", {{"efectivo", 20.0}, {"tarjeta", 7.5}}},
                               {"tickets_por_metodo", {{"efectivo", 1}, {"tarjeta", 1}}}};
        for (const auto &[k, v] : esperado.items())
            QCOMPARE(QString::fromStdString(z.at(0).at(k).dump()),
                     QString::fromStdString(v.dump()));

        const Json caja = e.caja();
        QCOMPARE_JSON(caja.at("abierta"), Json(false));
        QCOMPARE(caja.at("total_ventas").get<double>(), 0.0);
        QCOMPARE_JSON(caja.at("num_tickets"), Json(0));
        QCOMPARE_JSON(caja.at("totales_por_metodo"), Json::object());
        QCOMPARE_JSON(caja.at("cerrada_en"), Json("2025-06-10T14:30:00.000Z"));
        QCOMPARE_JSON(caja.at("caja_session_id"), Json(turno));
        QCOMPARE_JSON(caja.at("operador_nombre"), Json("Ana María"));
        QCOMPARE(d.sesion().cajaState.value(), qx::CajaState::cerrada());

        const QStringList diario = e.diario();
        QCOMPARE(diario.size(), principal ? 1 : 0);
        if (principal) {
            const Json linea = Json::parse(diario.at(0).toStdString());
            QCOMPARE_JSON(linea.at("tipo"), Json("cierre"));
            QCOMPARE_JSON(linea.at("cajaId"), Json(turno));
            QCOMPARE(linea.at("totalVentas").get<double>(), 27.5);
            QCOMPARE_JSON(linea.at("cierreNombre"), Json("Luis"));
            QCOMPARE_JSON(linea.at("cerradaEn"), Json("2025-06-10T16:30:00.000"));
        }
        QCOMPARE(int(e.impresora->impresos.size()), 1);
        const qx::CierreCaja &impreso = e.impresora->impresos.at(0);
        QCOMPARE(impreso.totalVentas, 27.5);
        QCOMPARE(impreso.cierreNombre, std::optional<std::string>("Luis"));
        QCOMPARE(impreso.tipoCierre, std::string("dia"));
        QCOMPARE(impreso.cerradaEn->toString(Qt::ISODate), QStringLiteral("2025-06-10T16:30:00"));
        // A printout that failed is told over the window; the till is closed all the same.
        QCOMPARE(aviso(d), impresoraFalla ? QStringLiteral("Caja cerrada, pero el cierre no se "
                                                           "imprimió: Impresora desconectada")
                                          : QString());
    }

    // A bar's shift: 17,30 in cash and a 4,20 card sale refunded on the card. The method
    // rows of the summary add up to the line right under the rule (the net total), and the
    // sales and the refund follow it; the Z's card block shows the sale, the refund and
    // the net amount, so that its lines add up too.
    void resumenQueSuma() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        const std::string turno = e.abrirEnBackend(50);
        cobrarEnEfectivo(d, turno, 9.60);
        cobrarEnEfectivo(d, turno, 7.70);
        const qx::Ticket tarjeta = cobrarEnEfectivo(d, turno, 4.20, "tarjeta");
        qx::HistorialTicketsRepository historial(*d.backend, e.empresa.empresaId);
        esperar(historial.rectificar(tarjeta, qx::nuevoUuid()));

        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(), estadoCaja(e.caja()));
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        const QStringList filas = filasVentas(dialogoCaja(d));
        QCOMPARE(filas,
                 (QStringList{"Efectivo 17,30 €", "Tarjeta 0,00 €", "—", "Total neto 17,30 €",
                              "Total ventas 21,50 €", "Devoluciones (1) -4,20 €", "Nº tickets 3"}));
        confirmarCierre(d);
        QTRY_VERIFY(!dialogoCaja(d));

        QCOMPARE(int(e.impresora->impresos.size()), 1);
        qx::CierrePrinterRollo rollo(qx::CierrePrinterRollo::Entorno{});
        const QStringList papel = qxtest::impresion::textoPdf(
            esperar(rollo.generar(e.impresora->impresos.at(0), d.sesion().tenantConfig.value()))
                .pdf);
        const qsizetype i = papel.indexOf(QStringLiteral("TARJETA"));
        QVERIFY2(i >= 0, qPrintable(papel.join(QLatin1Char('\n'))));
        QCOMPARE(papel.mid(i, 5), (QStringList{"TARJETA", "Tickets: 1", "Ventas: 4,20 €",
                                               "Devoluciones (1): -4,20 €", "Total neto: 0,00 €"}));
        const qsizetype j = papel.indexOf(QStringLiteral("EFECTIVO"));
        QCOMPARE(papel.mid(j, 3), (QStringList{"EFECTIVO", "Tickets: 2", "Total: 17,30 €"}));
    }

    // A shift with three cash sales, two of them refunded in cash: the refunds leave the
    // cash and are counted on their own, a refund finished again counts once, and the
    // summary, the stored closing and the printed Z give the same figures; the Z adds the
    // VAT per rate of the tickets the shift counted.
    void devolucionesEnCaja() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        const std::string turno = e.abrirEnBackend(50);
        const std::vector<double> ventas = {11.10, 13.00, 14.60};
        std::vector<qx::Ticket> vendidos;
        for (double v : ventas) vendidos.push_back(cobrarEnEfectivo(d, turno, v));
        qx::HistorialTicketsRepository historial(*d.backend, e.empresa.empresaId);
        for (int i = 0; i < 2; ++i) {
            const std::string id = qx::nuevoUuid();
            esperar(historial.rectificar(vendidos.at(i), id));
            esperar(historial.rectificar(vendidos.at(i), id));  // a retry of the same refund
        }
        const long long vendido = centimos(11.10) + centimos(13.00) + centimos(14.60);
        const long long devuelto = -(centimos(11.10) + centimos(13.00));
        const long long neto = vendido + devuelto;

        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(), estadoCaja(e.caja()));
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        QDialog *resumen = dialogoCaja(d);
        const auto euros = [](long long c) { return qx::formatearEuros(c / 100.0); };
        QCOMPARE(textoCaja(resumen, "totalVentas"), euros(vendido));
        QCOMPARE(textoCaja(resumen, "numTickets"), QStringLiteral("3"));
        QCOMPARE(textoCaja(resumen, "devoluciones"), euros(devuelto));
        QCOMPARE(textoCaja(resumen, "totalNeto"), euros(neto));
        QCOMPARE(textoCaja(resumen, "metodo_efectivo"), euros(neto));
        confirmarCierre(d);
        QTRY_VERIFY(!dialogoCaja(d));

        const Json z = e.cierres();
        QCOMPARE(int(z.size()), 1);
        const qx::CierreCaja guardado = qx::CierreCaja::fromRow(z.at(0));
        QCOMPARE(centimos(guardado.totalVentas), vendido);
        QCOMPARE(guardado.numTickets, 3);
        QCOMPARE(centimos(guardado.totalDevoluciones), devuelto);
        QCOMPARE(guardado.numDevoluciones, 2);
        QCOMPARE(guardado.totalesPorMetodo.size(), std::size_t(1));
        QCOMPARE(centimos(guardado.totalesPorMetodo.at(0).second), neto);
        const qx::CajaState reiniciada = estadoCaja(e.caja());
        QCOMPARE(reiniciada.numDevoluciones, 0);
        QCOMPARE(reiniciada.totalDevoluciones, 0.0);

        // The printed Z is the stored closing with the VAT of the shift's tickets, the
        // refunds netted: what is left is the 14,60 sale at 10 %.
        QCOMPARE(int(e.impresora->impresos.size()), 1);
        qx::CierreCaja impreso = e.impresora->impresos.at(0);
        QVERIFY(impreso.desgloseIva);
        const qx::DesgloseIva iva = *impreso.desgloseIva;
        const long long base = std::llround(centimos(14.60) / 1.10);
        QCOMPARE(int(iva.grupos.size()), 1);
        QCOMPARE(iva.grupos.at(0).tipo, 10.0);
        QCOMPARE(centimos(iva.grupos.at(0).base), base);
        QCOMPARE(centimos(iva.grupos.at(0).cuota), neto - base);
        QCOMPARE(centimos(iva.total), neto);
        impreso.desgloseIva.reset();
        QVERIFY(impreso.devolucionesPorMetodo);
        QCOMPARE(impreso.devolucionesPorMetodo->size(), std::size_t(1));
        QCOMPARE(impreso.devolucionesPorMetodo->at(0).metodo, std::string("efectivo"));
        QCOMPARE(impreso.devolucionesPorMetodo->at(0).num, 2);
        QCOMPARE(centimos(impreso.devolucionesPorMetodo->at(0).total), devuelto);
        impreso.devolucionesPorMetodo.reset();
        QCOMPARE(impreso, guardado);
        qx::CierrePrinterRollo rollo(qx::CierrePrinterRollo::Entorno{});
        const QStringList papel = qxtest::impresion::textoPdf(
            esperar(rollo.generar(e.impresora->impresos.at(0), d.sesion().tenantConfig.value()))
                .pdf);
        const auto linea = [](const QString &t, long long c) {
            return t + QLatin1Char(' ') + qx::formatearEuros(c / 100.0);
        };
        QVERIFY2(papel.contains(linea(QStringLiteral("TOTAL VENTAS:"), vendido)),
                 qPrintable(papel.join(QLatin1Char('\n'))));
        QVERIFY(papel.contains(QStringLiteral("TOTAL TICKETS: 3")));
        QVERIFY(papel.contains(linea(QStringLiteral("DEVOLUCIONES (2):"), devuelto)));
        QVERIFY(papel.contains(linea(QStringLiteral("TOTAL NETO:"), neto)));
        // The cash: its sales, its refunds and what is left.
        QVERIFY(papel.contains(linea(QStringLiteral("Ventas:"), vendido)));
        QVERIFY(papel.contains(linea(QStringLiteral("Devoluciones (2):"), devuelto)));
        QVERIFY(papel.contains(linea(QStringLiteral("Total neto:"), neto)));
        QVERIFY(papel.contains(QStringLiteral("IVA 10%")));
        QVERIFY(papel.contains(linea(QStringLiteral("Base:"), base)));
        QVERIFY(papel.contains(linea(QStringLiteral("Cuota:"), neto - base)));
        QVERIFY(papel.contains(linea(QStringLiteral("Total IVA:"), neto - base)));

        // The closings history shows the stored closing with the same figures.
        std::unique_ptr<QWidget> detalle(qx::DialogDetalleCierre::crear(guardado, d.ventana.get()));
        const auto moneda = [](long long c) { return qx::formatearMoneda(c / 100.0); };
        QCOMPARE(textoCaja(detalle.get(), "totalVentas"), moneda(vendido));
        QCOMPARE(textoCaja(detalle.get(), "devoluciones"), moneda(devuelto));
        QCOMPARE(textoCaja(detalle.get(), "totalNeto"), moneda(neto));
    }

    // Two devices on one database close the same shift: one closing; the second is
    // told the shift is closed and stays on its summary. A closing whose answer was
    // lost and is tried again is not recorded twice either.
    void unCierrePorTurno() {
        EntornoCaja e;
        DispositivoCaja &a = *e.dispositivo;
        auto b = e.otroDispositivo();
        e.abrirEnBackend(30);
        e.vender(12, "efectivo");
        const qx::CajaState conocida = estadoCaja(e.caja());
        qx::mostrarDialogoCerrarCaja(a.ventana.get(), a.contexto(), conocida);
        qx::mostrarDialogoCerrarCaja(b->ventana.get(), b->contexto(), conocida);
        QVERIFY(identificarse(a, ANA, QStringLiteral("1234")));
        QVERIFY(identificarse(*b, ANA, QStringLiteral("1234")));
        confirmarCierre(a);
        QTRY_VERIFY(!dialogoCaja(a));
        confirmarCierre(*b);
        QTRY_COMPARE(aviso(*b),
                     QStringLiteral("Error al cerrar caja: Este turno de caja ya está cerrado"));
        QCOMPARE(pasoDelDialogoCaja(*b), std::optional(P::Formulario));
        QCOMPARE(int(e.cierres().size()), 1);
        QCOMPARE(e.cierres().at(0).at("total_ventas").get<double>(), 12.0);
        QCOMPARE(int(e.impresora->impresos.size()), 1);
    }
    void reintentoTrasRespuestaPerdida() {
        EntornoCaja e;
        DispositivoCaja &d = *e.dispositivo;
        e.abrirEnBackend(30);
        d.backend->fallos().perderRespuestaTrasConfirmar("cerrar_caja", 1);
        qx::mostrarDialogoCerrarCaja(d.ventana.get(), d.contexto(), estadoCaja(e.caja()));
        QVERIFY(identificarse(d, ANA, QStringLiteral("1234")));
        confirmarCierre(d);
        QTRY_VERIFY(aviso(d).startsWith(QStringLiteral("Error al cerrar caja: ")));
        QCOMPARE(pasoDelDialogoCaja(d), std::optional(P::Formulario));
        QVERIFY(dialogoCaja(d)
                    ->findChild<QPushButton *>(QStringLiteral("botonCerrarCaja"))
                    ->isEnabled());
        confirmarCierre(d);
        QTRY_COMPARE(aviso(d),
                     QStringLiteral("Error al cerrar caja: Este turno de caja ya está cerrado"));
        QCOMPARE(int(e.cierres().size()), 1);
        QCOMPARE_JSON(e.caja().at("abierta"), Json(false));
    }

    // A sale on any device charges the till that the row says is open, with its shift
    // and operator, although only the opening device's local copy knows of it.
    void cajaParaCobro() {
        EntornoCaja e;
        DispositivoCaja &a = *e.dispositivo;
        auto b = e.otroDispositivo();
        // Without anyone watching the stream the row itself is read.
        QCOMPARE(qxtest::esperar(qx::cajaParaCobro(b->contexto())), qx::CajaCobro{});
        auto vigilancia = b->contexto().flujos.caja.observar();
        qx::mostrarDialogoAbrirCaja(a.ventana.get(), a.contexto());
        QVERIFY(identificarse(a, LUIS, QStringLiteral("5678")));
        dialogoCaja(a)->findChild<QPushButton *>(QStringLiteral("botonAbrir"))->click();
        QTRY_VERIFY(!dialogoCaja(a));
        const std::string turno = e.caja().at("caja_session_id").get<std::string>();
        QVERIFY(!b->sesion().cajaState.value().abierta);
        qx::CajaCobro esperado;
        esperado.abierta = true;
        esperado.cajaId = turno;
        esperado.operadorUid = LUIS;
        esperado.operadorNombre = "Luis";
        QTRY_COMPARE(qxtest::esperar(qx::cajaParaCobro(b->contexto())), esperado);
        vigilancia.reset();
        QCOMPARE(qxtest::esperar(qx::cajaParaCobro(b->contexto())), esperado);
    }
};

QTEST_MAIN(TestDialogoCaja)
#include "test_dialogo_caja.moc"
