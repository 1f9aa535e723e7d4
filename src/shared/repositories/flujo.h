#pragma once
// A realtime value kept from the backend's row stream of one table: each emitted list
// of rows is converted on the device into the value (a list of records, the company's
// till...). The repositories' streams and the session's stream holders are all this
// one wrapper. It owns its subscription: destroying it ends it.

#include "core/backend/backend.h"

#include <QObject>
#include <QProperty>
#include <QTypeInfo>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qx {

// What a stream shows: loading until its first emission, then the value of the last
// one, or the text of the failure (and no value) when that emission could not be
// converted or the backend reported an error.
template <typename T> struct EstadoFlujo {
    bool cargando = true;
    std::optional<T> valor;
    std::optional<std::string> error;
    // Only where the value compares (a QProperty then notifies only on a change).
    bool operator==(const EstadoFlujo &) const requires QTypeTraits::has_operator_equal_v<T>
    = default;
};

template <typename T> class Flujo {
public:
    using Conversion = std::function<T(const Json &filas)>;

    // `convertir` runs once per emission; what it throws becomes the error state.
    Flujo(std::unique_ptr<RowStream> fuente, Conversion convertir) : fuente_(std::move(fuente)) {
        // Connected first, so every listener of escuchar() finds `estado` already set.
        QObject::connect(
            fuente_.get(), &RowStream::datos, fuente_.get(),
            [this, convertir = std::move(convertir)](const Json &filas) {
                try {
                    estado = EstadoFlujo<T>{false, convertir(filas), std::nullopt};
                } catch (const std::exception &e) {
                    estado = EstadoFlujo<T>{false, std::nullopt, std::string(e.what())};
                }
            });
        QObject::connect(fuente_.get(), &RowStream::error, fuente_.get(),
                         [this](const BackendError &e) {
                             estado = EstadoFlujo<T>{false, std::nullopt, e.message()};
                         });
    }
    Flujo(const Flujo &) = delete;
    Flujo &operator=(const Flujo &) = delete;

    QProperty<EstadoFlujo<T>> estado;

    // Calls `alDatos` with the value of every emission, and `alError` with the text of
    // a backend error or of an emission that cannot be converted, while both
    // `contexto` and this stream live.
    void escuchar(QObject *contexto, std::function<void(const T &)> alDatos,
                  std::function<void(const std::string &)> alError = {}) {
        const auto avisar = [this, alDatos = std::move(alDatos), alError = std::move(alError)] {
            const EstadoFlujo<T> e = estado.value();
            if (e.valor)
                alDatos(*e.valor);
            else if (e.error && alError)
                alError(*e.error);
        };
        QObject::connect(fuente_.get(), &RowStream::datos, contexto, avisar);
        QObject::connect(fuente_.get(), &RowStream::error, contexto, avisar);
    }

    RowStream *fuente() const { return fuente_.get(); }

private:
    std::unique_ptr<RowStream> fuente_;
};

}  // namespace qx
