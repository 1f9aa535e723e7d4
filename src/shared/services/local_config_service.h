#pragma once
// The device's printer settings, kept in the local preferences (never in the backend):
// LocalConfigService reads and writes one company's printer keys ("lc_" + role + "_" +
// company id) and proves every write by reading it back.

#include "core/platform/preferencias.h"

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qx {

// A failure of the local settings (an empty company id, a write that did not stick).
class ErrorEstado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device's printer roles for one company; every value none when its key is missing.
struct LocalPrinterConfig {
    std::optional<std::string> ticketsTipo;
    std::optional<std::string> ticketsNombre;
    std::optional<bool> tpvCajon;
    std::optional<std::string> comandaTipo;
    std::optional<std::string> comandaNombre;
    std::optional<std::string> docsTipo;
    std::optional<std::string> docsNombre;
    std::optional<std::string> remotaModo;  // "local", "remoto" or none
    std::optional<std::string>
        remotaDestinoId;  // dispositivos.id of the device that prints for this one

    bool operator==(const LocalPrinterConfig &) const = default;
};

// What guardar writes. A text that is none or empty removes its key; the remote values
// left out remove theirs.
struct ImpresorasLocales {
    std::optional<std::string> ticketsTipo;
    std::optional<std::string> ticketsNombre;
    bool tpvCajon = false;
    std::optional<std::string> comandaTipo;
    std::optional<std::string> comandaNombre;
    std::optional<std::string> docsTipo;
    std::optional<std::string> docsNombre;
    std::optional<std::string> remotaModo;
    std::optional<std::string> remotaDestinoId;
};

class LocalConfigService {
public:
    LocalConfigService(Preferencias &preferencias, std::string empresaId);

    // With an empty company id: all none, the preferences untouched.
    LocalPrinterConfig cargar() const;
    // Writes the nine values in order, each read back; the first that does not read back
    // as written stops the sequence with ErrorEstado. Then marks the company migrated.
    void guardar(const ImpresorasLocales &valores);
    std::optional<std::string> leerModoRemota() const;
    std::optional<std::string> leerRemotaDestinoId() const;
    // Makes this device a print station: mode "local", no destination device.
    void guardarModoRemota();

    static inline const char *const kTicketsTipo = "lc_tickets_tipo_";
    static inline const char *const kTicketsNombre = "lc_tickets_nombre_";
    static inline const char *const kTpvCajon = "lc_tpv_cajon_";
    static inline const char *const kComandaTipo = "lc_comanda_tipo_";
    static inline const char *const kComandaNombre = "lc_comanda_nombre_";
    static inline const char *const kDocsTipo = "lc_docs_tipo_";
    static inline const char *const kDocsNombre = "lc_docs_nombre_";
    static inline const char *const kRemotaModo = "lc_remota_modo_";
    static inline const char *const kRemotaDestinoId = "lc_remota_destino_id_";
    static inline const char *const kMigrado = "lc_migrado_";

private:
    QString clave(const char *prefijo) const;
    void guardarTexto(const char *prefijo, const std::optional<std::string> &valor);

    Preferencias &prefs_;
    std::string empresaId_;
};

}  // namespace qx
