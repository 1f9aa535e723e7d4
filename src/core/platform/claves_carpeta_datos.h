#pragma once
// The keys that open what a data folder keeps encrypted (the certificates' private keys,
// the saved session). Each is 32 random bytes kept in the system's credential store, not
// in the folder: a copy of the folder (a backup, a stolen disk) opens nothing without the
// user's store. The store names each key after the key and the folder's own random id
// (kept in the folder's preferences), so two data folders of one user keep apart.
//
// Where no store answers (none installed, none unlocked), the key stays where it was kept
// before such stores were used: the preferences file or a key file of the folder, both
// readable by the owner only. The program says so once per run. A key found there while a
// store answers is moved into the store and removed from the folder.

#include "core/platform/almacen_credenciales.h"
#include "core/platform/preferencias.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace qx {

// Where a key is kept when no store answers.
struct RespaldoClave {
    std::function<std::optional<QByteArray>()> leer;
    // Keeps the key given unless another one is kept already; answers what is kept then.
    std::function<std::optional<QByteArray>(const QByteArray &)> crear;
    std::function<void()> quitar;
};

// The key `nombre` in the preferences file of the folder, in Base64.
RespaldoClave respaldoEnPreferencias(const QString &carpetaDatos, const QString &nombre);
// The same in `preferencias` (which outlives every use of the answer); an empty value is
// no key.
RespaldoClave respaldoEnPreferencias(Preferencias &preferencias, const QString &nombre);

class ClavesCarpetaDatos {
public:
    static constexpr int kBytesClave = 32;

    // `almacen` null: the keys live in the folder only (tools and tests that never touch
    // the user's store).
    ClavesCarpetaDatos(QString carpetaDatos, std::shared_ptr<AlmacenCredenciales> almacen);

    // The key `nombre`, made when `crear` and there is none. None when there is none (or
    // the folder is empty).
    std::optional<QByteArray> clave(const QString &nombre, bool crear,
                                    const RespaldoClave &respaldo);
    // The same with the preferences file as the fallback.
    std::optional<QByteArray> clave(const QString &nombre, bool crear);

    const QString &carpeta() const { return carpeta_; }

private:
    std::optional<QByteArray> desdeAlmacen(const QString &nombre, bool crear,
                                           const RespaldoClave &respaldo, bool &respondio);
    std::optional<QString> idCarpeta(bool crear);

    QString carpeta_;
    std::shared_ptr<AlmacenCredenciales> almacen_;
    std::mutex mutex_;
    std::map<QString, QByteArray> conocidas_;
};

}  // namespace qx
