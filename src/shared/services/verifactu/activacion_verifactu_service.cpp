/*
 * Reads and activates a company's verifactu_sif_config row, and exchanges its certificate with the
 * backend through procedures. activar makes a series of conditional writes, each able to change
 * only a row that is missing or inactive, and takes a returned row as proof that one applied. When
 * none did, it falls back on leerEstado to learn whether the company was already active.
 */
#include "shared/services/verifactu/activacion_verifactu_service.h"

#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/json_lectura.h"

#include <stdexcept>

namespace qx {

namespace {

// Serves both rows that were selected and rows returned by a write, so the two are read alike.
// Without a text in fecha_activacion the date stays none.
EstadoVerifactu estadoDe(const Json &fila) {
    EstadoVerifactu e;
    e.activo = leerBool(fila, "verifactu_activo", false);
    if (auto f = leerTexto(fila, "fecha_activacion")) e.fechaActivacion = leerFechaIso(*f);
    e.entorno = leerTexto(fila, "entorno_aeat", "preproduccion");
    return e;
}

}  // namespace

QCoro::Task<EstadoVerifactu> ActivacionVerifactuService::leerEstado() {
    if (empresaId_.empty()) throw std::runtime_error("Sin empresa activa");
    Query q("verifactu_sif_config", "verifactu_activo, fecha_activacion, entorno_aeat");
    q.eq("empresa_id", empresaId_).limitTo(1);
    const Json filas = co_await backend_.select(std::move(q));
    // Kept apart from the empty answer below: an empty list means no row and gives the inactive
    // defaults, while an answer of another shape must not pass for that.
    if (!filas.is_array()) throw std::runtime_error("Respuesta no válida");
    if (filas.empty()) co_return EstadoVerifactu{};
    co_return estadoDe(filas.at(0));
}

QCoro::Task<ActivacionVerifactuService::Resultado>
ActivacionVerifactuService::activar(Activacion datos) {
    if (empresaId_.empty()) throw std::runtime_error("Sin empresa activa");
    // The input is checked before the first write, so a rejected activation leaves the table
    // untouched.
    if (datos.entorno != "preproduccion" && datos.entorno != "produccion")
        throw std::runtime_error("Entorno de envío no válido");
    if (datos.version.empty()) throw std::runtime_error("Falta la versión del programa");

    Json fila = Json::object();
    fila["empresa_id"] = empresaId_;
    fila["verifactu_activo"] = true;
    // Taken once, so whichever of the writes below applies stores the same instant.
    fila["fecha_activacion"] = fechaIsoUtc(Clock::actual().now());
    fila["entorno_aeat"] = datos.entorno;
    fila["sistema_version"] = datos.version;
    fila["numero_instalacion"] = empresaId_;
    fila["productor_nif"] = datos.productorNif;
    fila["productor_nombre"] = datos.productorNombre;
    fila["sistema_nombre"] = sistemaNombre;
    fila["sistema_id"] = sistemaId;

    // A company without a row gets it whole; one row per company (empresa_id is its
    // key), and an existing row is left to the next step.
    UpsertOptions nueva;
    nueva.onConflict = {"empresa_id"};
    nueva.ignoreDuplicates = true;
    nueva.returning = Returning::Representation;
    Json hechas = co_await backend_.upsert("verifactu_sif_config", fila, nueva);
    // An existing row is filled only while it is not active (false, or still null):
    // an active company's date and environment stay as they are.
    Json valores = fila;
    valores.erase("empresa_id");
    // Two passes, because in SQL a comparison with false does not match null. For a row holding
    // null the upsert returns nothing, pass 0 matches nothing and pass 1 fills it. The condition
    // is part of the update itself, so a row that another device activates in the meantime no
    // longer matches.
    for (int paso = 0; paso < 2 && (!hechas.is_array() || hechas.empty()); ++paso) {
        Query donde("verifactu_sif_config");
        donde.eq("empresa_id", empresaId_);
        if (paso == 0)
            donde.eq("verifactu_activo", false);
        else
            donde.is("verifactu_activo", nullptr);
        hechas = co_await backend_.update(std::move(donde), valores, Returning::Representation);
    }
    Resultado r;
    if (hechas.is_array() && !hechas.empty()) {
        r.estado = estadoDe(hechas.at(0));
        co_return r;
    }
    // No write returned a row. An active state now means that another activation came first;
    // anything else is a failure, so the caller is never told of an activation that is not stored.
    r.estado = co_await leerEstado();
    if (!r.estado.activo) throw std::runtime_error("No se pudo guardar la activación");
    r.yaEstabaActiva = true;
    co_return r;
}

QCoro::Task<std::optional<DatosCertificado>> ActivacionVerifactuService::leerCertificado() {
    if (empresaId_.empty()) co_return std::nullopt;
    // The table is reached only through its procedures.
    Json params = Json::object();
    params["p_empresa_id"] = empresaId_;
    const Json filas = co_await backend_.rpc("get_verifactu_certs", std::move(params));
    if (!filas.is_array() || filas.empty()) co_return std::nullopt;
    // Only the certificate is read from the answer, not a key. A missing or empty text counts as
    // no certificate, so describirCertificado is called with actual text.
    const std::optional<std::string> pem = leerTexto(filas.at(0), "cert_pem");
    if (!pem || pem->empty()) co_return std::nullopt;
    co_return describirCertificado(*pem);
}

QCoro::Task<void> ActivacionVerifactuService::guardarCertificado(CertificadoEmpresa c) {
    // leerCertificado answers none without a company, but a write must throw, or the caller would
    // believe the certificate was stored.
    if (empresaId_.empty()) throw std::runtime_error("Sin empresa activa");
    Json params = Json::object();
    params["p_empresa_id"] = empresaId_;
    params["p_cert_pem"] = c.certPem;
    params["p_key_pem"] = c.keyPem;
    co_await backend_.rpc("guardar_verifactu_certs", std::move(params));
}

}  // namespace qx
