/*
 * Keeps preferences by key in an INI file or in memory, behind one interface. The typed reads are
 * built on each store's own leer(), so both follow the same conversion rules. The file store sets
 * its file's permissions before opening it and again after each change.
 */
#include "core/platform/preferencias.h"

#include "core/platform/permisos.h"

#include <QDir>
#include <QFileInfo>

namespace qx {

std::optional<std::string> Preferencias::leerTexto(const QString &clave) const {
    auto v = leer(clave);
    if (!v || v->isNull()) return std::nullopt;
    return v->toString().toStdString();
}

// An INI file gives a stored bool back as text once reread, so text is accepted too: " TRUE " is
// trimmed and lowered to "true" and gives true, while "yes" gives none rather than false.
std::optional<bool> Preferencias::leerBool(const QString &clave) const {
    auto v = leer(clave);
    if (!v || v->isNull()) return std::nullopt;
    if (v->typeId() == QMetaType::Bool) return v->toBool();
    const QString t = v->toString().trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
    if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
    return std::nullopt;
}

namespace {

// The preferences hold the device key beside the encrypted passwords: the file and its
// folder are the user's alone, made so and put back so when found looser.
QString archivoPrivado(const QString &archivo) {
    asegurarCarpetaPrivada(QFileInfo(archivo).absolutePath());
    asegurarArchivoPrivado(archivo);
    return archivo;
}

}  // namespace

// archivoPrivado() runs as the argument, so the permissions are dealt with before QSettings is
// given the path.
PreferenciasArchivo::PreferenciasArchivo(const QString &archivo)
    : settings_(std::make_unique<QSettings>(archivoPrivado(archivo), QSettings::IniFormat)) {}

std::optional<QVariant> PreferenciasArchivo::leer(const QString &clave) const {
    if (!settings_->contains(clave)) return std::nullopt;
    return settings_->value(clave);
}

void PreferenciasArchivo::escribir(const QString &clave, const QVariant &valor) {
    settings_->setValue(clave, valor);
    // sync() may replace the file with a new one, so the permissions are tightened after it, not
    // before.
    settings_->sync();
    restringirArchivoExistente(settings_->fileName());
}

void PreferenciasArchivo::quitar(const QString &clave) {
    settings_->remove(clave);
    settings_->sync();
    restringirArchivoExistente(settings_->fileName());
}

std::optional<QVariant> PreferenciasMemoria::leer(const QString &clave) const {
    auto it = valores_.find(clave);
    if (it == valores_.end()) return std::nullopt;
    return it->second;
}

void PreferenciasMemoria::escribir(const QString &clave, const QVariant &valor) {
    valores_[clave] = valor;
}

void PreferenciasMemoria::quitar(const QString &clave) { valores_.erase(clave); }

QString archivoPreferencias(const QString &carpetaDatos) {
    return QDir(carpetaDatos).filePath(QStringLiteral("preferencias.ini"));
}

}  // namespace qx
