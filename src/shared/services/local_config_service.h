#pragma once
// The device's own settings, kept in local preferences (never in the backend):
// printers per company, the remote-printing choice and the installation id.
//
// Preferencias is the store: a QSettings file in the program's data folder, or an
// in-memory map in tests. LocalConfigService reads and writes one company's printer
// keys ("lc_" + role + "_" + company id) and proves every write by reading it back.

#include <QSettings>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qx {

class Preferencias {
public:
    virtual ~Preferencias() = default;
    // None when the key is missing.
    virtual std::optional<QVariant> leer(const QString &clave) const = 0;
    virtual void escribir(const QString &clave, const QVariant &valor) = 0;
    virtual void quitar(const QString &clave) = 0;

    std::optional<std::string> leerTexto(const QString &clave) const;
    std::optional<bool> leerBool(const QString &clave) const;
};

// An INI file. Writes reach the file at once (sync after each).
class PreferenciasArchivo : public Preferencias {
public:
    explicit PreferenciasArchivo(const QString &archivo);
    std::optional<QVariant> leer(const QString &clave) const override;
    void escribir(const QString &clave, const QVariant &valor) override;
    void quitar(const QString &clave) override;
    QString archivo() const { return settings_->fileName(); }

private:
    std::unique_ptr<QSettings> settings_;
};

// A map in memory (tests, and tools that must not touch the user's files).
class PreferenciasMemoria : public Preferencias {
public:
    std::optional<QVariant> leer(const QString &clave) const override;
    void escribir(const QString &clave, const QVariant &valor) override;
    void quitar(const QString &clave) override;
    const std::map<QString, QVariant> &valores() const { return valores_; }

private:
    std::map<QString, QVariant> valores_;
};

// The preferences file of this installation: "preferencias.ini" in the data folder.
QString archivoPreferencias(const QString &carpetaDatos);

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
    std::optional<std::string> remotaModo;       // "local", "remoto" or none
    std::optional<std::string> remotaDestinoId;  // dispositivos.id of the device that prints for this one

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
