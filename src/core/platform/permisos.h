#pragma once
// The data folder and the files in it that hold the company's data and the device's
// secrets are the user's alone: folders 0700, files 0600, from the moment they are
// made, and put back so at start when something left them looser. On systems without
// Unix permissions these do nothing.

#include <QString>

namespace qx {

// Makes the folder (and its parents) when missing and leaves it readable, writable and
// searchable by its owner only. False when it cannot be made.
bool asegurarCarpetaPrivada(const QString &ruta);

// Creates the file empty when missing (already 0600, never readable by others for a
// moment) and leaves it readable and writable by its owner only. False on failure.
bool asegurarArchivoPrivado(const QString &ruta);

// Only tightens an existing file's permissions to 0600; a missing file stays missing.
void restringirArchivoExistente(const QString &ruta);

}  // namespace qx
