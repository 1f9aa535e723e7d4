// The stream wrapper on its own, fed by hand: its state and its listeners after each
// emission, a conversion failure, a backend error, and what ends when its listener's
// context or the wrapper itself goes.

#include "shared/repositories/flujo.h"

#include "core/util/json_lectura.h"

#include <QPointer>
#include <QTest>

#include <vector>

using qx::BackendError;
using qx::Flujo;
using qx::Json;
using Lista = std::vector<int>;

namespace {

// The integers of an array of rows; any other row raises, as a record reader does.
Lista enteros(const Json &filas) {
    Lista r;
    for (const Json &f : filas) {
        if (!f.is_number_integer()) throw qx::ErrorTipo("", "Fila no válida");
        r.push_back(f.get<int>());
    }
    return r;
}

QString textoLista(const Lista &l) {
    QStringList t;
    for (int v : l) t << QString::number(v);
    return t.join(',');
}

// The wrapper's state in one line: "cargando", "valor 1,2" or "error <text>".
QString textoEstado(const qx::EstadoFlujo<Lista> &e) {
    if (e.cargando) return QStringLiteral("cargando");
    if (e.valor) return "valor " + textoLista(*e.valor);
    return "error " + QString::fromStdString(e.error.value_or("?"));
}

// A wrapper over a bare row stream that the test emits on, with one listener that
// writes down what it hears.
struct BancoFlujo {
    qx::RowStream *fuente = new qx::RowStream;
    Flujo<Lista> flujo{std::unique_ptr<qx::RowStream>(fuente), &enteros};
    QObject contexto;
    QStringList oido;

    BancoFlujo() {
        flujo.escuchar(
            &contexto, [this](const Lista &l) { oido << "datos " + textoLista(l); },
            [this](const std::string &e) { oido << "error " + QString::fromStdString(e); });
    }
    // "[1,2]" emits those rows; any other text is a backend error with that message.
    void emitir(const QString &evento) {
        if (evento.startsWith('['))
            Q_EMIT fuente->datos(Json::parse(evento.toStdString()));
        else
            Q_EMIT fuente->error(BackendError("network", evento.toStdString()));
    }
};

}  // namespace

class TestFlujo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emisiones_data() {
        QTest::addColumn<QStringList>("eventos");
        QTest::addColumn<QStringList>("oido");
        QTest::addColumn<QString>("estado");
        QTest::newRow("nada aun") << QStringList() << QStringList() << "cargando";
        QTest::newRow("una lista")
            << QStringList{"[1,2]"} << QStringList{"datos 1,2"} << "valor 1,2";
        QTest::newRow("lista vacia") << QStringList{"[]"} << QStringList{"datos "} << "valor ";
        // A row that does not convert fails the whole emission: no partial list.
        QTest::newRow("fila no valida")
            << QStringList{"[1,\"x\"]"} << QStringList{"error Fila no válida"}
            << "error Fila no válida";
        QTest::newRow("error del servicio")
            << QStringList{"Sin conexión"} << QStringList{"error Sin conexión"}
            << "error Sin conexión";
        // After a failure the next good emission shows its value again.
        QTest::newRow("se recupera")
            << QStringList{"[1]", "Sin conexión", "[3]"}
            << QStringList{"datos 1", "error Sin conexión", "datos 3"} << "valor 3";
        QTest::newRow("fallo tras datos")
            << QStringList{"[1]", "[\"x\"]"} << QStringList{"datos 1", "error Fila no válida"}
            << "error Fila no válida";
    }
    void emisiones() {
        QFETCH(QStringList, eventos);
        QFETCH(QStringList, oido);
        QFETCH(QString, estado);
        BancoFlujo b;
        for (const QString &e : eventos) b.emitir(e);
        QCOMPARE(b.oido, oido);
        QCOMPARE(textoEstado(b.flujo.estado.value()), estado);
    }

    // A listener whose context is gone hears nothing more; the state still follows.
    void contextoDestruido() {
        BancoFlujo b;
        auto *otro = new QObject;
        QStringList oidoOtro;
        b.flujo.escuchar(otro, [&](const Lista &l) { oidoOtro << textoLista(l); });
        b.emitir("[1]");
        delete otro;
        b.emitir("[2]");
        QCOMPARE(oidoOtro, QStringList{"1"});
        QCOMPARE(b.oido, (QStringList{"datos 1", "datos 2"}));
        QCOMPARE(textoEstado(b.flujo.estado.value()), QStringLiteral("valor 2"));
    }

    // Destroying the wrapper ends its subscription: the row stream goes with it.
    void destruirLoCierra() {
        QPointer<qx::RowStream> fuente;
        QStringList oido;
        QObject contexto;
        {
            auto *rs = new qx::RowStream;
            fuente = rs;
            Flujo<Lista> f(std::unique_ptr<qx::RowStream>(rs), &enteros);
            f.escuchar(&contexto, [&](const Lista &l) { oido << textoLista(l); });
            Q_EMIT rs->datos(Json::array({4}));
        }
        QVERIFY(fuente.isNull());
        QCOMPARE(oido, QStringList{"4"});
    }
};

QTEST_GUILESS_MAIN(TestFlujo)
#include "test_flujo.moc"
