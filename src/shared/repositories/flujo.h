#pragma once
// A realtime list of records: the backend's row stream of one table, each emitted list
// filtered and converted on the device. Owns its subscription; destroying it ends it.

#include "core/backend/backend.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

template <typename T>
class Flujo {
public:
    using Conversion = std::function<std::vector<T>(const Json &filas)>;

    Flujo(std::unique_ptr<RowStream> fuente, Conversion convertir)
        : fuente_(std::move(fuente)), convertir_(std::move(convertir)) {}

    // Calls `alDatos` with every converted list, and `alError` with the text of a
    // backend error or of a row that cannot be converted, while `contexto` lives.
    void escuchar(QObject *contexto, std::function<void(const std::vector<T> &)> alDatos,
                  std::function<void(const std::string &)> alError = {}) {
        auto convertir = convertir_;
        QObject::connect(fuente_.get(), &RowStream::datos, contexto,
                         [convertir, alDatos, alError](const Json &filas) {
                             std::vector<T> lista;
                             try {
                                 lista = convertir(filas);
                             } catch (const std::exception &e) {
                                 if (alError) alError(e.what());
                                 return;
                             }
                             alDatos(lista);
                         });
        QObject::connect(fuente_.get(), &RowStream::error, contexto, [alError](const BackendError &e) {
            if (alError) alError(e.what());
        });
    }

    RowStream *fuente() const { return fuente_.get(); }

private:
    std::unique_ptr<RowStream> fuente_;
    Conversion convertir_;
};

}  // namespace qx
