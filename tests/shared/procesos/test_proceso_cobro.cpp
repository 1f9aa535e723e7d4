// Charging a sale without screens: the claim of the table or order, the one numbered
// ticket however often a failed charge is tried again, the till totals, the stock and
// the operation log written once, the VeriFactu record left for the recovery pass when
// it cannot be made, and the receipt and drawer in their order.

#include "core/backend/error_transitorio.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/procesos/proceso_cobro.h"
#include "shared/procesos/proceso_recuperacion.h"
#include "shared/repositories/banco.h"
#include "support/backend_lecturas_fallidas.h"
#include "support/reloj_instalado.h"

#include <QTest>

using namespace qxtest::impresion;
using qx::Json;
using qxtest::esperar;

namespace {

qx::LineaTPV lineaTpv(std::string id, double precio, double cantidad) {
    qx::LineaTPV l;
    l.id = std::move(id);
    l.nombre = "Café";
    l.precio = precio;
    l.cantidad = cantidad;
    l.iva = 10;
    return l;
}

// A company with VeriFactu, a till opened by Ana and recording printers. Everything the
// charge did is written down in `sucesos`, in order.
// The agency out of reach: every submission the pass tries fails in transport.
class TransporteSinAgencia : public qx::TransporteVerifactu {
public:
    QCoro::Task<qx::ResultadoIntercambio> intercambiar(std::string, std::string, std::string,
                                                       std::string) override {
        qx::ResultadoIntercambio r;
        r.errorTransporte = "sin conexión";
        co_return r;
    }
};

struct Mostrador {
    qxtest::BancoDe<qxtest::BackendLecturasFallidas> b{true};
    qx::Repositorios repos{b.backend};
    std::shared_ptr<ImpresorasGrabadas> impresoras = std::make_shared<ImpresorasGrabadas>();
    std::shared_ptr<DialogGrabado> dialogo = std::make_shared<DialogGrabado>();
    qx::TenantConfig config;
    QStringList sucesos;
    QString avisoPrevia;
    std::string cajaId = qx::nuevoUuid();

    Mostrador() {
        impresoras->instaladas = {qx::ImpresoraSistema{QStringLiteral("TM-T20"), true}};
        config.cif = "B98765430";
        config.impresoraTipo = "termica";
        config.impresoraNombre = "TM-T20";
        config.tpvCajon = true;
    }

    qx::EntornoCobro entorno() {
        qx::EntornoCobro e;
        e.repositorios = &repos;
        e.empresaId = b.empresa;
        e.config = [this] { return config; };
        const std::string caja = cajaId;
        e.caja = [caja]() -> QCoro::Task<qx::CajaDelCobro> {
            co_return qx::CajaDelCobro{caja, std::string("Ana")};
        };
        qx::TicketPrinter::Entorno ep;
        ep.impresoras = impresoras;
        ep.dialogo = dialogo;
        e.impresora = std::make_shared<qx::TicketPrinter>(ep);
        e.cajon = std::make_shared<qx::CajonService>(impresoras);
        e.vistaPrevia = [this](qx::Ticket t, QByteArray pdf, QString aviso) -> QCoro::Task<void> {
            // Jobs sent while the preview is open would be recorded before it closes.
            sucesos << QStringLiteral("previa:") + QString::fromStdString(t.numero) +
                           (pdf.startsWith("%PDF") ? "" : " sin pdf");
            avisoPrevia = aviso;
            sucesos << QStringLiteral("previa cerrada");
            co_return;
        };
        return e;
    }

    // The print jobs in order: "ticket" for a receipt, "cajon" for a drawer pulse.
    QStringList trabajos() const {
        QStringList r;
        for (const auto &t : impresoras->trabajos)
            r << (t.crudo ? (t.datos == qx::CajonService::pulso() ? "cajon" : "crudo") : "ticket");
        return r;
    }

    std::string abrirMesa(const qx::MesaTPV &mesa, std::vector<qx::LineaTPV> lineas) {
        qx::ContenidoCocina c;
        c.lineas = std::move(lineas);
        auto g = esperar(repos.cocina(b.empresa).abrirMesa(mesa, c));
        return g.actual->version;
    }
    Json mesas() { return b.filas("cocina_mesas"); }
    Json tickets() { return b.filas("tickets"); }
    Json caja() {
        const Json f = b.filas("cajas");
        return f.empty() ? Json() : f.at(0);
    }
};

qx::VentaCobro ventaMesa(const qx::MesaTPV &mesa, std::optional<std::string> version,
                         bool imprimir = true) {
    qx::VentaCobro v;
    v.lineas = {lineaTpv("cafe", 1.5, 3), lineaTpv("tostada", 7.85, 1)};
    v.total = 12.35;
    v.mesa = mesa;
    v.versionCocina = std::move(version);
    v.impresoraActiva = imprimir;
    return v;
}

qx::EleccionCobro efectivo(double entregado, double cambio) {
    qx::EleccionCobro e;
    e.metodo = "efectivo";
    e.efectivoEntregado = entregado;
    e.cambio = cambio;
    return e;
}

}  // namespace

class TestCobro : public QObject {
    Q_OBJECT

private:
    std::optional<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void init() { reloj_.emplace(QDateTime(QDate(2025, 6, 2), QTime(10, 0), Qt::UTC)); }
    void cleanup() { reloj_.reset(); }

    // The whole road of a charged table: claim, ticket, till, receipt, drawer.
    void cobroDeMesa_data() {
        QTest::addColumn<QString>("metodo");
        QTest::addColumn<bool>("imprimir");
        QTest::addColumn<bool>("conNombre");
        QTest::addColumn<QStringList>("esperados");  // sucesos + trabajos, in order
        QTest::newRow("efectivo impreso")
            << "efectivo" << true << true << QStringList{"ticket", "cajon"};
        QTest::newRow("tarjeta impresa: sin cajón")
            << "tarjeta" << true << true << QStringList{"ticket"};
        QTest::newRow("impresora apagada: vista previa y luego el cajón")
            << "efectivo" << false << true
            << QStringList{"previa:T2025/0001", "previa cerrada", "cajon"};
        QTest::newRow("sin nombre de impresora: vista previa")
            << "efectivo" << true << false << QStringList{"previa:T2025/0001", "previa cerrada"};
        QTest::newRow("bizum sin impresora: sin cajón")
            << "bizum" << false << true << QStringList{"previa:T2025/0001", "previa cerrada"};
    }
    void cobroDeMesa() {
        QFETCH(QString, metodo);
        QFETCH(bool, imprimir);
        QFETCH(bool, conNombre);
        QFETCH(QStringList, esperados);
        Mostrador m;
        if (!conNombre) m.config.impresoraNombre.reset();
        const qx::MesaTPV mesa{3, "terraza"};
        const std::string version = m.abrirMesa(mesa, {lineaTpv("cafe", 1.5, 3)});

        qx::ProcesoCobro p(m.entorno(), ventaMesa(mesa, version, imprimir));
        qx::EleccionCobro e = efectivo(20, 7.65);
        e.metodo = metodo.toStdString();
        const qx::ResultadoCobro r = esperar(p.cobrar(e));
        qxtest::procesarEventos(50);  // the drawer pulse is not waited for

        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QVERIFY(m.mesas().empty());
        const Json tickets = m.tickets();
        QCOMPARE(tickets.size(), 1u);
        const Json &t = tickets.at(0);
        QCOMPARE(t["id"], Json(p.ticketId()));
        QCOMPARE(t["numero"], Json("T2025/0001"));
        QCOMPARE(t["metodo_pago"], Json(metodo.toStdString()));
        QCOMPARE(t["total"].get<double>(), 12.35);
        QCOMPARE(t["efectivo_entregado"].get<double>(), 20.0);
        QCOMPARE(t["cambio"].get<double>(), 7.65);
        QCOMPARE(t["caja_id"], Json(m.cajaId));
        QCOMPARE(t["operador_nombre"], Json("Ana"));
        QCOMPARE(t["lineas"].size(), 2u);
        QVERIFY(t["verifactu_huella"].is_string());

        const Json caja = m.caja();
        QCOMPARE(caja["total_ventas"].get<double>(), 12.35);
        QCOMPARE(caja["num_tickets"].get<int>(), 1);
        QCOMPARE(caja["totales_por_metodo"][metodo.toStdString()].get<double>(), 12.35);

        QCOMPARE(m.sucesos + m.trabajos(), esperados);
        QCOMPARE(r.cajonPedido, metodo == "efectivo");  // also without a printer name
        if (esperados.contains("cajon"))
            QCOMPARE(m.impresoras->trabajos.back().impresora, QStringLiteral("TM-T20"));
    }

    // Another device charged the table first: nothing is created, no number is taken.
    void mesaYaCobrada() {
        Mostrador m;
        const qx::MesaTPV mesa{3, "interior"};
        const std::string version = m.abrirMesa(mesa, {lineaTpv("cafe", 1.5, 1)});
        QCOMPARE(esperar(m.repos.cocina(m.b.empresa).reclamarMesa(mesa.docId(), version)),
                 qx::Reclamo::Concedido);

        qx::ProcesoCobro p(m.entorno(), ventaMesa(mesa, version));
        const qx::ResultadoCobro r = esperar(p.cobrar(efectivo(0, 0)));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::YaCobrada);
        QVERIFY(!r.ticket);
        QVERIFY(m.tickets().empty());
        QCOMPARE(m.b.contador("tickets"), 0LL);
        QVERIFY(m.caja().is_null());
        QVERIFY(m.trabajos().isEmpty() && m.sucesos.isEmpty());
    }

    // A ticket belongs to a company: a charge started without one is refused with its
    // reason and writes nothing (no number, no ticket, no till, no print job).
    void sinEmpresaNoCobra() {
        Mostrador m;
        qx::EntornoCobro e = m.entorno();
        e.empresaId.clear();
        qx::VentaCobro v;
        v.lineas = {lineaTpv("cafe", 1.5, 2)};
        v.total = 3;
        qx::ProcesoCobro p(std::move(e), std::move(v));
        QString motivo;
        try {
            esperar(p.cobrar(efectivo(0, 0)));
        } catch (const std::runtime_error &error) {
            motivo = QString::fromUtf8(error.what());
        }
        QVERIFY2(motivo.contains(QStringLiteral("empresa")), qPrintable(motivo));
        QVERIFY(!p.numerado());
        QVERIFY(m.tickets().empty());
        QCOMPARE(m.b.contador("tickets"), 0LL);
        QVERIFY(m.caja().is_null());
        QVERIFY(m.trabajos().isEmpty() && m.sucesos.isEmpty());
    }

    // The charge is one backend call keyed by the ticket's id. Whatever fails, nothing is
    // charged twice: a lost answer, a timeout or a busy database is tried again at once
    // (up to three calls), a call done whose answers keep getting lost is answered by the
    // stored ticket on the next press, and a refusal leaves the table open and nothing
    // written. Every case checks the ticket, its number, the table, the till, the stock
    // and the operation log.
    void fallosDelCobroSinDobles_data() {
        QTest::addColumn<QString>("codigo");  // the error injected
        QTest::addColumn<int>("fallidas");    // calls failing before touching anything
        QTest::addColumn<int>("perdidas");    // calls done whose answer is lost
        QTest::addColumn<bool>("reintento");  // the first press fails: pressed again
        QTest::addColumn<bool>("pedido");
        const QString red = QString::fromLatin1(qx::codigos::red);
        const QString tiempo = QString::fromLatin1(qx::codigos::tiempoAgotado);
        const QString ocupada = QString::fromLatin1(qx::codigos::ocupado);
        QTest::newRow("red una vez") << red << 1 << 0 << false << false;
        QTest::newRow("tiempo agotado dos veces") << tiempo << 2 << 0 << false << false;
        QTest::newRow("base ocupada") << ocupada << 1 << 0 << false << true;
        QTest::newRow("respuesta perdida") << red << 0 << 1 << false << false;
        QTest::newRow("fallo y respuesta perdida") << tiempo << 1 << 1 << false << true;
        QTest::newRow("tres respuestas perdidas") << red << 0 << 3 << true << false;
        QTest::newRow("red caída") << red << 3 << 0 << true << true;
        QTest::newRow("rechazo: la mesa cambió") << "P0001" << 1 << 0 << true << false;
    }
    void fallosDelCobroSinDobles() {
        QFETCH(QString, codigo);
        QFETCH(int, fallidas);
        QFETCH(int, perdidas);
        QFETCH(bool, reintento);
        QFETCH(bool, pedido);
        Mostrador m;
        const std::string producto = m.b.producto(10);
        std::vector<qx::LineaTPV> lineas = {lineaTpv(producto, 1.5, 3)};
        qx::VentaCobro v;
        v.lineas = lineas;
        v.total = 4.5;
        qx::ContenidoCocina c;
        c.lineas = lineas;
        auto cocina = m.repos.cocina(m.b.empresa);
        if (pedido) {
            v.pedido = qx::PedidoTPV{qx::nuevoUuid(), "Luis", std::nullopt, QTime(13, 30), false};
            v.versionCocina = esperar(cocina.abrirPedido(*v.pedido, c)).actual->version;
        } else {
            v.mesa = qx::MesaTPV{5, "interior"};
            v.versionCocina = esperar(cocina.abrirMesa(*v.mesa, c)).actual->version;
        }
        auto filasCocina = [&] { return m.b.filas(pedido ? "cocina_pedidos" : "cocina_mesas"); };
        auto stock = [&] { return m.b.fila("productos", producto)["stock_actual"].get<double>(); };
        auto cobros = [&] {
            int n = 0;
            for (const Json &f : m.b.filas("operaciones_log"))
                if (f["operacion"] == Json("cobrar")) ++n;
            return n;
        };
        qx::ProcesoCobro p(m.entorno(), v);
        auto &fallos = m.b.backend.fallos();
        if (fallidas)
            fallos.fallarSiguientes("cobrar_ticket", fallidas,
                                    qx::BackendError(codigo.toStdString(), "Fallo simulado"));
        if (perdidas) fallos.perderRespuestaTrasConfirmar("cobrar_ticket", perdidas);
        if (reintento) {
            QVERIFY_THROWS_EXCEPTION(qx::BackendError, esperar(p.cobrar(efectivo(0, 0))));
            const bool hecho = perdidas > 0;  // the call was done, its answers lost
            QCOMPARE(m.tickets().size(), hecho ? 1u : 0u);
            QCOMPARE(filasCocina().size(), hecho ? 0u : 1u);
            QCOMPARE(stock(), hecho ? 7.0 : 10.0);
            QCOMPARE(cobros(), hecho ? 1 : 0);
            QCOMPARE(m.caja().is_null() ? 0 : m.caja()["num_tickets"].get<int>(), hecho ? 1 : 0);
            fallos.limpiar();
        }
        const qx::ResultadoCobro r = esperar(p.cobrar(efectivo(0, 0)));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QCOMPARE(r.ticket->id, p.ticketId());
        const Json tickets = m.tickets();
        QCOMPARE(tickets.size(), 1u);
        QCOMPARE(tickets.at(0)["numero"], Json("T2025/0001"));
        QCOMPARE(tickets.at(0)["verifactu_huella"], Json(*r.ticket->verifactu.huella));
        QCOMPARE(m.b.contador("tickets"), 1LL);
        QVERIFY(filasCocina().empty());
        QCOMPARE(m.caja()["num_tickets"].get<int>(), 1);
        QCOMPARE(m.caja()["total_ventas"].get<double>(), 4.5);
        QCOMPARE(stock(), 7.0);
        QCOMPARE(cobros(), 1);

        // Pressed once more (a double click, a retry after the receipt): nothing new, and
        // the ticket that has its record keeps it (no second fingerprint nor chain link).
        esperar(p.cobrar(efectivo(0, 0)));
        QCOMPARE(m.tickets().size(), 1u);
        QCOMPARE(m.tickets().at(0)["verifactu_huella"], Json(*r.ticket->verifactu.huella));
        QCOMPARE(m.b.filas("verifactu_cadena").size(), 1u);
        QCOMPARE(m.caja()["num_tickets"].get<int>(), 1);
        QCOMPARE(stock(), 7.0);
        QCOMPARE(cobros(), 1);

        qx::VentaCobro otra;
        otra.lineas = {lineaTpv("cafe", 1.5, 2)};
        otra.total = 3;
        qx::ProcesoCobro siguiente(m.entorno(), otra);
        QCOMPARE(QString::fromStdString(esperar(siguiente.cobrar(efectivo(0, 0))).ticket->numero),
                 QStringLiteral("T2025/0002"));
        QCOMPARE(m.caja()["num_tickets"].get<int>(), 2);
    }

    // A charge that failed with one series and is tried again with another numbers the
    // ticket in the new series; the first series' counter is left as it was and no
    // number stays reserved under it.
    void serieCambiadaTrasElFallo() {
        Mostrador m;
        const std::string bar = m.b.serie("BAR", 41, "ticket");
        const std::string ter = m.b.serie("TER", 7, "ticket");
        auto serie = [](std::string id, std::string prefijo) {
            qx::SerieFact s;
            s.id = std::move(id);
            s.prefijo = std::move(prefijo);
            s.tipoDoc = "ticket";
            return s;
        };
        qx::VentaCobro v = ventaMesa(qx::MesaTPV{}, std::nullopt);
        v.mesa.reset();
        qx::ProcesoCobro p(m.entorno(), v);
        qx::EleccionCobro e = efectivo(0, 0);
        e.serie = serie(bar, "BAR");
        m.b.backend.fallos().fallarSiguientes("cobrar_ticket", 3);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError, esperar(p.cobrar(e)));
        e.serie = serie(ter, "TER");
        const qx::ResultadoCobro r = esperar(p.cobrar(e));
        QCOMPARE(r.ticket->numero, std::string("TER2025/0007"));
        QCOMPARE(m.tickets().size(), 1u);
        QCOMPARE(m.b.fila("series", ter)["siguiente_numero"].get<int>(), 8);
        QCOMPARE(m.b.fila("series", bar)["siguiente_numero"].get<int>(), 41);
        const Json reservas = m.b.filas("numeros_reservados");
        QCOMPARE(reservas.size(), 1u);
        QCOMPARE(reservas.at(0)["contador"], Json("serie:" + ter));
        QCOMPARE(reservas.at(0)["numero"].get<int>(), 7);

        // The second series, charged again with the same id: the stored ticket.
        e.serie = serie(bar, "BAR");
        QCOMPARE(esperar(p.cobrar(e)).ticket->numero, std::string("TER2025/0007"));
        QCOMPARE(m.b.fila("series", bar)["siguiente_numero"].get<int>(), 41);
    }

    // A ticket whose record could not be made (the chain stayed busy) is left
    // "pendiente" without fingerprint; the recovery pass makes it, in the same chain.
    void huellaPendienteLaCompletaLaPasada() {
        Mostrador m;
        qx::VentaCobro v = ventaMesa(qx::MesaTPV{}, std::nullopt);
        v.mesa.reset();
        qx::ProcesoCobro p(m.entorno(), v);
        m.b.backend.fallos().fallarSiguientes(
            "obtener_huella_anterior", 100,
            qx::BackendError(qx::codigos::ocupado, "La base de datos está ocupada"));
        const qx::ResultadoCobro r = esperar(p.cobrar(efectivo(0, 0)));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QVERIFY(!r.ticket->verifactu.huella);
        QVERIFY(m.b.backend.fallos().llamadas("obtener_huella_anterior") > 5);  // retried
        Json t = m.tickets().at(0);
        QVERIFY(t["verifactu_huella"].is_null());
        QCOMPARE(t["verifactu_estado_envio"], Json("pendiente"));
        m.b.backend.fallos().limpiar();
        const size_t movimientos = m.b.filas("stock_movimientos").size();
        const size_t operaciones = m.b.filas("operaciones_log").size();

        // The background pass (at start-up and every hour) makes it, once: a second pass
        // leaves the ticket, the chain, the stock and the log as they were.
        auto transporte = std::make_shared<TransporteSinAgencia>();
        esperar(
            qx::ProcesoRecuperacion::pasadaVerifactu(&m.b.backend, m.b.empresa, {}, transporte));
        t = m.tickets().at(0);
        QVERIFY(t["verifactu_huella"].is_string());
        QCOMPARE(t["verifactu_es_primera"], Json(true));
        esperar(
            qx::ProcesoRecuperacion::pasadaVerifactu(&m.b.backend, m.b.empresa, {}, transporte));
        QCOMPARE(m.tickets().at(0).dump(), t.dump());
        QCOMPARE(m.b.filas("verifactu_cadena").size(), 1u);
        QCOMPARE(m.b.envios->ids, std::vector<std::string>{r.ticket->id});
        QCOMPARE(m.b.filas("stock_movimientos").size(), movimientos);
        QCOMPARE(m.b.filas("operaciones_log").size(), operaciones);
        QCOMPARE(esperar(m.repos.tickets(m.b.empresa).completarPendientes()), 0);
    }

    // A receipt that did not print is shown in preview with the reason (from where it
    // can be printed again), and the drawer opens after that preview.
    void reciboNoImpreso_data() {
        QTest::addColumn<bool>("lanza");
        QTest::newRow("la impresora no lo aceptó") << false;
        QTest::newRow("la impresión falló") << true;
    }
    void reciboNoImpreso() {
        QFETCH(bool, lanza);
        Mostrador m;
        m.impresoras->respuesta = lanza;  // the spooler takes the pulse when printing threw
        m.impresoras->imprimirFalla = lanza;
        m.dialogo->respuesta = false;  // a failed direct print goes to the dialog: not printed
        qx::VentaCobro v = ventaMesa(qx::MesaTPV{}, std::nullopt);
        v.mesa.reset();
        qx::ProcesoCobro p(m.entorno(), v);
        const qx::ResultadoCobro r = esperar(p.cobrar(efectivo(20, 7.65)));
        qxtest::procesarEventos(50);
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QVERIFY(!r.reciboImpreso);
        QVERIFY(!r.avisoRecibo.isEmpty());
        QCOMPARE(m.avisoPrevia, r.avisoRecibo);
        QCOMPARE(m.sucesos, (QStringList{"previa:T2025/0001", "previa cerrada"}));
        QVERIFY(r.cajonPedido);
        QCOMPARE(m.impresoras->trabajos.back().datos, qx::CajonService::pulso());
    }
};

QTEST_MAIN(TestCobro)
#include "test_proceso_cobro.moc"
