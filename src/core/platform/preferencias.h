#pragma once
// The device's own preferences store: a QSettings file in the program's data folder, or
// an in-memory map in tests and tools. Printer roles, saved accounts and the installation
// id live here, never in the backend.

#include <QSettings>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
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

}  // namespace qx
