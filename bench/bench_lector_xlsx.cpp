// Reading a large workbook as the importer reads it (the first sheet, then the template's
// rows, on the reading thread): how long it takes on the clock and in processor time, the
// most memory the process held, and what it ended in (the rows read and the rows refused,
// or the refusal's text). Two workbooks, made here in a temporary folder, each read in a
// process of its own (the memory peak is the process's):
//   celdas  the clients template with exactly 2,000,000 cells (200,000 rows × 10 columns),
//           its texts shared as spreadsheets write them, its phone numbers and postcodes
//           as numbers: read whole
//   ceros   1,999,000 numbers under a format of 255 zeros: refused for the characters it
//           would keep
// Goal: each one within 3 s. quexal_bench_lector_xlsx [celdas|ceros|archivo.xlsx]

#include "shared/importacion/lector_xlsx.h"
#include "shared/importacion/lectores_importacion.h"
#include "soporte_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstdio>

namespace {

// The five constants and builders below make the smallest package that can be followed from its
// root: _rels/.rels leads to xl/workbook.xml, whose own relationships lead to the sheet, the
// styles and the shared texts. Content types are given by extension alone, so a part's role comes
// from the relationship that points to it.
constexpr const char *kTipos =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/></Types>)";
constexpr const char *kRelaciones =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
// The sheet's r:id must match an Id in kRelacionesLibro; that is the one link between the sheet's
// name and its rows.
constexpr const char *kLibro =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Clientes" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// Targets are relative to xl/, so "worksheets/sheet1.xml" means the part escribirLibro writes as
// xl/worksheets/sheet1.xml. Rename one and the other must follow.
constexpr const char *kRelacionesLibro =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

// Gives two cell styles whatever the format: 0 is the general one, and 1, which a cell picks with
// s="1", carries `formato`, or is general too when that is empty. The format goes into an XML
// attribute unescaped, so it must hold no quotes, ampersands or angle brackets.
QByteArray estilos(const QByteArray &formato) {
    QByteArray numFmts, id = "0";
    if (!formato.isEmpty()) {
        numFmts = R"(<numFmts count="1"><numFmt numFmtId="164" formatCode=")" + formato +
                  R"("/></numFmts>)";
        // Ids below 164 are reserved for the built-in formats, so a custom one starts here.
        id = "164";
    }
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
           numFmts +
           R"(<fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId=")" +
           id + R"("/></cellXfs></styleSheet>)";
}

void escribirParte(QuaZip &zip, const QString &nombre, const QByteArray &datos) {
    QuaZipFile f(&zip);
    // A failed open or a short write ends the process, so no half-made workbook is ever measured.
    if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(nombre)) || f.write(datos) != datos.size())
        std::abort();
    // The zip takes one open entry at a time, so each part is closed before the next begins.
    f.close();
}

// A workbook of one sheet: its shared texts and its <sheetData> rows as given.
void escribirLibro(const QString &ruta, const QByteArray &compartidas, int numCompartidas,
                   const QByteArray &filas, const QByteArray &formato) {
    QuaZip zip(ruta);
    if (!zip.open(QuaZip::mdCreate)) std::abort();
    escribirParte(zip, QStringLiteral("[Content_Types].xml"), kTipos);
    escribirParte(zip, QStringLiteral("_rels/.rels"), kRelaciones);
    escribirParte(zip, QStringLiteral("xl/workbook.xml"), kLibro);
    escribirParte(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), kRelacionesLibro);
    escribirParte(zip, QStringLiteral("xl/styles.xml"), estilos(formato));
    // Shared cells in `filas` point into `compartidas` by position, so their indexes must run from
    // 0 to numCompartidas - 1.
    const QByteArray n = QByteArray::number(numCompartidas);
    escribirParte(zip, QStringLiteral("xl/sharedStrings.xml"),
                  R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")" +
                      n + R"(" uniqueCount=")" + n + R"(">)" + compartidas + "</sst>");
    escribirParte(zip, QStringLiteral("xl/worksheets/sheet1.xml"),
                  R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
                      filas + "</sheetData></worksheet>");
    zip.close();
}

// The clients template, 200,000 rows of 10 columns: the headers, the notes and example
// rows, then one client a row.
void libroCeldas(const QString &ruta) {
    const char *const cabeceras[] = {"NOMBRE / RAZÓN SOCIAL",
                                     "NOMBRE COMERCIAL",
                                     "NIF/CIF",
                                     "EMAIL",
                                     "TELÉFONO",
                                     "TELÉFONO 2",
                                     "DIRECCIÓN",
                                     "CÓDIGO POSTAL",
                                     "POBLACIÓN",
                                     "PROVINCIA"};
    // `n` is both the next free index and, at the end, the number of shared texts. The headers
    // take 0 to 9, "-" takes 10 and the three cities 11 to 13.
    QByteArray compartidas, filas;
    int n = 0;
    // Stores the text and returns the cell that points to it. Both happen in one call, so index
    // and position agree even if the compiler evaluates the calls of a row's long sum in another
    // order. The text is not escaped, so it must be free of XML's special characters.
    const auto compartida = [&](const QByteArray &t) {
        compartidas += "<si><t>" + t + "</t></si>";
        return "<c t=\"s\"><v>" + QByteArray::number(n++) + "</v></c>";
    };
    const auto numero = [](qint64 v) { return "<c><v>" + QByteArray::number(v) + "</v></c>"; };
    filas += "<row>";
    for (const char *c : cabeceras) filas += compartida(c);
    filas += "</row>";
    // Stored once and repeated as a cell: the 20 cells of these two rows share one index, as the
    // city cells further down share three.
    const QByteArray guion = compartida("-");
    for (int r = 0; r < 2; ++r) filas += "<row>" + guion.repeated(10) + "</row>";
    const QByteArray ciudades[] = {compartida("Madrid"), compartida("Sevilla"),
                                   compartida("Valencia")};
    // Starts at 3 because the header and the two "-" rows are already there: 199,997 clients make
    // 200,000 rows. Each adds five texts of its own, so the table ends with 5 × 199,997 + 14 =
    // 999,999 entries.
    for (int r = 3; r < 200000; ++r) {
        const QByteArray i = QByteArray::number(r);
        filas += "<row>" + compartida("Cliente " + i + " S.L.") + compartida("Cli " + i) +
                 compartida("B" + i.rightJustified(8, '0')) + compartida("c" + i + "@ejemplo.es") +
                 numero(600000000 + r) + numero(700000000 + r) + compartida("Calle " + i + ", 3A") +
                 numero(28000 + r % 1000) + ciudades[r % 3] + ciudades[r % 3] + "</row>";
    }
    escribirLibro(ruta, compartidas, n, filas, {});
}

// 19,990 rows of 100 numbers, every one under a format of 255 zeros.
void libroCeros(const QString &ruta) {
    QByteArray filas;
    // 19,990 × 100 gives 1,999,000 cells, just under the other workbook's count. Each value has
    // one to three digits in the file but 255 once formatted, some 510 million characters in all.
    for (int r = 0; r < 19990; ++r) {
        filas += "<row>";
        for (int c = 0; c < 100; ++c)
            filas += "<c s=\"1\"><v>" + QByteArray::number((r * 100 + c) % 997) + "</v></c>";
        filas += "</row>";
    }
    escribirLibro(ruta, {}, 0, filas, QByteArray(255, '0'));
}

// Any name other than the two cases is taken as the path of an existing workbook. Returns 2 if the
// file can't be opened; the temporary folder goes when the function returns.
int unCaso(const QString &caso) {
    QTemporaryDir dir;
    QString ruta = dir.filePath(QStringLiteral("libro.xlsx"));
    if (caso == u"celdas")
        libroCeldas(ruta);
    else if (caso == u"ceros")
        libroCeros(ruta);
    else
        ruta = caso;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QByteArray bytes = f.readAll();
    // Read after the workbook is built and loaded, as the peak never falls: it shows how much of
    // the final figure was reached before the reader began.
    const long antes = qxbench::memoriaMaximaMiB();
    const double cpuAntes = qxbench::segundosDeCpu();
    QElapsedTimer reloj;
    reloj.start();
    QString resultado;
    // Both steps sit inside the try, so a refusal from either becomes the printed result, and the
    // case still ends with 0.
    try {
        const qx::HojaXlsx hoja = qx::leerPrimeraHoja(bytes);
        const qx::ResultadoParseado r =
            qx::leerPlantilla(qx::TipoImportacion::clientes, hoja, qx::nuevoUuid(),
                              QDateTime::currentDateTime(), {21, 10, 4, 0});
        resultado = QStringLiteral("leído: %1 filas, %2 con errores")
                        .arg(r.numFilas())
                        .arg(r.errores.size());
    } catch (const std::exception &e) {
        resultado = QStringLiteral("rechazado: ") + QString::fromUtf8(e.what());
    }
    // Taken outside the try, so a refusal is timed like a full read, and releasing the sheet
    // counts too.
    const double segundos = reloj.elapsed() / 1000.0;
    const double cpu = qxbench::segundosDeCpu() - cpuAntes;
    std::printf("libro «%s» (%.1f MB): %.2f s (%.2f s de CPU), %ld MiB de memoria máxima (%ld "
                "antes) — objetivo 3 s: %s\n  %s\n",
                qPrintable(caso), bytes.size() / 1e6, segundos, cpu, qxbench::memoriaMaximaMiB(),
                antes, segundos <= 3 ? "✓ cumple" : "✗ no cumple", qPrintable(resultado.left(300)));
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    qxbench::comoElPrograma();
    if (argc > 1) return unCaso(QString::fromLocal8Bit(argv[1]));
    // One child after another, so they don't compete for the machine. The first failure, including
    // a child that can't start, stops the run with 1.
    for (const char *caso : {"celdas", "ceros"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(caso)});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) return 1;
    }
    return 0;
}
