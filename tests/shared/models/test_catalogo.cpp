/*
 * Checks how products and families are read from database-style JSON rows and written back, and
 * how colour texts become numbers. Row texts are parsed, often patched, and given to fromRow; the
 * result is flattened by vista() and compared as JSON, while bad rows go through claveRechazada(),
 * which tells the key that was refused. Written rows are dumped to text and parsed again before
 * being read, so that values make the whole trip. A slot ending in _data fills the table for the
 * slot of the same name, which fetches the columns by name.
 */
#include "shared/models/apoyo_filas.h"
#include "shared/models/ejemplos_registros.h"
#include "shared/models/familia.h"
#include "shared/models/producto.h"

#include <QTest>

using qx::Familia;
using qx::Json;
using qx::OpcionProducto;
using qx::Producto;
using namespace qxtest;

namespace {

// Flattens a product under its field names, not its column names: familia_id in a row is familiaId
// here. A new field of Producto has to be added by hand, or the comparisons made through this view
// will not see it.
Json vista(const Producto &p) {
    Json opciones = Json::array();
    for (const auto &o : p.opciones) opciones.push_back(o.toMap());
    // Absent becomes null, which keeps it apart from a text that is present but empty.
    const auto texto = [](const std::optional<std::string> &s) {
        return s ? Json(*s) : Json(nullptr);
    };
    return {{"id", p.id},
            {"nombre", p.nombre},
            {"descripcion", texto(p.descripcion)},
            {"precio", p.precio},
            {"familiaId", p.familiaId},
            {"imagenUrl", texto(p.imagenUrl)},
            {"iva", p.iva},
            {"activo", p.activo},
            {"precioEditable", p.precioEditable},
            {"descripcionEditable", p.descripcionEditable},
            {"opciones", opciones},
            {"tieneOpciones", p.tieneOpciones()},
            {"unidadMedida", p.unidadMedida},
            {"codigo", texto(p.codigo)},
            {"tipo", p.tipo},
            {"controlStock", p.controlStock},
            {"stockActual", p.stockActual},
            {"stockMinimo", p.stockMinimo}};
}

// The colour stays a plain number, so the expected texts below give it in decimal: 4279931246 is
// 0xFF1A916E. empresa_id is not part of the view.
Json vista(const Familia &f) {
    return {{"id", f.id},
            {"nombre", f.nombre},
            {"color", f.color},
            {"orden", f.orden},
            {"iconId", f.iconId ? Json(*f.iconId) : Json(nullptr)}};
}

}  // namespace

// Each slot runs as a test of its own and shares no state with the others; one with a _data
// partner runs once for each row of its table.
class TestCatalogo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row holding only its id and company reads with every default.
    void productoFilaMinima() {
        const Producto p = Producto::fromRow(json("{\"id\":\"p1\",\"empresa_id\":\"e1\"}"));
        Producto esperado;
        esperado.id = "p1";
        // This compares with a default-built Producto, so it would still pass if a default changed
        // in the type and in the reader alike. The literal values below pin the defaults
        // themselves.
        QCOMPARE_JSON(vista(p), vista(esperado));
        QCOMPARE_JSON(vista(p)["iva"], 21.0);
        QCOMPARE_JSON(vista(p)["activo"], true);
        QCOMPARE_JSON(vista(p)["unidadMedida"], "unidad");
        QCOMPARE_JSON(vista(p)["tipo"], "producto");
        QCOMPARE_JSON(vista(p)["familiaId"], "");
    }

    // Each row gives a patch in column names, the one vista() key to look at, and the expected
    // value as JSON text; that is why an expected string carries its own quotes.
    void productoFila_data() {
        QTest::addColumn<QString>("cambios");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("opciones nulas") << "{\"opciones\":null}"
                                        << "tieneOpciones"
                                        << "false";
        QTest::newRow("opciones vacias") << "{\"opciones\":[]}"
                                         << "tieneOpciones"
                                         << "false";
        // An option without fields is kept and filled with defaults, not dropped.
        QTest::newRow("opcion sin campos")
            << "{\"opciones\":[{}]}"
            << "opciones"
            << "[{\"id\":\"\",\"nombre\":\"\",\"activaPorDefecto\":false,"
               "\"precioExtra\":0.0}]";
        QTest::newRow("opcion con extra entero")
            << "{\"opciones\":[{\"nombre\":\"Queso\",\"precioExtra\":1}]}"
            << "opciones"
            << "[{\"id\":\"\",\"nombre\":\"Queso\",\"activaPorDefecto\":false,"
               "\"precioExtra\":1.0}]";
        // A null family becomes an empty text, since familiaId is shown without a null case,
        // unlike descripcion or codigo.
        QTest::newRow("familia nula") << "{\"familia_id\":null}"
                                      << "familiaId"
                                      << "\"\"";
        QTest::newRow("familia") << "{\"familia_id\":\"f1\"}"
                                 << "familiaId"
                                 << "\"f1\"";
        QTest::newRow("activo nulo") << "{\"activo\":null}"
                                     << "activo"
                                     << "true";
        QTest::newRow("inactivo") << "{\"activo\":false}"
                                  << "activo"
                                  << "false";
        QTest::newRow("iva nulo") << "{\"iva\":null}"
                                  << "iva"
                                  << "21.0";
        // Zero is a real rate and has to survive; only null or a missing column gives 21.
        QTest::newRow("iva cero") << "{\"iva\":0}"
                                  << "iva"
                                  << "0.0";
        QTest::newRow("precio entero") << "{\"precio\":3}"
                                       << "precio"
                                       << "3.0";
        QTest::newRow("stock real") << "{\"stock_actual\":2.5}"
                                    << "stockActual"
                                    << "2.5";
        QTest::newRow("unidad nula") << "{\"unidad_medida\":null}"
                                     << "unidadMedida"
                                     << "\"unidad\"";
        QTest::newRow("tipo nulo") << "{\"tipo\":null}"
                                   << "tipo"
                                   << "\"producto\"";
        // The code is text, so its leading zeros stay.
        QTest::newRow("codigo") << "{\"codigo\":\"0012\"}"
                                << "codigo"
                                << "\"0012\"";
        QTest::newRow("imagen") << "{\"imagen_url\":\"u\"}"
                                << "imagenUrl"
                                << "\"u\"";
    }
    void productoFila() {
        QFETCH(QString, cambios);
        QFETCH(QString, campo);
        QFETCH(QString, esperado);
        // The base row has just an id, so the patched column is the only other thing the reader
        // sees. A null in the patch stays in the row as null, which tests a different case from a
        // missing column.
        const Producto p = Producto::fromRow(conCambios(json("{\"id\":\"p1\"}"), cambios));
        QCOMPARE_JSON(vista(p)[campo.toStdString()], json(esperado));
    }

    // clave is the key the reader reports, which for products is the field name: a bad
    // control_stock is reported as controlStock.
    void productoErroneo_data() {
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("clave");
        QTest::newRow("sin id") << "{\"nombre\":\"x\"}"
                                << "id";
        QTest::newRow("id numerico") << "{\"id\":5}"
                                     << "id";
        // Numbers written as text are refused, not converted; the same goes for 1 or "false" in
        // place of a boolean.
        QTest::newRow("precio texto") << "{\"id\":\"p\",\"precio\":\"9,50\"}"
                                      << "precio";
        QTest::newRow("activo numero") << "{\"id\":\"p\",\"activo\":1}"
                                       << "activo";
        QTest::newRow("control stock texto") << "{\"id\":\"p\",\"control_stock\":\"false\"}"
                                             << "controlStock";
        QTest::newRow("opciones texto") << "{\"id\":\"p\",\"opciones\":\"[]\"}"
                                        << "opciones";
        // An element of the wrong kind is blamed on the list, whereas a bad value inside an
        // option, as in the next row, is blamed on its own key.
        QTest::newRow("opcion no objeto") << "{\"id\":\"p\",\"opciones\":[\"Queso\"]}"
                                          << "opciones";
        QTest::newRow("extra texto") << "{\"id\":\"p\",\"opciones\":[{\"precioExtra\":\"1\"}]}"
                                     << "precioExtra";
        QTest::newRow("familia numero") << "{\"id\":\"p\",\"familia_id\":3}"
                                        << "familiaId";
    }
    void productoErroneo() {
        QFETCH(QString, fila);
        QFETCH(QString, clave);
        // A row that reads without error gives "<sin error>", and another kind of exception "<otra
        // excepción>", so neither can pass for the expected key.
        QCOMPARE(claveRechazada([&] { Producto::fromRow(json(fila)); }), clave);
    }

    // Every column always present, in order; absent values as null, numbers as reals.
    void productoEscrito() {
        Producto p;
        p.id = "p1";
        // A whole number on purpose: it still has to be written as a real, which the loop over the
        // numeric columns checks.
        p.precio = 2;
        p.stockMinimo = 1;
        const Json fila = p.toRow("e1");
        std::string claves;
        // Joining the keys in the order they are met checks names, count and order at once. A
        // column added to toRow() has to be added to the expected text too.
        for (const auto &[k, v] : fila.items()) claves += (claves.empty() ? "" : " ") + k;
        QCOMPARE(
            QString::fromStdString(claves),
            QStringLiteral(
                "id empresa_id familia_id nombre descripcion precio iva activo precio_editable "
                "descripcion_editable unidad_medida opciones codigo imagen_url tipo control_stock "
                "stock_actual stock_minimo"));
        QCOMPARE_JSON(fila["descripcion"], nullptr);
        QCOMPARE_JSON(fila["codigo"], nullptr);
        QCOMPARE_JSON(fila["imagen_url"], nullptr);
        // An unset family is written as empty text, while the unset optional texts above are
        // written as null.
        QCOMPARE_JSON(fila["familia_id"], "");
        QCOMPARE_JSON(fila["opciones"], Json::array());
        // iva and stock_actual were not set here, so the check covers defaults as well. The column
        // name is the failure message.
        for (const char *c : {"precio", "iva", "stock_actual", "stock_minimo"})
            QVERIFY2(fila[c].is_number_float(), c);
        // Inside the column the options keep their field names, and the second one has its
        // defaults written out.
        QCOMPARE_JSON(productoCompleto().toRow("e1")["opciones"],
                      json("[{\"id\":\"o1\",\"nombre\":\"Bacon\",\"activaPorDefecto\":true,"
                           "\"precioExtra\":1.2},"
                           "{\"id\":\"o2\",\"nombre\":\"Sin "
                           "cebolla\",\"activaPorDefecto\":false,\"precioExtra\":0.0}]"));
    }

    void productoIdaYVuelta() {
        const Producto p = productoCompleto();
        // Going through dump() and parse() makes the values travel as text, so a real that loses
        // digits or changes kind is caught.
        const Producto leido = Producto::fromRow(Json::parse(p.toRow("e1").dump()));
        QCOMPARE_JSON(vista(leido), vista(p));
        // The view comparison comes first because it can show which field differs; equality then
        // covers whatever operator== looks at.
        QVERIFY(leido == p);
    }

    // Expected colours are 0xAARRGGBB held in 64 bits, so that -1 is free to mean "refused" and
    // cannot be mistaken for a colour such as 0xFFFFFFFF.
    void colorTexto_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("color");
        QTest::newRow("seis cifras") << "#1a916e" << qint64(0xFF1A916E);
        QTest::newRow("mayusculas") << "#6366F1" << qint64(0xFF6366F1);
        QTest::newRow("sin almohadilla") << "e8533a" << qint64(0xFFE8533A);
        // Every # is dropped, wherever it stands: "##12#3456" leaves 123456, which gets the opaque
        // alpha FF.
        QTest::newRow("varias almohadillas") << "##12#3456" << qint64(0xFF123456);
        QTest::newRow("ocho cifras alfa primero") << "#80112233" << qint64(0x80112233);
        QTest::newRow("transparente") << "00FFFFFF" << qint64(0x00FFFFFF);
        // A length other than six or eight is not an error: it gives the default 0xFF6366F1.
        QTest::newRow("tres cifras") << "#abc" << qint64(0xFF6366F1);
        QTest::newRow("vacio") << "" << qint64(0xFF6366F1);
        QTest::newRow("siete cifras") << "#1234567" << qint64(0xFF6366F1);
        // Length counts characters, not bytes: "ñ1234" is five characters although it takes six
        // bytes in UTF-8, so it gets the default. Six times "ñ" has the right length and goes on
        // to fail as non-hexadecimal.
        QTest::newRow("seis no ascii") << "#ñ1234" << qint64(0xFF6366F1);
        // Right length but a wrong digit is refused, in contrast to a wrong length.
        QTest::newRow("no hexadecimal") << "#12345g" << qint64(-1);
        // Six characters including the sign: a number parser that accepts signs would let this
        // through.
        QTest::newRow("con signo") << "-12345" << qint64(-1);
        QTest::newRow("ocho no hexadecimal") << "#zz112233" << qint64(-1);
        QTest::newRow("seis caracteres multibyte") << "ññññññ" << qint64(-1);
    }
    void colorTexto() {
        QFETCH(QString, texto);
        QFETCH(qint64, color);
        // The refused rows end here, because calling colorToInt() again below would throw out of
        // the test.
        if (color < 0) {
            QCOMPARE(claveRechazada([&] { qx::colorToInt(texto.toStdString()); }),
                     QStringLiteral("color"));
            return;
        }
        QCOMPARE(qint64(qx::colorToInt(texto.toStdString())), color);
    }

    // 4284704497 is 0xFF6366F1, the default colour, expected for a missing, null or wrongly sized
    // colour alike.
    void familiaFila_data() {
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("solo id")
            << "{\"id\":\"f1\"}"
            << "{\"id\":\"f1\",\"nombre\":\"\",\"color\":4284704497,\"orden\":0,\"iconId\":null}";
        QTest::newRow("color nulo")
            << "{\"id\":\"f1\",\"color\":null,\"nombre\":null,\"orden\":null}"
            << "{\"id\":\"f1\",\"nombre\":\"\",\"color\":4284704497,\"orden\":0,\"iconId\":null}";
        QTest::newRow("completa")
            << "{\"id\":\"f1\",\"empresa_id\":\"e\",\"nombre\":\"Bebidas\",\"color\":\"#1A916E\","
               "\"orden\":3,\"icon_id\":\"cafe\"}"
            << "{\"id\":\"f1\",\"nombre\":\"Bebidas\",\"color\":4279931246,\"orden\":3,"
               "\"iconId\":\"cafe\"}";
        // The alpha byte is kept on reading: 2148606515 is 0x80112233.
        QTest::newRow("color con alfa")
            << "{\"id\":\"f1\",\"color\":\"#80112233\"}"
            << "{\"id\":\"f1\",\"nombre\":\"\",\"color\":2148606515,\"orden\":0,\"iconId\":null}";
        QTest::newRow("color corto")
            << "{\"id\":\"f1\",\"color\":\"#fff\"}"
            << "{\"id\":\"f1\",\"nombre\":\"\",\"color\":4284704497,\"orden\":0,\"iconId\":null}";
        // A number in the colour column counts by its digits, as its text would.
        QTest::newRow("color numerico")
            << "{\"id\":\"f1\",\"color\":123456}"
            << "{\"id\":\"f1\",\"nombre\":\"\",\"color\":4279383126,\"orden\":0,\"iconId\":null}";
    }
    void familiaFila() {
        QFETCH(QString, fila);
        QFETCH(QString, esperado);
        QCOMPARE_JSON(vista(Familia::fromRow(json(fila))), json(esperado));
    }

    void familiaErronea_data() {
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("clave");
        QTest::newRow("sin id") << "{\"nombre\":\"x\"}"
                                << "id";
        QTest::newRow("color no hexadecimal") << "{\"id\":\"f\",\"color\":\"#GG0000\"}"
                                              << "color";
        // A number is accepted as a colour, but a list has no text to read it from.
        QTest::newRow("color lista") << "{\"id\":\"f\",\"color\":[1]}"
                                     << "color";
        // A real order is refused and not cut down to 1.
        QTest::newRow("orden real") << "{\"id\":\"f\",\"orden\":1.5}"
                                    << "orden";
        QTest::newRow("orden texto") << "{\"id\":\"f\",\"orden\":\"1\"}"
                                     << "orden";
        QTest::newRow("nombre numero") << "{\"id\":\"f\",\"nombre\":1}"
                                       << "nombre";
        // Here the reported key is the column name, icon_id, unlike the field names that products
        // report.
        QTest::newRow("icono numero") << "{\"id\":\"f\",\"icon_id\":1}"
                                      << "icon_id";
    }
    void familiaErronea() {
        QFETCH(QString, fila);
        QFETCH(QString, clave);
        QCOMPARE(claveRechazada([&] { Familia::fromRow(json(fila)); }), clave);
    }

    // The colour is written as six lower-case digits without the alpha byte; the icon
    // key travels in icon_id.
    void familiaEscrita_data() {
        // "<ninguno>" stands for no icon at all, since a QString column cannot say so plainly; an
        // empty text is a real value and is written as "", not null.
        QTest::addColumn<qint64>("color");
        QTest::addColumn<QString>("icono");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("opaco")
            << qint64(0xFF1A916E) << "cafe"
            << "{\"id\":\"f1\",\"empresa_id\":\"e1\",\"nombre\":\"Bar\",\"color\":\"#1a916e\","
               "\"orden\":2,\"icon_id\":\"cafe\"}";
        QTest::newRow("con alfa y sin icono")
            << qint64(0x80ABCDEF) << "<ninguno>"
            << "{\"id\":\"f1\",\"empresa_id\":\"e1\",\"nombre\":\"Bar\","
               "\"color\":\"#abcdef\",\"orden\":2,\"icon_id\":null}";
        // The zeros matter: 0x000102 written without them would be "#102", three digits, which
        // reads back as the default colour.
        QTest::newRow("ceros a la izquierda")
            << qint64(0xFF000102) << ""
            << "{\"id\":\"f1\",\"empresa_id\":\"e1\",\"nombre\":\"Bar\","
               "\"color\":\"#000102\",\"orden\":2,\"icon_id\":\"\"}";
    }
    void familiaEscrita() {
        QFETCH(qint64, color);
        QFETCH(QString, icono);
        QFETCH(QString, esperado);
        Familia f;
        f.id = "f1";
        f.nombre = "Bar";
        // The table holds the colour in 64 bits; each value fits in 32, so nothing is lost.
        f.color = std::uint32_t(color);
        f.orden = 2;
        if (icono != QLatin1String("<ninguno>")) f.iconId = icono.toStdString();
        const Json fila = f.toRow("e1");
        QCOMPARE_JSON(fila, json(esperado));
        // Read back: the same family, opaque.
        const Familia leida = Familia::fromRow(Json::parse(fila.dump()));
        // Writing drops the alpha and reading puts FF in its place: 0x80ABCDEF goes out as
        // "#abcdef" and comes back as 0xFFABCDEF.
        QCOMPARE(leida.color, f.color | 0xFF000000u);
        QCOMPARE_JSON(vista(leida)["iconId"], vista(f)["iconId"]);
    }

    // The cases differ in the third argument of copyWith, whose type changes from call to call, so
    // the table holds a case number and the switch makes the call.
    void familiaCopia_data() {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("icono");
        QTest::newRow("icono no dado conserva") << 0 << "\"tijera\"";
        QTest::newRow("icono dado") << 1 << "\"cafe\"";
        QTest::newRow("icono quitado") << 2 << "null";
        QTest::newRow("icono elegido vacio en el dialogo") << 3 << "null";
    }
    void familiaCopia() {
        QFETCH(int, caso);
        QFETCH(QString, icono);
        Familia f;
        f.id = "f1";
        f.nombre = "Peluquería";
        f.color = 0xFF888780;
        // The order and the id are not passed to copyWith, so both have to come through unchanged.
        f.orden = 7;
        f.iconId = "tijera";
        Familia c;
        switch (caso) {
        case 0:
            // Leaving the icon out means "keep it", so "tijera" stays.
            c = f.copyWith("Barbería", 0xFF1A916E);
            break;
        case 1:
            c = f.copyWith("Barbería", 0xFF1A916E, "cafe");
            break;
        case 2:
            c = f.copyWith("Barbería", 0xFF1A916E, qx::nulo);
            break;
        case 3:
            // An Opcional that was given but holds nothing clears the icon, just as nulo does; it
            // must not be taken for an argument left out.
            c = f.copyWith("Barbería", 0xFF1A916E, qx::Opcional<std::string>::tal(std::nullopt));
            break;
        }
        // The icon goes into the text as JSON, so null stays bare and a key brings its own quotes.
        QCOMPARE_JSON(
            vista(c),
            json(QStringLiteral("{\"id\":\"f1\",\"nombre\":\"Barbería\",\"color\":4279931246,"
                                "\"orden\":7,\"iconId\":%1}")
                     .arg(icono)));
    }

    void colorValue() {
        Familia f;
        // Four different bytes, so that two swapped channels cannot go unnoticed: alpha 80, red
        // FF, green 40, blue 20.
        f.color = 0x80FF4020;
        const QColor c = f.colorValue();
        QCOMPARE(c.alpha(), 0x80);
        QCOMPARE(c.red(), 0xFF);
        QCOMPARE(c.green(), 0x40);
        QCOMPARE(c.blue(), 0x20);
        QCOMPARE(c.alphaF(), float(0x80) / 255);
    }

    void listasSaltanFilasMalas() {
        // The expected warning has to be announced before the call that logs it, and the test
        // fails if it does not come. The pattern asks for the table, the row's id and the refused
        // key.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Fila descartada de .*productos.*id b.*'precio'"));
        // One bad row costs only itself: "b" is dropped for its text price, while "a" before it
        // and "c" after it are kept.
        const auto productos = Producto::fromRows(
            json("[{\"id\":\"a\"},{\"id\":\"b\",\"precio\":\"1\"},{\"id\":\"c\"}]"));
        QCOMPARE(productos.size(), size_t(2));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Fila descartada de .*familias.*id y.*"));
        // The bad colour needs six characters to be refused; "#xyz" would just give the default
        // colour and the row would stay.
        const auto familias =
            Familia::fromRows(json("[{\"id\":\"x\"},{\"id\":\"y\",\"color\":\"#xyzxyz\"}]"));
        QCOMPARE(familias.size(), size_t(1));
        QCOMPARE(QString::fromStdString(familias[0].id), QStringLiteral("x"));
    }
};

// Runs without a GUI application, which QColor does not need. The class is declared in a .cpp, so
// the .moc include has to come after it for Q_OBJECT to link.
QTEST_GUILESS_MAIN(TestCatalogo)
#include "test_catalogo.moc"
