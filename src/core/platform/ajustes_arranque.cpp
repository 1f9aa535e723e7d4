/*
 * Fills one settings object from a table whose rows tie an INI key and an environment variable to
 * a member. The same table is walked twice, first for the file and then for the environment, so a
 * variable wins over the file. The environment also decides which file is read, and a missing file
 * is no error: its settings just stay empty.
 */
#include "core/platform/ajustes_arranque.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace qx {

namespace {
// The pointer to member lets one loop fill any of the QString members. A new setting needs a
// member and a row here; without the row neither source reaches it.
struct Clave {
    const char *ini;
    const char *variable;
    QString AjustesArranque::*campo;
};
const Clave kClaves[] = {
    {"backend/url", "QUEXAL_SUPABASE_URL", &AjustesArranque::supabaseUrl},
    {"backend/clave_publica", "QUEXAL_SUPABASE_KEY", &AjustesArranque::supabaseClave},
    {"soporte/email", "QUEXAL_SOPORTE_EMAIL", &AjustesArranque::soporteEmail},
    {"soporte/nombre", "QUEXAL_SOPORTE_NOMBRE", &AjustesArranque::soporteNombre},
    {"web/pie", "QUEXAL_WEB_PIE", &AjustesArranque::webPie},
    {"web/registro", "QUEXAL_WEB_REGISTRO", &AjustesArranque::webRegistro},
    {"web/app", "QUEXAL_WEB_APP", &AjustesArranque::webApp},
    {"web/chat", "QUEXAL_WEB_CHAT", &AjustesArranque::webChat},
    {"actualizacion/editor", "QUEXAL_EDITOR_INSTALADOR", &AjustesArranque::editorInstalador},
    {"verifactu/aeat_preproduccion", "QUEXAL_AEAT_PREPRODUCCION",
     &AjustesArranque::aeatPreproduccion},
    {"verifactu/aeat_produccion", "QUEXAL_AEAT_PRODUCCION", &AjustesArranque::aeatProduccion},
    {"declaracion/productor_nombre", "QUEXAL_PRODUCTOR_NOMBRE", &AjustesArranque::productorNombre},
    {"declaracion/productor_nif", "QUEXAL_PRODUCTOR_NIF", &AjustesArranque::productorNif},
    {"declaracion/productor_direccion1", "QUEXAL_PRODUCTOR_DIRECCION1",
     &AjustesArranque::productorDireccion1},
    {"declaracion/productor_direccion2", "QUEXAL_PRODUCTOR_DIRECCION2",
     &AjustesArranque::productorDireccion2},
    {"declaracion/fecha_lugar", "QUEXAL_DECLARACION_FECHA_LUGAR",
     &AjustesArranque::declaracionFechaLugar},
    {"declaracion/web", "QUEXAL_PRODUCTOR_WEB", &AjustesArranque::productorWeb},
    {"declaracion/email", "QUEXAL_PRODUCTOR_EMAIL", &AjustesArranque::productorEmail},
};
}  // namespace

// A path given in the variable is returned as it stands, without checking that the file exists. If
// it does not, cargar reads no file at all, not even the default one.
QString AjustesArranque::archivoPorDefecto(const QProcessEnvironment &entorno) {
    const QString explicito = entorno.value(QStringLiteral("QUEXAL_CONFIG"));
    if (!explicito.isEmpty()) return explicito;
    // Qt builds this folder from the organization and application names, so they have to be set on
    // the application before this runs.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("quexal.ini"));
}

AjustesArranque AjustesArranque::cargar(const QString &archivo,
                                        const QProcessEnvironment &entorno) {
    AjustesArranque a;
    if (QFileInfo::exists(archivo)) {
        QSettings ini(archivo, QSettings::IniFormat);
        // A key absent from the file gives an empty string, the same as a key written with no
        // value.
        for (const auto &c : kClaves)
            a.*(c.campo) = ini.value(QLatin1String(c.ini)).toString().trimmed();
    }
    for (const auto &c : kClaves) {
        const QString v = entorno.value(QLatin1String(c.variable));
        // Emptiness is tested before trimming. With "a" in the file for web/pie, the variable "b "
        // gives "b", an unset or empty variable leaves "a", and one holding only spaces clears the
        // value.
        if (!v.isEmpty()) a.*(c.campo) = v.trimmed();
    }
    return a;
}

AjustesArranque AjustesArranque::cargar() {
    // One snapshot of the environment serves both the choice of file and the overrides.
    const auto entorno = QProcessEnvironment::systemEnvironment();
    return cargar(archivoPorDefecto(entorno), entorno);
}

}  // namespace qx
