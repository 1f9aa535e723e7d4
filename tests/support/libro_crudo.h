#pragma once
// A workbook of one sheet made of its raw parts, as any program could write it: the
// sheet's XML (its <sheetData> and what follows it, such as <mergeCells>) and, if given,
// the styles part and the shared strings (the <si> elements). For workbooks no writer
// library makes: hostile ones too.

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace qxtest {

inline QByteArray libroCrudo(const QByteArray &hoja, const QByteArray &estilos = {},
                             const QByteArray &compartidas = {}) {
    QByteArray zipBytes;
    QBuffer buffer(&zipBytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate)) qFatal("zip");
    auto parte = [&zip](const QString &nombre, const QByteArray &datos) {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(nombre))) qFatal("zip parte");
        f.write(datos);
        f.close();
    };
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    parte(QStringLiteral("xl/workbook.xml"),
          "<workbook " + ns + "><sheets><sheet name=\"Hoja\" sheetId=\"1\"/></sheets></workbook>");
    parte(QStringLiteral("xl/worksheets/sheet1.xml"),
          "<worksheet " + ns + ">" + hoja + "</worksheet>");
    if (!estilos.isEmpty())
        parte(QStringLiteral("xl/styles.xml"),
              "<styleSheet " + ns + ">" + estilos + "</styleSheet>");
    if (!compartidas.isEmpty())
        parte(QStringLiteral("xl/sharedStrings.xml"), "<sst " + ns + ">" + compartidas + "</sst>");
    zip.close();
    return zipBytes;
}

}  // namespace qxtest
