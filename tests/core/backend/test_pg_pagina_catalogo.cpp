// The counter's catalogue pages answer alike on both engines: the hosted database's
// pagina_catalogo (PostgreSQL 15, as a company's account) and the embedded engine's give
// the same products in the same order and the same count for each family and page
// (inactive products, products of another type and another company's left out, one
// stored without a type kept); another company's call is refused by the hosted one. The
// count of products short of stock and the count of active products answer alike too.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

#include <algorithm>

using qx::Json;
using namespace qxtest::pg;

namespace {

const QString BDPgCatalogo = QStringLiteral("quexal");

Json productosPgCatalogo() {
    Json filas = Json::array();
    for (int i = 0; i < 90; ++i) {
        Json f{{"id", idDesordenado(i)},
               {"empresa_id", i % 17 == 0 ? kEmpresaB : kEmpresaA},
               {"nombre", "Producto " + std::to_string(i)},
               {"precio", 1 + i % 9}};
        f["familia_id"] = i % 13 == 0 ? Json() : Json(i % 3 == 0 ? "F1" : "F2");
        f["activo"] = i % 11 == 0 ? Json(false) : i % 23 == 0 ? Json() : Json(true);
        f["tipo"] = i % 8 == 0 ? Json("servicio") : i % 10 == 0 ? Json() : Json("producto");
        // Stock: controlled for every fourth, a minimum of 5 but none for every fifth.
        f["control_stock"] = i % 4 == 0;
        f["stock_minimo"] = i % 5 == 0 ? 0 : 5;
        f["stock_actual"] = i % 7;
        filas.push_back(std::move(f));
    }
    return filas;
}

std::vector<std::string> idsPgCatalogo(const Json &r) {
    std::vector<std::string> ids;
    for (const Json &f : r.at("filas")) ids.push_back(f.at("id").get<std::string>());
    return ids;
}

}  // namespace

class TestPgPaginaCatalogo : public QObject {
    Q_OBJECT

    ServidorPg servidor_;
    qx::sqlite::Esquema esquema_;
    std::unique_ptr<qx::SqliteBackend> sqlite_;

private Q_SLOTS:
    void initTestCase() {
        Json filas = filasEmpresas(true);
        filas["productos"] = productosPgCatalogo();
        QXTEST_PG_COMPROBAR_ARRANQUE(arrancar(servidor_, BDPgCatalogo, false, esquema_, filas));
        sqlite_ = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
        for (const auto &[tabla, f] : filas.items()) sqlite_->insertar(tabla, f, false);
    }
    void cleanupTestCase() {
        sqlite_.reset();
        servidor_.detener();
    }

    void paginasIgualesEnAmbos_data() {
        QTest::addColumn<QString>("parametros");  // JSON, without the company
        QTest::addColumn<int>("filas");           // how many the page holds
        QTest::addColumn<int>("cantidad");        // -1: not counted
        // 90 rows, 84 of company A: 63 of them active "producto" (or without a type), 20
        // in F1, 37 in F2 and 6 without a family.
        QTest::newRow("todas, primera página") << R"({"p_limite": 9})" << 9 << 63;
        QTest::newRow("todas, página del medio") << R"({"p_inicio": 18, "p_limite": 9})" << 9 << 63;
        QTest::newRow("todas, última página incompleta")
            << R"({"p_inicio": 54, "p_limite": 12})" << 9 << 63;
        QTest::newRow("una familia") << R"({"p_familia_id": "F1", "p_limite": 12})" << 12 << 20;
        QTest::newRow("una familia, segunda página")
            << R"({"p_familia_id": "F1", "p_inicio": 12, "p_limite": 12})" << 8 << 20;
        QTest::newRow("tras el final") << R"({"p_inicio": 200})" << 0 << 63;
        QTest::newRow("familia desconocida") << R"({"p_familia_id": "F9"})" << 0 << 0;
        QTest::newRow("sin contar") << R"({"p_limite": 3, "p_contar": false})" << 3 << -1;
    }
    void paginasIgualesEnAmbos() {
        QFETCH(QString, parametros);
        QFETCH(int, filas);
        QFETCH(int, cantidad);
        Json p = Json::parse(parametros.toStdString());
        p["p_empresa_id"] = kEmpresaA;
        LlamadasRpc pg(servidor_, BDPgCatalogo);
        const Json embebida = qxtest::esperar(sqlite_->rpc("pagina_catalogo", p));
        const auto r =
            pg.llamar("pagina_catalogo", p, Sesion::cuenta(QString::fromStdString(kCuentaA)));
        QVERIFY2(r.codigo.isEmpty(), qPrintable(r.mensaje));
        const Json &alojada = r.valores.at(0);
        QCOMPARE(idsPgCatalogo(embebida).size(), std::size_t(filas));
        QCOMPARE(idsPgCatalogo(alojada), idsPgCatalogo(embebida));
        QCOMPARE(embebida.contains("cantidad"), cantidad >= 0);
        QCOMPARE(alojada.contains("cantidad"), cantidad >= 0);
        if (cantidad >= 0) {
            QCOMPARE(embebida.at("cantidad").get<long long>(), cantidad);
            QCOMPARE(alojada.at("cantidad").get<long long>(), cantidad);
        }
        // Every column of each product, alike.
        for (size_t i = 0; i < embebida.at("filas").size(); ++i) {
            const Json &a = alojada.at("filas").at(i), &b = embebida.at("filas").at(i);
            QCOMPARE(a.at("nombre"), b.at("nombre"));
            QCOMPARE(a.at("precio").get<double>(), b.at("precio").get<double>());
            QCOMPARE(a.at("familia_id"), b.at("familia_id"));
            QVERIFY(!a.contains("lugar"));
        }
    }

    // The home screen's count of products short of stock, and the first three names in
    // character-code order: alike on both engines and as the rows say.
    void bajoMinimoIgualEnAmbos() {
        std::vector<std::string> esperados;
        for (const Json &f : productosPgCatalogo())
            if (f.at("empresa_id") == kEmpresaA && f.at("activo") == Json(true) &&
                f.at("control_stock").get<bool>() && f.at("stock_minimo").get<double>() > 0 &&
                f.at("stock_actual").get<double>() <= f.at("stock_minimo").get<double>())
                esperados.push_back(f.at("nombre").get<std::string>());
        std::sort(esperados.begin(), esperados.end());
        QVERIFY(esperados.size() > 3);
        const Json p{{"p_empresa_id", kEmpresaA}};
        const Json embebida = qxtest::esperar(sqlite_->rpc("productos_bajo_minimo", p));
        LlamadasRpc pg(servidor_, BDPgCatalogo);
        const auto r =
            pg.llamar("productos_bajo_minimo", p, Sesion::cuenta(QString::fromStdString(kCuentaA)));
        QVERIFY2(r.codigo.isEmpty(), qPrintable(r.mensaje));
        const Json &alojada = r.valores.at(0);
        const Json nombres(std::vector<std::string>(esperados.begin(), esperados.begin() + 3));
        for (const Json &a : {embebida, alojada}) {
            QCOMPARE(a.at("cantidad").get<long long>(), (long long)esperados.size());
            QCOMPARE(a.at("nombres"), nombres);
        }
        const auto otra = pg.llamar("productos_bajo_minimo", Json{{"p_empresa_id", kEmpresaB}},
                                    Sesion::cuenta(QString::fromStdString(kCuentaA)));
        QCOMPARE(otra.codigo, QStringLiteral("42501"));
    }

    // The catalogue's heading: the company's active products of any type, counted alike on
    // both engines and as the rows say; another company's count is refused.
    void contarIgualEnAmbos() {
        long long esperados = 0;
        for (const Json &f : productosPgCatalogo())
            if (f.at("empresa_id") == kEmpresaA && f.at("activo") == Json(true)) ++esperados;
        QVERIFY(esperados > 63);  // more than the counter's products: services count too
        const Json p{{"p_empresa_id", kEmpresaA}};
        const Json embebida = qxtest::esperar(sqlite_->rpc("contar_productos", p));
        LlamadasRpc pg(servidor_, BDPgCatalogo);
        const auto cuenta = Sesion::cuenta(QString::fromStdString(kCuentaA));
        const auto r = pg.llamar("contar_productos", p, cuenta);
        QVERIFY2(r.codigo.isEmpty(), qPrintable(r.mensaje));
        QCOMPARE(r.valores.at(0), Json({{"cantidad", esperados}}));
        QCOMPARE(embebida, Json({{"cantidad", esperados}}));
        const auto otra = pg.llamar("contar_productos", Json{{"p_empresa_id", kEmpresaB}}, cuenta);
        QCOMPARE(otra.codigo, QStringLiteral("42501"));
    }

    void otraEmpresaRechazada() {
        LlamadasRpc pg(servidor_, BDPgCatalogo);
        const auto r = pg.llamar("pagina_catalogo", Json{{"p_empresa_id", kEmpresaB}},
                                 Sesion::cuenta(QString::fromStdString(kCuentaA)));
        QCOMPARE(r.codigo, QStringLiteral("42501"));
    }
};

QTEST_MAIN(TestPgPaginaCatalogo)
#include "test_pg_pagina_catalogo.moc"
