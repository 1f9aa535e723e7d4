#pragma once
// The session's company settings (Sesion::tenantConfig) following the company's
// config row live: while a company is signed in, a realtime stream of its config row
// (filtered on empresa_id) is open, and every change of the row is brought into the
// settings without signing in again, another device's changes included (tables on,
// their counts, the modules…).
//
// The first row the stream delivers is the one sign-in already read: it is the
// starting point, not applied. From then on only the members that changed between two
// rows are replaced in the session's settings; the others keep their value, and this
// device's own printers keep taking precedence over the company's (as at sign-in,
// fusionarImpresoras with LocalConfigService). A row that cannot be read is logged and
// skipped; a new company (or none) closes the stream and opens the new company's.

#include "core/backend/backend.h"
#include "sesion/sesion.h"
#include "shared/repositories/flujo.h"

#include <QObject>
#include <QProperty>

#include <memory>
#include <optional>
#include <string>

namespace qx {

class ConfigEnVivo : public QObject {
    Q_OBJECT
public:
    ConfigEnVivo(Sesion &sesion, Backend &backend, QObject *parent = nullptr);
    ~ConfigEnVivo() override;

    // The company's row has arrived once: from now on its changes are followed.
    bool siguiendo() const { return anterior_.has_value(); }

    // `actual` with the members that differ between the rows `antes` and `despues`
    // taken from `despues`; every other member as in `actual`. Throws ErrorTipo when a
    // row holds a value of the wrong type.
    static TenantConfig aplicarCambios(const TenantConfig &actual, const Json &antes,
                                       const Json &despues);

private:
    void abrir();
    void alLlegarFila();

    Sesion &sesion_;
    Backend &backend_;
    std::string empresa_;
    std::unique_ptr<Flujo<Json>> flujo_;
    std::optional<Json> anterior_;
    QPropertyNotifier empresaSub_;
    QPropertyNotifier flujoSub_;  // after flujo_: goes before the stream it watches
};

}  // namespace qx
