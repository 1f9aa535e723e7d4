/*
 * Checks that a company's settings record is read from, copied into and written back to database
 * rows without losing or inventing a value. Reading takes two JSON rows, the settings row first
 * and the company row second, because a few members fall back from one to the other. The
 * data-driven tests feed JSON text to fromRow and compare either the resulting members or the key
 * named by the type error. A fully filled record made by one helper serves the tests of copying,
 * of writing the row and of the last trip through an in-memory SQLite schema. Each test builds its
 * own records, so they can run in any order.
 */
#include "shared/models/tenant_config.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/json_lectura.h"
#include "core/util/pin_almacenado.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

using qx::Json;
using qx::TenantConfig;

namespace {

// Rows are kept as text in the test tables and parsed here inside the test body, so a JSON null,
// an empty text and a missing key stay distinct up to the moment fromRow sees them.
Json jsonTenantConfig(const QString &texto) { return Json::parse(texto.toStdString()); }

// Gives an absent text a visible mark so that it cannot pass for an empty one: nullopt becomes
// "<nulo>" while "" stays "". A comparison through value_or("") would hide that difference.
QString texto(const std::optional<std::string> &t) {
    return t ? QString::fromStdString(*t) : QStringLiteral("<nulo>");
}

// A record with every member away from its default, to see each one travel.
TenantConfig completoTenantConfig() {
    TenantConfig c;
    c.id = "7a0c7c36-3f5e-4a0c-9a43-2d4f4c1b6e01";
    c.nombreEmpresa = "Bar Pepe";
    c.nombreComercial = "Pepe's";
    c.logoUrl = "https://x/logos/a.png";
    // Turns each payment method into the opposite of its default, whatever the list holds, so a
    // method added later is covered without touching this helper.
    for (qx::MedioPago m : qx::MedioPago::todos()) c.aceptar(m, !m.aceptadoPorDefecto());
    c.cuentasBancarias = "ES00 0000";
    c.cif = "B12345678";
    c.direccion = "Calle Mayor 1";
    c.cp = "28001";
    c.poblacion = "Madrid";
    c.provincia = "Madrid";
    c.telefono = "600000000";
    c.email = "bar@pepe.es";
    c.mensajeTicket = "Gracias";
    c.mensajeTicketRegalo = "Regalo";
    c.textoLegalPartes = "Legal";
    c.impresoraNombre = "EPSON";
    c.impresoraTipo = "termica";
    c.impresoraComandaNombre = "COCINA";
    c.impresoraComandaTipo = "normal";
    c.impresoraDocumentosNombre = "HP";
    c.impresoraDocumentosTipo = "normal";
    // A flag has just two values, so the one set here has to be the opposite of the default. If it
    // matched the default, a column that toRow forgot to write would still read back as expected
    // in idaYVueltaPorElEsquema. The same care is needed when a new flag is added.
    c.moduloTickets = false;
    c.moduloFacturas = false;
    c.moduloAlbaranes = true;
    c.moduloPresupuestos = true;
    c.moduloProformas = true;
    c.moduloCierreCaja = false;
    c.moduloPresupuestosCapitulados = true;
    c.moduloClientes = false;
    c.moduloProductos = false;
    c.moduloEmpleados = true;
    c.moduloInformes = false;
    c.moduloAgenda = true;
    c.moduloControlHorario = true;
    c.moduloTicketRegalo = true;
    c.tipoCierreCaja = "dia";
    c.tpvPinCamareros = true;
    c.tpvDescuentos = false;
    c.tpvPropinas = true;
    c.tpvMesas = true;
    c.tpvCodigoBusqueda = true;
    // The two table counts differ from each other, so a mix-up between the interior and terrace
    // columns would show in the round trip.
    c.mesasInterior = 12;
    c.mesasTerraza = 4;
    c.tpvImpresora = true;
    c.tpvCajon = true;
    c.tpvLectorCodigos = true;
    c.clienteNombre = false;
    c.clienteApellidos = false;
    c.clienteNombreComercial = true;
    c.clienteNif = true;
    c.clienteEmail = false;
    c.clienteTelefono1 = false;
    c.clienteTelefono2 = true;
    c.clienteDireccion = true;
    c.clientePoblacion = true;
    c.clienteCp = true;
    c.clienteProvincia = true;
    c.clienteNotas = false;
    c.stripVentasDia = false;
    c.stripNumTickets = false;
    c.stripEstadoCaja = false;
    c.stripFacturasPendientes = true;
    c.stripProximaCita = true;
    c.stripEmpleadosFichados = true;
    c.colorDocumentos = "#1A916E";
    c.modoApp = "qxtaller";
    c.tipoNegocio = "taller";
    // The PIN must be in its stored form here. toRow leaves a plain PIN out of the row, so with
    // "2468" as it stands the round trip would come back without it.
    c.pinAdmin = qx::formatoPin("2468");
    c.serieFacturas = "FA";
    c.serieTickets = "TK";
    c.regimenFiscal = "recargo";
    // Two types instead of the four defaults, one with a fraction, so neither the default list nor
    // a percentage cut to an integer could pass for this one.
    c.tiposIva = {{"General", 21.0}, {"Medio", 7.5}};
    return c;
}

}  // namespace

// QTest runs the private slots as tests; where a slot has a twin ending in _data, the twin runs
// first and the test is then repeated for each row it added. The twin's name must match exactly or
// QFETCH finds no data.
class TestTenantConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Reads an empty settings row next to a company row that has an id and nothing else, then
    // compares whole records. A default that differs between fromRow and porDefecto therefore
    // fails here, whichever member it belongs to.
    void configVaciaEsElRegistroPorDefecto() {
        const TenantConfig c =
            TenantConfig::fromRow(Json::object(), jsonTenantConfig(R"({"id": "e1"})"));
        TenantConfig esperado = TenantConfig::porDefecto();
        // The one default that reading does not share: porDefecto proposes "Mi negocio", but a
        // company whose rows carry no name reads as "", so the proposed name is not taken for a
        // real one.
        esperado.nombreEmpresa = "";
        // The id comes from the company row; the settings row in this test is an empty object.
        esperado.id = "e1";
        QVERIFY(c == esperado);
        // No shared default PIN: a company without one has none.
        QCOMPARE(esperado.pinAdmin, std::string());
        // The cast is there because QCOMPARE needs both sides to be of the same type, and size()
        // is not an int.
        QCOMPARE(int(esperado.tiposIva.size()), 4);
        QCOMPARE(TenantConfig::porDefecto().nombreEmpresa, std::string("Mi negocio"));
        // A null config (a join that found none) reads the same.
        QVERIFY(TenantConfig::fromRow(Json(nullptr), jsonTenantConfig(R"({"id": "e1"})")) ==
                esperado);
    }

    // Columns that fall back to the company row when null (and only when null).
    void respaldoEnEmpresas_data() {
        // The first two columns are the rows given to fromRow as JSON text; the last two are the
        // name and the app mode expected. Three sources are tried in order: settings row, company
        // row, built-in default.
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("modo");
        // With both sources missing, the name ends as "" and the mode as "qxtpv", the last step of
        // the fallback.
        QTest::newRow("ninguno") << "{}"
                                 << "{}"
                                 << ""
                                 << "qxtpv";
        QTest::newRow("nulos") << R"({"nombre_empresa": null, "modo_app": null})"
                               << R"({"nombre": null, "tipo": null})"
                               << ""
                               << "qxtpv";
        // Covers null and missing in one row: nombre_empresa is null and modo_app is not there at
        // all, yet both take the company's value, "Taller Luis" and "qxtaller".
        QTest::newRow("solo empresa") << R"({"nombre_empresa": null})"
                                      << R"({"nombre": "Taller Luis", "tipo": "qxtaller"})"
                                      << "Taller Luis"
                                      << "qxtaller";
        QTest::newRow("ambos") << R"({"nombre_empresa": "Config", "modo_app": "qxfacturacion"})"
                               << R"({"nombre": "Empresa", "tipo": "qxtaller"})"
                               << "Config"
                               << "qxfacturacion";
        // An empty text counts as a value. The company row offers "Empresa" and "qxtaller", but
        // the settings row's "" wins for both, so a fallback written as a test for emptiness would
        // fail here.
        QTest::newRow("texto vacio no cae") << R"({"nombre_empresa": "", "modo_app": ""})"
                                            << R"({"nombre": "Empresa", "tipo": "qxtaller"})"
                                            << ""
                                            << "";
    }
    void respaldoEnEmpresas() {
        QFETCH(QString, config);
        QFETCH(QString, empresa);
        QFETCH(QString, nombre);
        QFETCH(QString, modo);
        const TenantConfig c =
            TenantConfig::fromRow(jsonTenantConfig(config), jsonTenantConfig(empresa));
        QCOMPARE(QString::fromStdString(c.nombreEmpresa), nombre);
        QCOMPARE(QString::fromStdString(c.modoApp), modo);
    }

    // The lists: VAT types (null means the four defaults, [] means none) and custom fields.
    void listas_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("iva");     // "nombre=porcentaje;..."
        QTest::addColumn<QString>("campos");  // labels joined by ";"
        // The lists are flattened to one text for comparing, so the four default types appear as
        // "General=21;Reducido=10;Superreducido=4;Exento=0".
        QTest::newRow("faltan") << "{}"
                                << "General=21;Reducido=10;Superreducido=4;Exento=0"
                                << "";
        QTest::newRow("nulas") << R"({"tipos_iva": null, "custom_fields": null})"
                               << "General=21;Reducido=10;Superreducido=4;Exento=0"
                               << "";
        QTest::newRow("vacias") << R"({"tipos_iva": [], "custom_fields": []})"
                                << ""
                                << "";
        // A percentage may arrive as a JSON integer: 5 is read as the real 5.0 and prints again as
        // "5". The table counts in tipoIncorrecto are strict the other way round and refuse 2.0.
        QTest::newRow("entero como real")
            << R"({"tipos_iva": [{"nombre": "Cinco", "porcentaje": 5}]})"
            << "Cinco=5"
            << "";
        // Null keys inside an item are tolerated: the name becomes "" and the percentage 0, which
        // prints as "=0". The item is kept, not skipped.
        QTest::newRow("claves nulas") << R"({"tipos_iva": [{"nombre": null, "porcentaje": null}]})"
                                      << "=0"
                                      << "";
        // The list order is kept as stored. Sorting by name or by percentage would put A=2 first.
        QTest::newRow("en orden")
            << R"({"tipos_iva": [{"nombre": "B", "porcentaje": 7.5}, {"nombre": "A", "porcentaje": 2}]})"
            << "B=7.5;A=2"
            << "";
        QTest::newRow("campo solo label") << R"({"custom_fields": [{"label": "Matrícula"}]})"
                                          << "General=21;Reducido=10;Superreducido=4;Exento=0"
                                          << "Matrícula";
        // The second field has a null label and still counts, with "" as its label. Joining "A"
        // and "" gives "A;", so the trailing separator is what proves that two fields were read.
        QTest::newRow("campos completos")
            << R"({"custom_fields": [{"key": "k", "label": "A", "type": "select", "entity": "cliente", "options": ["x", "y"], "requerido": true}, {"key": null, "label": null}]})"
            << "General=21;Reducido=10;Superreducido=4;Exento=0"
            << "A;";
    }
    void listas() {
        QFETCH(QString, config);
        QFETCH(QString, iva);
        QFETCH(QString, campos);
        const TenantConfig c = TenantConfig::fromRow(jsonTenantConfig(config), Json::object());
        QStringList tipos;
        // QString::number prints a double without trailing zeros, so 21.0 gives "21" and 7.5 gives
        // "7.5", which is how the expected texts are written.
        for (const auto &t : c.tiposIva)
            tipos << QString::fromStdString(t.nombre) + "=" + QString::number(t.porcentaje);
        QCOMPARE(tipos.join(';'), iva);
        QStringList etiquetas;
        for (const auto &f : c.customFields) etiquetas << QString::fromStdString(f.label);
        QCOMPARE(etiquetas.join(';'), campos);
    }

    // A value of the wrong type makes the whole reading fail, naming the column.
    void tipoIncorrecto_data() {
        // The third column is the key that the error must name. For a bad value inside a list item
        // it is the inner key, such as "porcentaje"; for an item that is not an object it is the
        // column that holds the list.
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("clave");
        QTest::newRow("flag como texto") << R"({"modulo_tickets": "true"})"
                                         << "{}"
                                         << "modulo_tickets";
        // Flags must be JSON booleans; 1 is not taken as true.
        QTest::newRow("flag como numero") << R"({"tpv_cajon": 1})"
                                          << "{}"
                                          << "tpv_cajon";
        QTest::newRow("mesas reales") << R"({"mesas_interior": 2.5})"
                                      << "{}"
                                      << "mesas_interior";
        // Refused for its JSON kind, not for its value: 2.0 is a whole number but is written as a
        // real, and the count has to be an integer.
        QTest::newRow("mesas real entero") << R"({"mesas_terraza": 2.0})"
                                           << "{}"
                                           << "mesas_terraza";
        QTest::newRow("texto como numero") << R"({"cif": 12345678})"
                                           << "{}"
                                           << "cif";
        QTest::newRow("tipo impresora no texto") << R"({"impresora_tipo": true})"
                                                 << "{}"
                                                 << "impresora_tipo";
        QTest::newRow("pin como numero") << R"({"pin_admin": 1234})"
                                         << "{}"
                                         << "pin_admin";
        QTest::newRow("iva no lista") << R"({"tipos_iva": {"nombre": "X"}})"
                                      << "{}"
                                      << "tipos_iva";
        // The item 21 has no keys of its own to blame, so the error names tipos_iva.
        QTest::newRow("iva item no objeto") << R"({"tipos_iva": [21]})"
                                            << "{}"
                                            << "tipos_iva";
        QTest::newRow("iva porcentaje texto")
            << R"({"tipos_iva": [{"nombre": "X", "porcentaje": "21"}]})"
            << "{}"
            << "porcentaje";
        QTest::newRow("campos no lista") << R"({"custom_fields": "x"})"
                                         << "{}"
                                         << "custom_fields";
        QTest::newRow("requerido texto")
            << R"({"custom_fields": [{"label": "A", "requerido": "si"}]})"
            << "{}"
            << "requerido";
        // One wrong element is enough to refuse the list: "a" is fine, the 1 after it is not.
        QTest::newRow("opciones con numero")
            << R"({"custom_fields": [{"label": "A", "options": ["a", 1]}]})"
            << "{}"
            << "options";
        QTest::newRow("clave de campo no texto") << R"({"custom_fields": [{"key": 3}]})"
                                                 << "{}"
                                                 << "key";
        // The failing value may also sit in the company row, and then the key is that row's own
        // name, "nombre", not the "nombre_empresa" of the settings row.
        QTest::newRow("nombre de empresa numero") << "{}"
                                                  << R"({"nombre": 5})"
                                                  << "nombre";
        QTest::newRow("id de empresa numero") << "{}"
                                              << R"({"id": 5})"
                                              << "id";
    }
    void tipoIncorrecto() {
        QFETCH(QString, config);
        QFETCH(QString, empresa);
        QFETCH(QString, clave);
        // The exception is caught by hand because its key has to be compared. QFAIL makes the test
        // fail when fromRow returns normally, and another exception type would not be caught here.
        try {
            TenantConfig::fromRow(jsonTenantConfig(config), jsonTenantConfig(empresa));
            QFAIL("se esperaba un error de tipo");
        } catch (const qx::ErrorTipo &e) {
            QCOMPARE(QString::fromStdString(e.clave()), clave);
        }
    }

    // pin_admin: missing, null and empty all mean "no PIN yet" (never a shared default).
    void pinAdmin_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("pin");
        // Made once and used both as input and as expected value, so the row does not depend on
        // two calls of formatoPin giving the same text.
        const std::string forma = qx::formatoPin("9999");
        QTest::newRow("falta") << "{}"
                               << "";
        QTest::newRow("nulo") << R"({"pin_admin": null})"
                              << "";
        QTest::newRow("vacio") << R"({"pin_admin": ""})"
                               << "";
        // Reading does not convert a plain PIN: "2468" comes back as "2468". It is toRow that
        // refuses to write it, as filaSinPinEnClaro checks.
        QTest::newRow("en claro") << R"({"pin_admin": "2468"})"
                                  << "2468";
        QTest::newRow("forma guardada") << QString::fromStdString(Json{{"pin_admin", forma}}.dump())
                                        << QString::fromStdString(forma);
    }
    void pinAdmin() {
        QFETCH(QString, config);
        QFETCH(QString, pin);
        QCOMPARE(QString::fromStdString(
                     TenantConfig::fromRow(jsonTenantConfig(config), Json::object()).pinAdmin),
                 pin);
    }

    void copyWith() {
        const TenantConfig base = completoTenantConfig();
        // A change set with nothing in it must give back an equal record, whether it is omitted or
        // passed empty.
        QVERIFY(base.copyWith() == base);
        QVERIFY(base.copyWith({}) == base);

        // Null clears an optional text; nothing given keeps it.
        TenantConfig::Cambios borrar;
        // This member needs three states in Cambios: not given, cleared with qx::nulo, and a new
        // text. The lines below go through clearing it and then setting it on the cleared copy,
        // with cif as the witness that stays put.
        borrar.nombreComercial = qx::nulo;
        const TenantConfig sinComercial = base.copyWith(borrar);
        QCOMPARE(texto(sinComercial.nombreComercial), QStringLiteral("<nulo>"));
        QCOMPARE(texto(sinComercial.cif), QStringLiteral("B12345678"));
        TenantConfig::Cambios poner;
        poner.nombreComercial = "Nuevo";
        QCOMPARE(texto(sinComercial.copyWith(poner).nombreComercial), QStringLiteral("Nuevo"));

        // Null keeps the PIN and the document colour.
        TenantConfig::Cambios nulos;
        // Here std::nullopt means "not given", unlike qx::nulo above, so this is no way to remove
        // a PIN or a colour.
        nulos.colorDocumentos = std::nullopt;
        nulos.pinAdmin = std::nullopt;
        QVERIFY(base.copyWith(nulos) == base);

        // Every member of the second group changes when given.
        TenantConfig::Cambios todo;
        todo.impresoraNombre = "Otra";
        todo.nombreEmpresa = "Otro";
        // The base record holds the opposite of each default, so asking for the defaults changes
        // every method.
        for (qx::MedioPago m : qx::MedioPago::todos()) todo.aceptar(m, m.aceptadoPorDefecto());
        todo.impresoraTipo = "pdf";
        todo.impresoraComandaTipo = "pdf";
        todo.impresoraDocumentosTipo = "pdf";
        todo.moduloControlHorario = false;
        todo.tpvMesas = false;
        todo.tpvCodigoBusqueda = false;
        todo.tpvCajon = false;
        // Zero is a given value and must replace the 12 of the base record; taking 0 as "nothing
        // given" would keep 12. The false flags above carry the same risk.
        todo.mesasInterior = 0;
        todo.mesasTerraza = 1;
        todo.colorDocumentos = "#000000";
        todo.pinAdmin = "1111";
        const TenantConfig c = base.copyWith(todo);
        QCOMPARE(texto(c.impresoraNombre), QStringLiteral("Otra"));
        QCOMPARE(c.nombreEmpresa, std::string("Otro"));
        for (qx::MedioPago m : qx::MedioPago::todos())
            QCOMPARE(c.acepta(m), m.aceptadoPorDefecto());
        // Joins the three printer types so that one comparison covers them; a type left unchanged
        // would leave "termica" or "normal" in the text.
        QCOMPARE(c.impresoraTipo + c.impresoraComandaTipo + c.impresoraDocumentosTipo,
                 std::string("pdfpdfpdf"));
        QVERIFY(!c.moduloControlHorario && !c.tpvMesas && !c.tpvCodigoBusqueda && !c.tpvCajon);
        QCOMPARE(c.mesasInterior, std::int64_t(0));
        QCOMPARE(c.mesasTerraza, std::int64_t(1));
        QCOMPARE(texto(c.colorDocumentos), QStringLiteral("#000000"));
        QCOMPARE(c.pinAdmin, std::string("1111"));
        // Members outside the copy's reach stay.
        QCOMPARE(c.tipoNegocio, base.tipoNegocio);
        QVERIFY(c.tiposIva == base.tiposIva);
    }

    void direccionCompleta_data() {
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<QString>("cp");
        QTest::addColumn<QString>("poblacion");
        QTest::addColumn<QString>("provincia");
        QTest::addColumn<QString>("esperada");
        // An empty postcode and an absent town are both skipped together with their separator, so
        // the result is "Calle Mayor 1, Madrid" with no doubled commas.
        QTest::newRow("calle y provincia") << "Calle Mayor 1"
                                           << ""
                                           << "<nulo>"
                                           << "Madrid"
                                           << "Calle Mayor 1, Madrid";
        // Parts are not merged when they are equal: a town and a province both called Madrid
        // appear twice.
        QTest::newRow("todo") << "C/ A"
                              << "28001"
                              << "Madrid"
                              << "Madrid"
                              << "C/ A, 28001, Madrid, Madrid";
        QTest::newRow("nada") << "<nulo>"
                              << ""
                              << "<nulo>"
                              << ""
                              << "";
    }
    void direccionCompleta() {
        QFETCH(QString, direccion);
        QFETCH(QString, cp);
        QFETCH(QString, poblacion);
        QFETCH(QString, provincia);
        QFETCH(QString, esperada);
        // The reverse of texto(): "<nulo>" becomes nullopt and any other text, "" included,
        // becomes a present value.
        auto opt = [](const QString &s) -> std::optional<std::string> {
            if (s == QLatin1String("<nulo>")) return std::nullopt;
            return s.toStdString();
        };
        TenantConfig c;
        c.direccion = opt(direccion);
        c.cp = opt(cp);
        c.poblacion = opt(poblacion);
        c.provincia = opt(provincia);
        QCOMPARE(QString::fromStdString(c.direccionCompleta()), esperada);
    }

    void filaSinPinEnClaro() {
        TenantConfig c = completoTenantConfig();
        c.pinAdmin = "2468";
        const Json fila = c.toRow();
        // The column is missing from the row, not null or empty, when the PIN is not in its stored
        // form.
        QVERIFY(!fila.contains("pin_admin"));
        QVERIFY(!fila.contains("custom_fields"));
        QVERIFY(!fila.contains("nombre_fiscal"));
        // The counterpart: a PIN that already has its stored form is written, recognisable by its
        // prefix.
        QVERIFY(
            QString::fromStdString(completoTenantConfig().toRow()["pin_admin"].get<std::string>())
                .startsWith(QStringLiteral("pbkdf2_sha256$")));
    }

    // Through the real schema: a row made with only the key reads as the default record
    // (the column defaults agree with the record's), and a full record travels intact.
    void idaYVueltaPorElEsquema() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const std::string vacia = qx::nuevoUuid();
        const TenantConfig c = completoTenantConfig();
        // The company row of the full record has another name and mode, "Otra" and "qxtpv", on
        // purpose. If toRow dropped either column, fromRow would fall back to these and the
        // comparison with c would fail.
        qxtest::esperar(b.insert(
            "empresas", Json::array({Json{{"id", vacia}, {"nombre", "Vacía"}},
                                     Json{{"id", c.id}, {"nombre", "Otra"}, {"tipo", "qxtpv"}}})));
        // Gives just the key, so the other columns take the defaults declared in the schema.
        qxtest::esperar(b.insert("config", Json{{"empresa_id", vacia}}));
        qxtest::esperar(b.insert("config", c.toRow()));

        auto leer = [&](const std::string &id) {
            const Json empresa = qxtest::esperar(b.single(qx::Query("empresas").eq("id", id)));
            const Json config = qxtest::esperar(b.single(qx::Query("config").eq("empresa_id", id)));
            return TenantConfig::fromRow(config, empresa);
        };
        TenantConfig esperadoVacio = TenantConfig::porDefecto();
        esperadoVacio.id = vacia;
        // The name is expected from the company row, which holds just if a fresh settings row
        // leaves nombre_empresa null; a column default of "" would win over "Vacía".
        esperadoVacio.nombreEmpresa = "Vacía";
        QVERIFY(leer(vacia) == esperadoVacio);
        QVERIFY(leer(c.id) == c);
    }
};

// Runs the tests without a GUI application. The include below it is needed because a class with
// Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestTenantConfig)
#include "test_tenant_config.moc"
