/*
 * Validates a picked company logo, stores it and keeps the company's settings row pointing at it.
 * An upload runs in a fixed order: the file is checked by name, first bytes and full decoding; the
 * object is uploaded; its public address goes into the settings row; then the logo objects of
 * other extensions are deleted. Deletion comes last so that the row never points at an object
 * already removed. The class holds only the backend and the company id, which heads the object
 * names and filters the updates.
 */
#include "shared/repositories/config_repository.h"

#include "core/util/categorias_log.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>

#include <array>
#include <cctype>

namespace qx {

namespace {

// Read both by the check of a picked file and by the deletion of old logos. A new extension also
// needs its branch in firmaCorrecta, which refuses what it does not know, and its name in
// nombreTipo.
constexpr std::array<const char *, 5> kExtensiones{"png", "jpg", "jpeg", "gif", "webp"};

// The cast matters: std::tolower is undefined for the negative values a plain char can hold, such
// as the bytes of an accented letter.
std::string enMinusculas(std::string t) {
    for (char &c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

bool empiezaPor(const QByteArray &b, const char *firma, qsizetype n, qsizetype desde = 0) {
    return b.size() >= desde + n && b.mid(desde, n) == QByteArray(firma, n);
}

// Whether the first bytes are those of an image of `extension`.
bool firmaCorrecta(const std::string &extension, const QByteArray &b) {
    if (extension == "png") return empiezaPor(b, "\x89PNG\r\n\x1a\n", 8);
    if (extension == "jpg" || extension == "jpeg") return empiezaPor(b, "\xFF\xD8\xFF", 3);
    if (extension == "gif") return empiezaPor(b, "GIF87a", 6) || empiezaPor(b, "GIF89a", 6);
    // RIFF is a general container, so the kind is read after its four-byte size: offset 8, which
    // needs at least 12 bytes.
    if (extension == "webp") return empiezaPor(b, "RIFF", 4) && empiezaPor(b, "WEBP", 4, 8);
    return false;
}

// Whether the bytes decode in full as an image of `extension`: the first bytes may be
// right and the rest broken or cut, and a logo that does not decode prints nothing. The
// picture may take at most kMaxMegasDecodificado once decoded.
constexpr int kMaxMegasDecodificado = 64;

bool seDecodifica(const std::string &extension, const QByteArray &b) {
    QBuffer buffer;
    buffer.setData(b);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray formato =
        extension == "jpg" ? QByteArray("jpeg") : QByteArray(extension.c_str());
    QImageReader lector(&buffer, formato);
    // Holds the reader to the format named by the extension, so content of another format fails
    // instead of being detected and accepted.
    lector.setDecideFormatFromContent(false);
    // Counted in megabytes of decoded pixels, not of file: at 4 bytes per pixel, 4000 × 4000 takes
    // about 61 and passes, 5000 × 5000 about 95 and fails.
    lector.setAllocationLimit(kMaxMegasDecodificado);
    const QImage imagen = lector.read();
    return !imagen.isNull() && imagen.width() > 0 && imagen.height() > 0;
}

std::string nombreTipo(const std::string &extension) {
    if (extension == "jpg" || extension == "jpeg") return "JPEG";
    if (extension == "webp") return "WebP";
    return extension == "gif" ? "GIF" : "PNG";
}

}  // namespace

FormatoLogo comprobarLogo(const std::string &nombreArchivo, const QByteArray &bytes) {
    if (bytes.isEmpty()) throw ErrorLogo("El archivo está vacío");
    if (bytes.size() > ConfigRepository::maxBytesLogo)
        throw ErrorLogo("El logo no puede ocupar más de 2 MB");
    // Only the text after the last dot counts: "logo.final.PNG" gives "png". A name without a dot
    // is taken whole, so a file called just "png" goes on to the content checks.
    const auto punto = nombreArchivo.rfind('.');
    const std::string ext =
        enMinusculas(punto == std::string::npos ? nombreArchivo : nombreArchivo.substr(punto + 1));
    bool admitida = false;
    for (const char *e : kExtensiones) admitida = admitida || ext == e;
    if (!admitida) throw ErrorLogo("El logo debe ser una imagen PNG, JPEG, GIF o WebP");
    if (!firmaCorrecta(ext, bytes) || !seDecodifica(ext, bytes))
        throw ErrorLogo("El archivo no es una imagen " + nombreTipo(ext) + " válida");
    return FormatoLogo{ext, ext == "jpg" ? std::string("image/jpeg") : "image/" + ext};
}

std::string ConfigRepository::rutaLogo(const std::string &extension) const {
    return empresaId_ + "/logo." + extension;
}

QCoro::Task<void> ConfigRepository::actualizar(Json valores) {
    if (empresaId_.empty()) throw std::runtime_error("Sin empresa activa");
    Query donde("config");
    donde.eq("empresa_id", empresaId_);
    // The changed rows are asked for because an update that matches nothing is not an error in
    // itself; an empty answer is how it is noticed.
    const Json filas =
        co_await backend_.update(std::move(donde), std::move(valores), Returning::Representation);
    if (!filas.is_array() || filas.empty())
        throw std::runtime_error("No se encontró la configuración de la empresa");
}

QCoro::Task<std::string> ConfigRepository::subirLogo(QByteArray bytes, std::string nombreArchivo) {
    if (empresaId_.empty()) throw std::runtime_error("Sin empresa activa");
    const FormatoLogo f = comprobarLogo(nombreArchivo, bytes);
    const std::string ruta = rutaLogo(f.extension);
    co_await backend_.upload(bucketLogos, ruta, std::move(bytes), f.tipoContenido, true,
                             cacheLogoSegundos);
    const std::string url = backend_.publicUrl(bucketLogos, ruta);
    if (url.empty()) throw std::runtime_error("El almacenamiento no dio la dirección del logo");
    Json valores = Json::object();
    valores["logo_url"] = url;
    co_await actualizar(std::move(valores));
    co_await borrarLogos(f.extension);
    co_return url;
}

QCoro::Task<void> ConfigRepository::borrarLogos(std::optional<std::string> conservar) {
    if (empresaId_.empty()) co_return;
    std::vector<std::string> rutas;
    // With "png" kept, the other four names are listed; with nothing to keep, all five. They are
    // listed whether or not such objects exist.
    for (const char *e : kExtensiones)
        if (!conservar || *conservar != e) rutas.push_back(rutaLogo(e));
    try {
        co_await backend_.removeObjects(bucketLogos, std::move(rutas));
    } catch (const std::exception &e) {
        qCWarning(lcSesion).noquote() << "no se pudo borrar el logo anterior:" << e.what();
    }
}

}  // namespace qx
