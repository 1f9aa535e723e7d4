#pragma once
// Helpers of the record tests: rows written as JSON text, field values as comparable
// text, and which key a reader rejected.

#include "core/util/fechas.h"
#include "core/util/json.h"
#include "core/util/json_lectura.h"
#include "shared/models/registro_verifactu.h"
#include "support/comparar_json.h"

#include <QDateTime>
#include <QString>
#include <QTest>

#include <ctime>
#include <optional>
#include <string>

namespace qxtest {

using qx::Json;

inline Json json(const QString &texto) { return Json::parse(texto.toStdString()); }

// `base` with the keys of `cambios` (JSON object text) put over it; a value "<falta>"
// removes the key, null stays null.
inline Json conCambios(Json base, const QString &cambios) {
    const Json parche = json(cambios);
    for (const auto &[clave, valor] : parche.items()) {
        if (valor.is_string() && valor.get<std::string>() == "<falta>")
            base.erase(clave);
        else
            base[clave] = valor;
    }
    return base;
}

// A moment as text that also tells how it is held: "2025-01-01T00:30:00.000 local",
// "2024-12-31T23:30:00.000Z utc", or "nada".
inline Json momento(const QDateTime &t) {
    if (!t.isValid()) return "nada";
    if (t.timeSpec() == Qt::LocalTime) return qx::fechaIsoLocal(t) + " local";
    return qx::fechaIsoUtc(t) + (t.timeSpec() == Qt::UTC ? " utc" : " otro");
}
inline Json momento(const std::optional<QDateTime> &t) { return t ? momento(*t) : Json("nada"); }

// Every field of a VeriFactu record as JSON under its map key ("verifactuHuella" ...),
// dates as momento() texts: what a ticket's or a document's view holds of its record.
inline Json vistaVerifactu(const qx::RegistroVerifactu &v) {
    const auto texto = [](const std::optional<std::string> &t) {
        return t ? Json(*t) : Json(nullptr);
    };
    return {
        {"verifactuHuella", texto(v.huella)},
        {"verifactuHuellaAnterior", texto(v.huellaAnterior)},
        {"verifactuEsPrimera", v.esPrimera},
        {"verifactuFechaHoraGen", momento(v.fechaHoraGen)},
        {"verifactuHusoHorario", texto(v.husoHorario)},
        {"verifactuFechaExpedicion", texto(v.fechaExpedicion)},
        {"verifactuNumSerieAnterior", texto(v.numSerieAnterior)},
        {"verifactuFechaExpedicionAnterior", texto(v.fechaExpedicionAnterior)},
        {"verifactuCuotaTotal", texto(v.cuotaTotal)},
        {"verifactuImporteTotal", texto(v.importeTotal)},
        {"verifactuEntorno", texto(v.entorno)},
        {"verifactuEstadoEnvio",
         v.estadoEnvio ? Json(std::string(qx::texto(*v.estadoEnvio))) : Json(nullptr)},
        {"verifactuTipoFactura", texto(v.tipoFactura)},
        {"verifactuEsRectificativa", v.esRectificativa},
        {"verifactuBloqueada", v.bloqueada},
        {"verifactuCsvAeat", texto(v.csvAeat)},
        {"verifactuErrorEnvio", texto(v.errorEnvio)},
    };
}

// The key a reader rejected with ErrorTipo, "<sin error>" when it read, or
// "<otra excepción>".
template <typename F> QString claveRechazada(F &&leer) {
    try {
        leer();
    } catch (const qx::ErrorTipo &e) {
        return QString::fromStdString(e.clave());
    } catch (...) {
        return QStringLiteral("<otra excepción>");
    }
    return QStringLiteral("<sin error>");
}

// The tests run in Spain's time zone, whatever the machine's is.
inline void zonaMadrid() {
    qputenv("TZ", "Europe/Madrid");
    tzset();
}

}  // namespace qxtest
