// The read side of sales and its actions on a ticket: the conversion into an invoice
// interrupted after each of its steps and tried again, two rectifications of one ticket
// at once from two devices, the sheet's re-read of the ticket, the invoice lines, and
// the closings history with a malformed row and a failed read. The invoice of a ticket
// carries the ticket's VAT breakdown, checked over 100,000 random tickets.

#include "core/platform/clock.h"
#include "core/util/dinero.h"
#include "shared/models/caja_state.h"
#include "shared/models/desglose_iva.h"
#include "shared/models/documento.h"
#include "shared/repositories/documento_repository.h"
#include "shared/repositories/historial_cierres_repository.h"
#include "shared/repositories/historial_tickets_repository.h"
#include "shared/services/verifactu/verifactu_xml_builder.h"

#include "banco.h"
#include "shared/repositories/ticket_repository.h"
#include "support/reloj_instalado.h"
#include "support/soporte.h"

#include <QDir>
#include <QTest>
#include <QXmlStreamReader>

#include <random>

using qx::HistorialTicketsRepository;
using qx::Json;
using qx::LineaTicket;
using qx::Ticket;
using qx::TicketRepository;
using qxtest::Banco;
using qxtest::esperar;
using Paso = HistorialTicketsRepository::Paso;

Q_DECLARE_METATYPE(HistorialTicketsRepository::Paso)

namespace {

LineaTicket lineaHistorialTicketsRepository(std::string producto, double precio, double cantidad,
                                            double iva = 21) {
    LineaTicket l;
    l.productoId = std::move(producto);
    l.nombre = "Café";
    l.precio = precio;
    l.cantidad = cantidad;
    l.iva = iva;
    return l;
}

Ticket vender(qx::Backend &b, const std::string &empresa, std::vector<LineaTicket> lineas,
              double total) {
    TicketRepository repo(b, empresa);
    TicketRepository::Venta v;
    v.lineas = std::move(lineas);
    v.total = total;
    v.metodoPago = "tarjeta";
    return esperar(repo.crearTicket(std::move(v)));
}

qx::Cliente clienteHistorialTicketsRepository(Banco &b) {
    qx::Cliente c;
    c.id = qx::nuevoUuid();
    c.nombre = "Talleres Ruiz";
    c.nif = "B12345674";
    esperar(b.backend.insert(
        "clientes",
        Json{{"id", c.id}, {"empresa_id", b.empresa}, {"nombre", c.nombre}, {"nif", *c.nif}}));
    return c;
}

// Rows of `tabla` of the company whose `columna` equals `valor`.
size_t cuantas(Banco &b, const std::string &tabla, const std::string &columna, const Json &valor) {
    size_t n = 0;
    for (const Json &f : b.filas(tabla))
        if (f.value(columna, Json()) == valor) ++n;
    return n;
}

// Runs `intento` with the answers of the first `perdidas` writes on `clave` lost (the
// writes land); a failure is what the sheet shows before it offers the action again.
template <typename F>
void conRespuestasPerdidas(Banco &b, const QString &clave, int perdidas, F intento) {
    b.backend.fallos().perderRespuestaTrasConfirmar(clave.toStdString(), perdidas);
    try {
        intento();
    } catch (const std::exception &) {
    }
    b.backend.fallos().limpiar();
}

// The registration XML of an invoice with these lines, as the repository would stamp it:
// its fingerprinted amounts are those of its breakdown. Empty when the builder refuses it.
QString xmlFactura(const std::vector<qx::LineaDocumento> &lineas) {
    const qx::Documento::Totales t = qx::Documento::calcularTotales(lineas);
    qx::Documento d;
    d.id = "d1";
    d.numero = "F2025/0001";
    d.fecha = QDateTime(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC);
    d.clienteNombre = "Talleres Ruiz";
    d.clienteNif = "B12345674";
    d.lineas = lineas;
    d.subtotal = t.subtotal;
    d.totalIva = t.totalIva;
    d.total = t.total;
    d.verifactu.tipoFactura = "F1";
    d.verifactu.esPrimera = true;
    d.verifactu.huella = std::string(64, 'A');
    d.verifactu.fechaExpedicion = "04-03-2025";
    d.verifactu.cuotaTotal = qx::formatearFijo(t.totalIva).toStdString();
    d.verifactu.importeTotal = qx::formatearFijo(t.total).toStdString();
    qx::SifConfig c;
    c.productorNif = "B11111111";
    c.productorNombre = "Quexal";
    c.numeroInstalacion = "6f1c2a9e-0000-4000-8000-000000000001";
    c.verifactuActivo = true;
    try {
        return QString::fromStdString(
            qx::VerifactuXmlBuilder::buildSoap("B98765430", c, d, {}, "Bar Sol"));
    } catch (const std::exception &) {
        return {};
    }
}

// What a well-formed envelope says: CuotaTotal, ImporteTotal and the breakdown's bases and
// quotas, in cents; none when it is not well-formed.
struct ImportesXml {
    long long cuota = 0, importe = 0, bases = 0, cuotas = 0;
};
std::optional<ImportesXml> leerXml(const QString &xml) {
    QXmlStreamReader r(xml);
    ImportesXml i;
    auto cent = [](const QString &t) { return qRound64(t.toDouble() * 100); };
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        const QString n = r.qualifiedName().toString();
        if (n == "sf:CuotaTotal") i.cuota = cent(r.readElementText());
        if (n == "sf:ImporteTotal") i.importe = cent(r.readElementText());
        if (n == "sf:BaseImponibleOimporteNoSujeto") i.bases += cent(r.readElementText());
        if (n == "sf:CuotaRepercutida") i.cuotas += cent(r.readElementText());
    }
    if (r.hasError()) return std::nullopt;
    return i;
}

// Why the invoice made from `lineas` does not carry the ticket's amounts; empty when it does.
QString diferenciaFactura(const std::vector<LineaTicket> &lineas, bool conXml) {
    const auto fl = HistorialTicketsRepository::lineasFactura(lineas);
    const qx::DesgloseIva ticket = qx::DesgloseIva::deTicket(lineas);
    const qx::DesgloseIva factura = qx::DesgloseIva::deDocumento(fl);
    const qx::Documento::Totales t = qx::Documento::calcularTotales(fl);
    if (t.total != ticket.total || t.totalIva != ticket.cuota || t.subtotal != ticket.base)
        return QStringLiteral("total %1/%2, IVA %3/%4")
            .arg(t.total)
            .arg(ticket.total)
            .arg(t.totalIva)
            .arg(ticket.cuota);
    if (factura.grupos != ticket.grupos) return QStringLiteral("IVA por tipo");
    // The printed lines: quantity × unit price (as printed) is the amount, and the amounts
    // of each rate add up to its base.
    for (const qx::GrupoDesgloseIva &g : ticket.grupos) {
        double suma = 0;
        for (size_t i = 0; i < fl.size(); ++i) {
            if (fl[i].iva != g.tipo) continue;
            suma = qx::redondear2(suma + factura.importesLinea[i]);
            const int dec =
                qx::decimalesPrecioUnitario(fl[i].precio, fl[i].cantidad, factura.importesLinea[i]);
            const double impreso =
                qx::redondear(fl[i].precio, dec) *
                qx::redondear(fl[i].cantidad, qx::decimalesCantidad(fl[i].cantidad));
            if (qx::redondear2(impreso) != factura.importesLinea[i])
                return QStringLiteral("línea %1: %2 × %3 ≠ %4")
                    .arg(i)
                    .arg(fl[i].cantidad)
                    .arg(fl[i].precio)
                    .arg(factura.importesLinea[i]);
        }
        if (suma != g.base)
            return QStringLiteral("las líneas al %1 % suman %2").arg(g.tipo).arg(suma);
    }
    if (!conXml) return {};
    const auto x = leerXml(xmlFactura(fl));
    if (!x) return QStringLiteral("XML no válido");
    const long long total = qRound64(ticket.total * 100), cuota = qRound64(ticket.cuota * 100);
    if (x->importe != total || x->cuota != cuota || x->cuotas != cuota ||
        x->bases + x->cuotas != total)
        return QStringLiteral("XML %1/%2").arg(x->cuota).arg(x->importe);
    return {};
}

// A random ticket: VAT-inclusive prices in cents (some raised by chosen modifiers), whole
// and weighed quantities, rates 0, 4, 5, 10 and 21.
std::vector<LineaTicket> ticketAlAzar(std::mt19937 &g) {
    static const double tipos[] = {0, 4, 5, 10, 21};
    std::uniform_int_distribution<int> nLineas(1, 6), centimos(5, 6000), tipo(0, 4), entera(1, 12),
        gramos(1, 2500), extras(0, 2), extra(10, 150), moneda(0, 9);
    std::vector<LineaTicket> r(size_t(nLineas(g)));
    for (LineaTicket &l : r) {
        l.nombre = "Producto";
        l.precio = centimos(g) / 100.0;
        for (int e = extras(g); e > 0; --e) {
            l.precio = qx::redondear2(l.precio + extra(g) / 100.0);
            l.opciones.push_back("extra");
        }
        l.cantidad = moneda(g) < 6 ? entera(g) : gramos(g) / 1000.0;
        l.iva = tipos[tipo(g)];
    }
    return r;
}

}  // namespace

class TestHistorialVentas : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2025, 6, 10), QTime(9, 0), Qt::UTC));
    }
    void cleanup() { reloj_.reset(); }

    // The conversion fails after each of its steps (and once after all of them); the
    // retry finishes the same conversion: one rectifying ticket, one invoice, collected
    // with the ticket's amount and method, the ticket linked to it, the stock moved once
    // each way.
    void conversionInterrumpidaYReintentada_data() {
        QTest::addColumn<Paso>("paso");
        QTest::addColumn<bool>("verifactu");
        QTest::newRow("tras el rectificativo") << Paso::Rectificativo << false;
        QTest::newRow("tras la factura") << Paso::Factura << false;
        QTest::newRow("tras el cobro") << Paso::Cobro << false;
        QTest::newRow("tras el enlace") << Paso::Enlace << false;
        QTest::newRow("tras el rectificativo, verifactu") << Paso::Rectificativo << true;
        QTest::newRow("tras la factura, verifactu") << Paso::Factura << true;
    }
    void conversionInterrumpidaYReintentada() {
        QFETCH(Paso, paso);
        QFETCH(bool, verifactu);
        Banco b(verifactu);
        const std::string cafe = b.producto(10);
        const Ticket t =
            vender(b.backend, b.empresa, {lineaHistorialTicketsRepository(cafe, 12.10, 2)}, 24.20);
        QCOMPARE(b.stock(cafe), 8.0);
        const qx::Cliente c = clienteHistorialTicketsRepository(b);

        HistorialTicketsRepository s(b.backend, b.empresa);
        bool fallado = false;
        s.trasPaso = [&](Paso p) {
            if (p == paso && !fallado) {
                fallado = true;
                throw std::runtime_error("Fallo simulado");
            }
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, esperar(s.convertirAFactura(t, c)));
        QVERIFY(fallado);

        // The sheet, re-reading the ticket, offers to finish the conversion and nothing
        // else; once finished it offers no conversion at all.
        auto actual = esperar(s.releer(t.id));
        QVERIFY(actual);
        QVERIFY(!HistorialTicketsRepository::puedeRectificar(actual->ticket));
        QCOMPARE(HistorialTicketsRepository::puedeFacturar(*actual), paso != Paso::Enlace);

        const HistorialTicketsRepository::Conversion r = esperar(s.convertirAFactura(t, c));

        QCOMPARE(cuantas(b, "tickets", "ticket_rectificado_id", Json(t.id)), 1u);
        QCOMPARE(cuantas(b, "documentos", "tipo", Json("factura")), 1u);
        const Json original = b.fila("tickets", t.id);
        QCOMPARE(original["estado"], Json("rectificado"));
        QCOMPARE(original["factura_id"], Json(r.factura.id));
        const Json factura = b.fila("documentos", r.factura.id);
        QCOMPARE(factura["estado_cobro"], Json("cobrado"));
        QCOMPARE(factura["metodo_cobro"], Json("tarjeta"));
        QCOMPARE(factura["monto_cobrado"].get<double>(), 24.20);
        QCOMPARE(factura["cliente_id"], Json(c.id));
        QCOMPARE(QString::fromStdString(factura["numero"].get<std::string>()),
                 QString("F2025/0001"));
        QVERIFY(qAbs(factura["total"].get<double>() - 24.20) < 1e-9);
        const Json rect = b.fila("tickets", r.rectificativo.id);
        QCOMPARE(rect["total"].get<double>(), -24.20);
        QCOMPARE(rect["observaciones"], Json("Ticket rectificativo de ticket Nº: " + t.numero +
                                             " — Convertido a factura"));
        // Sold 2, given back 2 by the rectifying ticket, taken again by the invoice.
        QCOMPARE(b.stock(cafe), 8.0);
        if (verifactu) {
            QVERIFY(rect["verifactu_huella"].is_string());
            QCOMPARE(rect["verifactu_tipo_factura"], Json("R5"));
            QVERIFY(factura["verifactu_huella"].is_string());
        }
        QVERIFY(!HistorialTicketsRepository::puedeFacturar(*esperar(s.releer(t.id))));
    }

    // The rectification fails once its rectifying ticket is stored and before the stock
    // goes back (the stock call fails); the retry with the same id completes it: the
    // stock back once, the R5 record, the original rectified by this id; a further retry
    // changes nothing.
    void rectificacionTerminadaPorElReintento_data() {
        QTest::addColumn<bool>("verifactu");
        QTest::newRow("sin verifactu") << false;
        QTest::newRow("verifactu") << true;
    }
    void rectificacionTerminadaPorElReintento() {
        QFETCH(bool, verifactu);
        Banco b(verifactu);
        const std::string cafe = b.producto(10);
        const Ticket t =
            vender(b.backend, b.empresa, {lineaHistorialTicketsRepository(cafe, 12.10, 2)}, 24.20);
        QCOMPARE(b.stock(cafe), 8.0);
        HistorialTicketsRepository s(b.backend, b.empresa);
        const std::string id = qx::nuevoUuid();

        b.backend.fallos().fallarSiguientes("mover_stock", 1);
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(s.rectificar(t, id)));
        QVERIFY(!b.fila("tickets", id).is_null());
        QCOMPARE(b.stock(cafe), 8.0);

        for (int vez = 0; vez < 2; ++vez) {
            const Ticket r = esperar(s.rectificar(t, id));
            QCOMPARE(QString::fromStdString(r.id), QString::fromStdString(id));
            QCOMPARE(b.stock(cafe), 10.0);
            QCOMPARE(cuantas(b, "stock_movimientos", "tipo", Json("rectificativa")), 1u);
            QCOMPARE(cuantas(b, "tickets", "ticket_rectificado_id", Json(t.id)), 1u);
            const Json original = b.fila("tickets", t.id);
            QCOMPARE(original["estado"], Json("rectificado"));
            QCOMPARE(original["rectificacion_id"], Json(id));
            const Json rect = b.fila("tickets", id);
            QCOMPARE(rect["total"].get<double>(), -24.20);
            if (verifactu) {
                QVERIFY(rect["verifactu_huella"].is_string());
                QCOMPARE(rect["verifactu_tipo_factura"], Json("R5"));
            }
        }
        QCOMPARE(b.contador("tickets"), 2LL);  // the retries took no number
    }

    // The recovery pass after a crash finishes a rectification left half-way under the
    // id of its claim: claimed with no rectifying ticket stored, or stored without its
    // stock given back. A second pass finds nothing to do; a conversion's claim is left
    // to the ticket's sheet.
    void recuperacionTerminaLasRectificaciones_data() {
        QTest::addColumn<bool>("guardado");
        QTest::addColumn<bool>("verifactu");
        QTest::newRow("solo reclamado") << false << false;
        QTest::newRow("solo reclamado, verifactu") << false << true;
        QTest::newRow("guardado sin stock") << true << false;
        QTest::newRow("guardado sin stock, verifactu") << true << true;
    }
    void recuperacionTerminaLasRectificaciones() {
        QFETCH(bool, guardado);
        QFETCH(bool, verifactu);
        Banco b(verifactu);
        const std::string cafe = b.producto(10);
        const std::string sinControl = b.producto(0, false, "Agua");
        const Ticket t = vender(b.backend, b.empresa,
                                {lineaHistorialTicketsRepository(cafe, 12.10, 2),
                                 lineaHistorialTicketsRepository(sinControl, 1.5, 1, 10)},
                                25.70);
        const Ticket otro =
            vender(b.backend, b.empresa, {lineaHistorialTicketsRepository(cafe, 12.10, 1)}, 12.10);
        QCOMPARE(b.stock(cafe), 7.0);
        HistorialTicketsRepository s(b.backend, b.empresa);
        const std::string id = qx::nuevoUuid();
        if (guardado) {
            b.backend.fallos().fallarSiguientes("mover_stock", 1);
            QVERIFY_THROWS_EXCEPTION(std::exception, esperar(s.rectificar(t, id)));
            QVERIFY(!b.fila("tickets", id).is_null());
        } else {
            // What a crash right after the claim leaves.
            qx::Query donde("tickets");
            donde.eq("id", t.id).eq("empresa_id", b.empresa);
            esperar(b.backend.update(std::move(donde),
                                     Json{{"estado", "rectificado"}, {"rectificacion_id", id}}));
        }
        // A conversion's claim alone: its sheet finishes it with the client.
        const std::string idConversion =
            HistorialTicketsRepository::idRectificativoConversion(otro.id);
        qx::Query donde("tickets");
        donde.eq("id", otro.id).eq("empresa_id", b.empresa);
        esperar(b.backend.update(
            std::move(donde), Json{{"estado", "rectificado"}, {"rectificacion_id", idConversion}}));
        QCOMPARE(b.stock(cafe), 7.0);

        QCOMPARE(esperar(s.completarRectificaciones()), 1);
        const Json rect = b.fila("tickets", id);
        QVERIFY(!rect.is_null());
        QCOMPARE(rect["total"].get<double>(), -25.70);
        QCOMPARE(rect["ticket_rectificado_id"], Json(t.id));
        QCOMPARE(b.fila("tickets", t.id)["rectificacion_id"], Json(id));
        QCOMPARE(b.stock(cafe), 9.0);
        if (verifactu) QCOMPARE(rect["verifactu_tipo_factura"], Json("R5"));
        QVERIFY(b.fila("tickets", idConversion).is_null());

        QCOMPARE(esperar(s.completarRectificaciones()), 0);
        QCOMPARE(b.stock(cafe), 9.0);
        QCOMPARE(cuantas(b, "stock_movimientos", "tipo", Json("rectificativa")), 1u);
        QCOMPARE(cuantas(b, "tickets", "ticket_rectificado_id", Json(t.id)), 1u);
        QCOMPARE(b.contador("tickets"), 3LL);
    }

    // A ticket refunded whole frees the workshop job it charged (its ticket_id), and
    // only that job; one turned into an invoice keeps its job charged. A stop between the
    // refund and the release is finished by the sign-in pass, once.
    void reembolsoSueltaElTrabajo_data() {
        QTest::addColumn<bool>("parada");
        QTest::newRow("de una vez") << false;
        QTest::newRow("parada antes de soltar") << true;
    }
    void reembolsoSueltaElTrabajo() {
        QFETCH(bool, parada);
        Banco b(false);
        const auto trabajo = [&](const char *tabla, const std::string &ticket) {
            const std::string id = qx::nuevoUuid();
            b.backend.insertar(
                tabla, Json{{"id", id}, {"empresa_id", b.empresa}, {"ticket_id", ticket}}, false);
            return id;
        };
        const auto enlace = [&](const char *tabla, const std::string &id) {
            return b.backend.seleccionar(qx::Query(tabla).eq("id", id))
                .at(0)
                .value("ticket_id", Json());
        };
        const auto venta = [&] {
            return vender(b.backend, b.empresa, {lineaHistorialTicketsRepository("", 69.90, 1)},
                          69.90);
        };
        const Ticket t = venta(), convertido = venta(), otro = venta();
        const std::string r1 = trabajo("reparaciones", t.id), p1 = trabajo("pedidos_citas", t.id);
        const std::string r2 = trabajo("reparaciones", convertido.id);
        const std::string p2 = trabajo("pedidos_citas", otro.id);

        HistorialTicketsRepository s(b.backend, b.empresa);
        esperar(s.convertirAFactura(convertido, clienteHistorialTicketsRepository(b)));
        const std::string id = qx::nuevoUuid();
        if (parada) {
            b.backend.fallos().fallarSiguientes("reparaciones", 1);
            QVERIFY_THROWS_EXCEPTION(std::exception, esperar(s.rectificar(t, id)));
            QCOMPARE(enlace("reparaciones", r1), Json(t.id));
            QCOMPARE(esperar(s.completarRectificaciones()), 1);
        } else {
            esperar(s.rectificar(t, id));
        }
        QCOMPARE(enlace("reparaciones", r1), Json());
        QCOMPARE(enlace("pedidos_citas", p1), Json());
        QCOMPARE(enlace("reparaciones", r2), Json(convertido.id));
        QCOMPARE(enlace("pedidos_citas", p2), Json(otro.id));
        QCOMPARE(esperar(s.completarRectificaciones()), 0);
        QCOMPARE(cuantas(b, "tickets", "ticket_rectificado_id", Json(t.id)), 1u);
    }

    // A refund whose till entry was lost (after its ticket and stock) is put into the
    // open shift's till by the recovery pass, once; a refund from before the shift
    // opened is left out of it. The refund lowers its method's amount and is counted on
    // its own, not as a sale.
    void recuperacionLlevaLaDevolucionACaja() {
        qx::FakeClock reloj(QDateTime(QDate(2025, 6, 10), QTime(9, 0), Qt::UTC));
        qx::Clock::Instalado instalado(&reloj);
        Banco b;
        const Ticket viejo =
            vender(b.backend, b.empresa, {lineaHistorialTicketsRepository("", 5, 1)}, 5);
        const Ticket t =
            vender(b.backend, b.empresa, {lineaHistorialTicketsRepository("", 12.10, 1)}, 12.10);
        HistorialTicketsRepository s(b.backend, b.empresa);
        const std::string idViejo = qx::nuevoUuid(), id = qx::nuevoUuid();
        b.backend.fallos().fallarSiguientes("incrementar_caja", 1);
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(s.rectificar(viejo, idViejo)));
        reloj.avanzar(std::chrono::minutes(10));
        esperar(b.backend.rpc("abrir_caja", Json{{"p_empresa_id", b.empresa},
                                                 {"p_caja_session_id", qx::nuevoUuid()},
                                                 {"p_abierta_en", "2025-06-10T09:05:00.000Z"}}));
        b.backend.fallos().fallarSiguientes("incrementar_caja", 1);
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(s.rectificar(t, id)));
        QCOMPARE(b.fila("tickets", id)["total"].get<double>(), -12.10);

        for (int vez = 0; vez < 2; ++vez) {
            QCOMPARE(esperar(s.completarRectificaciones()), vez == 0 ? 1 : 0);
            const qx::CajaState caja = qx::CajaState::fromRow(
                b.backend.seleccionar(qx::Query("cajas").eq("empresa_id", b.empresa)).at(0));
            QCOMPARE(caja.numDevoluciones, 1);
            QCOMPARE(caja.totalDevoluciones, -12.10);
            QCOMPARE(caja.numTickets, 0);
            QCOMPARE(caja.totalVentas, 0.0);
            QCOMPARE(caja.totalesPorMetodo,
                     (std::vector<std::pair<std::string, double>>{{"tarjeta", -12.10}}));
        }
    }

    // The conversion stops after its invoice is stored and before the invoice takes its
    // stock: the retry finds its own invoice and takes the stock once.
    void conversionConSuFacturaTomaElStockUnaVez() {
        Banco b;
        const std::string cafe = b.producto(10);
        const Ticket t =
            vender(b.backend, b.empresa, {lineaHistorialTicketsRepository(cafe, 12.10, 2)}, 24.20);
        const qx::Cliente c = clienteHistorialTicketsRepository(b);
        HistorialTicketsRepository s(b.backend, b.empresa);
        // Once the rectifying ticket gave its stock back, the invoice's stock calls fail
        // (its creation's and the conversion's own): the invoice is stored without it.
        s.trasPaso = [&](Paso p) {
            if (p == Paso::Rectificativo) b.backend.fallos().fallarSiguientes("mover_stock", 2);
        };
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(s.convertirAFactura(t, c)));
        QCOMPARE(cuantas(b, "documentos", "tipo", Json("factura")), 1u);
        QCOMPARE(b.stock(cafe), 10.0);
        s.trasPaso = nullptr;
        for (int vez = 0; vez < 2; ++vez) {
            esperar(s.convertirAFactura(t, c));
            QCOMPARE(b.stock(cafe), 8.0);
            QCOMPARE(cuantas(b, "stock_movimientos", "tipo", Json("venta")), 2u);  // sale, invoice
            QCOMPARE(cuantas(b, "documentos", "tipo", Json("factura")), 1u);
        }
    }

    // Each write of a rectification reaches the data and its answer is lost (the first
    // `perdidas` writes on `clave`); whatever the call answered, the sheet's retry with the
    // same id ends with one rectifying ticket, one number, one record in the chain, one
    // stock move, one refund in the till and one logged operation, and a further retry
    // changes nothing.
    void rectificacionConRespuestaPerdida_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("perdidas");
        QTest::newRow("reclamación") << "tickets" << 1;
        QTest::newRow("reclamación y rectificativo") << "tickets" << 2;
        QTest::newRow("reclamación, rectificativo y registro") << "tickets" << 3;
        QTest::newRow("número") << "consumir_numero" << 1;
        QTest::newRow("eslabón de la cadena") << "obtener_huella_anterior" << 1;
        QTest::newRow("registro de la operación") << "operaciones_log" << 1;
        QTest::newRow("stock") << "mover_stock" << 1;
        QTest::newRow("caja") << "incrementar_caja" << 1;
    }
    void rectificacionConRespuestaPerdida() {
        QFETCH(QString, clave);
        QFETCH(int, perdidas);
        Banco b(true);
        esperar(b.backend.rpc("abrir_caja", Json{{"p_empresa_id", b.empresa},
                                                 {"p_caja_session_id", qx::nuevoUuid()},
                                                 {"p_abierta_en", "2025-06-10T08:00:00.000Z"}}));
        const std::string cafe = b.producto(10);
        const Ticket t =
            vender(b.backend, b.empresa, {lineaHistorialTicketsRepository(cafe, 12.10, 2)}, 24.20);
        HistorialTicketsRepository s(b.backend, b.empresa);
        const std::string id = qx::nuevoUuid();

        conRespuestasPerdidas(b, clave, perdidas, [&] { esperar(s.rectificar(t, id)); });
        for (int vez = 0; vez < 2; ++vez) {
            const Ticket r = esperar(s.rectificar(t, id));
            QCOMPARE(QString::fromStdString(r.id), QString::fromStdString(id));
            QCOMPARE(cuantas(b, "tickets", "ticket_rectificado_id", Json(t.id)), 1u);
            QCOMPARE(b.contador("tickets"), 2LL);
            QCOMPARE(b.stock(cafe), 10.0);
            QCOMPARE(cuantas(b, "stock_movimientos", "referencia", Json(id)), 1u);
            QCOMPARE(b.filas("verifactu_cadena").size(), 2u);
            QCOMPARE(cuantas(b, "caja_tickets", "ticket_id", Json(id)), 1u);
            const qx::CajaState caja = qx::CajaState::fromRow(b.filas("cajas").at(0));
            QCOMPARE(caja.numDevoluciones, 1);
            QCOMPARE(caja.totalDevoluciones, -24.20);
            QTRY_COMPARE(cuantas(b, "operaciones_log", "operacion", Json("rectificar")), 1u);
            const Json rect = b.fila("tickets", id);
            QVERIFY(rect["verifactu_huella"].is_string());
            QCOMPARE(rect["total"].get<double>(), -24.20);
            QCOMPARE(b.fila("tickets", t.id)["rectificacion_id"], Json(id));
        }
    }

    // The same for each write of the conversion into an invoice: the retry from the
    // ticket's sheet ends with one rectifying ticket, one invoice numbered once and
    // collected, the ticket linked to it, the stock given back once and taken once.
    void conversionConRespuestaPerdida_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("perdidas");
        QTest::newRow("reclamación") << "tickets" << 1;
        QTest::newRow("hasta el registro del rectificativo") << "tickets" << 3;
        QTest::newRow("hasta el enlace") << "tickets" << 4;
        QTest::newRow("números") << "consumir_numero" << 2;
        QTest::newRow("eslabones de la cadena") << "obtener_huella_anterior" << 2;
        QTest::newRow("factura") << "documentos" << 1;
        QTest::newRow("factura y su registro") << "documentos" << 2;
        QTest::newRow("factura, registro y cobro") << "documentos" << 3;
        QTest::newRow("stock de ambos") << "mover_stock" << 2;
    }
    void conversionConRespuestaPerdida() {
        QFETCH(QString, clave);
        QFETCH(int, perdidas);
        Banco b(true);
        const std::string cafe = b.producto(10);
        const Ticket t =
            vender(b.backend, b.empresa, {lineaHistorialTicketsRepository(cafe, 12.10, 2)}, 24.20);
        const qx::Cliente c = clienteHistorialTicketsRepository(b);
        HistorialTicketsRepository s(b.backend, b.empresa);

        conRespuestasPerdidas(b, clave, perdidas, [&] { esperar(s.convertirAFactura(t, c)); });
        for (int vez = 0; vez < 2; ++vez) {
            const HistorialTicketsRepository::Conversion r = esperar(s.convertirAFactura(t, c));
            QCOMPARE(cuantas(b, "tickets", "ticket_rectificado_id", Json(t.id)), 1u);
            QCOMPARE(cuantas(b, "documentos", "tipo", Json("factura")), 1u);
            QCOMPARE(b.contador("tickets"), 2LL);
            QCOMPARE(b.contador("F"), 1LL);
            const Json factura = b.fila("documentos", r.factura.id);
            QCOMPARE(factura["numero"], Json("F2025/0001"));
            QCOMPARE(factura["estado_cobro"], Json("cobrado"));
            QVERIFY(factura["verifactu_huella"].is_string());
            QCOMPARE(b.fila("tickets", t.id)["factura_id"], Json(r.factura.id));
            QCOMPARE(b.stock(cafe), 8.0);
            QCOMPARE(cuantas(b, "stock_movimientos", "referencia", Json(r.rectificativo.id)), 1u);
            QCOMPARE(cuantas(b, "stock_movimientos", "referencia", Json(r.factura.id)), 1u);
            QCOMPARE(b.filas("verifactu_cadena").size(), 3u);
        }
    }

    // Invoice lines: the price without VAT, the chosen modifiers and the note as the
    // description, the ticket's price with VAT carried.
    void lineasFactura() {
        LineaTicket a = lineaHistorialTicketsRepository("p1", 12.10, 2);
        a.observacion = "sin azúcar";
        a.opciones = {"leche", "grande"};
        const LineaTicket b = lineaHistorialTicketsRepository("", 5, 1, 0);
        const auto ls = HistorialTicketsRepository::lineasFactura({a, b});
        QCOMPARE(ls.size(), 2u);
        QCOMPARE(ls[0].precio, 10.0);
        QCOMPARE(ls[0].precioConIva, std::optional<double>(12.10));
        QCOMPARE(ls[0].iva, 21.0);
        QCOMPARE(ls[0].descripcion, std::optional<std::string>("leche · grande · sin azúcar"));
        QCOMPARE(QString::fromStdString(ls[0].unidad), QString("ud."));
        QCOMPARE(ls[1].precio, 5.0);
        QCOMPARE(ls[1].descripcion, std::nullopt);
    }

    // What is left over between the rounded net prices and a rate's base goes to a line
    // of that rate, divided by its quantity; the lines of other rates keep their prices.
    void restoEnSuTipo_data() {
        QTest::addColumn<QList<double>>("lineas");  // price, quantity, VAT, ...
        QTest::addColumn<int>("cambiada");          // the line that takes it, -1 for none
        QTest::newRow("un céntimo de menos, en la línea de 3")
            << QList<double>{0.05, 1, 10, 0.70, 3, 10, 2.00, 1, 21} << 1;
        QTest::newRow("la de más cantidad de su tipo, no la última")
            << QList<double>{0.70, 3, 10, 0.05, 1, 21, 0.05, 1, 10} << 0;
        QTest::newRow("a peso, en la de más cantidad")
            << QList<double>{0.05, 1, 10, 0.70, 0.105, 10} << 0;
        QTest::newRow("exacto") << QList<double>{1.98, 2, 21, 13.20, 10, 21} << -1;
    }
    void restoEnSuTipo() {
        QFETCH(QList<double>, lineas);
        QFETCH(int, cambiada);
        std::vector<LineaTicket> ls;
        for (qsizetype i = 0; i + 2 < lineas.size(); i += 3)
            ls.push_back(
                lineaHistorialTicketsRepository("", lineas[i], lineas[i + 1], lineas[i + 2]));
        const auto fl = HistorialTicketsRepository::lineasFactura(ls);
        QCOMPARE(diferenciaFactura(ls, true), QString());
        for (size_t i = 0; i < fl.size(); ++i) {
            const double neto = qx::redondear(ls[i].precio / (1 + ls[i].iva / 100), 4);
            if (int(i) == cambiada) {
                QVERIFY2(fl[i].precio != neto, qPrintable(QString::number(fl[i].precio)));
                // The leftover cent on 3 units moves the price by a third of it.
                QVERIFY(qAbs((fl[i].precio - neto) * fl[i].cantidad) < 0.0151);
            } else {
                QCOMPARE(fl[i].precio, neto);
            }
        }
    }

    // 100,000 random tickets made into invoices: each invoice carries the ticket's total,
    // its VAT by rate and its CuotaTotal; its printed lines add up; every 50th also gives
    // a well-formed registration XML with those amounts.
    void cienMilTicketsAFactura() {
        std::mt19937 g(20250304);
        int malas = 0;
        QString primera;
        for (int n = 0; n < 100000; ++n) {
            const std::vector<LineaTicket> t = ticketAlAzar(g);
            const QString d = diferenciaFactura(t, n % 50 == 0);
            if (d.isEmpty()) continue;
            if (++malas == 1) {
                primera = d + " en:";
                for (const LineaTicket &l : t)
                    primera += QStringLiteral(" %1×%2@%3").arg(l.cantidad).arg(l.precio).arg(l.iva);
            }
        }
        QVERIFY2(malas == 0, qPrintable(QString::number(malas) + " mal; " + primera));
    }

    // The invoice of a ticket adds up, in cents, to what the ticket charged, also where the
    // prices without VAT are no whole cents.
    void facturaSumaLoCobrado_data() {
        QTest::addColumn<QList<double>>("lineas");  // price, quantity, VAT, ...
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("total");
        QTest::newRow("dos cañas y croquetas")
            << QList<double>{1.80, 2, 10, 6.00, 1, 10} << 8.73 << 9.60;
        QTest::newRow("céntimos en dos tipos")
            << QList<double>{0.35, 3, 10, 1.15, 1, 21, 2.35, 3, 21} << 7.73 << 9.25;
        QTest::newRow("sin IVA y exacto") << QList<double>{12.10, 2, 21, 5, 1, 0} << 25.0 << 29.2;
        QTest::newRow("5,00 al 10 %") << QList<double>{5.00, 1, 10} << 4.55 << 5.00;
        QTest::newRow("4,00 al 21 %") << QList<double>{4.00, 1, 21} << 3.31 << 4.00;
    }
    void facturaSumaLoCobrado() {
        QFETCH(QList<double>, lineas);
        QFETCH(double, base);
        QFETCH(double, total);
        std::vector<LineaTicket> ls;
        for (qsizetype i = 0; i + 2 < lineas.size(); i += 3)
            ls.push_back(
                lineaHistorialTicketsRepository("", lineas[i], lineas[i + 1], lineas[i + 2]));
        const auto t =
            qx::Documento::calcularTotales(HistorialTicketsRepository::lineasFactura(ls));
        QCOMPARE(qx::redondear2(t.subtotal), base);
        QCOMPARE(qx::redondear2(t.total), total);
        QCOMPARE(qx::redondear2(t.subtotal + t.totalIva), total);
    }

    // The corrective invoice of a ticket's invoice gives back exactly what the ticket
    // charged: per rate, its base and VAT are the negatives of the ticket's (gross of the
    // rate ÷ (1 + rate), rounded; VAT = gross − base), and so are its totals, stored and
    // as its lines' breakdown reads them again.
    void rectificativaDeTicketConvertido_data() {
        QTest::addColumn<QList<double>>("lineas");  // price, quantity, VAT, ...
        QTest::addColumn<QList<double>>("grupos");  // rate, base, VAT, ... by rising rate
        QTest::newRow("dos cañas y croquetas")
            << QList<double>{1.80, 2, 10, 6.00, 1, 10} << QList<double>{10, 8.73, 0.87};
        QTest::newRow("céntimos en dos tipos")
            << QList<double>{0.35, 3, 10, 1.15, 1, 21, 2.35, 3, 21}
            << QList<double>{10, 0.95, 0.10, 21, 6.78, 1.42};
        QTest::newRow("sin IVA y al 21")
            << QList<double>{12.10, 2, 21, 5, 1, 0} << QList<double>{0, 5, 0, 21, 20, 4.20};
    }
    void rectificativaDeTicketConvertido() {
        QFETCH(QList<double>, lineas);
        QFETCH(QList<double>, grupos);
        Banco b;
        std::vector<LineaTicket> ls;
        double cobrado = 0;
        for (qsizetype i = 0; i + 2 < lineas.size(); i += 3) {
            ls.push_back(
                lineaHistorialTicketsRepository("", lineas[i], lineas[i + 1], lineas[i + 2]));
            cobrado += lineas[i] * lineas[i + 1];
        }
        const Ticket t = vender(b.backend, b.empresa, ls, cobrado);
        HistorialTicketsRepository s(b.backend, b.empresa);
        const auto conversion =
            esperar(s.convertirAFactura(t, clienteHistorialTicketsRepository(b)));
        qx::DocumentoRepository documentos(b.backend, b.empresa);
        const qx::Documento r = esperar(documentos.crearRectificativa(conversion.factura));

        double base = 0, cuota = 0;
        std::vector<qx::GrupoDesgloseIva> esperados;
        for (qsizetype i = 0; i + 2 < grupos.size(); i += 3) {
            esperados.push_back({grupos[i], -grupos[i + 1], -grupos[i + 2]});
            base += grupos[i + 1];
            cuota += grupos[i + 2];
        }
        QCOMPARE(qx::redondear2(base + cuota), qx::redondear2(cobrado));
        const qx::Documento guardada = qx::Documento::fromRow(b.fila("documentos", r.id));
        for (const qx::Documento &d : {r, guardada}) {
            QCOMPARE(qx::redondear2(d.subtotal), -qx::redondear2(base));
            QCOMPARE(qx::redondear2(d.totalIva), -qx::redondear2(cuota));
            QCOMPARE(qx::redondear2(d.total), -qx::redondear2(cobrado));
            const qx::DesgloseIva desglose = qx::DesgloseIva::deDocumento(d.lineas);
            const std::vector<qx::GrupoDesgloseIva> porTipo = desglose.porTipoAscendente();
            QCOMPARE(porTipo.size(), esperados.size());
            for (size_t i = 0; i < porTipo.size(); ++i) {
                QCOMPARE(porTipo[i].tipo, esperados[i].tipo);
                QCOMPARE(qx::redondear2(porTipo[i].base), esperados[i].base);
                QCOMPARE(qx::redondear2(porTipo[i].cuota), esperados[i].cuota);
            }
            QCOMPARE(qx::redondear2(desglose.total), -qx::redondear2(cobrado));
        }
    }

    // A ticket rectified from one sheet: the other sheet's rectification is refused and
    // writes nothing; the first sheet's retry with its own id finishes its own.
    void segundaRectificacionRechazada() {
        Banco b;
        const Ticket t =
            vender(b.backend, b.empresa, {lineaHistorialTicketsRepository("", 3, 1)}, 3);
        HistorialTicketsRepository s(b.backend, b.empresa);
        const std::string uno = qx::nuevoUuid();
        const Ticket r = esperar(s.rectificar(t, uno));
        QCOMPARE(QString::fromStdString(r.id), QString::fromStdString(uno));
        QVERIFY_THROWS_EXCEPTION(qx::TicketYaRectificado,
                                 esperar(s.rectificar(t, qx::nuevoUuid())));
        QCOMPARE(esperar(s.rectificar(t, uno)).numero, r.numero);
        QCOMPARE(cuantas(b, "tickets", "ticket_rectificado_id", Json(t.id)), 1u);
        QCOMPARE(b.contador("tickets"), 2LL);
    }

    // Two devices (two backends on one database file) rectify the same ticket at the
    // same moment: one rectifying ticket, the other device told.
    void dosRectificacionesALaVez() {
        reloj_->quitar();  // real timers: the calls interleave
        const QString carpeta =
            qxtest::carpetaTemporal() + QStringLiteral("/historial_") + qx::nuevoUuid().c_str();
        QDir().mkpath(carpeta);
        auto opciones = [&] {
            qx::SqliteBackendOptions o;
            o.rutaBaseDatos = (carpeta + QStringLiteral("/quexal.db")).toStdString();
            o.rutaEsquema = qxtest::archivoEsquema().toStdString();
            o.carpetaDatos = carpeta.toStdString();
            o.restaurarSesion = false;
            return o;
        };
        qx::SqliteBackend a(opciones());
        const std::string empresa = qx::nuevoUuid();
        esperar(a.insert("empresas", Json{{"id", empresa}}));
        esperar(a.insert("config", Json{{"empresa_id", empresa}, {"cif", "B98765430"}}));
        const Ticket t = vender(a, empresa, {lineaHistorialTicketsRepository("", 3, 1)}, 3);
        qx::SqliteBackend b(opciones());
        a.fallos().retrasar(std::chrono::milliseconds(1));
        b.fallos().retrasar(std::chrono::milliseconds(1));

        HistorialTicketsRepository sa(a, empresa), sb(b, empresa);
        int hechas = 0, rechazadas = 0;
        auto una = [&](HistorialTicketsRepository &s) -> QCoro::Task<void> {
            try {
                co_await s.rectificar(t, qx::nuevoUuid());
                ++hechas;
            } catch (const qx::TicketYaRectificado &) {
                ++rechazadas;
            }
        };
        auto dos = [&]() -> QCoro::Task<void> {
            auto x = una(sa);
            auto y = una(sb);
            co_await std::move(x);
            co_await std::move(y);
        };
        esperar(dos());
        qxtest::procesarEventos(100);  // the detached operation logs end before the backends
        QCOMPARE(hechas, 1);
        QCOMPARE(rechazadas, 1);
        const Json filas = a.seleccionar(qx::Query("tickets").eq("ticket_rectificado_id", t.id));
        QCOMPARE(filas.size(), 1u);
        const Json orig = a.seleccionar(qx::Query("tickets").eq("id", t.id)).at(0);
        QCOMPARE(orig["estado"], Json("rectificado"));
        QCOMPARE(orig["rectificacion_id"], filas.at(0)["id"]);
    }

    // The closings of a period: a malformed row is skipped and logged, the others read;
    // a failed read reaches the screen.
    void cierresConFilaIlegible() {
        Banco b;
        auto cierre = [&](const char *cerrada, Json total) {
            Json f{{"id", qx::nuevoUuid()},
                   {"empresa_id", b.empresa},
                   {"cerrada_en", cerrada},
                   {"total_ventas", total},
                   {"num_tickets", 3}};
            esperar(b.backend.insert("cierres", f));
            return f["id"].get<std::string>();
        };
        cierre("2025-06-02T20:00:00.000Z", 120.5);
        b.backend.baseDatos().ejecutar("UPDATE cierres SET num_tickets = 'tres'");
        cierre("2025-06-05T20:00:00.000Z", 80);
        cierre("2025-05-05T20:00:00.000Z", 10);  // another month

        qx::HistorialCierresRepository s(b.backend, b.empresa);
        const auto limites =
            qx::limitesPeriodo(qx::TipoPeriodo::porMes, 2025, 6, 2, std::nullopt).value();
        const auto carga = esperar(s.cargar(limites));
        QCOMPARE(carga.omitidas, 1);
        QCOMPARE(carga.cierres.size(), 1u);
        QCOMPARE(carga.cierres[0].totalVentas, 80.0);
        qxtest::procesarEventos(20);
        QCOMPARE(cuantas(b, "logs_errores", "tabla", Json("cierres")), 1u);

        b.backend.fallos().fallarSiguientes("cierres", 1);
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(s.cargar(limites)));
    }

    // The history reads the VeriFactu columns (a reprint carries the QR), filters by
    // series and by period.
    void ticketsDelPeriodo() {
        Banco b(true);
        const Ticket t =
            vender(b.backend, b.empresa, {lineaHistorialTicketsRepository("", 3, 1)}, 3);
        HistorialTicketsRepository s(b.backend, b.empresa);
        const auto limites =
            qx::limitesPeriodo(qx::TipoPeriodo::porMes, 2025, 6, 2, std::nullopt).value();
        auto tickets =
            esperar(s.pagina(qx::FiltroLista{limites, std::nullopt, ""}, std::nullopt)).filas;
        QCOMPARE(tickets.size(), 1u);
        QCOMPARE(tickets[0].verifactu.huella, t.verifactu.huella);
        QVERIFY(tickets[0].verifactu.huella);
        QCOMPARE(esperar(s.todos(qx::FiltroLista{limites, std::string("F"), ""})).size(), 0u);
        QCOMPARE(esperar(s.contar(qx::FiltroLista{limites, std::nullopt, ""})), 1LL);
        const auto mayo =
            qx::limitesPeriodo(qx::TipoPeriodo::porMes, 2025, 5, 2, std::nullopt).value();
        QCOMPARE(esperar(s.todos(qx::FiltroLista{mayo, std::nullopt, ""})).size(), 0u);
        QCOMPARE(esperar(s.series()), std::vector<std::string>{"T"});
    }

    // What the report reads of each ticket (its number, local time, method, state, total
    // and count of lines, with what an empty column reads as) is what the ticket read
    // whole gives, page after page, ties on the time included.
    void renglonesComoLosTickets() {
        Banco b;
        const Json linea{{"productoId", "p"}, {"nombre", "Café"}, {"precio", 1.5},
                         {"cantidad", 2},     {"iva", 10},        {"opciones", Json::array()}};
        auto fila = [&](const char *numero, const char *fecha) {
            return Json{{"id", qx::nuevoUuid()},
                        {"empresa_id", b.empresa},
                        {"numero", numero},
                        {"fecha_hora", fecha}};
        };
        Json filas = Json::array();
        Json f = fila("T7", "2025-06-03T22:30:00Z");
        f["lineas"] = Json::array({linea, linea, linea});
        f["metodo_pago"] = "tarjeta";
        f["total"] = 4.5;
        filas.push_back(f);
        f = fila("T8", "2025-06-03T22:30:00Z");
        f["metodo_pago"] = nullptr;
        f["estado"] = "anulado";
        filas.push_back(f);
        f = fila("R1", "2025-06-03T22:30:00Z");
        f["total"] = -3;
        f["lineas"] = Json::array({linea});
        f["estado"] = "rectificado";
        filas.push_back(f);
        f = fila("T9", "2025-06-05T08:00:00Z");
        f["numero"] = nullptr;
        filas.push_back(f);
        esperar(b.backend.insert("tickets", filas));
        HistorialTicketsRepository s(b.backend, b.empresa);
        const qx::FiltroLista junio{
            qx::limitesPeriodo(qx::TipoPeriodo::porMes, 2025, 6, 2, std::nullopt).value(),
            std::nullopt, ""};
        std::vector<qx::RenglonInformeTickets> leidos, esperados;
        std::optional<qx::PosicionLista> trasR, trasT;
        do {
            auto r = esperar(s.renglones(junio, trasR, 2));
            leidos.insert(leidos.end(), r.filas.begin(), r.filas.end());
            trasR = r.siguiente;
        } while (trasR);
        do {
            auto p = esperar(s.pagina(junio, trasT, 2));
            for (const Ticket &t : p.filas) esperados.push_back(qx::RenglonInformeTickets::de(t));
            trasT = p.siguiente;
        } while (trasT);
        QCOMPARE(leidos.size(), size_t(4));
        QCOMPARE(leidos.size(), esperados.size());
        for (size_t i = 0; i < leidos.size(); ++i) {
            QCOMPARE(leidos[i].numero, esperados[i].numero);
            QCOMPARE(leidos[i].fechaHora, esperados[i].fechaHora);
            QCOMPARE(leidos[i].fechaHora.timeSpec(), Qt::LocalTime);
            QCOMPARE(leidos[i].metodoPago, esperados[i].metodoPago);
            QCOMPARE(leidos[i].estado, esperados[i].estado);
            QCOMPARE(leidos[i].lineas, esperados[i].lineas);
            QCOMPARE(leidos[i].total, esperados[i].total);
        }
        // Newest first; among equal times by number, code-point order descending.
        QCOMPARE(leidos[0].numero, std::string());
        QCOMPARE(leidos[1].numero, std::string("T8"));
        QCOMPARE(leidos[1].metodoPago, std::string("efectivo"));
        QCOMPARE(leidos[2].lineas, 3);
        QCOMPARE(leidos[3].numero, std::string("R1"));
        QCOMPARE(leidos[3].estado, qx::EstadoTicket::rectificado);
    }
};

QTEST_GUILESS_MAIN(TestHistorialVentas)
#include "test_historial_tickets_repository.moc"
