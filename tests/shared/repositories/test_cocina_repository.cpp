// The kitchen rows through their repository on the embedded backend: the claim of a
// table or order before charging it, the saves that never overwrite another device's
// lines, the company filter of every statement, and two backends on one database file
// acting as two devices on their own threads.

#include "shared/repositories/cocina_repository.h"

#include "support/dos_empresas.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QFile>
#include <QTest>

#include <atomic>
#include <barrier>
#include <functional>
#include <thread>

using qx::CocinaRepository;
using qx::ContenidoCocina;
using qx::Json;
using qx::LineaTPV;
using qx::MesaTPV;
using qx::Reclamo;
using qx::ResultadoGuardado;
using qxtest::esperar;

namespace {

LineaTPV linea(const std::string &nombre, double precio, double cantidad = 1) {
    LineaTPV l;
    l.id = "p-" + nombre;
    l.nombre = nombre;
    l.precio = precio;
    l.cantidad = cantidad;
    return l;
}

ContenidoCocina contenido(std::vector<LineaTPV> lineas, bool impreso = true) {
    ContenidoCocina c;
    c.lineas = std::move(lineas);
    c.impreso = impreso;
    return c;
}

std::vector<std::string> nombres(const std::vector<LineaTPV> &ls) {
    std::vector<std::string> r;
    for (const auto &l : ls) r.push_back(l.nombre);
    return r;
}

const MesaTPV kMesa7{7, "interior"};

}  // namespace

class TestCocinaRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The claim of an open table or order, by what is stored and what the device holds:
    // the answer, or the refusal, and whether the row is left.
    void reclamo_data() {
        QTest::addColumn<bool>("esPedido");
        QTest::addColumn<bool>("hayFila");
        QTest::addColumn<QString>("version");   // "fila": the stored one, "otra", "": none
        QTest::addColumn<QString>("esperado");  // "concedido", "yaCobrada" or the error
        QTest::addColumn<bool>("quedaFila");

        for (bool pedido : {false, true}) {
            const char *q = pedido ? "pedido" : "mesa";
            const QString abierto = pedido ? "El pedido está abierto en otro equipo"
                                           : "La mesa está abierta en otro equipo";
            const QString cambiado = pedido ? "El pedido ha cambiado en otro equipo"
                                            : "La mesa ha cambiado en otro equipo";
            QTest::addRow("%s cargada se cobra y su fila desaparece", q) << pedido << true << "fila"
                                                                         << "concedido" << false;
            QTest::addRow("%s cobrada en otro equipo", q) << pedido << false << "fila"
                                                          << "yaCobrada" << false;
            QTest::addRow("%s nueva sin fila", q) << pedido << false << ""
                                                  << "concedido" << false;
            QTest::addRow("%s cambiada en otro equipo", q)
                << pedido << true << "otra" << cambiado << true;
            QTest::addRow("%s abierta en otro equipo tras elegirla libre", q)
                << pedido << true << "" << abierto << true;
        }
    }
    void reclamo() {
        QFETCH(bool, esPedido);
        QFETCH(bool, hayFila);
        QFETCH(QString, version);
        QFETCH(QString, esperado);
        QFETCH(bool, quedaFila);
        qxtest::DosEmpresas d;
        CocinaRepository repo(d.backend, d.a);
        qx::PedidoTPV pedido{qx::nuevoUuid(), "Lucía", std::nullopt, QTime(13, 30), false};
        std::string guardada = qx::nuevoUuid();
        if (hayFila) {
            const auto g = esPedido
                               ? esperar(repo.abrirPedido(pedido, contenido({linea("caña", 2.5)})))
                                     .actual->version
                               : esperar(repo.abrirMesa(kMesa7, contenido({linea("caña", 2.5)})))
                                     .actual->version;
            guardada = g;
        }
        std::optional<std::string> v;
        if (version == "fila") v = guardada;
        if (version == "otra") v = qx::nuevoUuid();

        QString obtenido;
        try {
            const Reclamo r = esPedido ? esperar(repo.reclamarPedido(pedido.id, v))
                                       : esperar(repo.reclamarMesa(kMesa7.docId(), v));
            obtenido = r == Reclamo::Concedido ? "concedido" : "yaCobrada";
        } catch (const qx::BackendError &e) {
            QCOMPARE(QString::fromStdString(e.code()), QStringLiteral("P0001"));
            obtenido = QString::fromStdString(e.message());
        }
        QCOMPARE(obtenido, esperado);
        const bool queda = esPedido ? esperar(repo.pedido(pedido.id)).has_value()
                                    : esperar(repo.mesa(kMesa7.docId())).has_value();
        QCOMPARE(queda, quedaFila);
    }

    // A claim call that fails, before or after reaching the data, is no claim: it
    // raises, and when it failed before reaching the data the row is where it was and
    // can be claimed afterwards. A claim whose answer was lost is recovered by opening
    // the table again with the sale's lines: the row comes back to be claimed.
    void reclamoFallido() {
        qxtest::DosEmpresas d;
        CocinaRepository repo(d.backend, d.a);
        const auto abierta =
            esperar(repo.abrirMesa(kMesa7, contenido({linea("caña", 2.5, 2)}))).actual;
        QVERIFY(abierta);

        d.backend.fallos().fallarSiguientes("cobrar_mesa", 1);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError,
                                 esperar(repo.reclamarMesa(kMesa7.docId(), abierta->version)));
        const auto tras = esperar(repo.mesa(kMesa7.docId()));
        QVERIFY(tras);
        QCOMPARE(tras->version, abierta->version);
        QCOMPARE(tras->total, 5.0);

        d.backend.fallos().perderRespuestaTrasConfirmar("cobrar_mesa", 1);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError,
                                 esperar(repo.reclamarMesa(kMesa7.docId(), abierta->version)));
        const auto devuelta = esperar(repo.abrirMesa(kMesa7, contenido({linea("caña", 2.5, 2)})));
        QCOMPARE(devuelta.resultado, ResultadoGuardado::Guardado);
        QCOMPARE(esperar(repo.reclamarMesa(kMesa7.docId(), devuelta.actual->version)),
                 Reclamo::Concedido);
        QCOMPARE(esperar(repo.reclamarMesa(kMesa7.docId(), devuelta.actual->version)),
                 Reclamo::YaCobrada);
    }

    // A save names the version it was loaded at: a stale one writes nothing and brings
    // the current row back; a row removed meanwhile is reported as gone; marking a
    // version printed leaves a newer unprinted version unprinted.
    void guardadoCondicional() {
        qxtest::DosEmpresas d;
        CocinaRepository repo(d.backend, d.a);
        const auto v1 =
            *esperar(repo.abrirMesa(kMesa7, contenido({linea("caña", 2.5)}, false))).actual;
        const auto v2 = esperar(repo.guardarMesa(
            kMesa7, contenido({linea("caña", 2.5), linea("tapa", 4)}, false), v1.version));
        QCOMPARE(v2.resultado, ResultadoGuardado::Guardado);
        QVERIFY(v2.actual->version != v1.version);
        QCOMPARE(v2.actual->total, 6.5);

        const auto viejo =
            esperar(repo.guardarMesa(kMesa7, contenido({linea("vino", 3)}), v1.version));
        QCOMPARE(viejo.resultado, ResultadoGuardado::Modificada);
        QCOMPARE(nombres(viejo.actual->lineas), (std::vector<std::string>{"caña", "tapa"}));
        QCOMPARE(nombres(esperar(repo.mesa(kMesa7.docId()))->lineas),
                 (std::vector<std::string>{"caña", "tapa"}));

        const Json fila = d.fila("cocina_mesas", "doc_id", kMesa7.docId());
        QVERIFY(!esperar(repo.marcarMesaImpresa(fila.at("id").get<std::string>(), v1.version)));
        QCOMPARE(d.fila("cocina_mesas", "doc_id", kMesa7.docId()).at("impreso").dump(),
                 Json(false).dump());
        QVERIFY(
            esperar(repo.marcarMesaImpresa(fila.at("id").get<std::string>(), v2.actual->version)));
        QCOMPARE(d.fila("cocina_mesas", "doc_id", kMesa7.docId()).at("impreso").dump(),
                 Json(true).dump());
        QCOMPARE(esperar(repo.mesa(kMesa7.docId()))->version, v2.actual->version);

        QVERIFY(!esperar(repo.borrarMesa(kMesa7.docId(), v1.version)));
        QVERIFY(esperar(repo.borrarMesa(kMesa7.docId(), v2.actual->version)));
        const auto ida =
            esperar(repo.guardarMesa(kMesa7, contenido({linea("vino", 3)}), v2.actual->version));
        QCOMPARE(ida.resultado, ResultadoGuardado::Desaparecida);
        QVERIFY(!esperar(repo.mesa(kMesa7.docId())));
    }

    // The counter's saves keep the waiter's note; a waiter's blank note is stored as null.
    void notaDeCocina() {
        qxtest::DosEmpresas d;
        CocinaRepository repo(d.backend, d.a);
        ContenidoCocina camarero = contenido({linea("caña", 2.5)});
        camarero.escribirNota = true;
        camarero.nota = "  sin hielo ";
        const auto v1 = *esperar(repo.abrirMesa(kMesa7, camarero)).actual;
        QCOMPARE(v1.notaCocina, std::optional<std::string>("sin hielo"));
        const auto v2 =
            *esperar(repo.guardarMesa(kMesa7, contenido({linea("caña", 2.5, 3)}), v1.version))
                 .actual;
        QCOMPARE(v2.notaCocina, std::optional<std::string>("sin hielo"));
        camarero.nota = "   ";
        const auto v3 = *esperar(repo.guardarMesa(kMesa7, camarero, v2.version)).actual;
        QCOMPARE(d.fila("cocina_mesas", "doc_id", kMesa7.docId()).at("nota_cocina").dump(),
                 Json(nullptr).dump());
        QVERIFY(!v3.notaCocina);
    }

    // Company B's repository neither reads, saves, removes, marks nor claims A's rows,
    // even given their keys and versions; A's rows stay as they were.
    void otraEmpresa() {
        qxtest::DosEmpresas d;
        CocinaRepository a(d.backend, d.a), b(d.backend, d.b);
        const auto mesa =
            *esperar(a.abrirMesa(kMesa7, contenido({linea("caña", 2.5)}, false))).actual;
        qx::PedidoTPV pedido{qx::nuevoUuid(), "Lucía", std::nullopt, QTime(13, 30), false};
        const auto ped =
            *esperar(a.abrirPedido(pedido, contenido({linea("menú", 12)}, false))).actual;
        const Json antesMesa = d.fila("cocina_mesas", "doc_id", kMesa7.docId());
        const Json antesPedido = d.fila("cocina_pedidos", "id", pedido.id);

        QVERIFY(!esperar(b.mesa(kMesa7.docId())));
        QVERIFY(!esperar(b.pedido(pedido.id)));
        QVERIFY(esperar(b.mesas()).empty());
        QVERIFY(esperar(b.pedidos()).empty());
        QCOMPARE(esperar(b.guardarMesa(kMesa7, contenido({}), mesa.version)).resultado,
                 ResultadoGuardado::Desaparecida);
        QCOMPARE(esperar(b.guardarPedido(pedido, contenido({}), ped.version)).resultado,
                 ResultadoGuardado::Desaparecida);
        QVERIFY(!esperar(b.borrarMesa(kMesa7.docId())));
        QVERIFY(!esperar(b.borrarPedido(pedido.id)));
        QVERIFY(!esperar(b.marcarMesaImpresa(antesMesa.at("id").get<std::string>(), mesa.version)));
        QVERIFY(!esperar(b.marcarPedidoImpreso(pedido.id, ped.version)));
        QCOMPARE(esperar(b.reclamarMesa(kMesa7.docId(), mesa.version)), Reclamo::YaCobrada);
        QCOMPARE(esperar(b.reclamarPedido(pedido.id, ped.version)), Reclamo::YaCobrada);
        // B's own order under A's order id is refused, not merged into A's row.
        QVERIFY_THROWS_EXCEPTION(qx::BackendError,
                                 esperar(b.abrirPedido(pedido, contenido({linea("x", 1)}))));

        QCOMPARE(d.fila("cocina_mesas", "doc_id", kMesa7.docId()).dump(), antesMesa.dump());
        QCOMPARE(d.fila("cocina_pedidos", "id", pedido.id).dump(), antesPedido.dump());
    }

    // Without a company nothing is written or claimed and the lists are empty.
    void sinEmpresa() {
        qxtest::DosEmpresas d;
        CocinaRepository repo(d.backend, "");
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 esperar(repo.abrirMesa(kMesa7, contenido({linea("caña", 1)}))));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 esperar(repo.reclamarMesa(kMesa7.docId(), std::nullopt)));
        QVERIFY(esperar(repo.mesas()).empty());
        auto flujo = repo.streamMesas(true);
        QTRY_VERIFY(!flujo->estado.value().cargando);
        QVERIFY(flujo->estado.value().valor && flujo->estado.value().valor->empty());
        QVERIFY(d.backend.seleccionar(qx::Query("cocina_mesas")).empty());
    }

    // The live list follows the company's rows: orders oldest first.
    void flujos() {
        qxtest::DosEmpresas d;
        CocinaRepository a(d.backend, d.a), b(d.backend, d.b);
        auto pedidos = a.streamPedidos(false);
        QTRY_VERIFY(!pedidos->estado.value().cargando);
        qx::PedidoTPV p1{qx::nuevoUuid(), "Primero", std::nullopt, QTime(13, 0), false};
        qx::PedidoTPV p2{qx::nuevoUuid(), "Segundo", std::string("600"), QTime(14, 0), true};
        d.backend.insertar("cocina_pedidos",
                           Json{{"id", p2.id},
                                {"empresa_id", d.a},
                                {"pedido_info", p2.toMap()},
                                {"created_at", "2025-06-10T12:00:00Z"}},
                           false);
        d.backend.insertar("cocina_pedidos",
                           Json{{"id", p1.id},
                                {"empresa_id", d.a},
                                {"pedido_info", p1.toMap()},
                                {"created_at", "2025-06-10T11:00:00Z"}},
                           false);
        esperar(b.abrirPedido({qx::nuevoUuid(), "De B", std::nullopt, QTime(9, 0), false},
                              contenido({})));
        QTRY_COMPARE(pedidos->estado.value().valor ? pedidos->estado.value().valor->size() : 0u,
                     size_t(2));
        QCOMPARE(pedidos->estado.value().valor->at(0).pedidoInfo.nombre, std::string("Primero"));
        QCOMPARE(pedidos->estado.value().valor->at(1).pedidoInfo, p2);
    }

    // The bill rows a print station prints: its own and those without destination.
    void ticketsDeEstacion() {
        qxtest::DosEmpresas d;
        CocinaRepository repo(d.backend, d.a);
        const std::string e1 = qx::nuevoUuid(), e2 = qx::nuevoUuid();
        esperar(repo.enviarTicket(qx::TicketComandero::prueba(e1, true)));
        esperar(repo.enviarTicket(qx::TicketComandero::prueba(e2, true)));
        esperar(repo.enviarTicket(qx::TicketComandero::prueba(std::nullopt, false)));
        const auto deE1 = esperar(repo.ticketsPendientes(e1));
        QCOMPARE(deE1.size(), size_t(2));
        QCOMPARE(esperar(repo.ticketsPendientes(std::nullopt)).size(), size_t(3));
        const Json fila =
            d.backend.seleccionar(qx::Query("tickets_comandero").eq("destino_id", e1)).at(0);
        QCOMPARE(fila.at("total").get<double>(), 8.0);
        QCOMPARE(fila.at("nota").dump(), Json("Ticket de prueba — puedes ignorarlo").dump());
        QCOMPARE(
            fila.at("lineas").at(1).dump(),
            Json::parse(
                R"({"nombre":"Tostada integral","cantidad":2.0,"precio":2.0,"total":4.0,"observacion":null})")
                .dump());
        QVERIFY(esperar(repo.marcarTicketImpreso(fila.at("id").get<std::string>())));
        QCOMPARE(esperar(repo.ticketsPendientes(e1)).size(), size_t(1));
    }

    // Two devices: two backends on one database file, each on its own thread, meeting
    // at a barrier before every step so that their calls overlap.
    void dosEquipos() {
        const QString carpeta = qxtest::carpetaTemporal();
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = (carpeta + "/quexal.db").toStdString();
        const std::string empresa = qx::nuevoUuid();
        {
            qx::SqliteBackend b(o);
            b.insertar("empresas", Json{{"id", empresa}}, false);
        }
        constexpr int rondas = 200;
        std::barrier paso(2);
        std::atomic<int> concedidos[rondas] = {};
        std::atomic<int> abiertas{0}, ocupadas{0}, fallos{0};
        std::vector<std::string> errores(2);
        std::vector<std::vector<std::string>> lineasFinales(rondas);

        auto equipo = [&](int n) {
            try {
                qx::SqliteBackend b(o);
                CocinaRepository repo(b, empresa);
                const std::string mio = n == 0 ? "caña" : "tapa";
                for (int r = 0; r < rondas; ++r) {
                    // Both open free table 7 with their own line at once.
                    paso.arrive_and_wait();
                    auto g = esperar(repo.abrirMesa(kMesa7, contenido({linea(mio, 2)})));
                    if (g.resultado == ResultadoGuardado::Guardado) {
                        ++abiertas;
                    } else if (g.resultado == ResultadoGuardado::Ocupada) {
                        ++ocupadas;
                        // The loser loads the other's row and adds its line to it.
                        auto lineas = g.actual->lineas;
                        lineas.push_back(linea(mio, 2));
                        auto s =
                            esperar(repo.guardarMesa(kMesa7, contenido(lineas), g.actual->version));
                        if (s.resultado != ResultadoGuardado::Guardado) ++fallos;
                    } else {
                        ++fallos;
                    }
                    paso.arrive_and_wait();
                    // Both load the table as it now stands and charge it at once.
                    const auto cargada = esperar(repo.mesa(kMesa7.docId()));
                    if (!cargada) {
                        ++fallos;
                    } else if (n == 0) {
                        lineasFinales[r] = nombres(cargada->lineas);
                    }
                    paso.arrive_and_wait();
                    if (cargada && esperar(repo.reclamarMesa(kMesa7.docId(), cargada->version)) ==
                                       Reclamo::Concedido)
                        ++concedidos[r];
                    paso.arrive_and_wait();
                }
            } catch (const std::exception &e) {
                errores[n] = e.what();
                // Lets the other thread finish instead of waiting at the barrier.
                paso.arrive_and_drop();
            }
        };
        std::thread t0(equipo, 0), t1(equipo, 1);
        t0.join();
        t1.join();
        QVERIFY2(errores[0].empty(), errores[0].c_str());
        QVERIFY2(errores[1].empty(), errores[1].c_str());
        QCOMPARE(fallos.load(), 0);
        QCOMPARE(abiertas.load(), rondas);
        QCOMPARE(ocupadas.load(), rondas);
        for (int r = 0; r < rondas; ++r) {
            QCOMPARE(concedidos[r].load(), 1);
            auto ls = lineasFinales[r];
            std::sort(ls.begin(), ls.end());
            QCOMPARE(ls, (std::vector<std::string>{"caña", "tapa"}));
        }
        qx::SqliteBackend b(o);
        QVERIFY(b.seleccionar(qx::Query("cocina_mesas")).empty());
    }
};

QTEST_GUILESS_MAIN(TestCocinaRepository)
#include "test_cocina_repository.moc"
