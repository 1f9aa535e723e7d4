// Invoicing part of a chaptered budget: the invoice's lines, and the invoice and the
// item marks never parting whatever fails in between (an invoice refused, an answer
// lost, the marks or the reservation not stored, the program stopped): after the
// recovery pass there is at most one invoice, its items carry its number, and nothing
// can be invoiced twice. Also the budget's saver: one save at a time, the newest state
// last, retried after a failure, and gone once it has stored everything.

#include "shared/procesos/guardado_presupuesto.h"
#include "shared/procesos/proceso_factura_parcial.h"
#include "shared/procesos/proceso_recuperacion.h"

#include "core/util/tareas.h"
#include "shared/models/desglose_iva.h"
#include "shared/repositories/banco.h"
#include "support/reloj_instalado.h"

#include <QPointer>
#include <QTest>

using namespace qx;
using qxtest::esperar;

namespace {

const char *T = "presupuestos_capitulados";
const char *kGuardarPresupuesto = "guardar_presupuesto_capitulado";  // how a budget is saved

Partida partida(std::string nombre, std::string unidad, double precio, double cantidad,
                std::vector<std::array<double, 3>> lineas = {}, std::string desc = "") {
    Partida p;
    p.id = nuevoUuid();
    p.nombre = std::move(nombre);
    p.descripcion = std::move(desc);
    p.unidadMedida = std::move(unidad);
    p.precioUnitario = precio;
    p.cantidad = cantidad;
    for (const auto &l : lineas) {
        Medicion m;
        m.id = nuevoUuid();
        m.ancho = l[0];
        m.alto = l[1];
        if (l[2] > 0) m.fondo = l[2];
        p.mediciones.push_back(m);
    }
    return p;
}

// A budget of two chapters: Baño (alicatado 15 m², fontanería 3 h) and Cocina
// (encimera 1 ud).
PresupuestoCapitulado dosCapitulos(std::int64_t numero = 7) {
    PresupuestoCapitulado p;
    p.id = nuevoUuid();
    p.numero = numero;
    p.titulo = "Reforma local";
    Capitulo bano;
    bano.id = nuevoUuid();
    bano.titulo = "Baño";
    bano.partidas = {partida("Alicatado", "m2", 12.5, 1, {{4, 2.5, 0}, {2, 2.5, 0}}),
                     partida("Fontanería", "hora", 30, 3)};
    Capitulo cocina;
    cocina.id = nuevoUuid();
    cocina.titulo = "Cocina";
    cocina.orden = 1;
    cocina.partidas = {partida("Encimera", "unidad", 420.35, 1, {}, "Silestone blanco")};
    p.capitulos = {bano, cocina};
    return p;
}

// A stored client of the company (invoices name an existing one).
Cliente cliente(qxtest::Banco &b) {
    Cliente c;
    c.id = nuevoUuid();
    c.nombre = "Construcciones Pérez S.L.";
    c.nif = "B12345674";
    Json fila{{"id", c.id}, {"empresa_id", b.empresa}, {"nombre", c.nombre}, {"nif", *c.nif}};
    esperar(b.backend.insert("clientes", fila));
    return c;
}

std::vector<const Partida *> todas(const PresupuestoCapitulado &p) {
    std::vector<const Partida *> r;
    for (const Capitulo &c : p.capitulos)
        for (const Partida &x : c.partidas) r.push_back(&x);
    return r;
}

// The store, with the n-th save (counting from 1) reported as failed before it reaches
// the backend; 0 fails none.
struct Almacen {
    qxtest::Banco &banco;
    PresupuestoCapituladoRepository repo{banco.backend, banco.empresa};
    int guardados = 0;
    int fallaEn = 0;

    ProcesoFacturaParcial proceso() {
        return ProcesoFacturaParcial(
            DocumentoRepository(banco.backend, banco.empresa),
            [this](PresupuestoCapitulado p) { return guardar(std::move(p)); });
    }
    QCoro::Task<bool> guardar(PresupuestoCapitulado p) {
        if (++guardados == fallaEn) co_return false;
        co_await repo.guardar(std::move(p));
        co_return true;
    }
    PresupuestoCapitulado leido(const std::string &id) { return *esperar(repo.cargar(id)); }
};

// Records the title of every budget written, in order.
class BackendLento : public qxtest::BackendConPausas {
public:
    using BackendConPausas::BackendConPausas;
    std::vector<std::string> titulos;
    QCoro::Task<Json> rpc(std::string nombre, Json params) override {
        if (nombre == kGuardarPresupuesto)
            titulos.push_back(params.at("p_presupuesto").value("titulo", std::string()));
        co_return co_await BackendConPausas::rpc(std::move(nombre), std::move(params));
    }
};

}  // namespace

class TestProcesoFacturaParcial : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void init() { reloj_ = std::make_unique<qxtest::RelojInstalado>(); }
    void cleanup() { reloj_.reset(); }

    // One line per item: the measured quantity, the unit's short label, no empty
    // description; the rate on every line.
    void lineas_data() {
        QTest::addColumn<QString>("unidad");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<QString>("lineas");  // "ancho×alto×fondo;..." (fondo 0: none)
        QTest::addColumn<QString>("descripcion");
        QTest::addColumn<double>("esperada");
        QTest::addColumn<QString>("etiqueta");
        QTest::newRow("m2 con dos mediciones") << "m2" << 9.0 << "4x2.5x0;2x2.5x0"
                                               << "" << 15.0 << "m²";
        QTest::newRow("m3 con fondo") << "m3" << 1.0 << "2x3x0.5"
                                      << "Zanja" << 3.0 << "m³";
        QTest::newRow("m2 sin mediciones") << "m2" << 5.0 << ""
                                           << "" << 0.0 << "m²";
        QTest::newRow("unidad con mediciones viejas") << "unidad" << 2.0 << "4x4x0"
                                                      << "" << 2.0 << "ud";
        QTest::newRow("M2 no se mide") << "M2" << 6.0 << "1x1x0"
                                       << "" << 6.0 << "M2";
        QTest::newRow("horas") << "hora" << 3.5 << ""
                               << "" << 3.5 << "h";
        QTest::newRow("peso") << "peso" << 12.0 << ""
                              << "" << 12.0 << "kg";
    }
    void lineas() {
        QFETCH(QString, unidad);
        QFETCH(double, cantidad);
        QFETCH(QString, lineas);
        QFETCH(QString, descripcion);
        QFETCH(double, esperada);
        QFETCH(QString, etiqueta);
        std::vector<std::array<double, 3>> ls;
        for (const QString &l : lineas.split(';', Qt::SkipEmptyParts)) {
            const QStringList d = l.split('x');
            ls.push_back({d[0].toDouble(), d[1].toDouble(), d[2].toDouble()});
        }
        const Partida p =
            partida("Trabajo", unidad.toStdString(), 12.5, cantidad, ls, descripcion.toStdString());
        const auto r = ProcesoFacturaParcial::lineas({p}, 10);
        QCOMPARE(r.size(), size_t(1));
        QCOMPARE(r[0].productoId, p.id);
        QCOMPARE(r[0].nombre, std::string("Trabajo"));
        QCOMPARE(r[0].cantidad, esperada);
        QCOMPARE(r[0].precio, 12.5);
        QCOMPARE(r[0].descuento, 0.0);
        QCOMPARE(r[0].iva, 10.0);
        QCOMPARE(QString::fromStdString(r[0].unidad), etiqueta);
        QCOMPARE(r[0].descripcion.has_value(), !descripcion.isEmpty());
    }

    // Two chapters, items of both invoiced: one invoice with their lines and the
    // budget's reference, the items marked with its id and number, the others free.
    void facturaYMarcas() {
        qxtest::Banco b;
        Almacen a{b};
        PresupuestoCapitulado p = dosCapitulos();
        esperar(a.repo.guardar(p));
        const std::set<std::string> ids{p.capitulos[0].partidas[0].id,
                                        p.capitulos[1].partidas[0].id};
        ProcesoFacturaParcial proc = a.proceso();
        const auto r = esperar(proc.facturar(p, ids, cliente(b), 21));
        QVERIFY(r.marcasGuardadas);

        const Json docs = b.filas("documentos");
        QCOMPARE(docs.size(), size_t(1));
        const Documento f = Documento::fromRow(docs.at(0));
        QCOMPARE(f.id, r.factura.id);
        QCOMPARE(f.tipo, TipoDocumento::factura);
        QCOMPARE(f.observaciones.value_or(""),
                 std::string("Factura parcial de PC-0007: Reforma local"));
        QCOMPARE(f.lineas.size(), size_t(2));
        QCOMPARE(f.lineas[0].cantidad, 15.0);
        QCOMPARE(f.lineas[1].descripcion.value_or(""), std::string("Silestone blanco"));
        // 187.50 + 420.35 = 607.85; VAT 21 % = 127.65 (127.6485 rounded); 735.50.
        QCOMPARE(f.subtotal, 607.85);
        QCOMPARE(f.totalIva, 127.65);
        QCOMPARE(f.total, 735.5);

        const PresupuestoCapitulado guardado = a.leido(p.id);
        const auto ps = todas(guardado);
        QVERIFY(ps[0]->facturada && ps[2]->facturada);
        QCOMPARE(ps[0]->facturaId.value_or(""), f.id);
        QCOMPARE(ps[2]->facturaNumero.value_or(""), f.numero);
        QVERIFY(!ps[1]->facturada && !ps[1]->facturaId);

        // The same selection again: nothing left to invoice, no second invoice.
        QVERIFY_THROWS_EXCEPTION(ProcesoFacturaParcial::Fallo,
                                 esperar(proc.facturar(guardado, ids, cliente(b), 21)));
        QCOMPARE(b.filas("documentos").size(), size_t(1));
    }

    // Whatever fails, after the recovery pass (run when the budget is opened again)
    // there is at most one invoice, its items are marked with its number, no
    // reservation stays open, and invoicing the same items again makes nothing.
    void fallos_data() {
        QTest::addColumn<int>("fallaGuardado");  // which save fails (0 none)
        // 0 none, 1 answer lost, 2 refused, 3 refused and unreadable (fate unknown),
        // 4 every answer of the invoice's writes lost (the creation gives up, the invoice
        // is there)
        QTest::addColumn<int>("falloFactura");
        QTest::addColumn<bool>("lanza");
        QTest::addColumn<bool>("reservaQueda");  // the state the failure leaves
        QTest::addColumn<int>("facturas");
        QTest::newRow("marcas sin guardar") << 2 << 0 << false << false << 1;
        QTest::newRow("reserva sin guardar") << 1 << 0 << true << false << 0;
        QTest::newRow("respuesta de la factura perdida") << 0 << 1 << false << false << 1;
        QTest::newRow("todas las respuestas de la factura perdidas")
            << 0 << 4 << false << false << 1;
        QTest::newRow("factura rechazada") << 0 << 2 << true << false << 0;
        QTest::newRow("sin saber si hay factura") << 0 << 3 << true << true << 0;
    }
    void fallos() {
        QFETCH(int, fallaGuardado);
        QFETCH(int, falloFactura);
        QFETCH(bool, lanza);
        QFETCH(bool, reservaQueda);
        QFETCH(int, facturas);
        qxtest::Banco b;
        Almacen a{b};
        PresupuestoCapitulado p = dosCapitulos();
        esperar(a.repo.guardar(p));
        const std::set<std::string> ids{p.capitulos[0].partidas[0].id,
                                        p.capitulos[0].partidas[1].id};
        a.fallaEn = fallaGuardado;
        if (falloFactura == 1) b.backend.fallos().perderRespuestaTrasConfirmar("documentos", 1);
        if (falloFactura == 2) b.backend.fallos().fallarSiguientes("documentos", 3);
        if (falloFactura == 3) b.backend.fallos().fallarSiguientes("documentos", 50);
        if (falloFactura == 4) b.backend.fallos().perderRespuestaTrasConfirmar("documentos", 50);
        ProcesoFacturaParcial proc = a.proceso();
        bool lanzo = false;
        try {
            const auto r = esperar(proc.facturar(p, ids, cliente(b), 21));
            QCOMPARE(r.marcasGuardadas, fallaGuardado != 2);
        } catch (const ProcesoFacturaParcial::Fallo &e) {
            lanzo = true;
            QCOMPARE(ProcesoFacturaParcial::reservas(e.presupuesto).empty(), !reservaQueda);
        }
        QCOMPARE(lanzo, lanza);
        b.backend.fallos().limpiar();
        a.fallaEn = 0;

        // Opened again: the recovery pass settles what the stop left.
        PresupuestoCapitulado abierto = a.leido(p.id);
        if (auto rec = esperar(proc.recuperar(abierto))) {
            abierto = *rec;
            esperar(a.repo.guardar(abierto));
        }
        QVERIFY(ProcesoFacturaParcial::reservas(a.leido(p.id)).empty());
        const Json docs = b.filas("documentos");
        QCOMPARE(int(docs.size()), facturas);
        const PresupuestoCapitulado final_ = a.leido(p.id);
        const auto ps = todas(final_);
        for (int i : {0, 1}) {
            QCOMPARE(ps[i]->facturada, facturas == 1);
            if (facturas == 1)
                QCOMPARE(QString::fromStdString(ps[i]->facturaNumero.value_or("")),
                         QString::fromStdString(docs.at(0).at("numero").get<std::string>()));
        }
        QVERIFY(!ps[2]->facturada);
        if (facturas == 1) {
            QVERIFY_THROWS_EXCEPTION(ProcesoFacturaParcial::Fallo,
                                     esperar(proc.facturar(abierto, ids, cliente(b), 21)));
            QCOMPARE(b.filas("documentos").size(), size_t(1));
        }
    }

    // The invoice's one "facturar_parcial" line in the operation log: written with the
    // invoice, or, when it was lost (its write failed, or landed with its answer lost,
    // with the marks stored or not), by the budget's opening or the recovery pass at
    // sign-in; never a second one, also after invoicing again and a second pass.
    void lineaDelRegistro_data() {
        QTest::addColumn<QString>("fallo");  // "", "caida", "perdida"
        QTest::addColumn<int>("fallaGuardado");
        for (const char *f : {"", "caida", "perdida"})
            for (int g : {0, 2})
                QTest::addRow("%s guardado %d", f, g) << QString::fromLatin1(f) << g;
    }
    void lineaDelRegistro() {
        QFETCH(QString, fallo);
        QFETCH(int, fallaGuardado);
        qxtest::Banco b;
        Almacen a{b};
        PresupuestoCapitulado p = dosCapitulos();
        esperar(a.repo.guardar(p));
        const std::set<std::string> ids{p.capitulos[0].partidas[0].id};
        a.fallaEn = fallaGuardado;
        if (fallo == "caida") b.backend.fallos().fallarSiguientes("operaciones_log", 1);
        if (fallo == "perdida")
            b.backend.fallos().perderRespuestaTrasConfirmar("operaciones_log", 1);
        ProcesoFacturaParcial proc = a.proceso();
        const auto r = esperar(proc.facturar(p, ids, cliente(b), 21));
        b.backend.fallos().limpiar();
        a.fallaEn = 0;
        PresupuestoCapitulado abierto = a.leido(p.id);
        if (auto rec = esperar(proc.recuperar(abierto))) esperar(a.repo.guardar(*rec));
        for (int pasada = 0; pasada < 2; ++pasada)
            esperar(ProcesoRecuperacion::pasada(&b.backend, b.empresa));
        QVERIFY_THROWS_EXCEPTION(ProcesoFacturaParcial::Fallo,
                                 esperar(proc.facturar(a.leido(p.id), ids, cliente(b), 21)));
        const Json l = b.backend.seleccionar(Query("operaciones_log")
                                                 .eq("empresa_id", b.empresa)
                                                 .eq("operacion", "facturar_parcial"));
        QCOMPARE(l.size(), 1u);
        QCOMPARE(l[0]["registro_id"].get<std::string>(), r.factura.id);
        QCOMPARE(l[0]["datos_extra"]["presupuesto_id"].get<std::string>(), p.id);
        QCOMPARE(l[0]["datos_extra"]["total"].get<double>(), r.factura.total);
    }

    // Stopped after the reservation was stored and before the invoice was made: the
    // reservation is given back, the items can be invoiced.
    void reservaSinFacturaSeLibera() {
        qxtest::Banco b;
        Almacen a{b};
        const PresupuestoCapitulado p = dosCapitulos();
        const std::set<std::string> ids{p.capitulos[1].partidas[0].id};
        esperar(a.repo.guardar(ProcesoFacturaParcial::reservar(p, ids, nuevoUuid())));
        ProcesoFacturaParcial proc = a.proceso();
        const PresupuestoCapitulado abierto = a.leido(p.id);
        QCOMPARE(ProcesoFacturaParcial::reservas(abierto).size(), size_t(1));
        QVERIFY(ProcesoFacturaParcial::seleccionadas(abierto, ids).at(0).facturaId.has_value());
        const auto rec = esperar(proc.recuperar(abierto));
        QVERIFY(rec);
        QVERIFY(ProcesoFacturaParcial::reservas(*rec).empty());
        QVERIFY(ProcesoFacturaParcial::facturable(
            ProcesoFacturaParcial::seleccionadas(*rec, ids).at(0)));
        QVERIFY(!esperar(proc.recuperar(*rec)));  // nothing open: nothing to do
    }

    // Saves of one budget: while one runs, newer states wait and only the newest is
    // saved next; an older one never lands after a newer.
    void guardadoEnOrden() {
        qxtest::BancoDe<BackendLento> b;
        b.backend.pausaSelectMs[T] = 60;  // each save's read-back takes a while
        PresupuestoCapitulado p = dosCapitulos();
        esperar(PresupuestoCapituladoRepository(b.backend, b.empresa).guardar(p));
        b.backend.titulos.clear();
        GuardadoPresupuesto g(PresupuestoCapituladoRepository(b.backend, b.empresa), p.id);
        auto con = [&](const char *t) {
            PresupuestoCapitulado x = p;
            x.titulo = t;
            return x;
        };
        bool primeroGuardado = false;
        auto primero = [](GuardadoPresupuesto *g, PresupuestoCapitulado x,
                          bool *ok) -> QCoro::Task<void> {
            *ok = co_await g->guardarYEsperar(std::move(x));
        };
        sinEsperar(primero(&g, con("A"), &primeroGuardado));
        QCOMPARE(g.estado(), GuardadoPresupuesto::Estado::guardando);
        g.cambiar(con("B"));
        g.cambiar(con("C"));
        g.vaciar();
        QTRY_COMPARE(g.estado(), GuardadoPresupuesto::Estado::alDia);
        QVERIFY(primeroGuardado);
        QCOMPARE(b.backend.titulos, (std::vector<std::string>{"A", "C"}));
        QCOMPARE(b.fila(T, p.id).at("titulo").get<std::string>(), std::string("C"));
    }

    // A failed save is shown as failed with its reason, stays waiting and is stored by
    // the next attempt (at once when asked, or after the pause by itself); the saver
    // of a screen that went removes itself once everything is stored.
    void guardadoFallidoSeReintenta() {
        qxtest::Banco b;
        PresupuestoCapitulado p = dosCapitulos();
        QObject dueno;
        QPointer<GuardadoPresupuesto> g = GuardadoPresupuesto::para(
            &dueno, PresupuestoCapituladoRepository(b.backend, b.empresa), p.id);
        g->setEsperaReintento(200);
        // Every attempt of one verified write.
        b.backend.fallos().fallarSiguientes(kGuardarPresupuesto, 3);
        p.titulo = "Primera";
        QVERIFY(!esperar(g->guardarYEsperar(p)));
        QCOMPARE(g->estado(), GuardadoPresupuesto::Estado::fallido);
        QVERIFY(!g->ultimoError().isEmpty());
        QCOMPARE(g->sinGuardar()->titulo, std::string("Primera"));
        QVERIFY(b.fila(T, p.id).is_null());
        // The same budget opened again meanwhile gets the same saver.
        QCOMPARE(GuardadoPresupuesto::para(
                     &dueno, PresupuestoCapituladoRepository(b.backend, b.empresa), p.id),
                 g.data());
        QTRY_COMPARE(g->estado(), GuardadoPresupuesto::Estado::alDia);
        QCOMPARE(b.fila(T, p.id).at("titulo").get<std::string>(), std::string("Primera"));

        p.titulo = "Segunda";
        g->cambiar(p);
        g->soltar();  // the screen goes with a change still waiting: saved now
        QTRY_VERIFY(!g);
        QCOMPARE(b.fila(T, p.id).at("titulo").get<std::string>(), std::string("Segunda"));
    }
};

QTEST_GUILESS_MAIN(TestProcesoFacturaParcial)
#include "test_proceso_factura_parcial.moc"
