#include "core/backend/sqlite/sqlite_storage.h"

#include "core/backend/backend_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>

namespace qx::sqlite {

namespace {

[[noreturn]] void rutaNoValida() { throw BackendError("400", "Ruta de archivo no válida"); }

bool segmentoValido(const QString &s) {
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) return false;
    for (const QChar c : s) {
        // Control characters (NUL among them), the other separator, and ':' (drive letters,
        // alternate data streams on Windows).
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\') ||
            c == QLatin1Char(':'))
            return false;
    }
    return true;
}

// True when `ruta` (canonical) is `base` (canonical) or lies inside it.
bool dentroDe(const QString &ruta, const QString &base) {
    return !base.isEmpty() && (ruta == base || ruta.startsWith(base + QLatin1Char('/')));
}

// The canonical form of the deepest existing folder on the way to `ruta`.
QString ancestroCanonico(QString ruta) {
    for (;;) {
        QFileInfo i(ruta);
        if (i.exists()) return i.canonicalFilePath();
        const QString padre = i.path();
        if (padre == ruta) return {};
        ruta = padre;
    }
}

}  // namespace

SqliteStorage::SqliteStorage(std::string carpetaDatos) : carpeta_(std::move(carpetaDatos)) {}

std::string SqliteStorage::subir(const std::string &bucket, const std::string &ruta,
                                 const QByteArray &datos, const std::string &, bool upsert) {
    const QString archivo = resolver(bucket, ruta, true);
    if (QFileInfo::exists(archivo) && !upsert)
        throw BackendError("409", "The resource already exists");
    QSaveFile f(archivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(datos) != datos.size() || !f.commit())
        throw BackendError("500",
                           "No se pudo guardar el archivo: " + f.errorString().toStdString());
    return ruta;
}

void SqliteStorage::borrar(const std::string &bucket, const std::string &ruta) {
    const QString archivo = resolver(bucket, ruta, false);
    const QFileInfo info(archivo);
    if (!info.exists() && !info.isSymLink()) return;
    if (info.isDir() || !QFile::remove(archivo))
        throw BackendError("500", "No se pudo borrar el archivo");
}

std::string SqliteStorage::urlPublica(const std::string &bucket, const std::string &ruta) const {
    return QUrl::fromLocalFile(resolver(bucket, ruta, false)).toString().toStdString();
}

std::string SqliteStorage::archivo(const std::string &bucket, const std::string &ruta) const {
    return resolver(bucket, ruta, false).toStdString();
}

QString SqliteStorage::resolver(const std::string &bucket, const std::string &ruta,
                                bool crearCarpetas) const {
    if (carpeta_.empty())
        throw BackendError("500", "No hay carpeta de datos para guardar archivos");
    static const QRegularExpression nombreBucket(QStringLiteral("^[a-z0-9_-]+$"));
    const QString b = QString::fromStdString(bucket);
    if (!nombreBucket.match(b).hasMatch()) rutaNoValida();
    if (ruta.find('\0') != std::string::npos) rutaNoValida();
    const QString r = QString::fromUtf8(ruta.data(), static_cast<qsizetype>(ruta.size()));
    if (r.toUtf8() != QByteArray::fromStdString(ruta)) rutaNoValida();  // not UTF-8
    // Checked as text first: nothing is created for a path that is refused.
    const QStringList segmentos = r.split(QLatin1Char('/'));
    for (const auto &s : segmentos)
        if (!segmentoValido(s)) rutaNoValida();

    const QString raiz =
        QDir(QString::fromStdString(carpeta_)).absoluteFilePath(QStringLiteral("storage/") + b);
    const QString archivo = raiz + QLatin1Char('/') + r;
    const QString carpetaArchivo = QFileInfo(archivo).path();

    // Then on disk, after links are followed: the file must stay inside its bucket. The
    // deepest folder that exists is checked before any folder is made, so a link inside
    // the bucket never gets folders made where it points; and everything again after.
    auto comprobarEnDisco = [&] {
        const QString raizCanonica = QFileInfo(raiz).canonicalFilePath();
        if (raizCanonica.isEmpty()) return;  // nothing stored yet: the text check suffices
        const QFileInfo info(archivo);
        const QString destino =
            info.exists() ? info.canonicalFilePath() : ancestroCanonico(carpetaArchivo);
        if (!dentroDe(destino, raizCanonica) || (info.exists() && destino == raizCanonica))
            rutaNoValida();
    };
    comprobarEnDisco();
    if (crearCarpetas) {
        if (!QDir().mkpath(carpetaArchivo))
            throw BackendError("500", "No se pudo crear la carpeta del archivo");
        comprobarEnDisco();
    }
    return archivo;
}

}  // namespace qx::sqlite
