// Charging a sale without screens: the claim of the table or order, the one numbered
// ticket however often a failed charge is tried again, the row written back when no
// ticket could be made, the till totals, and the receipt and drawer in their order.

#include "shared/printing/apoyo_impresion.h"
#include "shared/procesos/proceso_cobro.h"
#include "shared/repositories/banco.h"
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

// The embedded backend, whose reads of a table can be made to fail (a read-back that
// does not reach the backend).
class BackendCobro : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    std::map<std::string, int> lecturasFallidas;

    QCoro::Task<Json> select(qx::Query q) override {
        auto it = lecturasFallidas.find(q.table);
        if (it != lecturasFallidas.end() && it->second > 0) {
            --it->second;
            throw qx::BackendError(qx::codigos::red, "Lectura fallida simulada");
        }
        co_return co_await SqliteBackend::select(std::move(q));
    }
};

// A company with VeriFactu, a till opened by Ana and recording printers. Everything the
// charge did is written down in `sucesos`, in order.
struct Mostrador {
    qxtest::BancoDe<BackendCobro> b{true};
    qx::Repositorios repos{b.backend};
    std::shared_ptr<ImpresorasGrabadas> impresoras = std::make_shared<ImpresorasGrabadas>();
    std::shared_ptr<DialogoGrabado> dialogo = std::make_shared<DialogoGrabado>();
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

    // A claim call that fails is no claim: nothing is charged and the sale can be tried
    // again, which then charges it once.
    void reclamoFallidoNoCobra_data() {
        QTest::addColumn<bool>("pedido");
        QTest::newRow("mesa") << false;
        QTest::newRow("pedido") << true;
    }
    void reclamoFallidoNoCobra() {
        QFETCH(bool, pedido);
        Mostrador m;
        qx::VentaCobro v = ventaMesa(qx::MesaTPV{5, "interior"}, std::nullopt);
        if (pedido) {
            v.mesa.reset();
            v.pedido = qx::PedidoTPV{qx::nuevoUuid(), "Luis", std::nullopt, QTime(13, 30), false};
        }
        qx::ProcesoCobro p(m.entorno(), v);
        m.b.backend.fallos().fallarSiguientes(pedido ? "cobrar_pedido" : "cobrar_mesa", 1);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError, esperar(p.cobrar(efectivo(0, 0))));
        QVERIFY(m.tickets().empty());
        QCOMPARE(m.b.contador("tickets"), 0LL);
        QVERIFY(m.caja().is_null());

        const qx::ResultadoCobro r = esperar(p.cobrar(efectivo(0, 0)));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QCOMPARE(m.tickets().size(), 1u);
        QCOMPARE(m.tickets().at(0)["numero"], Json("T2025/0001"));
    }

    // The ticket could not be stored: the table's row is back (impreso true, the sale's
    // lines) and the retry claims it again and makes one ticket with the first number.
    void ticketFallidoDevuelveLaMesa() {
        Mostrador m;
        const qx::MesaTPV mesa{7, "interior"};
        const std::string version = m.abrirMesa(mesa, {lineaTpv("cafe", 1.5, 1)});
        qx::ProcesoCobro p(m.entorno(), ventaMesa(mesa, version));

        m.b.backend.fallos().fallarSiguientes("tickets", qx::WriteVerifier::intentosMaximos);
        QVERIFY_THROWS_EXCEPTION(qx::EscrituraFallida, esperar(p.cobrar(efectivo(0, 0))));
        QVERIFY(m.tickets().empty());
        const Json filas = m.mesas();
        QCOMPARE(filas.size(), 1u);
        QCOMPARE(filas.at(0)["impreso"], Json(true));
        QCOMPARE(filas.at(0)["lineas"].size(), 2u);  // the sale's lines, not the old row's
        QVERIFY(m.caja().is_null());
        QVERIFY(m.trabajos().isEmpty());

        const qx::ResultadoCobro r = esperar(p.cobrar(efectivo(0, 0)));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QCOMPARE(m.tickets().size(), 1u);
        QCOMPARE(m.tickets().at(0)["numero"], Json("T2025/0001"));
        QCOMPARE(m.b.contador("tickets"), 1LL);
        QVERIFY(m.mesas().empty());
        QCOMPARE(m.caja()["num_tickets"].get<int>(), 1);
    }

    // The row could not be written back either: the claim stays this dialog's, so the
    // retry does not meet its own claim as "already charged".
    void sinDevolucionElReintentoCobra() {
        Mostrador m;
        const qx::MesaTPV mesa{8, "interior"};
        const std::string version = m.abrirMesa(mesa, {lineaTpv("cafe", 1.5, 1)});
        qx::ProcesoCobro p(m.entorno(), ventaMesa(mesa, version));
        m.b.backend.fallos().fallarSiguientes("tickets", qx::WriteVerifier::intentosMaximos);
        m.b.backend.fallos().fallarSiguientes("cocina_mesas", 5);
        QVERIFY_THROWS_EXCEPTION(qx::EscrituraFallida, esperar(p.cobrar(efectivo(0, 0))));
        m.b.backend.fallos().limpiar();
        QVERIFY(m.mesas().empty());
        const qx::ResultadoCobro r = esperar(p.cobrar(efectivo(0, 0)));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QCOMPARE(m.tickets().size(), 1u);
    }

    // A ticket stored although the charge was told otherwise (its read-backs failed) is
    // looked for by its id before the table is given back: found, the charge goes on;
    // when the look-up fails too, the table stays claimed and the retry finds it. Never
    // a second row, a second number or a second till entry; the ticket gets its
    // fingerprint.
    void verificacionFallidaSeBuscaAntes_data() {
        QTest::addColumn<int>("lecturasFallidas");
        QTest::addColumn<bool>("cobradoAlPrimero");
        QTest::newRow("la búsqueda lo encuentra") << 2 << true;
        QTest::newRow("la búsqueda también falla") << 3 << false;
    }
    void verificacionFallidaSeBuscaAntes() {
        QFETCH(int, lecturasFallidas);
        QFETCH(bool, cobradoAlPrimero);
        Mostrador m;
        const qx::MesaTPV mesa{6, "interior"};
        const std::string version = m.abrirMesa(mesa, {lineaTpv("cafe", 1.5, 1)});
        qx::ProcesoCobro p(m.entorno(), ventaMesa(mesa, version));
        qx::EleccionCobro e;
        e.metodo = "tarjeta";
        // The write lands with its answer lost, the repeated write is ignored as a
        // duplicate, and the read-backs fail.
        m.b.backend.fallos().perderRespuestaTrasConfirmar("tickets", 1);
        m.b.backend.lecturasFallidas["tickets"] = lecturasFallidas;
        if (!cobradoAlPrimero) {
            QVERIFY_THROWS_EXCEPTION(qx::VerificacionFallida, esperar(p.cobrar(e)));
            QCOMPARE(m.tickets().size(), 1u);
            QVERIFY(m.mesas().empty());  // not given back: its ticket may be stored
            QVERIFY(m.caja().is_null());
        }
        const qx::ResultadoCobro r = esperar(p.cobrar(e));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QCOMPARE(r.ticket->id, p.ticketId());
        QCOMPARE(m.tickets().size(), 1u);
        QCOMPARE(m.b.contador("tickets"), 1LL);
        QCOMPARE(m.tickets().at(0)["numero"], Json("T2025/0001"));
        QCOMPARE(m.tickets().at(0)["verifactu_huella"], Json(*r.ticket->verifactuHuella));
        QVERIFY(m.mesas().empty());
        QCOMPARE(m.caja()["num_tickets"].get<int>(), 1);
    }

    // The numbering and till calls are keyed by the ticket's id, so a lost answer or a
    // failure is simply tried again: one ticket numbered 1 (and the next sale 2), and
    // the till holds the sale once. A till that keeps failing is only logged.
    void numeroYCajaSinDobles_data() {
        QTest::addColumn<QString>("rpc");
        QTest::addColumn<int>("fallidas");    // calls failing before touching anything
        QTest::addColumn<int>("perdidas");    // calls done whose answer is lost
        QTest::addColumn<bool>("reintento");  // the charge failed and was tried again
        QTest::addColumn<int>("enCaja");      // tickets the till holds afterwards
        QTest::newRow("número perdido") << "consumir_numero" << 0 << 1 << true << 1;
        QTest::newRow("número fallido") << "consumir_numero" << 1 << 0 << true << 1;
        QTest::newRow("caja perdida") << "incrementar_caja" << 0 << 1 << false << 1;
        QTest::newRow("caja perdida dos veces") << "incrementar_caja" << 0 << 2 << false << 1;
        QTest::newRow("caja fallida y perdida") << "incrementar_caja" << 1 << 1 << false << 1;
        QTest::newRow("caja caída") << "incrementar_caja" << 3 << 0 << false << 0;
    }
    void numeroYCajaSinDobles() {
        QFETCH(QString, rpc);
        QFETCH(int, fallidas);
        QFETCH(int, perdidas);
        QFETCH(bool, reintento);
        QFETCH(int, enCaja);
        Mostrador m;
        const qx::MesaTPV mesa{5, "interior"};
        const std::string version = m.abrirMesa(mesa, {lineaTpv("cafe", 1.5, 1)});
        qx::ProcesoCobro p(m.entorno(), ventaMesa(mesa, version, false));
        auto &fallos = m.b.backend.fallos();
        if (fallidas) fallos.fallarSiguientes(rpc.toStdString(), fallidas);
        if (perdidas) fallos.perderRespuestaTrasConfirmar(rpc.toStdString(), perdidas);
        if (reintento) {
            QVERIFY_THROWS_EXCEPTION(qx::BackendError, esperar(p.cobrar(efectivo(0, 0))));
            QVERIFY(m.tickets().empty());
            QCOMPARE(m.mesas().size(), 1u);  // given back for the retry
        }
        const qx::ResultadoCobro r = esperar(p.cobrar(efectivo(0, 0)));
        QCOMPARE(r.fin, qx::ResultadoCobro::Fin::Cobrado);
        QCOMPARE(m.tickets().size(), 1u);
        QCOMPARE(m.tickets().at(0)["numero"], Json("T2025/0001"));
        if (enCaja) {
            QCOMPARE(m.caja()["num_tickets"].get<int>(), enCaja);
            QCOMPARE(m.caja()["total_ventas"].get<double>(), 12.35);
        } else {
            QVERIFY(m.caja().is_null() || m.caja()["num_tickets"].get<int>() == 0);
        }

        qx::VentaCobro otra;
        otra.lineas = {lineaTpv("cafe", 1.5, 2)};
        otra.total = 3;
        qx::ProcesoCobro siguiente(m.entorno(), otra);
        QCOMPARE(QString::fromStdString(esperar(siguiente.cobrar(efectivo(0, 0))).ticket->numero),
                 QStringLiteral("T2025/0002"));
        QCOMPARE(m.caja()["num_tickets"].get<int>(), enCaja + 1);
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

    // With a series chosen the ticket is numbered from it; the retry keeps that number.
    void serieElegida() {
        Mostrador m;
        const std::string serie = m.b.serie("BAR", 41, "ticket");
        qx::SerieFact s;
        s.id = serie;
        s.prefijo = "BAR";
        s.tipoDoc = "ticket";
        qx::VentaCobro v = ventaMesa(qx::MesaTPV{}, std::nullopt);
        v.mesa.reset();
        qx::ProcesoCobro p(m.entorno(), v);
        qx::EleccionCobro e = efectivo(0, 0);
        e.serie = s;
        m.b.backend.fallos().fallarSiguientes("tickets", qx::WriteVerifier::intentosMaximos);
        QVERIFY_THROWS_EXCEPTION(qx::EscrituraFallida, esperar(p.cobrar(e)));
        const qx::ResultadoCobro r = esperar(p.cobrar(e));
        QCOMPARE(r.ticket->numero, std::string("BAR2025/0041"));
        QCOMPARE(m.tickets().size(), 1u);
        QCOMPARE(m.b.fila("series", serie)["siguiente_numero"].get<int>(), 42);
    }
};

QTEST_MAIN(TestCobro)
#include "test_proceso_cobro.moc"
