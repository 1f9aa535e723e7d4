// The session holders: the derived company id and printer mode, the sign-out reset,
// the till row reading, and the start and stop rules of the background services.

#include "sesion/servicios_fondo.h"
#include "sesion/sesion.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

using namespace qx;

namespace {

// The user id is built from the company, so "e1" gives "u-e1". Signing in for another company
// therefore changes both the account and the company, which is what the tests use to provoke a
// change.
QXUser cuentaSesion(const std::string &empresa) {
    QXUser u;
    u.id = "u-" + empresa;
    u.empresaId = empresa;
    return u;
}

// The device belongs to "e1" whatever its id, so the tests that use it sign in with that company.
Dispositivo dispositivoSesion(const std::string &id) {
    Dispositivo d;
    d.id = id;
    d.empresaId = "e1";
    d.deviceId = "inst";
    return d;
}

// Records what the services do.
struct Registro {
    // Starts and stops go into one list, so a test can check their order across listeners. The
    // factories and the fake listeners keep a reference to this object: a test must declare it
    // before its ServiciosFondo, so that it is destroyed after it.
    QStringList eventos;
    int procesos = 0;
    QStringList recuperaciones;
    // Read when the query runs, not when the factories are made, so a test can turn it on between
    // two sign-ins.
    bool verifactuActivo = false;
};

// The name given at construction is the listener's identity in the record: a restart with other
// settings shows as a stop of the old name and a start of the new one.
class ListenerFalso : public ListenerImpresion {
public:
    ListenerFalso(Registro &r, QString nombre) : r_(r), nombre_(std::move(nombre)) {}
    void iniciar() override { r_.eventos << "iniciar " + nombre_; }
    // Without a suspension point the body runs to its end inside the call, so the stop is recorded
    // before the caller goes on. The order "detener", then "iniciar" can therefore be compared
    // without an event loop.
    QCoro::Task<void> detener() override {
        r_.eventos << "detener " + nombre_;
        co_return;
    }

private:
    Registro &r_;
    QString nombre_;
};

// The lambdas capture the record by reference, so the returned factories are usable for as long as
// that record lives.
FabricasServicios fabricas(Registro &r) {
    FabricasServicios f;
    // The name is fixed from the values of the moment: "e1", device "d1" and "Bar" give "comanda
    // e1 d1 Bar", and a missing device is written "-". A later change of settings shows only if a
    // new listener is made.
    f.comanda = [&r](const TenantConfig &c, std::optional<std::string> disp,
                     const std::string &empresa) {
        return std::make_unique<ListenerFalso>(
            r, QStringLiteral("comanda %1 %2 %3")
                   .arg(QString::fromStdString(empresa), QString::fromStdString(disp.value_or("-")),
                        QString::fromStdString(c.nombreEmpresa)));
    };
    f.taller = [&r](const TenantConfig &, const std::string &empresa) {
        return std::make_unique<ListenerFalso>(r, "taller " + QString::fromStdString(empresa));
    };
    f.verifactuActivo = [&r](std::string) -> QCoro::Task<bool> { co_return r.verifactuActivo; };
    f.procesarPendientes = [&r](std::string) -> QCoro::Task<void> {
        ++r.procesos;
        co_return;
    };
    // The company comes by value, so the coroutine owns its text whatever the caller does with its
    // own.
    f.recuperar = [&r](std::string empresa) -> QCoro::Task<void> {
        r.recuperaciones << QString::fromStdString(empresa);
        co_return;
    };
    return f;
}

}  // namespace

class TestSesion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void empresaIdDerivada() {
        PreferenciasMemoria p;
        Sesion s(p);
        // Without an account the company id is an empty text, and the settings are already the
        // default ones.
        QCOMPARE(s.empresaId.value(), std::string());
        QCOMPARE(s.tenantConfig.value().nombreEmpresa, std::string("Mi negocio"));
        s.currentUser = cuentaSesion("e1");
        QCOMPARE(s.empresaId.value(), std::string("e1"));
        s.currentUser = std::nullopt;
        QCOMPARE(s.empresaId.value(), std::string());
    }

    void modoImpresoraPorEmpresaEInvalidable() {
        PreferenciasMemoria p;
        Sesion s(p);
        QCOMPARE(s.impresoraLocalModo.value(), std::nullopt);
        // The mode is stored before the sign-in, and "e1" then reads as "local". For a session
        // without a company the same preferences gave no mode.
        LocalConfigService(p, "e1").guardarModoRemota();
        s.currentUser = cuentaSesion("e1");
        QCOMPARE(s.impresoraLocalModo.value(), std::optional<std::string>("local"));
        // Writing straight to the preferences does not go through the session, which keeps the
        // value it has read until it is told to read again.
        p.escribir(QStringLiteral("lc_remota_modo_e1"), QStringLiteral("remoto"));
        QCOMPARE(s.impresoraLocalModo.value(),
                 std::optional<std::string>("local"));  // until read again
        s.invalidarImpresoraLocalModo();
        QCOMPARE(s.impresoraLocalModo.value(), std::optional<std::string>("remoto"));
        // A change of company reads the mode again without an invalidation. "e2" has no stored
        // mode, so the result is empty and not the "remoto" of "e1".
        s.currentUser = cuentaSesion("e2");
        QCOMPARE(s.impresoraLocalModo.value(), std::nullopt);
    }

    void restablecerConservaTemaYCaja() {
        PreferenciasMemoria p;
        Sesion s(p);
        s.currentUser = cuentaSesion("e1");
        s.usuarioActivo = cuentaSesion("e1");
        s.camareroComandero = cuentaSesion("e1");
        s.dispositivoActual = dispositivoSesion("d1");
        s.dispositivoCargado = true;
        TenantConfig c = TenantConfig::porDefecto();
        c.nombreEmpresa = "Bar";
        s.tenantConfig = c;
        // The theme and the till get values that differ from those of a reset, otherwise the last
        // two checks could not tell kept from cleared.
        s.themeMode = true;
        CajaState caja;
        caja.abierta = true;
        s.cajaState = caja;
        s.restablecer();
        QVERIFY(!s.currentUser.value() && !s.usuarioActivo.value() && !s.camareroComandero.value());
        QVERIFY(!s.dispositivoActual.value());
        QVERIFY(!s.dispositivoCargado.value());
        QCOMPARE(s.tenantConfig.value(), TenantConfig::porDefecto());
        QVERIFY(s.themeMode.value());
        QVERIFY(s.cajaState.value().abierta);
    }

    void cajaDesdeFila_data() {
        QTest::addColumn<QString>("fila");
        QTest::addColumn<bool>("abierta");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("tickets");
        QTest::addColumn<double>("efectivo");  // totalesPorMetodo["efectivo"], -1 when absent
        QTest::addColumn<bool>("conFecha");
        QTest::addColumn<QString>("metodos");  // the keys of totalesPorMetodo, in order
        QTest::newRow("completa")
            << "{\"abierta\":true,\"abierta_en\":\"2025-03-01T08:00:00Z\",\"efectivo_inicial\":100,"
               "\"total_ventas\":12.5,\"num_tickets\":3,\"totales_por_metodo\":{\"efectivo\":10,"
               "\"tarjeta\":null},"
               "\"tickets_por_metodo\":{\"efectivo\":2.9}}"
            << true << 12.5 << 3 << 10.0 << true << "efectivo,tarjeta";
        // The row's order, not the alphabet's: the closing printout follows it.
        QTest::newRow("orden de la fila")
            << "{\"abierta\":true,\"abierta_en\":\"2025-03-01T08:00:00Z\",\"efectivo_inicial\":100,"
               "\"total_ventas\":12.5,\"num_tickets\":3,\"totales_por_metodo\":{\"tarjeta\":0,"
               "\"efectivo\":10,\"bizum\":2.5},\"tickets_por_metodo\":{\"efectivo\":2}}"
            << true << 12.5 << 3 << 10.0 << true << "tarjeta,efectivo,bizum";
        // A null counts as false or zero, and the maps missing from the row are read as empty.
        QTest::newRow("nulos") << "{\"abierta\":null,\"total_ventas\":null,\"num_tickets\":null}"
                               << false << 0.0 << 0 << -1.0 << false << "";
        // A map that arrives as JSON text is not parsed a second time: it is read as empty. A date
        // that cannot be read leaves the opening time without a value, and the row is still
        // accepted.
        QTest::newRow("mapas como texto")
            << "{\"totales_por_metodo\":\"{\\\"efectivo\\\":5}\",\"abierta_en\":\"ayer\"}" << false
            << 0.0 << 0 << -1.0 << false << "";
    }
    void cajaDesdeFila() {
        QFETCH(QString, fila);
        QFETCH(bool, abierta);
        QFETCH(double, total);
        QFETCH(int, tickets);
        QFETCH(double, efectivo);
        QFETCH(bool, conFecha);
        QFETCH(QString, metodos);
        const CajaState c = CajaState::fromRow(Json::parse(fila.toStdString()));
        QStringList claves;
        for (const auto &[k, v] : c.totalesPorMetodo) claves << QString::fromStdString(k);
        QCOMPARE(claves.join(','), metodos);
        // The lists of pairs are searched in turn because they keep the row's order. The -1 for a
        // missing key sets it apart from a key whose amount is 0.
        auto de = [](const auto &mapa, const std::string &clave) {
            for (const auto &[k, v] : mapa)
                if (k == clave) return double(v);
            return -1.0;
        };
        QCOMPARE(c.abierta, abierta);
        QCOMPARE(c.totalVentas, total);
        QCOMPARE(c.numTickets, tickets);
        QCOMPARE(c.abiertaEn.has_value(), conFecha);
        // A negative amount in the table marks the rows whose map must be empty. For the others,
        // "tarjeta" must be present with 0, even where the row gives null, and 2.9 tickets are cut
        // to 2.
        if (efectivo < 0) {
            QVERIFY(c.totalesPorMetodo.empty());
        } else {
            QCOMPARE(de(c.totalesPorMetodo, "efectivo"), efectivo);
            QCOMPARE(de(c.totalesPorMetodo, "tarjeta"), 0.0);
            QCOMPARE(de(c.ticketsPorMetodo, "efectivo"), 2.0);
            QCOMPARE(c.efectivoInicial, 100.0);
        }
    }

    void listenersSoloEnEstacionDeImpresion_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("modoApp");
        QTest::addColumn<QStringList>("eventos");
        QTest::newRow("sin modo") << ""
                                  << "qxtaller" << QStringList{};
        QTest::newRow("remoto") << "remoto"
                                << "qxtaller" << QStringList{};
        QTest::newRow("local tpv") << "local"
                                   << "qxtpv" << QStringList{"iniciar comanda e1 d1 Bar"};
        QTest::newRow("local taller")
            << "local"
            << "qxtaller" << QStringList{"iniciar comanda e1 d1 Bar", "iniciar taller e1"};
    }
    void listenersSoloEnEstacionDeImpresion() {
        QFETCH(QString, modo);
        QFETCH(QString, modoApp);
        QFETCH(QStringList, eventos);
        PreferenciasMemoria p;
        // The row with an empty mode leaves the preference unwritten, so it covers a device on
        // which no mode was ever chosen.
        if (!modo.isEmpty()) p.escribir(QStringLiteral("lc_remota_modo_e1"), modo);
        Sesion s(p);
        Registro r;
        ServiciosFondo servicios(s, fabricas(r));
        s.currentUser = cuentaSesion("e1");
        s.dispositivoActual = dispositivoSesion("d1");
        TenantConfig c = TenantConfig::porDefecto();
        c.nombreEmpresa = "Bar";
        c.modoApp = modoApp.toStdString();
        s.tenantConfig = c;
        QCOMPARE(r.eventos, QStringList{});  // nothing before the home screen watches them
        servicios.observar();
        // The listeners start inside observar(): nothing runs the event loop between the call and
        // this comparison.
        QCOMPARE(r.eventos, eventos);
    }

    void cambiosReinicianListeners() {
        PreferenciasMemoria p;
        p.escribir(QStringLiteral("lc_remota_modo_e1"), QStringLiteral("local"));
        Sesion s(p);
        Registro r;
        ServiciosFondo servicios(s, fabricas(r));
        s.currentUser = cuentaSesion("e1");
        TenantConfig c = TenantConfig::porDefecto();
        c.nombreEmpresa = "Bar";
        s.tenantConfig = c;
        servicios.observar();
        QCOMPARE(r.eventos, QStringList{"iniciar comanda e1 - Bar"});
        r.eventos.clear();
        c.nombreEmpresa = "Bar Nuevo";
        s.tenantConfig = c;  // settings saved on a print station
        // The old listener stops before the new one starts, so two do not listen for the same
        // company at once. The device was never set, hence the "-".
        QCOMPARE(r.eventos,
                 (QStringList{"detener comanda e1 - Bar", "iniciar comanda e1 - Bar Nuevo"}));
        r.eventos.clear();
        p.escribir(QStringLiteral("lc_remota_modo_e1"), QStringLiteral("remoto"));
        // The preference alone starts or stops nothing; this call makes the session read it and
        // the services react.
        s.invalidarImpresoraLocalModo();
        QCOMPARE(r.eventos, QStringList{"detener comanda e1 - Bar Nuevo"});
        QVERIFY(!servicios.comanda());
        // Sign-out stops everything; nothing starts again until watched.
        p.escribir(QStringLiteral("lc_remota_modo_e1"), QStringLiteral("local"));
        // A listener runs again before the sign-out. The company's mode also stays "local", so the
        // later checks depend on the watching having ended and not on the mode.
        s.invalidarImpresoraLocalModo();
        r.eventos.clear();
        s.restablecer();
        QVERIFY(!servicios.observando());
        QVERIFY(!servicios.comanda());
        s.currentUser = cuentaSesion("e1");
        QVERIFY(!servicios.comanda());
    }

    void reintentosVerifactu() {
        PreferenciasMemoria p;
        Sesion s(p);
        Registro r;
        ServiciosFondo servicios(s, fabricas(r));
        // Watching before anybody signs in shows that the services react to the later changes of
        // account.
        servicios.observar();
        QVERIFY(!servicios.temporizadorVerifactu());  // no company
        s.currentUser = cuentaSesion("e1");
        QCOMPARE(r.procesos, 0);
        QVERIFY(!servicios.temporizadorVerifactu());  // setup inactive
        // The recovery of half-done work runs for every company signed in, with or
        // without VeriFactu.
        QCOMPARE(r.recuperaciones, QStringList{"e1"});
        r.verifactuActivo = true;
        s.currentUser = cuentaSesion("e2");
        QCOMPARE(r.procesos, 1);  // at once
        QCOMPARE(r.recuperaciones, (QStringList{"e1", "e2"}));
        QTimer *t = servicios.temporizadorVerifactu();
        QVERIFY(t && t->isActive());
        QCOMPARE(t->interval(), 3600 * 1000);
        // Raises the timer's signal by hand, so the hourly retry (3600 × 1000 ms) is tried without
        // waiting for it.
        QMetaObject::invokeMethod(t, "timeout");
        QCOMPARE(r.procesos, 2);
        s.currentUser = std::nullopt;
        QVERIFY(!servicios.temporizadorVerifactu());
    }
};

QTEST_GUILESS_MAIN(TestSesion)
#include "test_sesion.moc"
