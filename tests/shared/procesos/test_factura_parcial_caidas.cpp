// Partial invoices of a chaptered budget killed with SIGKILL before and after each backend
// call they make (child processes of this test, as in soak_caidas.h), each death followed
// by the recovery pass of a sign-in alone, without anyone opening the budget again: every
// invoice stored has exactly one "facturar_parcial" line in the operation log, and a
// second pass writes none.

#include "shared/procesos/proceso_factura_parcial.h"
#include "shared/procesos/soak_caidas.h"

#include <QTest>

using qx::Json;

namespace {

// `--facturar-parcial RUTA EMPRESA PRESUPUESTO CLIENTE MATAR_EN DESPUES`: invoices the
// first item of the budget that can still be invoiced, killing itself at call MATAR_EN.
// Prints the calls made.
int hijoFacturarParcial(const QStringList &a) {
    qxtest::caidas::BackendMortal b(qxtest::caidas::opcionesArchivo(a.at(0).toStdString()));
    const std::string empresa = a.at(1).toStdString();
    qx::PresupuestoCapituladoRepository repo(b, empresa);
    const qx::PresupuestoCapitulado p = *qxtest::esperar(repo.cargar(a.at(2).toStdString()));
    qx::Cliente c;
    c.id = a.at(3).toStdString();
    c.nombre = "Construcciones Pérez S.L.";
    c.nif = "B12345674";
    std::set<std::string> ids;
    for (const qx::Capitulo &cap : p.capitulos)
        for (const qx::Partida &partida : cap.partidas)
            if (ids.empty() && qx::ProcesoFacturaParcial::facturable(partida))
                ids.insert(partida.id);
    // Each save is made over the version the one before it stored, as the editor's saver
    // does.
    auto version = std::make_shared<std::optional<std::string>>(p.version);
    qx::ProcesoFacturaParcial proc(
        qx::DocumentoRepository(b, empresa),
        [&repo, version](qx::PresupuestoCapitulado x) -> QCoro::Task<bool> {
            x.version = *version;
            try {
                *version = co_await repo.guardar(std::move(x));
            } catch (const std::exception &) {
                co_return false;
            }
            co_return true;
        });
    b.llamadas = 0;  // the steps counted are those of the invoicing alone
    b.matarEn = a.at(4).toInt();
    b.despues = a.at(5) == QStringLiteral("1");
    try {
        qxtest::esperar(proc.facturar(p, ids, c, 21));
    } catch (const std::exception &e) {
        std::printf("error=%s\n", e.what());
    }
    std::printf("llamadas=%d\n", b.llamadas);
    return 0;
}

// A budget of one chapter with `n` items, stored: its id.
std::string presupuestoGuardado(qxtest::caidas::Local &l, int n) {
    qx::PresupuestoCapituladoRepository repo(*l.b, l.empresa);
    qx::PresupuestoCapitulado p = qxtest::esperar(repo.crear());
    p.titulo = "Reforma local";
    qx::Capitulo c;
    c.id = qx::nuevoUuid();
    c.titulo = "Baño";
    for (int i = 0; i < n; ++i) {
        qx::Partida partida;
        partida.id = qx::nuevoUuid();
        partida.nombre = "Partida " + std::to_string(i + 1);
        partida.unidadMedida = "unidad";
        partida.precioUnitario = 120.35 + i;
        partida.cantidad = 1 + i;
        c.partidas.push_back(partida);
    }
    p.capitulos = {c};
    qxtest::esperar(repo.guardar(p));
    return p.id;
}

// The "facturar_parcial" lines of the log per invoice stored (0 when it has none).
std::map<std::string, int> lineasPorFacturaParcial(qx::SqliteBackend &b,
                                                   const std::string &empresa) {
    return qxtest::caidas::lineasDelLogPorRegistro(
        b, empresa, qxtest::caidas::facturasGuardadas(b, empresa), "facturar_parcial");
}

}  // namespace

class TestFacturaParcialCaidas : public QObject {
    Q_OBJECT

    void comprobarUnaLinea(qxtest::caidas::Local &l, const QString &donde) {
        for (const auto &[id, n] : lineasPorFacturaParcial(*l.b, l.empresa))
            QVERIFY2(n == 1, qPrintable(donde + QStringLiteral(": %1 líneas «facturar_parcial» "
                                                               "de la factura %2")
                                                    .arg(n)
                                                    .arg(QString::fromStdString(id))));
    }

private Q_SLOTS:
    void muerteEnCadaPaso_data() {
        QTest::addColumn<bool>("verifactu");
        QTest::newRow("sin VeriFactu") << false;
        QTest::newRow("con VeriFactu") << true;
    }
    void muerteEnCadaPaso() {
        QFETCH(bool, verifactu);
        qxtest::caidas::Local l(verifactu);
        const std::string cliente = qx::nuevoUuid();
        qxtest::esperar(l.b->insert("clientes", Json{{"id", cliente},
                                                     {"empresa_id", l.empresa},
                                                     {"nombre", "Construcciones Pérez S.L."},
                                                     {"nif", "B12345674"}}));
        int muertes = 0;
        bool terminado = false;
        for (int paso = 1; !terminado && paso < 200; ++paso) {
            for (const bool despues : {false, true}) {
                const std::string id = presupuestoGuardado(l, 2);
                const qxtest::caidas::ResultadoHijo r =
                    qxtest::caidas::esperarHijo(qxtest::caidas::lanzar(
                        {QStringLiteral("--facturar-parcial"), QString::fromStdString(l.ruta),
                         QString::fromStdString(l.empresa), QString::fromStdString(id),
                         QString::fromStdString(cliente), QString::number(paso),
                         despues ? QStringLiteral("1") : QStringLiteral("0")}));
                if (!r.muerto) {
                    QVERIFY2(r.salida.contains(QStringLiteral("llamadas=")) &&
                                 !r.salida.contains(QStringLiteral("error=")),
                             qPrintable(QStringLiteral("[") + r.salida + QStringLiteral("]")));
                    terminado = true;
                    break;
                }
                ++muertes;
                // The next sign-in: its recovery pass alone, twice (a second pass adds
                // nothing); nobody opens the budget.
                const QString donde =
                    QStringLiteral("muerte %1 la llamada %2")
                        .arg(despues ? QStringLiteral("tras") : QStringLiteral("antes de"))
                        .arg(paso);
                qxtest::caidas::pasadaDeArranque(*l.b, l.empresa);
                comprobarUnaLinea(l, donde);
                if (QTest::currentTestFailed()) return;
                qxtest::caidas::pasadaDeArranque(*l.b, l.empresa);
                comprobarUnaLinea(l, donde + QStringLiteral(", segunda pasada"));
                if (QTest::currentTestFailed()) return;
            }
        }
        QVERIFY(terminado);
        // Killed at least around the reservation, the invoice, its line and the marks.
        QVERIFY2(muertes >= 8, qPrintable(QString::number(muertes)));
        // Some deaths left invoices behind (the case the pass is there for).
        QVERIFY(!lineasPorFacturaParcial(*l.b, l.empresa).empty());
    }
};

int main(int argc, char **argv) {
    if (argc >= 2 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--facturar-parcial")) {
        QCoreApplication app(argc, argv);
        return hijoFacturarParcial(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestFacturaParcialCaidas prueba;
    return QTest::qExec(&prueba, argc, argv);
}
#include "test_factura_parcial_caidas.moc"
