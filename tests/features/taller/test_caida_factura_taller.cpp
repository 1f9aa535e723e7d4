// A workshop invoicing cut short by a crash, settled when the company is signed in again:
// the program stops before the invoice is stored or right after it, a new QuexalApp
// opens the same database file with the program's own background services, and signing
// in runs the recovery pass. Each record ends with one invoice linked or free with
// none, and each invoice with its one line in the operation log; a second pass changes
// nothing.

#include "app/fabricas_programa.h"
#include "app/quexal_app.h"
#include "core/util/uuid.h"
#include "shared/procesos/proceso_factura_taller.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_que_cae.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QFloat16>
#include <QTest>

using namespace qx;
using qxtest::esperar;

namespace {

std::string reparacionCaidaTaller(SqliteBackend &b, const std::string &empresa) {
    const std::string id = nuevoUuid();
    esperar(b.insert("reparaciones", Json{{"id", id},
                                          {"empresa_id", empresa},
                                          {"cliente_nombre", "Lucía Gómez"},
                                          {"dispositivo_tipo", "Móvil"},
                                          {"numero_reparacion", "R-0001"},
                                          {"estado", "pendienteEntrega"}}));
    return id;
}

Json filasCaidaTaller(SqliteBackend &b, const char *tabla, const std::string &empresa) {
    return esperar(b.select(Query(tabla).eq("empresa_id", empresa)));
}

}  // namespace

class TestCaidaFacturaTaller : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void caidaYNuevoArranque_data() {
        QTest::addColumn<QString>("caida");
        QTest::addColumn<bool>("facturaGuardada");
        // The invoice never stored: the link it claimed is given back.
        QTest::newRow("antes de guardar la factura") << "antes" << false;
        // Stopped right after the invoice's row landed: it keeps its link.
        QTest::newRow("tras guardar la factura") << "despues" << true;
    }
    void caidaYNuevoArranque() {
        QFETCH(QString, caida);
        QFETCH(bool, facturaGuardada);
        SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = (qxtest::carpetaTemporal() + "/caida_taller.db").toStdString();
        std::string empresaId, reparacion, facturaId;
        EmpresaCreada empresa;
        {
            // The device that stops half-way.
            qxtest::BackendQueCae b(o);
            empresa = crearEmpresa(b, "eva@taller.es", "secreto123", "Taller Eva");
            empresaId = empresa.empresaId;
            esperar(b.update(Query("config").eq("empresa_id", empresaId),
                             Json{{"modo_app", "qxtaller"}}));
            reparacion = reparacionCaidaTaller(b, empresaId);
            // An order another run left linked to an invoice never stored: the pass
            // gives it back in both cases (and shows that the pass ran).
            esperar(b.insert("pedidos_citas", Json{{"id", nuevoUuid()},
                                                   {"empresa_id", empresaId},
                                                   {"cliente_nombre", "Bar Central"},
                                                   {"descripcion", "Funda"},
                                                   {"estado", "recibido"},
                                                   {"factura_id", nuevoUuid()}}));
            if (caida == "antes")
                b.fallos().fallarSiguientes("documentos", 100);
            else
                b.caerTras("documentos");
            ProcesoFacturaTaller p(TallerRepository(b, empresaId),
                                   DocumentoRepository(b, empresaId),
                                   {true, reparacion, "R-0001", "Reparación R-0001"});
            facturaId = p.facturaId();
            const LineaDocumento l = ProcesoFacturaTaller::lineaFactura(
                {true, reparacion, "R-0001", "Reparación R-0001"},
                ProcesoFacturaTaller::importes(121, true, 21), 21);
            try {
                esperar(p.facturar(ProcesoFacturaTaller::clienteEfectivo(std::nullopt, std::nullopt,
                                                                         "Lucía Gómez"),
                                   l, std::nullopt));
                QFAIL("la factura no debía terminar");
            } catch (const std::exception &) {
            }
        }
        // The state the stop left: the record holds the invoice's id either way.
        qxtest::EntornoPantalla::Opciones op = qxtest::EntornoPantalla::conBackend(o);
        SqliteBackend &b = *op.backend;
        QCOMPARE(filasCaidaTaller(b, "reparaciones", empresaId)[0]["factura_id"], Json(facturaId));
        QCOMPARE(filasCaidaTaller(b, "documentos", empresaId).size(), facturaGuardada ? 1u : 0u);

        // The program as main composes it, signed in as the company's administrator on the
        // home screen (which starts the background services and their recovery pass).
        op.email = "eva@taller.es";
        op.empresa = empresa;
        op.servicios = fabricasDelPrograma(b);
        qxtest::EntornoPantalla e(std::move(op));
        e.entrarAdministrador();
        e.mostrar(1100, 700);
        e.app->router().go(QString(qx::rutas::kInicio));
        const Json esperado = facturaGuardada ? Json(facturaId) : Json(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(
            filasCaidaTaller(b, "pedidos_citas", empresaId)[0]["factura_id"].is_null(), 10000);
        const Json docs = filasCaidaTaller(b, "documentos", empresaId);
        QCOMPARE(docs.size(), facturaGuardada ? 1u : 0u);
        if (facturaGuardada) {
            QCOMPARE(docs[0]["id"], Json(facturaId));
            QCOMPARE(Documento::fromRow(docs[0]).total, 121.0);
        }
        QCOMPARE(filasCaidaTaller(b, "reparaciones", empresaId)[0]["factura_id"], esperado);
        // The stored invoice has its one line in the operation log, written by the pass.
        auto lineas = [&] {
            return b.seleccionar(Query("operaciones_log", "registro_id")
                                     .eq("empresa_id", empresaId)
                                     .eq("operacion", "facturar_taller"));
        };
        QTRY_COMPARE_WITH_TIMEOUT(lineas().size(), facturaGuardada ? 1u : 0u, 10000);

        // A second pass finds nothing to do.
        QCOMPARE(esperar(ProcesoFacturaTaller::recuperarPendientes(
                     TallerRepository(b, empresaId), DocumentoRepository(b, empresaId))),
                 0);
        QCOMPARE(filasCaidaTaller(b, "reparaciones", empresaId)[0]["factura_id"], esperado);
        QCOMPARE(filasCaidaTaller(b, "documentos", empresaId).size(), facturaGuardada ? 1u : 0u);
        QCOMPARE(lineas().size(), facturaGuardada ? 1u : 0u);

        // A record set free is invoiced again once.
        std::string facturaFinal = facturaId;
        if (!facturaGuardada) {
            ProcesoFacturaTaller p(TallerRepository(b, empresaId),
                                   DocumentoRepository(b, empresaId),
                                   {true, reparacion, "R-0001", "Reparación R-0001"});
            const Documento d = esperar(p.facturar(
                ProcesoFacturaTaller::clienteEfectivo(std::nullopt, std::nullopt, "Lucía Gómez"),
                ProcesoFacturaTaller::lineaFactura(
                    {true, reparacion, "R-0001", "Reparación R-0001"},
                    ProcesoFacturaTaller::importes(121, true, 21), 21),
                std::nullopt));
            QCOMPARE(filasCaidaTaller(b, "documentos", empresaId).size(), 1u);
            QCOMPARE(filasCaidaTaller(b, "reparaciones", empresaId)[0]["factura_id"], Json(d.id));
            facturaFinal = d.id;
        }
        QCOMPARE(lineas().size(), 1u);
        QCOMPARE(lineas()[0]["registro_id"], Json(facturaFinal));
    }
};

QTEST_MAIN(TestCaidaFacturaTaller)
#include "sesion/router/rutas.h"
#include "test_caida_factura_taller.moc"
