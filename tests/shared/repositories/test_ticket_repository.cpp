// Tickets: numbering, the verified write under faults, the VeriFactu record and its
// submission, the rectifying ticket, the stock, and two devices charging at once.

#include "shared/repositories/ticket_repository.h"

#include "banco.h"
#include "shared/services/write_verifier.h"
#include "support/dos_empresas.h"
#include "support/reloj_instalado.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

#include <ctime>

using qx::Json;
using qx::LineaTicket;
using qx::Ticket;
using qx::TicketRepository;
using qxtest::Banco;
using qxtest::esperar;

namespace {

LineaTicket lineaTicketRepository(std::string producto, double precio, double cantidad,
                                  std::vector<std::string> opciones = {}) {
    LineaTicket l;
    l.productoId = std::move(producto);
    l.nombre = "Línea";
    l.precio = precio;
    l.cantidad = cantidad;
    l.opciones = std::move(opciones);
    return l;
}

TicketRepository::Venta venta(std::vector<LineaTicket> lineas, double total) {
    TicketRepository::Venta v;
    v.lineas = std::move(lineas);
    v.total = total;
    v.metodoPago = "tarjeta";
    v.cajaId = qx::nuevoUuid();
    v.operadorNombre = "Ana";
    return v;
}

// An embedded backend that, when asked, loses the answer of the next update that gives a
// ticket its fingerprint, after it was committed.
class BackendPierdeHuella : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    bool perderHuella = false;

    QCoro::Task<Json> update(qx::Query where, Json values, qx::Returning returning) override {
        if (perderHuella && where.table == "tickets" && values.contains("verifactu_huella")) {
            perderHuella = false;
            fallos().perderRespuestaTrasConfirmar("tickets", 1);
        }
        co_return co_await SqliteBackend::update(std::move(where), std::move(values), returning);
    }
};

Ticket cobrar(TicketRepository &repo, TicketRepository::Venta v) {
    return esperar(repo.crearTicket(std::move(v)));
}

}  // namespace

class TestTicketRepository : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2025, 6, 10), QTime(9, 0), Qt::UTC));
    }
    void cleanup() { reloj_.reset(); }

    // The recovery pass of a company whose tickets were stored without their record
    // (stored newest first, the newest rectifying the oldest): it fingerprints them
    // oldest first, each once, in one chain, and writes the rectifying one's flag and
    // type. Another company's pending tickets, numbered alike, are left as they were.
    void pasadaDeRecuperacionPorEmpresa() {
        qxtest::DosEmpresas d;
        auto envios = std::make_shared<qxtest::Envios>();
        qx::EnvioVerifactuInstalado envio{[&](qx::Backend &, const std::string &) {
            return std::unique_ptr<qx::EnvioVerifactu>(
                std::make_unique<qxtest::EnvioGrabado>(d.backend, envios));
        }};
        std::map<std::string, std::vector<std::string>> ids;  // per company, oldest first
        for (const std::string *e : {&d.a, &d.b}) {
            esperar(d.backend.update(qx::Query("config").eq("empresa_id", *e),
                                     Json{{"cif", "B98765430"}}));
            esperar(d.backend.insert("verifactu_sif_config",
                                     Json{{"empresa_id", *e}, {"verifactu_activo", true}}));
            ids[*e] = {qx::nuevoUuid(), qx::nuevoUuid(), qx::nuevoUuid()};
            for (int n = 3; n >= 1; --n) {
                Ticket t;
                t.id = ids[*e][size_t(n - 1)];
                t.numeroCorrelativo = n;
                t.numero = "T2025/000" + std::to_string(n);
                t.fechaHora = QDateTime(QDate(2025, 6, 10), QTime(8, n), Qt::UTC);
                t.lineas = {lineaTicketRepository("", n == 3 ? -10.0 : 10.0, 1)};
                t.total = n == 3 ? -10 : 10;
                t.verifactu.estadoEnvio = qx::EstadoEnvio::pendiente;
                if (n == 3) t.ticketRectificadoId = ids[*e][0];
                esperar(d.backend.insert("tickets", t.toRow(*e)));
            }
        }
        const QString deB = QString::fromStdString(d.filasDe(d.b).dump());

        TicketRepository repo(d.backend, d.a);
        QCOMPARE(esperar(repo.completarPendientes()), 3);
        std::string anterior;
        for (const std::string &id : ids[d.a]) {
            const Json f = d.fila("tickets", "id", id);
            QVERIFY(f["verifactu_huella"].is_string());
            QCOMPARE(f["verifactu_es_primera"], Json(anterior.empty()));
            if (!anterior.empty()) QCOMPARE(f["verifactu_huella_anterior"], Json(anterior));
            anterior = f["verifactu_huella"].get<std::string>();
        }
        const Json rectificativo = d.fila("tickets", "id", ids[d.a][2]);
        QCOMPARE(rectificativo["verifactu_es_rectificativa"], Json(true));
        QCOMPARE(rectificativo["verifactu_tipo_factura"], Json("R5"));
        QCOMPARE(d.filasDe(d.a).at("verifactu_cadena").size(), 3u);
        QCOMPARE(QString::fromStdString(d.filasDe(d.b).dump()), deB);

        // Sealing a ticket that has its record again, and a second pass, leave every row
        // as it was: no ticket fingerprinted twice.
        const QString deA = QString::fromStdString(d.filasDe(d.a).dump());
        const Ticket sellado =
            esperar(repo.sellar(Ticket::fromRow(d.fila("tickets", "id", ids[d.a][0]))));
        QCOMPARE(Json(sellado.verifactu.huella.value_or("")),
                 d.fila("tickets", "id", ids[d.a][0])["verifactu_huella"]);
        QCOMPARE(esperar(repo.completarPendientes()), 0);
        QCOMPARE(QString::fromStdString(d.filasDe(d.a).dump()), deA);
    }

    // VeriFactu off: the row has "F2" and no submission state; no record, no submission.
    void ventaSinVerifactu() {
        Banco b;
        const std::string cafe = b.producto(10);
        TicketRepository repo(b.backend, b.empresa);
        const Ticket t = cobrar(
            repo, venta({lineaTicketRepository(cafe, 1.5, 2), lineaTicketRepository("", 3, 1)}, 6));
        QCOMPARE(QString::fromStdString(t.numero), QString("T2025/0001"));
        QCOMPARE(QString::fromStdString(t.serie), QString("T"));
        const Json fila = b.fila("tickets", t.id);
        QCOMPARE(fila["verifactu_tipo_factura"], Json("F2"));
        QVERIFY(fila["verifactu_estado_envio"].is_null());
        QCOMPARE(fila["verifactu_bloqueada"], Json(false));
        QCOMPARE(fila["metodo_pago"], Json("tarjeta"));
        QCOMPARE(fila["operador_nombre"], Json("Ana"));
        QVERIFY(!t.verifactu.huella);
        QVERIFY(b.envios->ids.empty());
        QCOMPARE(b.stock(cafe), 8.0);
        qxtest::procesarEventos(20);
        const Json ops = b.filas("operaciones_log");
        QCOMPARE(ops.size(), 1u);
        QCOMPARE(ops[0]["operacion"], Json("cobrar"));
        QCOMPARE(ops[0]["datos_extra"]["numero"], Json("T2025/0001"));
    }

    // VeriFactu on: the row gets the record through the second update; the submission
    // starts after the row is stored.
    void ventaConVerifactu() {
        Banco b(true);
        TicketRepository repo(b.backend, b.empresa);
        const Ticket t = cobrar(repo, venta({lineaTicketRepository("", 12.10, 2)}, 24.20));
        QVERIFY(t.verifactu.huella && t.verifactu.huella->size() == 64);
        QVERIFY(t.verifactu.esPrimera);
        QCOMPARE(t.verifactu.estadoEnvio, std::optional(qx::EstadoEnvio::pendiente));
        QVERIFY(t.verifactu.bloqueada);
        const Json fila = b.fila("tickets", t.id);
        QCOMPARE(fila["verifactu_huella"], Json(*t.verifactu.huella));
        QCOMPARE(fila["verifactu_estado_envio"], Json("pendiente"));
        QCOMPARE(fila["verifactu_bloqueada"], Json(true));
        QCOMPARE(fila["verifactu_huso_horario"], Json("+02:00"));
        QCOMPARE(b.envios->ids, std::vector<std::string>{t.id});
        QCOMPARE(b.envios->filaGuardada, std::vector<bool>{true});
        // The VAT of the fingerprint is the lines' own: 24.20 - 20.00.
        const Json cadena = b.filas("verifactu_cadena");
        QCOMPARE(cadena.size(), 1u);
        QCOMPARE(cadena[0]["tipo_factura"], Json("F2"));
    }

    // The fingerprints of a sale and of its rectifying ticket, worked out from their own
    // total, VAT and local date: two lines at different rates (24.20 at 21 % and 5.50 at
    // 10 %: VAT 4.20 + 0.50), and a sale at 00:30 in Madrid, whose UTC day is the day before.
    void huellasDeVentaYRectificativo_data() {
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("generado");
        QTest::newRow("por la mañana")
            << QDateTime(QDate(2025, 6, 10), QTime(9, 0), Qt::UTC) << "10-06-2025"
            << "2025-06-10T11:00:00+02:00";
        QTest::newRow("00:30 en Madrid")
            << QDateTime(QDate(2025, 6, 9), QTime(22, 30), Qt::UTC) << "10-06-2025"
            << "2025-06-10T00:30:00+02:00";
    }
    void huellasDeVentaYRectificativo() {
        QFETCH(QDateTime, ahora);
        QFETCH(QString, fecha);
        QFETCH(QString, generado);
        reloj_->fijar(ahora);
        Banco b(true);
        TicketRepository repo(b.backend, b.empresa);
        LineaTicket reducido = lineaTicketRepository("", 5.50, 1);
        reducido.iva = 10;
        const Ticket t =
            cobrar(repo, venta({lineaTicketRepository("", 12.10, 2), reducido}, 29.70));
        const std::string huella = qxtest::huellaEsperada("B98765430", "T2025/0001", fecha, "F2",
                                                          "4.70", "29.70", "", generado);
        QCOMPARE(t.verifactu.huella, std::optional<std::string>(huella));
        QCOMPARE(b.fila("tickets", t.id)["verifactu_huella"], Json(huella));

        const Ticket r = esperar(repo.crearTicketRectificativo(std::nullopt, t));
        const std::string huellaR =
            qxtest::huellaEsperada("B98765430", "T2025/0002", fecha, "R5", "-4.70", "-29.70",
                                   QString::fromStdString(huella), generado);
        QCOMPARE(r.verifactu.huella, std::optional<std::string>(huellaR));
        QCOMPARE(b.fila("tickets", r.id)["verifactu_huella"], Json(huellaR));
    }

    // The update that gives the row its record: when its answer is lost after the
    // commit, the row is read back and holds it, so the ticket carries the record and
    // its submission starts. When the backend refused it, the ticket still carries the
    // record but nothing is submitted.
    void registroTrasFalloDeLaActualizacion_data() {
        QTest::addColumn<bool>("rechazada");
        QTest::newRow("respuesta perdida") << false;
        QTest::newRow("rechazada") << true;
    }
    void registroTrasFalloDeLaActualizacion() {
        QFETCH(bool, rechazada);
        qxtest::BancoDe<BackendPierdeHuella> b(true);
        TicketRepository repo(b.backend, b.empresa);
        if (rechazada) {
            b.backend.baseDatos().ejecutar(
                "CREATE TRIGGER prueba_rechazo BEFORE UPDATE OF verifactu_huella ON tickets "
                "BEGIN SELECT RAISE(ABORT, 'rechazada por la prueba'); END");
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression("^Error calculando huella para ticket T2025/0001: "));
        } else {
            b.backend.perderHuella = true;
        }
        const Ticket t = cobrar(repo, venta({lineaTicketRepository("", 12.10, 2)}, 24.20));
        QVERIFY(t.verifactu.huella && t.verifactu.huella->size() == 64);
        QCOMPARE(t.verifactu.estadoEnvio,
                 std::optional<qx::EstadoEnvio>(qx::EstadoEnvio::pendiente));
        QVERIFY(t.verifactu.bloqueada);
        const Json fila = b.fila("tickets", t.id);
        if (rechazada) {
            QVERIFY(fila["verifactu_huella"].is_null());
            QVERIFY(b.envios->ids.empty());
            QVERIFY(b.filas("verifactu_cadena").empty());
        } else {
            QCOMPARE(fila["verifactu_huella"], Json(*t.verifactu.huella));
            QCOMPARE(b.envios->ids, std::vector<std::string>{t.id});
            QCOMPARE(b.filas("verifactu_cadena").size(), 1u);
        }
    }

    void sinCifLaVentaSigue() {
        Banco b(true, Json(""));
        TicketRepository repo(b.backend, b.empresa);
        QTest::ignoreMessage(
            QtWarningMsg,
            "Error calculando huella para ticket T2025/0001: VeriFactu: La empresa no "
            "tiene CIF configurado. Configúralo en Opciones > Mi Negocio antes de emitir "
            "facturas VeriFactu.");
        const Ticket t = cobrar(repo, venta({lineaTicketRepository("", 5, 1)}, 5));
        QVERIFY(!t.verifactu.huella);
        QVERIFY(b.fila("tickets", t.id)["verifactu_huella"].is_null());
        // Left where the recovery pass finds it once the tax number is set.
        QCOMPARE(b.fila("tickets", t.id)["verifactu_estado_envio"], Json("pendiente"));
        QVERIFY(b.envios->ids.empty());
    }

    // Unreadable VeriFactu settings are not "VeriFactu off": read again a few times, and
    // when they stay unreadable the sale stands, without fingerprint, and its row waits
    // "pendiente" for the pass.
    void configuracionIlegibleDejaPendiente() {
        Banco b(true);
        TicketRepository repo(b.backend, b.empresa);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Error calculando huella para ticket T2025/0001: "
                                                "No se pudo leer la configuración VeriFactu"));
        // The ticket is written first; the settings are read only for its record.
        b.backend.fallos().fallarSiguientes("verifactu_sif_config", 100);
        const Ticket t = cobrar(repo, venta({lineaTicketRepository("", 5, 1)}, 5));
        QVERIFY(b.backend.fallos().llamadas("verifactu_sif_config") > 1);
        QVERIFY(!t.verifactu.huella);
        QCOMPARE(t.verifactu.estadoEnvio, std::optional(qx::EstadoEnvio::pendiente));
        const Json fila = b.fila("tickets", t.id);
        QVERIFY(fila["verifactu_huella"].is_null());
        QCOMPARE(fila["verifactu_estado_envio"], Json("pendiente"));
        QVERIFY(b.envios->ids.empty());
    }

    void ventaEnSerie() {
        Banco b;
        const std::string serie = b.serie("B", 9, "ticket");
        TicketRepository repo(b.backend, b.empresa);
        auto v = venta({lineaTicketRepository("", 1, 1)}, 1);
        qx::SerieFact s;
        s.id = serie;
        s.prefijo = "B";
        v.serie = s;
        const Ticket t = cobrar(repo, v);
        QCOMPARE(QString::fromStdString(t.numero), QString("B2025/0009"));
        QCOMPARE(QString::fromStdString(t.serie), QString("B"));
        QCOMPARE(t.numeroCorrelativo, 9);
        QCOMPARE(b.contador("tickets"), 0);
    }

    // Faults of the write: retried without a second row, or reported; a refused sale
    // spends its number and moves no stock.
    void fallosDeEscritura_data() { qxtest::filasFallosDeEscritura(); }
    void fallosDeEscritura() {
        QFETCH(int, fallos);
        QFETCH(int, perdidas);
        QFETCH(bool, creado);
        Banco b;
        const std::string cafe = b.producto(10);
        TicketRepository repo(b.backend, b.empresa);
        if (fallos) b.backend.fallos().fallarSiguientes("tickets", fallos);
        if (perdidas) b.backend.fallos().perderRespuestaTrasConfirmar("tickets", perdidas);
        if (creado) {
            const Ticket t = cobrar(repo, venta({lineaTicketRepository(cafe, 1, 1)}, 1));
            QCOMPARE(b.filas("tickets").size(), 1u);
            QCOMPARE(b.stock(cafe), 9.0);
        } else {
            QVERIFY_THROWS_EXCEPTION(qx::EscrituraFallida,
                                     cobrar(repo, venta({lineaTicketRepository(cafe, 1, 1)}, 1)));
            QCOMPARE(b.filas("tickets").size(), 0u);
            QCOMPARE(b.stock(cafe), 10.0);
            const Ticket t = cobrar(repo, venta({lineaTicketRepository(cafe, 1, 1)}, 1));
            QCOMPARE(QString::fromStdString(t.numero), QString("T2025/0002"));
        }
    }

    // A sale whose amounts or quantities are not numbers, or with a negative quantity,
    // is refused with its reason before anything is written or numbered.
    void cifrasQueNoSonNumeros_data() {
        QTest::addColumn<double>("precio");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("error");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("cantidad infinita")
            << 1.0 << inf << 1.0 << "Cantidad no válida en la línea 1 del ticket";
        QTest::newRow("cantidad 1e308")
            << 1.0 << 1e308 << 1.0 << "Cantidad no válida en la línea 1 del ticket";
        QTest::newRow("cantidad NaN")
            << 1.0 << nan << 1.0 << "Cantidad no válida en la línea 1 del ticket";
        QTest::newRow("cantidad negativa")
            << 1.0 << -1.0 << -1.0 << "Cantidad negativa en la línea 1 del ticket";
        QTest::newRow("precio NaN")
            << nan << 1.0 << 1.0 << "Precio no válido en la línea 1 del ticket";
        QTest::newRow("total infinito") << 1.0 << 1.0 << inf << "Importe no válido en el ticket";
    }
    void cifrasQueNoSonNumeros() {
        QFETCH(double, precio);
        QFETCH(double, cantidad);
        QFETCH(double, total);
        QFETCH(QString, error);
        Banco b;
        const std::string cafe = b.producto(10);
        TicketRepository repo(b.backend, b.empresa);
        QString obtenido;
        try {
            cobrar(repo, venta({lineaTicketRepository(cafe, precio, cantidad)}, total));
        } catch (const std::invalid_argument &e) {
            obtenido = QString::fromUtf8(e.what());
        }
        QCOMPARE(obtenido, error);
        QCOMPARE(b.filas("tickets").size(), 0u);
        QCOMPARE(b.filas("cajas").size(), 0u);
        QCOMPARE(b.stock(cafe), 10.0);
        QCOMPARE(b.contador("tickets"), 0LL);
    }

    void numeracionFallidaNoEscribe() {
        Banco b;
        TicketRepository repo(b.backend, b.empresa);
        b.backend.fallos().fallarSiguientes("consumir_numero", 1);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError,
                                 cobrar(repo, venta({lineaTicketRepository("", 1, 1)}, 1)));
        QCOMPARE(b.filas("tickets").size(), 0u);
    }

    // The number is taken against the ticket's id: a numbering call whose answer was
    // lost, made again for the same ticket, gets the same number, and the next ticket
    // the next one (no gap); another id takes its own.
    void numeroPerdidoSeRecupera_data() {
        QTest::addColumn<bool>("enSerie");
        QTest::newRow("contador de tickets") << false;
        QTest::newRow("serie") << true;
    }
    void numeroPerdidoSeRecupera() {
        QFETCH(bool, enSerie);
        Banco b;
        TicketRepository repo(b.backend, b.empresa);
        auto v = venta({lineaTicketRepository("", 1, 1)}, 1);
        const char *rpc = "consumir_numero";
        if (enSerie) {
            qx::SerieFact s;
            s.id = b.serie("B", 9, "ticket");
            s.prefijo = "B";
            v.serie = s;
            rpc = "consumir_numero_serie";
        }
        const int primero = enSerie ? 9 : 1;
        const std::string id = qx::nuevoUuid();
        b.backend.fallos().perderRespuestaTrasConfirmar(rpc, 1);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError, esperar(repo.numerar(v, id)));
        const Ticket t = esperar(repo.numerar(v, id));
        QCOMPARE(t.numeroCorrelativo, primero);
        QCOMPARE(esperar(repo.numerar(v, id)).numeroCorrelativo, primero);
        esperar(repo.guardar(t));
        QCOMPARE(cobrar(repo, v).numeroCorrelativo, primero + 1);
        QCOMPARE(b.filas("tickets").size(), 2u);
    }

    // A lost answer after the insert of the rectifying ticket: the retry finds its own
    // row and goes on, so there is one rectifying ticket and the original is marked.
    void rectificativo_data() { qxtest::filasRectificacion(); }
    void rectificativo() {
        QFETCH(bool, verifactu);
        QFETCH(int, perdidas);
        Banco b(verifactu);
        const std::string cafe = b.producto(10);
        const std::string te = b.producto(10, true, "Té");
        TicketRepository repo(b.backend, b.empresa);
        const Ticket original = cobrar(repo, venta({lineaTicketRepository(cafe, 10.5, 1, {"leche"}),
                                                    lineaTicketRepository(te, 7.5, 2)},
                                                   25.50));
        QCOMPARE(b.stock(te), 8.0);
        b.olvidarEnvios();
        if (perdidas) b.backend.fallos().perderRespuestaTrasConfirmar("tickets", perdidas);

        std::optional<std::string> motivo = "Ticket rectificativo de ticket Nº: " + original.numero;
        const Ticket r = esperar(repo.crearTicketRectificativo(std::move(motivo), original));
        QCOMPARE(r.total, -25.50);
        QCOMPARE(r.lineas.size(), 2u);
        QCOMPARE(r.lineas[0].precio, -10.5);
        QCOMPARE(r.lineas[0].opciones, std::vector<std::string>{"leche"});
        QCOMPARE(QString::fromStdString(r.numero), QString("T2025/0002"));
        QCOMPARE(r.ticketRectificadoId, std::optional<std::string>(original.id));
        QCOMPARE(b.filas("tickets").size(), 2u);
        QCOMPARE(b.fila("tickets", original.id)["estado"], Json("rectificado"));
        QCOMPARE(b.stock(cafe), 10.0);
        QCOMPARE(b.stock(te), 10.0);
        if (verifactu) {
            QCOMPARE(r.verifactu.tipoFactura, std::optional<std::string>("R5"));
            QVERIFY(r.verifactu.esRectificativa && r.verifactu.bloqueada);
            const Json fila = b.fila("tickets", r.id);
            QCOMPARE(fila["verifactu_tipo_factura"], Json("R5"));
            QCOMPARE(fila["verifactu_es_rectificativa"], Json(true));
            QCOMPARE(fila["verifactu_huella_anterior"], Json(*original.verifactu.huella));
            QCOMPARE(b.envios->ids, std::vector<std::string>{r.id});
        } else {
            QVERIFY(!r.verifactu.huella);
        }
    }

    // The rectifying ticket keeps the cancelled ticket's customer.
    void rectificativoConCliente() {
        Banco b;
        TicketRepository repo(b.backend, b.empresa);
        Ticket original = cobrar(repo, venta({lineaTicketRepository("", 3, 1)}, 3));
        esperar(b.backend.update(qx::Query("tickets").eq("id", original.id),
                                 Json{{"cliente_id", "cli-7"}}));
        original.clienteId = "cli-7";
        const Ticket r = esperar(repo.crearTicketRectificativo(std::nullopt, original));
        QCOMPARE(QString::fromStdString(r.clienteId), QString("cli-7"));
        QCOMPARE(b.fila("tickets", r.id)["cliente_id"], Json("cli-7"));
    }

    // A rectification whose mark of the cancelled ticket does not take: another
    // company's ticket is never marked, and a mark the backend accepts without applying
    // (a trigger that ignores it) is not taken for done.
    void rectificativoSinMarcaDelOriginal_data() {
        QTest::addColumn<bool>("deOtraEmpresa");
        QTest::newRow("ticket de otra empresa") << true;
        QTest::newRow("marca ignorada") << false;
    }
    void rectificativoSinMarcaDelOriginal() {
        QFETCH(bool, deOtraEmpresa);
        Banco b;
        TicketRepository repo(b.backend, b.empresa);
        const Ticket original = cobrar(repo, venta({lineaTicketRepository("", 3, 1)}, 3));
        const std::string otra = qx::nuevoUuid();
        TicketRepository repoOtra(b.backend, otra);
        if (deOtraEmpresa) {
            esperar(b.backend.insert("empresas", Json{{"id", otra}}));
        } else {
            b.backend.baseDatos().ejecutar(
                "CREATE TRIGGER prueba_ignora BEFORE UPDATE OF estado ON tickets "
                "BEGIN SELECT RAISE(IGNORE); END");
        }
        TicketRepository &quien = deOtraEmpresa ? repoOtra : repo;
        QVERIFY_THROWS_EXCEPTION(qx::VerificacionFallida,
                                 esperar(quien.crearTicketRectificativo(std::nullopt, original)));
        QCOMPARE(b.fila("tickets", original.id)["estado"], Json("cobrado"));
    }

    // A rectifying ticket whose id another company's ticket already holds is not stored:
    // the insert's duplicate is not this company's row, so the write fails as such (it is
    // not taken for written and then reported as missing), the cancelled ticket goes back
    // to charged, no stock comes back and the other company's ticket is left as it was.
    void rectificativoConIdDeOtraEmpresa() {
        Banco b;
        const std::string cafe = b.producto(10);
        TicketRepository repo(b.backend, b.empresa);
        const Ticket original = cobrar(repo, venta({lineaTicketRepository(cafe, 4, 2)}, 8));
        QCOMPARE(b.stock(cafe), 8.0);
        const std::string otra = qx::nuevoUuid();
        esperar(b.backend.insert("empresas", Json{{"id", otra}}));
        TicketRepository repoOtra(b.backend, otra);
        const Ticket ajeno = cobrar(repoOtra, venta({lineaTicketRepository("", 5, 1)}, 5));
        const Json filaAjena = b.fila("tickets", ajeno.id);

        QVERIFY_THROWS_EXCEPTION(qx::EscrituraFallida, esperar(repo.crearTicketRectificativo(
                                                           std::nullopt, original, ajeno.id)));
        QCOMPARE(b.fila("tickets", original.id)["estado"], Json("cobrado"));
        QCOMPARE(b.fila("tickets", ajeno.id), filaAjena);
        QCOMPARE(b.stock(cafe), 8.0);
        QCOMPARE(b.filas("tickets").size(), 1u);  // the company's: the original alone
    }

    void marcarConFactura() {
        Banco b;
        TicketRepository repo(b.backend, b.empresa);
        const Ticket t = cobrar(repo, venta({lineaTicketRepository("", 1, 1)}, 1));
        const std::string factura = qx::nuevoUuid();
        TicketRepository otra(b.backend, qx::nuevoUuid());
        esperar(otra.marcarConFactura(t.id, factura));
        QVERIFY(b.fila("tickets", t.id)["factura_id"].is_null());
        esperar(repo.marcarConFactura(t.id, factura));
        QCOMPARE(b.fila("tickets", t.id)["factura_id"], Json(factura));
    }

    // Two devices charging at the same moment: every backend call yields to the event
    // loop, so both sales interleave; the chain still has one record after each.
    void dosVentasALaVez() {
        reloj_->quitar();  // real timers: the calls interleave
        Banco b(true);
        b.backend.fallos().retrasar(std::chrono::milliseconds(1));
        TicketRepository uno(b.backend, b.empresa);
        TicketRepository dos(b.backend, b.empresa);
        auto tareas = [&]() -> QCoro::Task<std::vector<Ticket>> {
            TicketRepository::Venta va = venta({lineaTicketRepository("", 2, 1)}, 2);
            TicketRepository::Venta vc = venta({lineaTicketRepository("", 3, 1)}, 3);
            auto a = uno.crearTicket(std::move(va));
            auto c = dos.crearTicket(std::move(vc));
            std::vector<Ticket> r;
            r.push_back(co_await std::move(a));
            r.push_back(co_await std::move(c));
            co_return r;
        };
        const std::vector<Ticket> t = esperar(tareas());
        QVERIFY(t[0].verifactu.huella && t[1].verifactu.huella);
        const bool primeroAntes = t[1].verifactu.huellaAnterior == t[0].verifactu.huella;
        const bool segundoAntes = t[0].verifactu.huellaAnterior == t[1].verifactu.huella;
        QVERIFY(primeroAntes != segundoAntes);
        QVERIFY(t[0].verifactu.esPrimera != t[1].verifactu.esPrimera);
        QCOMPARE(b.filas("verifactu_cadena").size(), 2u);
    }

    // Stock: floor at zero, modifiers fold into their product, free lines and products
    // without stock control are left alone; every change has its movement row.
    void stock() {
        Banco b;
        const std::string cafe = b.producto(3);
        const std::string libre = b.producto(4, false);
        TicketRepository repo(b.backend, b.empresa);
        cobrar(repo,
               venta({lineaTicketRepository(cafe, 1, 2), lineaTicketRepository(cafe + "_1", 1, 3),
                      lineaTicketRepository(libre, 1, 1),
                      lineaTicketRepository("taller-" + qx::nuevoUuid(), 1, 1)},
                     6));
        QCOMPARE(b.stock(cafe), 0.0);
        QCOMPARE(b.stock(libre), 4.0);
        const Json mov = b.filas("stock_movimientos");
        QCOMPARE(mov.size(), 1u);
        QCOMPARE(mov[0]["tipo"], Json("venta"));
        QCOMPARE(mov[0]["cantidad"], Json(5.0));
        QCOMPARE(mov[0]["stock_antes"], Json(3.0));
        QCOMPARE(mov[0]["stock_despues"], Json(0.0));
    }
};

int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCoreApplication app(argc, argv);
    TestTicketRepository t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_ticket_repository.moc"
