/*
 * Supplies the logo image for a printout from a single storage, either a remote one over https or
 * a local folder, and answers with a null image when it can't be had. A request looks first in the
 * decoded images kept in memory, then among recent failures, and only then is its address checked
 * against the storage, read, decoded and remembered. The cache map, its usage list and the byte
 * total describe the same images, so they must change together.
 */
#include "shared/printing/fuente_logos.h"

#include "core/platform/red.h"
#include "core/util/texto.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace qx {

// Both parameters are held by the coroutine, but `logos` is a bare pointer: the store must outlive
// the returned task.
QCoro::Task<QImage> obtenerLogo(FuenteLogos *logos, std::optional<std::string> direccion) {
    if (!logos || !conTexto(direccion)) co_return QImage();
    try {
        // Awaited inside the try, so that an exception raised after a suspension also ends as a
        // null image.
        co_return co_await logos->obtener(q(*direccion));
    } catch (...) {
        co_return QImage();
    }
}

QImage decodificarImagen(const QByteArray &datos) {
    QBuffer buffer;
    buffer.setData(datos);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    lector.setDecideFormatFromContent(true);
    lector.setAllocationLimit(64);  // megabytes of decoded pixels
    static const QList<QByteArray> admitidos{"png", "jpeg", "jpg", "gif", "bmp", "webp"};
    // The format comes from the bytes, not from a file name. Unrecognised data gives an empty
    // format, which the list rejects before any pixel is decoded.
    if (!admitidos.contains(lector.format().toLower())) return {};
    QImage img = lector.read();
    return img;
}

LogosAlmacen::LogosAlmacen(QUrl prefijo, QString carpeta, Limites limites, Acceso acceso)
    : prefijo_(std::move(prefijo)), carpeta_(std::move(carpeta)), limites_(limites),
      acceso_(std::move(acceso)) {}

// Defined here because the header only forward-declares ClienteRed, and the unique_ptr needs the
// complete type to delete it.
LogosAlmacen::~LogosAlmacen() = default;

std::unique_ptr<LogosAlmacen> LogosAlmacen::remotos(QUrl prefijo, Limites limites, Acceso acceso) {
    // An unusable prefix becomes an empty one, which mismoServidor() never matches, so the store
    // then admits nothing.
    if (prefijo.scheme() != QLatin1String("https") || prefijo.host().isEmpty()) prefijo = QUrl();
    return std::unique_ptr<LogosAlmacen>(
        new LogosAlmacen(std::move(prefijo), {}, limites, std::move(acceso)));
}

std::unique_ptr<LogosAlmacen> LogosAlmacen::locales(QDir carpeta, Limites limites) {
    // Canonical, to be comparable with the canonical file paths in admite(). A folder that doesn't
    // exist gives an empty text, and with the prefix empty too nothing is admitted.
    const QString canonica = QFileInfo(carpeta.absolutePath()).canonicalFilePath();
    return std::unique_ptr<LogosAlmacen>(new LogosAlmacen({}, canonica, limites));
}

bool LogosAlmacen::admite(const QUrl &d) const {
    if (!d.isValid() || !d.userInfo().isEmpty() || d.hasFragment()) return false;
    if (!carpeta_.isEmpty()) {
        if (!d.isLocalFile() || !d.host().isEmpty()) return false;
        const QString archivo = QFileInfo(d.toLocalFile()).canonicalFilePath();
        // The added slash keeps siblings out: with "/srv/logos", "/srv/logos2/a.png" is refused. A
        // missing file has an empty canonical path.
        return !archivo.isEmpty() && archivo.startsWith(carpeta_ + QLatin1Char('/'));
    }
    if (!mismoServidor(d)) return false;
    const QString camino = d.path(QUrl::FullyEncoded);
    // No ".." or "." segment may climb out of the storage path.
    if (camino.contains(QLatin1String("/../")) || camino.contains(QLatin1String("/./")) ||
        camino.endsWith(QLatin1String("/..")) ||
        camino.contains(QLatin1String("%2e"), Qt::CaseInsensitive) ||
        camino.contains(QLatin1String("%2f"), Qt::CaseInsensitive))
        return false;
    return camino.startsWith(prefijo_.path(QUrl::FullyEncoded));
}

bool LogosAlmacen::mismoServidor(const QUrl &d) const {
    return !prefijo_.isEmpty() && d.scheme() == QLatin1String("https") &&
           d.host().compare(prefijo_.host(), Qt::CaseInsensitive) == 0 &&
           d.port(443) == prefijo_.port(443);
}

QByteArray LogosAlmacen::leerLocal(const QUrl &d) const {
    QFile archivo(QFileInfo(d.toLocalFile()).canonicalFilePath());
    if (!archivo.open(QIODevice::ReadOnly) || archivo.size() > limites_.bytes) return {};
    return archivo.read(limites_.bytes + 1);
}

QCoro::Task<QByteArray> LogosAlmacen::descargar(QUrl direccion) {
    // Created at the first download; a local store never needs one.
    if (!red_) red_ = std::make_unique<ClienteRed>();
    PeticionRed peticion;
    peticion.url = direccion;
    if (acceso_) {
        const std::optional<Lectura> lectura = acceso_(direccion);
        // Checked before the headers are used, since they must not reach another server.
        if (lectura && !mismoServidor(lectura->direccion)) co_return QByteArray();
        if (lectura) {
            peticion.url = lectura->direccion;
            peticion.cabeceras = lectura->cabeceras;
        }
    }
    // A redirect could lead away from the address just checked. Its 3xx status isn't 200, so it
    // ends as no logo.
    peticion.redirecciones = RedireccionesRed::noSeguir;
    peticion.limiteSinTrafico = limites_.tiempo;
    const qint64 tope = limites_.bytes;
    // Past the limit, announced or received, the download stops.
    QByteArray recibidos;
    ObservadorRed observador;
    observador.alCabeceras = [&](std::optional<int>, const CabecerasRed &cabeceras) {
        const QByteArray largo = cabeceraRed(cabeceras, "Content-Length");
        if (!largo.isEmpty() && largo.toLongLong() > tope) observador.cancelar();
    };
    observador.alRecibir = [&](const QByteArray &trozo) {
        recibidos += trozo;
        if (recibidos.size() > tope) observador.cancelar();
    };
    const RespuestaRed respuesta = co_await red_->enviar(std::move(peticion), &observador);
    QByteArray datos;
    if (respuesta.sinError() && respuesta.estado == 200) datos = recibidos.left(tope + 1);
    // Drops an oversized body whole, so a truncated image is never decoded; exactly `tope` bytes
    // still pass.
    if (datos.size() > tope) datos.clear();
    co_return datos;
}

QCoro::Task<QImage> LogosAlmacen::obtener(QString direccion) {
    const QString clave = direccion.trimmed();
    // A copy: co_return of an lvalue that is not a local moves from it (QCoro), which
    // would leave a null image in the cache.
    if (auto it = cache_.find(clave); it != cache_.end()) {
        usoCache_.remove(clave);
        usoCache_.push_back(clave);
        co_return QImage(it->second);
    }
    // With the default 60 s, a request 59 s after the failure gets a null image at once, and one
    // at 60 s tries again. Refused addresses and undecodable data count as failures too.
    if (auto it = fallos_.find(clave); it != fallos_.end()) {
        if (std::chrono::steady_clock::now() - it->second < limites_.reintentoTrasFallo)
            co_return QImage();
        fallos_.erase(it);
    }
    const QUrl url(clave, QUrl::StrictMode);
    QImage img;
    if (admite(url)) {
        QByteArray datos;
        if (url.isLocalFile())
            datos = leerLocal(url);
        else
            datos = co_await descargar(url);  // not inside ?: (g++ 12 miscompiles co_await there)
        if (!datos.isEmpty()) img = decodificarImagen(datos);
    }
    if (img.isNull())
        fallos_[clave] = std::chrono::steady_clock::now();
    else
        guardar(clave, img);
    co_return img;
}

void LogosAlmacen::guardar(const QString &clave, const QImage &img) {
    // Two requests for one address may both be downloading; the second to finish replaces the
    // first's image, whose bytes are taken off before the new ones are added.
    if (auto it = cache_.find(clave); it != cache_.end()) {
        bytesCache_ -= it->second.sizeInBytes();
        usoCache_.remove(clave);
    }
    cache_[clave] = img;
    usoCache_.push_back(clave);
    bytesCache_ += img.sizeInBytes();
    // With a cap of 10 MB, 6 MB held and a new 5 MB image make 11, so the oldest leave until the
    // total fits or only the new one remains.
    while (limites_.bytesGuardados > 0 && bytesCache_ > limites_.bytesGuardados &&
           usoCache_.size() > 1) {
        const QString viejo = usoCache_.front();
        usoCache_.pop_front();
        if (auto it = cache_.find(viejo); it != cache_.end()) {
            bytesCache_ -= it->second.sizeInBytes();
            cache_.erase(it);
        }
    }
}

}  // namespace qx
