#pragma once
// Start-up settings: one INI file plus environment overrides. Nothing secret is
// compiled into the program; every value here has an empty default except where said.
//
// File: $QUEXAL_CONFIG, or "quexal.ini" in the user's configuration folder
// (~/.config/Quexal/quexal.ini here). Keys, and the variables that override them:
//   [backend]      url               QUEXAL_SUPABASE_URL     hosted backend address
//                  clave_publica     QUEXAL_SUPABASE_KEY     hosted backend public key
//   [soporte]      email             QUEXAL_SOPORTE_EMAIL    the maker's support account
//                  nombre            QUEXAL_SOPORTE_NOMBRE   first name it enters under
//   [web]          pie               QUEXAL_WEB_PIE          web address printed in footers
//                  registro          QUEXAL_WEB_REGISTRO     the maker's registration page
//                  app               QUEXAL_WEB_APP          web application (tracking links),
//                                                            scheme and host, no final "/"
//                  chat              QUEXAL_WEB_CHAT         messaging click-to-chat address
//   [actualizacion] editor           QUEXAL_EDITOR_INSTALADOR expected installer publisher
//   [verifactu]    aeat_preproduccion QUEXAL_AEAT_PREPRODUCCION the tax agency's VeriFactu
//                  aeat_produccion    QUEXAL_AEAT_PRODUCCION    service, scheme and host
//                                                               (https://host[:port])
//   [declaracion]  productor_nombre    QUEXAL_PRODUCTOR_NOMBRE    the system's producer, as the
//                  productor_nif       QUEXAL_PRODUCTOR_NIF       responsible declaration names
//                  productor_direccion1 QUEXAL_PRODUCTOR_DIRECCION1 it: name, tax id, postal
//                  productor_direccion2 QUEXAL_PRODUCTOR_DIRECCION2 address (two lines), date
//                  fecha_lugar         QUEXAL_DECLARACION_FECHA_LUGAR and place of the
//                  web                 QUEXAL_PRODUCTOR_WEB       declaration, web address
//                  email               QUEXAL_PRODUCTOR_EMAIL     and contact e-mail
// Without a backend address and key the embedded backend runs.

#include <QProcessEnvironment>
#include <QString>

namespace qx {

struct AjustesArranque {
    QString supabaseUrl;
    QString supabaseClave;
    QString soporteEmail;
    QString soporteNombre;
    QString webPie;
    QString webRegistro;
    QString webApp;
    QString webChat;
    QString editorInstalador;
    QString aeatPreproduccion;
    QString aeatProduccion;
    QString productorNombre;
    QString productorNif;
    QString productorDireccion1;
    QString productorDireccion2;
    QString declaracionFechaLugar;
    QString productorWeb;
    QString productorEmail;

    bool usaSupabase() const { return !supabaseUrl.isEmpty() && !supabaseClave.isEmpty(); }

    // The settings of this run (file, then environment).
    static AjustesArranque cargar();
    static AjustesArranque cargar(const QString &archivo, const QProcessEnvironment &entorno);
    static QString archivoPorDefecto(const QProcessEnvironment &entorno);
};

}  // namespace qx
