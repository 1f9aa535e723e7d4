#pragma once
// Storage of the embedded backend: one folder per bucket under the data folder. Object
// paths are checked so that no name leaves its bucket; the public address is a file: URL.

#include <QByteArray>
#include <QString>

#include <string>

namespace qx::sqlite {

class SqliteStorage {
public:
    explicit SqliteStorage(std::string carpetaDatos);

    // Writes the object; returns its path inside the bucket. Throws BackendError
    // "409" ("The resource already exists") when it exists and `upsert` is false, and
    // "400" for a bucket or path that is empty, absolute, or climbs out with "..".
    std::string subir(const std::string &bucket, const std::string &ruta, const QByteArray &datos,
                      const std::string &tipoContenido, bool upsert);
    // Deletes the object; a path with no object is not an error. Throws "400" for a
    // refused name and "500" when the file stays.
    void borrar(const std::string &bucket, const std::string &ruta);
    std::string urlPublica(const std::string &bucket, const std::string &ruta) const;
    // The object's file on disk (checked the same way).
    std::string archivo(const std::string &bucket, const std::string &ruta) const;

private:
    // Checks bucket and path and returns the object's file; with `crearCarpetas` its
    // folder is made first. Throws BackendError "400" for a refused name.
    QString resolver(const std::string &bucket, const std::string &ruta, bool crearCarpetas) const;

    std::string carpeta_;
};

}  // namespace qx::sqlite
