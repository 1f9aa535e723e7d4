// The program's own background services under the session's scheduler: the VeriFactu
// retry follows the company's setup as the backend holds it, and the kitchen and
// workshop print stations run on a station device, their notices reach the services,
// and leaving the station or workshop mode stops them and clears them. (The tickets are
// laid out, so this program has a GUI application.)

#include "app/fabricas_programa.h"
#include "core/util/uuid.h"
#include "sesion/servicios_fondo.h"
#include "sesion/sesion.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/repositories/taller_repository.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

using namespace qx;

namespace {

QXUser cuentaServiciosTaller(const std::string &empresa) {
    QXUser u;
    u.id = "u-" + empresa;
    u.empresaId = empresa;
    return u;
}

// A company whose device is a print station ("local" printer mode) and its session.
struct EstacionServicios {
    SqliteBackend b{qxtest::opcionesEnMemoria()};
    EmpresaCreada e;
    PreferenciasMemoria p;
    std::unique_ptr<Sesion> s;

    EstacionServicios(const std::string &correo, const std::string &nombre)
        : e(crearEmpresa(b, correo, "secreto123", nombre)) {
        p.escribir(clave(), QStringLiteral("local"));
        s = std::make_unique<Sesion>(p);
    }
    QString clave() const {
        return QStringLiteral("lc_remota_modo_") + QString::fromStdString(e.empresaId);
    }
};

}  // namespace

class TestServiciosTaller : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In workshop mode the program's own workshop listener runs on the station: a new
    // repair that cannot print (no printer installed, nobody for a dialog) reaches the
    // services' notices; leaving the workshop mode stops it and clears them.
    void fabricasDelProgramaTaller() {
        EstacionServicios est("eva@taller.es", "Taller Eva");
        SqliteBackend &b = est.b;
        const EmpresaCreada &e = est.e;
        Sesion &s = *est.s;
        auto impresion = std::make_shared<EntornoImpresion>();
        impresion->impresoras = std::make_shared<qxtest::impresion::ImpresorasGrabadas>();
        ServiciosFondo servicios(s, fabricasDelPrograma(b, {}, nullptr, impresion));
        TenantConfig c;
        c.modoApp = "qxtaller";
        c.impresoraComandaTipo = "termica";
        s.tenantConfig = c;
        s.currentUser = cuentaServiciosTaller(e.empresaId);
        servicios.observar();
        QTRY_VERIFY(servicios.taller());
        QTest::qWait(300);
        BorradorReparacion r;
        r.id = nuevoUuid();
        r.clienteId = nuevoUuid();
        r.clienteNombre = "Ana";
        r.dispositivoTipo = "Móvil";
        const Reparacion hecha =
            qxtest::esperar(TallerRepository(b, e.empresaId).crearReparacion(r));
        QTRY_COMPARE(servicios.avisosTaller.value(),
                     QStringList({"Ticket de taller sin imprimir: " +
                                  QString::fromStdString(*hecha.numeroReparacion)}));
        c.modoApp = "qxtpv";
        s.tenantConfig = c;
        QTRY_VERIFY(!servicios.taller());
        QVERIFY(servicios.avisosTaller.value().isEmpty());
    }

    // The program's own factories: the retry follows the company's VeriFactu setup as
    // the backend holds it.
    void fabricasDelProgramaSiguenLaConfiguracion_data() {
        QTest::addColumn<int>("configuracion");  // -1: no row; 0: inactive; 1: active
        QTest::addColumn<bool>("temporizador");
        QTest::newRow("sin configuración") << -1 << false;
        QTest::newRow("inactiva") << 0 << false;
        QTest::newRow("activa") << 1 << true;
    }
    void fabricasDelProgramaSiguenLaConfiguracion() {
        QFETCH(int, configuracion);
        QFETCH(bool, temporizador);
        SqliteBackend b(qxtest::opcionesEnMemoria());
        const EmpresaCreada e = crearEmpresa(b, "ana@bar.es", "secreto123", "Bar Ana");
        const EmpresaCreada otra = crearEmpresa(b, "luis@otro.es", "secreto123", "Otro");
        if (configuracion >= 0)
            b.insertar("verifactu_sif_config",
                       Json{{"empresa_id", e.empresaId}, {"verifactu_activo", configuracion == 1}},
                       false);
        // Another company's active setup does not count.
        b.insertar("verifactu_sif_config",
                   Json{{"empresa_id", otra.empresaId}, {"verifactu_activo", true}}, false);
        PreferenciasMemoria p;
        Sesion s(p);
        ServiciosFondo servicios(s, fabricasDelPrograma(b));
        s.currentUser = cuentaServiciosTaller(e.empresaId);
        servicios.observar();
        QTest::qWait(50);
        QCOMPARE(servicios.temporizadorVerifactu() != nullptr, temporizador);
    }

    // On a print-station device the program's own kitchen listener runs; with the
    // default kitchen printer (type "pdf") it takes no job and its notice reaches the
    // services; leaving the station mode stops it and clears the notice.
    void fabricasDelProgramaEstacion() {
        EstacionServicios est("ana@bar.es", "Bar Ana");
        Sesion &s = *est.s;
        ServiciosFondo servicios(s, fabricasDelPrograma(est.b));
        s.currentUser = cuentaServiciosTaller(est.e.empresaId);
        servicios.observar();
        QTRY_VERIFY(servicios.comanda());
        QCOMPARE(servicios.avisosComanda.value().size(), 1);
        QVERIFY(servicios.avisosComanda.value()[0].contains("PDF"));
        est.p.quitar(est.clave());
        s.invalidarImpresoraLocalModo();
        QTRY_VERIFY(!servicios.comanda());
        QVERIFY(servicios.avisosComanda.value().isEmpty());
    }
};

QTEST_MAIN(TestServiciosTaller)
#include "test_servicios_taller.moc"
