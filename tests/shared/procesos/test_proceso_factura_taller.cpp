// Charging a workshop record: the amounts of a VAT-inclusive budget or of a net base at
// each rate (the invoice keeps the rate and totals the budget), and the invoice made
// once per record whatever fails: an answer lost after the invoice exists, the link's
// answer lost, another device that invoiced it first, an invoice refused.

#include "shared/procesos/proceso_factura_taller.h"
#include "shared/procesos/proceso_recuperacion.h"

#include "core/util/dinero.h"
#include "shared/models/desglose_iva.h"
#include "shared/repositories/banco.h"
#include "support/reloj_instalado.h"

#include <QTest>

using namespace qx;
using qxtest::esperar;

namespace {

// A repair of the company, without invoice.
std::string reparacionFacturaTaller(qxtest::Banco &b) {
    const std::string id = nuevoUuid();
    esperar(b.backend.insert("reparaciones", Json{{"id", id},
                                                  {"empresa_id", b.empresa},
                                                  {"cliente_nombre", "Lucía"},
                                                  {"dispositivo_tipo", "Móvil"},
                                                  {"numero_reparacion", "R-0001"},
                                                  {"estado", "pendienteEntrega"}}));
    return id;
}

ProcesoFacturaTaller::Registro registroFacturaTaller(const std::string &id) {
    return {true, id, "R-0001", "Reparación R-0001 — Zentra K2"};
}

ProcesoFacturaTaller procesoFacturaTaller(qxtest::Banco &b, const std::string &id) {
    return ProcesoFacturaTaller(TallerRepository(b.backend, b.empresa),
                                DocumentoRepository(b.backend, b.empresa),
                                registroFacturaTaller(id));
}

Cliente clienteFacturaTaller() {
    return ProcesoFacturaTaller::clienteEfectivo(std::nullopt, std::nullopt, "  Lucía  ");
}

}  // namespace

class TestProcesoFacturaTaller : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void init() { reloj_ = std::make_unique<qxtest::RelojInstalado>(); }
    void cleanup() { reloj_.reset(); }

    // The invoice's base, VAT and total and the counter line's price, from a budget (VAT
    // included) or from a net amount, at each rate.
    void importes_data() {
        QTest::addColumn<double>("importe");
        QTest::addColumn<bool>("ivaIncluido");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("cuota");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("precioTpv");
        QTest::addColumn<bool>("exacto");
        QTest::newRow("presupuesto 121 al 21")
            << 121.0 << true << 21.0 << 100.0 << 21.0 << 121.0 << 121.0 << true;
        QTest::newRow("presupuesto 45,50 al 21")
            << 45.5 << true << 21.0 << 37.6 << 7.9 << 45.5 << 45.5 << true;
        QTest::newRow("presupuesto 100 al 10")
            << 100.0 << true << 10.0 << 90.91 << 9.09 << 100.0 << 100.0 << true;
        QTest::newRow("presupuesto 59,99 al 4")
            << 59.99 << true << 4.0 << 57.68 << 2.31 << 59.99 << 59.99 << true;
        QTest::newRow("presupuesto al 0")
            << 80.0 << true << 0.0 << 80.0 << 0.0 << 80.0 << 80.0 << true;
        QTest::newRow("presupuesto 1234,56 al 21")
            << 1234.56 << true << 21.0 << 1020.3 << 214.26 << 1234.56 << 1234.56 << true;
        // No net base in cents totals 10,00 at 21 % (8,26 gives 9,99; 8,27 gives 10,01):
        // the invoice carries the budget's own breakdown, as a ticket's, and totals 10,00.
        QTest::newRow("presupuesto 10 sin base neta que lo dé")
            << 10.0 << true << 21.0 << 8.26 << 1.74 << 10.0 << 10.0 << true;
        QTest::newRow("presupuesto 5 al 10")
            << 5.0 << true << 10.0 << 4.55 << 0.45 << 5.0 << 5.0 << true;
        QTest::newRow("neto 100 al 21")
            << 100.0 << false << 21.0 << 100.0 << 21.0 << 121.0 << 121.0 << true;
        QTest::newRow("neto 33,33 al 21")
            << 33.33 << false << 21.0 << 33.33 << 7.0 << 40.33 << 40.33 << true;
        QTest::newRow("neto al 0") << 50.0 << false << 0.0 << 50.0 << 0.0 << 50.0 << 50.0 << true;
    }
    void importes() {
        QFETCH(double, importe);
        QFETCH(bool, ivaIncluido);
        QFETCH(double, iva);
        QFETCH(double, base);
        QFETCH(double, cuota);
        QFETCH(double, total);
        QFETCH(double, precioTpv);
        QFETCH(bool, exacto);
        const ImportesCobroTaller i = ProcesoFacturaTaller::importes(importe, ivaIncluido, iva);
        QCOMPARE(i.base, base);
        QCOMPARE(i.cuota, cuota);
        QCOMPARE(i.total, total);
        QCOMPARE(i.precioTpv, precioTpv);
        QCOMPARE(i.exacto, exacto);
        // The invoice line, as the document's breakdown reads it, gives the same totals
        // at the chosen rate; the counter line carries the price with VAT and the rate.
        const auto r = registroFacturaTaller("x");
        const LineaDocumento l = ProcesoFacturaTaller::lineaFactura(r, i, iva);
        QCOMPARE(l.iva, iva);
        QCOMPARE(l.productoId, std::string("taller-x"));
        const DesgloseIva d = DesgloseIva::deDocumento({l});
        QCOMPARE(d.total, total);
        QCOMPARE(d.cuota, cuota);
        const LineaTPV t = ProcesoFacturaTaller::lineaTpv(r, i, iva);
        QCOMPARE(t.precio, precioTpv);
        QCOMPARE(t.iva, iva);
        QCOMPARE(t.cantidad, 1.0);
        QVERIFY(t.precioEditable);
    }

    // A budget invoiced: one invoice at 21 % totalling the budget, linked to the record;
    // also 10 €, which no net price in cents reaches: the stored invoice carries the
    // budget's breakdown.
    void facturaEnlazada_data() {
        QTest::addColumn<double>("presupuesto");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("cuota");
        QTest::newRow("121") << 121.0 << 100.0 << 21.0;
        QTest::newRow("10, sin base neta que lo dé") << 10.0 << 8.26 << 1.74;
        QTest::newRow("45,50") << 45.5 << 37.6 << 7.9;
    }
    void facturaEnlazada() {
        QFETCH(double, presupuesto);
        QFETCH(double, base);
        QFETCH(double, cuota);
        qxtest::Banco b;
        const std::string id = reparacionFacturaTaller(b);
        ProcesoFacturaTaller p = procesoFacturaTaller(b, id);
        const ImportesCobroTaller i = ProcesoFacturaTaller::importes(presupuesto, true, 21);
        const Documento d = esperar(p.facturar(
            clienteFacturaTaller(),
            ProcesoFacturaTaller::lineaFactura(registroFacturaTaller(id), i, 21), std::nullopt));
        QCOMPARE(d.total, presupuesto);
        QCOMPARE(d.totalIva, cuota);
        QCOMPARE(d.clienteId, std::string());
        QCOMPARE(d.clienteNombre, std::string("Lucía"));
        QCOMPARE(d.observaciones.value_or(""), std::string("Generada desde reparación R-0001"));
        QCOMPARE(b.filas("documentos").size(), 1u);
        QCOMPARE(b.filas("reparaciones")[0]["factura_id"].get<std::string>(), d.id);
        const Json fila = b.filas("documentos").at(0);
        QCOMPARE(fila["total"].get<double>(), presupuesto);
        QCOMPARE(fila["subtotal"].get<double>(), base);
        QCOMPARE(DesgloseIva::deDocumento(Documento::fromRow(fila).lineas).total, presupuesto);

        // Its corrective invoice gives the budget back: base, VAT at 21 % and total are
        // the negatives of the invoice's, stored and as its lines' breakdown reads them.
        DocumentoRepository documentos(b.backend, b.empresa);
        const Documento r = esperar(documentos.crearRectificativa(Documento::fromRow(fila)));
        for (const Documento &x : {r, Documento::fromRow(b.fila("documentos", r.id))}) {
            QCOMPARE(redondear2(x.subtotal), -base);
            QCOMPARE(redondear2(x.totalIva), -cuota);
            QCOMPARE(redondear2(x.total), -presupuesto);
            const std::vector<GrupoDesgloseIva> grupos =
                DesgloseIva::deDocumento(x.lineas).porTipoAscendente();
            QCOMPARE(grupos.size(), size_t(1));
            QCOMPARE(grupos[0].tipo, 21.0);
            QCOMPARE(redondear2(grupos[0].base), -base);
            QCOMPARE(redondear2(grupos[0].cuota), -cuota);
        }
    }

    // Faults after the invoice was written, or in the link: one invoice, linked, also
    // after retrying with the same process.
    void fallosUnaFactura_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("fallos");
        QTest::addColumn<int>("perdidas");
        QTest::addColumn<bool>("reintento");
        QTest::newRow("respuesta de la factura perdida") << "documentos" << 0 << 1 << false;
        // Every try of the invoice lands and loses its answer: the creation gives up,
        // the invoice is there, and the record keeps its link.
        QTest::newRow("todas las respuestas de la factura perdidas")
            << "documentos" << 0 << 50 << false;
        QTest::newRow("respuesta del enlace perdida") << "reparaciones" << 0 << 1 << false;
        QTest::newRow("enlace caído y reintento") << "reparaciones" << 1 << 0 << true;
        QTest::newRow("factura caída y reintento") << "documentos" << 5 << 0 << true;
    }
    void fallosUnaFactura() {
        QFETCH(QString, clave);
        QFETCH(int, fallos);
        QFETCH(int, perdidas);
        QFETCH(bool, reintento);
        qxtest::Banco b;
        const std::string id = reparacionFacturaTaller(b);
        ProcesoFacturaTaller p = procesoFacturaTaller(b, id);
        const LineaDocumento l = ProcesoFacturaTaller::lineaFactura(
            registroFacturaTaller(id), ProcesoFacturaTaller::importes(50, true, 21), 21);
        if (fallos) b.backend.fallos().fallarSiguientes(clave.toStdString(), fallos);
        if (perdidas)
            b.backend.fallos().perderRespuestaTrasConfirmar(clave.toStdString(), perdidas);
        bool fallo = false;
        try {
            esperar(p.facturar(clienteFacturaTaller(), l, std::nullopt));
        } catch (const std::exception &) {
            fallo = true;
        }
        QCOMPARE(fallo, reintento);
        if (reintento) {
            // The failed try left no invoice; the record is free or still held for this
            // process's invoice (when the invoice's fate could not be read).
            QCOMPARE(b.filas("documentos").size(), 0u);
            const Json enlace = b.filas("reparaciones")[0]["factura_id"];
            QVERIFY(enlace.is_null() || enlace == Json(p.facturaId()));
            b.backend.fallos().limpiar();
            esperar(p.facturar(clienteFacturaTaller(), l, std::nullopt));
        }
        const Json docs = b.filas("documentos");
        QCOMPARE(docs.size(), 1u);
        QCOMPARE(docs[0]["id"].get<std::string>(), p.facturaId());
        QCOMPARE(b.filas("reparaciones")[0]["factura_id"].get<std::string>(), p.facturaId());
        QCOMPARE(Documento::fromRow(docs[0]).total, 50.0);
    }

    // The invoice's one "facturar_taller" line in the operation log: written with the
    // invoice, or, when it was lost (its write failed, or landed with its answer lost),
    // by the recovery pass at sign-in; never a second one, also when the invoicing is
    // retried and the pass runs twice.
    void lineaDelRegistro_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("fallos");
        QTest::addColumn<int>("perdidas");
        QTest::newRow("sin fallos") << "" << 0 << 0;
        QTest::newRow("línea caída") << "operaciones_log" << 1 << 0;
        QTest::newRow("respuesta de la línea perdida") << "operaciones_log" << 0 << 1;
        QTest::newRow("respuesta de la factura perdida") << "documentos" << 0 << 1;
        QTest::newRow("factura caída y reintento") << "documentos" << 5 << 0;
    }
    void lineaDelRegistro() {
        QFETCH(QString, clave);
        QFETCH(int, fallos);
        QFETCH(int, perdidas);
        qxtest::Banco b;
        const std::string id = reparacionFacturaTaller(b);
        ProcesoFacturaTaller p = procesoFacturaTaller(b, id);
        const LineaDocumento l = ProcesoFacturaTaller::lineaFactura(
            registroFacturaTaller(id), ProcesoFacturaTaller::importes(35, true, 21), 21);
        if (fallos) b.backend.fallos().fallarSiguientes(clave.toStdString(), fallos);
        if (perdidas)
            b.backend.fallos().perderRespuestaTrasConfirmar(clave.toStdString(), perdidas);
        try {
            esperar(p.facturar(clienteFacturaTaller(), l, std::nullopt));
        } catch (const std::exception &) {
            b.backend.fallos().limpiar();
            esperar(p.facturar(clienteFacturaTaller(), l, std::nullopt));
        }
        b.backend.fallos().limpiar();
        for (int pasada = 0; pasada < 2; ++pasada)
            esperar(ProcesoRecuperacion::pasada(&b.backend, b.empresa));
        const Json ls = b.backend.seleccionar(Query("operaciones_log")
                                                  .eq("empresa_id", b.empresa)
                                                  .eq("operacion", "facturar_taller"));
        QCOMPARE(ls.size(), 1u);
        QCOMPARE(ls[0]["registro_id"].get<std::string>(), p.facturaId());
        QCOMPARE(ls[0]["datos_extra"]["reparacion_id"].get<std::string>(), id);
        QCOMPARE(ls[0]["datos_extra"]["total"].get<double>(), 35.0);
    }

    // Two devices charging the same record: the second finds it invoiced and makes
    // nothing.
    void otroEquipoYaFacturo() {
        qxtest::Banco b;
        const std::string id = reparacionFacturaTaller(b);
        ProcesoFacturaTaller uno = procesoFacturaTaller(b, id);
        ProcesoFacturaTaller dos = procesoFacturaTaller(b, id);
        const LineaDocumento l = ProcesoFacturaTaller::lineaFactura(
            registroFacturaTaller(id), ProcesoFacturaTaller::importes(20, false, 21), 21);
        esperar(uno.facturar(clienteFacturaTaller(), l, std::nullopt));
        try {
            esperar(dos.facturar(clienteFacturaTaller(), l, std::nullopt));
            QFAIL("facturado dos veces");
        } catch (const ErrorTaller &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("Este registro ya está facturado"));
        }
        QCOMPARE(b.filas("documentos").size(), 1u);
        QCOMPARE(b.filas("reparaciones")[0]["factura_id"].get<std::string>(), uno.facturaId());
    }

    // A link whose invoice never came to exist (the program stopped in between) is
    // given back; a link to an existing invoice stays.
    void recuperarEnlace() {
        qxtest::Banco b;
        const std::string id = reparacionFacturaTaller(b);
        TallerRepository taller(b.backend, b.empresa);
        DocumentoRepository docs(b.backend, b.empresa);
        const std::string huerfana = nuevoUuid();
        QVERIFY(esperar(taller.reclamarFactura(true, id, huerfana)));
        QVERIFY(!esperar(ProcesoFacturaTaller::recuperar(taller, docs, true, id, huerfana)));
        QVERIFY(b.filas("reparaciones")[0]["factura_id"].is_null());
        ProcesoFacturaTaller p = procesoFacturaTaller(b, id);
        esperar(p.facturar(
            clienteFacturaTaller(),
            ProcesoFacturaTaller::lineaFactura(registroFacturaTaller(id),
                                               ProcesoFacturaTaller::importes(10, false, 21), 21),
            std::nullopt));
        QVERIFY(esperar(ProcesoFacturaTaller::recuperar(taller, docs, true, id, p.facturaId())));
        QCOMPARE(b.filas("reparaciones")[0]["factura_id"].get<std::string>(), p.facturaId());
    }

    // The pass at sign-in: of the company's records linked to an invoice, those whose
    // invoice does not exist are set free (repairs and orders); an invoiced record, a
    // record without link and another company's record stay as they are. A second pass
    // does nothing.
    void pasadaRecuperacion() {
        qxtest::Banco b;
        TallerRepository taller(b.backend, b.empresa);
        DocumentoRepository docs(b.backend, b.empresa);
        const std::string huerfana = reparacionFacturaTaller(b);
        QVERIFY(esperar(taller.reclamarFactura(true, huerfana, nuevoUuid())));
        const std::string facturada = reparacionFacturaTaller(b);
        ProcesoFacturaTaller p = procesoFacturaTaller(b, facturada);
        esperar(p.facturar(
            clienteFacturaTaller(),
            ProcesoFacturaTaller::lineaFactura(registroFacturaTaller(facturada),
                                               ProcesoFacturaTaller::importes(30, false, 21), 21),
            std::nullopt));
        const std::string libre = reparacionFacturaTaller(b);
        const std::string pedido = nuevoUuid();
        esperar(b.backend.insert("pedidos_citas", Json{{"id", pedido},
                                                       {"empresa_id", b.empresa},
                                                       {"cliente_nombre", "Bar Central"},
                                                       {"descripcion", "Funda"},
                                                       {"estado", "recibido"},
                                                       {"factura_id", nuevoUuid()}}));
        const std::string otraEmpresa = nuevoUuid();
        esperar(b.backend.insert("empresas", Json{{"id", otraEmpresa}, {"nombre", "Otra"}}));
        const std::string ajena = nuevoUuid(), facturaAjena = nuevoUuid();
        esperar(b.backend.insert("reparaciones", Json{{"id", ajena},
                                                      {"empresa_id", otraEmpresa},
                                                      {"cliente_nombre", "Ajeno"},
                                                      {"factura_id", facturaAjena}}));

        auto enlace = [&](const char *tabla, const std::string &id) {
            const Json filas = esperar(b.backend.select(Query(tabla).eq("id", id)));
            return filas.at(0)["factura_id"];
        };
        for (int pasada = 0; pasada < 2; ++pasada) {
            QCOMPARE(esperar(ProcesoFacturaTaller::recuperarPendientes(taller, docs)),
                     pasada == 0 ? 2 : 0);
            QVERIFY(enlace("reparaciones", huerfana).is_null());
            QCOMPARE(enlace("reparaciones", facturada), Json(p.facturaId()));
            QVERIFY(enlace("reparaciones", libre).is_null());
            QVERIFY(enlace("pedidos_citas", pedido).is_null());
            QCOMPARE(enlace("reparaciones", ajena), Json(facturaAjena));
            QCOMPARE(b.filas("documentos").size(), 1u);
        }
    }
};

QTEST_MAIN(TestProcesoFacturaTaller)
#include "test_proceso_factura_taller.moc"
