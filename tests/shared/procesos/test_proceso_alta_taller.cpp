// Saving a new workshop record: one row per sheet whatever happens to the answers, the
// number taken at save time, distinct numbers for sheets saved at the same time.

#include "shared/procesos/proceso_alta_taller.h"

#include "shared/repositories/banco.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <set>

using qx::Json;
using qx::ProcesoAltaTaller;
using qx::TallerRepository;
using qxtest::Banco;
using qxtest::esperar;

namespace {

qx::BorradorReparacion borradorAlta() {
    qx::BorradorReparacion b;
    b.clienteId = qx::nuevoUuid();
    b.clienteNombre = "Ana";
    b.clienteTelefono = "";
    b.dispositivoTipo = "Móvil";
    b.descripcion = "Pantalla rota";
    b.marca = "Zentra";
    return b;
}

std::size_t filasAltaTaller(Banco &b, const char *tabla) {
    return esperar(b.backend.select(qx::Query(tabla, "id"))).size();
}

}  // namespace

class TestProcesoAltaTaller : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A sheet opened and closed takes no number: the next saved repair is R-0001; the
    // row carries the sheet's own id; saving again returns the record and writes nothing.
    void guardarUnaVez() {
        Banco b;
        { ProcesoAltaTaller cerrada(TallerRepository(b.backend, b.empresa)); }
        ProcesoAltaTaller alta(TallerRepository(b.backend, b.empresa));
        const qx::Reparacion r = esperar(alta.guardarReparacion(borradorAlta()));
        QCOMPARE(r.id, alta.id());
        QCOMPARE(QString::fromStdString(*r.numeroReparacion), QString("R-0001"));
        QVERIFY(!r.clienteTelefono);  // an empty phone is stored as none
        QVERIFY(r.fechaEntrada.isValid());
        // Every repeat answers the same record, whole.
        for (int vez = 0; vez < 2; ++vez) {
            const qx::Reparacion otra = esperar(alta.guardarReparacion(borradorAlta()));
            QCOMPARE(otra.id, r.id);
            QCOMPARE(otra.numeroReparacion, r.numeroReparacion);
        }
        QCOMPARE(b.backend.fallos().llamadas("reparaciones"), 1);  // one insert, nothing else
        QCOMPARE(filasAltaTaller(b, "reparaciones"), 1u);
    }

    void fallosAlGuardar_data() {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<bool>("perdida");
        QTest::newRow("inserción falla") << "reparaciones" << false;
        QTest::newRow("respuesta perdida") << "reparaciones" << true;
        QTest::newRow("contador falla") << "consumir_numero" << false;
    }
    // The first try fails (or its answer is lost); the second finishes with one row and
    // the first number.
    void fallosAlGuardar() {
        QFETCH(QString, tabla);
        QFETCH(bool, perdida);
        Banco b;
        if (perdida)
            b.backend.fallos().perderRespuestaTrasConfirmar(tabla.toStdString(), 1);
        else
            b.backend.fallos().fallarSiguientes(tabla.toStdString(), 1);
        ProcesoAltaTaller alta(TallerRepository(b.backend, b.empresa));
        QVERIFY_THROWS_EXCEPTION(qx::BackendError, esperar(alta.guardarReparacion(borradorAlta())));
        QVERIFY(!alta.guardado());
        const qx::Reparacion r = esperar(alta.guardarReparacion(borradorAlta()));
        QCOMPARE(QString::fromStdString(*r.numeroReparacion), QString("R-0001"));
        QCOMPARE(r.id, alta.id());
        QCOMPARE(filasAltaTaller(b, "reparaciones"), 1u);
    }

    void pedidoConCita() {
        Banco b;
        ProcesoAltaTaller alta(TallerRepository(b.backend, b.empresa));
        qx::BorradorPedidoCita p;
        p.clienteId = qx::nuevoUuid();
        p.clienteNombre = "Bea";
        p.descripcion = "Funda";
        p.fechaEntrada = QDateTime(QDate(2026, 3, 5), QTime(9, 30));
        p.fechaCita = QDateTime(QDate(2026, 3, 6), QTime(10, 0));
        const qx::PedidoCita c = esperar(alta.guardarPedidoCita(p));
        QCOMPARE(QString::fromStdString(*c.numeroPedido), QString("C-0001"));
        const Json fila = esperar(b.backend.select(qx::Query("pedidos_citas").eq("id", c.id)))[0];
        QCOMPARE(fila["fecha_cita"].get<std::string>(), std::string("2026-03-06T10:00:00.000"));
        QCOMPARE(fila["estado"].get<std::string>(), std::string("recibido"));
        QVERIFY(fila["referencia"].is_null());
    }

    // Two devices save sheets at the same time on one database file: every number once.
    void dosEquiposALaVez() {
        QTemporaryDir dir;
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = dir.filePath(QStringLiteral("quexal.db")).toStdString();
        const std::string empresa = qx::nuevoUuid();
        {
            qx::SqliteBackend b(o);
            esperar(b.insert("empresas", Json{{"id", empresa}}));
        }
        constexpr int porEquipo = 15;
        std::vector<std::string> numeros[2];
        std::string errores[2];
        auto equipo = [&](int i) {
            try {
                qx::SqliteBackend b(o);
                for (int n = 0; n < porEquipo; ++n) {
                    ProcesoAltaTaller alta(TallerRepository(b, empresa));
                    numeros[i].push_back(
                        *esperar(alta.guardarReparacion(borradorAlta())).numeroReparacion);
                }
            } catch (const std::exception &e) {
                errores[i] = e.what();
            }
        };
        std::unique_ptr<QThread> a(QThread::create(equipo, 0)), c(QThread::create(equipo, 1));
        a->start();
        c->start();
        a->wait();
        c->wait();
        QCOMPARE(QString::fromStdString(errores[0] + errores[1]), QString());
        std::set<std::string> todos(numeros[0].begin(), numeros[0].end());
        todos.insert(numeros[1].begin(), numeros[1].end());
        QCOMPARE(todos.size(), std::size_t(2 * porEquipo));
        QCOMPARE(*todos.rbegin(), qx::numeroTaller("R-", 2 * porEquipo));
    }
};

QTEST_GUILESS_MAIN(TestProcesoAltaTaller)
#include "test_proceso_alta_taller.moc"
