#pragma once
// The sign-in session kept on the device between runs: one JSON blob in a file of the
// data folder, encrypted with AES-256-GCM so that no token or e-mail is ever on disk in
// the clear. The 32-byte key is made at first use from the system's secure generator
// and kept in the system's credential store when one is given and answers
// (ClavesCarpetaDatos), else in a separate file readable by the owner only; every write
// uses a fresh 12-byte IV. A file that does not decrypt (tampered, truncated, other key) reads as
// "no session" and is removed, unless another process has meanwhile replaced it.
//
// File layout: "QXS1" | IV (12) | ciphertext | GCM tag (16); the four-byte header is
// authenticated too.

#include "core/util/json.h"

#include "core/platform/claves_carpeta_datos.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qx {

class SesionGuardada {
public:
    // `carpeta` empty: nothing is kept on disk (cargar finds nothing, guardar does nothing).
    explicit SesionGuardada(QString carpeta, QString nombreArchivo = QStringLiteral("sesion.bin"),
                            QString nombreClave = QStringLiteral("clave_sesion.bin"));
    // The key through `claves` (its store, with the key file as the fallback); `claves`
    // outlives this object.
    SesionGuardada(QString carpeta, ClavesCarpetaDatos *claves);
    SesionGuardada(QString carpeta, QString nombreArchivo, QString nombreClave,
                   ClavesCarpetaDatos *claves);

    // Replaces the kept blob. Throws std::runtime_error when the folder or the key can't
    // be written.
    void guardar(const Json &datos) const;
    // The kept blob, or nullopt when there is none or it can't be read (then the file
    // is removed, as by borrarSiSigue).
    std::optional<Json> cargar() const;
    // Removes the kept blob (the key stays for later writes).
    void borrar() const;

    // One read of the file, removing nothing: for a caller that decides afterwards
    // whether the blob is still good (e.g. after checking it against a database).
    struct Lectura {
        bool existe = false;        // the file was there
        QByteArray contenido;       // its bytes as read, for borrarSiSigue
        std::optional<Json> datos;  // the blob, when it decrypted and parsed
    };
    Lectura leer() const;
    // Removes the file only while it still holds `contenido`: a fresh copy written
    // meanwhile by another process is kept.
    void borrarSiSigue(const QByteArray &contenido) const;

    bool activa() const { return !carpeta_.isEmpty(); }
    QString rutaArchivo() const;
    QString rutaClave() const;

private:
    // The key, made on first use when `crear`; empty when missing or unusable.
    QByteArray clave(bool crear) const;
    // The key file: `clave` given is written when there is none; answers what it holds.
    QByteArray claveEnArchivo(const std::optional<QByteArray> &nueva) const;
    RespaldoClave respaldoArchivo() const;

    QString carpeta_;
    QString nombreArchivo_;
    QString nombreClave_;
    ClavesCarpetaDatos *claves_ = nullptr;
};

}  // namespace qx
