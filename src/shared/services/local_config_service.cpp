/*
 * Keeps one company's printer settings in the local preferences, each under a key built from a
 * fixed prefix and the company id. guardar sends its texts through guardarTexto, which removes or
 * writes a key, and cargar collects the same keys again. The company id is set once in the
 * constructor. When it is empty, reads give none and the public writes throw, so no key without a
 * company is touched.
 */
#include "shared/services/local_config_service.h"

namespace qx {

// ---------------------------------------------------------------- printer settings

namespace {
const char *kVacio = "LocalConfigService: empresaId vacío";

// Only a present value gets quotes, so an error message tells a missing key (null) from a stored
// text that reads "null".
std::string entreComillas(const std::optional<std::string> &v) {
    return v ? "\"" + *v + "\"" : "null";
}
std::string comoTexto(const std::optional<bool> &v) { return v ? (*v ? "true" : "false") : "null"; }
}  // namespace

LocalConfigService::LocalConfigService(Preferencias &preferencias, std::string empresaId)
    : prefs_(preferencias), empresaId_(std::move(empresaId)) {}

// Reads and writes share this one construction. For company "7", kDocsTipo gives "lc_docs_tipo_7";
// changing a prefix would leave the values already stored out of reach.
QString LocalConfigService::clave(const char *prefijo) const {
    return QString::fromLatin1(prefijo) + QString::fromStdString(empresaId_);
}

LocalPrinterConfig LocalConfigService::cargar() const {
    LocalPrinterConfig c;
    if (empresaId_.empty()) return c;
    c.ticketsTipo = prefs_.leerTexto(clave(kTicketsTipo));
    c.ticketsNombre = prefs_.leerTexto(clave(kTicketsNombre));
    c.tpvCajon = prefs_.leerBool(clave(kTpvCajon));
    c.comandaTipo = prefs_.leerTexto(clave(kComandaTipo));
    c.comandaNombre = prefs_.leerTexto(clave(kComandaNombre));
    c.docsTipo = prefs_.leerTexto(clave(kDocsTipo));
    c.docsNombre = prefs_.leerTexto(clave(kDocsNombre));
    c.remotaModo = prefs_.leerTexto(clave(kRemotaModo));
    c.remotaDestinoId = prefs_.leerTexto(clave(kRemotaDestinoId));
    return c;
}

// None and an empty text both remove the key, so a later cargar gives none and never an empty text
// that was saved here.
void LocalConfigService::guardarTexto(const char *prefijo,
                                      const std::optional<std::string> &valor) {
    const QString k = clave(prefijo);
    if (!valor || valor->empty()) {
        prefs_.quitar(k);
        return;
    }
    prefs_.escribir(k, QString::fromStdString(*valor));
    const auto leido = prefs_.leerTexto(k);
    // Two optionals are compared, so a key that is missing on reading back fails just like one
    // holding a different text.
    if (leido != valor)
        throw ErrorEstado("LocalConfigService: fallo al verificar \"" + k.toStdString() +
                          "\" (guardado: " + entreComillas(valor) +
                          ", leído: " + entreComillas(leido) + ")");
}

void LocalConfigService::guardar(const ImpresorasLocales &v) {
    if (empresaId_.empty()) throw ErrorEstado(kVacio);
    guardarTexto(kTicketsTipo, v.ticketsTipo);
    guardarTexto(kTicketsNombre, v.ticketsNombre);
    {
        // Unlike the texts, the drawer flag is written even when false, so after a save cargar
        // gives false and no longer none.
        const QString k = clave(kTpvCajon);
        prefs_.escribir(k, v.tpvCajon);
        const auto leido = prefs_.leerBool(k);
        if (leido != std::optional<bool>(v.tpvCajon))
            throw ErrorEstado("LocalConfigService: fallo al verificar \"" + k.toStdString() +
                              "\" (guardado: " + comoTexto(v.tpvCajon) +
                              ", leído: " + comoTexto(leido) + ")");
    }
    guardarTexto(kComandaTipo, v.comandaTipo);
    guardarTexto(kComandaNombre, v.comandaNombre);
    guardarTexto(kDocsTipo, v.docsTipo);
    guardarTexto(kDocsNombre, v.docsNombre);
    guardarTexto(kRemotaModo, v.remotaModo);
    guardarTexto(kRemotaDestinoId, v.remotaDestinoId);
    // Reached only when none of the steps above threw. After a failure the values already written
    // stay, and this mark keeps its earlier state.
    prefs_.escribir(clave(kMigrado), true);
}

// Reads a single key, for callers that do not need the whole configuration from cargar.
std::optional<std::string> LocalConfigService::leerModoRemota() const {
    if (empresaId_.empty()) return std::nullopt;
    return prefs_.leerTexto(clave(kRemotaModo));
}

std::optional<std::string> LocalConfigService::leerRemotaDestinoId() const {
    if (empresaId_.empty()) return std::nullopt;
    return prefs_.leerTexto(clave(kRemotaDestinoId));
}

void LocalConfigService::guardarModoRemota() {
    if (empresaId_.empty()) throw ErrorEstado(kVacio);
    const QString k = clave(kRemotaModo);
    prefs_.escribir(k, QStringLiteral("local"));
    const auto leido = prefs_.leerTexto(k);
    if (leido != std::optional<std::string>("local"))
        throw ErrorEstado(
            "LocalConfigService: fallo al verificar modo remota (guardado: \"local\", leído: " +
            entreComillas(leido) + ")");
    // Comes after the check: if the mode did not stick, the exception leaves the previous
    // destination in place.
    prefs_.quitar(clave(kRemotaDestinoId));
}

}  // namespace qx
