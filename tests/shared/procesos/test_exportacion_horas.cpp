// The hours workbook, opened as a spreadsheet program would: one sheet "Fichajes", the
// header row and one row per period in local time, hours as number cells; and the file
// it is written to: new each time, readable by its owner only.

#include "core/util/fechas.h"
#include "shared/procesos/exportacion_horas.h"
#include "support/soporte.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QXmlStreamReader>

#include <zlib.h>

#include <ctime>
#include <map>

using namespace qx;

namespace {

// One member of a zip archive, found through the central directory and inflated with
// zlib (QuaZip cannot share a process with the workbook writer: both carry minizip).
quint32 le(const QByteArray &b, qsizetype i, int n) {
    // Reads n bytes, at most four, lowest first: 2E 01 gives (0x01 << 8) | 0x2E = 302. The cast to
    // quint8 matters, because a signed char from 0x80 up would fill the higher bits with ones.
    quint32 v = 0;
    for (int k = n - 1; k >= 0; --k) v = (v << 8) | quint8(b.at(i + k));
    return v;
}

QByteArray entrada(const QByteArray &zip, const QString &nombre) {
    // The end record closes the archive, so it is searched from the back; it holds the number of
    // entries and where the central directory starts.
    const qsizetype fin = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (fin < 0) return {};
    qsizetype p = le(zip, fin + 16, 4);
    const int total = int(le(zip, fin + 10, 2));
    for (int i = 0; i < total; ++i) {
        const int metodo = int(le(zip, p + 10, 2));
        const quint32 comprimido = le(zip, p + 20, 4), tam = le(zip, p + 24, 4);
        const int n = int(le(zip, p + 28, 2)), extra = int(le(zip, p + 30, 2)),
                  coment = int(le(zip, p + 32, 2));
        const quint32 local = le(zip, p + 42, 4);
        const QString este = QString::fromUtf8(zip.mid(p + 46, n));
        // Moves to the next entry before the name is compared, so that continue can go straight
        // on. For "xl/workbook.xml" with no extra field or comment the step is 46 + 15 = 61 bytes.
        p += 46 + n + extra + coment;
        if (este != nombre) continue;
        // The local header has name and extra lengths of its own, and its extra field can differ
        // from the central one, so they are read again here. The sizes come from the central
        // directory, as a writer that streams may leave them at zero in the local header.
        const qsizetype datos = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        const QByteArray crudo = zip.mid(datos, comprimido);
        if (metodo == 0) return crudo;
        // The buffer has exactly the size declared, which lets a single inflate call with Z_FINISH
        // reach the end. Any result other than Z_STREAM_END gives an empty array.
        QByteArray out(qsizetype(tam), Qt::Uninitialized);
        z_stream z{};
        // Negative window bits ask for raw deflate data, which is how zip stores it, without the
        // zlib header and checksum.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(crudo.constData()));
        z.avail_in = uInt(crudo.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        const int r = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        return r == Z_STREAM_END ? out : QByteArray();
    }
    // An unknown name gives empty bytes; the XML loops in leer then end at once and the cells are
    // simply not there.
    return {};
}

// The workbook's first sheet as "A1" → (type, text), shared strings resolved.
struct Hoja {
    QStringList nombres;
    // A cell without a value element gets no entry, so looking for its reference tells an empty
    // cell from a filled one.
    std::map<QString, std::pair<QString, QString>> celdas;
};

Hoja leer(const QByteArray &xlsx) {
    Hoja h;
    const QByteArray &zip = xlsx;
    QXmlStreamReader libro(entrada(zip, QStringLiteral("xl/workbook.xml")));
    while (!libro.atEnd())
        if (libro.readNext() == QXmlStreamReader::StartElement && libro.name() == u"sheet")
            h.nombres << libro.attributes().value(QStringLiteral("name")).toString();
    QStringList compartidas;
    QXmlStreamReader ss(entrada(zip, QStringLiteral("xl/sharedStrings.xml")));
    // One entry per t element, so the indexes used by the cells hold only while each shared string
    // is a single run of text.
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == u"t")
            compartidas << ss.readElementText();
    QXmlStreamReader hoja(entrada(zip, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, tipo;
    while (!hoja.atEnd()) {
        if (hoja.readNext() != QXmlStreamReader::StartElement) continue;
        if (hoja.name() == u"c") {
            // Kept from the cell element until its value element, which comes later in the stream.
            ref = hoja.attributes().value(QStringLiteral("r")).toString();
            tipo = hoja.attributes().value(QStringLiteral("t")).toString();
        } else if (hoja.name() == u"v") {
            const QString v = hoja.readElementText();
            // Type "s" means that the value is an index into the shared strings; an index out of
            // range gives an empty text. Other types are reported as numbers.
            h.celdas[ref] = tipo == u"s"
                                ? std::pair(QStringLiteral("texto"), compartidas.value(v.toInt()))
                                : std::pair(QStringLiteral("numero"), v);
        }
    }
    return h;
}

// A null pointer becomes a JSON null, which stands for a period without that time.
Fichaje periodo(const char *nombre, const char *e, const char *s) {
    Json fila = {{"empleado_nombre", nombre}};
    fila["entrada"] = e ? Json(e) : Json();
    fila["salida"] = s ? Json(s) : Json();
    return Fichaje::fromRow(fila);
}

}  // namespace

class TestExportacionHoras : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void celdas() {
        const std::vector<Fichaje> filas{
            periodo("Ana Gil", "2025-06-10T07:30:00Z", "2025-06-10T15:00:00Z"),
            periodo("Luis", "2025-06-10T06:00:00Z", nullptr),
            periodo("Luis", nullptr, "2025-06-09T15:00:00Z"),
            periodo("Eva", "2025-01-14T21:00:00Z", "2025-01-15T05:05:00Z"),
        };
        // 10:15 in Madrid. The open period began at 06:00 UTC, so its hours up to now are 2 h 15
        // min = 2.25.
        const QDateTime ahora = *leerFechaIso("2025-06-10T08:15:00Z");
        const Hoja h = leer(libroHorasXlsx(filas, ahora));
        QCOMPARE(h.nombres, QStringList{QStringLiteral("Fichajes")});
        // Row 1 holds the headers, so the first period is on row 2 and the fourth on row 5. Its
        // 485 minutes are 8.083 hours, written as 8.08.
        const std::vector<std::tuple<const char *, const char *, const char *>> esperado{
            {"A1", "texto", "Empleado"},
            {"B1", "texto", "Fecha"},
            {"C1", "texto", "Entrada"},
            {"D1", "texto", "Salida"},
            {"E1", "texto", "Horas"},
            {"F1", "texto", "Estado"},
            // 07:30 UTC is 09:30 in Madrid in summer; 450 minutes are 7.5 hours.
            {"A2", "texto", "Ana Gil"},
            {"B2", "texto", "10/06/2025"},
            {"C2", "texto", "09:30"},
            {"D2", "texto", "17:00"},
            {"E2", "numero", "7.5"},
            {"F2", "texto", "Completado"},
            {"C3", "texto", "08:00"},
            {"D3", "texto", "En curso"},
            {"E3", "numero", "2.25"},
            {"F3", "texto", "En curso"},
            {"F4", "texto", "Entrada no válida"},
            // Across midnight in winter: the entry's day, 8 h 5 min.
            {"B5", "texto", "14/01/2025"},
            {"C5", "texto", "22:00"},
            {"D5", "texto", "06:05"},
            {"E5", "numero", "8.08"},
        };
        for (const auto &[ref, tipo, valor] : esperado) {
            const auto it = h.celdas.find(QString::fromLatin1(ref));
            // Looked up with find, so a cell that is absent fails with its reference instead of
            // being compared as an empty text.
            QVERIFY2(it != h.celdas.end(), ref);
            QCOMPARE(it->second.first, QString::fromLatin1(tipo));
            QCOMPARE(it->second.second, QString::fromUtf8(valor));
        }
        // The invalid row has no date, entry time or hours.
        QVERIFY(!h.celdas.count(QStringLiteral("B4")));
        // F4 was found above, so the row itself exists and only these cells are empty.
        QVERIFY(!h.celdas.count(QStringLiteral("E4")));
    }

    void archivoPropioYUnico() {
        const QString carpeta = qxtest::carpetaTemporal();
        // 07:05 UTC is 09:05 in Madrid in June, the local time expected in the file names below.
        const QDateTime ahora = *leerFechaIso("2025-06-10T07:05:00Z");
        const QByteArray bytes = libroHorasXlsx({}, ahora);
        const QString a = guardarLibroHoras(bytes, ahora, carpeta);
        // Same bytes, same moment and same folder: only the part of the name after the time can
        // tell the two files apart.
        const QString b = guardarLibroHoras(bytes, ahora, carpeta);
        QVERIFY(a != b);
        for (const QString &ruta : {a, b}) {
            const QFileInfo info(ruta);
            QCOMPARE(info.absolutePath(), QFileInfo(carpeta).absoluteFilePath());
            QVERIFY2(info.fileName().startsWith(QStringLiteral("fichajes_20250610_0905_")),
                     qPrintable(info.fileName()));
            QVERIFY(info.fileName().endsWith(QStringLiteral(".xlsx")));
            // Only the bits of the group and of others are looked at, and none may be set; the
            // owner's are left out of the comparison.
            QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                           QFile::WriteOther),
                     QFile::Permissions());
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Both files are read after both were written, so the second cannot have replaced the
            // first.
            QCOMPARE(f.readAll(), bytes);
        }
        // A missing folder is made; one that cannot be (a file stands in its way) is an error.
        const QString nueva =
            guardarLibroHoras(bytes, ahora, carpeta + QStringLiteral("/nueva/sub"));
        QVERIFY(QFileInfo::exists(nueva));
        // A plain file with the name of the parent folder: no directory can be made under it.
        QFile estorbo(carpeta + QStringLiteral("/estorbo"));
        QVERIFY(estorbo.open(QIODevice::WriteOnly));
        estorbo.close();
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            guardarLibroHoras(bytes, ahora, carpeta + QStringLiteral("/estorbo/sub")));
    }
};

int main(int argc, char **argv) {
    // Set before any date is converted, since the cells and file names expected are in Madrid
    // time; tzset makes the C library take the new value. This is why the test has its own main.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCoreApplication app(argc, argv);
    TestExportacionHoras t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_exportacion_horas.moc"
