#pragma once
// Where the embedded backend keeps its data on this device, and how to open it.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/ajustes_arranque.h"

#include <QString>

#include <memory>

namespace qx {

// The data folder: $QUEXAL_DATA_DIR when set, else the user's application-data folder.
QString carpetaDatosEmbebida();
// The schema compiled into the program.
std::string esquemaIncorporado();
// Opens the embedded backend on the data folder (creating it when needed), taking the
// connection `apertura` opened ahead when it is that file's.
std::unique_ptr<SqliteBackend>
abrirBackendEmbebido(bool restaurarSesion = true, QObject *parent = nullptr,
                     std::shared_ptr<sqlite::AperturaAnticipada> apertura = {});
// Starts opening the database file of the backend that `ajustes` choose, on a thread of its
// own, for abrirBackend() to take later; none for the hosted backend. Needs the
// application's name (prepararAplicacion), not the application object.
std::shared_ptr<sqlite::AperturaAnticipada> abrirBaseAntes(const AjustesArranque &ajustes);
// The backend of this run: the hosted one when the start-up settings give its address
// and key, else the embedded one.
std::unique_ptr<Backend> abrirBackend(const AjustesArranque &ajustes, QObject *parent = nullptr,
                                      std::shared_ptr<sqlite::AperturaAnticipada> apertura = {});

}  // namespace qx
