// BC3 files: a table of files read into budgets, the exact text the writer gives, the
// code pages of the bytes, and budgets written and read back.

#include "shared/bc3/bc3_exporter.h"
#include "shared/bc3/bc3_parser.h"
#include "shared/bc3/codificacion_bc3.h"
#include "shared/bc3/importacion_bc3.h"
#include "shared/bc3/transliteracion_bc3.h"

#include "core/util/dinero.h"
#include "core/util/uuid.h"
#include "support/reloj_instalado.h"

#include <QTest>

#include <iconv.h>
#include <set>
#include <sys/resource.h>

using qx::Bc3Exporter;
using qx::Bc3Parser;
using qx::Capitulo;
using qx::CodificacionBc3;
using qx::ImportacionBc3;
using qx::Medicion;
using qx::Partida;
using qx::PresupuestoCapitulado;
using qx::TransliteracionBc3;

// Lets the enumeration travel in a QVariant, which the test table's column and QFETCH need. The
// macro specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(CodificacionBc3::PaginaCodigos)

namespace {

// A budget as a short text: "title{chapter[name/unit/price/qty;...]...}", items with
// measurement lines show their total units, ids left out.
QString resumen(const PresupuestoCapitulado &p) {
    // Numbers are printed with six significant digits, so two budgets with the same summary may
    // still differ further down. The tests that need exact amounts compare the fields themselves.
    QString s = QString::fromStdString(p.titulo) + u'{';
    for (const Capitulo &c : p.capitulos) {
        s += QString::fromStdString(c.titulo) + u'[';
        QStringList items;
        for (const Partida &it : c.partidas) {
            QString m;
            // A measured item shows its stored quantity first and then its lines: quantity 1 with
            // one line of 15 by 1 and no depth gives "1=15x1x-,". An item without lines has no "="
            // part, so the summary tells the two kinds apart.
            if (!it.mediciones.empty()) {
                m = QStringLiteral("=");
                for (const Medicion &l : it.mediciones)
                    m += QStringLiteral("%1x%2x%3,")
                             .arg(l.ancho)
                             .arg(l.alto)
                             .arg(l.fondo ? QString::number(*l.fondo) : QStringLiteral("-"));
            }
            // The later arg() calls look for markers in the text already filled in, so a test name
            // must not hold something like "%3": it would be replaced by the price.
            items << QStringLiteral("%1/%2/%3/%4%5")
                         .arg(QString::fromStdString(it.nombre),
                              QString::fromStdString(it.unidadMedida))
                         .arg(it.precioUnitario)
                         .arg(it.cantidad)
                         .arg(m);
        }
        s += items.join(u';') + u']';
    }
    return s + u'}';
}

// The id is new on each call, so items are compared by their fields. When lines are given, the
// units come from them and not from the quantity: 4 × 2.5 and 2 × 2.5 with quantity 1 are 15
// units.
Partida partida(std::string nombre, std::string unidad, double precio, double cantidad,
                std::vector<Medicion> lineas = {}) {
    Partida p;
    p.id = qx::nuevoUuid();
    p.nombre = std::move(nombre);
    p.unidadMedida = std::move(unidad);
    p.precioUnitario = precio;
    p.cantidad = cantidad;
    p.mediciones = std::move(lineas);
    return p;
}

// Without a depth the line multiplies two measures; with one it multiplies three, as in 10 × 0.4 ×
// 0.6 = 2.4.
Medicion linea(double ancho, double alto, std::optional<double> fondo = std::nullopt) {
    Medicion m;
    m.id = qx::nuevoUuid();
    m.ancho = ancho;
    m.alto = alto;
    m.fondo = fondo;
    return m;
}

// The order number is left as it is by default, so the budgets built here rely on the position of
// the chapters in the list, which is also what gives them their codes when written.
Capitulo capitulo(std::string titulo, std::vector<Partida> partidas) {
    Capitulo c;
    c.id = qx::nuevoUuid();
    c.titulo = std::move(titulo);
    c.partidas = std::move(partidas);
    return c;
}

// A budget as budgeting programs write it: CR LF, a ~V record of FIEBDC-3/2016 declaring
// ANSI, every record closed with "|", names with en dashes, guillemets, typographic
// quotes and "€" in Windows-1252, units these programs use (M2., H., t, pa) and a
// decomposition with a factor. One line each, so that a test names a record's line.
QList<QByteArray> lineasObra() {
    // Some literals are cut in two because a hexadecimal escape swallows the hexadecimal digits
    // that follow: "\xF1alver" would take the "a" as part of the byte. The position in this list
    // plus one is the line that the refusal messages name, so inserting a line moves those
    // expectations.
    return {
        "~V|SOFT S.A.|FIEBDC-3/2016\\150326|Presupuestos 5.1||ANSI|",
        "~K|\\2\\2\\3\\2\\2\\2\\2\\EUR\\|0|",
        "~C|OBRA##||Reforma \x96 fase 2 \xABPe\xF1"
        "alver\xBB|635.79|150326|0|",
        "~D|OBRA##|01#\\1\\1\\02#\\1\\1\\|",
        "~C|01#||Demoliciones \x96 planta baja|335.79|150326|0|",
        "~D|01#|E01\\\\18.25\\E02\\2\\3\\|",
        "~C|E01|M2.|Demolici\xF3n de tabique \x96 ladrillo hueco|12.35|150326|0|",
        "~T|E01|Demolici\xF3n con medios manuales, incluso retirada.|",
        "~C|E02|H.|Pe\xF3n \x93"
        "especialista\x94|18.4|150326|0|",
        "~C|02#||Residuos|300|150326|0|",
        "~D|02#|R01\\1\\5\\R02\\1\\1\\|",
        "~C|R01|t|Canon de vertido \x96 mixtos|30|150326|0|",
        "~C|R02|pa|Gesti\xF3n de residuos \x80/obra|150|150326|0|",
    };
}

// The last record ends in CR LF like the others, so a joined file is whole until a test cuts it.
QByteArray unir(const QList<QByteArray> &lineas) { return lineas.join("\r\n") + "\r\n"; }

// `registro` after the long text of another concept, placed so that its byte `corte` is
// the last of the file's first MiB: the text is read a piece at a time.
QByteArray trasUnMega(const QByteArray &registro, qsizetype corte) {
    const QByteArray cabeza("~T|Z|"), cola("|\n");
    // The text before the record takes 2^20 - 1 - `corte` bytes, so byte `corte` of the record,
    // counted from 0, falls on offset 2^20 - 1. With 12 and "~C|R##||Cami\xC3\xB3n", the byte C3
    // closes the first MiB and B3 opens the second.
    const qsizetype relleno = (1 << 20) - 1 - corte - cabeza.size() - cola.size();
    return cabeza + QByteArray(relleno, 'a') + cola + registro;
}

// The summaries (third field) of a file's ~C records, as bytes.
QList<QByteArray> resumenes(const QByteArray &archivo) {
    QList<QByteArray> r;
    for (QByteArray linea : archivo.split('\n')) {
        // The CR goes away so that a file with CR LF and one written with LF alone give equal
        // lists.
        linea.replace('\r', QByteArray());
        if (!linea.startsWith("~C|")) continue;
        const QList<QByteArray> campos = linea.split('|');
        if (campos.size() > 3) r << campos.at(3);
    }
    // Sorted because the writer puts items before their chapter and the root at the end, while
    // other programs may start with the root. Duplicates stay, so a name lost or repeated still
    // shows.
    std::sort(r.begin(), r.end());
    return r;
}

// The most memory this process has held, in KiB.
long memoriaMaxima() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    // On Linux the figure is in KiB and it does not go down when memory is freed. The difference
    // of two readings is thus how far the peak rose between them, and it is 0 when an earlier peak
    // was higher.
    return uso.ru_maxrss;
}

// The text of the refusal of `archivo` read within `limites`; "" when it reads.
QString rechazo(const QByteArray &archivo, const Bc3Parser::Limites &limites = {}) {
    // The default limits are those of a real import. An exception that is not a runtime_error is
    // not caught here and makes the test fail, so a refusal has to come as the expected kind.
    try {
        ImportacionBc3::leer(archivo, QStringLiteral("o.bc3"), {}, limites);
    } catch (const std::runtime_error &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The first chapter mixes a measured item with several lines and a counted one: 15 × 12.5 + 2 × 80
// = 347.50. The second has no items, which covers a chapter that is written without a
// decomposition.
PresupuestoCapitulado ejemplo() {
    PresupuestoCapitulado p;
    p.id = qx::nuevoUuid();
    p.titulo = "Reforma local";
    p.fecha = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
    p.capitulos = {
        capitulo("Demoliciones",
                 {partida("Demolición tabique", "m2", 12.5, 1, {linea(4, 2.5), linea(2, 2.5)}),
                  partida("Retirada escombros", "unidad", 80, 2)}),
        capitulo("Albañilería", {}),
    };
    return p;
}

}  // namespace

class TestBc3 : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    // Qt calls this before each test function and before each row of its table, so a row cannot
    // inherit the clock of another. The dates compared in the written texts come from the budgets
    // themselves, not from this clock.
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC));
    }
    // The old clock is removed before the next init(). Otherwise make_unique would install the new
    // one while the old one still existed, and the old one would be destroyed afterwards.
    void cleanup() { reloj_.reset(); }

    // Files read into budgets. Every file's reading is then written and read again:
    // the second reading is the first.
    void lectura_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // A root that already lists chapter C1#, so most rows need to give just that chapter and
        // its items.
        const QString raiz = QStringLiteral("~C|OBRA##||Obra|0|010124|0|\n"
                                            "~D|OBRA##|C1#\\1\\1\\|\n");
        QTest::newRow("como se escribe, raíz al final")
            << QStringLiteral("~V|X|FIEBDC-3/2002|X||ANSI|\n"
                              "~C|P1|m2|Tabique|12.50|050324|0|\n"
                              "~C|P2|Ud|Escombros|80|050324|0|\n"
                              "~C|C01#||Demoliciones|347.50|050324|0|\n"
                              "~D|C01#|P1\\1\\15\\P2\\1\\2\\|\n"
                              "~C|C02#||Albañilería|0|050324|0|\n"
                              "~C|R##||Reforma local|347.50|050324|0|\n"
                              "~D|R##|C01#\\1\\1\\C02#\\1\\1\\|\n")
            << "Reforma local{Demoliciones[Tabique/m2/12.5/1=15x1x-,;Escombros/unidad/80/2]"
               "Albañilería[]}";
        // The root lists "C" while the concept is "C#": the child is found although the file
        // leaves out the hash. The unit "h" becomes the program's "hora".
        QTest::newRow("CR LF") << QStringLiteral(
                                      "~C|R##||Título|0|\r\n~D|R##|C#\\1\\1\\|\r\n~C|C#||Cap|0|\r\n"
                                      "~D|C#|P\\1\\3\\|\r\n~C|P|h|Mano de obra|20|\r\n")
                               << "Título{Cap[Mano de obra/hora/20/3]}";
        // No code carries the double hash, so the root is the concept that no decomposition lists:
        // R lists C1 and C1 lists P1. The price "0,35" shows that a decimal comma is read too.
        QTest::newRow("sin almohadillas: la raíz es quien no es hijo")
            << QStringLiteral("~D|C1|P1\\1\\2\\|\n~D|R|C1\\1\\1\\|\n~C|R||Raíz|0|\n"
                              "~C|C1||Cap|0|\n~C|P1|kg|Cemento|0,35|\n")
            << "Raíz{Cap[Cemento/peso/0.35/2]}";
        // R has a decomposition but no concept, so its title falls back to the file name; chapter
        // C1 lacks a concept as well and takes its code as title.
        QTest::newRow("sin concepto raíz: el nombre del archivo")
            << QStringLiteral("~D|R|C1\\1\\1\\|\n~D|C1|P1\\1\\2\\|\n~C|P1|t|Arena|10|\n")
            << "obra{C1[Arena/t/10/2]}";
        // An item in m3 gets a line with depth 1, while one in m2 has no depth. Both put the whole
        // quantity in the width, so the product of the line is the file's quantity.
        QTest::newRow("hijos sin almohadilla encuentran C# y D#")
            << raiz + QStringLiteral("~C|C1#||Cap|0|\n~D|C1#|P\\1\\1\\|\n~C|P|m3|Hormigón|90|\n")
            << "Obra{Cap[Hormigón/m3/90/1=1x1x1,]}";
        // A missing price, a text that is not a number and a field with several prices are read as
        // 0, and the item is kept rather than dropped.
        QTest::newRow("precios que faltan o no se leen")
            << raiz + QStringLiteral("~C|C1#||Cap|\n~D|C1#|A\\1\\1\\B\\1\\1\\C\\1\\1\\|\n"
                                     "~C|A|ud|Sin precio|\n~C|B|ud|Ilegible|doce|\n"
                                     "~C|C|ud|Dos precios|3\\4|\n")
            << "Obra{Cap[Sin precio/unidad/0/1;Ilegible/unidad/0/1;Dos precios/unidad/0/1]}";
        // The negative quantity is kept as it comes. An empty yield counts as 1, but one that is
        // present and cannot be read gives 0: "x" does not turn silently into one unit.
        QTest::newRow("cantidades como vienen; vacía es 1, ilegible 0")
            << raiz +
                   QStringLiteral("~C|C1#||Cap|0|\n~D|C1#|A\\1\\-3\\B\\1\\0\\C\\1\\x\\D\\1\\\\|\n"
                                  "~C|A|ud|Neg|5|\n~C|B|ud|Cero|5|\n~C|C|ud|Mal|5|\n"
                                  "~C|D|m2|Vacía|5|\n")
            << "Obra{Cap[Neg/unidad/5/-3;Cero/unidad/5/0;Mal/unidad/5/0;Vacía/m2/5/1=1x1x-,]}";
        // Factor × yield, each 1 when empty: 2 × 3 is 6 units, not 3.
        QTest::newRow("factor por rendimiento")
            << raiz + QStringLiteral("~C|C1#||Cap|0|\n"
                                     "~D|C1#|A\\2\\3\\B\\\\4\\C\\0,5\\\\D\\1.5\\2.5\\|\n"
                                     "~C|A|ud|Doble|10|\n~C|B|h|Sin factor|20|\n"
                                     "~C|C|kg|Sin rendimiento|8|\n~C|D|m2|Medida|4|\n")
            << "Obra{Cap[Doble/unidad/10/6;Sin factor/hora/20/4;Sin rendimiento/peso/8/0.5;"
               "Medida/m2/4/1=3.75x1x-,]}";
        // A unit the program has is taken without changing any number; any other stays
        // as the file writes it, with its quantity and price: 5 t are 5 t at 30 €/t.
        QTest::newRow("unidades")
            << raiz + QStringLiteral("~C|C1#||Cap|0|\n"
                                     "~D|C1#|A\\1\\5\\B\\1\\2.5\\C\\1\\3\\D\\1\\4\\E\\1\\"
                                     "7\\F\\1\\1\\G\\1\\12\\H\\1\\2\\I\\1\\9\\|\n"
                                     "~C|A|t|Arena|30|\n~C|B|Tm|Grava|25.5|\n"
                                     "~C|C|H.|Oficial|21.5|\n~C|D|M2.|Solado|12.5|\n"
                                     "~C|E| l |Pintura|3.2|\n~C|F|pa|Limpieza|150|\n"
                                     "~C|G|mes|Andamio|90|\n~C|H|Ud.|Puerta|200|\n"
                                     "~C|I|KG|Acero|1.1|\n")
            << "Obra{Cap[Arena/t/30/5;Grava/Tm/25.5/2.5;Oficial/hora/21.5/3;"
               "Solado/m2/12.5/1=4x1x-,;Pintura/l/3.2/7;Limpieza/pa/150/1;Andamio/mes/90/12;"
               "Puerta/unidad/200/2;Acero/peso/1.1/9]}";
        QTest::newRow("precio negativo")
            << raiz + QStringLiteral("~C|C1#||Descuentos|0|\n~D|C1#|DTO\\1\\1\\|\n"
                                     "~C|DTO|ud|Descuento pronto pago|-150,5|\n")
            << "Obra{Descuentos[Descuento pronto pago/unidad/-150.5/1]}";
        // A percentage concept is read as an ordinary item with the unit "%", 0.03 units at 200.
        // Nothing is calculated from the items before it.
        QTest::newRow("conceptos de porcentaje")
            << raiz + QStringLiteral("~C|C1#||Cap|0|\n~D|C1#|P1\\1\\2\\%CI\\1\\0.03\\|\n"
                                     "~C|P1|ud|Puerta|100|\n~C|%CI|%|Costes indirectos|200|\n")
            << "Obra{Cap[Puerta/unidad/100/2;Costes indirectos/%/200/0.03]}";
        const QString largo = QStringLiteral("E28FA010_SUPERLARGO_CODIGO_DE_PARTIDA_123456789");
        QTest::newRow("códigos largos")
            << raiz + QStringLiteral("~C|C1#||Cap|0|\n~D|C1#|%1\\1\\4\\|\n~C|%1|m|Zócalo|7.25|\n"
                                     "~T|%1|Zócalo de   madera\tlacado|\n")
                          .arg(largo)
            << "Obra{Cap[Zócalo/m/7.25/4]}";
        // The last child has no closing "\\" before the bar; its quantity 7 must not be lost with
        // the separator.
        QTest::newRow("~D sin separador de cierre conserva la última cantidad")
            << raiz + QStringLiteral("~C|C1#||Cap|0|\n~D|C1#|A\\1\\2\\B\\1\\7|\n"
                                     "~C|A|ud|Uno|1|\n~C|B|ud|Dos|1|\n")
            << "Obra{Cap[Uno/unidad/1/2;Dos/unidad/1/7]}";
        // A line that does not begin with "~" continues the record before it, so B is the second
        // child of the same decomposition.
        QTest::newRow("un registro sigue hasta la línea del siguiente ~")
            << raiz +
                   QStringLiteral("~C|C1#||Cap|0|\n~D|C1#|A\\1\\2\\\nB\\1\\3\\|\n~C|A|ud|Uno|1|\n"
                                  "~C|B|ud|Dos|1|\n")
            << "Obra{Cap[Uno/unidad/1/2;Dos/unidad/1/3]}";
        // The items add up to 79.40 + 2 × 10 = 99.40 and the chapter states 100. The prices stay
        // as they are: the difference is not spread over them.
        QTest::newRow("un capítulo con otro precio no cambia sus partidas")
            << raiz + QStringLiteral("~C|C1#||Cap|100|\n~D|C1#|A\\1\\1\\B\\1\\2\\|\n"
                                     "~C|A|ud|Uno|79.40|\n~C|B|ud|Dos|10|\n")
            << "Obra{Cap[Uno/unidad/79.4/1;Dos/unidad/10/2]}";
        // Blanks at the ends of a name are removed and those inside are kept, double spaces and
        // tabs included. Long texts follow another rule, tested in descripcionLarga.
        QTest::newRow("nombres como se escriben")
            << raiz + QStringLiteral("~C|C1#|| Cap  doble\tblanco |0|\n~D|C1#|A\\1\\1\\|\n"
                                     "~C|A|ud|Muro – fase  2|1|\n")
            << "Obra{Cap  doble\tblanco[Muro – fase  2/unidad/1/1]}";
        // The budget has two levels, chapters and items. A nested chapter becomes one item with
        // its own stated price of 55, and its child does not appear, so its amount is not counted
        // twice.
        QTest::newRow("subcapítulo es una partida")
            << raiz + QStringLiteral("~C|C1#||Cap|0|\n~D|C1#|S#\\1\\1\\|\n~C|S#||Sub|55|\n"
                                     "~D|S#|A\\1\\1\\|\n~C|A|ud|Nieta|1|\n")
            << "Obra{Cap[Sub/unidad/55/1]}";
        // C01# and C01## differ just in their hashes. The chapter has to be found as itself and
        // not as the root, even though it has no decomposition to recognise it by.
        QTest::newRow("capítulo vacío con el código de la raíz")
            << QStringLiteral("~C|C01#||Vacío|0|\n~C|C02#||Otro|0|\n~C|C01##||C01|0|\n"
                              "~D|C01##|C01#\\1\\1\\C02#\\1\\1\\|\n")
            << "C01{Vacío[]Otro[]}";
        // With two candidates for root the first position decides, and A## was first. Its later
        // repetition replaces the title but does not move it behind B##.
        QTest::newRow("~C repetido: gana el último, cuenta la primera posición")
            << QStringLiteral("~C|A##||Primero|0|\n~C|B##||Segundo|0|\n~C|A##||Nuevo|0|\n")
            << "Nuevo{}";
        // The record type has to be exactly "~C": a lower-case letter or a blank before the bar
        // makes it another record, and a concept without code is ignored. With no root left, the
        // title is the file name.
        QTest::newRow("registros ajenos e inválidos")
            << QStringLiteral("texto suelto\n~c|X##||minúscula|0|\n~C |Y##||blanco|0|\n~M|A|1|\n"
                              "~K|x|\n~C|||sin código|0|\n")
            << "obra{}";
        QTest::newRow("vacío") << QString() << "obra{}";
    }
    void lectura() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        // The name is passed without its extension here; removing ".bc3" belongs to
        // ImportacionBc3, tested in importacion.
        const PresupuestoCapitulado p = Bc3Parser::parsear(texto, QStringLiteral("obra"));
        QCOMPARE(resumen(p), esperado);
        QCOMPARE(p.estado, std::string("borrador"));
        QCOMPARE(p.numero, std::int64_t(0));
        for (std::size_t i = 0; i < p.capitulos.size(); ++i)
            QCOMPARE(p.capitulos[i].orden, std::int64_t(i));

        // Written and read back (as Windows-1252 bytes): the same budget.
        const auto bytes = CodificacionBc3::codificar(Bc3Exporter::exportar(p));
        // The encoder gives no value when a character has no byte in Windows-1252, so the texts of
        // the table must keep to that code page.
        QVERIFY(bytes.has_value());
        // The file name differs from the first reading on purpose. A title that came from "obra"
        // must now be in the written root, because a fallback to the file name would give "otro".
        const PresupuestoCapitulado otra =
            Bc3Parser::parsear(CodificacionBc3::decodificar(*bytes), QStringLiteral("otro"));
        QCOMPARE(resumen(otra), resumen(p));
    }

    void registros() {
        QCOMPARE(Bc3Parser::normalizarLineas(QStringLiteral(
                     "antes\n  ~C|A|  \r\nuna \\\r\npieza\\\n sola\n\n~T|A|x\\\nfin\x1a")),
                 QStringList({"~C|A|  una \\pieza\\ sola", "~T|A|x\\fin"}));
    }

    // The decomposition lists "A" but the concept and its text are under "A#", so the text has to
    // be looked up with the resolved code; B covers the direct case. Runs of blanks and tabs in a
    // long text become one space, unlike those in a name.
    void descripcionLarga() {
        const PresupuestoCapitulado p = Bc3Parser::parsear(
            QStringLiteral(
                "~C|R##||R|0|\n~D|R##|C\\1\\1\\|\n~C|C#||Cap|0|\n~D|C#|A\\1\\1\\B\\1\\1\\|\n"
                "~C|A#|ud|Con texto resuelto|1|\n~C|B|ud|Con texto escrito|1|\n"
                "~T|A#|  Texto   de A |\n~T|B|Texto\tde B|\n"),
            QString());
        QCOMPARE(p.capitulos.at(0).partidas.at(0).descripcion, std::string("Texto de A"));
        QCOMPARE(p.capitulos.at(0).partidas.at(1).descripcion, std::string("Texto de B"));
    }

    // A chapter listed several times is read as that many chapters, each at its place
    // with the items of the first and ids of its own (an item is invoiced by its id), and
    // each listing told when its stated price is not its items' sum.
    void capituloRepetido() {
        // The file states 10 for "Muros", whose items give 12.40 × 2.5 + 18 × 2 × 3 = 139. The
        // other chapter and the root state 0, which is taken as no stated price and brings no
        // notice.
        const QByteArray archivo =
            "~C|R##||Obra|0|\r\n~D|R##|C1#\\1\\1\\C2#\\1\\1\\C1#\\1\\1\\C1#\\1\\1\\|\r\n"
            "~C|C1#||Muros|10|\r\n~D|C1#|A\\1\\2.5\\B\\2\\3\\|\r\n"
            "~C|C2#||Suelos|0|\r\n~D|C2#|A\\1\\4\\|\r\n"
            "~C|A|m2|Enlucido|12.40|\r\n~T|A|Enlucido de yeso a buena vista.|\r\n"
            "~C|B|h|Oficial|18|\r\n";
        const ImportacionBc3::Lectura l = ImportacionBc3::leer(archivo, QStringLiteral("o.bc3"));
        const PresupuestoCapitulado &p = l.presupuesto;
        const QString muros =
            QStringLiteral("Muros[Enlucido/m2/12.4/1=2.5x1x-,;Oficial/hora/18/6]");
        QCOMPARE(resumen(p),
                 QStringLiteral("Obra{%1Suelos[Enlucido/m2/12.4/1=4x1x-,]%1%1}").arg(muros));
        QCOMPARE(qx::redondear2(p.totalSinIva()),
                 qx::redondear2(3 * (12.40 * 2.5 + 18 * 6) + 12.40 * 4));
        const QString aviso = QStringLiteral(
            "El capítulo «Muros» vale 10,00 € en el archivo, pero sus partidas suman 139,00 €.");
        // The same notice comes three times, once per listing of the chapter, and the closing
        // sentence comes once after them.
        QCOMPARE(l.aviso, QStringList({aviso, aviso, aviso,
                                       QStringLiteral("Las partidas se han guardado como vienen: "
                                                      "revísalas.")})
                              .join(u' '));
        std::set<std::string> ids;
        std::size_t cuantos = 0;
        // Inside a lambda QVERIFY leaves just the lambda. A failure is still recorded for the
        // test, but the loops that call it go on.
        const auto anotar = [&](const std::string &id) {
            QVERIFY(!id.empty());
            ids.insert(id);
            ++cuantos;
        };
        for (std::size_t i = 0; i < p.capitulos.size(); ++i) {
            const Capitulo &c = p.capitulos[i];
            QCOMPARE(c.orden, std::int64_t(i));
            anotar(c.id);
            for (const Partida &it : c.partidas) {
                anotar(it.id);
                for (const Medicion &m : it.mediciones) anotar(m.id);
                if (it.nombre == "Enlucido")
                    QCOMPARE(it.descripcion, std::string("Enlucido de yeso a buena vista."));
            }
        }
        // 4 chapters, 7 items, 4 measurement lines: no id repeated.
        QCOMPARE(cuantos, std::size_t(15));
        // The set drops duplicates, so the two counts agree only if no id appears twice, whether
        // between chapters, items and lines or between copies of one chapter.
        QCOMPARE(ids.size(), cuantos);
    }

    // The writer's text, to the character.
    void escrituraExacta() {
        // Items come before their chapter and the root is last. The measured item is written as
        // one total, 4 × 2.5 + 2 × 2.5 = 15, so its separate lines do not travel. P01002 is
        // chapter 01, item 002, and the chapter without items gets no ~D record.
        QCOMPARE(Bc3Exporter::exportar(ejemplo()),
                 QStringLiteral("~V|Quexal|FIEBDC-3/2002|Quexal||ANSI|\n"
                                "~K|2\\6\\6\\6\\2\\6\\6\\2\\EUR\\|0|\n"
                                "~C|P01001|m2|Demolición tabique|12.50|050324|0|\n"
                                "~C|P01002|ud|Retirada escombros|80|050324|0|\n"
                                "~C|C01#||Demoliciones|347.50|050324|0|\n"
                                "~D|C01#|P01001\\1\\15\\P01002\\1\\2\\|\n"
                                "~C|C02#||Albañilería|0|050324|0|\n"
                                "~C|REFORMALOCAL##||Reforma local|347.50|050324|0|\n"
                                "~D|REFORMALOCAL##|C01#\\1\\1\\C02#\\1\\1\\|\n"));
        // Without a title the root code falls back to "PRES" and the summary stays empty. Without
        // chapters there is no ~D record, and the date 1 January 2030 is written as 010130.
        PresupuestoCapitulado vacio;
        vacio.fecha = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
        QCOMPARE(Bc3Exporter::exportar(vacio),
                 QStringLiteral("~V|Quexal|FIEBDC-3/2002|Quexal||ANSI|\n"
                                "~K|2\\6\\6\\6\\2\\6\\6\\2\\EUR\\|0|\n"
                                "~C|PRES##|||0|010130|0|\n"));
    }

    // The column "pieza" is there for the reader of the table and the test does not fetch it. The
    // writer's functions run while the rows are built, and the test itself just compares texts.
    void piezasDelEscritor_data() {
        QTest::addColumn<QString>("pieza");
        QTest::addColumn<QString>("obtenido");
        QTest::addColumn<QString>("esperado");
        // A price that needs cents gets two decimals, a whole one gets none, and one with more
        // digits keeps up to six. A quantity is not padded: 12.5 stays "12.5".
        QTest::newRow("12.5") << "precio" << Bc3Exporter::precio(12.5) << "12.50";
        QTest::newRow("12.0") << "precio" << Bc3Exporter::precio(12.0) << "12";
        QTest::newRow("0.333") << "precio" << Bc3Exporter::precio(0.333) << "0.333";
        QTest::newRow("-5") << "precio" << Bc3Exporter::precio(-5) << "-5";
        QTest::newRow("10.123456") << "precio" << Bc3Exporter::precio(10.123456) << "10.123456";
        QTest::newRow("1.0000005") << "precio" << Bc3Exporter::precio(1.0000005) << "1.000001";
        // The value rounds to zero at six decimals and must come out without a sign, not as "-0".
        QTest::newRow("-0.0000001") << "precio" << Bc3Exporter::precio(-0.0000001) << "0";
        QTest::newRow("cantidad 12.5") << "cantidad" << Bc3Exporter::cantidad(12.5) << "12.5";
        QTest::newRow("cantidad 2.125") << "cantidad" << Bc3Exporter::cantidad(2.125) << "2.125";
        QTest::newRow("cantidad medida")
            << "cantidad" << Bc3Exporter::cantidad(1.25 * 2.35 * 0.15) << "0.440625";
        // An amount is rounded to cents, unlike a price, which keeps its 0.333. The double nearest
        // to 1.005 lies slightly below it, so rounding the bare product by 100 would give 1.00
        // instead of 1.01.
        QTest::newRow("importe 0.333") << "importe" << Bc3Exporter::importe(0.333) << "0.33";
        QTest::newRow("importe 1.005") << "importe" << Bc3Exporter::importe(1.005) << "1.01";
        // The code keeps plain letters and digits: "ó" is dropped, not turned into "O". The cut
        // after twelve characters comes here just before the "N" that followed it.
        QTest::newRow("título acentuado")
            << "código" << Bc3Exporter::sanitizarCodigo("Rehabilitación fachada norte")
            << "REHABILITACI";
        QTest::newRow("Baño 2") << "código" << Bc3Exporter::sanitizarCodigo("Baño 2") << "BAO2";
        QTest::newRow("sin letras") << "código" << Bc3Exporter::sanitizarCodigo("¡¿ ?!") << "PRES";
        // The bar and the line breaks would end the field or the record, so they become spaces and
        // the ends are trimmed. The backslash stays in the text.
        QTest::newRow("barra y saltos")
            << "escapar" << Bc3Exporter::escapar(" A|B\nC\\D\r\n ") << "A B C\\D";
        QTest::newRow("peso") << "unidad" << Bc3Exporter::unidad("peso") << "kg";
        QTest::newRow("hora") << "unidad" << Bc3Exporter::unidad("hora") << "h";
        QTest::newRow("metro") << "unidad" << Bc3Exporter::unidad("m") << "m";
        QTest::newRow("unidad") << "unidad" << Bc3Exporter::unidad("unidad") << "ud";
        QTest::newRow("vacía") << "unidad" << Bc3Exporter::unidad("") << "ud";
        // A unit that is not one of the program's is written exactly as it came, capitals
        // included, so that a file from elsewhere gets its own unit back.
        QTest::newRow("de un archivo") << "unidad" << Bc3Exporter::unidad("Tm") << "Tm";
        QTest::newRow("otra") << "unidad" << Bc3Exporter::unidad("M2") << "M2";
    }
    void piezasDelEscritor() {
        QFETCH(QString, obtenido);
        QFETCH(QString, esperado);
        QCOMPARE(obtenido, esperado);
    }

    void codigosDeCapituloYPartida() {
        PresupuestoCapitulado p;
        p.titulo = "X";
        p.fecha = QDateTime(QDate(2024, 1, 1), QTime(12, 0));
        // A hundred chapters take the number from two digits to three. Index 9 is chapter C10 and
        // index 99 is C100, the two whose item codes are checked below.
        for (int i = 0; i < 100; ++i) p.capitulos.push_back(capitulo("c", {}));
        p.capitulos[9].partidas = {partida("a", "unidad", 1, 1), partida("b", "unidad", 1, 1),
                                   partida("c", "unidad", 1, 0)};
        p.capitulos[99].partidas = {partida("z", "m2", 1, 5)};
        const QString t = Bc3Exporter::exportar(p);
        QVERIFY(t.contains(u"~D|C10#|P10001\\1\\1\\P10002\\1\\1\\P10003\\1\\0\\|\n"));
        // The item is measured in m2 but has no lines, so it has 0 units and the file says 0,
        // although its quantity field holds 5.
        QVERIFY(t.contains(u"~D|C100#|P100001\\1\\0\\|\n"));
        QVERIFY(t.contains(u"~C|C09#||c|0|010124|0|\n"));
        // The writer ends its lines with LF alone; the reader accepts both kinds.
        QVERIFY(!t.contains(u'\r'));
        // Read back: quantity 0 comes back as 0, a measured item without lines as 0 × 1.
        const PresupuestoCapitulado r = Bc3Parser::parsear(t, QString());
        QCOMPARE(r.capitulos.size(), size_t(100));
        QCOMPARE(r.capitulos[9].partidas[2].cantidad, 0.0);
        QCOMPARE(r.capitulos[99].partidas[0].totalUnidades(), 0.0);
    }

    // A budget of 101 chapters whose tenth has 1,001 items: every item keeps a code of its
    // own (with a width per number, item 10.1001 and item 101.1 would share P101001), the
    // same budget gets the same codes again, and it reads back exact to the name and the
    // cent.
    void idaYVueltaConMilPartidas() {
        PresupuestoCapitulado p;
        p.titulo = "Urbanización";
        p.fecha = QDateTime(QDate(2024, 1, 1), QTime(12, 0));
        for (int c = 1; c <= 101; ++c) {
            std::vector<Partida> partidas;
            // Chapter 10 alone passes 999 items, which is enough to widen the item number of the
            // whole budget.
            const int n = c == 10 ? 1001 : 2;
            for (int i = 1; i <= n; ++i)
                partidas.push_back(
                    partida(QStringLiteral("Partida %1.%2").arg(c).arg(i).toStdString(), "unidad",
                            0.01 * ((c * 7 + i) % 9000 + 1), 0.5 + i % 3));
            p.capitulos.push_back(
                capitulo(QStringLiteral("Capítulo %1").arg(c).toStdString(), std::move(partidas)));
        }
        const QString texto = Bc3Exporter::exportar(p);
        QCOMPARE(Bc3Exporter::exportar(p), texto);
        // The item number takes four digits in all the chapters seen here: "10" and "1001" give
        // P101001, while "101" and "0001" give P1010001. In a smaller budget it takes three, as in
        // P10001.
        QVERIFY(texto.contains(u"~C|P101001|ud|Partida 10.1001|"));
        QVERIFY(texto.contains(u"~C|P1010001|ud|Partida 101.1|"));
        QVERIFY(texto.contains(u"~C|P010001|ud|Partida 1.1|"));
        const PresupuestoCapitulado r = Bc3Parser::parsear(texto, QString());
        QCOMPARE(r.capitulos.size(), p.capitulos.size());
        for (std::size_t c = 0; c < p.capitulos.size(); ++c) {
            const Capitulo &a = p.capitulos[c];
            const Capitulo &b = r.capitulos[c];
            QCOMPARE(b.titulo, a.titulo);
            QCOMPARE(b.partidas.size(), a.partidas.size());
            double centimos = 0;
            for (std::size_t i = 0; i < a.partidas.size(); ++i) {
                QCOMPARE(b.partidas[i].nombre, a.partidas[i].nombre);
                // QCOMPARE on doubles accepts a relative difference of about 1e-12, so this asks
                // for the same amount and not for the same bits.
                QCOMPARE(b.partidas[i].precioUnitario, a.partidas[i].precioUnitario);
                QCOMPARE(b.partidas[i].cantidad, a.partidas[i].cantidad);
                // The price is first made a whole number of cents and the quantities end in .5, so
                // the expected sum adds numbers that a double holds exactly. It does not gather
                // the small errors of a thousand products of decimals.
                centimos += std::round(a.partidas[i].precioUnitario * 100) * a.partidas[i].cantidad;
            }
            QCOMPARE(qx::redondear2(b.totalSinIva()), qx::redondear2(centimos / 100));
        }
    }

    // A budget written and read again is the same budget in all that travels.
    void idaYVuelta() {
        PresupuestoCapitulado p = ejemplo();
        p.titulo = "Ático «Ñandú» – fase 2";
        // The items cover the program's units, prices with more than two decimals (21.333, 8.7531,
        // 0.0375), measured items with one line and with two, and a negative price.
        p.capitulos.push_back(capitulo(
            "Instalación € y ‘comillas’",
            {partida("Cable 3×2,5 mm²", "peso", 3.75, 12.5),
             partida("Oficial", "hora", 21.333, 7.25), partida("Rodapié", "m", 8.7531, 12.345),
             partida("Tornillos", "unidad", 0.0375, 250),
             partida("Alicatado", "m2", 24.8, 1, {linea(4.25, 2.35)}),
             partida("Zanja", "m3", 45, 1, {linea(10, 0.4, 0.6), linea(2, 0.5, 0.5)}),
             partida("Descuento", "unidad", -100, 1)}));
        const QString texto = Bc3Exporter::exportar(p);
        PresupuestoCapitulado r = Bc3Parser::parsear(texto, QString());
        QCOMPARE(r.titulo, p.titulo);
        QCOMPARE(r.capitulos.size(), p.capitulos.size());
        for (std::size_t i = 0; i < p.capitulos.size(); ++i) {
            const Capitulo &a = p.capitulos[i];
            const Capitulo &b = r.capitulos[i];
            QCOMPARE(b.titulo, a.titulo);
            QCOMPARE(b.partidas.size(), a.partidas.size());
            for (std::size_t j = 0; j < a.partidas.size(); ++j) {
                QCOMPARE(b.partidas[j].nombre, a.partidas[j].nombre);
                QCOMPARE(b.partidas[j].unidadMedida, a.partidas[j].unidadMedida);
                QCOMPARE(b.partidas[j].precioUnitario, a.partidas[j].precioUnitario);
                // The total units are compared, not the lines, because the file carries one total
                // per item. "Zanja" goes out as 10 × 0.4 × 0.6 + 2 × 0.5 × 0.5 = 2.9 and comes
                // back as a single line.
                QCOMPARE(b.partidas[j].totalUnidades(), a.partidas[j].totalUnidades());
            }
            QCOMPARE(b.totalSinIva(), a.totalSinIva());
        }
        // "€", "–" and typographic quotes have their Windows-1252 bytes; "Ω" has none: the
        // text is refused whole.
        const auto todo = CodificacionBc3::codificar(texto);
        QVERIFY(todo.has_value());
        // The "a" after \xD1 is written \x61 because, as a plain letter, it would be read as one
        // more digit of the escape.
        QVERIFY(todo->contains("|\xC1tico \xAB\xD1\x61nd\xFA\xBB \x96 fase 2|"));
        QVERIFY(todo->contains("|Instalaci\xF3n \x80 y \x91"
                               "comillas\x92|"));
        p.titulo += " Ω";
        QVERIFY(!CodificacionBc3::codificar(Bc3Exporter::exportar(p)).has_value());
        p.titulo = "Ático «Ñandú»";
        // Takes away the chapter added above, and the new title has neither the dash nor the Ω, so
        // what is left can be encoded again.
        p.capitulos.pop_back();
        const auto bytes = CodificacionBc3::codificar(Bc3Exporter::exportar(p));
        QVERIFY(bytes.has_value());
        QVERIFY(bytes->contains("\xC1tico \xAB\xD1\x61nd\xFA\xBB"));
        // Reading the bytes and reading the text directly must agree, which leaves the code page
        // as the one difference between the two paths.
        QCOMPARE(resumen(Bc3Parser::parsear(CodificacionBc3::decodificar(*bytes), {})),
                 resumen(Bc3Parser::parsear(Bc3Exporter::exportar(p), {})));
    }

    // The same file in each code page reads the same.
    void paginasDeCodigos_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("titulo");
        // The header declares ANSI but the bytes are valid UTF-8 with accents: what the bytes show
        // counts for more than what the record says.
        QTest::newRow("UTF-8") << QByteArray("~V|X|FIEBDC-3/2002|X||ANSI|\n~C|R##||Cami\xC3\xB3n "
                                             "\xE2\x82\xAC \xC3\x91|0|\n")
                               << QStringLiteral("Camión € Ñ");
        // The mark at the start is taken off; left in place, it would come before the first "~".
        QTest::newRow("UTF-8 con BOM")
            << QByteArray("\xEF\xBB\xBF~C|R##||A\xC3\xB1o|0|\n") << QStringLiteral("Año");
        QTest::newRow("ANSI es Windows-1252")
            << QByteArray("~V|X|FIEBDC-3/2002|X||ANSI|\r\n~C|R##||Cami\xF3n \x80 \xD1 "
                          "\x93\x61\x94|0|\r\n")
            << QStringLiteral("Camión € Ñ “a”");
        QTest::newRow("sin ~V es Windows-1252")
            << QByteArray("~C|R##||Ca\xF1\x61 \x96 m\xB2|0|\n") << QStringLiteral("Caña – m²");
        // The byte D5 tells this page from 437, where it is a line-drawing character; A2 and A5
        // give "ó" and "Ñ" in both pages and could not.
        QTest::newRow("850") << QByteArray(
                                    "~V|X|FIEBDC-3/98|X||850|\n~C|R##||Cami\xA2n \xA5 \xD5|0|\n")
                             << QStringLiteral("Camión Ñ ı");
        // The blanks around the declared page are ignored. The byte 9E is the peseta sign in this
        // page and "×" in 850, so a mix-up of the two tables would show.
        QTest::newRow("437") << QByteArray(
                                    "~V|X|FIEBDC-3/98|X|| 437 |\n~C|R##||Cami\xA2n \xA5 \x9E|0|\n")
                             << QStringLiteral("Camión Ñ ₧");
        // The «ó» of the title split between the first MiB and the second.
        QTest::newRow("UTF-8 partido entre trozos")
            << trasUnMega("~C|R##||Cami\xC3\xB3n|0|\n", 12) << QStringLiteral("Camión");
        // Nothing in the first MiB shows the code page: the whole file is read in it.
        QTest::newRow("Windows-1252 pasado el primer mega")
            << trasUnMega("~C|R##||Cami\xF3n \x80|0|\n", 12) << QStringLiteral("Camión €");
    }
    void paginasDeCodigos() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, titulo);
        const PresupuestoCapitulado p =
            Bc3Parser::parsear(CodificacionBc3::decodificar(bytes), QString());
        QCOMPARE(QString::fromStdString(p.titulo), titulo);
    }

    // The tables agree with the C library's converters, byte by byte.
    void tablasComoIconv_data() {
        QTest::addColumn<CodificacionBc3::PaginaCodigos>("pagina");
        QTest::addColumn<QByteArray>("nombre");
        QTest::newRow("1252") << CodificacionBc3::PaginaCodigos::Windows1252
                              << QByteArray("CP1252");
        QTest::newRow("850") << CodificacionBc3::PaginaCodigos::Cp850 << QByteArray("CP850");
        QTest::newRow("437") << CodificacionBc3::PaginaCodigos::Cp437 << QByteArray("CP437");
    }
    void tablasComoIconv() {
        QFETCH(CodificacionBc3::PaginaCodigos, pagina);
        QFETCH(QByteArray, nombre);
        // The converter of the C library serves as an independent reference, so a wrong entry in
        // one of the program's tables is found without copying the table here.
        iconv_t cd = iconv_open("UTF-8", nombre.constData());
        if (cd == iconv_t(-1)) QSKIP("La biblioteca C no tiene esta página de códigos");
        int comparados = 0;
        // The first 128 bytes are skipped because they are plain ASCII in the three pages.
        for (int b = 0x80; b <= 0xFF; ++b) {
            char entrada[1] = {char(b)};
            char salida[8] = {};
            char *pe = entrada, *ps = salida;
            size_t ne = 1, ns = sizeof salida;
            // Puts the converter back in its initial state, so that a byte it rejected cannot
            // affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &pe, &ne, &ps, &ns) == size_t(-1)) continue;  // unassigned
            const QString esperado = QString::fromUtf8(salida, ps - salida);
            const QString leido =
                CodificacionBc3::decodificarPagina(QByteArray(1, char(b)), pagina);
            QVERIFY2(leido == esperado, qPrintable(QStringLiteral("byte %1").arg(b, 0, 16)));
            ++comparados;
        }
        iconv_close(cd);
        // Windows-1252 leaves 5 of these 128 bytes unassigned, hence 123. Without this minimum the
        // test would pass even if the converter had rejected them all.
        QVERIFY(comparados >= 123);
    }

    // A budget as construction-budgeting programs export it: records wrapped over several
    // lines (a decomposition one child a line, no line ending in "\\", a long text and a
    // concept cut in two), CR LF, accents and "€" in Windows-1252. Every chapter totals
    // its hand-made sum to the cent, and they add up to the root's price; a root priced
    // otherwise is told.
    void presupuestoEnVariasLineas_data() {
        QTest::addColumn<QByteArray>("precioRaiz");
        QTest::addColumn<QString>("aviso");
        // In the first row the root's price is the sum of the chapters, 376.26 + 445.93 + 933.02 =
        // 1755.21, and no notice is expected. In the second the root alone is off: each chapter
        // still matches its items, so the notice speaks of the total and names no chapter.
        QTest::newRow("cuadra") << QByteArray("1755.21") << QString();
        QTest::newRow("no cuadra") << QByteArray("1800")
                                   << QStringLiteral("Los capítulos del archivo suman 1.755,21 €, "
                                                     "pero el archivo da 1.800,00 € como total del "
                                                     "presupuesto: revisa las partidas.");
    }
    void presupuestoEnVariasLineas() {
        QFETCH(QByteArray, precioRaiz);
        QFETCH(QString, aviso);
        // The lines break even before the bar that follows a code, as in "~D|01#" and then "|E01".
        // The two backslashes after a child's code leave its factor empty, which counts as 1, so
        // "E01\\\\18.25" is 18.25 units. The final 0x1A belongs to no record.
        const QByteArray bytes =
            "~V|SOFT S.A.|FIEBDC-3/2004|Presupuestos 5.1||ANSI|\r\n"
            "~K|\\2\\2\\3\\2\\2\\2\\2\\EUR\\|0|\r\n"
            "~C|OBRA##||Reforma de cocina y ba\xf1o|" +
            precioRaiz +
            "|150324|0|\r\n"
            "~D|OBRA##\r\n|01#\\\\1\r\n\\02#\\\\1\r\n\\03#\\\\1\r\n\\|\r\n"
            "~C|01#||Demoliciones|376.26|150324|0|\r\n"
            "~D|01#\r\n|E01\\\\18.25\r\n\\E02\\\\2.75\r\n\\E03\\\\1\r\n\\|\r\n"
            "~C|E01|m2|Demolici\xf3n de alicatado|12.35|150324|0|\r\n"
            "~T|E01|Demolici\xf3n de alicatado con medios manuales, \r\nincluso retirada a "
            "contenedor (\x80/m\xb2).|\r\n"
            "~C|E02|m3|Retirada de escombros\r\n|38.5|150324|0|\r\n"
            "~C|E03|ud|Desmontaje de fregadero|45|150324|0|\r\n"
            "~C|02#||Fontaner\xed"
            "a|445.93|150324|0|\r\n"
            "~D|02#\r\n|F01\\\\14.5\r\n\\F02\\\\2\r\n\\F03\\\\6.5\r\n\\|\r\n"
            "~C|F01|m|Tuber\xed"
            "a multicapa \xd8 20|8.75|150324|0|\r\n"
            "~C|F02|ud|Grifo monomando|86.4|150324|0|\r\n"
            "~C|F03|h|Oficial fontanero|22.5|150324|0|\r\n"
            "~C|03#||Alicatados y solados|933.02|150324|0|\r\n"
            "~D|03#\r\n|S01\\\\22.4\r\n\\S02\\\\9.6\r\n\\S03\\\\125\r\n\\|\r\n"
            "~C|S01|m2|Alicatado cer\xe1mico 20\xd7"
            "20|24.8|150324|0|\r\n"
            "~C|S02|m2|Solado de gres porcel\xe1nico|31.25|150324|0|\r\n"
            "~C|S03|kg|Adhesivo cementoso C2|0.62|150324|0|\r\n\x1a";
        const ImportacionBc3::Lectura l = ImportacionBc3::leer(bytes, QStringLiteral("cocina.bc3"));
        const PresupuestoCapitulado &p = l.presupuesto;
        QCOMPARE(l.aviso, aviso);
        // The m2 and m3 items get one line holding the file's quantity, while the ones in units,
        // hours, metres and kilos keep it as a plain quantity.
        QCOMPARE(resumen(p),
                 QStringLiteral("Reforma de cocina y baño{"
                                "Demoliciones[Demolición de alicatado/m2/12.35/1=18.25x1x-,;"
                                "Retirada de escombros/m3/38.5/1=2.75x1x1,;"
                                "Desmontaje de fregadero/unidad/45/1]"
                                "Fontanería[Tubería multicapa Ø 20/m/8.75/14.5;"
                                "Grifo monomando/unidad/86.4/2;Oficial fontanero/hora/22.5/6.5]"
                                "Alicatados y solados[Alicatado cerámico 20×20/m2/24.8/1=22.4x1x-,;"
                                "Solado de gres porcelánico/m2/31.25/1=9.6x1x-,;"
                                "Adhesivo cementoso C2/peso/0.62/125]}"));
        // The break inside the long text is removed without adding a space; the blank in
        // "manuales, incluso" was already at the end of the first line.
        QCOMPARE(p.capitulos[0].partidas[0].descripcion,
                 std::string("Demolición de alicatado con medios manuales, incluso retirada a "
                             "contenedor (€/m²)."));
        // The chapter totals, summed here by hand: 12.35 × 18.25 + 38.5 × 2.75 + 45;
        // 8.75 × 14.5 + 86.4 × 2 + 22.5 × 6.5; 24.8 × 22.4 + 31.25 × 9.6 + 0.62 × 125.
        const double capitulos[] = {225.3875 + 105.875 + 45, 126.875 + 172.8 + 146.25,
                                    555.52 + 300 + 77.5};
        const double aMano[] = {376.26, 445.93, 933.02};
        for (int i = 0; i < 3; ++i) {
            // Checks the figures of the test itself before they are used against the program:
            // 126.875 + 172.8 + 146.25 is 445.925, which rounds to 445.93.
            QCOMPARE(qx::redondear2(capitulos[i]), aMano[i]);
            QCOMPARE(qx::redondear2(p.capitulos[size_t(i)].totalSinIva()), aMano[i]);
        }
        // The unrounded chapters add up to 1755.2075, which rounds to the same cent as the sum of
        // the rounded ones.
        QCOMPARE(qx::redondear2(p.totalSinIva()), 1755.21);
    }

    // A picked file as the list imports it: the name without ".bc3" titles a root without
    // summary; the file's code page read; an empty file refused before anything is stored.
    void importacion_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<QString>("esperado");
        // The root has no summary, so the file name is its title. The extension is removed
        // although it is in capitals; another extension, as in the next row, stays in the title.
        QTest::newRow("raíz sin resumen")
            << QByteArray("~C|OBRA##||||\r\n~D|OBRA##|C1#\\1\\1\\|\r\n~C|C1#||Ba\xf1o|0|\r\n")
            << QStringLiteral("Obra.BC3") << QStringLiteral("Obra{Baño[]}");
        QTest::newRow("otra extensión se queda")
            << QByteArray("~C|OBRA##||||\n~D|OBRA##|C1#\\1\\1\\|\n~C|C1#||A|0|\n")
            << QStringLiteral("x.txt") << QStringLiteral("x.txt{A[]}");
        QTest::newRow("vacío") << QByteArray() << QStringLiteral("a.bc3") << QString();
        // The parser alone accepts a root without chapters and gives an empty budget, as the last
        // rows of lectura show. The import refuses it, so such a file leaves no empty budget
        // behind.
        QTest::newRow("sin capítulos")
            << QByteArray("~V|X|FIEBDC-3/2002|X||ANSI|\n~C|OBRA##||Obra|0|\n")
            << QStringLiteral("a.bc3") << QString();
    }
    void importacion() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, archivo);
        QFETCH(QString, esperado);
        // An empty expected summary marks the rows that must be refused. It cannot be confused
        // with a reading, because any summary has at least its braces.
        if (esperado.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, ImportacionBc3::leer(bytes, archivo));
            return;
        }
        const PresupuestoCapitulado p = ImportacionBc3::leer(bytes, archivo).presupuesto;
        QCOMPARE(resumen(p), esperado);
        QCOMPARE(p.estado, std::string("borrador"));
        QVERIFY(!p.clienteNombre && !p.notas);
    }
    // A file as budgeting programs write it: every number as the file gives it (factor
    // × yield, tonnes as tonnes), and written back every name has the bytes it came
    // with, in the code page the written ~V declares.
    void archivoDeOtroProgramaIdaYVuelta() {
        const QByteArray archivo = unir(lineasObra());
        const ImportacionBc3::Lectura l = ImportacionBc3::leer(archivo, QStringLiteral("o.bc3"));
        // The first chapter adds up to 225.3875 + 110.4 = 335.7875 and states 335.79. The
        // comparison is made to the cent, so there is nothing to tell.
        QCOMPARE(l.aviso, QString());
        const PresupuestoCapitulado &p = l.presupuesto;
        QCOMPARE(resumen(p),
                 QStringLiteral("Reforma – fase 2 «Peñalver»{"
                                "Demoliciones – planta baja[Demolición de tabique – ladrillo "
                                "hueco/m2/12.35/1=18.25x1x-,;Peón “especialista”/hora/18.4/6]"
                                "Residuos[Canon de vertido – mixtos/t/30/5;"
                                "Gestión de residuos €/obra/pa/150/1]}"));
        // 12.35 × 18.25 + 18.4 × 2 × 3, and 30 × 5 + 150, summed here by hand.
        QCOMPARE(qx::redondear2(p.capitulos[0].totalSinIva()), 335.79);
        QCOMPARE(p.capitulos[1].totalSinIva(), 300.0);
        QCOMPARE(qx::redondear2(p.totalSinIva()), 635.79);

        // Written as the editor writes it.
        const TransliteracionBc3::Resultado escrito =
            TransliteracionBc3::codificar(Bc3Exporter::exportar(p));
        // The result holds either the bytes or the reason for not having them, and that reason is
        // printed if the check fails.
        QVERIFY2(escrito.bytes, qPrintable(escrito.error()));
        QVERIFY(escrito.bytes->startsWith("~V|Quexal|FIEBDC-3/2002|Quexal||ANSI|\n"));
        // Names are compared as bytes, not as decoded text, so a dash or a quote replaced by a
        // similar plain character would be noticed.
        QCOMPARE(resumenes(*escrito.bytes), resumenes(archivo));
        QVERIFY(escrito.bytes->contains("|t|Canon de vertido \x96 mixtos|30|"));
        QVERIFY(escrito.bytes->contains("|pa|Gesti\xF3n de residuos \x80/obra|150|"));
        // The unit is the one part that changes: "H." was read as "hora" and is written "h". The
        // price 18.4 is the same number with two decimals.
        QVERIFY(escrito.bytes->contains("|h|Pe\xF3n \x93"
                                        "especialista\x94|18.40|"));
        const PresupuestoCapitulado otra =
            ImportacionBc3::leer(*escrito.bytes, QStringLiteral("x.bc3")).presupuesto;
        QCOMPARE(resumen(otra), resumen(p));
    }

    // A chapter whose stated price is not its items' sum keeps its items as they come,
    // is written back with them, and the user is told; an item amount rounded to cents
    // by the program that wrote the file is no difference.
    void precioDeCapituloDistinto_data() {
        QTest::addColumn<QByteArray>("capitulos");
        QTest::addColumn<QByteArray>("precioRaiz");
        QTest::addColumn<QString>("aviso");
        // One item of 2.40 in a chapter that states 2.90. With the root at 2.90 both levels are
        // off; with 2.40 the root agrees with the items and just the chapter is told.
        const QByteArray pintura = "~C|C1#||Pintura|2.90|\r\n~D|C1#|A\\1\\1\\|\r\n";
        QTest::newRow("0,50 € por encima")
            << pintura << QByteArray("2.90")
            << QStringLiteral("Los capítulos del archivo suman 2,40 €, pero el archivo da 2,90 € "
                              "como total del presupuesto: revisa las partidas. El capítulo "
                              "«Pintura» vale 2,90 € en el archivo, pero sus partidas suman "
                              "2,40 €. Las partidas se han guardado como vienen: revísalas.");
        QTest::newRow("solo el capítulo")
            << pintura << QByteArray("2.40")
            << QStringLiteral("El capítulo «Pintura» vale 2,90 € en el archivo, pero sus "
                              "partidas suman 2,40 €. Las partidas se han guardado como vienen: "
                              "revísalas.");
        // Four chapters of 2.40 make the 9.60 of the root, so the total brings no notice. The
        // first three chapters are named and the fourth is merely counted, which keeps the notice
        // short.
        QTest::newRow("cuatro capítulos")
            << pintura + "~C|C2#||B|1|\r\n~D|C2#|A\\1\\1\\|\r\n~C|C3#||C|1|\r\n~D|C3#|A\\1\\1\\|"
                         "\r\n~C|C4#||D|1|\r\n~D|C4#|A\\1\\1\\|\r\n"
            << QByteArray("9.60")
            << QStringLiteral("El capítulo «Pintura» vale 2,90 € en el archivo, pero sus "
                              "partidas suman 2,40 €. El capítulo «B» vale 1,00 € en el archivo, "
                              "pero sus partidas suman 2,40 €. El capítulo «C» vale 1,00 € en el "
                              "archivo, pero sus partidas suman 2,40 €. Tampoco cuadra otro "
                              "capítulo. Las partidas se han guardado como vienen: revísalas.");
        // Three items of 0.333 add up to 0.999, or 1.00 when rounded at the end, while a program
        // that rounds each amount to 0.33 states 0.99. The cent of difference comes from rounding,
        // so nothing is told.
        QTest::newRow("importes redondeados a céntimos")
            << QByteArray("~C|C1#||Pintura|0.99|\r\n~D|C1#|B\\1\\1\\B\\1\\1\\B\\1\\1\\|\r\n")
            << QByteArray("0.99") << QString();
    }
    void precioDeCapituloDistinto() {
        QFETCH(QByteArray, capitulos);
        QFETCH(QByteArray, precioRaiz);
        QFETCH(QString, aviso);
        // The root's children are made by counting the decompositions of the row: two of them give
        // "C1#\\1\\1\\C2#\\1\\1\\". A row must therefore number its chapters from C1# and give
        // each one a ~D record.
        QByteArray hijos;
        for (int i = 1; i <= capitulos.count("~D|"); ++i)
            hijos += "C" + QByteArray::number(i) + "#\\1\\1\\";
        const QByteArray archivo = "~V|X|FIEBDC-3/2016|X||ANSI|\r\n~C|R##||Obra|" + precioRaiz +
                                   "|\r\n~D|R##|" + hijos + "|\r\n" + capitulos +
                                   "~C|A|ud|Pintura lisa|2.40|\r\n~C|B|ud|Tercio|0.333|\r\n";
        const ImportacionBc3::Lectura l = ImportacionBc3::leer(archivo, QStringLiteral("o.bc3"));
        QCOMPARE(l.aviso, aviso);
        // The prices of the items stay as the file gives them, whatever the chapter or the root
        // states.
        for (const Capitulo &c : l.presupuesto.capitulos)
            for (const Partida &it : c.partidas)
                QCOMPARE(it.precioUnitario, it.nombre == "Tercio" ? 0.333 : 2.40);
        const QString escrito = Bc3Exporter::exportar(l.presupuesto);
        // The chapter's stated price is not kept in the budget: it is written back with the sum of
        // its items, so the file written agrees with itself.
        QVERIFY(!escrito.contains(QStringLiteral("2.90")));
    }

    // A file that is not whole, or holds a text or an amount no store keeps, is refused
    // with the record and line where it fails, and nothing of it is read.
    void archivoRechazado_data() {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QString>("error");
        const QList<QByteArray> lineas = lineasObra();
        const QByteArray entero = unir(lineas);
        const QString cortado = QStringLiteral("El archivo BC3 se corta a mitad del registro %1: "
                                               "está incompleto. No se ha importado nada.");
        // Fourteen bytes from the start of the record end exactly after "Peón", so the summary is
        // cut before its bar and no line break follows.
        QTest::newRow("cortado en un nombre")
            << entero.left(entero.indexOf("~C|E02") + 14)
            << cortado.arg(QStringLiteral("«~C|E02» de la línea 9"));
        // This row and the next depend on the length of the sample: a longer or shorter record in
        // lineasObra may move the cut to another record and change the expected line.
        QTest::newRow("cortado al 5 %")
            << entero.left(entero.size() * 5 / 100)
            << cortado.arg(QStringLiteral("«~V|SOFT S.A.» de la línea 1"));
        QTest::newRow("cortado al 20 %")
            << entero.left(entero.size() * 20 / 100)
            << cortado.arg(QStringLiteral("«~C|OBRA##» de la línea 3"));
        // The five bytes removed are "|0|" and the CR LF, so the record still has its name and
        // price and lacks just its end.
        QTest::newRow("cortado en el último registro")
            << entero.left(entero.size() - 5)
            << cortado.arg(QStringLiteral("«~C|R02» de la línea 13"));
        QList<QByteArray> abierto = lineas;
        abierto[6].chop(1);
        QTest::newRow("registro sin cerrar")
            << unir(abierto)
            << QStringLiteral("El registro «~C|E01» de la línea 7 no se cierra con «|»: el "
                              "archivo BC3 está dañado. No se ha importado nada.");
        QList<QByteArray> nulo = lineas;
        // The length is given because a QByteArray made from a plain literal would end at the NUL.
        // It must be counted again if the text changes.
        nulo[7] = QByteArray("~T|E01|Demolici\xF3n con medios\0 manuales.|", 40);
        QTest::newRow("texto con NUL")
            << unir(nulo)
            << QStringLiteral("El registro «~T|E01» de la línea 8 tiene un carácter nulo, que "
                              "no se puede guardar: el archivo BC3 está dañado. No se ha "
                              "importado nada.");
        QList<QByteArray> nuloUtf8 = lineas;
        nuloUtf8[4] = QByteArray("~C|01#||Demoliciones\0|0|", 25);
        // Latin-1 gives a character to each byte, so the conversion yields valid UTF-8 with the
        // NUL still inside. The file is then read by the UTF-8 path, which has to find it as well.
        QTest::newRow("nombre con NUL en UTF-8")
            << QString::fromLatin1(unir(nuloUtf8)).toUtf8()
            << QStringLiteral("El registro «~C|01#» de la línea 5 tiene un carácter nulo, que "
                              "no se puede guardar: el archivo BC3 está dañado. No se ha "
                              "importado nada.");
        // 1,000 chapters, each the same one with its 1,000 items, from a file of 12 KB.
        QTest::newRow("un capítulo repetido 1.000 veces")
            << "~C|R##||Obra|0|\r\n~D|R##|" + QByteArray("C#\\1\\1\\").repeated(1000) +
                   "|\r\n~C|C#||Cap|0|\r\n~D|C#|" + QByteArray("A\\1\\1\\").repeated(1000) +
                   "|\r\n~C|A|ud|Uno|1|\r\n"
            << QStringLiteral("El archivo BC3 da más de 100.000 partidas (capítulos o partidas "
                              "repetidos muchas veces), más de las que admite un presupuesto. No "
                              "se ha importado nada.");
        // An amount that overflows a double, named by the record it comes from.
        const QByteArray cabeza = "~V|X|FIEBDC-3/2016|X||ANSI|\r\n~C|R##||Obra|0|\r\n"
                                  "~D|R##|C#\\1\\1\\|\r\n~C|C#||Cap|0|\r\n";
        QTest::newRow("factor × rendimiento")
            << cabeza + "~D|C#|A\\1e200\\1e200\\|\r\n~C|A|ud|Uno|1|\r\n"
            << QStringLiteral("En el registro «~D|C#» de la línea 5, la cantidad de «A» (factor "
                              "× rendimiento) no es un número finito: el archivo BC3 está "
                              "dañado. No se ha importado nada.");
        QTest::newRow("precio × cantidad")
            << cabeza + "~D|C#|B\\1\\2\\A\\1\\1e300\\|\r\n~C|B|ud|Dos|2|\r\n"
                        "~C|A|ud|Uno|1e300|\r\n"
            << QStringLiteral("El importe de la partida «~C|A» de la línea 7 (precio × "
                              "cantidad) no es un número finito: el archivo BC3 está dañado. No "
                              "se ha importado nada.");
        // Each amount of 1e308 fits in a double and their sum does not, so the check on single
        // items passes and the one on the chapter has to stop it.
        QTest::newRow("suma del capítulo")
            << cabeza + "~D|C#|A\\1\\1\\A\\1\\1\\|\r\n~C|A|ud|Uno|1e308|\r\n"
            << QStringLiteral("La suma de las partidas del capítulo «~C|C#» de la línea 4 no es "
                              "un número finito: el archivo BC3 está dañado. No se ha importado "
                              "nada.");
    }
    void archivoRechazado() {
        QFETCH(QByteArray, archivo);
        QFETCH(QString, error);
        // A file that is read gives an empty text here, which differs from each expected message,
        // so an acceptance by mistake fails too.
        QCOMPARE(rechazo(archivo), error);
    }

    // Each bound counts what the reading would build, however small the file: a chapter
    // listed over and over, one concept listed over and over, too many chapters, too many
    // concepts, a long text copied into many items. Small bounds keep the files small
    // here; the bounds of a real reading are the same code with larger numbers.
    void limites_data() {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QString>("error");
        const QByteArray raiz = "~C|R##||Obra|0|\r\n";
        // Nine listings of six items make 54 items, over the 50, although neither number passes
        // its own bound. The product is what has to be counted.
        QTest::newRow("un capítulo repetido")
            << raiz + "~D|R##|" + QByteArray("C#\\1\\1\\").repeated(9) +
                   "|\r\n~C|C#||Cap|0|\r\n~D|C#|" + QByteArray("A\\1\\1\\").repeated(6) +
                   "|\r\n~C|A|ud|Uno|1|\r\n"
            << QStringLiteral("El archivo BC3 da más de 50 partidas (capítulos o partidas "
                              "repetidos muchas veces), más de las que admite un presupuesto. "
                              "No se ha importado nada.");
        // Here a single record lists 51 children. The message names that record and its line,
        // unlike the row above, where no single record is too long.
        QTest::newRow("un concepto repetido")
            << raiz + "~D|R##|C#\\1\\1\\|\r\n~C|C#||Cap|0|\r\n~D|C#|" +
                   QByteArray("A\\1\\1\\").repeated(51) + "|\r\n~C|A|ud|Uno|1|\r\n"
            << QStringLiteral("El registro «~D|C#» de la línea 4 da más de 50 conceptos, más "
                              "de los que admite un presupuesto. No se ha importado nada.");
        QByteArray capitulos = raiz + "~D|R##|";
        // Twenty-one children, one over the bound. They have no concept or decomposition of their
        // own and count as chapters all the same.
        for (int i = 0; i < 21; ++i) capitulos += "C" + QByteArray::number(i) + "#\\1\\1\\";
        QTest::newRow("demasiados capítulos")
            << capitulos + "|\r\n"
            << QStringLiteral("El archivo BC3 da más de 20 capítulos (o un capítulo repetido "
                              "muchas veces), más de los que admite un presupuesto. No se ha "
                              "importado nada.");
        QByteArray conceptos = raiz + "~D|R##|C#\\1\\1\\|\r\n~C|C#||Cap|0|\r\n";
        // The thirty concepts added here come on top of the root and the chapter, so the file has
        // 32. They are counted although no decomposition lists them.
        for (int i = 0; i < 30; ++i) conceptos += "~C|A" + QByteArray::number(i) + "|ud|x|1|\r\n";
        QTest::newRow("demasiados conceptos")
            << conceptos
            << QStringLiteral("El archivo BC3 tiene más de 30 conceptos, más de los que admite "
                              "un presupuesto. No se ha importado nada.");
        // The text of 300 KiB appears once in the file but goes into four items, 1,200 KiB in
        // total, which is more than the 1,024 allowed. Four chapters with one item each stay
        // within the other bounds.
        QTest::newRow("un texto largo en un capítulo repetido")
            << raiz + "~D|R##|" + QByteArray("C#\\1\\1\\").repeated(4) +
                   "|\r\n~C|C#||Cap|0|\r\n~D|C#|A\\1\\1\\|\r\n~C|A|ud|Uno|1|\r\n~T|A|" +
                   QByteArray(300 * 1024, 'x') + "|\r\n"
            << QStringLiteral("Las partidas del archivo BC3 llevan entre todas más de 1 millones "
                              "de caracteres de texto (un texto largo repetido en muchas "
                              "partidas), más de lo que admite un presupuesto. No se ha "
                              "importado nada.");
        // The same total of 1,200 KiB, reached with 40 items of one chapter and a text of 30 KiB.
        // Forty is below the 50 items, so the text is what stops it.
        QTest::newRow("un texto copiado en muchas partidas")
            << raiz + "~D|R##|C#\\1\\1\\|\r\n~C|C#||Cap|0|\r\n~D|C#|" +
                   QByteArray("A\\1\\1\\").repeated(40) + "|\r\n~C|A|ud|Uno|1|\r\n~T|A|" +
                   QByteArray(30 * 1024, 'x') + "|\r\n"
            << QStringLiteral("Las partidas del archivo BC3 llevan entre todas más de 1 millones "
                              "de caracteres de texto (un texto largo repetido en muchas "
                              "partidas), más de lo que admite un presupuesto. No se ha "
                              "importado nada.");
    }
    void limites() {
        QFETCH(QByteArray, archivo);
        QFETCH(QString, error);
        Bc3Parser::Limites limites;
        limites.partidas = 50;
        limites.capitulos = 20;
        limites.conceptos = 30;
        limites.caracteres = 1024 * 1024;
        QCOMPARE(rechazo(archivo, limites), error);
        // The same file within the bounds reads.
        Bc3Parser::Limites holgados;
        // A hundred is above the largest count of the table, 54 items, and 2 MiB is above its
        // largest text, 1,200 KiB. Reading the file now shows that the bound refused it and not
        // some other defect.
        holgados.partidas = holgados.capitulos = holgados.conceptos = 100;
        holgados.caracteres = 2 * 1024 * 1024;
        QVERIFY(!ImportacionBc3::leer(archivo, QStringLiteral("o.bc3"), {}, holgados)
                     .presupuesto.capitulos.empty());
    }

    // A long text shared by many items: each item carries it while all of them together
    // stay within the stated size; past it the file is refused at once, before the
    // copies fill the memory (a 100 KB text under 20,000 items would be 2 GB).
    void textoCompartido_data() {
        QTest::addColumn<int>("caracteres");
        QTest::addColumn<int>("partidas");
        QTest::addColumn<bool>("admitido");
        // About 2 million characters in total, below the 16 million of a real reading, against
        // about 2,000 million in the second row. Both files are small themselves, because the text
        // is written once.
        QTest::newRow("1 KB en 2.000 partidas") << 1024 << 2000 << true;
        QTest::newRow("100 KB en 20.000 partidas") << 100 * 1024 << 20000 << false;
    }
    void textoCompartido() {
        QFETCH(int, caracteres);
        QFETCH(int, partidas);
        QFETCH(bool, admitido);
        const QByteArray archivo = "~V|X|FIEBDC-3/2016|X||ANSI|\r\n~C|R##||Obra|0|\r\n"
                                   "~D|R##|C#\\1\\1\\|\r\n~C|C#||Cap|0|\r\n~D|C#|" +
                                   QByteArray("A\\1\\1\\").repeated(partidas) +
                                   "|\r\n~C|A|ud|Mortero|1.5|\r\n~T|A|" +
                                   QByteArray(caracteres, 'x') + "|\r\n";
        // Taken after the file has been built, so the difference counts the reading and not the
        // preparation of the test.
        const long antes = memoriaMaxima();
        QString error;
        // Declared outside the try block so that the budget can be examined after it; it stays
        // empty when the file is refused.
        std::optional<ImportacionBc3::Lectura> l;
        try {
            l = ImportacionBc3::leer(archivo, QStringLiteral("o.bc3"));
        } catch (const std::runtime_error &e) {
            error = QString::fromUtf8(e.what());
        }
        // Well below the copies: at most 256 MiB more than before reading.
        QVERIFY2(memoriaMaxima() - antes < 256 * 1024,
                 qPrintable(QString::number(memoriaMaxima() - antes)));
        if (!admitido) {
            QCOMPARE(error, QStringLiteral("Las partidas del archivo BC3 llevan entre todas más "
                                           "de 16 millones de caracteres de texto (un texto "
                                           "largo repetido en muchas partidas), más de lo que "
                                           "admite un presupuesto. No se ha importado nada."));
            return;
        }
        // Stops here with the text of the refusal if the file was not read, before the result is
        // used below.
        QVERIFY2(l, qPrintable(error));
        const std::vector<Partida> &lista = l->presupuesto.capitulos.at(0).partidas;
        QCOMPARE(int(lista.size()), partidas);
        for (const Partida &it : lista)
            QCOMPARE(it.descripcion, std::string(size_t(caracteres), 'x'));
        // Each item is one unit at 1.5, so 2,000 of them make 3,000: sharing a long text does not
        // lose or merge any of them.
        QCOMPARE(qx::redondear2(l->presupuesto.totalSinIva()), 1.5 * partidas);
    }
};

// Reading and writing budgets needs no window system, so the tests run with a core application
// alone.
QTEST_GUILESS_MAIN(TestBc3)
#include "test_bc3.moc"
