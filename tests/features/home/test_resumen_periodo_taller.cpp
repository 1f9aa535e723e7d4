// The workshop period summary: which tickets fall in the period (start excluded, the
// closing instant fixed when the sheet loads and included), the totals per method, the
// closing row it writes, and its failures.

#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "features/consultar/entorno_pantallas.h"
#include "features/home/resumen_periodo_taller.h"
#include "shared/widgets/qx_theme.h"
#include "support/dialogo_abierto.h"
#include "support/reloj_instalado.h"
#include "support/ventana_colocada.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <time.h>

using namespace qx;

namespace {

// The instant at which the installed clock starts, and so the closing instant of a sheet that
// loads before the clock is moved. It is given in UTC to match the stored texts.
const QDateTime kAhora(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);

// Builds one ticket row with a new id. The method is passed as Json and not as a string so that a
// test can store null, and the creation time is written as given, which allows instants one
// millisecond apart.
Json ticket(const std::string &empresa, const char *creado, const Json &metodo, double total,
            const char *estado = "cobrado") {
    Json t = Json::object();
    t["id"] = nuevoUuid();
    t["empresa_id"] = empresa;
    t["created_at"] = creado;
    t["metodo_pago"] = metodo;
    t["total"] = total;
    t["estado"] = estado;
    return t;
}

// Dereferences the parsed date without a check, so it must be given a valid ISO text.
QDateTime utcTaller(const char *iso) { return *leerFechaIso(iso); }

}  // namespace

// Opens the real sheet over a window, with an installed clock that moves only when a test says so,
// and reads its labels by object name. The tests then close the period and compare three things:
// what the sheet showed, the row in cierres and the instant given to the callback. Moving the
// clock between loading and closing is what shows which of the two instants is used.
class TestResumenPeriodoTaller : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoPantallas> e_;
    std::unique_ptr<qxtest::RelojInstalado> reloj_;
    std::unique_ptr<QWidget> ventana_;

    // The closing instants the sheet reported as recorded.
    QList<QDateTime> cerrados_;

    // With no start the period reaches back to the first ticket. The sheet is looked up by name
    // once it has been asked for; it still has to load, so callers wait for cargada() before they
    // read it.
    QDialog *abrir(std::optional<QDateTime> inicio, bool aviso = false) {
        mostrarResumenPeriodoTaller(ventana_.get(), *e_->app, e_->empresa.empresaId, inicio, aviso,
                                    [this](const QDateTime &t) { cerrados_ << t; });
        return qxtest::dialogoAbierto("resumenPeriodo", ventana_.get());
    }
    // Asks whether the content is visible relative to the sheet, so the answer does not depend on
    // the window being on screen. It also becomes true after a failed load, so it means that
    // loading has ended, not that it went well.
    static bool cargada(QDialog *hoja) {
        return hoja->findChild<QWidget *>(QStringLiteral("contenido"))->isVisibleTo(hoja);
    }
    // A missing label gives a marker text instead of a null pointer, so the comparison fails with
    // a readable message and the test does not crash.
    static QString texto(QDialog *hoja, const QString &nombre) {
        auto *l = hoja->findChild<QLabel *>(nombre);
        return l ? l->text() : QStringLiteral("<no está>");
    }
    // Collects the lines per method as "name=amount". The key is what follows the 7 characters of
    // "metodo_": a label called metodo_tarjeta leads to importe_tarjeta. The list keeps the order
    // in which the labels are found, so the comparisons check the order of the lines too.
    static QStringList metodos(QDialog *hoja) {
        QStringList l;
        for (auto *lbl : hoja->findChildren<QLabel *>()) {
            if (!lbl->objectName().startsWith(QLatin1String("metodo_"))) continue;
            const QString clave = lbl->objectName().mid(7);
            l << lbl->text() + QLatin1Char('=') + texto(hoja, QStringLiteral("importe_") + clave);
        }
        return l;
    }
    // Reads the whole table without filtering by company, so a closing written for the wrong
    // company would be noticed as well.
    Json cierres() { return e_->backend->seleccionar(Query("cierres")); }

    // Seeds the tickets behind the expected figures. From the beginning, 10 + 20.5 + 5 + 3 − 10 =
    // 28.5 over five tickets; the annulled 100, the late 50 and the other company's 999 are left
    // out. The amounts differ enough that counting one of those by mistake clearly changes the
    // total.
    void sembrar() {
        const std::string id = e_->empresa.empresaId;
        Json t = Json::array();
        t.push_back(ticket(id, "2026-11-01T09:00:00.000Z", "efectivo", 10));
        t.push_back(ticket(id, "2026-12-01T08:00:00.000Z", "tarjeta", 20.5));
        t.push_back(ticket(id, "2026-12-05T10:00:00.000Z", nullptr, 5));
        t.push_back(ticket(id, "2026-12-06T10:00:00.000Z", "Vale Regalo", 3));
        t.push_back(ticket(id, "2026-12-07T10:00:00.000Z", "efectivo", 100, "anulado"));
        t.push_back(ticket(id, "2026-12-08T10:00:00.000Z", "efectivo", -10, "rectificativo"));
        // Charged after the sheet fixed its closing instant.
        t.push_back(ticket(id, "2026-12-14T10:00:00.001Z", "efectivo", 50));
        e_->backend->insertar("tickets", t, false);
        const EmpresaCreada otra = crearEmpresa(*e_->backend, "luis@otro.es", "secreto123", "Otro");
        e_->backend->insertar(
            "tickets", ticket(otra.empresaId, "2026-12-02T10:00:00.000Z", "efectivo", 999), false);
    }

private Q_SLOTS:
    // The time zone has to be set, and read by tzset(), before any date is turned into local time,
    // because the sheet shows local dates and the results must not depend on the machine running
    // the tests.
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        tzset();
        QXTheme::light().aplicar();
    }
    // The clock is installed before the environment and the window are created, so that they
    // already start at kAhora.
    void init() {
        cerrados_.clear();
        reloj_ = std::make_unique<qxtest::RelojInstalado>(kAhora);
        e_ = std::make_unique<qxtest::EntornoPantallas>();
        ventana_ = std::make_unique<QWidget>();
        ventana_->resize(1000, 700);
        ventana_->show();
    }
    // Takes things down in reverse order: the window with its sheet, then the environment they
    // use, and the clock last.
    void cleanup() {
        ventana_.reset();
        e_.reset();
        reloj_.reset();
    }

    // Each row gives the start and everything expected from it. The lines are what the screen
    // shows, with translated names and formatted amounts; porMetodo is the stored form, with raw
    // keys and plain numbers.
    void periodo_data() {
        QTest::addColumn<QDateTime>("inicio");
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("tickets");
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QString>("porMetodo");
        QTest::addColumn<double>("totalVentas");
        // Without a method a ticket counts as cash; an unknown key is shown as stored;
        // annulled tickets and other companies' stay out; a rectifying one lowers the total.
        QTest::newRow("sin cierre previo")
            << QDateTime() << "Desde el inicio"
            << "28,50\u00A0€"
            << "5"
            << QStringList{"Efectivo=5,00\u00A0€", "Tarjeta=20,50\u00A0€",
                           "Vale Regalo=3,00\u00A0€"}
            << R"({"efectivo":5.0,"tarjeta":20.5,"Vale Regalo":3.0})" << 28.5;
        // A ticket recorded exactly at the start was counted by the closing that ended there.
        QTest::newRow("ticket en el instante del inicio")
            << utcTaller("2026-12-01T08:00:00.000Z") << "Desde 01/12/2026 hasta hoy"
            << "-2,00\u00A0€"
            << "3" << QStringList{"Efectivo=-5,00\u00A0€", "Vale Regalo=3,00\u00A0€"}
            << R"({"efectivo":-5.0,"Vale Regalo":3.0})" << -2.0;
        // Starting one millisecond earlier brings the 20.5 ticket back in: 20.5 + 5 + 3 − 10 =
        // 18.5 over four tickets. The card line now comes first because the earliest ticket of the
        // period was paid that way.
        QTest::newRow("ticket justo después del inicio")
            << utcTaller("2026-12-01T07:59:59.999Z") << "Desde 01/12/2026 hasta hoy"
            << "18,50\u00A0€"
            << "4"
            << QStringList{"Tarjeta=20,50\u00A0€", "Efectivo=-5,00\u00A0€",
                           "Vale Regalo=3,00\u00A0€"}
            << R"({"tarjeta":20.5,"efectivo":-5.0,"Vale Regalo":3.0})" << 18.5;
        // The only ticket of the company after this start is the one made a millisecond after the
        // closing instant, so the period is empty: zero totals, no lines and an empty object in
        // the row.
        QTest::newRow("periodo sin tickets")
            << utcTaller("2026-12-10T00:00:00.000Z") << "Desde 10/12/2026 hasta hoy"
            << "0,00\u00A0€"
            << "0" << QStringList{} << "{}" << 0.0;
    }
    // Checks the sheet first and then closes the period, so the figures on screen and those stored
    // are compared with the same row of data.
    void periodo() {
        QFETCH(QDateTime, inicio);
        QFETCH(QStringList, lineas);
        QFETCH(QString, porMetodo);
        QFETCH(double, totalVentas);
        sembrar();
        // An invalid date in the data stands for no earlier closing. A real start is passed in
        // local time, so the abierta_en check below also proves that it is turned back to UTC
        // before it is stored.
        const std::optional<QDateTime> desde =
            inicio.isValid() ? std::optional<QDateTime>(inicio.toLocalTime()) : std::nullopt;
        QDialog *hoja = abrir(desde);
        QVERIFY(hoja);
        QTRY_VERIFY(cargada(hoja));
        QCOMPARE(texto(hoja, "titulo"), QStringLiteral("Resumen de periodo"));
        QTEST(texto(hoja, "periodo"), "desde");
        QTEST(texto(hoja, "total"), "total");
        QTEST(texto(hoja, "tickets"), "tickets");
        QCOMPARE(metodos(hoja), lineas);
        // The heading over the methods must disappear when there are no lines beneath it.
        QCOMPARE(hoja->findChild<QWidget *>(QStringLiteral("tituloMetodos"))->isVisibleTo(hoja),
                 !lineas.isEmpty());
        QVERIFY(!hoja->findChild<QWidget *>(QStringLiteral("avisoMensual")));

        // The clock moves on while the sheet is open: the row keeps the instant it loaded at.
        reloj_->avanzar(std::chrono::minutes(5));
        // The sheet may be deleted on closing, so the wait accepts either a null pointer or a
        // hidden sheet.
        QPointer<QDialog> guarda(hoja);
        auto *boton = hoja->findChild<QPushButton *>(QStringLiteral("cerrarPeriodo"));
        QVERIFY(boton->isEnabled());
        QTest::mouseClick(boton, Qt::LeftButton);
        QTRY_VERIFY(!guarda || !guarda->isVisible());

        const Json filas = cierres();
        QCOMPARE(filas.size(), size_t(1));
        const Json &f = filas[0];
        QCOMPARE(f["empresa_id"].get<std::string>(), e_->empresa.empresaId);
        if (inicio.isValid())
            QCOMPARE(f["abierta_en"].get<std::string>(), fechaIsoUtc(inicio));
        else
            QVERIFY(f["abierta_en"].is_null());
        // Still the instant of loading, although the clock stood at 10:05 when the button was
        // pressed.
        QCOMPARE(f["cerrada_en"].get<std::string>(), std::string("2026-12-14T10:00:00.000Z"));
        QCOMPARE(f["total_ventas"].get<double>(), totalVentas);
        QFETCH(QString, tickets);
        QCOMPARE(f["num_tickets"].get<int>(), tickets.toInt());
        // The expected text is parsed and written out again, so both sides are formatted by the
        // same code and only their content can differ.
        QCOMPARE(QString::fromStdString(f["totales_por_metodo"].dump()),
                 QString::fromStdString(Json::parse(porMetodo.toStdString()).dump()));
        QCOMPARE(QString::fromStdString(f["tickets_por_metodo"].dump()), QStringLiteral("{}"));
        QCOMPARE(f["tipo_cierre"].get<std::string>(), std::string("periodo_taller"));
        for (const char *vacia :
             {"caja_id", "efectivo_inicial", "operador_nombre", "cierre_nombre"})
            QVERIFY2(f[vacia].is_null(), vacia);
        QVERIFY(esUuid(f["id"].get<std::string>()));
    }
    // The closing instant is fixed when the sheet loads: a ticket charged while it is
    // open goes to the next period, and every ticket lands in exactly one period.
    void periodosConsecutivos() {
        const std::string id = e_->empresa.empresaId;
        e_->backend->insertar("tickets", ticket(id, "2026-12-14T09:00:00.000Z", "efectivo", 10),
                              false);
        e_->backend->insertar("tickets", ticket(id, "2026-12-14T10:00:00.000Z", "tarjeta", 1),
                              false);  // at the closing
        QDialog *hoja = abrir(std::nullopt);
        QTRY_VERIFY(cargada(hoja));
        QCOMPARE(texto(hoja, "tickets"), QStringLiteral("2"));

        // The clock now stands at 10:00:30 and the next ticket is dated 10:00:20: after the sheet
        // loaded, but before the button is pressed. Using the instant of the click as the closing
        // would wrongly imply that it had been counted.
        reloj_->avanzar(std::chrono::seconds(30));
        e_->backend->insertar("tickets", ticket(id, "2026-12-14T10:00:20.000Z", "bizum", 7), false);
        QPointer<QDialog> guarda(hoja);
        QTest::mouseClick(hoja->findChild<QPushButton *>(QStringLiteral("cerrarPeriodo")),
                          Qt::LeftButton);
        QTRY_VERIFY(!guarda || !guarda->isVisible());
        const Json primero = cierres();
        QCOMPARE(primero.size(), size_t(1));
        QCOMPARE(primero[0]["num_tickets"].get<int>(), 2);
        QCOMPARE(cerrados_.size(), 1);
        // The callback must report the very instant that was stored, because it is where the next
        // period starts.
        QCOMPARE(cerrados_[0], *leerFechaIso(primero[0]["cerrada_en"].get<std::string>()));

        // The next period starts at the stored closing, read back in local time.
        const QDateTime inicio =
            enHoraLocal(*leerFechaIso(primero[0]["cerrada_en"].get<std::string>()));
        // Moves to 10:01:30, past the 10:00:20 ticket, so the second sheet can include it. The
        // ticket of exactly 10:00:00 equals the new start and stays out, which leaves one.
        reloj_->avanzar(std::chrono::minutes(1));
        QDialog *siguiente = abrir(inicio);
        QTRY_VERIFY(cargada(siguiente));
        QCOMPARE(texto(siguiente, "tickets"), QStringLiteral("1"));
        QCOMPARE(metodos(siguiente), QStringList{"Bizum=7,00\u00A0€"});
    }

    void avisoMensual_data() {
        QTest::addColumn<bool>("aviso");
        QTest::newRow("desde la ficha") << false;
        QTest::newRow("aviso del día 1") << true;
    }
    // The notice depends only on the argument: the clock is at the 14th in both rows, so the sheet
    // does not look at the date by itself.
    void avisoMensual() {
        QFETCH(bool, aviso);
        QDialog *hoja = abrir(std::nullopt, aviso);
        QTRY_VERIFY(cargada(hoja));
        QCOMPARE(hoja->findChild<QWidget *>(QStringLiteral("avisoMensual")) != nullptr, aviso);
        if (aviso)
            QCOMPARE(
                texto(hoja, "avisoTexto"),
                QStringLiteral(
                    "Es el 1 de mes — te recomendamos cerrar el periodo y empezar uno nuevo."));
    }

    // A failed load shows zeros and offers no closing: nothing is recorded with totals
    // that were never read.
    void cargaFallida() {
        sembrar();
        // Set after seeding, so the failure hits the query of the sheet and not the inserts. With
        // tickets worth 28.50 stored, the zeros below can only come from the failed load.
        e_->backend->fallos().fallarSiguientes("tickets", 1);
        QDialog *hoja = abrir(std::nullopt);
        QTRY_VERIFY(cargada(hoja));
        QCOMPARE(texto(hoja, "total"), QStringLiteral("0,00\u00A0€"));
        QCOMPARE(texto(hoja, "tickets"), QStringLiteral("0"));
        QVERIFY(!hoja->findChild<QPushButton *>(QStringLiteral("cerrarPeriodo"))->isEnabled());
        // The failure is silent: no message bar may appear on the window or on the sheet.
        QVERIFY(ventana_->findChildren<QWidget *>(QStringLiteral("qx_snack")).isEmpty());
        QVERIFY(hoja->findChildren<QWidget *>(QStringLiteral("qx_snack")).isEmpty());
    }

    // The load succeeds and only the writing fails, so the sheet must stay open with its figures,
    // show the error and give the button back.
    void cierreFallido() {
        sembrar();
        QDialog *hoja = abrir(std::nullopt);
        QTRY_VERIFY(cargada(hoja));
        // Queued after the load, and just once: the first press of the button uses it up and the
        // second one goes through.
        e_->backend->fallos().fallarSiguientes("cierres", 1);
        auto *boton = hoja->findChild<QPushButton *>(QStringLiteral("cerrarPeriodo"));
        QTest::mouseClick(boton, Qt::LeftButton);
        QWidget *barra = nullptr;
        // The assignment inside the condition keeps the bar once it has been found, for the checks
        // that follow.
        QTRY_VERIFY((barra = hoja->findChild<QWidget *>(QStringLiteral("qx_snack"))));
        QVERIFY(!barra->findChildren<QLabel *>().isEmpty());
        bool mensaje = false;
        for (auto *l : barra->findChildren<QLabel *>())
            mensaje |= l->text() == QStringLiteral("Error: Fallo de red simulado");
        QVERIFY(mensaje);
        QVERIFY(hoja->isVisible());
        QVERIFY(boton->isEnabled());
        QCOMPARE(texto(hoja, "textoBoton"), QStringLiteral("Cerrar periodo"));
        QCOMPARE(texto(hoja, "total"), QStringLiteral("28,50\u00A0€"));
        QCOMPARE(cierres().size(), size_t(0));
        QVERIFY(cerrados_.isEmpty());
        // Trying again records the period once.
        QPointer<QDialog> guarda(hoja);
        QTest::mouseClick(boton, Qt::LeftButton);
        QTRY_VERIFY(!guarda || !guarda->isVisible());
        QCOMPARE(cierres().size(), size_t(1));
        // One call after two presses: the callback runs for the closing that was stored and not
        // for the failed attempt.
        QCOMPARE(cerrados_.size(), 1);
    }

    // Presses near the top edge, moves 200 pixels down and releases. Closing in this way must
    // leave cierres empty.
    void arrastrarHaciaAbajoCierraSinGuardar() {
        QDialog *hoja = abrir(std::nullopt);
        QTRY_VERIFY(cargada(hoja));
        QPointer<QDialog> guarda(hoja);
        const QPoint p(hoja->width() / 2, 6);
        QTest::mousePress(hoja, Qt::LeftButton, {}, p);
        // The move event is built by hand so that it carries the left button as held down, which
        // is what makes it part of a drag.
        QMouseEvent mover(QEvent::MouseMove, QPointF(p + QPoint(0, 200)),
                          qxtest::enPantalla(hoja, QPointF(p + QPoint(0, 200))), Qt::LeftButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(hoja, &mover);
        QTest::mouseRelease(hoja, Qt::LeftButton, {}, p + QPoint(0, 200));
        QTRY_VERIFY(!guarda || !guarda->isVisible());
        QCOMPARE(cierres().size(), size_t(0));
    }
};

QTEST_MAIN(TestResumenPeriodoTaller)
#include "test_resumen_periodo_taller.moc"
