/*
 * Finds or makes the 32-byte keys of a data folder, looking first in memory, then in the
 * credential store, then in the folder's fallback. An id in the folder's preferences names its
 * entries in the store and also marks that its keys belong there. That mark decides whether a new
 * key may be made in the folder while the store is silent. A usable key found in the folder is
 * copied to the store and removed from the folder only after the store gives back the same bytes.
 */
#include "core/platform/claves_carpeta_datos.h"

#include "core/platform/preferencias.h"
#include "core/util/aleatorio.h"
#include "core/util/categorias_log.h"
#include "core/util/uuid.h"

#include <QDebug>

namespace qx {

namespace {

// The folder's own id in its preferences: it names the folder's keys in the store.
const QString kIdCarpeta = QStringLiteral("qx_id_claves");

// call_once keeps the warning to one per process, so only the first error text is logged.
void avisarSinAlmacen(const QString &error) {
    static std::once_flag una;
    std::call_once(una, [&error] {
        qCWarning(lcPlataforma).noquote()
            << QStringLiteral("No responde ningún almacén de credenciales del sistema (%1): las "
                              "claves de los datos cifrados se guardan en la carpeta de datos, "
                              "legibles solo por este usuario, y una copia de la carpeta las "
                              "lleva consigo.")
                   .arg(error);
    });
}

// Nothing stored and something unreadable are told apart: no text gives nullopt, while text that
// is not valid Base64 gives an empty array. The callers rely on this to avoid replacing a damaged
// value with a new key.
std::optional<QByteArray> deBase64(const std::optional<std::string> &texto) {
    if (!texto) return std::nullopt;
    const auto d = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*texto),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    return d ? d.decoded : QByteArray();
}

}  // namespace

// The lambdas keep a reference to `prefs` but their own copy of the name.
RespaldoClave respaldoEnPreferencias(Preferencias &prefs, const QString &nombre) {
    RespaldoClave r;
    auto leer = [&prefs, nombre]() -> std::optional<QByteArray> {
        const auto texto = prefs.leerTexto(nombre);
        if (!texto || texto->empty()) return std::nullopt;
        return deBase64(texto);
    };
    r.leer = leer;
    r.crear = [&prefs, nombre, leer](const QByteArray &clave) {
        // Writes only when nothing is kept, so an existing value, even one that does not decode,
        // is left alone and returned.
        if (!leer()) prefs.escribir(nombre, QString::fromLatin1(clave.toBase64()));
        // Read back: what the preferences hold is the key from now on.
        return leer();
    };
    r.quitar = [&prefs, nombre] { prefs.quitar(nombre); };
    return r;
}

RespaldoClave respaldoEnPreferencias(const QString &carpetaDatos, const QString &nombre) {
    const QString archivo = archivoPreferencias(carpetaDatos);
    RespaldoClave r;
    // Each use opens the preferences file again, so the answer depends on no outside object.
    // Unlike the version above, an empty text counts here as a value present.
    r.leer = [archivo, nombre] { return deBase64(PreferenciasArchivo(archivo).leerTexto(nombre)); };
    r.crear = [archivo, nombre](const QByteArray &clave) {
        PreferenciasArchivo prefs(archivo);
        if (!prefs.leerTexto(nombre)) prefs.escribir(nombre, QString::fromLatin1(clave.toBase64()));
        // Read back: what the file holds is the key from now on.
        return deBase64(prefs.leerTexto(nombre));
    };
    r.quitar = [archivo, nombre] { PreferenciasArchivo(archivo).quitar(nombre); };
    return r;
}

ClavesCarpetaDatos::ClavesCarpetaDatos(QString carpetaDatos,
                                       std::shared_ptr<AlmacenCredenciales> almacen)
    : carpeta_(std::move(carpetaDatos)), almacen_(std::move(almacen)) {}

std::optional<QByteArray> ClavesCarpetaDatos::clave(const QString &nombre, bool crear) {
    return clave(nombre, crear, respaldoEnPreferencias(carpeta_, nombre));
}

std::optional<QByteArray> ClavesCarpetaDatos::clave(const QString &nombre, bool crear,
                                                    const RespaldoClave &respaldo) {
    if (carpeta_.isEmpty()) return std::nullopt;
    // Held through the store calls too, so two threads asking for a new key cannot each make one.
    // The mutex is not recursive: the functions in `respaldo` must not call clave on this object.
    std::lock_guard<std::mutex> l(mutex_);
    // A known key is returned whatever `crear` and `respaldo` say. One taken from the folder while
    // the store was silent is therefore not moved to the store by this object.
    if (const auto it = conocidas_.find(nombre); it != conocidas_.end()) return it->second;
    bool respondio = false;
    std::optional<QByteArray> k;
    // `respondio` tells whether the store's result is final. When it is false, the value returned
    // is dropped and the folder is asked instead.
    if (almacen_) k = desdeAlmacen(nombre, crear, respaldo, respondio);
    if (!respondio) {
        k = respaldo.leer();
        // A folder whose keys went to the store makes none in the folder while the store is
        // silent: a second key would leave what the first encrypted unreadable.
        const bool enAlmacen = almacen_ && idCarpeta(false);
        // A kept value of, say, 31 bytes is not usable, yet the preferences fallbacks do not
        // overwrite it: their crear returns the same 31 bytes.
        const bool util = k && k->size() == kBytesClave;
        if (!util && crear && !enAlmacen) k = respaldo.crear(bytesAleatorios(kBytesClave));
    }
    // Only keys of the right size are remembered; anything else is looked up again on the next
    // call.
    if (k && k->size() == kBytesClave) conocidas_[nombre] = *k;
    return k;
}

std::optional<QByteArray> ClavesCarpetaDatos::desdeAlmacen(const QString &nombre, bool crear,
                                                           const RespaldoClave &respaldo,
                                                           bool &respondio) {
    const std::optional<QByteArray> enCarpeta = respaldo.leer();
    // Only a value of exactly 32 bytes may be moved to the store.
    const bool migrable = enCarpeta && enCarpeta->size() == kBytesClave;
    std::optional<QString> id = idCarpeta(false);
    if (!id) {
        // Without a folder id the store holds nothing for this folder, so it is not asked. If the
        // folder keeps a value of the wrong size, `respondio` stays false and clave returns that
        // value from the fallback.
        if (!crear && !migrable) {
            // No key was ever made for this folder.
            respondio = !enCarpeta;
            return std::nullopt;
        }
        // The folder is marked as keeping its keys in the store only once one answers.
        const AlmacenCredenciales::Lectura prueba =
            almacen_->leer(nombre + QLatin1Char('@') + QString::fromStdString(nuevoUuid()));
        if (prueba.estado == AlmacenCredenciales::Estado::SinAlmacen) {
            avisarSinAlmacen(prueba.error);
            return std::nullopt;
        }
        id = idCarpeta(true);
        if (!id) return std::nullopt;
    }
    // The folder's id in the entry name keeps apart keys of the same name from two folders.
    const QString entrada = nombre + QLatin1Char('@') + *id;
    const AlmacenCredenciales::Lectura leida = almacen_->leer(entrada);
    if (leida.estado == AlmacenCredenciales::Estado::SinAlmacen) {
        avisarSinAlmacen(leida.error);
        return std::nullopt;
    }
    respondio = true;
    if (leida.estado == AlmacenCredenciales::Estado::Hecho) {
        if (!enCarpeta) return leida.datos;
        // The same key in both places is what a move leaves when it stops between the write and
        // the removal; this finishes it.
        if (*enCarpeta == leida.datos) {
            respaldo.quitar();
            return leida.datos;
        }
        // Made in the folder while the store did not answer: what it encrypted needs it.
        qCWarning(lcPlataforma).noquote()
            << "La carpeta de datos guarda una clave distinta de la del almacén de credenciales; "
               "se usa la de la carpeta:"
            << nombre;
        return enCarpeta;
    }
    // The store has no entry and the folder holds a value of the wrong size: it is returned
    // untouched, and no new key is made over it.
    if (enCarpeta && !migrable) return enCarpeta;
    if (!enCarpeta && !crear) return std::nullopt;
    const QByteArray nueva = migrable ? *enCarpeta : bytesAleatorios(kBytesClave);
    if (almacen_->escribir(entrada, nueva) != AlmacenCredenciales::Estado::Hecho) {
        // Sends clave back to the folder. A key that was being moved is still there and stays in
        // use; a new one is discarded, and since the id now exists, none is made in the folder
        // either.
        respondio = false;
        avisarSinAlmacen(QStringLiteral("no se pudo escribir en él"));
        return std::nullopt;
    }
    // Read back: what the store holds is the key from now on.
    const AlmacenCredenciales::Lectura guardada = almacen_->leer(entrada);
    if (guardada.estado != AlmacenCredenciales::Estado::Hecho) {
        respondio = false;
        avisarSinAlmacen(guardada.error);
        return std::nullopt;
    }
    // Removing the folder's copy comes last, so a failure at any earlier step leaves the key where
    // it was.
    if (migrable && guardada.datos == *enCarpeta) respaldo.quitar();
    return guardada.datos;
}

// With `crear` false this only looks, which is how clave asks whether the folder's keys went to
// the store. An existing id is never replaced, since the entries already saved are named after it.
std::optional<QString> ClavesCarpetaDatos::idCarpeta(bool crear) {
    PreferenciasArchivo prefs(archivoPreferencias(carpeta_));
    std::optional<std::string> id = prefs.leerTexto(kIdCarpeta);
    if (!id && crear) {
        prefs.escribir(kIdCarpeta, QString::fromStdString(nuevoUuid()));
        id = prefs.leerTexto(kIdCarpeta);
    }
    if (!id) return std::nullopt;
    return QString::fromStdString(*id);
}

}  // namespace qx
