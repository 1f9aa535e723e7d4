// A BC3 file imported as a new budget: read on a thread of its own while the caller's
// event loop goes on, then stored whole; a refused file, a cancelled reading or an amount
// that is not a finite number store nothing and take no number.

#include "shared/procesos/proceso_importacion_bc3.h"

#include "shared/repositories/banco.h"
#include "support/rpc_tras_una_vuelta.h"

#include <QTest>

#include <atomic>

using namespace qx;
using qxtest::esperar;

namespace {

const char *kTablaBc3 = "presupuestos_capitulados";
const char *kCrearBc3 = "crear_presupuesto_capitulado";

// An embedded backend on a database file of its own.
SqliteBackendOptions opcionesEnArchivo() {
    SqliteBackendOptions o = qxtest::opcionesEnMemoria();
    o.rutaBaseDatos = (qxtest::carpetaTemporal() + "/quexal.db").toStdString();
    return o;
}

// A budget of `capitulos` chapters of `partidas` items each, one record a line: item i of
// chapter c costs (c + i) € and measures i + 1 units.
QByteArray obraBc3Generada(int capitulos, int partidas) {
    QByteArray t = "~V|X|FIEBDC-3/2016|X||ANSI|\r\n~C|OBRA##||Obra nueva|0|\r\n~D|OBRA##|";
    for (int c = 0; c < capitulos; ++c) t += "C" + QByteArray::number(c) + "#\\1\\1\\";
    t += "|\r\n";
    for (int c = 0; c < capitulos; ++c) {
        const QByteArray cc = "C" + QByteArray::number(c);
        t += "~C|" + cc + "#||Capítulo " + QByteArray::number(c) + "|0|\r\n~D|" + cc + "#|";
        for (int i = 0; i < partidas; ++i)
            t += cc + "P" + QByteArray::number(i) + "\\1\\" + QByteArray::number(i + 1) + "\\";
        t += "|\r\n";
        for (int i = 0; i < partidas; ++i)
            t += "~C|" + cc + "P" + QByteArray::number(i) + "|ud|Partida " + QByteArray::number(i) +
                 "|" + QByteArray::number(c + i) + "|\r\n";
    }
    return t;
}

}  // namespace

class TestProcesoImportacionBc3 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void importaEntero_data() {
        QTest::addColumn<bool>("enArchivo");
        QTest::newRow("en memoria") << false;
        QTest::newRow("en un archivo") << true;
    }
    // A file of a few thousand records: read with its progress told, then stored exactly
    // (every chapter and item, the total to the cent) under the first number. On a
    // database file the budget is written on a thread of its own: the caller's event
    // loop turns while it is written (the screen draws its progress and answers).
    void importaEntero() {
        QFETCH(bool, enArchivo);
        qxtest::Banco b(enArchivo ? opcionesEnArchivo() : qxtest::opcionesEnMemoria());
        std::atomic<int> vueltas{-1};  // -1: written in place, without asking
        if (enArchivo) qxtest::rpcTrasUnaVuelta(b.backend, kCrearBc3, vueltas);
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        auto estado = std::make_shared<ProcesoImportacionBc3::Estado>();
        const auto hecho = esperar(ProcesoImportacionBc3::importar(
            repo, obraBc3Generada(20, 250), QStringLiteral("Obra.bc3"), estado));
        QCOMPARE(estado->milesimas.load(), 1000);
        QVERIFY(estado->guardando);
        QVERIFY(hecho.aviso.isEmpty());
        const auto p = esperar(repo.cargar(hecho.id));
        QVERIFY(p.has_value());
        QCOMPARE(p->numero, std::int64_t(1));
        QCOMPARE(p->titulo, std::string("Obra nueva"));
        QCOMPARE(p->capitulos.size(), std::size_t(20));
        double total = 0;
        for (int c = 0; c < 20; ++c)
            for (int i = 0; i < 250; ++i) total += double(c + i) * (i + 1);
        QCOMPARE(p->totalSinIva(), total);
        QCOMPARE(p->capitulos[19].partidas[249].nombre, std::string("Partida 249"));
        QCOMPARE(vueltas.load(), enArchivo ? 1 : -1);
    }

    // Whatever ends the import before the write stores nothing, takes no number and
    // makes no attempt to write.
    void noGuardaNada_data() {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<bool>("cancelar");
        QTest::addColumn<QString>("error");
        QTest::newRow("cancelada") << obraBc3Generada(20, 250) << true << QString();
        QTest::newRow("cortado") << obraBc3Generada(2, 3).chopped(5) << false
                                 << QStringLiteral("El archivo BC3 se corta a mitad del registro "
                                                   "«~C|C1P2» de la línea 13: está incompleto. No "
                                                   "se ha importado nada.");
        QTest::newRow("factor × rendimiento")
            << QByteArray("~C|R##||Obra|0|\r\n~D|R##|C#\\1\\1\\|\r\n~C|C#||Cap|0|\r\n"
                          "~D|C#|A\\1e200\\1e200\\|\r\n~C|A|ud|Uno|1|\r\n")
            << false
            << QStringLiteral("En el registro «~D|C#» de la línea 4, la cantidad de «A» (factor "
                              "× rendimiento) no es un número finito: el archivo BC3 está "
                              "dañado. No se ha importado nada.");
    }
    void noGuardaNada() {
        QFETCH(QByteArray, archivo);
        QFETCH(bool, cancelar);
        QFETCH(QString, error);
        qxtest::Banco b;
        PresupuestoCapituladoRepository repo(b.backend, b.empresa);
        auto estado = std::make_shared<ProcesoImportacionBc3::Estado>();
        estado->cancelada = cancelar;
        bool cancelada = false;
        QString obtenido;
        try {
            esperar(
                ProcesoImportacionBc3::importar(repo, archivo, QStringLiteral("o.bc3"), estado));
        } catch (const ProcesoImportacionBc3::Cancelada &) {
            cancelada = true;
        } catch (const std::runtime_error &e) {
            obtenido = QString::fromUtf8(e.what());
        }
        QCOMPARE(cancelada, cancelar);
        QCOMPARE(obtenido, error);
        QVERIFY(!estado->guardando);
        QCOMPARE(b.backend.fallos().llamadas("crear_presupuesto_capitulado"), 0);
        QVERIFY(b.filas(kTablaBc3).empty());
        QCOMPARE(esperar(repo.crear()).numero, std::int64_t(1));
    }
};

QTEST_GUILESS_MAIN(TestProcesoImportacionBc3)
#include "test_proceso_importacion_bc3.moc"
