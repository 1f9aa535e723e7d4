/*
 * Settles where local data lives and builds the backend of a run from the start-up settings. The
 * database can be opened ahead with abrirBaseAntes(), whose result then goes to abrirBackend(),
 * which hands it on only to the embedded backend. Both kinds of backend get the same data folder
 * and the system's credential store.
 */
#include "app/backend_embebido.h"

#include "core/backend/supabase/supabase_backend.h"
#include "core/platform/almacen_credenciales.h"
#include "core/platform/permisos.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

namespace qx {

QString carpetaDatosEmbebida() {
    // A variable set to an empty string counts as unset. The fallback path is built from the
    // application's name, so that must be set before the first call.
    QString dir = qEnvironmentVariable("QUEXAL_DATA_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    asegurarCarpetaPrivada(dir);
    return dir;
}

std::string esquemaIncorporado() {
    QFile f(QStringLiteral(":/backend/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Falta el esquema de la base de datos en el programa");
    return f.readAll().toStdString();
}

namespace {
// The early opening and the backend both take their path from here: if the two differed, the
// connection opened ahead would not be for the backend's file.
std::string rutaBaseEmbebida(const QString &carpeta) {
    return QDir(carpeta).filePath(QStringLiteral("quexal.db")).toStdString();
}
}  // namespace

std::unique_ptr<SqliteBackend>
abrirBackendEmbebido(bool restaurarSesion, QObject *parent,
                     std::shared_ptr<sqlite::AperturaAnticipada> apertura) {
    const QString carpeta = carpetaDatosEmbebida();
    SqliteBackendOptions o;
    o.rutaBaseDatos = rutaBaseEmbebida(carpeta);
    o.aperturaAnticipada = std::move(apertura);
    o.esquemaDdl = esquemaIncorporado();
    o.carpetaDatos = carpeta.toStdString();
    o.restaurarSesion = restaurarSesion;
    o.almacenCredenciales = almacenCredencialesDelSistema();
    return std::make_unique<SqliteBackend>(std::move(o), parent);
}

std::shared_ptr<sqlite::AperturaAnticipada> abrirBaseAntes(const AjustesArranque &ajustes) {
    // The null result can go straight to abrirBackend(), whose hosted branch does not use it.
    if (ajustes.usaSupabase()) return nullptr;
    return std::make_shared<sqlite::AperturaAnticipada>(rutaBaseEmbebida(carpetaDatosEmbebida()));
}

std::unique_ptr<Backend> abrirBackend(const AjustesArranque &ajustes, QObject *parent,
                                      std::shared_ptr<sqlite::AperturaAnticipada> apertura) {
    if (!ajustes.usaSupabase()) return abrirBackendEmbebido(true, parent, std::move(apertura));
    SupabaseConfig c;
    c.url = QUrl(ajustes.supabaseUrl);
    c.anonKey = ajustes.supabaseClave.toStdString();
    c.carpetaDatos = carpetaDatosEmbebida().toStdString();
    c.almacenCredenciales = almacenCredencialesDelSistema();
    return std::make_unique<SupabaseBackend>(std::move(c), parent);
}

}  // namespace qx
