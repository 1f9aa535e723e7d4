#include "core/platform/fuentes.h"

#include "core/util/categorias_log.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QResource>
#include <QSet>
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

// The families each bundled file gave once registered (empty when it failed), and the
// families whose folder has been gone through.
struct FuentesRegistradas {
    QHash<QString, QStringList> porArchivo;
    QSet<QString> familias;
};

FuentesRegistradas &registradas() {
    static FuentesRegistradas r;
    return r;
}

// The font files in one folder of the resources, in name order (the resource tree's own
// order is not stable). They are listed without a name filter, which would be compiled
// into a regular expression: the suffix is checked here.
QStringList archivosDeCarpeta(const QString &carpeta) {
    QStringList archivos;
    for (const QString &nombre : QDir(carpeta).entryList(QDir::Files, QDir::Name))
        if (nombre.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive))
            archivos << carpeta + nombre;
    return archivos;
}

// Registers one file, the first time only; its families (empty when it failed).
QStringList registrarArchivo(const QString &archivo) {
    QHash<QString, QStringList> &hechos = registradas().porArchivo;
    const auto hecho = hechos.constFind(archivo);
    if (hecho != hechos.cend()) return *hecho;
    const QByteArray datos = datosFuenteIncorporada(archivo);
    const int id = datos.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(datos);
    if (id < 0) qCWarning(lcPlataforma, "No se pudo cargar la fuente %s", qPrintable(archivo));
    const QStringList familias =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    hechos.insert(archivo, familias);
    return familias;
}

}  // namespace

QStringList registrarFuentes() {
    // Fonts are registered on the UI thread; the function-local static makes the files be
    // gone through once (the ones already registered by family are not added again).
    // Folder by folder in name order, each folder's files in name order: the files come
    // in the order of their paths.
    static const QStringList registradasTodas = [] {
        QStringList familiasVistas;
        const QString raiz = QStringLiteral(":/fonts/");
        for (const QString &carpeta :
             QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            for (const QString &archivo : archivosDeCarpeta(raiz + carpeta + u'/'))
                for (const QString &f : registrarArchivo(archivo))
                    if (!familiasVistas.contains(f)) familiasVistas << f;
        return familiasVistas;
    }();
    return registradasTodas;
}

void registrarFamilia(const QString &familia) {
    // Every font asked for comes through here: once a family is in, nothing to do.
    QSet<QString> &hechas = registradas().familias;
    if (hechas.contains(familia)) return;
    // Each family's files lie in its own folder: the family's name in lower case, with
    // hyphens for spaces ("Space Grotesk" → :/fonts/space-grotesk/).
    const QString carpeta = QStringLiteral(":/fonts/%1/")
                                .arg(familia.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    const QStringList archivos = archivosDeCarpeta(carpeta);
    for (const QString &archivo : archivos) registrarArchivo(archivo);
    // Not a family of its own folder: all of them, as before any screen asks.
    if (archivos.isEmpty()) registrarFuentes();
    hechas.insert(familia);
}

std::future<void> leerFuentesDelSistemaAntes() {
    // The font database is safe to use from any thread; listing its families fills it.
    return std::async(std::launch::async, [] { (void)QFontDatabase::families(); });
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
