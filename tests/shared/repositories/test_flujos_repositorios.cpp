// The realtime lists of the repositories on the embedded backend: each opens with the
// company's current rows, follows inserts, changes and deletions made by anyone, and
// never shows another company's rows.

#include "shared/repositories/cliente_repository.h"
#include "shared/repositories/familia_repository.h"
#include "shared/repositories/producto_repository.h"
#include "shared/repositories/series_repository.h"

#include "banco.h"

#include <QTest>

#include <functional>

using qx::Json;
using qxtest::Banco;
using qxtest::esperar;

namespace {

// Every emitted list, reduced to the names it holds.
struct Recogida {
    // Kept in order of arrival and never trimmed, so the test can check at its end also the lists
    // that came and went between two waits.
    std::vector<QStringList> listas;
    QString error;
    // Before the first emission this is empty too, so an empty result alone does not tell "nothing
    // emitted yet" from "emitted with no rows".
    QStringList ultima() const { return listas.empty() ? QStringList() : listas.back(); }
};

// Callers name T explicitly: with T left to deduction, a lambda would not match the std::function
// parameter. The callbacks hold `r` by reference, so it must outlive the subscription, while
// `nombre` is copied into them.
template <typename T>
void escuchar(qx::Flujo<std::vector<T>> &flujo, QObject *contexto, Recogida &r,
              std::function<QString(const T &)> nombre) {
    flujo.escuchar(
        contexto,
        [&r, nombre](const std::vector<T> &lista) {
            QStringList n;
            for (const auto &x : lista) n << nombre(x);
            r.listas.push_back(n);
        },
        [&r](const std::string &e) { r.error = QString::fromStdString(e); });
}

// Runs the event loop until the latest list equals `esperada`, order included, or 30 seconds pass.
// A list replaced before the condition is checked again goes unseen here.
bool esperarLista(const Recogida &r, const QStringList &esperada) {
    return QTest::qWaitFor([&] { return r.ultima() == esperada; }, 30000);
}

// The rows of one kind: a row of the company named `nombre`.
using Fila = std::function<Json(const std::string &empresa, const std::string &nombre)>;

}  // namespace

// One data-driven test runs the same sequence of insert, rename and delete against four tables,
// each through its own repository's stream.
class TestFlujosRepositorios : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // `tabla` names the table written to and also picks the repository; a name that matches none
    // of the tested ones falls to the customers branch.
    void sigueLosCambios_data() {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("columnaNombre");
        QTest::newRow("series") << "series"
                                << "nombre";
        QTest::newRow("productos") << "productos"
                                   << "nombre";
        QTest::newRow("familias") << "familias"
                                  << "nombre";
        QTest::newRow("clientes") << "clientes"
                                  << "nombre";
    }
    void sigueLosCambios() {
        QFETCH(QString, tabla);
        QFETCH(QString, columnaNombre);
        Banco b;
        const std::string otra = qx::nuevoUuid();
        esperar(b.backend.insert("empresas", Json{{"id", otra}}));
        const std::string t = tabla.toStdString();
        // Each call makes a new id, so the returned row has to be kept when it is to be found
        // again, as `primera` is.
        auto fila = [&](const std::string &empresa, const std::string &nombre) {
            Json f{{"id", qx::nuevoUuid()}, {"empresa_id", empresa}};
            f[columnaNombre.toStdString()] = nombre;
            if (t == "productos") f["activo"] = true;
            if (t == "clientes") f["activo"] = true;
            return f;
        };
        const Json primera = fila(b.empresa, "Uno");
        esperar(b.backend.insert(t, primera));
        // Stored before the stream opens, this row tests the opening list; "Otra ajena", inserted
        // later, tests the updates.
        esperar(b.backend.insert(t, fila(otra, "Ajena")));

        QObject contexto;
        Recogida r;
        // Just one of the four is filled per run. They stand outside the branches so the stream
        // lives through the whole test, and after `r` so they are destroyed before it.
        std::unique_ptr<qx::Flujo<std::vector<qx::SerieFact>>> fs;
        std::unique_ptr<qx::Flujo<std::vector<qx::Producto>>> fp;
        std::unique_ptr<qx::Flujo<std::vector<qx::Familia>>> ff;
        std::unique_ptr<qx::Flujo<std::vector<qx::Cliente>>> fc;
        if (t == "series") {
            // The repository is a temporary, gone at the end of this statement; the stream is used
            // without it from here on.
            fs = qx::SeriesRepository(b.backend, b.empresa).stream();
            escuchar<qx::SerieFact>(*fs, &contexto, r, [](const qx::SerieFact &s) {
                return QString::fromStdString(s.nombre);
            });
        } else if (t == "productos") {
            fp = qx::ProductoRepository(b.backend, b.empresa).streamProductos();
            escuchar<qx::Producto>(*fp, &contexto, r, [](const qx::Producto &p) {
                return QString::fromStdString(p.nombre);
            });
        } else if (t == "familias") {
            ff = qx::FamiliaRepository(b.backend, b.empresa).streamFamilias();
            escuchar<qx::Familia>(*ff, &contexto, r, [](const qx::Familia &f) {
                return QString::fromStdString(f.nombre);
            });
        } else {
            fc = qx::ClienteRepository(b.backend, b.empresa).streamClientes(std::nullopt, false);
            escuchar<qx::Cliente>(*fc, &contexto, r, [](const qx::Cliente &c) {
                return QString::fromStdString(c.nombre);
            });
        }

        QVERIFY2(esperarLista(r, {"Uno"}), qPrintable(r.ultima().join(',') + r.error));
        esperar(b.backend.insert(t, fila(b.empresa, "Dos")));
        esperar(b.backend.insert(t, fila(otra, "Otra ajena")));
        // Only "Uno" and "Dos" belong to the company, hence 2; their order is not checked.
        QVERIFY2(QTest::qWaitFor([&] { return r.ultima().size() == 2; }, 30000),
                 qPrintable(r.ultima().join(',')));
        QVERIFY(r.ultima().contains("Dos"));

        // Selects by id, so it still matches after the rename and serves both the update and the
        // removal.
        const qx::Query laPrimera = qx::Query(t).eq("id", primera["id"].get<std::string>());
        Json cambio = Json::object();
        cambio[columnaNombre.toStdString()] = "Uno bis";
        esperar(b.backend.update(laPrimera, cambio));
        QVERIFY2(QTest::qWaitFor([&] { return r.ultima().contains("Uno bis"); }, 30000),
                 qPrintable(r.ultima().join(',')));
        esperar(b.backend.remove(laPrimera));
        QVERIFY2(esperarLista(r, {"Dos"}), qPrintable(r.ultima().join(',')));
        // The waits look at the latest list only; this goes through every one emitted.
        for (const auto &lista : r.listas) {
            QVERIFY(!lista.contains("Ajena"));
            QVERIFY(!lista.contains("Otra ajena"));
        }
        QVERIFY(r.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFlujosRepositorios)
#include "test_flujos_repositorios.moc"
