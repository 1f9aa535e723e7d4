/*
 * Exercises the helpers that read typed values out of a JSON row and those that write optional
 * values into one. The readers keep three outcomes apart: a value, nothing (key missing or null)
 * and ErrorTipo for a wrong type. fila builds the row and resultado flattens an outcome to text,
 * so that one table can compare readers with different return types. The date tests depend on the
 * Madrid zone that initTestCase sets before the first of them runs.
 */
#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "support/comparar_json.h"

#include <QTest>

#include <ctime>

using qx::Json;

namespace {

// What a reader gave, as text: "nada" (nullopt), "error" (ErrorTipo) or the value.
template <typename F> QString resultado(F &&leer) {
    try {
        const auto v = leer();
        // The empty optional has to be ruled out before *v is read below.
        if (!v) return QStringLiteral("nada");
        using T = std::decay_t<decltype(*v)>;
        // The bool branch must come before the integral one, because std::is_integral_v<bool> is
        // true and a flag would otherwise print as 1 or 0. Reals use 17 significant digits, enough
        // to tell any two doubles apart.
        if constexpr (std::is_same_v<T, std::string>)
            return QString::fromStdString(*v);
        else if constexpr (std::is_same_v<T, bool>)
            return *v ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_integral_v<T>)
            return QString::number(*v);
        else
            return QString::number(*v, 'g', 17);
    } catch (const qx::ErrorTipo &e) {
        // An error that names another key gives a text no row expects, so each "error" in the
        // table also checks that the exception carries "k".
        return e.clave() == "k" ? QStringLiteral("error") : QStringLiteral("error sin clave");
    }
}

// A row with the value under "k"; "<falta>" leaves the key out.
Json fila(const QString &valor) {
    // The extra key keeps the row a non-empty object, so "<falta>" tests a missing key and not an
    // empty row.
    Json f = {{"otra", 1}};
    // The cell is parsed as JSON, so the quotes inside it matter: "\"12\"" becomes a text and "5"
    // a number.
    if (valor != QLatin1String("<falta>")) f["k"] = Json::parse(valor.toStdString());
    return f;
}

}  // namespace

// The table-driven slots come in pairs: Qt Test calls the one ending in _data first and then runs
// its partner once per row.
class TestJsonLectura : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other slots. tzset makes the C library take up the new TZ,
    // without which the expected UTC texts would depend on the machine's own zone.
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        tzset();
    }

    // Each JSON value against each scalar reader.
    void matrizDeTipos_data() {
        // The first column is the JSON put under "k"; the other four hold what resultado must
        // return for leerTexto, leerEntero, leerReal and leerBool, in that order.
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("entero");
        QTest::addColumn<QString>("real");
        QTest::addColumn<QString>("flag");
        QTest::newRow("falta") << "<falta>"
                               << "nada"
                               << "nada"
                               << "nada"
                               << "nada";
        QTest::newRow("nulo") << "null"
                              << "nada"
                              << "nada"
                              << "nada"
                              << "nada";
        QTest::newRow("texto") << "\"x\""
                               << "x"
                               << "error"
                               << "error"
                               << "error";
        // An empty text is a value, not an absence: leerTexto returns "" here, and its version
        // with a default must not fall back to "def".
        QTest::newRow("texto vacio") << "\"\""
                                     << ""
                                     << "error"
                                     << "error"
                                     << "error";
        // Texts are not converted, even when they look like a number; the next row shows the same
        // for "true".
        QTest::newRow("texto de cifras") << "\"12\""
                                         << "12"
                                         << "error"
                                         << "error"
                                         << "error";
        QTest::newRow("texto true") << "\"true\""
                                    << "true"
                                    << "error"
                                    << "error"
                                    << "error";
        QTest::newRow("entero") << "5"
                                << "error"
                                << "5"
                                << "5"
                                << "error";
        QTest::newRow("entero negativo") << "-7"
                                         << "error"
                                         << "-7"
                                         << "-7"
                                         << "error";
        // Zero is a present number. It is neither taken for false nor replaced by a default.
        QTest::newRow("cero") << "0"
                              << "error"
                              << "0"
                              << "0"
                              << "error";
        QTest::newRow("real") << "1.5"
                              << "error"
                              << "error"
                              << "1.5"
                              << "error";
        // What counts is how the number is written, not its value: 2.0 is parsed as a real, so
        // leerEntero rejects it although it is whole. The reverse is allowed, as 5 reads as a
        // real.
        QTest::newRow("real entero") << "2.0"
                                     << "error"
                                     << "error"
                                     << "2"
                                     << "error";
        QTest::newRow("verdadero") << "true"
                                   << "error"
                                   << "error"
                                   << "error"
                                   << "true";
        QTest::newRow("falso") << "false"
                               << "error"
                               << "error"
                               << "error"
                               << "false";
        QTest::newRow("lista") << "[1]"
                               << "error"
                               << "error"
                               << "error"
                               << "error";
        QTest::newRow("objeto") << "{}"
                                << "error"
                                << "error"
                                << "error"
                                << "error";
        // The largest signed 64-bit integer passes through leerEntero exactly. As a double it
        // rounds to 2^63, which gives the 17 digits in the real column.
        QTest::newRow("entero grande") << "9223372036854775807"
                                       << "error"
                                       << "9223372036854775807"
                                       << "9.2233720368547758e+18"
                                       << "error";
        // This is 2^64 - 1, beyond the signed range. leerEntero must throw instead of wrapping
        // round to -1, while leerReal accepts the nearest double.
        QTest::newRow("entero sin signo fuera de rango") << "18446744073709551615"
                                                         << "error"
                                                         << "error"
                                                         << "1.8446744073709552e+19"
                                                         << "error";
    }
    void matrizDeTipos() {
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        QFETCH(QString, entero);
        QFETCH(QString, real);
        QFETCH(QString, flag);
        const Json f = fila(valor);
        QCOMPARE(resultado([&] { return qx::leerTexto(f, "k"); }), texto);
        QCOMPARE(resultado([&] { return qx::leerEntero(f, "k"); }), entero);
        QCOMPARE(resultado([&] { return qx::leerReal(f, "k"); }), real);
        QCOMPARE(resultado([&] { return qx::leerBool(f, "k"); }), flag);
        // tieneValor looks at presence and not at type, so it is true in the rows where the
        // readers fail. Just the "falta" and "nulo" rows expect "nada", and they do so in all four
        // columns, which is why texto can stand for the rest.
        QCOMPARE(qx::tieneValor(f, "k"), texto != QLatin1String("nada"));

        // The versions with a default agree, and use it only for missing or null.
        auto conDefecto = [](auto leer) -> QString {
            // Here there is no optional to unwrap and the key is not checked; the lambdas passed
            // in already return text.
            try {
                return leer();
            } catch (const qx::ErrorTipo &) {
                return QStringLiteral("error");
            }
        };
        // The defaults "def", 42 and 21 appear in no row, so a default used by mistake in place of
        // a value or an error would show.
        QCOMPARE(conDefecto([&] { return QString::fromStdString(qx::leerTexto(f, "k", "def")); }),
                 texto == QLatin1String("nada") ? QStringLiteral("def") : texto);
        QCOMPARE(conDefecto([&] { return QString::number(qx::leerEntero(f, "k", 42)); }),
                 entero == QLatin1String("nada") ? QStringLiteral("42") : entero);
        // The same 'g' format with 17 digits as in resultado, so both sides print alike; the
        // default 21 comes out without decimals.
        QCOMPARE(conDefecto([&] { return QString::number(qx::leerReal(f, "k", 21), 'g', 17); }),
                 real == QLatin1String("nada") ? QStringLiteral("21") : real);
        QCOMPARE(conDefecto([&] { return QString(qx::leerBool(f, "k", true) ? "true" : "false"); }),
                 flag == QLatin1String("nada") ? QStringLiteral("true") : flag);
    }

    // The message is Spanish, names the key and the types, and never quotes the value
    // (a PIN column read with the wrong type must not end up in a log).
    void errorNombraClaveYNoValor() {
        // The value is a number under a key read as text, which forces the error, and its digits
        // are easy to look for in the message.
        const Json f = {{"pin_admin", 98765}};
        try {
            qx::leerTexto(f, "pin_admin");
            // Reached just when leerTexto returns without throwing. QFAIL records the failure and
            // leaves the method.
            QFAIL("se esperaba ErrorTipo");
        } catch (const qx::ErrorTipo &e) {
            // The message has accented letters, so the bytes of what() are decoded as UTF-8 before
            // comparing.
            const QString mensaje = QString::fromUtf8(e.what());
            QCOMPARE(e.clave(), std::string("pin_admin"));
            QCOMPARE(mensaje,
                     QStringLiteral("Tipo incorrecto en 'pin_admin': se esperaba un texto y llegó "
                                    "un número entero"));
            // The full comparison above already excludes the number; this check keeps guarding the
            // rule if the expected wording is changed.
            QVERIFY(!mensaje.contains("98765"));
        }
    }

    void buscarClaveDistingueFaltaDeNulo() {
        const Json f = {{"nulo", nullptr}, {"cero", 0}};
        // A missing key gives a null pointer, while a key holding null gives a valid pointer to a
        // null value. Callers must test the pointer before using it.
        QVERIFY(qx::buscarClave(f, "falta") == nullptr);
        const Json *nulo = qx::buscarClave(f, "nulo");
        QVERIFY(nulo != nullptr);
        QVERIFY(nulo->is_null());
        // tieneValor drops the distinction that buscarClave makes: null counts as no value, but 0
        // does count as one.
        QVERIFY(!qx::tieneValor(f, "nulo"));
        QVERIFY(qx::tieneValor(f, "cero"));
    }

    void filaQueNoEsObjeto_data() {
        QTest::addColumn<QString>("fila");
        QTest::newRow("nulo") << "null";
        // The object inside the list does have "k", yet the readers do not look into it: the row
        // itself has to be an object.
        QTest::newRow("lista") << "[{\"k\":1}]";
        QTest::newRow("texto") << "\"k\"";
    }
    void filaQueNoEsObjeto() {
        QFETCH(QString, fila);
        const Json f = Json::parse(fila.toStdString());
        QVERIFY_THROWS_EXCEPTION(qx::ErrorTipo, qx::leerTexto(f, "k"));
        // A default covers a missing or null key, not a row of the wrong kind. A null row throws
        // too, unlike a null under "k".
        QVERIFY_THROWS_EXCEPTION(qx::ErrorTipo, qx::leerEntero(f, "k", 0));
        QVERIFY_THROWS_EXCEPTION(qx::ErrorTipo, qx::tieneValor(f, "k"));
    }

    void objetosYListas() {
        const Json f = Json::parse(R"({"obj": {"a": 1}, "lista": [1, "dos"], "nulo": null,
                                       "texto": "x"})");
        QCOMPARE_JSON(qx::leerObjeto(f, "obj"), Json({{"a", 1}}));
        // Equal addresses prove that the result refers to the item inside f, so it is valid only
        // while f lives and is left unchanged.
        QVERIFY(&qx::leerObjeto(f, "obj") == &f["obj"]);  // no copy
        // leerLista checks that the value is a list and not what it holds; a number and a text
        // together are accepted.
        QCOMPARE(qx::leerLista(f, "lista").size(), size_t(2));
        // Missing and null both give an empty container of the requested kind, so a caller can
        // loop over the result without testing it first.
        for (const char *clave : {"falta", "nulo"}) {
            QVERIFY(qx::leerObjeto(f, clave).is_object());
            QVERIFY(qx::leerObjeto(f, clave).empty());
            QVERIFY(qx::leerLista(f, clave).is_array());
            QVERIFY(qx::leerLista(f, clave).empty());
        }
        // Emptiness is not offered for a wrong type: an object asked for as a list, or the
        // reverse, throws.
        QVERIFY_THROWS_EXCEPTION(qx::ErrorTipo, qx::leerObjeto(f, "lista"));
        QVERIFY_THROWS_EXCEPTION(qx::ErrorTipo, qx::leerLista(f, "obj"));
        QVERIFY_THROWS_EXCEPTION(qx::ErrorTipo, qx::leerLista(f, "texto"));
    }

    void itemsQueDebenSerObjetos() {
        const Json lineas = Json::parse(R"([{"nombre": "a"}, "b"])");
        // A good item is handed back by reference. The second argument is not looked up in the
        // item; it is the name an error will carry, as checked below.
        QVERIFY(&qx::comoObjeto(lineas[0], "lineas") == &lineas[0]);
        try {
            qx::comoObjeto(lineas[1], "lineas");
            QFAIL("se esperaba ErrorTipo");
        } catch (const qx::ErrorTipo &e) {
            QCOMPARE(e.clave(), std::string("lineas"));
        }
    }

    void listasDeTextos_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QStringList>("estrictos");   // leerListaTextos; {"error"} on error
        QTest::addColumn<QStringList>("comoTextos");  // leerListaComoTextos
        QTest::newRow("textos") << R"(["a", ""])" << QStringList{"a", ""} << QStringList{"a", ""};
        // One item that is not text makes the strict reader reject the whole list. The other
        // converts item by item, so a null item becomes the text "null", whereas a null in place
        // of the list gives an empty one.
        QTest::newRow("mezcla") << R"(["a", 1, 2.5, true, null])" << QStringList{"error"}
                                << QStringList{"a", "1", "2.5", "true", "null"};
        QTest::newRow("falta") << "<falta>" << QStringList{} << QStringList{};
        QTest::newRow("nulo") << "null" << QStringList{} << QStringList{};
        // Converting items does not extend to the list itself: a lone text is an error for both
        // readers.
        QTest::newRow("no es lista") << R"("a")" << QStringList{"error"} << QStringList{"error"};
    }
    void listasDeTextos() {
        QFETCH(QString, valor);
        QFETCH(QStringList, estrictos);
        QFETCH(QStringList, comoTextos);
        const Json f = fila(valor);
        // Turns a thrown ErrorTipo into the one-item list {"error"}. A row whose real content was
        // that same list could not be told apart from a failure.
        auto lista = [](auto leer) -> QStringList {
            try {
                QStringList r;
                for (const std::string &t : leer()) r << QString::fromStdString(t);
                return r;
            } catch (const qx::ErrorTipo &) {
                return {QStringLiteral("error")};
            }
        };
        QCOMPARE(lista([&] { return qx::leerListaTextos(f, "k"); }), estrictos);
        QCOMPARE(lista([&] { return qx::leerListaComoTextos(f, "k"); }), comoTextos);
    }

    void fechas() {
        const Json f = Json::parse(R"({"utc": "2025-02-28T23:00:00.000Z",
                                       "pg": "2025-03-01 00:00:00+00",
                                       "local": "2025-03-01T00:00:00",
                                       "mala": "28/02/2025", "numero": 20250228, "nula": null})");
        // The common reference instant: 23:00 UTC on 28 February is midnight on 1 March in Madrid,
        // one hour ahead in winter.
        const QDateTime enUtc = QDateTime(QDate(2025, 2, 28), QTime(23, 0), Qt::UTC);

        const auto u = qx::leerFecha(f, "utc");
        QVERIFY(u.has_value());
        // Comparing two QDateTime values compares instants and ignores how they are expressed, so
        // the time spec needs its own check.
        QCOMPARE(u->timeSpec(), Qt::UTC);  // as parsed
        QCOMPARE(*u, enUtc);
        // The instant stays the same but is expressed in local time, which moves the calendar day
        // from 28 February to 1 March.
        const auto l = qx::leerFechaLocal(f, "utc");
        QCOMPARE(l->timeSpec(), Qt::LocalTime);
        QCOMPARE(l->date(), QDate(2025, 3, 1));
        QCOMPARE(l->time(), QTime(0, 0));
        // "+00" marks UTC, so this is midnight UTC, 3600 seconds after the reference.
        QCOMPARE(*qx::leerFecha(f, "pg"), enUtc.addSecs(3600));
        QCOMPARE(qx::leerFecha(f, "local")->timeSpec(), Qt::LocalTime);
        // A text with no offset is taken as local time: midnight in Madrid is the reference
        // instant again.
        QCOMPARE(*qx::leerFecha(f, "local"), enUtc);

        QVERIFY(!qx::leerFecha(f, "nula").has_value());
        QVERIFY(!qx::leerFechaLocal(f, "falta").has_value());
        // A text that is not in a known date form and a number both throw, so a bad date is not
        // mistaken for an absent one.
        QVERIFY_THROWS_EXCEPTION(qx::ErrorTipo, qx::leerFecha(f, "mala"));
        QVERIFY_THROWS_EXCEPTION(qx::ErrorTipo, qx::leerFechaLocal(f, "numero"));
    }

    void escrituraSoloCuandoHay() {
        Json f = Json::object();
        // An optional without a value leaves the key out altogether. An optional holding "" does
        // have a value and is written.
        qx::ponerSiHay(f, "nada", std::optional<std::string>());
        qx::ponerSiHay(f, "vacio", std::optional<std::string>(""));
        qx::ponerSiHay(f, "numero", std::optional<double>(1.5));
        qx::ponerSiHay(f, "sin_fecha", std::optional<QDateTime>());
        qx::ponerSiHay(
            f, "fecha",
            std::optional<QDateTime>(QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime)));
        // The missing keys "nada" and "sin_fecha" are part of the check. The local midnight is
        // written in UTC, with milliseconds and a final Z.
        QCOMPARE_JSON(f, Json::parse(R"({"vacio": "", "numero": 1.5,
                                    "fecha": "2025-02-28T23:00:00.000Z"})"));

        // oNulo, unlike ponerSiHay, keeps the key and writes null when there is no value.
        const Json g = {{"a", qx::oNulo(std::optional<std::string>())},
                        {"b", qx::oNulo(std::optional<std::string>("x"))},
                        {"c", qx::oNulo(std::optional<QDateTime>())},
                        {"d", qx::oNulo(std::optional<QDateTime>(
                                  QDateTime(QDate(2025, 7, 1), QTime(0, 0), Qt::LocalTime)))}};
        // Madrid is two hours ahead in July, so midnight on the 1st becomes 22:00 on 30 June; the
        // March date above moved by one hour.
        QCOMPARE_JSON(g, Json::parse(R"({"a": null, "b": "x", "c": null,
                                    "d": "2025-06-30T22:00:00.000Z"})"));
        // What is written reads back.
        QCOMPARE(*qx::leerFechaLocal(g, "d"),
                 QDateTime(QDate(2025, 7, 1), QTime(0, 0), Qt::LocalTime));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestJsonLectura)
#include "test_json_lectura.moc"
