// An import of numbered history cut short between its rows and the raise of its counters:
// the program stops once the rows have landed, a new QuexalApp opens the same database
// file with the program's own background services, and signing in runs the recovery
// pass. Afterwards a new document of the type imported numbers after the imported ones;
// a second pass changes nothing.

#include "app/fabricas_programa.h"
#include "app/quexal_app.h"
#include "shared/procesos/proceso_importacion.h"
#include "shared/repositories/numeracion_rpc.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_que_cae.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QFloat16>
#include <QStackedWidget>
#include <QTest>

using namespace qx;
using qxtest::esperar;

namespace {

// Rows of one numbered kind, numbered as given.
ResultadoParseado filasCaidaImportacion(const QString &tipo, const QStringList &numeros) {
    ResultadoParseado r;
    const QDateTime dia(QDate(2024, 2, 2), QTime(10, 0));
    for (const QString &q : numeros) {
        const std::string n = q.toStdString();
        const SerieCorrelativo s = detectarSerieCorrelativo(q, "X");
        if (tipo == "albaranes") {
            r.tipo = TipoImportacion::albaranes;
            FilaAlbaran a;
            a.numero = n, a.serie = s.serie, a.numeroCorrelativo = s.correlativo.value_or(0);
            a.fecha = dia, a.total = 50;
            r.albaranes.push_back(a);
        } else if (tipo == "presupuestos") {
            r.tipo = TipoImportacion::presupuestos;
            FilaPresupuesto p;
            p.numero = n, p.serie = s.serie, p.numeroCorrelativo = s.correlativo.value_or(0);
            p.fecha = dia, p.total = 80;
            r.presupuestos.push_back(p);
        } else if (tipo == "facturas") {
            r.tipo = TipoImportacion::facturas;
            FilaFactura f;
            f.numero = n, f.serie = s.serie, f.numeroCorrelativo = s.correlativo.value_or(0);
            f.fecha = dia, f.total = 121, f.clienteNombre = "Bar Manolo";
            r.facturas.push_back(f);
        } else {
            r.tipo = TipoImportacion::ticketsTpv;
            FilaTicketTPV t;
            t.numero = n, t.serie = s.serie, t.numeroCorrelativo = s.correlativo.value_or(0);
            t.fechaHora = dia, t.total = 3.2;
            r.tickets.push_back(t);
        }
    }
    return r;
}

Json filasDeCaidaImportacion(SqliteBackend &b, const char *tabla, const std::string &empresa) {
    return esperar(b.select(Query(tabla).eq("empresa_id", empresa)));
}

// The program as main composes it, signed in as the company's administrator on the
// home screen (which starts the background services and their recovery pass).
std::unique_ptr<QuexalApp> arrancarCaidaImportacion(SqliteBackend &b, PreferenciasMemoria &prefs,
                                                    const EmpresaCreada &empresa) {
    auto app = std::make_unique<QuexalApp>(b, prefs, AjustesArranque{}, fabricasDelPrograma(b));
    Sesion &s = app->sesion();
    s.authState = UsuarioSesion{empresa.usuarioId, "eva@tienda.es"};
    QXUser eva;
    eva.id = empresa.usuarioId;
    eva.empresaId = empresa.empresaId;
    eva.nombre = "Eva";
    eva.rol = UserRole::admin;
    s.currentUser = eva;
    Dispositivo d;
    d.id = "d1";
    d.empresaId = empresa.empresaId;
    s.dispositivoActual = d;
    s.dispositivoAtendido = true;
    s.dispositivoCargado = true;
    s.usuarioActivo = eva;
    app->ventana().resize(1100, 700);
    app->ventana().show();
    app->router().go(QString(qx::rutas::kInicio));
    return app;
}

void cerrarCaidaImportacion(std::unique_ptr<QuexalApp> &app) {
    QStackedWidget *pila = app->ventana().pilaPaginas();
    while (pila->count() > 0) delete pila->widget(0);
    app.reset();
}

}  // namespace

class TestCaidaImportacion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void caidaEntreFilasYContadores_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QStringList>("numeros");
        QTest::addColumn<QString>("contador");  // the key new documents of the type take
        QTest::addColumn<int>("siguiente");
        QTest::newRow("albaranes")
            << "albaranes"
            << "documentos" << QStringList{"A2024/0005", "A2024/0002"} << "A" << 6;
        QTest::newRow("presupuestos") << "presupuestos"
                                      << "documentos" << QStringList{"P2024/0012"} << "P" << 13;
        QTest::newRow("facturas") << "facturas"
                                  << "documentos" << QStringList{"F2024/0007", "F2024/0003"} << "F"
                                  << 8;
        QTest::newRow("tickets") << "tickets"
                                 << "tickets" << QStringList{"T2024/0034", "T2024/0035"}
                                 << "tickets" << 36;
    }
    void caidaEntreFilasYContadores() {
        QFETCH(QString, tipo);
        QFETCH(QString, tabla);
        QFETCH(QStringList, numeros);
        QFETCH(QString, contador);
        QFETCH(int, siguiente);
        SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = (qxtest::carpetaTemporal() + "/caida_importacion.db").toStdString();
        const std::string tablaFilas = tabla.toStdString();
        EmpresaCreada empresa;
        {
            // The device that stops once the rows are written.
            qxtest::BackendQueCae b(o);
            empresa = crearEmpresa(b, "eva@tienda.es", "secreto123", "Tienda Eva");
            b.caerTras(tablaFilas);
            Repositorios repos(b);
            try {
                esperar(ProcesoImportacion(repos, empresa.empresaId)
                            .importar(filasCaidaImportacion(tipo, numeros)));
            } catch (const std::exception &) {
            }
        }
        // The state the stop left: the rows stored, no counter raised, the mark pending,
        // no line in the operation log.
        SqliteBackend b(o);
        const std::string &empresaId = empresa.empresaId;
        QCOMPARE(filasDeCaidaImportacion(b, tablaFilas.c_str(), empresaId).size(),
                 size_t(numeros.size()));
        QVERIFY(filasDeCaidaImportacion(b, "contadores", empresaId).empty());
        QCOMPARE(filasDeCaidaImportacion(b, "importaciones_pendientes", empresaId).size(), 1u);
        QVERIFY(filasDeCaidaImportacion(b, "operaciones_log", empresaId).empty());

        PreferenciasMemoria prefs;
        auto app = arrancarCaidaImportacion(b, prefs, empresa);
        QTRY_VERIFY_WITH_TIMEOUT(
            filasDeCaidaImportacion(b, "importaciones_pendientes", empresaId).empty(), 10000);
        const Json contadores = filasDeCaidaImportacion(b, "contadores", empresaId);
        QVERIFY(!contadores.empty());
        // The import's line in the operation log, written by the pass.
        auto lineas = [&] {
            return b.seleccionar(
                Query("operaciones_log").eq("empresa_id", empresaId).eq("operacion", "importar"));
        };
        QCOMPARE(lineas().size(), 1u);
        QCOMPARE(lineas()[0]["tabla"], Json(tablaFilas));

        // A second pass finds nothing to do and changes nothing.
        Repositorios repos(b);
        QCOMPARE(esperar(ProcesoImportacion(repos, empresaId).recuperarContadores()), 0);
        QCOMPARE(filasDeCaidaImportacion(b, "contadores", empresaId).dump(), contadores.dump());
        QCOMPARE(lineas().size(), 1u);

        // New documents of the type number after the imported ones.
        QCOMPARE(esperar(consumirNumero(b, empresaId, contador.toStdString())),
                 std::int64_t(siguiente));
        cerrarCaidaImportacion(app);
    }
};

QTEST_MAIN(TestCaidaImportacion)
#include "sesion/router/rutas.h"
#include "test_caida_importacion.moc"
