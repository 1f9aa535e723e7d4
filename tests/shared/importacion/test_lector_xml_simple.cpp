// The fast XML reader of a workbook's large parts against QXmlStreamReader, on damaged
// copies of the XML spreadsheets write: whatever it reads to the end without an error,
// QXmlStreamReader reads too, with the same elements, attributes and texts. What it does
// not read goes to QXmlStreamReader, so a document it accepted wrongly would be the only
// way for a workbook to read differently. A fixed seed, so a failure repeats.

#include "shared/importacion/lector_xml_simple.h"

#include <QTest>
#include <QXmlStreamReader>

#include <random>

using namespace qx;

namespace {

// The elements, the attributes the workbook reader asks for and the texts of a document,
// one line each, the texts between two elements joined; «ERROR» closes an unread one.
template <typename Lector, typename Atributo> QStringList recorrido(Lector &x, Atributo atributo) {
    QStringList r;
    QString texto;
    const auto soltarTexto = [&] {
        if (!texto.isEmpty()) r << QStringLiteral("T:") + texto;
        texto.clear();
    };
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (x.hasError()) break;
        if (t == QXmlStreamReader::StartElement) {
            soltarTexto();
            QString linea = QStringLiteral("<") + x.name().toString();
            for (const char16_t *nombre : {u"r", u"t", u"s", u"ref", u"space"})
                linea += QLatin1Char(' ') + atributo(x, QStringView(nombre));
            r << linea;
        } else if (t == QXmlStreamReader::EndElement) {
            soltarTexto();
            r << QStringLiteral("/") + x.name().toString();
        } else if (t == QXmlStreamReader::Characters) {
            texto += x.text();
        }
    }
    soltarTexto();
    if (x.hasError()) r << QStringLiteral("ERROR");
    return r;
}

QStringList comoLoLeeQt(const QByteArray &xml) {
    QXmlStreamReader x(xml);
    return recorrido(x, [](const QXmlStreamReader &l, QStringView nombre) {
        for (const QXmlStreamAttribute &a : l.attributes())
            if (a.name() == nombre) return a.value().toString();
        return QString();
    });
}

QStringList comoLoLeeElSimple(const QByteArray &xml) {
    LectorXmlSimple x(xml);
    return recorrido(x, [](const LectorXmlSimple &l, QStringView nombre) {
        return l.valorAtributo(nombre).toString();
    });
}

const QByteArray kHoja =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:x14ac="urn:x14ac"><dimension ref="A1:C3"/><sheetData><row r="1" x14ac:dyDescent="0.25"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>12.5</v></c><c r="C1" t="inlineStr"><is><t xml:space="preserve"> a &amp; b &#233;&#x1F600; </t></is></c></row><row r='2'><c r = "A2" t='e'><v>#N/A</v></c><c r="B2"><f>SUM(B1:B1)</f><v>12.5</v></c></row><row r="3"><c r="A3" t="str"><v>Año ñ € &lt;&gt;&quot;&apos;</v></c></row></sheetData><mergeCells count="1"><mergeCell ref="A1:A2"/></mergeCells></worksheet>)";
const QByteArray kCompartidas =
    R"(<?xml version="1.0" encoding="UTF-8"?><x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3"><x:si><x:t>Cliente</x:t></x:si><x:si><x:r><x:rPr><x:b/></x:rPr><x:t xml:space="preserve">Hola </x:t></x:r><x:r><x:t>mundo</x:t></x:r></x:si><x:si><x:t/></x:si></x:sst>)";

QByteArray danar(QByteArray b, std::mt19937_64 &g) {
    const auto entre = [&g](qsizetype a, qsizetype z) {
        return std::uniform_int_distribution<qsizetype>(a, z)(g);
    };
    // What breaks XML most often: its own marks, as well as any byte.
    static const QByteArray marcas("<>&;\"'=/:#x![]?- \t\n\r\x01\xC3\xA9\xFF\x80");
    const int cambios = int(entre(1, 4));
    for (int i = 0; i < cambios && !b.isEmpty(); ++i) {
        const qsizetype p = entre(0, b.size() - 1);
        const char c =
            entre(0, 3) == 0 ? char(entre(0, 255)) : marcas.at(entre(0, marcas.size() - 1));
        switch (entre(0, 5)) {
        case 0:
            b[p] = c;
            break;
        case 1:
            b.insert(p, c);
            break;
        case 2:
            b.remove(p, entre(1, 8));
            break;
        case 3:
            b.insert(p, b.mid(entre(0, b.size() - 1), entre(1, 24)));  // a piece repeated
            break;
        case 4:
            b.truncate(p);  // cut short
            break;
        default:
            b.append(b.mid(entre(0, b.size() - 1), entre(1, 24)));  // after the root
        }
    }
    return b;
}

}  // namespace

class PruebaLectorXmlSimple : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The documents as written read the same in both readers.
    void enterosComoQt() {
        for (const QByteArray &xml : {kHoja, kCompartidas}) {
            const QStringList simple = comoLoLeeElSimple(xml);
            QVERIFY(!simple.contains(QStringLiteral("ERROR")));
            QCOMPARE(simple, comoLoLeeQt(xml));
        }
    }

    // Damaged: read to the end by the fast reader only when QXmlStreamReader reads it
    // the same.
    void danadosComoQt() {
        std::mt19937_64 g(0x71E6A5D0ULL);
        int leidos = 0;
        for (int i = 0; i < 30000; ++i) {
            const QByteArray xml = danar(i % 2 ? kHoja : kCompartidas, g);
            const QStringList simple = comoLoLeeElSimple(xml);
            if (simple.contains(QStringLiteral("ERROR"))) continue;
            ++leidos;
            const QStringList qt = comoLoLeeQt(xml);
            if (simple != qt)
                QFAIL(
                    qPrintable(QStringLiteral("leído distinto:\n%1\nsimple: %2\nQt:     %3")
                                   .arg(QString::fromUtf8(xml), simple.join(u'|'), qt.join(u'|'))));
        }
        QVERIFY2(leidos > 1000, qPrintable(QString::number(leidos)));
    }
};

QTEST_GUILESS_MAIN(PruebaLectorXmlSimple)
#include "test_lector_xml_simple.moc"
