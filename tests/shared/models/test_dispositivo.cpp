/*
 * Checks how a stored device row turns into a Dispositivo and back, first with hand-written JSON
 * and then through an in-memory SQLite backend. In the table tests, fila() lays a row's changes
 * over one valid row and fromRow reads the result; the test then compares the fields, or the key
 * carried by the ErrorTipo. Together the two tables mark which bad values fall back to a default
 * and which are refused. An empty creation date takes the time of the installed clock, so the
 * reading test installs a fake one before it calls fromRow.
 */
#include "shared/models/dispositivo.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/json_lectura.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

using qx::Dispositivo;
using qx::Json;
using qx::RolDispositivo;

namespace {

Json jsonDispositivo(const QString &texto) { return Json::parse(texto.toStdString()); }

// A valid row with the keys of `cambios` over it ("<falta>" removes the key).
Json fila(const QString &cambios) {
    // With no changes this row must read without error, since the tests vary it a key at a time or
    // in small groups and blame the outcome on those keys.
    Json f = jsonDispositivo(
        R"({"id": "d1", "empresa_id": "e1", "device_id": "inst-1", "nombre": "Caja 1",
                      "rol": "tpv", "es_principal": true, "plataforma": "escritorio",
                      "ultimo_acceso": "2025-01-02T10:00:00.000Z", "creado_en": "2025-01-01T09:00:00.000Z"})");
    const Json extra = jsonDispositivo(cambios);
    for (const auto &[k, v] : extra.items()) {
        // The type is checked first because get<std::string>() throws on a value that is not a
        // string. A null in the changes is stored as null, so missing and null stay separate
        // cases.
        if (v.is_string() && v.get<std::string>() == "<falta>")
            f.erase(k);
        else
            f[k] = v;
    }
    return f;
}

}  // namespace

// Lets QTest carry the enum as a table column. It has to stand at global scope, ahead of the
// addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(RolDispositivo)

class TestDispositivo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lectura_data() {
        QTest::addColumn<QString>("cambios");
        QTest::addColumn<RolDispositivo>("rol");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("principal");
        QTest::addColumn<QString>("plataforma");
        QTest::addColumn<QString>("ultimoAcceso");  // UTC ISO, "" for none
        QTest::addColumn<QString>("creadoEn");      // UTC ISO, "ahora" for the clock's time
        QTest::newRow("completa") << "{}" << RolDispositivo::tpv << "Caja 1" << true << "escritorio"
                                  << "2025-01-02T10:00:00.000Z"
                                  << "2025-01-01T09:00:00.000Z";
        QTest::newRow("comandero") << R"({"rol": "comandero"})" << RolDispositivo::comandero
                                   << "Caja 1" << true << "escritorio"
                                   << "2025-01-02T10:00:00.000Z"
                                   << "2025-01-01T09:00:00.000Z";
        // Role names match by exact case. An unknown one gives gestion and no error.
        QTest::newRow("rol en mayusculas")
            << R"({"rol": "TPV"})" << RolDispositivo::gestion << "Caja 1" << true << "escritorio"
            << "2025-01-02T10:00:00.000Z"
            << "2025-01-01T09:00:00.000Z";
        // A role of the wrong type also falls back to gestion, unlike nombre, where a number is
        // refused.
        QTest::newRow("rol numero")
            << R"({"rol": 1})" << RolDispositivo::gestion << "Caja 1" << true << "escritorio"
            << "2025-01-02T10:00:00.000Z"
            << "2025-01-01T09:00:00.000Z";
        // The base row has true and "Caja 1", so false and the empty name here come from the
        // defaults. "escritorio" is both the default and the base value.
        QTest::newRow("nulos")
            << R"({"rol": null, "nombre": null, "es_principal": null, "plataforma": null,
                                      "ultimo_acceso": null, "creado_en": null})"
            << RolDispositivo::gestion << "" << false << "escritorio"
            << ""
            << "ahora";
        // Expects the same results as the null row: for these six columns a missing key and a null
        // are equivalent.
        QTest::newRow("faltan")
            << R"({"rol": "<falta>", "nombre": "<falta>", "es_principal": "<falta>",
                                       "plataforma": "<falta>", "ultimo_acceso": "<falta>", "creado_en": "<falta>"})"
            << RolDispositivo::gestion << "" << false << "escritorio"
            << ""
            << "ahora";
        // An unreadable last access counts as none. The same kind of text in creado_en is an
        // error, as errores_data shows.
        QTest::newRow("ultimo acceso no es fecha")
            << R"({"ultimo_acceso": "nunca"})" << RolDispositivo::tpv << "Caja 1" << true
            << "escritorio"
            << ""
            << "2025-01-01T09:00:00.000Z";
        // Covers a space in place of the "T", a two-digit offset and a one-digit fraction. 12:00
        // at +02 is 10:00 UTC, and 11:00:00.5 at +02:00 is 09:00:00.500 UTC.
        QTest::newRow("fechas de postgres")
            << R"({"ultimo_acceso": "2025-06-01 12:00:00+02", "creado_en": "2025-06-01 11:00:00.5+02:00"})"
            << RolDispositivo::tpv << "Caja 1" << true << "escritorio"
            << "2025-06-01T10:00:00.000Z"
            << "2025-06-01T09:00:00.500Z";
    }
    void lectura() {
        QFETCH(QString, cambios);
        QFETCH(RolDispositivo, rol);
        QFETCH(QString, nombre);
        QFETCH(bool, principal);
        QFETCH(QString, plataforma);
        QFETCH(QString, ultimoAcceso);
        QFETCH(QString, creadoEn);
        // This time differs from the creation dates in the table, so a match with it shows that
        // the clock was used. The clock is declared before the object that installs it, and so
        // outlives it.
        qx::FakeClock reloj(QDateTime(QDate(2025, 5, 5), QTime(7, 0), Qt::UTC));
        qx::Clock::Instalado instalado(&reloj);
        const Dispositivo d = Dispositivo::fromRow(fila(cambios));
        QCOMPARE(d.id, std::string("d1"));
        QCOMPARE(d.empresaId, std::string("e1"));
        QCOMPARE(d.deviceId, std::string("inst-1"));
        QCOMPARE(d.rol, rol);
        QCOMPARE(QString::fromStdString(d.nombre), nombre);
        QCOMPARE(d.esPrincipal, principal);
        QCOMPARE(QString::fromStdString(d.plataforma), plataforma);
        // No last access is turned into an empty string, the table's mark for none.
        QCOMPARE(d.ultimoAcceso ? QString::fromStdString(qx::fechaIsoUtc(*d.ultimoAcceso))
                                : QString(),
                 ultimoAcceso);
        // "ahora" is a marker and not a date: the expected value is then the fake clock's time,
        // compared as a QDateTime.
        if (creadoEn == QLatin1String("ahora"))
            QCOMPARE(d.creadoEn, reloj.now());
        else
            QCOMPARE(QString::fromStdString(qx::fechaIsoUtc(d.creadoEn)), creadoEn);
    }

    void errores_data() {
        QTest::addColumn<QString>("cambios");
        QTest::addColumn<QString>("clave");
        QTest::newRow("sin id") << R"({"id": "<falta>"})"
                                << "id";
        // The identifier has no default, so null is refused just like a missing key.
        QTest::newRow("id nulo") << R"({"id": null})"
                                 << "id";
        QTest::newRow("empresa numero") << R"({"empresa_id": 3})"
                                        << "empresa_id";
        QTest::newRow("sin device_id") << R"({"device_id": "<falta>"})"
                                       << "device_id";
        // Null gives an empty name, but another type is refused and not converted to text.
        QTest::newRow("nombre numero") << R"({"nombre": 3})"
                                       << "nombre";
        QTest::newRow("plataforma lista") << R"({"plataforma": []})"
                                          << "plataforma";
        // The text "true" is not taken as a boolean.
        QTest::newRow("principal texto") << R"({"es_principal": "true"})"
                                         << "es_principal";
        // Null or missing would take the clock's time; text that cannot be read as a date must not
        // be replaced that way without notice.
        QTest::newRow("creado_en no es fecha") << R"({"creado_en": "ayer"})"
                                               << "creado_en";
    }
    void errores() {
        QFETCH(QString, cambios);
        QFETCH(QString, clave);
        // QFAIL returns from the slot when fromRow accepts the row. Only ErrorTipo is caught, so
        // an exception of another type is not mistaken for the expected refusal.
        try {
            Dispositivo::fromRow(fila(cambios));
            QFAIL("se esperaba un error");
        } catch (const qx::ErrorTipo &e) {
            QCOMPARE(QString::fromStdString(e.clave()), clave);
        }
    }

    void copyWith() {
        const Dispositivo d = Dispositivo::fromRow(fila("{}"));
        // With no changes given, the copy must equal the original in whatever operator== compares.
        QVERIFY(d.copyWith() == d);
        Dispositivo::Cambios soloRol;
        soloRol.rol = RolDispositivo::comandero;
        const Dispositivo r = d.copyWith(soloRol);
        QCOMPARE(r.nombre, std::string("Caja 1"));
        QCOMPARE(r.rol, RolDispositivo::comandero);
        Dispositivo::Cambios soloNombre;
        soloNombre.nombre = "Barra";
        const Dispositivo n = d.copyWith(soloNombre);
        QCOMPARE(n.nombre, std::string("Barra"));
        QCOMPARE(n.rol, RolDispositivo::tpv);
        // Fields outside the change set must carry over, the optional last access included.
        QVERIFY(n.creadoEn == d.creadoEn && n.ultimoAcceso == d.ultimoAcceso && n.esPrincipal);
    }

    void etiquetas() {
        QCOMPARE(qx::label(RolDispositivo::tpv), QStringLiteral("TPV"));
        QCOMPARE(qx::label(RolDispositivo::comandero), QStringLiteral("Comandero"));
        QCOMPARE(qx::label(RolDispositivo::gestion), QStringLiteral("Gestión"));
    }

    // Through the real schema, including the row a registration writes.
    void idaYVueltaPorElEsquema() {
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        qx::SqliteBackend b(o);
        const std::string empresa = qx::nuevoUuid();
        // The company goes in first, because both devices carry its id.
        qxtest::esperar(b.insert("empresas", Json{{"id", empresa}}));

        Dispositivo nuevo;
        // rol, esPrincipal and plataforma are not set on this device, so the round trip also
        // covers the values a new Dispositivo starts with.
        nuevo.id = qx::nuevoUuid();
        nuevo.empresaId = empresa;
        nuevo.deviceId = "instalacion-1";
        nuevo.nombre = "Mostrador";
        // The 789 ms make the comparison fail if writing or reading drops the fraction of a
        // second.
        nuevo.creadoEn = QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6, 789), Qt::UTC);
        nuevo.ultimoAcceso = nuevo.creadoEn;
        // Copies the company, name and creation date, then takes its own id and installation so
        // that the two rows stay distinct.
        Dispositivo principal = nuevo;
        principal.id = qx::nuevoUuid();
        principal.deviceId = "instalacion-2";
        principal.rol = RolDispositivo::comandero;
        principal.esPrincipal = true;
        // Sends an empty last access through toRow() and the database, next to the first device's
        // filled one.
        principal.ultimoAcceso.reset();

        for (const Dispositivo &d : {nuevo, principal}) {
            qxtest::esperar(b.insert("dispositivos", d.toRow()));
            const Json leida = qxtest::esperar(b.single(qx::Query("dispositivos").eq("id", d.id)));
            // Compares the whole record after toRow, insert, select by id and fromRow. The stored
            // row is printed on failure, which helps tell a writing fault from a reading one.
            QVERIFY2(Dispositivo::fromRow(leida) == d, leida.dump().c_str());
        }
    }
};

// Runs the tests with a QCoreApplication and no GUI. The .moc include that follows is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDispositivo)
#include "test_dispositivo.moc"
