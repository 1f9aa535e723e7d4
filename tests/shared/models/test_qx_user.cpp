/*
 * Checks how a user is built from a database row and written back. Most tests start from a minimal
 * row, lay a few keys over it and read it with fromRow, looking at roles, defaults, dates and the
 * errors for values of the wrong kind. The last test sends users through toRow, an in-memory
 * SQLite database and fromRow, so the model and the real table must agree. The time zone is set
 * once before everything else, since dates are converted during the tests.
 */
#include "shared/models/qx_user.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/fechas.h"
#include "core/util/json_lectura.h"
#include "core/util/pin_almacenado.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

#include <ctime>

using qx::Json;
using qx::QXUser;
using qx::UserRole;

namespace {

// Takes any JSON value and not just objects, so a text value in the tables needs its own inner
// quotes: R"("admin")" is a string, while a bare 0 is a number.
Json jsonQxUser(const QString &texto) { return Json::parse(texto.toStdString()); }

// A row with id "u1" and the keys of `resto` (a JSON object text) over it.
Json filaQxUser(const QString &resto) {
    // Keys in `resto` win over the base row, so {"id": null} replaces "u1", and "{}" leaves a row
    // with nothing but its id.
    Json f = jsonQxUser(R"({"id": "u1"})");
    // Kept in a named variable because the loop's items() refers to it and needs it alive until
    // the loop ends.
    const Json extra = jsonQxUser(resto);
    for (const auto &[k, v] : extra.items()) f[k] = v;
    return f;
}

}  // namespace

// Lets a test table column hold a UserRole and QFETCH read it back.
Q_DECLARE_METATYPE(UserRole)

class TestQXUser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test. A zone other than UTC exposes mix-ups between local and
    // universal time: 08:30 UTC on 1 March is 09:30 in Madrid. tzset makes the C library take up
    // the new value.
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        tzset();
    }

    void rol_data() {
        QTest::addColumn<QString>("valor");  // JSON text, "<falta>" leaves the key out
        QTest::addColumn<UserRole>("rol");
        QTest::newRow("admin") << R"("admin")" << UserRole::admin;
        QTest::newRow("encargado") << R"("encargado")" << UserRole::encargado;
        QTest::newRow("camarero") << R"("camarero")" << UserRole::camarero;
        QTest::newRow("fichaje") << R"("fichaje")" << UserRole::fichaje;
        QTest::newRow("proveedor") << R"("proveedor")" << UserRole::camarero;
        QTest::newRow("vacio") << R"("")" << UserRole::camarero;
        // Role names are matched exactly, so upper case counts as unknown and falls back to
        // camarero.
        QTest::newRow("mayusculas") << R"("ADMIN")" << UserRole::camarero;
        QTest::newRow("nulo") << "null" << UserRole::camarero;
        // The role is more lenient than fields such as `nombre` or `activo`: a value of the wrong
        // kind gives the default role instead of an error.
        QTest::newRow("numero") << "0" << UserRole::camarero;
        QTest::newRow("falta") << "<falta>" << UserRole::camarero;
    }
    void rol() {
        QFETCH(QString, valor);
        QFETCH(UserRole, rol);
        Json f = filaQxUser("{}");
        if (valor != QLatin1String("<falta>")) f["rol"] = jsonQxUser(valor);
        const QXUser u = QXUser::fromRow(f);
        QCOMPARE(u.rol, rol);
        QVERIFY(!u.esProveedor);  // only the sign-in code sets it
    }

    void valoresPorDefecto() {
        const QXUser u =
            QXUser::fromRow(filaQxUser(R"({"empresa_id": null, "nombre": null, "email": null,
            "activo": null, "pin": null, "tiene_fichaje": null, "fichado": null, "fichado_desde": null})"));
        QCOMPARE(u.id, std::string("u1"));
        QCOMPARE(u.empresaId, std::string());
        QCOMPARE(u.nombre, std::string());
        QCOMPARE(u.email, std::string());
        // The one flag here that defaults to true: a row without a value for it is an active user.
        QVERIFY(u.activo);
        QVERIFY(!u.pin && !u.apellidos && !u.dni && !u.avatarId && !u.fichadoDesde);
        QVERIFY(!u.tieneFichaje && !u.fichado);
        // A null column and a missing one must give the same user, so the row with only an id has
        // to equal the one full of nulls.
        QVERIFY(QXUser::fromRow(filaQxUser("{}")) == u);
    }

    void fichadoDesde_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("utc");  // "" for none
        QTest::newRow("utc") << R"("2025-03-01T08:30:00.000Z")"
                             << "2025-03-01T08:30:00.000Z";
        // A space instead of the T, a short offset and no fraction must still read as the same
        // instant as the row above.
        QTest::newRow("postgres") << R"("2025-03-01 08:30:00+00")"
                                  << "2025-03-01T08:30:00.000Z";
        QTest::newRow("no es fecha") << R"("ayer")"
                                     << "";
        // A number gives no date and raises no error, unlike a number in `pin`, which
        // tipoIncorrecto expects to be refused.
        QTest::newRow("no es texto") << "12"
                                     << "";
    }
    void fichadoDesde() {
        QFETCH(QString, valor);
        QFETCH(QString, utc);
        Json f = filaQxUser("{}");
        f["fichado_desde"] = jsonQxUser(valor);
        const QXUser u = QXUser::fromRow(f);
        // An unset date becomes an empty string, which compares equal to the "" in the table.
        QCOMPARE(u.fichadoDesde ? QString::fromStdString(qx::fechaIsoUtc(*u.fichadoDesde))
                                : QString(),
                 utc);
    }

    void tipoIncorrecto_data() {
        QTest::addColumn<QString>("f");
        QTest::addColumn<QString>("clave");
        QTest::newRow("sin id") << R"({"id": null})"
                                << "id";
        QTest::newRow("id numero") << R"({"id": 5})"
                                   << "id";
        QTest::newRow("nombre numero") << R"({"nombre": 5})"
                                       << "nombre";
        // The text "true" is not taken as a boolean.
        QTest::newRow("activo texto") << R"({"activo": "true"})"
                                      << "activo";
        QTest::newRow("pin numero") << R"({"pin": 1234})"
                                    << "pin";
    }
    void tipoIncorrecto() {
        QFETCH(QString, f);
        QFETCH(QString, clave);
        try {
            QXUser::fromRow(filaQxUser(f));
            QFAIL("se esperaba un error de tipo");
        } catch (const qx::ErrorTipo &e) {
            // The error must name the column at fault. Only ErrorTipo is caught, so an exception
            // of another type escapes and fails the test.
            QCOMPARE(QString::fromStdString(e.clave()), clave);
        }
    }

    void nombreCompleto_data() {
        QTest::addColumn<QString>("apellidos");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("con apellidos") << "García Pérez"
                                       << "Ana García Pérez";
        // Empty surnames must not leave a trailing space after the name.
        QTest::newRow("apellidos vacios") << ""
                                          << "Ana";
        QTest::newRow("sin apellidos") << "<nulo>"
                                       << "Ana";
    }
    void nombreCompleto() {
        QFETCH(QString, apellidos);
        QFETCH(QString, esperado);
        QXUser u;
        u.nombre = "Ana";
        // The marker keeps the optional unset, since a text column alone could not tell "no
        // surnames" from empty ones.
        if (apellidos != QLatin1String("<nulo>")) u.apellidos = apellidos.toStdString();
        QCOMPARE(QString::fromStdString(u.nombreCompleto()), esperado);
    }

    // Through the real schema: what toRow writes, fromRow reads back unchanged.
    void idaYVueltaPorElEsquema() {
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        qx::SqliteBackend b(o);
        const std::string empresa = qx::nuevoUuid();
        // The company goes in first so that the employees below refer to one that exists.
        qxtest::esperar(b.insert("empresas", Json{{"id", empresa}}));

        QXUser lleno;
        lleno.id = qx::nuevoUuid();
        lleno.empresaId = empresa;
        lleno.nombre = "Ana";
        lleno.apellidos = "García";
        lleno.dni = "12345678Z";
        lleno.email = "ana@x.es";
        lleno.rol = UserRole::encargado;
        // The opposite of the default, so a lost column would show up as a difference.
        lleno.activo = false;
        lleno.pin = qx::formatoPin("1234");
        lleno.tieneFichaje = true;
        lleno.fichado = true;
        // 01:30 UTC on this day is 03:30 in Madrid, half an hour after the clocks jump from 02:00
        // to 03:00. A conversion with the winter offset would give 02:30, an hour that does not
        // exist there.
        lleno.fichadoDesde = QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC);
        lleno.avatarId = "gato";

        // The other extreme: the optional fields stay unset and must come back unset, not as empty
        // texts.
        QXUser minimo;
        minimo.id = qx::nuevoUuid();
        minimo.empresaId = empresa;
        minimo.rol = UserRole::fichaje;

        for (const QXUser &u : {lleno, minimo}) {
            qxtest::esperar(b.insert("empleados", u.toRow()));
            const Json leida = qxtest::esperar(b.single(qx::Query("empleados").eq("id", u.id)));
            // On failure the row as read is printed, which shows the column that changed.
            QVERIFY2(QXUser::fromRow(leida) == u, leida.dump().c_str());
        }
        // A row made outside the program with only its keys reads with the defaults.
        const std::string otro = qx::nuevoUuid();
        // Here toRow is bypassed, so the remaining columns hold whatever the schema gives them,
        // and fromRow has to turn that into the usual defaults.
        qxtest::esperar(b.insert("empleados", Json{{"id", otro}, {"empresa_id", empresa}}));
        const QXUser u =
            QXUser::fromRow(qxtest::esperar(b.single(qx::Query("empleados").eq("id", otro))));
        QVERIFY(u.activo && !u.tieneFichaje && !u.fichado && u.rol == UserRole::camarero);
    }
};

QTEST_GUILESS_MAIN(TestQXUser)
#include "test_qx_user.moc"
