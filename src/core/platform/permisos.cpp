/*
 * Restricts folders and files to their owner; the two functions that return a bool also create
 * what is missing. On Unix the mode is read first and changed only when it differs, while
 * elsewhere Qt's permission call is used.
 */
#include "core/platform/permisos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qx {

namespace {

constexpr QFileDevice::Permissions kArchivo = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kCarpeta = kArchivo | QFileDevice::ExeOwner;

}  // namespace

bool asegurarCarpetaPrivada(const QString &ruta) {
    if (ruta.isEmpty()) return false;
    if (!QFileInfo(ruta).isDir() && !QDir().mkpath(ruta)) return false;
#ifdef Q_OS_UNIX
    const QByteArray nativa = QFile::encodeName(ruta);
    struct stat st {};
    if (::stat(nativa.constData(), &st) != 0) return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(nativa.constData(), 0700) != 0) return false;
    return true;
#else
    return QFile::setPermissions(ruta, kCarpeta);
#endif
}

bool asegurarArchivoPrivado(const QString &ruta) {
    if (ruta.isEmpty()) return false;
#ifdef Q_OS_UNIX
    const QByteArray nativa = QFile::encodeName(ruta);
    // No O_TRUNC, so an existing file keeps its contents. The 0600 applies only on creation, hence
    // the check below, which works on the descriptor and so concerns the very file opened.
    const int fd = ::open(nativa.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && (st.st_mode & 0777) != 0600) ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
#else
    // Opening with WriteOnly empties a file, so only a missing one is opened.
    if (!QFileInfo::exists(ruta)) {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly)) return false;
    }
    return QFile::setPermissions(ruta, kArchivo);
#endif
}

void restringirArchivoExistente(const QString &ruta) {
    if (QFileInfo::exists(ruta)) asegurarArchivoPrivado(ruta);
}

}  // namespace qx
