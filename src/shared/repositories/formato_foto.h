#pragma once
// The format of a photo accepted for upload: its extension and the content type sent with it.

#include <string>

namespace qx {

struct FormatoFoto {
    std::string extension;      // lower case, from the allowed list of the caller
    std::string tipoContenido;  // from a fixed map (image/jpeg, image/png, …)
};

}  // namespace qx
