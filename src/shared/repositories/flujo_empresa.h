#pragma once
// A realtime value of the current company: a Flujo made for the company id that a
// property holds, made again whenever that id changes. With an empty id there is no
// stream and the value stays loading (it yields nothing until a company is signed in).
// It owns its stream: destroying it ends the subscription.

#include "shared/repositories/flujo.h"

#include <QProperty>

#include <functional>
#include <memory>
#include <string>

namespace qx {

template <typename T> class FlujoEmpresa {
public:
    using Fabrica = std::function<std::unique_ptr<Flujo<T>>(const std::string &empresaId)>;

    FlujoEmpresa(QProperty<std::string> &empresaId, Fabrica fabrica)
        : empresaId_(empresaId), fabrica_(std::move(fabrica)) {
        empresaSub_ = empresaId_.addNotifier([this] { abrir(); });
        abrir();
    }
    FlujoEmpresa(const FlujoEmpresa &) = delete;
    FlujoEmpresa &operator=(const FlujoEmpresa &) = delete;

    QProperty<EstadoFlujo<T>> estado;

private:
    void abrir() {
        flujoSub_ = {};
        flujo_.reset();
        estado = EstadoFlujo<T>{};
        const std::string empresa = empresaId_.value();
        if (empresa.empty()) return;
        flujo_ = fabrica_(empresa);
        flujoSub_ = flujo_->estado.addNotifier([this] { estado = flujo_->estado.value(); });
    }

    QProperty<std::string> &empresaId_;
    Fabrica fabrica_;
    QPropertyNotifier empresaSub_;
    std::unique_ptr<Flujo<T>> flujo_;
    QPropertyNotifier flujoSub_;  // after flujo_: goes before the property it watches
};

}  // namespace qx
