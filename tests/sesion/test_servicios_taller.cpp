// The workshop print station among the session's background services, with the
// program's own factories: it runs on a station device of a workshop company, its notices
// reach the services, and leaving the workshop mode stops it and clears them. (The
// tickets are laid out, so this program has a GUI application.)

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

}  // namespace

class TestServiciosTaller : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In workshop mode the program's own workshop listener runs on the station: a new
    // repair that cannot print (no printer installed, nobody for a dialog) reaches the
    // services' notices; leaving the workshop mode stops it and clears them.
    void fabricasDelProgramaTaller() {
        SqliteBackend b(qxtest::opcionesEnMemoria());
        const EmpresaCreada e = crearEmpresa(b, "eva@taller.es", "secreto123", "Taller Eva");
        PreferenciasMemoria p;
        p.escribir(QStringLiteral("lc_remota_modo_") + QString::fromStdString(e.empresaId),
                   QStringLiteral("local"));
        Sesion s(p);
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
};

QTEST_MAIN(TestServiciosTaller)
#include "test_servicios_taller.moc"
