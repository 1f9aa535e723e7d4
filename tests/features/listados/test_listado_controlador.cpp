// The list's loads without widgets: a load overtaken by a newer one never shows its
// rows (also when it answers last), a failed load keeps the rows shown, and the
// collection of an invoice follows the editor's rules.

#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "features/listados/listado_controlador.h"
#include "sesion/sesion.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QFloat16>
#include <QTest>

#include <ctime>

using namespace qx;
using qxtest::esperar;

// Drives ListadoControlador directly on an in-memory backend, with one invoice in March and one in
// April, so the rows shown tell which month's load won. The load tests start two loads and use
// gates on the "documentos" selects to choose which answers first, or make one select fail. The
// collection test registers a collection on its own invoice of 100 and reads the row back through
// the controller. Each test gets fresh state from init().
class TestListadoControlador : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::BackendConPausas> backend_;
    // Session and repositories are built on references to the two objects declared before them.
    // Members are destroyed in reverse order, so keep this order.
    std::unique_ptr<PreferenciasMemoria> prefs_;
    std::unique_ptr<Sesion> sesion_;
    std::unique_ptr<Repositorios> repos_;
    std::string empresa_;

    // Inserts the row straight into the table, so the test picks the number and date itself. The
    // local time is stored in UTC: 10 March 10:00 in Madrid becomes 09:00Z, 10 April 10:00 becomes
    // 08:00Z.
    std::string factura(const std::string &numero, const QDateTime &fecha, double total = 10) {
        const std::string id = nuevoUuid();
        Json f{{"id", id},         {"empresa_id", empresa_},      {"tipo", "factura"},
               {"numero", numero}, {"fecha", fechaIsoUtc(fecha)}, {"total", total},
               {"serie", "F"},     {"estado_cobro", "pendiente"}};
        esperar(backend_->insert("documentos", f));
        return id;
    }
    static std::optional<LimitesPeriodo> mes(int m) {
        return limitesPeriodo(TipoPeriodo::porMes, 2025, m, 1, std::nullopt);
    }
    QStringList numeros(const ListadoControlador &c) {
        QStringList r;
        for (const auto &d : c.documentos()) r << QString::fromStdString(d.numero);
        return r;
    }

private Q_SLOTS:
    void init() {
        backend_ = std::make_unique<qxtest::BackendConPausas>(qxtest::opcionesEnMemoria());
        prefs_ = std::make_unique<PreferenciasMemoria>();
        empresa_ = crearEmpresa(*backend_, "ana@bar.es", "secreto123", "Bar Ana").empresaId;
        sesion_ = std::make_unique<Sesion>(*prefs_);
        QXUser u;
        u.id = nuevoUuid();
        u.empresaId = empresa_;
        u.rol = UserRole::admin;
        sesion_->currentUser = u;
        repos_ = std::make_unique<Repositorios>(*backend_);
        factura("F-MARZO", QDateTime(QDate(2025, 3, 10), QTime(10, 0)));
        factura("F-ABRIL", QDateTime(QDate(2025, 4, 10), QTime(10, 0)));
    }
    // The users go before what they refer to: repositories and session first, then the backend.
    // The preferences stay until the next init() replaces them, when no session holds them any
    // more.
    void cleanup() {
        repos_.reset();
        sesion_.reset();
        backend_.reset();
    }

    // March is asked first and answers last: April's rows stay.
    void cargaAdelantada() {
        ListadoControlador c(*repos_, *sesion_, TipoDocumento::factura);
        const auto marzo = backend_->retenerSelect("documentos");
        auto vieja = c.cargar(mes(3), std::nullopt);
        // Must come after March's load has started: that select is already waiting at its gate,
        // and from here on new selects pass, so April's load can finish first.
        backend_->dejarPasarSelect("documentos");
        auto nueva = c.cargar(mes(4), std::nullopt);
        esperar(std::move(nueva));
        QCOMPARE(numeros(c), QStringList{"F-ABRIL"});
        QVERIFY(!c.cargando());
        marzo->abrir();
        esperar(std::move(vieja));
        // The late answer has arrived by now, so an unchanged list shows that it was dropped, not
        // that it was still pending.
        QCOMPARE(numeros(c), QStringList{"F-ABRIL"});
        QVERIFY(!c.cargando());
    }

    // While the newer load is on its way, the older answer neither shows its rows nor
    // lowers the loading flag.
    void cargaVieja() {
        ListadoControlador c(*repos_, *sesion_, TipoDocumento::factura);
        const auto marzo = backend_->retenerSelect("documentos");
        auto vieja = c.cargar(mes(3), std::nullopt);
        // A second gate, set once March's select is held by the first, lets the two loads be
        // released one by one.
        const auto abril = backend_->retenerSelect("documentos");
        auto nueva = c.cargar(mes(4), std::nullopt);
        marzo->abrir();
        esperar(std::move(vieja));
        QVERIFY(c.documentos().empty());
        QVERIFY(c.cargando());
        abril->abrir();
        esperar(std::move(nueva));
        QCOMPARE(numeros(c), QStringList{"F-ABRIL"});
    }

    // A failed load keeps what was shown and lowers the flag.
    void cargaFallida() {
        ListadoControlador c(*repos_, *sesion_, TipoDocumento::factura);
        esperar(c.cargar(mes(3), std::nullopt));
        QCOMPARE(numeros(c), QStringList{"F-MARZO"});
        // Armed only after March has loaded, so the single failure falls on April's select.
        backend_->fallos().fallarSiguientes("documentos", 1);
        esperar(c.cargar(mes(4), std::nullopt));
        QCOMPARE(numeros(c), QStringList{"F-MARZO"});
        QVERIFY(!c.cargando());
    }

    // The collection follows the editor's rules: "Pendiente" stores 0 without date or
    // method, a partial amount must lie between 0 and the total, text never reads as 0.
    void cobro_data() {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("importe");
        QTest::addColumn<bool>("guardado");
        QTest::addColumn<double>("monto");
        QTest::newRow("pendiente") << int(EstadoCobro::pendiente) << "55" << true << 0.0;
        QTest::newRow("parcial") << int(EstadoCobro::parcial) << "12,5" << true << 12.5;
        // Read the Spanish way this is 1234.56, above the total of 100, so it is refused. Taking
        // the dot as a decimal point could give 1.234, which would lie within the range.
        QTest::newRow("parcial miles") << int(EstadoCobro::parcial) << "1.234,56" << false << 0.0;
        QTest::newRow("parcial texto") << int(EstadoCobro::parcial) << "abc" << false << 0.0;
        // A full collection needs no amount: the empty text stores the invoice's total, 100.
        QTest::newRow("cobrado") << int(EstadoCobro::cobrado) << "" << true << 100.0;
    }
    void cobro() {
        QFETCH(int, estado);
        QFETCH(QString, importe);
        QFETCH(bool, guardado);
        QFETCH(double, monto);
        const std::string id = factura("F-COBRO", QDateTime(QDate(2025, 3, 1), QTime(9, 0)), 100);
        ListadoControlador c(*repos_, *sesion_, TipoDocumento::factura);
        const Documento d = *esperar(c.releer(id));
        QString error;
        const auto r = esperar(c.registrarCobro(d, EstadoCobro(estado), importe,
                                                QDateTime(QDate(2025, 3, 2), QTime(10, 0)),
                                                "tarjeta", "Error al guardar: ", &error));
        QCOMPARE(r.has_value(), guardado);
        // The error text is filled exactly when no document is returned.
        QCOMPARE(error.isEmpty(), guardado);
        const Documento leido = *esperar(c.releer(id));
        QCOMPARE(leido.montoCobrado, monto);
        if (guardado) {
            QCOMPARE(int(leido.estadoCobro), estado);
            // "tarjeta" and a date are passed in every row, so for "Pendiente" this checks that
            // both are discarded.
            QCOMPARE(leido.metodoCobro.has_value(), estado != int(EstadoCobro::pendiente));
            QCOMPARE(leido.fechaCobro.has_value(), estado != int(EstadoCobro::pendiente));
        } else {
            QCOMPARE(leido.estadoCobro, EstadoCobro::pendiente);
        }
    }
};

// The zone is set before the application object and before any date is built, because the month
// limits and the invoice dates are worked out in local time. The result of qExec becomes the exit
// code, so failures reach the test runner.
int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCoreApplication app(argc, argv);
    TestListadoControlador t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_listado_controlador.moc"
