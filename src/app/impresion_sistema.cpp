/*
 * Finds where the backend keeps its images and fills the gaps of a printing environment. The
 * storage root is worked out by asking for the public address of a made-up object and cutting that
 * object's name off the end; a local file address gives a folder store, any other a remote one.
 * completarConSistema builds two such stores, one for logos and one for photos with limits of
 * their own.
 */
#include "app/impresion_sistema.h"

#include "shared/repositories/taller_repository.h"

#include <QUrl>

namespace qx {

namespace {
// Must stay equal to the bucket and path passed to publicUrl, joined by a slash, because its
// length decides how much is cut off.
const char *const kSonda = "quexal-logo-sonda/x.png";
}

std::unique_ptr<LogosAlmacen> logosDelAlmacen(const Backend &backend,
                                              LogosAlmacen::Limites limites) {
    // The storage's root: the public address of a probe object without its bucket and path.
    QString sonda;
    // A failure leaves the address empty; that is not a local file, so the remote branch runs with
    // "/" as its path.
    try {
        sonda = QString::fromStdString(backend.publicUrl("quexal-logo-sonda", "x.png"));
    } catch (...) {
    }
    const QUrl url(sonda);
    if (url.isLocalFile()) {
        QString ruta = url.toLocalFile();
        // For example "/datos/quexal-logo-sonda/x.png" loses 23 characters and leaves "/datos/".
        ruta.chop(QByteArray(kSonda).size());
        QDir carpeta(ruta);
        carpeta.mkpath(QStringLiteral("."));
        return LogosAlmacen::locales(carpeta, limites);
    }
    QUrl prefijo = url;
    QString camino = url.path(QUrl::FullyEncoded);
    // "/a/b/quexal-logo-sonda/x.png" becomes "/a/b/"; an address that ends otherwise gives the
    // root path.
    if (camino.endsWith(QLatin1String(kSonda)))
        camino.chop(QByteArray(kSonda).size());
    else
        camino = QStringLiteral("/");
    prefijo.setPath(camino, QUrl::StrictMode);
    prefijo.setQuery(QString());
    prefijo.setFragment(QString());
    // Private buckets (the workshop's photos) are read with the session's rights.
    auto acceso = [&backend](const QUrl &d) -> std::optional<LogosAlmacen::Lectura> {
        const auto l = backend.lecturaConSesion(d.toString(QUrl::FullyEncoded).toStdString());
        if (!l) return std::nullopt;
        LogosAlmacen::Lectura lectura;
        lectura.direccion = QUrl(QString::fromStdString(l->direccion), QUrl::StrictMode);
        for (const auto &[nombre, valor] : l->cabeceras)
            lectura.cabeceras.push_back(
                {QByteArray::fromStdString(nombre), QByteArray::fromStdString(valor)});
        return lectura;
    };
    return LogosAlmacen::remotos(prefijo, limites, std::move(acceso));
}

void completarConSistema(EntornoImpresion &entorno, const Backend &backend) {
    if (!entorno.impresoras) entorno.impresoras = std::make_shared<ImpresorasSistema>();
    if (!entorno.compartir)
        entorno.compartir =
            std::make_shared<CompartirEnCarpeta>(CompartirEnCarpeta::carpetaPorDefecto());
    if (!entorno.logos) entorno.logos = std::shared_ptr<FuenteLogos>(logosDelAlmacen(backend));
    if (!entorno.fotos) {
        LogosAlmacen::Limites limites;
        limites.bytes = TallerRepository::maxBytesFoto;  // the largest photo any screen uploads
        // In milliseconds: 15 seconds.
        limites.tiempo = std::chrono::milliseconds(15000);
        limites.bytesGuardados = 256 * 1024 * 1024;  // a few dozen phone photos, decoded
        entorno.fotos = std::shared_ptr<FuenteLogos>(logosDelAlmacen(backend, limites));
    }
}

}  // namespace qx
