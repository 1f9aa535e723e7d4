// Releasing a table and removing an order from a sales screen, waited for: what happens
// to the row and what the user is told, by what the device holds and what is stored.

#include "features/mesas/eliminar_cocina.h"

#include "core/platform/fuentes.h"
#include "entorno_mesas.h"
#include "shared/widgets/qx_theme.h"

using namespace qxtest;
using qx::MesaTPV;
using qx::ResultadoEliminar;

// QtTest stores column values in a QVariant, so the enum must be a known metatype before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(qx::ResultadoEliminar)

class TestEliminarCocina : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qx::registrarFuentes();
        qx::QXTheme::light().aplicar();
    }

    void liberar_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<ResultadoEliminar>("esperado");
        QTest::addColumn<bool>("quedaFila");
        QTest::addColumn<QString>("aviso");  // start of the notice, "" for none
        QTest::newRow("cargada") << "cargada" << ResultadoEliminar::Eliminado << false << "";
        // A row that is already gone counts as released, without a notice, since the table is free
        // as the user wanted.
        QTest::newRow("ya liberada en otro equipo")
            << "desaparecida" << ResultadoEliminar::Eliminado << false << "";
        QTest::newRow("cambiada en otro equipo") << "cambiada" << ResultadoEliminar::Cambiado
                                                 << true << "Mesa 7 ha cambiado en otro equipo";
        // The device holds no version because it saw the table as free. The row that turns up
        // belongs to someone else's service, so it must stay.
        QTest::newRow("elegida libre y abierta en otro equipo")
            << "ajena" << ResultadoEliminar::Cambiado << true
            << "Mesa 7 ha cambiado en otro equipo";
        QTest::newRow("elegida libre sin fila")
            << "libre" << ResultadoEliminar::Eliminado << false << "";
        QTest::newRow("fallo del backend") << "fallo" << ResultadoEliminar::Fallo << true
                                           << "Error al eliminar: Fallo de red simulado";
    }
    void liberar() {
        QFETCH(QString, caso);
        QFETCH(ResultadoEliminar, esperado);
        QFETCH(bool, quedaFila);
        QFETCH(QString, aviso);
        EntornoMesas e;
        const MesaTPV mesa{7, "interior"};
        // Left empty for "libre" and "ajena": it stands for a device that knows of no row for this
        // table.
        std::optional<std::string> version;
        if (caso != "libre") {
            const qx::MesaEnCocina fila = e.abrirMesa(7, "interior", {lineaTPV("Caña", 2.5)});
            if (caso != "ajena") version = fila.version;
            qx::CocinaRepository otro(*e.backend, e.empresa.empresaId);
            if (caso == "desaparecida") esperar(otro.borrarMesa(mesa.docId()));
            // The save moves the row on to a new version, so the fila.version held by the device
            // no longer matches and the release must be refused.
            if (caso == "cambiada")
                esperar(
                    otro.guardarMesa(mesa, contenidoCocina({lineaTPV("Vino", 3)}), fila.version));
            // Armed after the table has been opened, so that the one failure meets the release and
            // not the set-up.
            if (caso == "fallo") e.backend->fallos().fallarSiguientes("cocina_mesas", 1);
        }
        const auto r = esperar(qx::liberarMesaEnCocina(e.ventana.get(), e.cocina, mesa, version));
        QCOMPARE(r.resultado, esperado);
        QCOMPARE(e.hayMesa(mesa.docId()), quedaFila);
        // A refusal brings back the row as it is stored now, so the caller has the current table
        // at hand.
        if (esperado == ResultadoEliminar::Cambiado) {
            QVERIFY(r.actual);
            QCOMPARE(r.actual->mesa, mesa);
        }
        const QStringList avisos = e.avisos();
        if (aviso.isEmpty()) {
            QVERIFY2(avisos.isEmpty(), qPrintable(avisos.join(" | ")));
        } else {
            QCOMPARE(avisos.size(), 1);
            QVERIFY2(avisos.first().startsWith(aviso), qPrintable(avisos.first()));
        }
    }

    // Only the company's own row goes.
    void otraEmpresa() {
        // Both companies use the same table number and zone, and the release is even given the
        // other company's version. The first company has no such row, so the result is Eliminado
        // while the other's row, "7_interior", stays.
        EntornoMesas e;
        qx::CocinaRepository ajena(*e.backend, e.otra);
        const auto suya =
            *esperar(ajena.abrirMesa(MesaTPV{7, "interior"}, contenidoCocina({lineaTPV("Té", 1)})))
                 .actual;
        const auto r = esperar(qx::liberarMesaEnCocina(e.ventana.get(), e.cocina,
                                                       MesaTPV{7, "interior"}, suya.version));
        QCOMPARE(r.resultado, ResultadoEliminar::Eliminado);
        QVERIFY(esperar(ajena.mesa("7_interior", false)).has_value());
    }
};

QTEST_MAIN(TestEliminarCocina)
#include "test_eliminar_cocina.moc"
