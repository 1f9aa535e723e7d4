#pragma once
// The charge under faults, many times over: randomised sales on the embedded backend
// whose charge call fails, is refused, times out, meets a busy database or loses its
// answer after it was done, and whose VeriFactu chain stays busy, each sale tried again
// as an assistant would until it is charged (the recovery pass then makes the records
// left waiting); and two devices (two
// backends on one database file) charging the same table round after round. What is
// stored at the end is checked against what the charges reported.

#include "core/backend/error_transitorio.h"
#include "shared/procesos/proceso_cobro.h"
#include "shared/repositories/banco.h"
#include "support/backend_lecturas_fallidas.h"
#include "support/soporte.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <map>
#include <random>
#include <set>

namespace qxtest::soak {

using qx::Json;

struct Cifras {
    int ventas = 0;
    int intentosFallidos = 0;
    int fallosInyectados = 0;
    int fallosNumeracion = 0;  // of them, a charge done and its answer lost
    int fallosCaja = 0;        // of them, busy or timed out
    int tickets = 0;
    int perdidos = 0;    // reported charged, not stored
    int duplicados = 0;  // stored more than once, or stored without being reported
    int huecos = 0;      // numbers missing between 1 and the last
    int repetidos = 0;   // numbers used twice
    double sumaTickets = 0;
    double totalCaja = 0;
    int ticketsCaja = 0;
    bool cadenaSinRamas = false;
    int sinHuella = 0;

    bool bien() const {
        return perdidos == 0 && duplicados == 0 && huecos == 0 && repetidos == 0 &&
               std::abs(sumaTickets - totalCaja) < 0.005 && ticketsCaja == tickets &&
               cadenaSinRamas && sinHuella == 0;
    }
    QString texto() const {
        QString r;
        QTextStream s(&r);
        s << "ventas=" << ventas << " tickets=" << tickets
          << " intentos_fallidos=" << intentosFallidos << " fallos_inyectados=" << fallosInyectados
          << " (perdidas=" << fallosNumeracion << " ocupadas=" << fallosCaja << ")"
          << " perdidos=" << perdidos << " duplicados=" << duplicados << " huecos=" << huecos
          << " repetidos=" << repetidos << " suma_tickets=" << QString::number(sumaTickets, 'f', 2)
          << " total_caja=" << QString::number(totalCaja, 'f', 2) << " tickets_caja=" << ticketsCaja
          << " sin_huella=" << sinHuella << " cadena=" << (cadenaSinRamas ? "sin ramas" : "ROTA");
        return r;
    }
};

// Checks the company's tickets against the ids the charges reported.
inline void revisar(qx::SqliteBackend &b, const std::string &empresa,
                    const std::multiset<std::string> &informados, Cifras &c) {
    const Json filas = b.seleccionar(qx::Query("tickets").eq("empresa_id", empresa));
    std::multiset<std::string> guardados;
    std::map<long long, int> numeros;
    std::map<std::string, std::string> anteriorDe;  // huella -> huella anterior
    int primeras = 0;
    c.tickets = static_cast<int>(filas.size());
    c.sumaTickets = 0;
    for (const Json &f : filas) {
        guardados.insert(f.at("id").get<std::string>());
        ++numeros[f.at("numero_correlativo").get<long long>()];
        c.sumaTickets += f.at("total").get<double>();
        if (!f.at("verifactu_huella").is_string()) {
            ++c.sinHuella;
            continue;
        }
        if (f.value("verifactu_es_primera", Json(false)) == Json(true)) ++primeras;
        const Json ant = f.value("verifactu_huella_anterior", Json());
        anteriorDe[f.at("verifactu_huella").get<std::string>()] =
            ant.is_string() ? ant.get<std::string>() : std::string();
    }
    for (const auto &id : informados)
        if (!guardados.count(id)) ++c.perdidos;
    for (const auto &id : guardados)
        if (guardados.count(id) > 1 || !informados.count(id)) ++c.duplicados;
    for (const auto &id : informados)
        if (informados.count(id) > 1) ++c.duplicados;
    long long ultimo = numeros.empty() ? 0 : numeros.rbegin()->first;
    for (long long n = 1; n <= ultimo; ++n) {
        if (!numeros.count(n))
            ++c.huecos;
        else if (numeros[n] > 1)
            c.repetidos += numeros[n] - 1;
    }
    // Unforked: one first record, no two records after the same one, and every link
    // leads to a stored record.
    std::set<std::string> anteriores;
    bool ramas = primeras != (anteriorDe.empty() ? 0 : 1);
    for (const auto &[huella, anterior] : anteriorDe) {
        if (anterior.empty()) continue;
        if (!anteriores.insert(anterior).second || !anteriorDe.count(anterior)) ramas = true;
    }
    c.cadenaSinRamas = !ramas && anteriores.size() + primeras == anteriorDe.size();

    const Json caja = b.seleccionar(qx::Query("cajas").eq("empresa_id", empresa));
    c.totalCaja = caja.empty() ? 0 : caja.at(0).value("total_ventas", Json(0.0)).get<double>();
    c.ticketsCaja = caja.empty() ? 0 : caja.at(0).value("num_tickets", Json(0)).get<int>();
}

inline qx::LineaTPV lineaAzar(std::mt19937 &g, int i) {
    qx::LineaTPV l;
    l.id = "p" + std::to_string(i);
    l.nombre = "Producto " + std::to_string(i);
    l.precio = std::uniform_int_distribution<int>(5, 4000)(g) / 100.0;
    l.cantidad = std::uniform_int_distribution<int>(1, 4)(g);
    l.iva = std::array<double, 3>{4, 10, 21}[std::uniform_int_distribution<int>(0, 2)(g)];
    return l;
}

inline const char *metodoAzar(std::mt19937 &g) {
    static const char *m[] = {"efectivo", "tarjeta", "bizum", "transferencia"};
    return m[std::uniform_int_distribution<int>(0, 3)(g)];
}

// Plants one fault for the next attempt of a sale (or none), as `g` decides. The charge
// is one keyed call (cobrar_ticket); the VeriFactu record follows it.
inline void plantarFallo(BackendLecturasFallidas &b, std::mt19937 &g, bool conReclamo,
                         const char *rpc, Cifras &c) {
    (void)rpc;
    const qx::BackendError ocupada(qx::codigos::ocupado, "Base de datos ocupada simulada");
    const qx::BackendError tiempo(qx::codigos::tiempoAgotado, "Tiempo agotado simulado");
    const int d = std::uniform_int_distribution<int>(0, 13)(g);
    switch (d) {
    case 0:  // the call fails once, then goes through
        b.fallos().fallarSiguientes("cobrar_ticket", 1);
        break;
    case 1:  // every call of the attempt fails: pressed again
        b.fallos().fallarSiguientes("cobrar_ticket", 3);
        break;
    case 2:  // the charge is done and its answer is lost
        b.fallos().perderRespuestaTrasConfirmar("cobrar_ticket", 1);
        ++c.fallosNumeracion;
        break;
    case 3:  // done, and every answer of the attempt lost: the next press finds it
        b.fallos().perderRespuestaTrasConfirmar("cobrar_ticket", 3);
        ++c.fallosNumeracion;
        break;
    case 4:  // a refusal (the table changed elsewhere): nothing written, pressed again
        if (!conReclamo) return;
        b.fallos().fallarSiguientes(
            "cobrar_ticket", 1, qx::BackendError(qx::codigos::lanzadoPorRpc, "Rechazo simulado"));
        break;
    case 5:  // a busy database, then a timeout
        b.fallos().fallarSiguientes("cobrar_ticket", 1, ocupada);
        b.fallos().fallarSiguientes("cobrar_ticket", 1, tiempo);
        ++c.fallosCaja;
        break;
    case 6:  // the chain stays busy: the record is left to the recovery pass
        b.fallos().fallarSiguientes("obtener_huella_anterior", 40, ocupada);
        break;
    case 7:  // the chain is busy twice, then answers
        b.fallos().fallarSiguientes("obtener_huella_anterior", 2, ocupada);
        break;
    case 8:  // the record's write is lost after it landed
        b.fallos().perderRespuestaTrasConfirmar("tickets", 1);
        break;
    case 9:  // the record's write fails once
        b.fallos().fallarSiguientes("tickets", 1);
        break;
    case 10:  // a timeout, then a lost answer
        b.fallos().fallarSiguientes("cobrar_ticket", 1, tiempo);
        b.fallos().perderRespuestaTrasConfirmar("cobrar_ticket", 1);
        ++c.fallosCaja;
        break;
    default:
        return;
    }
    ++c.fallosInyectados;
}

// `ventas` sales on one device; figures of what is stored at the end.
inline Cifras ventasConFallos(int ventas, unsigned semilla) {
    Cifras c;
    BancoDe<BackendLecturasFallidas> banco(true);
    qx::Repositorios repos(banco.backend);
    qx::CocinaRepository cocina = repos.cocina(banco.empresa);
    std::mt19937 g(semilla);
    std::multiset<std::string> informados;
    const std::string cajaId = qx::nuevoUuid();

    for (int i = 0; i < ventas; ++i) {
        qx::VentaCobro v;
        const int n = std::uniform_int_distribution<int>(1, 4)(g);
        for (int k = 0; k < n; ++k) v.lineas.push_back(lineaAzar(g, k));
        qx::ContenidoCocina contenido;
        contenido.lineas = v.lineas;
        v.total = contenido.total();
        const int tipo = std::uniform_int_distribution<int>(0, 2)(g);
        const char *rpc = "";
        if (tipo == 1) {
            v.mesa = qx::MesaTPV{1 + i % 20, i % 2 ? "terraza" : "interior"};
            v.versionCocina = esperar(cocina.abrirMesa(*v.mesa, contenido)).actual->version;
            rpc = "cobrar_mesa";
        } else if (tipo == 2) {
            v.pedido = qx::PedidoTPV{qx::nuevoUuid(), "Cliente", std::nullopt, QTime(13, 0), false};
            v.versionCocina = esperar(cocina.abrirPedido(*v.pedido, contenido)).actual->version;
            rpc = "cobrar_pedido";
        }
        qx::EntornoCobro e;
        e.repositorios = &repos;
        e.empresaId = banco.empresa;
        e.caja = [cajaId]() -> QCoro::Task<qx::CajaDelCobro> {
            co_return qx::CajaDelCobro{cajaId, std::string("Ana")};
        };
        qx::ProcesoCobro proceso(e, v);
        qx::EleccionCobro eleccion;
        eleccion.metodo = metodoAzar(g);
        bool cobrado = false;
        for (int intento = 0; intento < 20 && !cobrado; ++intento) {
            plantarFallo(banco.backend, g, tipo != 0, rpc, c);
            try {
                const qx::ResultadoCobro r = esperar(proceso.cobrar(eleccion));
                if (r.fin != qx::ResultadoCobro::Fin::Cobrado)
                    throw std::runtime_error("la venta " + std::to_string(i) + " no se cobró");
                informados.insert(r.ticket->id);
                cobrado = true;
            } catch (const qx::BackendError &) {
                ++c.intentosFallidos;
            } catch (const qx::EscrituraFallida &) {
                ++c.intentosFallidos;
            } catch (const qx::VerificacionFallida &) {
                ++c.intentosFallidos;
            }
            banco.backend.sinFallos();
        }
        if (!cobrado) throw std::runtime_error("venta sin cobrar: " + std::to_string(i));
        ++c.ventas;
    }
    // The hourly pass makes the records the chain could not take at the time.
    esperar(repos.tickets(banco.empresa).completarPendientes());
    revisar(banco.backend, banco.empresa, informados, c);
    return c;
}

struct CifrasMesa {
    int rondas = 0;
    int tickets = 0;
    int rondasConUnTicket = 0;
    int rechazadas = 0;  // charges that found the table charged by the other device
    int filasSobrantes = 0;
    QString texto() const {
        return QStringLiteral("rondas=%1 tickets=%2 rondas_con_un_ticket=%3 ya_cobradas=%4 "
                              "filas_sobrantes=%5")
            .arg(rondas)
            .arg(tickets)
            .arg(rondasConUnTicket)
            .arg(rechazadas)
            .arg(filasSobrantes);
    }
    bool bien() const {
        return tickets == rondas && rondasConUnTicket == rondas && filasSobrantes == 0;
    }
};

// Two devices, each with its own backend on one database file, charge the same table
// `rondas` times; the table is opened again after each round.
inline CifrasMesa dosEquipos(int rondas, unsigned semilla) {
    CifrasMesa c;
    QTemporaryDir dir;
    qx::SqliteBackendOptions o = opcionesEnMemoria();
    o.rutaBaseDatos = dir.filePath(QStringLiteral("quexal.db")).toStdString();
    BancoDe<BackendLecturasFallidas> banco(true);  // only for the company's rows: copied below
    BackendLecturasFallidas a(o);
    BackendLecturasFallidas b(o);
    const std::string empresa = banco.empresa;
    for (const char *tabla : {"empresas", "config", "verifactu_sif_config"}) {
        Json filas = banco.backend.seleccionar(qx::Query(tabla));
        for (Json &f : filas) esperar(a.insert(tabla, f));
    }
    qx::Repositorios ra(a), rb(b);
    std::mt19937 g(semilla);
    const qx::MesaTPV mesa{4, "terraza"};

    for (int ronda = 0; ronda < rondas; ++ronda) {
        qx::VentaCobro v;
        v.lineas = {lineaAzar(g, 0)};
        v.lineas[0].observacion = "ronda " + std::to_string(ronda);
        qx::ContenidoCocina contenido;
        contenido.lineas = v.lineas;
        v.total = contenido.total();
        v.mesa = mesa;
        v.versionCocina = esperar(ra.cocina(empresa).abrirMesa(mesa, contenido)).actual->version;
        auto entorno = [&](qx::Repositorios &r) {
            qx::EntornoCobro e;
            e.repositorios = &r;
            e.empresaId = empresa;
            return e;
        };
        qx::ProcesoCobro pa(entorno(ra), v);
        qx::ProcesoCobro pb(entorno(rb), v);
        qx::EleccionCobro eleccion;
        eleccion.metodo = metodoAzar(g);
        // Both press "Confirmar cobro"; the order of their steps is random, and each
        // tries again after a failure until it has a final answer.
        struct Equipo {
            qx::ProcesoCobro *p;
            BackendLecturasFallidas *b;
            bool fin = false;
        };
        std::array<Equipo, 2> equipos{Equipo{&pa, &a}, Equipo{&pb, &b}};
        for (int paso = 0; paso < 40 && !(equipos[0].fin && equipos[1].fin); ++paso) {
            Equipo &eq = equipos[std::uniform_int_distribution<int>(0, 1)(g)];
            if (eq.fin) continue;
            Cifras sinUso;
            // No simulated refusal here: a real one means the other device charged it.
            plantarFallo(*eq.b, g, false, "cobrar_mesa", sinUso);
            try {
                const qx::ResultadoCobro r = esperar(eq.p->cobrar(eleccion));
                if (r.fin == qx::ResultadoCobro::Fin::YaCobrada) ++c.rechazadas;
                eq.fin = true;
            } catch (const qx::BackendError &e) {
                // The other device wrote the table back meanwhile: this one reloads it
                // (here: gives up the round; the table is charged by the other).
                if (e.code() == qx::codigos::lanzadoPorRpc) eq.fin = true;
            } catch (const qx::EscrituraFallida &) {
            } catch (const qx::VerificacionFallida &) {
            }
            eq.b->sinFallos();
        }
        ++c.rondas;
        const Json t = a.seleccionar(qx::Query("tickets").eq("empresa_id", empresa));
        int deEsta = 0;
        for (const Json &f : t)
            for (const Json &l : f.at("lineas"))
                if (l.value("observacion", Json()) == Json("ronda " + std::to_string(ronda)))
                    ++deEsta;
        if (deEsta == 1) ++c.rondasConUnTicket;
        c.tickets = static_cast<int>(t.size());
        c.filasSobrantes = static_cast<int>(
            a.seleccionar(qx::Query("cocina_mesas").eq("empresa_id", empresa)).size());
        if (c.filasSobrantes) break;
    }
    return c;
}

}  // namespace qxtest::soak
