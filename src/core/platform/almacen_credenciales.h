#pragma once
// The system's credential store (Windows Credential Manager, the Secret Service on Linux)
// through QtKeychain, and a map in memory for tests. Entries are small binary values by
// name, all under the service "Quexal".
//
// Each operation of the system store runs on a short-lived thread of its own with its own
// event loop, so the caller's thread runs no events while it waits (a caller may hold a
// database transaction), and it ends after a few seconds when the store never answers.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <map>
#include <memory>

namespace qx {

class AlmacenCredenciales {
public:
    enum class Estado {
        Hecho,         // done (for leer: the value was found)
        NoEncontrada,  // the store answered: there is no entry with that name
        SinAlmacen,    // no store answered (none installed, locked, refused, timed out)
    };
    struct Lectura {
        Estado estado = Estado::SinAlmacen;
        QByteArray datos;
        QString error;  // what the store said, when it did not answer
    };

    virtual ~AlmacenCredenciales() = default;
    virtual Lectura leer(const QString &nombre) = 0;
    virtual Estado escribir(const QString &nombre, const QByteArray &datos) = 0;
    virtual Estado borrar(const QString &nombre) = 0;
};

class AlmacenCredencialesSistema : public AlmacenCredenciales {
public:
    explicit AlmacenCredencialesSistema(
        std::chrono::milliseconds espera = std::chrono::milliseconds(5000));
    Lectura leer(const QString &nombre) override;
    Estado escribir(const QString &nombre, const QByteArray &datos) override;
    Estado borrar(const QString &nombre) override;

private:
    std::chrono::milliseconds espera_;
};

// Entries in memory; `disponible` false makes it answer as a machine without a store.
class AlmacenCredencialesMemoria : public AlmacenCredenciales {
public:
    bool disponible = true;
    Lectura leer(const QString &nombre) override;
    Estado escribir(const QString &nombre, const QByteArray &datos) override;
    Estado borrar(const QString &nombre) override;
    const std::map<QString, QByteArray> &entradas() const { return entradas_; }

private:
    std::map<QString, QByteArray> entradas_;
};

// The store of this machine, shared by the whole program.
std::shared_ptr<AlmacenCredenciales> almacenCredencialesDelSistema();

}  // namespace qx
