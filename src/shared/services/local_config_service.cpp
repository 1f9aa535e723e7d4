#include "shared/services/local_config_service.h"

#include <QDir>

namespace qx {

// ---------------------------------------------------------------- preferences

std::optional<std::string> Preferencias::leerTexto(const QString &clave) const {
    auto v = leer(clave);
    if (!v || v->isNull()) return std::nullopt;
    return v->toString().toStdString();
}

std::optional<bool> Preferencias::leerBool(const QString &clave) const {
    auto v = leer(clave);
    if (!v || v->isNull()) return std::nullopt;
    if (v->typeId() == QMetaType::Bool) return v->toBool();
    const QString t = v->toString().trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
    if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
    return std::nullopt;
}

PreferenciasArchivo::PreferenciasArchivo(const QString &archivo)
    : settings_(std::make_unique<QSettings>(archivo, QSettings::IniFormat)) {}

std::optional<QVariant> PreferenciasArchivo::leer(const QString &clave) const {
    if (!settings_->contains(clave)) return std::nullopt;
    return settings_->value(clave);
}

void PreferenciasArchivo::escribir(const QString &clave, const QVariant &valor) {
    settings_->setValue(clave, valor);
    settings_->sync();
}

void PreferenciasArchivo::quitar(const QString &clave) {
    settings_->remove(clave);
    settings_->sync();
}

std::optional<QVariant> PreferenciasMemoria::leer(const QString &clave) const {
    auto it = valores_.find(clave);
    if (it == valores_.end()) return std::nullopt;
    return it->second;
}

void PreferenciasMemoria::escribir(const QString &clave, const QVariant &valor) { valores_[clave] = valor; }

void PreferenciasMemoria::quitar(const QString &clave) { valores_.erase(clave); }

QString archivoPreferencias(const QString &carpetaDatos) {
    return QDir(carpetaDatos).filePath(QStringLiteral("preferencias.ini"));
}

// ---------------------------------------------------------------- printer settings

namespace {
const char *kVacio = "LocalConfigService: empresaId vacío";

std::string entreComillas(const std::optional<std::string> &v) { return v ? "\"" + *v + "\"" : "null"; }
std::string comoTexto(const std::optional<bool> &v) { return v ? (*v ? "true" : "false") : "null"; }
}  // namespace

LocalConfigService::LocalConfigService(Preferencias &preferencias, std::string empresaId)
    : prefs_(preferencias), empresaId_(std::move(empresaId)) {}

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

void LocalConfigService::guardarTexto(const char *prefijo, const std::optional<std::string> &valor) {
    const QString k = clave(prefijo);
    if (!valor || valor->empty()) {
        prefs_.quitar(k);
        return;
    }
    prefs_.escribir(k, QString::fromStdString(*valor));
    const auto leido = prefs_.leerTexto(k);
    if (leido != valor)
        throw ErrorEstado("LocalConfigService: fallo al verificar \"" + k.toStdString() + "\" (guardado: " +
                          entreComillas(valor) + ", leído: " + entreComillas(leido) + ")");
}

void LocalConfigService::guardar(const ImpresorasLocales &v) {
    if (empresaId_.empty()) throw ErrorEstado(kVacio);
    guardarTexto(kTicketsTipo, v.ticketsTipo);
    guardarTexto(kTicketsNombre, v.ticketsNombre);
    {
        const QString k = clave(kTpvCajon);
        prefs_.escribir(k, v.tpvCajon);
        const auto leido = prefs_.leerBool(k);
        if (leido != std::optional<bool>(v.tpvCajon))
            throw ErrorEstado("LocalConfigService: fallo al verificar \"" + k.toStdString() + "\" (guardado: " +
                              comoTexto(v.tpvCajon) + ", leído: " + comoTexto(leido) + ")");
    }
    guardarTexto(kComandaTipo, v.comandaTipo);
    guardarTexto(kComandaNombre, v.comandaNombre);
    guardarTexto(kDocsTipo, v.docsTipo);
    guardarTexto(kDocsNombre, v.docsNombre);
    guardarTexto(kRemotaModo, v.remotaModo);
    guardarTexto(kRemotaDestinoId, v.remotaDestinoId);
    prefs_.escribir(clave(kMigrado), true);
}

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
        throw ErrorEstado("LocalConfigService: fallo al verificar modo remota (guardado: \"local\", leído: " +
                          entreComillas(leido) + ")");
    prefs_.quitar(clave(kRemotaDestinoId));
}

}  // namespace qx
