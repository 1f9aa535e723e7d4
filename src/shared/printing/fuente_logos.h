#pragma once
// The company logo that printouts carry, through the FuenteLogos interface. The storage
// source (LogosAlmacen) reads a logo only from one storage: over https under one address
// prefix, or from one local folder; the composition points it at the backend's storage. It is at
// most a few megabytes, fetched within a time limit, decoded as a raster image only (PNG, JPEG,
// GIF, BMP, WebP), and kept in memory for the next document. Whatever fails, the answer is "no
// logo" (a null image). A remote storage whose buckets are private is read with the session: the
// composition gives the address and headers that read each object with the session's rights.

#include <QCoro/QCoroTask>
#include <QDir>
#include <QImage>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qx {

class ClienteRed;

class FuenteLogos {
public:
    virtual ~FuenteLogos() = default;
    // The image at `direccion`, or a null image.
    virtual QCoro::Task<QImage> obtener(QString direccion) = 0;
};

// The logo at `direccion` through `logos`: a null image when either is missing or empty,
// or whatever goes wrong (the printout goes without it).
QCoro::Task<QImage> obtenerLogo(FuenteLogos *logos, std::optional<std::string> direccion);

class LogosAlmacen final : public FuenteLogos {
public:
    struct Limites {
        qint64 bytes = 2 * 1024 * 1024;
        std::chrono::milliseconds tiempo{5000};
        std::chrono::seconds reintentoTrasFallo{60};  // a failed address is not asked again sooner
        // Decoded bytes kept at most; past it the images used longest ago leave (the one
        // just read always stays). 0: no cap.
        qint64 bytesGuardados = 0;
    };

    // The address and headers that read the object at an admitted address with the
    // session's rights; nothing to read it as it stands. An address on another server than
    // the storage's is never asked (the headers carry the session's token).
    struct Lectura {
        QUrl direccion;
        QList<std::pair<QByteArray, QByteArray>> cabeceras;
    };
    using Acceso = std::function<std::optional<Lectura>(const QUrl &)>;

    // Logos under an https address prefix (scheme, host, port and the start of the path).
    static std::unique_ptr<LogosAlmacen> remotos(QUrl prefijo, Limites limites, Acceso acceso = {});
    // Logos in a local storage folder (file: addresses).
    static std::unique_ptr<LogosAlmacen> locales(QDir carpeta, Limites limites);
    ~LogosAlmacen() override;

    QCoro::Task<QImage> obtener(QString direccion) override;

    // Whether `direccion` lies in this storage (and, remote, is https).
    bool admite(const QUrl &direccion) const;

private:
    LogosAlmacen(QUrl prefijo, QString carpeta, Limites limites, Acceso acceso = {});
    QCoro::Task<QByteArray> descargar(QUrl direccion);
    bool mismoServidor(const QUrl &d) const;
    QByteArray leerLocal(const QUrl &direccion) const;

    QUrl prefijo_;     // remote storage, empty for local
    QString carpeta_;  // canonical local storage folder, empty for remote
    Limites limites_;
    Acceso acceso_;
    std::unique_ptr<ClienteRed> red_;
    void guardar(const QString &clave, const QImage &img);
    std::map<QString, QImage> cache_;
    std::list<QString> usoCache_;  // least recently used first
    qint64 bytesCache_ = 0;
    std::map<QString, std::chrono::steady_clock::time_point> fallos_;
};

// Decodes `datos` as a raster image only; a null image for anything else.
QImage decodificarImagen(const QByteArray &datos);

}  // namespace qx
