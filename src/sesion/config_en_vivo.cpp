/*
 * Keeps the session's settings in step with the company's row. A change of empresaId runs abrir,
 * which swaps the stream; each state the stream publishes runs alLlegarFila, which compares the
 * row with the one before and stores the merged settings in the session. The notifier on a stream
 * must go before the stream itself.
 */
#include "sesion/config_en_vivo.h"

#include "core/util/categorias_log.h"
#include "shared/services/auth_service.h"
#include "shared/services/local_config_service.h"

#include <QDebug>

namespace qx {

namespace {

// The empresas row the config rows are read with: only the id, as the stream has it.
Json empresaDeConfigEnVivo(const std::string &empresaId) { return Json{{"id", empresaId}}; }

}  // namespace

ConfigEnVivo::ConfigEnVivo(Sesion &sesion, Backend &backend, QObject *parent)
    : QObject(parent), sesion_(sesion), backend_(backend) {
    empresaSub_ = sesion_.empresaId.addNotifier([this] { abrir(); });
    // The notifier reports only later changes, so a company that is already signed in is picked up
    // here.
    abrir();
}

ConfigEnVivo::~ConfigEnVivo() {
    flujoSub_ = {};
    flujo_.reset();
}

void ConfigEnVivo::abrir() {
    const std::string empresa = sesion_.empresaId.value();
    if (empresa == empresa_ && (flujo_ || empresa.empty())) return;
    flujoSub_ = {};
    flujo_.reset();
    // Forgotten along with the old stream; otherwise the new company's first row would be compared
    // with the other company's row and the differences applied.
    anterior_.reset();
    empresa_ = empresa;
    if (empresa.empty()) return;
    StreamSpec spec;
    spec.table = "config";
    spec.primaryKey = {"empresa_id"};
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresa;
    // An empty result becomes a null Json, which alLlegarFila passes over because it is not an
    // object.
    flujo_ = std::make_unique<Flujo<Json>>(backend_.stream(std::move(spec)), [](const Json &filas) {
        return filas.is_array() && !filas.empty() ? filas.at(0) : Json();
    });
    flujoSub_ = flujo_->estado.addNotifier([this] { alLlegarFila(); });
}

void ConfigEnVivo::alLlegarFila() {
    const EstadoFlujo<Json> e = flujo_->estado.value();
    if (e.error) {
        qCWarning(lcSesion).noquote()
            << "configuración en vivo:" << QString::fromStdString(*e.error);
        return;
    }
    if (!e.valor || !e.valor->is_object()) return;
    const Json fila = *e.valor;
    if (!anterior_) {
        anterior_ = fila;  // the row sign-in read
        return;
    }
    if (fila == *anterior_) return;
    const Json antes = *anterior_;
    anterior_ = fila;
    try {
        TenantConfig c = aplicarCambios(sesion_.tenantConfig.value(), antes, fila);
        try {
            LocalConfigService local(sesion_.preferencias(), empresa_);
            c = fusionarImpresoras(std::move(c), local.cargar());
        } catch (const std::exception &ex) {
            qCWarning(lcSesion).noquote() << "impresoras del dispositivo:" << ex.what();
        }
        sesion_.tenantConfig = std::move(c);
    } catch (const std::exception &ex) {
        qCWarning(lcSesion).noquote() << "configuración en vivo:" << ex.what();
    }
}

TenantConfig ConfigEnVivo::aplicarCambios(const TenantConfig &actual, const Json &antes,
                                          const Json &despues) {
    const Json empresa = empresaDeConfigEnVivo(actual.id);
    const TenantConfig previa = TenantConfig::fromRow(antes, empresa);
    const TenantConfig nueva = TenantConfig::fromRow(despues, empresa);
    if (previa == nueva) return actual;
    // Member by member through the row form: only what changed is taken.
    const Json filaPrevia = previa.toRow();
    const Json filaNueva = nueva.toRow();
    Json fila = actual.toRow();
    // A three-way merge: a column is taken only when the two rows disagree on it. With 10 in
    // `antes`, 12 in `despues` and 15 in `actual`, 12 wins; had both rows held 10, the 15 would
    // stay.
    for (const auto &[columna, valor] : filaNueva.items())
        if (filaPrevia.value(columna, Json()) != valor) fila[columna] = valor;
    // The two rows were read with the id alone, so the company's name has to come from `actual`.
    Json empresaActual = Json{{"id", actual.id}, {"nombre", actual.nombreEmpresa}};
    TenantConfig r = TenantConfig::fromRow(fila, empresaActual);
    // The members the row form leaves out.
    r.id = actual.id;
    r.customFields =
        previa.customFields != nueva.customFields ? nueva.customFields : actual.customFields;
    r.pinAdmin = previa.pinAdmin != nueva.pinAdmin ? nueva.pinAdmin : actual.pinAdmin;
    return r;
}

}  // namespace qx
