#pragma once
// The company's settings row (config) as the settings screens change it, and the
// company logo in the storage bucket "logos".
//
// Every update is filtered on the company and must change its row: an update with no
// company, or one that matches no row, is a failure, never a silent success.
//
// The logo: only PNG, JPEG, GIF and WebP images (the file's first bytes must say so and
// the whole image must decode),
// of at most 2 MB, stored at the fixed object name "<empresa_id>/logo.<extension>"
// (the extension of the picked file, lower-cased: png, jpg, jpeg, gif or webp). The
// object is replaced on every upload and cached by viewers for an hour. A logo that is
// removed, or replaced by one of another extension, is deleted from storage once the
// row no longer points at it.

#include "core/backend/backend.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>
#include <string>

namespace qx {

// A picked file that cannot be the company logo; its text says why, in Spanish.
class ErrorLogo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FormatoLogo {
    std::string extension;      // "png", "jpg", "jpeg", "gif", "webp"
    std::string tipoContenido;  // "image/png", "image/jpeg", …
};

// The format of a picked logo file, by its name and its content, decoded in full. Throws
// ErrorLogo for an empty or too large file, a type outside the list, and content that is
// not the image its name says or does not decode.
FormatoLogo comprobarLogo(const std::string &nombreArchivo, const QByteArray &bytes);

class ConfigRepository {
public:
    static constexpr const char *bucketLogos = "logos";
    static constexpr qsizetype maxBytesLogo = 2 * 1024 * 1024;
    static constexpr int cacheLogoSegundos = 3600;

    ConfigRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // Updates the company's config row with `valores` (column → value). Throws "Sin
    // empresa activa" without a company, the backend's error, and "No se encontró la
    // configuración de la empresa" when no row matched.
    QCoro::Task<void> actualizar(Json valores);

    // Checks and uploads a logo, stores its public address in config.logo_url and
    // returns it. The company's logo objects of other extensions are deleted afterwards
    // (a failure there is only logged). Throws ErrorLogo, or the error of the upload or
    // of the update (then the row keeps its previous address).
    QCoro::Task<std::string> subirLogo(QByteArray bytes, std::string nombreArchivo);

    // Deletes the company's logo objects, all but the one of extension `conservar`.
    // Never throws: a failure is logged (the row no longer points at them).
    QCoro::Task<void> borrarLogos(std::optional<std::string> conservar = std::nullopt);

    // The object name of the company's logo with `extension`.
    std::string rutaLogo(const std::string &extension) const;

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx
