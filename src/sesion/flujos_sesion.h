#pragma once
// The session's two stream holders, kept current from the backend's realtime row
// streams of the signed-in company:
//
//   empleados  the company's active employees (rows whose activo is exactly true), in
//              the order the stream delivers them
//   caja       the company's till: the first cajas row, or the closed till
//
// Each holder exists while someone watches it: observar() hands out a handle, and when
// the last handle goes the stream is closed; the next observar() opens it again. While
// watched it follows the company id: a new company closes the old stream and opens
// one for the new company; with no company the value is an empty list / the closed
// till. A stream failure puts the holder in its error state.

#include "core/backend/backend.h"
#include "sesion/sesion.h"
#include "shared/models/caja_state.h"
#include "shared/models/qx_user.h"
#include "shared/repositories/flujo.h"

#include <QProperty>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

// One stream holder. `spec` gives the stream of a company; `convertir` turns one
// emission (array of rows) into the value; `vacio` is the value without company. The
// stream itself is a Flujo of the data layer, replaced when the company changes;
// `estado` follows it.
template <typename T> class FlujoSesion {
public:
    using Spec = std::function<StreamSpec(const std::string &empresaId)>;
    using Convertir = std::function<T(const Json &filas, const std::string &empresaId)>;

    FlujoSesion(Backend &backend, Sesion &sesion, Spec spec, Convertir convertir, T vacio)
        : backend_(backend), sesion_(sesion), spec_(std::move(spec)),
          convertir_(std::move(convertir)), vacio_(std::move(vacio)) {}

    // A handle that keeps the holder alive; drop it to stop watching.
    std::shared_ptr<void> observar() {
        if (auto vivo = vigilancia_.lock()) return vivo;
        auto h = std::shared_ptr<void>(new int(0), [this](void *p) {
            delete static_cast<int *>(p);
            cerrar();
        });
        vigilancia_ = h;
        empresaSub_ = sesion_.empresaId.addNotifier([this] { abrir(); });
        abrir();
        return h;
    }
    bool abierto() const { return !vigilancia_.expired(); }

    QProperty<EstadoFlujo<T>> estado;

private:
    void soltar() {
        flujoSub_ = {};
        flujo_.reset();
    }
    void cerrar() {
        empresaSub_ = {};
        soltar();
        estado = EstadoFlujo<T>{};
    }
    void abrir() {
        soltar();
        const std::string empresa = sesion_.empresaId.value();
        if (empresa.empty()) {
            estado = EstadoFlujo<T>{false, vacio_, std::nullopt};
            return;
        }
        estado = EstadoFlujo<T>{};
        auto convertir = [c = convertir_, empresa](const Json &filas) { return c(filas, empresa); };
        flujo_ = std::make_unique<Flujo<T>>(backend_.stream(spec_(empresa)), std::move(convertir));
        flujoSub_ = flujo_->estado.addNotifier([this] { estado = flujo_->estado.value(); });
    }

    Backend &backend_;
    Sesion &sesion_;
    Spec spec_;
    Convertir convertir_;
    T vacio_;
    std::weak_ptr<void> vigilancia_;
    QPropertyNotifier empresaSub_;
    std::unique_ptr<Flujo<T>> flujo_;
    QPropertyNotifier flujoSub_;  // after flujo_: goes before the property it watches
};

class FlujosSesion {
public:
    FlujosSesion(Backend &backend, Sesion &sesion);

    FlujoSesion<std::vector<QXUser>> empleados;
    FlujoSesion<CajaState> caja;

    // The rows of an employees emission as the list shows them.
    static std::vector<QXUser> empleadosDesdeFilas(const Json &filas, const std::string &empresaId);
};

}  // namespace qx
