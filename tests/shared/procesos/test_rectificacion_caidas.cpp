// Rectifications and conversions into an invoice killed with SIGKILL before and after
// each backend call they make (child processes of this test, as in soak_caidas.h), each
// death followed by a restart's recovery pass, and a conversion then finished by the
// sheet's retry: every rectifying ticket stored, the conversion's included, has exactly
// one "rectificar" line in the operation log, and a second pass writes none.

#include "shared/procesos/soak_caidas.h"

#include <QTest>

using qx::Json;

namespace {

// `--rectificar RUTA EMPRESA TICKET MODO MATAR_EN DESPUES`: rectifies (MODO "rectificar")
// or converts into an invoice (MODO "convertir") the charged ticket, killing itself at
// call MATAR_EN. Prints the calls made.
int hijoRectificar(const QStringList &a) {
    qxtest::caidas::BackendMortal b(qxtest::caidas::opcionesArchivo(a.at(0).toStdString()));
    const std::string empresa = a.at(1).toStdString();
    qx::HistorialTicketsRepository historial(b, empresa);
    const qx::Ticket t = qxtest::esperar(historial.releer(a.at(2).toStdString()))->ticket;
    b.llamadas = 0;  // the steps counted are those of the rectification alone
    b.matarEn = a.at(4).toInt();
    b.despues = a.at(5) == QStringLiteral("1");
    try {
        if (a.at(3) == QStringLiteral("convertir")) {
            qx::Cliente c;
            c.nombre = "Ferretería Sol";
            c.nif = "B98765430";
            qxtest::esperar(historial.convertirAFactura(t, c));
        } else {
            qxtest::esperar(historial.rectificar(t, qx::nuevoUuid()));
        }
    } catch (const std::exception &e) {
        std::printf("error=%s\n", e.what());
    }
    std::printf("llamadas=%d\n", b.llamadas);
    return 0;
}

// The "rectificar" lines of the log per rectifying ticket stored (0 when it has none).
std::map<std::string, int> lineasPorRectificativo(qx::SqliteBackend &b,
                                                  const std::string &empresa) {
    std::vector<std::string> rectificativos;
    for (const Json &t :
         b.seleccionar(qx::Query("tickets", "id, ticket_rectificado_id").eq("empresa_id", empresa)))
        if (t.at("ticket_rectificado_id").is_string())
            rectificativos.push_back(t.at("id").get<std::string>());
    return qxtest::caidas::lineasDelLogPorRegistro(b, empresa, rectificativos, "rectificar");
}

// The "convertir" lines of the log per invoice stored (0 when it has none).
std::map<std::string, int> lineasPorFactura(qx::SqliteBackend &b, const std::string &empresa) {
    return qxtest::caidas::lineasDelLogPorRegistro(
        b, empresa, qxtest::caidas::facturasGuardadas(b, empresa), "convertir");
}

}  // namespace

class TestRectificacionCaidas : public QObject {
    Q_OBJECT

    // A charged counter sale of two products: its ticket id.
    std::string venta(qxtest::caidas::Local &l) {
        qx::Repositorios repos(*l.b);
        qx::VentaCobro v;
        for (int i = 0; i < 2; ++i) {
            qx::LineaTPV linea;
            linea.id = l.productos[size_t(i)];
            linea.nombre = "Producto";
            linea.precio = 3.35 + i;
            linea.cantidad = 1 + i;
            linea.iva = 10;
            v.lineas.push_back(linea);
        }
        v.total = 3.35 + 2 * 4.35;
        qx::EntornoCobro e;
        e.repositorios = &repos;
        e.empresaId = l.empresa;
        qx::ProcesoCobro p(e, v);
        qxtest::esperar(p.cobrar(qx::EleccionCobro{}));
        return p.ticketId();
    }

    void comprobarUnaLinea(qxtest::caidas::Local &l, const QString &donde) {
        for (const auto &[id, n] : lineasPorRectificativo(*l.b, l.empresa))
            QVERIFY2(n == 1, qPrintable(donde + QStringLiteral(": %1 líneas «rectificar» del "
                                                               "rectificativo %2")
                                                    .arg(n)
                                                    .arg(QString::fromStdString(id))));
        for (const auto &[id, n] : lineasPorFactura(*l.b, l.empresa))
            QVERIFY2(n == 1, qPrintable(donde + QStringLiteral(": %1 líneas «convertir» de la "
                                                               "factura %2")
                                                    .arg(n)
                                                    .arg(QString::fromStdString(id))));
    }

private Q_SLOTS:
    void muerteEnCadaPaso_data() {
        QTest::addColumn<QString>("modo");
        QTest::newRow("rectificación") << QStringLiteral("rectificar");
        QTest::newRow("conversión en factura") << QStringLiteral("convertir");
    }
    void muerteEnCadaPaso() {
        QFETCH(QString, modo);
        qxtest::caidas::Local l(true);
        int muertes = 0;
        bool terminado = false;
        for (int paso = 1; !terminado && paso < 200; ++paso) {
            for (const bool despues : {false, true}) {
                const std::string ticket = venta(l);
                const qxtest::caidas::ResultadoHijo r =
                    qxtest::caidas::esperarHijo(qxtest::caidas::lanzar(
                        {QStringLiteral("--rectificar"), QString::fromStdString(l.ruta),
                         QString::fromStdString(l.empresa), QString::fromStdString(ticket), modo,
                         QString::number(paso),
                         despues ? QStringLiteral("1") : QStringLiteral("0")}));
                if (!r.muerto) {
                    // Ended on its own: every call was a step; it ended without an error.
                    QVERIFY2(r.salida.contains(QStringLiteral("llamadas=")) &&
                                 !r.salida.contains(QStringLiteral("error=")),
                             qPrintable(QStringLiteral("[") + r.salida + QStringLiteral("]")));
                    terminado = true;
                    break;
                }
                ++muertes;
                // The next start: its recovery pass, twice (a second pass adds nothing).
                qxtest::caidas::pasadaDeArranque(*l.b, l.empresa);
                const QString donde =
                    QStringLiteral("%1, muerte %2 en la llamada %3")
                        .arg(modo, despues ? QStringLiteral("tras") : QStringLiteral("antes de"))
                        .arg(paso);
                comprobarUnaLinea(l, donde);
                if (QTest::currentTestFailed()) return;
                qxtest::caidas::pasadaDeArranque(*l.b, l.empresa);
                comprobarUnaLinea(l, donde + QStringLiteral(", segunda pasada"));
                if (QTest::currentTestFailed()) return;
                if (modo == QStringLiteral("convertir")) {
                    // The sheet offers the unfinished conversion again; finishing it adds
                    // no second line.
                    qx::HistorialTicketsRepository h(*l.b, l.empresa);
                    const auto actual = qxtest::esperar(h.releer(ticket));
                    if (qx::HistorialTicketsRepository::puedeFacturar(*actual)) {
                        qx::Cliente c;
                        c.nombre = "Ferretería Sol";
                        qxtest::esperar(h.convertirAFactura(actual->ticket, c));
                    }
                    comprobarUnaLinea(l, donde + QStringLiteral(", conversión terminada"));
                    if (QTest::currentTestFailed()) return;
                }
            }
        }
        QVERIFY(terminado);
        // Killed at least before and after the rectifying ticket's write and its line.
        QVERIFY2(muertes >= 8, qPrintable(QString::number(muertes)));
        // Every ticket a rectification claimed has its rectifying ticket, with its line.
        const int reclamados = int(l.b->seleccionar(qx::Query("tickets", "id")
                                                        .eq("empresa_id", l.empresa)
                                                        .eq("estado", "rectificado"))
                                       .size());
        QVERIFY(reclamados > 0);
        QCOMPARE(int(lineasPorRectificativo(*l.b, l.empresa).size()), reclamados);
    }
};

int main(int argc, char **argv) {
    if (argc >= 2 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--rectificar")) {
        QCoreApplication app(argc, argv);
        return hijoRectificar(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestRectificacionCaidas prueba;
    return QTest::qExec(&prueba, argc, argv);
}
#include "test_rectificacion_caidas.moc"
