#pragma once
// The company logo that printouts carry, through the FuenteLogos interface. The storage
// source (LogosAlmacen) reads a logo only from one storage: over https under one address
// prefix, or from one local folder; the composition points it at the backend's storage. It is at
// most a few megabytes, fetched within a time limit, decoded as a raster image only (PNG, JPEG,
// GIF, BMP, WebP), and kept in memory for the next document. Whatever fails, the answer is "no
// logo" (a null image).

#include <QCoro/QCoroTask>
#include <QDir>
#include <QImage>
#include <QString>
#include <QUrl>

#include <chrono>
#include <list>
#include <map>
#include <memory>

namespace qx {

class ClienteRed;

class FuenteLogos {
public:
    virtual ~FuenteLogos() = default;
    // The image at `direccion`, or a null image.
    virtual QCoro::Task<QImage> obtener(QString direccion) = 0;
};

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

    // Logos under an https address prefix (scheme, host, port and the start of the path).
    static std::unique_ptr<LogosAlmacen> remotos(QUrl prefijo, Limites limites);
    // Logos in a local storage folder (file: addresses).
    static std::unique_ptr<LogosAlmacen> locales(QDir carpeta, Limites limites);
    ~LogosAlmacen() override;

    QCoro::Task<QImage> obtener(QString direccion) override;

    // Whether `direccion` lies in this storage (and, remote, is https).
    bool admite(const QUrl &direccion) const;

private:
    LogosAlmacen(QUrl prefijo, QString carpeta, Limites limites);
    QCoro::Task<QByteArray> descargar(QUrl direccion);
    QByteArray leerLocal(const QUrl &direccion) const;

    QUrl prefijo_;     // remote storage, empty for local
    QString carpeta_;  // canonical local storage folder, empty for remote
    Limites limites_;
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
