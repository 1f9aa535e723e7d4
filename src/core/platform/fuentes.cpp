#include "core/platform/fuentes.h"

#include "core/util/categorias_log.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QHash>
#include <QResource>
#include <QtMath>

namespace qx {

namespace {

// The bytes of a font compiled into the program. Stored uncompressed (see
// cmake/QuexalResources.cmake), they are handed over in place, without a copy: the
// program's image holds them for as long as it runs, and only the pages the font engine
// reads are ever loaded. A compressed one is unpacked.
QByteArray datosFuenteIncorporada(const QString &ruta) {
    const QResource recurso(ruta);
    if (!recurso.isValid()) return {};
    if (recurso.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(recurso.data()),
                                       static_cast<qsizetype>(recurso.size()));
    return recurso.uncompressedData();
}

// The bundled font files, in a stable order whatever the resource tree gives, each with
// the families it gave once registered.
struct ArchivosFuentes {
    QStringList archivos;
    QHash<QString, QStringList> familias;
};

ArchivosFuentes &archivosFuentes() {
    static ArchivosFuentes a = [] {
        ArchivosFuentes out;
        QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) out.archivos << it.next();
        out.archivos.sort();
        return out;
    }();
    return a;
}

// Registers one file, the first time only; its families (empty when it failed).
QStringList registrarArchivo(const QString &archivo) {
    ArchivosFuentes &a = archivosFuentes();
    const auto hecho = a.familias.constFind(archivo);
    if (hecho != a.familias.cend()) return *hecho;
    const QByteArray datos = datosFuenteIncorporada(archivo);
    const int id = datos.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(datos);
    if (id < 0) qCWarning(lcPlataforma, "No se pudo cargar la fuente %s", qPrintable(archivo));
    const QStringList familias =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    a.familias.insert(archivo, familias);
    return familias;
}

}  // namespace

QStringList registrarFuentes() {
    // Fonts are registered on the UI thread; the function-local static makes the files be
    // gone through once (the ones already registered by family are not added again).
    static const QStringList registradas = [] {
        QStringList familiasVistas;
        for (const QString &archivo : archivosFuentes().archivos)
            for (const QString &f : registrarArchivo(archivo))
                if (!familiasVistas.contains(f)) familiasVistas << f;
        return familiasVistas;
    }();
    return registradas;
}

void registrarFamilia(const QString &familia) {
    // Each family's files lie in its own folder: the family's name in lower case, with
    // hyphens for spaces ("Space Grotesk" → :/fonts/space-grotesk/).
    const QString carpeta = QStringLiteral(":/fonts/%1/")
                                .arg(familia.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    bool alguno = false;
    for (const QString &archivo : archivosFuentes().archivos) {
        if (!archivo.startsWith(carpeta)) continue;
        registrarArchivo(archivo);
        alguno = true;
    }
    // Not a family of its own folder: all of them, as before any screen asks.
    if (!alguno) registrarFuentes();
}

QFont fuente(const QString &familia, qreal px, int peso, qreal espaciado) {
    registrarFamilia(familia);
    QFont f(familia);
    f.setPixelSize(qMax(1, qRound(px)));
    f.setWeight(static_cast<QFont::Weight>(peso));
    if (!qFuzzyIsNull(espaciado)) f.setLetterSpacing(QFont::AbsoluteSpacing, espaciado);
    return f;
}

}  // namespace qx
