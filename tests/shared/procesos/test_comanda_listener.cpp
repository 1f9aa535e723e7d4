// The print station: which kitchen rows it prints, once per version, in order; what it
// catches up on at start and after a reconnection; refused jobs kept and retried with a
// notice; its bounds. Printers are a recording stand-in; the rows live in an embedded
// backend held in memory.

#include "shared/printing/apoyo_impresion.h"
#include "shared/procesos/canal_manual.h"
#include "shared/procesos/comanda_listener.h"
#include "shared/repositories/cocina_repository.h"
#include "support/dos_empresas.h"
#include "support/soporte.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace qxtest::impresion;
using qx::CocinaRepository;
using qx::ComandaListener;
using qx::ContenidoCocina;
using qx::Json;
using qx::LineaTPV;
using qx::MesaTPV;
using qxtest::esperar;

namespace {

LineaTPV linea(const std::string &nombre, double cantidad = 1) {
    LineaTPV l;
    l.id = "p-" + nombre;
    l.nombre = nombre;
    l.precio = 2;
    l.cantidad = cantidad;
    return l;
}

ContenidoCocina enviar(std::vector<LineaTPV> lineas, bool impreso = false) {
    ContenidoCocina c;
    c.lineas = std::move(lineas);
    c.impreso = impreso;
    return c;
}

qx::TenantConfig estacion(std::string tipo = "termica") {
    qx::TenantConfig c;
    c.nombreEmpresa = "Casa Pepa";
    c.impresoraComandaTipo = std::move(tipo);
    c.impresoraComandaNombre = "Cocina";
    return c;
}

}  // namespace

class TestComandaListener : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::DosEmpresas> d_;
    std::shared_ptr<ImpresorasGrabadas> impresoras_;
    const std::string yo_ = qx::nuevoUuid();

    std::unique_ptr<ComandaListener> listener(qx::Backend &b, std::string empresa,
                                              std::optional<std::string> disp,
                                              qx::TenantConfig c = estacion(),
                                              ComandaListener::Opciones o = rapido()) {
        return std::make_unique<ComandaListener>(
            b, qx::ComandaPrinter::Entorno{impresoras_, nullptr, nullptr}, std::move(c),
            std::move(disp), std::move(empresa), o);
    }
    static ComandaListener::Opciones rapido() {
        ComandaListener::Opciones o;
        o.esperaInicial = std::chrono::milliseconds(20);
        o.esperaMaxima = std::chrono::milliseconds(80);
        return o;
    }
    // The titles of the printed jobs, in order.
    QStringList impresos() const {
        QStringList r;
        for (const auto &t : impresoras_->trabajos) {
            // The boxed title, which may wrap: the lines after the date up to the first line.
            const QStringList l = textoPdf(t.datos);
            QStringList titulo;
            for (int i = 3; i < l.size() && !l[i].contains(QStringLiteral("×")); ++i)
                titulo << l[i];
            r << titulo.join(' ');
        }
        return r;
    }
    // Whether table `docId` of company A is marked printed.
    bool mesaImpresa(const std::string &docId) {
        return d_->fila("cocina_mesas", "doc_id", docId).value("impreso", false) == true;
    }

private Q_SLOTS:
    void init() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("Falta pdftotext (poppler-utils)");
        d_ = std::make_unique<qxtest::DosEmpresas>();
        impresoras_ = std::make_shared<ImpresorasGrabadas>();
        impresoras_->instaladas = {{"Cocina", true}};
    }

    // A table sent to the kitchen prints once with its lines and is marked printed at
    // the version printed; a plain save prints nothing; a re-send prints the whole table
    // again; the station's own mark does not come back as a job.
    void mesaEnviadaYReenviada() {
        auto l = listener(d_->backend, d_->a, yo_);
        l->iniciar();
        CocinaRepository repo(d_->backend, d_->a);
        const auto g = esperar(
            repo.abrirMesa(MesaTPV{4, "terraza"}, enviar({linea("Caña", 2), linea("Bravas")})));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 1; }));
        const QStringList t = textoPdf(impresoras_->trabajos[0].datos);
        QVERIFY(t.contains("Mesa 4 · Terraza"));
        QVERIFY(t.contains("2× Caña"));
        QVERIFY(t.contains("1× Bravas"));
        const Json fila = d_->fila("cocina_mesas", "doc_id", "4_terraza");
        QVERIFY(qxtest::hasta([&] {
            return d_->fila("cocina_mesas", "doc_id", "4_terraza").value("impreso", false) == true;
        }));

        // A plain save (impreso true): nothing printed.
        auto actual = esperar(repo.mesa("4_terraza"));
        QVERIFY(actual);
        auto g2 = esperar(repo.guardarMesa(MesaTPV{4, "terraza"}, enviar({linea("Caña", 3)}, true),
                                           actual->version));
        QVERIFY(g2.actual);
        QVERIFY(!qxtest::hasta([&] { return impresoras_->trabajos.size() > 1; }, 300));

        // A re-send prints the table again, whole.
        auto g3 = esperar(repo.guardarMesa(
            MesaTPV{4, "terraza"}, enviar({linea("Caña", 3), linea("Pan")}), g2.actual->version));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 2; }));
        const QStringList t2 = textoPdf(impresoras_->trabajos[1].datos);
        QVERIFY(t2.contains("3× Caña"));
        QVERIFY(t2.contains("1× Pan"));
        QVERIFY(!qxtest::hasta([&] { return impresoras_->trabajos.size() > 2; }, 300));
        QCOMPARE(l->enCola(), size_t(0));
        (void)g;
        (void)fila;
        (void)g3;
        esperar(l->detener());
    }

    // At start the station prints what was sent while it was off: this company's tables
    // and orders and the bills for it or for nobody; not another station's bills, not
    // printed rows, not another company's rows. Each once, tables before orders (oldest
    // first) before bills.
    void ponerseAlDiaAlArrancar() {
        CocinaRepository a(d_->backend, d_->a), b(d_->backend, d_->b);
        esperar(a.abrirMesa(MesaTPV{1, "interior"}, enviar({linea("Café")})));
        esperar(a.abrirMesa(MesaTPV{2, "interior"}, enviar({linea("Té")}, true)));
        esperar(b.abrirMesa(MesaTPV{9, "interior"}, enviar({linea("Ajeno")})));
        qx::PedidoTPV p;
        p.id = qx::nuevoUuid();
        p.nombre = "Ana";
        p.hora = QTime(9, 5);
        esperar(a.abrirPedido(p, enviar({linea("Bocadillo")})));
        auto ticket = [](std::optional<std::string> destino, std::string contexto) {
            qx::TicketComandero t;
            t.destinoId = std::move(destino);
            t.contexto = std::move(contexto);
            t.lineas = {{"Agua", 1, 1.5, std::nullopt, {}}};
            return t;
        };
        esperar(a.enviarTicket(ticket(yo_, "Para mí")));
        esperar(a.enviarTicket(ticket(std::nullopt, "Para todas")));
        esperar(a.enviarTicket(ticket(qx::nuevoUuid(), "Para otra")));
        esperar(b.enviarTicket(ticket(yo_, "Otra empresa")));

        auto l = listener(d_->backend, d_->a, yo_);
        l->iniciar();
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() >= 4; }));
        QVERIFY(!qxtest::hasta([&] { return impresoras_->trabajos.size() > 4; }, 400));
        QStringList t = impresos();
        QCOMPARE(t.mid(0, 2), QStringList({"Mesa 1 · Interior", "Pedido: Ana · Recogida 09:05"}));
        t = t.mid(2);
        t.sort();
        QCOMPARE(t, QStringList({"Para mí", "Para todas"}));
        QVERIFY(qxtest::hasta([&] {
            return esperar(a.filasMesasSinImprimir()).empty() &&
                   esperar(a.filasPedidosSinImprimir()).empty() &&
                   esperar(a.filasTicketsSinImprimir()).size() == 1;
        }));
        QCOMPARE(esperar(b.filasMesasSinImprimir()).size(), size_t(1));
        esperar(l->detener());
    }

    // After a reconnection the station reads again what is still to print: a row whose
    // change it never heard of is printed then, and nothing printed before is repeated.
    void ponerseAlDiaTrasReconectar() {
        qxtest::BackendCanalManual backend(qxtest::opcionesEnMemoria());
        const std::string empresa = qx::nuevoUuid();
        esperar(backend.insert("empresas", Json{{"id", empresa}}));
        CocinaRepository repo(backend, empresa);
        esperar(repo.abrirMesa(MesaTPV{1, "interior"}, enviar({linea("Café")})));
        auto l = listener(backend, empresa, yo_);
        l->iniciar();
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 1; }));
        esperar(repo.abrirMesa(MesaTPV{4, "interior"}, enviar({linea("Vino")})));
        QVERIFY(!qxtest::hasta([&] { return impresoras_->trabajos.size() > 1; }, 200));  // unheard
        backend.canales.back()->reconectar();
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 2; }));
        QCOMPARE(impresos(), QStringList({"Mesa 1 · Interior", "Mesa 4 · Interior"}));
        backend.canales.back()->reconectar();
        QVERIFY(!qxtest::hasta([&] { return impresoras_->trabajos.size() > 2; }, 300));
        esperar(l->detener());
    }

    // A refused job leaves its row unprinted, holds the queue (arrival order) and shows
    // a notice; it is tried again after a wait and, once accepted, marked, the notice
    // gone, the next job printed.
    void rechazadaSeReintenta() {
        impresoras_->respuesta = false;
        auto l = listener(d_->backend, d_->a, yo_);
        l->iniciar();
        CocinaRepository repo(d_->backend, d_->a);
        esperar(repo.abrirMesa(MesaTPV{4, "interior"}, enviar({linea("Caña")})));
        esperar(repo.abrirMesa(MesaTPV{5, "terraza"}, enviar({linea("Vino")})));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() >= 3; }));
        QCOMPARE(l->avisos.value(), QStringList({"Comanda sin imprimir: Mesa 4"}));
        for (const QString &t : impresos()) QCOMPARE(t, QStringLiteral("Mesa 4 · Interior"));
        QVERIFY(!mesaImpresa("4_interior"));
        QCOMPARE(l->enCola(), size_t(2));

        impresoras_->trabajos.clear();
        impresoras_->respuesta = true;
        QVERIFY(qxtest::hasta([&] { return l->enCola() == 0; }));
        QCOMPARE(impresos(), QStringList({"Mesa 4 · Interior", "Mesa 5 · Terraza"}));
        QVERIFY(l->avisos.value().isEmpty());
        QVERIFY(mesaImpresa("4_interior"));
        QVERIFY(mesaImpresa("5_terraza"));
        esperar(l->detener());
    }

    // A printer that throws counts as not printed too; the waits grow up to the limit.
    void falloDeImpresora() {
        impresoras_->imprimirFalla = true;
        auto l = listener(d_->backend, d_->a, yo_);
        l->iniciar();
        CocinaRepository repo(d_->backend, d_->a);
        esperar(repo.abrirMesa(MesaTPV{4, "interior"}, enviar({linea("Caña")})));
        QVERIFY(qxtest::hasta([&] { return !l->avisos.value().isEmpty(); }));
        QTest::qWait(200);
        QVERIFY(!mesaImpresa("4_interior"));
        impresoras_->imprimirFalla = false;
        QVERIFY(
            qxtest::hasta([&] { return impresoras_->trabajos.size() == 1 && l->enCola() == 0; }));
        QVERIFY(qxtest::hasta([&] { return mesaImpresa("4_interior"); }));
        esperar(l->detener());
    }

    // A station that does not know its own device prints tables but no bill.
    void sinDispositivoNoImprimeCuentas() {
        CocinaRepository repo(d_->backend, d_->a);
        qx::TicketComandero t;
        t.contexto = "Para todas";
        esperar(repo.enviarTicket(t));
        auto l = listener(d_->backend, d_->a, std::nullopt);
        l->iniciar();
        esperar(repo.enviarTicket(t));
        esperar(repo.abrirMesa(MesaTPV{3, "interior"}, enviar({linea("Caña")})));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 1; }));
        QVERIFY(!qxtest::hasta([&] { return impresoras_->trabajos.size() > 1; }, 300));
        QCOMPARE(impresos(), QStringList({"Mesa 3 · Interior"}));
        QCOMPARE(esperar(repo.filasTicketsSinImprimir()).size(), size_t(2));
        esperar(l->detener());
    }

    // A sale line with modifiers and a remark keeps them on every paper the station
    // prints from it: the kitchen order and the waiter's bill made from the same lines.
    void modificadoresEnComandaYCuenta() {
        LineaTPV cafe = linea("Café", 2);
        cafe.id = "p-Café_1";
        cafe.opciones = {"Descafeinado", "Leche de avena"};
        cafe.observacion = "Muy caliente";
        auto l = listener(d_->backend, d_->a, yo_);
        l->iniciar();
        CocinaRepository repo(d_->backend, d_->a);
        esperar(repo.abrirMesa(MesaTPV{5, "interior"}, enviar({cafe, linea("Pan")})));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 1; }));
        qx::TicketComandero cuenta;
        cuenta.destinoId = yo_;
        cuenta.contexto = "Mesa 5 · Interior";
        for (const LineaTPV &x : {cafe, linea("Pan")})
            cuenta.lineas.push_back(qx::LineaComandero::deLinea(x));
        esperar(repo.enviarTicket(cuenta));
        QVERIFY(qxtest::hasta([&] { return impresoras_->trabajos.size() == 2; }));
        const QStringList comanda = textoPdf(impresoras_->trabajos[0].datos);
        const QStringList factura = textoPdf(impresoras_->trabajos[1].datos);
        QVERIFY2(comanda.contains("▸ Descafeinado") && comanda.contains("▸ Leche de avena"),
                 qPrintable(comanda.join(" | ")));
        QVERIFY(comanda.contains("Nota: Muy caliente"));
        QVERIFY2(factura.contains("CUENTA"), qPrintable(factura.join(" | ")));
        const qsizetype i = factura.indexOf("2× Café 4,00 €");
        QVERIFY2(i >= 0, qPrintable(factura.join(" | ")));
        QCOMPARE(factura.value(i + 1), QStringLiteral("Descafeinado · Leche de avena"));
        QCOMPARE(factura.value(i + 2), QStringLiteral("✎ Muy caliente"));
        QVERIFY(factura.contains("1× Pan 2,00 €"));
        esperar(l->detener());
    }

    // A kitchen printer of type "pdf" would wait for a dialog nobody answers: the station
    // takes no job and says why.
    void impresoraPdfRechazada() {
        CocinaRepository repo(d_->backend, d_->a);
        esperar(repo.abrirMesa(MesaTPV{3, "interior"}, enviar({linea("Caña")})));
        auto l = listener(d_->backend, d_->a, yo_, estacion("pdf"));
        l->iniciar();
        QVERIFY(!l->escuchando());
        QCOMPARE(l->avisos.value().size(), 1);
        QVERIFY(l->avisos.value()[0].contains("PDF"));
        QVERIFY(!qxtest::hasta([&] { return !impresoras_->trabajos.empty(); }, 300));
        esperar(l->detener());
    }

    // The memory of printed versions keeps only the newest ones.
    void memoriaAcotada() {
        auto o = rapido();
        o.memoria = 2;
        auto l = listener(d_->backend, d_->a, yo_, estacion(), o);
        l->iniciar();
        CocinaRepository repo(d_->backend, d_->a);
        for (int m = 1; m <= 5; ++m)
            esperar(repo.abrirMesa(MesaTPV{m, "interior"}, enviar({linea("Caña")})));
        QVERIFY(
            qxtest::hasta([&] { return impresoras_->trabajos.size() == 5 && l->enCola() == 0; }));
        QCOMPARE(l->recordados(), size_t(2));
        esperar(l->detener());
    }

    // A row whose values cannot be read is logged and left unprinted; the next prints.
    void filaIlegible() {
        auto l = listener(d_->backend, d_->a, yo_);
        l->iniciar();
        Json fila{{"empresa_id", d_->a},
                  {"doc_id", "8_interior"},
                  {"mesa_numero", 8},
                  {"lineas", Json::array({Json{{"nombre", 5}}})},
                  {"impreso", false}};
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("\\[ComandaListener\\] Error procesando mesa"));
        esperar(d_->backend.insert("cocina_mesas", fila));
        CocinaRepository repo(d_->backend, d_->a);
        esperar(repo.abrirMesa(MesaTPV{2, "interior"}, enviar({linea("Caña")})));
        QVERIFY(
            qxtest::hasta([&] { return impresoras_->trabajos.size() == 1 && l->enCola() == 0; }));
        QCOMPARE(impresos(), QStringList({"Mesa 2 · Interior"}));
        QVERIFY(l->avisos.value().isEmpty());
        esperar(l->detener());
    }

    void tituloPedido_data() {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("para llevar") << R"({"nombre":"Ana","horaH":9,"horaM":5})"
                                     << "Pedido: Ana · Recogida 09:05";
        QTest::newRow("comer aquí") << R"({"nombre":"Ana","horaH":9,"horaM":5,"comerAqui":true})"
                                    << "Ana";
        QTest::newRow("con teléfono")
            << R"({"nombre":"Luis","telefono":"600","horaH":13,"horaM":30})"
            << "Pedido: Luis · 600 · Recogida 13:30";
        QTest::newRow("sin cabecera") << "null"
                                      << "Pedido: Pedido · Recogida 00:00";
        QTest::newRow("comerAqui no booleano") << R"({"nombre":"Eva","comerAqui":"true"})"
                                               << "Pedido: Eva · Recogida 00:00";
    }
    void tituloPedido() {
        QFETCH(QString, info);
        QFETCH(QString, titulo);
        Json fila{{"pedido_info", Json::parse(info.toStdString())}};
        QCOMPARE(ComandaListener::tituloPedido(fila), titulo);
    }
};

QTEST_MAIN(TestComandaListener)
#include "test_comanda_listener.moc"
