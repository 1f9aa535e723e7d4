#pragma once
// A realtime value kept from the backend's row stream of one table: each emitted list
// of rows is converted on the device into the value (a list of records, the company's
// till...). The repositories' streams and the session's stream holders are all this
// one wrapper. It owns its subscription: destroying it ends it.

#include "core/backend/backend.h"

#include <QObject>
#include <QProperty>
#include <QTypeInfo>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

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

// The element of a list value; NoEsLista for any other value.
struct NoEsLista {};
template <typename T> struct ElementoDeLista { using tipo = NoEsLista; };
template <typename X> struct ElementoDeLista<std::vector<X>> { using tipo = X; };

template <typename T> class Flujo {
public:
    using Conversion = std::function<T(const Json &filas)>;
    using Elemento = typename ElementoDeLista<T>::tipo;
    // For a list value: one row as its element, or none when the row is left out.
    using ConversionFila = std::function<std::optional<Elemento>(const Json &fila)>;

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
    // A list value kept element by element, in the stream's order: a change the stream
    // tells row by row converts only the rows that entered, and is applied to the list in
    // place; a whole new list converts every row. What `porFila` throws becomes the error
    // state.
    Flujo(std::unique_ptr<RowStream> fuente,
          ConversionFila porFila) requires(!std::is_same_v<Elemento, NoEsLista>)
        : fuente_(std::move(fuente)) {
        QObject::connect(fuente_.get(), &RowStream::cambio, fuente_.get(),
                         [this, porFila](const CambioFilas &c) { aplicarCambio(c, porFila); });
        QObject::connect(fuente_.get(), &RowStream::datos, fuente_.get(),
                         [this, porFila](const Json &filas) {
                             if (cambioAplicado_) {
                                 cambioAplicado_ = false;
                                 return;
                             }
                             convertirTodo(filas, porFila);
                         });
        QObject::connect(fuente_.get(), &RowStream::error, fuente_.get(),
                         [this](const BackendError &e) {
                             presentes_.reset();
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
    void convertirTodo(const Json &filas, const ConversionFila &porFila) {
        try {
            if (!filas.is_array()) throw std::runtime_error("Se esperaba una lista de filas");
            std::vector<bool> presentes;
            presentes.reserve(filas.size());
            T valor;
            // Room for every row at once: no list moved over and over as it grows.
            valor.reserve(filas.size());
            for (const Json &f : filas) {
                std::optional<Elemento> e = porFila(f);
                presentes.push_back(e.has_value());
                if (e) valor.push_back(std::move(*e));
            }
            presentes_ = std::move(presentes);
            estado = EstadoFlujo<T>{false, std::move(valor), std::nullopt};
        } catch (const std::exception &e) {
            presentes_.reset();
            estado = EstadoFlujo<T>{false, std::nullopt, std::string(e.what())};
        }
    }

    // Applies a change to the list in place. Without a list to change (none yet, or the
    // last one failed), or when a row does not convert or the change does not fit, the
    // `datos` that follows converts the whole list.
    void aplicarCambio(const CambioFilas &c, const ConversionFila &porFila) {
        cambioAplicado_ = false;
        const EstadoFlujo<T> &actual = estado.valueBypassingBindings();
        if (!presentes_ || !actual.valor) return;
        std::vector<std::optional<Elemento>> nuevos;
        nuevos.reserve(c.puestas.size());
        try {
            for (const auto &p : c.puestas) nuevos.push_back(porFila(p.second));
        } catch (const std::exception &) {
            return;
        }
        for (size_t q : c.quitadas)
            if (q >= presentes_->size()) return;
        // The value is taken out of the property (it is not const, only handed out so),
        // changed and put back: no copy of the elements that stay.
        auto &guardado = const_cast<EstadoFlujo<T> &>(actual);
        T valor = std::move(*guardado.valor);
        guardado.valor.reset();  // the property now differs from any value put back
        std::vector<bool> &presentes = *presentes_;
        for (size_t q : c.quitadas) {
            if (presentes[q]) {
                const auto i = static_cast<std::ptrdiff_t>(std::count(
                    presentes.begin(), presentes.begin() + static_cast<std::ptrdiff_t>(q), true));
                valor.erase(valor.begin() + i);
            }
            presentes.erase(presentes.begin() + static_cast<std::ptrdiff_t>(q));
        }
        for (size_t k = 0; k < c.puestas.size(); ++k) {
            const size_t en = std::min(c.puestas[k].first, presentes.size());
            const auto i = static_cast<std::ptrdiff_t>(std::count(
                presentes.begin(), presentes.begin() + static_cast<std::ptrdiff_t>(en), true));
            presentes.insert(presentes.begin() + static_cast<std::ptrdiff_t>(en),
                             nuevos[k].has_value());
            if (nuevos[k]) valor.insert(valor.begin() + i, std::move(*nuevos[k]));
        }
        cambioAplicado_ = true;
        estado = EstadoFlujo<T>{false, std::move(valor), std::nullopt};
    }

    std::unique_ptr<RowStream> fuente_;
    // Per-row lists: which of the stream's rows are in the value; none while there is
    // no value to change.
    std::optional<std::vector<bool>> presentes_;
    bool cambioAplicado_ = false;  // the next `datos` is the list the change led to
};

}  // namespace qx
